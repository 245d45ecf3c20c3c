/*
 * Compares texts through ICU's collator, and matches LIKE patterns on folded copies of text and
 * pattern. Both ignore case and accents, but by separate rules: ordering never goes through
 * FoldText, and matching never asks the collator. LikeMatch must fold text, pattern and escape
 * alike before the matcher runs, as that compares single UTF-16 units exactly.
 */
#include "platform/db/TextCollation.h"

#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <mutex>

namespace db {
namespace {

// One collator per thread: ucol_strcoll on a shared collator is thread-safe,
// but opening it is not free, so it is opened once.
UCollator* collator()
{
    thread_local UCollator* coll = [] {
        UErrorCode err = U_ZERO_ERROR;
        UCollator* c = ucol_open("und-u-ks-level1", &err);
        if (U_FAILURE(err) || !c) {
            err = U_ZERO_ERROR;
            c = ucol_open("", &err);
        }
        // Set for the fallback collator too, whose default strength would tell "e" from "É".
        ucol_setStrength(c, UCOL_PRIMARY);
        return c;
    }();
    return coll;
}

bool isAsciiNoLetterCaseIssue(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

}  // namespace

int CompareText(QStringView a, QStringView b)
{
    // The sizes are passed because a view need not end in a null.
    const UCollationResult r = ucol_strcoll(collator(), reinterpret_cast<const UChar*>(a.utf16()),
                                            int(a.size()), reinterpret_cast<const UChar*>(b.utf16()),
                                            int(b.size()));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

QString FoldText(QStringView s)
{
    // ASCII has no marks to strip, so lower-casing is enough and the decomposition is spared.
    if (isAsciiNoLetterCaseIssue(s))
        return s.toString().toLower();
    // Decomposing splits "É" into "E" and a combining accent; the loop drops the accent and case
    // folding leaves "e".
    const QString d = s.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out.append(c);
    }
    return out.toCaseFolded();
}

namespace {

// Walks both texts once, going back only to the latest %. With "aab" and "%ab", the "b" fails
// against the second "a", so % takes the first "a" and the rest matches.
bool likeFolded(QStringView t, QStringView p, QChar esc)
{
    qsizetype ti = 0, pi = 0;
    qsizetype starP = -1, starT = -1;
    while (ti < t.size()) {
        bool matched = false;
        qsizetype pNext = pi;
        if (pi < p.size()) {
            const QChar pc = p[pi];
            // Tested before the wildcards, so that an escaped one stands for itself.
            if (!esc.isNull() && pc == esc && pi + 1 < p.size()) {
                matched = t[ti] == p[pi + 1];
                pNext = pi + 2;
            } else if (pc == u'%') {
                starP = pi++;
                starT = ti;
                continue;
            } else if (pc == u'_') {
                matched = true;
                pNext = pi + 1;
            } else if (pc == u'[') {
                // The search starts past the first member, so "[]a]" holds "]" and "a". Without a
                // closing bracket, "[" is an ordinary character.
                const qsizetype close = p.indexOf(u']', pi + 1 < p.size() && p[pi + 1] == u'^' ? pi + 3 : pi + 2);
                if (close < 0) {
                    matched = t[ti] == pc;
                    pNext = pi + 1;
                } else {
                    qsizetype k = pi + 1;
                    bool negate = false;
                    if (p[k] == u'^') {
                        negate = true;
                        ++k;
                    }
                    bool in = false;
                    for (; k < close; ++k) {
                        // A range needs its upper end inside the brackets: in "[a-]" the hyphen is
                        // a plain member.
                        if (k + 2 < close && p[k + 1] == u'-') {
                            if (t[ti] >= p[k] && t[ti] <= p[k + 2])
                                in = true;
                            k += 2;
                        } else if (t[ti] == p[k]) {
                            in = true;
                        }
                    }
                    matched = in != negate;
                    pNext = close + 1;
                }
            } else {
                matched = t[ti] == pc;
                pNext = pi + 1;
            }
        }
        if (matched) {
            ++ti;
            pi = pNext;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Once the text is used up, only % can still match, as it accepts nothing.
    while (pi < p.size() && p[pi] == u'%')
        ++pi;
    return pi == p.size();
}

}  // namespace

bool LikeMatch(QStringView text, QStringView pattern, QChar escape)
{
    const QString t = FoldText(text);
    const QString p = FoldText(pattern);
    return likeFolded(t, p, escape.isNull() ? QChar() : FoldText(QString(escape)).at(0));
}

}  // namespace db
