// An SQLite data folder shared by several Unix users through a group: every
// file the program makes there (the sessions' registry, the writers' queue,
// lock files, new databases and the journals of all of them) takes the group
// of the folder's databases, so whoever may write them signs in and writes,
// in any order. A damaged sessions' registry is set aside and made anew.
#include "DbTestSupport.h"

#include "tests/support/ChildTest.h"
#include "tests/support/LogCapturado.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <future>
#include <latch>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using childtest::answerOrFailure;
using dbtest::DbTest;

namespace {

QString folderConnectionString(const QString& folder, const QString& database)
{
    return QStringLiteral("Provider=SQLite;Persist Security Info=False;User ID=sa;Password=x;Initial Catalog=%1;"
                          "Data Source=%2;Application Name=KessarERP_test.exe|ADMIN")
        .arg(database, folder);
}

// A Unix user as the kernel sees it: no account is needed.
struct User {
    const char* name;
    uid_t uid;
    gid_t gid;  // primary group
};

constexpr gid_t kShared = 47110;  // the group the folder is shared through
constexpr User kRoot{"root", 0, 0};
constexpr User kAna{"ana", 47111, 47121};
constexpr User kBeto{"beto", 47112, 47122};

// This test program run again as `user`, one of the DISABLED_ tests below,
// with its settings in the environment; it says "READY" once it has done
// its work and holds there until told to go on its standard input.
class UserProcess : public childtest::Process {
public:
    UserProcess(const User& user, const QString& test, const QProcessEnvironment& env)
        : childtest::Process(QStringLiteral("DataFolderChild.DISABLED_") + test, env, launcherFor(user))
    {
    }

private:
    static QStringList launcherFor(const User& user)
    {
        if (user.uid == 0)
            return {};
        return {QStandardPaths::findExecutable(QStringLiteral("setpriv")), QStringLiteral("--reuid=%1").arg(user.uid),
                QStringLiteral("--regid=%1").arg(user.gid), QStringLiteral("--groups=%1").arg(kShared),
                QStringLiteral("--")};
    }
};

// Signs in to the database of VOSKELT_CHILD_CS, writes a line, takes and
// lets go of a named lock, and stays signed in until told.
TEST(DataFolderChild, DISABLED_SignsInAndWrites)
{
    std::unique_ptr<db::Connection> held;
    const QString outcome = answerOrFailure([&] {
        auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_CHILD_CS"));
        c->exec(QStringLiteral("INSERT INTO T (X) VALUES ('%1-%2')").arg(::getuid()).arg(::getpid()));
        if (!c->tryLock(QStringLiteral("PARTE")))
            return QStringLiteral("the lock was refused");
        c->unlock(QStringLiteral("PARTE"));
        held = std::move(c);
        return QStringLiteral("ok");
    });
    std::printf("\nOUTCOME=%s\nREADY\n", qPrintable(outcome));
    std::fflush(stdout);
    childtest::holdUntilTold(30);
}

// Every file and folder under `folder` whose group is not `group`, with
// its owner and group (a registry set aside apart).
QStringList outsideTheGroup(const QString& folder, gid_t group)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (path.contains(QLatin1String("sessions.registry.aside-")))
            continue;  // set aside, as its maker left it
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_gid != group)
            out << QStringLiteral("%1 (%2:%3)").arg(QDir(folder).relativeFilePath(path)).arg(st.st_uid).arg(st.st_gid);
    }
    return out;
}

// A folder shared through a group, as the README sets it up: the folder
// and its databases belong to the group and the group may write them; no
// set-group-id bit, and the files that sessions make are not there yet.
// Empty when it cannot be made.
QString sharedFolder(const QTemporaryDir& top)
{
    const QString folder = top.filePath(QStringLiteral("datos d'Ana compartidos"));
    if (!QDir().mkpath(folder))
        return QString();
    {
        auto master = db::Connection::open(folderConnectionString(folder, QStringLiteral("master")));
        master->exec(QStringLiteral("CREATE DATABASE KDAT"));
        auto c = db::Connection::open(folderConnectionString(folder, QStringLiteral("KDAT")));
        c->exec(QStringLiteral("CREATE TABLE dbo.T (X VARCHAR(30) DEFAULT '', CONSTRAINT T_Clave1 PRIMARY KEY (X))"));
    }
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("sessions.registry*"), QStringLiteral("writers.lock")},
                                             QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    for (const QString& name : dir.entryList({QStringLiteral("*.locks")}, QDir::Dirs))
        QDir(dir.filePath(name)).removeRecursively();
    bool ok = true;
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        ok = ::chown(path.constData(), 0, kShared) == 0 && ::chmod(path.constData(), 0660) == 0 && ok;
    }
    ok = ::chown(QFile::encodeName(folder).constData(), 0, kShared) == 0 && ok;
    ok = ::chmod(QFile::encodeName(folder).constData(), 0770) == 0 && ok;
    return ok ? folder : QString();
}

// Two users of the folder's group sign in one after the other, each in either
// order, and root before a user: the second signs in and writes while the
// first is still signed in, and every file of the folder keeps its group;
// after the first was killed, the second signs in again.
TEST(SqliteDataFolder, UsersOfTheFoldersGroupSignInInAnyOrder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs processes of other Unix users, which only root may start";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is needed to run processes of other Unix users";
    struct Order {
        User first, second;
        const User* registryOf;  // the sessions' registry an older version left, made by that user
    };
    const Order orders[] = {{kAna, kBeto, nullptr}, {kBeto, kAna, nullptr}, {kRoot, kAna, nullptr}, {kBeto, kAna, &kAna}};
    for (const Order& order : orders) {
        SCOPED_TRACE(std::string(order.first.name) + " then " + order.second.name +
                     (order.registryOf ? std::string(", the registry made by ") + order.registryOf->name : ""));
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        const QString folder = sharedFolder(top);
        ASSERT_FALSE(folder.isEmpty());
        if (order.registryOf) {
            // as it was made: the folder's permissions, its maker's own group
            db::Connection::open(folderConnectionString(folder, QStringLiteral("KDAT"))).reset();
            const QByteArray registry = QFile::encodeName(folder + QStringLiteral("/sessions.registry"));
            ASSERT_EQ(::chown(registry.constData(), order.registryOf->uid, order.registryOf->gid), 0);
            ASSERT_EQ(::chmod(registry.constData(), 0660), 0);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VOSKELT_CHILD_CS", folderConnectionString(folder, QStringLiteral("KDAT")));
        env.insert("HOME", top.path());
        UserProcess first(order.first, QStringLiteral("SignsInAndWrites"), env);
        ASSERT_TRUE(first.ready()) << s(first.finished());
        EXPECT_EQ(s(first.answer("OUTCOME")), "ok");
        UserProcess second(order.second, QStringLiteral("SignsInAndWrites"), env);
        ASSERT_TRUE(second.ready()) << s(second.finished());
        EXPECT_EQ(s(second.answer("OUTCOME")), "ok");
        EXPECT_EQ(s(outsideTheGroup(folder, kShared).join(u' ')), "");
        second.finished();
        // The first is killed: what it leaves (its journals, its session's
        // line) keeps the second out neither.
        first.kill();
        UserProcess again(order.second, QStringLiteral("SignsInAndWrites"), env);
        ASSERT_TRUE(again.ready()) << s(again.finished());
        EXPECT_EQ(s(again.answer("OUTCOME")), "ok");
        again.finished();
    }
}

// ------------------------------------------------------- a damaged registry

class SqliteRegistryTest : public DbTest {
protected:
    QString registry() const { return m_dir.filePath(QStringLiteral("sessions.registry")); }
    // The folder's connections let go of it, and junk takes its place.
    void damageRegistry()
    {
        m_db.reset();
        QFile f(registry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray junk(8192, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 131 + 7) % 251);
        f.write(junk);
        f.close();
        QFile::remove(registry() + QStringLiteral("-wal"));
        QFile::remove(registry() + QStringLiteral("-shm"));
    }
    QStringList setAside() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("sessions.registry.aside-*")}, QDir::Files);
    }
    int sessionLines(db::Connection& c, int spid)
    {
        return c.exec(QStringLiteral("SELECT COUNT(*) FROM master.dbo.sysprocesses WHERE spid = %1").arg(spid))
            .rows.value(0).value(0).toInt();
    }
};

// Eight kilobytes of junk in the registry: a sign-in to any database of the
// folder sets it aside, says so in the log and goes on with a new one.
TEST_P(SqliteRegistryTest, ADamagedRegistryIsSetAsideAndMadeAnew)
{
    damageRegistry();
    LogCapturado log;
    QString outcome = answerOrFailure([&] {
        m_db = openConnection(m_dbName);
        return QString::number(sessionLines(*m_db, m_db->sessionId()));
    });
    EXPECT_EQ(s(outcome), "1");
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1) << s(aside.join(u' '));
    EXPECT_EQ(QFileInfo(m_dir.filePath(aside.first())).size(), 8192);
    EXPECT_TRUE(log.texto().contains(QStringLiteral("voskelt.db: The sessions' registry ") + registry() +
                                     QStringLiteral(" is damaged (file is not a database): it was set aside as ")))
        << s(log.texto());
    outcome = answerOrFailure([&] { return QString::number(openConnection(m_genName)->sessionId() > 0); });
    EXPECT_EQ(s(outcome), "1");
    EXPECT_EQ(setAside().size(), 1);
}

// Sessions of several threads that meet the damaged file at once: one sets
// it aside, and every session's line is in the one made anew.
TEST_P(SqliteRegistryTest, SessionsThatFindItDamagedAtOnceSetItAsideOnce)
{
    damageRegistry();
    constexpr int kSessions = 6;
    std::vector<QString> outcomes(kSessions);
    std::vector<int> spids(kSessions, 0);
    std::latch opened(kSessions);
    std::promise<void> close;
    const std::shared_future<void> closing = close.get_future().share();
    std::vector<std::thread> threads;
    for (int i = 0; i < kSessions; ++i)
        threads.emplace_back([&, i] {
            std::unique_ptr<db::Connection> c;
            outcomes[size_t(i)] = answerOrFailure([&] {
                c = openConnection(m_dbName);
                spids[size_t(i)] = c->sessionId();
                return QStringLiteral("ok");
            });
            opened.count_down();
            closing.wait();
        });
    opened.wait();
    for (const QString& o : outcomes)
        EXPECT_EQ(s(o), "ok");
    EXPECT_EQ(setAside().size(), 1u) << s(setAside().join(u' '));
    m_db = openConnection(m_dbName);
    for (int spid : spids)
        EXPECT_EQ(sessionLines(*m_db, spid), 1) << spid;
    close.set_value();
    for (std::thread& t : threads)
        t.join();
}

INSTANTIATE_TEST_SUITE_P(Backends, SqliteRegistryTest, ::testing::Values(::dbtest::Backend{db::Backend::SQLite}),
                         ::dbtest::paramName);

}  // namespace
