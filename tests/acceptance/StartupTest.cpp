// The program as a user starts it: a working folder, the command line, and
// the scripted answers of the automation hook; start-up must get through the
// login on the embedded database and on the PostgreSQL server.
#include "genew/helpers/Enmascarado.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "tests/acceptance/FirstStartNotice.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>



namespace {


// The log of a first start: its lines, then the notice of the new look.
std::string conAviso(const char* lineas)
{
    // The tests join the log with the same " | ", so the notice has to be the last log entry for
    // the comparison to hold.
    return s(QString::fromUtf8(lineas) + QStringLiteral(" | ") + QString::fromUtf8(kAvisoNuevoAspecto));
}

// What one run leaves behind. The exit code starts at -1, so a result that was not filled in
// cannot pass for a successful start.
struct ProgramRun {
    int exitCode = -1;
    QStringList log;
};

// Googletest builds a new fixture for each test, so tests do not share a folder, while several
// runs inside one test do. That is how a test checks a second start on what the first one left.
class ProgramStart : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Runs the program to its end in the temporary folder and answers with its exit code and log.
    // The script is written anew for each run; without one the file is empty, so a start expected
    // to be refused gets no answers.
    ProgramRun run(const QStringList& args, const QString& script = QString())
    {
        const QString scriptPath = dir.filePath("respuestas.txt");
        const QString logPath = dir.filePath("respuestas.log");
        // Removed first, so that a run which writes no log gives an empty list and not the lines
        // of the run before.
        QFile::remove(logPath);
        QFile f(scriptPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script.toUtf8());
        // Closed before the program starts, so that the buffered answers are on disk when it reads
        // them.
        f.close();
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VOSKELT_AUTOMATION", scriptPath);
        env.insert("VOSKELT_AUTOMATION_LOG", logPath);
        // Inside the temporary folder: the same path for the runs of one test, a new one for the
        // next test.
        env.insert("VOSKELT_REGISTRY", dir.filePath("registro.ini"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(VOSKELT_PROGRAM, args);
        EXPECT_TRUE(p.waitForFinished(120000)) << "the program did not end";
        ProgramRun r;
        // QProcess gives a meaningful exit code only after a normal exit; a crash is turned into
        // -1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        QFile l(logPath);
        // A missing log is no failure here: the list stays empty, and the callers' checks of its
        // size or text report it.
        if (l.open(QIODevice::ReadOnly))
            r.log = QString::fromUtf8(l.readAll()).split('\n', Qt::SkipEmptyParts);
        return r;
    }
    // Replaces the whole INI. The text goes out in binary mode, so the \r\n in the callers'
    // strings reach the file as written. It returns void because ASSERT_TRUE can only be used in
    // such functions.
    void writeIni(const QString& text)
    {
        QFile f(dir.filePath("TELQAR.INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Deleted with everything in it when the fixture goes. It is public because the functions in
    // the fault table below reach it from outside the class.
    QTemporaryDir dir;
};

TEST_F(ProgramStart, ANewInstallationStartsOnTheEmbeddedDatabase)
{
    // A new installation has one user, ADMIN, without a password: the login
    // asks for the code and lets it in.
    ProgramRun r = run({"T=EN"}, "P|ADMIN\n");
    EXPECT_EQ(r.exitCode, 0);
    // No user was given on the command line, so nothing stands between the two spaces after
    // "SESION:". The second run below names ana, and her code shows up in that place.
    EXPECT_EQ(s(r.log.join(" | ")),
              conAviso("INICIO DE SESION:  | P: Introduzca el Código de Usuario: | -> ADMIN | SESION INICIADA: ADMIN"));
    // The folder began empty, so what is read here was written by the program during its first
    // start.
    TIniFile ini(dir.filePath("TELQAR.INI"));
    EXPECT_EQ(s(ini.ReadString("Microsoft SQL Server", "ProviderMSSQL")), "SQLite");
    EXPECT_EQ(s(ini.ReadString("Configuración", "FormatoFechaSQL")), "yyyy-mm-dd");
    // The first start runs with windows as tabs and leaves the side menu for
    // the next ones.
    EXPECT_EQ(s(ini.ReadString("Configuración", "ModalidadInterfazOperativa")), "Lateral");
    EXPECT_TRUE(QFile::exists(dir.filePath("data/KGENERAL.db")));
    EXPECT_TRUE(QFile::exists(dir.filePath("data/KDAT.db")));
    // The raw bytes are kept, not the parsed values, so that the comparison after the second run
    // also catches a change in order, spacing or line ends.
    const QByteArray iniBefore = [&] {
        QFile f(dir.filePath("TELQAR.INI"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // Again, by the positional form with a user the installation does not
    // know: nothing to create, nothing rewritten, and the login refuses.
    r = run({"x", "ana", "013013014"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(s(r.log.join(" | ")),
              "INICIO DE SESION: ana | A: ¡El usuario no está definido! | A: No ha sido posible iniciar la aplicación "
              "(2). Póngase en contacto con su distribuidor.");
    QFile f(dir.filePath("TELQAR.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), iniBefore);
}

TEST_F(ProgramStart, BadInputIsToldAndTheStartEndsOrGoesOn)
{
    // A line the INI does not understand: a warning, and the start goes on.
    writeIni("[Microsoft SQL Server]\r\nProviderMSSQL=SQLite\r\nNombreServidorSQL=data\r\nAliasBaseDatosGeneral=KGENERAL\r\n"
             "AliasBaseDatosModelo=KDAT\r\n[Configuración]\r\nFormatoFechaSQL=yyyy-mm-dd\r\nAnularModalidadCoat=NO\r\n"
             "esto no es una clave\r\n");
    // The INI names "data" as its folder, and an INI that names a missing folder ends the start,
    // as the next case shows. The folder has to be there, even if empty.
    QDir(dir.path()).mkpath("data");
    // A password not in the scrambled form is refused, so the login asks.
    ProgramRun r = run({"U=ADMIN", "P=abc"}, "P|ADMIN\n");
    EXPECT_EQ(r.exitCode, 0);
    // Two warnings, four lines of login and the notice make seven. This is an ASSERT because the
    // lines below index into the log.
    ASSERT_EQ(r.log.size(), 7) << s(r.log.join("\n"));
    EXPECT_TRUE(r.log[0].startsWith("A: La clave indicada en la línea de comandos no tiene la forma codificada"));
    EXPECT_TRUE(r.log[1].startsWith("A: El archivo ")) << s(r.log[1]);
    // The count includes the section headers: two headers and six keys come first, so the bad line
    // is the ninth.
    EXPECT_TRUE(r.log[1].contains("línea 9: esto no es una clave")) << s(r.log[1]);
    EXPECT_EQ(s(r.log.mid(2).join(" | ")),
              conAviso("INICIO DE SESION: ADMIN | P: Introduzca el Código de Usuario: | -> ADMIN | SESION INICIADA: ADMIN"));

    // The INI names a data folder that is not there: it is reported, not
    // made into a new, empty installation.
    writeIni("[Microsoft SQL Server]\r\nProviderMSSQL=SQLite\r\nNombreServidorSQL=otra/data\r\n"
             "AliasBaseDatosGeneral=KGENERAL\r\nAliasBaseDatosModelo=KDAT\r\n[Configuración]\r\nAnularModalidadCoat=NO\r\n");
    r = run({"U=ana"});
    EXPECT_NE(r.exitCode, 0);
    ASSERT_EQ(r.log.size(), 1) << s(r.log.join("\n"));
    // The INI holds the relative "otra/data"; the message must show it resolved against the
    // working folder, so the user can see where the program looked.
    EXPECT_TRUE(r.log[0].startsWith("E: ¡Imposible iniciar la aplicación!. Motivo: La carpeta de datos " +
                                    QDir(dir.path()).absoluteFilePath("otra/data") + " no existe."))
        << s(r.log[0]);
    // Checks the parent folder, so a half-made path is caught too.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("otra")));

    // A new installation whose data folder cannot be made: the reason, and
    // the start ends.
    QFile::remove(dir.filePath("TELQAR.INI"));
    // The databases made earlier in this test must go first, because the next step needs the name
    // "data" for a plain file.
    QDir(dir.filePath("data")).removeRecursively();
    // A file that occupies the folder's name makes its creation fail whatever rights the test runs
    // with; a read-only folder would not stop an administrator.
    QFile blocker(dir.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    r = run({"U=ana"});
    EXPECT_NE(r.exitCode, 0);
    ASSERT_EQ(r.log.size(), 1) << s(r.log.join("\n"));
    EXPECT_TRUE(r.log[0].startsWith("E: ¡Imposible iniciar la aplicación!. Motivo: No es posible crear la carpeta de datos"))
        << s(r.log[0]);
}

TEST_F(ProgramStart, TwoCopiesStartedTogetherOnAnEmptyFolderMakeOneInstallation)
{
    // Starts a copy and returns without waiting, which run() cannot do. Each copy has its own
    // script, so their answers and logs stay apart, while the working folder and the registry file
    // are shared.
    auto start = [&](const QString& name) {
        const QString script = dir.filePath(name + ".txt");
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("P|ADMIN\n");
        f.close();
        auto* p = new QProcess;
        p->setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VOSKELT_AUTOMATION", script);
        env.insert("VOSKELT_REGISTRY", dir.filePath("registro.ini"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(VOSKELT_PROGRAM, {"U=ADMIN"});
        return std::unique_ptr<QProcess>(p);
    };
    // Both are started before either is waited for; waiting in between would turn this into a
    // first and a second start.
    auto first = start("primero");
    auto second = start("segundo");
    for (auto* p : {first.get(), second.get()}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    for (const char* name : {"primero", "segundo"}) {
        // No log path was set for these copies, so the log is looked for beside the script:
        // "primero.txt" gives "primero.txt.log".
        QFile l(dir.filePath(QString(name) + ".txt.log"));
        ASSERT_TRUE(l.open(QIODevice::ReadOnly));
        // Either copy may be the first to show the notice of the new look.
        QStringList lineas = QString::fromUtf8(l.readAll()).split('\n', Qt::SkipEmptyParts);
        if (!lineas.isEmpty() && lineas.last() == QString::fromUtf8(kAvisoNuevoAspecto))
            lineas.removeLast();
        EXPECT_EQ(s(lineas.join(" | ")),
                  "INICIO DE SESION: ADMIN | P: Introduzca el Código de Usuario: | -> ADMIN | SESION INICIADA: ADMIN")
            << name;
    }
    // One installation: one administrator, one company, the databases of one.
    auto general = db::Connection::open("Provider=SQLite;Initial Catalog=KGENERAL;Data Source=" + dir.filePath("data"));
    EXPECT_EQ(general->exec("SELECT COUNT(*) FROM USUARIO").rows.value(0).value(0).toInt(), 1);
    EXPECT_EQ(general->exec("SELECT COUNT(*) FROM EMPRESA").rows.value(0).value(0).toInt(), 1);
    // The pattern takes names that end in .db, which leaves out SQLite's -wal and -shm companions.
    // In name order KDAT.db precedes KDAT1.db, since the dot sorts before the digit.
    QStringList files = QDir(dir.filePath("data")).entryList({"*.db"}, QDir::Files, QDir::Name);
    EXPECT_EQ(s(files.join(",")), "KDAT.db,KDAT1.db,KGENERAL.db,master.db");
}

// The data files open in the sqlite3 shell with the program's collation
// loaded: a text column compares and orders as the program does.
TEST_F(ProgramStart, TheSqliteShellReadsTheDataWithTheCollationExtension)
{
    // This start creates the databases and the ADMIN user, which is why ADMIN appears in the lists
    // below without being inserted.
    ASSERT_EQ(run({"U=ADMIN"}, "P|ADMIN\n").exitCode, 0);
    auto general = db::Connection::open("Provider=SQLite;Initial Catalog=KGENERAL;Data Source=" + dir.filePath("data"));
    // Inserted out of order and with mixed case and accents, so neither insertion order nor plain
    // byte order gives the expected list.
    for (const char* nombre : {"Ávila", "avila2", "bilbao", "Zaragoza", "Álava", "ñandú", "Nube"})
        general->exec(QString("INSERT INTO USUARIO (Codigo, Nombre) VALUES ('%1', 'x')").arg(nombre));
    // The order as the program's own connection gives it, kept to be compared with the shell's.
    const QStringList programa = [&] {
        QStringList l;
        for (const auto& row : general->exec("SELECT Codigo FROM USUARIO ORDER BY Codigo").rows)
            l << row.value(0).toString();
        return l;
    }();
    // Lets go of this connection before another process opens the same file.
    general.reset();

    // The -cmd option runs the .load before the SQL. SQLite refuses to compare with a collation
    // not registered on the connection, so the order matters. The sqlite3 program must be on the
    // path.
    auto shell = [&](const QString& sql) {
        QProcess p;
        p.start("sqlite3", {"-cmd", ".load " + QString(VOSKELT_COLLATION_EXTENSION), dir.filePath("data/KGENERAL.db"), sql});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    EXPECT_EQ(s(shell("SELECT Codigo FROM USUARIO WHERE Codigo = 'admin'").join(",")), "ADMIN");
    // Case and accent are both ignored, yet the whole text must match: avila2 is not returned.
    EXPECT_EQ(s(shell("SELECT Codigo FROM USUARIO WHERE Codigo = 'AVILA'").join(",")), "Ávila");
    // SQLite's built-in LIKE folds case for ASCII letters only, so matching Ñ with ñ shows that
    // the extension covers LIKE as well as the collation.
    EXPECT_EQ(s(shell("SELECT Codigo FROM USUARIO WHERE Codigo LIKE 'ÑAN%'").join(",")), "ñandú");
    EXPECT_EQ(s(shell("SELECT Codigo FROM USUARIO ORDER BY Codigo").join(",")), s(programa.join(",")));
    // The comparison above would also pass if both sides were wrong in the same way, so the order
    // is spelled out here. The ñ sorts as an n: ñandú comes before Nube because a precedes u.
    EXPECT_EQ(s(programa.join(",")), "ADMIN,Álava,Ávila,avila2,bilbao,ñandú,Nube,Zaragoza");
}

TEST_F(ProgramStart, TheSameInstallationRunsOnPostgreSQL)
{
    // The lines below use the server's data without checking that there is a server, so this comes
    // first.
    VOSKELT_REQUIRE_PG();
    const auto pg = testsupport::pgServer();
    // Names of its own for this run, so the start finds neither database on the server and has to
    // create both.
    const QString general = testsupport::uniqueName("agen").toUpper();
    const QString modelo = testsupport::uniqueName("adat").toUpper();
    // The server is written as host:port/database. The password goes through EncriptarTextoQZL,
    // the scrambled form the program expects in the INI.
    writeIni("[Microsoft SQL Server]\r\nProviderMSSQL=PostgreSQL\r\nNombreServidorSQL=" + pg->host + ":" +
             QString::number(pg->port) + "/" + pg->database + "\r\nCodigoUsuarioSQL=" + pg->user +
             "\r\nClaveUsuarioSQL=" + EncriptarTextoQZL(pg->password) + "\r\nAliasBaseDatosGeneral=" + general +
             "\r\nAliasBaseDatosModelo=" + modelo +
             "\r\n[Configuración]\r\nFormatoFechaSQL=yyyy-mm-dd\r\nAnularModalidadCoat=NO\r\n");
    const ProgramRun r = run({"U=luis"}, "P|ADMIN\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(s(r.log.join(" | ")),
              conAviso("INICIO DE SESION: luis | P: Introduzca el Código de Usuario: | -> ADMIN | SESION INICIADA: ADMIN"));
    // Connects to master and not to the new databases, so that it can ask whether they exist and
    // then drop them.
    auto master = db::Connection::open("Provider=PostgreSQL;User ID=" + pg->user + ";Password=" + pg->password +
                                       ";Initial Catalog=master;Data Source=" + pg->host + ":" +
                                       QString::number(pg->port) + "/" + pg->database);
    EXPECT_TRUE(master->databaseExists(general));
    EXPECT_TRUE(master->databaseExists(modelo));
    // The check before the drop keeps a failed creation from adding a second error to the one
    // already reported.
    for (const QString& d : {general, modelo})
        if (master->databaseExists(d))
            master->exec("DROP DATABASE " + d);
}


// Each fault a new user meets at the start, caused for real: the program
// tells it in Spanish, naming the file, folder or server concerned, and a
// refused start ends with a non-zero status.
struct StartFault {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // True when the case needs a real server. The unreachable server case leaves it false, since
    // it needs a port where nobody answers.
    bool postgres;
    // Sets up the working folder; answers the program's arguments.
    std::function<QStringList(ProgramStart&)> prepare;
    // What the log must hold (the working folder's path as "{dir}").
    const char* expected;
    // False for a fault that is told while the start goes on; the exit code must then be 0.
    bool startEnds = true;
};

// Googletest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const StartFault& f) { return os << f.name; }

// The fault table is typed on ProgramStart, because StartFault is declared before this class. Its
// functions cast down to reach install() and pgIni(); the cast holds because the test passes its
// own object, which is a StartFaults.
class StartFaults : public ProgramStart, public ::testing::WithParamInterface<StartFault> {
public:
    // A complete first start, so that a case can then damage a real installation.
    void install()
    {
        ASSERT_EQ(run({"U=ADMIN"}, "P|ADMIN\n").exitCode, 0);
    }
    // Works without a server too: the user name then falls back to "voskelt". The database names
    // are new on each call, so no case depends on what an earlier one left.
    void pgIni(const QString& server, const QString& password)
    {
        const auto pg = testsupport::pgServer();
        writeIni("[Microsoft SQL Server]\r\nProviderMSSQL=PostgreSQL\r\nNombreServidorSQL=" + server +
                 "\r\nCodigoUsuarioSQL=" + (pg ? pg->user : QString("voskelt")) +
                 "\r\nClaveUsuarioSQL=" + EncriptarTextoQZL(password) + "\r\nAliasBaseDatosGeneral=" +
                 testsupport::uniqueName("egen").toUpper() + "\r\nAliasBaseDatosModelo=" +
                 testsupport::uniqueName("edat").toUpper() +
                 "\r\n[Configuración]\r\nFormatoFechaSQL=yyyy-mm-dd\r\nAnularModalidadCoat=NO\r\n");
    }
};

TEST_P(StartFaults, AreToldInSpanishNamingWhatIsConcerned)
{
    const StartFault& f = GetParam();
    if (f.postgres) {
        VOSKELT_REQUIRE_PG();
    }
    const QStringList args = f.prepare(*this);
    // An ASSERT that fails in a helper leaves only that helper, and the prepare function still
    // returns its arguments. Without this check the program would run on a folder that was not set
    // up.
    if (HasFatalFailure())
        return;
    // The same answer serves every case; where the start ends before the login it is not used.
    const ProgramRun r = run(args, "P|ADMIN\n");
    const QString log = r.log.join("\n");
    QString expected = QString::fromUtf8(f.expected);
    expected.replace("{dir}", QDir(dir.path()).absolutePath());
    if (f.postgres) {
        const auto pg = testsupport::pgServer();
        expected.replace("{server}", pg->host + ":" + QString::number(pg->port) + "/" + pg->database);
    }
    // Looks for the text inside the log, so an expected message may be cut short where its end
    // varies, and lines of a login may stand around it.
    EXPECT_TRUE(log.contains(expected)) << s(log) << "\n  expected: " << s(expected);
    // DBNETLIB is the name found in SQL Server's client network errors; the user should not meet
    // it in a message about another database.
    EXPECT_FALSE(log.contains("DBNETLIB")) << s(log);
    if (f.startEnds) {
        EXPECT_NE(r.exitCode, 0);
    } else {
        EXPECT_EQ(r.exitCode, 0);
    }
}

// Overwrites part of a file in place; ReadWrite does not truncate, so the rest stays. Only whole
// copies of the filler are written: 12288 bytes with a 25-byte text give 491 copies, 12275 bytes.
// The filler must not be empty, as its size is the divisor.
void damage(const QString& path, qint64 from, qint64 size, const QByteArray& with)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(from);
    f.write(with.repeated(size / with.size()));
}

int unusedPort()
{
    // Port 0 asks the system for a free one. Nothing holds it after the return, so it should be
    // used at once.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();  // free again once the server goes
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StartFaults,
    ::testing::Values(
        StartFault{"DamagedFile", false,
                   [](ProgramStart& t) {
                       static_cast<StartFaults&>(t).install();
                       // Starts at byte 12288 and spoils 8192 bytes. The header at the start of
                       // the file stays whole, so SQLite still takes it for a database and finds
                       // the damage on reading. With pages of 4096 bytes these are the fourth and
                       // fifth.
                       damage(t.dir.filePath("data/KGENERAL.db"), 4096 * 3, 8192, "\xff");
                       return QStringList{"U=ADMIN"};
                   },
                   "Un archivo de base de datos de la carpeta de datos {dir}/data está dañado o no es un archivo de "
                   "base de datos. Restaure la carpeta desde una copia de seguridad. [database disk image is malformed]"},
        StartFault{"NotADatabase", false,
                   [](ProgramStart& t) {
                       static_cast<StartFaults&>(t).install();
                       // A write-ahead log left beside the file could supply good copies of the
                       // pages about to be spoiled and hide the damage.
                       QFile::remove(t.dir.filePath("data/KDAT.db-wal"));
                       QFile::remove(t.dir.filePath("data/KDAT.db-shm"));
                       // From byte 0, so SQLite's own header is lost, unlike in the case before,
                       // and the file is no longer recognised as a database.
                       damage(t.dir.filePath("data/KDAT.db"), 0, 12288, "no soy una base de datos ");
                       return QStringList{"U=ADMIN"};
                   },
                   "E: ¡Imposible iniciar la aplicación!. Motivo: El archivo de base de datos {dir}/data/KDAT.db está "
                   "dañado o no es un archivo de base de datos."},
        StartFault{"ExistingDatabase", false,
                   [](ProgramStart& t) {
                       // The general database lost, the company's kept: the
                       // new general database would create the company's again.
                       static_cast<StartFaults&>(t).install();
                       // The companions go with the file, so nothing of the old database is left
                       // beside the new one. KDAT1.db stays and is the one the message must name.
                       for (const char* f : {"KGENERAL.db", "KGENERAL.db-wal", "KGENERAL.db-shm"})
                           QFile::remove(t.dir.filePath(QString("data/") + f));
                       return QStringList{"U=ADMIN"};
                   },
                   "E: ¡Imposible crear la base de datos KDAT1!. Motivo:Error. No es posible ejecutar la sentencia "
                   "SQL. Motivo: La base de datos KDAT1 ya existe en la carpeta de datos {dir}/data.",
                   false},  // met while the login runs: the user still signs in before the end
        StartFault{"WrongProvider", false,
                   [](ProgramStart& t) {
                       // The INI is well formed and only the provider is one the program does not
                       // offer, so the message has to name the value, the two accepted ones and
                       // the file to change.
                       t.writeIni("[Microsoft SQL Server]\r\nProviderMSSQL=SQLOLEDB.1\r\nNombreServidorSQL=SRV01\r\n"
                                  "AliasBaseDatosGeneral=KGENERAL\r\nAliasBaseDatosModelo=KDAT\r\n[Configuración]\r\n"
                                  "AnularModalidadCoat=NO\r\n");
                       return QStringList{"U=ADMIN"};
                   },
                   "E: ¡Imposible iniciar la aplicación!. Motivo: El proveedor de base de datos \"SQLOLEDB.1\" no está "
                   "disponible. Indique ProviderMSSQL=SQLite (bases de datos en una carpeta) o "
                   "ProviderMSSQL=PostgreSQL en la sección [Microsoft SQL Server] del archivo {dir}/TELQAR.INI."},
        StartFault{"IniCannotBeWritten", false,
                   [](ProgramStart& t) { return QStringList{"U=ADMIN", "I=" + t.dir.filePath("falta/TELQAR.INI")}; },
                   "A: No ha sido posible grabar el archivo {dir}/falta/TELQAR.INI. Motivo: No es posible crear el "
                   "archivo {dir}/falta/TELQAR.INI. Compruebe que la carpeta existe y que tiene permiso para escribir "
                   "en ella.",
                   false},
        StartFault{"UnreachablePostgreSQL", false,
                   [](ProgramStart& t) {
                       static_cast<StartFaults&>(t).pgIni("127.0.0.1:" + QString::number(unusedPort()) + "/voskelt",
                                                          "x");
                       return QStringList{"U=ADMIN"};
                   },
                   "E: ¡Imposible iniciar la aplicación!. Motivo: No es posible conectar con el servidor PostgreSQL "
                   "127.0.0.1:"},
        StartFault{"WrongPostgreSQLPassword", true,
                   [](ProgramStart& t) {
                       const auto pg = testsupport::pgServer();
                       // The server is real and only the password is wrong. The expected text
                       // spells the user as voskelt while pgIni() writes the server's own user, so
                       // the two must agree.
                       static_cast<StartFaults&>(t).pgIni(
                           pg->host + ":" + QString::number(pg->port) + "/" + pg->database, "no es la clave");
                       return QStringList{"U=ADMIN"};
                   },
                   "E: ¡Imposible iniciar la aplicación!. Motivo: El servidor PostgreSQL {server} no acepta el "
                   "usuario voskelt con la clave indicada."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
