// Statements whose answer on SQLite or PostgreSQL differed from SQL Server's:
// each case runs on both backends against small data and is compared with the
// answer SQL Server gives (written in the case).
#include "tests/platform/db/DbTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using dbtest::DbTest;

// A value as the cases write it: numbers in their shortest exact form (so
// 0.30000000000000004 does not pass for 0.3), dates as "yyyy-MM-dd hh:mm:ss".
QString text(const QVariant& v)
{
    // The null check comes first because toString() on a null value gives an empty text. With it,
    // "NULL" and "" stay apart in the expected answers: a NULL in MOVIMTO.Version reads as "NULL",
    // while a token past the last is expected as "".
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    // The shortest form that still reads back as the same double drops a needless fraction, so a
    // backend that returns 3.0 and one that returns the integer 3 both give "3". A fixed number of
    // decimals would hide the small errors these tests look for.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Milliseconds are not part of the format, so two times that differ only below the second
    // compare as equal here.
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default: return v.toString();
    }
}

// One statement with its expected answer. kCases holds the general ones, and the division test
// fills a table of its own with the same type.
struct Case {
    const char* what;
    const char* sql;
    // An empty expected text fits both no rows and one row holding an empty text, since joining
    // either gives "". A case that must tell these apart needs a COUNT(*) or another column.
    const char* sqlServer;  // the first column of every row, joined by ","; "ERROR" when it fails
};

// The statements only read, so their order does not matter, but they share the rows SetUp inserts
// and a changed row can move several answers. For example, net pay is 1 * 1234.565 - 0.1 =
// 1234.465, which rounds to 1234.47. The join on ClaveTabla finds 3 rows because '7' and '07' both
// become 7 and ' 8' becomes 8. In the token case, Codigo = Id + 6 pairs 7 with row 1 and 8 with
// row 2, and tokens count from 0.
const Case kCases[] = {
    // exact decimals
    {"decimal literals add exactly", "SELECT 0.1 + 0.2", "0.3"},
    {"CAST rounds half away from zero", "SELECT CAST(2.675 AS NUMERIC(9,2))", "2.68"},
    {"CAST rounds a negative half away from zero", "SELECT CAST(-2.675 AS NUMERIC(9,2))", "-2.68"},
    {"CAST rounds 1.005 up", "SELECT CAST(1.005 AS DECIMAL(9,2))", "1.01"},
    {"CAST without a scale rounds to units", "SELECT CAST(2.5 AS DECIMAL)", "3"},
    {"decimal columns multiply exactly", "SELECT Cantidad * Precio FROM LINEAS WHERE Id = 1", "0.3"},
    {"a decimal sum compares equal to its decimal", "SELECT COUNT(*) FROM LINEAS WHERE Precio + 0.2 = 0.3", "2"},
    {"net pay rounded to cents",
     "SELECT CAST(Cantidad * 1234.565 - Precio AS NUMERIC(9,2)) FROM LINEAS WHERE Id = 2", "1234.47"},
    {"a sum of amounts", "SELECT SUM(Precio) FROM LINEAS", "1.2"},
    // NULL order
    {"TOP 1 ... ORDER BY DESC skips NULL",
     "SELECT TOP 1 Version FROM MOVIMTO WHERE CodigoArticulo = 'A'  AND NumeroLote = 'L1'  ORDER BY Version DESC", "2"},
    {"NULL first ascending", "SELECT Version FROM MOVIMTO ORDER BY Version", "NULL,1,2"},
    {"NULL last descending", "SELECT Version FROM MOVIMTO ORDER BY Version DESC", "2,1,NULL"},
    {"NULL order per key column", "SELECT Version FROM MOVIMTO ORDER BY NumeroLote ASC, Version ASC", "NULL,1,2"},
    // ISNULL takes the type of its first argument; COALESCE does not
    {"ISNULL cuts to the text's length", "SELECT ISNULL(Letra, 'XYZ') FROM PERSONA WHERE Id = 1", "X"},
    {"ISNULL of an integer truncates", "SELECT ISNULL(Numero, 1.7) FROM PERSONA WHERE Id = 1", "1"},
    {"COALESCE keeps the value", "SELECT COALESCE(Numero, 1.7) FROM PERSONA WHERE Id = 1", "1.7"},
    {"ISNULL of a date with 0", "SELECT ISNULL(Fecha, 0) FROM PERSONA WHERE Id = 1", "1899-12-30 00:00:00"},
    // a text meeting a number becomes a number
    {"text key joined with a smallint", "SELECT COUNT(*) FROM GRT G INNER JOIN TAB T ON G.ClaveTabla = T.Codigo", "3"},
    {"text column compared with a number", "SELECT COUNT(*) FROM GRT WHERE ClaveTabla = 7", "2"},
    {"a part of a text compared with a year", "SELECT COUNT(*) FROM GRT WHERE SUBSTRING(Anyo, 1, 4) >= 2024", "2"},
    {"an empty text in a list of integers", "SELECT COUNT(*) FROM TAB WHERE Codigo IN ('')", "1"},
    {"numeric texts in a list of integers", "SELECT COUNT(*) FROM TAB WHERE Codigo IN ('7', ' 8')", "2"},
    {"a text plus a number adds", "SELECT '5' + 3", "8"},
    {"a text column plus a number adds", "SELECT ClaveTabla + 1 FROM GRT WHERE Anyo = '2024y'", "8"},
    {"an integer plus a text that is no number fails", "SELECT Codigo + '|' FROM TAB", "ERROR"},
    // date arithmetic
    {"date plus days", "SELECT Fecha + 1 FROM PERSONA WHERE Id = 2", "2024-03-16 00:00:00"},
    {"date minus a fraction of days", "SELECT Fecha - 1.5 FROM PERSONA WHERE Id = 2", "2024-03-13 12:00:00"},
    {"days plus a date", "SELECT 2 + Fecha FROM PERSONA WHERE Id = 2", "2024-03-17 00:00:00"},
    {"date minus date in days", "SELECT CAST(Fecha - FechaAlta AS INTEGER) FROM PERSONA WHERE Id = 2", "14"},
    {"date compared with 0 (the empty date)", "SELECT COUNT(*) FROM PERSONA WHERE Fecha > 0", "2"},
    {"date equal to 0", "SELECT Id FROM PERSONA WHERE Fecha = 0", "3"},
    {"date compared with 1 (the day after)", "SELECT COUNT(*) FROM PERSONA WHERE Fecha >= 1", "2"},
    // division by zero
    {"integer division by zero", "SELECT 1 / 0", "ERROR"},
    {"column division by zero", "SELECT Numero / (Numero - 5) FROM PERSONA WHERE Id = 2", "ERROR"},
    {"modulo by zero", "SELECT Numero % 0 FROM PERSONA WHERE Id = 2", "ERROR"},
    {"integer division", "SELECT 7 / 2", "3"},
    {"decimal division", "SELECT 7.0 / 2", "3.5"},
    // a date-time as text
    {"CAST of a date-time to VARCHAR", "SELECT CAST(Fecha AS VARCHAR) FROM PERSONA WHERE Id = 2", "Mar 15 2024 12:00AM"},
    {"CAST pads day and hour", "SELECT CAST(Fecha AS VARCHAR(30)) FROM PERSONA WHERE Id = 4", "Mar  5 2024  9:30AM"},
    {"CAST to a short VARCHAR cuts", "SELECT CAST(Fecha AS VARCHAR(11)) FROM PERSONA WHERE Id = 2", "Mar 15 2024"},
    // trailing blanks
    {"IN ignores trailing blanks", "SELECT COUNT(*) FROM LTRAMOS WHERE Tipo IN ('Enfermedad', 'AT + REP ')", "1"},
    {"= ignores trailing blanks", "SELECT COUNT(*) FROM LTRAMOS WHERE Tipo = 'AT + REP   '", "1"},
    {"<> ignores trailing blanks", "SELECT COUNT(*) FROM LTRAMOS WHERE Tipo <> 'AT + REP '", "2"},
    {"LIKE ignores the value's trailing blanks", "SELECT COUNT(*) FROM LTRAMOS WHERE Tipo LIKE 'Huelga'", "1"},
    {"LIKE keeps the pattern's trailing blanks", "SELECT COUNT(*) FROM LTRAMOS WHERE Tipo LIKE 'Alta '", "0"},
    // ISNUMERIC
    {"ISNUMERIC of an exponent", "SELECT ISNUMERIC('1e5')", "1"},
    {"ISNUMERIC of money", "SELECT ISNUMERIC('$12')", "1"},
    {"ISNUMERIC of a sign", "SELECT ISNUMERIC('+1')", "1"},
    {"ISNUMERIC of thousands", "SELECT ISNUMERIC('1,000')", "1"},
    {"ISNUMERIC of a decimal with blanks", "SELECT ISNUMERIC(' -12.5 ')", "1"},
    {"ISNUMERIC of a lone point", "SELECT ISNUMERIC('.')", "1"},
    {"ISNUMERIC of a word", "SELECT ISNUMERIC('abc')", "0"},
    {"ISNUMERIC of an empty text", "SELECT ISNUMERIC('')", "0"},
    {"ISNUMERIC of two points", "SELECT ISNUMERIC('1.2.3')", "0"},
    {"ISNUMERIC of a half exponent", "SELECT ISNUMERIC('1e')", "0"},
    {"ISNUMERIC of a trailing letter", "SELECT ISNUMERIC('12a')", "0"},
    // statements of the user queries and reports
    {"a statement in brackets", "(SELECT Nombre FROM TAB WHERE Codigo = 7)", "Siete"},
    {"a common table expression",
     "WITH Codigos AS (SELECT Codigo FROM TAB WHERE Codigo > 0) SELECT COUNT(*) FROM Codigos", "2"},
    // the program's database functions
    {"fnKessar_GetToken, first token", "SELECT dbo.fnKessar_GetToken(0, 'ADMIN|PC1|x', '|')", "ADMIN"},
    {"fnKessar_GetToken, last token", "SELECT dbo.fnKessar_GetToken(2, 'ADMIN|PC1|x', '|')", "x"},
    {"fnKessar_GetToken past the last", "SELECT dbo.fnKessar_GetToken(3, 'ADMIN|PC1|x', '|')", ""},
    {"fnKessar_GetToken of a text column (the case-blind collation)",
     "SELECT dbo.fnKessar_GetToken(1, Nombre + '|' + Anyo, '|') FROM TAB JOIN GRT ON Codigo = Id + 6 ORDER BY Codigo",
     "2023x,2024y"},
    {"fnKessar_GetSerie, the longest code", "SELECT dbo.fnKessar_GetSerie(7012, 'Factura')", "70"},
    {"fnKessar_GetSerie, none", "SELECT dbo.fnKessar_GetSerie(8012, 'Factura')", "0"},
};

// Date expressions (date arithmetic, ISNULL, CASE, a scalar subquery)
// against literals, with the connection's SQL date format the literals are
// written in. The program's date 0 is 30/12/1899: ISNULL(<date>, 0) and a
// date compared with a number count days from there.
struct DateCase {
    const char* what;
    // Set on the connection before the statement runs. It decides how a literal such as
    // '04/03/2024' is read: as 4 March with the day first, as 3 April with the month first.
    const char* dateFormat;
    const char* sql;
    const char* sqlServer;
};

const char* const kMdy = "mm/dd/yyyy";
const char* const kDmy = "dd/mm/yyyy";
const char* const kYmd = "yyyy-mm-dd";

// Many cases compare FechaProximaCalibracion - DiasAntelacion. From the rows of EQUIPO that is 10
// March for E1, 15 March for E2, 20 March for E3, NULL for E4 and 31 March 12:00 for E5. E4
// therefore drops out of plain comparisons and comes back where ISNULL or CASE gives it a value.
// The number 45366, counted from date 0, is 15 March 2024, so >= keeps E2, E3 and E5.
const DateCase kDateCases[] = {
    // ISNULL and COALESCE take the type of a typed first argument
    {"ISNULL of a date subquery with 0, rows found", kYmd,
     "SELECT ISNULL((SELECT MAX(Fecha) FROM UBICA WHERE Ubicacion = 'U1' AND TipoMovimiento = 'I'), 0)",
     "2024-03-01 00:00:00"},
    {"ISNULL of a date subquery with 0, none found", kYmd,
     "SELECT ISNULL((SELECT MAX(Fecha) FROM UBICA WHERE Ubicacion = 'U2' AND TipoMovimiento = 'I'), 0)",
     "1899-12-30 00:00:00"},
    {"the lot's location: movements since the location's last inventory", kYmd,
     "SELECT Numero FROM UBICA M WHERE Fecha >= ISNULL((SELECT MAX(Fecha) FROM UBICA M1 "
     "WHERE M1.Ubicacion = M.Ubicacion AND TipoMovimiento = 'I'), 0) ORDER BY Numero",
     "1,2,3"},
    {"ISNULL of a date column with 0", kYmd,
     "SELECT ISNULL(FechaBaja, 0) FROM EQUIPO WHERE CodigoEquipo IN ('E1', 'E3') ORDER BY CodigoEquipo",
     "1899-12-30 00:00:00,2024-03-01 00:00:00"},
    {"ISNULL of a date expression with 0", kYmd,
     "SELECT ISNULL(FechaProximaCalibracion - DiasAntelacion, 0) FROM EQUIPO WHERE CodigoEquipo IN ('E1', 'E4') "
     "ORDER BY CodigoEquipo",
     "2024-03-10 00:00:00,1899-12-30 00:00:00"},
    {"ISNULL of a date subquery with a date text", kMdy,
     "SELECT ISNULL((SELECT MAX(Fecha) FROM UBICA WHERE Numero = 9), '12/31/2099')", "2099-12-31 00:00:00"},
    {"ISNULL of a date subquery with an empty text", kYmd,
     "SELECT ISNULL((SELECT MAX(Fecha) FROM UBICA WHERE Numero = 9), '')", "1899-12-30 00:00:00"},
    {"ISNULL of a number expression with a text", kYmd,
     "SELECT ISNULL(DiasAntelacion * 2, '7') + 1 FROM EQUIPO WHERE CodigoEquipo = 'E4'", "8"},
    {"ISNULL of a text subquery with a number is a text", kYmd,
     "SELECT ISNULL((SELECT MAX(Ubicacion) FROM UBICA WHERE Numero = 9), 5) + 'x'", "5x"},
    {"COALESCE of a date subquery with 0", kYmd, "SELECT COALESCE((SELECT MAX(Fecha) FROM UBICA WHERE Numero = 9), 0)",
     "1899-12-30 00:00:00"},
    {"COALESCE of a date expression with 1", kYmd,
     "SELECT COALESCE(FechaProximaCalibracion + DiasAntelacion, 1) FROM EQUIPO WHERE CodigoEquipo = 'E4'",
     "1899-12-31 00:00:00"},
    // a date expression compared with a date text in the connection's format
    {"date minus days against a date, month first", kMdy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion <= '03/15/2024 00:00:00' "
     "ORDER BY CodigoEquipo",
     "E1,E2"},
    {"date minus days against a date, day first", kDmy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion <= '15/03/2024 00:00:00' "
     "ORDER BY CodigoEquipo",
     "E1,E2"},
    {"date minus days against a stored date", kYmd,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion <= '2024-03-15 00:00:00' "
     "ORDER BY CodigoEquipo",
     "E1,E2"},
    {"date minus days against an ISO date without a time", kDmy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion < '2024-03-15' "
     "ORDER BY CodigoEquipo",
     "E1"},
    {"a date on the left of date minus days", kMdy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE '03/15/2024' >= FechaProximaCalibracion - DiasAntelacion "
     "ORDER BY CodigoEquipo",
     "E1,E2"},
    {"date plus a number against a date", kDmy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion + 5 > '25/03/2024' ORDER BY CodigoEquipo",
     "E3,E5"},
    {"date minus days between two dates", kMdy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion BETWEEN '03/10/2024' AND "
     "'03/20/2024' ORDER BY CodigoEquipo",
     "E1,E2,E3"},
    {"date minus days in a list of dates", kMdy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion IN ('03/10/2024', "
     "'03/20/2024') ORDER BY CodigoEquipo",
     "E1,E3"},
    {"date minus days against a number of days", kYmd,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion >= 45366 ORDER BY CodigoEquipo",
     "E2,E3,E5"},
    {"a date against a number of days past any date", kYmd,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion < 999999999999999999999", "ERROR"},
    {"the days between two dates against a number", kYmd,
     "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - FechaBaja > 20", "E3"},
    {"a date subquery minus a day against a date", kDmy,
     "SELECT DISTINCT Ubicacion FROM UBICA M WHERE (SELECT MAX(Fecha) FROM UBICA M1 WHERE M1.Ubicacion = "
     "M.Ubicacion) - 1 >= '04/03/2024'",
     "U1"},
    {"a CASE of dates against a date", kMdy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE CASE WHEN FechaBaja IS NULL THEN FechaProximaCalibracion ELSE FechaBaja "
     "END <= '03/15/2024' ORDER BY CodigoEquipo",
     "E2,E3"},
    {"a date against a CASE of dates", kDmy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE '15/03/2024' >= CASE WHEN FechaBaja IS NULL THEN "
     "FechaProximaCalibracion ELSE FechaBaja END ORDER BY CodigoEquipo",
     "E2,E3"},
    {"a CASE of a date and 0 against a date", kMdy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE CASE WHEN FechaBaja IS NULL THEN 0 ELSE FechaBaja END < '03/15/2024' "
     "ORDER BY CodigoEquipo",
     "E1,E2,E3,E4,E5"},
    {"a date subquery against a date", kMdy,
     "SELECT DISTINCT Ubicacion FROM UBICA M WHERE (SELECT MAX(Fecha) FROM UBICA M1 WHERE M1.Ubicacion = "
     "M.Ubicacion) > '02/15/2024'",
     "U1"},
    {"a date against a date subquery", kDmy,
     "SELECT DISTINCT Ubicacion FROM UBICA M WHERE '15/02/2024' > (SELECT MAX(Fecha) FROM UBICA M1 WHERE "
     "M1.Ubicacion = M.Ubicacion)",
     "U2"},
    {"ISNULL of a date with a date text against a date", kMdy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE ISNULL(FechaBaja, '12/31/2099') > '03/15/2024' ORDER BY CodigoEquipo",
     "E1,E2,E4,E5"},
    {"ISNULL of a date with 0 against a date", kDmy,
     "SELECT CodigoEquipo FROM EQUIPO WHERE ISNULL(FechaBaja, 0) < '01/02/2024' ORDER BY CodigoEquipo",
     "E1,E2,E4,E5"},
    {"ISNULL of a date with 0 against an empty text", kYmd,
     "SELECT CodigoEquipo FROM EQUIPO WHERE ISNULL(FechaBaja, 0) = '' ORDER BY CodigoEquipo", "E1,E2,E4,E5"},
};

// Holds the small tables the statements run against and turns a statement's result or failure into
// one comparable text. SetUp creates the tables without dropping them first, so it needs a
// database that does not have them yet; the tests may then delete or change rows freely.
class SqlServerAnswersTest : public DbTest {
protected:
    void SetUp() override
    {
        // Must run before anything below, which works through m_db.
        DbTest::SetUp();
        // A skip or a failure inside the base SetUp returns from that function alone, and this
        // override would carry on. Without the check the loop would use a connection that is not
        // there.
        if (!m_db)
            return;
        // Tables come before their rows, and the odd values are deliberate inputs of the cases.
        // PERSONA 1 is NULL in every column but Id, and PERSONA 3 holds date 0 itself. GRT writes
        // its numbers as '7', '07' and ' 8', and 'Huelga  ' is stored with trailing blanks. UBICA
        // 4 is older than U1's inventory of 1 March, so the query for movements since the last
        // inventory leaves it out, while U2 has no inventory and keeps its row 3.
        for (const char* sql : {
                 "CREATE TABLE LINEAS (Id INT NOT NULL PRIMARY KEY, Cantidad DECIMAL(28,8) NULL, Precio DECIMAL(9,2) NULL)",
                 "INSERT INTO LINEAS (Id, Cantidad, Precio) VALUES (1, 3, 0.1)",
                 "INSERT INTO LINEAS (Id, Cantidad, Precio) VALUES (2, 1, 0.1)",
                 "INSERT INTO LINEAS (Id, Cantidad, Precio) VALUES (3, 1, 1.0)",
                 "CREATE TABLE MOVIMTO (Id INT NOT NULL PRIMARY KEY, CodigoArticulo VARCHAR(20) NOT NULL, "
                 "NumeroLote VARCHAR(20) NOT NULL, Version VARCHAR(10) NULL)",
                 "INSERT INTO MOVIMTO VALUES (1, 'A', 'L1', '1')",
                 "INSERT INTO MOVIMTO VALUES (2, 'A', 'L1', NULL)",
                 "INSERT INTO MOVIMTO VALUES (3, 'A', 'L1', '2')",
                 "CREATE TABLE PERSONA (Id INT NOT NULL PRIMARY KEY, Letra VARCHAR(1) NULL, Numero INT NULL, "
                 "Fecha DATETIME NULL, FechaAlta DATETIME NULL)",
                 "INSERT INTO PERSONA (Id) VALUES (1)",
                 "INSERT INTO PERSONA (Id, Letra, Numero, Fecha, FechaAlta) VALUES (2, 'B', 5, '2024-03-15', '2024-03-01')",
                 "INSERT INTO PERSONA (Id, Fecha) VALUES (3, '1899-12-30')",
                 "INSERT INTO PERSONA (Id, Fecha) VALUES (4, '2024-03-05 09:30')",
                 "CREATE TABLE TAB (Codigo SMALLINT NOT NULL PRIMARY KEY, Nombre VARCHAR(20) NULL)",
                 "INSERT INTO TAB VALUES (0, 'Cero')",
                 "INSERT INTO TAB VALUES (7, 'Siete')",
                 "INSERT INTO TAB VALUES (8, 'Ocho')",
                 "CREATE TABLE GRT (Id INT NOT NULL PRIMARY KEY, ClaveTabla VARCHAR(20) NULL, Anyo VARCHAR(10) NULL)",
                 "INSERT INTO GRT VALUES (1, '7', '2023x')",
                 "INSERT INTO GRT VALUES (2, '07', '2024y')",
                 "INSERT INTO GRT VALUES (3, ' 8', '2025z')",
                 "CREATE TABLE LTRAMOS (Id INT NOT NULL PRIMARY KEY, Tipo VARCHAR(40) NULL)",
                 "INSERT INTO LTRAMOS VALUES (1, 'AT + REP')",
                 "INSERT INTO LTRAMOS VALUES (2, 'Alta')",
                 "INSERT INTO LTRAMOS VALUES (3, 'Huelga  ')",
                 "CREATE TABLE SERIE (Codigo INT NOT NULL PRIMARY KEY, NumeroDigitos INT NULL, Funcion VARCHAR(20) NULL)",
                 "INSERT INTO SERIE VALUES (7, 4, 'Factura')",
                 "INSERT INTO SERIE VALUES (70, 4, 'Factura')",
                 "CREATE TABLE EQUIPO (CodigoEquipo VARCHAR(10) NOT NULL PRIMARY KEY, FechaProximaCalibracion DATETIME NULL, "
                 "DiasAntelacion INT NULL, FechaBaja DATETIME NULL)",
                 "INSERT INTO EQUIPO VALUES ('E1', '2024-03-20', 10, NULL)",
                 "INSERT INTO EQUIPO VALUES ('E2', '2024-03-15', 0, NULL)",
                 "INSERT INTO EQUIPO VALUES ('E3', '2024-03-25', 5, '2024-03-01')",
                 "INSERT INTO EQUIPO VALUES ('E4', NULL, NULL, NULL)",
                 "INSERT INTO EQUIPO VALUES ('E5', '2024-04-30 12:00', 30, NULL)",
                 "CREATE TABLE UBICA (Numero INT NOT NULL PRIMARY KEY, Ubicacion VARCHAR(10) NOT NULL, "
                 "TipoMovimiento VARCHAR(3) NOT NULL, Fecha DATETIME NULL)",
                 "INSERT INTO UBICA VALUES (1, 'U1', 'I', '2024-03-01')",
                 "INSERT INTO UBICA VALUES (2, 'U1', 'EC', '2024-03-05')",
                 "INSERT INTO UBICA VALUES (3, 'U2', 'EC', '2024-02-01')",
                 "INSERT INTO UBICA VALUES (4, 'U1', 'EC', '2024-02-20')",
             })
            m_db->exec(QString::fromUtf8(sql));
    }

    // Runs the statement on m_db and joins the first column of the rows with commas, in the order
    // they arrive. A statement that can return several rows therefore needs an ORDER BY to have a
    // stable answer. Further columns are ignored.
    QString answer(const QString& sql)
    {
        // Cleared on each call, so that the message of a failed comparison does not show the error
        // of an earlier statement.
        m_lastError.clear();
        try {
            QStringList out;
            for (const auto& row : m_db->exec(sql).rows)
                out << text(row.value(0));
            return out.join(u',');
        } catch (const db::DbError& e) {
            // Both texts are kept for the failure message, because the returned "ERROR" does not
            // say why the statement failed. A case that expects "ERROR" passes on whatever DbError
            // is thrown; other kinds of exception are not caught here and fail the test.
            m_lastError = e.serverText() + QStringLiteral(" | ") + e.backendMessage();
            return QStringLiteral("ERROR");
        }
    }
    // Error texts of the last call to answer(), empty when that call succeeded.
    QString m_lastError;
};

TEST_P(SqlServerAnswersTest, StatementsAnswerAsSqlServer)
{
    // EXPECT rather than ASSERT lets the loop go on after a wrong answer, so one run lists all the
    // cases that differ. The streamed message is built after answer() has returned, so m_lastError
    // already belongs to this statement.
    for (const Case& c : kCases)
        EXPECT_EQ(s(answer(QString::fromUtf8(c.sql))), c.sqlServer) << c.what << ": " << c.sql << " " << s(m_lastError);
}

TEST_P(SqlServerAnswersTest, DateExpressionsAnswerAsSqlServer)
{
    for (const DateCase& c : kDateCases) {
        // The format stays on the connection until it is set again, so it is set for each case,
        // also when the one before used the same format.
        m_db->setDateFormat(QString::fromLatin1(c.dateFormat));
        EXPECT_EQ(s(answer(QString::fromUtf8(c.sql))), c.sqlServer) << c.what << ": " << c.sql << " " << s(m_lastError);
    }
}

// The date rules read the literals' values: a statement of one shape with
// other dates, in each written form, answers for its own dates.
TEST_P(SqlServerAnswersTest, DateRulesHoldForTheLiteralsOfACachedShape)
{
    // The three date shapes and the inventory shape below are filled with different literals, so
    // that statements differ in their literals and not in their structure. This one compares the
    // computed due date of each EQUIPO row.
    const QString due = QStringLiteral(
        "SELECT CodigoEquipo FROM EQUIPO WHERE FechaProximaCalibracion - DiasAntelacion <= '%1' ORDER BY CodigoEquipo");
    // The CASE gives E1 20 March, E2 15 March, E3 its FechaBaja of 1 March, E4 NULL and E5 30
    // April 12:00. Against 15 March with a strict > that leaves E1 and E5, and against 1 February
    // everything but E4.
    const QString cased = QStringLiteral("SELECT CodigoEquipo FROM EQUIPO WHERE CASE WHEN FechaBaja IS NULL THEN "
                                         "FechaProximaCalibracion ELSE FechaBaja END > '%1' ORDER BY CodigoEquipo");
    // Here two literals vary at once. The first stands in for a missing FechaBaja and the second
    // is the limit, so a rule that mixed up their places would give a different list.
    const QString orBaja =
        QStringLiteral("SELECT CodigoEquipo FROM EQUIPO WHERE ISNULL(FechaBaja, '%1') > '%2' ORDER BY CodigoEquipo");
    // The second placeholder has no quotes, so the fallback is a number of days and not a date
    // text.
    const QString inventario = QStringLiteral(
        "SELECT ISNULL((SELECT MAX(Fecha) FROM UBICA WHERE Ubicacion = '%1' AND TipoMovimiento = 'I'), %2)");
    struct Run {
        const char* dateFormat;
        QString sql;
        const char* sqlServer;
    };
    // Neighbouring runs sit on both sides of a limit. E5 is due on 31 March at 12:00:00, so a
    // limit of exactly that time includes it and 11:59:59 does not. With 2099 as the fallback the
    // four rows without FechaBaja pass 15 March; with 1 January 2024 none do, and E3's own 1 March
    // is too early in both. U2 has no inventory row, so it shows the fallback 0 or 1 as a date,
    // while U1 returns its real date and ignores the 1.
    const Run runs[] = {
        {kMdy, due.arg("03/15/2024 00:00:00"), "E1,E2"},
        {kMdy, due.arg("03/10/2024 00:00:00"), "E1"},
        {kDmy, due.arg("15/03/2024 00:00:00"), "E1,E2"},
        {kDmy, due.arg("31/03/2024 12:00:00"), "E1,E2,E3,E5"},
        {kYmd, due.arg("2024-03-15 00:00:00"), "E1,E2"},
        {kYmd, due.arg("2024-03-10 00:00:00"), "E1"},
        {kYmd, due.arg("2024-03-31 11:59:59"), "E1,E2,E3"},
        {kYmd, cased.arg("2024-03-15 00:00:00"), "E1,E5"},
        {kYmd, cased.arg("2024-02-01 00:00:00"), "E1,E2,E3,E5"},
        {kYmd, orBaja.arg("2099-12-31 00:00:00", "2024-03-15 00:00:00"), "E1,E2,E4,E5"},
        {kYmd, orBaja.arg("2024-01-01 00:00:00", "2024-03-15 00:00:00"), ""},
        {kMdy, orBaja.arg("12/31/2099", "03/15/2024"), "E1,E2,E4,E5"},
        {kMdy, orBaja.arg("01/01/2024", "03/15/2024"), ""},
        {kYmd, inventario.arg("U2", "0"), "1899-12-30 00:00:00"},
        {kYmd, inventario.arg("U2", "1"), "1899-12-31 00:00:00"},
        {kYmd, inventario.arg("U1", "1"), "2024-03-01 00:00:00"},
    };
    // The order of the runs matters: a shape has to be met first with one literal and then again
    // with another for the reuse to be exercised.
    for (const Run& r : runs) {
        m_db->setDateFormat(QString::fromLatin1(r.dateFormat));
        EXPECT_EQ(s(answer(r.sql)), r.sqlServer) << s(r.sql) << " " << s(m_lastError);
    }
}

// The same statement shape with other literals reuses a cached translation:
// the rules that read a literal's value must hold for the literals put back.
TEST_P(SqlServerAnswersTest, RulesHoldForTheLiteralsOfACachedShape)
{
    // Rows 2 and 4 are later than date 0; row 3 is equal to it and row 1 is NULL. The next
    // statement has the same shape with 45360, which is 9 March 2024, and only row 2 (15 March) is
    // later.
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM PERSONA WHERE Fecha > 0")), "2");
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM PERSONA WHERE Fecha > 45360")), "1");
    // Neither 2.675 nor 1.005 has an exact double, and both nearest doubles lie just below the
    // written value. Rounding the double would give 2.67 and 1.00, so the expected 2.68 and 1.01
    // need the decimal value of each literal.
    EXPECT_EQ(s(answer("SELECT CAST(2.675 AS NUMERIC(9,2)) FROM TAB WHERE Codigo = 7")), "2.68");
    EXPECT_EQ(s(answer("SELECT CAST(1.005 AS NUMERIC(9,2)) FROM TAB WHERE Codigo = 8")), "1.01");
    // A quoted literal keeps this a comparison of texts, so '07' does not match and the count is
    // 1; against the number 7 the same column gives 2.
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM GRT WHERE ClaveTabla = '7'")), "1");
    // The trailing blank is ignored but the leading one counts, so ' 8 ' finds the stored ' 8'.
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM GRT WHERE ClaveTabla = ' 8 '")), "1");
    // First with a trailing blank and then without: the blank must be handled for the literal at
    // hand, whichever of the two was translated first.
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM LTRAMOS WHERE Tipo = 'Alta '")), "1");
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM LTRAMOS WHERE Tipo = 'Alta'")), "1");
    // The divisor 5 goes first and succeeds with 5 / 5 = 1. The same shape with 0 must still fail,
    // so the check for zero cannot be settled once for the shape.
    EXPECT_EQ(s(answer("SELECT Numero / 5 FROM PERSONA WHERE Id = 2")), "1");
    EXPECT_EQ(s(answer("SELECT Numero / 0 FROM PERSONA WHERE Id = 2")), "ERROR");
}

// Adding 0.01 ten thousand times as doubles drifts away from 100, so this total comes out only if
// the sum is kept exact. The later steps change rows 1 to 3, so the checks on the whole sum have
// to come before them.
TEST_P(SqlServerAnswersTest, TenThousandCentsSumToExactlyOneHundred)
{
    m_db->exec("CREATE TABLE DIGITOS (D INT NOT NULL PRIMARY KEY)");
    for (int d = 0; d < 10; ++d)
        m_db->exec(QStringLiteral("INSERT INTO DIGITOS (D) VALUES (%1)").arg(d));
    m_db->exec("CREATE TABLE CENTIMOS (Id INT NOT NULL PRIMARY KEY, Importe DECIMAL(9,2) NULL)");
    // Four copies of the ten digits give 10 * 10 * 10 * 10 rows, and the expression turns each
    // combination into a different Id from 0 to 9999, as the primary key needs. Digits 1, 2, 3 and
    // 4 make 1234.
    m_db->exec("INSERT INTO CENTIMOS (Id, Importe) SELECT A.D * 1000 + B.D * 100 + C.D * 10 + E.D, 0.01 "
               "FROM DIGITOS A, DIGITOS B, DIGITOS C, DIGITOS E");
    const QVariant sum = m_db->exec("SELECT SUM(Importe) FROM CENTIMOS").rows.value(0).value(0);
    // An exact comparison on purpose: a tolerance would accept the very drift this test is about.
    EXPECT_EQ(sum.toDouble(), 100.0);
    EXPECT_EQ(s(text(sum)), "100");
    // Without a GROUP BY the whole table is one group, so the count appears only if the sum equals
    // 100.00. A sum that is slightly off gives no row and the answer "".
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM CENTIMOS HAVING SUM(Importe) = 100.00")), "10000");
    // a value an older version left as an inexact double reads at its scale
    m_db->exec("UPDATE CENTIMOS SET Importe = 0.1 WHERE Id = 1");
    // In doubles 0.1 + 0.2 is 0.30000000000000004, which answer() would print in full, so "0.3"
    // shows that the result was brought to the column's two decimals.
    m_db->exec("UPDATE CENTIMOS SET Importe = Importe + 0.2 WHERE Id = 1");
    EXPECT_EQ(s(answer("SELECT Importe FROM CENTIMOS WHERE Id = 1")), "0.3");
    // SQLite does not enforce the precision and scale of a declared DECIMAL, so a value that does
    // not fit the scale can be stored there. The statements in this block use SQLite's own form,
    // with the database as a quoted schema name.
    if (GetParam().backend == db::Backend::SQLite) {
        m_db->execNative(QStringLiteral("UPDATE \"%1\".CENTIMOS SET Importe = 0.1 + 0.2 WHERE Id = 2").arg(m_dbName));
        EXPECT_EQ(s(answer("SELECT Importe FROM CENTIMOS WHERE Id = 2")), "0.3");
        // Both rows must count as 0.3, the one written through exec() and the one stored as an
        // inexact double, for the sum to be 0.6.
        EXPECT_EQ(s(answer("SELECT SUM(Importe) FROM CENTIMOS WHERE Id IN (1, 2)")), "0.6");
        // Three decimals in a column of two: the read is expected to round the half away from
        // zero, from 12.345 to 12.35.
        m_db->execNative(QStringLiteral("UPDATE \"%1\".CENTIMOS SET Importe = '12.345' WHERE Id = 3").arg(m_dbName));
        EXPECT_EQ(s(answer("SELECT Importe FROM CENTIMOS WHERE Id = 3")), "12.35");
    }
}

// A whole DECIMAL is held as an integer on SQLite: a / with a decimal (or
// money) on either side must still divide with a fraction, and only two
// integer types divide as integers. Each statement is also run with other
// literals of its shape, which reuses its cached translation.
TEST_P(SqlServerAnswersTest, DivisionFollowsTheOperandTypes)
{
    // The decimal amounts are whole numbers so that a wrong integer division shows in the answer.
    // Deduccion is left NULL in both rows until the UPDATE at the end of the test fills it.
    for (const char* sql : {"CREATE TABLE CUOTAS (Id INT NOT NULL PRIMARY KEY, Base DECIMAL(18,2) NULL, "
                            "Porcentaje DECIMAL(9,4) NULL, Divisor DECIMAL(9,2) NULL, Dias INT NULL, Horas SMALLINT NULL, "
                            "Coste MONEY NULL, Deduccion DECIMAL(18,2) NULL)",
                            "INSERT INTO CUOTAS (Id, Base, Porcentaje, Divisor, Dias, Horas, Coste) VALUES (1, 2001, 3, 2, 8, 5, 7)",
                            "INSERT INTO CUOTAS (Id, Base, Porcentaje, Divisor, Dias, Horas, Coste) VALUES (2, 1000, 0, 4, 3, 2, 1)"})
        m_db->exec(QString::fromUtf8(sql));
    // In row 1, 2001 / 2 must give 1000.5 where integer division would give 1000, and 2001 * 3 /
    // 100 must give 60.03 and not 60. The type has to carry through brackets, SUM, CASE, ISNULL
    // and subqueries: (2001 - 8) / 2 is 996.5 and SUM(Base) / COUNT(*) is 3001 / 2 = 1500.5. Dias
    // - 8 is zero in row 1 and Porcentaje is zero in row 2, which gives the failing cases.
    const Case cases[] = {
        {"decimal by decimal", "SELECT Base / Divisor FROM CUOTAS WHERE Id = 1", "1000.5"},
        {"decimal by an integer column", "SELECT Base / Dias FROM CUOTAS WHERE Id = 1", "250.125"},
        {"an integer column by a decimal", "SELECT Horas / Divisor FROM CUOTAS WHERE Id = 1", "2.5"},
        {"integer by integer stays whole", "SELECT Dias / Horas FROM CUOTAS WHERE Id = 1", "1"},
        {"decimal by an integer literal", "SELECT Base / 2 FROM CUOTAS WHERE Id = 1", "1000.5"},
        {"an integer literal by a decimal", "SELECT 5 / Divisor FROM CUOTAS WHERE Id = 1", "2.5"},
        {"a decimal literal by an integer column", "SELECT 5.0 / Dias FROM CUOTAS WHERE Id = 1", "0.625"},
        {"an integer column by an integer literal", "SELECT Dias / 3 FROM CUOTAS WHERE Id = 1", "2"},
        {"money by an integer", "SELECT Coste / 2 FROM CUOTAS WHERE Id = 1", "3.5"},
        {"the PSV deduction of a payslip", "SELECT ROUND(((Base * Porcentaje) / 100), 2) FROM CUOTAS WHERE Id = 1",
         "60.03"},
        {"a product without brackets", "SELECT Base * Porcentaje / 100 FROM CUOTAS WHERE Id = 1", "60.03"},
        {"decimal minus integer, by an integer", "SELECT (Base - Dias) / 2 FROM CUOTAS WHERE Id = 1", "996.5"},
        {"an integer by a sum with a decimal", "SELECT Dias / (Divisor + Horas) FROM CUOTAS WHERE Id = 2", "0.5"},
        {"a decimal sum by a count", "SELECT SUM(Base) / COUNT(*) FROM CUOTAS", "1500.5"},
        {"a count by an integer stays whole", "SELECT COUNT(Base) / 3 FROM CUOTAS", "0"},
        {"a subquery of a decimal", "SELECT (SELECT MAX(Base) FROM CUOTAS) / 2", "1000.5"},
        {"a CASE of decimals", "SELECT CASE WHEN Dias > 0 THEN Base ELSE 0 END / Dias FROM CUOTAS WHERE Id = 1",
         "250.125"},
        {"a CAST to DECIMAL", "SELECT CAST(Horas AS DECIMAL(9,2)) / 2 FROM CUOTAS WHERE Id = 1", "2.5"},
        {"a CAST to INT stays whole", "SELECT CAST(Base AS INT) / 2 FROM CUOTAS WHERE Id = 1", "1000"},
        {"ISNULL of a decimal", "SELECT ISNULL(Base, 0) / Dias FROM CUOTAS WHERE Id = 1", "250.125"},
        {"a decimal by zero fails", "SELECT Base / (Dias - 8) FROM CUOTAS WHERE Id = 1", "ERROR"},
        {"a decimal by a zero decimal fails", "SELECT Base / Porcentaje FROM CUOTAS WHERE Id = 2", "ERROR"},
        {"a CASE by zero fails", "SELECT CASE WHEN Dias > 0 THEN Base ELSE 0 END / (Dias - 8) FROM CUOTAS WHERE Id = 1",
         "ERROR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(answer(QString::fromUtf8(c.sql))), c.sqlServer) << c.what << ": " << c.sql << " " << s(m_lastError);
    // the same shapes with other literals
    EXPECT_EQ(s(answer("SELECT Base / 4 FROM CUOTAS WHERE Id = 2")), "250");
    EXPECT_EQ(s(answer("SELECT Base / 8 FROM CUOTAS WHERE Id = 1")), "250.125");
    // Row 2 has Dias = 3, so dividing by the integer 2 gives 1, while 2.0 in the next statement
    // gives 1.5. The type of the literal, and not just its value, has to reach the translation.
    EXPECT_EQ(s(answer("SELECT Dias / 2 FROM CUOTAS WHERE Id = 2")), "1");
    EXPECT_EQ(s(answer("SELECT Dias / 2.0 FROM CUOTAS WHERE Id = 2")), "1.5");
    EXPECT_EQ(s(answer("SELECT 7 / Divisor FROM CUOTAS WHERE Id = 1")), "3.5");
    // the deduction written by an UPDATE, as the payroll writes it
    m_db->exec("UPDATE CUOTAS SET Deduccion = ROUND(((Base * Porcentaje) / 100), 2)   WHERE Id = 1");
    // Reading the column back checks the stored value: 2001 * 3 / 100 = 60.03, with the fraction
    // intact.
    EXPECT_EQ(s(answer("SELECT Deduccion FROM CUOTAS WHERE Id = 1")), "60.03");
}

TEST_P(SqlServerAnswersTest, MarkedVariablesOfTheUserQueriesAreParameters)
{
    // The values are matched to the markers by position, 7 to the first and "Ocho" to the second,
    // and the three kinds of marker used in this test are written :#, :$ and :&. Codigo 7 is
    // 'Siete', which passes the <> condition.
    const auto r = m_db->exec("SELECT Nombre FROM TAB WHERE Codigo = :#Codigo AND Nombre <> :$Nombre", {7, "Ocho"});
    // ASSERT stops the test here if there is no row, because the next line indexes the first one.
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(s(r.rows[0][0].toString()), "Siete");
    const auto f = m_db->exec("SELECT COUNT(*) FROM PERSONA WHERE Fecha >= :&Desde",
                              {QDateTime(QDate(2024, 3, 10), QTime(0, 0))});
    // Row 2, on 15 March, is the one date on or after 10 March; row 4 is on 5 March, row 3 is date
    // 0 and row 1 is NULL.
    EXPECT_EQ(f.rows.value(0).value(0).toInt(), 1);
}

TEST_P(SqlServerAnswersTest, BackupWithFormatOverwritesAFileOfAnyContent)
{
    // On SQLite the file goes into the test's own folder. Otherwise it goes to /tmp, which other
    // runs share, so the name is made unique there and the test removes the file itself.
    const QString file = m_dir.isValid() && GetParam().backend == db::Backend::SQLite
                             ? m_dir.filePath(QStringLiteral("dbb_formato.bak"))
                             : QStringLiteral("/tmp/") + testsupport::uniqueName(QStringLiteral("dbb")) + QStringLiteral(".bak");
    {
        // The inner block closes the file, and so writes out its content, before the backup opens
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a backup of any database\n");
    }
    m_db->exec(QStringLiteral("BACKUP DATABASE %1 TO DISK = '%2' WITH FORMAT").arg(m_dbName, file));
    // Emptying the table after the backup makes the restore visible: the final count of 3 can come
    // only from the backup file.
    m_db->exec("DELETE FROM TAB");
    // The restore runs from a connection on master, not from one on the database being replaced.
    // The count is then read through m_db, opened before the restore, so that connection must see
    // the restored rows too.
    auto master = openConnection(QStringLiteral("master"));
    master->exec(QStringLiteral("RESTORE DATABASE %1 FROM DISK = '%2' WITH REPLACE").arg(m_dbName, file));
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM TAB")), "3");
    QFile::remove(file);
}

// A backup is written beside the file it replaces and put in its place at
// the end: one that fails leaves the old file as it was, and nothing beside
// it. A database's own file is no backup device: the database stays whole.
TEST_P(SqlServerAnswersTest, ABackupThatFailsLeavesTheOldFile)
{
    const QString file = m_dir.isValid() && GetParam().backend == db::Backend::SQLite
                             ? m_dir.filePath(QStringLiteral("dbb_anterior.bak"))
                             : QStringLiteral("/tmp/") + testsupport::uniqueName(QStringLiteral("dbb")) + QStringLiteral(".bak");
    // A file that cannot be opened gives "(missing)" and not an empty text, so a failed comparison
    // tells a lost file from an emptied one.
    const auto contents = [](const QString& f) {
        QFile r(f);
        return r.open(QIODevice::ReadOnly) ? QString::fromUtf8(r.readAll()) : QStringLiteral("(missing)");
    };
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the backup of yesterday");
    }
    // Putting NOEXISTE before the test's own database name makes a name that should belong to no
    // database, so the backup has to fail while the target file already exists.
    EXPECT_THROW(m_db->exec(QStringLiteral("BACKUP DATABASE NOEXISTE%1 TO DISK = '%2' WITH FORMAT").arg(m_dbName, file)),
                 db::DbError);
    EXPECT_EQ(s(contents(file)), "the backup of yesterday");
    const QFileInfo fi(file);
    // The pattern matches names that start with the backup's name, hidden files included. Just the
    // file itself may be listed; a partial file left beside it with a longer name would show up
    // here.
    EXPECT_EQ(s(fi.dir().entryList({fi.fileName() + QStringLiteral("*")}, QDir::Files | QDir::Hidden).join(u' ')),
              s(fi.fileName()));
    QFile::remove(file);

    // The rest needs a database that is a single file in the test's folder, which is the SQLite
    // case.
    if (GetParam().backend != db::Backend::SQLite)
        return;
    const QString own = m_dir.filePath(m_dbName + QStringLiteral(".db"));
    ASSERT_TRUE(QFileInfo(own).isFile());
    EXPECT_THROW(m_db->exec(QStringLiteral("BACKUP DATABASE %1 TO DISK = '%2' WITH FORMAT").arg(m_dbName, own)),
                 db::DbError);
    // A change made after the refused backup, to be looked for again through a new connection. A
    // count of 0 shows that the delete reached the file found at that path; a backup copy put in
    // its place would still hold the 3 rows.
    m_db->exec("DELETE FROM TAB");
    // The old connection is let go before the new one is opened, so the next count does not come
    // from what it had open.
    m_db.reset();  // the folder's files read anew
    m_db = openConnection(m_dbName);
    EXPECT_EQ(s(m_db->exec("SELECT COUNT(*) FROM TAB").rows.value(0).value(0).toString()), "0");
}

// A backup file that is a link to the copy kept elsewhere: the backup
// replaces the copy and the link stays. Files beside the copy named as an
// older version named its part files are left: users name their own files
// so too (what this version's writers leave: BackupFileTest).
TEST_P(SqlServerAnswersTest, ABackupThroughALinkReplacesTheLinkedCopy)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    // The real copy lies in a subfolder and the link beside it, so replacing the link and
    // replacing its target leave different traces.
    const QString guardada = carpeta.filePath(QStringLiteral("otro-disco/empresa.bak"));
    const QString enlace = carpeta.filePath(QStringLiteral("empresa.bak"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(guardada).path()));
    // Returns true only if the file opened and took the whole content, so the ASSERTs around it
    // stop the test when the setup is incomplete.
    const auto escribir = [](const QString& f, const QByteArray& data) {
        QFile w(f);
        return w.open(QIODevice::WriteOnly) && w.write(data) == data.size();
    };
    ASSERT_TRUE(escribir(guardada, "the backup of last month"));
    // The kept copy is for its owner and a smaller group only.
    const QByteArray guardadaC = QFile::encodeName(guardada);
    // The owner is left alone (-1) and the group is changed if the system allows it, which usually
    // needs privileges. The result is remembered because a refusal is no failure: it just leaves
    // out the group check further down.
    const bool otroGrupo = ::chown(guardadaC.constData(), uid_t(-1), gid_t(65534)) == 0;
    // Set explicitly, since the mode a new file gets depends on the umask of the process.
    ASSERT_EQ(::chmod(guardadaC.constData(), 0640), 0);
    struct stat antes {};
    ASSERT_EQ(::stat(guardadaC.constData(), &antes), 0);
    // A relative target is resolved from the folder of the link, which is where otro-disco lies.
    ASSERT_TRUE(QFile::link(QStringLiteral("otro-disco/empresa.bak"), enlace));
    ASSERT_TRUE(escribir(guardada + QStringLiteral(".k3x9q.part"), "left by an older version, or a user's"));

    m_db->exec(QStringLiteral("BACKUP DATABASE %1 TO DISK = '%2' WITH FORMAT").arg(m_dbName, enlace));
    // Had the backup been moved onto the link's own name, a regular file would stand here and the
    // kept copy would still be the old one.
    EXPECT_TRUE(QFileInfo(enlace).isSymLink());
    struct stat despues {};
    ASSERT_EQ(::stat(guardadaC.constData(), &despues), 0);
    // The mask drops the file type bits and keeps the permission bits, with setuid, setgid and
    // sticky. A replacement file created with default permissions would differ from 0640.
    EXPECT_EQ(despues.st_mode & 07777, 0640u) << std::oct << (despues.st_mode & 07777);
    if (otroGrupo) {
        EXPECT_EQ(despues.st_gid, antes.st_gid);
    }
    // Hidden files are listed too and the names are sorted, so the comparison with the exact list
    // fails on a leftover file as well as on a missing user file.
    const QStringList junto = QDir(QFileInfo(guardada).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(s(junto.join(u' ')), "empresa.bak empresa.bak.k3x9q.part");
    m_db->exec("DELETE FROM TAB");
    auto master = openConnection(QStringLiteral("master"));
    // Restores from the copy itself and not through the link, which shows that the new backup
    // really landed there; its earlier content was plain text.
    master->exec(QStringLiteral("RESTORE DATABASE %1 FROM DISK = '%2' WITH REPLACE").arg(m_dbName, guardada));
    EXPECT_EQ(s(answer("SELECT COUNT(*) FROM TAB")), "3");
}

// The translation of a statement that is not cached (DDL, USE) is read after
// the connection has let go of it.
TEST_P(SqlServerAnswersTest, TranslateOfAnUncachedStatement)
{
    const QStringList t = m_db->translate("CREATE TABLE OTRA (Id INT NOT NULL PRIMARY KEY, Nombre VARCHAR(10) NULL)");
    // first() needs a list that is not empty, so the test stops here otherwise.
    ASSERT_FALSE(t.isEmpty());
    // Case is ignored because the backends write names differently; PostgreSQL names may come out
    // in lower case.
    EXPECT_TRUE(t.first().contains(QStringLiteral("OTRA"), Qt::CaseInsensitive));
}

VOSKELT_DB_BACKENDS(SqlServerAnswersTest);

}  // namespace
