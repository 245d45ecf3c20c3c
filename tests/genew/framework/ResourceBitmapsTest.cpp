// The glyphs every window shares: each resource name draws one of its size,
// the service form holds each under its field, and a glyph drawn into a
// cell box lands centred over the cell's colour.
#include "FrameworkFixture.h"
#include "genew/framework/MapasBitsRecursos.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {


// The hue family of a pixel: what a lit lamp or a badge shows.
std::string familia(QColor c)
{
    if (c.alpha() < 128)
        return "transparente";
    const int r = c.red(), g = c.green(), b = c.blue();
    if (std::max({r, g, b}) - std::min({r, g, b}) < 40)
        return "gris";
    if (r > 200 && g > 150 && b > 100 && r > g && g > b)
        return "piel";
    if (r > 150 && g > 100 && b < 80 && g < r)
        return "ambar";
    if (r > g && r > b)
        return "rojo";
    if (g > r && g > b)
        return "verde";
    return "azul";
}

std::string en(const QPixmap& p, int x, int y) { return familia(p.toImage().pixelColor(x, y)); }

TEST(ResourceBitmaps, EveryNameDrawsAGlyphOfItsSizeAndColour)
{
    // Each glyph with the colour it shows at a telling point and, for the
    // traffic lights, the lamps that stay off.
    const struct {
        const char* nombre;
        QSize tamano;
        QPoint punto;
        const char* color;
    } cases[] = {
        {"MANOD", {16, 16}, {12, 7}, "piel"},         {"DOCEON", {16, 16}, {12, 13}, "verde"},
        {"DOCEOFF", {16, 16}, {12, 13}, "gris"},       {"GNEVERDE", {16, 16}, {8, 13}, "verde"},
        {"GNEROJO", {16, 16}, {8, 3}, "rojo"},         {"GNEAMBAR", {16, 16}, {8, 8}, "ambar"},
        {"LEDVON", {16, 16}, {9, 9}, "verde"},         {"LEDAON", {16, 16}, {9, 9}, "ambar"},
        {"LEDRON", {16, 16}, {9, 9}, "rojo"},          {"CTXTMENU", {15, 7}, {7, 3}, "gris"},
        {"BTNINFORMACION", {16, 16}, {4, 8}, "azul"},
    };
    QStringList nombres;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nombre);
        nombres << c.nombre;
        const QPixmap p = MapaBitsRecurso(c.nombre);
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(p.size(), c.tamano);
        EXPECT_EQ(en(p, c.punto.x(), c.punto.y()), c.color);
        // Corners the glyph leaves alone stay transparent.
        EXPECT_EQ(en(p, 0, 0), "transparente");
    }
    EXPECT_EQ(NombresMapasBitsRecursos(), nombres);
    EXPECT_TRUE(MapaBitsRecurso("GNEAZUL").isNull());
    // One lamp lit per traffic light.
    const QPixmap rojo = MapaBitsRecurso("GNEROJO");
    EXPECT_EQ(en(rojo, 8, 8), "gris");
    EXPECT_EQ(en(rojo, 8, 13), "gris");
    EXPECT_EQ(en(MapaBitsRecurso("GNEVERDE"), 8, 3), "gris");
}

// The service form's fields hold the glyph of the resource each is loaded
// from, from its creation on.
TEST(ResourceBitmaps, TheServiceFormHoldsEachGlyphUnderItsField)
{
    FrameworkFixture f;
    TfGENEINIC& g = *f.form;
    const struct {
        const QPixmap* campo;
        const char* recurso;
    } cases[] = {
        {&g.BMPSeleccionado, "MANOD"},         {&g.BMPDocElectronicaON, "DOCEON"},
        {&g.BMPDocElectronicaOFF, "DOCEOFF"},  {&g.BMPSemaforo, "GNEVERDE"},
        {&g.BMPSemaforoGNEVERDE, "GNEVERDE"},  {&g.BMPSemaforoGNEROJO, "GNEROJO"},
        {&g.BMPSemaforoGNEAMBAR, "GNEAMBAR"},  {&g.BMPLedVerdeON, "LEDVON"},
        {&g.BMPLedAmbarON, "LEDAON"},          {&g.BMPLedRojoON, "LEDRON"},
        {&g.BMPContextMenuPanelControl, "CTXTMENU"}, {&g.BMPInformacion, "BTNINFORMACION"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recurso);
        ASSERT_FALSE(c.campo->isNull());
        EXPECT_EQ(c.campo->toImage(), MapaBitsRecurso(c.recurso).toImage());
    }
}

// A glyph goes into a 20 pixels wide box from the rectangle's left edge (or
// from OffSet), centred; the box takes the colour under the glyph and the
// glyph's own background colour lets it through.
TEST(ResourceBitmaps, AGlyphIsDrawnCentredInItsBoxOverTheCellsColour)
{
    FrameworkFixture f;
    const QColor celda(0xFF, 0xF0, 0x80);
    // A glyph cut from a theme: a red square on the theme's button face.
    QImage cortado(16, 16, QImage::Format_RGB32);
    cortado.fill(QColor(0xC0, 0xC0, 0xC0));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            cortado.setPixel(x, y, qRgb(0xE0, 0x20, 0x20));
    const struct {
        const char* nombre;
        QPixmap glifo;
        QRect rect;
        int offset;
        QRect esperado;
        QPoint centro;
    } cases[] = {
        {"LED", f.form->BMPLedRojoON, {10, 2, 60, 20}, -1, {10, 2, 20, 20}, {20, 12}},
        {"con OffSet", f.form->BMPLedRojoON, {10, 2, 60, 20}, 4, {4, 2, 26, 20}, {17, 12}},
        {"del tema", QPixmap::fromImage(cortado), {30, 0, 40, 24}, -1, {30, 0, 20, 24}, {40, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nombre);
        QImage lienzo(80, 24, QImage::Format_RGB32);
        lienzo.fill(celda);
        QRect rect = c.rect;
        {
            QPainter p(&lienzo);
            TfGENEINIC::DrawBitmapInCanvas(p, c.glifo, rect, c.offset);
        }
        EXPECT_EQ(rect, c.esperado);
        EXPECT_EQ(familia(lienzo.pixelColor(c.centro)), "rojo");
        // The glyph's background shows the cell's colour.
        EXPECT_EQ(lienzo.pixelColor(c.centro - QPoint(7, 7)), celda);
        EXPECT_EQ(lienzo.pixelColor(c.centro + QPoint(7, 7)), celda);
    }
}

}  // namespace
