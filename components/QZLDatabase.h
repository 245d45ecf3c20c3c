#pragma once
// The suite's named connection: configured by keyword parameters (server,
// database, user, password, Windows authentication, provider) mirrored in
// Params, which it turns into the ADO connection string. The framework's
// service form holds them ("Database", "DatabaseGeneral", "DatabaseAlt") and
// registers them with the connection registry (RegistroConexiones.h); tables
// and queries find theirs by name among the registered ones
// (TQZLDatabase::ResolverConexion). A destroyed connection leaves the registry.
#include "platform/core/StringList.h"
#include "platform/data/ADODB.h"

enum TTransIsolation { tiReadCommitted, tiDirtyRead, tiRepeatableRead };

class TQZLDatabase : public TADOConnection {
    Q_OBJECT
public:
    explicit TQZLDatabase(QObject* owner = nullptr);
    ~TQZLDatabase() override;

    const QString& AliasName() const { return fAliasName; }
    void SetAliasName(const QString& value);
    const QString& SessionName() const { return fSessionName; }
    void SetSessionName(const QString& value) { fSessionName = value; }
    const QString& DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString& value);
    const QString& DriverName() const { return fDriverName; }
    void SetDriverName(const QString& value);
    const QString& ServerName() const { return fServerName; }
    void SetServerName(const QString& value);
    const QString& UserName() const { return fUserName; }
    void SetUserName(const QString& value);
    const QString& HostName() const { return fHostName; }
    void SetHostName(const QString& value);
    const QString& Password() const { return fPassword; }
    void SetPassword(const QString& value);
    const QString& AutenticacionWindows() const { return fAutenticacionWindows; }
    void SetAutenticacionWindows(const QString& value);
    TTransIsolation TransIsolation() const { return fTransIsolation; }
    void SetTransIsolation(TTransIsolation value);

    // The "KEY=value" lines. Every change goes through SetParams or
    // SetParamValue, which run the change handler (the properties follow the
    // lines and the connection string is built again).
    const TStringList& Params() const { return fParams; }
    void SetParams(const TStringList& params);
    void SetParamValue(const QString& key, const QString& value);

    // The date format of the SQL date literals written for this connection
    // (also the format the database reads them in).
    const QString& FormatoFechaSQL() const { return SqlDateFormat(); }
    void SetFormatoFechaSQL(const QString& format) { SetSqlDateFormat(format); }

    QString GetConnectionString() const;
    void StartTransaction() { BeginTrans(); }
    void Commit() { CommitTrans(); }
    void Rollback() { RollbackTrans(); }

    // How a table or query named `nombre` reaches its database: the
    // connection object it uses, or a connection string of its own (a name
    // beginning with "?" reaches that database on the server of "Database").
    struct Conexion {
        bool resolved = false;        // false: nothing was assigned (no owner chain)
        TQZLDatabase* connection = nullptr;
        QString connectionString;     // when it gets one of its own
    };
    static Conexion ResolverConexion(const QObject* component, const QString& nombre, bool paraTabla);
    // Points a table or query at the connection of that name. An error
    // (other than an access violation) is shown in a plain message box that
    // names the component's class ("TQZLTable", "TQZLQuery"); false when
    // nothing was assigned.
    static bool AsignarConexion(TADOQuery& dataset, const QString& nombre, bool paraTabla, const QString& clase);

private:
    void ParamsChange();
    void writeParam(const QString& key, const QString& value);

    QString fAliasName, fSessionName, fDatabaseName, fDriverName, fServerName, fUserName, fHostName, fPassword,
        fAutenticacionWindows;
    TStringList fParams;
    TTransIsolation fTransIsolation = tiReadCommitted;
    bool m_inChange = false;
};
