// Waiting for another user's lock: the wait ends after the program's lock
// wait time on both backends and says so (DbError::waitRanOut), once for a
// statement however many locks it waits for; a conflict that did not wait
// says it did not; a reader does not wait for a writer; and on SQLite the
// writers of a data folder take turns in the order they asked, every way a
// transaction ends giving the turn back, whatever happens to the queue's
// file.
#include "DbTestSupport.h"

#include "platform/core/Seam.h"
#include "platform/db/LockWait.h"
#include "platform/db/TransactionLock.h"
#include "platform/db/WritersTurn.h"
#include "tests/support/LogCapturado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <string>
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

// Another user holding one lock on a thread of its own: `take` takes it and
// answers how to let it go, which the holder does at the instant set by
// until() or when let go, whichever comes first.
class HeldLock {
public:
    explicit HeldLock(std::function<std::function<void()>()> take)
    {
        std::future<void> holding = m_holding.get_future();
        m_thread = std::thread([this, take = std::move(take), until = m_until.get_future(),
                                letGo = m_letGo.get_future()]() mutable {
            std::function<void()> release;
            try {
                release = take();
            } catch (const std::exception& e) {
                m_error = QString::fromUtf8(e.what());
            }
            m_holding.set_value();
            if (!release)
                return;
            letGo.wait_until(until.get());
            try {
                release();
            } catch (const std::exception& e) {
                m_error = QString::fromUtf8(e.what());
            }
        });
        holding.wait();
    }
    ~HeldLock() { letGo(); }
    void until(std::chrono::steady_clock::time_point t)
    {
        if (!m_untilSet.exchange(true))
            m_until.set_value(t);
    }
    // Lets go now; answers the holder's own failure (empty when none).
    QString letGo()
    {
        if (m_thread.joinable()) {
            until(std::chrono::steady_clock::now());
            m_letGo.set_value();
            m_thread.join();
        }
        return m_error;
    }
    const QString& error() const { return m_error; }

private:
    std::promise<void> m_holding, m_letGo;
    std::promise<std::chrono::steady_clock::time_point> m_until;
    std::atomic<bool> m_untilSet{false};
    QString m_error;
    std::thread m_thread;
};

// One statement that needs two locks, each held by another user: the first
// lets go of its lock at 0.7 of the bound, the second holds on. The statement
// gives up at the bound, not at the first lock's wait plus a whole bound for
// the second. PostgreSQL: the ledger's two transaction locks, taken in one
// statement. SQLite: a statement of a transaction that first uses two
// databases of the folder (each joins the transaction, its write lock taken),
// each written meanwhile by a program outside the writers' queue.
TEST_P(LockWaitTest, AStatementWaitingForTwoLocksGivesUpAtTheBoundNotTwice)
{
    const auto bound = 1500ms;
    std::function<std::function<void()>()> takeFirst, takeSecond;
    std::function<void()> statement;
    if (GetParam().backend == db::Backend::PostgreSQL) {
        const auto holdLock = [this](const QString& name) {
            return [this, name] {
                std::shared_ptr<db::Connection> c = openConnection(m_dbName);
                c->beginTransaction();
                db::lockForTransaction(*c, {name});
                return std::function<void()>([c] { c->commit(); });
            };
        };
        takeFirst = holdLock("prueba: numeración");
        takeSecond = holdLock("prueba: artículo");
        statement = [this] { db::lockForTransaction(*m_db, {"prueba: numeración", "prueba: artículo"}); };
    } else {
        // two databases this connection has not used
        const QString first = testsupport::uniqueName("uno").toUpper(), second = testsupport::uniqueName("dos").toUpper();
        std::thread([&] {
            for (const QString& name : {first, second}) {
                openConnection("master")->exec("CREATE DATABASE " + name);
                openConnection(name)->exec("CREATE TABLE dbo.T (x INTEGER DEFAULT 0)");
            }
        }).join();
        const auto holdDatabase = [this](const QString& name) {
            return [file = m_dir.path() + u'/' + name + QStringLiteral(".db")] {
                sqlite3* shell = nullptr;
                if (sqlite3_open(QFile::encodeName(file).constData(), &shell) != SQLITE_OK ||
                    sqlite3_exec(shell, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
                    const std::string e = sqlite3_errmsg(shell);
                    sqlite3_close(shell);
                    throw std::runtime_error(e);
                }
                return std::function<void()>([shell] {
                    sqlite3_exec(shell, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(shell);
                });
            };
        };
        takeFirst = holdDatabase(first);
        takeSecond = holdDatabase(second);
        statement = [this, first, second] {
            m_db->exec(QStringLiteral("INSERT INTO %1.dbo.T (x) SELECT x FROM %2.dbo.T").arg(first, second));
        };
    }
    HeldLock one(takeFirst), two(takeSecond);
    ASSERT_EQ(s(one.error()), "");
    ASSERT_EQ(s(two.error()), "");
    db::ScopedLockWaitTimeout corto(bound);
    m_db->beginTransaction();
    const auto start = std::chrono::steady_clock::now();
    one.until(start + bound * 7 / 10);
    const Outcome o = outcomeOf(statement);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(s(two.letGo()), "");
    EXPECT_EQ(s(one.letGo()), "");
    m_db->rollback();
    EXPECT_TRUE(o.failed);
    EXPECT_TRUE(o.waitRanOut) << s(o.message);
    EXPECT_GE(took, bound);
    EXPECT_LT(took, bound * 12 / 10) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// A process of this test program that opens a connection on one database,
// says "OPEN" (opening sets up what the folder needs), and when told on
// its standard input reads a value of another database of the folder,
// answering the value, or the failure, and how long the read took.
TEST(LockWaitChild, DISABLED_ReadsAnotherDatabase)
{
    auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_READER_CS"));
    std::printf("\nOPEN\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    db::ScopedLockWaitTimeout espera(std::chrono::milliseconds(qEnvironmentVariableIntValue("VOSKELT_READER_WAIT_MS")));
    QElapsedTimer reloj;
    reloj.start();
    QString valor;
    const Outcome o = outcomeOf([&] { valor = c->exec(qEnvironmentVariable("VOSKELT_READER_SQL")).rows.value(0).value(0).toString(); });
    std::printf("\nREAD=%s\nMS=%lld\n", qPrintable(o.failed ? "failed: " + o.message : valor), reloj.elapsed());
    std::fflush(stdout);
}

// One process holds a write transaction in the data folder; another, whose
// connection has not used the folder's second database yet, reads it: the
// first use of a database (attaching it, on SQLite) writes nothing that is
// already there, so the read answers at once instead of after the wait.
TEST_P(LockWaitTest, AReaderOfADatabaseItsConnectionHasNotUsedDoesNotWaitForAWriter)
{
    {
        auto general = openConnection(m_genName);
        general->exec("CREATE TABLE dbo.EMPRESA (Codigo VARCHAR(10) DEFAULT '')");
        general->exec("INSERT INTO EMPRESA (Codigo) VALUES ('G')");
    }
    const int wait = 4000;
    QProcess lector;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VOSKELT_READER_CS", connectionString(m_dbName));
    env.insert("VOSKELT_READER_SQL", QStringLiteral("SELECT Codigo FROM %1.dbo.EMPRESA").arg(m_genName));
    env.insert("VOSKELT_READER_WAIT_MS", QString::number(wait));
    lector.setProcessEnvironment(env);
    lector.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=LockWaitChild.DISABLED_ReadsAnotherDatabase"});
    QString out;
    while (!out.contains("\nOPEN\n") && lector.waitForReadyRead(60000))
        out += QString::fromUtf8(lector.readAllStandardOutput());
    ASSERT_TRUE(out.contains("\nOPEN\n")) << s(out) << s(QString::fromUtf8(lector.readAllStandardError()));
    m_db->beginTransaction();
    m_db->exec("UPDATE STOCK SET Cantidad = 2 WHERE Codigo = 'A'");
    lector.write("GO\n");
    lector.closeWriteChannel();
    // until it answered
    while (!out.contains("\nMS=") && lector.waitForReadyRead(60000))
        out += QString::fromUtf8(lector.readAllStandardOutput());
    m_db->rollback();
    ASSERT_TRUE(lector.waitForFinished(60000));
    out += QString::fromUtf8(lector.readAllStandardOutput());
    QString read, ms;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith("READ="))
            read = line.mid(5).trimmed();
        if (line.startsWith("MS="))
            ms = line.mid(3).trimmed();
    }
    EXPECT_EQ(s(read), "G") << s(out);
    EXPECT_LT(ms.toInt(), wait / 2) << s(ms);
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
    QString anotherWriter(const QString& sql, std::chrono::milliseconds wait = 300ms)
    {
        db::ScopedLockWaitTimeout corto(wait);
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
    // Each writer opens its connection first, so that opening takes no part
    // in the order, then waits for its go to ask for its turn.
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

// The file system under the queue, as a test makes it: refusing every lock
// of the file, or failing the next wait in the kernel once.
class ScriptedTurnLocks : public db::WritersTurnLocks {
public:
    enum class Fault { RefuseEveryLock, FailTheNextWait };
    explicit ScriptedTurnLocks(Fault fault) : m_fault(fault) {}
    int lockFile(int fd, int command, struct ::flock& lock) override
    {
        if (m_fault == Fault::RefuseEveryLock) {
            errno = EINVAL;
            return -1;
        }
        if (command == F_OFD_SETLKW && !m_failed.exchange(true)) {
            errno = ENOLCK;
            return -1;
        }
        return db::WritersTurnLocks::lockFile(fd, command, lock);
    }

private:
    Fault m_fault;
    std::atomic<bool> m_failed{false};
};

// A backup copied over the data folder while writers work rewinds the
// queue's counter to tickets whose places live writers hold: the next writer
// draws past them and waits its turn, instead of failing at once.
TEST_P(WritersTurnTest, AQueueFileRewoundUnderLiveWritersOnlyBendsTheOrder)
{
    Holder holder([this] { return openConnection(m_dbName); });
    const quint64 heldTicket = turnsAsked() - 1;  // the holder drew last
    {
        QFile f(m_dir.path() + QStringLiteral("/writers.lock"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(&heldTicket), sizeof heldTicket), qint64(sizeof heldTicket));
    }
    QString holderError;
    std::thread letGo([&] {
        std::this_thread::sleep_for(300ms);
        holderError = holder.release();
    });
    db::ScopedLockWaitTimeout largo(5s);
    const Outcome o = outcomeOf([&] {
        m_db->beginTransaction();
        m_db->exec("UPDATE STOCK SET Cantidad = 5 WHERE Codigo = 'B'");
        m_db->commit();
    });
    letGo.join();
    if (m_db->inTransaction())
        m_db->rollback();
    EXPECT_FALSE(o.failed) << s(o.message);
    EXPECT_EQ(s(holderError), "");
    EXPECT_EQ(cantidad("B"), 5);
    EXPECT_GT(turnsAsked(), heldTicket + 1);
}

// A wait in the queue that fails otherwise than by its deadline gives the
// writer's place back, though the failed writer's connection stays open: the
// writer that drew next waits for the one before it (the holder), not out
// its whole time for the failed one.
TEST_P(WritersTurnTest, AWaitThatFailsGivesTheWritersPlaceBack)
{
    Holder holder([this] { return openConnection(m_dbName); });
    {
        ScriptedTurnLocks failing(ScriptedTurnLocks::Fault::FailTheNextWait);
        ScopedSeam<db::WritersTurnLocks> seam(failing);
        db::ScopedLockWaitTimeout largo(5s);
        const Outcome o = outcomeOf([&] { m_db->exec("UPDATE STOCK SET Cantidad = 5 WHERE Codigo = 'B'"); });
        EXPECT_TRUE(o.failed);
        EXPECT_FALSE(o.waitRanOut) << s(o.message);
    }
    QString holderError;
    std::thread letGo([&] {
        std::this_thread::sleep_for(300ms);
        holderError = holder.release();
    });
    EXPECT_EQ(s(anotherWriter("UPDATE STOCK SET Cantidad = Cantidad + 1 WHERE Codigo = 'B'", 3s)), "");
    letGo.join();
    EXPECT_EQ(s(holderError), "");
    EXPECT_EQ(cantidad("B"), 2);
}

// A folder whose file system locks no byte of the queue's file: writers wait
// for the database's own lock (SQLite's busy wait, bounded the same), keep
// apart, and the log says so once.
TEST_P(WritersTurnTest, WhereTheQueueCannotBeLockedWritersWaitForTheDatabasesOwnLock)
{
    LogCapturado log;
    ScriptedTurnLocks refusing(ScriptedTurnLocks::Fault::RefuseEveryLock);
    ScopedSeam<db::WritersTurnLocks> seam(refusing);
    {
        Holder holder([this] { return openConnection(m_dbName); });
        db::ScopedLockWaitTimeout corto(300ms);
        const Outcome o = outcomeOf([&] { m_db->exec("UPDATE STOCK SET Cantidad = 3 WHERE Codigo = 'B'"); });
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.waitRanOut) << s(o.message);
        EXPECT_EQ(s(holder.release()), "");
    }
    EXPECT_EQ(s(anotherWriter("UPDATE STOCK SET Cantidad = 3 WHERE Codigo = 'B'")), "");
    EXPECT_EQ(cantidad("B"), 3);
    EXPECT_EQ(cantidad("A"), 2);
    EXPECT_EQ(LogCapturado::lineas().filter("writers.lock cannot be used").size(), 1) << s(LogCapturado::texto());
}

INSTANTIATE_TEST_SUITE_P(Backends, WritersTurnTest, ::testing::Values(::dbtest::Backend{db::Backend::SQLite}),
                         ::dbtest::paramName);

}  // namespace
