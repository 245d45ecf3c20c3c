#include "platform/db/SqlTranslator.h"

#include "platform/db/SqlTree.h"
#include "platform/db/ReadLimits.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <map>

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

QString BackendSchemaName(Dialect d, const QString& database)
{
    return d == Dialect::PostgreSQL ? database.toLower() : database;
}

QString BackendIdentifier(Dialect d, const QString& name)
{
    if (d == Dialect::PostgreSQL) {
        const QString l = name.toLower();
        return translator::plainLowerIdent(l) ? l : translator::quoteIdent(l);
    }
    return translator::quoteIdent(name);
}

namespace translator {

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

// Whether a name occurs among the nodes (a common table expression reading itself).
bool readsName(const std::vector<Node>& nodes, const QString& name)
{
    for (const Node& n : nodes) {
        if (n.isName() && n.tok.text.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        if (readsName(n.kids, name))
            return true;
    }
    return false;
}

// WITH name [(columns)] AS (...), ...: names the statement itself defines;
// one that reads itself needs the backends' RECURSIVE. Besides the
// statement's own, a bracketed query may begin with one: the table functions
// it reads (expandTableFunctions).
void commonTableExpressions(std::vector<Node>& seq, Scope& sc)
{
    bool recursive = false;
    if (!seq.empty() && seq[0].isWord("WITH"))
        for (size_t k = 1; k + 1 < seq.size(); ++k) {
            if (!seq[k].isName())
                break;
            size_t as = k + 1;
            if (as < seq.size() && seq[as].group)
                ++as;
            if (as + 1 >= seq.size() || !seq[as].isWord("AS") || !seq[as + 1].group)
                break;
            sc.cteNames.insert(seq[k].tok.text.toLower());
            if (!recursive && readsName(seq[as + 1].kids, seq[k].tok.text))
                recursive = true;
            k = as + 2;
            if (k >= seq.size() || !seq[k].is(Tok::Comma))
                break;
        }
    if (recursive)
        seq[0] = rawNode(QStringLiteral("WITH RECURSIVE"), seq[0].tok.space);
    for (Node& n : seq)
        if (n.group)
            commonTableExpressions(n.kids, sc);
}

void translateStatement(std::vector<Node>& seq, TranslatedStatement& st, const TranslateContext& ctx,
                        Translation& tr, QString& currentDb, int depth = 0)
{
    if (depth > kMaxSqlNesting)
        nestedTooDeeply();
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
        for (size_t k = 0; k + 1 < seq.size(); ++k)
            if (seq[k].isWord("WITH"))
                for (size_t j = k + 1; j < seq.size(); ++j)
                    if (seq[j].isWord("FORMAT"))
                        st.overwrite = true;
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
        translateStatement(rest, st, ctx, tr, currentDb, depth + 1);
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
                         columnCollation(m, sc);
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
    // A query in brackets, alone or as a member of a UNION: SQLite takes the
    // rows of such a query only from a FROM.
    if (st.kind == StatementKind::Select && ctx.dialect == Dialect::SQLite)
        for (size_t k = 0; k < seq.size(); ++k) {
            const bool member = k == 0 || seq[k - 1].isWord("UNION") || seq[k - 1].isWord("ALL") ||
                                seq[k - 1].isWord("EXCEPT") || seq[k - 1].isWord("INTERSECT");
            if (!member || !seq[k].group || seq[k].kids.empty() || !seq[k].kids[0].isWord("SELECT"))
                continue;
            seq.insert(seq.begin() + qsizetype(k), rawNode(QStringLiteral("SELECT * FROM"), seq[k].tok.space));
            seq[k + 1].tok.space = QStringLiteral(" ");
            ++k;
        }
    const QStringList written = st.kind == StatementKind::Select ? writtenSelectItems(seq) : QStringList();
    commonTableExpressions(seq, sc);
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
        selectOutputs(seq, sc, written);
    if (st.kind == StatementKind::Insert)
        insertValues(seq, sc);
    if (st.kind == StatementKind::Update)
        updateFrom(seq, sc);
    phaseB(seq, sc);
    st.sql = renderSeq(seq, sc);
}

namespace {

// The parameters' marks become ?s, in the order they stand in the text, each
// noting the value it takes.
QString placedParameters(const QString& sql, QList<int>* order, QStringList* names, const QHash<int, QString>& written)
{
    if (!sql.contains(kParamMark))
        return sql;
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype open = sql.indexOf(kParamMark, i);
        if (open < 0)
            break;
        const qsizetype close = sql.indexOf(kParamMark, open + 1);
        if (close < 0)
            break;
        out += QStringView(sql).mid(i, open - i);
        out += u'?';
        const int ordinal = QStringView(sql).mid(open + 1, close - open - 1).toInt();
        if (order)
            order->append(ordinal);
        if (names)
            names->append(written.value(ordinal, QStringLiteral("?")));
        i = close + 1;
    }
    out += QStringView(sql).mid(i);
    return out;
}

void placeParameters(TranslatedStatement& st, const std::vector<Tok>& toks)
{
    QHash<int, QString> written;
    for (const Tok& t : toks)
        if (t.is(Tok::Param) && t.ordinal >= 0)
            written.insert(t.ordinal, t.text);
    if (written.isEmpty())
        return;
    st.sql = placedParameters(st.sql, &st.paramOrder, &st.paramNames, written);
    st.conditionSql = placedParameters(st.conditionSql, nullptr, nullptr, written);
    for (QString& a : st.after)
        a = placedParameters(a, nullptr, nullptr, written);
}

}  // namespace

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
    placeParameters(st, toks);
    tr.statements.append(std::move(st));
}

}  // namespace translator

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

using translator::Tok;

struct InlineFunction {
    QStringList parameters;  // without "@", upper case
    std::vector<Tok> body;
    bool readsTables = false;  // the body has a query of its own
};

struct InlineFunctions {
    InlineFunctions();
    QMutex mutex;
    QHash<QString, std::shared_ptr<const InlineFunction>> byName;  // upper-case name
};

// The aliases a body gives its tables and reads its columns by (a name that
// follows a table or a bracketed query, or AS, and qualifies a column) are
// renamed "vk_fa_" + alias: an argument written into the body as it stands
// (see expandInlineFunctions) then keeps the caller's alias of that name.
void renameBodyAliases(std::vector<Tok>& body)
{
    auto dot = [&](size_t k) { return k < body.size() && body[k].is(Tok::Dot); };
    QSet<QString> qualifiers, declared;
    for (size_t i = 0; i < body.size(); ++i) {
        if (!body[i].is(Tok::Word) || (i > 0 && dot(i - 1)))
            continue;
        const QString name = body[i].text.toUpper();
        if (dot(i + 1)) {
            if (name != u"DBO" && !(i + 2 < body.size() && body[i + 2].isWord("dbo")))
                qualifiers.insert(name);
            continue;
        }
        if (i == 0)
            continue;
        const Tok& before = body[i - 1];
        const bool afterTable = (before.is(Tok::Word) || before.is(Tok::Quoted)) && i >= 2 &&
                                (dot(i - 2) || body[i - 2].isWord("FROM") || body[i - 2].isWord("JOIN") ||
                                 body[i - 2].is(Tok::Comma));
        if (before.isWord("AS") || before.is(Tok::RParen) || afterTable)
            declared.insert(name);
    }
    qualifiers.intersect(declared);
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i].is(Tok::Word) && !(i > 0 && dot(i - 1)) && qualifiers.contains(body[i].text.toUpper()))
            body[i].text = QStringLiteral("vk_fa_") + body[i].text;
}

std::shared_ptr<const InlineFunction> makeInlineFunction(const QStringList& parameters, const QString& expression)
{
    auto fn = std::make_shared<InlineFunction>();
    for (const QString& p : parameters)
        fn->parameters << (p.startsWith(u'@') ? p.mid(1) : p).toUpper();
    fn->body = TokenizeSql(expression);
    for (const Tok& t : fn->body)
        fn->readsTables = fn->readsTables || t.isWord("SELECT");
    if (fn->readsTables)
        renameBodyAliases(fn->body);
    return fn;
}

// The database functions every company database of the program offers, from
// the first statement of every connection.
InlineFunctions::InlineFunctions()
{
    {
        InlineFunctions& b = *this;
        // token n (from 0) of a text cut at a separator; empty past the last
        b.byName.insert(QStringLiteral("FNKESSAR_GETTOKEN"),
                        makeInlineFunction({QStringLiteral("@Numero"), QStringLiteral("@Texto"), QStringLiteral("@Separador")},
                                           QStringLiteral("vk_gettoken(@Numero, @Texto, @Separador)")));
        // the series of a document function whose numbers begin with its code
        // and have its number of digits; among overlapping series (7 and 70 of
        // four digits) the longest code; 0 when none
        b.byName.insert(
            QStringLiteral("FNKESSAR_GETSERIE"),
            makeInlineFunction({QStringLiteral("@Numero"), QStringLiteral("@Funcion")},
                               QStringLiteral("ISNULL((SELECT TOP 1 S.Codigo FROM dbo.SERIE S WHERE S.Funcion = @Funcion "
                                              "AND S.NumeroDigitos = LEN(CAST(@Numero AS VARCHAR(20))) "
                                              "AND LEFT(CAST(@Numero AS VARCHAR(20)), LEN(CAST(S.Codigo AS VARCHAR(20)))) = "
                                              "CAST(S.Codigo AS VARCHAR(20)) ORDER BY LEN(CAST(S.Codigo AS VARCHAR(20))) DESC), 0)")));
    }
}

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

Tok word(const QString& text, const QString& space = QStringLiteral(" "))
{
    Tok t;
    t.kind = Tok::Word;
    t.text = text;
    t.space = space;
    return t;
}

// The arguments of a call whose opening bracket is toks[open], split at the
// commas of their own level; `end` gets the index of the closing bracket. A
// call without its closing bracket, or with another number of arguments than
// the function takes, is refused as the server refuses it.
std::vector<std::vector<Tok>> callArguments(const std::vector<Tok>& toks, size_t open, const QStringList& parts,
                                            int parameters, size_t& end)
{
    std::vector<std::vector<Tok>> args(1);
    int level = 0;
    size_t k = open + 1;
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
    if (int(args.size()) != parameters)
        throw DbError(DbError::Syntax,
                      QStringLiteral("An insufficient number of arguments were supplied for the procedure or "
                                     "function %1.")
                          .arg(parts.join(u'.')),
                      QStringLiteral("%1 takes %2 arguments").arg(parts.last()).arg(parameters));
    end = k;
    return args;
}

// How an argument reaches the body. Bound: once, in a query of its own
// ahead of the body's names (below). An argument with a window function
// (OVER) is written where the body uses it, since it is worked out over the
// rows of the query it stands in. SQLite refuses an aggregate of the
// caller's rows inside a query of a FROM, but takes it in a query of its own
// without a FROM, which leaves it the caller's: such an argument is written
// as (SELECT (argument)). Queries of the argument's own are left out of the
// look.
enum class ArgumentPlace { Bound, Written, WrittenAsQuery };

ArgumentPlace argumentPlace(const std::vector<Tok>& arg, Dialect dialect)
{
    static const char* const aggregates[] = {"AVG", "CHECKSUM_AGG", "COUNT", "COUNT_BIG", "GROUPING", "GROUPING_ID", "MAX",
                                             "MIN", "STDEV", "STDEVP", "STRING_AGG", "SUM", "VAR", "VARP"};
    bool aggregate = false;
    for (size_t k = 0; k < arg.size(); ++k) {
        if (arg[k].is(Tok::LParen) && k + 1 < arg.size() && arg[k + 1].isWord("SELECT")) {
            int level = 0;
            for (; k < arg.size(); ++k) {
                level += arg[k].is(Tok::LParen) ? 1 : arg[k].is(Tok::RParen) ? -1 : 0;
                if (level == 0)
                    break;
            }
            continue;
        }
        if (arg[k].isWord("OVER"))
            return ArgumentPlace::Written;
        if (dialect == Dialect::SQLite && arg[k].is(Tok::Word) && k + 1 < arg.size() && arg[k + 1].is(Tok::LParen))
            for (const char* a : aggregates)
                aggregate = aggregate || arg[k].isWord(a);
    }
    return aggregate ? ArgumentPlace::WrittenAsQuery : ArgumentPlace::Bound;
}

// Replaces the calls of inline functions (a name of two or three parts
// followed by its arguments) by their expressions; the expressions may call
// others, up to a depth that stops a function calling itself.
//
// A body that reads tables has names of its own (its tables' columns and
// aliases) that would take an argument written inside it for theirs: the
// caller's CodigoArticulo would become the ledger row's. Such a call becomes
// a query of one row whose FROM binds the arguments first, in the caller's
// scope, as a database function does:
//   (SELECT body FROM (SELECT (arg1) AS vk_p1, (arg2) AS vk_p2) AS vk_fnN)
// with each parameter of the body read as vk_fnN.vk_pK. The same call with
// the same arguments gets the same N wherever it stands in the text (its
// `scopes`, by the call as written): the backend then takes it for one
// expression, as a select list's call repeated in GROUP BY, HAVING or a
// DISTINCT's ORDER BY must be.
std::vector<Tok> expandInlineFunctions(std::vector<Tok> toks, Dialect dialect, QHash<QString, int>& scopes,
                                       int depth = 0)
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
        size_t k = 0;
        const std::vector<std::vector<Tok>> args = callArguments(toks, j + 1, parts, int(fn->parameters.size()), k);
        std::vector<ArgumentPlace> place(args.size(), ArgumentPlace::Written);
        bool anyBound = false;
        if (fn->readsTables)
            for (size_t a = 0; a < args.size(); ++a) {
                place[a] = argumentPlace(args[a], dialect);
                anyBound = anyBound || place[a] == ArgumentPlace::Bound;
            }
        QString scope;
        if (anyBound) {
            QString call = parts.join(u'.').toUpper();
            for (const std::vector<Tok>& a : args) {
                call += u'\x01';
                for (const Tok& t : a)
                    call += QString::number(int(t.kind)) + (t.is(Tok::Word) ? t.text.toUpper() : t.text) + u'\x02';
            }
            const auto known = scopes.constFind(call);
            const int n = known != scopes.cend() ? *known : int(scopes.size()) + 1;
            scopes.insert(call, n);
            scope = QStringLiteral("vk_fn%1").arg(n);
        }
        Tok open = punct(Tok::LParen, "(");
        open.space = toks[i].space;
        out.push_back(open);
        if (anyBound)
            out.push_back(word(QStringLiteral("SELECT"), QString()));
        for (size_t b = 0; b < fn->body.size(); ++b) {
            const Tok& t = fn->body[b];
            if (t.is(Tok::Variable)) {
                const int p = fn->parameters.indexOf(t.text.toUpper());
                if (p >= 0 && place[size_t(p)] == ArgumentPlace::Bound) {
                    out.push_back(word(scope, t.space.isEmpty() && b == 0 ? QStringLiteral(" ") : t.space));
                    out.push_back(punct(Tok::Dot, "."));
                    out.push_back(word(QStringLiteral("vk_p%1").arg(p + 1), QString()));
                    continue;
                }
                if (p >= 0) {
                    const bool query = place[size_t(p)] == ArgumentPlace::WrittenAsQuery;
                    Tok o = punct(Tok::LParen, "(");
                    o.space = t.space;
                    out.push_back(o);
                    if (query) {
                        out.push_back(word(QStringLiteral("SELECT"), QString()));
                        Tok inner = punct(Tok::LParen, "(");
                        inner.space = QStringLiteral(" ");
                        out.push_back(inner);
                    }
                    out.insert(out.end(), args[size_t(p)].begin(), args[size_t(p)].end());
                    out.push_back(punct(Tok::RParen, ")"));
                    if (query)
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
            Tok o = t;
            if (anyBound && b == 0 && o.space.isEmpty())
                o.space = QStringLiteral(" ");
            out.push_back(o);
        }
        if (anyBound) {
            const QString blank = QStringLiteral(" ");
            out.push_back(word(QStringLiteral("FROM"), blank));
            Tok o = punct(Tok::LParen, "(");
            o.space = blank;
            out.push_back(o);
            out.push_back(word(QStringLiteral("SELECT"), QString()));
            bool first = true;
            for (size_t a = 0; a < args.size(); ++a) {
                if (place[a] != ArgumentPlace::Bound)
                    continue;
                if (!first)
                    out.push_back(punct(Tok::Comma, ","));
                first = false;
                Tok ao = punct(Tok::LParen, "(");
                ao.space = blank;
                out.push_back(ao);
                out.insert(out.end(), args[a].begin(), args[a].end());
                out.push_back(punct(Tok::RParen, ")"));
                out.push_back(word(QStringLiteral("AS"), blank));
                out.push_back(word(QStringLiteral("vk_p%1").arg(a + 1), blank));
            }
            out.push_back(punct(Tok::RParen, ")"));
            out.push_back(word(QStringLiteral("AS"), blank));
            out.push_back(word(scope, blank));
        }
        out.push_back(punct(Tok::RParen, ")"));
        expanded = true;
        i = k;
    }
    if (expanded && depth < 8)
        return expandInlineFunctions(std::move(out), dialect, scopes, depth + 1);
    return out;
}

struct TableFunction {
    QStringList parameters;  // without "@", upper case
    QString name;
    QStringList columns;
    std::vector<Tok> body;
};

struct TableFunctions {
    TableFunctions();
    QMutex mutex;
    QHash<QString, std::shared_ptr<const TableFunction>> byName;  // upper-case name
};

std::shared_ptr<const TableFunction> makeTableFunction(const QString& name, const QStringList& parameters,
                                                       const QStringList& columns, const QString& body)
{
    auto fn = std::make_shared<TableFunction>();
    fn->name = name;
    for (const QString& p : parameters)
        fn->parameters << (p.startsWith(u'@') ? p.mid(1) : p).toUpper();
    fn->columns = columns;
    fn->body = TokenizeSql(body);
    return fn;
}

// The table functions every company database of the program offers.
TableFunctions::TableFunctions()
{
    // the components of an article's structure by route, quantities per unit
    // of the article; sub-assemblies are listed and walked, at most 100 deep.
    // The arguments are read as a row of the FROM (@Args): SQLite reads a
    // common table expression's names where it is used, and a parameter
    // written inside the WHERE would meet the structure's own columns first.
    byName.insert(
        QStringLiteral("FNKESSAR_EXPLOSIONCOMPONENTES"),
        makeTableFunction(QStringLiteral("fnKessar_ExplosionComponentes"), {QStringLiteral("@CodigoArticulo"), QStringLiteral("@CodigoRuta")},
                          {QStringLiteral("CodigoArticulo"), QStringLiteral("CodigoRuta"), QStringLiteral("Cantidad"),
                           QStringLiteral("Tipo"), QStringLiteral("Nivel")},
                          QStringLiteral("SELECT C.CodigoComponente, C.CodigoRutaComponente, CAST(C.Cantidad AS FLOAT), C.Tipo, 1 "
                                         "FROM @Args A INNER JOIN dbo.COMPONEN C ON C.CodigoArticulo = A.CodigoArticulo "
                                         "AND C.CodigoRuta = A.CodigoRuta "
                                         "UNION ALL "
                                         "SELECT C.CodigoComponente, C.CodigoRutaComponente, CAST(E.Cantidad * C.Cantidad AS FLOAT), C.Tipo, "
                                         "E.Nivel + 1 FROM @Self E INNER JOIN dbo.COMPONEN C "
                                         "ON C.CodigoArticulo = E.CodigoArticulo AND C.CodigoRuta = E.CodigoRuta "
                                         "WHERE E.Tipo = 'Conjunto' AND E.Nivel < 100")));
}

TableFunctions& tableFunctions()
{
    static TableFunctions f;
    return f;
}

std::shared_ptr<const TableFunction> findTableFunction(const QString& name)
{
    TableFunctions& f = tableFunctions();
    QMutexLocker lock(&f.mutex);
    return f.byName.value(name.toUpper());
}

bool isClauseWord(const Tok& t)
{
    static const char* const words[] = {"WHERE", "ORDER", "GROUP", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "JOIN",
                                        "ON", "UNION", "HAVING", "WITH", "OPTION", "EXCEPT", "INTERSECT", "OUTER"};
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}


// Turns the calls of table functions in one statement into common table
// expressions of the query that reads them: the innermost bracketed SELECT
// around the call, else the statement. The arguments are bound first, in an
// expression of their own (vk_tfN_a, one row, its columns named as the
// parameters) that the body reads as @Args: written into the body they
// would be read as the body's own columns and aliases. In a subquery they
// may be the caller's columns, as the server's function takes them.
std::vector<Tok> expandTableFunctions(std::vector<Tok> toks)
{
    // "name (columns) AS (body)" joined by commas, by the index of the
    // bracket of the query they go to (-1: the statement)
    std::map<long, std::vector<Tok>> ctesAt;
    int count = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (!isNameTok(toks[i]) || (i > 0 && toks[i - 1].is(Tok::Dot)))
            continue;
        size_t j = i;
        QStringList parts{toks[i].text};
        while (j + 2 < toks.size() && toks[j + 1].is(Tok::Dot) && isNameTok(toks[j + 2])) {
            parts << toks[j + 2].text;
            j += 2;
        }
        if (parts.size() > 1 && parts[parts.size() - 2].compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
            continue;
        if (j + 1 >= toks.size() || !toks[j + 1].is(Tok::LParen))
            continue;
        auto fn = findTableFunction(parts.last());
        if (!fn || i == 0 || !(toks[i - 1].isWord("FROM") || toks[i - 1].isWord("JOIN") || toks[i - 1].is(Tok::Comma)))
            continue;
        size_t k = 0;
        const std::vector<std::vector<Tok>> args = callArguments(toks, j + 1, parts, int(fn->parameters.size()), k);
        long anchor = -1;
        int depth = 0;
        for (size_t b = i; b-- > 0;) {
            if (toks[b].is(Tok::RParen)) {
                ++depth;
            } else if (toks[b].is(Tok::LParen)) {
                if (depth > 0) {
                    --depth;
                } else if (b + 1 < toks.size() && toks[b + 1].isWord("SELECT")) {
                    anchor = long(b);
                    break;
                }
            }
        }
        std::vector<Tok>& ctes = ctesAt[anchor];
        const QString cte = QStringLiteral("vk_tf%1_%2").arg(++count).arg(fn->name);
        const QString bound = QStringLiteral("vk_tf%1_a").arg(count);
        if (!ctes.empty())
            ctes.push_back(punct(Tok::Comma, ","));
        if (!args.empty()) {
            ctes.push_back(word(bound));
            ctes.push_back(punct(Tok::LParen, "("));
            for (size_t a = 0; a < args.size(); ++a) {
                if (a)
                    ctes.push_back(punct(Tok::Comma, ","));
                ctes.push_back(word(fn->parameters[qsizetype(a)], a ? QStringLiteral(" ") : QString()));
            }
            ctes.push_back(punct(Tok::RParen, ")"));
            ctes.push_back(word(QStringLiteral("AS")));
            Tok open = punct(Tok::LParen, "(");
            open.space = QStringLiteral(" ");
            ctes.push_back(open);
            ctes.push_back(word(QStringLiteral("SELECT"), QString()));
            for (size_t a = 0; a < args.size(); ++a) {
                if (a)
                    ctes.push_back(punct(Tok::Comma, ","));
                Tok o = punct(Tok::LParen, "(");
                o.space = QStringLiteral(" ");
                ctes.push_back(o);
                ctes.insert(ctes.end(), args[a].begin(), args[a].end());
                ctes.push_back(punct(Tok::RParen, ")"));
            }
            ctes.push_back(punct(Tok::RParen, ")"));
            ctes.push_back(punct(Tok::Comma, ","));
        }
        ctes.push_back(word(cte, args.empty() ? QString() : QStringLiteral(" ")));
        ctes.push_back(punct(Tok::LParen, "("));
        for (int c = 0; c < fn->columns.size(); ++c) {
            if (c)
                ctes.push_back(punct(Tok::Comma, ","));
            ctes.push_back(word(fn->columns[c], c ? QStringLiteral(" ") : QString()));
        }
        ctes.push_back(punct(Tok::RParen, ")"));
        ctes.push_back(word(QStringLiteral("AS")));
        Tok open = punct(Tok::LParen, "(");
        open.space = QStringLiteral(" ");
        ctes.push_back(open);
        for (const Tok& t : fn->body) {
            if (t.is(Tok::Variable)) {
                const QString v = t.text.startsWith(u'@') ? t.text.mid(1) : t.text;
                if (v.compare(QLatin1String("Self"), Qt::CaseInsensitive) == 0) {
                    ctes.push_back(word(cte, t.space));
                    continue;
                }
                if (v.compare(QLatin1String("Args"), Qt::CaseInsensitive) == 0 && !args.empty()) {
                    ctes.push_back(word(bound, t.space));
                    continue;
                }
                const int p = fn->parameters.indexOf(v.toUpper());
                if (p >= 0) {
                    Tok o = punct(Tok::LParen, "(");
                    o.space = t.space;
                    ctes.push_back(o);
                    ctes.push_back(word(QStringLiteral("SELECT"), QString()));
                    ctes.push_back(word(fn->parameters[p]));
                    ctes.push_back(word(QStringLiteral("FROM")));
                    ctes.push_back(word(bound));
                    ctes.push_back(punct(Tok::RParen, ")"));
                    continue;
                }
            }
            ctes.push_back(t);
        }
        ctes.push_back(punct(Tok::RParen, ")"));
        // the call becomes the expression's name, read under the function's
        // name unless the statement gives an alias
        std::vector<Tok> read{word(cte, toks[i].space)};
        const bool alias = k + 1 < toks.size() && (toks[k + 1].isWord("AS") || (isNameTok(toks[k + 1]) && !isClauseWord(toks[k + 1])));
        if (!alias) {
            read.push_back(word(QStringLiteral("AS")));
            read.push_back(word(fn->name));
        }
        toks.erase(toks.begin() + qsizetype(i), toks.begin() + qsizetype(k) + 1);
        toks.insert(toks.begin() + qsizetype(i), read.begin(), read.end());
    }
    // from the last bracket back: the places before stay where they are
    for (auto it = ctesAt.rbegin(); it != ctesAt.rend(); ++it) {
        if (it->first < 0)
            continue;
        std::vector<Tok>& ctes = it->second;
        const size_t at = size_t(it->first) + 1;
        ctes.insert(ctes.begin(), word(QStringLiteral("WITH"), toks[at].space));
        toks[at].space = QStringLiteral(" ");
        toks.insert(toks.begin() + qsizetype(at), ctes.begin(), ctes.end());
    }
    const auto statement = ctesAt.find(-1);
    if (statement == ctesAt.end())
        return toks;
    std::vector<Tok>& ctes = statement->second;
    size_t at = 0;
    while (at < toks.size() && toks[at].is(Tok::Semicolon))
        ++at;
    if (at < toks.size() && toks[at].isWord("WITH")) {
        ctes.push_back(punct(Tok::Comma, ","));
        toks.insert(toks.begin() + qsizetype(at) + 1, ctes.begin(), ctes.end());
    } else {
        ctes.insert(ctes.begin(), word(QStringLiteral("WITH"), at < toks.size() ? toks[at].space : QString()));
        if (at < toks.size())
            toks[at].space = QStringLiteral(" ");
        toks.insert(toks.begin() + qsizetype(at), ctes.begin(), ctes.end());
    }
    return toks;
}

}  // namespace

void RegisterTableFunction(const QString& name, const QStringList& parameters, const QStringList& columns,
                           const QString& body)
{
    auto fn = makeTableFunction(name, parameters, columns, body);
    TableFunctions& f = tableFunctions();
    QMutexLocker lock(&f.mutex);
    f.byName.insert(name.toUpper(), std::move(fn));
}

void RegisterInlineFunction(const QString& name, const QStringList& parameters, const QString& expression)
{
    auto fn = makeInlineFunction(parameters, expression);
    InlineFunctions& f = inlineFunctions();
    QMutexLocker lock(&f.mutex);
    f.byName.insert(name.toUpper(), std::move(fn));
}

namespace {

// Under read limits the text must read alike to the translator and to the
// backend, or a part the translator takes for a literal runs as SQL there:
// no character the tokenizer does not know ($ opens a PostgreSQL text quoted
// by dollars, # and ` are operators or quotes to one backend or another), and
// no literal or quoted name glued to a word or to & before it (E'...',
// U&"...", X'...' are literals with escapes of their own to PostgreSQL).
void checkTextUnderLimits(const std::vector<SqlToken>& tokens)
{
    for (size_t k = 0; k < tokens.size(); ++k) {
        const SqlToken& t = tokens[k];
        if (t.is(SqlToken::Other))
            throw ReadDenied(ReadDenied::Statement, t.text);
        if ((t.is(SqlToken::String) || t.is(SqlToken::Quoted)) && !t.national && t.space.isEmpty() && k > 0 &&
            (tokens[k - 1].is(SqlToken::Word) || (tokens[k - 1].is(SqlToken::Operator) && tokens[k - 1].text == u"&")))
            throw ReadDenied(ReadDenied::Statement, tokens[k - 1].text + (t.is(SqlToken::String) ? u'\'' : u'"'));
    }
}

}  // namespace

Translation TranslateSqlTokens(std::vector<SqlToken> tokens, const TranslateContext& ctx)
{
    if (ctx.limits)
        checkTextUnderLimits(tokens);
    Translation tr;
    QString currentDb = ctx.database;
    QHash<QString, int> scopes;
    for (auto& s : translator::splitBatch(expandInlineFunctions(std::move(tokens), ctx.dialect, scopes)))
        translator::translateOne(expandTableFunctions(std::move(s)), ctx, tr, currentDb);
    return tr;
}

Translation TranslateSql(const QString& tsql, const TranslateContext& ctx)
{
    return TranslateSqlTokens(TokenizeSql(tsql), ctx);
}

}  // namespace db
