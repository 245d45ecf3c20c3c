#include "platform/db/SqlTree.h"

#include "platform/db/SqlFunctions.h"

namespace db::translator {

// ------------------------------------------------------- phase B: expressions

std::optional<ColumnInfo> columnOfName(const QStringList& parts, const Scope& sc)
{
    const QString col = parts.last();
    if (parts.size() >= 2) {
        const QString owner = parts[parts.size() - 2].toLower();
        const auto it = sc.aliases.constFind(owner);
        if (it != sc.aliases.cend()) {
            if (auto ti = sc.info(*it))
                if (const ColumnInfo* c = ti->column(col))
                    return *c;
        }
        return std::nullopt;
    }
    for (const TableRef& r : sc.tables) {
        if (auto ti = sc.info(r))
            if (const ColumnInfo* c = ti->column(col))
                return *c;
    }
    return std::nullopt;
}

std::optional<ColumnInfo> columnOf(const std::vector<Node>& seq, const Scope& sc)
{
    if (seq.empty() || !seq[0].isName() || (seq[0].is(Tok::Word) && isKeyword(seq[0])))
        return std::nullopt;
    QStringList parts;
    size_t end;
    if (!readName(seq, 0, parts, end) || end != seq.size())
        return std::nullopt;
    return columnOfName(parts, sc);
}

bool isDecimalType(const QString& t) { return t == u"decimal" || t == u"numeric" || t == u"money"; }

Node::Ty typeOfColumn(const QStringList& parts, const Scope& sc)
{
    const auto c = columnOfName(parts, sc);
    if (!c)
        return Node::TUnknown;
    return c->isText() ? Node::TText : (c->isDateTime() ? Node::TDate : Node::TNumber);
}

size_t operandEnd(const std::vector<Node>& seq, size_t i, const Scope& sc, Node::Ty* ty)
{
    size_t e;
    Node::Ty t = operandType(seq, i, e, sc);
    if (e < seq.size() && seq[e].group && i < seq.size() && seq[i].isName()) {
        ++e;  // a function the translator keeps as written
        t = Node::TUnknown;
    }
    if (ty)
        *ty = t;
    return e;
}

QString numberAsDate(const QString& number, const Scope& sc)
{
    bool ok = false;
    const double days = number.toDouble(&ok);
    if (ok && !fn::IsDateTimeDays(days))
        throw DbError(DbError::Other, QString::fromLatin1(fn::kDateTimeOverflow), QString());
    if (ok)
        return QuoteSqlString(CanonicalDateTime(TDateTime(days)));
    return sc.sqlite() ? QStringLiteral("vk_dateplus('1899-12-30 00:00:00.000', %1)").arg(number)
                       : QStringLiteral("(TIMESTAMP '1899-12-30 00:00:00' + CAST(%1 AS double precision) * interval '1 day')")
                             .arg(number);
}

namespace {

// Replaces seq[a, b) by one raw node.
void replaceRange(std::vector<Node>& seq, size_t a, size_t b, const QString& text, Node::Ty ty)
{
    const QString space = seq[a].tok.space;
    seq.erase(seq.begin() + qsizetype(a), seq.begin() + qsizetype(b));
    seq.insert(seq.begin() + qsizetype(a), rawNode(text, space, ty));
}

QString renderRange(const std::vector<Node>& seq, size_t a, size_t b, const Scope& sc)
{
    std::vector<Node> x(seq.begin() + qsizetype(a), seq.begin() + qsizetype(b));
    if (!x.empty())
        x[0].tok.space.clear();
    return renderSeq(x, sc);
}

bool plainNumber(const QString& t)
{
    bool ok = false;
    const QString x = t.trimmed();
    x.toDouble(&ok);
    return ok && !x.isEmpty();
}

// The text operand seq[a, b) of a comparison or an addition with a number:
// SQL Server converts it to the number (and fails when it is none). A
// literal next to a number column is left to the backend, which converts it
// to the column's type itself (and the column keeps its index).
void textToNumber(std::vector<Node>& seq, size_t a, size_t b, const Scope& sc, bool besideColumn = false)
{
    if (b == a + 1 && seq[a].is(Tok::String) && plainNumber(seq[a].tok.text)) {
        seq[a].tok.kind = Tok::Number;
        seq[a].tok.text = seq[a].tok.text.trimmed();
        if (seq[a].tok.text.startsWith(u'+'))
            seq[a].tok.text.remove(0, 1);
        return;
    }
    if (besideColumn && b == a + 1 && seq[a].is(Tok::String))
        return;
    const QString r = renderRange(seq, a, b, sc);
    const bool literal = b == a + 1 && seq[a].is(Tok::String);
    replaceRange(seq, a, b,
                 sc.sqlite() || literal ? QStringLiteral("vk_num(%1)").arg(r) : QStringLiteral("vk_num(CAST(%1 AS text))").arg(r),
                 Node::TNumber);
}

// A text literal compared for equality: its trailing blanks do not count.
// SQLite's collation ignores them already; on PostgreSQL the literal loses
// them (whatever literal the translation cache puts back in its place).
void trailingBlanks(Node& n, const Scope& sc)
{
    if (!n.is(Tok::String) || !sc.pg())
        return;
    n = rawNode(QStringLiteral("rtrim(%1)").arg(QuoteSqlString(n.tok.text)), n.tok.space, Node::TText);
}

bool equality(const Node& n) { return n.isOp(u"=") || n.isOp(u"<>") || n.isOp(u"!="); }

// Raw clauses the earlier passes leave among the operands.
bool clauseNode(const Node& n)
{
    if (!n.raw)
        return false;
    const QString& t = n.tok.text;
    return t == u"||" || t.startsWith(u"LIMIT") || t.startsWith(u"COLLATE ") || t.startsWith(u"AS ") ||
           t.startsWith(u"NULLS ");
}

bool additive(const Node& n) { return n.isOp(u"+") || n.isOp(u"-"); }
bool multiplicative(const Node& n) { return n.isOp(u"*") || n.isOp(u"/") || n.isOp(u"%"); }
bool operandWord(const Node& n) { return n.isName() && !(n.is(Tok::Word) && isKeyword(n)); }

}  // namespace

// Type of the operand that starts at i; end is set after it.
Node::Ty operandType(const std::vector<Node>& seq, size_t i, size_t& end, const Scope& sc)
{
    end = i + 1;
    if (i >= seq.size())
        return Node::TUnknown;
    const Node& n = seq[i];
    if (n.raw)
        return n.ty;
    if (n.group)
        return typeOfSeq(n.kids, sc);
    switch (n.tok.kind) {
    case Tok::String: return Node::TText;
    case Tok::Number: return Node::TNumber;
    case Tok::Word:
    case Tok::Quoted: {
        QStringList parts;
        readName(seq, i, parts, end);
        if (parts.size() == 1 && n.tok.kind == Tok::Word && isKeyword(n))
            return Node::TUnknown;
        return typeOfColumn(parts, sc);
    }
    default: return Node::TUnknown;
    }
}

Node::Ty typeOfSeq(const std::vector<Node>& seq, const Scope& sc)
{
    for (const Node& n : seq)
        if (n.raw && n.tok.text == u"||")
            return Node::TText;
    if (seq.empty())
        return Node::TUnknown;
    size_t first = 0;
    if (seq[0].isWord("SELECT")) {
        // scalar subquery: the type of its first select item
        first = 1;
        if (first < seq.size() && (seq[first].isWord("DISTINCT") || seq[first].isWord("ALL")))
            ++first;
        if (first >= seq.size())
            return Node::TUnknown;
    }
    // an expression: the whole of a select item, or of the group
    const size_t e = expressionEnd(seq, first);
    if (e > first && (first > 0 || e == seq.size()))
        if (const Node::Ty t = typeOfExpression(seq, first, e, sc); t != Node::TUnknown)
            return t;
    size_t end;
    return operandType(seq, first, end, sc);
}

// The operand that ends just before i (start index), walking back over a dotted name.
size_t operandStartBefore(const std::vector<Node>& seq, size_t i)
{
    if (i == 0)
        return 0;
    size_t s = i - 1;
    while (s >= 2 && seq[s - 1].is(Tok::Dot) && seq[s - 2].isName())
        s -= 2;
    return s;
}

// ------------------------------------------------ expressions and their types
//
// A comparison, BETWEEN, IN, ISNULL and COALESCE see the whole expression on
// their side (FechaProxima - DiasAntelacion, a CASE, a date plus days), not
// just the operand next to them: its type decides how a literal beside it
// reads, as SQL Server types the expression.

size_t caseEnd(const std::vector<Node>& seq, size_t i)
{
    int depth = 0;
    for (size_t k = i; k < seq.size(); ++k) {
        if (seq[k].isWord("CASE"))
            ++depth;
        else if (seq[k].isWord("END") && --depth == 0)
            return k;
    }
    return seq.size();
}

namespace {

// The CASE whose END is seq[e] (its index); e when there is none.
size_t caseStart(const std::vector<Node>& seq, size_t e)
{
    int depth = 0;
    for (size_t k = e + 1; k-- > 0;) {
        if (seq[k].isWord("END"))
            ++depth;
        else if (seq[k].isWord("CASE") && --depth == 0)
            return k;
    }
    return e;
}

bool valueToken(const Node& n)
{
    return n.is(Tok::String) || n.is(Tok::Number) || n.is(Tok::Variable) || n.is(Tok::Param);
}

// End of the operand that starts at i: a name with the arguments of a call,
// a bracketed group, a literal, a CASE ... END, a rewritten call (dbo.fn
// leaves its name as a raw node before the arguments); i when none starts there.
size_t operandAfter(const std::vector<Node>& seq, size_t i)
{
    if (i >= seq.size())
        return i;
    const Node& n = seq[i];
    if (n.isWord("CASE")) {
        const size_t e = caseEnd(seq, i);
        return e < seq.size() ? e + 1 : i;
    }
    if (n.group || valueToken(n))
        return i + 1;
    if (n.raw) {
        if (clauseNode(n))
            return i;
        return i + 1 < seq.size() && seq[i + 1].group ? i + 2 : i + 1;
    }
    if (!operandWord(n))
        return i;
    QStringList parts;
    size_t end;
    if (!readName(seq, i, parts, end))
        return i;
    return end < seq.size() && seq[end].group ? end + 1 : end;
}

// Start of the operand that ends just before e; e when none ends there.
size_t operandBefore(const std::vector<Node>& seq, size_t e)
{
    if (e == 0)
        return e;
    const Node& n = seq[e - 1];
    if (n.isWord("END")) {
        const size_t s = caseStart(seq, e - 1);
        return s == e - 1 ? e : s;
    }
    if (n.group) {
        const size_t s = e - 1;
        if (s > 0 && seq[s - 1].raw && !clauseNode(seq[s - 1]))
            return s - 1;
        if (s > 0 && operandWord(seq[s - 1]))
            return operandStartBefore(seq, s);
        return s;
    }
    if (n.raw)
        return clauseNode(n) ? e : e - 1;
    if (valueToken(n))
        return e - 1;
    if (operandWord(n))
        return operandStartBefore(seq, e);
    return e;
}

Node::Ty caseType(const std::vector<Node>& seq, size_t c, size_t end, const Scope& sc);

// Type of the operand at k (end set after it); a call the translator kept as
// written has none.
Node::Ty operandTypeAt(const std::vector<Node>& seq, size_t k, size_t& e, const Scope& sc)
{
    e = operandAfter(seq, k);
    if (e == k)
        return Node::TUnknown;
    if (seq[k].isWord("CASE"))
        return caseType(seq, k, e - 1, sc);
    if (e - 1 > k && seq[e - 1].group)
        return Node::TUnknown;
    size_t x;
    return operandType(seq, k, x, sc);
}

// a + b and a - b as SQL Server types them (a date minus a date is the days
// between them here, as the translator computes it)
Node::Ty sumType(Node::Ty l, Node::Ty r, bool minus)
{
    if (l == Node::TDate && r == Node::TNumber)
        return Node::TDate;
    if (!minus && l == Node::TNumber && r == Node::TDate)
        return Node::TDate;
    if (minus && l == Node::TDate && r == Node::TDate)
        return Node::TNumber;
    if (l == Node::TText && r == Node::TText)
        return minus ? Node::TUnknown : Node::TText;
    if ((l == Node::TNumber || l == Node::TText) && (r == Node::TNumber || r == Node::TText))
        return Node::TNumber;
    return Node::TUnknown;
}

// The results of the CASE at seq[c] (THEN and ELSE branches) as ranges.
template <class F>
void forEachCaseResult(const std::vector<Node>& seq, size_t c, size_t end, F f)
{
    size_t from = 0;
    bool result = false;
    for (size_t k = c + 1; k <= end && k < seq.size(); ++k) {
        const Node& n = seq[k];
        if (n.isWord("CASE")) {
            k = caseEnd(seq, k);
            continue;
        }
        if (n.isWord("WHEN") || n.isWord("THEN") || n.isWord("ELSE") || n.isWord("END")) {
            if (result)
                f(from, k);
            result = n.isWord("THEN") || n.isWord("ELSE");
            from = k + 1;
        }
    }
}

Node::Ty caseType(const std::vector<Node>& seq, size_t c, size_t end, const Scope& sc)
{
    Node::Ty t = Node::TUnknown;
    forEachCaseResult(seq, c, end, [&](size_t a, size_t b) { t = higherType(t, typeOfExpression(seq, a, b, sc)); });
    return t;
}

}  // namespace

Node::Ty higherType(Node::Ty a, Node::Ty b)
{
    for (const Node::Ty t : {Node::TDate, Node::TNumber, Node::TText})
        if (a == t || b == t)
            return t;
    return Node::TUnknown;
}

size_t expressionStartBefore(const std::vector<Node>& seq, size_t i)
{
    size_t s = operandBefore(seq, i);
    while (s < i && s > 0 && (additive(seq[s - 1]) || multiplicative(seq[s - 1]))) {
        const size_t p = operandBefore(seq, s - 1);
        if (p == s - 1) {
            if (additive(seq[s - 1]))
                --s;  // a sign
            break;
        }
        s = p;
    }
    return s;
}

size_t expressionEnd(const std::vector<Node>& seq, size_t i)
{
    const size_t k = i < seq.size() && additive(seq[i]) ? i + 1 : i;  // a sign
    size_t e = operandAfter(seq, k);
    if (e == k)
        return i;
    while (e + 1 < seq.size() && (additive(seq[e]) || multiplicative(seq[e]))) {
        const size_t next = additive(seq[e + 1]) ? e + 2 : e + 1;
        const size_t f = operandAfter(seq, next);
        if (f == next)
            break;
        e = f;
    }
    return e;
}

Node::Ty typeOfExpression(const std::vector<Node>& seq, size_t a, size_t b, const Scope& sc)
{
    Node::Ty acc = Node::TUnknown;
    bool first = true, minus = false;
    size_t k = a < b && additive(seq[a]) ? a + 1 : a;
    while (k < b) {
        size_t e;
        Node::Ty t = operandTypeAt(seq, k, e, sc);
        if (e == k || e > b)
            return Node::TUnknown;
        while (e < b && multiplicative(seq[e])) {
            const size_t next = e + 1 < b && additive(seq[e + 1]) ? e + 2 : e + 1;
            size_t f;
            const Node::Ty u = operandTypeAt(seq, next, f, sc);
            if (f == next || f > b)
                return Node::TUnknown;
            t = t == Node::TNumber && u == Node::TNumber ? Node::TNumber : Node::TUnknown;
            e = f;
        }
        acc = first ? t : sumType(acc, t, minus);
        first = false;
        if (e == b)
            return acc;
        if (!additive(seq[e]))
            return Node::TUnknown;
        minus = seq[e].isOp(u"-");
        k = e + 1 < b && additive(seq[e + 1]) ? e + 2 : e + 1;
    }
    return Node::TUnknown;
}

QString fold(const Scope& sc, const QString& x)
{
    return QStringLiteral("lower(unaccent(CAST(%1 AS text) COLLATE \"default\"))").arg(x);
}

QString likeToRegex(const QString& p, QChar escape)
{
    auto literal = [](QString& re, QChar c) {
        if (QStringView(u".^$*+?(){}|\\[]").contains(c))
            re += u'\\';
        re += c;
    };
    QString re = QStringLiteral("^");
    for (qsizetype k = 0; k < p.size(); ++k) {
        const QChar c = p[k];
        if (!escape.isNull() && c == escape && k + 1 < p.size())
            literal(re, p[++k]);
        else if (c == u'%')
            re += QStringLiteral(".*");
        else if (c == u'_')
            re += u'.';
        else if (c == u'[') {
            const qsizetype close = p.indexOf(u']', k + 1);
            if (close < 0) {
                re += QStringLiteral("\\[");
                continue;
            }
            re += u'[';
            for (qsizetype j = k + 1; j < close; ++j) {
                const QChar x = p[j];
                if (x == u'\\' || x == u']')
                    re += u'\\';
                re += x;
            }
            re += u']';
            k = close;
        } else {
            literal(re, c);
        }
    }
    re += u'$';
    return re;
}

void canonicalizeDate(Node& n, const Scope& sc)
{
    if (!n.is(Tok::String))
        return;
    if (auto dt = ParseSqlDateTime(n.tok.text, sc.ctx.dateOrder))
        n.tok.text = CanonicalDateTime(*dt);
}


// Function calls, multi-part names and system variables of one level.
void rewriteNamesAndCalls(std::vector<Node>& seq, Scope& sc)
{
    for (size_t i = 0; i < seq.size(); ++i) {
        Node& n = seq[i];
        if (n.is(Tok::SysVariable)) {
            const QString v = n.tok.text.toUpper();
            if (v == u"SPID") {
                seq[i] = rawNode(kSpidMarker.toString(), n.tok.space, Node::TNumber);
                sc.st.runtimeValues = true;
            } else if (v == u"IDENTITY") {
                seq[i] = rawNode(kIdentityMarker.toString(), n.tok.space, Node::TNumber);
                sc.st.runtimeValues = true;
            } else if (v == u"VERSION") {
                seq[i] = rawNode(kVersionMarker.toString(), n.tok.space, Node::TText);
                sc.st.runtimeValues = true;
            } else if (v == u"ROWCOUNT" || v == u"ERROR" || v == u"TRANCOUNT") {
                seq[i] = rawNode(QStringLiteral("0"), n.tok.space, Node::TNumber);
            } else {
                syntax(QStringLiteral("@@%1 is not supported").arg(n.tok.text));
            }
            continue;
        }
        if (n.isWord("CURRENT_TIMESTAMP")) {
            seq[i] = rawNode(sc.sqlite() ? QStringLiteral("vk_getdate()") : QStringLiteral("LOCALTIMESTAMP(3)"),
                             n.tok.space, Node::TDate);
            continue;
        }
        if (!n.isName())
            continue;
        QStringList parts;
        size_t end;
        readName(seq, i, parts, end);
        const bool call = end < seq.size() && seq[end].group && !(i > 0 && seq[i - 1].isWord("AS"));
        if (call) {
            if (sc.ctx.limits)
                checkCallUnderLimits(parts, seq, i, sc);
            const QString space = n.tok.space;
            Node& g = seq[end];
            std::vector<std::vector<Node>> args = splitCommas(g.kids);
            QString out;
            Node::Ty ty = Node::TUnknown;
            const bool window = end + 1 < seq.size() && seq[end + 1].isWord("OVER");
            if (parts.size() == 1 && sc.sqlite() && !window && parts[0].compare(u"SUM", Qt::CaseInsensitive) == 0 &&
                args.size() == 1 && !args[0].empty() && !args[0][0].isWord("DISTINCT") && !args[0][0].isWord("ALL")) {
                // exact sums of the doubles that stand for decimals
                out = QStringLiteral("vk_decsum(%1)").arg(renderSeq(args[0], sc));
                seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end) + 1);
                seq.insert(seq.begin() + qsizetype(i), rawNode(out, space, Node::TNumber));
                continue;
            }
            if (parts.size() == 1 && rewriteFunction(parts[0].toUpper(), args, sc, out, ty)) {
                seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end) + 1);
                seq.insert(seq.begin() + qsizetype(i), rawNode(out, space, ty));
                continue;
            }
            if (parts.size() >= 2) {
                // dbo.fn(...) or DB.dbo.fn(...): a function of the database
                const TableRef r = resolveTable(parts, sc.ctx.database);
                const QString fname = sc.sqlite() ? BackendIdentifier(Dialect::SQLite, r.table)
                                                  : qualifiedTable(sc, r.db, r.table);
                seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
                seq.insert(seq.begin() + qsizetype(i), rawNode(fname, space));
                seq[i + 1].tok.space.clear();
            } else {
                seq[i].ty = ty;
                if (ty != Node::TUnknown) {
                    // keep the call, remember its type on a raw copy
                    QString call = renderSeq({seq[i], seq[end]}, sc);
                    seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end) + 1);
                    seq.insert(seq.begin() + qsizetype(i), rawNode(call, space, ty));
                }
            }
            continue;
        }
        if (parts.size() >= 3) {
            // dbo.T.Col, DB.dbo.T.Col: the column of table T
            const QString space = n.tok.space;
            Node t = seq[end - 3];
            Node col = seq[end - 1];
            t.tok.space = space;
            col.tok.space.clear();
            Node dot;
            dot.tok.kind = Tok::Dot;
            dot.tok.text = QStringLiteral(".");
            seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
            seq.insert(seq.begin() + qsizetype(i), {t, dot, col});
            i += 2;
            continue;
        }
        i = end - 1;
    }
}

bool isComparison(const Node& n)
{
    if (n.group || n.raw || n.tok.kind != Tok::Operator)
        return false;
    const QString& t = n.tok.text;
    return t == u"=" || t == u"<>" || t == u"!=" || t == u"<" || t == u">" || t == u"<=" || t == u">=" ||
           t == u"!<" || t == u"!>";
}

// An empty text compared with a number or a date: SQL Server converts it to
// 0, and for a date-time column the program means its empty date, the date 0
// (30/12/1899) it stores for a date left blank.
void emptyTextOperand(Node& n, Node::Ty other)
{
    if (!n.is(Tok::String) || !n.tok.text.isEmpty() || (other != Node::TNumber && other != Node::TDate))
        return;
    if (other == Node::TDate) {
        n.tok.text = CanonicalDateTime(TDateTime(0));
        return;
    }
    n.tok.kind = Tok::Number;
    n.tok.text = QStringLiteral("0");
}

void literalAs(std::vector<Node>& seq, size_t a, Node::Ty ty, const Scope& sc)
{
    Node& n = seq[a];
    if (n.is(Tok::Number)) {
        if (ty == Node::TDate)
            n = rawNode(numberAsDate(n.tok.text, sc), n.tok.space, Node::TDate);
        else if (ty == Node::TText)
            n.tok.kind = Tok::String;
    } else if (n.is(Tok::String)) {
        if (ty == Node::TDate) {
            emptyTextOperand(n, Node::TDate);
            canonicalizeDate(n, sc);
        } else if (ty == Node::TNumber) {
            // PostgreSQL converts the untyped literal to the other operand's
            // type itself (and fails where SQL Server fails); the same
            // translation whatever text the cache puts back
            if (n.tok.text.isEmpty())
                emptyTextOperand(n, Node::TNumber);
            else if (sc.sqlite())
                n = rawNode(QStringLiteral("vk_num(%1)").arg(QuoteSqlString(n.tok.text)), n.tok.space, Node::TNumber);
        }
    }
}

namespace {

// The results of a CASE of dates that are a lone number or text are dates
// (CASE WHEN ... THEN 0 ELSE Fecha END): SQL Server gives the CASE the type
// of its highest result.
void caseOfDates(std::vector<Node>& seq, size_t c, Scope& sc)
{
    const size_t end = caseEnd(seq, c);
    if (end == seq.size() || caseType(seq, c, end, sc) != Node::TDate)
        return;
    forEachCaseResult(seq, c, end, [&](size_t a, size_t b) {
        if (b == a + 1)
            literalAs(seq, a, Node::TDate, sc);
    });
}

// The type of one side of a comparison: the operand next to the operator,
// unless the side is a longer expression whose type is known and a date is
// either (F - D against a date text is a date; F - G the days between them).
Node::Ty sideType(Node::Ty operand, bool whole, const std::vector<Node>& seq, size_t a, size_t b, const Scope& sc)
{
    if (whole || a >= b)
        return operand;
    const Node::Ty t = typeOfExpression(seq, a, b, sc);
    return t != Node::TUnknown && (t == Node::TDate || operand == Node::TDate) ? t : operand;
}

}  // namespace

// The column before seq[at] is the target of an UPDATE's SET list: the
// nearest SET at this level comes before any clause that ends the list.
bool assignmentTarget(const std::vector<Node>& seq, size_t at)
{
    if (at == 0 || !seq[at].isName() || !(seq[at - 1].isWord("SET") || seq[at - 1].is(Tok::Comma)))
        return false;
    for (size_t k = at; k-- > 0;) {
        const Node& n = seq[k];
        if (n.isWord("SET"))
            return true;
        if (n.isWord("WHERE") || n.isWord("FROM") || n.isWord("SELECT") || n.isWord("ON") || n.is(Tok::Semicolon))
            return false;
    }
    return false;
}

void dateLiteralsAndComparisons(std::vector<Node>& seq, Scope& sc)
{
    for (size_t i = 0; i < seq.size(); ++i) {
        if (seq[i].isWord("CASE")) {
            caseOfDates(seq, i, sc);
            continue;
        }
        if (isComparison(seq[i]) && i > 0 && i + 1 < seq.size()) {
            size_t ls = operandStartBefore(seq, i), le;
            const Node::Ty lt = operandType(seq, ls, le, sc);
            size_t re;
            const Node::Ty rt = operandType(seq, i + 1, re, sc);
            // whole expressions on either side (date arithmetic, a CASE, ...)
            const size_t xs = expressionStartBefore(seq, i), xe = expressionEnd(seq, i + 1);
            const Node::Ty xl = sideType(lt, xs == ls && le == i, seq, xs, i, sc);
            const Node::Ty xr = sideType(rt, xe == re, seq, i + 1, xe, sc);
            if (xl != lt || xr != rt) {
                // a lone literal on the other side reads as the expression's
                // type (a date, or the days between two dates)
                if (xe == i + 2)
                    literalAs(seq, i + 1, xl, sc);
                if (xs + 1 == i)
                    literalAs(seq, xs, xr, sc);
                continue;
            }
            if (re == i + 2 && le == i) {
                emptyTextOperand(seq[i + 1], lt);
                emptyTextOperand(seq[ls], rt);
            }
            if (lt == Node::TDate)
                canonicalizeDate(seq[i + 1], sc);
            if (rt == Node::TDate)
                canonicalizeDate(seq[ls], sc);
            // a date compared with a number: the program's date of that many days
            if (lt == Node::TDate && re == i + 2 && seq[i + 1].is(Tok::Number))
                seq[i + 1] = rawNode(numberAsDate(seq[i + 1].tok.text, sc), seq[i + 1].tok.space, Node::TDate);
            if (rt == Node::TDate && le == i && ls + 1 == i && seq[ls].is(Tok::Number))
                seq[ls] = rawNode(numberAsDate(seq[ls].tok.text, sc), seq[ls].tok.space, Node::TDate);
            // a text compared with a number becomes a number
            if (lt == Node::TNumber && rt == Node::TText && !(re == i + 2 && seq[i + 1].is(Tok::Number))) {
                textToNumber(seq, i + 1, operandEnd(seq, i + 1, sc), sc, !seq[ls].raw && seq[ls].isName());
                continue;
            }
            // (a text column assigned a number takes it as its text, as SQL Server does)
            if (rt == Node::TNumber && lt == Node::TText && operandEnd(seq, ls, sc) == i &&
                !(ls + 1 == i && seq[ls].is(Tok::Number)) && !(ls + 1 == i && seq[i].isOp(u"=") && assignmentTarget(seq, ls))) {
                const size_t before = seq.size();
                textToNumber(seq, ls, i, sc, !seq[i + 1].raw && seq[i + 1].isName());
                i -= before - seq.size();
                continue;
            }
            if (equality(seq[i]) && lt != Node::TNumber && lt != Node::TDate && rt != Node::TNumber && rt != Node::TDate) {
                if (re == i + 2)
                    trailingBlanks(seq[i + 1], sc);
                if (le == i && ls + 1 == i)
                    trailingBlanks(seq[ls], sc);
            }
            // A text that is no column (a literal, a function's result) has no
            // collation of its own: give it the one of the text columns, so
            // SUBSTRING(Tipo, 1, 9) = 'FINIQUITO' compares as Tipo would.
            if (le == i && (lt == Node::TText || lt == Node::TUnknown) && (rt == Node::TText || rt == Node::TUnknown) &&
                (seq[ls].is(Tok::String) || (seq[ls].raw && seq[ls].ty == Node::TText))) {
                seq.insert(seq.begin() + qsizetype(i), rawNode(QString::fromLatin1(textCollation(sc))));
                ++i;
            }
            continue;
        }
        if (seq[i].isWord("BETWEEN") && i > 0 && i + 3 < seq.size()) {
            size_t k = i - 1;
            if (seq[k].isWord("NOT") && k > 0)
                --k;
            size_t ls = operandStartBefore(seq, k + 1), le;
            const size_t xs = expressionStartBefore(seq, k + 1);
            const Node::Ty lt = sideType(operandType(seq, ls, le, sc), xs == ls && le == k + 1, seq, xs, k + 1, sc);
            if (lt == Node::TDate && seq[i + 2].isWord("AND")) {
                // the bounds that are a lone literal
                literalAs(seq, i + 1, Node::TDate, sc);
                if (expressionEnd(seq, i + 3) == i + 4)
                    literalAs(seq, i + 3, Node::TDate, sc);
            }
            continue;
        }
        if (seq[i].isWord("IN") && i > 0 && i + 1 < seq.size() && seq[i + 1].group) {
            size_t k = i - 1;
            if (seq[k].isWord("NOT") && k > 0)
                --k;
            size_t ls = operandStartBefore(seq, k + 1), le;
            Node::Ty lt = operandType(seq, ls, le, sc);
            const size_t xs = expressionStartBefore(seq, k + 1);
            if (sideType(lt, xs == ls && le == k + 1, seq, xs, k + 1, sc) == Node::TDate)
                lt = Node::TDate;
            std::vector<Node>& list = seq[i + 1].kids;
            if (!list.empty() && list[0].isWord("SELECT"))
                continue;
            if (lt == Node::TDate)
                for (size_t j = 0; j < list.size(); ++j) {
                    if ((j == 0 || list[j - 1].is(Tok::Comma)) && (j + 1 == list.size() || list[j + 1].is(Tok::Comma)))
                        literalAs(list, j, Node::TDate, sc);  // an item that is a lone literal
                }
            if (lt == Node::TNumber)
                for (Node& x : list)
                    if (x.is(Tok::String) && (x.tok.text.trimmed().isEmpty() || plainNumber(x.tok.text))) {
                        x.tok.kind = Tok::Number;
                        x.tok.text = x.tok.text.trimmed().isEmpty() ? QStringLiteral("0") : x.tok.text.trimmed();
                    }
            if (lt == Node::TText) {
                bool numbers = false;
                for (Node& x : list) {
                    trailingBlanks(x, sc);
                    numbers = numbers || x.is(Tok::Number);
                }
                if (numbers && le == k + 1 && ls <= k) {
                    const size_t before = seq.size();
                    textToNumber(seq, ls, k + 1, sc);
                    i -= before - seq.size();
                }
            }
        }
    }
}

bool chainBoundary(const Node& n)
{
    if (n.group || n.raw)
        return false;
    if (n.tok.kind == Tok::Operator)
        return !(n.tok.text == u"+" || n.tok.text == u"-" || n.tok.text == u"*" || n.tok.text == u"/" ||
                 n.tok.text == u"%");
    if (n.tok.kind == Tok::Comma || n.tok.kind == Tok::Semicolon)
        return true;
    return n.tok.kind == Tok::Word && isKeyword(n);
}

void concatenation(std::vector<Node>& seq, Scope& sc)
{
    bool chainText = false;
    for (size_t i = 0; i < seq.size(); ++i) {
        if (chainBoundary(seq[i])) {
            chainText = false;
            continue;
        }
        if (!seq[i].isOp(u"+") || i == 0 || i + 1 >= seq.size())
            continue;
        bool text = chainText;
        if (!text) {
            size_t ls = operandStartBefore(seq, i), le, re;
            text = operandType(seq, ls, le, sc) == Node::TText || operandType(seq, i + 1, re, sc) == Node::TText;
        }
        if (text) {
            seq[i] = rawNode(QStringLiteral("||"), seq[i].tok.space, Node::TText);
            chainText = true;
        }
    }
}

// [NOT] LIKE on PostgreSQL: fold both sides (the nondeterministic collation
// refuses LIKE, and the folding gives the case- and accent-blind match).
void likeOnPg(std::vector<Node>& seq, Scope& sc)
{
    for (size_t i = 1; i + 1 < seq.size(); ++i) {
        if (!seq[i].isWord("LIKE"))
            continue;
        size_t notAt = i;
        if (seq[i - 1].isWord("NOT"))
            notAt = i - 1;
        // left operand: a run back to a boundary
        size_t ls = notAt;
        while (ls > 0 && !chainBoundary(seq[ls - 1]) && !isComparison(seq[ls - 1]))
            --ls;
        // The pattern ends before a COLLATE clause or the LIMIT of a TOP,
        // which arrive here already rewritten.
        auto clausula = [&](size_t k, const char16_t* palabra) {
            return seq[k].raw && seq[k].tok.text.startsWith(palabra);
        };
        size_t re = i + 1;
        while (re < seq.size() && !chainBoundary(seq[re]) && !isComparison(seq[re]) && !clausula(re, u"COLLATE ") &&
               !clausula(re, u"LIMIT"))
            ++re;
        if (ls == notAt || re == i + 1)
            continue;
        std::vector<Node> l(seq.begin() + qsizetype(ls), seq.begin() + qsizetype(notAt));
        std::vector<Node> r(seq.begin() + qsizetype(i) + 1, seq.begin() + qsizetype(re));
        const QString space = seq[ls].tok.space;
        const bool negated = notAt != i;
        QString text;
        if (r.size() == 1 && r[0].is(Tok::String) && r[0].tok.text.contains(u'[')) {
            // The set makes it a regular expression, written here: the escape
            // character must be the statement's own one-character text.
            QChar escape;
            if (re + 1 < seq.size() && seq[re].isWord("ESCAPE")) {
                const Node& e = seq[re + 1];
                if (!e.is(Tok::String) || e.tok.text.size() != 1)
                    throw DbError(DbError::Syntax,
                                  QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.")
                                      .arg(e.is(Tok::String) ? e.tok.text : e.tok.text.left(40)),
                                  QStringLiteral("a pattern with a set needs its escape character written as one character"));
                const QString folded = FoldPatternForPg(e.tok.text);
                escape = folded.size() == 1 ? folded[0] : e.tok.text[0];
                re += 2;
            }
            text = QStringLiteral("%1 %2~ %3").arg(fold(sc, renderSeq(l, sc)), negated ? QStringLiteral("!") : QString(),
                                                   QuoteSqlString(likeToRegex(FoldPatternForPg(r[0].tok.text), escape)));
            if (re < seq.size() && clausula(re, u"COLLATE "))
                ++re;  // as below
        } else {
            size_t escapeEnd = re;
            // No escape character unless the statement names one, as on SQL
            // Server: PostgreSQL's default one, the backslash, would make
            // "c:\%" look for "c:%".
            QString esc = QStringLiteral(" ESCAPE ''");
            if (re + 1 < seq.size() && seq[re].isWord("ESCAPE")) {
                esc = QStringLiteral(" ESCAPE ") + renderSeq({seq[re + 1]}, sc);
                escapeEnd = re + 2;
            }
            // LIKE is case- and accent-blind on both backends (SQLite's like()
            // is our folding too): a COLLATE clause on the pattern adds
            // nothing, and PostgreSQL would refuse LIKE under it.
            if (escapeEnd < seq.size() && clausula(escapeEnd, u"COLLATE "))
                ++escapeEnd;
            // the value's trailing blanks do not count ('abc ' LIKE 'abc'), the pattern's do
            const QString value = fold(sc, renderSeq(l, sc)), pattern = fold(sc, renderSeq(r, sc));
            text = QStringLiteral("%1(%2 LIKE %3%4 OR rtrim(%2) LIKE %3%4)")
                       .arg(negated ? QStringLiteral("NOT ") : QString(), value, pattern, esc);
            re = escapeEnd;
        }
        seq.erase(seq.begin() + qsizetype(ls), seq.begin() + qsizetype(re));
        seq.insert(seq.begin() + qsizetype(ls), rawNode(text, space, Node::TNumber));
        i = ls;
    }
}

void collateClauses(std::vector<Node>& seq, Scope& sc)
{
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
        if (!seq[i].isWord("COLLATE") || !seq[i + 1].isName())
            continue;
        const QString c = seq[i + 1].tok.text.toUpper();
        const bool cs = c.contains(u"_CS") || c.endsWith(u"_BIN") || c.endsWith(u"_BIN2");
        const QString text = cs ? (sc.sqlite() ? QStringLiteral("COLLATE BINARY") : QStringLiteral("COLLATE \"C\""))
                                : QString::fromLatin1(textCollation(sc));
        const QString space = seq[i].tok.space;
        seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(i) + 2);
        seq.insert(seq.begin() + qsizetype(i), rawNode(text, space));
    }
}

namespace {

// Whether an operand may hold a DECIMAL value: a decimal column, a number
// with a fraction (or one the translation cache took out), an exact result.
bool mayBeDecimal(const std::vector<Node>& seq, const Scope& sc)
{
    for (size_t i = 0; i < seq.size(); ++i) {
        const Node& n = seq[i];
        if (n.group) {
            if (mayBeDecimal(n.kids, sc))
                return true;
            continue;
        }
        if (n.raw) {
            if (n.tok.text.contains(u"vk_dec"))
                return true;
            continue;
        }
        if (n.is(Tok::Number)) {
            for (QChar c : n.tok.text)
                if (!c.isDigit())
                    return true;
            continue;
        }
        if (n.isName() && !(n.is(Tok::Word) && isKeyword(n)) && !(i > 0 && seq[i - 1].is(Tok::Dot))) {
            QStringList parts;
            size_t end;
            if (readName(seq, i, parts, end)) {
                if (const auto c = columnOfName(parts, sc); c && isDecimalType(c->type))
                    return true;
                i = end - 1;
            }
        }
    }
    return false;
}

// How SQL Server types a number: an integer type, an exact decimal
// (DECIMAL, NUMERIC, MONEY), a float; unknown when the statement does not
// tell (a parameter, a literal the translation cache took out).
enum class NumberKind { Unknown, Integer, Decimal, Float };

NumberKind higherKind(NumberKind a, NumberKind b)
{
    if (a == NumberKind::Float || b == NumberKind::Float)
        return NumberKind::Float;
    if (a == NumberKind::Decimal || b == NumberKind::Decimal)
        return NumberKind::Decimal;
    if (a == NumberKind::Unknown || b == NumberKind::Unknown)
        return NumberKind::Unknown;
    return NumberKind::Integer;
}

NumberKind kindOfType(const QString& t)
{
    if (isDecimalType(t))
        return NumberKind::Decimal;
    if (t == u"float" || t == u"real")
        return NumberKind::Float;
    if (t == u"int" || t == u"integer" || t == u"smallint" || t == u"tinyint" || t == u"bigint" || t == u"bit")
        return NumberKind::Integer;
    return NumberKind::Unknown;
}

NumberKind kindOfExpression(const std::vector<Node>& seq, size_t a, size_t b, const Scope& sc);

NumberKind kindOfWhole(const std::vector<Node>& seq, const Scope& sc)
{
    return kindOfExpression(seq, 0, seq.size(), sc);
}

// A call's result: the functions whose type SQL Server fixes or takes from
// an argument; any other is unknown.
NumberKind kindOfCall(const QString& name, const std::vector<Node>& kids, const Scope& sc)
{
    static const QSet<QString> whole{QStringLiteral("COUNT"),   QStringLiteral("COUNT_BIG"), QStringLiteral("LEN"),
                                     QStringLiteral("DATALENGTH"), QStringLiteral("CHARINDEX"), QStringLiteral("PATINDEX"),
                                     QStringLiteral("DATEPART"), QStringLiteral("DATEDIFF"),  QStringLiteral("DAY"),
                                     QStringLiteral("MONTH"),    QStringLiteral("YEAR"),      QStringLiteral("ISNUMERIC")};
    static const QSet<QString> ofFirst{QStringLiteral("SUM"),   QStringLiteral("MAX"),     QStringLiteral("MIN"),
                                       QStringLiteral("AVG"),   QStringLiteral("ABS"),     QStringLiteral("ROUND"),
                                       QStringLiteral("FLOOR"), QStringLiteral("CEILING"), QStringLiteral("ISNULL"),
                                       QStringLiteral("NULLIF"), QStringLiteral("SIGN")};
    if (whole.contains(name))
        return NumberKind::Integer;
    const std::vector<std::vector<Node>> args = splitCommas(kids);
    if (args.empty() || args[0].empty())
        return NumberKind::Unknown;
    if (ofFirst.contains(name)) {
        std::vector<Node> first = args[0];
        if (!first.empty() && (first[0].isWord("DISTINCT") || first[0].isWord("ALL")))
            first.erase(first.begin());
        return kindOfWhole(first, sc);
    }
    if (name == u"COALESCE") {
        NumberKind k = kindOfWhole(args[0], sc);
        for (size_t a = 1; a < args.size(); ++a)
            k = higherKind(k, kindOfWhole(args[a], sc));
        return k;
    }
    if (name == u"CAST") {
        for (size_t k = kids.size(); k-- > 0;)
            if (kids[k].isWord("AS"))
                return k + 1 < kids.size() && kids[k + 1].is(Tok::Word) ? kindOfType(kids[k + 1].tok.text.toLower())
                                                                       : NumberKind::Unknown;
        return NumberKind::Unknown;
    }
    if (name == u"CONVERT")
        return args[0][0].is(Tok::Word) ? kindOfType(args[0][0].tok.text.toLower()) : NumberKind::Unknown;
    if (name == u"SQRT" || name == u"EXP" || name == u"LOG" || name == u"LOG10" || name == u"RAND")
        return NumberKind::Float;
    return NumberKind::Unknown;
}

// The operand seq[k, e) as written (before the passes rewrite it).
NumberKind kindOfOperand(const std::vector<Node>& seq, size_t k, size_t e, const Scope& sc)
{
    const Node& n = seq[k];
    if (n.isWord("CASE")) {
        bool first = true;
        NumberKind r = NumberKind::Unknown;
        forEachCaseResult(seq, k, e - 1, [&](size_t a, size_t b) {
            const NumberKind x = kindOfExpression(seq, a, b, sc);
            r = first ? x : higherKind(r, x);
            first = false;
        });
        return r;
    }
    if (n.group) {
        const std::vector<Node>& kids = n.kids;
        size_t first = 0;
        if (!kids.empty() && kids[0].isWord("SELECT")) {
            // a scalar subquery: its first select item
            first = 1;
            if (first < kids.size() && (kids[first].isWord("DISTINCT") || kids[first].isWord("ALL")))
                ++first;
            if (first < kids.size() && kids[first].isWord("TOP"))
                first += 2;
            const size_t end = expressionEnd(kids, first);
            return end > first ? kindOfExpression(kids, first, end, sc) : NumberKind::Unknown;
        }
        return kindOfWhole(kids, sc);
    }
    if (n.raw)
        return NumberKind::Unknown;
    if (n.is(Tok::Number)) {
        const QString& t = n.tok.text;
        bool digits = true, point = false, exponent = false;
        for (QChar c : t) {
            if (c == u'.')
                point = true;
            else if (c == u'e' || c == u'E')
                exponent = true;
            else if (!c.isDigit())
                digits = false;
        }
        if (!digits)
            return NumberKind::Unknown;  // a literal the cache took out: the backend types it as it comes
        return exponent ? NumberKind::Float : point ? NumberKind::Decimal : NumberKind::Integer;
    }
    if (!operandWord(n))
        return NumberKind::Unknown;
    QStringList parts;
    size_t end;
    if (!readName(seq, k, parts, end))
        return NumberKind::Unknown;
    if (end < e && seq[end].group)
        return kindOfCall(parts.last().toUpper(), seq[end].kids, sc);
    const auto c = columnOfName(parts, sc);
    return c ? kindOfType(c->type) : NumberKind::Unknown;
}

// Operands joined by + - * / (signs allowed): the highest kind among them.
NumberKind kindOfExpression(const std::vector<Node>& seq, size_t a, size_t b, const Scope& sc)
{
    bool first = true;
    NumberKind r = NumberKind::Unknown;
    size_t k = a;
    while (k < b) {
        if (additive(seq[k]))
            ++k;  // a sign
        const size_t e = operandAfter(seq, k);
        if (e == k || e > b)
            return NumberKind::Unknown;
        const NumberKind x = kindOfOperand(seq, k, e, sc);
        r = first ? x : higherKind(r, x);
        first = false;
        if (e == b)
            return r;
        if (!additive(seq[e]) && !multiplicative(seq[e]))
            return NumberKind::Unknown;
        k = e + 1;
    }
    return first ? NumberKind::Unknown : r;
}

// SQLite divides two integers as integers, and it holds a whole DECIMAL
// value as an integer: each / whose dividend or divisor SQL Server types as
// a decimal (or a float) is marked here, while the operands are still as
// written, to divide with a fraction. Two integer types divide as integers,
// and a literal the cache took out divides as SQLite reads it (a point makes
// it a fraction), as SQL Server types it.
void markExactDivisions(std::vector<Node>& seq, const Scope& sc)
{
    for (size_t i = 1; i + 1 < seq.size(); ++i) {
        if (!seq[i].isOp(u"/"))
            continue;
        size_t r = i + 1;
        if (additive(seq[r]))
            ++r;
        const size_t re = operandAfter(seq, r);
        size_t ls = operandBefore(seq, i);
        if (re == r || ls == i)
            continue;
        // the dividend: what * / % bound before the /
        while (ls >= 2 && multiplicative(seq[ls - 1])) {
            const size_t p = operandBefore(seq, ls - 1);
            if (p == ls - 1)
                break;
            ls = p;
        }
        const NumberKind l = kindOfExpression(seq, ls, i, sc), d = kindOfExpression(seq, r, re, sc);
        seq[i].exactDivision = l == NumberKind::Decimal || l == NumberKind::Float || d == NumberKind::Decimal ||
                               d == NumberKind::Float;
    }
}

}  // namespace

// Dates plus or minus days, the days between two dates, a text added to a
// number, and on SQLite a division by zero: as SQL Server computes them.
void arithmetic(std::vector<Node>& seq, Scope& sc)
{
    for (size_t i = 1; i + 1 < seq.size(); ++i) {
        const bool plus = seq[i].isOp(u"+"), minus = seq[i].isOp(u"-");
        const bool divide = seq[i].isOp(u"/") || seq[i].isOp(u"%");
        if (!plus && !minus && !divide)
            continue;
        // a sign; a CASE ... END is the operand of a division
        if ((seq[i - 1].is(Tok::Operator) || chainBoundary(seq[i - 1]) || clauseNode(seq[i - 1])) &&
            !(divide && seq[i - 1].isWord("END")))
            continue;
        Node::Ty rt = Node::TUnknown;
        const size_t re = operandEnd(seq, i + 1, sc, &rt);
        if (divide) {
            if (!sc.sqlite() || seq[i + 1].is(Tok::Operator) || chainBoundary(seq[i + 1]))
                continue;
            // a divisor of REAL makes SQLite divide with a fraction
            const bool exact = seq[i].exactDivision;
            QString divisor = renderRange(seq, i + 1, re, sc);
            bool nonZero = false;
            if (re == i + 2 && seq[i + 1].is(Tok::Number)) {
                bool ok = false;
                nonZero = seq[i + 1].tok.text.toDouble(&ok) != 0 && ok;
            }
            if (nonZero && !exact)
                continue;
            if (!nonZero)
                divisor = QStringLiteral("vk_nonzero(%1)").arg(divisor);
            if (exact)
                divisor = QStringLiteral("CAST(%1 AS REAL)").arg(divisor);
            replaceRange(seq, i + 1, re, divisor, rt == Node::TUnknown ? Node::TNumber : rt);
            continue;
        }
        size_t ls = operandStartBefore(seq, i);
        if (seq[ls].group && ls > 0 && operandWord(seq[ls - 1]))
            ls = operandStartBefore(seq, ls);  // a call (a subquery after WHERE is none)
        else if (seq[ls].group && ls > 0 && seq[ls - 1].raw && !clauseNode(seq[ls - 1]))
            --ls;  // the call of a database function (dbo.fn), of unknown type
        Node::Ty lt = Node::TUnknown;
        if (operandEnd(seq, ls, sc, &lt) != i)
            continue;
        // only where + and - bind the operands: not next to *, / or %
        const bool tightLeft = ls > 0 && (seq[ls - 1].isOp(u"*") || seq[ls - 1].isOp(u"/") || seq[ls - 1].isOp(u"%") ||
                                          seq[ls - 1].isOp(u"-"));
        const bool tightRight = re < seq.size() && (seq[re].isOp(u"*") || seq[re].isOp(u"/") || seq[re].isOp(u"%"));
        if (tightLeft || tightRight)
            continue;
        const QString l = renderRange(seq, ls, i, sc), r = renderRange(seq, i + 1, re, sc);
        QString out;
        Node::Ty ty = Node::TNumber;
        if (lt == Node::TDate && rt == Node::TNumber) {
            ty = Node::TDate;
            out = sc.sqlite() ? QStringLiteral("vk_dateplus(%1, %2%3)").arg(l, minus ? QStringLiteral("-") : QString(), r)
                              : QStringLiteral("(CAST(%1 AS timestamp(3)) %2 CAST(%3 AS double precision) * interval '1 day')")
                                    .arg(l, minus ? QStringLiteral("-") : QStringLiteral("+"), r);
        } else if (plus && lt == Node::TNumber && rt == Node::TDate) {
            ty = Node::TDate;
            out = sc.sqlite() ? QStringLiteral("vk_dateplus(%2, %1)").arg(l, r)
                              : QStringLiteral("(CAST(%2 AS timestamp(3)) + CAST(%1 AS double precision) * interval '1 day')")
                                    .arg(l, r);
        } else if (minus && lt == Node::TDate && rt == Node::TDate) {
            out = sc.sqlite() ? QStringLiteral("vk_dateminus(%1, %2)").arg(l, r)
                              : QStringLiteral("(EXTRACT(EPOCH FROM CAST(%1 AS timestamp(3)) - CAST(%2 AS timestamp(3))) / 86400)")
                                    .arg(l, r);
        } else if (plus && lt == Node::TText && rt == Node::TNumber && !(ls > 0 && seq[ls - 1].isOp(u"+"))) {
            textToNumber(seq, ls, i, sc);
            i = ls;
            continue;
        } else if (plus && lt == Node::TNumber && rt == Node::TText) {
            textToNumber(seq, i + 1, re, sc);
            continue;
        } else {
            continue;
        }
        replaceRange(seq, ls, re, out, ty);
        i = ls;
    }
}

// SQLite keeps DECIMAL values as doubles: a sum, difference or product with a
// decimal operand is taken to the decimal it stands for (0.1 + 0.2 = 0.3).
void exactDecimals(std::vector<Node>& seq, Scope& sc)
{
    size_t a = 0;
    while (a < seq.size()) {
        while (a < seq.size() && (chainBoundary(seq[a]) || clauseNode(seq[a])))
            ++a;
        size_t b = a;
        bool binary = false, text = false;
        while (b < seq.size() && !chainBoundary(seq[b]) && !clauseNode(seq[b])) {
            const Node& n = seq[b];
            if (b > a && (n.isOp(u"+") || n.isOp(u"-") || n.isOp(u"*") || n.isOp(u"/")) && !seq[b - 1].is(Tok::Dot) &&
                !seq[b - 1].is(Tok::Operator))
                binary = true;
            if (n.is(Tok::String) || (n.raw && (n.ty == Node::TText || n.ty == Node::TDate)))
                text = true;
            ++b;
        }
        if (binary && !text && b > a) {
            std::vector<Node> run(seq.begin() + qsizetype(a), seq.begin() + qsizetype(b));
            bool typed = false;
            for (size_t k = 0; k < run.size();) {
                if (run[k].is(Tok::Operator)) {
                    ++k;
                    continue;
                }
                Node::Ty ty = Node::TUnknown;
                k = qMax(k + 1, operandEnd(run, k, sc, &ty));
                typed = typed || ty == Node::TText || ty == Node::TDate;
            }
            if (!typed && mayBeDecimal(run, sc)) {
                replaceRange(seq, a, b, QStringLiteral("vk_dec(%1)").arg(renderRange(seq, a, b, sc)), Node::TNumber);
                b = a + 1;
            }
        }
        a = b;
    }
}

// SQL Server sorts NULL first ascending and last descending; PostgreSQL the
// other way round. A column that cannot hold NULL keeps its plain ORDER BY
// (and with it the use of its index).
void nullOrder(std::vector<Node>& seq, Scope& sc)
{
    for (size_t i = 0; i + 2 < seq.size(); ++i) {
        if (!seq[i].isWord("ORDER") || !seq[i + 1].isWord("BY"))
            continue;
        size_t stop = i + 2;
        while (stop < seq.size()) {
            const Node& n = seq[stop];
            if (n.is(Tok::Semicolon) || (n.raw && (n.tok.text.startsWith(u"LIMIT") || n.tok.text.startsWith(u"OFFSET"))) ||
                n.isWord("LIMIT") || n.isWord("OFFSET") || n.isWord("FOR") || n.isWord("UNION") || n.isWord("EXCEPT") ||
                n.isWord("INTERSECT") || n.isWord("OPTION") || n.isWord("FETCH"))
                break;
            ++stop;
        }
        std::vector<std::pair<size_t, bool>> inserts;  // position, descending
        size_t from = i + 2;
        for (size_t k = i + 2; k <= stop; ++k) {
            if (k < stop && !seq[k].is(Tok::Comma))
                continue;
            if (k > from) {
                bool has = false;
                for (size_t j = from; j < k; ++j)
                    has = has || seq[j].isWord("NULLS");
                const bool desc = seq[k - 1].isWord("DESC");
                const bool asc = seq[k - 1].isWord("ASC");
                std::vector<Node> item(seq.begin() + qsizetype(from), seq.begin() + qsizetype(k - (desc || asc ? 1 : 0)));
                const auto c = columnOf(item, sc);
                if (!has && !(c && !c->nullable))
                    inserts.emplace_back(k, desc);
            }
            from = k + 1;
        }
        for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
            seq.insert(seq.begin() + qsizetype(it->first),
                       rawNode(it->second ? QStringLiteral("NULLS LAST") : QStringLiteral("NULLS FIRST")));
        i = stop;
    }
}

void phaseB(std::vector<Node>& seq, Scope& sc)
{
    if (sc.sqlite())
        markExactDivisions(seq, sc);
    for (Node& n : seq)
        if (n.group)
            phaseB(n.kids, sc);
    rewriteNamesAndCalls(seq, sc);
    collateClauses(seq, sc);
    dateLiteralsAndComparisons(seq, sc);
    arithmetic(seq, sc);
    concatenation(seq, sc);
    if (sc.sqlite())
        exactDecimals(seq, sc);
    if (sc.pg()) {
        likeOnPg(seq, sc);
        nullOrder(seq, sc);
    }
}

}  // namespace db::translator
