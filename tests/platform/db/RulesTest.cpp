/*
 * Runs statements written in SQL Server's dialect on each backend and checks that values, row
 * counts and errors are the ones the program expects. Each test creates its own tables through
 * m_db, sends statements through exec and reads the first value of the first row, so most checks
 * come down to one number or text. Statement order matters within a test, because the expected
 * counts depend on the rows earlier statements inserted, changed or deleted. Error checks catch
 * DbError and look at its kind and its message, since both are relied on. Further connections are
 * opened where a rule concerns two databases or two sessions.
 */
#include "DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/db/SqlValues.h"
#include "platform/db/TextCollation.h"

#include <QDateTime>
#include <algorithm>

using namespace db;
using dbtest::DbTest;

// Adds nothing to DbTest, which supplies m_db, the database names, openConnection and
// createOperario; the type exists to give these tests their own suite name.
class RulesTest : public DbTest {};

// The same four names are sorted and compared by the database and by CompareText, so a difference
// in case or accent handling between the two shows up here. The later counts reuse this table, so
// each one depends on the rows present at that point.
TEST_P(RulesTest, TextOrderAndComparisonAgreeWithTheInMemoryComparison)
{
    m_db->exec(QStringLiteral("CREATE TABLE dbo.CIUDAD (Nombre VARCHAR(20) DEFAULT '', CONSTRAINT CIUDAD_Clave1 PRIMARY KEY (Nombre))"));
    // Chosen so that case, accent and length all matter: a byte-wise order would put both accented
    // names after Zaragoza.
    const QStringList names = {QStringLiteral("Bilbao"), QStringLiteral("ávila2"), QStringLiteral("Ávila"), QStringLiteral("Zaragoza")};
    for (const QString& n : names)
        m_db->exec(QStringLiteral("INSERT INTO CIUDAD (Nombre) VALUES (?)"), {n});
    QStringList sql;
    // Looping directly over the rows member of the returned Result keeps that temporary alive
    // until the loop ends.
    for (const auto& r : m_db->exec(QStringLiteral("SELECT Nombre FROM CIUDAD ORDER BY Nombre")).rows)
        sql << r[0].toString();
    QStringList mem = names;
    // No two of these names compare equal, so std::sort, which is not stable, can give only one
    // order.
    std::sort(mem.begin(), mem.end(), [](const QString& a, const QString& b) { return CompareText(a, b) < 0; });
    EXPECT_EQ(sql, mem);
    // The list is also spelled out, because the database and CompareText could agree on a wrong
    // order. Ávila comes before ávila2 because, with case and accent ignored, it is a prefix of
    // it.
    EXPECT_EQ(sql, (QStringList{QStringLiteral("Ávila"), QStringLiteral("ávila2"), QStringLiteral("Bilbao"), QStringLiteral("Zaragoza")}));
    EXPECT_TRUE(SameText(u"avila", u"Ávila"));
    // "avila" is the same key as "Ávila": a duplicate in SQL as in memory
    try {
        // Must throw, which leaves the table at four rows; the counts below rely on that.
        m_db->exec(QStringLiteral("INSERT INTO CIUDAD (Nombre) VALUES ('avila')"));
        FAIL() << "duplicate accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::DuplicateKey);
        EXPECT_TRUE(e.Message.contains(QStringLiteral("PRIMARY KEY"))) << e.Message.toStdString();
    }
    // Appends the condition as it stands after WHERE and returns how many rows of CIUDAD meet it.
    auto count = [&](const QString& where) {
        return m_db->exec(QStringLiteral("SELECT COUNT(*) FROM CIUDAD WHERE ") + where).rows.value(0).value(0).toInt();
    };
    EXPECT_EQ(count(QStringLiteral("Nombre = 'AVILA'")), 1);
    // Strictly greater under the blind comparison: Ávila equals 'avila' and drops out, leaving
    // ávila2, Bilbao and Zaragoza.
    EXPECT_EQ(count(QStringLiteral("Nombre > 'avila'")), 3);
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE 'AVI%'")), 2);
    // Only Ávila ends in "la"; ávila2 ends in a digit, so three of the four names remain.
    EXPECT_EQ(count(QStringLiteral("Nombre NOT LIKE '%la'")), 3);
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE '[ab]%'")), 3);
    // A backslash is a plain character unless the statement names it the
    // escape character.
    m_db->exec(QStringLiteral("INSERT INTO CIUDAD (Nombre) VALUES ('C:\\temp\\x'), ('x_y'), ('xzy')"));
    // C++ halves the doubled backslashes, so the pattern sent is c:\% and matches the one path
    // among what are now seven rows.
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE 'c:\\%'")), 1);
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE 'C:\\t%'")), 1);
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE '%\\x%'")), 1);
    // Complement of the check before it: seven rows less the one containing \x gives 6.
    EXPECT_EQ(count(QStringLiteral("Nombre NOT LIKE '%\\x%'")), 6);
    // With the backslash named as escape, the underscore stands for itself, so x_y matches and xzy
    // does not. Without the clause the backslash would be an ordinary character to match.
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE 'x\\_y' ESCAPE '\\'")), 1);
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE 'x!_%' ESCAPE '!'")), 1);
    // The escape character holds in a pattern with a set as well; the set
    // itself can be escaped.
    m_db->exec(QStringLiteral("INSERT INTO CIUDAD (Nombre) VALUES ('50% x'), ('500 x'), ('[a] x'), ('a x')"));
    // Reads as a digit, a zero, a literal percent sign, then anything: '50% x' matches and '500 x'
    // does not. The table now holds eleven rows, which is why the negated form below expects 10.
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE '[0-9]0!%%' ESCAPE '!'")), 1);
    EXPECT_EQ(count(QStringLiteral("Nombre NOT LIKE '[0-9]0!%%' ESCAPE '!'")), 10);
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE '[0-9]0#%%' ESCAPE '#'")), 1);  // the same shape, another character
    // The escaped bracket is literal text while [wx] later in the same pattern is still a set, so
    // only '[a] x' matches.
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE '![a] [wx]' ESCAPE '!'")), 1);
    // Without an escape the percent sign is a wildcard again, so both '50% x' and '500 x' match.
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE '[0-9]0%'")), 2);
    {
        testsupport::ExpectStatementFailures refused;  // as SQL Server: one character or nothing
        EXPECT_THROW(count(QStringLiteral("Nombre LIKE '[0-9]0!%%' ESCAPE '!!'")), DbError);
    }
    // Every row added since the first four contains an x and none of the four names does, so this
    // returns the table to those four for the counts that follow.
    m_db->exec(QStringLiteral("DELETE FROM CIUDAD WHERE Nombre LIKE '%x%'"));
    // texts that are no column compare the same way
    EXPECT_EQ(count(QStringLiteral("SUBSTRING(Nombre, 1, 5) = 'AVILA'")), 2);
    // Only Ávila matches, as ávila2 has one character more; the literal is on the left to show
    // that the side makes no difference.
    EXPECT_EQ(count(QStringLiteral("'AVILA' = UPPER(Nombre)")), 1);
    // The first letters are Á, á, B and Z. The accented ones equal 'a' rather than exceed it, so
    // only Bilbao and Zaragoza count.
    EXPECT_EQ(count(QStringLiteral("LEFT(Nombre, 1) > 'a'")), 2);
    // The condition names no column and is true for each row, so the count is the whole table.
    EXPECT_EQ(count(QStringLiteral("'a' = 'Á'")), 4);
    // A COLLATE clause on the pattern, and a TOP after it (LIKE stays case-
    // and accent-blind).
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE 'AVI%' COLLATE Modern_Spanish_CI_AI")), 2);
    // AND joins two patterns with the clause on the second only: both Ávila and ávila2 pass the
    // first, and the final 2 keeps just ávila2.
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE 'Avi%' AND Nombre LIKE '%2' COLLATE Latin1_General_CI_AI")), 1);
    EXPECT_EQ(count(QStringLiteral("Nombre LIKE '[ab]%' COLLATE Latin1_General_CI_AI")), 3);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT TOP 1 Nombre FROM CIUDAD WHERE Nombre LIKE 'zar%' COLLATE "
                                        "Modern_Spanish_CI_AI"))
                  .rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("Zaragoza"));
}

// One fully filled row serves the function checks, and a second row, with a null code and default
// dates, serves the defaults and the bound parameters.
TEST_P(RulesTest, FunctionsConcatenationAndDates)
{
    // The date defaults are written month first and before setDateFormat is called, while the
    // values inserted later are day first. The read of Fecha for row 2 checks that the default
    // still means 30 December 1899.
    m_db->exec(QStringLiteral("CREATE TABLE dbo.PARTE (Numero INTEGER DEFAULT 0, Codigo VARCHAR(10) DEFAULT '' NULL, "
                              "Fecha DATETIME DEFAULT '12/30/1899 00:00:00' NULL, HoraInicio DATETIME DEFAULT "
                              "'12/30/1899 00:00:00' NULL, CONSTRAINT PARTE_Clave1 PRIMARY KEY (Numero))"));
    m_db->setDateFormat(QStringLiteral("dd/mm/yyyy"));
    // Numero is given as quoted text for an integer column, and the doubled quote stores O'B.
    // HoraInicio is a time of day carried on the date 30/12/1899.
    m_db->exec(QStringLiteral("INSERT INTO PARTE (Numero, Codigo, Fecha, HoraInicio) VALUES ('1', 'O''B', '31/01/2024 "
                              "10:20:30', '30/12/1899 08:30:00')"));
    // Codigo is set to null explicitly, which differs from leaving it out; Fecha and HoraInicio
    // are left out and so take their defaults.
    m_db->exec(QStringLiteral("INSERT INTO PARTE (Numero, Codigo) VALUES (2, NULL)"));
    // Evaluates an expression against row 1 and returns its value with the type the backend gave
    // it.
    const auto one = [&](const QString& expr) {
        return m_db->exec(QStringLiteral("SELECT ") + expr + QStringLiteral(" FROM PARTE WHERE Numero = 1")).rows.value(0).value(0);
    };
    EXPECT_EQ(one(QStringLiteral("CHAR(39) + Codigo + CHAR(39)")).toString(), QStringLiteral("'O'B'"));
    EXPECT_EQ(one(QStringLiteral("'N' + CAST(Numero AS VARCHAR(10))")).toString(), QStringLiteral("N1"));
    EXPECT_EQ(one(QStringLiteral("Numero + 1")).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("CONVERT(VARCHAR(10), Fecha, 103)")).toString(), QStringLiteral("31/01/2024"));
    // Style 14 also writes milliseconds; the length of 8 cuts the text after the seconds.
    EXPECT_EQ(one(QStringLiteral("CONVERT(VARCHAR(8), HoraInicio, 14)")).toString(), QStringLiteral("08:30:00"));
    EXPECT_EQ(one(QStringLiteral("DATEADD(day, 1, Fecha)")).toDateTime(), QDateTime(QDate(2024, 2, 1), QTime(10, 20, 30)));
    // 31 January plus one month has no matching day, so the result falls back to the last of
    // February, the 29th in 2024, with the time kept.
    EXPECT_EQ(one(QStringLiteral("DATEADD(month, 1, Fecha)")).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(10, 20, 30)));
    // Counts day boundaries crossed, not full 24-hour spans; the month form below works alike,
    // from 31/12/2023 to 31/01/2024 giving 1.
    EXPECT_EQ(one(QStringLiteral("DATEDIFF(day, '30/01/2024', Fecha)")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("DATEDIFF(month, '31/12/2023', Fecha)")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("ISNULL(Codigo, 'x')")).toString(), QStringLiteral("O'B"));
    // LEN leaves out trailing spaces, so O'B followed by two spaces still measures 3.
    EXPECT_EQ(one(QStringLiteral("LEN(Codigo + '  ')")).toInt(), 3);
    // The requested length runs past the end of the text; the result is what remains from the
    // second character.
    EXPECT_EQ(one(QStringLiteral("SUBSTRING(Codigo, 2, 5)")).toString(), QStringLiteral("'B"));
    EXPECT_EQ(one(QStringLiteral("ISNUMERIC('12.5') + ISNUMERIC('x')")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("CAST('0012' AS INTEGER)")).toInt(), 12);
    EXPECT_EQ(one(QStringLiteral("CAST('31/01/2024' AS DATETIME)")).toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    EXPECT_EQ(one(QStringLiteral("YEAR(GETDATE())")).toInt(), QDate::currentDate().year());
    EXPECT_EQ(one(QStringLiteral("@@spid")).toInt(), m_db->sessionId());
    EXPECT_TRUE(one(QStringLiteral("@@VERSION")).toString().contains(QStringLiteral("VOSKELT")));
    // date literals in the connection's format, compared with the stored form
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT COUNT(*) FROM PARTE WHERE Fecha >= '31/01/2024' AND Fecha < '01/02/2024'"))
                  .rows[0][0].toInt(), 1);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT COUNT(*) FROM PARTE WHERE HoraInicio = '30/12/1899 08:30:00'")).rows[0][0].toInt(), 1);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT Fecha FROM PARTE WHERE Numero = 2")).rows[0][0].toDateTime(),
              QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // bound date-time parameters
    m_db->exec(QStringLiteral("UPDATE PARTE SET Fecha = ? WHERE Numero = ?"),
               {QDateTime(QDate(2025, 3, 5), QTime(14, 30, 5)), 2});
    // The value was bound as a QDateTime and is looked up by a day-first literal, so both routes
    // must reach the same stored form; read month first it would be 3 May.
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT Numero FROM PARTE WHERE Fecha = '05/03/2025 14:30:05'")).rows.value(0).value(0).toInt(), 2);
    // DELETE without FROM, IF OBJECT_ID ... DROP TABLE
    EXPECT_EQ(m_db->exec(QStringLiteral("DELETE PARTE WHERE Numero = 2")).rowsAffected, 1);
    m_db->exec(QStringLiteral("IF OBJECT_ID('dbo.PARTE', 'U') IS NOT NULL DROP TABLE dbo.PARTE"));
    EXPECT_FALSE(m_db->tableExists(QStringLiteral("PARTE")));
    // The table is already gone, so the condition is false and the statement must pass without an
    // error.
    m_db->exec(QStringLiteral("IF OBJECT_ID('dbo.PARTE', 'U') IS NOT NULL DROP TABLE dbo.PARTE"));
}

// m_db and gen are open on different databases, and statements on m_db reach the other one by its
// three-part name.
TEST_P(RulesTest, CrossDatabaseStatementsUpdateFromAndOneTransaction)
{
    createOperario();
    m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('1', 'Ana')"));
    m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('2', 'Luis')"));
    auto gen = openConnection(m_genName);
    gen->setName(QStringLiteral("DatabaseGeneral"));
    // SELECT * fills these columns by position, so they have to line up with those of OPERARIO.
    // The comma before the closing bracket belongs to the form under test and must be accepted.
    gen->exec(QStringLiteral("CREATE TABLE TEMP000001_fX (CodigoOperario VARCHAR(10) DEFAULT '' NULL, Nombre VARCHAR(40) "
                             "DEFAULT '' NULL, Categoria SMALLINT DEFAULT 0 NULL, Horas INTEGER DEFAULT 0 NULL, Importe "
                             "DECIMAL(28,8) DEFAULT 0 NULL, FechaAlta DATETIME NULL, HoraEntrada DATETIME NULL, Id INTEGER "
                             "NULL, Foto IMAGE NULL, Notas TEXT NULL, )"));
    m_db->beginTransaction();
    m_db->exec(QStringLiteral("INSERT INTO %1.dbo.TEMP000001_fX SELECT * FROM dbo.OPERARIO WHERE Nombre <> ''").arg(m_genName));
    // the general connection sees the rows of the open transaction: one physical connection
    EXPECT_EQ(gen->exec(QStringLiteral("SELECT COUNT(*) FROM TEMP000001_fX")).rows[0][0].toInt(), 2);
    m_db->rollback();
    // The rollback on m_db also undoes rows written to the other database, as seen from the other
    // connection.
    EXPECT_EQ(gen->exec(QStringLiteral("SELECT COUNT(*) FROM TEMP000001_fX")).rows[0][0].toInt(), 0);
    m_db->exec(QStringLiteral("INSERT INTO %1.dbo.TEMP000001_fX SELECT * FROM dbo.OPERARIO").arg(m_genName));
    // Changes only the copy, so OPERARIO still holds Ana and Luis and the next update has
    // something visible to bring back.
    gen->exec(QStringLiteral("UPDATE TEMP000001_fX SET Nombre = 'X'"));
    // the form of the bulk copy
    const Result r = m_db->exec(QStringLiteral(
        "UPDATE dbo.OPERARIO SET Nombre = I.Nombre FROM (       SELECT CodigoOperario, Nombre       FROM %1.dbo.TEMP000001_fX"
        "       WHERE CodigoOperario IN (SELECT CodigoOperario FROM dbo.OPERARIO)  ) I  WHERE I.CodigoOperario = "
        "dbo.OPERARIO.CodigoOperario").arg(m_genName));
    EXPECT_EQ(r.rowsAffected, 2);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT COUNT(*) FROM OPERARIO WHERE Nombre = 'X'")).rows[0][0].toInt(), 2);
    // UPDATE ... FROM with the target joined in the FROM list
    m_db->exec(QStringLiteral("UPDATE O SET O.Nombre = T.Nombre + 'Y' FROM OPERARIO O JOIN %1.dbo.TEMP000001_fX T ON "
                              "T.CodigoOperario = O.CodigoOperario WHERE O.CodigoOperario = '1'").arg(m_genName));
    // The copy still says X, and the join adds Y for operario 1 alone.
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT Nombre FROM OPERARIO WHERE CodigoOperario = '1'")).rows[0][0].toString(),
              QStringLiteral("XY"));
}

// Each block expects a throw: if the call returns, FAIL records the failure and leaves the test,
// so the blocks after it do not run.
TEST_P(RulesTest, ErrorsCarryTheTextsTheProgramTestsFor)
{
    try {
        m_db->exec(QStringLiteral("SELECT * FROM dbo.NOEXISTE WHERE A = 1"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::MissingObject);
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("El nombre de objeto 'dbo.NOEXISTE' no es válido."))) << e.Message.toStdString();
    }
    try {
        openConnection(QStringLiteral("NOHAYBD"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::DatabaseNotFound);
        // A missing database must not look like a refused login, whose message carries this text
        // in the PostgreSQL branch below.
        EXPECT_FALSE(e.Message.contains(QStringLiteral("Login failed for user")));
    }
    try {
        Connection::open(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=X;Data Source=srv;User ID=sa;Password=secreto"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::ProviderNotAvailable);
        // The connection string held a password, and the error raised for it must not repeat it.
        EXPECT_FALSE(e.Message.contains(QStringLiteral("secreto")));
    }
    // The wrong password and the unreachable server are tried on PostgreSQL only; the other branch
    // uses a folder that does not exist as its unreachable place.
    if (GetParam().backend == Backend::PostgreSQL) {
        try {
            Connection::open(connectionString(m_dbName, QStringLiteral("wrong-secret")));
            FAIL();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::LoginFailed);
            EXPECT_TRUE(e.Message.contains(QStringLiteral("Login failed for user")));
            EXPECT_FALSE(e.Message.contains(QStringLiteral("wrong-secret")));
        }
        try {
            Connection::open(QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1/x;User ID=u;Password=p;Initial Catalog=X"));
            FAIL();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::CannotConnect);
        }
    } else {
        try {
            Connection::open(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/folder;Initial Catalog=X"));
            FAIL();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::CannotConnect);
        }
    }
}

TEST_P(RulesTest, SessionsCatalogOfDatabasesAndBackupRestore)
{
    auto other = openConnection(m_dbName);
    EXPECT_NE(other->sessionId(), m_db->sessionId());
    // Only %1 is replaced by arg, so the last pattern becomes the database name followed by a
    // wildcard. The check is for at least one, since the count is of distinct host processes and
    // not of sessions.
    EXPECT_GE(m_db->exec(QStringLiteral("SELECT COUNT(DISTINCT P.hostprocess)   FROM master.dbo.sysprocesses P   JOIN "
                                        "master.dbo.sysdatabases D     ON D.dbid = P.dbid   WHERE P.program_name LIKE "
                                        "'%KessarERP%'    AND D.name LIKE '%1%'").arg(m_dbName))
                  .rows[0][0].toInt(), 1);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT compatibility_level FROM sys.databases   WHERE name =  '%1'").arg(m_dbName))
                  .rows.value(0).value(0).toInt(), 90);
    createOperario();
    m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario) VALUES ('1')"));
    // SQLite writes the backup inside the test's own folder; otherwise it goes under /tmp with a
    // generated name.
    const QString file = m_dir.isValid() && GetParam().backend == Backend::SQLite
                             ? m_dir.filePath(QStringLiteral("dbb_x.bak"))
                             : QStringLiteral("/tmp/") + testsupport::uniqueName(QStringLiteral("dbb")) + QStringLiteral(".bak");
    m_db->exec(QStringLiteral("BACKUP DATABASE %1  TO DISK = '%2'  WITH FORMAT").arg(m_dbName, file));
    m_db->exec(QStringLiteral("DELETE FROM OPERARIO"));
    // The second connection to the database is closed before the restore, which is issued from a
    // connection to master.
    other.reset();
    auto master = openConnection(QStringLiteral("master"));
    // WITH follows the closing quote without a space, and the statement must still be understood.
    master->exec(QStringLiteral("RESTORE DATABASE %1  FROM DISK = '%2'WITH REPLACE ").arg(m_dbName, file));
    // The row was deleted after the backup, so a count of 1 can only come from the restore; it is
    // read through m_db, which stayed open throughout.
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT COUNT(*) FROM OPERARIO")).rows[0][0].toInt(), 1);
    QFile::remove(file);
}

// Statement forms the program writes, each with the one value it answers.
TEST_P(RulesTest, StatementFormsOfTheProgram)
{
    createOperario();
    // Horas is left out and the case that reads it expects 0. This is the only row, so the queries
    // without a WHERE still have one answer.
    m_db->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre, Notas) VALUES ('1', 'Ana', 'nota')"));
    m_db->exec(QStringLiteral("CREATE TABLE dbo.ARTICULO (Codigo VARCHAR(10) DEFAULT '', Descripcion VARCHAR(40) DEFAULT '', "
                              "CONSTRAINT ARTICULO_Clave1 PRIMARY KEY (Codigo))"));
    struct Case {
        const char* statement;
        const char* answer;  // the first column of the first row
    };
    const Case cases[] = {
        // a duplicated record: quotes of the value written as CHAR(39)
        {"INSERT INTO ARTICULO(Codigo, Descripcion)   VALUES ('A2', 'It' + CHAR(39) + 's')", ""},
        {"SELECT Descripcion FROM ARTICULO WHERE Codigo = 'A2'", "It's"},
        {"SELECT [Nombre] FROM [dbo].[OPERARIO] WHERE [CodigoOperario] = '1' -- hasta el final\r\n", "Ana"},
        {"SELECT Nombre /* 'no' */ FROM OPERARIO WHERE Nombre <> '-- /*'", "Ana"},
        {"SELECT Nombre + CodigoOperario FROM OPERARIO", "Ana1"},
        {"SELECT CAST(Horas AS VARCHAR(MAX)) + 'h' FROM OPERARIO", "0h"},
        {"SELECT CAST(Notas AS VARCHAR(MAX)) FROM OPERARIO", "nota"},
        {"SELECT UPPER('ñandú') + LOWER('ÁB')", "ÑANDÚáb"},
        {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", ""},
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", ""},
        {"SELECT Nombre FROM OPERARIO WHERE CodigoOperario IN (SELECT TOP 1 CodigoOperario FROM OPERARIO ORDER BY 1 DESC)",
         "Ana"},
    };
    for (const Case& c : cases) {
        const Result r = m_db->exec(QString::fromUtf8(c.statement));
        // Reading past the end of the rows gives an empty text instead of failing, which is how
        // statements without rows match "". Both sides are UTF-8, so accented answers compare byte
        // for byte.
        EXPECT_EQ(r.rows.value(0).value(0).toString().toStdString(), c.answer) << c.statement;
    }
    // USE changes the connection's database; its names then reach that one.
    m_db->exec(QStringLiteral("USE ") + m_genName);
    EXPECT_EQ(m_db->database(), m_genName);
    // OPERARIO exists only in the first database, so an unqualified name no longer finds it after
    // USE, while the three-part name below still does.
    EXPECT_FALSE(m_db->tableExists(QStringLiteral("OPERARIO")));
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT Nombre FROM %1.dbo.OPERARIO").arg(m_dbName)).rows.value(0).value(0).toString(),
              QStringLiteral("Ana"));
}

VOSKELT_DB_BACKENDS(RulesTest);
