/*
 * Computes SQL Server's date, numeric and text functions on QVariant values and on scaled 128-bit
 * decimals. Date functions read their values through ToDateTime and give a null result when it
 * yields no date. The decimal functions turn a double or a text into units and a scale, round and
 * add on these integers, and go back to a double at the end. The power table behind them covers
 * exponents 0 to 38, so a difference of scales has to stay in that range.
 */
#include "platform/db/SqlFunctions.h"

#include "platform/db/SqlValues.h"

#include <QDate>
#include <QTime>
#include <QRegularExpression>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace db::fn {

std::optional<QDateTime> ToDateTime(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    if (auto d = ParseCanonicalDateTime(s))
        return d;
    return ParseSqlDateTime(s, SqlDateOrder::MDY);
}

namespace {

// Relabels the same wall-clock date and time as UTC without converting it. In local time, adding
// hours or counting milliseconds across a daylight-saving change would be off.
QDateTime utc(const QDateTime& d) { return QDateTime(d.date(), d.time(), Qt::UTC); }

// Week number counted from the Sunday on or before 1 January 1 (SQL Server
// counts week boundaries crossed, weeks starting on Sunday).
qint64 sundayIndex(const QDate& d)
{
    // QDate::dayOfWeek: Monday 1 ... Sunday 7
    const qint64 jd = d.toJulianDay();
    return (jd + 1) / 7;  // jd 0 is a Monday; +1 makes Sunday the first day
}

}  // namespace

// n loses its fraction toward zero, so 1.9 adds 1 and -1.9 adds -1. Month, quarter and year steps
// keep to the calendar: 31 January plus one month is the last day of February. A part that matches
// none of the names counts as milliseconds.
QVariant DateAdd(const QString& part, double n, const QVariant& dv)
{
    const auto d0 = ToDateTime(dv);
    if (!d0)
        return QVariant();
    const QDateTime d = utc(*d0);
    const qint64 k = qint64(n);
    QDateTime r;
    if (part == u"year")
        r = d.addYears(int(k));
    else if (part == u"quarter")
        r = d.addMonths(int(3 * k));
    else if (part == u"month")
        r = d.addMonths(int(k));
    else if (part == u"day" || part == u"dayofyear" || part == u"weekday")
        r = d.addDays(k);
    else if (part == u"week")
        r = d.addDays(7 * k);
    else if (part == u"hour")
        r = d.addSecs(3600 * k);
    else if (part == u"minute")
        r = d.addSecs(60 * k);
    else if (part == u"second")
        r = d.addSecs(k);
    else
        r = d.addMSecs(k);
    return CanonicalDateTime(r.date(), r.time());
}

// Down to seconds this counts the boundaries crossed, not the time elapsed: from 31 December 23:59
// to 1 January 00:01 the year, month, day and hour each differ by 1.
QVariant DateDiff(const QString& part, const QVariant& av, const QVariant& bv)
{
    const auto a0 = ToDateTime(av), b0 = ToDateTime(bv);
    if (!a0 || !b0)
        return QVariant();
    const QDateTime a = utc(*a0), b = utc(*b0);
    const qint64 days = a.date().daysTo(b.date());
    if (part == u"year")
        return b.date().year() - a.date().year();
    if (part == u"quarter")
        return (b.date().year() * 4 + (b.date().month() - 1) / 3) - (a.date().year() * 4 + (a.date().month() - 1) / 3);
    if (part == u"month")
        return (b.date().year() * 12 + b.date().month()) - (a.date().year() * 12 + a.date().month());
    if (part == u"day" || part == u"dayofyear" || part == u"weekday")
        return days;
    if (part == u"week")
        return sundayIndex(b.date()) - sundayIndex(a.date());
    // Each finer unit builds on the coarser count and adds the difference of the clock fields,
    // which may be negative: 10:59 to 11:01 is 1 hour, and 1 * 60 + 1 - 59 = 2 minutes.
    const qint64 hours = days * 24 + b.time().hour() - a.time().hour();
    if (part == u"hour")
        return hours;
    const qint64 minutes = hours * 60 + b.time().minute() - a.time().minute();
    if (part == u"minute")
        return minutes;
    const qint64 seconds = minutes * 60 + b.time().second() - a.time().second();
    if (part == u"second")
        return seconds;
    return a.msecsTo(b);
}

QVariant DatePart(const QString& part, const QVariant& dv)
{
    const auto d0 = ToDateTime(dv);
    if (!d0)
        return QVariant();
    const QDate d = d0->date();
    const QTime t = d0->time();
    if (part == u"year") return d.year();
    if (part == u"quarter") return (d.month() - 1) / 3 + 1;
    if (part == u"month") return d.month();
    if (part == u"dayofyear") return d.dayOfYear();
    if (part == u"day") return d.day();
    // Week 1 starts on 1 January whatever its weekday, and the number goes up at each Sunday: 1
    // January 2022 was a Saturday, so 2 January is in week 2.
    if (part == u"week") return int(sundayIndex(d) - sundayIndex(QDate(d.year(), 1, 1)) + 1);
    if (part == u"weekday") return d.dayOfWeek() % 7 + 1;  // Sunday 1 ... Saturday 7
    if (part == u"hour") return t.hour();
    if (part == u"minute") return t.minute();
    if (part == u"second") return t.second();
    return t.msec();
}

// Styles 1, 3, 4, 5 and 12 write the year with two digits, the ones 100 higher with four. A style
// not listed gets the default layout, whose day and 12-hour clock are padded with blanks.
QString DateStyle(const QDateTime& dt, int style)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    auto p2 = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    auto p3 = [](int v) { return QString::number(v).rightJustified(3, u'0'); };
    auto p4 = [](int v) { return QString::number(v).rightJustified(4, u'0'); };
    const QString hms = p2(t.hour()) + u':' + p2(t.minute()) + u':' + p2(t.second());
    switch (style) {
    case 1: return p2(d.month()) + u'/' + p2(d.day()) + u'/' + p2(d.year() % 100);
    case 101: return p2(d.month()) + u'/' + p2(d.day()) + u'/' + p4(d.year());
    case 3: return p2(d.day()) + u'/' + p2(d.month()) + u'/' + p2(d.year() % 100);
    case 103: return p2(d.day()) + u'/' + p2(d.month()) + u'/' + p4(d.year());
    case 4: return p2(d.day()) + u'.' + p2(d.month()) + u'.' + p2(d.year() % 100);
    case 104: return p2(d.day()) + u'.' + p2(d.month()) + u'.' + p4(d.year());
    case 5: return p2(d.day()) + u'-' + p2(d.month()) + u'-' + p2(d.year() % 100);
    case 105: return p2(d.day()) + u'-' + p2(d.month()) + u'-' + p4(d.year());
    case 8: case 108: case 24: return hms;
    case 14: case 114: return hms + u':' + p3(t.msec());
    case 112: return p4(d.year()) + p2(d.month()) + p2(d.day());
    case 12: return p2(d.year() % 100) + p2(d.month()) + p2(d.day());
    case 23: return p4(d.year()) + u'-' + p2(d.month()) + u'-' + p2(d.day());
    case 20: case 120: return p4(d.year()) + u'-' + p2(d.month()) + u'-' + p2(d.day()) + u' ' + hms;
    case 21: case 121: return p4(d.year()) + u'-' + p2(d.month()) + u'-' + p2(d.day()) + u' ' + hms + u'.' + p3(t.msec());
    case 126: return p4(d.year()) + u'-' + p2(d.month()) + u'-' + p2(d.day()) + u'T' + hms +
                     (t.msec() ? u'.' + p3(t.msec()) : QString());
    default: {
        static const char* const mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        return QString::fromLatin1(mon[d.month() - 1]) + u' ' + QString::number(d.day()).rightJustified(2, u' ') + u' ' +
               p4(d.year()) + u' ' + QString::number(h12).rightJustified(2, u' ') + u':' + p2(t.minute()) +
               (t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    }
}

// What SQL Server's ISNUMERIC accepts: blanks around; a currency sign and a
// sign; digits with thousands commas and one decimal point, or an exponent
// (e or d) after a mantissa with a digit. A lone sign, point, comma or
// currency sign counts too, as there.
bool IsDateTimeDays(double days)
{
    // The upper bound is open because the fraction carries the time of day: 2958465.99 is still 31
    // December 9999, while 2958466 is the day after. NaN is refused.
    return days >= -53688 && days < 2958466;
}

bool IsNumeric(const QVariant& v)
{
    if (v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        break;
    }
    static const QRegularExpression re(QStringLiteral(
        "^\\s*[$\u20AC\u00A3\u00A5]?\\s*[-+]?\\s*[$\u20AC\u00A3\u00A5]?"
        "(?:[0-9,]*\\.?[0-9,]*|(?:[0-9,]*[0-9][0-9,]*\\.?[0-9]*|\\.[0-9]+)[eEdD][-+]?[0-9]+)\\s*$"));
    const QString s = v.toString();
    // The digits in the pattern are optional, which lets a lone sign match but would let a blank
    // text match too, so that case is turned away first.
    if (s.trimmed().isEmpty())
        return false;
    return re.match(s).hasMatch();
}

namespace {

const __int128* powersOfTen()
{
    static const auto table = [] {
        std::array<__int128, 39> t{};
        t[0] = 1;
        for (size_t i = 1; i < t.size(); ++i)
            t[i] = t[i - 1] * 10;
        return t;
    }();
    return table.data();
}

__int128 pow10i(int n) { return powersOfTen()[n]; }

Decimal trimmed(Decimal d)
{
    while (d.scale > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.scale;
    }
    return d;
}

}  // namespace

Decimal RescaleDecimal(const Decimal& d, int scale)
{
    if (scale == d.scale)
        return d;
    if (scale > d.scale)
        return Decimal{d.units * pow10i(scale - d.scale), scale};
    const __int128 p = pow10i(d.scale - scale);
    __int128 q = d.units / p;
    const __int128 r = d.units % p;
    // Division truncates toward zero and the remainder takes the sign of the units, so each sign
    // needs its own test. 125 at scale 2 brought to scale 1 gives q = 12, r = 5 and then 13; -125
    // gives -12, -5 and then -13.
    if (r * 2 >= p)
        ++q;
    else if (-r * 2 >= p)
        --q;
    return Decimal{q, scale};
}

Decimal DecimalOfDouble(double v)
{
    if (!std::isfinite(v) || v == 0)
        return Decimal{};
    // Fast path: 15 significant digits are v × 10^s rounded, s = 14 - the
    // exponent; below 10^15 the product is within a fraction of the digits.
    static constexpr double kPow[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                      1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
    const double a = std::fabs(v);
    if (a >= 1e-4 && a < 1e15) {
        int e = 0;  // a in [10^e, 10^(e+1))
        if (a >= 1) {
            while (e < 14 && a >= kPow[e + 1])
                ++e;
        } else {
            e = -1;
            while (a * kPow[-e] < 1)
                --e;
        }
        // This scale brings all 15 digits before the point: 12.5 has e = 1, so scale is 13 and m
        // is 125000000000000, and dropping twelve zeros leaves 125 at scale 1.
        const int scale = 14 - e;
        if (scale >= 0 && scale <= 20) {
            qint64 m = std::llround(a * kPow[scale]);
            int sc = scale;
            while (sc > 0 && m % 10 == 0) {
                m /= 10;
                --sc;
            }
            Decimal d{v < 0 ? -m : m, sc};
            return sc > kMaxDecimalScale ? trimmed(RescaleDecimal(d, kMaxDecimalScale)) : d;
        }
    }
    // d.dddddddddddddde+XX: 15 significant digits
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char* p = buf;
    const bool neg = *p == '-';
    if (neg)
        ++p;
    qint64 mantissa = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            mantissa = mantissa * 10 + (*p - '0');
    int exp = 0;
    if (p < r.ptr) {
        ++p;
        const bool eneg = *p == '-';
        ++p;
        for (; p < r.ptr; ++p)
            exp = exp * 10 + (*p - '0');
        if (eneg)
            exp = -exp;
    }
    // The mantissa holds 14 digits that belong after the point, hence 14 - exp. 1e15 gives 10^14
    // at scale -1, and a negative scale is then multiplied out, here to 10^15 at scale 0.
    Decimal d{neg ? -mantissa : mantissa, 14 - exp};
    if (d.scale < 0)
        d = Decimal{d.units * pow10i(qMin(-d.scale, 38)), 0};
    else if (d.scale > kMaxDecimalScale)
        d = RescaleDecimal(d, kMaxDecimalScale);
    return trimmed(d);
}

std::optional<Decimal> DecimalOfText(QStringView s)
{
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool neg = false;
    if (s[0] == u'+' || s[0] == u'-') {
        neg = s[0] == u'-';
        ++i;
    }
    Decimal d;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isDigit()) {
            digits = true;
            // Testing before the multiplication keeps units below 10^37, which fits 128 bits.
            // Beyond that, digits after the point are dropped, while one more digit before it
            // would change the magnitude, so the text is refused.
            if (d.units < pow10i(36)) {
                d.units = d.units * 10 + c.digitValue();
                if (point)
                    ++d.scale;
            } else if (!point) {
                return std::nullopt;  // past 36 digits
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < s.size()) {
        if (s[i] != u'e' && s[i] != u'E')
            return std::nullopt;
        bool ok = false;
        // The text still has its sign here, so neg is not applied again; going through a double
        // limits an exponent form to 15 digits.
        const double v = s.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return DecimalOfDouble(v);
    }
    if (neg)
        d.units = -d.units;
    if (d.scale > kMaxDecimalScale)
        d = RescaleDecimal(d, kMaxDecimalScale);
    return trimmed(d);
}

double DecimalToDouble(const Decimal& d)
{
    if (d.scale == 0 && d.units < (__int128(1) << 53) && d.units > -(__int128(1) << 53))
        return double(qint64(d.units));
    // Larger or scaled values are written out as decimal text and parsed, which gives the nearest
    // double in one rounding; converting units and then dividing by a power of ten could round
    // twice.
    char buf[64];
    char* e = buf + sizeof buf;
    char* p = e;
    const bool neg = d.units < 0;
    __int128 u = neg ? -d.units : d.units;
    int n = 0;
    // At least scale + 1 digits are written so that one stands before the point: 5 at scale 2
    // becomes 005 and then 0.05.
    do {
        *--p = char('0' + int(u % 10));
        u /= 10;
        ++n;
    } while (u != 0 || n <= d.scale);
    // digits in [p, e); the point goes before the last scale digits
    std::string text;
    text.reserve(size_t(e - p) + 3);
    if (neg)
        text += '-';
    text.append(p, size_t(e - p - d.scale));
    if (d.scale > 0) {
        text += '.';
        text.append(e - d.scale, size_t(d.scale));
    }
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

double RoundDecimalDouble(double v) { return DecimalToDouble(DecimalOfDouble(v)); }

// The double for 1.005 lies slightly below it, yet its 15-digit decimal is 1005 at scale 3, so
// scale 2 gives 1.01. A negative scale counts as 0.
double RoundToScale(double v, int scale)
{
    return DecimalToDouble(RescaleDecimal(DecimalOfDouble(v), qBound(0, scale, kMaxDecimalScale)));
}

void DecimalSum::add(const Decimal& d)
{
    ++m_count;
    m_integral = false;
    // The scale of the sum only grows, so earlier digits are kept: 1.5 and then 2.25 is 15 at
    // scale 1, 150 at scale 2, then 375.
    if (d.scale > m_sum.scale)
        m_sum = RescaleDecimal(m_sum, d.scale);
    m_sum.units += RescaleDecimal(d, m_sum.scale).units;
}

// Leaves m_integral as it is: while only integers come in, the scale stays 0 and integerValue()
// can read the units directly. After a decimal, the integer is scaled up to match the sum.
void DecimalSum::addInteger(qint64 v)
{
    ++m_count;
    m_sum.units += __int128(v) * pow10i(m_sum.scale);
}

std::optional<QVariant> TextToNumber(const QString& s)
{
    const QStringView t = QStringView(s).trimmed();
    if (t.isEmpty())
        return QVariant(qlonglong(0));
    bool ok = false;
    const qlonglong i = t.toLongLong(&ok);
    if (ok)
        return QVariant(i);
    if (t.startsWith(u'+')) {
        const qlonglong j = t.mid(1).toLongLong(&ok);
        if (ok)
            return QVariant(j);
    }
    if (auto d = DecimalOfText(t))
        return QVariant(DecimalToDouble(*d));
    return std::nullopt;
}

QString Token(int n, const QString& text, const QString& separator)
{
    if (n < 0)
        return QString();
    // split() on an empty separator would cut between the characters, so the whole text counts as
    // token 0 instead. With a real separator, neighbouring ones enclose an empty token: in a;;c
    // token 1 is empty and token 2 is c.
    if (separator.isEmpty())
        return n == 0 ? text : QString();
    const QStringList parts = text.split(separator);
    return n < parts.size() ? parts[n] : QString();
}

}  // namespace db::fn
