/*
 * Turns numbers into text and text into numbers, with the separators taken from a TFormatSettings.
 * On the way out, toDecimal reduces a double to at most 15 decimal digits and an exponent;
 * FloatToStr lays these out directly, while FormatFloat picks a section of the template and
 * formatSection rounds the digits and fits them into it. On the way in, TryStrToFloat and
 * TryStrToInt64 do the parsing and report failure by returning false. The remaining conversions
 * wrap those two, adding a range check, an EConvertError or a default.
 */
#include "platform/core/Numbers.h"

#include "platform/core/Exceptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The value as decimal digits (no leading zeros, at most 15) and the position
// of the decimal point: value = 0.d1d2d3... * 10^exponent.
struct Decimal {
    bool negative = false;
    QString digits;  // empty for zero
    // 1234.5 is held as "12345" with exponent 4, and 0.05 as "5" with exponent -1.
    int exponent = 0;
};

Decimal toDecimal(double v, int significant = 15)
{
    Decimal d;
    // Zero, NaN and the infinities all come back without digits, so callers must sort out the
    // non-finite values beforehand or they would print as zero.
    if (v == 0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    char buf[64];
    // %e writes one digit before the point, hence the minus one. Fifteen digits drop the noise of
    // binary fractions: 0.1 + 0.2 comes out as 3 followed by zeros.
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(v));
    // buf: d.ddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    int e = s.indexOf(QLatin1Char('e'));
    QString mant = s.left(e);
    mant.remove(QLatin1Char('.'));
    int exp10 = s.mid(e + 1).toInt();
    // Without trailing zeros the length of digits tells how many are significant, which the
    // rounding and the layout code depend on.
    while (mant.endsWith(QLatin1Char('0')))
        mant.chop(1);
    d.digits = mant;
    // printf puts the point after the first digit and Decimal puts it before, so the exponent is
    // one higher.
    d.exponent = exp10 + 1;
    return d;
}

// Rounds the digits (half away from zero) so that at most `decimals` digits
// stand after the decimal point.
void roundDecimals(Decimal& d, int decimals)
{
    // Works on the decimal digits and not on the double, so 1.005 to two decimals keeps 3 of
    // "1005", sees the 5 and gives 1.01, although the stored binary value lies slightly below
    // 1.005.
    int keep = d.exponent + decimals;  // digits to keep
    if (keep >= d.digits.size())
        return;
    // The first digit lies beyond the place that decides the rounding: 0.001 to one decimal gives
    // -1 and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // keep may be 0 here. For 0.06 to one decimal the 6 is the deciding digit, nothing is left
    // after truncating, and the carry below makes it 0.1.
    bool up = d.digits[keep] >= QLatin1Char('5');
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == QLatin1Char('9')) {
            d.digits[i] = QLatin1Char('0');
            --i;
        }
        // The carry ran past the first digit: 9.996 to two decimals goes from "999" to "000" and
        // then "1000" with the exponent raised from 1 to 2, that is 10.
        if (i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            d.exponent += 1;
        } else {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        }
    }
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
}

QString groupThousands(const QString& intDigits, QChar sep)
{
    QString r;
    int n = intDigits.size();
    for (int i = 0; i < n; ++i) {
        // Counts the digits still to come: "1234567" gets a separator before the 2 and before the
        // 5, and the first test prevents one in front.
        if (i > 0 && (n - i) % 3 == 0)
            r += sep;
        r += intDigits[i];
    }
    return r;
}

// One section of a format template, already split from its neighbours.
QString formatSection(const QString& section, double value, const TFormatSettings& fs, bool signInFront)
{
    // Read the template: where the digit places are, the decimal point, the
    // thousands flag and the scientific part; literals stay where they are.
    int firstDigit = -1, lastDigit = -1, decimalPos = -1;
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool thousands = false;
    int sciPos = -1;
    QString sciSign;
    int sciDigits = 0;
    const int n = section.size();
    for (int i = 0; i < n; ++i) {
        QChar c = section[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = section.indexOf(c, i + 1);
            // A quote left open runs to the end of the section.
            i = j < 0 ? n : j;
            continue;
        }
        // After the exponent no more digit places are read, but quotes are still skipped above.
        if (sciPos >= 0)
            continue;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            if (decimalPos < 0) {
                // Zeros alone set the least number of integer digits. Integer digits are not cut
                // to fit, so "0" shows 1234 in full.
                if (c == QLatin1Char('0'))
                    ++intZeros;
            } else if (c == QLatin1Char('0')) {
                // A zero after some # makes those places compulsory as well: ".#0" asks for two
                // decimals.
                fracZeros = fracZeros + fracHashes + 1;
                fracHashes = 0;
            } else {
                ++fracHashes;
            }
        } else if (c == QLatin1Char('.') && decimalPos < 0) {
            decimalPos = i;
            // In ".00" the number's place in the template begins at the point itself.
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        } else if (c == QLatin1Char(',')) {
            if (decimalPos < 0)
                thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n &&
                   (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            // An E counts as an exponent if a sign follows; in "0 Euros" it stays a literal.
            sciPos = i;
            sciSign = section[i + 1];
            int j = i + 2;
            while (j < n && section[j] == QLatin1Char('0')) {
                ++sciDigits;
                ++j;
            }
            // Takes the mark, the sign and the zeros into the span the number replaces, so they
            // are not repeated as literals.
            lastDigit = j - 1;
        }
    }
    // This lets a section for zero show a word or a dash where the number would be.
    if (firstDigit < 0) {
        // No digit places at all: the template is only literals.
        QString r;
        for (int i = 0; i < n; ++i) {
            QChar c = section[i];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                int j = section.indexOf(c, i + 1);
                if (j < 0)
                    j = n;
                r += section.mid(i + 1, j - i - 1);
                i = j;
            } else {
                r += c;
            }
        }
        return r;
    }
    int decimals = fracZeros + fracHashes;
    double absValue = std::fabs(value);

    QString number;
    if (sciPos >= 0) {
        Decimal d = toDecimal(absValue);
        int intPlaces = std::max(1, intZeros + 0);
        // With "0.00E+00", 1234.5 has exponent 4 and one integer place, so 3 is shown and the
        // digits are read as 1.2345, which rounds to 1.23E+03.
        int exp = d.digits.isEmpty() ? 0 : d.exponent - intPlaces;
        // Round to the digits shown: intPlaces + decimals significant.
        Decimal r = d;
        r.exponent = intPlaces;
        roundDecimals(r, decimals);
        // 9.996 with the same template rounds to 10.00, so the mantissa goes back to one integer
        // place and the exponent rises: 1.00E+01.
        if (!r.digits.isEmpty() && r.exponent > intPlaces) {  // rounding carried a digit
            exp += 1;
            r.exponent = intPlaces;
        }
        QString all = r.digits;
        // The padding restores zeros that were trimmed from the digits, and gives zero its "0".
        QString ip = all.left(intPlaces).leftJustified(intPlaces, QLatin1Char('0'));
        QString fp = all.mid(intPlaces);
        while (fp.size() < fracZeros)
            fp += QLatin1Char('0');
        number = ip;
        if (!fp.isEmpty())
            number += fs.DecimalSeparator + fp;
        // The zeros in the template are a minimum width; a longer exponent is shown whole.
        QString es = QString::number(std::abs(exp)).rightJustified(std::max(1, sciDigits), QLatin1Char('0'));
        number += section.mid(sciPos, 1);
        if (exp < 0)
            number += QLatin1Char('-');
        else if (sciSign == QLatin1String("+"))
            number += QLatin1Char('+');
        number += es;
    } else {
        Decimal d = toDecimal(absValue);
        roundDecimals(d, decimals);
        QString ip, fp;
        if (!d.digits.isEmpty()) {
            if (d.exponent > 0) {
                // Puts back the zeros trimmed from whole numbers: "1" with exponent 3 is 100.
                ip = d.digits.left(d.exponent).leftJustified(d.exponent, QLatin1Char('0'));
                fp = d.digits.mid(d.exponent);
            } else {
                // For values below 0.1 the zeros after the point are implied by the exponent: "5"
                // with -1 gives "05".
                fp = QString(-d.exponent, QLatin1Char('0')) + d.digits;
            }
        }
        // Without a zero in the integer part nothing is added, so "#.##" shows 0.5 with no digit
        // before the separator.
        while (ip.size() < intZeros)
            ip.prepend(QLatin1Char('0'));
        while (fp.size() < fracZeros)
            fp += QLatin1Char('0');
        // Comes after the padding, so added zeros are grouped too: 12 with "0,000" is "0012" and
        // then 0,012 when the separator is a comma.
        if (thousands)
            ip = groupThousands(ip, fs.ThousandSeparator);
        number = ip;
        // The separator goes in together with decimals: "0.##" shows 5 as plain 5.
        if (!fp.isEmpty())
            number += fs.DecimalSeparator + fp;
        if (number.isEmpty() && decimalPos >= 0 && intZeros == 0 && fracZeros == 0)
            number = QString();
    }
    // A section used for negatives carries its own sign, so "0;(0)" shows -5 as (5). Otherwise the
    // minus sticks to the number, behind any leading literals: "$0" gives $-5.
    if (signInFront && value < 0) {
        // Only when the rounded number is not zero.
        bool allZero = true;
        for (QChar c : number)
            if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
                allZero = false;
        if (!allZero)
            number.prepend(QLatin1Char('-'));
    }

    // Rebuild: literals before the first digit place, the number, literals after.
    QString before, after;
    // Second pass over the template, using the limits found in the first; a quoted piece is placed
    // by the position of its opening quote.
    for (int i = 0; i < n; ++i) {
        QChar c = section[i];
        bool isQuote = c == QLatin1Char('"') || c == QLatin1Char('\'');
        QString piece;
        int next = i;
        if (isQuote) {
            int j = section.indexOf(c, i + 1);
            if (j < 0)
                j = n;
            piece = section.mid(i + 1, j - i - 1);
            next = j;
        } else {
            piece = c;
        }
        if (i < firstDigit)
            before += piece;
        else if (i > lastDigit)
            after += piece;
        else if (isQuote)
            after += piece;  // a literal among the digit places goes after the number
        // Jumps to the closing quote so that the quoted text is not read again character by
        // character.
        i = next;
    }
    // Digit-place characters and commas inside the number span are consumed.
    return before + number + after;
}

}  // namespace

QString FloatToStr(double value, const TFormatSettings& fs)
{
    // Both non-finite tests must precede toDecimal, which would return them as zero.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    Decimal d = toDecimal(value);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString r = d.negative ? QStringLiteral("-") : QString();
    // Plain notation covers exponents from -3 to 15, that is from 0.0001 to just under 10^15.
    // Beyond that the point goes after the first digit and the exponent drops by one: 0.00001
    // gives 1E-5.
    if (d.exponent > 15 || d.exponent < -3) {
        r += d.digits.left(1);
        if (d.digits.size() > 1)
            r += fs.DecimalSeparator + d.digits.mid(1);
        r += QLatin1Char('E') + QString::number(d.exponent - 1);
        return r;
    }
    if (d.exponent <= 0) {
        r += QLatin1Char('0') + QString(fs.DecimalSeparator) + QString(-d.exponent, QLatin1Char('0')) + d.digits;
    } else if (d.exponent >= d.digits.size()) {
        // A whole number whose trailing zeros were trimmed gets them back here.
        r += d.digits + QString(d.exponent - d.digits.size(), QLatin1Char('0'));
    } else {
        r += d.digits.left(d.exponent) + fs.DecimalSeparator + d.digits.mid(d.exponent);
    }
    return r;
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs)
{
    if (format.isEmpty())
        return FloatToStr(value, fs);
    if (!std::isfinite(value))
        return FloatToStr(value, fs);
    // Split into sections at ";" outside quotes.
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // Quotes stay in the text, because formatSection needs them to tell literals from
            // digit places.
            cur += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        // Two splits at most; any further semicolon belongs to the third section.
        if (c == QLatin1Char(';') && sections.size() < 2) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    // An empty section falls back to the first. With "0.00;;-" zero shows as a dash, while a
    // negative number uses "0.00" with a minus in front.
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], value, fs, false);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], value, fs, false);
    return formatSection(sections[0], value, fs, true);
}

bool TryStrToFloat(const QString& s, double& out, const TFormatSettings& fs)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    // The accepted characters are copied with a point as decimal mark, whatever separator the
    // settings use. The argument out is written on success alone.
    QByteArray ascii;
    ascii.reserve(t.size());
    int i = 0;
    const int n = t.size();
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        ascii += static_cast<char>(t[i++].unicode());
    int digits = 0;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps them out, since the
    // cast to char would garble them.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        ascii += static_cast<char>(t[i++].unicode());
        ++digits;
    }
    // Thousand separators are not skipped: with a decimal comma "1.234,5" stops at the point and
    // fails the end check below.
    if (i < n && t[i] == fs.DecimalSeparator) {
        ascii += '.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ascii += static_cast<char>(t[i++].unicode());
            ++digits;
        }
    }
    // One digit on either side of the separator is enough, so "5," and ",5" pass with a decimal
    // comma and "," alone does not.
    if (digits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ascii += static_cast<char>(t[i++].unicode());
        int ed = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ascii += static_cast<char>(t[i++].unicode());
            ++ed;
        }
        // Refuses an exponent without digits, such as "1E" or "1E+".
        if (ed == 0)
            return false;
    }
    if (i != n)
        return false;
    char* end = nullptr;
    double v = std::strtod(ascii.constData(), &end);
    // strtod returns infinity on overflow, so "1E999" is refused.
    if (!std::isfinite(v))
        return false;
    out = v;
    return true;
}

double StrToFloat(const QString& s, const TFormatSettings& fs)
{
    double v;
    if (!TryStrToFloat(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs)
{
    double v;
    return TryStrToFloat(s, v, fs) ? v : def;
}

bool TryStrToInt64(const QString& s, qint64& out)
{
    int i = 0;
    const int n = s.size();
    // Leading blanks are skipped; trailing ones reach the digit loop and make the text invalid.
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // The sign comes before the base prefix: "-$10" is -16.
    if (i < n && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Catches the empty text as well as a sign or prefix with nothing behind it.
    if (i >= n)
        return false;
    quint64 acc = 0;
    // The negative range reaches one further than the positive, so the smallest qint64 can be
    // read.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        int digit;
        ushort c = s[i].unicode();
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tested before multiplying, so acc cannot overflow. With 922337203685477580 read so far,
        // a 7 still fits a positive number and an 8 does not.
        if (acc > (limit - digit) / base)
            return false;
        acc = acc * base + digit;
    }
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude does not
    // fit the signed type.
    out = negative ? static_cast<qint64>(0 - acc) : static_cast<qint64>(acc);
    return true;
}

bool TryStrToInt(const QString& s, int& out)
{
    qint64 v;
    // Hexadecimal text is held to the same range: "$FFFFFFFF" is 4294967295 and is refused, not
    // turned into -1.
    if (!TryStrToInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& s)
{
    int v;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString& s, int def)
{
    int v;
    // Empty, malformed and out-of-range text all give the default.
    return TryStrToInt(s, v) ? v : def;
}

qint64 StrToInt64(const QString& s)
{
    qint64 v;
    if (!TryStrToInt64(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

QString IntToStr(qint64 value) { return QString::number(value); }
