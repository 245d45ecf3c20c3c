#include "platform/db/TranslationCache.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlValues.h"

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

// A text literal whose value a translation rule reads stays in the shape.
bool textStaysInShape(const QString& v)
{
    if (v.isEmpty())                   // compared with a number or a date it becomes 0 or the empty date
        return true;
    if (v.contains(u'['))              // a LIKE pattern with a set becomes a regular expression
        return true;
    for (qsizetype i = 0; i + 1 < v.size(); ++i)  // arg() markers (%1, %L1) of the rewrites that take it in
        if (v[i] == u'%' && (v[i + 1].isDigit() || v[i + 1] == u'L'))
            return true;
    // a date next to a date-time column, CAST or CONVERT (in any style) becomes the stored form
    return ParseSqlDateTime(v, SqlDateOrder::YMD) || ParseSqlDateTime(v, SqlDateOrder::DMY) ||
           ParseSqlDateTime(v, SqlDateOrder::MDY);
}

struct Shape {
    QString key;
    std::vector<SqlToken> tokens;  // with placeholders
    QStringList literals;          // the values taken out, by placeholder index
};

// The shape of a query or a change of rows; none for other statements, for
// texts without a literal to take out and for texts that do not tokenize.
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
    s.key.reserve(tsql.size() + 2 * qsizetype(s.tokens.size()));
    for (SqlToken& t : s.tokens) {
        const bool out = (t.is(SqlToken::String) && !textStaysInShape(t.text)) || t.is(SqlToken::Number);
        if (out) {
            const QChar mark(t.is(SqlToken::String) ? kTextMark : kNumberMark);
            s.literals << t.text;
            t.text = mark + QString::number(s.literals.size() - 1) + mark;
        }
        s.key += t.space;
        s.key += QChar(u'A' + t.kind);
        if (t.national)
            s.key += u'N';
        s.key += t.text;
        s.key += QChar(0x1e);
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
    qsizetype first = 0;
    while (first < s.size() && !isMark(s[first]))
        ++first;
    if (first == s.size())
        return s;
    QString out;
    out.reserve(s.size() + 16 * literals.size());
    out += QStringView(s).left(first);
    for (qsizetype i = first; i < s.size(); ++i) {
        if (!isMark(s[i])) {
            out += s[i];
            continue;
        }
        const qsizetype close = s.indexOf(s[i], i + 1);
        const QString& value = literals[QStringView(s).mid(i + 1, close - i - 1).toInt()];
        if (s[i] == QChar(kTextMark)) {
            for (QChar c : value) {  // inside the quotes the placeholder kept
                if (c == u'\'')
                    out += u'\'';
                out += c;
            }
        } else {
            out += value;
        }
        i = close;
    }
    return out;
}

std::shared_ptr<const Translation> filled(const Translation& shape, const QStringList& literals)
{
    auto t = std::make_shared<Translation>(shape);
    for (TranslatedStatement& st : t->statements) {
        st.sql = withLiterals(st.sql, literals);
        st.conditionSql = withLiterals(st.conditionSql, literals);
        for (QString& a : st.after)
            a = withLiterals(a, literals);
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
    std::optional<Shape> shape = shapeOf(tsql);
    if (!shape)
        return byFullText(tsql, ctx, translated);
    if (const auto* hit = m_byShape.find(shape->key))
        return *hit ? filled(**hit, shape->literals) : byFullText(tsql, ctx, translated);
    if (translated)
        *translated = true;
    std::shared_ptr<const Translation> tmpl;
    try {
        Translation t = TranslateSqlTokens(std::move(shape->tokens), ctx);
        if (usableForShape(t, shape->literals.size()))
            tmpl = std::make_shared<const Translation>(std::move(t));
    } catch (const DbError&) {
        // the full text gives the statement's own error, or succeeds
    }
    m_byShape.insert(shape->key, tmpl);
    return tmpl ? filled(*tmpl, shape->literals) : byFullText(tsql, ctx, translated);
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
