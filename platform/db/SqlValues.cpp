/*
 * Turns values into SQL text and reads date texts back. The writers share one path: date-times are
 * split into a date and a time, padded to fixed widths by appendPadded and, where a literal is
 * wanted, wrapped by QuoteSqlString. The readers of settings-dependent dates share sqlParts, which
 * yields a plain date and time; the parsing functions then place these in the local time zone.
 * Nothing here keeps state between calls.
 */
#include "platform/db/SqlValues.h"

#include "platform/core/LocalTimeZone.h"
#include "platform/db/DateTimeText.h"

#include <QDate>
#include <QTime>
#include <QVariant>

namespace db {

namespace {

QString LiteralOf(const QVariant& v)
{
    // Tested before the type, since a typed null would otherwise be written as its type's default,
    // such as 0 for an integer.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'f', 6);
    case QMetaType::QDateTime: return QuoteSqlString(CanonicalDateTime(v.toDateTime()));
    case QMetaType::QDate: return QuoteSqlString(CanonicalDateTime(v.toDate().startOfDay()));
    case QMetaType::QByteArray: return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex());
    default: break;
    }
    // NumericText is a type of the program with no case in the switch above. Its text goes out
    // unquoted and as written, so 2.50 keeps its last zero.
    if (v.canConvert<NumericText>())
        return v.value<NumericText>().text;
    return QuoteSqlString(v.toString());
}

}  // namespace

// One pass over the text, using up values from left to right: "a = ? AND b = '?'" with the value 5
// gives "a = 5 AND b = '?'".
QString StatementWithValues(QStringView tsql, const QVariantList& values)
{
    QString out;
    out.reserve(tsql.size() + 16 * values.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < tsql.size(); ++i) {
        const QChar c = tsql[i];
        // Copies from i through the end mark and leaves i on the last character copied, so that
        // the loop's ++i goes on just after it. Without an end mark the rest of the text is
        // copied.
        auto copyUntil = [&](QStringView end) {
            const qsizetype e = tsql.indexOf(end, i + 1);
            const qsizetype stop = e < 0 ? tsql.size() : e + end.size();
            out += tsql.mid(i, stop - i);
            i = stop - 1;
        };
        if (c == u'\'' || c == u'"') {
            // a doubled quote inside a literal closes and opens it again
            copyUntil(QStringView(&c, 1));
        } else if (c == u'[') {
            copyUntil(u"]");
        } else if (c == u'-' && i + 1 < tsql.size() && tsql[i + 1] == u'-') {
            copyUntil(u"\n");
        } else if (c == u'/' && i + 1 < tsql.size() && tsql[i + 1] == u'*') {
            copyUntil(u"*/");
        } else if (c == u'?' && next < values.size()) {
            // Once the values run out, further markers stay in the text as "?".
            out += LiteralOf(values[next++]);
        } else {
            out += c;
        }
    }
    return out;
}

QString QuoteSqlString(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (QChar c : text) {
        if (c == u'\'')
            out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

namespace {

// The sign does not count towards the width, and longer numbers are not cut: with width 4, 33
// gives 0033, -5 gives -0005 and 12345 stays whole. The sign is removed from the text rather than
// by negating v, which would overflow for the smallest int.
void appendPadded(QString& out, int v, int width)
{
    QString s = QString::number(v);
    if (v < 0) {
        out += u'-';
        s.remove(0, 1);
    }
    for (qsizetype i = s.size(); i < width; ++i)
        out += u'0';
    out += s;
}

}  // namespace

namespace {

QString canonicalText(const QDate& d, const QTime& t)
{
    QString out;
    // 23 is the length of the longest usual form, "yyyy-mm-dd hh:nn:ss.zzz".
    out.reserve(23);
    appendPadded(out, d.year(), 4);
    out += u'-';
    appendPadded(out, d.month(), 2);
    out += u'-';
    appendPadded(out, d.day(), 2);
    out += u' ';
    appendPadded(out, t.hour(), 2);
    out += u':';
    appendPadded(out, t.minute(), 2);
    out += u':';
    appendPadded(out, t.second(), 2);
    if (t.msec() != 0) {
        out += u'.';
        appendPadded(out, t.msec(), 3);
    }
    return out;
}

}  // namespace

QString CanonicalDateTime(const QDateTime& dt) { return canonicalText(dt.date(), dt.time()); }

QString CanonicalDateTime(QDate date, QTime time) { return canonicalText(date, time); }

// From the parts: a local QDateTime would cost a time-zone look-up and move
// a time that falls in a clock change.
QString CanonicalDateTime(TDateTime dt) { return canonicalText(dt.toQDate(), dt.toQTime()); }

namespace {

// Tries the forms that do not depend on the order first, then yyyymmdd, then three numbers between
// separators. On false, date and t may already have been changed, so callers must not use them.
bool sqlParts(QStringView text, SqlDateOrder order, QDate& date, QTime& t)
{
    const QStringView s = text.trimmed();
    if (s.isEmpty() || !s[0].isDigit())
        return false;
    if (ReadDateTimeText(s, date, t))
        return true;
    // time alone
    if (ReadTimeText(s, 0, t)) {
        date = QDate(1899, 12, 30);
        return true;
    }
    qsizetype i = 0;
    int c1, c2, c3;
    const int a = ReadDigits(s, i, 8, c1);
    if (c1 == 8 && (i == s.size() || s[i] == u' ')) {  // yyyymmdd
        // 20240315 splits into 2024, 202403 % 100 = 3 and 15.
        date = QDate(a / 10000, (a / 100) % 100, a % 100);
        if (!date.isValid())
            return false;
        if (i == s.size()) {
            t = QTime(0, 0);
            return true;
        }
        // The text is trimmed, so a blank at i has a character after it and i + 1 stays in range.
        return ReadTimeText(s, i + 1, t);
    }
    if (c1 == 0 || c1 > 4 || i >= s.size())
        return false;
    const QChar sep = s[i];
    if (sep != u'/' && sep != u'-' && sep != u'.')
        return false;
    ++i;
    const int b = ReadDigits(s, i, 4, c2);
    // Both separators must be the same: 12/03-2024 is refused.
    if (c2 == 0 || i >= s.size() || s[i] != sep)
        return false;
    ++i;
    const int cc = ReadDigits(s, i, 4, c3);
    if (c3 == 0)
        return false;
    int y, m, d;
    // Four digits in front are the year, whatever the order asked for.
    if (c1 == 4) {
        y = a; m = b; d = cc;
    } else {
        y = cc;
        // Decided by the digits written, not by the value: 49 becomes 2049 and 50 becomes 1950,
        // but 0049 stays the year 49.
        if (c3 <= 2)
            y += y < 50 ? 2000 : 1900;
        // With the year last, YMD reads as MDY does: 03/04/2024 is 4 March, and 3 April only under
        // DMY.
        if (order == SqlDateOrder::DMY) {
            d = a; m = b;
        } else {
            m = a; d = b;
        }
    }
    date = QDate(y, m, d);
    if (!date.isValid())
        return false;
    if (i == s.size()) {
        t = QTime(0, 0);
        return true;
    }
    if (s[i] != u' ' && s[i] != u'T')
        return false;
    qsizetype j = i;
    while (j < s.size() && s[j] == u' ')
        ++j;
    return ReadTimeText(s, j, t);
}

} // namespace

std::optional<QDateTime> ParseCanonicalDateTime(QStringView s)
{
    QDate date;
    QTime t;
    if (!ReadDateTimeText(s, date, t))
        return std::nullopt;
    return LocalTimeZone::dateTime(date, t);
}

// Only the first letter counts; a text that starts with neither d nor m, an empty one included,
// gives YMD.
SqlDateOrder DateOrderOf(QStringView f)
{
    const QStringView t = f.trimmed();
    if (t.startsWith(u"d", Qt::CaseInsensitive))
        return SqlDateOrder::DMY;
    if (t.startsWith(u"m", Qt::CaseInsensitive))
        return SqlDateOrder::MDY;
    return SqlDateOrder::YMD;
}

std::optional<QDateTime> ParseSqlDateTime(QStringView text, SqlDateOrder order)
{
    QDate date;
    QTime t;
    if (!sqlParts(text, order, date, t))
        return std::nullopt;
    return LocalTimeZone::dateTime(date, t);
}

bool IsSqlDateTime(QStringView text, SqlDateOrder order)
{
    QDate date;
    QTime t;
    return sqlParts(text, order, date, t);
}

// Milliseconds are dropped, not rounded: 5 March 2024 07:08:09.900 under "dd/mm/yyyy" gives
// '05/03/2024 07:08:09'.
QString SqlDateTimeLiteral(TDateTime dt, QStringView sqlDateFormat)
{
    const QDate d = dt.toQDate();
    const QTime t = dt.toQTime();
    QString out;
    auto two = [&](int v) { appendPadded(out, v, 2); };
    switch (DateOrderOf(sqlDateFormat)) {
    case SqlDateOrder::YMD:
        appendPadded(out, d.year(), 4); out += u'-'; two(d.month()); out += u'-'; two(d.day());
        break;
    case SqlDateOrder::DMY:
        two(d.day()); out += u'/'; two(d.month()); out += u'/'; appendPadded(out, d.year(), 4);
        break;
    case SqlDateOrder::MDY:
        two(d.month()); out += u'/'; two(d.day()); out += u'/'; appendPadded(out, d.year(), 4);
        break;
    }
    out += u' ';
    two(t.hour()); out += u':'; two(t.minute()); out += u':'; two(t.second());
    return QuoteSqlString(out);
}

QVariant ToDatabaseValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return CanonicalDateTime(v.toDateTime());
    case QMetaType::QDate:
        return CanonicalDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // The same day sqlParts gives a time alone, so 08:30 is stored as 1899-12-30 08:30:00.
        return CanonicalDateTime(QDate(1899, 12, 30), v.toTime());
    default:
        return v;
    }
}

}  // namespace db
