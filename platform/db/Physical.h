#pragma once
// The physical connection behind one or more Connection objects (internal to
// platform/db). A backend implements it; Connection does translation, logging
// and the bookkeeping of sessions and transactions on top.
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/TranslationCache.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <vector>
#include <QVector>

namespace db {

// The statement of Connection::execLimited while it is prepared and read:
// what it may read and the prefix of the aliases under which its
// translation reads a table through its allowed columns.
struct LimitedRead {
    const ReadLimits* limits = nullptr;
    QString maskPrefix;
    // When the run must have ended (its time bound after it began); unset:
    // no bound.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // What is left of the run's time, at least a millisecond (a backend that
    // bounds the statement on the server); zero without a bound.
    std::chrono::milliseconds timeLeft() const
    {
        if (!deadline)
            return std::chrono::milliseconds(0);
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        return std::max(left, std::chrono::milliseconds(1));
    }
};

class Physical : public SchemaSource {
public:
    explicit Physical(Dialect d) : m_dialect(d) {}
    ~Physical() override = default;

    Dialect dialect() const { return m_dialect; }

    // A backend statement: rows through a cursor when wantRows, else the
    // number of changed rows.
    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) = 0;
    // The same for a caller that reads every row before the connection runs
    // anything else: the backend may hand the rows over as they arrive rather
    // than holding the whole result first.
    virtual std::unique_ptr<Cursor> queryReadThrough(const QString& sql, const QVariantList& params)
    {
        return query(sql, params);
    }
    virtual qint64 execute(const QString& sql, const QVariantList& params) = 0;
    // One statement of the caller's runs between these, with what it brings
    // along (the databases it uses first, the statements that follow it):
    // its lock waits end at one deadline, the lock wait time after the first
    // of them began, however many locks it waits for.
    virtual void statementBegins() {}
    virtual void statementEnds() {}

    // Backend statements sent together (Connection::execBatch), all or
    // nothing: inside a transaction under one savepoint, outside one in a
    // transaction of their own. A backend that cannot send them together
    // answers false before running any, and the caller runs them one by one.
    // On a failure what the batch did is undone, failedAt names the item and
    // its error is thrown.
    struct BatchItem {
        QString sql;
        QVariantList params;
        bool rows = false;       // a query: its rows are answered
        bool identity = false;   // an INSERT into a table with an identity column
        const QStringList* writtenTables = nullptr;
    };
    struct BatchAnswer {
        std::unique_ptr<Cursor> rows;
        qint64 changed = 0;
        QVariant identity;       // the identity after the item (when asked and rows were inserted)
    };
    virtual bool executeBatch(const std::vector<BatchItem>& items, std::vector<BatchAnswer>& answers, int& failedAt)
    {
        return false;
    }

    // Writes of the running transaction sent in one trip with its end: the
    // commit (savepoint empty) or the release of a savepoint. A backend that
    // cannot answers false before running any. On a failure failedAt names
    // the refused item (-1: the end itself) and its error is thrown; what
    // the failure left is for the caller to undo. Only the bookkeeping
    // methods below call it.
    virtual bool executeWithEnd(const std::vector<BatchItem>& items, const QString& savepoint,
                                std::vector<BatchAnswer>& answers, int& failedAt)
    {
        return false;
    }

    virtual bool databaseExists(const QString& name) = 0;
    // Makes a database reachable by its name (SQLite: attaches its file).
    virtual void useDatabase(const QString& name) = 0;
    virtual void createDatabase(const QString& name, const QString& collation) = 0;
    virtual void dropDatabase(const QString& name) = 0;
    virtual QStringList tableNames(const QString& database) = 0;
    virtual void backup(const QString& database, const QString& file) = 0;
    // True when `file` is one the backend itself keeps its databases in (or
    // beside them): no backup may be written there.
    virtual bool keepsFile(const QString&) { return false; }
    // The longest ending the backend adds to a backup's name for files of its
    // own beside it when it reads the backup (SQLite: "-wal" and "-shm" of a
    // database kept in write-ahead mode): a name that leaves no room for it
    // would make a backup that cannot be restored.
    virtual int backupNameRoom() const { return 0; }
    virtual void restore(const QString& database, const QString& file) = 0;
    virtual QString version() const = 0;
    virtual void setIsolation(const QString& level) = 0;
    // The identity given to the last row inserted into the table (null when none).
    virtual QVariant identityAfterInsert(const QString& database, const QString& table) = 0;

    // Sessions of the registry (master database).
    virtual int registerSession(const QString& database, const QString& program, const QString& user) = 0;
    virtual void unregisterSession(int spid) = 0;
    virtual void sessionDatabase(int spid, const QString& database) = 0;

    // Named locks of Connection::tryLock; key is "database\tname". True when
    // taken; false when another process holds it.
    virtual bool tryNamedLock(const QString& key) = 0;
    virtual void releaseNamedLock(const QString& key) = 0;
    // The named locks this process holds (one holder each).
    QSet<QString> heldLocks;

    // The transaction of the physical connection. Every Connection on it
    // shares it, so this is the one place that knows whether a transaction
    // runs, who takes part, its open savepoints and whether it was marked
    // failed; Connection and the program's services only ask it.
    class Transaction {
    public:
        bool running() const { return !m_participants.isEmpty(); }
        bool joined(const void* who) const { return m_participants.contains(who); }
        bool failed() const { return m_failed; }
        int savepoints() const { return int(m_savepoints.size()); }
        int participants() const { return int(m_participants.size()); }
        bool hasSavepoint(int id) const
        {
            for (const Savepoint& s : m_savepoints)
                if (s.id == id)
                    return true;
            return false;
        }

    private:
        friend class Physical;
        struct Savepoint {
            int id;
            bool failedBefore;  // the mark as it was when the savepoint was set
        };
        QSet<const void*> m_participants;  // the Connections that began and have not ended
        QVector<Savepoint> m_savepoints;    // innermost last
        bool m_failed = false;
        int m_lastId = 0;
        // The schema changed while it ran: undoing it makes what is known of
        // the schema stale. Undoing one that changed nothing leaves it good.
        bool m_schemaChanged = false;
    };
    const Transaction& transaction() const { return m_transaction; }

    // Begins (or joins) the transaction for a participant. The physical
    // transaction begins with the first participant and is committed when the
    // last one commits; a roll-back by any ends it for all.
    void begin(const void* who);
    void commit(const void* who);
    void rollback();
    // A read-only run (Connection::execReadOnly) begins a transaction of its
    // own with this, and ends it, or its savepoint in a running one, with
    // keepSchema set: a run that could change nothing leaves the schema
    // knowledge and prepared statements as they were.
    void beginReadOnly(const void* who);
    void rollback(bool keepSchema);
    bool rollbackToSavepoint(int id, bool keepSchema);
    // The work from here to the end of the transaction or of the innermost
    // savepoint may not write (on) / may again (off). A backend that needs no
    // undoing (a read-only transaction ends with its roll-back) ignores off.
    virtual void readOnly(bool on) = 0;
    // A savepoint inside the running transaction; its id releases it or rolls
    // back to it (also ending every savepoint set after it). Rolling back
    // restores the failure mark as it was when the savepoint was set. An id
    // no longer open is ignored (false).
    int savepoint();
    bool releaseSavepoint(int id);
    // The same, the backend's release travelling with whatever is sent next
    // (a backend that cannot, at once).
    bool releaseSavepointLater(int id);
    bool rollbackToSavepoint(int id);
    void markFailed();
    static QString savepointName(int id);
    // The commit of the last participant, or the release of a savepoint, with
    // writes that travel with it (executeWithEnd). False when the backend
    // cannot send them together (nothing ran) or, for the commit, when `who`
    // is not the last participant.
    bool commitWith(const void* who, const std::vector<BatchItem>& items, std::vector<BatchAnswer>& answers,
                    int& failedAt);
    bool releaseSavepointWith(int id, const std::vector<BatchItem>& items, std::vector<BatchAnswer>& answers,
                              int& failedAt);

    // Writes a Connection handed over to travel with the transaction's next
    // end (Connection::holdWrites): translated, not yet sent. A roll-back
    // drops them.
    struct HeldWrites {
        const Connection* owner = nullptr;
        QList<BatchStatement> statements;
        QList<std::shared_ptr<const Translation>> translations;
    };
    HeldWrites held;

    // Maps a backend error of the last operation to DbError (throws).
    // writtenTables helps name a missing table as the statement wrote it.

    // Schema knowledge, cached until a schema change.
    std::shared_ptr<const TableInfo> tableInfo(const QString& database, const QString& table) override;
    // The indexes of a table (Connection::indexes), cached alike.
    QList<IndexInfo> indexes(const QString& database, const QString& table);
    void schemaChanged();
    // Only tables were created ("database\ttable"): what is known of the
    // other tables stays.
    void tablesCreated(const QStringList& tables);
    // What another process may have changed since this one last looked: the
    // schema is forgotten unless the backend's mark of it is the one seen then.
    void refreshSchema();

    // The translations of one context; the reference stays valid while the
    // physical connection lives.
    TranslationCache& cache(const QString& contextKey) { return m_caches[contextKey]; }

    // The tables of the statement running, as written (to name a missing one).
    QStringList writtenTables;
    // Set while the statement of a read under limits is prepared and its rows
    // read (nothing else runs then): the backend lets it read only what the
    // limits allow (SQLite: its authorizer; PostgreSQL: the statement's plan
    // read first), else ReadDenied.
    const LimitedRead* limitedRead = nullptr;

    // The SQL Server names and types given to a backend statement's result
    // columns, kept by its text until a schema change: naming them again on
    // every key search cost more than the search.
    struct ColumnNaming {
        QList<Column> backend;  // the columns as the backend described them
        QStringList tables;
        QList<OutputName> outputs;
        QList<Column> named;
        QVector<bool> dates;
    };
    std::shared_ptr<const ColumnNaming> columnNaming(const QString& sql) const { return m_namings.value(sql); }
    void keepColumnNaming(const QString& sql, std::shared_ptr<const ColumnNaming> naming);

protected:
    // Statements the backend keeps prepared that a schema change may have
    // made stale (schemaChanged drops them).
    virtual void dropPreparedStatements() {}

    // Raw transaction control of the backend; the bookkeeping above calls them.
    virtual void rawBegin() = 0;
    // A transaction that will only read: the backend may take fewer locks.
    virtual void rawBeginReadOnly() { rawBegin(); }
    virtual void rawCommit() = 0;
    virtual void rawRollback() = 0;
    virtual void rawSavepoint(const QString& name) = 0;
    virtual void rawReleaseSavepoint(const QString& name) = 0;
    virtual void rawReleaseSavepointLater(const QString& name) { rawReleaseSavepoint(name); }
    virtual void rawRollbackToSavepoint(const QString& name) = 0;

    virtual std::shared_ptr<const TableInfo> loadTableInfo(const QString& database, const QString& table) = 0;
    // The keys of one table (empty when the database or the table is not
    // there), by the catalogue's names, in name and key order. Each backend
    // reads its own catalogue for that one table: the SYSINDEXES views list
    // every index and column of the database before the table's are picked,
    // and tables are opened often enough for that to show.
    virtual QList<IndexInfo> loadIndexes(const QString& database, const QString& table) = 0;
    // For each database in use (by its name in lower case), a text that
    // changes whenever its schema does; empty when the backend cannot tell.
    virtual QHash<QString, QByteArray> schemaMarks() { return {}; }

private:
    void forgetTranslations();

    Dialect m_dialect;
    QHash<QString, std::shared_ptr<const TableInfo>> m_tables;
    QHash<QString, QList<IndexInfo>> m_indexes;
    std::map<QString, TranslationCache> m_caches;
    QHash<QString, std::shared_ptr<const ColumnNaming>> m_namings;
    Transaction m_transaction;
    QHash<QString, QByteArray> m_schemaMarks;  // as refreshSchema last read them
};

// Opens (or shares) the physical connection of a connection string.
std::shared_ptr<Physical> OpenSqlitePhysical(const ConnectionString& cs);
std::shared_ptr<Physical> OpenPgPhysical(const ConnectionString& cs);

// SQL Server-like errors shared by the backends.
[[noreturn]] void ThrowMissingObject(const QString& name, const QStringList& writtenTables, const QString& backendMsg);
[[noreturn]] void ThrowDuplicateKey(const QString& table, const QString& constraint, const QString& backendMsg);

// "master" for the system databases (and for no name).
QString SystemDatabaseAlias(const QString& name);

// Value conversion of a stored date-time text.
QVariant DateTimeFromStored(const QVariant& v);

}  // namespace db
