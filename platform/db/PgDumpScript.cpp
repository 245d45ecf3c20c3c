/*
 * Turns a dump script into lists of the schemas, tables and views it creates. Scanner walks the
 * text once and cuts it at semicolons into token lists; comments vanish, and a literal or
 * dollar-quoted body shrinks to a one-character marker, so nothing inside them can look like SQL.
 * ReadDumpObjects then matches the first tokens of each list against the CREATE forms it knows and
 * passes over the rest. Matching relies on the scanner having folded bare words and marked quoted
 * names as a different kind.
 */
#include "platform/db/PgDumpScript.h"

#include <vector>

namespace db {

namespace {

struct Token {
    enum Kind { Word, Name, Other };
    Kind kind;
    QString text;  // a word folded to lower case, a quoted name without its quotes
};

// Everything from 0x80 up counts, which includes surrogate halves, so a character stored as two
// QChars does not split a name.
bool isNameStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool isNameChar(QChar c) { return isNameStart(c) || c.isDigit() || c == u'$'; }

// The server folds only ASCII letters of a bare name.
QString foldAscii(QString s)
{
    // toLower() would also change letters such as É, and the name would no longer match the
    // server's.
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

class Scanner {
public:
    explicit Scanner(const QString& s) : m_s(s) {}

    // The statements of the script, each the list of its tokens.
    std::vector<std::vector<Token>> statements()
    {
        // Starts with one list so that out.back() is valid from the first token on. The last list
        // may be empty or lack its semicolon; readers must check bounds.
        std::vector<std::vector<Token>> out(1);
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (c.isSpace()) {
                ++m_i;
            } else if (c == u'-' && at(1) == u'-') {
                toEndOfLine();
            } else if (c == u'/' && at(1) == u'*') {
                blockComment();
            } else if (c == u'\\' && out.back().empty()) {
                toEndOfLine();
            } else if (c == u';') {
                ++m_i;
                // An empty statement reuses its list: "a;;b" gives two lists, not three.
                if (!out.back().empty())
                    out.emplace_back();
            } else if (c == u'\'') {
                string(false);
                out.back().push_back({Token::Other, QStringLiteral("'")});
            } else if (c == u'"') {
                // Kind Name keeps a quoted "table" from being taken for the keyword TABLE.
                out.back().push_back({Token::Name, quotedName()});
            } else if (c == u'$' && dollarQuote()) {
                out.back().push_back({Token::Other, QStringLiteral("$")});
            } else if (isNameStart(c)) {
                const int from = m_i;
                while (m_i < m_s.size() && isNameChar(m_s[m_i]))
                    ++m_i;
                const QString word = m_s.mid(from, m_i - from);
                // E'...' reads backslash escapes.
                if (word.size() == 1 && (word == u"e" || word == u"E") && at(0) == u'\'') {
                    // The prefix is already consumed and m_i stands on the opening quote, where
                    // string() expects it.
                    string(true);
                    out.back().push_back({Token::Other, QStringLiteral("'")});
                } else {
                    out.back().push_back({Token::Word, foldAscii(word)});
                }
            } else {
                ++m_i;
                out.back().push_back({Token::Other, QString(c)});
            }
        }
        return out;
    }

private:
    // Past the end this gives a null character, which equals none of the characters compared with
    // it, so lookahead needs no bounds check.
    QChar at(int k) const { return m_i + k < m_s.size() ? m_s[m_i + k] : QChar(); }

    void toEndOfLine()
    {
        while (m_i < m_s.size() && m_s[m_i] != u'\n')
            ++m_i;
    }

    void blockComment()
    {
        int depth = 0;
        while (m_i < m_s.size()) {
            if (m_s[m_i] == u'/' && at(1) == u'*') {
                ++depth;
                m_i += 2;
            } else if (m_s[m_i] == u'*' && at(1) == u'/') {
                m_i += 2;
                if (--depth == 0)
                    return;
            } else {
                ++m_i;
            }
        }
    }

    // From the opening quote to past the closing one; a quote is doubled.
    void string(bool escapes)
    {
        ++m_i;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (escapes && c == u'\\') {
                // Steps over the escaped character too, so the quote in \' does not close the
                // literal. This may carry m_i one past the end, hence the loops test with "<".
                m_i += 2;
            } else if (c == u'\'') {
                if (at(1) != u'\'') {
                    ++m_i;
                    return;
                }
                m_i += 2;
            } else {
                ++m_i;
            }
        }
    }

    QString quotedName()
    {
        QString name;
        ++m_i;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            if (c == u'"') {
                if (at(1) != u'"') {
                    ++m_i;
                    return name;
                }
                m_i += 2;
                // A doubled quote stands for one: "a""b" yields a"b.
                name += u'"';
            } else {
                ++m_i;
                name += c;
            }
        }
        return name;
    }

    // $tag$ ... $tag$ (a body of a function); false at a "$" that opens none
    // (a parameter such as $1), which is then left to read as a character.
    bool dollarQuote()
    {
        // Works on j and moves m_i only on success, since the caller goes on to try other readings
        // at the same "$".
        int j = m_i + 1;
        if (j < m_s.size() && isNameStart(m_s[j]))
            while (j < m_s.size() && m_s[j] != u'$' && isNameChar(m_s[j]))
                ++j;
        if (j >= m_s.size() || m_s[j] != u'$')
            return false;
        const QString tag = m_s.mid(m_i, j - m_i + 1);
        const int end = m_s.indexOf(tag, j + 1);
        // A body that is never closed swallows the rest of the script.
        m_i = end < 0 ? int(m_s.size()) : int(end + tag.size());
        return true;
    }

    // Held by reference: the script must outlive the scanner.
    const QString& m_s;
    int m_i = 0;
};

bool isWord(const std::vector<Token>& st, size_t k, const char* word)
{
    return k < st.size() && st[k].kind == Token::Word && st[k].text == QLatin1String(word);
}

bool isName(const std::vector<Token>& st, size_t k)
{
    return k < st.size() && (st[k].kind == Token::Word || st[k].kind == Token::Name);
}

}  // namespace

DumpObjects ReadDumpObjects(const QString& script)
{
    DumpObjects out;
    for (const std::vector<Token>& st : Scanner(script).statements()) {
        if (!isWord(st, 0, "create"))
            continue;
        // The name after the words at k, and after IF NOT EXISTS.
        auto nameAt = [&st](size_t k) {
            // All three words are required, so a table merely called "if" keeps its name. For
            // CREATE TABLE IF NOT EXISTS t, k is 2 and the name is at 5.
            return isWord(st, k, "if") && isWord(st, k + 1, "not") && isWord(st, k + 2, "exists") ? k + 3 : k;
        };
        if (isWord(st, 1, "schema")) {
            const size_t n = nameAt(2);
            if (isName(st, n))
                out.schemas << st[n].text;
            continue;
        }
        size_t k = 1;
        if (isWord(st, k, "or") && isWord(st, k + 1, "replace"))
            k += 2;
        if (isWord(st, k, "unlogged") || isWord(st, k, "materialized") || isWord(st, k, "recursive"))
            ++k;
        QList<DumpTable>* list = isWord(st, k, "table") ? &out.tables : isWord(st, k, "view") ? &out.views : nullptr;
        if (!list)
            continue;
        const size_t n = nameAt(k + 1);
        if (!isName(st, n))
            continue;
        // CREATE TABLE public."Order Items" has n = 2, a dot at 3 and the table at 4, giving
        // schema public and name Order Items.
        if (n + 2 < st.size() && st[n + 1].kind == Token::Other && st[n + 1].text == u"." && isName(st, n + 2))
            *list << DumpTable{st[n].text, st[n + 2].text};
        else
            *list << DumpTable{QString(), st[n].text};
    }
    return out;
}

}  // namespace db
