#include "platform/db/DateTimeText.h"

namespace db {

int ReadDigits(QStringView s, qsizetype& i, int maxCount, int& count)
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

bool ReadTimeText(QStringView s, qsizetype i, QTime& out)
{
    int c;
    const int h = ReadDigits(s, i, 2, c);
    if (c == 0 || i >= s.size() || s[i] != u':')
        return false;
    ++i;
    const int m = ReadDigits(s, i, 2, c);
    if (c == 0)
        return false;
    int sec = 0, ms = 0;
    if (i < s.size() && s[i] == u':') {
        ++i;
        sec = ReadDigits(s, i, 2, c);
        if (c == 0)
            return false;
        if (i < s.size() && (s[i] == u'.' || s[i] == u':')) {
            ++i;
            // fractions of any length, to the millisecond: .5 is 500 ms,
            // .123456 is 123 ms
            const qsizetype b = i;
            while (i < s.size() && s[i].isDigit())
                ++i;
            const qsizetype cnt = i - b;
            if (cnt == 0)
                return false;
            for (int k = 0; k < 3; ++k)
                ms = ms * 10 + (k < cnt ? s[b + k].digitValue() : 0);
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

// No QDateTime is made, so a check costs no time-zone look-up.
bool ReadDateTimeText(QStringView s, QDate& date, QTime& t)
{
    s = s.trimmed();
    qsizetype i = 0;
    int c;
    const int y = ReadDigits(s, i, 4, c);
    if (c != 4 || i >= s.size() || s[i] != u'-')
        return false;
    ++i;
    const int mo = ReadDigits(s, i, 2, c);
    if (c == 0 || i >= s.size() || s[i] != u'-')
        return false;
    ++i;
    const int d = ReadDigits(s, i, 2, c);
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
    return ReadTimeText(s, i + 1, t);
}

int CompareDateTimeTexts(QStringView a, QStringView b)
{
    QDate da, db;
    QTime ta, tb;
    const bool fa = ReadDateTimeText(a, da, ta);
    const bool fb = ReadDateTimeText(b, db, tb);
    if (fa && fb) {
        if (da != db)
            return da < db ? -1 : 1;
        const int ma = ta.msecsSinceStartOfDay(), mb = tb.msecsSinceStartOfDay();
        return ma < mb ? -1 : (ma > mb ? 1 : 0);
    }
    if (fa != fb)
        return fa ? 1 : -1;
    return a.compare(b);
}

bool IsDateTimeTypeName(QStringView type)
{
    for (const char16_t* name : {u"datetime", u"smalldatetime", u"date", u"datetime2", u"time"})
        if (type.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace db
