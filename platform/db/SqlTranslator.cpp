#include "platform/db/SqlTranslator.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlCatalog.h"
#include "platform/db/SqlTokenizer.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace db {

bool ColumnInfo::isText() const
{
    return type == u"varchar" || type == u"nvarchar" || type == u"char" || type == u"nchar" || type == u"text" ||
           type == u"ntext" || type == u"sysname" || type == u"uniqueidentifier";
}

bool ColumnInfo::isDateTime() const
{
    return type == u"datetime" || type == u"smalldatetime" || type == u"date" || type == u"datetime2";
}

const ColumnInfo* TableInfo::column(QStringView n) const
{
    for (const ColumnInfo& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString FoldPatternForPg(const QString& p);

QString BackendSchemaName(Dialect d, const QString& database)
{
    return d == Dialect::PostgreSQL ? database.toLower() : database;
}

namespace {

bool plainLowerIdent(QStringView s)
{
    if (s.isEmpty() || !(s[0].isLower() || s[0] == u'_'))
        return false;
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
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

}  // namespace

QString BackendIdentifier(Dialect d, const QString& name)
{
    if (d == Dialect::PostgreSQL) {
        const QString l = name.toLower();
        return plainLowerIdent(l) ? l : quoteIdent(l);
    }
    return quoteIdent(name);
}

namespace {

using Tok = SqlToken;

struct Node {
    Tok tok;
    std::vector<Node> kids;
    QString closeSpace;
    bool group = false;
    bool raw = false;
    enum Ty : unsigned char { TUnknown, TText, TNumber, TDate } ty = TUnknown;

    bool isWord(const char* w) const { return !group && !raw && tok.isWord(w); }
    bool isOp(QStringView op) const { return !group && !raw && tok.kind == Tok::Operator && tok.text == op; }
    bool isName() const { return !group && !raw && (tok.kind == Tok::Word || tok.kind == Tok::Quoted); }
    bool is(Tok::Kind k) const { return !group && !raw && tok.kind == k; }
};

Node rawNode(QString text, QString space = QStringLiteral(" "), Node::Ty ty = Node::TUnknown)
{
    Node n;
    n.raw = true;
    n.tok.kind = Tok::Other;
    n.tok.text = std::move(text);
    n.tok.space = std::move(space);
    n.ty = ty;
    return n;
}

Node wordNode(const QString& w, QString space = QStringLiteral(" "))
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

std::vector<Node> buildTree(std::vector<Tok>& toks, size_t& i, bool inGroup)
{
    std::vector<Node> seq;
    while (i < toks.size()) {
        Tok& t = toks[i];
        if (t.kind == Tok::RParen) {
            if (!inGroup)
                syntax(QStringLiteral("unbalanced ')'"));
            return seq;
        }
        Node n;
        n.tok = std::move(t);
        ++i;
        if (n.tok.kind == Tok::LParen) {
            n.group = true;
            n.kids = buildTree(toks, i, true);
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

struct TableRef {
    QString db;
    QString table;
};

enum class Catalog { None, SysIndexes, SysIndexKeys, SysColumns, SysObjects, SysTypes, InfoColumns, InfoTables,
                     SysObjectsNew, SysDatabases, SysAltFiles, SysProcesses, MasterSysDatabases };

struct Scope {
    const TranslateContext& ctx;
    TranslatedStatement& st;
    QHash<QString, TableRef> aliases;  // lower-case alias or table name
    QList<TableRef> tables;
    QStringList sysColumnsAliases;  // ORDER BY C.id means in column order, as the server's index has it
    bool sqlite() const { return ctx.dialect == Dialect::SQLite; }
    bool pg() const { return ctx.dialect == Dialect::PostgreSQL; }

    std::shared_ptr<const TableInfo> info(const TableRef& r) const
    {
        return ctx.schema ? ctx.schema->tableInfo(r.db, r.table) : nullptr;
    }
};

QString schemaRef(const Scope& sc, const QString& db)
{
    return sc.sqlite() ? quoteIdent(db) : BackendIdentifier(Dialect::PostgreSQL, db);
}

QString qualifiedTable(const Scope& sc, const QString& db, const QString& table)
{
    return schemaRef(sc, db) + u'.' + BackendIdentifier(sc.ctx.dialect, table);
}

// ---------------------------------------------------------------- rendering

void render(const std::vector<Node>& seq, QString& out, const Scope& sc, bool first = true);

void renderNode(const Node& n, QString& out, const Scope& sc, bool first)
{
    if (!first || !out.isEmpty())
        out += n.tok.space;
    if (n.group) {
        out += u'(';
        render(n.kids, out, sc, true);
        out += n.closeSpace;
        out += u')';
        return;
    }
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
        sc.st.paramNames.append(n.tok.text);
        out += u'?';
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

std::vector<std::vector<Node>> splitCommas(const std::vector<Node>& seq)
{
    std::vector<std::vector<Node>> parts(1);
    for (const Node& n : seq) {
        if (n.is(Tok::Comma))
            parts.emplace_back();
        else
            parts.back().push_back(n);
    }
    if (parts.size() == 1 && parts[0].empty())
        parts.clear();
    return parts;
}

// A multi-part name starting at i: parts (empty for "DB..T"), end index.
bool readName(const std::vector<Node>& seq, size_t i, QStringList& parts, size_t& end)
{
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
            parts << QString();
            j += 1;
        } else if (j + 1 < seq.size() && seq[j + 1].isOp(u"*")) {
            break;
        } else {
            break;
        }
    }
    end = j;
    return true;
}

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
    TableRef r;
    r.table = parts.last();
    r.db = current;
    if (parts.size() == 3 && !parts[0].isEmpty())
        r.db = parts[0];
    else if (parts.size() >= 4 && !parts[parts.size() - 3].isEmpty())
        r.db = parts[parts.size() - 3];
    return r;
}

// ----------------------------------------------------------- phase A: tables

void phaseA(std::vector<Node>& seq, Scope& sc);

// Skips hints and an alias after a table reference at i; registers the alias.
size_t takeAlias(std::vector<Node>& seq, size_t i, Scope& sc, const TableRef* ref, bool catalogNeedsAlias,
                 const QString& defaultAlias)
{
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
        i += 2;
    } else if (i < seq.size() && seq[i].isName() && !isKeyword(seq[i]) &&
               !(i + 1 < seq.size() && seq[i + 1].is(Tok::Dot))) {
        alias = seq[i].tok.text;
        i += 1;
    }
    dropHints(i);
    if (alias.isEmpty() && catalogNeedsAlias) {
        seq.insert(seq.begin() + qsizetype(i), rawNode(QStringLiteral("AS ") + BackendIdentifier(sc.ctx.dialect, defaultAlias)));
        ++i;
    }
    if (ref && !alias.isEmpty())
        sc.aliases.insert(alias.toLower(), *ref);
    return i;
}

// Replaces the table name at i; returns the index after it (and its alias).
size_t tableAt(std::vector<Node>& seq, size_t i, Scope& sc, bool keepUnqualified = false)
{
    QStringList parts;
    size_t end;
    if (!readName(seq, i, parts, end))
        return i + 1;
    QString written;
    for (size_t k = i; k < end; ++k)
        written += seq[k].is(Tok::Quoted) ? u'[' + seq[k].tok.text + u']' : seq[k].tok.text;
    // a table-valued function
    if (end < seq.size() && seq[end].group && parts.size() >= 1 &&
        !(seq.size() > 0 && false)) {
        const bool inInsert = i >= 1 && (seq[i - 1].isWord("INTO") || seq[i - 1].isWord("TABLE"));
        if (!inInsert) {
            const QString fn = parts.last();
            QString text = sc.sqlite() ? quoteIdent(fn)
                                       : schemaRef(sc, resolveTable(parts, sc.ctx.database).db) + u'.' +
                                             BackendIdentifier(Dialect::PostgreSQL, fn);
            Node r = rawNode(text, seq[i].tok.space);
            seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
            seq.insert(seq.begin() + qsizetype(i), std::move(r));
            phaseA(seq[i + 1].kids, sc);
            return takeAlias(seq, i + 2, sc, nullptr, false, QString());
        }
    }
    const Catalog cat = catalogOf(parts);
    TableRef ref = resolveTable(parts, sc.ctx.database);
    if (cat != Catalog::None) {
        QString db = ref.db;
        if ((parts.size() == 2 && parts[0].compare(u"INFORMATION_SCHEMA", Qt::CaseInsensitive) == 0) ||
            (parts.size() == 2 && parts[0].compare(u"SYS", Qt::CaseInsensitive) == 0))
            db = sc.ctx.database;
        if (parts.size() == 3 && (parts[1].compare(u"INFORMATION_SCHEMA", Qt::CaseInsensitive) == 0 ||
                                  parts[1].compare(u"SYS", Qt::CaseInsensitive) == 0))
            db = parts[0];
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
    const QString text = keepUnqualified ? BackendIdentifier(sc.ctx.dialect, ref.table)
                                         : qualifiedTable(sc, ref.db, ref.table);
    Node r = rawNode(text, seq[i].tok.space);
    seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(end));
    seq.insert(seq.begin() + qsizetype(i), std::move(r));
    sc.tables.append(ref);
    sc.aliases.insert(ref.table.toLower(), ref);
    const QString key = ref.db + u'\t' + ref.table;
    if (!sc.st.tables.contains(key)) {
        sc.st.tables.append(key);
        sc.st.writtenTables.append(written);
    }
    return takeAlias(seq, i + 1, sc, &ref, false, QString());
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
        if (count.group) {
            phaseA(count.kids, sc);
            limit = renderSeq(count.kids, sc);
            limit = u'(' + limit + u')';
        } else if (count.is(Tok::Param)) {
            limit = QStringLiteral("\x02PARAM\x02");  // placeholder kept as a node below
            seq.push_back(rawNode(QStringLiteral("LIMIT")));
            count.tok.space = QStringLiteral(" ");
            seq.push_back(count);
            return;
        } else {
            limit = count.tok.text;
        }
    }
    seq.push_back(rawNode(QStringLiteral("LIMIT ") + limit));
}

void phaseA(std::vector<Node>& seq, Scope& sc)
{
    bool expect = false;
    bool inFrom = false;
    for (size_t i = 0; i < seq.size(); ++i) {
        Node& n = seq[i];
        if (n.raw)
            continue;
        if (n.group) {
            phaseA(n.kids, sc);
            if (expect) {
                expect = false;
                i = takeAlias(seq, i + 1, sc, nullptr, false, QString()) - 1;
            }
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
            } else if (u == u"DELETE") {
                if (i + 1 < seq.size() && !seq[i + 1].isWord("FROM") && seq[i + 1].isName()) {
                    seq.insert(seq.begin() + qsizetype(i) + 1, wordNode(QStringLiteral("FROM")));
                }
            } else if (u == u"INSERT") {
                if (i + 1 < seq.size() && !seq[i + 1].isWord("INTO") && seq[i + 1].isName())
                    seq.insert(seq.begin() + qsizetype(i) + 1, wordNode(QStringLiteral("INTO")));
            } else if (u == u"WITH" && i + 1 < seq.size() && isHintGroup(seq[i + 1])) {
                seq.erase(seq.begin() + qsizetype(i), seq.begin() + qsizetype(i) + 2);
                --i;
            } else if (u == u"WHERE" || u == u"GROUP" || u == u"ORDER" || u == u"HAVING" || u == u"UNION" ||
                       u == u"EXCEPT" || u == u"INTERSECT" || u == u"SET" || u == u"VALUES" || u == u"OPTION") {
                inFrom = false;
                expect = false;
            }
            continue;
        }
        if (n.is(Tok::Comma) && inFrom)
            expect = true;
    }
}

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

Node::Ty typeOfSeq(const std::vector<Node>& seq, const Scope& sc);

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

QString arg(const std::vector<std::vector<Node>>& args, size_t k, const Scope& sc)
{
    return k < args.size() ? renderSeq(args[k], sc) : QString();
}

QString datePartName(const std::vector<Node>& a)
{
    if (a.empty())
        return QString();
    QString p = a[0].tok.text.toLower();
    static const QHash<QString, QString> map = {
        {QStringLiteral("yy"), QStringLiteral("year")},     {QStringLiteral("yyyy"), QStringLiteral("year")},
        {QStringLiteral("year"), QStringLiteral("year")},   {QStringLiteral("qq"), QStringLiteral("quarter")},
        {QStringLiteral("q"), QStringLiteral("quarter")},   {QStringLiteral("quarter"), QStringLiteral("quarter")},
        {QStringLiteral("mm"), QStringLiteral("month")},    {QStringLiteral("m"), QStringLiteral("month")},
        {QStringLiteral("month"), QStringLiteral("month")}, {QStringLiteral("dy"), QStringLiteral("day")},
        {QStringLiteral("y"), QStringLiteral("day")},       {QStringLiteral("dayofyear"), QStringLiteral("dayofyear")},
        {QStringLiteral("dd"), QStringLiteral("day")},      {QStringLiteral("d"), QStringLiteral("day")},
        {QStringLiteral("day"), QStringLiteral("day")},     {QStringLiteral("wk"), QStringLiteral("week")},
        {QStringLiteral("ww"), QStringLiteral("week")},     {QStringLiteral("week"), QStringLiteral("week")},
        {QStringLiteral("dw"), QStringLiteral("weekday")},  {QStringLiteral("weekday"), QStringLiteral("weekday")},
        {QStringLiteral("hh"), QStringLiteral("hour")},     {QStringLiteral("hour"), QStringLiteral("hour")},
        {QStringLiteral("mi"), QStringLiteral("minute")},   {QStringLiteral("n"), QStringLiteral("minute")},
        {QStringLiteral("minute"), QStringLiteral("minute")}, {QStringLiteral("ss"), QStringLiteral("second")},
        {QStringLiteral("s"), QStringLiteral("second")},    {QStringLiteral("second"), QStringLiteral("second")},
        {QStringLiteral("ms"), QStringLiteral("millisecond")}, {QStringLiteral("millisecond"), QStringLiteral("millisecond")},
    };
    if (a[0].is(Tok::String))
        p = a[0].tok.text.toLower();
    const auto it = map.constFind(p);
    if (it == map.cend())
        syntax(QStringLiteral("unknown date part '%1'").arg(p));
    return *it;
}

// The backend type of a written SQL Server type for CAST; ty receives its family.
QString castType(const std::vector<Node>& t, const Scope& sc, Node::Ty& ty, int& charLen)
{
    charLen = 0;
    if (t.empty() || !t[0].is(Tok::Word))
        syntax(QStringLiteral("CAST without a type"));
    const QString name = t[0].tok.text.toLower();
    QString args;
    if (t.size() > 1 && t[1].group) {
        args = renderSeq(t[1].kids, sc);
        charLen = args.toInt();
    }
    if (name == u"varchar" || name == u"nvarchar" || name == u"char" || name == u"nchar" || name == u"text" ||
        name == u"ntext" || name == u"sysname") {
        ty = Node::TText;
        return sc.sqlite() ? QStringLiteral("TEXT") : QStringLiteral("text");
    }
    if (name == u"datetime" || name == u"smalldatetime" || name == u"date" || name == u"datetime2") {
        ty = Node::TDate;
        return QStringLiteral("timestamp(3)");
    }
    ty = Node::TNumber;
    if (name == u"int" || name == u"integer" || name == u"smallint" || name == u"tinyint" || name == u"bigint" ||
        name == u"bit")
        return sc.sqlite() ? QStringLiteral("INTEGER") : (name == u"bigint" ? QStringLiteral("bigint") : QStringLiteral("integer"));
    if (name == u"decimal" || name == u"numeric" || name == u"money")
        return sc.sqlite() ? QStringLiteral("REAL")
                           : (args.isEmpty() ? QStringLiteral("numeric") : QStringLiteral("numeric(%1)").arg(args));
    if (name == u"float" || name == u"real")
        return sc.sqlite() ? QStringLiteral("REAL") : QStringLiteral("double precision");
    ty = Node::TUnknown;
    return name;
}

const char* textCollation(const Scope& sc)
{
    return sc.sqlite() ? "COLLATE VKCI" : "COLLATE public.vk_ci_ai";
}

QString castTo(const QString& x, Node::Ty ty, const QString& backendType, const Scope& sc, bool literal)
{
    if (ty == Node::TText)
        return QStringLiteral("CAST(%1 AS %2) %3").arg(x, backendType, QLatin1String(textCollation(sc)));
    if (ty == Node::TDate) {
        if (literal)
            return sc.sqlite() ? x : QStringLiteral("CAST(%1 AS timestamp(3))").arg(x);
        return sc.sqlite() ? QStringLiteral("vk_todatetime(%1)").arg(x)
                           : QStringLiteral("vk_todatetime(CAST(%1 AS text))").arg(x);
    }
    if (sc.pg() && backendType == u"integer")
        return QStringLiteral("vk_int(CAST(%1 AS text))").arg(x);
    return QStringLiteral("CAST(%1 AS %2)").arg(x, backendType);
}

// Rewrites the call of a known function; false to leave it as written.
bool rewriteFunction(const QString& nameUpper, std::vector<std::vector<Node>>& args, const Scope& sc, QString& out,
                     Node::Ty& ty)
{
    const bool lite = sc.sqlite();
    auto a = [&](size_t k) { return arg(args, k, sc); };
    auto need = [&](size_t n) {
        if (args.size() < n)
            syntax(QStringLiteral("%1 needs %2 arguments").arg(nameUpper).arg(n));
    };
    if (nameUpper == u"ISNULL") {
        need(2);
        size_t e;
        ty = args[0].empty() ? Node::TUnknown : operandType(args[0], 0, e, sc);
        out = QStringLiteral("COALESCE(%1, %2)").arg(a(0), a(1));
        return true;
    }
    if (nameUpper == u"GETDATE" || nameUpper == u"SYSDATETIME" || nameUpper == u"CURRENT_TIMESTAMP") {
        ty = Node::TDate;
        out = lite ? QStringLiteral("vk_getdate()") : QStringLiteral("LOCALTIMESTAMP(3)");
        return true;
    }
    if (nameUpper == u"DATEADD") {
        need(3);
        for (Node& n : args[2])
            canonicalizeDate(n, sc);
        ty = Node::TDate;
        out = lite ? QStringLiteral("vk_dateadd('%1', %2, %3)").arg(datePartName(args[0]), a(1), a(2))
                   : QStringLiteral("vk_dateadd('%1', %2, CAST(%3 AS timestamp(3)))").arg(datePartName(args[0]), a(1), a(2));
        return true;
    }
    if (nameUpper == u"DATEDIFF") {
        need(3);
        for (Node& n : args[1])
            canonicalizeDate(n, sc);
        for (Node& n : args[2])
            canonicalizeDate(n, sc);
        ty = Node::TNumber;
        out = lite ? QStringLiteral("vk_datediff('%1', %2, %3)").arg(datePartName(args[0]), a(1), a(2))
                   : QStringLiteral("vk_datediff('%1', CAST(%2 AS timestamp(3)), CAST(%3 AS timestamp(3)))")
                         .arg(datePartName(args[0]), a(1), a(2));
        return true;
    }
    if (nameUpper == u"DATEPART" || nameUpper == u"YEAR" || nameUpper == u"MONTH" || nameUpper == u"DAY") {
        QString part;
        size_t k = 0;
        if (nameUpper == u"DATEPART") {
            need(2);
            part = datePartName(args[0]);
            k = 1;
        } else {
            need(1);
            part = nameUpper.toLower();
        }
        for (Node& n : args[k])
            canonicalizeDate(n, sc);
        ty = Node::TNumber;
        out = lite ? QStringLiteral("vk_datepart('%1', %2)").arg(part, a(k))
                   : QStringLiteral("vk_datepart('%1', CAST(%2 AS timestamp(3)))").arg(part, a(k));
        return true;
    }
    if (nameUpper == u"CAST") {
        // x AS type
        std::vector<Node>& in = args.at(0);
        size_t asAt = in.size();
        for (size_t k = in.size(); k-- > 0;)
            if (in[k].isWord("AS")) {
                asAt = k;
                break;
            }
        if (asAt == in.size() || args.size() != 1)
            syntax(QStringLiteral("CAST without AS"));
        std::vector<Node> x(in.begin(), in.begin() + qsizetype(asAt));
        std::vector<Node> t(in.begin() + qsizetype(asAt) + 1, in.end());
        int len = 0;
        const QString bt = castType(t, sc, ty, len);
        const bool literal = x.size() == 1 && x[0].is(Tok::String);
        if (ty == Node::TDate && literal)
            canonicalizeDate(x[0], sc);
        out = castTo(renderSeq(x, sc), ty, bt, sc, literal);
        return true;
    }
    if (nameUpper == u"CONVERT") {
        need(2);
        int len = 0;
        const QString bt = castType(args[0], sc, ty, len);
        const bool literal = args[1].size() == 1 && args[1][0].is(Tok::String);
        const QString style = args.size() > 2 ? a(2) : QString();
        if (ty == Node::TText) {
            size_t e;
            const Node::Ty xt = args[1].empty() ? Node::TUnknown : operandType(args[1], 0, e, sc);
            if (!style.isEmpty() || xt == Node::TDate) {
                const QString s = style.isEmpty() ? QStringLiteral("0") : style;
                QString f = lite ? QStringLiteral("vk_datestyle(%1, %2)").arg(a(1), s)
                                 : QStringLiteral("vk_datestyle(CAST(%1 AS timestamp(3)), %2)").arg(a(1), s);
                if (len > 0)
                    f = QStringLiteral("substr(%1, 1, %2)").arg(f).arg(len);
                out = f + u' ' + QLatin1String(textCollation(sc));
                return true;
            }
            out = castTo(a(1), ty, bt, sc, literal);
            return true;
        }
        if (ty == Node::TDate) {
            if (literal) {
                SqlDateOrder order = sc.ctx.dateOrder;
                const int st = style.toInt();
                if (st == 103 || st == 3 || st == 104 || st == 105)
                    order = SqlDateOrder::DMY;
                else if (st == 101 || st == 1)
                    order = SqlDateOrder::MDY;
                if (auto dt = ParseSqlDateTime(args[1][0].tok.text, order))
                    args[1][0].tok.text = CanonicalDateTime(*dt);
                out = castTo(a(1), ty, bt, sc, true);
                return true;
            }
            out = lite ? QStringLiteral("vk_todatetime(%1)").arg(a(1))
                       : QStringLiteral("vk_todatetime(CAST(%1 AS text))").arg(a(1));
            return true;
        }
        out = castTo(a(1), ty, bt, sc, literal);
        return true;
    }
    if (nameUpper == u"CHAR" || nameUpper == u"NCHAR") {
        need(1);
        ty = Node::TText;
        out = (lite ? QStringLiteral("char(%1)") : QStringLiteral("chr(%1)")).arg(a(0));
        return true;
    }
    if (nameUpper == u"ISNUMERIC") {
        need(1);
        ty = Node::TNumber;
        out = (lite ? QStringLiteral("vk_isnumeric(%1)") : QStringLiteral("vk_isnumeric(CAST(%1 AS text))")).arg(a(0));
        return true;
    }
    if (nameUpper == u"LEN") {
        need(1);
        ty = Node::TNumber;
        out = (lite ? QStringLiteral("length(rtrim(%1))") : QStringLiteral("length(rtrim(CAST(%1 AS text)))")).arg(a(0));
        return true;
    }
    if (nameUpper == u"DATALENGTH") {
        need(1);
        ty = Node::TNumber;
        out = (lite ? QStringLiteral("length(CAST(%1 AS BLOB))") : QStringLiteral("octet_length(%1)")).arg(a(0));
        return true;
    }
    if (nameUpper == u"SUBSTRING") {
        need(3);
        ty = Node::TText;
        out = (lite ? QStringLiteral("substr(%1, %2, %3)") : QStringLiteral("substr(CAST(%1 AS text), %2, %3)"))
                  .arg(a(0), a(1), a(2));
        return true;
    }
    if (nameUpper == u"LEFT" || nameUpper == u"RIGHT") {
        need(2);
        ty = Node::TText;
        if (lite)
            out = QStringLiteral("vk_%1(%2, %3)").arg(nameUpper.toLower(), a(0), a(1));
        else
            out = QStringLiteral("%1(CAST(%2 AS text), %3)").arg(nameUpper.toLower(), a(0), a(1));
        return true;
    }
    if (nameUpper == u"CHARINDEX") {
        need(2);
        ty = Node::TNumber;
        if (lite)
            out = QStringLiteral("vk_charindex(%1)").arg(renderSeq([&] {
                std::vector<Node> all;
                for (size_t k = 0; k < args.size(); ++k) {
                    if (k)
                        all.push_back(rawNode(QStringLiteral(","), QString()));
                    all.insert(all.end(), args[k].begin(), args[k].end());
                }
                return all;
            }(), sc));
        else
            out = args.size() > 2 ? QStringLiteral("vk_charindex(CAST(%1 AS text), CAST(%2 AS text), %3)").arg(a(0), a(1), a(2))
                                  : QStringLiteral("vk_charindex(CAST(%1 AS text), CAST(%2 AS text))").arg(a(0), a(1));
        return true;
    }
    if (nameUpper == u"REPLICATE" || nameUpper == u"SPACE") {
        ty = Node::TText;
        if (nameUpper == u"SPACE") {
            need(1);
            out = (lite ? QStringLiteral("vk_replicate(' ', %1)") : QStringLiteral("repeat(' ', %1)")).arg(a(0));
        } else {
            need(2);
            out = (lite ? QStringLiteral("vk_replicate(%1, %2)") : QStringLiteral("repeat(CAST(%1 AS text), %2)")).arg(a(0), a(1));
        }
        return true;
    }
    if (nameUpper == u"UPPER" || nameUpper == u"LOWER" || nameUpper == u"LTRIM" || nameUpper == u"RTRIM" ||
        nameUpper == u"REPLACE") {
        ty = Node::TText;
        return false;
    }
    if (nameUpper == u"ROUND" && !lite) {
        need(2);
        ty = Node::TNumber;
        out = QStringLiteral("round(CAST(%1 AS numeric), %2)").arg(a(0), a(1));
        return true;
    }
    if (nameUpper == u"MAX" || nameUpper == u"MIN") {
        size_t e;
        ty = args.size() == 1 && !args[0].empty() ? operandType(args[0], 0, e, sc) : Node::TUnknown;
        return false;
    }
    if (nameUpper == u"COUNT" || nameUpper == u"SUM" || nameUpper == u"AVG" || nameUpper == u"ABS") {
        ty = Node::TNumber;
        return false;
    }
    if (nameUpper == u"IIF") {
        need(3);
        out = QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(a(0), a(1), a(2));
        size_t e;
        ty = args[1].empty() ? Node::TUnknown : operandType(args[1], 0, e, sc);
        return true;
    }
    if (nameUpper == u"NEWID") {
        ty = Node::TText;
        out = lite ? QStringLiteral("lower(hex(randomblob(16)))") : QStringLiteral("CAST(gen_random_uuid() AS text)");
        return true;
    }
    if (nameUpper == u"OBJECT_ID") {
        need(1);
        if (args[0].size() != 1 || !args[0][0].is(Tok::String))
            syntax(QStringLiteral("OBJECT_ID needs a quoted name"));
        const QString written = args[0][0].tok.text;
        const auto toks = TokenizeSql(written);
        std::vector<Tok> tv(toks.begin(), toks.end());
        size_t p = 0;
        const std::vector<Node> nameSeq = buildTree(tv, p, false);
        QStringList parts;
        size_t end;
        if (!readName(nameSeq, 0, parts, end))
            syntax(QStringLiteral("OBJECT_ID of '%1'").arg(written));
        const TableRef r = resolveTable(parts, sc.ctx.database);
        ty = Node::TNumber;
        if (lite)
            out = QStringLiteral("(SELECT rowid FROM %1.sqlite_master WHERE name = %2 COLLATE NOCASE AND type IN "
                                 "('table','view','trigger','index'))")
                      .arg(schemaRef(sc, r.db), QuoteSqlString(r.table));
        else
            out = QStringLiteral("CAST(CAST(to_regclass(%1) AS oid) AS bigint)")
                      .arg(QuoteSqlString(qualifiedTable(sc, r.db, r.table)));
        return true;
    }
    if (nameUpper == u"DB_ID") {
        ty = Node::TNumber;
        out = args.empty() ? QStringLiteral("(SELECT dbid FROM %1 WHERE name = %2)")
                                 .arg(lite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases"),
                                      QuoteSqlString(sc.ctx.database))
                           : QStringLiteral("(SELECT dbid FROM %1 WHERE lower(name) = lower(%2))")
                                 .arg(lite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases"),
                                      a(0));
        return true;
    }
    if (nameUpper == u"DB_NAME" && args.empty()) {
        ty = Node::TText;
        out = QuoteSqlString(sc.ctx.database);
        return true;
    }
    return false;
}

void phaseB(std::vector<Node>& seq, Scope& sc);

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

// ------------------------------------------------------------- select list

void selectOutputs(std::vector<Node>& seq, Scope& sc)
{
    size_t i = 0;
    while (i < seq.size() && !seq[i].isWord("SELECT"))
        ++i;
    if (i == seq.size())
        return;
    ++i;
    if (i < seq.size() && (seq[i].isWord("DISTINCT") || seq[i].isWord("ALL")))
        ++i;
    size_t end = i;
    while (end < seq.size() && !seq[end].isWord("FROM") && !seq[end].isWord("INTO") &&
           !(seq[end].raw && seq[end].tok.text.startsWith(u"LIMIT")) && !seq[end].isWord("UNION") &&
           !seq[end].isWord("WHERE") && !seq[end].isWord("ORDER") && !seq[end].isWord("GROUP"))
        ++end;
    // items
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
                seq.erase(seq.begin() + qsizetype(b), seq.begin() + qsizetype(b) + 2);
                seq[b].tok.space = space;
                seq.insert(seq.begin() + qsizetype(e) - 2, moved.begin(), moved.end());
            } else if (seq[e - 1].isOp(u"*")) {
                o.star = true;
                if (e - b >= 3 && seq[e - 2].is(Tok::Dot))
                    o.starTable = seq[e - 3].tok.text;
            } else if (e - b >= 2 && seq[e - 2].isWord("AS") && (seq[e - 1].isName() || seq[e - 1].is(Tok::String))) {
                o.name = seq[e - 1].tok.text;
                if (seq[e - 1].is(Tok::String))
                    seq[e - 1].tok.kind = Tok::Quoted;
            } else {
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
}

// ------------------------------------------------------------------ DDL

struct TypeMap {
    QString sqlServer;  // e.g. varchar(10)
    QString backend;
    bool text = false;
    bool date = false;
};

TypeMap mapType(const std::vector<Node>& t, size_t& k, const Scope& sc)
{
    TypeMap m;
    if (k >= t.size() || !t[k].isName())
        syntax(QStringLiteral("a column without a type"));
    const QString name = t[k].tok.text.toLower();
    ++k;
    QString args;
    if (k < t.size() && t[k].group) {
        args = renderSeq(t[k].kids, sc).remove(u' ');
        ++k;
    }
    const bool max = args.compare(u"max", Qt::CaseInsensitive) == 0;
    m.sqlServer = args.isEmpty() ? name : name + u'(' + args.toLower() + u')';
    const bool lite = sc.sqlite();
    if (name == u"varchar" || name == u"nvarchar" || name == u"char" || name == u"nchar" || name == u"text" ||
        name == u"ntext" || name == u"sysname") {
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
    if (name == u"datetime" || name == u"smalldatetime" || name == u"date" || name == u"datetime2" || name == u"time") {
        m.date = true;
        m.backend = lite ? name.toUpper() : QStringLiteral("timestamp(3)");
        return m;
    }
    if (lite) {
        // "INT", never "INTEGER": a one-column INTEGER primary key would become
        // SQLite's row id, which has no index of its own, and the catalogue
        // views would not list the table's primary key.
        m.backend = m.sqlServer.toUpper();
        if (name == u"int" || name == u"integer")
            m.backend = QStringLiteral("INT");
        return m;
    }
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
                text += QStringLiteral(" IDENTITY(1,1)");
                identities << col;
            } else {
                text += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
                nullity.clear();
            }
        }
        if (!def.isEmpty())
            text += QStringLiteral(" DEFAULT ") + def;
        if (!nullity.isEmpty())
            text += u' ' + nullity;
        text += extra;
        if (m.text)
            text += u' ' + QLatin1String(textCollation(sc));
        elems << text;
        if (!lite) {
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
    for (const QString& col : identities) {
        const QString s = quoteIdent(ref.db);
        const QString t = quoteIdent(ref.table);
        const QString c = quoteIdent(col);
        const QString key = QuoteSqlString(ref.table.toUpper());
        sc.st.after << QStringLiteral("DELETE FROM %1.vk_sequences WHERE tbl = %2").arg(s, key);
        sc.st.after << QStringLiteral(
                           "CREATE TRIGGER %1.%2 AFTER INSERT ON %3 FOR EACH ROW WHEN NEW.%4 IS NULL BEGIN "
                           "INSERT OR IGNORE INTO vk_sequences(tbl, value) VALUES (%5, 0); "
                           "UPDATE vk_sequences SET value = value + 1 WHERE tbl = %5; "
                           "UPDATE %3 SET %4 = (SELECT value FROM vk_sequences WHERE tbl = %5) WHERE rowid = NEW.rowid; END")
                           .arg(s, quoteIdent(QStringLiteral("vk_identity_") + ref.table + u'_' + col), t, c, key);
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
    for (const auto& c : splitCommas(seq[end].kids))
        cols << renderSeq(c, sc);
    const QString u = unique ? QStringLiteral("UNIQUE ") : QString();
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
    QString idx = parts.last();
    QString db = sc.ctx.database;
    if (end + 1 < seq.size() && seq[end].isWord("ON")) {
        QStringList tp;
        size_t te;
        readName(seq, end + 1, tp, te);
        db = resolveTable(tp, sc.ctx.database).db;
    } else if (parts.size() >= 4) {
        db = parts[parts.size() - 4];
    }
    sc.st.sql = QStringLiteral("DROP INDEX %1.%2").arg(schemaRef(sc, db), BackendIdentifier(sc.ctx.dialect, idx));
}

void insertValues(std::vector<Node>& seq, Scope& sc)
{
    // INSERT INTO <raw> [(cols)] VALUES (...) [, (...)]
    if (sc.tables.isEmpty())
        return;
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
        if (n.isWord("LEFT") || n.isWord("RIGHT") || n.isWord("FULL"))
            syntax(QStringLiteral("UPDATE ... FROM with an outer join of the updated table"));
        if (n.isWord("JOIN") || n.is(Tok::Comma)) {
            inCond = false;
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
        out.insert(out.begin() + 2, {wordNode(QStringLiteral("AS")), rawNode(BackendIdentifier(sc.ctx.dialect, alias))});
    }
    if (!fromItems.empty()) {
        out.push_back(wordNode(QStringLiteral("FROM")));
        out.insert(out.end(), fromItems.begin(), fromItems.end());
    }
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

// ------------------------------------------------------------- statements

std::vector<std::vector<Tok>> splitBatch(std::vector<Tok> toks)
{
    std::vector<std::vector<Tok>> out(1);
    int depth = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        Tok& t = toks[i];
        if (t.kind == Tok::LParen)
            ++depth;
        else if (t.kind == Tok::RParen)
            --depth;
        if (depth == 0 && t.kind == Tok::Semicolon) {
            out.emplace_back();
            continue;
        }
        if (depth == 0 && t.isWord("GO") && (out.back().empty())) {
            continue;
        }
        const bool useStart = depth == 0 && t.isWord("USE") && out.back().empty();
        out.back().push_back(std::move(t));
        if (useStart && i + 1 < toks.size()) {
            out.back().push_back(std::move(toks[i + 1]));
            ++i;
            out.emplace_back();
        }
    }
    std::vector<std::vector<Tok>> res;
    for (auto& s : out)
        if (!s.empty())
            res.push_back(std::move(s));
    return res;
}

QString upperWord(const std::vector<Node>& s, size_t k)
{
    return k < s.size() && s[k].is(Tok::Word) ? s[k].tok.text.toUpper() : QString();
}

QString stringAfterDisk(const std::vector<Node>& s)
{
    for (size_t k = 0; k + 2 < s.size(); ++k)
        if (s[k].isWord("DISK") && s[k + 1].isOp(u"=") && s[k + 2].is(Tok::String))
            return s[k + 2].tok.text;
    syntax(QStringLiteral("DISK = 'file' expected"));
}

void translateOne(std::vector<Tok> toks, const TranslateContext& ctx, Translation& tr, QString& currentDb);

void translateStatement(std::vector<Node>& seq, TranslatedStatement& st, const TranslateContext& ctx,
                        Translation& tr, QString& currentDb)
{
    Scope sc{ctx, st, {}, {}, {}};
    const QString w0 = upperWord(seq, 0);
    const QString w1 = upperWord(seq, 1);
    auto plainName = [&](size_t k) {
        if (k >= seq.size() || !seq[k].isName())
            syntax(QStringLiteral("a database name expected"));
        return seq[k].tok.text;
    };
    if (w0 == u"USE") {
        st.kind = StatementKind::Use;
        st.database = plainName(1);
        currentDb = st.database;
        return;
    }
    if (w0 == u"CREATE" && w1 == u"DATABASE") {
        st.kind = StatementKind::CreateDatabase;
        st.database = plainName(2);
        if (upperWord(seq, 3) == u"COLLATE" && seq.size() > 4)
            st.object = seq[4].tok.text;
        tr.schemaChange = true;
        return;
    }
    if (w0 == u"DROP" && w1 == u"DATABASE") {
        st.kind = StatementKind::DropDatabase;
        st.database = plainName(2);
        tr.schemaChange = true;
        return;
    }
    if (w0 == u"ALTER" && w1 == u"DATABASE") {
        st.kind = StatementKind::Noop;
        return;
    }
    if (w0 == u"EXEC" || w0 == u"EXECUTE") {
        const QString proc = seq.size() > 1 ? seq[1].tok.text.toLower() : QString();
        if (proc == u"sp_dbcmptlevel") {
            st.kind = StatementKind::Noop;
            return;
        }
        if (proc == u"sp_helpindex") {
            st.kind = StatementKind::HelpIndex;
            QString name;
            for (size_t k = 2; k < seq.size(); ++k)
                name += seq[k].tok.text + (seq[k].is(Tok::Dot) ? QString() : QString());
            QStringList parts = name.split(u'.');
            const TableRef r = resolveTable(parts, ctx.database);
            st.database = r.db;
            st.object = r.table;
            return;
        }
        syntax(QStringLiteral("the procedure %1 is not available").arg(seq.size() > 1 ? seq[1].tok.text : QString()));
    }
    if (w0 == u"SET") {
        if (w1 == u"TRANSACTION") {
            st.kind = StatementKind::SetIsolation;
            QStringList words;
            for (size_t k = 4; k < seq.size(); ++k)
                words << seq[k].tok.text.toUpper();
            st.object = words.join(u' ');
            return;
        }
        st.kind = StatementKind::Noop;
        return;
    }
    if (w0 == u"BEGIN" && (w1 == u"TRAN" || w1 == u"TRANSACTION")) {
        st.kind = StatementKind::Begin;
        return;
    }
    if (w0 == u"COMMIT") {
        st.kind = StatementKind::Commit;
        return;
    }
    if (w0 == u"ROLLBACK") {
        st.kind = StatementKind::Rollback;
        return;
    }
    if (w0 == u"BACKUP") {
        st.kind = StatementKind::Backup;
        st.database = plainName(2);
        st.object = stringAfterDisk(seq);
        return;
    }
    if (w0 == u"RESTORE") {
        if (w1 == u"FILELISTONLY") {
            st.kind = StatementKind::RestoreFileList;
            st.object = stringAfterDisk(seq);
            return;
        }
        st.kind = StatementKind::Restore;
        st.database = plainName(2);
        st.object = stringAfterDisk(seq);
        tr.schemaChange = true;
        return;
    }
    if (w0 == u"IF") {
        // IF OBJECT_ID(...) IS [NOT] NULL <statement>
        if (seq.size() < 6 || !seq[1].isWord("OBJECT_ID") || !seq[2].group || !seq[3].isWord("IS"))
            syntax(QStringLiteral("only IF OBJECT_ID(...) IS [NOT] NULL ... is supported"));
        size_t k = 4;
        const bool notNull = seq[k].isWord("NOT");
        if (notNull)
            ++k;
        if (!seq[k].isWord("NULL"))
            syntax(QStringLiteral("IF OBJECT_ID"));
        ++k;
        std::vector<Node> cond(seq.begin() + 1, seq.begin() + 3);
        TranslatedStatement condSt;
        Scope csc{ctx, condSt, {}, {}, {}};
        phaseB(cond, csc);
        std::vector<Node> rest(seq.begin() + qsizetype(k), seq.end());
        if (!rest.empty())
            rest[0].tok.space.clear();
        translateStatement(rest, st, ctx, tr, currentDb);
        st.conditionSql = QStringLiteral("SELECT 1 WHERE (%1) IS NOT NULL").arg(renderSeq(cond, csc));
        st.conditionNegated = !notNull;
        return;
    }
    const bool ddl = w0 == u"CREATE" || w0 == u"DROP" || w0 == u"ALTER" || w0 == u"TRUNCATE";
    if (ddl) {
        tr.schemaChange = true;
        st.kind = StatementKind::Ddl;
        size_t k = 1;
        while (k < seq.size() && (seq[k].isWord("UNIQUE") || seq[k].isWord("CLUSTERED") || seq[k].isWord("NONCLUSTERED")))
            ++k;
        const QString what = upperWord(seq, k);
        if (w0 == u"CREATE" && what == u"INDEX") {
            createIndex(seq, sc);
            return;
        }
        if (w0 == u"DROP" && what == u"INDEX") {
            dropIndex(seq, sc);
            return;
        }
        if (w0 == u"TRUNCATE" && sc.sqlite()) {
            seq[0] = wordNode(QStringLiteral("DELETE"), QString());
            seq[1] = wordNode(QStringLiteral("FROM"));
        }
        phaseA(seq, sc);
        if (w0 == u"CREATE" && what == u"TABLE" && !sc.tables.isEmpty()) {
            createTable(seq, sc, sc.tables.first());
            return;
        }
        if (w0 == u"DROP" && what == u"TABLE" && sc.sqlite() && !sc.tables.isEmpty())
            st.after << QStringLiteral("DELETE FROM %1.vk_sequences WHERE tbl = %2")
                            .arg(quoteIdent(sc.tables.first().db), QuoteSqlString(sc.tables.first().table.toUpper()));
        if (w0 == u"ALTER" && what == u"TABLE") {
            // ALTER TABLE T ADD col type ...: give the column the program's type mapping
            size_t add = 0;
            while (add < seq.size() && !seq[add].isWord("ADD"))
                ++add;
            if (add < seq.size() && add + 2 < seq.size() && seq[add + 1].isName() && !seq[add + 1].isWord("CONSTRAINT")) {
                std::vector<Node> def(seq.begin() + qsizetype(add) + 1, seq.end());
                size_t kk = 1;
                TypeMap m = mapType(def, kk, sc);
                const QString col = def[0].tok.text;
                std::vector<Node> tail(def.begin() + qsizetype(kk), def.end());
                phaseB(tail, sc);
                for (Node& n : tail)
                    if (m.date)
                        canonicalizeDate(n, sc);
                QString head;
                for (size_t j = 0; j < add; ++j)
                    head += (j ? QStringLiteral(" ") : QString()) + (seq[j].raw ? seq[j].tok.text : seq[j].tok.text.toUpper());
                st.sql = head + QStringLiteral(" ADD COLUMN ") + BackendIdentifier(ctx.dialect, col) + u' ' + m.backend +
                         (tail.empty() ? QString() : u' ' + renderSeq(tail, sc)) +
                         (m.text ? u' ' + QLatin1String(textCollation(sc)) : QString());
                if (sc.pg())
                    st.after << QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                                    .arg(qualifiedTable(sc, sc.tables.first().db, sc.tables.first().table),
                                         BackendIdentifier(Dialect::PostgreSQL, col), QuoteSqlString(col + u'|' + m.sqlServer));
                return;
            }
        }
        phaseB(seq, sc);
        st.sql = renderSeq(seq, sc);
        return;
    }
    if (w0 == u"SELECT" || w0 == u"WITH" || (seq.size() && seq[0].group))
        st.kind = StatementKind::Select;
    else if (w0 == u"INSERT")
        st.kind = StatementKind::Insert;
    else if (w0 == u"UPDATE")
        st.kind = StatementKind::Update;
    else if (w0 == u"DELETE")
        st.kind = StatementKind::Delete;
    else
        st.kind = StatementKind::Other;
    phaseA(seq, sc);
    if (!sc.sysColumnsAliases.isEmpty()) {
        for (size_t k = 0; k + 2 < seq.size(); ++k)
            if (seq[k].isWord("ORDER"))
                for (size_t j = k + 2; j + 2 < seq.size(); ++j)
                    if (seq[j].isName() && sc.sysColumnsAliases.contains(seq[j].tok.text.toLower()) &&
                        seq[j + 1].is(Tok::Dot) && seq[j + 2].isWord("id")) {
                        seq.insert(seq.begin() + qsizetype(j) + 3,
                                   rawNode(QStringLiteral(", ") + seq[j].tok.text + QStringLiteral(".colid"), QString()));
                        break;
                    }
    }
    if (st.kind == StatementKind::Select)
        selectOutputs(seq, sc);
    if (st.kind == StatementKind::Insert)
        insertValues(seq, sc);
    if (st.kind == StatementKind::Update)
        updateFrom(seq, sc);
    phaseB(seq, sc);
    st.sql = renderSeq(seq, sc);
}

void translateOne(std::vector<Tok> toks, const TranslateContext& ctx, Translation& tr, QString& currentDb)
{
    size_t p = 0;
    std::vector<Node> seq = buildTree(toks, p, false);
    if (seq.empty())
        return;
    seq[0].tok.space.clear();
    TranslateContext c = ctx;
    c.database = currentDb;
    TranslatedStatement st;
    translateStatement(seq, st, c, tr, currentDb);
    tr.statements.append(std::move(st));
}

}  // namespace

QString FoldPatternForPg(const QString& p)
{
    // the pattern is folded by the server with the text; a literal regex must
    // be folded here: lower case and no accents
    const QString d = p.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toLower();
}

namespace {

struct InlineFunction {
    QStringList parameters;  // without "@", upper case
    std::vector<Tok> body;
};

struct InlineFunctions {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const InlineFunction>> byName;  // upper-case name
};

InlineFunctions& inlineFunctions()
{
    static InlineFunctions f;
    return f;
}

std::shared_ptr<const InlineFunction> findInlineFunction(const QString& name)
{
    InlineFunctions& f = inlineFunctions();
    QMutexLocker lock(&f.mutex);
    if (f.byName.isEmpty())
        return nullptr;
    return f.byName.value(name.toUpper());
}

bool isNameTok(const Tok& t) { return t.is(Tok::Word) || t.is(Tok::Quoted); }

Tok punct(Tok::Kind k, const char* text)
{
    Tok t;
    t.kind = k;
    t.text = QString::fromLatin1(text);
    return t;
}

// Replaces the calls of inline functions (a name of two or three parts
// followed by its arguments) by their expressions; the expressions may call
// others, up to a depth that stops a function calling itself.
std::vector<Tok> expandInlineFunctions(std::vector<Tok> toks, int depth = 0)
{
    bool expanded = false;
    std::vector<Tok> out;
    out.reserve(toks.size());
    for (size_t i = 0; i < toks.size(); ++i) {
        // name . name [. name] (
        size_t j = i;
        QStringList parts;
        if (isNameTok(toks[j]) && (i == 0 || !toks[i - 1].is(Tok::Dot))) {
            parts << toks[j].text;
            while (j + 2 < toks.size() && toks[j + 1].is(Tok::Dot) && isNameTok(toks[j + 2])) {
                parts << toks[j + 2].text;
                j += 2;
            }
        }
        std::shared_ptr<const InlineFunction> fn;
        if ((parts.size() == 2 || parts.size() == 3) && j + 1 < toks.size() && toks[j + 1].is(Tok::LParen) &&
            parts[parts.size() - 2].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
            fn = findInlineFunction(parts.last());
        if (!fn) {
            out.push_back(toks[i]);
            continue;
        }
        // the arguments, split at the commas of their own level
        std::vector<std::vector<Tok>> args(1);
        int level = 0;
        size_t k = j + 2;
        for (; k < toks.size(); ++k) {
            const Tok& t = toks[k];
            if (t.is(Tok::RParen) && level == 0)
                break;
            if (t.is(Tok::LParen))
                ++level;
            else if (t.is(Tok::RParen))
                --level;
            if (t.is(Tok::Comma) && level == 0)
                args.emplace_back();
            else
                args.back().push_back(t);
        }
        if (k >= toks.size())
            throw DbError(DbError::Syntax, QStringLiteral("Incorrect syntax near '%1'.").arg(parts.last()),
                          QStringLiteral("the call of %1 has no closing bracket").arg(parts.join(u'.')));
        if (args.size() == 1 && args[0].empty())
            args.clear();
        if (int(args.size()) != fn->parameters.size())
            throw DbError(DbError::Syntax,
                          QStringLiteral("An insufficient number of arguments were supplied for the procedure or "
                                         "function %1.")
                              .arg(parts.join(u'.')),
                          QStringLiteral("%1 takes %2 arguments").arg(parts.last()).arg(fn->parameters.size()));
        Tok open = punct(Tok::LParen, "(");
        open.space = toks[i].space;
        out.push_back(open);
        for (size_t b = 0; b < fn->body.size(); ++b) {
            const Tok& t = fn->body[b];
            if (t.is(Tok::Variable)) {
                const int p = fn->parameters.indexOf(t.text.toUpper());
                if (p >= 0) {
                    Tok o = punct(Tok::LParen, "(");
                    o.space = t.space;
                    out.push_back(o);
                    out.insert(out.end(), args[size_t(p)].begin(), args[size_t(p)].end());
                    out.push_back(punct(Tok::RParen, ")"));
                    continue;
                }
            }
            // DB.dbo.fn(...): the expression's dbo. names live in DB
            if (parts.size() == 3 && t.isWord("dbo") && b + 1 < fn->body.size() && fn->body[b + 1].is(Tok::Dot) &&
                !(b > 0 && fn->body[b - 1].is(Tok::Dot))) {
                Tok d = toks[i];
                d.space = t.space;
                out.push_back(d);
                out.push_back(punct(Tok::Dot, "."));
                Tok o = t;
                o.space.clear();
                out.push_back(o);
                continue;
            }
            out.push_back(t);
        }
        out.push_back(punct(Tok::RParen, ")"));
        expanded = true;
        i = k;
    }
    if (expanded && depth < 8)
        return expandInlineFunctions(std::move(out), depth + 1);
    return out;
}

}  // namespace

void RegisterInlineFunction(const QString& name, const QStringList& parameters, const QString& expression)
{
    auto fn = std::make_shared<InlineFunction>();
    for (const QString& p : parameters)
        fn->parameters << (p.startsWith(u'@') ? p.mid(1) : p).toUpper();
    fn->body = TokenizeSql(expression);
    InlineFunctions& f = inlineFunctions();
    QMutexLocker lock(&f.mutex);
    f.byName.insert(name.toUpper(), std::move(fn));
}

Translation TranslateSql(const QString& tsql, const TranslateContext& ctx)
{
    Translation tr;
    QString currentDb = ctx.database;
    for (auto& s : splitBatch(expandInlineFunctions(TokenizeSql(tsql))))
        translateOne(std::move(s), ctx, tr, currentDb);
    return tr;
}

}  // namespace db
