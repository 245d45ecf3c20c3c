/*
 * Works out what a SELECT returns, adjusts the values of an INSERT and reshapes an UPDATE that has
 * a FROM clause, all on the parsed node sequence. writtenSelectItems has to run before the tree is
 * rewritten, since selectOutputs uses its texts for expressions that have no name. insertValues
 * and updateFrom expect the table pass to be done: they find the table by its raw node and rely on
 * the order in which Scope.tables was filled. Outputs and the INSERT's target are left in sc.st.
 */
#include "platform/db/SqlTree.h"

namespace db::translator {

// ------------------------------------------------------------- select list

namespace {

// Where the select list of the statement's first SELECT begins and ends;
// false when it has none. A TOP clause is passed over.
bool selectList(const std::vector<Node>& seq, size_t& begin, size_t& end)
{
    // Only this level is searched: a SELECT inside parentheses lies in a group's kids and is not
    // found.
    size_t i = 0;
    while (i < seq.size() && !seq[i].isWord("SELECT"))
        ++i;
    if (i == seq.size())
        return false;
    ++i;
    if (i < seq.size() && (seq[i].isWord("DISTINCT") || seq[i].isWord("ALL")))
        ++i;
    if (i + 1 < seq.size() && seq[i].isWord("TOP")) {
        i += 2;
        if (i < seq.size() && seq[i].isWord("PERCENT"))
            ++i;
        if (i + 1 < seq.size() && seq[i].isWord("WITH") && seq[i + 1].isWord("TIES"))
            i += 2;
    }
    // The list ends at a clause word or at the raw LIMIT node that the table pass appends for a
    // TOP; without a FROM that node would otherwise count into the last item.
    end = i;
    while (end < seq.size() && !seq[end].isWord("FROM") && !seq[end].isWord("INTO") &&
           !(seq[end].raw && seq[end].tok.text.startsWith(u"LIMIT")) && !seq[end].isWord("UNION") &&
           !seq[end].isWord("WHERE") && !seq[end].isWord("ORDER") && !seq[end].isWord("GROUP"))
        ++end;
    begin = i;
    return true;
}

// Appends n and its children to out as SQL Server text, putting back the delimiters the tokens no
// longer hold. Whatever space stood before a node becomes a single blank, and the one before the
// very first node is dropped because out is still empty.
void writeAsWritten(const Node& n, QString& out)
{
    if (!out.isEmpty() && !n.tok.space.isEmpty())
        out += u' ';
    if (n.group) {
        out += u'(';
        const qsizetype open = out.size();
        for (const Node& k : n.kids)
            writeAsWritten(k, out);
        // The blank before the closing parenthesis is kept only if the group wrote something, so
        // an empty group comes out as ().
        if (out.size() > open && !n.closeSpace.isEmpty())
            out += u' ';
        out += u')';
        return;
    }
    if (n.raw) {
        out += n.tok.text;
        return;
    }
    switch (n.tok.kind) {
    case Tok::Quoted:
        // A closing bracket inside the name is doubled: a]b is written [a]]b].
        out += u'[' + QString(n.tok.text).replace(u']', QStringLiteral("]]")) + u']';
        break;
    case Tok::String:
        out += (n.tok.national ? QStringLiteral("N'") : QStringLiteral("'")) +
               QString(n.tok.text).replace(u'\'', QStringLiteral("''")) + u'\'';
        break;
    case Tok::Variable:
        out += u'@' + n.tok.text;
        break;
    case Tok::SysVariable:
        out += QStringLiteral("@@") + n.tok.text;
        break;
    case Tok::Param:
        // A positional ? stands as it is; a named parameter gets its colon back.
        out += n.tok.text == u"?" ? n.tok.text : u':' + n.tok.text;
        break;
    default:
        out += n.tok.text;
        break;
    }
}

}  // namespace

QStringList writtenSelectItems(const std::vector<Node>& seq)
{
    size_t i = 0, end = 0;
    if (!selectList(seq, i, end))
        return {};
    QStringList items;
    QString item;
    // k runs up to and including end, which acts as a closing comma and flushes the last item.
    // Commas inside a call lie in the group's kids and do not split. An empty item still takes its
    // place, so positions match those in selectOutputs.
    for (size_t k = i; k <= end; ++k) {
        if (k < end && !seq[k].is(Tok::Comma)) {
            writeAsWritten(seq[k], item);
            continue;
        }
        items << item;
        item.clear();
    }
    return items;
}

void selectOutputs(std::vector<Node>& seq, Scope& sc, const QStringList& written)
{
    size_t i = 0, end = 0;
    if (!selectList(seq, i, end))
        return;
    // items
    const qsizetype first = sc.st.outputs.size();
    size_t b = i;
    for (size_t k = i; k <= end; ++k) {
        if (k < end && !seq[k].is(Tok::Comma))
            continue;
        OutputName o;
        const size_t e = k;
        if (e > b) {
            // alias = expression
            if (e - b >= 3 && seq[b].isName() && seq[b + 1].isOp(u"=") && !isKeyword(seq[b])) {
                o.name = seq[b].tok.text;
                Node aliasNode = seq[b];
                std::vector<Node> moved = {wordNode(QStringLiteral("AS")), aliasNode};
                const QString space = seq[b].tok.space;
                // With b = 0 and e = 5, "T = a + b" loses its first two nodes, and AS and T go
                // back in at index e - 2 = 3, giving "a + b AS T". Two nodes leave and two return,
                // so k and end stay valid for the rest of the loop.
                seq.erase(seq.begin() + qsizetype(b), seq.begin() + qsizetype(b) + 2);
                seq[b].tok.space = space;
                seq.insert(seq.begin() + qsizetype(e) - 2, moved.begin(), moved.end());
            } else if (seq[e - 1].isOp(u"*")) {
                o.star = true;
                // For t.* the table is t; a bare * leaves starTable empty.
                if (e - b >= 3 && seq[e - 2].is(Tok::Dot))
                    o.starTable = seq[e - 3].tok.text;
            } else if (e - b >= 2 && seq[e - 2].isWord("AS") && (seq[e - 1].isName() || seq[e - 1].is(Tok::String))) {
                o.name = seq[e - 1].tok.text;
                // An alias written as a string literal becomes an identifier, which is what it
                // means here.
                if (seq[e - 1].is(Tok::String))
                    seq[e - 1].tok.kind = Tok::Quoted;
            } else {
                // A plain name must fill the whole item to name the output: t.a gives a. Otherwise
                // a trailing name is an alias unless a dot or operator precedes it: "a + b total"
                // gives total, "a + b" gives no name.
                QStringList parts;
                size_t ne;
                if (readName(seq, b, parts, ne) && ne == e && !isKeyword(seq[b]))
                    o.name = parts.last();
                else if (e - b >= 2 && seq[e - 1].isName() && !isKeyword(seq[e - 1]) && !seq[e - 2].is(Tok::Dot) &&
                         !seq[e - 2].is(Tok::Operator))
                    o.name = seq[e - 1].tok.text;  // expression alias
            }
        }
        sc.st.outputs.append(o);
        b = k + 1;
    }
    // An expression without a name is named as it was written, SQL Server
    // giving it none: never by a rewrite of the translator's own.
    if (sc.st.outputs.size() - first == written.size())
        for (qsizetype k = 0; k < written.size(); ++k) {
            OutputName& o = sc.st.outputs[first + k];
            if (o.name.isEmpty() && !o.star)
                o.written = written[k];
        }
}

void insertValues(std::vector<Node>& seq, Scope& sc)
{
    // INSERT INTO <raw> [(cols)] VALUES (...) [, (...)]
    if (sc.tables.isEmpty())
        return;
    // The first registered table is taken as the target. Its database and name are recorded before
    // the schema lookup, so they are set even when no column information is found.
    const TableRef target = sc.tables.first();
    sc.st.database = target.db;
    sc.st.object = target.table;
    auto ti = sc.info(target);
    if (!ti)
        return;
    size_t k = 0;
    while (k < seq.size() && !seq[k].raw)
        ++k;
    ++k;
    QList<const ColumnInfo*> cols;
    if (k < seq.size() && seq[k].group) {
        // An entry that is not a single node becomes nullptr but keeps its place, so the values
        // after it still line up with their columns.
        for (const auto& c : splitCommas(seq[k].kids))
            cols << (c.size() == 1 ? ti->column(c[0].tok.text) : nullptr);
        ++k;
    } else {
        for (const ColumnInfo& c : ti->columns)
            cols << &c;
    }
    if (k >= seq.size() || !seq[k].isWord("VALUES"))
        return;
    for (++k; k < seq.size(); ++k) {
        if (!seq[k].group)
            continue;
        // pos counts commas, so the nodes of one value share a column: in (1, 'x') the string is
        // reached with pos 1 and checked against cols[1]. Values beyond the column list are left
        // alone.
        auto& kids = seq[k].kids;
        int pos = 0;
        for (size_t j = 0; j < kids.size(); ++j) {
            if (kids[j].is(Tok::Comma)) {
                ++pos;
                continue;
            }
            if (pos < cols.size() && cols[pos] && cols[pos]->isDateTime())
                canonicalizeDate(kids[j], sc);
            if (sc.pg() && pos < cols.size() && cols[pos] && cols[pos]->isText() && kids[j].is(Tok::Number))
                kids[j].tok.kind = Tok::String;
        }
    }
}

// UPDATE T SET ... FROM T [alias] JOIN X ON c ... WHERE w: the target leaves
// the FROM list and inner-join conditions join the WHERE (the backends' form).
void updateFrom(std::vector<Node>& seq, Scope& sc)
{
    size_t from = 0;
    while (from < seq.size() && !seq[from].isWord("FROM"))
        ++from;
    if (from == seq.size() || seq.size() < 2 || !seq[1].raw)
        return;
    const QString target = seq[1].tok.text;
    // strip table qualifiers from SET targets
    for (size_t k = 2; k < from; ++k) {
        if ((k == 3 || (k > 3 && seq[k - 1].is(Tok::Comma))) && k + 2 < from && seq[k].isName() &&
            seq[k + 1].is(Tok::Dot) && seq[k + 2].isName() && k + 3 < from && seq[k + 3].isOp(u"=")) {
            // In UPDATE T SET T.a = 1 the qualifier and its dot sit at 3 and 4; removing both
            // leaves a at 3 and moves from back by two. PostgreSQL and SQLite take only a bare
            // column name there.
            seq[k + 2].tok.space = seq[k].tok.space;
            seq.erase(seq.begin() + qsizetype(k), seq.begin() + qsizetype(k) + 2);
            from -= 2;
        }
    }
    // the FROM item that is the target itself (by name, or by the alias the UPDATE names)
    size_t item = from + 1;
    if (item >= seq.size() || !seq[item].raw)
        return;
    if (seq[item].tok.text != target) {
        // In UPDATE a SET ... FROM T AS a, phase A has taken a for a table, the first in
        // sc.tables. If the first FROM item carries that alias, its text replaces the one in
        // seq[1]; if not, the FROM clause stays as it is.
        size_t a = item + 1;
        if (a < seq.size() && seq[a].isWord("AS"))
            ++a;
        if (sc.tables.isEmpty() || a >= seq.size() || !seq[a].isName() ||
            seq[a].tok.text.compare(sc.tables.first().table, Qt::CaseInsensitive) != 0)
            return;
        seq[1].tok.text = seq[item].tok.text;
    }
    size_t next = item + 1;
    QString alias;
    if (next < seq.size() && seq[next].isWord("AS"))
        ++next;
    if (next < seq.size() && seq[next].isName() && !isKeyword(seq[next])) {
        alias = seq[next].tok.text;
        ++next;
    }
    // collect the rest of the FROM clause up to WHERE
    size_t where = next;
    while (where < seq.size() && !seq[where].isWord("WHERE"))
        ++where;
    std::vector<Node> rest(seq.begin() + qsizetype(next), seq.begin() + qsizetype(where));
    std::vector<Node> fromItems, conds;
    bool inCond = false;
    for (size_t k = 0; k < rest.size(); ++k) {
        Node& n = rest[k];
        if (n.isWord("INNER") || n.isWord("CROSS"))
            continue;
        // A condition moved to the WHERE would lose the rows that an outer join keeps without a
        // match.
        if (n.isWord("LEFT") || n.isWord("RIGHT") || n.isWord("FULL"))
            syntax(QStringLiteral("UPDATE ... FROM with an outer join of the updated table"));
        if (n.isWord("JOIN") || n.is(Tok::Comma)) {
            inCond = false;
            // The target has left the list, so the first JOIN after it must not write a comma.
            if (!fromItems.empty())
                fromItems.push_back(rawNode(QStringLiteral(","), QString()));
            continue;
        }
        if (n.isWord("ON")) {
            inCond = true;
            if (!conds.empty())
                conds.push_back(wordNode(QStringLiteral("AND")));
            continue;
        }
        (inCond ? conds : fromItems).push_back(n);
    }
    std::vector<Node> where_;
    if (where < seq.size())
        where_.assign(seq.begin() + qsizetype(where) + 1, seq.end());
    std::vector<Node> out(seq.begin(), seq.begin() + qsizetype(from));
    if (!alias.isEmpty()) {
        // The alias follows the target, as in UPDATE T AS a, because the conditions may still use
        // it. Index 2 is the place right after UPDATE and the table.
        out.insert(out.begin() + 2, {wordNode(QStringLiteral("AS")), rawNode(BackendIdentifier(sc.ctx.dialect, alias))});
    }
    if (!fromItems.empty()) {
        out.push_back(wordNode(QStringLiteral("FROM")));
        out.insert(out.end(), fromItems.begin(), fromItems.end());
    }
    // Joining X on T.id = X.id with WHERE w gives WHERE (T.id = X.id) AND (w). The parentheses
    // round the old WHERE keep an OR inside it from escaping the join condition.
    if (!conds.empty() || !where_.empty()) {
        out.push_back(wordNode(QStringLiteral("WHERE")));
        if (!conds.empty()) {
            Node g;
            g.group = true;
            g.tok.kind = Tok::LParen;
            g.tok.space = QStringLiteral(" ");
            g.kids = conds;
            out.push_back(g);
        }
        if (!where_.empty()) {
            if (!conds.empty())
                out.push_back(wordNode(QStringLiteral("AND")));
            Node g;
            g.group = true;
            g.tok.kind = Tok::LParen;
            g.tok.space = QStringLiteral(" ");
            g.kids = where_;
            out.push_back(g);
        }
    }
    seq = std::move(out);
}

}  // namespace db::translator
