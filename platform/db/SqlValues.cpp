#include "platform/db/SqlValues.h"

#include "platform/core/LocalTimeZone.h"

#include <QDate>
#include <QTime>
#include <QVariant>

namespace db {

namespace {

QString LiteralOf(const QVariant& v)
{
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
    if (v.canConvert<NumericText>())
        return v.value<NumericText>().text;
    return QuoteSqlString(v.toString());
}

}  // namespace

QString StatementWithValues(QStringView tsql, const QVariantList& values)
{
    QString out;
    out.reserve(tsql.size() + 16 * values.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < tsql.size(); ++i) {
        const QChar c = tsql[i];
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

int digits(QStringView s, qsizetype& i, int maxCount, int& count)
{
    int v = 0;
    count = 0;
    while (i < s.size() && count < maxCount && s[i].isDigit()) {
        v = v * 10 + s[i].digitValue();
        ++i;
        ++count;
    }
    return v;
}

// "hh:nn[:ss[.zzz]]" from position i to the end; false when anything else.
bool parseTime(QStringView s, qsizetype i, QTime& out)
{
    int c;
    const int h = digits(s, i, 2, c);
    if (c == 0 || i >= s.size() || s[i] != u':')
        return false;
    ++i;
    const int m = digits(s, i, 2, c);
    if (c == 0)
        return false;
    int sec = 0, ms = 0;
    if (i < s.size() && s[i] == u':') {
        ++i;
        sec = digits(s, i, 2, c);
        if (c == 0)
            return false;
        if (i < s.size() && (s[i] == u'.' || s[i] == u':')) {
            ++i;
            int cnt;
            const qsizetype b = i;
            ms = digits(s, i, 9, cnt);
            if (cnt == 0)
                return false;
            // fractions: .5 is 500 ms, .123456 is 123 ms
            int scaled = 0;
            for (int k = 0; k < 3; ++k)
                scaled = scaled * 10 + (k < cnt ? s[b + k].digitValue() : 0);
            ms = scaled;
        }
    }
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size()) {
        const QStringView rest = s.mid(i);
        if (rest.compare(u"PM", Qt::CaseInsensitive) == 0 && h < 12) {
            out = QTime(h + 12, m, sec, ms);
            return out.isValid();
        }
        if (rest.compare(u"AM", Qt::CaseInsensitive) != 0 && rest.compare(u"PM", Qt::CaseInsensitive) != 0)
            return false;
        out = QTime(h == 12 && rest.compare(u"AM", Qt::CaseInsensitive) == 0 ? 0 : h, m, sec, ms);
        return out.isValid();
    }
    out = QTime(h, m, sec, ms);
    return out.isValid();
}

}  // namespace

namespace {

QString canonicalText(const QDate& d, const QTime& t)
{
    QString out;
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

// The parts of a date-time text; no QDateTime is made, so a check costs no
// time-zone look-up.
bool canonicalParts(QStringView s, QDate& date, QTime& t)
{
    s = s.trimmed();
    qsizetype i = 0;
    int c;
    const int y = digits(s, i, 4, c);
    if (c != 4 || i >= s.size() || s[i] != u'-')
        return false;
    ++i;
    const int mo = digits(s, i, 2, c);
    if (c == 0 || i >= s.size() || s[i] != u'-')
        return false;
    ++i;
    const int d = digits(s, i, 2, c);
    if (c == 0)
        return false;
    date = QDate(y, mo, d);
    if (!date.isValid())
        return false;
    if (i == s.size()) {
        t = QTime(0, 0);
        return true;
    }
    if (s[i] != u' ' && s[i] != u'T')
        return false;
    return parseTime(s, i + 1, t);
}

bool sqlParts(QStringView text, SqlDateOrder order, QDate& date, QTime& t)
{
    const QStringView s = text.trimmed();
    if (s.isEmpty() || !s[0].isDigit())
        return false;
    if (canonicalParts(s, date, t))
        return true;
    // time alone
    if (parseTime(s, 0, t)) {
        date = QDate(1899, 12, 30);
        return true;
    }
    qsizetype i = 0;
    int c1, c2, c3;
    const int a = digits(s, i, 8, c1);
    if (c1 == 8 && (i == s.size() || s[i] == u' ')) {  // yyyymmdd
        date = QDate(a / 10000, (a / 100) % 100, a % 100);
        if (!date.isValid())
            return false;
        if (i == s.size()) {
            t = QTime(0, 0);
            return true;
        }
        return parseTime(s, i + 1, t);
    }
    if (c1 == 0 || c1 > 4 || i >= s.size())
        return false;
    const QChar sep = s[i];
    if (sep != u'/' && sep != u'-' && sep != u'.')
        return false;
    ++i;
    const int b = digits(s, i, 4, c2);
    if (c2 == 0 || i >= s.size() || s[i] != sep)
        return false;
    ++i;
    const int cc = digits(s, i, 4, c3);
    if (c3 == 0)
        return false;
    int y, m, d;
    if (c1 == 4) {
        y = a; m = b; d = cc;
    } else {
        y = cc;
        if (c3 <= 2)
            y += y < 50 ? 2000 : 1900;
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
    return parseTime(s, j, t);
}

} // namespace

std::optional<QDateTime> ParseCanonicalDateTime(QStringView s)
{
    QDate date;
    QTime t;
    if (!canonicalParts(s, date, t))
        return std::nullopt;
    return LocalTimeZone::dateTime(date, t);
}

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
        return CanonicalDateTime(QDate(1899, 12, 30), v.toTime());
    default:
        return v;
    }
}

}  // namespace db
