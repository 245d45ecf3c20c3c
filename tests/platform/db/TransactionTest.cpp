// The one transaction of a physical connection: participants, savepoints and
// the failure mark, as every named connection sees them.
#include "platform/core/Interaction.h"
#include "platform/core/UnitOfWork.h"
#include "platform/data/ADODB.h"
#include "tests/platform/db/DbTestSupport.h"

#include <QDialog>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

using dbtest::DbTest;

class TransactionTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.BONO (Numero INTEGER DEFAULT 0, CONSTRAINT BONO_Clave1 PRIMARY KEY (Numero))");
        other = openConnection(m_dbName);
    }
    void TearDown() override
    {
        other.reset();
        DbTest::TearDown();
    }
    void bono(int n) { m_db->exec("INSERT INTO BONO (Numero) VALUES (" + QString::number(n) + ")"); }
    int bonos() { return m_db->exec("SELECT COUNT(*) FROM BONO").rows[0][0].toInt(); }

    std::unique_ptr<db::Connection> other;
};

TEST_P(TransactionTest, EveryConnectionSeesTheOneStateAndTheLastCommitCommits)
{
    EXPECT_THROW(m_db->savepoint(), db::DbError);
    m_db->markTransactionFailed();  // outside a transaction: nothing to mark
    EXPECT_FALSE(m_db->transactionFailed());

    m_db->beginTransaction();
    other->beginTransaction();
    EXPECT_TRUE(other->transactionRunning());
    bono(1);
    other->markTransactionFailed();
    EXPECT_TRUE(m_db->transactionFailed());
    m_db->commit();  // other still takes part: nothing committed yet
    EXPECT_TRUE(m_db->transactionRunning());
    EXPECT_FALSE(m_db->inTransaction());
    other->savepoint();
    other->commit();  // the last one: the physical commit ends the savepoint too
    EXPECT_FALSE(m_db->transactionRunning());
    EXPECT_FALSE(m_db->transactionFailed());
    EXPECT_EQ(m_db->savepointDepth(), 0);
    EXPECT_EQ(bonos(), 1);

    // A roll-back by any participant ends it for all.
    m_db->beginTransaction();
    other->beginTransaction();
    bono(2);
    other->rollback();
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(bonos(), 1);

    // The ADO connection keeps no count of its own: a second begin joins, and
    // one commit ends its part.
    TADOConnection ado(nullptr);
    ado.SetConnectionString(connectionString(m_dbName));
    ado.BeginTrans();
    ado.BeginTrans();
    EXPECT_TRUE(ado.InTransaction());
    ado.CommitTrans();
    EXPECT_FALSE(ado.InTransaction());
    EXPECT_FALSE(m_db->transactionRunning());
}

TEST_P(TransactionTest, RollingBackToASavepointEndsTheLaterOnesAndTakesBackTheirMark)
{
    QStringList log;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) { log << e.statement; });
    m_db->beginTransaction();
    bono(1);
    const int a = m_db->savepoint();
    bono(2);
    const int b = other->savepoint();
    EXPECT_THROW(bono(1), db::DbError);  // a failing statement undoes itself alone
    m_db->markTransactionFailed();
    bono(3);
    EXPECT_EQ(m_db->savepointDepth(), 2);
    EXPECT_TRUE(other->rollbackToSavepoint(a));
    EXPECT_EQ(m_db->savepointDepth(), 0);
    EXPECT_FALSE(m_db->transactionFailed());
    EXPECT_FALSE(m_db->rollbackToSavepoint(b));  // ended with a
    EXPECT_FALSE(m_db->releaseSavepoint(a));
    bono(4);
    const int c = m_db->savepoint();
    bono(5);
    EXPECT_TRUE(m_db->releaseSavepoint(c));
    m_db->commit();
    db::RemoveStatementListener(id);
    EXPECT_EQ(m_db->exec("SELECT Numero FROM BONO ORDER BY Numero").rows,
              (QList<QVariantList>{{1}, {4}, {5}}));
    EXPECT_TRUE(log.contains("SAVE TRANSACTION vk_tx1"));
    EXPECT_TRUE(log.contains("ROLLBACK TRANSACTION vk_tx1"));
}

// What a transaction's first statement does to it, whatever travels with it:
// a first statement that fails undoes itself alone and the transaction goes
// on; a savepoint first; nothing at all; another connection seeing the work
// only after the commit.
TEST_P(TransactionTest, TheFirstStatementOfATransactionStartsIt)
{
    m_db->beginTransaction();
    m_db->commit();  // nothing ran
    m_db->beginTransaction();
    m_db->rollback();

    bono(1);
    m_db->beginTransaction();
    EXPECT_THROW(bono(1), db::DbError);
    bono(2);
    EXPECT_EQ(other->exec("SELECT COUNT(*) FROM BONO").rows[0][0].toInt(), 2);  // one connection, one transaction
    m_db->rollback();
    EXPECT_EQ(bonos(), 1);

    m_db->beginTransaction();
    const int a = m_db->savepoint();
    bono(3);
    EXPECT_TRUE(m_db->rollbackToSavepoint(a));
    bono(4);
    m_db->commit();
    EXPECT_EQ(m_db->exec("SELECT Numero FROM BONO ORDER BY Numero").rows, (QList<QVariantList>{{1}, {4}}));
}

// A statement without values that comes again runs as it did the first time,
// also when it fails, inside a transaction or not, and after its table changed.
TEST_P(TransactionTest, AStatementWithoutValuesGivesTheSameAnswersEveryTime)
{
    for (int round = 0; round < 3; ++round) {
        bono(10 + round);
        EXPECT_EQ(m_db->exec("SELECT MAX(Numero) FROM BONO").rows[0][0].toInt(), 10 + round);
        EXPECT_THROW(m_db->exec("SELECT Numero FROM NOEXISTE"), db::DbError);
    }
    m_db->beginTransaction();
    for (int round = 0; round < 3; ++round) {
        EXPECT_THROW(m_db->exec("SELECT Numero FROM NOEXISTE"), db::DbError);
        EXPECT_THROW(m_db->exec("INSERT INTO BONO (Numero) VALUES (10)"), db::DbError);
        EXPECT_EQ(m_db->exec("SELECT MAX(Numero) FROM BONO").rows[0][0].toInt(), 12);
    }
    m_db->commit();
    m_db->exec("ALTER TABLE BONO ADD Cantidad INTEGER DEFAULT 5");
    EXPECT_EQ(m_db->exec("SELECT * FROM BONO WHERE Numero = 12").rows, (QList<QVariantList>{{12, 5}}));
    EXPECT_EQ(m_db->exec("SELECT * FROM BONO WHERE Numero = 12").rows, (QList<QVariantList>{{12, 5}}));
}

// Two users' transactions that read and then write (the next number, then
// the new row): the second waits for the first to end instead of failing at
// its first write because the other wrote meanwhile.
TEST_P(TransactionTest, AReadThenWriteTransactionWaitsForAnotherOneInsteadOfFailing)
{
    std::promise<void> escrito;
    std::future<void> listo = escrito.get_future();
    QString falloOtro;
    std::thread otro([&] {
        try {
            auto c = openConnection(m_dbName);
            c->beginTransaction();
            c->exec("INSERT INTO BONO (Numero) VALUES (1)");
            escrito.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c->commit();
        } catch (const std::exception& e) {
            falloOtro = QString::fromUtf8(e.what());
            escrito.set_value();
        }
    });
    listo.wait();
    QString fallo;
    try {
        m_db->beginTransaction();
        m_db->exec("SELECT COUNT(*) FROM BONO");
        bono(2);
        m_db->commit();
    } catch (const std::exception& e) {
        fallo = QString::fromUtf8(e.what());
        m_db->rollback();
    }
    otro.join();
    EXPECT_EQ(falloOtro.toStdString(), "");
    EXPECT_EQ(fallo.toStdString(), "");
    EXPECT_EQ(bonos(), 2);
}

// Nothing waits on the person while the thread holds a transaction open: the
// suite's watch fails the test in which a message, a file choice or a window
// comes then, whichever connection began the transaction and however deep
// its savepoints go, also outside a unit of work and at a site that names
// itself without being listed. Once the transaction is over, or when another
// thread (another user) holds one, nothing fails.
TEST_P(TransactionTest, TheSuitesWatchFailsWhatWaitsOnTheUserWhileATransactionIsOpen)
{
    ScriptedInteraction usuario;
    const ScopedInteraction responder(usuario);
    const std::function<void()> peticiones[] = {
        [] { Interaction().message({QStringLiteral("I"), QString(), QStringLiteral("Aviso"), QString(), QString()}); },
        [&] {
            usuario.file(QStringLiteral("/tmp/informe.pdf"));
            Interaction().chooseFile({FileRequest::Open, QString(), QString(), QString()});
        },
        [&] {
            usuario.dialog(nullptr);
            QDialog ventana;
            Interaction().execDialog(ventana);
        },
    };
    const char* fallo = "while a database transaction was open";
    const auto ningunFallo = [&] {
        for (const auto& p : peticiones)
            p();
    };
    EXPECT_EQ(db::OpenTransactionsOnThisThread(), 0);
    ningunFallo();

    // another connection, on another database, begins it
    auto general = openConnection(m_genName);
    general->beginTransaction();
    EXPECT_EQ(db::OpenTransactionsOnThisThread(), 1);
    for (const auto& p : peticiones)
        EXPECT_NONFATAL_FAILURE(p(), fallo);
    m_db->beginTransaction();
    const int sp = m_db->savepoint();
    bono(1);
    EXPECT_EQ(db::OpenTransactionsOnThisThread(), 1);  // one physical connection, one transaction
    EXPECT_NONFATAL_FAILURE(peticiones[0](), fallo);
    {
        const unitofwork::QuestionAllowed aqui("sitio-sin-listar");
        EXPECT_NONFATAL_FAILURE(peticiones[0](), "at the unlisted site sitio-sin-listar");
    }
    EXPECT_TRUE(m_db->rollbackToSavepoint(sp));
    m_db->commit();
    EXPECT_NONFATAL_FAILURE(peticiones[0](), fallo);  // the general connection still takes part
    general->rollback();
    EXPECT_EQ(db::OpenTransactionsOnThisThread(), 0);
    ningunFallo();

    // another user's transaction, on a thread of its own
    std::promise<void> abierta, cerrar;
    std::future<void> listo = abierta.get_future();
    QString falloOtro;
    bool dicho = false;
    std::thread otro([&] {
        try {
            auto c = openConnection(m_dbName);
            c->beginTransaction();
            c->exec("INSERT INTO BONO (Numero) VALUES (2)");
            abierta.set_value();
            dicho = true;
            cerrar.get_future().wait();
            c->rollback();
        } catch (const std::exception& e) {
            falloOtro = QString::fromUtf8(e.what());
            if (!dicho)
                abierta.set_value();
        }
    });
    listo.wait();
    EXPECT_EQ(db::OpenTransactionsOnThisThread(), 0);
    ningunFallo();
    cerrar.set_value();
    otro.join();
    EXPECT_EQ(falloOtro.toStdString(), "");
    EXPECT_TRUE(usuario.unexpected.isEmpty()) << usuario.unexpected.join('\n').toStdString();
}

VOSKELT_DB_BACKENDS(TransactionTest);

}  // namespace
