// The page preview on an offscreen window: page number, zoom rules, the wheel,
// printing the document of the page shown and the PDF file name.
#include "tests/genew/printing/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The services the preview's export and help ask for.
class PreviewServices : public FakeServices {
public:
    QList<std::pair<TDataSet*, TDataSet*>> exports;
    QStringList helpTitles;
    QList<int> helpShown;
    // Stores the addresses of the tables only, so a test can tell whether the very tables attached
    // to the engine were handed over.
    void ExportarRegistrosAExcel(TDataSet* c, TDataSet* l, const QString&, const QString& o) override
    {
        EXPECT_TRUE(o.isEmpty()) << "no options: the user chooses the workbook";
        exports.append(std::make_pair(c, l));
    }
    // The number has no meaning of its own: a test checks that what is returned here is what
    // MostrarAyuda receives.
    int ContextoAyuda(const QString& t) override
    {
        helpTitles << t;
        return 4711;
    }
    void MostrarAyuda(int c) override { helpShown << c; }
};

// Shows the window with pages put in by hand, so zoom, paging and ruler can be tested without an
// engine run.
class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        HandOver(QStringLiteral("F"), true);
        w = std::make_unique<TfVOREZURO>();
        // Without frame and scroll bars the viewport is exactly the fixed 700 x 500, on which the
        // expected zooms and positions are worked out.
        w->ScrollBox1->setFrameShape(QFrame::NoFrame);
        w->ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w->ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        w->ScrollBox1->setFixedSize(700, 500);
        w->show();
        // Pending layout and show events must be handled first, or the sizes measured later could
        // be stale.
        QCoreApplication::processEvents();
        // Five pages of 600 x 849 pixels.
        w->Motor.L.PantallaVisualWidth = 600;
        w->Motor.L.PantallaVisualHeight = 849;
        for (int p = 0; p < 5; ++p) {
            QImage img(600, 849, QImage::Format_RGB32);
            img.fill(Qt::white);
            w->Motor.BitMap.push_back(img);
        }
        // No run has counted the pages, so the count is set to match the five images. It is the
        // upper limit for the page number.
        w->Motor.ContadorPaginas = 5;
    }
    // Members are destroyed in reverse order: the window goes first, while the seam and the
    // services it may call are still in place.
    ScopedFormatSettings spanish;
    PreviewServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    std::unique_ptr<TfVOREZURO> w;
};

TEST_F(Preview, ExcelExportHandsOverTheDocumentsAndTheirLinesAndHelpGoesByTitle)
{
    Documents docs;
    docs.attach(w->Motor);
    w->Motor.L.Impreso.Descripcion = QStringLiteral("Tira de Primas");
    w->FormShow();
    EXPECT_TRUE(w->pbExcel_Exportar->isEnabled());
    w->pbExcel_ExportarClick();
    ASSERT_EQ(services.exports.size(), 1);
    EXPECT_EQ(services.exports[0].first, &docs.temporal);
    EXPECT_EQ(services.exports[0].second, &docs.lineas);
    EXPECT_EQ(w->Motor.ContadorPaginas, 5) << "no engine run";
    w->pbAyudaClick();
    EXPECT_EQ(services.helpTitles, QStringList{QStringLiteral("Previsualización de Tira de Primas")});
    EXPECT_EQ(services.helpShown, QList<int>{4711});
}

// Zooms are whole percentages cut downwards. 500 x 100 / 849 is 58.9 and gives 58, and at 58 the
// page measures 600 x 0.58 = 348 by 849 x 0.58 = 492.
TEST_F(Preview, ZoomButtonsFitTheScrollBox)
{
    ASSERT_EQ(w->ScrollBox1->viewport()->size(), QSize(700, 500));
    w->pbAjustar2_ZoomToWidthClick();
    EXPECT_EQ(w->SpinEditZoom->value(), 115);  // trunc(700 x 100 / 600) - 1
    w->pbAjustar_ZoomToFitClick();
    EXPECT_EQ(w->SpinEditZoom->value(), 58);  // the smaller of 116 and trunc(500 x 100 / 849)
    EXPECT_EQ(w->Image1->size(), QSize(348, 492));
    // Smaller than the box: centred.
    EXPECT_EQ(w->Image1->pos(), QPoint(176, 4));
    w->pb_ZoomTo100Click();
    EXPECT_EQ(w->Image1->size(), QSize(600, 849));
    EXPECT_EQ(w->Image1->pos(), QPoint(50, 0)) << "taller than the box: at the top, scrolled";
}

// A number is taken as the zoom but raised to the minimum of 10, so "5" gives 10. Text that is
// neither a known word nor a number gives 100. "Ancho Ajustado" also opens at 100, not at the 115
// of the width button.
TEST_F(Preview, InitialZoomFollowsTheGeneralParameter)
{
    const std::pair<const char*, int> cases[] = {
        {"Normal", 100}, {"Ancho Ajustado", 100}, {"Pagina Completa", 58}, {"75", 75}, {"5", 10}, {"abc", 100}, {"", 100},
    };
    for (auto [value, zoom] : cases) {
        services.parameters[QStringLiteral("FmtVisualizacionPrevia")] = QString::fromUtf8(value);
        // Starting from 200, which no case expects, shows that FormShow really sets the zoom each
        // time.
        w->SpinEditZoom->setValue(200);
        w->FormShow();
        EXPECT_EQ(w->SpinEditZoom->value(), zoom) << value;
    }
}

// Values out of range are pulled to the nearest page: 0 becomes 1 and 99 becomes 5.
TEST_F(Preview, PageNumbersStayWithinTheRun)
{
    w->FormShow();
    w->SpinEditPagina->setValue(0);
    EXPECT_EQ(w->SpinEditPagina->value(), 1);
    w->SpinEditPagina->setValue(99);
    EXPECT_EQ(w->SpinEditPagina->value(), 5);
    EXPECT_EQ(w->Motor.PaginaActual, 5);
    // While a print run from the preview goes on, page changes are ignored.
    w->Motor.SetDispositivo(QStringLiteral("Impresora"));
    w->SpinEditPagina->setValue(2);
    // The engine's current page is checked, not the spin box, since it is the page shown that must
    // not move during the run.
    EXPECT_EQ(w->Motor.PaginaActual, 5);
}

// True as first argument means the next page or a larger zoom, false the previous page or a
// smaller one.
TEST_F(Preview, TheWheelTurnsPagesAndWithCtrlZooms)
{
    w->FormShow();
    w->RuedaRaton(false, Qt::NoModifier);
    EXPECT_EQ(w->SpinEditPagina->value(), 1) << "no page before the first";
    w->RuedaRaton(true, Qt::ShiftModifier);
    EXPECT_EQ(w->SpinEditPagina->value(), 2);
    w->SpinEditPagina->setValue(5);
    w->RuedaRaton(true, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->SpinEditPagina->value(), 5) << "no page after the last";
    // Zoom moves in steps of 10 between 10 and 300: one step down from 300 gives 290, while a step
    // beyond either end changes nothing.
    w->SpinEditZoom->setValue(300);
    w->RuedaRaton(true, Qt::ControlModifier);
    EXPECT_EQ(w->SpinEditZoom->value(), 300);
    w->RuedaRaton(false, Qt::ControlModifier);
    EXPECT_EQ(w->SpinEditZoom->value(), 290);
    w->SpinEditZoom->setValue(10);
    w->RuedaRaton(false, Qt::ControlModifier);
    EXPECT_EQ(w->SpinEditZoom->value(), 10);
}

// The ruler is drawn into Fondo, apart from the page images, and is joined with a page when that
// page is shown. Where the page is white the ruler's grey appears, elsewhere the page's own
// colour.
TEST_F(Preview, TheRulerShowsThroughWhiteOnly)
{
    w->Motor.Fondo = QImage(600, 849, QImage::Format_RGB32);
    w->Motor.Fondo.fill(Qt::white);
    w->Motor.DibujarRegla();
    // The black dot lies in the same column as the 10 mm line, so one column covers both cases:
    // white paper at row 410 and ink at row 5.
    w->Motor.BitMap[0].setPixel(w->Motor.L.PantallaX(10), 5, qRgb(0, 0, 0));
    // At 100 % a pixel of the label matches a pixel of the page, so the coordinates can be used
    // unscaled.
    w->pb_ZoomTo100Click();
    w->MostrarPagina(1);
    const QImage shown = w->Image1->pixmap().toImage();
    const int x10 = w->Motor.L.PantallaX(10);
    EXPECT_EQ(shown.pixel(x10, 410), qRgb(0xC0, 0xC0, 0xC0)) << "the 10 mm line on white";
    EXPECT_EQ(shown.pixel(x10, 5), qRgb(0, 0, 0)) << "black stays black";
    EXPECT_EQ(shown.pixel(x10 + 3, 410), qRgb(255, 255, 255));

    services.parameters[QStringLiteral("PrevisualizacionSinRegla")] = QStringLiteral("SI");
    // The earlier ruler is still in the background and has to be wiped, or its line would be found
    // even when nothing new is drawn.
    w->Motor.Fondo.fill(Qt::white);
    w->Motor.DibujarRegla();
    EXPECT_EQ(w->Motor.Fondo.pixel(x10, 410), qRgb(255, 255, 255));
}

// A slash becomes a hyphen, while a colon and a full stop become spaces. ": " therefore leaves two
// spaces and the final stop one trailing space. An empty description falls back to a fixed name.
TEST(PreviewPdfName, ProposedFromTheDescription)
{
    EXPECT_EQ(TfVOREZURO::NombrePDFPropuesto(QStringLiteral("Pedido 7/3: final.")), QStringLiteral("Pedido 7-3  final "));
    EXPECT_EQ(TfVOREZURO::NombrePDFPropuesto(QString()), QStringLiteral("Impreso"));
}

// A real run into the preview, then only the document of page 3 to the printer.
TEST(PreviewRun, PrintsOnlyTheDocumentOfThePageShown)
{
    ScopedFormatSettings spanish;
    FakeServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    // The lines run from 60 to 65 with a height of 5, which leaves room for one line per page.
    // Documents of 1, 2 and 1 lines thus make 4 pages.
    services.form(QStringLiteral("F"), QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=65\r\n"
                                                      "[CABECERA]\r\nCamp=20;20;0;Cliente\r\n[LINEAS]\r\nCamp=20;0;0;Descripcion\r\n"));
    HandOver(QStringLiteral("F"), true);
    Documents docs;
    docs.add(1, QStringLiteral("a"), 1);
    docs.add(2, QStringLiteral("b"), 2);  // pages 2 and 3
    docs.add(3, QStringLiteral("c"), 1);
    TfVOREZURO w;
    docs.attach(w.Motor);
    // The -1 stays if the dialog never opens, so the check on the sheets then fails instead of
    // passing unnoticed.
    int printed = -1, pagesAfter = 0;
    // The callback plays the user while the preview is open inside ImprimirDocumento. The
    // printer's count is copied here because the engine owns the printer and may free it later.
    testsupport::defaultUser().dialog([&](QDialog&) {
        EXPECT_EQ(w.Motor.ContadorPaginas, 4);
        // Page 3 is the second page of document 2. Printing from there still gives the document
        // from its start, hence two sheets.
        w.SpinEditPagina->setValue(3);
        w.pbImprimir2_PaginaClick();
        printed = services.printer ? services.printer->sheets : 0;
        pagesAfter = w.Motor.ContadorPaginas;
        return 1;
    });
    w.ImprimirDocumento();
    EXPECT_EQ(printed, 2) << "document 2 has two pages";
    EXPECT_EQ(pagesAfter, 4) << "the preview keeps its page count";
}

// "Pagina Completa" as the window opens: the whole page of the scroll box as
// it is on screen, what the whole-page button gives there.
TEST(PreviewRun, OpensWithTheWholePageInView)
{
    ScopedFormatSettings spanish;
    FakeServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    services.parameters[QStringLiteral("FmtVisualizacionPrevia")] = QStringLiteral("Pagina Completa");
    services.form(QStringLiteral("F"), QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=65\r\n"
                                                      "[CABECERA]\r\nCamp=20;20;0;Cliente\r\n"));
    HandOver(QStringLiteral("F"), true);
    Documents docs;
    docs.add(1, QStringLiteral("a"), 1);
    TfVOREZURO w;
    docs.attach(w.Motor);
    int alAbrir = 0, conElBoton = 0;
    testsupport::defaultUser().dialog([&](QDialog& d) {
        // The fit depends on the size of the scroll box, which is settled only once the window is
        // shown.
        d.show();  // as a modal run shows it
        alAbrir = w.SpinEditZoom->value();
        w.pbAjustar_ZoomToFit->click();
        conElBoton = w.SpinEditZoom->value();
        d.hide();
        return 1;
    });
    w.ImprimirDocumento();
    // 10 is the smallest zoom. Without this check two zooms both stuck at the minimum would count
    // as equal.
    EXPECT_GT(conElBoton, 10);
    EXPECT_EQ(alAbrir, conElBoton);
}

// The PDF file is the name chosen, with ".pdf" added when it does not end
// in it in any letter case.
TEST(PreviewRun, ThePdfExportAddsItsExtensionToANameWithoutIt)
{
    ScopedFormatSettings spanish;
    FakeServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    services.form(QStringLiteral("F"), QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=65\r\n"
                                                      "[CABECERA]\r\nCamp=20;20;0;Cliente\r\n"));
    HandOver(QStringLiteral("F"), true);
    Documents docs;
    docs.add(1, QStringLiteral("a"), 1);
    TfVOREZURO w;
    docs.attach(w.Motor);
    QTemporaryDir dir;
    testsupport::defaultUser().dialog([&](QDialog&) {
        // Each name is the answer to the file dialog that the next click opens. "datos.csv" shows
        // that another extension is kept and ".pdf" put after it, and "tiras.PDF" that capitals
        // are accepted as they are.
        for (const char* tecleado : {"informe.pdf", "tiras.PDF", "listado", "datos.csv"}) {
            testsupport::defaultUser().file(dir.filePath(QString::fromUtf8(tecleado)));
            w.pbPDF_Exportar->click();
        }
        return 1;
    });
    w.ImprimirDocumento();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name).join(QStringLiteral(", ")).toStdString(),
              "datos.csv.pdf, informe.pdf, listado.pdf, tiras.PDF");
    // The exports must leave no forced printer behind, or a later print from the same window could
    // go to it.
    EXPECT_TRUE(w.Motor.ImpresoraIncondicional.isEmpty());
}

// A long description makes a long file name: the PDF file is written under
// the very name the export proposes, and no warning is shown.
TEST(PreviewRun, ThePdfOfALongDescriptionIsWrittenUnderTheNameProposed)
{
    ScopedFormatSettings spanish;
    FakeServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    services.form(QStringLiteral("F"), QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=65\r\n"
                                                      "[CABECERA]\r\nCamp=20;20;0;Cliente\r\n"));
    HandOver(QStringLiteral("F"), true);
    Documents docs;
    docs.add(1, QStringLiteral("a"), 1);
    TfVOREZURO w;
    docs.attach(w.Motor);
    QTemporaryDir dir;
    // 43 characters repeated 8 times make 344, more than the 255 that common file systems allow
    // for a name, so the proposal has to be shorter, with room left for ".pdf".
    const QString descripcion = QStringLiteral("Relación de primas por operario y sección, ").repeated(8);
    const QString propuesto = TfVOREZURO::NombrePDFPropuesto(descripcion);
    auto& user = testsupport::defaultUser();
    // The message list is shared with other tests, so only messages from this index on belong to
    // this one.
    const size_t antes = user.messages.size();
    user.dialog([&](QDialog&) {
        w.Motor.L.Impreso.Descripcion = descripcion;
        user.file(dir.filePath(propuesto));
        w.pbPDF_Exportar->click();
        return 1;
    });
    w.ImprimirDocumento();
    EXPECT_EQ(s(QDir(dir.path()).entryList(QDir::Files).join(u' ')), s(propuesto + QStringLiteral(".pdf")));
    QFile pdf(dir.filePath(propuesto + QStringLiteral(".pdf")));
    // A PDF file begins with these five bytes, so an empty file or one of another kind is not
    // accepted.
    EXPECT_TRUE(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-");
    for (size_t i = antes; i < user.messages.size(); ++i)
        ADD_FAILURE() << s(user.messages[i].kind + QStringLiteral(": ") + user.messages[i].text);
}

}  // namespace
