// The documents of a record without a window: the statements as written
// (every value a quoted literal), the kinds and identifiers of stored files,
// the preview chosen for a location, and listing, storing and stepping on a
// company database of both backends.
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/records/DocumentacionElectronica.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QDir>
#include <QFile>

namespace {

using namespace datamoduletest;
using namespace docelec;

// Checks the document functions from the bottom up: the SQL text they build, identifier numbering
// and preview choice as pure functions, then the same pieces together on a database. In the
// database tests GuardarDocumentoAdjunto() picks an identifier and stores the file, LeerAdjuntos()
// and LeerEnlaces() read records back, and the update and delete statements run as built. Keys
// such as "C'1" recur on purpose, because a quote that is not doubled would break the statement or
// miss the row. A record is identified by table name and key together.
TEST(ElectronicDocumentStatements, AreWrittenWithQuotedLiterals)
{
    // The record key is used whole, so "7|" keeps its bar, except in the address lookup: there
    // "dbo.CLIENTE" loses its prefix and "C'1|x" is cut to the code C'1. A table with no address
    // lookup, such as OPERARIO, gives an empty statement.
    struct Caso {
        QString sentencia;
        const char* esperada;
    } casos[] = {
        {SentenciaEnlaces("CLIENTE", "7|"),
         "SELECT Nombre, Ubicacion, Descripcion FROM DOCUTRON   WHERE NombreTabla = 'CLIENTE'    AND ClaveTabla = '7|'"},
        {SentenciaAdjuntos("CLIENTE", "O'Brien"),
         "SELECT IdObjeto, Nombre, Descripcion, FechaCreacion, HoraCreacion, TipoObjeto FROM BLOBTAB   WHERE "
         "NombreTabla = 'CLIENTE'    AND ClaveTabla = 'O''Brien'"},
        {SentenciaDescripcionEnlace("CLIENTE", "7", "L'oferta"),
         "SELECT Descripcion FROM DOCUTRON   WHERE NombreTabla = 'CLIENTE'    AND ClaveTabla = '7'    AND Nombre = "
         "'L''oferta'  ORDER BY NombreTabla, ClaveTabla DESC"},
        {SentenciaDescripcionAdjunto("CLIENTE", "7", "Pdf0001"),
         "SELECT Descripcion FROM BLOBTAB   WHERE NombreTabla = 'CLIENTE'    AND ClaveTabla = '7'    AND IdObjeto = "
         "'Pdf0001'  ORDER BY NombreTabla, ClaveTabla DESC"},
        {SentenciaActualizarDescripcionEnlace("CLIENTE", "7", "Oferta", "Dijo \"sí\""),
         "UPDATE DOCUTRON   SET Descripcion = 'Dijo \"sí\"'  WHERE NombreTabla = 'CLIENTE'    AND ClaveTabla = '7'    "
         "AND Nombre = 'Oferta'"},
        {SentenciaActualizarDescripcionAdjunto("CLIENTE", "7", "Img0012", "x"),
         "UPDATE BLOBTAB   SET Descripcion = 'x'  WHERE NombreTabla = 'CLIENTE'    AND ClaveTabla = '7'    AND "
         "IdObjeto = 'Img0012'"},
        {SentenciaEliminarEnlace("CLIENTE", "7", "Oferta"),
         "DELETE DOCUTRON   WHERE NombreTabla = 'CLIENTE'    AND ClaveTabla = '7'    AND Nombre = 'Oferta'"},
        {SentenciaEliminarAdjunto("CLIENTE", "7", "Pdf0001"),
         "DELETE BLOBTAB   WHERE NombreTabla = 'CLIENTE'    AND ClaveTabla = '7'    AND IdObjeto = 'Pdf0001'"},
        {SentenciaMayorIdentificador("CLIENTE", "7", "Pdf"),
         "SELECT TOP 1 IdObjeto FROM BLOBTAB   WHERE NombreTabla = 'CLIENTE'  AND ClaveTabla = '7'  AND IdObjeto LIKE "
         "'Pdf%'  ORDER BY IdObjeto DESC"},
        {SentenciaRegistroVecino("CLIENTE", "7", Movimiento::Siguiente),
         "WITH Documentos(NombreTabla, ClaveTabla) AS (   SELECT NombreTabla, ClaveTabla FROM DOCUTRON   UNION   "
         "SELECT NombreTabla, ClaveTabla FROM BLOBTAB ) SELECT TOP 1 ClaveTabla FROM Documentos   WHERE NombreTabla = "
         "'CLIENTE'    AND ClaveTabla > '7'  ORDER BY NombreTabla, ClaveTabla"},
        {SentenciaRegistroVecino("CLIENTE", "7", Movimiento::Anterior),
         "WITH Documentos(NombreTabla, ClaveTabla) AS (   SELECT NombreTabla, ClaveTabla FROM DOCUTRON   UNION   "
         "SELECT NombreTabla, ClaveTabla FROM BLOBTAB ) SELECT TOP 1 ClaveTabla FROM Documentos   WHERE NombreTabla = "
         "'CLIENTE'    AND ClaveTabla < '7'  ORDER BY NombreTabla, ClaveTabla DESC"},
        {SentenciaRegistroVecino("CLIENTE", "7", Movimiento::Ultimo),
         "WITH Documentos(NombreTabla, ClaveTabla) AS (   SELECT NombreTabla, ClaveTabla FROM DOCUTRON   UNION   "
         "SELECT NombreTabla, ClaveTabla FROM BLOBTAB ) SELECT TOP 1 ClaveTabla FROM Documentos   WHERE NombreTabla = "
         "'CLIENTE'  ORDER BY NombreTabla, ClaveTabla DESC"},
        // The customer's code is a literal too: "C'1" stays one value.
        {SentenciaDireccionCorreo("dbo.CLIENTE", "C'1|x"),
         "SELECT DirecCorreoElectronico FROM CLIENTE  WHERE Codigo = 'C''1'"},
        {SentenciaDireccionCorreo("PROVEEDR", "42"), "SELECT DirecCorreoElectronico FROM PROVEEDR  WHERE Codigo = '42'"},
        {SentenciaDireccionCorreo("OPERARIO", "42"), ""},
    };
    // The comparison is on the exact text, runs of spaces included, so a change of layout in a
    // statement fails here even if its meaning is the same. For stepping, look at the pair of
    // operator and order: next is ">" ascending, previous is "<" descending, and last has no key
    // condition, just the descending order.
    for (const Caso& c : casos)
        EXPECT_EQ(s(c.sentencia), c.esperada);
}

TEST(ElectronicDocumentKinds, PrefixAndNextIdentifier)
{
    // Several extensions share a prefix, and so a number series; an unlisted or empty extension
    // falls back to "Archivo".
    struct Caso {
        const char* extension;
        const char* prefijo;
    } prefijos[] = {{"DOC", "Word"}, {"DOCX", "Word"}, {"XLSX", "Excel"}, {"PPT", "PowerPoint"}, {"PDF", "Pdf"},
                    {"JPEG", "Img"}, {"TIFF", "Img"},   {"WAV", "Archivo"}, {"TXT", "Archivo"}, {"", "Archivo"}};
    for (const Caso& c : prefijos)
        EXPECT_EQ(s(PrefijoIdentificador(c.extension)), c.prefijo) << c.extension;

    // The digits after the prefix are read, raised by one and padded to four places: "Pdf0003"
    // gives 3, then 4, then "Pdf0004". With no previous identifier, or one like "Imgx" that has no
    // number, counting starts at 0001.
    EXPECT_EQ(s(IdentificadorSiguiente("Pdf", "Pdf0003")), "Pdf0004");
    EXPECT_EQ(s(IdentificadorSiguiente("Word", "")), "Word0001");
    EXPECT_EQ(s(IdentificadorSiguiente("Img", "Imgx")), "Img0001");
    // Four places are a minimum width, not a limit. As text "Pdf10000" sorts below "Pdf9999", so a
    // descending text order would keep returning 9999 and offer 10000 again; the numeric variant
    // takes the highest number, 10000, skips "Pdfx" and gives 10001.
    EXPECT_EQ(s(IdentificadorSiguiente("Pdf", "Pdf9999")), "Pdf10000");
    // Past 9,999 the text order's highest is not the highest number.
    EXPECT_EQ(s(IdentificadorSiguienteNumerico("Pdf", {"Pdf9999", "Pdf10000", "Pdf0002", "Pdfx"})), "Pdf10001");
}

// A local file by what it holds: a text or a page; a file missing or of a
// kind nothing previews, nothing.
TEST(ElectronicDocumentPreview, IsChosenByTheLocation)
{
    QTemporaryDir dir;
    // A folder with ".pdf" inside its name must still be seen as a folder.
    const QString carpeta = dir.filePath("carpeta.pdf.d");
    QDir().mkpath(carpeta);
    const auto archivo = [&](const QString& nombre, const QByteArray& datos) {
        QFile f(dir.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
        return f.fileName();
    };
    // "registro" has no extension, so it can be recognised as text by its content alone. The
    // sheet's length is passed explicitly because its bytes include a zero, at which a plain
    // string constructor would stop.
    const QString nota = archivo("nota.txt", "una nota\n"), registro = archivo("registro", "sin extensión\n"),
                  pagina = archivo("pagina.htm", "<html><body>hola</body></html>"),
                  hoja = archivo("hoja.xlsx", QByteArray("PK\x03\x04\x00\x01", 6));
    struct Caso {
        QString ubicacion;
        Vista vista;
        QByteArray direccion;
        // True for the local page and false for the web ones; it is compared just for pages, like
        // the address.
        bool enBlanco;
    } casos[] = {
        {"/datos/foto.JPG", Vista::Imagen, "", false},
        {"/datos/plano.wmf", Vista::Imagen, "", false},
        {"/datos/Factura.Pdf", Vista::Pdf, "", false},
        {"/datos/nota.wav", Vista::Audio, "", false},
        {carpeta, Vista::Carpeta, "", false},
        {nota, Vista::Texto, "", false},
        {registro, Vista::Texto, "", false},
        {pagina, Vista::Pagina, QUrl::fromLocalFile(pagina).toString().toUtf8(), true},
        {hoja, Vista::EnBlanco, "", false},
        {"/datos/no-existe.txt", Vista::EnBlanco, "", false},
        {"https://127.0.0.1/pagina.html", Vista::Pagina, "https://127.0.0.1/pagina.html", false},
        {"http://127.0.0.1/doc.pdf.html", Vista::Pagina, "http://127.0.0.1/doc.pdf.html", false},
    };
    // Extensions match in any case, as "foto.JPG" and "Factura.Pdf" show, and for images, PDF and
    // audio the name is enough. A text needs a readable file, so "no-existe.txt" ends blank. An
    // address ending in ".pdf.html" is a page.
    for (const Caso& c : casos) {
        const VistaPrevia v = ElegirVista(c.ubicacion);
        // The enum values are compared as int so that a failure prints numbers.
        EXPECT_EQ(int(v.Tipo), int(c.vista)) << s(c.ubicacion);
        if (c.vista == Vista::Pagina) {
            EXPECT_EQ(v.Direccion.toString(QUrl::FullyEncoded).toUtf8(), c.direccion) << s(c.ubicacion);
            EXPECT_EQ(v.PaginaEnBlanco, c.enBlanco) << s(c.ubicacion);
        }
    }
    // For audio the location also goes into the options text, after "FileName:".
    EXPECT_EQ(s(ElegirVista("/datos/nota.wav").OpcionesGrabadora), "Opciones=PlayOnly,FileName:/datos/nota.wav");
}

class ElectronicDocumentsTest : public CreatedModuleTest {
protected:
    QString archivo(const QString& nombre, const QByteArray& datos = "datos")
    {
        const QString ruta = dir.filePath(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
        return ruta;
    }
    // Identifiers stored for a CLIENTE record, sorted as text so that the result does not depend
    // on the order of the rows read. Text order puts "Pdf10000" before "Pdf9999".
    QStringList ids(const QString& clave)
    {
        QStringList r;
        for (const Adjunto& a : LeerAdjuntos("CLIENTE", clave))
            r << a.IdObjeto;
        r.sort();
        return r;
    }
};

TEST_P(ElectronicDocumentsTest, StoredFilesAreNumberedPerKindAndNeverReplaced)
{
    const QString pdf = archivo("f.pdf");
    // Three files take Pdf0001 to Pdf0003, so the next one must be Pdf0004 although name and
    // content are the same.
    for (int i = 0; i < 3; ++i)
        GuardarDocumentoAdjunto(m(), "CLIENTE", "C'1", "PDF", "factura", pdf);
    EXPECT_EQ(s(GuardarDocumentoAdjunto(m(), "CLIENTE", "C'1", "PDF", "factura", pdf)), "Pdf0004");
    // Each prefix has its own series: the four PDF files do not move the Word or Archivo numbers.
    EXPECT_EQ(s(GuardarDocumentoAdjunto(m(), "CLIENTE", "C'1", "DOCX", "carta", archivo("c.docx"))), "Word0001");
    EXPECT_EQ(s(GuardarDocumentoAdjunto(m(), "CLIENTE", "C'1", "WAV", "nota", archivo("n.wav"))), "Archivo0001");
    // Another record counts on its own.
    EXPECT_EQ(s(GuardarDocumentoAdjunto(m(), "CLIENTE", "8", "PDF", "otra", pdf)), "Pdf0001");

    // Beyond 9,999: Pdf9999 stays, the next ones follow the number.
    m().SetArchivoEnBLOBTAB("CLIENTE", "9", "Pdf9999", "PDF", archivo("viejo.pdf", "el 9999"), "viejo", "");
    EXPECT_EQ(s(GuardarDocumentoAdjunto(m(), "CLIENTE", "9", "PDF", "nuevo", archivo("n1.pdf", "uno"))), "Pdf10000");
    // The decisive step: Pdf9999 is still the highest in text order, and its successor Pdf10000
    // now exists. Numbering from it would hit that row again.
    EXPECT_EQ(s(GuardarDocumentoAdjunto(m(), "CLIENTE", "9", "PDF", "nuevo", archivo("n2.pdf", "dos"))), "Pdf10001");
    EXPECT_EQ(ids("9"), (QStringList{"Pdf10000", "Pdf10001", "Pdf9999"}));
    // GetArchivoEnBLOBTAB() returns the path of a file with the stored bytes, which the test
    // removes itself once it has read it.
    QFile viejo(m().GetArchivoEnBLOBTAB("CLIENTE", "9", "Pdf9999"));
    ASSERT_TRUE(viejo.open(QIODevice::ReadOnly));
    EXPECT_EQ(viejo.readAll(), "el 9999");
    viejo.remove();

    const QList<Adjunto> adj = LeerAdjuntos("CLIENTE", "C'1");
    // Four PDF files, one Word and one Archivo.
    ASSERT_EQ(adj.size(), 6);
    EXPECT_FALSE(adj[0].Fecha.isEmpty());
    EXPECT_FALSE(adj[0].Hora.isEmpty());
    // A source file that cannot be found raises an exception, and the unchanged count after it
    // shows that no row was left behind.
    EXPECT_THROW(GuardarDocumentoAdjunto(m(), "CLIENTE", "C'1", "PDF", "falta", dir.filePath("no.pdf")), std::exception);
    EXPECT_EQ(ids("C'1").size(), 6);
}

TEST_P(ElectronicDocumentsTest, LinksDescriptionsAndDeletionsKeepQuotesAsTyped)
{
    // The row goes in with bound parameters and is then reached through statements with literals,
    // so a match proves that the doubled quotes stand for the single one stored.
    bd::Ejecutar("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion, Descripcion) VALUES (?, ?, ?, ?, ?)",
                 {"CLIENTE", "C'1", "L'oferta", "/datos/o.pdf", ""});
    bd::Ejecutar(SentenciaActualizarDescripcionEnlace("CLIENTE", "C'1", "L'oferta", "Dijo \"sí\" y 'no'"));
    EXPECT_EQ(s(bd::Texto(SentenciaDescripcionEnlace("CLIENTE", "C'1", "L'oferta"))), "Dijo \"sí\" y 'no'");
    const QList<Enlace> e = LeerEnlaces("CLIENTE", "C'1");
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(s(e[0].Ubicacion), "/datos/o.pdf");

    GuardarDocumentoAdjunto(m(), "CLIENTE", "C'1", "PDF", "f", archivo("f.pdf"));
    bd::Ejecutar(SentenciaActualizarDescripcionAdjunto("CLIENTE", "C'1", "Pdf0001", "El \"original\""));
    EXPECT_EQ(s(bd::Texto(SentenciaDescripcionAdjunto("CLIENTE", "C'1", "Pdf0001"))), "El \"original\"");

    // Ejecutar() gives the number of rows affected; 0 would mean that the quoted key or title did
    // not find its row.
    EXPECT_EQ(bd::Ejecutar(SentenciaEliminarEnlace("CLIENTE", "C'1", "L'oferta")), 1);
    EXPECT_EQ(bd::Ejecutar(SentenciaEliminarAdjunto("CLIENTE", "C'1", "Pdf0001")), 1);
    EXPECT_TRUE(LeerEnlaces("CLIENTE", "C'1").isEmpty());
    EXPECT_TRUE(LeerAdjuntos("CLIENTE", "C'1").isEmpty());
}

TEST_P(ElectronicDocumentsTest, SteppingFindsTheNeighbouringRecordWithDocuments)
{
    // Record B gets a link and a stored file, D a stored file alone, so stepping must draw on both
    // tables. The PROVEEDR record Z sorts after D but belongs to another table, and must not
    // appear as the last CLIENTE record.
    bd::Ejecutar("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion) VALUES (?, ?, ?, ?)",
                 {"CLIENTE", "B", "x", ""});
    bd::Ejecutar("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion) VALUES (?, ?, ?, ?)",
                 {"PROVEEDR", "Z", "x", ""});
    GuardarDocumentoAdjunto(m(), "CLIENTE", "D", "PDF", "f", archivo("f.pdf"));
    GuardarDocumentoAdjunto(m(), "CLIENTE", "B", "PDF", "f", archivo("f.pdf"));
    // "C" has no documents of its own, which shows that first and last do not depend on the
    // starting record. Past either end the result is empty: there is no wrap from D to B.
    struct Caso {
        const char* clave;
        Movimiento mover;
        const char* esperada;
    } casos[] = {
        {"C", Movimiento::Primero, "B"},  {"C", Movimiento::Ultimo, "D"},   {"B", Movimiento::Siguiente, "D"},
        {"D", Movimiento::Anterior, "B"}, {"D", Movimiento::Siguiente, ""}, {"B", Movimiento::Anterior, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(s(RegistroVecino("CLIENTE", c.clave, c.mover)), c.esperada) << c.clave << " " << int(c.mover);
}

TEST_P(ElectronicDocumentsTest, TheRecipientOfACustomerIsFoundByItsCode)
{
    // The code goes as a quoted literal, which a numeric code column takes
    // on both backends.
    bd::Ejecutar("INSERT INTO CLIENTE (Codigo, DirecCorreoElectronico) VALUES (?, ?)", {42, "ana@127.0.0.1"});
    // The prefix "dbo." and the bar after the code are both stripped before the lookup, so this
    // finds customer 42.
    EXPECT_EQ(s(DireccionCorreo("dbo.CLIENTE", "42|")), "ana@127.0.0.1");
    // A code without a row and a table without an address lookup both give an empty text, not an
    // error.
    EXPECT_EQ(s(DireccionCorreo("CLIENTE", "43")), "");
    EXPECT_EQ(s(DireccionCorreo("OPERARIO", "1")), "");
}

// Runs the TEST_P cases above; the plain TEST ones need no database and run without it.
VOSKELT_DATAMODULE_BACKENDS(ElectronicDocumentsTest);

}  // namespace
