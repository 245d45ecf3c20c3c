// The print engine on a real installation, through the data module's
// services: stored forms of IMPRESO printed to PDF, the print history of
// CTRLIMPR written by printer and PDF runs and read back by the next one, a
// picture kept in BLOBTAB; on both backends.
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/printing/TfGENEIMPR.h"
#include "genew/printing/engine/DocumentoWord.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/genew/printing/PdfTools.h"
#include "tests/genew/printing/engine/EngineFixture.h"

#include <QBuffer>
#include <QProcess>
#include <optional>

namespace {

using namespace datamoduletest;

// Runs the print engine over real tables and reads back what it left behind: PDF files, counted
// sheets, rows of CTRLIMPR and messages. A test stores a form with guardarImpreso(), hands its
// code over with HandOver() and lets a TMotorImpreso print a dataset, through imprimir() or with
// an engine of its own. The seam sends the engine's requests to ServiciosConImpresora, which keeps
// the module's services and replaces the printer. A print-control mode must be in PARAGENE before
// a new module reads it, so controlGeneral() does both. The constant turns millimetres into PDF
// points: 20 mm are about 56.7.
constexpr double kPt = 72 / 25.4;

// The module's services with printers that count their sheets. The engine
// frees its printer when the run ends: the count outlives it here.
class ServiciosConImpresora : public TServiciosImpresoModuloDatos {
public:
    class Impresora : public FakePrinter {
    public:
        explicit Impresora(int& hojas) : m_hojas(hojas) {}
        ~Impresora() override { m_hojas += sheets; }

    private:
        // Refers to the counter of the services object, which therefore has to outlive the
        // printers it hands out.
        int& m_hojas;
    };
    // The caller becomes the owner, so the services keep no pointer to the printer and learn its
    // sheets when it is destroyed.
    std::unique_ptr<TImpresora> CrearImpresora() override
    {
        ++impresoras;
        return std::make_unique<Impresora>(hojas);
    }
    // Counted when a printer is created, whereas hojas grows when one is destroyed and is complete
    // just after the engine has let go of it.
    int impresoras = 0;
    int hojas = 0;  // of the printers freed
};

class PrintServicesTest : public CreatedModuleTest {
protected:
    void TearDown() override
    {
        // Members live until the fixture object is destroyed, which is after TearDown(). The seam
        // is released here by hand so that it is gone before the base starts to dismantle the
        // module.
        seam.reset();
        CreatedModuleTest::TearDown();
    }

    // A form as the maintenance window stores it (lines joined by "·").
    void guardarImpreso(const QString& codigo, const QStringList& lineas, const QString& control = QString(),
                        const QString& tabla = QString())
    {
        // The first line is the table and the others are field=value, separated by CRLF. A line
        // break inside Instrucciones would look like another field, hence the different separator
        // for the lines of the form.
        const QStringList fila = {"IMPRESO",
                                  "Codigo=" + codigo,
                                  "Descripcion=Impreso " + codigo,
                                  "Modo=Grafico",
                                  "Formato=A4",
                                  "ImpresoraPorDefecto=Predeterminada",
                                  "ControlImpresion=" + control,
                                  "TablaControlImpresion=" + tabla,
                                  "Instrucciones=" + lineas.join("·")};
        ASSERT_TRUE(TModuloDatos::InsertSQL(fila.join("\r\n"), "Database", "SustituirCRLF,NoSustituirComillaDoble"))
            << s(warnings().join("\n"));
    }
    // The general parameters' row with a print-control mode, read by a new module.
    void controlGeneral(const QString& modo)
    {
        // Deleting first allows one call per case in a loop, since the row has a fixed IdRegistro.
        run("DELETE FROM PARAGENE");
        run("INSERT INTO PARAGENE (IdRegistro, ControlImpresionGeneral) VALUES (1, '" + modo + "')");
        crear();
    }
    // Gives a path in the test's folder and creates nothing; the Excel test uses it for its
    // workbook too.
    QString pdf(const QString& nombre) { return dir.filePath(nombre); }
    // An object stored with a record, as BLOBTAB keeps it.
    void guardarObjeto(const QString& NombreTabla, const QString& clave, const QString& id, const QString& tipo,
                       const QByteArray& datos)
    {
        TQZLTable* blob = tabla("dbo.BLOBTAB");
        blob->Append();
        blob->FieldByName("NombreTabla")->SetAsString(NombreTabla);
        blob->FieldByName("ClaveTabla")->SetAsString(clave);
        blob->FieldByName("IdObjeto")->SetAsString(id);
        blob->FieldByName("TipoObjeto")->SetAsString(tipo);
        // Passed as a variant of raw bytes, because a conversion to text would damage a picture or
        // a PDF.
        blob->FieldByName("Objeto")->SetAsVariant(datos);
        blob->Post();
        blob->Close();
    }
    // A PDF file of one page saying `texto`, stored with a record.
    void guardarPdf(const QString& NombreTabla, const QString& clave, const QString& id, const char* texto)
    {
        TPdfVectorialWriter adjunto;
        adjunto.BeginPage(210, 297);
        adjunto.SetFont("Arial", 12, 0, {});
        adjunto.DrawText(20, 20, texto);
        // The file is written to memory, so the stored bytes are those of the writer and no
        // temporary file is needed. They are complete once SaveToDevice() has returned.
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        adjunto.SaveToDevice(b);
        guardarObjeto(NombreTabla, clave, id, "PDF", b.data());
    }
    // The words of a PDF file, each with its page.
    QStringList paginas(const QString& archivo)
    {
        // Gives entries such as 2:Zubiri. A text of several words gives several entries, so the
        // tests that compare whole lists use single words.
        QStringList r;
        for (const pdftools::Word& w : pdftools::words(archivo))
            r << QString::number(w.page) + ":" + w.text;
        return r;
    }
    // Prints the documents on the printer (or the preview, or a PDF file).
    void imprimir(TDataSet& temporal, const QString& destino = QString(), bool previa = false)
    {
        // The code is fixed, so the form must have been stored as PED. Tests with another code, or
        // that look into the engine, build their own.
        HandOver("PED", previa);
        // Local on purpose: the engine is destroyed on return, its printer is freed, and hojas is
        // up to date for the caller.
        TMotorImpreso m;
        m.SetTablas(&temporal);
        // Replaced by an empty function so that a preview opens no window and the test does not
        // wait for anybody.
        m.MostrarPrevia = [] {};
        // An empty destination leaves the choice to the form and so reaches the counting printer;
        // PDF: and a path writes a file.
        m.ImpresoraIncondicional = destino;
        m.ImprimirDocumento();
    }
    QStringList historia()
    {
        // Columns come joined by bars and rows by CRLF. Skipping empty parts makes an empty table
        // an empty list instead of a list with one empty text. Ordering by Id gives the order of
        // recording.
        return sql("SELECT Id, CodigoImpreso, NombreTabla, ClaveRegistro, CodigoUsuario FROM CTRLIMPR ORDER BY Id")
            .split("\r\n", Qt::SkipEmptyParts);
    }
    static const pdftools::Word* buscar(const QList<pdftools::Word>& ws, const QString& texto, int pagina)
    {
        // Compares whole words on the given page. The pointer leads into the caller's list, so
        // that list has to stay alive while the result is used; null means not found.
        for (const pdftools::Word& w : ws)
            if (w.text == texto && w.page == pagina)
                return &w;
        return nullptr;
    }

    // Fixes the regional formats while the test lives, so that expected dates do not depend on the
    // machine.
    ScopedFormatSettings spanish;
    ServiciosConImpresora servicios;
    // Declared after servicios, so it would be destroyed before it in any case. It is optional so
    // that TearDown() can release it even earlier.
    std::optional<ScopedSeam<ServiciosImpreso>> seam{std::in_place, servicios};
};

TEST_P(PrintServicesTest, AStoredFormPrintsToPdfWithTheCompanyName)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    // The name is in the general database, under the code of the current company, and reaches the
    // paper through the variable NombreEmpresa.
    run("UPDATE EMPRESA SET Nombre = 'Kessar' WHERE Codigo = 1", "DatabaseGeneral");
    // Text prints its literal, Camp a field of the document and Vari a variable. The first two
    // numbers are the position in millimetres, as the check of the title below shows.
    guardarImpreso("PED", {"[CABECERA]", "Font=Arial;10", "Text=20;20;0;PEDIDO", "Camp=20;30;0;Cliente",
                           "Vari=20;40;0;NombreEmpresa"});
    Documents docs;
    docs.add(1, "Zubiri");
    docs.add(2, "Arana");
    imprimir(docs.temporal, "PDF:" + pdf("pedidos.pdf"));

    ASSERT_TRUE(QFile::exists(pdf("pedidos.pdf"))) << s(warnings().join("\n"));
    EXPECT_EQ(pdftools::qpdfCheck(pdf("pedidos.pdf")), QString());
    const auto ws = pdftools::words(pdf("pedidos.pdf"));
    const pdftools::Word* titulo = buscar(ws, "PEDIDO", 1);
    // Fatal, because the pointer is used in the next lines.
    ASSERT_TRUE(titulo);
    EXPECT_NEAR(titulo->xMin, 20 * kPt, 0.5);
    // The tolerance is wider than for x: the top of a word's box depends on the metrics of the
    // font and not just on the position asked for.
    EXPECT_NEAR(titulo->yMin, 20 * kPt, 2.5);
    EXPECT_TRUE(buscar(ws, "Zubiri", 1));
    EXPECT_TRUE(buscar(ws, "Arana", 2));
    // Found on the second page, so the heading is drawn again for the second document.
    EXPECT_TRUE(buscar(ws, "Kessar", 2));
    // No print control: nothing recorded.
    EXPECT_TRUE(historia().isEmpty());

    // A code that IMPRESO does not hold (nor a quote in it breaks the search).
    HandOver("NO'EXISTE");
    {
        // imprimir() would hand over PED again, so this run uses its own engine. The block
        // destroys it before the checks.
        TMotorImpreso m;
        docs.attach(m);
        m.ImpresoraIncondicional = "PDF:" + pdf("nada.pdf");
        m.ImprimirDocumento();
    }
    EXPECT_FALSE(QFile::exists(pdf("nada.pdf")));
    EXPECT_TRUE(warnings().contains("A: ¡No existe el formato del Impreso!")) << s(warnings().join("\n"));
}

TEST_P(PrintServicesTest, BloqueoReadsTheHistoryBackAndThePreviewDoesNotCount)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    // First the mode, since this creates a new module; the form and the table are then set up with
    // that module in place.
    controlGeneral("Bloqueo");
    guardarImpreso("PED", {"[CABECERA]", "Camp=20;20;0;Cliente"}, "Bloqueo", "BONOPRB");
    run("SELECT NumeroBono FROM BONOPRB");  // the business table, made on first use
    // The documents carry the key of BONOPRB (NumeroBono).
    auto documentos = [](std::initializer_list<int> bonos) {
        auto t = std::make_unique<TClientDataSet>();
        // The fields must be defined before CreateDataSet(). CodigoTemporal counts from 1 in the
        // order given and is the index, so the documents print in that order.
        t->MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"NumeroBono", ftInteger}
                              << TFieldDef{"Cliente", ftString, 40};
        t->CreateDataSet();
        t->SetIndexFieldNames("CodigoTemporal");
        int n = 0;
        for (int b : bonos)
            t->AppendRecord({++n, b, "Cliente " + QString::number(b)});
        return t;
    };

    auto previa = documentos({7});
    imprimir(*previa, QString(), true);
    EXPECT_TRUE(historia().isEmpty()) << "a preview is no print";

    auto papel = documentos({7});
    // The preview may have asked for a printer too, so both counters start again from zero.
    servicios.impresoras = servicios.hojas = 0;
    imprimir(*papel);
    EXPECT_EQ(servicios.impresoras, 1);
    EXPECT_EQ(servicios.hojas, 1);
    const QString usuario = form().CodigoUsuarioActual;
    // The key recorded is NumeroBono, 7, and not CodigoTemporal, which is 1 here.
    ASSERT_EQ(historia(), QStringList({"1|PED|BONOPRB|7|" + usuario}));
    // Today, and the time of day on the zero date.
    const QList<QVariantMap> leida = servicios.Consultar("SELECT Fecha, Hora FROM CTRLIMPR");
    ASSERT_EQ(leida.size(), 1);
    // In a TDateTime the whole part counts days and the fraction is the time of day, so 18:00
    // alone is 0.75. Cutting to int compares dates, and a time without a date gives 0.
    const TDateTime fecha = VarToDateTime(leida[0].value("Fecha"));
    const TDateTime hora = VarToDateTime(leida[0].value("Hora"));
    EXPECT_EQ(static_cast<int>(fecha), static_cast<int>(Date()));
    EXPECT_EQ(static_cast<int>(hora), 0);
    // The two hours of tolerance are written as a fraction of a day.
    EXPECT_NEAR(static_cast<double>(hora), static_cast<double>(Now()) - static_cast<int>(Now()), 2.0 / 24);
    // Stored as a date the database compares, not as a text of the regional format.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM CTRLIMPR WHERE Fecha >= '" + FormatDateTime(AjustesSQL().FormatoFechaSQL, Date()) +
                    "'")),
              "1");

    // The second print, to a PDF file: 7 is blocked, 8 prints.
    user().messages.clear();
    auto segunda = documentos({7, 8});
    imprimir(*segunda, "PDF:" + pdf("segunda.pdf"));
    // A single message: document 8 has no earlier print and must not cause one.
    ASSERT_EQ(user().messages.size(), 1u) << s(warnings().join("\n"));
    const QString texto = user().messages[0].text;
    // The time of the first print is not known exactly, so the text is checked up to it and then
    // from the user's name to the end.
    const QString esperado = "El documento actual N.7 ya ha sido impreso el " + DateToStr(Date()) + " a las ";
    EXPECT_EQ(s(texto.left(esperado.size())), s(esperado));
    EXPECT_TRUE(texto.endsWith(" por el usuario " + usuario +
                               " y ha sido bloqueado. Para desbloquearlo póngase en contacto con el Administrador."))
        << s(texto);
    EXPECT_EQ(pdftools::qpdfCheck(pdf("segunda.pdf")), QString());
    // The refused print is recorded all the same.
    EXPECT_EQ(historia(), QStringList({"1|PED|BONOPRB|7|" + usuario, "2|PED|BONOPRB|7|" + usuario,
                                       "3|PED|BONOPRB|8|" + usuario}));
}

TEST_P(PrintServicesTest, TheGeneralModeRulesTheForms)
{
    struct Case {
        const char* general;
        const char* delImpreso;
        const char* efectivo;
    };
    // An empty general mode or Ninguno switches control off even if the form asks for Bloqueo, and
    // a plain Advertencia overrides the form. With Por Impreso the form decides; if it says Por
    // Defecto or nothing, the mode in brackets applies.
    const Case casos[] = {
        {"", "Bloqueo", "Ninguno"},
        {"Ninguno", "Bloqueo", "Ninguno"},
        {"Advertencia", "Bloqueo", "Advertencia"},
        // Per form: the form's own, or the default in brackets.
        {"Por Impreso (Advertencia)", "Bloqueo", "Bloqueo"},
        {"Por Impreso (Advertencia)", "Por Defecto", "Advertencia"},
        {"Por Impreso (Bloqueo solo para Eliminar)", "", "Bloqueo solo para Eliminar"},
    };
    for (const Case& c : casos) {
        controlGeneral(c.general);
        // Asks for the resulting mode directly; nothing is printed and no form is stored.
        EXPECT_EQ(s(ServiciosImpresoPrograma().ControlImpresionEfectivo("BONOPRB", c.delImpreso)), c.efectivo)
            << c.general << " / " << c.delImpreso;
    }
}

TEST_P(PrintServicesTest, APictureKeptInBlobtabIsDrawnFromItsLink)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftoppm");
    QImage rojo(40, 20, QImage::Format_RGB32);
    rojo.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    rojo.save(&b, "PNG");
    // Zubiri is the key because the link of the form below uses the field Cliente, which holds
    // that name.
    guardarObjeto("CLIENTE", "Zubiri", "LOGO", "PNG", png);

    // The link names the table and then its key: quoted parts are constants and Cliente is taken
    // from the document. They follow the order of NombreTabla, ClaveTabla and IdObjeto. In Graf
    // the last two numbers are the opposite corner, so 20;20;60;40 is a box of 40 by 20 mm.
    guardarImpreso("PED", {"[SISTEMA]", "Conexion=BLOBTAB>\"CLIENTE\";Cliente;\"LOGO\"", "[CABECERA]",
                           "Graf=20;20;60;40;Camp:BLOBTAB.Objeto", "Camp=20;50;0;Cliente"});
    Documents docs;
    docs.add(1, "Zubiri");
    docs.add(2, "Arana");  // no picture of its own
    HandOver("PED");
    // Counts the tables on BLOBTAB owned by the main form. A comparison adds 1 or 0, so one table
    // opened per document would show as 2.
    auto linked = [this] {
        int n = 0;
        for (TQZLTable* t : form().findChildren<TQZLTable*>())
            n += t->TableName() == "dbo.BLOBTAB";
        return n;
    };
    {
        // The block ends the life of the engine, so that the count after it shows whether its
        // tables went too.
        TMotorImpreso m;
        docs.attach(m);
        m.ImpresoraIncondicional = "PDF:" + pdf("logo.pdf");
        m.ImprimirDocumento();
        // Fatal, because pages 0 and 1 are read next.
        ASSERT_EQ(m.Pdf().PageCount(), 2);
        ASSERT_EQ(m.Pdf().Page(0).Images.size(), 1u);
        // The picture of the first document must not be carried over to one that has none.
        EXPECT_TRUE(m.Pdf().Page(1).Images.empty());
        EXPECT_EQ(linked(), 1) << "one table for both documents";
    }
    EXPECT_EQ(linked(), 0) << "the linked tables go with the engine";
    EXPECT_EQ(pdftools::qpdfCheck(pdf("logo.pdf")), QString());
    // Stretched into 40 x 20 mm at (20, 20): red there, white beside it.
    QTemporaryDir render;
    // At 72 dots per inch a pixel is a point, so kPt also converts millimetres to pixels: (40, 30)
    // mm is pixel (113, 85).
    QProcess::execute("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", pdf("logo.pdf"), render.filePath("p")});
    const QImage pagina(render.filePath("p-1.png"));
    // A rendering that failed shows up here as a null image.
    ASSERT_FALSE(pagina.isNull());
    // The middle of the box; the next point, at 70 mm, lies 10 mm beyond its right edge.
    EXPECT_EQ(pagina.pixelColor(qRound(40 * kPt), qRound(30 * kPt)), QColor(Qt::red));
    EXPECT_EQ(pagina.pixelColor(qRound(70 * kPt), qRound(30 * kPt)), QColor(Qt::white));
}

TEST_P(PrintServicesTest, AutoFormsFollowEachDocumentWithTheFilesStoredWithIt)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    guardarPdf("PEDIDO", "Zubiri", "PLANO", "Plano");
    EXPECT_EQ(servicios.ObjetosEnBLOBTAB("PEDIDO", "Zubiri"), QStringList{"PLANO"});
    EXPECT_EQ(servicios.GetTipoObjetoEnBLOBTAB("PEDIDO", "Zubiri", "PLANO"), "PDF");
    // An object that is not stored gives empty data and not an error.
    EXPECT_TRUE(servicios.GetArchivoEnBLOBTAB("PEDIDO", "Zubiri", "OTRO").isEmpty());

    // The link is a table name and, after the sign, the field with the key: PEDIDO and the value
    // of Cliente, just as the file was stored above.
    guardarImpreso("PED", {"DocumentosAdjuntos=Auto", "ConexionDocumentosAdjuntos=PEDIDO>Cliente", "[CABECERA]",
                           "Camp=20;20;0;Cliente"});
    Documents docs;
    docs.add(1, "Zubiri");
    docs.add(2, "Arana");  // nothing stored with it
    HandOver("PED");
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = "PDF:" + pdf("auto.pdf");
    m.ImprimirDocumento();
    ASSERT_EQ(pdftools::qpdfCheck(pdf("auto.pdf")), QString());
    // The attached page comes right after the document it belongs to. Arana was added second and
    // has nothing stored, yet it comes out first, so the page order is not the order of adding.
    EXPECT_EQ(paginas(pdf("auto.pdf")), (QStringList{"1:Arana", "2:Zubiri", "3:Plano"}));
}

// A document keyed by a date and time with fractions of a second is
// followed by the files stored with it, under the key its record's
// attachments are filed under, not by those of the document a quarter of a
// second before it.
TEST_P(PrintServicesTest, AutoFormsFollowADocumentKeyedToTheMillisecondWithItsOwnFiles)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    // The parts of the key are joined by a bar, and the milliseconds appear when there are some.
    // The two keys differ in .250 alone; one cut to seconds would bring in the page Entera.
    guardarPdf("MARCAPRB", "7|16/03/2024 10:30:00", "PLANO", "Entera");
    guardarPdf("MARCAPRB", "7|16/03/2024 10:30:00.250", "PLANO", "Fraccion");
    guardarImpreso("MAR", {"DocumentosAdjuntos=Auto", "ConexionDocumentosAdjuntos=MARCAPRB>CodigoOperario;Fecha",
                           "[CABECERA]", "Camp=20;20;0;Nombre"});
    Documents docs;
    TClientDataSet marcas;
    marcas.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"CodigoOperario", ftInteger}
                              << TFieldDef{"Fecha", ftDateTime} << TFieldDef{"Nombre", ftString, 20};
    marcas.CreateDataSet();
    marcas.SetIndexFieldNames("CodigoTemporal");
    // The last argument is 250 milliseconds, the quarter of a second that tells the two keys
    // apart.
    const TDateTime fecha = ComposeDateTime(EncodeDate(2024, 3, 16), EncodeTime(10, 30, 0, 250));
    marcas.AppendRecord({1, 7, VarFromDateTime(fecha), "Marca"});
    HandOver("MAR");
    TMotorImpreso m;
    // The headers come from marcas. Documents lends its table of lines, which is empty here, with
    // the field names that order and join both.
    m.SetTablas(&marcas, &docs.lineas, "CodigoTemporal", "CodigoTemporal;Linea;LineaMemo");
    m.ImpresoraIncondicional = "PDF:" + pdf("marca.pdf");
    m.ImprimirDocumento();
    ASSERT_EQ(pdftools::qpdfCheck(pdf("marca.pdf")), QString());
    EXPECT_EQ(paginas(pdf("marca.pdf")), (QStringList{"1:Marca", "2:Fraccion"}));
}

TEST_P(PrintServicesTest, TheExcelExportWritesEachDocumentWithItsLines)
{
    Documents docs;
    // The last argument is the number of lines; Linea 2 below can come just from this document.
    docs.add(1, "Zubiri", 2);
    docs.add(2, "Arana", 1);
    // Called on the services directly, without a form or an engine. The name has no ending, and
    // SinDialogo lets the export run unattended.
    servicios.ExportarRegistrosAExcel(&docs.temporal, &docs.lineas, pdf("libro"), "SinDialogo");
    QFile f(pdf("libro.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the ending is added";
    // An xlsx file is a zip package, so its parts can be read one by one.
    TPaqueteZip libro;
    QString error;
    ASSERT_TRUE(libro.Leer(f.readAll(), error)) << s(error);
    QString textos;
    // A workbook may keep its texts in the shared table or in the sheet itself, so both are
    // searched together. A part that is not there is passed over.
    for (const char* parte : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"})
        if (TPaqueteZip::Entrada* e = libro.Buscar(parte))
            textos += QString::fromUtf8(e->Datos);
    // Codigo Temporal and Linea Memo are headings made from the names CodigoTemporal and LineaMemo
    // by separating the words.
    for (const char* t : {"Codigo Temporal", "Zubiri", "Linea 2", "Arana", "Linea Memo"})
        EXPECT_TRUE(textos.contains(t)) << t;
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(PrintServicesTest, TheContextModeOpensTheFormWindowOnTheFormOfTheLookup)
{
    // Two forms are stored, so that landing on 5 is a result of the lookup and not of there being
    // a single one.
    guardarImpreso("1", {"[CABECERA]"});
    guardarImpreso("5", {"[CABECERA]"});
    QString codigo, titulo;
    // Stays at -1 if the window did not open or its grid has no model, which sets both apart from
    // a history with zero rows.
    int historial = -1;
    // Registered before the call that opens the window. The values are copied out, because the
    // window need not exist any more when they are checked.
    fx->user.dialog([&](QDialog& d) {
        auto& w = static_cast<TfGENEIMPR&>(d);
        codigo = w.EditCodigo->text();
        titulo = w.windowTitle();
        historial = w.DBGridHistorial->model() ? w.DBGridHistorial->model()->rowCount() : -1;
        // The mode holds while the window is open and must be cleared afterwards, or the next
        // opening would start in it too.
        EXPECT_EQ(TfGENEIMPR::Contexto(), "Contexto");
        return 0;
    });
    AbrirConfiguracionImpresosEnContexto("5");
    EXPECT_EQ(codigo, "5");
    EXPECT_EQ(titulo, "Configuración de Impresos") << "no company is asked for";
    EXPECT_EQ(historial, 0);
    EXPECT_TRUE(TfGENEIMPR::Contexto().isEmpty());
}

VOSKELT_DATAMODULE_BACKENDS(PrintServicesTest);

}  // namespace
