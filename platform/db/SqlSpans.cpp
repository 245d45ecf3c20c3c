/*
 * Chooses by the character at i which kind of part opens there and scans ahead for its end; i
 * itself comes back when none opens, so a caller walking the text must then step on by itself.
 */
#include "platform/db/SqlSpans.h"

namespace db {

qsizetype SqlSpanEnd(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    if (i < 0 || i >= n)
        return i;
    // A delimited text: a doubled closing character stands for itself.
    const auto delimited = [&](QChar close) {
        // For 'a''b' at 0 the pair at 2 is skipped whole and the quote at 5 closes, giving 6.
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] != close)
                ++j;
            else if (j + 1 < n && s[j + 1] == close)
                j += 2;
            else
                return j + 1;
        }
        return n;
    };
    const QChar c = s[i];
    if (c == u'\'' || c == u'"')
        return delimited(c);
    if (c == u'[')
        return delimited(u']');
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        qsizetype j = i + 2;
        // The line break stays outside the part.
        while (j < n && s[j] != u'\r' && s[j] != u'\n')
            ++j;
        return j;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        // The opening mark is already counted, and j starts past it.
        int depth = 1;
        qsizetype j = i + 2;
        while (j < n && depth > 0) {
            if (s[j] == u'/' && j + 1 < n && s[j + 1] == u'*') {
                ++depth;
                j += 2;
            } else if (s[j] == u'*' && j + 1 < n && s[j + 1] == u'/') {
                --depth;
                j += 2;
            } else {
                ++j;
            }
        }
        return j;
    }
    return i;
}

}  // namespace db
