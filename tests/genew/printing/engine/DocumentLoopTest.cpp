// The document loop end to end: forms from stored text, documents from
// in-memory tables, PDF files read back with qpdf and pdftotext, and a
// printer that counts its sheets.
#include "tests/genew/printing/engine/EngineFixture.h"
#include "tests/genew/printing/PdfTools.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Forms place elements in millimetres, while the words read back from the PDF are measured in
// points of 1/72 inch. This factor converts one to the other: 20 mm becomes about 56.7 points.
constexpr double kPt = 72 / 25.4;

// An invoice: a header, a body of 5 mm lines from y 60 (20 lines to a page
// ending at 160), carried sums, the total and a page foot.
const QString kFactura = QStringLiteral(
    "[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=160\r\n"
    "[CABECERA]\r\nFont=Arial;10\r\nText=20;20;0;FACTURA\r\nCamp=20;30;0;Cliente\r\nVari=150;20;0;NumeroPagina\r\n"
    "[LINEAS]\r\nCamp=20;0;0;Descripcion\r\nCamp=120;0;0;Importe;;0.00\r\n"
    "[PIESUMAYSIGUE]\r\nText=20;170;0;SumaSigue\r\nSuma=120;170;0;Importe;;0.00\r\n"
    "[PIE]\r\nText=20;180;0;Total\r\nSuma=120;180;0;Importe;;0.00\r\n"
    "[PIEPAGINA]\r\nVari=20;280;0;OriginalCopia,Ejemplar cliente,Duplicado\r\n");

// Shared ground for the document runs. A test stores its forms in services, fills a Documents
// object, attaches it to an engine and prints; the results are then read from the PDF in dir, from
// the counting printer or from the messages the scripted user received. Messages pile up for the
// length of a test, so a count taken after a second run includes those of the first.
class DocumentLoop : public ::testing::Test {
protected:
    // Tests that need another form or the preview call HandOver again, and do so before they
    // construct the engine that is to use it.
    void SetUp() override { HandOver(QStringLiteral("FAC")); }
    QString pdfPath(const QString& name = QStringLiteral("salida.pdf")) { return dir.filePath(name); }
    ScriptedInteraction& user() { return testsupport::defaultUser(); }
    // Compares whole texts, so a message with a variable part has to be looked up by its beginning
    // instead.
    bool said(const QString& text)
    {
        for (const MessageRequest& m : user().messages)
            if (m.text == text)
                return true;
        return false;
    }
    QList<pdftools::Word> wordsOf(const QString& path) { return pdftools::words(path); }
    // Returns the first word equal to the text, on any page when page is 0. Words are compared
    // whole: "7,00" does not match "107,00", and a phrase such as "Ejemplar cliente" has to be
    // sought by one of its words. The result points into the list passed in, so callers keep that
    // list in a local variable for as long as they use the pointer.
    static const pdftools::Word* find(const QList<pdftools::Word>& ws, const QString& text, int page = 0)
    {
        for (const pdftools::Word& w : ws)
            if (w.text == text && (page == 0 || w.page == page))
                return &w;
        return nullptr;
    }

    ScopedFormatSettings spanish;
    FakeServices services;
    // Declared after services because members are destroyed in reverse order: the seam has to go
    // before the object it refers to.
    ScopedSeam<ServiciosImpreso> seam{services};
    QTemporaryDir dir;
};

// Document 1 has 45 lines and fills pages of 20, 20 and 5; document 2 has none and still gets a
// page with its header and a total of zero. The expected sums show that line n carries the amount
// n: 1 to 20 add up to 210, 1 to 40 to 820 and 1 to 45 to 1035.
TEST_F(DocumentLoop, PdfRunPlacesTextsSumsAndPagesWhereTheFormSays)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    services.form(QStringLiteral("FAC"), kFactura);
    Documents docs;
    docs.add(1, QStringLiteral("Zubiri"), 45);
    docs.add(2, QStringLiteral("Arana"), 0);
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();

    ASSERT_TRUE(QFile::exists(pdfPath()));
    // An empty string is the result of a check without complaints; otherwise the failure output
    // shows what qpdf said.
    EXPECT_EQ(pdftools::qpdfCheck(pdfPath()), QString());
    const auto ws = wordsOf(pdfPath());
    // 45 lines of 20 a page: three pages, then one for the empty document.
    EXPECT_EQ(m.ContadorPaginas, 4);
    const pdftools::Word* titulo = find(ws, QStringLiteral("FACTURA"), 1);
    ASSERT_TRUE(titulo);
    EXPECT_NEAR(titulo->xMin, 20 * kPt, 0.5);
    // The vertical tolerance of 2.5 points is less than a millimetre, far below the 5 mm line
    // height, so text one line too high or too low still fails.
    EXPECT_NEAR(titulo->yMin, 20 * kPt, 2.5);
    // Line 21 opens page 2 at the first body line.
    const pdftools::Word* l21 = nullptr;
    // Words starting within 5 points of the amounts column at 120 mm are passed over, so the 21
    // has to come from another column of the line.
    for (const pdftools::Word& w : ws)
        if (w.text == QLatin1String("21") && w.page == 2 && std::abs(w.xMin - 120 * kPt) > 5)
            l21 = &w;
    ASSERT_TRUE(l21);
    EXPECT_NEAR(l21->yMin, 60 * kPt, 2.5);
    // Carried sums of lines 1-20 and 1-40, the total of all 45 lines.
    EXPECT_TRUE(find(ws, QStringLiteral("210,00"), 1));
    EXPECT_TRUE(find(ws, QStringLiteral("820,00"), 2));
    EXPECT_TRUE(find(ws, QStringLiteral("1035,00"), 3));
    // The carried sum belongs to pages that are followed by more lines of the same document; page
    // 3 ends document 1 and shows the total instead.
    EXPECT_FALSE(find(ws, QStringLiteral("SumaSigue"), 3));
    // The second document starts its own page numbers and sums.
    EXPECT_TRUE(find(ws, QStringLiteral("Arana"), 4));
    // The whole-word comparison matters here: a total still holding the first document's 1035,00
    // would not be taken for 0,00.
    const pdftools::Word* total4 = find(ws, QStringLiteral("0,00"), 4);
    ASSERT_TRUE(total4);
    EXPECT_NEAR(total4->yMin, 180 * kPt, 2.5);
    EXPECT_TRUE(find(ws, QStringLiteral("Ejemplar"), 4));
}

// The instruction travels in the line's own data, next to its amount of 100. Were that line
// summed, the total would read 107,00; with it left out the total is the 7,00 of the other line,
// while the word "Regalo" still appears on the page.
TEST_F(DocumentLoop, ALineMarkedNoSumaYSigueIsPrintedButNotSummed)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    services.form(QStringLiteral("FAC"), kFactura);
    Documents docs;
    docs.add(1, QStringLiteral("Zubiri"));
    docs.line(1, 1, QStringLiteral("Portes"), 7);
    docs.line(1, 2, QStringLiteral("Regalo"), 100, QStringLiteral("Inst=NoSumaYSigue"));
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    const auto ws = wordsOf(pdfPath());
    EXPECT_TRUE(find(ws, QStringLiteral("Regalo")));
    EXPECT_TRUE(find(ws, QStringLiteral("7,00")));
    EXPECT_FALSE(find(ws, QStringLiteral("107,00")));
}

// The tables are attached but hold no document. The run has to end with the message before a PDF
// is written, so that no empty file is left behind.
TEST_F(DocumentLoop, EmptyInputSaysSoAndWritesNoFile)
{
    services.form(QStringLiteral("FAC"), kFactura);
    Documents docs;
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    EXPECT_TRUE(said(QStringLiteral("¡No hay datos para procesar!")));
    EXPECT_FALSE(QFile::exists(pdfPath()));
}

// No form is stored at all. An empty form code and a code that finds nothing lead to two different
// messages, and each block builds its own engine after handing over its code. Both messages can be
// checked at the end because the scripted user keeps them all.
TEST_F(DocumentLoop, MissingOrUnknownFormIsReported)
{
    Documents docs;
    docs.add(1, QStringLiteral("Zubiri"));
    {
        HandOver(QString());
        TMotorImpreso m;
        docs.attach(m);
        m.ImprimirDocumento();
    }
    {
        HandOver(QStringLiteral("NOEXISTE"));
        TMotorImpreso m;
        docs.attach(m);
        m.ImprimirDocumento();
    }
    EXPECT_TRUE(said(QStringLiteral("¡El formato del Impreso no está definido!")));
    EXPECT_TRUE(said(QStringLiteral("¡No existe el formato del Impreso!")));
}

// The last argument of add is the number of copies. On paper the three documents give 3 + 1 + 1 =
// 5 sheets in a single job; the preview shows each document once, which makes 3 pages.
TEST_F(DocumentLoop, CopiesGoToThePrinterButThePreviewShowsOne)
{
    services.form(QStringLiteral("FAC"), kFactura);
    Documents docs(true);
    docs.add(1, QStringLiteral("Zubiri"), 2, 3);
    docs.add(2, QStringLiteral("Arana"), 1, 0);                           // below 1: one copy
    docs.add(3, QStringLiteral("Lasa"), 1, 10000);                        // beyond 9,999: one copy
    {
        TMotorImpreso m;
        docs.attach(m);
        m.ImprimirDocumento();
        // The printer exists once a run has asked for one, so its presence is asserted before the
        // counters are read through it.
        ASSERT_TRUE(services.printer);
        EXPECT_EQ(services.printer->sheets, 5);
        EXPECT_EQ(services.printer->jobs, 1);
        // "Predeterminada" names no real printer: the dialog is shown.
        EXPECT_EQ(services.printer->dialogs, 1);
    }
    // The second argument asks for the preview. It has to be handed over before the next engine is
    // constructed.
    HandOver(QStringLiteral("FAC"), true);
    TMotorImpreso m;
    docs.attach(m);
    int shown = 0, pages = 0;
    // The page count is taken inside the callback, at the moment the preview is shown; by the time
    // ImprimirDocumento returns the pages have been freed.
    m.MostrarPrevia = [&] {
        ++shown;
        pages = m.ContadorPaginas;
    };
    m.ImprimirDocumento();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pages, 3);
    EXPECT_TRUE(m.BitMap.empty()) << "the pages are freed after the preview";
}

TEST_F(DocumentLoop, CopyNumbersRestartWithEachDocument)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    services.form(QStringLiteral("FAC"), QStringLiteral("[CABECERA]\r\nVari=20;20;0;NumeroCopia\r\nCamp=60;20;0;Cliente\r\n"));
    Documents docs(true);
    docs.add(1, QStringLiteral("Zubiri"), 0, 2);
    docs.add(2, QStringLiteral("Arana"), 0, 2);
    TMotorImpreso m;
    docs.attach(m);
    QStringList copies;
    // ProcesarDocumentos is called directly here, without ImprimirDocumento around it, so the test
    // chooses the output device itself beforehand.
    m.SetDispositivo(QStringLiteral("Impresora"));
    services.onCompanyName = nullptr;
    m.ImpresoraIncondicional = QStringLiteral("Etiquetas");
    m.ProcesarDocumentos();
    ASSERT_TRUE(services.printer);
    // Neither document has lines, yet each copy takes a sheet for its header: 2 documents of 2
    // copies make 4.
    EXPECT_EQ(services.printer->sheets, 4);
    EXPECT_EQ(services.printer->selected, QStringLiteral("Etiquetas"));
    EXPECT_EQ(services.printer->dialogs, 0) << "a named printer with drawing sections asks nothing";
}

// "Por Defecto" and an empty name both stand for the form that was handed over. Document 2
// switches to ALB, document 3 stays on it, and document 4 has to come back to FAC instead of
// keeping the form of the row before.
TEST_F(DocumentLoop, ARowNamingAnotherFormSwitchesFromThatDocumentOn)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    services.form(QStringLiteral("FAC"), QStringLiteral("[CABECERA]\r\nText=20;20;0;Factura\r\n"));
    services.form(QStringLiteral("ALB"), QStringLiteral("[CABECERA]\r\nText=20;20;0;Albaran\r\n"));
    Documents docs(false, true);
    docs.add(1, QStringLiteral("a"), 0, QVariant(), QStringLiteral("Por Defecto"));
    docs.add(2, QStringLiteral("b"), 0, QVariant(), QStringLiteral("ALB"));
    docs.add(3, QStringLiteral("c"), 0, QVariant(), QStringLiteral("ALB"));
    docs.add(4, QStringLiteral("d"), 0, QVariant(), QString());
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    const auto ws = wordsOf(pdfPath());
    QStringList titles;
    // Each page prints a single word, so the list of words is also the list of forms used, in page
    // order.
    for (const pdftools::Word& w : ws)
        titles << w.text;
    EXPECT_EQ(titles, (QStringList{"Factura", "Albaran", "Albaran", "Factura"}));
}

// Thirty documents of one page each go past the limit of 25. The question comes up with page 26,
// and the answer NO stops the run there: the preview opens with the 26 pages made so far. The same
// documents sent to a PDF file come out complete, all 30 pages, without a question.
TEST_F(DocumentLoop, PreviewAsksOnceBeyondTwentyFivePagesAndAPdfRunNever)
{
    services.form(QStringLiteral("FAC"), QStringLiteral("[CABECERA]\r\nCamp=20;20;0;Cliente\r\n"));
    Documents docs;
    for (int d = 1; d <= 30; ++d)
        docs.add(d, QStringLiteral("Cliente%1").arg(d));
    {
        HandOver(QStringLiteral("FAC"), true);
        // The answer has to be queued before the run, because the engine asks in the middle of
        // ImprimirDocumento.
        user().answer(QStringLiteral("C"), QStringLiteral("NO"));
        TMotorImpreso m;
        docs.attach(m);
        int pages = 0;
        m.MostrarPrevia = [&] { pages = m.ContadorPaginas; };
        m.ImprimirDocumento();
        EXPECT_EQ(pages, 26);
        ASSERT_EQ(user().messages.size(), 1u);
        EXPECT_TRUE(user().messages[0].text.startsWith(QStringLiteral("¡El número de páginas del informe es mayor que 25!")));
        EXPECT_EQ(user().messages[0].defaultValue, QStringLiteral("NO"));
    }
    HandOver(QStringLiteral("FAC"));
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    EXPECT_EQ(m.Pdf().PageCount(), 30);
    // The count is still 1 because the question of the preview run above remains in the list; a
    // second one would come from the PDF run.
    EXPECT_EQ(user().messages.size(), 1u) << "the PDF run asked nothing: " << user().log.join(" | ").toStdString();
}

// The cancel flag lives in the services and outlasts a run. The engine has to clear it when a run
// starts, or the first export would stop at once, and has to heed it while drawing. Both cases use
// the same engine, one after the other.
TEST_F(DocumentLoop, AnEscapeLeftOverDoesNotStopTheNextRunButOneDuringTheRunDoes)
{
    services.form(QStringLiteral("FAC"), QStringLiteral("[CABECERA]\r\nVari=20;20;0;NombreEmpresa\r\n"));
    Documents docs;
    for (int d = 1; d <= 5; ++d)
        docs.add(d, QStringLiteral("c"));
    TMotorImpreso m;
    docs.attach(m);
    services.cancel = true;  // Esc pressed in the preview before the export
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    EXPECT_TRUE(QFile::exists(pdfPath()));
    EXPECT_EQ(m.ContadorPaginas, 5);

    // Esc while the second document is drawn: no file claims to be the document.
    int drawn = 0;
    // The header prints NombreEmpresa, so this hook is called as each page is drawn. That makes it
    // possible to raise the flag at an exact point: on the second call, while page 2 is being
    // made.
    services.onCompanyName = [&] {
        if (++drawn == 2)
            services.cancel = true;
    };
    // A different file name is needed, since the first run has already left its own PDF in the
    // folder and would spoil the check that none was written.
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath(QStringLiteral("cortado.pdf"));
    m.ImprimirDocumento();
    EXPECT_TRUE(m.RunCancelado);
    // The page being drawn when the flag goes up is still counted; the third is not begun.
    EXPECT_EQ(m.ContadorPaginas, 2);
    EXPECT_FALSE(QFile::exists(pdfPath(QStringLiteral("cortado.pdf"))));
    bool reported = false;
    // This message is checked by its beginning, which is why said is not used.
    for (const MessageRequest& r : user().messages)
        reported |= r.text.startsWith(QStringLiteral("Impresión interrumpida por el usuario"));
    EXPECT_TRUE(reported);
    EXPECT_TRUE(said(QStringLiteral("No se ha generado el archivo PDF: la impresión se ha interrumpido.")));
}

// A description too long for its column is continued on extra rows that the engine itself adds to
// the lines table, marked by a LineaMemo above 0. The second line, with its short text, has to
// wait until those rows are printed.
TEST_F(DocumentLoop, MemoFieldsContinueOnRowsTheEngineWrites)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    services.form(QStringLiteral("FAC"), QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=200\r\n"
                                                          "[LINEAS]\r\nFont=Courier New;10\r\nCamp=20;0;30;Descripcion;0;I\r\n"
                                                          "Camp=120;0;0;Importe;;0.00\r\n"));
    Documents docs(false, false, true);
    docs.add(1, QStringLiteral("Zubiri"));
    docs.line(1, 1, QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez once doce"), 5);
    docs.line(1, 2, QStringLiteral("corta"), 6);
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    // Continuation rows were written after the first line, numbered from 1.
    int continuation = 0;
    // The filter is dropped first so that the walk covers the whole table and not just the rows a
    // filter would let through.
    for (docs.lineas.SetFiltered(false), docs.lineas.First(); !docs.lineas.Eof(); docs.lineas.Next())
        if (docs.lineas.FieldByName(QStringLiteral("LineaMemo"))->AsInteger() > 0)
            ++continuation;
    // How many rows are needed depends on where the text is broken, so a lower bound is enough
    // here; the actual count is used for the position below.
    EXPECT_GE(continuation, 2);
    const auto ws = wordsOf(pdfPath());
    // With 4 continuation rows, for example, the long text would fill the rows at 60, 65, 70, 75
    // and 80 mm, and "corta" would stand at 60 + 5 * 5 = 85 mm.
    const pdftools::Word* corta = find(ws, QStringLiteral("corta"));
    ASSERT_TRUE(corta);
    // The short line comes after the long one's continuation rows.
    EXPECT_NEAR(corta->yMin, (60 + 5 * (continuation + 1)) * kPt, 2.5);
    // Only field elements print on continuation rows: one amount per caller's row.
    int amounts = 0;
    // The two words counted are 5,00 and 6,00. If continuation rows printed their amount as well,
    // there would be more.
    for (const pdftools::Word& w : ws)
        amounts += w.text.endsWith(QStringLiteral(",00"));
    EXPECT_EQ(amounts, 2);
    EXPECT_FALSE(find(ws, QStringLiteral("<ULTIMALINEA>")));
}

// A last page ends its lines at 200 mm and holds (200 - 60) / 5 = 28; a page followed by another
// may go on to 260 mm and holds 40. Two pages therefore take at most 40 + 28 = 68 lines: 45 fit,
// while 70 need a third page even though 30 are left after the first.
TEST_F(DocumentLoop, ContinuousPagesHoldMoreLinesThanTheLastOne)
{
    services.form(QStringLiteral("FAC"),
                  QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=200\r\nFinLineasContinuo=260\r\n"
                                 "[LINEAS]\r\nCamp=20;0;0;Descripcion\r\n[PIE]\r\nText=20;210;0;Fin\r\n"));
    for (auto [lines, pages] : {std::pair{45, 2}, std::pair{70, 3}}) {
        Documents docs;
        docs.add(1, QStringLiteral("Zubiri"), lines);
        TMotorImpreso m;
        docs.attach(m);
        m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
        m.ImprimirDocumento();
        EXPECT_EQ(m.ContadorPaginas, pages) << lines << " lines";
    }
}

// In this mode the form's own text is empty and the output comes from the StreamASCII field of
// each document, control characters included. The texts follow one another with nothing added
// between them, and the printer dialog appears once for both.
TEST_F(DocumentLoop, AsciiFormsSendEachDocumentsTextAsItIs)
{
    services.form(QStringLiteral("FAC"), QString()).Modo = QStringLiteral("ASCII");
    TClientDataSet t;
    t.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"StreamASCII", ftMemo};
    t.CreateDataSet();
    t.AppendRecord({1, QStringLiteral("\x1b@Peña 1\r\n")});
    t.AppendRecord({2, QStringLiteral("Dos\f")});
    TMotorImpreso m;
    EXPECT_FALSE(m.VistaPrevia);
    // Just the table of documents is passed: there are no lines to print in this mode.
    m.SetTablas(&t);
    m.ImprimirDocumento();
    ASSERT_TRUE(services.printer);
    EXPECT_EQ(services.printer->dialogs, 1);
    // The ñ goes out as the single byte F1. The literal is split after it because the following
    // "a" is a hexadecimal digit and would otherwise be read as part of the escape.
    EXPECT_EQ(services.printer->raw, QByteArray("\x1b@Pe\xf1" "a 1\r\nDos\f"));
}

// The search path is pointed at an empty folder so that the outcome is the same on machines that
// do have LibreOffice. The run has to end with the reason in a message and without a PDF file.
TEST_F(DocumentLoop, WordFormsSayClearlyWhenLibreOfficeIsMissing)
{
    // a path on which LibreOffice is not found
    QTemporaryDir vacio;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", vacio.path().toUtf8());
    // Puts the path back however the test is left, also by an exception. The variable belongs to
    // the whole process, and other tests need it to find qpdf and pdftotext.
    struct Restaurar {
        QByteArray path;
        ~Restaurar() { qputenv("PATH", path); }
    } restaurar{path};
    TRegistroImpreso& f = services.form(QStringLiteral("FAC"), QStringLiteral("DocumentoModelo=/plantillas/carta.docx\r\n"));
    f.Modo = QStringLiteral("MSWord");
    Documents docs;
    docs.add(1, QStringLiteral("Zubiri"));
    HandOver(QStringLiteral("FAC"), true);
    TMotorImpreso m;
    EXPECT_FALSE(m.VistaPrevia) << "Word forms have no preview";
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    EXPECT_TRUE(said(QStringLiteral("¡Imposible conectar con Word!. (Motivo: LibreOffice no está instalado en este equipo)")));
    EXPECT_FALSE(QFile::exists(pdfPath()));
}

// The label format gives 3 columns by 8 rows, 24 labels of 70 by 37 mm, starting at position 5.
// The first sheet thus has 24 - 4 = 20 places; started at position 1, all 21 documents would fit
// on it.
TEST_F(DocumentLoop, LabelsFillTheSheetFromTheFirstPositionOn)
{
    services.form(QStringLiteral("FAC"), QStringLiteral("[SISTEMA]\r\nFormatoEtiqueta=3;8;70;37;5\r\n"
                                                          "[CABECERA]\r\nCamp=5;5;0;Cliente\r\n"));
    Documents docs;
    for (int d = 1; d <= 21; ++d)
        docs.add(d, QStringLiteral("c%1").arg(d));
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("Etiquetas");
    m.ImprimirDocumento();
    ASSERT_TRUE(services.printer);
    // Labels 5 to 24 of the first sheet take 20 documents; the 21st opens sheet 2.
    EXPECT_EQ(services.printer->sheets, 2);
    // The engine counts sheets as pages, not labels: 2 and not 21.
    EXPECT_EQ(m.ContadorPaginas, 2);
}

// The form names a source and a target separated by ">". Both lie in the temporary folder, outside
// the driver folder, so the copy is refused with a message and the document is printed all the
// same.
TEST_F(DocumentLoop, TheAlternativeDriverIsCopiedOnlyInsideTheDriverFolder)
{
    const QString outside = dir.filePath(QStringLiteral("destino.drv"));
    QFile src(dir.filePath(QStringLiteral("origen.drv")));
    // The source file really exists, so the refusal cannot be put down to a missing file.
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("x");
    src.close();
    services.form(QStringLiteral("FAC"), QStringLiteral("[SISTEMA]\r\nDriverAlternativo=") + src.fileName() +
                                             QStringLiteral(">") + outside + QStringLiteral("\r\n[CABECERA]\r\nText=5;5;0;x\r\n"));
    Documents docs;
    docs.add(1, QStringLiteral("c"));
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(said(QStringLiteral("¡Imposible copiar el Driver Alternativo!")));
    EXPECT_TRUE(QFile::exists(pdfPath())) << "printing goes on";

    // Inside the program's driver folder the copy is made.
    const QString drivers = QCoreApplication::applicationDirPath() + QStringLiteral("/drivers");
    QDir().mkpath(drivers);
    // A copy left by an earlier run would make the existence check below pass without any copying.
    QFile::remove(drivers + QStringLiteral("/b.drv"));
    QFile a(drivers + QStringLiteral("/a.drv"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("driver");
    a.close();
    EXPECT_TRUE(m.CopiarArchivo(QStringLiteral("a.drv"), QStringLiteral("b.drv")));
    EXPECT_TRUE(QFile::exists(drivers + QStringLiteral("/b.drv")));
    // Names are taken relative to the driver folder; a target that climbs out of it with ".." is
    // refused even though the source is inside.
    EXPECT_FALSE(m.CopiarArchivo(QStringLiteral("a.drv"), QStringLiteral("../fuera.drv")));
    // Removes the whole folder beside the test program, with anything else that was in it.
    QDir(drivers).removeRecursively();
}

// The band needs three things together here: the parameter set to SI, the directive in the form
// and the identifier in the document's row. It takes 40 mm at the foot of the body and pushes the
// page foot up by the same amount.
TEST_F(DocumentLoop, TicketBaiReservesABandAboveTheFooter)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    services.parameters[QStringLiteral("TieneTicketBAI")] = QStringLiteral("SI");
    services.form(QStringLiteral("FAC"), QStringLiteral("[SISTEMA]\r\nDirectiva=TicketBAI\r\nInicioLineas=60\r\nAlturaLinea=5\r\n"
                                                          "FinLineas=200\r\n[CABECERA]\r\nRect=10;10;200;200\r\n"
                                                          "[LINEAS]\r\nCamp=20;0;80;Descripcion\r\n"
                                                          "[PIE]\r\nText=20;250;0;Pie\r\n"));
    // The test brings its own table of documents, with the identifier and QR columns, and uses
    // docs just for the lines.
    TClientDataSet t;
    t.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"IdTicketBAI", ftString, 60}
                         << TFieldDef{"QRTicketBAI", ftString, 200};
    t.CreateDataSet();
    t.AppendRecord({1, QStringLiteral("TBAI-123"), QStringLiteral("https://tbai.example/qr?id=TBAI-123")});
    Documents docs;
    // The 27 lines end at 60 + 27 * 5 = 195 mm: inside the body, which goes down to 200, but past
    // the 160 left by the band. So a second page is opened although no line remains for it.
    for (int l = 1; l <= 27; ++l)  // 28 fit a page; 27 reach into the reserved 40 mm
        docs.line(1, l, QStringLiteral("Linea"), 1);
    TMotorImpreso m;
    m.SetTablas(&t, &docs.lineas, QStringLiteral("CodigoTemporal"), QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    EXPECT_EQ(m.ContadorPaginas, 2);
    const auto ws = wordsOf(pdfPath());
    // On the forced page a notice stands where the first body line would be.
    const pdftools::Word* forzada = find(ws, QStringLiteral("forzada"), 2);
    ASSERT_TRUE(forzada);
    EXPECT_NEAR(forzada->yMin, 60 * kPt, 2.5);
    const pdftools::Word* id = find(ws, QStringLiteral("TBAI-123"), 2);
    ASSERT_TRUE(id);
    // The footer moved up 40 mm; the identifier stands 35 mm above the header frame's foot.
    const pdftools::Word* pie = find(ws, QStringLiteral("Pie"), 2);
    ASSERT_TRUE(pie);
    EXPECT_NEAR(pie->yMin, 211 * kPt, 2.5);
    EXPECT_NEAR(id->yMin, (251 - 35) * kPt, 2.5);
    // The engine numbers its pages from 0, pdftotext from 1: Page(1) is the page 2 searched above.
    EXPECT_EQ(m.Pdf().Page(1).Images.size(), 1u) << "the QR code";
}

// The print history: checked and recorded on paper and PDF, never on the preview.
class PrintControl : public DocumentLoop {
protected:
    // Replaces the setup of the base class, so the form handed over is PED. Its control table
    // PEDIDO and document 7 lead to the history key A|7.
    void SetUp() override
    {
        HandOver(QStringLiteral("PED"));
        TRegistroImpreso& f = services.form(QStringLiteral("PED"), QStringLiteral("[CABECERA]\r\nCamp=20;20;0;Cliente\r\n"));
        f.TablaControlImpresion = QStringLiteral("PEDIDO");
        docs.add(7, QStringLiteral("Zubiri"));
    }
    // Changes the stored form, so it takes effect for runs started afterwards.
    void setMode(const QString& mode) { services.forms[QStringLiteral("PED")].ControlImpresion = mode; }
    // Each call is a print of its own with a new engine, while the services and their history
    // stay. The value returned is read from the current printer, or 0 if none was asked for; a
    // test that wants the count of a second run alone clears services.printer first.
    int printOnPaper(bool preview = false)
    {
        HandOver(QStringLiteral("PED"), preview);
        TMotorImpreso m;
        docs.attach(m);
        m.MostrarPrevia = [] {};
        m.ImprimirDocumento();
        return services.printer ? services.printer->sheets : 0;
    }
    Documents docs;
};

// Three runs of the same document: a preview, which neither consults the history nor writes to it;
// a first print, which looks for an earlier record and adds its own; and a second print, which
// finds that record and is refused.
TEST_F(PrintControl, BloqueoRefusesTheSecondPrintAndThePreviewDoesNotCount)
{
    setMode(QStringLiteral("Bloqueo"));
    printOnPaper(true);
    EXPECT_TRUE(services.inserts.isEmpty()) << "a preview is no print";
    EXPECT_TRUE(services.statements.isEmpty());

    EXPECT_EQ(printOnPaper(), 1);
    ASSERT_EQ(services.statements.size(), 1);
    EXPECT_EQ(services.statements[0], QStringLiteral("SELECT TOP 1 * FROM CTRLIMPR   WHERE CodigoImpreso = 'PED'    AND "
                                                     "ClaveRegistro = 'A|7'  ORDER BY Fecha DESC, Hora DESC, Id DESC"));
    ASSERT_EQ(services.inserts.size(), 1);
    // An insert is noted as text lines, the table first and then one Field=value per line, in the
    // order the columns were written.
    const QStringList row = services.inserts[0].split(QStringLiteral("\r\n"));
    EXPECT_EQ(row.mid(0, 5), (QStringList{"CTRLIMPR", "Id=1", "CodigoImpreso=PED", "NombreTabla=PEDIDO", "ClaveRegistro=A|7"}));
    // A time alone is stored as a date-time whose day part is zero, which is 30/12/1899. The clock
    // time after it changes with each run and is not compared.
    EXPECT_TRUE(row[6].startsWith(QStringLiteral("Hora=30/12/1899 ")));
    EXPECT_EQ(row[7], QStringLiteral("CodigoUsuario=ANA"));

    services.printer = nullptr;
    // The first print recorded the real date and time; fixed values make the message below
    // predictable. Its time is shown as 09:05, without the seconds.
    services.history[0][QStringLiteral("Fecha")] = QStringLiteral("01/12/2026");
    services.history[0][QStringLiteral("Hora")] = QStringLiteral("30/12/1899 09:05:33");
    EXPECT_EQ(printOnPaper(), 1) << "the job starts, the document is skipped";
    const QString last = user().messages.back().text;
    EXPECT_EQ(last, QStringLiteral("El documento actual N.A|7 ya ha sido impreso el 01/12/2026 a las 09:05 por el usuario ANA "
                                   "y ha sido bloqueado. Para desbloquearlo póngase en contacto con el Administrador."));
    EXPECT_EQ(services.inserts.size(), 2) << "the refused print is recorded all the same";
}

TEST_F(PrintControl, AdvertenciaAsksBeforeEachCopyAndNoDropsTheRest)
{
    setMode(QStringLiteral("Advertencia"));
    Documents d(true);
    d.add(7, QStringLiteral("Zubiri"), 0, 3);
    d.add(8, QStringLiteral("Arana"), 0, 2);
    docs.temporal.Close();
    HandOver(QStringLiteral("PED"));
    user().answer(QStringLiteral("C"), QStringLiteral("NO"));
    TMotorImpreso m;
    d.attach(m);
    m.ImprimirDocumento();
    // Copy 1 of document 7 prints; copy 2 asks and is refused; 8 prints twice
    // (its second copy asks too, and the scripted user has no more answers: NO).
    ASSERT_TRUE(services.printer);
    EXPECT_EQ(services.printer->sheets, 2);
    // Document 7 leaves two records, the printed copy and the refused one, and its third copy is
    // dropped without a record; document 8 leaves two more.
    EXPECT_EQ(services.inserts.size(), 4);
    // The question for document 8 had no scripted answer, which is intended here, so its entry is
    // cleared.
    user().unexpected.clear();
}

// Two runs share the check at the end: one with a control table that gives no key for the
// document, and one as a simulation, with the control table back in place.
TEST_F(PrintControl, NoKeyOrASimulationChecksAndRecordsNothing)
{
    setMode(QStringLiteral("Bloqueo"));
    services.forms[QStringLiteral("PED")].TablaControlImpresion = QStringLiteral("OTRA");
    printOnPaper();
    setMode(QStringLiteral("Bloqueo"));
    services.forms[QStringLiteral("PED")].TablaControlImpresion = QStringLiteral("PEDIDO");
    HandOver(QStringLiteral("PED"), true, QStringLiteral("fGENEIMPR"));
    TMotorImpreso m;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + pdfPath();
    m.ImprimirDocumento();
    EXPECT_TRUE(services.inserts.isEmpty());
}

}  // namespace
