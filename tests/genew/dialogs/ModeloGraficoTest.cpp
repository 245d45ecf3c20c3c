// The chart viewer's two texts read into what it draws, without a window.
#include "genew/dialogs/ModeloGrafico.h"
#include "genew/helpers/Colores.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

// Checks what LeerModeloGrafico makes of its two texts: the first carries the chart's parameters,
// the second one series per line. Each test builds the texts, reads them once or more and inspects
// the returned ModeloGrafico. The fixture first sets a comma as decimal separator and a dot for
// thousands, because point values are read in the regional format, and keeps that setting in
// m_formato for the length of the test.
class ModeloGraficoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFormatSettings fs = FormatSettings();
        fs.DecimalSeparator = u',';
        fs.ThousandSeparator = u'.';
        m_formato.emplace(fs);
    }
    std::optional<ScopedFormatSettings> m_formato;
};

TEST_F(ModeloGraficoTest, ParametersBetweenSemicolonsOrLinesWithNamesWithoutCase)
{
    const ModeloGrafico m =
        LeerModeloGrafico("Titulo=Ventas;Medidas=450x300;PanelControl=SI;StatusBar=SI;Leyenda=SI", QString());
    EXPECT_EQ(m.Titulo, "Ventas");
    EXPECT_EQ(m.Medidas, QSize(450, 300));
    EXPECT_TRUE(m.Leyenda);
    EXPECT_FALSE(m.Marcas);
    // Degradado and Vista3D are not in the text, so they are on by default, whereas Marcas,
    // equally absent, is off.
    EXPECT_TRUE(m.PanelControl && m.StatusBar && m.Degradado && m.Vista3D);

    // Semicolons, \n and \r\n all separate parameters here. No parameter names Degradado:
    // COLORFONDO=Ninguno is what turns it off.
    const ModeloGrafico n = LeerModeloGrafico("TITULO=Otro\nvista3d=NO\r\nCOLORFONDO=Ninguno;marcas=SI;PANELCONTROL=NO;"
                                              "statusbar=NO", QString());
    EXPECT_EQ(n.Titulo, "Otro");
    EXPECT_FALSE(n.Vista3D || n.Degradado || n.PanelControl || n.StatusBar || n.Leyenda);
    EXPECT_TRUE(n.Marcas);
    EXPECT_FALSE(n.Medidas.has_value());
}

TEST_F(ModeloGraficoTest, SizesThatAreNotWholeNumbersTakeTheirDefaults)
{
    // Width and height fall back separately, to 200 and 100: "450x" keeps its width and gives
    // 450x100, "x300" keeps its height and gives 200x300. The separator may be a capital X.
    const struct {
        const char* medidas;
        QSize tamano;
    } casos[] = {
        {"450", {450, 100}}, {"450x", {450, 100}}, {"x300", {200, 300}}, {"ancho x alto", {200, 100}}, {"640X480", {640, 480}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.medidas);
        EXPECT_EQ(LeerModeloGrafico(QString("Medidas=") + c.medidas, QString()).Medidas, c.tamano);
    }
}

TEST_F(ModeloGraficoTest, PointColoursComeFromThePointTheSeriesOrTheSharedCycle)
{
    // The cycle runs on from series to series: the first takes Rojo, Azul and Amarillo, the second
    // Verde, the last Fucsia. An unknown series colour leaves its points to the cycle, but an
    // unknown point colour stays black.
    const ModeloGrafico m = LeerModeloGrafico(
        QString(),
        "Tipo=Barras;Color=;Titulo=Sin color;Valores=1:1:a/2:2:b/3:3:c\n"
        "Tipo=Lineas;Color=Negro;Valores=1:1:d\n"  // black counts as no colour: the cycle goes on
        "Tipo=Tarta;Color=Verde;Valores=1:1:e/2:2:f:Azul/3:3:g:Inventado/4:4:h:\n"
        "Tipo=Puntos;Color=NoExiste;Estilo=Triangulo Invertido;Valores=1:1:h");
    ASSERT_EQ(m.Series.size(), 4);
    auto colores = [&](int s) {
        QStringList out;
        for (const PuntoGrafico& p : m.Series[s].Puntos)
            out << NombreColor(p.Color);
        return out.join(u',');
    };
    EXPECT_EQ(colores(0), "Rojo,Azul,Amarillo");
    EXPECT_EQ(colores(1), "Verde");
    EXPECT_EQ(m.Series[2].Puntos[0].Color, ColorDeNombre("Verde"));
    EXPECT_EQ(m.Series[2].Puntos[1].Color, ColorDeNombre("Azul"));
    EXPECT_EQ(m.Series[2].Puntos[2].Color, clBlack);  // an unknown point colour is black
    EXPECT_EQ(m.Series[2].Puntos[3].Color, ColorDeNombre("Verde"));  // an empty one is none
    EXPECT_EQ(colores(3), "Fucsia");
    EXPECT_TRUE(m.Series[3].TrianguloInvertido);
    EXPECT_FALSE(m.Series[0].TrianguloInvertido);
}

TEST_F(ModeloGraficoTest, TheCycleStaysOnWhiteAfterItsLastColour)
{
    QStringList valores;
    for (int i = 1; i <= 20; ++i)
        valores << QString("%1:%1:p%1").arg(i);
    const ModeloGrafico m = LeerModeloGrafico(QString(), "Tipo=Barras;Valores=" + valores.join(u'/'));
    ASSERT_EQ(m.Series[0].Puntos.size(), 20);
    // The points have no colour of their own, so index equals cycle position: 16 is the last
    // before white, and 17 to 19 would run past the end if the cycle did not stop there.
    EXPECT_EQ(m.Series[0].Puntos[16].Color, ColorDeNombre("Plateado"));
    EXPECT_EQ(m.Series[0].Puntos[17].Color, ColorDeNombre("Blanco"));
    EXPECT_EQ(m.Series[0].Puntos[19].Color, ColorDeNombre("Blanco"));
}

TEST_F(ModeloGraficoTest, PointsAreReadInTheRegionalFormatUpToTheFirstEmptyItem)
{
    // "3:12,5:Marzo" gives X 3 and Y 12.5. The items with x and abc are dropped for a bad number
    // without ending the list, but the empty item between the two slashes ends it, so "tras" is
    // not read.
    const ModeloGrafico m = LeerModeloGrafico(
        QString(), "Tipo=BarrasH;Titulo=Horas;IncluirEnLeyenda=SI;Valores=3:12,5:Marzo/x:1:malo/4:abc:malo/5:7:Mayo//6:1:tras");
    ASSERT_EQ(m.Series.size(), 1);
    const SerieGrafico& s = m.Series[0];
    EXPECT_EQ(s.Tipo, TipoSerieGrafico::BarrasH);
    EXPECT_EQ(s.Titulo, "Horas");
    EXPECT_TRUE(s.IncluirEnLeyenda);
    ASSERT_EQ(s.Puntos.size(), 2);
    EXPECT_EQ(s.Puntos[0].X, 3);
    EXPECT_DOUBLE_EQ(s.Puntos[0].Y, 12.5);
    EXPECT_EQ(s.Puntos[0].Etiqueta, "Marzo");
    EXPECT_EQ(s.Puntos[1].Etiqueta, "Mayo");
}

TEST_F(ModeloGraficoTest, LinesOfNoKnownKindAndAnEleventhSeriesOfAKindAreSkipped)
{
    QStringList lineas{"Tipo=Area;Valores=1:1:a", "Titulo=sin tipo"};
    // The limit of ten counts per kind: L11 is dropped, yet the Tarta line after it still enters,
    // which makes 10 + 1 = 11 series.
    for (int i = 1; i <= 11; ++i)
        lineas << QString("Tipo=Lineas;Titulo=L%1;Valores=1:%1:a").arg(i);
    lineas << "Tipo=Tarta;Titulo=T;Valores=1:1:a";
    const ModeloGrafico m = LeerModeloGrafico(QString(), lineas.join(u'\n'));
    ASSERT_EQ(m.Series.size(), 11);
    EXPECT_EQ(m.Series[9].Titulo, "L10");
    EXPECT_EQ(m.Series[10].Titulo, "T");
}

}  // namespace
