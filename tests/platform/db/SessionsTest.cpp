// A connection's session and the databases it reads take no writer's turn:
// signing in, changing database and closing go through while another user
// holds a write transaction, and leave no session line behind; a USE that
// fails leaves the connection wholly on the database it was on; a database
// file this user may only read is read inside a transaction too.
#include "DbTestSupport.h"

#include "platform/db/LockWait.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FilePermissions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using childtest::answerOrFailure;
using childtest::holdUntilTold;
using dbtest::DbTest;

namespace {

QString firstValueOf(db::Connection& c, const QString& sql) { return c.exec(sql).rows.value(0).value(0).toString(); }

class SessionsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // the same table in both databases, each naming its own
        for (const QString& name : {m_dbName, m_genName}) {
            auto c = openConnection(name);
            c->exec("CREATE TABLE dbo.T (X VARCHAR(10) DEFAULT '', CONSTRAINT T_Clave1 PRIMARY KEY (X))");
            c->exec(QStringLiteral("INSERT INTO T (X) VALUES ('%1')").arg(name == m_dbName ? "K" : "G"));
        }
    }

    // Session lines of the registry with this id.
    int sessionLines(int spid)
    {
        auto c = openConnection(m_dbName);
        return firstValueOf(*c, QStringLiteral("SELECT COUNT(*) FROM master.dbo.sysprocesses WHERE spid = %1").arg(spid)).toInt();
    }

    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VOSKELT_CHILD_CS", connectionString(m_dbName));
        env.insert("VOSKELT_CHILD_OTHER", m_genName);
        return env;
    }
};

// Another user, on a connection of its own thread, holds a write
// transaction that ran `sql` until released.
class HeldWriteTransaction {
public:
    HeldWriteTransaction(std::function<std::unique_ptr<db::Connection>()> open, const QString& sql)
    {
        std::future<void> holding = m_holding.get_future();
        std::future<void> release = m_release.get_future();
        m_thread = std::thread([this, open, sql, release = std::move(release)] {
            try {
                auto c = open();
                c->beginTransaction();
                c->exec(sql);
                m_holding.set_value();
                release.wait_for(30s);
                c->rollback();
            } catch (const std::exception& e) {
                m_error = QString::fromUtf8(e.what());
                m_holding.set_value();
            }
        });
        holding.wait();
    }
    ~HeldWriteTransaction()
    {
        m_release.set_value();
        m_thread.join();
    }
    QString error() const { return m_error; }

private:
    std::promise<void> m_holding, m_release;
    QString m_error;
    std::thread m_thread;
};

// A USE whose session line waits out another user's lock either fails and
// leaves the connection wholly on its database, or goes through: every
// statement after it, one it ran before as well as a new one, reads the
// database the connection says it is on, and after a USE back the first one
// again.
TEST_P(SessionsTest, AUseThatFailsLeavesTheConnectionWhollyOnItsDatabase)
{
    auto c = openConnection(m_dbName);
    ASSERT_EQ(s(firstValueOf(*c, "SELECT X FROM T")), "K");
    const int spid = c->sessionId();
    QString use;
    {
        // on SQLite the writers' turn of the folder; on PostgreSQL the
        // session's line, which a change of its database writes
        HeldWriteTransaction writer([this] { return openConnection(m_dbName); },
                      GetParam().backend == db::Backend::SQLite
                          ? QStringLiteral("UPDATE T SET X = X")
                          : QStringLiteral("UPDATE master.dbo.vk_sessions SET dbname = dbname WHERE spid = %1").arg(spid));
        ASSERT_EQ(s(writer.error()), "");
        db::ScopedLockWaitTimeout shortWait(300ms);
        use = answerOrFailure([&] {
            c->exec("USE " + m_genName);
            return QString();
        });
    }
    const QString expected = c->database().compare(m_genName, Qt::CaseInsensitive) == 0 ? "G" : "K";
    EXPECT_EQ(use.isEmpty(), expected == "G") << s(use);
    EXPECT_EQ(s(firstValueOf(*c, "SELECT X FROM T")), s(expected)) << s(c->database());
    EXPECT_EQ(s(firstValueOf(*c, "SELECT MAX(X) FROM T")), s(expected));
    c->exec("USE " + m_dbName);
    EXPECT_EQ(s(firstValueOf(*c, "SELECT X FROM T")), "K");
    EXPECT_EQ(s(firstValueOf(*c, "SELECT MAX(X) FROM T")), "K");
    EXPECT_EQ(s(firstValueOf(*c, "SELECT MIN(X) FROM T")), "K");
    EXPECT_EQ(sessionLines(spid), 1);
}

// Signing in, changing database and closing take no writer's turn: with a
// short lock wait they go through beside another user's write transaction,
// and the closed session leaves no line.
TEST_P(SessionsTest, SigningInChangingDatabaseAndClosingDoNotWaitForAWriter)
{
    HeldWriteTransaction writer([this] { return openConnection(m_dbName); }, QStringLiteral("UPDATE T SET X = X"));
    ASSERT_EQ(s(writer.error()), "");
    int spid = 0;
    QString read;
    // a thread of its own: a new connection to the folder
    std::thread([&] {
        db::ScopedLockWaitTimeout shortWait(300ms);
        read = answerOrFailure([&] {
            auto c = openConnection(m_dbName);
            spid = c->sessionId();
            QString seen = firstValueOf(*c, "SELECT X FROM T");
            c->exec("USE " + m_genName);
            seen += firstValueOf(*c, "SELECT X FROM T");
            seen += QString::number(sessionLines(spid));
            return seen;
        });
    }).join();
    EXPECT_EQ(s(read), "KG1");
    ASSERT_NE(spid, 0);
    EXPECT_EQ(sessionLines(spid), 0);
}

VOSKELT_DB_BACKENDS(SessionsTest);

// ------------------------------------------------------------------ SQLite

class SqliteSessionsTest : public SessionsTest {};

// In a thread whose user may only read the second database's
// file, a transaction that writes the first database reads the second, met
// for the first time inside it.
TEST_P(SqliteSessionsTest, ADatabaseFileThisUserMayOnlyReadIsReadInsideATransaction)
{
    const QString file = m_dir.path() + u'/' + m_genName + QStringLiteral(".db");
    ASSERT_TRUE(QFile::exists(file));
    const auto permissions = QFile::permissions(file);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QString read;
    std::thread([&] {
        WithoutOverrideOfFilePermissions user;
        read = answerOrFailure([&] {
            auto c = openConnection(m_dbName);
            c->beginTransaction();
            const QString seen = firstValueOf(*c, QStringLiteral("SELECT X FROM %1.dbo.T").arg(m_genName));
            c->exec("UPDATE T SET X = 'K2'");
            c->commit();
            return seen;
        });
    }).join();
    QFile::setPermissions(file, permissions);
    EXPECT_EQ(s(read), "G");
    EXPECT_EQ(s(firstValueOf(*m_db, "SELECT X FROM T")), "K2");
}


// Run as another process by the tests below.

// Holds a write transaction on the database of VOSKELT_CHILD_CS for fifteen
// seconds, or until told.
TEST(SessionsChild, DISABLED_HoldsAWriteTransaction)
{
    auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_CHILD_CS"));
    c->beginTransaction();
    c->exec("UPDATE T SET X = X");
    std::printf("\nREADY\n");
    std::fflush(stdout);
    holdUntilTold(15);
    c->rollback();
}

// A user who may not write the file of the database VOSKELT_CHILD_OTHER
// reads it in a transaction that writes the database of VOSKELT_CHILD_CS.
TEST(SessionsChild, DISABLED_ReadsAFileItMayNotWriteInATransaction)
{
    WithoutOverrideOfFilePermissions user;
    const QString other = qEnvironmentVariable("VOSKELT_CHILD_OTHER");
    std::printf("\nREADY\n");
    std::fflush(stdout);
    const QString read = answerOrFailure([&] {
        auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_CHILD_CS"));
        c->beginTransaction();
        const QString seen = firstValueOf(*c, QStringLiteral("SELECT X FROM %1.dbo.T").arg(other));
        c->exec("UPDATE T SET X = 'K3'");
        c->commit();
        return seen;
    });
    std::printf("\nREAD=%s\n", qPrintable(read));
    std::fflush(stdout);
}

// With another process holding a write transaction for fifteen seconds, a
// sign-in, a read, a change of database and a close each take a moment, not
// the lock wait time, and the session leaves no line behind.
TEST_P(SqliteSessionsTest, SessionsDoNotWaitForAnotherProcesssWriteTransaction)
{
    childtest::Process holder("SessionsChild.DISABLED_HoldsAWriteTransaction", childEnvironment());
    ASSERT_TRUE(holder.ready()) << s(holder.finished());
    QElapsedTimer clock;
    QStringList steps;
    const auto step = [&](const char* name, const std::function<void()>& work) {
        clock.start();
        const QString outcome = answerOrFailure([&] {
            work();
            return QString();
        });
        steps << QStringLiteral("%1 %2 ms%3").arg(name).arg(clock.elapsed()).arg(outcome.isEmpty() ? "" : " " + outcome);
        return clock.elapsed() < 500 && outcome.isEmpty();
    };
    QString read;
    int spid = 0;
    bool quick = false;
    // a thread of its own: a new connection to the folder
    std::thread([&] {
        std::unique_ptr<db::Connection> c;
        quick = step("open", [&] {
            c = openConnection(m_dbName);
            spid = c->sessionId();
        });
        if (!c)
            return;
        quick = step("read", [&] { read = firstValueOf(*c, "SELECT X FROM T"); }) && quick;
        quick = step("use", [&] { c->exec("USE " + m_genName); }) && quick;
        quick = step("read", [&] { read += firstValueOf(*c, "SELECT X FROM T"); }) && quick;
        quick = step("close", [&] { c.reset(); }) && quick;
    }).join();
    RecordProperty("steps", s(steps.join(", ")));
    EXPECT_TRUE(quick) << s(steps.join(", "));
    EXPECT_EQ(s(read), "KG");
    ASSERT_NE(spid, 0);
    EXPECT_EQ(sessionLines(spid), 0);
    holder.release();
    holder.finished();
}

// A process whose user may only read a database's file reads it inside a
// transaction while this process, which may write it, has it open.
TEST_P(SqliteSessionsTest, AnotherUserWhoMayOnlyReadADatabaseFileReadsItInATransaction)
{
    const QString file = m_dir.path() + u'/' + m_genName + QStringLiteral(".db");
    EXPECT_EQ(s(firstValueOf(*m_db, QStringLiteral("SELECT X FROM %1.dbo.T").arg(m_genName))), "G");
    const auto permissions = QFile::permissions(file);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    childtest::Process reader("SessionsChild.DISABLED_ReadsAFileItMayNotWriteInATransaction", childEnvironment());
    EXPECT_TRUE(reader.ready());
    const QString out = reader.finished();
    QFile::setPermissions(file, permissions);
    EXPECT_EQ(s(childtest::answer(out, "READ")), "G") << s(out);
    EXPECT_EQ(s(firstValueOf(*m_db, "SELECT X FROM T")), "K3");
}

INSTANTIATE_TEST_SUITE_P(Backends, SqliteSessionsTest, ::testing::Values(::dbtest::Backend{db::Backend::SQLite}),
                         ::dbtest::paramName);

}  // namespace
