#pragma once
// A database connection as the program's connection components need it: it
// opens from the ADO-style connection string the program builds
// ("Provider=SQLite;Initial Catalog=KDAT7;Data Source=/srv/data;..."), runs
// the program's T-SQL unchanged (translated per backend, see SqlTranslator.h)
// and answers rows, column descriptions under SQL Server type names, affected
// row counts, the last identity value and transactions.
//
// Backends (the Provider keyword): "SQLite" — one file per database in the
// data folder named by Data Source; "PostgreSQL" — every database of the
// program is a schema of one PostgreSQL database (Data Source =
// "host[:port][/database]"). SQL Server providers are refused.
//
// Physical sharing: every Connection opened on the same data folder (SQLite)
// or the same server, database and login (PostgreSQL) in a process shares one
// physical connection; each Connection only carries its current database
// (changed by USE), date format and session number. So cross-database
// statements see each other's uncommitted work, and one transaction covers
// every named connection of the process (docs/architecture.md says why).
//
// Threading: a connection, and the physical connection behind it, is used
// only from the thread that opened it; any other thread gets a
// std::logic_error. Connections opened on different threads never share a
// physical connection.
#include "platform/db/DbError.h"
#include "platform/db/ReadLimits.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlTranslator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace db {

enum class Backend { SQLite, PostgreSQL };

// A result column described as SQL Server describes it.
struct Column {
    QString name;       // as the statement wrote it, or as the table declared it for *
    QString typeName;   // SQL Server type name: varchar, nvarchar, int, smallint, decimal, float,
                        // datetime, text, image, varbinary, bigint ...
    int size = 0;       // characters for texts (-1 MAX/text), bytes for binaries, else the byte size
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool identity = false;
};

// Rows read whole, kept compactly (Rows.h) and read as QVariant: NULL is a
// null QVariant (VarIsNull), datetime columns give QDateTime, integers int or
// qlonglong, decimal and float double, texts QString, binaries QByteArray.
struct Result {
    QList<Column> columns;
    Rows rows;
    qint64 rowsAffected = -1;    // INSERT, UPDATE, DELETE; -1 otherwise
    bool hasRows = false;        // the statement was a query (even with no row)
    bool cut = false;            // rows beyond a read's bound were left unread (execLimited)

    int columnIndex(QStringView name) const;  // case-insensitive; -1 when absent
    QVariant value(int row, QStringView column) const;
};

// Takes the rows of a query as the backend reads them, value by value and
// without a QVariant for the common types, so that a caller that keeps the
// rows in a compact form of its own (the datasets) builds none. Every value
// call stands for the next column of the current row; each is the value
// Cursor::value would give (null: a null QVariant of that type, 0 untyped).
class RowSink {
public:
    virtual ~RowSink() = default;
    // A result begins: the rows read before (of an earlier statement of the
    // batch) are dropped.
    virtual void start(const QList<Column>& columns) = 0;
    virtual void startRow() = 0;
    virtual void null(int metaType) = 0;
    virtual void integer(int v) = 0;
    virtual void longInteger(qint64 v) = 0;
    virtual void real(double v) = 0;
    virtual void utf8(const char* text, qsizetype length) = 0;  // a QString value, as UTF-8
    virtual void variant(const QVariant& v) = 0;                // any other value
};

// Rows read one at a time (forward only); holds the statement open until
// destroyed or at its end.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const QList<Column>& columns() const = 0;
    virtual bool next() = 0;                     // false at the end
    virtual QVariant value(int column) const = 0;
    // The value of a column of the current row, handed to a sink.
    virtual void read(int column, RowSink& sink) const { sink.variant(value(column)); }
    QVariantList row() const;
};

// One entry of the statement log: the text as the program gave it and as the
// backend ran it.
struct StatementLogEntry {
    QString connection;   // the connection's name (setName), or its database
    QString database;
    QString statement;    // T-SQL as given
    QStringList translated;
    QVariantList params;
    qint64 rowsAffected = -1;
    QString error;        // empty on success
    DbError::Kind errorKind = DbError::Other;  // of the error, when there is one
};
using StatementListener = std::function<void(const StatementLogEntry&)>;
// Process-wide listeners; the id removes one.
int AddStatementListener(StatementListener listener);
void RemoveStatementListener(int id);

class Physical;

// An index of a table as the catalogue views give it.
struct IndexInfo {
    QString name;        // the catalogue's name (TABLE_Clave1 for the primary key); empty for
                         // the row-id key SQLite keeps outside its catalogue views
    bool unique = false;
    QStringList fields;  // in key order, as the table declares them
    bool operator==(const IndexInfo&) const = default;
};

// What translation costs the process: statements asked for, statements the
// translator actually rewrote (cache misses) and the time spent in both. For
// benchmarks and diagnostics; reset at will.
struct TranslationStats {
    qint64 statements = 0;
    qint64 translated = 0;
    qint64 nanoseconds = 0;
};
TranslationStats& ProcessTranslationStats();

// One statement of Connection::execBatch.
struct BatchStatement {
    QString tsql;
    QVariantList params;
};

class Connection {
public:
    // Opens a connection; throws DbError (CannotConnect, LoginFailed,
    // DatabaseNotFound, ProviderNotAvailable ...). The password is never part
    // of a message.
    static std::unique_ptr<Connection> open(const QString& connectionString);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Backend backend() const;
    QString database() const;            // the current database (USE changes it)
    QString serverVersion() const;       // what @@VERSION answers
    int sessionId() const;               // @@spid: unique across processes on the same data
    QString applicationName() const;

    // A name for the statement log ("Database", "DatabaseGeneral" ...).
    void setName(const QString& name);
    QString name() const;

    // The SQL date format in which the program writes date literals:
    // "yyyy-mm-dd" (default), "dd/mm/yyyy" or "mm/dd/yyyy".
    void setDateFormat(const QString& sqlDateFormat);
    QString dateFormat() const;

    // Runs one statement or batch of T-SQL. Parameters bind to ? (in order)
    // or :name (in order of appearance). Queries answer their rows; other
    // statements their affected rows.
    Result exec(const QString& tsql, const QVariantList& params = {});
    // The same, with the rows of the result handed to `rows` as they are read
    // (the Result answers the columns, not the rows).
    Result exec(const QString& tsql, const QVariantList& params, RowSink& rows);
    // Runs the statements in order and answers one Result per statement. On
    // PostgreSQL they travel in one round trip (libpq pipeline mode); on SQLite
    // they simply run one after the other. All-or-nothing: when one fails, what
    // the batch already did is undone (a savepoint when a transaction runs, else
    // the batch's own implicit transaction), the statements after it do not run,
    // and the failing statement's DbError is thrown. Each statement is logged as
    // given and as run, like exec(). Transaction statements (BEGIN, COMMIT,
    // ROLLBACK TRANSACTION) have no place in a batch and are refused before
    // anything runs.
    QList<Result> execBatch(const QList<BatchStatement>& statements);
    // Writes whose answers nobody waits for, handed over to travel with what
    // the transaction does next: its commit, or the release of a savepoint
    // (on PostgreSQL in the same round trip), else they run, as one
    // execBatch, just before any other statement, savepoint or commit. A
    // roll-back (to a savepoint) drops them. Outside a transaction they run
    // at once as execBatch runs them. Each is logged as it runs. A refused one throws its DbError from the
    // call that sent it: at the commit the transaction is rolled back, at a
    // release the work since the savepoint is rolled back (the transaction
    // goes on), before anything else the transaction is marked failed.
    void holdWrites(const QList<BatchStatement>& statements);
    // A batch sent on a guess that only its own answers confirm (the number
    // a new row is to take, read in the same trip), so that a step need not
    // wait for the reads it would otherwise wait for. It runs as execBatch
    // runs it, under a savepoint of its own, and its statements stay out of
    // the statement log until keepTentative() writes them there as they ran;
    // dropTentative() undoes them without a trace. When one fails, the batch
    // is undone, nothing is logged and the answer is empty: the caller then
    // goes step by step, where each statement fails as its own. Inside a
    // running transaction only (empty otherwise), one at a time.
    QList<Result> execTentative(const QList<BatchStatement>& statements);
    // Keeps the tentative batch: its log entries now, its savepoint ended with
    // the transaction's next trip.
    void keepTentative();
    void dropTentative();
    // A text a user typed, run so that nothing it does to data survives: one
    // statement only (a text of several, or a USE, transaction, backup or
    // database statement, is refused with DbError before anything runs), on
    // `database` (empty: the current one; a name that is no database of this
    // installation is refused, DatabaseNotFound), inside a transaction of its
    // own or a savepoint of the running one, always rolled back. The backend
    // is told besides that the run may not write (PostgreSQL: a read-only
    // transaction; SQLite: query_only), so a statement that would write fails
    // with DbError rather than writing and being undone. The connection's
    // current database is the same afterwards.
    Result execReadOnly(const QString& tsql, const QVariantList& params = {}, const QString& database = {});
    Result execReadOnly(const QString& tsql, const QVariantList& params, RowSink& rows,
                        const QString& database = {});
    // The same for a query written outside the program, on limits.database,
    // reading only what the limits allow (ReadLimits.h): one SELECT, nothing
    // else; what it may not read is refused with ReadDenied before a row is
    // read, or read through the allowed columns alone (a * of a table with a
    // denied column gives the others). Its translation is not cached. A run
    // longer than limits.time is stopped (ReadStopped); of more rows than
    // limits.rows the first are answered and cut set.
    Result execLimited(const QString& tsql, const ReadLimits& limits);
    // A query read one row at a time.
    std::unique_ptr<Cursor> query(const QString& tsql, const QVariantList& params = {});
    // The last identity value given by an INSERT on this connection (@@IDENTITY); null when none.
    QVariant lastIdentity() const;

    // Transactions. Every Connection on one physical connection shares its
    // one transaction (the physical connection keeps its state): a
    // Connection takes part from beginTransaction (joining a running one)
    // until its commit or any roll-back; the physical commit comes with the
    // last participant's commit, and a roll-back ends it for all.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;          // this Connection takes part
    bool transactionRunning() const;     // a transaction runs, whoever began it

    // Savepoints inside the running transaction (throws DbError when none
    // runs). Rolling back to one undoes only what ran after it, ends the
    // savepoints set after it and takes back a failure mark set since; the
    // transaction goes on. An id no longer open is ignored (false).
    int savepoint();
    bool releaseSavepoint(int id);
    bool rollbackToSavepoint(int id);
    int savepointDepth() const;

    // A failure the program caught inside the running transaction: marked,
    // the transaction is not to be committed (the program's services roll
    // it back instead). No effect outside a transaction; a roll-back or
    // commit clears it.
    void markTransactionFailed();
    bool transactionFailed() const;

    // The backend statements a T-SQL text becomes (for logs and tests).
    QStringList translate(const QString& tsql);

    // An exclusive lock by name within the current database: while it is held,
    // every other process that reaches the same database (on any machine, for
    // a server) and every other holder in this process is refused. PostgreSQL:
    // an advisory lock of the server session; SQLite: a lock file beside the
    // database files. It lasts until unlock or the end of the process; it is
    // no part of any transaction. True when taken.
    bool tryLock(const QString& name);
    void unlock(const QString& name);
    // Forgets the catalogue read so far (tables, columns, indexes): another
    // process may have changed the schema (what it did under a named lock).
    void refreshSchema();

    bool databaseExists(const QString& name);
    QStringList tableNames();            // of the current database, declared case
    bool tableExists(const QString& table);
    // Backup of one database to a file and its restore (replacing it).
    void backupDatabase(const QString& database, const QString& file);
    void restoreDatabase(const QString& database, const QString& file);

    // The indexes of a table ("T", "dbo.T" or "DB.dbo.T") ordered by name,
    // read from the catalogue once and kept with the table's columns until the
    // schema changes. Not logged: it is the layer's own reading. Empty for a
    // table that does not exist.
    QList<IndexInfo> indexes(const QString& table);

    // A statement in the backend's own SQL, run as written (no translation);
    // the number of changed rows. For what T-SQL cannot say (triggers and
    // functions of the backend). Logged like any other.
    qint64 execNative(const QString& sql, const QVariantList& params = {});

    struct State;

private:
    Connection();
    // Throws std::logic_error on a thread other than the one that opened the connection.
    void checkThread() const;
    void runStatement(const TranslatedStatement& st, const QString& tsql, const QVariantList& params, Result* result,
                      std::unique_ptr<Cursor>* cursor, RowSink* sink = nullptr);
    Result execInto(const QString& tsql, const QVariantList& params, RowSink* sink);
    Result execTranslated(const QString& tsql, const QVariantList& params, RowSink* sink,
                          std::shared_ptr<const Translation> t);
    Result execReadOnlyInto(const QString& tsql, const QVariantList& params, RowSink* sink, const QString& database,
                            const ReadLimits* limits = nullptr);
    bool execBatchTogether(const QList<BatchStatement>& statements,
                           const QList<std::shared_ptr<const Translation>>& translations, QList<Result>& results);
    // The held writes (holdWrites): sent now, or with the commit (savepoint 0)
    // or the release of a savepoint; the latter answers false when they did
    // not end it (they then ran before it, or there were none).
    void sendHeld();
    bool endWithHeld(int savepointId);

    std::shared_ptr<const Translation> translation(const QString& tsql);

    std::shared_ptr<Physical> m_phys;
    std::unique_ptr<State> m_state;
};

// How many transactions are open on the physical connections of the calling
// thread: those of every Connection it opened, whatever their name, database
// or data source. Whatever waits on a person while it is not 0 holds what
// other users' writes wait on (a watch of the tests asks it).
int OpenTransactionsOnThisThread();

}  // namespace db
