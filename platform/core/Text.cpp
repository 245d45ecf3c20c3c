/*
 * Edits and searches text by positions that count from 1, on top of QString, which counts from 0.
 * The position routines subtract one on the way in, and the searches add one on the way out.
 * Functions that take a const text return a new one; DeleteText and InsertText change the
 * caller's.
 */
#include "platform/core/Text.h"

int Pos(const QString& sub, const QString& s)
{
    // Qt finds an empty text at index 0, which would come out as position 1.
    if (sub.isEmpty())
        return 0;
    // indexOf answers -1 when nothing is found, so adding one gives 0; "c" in "abc" is index 2,
    // position 3.
    return static_cast<int>(s.indexOf(sub)) + 1;
}

int PosEx(const QString& sub, const QString& s, int offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    return static_cast<int>(s.indexOf(sub, offset - 1)) + 1;
}

QString Copy(const QString& s, int index, int count)
{
    if (count <= 0)
        return QString();
    // Raising the index does not shorten the count: Copy("abcdef", -1, 3) gives "abc".
    if (index < 1)
        index = 1;
    if (index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

void DeleteText(QString& s, int index, int count)
{
    // Unlike in Copy, an index below 1 is not raised to 1: the text stays as it was.
    if (index < 1 || index > s.size() || count <= 0)
        return;
    s.remove(index - 1, count);
}

void InsertText(const QString& sub, QString& s, int index)
{
    if (index < 1)
        index = 1;
    // Without this limit QString::insert would fill the gap up to the index with spaces.
    if (index > s.size() + 1)
        index = static_cast<int>(s.size()) + 1;
    s.insert(index - 1, sub);
}

QString Trim(const QString& s)
{
    // The bound b < e stops both loops on a text of blanks only, giving "". A no-break space
    // (U+00A0) lies above ' ' and stays.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= ' ')
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= ' ')
        --e;
    return s.left(e);
}

QString UpperCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

QString AnsiUpperCase(const QString& s) { return s.toUpper(); }
QString AnsiLowerCase(const QString& s) { return s.toLower(); }

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, int flags)
{
    // An empty pattern matches at every position, so it is turned away before Qt's replace sees
    // it.
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags & rfReplaceAll) {
        QString r = s;
        return r.replace(oldPattern, newPattern, cs);
    }
    qsizetype i = s.indexOf(oldPattern, 0, cs);
    if (i < 0)
        return s;
    QString r = s;
    r.replace(i, oldPattern.size(), newPattern);
    return r;
}

QString QuotedStr(const QString& s)
{
    QString r = s;
    // Inner quotes are doubled before the outer ones are added, so that those stay single: It's
    // becomes 'It''s'.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString DupeString(const QString& s, int count)
{
    return count <= 0 ? QString() : s.repeated(count);
}
