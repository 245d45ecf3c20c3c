// The service form's connections on a real database: the first start
// creates the general and company databases, a second creates nothing, the
// SQL password question, servers that cannot be reached, company databases.
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/db/DbError.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace {

using namespace startuptest;

// The statements the program sent, as it wrote them.
struct StatementLog {
    // The listener keeps a pointer to this object, so a log must stay where it was created; the
    // destructor removes the listener before the list it fills goes away.
    StatementLog()
    {
        id = db::AddStatementListener([this](const db::StatementLogEntry& e) { statements << e.statement; });
    }
    ~StatementLog() { db::RemoveStatementListener(id); }
    // Finds statements by a case-sensitive part of their text, so one hit is one whole statement,
    // with whatever else it contains.
    QStringList matching(const QString& part) const { return statements.filter(part); }
    QStringList statements;
    int id;
};

class ConnectionsTest : public StartupTest {};

// Two starts over the same folder and server: the first builds both databases, the second has to
// find them and leave them as they are.
TEST_P(ConnectionsTest, FirstStartCreatesTheDatabasesASecondCreatesNothing)
{
    {
        // The inner scope ends this log before the second start, which gets a log of its own; its
        // empty results then speak for the second start alone.
        StatementLog log;
        start({"U=ana"});
        ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
        // One for the general database and one for the model, the database of company 0.
        EXPECT_EQ(log.matching("CREATE DATABASE").size(), 2);
        // value(0) gives an empty string when nothing matches, so a missing statement fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(s(log.matching("CREATE DATABASE ").value(0).trimmed()),
                  s("USE master CREATE DATABASE " + modelo + "  COLLATE SQL_Latin1_General_Cp1_CI_AI"));
        EXPECT_EQ(s(log.matching("sp_dbcmptlevel").value(0).trimmed()), s("USE master EXEC sp_dbcmptlevel " + modelo + ", 90"));
        EXPECT_TRUE(databaseExists(general));
        EXPECT_TRUE(databaseExists(modelo));
        EXPECT_TRUE(form().DatabaseGeneral->Handle()->tableExists("CAMPOUSR"));
        EXPECT_EQ(s(form().Database->DatabaseName()), s(modelo));
        EXPECT_EQ(s(form().DatabaseGeneral->DatabaseName()), s(general));
        EXPECT_GT(form().NumeroSesion, 0);
        EXPECT_FALSE(form().VersionSQLServer.isEmpty());
        // The server's version text is kept on one line with its runs of blanks reduced to single
        // ones.
        EXPECT_FALSE(form().VersionSQLServer.contains("  "));
        EXPECT_EQ(s(form().CodigoUsuarioActual), "ana");
        EXPECT_EQ(s(form().URLAccesoMenuWeb), "https://www.kessarerp.com");
        EXPECT_FALSE(form().TimerAplicacion->isActive());
        EXPECT_EQ(fx->terminaciones, 0);
    }
    stop();
    StatementLog log;
    // Starts without arguments, on the databases that the first run left behind.
    start();
    ASSERT_TRUE(form().InicioCorrecto);
    EXPECT_TRUE(log.matching("CREATE DATABASE").isEmpty());
    EXPECT_TRUE(log.matching("CREATE TABLE").isEmpty());
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// Each backend is made unreachable in its own way; both must end in one error message, a request
// to terminate and no attempt to create a database.
TEST_P(ConnectionsTest, AServerThatCannotBeReachedEndsTheStartAndCreatesNothing)
{
    StatementLog log;
    QString server;
    if (GetParam().backend == Backend::SQLite) {
        // A file where the data folder should be.
        QFile f(dir.filePath("datos"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        server = "datos";
    } else {
        // Port 1 of the local machine, where no database server is expected, so the connection
        // fails without depending on a network.
        server = "127.0.0.1:1/nada";
    }
    // The lambda's own QFile closes when it returns, before the same path is opened again for
    // writing.
    QString ini = QString::fromUtf8([&] {
        QFile f(dir.filePath("TELQAR.INI"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // The pattern stops before the carriage return, so only the value changes and the line ending
    // stays.
    ini.replace(QRegularExpression("NombreServidorSQL=[^\r]*"), "NombreServidorSQL=" + server);
    QFile f(dir.filePath("TELQAR.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ini.toUtf8());
    f.close();
    start();
    EXPECT_FALSE(form().InicioCorrecto);
    EXPECT_GE(fx->terminaciones, 1);
    // Exactly one message: the user is told the reason once, however many steps of the start gave
    // up.
    ASSERT_EQ(user().messages.size(), 1u) << s(warnings().join("\n"));
    EXPECT_EQ(s(user().messages[0].kind), "E");
    EXPECT_TRUE(user().messages[0].text.startsWith("¡Imposible iniciar la aplicación!. Motivo: "));
    if (GetParam().backend == Backend::SQLite) {
        EXPECT_TRUE(user().messages[0].text.contains("carpeta de datos"));
    }
    EXPECT_TRUE(log.matching("CREATE DATABASE").isEmpty());
}

// Follows one form through several changes of company, so the order matters: each block starts
// from the connections the previous one left.
TEST_P(ConnectionsTest, CompanyDatabases)
{
    start({"U=ana"});
    ASSERT_TRUE(form().InicioCorrecto);
    TfGENEINIC& f = form();
    // Company 0 uses the model's name as it is; another number is appended to it, so 12 gives the
    // model's name followed by 12.
    EXPECT_EQ(s(f.DatabaseNameEmpresa(0)), s(modelo));
    EXPECT_EQ(s(f.DatabaseNameEmpresa(12)), s(modelo + "12"));
    // The database of company 7 has to exist before its connections can be switched to it, here
    // and in the later blocks.
    ASSERT_TRUE(f.CreacionBDEmpresaOK(7));
    f.ActivarBaseDatosEmpresa(7);
    EXPECT_EQ(s(f.Database->DatabaseName()), s(modelo + "7"));
    const TStartupSettings& st = StartupSettings();
    const QString app = "KessarERP_test_framework|ana";
    // The parameters are compared as one text, which also fixes their order, the CRLF after each
    // one and the empty values that are still written out.
    EXPECT_EQ(s(f.Database->Params().Text()),
              s("SERVER NAME=" + st.NombreServidorSQL + "\r\nDATABASE NAME=" + modelo + "7\r\nUSER NAME=" +
                st.CodigoUsuarioSQL + "\r\nHOST NAME=" + st.CodigoUsuarioSQL + "\r\nAPPLICATION NAME=" + app +
                "\r\nOPEN MODE=READ/WRITE\r\nSCHEMA CACHE SIZE=8\r\nLANGDRIVER=\r\nSQLQRYMODE=\r\nSQLPASSTHRU "
                "MODE=SHARED AUTOCOMMIT\r\nSCHEMA CACHE TIME=-1\r\nPASSWORD=" + st.ClaveUsuarioSQL + "\r\nDRIVER NAME=" +
                st.ProviderMSSQL + "\r\nAUTENTICACION WINDOWS=NO\r\n"));
    // The second connection must name the same company database as the first, with the user, the
    // server and the application name built from the same settings.
    EXPECT_EQ(s(f.ADOConnection->ConnectionString()),
              s("Provider=" + st.ProviderMSSQL + ";Persist Security Info=False;User ID=" + st.CodigoUsuarioSQL +
                ";Password=" + st.ClaveUsuarioSQL + ";Connect Timeout=0;Initial Catalog=" + modelo +
                "7;Data Source=" + st.NombreServidorSQL + ";Application Name=" + app));
    EXPECT_TRUE(f.Database->Connected());
    EXPECT_TRUE(f.ADOConnection->Connected());
    EXPECT_EQ(s(f.NivelCompatibilidad), "90");
    // Asks the open connection itself, since the name checked above could have changed without a
    // real switch.
    EXPECT_EQ(s(f.Database->Handle()->database()), s(modelo + "7"));

    // Company 0: the company connection on the general database, its twin on the model.
    f.ActivarBaseDatosEmpresa(0);
    EXPECT_EQ(s(f.Database->DatabaseName()), s(general));
    EXPECT_TRUE(f.ADOConnection->ConnectionString().contains(";Initial Catalog=" + modelo + ";"));

    // The alternative connection does not reconnect to the database it is on.
    f.ActivarBaseDatosAltEmpresa(7, QString());
    EXPECT_EQ(s(f.DatabaseAlt->DatabaseName()), s(modelo + "7"));
    // The handle's address serves as evidence: if the call below reconnected, the form could hold
    // another connection object.
    db::Connection* before = f.DatabaseAlt->Handle();
    f.ActivarBaseDatosAltEmpresa(7, modelo + "7");
    EXPECT_EQ(f.DatabaseAlt->Handle(), before);
    // With -1 as the company number, the database name passed in is the one that is opened.
    f.ActivarBaseDatosAltEmpresa(-1, modelo);
    EXPECT_EQ(s(f.DatabaseAlt->DatabaseName()), s(modelo));
    EXPECT_EQ(s(f.DatabaseAlt->AliasName()), s(modelo));

    // Cancelling the company choice leaves the connections alone.
    f.CambioEmpresa();
    EXPECT_EQ(f.CodigoEmpresaActual, 0);
    EXPECT_EQ(s(f.Database->DatabaseName()), s(general));
    // Plays the company search: returning a list with the single value 7 has the effect of the
    // user choosing company 7.
    struct Empresa7 : ServiciosRegistros {
        void BuscarDatos(const QString&, const QString&, const QString&, QVariant& r) override { r = QVariantList{7}; }
    } empresa7;
    {
        ScopedSeam<ServiciosRegistros> usar(empresa7);
        f.CambioEmpresa();
    }
    EXPECT_EQ(f.CodigoEmpresaActual, 7);
    EXPECT_EQ(s(f.Database->DatabaseName()), s(modelo + "7"));

    // A company whose database cannot be opened is not entered: the caller
    // is told, and the code and both connections stay on the company in use.
    struct Empresa8 : ServiciosRegistros {
        void BuscarDatos(const QString&, const QString&, const QString&, QVariant& r) override { r = QVariantList{8}; }
    } empresa8;
    {
        ScopedSeam<ServiciosRegistros> usar(empresa8);
        // No database was created for company 8 in this test, so switching to it fails; the
        // exception has to reach the caller.
        EXPECT_THROW(f.CambioEmpresa(), db::DbError);
    }
    EXPECT_EQ(f.CodigoEmpresaActual, 7);
    EXPECT_EQ(s(f.Database->DatabaseName()), s(modelo + "7"));
    // Must hold before Handle() is used on the next line. It also shows that the old connection
    // was opened again, not just that its name was put back.
    ASSERT_TRUE(f.Database->Connected());
    EXPECT_EQ(s(f.Database->Handle()->database()), s(modelo + "7"));
    EXPECT_TRUE(f.ADOConnection->Connected());
    EXPECT_TRUE(f.ADOConnection->ConnectionString().contains(";Initial Catalog=" + modelo + "7;"));
}

// Checks what the provider and the kind of login add to or take from the string, without opening a
// connection with it.
TEST_P(ConnectionsTest, ConnectionStringForms)
{
    start({"U=ana"});
    ASSERT_TRUE(form().InicioCorrecto);
    TStartupSettings& st = StartupSettings();
    st.ProviderMSSQL = "MSOLEDBSQL19.1";
    // The name after the question mark is taken as the database itself. This provider also adds
    // three settings at the end, absent from the full string checked in CompanyDatabases.
    EXPECT_TRUE(form().GetADOConnectionString("?OTRA").endsWith(
        ";Initial Catalog=OTRA;Data Source=" + st.NombreServidorSQL +
        ";Application Name=KessarERP_test_framework|ana;Use Encryption for Data=Optional;DataTypeCompatibility=80;"
        "MARS Connection=True"));
    st.AutenticacionWindows = true;
    // A login through the system replaces user and password, so neither appears. The name
    // DatabaseGeneral is turned into the real database name, and the second argument replaces the
    // configured server.
    EXPECT_EQ(s(form().GetADOConnectionString("DatabaseGeneral", "srv2")),
              s("Provider=MSOLEDBSQL19.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" + general +
                ";Data Source=srv2;Application Name=KessarERP_test_framework|ana;Use Encryption for "
                "Data=Optional;DataTypeCompatibility=80;MARS Connection=True"));
}


// The installation diagnosis at start: a normal installation passes it
// silently; a fault found is one warning, and the INI key switches it off.
TEST_P(ConnectionsTest, TheInstallationDiagnosisWarnsOnceUnlessSwitchedOff)
{
    struct Case {
        const char* extra;
        int avisos;
    };
    // Points the temporary folder at a path that does not exist inside the test's own folder: the
    // fault that the diagnosis should find.
    const QString sinCarpeta = "DirectorioTemporalWindows=" + dir.filePath("no-existe") + "\r\n";
    // The @ stands for the faulty folder line, whose path is known only at run time. The first two
    // rows show that a missing switch and NO give the same result without a fault; the last keeps
    // the fault and silences it.
    const Case cases[] = {
        {"", 0},
        {"DesactivarDiagnostico=NO\r\n", 0},
        {"@", 1},
        {"@DesactivarDiagnostico=SI\r\n", 0},
    };
    for (const Case& c : cases) {
        QString extra = c.extra;
        extra.replace("@", sinCarpeta);
        SCOPED_TRACE(s(extra));
        writeIni(extra);
        // Settings are read at the start, so each case writes its INI file first and stops the
        // form before the next case.
        start({"U=ana"});
        EXPECT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
        // The cast keeps the comparison between two signed numbers. A fatal check, because the
        // block below reads the first message.
        ASSERT_EQ(int(user().messages.size()), c.avisos) << s(warnings().join("\n"));
        if (c.avisos) {
            EXPECT_EQ(s(user().messages[0].kind), "A");
            EXPECT_TRUE(user().messages[0].text.startsWith("Diagnóstico de la instalación:"));
            EXPECT_TRUE(user().messages[0].text.contains("La carpeta temporal " + dir.filePath("no-existe")))
                << s(user().messages[0].text);
        }
        stop();
    }
}
// Supplies the backends as parameters; a parameterised suite without this step would run none of
// the tests above.
VOSKELT_STARTUP_BACKENDS(ConnectionsTest);

// The SQL password: asked when the server refuses the stored one.
class PasswordTest : public StartupTest {};

// Two starts with the same wrong password in the INI file: in the first the user finds the right
// one, in the second the question is cancelled.
TEST_P(PasswordTest, AWrongStoredPasswordIsAskedForAndStored)
{
    const auto pg = testsupport::pgServer();
    QFile f(dir.filePath("TELQAR.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString ini = QString::fromUtf8(f.readAll());
    f.close();
    // The file holds the password in encoded form, so both the text to find and its replacement
    // are encoded. The changed text stays in ini and is written again for the second half.
    ini.replace("ClaveUsuarioSQL=" + EncriptarTextoQZL(pg->password), "ClaveUsuarioSQL=" + EncriptarTextoQZL("mala"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ini.toUtf8());
    f.close();
    // The settings are loaded again here, after the file was rewritten; before that they would
    // still hold the password that works.
    InicializarAplicacion("AnularModalidadCoat=NO", {}, dir.path());
    RutasInstalacion().PathBaseDatosGeneral = structures;
    fx = std::make_unique<FrameworkFixture>();
    // Nothing typed and "NO" to a blank password: asked again; then the right one.
    fx->user.answer("P", "").answer("C", "NO").answer("P", pg->password);
    fx->form->FormCreate();
    EXPECT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
    QStringList asked;
    for (const MessageRequest& m : user().messages)
        asked << m.kind;
    // Password, the question whether a blank one is meant, password again: answering NO leads back
    // to the first question instead of trying to log in without a password.
    EXPECT_EQ(s(asked.join(",")), "P,C,P");
    // The proposal "Password" makes the message window mask the field.
    EXPECT_EQ(s(user().messages[0].answer), "Password");
    // Read again from disk, to show that the accepted password was saved, in encoded form, and not
    // just used for this session.
    EXPECT_EQ(s(TIniFile(dir.filePath("TELQAR.INI")).ReadString("Microsoft SQL Server", "ClaveUsuarioSQL")),
              s(EncriptarTextoQZL(pg->password)));
    stop();

    // A cancelled question ends the start with the server's reason.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Puts the wrong password back, since the first half has just saved the right one.
    f.write(ini.toUtf8());
    f.close();
    InicializarAplicacion("AnularModalidadCoat=NO", {}, dir.path());
    fx = std::make_unique<FrameworkFixture>();
    // A null answer means the question was cancelled, unlike the empty but not null text of the
    // first half, which led to a further question.
    fx->user.answer("P", QString());
    fx->form->FormCreate();
    EXPECT_FALSE(form().InicioCorrecto);
    // The password question and then the error: cancelling neither asks again nor ends in silence.
    ASSERT_EQ(user().messages.size(), 2u);
    // In Spanish, naming the server, the backend's own words after it.
    EXPECT_TRUE(user().messages[1].text.contains("El servidor PostgreSQL " + StartupSettings().NombreServidorSQL +
                                                 " no acepta el usuario"))
        << s(user().messages[1].text);
    // The rejected password must not leak into the text that the user sees.
    EXPECT_FALSE(user().messages[1].text.contains("mala"));
}

// The embedded database has no logins.
INSTANTIATE_TEST_SUITE_P(Backends, PasswordTest,
                         ::testing::Values(BackendParam{Backend::PostgreSQL}), paramName);

}  // namespace
