/*
 * Checks the conversions between TColor values and text, and between font styles and their names.
 * A TColor holds blue in its high byte and red in its low one, so clRed is 0x0000FF, while the
 * texts of ColorAHex put red first. Failure differs by function: a lookup by name gives 0,
 * NombreColorVCL an empty text, and ColorDeTextoHex throws on malformed digits.
 */
#include "genew/helpers/Colores.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


TEST(Colors, NamesBothWays)
{
    EXPECT_EQ(ColorDeNombre("clMedGray"), 0xA4A0A0);
    EXPECT_EQ(ColorDeNombre("Gris Medio"), 0xA4A0A0);
    EXPECT_EQ(ColorDeNombre("clCream"), 0xF0FBFF);
    EXPECT_EQ(ColorDeNombre("Plateado"), 0xC0C0C0);
    EXPECT_EQ(ColorDeNombre("clGray"), 0x808080);
    // An unknown name gives 0, which is also the value of black, so the result alone cannot tell
    // the two apart.
    EXPECT_EQ(ColorDeNombre("rojo"), 0);  // exact case
    EXPECT_EQ(s(NombreColor(0x0000FF)), "Rojo");
    EXPECT_EQ(s(NombreColor(0x808080)), "Gris Oscuro");
    EXPECT_EQ(s(NombreColor(123)), "123");
    EXPECT_EQ(s(NombreColorVCL(0xF0CAA6)), "clSkyBlue");
    EXPECT_EQ(s(NombreColorVCL(123)), "");
    // Every named colour comes back from both of its names.
    for (TColor c : {clBlack, clMaroon, clRed, clGreen, clOlive, clLime, clYellow, clNavy, clPurple, clTeal,
                     clDkGray, clLtGray, clBlue, clFuchsia, clAqua, clWhite, clSkyBlue, clMoneyGreen, clCream,
                     clMedGray}) {
        EXPECT_EQ(ColorDeNombre(NombreColor(c)), c);
        EXPECT_EQ(ColorDeNombre(NombreColorVCL(c)), c);
    }
}

TEST(Colors, HexadecimalAndNumericTexts)
{
    EXPECT_EQ(ColorDeTextoHex("$00FF0000"), 0xFF0000);
    EXPECT_EQ(ColorDeTextoHex("$000080ff"), 0x0080FF);
    EXPECT_EQ(ColorDeTextoHex("Azul"), 0xFF0000);
    EXPECT_THROW(ColorDeTextoHex("$00GG0000"), EConvertError);
    EXPECT_THROW(ColorDeTextoHex("$00"), EConvertError);
    EXPECT_EQ(ColorDeTexto("Verde Claro 2"), 0xC0DCC0);
    EXPECT_EQ(ColorDeTexto("clRed"), 0x0000FF);
    EXPECT_EQ(ColorDeTexto("16711680"), 0xFF0000);
    EXPECT_EQ(ColorDeTexto("$FF"), 0xFF);
    EXPECT_EQ(ColorDeTexto("nada"), 0);
    // 0x0080FF has red FF, green 80 and blue 00, hence FF8000.
    EXPECT_EQ(s(ColorAHex(0x0080FF)), "FF8000");
    EXPECT_EQ(s(ColorAHex(clBtnFace)), "F0F0F0");
    EXPECT_EQ(s(ColorAHex(clHighlight)), "0078D7");
}

TEST(Colors, FontStyles)
{
    EXPECT_EQ(s(NombreEstiloFuente({fsBold})), "fsBold");
    EXPECT_EQ(s(NombreEstiloFuente({fsStrikeout})), "fsStrikeout");
    // A name stands for exactly one style, so a set of two or of none gives an empty text.
    EXPECT_EQ(s(NombreEstiloFuente({fsBold, fsItalic})), "");
    EXPECT_EQ(s(NombreEstiloFuente({})), "");
    EXPECT_EQ(EstiloFuenteDeNombre("Negrita"), 0);
    EXPECT_EQ(EstiloFuenteDeNombre("fsItalic"), 1);
    EXPECT_EQ(EstiloFuenteDeNombre("Subrayado"), 2);
    EXPECT_EQ(EstiloFuenteDeNombre("Tachado"), 3);
    // 255 marks an unknown name, clear of the style numbers 0 to 3.
    EXPECT_EQ(EstiloFuenteDeNombre("negrita"), 255);
}

}  // namespace
