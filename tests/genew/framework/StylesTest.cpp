// The theme's configuration file, the colours a control gets under it, the
// styles offered and the company logo.
#include "WindowFixture.h"
#include "platform/core/Graphics.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string s(const QString& t) { return t.toStdString(); }

class Styles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir("Styles");
        escribir("Styles/ThemesConfig.ini",
                 "[THEME_Default]\nIconSet=Iconos\nSectionColorSet=COLORES_DEF\n\n"
                 "[THEME_Prueba]\nSectionColorSet=COLORES_PRUEBA\nThemeFeatures=PrettyGrid,FontName=Noto Sans\n"
                 "ThemeHintText=Tema de prueba·URL=http://ejemplo·Segunda línea\n\n"
                 "[COLORES_PRUEBA]\nclRed=$000000C0\nclWindow=$00F0F0F0\nclWindowText=$00202020\n\n"
                 "[BUTTON_ICONS]\npbGrabar=16,0\npbVacio=\n\n"
                 "[MENUBUTTONS]\nmbSQL2=Consultas,SQL,\n");
        escribir("Styles/Prueba.vsf", "QMenu { }");
        escribir("Styles/Otro.vsf", "");
        escribir("Styles/Notas.txt", "");
        TStartupSettings& st = StartupSettings();
        st.DirectorioPrograma = dir.path() + "/";
        st.OpcionesAspecto = "ADO,evo,Coat";
        st.AspectoAplicacion = "Prueba";
        st.AnularModalidadCoat = "NO";
    }
    void escribir(const QString& nombre, const QByteArray& texto)
    {
        QFile f(dir.path() + "/" + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    AjustesGuardados ajustes;
    FrameworkFixture f;
    QTemporaryDir dir;
};

TEST_F(Styles, TheThemeConfigurationIsReadBySection)
{
    f.form->CargarTemaVisual();
    EXPECT_EQ(s(f.form->ThemeFeatures), "PrettyGrid,FontName=Noto Sans");
    EXPECT_EQ(s(f.form->FuenteFrameworkNombre), "Noto Sans");
    EXPECT_EQ(s(f.form->ThemeColorSet.Values("clRed")), "$000000C0");
    // An icon entry without a value is dropped.
    EXPECT_EQ(f.form->ThemeIconsList.Count(), 1);
    EXPECT_EQ(s(f.form->ThemeMenuIconsList.Text()), "Consultas=mbSQL2\r\nSQL=mbSQL2\r\n");
}

TEST_F(Styles, ColoursFollowTheTheme)
{
    f.form->CargarTemaVisual();
    EXPECT_EQ(f.form->GetBetterColor(clRed), 0x0000C0);
    EXPECT_EQ(f.form->GetBetterColor(clWhite), 0xF0F0F0);  // the theme's window colour
    EXPECT_EQ(f.form->GetBetterColor(clBlack), 0x202020);
    EXPECT_EQ(f.form->GetBetterColor(0x123456), 0x123456);  // no colour name
    EXPECT_EQ(f.form->GetBetterColor(clBlue), clBlack);     // a name missing from the set
    for (const char* tema : {"Windows", "Basic"}) {
        StartupSettings().AspectoAplicacion = tema;
        EXPECT_EQ(f.form->GetBetterColor(clWindowText), clBlack) << tema;
    }
    StartupSettings().OpcionesAspecto = "ADO,evo";
    StartupSettings().AspectoAplicacion = "Prueba";
    EXPECT_EQ(f.form->GetBetterColor(clRed), clRed);
}

TEST(DarkenColour, EachByteIsScaledAndRoundedHalfToEven)
{
    struct Case {
        int color, grado, esperado;
    } cases[] = {{0x00FFFFFF, 50, 0x00808080}, {0x00FFFFFF, 0, 0x00FFFFFF}, {0x00123456, 100, 0},
                 {0x00808080, -50, 0x00C0C0C0}, {0x00F0F0F0, -50, 0x00FFFFFF}, {0x00050301, 50, 0x00020200}};
    for (const Case& c : cases)
        EXPECT_EQ(TfGENEINIC::OscurecerColor(c.color, c.grado), c.esperado) << std::hex << c.color << " " << c.grado;
}

TEST_F(Styles, TheStylesOfferedAreTheStyleFiles)
{
    EXPECT_EQ(s(f.form->GetListaEstilos()), "Otro\r\nPrueba\r\n");
}

TEST_F(Styles, TheInformationImageCarriesTheThemeHint)
{
    f.form->CargarTemaVisual();
    TestMainWindow principal;
    SetMainForm(&principal);
    f.form->AsignarBackgroundTema(&principal);
    EXPECT_EQ(principal.ImagenQZL->objectName(), "InfoTheme");
    EXPECT_EQ(s(principal.ImagenQZL->toolTip()), "\r\n  Tema de prueba  \r\n  Segunda línea  \r\n");
    EXPECT_FALSE(principal.Image1->pixmap().isNull());  // a blank picture when no background exists
    SetMainForm(nullptr);
}

TEST_F(Styles, TheCompanyLogoShowsOnlyWhenItExistsAndIsWanted)
{
    QLabel logo;
    logo.show();
    f.form->AsignarLogoEmpresa(&logo, dir.path() + "/NOEXISTE.BMP");
    EXPECT_TRUE(logo.isHidden());
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    ASSERT_TRUE(img.save(dir.path() + "/logo.png"));
    StartupSettings().VisualizarLogoEmpresaEnMenu = false;
    f.form->AsignarLogoEmpresa(&logo, dir.path() + "/logo.png");
    EXPECT_TRUE(logo.isHidden());
    StartupSettings().VisualizarLogoEmpresaEnMenu = true;
    f.form->AsignarLogoEmpresa(&logo, dir.path() + "/logo.png");
    EXPECT_FALSE(logo.isHidden());
    // A transparent picture is shown on white.
    EXPECT_EQ(logo.pixmap().toImage().pixelColor(5, 5), QColor(Qt::white));
}

}  // namespace
