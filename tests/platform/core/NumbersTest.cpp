/*
 * Checks the conversions between numbers and text in the Spanish form, with a decimal comma and a
 * dot between thousands. Two tables drive FloatToStr and FormatFloat, one test per row; the
 * parsers are tested with lists of good and bad texts. The Try functions report failure by
 * returning false, while StrToFloat and StrToInt throw EConvertError.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"

#include <gtest/gtest.h>
#include <ostream>
#include <limits>

namespace {

struct FloatText {
    double value;
    const char* text;
};
// googletest uses this to print a case by its value; without it the parameter would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& o, const FloatText& c) { return o << c.value; }

class FloatToStrCases : public ::testing::TestWithParam<FloatText> {};

TEST_P(FloatToStrCases, SpanishSeparators)
{
    ScopedFormatSettings keep;
    EXPECT_EQ(FloatToStr(GetParam().value).toStdString(), GetParam().text);
}

// Results keep at most 15 significant digits, so 0.1 + 0.2 gives "0,3" and a third stops after
// fifteen threes. 0.0001 is still written out, while 0.00001 becomes "1E-5"; at the other end 1E15
// is already in exponent form.
INSTANTIATE_TEST_SUITE_P(Values, FloatToStrCases,
                         ::testing::Values(FloatText{0, "0"}, FloatText{1.5, "1,5"}, FloatText{-2, "-2"},
                                           FloatText{0.1 + 0.2, "0,3"}, FloatText{1234567.25, "1234567,25"},
                                           FloatText{0.0001, "0,0001"}, FloatText{0.00001, "1E-5"},
                                           FloatText{0.0000015, "1,5E-6"}, FloatText{1e15, "1E15"},
                                           FloatText{123456789012345.0, "123456789012345"},
                                           FloatText{1.0 / 3, "0,333333333333333"}));

struct FormatFloatCase {
    // Semicolons split the template into parts for positive, negative and zero values; comma and
    // dot in it mark grouping and decimals whatever characters are printed.
    const char* format;
    double value;
    const char* text;
};
std::ostream& operator<<(std::ostream& o, const FormatFloatCase& c) { return o << c.format << " " << c.value; }

class FormatFloatCases : public ::testing::TestWithParam<FormatFloatCase> {};

TEST_P(FormatFloatCases, Templates)
{
    ScopedFormatSettings keep;
    const auto& c = GetParam();
    EXPECT_EQ(FormatFloat(c.format, c.value).toStdString(), c.text) << c.format << " " << c.value;
}

// Halves round away from zero: 0.5 gives "1" and -0.5 gives "-1". 1.005 must give "1,01" although
// the stored double is slightly smaller, so rounding the binary value directly would fail. A
// negative number that rounds to zero loses its sign, and 9.96 carries over into a new digit,
// "10,0".
INSTANTIATE_TEST_SUITE_P(
    Templates, FormatFloatCases,
    ::testing::Values(FormatFloatCase{"", 1234, "1234"}, FormatFloatCase{"0", 0.5, "1"},
                      FormatFloatCase{"0", -0.5, "-1"}, FormatFloatCase{"0.00", 1234, "1234,00"},
                      FormatFloatCase{"0.00", 1.005, "1,01"}, FormatFloatCase{"0.00", -0.001, "0,00"},
                      FormatFloatCase{"#.##", 0.5, ",5"}, FormatFloatCase{"#.##", 0, ""},
                      FormatFloatCase{"#,##0.00", 1234, "1.234,00"},
                      FormatFloatCase{"#,##0.00", -1234567.891, "-1.234.567,89"},
                      FormatFloatCase{"#,###.##", 1234.5, "1.234,5"},
                      FormatFloatCase{"#,##0.00;(#,##0.00)", -1234, "(1.234,00)"},
                      FormatFloatCase{"#,##0.00;;Zero", 0, "Zero"},
                      FormatFloatCase{"0.000E+00", 1234, "1,234E+03"},
                      FormatFloatCase{"0.000E+00", 0.5, "5,000E-01"}, FormatFloatCase{"#.###E-0", 1234, "1,234E3"},
                      FormatFloatCase{"#.###E-0", 0, "0E0"}, FormatFloatCase{"0.00 €", 3.456, "3,46 €"},
                      FormatFloatCase{"'Total: '#,##0", 1999.6, "Total: 2.000"},
                      FormatFloatCase{"000", 7, "007"}, FormatFloatCase{"0.0", 9.96, "10,0"}));

TEST(Numbers, StrToFloat)
{
    ScopedFormatSettings keep;
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(" 1,5 ", v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_TRUE(TryStrToFloat("-2,5E2", v));
    EXPECT_DOUBLE_EQ(v, -250);
    EXPECT_TRUE(TryStrToFloat(",5", v));
    EXPECT_DOUBLE_EQ(v, 0.5);
    // The dot separates thousands and is refused on input, so "1.5" fails and is not read as 15.
    for (const char* bad : {"", "1.5", "1.234,5", "abc", "1,5x", "E5", "1E", ","})
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_THROW(StrToFloat("x"), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloatDef("x", 7), 7);
    // Settings passed as an argument apply to that call, with no change to the shared ones.
    TFormatSettings dot;
    dot.DecimalSeparator = '.';
    EXPECT_TRUE(TryStrToFloat("1.5", v, dot));
    EXPECT_DOUBLE_EQ(v, 1.5);
    // Huge texts and overflow are not numbers, never a crash.
    EXPECT_FALSE(TryStrToFloat("1E999", v));
    EXPECT_FALSE(TryStrToFloat(QString(100000, '9') + "x", v));
}

TEST(Numbers, StrToInt)
{
    int v = 0;
    EXPECT_TRUE(TryStrToInt(" 42", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(TryStrToInt("-2147483648", v));
    EXPECT_EQ(v, std::numeric_limits<int>::min());
    EXPECT_TRUE(TryStrToInt("$FF", v));
    EXPECT_EQ(v, 255);
    EXPECT_TRUE(TryStrToInt("0x10", v));
    EXPECT_EQ(v, 16);
    // A leading space is accepted but a trailing one is not, unlike in TryStrToFloat. 2147483648
    // is one above the largest int.
    for (const char* bad : {"", "2147483648", "42 ", "4 2", "1,5", "-", "x1"})
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    qint64 big = 0;
    EXPECT_TRUE(TryStrToInt64("9223372036854775807", big));
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
    // A try block and not EXPECT_THROW, because the message is checked too; FAIL ends the test if
    // nothing was thrown.
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message.toStdString(), "'abc' is not a valid integer value");
    }
}

}  // namespace
