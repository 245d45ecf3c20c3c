#include "components/Transaccion.h"
#include "tests/components/TableTestSupport.h"
#include "tests/platform/db/DbTestSupport.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

class TransaccionTest : public dbtest::DbTest {
protected:
    void SetUp() override
    {
        dbtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    }
    void TearDown() override
    {
        if (m_db && m_db->inTransaction())
            m_db->rollback();
        dbtest::DbTest::TearDown();
    }
    void bono(db::Connection& c, int n) { c.exec("INSERT INTO BONO (Numero) VALUES (" + QString::number(n) + ")"); }
    void bono(int n) { bono(*m_db, n); }
    // The numbers stored, in order ("1,2").
    QString bonos()
    {
        QStringList out;
        for (const QVariantList& r : m_db->exec("SELECT Numero FROM BONO ORDER BY Numero").rows)
            out << r[0].toString();
        return out.join(',');
    }
};

// One guard alone: it begins the transaction and decides it.
TEST_P(TransaccionTest, TheOutermostGuardCommitsOrRollsBackTheTransaction)
{
    {
        TTransaccion t(*m_db);
        EXPECT_FALSE(t.Anidada());
        EXPECT_TRUE(m_db->inTransaction());
        bono(1);
        EXPECT_TRUE(t.Commit());
        EXPECT_FALSE(t.Abierta());
    }
    EXPECT_FALSE(m_db->transactionRunning());
    {
        TTransaccion t(*m_db);
        bono(2);
    }  // left uncommitted
    EXPECT_FALSE(m_db->transactionRunning());
    EXPECT_EQ(bonos().toStdString(), "1");

    // A failure marked inside it: nothing is kept, and the mark goes with it.
    {
        TTransaccion t(*m_db);
        bono(3);
        m_db->markTransactionFailed();
        EXPECT_FALSE(t.Commit());
    }
    EXPECT_FALSE(m_db->transactionRunning());
    EXPECT_FALSE(m_db->transactionFailed());
    EXPECT_EQ(bonos().toStdString(), "1");
}

// A guard inside a running transaction: whatever happens to it, the outer
// transaction's earlier and later writes stay and the outer commit keeps them.
struct InnerCase {
    const char* name;
    bool failingStatement;  // a statement of the inner work fails (duplicate key)
    bool markFailed;        // ... and the program marks the transaction failed
    bool commit;            // the inner guard calls Commit()
    bool committed;         // what Commit() answers
    const char* stored;     // after the outer commit
};

TEST_P(TransaccionTest, AnInnerGuardUndoesOnlyItsOwnWrites)
{
    const InnerCase cases[] = {
        {"committed", false, false, true, true, "1,2,3,9"},
        {"left uncommitted", false, false, false, false, "1,9"},
        {"a failing statement, committed", true, false, true, true, "1,2,3,9"},
        {"a failing statement, left uncommitted", true, false, false, false, "1,9"},
        {"a failure marked, committed", true, true, true, false, "1,9"},
        {"a failure marked, left uncommitted", true, true, false, false, "1,9"},
    };
    for (const InnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_db->exec("DELETE FROM BONO");
        m_db->beginTransaction();
        bono(1);
        bool answered = false;
        {
            TTransaccion inner(*m_db);
            EXPECT_TRUE(inner.Anidada());
            bono(2);
            if (c.failingStatement) {
                EXPECT_THROW(bono(1), db::DbError);
                if (c.markFailed)
                    m_db->markTransactionFailed();
            }
            bono(3);
            if (c.commit)
                answered = inner.Commit();
        }
        EXPECT_EQ(answered, c.committed);
        EXPECT_TRUE(m_db->inTransaction());
        EXPECT_FALSE(m_db->transactionFailed());
        EXPECT_EQ(m_db->savepointDepth(), 0);
        bono(9);  // the outer transaction goes on
        m_db->commit();
        EXPECT_EQ(bonos().toStdString(), c.stored);
    }
}

TEST_P(TransaccionTest, NestedThreeDeep)
{
    TTransaccion a(*m_db);
    bono(1);
    {
        TTransaccion b(*m_db);
        bono(2);
        {
            TTransaccion c(*m_db);
            bono(3);
            EXPECT_EQ(m_db->savepointDepth(), 2);
        }  // only 3 goes
        bono(4);
        {
            TTransaccion c(*m_db);
            bono(5);
            EXPECT_TRUE(c.Commit());
        }
        EXPECT_TRUE(b.Commit());
    }
    {
        TTransaccion b(*m_db);
        bono(6);
        {
            TTransaccion c(*m_db);
            bono(7);
            EXPECT_TRUE(c.Commit());
        }
    }  // 7 was kept by c, but goes with b
    EXPECT_TRUE(a.Commit());
    EXPECT_EQ(bonos().toStdString(), "1,2,4,5");
}

// Every named connection shares the transaction: a guard on one covers the
// writes made through another.
TEST_P(TransaccionTest, AGuardCoversEveryNamedConnection)
{
    auto general = openConnection(m_genName);
    general->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    auto generales = [&] { return general->exec("SELECT COUNT(*) FROM BONO").rows[0][0].toInt(); };
    {
        TTransaccion t(*m_db);
        bono(*general, 1);
    }
    EXPECT_EQ(generales(), 0);

    // Inside a transaction another connection began, the guard is a savepoint.
    general->beginTransaction();
    bono(*general, 1);
    {
        TTransaccion t(*m_db);
        EXPECT_TRUE(t.Anidada());
        bono(*general, 2);
        bono(3);
    }
    general->commit();
    EXPECT_EQ(generales(), 1);
    EXPECT_EQ(bonos().toStdString(), "");
}

// An inner guard opened once the transaction was already marked failed keeps
// its work there; the caller's transaction answers for its own failure.
TEST_P(TransaccionTest, AnInnerGuardInAFailedTransactionLeavesTheMark)
{
    TTransaccion a(*m_db);
    bono(1);
    m_db->markTransactionFailed();
    {
        TTransaccion b(*m_db);
        bono(2);
        EXPECT_TRUE(b.Commit());
    }
    {
        TTransaccion b(*m_db);
        bono(3);
    }
    EXPECT_TRUE(m_db->transactionFailed());
    EXPECT_FALSE(a.Commit());
    EXPECT_EQ(bonos().toStdString(), "");
}

// A guard outlived by its transaction (someone ended it inside) does nothing more.
TEST_P(TransaccionTest, AGuardWhoseTransactionEndedElsewhereLeavesItAlone)
{
    m_db->beginTransaction();
    {
        TTransaccion inner(*m_db);
        bono(1);
        m_db->commit();  // the caller ended everything
        bono(2);         // outside any transaction now
    }
    EXPECT_FALSE(m_db->transactionRunning());
    EXPECT_EQ(bonos().toStdString(), "1,2");
}

VOSKELT_DB_BACKENDS(TransaccionTest);

// A unit names the connection its work goes through, as the registry knows it.
class TransaccionPorNombreTest : public tabletest::TableTest {};

TEST_P(TransaccionPorNombreTest, AGuardByNameTakesTheRegisteredConnection)
{
    m_db->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
    db::Connection& c = *database->Handle();
    auto bonos = [&] { return m_db->exec("SELECT COUNT(*) FROM BONO").rows[0][0].toInt(); };
    {
        TTransaccion t;  // "Database"
        EXPECT_FALSE(t.Anidada());
        EXPECT_TRUE(c.inTransaction());
        c.exec("INSERT INTO BONO (Numero) VALUES (1)");
    }
    EXPECT_EQ(bonos(), 0);
    {
        TTransaccion t("Database");
        c.exec("INSERT INTO BONO (Numero) VALUES (2)");
        EXPECT_TRUE(t.Commit());
    }
    EXPECT_EQ(bonos(), 1);
    EXPECT_THROW(TTransaccion("DatabaseGeneral"), Exception);
    EXPECT_FALSE(c.transactionRunning());
}

VOSKELT_DB_BACKENDS(TransaccionPorNombreTest);

}  // namespace
