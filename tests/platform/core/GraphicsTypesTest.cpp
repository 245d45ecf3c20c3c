/*
 * Checks the colour and font style helpers reached through the GraphicsTypes header: system
 * colours resolve by index, a colour splits into its channels, and styles are added and removed as
 * a set.
 */
#include "platform/core/GraphicsTypes.h"

#include <gtest/gtest.h>

TEST(GraphicsTypes, SystemColoursBecomeTheirRgbValue)
{
    EXPECT_EQ(ColorToRGB(0x00123456), 0x00123456);
    EXPECT_EQ(ColorToRGB(0x02123456), 0x00123456);  // palette-relative: the RGB part
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF00000F)), 0xF0F0F0);  // button face
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF000005)), 0xFFFFFF);  // window
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF000008)), 0x000000);  // window text
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF0000FF)), 0);         // no such index
    // The lowest byte is red and the third one blue, the reverse of the usual RRGGBB notation.
    EXPECT_EQ(GetRValue(0x00563412), 0x12);
    EXPECT_EQ(GetGValue(0x00563412), 0x34);
    EXPECT_EQ(GetBValue(0x00563412), 0x56);
}

TEST(GraphicsTypes, FontStylesAreASet)
{
    TFontStyles s{fsBold, fsUnderline};
    EXPECT_TRUE(s.Contains(fsBold));
    EXPECT_FALSE(s.Contains(fsItalic));
    s.Include(fsItalic).Exclude(fsBold);
    EXPECT_EQ(s, (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_TRUE(TFontStyles().Empty());
}
