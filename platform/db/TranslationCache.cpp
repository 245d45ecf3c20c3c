#include "platform/db/TranslationCache.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlValues.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace db {

namespace {

// Placeholders of the literals taken out: mark, index, mark. A text literal's
// placeholder is written as a quoted literal; a number's bare (or quoted,
// where a number next to a text column becomes a text).
constexpr char16_t kTextMark = u'\x03';
constexpr char16_t kNumberMark = u'\x04';

bool isMark(QChar c) { return c == QChar(kTextMark) || c == QChar(kNumberMark); }

// Characters of our own markers and keys: a text holding one is not shaped.
bool hasReservedCharacter(const QString& s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 1 && u <= 4) || u == 0x1e || u == 0x1f)
            return true;
    }
    return false;
}

// A date-time already in the stored form ("yyyy-mm-dd hh:nn:ss"), as the
// program writes every date it builds a statement with. Such a literal is
// taken out of the shape: a rule that canonicalizes it writes it unchanged.
// The first statement of such a shape is also translated by full text, and
// the shape serves only when both translations agree.
bool isStoredDateTime(const QString& v)
{
    if (v.size() != 19)
        return false;
    for (qsizetype i = 0; i < 19; ++i) {
        const QChar c = v[i];
        const bool ok = i == 4 || i == 7 ? c == u'-' : i == 10 ? c == u' ' : i == 13 || i == 16 ? c == u':' : c.isDigit();
        if (!ok)
            return false;
    }
    return IsSqlDateTime(v, SqlDateOrder::YMD);
}

// A text literal whose value a translation rule reads stays in the shape.
bool textStaysInShape(const QString& v)
{
    if (isStoredDateTime(v))
        return false;
    if (v.isEmpty())                   // compared with a number or a date it becomes 0 or the empty date
        return true;
    if (v.contains(u'['))              // a LIKE pattern with a set becomes a regular expression
        return true;
    for (qsizetype i = 0; i + 1 < v.size(); ++i)  // arg() markers (%1, %L1) of the rewrites that take it in
        if (v[i] == u'%' && (v[i + 1].isDigit() || v[i + 1] == u'L'))
            return true;
    // a date next to a date-time column, CAST or CONVERT (in any style) becomes the stored form
    return IsSqlDateTime(v, SqlDateOrder::YMD) || IsSqlDateTime(v, SqlDateOrder::DMY) ||
           IsSqlDateTime(v, SqlDateOrder::MDY);
}

// ASCII first: a statement's text is nearly all of it, and the Unicode
// tables cost more than the test
inline bool isAsciiFirstNameStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u'#';
    return c.isLetter();
}
inline bool isAsciiFirstNameChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
               u == u'#' || u == u'$';
    return c.isLetterOrNumber();
}

bool startsWithWord(QStringView s, QLatin1StringView w)
{
    return s.size() >= w.size() && s.left(w.size()).compare(w, Qt::CaseInsensitive) == 0 &&
           (s.size() == w.size() || !isAsciiFirstNameChar(s[w.size()]));
}

// The shape of a statement as its text shows it, without tokenizing: the
// text with each literal the shape takes out replaced by its placeholder,
// and those literals. It reads literals, names and comments exactly as
// TokenizeSql does (a shape seen the first time is checked against the
// tokens), so a statement of a known shape costs one pass over its text.
struct TextShape {
    QString key;
    QStringList literals;
};

std::optional<TextShape> textShapeOf(const QString& tsql)
{
    const QStringView lead = QStringView(tsql).trimmed();
    if (!(lead.startsWith(u'(') || startsWithWord(lead, QLatin1StringView("SELECT")) ||
          startsWithWord(lead, QLatin1StringView("INSERT")) || startsWithWord(lead, QLatin1StringView("UPDATE")) ||
          startsWithWord(lead, QLatin1StringView("DELETE"))))
        return std::nullopt;
    if (hasReservedCharacter(tsql))
        return std::nullopt;
    TextShape r;
    r.key.reserve(tsql.size());
    const QChar* s = tsql.constData();
    const qsizetype n = tsql.size();
    // the key is the text itself up to each literal taken out: it is copied
    // in runs, not token by token
    qsizetype copied = 0;
    auto placeholder = [&](qsizetype b, qsizetype e, char16_t mark, QString value) {
        r.key += QStringView(s + copied, b - copied);
        copied = e;
        r.literals << std::move(value);
        // mark, index, mark, without a string for the index
        char16_t buf[24];
        qsizetype k = std::size(buf);
        buf[--k] = mark;
        qsizetype index = r.literals.size() - 1;
        do {
            buf[--k] = char16_t(u'0' + index % 10);
            index /= 10;
        } while (index > 0);
        buf[--k] = mark;
        r.key.append(reinterpret_cast<const QChar*>(buf + k), qsizetype(std::size(buf)) - k);
    };
    r.literals.reserve(16);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int depth = 0;
            do {
                if (i + 1 < n && s[i] == u'/' && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (i + 1 < n && s[i] == u'*' && s[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else if (i >= n) {
                    return std::nullopt;
                } else {
                    ++i;
                }
            } while (depth > 0);
            continue;
        }
        if ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')
            ++i;
        if (s[i] == u'\'') {
            const qsizetype b = i;
            QString v;
            if (!SqlReadDelimited(s, i, n, u'\'', v))
                return std::nullopt;
            if (!textStaysInShape(v))
                placeholder(b, i, kTextMark, std::move(v));
            continue;
        }
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? QChar(u']') : QChar(u'"');
            QString nombre;
            if (!SqlReadDelimited(s, i, n, close, nombre))
                return std::nullopt;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            const qsizetype b = i;
            i = SqlNumberEnd(s, i, n);
            placeholder(b, i, kNumberMark, QString(s + b, i - b));
            continue;
        }
        if (isAsciiFirstNameStart(c) || c == u'@' || (c == u':' && i + 1 < n && isAsciiFirstNameStart(s[i + 1]))) {
            // a name, variable or parameter: its digits are no number
            ++i;
            while (i < n && (isAsciiFirstNameChar(s[i]) || s[i] == u'@'))
                ++i;
            continue;
        }
        ++i;
    }
    r.key += QStringView(s + copied, n - copied);
    if (r.literals.isEmpty())
        return std::nullopt;
    return r;
}

struct Shape {
    std::vector<SqlToken> tokens;  // with placeholders
    QStringList literals;          // the values taken out, by placeholder index
};

// The tokens of a query or a change of rows with the literals taken out; none
// for other statements, for texts without a literal to take out and for texts
// that do not tokenize.
std::optional<Shape> shapeOf(const QString& tsql)
{
    if (hasReservedCharacter(tsql))
        return std::nullopt;
    Shape s;
    try {
        s.tokens = TokenizeSql(tsql);
    } catch (const DbError&) {
        return std::nullopt;
    }
    if (s.tokens.empty())
        return std::nullopt;
    const SqlToken& first = s.tokens.front();
    if (!(first.isWord("SELECT") || first.isWord("INSERT") || first.isWord("UPDATE") || first.isWord("DELETE") ||
          first.is(SqlToken::LParen)))
        return std::nullopt;
    for (SqlToken& t : s.tokens) {
        const bool out = (t.is(SqlToken::String) && !textStaysInShape(t.text)) || t.is(SqlToken::Number);
        if (out) {
            const QChar mark(t.is(SqlToken::String) ? kTextMark : kNumberMark);
            s.literals << t.text;
            t.text = mark + QString::number(s.literals.size() - 1) + mark;
        }
    }
    if (s.literals.isEmpty())
        return std::nullopt;
    return s;
}

// Counts the placeholders of a backend text; false when one is not whole (a
// text placeholder not alone between quotes, a broken one).
bool countPlaceholders(const QString& s, std::vector<int>& seen)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isMark(s[i]))
            continue;
        const qsizetype close = s.indexOf(s[i], i + 1);
        if (close < 0)
            return false;
        bool ok = false;
        const int index = QStringView(s).mid(i + 1, close - i - 1).toInt(&ok);
        if (!ok || index < 0 || size_t(index) >= seen.size())
            return false;
        if (s[i] == QChar(kTextMark) && !(i > 0 && s[i - 1] == u'\'' && close + 1 < s.size() && s[close + 1] == u'\''))
            return false;
        ++seen[size_t(index)];
        i = close;
    }
    return true;
}

bool hasMark(const QString& s)
{
    for (QChar c : s)
        if (isMark(c))
            return true;
    return false;
}

// Whether the translation of a shape holds for every statement of that shape:
// each placeholder still there and whole, none in a name, no schema change.
bool usableForShape(const Translation& t, qsizetype literals)
{
    if (t.schemaChange)
        return false;
    std::vector<int> seen(size_t(literals), 0);
    for (const TranslatedStatement& st : t.statements) {
        if (st.kind == StatementKind::Use)
            return false;
        if (!countPlaceholders(st.sql, seen) || !countPlaceholders(st.conditionSql, seen))
            return false;
        for (const QString& a : st.after)
            if (!countPlaceholders(a, seen))
                return false;
        if (hasMark(st.database) || hasMark(st.object))
            return false;
        for (const QStringList* names : {&st.tables, &st.writtenTables, &st.paramNames})
            for (const QString& n : *names)
                if (hasMark(n))
                    return false;
        for (const OutputName& o : st.outputs)
            if (hasMark(o.name) || hasMark(o.starTable))
                return false;
    }
    for (int n : seen)
        if (n == 0)
            return false;
    return true;
}

QString withLiterals(const QString& s, const QStringList& literals)
{
    qsizetype from = 0;
    while (from < s.size() && !isMark(s[from]))
        ++from;
    if (from == s.size())
        return s;
    QString out;
    out.reserve(s.size() + 16 * literals.size());
    out += QStringView(s).left(from);
    while (from < s.size()) {
        const qsizetype close = s.indexOf(s[from], from + 1);
        const QString& value = literals[QStringView(s).mid(from + 1, close - from - 1).toInt()];
        if (s[from] == QChar(kTextMark) && value.contains(u'\'')) {
            for (QChar c : value) {  // inside the quotes the placeholder kept
                if (c == u'\'')
                    out += u'\'';
                out += c;
            }
        } else {
            out += value;
        }
        from = close + 1;
        qsizetype next = from;
        while (next < s.size() && !isMark(s[next]))
            ++next;
        out += QStringView(s).mid(from, next - from);
        from = next;
    }
    return out;
}

// Whether the backend text before position at ends in a comparison (or the
// = of an assignment). Only there does a parameter behave as the literal it
// stands for: elsewhere a number may be a column's position (ORDER BY 1), a
// LIMIT or a value the server must type by itself (a select list).
bool afterComparison(const QString& s, qsizetype at)
{
    qsizetype j = at - 1;
    while (j >= 0 && s[j].isSpace())
        --j;
    return j >= 0 && (s[j] == u'=' || s[j] == u'<' || s[j] == u'>');
}

// The same for a text compared without its trailing blanks (rtrim('x')), a
// function the server types a parameter in as it types the literal.
bool trimmedAfterComparison(const QString& s, qsizetype start, qsizetype end)
{
    static const QLatin1StringView kTrim("rtrim(");
    return start >= kTrim.size() && QStringView(s).mid(start - kTrim.size(), kTrim.size()) == kTrim &&
           end < s.size() && s[end] == u')' && afterComparison(s, start - kTrim.size());
}

// A literal integer as the backend types it when written: int4 or int8 (a
// larger one, or a decimal, stays written).
QVariant integerValue(const QString& v)
{
    if (v.isEmpty() || v.size() > 18)
        return QVariant();
    for (QChar c : v)
        if (c < u'0' || c > u'9')
            return QVariant();
    const qlonglong n = v.toLongLong();
    return n <= std::numeric_limits<int>::max() ? QVariant(int(n)) : QVariant(n);
}

// Digits with one decimal point among them ("2.50", "0.5"), no exponent.
bool isPlainDecimal(const QString& v)
{
    if (v.size() > 40)
        return false;
    int points = 0, digits = 0;
    for (QChar c : v) {
        if (c == u'.')
            ++points;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return false;
    }
    return points == 1 && digits > 0;
}

// Where the items of an INSERT's one list of VALUES start that are a
// placeholder alone: there a parameter takes the target column's type, as the
// literal does. Empty for any other statement, and for several rows of
// values, which the server types together.
QList<qsizetype> insertValueItems(const QString& s)
{
    QList<qsizetype> items;
    const QStringView lead = QStringView(s).trimmed();
    if (!startsWithWord(lead, QLatin1StringView("INSERT")))
        return items;
    qsizetype open = -1;
    int depth = 0;
    for (qsizetype i = 0; i < s.size() && open < 0; ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = s.indexOf(c, i + 1);
            if (end < 0)
                return items;
            i = end;  // a doubled quote reads as two quoted runs
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && (c == u'V' || c == u'v') && (i == 0 || !isAsciiFirstNameChar(s[i - 1])) &&
                   startsWithWord(QStringView(s).mid(i), QLatin1StringView("VALUES"))) {
            qsizetype j = i + 6;
            while (j < s.size() && s[j].isSpace())
                ++j;
            if (j >= s.size() || s[j] != u'(')
                return items;
            open = j;
        }
    }
    if (open < 0)
        return items;
    QList<std::pair<qsizetype, qsizetype>> spans;  // top-level items of the list
    qsizetype from = open + 1, close = -1;
    depth = 0;
    for (qsizetype i = open + 1; i < s.size() && close < 0; ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = s.indexOf(c, i + 1);
            if (end < 0)
                return items;
            i = end;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == u',' || c == u')')) {
            spans.append({from, i});
            from = i + 1;
            if (c == u')')
                close = i;
        }
    }
    if (close < 0)
        return items;
    // one row only: whatever follows is no further list of values
    qsizetype k = close + 1;
    while (k < s.size() && s[k].isSpace())
        ++k;
    if (k < s.size() && s[k] == u',')
        return items;
    for (auto [a, b] : spans) {
        while (a < b && s[a].isSpace())
            ++a;
        while (b > a && s[b - 1].isSpace())
            --b;
        const bool quoted = b - a >= 2 && s[a] == u'\'' && s[b - 1] == u'\'';
        const qsizetype m = quoted ? a + 1 : a;
        const qsizetype e = quoted ? b - 1 : b;
        if (e - m < 3 || !isMark(s[m]) || s[e - 1] != s[m])
            continue;
        bool digits = true;
        for (qsizetype x = m + 1; x < e - 1; ++x)
            digits = digits && s[x].isDigit();
        if (digits && (s[m] == QChar(kTextMark)) == quoted)
            items.append(a);
    }
    return items;
}

// A placeholder of a shape's backend text, as far as its text alone tells:
// where it stands, and whether a parameter may take its place there (after a
// comparison, or alone as an INSERT's value), so that a statement of a known
// shape is filled without reading the text again.
struct Placeholder {
    qsizetype mark = 0;   // the opening mark
    qsizetype close = 0;  // the closing mark
    int index = 0;        // into the literals
    bool text = false;    // a text literal's (else a number's)
    bool quoted = false;  // alone between quotes
    bool bindable = false;
    bool touchesWord = false;  // a letter, digit or _ right after it (and its quote)
};

std::vector<Placeholder> placeholdersOf(const QString& s)
{
    std::vector<Placeholder> r;
    const QList<qsizetype> items = insertValueItems(s);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isMark(s[i]))
            continue;
        Placeholder p;
        p.mark = i;
        p.close = s.indexOf(s[i], i + 1);
        p.index = QStringView(s).mid(i + 1, p.close - i - 1).toInt();
        p.text = s[i] == QChar(kTextMark);
        p.quoted = i > 0 && s[i - 1] == u'\'' && p.close + 1 < s.size() && s[p.close + 1] == u'\'';
        const qsizetype start = p.quoted ? i - 1 : i;
        p.bindable = afterComparison(s, start) || (p.quoted && trimmedAfterComparison(s, start, p.close + 2)) ||
                     items.contains(start);
        const qsizetype after = p.quoted ? p.close + 2 : p.close + 1;
        p.touchesWord = after < s.size() && (s[after].isLetterOrNumber() || s[after] == u'_');
        r.push_back(p);
        i = p.close;
    }
    return r;
}

// The shape's backend text with the literals that follow a comparison (or
// stand alone as an INSERT's value) as ? parameters (texts as texts,
// integers as integers) and the rest written as withLiterals writes them;
// empty when no literal is bound.
QString withBoundLiterals(const QString& s, const std::vector<Placeholder>& marks, const QStringList& literals,
                          QVariantList& values, bool numericText)
{
    QString out;
    qsizetype last = 0;
    bool any = false;
    for (const Placeholder& p : marks) {
        const QString& value = literals[p.index];
        const qsizetype start = p.quoted ? p.mark - 1 : p.mark;
        QVariant bound;
        if (p.bindable)
            bound = p.quoted ? QVariant(value) : (!p.text ? integerValue(value) : QVariant());
        if (!bound.isValid() && numericText && !p.quoted && !p.text && isPlainDecimal(value))
            bound = QVariant::fromValue(NumericText{value});
        if (bound.isValid()) {
            if (!any)
                out.reserve(s.size() + 16);
            out += QStringView(s).mid(last, start - last);
            out += u'?';
            values << bound;
            last = p.quoted ? p.close + 2 : p.close + 1;
            // a literal may touch the next word ('5'AND): the placeholder may not
            if (p.touchesWord)
                out += u' ';
            any = true;
        } else {
            out += QStringView(s).mid(last, p.mark - last);
            if (p.text)
                out += QString(value).replace(u'\'', QStringLiteral("''"));
            else
                out += value;
            last = p.close + 1;
        }
    }
    if (!any) {
        values.clear();
        return QString();
    }
    out += QStringView(s).mid(last);
    return out;
}

// withLiterals over the placeholders already found.
QString withLiterals(const QString& s, const std::vector<Placeholder>& marks, const QStringList& literals)
{
    if (marks.empty())
        return s;
    QString out;
    out.reserve(s.size() + 16 * literals.size());
    qsizetype last = 0;
    for (const Placeholder& p : marks) {
        out += QStringView(s).mid(last, p.mark - last);
        const QString& value = literals[p.index];
        if (p.text && value.contains(u'\'')) {
            for (QChar c : value) {  // inside the quotes the placeholder kept
                if (c == u'\'')
                    out += u'\'';
                out += c;
            }
        } else {
            out += value;
        }
        last = p.close + 1;
    }
    out += QStringView(s).mid(last);
    return out;
}

}  // namespace

// The placeholders of each statement's backend text of a shape's translation.
struct ShapePlan {
    std::vector<std::vector<Placeholder>> statements;
};

namespace {

std::shared_ptr<const ShapePlan> planOf(const Translation& t)
{
    auto plan = std::make_shared<ShapePlan>();
    for (const TranslatedStatement& st : t.statements)
        plan->statements.push_back(placeholdersOf(st.sql));
    return plan;
}

// numericText: decimals are bound too, as their written text (PostgreSQL).
std::shared_ptr<const Translation> filled(const Translation& shape, const ShapePlan& plan, const QStringList& literals,
                                          bool numericText)
{
    auto t = std::make_shared<Translation>(shape);
    for (qsizetype k = 0; k < t->statements.size(); ++k) {
        TranslatedStatement& st = t->statements[k];
        const std::vector<Placeholder>& marks = plan.statements[size_t(k)];
        // statements with parameters of their own keep their literals written
        if (st.paramNames.isEmpty())
            st.boundSql = withBoundLiterals(st.sql, marks, literals, st.boundValues, numericText);
        st.sql = withLiterals(st.sql, marks, literals);
        st.conditionSql = withLiterals(st.conditionSql, literals);
        for (QString& a : st.after)
            a = withLiterals(a, literals);
        for (OutputName& o : st.outputs)
            o.written = withLiterals(o.written, literals);
    }
    return t;
}

}  // namespace

std::shared_ptr<const Translation> TranslationCache::get(const QString& tsql, const TranslateContext& ctx,
                                                         bool* translated)
{
    if (translated)
        *translated = false;
    if (const auto* hit = m_byText.find(tsql))
        return *hit;
    const std::optional<TextShape> seen = textShapeOf(tsql);
    if (!seen)
        return byFullText(tsql, ctx, translated);
    const bool numericText = ctx.dialect == Dialect::PostgreSQL;
    if (const ShapeEntry* hit = m_byShape.find(seen->key))
        return hit->tmpl ? filled(*hit->tmpl, *hit->plan, seen->literals, numericText) : byFullText(tsql, ctx, translated);
    if (translated)
        *translated = true;
    std::shared_ptr<const Translation> tmpl;
    std::shared_ptr<const ShapePlan> plan;
    std::optional<Shape> shape = shapeOf(tsql);
    // the tokens must take out the same literals the text showed
    if (shape && shape->literals == seen->literals) {
        try {
            Translation t = TranslateSqlTokens(std::move(shape->tokens), ctx);
            if (usableForShape(t, shape->literals.size())) {
                tmpl = std::make_shared<const Translation>(std::move(t));
                plan = planOf(*tmpl);
            }
        } catch (const DbError&) {
            // the full text gives the statement's own error, or succeeds
        }
    }
    if (tmpl && std::any_of(seen->literals.begin(), seen->literals.end(), isStoredDateTime)) {
        // a rule may read a date's value without touching the literal (the type
        // of an operand): the shape serves only if it writes what the text gives
        const std::shared_ptr<const Translation> viaShape = filled(*tmpl, *plan, seen->literals, numericText);
        const std::shared_ptr<const Translation> full = byFullText(tsql, ctx, translated);
        bool same = viaShape->statements.size() == full->statements.size();
        for (qsizetype i = 0; same && i < qsizetype(full->statements.size()); ++i) {
            const TranslatedStatement& a = viaShape->statements[i];
            const TranslatedStatement& b = full->statements[i];
            same = a.sql == b.sql && a.conditionSql == b.conditionSql && a.after == b.after;
        }
        m_byShape.insert(seen->key, same ? ShapeEntry{tmpl, plan} : ShapeEntry{});
        return full;
    }
    m_byShape.insert(seen->key, ShapeEntry{tmpl, plan});
    return tmpl ? filled(*tmpl, *plan, seen->literals, numericText) : byFullText(tsql, ctx, translated);
}

std::shared_ptr<const Translation> TranslationCache::byFullText(const QString& tsql, const TranslateContext& ctx,
                                                                bool* translated)
{
    if (translated)
        *translated = true;
    auto t = std::make_shared<const Translation>(TranslateSql(tsql, ctx));
    // statements that change the database or the schema are not kept
    bool keep = !t->schemaChange;
    for (const auto& s : t->statements)
        if (s.kind == StatementKind::Use)
            keep = false;
    if (keep)
        m_byText.insert(tsql, t);
    return t;
}

}  // namespace db
