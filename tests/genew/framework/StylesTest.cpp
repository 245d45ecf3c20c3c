// The theme's configuration file, the colours a control gets under it, the
// styles offered and the company logo.
#include "WindowFixture.h"
#include "platform/core/Graphics.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QIcon>
#include <QPushButton>
#include <QMenu>
#include <QPainter>
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/widgets/TStatusBar.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>

namespace {


// Builds a small program folder with a theme file and some style files, and makes Prueba the
// current theme. A test that needs other content rewrites ThemesConfig.ini and then calls
// CargarTemaVisual, since the form works from what that call has loaded.
class Styles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder must exist before the files are written: opening a QFile does not create
        // folders.
        QDir(dir.path()).mkdir("Styles");
        // Prueba names its own colour section, in which clBlue is missing on purpose. pbVacio has
        // no value, the menu entry ends in a comma, and the hint holds three pieces separated by a
        // middle dot, one of them a URL.
        escribir("Styles/ThemesConfig.ini",
                 "[THEME_Default]\nIconSet=Iconos\nSectionColorSet=COLORES_DEF\n\n"
                 "[THEME_Prueba]\nSectionColorSet=COLORES_PRUEBA\nThemeFeatures=PrettyGrid,FontName=Noto Sans\n"
                 "ThemeHintText=Tema de prueba·URL=http://ejemplo·Segunda línea\n\n"
                 "[COLORES_PRUEBA]\nclRed=$000000C0\nclWindow=$00F0F0F0\nclWindowText=$00202020\n\n"
                 "[BUTTON_ICONS]\npbGrabar=16,0\npbVacio=\n\n"
                 "[MENUBUTTONS]\nmbSQL2=Consultas,SQL,\n");
        // Two style files and a text file; the list of styles must leave the text file out.
        escribir("Styles/Prueba.vsf", "QMenu { }");
        escribir("Styles/Otro.vsf", "");
        escribir("Styles/Notas.txt", "");
        TStartupSettings& st = StartupSettings();
        st.DirectorioPrograma = dir.path() + "/";
        // The word Coat in this list gives the styled look. Tests remove it to see the behaviour
        // without the style, with the rest of the settings unchanged.
        st.OpcionesAspecto = "ADO,evo,Coat";
        st.AspectoAplicacion = "Prueba";
        st.AnularModalidadCoat = "NO";
    }
    // Takes a path relative to the temporary folder. Writing an existing name replaces the whole
    // file, which later tests use to change the theme configuration.
    void escribir(const QString& nombre, const QByteArray& texto)
    {
        QFile f(dir.path() + "/" + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    // Declared before the form's fixture, so it is built first and destroyed last.
    AjustesGuardados ajustes;
    FrameworkFixture f;
    QTemporaryDir dir;
};

TEST_F(Styles, TheThemeConfigurationIsReadBySection)
{
    f.form->CargarTemaVisual();
    EXPECT_EQ(s(f.form->ThemeFeatures), "PrettyGrid,FontName=Noto Sans");
    // The font is taken from the FontName= item inside the comma list of features.
    EXPECT_EQ(s(f.form->FuenteFrameworkNombre), "Noto Sans");
    EXPECT_EQ(s(f.form->ThemeColorSet.Values("clRed")), "$000000C0");
    // An icon entry without a value is dropped.
    EXPECT_EQ(f.form->ThemeIconsList.Count(), 1);
    // The entry mbSQL2=Consultas,SQL, is turned round: each caption becomes a name that leads to
    // the icon. The last comma adds no empty row.
    EXPECT_EQ(s(f.form->ThemeMenuIconsList.Text()), "Consultas=mbSQL2\r\nSQL=mbSQL2\r\n");
}

TEST_F(Styles, ColoursFollowTheTheme)
{
    f.form->CargarTemaVisual();
    // A TColor has red in its lowest byte, so $000000C0 is a darker red.
    EXPECT_EQ(f.form->GetBetterColor(clRed), 0x0000C0);
    EXPECT_EQ(f.form->GetBetterColor(clWhite), 0xF0F0F0);  // the theme's window colour
    EXPECT_EQ(f.form->GetBetterColor(clBlack), 0x202020);
    EXPECT_EQ(f.form->GetBetterColor(0x123456), 0x123456);  // no colour name
    EXPECT_EQ(f.form->GetBetterColor(clBlue), clBlack);     // a name missing from the set
    // Under these two themes the loaded colours are not used: clWindowText stays black although
    // the set still says 0x202020.
    for (const char* tema : {"Windows", "Basic"}) {
        StartupSettings().AspectoAplicacion = tema;
        EXPECT_EQ(f.form->GetBetterColor(clWindowText), clBlack) << tema;
    }
    // The theme goes back to Prueba, so the missing Coat is the one reason why clRed now returns
    // unchanged.
    StartupSettings().OpcionesAspecto = "ADO,evo";
    StartupSettings().AspectoAplicacion = "Prueba";
    EXPECT_EQ(f.form->GetBetterColor(clRed), clRed);
}

TEST(DarkenColour, EachByteIsScaledAndRoundedHalfToEven)
{
    // The factor is (100 - grado) / 100, so a negative degree lightens. FF at 50 is 127.5 and
    // gives 80 in hexadecimal; 05, 03 and 01 are 2.5, 1.5 and 0.5 and give 2, 2 and 0, where
    // rounding halves up would give 3, 2 and 1. F0 at -50 would be 360 and is held at FF.
    struct Case {
        int color, grado, esperado;
    } cases[] = {{0x00FFFFFF, 50, 0x00808080}, {0x00FFFFFF, 0, 0x00FFFFFF}, {0x00123456, 100, 0},
                 {0x00808080, -50, 0x00C0C0C0}, {0x00F0F0F0, -50, 0x00FFFFFF}, {0x00050301, 50, 0x00020200}};
    for (const Case& c : cases)
        EXPECT_EQ(TfGENEINIC::OscurecerColor(c.color, c.grado), c.esperado) << std::hex << c.color << " " << c.grado;
}

// Menu item heights by caption, at the design magnification and scaled.
TEST_F(Styles, MenuItemsTakeTheHeightsOfTheirKind)
{
    // From 96 to 144 the separators grow by the full 1.5, from 8 to 12 and from 4 to 6. An item
    // with text goes from 22 to 27, not to 33, so its height is not a plain scaling.
    struct Case {
        int magnificacion;
        const char* caption;
        int altura;
    } cases[] = {{96, "-", 8}, {96, "--", 4}, {96, "&Abrir", 22}, {144, "-", 12}, {144, "--", 6}, {144, "&Abrir", 27}};
    StartupSettings().ReferenceDPI = 96;
    for (const Case& c : cases) {
        // Set for each case, since the height is worked out from the current magnification at each
        // call.
        StartupSettings().MagnificacionDPI = c.magnificacion;
        EXPECT_EQ(f.form->OnMeasureMenuItem(c.caption), c.altura) << c.magnificacion << " " << c.caption;
    }
}

// A "--" item is a disabled heading line in the theme's shadow colour, 10
// pixels in from each side; the others are items of the menu's height.
TEST_F(Styles, MenusDrawTheirHeadingLinesAndHeights)
{
    f.form->CargarTemaVisual();
    QMenu menu;
    QMenu* sub = menu.addMenu("Listados");
    QAction* abrir = menu.addAction("Abrir");
    QAction* linea = sub->addAction("--");
    QAction* otra = sub->addAction("Otra");
    // Called on the outer menu once the items exist; the checks on sub show that it reaches the
    // submenus as well.
    f.form->AsignarDrawItem(&menu);
    EXPECT_FALSE(linea->isEnabled());
    EXPECT_TRUE(otra->isEnabled());
    // Makes the menu lay out its items without being shown; the geometries read below depend on
    // it.
    sub->adjustSize();
    menu.adjustSize();
    EXPECT_EQ(menu.actionGeometry(abrir).height(), 22);
    const QRect r = sub->actionGeometry(linea);
    EXPECT_EQ(r.height(), 4);
    const QImage img = sub->grab().toImage();
    const TColor sombra = ColorToRGB(f.form->GetStyleSystemColor(clBtnShadow));
    // Red is the lowest byte of a TColor, so the bytes are taken apart from the low end to build
    // the QColor.
    const QColor esperado(sombra & 0xFF, (sombra >> 8) & 0xFF, (sombra >> 16) & 0xFF);
    // The line starts 10 pixels in: 12 from the edge lies on it and 5 is still in the margin. Row
    // 2 is within the height of 4.
    EXPECT_EQ(QColor(img.pixel(r.left() + 12, r.top() + 2)), esperado);
    EXPECT_NE(QColor(img.pixel(r.left() + 5, r.top() + 2)), esperado);
}

// Background and font colours a control gets for the theme, and a grid's
// read-only and editable colours.
TEST_F(Styles, ControlsGetTheThemesColours)
{
    f.form->CargarTemaVisual();
    QLineEdit edit;
    QWidget panel;
    // An edit field takes the theme's window colour, while a plain widget takes the face colour of
    // the buttons.
    EXPECT_EQ(f.form->GetStyleColor(&edit), 0xF0F0F0);
    EXPECT_EQ(f.form->GetStyleColor(&panel), f.form->GetStyleSystemColor(clBtnFace));
    struct Case {
        const char* elemento;
        int esperado;
    } cases[] = {{"sfGridItemNormal", 0x202020}, {"sfTextLabelNormal", 0x202020}, {"sfButtonTextNormal", clRed}};
    // The second argument is what comes back for an element without a theme colour, as
    // sfButtonTextNormal does here.
    for (const Case& c : cases)
        EXPECT_EQ(f.form->GetStyleFontColor(c.elemento, clRed), c.esperado) << c.elemento;

    TDBGrid grid;
    // The ReadOnly mark gives the grid the colour of hint windows; an empty mark brings back the
    // window colour F0F0F0.
    f.form->SetDBGridStyleColor(&grid, "ReadOnly");
    const TColor info = ColorToRGB(f.form->GetStyleSystemColor(clInfoBk));
    EXPECT_EQ(grid.palette().color(QPalette::Base), QColor(info & 0xFF, (info >> 8) & 0xFF, (info >> 16) & 0xFF));
    f.form->SetDBGridStyleColor(&grid, "");
    EXPECT_EQ(grid.palette().color(QPalette::Base), QColor(0xF0, 0xF0, 0xF0));

    // Without the styled look a control keeps its own colour.
    StartupSettings().OpcionesAspecto = "ADO,evo";
    QPalette p = panel.palette();
    p.setColor(panel.backgroundRole(), QColor(0x12, 0x34, 0x56));
    panel.setPalette(p);
    // The panel's own colour in TColor order: red 12, green 34 and blue 56 read as 0x563412.
    EXPECT_EQ(f.form->GetStyleColor(&panel), 0x563412);
    EXPECT_EQ(f.form->GetStyleFontColor("sfGridItemNormal", clRed), clRed);
}

// A memo cell shows " ->" in red when it holds text and " ..." when empty;
// other cells are left as drawn.
TEST_F(Styles, MemoCellsShowWhetherTheyHoldText)
{
    f.form->CargarTemaVisual();
    TClientDataSet datos;
    // The fields are attached before CreateDataSet, and their order gives the order of the grid's
    // columns: Notas is 0 and Codigo is 1.
    auto* memo = new TMemoField(&datos);
    memo->SetFieldName("Notas");
    memo->SetDataSet(&datos);
    auto* codigo = new TStringField(&datos);
    codigo->SetFieldName("Codigo");
    codigo->SetDataSet(&datos);
    datos.CreateDataSet();
    TDataSource fuente;
    fuente.SetDataSet(&datos);
    TDBGrid grid;
    grid.SetDataSource(&fuente);
    // Draws one cell on a white picture and returns two counts: pixels that are clearly red and
    // pixels that are not white. The pair tells red text, text of another colour and no drawing
    // apart.
    auto rojos = [&](int columna, const QString& valor) {
        QImage img(60, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        f.form->DBGridDrawColumnCellStandard(&grid, p, img.rect(), columna, grid.Columns().Items(columna), valor);
        // The painter has to let go of the picture before its pixels are read.
        p.end();
        int n = 0, tinta = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c(img.pixel(x, y));
                // Red must exceed the other two channels by more than 80, which lets in the
                // softened edges of letters but no greys. The comparison adds 1 or 0.
                n += c.red() - std::max(c.green(), c.blue()) > 80;
                tinta += c != QColor(Qt::white);
            }
        return std::pair<int, int>(n, tinta);
    };
    // The calls below choose the cell by column number, so a different order would test the wrong
    // field.
    ASSERT_EQ(grid.Columns().Items(0)->FieldName, "Notas");
    EXPECT_GT(rojos(0, "texto").first, 0);
    EXPECT_EQ(rojos(0, "").first, 0);
    // An empty memo is drawn, though not in red; without this check a cell left blank would pass
    // too.
    EXPECT_GT(rojos(0, "").second, 0);
    EXPECT_EQ(rojos(1, "texto").second, 0);
}

// A status-bar panel is painted by the framework only without the styled
// look; under it the theme paints.
TEST_F(Styles, StatusBarPanelsArePaintedOnlyWithoutTheStyledLook)
{
    TStatusBar barra;
    barra.AddPanel("Listo", 80);
    // Fills the picture with magenta and looks at one pixel near the lower right corner. If it is
    // no longer magenta, the panel was painted.
    auto pintado = [&] {
        QImage img(80, 20, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        QPainter p(&img);
        f.form->OnStatusBarDrawPanel(&barra, 0, p, img.rect());
        p.end();
        return QColor(img.pixel(70, 15)) != QColor(Qt::magenta);
    };
    EXPECT_FALSE(pintado());
    StartupSettings().OpcionesAspecto = "ADO,evo";
    EXPECT_TRUE(pintado());
}

// Buttons take the theme's icon of their name, or of the part before "_",
// with the grey variant ("G", digits 2 to 6 left out) when disabled;
// "pbx_" buttons keep theirs and "pb_" ones lose it.
TEST_F(Styles, ButtonsTakeTheThemesIcons)
{
    // Replaces the configuration of SetUp. There is no section for Prueba now, so the icon set
    // comes from THEME_Default.
    escribir("Styles/ThemesConfig.ini",
             "[THEME_Default]\nIconSet=Iconos\nSectionColorSet=COLORES_DEF\n\n"
             "[BUTTON_ICONS]\npbGrabar=16,0\npbGrabarG=32,0\n");
    // A strip of three icons of 16 pixels: black at 0, green at 16 and grey at 32. The values 16,0
    // and 32,0 in the configuration are the positions of the last two.
    QImage iconos(48, 16, QImage::Format_RGB32);
    iconos.fill(Qt::black);
    for (int x = 16; x < 32; ++x)
        for (int y = 0; y < 16; ++y) {
            iconos.setPixel(x, y, qRgb(0, 200, 0));
            iconos.setPixel(x + 16, y, qRgb(128, 128, 128));
        }
    // The file name comes from IconSet=Iconos, and the file must exist before the theme is loaded.
    ASSERT_TRUE(iconos.save(dir.path() + "/Styles/Iconos.png"));
    f.form->CargarTemaVisual();

    QWidget w;
    auto boton = [&](const char* nombre) {
        auto* b = new QPushButton(&w);
        b->setObjectName(nombre);
        return b;
    };
    // Has no entry under its full name, so it falls back to pbGrabar for the normal icon and to
    // pbGrabarG for the disabled one.
    QPushButton* grabar2 = boton("pbGrabar_2");
    QPushButton* propio = boton("pbx_Grabar");
    QPixmap rojo(16, 16);
    rojo.fill(Qt::red);
    // Both prefixed buttons start with the same red icon, so what is left afterwards depends on
    // the prefix alone.
    propio->setIcon(QIcon(rojo));
    QPushButton* sinIcono = boton("pb_Grabar");
    sinIcono->setIcon(QIcon(rojo));
    QPushButton* otro = boton("pbOtro");
    f.form->AsignarIconosTema(&w);
    // One pixel from the middle is enough, because each icon is a single colour.
    auto color = [](const QIcon& i, QIcon::Mode m) { return QColor(i.pixmap(16, 16, m).toImage().pixel(8, 8)); };
    EXPECT_EQ(color(grabar2->icon(), QIcon::Normal), QColor(0, 200, 0));
    EXPECT_EQ(color(grabar2->icon(), QIcon::Disabled), QColor(128, 128, 128));
    EXPECT_EQ(color(propio->icon(), QIcon::Normal), QColor(Qt::red));
    EXPECT_TRUE(sinIcono->icon().isNull());
    // Its name has no entry in the configuration, so it gets no icon.
    EXPECT_TRUE(otro->icon().isNull());
}

// The theme's icon set replaces the shared glyphs it has an icon for; the
// others keep the program's drawing.
TEST_F(Styles, TheThemesIconSetReplacesTheSharedGlyphsItHas)
{
    escribir("Styles/ThemesConfig.ini",
             "[THEME_Default]\nIconSet=Iconos\nSectionColorSet=COLORES_DEF\n\n"
             "[BUTTON_ICONS]\npbSemaforoROJO=0,0\npbContextMenuPanelControl=16,0\n");
    // Two icons side by side, blue at 0 and green at 16, to show that each glyph is cut from its
    // own position.
    QImage iconos(32, 16, QImage::Format_RGB32);
    iconos.fill(QColor(0, 0, 200));
    for (int x = 16; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            iconos.setPixel(x, y, qRgb(0, 200, 0));
    ASSERT_TRUE(iconos.save(dir.path() + "/Styles/Iconos.png"));
    // Must be copied before the theme is loaded: it is the program's drawing, against which the
    // last check compares.
    const QImage verde = f.form->BMPSemaforoGNEVERDE.toImage();
    f.form->CargarTemaVisual();
    EXPECT_EQ(f.form->BMPSemaforoGNEROJO.size(), QSize(16, 16));
    EXPECT_EQ(QColor(f.form->BMPSemaforoGNEROJO.toImage().pixel(8, 8)), QColor(0, 0, 200));
    EXPECT_EQ(f.form->BMPContextMenuPanelControl.size(), QSize(16, 16));
    EXPECT_EQ(QColor(f.form->BMPContextMenuPanelControl.toImage().pixel(8, 8)), QColor(0, 200, 0));
    // There is no entry for this glyph, so it must be the same picture as before.
    EXPECT_EQ(f.form->BMPSemaforoGNEVERDE.toImage(), verde);
}

TEST_F(Styles, TheStylesOfferedAreTheStyleFiles)
{
    // The names come without extension, sorted and each ended by CR LF; neither Notas.txt nor
    // ThemesConfig.ini is among them.
    EXPECT_EQ(s(f.form->GetListaEstilos()), "Otro\r\nPrueba\r\n");
}

TEST_F(Styles, TheInformationImageCarriesTheThemeHint)
{
    f.form->CargarTemaVisual();
    TestMainWindow principal;
    SetMainForm(&principal);
    f.form->AsignarBackgroundTema(&principal);
    EXPECT_EQ(principal.ImagenQZL->objectName(), "InfoTheme");
    // The hint is cut at the middle dots and the URL= piece is left out. Each remaining piece goes
    // on a line of its own with two blanks on both sides.
    EXPECT_EQ(s(principal.ImagenQZL->toolTip()), "\r\n  Tema de prueba  \r\n  Segunda línea  \r\n");
    EXPECT_FALSE(principal.Image1->pixmap().isNull());  // a blank picture when no background exists
    // principal is a local window, so the global pointer has to be cleared before it is destroyed.
    SetMainForm(nullptr);
}

TEST_F(Styles, TheCompanyLogoShowsOnlyWhenItExistsAndIsWanted)
{
    QLabel logo;
    // A label that was never shown already counts as hidden, so without this the first check would
    // pass even if the call did nothing.
    logo.show();
    f.form->AsignarLogoEmpresa(&logo, dir.path() + "/NOEXISTE.BMP");
    EXPECT_TRUE(logo.isHidden());
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    ASSERT_TRUE(img.save(dir.path() + "/logo.png"));
    // The file exists now, so the setting is the one reason left for hiding the logo.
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
