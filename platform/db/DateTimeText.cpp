/*
 * Reads date-time texts into a date and a time, and orders two such texts for sorting and
 * searching. The readers work left to right on a shared position and give up at the first thing
 * that does not fit. The comparisons first try a short way, comparing the raw characters when both
 * texts have the same strict shape, and otherwise read both texts in full. The UTF-8 comparison
 * hands over to the UTF-16 one when its own short way does not apply.
 */
#include "platform/db/DateTimeText.h"

#include <QString>

#include <cstring>

namespace db {

int ReadDigits(QStringView s, qsizetype& i, int maxCount, int& count)
{
    // The count lets a caller tell "0" from no digit at all, since both give the value 0. Digits
    // beyond maxCount stay unread: of "123:" with a limit of 2, the "3" is left and fails the
    // caller's test for ":".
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
            // Missing places count as 0 and digits after the third are cut off, not rounded: .0759
            // gives 75.
            for (int k = 0; k < 3; ++k)
                ms = ms * 10 + (k < cnt ? s[b + k].digitValue() : 0);
        }
    }
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size()) {
        const QStringView rest = s.mid(i);
        // 1 PM to 11 PM move up by 12, so "3:05 PM" is 15:05. 12 PM is already right and falls
        // through to the line below, where only 12 AM changes, to 0.
        if (rest.compare(u"PM", Qt::CaseInsensitive) == 0 && h < 12) {
            out = QTime(h + 12, m, sec, ms);
            return out.isValid();
        }
        if (rest.compare(u"AM", Qt::CaseInsensitive) != 0 && rest.compare(u"PM", Qt::CaseInsensitive) != 0)
            return false;
        out = QTime(h == 12 && rest.compare(u"AM", Qt::CaseInsensitive) == 0 ? 0 : h, m, sec, ms);
        return out.isValid();
    }
    // Two digits can still be out of range, such as hour 24 or minute 60; isValid() turns those
    // down.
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
    // The year needs exactly four digits, while month and day may have one or two: "2024-3-5" is
    // read.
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
    // The blanks at the end were trimmed, so nothing left here means a date alone, which counts as
    // midnight.
    if (i == s.size()) {
        t = QTime(0, 0);
        return true;
    }
    if (s[i] != u' ' && s[i] != u'T')
        return false;
    return ReadTimeText(s, i + 1, t);
}

namespace {

// A text of the shape "yyyy-mm-dd[ hh:nn[:ss[.f[f[f]]]]]" (or "T" for the
// blank) that names a valid date and time: the form the program writes.
// Two such texts of one length and one separator compare as the instants
// they name code unit by code unit, which an index seek and a sort ask for
// far more often than any other form.
template <typename Char>
bool CanonicalDateTime(const Char* s, qsizetype n)
{
    static constexpr char16_t kShape[] = u"0000-00-00 00:00:00.000";
    // Length 20 is left out because it would end in the bare point before the fraction.
    if (n != 10 && n != 16 && n != 19 && (n < 21 || n > 23))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = char16_t(s[i]);
        if (kShape[i] == u'0') {
            if (c < u'0' || c > u'9')
                return false;
        } else if (c != kShape[i] && !(i == 10 && c == u'T')) {
            return false;
        }
    }
    // Reads without checks, as the loop above has made sure that these places hold ASCII digits.
    auto num = [s](qsizetype at, int count) {
        int v = 0;
        for (int k = 0; k < count; ++k)
            v = v * 10 + (int(s[at + k]) - '0');
        return v;
    };
    if (!QDate::isValid(num(0, 4), num(5, 2), num(8, 2)))
        return false;
    return n == 10 || (num(11, 2) < 24 && num(14, 2) < 60 && (n == 16 || num(17, 2) < 60));
}

}  // namespace

int CompareDateTimeTexts(QStringView a, QStringView b)
{
    // Equal length and separator are both required: "08:30" and "08:30:00" name one instant but
    // differ as texts, and a blank sorts before "T" whatever the time.
    if (a.size() == b.size() && CanonicalDateTime(a.utf16(), a.size()) && CanonicalDateTime(b.utf16(), b.size()) &&
        (a.size() == 10 || a[10] == b[10]))
        return a.compare(b);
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
    // Exactly one is a date-time here, and the other text goes before it.
    if (fa != fb)
        return fa ? 1 : -1;
    return a.compare(b);
}

int CompareDateTimeTextsUtf8(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    if (na == nb && CanonicalDateTime(a, na) && CanonicalDateTime(b, nb) && (na == 10 || a[10] == b[10])) {
        // Both texts are plain ASCII by now, so byte order is character order. The result is
        // brought to -1, 0 or 1.
        const int r = memcmp(a, b, size_t(na));
        return (r > 0) - (r < 0);
    }
    return CompareDateTimeTexts(QString::fromUtf8(a, na), QString::fromUtf8(b, nb));
}

bool IsDateTimeTypeName(QStringView type)
{
    // The whole name must match, so "datetime2(7)" does not.
    for (const char16_t* name : {u"datetime", u"smalldatetime", u"date", u"datetime2", u"time"})
        if (type.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace db
