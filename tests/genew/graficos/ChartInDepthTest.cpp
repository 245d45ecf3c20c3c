// The chart window's view in depth: which charts Qt Data Visualization
// draws, the bars and points it is given, the window without a screen (flat)
// and on one (a virtual X server with software OpenGL, in a child process).
#include "genew/dialogs/ModeloGrafico.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/graficos/Grafico3D.h"
#include "genew/graficos/TfGENEGRAF.h"
#include "genew/helpers/Colores.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "tests/genew/graficos/ChartFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QCategory3DAxis>
#include <QtDataVisualization/QScatter3DSeries>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace chartstest;

// The flat chart's view, by its name (this file does not see Qt Charts).
QWidget* plano(TfGENEGRAF& w) { return w.findChild<QWidget*>("Chart1"); }

class ChartInDepth : public ChartFixture {};

TEST_F(ChartInDepth, OnlyChartsOfBarsOrOfPointsAreDrawnInDepth)
{
    struct Case {
        const char *parametros, *datos;
        VistaGrafico vista;
    };
    const Case cases[] = {
        {"", "Tipo=Barras;Valores=1:2:a\nTipo=Barras;Valores=1:3:a", VistaGrafico::Barras},
        {"Vista3D=SI", "Tipo=Puntos;Valores=1:2:a\nTipo=Puntos;Valores=2:3:b", VistaGrafico::Puntos},
        {"Vista3D=NO", "Tipo=Barras;Valores=1:2:a", VistaGrafico::Plana},
        {"", "Tipo=Barras;Valores=1:2:a\nTipo=Lineas;Valores=1:2:a", VistaGrafico::Plana},
        {"", "Tipo=Tarta;Valores=1:2:a", VistaGrafico::Plana},
        {"", "Tipo=BarrasH;Valores=1:2:a", VistaGrafico::Plana},
        // bars and points are two kinds of graph in depth
        {"", "Tipo=Barras;Valores=1:2:a\nTipo=Puntos;Valores=1:2:a", VistaGrafico::Plana},
        {"", "", VistaGrafico::Plana},
        // a line of no known kind is skipped, as the flat chart skips it
        {"", "Tipo=Cubos;Valores=1:2:a\nTipo=Barras;Valores=1:2:a", VistaGrafico::Barras},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(VistaDeGrafico(LeerModeloGrafico(c.parametros, c.datos))), int(c.vista))
            << c.parametros << " / " << c.datos;
}

// A row for each bar position, labelled by the bars there, coloured by each
// series' bar; a series without a bar at a position has an empty row there.
TEST_F(ChartInDepth, BarsInDepthKeepTheirPositionsColoursAndLabels)
{
    const ModeloGrafico m = LeerModeloGrafico(
        "", "Tipo=Barras;Titulo=Ventas;Valores=1:10:Ene/2:20,5:Feb/4:5:Abr:Verde\nTipo=Barras;Color=Azul;Valores=2:7:Feb/3:8:Mar");
    const Barras3D b = SeriesBarras3D(m);
    ASSERT_EQ(b.Series.size(), 2);
    EXPECT_EQ(b.Posiciones, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(b.Etiquetas, (QStringList{"Ene", "Feb", "Mar", "Abr"}));
    QBar3DSeries* ventas = b.Series[0];
    EXPECT_EQ(s(ventas->name()), "Ventas");
    const QBarDataProxy* p = ventas->dataProxy();
    ASSERT_EQ(p->rowCount(), 4);
    EXPECT_EQ(p->rowLabels(), b.Etiquetas);
    EXPECT_EQ(p->itemAt(0, 0)->value(), 10.0f);
    EXPECT_EQ(p->itemAt(1, 0)->value(), 20.5f);
    EXPECT_EQ(p->rowAt(2)->size(), 0) << "no bar of this series at 3";
    EXPECT_EQ(p->itemAt(3, 0)->value(), 5.0f);
    EXPECT_EQ(ventas->rowColors().value(0), color("Rojo"));
    EXPECT_EQ(ventas->rowColors().value(1), color("Azul"));
    EXPECT_EQ(ventas->rowColors().value(3), color("Verde"));
    QBar3DSeries* otra = b.Series[1];
    EXPECT_EQ(otra->dataProxy()->rowAt(0)->size(), 0);
    EXPECT_EQ(otra->dataProxy()->itemAt(2, 0)->value(), 8.0f);
    EXPECT_EQ(otra->rowColors().value(1), color("Azul"));
    qDeleteAll(b.Series);

    // Positions far out place the bars in the order of their points.
    const Barras3D lejos = SeriesBarras3D(LeerModeloGrafico("", "Tipo=Barras;Valores=2000:1:a/-3:2:b"));
    EXPECT_EQ(lejos.Posiciones, (QList<int>{0, 1}));
    EXPECT_EQ(lejos.Etiquetas, (QStringList{"a", "b"}));
    qDeleteAll(lejos.Series);
}

// Each chart series at its own depth, one graph series for each colour of
// its points; downward triangles are pyramids upside down.
TEST_F(ChartInDepth, PointsInDepthStandAtTheirSeriesDepth)
{
    const QList<QScatter3DSeries*> p =
        SeriesPuntos3D(LeerModeloGrafico("", "Tipo=Puntos;Titulo=A;Valores=1:4:a:Rojo/2:5:b:Azul/3:6,5:c:Rojo\n"
                                             "Tipo=Puntos;Estilo=Triangulo Invertido;Color=Verde;Valores=7:1:x"));
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0]->baseColor(), color("Rojo"));
    ASSERT_EQ(p[0]->dataProxy()->itemCount(), 2);
    EXPECT_EQ(p[0]->dataProxy()->itemAt(1)->position(), QVector3D(3, 6.5f, 0));
    EXPECT_EQ(p[1]->baseColor(), color("Azul"));
    EXPECT_EQ(p[1]->dataProxy()->itemAt(0)->position(), QVector3D(2, 5, 0));
    EXPECT_EQ(p[0]->mesh(), QAbstract3DSeries::MeshSphere);
    EXPECT_EQ(p[2]->baseColor(), color("Verde"));
    EXPECT_EQ(p[2]->dataProxy()->itemAt(0)->position(), QVector3D(7, 1, 1));
    EXPECT_EQ(p[2]->mesh(), QAbstract3DSeries::MeshPyramid);
    EXPECT_LT(p[2]->meshRotation().rotatedVector(QVector3D(0, 1, 0)).y(), -0.99f);
    qDeleteAll(p);
}

// Where no OpenGL surface can be had (here, the offscreen platform) the same
// chart is drawn flat, as before.
TEST_F(ChartInDepth, WithoutAScreenTheChartIsDrawnFlat)
{
    if (Graficos3DDisponibles())
        GTEST_SKIP() << "a platform with a screen";
    abrir("Titulo=Ventas", "Tipo=Barras;Valores=1:10:Ene/2:20:Feb", [](TfGENEGRAF& w) {
        EXPECT_EQ(w.Chart3D, nullptr);
        EXPECT_FALSE(plano(w)->isHidden());
        EXPECT_EQ(w.BarSeries.size(), 1);
    });
}

// A virtual X server on a display of its own, for the time of the test.
class PantallaVirtual {
public:
    PantallaVirtual()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        servidor.setProgram(xvfb);
        // The server writes the display it took on its standard output.
        servidor.setArguments({"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        servidor.start();
        if (!servidor.waitForStarted(10000))
            return;
        for (int i = 0; i < 100 && pantalla.isEmpty(); ++i) {
            servidor.waitForReadyRead(100);
            const QString linea = QString::fromLatin1(servidor.readAllStandardOutput()).trimmed();
            if (!linea.isEmpty())
                pantalla = ":" + linea;
        }
    }
    ~PantallaVirtual()
    {
        if (servidor.state() != QProcess::NotRunning) {
            servidor.terminate();
            if (!servidor.waitForFinished(5000))
                servidor.kill();
            servidor.waitForFinished(5000);
        }
    }
    QProcess servidor;
    QString pantalla;
};

TEST_F(ChartInDepth, OnAScreenBarsAndPointsAreDrawnInDepth)
{
    PantallaVirtual x;
    if (x.pantalla.isEmpty())
        VOSKELT_SKIP_MISSING() << "no virtual X server (Xvfb)";
    QProcess hijo;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "xcb");
    e.insert("DISPLAY", x.pantalla);
    e.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    e.insert("VOSKELT_GRAFICO_EN_PANTALLA", "1");
    hijo.setProcessEnvironment(e);
    hijo.start(QCoreApplication::applicationFilePath(),
               {"--gtest_also_run_disabled_tests", "--gtest_filter=ChartInDepthOnScreen.*"});
    ASSERT_TRUE(hijo.waitForFinished(120000));
    const QString salida = QString::fromUtf8(hijo.readAllStandardOutput()) + QString::fromUtf8(hijo.readAllStandardError());
    EXPECT_EQ(hijo.exitCode(), 0) << s(salida);
    EXPECT_TRUE(salida.contains("[  PASSED  ] 1 test")) << s(salida);
}

// Run by the test above on its virtual screen.
class ChartInDepthOnScreen : public ChartInDepth {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VOSKELT_GRAFICO_EN_PANTALLA").isEmpty())
            GTEST_SKIP() << "run on a virtual screen by ChartInDepth.OnAScreenBarsAndPointsAreDrawnInDepth";
        ChartInDepth::SetUp();
    }
};

TEST_F(ChartInDepthOnScreen, DISABLED_DrawsBarsAndPointsInDepth)
{
    ASSERT_TRUE(Graficos3DDisponibles()) << s(QGuiApplication::platformName());
    abrir("Titulo=Ventas;Leyenda=SI",
          "Tipo=Barras;Titulo=Ventas;IncluirEnLeyenda=SI;Valores=1:3:Ene/2:5:Feb/3:9:Mar", [](TfGENEGRAF& w) {
              ASSERT_NE(w.Chart3D, nullptr);
              EXPECT_TRUE(plano(w)->isHidden());
              EXPECT_TRUE(w.Chart3D->isVisible());
              auto* barras = qobject_cast<Q3DBars*>(w.Chart3D->Grafico());
              ASSERT_NE(barras, nullptr);
              ASSERT_EQ(barras->seriesList().size(), 1);
              EXPECT_EQ(barras->rowAxis()->labels(), (QStringList{"Ene", "Feb", "Mar"}));
              // The legend names the series; the button hides it.
              EXPECT_TRUE(w.Chart3D->Leyenda()->isVisible());
              EXPECT_TRUE(w.Chart3D->Leyenda()->text().contains("Ventas"));
              w.pbEtiqueta_Leyenda->click();
              EXPECT_FALSE(w.Chart3D->Leyenda()->isVisible());
              // Drawn: the first bar (red) left of the third (yellow).
              const QImage img = w.Chart3D->Imagen(QSize(400, 300));
              double rojo = 0, nr = 0, amarillo = 0, na = 0;
              for (int y = 0; y < img.height(); ++y)
                  for (int x = 0; x < img.width(); ++x) {
                      const QColor c = img.pixelColor(x, y);
                      if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                          rojo += x, ++nr;
                      if (c.red() > 180 && c.green() > 180 && c.blue() < 80)
                          amarillo += x, ++na;
                  }
              ASSERT_GT(nr, 50);
              ASSERT_GT(na, 50);
              EXPECT_LT(rojo / nr, amarillo / na);
              // The marks: a label for each value while the button is down.
              EXPECT_TRUE(barras->customItems().isEmpty());
              w.pbEtiqueta2_Marcas->click();
              EXPECT_EQ(barras->customItems().size(), 3);
              w.pbEtiqueta2_Marcas->click();
              EXPECT_TRUE(barras->customItems().isEmpty());
          });
    abrir("", "Tipo=Puntos;Valores=1:4:a:Rojo/2:5:b:Azul\nTipo=Puntos;Valores=1:1:x", [](TfGENEGRAF& w) {
        ASSERT_NE(w.Chart3D, nullptr);
        auto* puntos = qobject_cast<Q3DScatter*>(w.Chart3D->Grafico());
        ASSERT_NE(puntos, nullptr);
        EXPECT_EQ(puntos->seriesList().size(), 3);
    });
    // Lines stay flat on a screen too.
    abrir("", "Tipo=Lineas;Valores=1:4:a/2:5:b", [](TfGENEGRAF& w) {
        EXPECT_EQ(w.Chart3D, nullptr);
        EXPECT_FALSE(plano(w)->isHidden());
    });
}

}  // namespace
