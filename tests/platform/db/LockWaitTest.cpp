// Waiting for another user's lock: the wait ends after the program's lock
// wait time on both backends and says so (DbError::waitRanOut), a conflict
// that did not wait says it did not, and on SQLite the writers of a data
// folder take turns in the order they asked, every way a transaction ends
// giving the turn back.
#include "DbTestSupport.h"

#include "platform/db/LockWait.h"

#include <QFile>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace std::chrono_literals;
using dbtest::DbTest;

namespace {

// What a statement or a unit of work ended with.
struct Outcome {
    bool failed = false;
    db::DbError::Kind kind = db::DbError::Other;
    bool waitRanOut = false;
    QString message;
};

Outcome outcomeOf(const std::function<void()>& work)
{
    Outcome o;
    try {
        work();
    } catch (const db::DbError& e) {
        o = {true, e.kind(), e.waitRanOut(), e.Message};
    } catch (const std::exception& e) {
        o = {true, db::DbError::Other, false, QString::fromUtf8(e.what())};
    }
    return o;
}

class LockWaitTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db->exec("CREATE TABLE dbo.STOCK (Codigo VARCHAR(10) DEFAULT '', Cantidad INTEGER DEFAULT 0, "
                   "CONSTRAINT STOCK_Clave1 PRIMARY KEY (Codigo))");
        m_db->exec("INSERT INTO STOCK (Codigo, Cantidad) VALUES ('A', 1)");
        m_db->exec("INSERT INTO STOCK (Codigo, Cantidad) VALUES ('B', 1)");
    }

    int cantidad(const char* codigo)
    {
        return m_db->exec(QStringLiteral("SELECT Cantidad FROM STOCK WHERE Codigo = '%1'").arg(codigo)).rows.value(0).value(0).toInt();
    }
};

// Another user, on a connection of its own thread, holds its transaction
// (having updated row A) until release() or for three seconds at most: a
// wait that did not end by itself then ends with the holder's commit.
class Holder {
public:
    explicit Holder(std::function<std::unique_ptr<db::Connection>()> open)
    {
        std::future<void> holding = m_holding.get_future();
        std::future<void> release = m_release.get_future();
        m_thread = std::thread([this, open, release = std::move(release)] {
            bool held = false;
            try {
                auto c = open();
                c->beginTransaction();
                c->exec("UPDATE STOCK SET Cantidad = 2 WHERE Codigo = 'A'");
                held = true;
                m_holding.set_value();
                release.wait_for(3s);
                c->commit();
            } catch (const std::exception& e) {
                m_error = QString::fromUtf8(e.what());
                if (!held)
                    m_holding.set_value();
            }
        });
        holding.wait();
    }
    ~Holder() { release(); }
    // Commits; answers the holder's own failure (empty when none).
    QString release()
    {
        if (m_thread.joinable()) {
            m_release.set_value();
            m_thread.join();
        }
        return m_error;
    }

private:
    std::promise<void> m_holding, m_release;
    QString m_error;
    std::thread m_thread;
};

TEST_P(LockWaitTest, AWaitForAnotherUsersLockEndsAfterTheSetTimeAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<void(db::Connection&)> write;  // runs with the short wait set
    };
    const Case cases[] = {
        {"in a transaction",
         [](db::Connection& c) {
             c.beginTransaction();
             c.exec("UPDATE STOCK SET Cantidad = 3 WHERE Codigo = 'A'");
             c.commit();
         }},
        {"outside a transaction", [](db::Connection& c) { c.exec("UPDATE STOCK SET Cantidad = 3 WHERE Codigo = 'A'"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Holder holder([this] { return openConnection(m_dbName); });
        db::ScopedLockWaitTimeout corto(250ms);
        // a reader is not held up
        EXPECT_EQ(cantidad("A"), 1);
        const Outcome o = outcomeOf([&] { k.write(*m_db); });
        if (m_db->inTransaction())
            m_db->rollback();
        EXPECT_TRUE(o.failed);
        EXPECT_EQ(o.kind, db::DbError::LockConflict) << s(o.message);
        EXPECT_TRUE(o.waitRanOut) << s(o.message);
        EXPECT_EQ(s(holder.release()), "");
        // the holder's work is whole, and the lock it let go of is free at once
        EXPECT_EQ(cantidad("A"), 2);
        EXPECT_FALSE(outcomeOf([&] { k.write(*m_db); }).failed);
        EXPECT_EQ(cantidad("A"), 3);
        m_db->exec("UPDATE STOCK SET Cantidad = 1 WHERE Codigo = 'A'");
    }
}

// The time set while this connection's transaction runs, and that
// transaction rolled back: the wait after it still ends at the new time.
TEST_P(LockWaitTest, ATimeSetDuringATransactionThatRollsBackStillHolds)
{
    m_db->beginTransaction();
    m_db->exec("UPDATE STOCK SET Cantidad = 5 WHERE Codigo = 'B'");
    db::ScopedLockWaitTimeout corto(250ms);
    m_db->exec("SELECT Cantidad FROM STOCK WHERE Codigo = 'B'");
    m_db->rollback();
    Holder holder([this] { return openConnection(m_dbName); });
    const Outcome o = outcomeOf([&] { m_db->exec("UPDATE STOCK SET Cantidad = 3 WHERE Codigo = 'A'"); });
    EXPECT_TRUE(o.failed && o.waitRanOut) << s(o.message);
    EXPECT_EQ(s(holder.release()), "");
}

// A deadlock (PostgreSQL) or a stale snapshot that can no longer become a
// write (SQLite) is a lock conflict over when it is reported: not a wait
// that ran out.
TEST_P(LockWaitTest, AConflictThatDidNotWaitOutTheTimeIsNoWaitThatRanOut)
{
    db::ScopedLockWaitTimeout largo(8s);  // beyond the server's deadlock check (1 s)
    std::promise<void> otroEscribio, yoEscribi;
    std::future<void> yoEscribiF = yoEscribi.get_future();
    Outcome otro, mio;
    if (GetParam().backend == db::Backend::PostgreSQL) {
        // each holds a row the other then asks for
        std::thread hilo([&] {
            otro = outcomeOf([&] {
                auto c = openConnection(m_dbName);
                c->beginTransaction();
                c->exec("UPDATE STOCK SET Cantidad = 7 WHERE Codigo = 'A'");
                otroEscribio.set_value();
                yoEscribiF.wait_for(10s);
                try {
                    c->exec("UPDATE STOCK SET Cantidad = 7 WHERE Codigo = 'B'");
                } catch (...) {
                    c->rollback();
                    throw;
                }
                c->commit();
            });
        });
        otroEscribio.get_future().wait();
        mio = outcomeOf([&] {
            m_db->beginTransaction();
            m_db->exec("UPDATE STOCK SET Cantidad = 8 WHERE Codigo = 'B'");
            yoEscribi.set_value();
            try {
                m_db->exec("UPDATE STOCK SET Cantidad = 8 WHERE Codigo = 'A'");
            } catch (...) {
                m_db->rollback();
                throw;
            }
            m_db->commit();
        });
        hilo.join();
    } else {
        // this connection reads in a transaction of its own kind (deferred),
        // another user writes meanwhile, then this one writes
        m_db->execNative("BEGIN");
        EXPECT_EQ(cantidad("A"), 1);
        std::thread hilo([&] {
            otro = outcomeOf([&] { openConnection(m_dbName)->exec("UPDATE STOCK SET Cantidad = 7 WHERE Codigo = 'A'"); });
        });
        hilo.join();
        mio = outcomeOf([&] { m_db->exec("UPDATE STOCK SET Cantidad = 8 WHERE Codigo = 'B'"); });
        m_db->execNative("ROLLBACK");
    }
    ASSERT_NE(otro.failed, mio.failed) << s(otro.message) << " / " << s(mio.message);
    const Outcome& conflicto = otro.failed ? otro : mio;
    EXPECT_EQ(conflicto.kind, db::DbError::LockConflict) << s(conflicto.message);
    EXPECT_FALSE(conflicto.waitRanOut) << s(conflicto.message);
}

VOSKELT_DB_BACKENDS(LockWaitTest);

// ------------------------------------------------------------ SQLite's turn

class WritersTurnTest : public LockWaitTest {
protected:
    // How many turns the writers of the data folder have asked for so far:
    // the counter at the head of its queue file.
    quint64 turnsAsked() const
    {
        QFile f(m_dir.path() + QStringLiteral("/writers.lock"));
        quint64 n = 0;
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray head = f.read(sizeof n);
            if (head.size() == int(sizeof n))
                std::memcpy(&n, head.constData(), sizeof n);
        }
        return n;
    }

    // A write of another user in a transaction of its own thread, with a
    // short wait: empty when it went through.
    QString anotherWriter(const QString& sql)
    {
        db::ScopedLockWaitTimeout corto(300ms);
        Outcome o;
        std::thread([&] {
            o = outcomeOf([&] {
                auto c = openConnection(m_dbName);
                c->beginTransaction();
                c->exec(sql);
                c->commit();
            });
        }).join();
        return o.message;
    }
};

// Writers queued behind a transaction get in one after the other in the
// order they asked, and the holder asking again at once comes after them
// (the kernel would hand a lock back to the holder that asks before the
// next waiter wakes).
TEST_P(WritersTurnTest, WritersGetInInTheOrderTheyAsked)
{
    m_db->exec("CREATE TABLE dbo.ORDEN (Id INTEGER IDENTITY(1,1), Quien VARCHAR(10) DEFAULT '')");
    // Each writer opens its connection first (that registers its session, a
    // write of its own), then waits for its go to ask for its turn.
    struct Writer {
        QString name;
        std::promise<void> opened, go;
        QString error;
        std::thread thread;
    };
    std::vector<std::unique_ptr<Writer>> writers;
    for (const char* name : {"B", "C", "D", "E"}) {
        auto w = std::make_unique<Writer>();
        w->name = QString::fromLatin1(name);
        Writer* p = w.get();
        p->thread = std::thread([this, p] {
            std::unique_ptr<db::Connection> c;
            try {
                c = openConnection(m_dbName);
            } catch (const std::exception& e) {
                p->error = QString::fromUtf8(e.what());
            }
            p->opened.set_value();
            p->go.get_future().wait();
            if (!c)
                return;
            p->error = outcomeOf([&] {
                           c->beginTransaction();
                           c->exec("INSERT INTO ORDEN (Quien) VALUES (?)", {p->name});
                           c->commit();
                       }).message;
        });
        p->opened.get_future().wait();
        writers.push_back(std::move(w));
    }
    m_db->beginTransaction();
    m_db->exec("INSERT INTO ORDEN (Quien) VALUES ('A')");
    // each asks for its turn once the one before has asked
    bool queued = true;
    for (auto& w : writers) {
        const quint64 before = turnsAsked();
        w->go.set_value();
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (queued && turnsAsked() == before)
            if (std::chrono::steady_clock::now() > giveUp)
                queued = false;
            else
                std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(queued) << "the writers asked for no turn";
    // The writer that ends its turn and at once asks again asks behind them.
    m_db->commit();
    m_db->beginTransaction();
    m_db->exec("INSERT INTO ORDEN (Quien) VALUES ('A2')");
    m_db->commit();
    for (auto& w : writers) {
        w->thread.join();
        EXPECT_EQ(s(w->error), "") << s(w->name);
    }
    QStringList orden;
    for (const QVariantList& r : m_db->exec("SELECT Quien FROM ORDEN ORDER BY Id").rows)
        orden << r.value(0).toString();
    EXPECT_EQ(s(orden.join(u',')), "A,B,C,D,E,A2");
}

// However a writer's transaction or statement ends, the next writer gets in
// at once: nothing keeps the turn.
TEST_P(WritersTurnTest, EveryEndOfAWriteGivesTheTurnBack)
{
    std::unique_ptr<db::Connection> segunda = openConnection(m_dbName);  // keeps the physical connection open
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"commit",
         [&] {
             m_db->beginTransaction();
             m_db->exec("UPDATE STOCK SET Cantidad = 4 WHERE Codigo = 'A'");
             m_db->commit();
         }},
        {"roll-back",
         [&] {
             m_db->beginTransaction();
             m_db->exec("UPDATE STOCK SET Cantidad = 4 WHERE Codigo = 'A'");
             m_db->rollback();
         }},
        {"a refused statement, then the roll-back",
         [&] {
             m_db->beginTransaction();
             EXPECT_THROW(m_db->exec("INSERT INTO STOCK (Codigo) VALUES ('A')"), db::DbError);
             m_db->rollback();
         }},
        {"a refused write outside a transaction",
         [&] { EXPECT_THROW(m_db->exec("INSERT INTO STOCK (Codigo) VALUES ('A')"), db::DbError); }},
        {"a batch refused outside a transaction",
         [&] {
             EXPECT_THROW(m_db->execBatch({{"UPDATE STOCK SET Cantidad = 4 WHERE Codigo = 'A'", {}},
                                           {"INSERT INTO STOCK (Codigo) VALUES ('B')", {}}}),
                          db::DbError);
         }},
        {"its connection closed in the middle",
         [&] {
             auto c = openConnection(m_dbName);
             c->beginTransaction();
             c->exec("UPDATE STOCK SET Cantidad = 4 WHERE Codigo = 'A'");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.end();
        EXPECT_EQ(s(anotherWriter("UPDATE STOCK SET Cantidad = Cantidad + 1 WHERE Codigo = 'B'")), "");
    }
    EXPECT_EQ(cantidad("B"), 1 + int(std::size(cases)));
}

// A program outside the queue (the sqlite3 shell) holding the database's
// write lock: the begin that got the turn waits for SQLite's lock until the
// same deadline, says the wait ran out, and gives the turn back.
TEST_P(WritersTurnTest, ADatabaseLockedOutsideTheQueueEndsTheWaitAndGivesTheTurnBack)
{
    sqlite3* shell = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_dir.path() + u'/' + m_dbName + QStringLiteral(".db")).constData(), &shell),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(shell, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        db::ScopedLockWaitTimeout corto(250ms);
        const Outcome o = outcomeOf([&] { m_db->beginTransaction(); });
        EXPECT_FALSE(m_db->inTransaction());
        EXPECT_EQ(o.kind, db::DbError::LockConflict) << s(o.message);
        EXPECT_TRUE(o.waitRanOut) << s(o.message);
    }
    sqlite3_exec(shell, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(shell);
    EXPECT_EQ(s(anotherWriter("UPDATE STOCK SET Cantidad = 9 WHERE Codigo = 'B'")), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, WritersTurnTest, ::testing::Values(::dbtest::Backend{db::Backend::SQLite}),
                         ::dbtest::paramName);

}  // namespace
