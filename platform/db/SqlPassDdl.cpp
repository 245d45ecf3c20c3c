/*
 * Rewrites CREATE TABLE, CREATE INDEX and DROP INDEX from their nodes into the backend's statement
 * in sc.st.sql, with follow-up statements in sc.st.after that refer to the new object and so have
 * to run after it. On PostgreSQL these are comments that keep declared names and SQL Server types;
 * on SQLite, which stores the declared type itself, they set up the numbering of identity columns.
 * Column types go through mapType, whose text and date flags then decide the collation. Malformed
 * input ends in syntax(), and the code after such a call relies on its not returning.
 */
#include "platform/db/DateTimeText.h"
#include "platform/db/SqlTree.h"

namespace db::translator {

// ------------------------------------------------------------------ DDL


TypeMap mapType(const std::vector<Node>& t, size_t& k, const Scope& sc)
{
    // k is moved past the type name and its arguments, so the caller goes on with the column's
    // options.
    TypeMap m;
    if (k >= t.size() || !t[k].isName())
        syntax(QStringLiteral("a column without a type"));
    const QString name = t[k].tok.text.toLower();
    ++k;
    QString args;
    if (k < t.size() && t[k].group) {
        // Blanks are taken out so that DECIMAL(28, 8) is kept as decimal(28,8), the spelling that
        // goes into PostgreSQL's column comment and, in upper case, into SQLite's declared type.
        args = renderSeq(t[k].kids, sc).remove(u' ');
        ++k;
    }
    const bool max = args.compare(u"max", Qt::CaseInsensitive) == 0;
    m.sqlServer = args.isEmpty() ? name : name + u'(' + args.toLower() + u')';
    const bool lite = sc.sqlite();
    if (name == u"varchar" || name == u"nvarchar" || name == u"char" || name == u"nchar" || name == u"text" ||
        name == u"ntext" || name == u"sysname") {
        // NVARCHAR(20) becomes varchar(20) on PostgreSQL, which has no n forms. A type with MAX or
        // without a length becomes text there, where a bare char would hold a single character.
        m.text = true;
        if (lite)
            m.backend = m.sqlServer.toUpper();
        else if (max || name == u"text" || name == u"ntext" || args.isEmpty())
            m.backend = QStringLiteral("text");
        else
            m.backend = (name.startsWith(u'n') ? name.mid(1) : name) + u'(' + args + u')';
        return m;
    }
    if (name == u"uniqueidentifier") {
        m.text = true;
        m.backend = lite ? QStringLiteral("UNIQUEIDENTIFIER") : QStringLiteral("varchar(36)");
        return m;
    }
    if (IsDateTimeTypeName(name)) {
        m.date = true;
        m.backend = lite ? name.toUpper() : QStringLiteral("timestamp(3)");
        return m;
    }
    // SQLite accepts other type names as well, so the declared one is kept and an unknown type
    // passes; the PostgreSQL mapping further down refuses a type it does not list.
    if (lite) {
        // "INT", never "INTEGER": a one-column INTEGER primary key would become
        // SQLite's row id, which has no index of its own, and the catalogue
        // views would not list the table's primary key.
        m.backend = m.sqlServer.toUpper();
        if (name == u"int" || name == u"integer")
            m.backend = QStringLiteral("INT");
        return m;
    }
    // tinyint and bit become smallint, as PostgreSQL has no one-byte integer and its boolean does
    // not compare with 0 and 1. A bare DECIMAL gets (18,0), SQL Server's default, since a bare
    // numeric in PostgreSQL has no fixed scale.
    if (name == u"int" || name == u"integer")
        m.backend = QStringLiteral("integer");
    else if (name == u"smallint" || name == u"tinyint" || name == u"bit")
        m.backend = QStringLiteral("smallint");
    else if (name == u"bigint")
        m.backend = QStringLiteral("bigint");
    else if (name == u"decimal" || name == u"numeric")
        m.backend = args.isEmpty() ? QStringLiteral("numeric(18,0)") : QStringLiteral("numeric(%1)").arg(args);
    else if (name == u"money")
        m.backend = QStringLiteral("numeric(19,4)");
    else if (name == u"float")
        m.backend = QStringLiteral("double precision");
    else if (name == u"real")
        m.backend = QStringLiteral("real");
    else if (name == u"image" || name == u"varbinary" || name == u"binary")
        m.backend = QStringLiteral("bytea");
    else
        syntax(QStringLiteral("the column type %1 is not supported").arg(name));
    return m;
}

// The result starts with a blank so that it can be appended to a definition directly. Dates on
// PostgreSQL need no collation, being real timestamps and not text.
QString columnCollation(const TypeMap& m, const Scope& sc)
{
    if (m.text)
        return u' ' + QLatin1String(textCollation(sc));
    // Texts other programs write in the other forms SQLite's date functions
    // read must sort and compare in time order among the program's own.
    if (m.date && sc.sqlite())
        return QStringLiteral(" COLLATE VKDT");
    return QString();
}

QString nameText(const Node& n) { return n.tok.text; }

void createTable(std::vector<Node>& seq, Scope& sc, const TableRef& ref)
{
    // seq: CREATE TABLE <raw> ( ... )
    size_t g = 0;
    while (g < seq.size() && !seq[g].group)
        ++g;
    if (g == seq.size())
        syntax(QStringLiteral("CREATE TABLE without columns"));
    const bool lite = sc.sqlite();
    const QString qtable = qualifiedTable(sc, ref.db, ref.table);
    QStringList elems;
    QStringList identities;
    for (std::vector<Node>& e : splitCommas(seq[g].kids)) {
        if (e.empty())
            continue;  // the trailing comma the server accepts
        size_t k = 0;
        if (e[0].isWord("CONSTRAINT") || e[0].isWord("PRIMARY") || e[0].isWord("UNIQUE")) {
            QString cname;
            if (e[0].isWord("CONSTRAINT")) {
                cname = nameText(e[1]);
                k = 2;
            }
            QString kind;
            // The words before the column list give the kind of key, less the clustering words,
            // which neither backend takes here: PRIMARY KEY CLUSTERED (Id) gives PRIMARY KEY (Id).
            while (k < e.size() && !e[k].group) {
                if (!e[k].isWord("CLUSTERED") && !e[k].isWord("NONCLUSTERED"))
                    kind += (kind.isEmpty() ? QString() : QStringLiteral(" ")) + e[k].tok.text.toUpper();
                ++k;
            }
            if (k >= e.size())
                syntax(QStringLiteral("a key without columns"));
            QStringList cols;
            for (const auto& c : splitCommas(e[k].kids))
                cols << renderSeq(c, sc);
            QString text;
            if (!cname.isEmpty())
                text = QStringLiteral("CONSTRAINT ") + BackendIdentifier(sc.ctx.dialect, cname) + u' ';
            text += kind + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
            elems << text;
            // PostgreSQL gives the index behind a primary key or unique constraint the
            // constraint's name, so a comment on that index can keep the name as declared.
            if (!lite && !cname.isEmpty())
                sc.st.after << QStringLiteral("COMMENT ON INDEX %1.%2 IS %3")
                                   .arg(schemaRef(sc, ref.db), BackendIdentifier(Dialect::PostgreSQL, cname),
                                        QuoteSqlString(cname));
            continue;
        }
        if (!e[0].isName())
            syntax(QStringLiteral("a column definition"));
        const QString col = e[0].tok.text;
        k = 1;
        TypeMap m = mapType(e, k, sc);
        bool identity = false;
        QString def, nullity, extra;
        // Options are accepted in any order and gathered in separate strings, which are joined in
        // one fixed order after the loop.
        while (k < e.size()) {
            if (e[k].isWord("IDENTITY")) {
                identity = true;
                ++k;
                if (k < e.size() && e[k].group)
                    ++k;
            } else if (e[k].isWord("DEFAULT")) {
                ++k;
                if (k >= e.size())
                    syntax(QStringLiteral("DEFAULT without a value"));
                if (e[k].isOp(u"-") && k + 1 < e.size()) {
                    def = u'-' + e[k + 1].tok.text;
                    k += 2;
                } else {
                    Node v = e[k];
                    if (m.date)
                        canonicalizeDate(v, sc);
                    if (v.group)
                        phaseB(v.kids, sc);
                    std::vector<Node> one{v};
                    // GETDATE and its brackets are two nodes and the rewrite needs both, so the
                    // second is added and k moves one further. The result goes in parentheses
                    // because SQLite takes a function call as a default only that way.
                    if (v.is(Tok::Word) && v.tok.text.compare(u"GETDATE", Qt::CaseInsensitive) == 0 && k + 1 < e.size()) {
                        one.push_back(e[k + 1]);
                        ++k;
                        rewriteNamesAndCalls(one, sc);
                        def = u'(' + renderSeq(one, sc) + u')';
                    } else {
                        def = renderSeq(one, sc);
                    }
                    ++k;
                }
            } else if (e[k].isWord("NOT") && k + 1 < e.size() && e[k + 1].isWord("NULL")) {
                nullity = QStringLiteral("NOT NULL");
                k += 2;
            } else if (e[k].isWord("NULL")) {
                nullity = QStringLiteral("NULL");
                ++k;
            } else if (e[k].isWord("PRIMARY") && k + 1 < e.size() && e[k + 1].isWord("KEY")) {
                extra += QStringLiteral(" PRIMARY KEY");
                k += 2;
            } else if (e[k].isWord("COLLATE") && k + 1 < e.size()) {
                k += 2;  // every text column gets the program's collation
            } else if (e[k].isWord("CLUSTERED") || e[k].isWord("NONCLUSTERED")) {
                ++k;
            } else {
                syntax(QStringLiteral("unexpected '%1' in the definition of %2").arg(e[k].tok.text, col));
            }
        }
        QString text = BackendIdentifier(sc.ctx.dialect, col) + u' ' + m.backend;
        if (identity) {
            if (lite) {
                // SQLite takes this as part of the declared type, so INT IDENTITY(1,1) can be read
                // back from the schema and the column recognised as an identity.
                text += QStringLiteral(" IDENTITY(1,1)");
                identities << col;
            } else {
                text += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
                // An identity column is NOT NULL on PostgreSQL without saying so, and a declared
                // NULL would conflict with that.
                nullity.clear();
            }
        }
        if (!def.isEmpty())
            text += QStringLiteral(" DEFAULT ") + def;
        if (!nullity.isEmpty())
            text += u' ' + nullity;
        text += extra;
        text += columnCollation(m, sc);
        elems << text;
        if (!lite) {
            // The comment reads name|type, with |identity added where it applies, such as
            // Id|int|identity.
            QString comment = col + u'|' + m.sqlServer;
            if (identity)
                comment += QStringLiteral("|identity");
            sc.st.after << QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                               .arg(qtable, BackendIdentifier(Dialect::PostgreSQL, col), QuoteSqlString(comment));
        }
    }
    QString head;
    for (size_t k = 0; k < g; ++k)
        head += (k ? QStringLiteral(" ") : QString()) + (seq[k].raw ? seq[k].tok.text : seq[k].tok.text.toUpper());
    sc.st.sql = head + QStringLiteral(" (") + elems.join(QStringLiteral(", ")) + u')';
    if (!lite)
        sc.st.after.prepend(QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(qtable, QuoteSqlString(ref.table)));
    // identities is filled for SQLite only, so this loop does nothing on PostgreSQL, which numbers
    // its identity columns itself.
    for (const QString& col : identities) {
        const QString s = quoteIdent(ref.db);
        const QString t = quoteIdent(ref.table);
        const QString c = quoteIdent(col);
        const QString key = QuoteSqlString(ref.table.toUpper());
        // A counter left by an earlier table of the same name, in whatever case, would make the
        // numbers go on from there; with the row gone the count starts again from 0.
        sc.st.after << QStringLiteral("DELETE FROM %1.vk_sequences WHERE tbl = %2").arg(s, key);
        // For a row whose identity is NULL, the counter is created if missing, raised by one and
        // written into the row found by its rowid, so a fresh counter gives 0 + 1 = 1. Tables in
        // the body carry no database name, which SQLite does not allow there; it looks in the
        // trigger's own database.
        sc.st.after << QStringLiteral(
                           "CREATE TRIGGER %1.%2 AFTER INSERT ON %3 FOR EACH ROW WHEN NEW.%4 IS NULL BEGIN "
                           "INSERT OR IGNORE INTO vk_sequences(tbl, value) VALUES (%5, 0); "
                           "UPDATE vk_sequences SET value = value + 1 WHERE tbl = %5; "
                           "UPDATE %3 SET %4 = (SELECT value FROM vk_sequences WHERE tbl = %5) WHERE rowid = NEW.rowid; END")
                           .arg(s, quoteIdent(QStringLiteral("vk_identity_") + ref.table + u'_' + col), t, c, key);
        // An explicit value can lift the counter but not lower it: at 3, inserting 10 makes it 10
        // and the next number 11, while inserting 2 leaves it alone. The UPDATE in the other
        // trigger does not fire this one, which reacts to INSERT.
        sc.st.after << QStringLiteral(
                           "CREATE TRIGGER %1.%2 AFTER INSERT ON %3 FOR EACH ROW WHEN NEW.%4 IS NOT NULL BEGIN "
                           "INSERT OR IGNORE INTO vk_sequences(tbl, value) VALUES (%5, 0); "
                           "UPDATE vk_sequences SET value = max(value, NEW.%4) WHERE tbl = %5; END")
                           .arg(s, quoteIdent(QStringLiteral("vk_identity_seed_") + ref.table + u'_' + col), t, c, key);
    }
}

void createIndex(std::vector<Node>& seq, Scope& sc)
{
    // CREATE [UNIQUE] [CLUSTERED|NONCLUSTERED] INDEX name ON table (cols)
    size_t k = 1;
    bool unique = false;
    while (k < seq.size() && !seq[k].isWord("INDEX")) {
        if (seq[k].isWord("UNIQUE"))
            unique = true;
        ++k;
    }
    if (k + 3 >= seq.size() || !seq[k + 1].isName() || !seq[k + 2].isWord("ON"))
        syntax(QStringLiteral("CREATE INDEX"));
    const QString idx = seq[k + 1].tok.text;
    QStringList parts;
    size_t end;
    if (!readName(seq, k + 3, parts, end) || end >= seq.size() || !seq[end].group)
        syntax(QStringLiteral("CREATE INDEX without columns"));
    const TableRef r = resolveTable(parts, sc.ctx.database);
    QStringList cols;
    const auto info = sc.pg() ? sc.info(r) : nullptr;
    for (const auto& c : splitCommas(seq[end].kids)) {
        QString col = renderSeq(c, sc);
        // A column that can hold NULL in SQL Server's order of NULL, which the
        // translated ORDER BY asks for (and only for such a column).
        const ColumnInfo* ci = info && !c.empty() && c[0].isName() ? info->column(c[0].tok.text) : nullptr;
        // PostgreSQL sorts NULL above other values and SQL Server below them, so ascending needs
        // NULLS FIRST and descending NULLS LAST; SQLite already sorts like SQL Server. A column
        // whose details are not known counts as nullable.
        if (sc.pg() && !c.empty() && (!ci || ci->nullable))
            col += c.back().isWord("DESC") ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        cols << col;
    }
    const QString u = unique ? QStringLiteral("UNIQUE ") : QString();
    // SQLite wants the database on the index name and none on the table; PostgreSQL wants it the
    // other way round and puts the index in the table's schema.
    if (sc.sqlite()) {
        sc.st.sql = QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                        .arg(u, quoteIdent(r.db), quoteIdent(idx), quoteIdent(r.table), cols.join(QStringLiteral(", ")));
    } else {
        sc.st.sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                        .arg(u, BackendIdentifier(Dialect::PostgreSQL, idx), qualifiedTable(sc, r.db, r.table),
                             cols.join(QStringLiteral(", ")));
        sc.st.after << QStringLiteral("COMMENT ON INDEX %1.%2 IS %3")
                           .arg(schemaRef(sc, r.db), BackendIdentifier(Dialect::PostgreSQL, idx), QuoteSqlString(idx));
    }
}

void dropIndex(std::vector<Node>& seq, Scope& sc)
{
    // DROP INDEX table.index | DROP INDEX index ON table
    QStringList parts;
    size_t end;
    if (!readName(seq, 2, parts, end))
        syntax(QStringLiteral("DROP INDEX"));
    // The index is the last part in either spelling. A table named before it is not needed, since
    // both backends hold index names unique within a schema.
    QString idx = parts.last();
    QString db = sc.ctx.database;
    if (end + 1 < seq.size() && seq[end].isWord("ON")) {
        QStringList tp;
        size_t te;
        readName(seq, end + 1, tp, te);
        db = resolveTable(tp, sc.ctx.database).db;
    } else if (parts.size() >= 4) {
        // Four parts are database, owner, table and index, so Shop.dbo.Orders.IX_Date gives Shop.
        // With fewer parts the current database stands.
        db = parts[parts.size() - 4];
    }
    sc.st.sql = QStringLiteral("DROP INDEX %1.%2").arg(schemaRef(sc, db), BackendIdentifier(sc.ctx.dialect, idx));
}

}  // namespace db::translator
