#pragma once
// The translator's inner workings, shared by its passes (internal to
// platform/db): the statement as a tree of tokens (a bracketed group is one
// node with its tokens as children), the scope of names a statement sees,
// rendering back to text, and the passes:
//   SqlPassTables.cpp      table names, aliases, hints, TOP (phase A)
//   SqlPassExpressions.cpp types of operands, dates, comparisons, +, LIKE,
//                          COLLATE (phase B)
//   SqlPassFunctions.cpp   the SQL Server functions (SqlDialect.h holds the
//                          plain rewrites as data; CAST, CONVERT, CHARINDEX...
//                          stay code)
//   SqlPassRows.cpp        select list names, INSERT values, UPDATE ... FROM
//   SqlPassDdl.cpp         CREATE TABLE, CREATE and DROP INDEX
// SqlTranslator.cpp splits batches, recognises the statements the
// connection runs itself and drives the passes.
#include "platform/db/DbError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqlTranslator.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {

// The LIKE pattern of a set ([...]) folded as PostgreSQL folds the text.
QString FoldPatternForPg(const QString& p);

namespace translator {

using Tok = SqlToken;

struct Node {
    Tok tok;
    std::vector<Node> kids;
    QString closeSpace;
    bool group = false;
    bool raw = false;
    // A / whose operands SQL Server types as decimals (or floats): it divides
    // with a fraction even where the backend holds both values as integers.
    bool exactDivision = false;
    enum Ty : unsigned char { TUnknown, TText, TNumber, TDate } ty = TUnknown;

    bool isWord(const char* w) const { return !group && !raw && tok.isWord(w); }
    bool isOp(QStringView op) const { return !group && !raw && tok.kind == Tok::Operator && tok.text == op; }
    bool isName() const { return !group && !raw && (tok.kind == Tok::Word || tok.kind == Tok::Quoted); }
    bool is(Tok::Kind k) const { return !group && !raw && tok.kind == k; }
};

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
    QSet<QString> cteNames{};       // lower-case names of the statement's common table expressions
    // Tables read through their allowed columns (read limits), each under
    // one alias however often it is read: a repeated expression stays one.
    QStringList masked{};
    // A view being made on SQLite: the tables of its own database are named
    // bare in its query, since the file holds the query as written and is
    // read under other names (a backup opened alone, a restore).
    QString viewDatabase{};
    bool sqlite() const { return ctx.dialect == Dialect::SQLite; }
    bool pg() const { return ctx.dialect == Dialect::PostgreSQL; }

    std::shared_ptr<const TableInfo> info(const TableRef& r) const
    {
        return ctx.schema ? ctx.schema->tableInfo(r.db, r.table) : nullptr;
    }
};

// tree and names (SqlTree.cpp)
bool plainLowerIdent(QStringView s);
QString quoteIdent(const QString& s);
Node rawNode(QString text, QString space = QStringLiteral(" "), Node::Ty ty = Node::TUnknown);
Node wordNode(const QString& w, QString space = QStringLiteral(" "));
[[noreturn]] void syntax(const QString& msg);
// The statement's tree; throws the error of a statement nested too deeply
// past kMaxSqlNesting levels of brackets.
std::vector<Node> buildTree(std::vector<Tok>& toks, size_t& i, bool inGroup, int depth = 0);
[[noreturn]] void nestedTooDeeply();
const QSet<QString>& keywords();
bool isKeyword(const Node& n);
const QSet<QString>& hintWords();
bool isHintGroup(const Node& g);
QString schemaRef(const Scope& sc, const QString& db);
QString qualifiedTable(const Scope& sc, const QString& db, const QString& table);
void render(const std::vector<Node>& seq, QString& out, const Scope& sc, bool first = true);
void renderNode(const Node& n, QString& out, const Scope& sc, bool first);
QString renderSeq(const std::vector<Node>& seq, const Scope& sc);
std::vector<std::vector<Node>> splitCommas(const std::vector<Node>& seq);
// A multi-part name starting at i: parts (empty for "DB..T"), end index.
bool readName(const std::vector<Node>& seq, size_t i, QStringList& parts, size_t& end);
Catalog catalogOf(const QStringList& parts);
QString catalogSql(Catalog c, const Scope& sc, const QString& db);
// (database, table) of a written multi-part table name.
TableRef resolveTable(const QStringList& parts, const QString& current);

// phase A (SqlPassTables.cpp)
void phaseA(std::vector<Node>& seq, Scope& sc);
size_t takeAlias(std::vector<Node>& seq, size_t i, Scope& sc, const TableRef* ref, bool catalogNeedsAlias,
                 const QString& defaultAlias);
size_t tableAt(std::vector<Node>& seq, size_t i, Scope& sc, bool keepUnqualified = false);
void takeTop(std::vector<Node>& seq, size_t i, Scope& sc);

// phase B (SqlPassExpressions.cpp)
void phaseB(std::vector<Node>& seq, Scope& sc);
Node::Ty typeOfColumn(const QStringList& parts, const Scope& sc);
// The column an operand names (a dotted name alone), when the schema knows it.
std::optional<ColumnInfo> columnOf(const std::vector<Node>& seq, const Scope& sc);
std::optional<ColumnInfo> columnOfName(const QStringList& parts, const Scope& sc);
bool isDecimalType(const QString& sqlServerType);
// End of the operand that starts at i: a name takes the bracketed arguments after it.
size_t operandEnd(const std::vector<Node>& seq, size_t i, const Scope& sc, Node::Ty* ty = nullptr);
// A number as a date: the program's days since 30/12/1899.
QString numberAsDate(const QString& number, const Scope& sc);
void arithmetic(std::vector<Node>& seq, Scope& sc);
void exactDecimals(std::vector<Node>& seq, Scope& sc);
void nullOrder(std::vector<Node>& seq, Scope& sc);
Node::Ty typeOfSeq(const std::vector<Node>& seq, const Scope& sc);
// The expression (operands joined by + - * /, a CASE ... END counting as one
// operand) that ends just before i: its start (i when none ends there); the
// one that starts at i: its end (i when none starts there).
size_t expressionStartBefore(const std::vector<Node>& seq, size_t i);
size_t expressionEnd(const std::vector<Node>& seq, size_t i);
// Type of the expression seq[a, b) as SQL Server types it (a date plus days is
// a date, a CASE has the highest type of its results); TUnknown when unsure.
Node::Ty typeOfExpression(const std::vector<Node>& seq, size_t a, size_t b, const Scope& sc);
// The type of higher precedence of the two (date, number, text), as SQL
// Server types a CASE or COALESCE.
Node::Ty higherType(Node::Ty a, Node::Ty b);
// The END of the CASE at seq[i] (its index); seq.size() when it has none.
size_t caseEnd(const std::vector<Node>& seq, size_t i);
// The literal seq[a] where a value of type ty stands (the other argument of
// ISNULL, a branch of a CASE): converted as SQL Server converts it (a number
// or a date text to a date, a text to a number, a number to a text).
void literalAs(std::vector<Node>& seq, size_t a, Node::Ty ty, const Scope& sc);
Node::Ty operandType(const std::vector<Node>& seq, size_t i, size_t& end, const Scope& sc);
size_t operandStartBefore(const std::vector<Node>& seq, size_t i);
QString fold(const Scope& sc, const QString& x);
// A LIKE pattern as an anchored regular expression; a character after the
// escape character (none when null) stands for itself.
QString likeToRegex(const QString& p, QChar escape = QChar());
void canonicalizeDate(Node& n, const Scope& sc);
void rewriteNamesAndCalls(std::vector<Node>& seq, Scope& sc);
bool isComparison(const Node& n);
void emptyTextOperand(Node& n, Node::Ty other);
void dateLiteralsAndComparisons(std::vector<Node>& seq, Scope& sc);
bool chainBoundary(const Node& n);
void concatenation(std::vector<Node>& seq, Scope& sc);
void likeOnPg(std::vector<Node>& seq, Scope& sc);
void collateClauses(std::vector<Node>& seq, Scope& sc);

// functions (SqlPassFunctions.cpp)
QString arg(const std::vector<std::vector<Node>>& args, size_t k, const Scope& sc);
QString datePartName(const std::vector<Node>& a);
QString castType(const std::vector<Node>& t, const Scope& sc, Node::Ty& ty, int& charLen);
const char* textCollation(const Scope& sc);
QString castTo(const QString& x, Node::Ty ty, const QString& backendType, const Scope& sc, bool literal);
// Under read limits, the name at seq[i] (parts) followed by its bracketed
// arguments: a function of SQL Server's that reads nothing (or a word of the
// language, a type, a common table expression's column list); any other
// throws ReadDenied, since the backend's own may read what it is told to.
void checkCallUnderLimits(const QStringList& parts, const std::vector<Node>& seq, size_t i, const Scope& sc);
// Rewrites the call of a known function; false to leave it as written.
bool rewriteFunction(const QString& nameUpper, std::vector<std::vector<Node>>& args, const Scope& sc, QString& out,
                     Node::Ty& ty);

// rows (SqlPassRows.cpp)
// The items of the statement's select list as written, blanks and line
// breaks made one blank; read before any pass changes them.
QStringList writtenSelectItems(const std::vector<Node>& seq);
// Written: writtenSelectItems of the statement, to name its expressions.
void selectOutputs(std::vector<Node>& seq, Scope& sc, const QStringList& written);
void insertValues(std::vector<Node>& seq, Scope& sc);
void updateFrom(std::vector<Node>& seq, Scope& sc);

// DDL (SqlPassDdl.cpp)
struct TypeMap {
    QString sqlServer;  // e.g. varchar(10)
    QString backend;
    bool text = false;
    bool date = false;
};
TypeMap mapType(const std::vector<Node>& t, size_t& k, const Scope& sc);
// What follows a column's definition: the text collation of a text column;
// on SQLite "COLLATE VKDT" of a date-time column, which compares the texts by
// the instants they name. Empty for others; a leading blank otherwise.
QString columnCollation(const TypeMap& m, const Scope& sc);
QString nameText(const Node& n);
void createTable(std::vector<Node>& seq, Scope& sc, const TableRef& ref);
void createIndex(std::vector<Node>& seq, Scope& sc);
void dropIndex(std::vector<Node>& seq, Scope& sc);

}  // namespace translator
}  // namespace db
