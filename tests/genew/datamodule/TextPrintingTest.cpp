// Texts, trees and rich-text files printed as they are: the lines written,
// the printer dialog, the failures, and the printed pages read back from a
// PDF printer.
#include "genew/datamodule/ImpresionQR.h"
#include "platform/core/IniFile.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/report/QuickRep.h"
#include "platform/report/RichText.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QDir>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {


// The printer writes a PDF file (a folder that does not exist: it fails).
class ImpresoraPDF : public DestinoImpresion {
public:
    explicit ImpresoraPDF(const QString& archivo) : archivo(archivo) {}
    // Counts the job before anything is drawn, so veces tells how often a print reached the
    // printer, even when the file then cannot be opened.
    void Preparar(QPrinter& p) override
    {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(archivo);
        ++veces;
    }
    // Read again at each Preparar, so a test sends the next job to another file by assigning it
    // while the printer is installed.
    QString archivo;
    int veces = 0;
};

TEST(TextPrinting, TheTextIsWrittenWithItsMargins)
{
    // With a margin of 2 the upper-cased title and the text lines get two spaces on both sides and
    // two empty lines come first; the empty lines themselves are not padded.
    EXPECT_EQ(LineasImprimirTexto("uno\r\ndos", "Título", "Margen=2"),
              (QStringList{"", "", "  TÍTULO  ", "", "  uno  ", "  dos  "}));
    // Parameters without Margen mean no margin: no leading empty lines and no padding, but the
    // empty line after the title stays.
    EXPECT_EQ(LineasImprimirTexto("uno", "t", "Otra=1"), (QStringList{"T", "", "uno"}));

    // The checks above need no outside program, so they come before this requirement.
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    QTemporaryDir dir;
    ImpresoraPDF pdf(dir.filePath("texto.pdf"));
    // The guard is declared after the printer it is given, so it is destroyed first and the
    // printer outlives its installation.
    ScopedSeam<DestinoImpresion> destino(pdf);
    ScriptedInteraction user;
    ScopedInteraction guarda(user);
    QStringList muchas;
    // Enough lines to overflow one page: the last one, "línea 120", must still be found in the
    // PDF, and the file must have at least two pages.
    for (int i = 1; i <= 120; ++i)
        muchas << QString("línea %1").arg(i);
    ImprimirTexto(muchas.join("\r\n"), "Informe", "Margen=5");
    EXPECT_TRUE(user.log.isEmpty()) << "no dialog";
    const QString texto = reporttools::pdfText(pdf.archivo);
    EXPECT_TRUE(texto.contains("INFORME")) << s(texto);
    EXPECT_TRUE(texto.contains("línea 120")) << s(texto);
    EXPECT_GE(reporttools::pdfPages(pdf.archivo), 2);

    // The parent folder does not exist, so the PDF cannot be created and the failure has to arrive
    // as a single message.
    pdf.archivo = dir.filePath("no/existe/texto.pdf");
    ImprimirTexto("x", "y");
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it
    // is empty.
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "¡Error Imprimiendo el texto!");
}

TEST(TextPrinting, ATreePrintsItsItemsByLevelAfterTheDialog)
{
    QTreeWidget arbol;
    auto* a = new QTreeWidgetItem(&arbol, QStringList{"Ventas"});
    // The inner item hangs under "Ventas" and the outer one under it, which gives a third level.
    // Every item is built with its parent, so the tree owns them all and nothing is deleted here.
    new QTreeWidgetItem(new QTreeWidgetItem(a, QStringList{"Clientes"}), QStringList{"Altas"});
    new QTreeWidgetItem(&arbol, QStringList{"Compras"});
    // Ten spaces are one step of indentation: "Ventas" gets 10, "Clientes" 20 and "Altas" 30,
    // while the title starts at the first level's column.
    const QString d = QString(10, ' ');
    EXPECT_EQ(LineasListarOutline(&arbol, "Menú"),
              (QStringList{d + "LISTADO DE MENÚ", "", d + "Ventas", d + d + "Clientes", d + d + d + "Altas",
                           d + "Compras"}));

    QTemporaryDir dir;
    ImpresoraPDF pdf(dir.filePath("arbol.pdf"));
    ScopedSeam<DestinoImpresion> destino(pdf);
    ScriptedInteraction user;
    // One answer for each of the three ListarOutline calls below, in order: cancelled, accepted
    // and printed, accepted but failing at the printer.
    user.print(false).print(true).print(true);
    ScopedInteraction guarda(user);
    ListarOutline(&arbol, "Menú");
    EXPECT_EQ(pdf.veces, 0) << "cancelled: nothing printed";
    ListarOutline(&arbol, "Menú");
    EXPECT_TRUE(QFile::exists(pdf.archivo));
    pdf.archivo = dir.filePath("no/existe/arbol.pdf");
    ListarOutline(&arbol, "Menú");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "Error de impresión. Motivo: No se puede abrir la impresora");
}

TEST(TextPrinting, TreeViewsPrintAsTextOrAsTheirPictureAndFindTheirNodes)
{
    QTreeWidget arbol;
    auto* a = new QTreeWidgetItem(&arbol, QStringList{"Alfa contiene beta"});
    new QTreeWidgetItem(a, QStringList{"Uno|dos"});
    auto* b = new QTreeWidgetItem(&arbol, QStringList{"Betania"});
    auto* c = new QTreeWidgetItem(&arbol, QStringList{"BETA"});
    // A top-level node comes after an empty line and its child directly below with a deeper
    // indent. The "|" inside a node's text is written as ", ".
    EXPECT_EQ(s(TextoTreeView(&arbol)),
              "\r\n - Alfa contiene beta\r\n      - Uno, dos\r\n\r\n - Betania\r\n\r\n - BETA\r\n");
    // Equal first, then beginning with, then containing.
    struct Case {
        const char* texto;
        QTreeWidgetItem* nodo;
    } cases[] = {{"beta", c}, {"bet", b}, {"ontien", a}, {"nada", nullptr}};
    // All three nodes match "beta" when case is ignored, and the equal one wins although it is
    // last in the tree. For "bet" both "Betania" and "BETA" begin with it, and the first in tree
    // order is taken.
    for (const Case& k : cases) {
        // Without this reset the node found by the previous case would still be current, and the
        // search for "nada", which must leave no current node, would be compared with a leftover.
        arbol.setCurrentItem(nullptr);
        EXPECT_EQ(BuscarNodoTreeView(&arbol, k.texto), k.nodo != nullptr) << k.texto;
        EXPECT_EQ(arbol.currentItem(), k.nodo) << k.texto;
    }

    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    QTemporaryDir dir;
    ImpresoraPDF pdf(dir.filePath("arbol.pdf"));
    ScopedSeam<DestinoImpresion> destino(pdf);
    ScriptedInteraction user;
    // Each call first asks a question and then opens the print dialog, so the answers go in pairs:
    // NO and cancelled, NO and accepted, SI and accepted. After NO the nodes are printed as text
    // that can be read back; after SI the test checks just that the file exists.
    user.answer("C", "NO").print(false).answer("C", "NO").print(true).answer("C", "SI").print(true);
    ScopedInteraction guarda(user);
    ImprimirTreeView(&arbol, "Otra=1\r\nTitulo=Árbol");
    EXPECT_EQ(pdf.veces, 0) << "cancelled: nothing printed";
    ImprimirTreeView(&arbol, "Otra=1\r\nTitulo=Árbol");
    const QString texto = reporttools::pdfText(pdf.archivo);
    EXPECT_TRUE(texto.contains("ÁRBOL")) << s(texto);
    EXPECT_TRUE(texto.contains("- Uno, dos")) << s(texto);
    pdf.archivo = dir.filePath("visible.pdf");
    ImprimirTreeView(&arbol, QString());
    EXPECT_TRUE(QFile::exists(pdf.archivo));
    // The question is recorded among the messages too, so the first entry is the one asked by the
    // first call.
    EXPECT_EQ(s(user.messages[0].text), "¿Desea imprimir solo el área visible?");
    EXPECT_TRUE(user.unexpected.isEmpty()) << s(user.unexpected.join("\n"));

    ImprimirWebBrowser(nullptr);
    EXPECT_EQ(s(user.messages.back().text), "El control TEdgeBrowser no está inicializado.");
}

// Every print the program asks the print dialog for names its document as a
// file: the dialog's proposed PDF file, "Print to File" accepted as it
// stands, is written, under the title with its "/" and ":" made harmless.
TEST(TextPrinting, ThePrintDialogsProposedFileIsWritten)
{
    QTemporaryDir dir;
    QTreeWidget arbol;
    new QTreeWidgetItem(&arbol, QStringList{"Ventas"});
    qr::TQuickRep informe;
    informe.ReportTitle = "Informe Resumen de Bonos (01/12/2026 - 17/12/2026)";
    // The report has a title band and no data, so it must be allowed to print empty or there would
    // be no file to look for.
    informe.PrintIfEmpty = true;
    informe.CreateBand(qr::TQRBandType::rbTitle)->Add<qr::TQRLabel>("Titulo")->Caption = "Resumen";
    ScriptedInteraction user;
    ScopedInteraction guarda(user);
    struct Case {
        const char* que;
        std::function<void()> imprimir;
        // The name expected from the title: "/" becomes "-" and ":" becomes a space, so "Menú 1/2:
        // ventas" ends with two spaces between "1-2" and "ventas".
        const char* archivo;
    } cases[] = {
        {"a banded report", [&] {
             // The answer is scripted inside the case, just before its print, so each case starts
             // with its own answers and no others.
             user.printToProposedFile(dir.path());
             ImprimirQR(informe);
         }, "Informe Resumen de Bonos (01-12-2026 - 17-12-2026).pdf"},
        {"a tree", [&] {
             user.printToProposedFile(dir.path());
             ListarOutline(&arbol, "Menú 1/2: ventas");
         }, "Menú 1-2  ventas.pdf"},
        {"a tree view", [&] {
             // The tree view asks its question before the dialog, so that answer has to be queued
             // first.
             user.answer("C", "NO").printToProposedFile(dir.path());
             ImprimirTreeView(&arbol, "Titulo=Árbol 12/2026");
         }, "Árbol 12-2026.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.que);
        c.imprimir();
        // An answer left over here would be taken by the next case's print and make the wrong case
        // fail.
        EXPECT_EQ(user.pending(), 0u);
        EXPECT_TRUE(QFile::exists(dir.filePath(c.archivo))) << s(QDir(dir.path()).entryList(QDir::Files).join(", "));
    }
    EXPECT_TRUE(user.unexpected.isEmpty()) << s(user.unexpected.join("\n"));
    EXPECT_EQ(user.messages.size(), 1u) << "the tree view's question only";
}

// Every print job of its own file.
class ImpresorasPDF : public DestinoImpresion {
public:
    explicit ImpresorasPDF(const QString& carpeta) : carpeta(carpeta) {}
    void Preparar(QPrinter& p) override
    {
        p.setOutputFormat(QPrinter::PdfFormat);
        // The counter goes up before the name is built, so the files start at trabajo1.pdf and
        // trabajos is also the number of the last one.
        p.setOutputFileName(carpeta + QString("/trabajo%1.pdf").arg(++trabajos));
    }
    QString carpeta;
    int trabajos = 0;
};

TEST(TextPrinting, APdfFilePrintsEachPageAsAJob)
{
    VOSKELT_REQUIRE_PROGRAM("pdftoppm");
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    QTemporaryDir dir;
    const QString archivo = dir.filePath("tres.pdf");
    {
        // The braces end the painter first and then the writer, so the PDF is complete on disk
        // before ImprimirPDF opens it.
        QPdfWriter w(archivo);
        QPainter p(&w);
        for (int i = 1; i <= 3; ++i) {
            // The writer already starts on a page; a call before the first text would leave a
            // blank page and a fourth job.
            if (i > 1)
                w.newPage();
            p.drawText(QPointF(500, 500), QString("Página %1").arg(i));
        }
    }
    ImpresorasPDF destino(dir.path());
    ScopedSeam<DestinoImpresion> seam(destino);
    ScriptedInteraction user;
    // The single dialog answer belongs to the call without a printer name further down; the call
    // with an unknown name must print without asking.
    user.print(false);
    ScopedInteraction guarda(user);
    // No printer of that name: the default one.
    EXPECT_TRUE(ImprimirPDF(archivo, "NoExisteEstaImpresora"));
    EXPECT_EQ(destino.trabajos, 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(QFile::exists(dir.filePath(QString("trabajo%1.pdf").arg(i))));
    // Without a name the dialog is asked; cancelled, nothing printed.
    EXPECT_FALSE(ImprimirPDF(archivo, QString()));
    // Still the three jobs of the first call: the cancelled dialog stops the print before the
    // printer is prepared.
    EXPECT_EQ(destino.trabajos, 3);
    // A file that is no PDF is told.
    EXPECT_FALSE(ImprimirPDF(dir.filePath("no-existe.pdf"), "X"));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_TRUE(user.messages[0].text.startsWith("No es posible imprimir el archivo PDF ")) << s(user.messages[0].text);
}

// The PDF printer driver's settings under their registry key: the default
// key, another one, and a key that cannot be created, told once per value.
TEST(TextPrinting, ThePdfPrinterSettingsAreKeptUnderTheirKey)
{
    QTemporaryDir dir;
    qputenv("VOSKELT_REGISTRY", dir.filePath("registro.ini").toUtf8());
    struct Quitar {
        // Runs on every way out, including the early return of a failed ASSERT, so later tests do
        // not inherit the variable. Being declared after dir, it also runs before the folder is
        // removed.
        ~Quitar() { qunsetenv("VOSKELT_REGISTRY"); }
    } quitar;
    ScriptedInteraction user;
    ScopedInteraction guarda(user);
    // The last two lines are the edge cases: a name with an empty value, and a line without "=".
    // Neither makes the call fail.
    EXPECT_TRUE(SetConfigPDFCreator("AutosaveDirectory=/tmp/pdf\r\nUseAutosave=1\r\nSinValor=\r\nsin igual\r\n"));
    EXPECT_EQ(s(GetConfigPDFCreator("AutosaveDirectory,UseAutosave,SinValor")),
              "AutosaveDirectory=/tmp/pdf\r\nUseAutosave=1\r\nSinValor=");
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("Software\\PDFCreator\\Program"));
    EXPECT_EQ(s(r.RootKey), "HKEY_CURRENT_USER");
    EXPECT_EQ(s(r.ReadString("UseAutosave")), "1");
    // The empty value was not stored, so "SinValor=" above is simply how a missing value reads
    // back; the caller cannot tell missing from empty.
    EXPECT_FALSE(r.ValueExists("SinValor"));

    const QString otra = "HKEY_LOCAL_MACHINE\\Software\\Otra";
    EXPECT_TRUE(SetConfigPDFCreator("UseAutosave=0", otra));
    EXPECT_EQ(s(GetConfigPDFCreator("UseAutosave,Nada", otra)), "UseAutosave=0\r\nNada=");
    // The default key still holds 1 after the other key was set to 0, so the two do not share
    // values.
    EXPECT_EQ(s(GetConfigPDFCreator("UseAutosave")), "UseAutosave=1");
    EXPECT_TRUE(user.messages.empty());

    // a root the registry does not have, and a store that cannot be written
    const QString mala = "HKEY_NINGUNA\\Software\\PDFCreator";
    EXPECT_TRUE(SetConfigPDFCreator("A=1\r\nB=2", mala));
    // registro.ini is by now a file, so a store placed beneath it as if it were a folder cannot be
    // created.
    qputenv("VOSKELT_REGISTRY", dir.filePath("registro.ini/dentro.ini").toUtf8());
    EXPECT_TRUE(SetConfigPDFCreator("C=3", otra));
    QStringList textos;
    for (const MessageRequest& m : user.messages)
        textos << m.text;
    // Two values under the bad root give two messages and the single value in the unwritable store
    // gives the third. The failure shows in the messages, not in the result, which is true in both
    // calls.
    EXPECT_EQ(textos, (QStringList{"Error creando la clave HKEY_NINGUNA\\Software\\PDFCreator en el registro de Windows.",
                                   "Error creando la clave HKEY_NINGUNA\\Software\\PDFCreator en el registro de Windows.",
                                   "Error creando la clave HKEY_LOCAL_MACHINE\\Software\\Otra en el registro de Windows."}));
    EXPECT_EQ(s(GetConfigPDFCreator("A", mala)), "A=");
}

TEST(TextPrinting, RichTextFiles)
{
    const QString html = qr::RtfAHtml("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}"
                                      "A\\'f1o {\\b negrita}\\par\\u8364?uro\\tab fin\\}}");
    EXPECT_EQ(s(html), "<p>Año <b>negrita</b></p><p>€uro\tfin}</p>");

    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    QTemporaryDir dir;
    const QString rtf = dir.filePath("carta.rtf");
    QFile f(rtf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi Estimado se\\'f1or:\\par Adjuntamos la factura.}");
    // Closing flushes the text to disk; ImprimirDocumentoRTF opens the file by its name.
    f.close();
    ImpresoraPDF pdf(dir.filePath("carta.pdf"));
    ScopedSeam<DestinoImpresion> destino(pdf);
    ScriptedInteraction user;
    user.print(false).print(true);
    ScopedInteraction guarda(user);
    EXPECT_TRUE(ImprimirDocumentoRTF(rtf));  // cancelled: still true
    EXPECT_EQ(pdf.veces, 0);
    EXPECT_TRUE(ImprimirDocumentoRTF(rtf));
    const QString texto = reporttools::pdfText(pdf.archivo);
    EXPECT_TRUE(texto.contains("Estimado señor:\nAdjuntamos la factura.")) << s(texto);
    // A missing file is thrown to the caller, unlike the PDF and plain text prints, which tell
    // their failures in a message.
    EXPECT_THROW(ImprimirDocumentoRTF(dir.filePath("no.rtf")), std::runtime_error);

    // An inch on every side; centimetres divided by 2.54; no type, no change.
    QPrinter p;
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    // The third length is the top margin: 5.08 / 2.54 = 2 inches, while 2.54 gives 1 inch on the
    // left.
    SetRichEditPageRect(p, 2.54, 2.54, 5.08, 0, "Centimeters");
    EXPECT_NEAR(p.pageLayout().margins(QPageLayout::Inch).top(), 2.0, 0.01);
    EXPECT_NEAR(p.pageLayout().margins(QPageLayout::Inch).left(), 1.0, 0.01);
    SetRichEditPageRect(p, 3, 3, 3, 3, "");
    EXPECT_NEAR(p.pageLayout().margins(QPageLayout::Inch).left(), 1.0, 0.01);

    // A control's standard margins: 3 pixels on every side.
    QWidget control;
    // Uneven margins to start with, so the check shows that all four sides are replaced, the
    // larger one included.
    control.setContentsMargins(0, 9, 0, 0);
    SetStandardMargins(&control);
    EXPECT_EQ(control.contentsMargins(), QMargins(3, 3, 3, 3));
    SetStandardMargins(nullptr);
}

class PrintParametersTest : public datamoduletest::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this one
        // must stop by itself before it uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The parameters row has to exist before the module is created, since parametros edits the
        // current record and never inserts one.
        run("INSERT INTO PARAGENE (IdRegistro) VALUES (1)");
        crear();
    }
    // Changes the given fields of the one parameters row, with the values as text. Fields not
    // named keep what an earlier call stored, so the calls within a test build on each other.
    void parametros(std::initializer_list<std::pair<const char*, const char*>> valores)
    {
        m().ParamGenerales->Edit();
        for (const auto& [campo, valor] : valores)
            m().ParamGenerales->FieldByName(campo)->SetAsString(valor);
        m().ParamGenerales->Post();
    }
};

// A report with a header caption (white on black), a silver detail band
// holding a data text and a line.
struct Informe {
    Informe()
    {
        banda = r.CreateBand(qr::TQRBandType::rbDetail);
        banda->Color = QColor(0xC0, 0xC0, 0xC0);
        cabecera = banda->Add<qr::TQRLabel>("Cabecera");
        cabecera->FontColor = Qt::white;
        cabecera->Color = Qt::blue;
        cabecera->SetBounds(10, 0, 100, 15);
        cabecera->Font.setPointSize(10);
        dato = banda->Add<qr::TQRDBText>("Dato");
        dato->FontColor = Qt::red;
        dato->SetBounds(120, 0, 50, 15);
        linea = banda->Add<qr::TQRShape>("Linea");
        linea->PenColor = Qt::blue;
        linea->SetBounds(0, 0, 200, 2);
    }
    qr::TQuickRep r;
    // These point to parts created by the report r, so they are valid as long as this struct lives
    // and are not deleted here.
    qr::TQRBand* banda;
    qr::TQRLabel* cabecera;
    qr::TQRDBText* dato;
    qr::TQRShape* linea;
};

TEST_P(PrintParametersTest, ReportsFollowTheColourSchemeMarginAndCompression)
{
    // Under "Standard" the caption's blue background turns black and the silver band keeps its
    // colour.
    parametros({{"TipoCombinacionTramas", "Standard"}, {"MargenIzquierdoImpresora", "12"}});
    Informe a;
    AplicarParametrosQuickReport(a.r);
    EXPECT_EQ(a.r.LeftMargin, 12);
    EXPECT_EQ(a.cabecera->Color, QColor(Qt::black));
    EXPECT_EQ(a.banda->Color, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(a.cabecera->Left, 10) << "no compression";

    // The two factors are written with a comma and with a point on purpose: both must be read as
    // decimals, 0.5 and 1.5.
    parametros({{"TipoCombinacionTramas", "Blanco y Negro"}, {"MargenIzquierdoImpresora", "0"},
                {"FCompresionListados", "0,5"}, {"FCompresionTLetraListados", "1.5"},
                {"TipoLetraListados", "DejaVu Serif"}});
    Informe b;
    AplicarParametrosQuickReport(b.r);
    // A stored margin of 0 does not put the report at 0: the result is 5.
    EXPECT_EQ(b.r.LeftMargin, 5);
    EXPECT_EQ(b.banda->Color, QColor(Qt::white));
    EXPECT_EQ(b.cabecera->FontColor, QColor(Qt::black));
    // The caption loses its background altogether, and the frame checked next marks its box
    // instead.
    EXPECT_EQ(b.cabecera->Color.alpha(), 0);
    EXPECT_TRUE(b.cabecera->Frame);
    EXPECT_EQ(b.dato->Color, QColor(Qt::white));
    EXPECT_EQ(b.dato->FontColor, QColor(Qt::black));
    EXPECT_EQ(b.linea->PenColor, QColor(Qt::black));
    // The position is not scaled like the width: Left goes from 10 to 9, while the widths are
    // halved, 100 to 50 and 200 to 100, and the font grows from 10 to 15 points.
    EXPECT_EQ(b.cabecera->Left, 9);
    EXPECT_EQ(b.cabecera->Width, 50);
    EXPECT_EQ(b.cabecera->Font.pointSize(), 15);
    EXPECT_EQ(b.cabecera->Font.family(), "DejaVu Serif");
    EXPECT_EQ(b.linea->Width, 100);

    // Factors of 1 with the default font leave the report as it is.
    parametros({{"FCompresionListados", "1"}, {"FCompresionTLetraListados", "1"}, {"TipoLetraListados", "Por Defecto"}});
    // A new report for each set of parameters, because applying them changes the report in place.
    Informe c;
    AplicarParametrosQuickReport(c.r);
    EXPECT_EQ(c.cabecera->Left, 10);
}

// A TEST_P runs only when its suite is instantiated; without this line the colour and margin test
// would not be executed.
VOSKELT_DATAMODULE_BACKENDS(PrintParametersTest);

}  // namespace
