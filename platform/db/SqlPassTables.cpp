/*
 * Replaces the table references of a statement with the backend's own text and turns TOP into a
 * trailing LIMIT. phaseA walks a node sequence and its groups, and hands each table name to
 * tableAt, which collapses it into one raw node and lets takeAlias consume the hints and alias
 * behind it. Raw nodes are skipped by the walk, so finished text is not rewritten twice. The
 * helpers edit the sequence in place and return the index to go on from. Scope gathers the tables
 * and aliases found, and under read limits a forbidden reference throws ReadDenied.
 */
#include "platform/db/SqlTree.h"

#include "platform/db/ReadLimits.h"

namespace db::translator {

// ----------------------------------------------------------- phase A: tables

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The catalogue views that describe the statement's own database: under read
// limits the others (databases, their files, the sessions) are out of reach.
bool describesOwnDatabase(Catalog c)
{
    // The default refuses, so a value added to Catalog stays out of reach until it is listed here.
    switch (c) {
    case Catalog::SysIndexes:
    case Catalog::SysIndexKeys:
    case Catalog::SysColumns:
    case Catalog::SysObjects:
    case Catalog::SysTypes:
    case Catalog::InfoColumns:
    case Catalog::InfoTables:
    case Catalog::SysObjectsNew:
        return true;
    default:
        return false;
    }
}

// Under read limits, the table at ref as the statement may read it: the
// qualified name when every column may be read, a subquery of the columns
// that may when some may not (so that no form of the statement, a * under
// other names included, reaches the others). Throws ReadDenied.
QString limitedTable(Scope& sc, const TableRef& ref, const QString& qualified)
{
    // The caller must have checked that sc.ctx.limits is set, as it is dereferenced here without a
    // test.
    const ReadLimits& limits = *sc.ctx.limits;
    if (!sameName(ref.db, limits.database))
        throw ReadDenied(ReadDenied::Database, ref.db);
    const auto info = sc.info(ref);
    if (!info)
        return qualified;  // no such table: the backend says so
    // The limits are asked with the schema's spelling of the name, not the one in the statement.
    if (!limits.tableReadable(info->name))
        throw ReadDenied(ReadDenied::Table, ref.table);
    if (sc.ctx.schema && sc.ctx.schema->isView(ref.db, ref.table))
        throw ReadDenied(ReadDenied::View, ref.table);
    QStringList readable;
    for (const ColumnInfo& c : info->columns)
        if (limits.columnReadable(info->name, c.name))
            readable << BackendIdentifier(sc.ctx.dialect, c.name);
    if (readable.size() == info->columns.size())
        return qualified;
    // With no readable column there is nothing to select, so the table as a whole is denied.
    if (readable.isEmpty())
        throw ReadDenied(ReadDenied::Table, ref.table);
    // A masked table keeps its position in sc.masked, so a second reference to it gets the same
    // number. If T has columns a, b and c and b may not be read, the first masked table becomes
    // (SELECT a, c FROM T ...) with 1 after the prefix.
    if (!sc.masked.contains(qualified))
        sc.masked << qualified;
    return QStringLiteral("(SELECT %1 FROM %2 %3%4)")
        .arg(readable.join(QStringLiteral(", ")), qualified, sc.ctx.maskPrefix)
        .arg(sc.masked.indexOf(qualified) + 1);
}

}  // namespace


// Skips hints and an alias after a table reference at i; registers the alias.
size_t takeAlias(std::vector<Node>& seq, size_t i, Scope& sc, const TableRef* ref, bool catalogNeedsAlias,
                 const QString& defaultAlias)
{
    // Removes a hint group at k, with or without WITH before it. Since the nodes are erased, k
    // then points at whatever followed the hint. It runs twice because hints may stand before or
    // after the alias.
    auto dropHints = [&](size_t& k) {
        if (k + 1 < seq.size() && seq[k].isWord("WITH") && isHintGroup(seq[k + 1]))
            seq.erase(seq.begin() + qsizetype(k), seq.begin() + qsizetype(k) + 2);
        else if (k < seq.size() && isHintGroup(seq[k]))
            seq.erase(seq.begin() + qsizetype(k));
    };
    dropHints(i);
    QString alias;
    if (i + 1 < seq.size() && seq[i].isWord("AS") && seq[i + 1].isName()) {
        alias = seq[i + 1].tok.text;
        // A name followed by a dot starts a qualified name and is no alias; a keyword such as
        // WHERE begins the next clause.
        i += 2;
    } else if (i < seq.size() && seq[i].isName() && !isKeyword(seq[i]) &&
               !(i + 1 < seq.size() && seq[i + 1].is(Tok::Dot))) {
        alias = seq[i].tok.text;
        i += 1;
    }
    dropHints(i);
    // A subquery put in place of a name needs a name of its own, so that references to the table
    // still resolve. The alias goes in as a raw node, which phaseA skips.
    if (alias.isEmpty() && catalogNeedsAlias) {
        seq.insert(seq.begin() + qsizetype(i), rawNode(QStringLiteral("AS ") + BackendIdentifier(sc.ctx.dialect, defaultAlias)));
        ++i;
    }
    // Functions, common table expressions and derived tables come with a null ref, so their
    // aliases are not registered as tables.
    if (ref && !alias.isEmpty())
        sc.aliases.insert(alias.toLower(), *ref);
    return i;
}

// Replaces the table name at i; returns the index after it (and its alias).
size_t tableAt(std::vector<Node>& seq, size_t i, Scope& sc, bool keepUnqualified)
{
    QStringList parts;
    size_t end;
    if (!readName(seq, i, parts, end))
        return i + 1;
    // Keeps the name in the statement's spelling, brackets included, for st.writtenTables, before
    // its nodes are erased.
    QString written;
    for (size_t k = i; k < end; ++k)
        written += seq[k].is(Tok::Quoted) ? u'[' + seq[k].tok.text + u']' : seq[k].tok.text;
    // a table-valued function
    if (end < seq.size() && seq[end].group && parts.size() >= 1 &&
        !(seq.size() > 0 && false)) {
        // After INTO, TABLE or VIEW the parentheses hold a column list or definition, not
        // arguments: INSERT INTO T (a, b) is no function call.
        const bool inInsert =
            i >= 1 && (seq[i - 1].isWord("INTO") || seq[i - 1].isWord("TABLE") || seq[i - 1].isWord("VIEW"));
        // the program's own are common table expressions by now: any other
        // is the backend's, which may read anything
        if (!inInsert && sc.ctx.limits)
            throw ReadDenied(ReadDenied::Function, parts.join(u'.'));
        if (!inInsert) {
            const QString fn = parts.last();
            QString text = sc.sqlite() ? quoteIdent(fn)
                                       : schemaRef(sc, resolveTable(parts, sc.ctx.database).db) + u'.' +
                                             BackendIdentifier(Dialect::PostgreSQL, fn);
            Node r = rawNode(text, seq[i].tok.space);
            seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
            seq.insert(seq.begin() + qsizetype(i), std::move(r));
            // The name is now one node at i, so the arguments are at i + 1 and an alias can start
            // at i + 2. The arguments are walked as well, since they may contain subqueries.
            phaseA(seq[i + 1].kids, sc);
            return takeAlias(seq, i + 2, sc, nullptr, false, QString());
        }
    }
    // This comes before the catalogue and table lookups, so an expression of the statement wins
    // over a catalogue view of the same name and is not added to sc.tables.
    if (parts.size() == 1 && sc.cteNames.contains(parts[0].toLower())) {
        // a common table expression of the statement: no database of its own
        Node r = rawNode(BackendIdentifier(sc.ctx.dialect, parts[0]), seq[i].tok.space);
        seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
        seq.insert(seq.begin() + qsizetype(i), std::move(r));
        return takeAlias(seq, i + 1, sc, nullptr, false, QString());
    }
    const Catalog cat = catalogOf(parts);
    TableRef ref = resolveTable(parts, sc.ctx.database);
    if (cat != Catalog::None) {
        // In INFORMATION_SCHEMA.TABLES or sys.objects the first part is a schema, so the
        // statement's current database applies. In other.sys.objects the database is the first of
        // three parts, here other.
        QString db = ref.db;
        if ((parts.size() == 2 && parts[0].compare(u"INFORMATION_SCHEMA", Qt::CaseInsensitive) == 0) ||
            (parts.size() == 2 && parts[0].compare(u"SYS", Qt::CaseInsensitive) == 0))
            db = sc.ctx.database;
        if (parts.size() == 3 && (parts[1].compare(u"INFORMATION_SCHEMA", Qt::CaseInsensitive) == 0 ||
                                  parts[1].compare(u"SYS", Qt::CaseInsensitive) == 0))
            db = parts[0];
        if (sc.ctx.limits) {
            if (!sameName(db, sc.ctx.limits->database))
                throw ReadDenied(ReadDenied::Database, db);
            if (!describesOwnDatabase(cat))
                throw ReadDenied(ReadDenied::Table, parts.join(u'.'));
        }
        // LIMIT -1 keeps SQLite from flattening the view into the query: its
        // pragma functions then lose rows under an ORDER BY
        Node r = rawNode(u'(' + catalogSql(cat, sc, db) + (sc.sqlite() ? QStringLiteral(" LIMIT -1)") : QStringLiteral(")")),
                         seq[i].tok.space);
        seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
        seq.insert(seq.begin() + qsizetype(i), std::move(r));
        const size_t after = takeAlias(seq, i + 1, sc, nullptr, true, parts.last());
        if (cat == Catalog::SysColumns && after > i + 1 && seq[after - 1].isName())
            sc.sysColumnsAliases << seq[after - 1].tok.text.toLower();
        return after;
    }
    // Once a view's database is known, tables in that same database are written without a
    // qualifier.
    const bool ownOfView = !sc.viewDatabase.isEmpty() && sameName(ref.db, sc.viewDatabase);
    QString text = keepUnqualified || ownOfView ? BackendIdentifier(sc.ctx.dialect, ref.table)
                                                : qualifiedTable(sc, ref.db, ref.table);
    // Set only after text was computed, so the view's own name is still qualified while the tables
    // in its body are not. The index test leaves room for CREATE or ALTER before VIEW.
    if (sc.sqlite() && i >= 2 && seq[i - 1].isWord("VIEW") && !seq[i - 2].isWord("DROP"))
        sc.viewDatabase = ref.db;
    bool subquery = false;
    if (sc.ctx.limits) {
        const QString limited = limitedTable(sc, ref, text);
        // limitedTable hands back either the same text or a subquery, so a difference shows that
        // an alias is needed.
        subquery = limited != text;
        text = limited;
    }
    Node r = rawNode(text, seq[i].tok.space);
    seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
    seq.insert(seq.begin() + qsizetype(i), std::move(r));
    // sc.tables gets an entry for each reference, repeats included, while st.tables holds a key
    // once, with its written form at the same index in st.writtenTables.
    sc.tables.append(ref);
    sc.aliases.insert(ref.table.toLower(), ref);
    const QString key = ref.db + u'\t' + ref.table;
    if (!sc.st.tables.contains(key)) {
        sc.st.tables.append(key);
        sc.st.writtenTables.append(written);
    }
    // a subquery is read under the table's name unless the statement gives another
    return takeAlias(seq, i + 1, sc, &ref, subquery, ref.table);
}

// SELECT [ALL|DISTINCT] TOP n [PERCENT] [WITH TIES] at i (the SELECT word).
void takeTop(std::vector<Node>& seq, size_t i, Scope& sc)
{
    size_t k = i + 1;
    if (k < seq.size() && (seq[k].isWord("DISTINCT") || seq[k].isWord("ALL")))
        ++k;
    if (k >= seq.size() || !seq[k].isWord("TOP"))
        return;
    if (k + 1 >= seq.size())
        syntax(QStringLiteral("TOP without a number"));
    // Copied before the erase below removes the node.
    Node count = seq[k + 1];
    size_t end = k + 2;
    bool percent = false;
    if (end < seq.size() && seq[end].isWord("PERCENT")) {
        percent = true;
        ++end;
    }
    if (end + 1 < seq.size() && seq[end].isWord("WITH") && seq[end + 1].isWord("TIES"))
        end += 2;
    seq.erase(seq.begin() + qsizetype(k), seq.begin() + qsizetype(end));
    QString limit;
    if (percent) {
        // A single node in parentheses is unwrapped, so (100) counts like 100. 100 PERCENT or more
        // needs no LIMIT, 0 or less becomes LIMIT 0, and a value between, such as 50, throws.
        const Node* num = &count;
        if (count.group && count.kids.size() == 1)
            num = &count.kids[0];
        bool ok = false;
        const double p = num->tok.text.toDouble(&ok);
        if (!ok || num->group || num->raw)
            syntax(QStringLiteral("TOP ... PERCENT needs a number"));
        if (p >= 100)
            return;
        if (p <= 0)
            limit = QStringLiteral("0");
        else
            throw DbError(DbError::Syntax,
                          QStringLiteral("TOP %1 PERCENT is not supported; only 0 and 100 PERCENT are.").arg(num->tok.text),
                          QString());
    } else {
        // the count goes out as written: under read limits a number only
        if (count.group && sc.ctx.limits && !(count.kids.size() == 1 && count.kids[0].is(Tok::Number)))
            throw ReadDenied(ReadDenied::Statement, QStringLiteral("TOP (...)"));
        if (count.group) {
            // The count may hold a subquery, so its tables are rewritten before it is rendered to
            // text; after that it is raw and the walk passes it by.
            phaseA(count.kids, sc);
            limit = renderSeq(count.kids, sc);
            limit = u'(' + limit + u')';
        } else if (count.is(Tok::Param)) {
            limit = QStringLiteral("\x02PARAM\x02");  // placeholder kept as a node below
            // A parameter stays a node of its own instead of becoming text, so later steps still
            // see it as a Tok::Param. It follows a bare LIMIT node.
            seq.push_back(rawNode(QStringLiteral("LIMIT")));
            count.tok.space = QStringLiteral(" ");
            seq.push_back(count);
            return;
        } else {
            limit = count.tok.text;
        }
    }
    // TOP stands before the select list but LIMIT has to follow any ORDER BY, hence the end of the
    // sequence. For a subquery that is the end of its own group, so the limit stays inside it.
    seq.push_back(rawNode(QStringLiteral("LIMIT ") + limit));
}

void phaseA(std::vector<Node>& seq, Scope& sc)
{
    // expect means that the next name is a table; inFrom means that a comma brings another one. In
    // "FROM A, B ORDER BY x, y" the first comma sets expect again, the second does not.
    bool expect = false;
    bool inFrom = false;
    for (size_t i = 0; i < seq.size(); ++i) {
        // n must not be used after a call or insert that changes seq, as the nodes may have moved;
        // such branches go straight to the next round.
        Node& n = seq[i];
        if (n.raw)
            continue;
        if (n.group) {
            phaseA(n.kids, sc);
            if (expect) {
                expect = false;
                // A derived table has no name to replace, only an alias to step over. The - 1
                // offsets the loop's own increment, here and after tableAt.
                i = takeAlias(seq, i + 1, sc, nullptr, false, QString()) - 1;
            }
            continue;
        }
        if (expect && n.isWord("IF") && i + 1 < seq.size() && seq[i + 1].isWord("EXISTS")) {
            ++i;  // DROP TABLE / VIEW IF EXISTS name
            continue;
        }
        if (expect && n.isName() && !isKeyword(n)) {
            expect = false;
            i = tableAt(seq, i, sc) - 1;
            continue;
        }
        if (n.is(Tok::Word)) {
            const QString u = n.tok.text.toUpper();
            if (u == u"SELECT") {
                takeTop(seq, i, sc);
            } else if (u == u"FROM") {
                expect = true;
                inFrom = true;
            } else if (u == u"JOIN" || u == u"INTO" || u == u"UPDATE" || u == u"TABLE" || u == u"APPLY") {
                expect = true;
            } else if (u == u"VIEW" && i > 0 &&
                       (seq[i - 1].isWord("CREATE") || seq[i - 1].isWord("ALTER") || seq[i - 1].isWord("DROP"))) {
                // a view lives in its database as a table does
                expect = true;
            } else if (u == u"DELETE") {
                if (i + 1 < seq.size() && !seq[i + 1].isWord("FROM") && seq[i + 1].isName()) {
                    // DELETE T becomes DELETE FROM T. The walk reaches the new FROM next, which
                    // sets expect and so gets T replaced; the INTO added after INSERT works the
                    // same way.
                    seq.insert(seq.begin() + qsizetype(i) + 1, wordNode(QStringLiteral("FROM")));
                }
            } else if (u == u"INSERT") {
                if (i + 1 < seq.size() && !seq[i + 1].isWord("INTO") && seq[i + 1].isName())
                    seq.insert(seq.begin() + qsizetype(i) + 1, wordNode(QStringLiteral("INTO")));
            } else if (u == u"WITH" && i + 1 < seq.size() && isHintGroup(seq[i + 1])) {
                seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(i) + 2);
                // The next node has moved to i, so the index steps back before the loop advances
                // it. At i = 0 the unsigned index wraps round and returns to 0.
                --i;
            } else if (u == u"WHERE" || u == u"GROUP" || u == u"ORDER" || u == u"HAVING" || u == u"UNION" ||
                       u == u"EXCEPT" || u == u"INTERSECT" || u == u"SET" || u == u"VALUES" || u == u"OPTION") {
                // These words end the table list, so commas after them separate columns or values.
                inFrom = false;
                expect = false;
            }
            continue;
        }
        if (n.is(Tok::Comma) && inFrom)
            expect = true;
    }
}

}  // namespace db::translator
