/*
 * Pins down how colours resolve to RGB and how sets of font styles behave. ColorToRGB passes plain
 * values through and looks system colours up by index; the style sets are driven both by operators
 * and by named methods.
 */
#include "platform/core/Graphics.h"

#include <gtest/gtest.h>

TEST(Graphics, SystemColorsResolveToTheStandardScheme)
{
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clWindowText), 0);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    // Index 200 has no entry in the scheme, and the result is black, not an error.
    EXPECT_EQ(ColorToRGB(clSystemColor | 200), 0);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
}

TEST(Graphics, FontStyleSets)
{
    TFontStyles st{fsBold, fsUnderline};
    EXPECT_TRUE(st.contains(fsBold));
    EXPECT_FALSE(st.contains(fsItalic));
    st -= fsBold;
    st += fsItalic;
    EXPECT_EQ(st, (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_TRUE(TFontStyles{}.isEmpty());
}


TEST(Graphics, RgbValuesAndTheirParts)
{
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456);
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF00000F)), 0xF0F0F0);  // button face
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF000005)), 0xFFFFFF);  // window
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF000008)), 0x000000);  // window text
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF0000FF)), 0);         // no such index
    // Red is the low byte: 0x00563412 splits into red 0x12, green 0x34 and blue 0x56.
    EXPECT_EQ(GetRValue(0x00563412), 0x12);
    EXPECT_EQ(GetGValue(0x00563412), 0x34);
    EXPECT_EQ(GetBValue(0x00563412), 0x56);
}

TEST(Graphics, FontStylesInTheClassLibrarySpelling)
{
    TFontStyles s{fsBold, fsUnderline};
    EXPECT_TRUE(s.Contains(fsBold));
    EXPECT_FALSE(s.Contains(fsItalic));
    // Include returns the set itself, not a copy; otherwise the chained Exclude would leave bold
    // in s.
    s.Include(fsItalic).Exclude(fsBold);
    EXPECT_EQ(s, (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_TRUE(TFontStyles().Empty());
}
