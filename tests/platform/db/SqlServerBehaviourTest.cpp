// What the program expects of its database server, on both backends: named
// locks across holders and processes, database functions given as T-SQL
// expressions, empty texts compared with numbers and dates, and a failing
// statement that leaves its transaction going.
#include "tests/platform/db/DbTestSupport.h"
#include "tests/platform/db/OtherSqliteProgram.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
// after sqlite3.h: the program's collations for a connection of another program
#include "platform/db/SqliteTextFunctions.h"

namespace {

using dbtest::DbTest;

// Another process of this test program that tries the lock and answers
// "LOCK=TAKEN" or "LOCK=REFUSED".
QString lockInOtherProcess(const QString& connectionString, const QString& name)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VOSKELT_LOCK_CS", connectionString);
    env.insert("VOSKELT_LOCK_NAME", name);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=SqlServerBehaviourChild.DISABLED_TryLock"});
    if (!p.waitForFinished(60000))
        return "no answer";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split('\n'))
        if (line.startsWith("LOCK="))
            return line.trimmed();
    return "no answer: " + out + QString::fromUtf8(p.readAllStandardError());
}

// The session number another process of this test program gets on the same data.
int sessionInOtherProcess(const QString& connectionString)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VOSKELT_LOCK_CS", connectionString);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=SqlServerBehaviourChild.DISABLED_SessionId"});
    if (!p.waitForFinished(60000))
        return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (line.startsWith("SPID="))
            return line.mid(5).trimmed().toInt();
    return -1;
}

// Gives a folder and everything in it to `user`; false when a change failed.
bool givenTo(const QString& folder, const childtest::User& user)
{
    bool ok = ::chown(QFile::encodeName(folder).constData(), user.uid, user.gid) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), user.uid, user.gid) == 0 && ok;
    return ok;
}

TEST(SqlServerBehaviourChild, DISABLED_SessionId)
{
    auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_LOCK_CS"));
    printf("\nSPID=%d\n", c->sessionId());
    fflush(stdout);
}

TEST(SqlServerBehaviourChild, DISABLED_TryLock)
{
    auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_LOCK_CS"));
    const bool taken = c->tryLock(qEnvironmentVariable("VOSKELT_LOCK_NAME"));
    printf("\nLOCK=%s\n", taken ? "TAKEN" : "REFUSED");
    fflush(stdout);
}

// Another process of this test program that opens the database and counts
// FICHAJE's rows: "COUNT=n".
TEST(SqlServerBehaviourChild, DISABLED_CountPunches)
{
    auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_LOCK_CS"));
    printf("\nCOUNT=%s\n", c->exec("SELECT count(*) FROM FICHAJE").rows.value(0).value(0).toString().toUtf8().constData());
    fflush(stdout);
}

class SqlServerBehaviourTest : public DbTest {};

TEST_P(SqlServerBehaviourTest, OneHolderPerNameAndDatabaseAcrossHoldersAndProcesses)
{
    auto other = openConnection(m_dbName);
    auto general = openConnection(m_genName);
    ASSERT_TRUE(m_db->tryLock("Facturación"));
    EXPECT_FALSE(other->tryLock("Facturación"));  // another holder of this process
    EXPECT_FALSE(m_db->tryLock("Facturación"));   // not re-entrant either
    EXPECT_TRUE(other->tryLock("Albaranes"));      // another name
    EXPECT_TRUE(general->tryLock("Facturación"));  // the same name in another database
    EXPECT_EQ(s(lockInOtherProcess(connectionString(m_dbName), "Facturación")), "LOCK=REFUSED");
    EXPECT_EQ(s(lockInOtherProcess(connectionString(m_dbName), "Pedidos")), "LOCK=TAKEN");

    m_db->unlock("Facturación");
    m_db->unlock("Facturación");  // not held: nothing
    // The other process takes it and ends without releasing it: its end releases it.
    EXPECT_EQ(s(lockInOtherProcess(connectionString(m_dbName), "Facturación")), "LOCK=TAKEN");
    EXPECT_TRUE(other->tryLock("Facturación"));
    other->unlock("Facturación");
    other->unlock("Albaranes");
    general->unlock("Facturación");
}

TEST_P(SqlServerBehaviourTest, SessionNumbersDifferAcrossProcesses)
{
    // while this process holds its session, another one gets another number
    const int other = sessionInOtherProcess(connectionString(m_dbName));
    ASSERT_GT(other, 0);
    EXPECT_NE(other, m_db->sessionId());
    EXPECT_EQ(m_db->exec("SELECT @@spid").rows.value(0).value(0).toInt(), m_db->sessionId());
}

TEST_P(SqlServerBehaviourTest, InlineFunctionsAreExpandedBeforeTranslation)
{
    db::RegisterInlineFunction("fnPrueba_Serie", {"@Numero", "@Funcion"},
                               "ISNULL((SELECT TOP 1 S.Codigo FROM dbo.SERIEPRB S WHERE S.Funcion = @Funcion "
                               "AND LEFT(CAST(@Numero AS VARCHAR(20)), LEN(CAST(S.Codigo AS VARCHAR(20)))) = "
                               "CAST(S.Codigo AS VARCHAR(20)) ORDER BY LEN(CAST(S.Codigo AS VARCHAR(20))) DESC), 0)");
    m_db->exec("CREATE TABLE SERIEPRB (Codigo INT NOT NULL PRIMARY KEY, Funcion VARCHAR(20))");
    m_db->exec("INSERT INTO SERIEPRB (Codigo, Funcion) VALUES (7, 'Factura')");
    m_db->exec("INSERT INTO SERIEPRB (Codigo, Funcion) VALUES (70, 'Factura')");
    m_db->exec("INSERT INTO SERIEPRB (Codigo, Funcion) VALUES (8, 'Pedido')");
    auto value = [&](const QString& sql) { return m_db->exec(sql).rows.value(0).value(0).toString(); };
    EXPECT_EQ(s(value("SELECT dbo.fnPrueba_Serie(7012, 'Factura')")), "70");
    EXPECT_EQ(s(value("SELECT dbo.fnPrueba_Serie(7112, 'Factura')")), "7");
    EXPECT_EQ(s(value("SELECT dbo.FNPRUEBA_SERIE(8001, 'Factura')")), "0");
    EXPECT_EQ(s(value("SELECT " + m_dbName + ".dbo.fnPrueba_Serie(8001, 'Pedido')")), "8");
    // Arguments that are expressions with commas and brackets of their own.
    EXPECT_EQ(s(value("SELECT dbo.fnPrueba_Serie(ABS((7000 + 12) * 1), LEFT('Facturas', 7))")), "70");
    // Arguments of the caller's rows, named like the body's columns or under
    // its alias, are the caller's; an aggregate of them too.
    auto columna = [&](const QString& sql) {
        QStringList l;
        for (const QVariantList& r : m_db->exec(sql).rows)
            l << r.value(0).toString();
        return l.join(u',');
    };
    EXPECT_EQ(s(columna("SELECT dbo.fnPrueba_Serie(Codigo * 1000 + 12, Funcion) FROM SERIEPRB ORDER BY Codigo")), "70,8,70");
    EXPECT_EQ(s(columna("SELECT dbo.fnPrueba_Serie(S.Codigo * 1000 + 12, S.Funcion) FROM SERIEPRB S ORDER BY S.Codigo")),
              "70,8,70");
    EXPECT_EQ(s(columna("SELECT dbo.fnPrueba_Serie(MAX(S.Codigo) * 100 + 1, S.Funcion) FROM SERIEPRB S GROUP BY S.Funcion "
                        "ORDER BY S.Funcion")),
              "70,8");
    // A body that qualifies its columns by the table's own name.
    db::RegisterInlineFunction("fnPrueba_Funcion", {"@Codigo"},
                               "ISNULL((SELECT SERIEPRB.Funcion FROM dbo.SERIEPRB WHERE SERIEPRB.Codigo = @Codigo), '')");
    EXPECT_EQ(s(columna("SELECT dbo.fnPrueba_Funcion(Codigo + 1) FROM SERIEPRB ORDER BY Codigo")), "Pedido,,");
    // Not a call: names, texts and comments stay as written.
    EXPECT_EQ(s(value("SELECT 'dbo.fnPrueba_Serie(1, 2)' /* dbo.fnPrueba_Serie( */")), "dbo.fnPrueba_Serie(1, 2)");
    try {
        testsupport::ExpectStatementFailures refused;
        m_db->exec("SELECT dbo.fnPrueba_Serie(7012)");
        FAIL() << "a call with one argument missing was run";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::Syntax);
    }
}

TEST_P(SqlServerBehaviourTest, EmptyTextsComparedWithNumbersAndDatesAndNumericTexts)
{
    m_db->exec("CREATE TABLE dbo.LINEA (Orden INTEGER DEFAULT 0, Linea INTEGER DEFAULT 0, Fecha DATETIME DEFAULT "
               "'12/30/1899 00:00:00', Texto VARCHAR(10) DEFAULT '' NULL, CONSTRAINT LINEA_Clave1 PRIMARY KEY "
               "(Orden, Linea, Fecha))");
    m_db->exec("INSERT INTO LINEA (Orden, Linea, Fecha, Texto) VALUES (1, 0, '2024-03-15', 'a')");
    m_db->exec("INSERT INTO LINEA (Orden, Linea, Texto) VALUES (2, 5, '')");
    auto cuenta = [&](const QString& where) {
        return m_db->exec("SELECT COUNT(*) FROM LINEA WHERE " + where).rows.value(0).value(0).toInt();
    };
    EXPECT_EQ(cuenta("Linea = ''"), 1);
    EXPECT_EQ(cuenta("'' = Linea"), 1);
    EXPECT_EQ(cuenta("Linea <> ''"), 1);
    EXPECT_EQ(cuenta("(Fecha = '' OR Fecha IS NULL)"), 1);
    EXPECT_EQ(cuenta("Fecha > '' AND Orden = 1"), 1);
    EXPECT_EQ(cuenta("Texto = ''"), 1);  // a text stays a text
    // ISNUMERIC of a text column (its collation ignores case and accents).
    EXPECT_EQ(cuenta("ISNUMERIC(Texto) = 0"), 2);
    EXPECT_EQ(cuenta("ISNUMERIC(Orden) = 1"), 2);
}

// Date-times another program wrote in the other forms SQLite's date
// functions read compare and sort as the instants they name, as typed
// date-times do on SQL Server; on SQLite a walk by the key still reads the
// key's index in order, with no sort of its own.
TEST_P(SqlServerBehaviourTest, DateTimesWrittenInOtherFormsCompareAsTheInstantsTheyName)
{
    m_db->exec("CREATE TABLE dbo.FICHAJE (Id INTEGER DEFAULT 0, Fecha DATETIME NOT NULL, "
               "CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha))");
    const QList<QPair<int, const char*>> filas = {{4, "2024-03-16 08:30:16.000"}, {6, "2024-03-16T08:30:17"},
                                                  {1, "2024-03-16 08:30:14.000"}, {7, "2024-03-16 08:31"},
                                                  {3, "2024-03-16 08:30:15.7500"}, {8, "2024-03-17"},
                                                  {2, "2024-03-16T08:30:15.5"}};
    const QString insertar = QStringLiteral("INSERT INTO FICHAJE (Id, Fecha) VALUES (%1, '%2')");
    sqlite3* otro = nullptr;
    if (GetParam().backend == db::Backend::SQLite) {
        // As the sqlite3 shell with the program's extension writes them.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(m_dir.path() + u'/' + m_dbName + QStringLiteral(".db")).constData(), &otro),
                  SQLITE_OK);
        ASSERT_EQ(db::sqlitetext::registerTextFunctions(otro), SQLITE_OK);
        for (const auto& [id, fecha] : filas)
            EXPECT_EQ(sqlite3_exec(otro, insertar.arg(id).arg(QLatin1String(fecha)).toUtf8().constData(), nullptr, nullptr,
                                   nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(otro);
    } else {
        for (const auto& [id, fecha] : filas)
            m_db->exec(insertar.arg(id).arg(QLatin1String(fecha)));
    }
    auto ids = [&](const QString& where) {
        QStringList r;
        for (const auto& fila : m_db->exec("SELECT Id FROM FICHAJE " + where + " ORDER BY Fecha").rows)
            r << fila.value(0).toString();
        return s(r.join(' '));
    };
    EXPECT_EQ(ids(""), "1 2 3 4 6 7 8");
    EXPECT_EQ(ids("WHERE Fecha > '2024-03-16 08:30:14'"), "2 3 4 6 7 8");
    EXPECT_EQ(ids("WHERE Fecha >= '2024-03-16 08:30:16' AND Fecha < '2024-03-16 08:31:00'"), "4 6");
    EXPECT_EQ(ids("WHERE Fecha = '2024-03-16 08:30:14'"), "1");
    EXPECT_EQ(ids("WHERE Fecha < '2024-03-16 08:30:15.5'"), "1");
    EXPECT_EQ(ids("WHERE Fecha = (SELECT MAX(Fecha) FROM FICHAJE WHERE Fecha < '2024-03-17')"), "7");
    // The same instant in another form is the same key.
    EXPECT_THROW(m_db->exec(insertar.arg(9).arg("2024-03-16 08:30:16")), db::DbError);
    if (otro) {
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(otro,
                                     "EXPLAIN QUERY PLAN SELECT Id, Fecha FROM FICHAJE WHERE Fecha > "
                                     "'2024-03-16 08:30:14' ORDER BY Fecha LIMIT 1000",
                                     -1, &plan, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(otro);
        QStringList pasos;
        while (sqlite3_step(plan) == SQLITE_ROW)
            pasos << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        sqlite3_finalize(plan);
        EXPECT_TRUE(pasos.join('\n').contains("USING INDEX")) << s(pasos.join('\n'));
        EXPECT_FALSE(pasos.join('\n').contains("TEMP B-TREE")) << s(pasos.join('\n'));
        sqlite3_close(otro);
    }
}

// A data file made before date-time columns were declared COLLATE VKDT, its
// punches written by another program in the other forms: the first
// connection that opens it gives the columns their collation and remakes
// their indexes, rows, trigger and view kept as they were, and then they
// compare and walk as on a new table; a second open changes nothing. Files it
// cannot bring up to date stay as they were and still open. SQLite only:
// PostgreSQL's timestamps never held texts.
TEST_P(SqlServerBehaviourTest, AnOlderFilesDateTimeColumnsTakeTheirCollationWhenOpened)
{
    if (GetParam().backend != db::Backend::SQLite)
        GTEST_SKIP() << "PostgreSQL's date-time columns are timestamps";
    const QString file = m_dir.path() + u'/' + m_dbName + QStringLiteral(".db");
    // The declarations as the program made them before, without the collation.
    m_db->exec("CREATE TABLE dbo.FICHAJE (Id INTEGER DEFAULT 0, Fecha DATETIME NOT NULL, Alta SMALLDATETIME NULL, "
               "Nombre VARCHAR(20) NULL, CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha))");
    m_db->exec("CREATE INDEX FICHAJE_Clave2 ON FICHAJE (Alta, Id)");
    m_db.reset();
    sqlite3* otro = nullptr;
    auto raw = [&](const QString& sql) { return dbtest::ExecOnSqlite(otro, sql); };
    auto rows = [&](const char* sql) { return dbtest::RowsOnSqlite(otro, QString::fromUtf8(sql)); };
    auto openRaw = [&] {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &otro), SQLITE_OK);
        EXPECT_EQ(db::sqlitetext::registerTextFunctions(otro), SQLITE_OK);
    };
    openRaw();
    QString create = rows("SELECT sql FROM sqlite_master WHERE name = 'FICHAJE'");
    const QString index = rows("SELECT sql FROM sqlite_master WHERE name = 'FICHAJE_Clave2'");
    ASSERT_EQ(create.count(QStringLiteral(" COLLATE VKDT")), 2) << s(create);
    create.replace(QStringLiteral(" COLLATE VKDT"), QString());
    ASSERT_EQ(raw("DROP TABLE FICHAJE"), "");
    ASSERT_EQ(raw(create), "");
    ASSERT_EQ(raw(index), "");
    ASSERT_EQ(raw("CREATE VIEW VFICHAJE AS SELECT Id, Fecha FROM FICHAJE WHERE Fecha >= '2024-03-16 08:30:15'"), "");
    ASSERT_EQ(raw("CREATE TABLE dbo_TRAZA (Fecha TEXT)"), "");
    ASSERT_EQ(raw("CREATE TRIGGER FICHAJE_Traza AFTER INSERT ON FICHAJE BEGIN INSERT INTO dbo_TRAZA VALUES (NEW.Fecha); END"),
              "");
    const QList<QPair<int, const char*>> filas = {{4, "2024-03-16 08:30:16.000"}, {6, "2024-03-16T08:30:17"},
                                                  {1, "2024-03-16 08:30:14.000"}, {7, "2024-03-16 08:31"},
                                                  {3, "2024-03-16 08:30:15.7500"}, {8, "2024-03-17"},
                                                  {2, "2024-03-16T08:30:15.5"}};
    for (const auto& [id, fecha] : filas)
        ASSERT_EQ(raw(QStringLiteral("INSERT INTO FICHAJE (Id, Fecha, Alta) VALUES (%1, '%2', '%2')").arg(id).arg(QLatin1String(fecha))), "");
    const QString stored = rows("SELECT Id, Fecha, Alta FROM FICHAJE ORDER BY Id");
    const QString traza = rows("SELECT Fecha FROM dbo_TRAZA ORDER BY Fecha");
    // as text, before: "…14.000" after "…14", and "T…" after every blank
    ASSERT_EQ(s(rows("SELECT Id FROM FICHAJE WHERE Fecha > '2024-03-16 08:30:14' ORDER BY Fecha").replace(u'\n', u' ')),
              "1 3 4 7 2 6 8");
    const QString version = rows("PRAGMA schema_version");
    sqlite3_close(otro);

    m_db = openConnection(m_dbName);
    auto ids = [&](const QString& where) {
        QStringList r;
        for (const auto& fila : m_db->exec("SELECT Id FROM FICHAJE " + where + " ORDER BY Fecha").rows)
            r << fila.value(0).toString();
        return s(r.join(' '));
    };
    EXPECT_EQ(ids(""), "1 2 3 4 6 7 8");
    EXPECT_EQ(ids("WHERE Fecha > '2024-03-16 08:30:14'"), "2 3 4 6 7 8");
    EXPECT_EQ(ids("WHERE Fecha >= '2024-03-16 08:30:16' AND Fecha < '2024-03-16 08:31:00'"), "4 6");
    EXPECT_EQ(ids("WHERE Fecha = '2024-03-16 08:30:14'"), "1");
    EXPECT_EQ(ids("WHERE Alta < '2024-03-16 08:30:15.5'"), "1");
    EXPECT_EQ(ids("WHERE Fecha = (SELECT MAX(Fecha) FROM FICHAJE WHERE Fecha < '2024-03-17')"), "7");
    EXPECT_THROW(m_db->exec("INSERT INTO FICHAJE (Id, Fecha) VALUES (9, '2024-03-16 08:30:16')"), db::DbError);
    m_db->exec("INSERT INTO FICHAJE (Id, Fecha) VALUES (10, '2024-03-18')");
    m_db->exec("DELETE FROM FICHAJE WHERE Id = 10");

    openRaw();
    EXPECT_EQ(s(rows("SELECT Id, Fecha, Alta FROM FICHAJE ORDER BY Id")), s(stored));
    EXPECT_EQ(s(rows("SELECT Fecha FROM dbo_TRAZA WHERE Fecha NOT LIKE '2024-03-18%' ORDER BY Fecha")), s(traza));
    EXPECT_EQ(s(rows("SELECT Id FROM VFICHAJE ORDER BY Fecha").replace(u'\n', u' ')), "2 3 4 6 7 8");
    EXPECT_EQ(s(rows("SELECT name FROM sqlite_master ORDER BY name").replace(u'\n', u' ')),
              "FICHAJE FICHAJE_Clave2 FICHAJE_Traza VFICHAJE dbo_TRAZA sqlite_autoindex_FICHAJE_1 sqlite_autoindex_vk_sequences_1 vk_sequences");
    EXPECT_EQ(s(rows("SELECT count(*) FROM pragma_table_info('FICHAJE')")), "4");
    EXPECT_EQ(s(rows("PRAGMA integrity_check")), "ok");
    const QString after = rows("SELECT sql FROM sqlite_master WHERE name = 'FICHAJE'");
    EXPECT_EQ(after.count(QStringLiteral("COLLATE VKDT")), 2) << s(after);
    EXPECT_TRUE(after.contains(QStringLiteral("COLLATE VKCI"))) << s(after);
    // the key's index read in order, no sort of its own
    const QString plan =
        rows("EXPLAIN QUERY PLAN SELECT Id, Fecha FROM FICHAJE WHERE Fecha > '2024-03-16 08:30:14' ORDER BY Fecha LIMIT 1000");
    EXPECT_TRUE(plan.contains("USING INDEX")) << s(plan);
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << s(plan);
    const QString migrated = rows("PRAGMA schema_version");
    EXPECT_NE(s(migrated), s(version));
    sqlite3_close(otro);

    // once: a second connection that opens the file changes nothing
    openConnection(m_dbName)->exec("SELECT count(*) FROM FICHAJE");
    openRaw();
    EXPECT_EQ(s(rows("PRAGMA schema_version")), s(migrated));
    sqlite3_close(otro);
}

// Three processes that open an older file at once: one of them gives the
// columns their collation, the others find it done.
TEST_P(SqlServerBehaviourTest, ProcessesOpeningAnOlderFileAtOnceGiveItTheCollationOnce)
{
    if (GetParam().backend != db::Backend::SQLite)
        GTEST_SKIP() << "PostgreSQL's date-time columns are timestamps";
    const QString file = m_dir.path() + u'/' + m_dbName + QStringLiteral(".db");
    m_db.reset();
    sqlite3* otro = nullptr;
    auto version = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(otro, "PRAGMA schema_version", -1, &st, nullptr);
        const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    };
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro,
                           "CREATE TABLE FICHAJE (\"Fecha\" DATETIME NOT NULL, \"Alta\" DATE NULL, "
                           "CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha));"
                           "CREATE INDEX FICHAJE_Clave2 ON FICHAJE (Alta);"
                           "INSERT INTO FICHAJE VALUES ('2024-03-16T08:30:14', '2024-03-16'), ('2024-03-16 08:30:15', NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const int before = version();
    sqlite3_close(otro);
    std::vector<std::unique_ptr<QProcess>> hijos;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VOSKELT_LOCK_CS", connectionString(m_dbName));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=SqlServerBehaviourChild.DISABLED_CountPunches"});
        hijos.push_back(std::move(p));
    }
    for (auto& p : hijos) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_TRUE(QString::fromUtf8(p->readAllStandardOutput()).contains("COUNT=2")) << s(QString::fromUtf8(p->readAllStandardError()));
    }
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &otro), SQLITE_OK);
    EXPECT_EQ(version(), before + 1);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(otro, "SELECT sql FROM sqlite_master WHERE name = 'FICHAJE'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).count("COLLATE VKDT"), 2);
    sqlite3_finalize(st);
    sqlite3_close(otro);
}

// The same instant twice in a key, in two forms: the table cannot take the
// collation, is left as it was (the layer's own tables aside) and still
// opens; a damaged file is an error.
TEST_P(SqlServerBehaviourTest, AnOlderFileThatCannotTakeTheCollationIsLeftAsItWas)
{
    if (GetParam().backend != db::Backend::SQLite)
        GTEST_SKIP() << "PostgreSQL's date-time columns are timestamps";
    const QString file = m_dir.path() + u'/' + m_dbName + QStringLiteral(".db");
    m_db.reset();
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro,
                           "CREATE TABLE FICHAJE (\"Fecha\" DATETIME NOT NULL, CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha));"
                           "INSERT INTO FICHAJE VALUES ('2024-03-16 08:30:14'), ('2024-03-16 08:30:14.000');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto schema = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(otro,
                           "SELECT group_concat(sql, ';') || (SELECT count(*) FROM FICHAJE) FROM sqlite_master WHERE name "
                           "NOT LIKE 'vk!_%' ESCAPE '!'",
                           -1, &st, nullptr);
        QString out;
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    const QString before = schema();
    m_db = openConnection(m_dbName);
    EXPECT_EQ(s(m_db->exec("SELECT count(*) FROM FICHAJE").rows.value(0).value(0).toString()), "2");
    EXPECT_EQ(s(schema()), s(before));
    EXPECT_FALSE(before.contains(QStringLiteral("VKDT"))) << s(before);
    sqlite3_close(otro);
    m_db.reset();

    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.seek(0);
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    EXPECT_THROW(openConnection(m_dbName)->exec("SELECT count(*) FROM FICHAJE"), db::DbError);
}

// An older file this user may only read is read as it is, its columns left
// without the collation. Root may write a file whatever its permissions: run
// by root, a user to whom root gives the data folder reads it, in a run of
// this test program of that user's.
TEST_P(SqlServerBehaviourTest, AnOlderFileThisUserMayOnlyReadIsReadAsItIs)
{
    if (GetParam().backend != db::Backend::SQLite)
        GTEST_SKIP() << "PostgreSQL's date-time columns are timestamps";
    const bool root = ::geteuid() == 0;
    if (const QString why = childtest::cannotRunOtherUsers(); root && !why.isEmpty())
        GTEST_SKIP() << s(why);
    constexpr childtest::User kLectora{"dora", 47114, 47124};
    const QString file = m_dir.path() + u'/' + m_dbName + QStringLiteral(".db");
    m_db.reset();
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro,
                           "CREATE TABLE FICHAJE (\"Fecha\" DATETIME NOT NULL, CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha));"
                           "INSERT INTO FICHAJE VALUES ('2024-03-16T08:30:14'), ('2024-03-16 08:30:15');"
                           "PRAGMA journal_mode = DELETE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(otro);
    if (root) {
        ASSERT_TRUE(givenTo(m_dir.path(), kLectora));
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    if (root) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VOSKELT_LOCK_CS", connectionString(m_dbName));
        env.insert("HOME", m_dir.path());
        childtest::Process lectora(QStringLiteral("SqlServerBehaviourChild.DISABLED_CountPunches"), env,
                                   childtest::launcherAs(kLectora));
        const QString out = lectora.finished();
        EXPECT_EQ(s(childtest::answer(out, QStringLiteral("COUNT"))), "2") << s(out);
    } else {
        m_db = openConnection(m_dbName);
        EXPECT_EQ(s(m_db->exec("SELECT count(*) FROM FICHAJE").rows.value(0).value(0).toString()), "2");
        m_db.reset();
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &otro), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(otro, "SELECT sql FROM sqlite_master WHERE name = 'FICHAJE'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_FALSE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).contains("VKDT"));
    sqlite3_finalize(st);
    sqlite3_close(otro);
}

TEST_P(SqlServerBehaviourTest, AFailingStatementLeavesItsTransactionGoing)
{
    m_db->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    m_db->exec("INSERT INTO BONO (Numero) VALUES (1)");
    m_db->beginTransaction();
    m_db->exec("INSERT INTO BONO (Numero) VALUES (2)");
    EXPECT_THROW(m_db->exec("INSERT INTO BONO (Numero) VALUES (1)"), db::DbError);
    EXPECT_THROW(m_db->exec("SELECT NoExiste FROM BONO"), db::DbError);
    m_db->exec("INSERT INTO BONO (Numero) VALUES (3)");
    m_db->commit();
    EXPECT_EQ(m_db->exec("SELECT COUNT(*) FROM BONO").rows.value(0).value(0).toInt(), 3);
    m_db->beginTransaction();
    m_db->exec("INSERT INTO BONO (Numero) VALUES (4)");
    m_db->rollback();
    EXPECT_EQ(m_db->exec("SELECT COUNT(*) FROM BONO").rows.value(0).value(0).toInt(), 3);
}

// A statement nested deeper than any the program writes is refused with the
// server's error before any part of the translation runs out of stack: in
// brackets, and in IF OBJECT_ID ... before its statement. One nested as a
// person writes runs.
TEST_P(SqlServerBehaviourTest, AStatementNestedTooDeeplyIsRefusedWithAnError)
{
    const auto nested = [](int levels) {
        return "SELECT " + QString(levels, u'(') + "1" + QString(levels, u')') + " AS x";
    };
    EXPECT_EQ(m_db->exec(nested(20)).rows.value(0).value(0).toInt(), 1);
    EXPECT_FALSE(m_db->translate(nested(250)).isEmpty());
    const struct {
        const char* what;
        QString sql;
    } cases[] = {
        {"brackets", nested(25000)},
        {"brackets around a function's call", "SELECT " + QString(25000, u'(') + "dbo.fnKessar_GetToken(0, 'a|b', '|')" +
                                                 QString(25000, u')')},
        {"IF before IF", QStringLiteral("IF OBJECT_ID('dbo.NOEXISTE') IS NULL ").repeated(2000) + "SELECT 1"},
    };
    testsupport::ExpectStatementFailures refused;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            m_db->exec(c.sql);
            ADD_FAILURE() << "ran";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbError::Syntax);
            EXPECT_EQ(s(e.serverText()), "Some part of your SQL statement is nested too deeply. Rewrite the query or "
                                         "break it up into smaller queries.");
        }
    }
}

// A company function's call repeated with the same arguments in GROUP BY,
// HAVING or the ORDER BY of a DISTINCT is the select list's expression to
// the backend, as it is to the server.
TEST_P(SqlServerBehaviourTest, AFunctionsCallRepeatedInGroupByHavingOrOrderByIsOneExpression)
{
    db::RegisterInlineFunction("fnPrueba_Grupo", {"@Codigo"},
                               "ISNULL((SELECT G.Funcion FROM dbo.GRUPOPRB G WHERE G.Codigo = @Codigo), '')");
    m_db->exec("CREATE TABLE GRUPOPRB (Codigo INT NOT NULL PRIMARY KEY, Funcion VARCHAR(20))");
    for (const char* v : {"(1, 'Factura')", "(2, 'Factura')", "(3, 'Pedido')", "(4, 'Albarán')"})
        m_db->exec(QStringLiteral("INSERT INTO GRUPOPRB (Codigo, Funcion) VALUES ") + v);
    const auto filas = [&](const QString& sql) {
        QStringList l;
        for (const QVariantList& r : m_db->exec(sql).rows) {
            QStringList v;
            for (const QVariant& x : r)
                v << x.toString();
            l << v.join(u':');
        }
        return l.join(u',');
    };
    EXPECT_EQ(s(filas("SELECT dbo.fnPrueba_Grupo(Z.Codigo) AS f, COUNT(*) AS n FROM GRUPOPRB Z "
                      "GROUP BY dbo.fnPrueba_Grupo(Z.Codigo) ORDER BY dbo.fnPrueba_Grupo(Z.Codigo)")),
              "Albarán:1,Factura:2,Pedido:1");
    EXPECT_EQ(s(filas("SELECT dbo.fnPrueba_Grupo(Z.Codigo) AS f FROM GRUPOPRB Z GROUP BY dbo.fnPrueba_Grupo(z.codigo) "
                      "HAVING COUNT(*) > 1 AND dbo.fnPrueba_Grupo(Z.Codigo) <> ''")),
              "Factura");
    EXPECT_EQ(s(filas("SELECT DISTINCT dbo.fnPrueba_Grupo(Z.Codigo) AS f FROM GRUPOPRB Z "
                      "ORDER BY dbo.fnPrueba_Grupo(Z.Codigo) DESC")),
              "Pedido,Factura,Albarán");
    // calls with other arguments stay apart
    EXPECT_EQ(s(filas("SELECT dbo.fnPrueba_Grupo(Z.Codigo) AS f, dbo.fnPrueba_Grupo(Z.Codigo + 1) AS g FROM GRUPOPRB Z "
                      "WHERE Z.Codigo = 2")),
              "Factura:Pedido");
}

// A view made through the program lives in its database as its tables do:
// it is read back, dropped, and kept by the database's backup.
TEST_P(SqlServerBehaviourTest, AViewMadeThroughTheProgramIsReadBackAndKeptByTheBackup)
{
    m_db->exec("CREATE TABLE dbo.VISTAPRB (Id INT NOT NULL PRIMARY KEY, X VARCHAR(10))");
    m_db->exec("INSERT INTO VISTAPRB (Id, X) VALUES (1, 'uno')");
    m_db->exec("INSERT INTO VISTAPRB (Id, X) VALUES (2, 'dos')");
    m_db->exec("CREATE VIEW V2 AS SELECT Id, X FROM VISTAPRB WHERE Id > 1");
    m_db->exec("CREATE VIEW dbo.VCOLUMNAS (Numero, Texto) AS SELECT Id, X FROM dbo.VISTAPRB");
    const auto leer = [&](const QString& sql) {
        QStringList l;
        for (const QVariantList& r : m_db->exec(sql).rows)
            l << r.value(0).toString() + u':' + r.value(1).toString();
        return l.join(u',');
    };
    EXPECT_EQ(s(leer("SELECT Id, X FROM V2")), "2:dos");
    EXPECT_EQ(s(leer("SELECT V.Numero, V.Texto FROM " + m_dbName + ".dbo.VCOLUMNAS V ORDER BY V.Numero")), "1:uno,2:dos");
    m_db->exec("DROP VIEW IF EXISTS VCOLUMNAS");
    m_db->exec("DROP VIEW IF EXISTS dbo.VCOLUMNAS");
    EXPECT_EQ(m_db->exec("SELECT COUNT(*) FROM sysobjects WHERE name = 'VCOLUMNAS'").rows.value(0).value(0).toInt(), 0);

    const QString file = m_dir.isValid() && GetParam().backend == db::Backend::SQLite
                             ? m_dir.filePath(QStringLiteral("vista.bak"))
                             : QStringLiteral("/tmp/") + testsupport::uniqueName(QStringLiteral("vista")) + ".bak";
    m_db->exec(QStringLiteral("BACKUP DATABASE %1 TO DISK = '%2' WITH FORMAT").arg(m_dbName, file));
    m_db->exec("DROP VIEW V2");
    auto master = openConnection(QStringLiteral("master"));
    master->exec(QStringLiteral("RESTORE DATABASE %1 FROM DISK = '%2' WITH REPLACE").arg(m_dbName, file));
    m_db = openConnection(m_dbName);
    EXPECT_EQ(s(leer("SELECT Id, X FROM V2")), "2:dos");
    QFile::remove(file);
}

// A backup this user may only read (another user's, kept for a group) is
// restored, and nothing is left beside it: SQLite reads a backup through a
// log and index it would make, this user's own, beside another's file.
TEST_P(SqlServerBehaviourTest, ABackupThisUserMayOnlyReadIsRestoredLeavingNothingBesideIt)
{
    m_db->exec("CREATE TABLE dbo.GUARDADA (Id INT NOT NULL PRIMARY KEY)");
    m_db->exec("INSERT INTO GUARDADA (Id) VALUES (1)");
    const QString file = m_dir.isValid() && GetParam().backend == db::Backend::SQLite
                             ? m_dir.filePath(QStringLiteral("guardada.bak"))
                             : QStringLiteral("/tmp/") + testsupport::uniqueName(QStringLiteral("guardada")) + ".bak";
    m_db->exec(QStringLiteral("BACKUP DATABASE %1 TO DISK = '%2' WITH FORMAT").arg(m_dbName, file));
    m_db->exec("INSERT INTO GUARDADA (Id) VALUES (2)");
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QString outcome;
    std::thread([&] {
        WithoutOverrideOfFilePermissions user;
        outcome = childtest::answerOrFailure([&] {
            openConnection(QStringLiteral("master"))
                ->exec(QStringLiteral("RESTORE DATABASE %1 FROM DISK = '%2' WITH REPLACE").arg(m_dbName, file));
            return QStringLiteral("ok");
        });
    }).join();
    EXPECT_EQ(s(outcome), "ok");
    m_db = openConnection(m_dbName);
    EXPECT_EQ(m_db->exec("SELECT COUNT(*) FROM GUARDADA").rows.value(0).value(0).toInt(), 1);
    const QFileInfo backup(file);
    EXPECT_EQ(s(backup.dir().entryList({backup.fileName() + u'*'}, QDir::Files | QDir::Hidden).join(u' ')),
              s(backup.fileName()));
    QFile::remove(file);
}

VOSKELT_DB_BACKENDS(SqlServerBehaviourTest);

}  // namespace
