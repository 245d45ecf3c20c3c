// The chart window, opened as its callers open it (the window services):
// the set-up, the colours and places of bars, pie labels, triangles, the
// legend and marks toggles, and printing.
#include "genew/datamodule/ImpresionQR.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/graficos/TfGENEGRAF.h"
#include "genew/helpers/Colores.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/widgets/PdfView.h"
#include "tests/genew/graficos/ChartFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QHorizontalStackedBarSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace chartstest;

// The colour a bar is painted in: the end of its gradient.
QColor colorBarra(const QBarSet* set) { return set->brush().gradient()->stops().last().second; }

// Settings changed by a test do not leak into the next one: the fixture copies StartupSettings()
// when it is built and TearDown puts the copy back, so the tests here may write to it freely
// before calling abrir.
class ChartWindow : public ChartFixture {};

// Runs in four stages, with a new window for each call of abrir: parameters against the resulting
// state, the title's place across resizes, the toggle buttons, and the keyboard. The doubled scale
// set at the top stays in force for the later stages too.
TEST_F(ChartWindow, SetUpTitleSizeScaledAndToggles)
{
    // Twice the base resolution under the styled look: sizes double.
    StartupSettings().OpcionesAspecto = QStringLiteral("ADO,evo,Coat");
    // Must be set before abrir, as the window takes its size while opening. With a factor of 2,
    // Medidas=450x300 is expected as 900 by 600 pixels.
    StartupSettings().MagnificacionDPI = 2 * StartupSettings().ReferenceDPI;
    struct Case {
        const char* parametros;
        QSize tamano;
        bool leyenda, marcas, panel, estado;
    };
    // The second and third rows cover incomplete sizes. A missing height gives 200, that is 100
    // before doubling, and the unreadable width "a" gives 400, that is 200 before doubling, while
    // its height of 300 still counts. The second row also shows that line breaks separate
    // parameters as semicolons do, and that the panel and status bar are shown when the text does
    // not mention them.
    const Case cases[] = {
        {"Titulo=Ventas;Medidas=450x300;PanelControl=SI;StatusBar=SI;Leyenda=SI", {900, 600}, true, false, true, true},
        {"Titulo=Ventas\nMedidas=450\nMarcas=SI", {900, 200}, false, true, true, true},
        {"Medidas=ax300;PanelControl=NO;StatusBar=NO", {400, 600}, false, false, false, false},
    };
    for (const Case& c : cases)
        abrir(QString::fromUtf8(c.parametros), QStringLiteral("Tipo=Lineas;Valores=1:2:a/2:3:b"), [&](TfGENEGRAF& w) {
            const QString p = QString::fromUtf8(c.parametros);
            EXPECT_EQ(w.size(), c.tamano) << s(p);
            // The third row has no title, so there is nothing to compare for it.
            if (p.startsWith(QLatin1String("Titulo"))) {
                EXPECT_EQ(s(w.windowTitle()), "Ventas");
                EXPECT_EQ(s(w.Chart1->chart()->title()), "Ventas");
            }
            EXPECT_EQ(w.Chart1->chart()->legend()->isVisible(), c.leyenda) << s(p);
            EXPECT_EQ(w.pbEtiqueta_Leyenda->isChecked(), c.leyenda) << s(p);
            EXPECT_EQ(w.pbEtiqueta2_Marcas->isChecked(), c.marcas) << s(p);
            // Guards the index 0 on the next line. Inside the lambda a failed ASSERT leaves just
            // the lambda: abrir still closes the window and the loop goes on with the next row.
            ASSERT_EQ(w.LineSeries.size(), 1);
            EXPECT_EQ(w.LineSeries[0]->pointLabelsVisible(), c.marcas) << s(p);
            // isHidden() tells whether the panel itself was hidden, whatever the state of its
            // parents, which isVisible() would mix in.
            EXPECT_EQ(!w.PanelControl->isHidden(), c.panel) << s(p);
            EXPECT_EQ(!w.PanelStatusBar->isHidden(), c.estado) << s(p);
        });

    // The title stands at the left of the chart, also after a resize.
    abrir("Titulo=Ventas del año;Leyenda=SI", "Tipo=Barras;Valores=1:2:a/2:3:b", [](TfGENEGRAF& w) {
        for (const QSize tamano : {QSize(700, 400), QSize(400, 300)}) {
            w.resize(tamano);
            // The resize reaches the chart's layout through events, so they must be processed
            // before the title and the plot area are measured.
            QApplication::processEvents();
            QChart* chart = w.Chart1->chart();
            const QGraphicsTextItem* titulo = w.ElementoTitulo();
            ASSERT_NE(titulo, nullptr);
            // The title's rectangle is in its own coordinates; it has to be mapped to the chart's
            // before it can be compared with plotArea() or with the 30 pixel limit.
            const QRectF r = titulo->mapRectToItem(chart, titulo->boundingRect());
            EXPECT_LT(r.left(), chart->plotArea().left()) << tamano.width();
            EXPECT_LT(r.left(), 30) << tamano.width();
        }
    });

    // The buttons switch legend and marks of every series.
    abrir("Leyenda=SI", "Tipo=Lineas;Valores=1:2:a\nTipo=Tarta;Valores=1:2:a\nTipo=Barras;Valores=1:2:a", [](TfGENEGRAF& w) {
        // The legend starts visible through Leyenda=SI, so one click hides it. The marks start
        // hidden, so their first click shows them and the second hides them again.
        w.pbEtiqueta_Leyenda->click();
        EXPECT_FALSE(w.Chart1->chart()->legend()->isVisible());
        w.pbEtiqueta2_Marcas->click();
        EXPECT_TRUE(w.LineSeries[0]->pointLabelsVisible());
        EXPECT_TRUE(w.PieSeries[0]->slices()[0]->isLabelVisible());
        EXPECT_TRUE(w.BarSeries[0]->isLabelsVisible());
        w.pbEtiqueta2_Marcas->click();
        EXPECT_FALSE(w.PieSeries[0]->slices()[0]->isLabelVisible());
        EXPECT_FALSE(w.BarSeries[0]->isLabelsVisible());
    });

    // Enter moves on instead of closing; the other keys reach the framework.
    abrir("Titulo=Teclas", "Tipo=Lineas;Valores=1:2:a", [this](TfGENEGRAF& w) {
        // Qt reports a focus widget for the active window, so the window is activated before the
        // chart gets the focus; otherwise the check after Return would prove nothing.
        QApplication::setActiveWindow(&w);
        w.Chart1->setFocus();
        QTest::keyClick(w.Chart1, Qt::Key_Return);
        EXPECT_NE(QApplication::focusWidget(), w.Chart1);
        EXPECT_TRUE(w.isVisible());
        // Cleared first, so that a true value afterwards can come only from the Escape key. The
        // window reaches this object through fGENEINIC, which SetUp points at servicio.
        servicio.CancelarProceso = false;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(servicio.CancelarProceso);
    });
}

// Reads the Qt Charts objects behind the window: one bar set for each point, its brush for the
// colour, and the category axes for the names under or beside the bars.
TEST_F(ChartWindow, BarsTakeTheirColoursAndStandAtTheirPositions)
{
    // The empty Color= makes the points take the cycle's colours, except the fourth, which names
    // Verde itself. The second line gives one colour for its whole series and leaves position 4
    // without a bar.
    abrir("Titulo=Barras;Leyenda=SI",
          "Tipo=Barras;Color=;Titulo=Ventas;IncluirEnLeyenda=SI;Valores=1:10:Ene/2:20:Feb/3:30:Mar/4:5:Abr:Verde\n"
          "Tipo=BarrasH;Color=Azul Marino;Titulo=Stock;Valores=3:12,5:Tres/5:2:Cinco",
          [](TfGENEGRAF& w) {
              ASSERT_EQ(w.BarSeries.size(), 1);
              ASSERT_EQ(w.IXBarSeries, 1);
              const QList<QBarSet*> barras = w.BarSeries[0]->barSets();
              ASSERT_EQ(barras.size(), 4);
              EXPECT_EQ(colorBarra(barras[0]), color("Rojo"));
              EXPECT_EQ(colorBarra(barras[1]), color("Azul"));
              EXPECT_EQ(colorBarra(barras[2]), color("Amarillo"));
              EXPECT_EQ(colorBarra(barras[3]), color("Verde"));
              // Each bar holds its value at its x and nothing elsewhere.
              EXPECT_EQ(barras[1]->at(2), 20);
              // The sum equals the single value at index 2, so the set adds no length at the other
              // positions, where a stacked series would pile it onto the neighbouring bars.
              EXPECT_EQ(barras[1]->sum(), 20);
              // The bottom axis names each bar in its band.
              auto* abajo = qobject_cast<QCategoryAxis*>(w.Chart1->chart()->axes(Qt::Horizontal, w.BarSeries[0]).value(0));
              ASSERT_TRUE(abajo);
              EXPECT_EQ(abajo->categoriesLabels(), (QStringList{"Ene", "Feb", "Mar", "Abr"}));
              // A band reaches half a unit to both sides of its bar: Feb stands at x = 2, so its
              // band runs from 1.5 to 2.5.
              EXPECT_EQ(abajo->startValue("Feb"), 1.5);
              EXPECT_EQ(abajo->endValue("Feb"), 2.5);
              // One legend entry for the series, with its title.
              int visibles = 0;
              // Qt Charts makes one marker for each bar set, four here, so the count checks that
              // three of them were hidden.
              for (QLegendMarker* m : w.Chart1->chart()->legend()->markers(w.BarSeries[0]))
                  if (m->isVisible()) {
                      ++visibles;
                      EXPECT_EQ(s(m->label()), "Ventas");
                  }
              EXPECT_EQ(visibles, 1);

              // Horizontal: a bar 12.5 long at vertical position 3, in the
              // series colour; the left axis names the positions, a gap blank.
              ASSERT_EQ(w.HorizBarSeries.size(), 1);
              const QList<QBarSet*> h = w.HorizBarSeries[0]->barSets();
              ASSERT_EQ(h.size(), 2);
              EXPECT_EQ(h[0]->at(3), 12.5);
              EXPECT_EQ(h[0]->sum(), 12.5);
              EXPECT_EQ(colorBarra(h[0]), color("Azul Marino"));
              auto* izquierda =
                  qobject_cast<QCategoryAxis*>(w.Chart1->chart()->axes(Qt::Vertical, w.HorizBarSeries[0]).value(0));
              ASSERT_TRUE(izquierda);
              // Positions 3, 4 and 5 make three bands although there are two bars; the one for 4
              // is the gap.
              EXPECT_EQ(izquierda->categoriesLabels().size(), 3);
              // The gap's name is not empty: Qt Charts would hide the label below it.
              EXPECT_FALSE(izquierda->categoriesLabels().contains(QString()));
              EXPECT_EQ(s(izquierda->categoriesLabels().value(0)), "Tres");
              EXPECT_EQ(izquierda->startValue("Tres"), 2.5);
              EXPECT_EQ(izquierda->startValue("Cinco"), 4.5);
              // Not in the legend: the line did not ask for it.
              for (QLegendMarker* m : w.Chart1->chart()->legend()->markers(w.HorizBarSeries[0]))
                  EXPECT_FALSE(m->isVisible());
          });
}

// One chart mixes a pie, two point series and a line, so that the colours they share from the
// cycle and the legend entries are checked side by side.
TEST_F(ChartWindow, PieLabelsCarryTheirShareAndPointsAreDownwardTriangles)
{
    abrir("Marcas=SI;Leyenda=SI",
          "Tipo=Tarta;Titulo=Reparto;IncluirEnLeyenda=SI;Valores=1:1:Uno/2:3:Tres\n"
          "Tipo=Puntos;Estilo=Triangulo Invertido;Valores=1:4:a:Rojo/2:5:b:Azul/3:6:c:Rojo\n"
          "Tipo=Puntos;Color=Verde;Valores=1:1:x\n"
          "Tipo=Lineas;Valores=1:1:p/2:2:q",
          [](TfGENEGRAF& w) {
              ASSERT_EQ(w.PieSeries.size(), 1);
              const QList<QPieSlice*> t = w.PieSeries[0]->slices();
              ASSERT_EQ(t.size(), 2);
              // The share is the slice's value over the sum of the pie: 1 of 4 is 25 %, 3 of 4 is
              // 75 %.
              EXPECT_EQ(s(t[0]->label()), "Uno 25 %");
              EXPECT_EQ(s(t[1]->label()), "Tres 75 %");
              EXPECT_TRUE(t[0]->isLabelVisible());
              EXPECT_EQ(t[0]->color(), color("Rojo"));
              EXPECT_EQ(t[1]->color(), color("Azul"));
              int visibles = 0;
              for (QLegendMarker* m : w.Chart1->chart()->legend()->markers(w.PieSeries[0]))
                  visibles += m->isVisible();
              EXPECT_EQ(visibles, 1);

              // The triangle series keeps its red points; the blue one is drawn
              // by a companion outside the list and the legend.
              ASSERT_EQ(w.PointSeries.size(), 2);
              QScatterSeries* tri = w.PointSeries[0];
              // The point (2, 5) is missing here because it is blue: the marker image belongs to a
              // whole scatter series, so another colour needs a series of its own.
              EXPECT_EQ(tri->points(), (QList<QPointF>{{1, 4}, {3, 6}}));
              const QImage img = tri->lightMarker();
              ASSERT_FALSE(img.isNull());
              // The width also serves as the height in the probes below, which therefore rely on a
              // square marker image.
              const int n = img.width();
              EXPECT_GT(qAlpha(img.pixel(1, 1)), 200) << "the top is wide";
              EXPECT_EQ(qAlpha(img.pixel(1, n - 2)), 0) << "the bottom is a point";
              EXPECT_GT(qAlpha(img.pixel(n / 2, n - 3)), 0);
              EXPECT_EQ(QColor(img.pixel(n / 2, n / 4)).rgb(), color("Rojo").rgb());
              int companeros = 0;
              // A companion is recognised as a scatter series that is in the chart but not in
              // PointSeries, so code that walks PointSeries alone will miss its points.
              for (QAbstractSeries* a : w.Chart1->chart()->series())
                  if (auto* p = qobject_cast<QScatterSeries*>(a); p && !w.PointSeries.contains(p)) {
                      ++companeros;
                      EXPECT_EQ(p->points(), QList<QPointF>{QPointF(2, 5)});
                  }
              EXPECT_EQ(companeros, 1);
              // Plain points keep the series' colour, lines the cycle's.
              EXPECT_TRUE(w.PointSeries[1]->lightMarker().isNull());
              EXPECT_EQ(w.PointSeries[1]->pointConfiguration(0).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
                        color("Verde"));
              ASSERT_EQ(w.LineSeries.size(), 1);
              auto colorPunto = [&](int i) {
                  return w.LineSeries[0]->pointConfiguration(i).value(QXYSeries::PointConfiguration::Color).value<QColor>();
              };
              // The cycle runs on from series to series: the pie's slices took Rojo and Azul, the
              // point series name their own colours, and so the line's two points get the next
              // two.
              EXPECT_EQ(colorPunto(0), color("Amarillo"));
              EXPECT_EQ(colorPunto(1), color("Verde"));
          });
}

// Points the printer at a PDF file.
class ImpresoraPDF : public DestinoImpresion {
public:
    explicit ImpresoraPDF(const QString& archivo) : archivo(archivo) {}
    // Sets the output on the printer it is handed, so printing goes to the file instead of a
    // device once the object is installed through ScopedSeam.
    void Preparar(QPrinter& p) override
    {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(archivo);
    }
    QString archivo;
};

// Its title names the printed document: the print dialog's proposed file,
// accepted as it stands, is written.
TEST_F(ChartWindow, PrintsToTheFileThePrintDialogProposes)
{
    QTemporaryDir dir;
    // The title holds characters that do not suit a file name. The slash becomes a hyphen and the
    // colon a space, which is why the name expected below has two spaces before "total".
    abrir("Titulo=Ventas 1/2026: total", "Tipo=Barras;Valores=1:10:Ene/2:20:Feb", [&](TfGENEGRAF& w) {
        ScriptedInteraction impresora;
        impresora.printToProposedFile(dir.path());
        // Takes over from the script that abrir installed for the chart window, so the print
        // dialog opened by the click is answered by this one.
        ScopedInteraction usar(impresora);
        w.pbImprimir->click();
        // Nothing left pending means that the print dialog was really asked for; a button that did
        // nothing would leave the scripted answer unused.
        EXPECT_EQ(impresora.pending(), 0u);
    });
    EXPECT_TRUE(QFile::exists(dir.filePath("Ventas 1-2026  total.pdf")))
        << s(QDir(dir.path()).entryList(QDir::Files).join(", "));
}

TEST_F(ChartWindow, PrintsTheChartInsideTheMarginsOfThePage)
{
    QTemporaryDir dir;
    ImpresoraPDF pdf(dir.filePath("grafico.pdf"));
    // Declared after pdf so that it is destroyed first, and the seam does not outlast the object
    // it refers to.
    ScopedSeam<DestinoImpresion> destino(pdf);
    abrir("Titulo=Ventas;Medidas=500x400", "Tipo=Barras;Valores=1:10:Ene/2:20:Feb", [](TfGENEGRAF& w) {
        ScriptedInteraction impresora;
        impresora.print(true);
        ScopedInteraction usar(impresora);
        w.pbImprimir->click();
        EXPECT_EQ(impresora.pending(), 0u);
    });
    // The page read back: the gradient fills the middle, the margins stay white.
    PdfView vista;
    ASSERT_TRUE(vista.load(pdf.archivo));
    EXPECT_EQ(vista.pageCount(), 1);
    vista.setScaleMode(PdfView::ScaleMode::FitPage);
    vista.resize(420, 600);
    vista.show();
    QApplication::processEvents();
    const QLabel* pagina = nullptr;
    // The view's page is found as a label that carries a pixmap; labels with none are passed over.
    // Changing how PdfView shows its pages would break this search.
    for (const QLabel* l : vista.findChildren<QLabel*>())
        if (!l->pixmap().isNull())
            pagina = l;
    ASSERT_TRUE(pagina);
    const QImage img = pagina->pixmap().toImage();
    const int w = img.width(), h = img.height();
    int coloreados = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            coloreados += QColor(img.pixel(x, y)) != QColor(Qt::white);
    // At least a tenth of the pixels must differ from white, so a few stray marks or a lone title
    // do not pass as a printed chart.
    EXPECT_GT(coloreados, w * h / 10) << "a blank page";
    // The probes lie 2 % in from the top left and bottom right corners; on an image 400 pixels
    // wide that is 8 pixels from the edge.
    for (const QPoint esquina : {QPoint(w / 50, h / 50), QPoint(w - 1 - w / 50, h - 1 - h / 50)})
        EXPECT_EQ(QColor(img.pixel(esquina)), QColor(Qt::white)) << esquina.x() << "," << esquina.y();
}

}  // namespace
