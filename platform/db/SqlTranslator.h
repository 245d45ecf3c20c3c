#pragma once
// Translation of the program's T-SQL into the SQL of a backend. The program
// builds SQL Server statements as text; this layer rewrites them, token by
// token, so that they run unchanged on SQLite and PostgreSQL: TOP, table
// hints, dbo./DB.dbo. names, + between texts, the SQL Server functions, the
// catalog views, CREATE TABLE types, UPDATE ... FROM, and the batch commands
// (USE, CREATE DATABASE, SET TRANSACTION ISOLATION LEVEL, BACKUP ...) that the
// connection carries out itself. Translations are cached by the statement's
// shape (TranslationCache.h), so a statement the program repeats, with the
// same or other literals, costs one lookup.
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlValues.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

enum class Dialect { SQLite, PostgreSQL };

// A column as SQL Server would describe it.
struct ColumnInfo {
    QString name;       // declared name, in its declared case
    QString type;       // SQL Server type name in lower case: varchar, nvarchar, char, text,
                        // int, smallint, bigint, bit, decimal, float, datetime, image, varbinary ...
    int length = 0;     // characters for text types (-1 for MAX, text), bytes for binary
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool identity = false;

    bool isText() const;
    bool isDateTime() const;
};

struct TableInfo {
    QString database;
    QString name;       // declared case
    QList<ColumnInfo> columns;
    const ColumnInfo* column(QStringView name) const;  // case-insensitive
};

// What the translator may ask about the tables a statement names (column
// types decide between + and ||, and which literals are date-times).
class SchemaSource {
public:
    virtual ~SchemaSource() = default;
    // nullptr when the table does not exist. database is never empty.
    virtual std::shared_ptr<const TableInfo> tableInfo(const QString& database, const QString& table) = 0;
    // Whether the name is a view's rather than a table's (asked only under
    // read limits).
    virtual bool isView(const QString& database, const QString& table) { return false; }
};

struct ReadLimits;

struct TranslateContext {
    Dialect dialect = Dialect::SQLite;
    QString database;                          // current database of the connection
    SqlDateOrder dateOrder = SqlDateOrder::YMD;  // of the connection's SQL date format
    SchemaSource* schema = nullptr;
    // A statement written outside the program, translated under read limits
    // (ReadLimits.h): a table with a column the limits deny is read through
    // a subquery of its allowed columns, under an alias that begins with
    // maskPrefix (unguessable, so that the server's plan tells those reads
    // from any other). Such translations are never cached.
    const ReadLimits* limits = nullptr;
    QString maskPrefix;
};

enum class StatementKind {
    Select,          // returns rows
    Insert,
    Update,
    Delete,
    Ddl,             // changes the schema
    Use,             // database
    CreateDatabase,  // database, object = collation
    DropDatabase,    // database
    Backup,          // database, object = file
    Restore,         // database, object = file
    RestoreFileList, // object = file
    SetIsolation,    // object = level in upper case ("READ UNCOMMITTED")
    Begin,
    Commit,
    Rollback,
    HelpIndex,       // database, object = table
    Noop,            // accepted and ignored (ALTER DATABASE, sp_dbcmptlevel, SET NOCOUNT ...)
    Other,
};

// Names of the select list, to give result columns the names the statement
// wrote (SQL Server's rule) on both backends.
struct OutputName {
    QString name;        // alias or written column name; empty for an unnamed expression
    bool star = false;   // * or T.*
    QString starTable;   // T of T.* (table or alias as written), empty for *
    QString written;     // an unnamed expression as written, blanks made one
};

struct TranslatedStatement {
    StatementKind kind = StatementKind::Other;
    QString sql;              // the backend statement (empty for the kinds the connection runs itself)
    QStringList after;        // backend statements to run after sql (comments, triggers)
    QString conditionSql;     // when set: run sql only when this query returns a row
    bool conditionNegated = false;  // ... or only when it returns none
    QString database;         // see StatementKind; target database of INSERT
    QString object;           // see StatementKind; target table of INSERT
    QStringList paramNames;   // :name parameters in order of appearance ("?" for positional)
    // The caller's value each ? of sql takes, in the order of the ?s: its
    // place among the parameters of the whole text (a rewrite may write one
    // twice, a batch's statements share one list of values).
    QList<int> paramOrder;
    QList<OutputName> outputs;
    QStringList tables;       // tables named, as "database\ttable" (database resolved)
    QStringList writtenTables;  // the same, as the statement wrote them
    bool runtimeValues = false;  // holds @@spid / @@IDENTITY / @@VERSION markers
    // sql with the literals compared in it as ? parameters and their values
    // in order (empty when none is): statements of one shape then share one
    // prepared statement. Set by the cache for statements of a known shape.
    QString boundSql;
    QVariantList boundValues;
    bool overwrite = false;      // BACKUP ... WITH FORMAT: the file is replaced whatever it holds
    bool returnsRows() const { return kind == StatementKind::Select || kind == StatementKind::RestoreFileList || kind == StatementKind::HelpIndex; }
};

struct Translation {
    QList<TranslatedStatement> statements;
    bool schemaChange = false;  // DDL: cached translations and schema knowledge are stale
};

// Markers of values known only when the statement runs.
inline constexpr QStringView kSpidMarker = u"\x01SPID\x01";
// A parameter while a statement is rewritten: the mark, its place, the mark.
inline constexpr QChar kParamMark = u'\x02';
inline constexpr QStringView kIdentityMarker = u"\x01IDENTITY\x01";
inline constexpr QStringView kVersionMarker = u"\x01VERSION\x01";

// A function of the program's databases given as a T-SQL expression over its
// parameters (@name): a call "dbo.Name(a, b)" (or "DB.dbo.Name(a, b)") is
// replaced, before translation, by the expression in brackets; for a call
// that names a database, the expression's "dbo." names become "DB.dbo.".
// An expression without a query of its own takes each argument in brackets
// for its parameter. One that reads tables gets its arguments bound first,
// in the caller's scope, as the server binds a function's:
// "(SELECT expression FROM (SELECT (a) AS vk_p1, (b) AS vk_p2) AS vk_fnN)",
// so that no column or alias of its own takes the caller's of the same name
// (its aliases are renamed besides); an argument with a window function, and
// on SQLite one with an aggregate of the caller's rows, is written in place.
// Both backends then translate it as any other T-SQL. A name registered
// again replaces the earlier expression.
void RegisterInlineFunction(const QString& name, const QStringList& parameters, const QString& expression);

// A table-valued function of the program's databases given as the body of a
// common table expression over its parameters, which may name the
// function's own rows as @Self (a recursive walk): a call in a FROM,
// "[DB.][dbo.]Name(a, b) [alias]", becomes a common table expression of the
// query that reads it (columns as given) read under the function's name or
// the alias. The arguments are bound first, in the caller's scope, into one
// row the body reads in a FROM as @Args, its columns named as the parameters
// (without "@"); @name alone reads that row's value in a subquery, which
// SQLite resolves inside the body, where a column of the body's tables of the
// same name as an argument's would win. The walk is the backend's WITH
// RECURSIVE on both backends.
void RegisterTableFunction(const QString& name, const QStringList& parameters, const QStringList& columns,
                           const QString& body);

// The most levels of brackets a statement may nest (and of IF OBJECT_ID ...
// before its statement). The translation walks a statement by recursion, so
// a deeper one is refused, as the servers refuse one, rather than let it
// run out of stack: DbError(Syntax) with SQL Server's text below. The
// program's own statements, functions expanded, stay far below it.
inline constexpr int kMaxSqlNesting = 256;
inline constexpr QStringView kNestedTooDeeplyText =
    u"Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.";

// Throws DbError(Syntax) for texts it cannot translate.
Translation TranslateSql(const QString& tsql, const TranslateContext& ctx);
// The same for a text already tokenized.
Translation TranslateSqlTokens(std::vector<SqlToken> tokens, const TranslateContext& ctx);

// Schema name of a database on PostgreSQL (lower case), attachment name on SQLite.
QString BackendSchemaName(Dialect d, const QString& database);
// An identifier written for the backend (quoted when needed; lower case on PostgreSQL).
QString BackendIdentifier(Dialect d, const QString& name);

}  // namespace db
