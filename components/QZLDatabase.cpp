/*
 * Keeps a connection's settings twice, as KEY=value lines and as string fields, and builds the ADO
 * connection string from the lines. Setters and line edits meet in ParamsChange, which brings the
 * fields level with the lines and then hands the string to the base class. The static half serves
 * tables and queries: ResolverConexion searches the registered connections by name, and
 * AsignarConexion applies the outcome to the data set.
 */
#include "components/QZLDatabase.h"

#include "platform/core/Interaction.h"

#include "components/RegistroConexiones.h"
#include "components/QZLComponents.h"
#include "platform/db/ConnectionString.h"


namespace {

const char* const kAlias = "ALIAS NAME";
const char* const kDatabase = "DATABASE NAME";
const char* const kDriver = "DRIVER NAME";
const char* const kServer = "SERVER NAME";
const char* const kUser = "USER NAME";
const char* const kHost = "HOST NAME";
const char* const kPassword = "PASSWORD";
const char* const kWindows = "AUTENTICACION WINDOWS";

}  // namespace

TQZLDatabase::TQZLDatabase(QObject* owner) : TADOConnection(owner)
{
    // Seeds the lines directly, without ParamsChange, so no connection string is set yet. The
    // Windows authentication key has no line until one is written.
    for (const char* key : {kAlias, kDatabase, kDriver, kServer, kUser, kHost, kPassword})
        fParams.Add(QLatin1String(key) + QLatin1Char('='));
    LoginPrompt = false;
}

// ResolverConexion dereferences the registered pointers, so a destroyed connection must not stay
// in the registry.
TQZLDatabase::~TQZLDatabase() { RegistroConexiones().Unregister(this); }

void TQZLDatabase::writeParam(const QString& key, const QString& value)
{
    // An unchanged line stops here, so setting the same value twice does not build the connection
    // string again.
    if (fParams.Values(key) == value)
        return;
    fParams.SetValue(key, value);
    ParamsChange();
}

void TQZLDatabase::SetAliasName(const QString& value)
{
    // The field goes first, so that ParamsChange finds field and line equal and does not call this
    // setter again. The other line-backed setters keep the same order.
    fAliasName = value;
    writeParam(QLatin1String(kAlias), value);
}

void TQZLDatabase::SetDatabaseName(const QString& value)
{
    fDatabaseName = value;
    writeParam(QLatin1String(kDatabase), value);
}

void TQZLDatabase::SetDriverName(const QString& value)
{
    fDriverName = value;
    writeParam(QLatin1String(kDriver), value);
}

void TQZLDatabase::SetServerName(const QString& value)
{
    fServerName = value;
    writeParam(QLatin1String(kServer), value);
}

void TQZLDatabase::SetUserName(const QString& value)
{
    fUserName = value;
    writeParam(QLatin1String(kUser), value);
}

void TQZLDatabase::SetHostName(const QString& value)
{
    fHostName = value;
    writeParam(QLatin1String(kHost), value);
}

void TQZLDatabase::SetPassword(const QString& value)
{
    fPassword = value;
    writeParam(QLatin1String(kPassword), value);
}

void TQZLDatabase::SetAutenticacionWindows(const QString& value)
{
    fAutenticacionWindows = value;
    writeParam(QLatin1String(kWindows), value);
}

void TQZLDatabase::SetTransIsolation(TTransIsolation value)
{
    fTransIsolation = value;
    SetIsolationLevel(value == tiDirtyRead        ? ilReadUncommitted
                      : value == tiRepeatableRead ? ilRepeatableRead
                                                  : ilReadCommitted);
}

void TQZLDatabase::SetParams(const TStringList& params)
{
    fParams = params;
    ParamsChange();
}

void TQZLDatabase::SetParamValue(const QString& key, const QString& value)
{
    // Unlike writeParam this makes no comparison, so the connection string is set again even for
    // an equal value.
    fParams.SetValue(key, value);
    ParamsChange();
}

void TQZLDatabase::ParamsChange()
{
    // The properties follow the lines, in the table's order; each setter
    // finds its line already holding the value and writes nothing back.
    struct Mirror {
        const char* key;
        QString TQZLDatabase::*field;
        void (TQZLDatabase::*set)(const QString&);
    };
    // A property backed by a line needs its entry here, or SetParams would change the line and
    // leave the field behind.
    static const Mirror mirrors[] = {
        {kAlias, &TQZLDatabase::fAliasName, &TQZLDatabase::SetAliasName},
        {kDatabase, &TQZLDatabase::fDatabaseName, &TQZLDatabase::SetDatabaseName},
        {kDriver, &TQZLDatabase::fDriverName, &TQZLDatabase::SetDriverName},
        {kServer, &TQZLDatabase::fServerName, &TQZLDatabase::SetServerName},
        {kUser, &TQZLDatabase::fUserName, &TQZLDatabase::SetUserName},
        {kHost, &TQZLDatabase::fHostName, &TQZLDatabase::SetHostName},
        {kPassword, &TQZLDatabase::fPassword, &TQZLDatabase::SetPassword},
        {kWindows, &TQZLDatabase::fAutenticacionWindows, &TQZLDatabase::SetAutenticacionWindows},
    };
    if (m_inChange)
        return;
    m_inChange = true;
    for (const Mirror& m : mirrors) {
        const QString v = fParams.Values(QLatin1String(m.key));
        if (v != this->*m.field)
            (this->*m.set)(v);
    }
    m_inChange = false;
    // Runs once, after the fields are level: with server and user both changed, two setters run
    // but one string is built.
    SetConnectionString(GetConnectionString());
}

QString TQZLDatabase::GetConnectionString() const { return ConstruirCadenaConexion(fParams); }

// The search runs in registry order and stops at the first hit. Say only "Database" is registered,
// holding Main, and the name is Stock: a table gets that connection object itself, while a query
// gets a string of its own, derived from that connection's with the database set to Stock. An
// empty name or QZLPDX gives both of them the object.
TQZLDatabase::Conexion TQZLDatabase::ResolverConexion(const QObject* component, const QString& nombre, bool paraTabla)
{
    Conexion r;
    // A component without an owner has no way up to the application: it
    // keeps no connection and nothing is said.
    if (!component || !component->parent())
        return r;
    const bool otraBase = nombre.startsWith(QLatin1Char('?'));
    TQZLDatabase *elegida = nullptr, *recordada = nullptr, *ultima = nullptr, *base = nullptr;
    for (TQZLDatabase* db : RegistroConexiones().Conexiones()) {
        ultima = db;
        if (otraBase) {
            // Takes the first registered connection, whatever its name; "?Stock" then becomes
            // database Stock in a string derived from it.
            base = db;
            break;
        }
        if (db->DatabaseName() == nombre) {
            elegida = db;
            break;
        }
        if (db->objectName() == QLatin1String("Database")) {
            recordada = db;
            if (nombre.isEmpty() || nombre == QLatin1String("QZLPDX")) {
                elegida = db;
                break;
            }
        }
    }
    if (paraTabla) {
        r.connection = elegida ? elegida : recordada;
        // This matters only when there is neither a match nor a "Database": the table then gets a
        // string based on the last connection registered.
        if (!otraBase)
            base = ultima;
    } else {
        r.connection = elegida;
        if (!otraBase && !elegida)
            base = recordada;
    }
    if (otraBase || !r.connection) {
        r.connection = nullptr;
        // Reached with an empty registry, or for a query with no match and no "Database"; resolved
        // stays false.
        if (!base)
            return r;
        QString baseDatos = nombre;
        baseDatos.remove(QLatin1Char('?'));
        r.connectionString =
            db::ConnectionString::parse(base->GetConnectionString()).withDatabase(baseDatos).toString();
    }
    r.resolved = true;
    return r;
}

bool TQZLDatabase::AsignarConexion(TADOQuery& dataset, const QString& nombre, bool paraTabla, const QString& clase)
{
    try {
        const Conexion c = ResolverConexion(&dataset, nombre, paraTabla);
        if (!c.resolved)
            return false;
        if (c.connection) {
            // The string is cleared before the object is set, and the reverse below, so the data
            // set is not left with both. An unresolved name has already returned with the data set
            // untouched.
            dataset.SetConnectionString(QString());
            dataset.SetConnection(c.connection);
        } else {
            dataset.SetConnection(nullptr);
            dataset.SetConnectionString(c.connectionString);
        }
        return true;
    } catch (const Exception& e) {
        if (e.Message.contains(QLatin1String("Access violation")))
            return false;
        MessageRequest m;
        m.kind = QStringLiteral("M");  // the plain message box
        m.text = QStringLiteral("Error en la asignación de la propiedad DatabaseName en el ") + clase + u' ' +
                 dataset.objectName() + QStringLiteral("\r\n") + QStringLiteral("Motivo: ") + e.Message;
        Interaction().message(m);
        return false;
    }
}
