// Company databases: their names, the connection parameters and strings, the
// switch of the connections to a company, the alternative connection and the
// creation of a database.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/MessageWrappers.h"
#include "genew/datamodule/helpers/SqlHelpers.h"
#include "genew/framework/Hooks.h"
#include "genew/framework/StartupSettings.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/SqlValues.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVariant>

// Turns a company code into a database name, and that name into connection parameters and strings
// built from the start-up settings. CambioEmpresa reads the chosen code and reopens the main pair
// of connections, one TQZLDatabase and one ADO, on that company; the alternative pair does the
// same for tables that must look at another one. Both switches close, set the parameters, open,
// set the isolation level and only then store the new handles. Database creation runs against
// master and reports its own errors.
QString TfGENEINIC::DatabaseNameEmpresa(int CodEmpresa) const
{
    const QString modelo = StartupSettings().AliasBaseDatosModelo;
    // With a model alias of GEN, company 3 gives GEN3 and company 0 gives GEN itself.
    return CodEmpresa == 0 ? modelo : modelo + QString::number(CodEmpresa);
}

QString TfGENEINIC::DatabaseNameTabla(const QString& NombreTabla) const
{
    // The name is read from the connection objects at the time of the call, so it is not a value
    // to keep across a change of connection.
    return EsTablaBDGeneral(NombreTabla) ? DatabaseGeneral->DatabaseName() : Database->DatabaseName();
}

QString TfGENEINIC::GetFullAPPLICATIONNAME(const QString& Prefijo) const
{
    // With the prefix X and an executable called prog.exe the result is X_prog.exe; an empty
    // prefix still leaves the underscore in front.
    return Prefijo + QLatin1Char('_') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Accepts a connection's component name, a real database name or a name marked with a question
// mark. An empty name, or "Database", means the database of the current company; an empty server
// means the one in the settings.
QString TfGENEINIC::GetADOConnectionString(const QString& NombreDatabase, const QString& NombreServidor) const
{
    const TStartupSettings& st = StartupSettings();
    const QString servidor = NombreServidor.isEmpty() ? st.NombreServidorSQL : NombreServidor;
    QString base;
    // The mark is tested first, so what follows it is taken literally: "?master" gives master, and
    // "?Database" would mean a database really called that, not the component.
    if (NombreDatabase.startsWith(QLatin1Char('?')))
        base = NombreDatabase.mid(1);
    else if (NombreDatabase == QLatin1String("DatabaseGeneral"))
        base = DatabaseGeneral->DatabaseName();
    else if (NombreDatabase == QLatin1String("DatabaseAlt"))
        base = DatabaseAlt->DatabaseName();
    else if (!NombreDatabase.isEmpty() && NombreDatabase != QLatin1String("Database"))
        base = NombreDatabase;
    else
        base = DatabaseNameEmpresa(CodigoEmpresaActual);
    // The user code travels after a bar in the application name, so the server's session list
    // shows both the program and its user.
    const QString aplicacion = GetFullAPPLICATIONNAME() + QLatin1Char('|') + CodigoUsuarioActual;
    QString cadena;
    // Integrated security takes the identity from the Windows session, so this form of the string
    // carries neither user nor password.
    if (st.AutenticacionWindows)
        cadena = QStringLiteral("Provider=") + st.ProviderMSSQL
                 + QStringLiteral(";Integrated Security=SSPI;Persist Security Info=False;") + QStringLiteral("Initial Catalog=")
                 + base + QStringLiteral(";Data Source=") + servidor + QStringLiteral(";") + QStringLiteral("Application Name=")
                 + aplicacion;
    else
        cadena = QStringLiteral("Provider=") + st.ProviderMSSQL + QStringLiteral(";Persist Security Info=False;User ID=")
                 + st.CodigoUsuarioSQL + QStringLiteral(";Password=") + st.ClaveUsuarioSQL + QStringLiteral(";")
                 + QStringLiteral("Connect Timeout=0;") + QStringLiteral("Initial Catalog=") + base
                 + QStringLiteral(";Data Source=") + servidor + QStringLiteral(";") + QStringLiteral("Application Name=")
                 + aplicacion;
    // Twelve characters are the full length of the name compared, so a provider with a suffix,
    // such as MSOLEDBSQL19.1, matches too, while plain MSOLEDBSQL does not. This generation of the
    // driver demands encryption by default, hence the explicit option.
    if (st.ProviderMSSQL.left(12) == QLatin1String("MSOLEDBSQL19"))
        cadena += QStringLiteral(";Use Encryption for Data=Optional;DataTypeCompatibility=80;MARS Connection=True");
    return cadena;
}

// Gives the TQZLDatabase side the same settings that GetADOConnectionString gives the ADO side, as
// NAME=value entries. A setting added to one usually has to be added to the other.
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

void TfGENEINIC::ActivarBaseDatosEmpresa(int CodEmpresa)
{
    const TStartupSettings& st = StartupSettings();
    // Code 0 stands for no company, and this connection then goes to the general database.
    const QString base = CodEmpresa != 0 ? DatabaseNameEmpresa(CodEmpresa) : st.AliasBaseDatosGeneral;
    Database->SetFormatoFechaSQL(st.FormatoFechaSQL);
    Database->Close();
    Database->SetParams(TStringList(ParametrosConexion(base)));
    Database->KeepConnection = true;
    Database->Open();
    // The isolation level belongs to the server session, so it is lost on Close and has to be sent
    // again after each Open.
    TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + st.NivelAislamientoTransaccionesMSSQL,
        QStringLiteral("Database"), QString());
    NivelCompatibilidad = TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT compatibility_level FROM sys.databases   WHERE name =  ") + db::QuoteSqlString(base),
        QStringLiteral("Database"), QString());
    ADOConnection->Close();
    ADOConnection->SetSqlDateFormat(st.FormatoFechaSQL);
    ADOConnection->SetConnectionString(GetADOConnectionString(DatabaseNameEmpresa(CodEmpresa), st.NombreServidorSQL));
    ADOConnection->Open();
    // Taken after both connections are open again, because handles read earlier would belong to
    // the sessions just closed.
    ParDatabase = {Database->Handle(), ADOConnection->Handle()};
}

void TfGENEINIC::ActivarBaseDatosAltEmpresa(int CodEmpresa, const QString& NombreBaseDatos)
{
    const TStartupSettings& st = StartupSettings();
    DatabaseAlt->SetFormatoFechaSQL(st.FormatoFechaSQL);
    const QString nombre = NombreBaseDatos.isEmpty() ? DatabaseNameEmpresa(CodEmpresa) : NombreBaseDatos;
    // Already open on the wanted database: leaving here avoids closing a connection that tables or
    // queries may be using.
    if (DatabaseAlt->Connected() && DatabaseAlt->DatabaseName() == nombre)
        return;
    // Code -1 means a database named by the caller. With the alias GEN, code -1 and the name OTRA
    // give alias GEN and database OTRA; code 5 gives GEN5 for both.
    const QString alias = CodEmpresa == -1 ? st.AliasBaseDatosModelo : DatabaseNameEmpresa(CodEmpresa);
    const QString base = CodEmpresa == -1 ? nombre : DatabaseNameEmpresa(CodEmpresa);
    DatabaseAlt->Close();
    DatabaseAlt->SetParams(TStringList(ParametrosConexion(base)));
    DatabaseAlt->SetAliasName(alias);
    // This is the name the test at the top compares on the next call.
    DatabaseAlt->SetDatabaseName(base);
    DatabaseAlt->SetTransIsolation(tiReadCommitted);
    DatabaseAlt->KeepConnection = true;
    DatabaseAlt->Open();
    TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + st.NivelAislamientoTransaccionesMSSQL,
        QStringLiteral("DatabaseAlt"), QString());
    ADOConnectionAlt->Close();
    ADOConnectionAlt->SetSqlDateFormat(st.FormatoFechaSQL);
    ADOConnectionAlt->SetConnectionString(GetADOConnectionString(base, st.NombreServidorSQL));
    ADOConnectionAlt->Open();
    ParDatabaseAlt = {DatabaseAlt->Handle(), ADOConnectionAlt->Handle()};
}

void TfGENEINIC::AsignarDatabaseNameAlternativo(QObject* Tabla, int CodEmpresa)
{
    auto* query = qobject_cast<TQZLQuery*>(Tabla);
    auto* tabla = qobject_cast<TQZLTable*>(Tabla);
    // A null pointer fails both casts as well, so it is ignored like an object of another class.
    if (!query && !tabla)
        return;
    ActivarBaseDatosAltEmpresa(CodEmpresa != 0 ? CodEmpresa : CodigoEmpresaActual, QString());
    // The question mark makes the name literal, as GetADOConnectionString reads it.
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
    // Without a result the code goes back to 0 and the connections stay as they were.
    if (resultado.isNull()) {
        CodigoEmpresaActual = 0;
        return;
    }
    // A list counts by its first value. An empty list or a text that is not a number ends as code
    // 0.
    const QVariant primero = resultado.typeId() == QMetaType::QVariantList ? resultado.toList().value(0) : resultado;
    CodigoEmpresaActual = primero.toInt();
    ActivarBaseDatosEmpresa(CodigoEmpresaActual);
}

// The statements return their error text, and an empty text means success. The first failure is
// shown to the user and ends the work with false, so callers need not report the reason again.
bool TfGENEINIC::CreacionBaseDatosOK(const QString& NombreBD)
{
    const TStartupSettings& st = StartupSettings();
    const QString master = QStringLiteral("master");
    QString error = TModuloDatos::EjecutarSentenciaADOSQL(QStringLiteral("USE master CREATE DATABASE ") + NombreBD
                                                              + QStringLiteral("  COLLATE ") + st.NombreIntercalacionMSSQL,
                                                          master, QString());
    if (!error.isEmpty()) {
        MensajeError(QStringLiteral("¡Imposible crear la base de datos ") + NombreBD + QStringLiteral("!. Motivo:") + error);
        return false;
    }
    // SQL Server 2000 knows no level above 80; other version texts, an empty one included, get 90.
    const QString nivel =
        VersionSQLServer.contains(QLatin1String("Microsoft SQL Server 2000")) ? QStringLiteral("80") : QStringLiteral("90");
    for (const QString& sentencia :
         {QStringLiteral("USE master EXEC sp_dbcmptlevel ") + NombreBD + QStringLiteral(", ") + nivel,
          QStringLiteral("USE master ALTER DATABASE ") + NombreBD + QStringLiteral(" SET RECOVERY SIMPLE")}) {
        error = TModuloDatos::EjecutarSentenciaADOSQL(sentencia, master, QString());
        // The database already exists at this point, so false does not prove that it is absent.
        if (!error.isEmpty()) {
            MensajeError(QStringLiteral("¡Error configurando la base de datos ") + NombreBD + QStringLiteral("!. Motivo:")
                         + error);
            return false;
        }
    }
    return true;
}

bool TfGENEINIC::CreacionBDEmpresaOK(int CodEmpresa) { return CreacionBaseDatosOK(DatabaseNameEmpresa(CodEmpresa)); }
