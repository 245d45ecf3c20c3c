// Module geometry in pixels: element widths, quiet zones, heights, digits.
#include "genew/printing/barcode/DisposicionBarras.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

using namespace barcode;

namespace {

TBarcodeLayoutInput Input(TBarCodeType type, const QString& text, int width = 0, int height = 0, int ppi = 300)
{
    TBarcodeLayoutInput in;
    in.type = type;
    in.text = text;
    in.availableWidth = width;
    in.availableHeight = height;
    in.ppiX = ppi;
    in.ppiY = ppi;
    return in;
}

std::vector<int> Runs(const TBarcodeLayout& l, int y, bool* dark = nullptr)
{
    const QVector<int> r = RunsAlong(l, y, dark);
    return std::vector<int>(r.begin(), r.end());
}

int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

// Widths of an element string with the wide and narrow sizes.
std::vector<int> Widths(const QString& elements, int wide, int narrow)
{
    std::vector<int> out;
    for (QChar c : elements)
        out.push_back(c == 'w' ? wide : narrow);
    return out;
}

std::vector<const TBarcodeItem*> Texts(const TBarcodeLayout& l)
{
    std::vector<const TBarcodeItem*> out;
    for (const auto& item : l.items)
        if (item.kind == TBarcodeItem::Text)
            out.push_back(&item);
    return out;
}

TEST(BarcodeNearest, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(3.5), 4);
    EXPECT_EQ(Nearest(-2.5), -2);
    EXPECT_EQ(Nearest(2.4999), 2);
    EXPECT_EQ(Nearest(11.811), 12);
    EXPECT_EQ(Nearest(std::nan("")), 0);
    EXPECT_EQ(Nearest(1e300), kMaxPixels);
}

// ---------------------------------------------------------------- Code 39

TEST(Code39Layout, SevenCharactersOnAThousandPixels)
{
    TBarcodeLayoutInput in = Input(TBarCodeType::Code39, "CODE-39", 1000, 50);
    in.clearZone = false;
    const TBarcodeLayout l = LayoutBarcode(in);
    ASSERT_FALSE(l.tooSmall);
    EXPECT_EQ(l.module, 6);
    bool dark = true;
    const auto runs = Runs(l, 25, &dark);
    EXPECT_FALSE(dark);
    // 16 narrow spaces before; the last inter-character space and 15 narrow
    // spaces after.
    EXPECT_EQ(runs.front(), 16 * 6);
    EXPECT_EQ(runs.back(), 6 + 15 * 6);
    auto inner = Widths(Code39Elements("CODE-39"), 16, 6);
    inner.pop_back();
    EXPECT_EQ(std::vector<int>(runs.begin() + 1, runs.end() - 1), inner);
    EXPECT_EQ(Sum(runs), 96 + 810 + 90);
}

struct LadderCase {
    const char* text;
    int width;
    bool clearZone;
    int wide, narrow, spacesBefore;  // wide 0: too small
    friend std::ostream& operator<<(std::ostream& os, const LadderCase& c)
    {
        return os << c.text << " in " << c.width << (c.clearZone ? " with" : " without") << " quiet zones";
    }
};

class Code39Ladder : public ::testing::TestWithParam<LadderCase> {};

TEST_P(Code39Ladder, ElementWidths)
{
    const auto& c = GetParam();
    TBarcodeLayoutInput in = Input(TBarCodeType::Code39, c.text, c.width, 40);
    in.clearZone = c.clearZone;
    const TBarcodeLayout l = LayoutBarcode(in);
    if (c.wide == 0) {
        EXPECT_TRUE(l.tooSmall);
        EXPECT_TRUE(l.items.isEmpty());
        return;
    }
    ASSERT_FALSE(l.tooSmall);
    const auto runs = Runs(l, 20);
    std::vector<int> inner = Widths(Code39Elements(c.text), c.wide, c.narrow);
    inner.pop_back();
    if (c.spacesBefore > 0) {
        EXPECT_EQ(runs.front(), c.spacesBefore * c.narrow);
        EXPECT_EQ(std::vector<int>(runs.begin() + 1, runs.begin() + 1 + inner.size()), inner);
    } else {
        EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + inner.size()), inner);
    }
    EXPECT_LE(Sum(runs), c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, Code39Ladder,
    ::testing::Values(LadderCase{"CODE-39", 1000, false, 16, 6, 16}, LadderCase{"CODE-39", 1000, true, 16, 6, 16},
                      LadderCase{"CODE-39", 1044, false, 20, 8, 0},   // exact fit: no spaces around
                      LadderCase{"CODE-39", 1043, false, 16, 6, 19},
                      LadderCase{"A", 2000, true, 80, 30, 11},       // even (24, 9) fits: grows 8 : 3
                      LadderCase{"A", 585, true, 24, 9, 10},
                      LadderCase{"A", 57, false, 3, 1, 5}, LadderCase{"A", 57, true, 2, 1, 9},  // none fits
                      LadderCase{"A", 56, false, 0, 0, 0}));

TEST(Code39Layout, EmptyTextDrawsNothingAndIsNotTooSmall)
{
    const TBarcodeLayout l = LayoutBarcode(Input(TBarCodeType::Code39, "", 1000, 50));
    EXPECT_TRUE(l.empty);
    EXPECT_FALSE(l.tooSmall);
    EXPECT_TRUE(l.items.isEmpty());
}

// ---------------------------------------------------- Interleaved 2 of 5

TEST(Interleaved2Of5Layout, WidthsCentringAndBearerBars)
{
    const TBarcodeLayout l = LayoutBarcode(Input(TBarCodeType::Interleaved2Of5, "123", 500, 60));
    ASSERT_FALSE(l.tooSmall);
    EXPECT_EQ(l.encodedText.toStdString(), "0123");
    EXPECT_EQ(l.module, 8);  // (20, 8): (24, 9) leaves no room for the quiet zones
    const auto runs = Runs(l, 30);
    EXPECT_EQ(runs.front(), 11 * 8);
    const auto elements = Widths(Interleaved2Of5Elements("0123"), 20, 8);
    EXPECT_EQ(std::vector<int>(runs.begin() + 1, runs.begin() + 1 + elements.size()), elements);
    // Bearer bars 2N high at the top and the bottom, over (2W + 3N) n + 8N
    // from the first bar of the start.
    std::vector<QRect> bearers;
    for (const auto& item : l.items)
        if (item.kind == TBarcodeItem::Bar && item.rect.height() == 16)
            bearers.push_back(item.rect);
    EXPECT_EQ(bearers, (std::vector<QRect>{QRect(88, 0, 320, 16), QRect(88, 44, 320, 16)}));
    // The bearer joins the bars under it; the stop reaches 4 pixels further.
    EXPECT_EQ(Runs(l, 5)[1], 324);
}

TEST(Interleaved2Of5Layout, TooSmallAndEmpty)
{
    EXPECT_TRUE(LayoutBarcode(Input(TBarCodeType::Interleaved2Of5, "1234", 43, 60)).tooSmall);  // 7n + 16 = 44
    EXPECT_FALSE(LayoutBarcode(Input(TBarCodeType::Interleaved2Of5, "1234", 44, 60)).tooSmall);
    EXPECT_TRUE(LayoutBarcode(Input(TBarCodeType::Interleaved2Of5, "", 400, 60)).empty);
    EXPECT_TRUE(LayoutBarcode(Input(TBarCodeType::ITF14, "12345678901", 4000, 60)).tooSmall);
    EXPECT_TRUE(LayoutBarcode(Input(TBarCodeType::ITF14, "", 4000, 60)).tooSmall);
    EXPECT_EQ(LayoutBarcode(Input(TBarCodeType::ITF14, "123456789012", 4000, 60)).encodedText.toStdString(),
              "01234567890128");
}

// -------------------------------------------------------------- Code 128

struct Code128GeometryCase {
    TBarCodeType type;
    const char* text;
    int ppi;
    double magnification;
    bool clearZone;
    int module, height;
    friend std::ostream& operator<<(std::ostream& os, const Code128GeometryCase& c)
    {
        return os << c.text << " at " << c.ppi << " dpi x" << c.magnification;
    }
};

class Code128Geometry : public ::testing::TestWithParam<Code128GeometryCase> {};

TEST_P(Code128Geometry, ModulesQuietZonesAndHeight)
{
    const auto& c = GetParam();
    TBarcodeLayoutInput in = Input(c.type, c.text, 10, 10, c.ppi);  // the space given does not count
    in.magnification = c.magnification;
    in.clearZone = c.clearZone;
    const TBarcodeLayout l = LayoutBarcode(in);
    ASSERT_FALSE(l.tooSmall);
    EXPECT_EQ(l.module, c.module);
    const QVector<int> values = Code128Values(c.text, c.type == TBarCodeType::EAN128);
    const int z = c.clearZone ? 10 : 0;
    EXPECT_EQ(l.ownSize, QSize(c.module * (11 * int(values.size()) + 13 + 2 * z), c.height));
    std::vector<int> expected;
    if (z)
        expected.push_back(z * c.module);
    for (QChar w : Code128SymbolWidths(values))
        expected.push_back((w.unicode() - '0') * c.module);
    if (z)
        expected.push_back(z * c.module);
    bool dark = false;
    EXPECT_EQ(Runs(l, c.height / 2, &dark), expected);
    EXPECT_EQ(dark, !c.clearZone);
    EXPECT_EQ(Runs(l, c.height - 1).size(), expected.size());
    EXPECT_TRUE(Runs(l, c.height).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Code128Geometry,
    ::testing::Values(
        // One millimetre modules at magnification 1; 32 modules high.
        Code128GeometryCase{TBarCodeType::Code128, "ABC123456", 300, 1.0, true, 12, 384},
        Code128GeometryCase{TBarCodeType::Code128, "ABC123456", 300, 0.2, false, 2, 64},
        Code128GeometryCase{TBarCodeType::Code128, "abc", 96, 0.2, true, 1, 32},  // at least one pixel
        // EAN-128 is at least 20 mm high.
        Code128GeometryCase{TBarCodeType::EAN128, "10AB", 96, 0.2, true, 1, 76},
        Code128GeometryCase{TBarCodeType::EAN128, "10AB", 300, 1.0, true, 12, 384}));

TEST(Code128Layout, UnencodableTextIsTooSmall)
{
    EXPECT_TRUE(LayoutBarcode(Input(TBarCodeType::Code128, QString::fromUtf8("Año"))).tooSmall);
    EXPECT_TRUE(LayoutBarcode(Input(TBarCodeType::EAN128, QString::fromUtf8("€"))).tooSmall);
}

// --------------------------------------------------------------- POSTNET

TEST(PostnetLayout, BarsOnACommonBottomLine)
{
    const TBarcodeLayout l = LayoutBarcode(Input(TBarCodeType::PostnetZip, "12345", 10, 10, 300));
    ASSERT_FALSE(l.tooSmall);
    EXPECT_EQ(l.encodedText.toStdString(), "123455");
    // Pitch 14 (22 bars per inch): bars 7, spaces 7; tall 38 (1/8"), short 15 (1/20").
    EXPECT_EQ(l.module, 14);
    EXPECT_EQ(l.ownSize, QSize((5 * 6 + 2) * 14 + 4, -1));
    // Across the short bars every bar shows.
    const auto low = Runs(l, 37);
    EXPECT_EQ(low.size(), 32u * 2 - 1);
    for (int w : low)
        EXPECT_EQ(w, 7);
    // Above them only the tall bars: the frame bars and two of every five.
    bool dark = false;
    const auto high = Runs(l, 22, &dark);
    EXPECT_TRUE(dark);
    EXPECT_EQ(Sum(high), Sum(low));
    int darkRuns = 0;
    for (size_t i = 0; i < high.size(); i += 2) {
        EXPECT_EQ(high[i], 7);
        ++darkRuns;
    }
    EXPECT_EQ(darkRuns, 2 + 6 * 2);
    EXPECT_TRUE(Runs(l, 38).empty());
    int tallBars = 0;
    for (const auto& item : l.items)
        if (item.kind == TBarcodeItem::Bar && item.rect.top() == 0) {
            ++tallBars;
            EXPECT_EQ(item.rect.height(), 38);
        } else if (item.kind == TBarcodeItem::Bar) {
            EXPECT_EQ(item.rect, QRect(item.rect.left(), 23, 7, 15));
        }
    EXPECT_EQ(tallBars, 2 + 6 * 2);
}

// ------------------------------------------------------------------- EAN

TEST(EanLayout, Ean13InTheSpaceGiven)
{
    TBarcodeLayoutInput in = Input(TBarCodeType::EAN13, "400638133393", 226, 100);
    in.autoSizing = false;
    const TBarcodeLayout l = LayoutBarcode(in);
    ASSERT_FALSE(l.tooSmall);
    EXPECT_EQ(l.module, 2);  // 226 div 113
    EXPECT_EQ(l.ownSize, QSize(-1, -1));
    // Background 113 modules by bar height (100 - 12m) + 11 modules.
    EXPECT_EQ(l.items.front().kind, TBarcodeItem::Space);
    EXPECT_EQ(l.items.front().rect, QRect(0, 0, 226, 76 + 22));
    // Left margin 11 modules, the modules doubled, the rest of the area light.
    std::vector<int> expected{22};
    const QString modules = EanModules("4006381333931");
    for (int i = 0; i < modules.size();) {
        int j = i;
        while (j < modules.size() && modules[j] == modules[i])
            ++j;
        expected.push_back(2 * (j - i));
        i = j;
    }
    expected.push_back(226 - 22 - 190);
    EXPECT_EQ(Runs(l, 40), expected);
    // Bars from one module down, bar height 76; guards 5 modules longer.
    EXPECT_EQ(Runs(l, 1).size(), 1u);
    // Below the bars only the guards: margin, three times bar, space, bar
    // with the light between, the rest.
    EXPECT_EQ(Runs(l, 77).size(), expected.size());
    EXPECT_EQ(Runs(l, 80).size(), 13u);
    EXPECT_EQ(Runs(l, 88).size(), 1u);
    // Digits: the first in the margin 5 modules in, the others at the left
    // edge of their seven modules, top one module above the bars' bottom.
    const auto texts = Texts(l);
    ASSERT_EQ(texts.size(), 13u);
    const int xs[] = {10, 28, 42, 56, 70, 84, 98, 122, 136, 150, 164, 178, 192};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(texts[i]->text, QString("4006381333931").mid(i, 1));
        EXPECT_EQ(texts[i]->rect.topLeft(), QPoint(xs[i], 76)) << i;
        EXPECT_EQ(texts[i]->fontHeight, 28);
    }
}

TEST(EanLayout, AutoSizingFollowsTheResolution)
{
    TBarcodeLayoutInput in = Input(TBarCodeType::EAN, "400638133393", 10, 10, 300);
    const TBarcodeLayout l = LayoutBarcode(in);
    EXPECT_EQ(l.module, 4);  // nearest(300 x 1.23 / 95)
    EXPECT_EQ(l.ownSize, QSize(113 * 4, 66 * 4));
    const auto texts = Texts(l);
    ASSERT_EQ(texts.size(), 12u);  // the first digit is not written
    EXPECT_EQ(texts[0]->rect.topLeft(), QPoint(7 * 4 + 3 * 4, 55 * 4));
    // A small magnification still gets the minimum module.
    in.magnification = 0.2;
    EXPECT_EQ(LayoutBarcode(in).module, 3);  // trunc(300 x 1.22 x 0.7 / 95) + 1
    in.magnification = 2.0;
    EXPECT_EQ(LayoutBarcode(in).module, 8);
    // EAN-8.
    in.text = "9638507";
    in.magnification = 1.0;
    const TBarcodeLayout e8 = LayoutBarcode(in);
    EXPECT_EQ(e8.module, 4);  // nearest(300 x 0.87 / 67)
    EXPECT_EQ(e8.ownSize, QSize(81 * 4, 66 * 4));
    EXPECT_EQ(e8.encodedText.toStdString(), "96385074");
    EXPECT_EQ(Texts(e8).size(), 8u);
}

TEST(EanLayout, UpcADigitsMoveOutwardsAndDown)
{
    TBarcodeLayoutInput in = Input(TBarCodeType::EAN13, "003600029145", 226, 100);
    in.autoSizing = false;
    in.densidadX = 10;
    in.densidadY = 10;
    const TBarcodeLayout l = LayoutBarcode(in);
    EXPECT_EQ(l.encodedText.toStdString(), "0036000291452");
    const auto texts = Texts(l);
    ASSERT_EQ(texts.size(), 13u);
    // Down 7 (0.7 mm), the first UPC digit 33 left (3.3 mm), the left half 8
    // left, the right half 8 right, the check digit 33 right.
    const int xs[] = {10, 28 - 33, 42 - 8, 56 - 8, 70 - 8, 84 - 8, 98 - 8,
                      122 + 8, 136 + 8, 150 + 8, 164 + 8, 178 + 8, 192 + 33};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(texts[i]->rect.topLeft(), QPoint(xs[i], 83)) << i;
    // Not a UPC: nothing moves.
    in.text = "400638133393";
    EXPECT_EQ(Texts(LayoutBarcode(in))[1]->rect.topLeft(), QPoint(28, 76));
}

TEST(EanLayout, TooSmall)
{
    TBarcodeLayoutInput in = Input(TBarCodeType::EAN13, "400638133393", 112, 100);
    in.autoSizing = false;
    EXPECT_TRUE(LayoutBarcode(in).tooSmall);  // no whole module
    in.availableWidth = 1000;
    for (const char* text : {"", "123456", "123456789", "12345678901234"}) {
        in.text = text;
        EXPECT_TRUE(LayoutBarcode(in).tooSmall) << text;
    }
}

// ------------------------------------------------------------------- FIM

TEST(FimLayout, EighteenElementsOfAThirtySecondInch)
{
    const TBarcodeLayout l = LayoutBarcode(Input(TBarCodeType::FIMA, "ignored", 0, 0, 300));
    EXPECT_EQ(l.module, 9);
    EXPECT_EQ(l.ownSize, QSize(150 + 9 + 2, 188));
    bool dark = false;
    EXPECT_EQ(Runs(l, 100, &dark), (std::vector<int>{9, 9, 9, 45, 9, 45, 9, 9, 9, 9}));
    EXPECT_TRUE(dark);
    EXPECT_EQ(Runs(l, 187).size(), 10u);
    EXPECT_EQ(LayoutBarcode(Input(TBarCodeType::FIMC, "", 0, 0, 300)).encodedText.toStdString(), "C");
}

}  // namespace
