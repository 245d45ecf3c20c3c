#pragma once
// The class library's ADO components over our database layer: a connection
// component (TADOConnection) and a query dataset (TCustomADODataSet,
// TADOQuery) whose rows are read through db::Connection and whose changes
// are written back to the base table by key with parameterised statements.
//
// Writing back, as ADO's client cursor does: an insert names the columns the
// program set (the server fills the others and the identity, which is read
// back with the row); an update sets the changed columns WHERE the key has
// its old values AND, by UpdateCriteria, the changed columns still hold the
// values read (the default), so an update of a row another user changed or
// deleted meanwhile fails with "Record/Key Deleted ..." instead of
// overwriting it; a delete removes the row by its old key and fails the same
// way when the row is gone. The base table and its key come from
// UpdateTableName / UpdateKeyFields, or from a single-table SELECT and the
// table's primary key in the catalog.
#include "platform/core/StringList.h"
#include "platform/data/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace db {
class Connection;
}

class TCustomADODataSet;

enum TIsolationLevel { ilUnspecified, ilChaos, ilReadUncommitted, ilBrowse, ilCursorStability, ilReadCommitted,
                       ilRepeatableRead, ilSerializable, ilIsolated };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
// Which columns an update compares besides the key.
enum TUpdateCriteria { ucKeyOnly, ucChangedColumns, ucAllColumns };

using TADOConnectionEvent = std::function<void(QObject* Connection)>;

class TADOConnection : public QObject {
    Q_OBJECT
public:
    explicit TADOConnection(QObject* owner = nullptr);
    ~TADOConnection() override;

    // The ADO connection string; a new one takes effect at the next Open.
    const QString& ConnectionString() const { return m_connectionString; }
    void SetConnectionString(const QString& text) { m_connectionString = text; }
    bool Connected() const { return m_connection != nullptr; }
    void SetConnected(bool connected);
    // Opens the connection (db::DbError when it cannot).
    void Open();
    // Closes the connection and every dataset using it.
    void Close();
    bool LoginPrompt = false;
    bool KeepConnection = true;
    int CommandTimeout = 30;
    int ConnectionTimeout = 15;
    TIsolationLevel IsolationLevel() const { return m_isolation; }
    void SetIsolationLevel(TIsolationLevel level);
    // The SQL date format of the literals written for this connection.
    const QString& SqlDateFormat() const { return m_dateFormat; }
    void SetSqlDateFormat(const QString& format);

    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;
    // Runs one statement; the rows it changed.
    qint64 Execute(const QString& sql, const QVariantList& params = {});

    // The open connection (none while closed).
    db::Connection* Handle() const { return m_connection.get(); }
    QList<TCustomADODataSet*> DataSets() const;

    TADOConnectionEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

    void registerDataSet(TCustomADODataSet* ds);
    void unregisterDataSet(TCustomADODataSet* ds);

private:
    void applyIsolation();
    QString m_connectionString;
    std::unique_ptr<db::Connection> m_connection;
    TIsolationLevel m_isolation = ilReadCommitted;
    QString m_dateFormat;
    QList<TCustomADODataSet*> m_dataSets;
};

// A parameter of a statement, named as the statement names it (":Codigo").
struct TParameter {
    QString Name;
    QVariant Value;
};

class TParameters {
public:
    int Count() const { return m_items.size(); }
    TParameter& Items(int index);
    TParameter* FindParam(const QString& name);
    // "Parameter 'X' not found" when the statement has no such parameter.
    TParameter& ParamByName(const QString& name);
    void Clear() { m_items.clear(); }
    // The parameters a statement names, keeping the values of those already known.
    void ParseSQL(const QString& sql);
    // The values in the order the statement names them (a name used twice, twice).
    QVariantList ValuesFor(const QString& sql) const;

private:
    QList<TParameter> m_items;
};

class TCustomADODataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TCustomADODataSet(QObject* owner = nullptr);
    ~TCustomADODataSet() override;

    TADOConnection* Connection() const { return m_connection; }
    void SetConnection(TADOConnection* connection);
    // A connection string of the dataset's own, used when it has no Connection.
    const QString& ConnectionString() const { return m_ownConnectionString; }
    void SetConnectionString(const QString& text);
    const QString& CommandText() const { return m_commandText; }
    void SetCommandText(const QString& text) { m_commandText = text; }
    TParameters& Parameters() { return m_parameters; }
    TADOLockType LockType() const { return m_lockType; }
    void SetLockType(TADOLockType lockType);
    int CommandTimeout = 30;
    // Decimal columns as ftBCD fields (true, the class library's default) or ftFloat.
    bool EnableBCD = true;
    TUpdateCriteria UpdateCriteria = ucChangedColumns;
    // The table changes are written to and its key (";"-list); found from
    // the statement and the catalog when empty.
    QString UpdateTableName;
    QString UpdateKeyFields;
    // Open reads the rows through the connection's read-only run
    // (db::Connection::execReadOnly): nothing the statement does to data
    // survives, and a text of several statements is refused. For texts a
    // user typed.
    bool ReadOnlyRun = false;

    // Re-runs the statement; the cursor goes to the first record.
    void Requery();
    // The connection statements run on (the Connection's, or the own one,
    // opened when needed); "Missing Connection or ConnectionString" when none.
    db::Connection& ActiveConnection();
    // The rows of a statement as a record set (for subclasses that read
    // blocks of rows and hand them to ReplaceRecords).
    TRecordSetPtr ReadRecords(const QString& sql, const QVariantList& params = {});

    // Learns the base table and its key without raising (a failure is
    // reported when a change is tried); true when changes can be written back.
    // Bookmarks then carry the key, so they find their record after a re-read.
    bool FindUpdateKey();

    // The connection component closes its datasets when it closes.
    void connectionClosing();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    bool GetCanModify() const override;
    void PrepareModify() override;
    // The statement text Open runs (CommandText here, SQL for a query).
    virtual QString StatementText() const { return m_commandText; }

private:
    struct UpdateTarget;
    void resolveUpdateTarget();
    QString whereKey(const QVariantList& values, QVariantList& params) const;
    QPointer<TADOConnection> m_connection;
    QString m_ownConnectionString;
    std::unique_ptr<db::Connection> m_own;
    QString m_commandText;
    TParameters m_parameters;
    TADOLockType m_lockType = ltOptimistic;
    std::unique_ptr<UpdateTarget> m_target;
};

class TADOQuery : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOQuery(QObject* owner = nullptr);
    TStringList SQL;
    // Parameters are read from SQL (":name") when the query opens or runs.
    bool ParamCheck = true;
    bool Prepared = false;
    // Runs SQL as a statement without rows; the rows it changed.
    qint64 ExecSQL();
    // Rows changed by the last ExecSQL.
    qint64 RowsAffected() const { return m_rowsAffected; }

protected:
    QString StatementText() const override { return SQL.Text(); }
    void InternalOpen() override;

private:
    qint64 m_rowsAffected = -1;
};
