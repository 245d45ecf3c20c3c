#include "platform/db/SqlFunctions.h"

#include "platform/db/SqlValues.h"

#include <QDate>
#include <QTime>
#include <cmath>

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

QDateTime utc(const QDateTime& d) { return QDateTime(d.date(), d.time(), Qt::UTC); }
QDateTime local(const QDateTime& d) { return QDateTime(d.date(), d.time()); }

// Week number counted from the Sunday on or before 1 January 1 (SQL Server
// counts week boundaries crossed, weeks starting on Sunday).
qint64 sundayIndex(const QDate& d)
{
    // QDate::dayOfWeek: Monday 1 ... Sunday 7
    const qint64 jd = d.toJulianDay();
    return (jd + 1) / 7;  // jd 0 is a Monday; +1 makes Sunday the first day
}

}  // namespace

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
    return CanonicalDateTime(local(r));
}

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
    if (part == u"week") return int(sundayIndex(d) - sundayIndex(QDate(d.year(), 1, 1)) + 1);
    if (part == u"weekday") return d.dayOfWeek() % 7 + 1;  // Sunday 1 ... Saturday 7
    if (part == u"hour") return t.hour();
    if (part == u"minute") return t.minute();
    if (part == u"second") return t.second();
    return t.msec();
}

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
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return false;
    if (s.startsWith(u'+') || s.startsWith(u'-'))
        s.remove(0, 1);
    if (s.isEmpty() || s == u".")
        return false;
    bool dot = false, digit = false;
    for (QChar c : s) {
        if (c.isDigit())
            digit = true;
        else if (c == u'.' && !dot)
            dot = true;
        else if (c != u',')
            return false;
    }
    return digit;
}

}  // namespace db::fn
