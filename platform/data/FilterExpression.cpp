/*
 * Turns filter text into a tree of condition nodes and runs that tree against the record the
 * dataset's fields currently read. Lexer cuts the text into tokens; Parser, looking one token
 * ahead, descends from OR through AND and NOT to single conditions and builds the nodes on the way
 * back. Names are resolved to fields, and comparison and IN constants converted to the field's
 * type, while parsing, so evaluate() only reads and compares. Nodes keep raw TField pointers, so
 * the fields must outlive the compiled expression, while the text and the parser need not.
 */
#include "platform/data/FilterExpression.h"

#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/ValueCompare.h"
#include "platform/db/TextCollation.h"

namespace dataimpl {
namespace {

// For Text and bracketed names, text holds the content without its delimiters. Parentheses, commas
// and End leave it empty, so the parser has to test kind.
struct Token {
    enum Kind { End, Name, Text, Number, Op, LParen, RParen, Comma } kind = End;
    QString text;
};

// Hands out one token per next() call by moving m_i forward. At the end of the text it keeps
// returning End, so reading past the end is harmless.
class Lexer {
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == u'(') {
            ++m_i;
            t.kind = Token::LParen;
        } else if (c == u')') {
            ++m_i;
            t.kind = Token::RParen;
        } else if (c == u',') {
            ++m_i;
            t.kind = Token::Comma;
        } else if (c == u'\'' || c == u'"') {
            // Either quote character opens a text and only the same one closes it; the other kind
            // is ordinary content. A doubled quote yields one: 'O''Neill' becomes O'Neill.
            const QChar q = c;
            ++m_i;
            t.kind = Token::Text;
            for (;;) {
                if (m_i >= m_s.size())
                    fail(QStringLiteral("unterminated text"));
                if (m_s[m_i] == q) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
                        t.text += q;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                t.text += m_s[m_i++];
            }
        } else if (c == u'[') {
            // Everything up to the first ']' is the name, blanks and operators included, so a name
            // that itself contains ']' can't be written.
            const int close = int(m_s.indexOf(u']', m_i));
            if (close < 0)
                fail(QStringLiteral("unterminated name"));
            t.kind = Token::Name;
            t.text = m_s.mid(m_i + 1, close - m_i - 1);
            // A sign or a leading point starts a number only when a digit follows: "-5" and ".5"
            // are numbers, a lone "-" is an error. The scan below is loose, taking "1.2.3" as one
            // token; the conversion in parseOperand decides whether it is valid.
            m_i = close + 1;
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            t.kind = Token::Number;
            int j = m_i + 1;
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == u'.' || m_s[j] == u'e' || m_s[j] == u'E'))
                ++j;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
        } else if (QStringLiteral("<>=!").contains(c)) {
            // Takes at most two characters, so "<=5" gives "<=" and then 5. Pairs that mean
            // nothing, such as "=<", also pass here and are refused by the operator list in
            // parseCondition.
            int j = m_i + 1;
            if (j < m_s.size() && QStringLiteral("<>=").contains(m_s[j]))
                ++j;
            t.kind = Token::Op;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
        } else if (c.isLetter() || c == u'_') {
            int j = m_i + 1;
            // A dot is part of the name, so "a.b" arrives as one token and is looked up as one
            // field name.
            while (j < m_s.size() && (m_s[j].isLetterOrNumber() || m_s[j] == u'_' || m_s[j] == u'.'))
                ++j;
            t.kind = Token::Name;
            t.text = m_s.mid(m_i, j - m_i);
            m_i = j;
        } else {
            fail(QStringLiteral("unexpected '%1'").arg(c));
        }
        return t;
    }

    // Doesn't return: DatabaseError raises. Callers rely on this and carry on after a failed check
    // without a return of their own.
    [[noreturn]] void fail(const QString& why) const
    {
        DatabaseError(QString::fromLatin1(dbmsg::FilterSyntax).arg(why + QStringLiteral(" in ") + m_s));
    }

private:
    // Only a reference, so the text must live as long as the lexer. compile() keeps to this by
    // using its Parser within one expression.
    const QString& m_s;
    int m_i = 0;
};

struct Node : FilterExpression {};

struct Logical : Node {
    bool isAnd;
    std::shared_ptr<FilterExpression> a, b;
    Logical(bool and_, std::shared_ptr<FilterExpression> x, std::shared_ptr<FilterExpression> y)
        : isAnd(and_), a(std::move(x)), b(std::move(y))
    {
    }
    // Short-circuits: b isn't evaluated when a already settles the result.
    bool evaluate() const override { return isAnd ? (a->evaluate() && b->evaluate()) : (a->evaluate() || b->evaluate()); }
};

struct Not : Node {
    std::shared_ptr<FilterExpression> a;
    explicit Not(std::shared_ptr<FilterExpression> x) : a(std::move(x)) {}
    bool evaluate() const override { return !a->evaluate(); }
};

// One side of a condition: a field read afresh at each evaluation, or a fixed constant. A constant
// reports ftVariant, which makes the comparison functions go by the kind of the values themselves.
struct Operand {
    TField* field = nullptr;
    QVariant constant;  // when no field
    QVariant value() const { return field ? field->RawValue() : constant; }
    TFieldType type() const { return field ? field->DataType() : ftVariant; }
};

// A comparison in which, after parsing, a lone field stands on the left. evaluate() deals first
// with constants that can't be converted, then with Nulls, and only then compares values.
struct Comparison : Node {
    Operand left, right;
    QString op;
    // The constant is a prefix whose final '*' has been removed. Only = and <> look at this flag;
    // "Name < 'abc*'" orders against abc.
    bool partial = false;
    // The right constant has been through PrepareSearchValue, which MatchValue requires. It stays
    // false for two fields, two constants or a NULL constant, and those go through CompareValues
    // or the Null rules.
    bool prepared = false;
    // The constant couldn't be converted to the field's type, so no stored value equals it.
    bool impossible = false;

    bool evaluate() const override
    {
        // With an integer field, Id = 'abc' is false and Id <> 'abc' is true on every record, Null
        // ones included. The orderings are false too.
        if (impossible)
            return op == QLatin1String("<>");
        const QVariant a = left.value();
        const QVariant b = right.value();
        const bool na = VarIsClear(a), nb = VarIsClear(b);
        // Unlike SQL, = NULL and <> NULL give a definite answer: two Nulls are equal, and a Null
        // differs from any value. Orderings with a Null on either side are false.
        if (na || nb) {
            if (op == QLatin1String("="))
                return na && nb;
            if (op == QLatin1String("<>"))
                return na != nb;
            return false;
        }
        const TFieldType t = left.field ? left.type() : right.type();
        int c;
        if (prepared && op == QLatin1String("="))
            return MatchValue(t, a, b, partial);
        if (prepared && op == QLatin1String("<>"))
            return !MatchValue(t, a, b, partial);
        c = CompareValues(t, a, b);
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        // Only >= is left here, as parseCondition lets no other operator through. An operator
        // added to its list needs a branch above, or it would act as >=.
        return c >= 0;
    }
};

struct IsNull : Node {
    Operand a;
    bool negate = false;
    bool evaluate() const override { return VarIsClear(a.value()) != negate; }
};

struct Like : Node {
    Operand a;
    QString pattern;
    bool negate = false;
    // A Null matches neither LIKE nor NOT LIKE, which is why negate is handled here instead of by
    // a Not node around it.
    bool evaluate() const override
    {
        const QVariant v = a.value();
        if (VarIsClear(v))
            return false;
        return db::LikeMatch(VarToStr(v), pattern) != negate;
    }
};

// True when any listed value matches. A Null field matches only if NULL is in the list; since NOT
// IN is a Not around this node, a Null field otherwise satisfies NOT IN.
struct In : Node {
    Operand a;
    QList<QVariant> values;
    bool evaluate() const override
    {
        const QVariant v = a.value();
        for (const QVariant& x : values)
            if (MatchValue(a.type(), v, x, false))
                return true;
        return false;
    }
};

// Recursive descent with one method per precedence level. On entry m_tok is the first token not
// yet used, and each parse method leaves it on the first token after what it took.
class Parser {
public:
    Parser(const QString& text, const TDataSet& ds, TFilterOptions opts) : m_lex(text), m_ds(ds), m_opts(opts)
    {
        // Loads the lookahead that the parse methods expect to find in m_tok.
        m_tok = m_lex.next();
    }

    std::shared_ptr<FilterExpression> parse()
    {
        // An empty text isn't an empty filter: it fails in parseOperand, which expects a field or
        // value.
        auto e = parseOr();
        if (m_tok.kind != Token::End)
            m_lex.fail(QStringLiteral("unexpected '%1'").arg(m_tok.text));
        return e;
    }

private:
    bool isWord(const char* w) const
    {
        return m_tok.kind == Token::Name && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void advance() { m_tok = m_lex.next(); }

    std::shared_ptr<FilterExpression> parseOr()
    {
        // AND binds tighter because each side of OR is a whole parseAnd: "a OR b AND c" becomes a
        // OR (b AND c). Equal operators group from the left.
        auto e = parseAnd();
        while (isWord("OR")) {
            advance();
            e = std::make_shared<Logical>(false, e, parseAnd());
        }
        return e;
    }
    std::shared_ptr<FilterExpression> parseAnd()
    {
        auto e = parseNot();
        while (isWord("AND")) {
            advance();
            e = std::make_shared<Logical>(true, e, parseNot());
        }
        return e;
    }
    std::shared_ptr<FilterExpression> parseNot()
    {
        // NOT covers just the next condition or group, so "NOT a AND b" means (NOT a) AND b.
        // Recursion allows repeated NOTs.
        if (isWord("NOT")) {
            advance();
            return std::make_shared<Not>(parseNot());
        }
        // A parenthesis at the start of a condition opens a group, so a value in its own
        // parentheses can only follow an operator, LIKE or the opening of an IN list.
        if (m_tok.kind == Token::LParen) {
            advance();
            auto e = parseOr();
            if (m_tok.kind != Token::RParen)
                m_lex.fail(QStringLiteral("missing ')'"));
            advance();
            return e;
        }
        return parseCondition();
    }

    Operand parseOperand()
    {
        if (m_tok.kind == Token::LParen) {
            // A value in parentheses, as the value filters write a number's
            // bounds: "Importe >= ('9.900000')".
            advance();
            Operand o = parseOperand();
            if (m_tok.kind != Token::RParen)
                m_lex.fail(QStringLiteral("missing ')'"));
            advance();
            return o;
        }
        Operand o;
        switch (m_tok.kind) {
        case Token::Text:
            o.constant = m_tok.text;
            break;
        case Token::Number: {
            double d;
            // Numbers in a filter use a decimal point whatever separator the program's format has.
            // They become doubles, whole ones too.
            TFormatSettings point = FormatSettings();
            point.DecimalSeparator = QLatin1Char('.');
            if (!TryStrToFloat(m_tok.text, d, point))
                m_lex.fail(QStringLiteral("bad number %1").arg(m_tok.text));
            o.constant = d;
            break;
        }
        case Token::Name:
            if (isWord("NULL")) {
                o.constant = QVariant();
            } else if (isWord("TRUE") || isWord("FALSE")) {
                o.constant = isWord("TRUE");
            } else {
                // The lookup raises for an unknown name, so a misspelt field is reported at
                // compile time and not on the first record.
                o.field = m_ds.FieldByName(m_tok.text);
            }
            break;
        default:
            m_lex.fail(QStringLiteral("a field or value was expected"));
        }
        advance();
        return o;
    }

    std::shared_ptr<FilterExpression> parseCondition()
    {
        Operand left = parseOperand();
        if (isWord("IS")) {
            advance();
            auto n = std::make_shared<IsNull>();
            n->a = left;
            if (isWord("NOT")) {
                n->negate = true;
                advance();
            }
            if (!isWord("NULL"))
                m_lex.fail(QStringLiteral("NULL expected after IS"));
            advance();
            return n;
        }
        bool negate = false;
        if (isWord("NOT")) {
            negate = true;
            advance();
        }
        if (isWord("LIKE")) {
            advance();
            auto l = std::make_shared<Like>();
            l->a = left;
            l->negate = negate;
            const Operand p = parseOperand();
            // Both wildcards end up as '%', the form handed to LikeMatch, so a '*' in a pattern
            // can't stand for itself.
            l->pattern = VarToStr(p.constant).replace(u'*', u'%');
            return l;
        }
        if (isWord("IN")) {
            advance();
            if (m_tok.kind != Token::LParen)
                m_lex.fail(QStringLiteral("'(' expected after IN"));
            advance();
            auto in = std::make_shared<In>();
            in->a = left;
            for (;;) {
                const Operand v = parseOperand();
                bool ok = true;
                // Values the field's type can't hold are left out, since they could never match:
                // for an integer field, IN (1, 'x') keeps only 1. With every value dropped, the
                // condition is false for all records.
                const QVariant p = PrepareSearchValue(left.type(), v.constant, ok);
                if (ok)
                    in->values << p;
                if (m_tok.kind == Token::Comma) {
                    advance();
                    continue;
                }
                break;
            }
            if (m_tok.kind != Token::RParen)
                m_lex.fail(QStringLiteral("missing ')'"));
            advance();
            if (negate)
                return std::make_shared<Not>(in);
            return in;
        }
        if (negate)
            m_lex.fail(QStringLiteral("LIKE or IN expected after NOT"));
        if (m_tok.kind != Token::Op)
            m_lex.fail(QStringLiteral("a comparison was expected"));
        auto c = std::make_shared<Comparison>();
        c->op = m_tok.text == QLatin1String("!=") ? QStringLiteral("<>") : m_tok.text;
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (!ops.contains(c->op))
            m_lex.fail(QStringLiteral("unknown operator %1").arg(c->op));
        advance();
        c->left = left;
        c->right = parseOperand();
        // Puts the field on the left, where evaluate() takes the type from and the preparation
        // below expects it. Swapping the sides mirrors the orderings, so 5 < Importe becomes
        // Importe > 5; = and <> stay as they are.
        if (!c->left.field && c->right.field) {
            std::swap(c->left, c->right);
            if (c->op == QLatin1String("<"))
                c->op = QStringLiteral(">");
            else if (c->op == QLatin1String(">"))
                c->op = QStringLiteral("<");
            else if (c->op == QLatin1String("<="))
                c->op = QStringLiteral(">=");
            else if (c->op == QLatin1String(">="))
                c->op = QStringLiteral("<=");
        }
        if (c->left.field && !c->right.field && !VarIsClear(c->right.constant)) {
            QVariant k = c->right.constant;
            // The '*' must come off before the constant is prepared, or it would be compared as
            // part of the text. Non-text fields and foNoPartialCompare keep the constant whole.
            if (ClassOf(c->left.type()) == ValueClass::Text && k.typeId() == QMetaType::QString &&
                !(m_opts & foNoPartialCompare) && k.toString().endsWith(u'*')) {
                QString s = k.toString();
                s.chop(1);
                k = s;
                c->partial = true;
            }
            bool ok = true;
            c->right.constant = PrepareSearchValue(c->left.type(), k, ok);
            c->prepared = true;
            c->impossible = !ok;
        }
        return c;
    }

    Lexer m_lex;
    const TDataSet& m_ds;
    TFilterOptions m_opts;
    Token m_tok;
};

}  // namespace

std::shared_ptr<FilterExpression> FilterExpression::compile(const QString& text, const TDataSet& dataSet,
                                                            TFilterOptions options)
{
    return Parser(text, dataSet, options).parse();
}

}  // namespace dataimpl
