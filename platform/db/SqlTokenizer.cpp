/*
 * Cuts a statement into tokens in one pass from left to right. Blanks and comments gather in a
 * pending string, which the next token takes as its space; those after the last token go into
 * none. The order of the tests matters, since the first that fits takes the text: comments come
 * before operators, N'...' before names, numbers before the dot. SqlNumberEnd and SqlReadDelimited
 * find the ends of numbers and delimited texts, and a text that never closes ends the pass with a
 * syntax DbError.
 */
#include "platform/db/SqlTokenizer.h"

#include "platform/db/DbError.h"

namespace db {

// A quoted name never matches, so [select] stays a name where SELECT is a keyword.
bool SqlToken::isWord(const char* kw) const
{
    return kind == Word && text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

namespace {

// A name may contain $ but not begin with it, so a $ standing first becomes a token of kind Other.
bool isNameStart(QChar c) { return c.isLetter() || c == u'_' || c == u'#'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$'; }

[[noreturn]] void unterminated(const char* what)
{
    throw DbError(DbError::Syntax, QStringLiteral("Unclosed %1 in the statement text.").arg(QLatin1String(what)),
                  QString());
}

}  // namespace

// The caller must ensure i < n, as s[i] is read unchecked.
qsizetype SqlNumberEnd(const QChar* s, qsizetype i, qsizetype n)
{
    if (s[i] == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        i += 2;
        // isxdigit takes only values in the range of unsigned char, so any character past ASCII is
        // passed as 'g', which is no hexadecimal digit and ends the number.
        while (i < n && isxdigit(s[i].unicode() < 128 ? char(s[i].unicode()) : 'g'))
            ++i;
        return i;
    }
    while (i < n && s[i].isDigit())
        ++i;
    // Digits are optional on either side of the point here: both "5." and ".5" are read whole.
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && s[i].isDigit())
            ++i;
    }
    // The e belongs to the number only when a digit follows it, directly or after a sign: "1e-5"
    // is read whole, while "1em" ends after the 1.
    if (i + 1 < n && (s[i] == u'e' || s[i] == u'E') &&
        (s[i + 1].isDigit() || ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n && s[i + 2].isDigit()))) {
        i += 2;
        while (i < n && s[i].isDigit())
            ++i;
    }
    return i;
}

// On entry i must stand on the opening character. The text is appended to value, which is not
// emptied first; on failure i becomes n and value holds what was read.
bool SqlReadDelimited(const QChar* s, qsizetype& i, qsizetype n, QChar close, QString& value)
{
    ++i;
    for (;;) {
        // Copies whole runs between closing characters. With 'a''b' the first turn adds a and one
        // quote, the second adds b and leaves i past the last quote.
        qsizetype j = i;
        while (j < n && s[j] != close)
            ++j;
        if (j > i)
            value.append(s + i, j - i);
        if (j >= n) {
            i = n;
            return false;
        }
        if (j + 1 < n && s[j + 1] == close) {
            value += close;
            i = j + 2;
            continue;
        }
        i = j + 1;
        return true;
    }
}

std::vector<SqlToken> TokenizeSql(const QString& sql)
{
    std::vector<SqlToken> out;
    out.reserve(sql.size() / 4 + 4);
    const qsizetype n = sql.size();
    const QChar* s = sql.constData();
    qsizetype i = 0;
    QString space;
    int parameters = 0;
    // Parameters are numbered in text order, so a name written twice gets two ordinals. The
    // returned pointer holds only until the next push, which may move the vector's storage.
    auto push = [&](SqlToken::Kind k, QString text) {
        SqlToken t;
        t.kind = k;
        if (k == SqlToken::Param)
            t.ordinal = parameters++;
        t.text = std::move(text);
        t.space = std::move(space);
        // A moved-from string has no guaranteed content, so it is emptied before blanks gather
        // again.
        space.clear();
        out.push_back(std::move(t));
        return &out.back();
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            const qsizetype b = i;
            while (i < n && s[i].isSpace())
                ++i;
            space += QStringView(s + b, i - b);
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The line feed is left for the blank branch, which keeps it in the spacing.
            while (i < n && s[i] != u'\n')
                ++i;
            space += u' ';
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // Starts at 0 because the first turn meets the opening mark itself and raises it to 1;
            // hence the do loop.
            int depth = 0;
            do {
                if (i + 1 < n && s[i] == u'/' && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (i + 1 < n && s[i] == u'*' && s[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else if (i >= n) {
                    unterminated("comment");
                } else {
                    ++i;
                }
            } while (depth > 0);
            // One blank stands for the comment, so that words on either side of it do not join
            // when written back.
            space += u' ';
            continue;
        }
        bool national = false;
        if ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'') {
            national = true;
            // From here c is still the N while s[i] is the quote, which is why the next test reads
            // s[i].
            ++i;
        }
        if (s[i] == u'\'') {
            QString v;
            if (!SqlReadDelimited(s, i, n, u'\'', v))
                unterminated("quotation mark");
            push(SqlToken::String, std::move(v))->national = national;
            continue;
        }
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? QChar(u']') : QChar(u'"');
            QString v;
            if (!SqlReadDelimited(s, i, n, close, v))
                unterminated(c == u'[' ? "bracket" : "quoted name");
            push(SqlToken::Quoted, std::move(v));
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            const qsizetype b = i;
            i = SqlNumberEnd(s, i, n);
            push(SqlToken::Number, QString(s + b, i - b));
            continue;
        }
        if (isNameStart(c)) {
            const qsizetype b = i;
            while (i < n && isNameChar(s[i]))
                ++i;
            push(SqlToken::Word, QString(s + b, i - b));
            continue;
        }
        if (c == u'@') {
            // The marks are left out of the text, so the kind alone tells @@name from @name.
            const bool sys = i + 1 < n && s[i + 1] == u'@';
            const qsizetype b = i + (sys ? 2 : 1);
            i = b;
            while (i < n && isNameChar(s[i]))
                ++i;
            push(sys ? SqlToken::SysVariable : SqlToken::Variable, QString(s + b, i - b));
            continue;
        }
        if (c == u'?') {
            ++i;
            push(SqlToken::Param, QStringLiteral("?"));
            continue;
        }
        // :name, and the marked variables of the user queries (:#number,
        // :&date, :$text), whose mark stays in the name
        if (c == u':' && i + 2 < n && (s[i + 1] == u'#' || s[i + 1] == u'&' || s[i + 1] == u'$') && isNameStart(s[i + 2])) {
            // b is set past the colon but before the mark, so :&date gives "&date". The second
            // step is needed because & is not a name character and would stop the loop at once.
            const qsizetype b = ++i;
            ++i;
            while (i < n && isNameChar(s[i]))
                ++i;
            push(SqlToken::Param, QString(s + b, i - b));
            continue;
        }
        if (c == u':' && i + 1 < n && isNameStart(s[i + 1])) {
            const qsizetype b = ++i;
            while (i < n && isNameChar(s[i]))
                ++i;
            push(SqlToken::Param, QString(s + b, i - b));
            continue;
        }
        switch (c.unicode()) {
        // Inside the switch, continue goes on with the outer loop, past the operator tests below.
        case u',': ++i; push(SqlToken::Comma, QStringLiteral(",")); continue;
        case u'.': ++i; push(SqlToken::Dot, QStringLiteral(".")); continue;
        case u';': ++i; push(SqlToken::Semicolon, QStringLiteral(";")); continue;
        case u'(': ++i; push(SqlToken::LParen, QStringLiteral("(")); continue;
        case u')': ++i; push(SqlToken::RParen, QStringLiteral(")")); continue;
        default: break;
        }
        // Pairs are tried before single characters, or <= would come out as two operators.
        static const char* const two[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||"};
        // A continue inside the inner loop would only try the next pair, so the match is carried
        // out by this flag.
        bool done = false;
        if (i + 1 < n) {
            for (const char* op : two) {
                if (s[i] == QLatin1Char(op[0]) && s[i + 1] == QLatin1Char(op[1])) {
                    i += 2;
                    push(SqlToken::Operator, QString::fromLatin1(op));
                    done = true;
                    break;
                }
            }
        }
        if (done)
            continue;
        if (QStringView(u"+-*/%=<>&|^~").contains(c)) {
            ++i;
            push(SqlToken::Operator, QString(c));
            continue;
        }
        // A character no test knows still becomes a token, so the loop moves on and
        // checkTextUnderLimits can refuse it.
        ++i;
        push(SqlToken::Other, QString(c));
    }
    return out;
}

}  // namespace db
