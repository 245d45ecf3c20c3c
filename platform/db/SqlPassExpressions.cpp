#include "platform/db/SqlTree.h"

namespace db::translator {

// ------------------------------------------------------- phase B: expressions

Node::Ty typeOfColumn(const QStringList& parts, const Scope& sc)
{
    const QString col = parts.last();
    if (parts.size() >= 2) {
        const QString owner = parts[parts.size() - 2].toLower();
        const auto it = sc.aliases.constFind(owner);
        if (it != sc.aliases.cend()) {
            if (auto ti = sc.info(*it))
                if (const ColumnInfo* c = ti->column(col))
                    return c->isText() ? Node::TText : (c->isDateTime() ? Node::TDate : Node::TNumber);
        }
        return Node::TUnknown;
    }
    for (const TableRef& r : sc.tables) {
        if (auto ti = sc.info(r))
            if (const ColumnInfo* c = ti->column(col))
                return c->isText() ? Node::TText : (c->isDateTime() ? Node::TDate : Node::TNumber);
    }
    return Node::TUnknown;
}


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
    if (seq[0].isWord("SELECT")) {
        // scalar subquery: the type of its first select item
        size_t end;
        return seq.size() > 1 ? operandType(seq, 1, end, sc) : Node::TUnknown;
    }
    size_t end;
    return operandType(seq, 0, end, sc);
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

QString fold(const Scope& sc, const QString& x)
{
    return QStringLiteral("lower(unaccent(CAST(%1 AS text) COLLATE \"default\"))").arg(x);
}

QString likeToRegex(const QString& p)
{
    QString re = QStringLiteral("^");
    for (qsizetype k = 0; k < p.size(); ++k) {
        const QChar c = p[k];
        if (c == u'%')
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
            if (QStringView(u".^$*+?(){}|\\").contains(c))
                re += u'\\';
            re += c;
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
            const QString space = n.tok.space;
            Node& g = seq[end];
            std::vector<std::vector<Node>> args = splitCommas(g.kids);
            QString out;
            Node::Ty ty = Node::TUnknown;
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

void dateLiteralsAndComparisons(std::vector<Node>& seq, Scope& sc)
{
    for (size_t i = 0; i < seq.size(); ++i) {
        if (isComparison(seq[i]) && i > 0 && i + 1 < seq.size()) {
            size_t ls = operandStartBefore(seq, i), le;
            const Node::Ty lt = operandType(seq, ls, le, sc);
            size_t re;
            const Node::Ty rt = operandType(seq, i + 1, re, sc);
            if (re == i + 2 && le == i) {
                emptyTextOperand(seq[i + 1], lt);
                emptyTextOperand(seq[ls], rt);
            }
            if (lt == Node::TDate)
                canonicalizeDate(seq[i + 1], sc);
            if (rt == Node::TDate)
                canonicalizeDate(seq[ls], sc);
            if (sc.pg()) {
                // a text column compared with a bare number: compare texts
                if (lt == Node::TText && seq[i + 1].is(Tok::Number)) {
                    seq[i + 1].tok.kind = Tok::String;
                }
                if (rt == Node::TText && seq[ls].is(Tok::Number) && le == i)
                    seq[ls].tok.kind = Tok::String;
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
            size_t ls = operandStartBefore(seq, i), le;
            if (operandType(seq, ls, le, sc) == Node::TDate) {
                canonicalizeDate(seq[i + 1], sc);
                if (seq[i + 2].isWord("AND"))
                    canonicalizeDate(seq[i + 3], sc);
            }
            continue;
        }
        if (seq[i].isWord("IN") && i > 0 && i + 1 < seq.size() && seq[i + 1].group) {
            size_t k = i - 1;
            if (seq[k].isWord("NOT") && k > 0)
                --k;
            size_t ls = operandStartBefore(seq, k + 1), le;
            if (operandType(seq, ls, le, sc) == Node::TDate)
                for (Node& x : seq[i + 1].kids)
                    canonicalizeDate(x, sc);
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
            text = QStringLiteral("%1 %2~ %3").arg(fold(sc, renderSeq(l, sc)), negated ? QStringLiteral("!") : QString(),
                                                   QuoteSqlString(likeToRegex(FoldPatternForPg(r[0].tok.text))));
            if (re < seq.size() && clausula(re, u"COLLATE "))
                ++re;  // as below
        } else {
            size_t escapeEnd = re;
            QString esc;
            if (re + 1 < seq.size() && seq[re].isWord("ESCAPE")) {
                esc = QStringLiteral(" ESCAPE ") + renderSeq({seq[re + 1]}, sc);
                escapeEnd = re + 2;
            }
            // LIKE is case- and accent-blind on both backends (SQLite's like()
            // is our folding too): a COLLATE clause on the pattern adds
            // nothing, and PostgreSQL would refuse LIKE under it.
            if (escapeEnd < seq.size() && clausula(escapeEnd, u"COLLATE "))
                ++escapeEnd;
            text = QStringLiteral("%1 %2LIKE %3%4").arg(fold(sc, renderSeq(l, sc)),
                                                        negated ? QStringLiteral("NOT ") : QString(),
                                                        fold(sc, renderSeq(r, sc)), esc);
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

void phaseB(std::vector<Node>& seq, Scope& sc)
{
    for (Node& n : seq)
        if (n.group)
            phaseB(n.kids, sc);
    rewriteNamesAndCalls(seq, sc);
    collateClauses(seq, sc);
    dateLiteralsAndComparisons(seq, sc);
    concatenation(seq, sc);
    if (sc.pg())
        likeOnPg(seq, sc);
}

}  // namespace db::translator
