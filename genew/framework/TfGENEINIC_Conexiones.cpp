// The service form's creation: the clean-up of leftovers and the database
// connections of the program.
#include "components/RegistroConexiones.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/framework/ServiciosSQL.h"
#include "platform/core/Exceptions.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/NamedLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

namespace {

// Creates the program's connection components and opens them at the start.
// CrearComponentesConexion has to run before FormCreate, which cleans up leftovers, opens the
// model database and then the general one, and loads what depends on them. A refused login leads
// to a question for the password and a new attempt; a missing database is created under a lock on
// the server. Errors that cannot be solved this way travel as exceptions to FormCreate, which
// shows them and ends the program with InicioCorrecto still false.
const QString SeccionServidorSQL = QStringLiteral("Microsoft SQL Server");


// The message texts, in English and Spanish, catch refused logins that arrive with another error
// kind. Whatever is accepted here makes ConectarBaseDatosEmpresaInicial ask for a password instead
// of failing.
bool esErrorDeLogin(const db::DbError& e)
{
    const QString m = e.Message;
    return e.kind() == db::DbError::LoginFailed || m.contains(QLatin1String("Unknown user name or password"))
           || m.contains(QLatin1String("Login failed for user"))
           || m.contains(QStringLiteral("Error de inicio de sesión del usuario"));
}

// Upper and lower case are the same here, so "sqlite" in the settings also selects the embedded
// database.
bool proveedorSQLite() { return StartupSettings().ProviderMSSQL.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0; }

// The embedded database keeps its files in a folder that must exist and take
// new files; say so plainly instead of "server not found". Only a new
// installation makes it: a folder named by an INI file that is missing would
// otherwise become a new, empty installation and the user would take the
// data for lost.
void comprobarCarpetaDatos()
{
    const TStartupSettings& st = StartupSettings();
    // With the embedded database the server name setting holds the path of the data folder.
    const QString carpeta = st.NombreServidorSQL;
    if (!st.NuevaInstalacion && !QFileInfo(carpeta).isDir())
        throw Exception(QStringLiteral("La carpeta de datos ") + carpeta + QStringLiteral(" no existe. Compruebe el valor ")
                        + QStringLiteral("NombreServidorSQL del archivo ") + st.PathArchivoINI
                        + QStringLiteral(" o restaure la carpeta desde una copia de seguridad."));
    // mkpath also succeeds when the folder is already there, so this line serves old and new
    // installations alike.
    if (!QDir().mkpath(carpeta))
        throw Exception(QStringLiteral("No es posible crear la carpeta de datos ") + carpeta + QLatin1Char('.'));
    // Creating a real file is the test for write permission. The X's are replaced by a unique
    // text, so copies started together do not collide, and the file is removed when the object
    // goes out of scope.
    QTemporaryFile prueba(QDir(carpeta).filePath(QStringLiteral("escritura_XXXXXX")));
    if (!prueba.open())
        throw Exception(QStringLiteral("No es posible escribir en la carpeta de datos ") + carpeta
                        + QStringLiteral(". Compruebe sus permisos."));
}

// A database the server says is missing is created under the installation's
// lock: two copies of the program started together on a new installation
// would both create it, and the second would fail. The one that waited finds
// it made and only connects.
void abrirCreandoSiFalta(TfGENEINIC& Form, TQZLDatabase* Conexion, const QString& NombreBD, const db::DbError& Error)
{
    // The missing database cannot be connected to, so the lock is taken through master. The lock
    // is declared after the connection and is therefore destroyed first, while its connection
    // still exists.
    auto master = db::Connection::open(Form.GetADOConnectionString(QStringLiteral("?master")));
    db::NamedLock bloqueo(*master, QStringLiteral("CREATE DATABASE"));
    try {
        // Tried again now that the lock is held: another copy may have created the database during
        // the wait.
        Conexion->Open();
        return;
    } catch (const db::DbError& e) {
        // Only a database that is still missing goes on to creation; other errors leave at once
        // and the lock is released on the way out.
        if (e.kind() != db::DbError::DatabaseNotFound)
            throw;
    }
    // CreacionBaseDatosOK has already shown the reason, and the caller gets the error of its first
    // attempt.
    if (!Form.CreacionBaseDatosOK(NombreBD))
        throw Error;
    Conexion->Open();
}

}  // namespace

// Builds the components in code, with the form as owner, and opens none of them. The object names
// matter: statements and connection strings pick a connection by texts such as "DatabaseGeneral".
void TfGENEINIC::CrearComponentesConexion()
{
    auto conexion = [this](const char* nombre) {
        auto* d = new TQZLDatabase(this);
        // Named before it is registered, since the registry is searched by name.
        d->setObjectName(QString::fromLatin1(nombre));
        d->SetDriverName(QStringLiteral("SQLOLEDB"));
        d->LoginPrompt = false;
        d->ConnectionTimeout = 0;
        d->SetIsolationLevel(ilReadUncommitted);
        // Tables and queries find it by name from now on; it leaves the
        // registry when the form destroys it.
        RegistroConexiones().Register(d);
        return d;
    };
    Database = conexion("Database");
    DatabaseGeneral = conexion("DatabaseGeneral");
    DatabaseAlt = conexion("DatabaseAlt");
    auto ado = [this](const char* nombre) {
        auto* c = new TADOConnection(this);
        c->setObjectName(QString::fromLatin1(nombre));
        c->LoginPrompt = false;
        // In ADO a timeout of 0 means waiting without limit, so long statements are not cut off.
        c->CommandTimeout = 0;
        c->ConnectionTimeout = 0;
        return c;
    };
    ADOConnection = ado("ADOConnection");
    ADOConnectionAlt = ado("ADOConnectionAlt");
    Query1 = new TQZLQuery(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    CamposUsuario = new TQZLTable(this);
    CamposUsuario->setObjectName(QStringLiteral("CamposUsuario"));
    CamposUsuario->SetTableName(QStringLiteral("CAMPOUSR"));
    // Components made in code do not pass through the loading of a form, so this call is made by
    // hand once the properties are set. The database name comes later, in FormCreate.
    CamposUsuario->Loaded();
}

// Copies the settings into the connection, so it has to run before Open and after any change to
// them, such as the blanking of the credentials under Windows authentication.
void TfGENEINIC::PrepararConexion(TQZLDatabase* Conexion, const QString& NombreBaseDatos)
{
    const TStartupSettings& st = StartupSettings();
    Conexion->SetFormatoFechaSQL(st.FormatoFechaSQL);
    Conexion->SetServerName(st.NombreServidorSQL);
    Conexion->SetAliasName(NombreBaseDatos);
    Conexion->SetDatabaseName(NombreBaseDatos);
    Conexion->SetTransIsolation(tiReadCommitted);
    Conexion->SetParamValue(QStringLiteral("USER NAME"), st.CodigoUsuarioSQL);
    Conexion->SetParamValue(QStringLiteral("HOST NAME"), st.CodigoUsuarioSQL);
    Conexion->SetParamValue(QStringLiteral("PASSWORD"), st.ClaveUsuarioSQL);
    Conexion->SetParamValue(QStringLiteral("DRIVER NAME"), st.ProviderMSSQL);
    Conexion->SetParamValue(QStringLiteral("AUTENTICACION WINDOWS"),
                            st.AutenticacionWindows ? QStringLiteral("SI") : QStringLiteral("NO"));
}

// Repeats until the database opens or an error leaves the loop. Each pass uses the parameters as
// PedirClaveSQL left them, so PrepararConexion is called only once.
void TfGENEINIC::ConectarBaseDatosEmpresaInicial()
{
    TStartupSettings& st = StartupSettings();
    PrepararConexion(Database, st.AliasBaseDatosModelo);
    for (;;) {
        try {
            Database->Open();
            return;
        } catch (const db::DbError& e) {
            if (esErrorDeLogin(e)) {
                // Either returns, and the loop tries again, or throws the login error when the
                // user cancels, which ends the loop.
                PedirClaveSQL(e);
                continue;
            }
            // Only a database that is not there is created; a server that
            // cannot be reached is reported by the caller and ends the start.
            if (e.kind() != db::DbError::DatabaseNotFound)
                throw;
            abrirCreandoSiFalta(*this, Database, st.AliasBaseDatosModelo, e);
            return;
        }
    }
}

// Returns when another attempt should be made and throws the error received when the user gives
// up. It does not test the password itself; the next Open does.
void TfGENEINIC::PedirClaveSQL(const db::DbError& Error)
{
    TStartupSettings& st = StartupSettings();
    st.ClaveUsuarioSQL.clear();
    for (;;) {
        // "Password" masks the answer field; a cancelled question (no text at
        // all) gives up instead of asking for ever.
        QString respuesta = QStringLiteral("Password");
        MensajePregunta(QStringLiteral("La clave de inicio de sesión de SQL Server no coincide con la registrada. "
                                       "Puede introducirla ahora si lo desea: "),
                        respuesta);
        // The null test has to come first, because a null QString is also empty: null means
        // cancelled, while empty but not null means a blank password, which needs confirmation.
        if (respuesta.isNull())
            throw Error;
        if (respuesta.isEmpty()) {
            QString seguro;
            MensajeConfirmacion(QStringLiteral("¿Está seguro de que desea dejar la contraseña en blanco?"),
                                QStringLiteral("NO"), seguro);
            if (seguro != QLatin1String("SI"))
                return;  // the same parameters again: the server refuses them and the question returns
        }
        // The answer goes to the settings, from which ConectarBaseDatosGeneral prepares its
        // connection, to the parameters used by the next attempt, and to the INI file for the next
        // start.
        st.ClaveUsuarioSQL = respuesta;
        Database->SetParamValue(QStringLiteral("PASSWORD"), respuesta);
        DatabaseGeneral->SetParamValue(QStringLiteral("PASSWORD"), respuesta);
        // Saved in encoded form before it has been tried; if the server refuses it, the question
        // returns and the next answer replaces it.
        ServiciosSQLPrograma().GrabarValorArchivoINI(st.PathArchivoINI, SeccionServidorSQL, QStringLiteral("ClaveUsuarioSQL"),
                                            EncriptarTextoQZL(respuesta));
        return;
    }
}

// Does not ask for a password: it uses the credentials with which the model database has just been
// opened, so it must run after it. A refused login here goes up to FormCreate.
void TfGENEINIC::ConectarBaseDatosGeneral()
{
    const TStartupSettings& st = StartupSettings();
    PrepararConexion(DatabaseGeneral, st.AliasBaseDatosGeneral);
    try {
        DatabaseGeneral->Open();
    } catch (const db::DbError& e) {
        if (e.kind() != db::DbError::DatabaseNotFound)
            throw;
        abrirCreandoSiFalta(*this, DatabaseGeneral, st.AliasBaseDatosGeneral, e);
    }
}

void TfGENEINIC::FormCreate()
{
    TStartupSettings& st = StartupSettings();
    // Stays false through each early return below and becomes true only on the last line.
    InicioCorrecto = false;
    MainFormActivated = false;
    UltimaActividad = Now();
    NivelCapturaIncidencias = st.NivelCapturaIncidencias;
    TiempoForzarTerminacionAplicacion = st.TiempoForzarTerminacionAplicacion;
    NivelAccesoIA = st.NivelAccesoIA;
    // The shift is 100 at a setting of 96 and grows with it: 144 gives 100 * 144 / 96 = 150.
    if (st.ModalidadInterfazOperativa == QLatin1String("Lateral"))
        DesplazamientoDialogos = 100 * st.MagnificacionDPI / 96;

    QDir::setCurrent(st.DirectorioPrograma);
    // A left-over manifest beside the program: remove it and start again.
    const QString manifiesto = QCoreApplication::applicationFilePath() + QStringLiteral(".manifest");
    // The new copy is started only if the manifest is really gone; otherwise each copy would find
    // it and start another. This process ends in both cases, and the return keeps it from going on
    // to connect.
    if (QFileInfo::exists(manifiesto)) {
        QFile::remove(manifiesto);
        if (QFileInfo::exists(manifiesto))
            MensajeError(QStringLiteral("¡No ha sido posible eliminar el archivo .manifest! Póngase en contacto con el "
                                        "administrador del sistema."));
        else
            QProcess::startDetached(QCoreApplication::applicationFilePath(), st.ParametrosEntrada, st.DirectorioTrabajo);
        TerminarAplicacion();
        return;
    }
    EliminarArchivos(st.DirectorioPrograma + QStringLiteral("_QS*.*"));
    EliminarArchivos(CarpetaTemporalInstalacion() + QStringLiteral("QRP*.TMP"));
    EliminarArchivos(CarpetaTemporalInstalacion() + QStringLiteral("QB_*.TMP"));
    QDir::setCurrent(st.DirectorioPrograma);

    // Until a company is chosen, code 0 makes an unnamed connection string point to the model
    // database.
    CodigoEmpresaActual = 0;
    ArchivoLogoEmpresa = QStringLiteral("LOGO.BMP");
    CodigoIdiomaActual = st.CodigoIdioma;
    // Set before connecting, since the user code forms part of the application name in the
    // connection strings.
    CodigoUsuarioActual = st.CodigoUsuario;

    try {
        NumeroSesion = 0;
        // These two checks run before there is a connection; the one for the database engine waits
        // until the databases are open.
        if (!st.DesactivarDiagnostico) {
            DiagnosticoInstalacionOK(QStringLiteral("Configuracion"));
            DiagnosticoInstalacionOK(QStringLiteral("RegistroDLL"));
        }
        // Blanked before PrepararConexion copies them, so the connections receive no SQL user or
        // password.
        if (st.AutenticacionWindows) {
            st.CodigoUsuarioSQL.clear();
            st.ClaveUsuarioSQL.clear();
        }
        if (proveedorSQLite())
            comprobarCarpetaDatos();
        // The order matters: a password corrected here is already in the settings when the general
        // database is prepared.
        ConectarBaseDatosEmpresaInicial();
        Database->KeepConnection = true;
        ServiciosSQLPrograma().EjecutarSentenciaSQL(
            QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + st.NivelAislamientoTransaccionesMSSQL,
            QStringLiteral("Database"), QString());
        ConectarBaseDatosGeneral();
        DatabaseGeneral->KeepConnection = true;
        ServiciosSQLPrograma().EjecutarSentenciaSQL(
            QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + st.NivelAislamientoTransaccionesMSSQL,
            QStringLiteral("DatabaseGeneral"), QString());
        // No company is active yet; ActivarBaseDatosEmpresa stores the pair again after each
        // switch.
        ParDatabase = {Database->Handle(), ADOConnection->Handle()};
        IntercalacionTextos = ServiciosSQLPrograma().EjecutarSentenciaSQL(
            QStringLiteral("SELECT TOP 1 collation_name   FROM information_schema.columns   WHERE table_name = ")
                + QStringLiteral("'TXIDIOMA'"),
            QStringLiteral("DatabaseGeneral"), QString());
    } catch (const std::exception& e) {
        MensajeError(QStringLiteral("¡Imposible iniciar la aplicación!. Motivo: ") + ExceptionMessage(e));
        TerminarAplicacion();
        return;
    }

    CargarMapasProgramas();
    if (!TiempoForzarTerminacionAplicacion.isEmpty())
        TimerAplicacion->start();
    CamposUsuario->SetDatabaseName(DatabaseGeneral->DatabaseName());
    // The table is opened only as a test and closed whatever the result; if it cannot be opened,
    // the start ends here.
    const bool camposUsuario = AperturaTablaOK(CamposUsuario);
    CamposUsuario->Close();
    if (!camposUsuario) {
        TerminarAplicacion();
        return;
    }
    // CreacionBaseDatosOK chooses the compatibility level from this text.
    VersionSQLServer = GetVersionSQLServer();
    // An empty setting or "Por Defecto" gives the built-in address, "Ninguna" leaves it blank, and
    // other texts are used as they are.
    URLAccesoMenuWeb = st.URLAccesoMenuWebDistribuidor;
    if (URLAccesoMenuWeb.isEmpty() || URLAccesoMenuWeb == QLatin1String("Por Defecto"))
        URLAccesoMenuWeb = QStringLiteral("https://www.kessarerp.com");
    else if (URLAccesoMenuWeb == QLatin1String("Ninguna"))
        URLAccesoMenuWeb.clear();
    CargarClavesForaneas();
    if (!st.DesactivarDiagnostico)
        DiagnosticoInstalacionOK(QStringLiteral("MotorBaseDatos"));
    bool ok = false;
    // The number is the server's session for the DatabaseGeneral connection, not for the
    // company's. An answer that is not a number leaves 0.
    const int sesion = ServiciosSQLPrograma().EjecutarSentenciaSQL(QStringLiteral("SELECT @@spid"),
                                                          QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"))
                           .toInt(&ok);
    NumeroSesion = ok ? sesion : 0;
    InicioCorrecto = true;
}

// Uses a query with its own connection to master, so it does not depend on a company database. The
// version is not essential to the start: a failure gives an empty text instead of an error.
QString TfGENEINIC::GetVersionSQLServer()
{
    try {
        TADOQuery q;
        q.SetConnectionString(GetADOConnectionString(QStringLiteral("?master")));
        q.SQL.SetText(QStringLiteral("SELECT @@VERSION"));
        q.Open();
        const QString version = q.IsEmpty() ? QString() : q.Fields(0)->AsString();
        // SQL Server 2000 writes two spaces before its year in this text. Reducing them to one is
        // what lets the search in CreacionBaseDatosOK find "Microsoft SQL Server 2000".
        return ReemplazarTextoRecursivo(QStringLiteral("  "), QStringLiteral(" "), version);
    } catch (const std::exception&) {
        return QString();
    }
}
