// The chart in depth, looked at as a person would: the window's picture on a
// screen without OpenGL (the offscreen platform) and the printed page. Each
// series is drawn in one pure colour, so that its lit faces (the colour mixed
// with white) and its faces in shade (mixed with black: a box's side, a pie's
// rim, a ribbon's underside) can be told from the walls, the background and
// the other series.
#include "genew/datamodule/ImpresionQR.h"
#include "genew/dialogs/ModeloGrafico.h"
#include "genew/graficos/Grafico3D.h"
#include "genew/graficos/TfGENEGRAF.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "tests/genew/graficos/ChartFixture.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace chartstest;

// The window's chart as drawn on its screen.
QImage picture(TfGENEGRAF& w) { return w.findChild<QWidget*>("Chart1")->grab().toImage(); }

// VOSKELT_CAPTURAS names a folder for the pictures, to look at them by eye.
void keep(const QImage& img, const QString& name)
{
    if (const QString folder = qEnvironmentVariable("VOSKELT_CAPTURAS"); !folder.isEmpty())
        img.save(folder + "/" + name + ".png");
}

// Where a pure colour (each channel 0 or 255) shows: lit (mixed with white)
// or in shade (mixed with black, at most 3/4 of its brightness).
struct Tones {
    enum Tone : char { None, Lit, Shade };
    int width = 0;
    QList<char> tone;  // by row
    int lit = 0, shade = 0;
    QPointF litCentre;
    Tone at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= tone.size() / std::max(1, width) ? None : Tone(tone[y * width + x]);
    }
    // The share of the shaded runs' ends, going (dx, dy), that meet a lit
    // face across at most 4 pixels of edge.
    double meetsLit(int dx, int dy) const
    {
        int ends = 0, lit = 0;
        for (int y = 0; y * width < tone.size(); ++y)
            for (int x = 0; x < width; ++x) {
                if (at(x, y) != Shade || at(x + dx, y + dy) == Shade)
                    continue;
                ++ends;
                for (int k = 1; k <= 4; ++k)
                    if (at(x + k * dx, y + k * dy) == Lit) {
                        ++lit;
                        break;
                    }
            }
        return ends ? double(lit) / ends : 0;
    }
};

Tones tonesOf(const QImage& img, const QColor& colour)
{
    const int on[3] = {colour.red() == 255, colour.green() == 255, colour.blue() == 255};
    Tones t;
    t.width = img.width();
    t.tone.fill(Tones::None, qsizetype(img.width()) * img.height());
    double lx = 0, ly = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int v[3] = {c.red(), c.green(), c.blue()};
            int hiMin = 255, hiMax = 0, loMin = 255, loMax = 0;
            for (int k = 0; k < 3; ++k) {
                (on[k] ? hiMin : loMin) = std::min(on[k] ? hiMin : loMin, v[k]);
                (on[k] ? hiMax : loMax) = std::max(on[k] ? hiMax : loMax, v[k]);
            }
            if (hiMax - hiMin > 8 || loMax - loMin > 8 || hiMin - loMax < 80)
                continue;
            if (loMax <= 8 && hiMax <= 192) {
                ++t.shade;
                t.tone[y * t.width + x] = Tones::Shade;
            } else if (hiMin >= 235) {
                ++t.lit, lx += x, ly += y;
                t.tone[y * t.width + x] = Tones::Lit;
            }
        }
    if (t.lit)
        t.litCentre = {lx / t.lit, ly / t.lit};
    return t;
}

// Where depth shows for a kind of series.
enum class Depth {
    Side,    // a solid's side: in shade, its lit faces on its left, not on its right
    Rim,     // a pie's rim: in shade, its lit disc above it, not below
    Ribbon,  // a ribbon climbing steeper than the view looks down shows its underside
};

std::string depthOf(const QImage& img, const QColor& colour, Depth kind)
{
    const Tones t = tonesOf(img, colour);
    const auto share = [](double v) { return std::to_string(int(std::lround(v * 100))) + " %"; };
    std::string r = "lit " + std::to_string(t.lit) + ", in shade " + std::to_string(t.shade);
    if (t.lit < 40 || t.shade < 40)
        return "no depth (" + r + ")";
    switch (kind) {
    case Depth::Side: {
        const double left = t.meetsLit(-1, 0), right = t.meetsLit(1, 0);
        if (left < 0.6 || right > left - 0.3)
            return "the shade is not beside (" + r + "; lit on its left " + share(left) + ", on its right "
                   + share(right) + ")";
        break;
    }
    case Depth::Rim: {
        const double above = t.meetsLit(0, -1), below = t.meetsLit(0, 1);
        if (above < 0.6 || below > above - 0.3)
            return "the shade is not below (" + r + "; lit above it " + share(above) + ", below " + share(below) + ")";
        break;
    }
    case Depth::Ribbon:
        break;
    }
    return "";
}

class ChartInDepth : public ChartFixture {};

const QColor rojo(255, 0, 0), azul(0, 0, 255), lima(0, 255, 0), fucsia(255, 0, 255), aguamarina(0, 255, 255);

TEST_F(ChartInDepth, EveryKindShowsItsDepthUnlessTheChartIsFlat)
{
    struct Series {
        QColor colour;
        Depth depth;
    };
    struct Case {
        const char *name, *datos;
        QList<Series> series;
    };
    const Case cases[] = {
        {"barras", "Tipo=Barras;Color=Rojo;Valores=1:10:Ene/2:20:Feb/3:15:Mar", {{rojo, Depth::Side}}},
        {"tarta", "Tipo=Tarta;Color=Azul;Valores=1:10:Uno/2:30:Dos", {{azul, Depth::Rim}}},
        {"lineas", "Tipo=Lineas;Color=Fucsia;Valores=1:2:a/2:9:b/5:3:c/6:8:d", {{fucsia, Depth::Ribbon}}},
        {"puntos", "Tipo=Puntos;Color=Verde Claro;Valores=1:2:a/2:5:b/3:3:c/4:4:d", {{lima, Depth::Side}}},
        {"barrash", "Tipo=BarrasH;Color=Aguamarina;Valores=1:12,5:Uno/2:7:Dos/3:9:Tres", {{aguamarina, Depth::Side}}},
        {"mixto",
         "Tipo=Barras;Color=Rojo;Valores=1:10:Ene/2:12:Feb\n"
         "Tipo=Lineas;Color=Fucsia;Valores=5:1:a/6:11:b/7:4:c\n"
         "Tipo=Puntos;Color=Verde Claro;Valores=6:2:x/7:6:y\n"
         "Tipo=Tarta;Color=Azul;Valores=1:1:Uno/2:3:Tres\n"
         "Tipo=BarrasH;Color=Aguamarina;Valores=1:3:Uno",
         {{rojo, Depth::Side}, {fucsia, Depth::Ribbon}, {lima, Depth::Side}, {azul, Depth::Rim}, {aguamarina, Depth::Side}}},
    };
    for (const Case& c : cases)
        for (const char* vista : {"", "Vista3D=SI;", "Vista3D=NO;"}) {
            const bool enProfundidad = QByteArray(vista) != "Vista3D=NO;";
            abrir(QString("%1Titulo=Ventas;Medidas=500x380").arg(vista), c.datos, [&](TfGENEGRAF& w) {
                EXPECT_EQ(w.Chart3D != nullptr, enProfundidad) << c.name << " " << vista;
                const QImage img = picture(w);
                keep(img, QString("%1%2").arg(c.name, enProfundidad ? "" : "_plano"));
                for (const Series& serie : c.series) {
                    const std::string depth = depthOf(img, serie.colour, serie.depth);
                    if (enProfundidad)
                        EXPECT_EQ(depth, "") << c.name << " " << vista << " " << s(serie.colour.name());
                    else
                        EXPECT_NE(depth, "") << c.name << " " << vista << " " << s(serie.colour.name());
                }
            });
        }
}

// The colours of the points, the legend and the marks as on the flat chart.
TEST_F(ChartInDepth, PointColoursLegendAndMarksHold)
{
    abrir("Titulo=Ventas;Medidas=500x380;Leyenda=SI",
          "Tipo=Barras;Titulo=Ventas;IncluirEnLeyenda=SI;Valores=1:10:Ene/2:20:Feb/3:12,5:Mar:Verde Claro\n"
          "Tipo=Tarta;Titulo=Reparto;Valores=1:1:Uno/2:3:Tres",
          [](TfGENEGRAF& w) {
              ASSERT_TRUE(w.Chart3D);
              const QImage conLeyenda = picture(w);
              keep(conLeyenda, "leyenda");
              // The cycle's colours, then the point's own, left to right.
              const Tones r = tonesOf(conLeyenda, rojo), b = tonesOf(conLeyenda, azul), l = tonesOf(conLeyenda, lima);
              ASSERT_GT(b.lit, 100);
              ASSERT_GT(l.lit, 100);
              EXPECT_LT(r.litCentre.x(), b.litCentre.x());
              EXPECT_LT(b.litCentre.x(), l.litCentre.x());
              // The legend: an entry in the colour of the series' first
              // point, above the walls; the button takes it away.
              const auto paredes = [](const QImage& img) {
                  QRect r;
                  for (int y = 0; y < img.height(); ++y)
                      for (int x = 0; x < img.width(); ++x)
                          if (img.pixelColor(x, y) == QColor(255, 255, 217))
                              r |= QRect(x, y, 1, 1);
                  return r;
              };
              const auto rojoEncima = [&](const QImage& img) {
                  return tonesOf(img.copy(0, 0, img.width(), paredes(img).top()), rojo).lit;
              };
              EXPECT_GT(rojoEncima(conLeyenda), 20);
              w.pbEtiqueta_Leyenda->click();
              const QImage sinLeyenda = picture(w);
              EXPECT_EQ(rojoEncima(sinLeyenda), 0);
              // The marks: text over the walls, the pie's labels with their share.
              const auto texto = [&](const QImage& img) {
                  int n = 0;
                  for (int y = 0; y < img.height(); ++y)
                      for (int x = 0; x < img.width(); ++x)
                          n += std::max({qRed(img.pixel(x, y)), qGreen(img.pixel(x, y)), qBlue(img.pixel(x, y))}) < 70;
                  return n;
              };
              w.pbEtiqueta2_Marcas->click();
              const QImage conMarcas = picture(w);
              keep(conMarcas, "marcas");
              EXPECT_GT(texto(conMarcas), texto(sinLeyenda) + 200);
              EXPECT_EQ(w.Chart3D->TextosMarcas(0), (QStringList{"10", "20", "12,5"}));
              EXPECT_EQ(w.Chart3D->TextosMarcas(1), (QStringList{"Uno 25 %", "Tres 75 %"}));
              w.pbEtiqueta2_Marcas->click();
              EXPECT_EQ(picture(w), sinLeyenda);
          });
}

// The SQL console's bars (one colour a point from the cycle, one legend
// entry a series): an operator's bar of 0 has no height and shows no colour,
// upright or lying; the bars beside it keep theirs.
TEST_F(ChartInDepth, ABarOfZeroShowsNoColour)
{
    for (const char* tipo : {"Barras", "BarrasH"}) {
        SCOPED_TRACE(tipo);
        abrir("Titulo=Importes;Medidas=450x300;PanelControl=SI;StatusBar=SI;Leyenda=SI;",
              QString("Titulo=SUM(Importe);Tipo=%1;Color=;Marcas=SI;IncluirEnLeyenda=SI;Valores=1:120:1:/2:0:2:/3:80:3:/\r\n")
                  .arg(tipo),
              [&](TfGENEGRAF& w) {
                  ASSERT_TRUE(w.Chart3D);
                  const QImage img = picture(w);
                  keep(img, QString("cero_%1").arg(tipo));
                  // Rojo, Azul, Amarillo: the second operator's bar is the blue one.
                  EXPECT_GT(tonesOf(img, rojo).lit, 100);
                  EXPECT_GT(tonesOf(img, QColor(255, 255, 0)).lit, 100);
                  const Tones cero = tonesOf(img, azul);
                  EXPECT_EQ(cero.lit + cero.shade, 0);
              });
    }
}

// Points the printer at a PDF file.
class ImpresoraPDF : public DestinoImpresion {
public:
    explicit ImpresoraPDF(const QString& archivo) : archivo(archivo) {}
    void Preparar(QPrinter& p) override
    {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(archivo);
    }
    QString archivo;
};

TEST_F(ChartInDepth, ThePrintedPageShowsTheChartInDepthInsideItsMargins)
{
    if (!reporttools::available("pdftoppm"))
        VOSKELT_SKIP_MISSING() << "pdftoppm (poppler-utils) is missing";
    QTemporaryDir dir;
    ImpresoraPDF pdf(dir.filePath("grafico.pdf"));
    ScopedSeam<DestinoImpresion> destino(pdf);
    QImage pantalla;
    abrir("Titulo=Ventas;Medidas=500x380;Leyenda=SI", "Tipo=Barras;Color=Rojo;IncluirEnLeyenda=SI;Valores=1:10:Ene/2:20:Feb",
          [&](TfGENEGRAF& w) {
              pantalla = picture(w);
              ScriptedInteraction impresora;
              impresora.print(true);
              ScopedInteraction usar(impresora);
              w.pbImprimir->click();
              EXPECT_EQ(impresora.pending(), 0u);
          });
    reporttools::run("pdftoppm", {"-png", "-r", "40", "-singlefile", pdf.archivo, dir.filePath("pagina")});
    const QImage pagina(dir.filePath("pagina.png"));
    ASSERT_FALSE(pagina.isNull());
    keep(pagina, "pagina");
    EXPECT_EQ(depthOf(pagina, rojo, Depth::Side), "");
    // The chart fills the width of the page's printable area inside its 5 %
    // margins, keeping the window's proportions; the margins stay white.
    QPrinter impresora(QPrinter::HighResolution);
    pdf.Preparar(impresora);
    const QRectF hoja = impresora.pageLayout().fullRectPixels(impresora.resolution());
    const QRectF util = impresora.pageLayout().paintRectPixels(impresora.resolution());
    const double escala = pagina.width() / hoja.width();
    QRect dibujo;
    for (int y = 0; y < pagina.height(); ++y)
        for (int x = 0; x < pagina.width(); ++x)
            if (pagina.pixelColor(x, y) != QColor(Qt::white))
                dibujo |= QRect(x, y, 1, 1);
    EXPECT_NEAR(dibujo.left(), (util.left() + util.width() * 0.05) * escala, 2);
    EXPECT_NEAR(dibujo.right(), (util.right() - util.width() * 0.05) * escala, 2);
    EXPECT_GE(dibujo.top(), (util.top() + util.height() * 0.05) * escala - 2);
    EXPECT_NEAR(double(dibujo.height()) / dibujo.width(), double(pantalla.height()) / pantalla.width(), 0.02);
    // The same drawing as on the screen: the bars where the window has them.
    const Tones enPagina = tonesOf(pagina, rojo), enPantalla = tonesOf(pantalla, rojo);
    EXPECT_NEAR((enPagina.litCentre.x() - dibujo.left()) / dibujo.width(), enPantalla.litCentre.x() / pantalla.width(),
                0.02);
}

// Charts at the edge of what the texts allow are drawn as well: bars below
// zero still boxes, and nothing else goes wrong (the sanitizers watch).
TEST_F(ChartInDepth, OddChartsAreDrawnToo)
{
    const QFont fuente = [] {
        QFont f = QApplication::font();
        f.setPixelSize(12);
        return f;
    }();
    const auto dibujar = [&](const char* parametros, const char* datos, QSize tamano, bool marcas) {
        Grafico3D g(LeerModeloGrafico(parametros, datos), fuente, Qt::black);
        g.Marcas = marcas;
        g.Leyenda = marcas;
        QImage img(tamano, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        g.Dibujar(p, QRectF(QPointF(0, 0), QSizeF(tamano)));
        p.end();
        return img;
    };
    EXPECT_EQ(depthOf(dibujar("", "Tipo=Barras;Color=Rojo;Valores=1:-5:a/2:-8:b", {500, 380}, false), rojo, Depth::Side),
              "");
    const char* raros[] = {
        "",
        "Tipo=Tarta;Valores=1:0:a/2:0:b",
        "Tipo=Tarta;Valores=1:-3:a/2:5:b",
        "Tipo=Lineas;Titulo=Uno;IncluirEnLeyenda=SI;Valores=3:7:a",
        "Tipo=Puntos;Valores=1:1E300:a/2:-1E300:b",
        "Tipo=Lineas;Valores=1:1E308:a/2:-1E308:b/3:5:c",
        "Tipo=Barras;Valores=2000:1:a/-3:2:b\nTipo=BarrasH;Valores=1:2:x",
        "Tipo=Puntos;Estilo=Triangulo Invertido;Valores=1:0,001:a/2:0,002:b",
    };
    for (const char* datos : raros)
        for (const QSize tamano : {QSize(500, 380), QSize(30, 20), QSize(1, 1)}) {
            const QImage img = dibujar("Titulo=Raro", datos, tamano, true);
            EXPECT_NE(img.pixelColor(0, img.height() - 1), QColor(Qt::transparent)) << datos;
        }
}

}  // namespace
