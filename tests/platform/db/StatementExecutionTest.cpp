// How a translated statement is sent, bound and read: bound values behave as
// the same values written into the text, a prepared statement follows its
// table when the table changes, inside a transaction a failing statement
// (parameterised or not, one statement or several) undoes only itself, and
// rows read through to a sink all arrive whatever runs meanwhile.
#include "platform/db/SqlValues.h"
#include "tests/platform/db/DbTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using dbtest::DbTest;

class StatementExecutionTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createOperario();
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria, Horas, Importe) VALUES "
                   "('0050', 'a?b', 3, 40, 0.1)");
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria, Horas, Importe) VALUES "
                   "('0051', '', 4, 0, 1234567.125)");
    }
    QStringList codes(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        for (const QVariantList& row : m_db->exec(sql, params).rows)
            out << row[0].toString();
        return out;
    }
};

// Each condition once with the value bound and once written as the program
// writes it: both select the same rows.
TEST_P(StatementExecutionTest, BoundValuesSelectWhatTheLiteralTextSelects)
{
    struct Case {
        const char* bound;
        QVariant value;
        const char* literal;
        QStringList expected;
    };
    const Case cases[] = {
        {"CodigoOperario = ?", QStringLiteral("0050"), "CodigoOperario = '0050'", {"0050"}},
        {"CodigoOperario > ?", QStringLiteral("0050"), "CodigoOperario > '0050'", {"0051"}},
        {"Horas = ?", 40, "Horas = 40", {"0050"}},
        {"Categoria < ?", qlonglong(4), "Categoria < 4", {"0050"}},
        {"Importe = ?", 0.1, "Importe = 0.1", {"0050"}},
        {"Importe = ?", 1234567.125, "Importe = 1234567.125", {"0051"}},
        {"Importe * 10 = ?", 1.0, "Importe * 10 = 1.0", {"0050"}},
        {"Nombre = ?", QString(""), "Nombre = ''", {"0051"}},
        {"Nombre = ?", QVariant(), "Nombre = NULL", {}},
        {"Nombre <> 'x?y' AND Nombre = ?", QStringLiteral("a?b"), "Nombre <> 'x?y' AND Nombre = 'a?b'", {"0050"}},
        {"Horas + ? > 40", 1, "Horas + 1 > 40", {"0050"}},
        {"Nombre LIKE ?", QStringLiteral("A%"), "Nombre LIKE 'A%'", {"0050"}},
        {"Nombre NOT LIKE ?", QStringLiteral("A%"), "Nombre NOT LIKE 'A%'", {"0051"}},
    };
    for (const Case& c : cases) {
        const QString select = QStringLiteral("SELECT CodigoOperario FROM OPERARIO WHERE %1 ORDER BY CodigoOperario");
        SCOPED_TRACE(c.bound);
        EXPECT_EQ(codes(select.arg(QLatin1String(c.bound)), {c.value}), c.expected);
        EXPECT_EQ(codes(select.arg(QLatin1String(c.literal))), c.expected);
        // the statement again, now prepared
        EXPECT_EQ(codes(select.arg(QLatin1String(c.bound)), {c.value}), c.expected);
    }
}

// A rewrite may write an operand twice (LIKE, ignoring the value's trailing
// blanks, does on PostgreSQL): each value still goes to every place its
// marker went, and the statements of one text take their values in turn.
TEST_P(StatementExecutionTest, EachValueFollowsItsMarkerWhereverTheRewriteWritesIt)
{
    EXPECT_EQ(codes("SELECT CodigoOperario FROM OPERARIO WHERE Categoria <> ? AND Nombre LIKE ? AND Horas >= ?",
                    {9, QStringLiteral("a%"), 40}),
              QStringList{"0050"});
    EXPECT_EQ(codes("SELECT CodigoOperario FROM OPERARIO WHERE ? LIKE Nombre AND Categoria = ?", {QStringLiteral("A?B"), 3}),
              QStringList{"0050"});
    const db::Result r = m_db->exec("UPDATE OPERARIO SET Horas = ? WHERE CodigoOperario = ?; "
                                    "SELECT CodigoOperario, Horas FROM OPERARIO WHERE Nombre LIKE ? AND Horas = ?",
                                    {41, QStringLiteral("0050"), QStringLiteral("a%"), 41});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("0050"));
    // more markers than values: refused before anything runs
    testsupport::ExpectStatementFailures meant;
    EXPECT_THROW(m_db->exec("SELECT CodigoOperario FROM OPERARIO WHERE Nombre LIKE ? AND Horas = ?", {QStringLiteral("a%")}),
                 db::DbError);
}

// Statements of one shape run with their compared literals bound: the second
// of each pair is served from the first's shape and must select what its text
// says, including the literals left written.
TEST_P(StatementExecutionTest, StatementsOfAKnownShapeSelectWhatTheirTextSays)
{
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre, Categoria, Horas, Importe) VALUES "
               "('0052', 'O''Neil', 5, 8, 2)");
    struct Case {
        const char* first;
        const char* second;
        QStringList expected;
    };
    const Case cases[] = {
        {"SELECT CodigoOperario FROM OPERARIO WHERE CodigoOperario = '0050'",
         "SELECT CodigoOperario FROM OPERARIO WHERE CodigoOperario = '0051'", {"0051"}},
        {"SELECT CodigoOperario FROM OPERARIO WHERE Nombre = N'x' ORDER BY CodigoOperario",
         "SELECT CodigoOperario FROM OPERARIO WHERE Nombre = N'O''Neil' ORDER BY CodigoOperario", {"0052"}},
        {"SELECT CodigoOperario FROM OPERARIO WHERE Categoria = '4'",
         "SELECT CodigoOperario FROM OPERARIO WHERE Categoria = '3'", {"0050"}},
        {"SELECT CodigoOperario FROM OPERARIO WHERE Importe < 1 ORDER BY CodigoOperario",
         "SELECT CodigoOperario FROM OPERARIO WHERE Importe < 3000000000 ORDER BY CodigoOperario", {"0050", "0051", "0052"}},
        {"SELECT CodigoOperario FROM OPERARIO WHERE Importe = 2", "SELECT CodigoOperario FROM OPERARIO WHERE Importe = 0.1",
         {"0050"}},
        {"SELECT CodigoOperario FROM OPERARIO WHERE Horas > 1.5", "SELECT CodigoOperario FROM OPERARIO WHERE Horas > 39.5",
         {"0050"}},
        {"SELECT CodigoOperario FROM OPERARIO WHERE Importe > 0.10", "SELECT CodigoOperario FROM OPERARIO WHERE Importe >= 1234567.125000",
         {"0051"}},
        // a column's position is no value
        {"SELECT CodigoOperario, Nombre FROM OPERARIO WHERE Horas >= 0 ORDER BY 1 DESC",
         "SELECT CodigoOperario, Nombre FROM OPERARIO WHERE Horas >= 0 ORDER BY 2 DESC", {"0052", "0050", "0051"}},
        {"SELECT TOP 1 CodigoOperario FROM OPERARIO WHERE Horas >= 0 ORDER BY CodigoOperario",
         "SELECT TOP 2 CodigoOperario FROM OPERARIO WHERE Horas >= 0 ORDER BY CodigoOperario", {"0050", "0051"}},
        {"SELECT CASE WHEN Categoria = 4 THEN 'x' ELSE Nombre END FROM OPERARIO WHERE CodigoOperario = '0050'",
         "SELECT CASE WHEN Categoria = 3 THEN 'tres' ELSE Nombre END FROM OPERARIO WHERE CodigoOperario = '0050'", {"tres"}},
        {"SELECT CodigoOperario + '+' FROM OPERARIO WHERE Horas > 0 ORDER BY CodigoOperario",
         "SELECT CodigoOperario + '-' FROM OPERARIO WHERE Horas > 39 ORDER BY CodigoOperario", {"0050-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        codes(QString::fromUtf8(c.first));
        EXPECT_EQ(codes(QString::fromUtf8(c.second)), c.expected);
        EXPECT_EQ(codes(QString::fromUtf8(c.second)), c.expected);  // now prepared
    }
    // a change of rows of a known shape changes the rows its text names
    m_db->exec("UPDATE OPERARIO SET Horas = 41 WHERE CodigoOperario = '0050'");
    EXPECT_EQ(m_db->exec("UPDATE OPERARIO SET Horas = 7 WHERE CodigoOperario = 'O''Neil'").rowsAffected, 0);
    EXPECT_EQ(m_db->exec("UPDATE OPERARIO SET Horas = 7 WHERE CodigoOperario = '0052'").rowsAffected, 1);
    EXPECT_EQ(codes("SELECT CodigoOperario FROM OPERARIO WHERE Horas = 7"), QStringList{"0052"});
    // a decimal keeps the type and the scale its text gives it
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('0061', 1.25)");
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ('0062', 2.50)");
    EXPECT_EQ(codes("SELECT Nombre FROM OPERARIO WHERE CodigoOperario = '0062'"),
              QStringList{GetParam().backend == db::Backend::PostgreSQL ? "2.50" : "2.5"});
    // a text column assigned a number takes it as its text
    EXPECT_EQ(m_db->exec("UPDATE OPERARIO SET Horas = 8, Nombre = 1.25 WHERE CodigoOperario = '0062'").rowsAffected, 1);
    EXPECT_EQ(codes("SELECT Nombre FROM OPERARIO WHERE CodigoOperario = '0062'"), QStringList{"1.25"});
}

TEST_P(StatementExecutionTest, BoundValuesComeBackAsTheyWent)
{
    const QByteArray photo("\x00\x01\xff'?\\x", 7);
    m_db->exec("UPDATE OPERARIO SET Foto = ?, Notas = ?, Importe = ? WHERE CodigoOperario = ?",
               {photo, QStringLiteral("ñandú '?'"), -0.375, QStringLiteral("0050")});
    const db::Result r = m_db->exec("SELECT Foto, Notas, Importe, Horas FROM OPERARIO WHERE CodigoOperario = ?",
                                    {QStringLiteral("0050")});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toByteArray(), photo);
    EXPECT_EQ(r.rows[0][1].toString(), QStringLiteral("ñandú '?'"));
    EXPECT_EQ(r.rows[0][2].toDouble(), -0.375);
    EXPECT_EQ(r.rows[0][3].typeId(), QMetaType::Int);
    EXPECT_EQ(r.rows[0][3].toInt(), 40);
}

// A statement prepared before its table gained a column answers the table as
// it is now.
TEST_P(StatementExecutionTest, APreparedStatementFollowsItsTableWhenTheTableChanges)
{
    const QString select = QStringLiteral("SELECT * FROM OPERARIO WHERE CodigoOperario = ?");
    const int before = int(m_db->exec(select, {QStringLiteral("0050")}).columns.size());
    m_db->exec("ALTER TABLE OPERARIO ADD Turno INTEGER NULL");
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            m_db->beginTransaction();
        const db::Result r = m_db->exec(select, {QStringLiteral("0050")});
        EXPECT_EQ(int(r.columns.size()), before + 1);
        EXPECT_EQ(r.rows.size(), 1);
        if (inTransaction)
            m_db->commit();
    }
}

// Inside a transaction a failing statement undoes only itself: by key
// (prepared, failing at execution), with a statement that cannot be prepared,
// and a native text of several statements; the transaction goes on and its
// earlier and later work is committed.
TEST_P(StatementExecutionTest, AFailingStatementInATransactionUndoesOnlyItself)
{
    m_db->beginTransaction();
    m_db->exec("UPDATE OPERARIO SET Horas = ? WHERE CodigoOperario = ?", {1, QStringLiteral("0050")});
    // a duplicate key: the statement is prepared, its execution fails
    EXPECT_THROW(m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Horas) VALUES (?, ?)", {QStringLiteral("0050"), 9}),
                 db::DbError);
    EXPECT_THROW(m_db->exec("UPDATE OPERARIO SET Horas = ? WHERE NoSuchColumn = ?", {2, 3}), db::DbError);
    const bool pg = GetParam().backend == db::Backend::PostgreSQL;
    const QString table = pg ? m_dbName.toLower() + QStringLiteral(".operario") : m_dbName + QStringLiteral(".OPERARIO");
    const QString horas = pg ? QStringLiteral("horas") : QStringLiteral("Horas");
    const QString codigo = pg ? QStringLiteral("codigooperario") : QStringLiteral("CodigoOperario");
    if (pg) {
        // several statements in one text: the second fails, the first is undone with it
        EXPECT_THROW(m_db->execNative(QStringLiteral("UPDATE %1 SET %2 = 7 WHERE %3 = '0051'; UPDATE %1 SET %2 = 'x'")
                                          .arg(table, horas, codigo)),
                     db::DbError);
    }
    // the same prepared statement still serves
    EXPECT_THROW(m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Horas) VALUES (?, ?)", {QStringLiteral("0051"), 9}),
                 db::DbError);
    m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Horas) VALUES (?, ?)", {QStringLiteral("0052"), 9});
    m_db->commit();
    const db::Result r = m_db->exec("SELECT CodigoOperario, Horas FROM OPERARIO ORDER BY CodigoOperario");
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[0][1].toInt(), 1);
    EXPECT_EQ(r.rows[1][1].toInt(), 0);
    EXPECT_EQ(r.rows[2][0].toString(), QStringLiteral("0052"));
}

// What a refusal says about the statement: a translation fault
// (Incompatible: SQL Server would have run it) or a fault of the statement
// or its data (SQL Server refuses it too).
TEST_P(StatementExecutionTest, RefusalsTellTranslationFaultsFromBadData)
{
    testsupport::ExpectStatementFailures meant;
    const bool pg = GetParam().backend == db::Backend::PostgreSQL;
    const QString table = pg ? m_dbName.toLower() + QStringLiteral(".operario") : m_dbName + QStringLiteral(".OPERARIO");
    struct Caso {
        const char* nombre;
        bool soloPg;
        QString native;  // run as written
        db::DbError::Kind kind;
    };
    const Caso casos[] = {
        {"unknown function", false, QStringLiteral("SELECT nohayfuncion(1)"), db::DbError::Incompatible},
        {"operands of two types", true, QStringLiteral("SELECT 1 WHERE 1 = 'a'::text"), db::DbError::Incompatible},
        {"an empty text as a number", true, QStringLiteral("UPDATE %1 SET horas = ''").arg(table), db::DbError::Incompatible},
        {"a text that is no number", true, QStringLiteral("UPDATE %1 SET horas = 'x'").arg(table), db::DbError::Other},
        {"a day-first date", true, QStringLiteral("SELECT '13/02/2024'::timestamp"), db::DbError::Incompatible},
        {"no date in any order", true, QStringLiteral("SELECT '31/02/2024'::timestamp"), db::DbError::Other},
        {"syntax", false, QStringLiteral("SELEC 1"), db::DbError::Syntax},
    };
    // (the server reads dates month first: the connection sets it so)
    for (const Caso& c : casos) {
        if (c.soloPg && !pg)
            continue;
        try {
            m_db->execNative(c.native);
            ADD_FAILURE() << c.nombre << ": ran";
        } catch (const db::DbError& e) {
            EXPECT_EQ(db::DbErrorKindName(e.kind()), std::string(db::DbErrorKindName(c.kind)))
                << c.nombre << ": " << e.Message.toStdString();
        }
    }
}

TEST(StatementWithValues, WritesEachMarkerOutsideTextsWithItsValue)
{
    EXPECT_EQ(db::StatementWithValues(
                  u"SELECT '?', [a?] FROM T WHERE A = ? AND B = ? -- ?\n AND C = ? AND D IN (?, ?) /* ? */ AND E = ?",
                  {QStringLiteral("O'Brien"), 7, 1.5, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), QVariant(), true})
                  .toStdString(),
              "SELECT '?', [a?] FROM T WHERE A = 'O''Brien' AND B = 7 -- ?\n AND C = 1.500000 AND D IN "
              "('2024-03-05 10:00:00', NULL) /* ? */ AND E = 1");
    // more markers than values: the rest stay
    EXPECT_EQ(db::StatementWithValues(u"A = ? AND B = ?", {1}).toStdString(), "A = 1 AND B = ?");
}

// A sink that keeps the codes it is handed and, at a row chosen, runs
// another statement on the same connection or gives up.
class CodeSink : public db::RowSink {
public:
    std::function<void(int row)> onRow;
    QStringList codes;
    void start(const QList<db::Column>&) override { codes.clear(); }
    void startRow() override
    {
        m_column = 0;
        if (onRow)
            onRow(int(codes.size()));
    }
    void null(int) override { next(QString()); }
    void integer(int v) override { next(QString::number(v)); }
    void longInteger(qint64 v) override { next(QString::number(v)); }
    void real(double v) override { next(QString::number(v)); }
    void utf8(const char* text, qsizetype length) override { next(QString::fromUtf8(text, length)); }
    void variant(const QVariant& v) override { next(v.toString()); }

private:
    void next(const QString& v)
    {
        if (m_column++ == 0)
            codes << v;
    }
    int m_column = 0;
};

// Rows handed to a sink as they are read: all of them arrive even when the
// sink runs another statement part way (the connection is needed before the
// rows ended); a sink that gives up leaves the connection and the running
// transaction as they were; a statement that fails after its first rows
// undoes only itself.
TEST_P(StatementExecutionTest, RowsReadThroughToTheEndWhateverHappensMeanwhile)
{
    m_db->beginTransaction();
    for (int i = 0; i < 200; ++i)
        m_db->exec("INSERT INTO OPERARIO (CodigoOperario, Horas) VALUES (?, ?)",
                   {QStringLiteral("1%1").arg(i, 3, 10, QLatin1Char('0')), 1 + i % 7});
    m_db->exec("UPDATE OPERARIO SET Horas = ? WHERE CodigoOperario = ?", {5, QStringLiteral("0051")});
    const QString select = QStringLiteral("SELECT CodigoOperario, Horas FROM OPERARIO ORDER BY CodigoOperario");
    for (bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "autocommit");
        CodeSink sink;
        QString other;
        sink.onRow = [&](int row) {
            if (row == 3)
                other = m_db->exec("SELECT Horas FROM OPERARIO WHERE CodigoOperario = ?", {QStringLiteral("0051")})
                            .rows.value(0)
                            .value(0)
                            .toString();
        };
        m_db->exec(select, {}, sink);
        EXPECT_EQ(other, QStringLiteral("5"));
        ASSERT_EQ(sink.codes.size(), 202);
        EXPECT_EQ(sink.codes.first(), QStringLiteral("0050"));
        EXPECT_EQ(sink.codes.last(), QStringLiteral("1199"));

        sink.onRow = [](int row) {
            if (row == 10)
                throw std::runtime_error("enough");
        };
        EXPECT_THROW(m_db->exec(select, {}, sink), std::runtime_error);
        EXPECT_EQ(sink.codes.size(), 10);
        EXPECT_EQ(m_db->exec(select).rows.size(), 202);

        // 10 / Horas, worked out as the rows leave: the row with no hours
        // (the last) fails after the rows before it were sent
        const QString failing = QStringLiteral("SELECT CodigoOperario, 10 / Horas FROM (SELECT TOP 1000 "
                                               "CodigoOperario, Horas FROM OPERARIO WHERE Horas IS NOT NULL ORDER BY "
                                               "Horas DESC, CodigoOperario) T");
        m_db->exec("UPDATE OPERARIO SET Horas = ? WHERE CodigoOperario = ?", {0, QStringLiteral("1100")});
        if (GetParam().backend == db::Backend::PostgreSQL) {
            sink.onRow = nullptr;
            EXPECT_THROW(m_db->exec(failing, {}, sink), db::DbError);
            EXPECT_THROW(m_db->exec(failing), db::DbError);
        }
        m_db->exec("UPDATE OPERARIO SET Horas = ? WHERE CodigoOperario = ?", {6, QStringLiteral("1100")});
        if (inTransaction)
            m_db->commit();
    }
    const db::Result r = m_db->exec("SELECT Horas FROM OPERARIO WHERE CodigoOperario IN ('0051', '1100') ORDER BY "
                                    "CodigoOperario");
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0][0].toInt(), 5);
    EXPECT_EQ(r.rows[1][0].toInt(), 6);
}

VOSKELT_DB_BACKENDS(StatementExecutionTest);

}  // namespace
