// Values out of XML documents by dotted tag paths, namespace prefixes, tree
// nodes, the adapter address and Base64 files.
#include "tests/genew/framework/FrameworkFixture.h"

#include "platform/core/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {


// Checks the XML, tree, network and Base64 helpers of TfGENEINIC with small documents and files
// whose results are known. XML is read in two ways: GetAtributosEtiquetaXML returns all records of
// a tag path as one text and reports the separators it chose, and GetValorAtributoXML picks a
// single value by field, attribute match or record number. Both take a file name and a document
// text, of which the tests fill in one. The sample invoice carries attributes at the root, on
// records and on an empty element, plus a CDATA section with a line break, so that inheritance and
// separators are put to the test.
const char* const kFactura =
    "<?xml version=\"1.0\"?>\n"
    "<Factura xmlns:cbc=\"urn:oasis:cbc\" numero=\"25\">\n"
    "  <Cliente codigo=\"7\"><Nombre>Ana</Nombre><Direccion tipo=\"fiscal\"/></Cliente>\n"
    "  <Lineas>\n"
    "    <Linea n=\"1\"><Articulo>A1</Articulo><Notas><![CDATA[uno\ndos]]></Notas></Linea>\n"
    "    <Linea n=\"2\"><Articulo>B2</Articulo><Notas>tres</Notas></Linea>\n"
    "  </Lineas>\n"
    "</Factura>\n";

class XmlNetwork : public ::testing::Test {
protected:
    FrameworkFixture f;
    TfGENEINIC& form() { return *f.form; }
};

TEST_F(XmlNetwork, RecordsOfATagPathHoldItsTextsAndAttributes)
{
    // Filled in by the call: sa ends each name=value pair, sc separates fields, and scrlf stands
    // for a line break inside a value.
    QString sa, sc, scrlf;
    const QString r = form().GetAtributosEtiquetaXML("", kFactura, "Factura.Lineas", sa, sc, scrlf);
    // Three characters the document does not hold, all different.
    EXPECT_FALSE(QString(kFactura).contains(sa) || QString(kFactura).contains(sc) || QString(kFactura).contains(scrlf));
    EXPECT_TRUE(sa != sc && sc != scrlf && sa != scrlf);
    const QStringList registros = r.split("\r\n");
    ASSERT_EQ(registros.size(), 2) << s(r);
    const QStringList campos = registros[0].split(sc, Qt::SkipEmptyParts);
    ASSERT_EQ(campos.size(), 2);
    EXPECT_TRUE(campos[0].startsWith("Linea.Articulo:")) << s(campos[0]);
    // 15 is the length of "Linea.Articulo:". Pairs end with the separator, so the empty part after
    // the last one is skipped.
    const QStringList pares = campos[0].mid(15).split(sa, Qt::SkipEmptyParts);
    EXPECT_TRUE(pares.contains("n=1"));
    // This attribute belongs to the root element: a field also carries the attributes of the
    // elements above it.
    EXPECT_TRUE(pares.contains("numero=25"));
    EXPECT_EQ(pares.last(), "Texto=A1");
    EXPECT_TRUE(campos[1].startsWith("Linea.Notas:"));
    EXPECT_TRUE(campos[1].contains("CData=uno" + scrlf + "dos" + sa));
}

TEST_F(XmlNetwork, OneValueBySelectedFieldAttributeAndRecord)
{
    struct Caso {
        const char* etiqueta;
        const char* atributo;
        const char* campo;
        const char* matchAtributo;
        // Records count from 1; 0 means that no record number is given.
        int registro;
        const char* valor;
    };
    // Record 2 and the match n=2 reach the same line, B2. A match that no record meets (n=3) and
    // an unknown path both give an empty text, not an exception. The CDATA holds a bare line feed,
    // yet its value comes back with CR LF.
    const Caso casos[] = {
        {"Factura.Cliente", "Texto", "", "", 0, "Ana"},  // the first field of the first record
        {"Factura.Cliente", "numero", "", "", 0, "25"},
        {"Factura.Cliente", "Texto", "Nombre", "codigo=7", 0, "Ana"},
        {"Factura.Cliente", "tipo", "Nombre", "", 0, ""},  // a field without MatchAtributo nor MatchRegistro
        {"Factura.Lineas", "Texto", "Linea.Articulo", "", 2, "B2"},
        {"Factura.Lineas", "Texto", "Linea.Articulo", "n=2", 0, "B2"},
        {"Factura.Lineas", "CData", "Linea.Notas", "n=1", 0, "uno\r\ndos"},
        {"Factura.Lineas", "Texto", "Linea.Notas", "n=1|numero=25", 0, ""},  // the CDATA field has no Texto
        {"Factura.Lineas", "Texto", "Linea.Articulo", "n=3", 0, ""},
        {"Factura.Inexistente", "Texto", "", "", 0, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(s(form().GetValorAtributoXML("", kFactura, c.etiqueta, c.atributo, c.campo, c.matchAtributo,
                                                c.registro)),
                  c.valor)
            << c.etiqueta << " " << c.atributo << " " << c.campo << " " << c.matchAtributo << " " << c.registro;
}

// The separators are characters the document does not hold, decoded values
// included: a character reference such as &#253; must not become one.
TEST_F(XmlNetwork, ValuesComeBackWholeWhateverCharactersTheyHold)
{
    struct Caso {
        const char* nombre;
        const char* xml;
        const char* atributo;
        const char* campo;
        int registro;
        const char* valor;  // UTF-8
    };
    // The line break rows use character references because an XML parser normalizes literal line
    // breaks but leaves referenced ones alone. The CDATA row starts from a bare line feed and
    // still expects CR LF.
    const Caso casos[] = {
        {"y acute in a text", "<L><P><N>Novotn&#253;</N></P></L>", "Texto", "N", 1, "Novotný"},
        {"thorn in a text", "<L><P><N>a&#254;b</N><M>c</M></P></L>", "Texto", "N", 1, "aþb"},
        {"y diaeresis in a text", "<L><P><N>a&#255;b</N></P></L>", "Texto", "N", 1, "aÿb"},
        {"all three", "<L><P><N>&#253;&#254;&#255;</N></P></L>", "Texto", "N", 1, "ýþÿ"},
        {"y diaeresis in an attribute", "<L a=\"x&#255;y\"><P b=\"1\"><N>t</N></P></L>", "a", "", 0, "xÿy"},
        {"y acute in an attribute", "<L><P a=\"Novotn&#253;\"><N>t</N></P></L>", "a", "N", 1, "Novotný"},
        {"the three written as they are", "<L><P><N>ýþÿ</N></P></L>", "Texto", "N", 1, "ýþÿ"},
        {"a line break inside a text", "<L><P><N>x&#13;&#10;y</N><M>z</M></P></L>", "Texto", "N", 1, "x\r\ny"},
        {"a line break inside an attribute", "<L><P a=\"x&#13;&#10;y\"><N>t</N></P></L>", "a", "N", 1, "x\r\ny"},
        {"CDATA lines in the first field", "<L><P b=\"1\"><N><![CDATA[uno\ndos]]></N></P></L>", "CData", "", 0, "uno\r\ndos"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(s(form().GetValorAtributoXML("", QString::fromUtf8(c.xml), "L.P", c.atributo, c.campo, "", c.registro)),
                  c.valor)
            << c.nombre;

    // A document that holds every Latin-1 character still gets three
    // separators of its own, apart from each other and from the values.
    QString todos;
    // Starts at the space, because XML 1.0 forbids most control characters below it. The two
    // characters left out would need escaping in a text, which leaves 256 - 32 - 2 = 222.
    for (int code = 32; code < 256; ++code)
        if (code != '<' && code != '&')
            todos += QChar(code);
    const QString doc = "<L><P><N>" + todos + "</N></P></L>";
    QString sa, sc, scrlf;
    form().GetAtributosEtiquetaXML("", doc, "L.P", sa, sc, scrlf);
    EXPECT_TRUE(sa.size() == 1 && sc.size() == 1 && scrlf.size() == 1);
    EXPECT_TRUE(sa != sc && sc != scrlf && sa != scrlf);
    EXPECT_FALSE(todos.contains(sa) || todos.contains(sc) || todos.contains(scrlf));
    // The text begins with a space, so this also fails if values are trimmed.
    EXPECT_EQ(s(form().GetValorAtributoXML("", doc, "L.P", "Texto", "N", "", 1)), s(todos));
}

TEST_F(XmlNetwork, TheFileIsReadWhenNamedAndBadInputIsRaised)
{
    QTemporaryDir dir;
    // Hides the fixture member of the same name inside this test; form() still uses the member.
    QFile f(dir.filePath("f.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kFactura);
    f.close();
    // With a file name and an empty text, the document comes from the file.
    EXPECT_EQ(s(form().GetValorAtributoXML(f.fileName(), "", "Factura.Lineas", "Texto", "Linea.Articulo", "", 2)), "B2");
    EXPECT_THROW(form().GetValorAtributoXML(dir.filePath("no.xml"), "", "Factura", "x", "", "", 0), Exception);
    // Cliente is never closed, so the document is not well formed. That raises an exception,
    // unlike a path that is merely not found.
    EXPECT_THROW(form().GetValorAtributoXML("", "<Factura><Cliente></Factura>", "Factura", "x", "", "", 0), Exception);
}

TEST_F(XmlNetwork, NamespacePrefixes)
{
    const QString doc = "<Invoice xmlns=\"urn:oasis:invoice\" xmlns:cbc=\"urn:oasis:cbc\" "
                        "xmlns:cac=\"urn:oasis:cac\"><cbc:ID>1</cbc:ID></Invoice>";
    EXPECT_EQ(s(form().GetXMLNameSpace(doc, "urn:oasis:cbc", "")), "cbc");
    EXPECT_EQ(s(form().GetXMLNameSpace(doc, "urn:oasis:cac", "")), "cac");
    // The default namespace is declared without a prefix, so its answer is empty. A caller cannot
    // tell this from an address that is not declared at all, as in the next check.
    EXPECT_EQ(s(form().GetXMLNameSpace(doc, "urn:oasis:invoice", "")), "");
    EXPECT_EQ(s(form().GetXMLNameSpace(doc, "urn:otra", "")), "");
}

TEST_F(XmlNetwork, TreeNodesByPathAndText)
{
    QTreeWidget arbol;
    // An empty tree gives null, so callers have to test the result.
    EXPECT_EQ(TfGENEINIC::GetNodoTreeView(&arbol, "Padre"), nullptr);
    // Items are attached to their parent by the constructor, and the tree deletes them with
    // itself.
    auto* padre = new QTreeWidgetItem(&arbol, QStringList{"Padre"});
    auto* hijo = new QTreeWidgetItem(padre, QStringList{"Hijo"});
    auto* nieto = new QTreeWidgetItem(hijo, QStringList{"Otro"});
    auto* otro = new QTreeWidgetItem(&arbol, QStringList{"Otro"});
    Q_UNUSED(otro);
    EXPECT_EQ(s(TfGENEINIC::DesarrolloCompletoNodo(padre)), "Padre");
    // The path runs from the root down to the node, joined by backslashes.
    EXPECT_EQ(s(TfGENEINIC::DesarrolloCompletoNodo(nieto)), "Padre\\Hijo\\Otro");
    EXPECT_EQ(TfGENEINIC::GetNodoTreeView(&arbol, "Otro"), nieto);  // each node before its children and siblings after
    // The search distinguishes upper and lower case: "hijo" does not find "Hijo".
    EXPECT_EQ(TfGENEINIC::GetNodoTreeView(&arbol, "hijo"), nullptr);
}

TEST_F(XmlNetwork, AdapterAddressAndNetworkNames)
{
    const QString mac = TfGENEINIC::GetMACAddress("SinSeparadores");
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{12}$").match(mac).hasMatch()) << s(mac);
    const QString conGuiones = TfGENEINIC::GetMACAddress("");
    // With dashes an empty answer is accepted too, while the form without separators above must
    // always have its twelve digits.
    EXPECT_TRUE(conGuiones.isEmpty() || QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(conGuiones).hasMatch())
        << s(conGuiones);
    // A plain local path comes back unchanged.
    EXPECT_EQ(s(TfGENEINIC::GetUNCName("/srv/datos/x.txt")), "/srv/datos/x.txt");
}

TEST_F(XmlNetwork, Base64OfAFile)
{
    QTemporaryDir dir;
    QByteArray datos(1000, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator g(7);
    for (char& c : datos)
        c = char(g.bounded(256));
    QFile f(dir.filePath("foto.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
    f.close();
    const QString b64 = TfGENEINIC::ImagenAStringBase64(f.fileName());
    const QStringList lineas = b64.split("\r\n");
    // 1000 bytes make 334 groups of three, the last one padded, and 334 * 4 = 1336. That fills 17
    // lines of 76 and leaves 44 characters for the last. A line break at the end would make a
    // 19th, empty part.
    EXPECT_EQ(lineas.size(), 18);  // 1336 characters
    for (int i = 0; i + 1 < lineas.size(); ++i)
        EXPECT_EQ(lineas[i].size(), 76);
    // Qt's decoder skips characters outside the Base64 alphabet, so the line breaks need not be
    // removed first.
    EXPECT_EQ(QByteArray::fromBase64(b64.toLatin1()), datos);
    QFile vacio(dir.filePath("vacio"));
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
    vacio.close();
    // An empty file is valid input and gives an empty text; only a missing one raises an
    // exception.
    EXPECT_EQ(s(TfGENEINIC::ImagenAStringBase64(vacio.fileName())), "");
    // Caught by hand because the message is checked as well. FAIL() covers the case where nothing
    // is thrown.
    try {
        TfGENEINIC::ImagenAStringBase64(dir.filePath("no.png"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(s(e.Message), s("No se encuentra el archivo: " + dir.filePath("no.png")));
    }
}

}  // namespace
