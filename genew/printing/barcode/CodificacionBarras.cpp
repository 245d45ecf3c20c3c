/*
 * Turns texts into bar patterns with constant tables, keeping no state between calls. For EAN,
 * ITF-14, POSTNET and Interleaved 2 of 5 the work has two steps: a text function adds check digits
 * or padding, then a pattern function looks up the characters. Those pattern functions neither add
 * nor verify check digits, so callers run the text step first. Code 128 differs: Code128Values
 * picks the character sets and adds its own check value, and Code128SymbolWidths turns the values
 * into widths. Characters that cannot be encoded give a neutral pattern or an empty result.
 */
#include "genew/printing/barcode/CodificacionBarras.h"

namespace barcode {

bool AllDigits(const QString& text)
{
    // Without this test the loop would find nothing wrong in an empty text and return true.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

int Gs1CheckDigit(const QString& digits)
{
    int sum = 0;
    int weight = 3;
    // Going from the right gives the last digit weight 3 whatever the length, so one function
    // serves 7, 12 and 13 digits.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += (digits[i].unicode() - '0') * weight;
        // Switches between 3 and 1.
        weight = 4 - weight;
    }
    // The outer modulo turns 10 into 0: "1234567" sums to 60, so its check digit is 0 and not 10.
    return (10 - sum % 10) % 10;
}

namespace {

QString Repeat(QChar c, int n) { return QString(n, c); }

// Nine bits per character, most significant first, 1 = wide; bars and spaces
// alternate starting with a bar.
constexpr char kCode39Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
// Entries follow the order of kCode39Alphabet, and Code39Character uses a position in one as the
// index into the other, so both must change together.
constexpr unsigned short kCode39Bits[] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064,  // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C,  // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,  // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0,                              // U-Z
    0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A, 0x094};               // - . blank $ / + % *

// Two of five wide, 1 = wide.
constexpr const char* k2Of5[] = {"00110", "10001", "01001", "11000", "00101",
                                 "10100", "01100", "00011", "10010", "01010"};

// Indexed by symbol value, which is why the start values 103 to 105 are the last three entries and
// Code128Widths stops at 105.
constexpr const char* kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};

// Two tall of five, 1 = tall.
constexpr const char* kPostnet[] = {"11000", "00011", "00101", "00110", "01001",
                                    "01010", "01100", "10001", "10010", "10100"};

// EAN sets A (odd parity), B (even parity) and C (right half).
constexpr const char* kEanA[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char* kEanB[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                 "0111001", "0000101", "0010001", "0001001", "0010111"};
// Each entry is the set A entry with dark and light swapped, and read backwards it is the set B
// entry. A change in one table must be carried into the other two.
constexpr const char* kEanC[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                 "1001110", "1010000", "1000100", "1001000", "1110100"};
// Sets of digits 2 to 7 of an EAN-13 by its first digit.
constexpr const char* kEanParity[] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

int DigitAt(const QString& text, int i)  // -1 when missing or not a digit
{
    // The range is tested first so that text[i] is never read outside the text.
    if (i < 0 || i >= text.size() || !IsDigit(text[i]))
        return -1;
    return text[i].unicode() - '0';
}

QString EanDigit(const QString& text, int i, const char* const* set)
{
    // Seven light modules stand in for a bad digit, so the symbol keeps its length and the guards
    // stay where EanGuardModule expects them.
    const int d = DigitAt(text, i);
    return d < 0 ? Repeat('0', 7) : QString::fromLatin1(set[d]);
}

}  // namespace

// ---------------------------------------------------------------- Code 39

bool Code39Character(QChar c, QString& elements)
{
    // The range test comes before the narrowing to char; without it U+0141 would be cut to 0x41
    // and pass as "A". The size minus one leaves out the terminating zero.
    const char* p = c.unicode() < 128 && c.unicode() != 0
                        ? std::char_traits<char>::find(kCode39Alphabet, sizeof kCode39Alphabet - 1,
                                                       char(c.unicode()))
                        : nullptr;
    if (!p) {
        elements = Repeat('n', 9);
        return false;
    }
    const unsigned bits = kCode39Bits[p - kCode39Alphabet];
    elements.clear();
    // "A" is at position 10, whose bits 0x109 are 100001001, giving "wnnnnwnnw".
    for (int b = 8; b >= 0; --b)
        elements += (bits >> b) & 1 ? 'w' : 'n';
    return true;
}

QString Code39Elements(const QString& text)
{
    QString out;
    QString one;
    const QString full = QLatin1Char('*') + text + QLatin1Char('*');
    for (QChar c : full) {
        Code39Character(c, one);
        out += one;
        // Nine elements begin and end with a bar, so this narrow space lets the next character
        // start with a bar again. "AB" gives four characters and 40 elements.
        out += 'n';
    }
    return out;
}

// ---------------------------------------------------- Interleaved 2 of 5

QString Interleaved2Of5Text(const QString& text)
{
    // The pattern is built from pairs, so an odd last digit would otherwise be dropped: "123"
    // becomes "0123".
    return text.size() % 2 ? QLatin1Char('0') + text : text;
}

QString Interleaved2Of5Elements(const QString& text)
{
    QString out = QStringLiteral("nnnn");
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int a = DigitAt(text, int(i));
        const int b = DigitAt(text, int(i + 1));
        for (int k = 0; k < 5; ++k) {
            // The first digit of a pair sets the bars and the second the spaces between them. "12"
            // merges 10001 and 01001 into "wnnwnnnnww".
            out += a >= 0 && k2Of5[a][k] == '1' ? 'w' : 'n';
            out += b >= 0 && k2Of5[b][k] == '1' ? 'w' : 'n';
        }
    }
    out += QStringLiteral("wnn");
    return out;
}

QString Itf14Text(const QString& text)
{
    if (text.size() <= 11)
        return QString();
    QString t = text;
    // The order matters, because twelve digits go through both steps: "123456789012" gets check
    // digit 8, is then 13 long and becomes "01234567890128". Twelve characters that are not all
    // digits stay as they are.
    if (t.size() == 12 && AllDigits(t))
        t += QChar('0' + Gs1CheckDigit(t));
    if (t.size() == 13)
        t.prepend(QLatin1Char('0'));
    return t;
}

// ---------------------------------------------------- Code 128 and EAN-128

QVector<int> Code128Values(const QString& text, bool ean128)
{
    const int n = int(text.size());
    for (QChar c : text)
        if (c.unicode() > 127)
            return {};
    auto code = [&](int i) { return int(text[i].unicode()); };
    // nextSpecial[i]: the first position from i holding a character below 32
    // or from 96 on, n when there is none; it decides between sets A and B.
    QVector<int> nextSpecial(n + 1, n);
    // Filled from the right in one pass. The extra entry at n lets prefersB(i + 1) be asked at the
    // last character.
    for (int i = n - 1; i >= 0; --i)
        nextSpecial[i] = code(i) < 32 || code(i) >= 96 ? i : nextSpecial[i + 1];
    // Characters below 32 exist only in set A and those from 96 on only in set B; the rest are in
    // both. The next special character therefore decides, and B is taken when none follows.
    auto prefersB = [&](int i) { return nextSpecial[i] == n || code(nextSpecial[i]) >= 96; };
    auto digit = [&](int i) { return i < n && IsDigit(text[i]); };
    // Set C packs two digits into one value, and four digits in a row are required before it is
    // used. digit() is false past the end, so a short tail cannot read outside the text.
    auto digitRun = [&](int i) { return digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3); };

    enum Set { A, B, C } set;
    QVector<int> v;
    // An empty text ends in the set B branch and gives the start value, FNC1 if asked for, and the
    // check.
    if (digitRun(0)) {
        set = C;
        v << Code128StartC;
    } else if (prefersB(0)) {
        set = B;
        v << Code128StartB;
    } else {
        set = A;
        v << Code128StartA;
    }
    if (ean128)
        v << Code128Fnc1;

    int i = 0;
    while (i < n) {
        if (digitRun(i)) {
            if (set != C) {
                v << Code128CodeC;
                set = C;
            }
            // An odd digit at the end of a run is left for set A or B. "12345" gives start 105,
            // then 12 and 34, code B 100 and 21 for the "5"; the check is 569 % 103 = 54.
            while (digit(i) && digit(i + 1)) {
                v << (code(i) - '0') * 10 + (code(i + 1) - '0');
                i += 2;
            }
            continue;
        }
        const Set want = prefersB(i) ? B : A;
        if (want != set) {
            v << (want == B ? Code128CodeB : Code128CodeA);
            set = want;
        }
        if (set == B) {
            while (i < n && !digitRun(i)) {
                const int c = code(i);
                if (c >= 32) {
                    v << c - 32;
                } else if (prefersB(i + 1)) {
                    // Shift borrows a single character from set A, used when no further control
                    // character comes before the next one from 96 on. A tab between "a" and "b"
                    // becomes 98 and 73, and set B stays active.
                    v << Code128Shift << c + 64;
                } else {
                    // Leaving without advancing i cannot loop forever: the outer loop then wants A
                    // for this same character and switches.
                    break;  // the next run is in A
                }
                ++i;
            }
        } else {
            while (i < n && !digitRun(i)) {
                const int c = code(i);
                if (c < 96) {
                    // Set A puts 32 to 95 at values 0 to 63 and the control characters 0 to 31 at
                    // 64 to 95.
                    v << (c >= 32 ? c - 32 : c + 64);
                } else if (!prefersB(i + 1)) {
                    v << Code128Shift << c - 32;
                } else {
                    break;  // the next run is in B
                }
                ++i;
            }
        }
    }

    // The start value counts once, like the value at position 1; later values are weighted by
    // their position. The wide type keeps long texts from overflowing the sum.
    long long sum = v[0];
    for (int k = 1; k < v.size(); ++k)
        sum += (long long)v[k] * k;
    v << int(sum % 103);
    return v;
}

QString Code128Widths(int value)
{
    return value >= 0 && value <= 105 ? QString::fromLatin1(kCode128[value]) : QString();
}

QString Code128StopWidths() { return QStringLiteral("2331112"); }

QString Code128SymbolWidths(const QVector<int>& values)
{
    // Six widths per value end with a space, so the next value starts with a bar; the seventh
    // width of the stop closes the symbol with a bar. A value outside 0 to 105 adds nothing.
    QString out;
    for (int v : values)
        out += Code128Widths(v);
    return out + Code128StopWidths();
}

// --------------------------------------------------------------- POSTNET

int PostnetExpectedDigits(TBarCodeType type, const QString& text)
{
    switch (type) {
    case TBarCodeType::PostnetZip:
        return 5;
    case TBarCodeType::PostNetZipPlus4:
        return 9;
    case TBarCodeType::Postnet11:
        return 11;
    default:
        // Only the check digit depends on this: texts of 6 to 9 characters
        // get one with 9 as with 11.
        return text.size() < 6 ? 5 : text.size() <= 9 ? 9 : 11;
    }
}

QString PostnetText(TBarCodeType type, const QString& text)
{
    if (text.isEmpty())
        return QString();
    // A text longer than expected is taken to carry its check digit already, so six characters
    // with PostnetZip come back unchanged.
    if (PostnetExpectedDigits(type, text) < text.size())
        return text;
    // Characters that are not digits stay in the text but add nothing to the sum. "12345" sums to
    // 15, so it becomes "123455".
    int sum = 0;
    for (QChar c : text)
        if (IsDigit(c))
            sum += c.unicode() - '0';
    return text + QChar('0' + (10 - sum % 10) % 10);
}

QString PostnetBars(const QString& text)
{
    // A text of six characters gives 2 + 6 * 5 = 32 bars, frame bars included.
    QString out = QStringLiteral("T");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int d = DigitAt(text, int(i));
        for (int k = 0; k < 5; ++k)
            out += d >= 0 && kPostnet[d][k] == '1' ? 'T' : 'S';
    }
    return out + QLatin1Char('T');
}

// ---------------------------------------------------- EAN-13, EAN-8, UPC-A

int EanKind(const QString& text)
{
    switch (text.size()) {
    case 12:
    case 13:
        return 13;
    case 7:
    case 8:
        return 8;
    default:
        return 0;
    }
}

QString EanText(const QString& text)
{
    if ((text.size() == 12 || text.size() == 7) && AllDigits(text))
        return text + QChar('0' + Gs1CheckDigit(text));
    return text;
}

QString EanModules(const QString& text)
{
    // The kind depends on length alone, so a 12-character text that skipped EanText is still laid
    // out as EAN-13, with light modules for its missing last digit.
    const int kind = EanKind(text);
    if (kind == 0)
        return QString();
    QString out = QStringLiteral("101");
    if (kind == 13) {
        // A first character that is not a digit has no parity of its own:
        // the left half is then all set A, as for a leading 0.
        const int first = std::max(DigitAt(text, 0), 0);
        // The first digit has no modules of its own; it shows in the choice of sets for the next
        // six. A leading 4 uses A, B, A, A, B, B.
        for (int i = 1; i <= 6; ++i)
            out += EanDigit(text, i, kEanParity[first][i - 1] == 'A' ? kEanA : kEanB);
        out += QStringLiteral("01010");
        for (int i = 7; i <= 12; ++i)
            out += EanDigit(text, i, kEanC);
    } else {
        for (int i = 0; i < 4; ++i)
            out += EanDigit(text, i, kEanA);
        out += QStringLiteral("01010");
        for (int i = 4; i < 8; ++i)
            out += EanDigit(text, i, kEanC);
    }
    return out + QStringLiteral("101");
}

bool EanGuardModule(int kind, int i)
{
    // For EAN-13 the guards are modules 0 to 2, 45 to 49 and 92 to 94; for EAN-8 they are 0 to 2,
    // 31 to 35 and 64 to 66. A kind other than 13 is measured as EAN-8.
    const int half = kind == 13 ? 42 : 28;
    const int total = 3 + half + 5 + half + 3;
    return i < 3 || (i >= 3 + half && i < 8 + half) || (i >= total - 3 && i < total);
}

// ------------------------------------------------------------ FIM A, B, C

QString FimPositions(TBarCodeType type)
{
    // These three patterns read the same from either end, so an accidental change on one side
    // breaks the symmetry.
    switch (type) {
    case TBarCodeType::FIMA:
        return QStringLiteral("110010011");
    case TBarCodeType::FIMB:
        return QStringLiteral("101101101");
    case TBarCodeType::FIMC:
        return QStringLiteral("110101011");
    default:
        return QString();
    }
}

}  // namespace barcode
