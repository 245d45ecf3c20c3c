// Company databases: their names, the connection parameters and strings, the
// switch of the connections to a company, the alternative connection and the
// creation of a database.
#include "components/RegistroConexiones.h"
#include "components/QZLComponents.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>

// Derives each company's database name from the model alias and uses it to point the program's
// connections at that company. CambioEmpresa is the entry point: it obtains a company code, has
// ActivarBaseDatosEmpresa reopen Database and ADOConnection, and only then stores the code in
// CodigoEmpresaActual. The alternative pair, DatabaseAlt and ADOConnectionAlt, is reopened
// separately, so a query or table can read another company while the main pair stays put. Both
// paths build their parameters from the startup settings, and a connection is closed before its
// parameters change.
QString TfGENEINIC::DatabaseNameEmpresa(int CodEmpresa) const
{
    const QString modelo = StartupSettings().AliasBaseDatosModelo;
    // Company 0 has no number of its own and gets the bare model alias: with the alias "M",
    // company 0 gives "M" and company 3 gives "M3".
    return CodEmpresa == 0 ? modelo : modelo + QString::number(CodEmpresa);
}

QString TfGENEINIC::DatabaseNameTabla(const QString& NombreTabla) const
{
    return EsTablaBDGeneral(NombreTabla) ? DatabaseGeneral->DatabaseName() : Database->DatabaseName();
}

QString TfGENEINIC::GetFullAPPLICATIONNAME(const QString& Prefijo) const
{
    // The underscore is added even when the prefix is empty; a prefix "X" and an executable
    // /opt/app/prog give "X_prog".
    return Prefijo + QLatin1Char('_') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString TfGENEINIC::GetADOConnectionString(const QString& NombreDatabase, const QString& NombreServidor) const
{
    const TStartupSettings& st = StartupSettings();
    // "Database" is the company's database even while the company connection
    // is on the general one (company 0).
    const bool empresa = NombreDatabase.isEmpty() || NombreDatabase == QLatin1String("Database");
    TDatosCadenaConexion d;
    d.Proveedor = st.ProviderMSSQL;
    d.AutenticacionWindows = st.AutenticacionWindows;
    d.Usuario = st.CodigoUsuarioSQL;
    d.Clave = st.ClaveUsuarioSQL;
    // An empty name or "Database" follows CodigoEmpresaActual, so the result depends on when it is
    // asked for. Other names are resolved by the connection registry.
    d.BaseDatos = empresa ? DatabaseNameEmpresa(CodigoEmpresaActual) : RegistroConexiones().NombreBaseDatos(NombreDatabase);
    d.Servidor = NombreServidor.isEmpty() ? st.NombreServidorSQL : NombreServidor;
    d.Aplicacion = GetFullAPPLICATIONNAME() + QLatin1Char('|') + CodigoUsuarioActual;
    return CadenaConexionADO(d);
}

// Returns NAME=value lines for one database; only DATABASE NAME depends on the argument, the rest
// comes from the startup settings and the current user. HOST NAME carries the SQL user code, not
// the name of the computer.
QStringList TfGENEINIC::ParametrosConexion(const QString& NombreBaseDatos) const
{
    const TStartupSettings& st = StartupSettings();
    return {QStringLiteral("SERVER NAME=") + st.NombreServidorSQL,
            QStringLiteral("DATABASE NAME=") + NombreBaseDatos,
            QStringLiteral("USER NAME=") + st.CodigoUsuarioSQL,
            QStringLiteral("HOST NAME=") + st.CodigoUsuarioSQL,
            QStringLiteral("APPLICATION NAME=") + GetFullAPPLICATIONNAME() + QLatin1Char('|') + CodigoUsuarioActual,
            QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SCHEMA CACHE SIZE=8"),
            QStringLiteral("LANGDRIVER="),
            QStringLiteral("SQLQRYMODE="),
            QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("SCHEMA CACHE TIME=-1"),
            QStringLiteral("PASSWORD=") + st.ClaveUsuarioSQL,
            QStringLiteral("DRIVER NAME=") + st.ProviderMSSQL,
            QStringLiteral("AUTENTICACION WINDOWS=") + (st.AutenticacionWindows ? QStringLiteral("SI") : QStringLiteral("NO"))};
}

// Tries a connection with the same parameters ActivarBaseDatosEmpresa will use and keeps nothing
// of it. It returns no value, so a failure can reach the caller only as an exception. The base
// name must be chosen by the same rule as there, or the test would cover a different database.
void TfGENEINIC::ComprobarBaseDatosEmpresa(int CodEmpresa) const
{
    const QString base = CodEmpresa != 0 ? DatabaseNameEmpresa(CodEmpresa) : StartupSettings().AliasBaseDatosGeneral;
    db::Connection::open(ConstruirCadenaConexion(TStringList(ParametrosConexion(base))));
}

void TfGENEINIC::ActivarBaseDatosEmpresa(int CodEmpresa)
{
    const TStartupSettings& st = StartupSettings();
    const QString base = CodEmpresa != 0 ? DatabaseNameEmpresa(CodEmpresa) : st.AliasBaseDatosGeneral;
    // The database is opened before the one in use is let go: one that
    // cannot be opened leaves the connections where they were.
    ComprobarBaseDatosEmpresa(CodEmpresa);
    Database->SetFormatoFechaSQL(st.FormatoFechaSQL);
    Database->Close();
    Database->SetParams(TStringList(ParametrosConexion(base)));
    Database->KeepConnection = true;
    Database->Open();
    // The isolation level belongs to the session, so it has to be sent again after each Open; sent
    // earlier, it would be lost with the closed connection.
    ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + st.NivelAislamientoTransaccionesMSSQL,
        QStringLiteral("Database"), QString());
    NivelCompatibilidad = ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SELECT compatibility_level FROM sys.databases   WHERE name =  ") + db::QuoteSqlString(base),
        QStringLiteral("Database"), QString());
    ADOConnection->Close();
    ADOConnection->SetSqlDateFormat(st.FormatoFechaSQL);
    // The name is built from CodEmpresa and not asked for as "Database", because CambioEmpresa has
    // not yet updated CodigoEmpresaActual and "Database" would still mean the previous company.
    ADOConnection->SetConnectionString(GetADOConnectionString(DatabaseNameEmpresa(CodEmpresa), st.NombreServidorSQL));
    ADOConnection->Open();
    // The handles are taken once both connections are open, since the pair must describe the new
    // connections and not the closed ones.
    ParDatabase = {Database->Handle(), ADOConnection->Handle()};
}

// A code of -1 selects a database by its name under the model's alias: (-1, "X") opens X. With the
// model alias "M", (3, "") opens M3.
void TfGENEINIC::ActivarBaseDatosAltEmpresa(int CodEmpresa, const QString& NombreBaseDatos)
{
    const TStartupSettings& st = StartupSettings();
    DatabaseAlt->SetFormatoFechaSQL(st.FormatoFechaSQL);
    const QString nombre = NombreBaseDatos.isEmpty() ? DatabaseNameEmpresa(CodEmpresa) : NombreBaseDatos;
    // When the alternative connection is already open on the wanted database, neither it nor
    // ADOConnectionAlt is reopened, so repeated calls for one company cost little.
    if (DatabaseAlt->Connected() && DatabaseAlt->DatabaseName() == nombre)
        return;
    const QString alias = CodEmpresa == -1 ? st.AliasBaseDatosModelo : DatabaseNameEmpresa(CodEmpresa);
    const QString base = CodEmpresa == -1 ? nombre : DatabaseNameEmpresa(CodEmpresa);
    DatabaseAlt->Close();
    DatabaseAlt->SetParams(TStringList(ParametrosConexion(base)));
    DatabaseAlt->SetAliasName(alias);
    DatabaseAlt->SetDatabaseName(base);
    DatabaseAlt->SetTransIsolation(tiReadCommitted);
    DatabaseAlt->KeepConnection = true;
    DatabaseAlt->Open();
    ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + st.NivelAislamientoTransaccionesMSSQL,
        QStringLiteral("DatabaseAlt"), QString());
    ADOConnectionAlt->Close();
    ADOConnectionAlt->SetSqlDateFormat(st.FormatoFechaSQL);
    ADOConnectionAlt->SetConnectionString(GetADOConnectionString(base, st.NombreServidorSQL));
    ADOConnectionAlt->Open();
    ParDatabaseAlt = {DatabaseAlt->Handle(), ADOConnectionAlt->Handle()};
}

// Points a query or a table at the alternative connection, opening it first if needed. A null
// pointer or an object of another class is ignored before any connection is touched. Company 0
// here means the current company, not the model database.
void TfGENEINIC::AsignarDatabaseNameAlternativo(QObject* Tabla, int CodEmpresa)
{
    auto* query = qobject_cast<TQZLQuery*>(Tabla);
    auto* tabla = qobject_cast<TQZLTable*>(Tabla);
    if (!query && !tabla)
        return;
    ActivarBaseDatosAltEmpresa(CodEmpresa != 0 ? CodEmpresa : CodigoEmpresaActual, QString());
    // The name is read back after the activation, so it is that of the database really selected;
    // the question mark goes in front, as in "?M3".
    const QString nombre = QLatin1Char('?') + DatabaseAlt->DatabaseName();
    if (query)
        query->SetDatabaseName(nombre);
    else
        tabla->SetDatabaseName(nombre);
}

void TfGENEINIC::CambioEmpresa()
{
    QVariant resultado;
    Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("EMPRESA"), QString(), QString(), resultado);
    if (resultado.isNull()) {
        CodigoEmpresaActual = 0;
        return;
    }
    // The search may answer with a list or a single value; only the first element counts. An empty
    // list, or a value that is not a number, converts to 0, which activates the general database.
    const QVariant primero = resultado.typeId() == QMetaType::QVariantList ? resultado.toList().value(0) : resultado;
    // A company whose database cannot be opened is not entered: the program
    // stays on the one it works on, and the caller is told why.
    ActivarBaseDatosEmpresa(primero.toInt());
    // Assigned last on purpose: an exception from the activation skips this line and the previous
    // code stays in force.
    CodigoEmpresaActual = primero.toInt();
}

// Creates the database and then configures it, all through the master connection, stopping at the
// first statement that fails. An empty text from EjecutarSentenciaADOSQL means success; anything
// else is shown to the user as the reason.
bool TfGENEINIC::CreacionBaseDatosOK(const QString& NombreBD)
{
    const TStartupSettings& st = StartupSettings();
    const QString master = QStringLiteral("master");
    QString error = ServiciosSQLPrograma().EjecutarSentenciaADOSQL(QStringLiteral("USE master CREATE DATABASE ") + NombreBD
                                                              + QStringLiteral("  COLLATE ") + st.NombreIntercalacionMSSQL,
                                                          master, QString());
    if (!error.isEmpty()) {
        MensajeError(QStringLiteral("¡Imposible crear la base de datos ") + NombreBD + QStringLiteral("!. Motivo:") + error);
        return false;
    }
    // The compatibility level is 80 for SQL Server 2000 and 90 for any other version text,
    // including an empty one.
    const QString nivel =
        VersionSQLServer.contains(QLatin1String("Microsoft SQL Server 2000")) ? QStringLiteral("80") : QStringLiteral("90");
    for (const QString& sentencia :
         {QStringLiteral("USE master EXEC sp_dbcmptlevel ") + NombreBD + QStringLiteral(", ") + nivel,
          QStringLiteral("USE master ALTER DATABASE ") + NombreBD + QStringLiteral(" SET RECOVERY SIMPLE")}) {
        error = ServiciosSQLPrograma().EjecutarSentenciaADOSQL(sentencia, master, QString());
        if (!error.isEmpty()) {
            MensajeError(QStringLiteral("¡Error configurando la base de datos ") + NombreBD + QStringLiteral("!. Motivo:")
                         + error);
            // By now the database exists, so false from here means it was created but not fully
            // configured; it is not dropped.
            return false;
        }
    }
    return true;
}

// Code 0 creates the model database itself, because the name comes from DatabaseNameEmpresa.
bool TfGENEINIC::CreacionBDEmpresaOK(int CodEmpresa) { return CreacionBaseDatosOK(DatabaseNameEmpresa(CodEmpresa)); }
