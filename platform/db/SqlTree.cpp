/*
 * Turns a statement's tokens into a tree and back into backend text, and answers the questions
 * about names that the passes between those two steps ask. buildTree nests each bracketed group as
 * one node, so code that walks a sequence sees a call's arguments or a subquery as a single item.
 * render writes the nodes back with the blanks they were read with and converts quoted names,
 * texts and parameters on the way. readName gathers a dotted name, whose parts catalogOf and
 * resolveTable then interpret. Rendering can also write to the statement behind the Scope, through
 * its parameter names.
 */
#include "platform/db/SqlTree.h"
#include "platform/db/SqlCatalog.h"

namespace db::translator {

// Accepts only ASCII lower-case letters, digits and _, not starting with a digit, and no word of
// the list below. PostgreSQL folds unquoted names to lower case, so a name with a capital would
// not keep its spelling without quotes. An empty name is refused before s[0] is read.
bool plainLowerIdent(QStringView s)
{
    if (s.isEmpty() || !(s[0].isLower() || s[0] == u'_'))
        return false;
    // isLower and isDigit also accept letters and digits beyond ASCII, hence the test against 127;
    // it covers the first character too.
    for (QChar c : s)
        if (!(c.isLower() || c.isDigit() || c == u'_') || c.unicode() > 127)
            return false;
    static const QSet<QString> reserved = {
        QStringLiteral("user"), QStringLiteral("order"), QStringLiteral("group"), QStringLiteral("limit"),
        QStringLiteral("offset"), QStringLiteral("table"), QStringLiteral("select"), QStringLiteral("from"),
        QStringLiteral("where"), QStringLiteral("end"), QStringLiteral("default"), QStringLiteral("check"),
        QStringLiteral("column"), QStringLiteral("desc"), QStringLiteral("asc"), QStringLiteral("to"),
        QStringLiteral("do"), QStringLiteral("window"), QStringLiteral("analyse"), QStringLiteral("analyze"),
        QStringLiteral("primary"), QStringLiteral("references"), QStringLiteral("unique"), QStringLiteral("key")};
    return !reserved.contains(s.toString());
}

QString quoteIdent(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar c : s) {
        // A quote inside the name is doubled, as standard SQL wants it: a"b becomes "a""b".
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}


// Finished backend text as one node. Because raw is set, isWord, isOp, isName and is() all answer
// false for it, so no later match takes its text for T-SQL; ty carries the type of the value,
// which could no longer be read from the text.
Node rawNode(QString text, QString space, Node::Ty ty)
{
    Node n;
    n.raw = true;
    n.tok.kind = Tok::Other;
    n.tok.text = std::move(text);
    n.tok.space = std::move(space);
    n.ty = ty;
    return n;
}

// Unlike a raw node, this one still answers to isWord and isName, so later passes treat it as a
// word of the statement.
Node wordNode(const QString& w, QString space)
{
    Node n;
    n.tok.kind = Tok::Word;
    n.tok.text = w;
    n.tok.space = std::move(space);
    return n;
}

[[noreturn]] void syntax(const QString& msg)
{
    throw DbError(DbError::Syntax, QStringLiteral("Incorrect syntax: %1").arg(msg), QString());
}

[[noreturn]] void nestedTooDeeply()
{
    throw DbError(DbError::Syntax, kNestedTooDeeplyText.toString(),
                  QStringLiteral("more than %1 levels of brackets").arg(kMaxSqlNesting));
}

// Consumes toks from i on, moving the tokens out, so the vector must not be read again for their
// text. The recursive calls share i. For "f(a)" the outer call keeps f, the inner one returns [a]
// with i on the ")", and the outer one steps over it. The outermost call has depth 0, so 256
// nested brackets pass and the 257th throws.
std::vector<Node> buildTree(std::vector<Tok>& toks, size_t& i, bool inGroup, int depth)
{
    // Every pass walks the tree by recursion: its depth is bounded here,
    // once, before any of them runs.
    if (depth > kMaxSqlNesting)
        nestedTooDeeply();
    std::vector<Node> seq;
    while (i < toks.size()) {
        Tok& t = toks[i];
        if (t.kind == Tok::RParen) {
            if (!inGroup)
                syntax(QStringLiteral("unbalanced ')'"));
            // The ")" is left unconsumed: the caller still needs the blanks before it for
            // closeSpace.
            return seq;
        }
        Node n;
        n.tok = std::move(t);
        ++i;
        if (n.tok.kind == Tok::LParen) {
            n.group = true;
            n.kids = buildTree(toks, i, true, depth + 1);
            if (i >= toks.size())
                syntax(QStringLiteral("missing ')'"));
            n.closeSpace = toks[i].space;
            ++i;
        }
        seq.push_back(std::move(n));
    }
    if (inGroup)
        syntax(QStringLiteral("missing ')'"));
    return seq;
}

// Built once, on first use, and held in upper case, so a lookup has to upper-case its word first.
const QSet<QString>& keywords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char* w : {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "ON", "GROUP",
                              "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "SET", "VALUES", "SELECT", "FROM",
                              "WITH", "AS", "LIMIT", "OPTION", "INTO", "AND", "OR", "NOT", "UPDATE", "DELETE",
                              "INSERT", "WHEN", "THEN", "ELSE", "END", "CASE", "IS", "IN", "LIKE", "BETWEEN",
                              "EXISTS", "NULL", "DEFAULT", "CONSTRAINT", "PRIMARY", "KEY", "FOR", "OUTPUT", "ASC",
                              "DESC", "BY", "ALL", "DISTINCT", "TOP", "APPLY", "COLLATE", "ESCAPE", "USING",
                              "NATURAL", "WINDOW", "OVER"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

bool isKeyword(const Node& n)
{
    // A quoted name such as [Order] has the kind Quoted, not Word, and so is never taken for a
    // keyword.
    return n.tok.kind == Tok::Word && keywords().contains(n.tok.text.toUpper());
}

const QSet<QString>& hintWords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char* w : {"NOLOCK", "READUNCOMMITTED", "UPDLOCK", "ROWLOCK", "HOLDLOCK", "TABLOCK", "TABLOCKX",
                              "PAGLOCK", "READPAST", "XLOCK", "NOWAIT", "READCOMMITTED", "REPEATABLEREAD",
                              "SERIALIZABLE", "NOEXPAND", "FASTFIRSTROW"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}

// True for "(NOLOCK, ROWLOCK)", false for "()" and for a group with anything besides hint words
// and commas, such as a column list or a subquery.
bool isHintGroup(const Node& g)
{
    if (!g.group || g.kids.empty())
        return false;
    for (const Node& k : g.kids) {
        if (k.is(Tok::Comma))
            continue;
        if (!(k.is(Tok::Word) && hintWords().contains(k.tok.text.toUpper())))
            return false;
    }
    return true;
}

QString schemaRef(const Scope& sc, const QString& db)
{
    // SQLite gets the database name quoted in its own case; PostgreSQL gets it through
    // BackendIdentifier, which lower-cases it.
    return sc.sqlite() ? quoteIdent(db) : BackendIdentifier(Dialect::PostgreSQL, db);
}

QString qualifiedTable(const Scope& sc, const QString& db, const QString& table)
{
    return schemaRef(sc, db) + u'.' + BackendIdentifier(sc.ctx.dialect, table);
}

// ---------------------------------------------------------------- rendering


void renderNode(const Node& n, QString& out, const Scope& sc, bool first)
{
    // The leading blanks are dropped only at the very start of the output. Inside a group first is
    // true as well, but out already holds the "(", so "( a )" keeps its blanks.
    if (!first || !out.isEmpty())
        out += n.tok.space;
    if (n.group) {
        out += u'(';
        render(n.kids, out, sc, true);
        out += n.closeSpace;
        out += u')';
        return;
    }
    // Raw text goes out untouched, without the quoting and conversion by kind below.
    if (n.raw) {
        out += n.tok.text;
        return;
    }
    switch (n.tok.kind) {
    case Tok::Quoted:
        out += BackendIdentifier(sc.ctx.dialect, n.tok.text);
        break;
    case Tok::String:
        out += QuoteSqlString(n.tok.text);
        break;
    case Tok::Variable:
        out += u'@';
        out += n.tok.text;
        break;
    case Tok::SysVariable:
        out += QStringLiteral("@@");
        out += n.tok.text;
        break;
    case Tok::Param:
        // its place, so that a rewrite that writes an operand twice still
        // binds the one value to both (the statement's ?s are placed last)
        if (n.tok.ordinal >= 0) {
            out += kParamMark;
            out += QString::number(n.tok.ordinal);
            out += kParamMark;
        } else {
            // Each rendering of such a parameter appends its name again, which keeps paramNames in
            // step with the ?s written. Rendering a node just to look at its text would therefore
            // add a name too many.
            sc.st.paramNames.append(n.tok.text);
            out += u'?';
        }
        break;
    default:
        out += n.tok.text;
        break;
    }
}

void render(const std::vector<Node>& seq, QString& out, const Scope& sc, bool first)
{
    for (const Node& n : seq) {
        renderNode(n, out, sc, first);
        first = false;
    }
}

QString renderSeq(const std::vector<Node>& seq, const Scope& sc)
{
    QString out;
    render(seq, out, sc, true);
    return out.trimmed();
}

// Only commas of this level split, since those in brackets sit in a group's kids: "a, f(b, c)"
// gives two parts. The parts are copies of the nodes.
std::vector<std::vector<Node>> splitCommas(const std::vector<Node>& seq)
{
    std::vector<std::vector<Node>> parts(1);
    for (const Node& n : seq) {
        if (n.is(Tok::Comma))
            parts.emplace_back();
        else
            parts.back().push_back(n);
    }
    // An empty sequence gives no parts rather than one empty part, so a call "f()" has zero
    // arguments. An empty place beside a comma stays as an empty part: "a," gives two.
    if (parts.size() == 1 && parts[0].empty())
        parts.clear();
    return parts;
}

// A multi-part name starting at i: parts (empty for "DB..T"), end index.
bool readName(const std::vector<Node>& seq, size_t i, QStringList& parts, size_t& end)
{
    // When no name starts at i, parts comes back empty and end is left as it was.
    parts.clear();
    if (i >= seq.size() || !seq[i].isName())
        return false;
    parts << seq[i].tok.text;
    size_t j = i + 1;
    while (j < seq.size() && seq[j].is(Tok::Dot)) {
        if (j + 1 < seq.size() && seq[j + 1].isName()) {
            parts << seq[j + 1].tok.text;
            j += 2;
        } else if (j + 1 < seq.size() && seq[j + 1].is(Tok::Dot)) {
            // For "DB..T" the empty part is added and only the first dot passed; the second dot
            // then leads the next round, which reads T. The result is DB, empty, T.
            parts << QString();
            j += 1;
        } else if (j + 1 < seq.size() && seq[j + 1].isOp(u"*")) {
            // For "T.*" the name ends before the dot, so end points at the dot and the caller
            // finds ".*" there.
            break;
        } else {
            break;
        }
    }
    end = j;
    return true;
}

// parts must not be empty. The part before the last decides first: sys.objects and sysobjects are
// different catalogs, and "objects" without sys is an ordinary table.
Catalog catalogOf(const QStringList& parts)
{
    const QString last = parts.last().toUpper();
    const QString prev = parts.size() >= 2 ? parts[parts.size() - 2].toUpper() : QString();
    if (prev == u"INFORMATION_SCHEMA") {
        if (last == u"COLUMNS")
            return Catalog::InfoColumns;
        if (last == u"TABLES")
            return Catalog::InfoTables;
        return Catalog::None;
    }
    if (prev == u"SYS") {
        if (last == u"OBJECTS")
            return Catalog::SysObjectsNew;
        if (last == u"DATABASES")
            return Catalog::SysDatabases;
        if (last == u"SYSALTFILES")
            return Catalog::SysAltFiles;
        if (last == u"SYSPROCESSES")
            return Catalog::SysProcesses;
        if (last == u"SYSDATABASES")
            return Catalog::MasterSysDatabases;
        return Catalog::None;
    }
    // Any other qualifier is ignored here, so sysobjects, dbo.sysobjects and DB..sysobjects are
    // all the same catalog; which database is meant has to come from resolveTable.
    if (last == u"SYSINDEXES") return Catalog::SysIndexes;
    if (last == u"SYSINDEXKEYS") return Catalog::SysIndexKeys;
    if (last == u"SYSCOLUMNS") return Catalog::SysColumns;
    if (last == u"SYSOBJECTS") return Catalog::SysObjects;
    if (last == u"SYSTYPES") return Catalog::SysTypes;
    if (last == u"SYSPROCESSES") return Catalog::SysProcesses;
    if (last == u"SYSDATABASES") return Catalog::MasterSysDatabases;
    if (last == u"SYSALTFILES") return Catalog::SysAltFiles;
    return Catalog::None;
}

// The catalogs called without db do not depend on the statement's database. None gives an empty
// string.
QString catalogSql(Catalog c, const Scope& sc, const QString& db)
{
    const Dialect d = sc.ctx.dialect;
    switch (c) {
    case Catalog::SysIndexes: return CatalogSysIndexes(d, db);
    case Catalog::SysIndexKeys: return CatalogSysIndexKeys(d, db);
    case Catalog::SysColumns: return CatalogSysColumns(d, db);
    case Catalog::SysObjects: return CatalogSysObjects(d, db);
    case Catalog::SysTypes: return CatalogSysTypes(d);
    case Catalog::InfoColumns: return CatalogInformationSchemaColumns(d, db);
    case Catalog::InfoTables: return CatalogInformationSchemaTables(d, db);
    case Catalog::SysObjectsNew: return CatalogSysObjectsNew(d, db);
    case Catalog::SysDatabases: return CatalogSysDatabases(d);
    case Catalog::SysAltFiles: return CatalogSysAltFiles(d);
    case Catalog::SysProcesses: return CatalogSysProcesses(d);
    case Catalog::MasterSysDatabases: return CatalogMasterSysDatabases(d);
    case Catalog::None: break;
    }
    return QString();
}

// (database, table) of a written multi-part table name.
TableRef resolveTable(const QStringList& parts, const QString& current)
{
    // The schema part is not kept: "dbo.T" resolves to the current database, as does a name whose
    // database part is empty. "DB.dbo.T" and "DB..T" give DB. With four parts the database is the
    // third from the end, so "Srv.DB.dbo.T" gives DB as well and the server name is dropped.
    TableRef r;
    r.table = parts.last();
    r.db = current;
    if (parts.size() == 3 && !parts[0].isEmpty())
        r.db = parts[0];
    else if (parts.size() >= 4 && !parts[parts.size() - 3].isEmpty())
        r.db = parts[parts.size() - 3];
    return r;
}

}  // namespace db::translator
