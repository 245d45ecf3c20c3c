// Bar patterns and check digits of every symbology, without pixels.
#include "genew/printing/barcode/CodificacionBarras.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

using namespace barcode;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Code 39 characters as the standard table gives them ('w' wide), bar first.
constexpr const char* kStar = "nwnnwnwnn";

TEST(Code39Encoding, StartTextStopWithNarrowGaps)
{
    // * A * : every character followed by a narrow inter-character space.
    EXPECT_EQ(S(Code39Elements("A")), std::string(kStar) + "n" + "wnnnnwnnw" + "n" + kStar + "n");
    const struct {
        char c;
        const char* elements;
    } table[] = {{'0', "nnnwwnwnn"}, {'9', "nnwwnnwnn"}, {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"},
                 {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"}, {'/', "nwnwnnnwn"},
                 {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', kStar}};
    for (const auto& row : table) {
        QString e;
        EXPECT_TRUE(Code39Character(QChar(row.c), e)) << row.c;
        EXPECT_EQ(S(e), row.elements) << row.c;
        EXPECT_EQ(e.count('w'), 3) << row.c;
    }
}

TEST(Code39Encoding, CharactersOutsideTheSetAreNineNarrowElements)
{
    for (QChar c : QString::fromUtf8("abz\t#ñ€")) {
        QString e;
        EXPECT_FALSE(Code39Character(c, e)) << int(c.unicode());
        EXPECT_EQ(S(e), "nnnnnnnnn");
    }
    // Nothing is upper-cased: "a" is not "A".
    EXPECT_EQ(S(Code39Elements("a").mid(10, 9)), "nnnnnnnnn");
}

TEST(Interleaved2Of5Encoding, OddTextGetsALeadingZeroAndDigitsInterleave)
{
    EXPECT_EQ(S(Interleaved2Of5Text("123")), "0123");
    EXPECT_EQ(S(Interleaved2Of5Text("1234")), "1234");
    // Start nnnn; 0 (nnwwn) in the bars with 1 (wnnnw) in the spaces; 2
    // (nwnnw) with 3 (wwnnn); stop wnn.
    EXPECT_EQ(S(Interleaved2Of5Elements("0123")), "nnnn" "nwnnwnwnnw" "nwwwnnnnwn" "wnn");
    // A non-digit has five narrow elements.
    EXPECT_EQ(S(Interleaved2Of5Elements("X7")), "nnnn" "nnnnnnnwnw" "wnn");
}

struct TextCase {
    const char* input;
    const char* expected;
    friend std::ostream& operator<<(std::ostream& os, const TextCase& c) { return os << c.input; }
};

TEST(Itf14Encoding, CheckDigitAndPadding)
{
    const TextCase cases[] = {
        {"123456789012", "01234567890128"},    // twelve digits: check digit, then the leading zero
        {"1234567890128", "01234567890128"},   // thirteen: only the zero
        {"12345678901234", "12345678901234"},  // fourteen: as it is
        {"12345678901A", "12345678901A"},      // twelve, not all digits: no check digit
        {"12345678901", ""},                   // eleven or fewer: too small
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(Itf14Text(c.input)), c.expected) << c;
}

TEST(Gs1Check, KnownCheckDigits)
{
    EXPECT_EQ(Gs1CheckDigit("400638133393"), 1);
    EXPECT_EQ(Gs1CheckDigit("9638507"), 4);
    EXPECT_EQ(Gs1CheckDigit("03600029145"), 2);
    EXPECT_EQ(Gs1CheckDigit("123456789012"), 8);
    EXPECT_EQ(Gs1CheckDigit("000000000000"), 0);
}

// ---------------------------------------------------------------- Code 128

struct Code128Case {
    const char* name;
    QString text;
    bool ean128;
    std::vector<int> values;  // start ... check
    friend std::ostream& operator<<(std::ostream& os, const Code128Case& c) { return os << c.name; }
};

class Code128Encoding : public ::testing::TestWithParam<Code128Case> {};

TEST_P(Code128Encoding, Values)
{
    const auto& c = GetParam();
    const QVector<int> v = Code128Values(c.text, c.ean128);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, Code128Encoding,
    ::testing::Values(
        // Starts in B, CODE C for the digit run.
        Code128Case{"ABC123456", "ABC123456", false, {104, 33, 34, 35, 99, 12, 34, 56, 23}},
        // A text that begins with a digit run starts in C.
        Code128Case{"1234AB", "1234AB", false, {105, 12, 34, 100, 33, 34, 66}},
        // Lower case stays in B without SHIFT.
        Code128Case{"abc", "abc", false, {104, 65, 66, 67, 90}},
        // A control character between lower-case letters: one SHIFT.
        Code128Case{"a-tab-b", QString("a\tb"), false, {104, 65, 98, 73, 66, 24}},
        // Control characters first and no lower case: start A.
        Code128Case{"tab-AB", QString("\tAB"), false, {103, 73, 33, 34, 35}},
        // A B run ends at a control character followed by more control: CODE A.
        Code128Case{"ab-tab-lf", QString("ab\t\n"), false, {104, 65, 66, 101, 73, 74, 30}},
        // An A run shifts for a lower-case letter when control follows it.
        Code128Case{"tab-a-lf", QString("\ta\n"), false, {103, 73, 98, 65, 74, 39}},
        // An A run ends at a lower-case letter that B follows: CODE B.
        Code128Case{"tab-ab", QString("\tab"), false, {103, 73, 100, 65, 66, 11}},
        // An odd last digit after a run goes back to B.
        Code128Case{"12345", "12345", false, {105, 12, 34, 100, 21, 54}},
        // Three digits are no run.
        Code128Case{"A123", "A123", false, {104, 33, 17, 18, 19, 95}},
        // EAN-128: FNC1 right after the start, counted in the check.
        Code128Case{"EAN128", "0112345678901231", true, {105, 102, 1, 12, 34, 56, 78, 90, 12, 31, 74}},
        Code128Case{"EAN128-letters", "10AB", true, {104, 102, 17, 16, 33, 34, 75}},
        // Empty: start and check only.
        Code128Case{"empty", "", false, {104, 1}},
        // Above 127 neither set encodes: nothing.
        Code128Case{"latin1", QString::fromUtf8("Año"), false, {}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return n;
    });

TEST(Code128Table, EveryPatternIsElevenModulesWithEvenBars)
{
    std::set<std::string> seen;
    for (int v = 0; v <= 105; ++v) {
        const QString w = Code128Widths(v);
        ASSERT_EQ(w.size(), 6) << v;
        int all = 0, bars = 0;
        for (int i = 0; i < 6; ++i) {
            all += w[i].unicode() - '0';
            if (i % 2 == 0)
                bars += w[i].unicode() - '0';
        }
        EXPECT_EQ(all, 11) << v;
        EXPECT_EQ(bars % 2, 0) << v;
        EXPECT_TRUE(seen.insert(S(w)).second) << v;
    }
    EXPECT_EQ(S(Code128StopWidths()), "2331112");
    EXPECT_EQ(S(Code128SymbolWidths({104, 1})), "211214" "222122" "2331112");
    EXPECT_TRUE(Code128Widths(106).isEmpty());
}

// ----------------------------------------------------------------- POSTNET

struct PostnetCase {
    TBarCodeType type;
    const char* input;
    const char* expected;
    friend std::ostream& operator<<(std::ostream& os, const PostnetCase& c)
    {
        return os << int(c.type) << ":" << c.input;
    }
};

TEST(PostnetEncoding, CheckDigitByExpectedLength)
{
    const PostnetCase cases[] = {
        {TBarCodeType::PostnetZip, "12345", "123455"},
        {TBarCodeType::PostnetZip, "123456", "123456"},  // longer than 5: no check digit
        {TBarCodeType::PostNetZipPlus4, "123456789", "1234567895"},
        {TBarCodeType::Postnet11, "12345", "123455"},
        {TBarCodeType::Postnet11, "12345678901", "123456789014"},
        {TBarCodeType::PostNet, "12345", "123455"},
        {TBarCodeType::PostNet, "123456789", "1234567895"},
        {TBarCodeType::PostNet, "12345678901", "123456789014"},
        {TBarCodeType::PostNet, "123456789012", "123456789012"},
        {TBarCodeType::PostNet, "", ""},
        {TBarCodeType::PostNet, "1A3", "1A36"},  // only digits count
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(PostnetText(c.type, c.input)), c.expected) << c;
}

TEST(PostnetEncoding, FrameBarsAndTwoTallOfFive)
{
    EXPECT_EQ(S(PostnetBars("1234567890")), "T"
                                             "SSSTT" "SSTST" "SSTTS" "STSST" "STSTS"
                                             "STTSS" "TSSST" "TSSTS" "TSTSS" "TTSSS"
                                             "T");
    EXPECT_EQ(S(PostnetBars("X")), "TSSSSST");
}

// ------------------------------------------------------------------- EAN

struct EanCase {
    const char* name;
    const char* input;
    const char* text;
    const char* modules;
    friend std::ostream& operator<<(std::ostream& os, const EanCase& c) { return os << c.name; }
};

TEST(EanEncoding, ModulesAndCheckDigits)
{
    const EanCase cases[] = {
        {"EAN-13 of twelve digits", "400638133393", "4006381333931",
         "10100011010100111010111101111010001001011001101010100001010000101000010111010010000101100110101"},
        {"EAN-13 keeps a given check digit", "4006381333930", "4006381333930",
         "10100011010100111010111101111010001001011001101010100001010000101000010111010010000101110010101"},
        {"EAN-8 of seven digits", "9638507", "96385074",
         "1010001011010111101111010110111010101001110111001010001001011100101"},
        {"UPC-A as EAN-13 with a leading 0", "003600029145", "0036000291452",
         "10100011010111101010111100011010001101000110101010110110011101001100110101110010011101101100101"},
        {"non-digit draws light modules", "96385X74", "96385X74",
         "1010001011010111101111010110111010101001110" "0000000" "10001001011100101"},
    };
    for (const auto& c : cases) {
        const QString text = EanText(c.input);
        EXPECT_EQ(S(text), c.text) << c;
        EXPECT_EQ(S(EanModules(text)), c.modules) << c;
    }
}

TEST(EanEncoding, KindByLength)
{
    const struct {
        int length;
        int kind;
    } table[] = {{0, 0}, {6, 0}, {7, 8}, {8, 8}, {9, 0}, {11, 0}, {12, 13}, {13, 13}, {14, 0}};
    for (const auto& row : table)
        EXPECT_EQ(EanKind(QString(row.length, '1')), row.kind) << row.length;
    EXPECT_TRUE(EanModules("123456").isEmpty());
    // Twelve characters that are not all digits keep their length: the
    // missing thirteenth draws light modules.
    EXPECT_EQ(S(EanText("40063813339X")), "40063813339X");
    EXPECT_EQ(S(EanModules("40063813339X").right(10)), "0000000101");
}

TEST(EanEncoding, Guards)
{
    std::string guards;
    for (int i = 0; i < 95; ++i)
        guards += EanGuardModule(13, i) ? 'g' : '.';
    EXPECT_EQ(guards, "ggg" + std::string(42, '.') + "ggggg" + std::string(42, '.') + "ggg");
    EXPECT_TRUE(EanGuardModule(8, 31));
    EXPECT_TRUE(EanGuardModule(8, 35));
    EXPECT_FALSE(EanGuardModule(8, 36));
}

TEST(FimEncoding, BarPositions)
{
    EXPECT_EQ(S(FimPositions(TBarCodeType::FIMA)), "110010011");
    EXPECT_EQ(S(FimPositions(TBarCodeType::FIMB)), "101101101");
    EXPECT_EQ(S(FimPositions(TBarCodeType::FIMC)), "110101011");
    EXPECT_TRUE(FimPositions(TBarCodeType::Code39).isEmpty());
}

}  // namespace
