/*
 * Translates edit masks between a field's stored value, the text shown in an editor and Qt's input
 * mask syntax. A mask string is split into mask, save-literals flag and blank character, and its
 * mask part is expanded into one item per visible position. The formatting and parsing functions
 * walk those items, so a position in the text matches an index in the list. Blanks are handled as
 * spaces internally, and the time and date separators come from the current format settings.
 */
#include "platform/data/EditMask.h"

#include "platform/core/FormatSettings.h"
#include "platform/core/TDateTime.h"
#include "platform/data/Fields.h"

namespace {

bool isPlaceholder(QChar c)
{
    switch (c.unicode()) {
    case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
        return true;
    default:
        return false;
    }
}

// One position of a mask: a placeholder or a literal, with its case rule.
struct MaskItem {
    QChar ch;          // placeholder code or literal character
    bool literal = false;
    int caseRule = 0;  // 1 upper, -1 lower
};

// Expands a mask into its positions; case marks and '!' take no position of their own. In ">LL<l"
// the two L items carry rule 1 and the l item carries -1.
QList<MaskItem> itemsOf(const QString& mask)
{
    QList<MaskItem> items;
    int caseRule = 0;
    const TFormatSettings& fs = FormatSettings();
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('!'))
            continue;
        // Tested before the single '<' and '>', otherwise "<>" would be read as lower case
        // followed by upper case instead of ending the case rule.
        if (c == QLatin1Char('<') && i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
            caseRule = 0;
            ++i;
            continue;
        }
        if (c == QLatin1Char('>')) {
            caseRule = 1;
            continue;
        }
        if (c == QLatin1Char('<')) {
            caseRule = -1;
            continue;
        }
        MaskItem it;
        it.caseRule = caseRule;
        // An escaped character is a literal even if it is a placeholder code. A backslash at the
        // very end has nothing to escape and becomes a literal itself.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            it.ch = mask[++i];
            it.literal = true;
        } else if (isPlaceholder(c)) {
            it.ch = c;
        } else if (c == QLatin1Char(':')) {
            it.ch = fs.TimeSeparator;
            it.literal = true;
        } else if (c == QLatin1Char('/')) {
            it.ch = fs.DateSeparator;
            it.literal = true;
        } else if (c == QLatin1Char('_')) {
            it.ch = QLatin1Char(' ');
            it.literal = true;
        } else {
            it.ch = c;
            it.literal = true;
        }
        items << it;
    }
    return items;
}

QChar applyCase(QChar c, int rule)
{
    return rule > 0 ? c.toUpper() : rule < 0 ? c.toLower() : c;
}

bool isRequired(QChar placeholder)
{
    // These positions must be filled; the remaining codes (l, a, c, 9 and #) may stay blank.
    switch (placeholder.unicode()) {
    case 'L': case 'A': case 'C': case '0':
        return true;
    default:
        return false;
    }
}

// A time typed without its last parts ("06:00:  ", "06:  :  ") is that time
// at 0 for them: in a mask whose literals are all time separators, trailing
// groups left wholly blank after complete ones become zeros. `shown` holds
// one character per mask position, blanks as ' '.
QString completeTime(const QList<MaskItem>& items, QString shown)
{
    const QChar separator = FormatSettings().TimeSeparator;
    // One literal other than the time separator, such as a date separator, means this is not a
    // pure time mask, and the text is left alone.
    for (const MaskItem& it : items)
        if (it.literal && it.ch != separator)
            return shown;
    struct Group {
        int from, to;  // positions [from, to)
    };
    // A group is a run of placeholders between literals: 00:00:00 gives [0,2), [3,5) and [6,8).
    QList<Group> groups;
    for (int i = 0; i < items.size();) {
        if (items[i].literal) {
            ++i;
            continue;
        }
        const int from = i;
        while (i < items.size() && !items[i].literal)
            ++i;
        groups.append({from, i});
    }
    auto blank = [&](const Group& g) {
        for (int i = g.from; i < g.to; ++i)
            if (shown[i] != QLatin1Char(' '))
                return false;
        return true;
    };
    auto complete = [&](const Group& g) {
        for (int i = g.from; i < g.to; ++i)
            if (shown[i] == QLatin1Char(' ') && isRequired(items[i].ch))
                return false;
        return true;
    };
    // Counts the leading groups that are filled in. For "06:00:  " it stops at 2, and the last
    // group becomes 00.
    int filled = 0;
    while (filled < groups.size() && !blank(groups[filled]) && complete(groups[filled]))
        ++filled;
    // With no leading group typed there is no time to complete, and with all of them typed there
    // is nothing to fill.
    if (filled == 0 || filled == groups.size())
        return shown;
    // Something typed after the gap, or a half-typed group such as "3 " in "06:3 :  ", means the
    // entry is unfinished, so no zeros are invented.
    for (int g = filled; g < groups.size(); ++g)
        if (!blank(groups[g]))
            return shown;
    for (int g = filled; g < groups.size(); ++g)
        for (int i = groups[g].from; i < groups[g].to; ++i)
            shown[i] = QLatin1Char('0');
    return shown;
}

}  // namespace

TEditMask TEditMask::parse(const QString& editMask)
{
    TEditMask m;
    // The sections are split at the last two unescaped ";".
    QList<int> seps;
    for (int i = 0; i < editMask.size(); ++i) {
        // Skips the escaped character as well, so "\;" stays part of the mask.
        if (editMask[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (editMask[i] == QLatin1Char(';'))
            seps << i;
    }
    if (seps.size() >= 2) {
        // Earlier semicolons belong to the mask: "a;b;0;*" gives mask "a;b", literals not saved
        // and '*' as the blank.
        const int a = seps[seps.size() - 2], b = seps.last();
        m.mask = editMask.left(a);
        // Only "0" turns saving off; an empty or different section leaves it on.
        m.saveLiterals = editMask.mid(a + 1, b - a - 1).trimmed() != QLatin1String("0");
        const QString blank = editMask.mid(b + 1);
        if (!blank.isEmpty())
            m.blank = blank[0];
    } else if (seps.size() == 1) {
        m.mask = editMask.left(seps[0]);
        m.saveLiterals = editMask.mid(seps[0] + 1).trimmed() != QLatin1String("0");
    } else {
        m.mask = editMask;
    }
    return m;
}

QString FormatMaskText(const QString& editMask, const QString& value)
{
    if (editMask.isEmpty())
        return value;
    const TEditMask m = TEditMask::parse(editMask);
    const QList<MaskItem> items = itemsOf(m.mask);
    QString out;
    // Index of the next unread character of the value; it moves separately from the mask position.
    int v = 0;
    for (const MaskItem& it : items) {
        if (it.literal) {
            out += it.ch;
            // A saved value carries its literals, so a matching one is stepped over. With mask
            // 00-00, both "12-34" and "1234" come out as "12-34" when literals are saved.
            if (m.saveLiterals && v < value.size() && value[v] == it.ch)
                ++v;
            continue;
        }
        // A short value is padded with spaces up to the mask's length, and characters beyond the
        // last placeholder are dropped.
        if (v < value.size())
            out += applyCase(value[v++], it.caseRule);
        else
            out += QLatin1Char(' ');
    }
    return out;
}

QString MaskedEditText(const TField& field)
{
    if (field.EditMask.isEmpty())
        return field.AsString();
    // Only a date-time field with a value gets the special treatment below; the rest format their
    // plain string.
    if (!qobject_cast<const TDateTimeField*>(&field) || field.IsNull())
        return FormatMaskText(field.EditMask, field.AsString());
    const QList<MaskItem> items = itemsOf(TEditMask::parse(field.EditMask).mask);
    const QChar separator = FormatSettings().TimeSeparator;
    // Counts runs of placeholders to learn how many time parts the mask shows.
    int groups = 0;
    bool inGroup = false;
    for (const MaskItem& it : items) {
        if (it.literal && it.ch != separator)
            return FormatMaskText(field.EditMask, field.AsString());
        if (!it.literal && !inGroup)
            ++groups;
        inGroup = !it.literal;
    }
    static const char* const parts[] = {"hh", "nn", "ss", "zzz"};
    // Also keeps the index into parts within its four entries.
    if (groups == 0 || groups > 4)
        return FormatMaskText(field.EditMask, field.AsString());
    // The parts are taken in order from the hours on, so a mask of 00:00 builds the time string
    // from "hh" and "nn" only, whatever form AsString has.
    QStringList time;
    for (int g = 0; g < groups; ++g)
        time << FormatDateTime(QLatin1String(parts[g]), field.AsDateTime());
    return FormatMaskText(field.EditMask, time.join(separator));
}

QString EditMaskToInputMask(const QString& editMask)
{
    if (editMask.isEmpty())
        return QString();
    const TEditMask m = TEditMask::parse(editMask);
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    QString out;
    int caseRule = 0;
    for (const MaskItem& it : itemsOf(m.mask)) {
        // Qt's case marks also hold until the next one, so a mark is written only where the rule
        // changes; '!' switches conversion off.
        if (it.caseRule != caseRule) {
            out += it.caseRule > 0 ? QLatin1Char('>') : it.caseRule < 0 ? QLatin1Char('<') : QLatin1Char('!');
            caseRule = it.caseRule;
        }
        if (it.literal) {
            // A literal that Qt would read as a mask character needs a backslash: a literal A
            // becomes "\A".
            if (special.contains(it.ch))
                out += QLatin1Char('\\');
            out += it.ch;
            continue;
        }
        switch (it.ch.unicode()) {
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        // The digit codes swap meaning: in Qt 9 is the required digit and 0 the optional one. With
        // ':' as separator, "!90:00;1;_" becomes "09:99;_".
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        default: out += QLatin1Char('#'); break;
        }
    }
    out += QLatin1Char(';');
    out += m.blank;
    return out;
}

QString MaskedTextToValue(const QString& editMask, const QString& text)
{
    const TEditMask m = TEditMask::parse(editMask);
    const QList<MaskItem> items = itemsOf(m.mask);
    QString shown = text;
    // From here on a blank is a space, which is what completeTime and the trimming at the end
    // expect.
    shown.replace(m.blank, QLatin1Char(' '));
    // Text can be matched to the mask by index only if the lengths agree; otherwise the empty test
    // and the time completion are skipped.
    if (shown.size() == items.size()) {
        // Nothing typed in any position: no value, not the bare literals.
        bool empty = true;
        for (int i = 0; i < items.size() && empty; ++i)
            empty = items[i].literal || shown[i] == QLatin1Char(' ');
        if (empty)
            return QString();
        shown = completeTime(items, shown);
    }
    QString out;
    if (m.saveLiterals) {
        out = shown;
    } else {
        // Keeps only what was typed: "12-3_" under "00-09;0;_" gives "123 ", trimmed to "123"
        // below.
        for (int i = 0; i < items.size() && i < shown.size(); ++i)
            if (!items[i].literal)
                out += shown[i];
    }
    // Only trailing blanks go; inner ones stay, so later characters keep their positions when the
    // value is formatted again.
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}
