#include "platform/core/Graphics.h"

#include <gtest/gtest.h>

TEST(Graphics, SystemColorsResolveToTheStandardScheme)
{
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clWindowText), 0);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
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
