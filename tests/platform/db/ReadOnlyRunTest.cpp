// Runs of user-typed text that may read and nothing more, on both backends.
#include "tests/platform/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using dbtest::DbTest;

class ReadOnlyRunTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.T (N INTEGER DEFAULT 0, Nombre VARCHAR(20) DEFAULT '' NULL, "
                   "CONSTRAINT T_Clave1 PRIMARY KEY (N))");
        m_db->exec("INSERT INTO T (N, Nombre) VALUES (1, 'uno')");
        m_db->exec("INSERT INTO T (N, Nombre) VALUES (2, 'dos')");
    }
    // What T holds, as one text that any change alters.
    QString contents()
    {
        QString out;
        const db::Result r = m_db->exec("SELECT N, Nombre FROM T ORDER BY N");
        for (int i = 0; i < r.rows.size(); ++i)
            out += r.value(i, u"N").toString() + u'=' + r.value(i, u"Nombre").toString() + u';';
        return out;
    }
};

TEST_P(ReadOnlyRunTest, AQueryAnswersItsRowsAndLeavesNoTransaction)
{
    const db::Result r = m_db->execReadOnly("SELECT N, Nombre FROM T WHERE N > ? ORDER BY N", {0});
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.value(1, u"Nombre").toString(), "dos");
    EXPECT_FALSE(m_db->transactionRunning());
    // the backend writes again afterwards
    m_db->exec("INSERT INTO T (N, Nombre) VALUES (3, 'tres')");
    EXPECT_EQ(contents(), "1=uno;2=dos;3=tres;");
}

// Counts the rows a run hands over.
struct CountingSink : db::RowSink {
    int rows = 0;
    void start(const QList<db::Column>&) override { rows = 0; }
    void startRow() override { ++rows; }
    void null(int) override {}
    void integer(int) override {}
    void longInteger(qint64) override {}
    void real(double) override {}
    void utf8(const char*, qsizetype) override {}
    void variant(const QVariant&) override {}
};

TEST_P(ReadOnlyRunTest, EveryRunEndsOnTheServerToo)
{
    // A run left open on the server would hold its snapshot and locks, and
    // the next plain write would join it: another connection sees that write
    // only when the run really ended.
    testsupport::ExpectStatementFailures failing;
    auto other = openConnection(m_dbName);
    CountingSink sink;
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"rows", [&] { EXPECT_EQ(m_db->execReadOnly("SELECT N FROM T WHERE N > ?", {0}).rows.size(), 2); }},
        {"the same shape again", [&] { m_db->execReadOnly("SELECT N FROM T WHERE N > ?", {1}); }},
        {"rows handed to a sink",
         [&] {
             m_db->execReadOnly("SELECT N, Nombre FROM T ORDER BY N", {}, sink);
             EXPECT_GE(sink.rows, 2);
         }},
        {"a failing read", [&] { EXPECT_THROW(m_db->execReadOnly("SELECT Nada FROM T"), db::DbError); }},
        {"a refused write", [&] { EXPECT_THROW(m_db->execReadOnly("DELETE FROM T WHERE N > ?", {0}), db::DbError); }},
        {"a failure after rows",
         [&] { EXPECT_THROW(m_db->execReadOnly("SELECT 1 / (N - 2) FROM T ORDER BY N", {}, sink), db::DbError); }},
        {"after the session's prepared statements were dropped by hand",
         [&] {
             if (GetParam().backend == db::Backend::PostgreSQL)
                 m_db->exec("DISCARD ALL");
             EXPECT_GE(m_db->execReadOnly("SELECT MAX(N) FROM T").rows[0][0].toInt(), 2);
         }},
    };
    int n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        m_db->exec("INSERT INTO T (N, Nombre) VALUES (?, 'x')", {++n});
        EXPECT_EQ(other->exec("SELECT COUNT(*) FROM T WHERE N = ?", {n}).rows[0][0].toInt(), 1);
    }
}

TEST_P(ReadOnlyRunTest, NothingATextDoesToDataSurvives)
{
    // Texts a backend may refuse or read as something harmless ("SELECT 1
    // DELETE FROM T" is a query with a column named DELETE on PostgreSQL): what
    // counts is that T is as it was.
    testsupport::ExpectStatementFailures userTyped;
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        {"SELECT 1; DELETE FROM T", true},
        {"SELECT 1 DELETE FROM T", false},
        {"DELETE FROM T", true},
        {"UPDATE T SET Nombre = 'x'", true},
        {"INSERT INTO T (N, Nombre) VALUES (9, 'nueve')", true},
        {"DROP TABLE T", true},
        {"CREATE TABLE dbo.U (N INTEGER)", true},
        {"SELECT * INTO U FROM T", true},
        {"WITH d AS (DELETE FROM T RETURNING *) SELECT * FROM d", true},
        {"USE master", true},
        {"PRAGMA foreign_keys = OFF", true},
        {"VACUUM", true},
        {"BEGIN TRANSACTION", true},
        {"", true},
    };
    const QString before = contents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool refused = false;
        try {
            m_db->execReadOnly(QString::fromUtf8(c.text));
        } catch (const db::DbError&) {
            refused = true;
        }
        if (c.refused) {
            EXPECT_TRUE(refused);
        }
        EXPECT_EQ(contents(), before);
        EXPECT_FALSE(m_db->transactionRunning());
        EXPECT_EQ(m_db->database().toUpper(), m_dbName);
    }
    EXPECT_FALSE(m_db->tableExists("U"));
}

TEST_P(ReadOnlyRunTest, InsideARunningTransactionOnlyTheRunIsUndone)
{
    m_db->beginTransaction();
    m_db->exec("UPDATE T SET Nombre = 'UNO' WHERE N = 1");
    // the transaction's own work is seen, and stays after a refused write and a failed read
    EXPECT_EQ(m_db->execReadOnly("SELECT Nombre FROM T WHERE N = 1").rows[0][0].toString(), "UNO");
    EXPECT_THROW(m_db->execReadOnly("SELECT 1; DELETE FROM T"), db::DbError);
    EXPECT_THROW(m_db->execReadOnly("DELETE FROM T"), db::DbError);
    EXPECT_THROW(m_db->execReadOnly("SELECT Nada FROM T"), db::DbError);
    EXPECT_TRUE(m_db->inTransaction());
    EXPECT_FALSE(m_db->transactionFailed());
    EXPECT_EQ(m_db->savepointDepth(), 0);
    m_db->exec("UPDATE T SET Nombre = 'DOS' WHERE N = 2");  // still allowed to write
    m_db->commit();
    EXPECT_EQ(contents(), "1=UNO;2=DOS;");
}

TEST_P(ReadOnlyRunTest, RunsOnTheDatabaseNamedAndRefusesAnUnknownOne)
{
    auto gen = openConnection(m_genName);
    gen->exec("CREATE TABLE dbo.G (N INTEGER DEFAULT 0)");
    gen->exec("INSERT INTO G (N) VALUES (7)");
    gen.reset();

    EXPECT_EQ(m_db->execReadOnly("SELECT N FROM G", {}, m_genName.toLower()).rows[0][0].toInt(), 7);
    EXPECT_EQ(m_db->database().toUpper(), m_dbName);
    EXPECT_EQ(m_db->exec("SELECT COUNT(*) FROM T").rows[0][0].toInt(), 2);  // back on its own database
    EXPECT_THROW(m_db->execReadOnly("DELETE FROM G", {}, m_genName), db::DbError);
    EXPECT_EQ(openConnection(m_genName)->exec("SELECT COUNT(*) FROM G").rows[0][0].toInt(), 1);

    try {
        m_db->execReadOnly("SELECT 1", {}, "NO_EXISTE; DROP TABLE T");
        ADD_FAILURE() << "an unknown database ran";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::DatabaseNotFound);
    }
    EXPECT_EQ(contents(), "1=uno;2=dos;");
}

VOSKELT_DB_BACKENDS(ReadOnlyRunTest);

}  // namespace
