// An SQLite data folder shared by several Unix users through a group: every
// file the program makes there (the sessions' registry, the writers' queue,
// lock files, new databases and the journals of all of them) takes the group
// of the folder's databases, so whoever may write them signs in and writes,
// in any order. A damaged sessions' registry is set aside and made anew.
#include "DbTestSupport.h"

#include "tests/support/ChildTest.h"
#include "tests/support/LogCapturado.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <functional>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

using childtest::cannotRunOtherUsers;
using childtest::User;

constexpr gid_t kShared = 47110;   // the group the folder is shared through
constexpr gid_t kPayroll = 47130;  // a smaller one, of a company kept to it
constexpr User kRoot{"root", 0, 0};
constexpr User kAna{"ana", 47111, 47121};
constexpr User kBeto{"beto", 47112, 47122};
constexpr User kCarla{"carla", 47113, 47123};  // of none of them

// This test program run again as `user`, a member of `groups` besides its
// own, one of the DISABLED_ tests below, with its settings in the
// environment; it says "READY" once it has done its work and holds there
// until told to go on its standard input.
class UserProcess : public childtest::Process {
public:
    UserProcess(const User& user, const QString& test, const QProcessEnvironment& env,
                const QList<gid_t>& groups = {kShared})
        : childtest::Process(QStringLiteral("DataFolderChild.DISABLED_") + test, env, childtest::launcherAs(user, groups))
    {
    }
};

#if defined(__x86_64__)
// Makes this process's file system one without unnamed files, as network
// and user-space ones are: open(2) with O_TMPFILE fails with EOPNOTSUPP.
bool withoutUnnamedFiles()
{
    constexpr __u32 kUnnamed = 020000000;  // O_TMPFILE without O_DIRECTORY
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 7),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 4, 3),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamed, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}
#endif

// Signs in to the database of VOSKELT_CHILD_CS, writes a line (and with
// VOSKELT_CHILD_PAGES that many pages more, in a table of their own, in one
// transaction), takes and lets go of a named lock, and stays signed in
// until told (and with VOSKELT_CHILD_AGAIN writes another line then). With
// VOSKELT_CHILD_GO, a file in a folder anyone may write, it makes that
// file's ".waiting.<process>" and signs in once the file exists; with
// VOSKELT_CHILD_NO_UNNAMED_FILES, on a file system without unnamed files.
TEST(DataFolderChild, DISABLED_SignsInAndWrites)
{
    bool unnamedFilesAsAsked = true;
#if defined(__x86_64__)
    if (qEnvironmentVariableIsSet("VOSKELT_CHILD_NO_UNNAMED_FILES"))
        unnamedFilesAsAsked = withoutUnnamedFiles();
#endif
    const QString go = qEnvironmentVariable("VOSKELT_CHILD_GO");
    if (!go.isEmpty()) {
        QFile waiting(go + QStringLiteral(".waiting.") + QString::number(::getpid()));
        static_cast<void>(waiting.open(QIODevice::WriteOnly));
        for (int i = 0; !QFileInfo::exists(go) && i < 3000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::unique_ptr<db::Connection> held;
    const QString outcome = answerOrFailure([&] {
        if (!unnamedFilesAsAsked)
            return QStringLiteral("O_TMPFILE could not be made to fail");
        auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_CHILD_CS"));
        c->exec(QStringLiteral("INSERT INTO T (X) VALUES ('%1-%2')").arg(::getuid()).arg(::getpid()));
        if (const int pages = qEnvironmentVariableIntValue("VOSKELT_CHILD_PAGES"); pages > 0) {
            c->exec(QStringLiteral("CREATE TABLE dbo.B (Y VARCHAR(4000))"));
            c->beginTransaction();
            for (int i = 0; i < pages; ++i)
                c->exec(QStringLiteral("INSERT INTO B (Y) VALUES (?)"), {QString(3000, u'x') + QString::number(i)});
            c->commit();
        }
        if (!c->tryLock(QStringLiteral("PARTE")))
            return QStringLiteral("the lock was refused");
        c->unlock(QStringLiteral("PARTE"));
        held = std::move(c);
        return QStringLiteral("ok");
    });
    std::printf("\nOUTCOME=%s\nREADY\n", qPrintable(outcome));
    std::fflush(stdout);
    childtest::holdUntilTold(30);
    if (held && qEnvironmentVariableIsSet("VOSKELT_CHILD_AGAIN")) {
        const QString again = answerOrFailure([&] {
            held->exec(QStringLiteral("INSERT INTO T (X) VALUES ('%1-%2-again')").arg(::getuid()).arg(::getpid()));
            return QStringLiteral("ok");
        });
        std::printf("AGAIN=%s\n", qPrintable(again));
    }
}

// Signs in to the database of VOSKELT_CHILD_CS, the file VOSKELT_CHILD_DB,
// counts the rows of T, tries to write one, and asks which of the files
// beside the database this user may write; stays signed in until told, then
// counts again.
TEST(DataFolderChild, DISABLED_SignsInAndReads)
{
    std::unique_ptr<db::Connection> held;
    const auto count = [&] { return held->exec(QStringLiteral("SELECT COUNT(*) FROM T")).rows.value(0).value(0).toString(); };
    const QString rows = answerOrFailure([&] {
        held = db::Connection::open(qEnvironmentVariable("VOSKELT_CHILD_CS"));
        return count();
    });
    const QString write = answerOrFailure([&] {
        if (held)
            held->exec(QStringLiteral("INSERT INTO T (X) VALUES ('%1-%2')").arg(::getuid()).arg(::getpid()));
        return QStringLiteral("written");
    });
    QStringList writable;
    const QString database = qEnvironmentVariable("VOSKELT_CHILD_DB");
    for (const char* side : {"-wal", "-shm", "-journal"})
        if (::access(QFile::encodeName(database + QLatin1String(side)).constData(), W_OK) == 0)
            writable << QLatin1String(side);
    std::printf("\nROWS=%s\nWRITE=%s\nWRITABLE=%s\nREADY\n", qPrintable(rows), qPrintable(write),
                qPrintable(writable.join(u' ')));
    std::fflush(stdout);
    childtest::holdUntilTold(30);
    if (held)
        std::printf("AFTER=%s\n", qPrintable(answerOrFailure(count)));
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
        if (path.contains(QLatin1String(".aside-")))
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
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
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

// "owner:group mode" of a file, or "missing".
QString likenessOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
}

QProcessEnvironment childEnvironment(const QTemporaryDir& top, const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VOSKELT_CHILD_CS", folderConnectionString(folder, QStringLiteral("KDAT")));
    env.insert("HOME", top.path());
    return env;
}

// A company kept for a smaller group than the folder's: its journals take
// its own group, permissions and (made by root) owner, and not master.db's,
// so a member of the folder's group only cannot read in them what the
// company's members write; the files of the whole folder keep master.db's.
TEST(SqliteDataFolder, TheJournalsOfACompanyKeptForASmallerGroupAreThatGroups)
{
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    for (const User& writer : {kAna, kRoot}) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        const QString folder = sharedFolder(top);
        ASSERT_FALSE(folder.isEmpty());
        const QString company = folder + QStringLiteral("/KDAT.db");
        ASSERT_EQ(::chown(QFile::encodeName(company).constData(), kAna.uid, kPayroll), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(company).constData(), 0640), 0);
        UserProcess member(writer, QStringLiteral("SignsInAndWrites"), childEnvironment(top, folder),
                           {kShared, kPayroll});
        ASSERT_TRUE(member.ready()) << s(member.finished());
        EXPECT_EQ(s(member.answer("OUTCOME")), "ok");
        const QString companys = QStringLiteral("%1:%2 0640").arg(kAna.uid).arg(kPayroll);
        EXPECT_EQ(s(likenessOf(company + QStringLiteral("-wal"))), s(companys));
        EXPECT_EQ(s(likenessOf(company + QStringLiteral("-shm"))), s(companys));
        for (const char* whole : {"sessions.registry", "sessions.registry-wal", "writers.lock", "kdat.locks"})
            EXPECT_EQ(QFileInfo(folder + u'/' + QLatin1String(whole)).groupId(), kShared) << whole;
        member.finished();
    }
}

// The company of `folder` given to Ana, the clerk who keeps it, with
// `group` and `mode`, and nothing beside it: nobody signed in since. Its
// file, empty when it cannot be given.
QString companyOfTheClerk(const QString& folder, gid_t group, mode_t mode)
{
    const QString company = folder + QStringLiteral("/KDAT.db");
    for (const char* side : {"-wal", "-shm"})
        ::unlink(QFile::encodeName(company + QLatin1String(side)).constData());
    const QByteArray path = QFile::encodeName(company);
    return ::chown(path.constData(), kAna.uid, group) == 0 && ::chmod(path.constData(), mode) == 0 ? company : QString();
}

// A member of the folder's group whom a company's permissions let only read
// it, kept by the clerk who owns it: reading it before the clerk signs in,
// while the clerk is signed in, or after the clerk left, never keeps the
// clerk from writing (what SQLite makes beside a database, made by the
// reader, is the reader's own, which the clerk may only read), nor leaves
// the member anything to write into it with; what the clerk writes
// meanwhile is read. So is a member whom the company's group leaves out,
// reading it as anyone, and the log and index that an older version's
// reader left are set aside. SQLite only: PostgreSQL keeps no files beside
// a database.
TEST(SqliteDataFolder, AMemberWhoMayOnlyReadACompanyNeverLocksItsOwnerOut)
{
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    enum Step {
        ClerkSignsIn,        // and writes a row
        ClerkLeaves,         // writing another row first
        MemberReads,         // counting the rows, and trying to write
        MemberLeaves,        // counting them again first
    };
    struct Case {
        const char* what;
        gid_t group;  // of the company, kept by Ana
        mode_t mode;
        bool leftByOlder;  // the member's log and index, as an older version left them
        std::vector<Step> steps;
        int rowsRead, rowsAfter;  // the member counts when it reads, and as it leaves
    };
    const Case cases[] = {
        {"the clerk signed in first", kShared, 0640, false, {ClerkSignsIn, MemberReads, ClerkLeaves, MemberLeaves}, 1, 2},
        {"the clerk left first", kShared, 0640, false, {ClerkSignsIn, ClerkLeaves, MemberReads, MemberLeaves}, 2, 2},
        {"the member read first", kShared, 0640, false, {MemberReads, ClerkSignsIn, ClerkLeaves, MemberLeaves}, 0, 2},
        {"the member left first", kShared, 0640, false, {MemberReads, MemberLeaves, ClerkSignsIn, ClerkLeaves}, 0, 0},
        {"the member reads as anyone", kPayroll, 0644, false, {MemberReads, ClerkSignsIn, ClerkLeaves, MemberLeaves}, 0, 2},
        {"an older version's member left its log", kShared, 0640, true, {ClerkSignsIn, ClerkLeaves, MemberReads, MemberLeaves}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        const QString folder = sharedFolder(top);
        ASSERT_FALSE(folder.isEmpty());
        const QString company = companyOfTheClerk(folder, c.group, c.mode);
        ASSERT_FALSE(company.isEmpty());
        for (const char* side : {"-wal", "-shm"}) {
            const QByteArray path = QFile::encodeName(company + QLatin1String(side));
            if (c.leftByOlder) {
                QFile f(QString::fromLocal8Bit(path));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(::chown(path.constData(), kBeto.uid, c.group), 0);
                ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
            }
        }
        QProcessEnvironment env = childEnvironment(top, folder);
        env.insert("VOSKELT_CHILD_DB", company);
        QProcessEnvironment clerksEnv = env;
        clerksEnv.insert("VOSKELT_CHILD_AGAIN", "1");
        std::unique_ptr<UserProcess> clerk, member;
        for (const Step step : c.steps) {
            switch (step) {
            case ClerkSignsIn:
                clerk = std::make_unique<UserProcess>(kAna, QStringLiteral("SignsInAndWrites"), clerksEnv,
                                                      QList<gid_t>{kShared, kPayroll});
                ASSERT_TRUE(clerk->ready()) << s(clerk->finished());
                EXPECT_EQ(s(clerk->answer("OUTCOME")), "ok");
                break;
            case ClerkLeaves:
                EXPECT_EQ(s(childtest::answer(clerk->finished(), QStringLiteral("AGAIN"))), "ok");
                break;
            case MemberReads:
                member = std::make_unique<UserProcess>(kBeto, QStringLiteral("SignsInAndReads"), env);
                ASSERT_TRUE(member->ready()) << s(member->finished());
                EXPECT_EQ(s(member->answer("ROWS")), s(QString::number(c.rowsRead)));
                EXPECT_TRUE(member->answer("WRITE").contains(QLatin1String("attempt to write a readonly database")))
                    << s(member->answer("WRITE"));
                EXPECT_EQ(s(member->answer("WRITABLE")), "");
                break;
            case MemberLeaves:
                EXPECT_EQ(s(childtest::answer(member->finished(), QStringLiteral("AFTER"))),
                          s(QString::number(c.rowsAfter)));
                break;
            }
        }
        // once they both left, the clerk signs in and writes again
        UserProcess later(kAna, QStringLiteral("SignsInAndWrites"), env, {kShared, kPayroll});
        ASSERT_TRUE(later.ready()) << s(later.finished());
        EXPECT_EQ(s(later.answer("OUTCOME")), "ok");
        later.finished();
        // the clerk's, kept for those who may only read, the log emptied
        const QString clerks = QStringLiteral("%1:%2 %3").arg(kAna.uid).arg(c.group).arg(c.mode, 4, 8, QLatin1Char('0'));
        EXPECT_EQ(s(likenessOf(company + QStringLiteral("-wal"))), s(clerks));
        EXPECT_EQ(s(likenessOf(company + QStringLiteral("-shm"))), s(clerks));
        EXPECT_EQ(QFileInfo(company + QStringLiteral("-wal")).size(), 0);
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("KDAT.db-*.aside-*")}, QDir::Files).size(), c.leftByOlder ? 2 : 0);
    }
}

// A member who may only read a company reads it as its file stands while
// nothing is there beside it: the file does not change under the member
// while it is signed in, though the clerk writes far more than a log holds
// before it is copied into the database and then leaves; it is copied once
// the member left.
TEST(SqliteDataFolder, ACompanyAMemberReadsAsItsFileStandsDoesNotChangeMeanwhile)
{
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString folder = sharedFolder(top);
    ASSERT_FALSE(folder.isEmpty());
    const QString company = companyOfTheClerk(folder, kShared, 0640);
    ASSERT_FALSE(company.isEmpty());
    const auto content = [&] {
        QFile f(company);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex())
                   : QString();
    };
    const QString before = content();
    QProcessEnvironment env = childEnvironment(top, folder);
    env.insert("VOSKELT_CHILD_DB", company);
    UserProcess member(kBeto, QStringLiteral("SignsInAndReads"), env);
    ASSERT_TRUE(member.ready()) << s(member.finished());
    EXPECT_EQ(s(member.answer("ROWS")), "0");
    EXPECT_FALSE(QFileInfo::exists(company + QStringLiteral("-wal")));
    QProcessEnvironment clerksEnv = env;
    clerksEnv.insert("VOSKELT_CHILD_PAGES", "1500");
    {
        UserProcess clerk(kAna, QStringLiteral("SignsInAndWrites"), clerksEnv, {kShared});
        ASSERT_TRUE(clerk.ready()) << s(clerk.finished());
        EXPECT_EQ(s(clerk.answer("OUTCOME")), "ok");
        EXPECT_EQ(s(content()), s(before)) << "while the clerk is signed in";
        clerk.finished();
    }
    EXPECT_EQ(s(content()), s(before)) << "after the clerk left";
    EXPECT_EQ(s(childtest::answer(member.finished(), QStringLiteral("AFTER"))), "1");
    UserProcess later(kAna, QStringLiteral("SignsInAndWrites"), env, {kShared});
    ASSERT_TRUE(later.ready()) << s(later.finished());
    EXPECT_EQ(s(later.answer("OUTCOME")), "ok");
    later.finished();
    EXPECT_NE(s(content()), s(before));
    EXPECT_EQ(QFileInfo(company + QStringLiteral("-wal")).size(), 0);
}

// A user outside the folder's group whom the permissions let read the
// folder and its databases is refused at sign-in: a session must write its
// line in the sessions' registry.
TEST(SqliteDataFolder, AUserOutsideTheGroupIsRefusedAtSignIn)
{
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString folder = sharedFolder(top);
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        ASSERT_EQ(::chmod(QFile::encodeName(folder + u'/' + name).constData(), 0664), 0);
    const QProcessEnvironment env = childEnvironment(top, folder);
    UserProcess member(kAna, QStringLiteral("SignsInAndWrites"), env);
    ASSERT_TRUE(member.ready()) << s(member.finished());
    EXPECT_EQ(s(member.answer("OUTCOME")), "ok");
    UserProcess outsider(kCarla, QStringLiteral("SignsInAndWrites"), env, {});
    ASSERT_TRUE(outsider.ready()) << s(outsider.finished());
    EXPECT_TRUE(outsider.answer("OUTCOME").startsWith(
        QStringLiteral("failed: [DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied. "
                       "[the sessions' registry ")))
        << s(outsider.answer("OUTCOME"));
    outsider.finished();
    member.finished();
}

// The lock folders and files and the writers' queue an older version left
// with its maker's group or permissions, which another member may not make
// files in, read or write, are set aside: the other member takes a new lock
// there at once, and queues with the others.
TEST(SqliteDataFolder, LockFilesAnOlderVersionLeftAreSetAside)
{
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    const QString lockFile = QStringLiteral("kdat.locks/") +
                             QString::fromLatin1(QCryptographicHash::hash(QByteArrayLiteral("kdat\tPARTE"),
                                                                          QCryptographicHash::Sha1)
                                                     .toHex());
    const QString otherLockFile = QStringLiteral("kdat.locks/0123456789abcdef0123456789abcdef01234567");
    struct Left {
        QString path;
        mode_t mode;
        gid_t group;
    };
    struct Case {
        const char* what;
        std::vector<Left> left;  // made by Ana in that order
        QString setAside;        // what is set aside
    };
    const Case cases[] = {
        {"a lock folder only its maker may write",
         {{QStringLiteral("kdat.locks"), 0755, kShared}, {lockFile, 0600, kShared}, {otherLockFile, 0600, kShared}},
         QStringLiteral("kdat.locks")},
        {"a lock file only its maker may read, in a folder put right",
         {{QStringLiteral("kdat.locks"), 0770, kShared}, {lockFile, 0600, kAna.gid}, {otherLockFile, 0600, kAna.gid}},
         lockFile},
        {"a writers' queue only its maker may write",
         {{QStringLiteral("writers.lock"), 0644, kAna.gid}},
         QStringLiteral("writers.lock")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        const QString folder = sharedFolder(top);
        ASSERT_FALSE(folder.isEmpty());
        for (const Left& left : c.left) {
            const QString path = folder + u'/' + left.path;
            if (left.path.endsWith(QLatin1String(".locks"))) {
                ASSERT_TRUE(QDir().mkdir(path));
            } else {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        for (auto l = c.left.rbegin(); l != c.left.rend(); ++l) {
            const QByteArray path = QFile::encodeName(folder + u'/' + l->path);
            ASSERT_EQ(::chown(path.constData(), kAna.uid, l->group), 0);
            ASSERT_EQ(::chmod(path.constData(), l->mode), 0);
        }
        UserProcess other(kBeto, QStringLiteral("SignsInAndWrites"), childEnvironment(top, folder));
        ASSERT_TRUE(other.ready()) << s(other.finished());
        EXPECT_EQ(s(other.answer("OUTCOME")), "ok");
        for (const QString& made : {QStringLiteral("kdat.locks"), lockFile, QStringLiteral("writers.lock")})
            EXPECT_EQ(s(likenessOf(folder + u'/' + made).section(u':', 1)),
                      s(QStringLiteral("%1 %2").arg(kShared).arg(made.endsWith(QLatin1String(".locks")) ? "0770" : "0660")))
                << s(made);
        const QFileInfo setAside(folder + u'/' + c.setAside);
        EXPECT_EQ(setAside.dir().entryList({setAside.fileName() + QStringLiteral(".aside-*")},
                                           QDir::Files | QDir::Dirs).size(),
                  1);
        other.finished();
    }
}

// A file another member is making at that moment, met at its name before
// its maker gave it the folder's group and permissions (where the file
// system has no unnamed files, it is made at its name and given them just
// after): the sign-in waits for them rather than failing.
TEST(SqliteDataFolder, AFileAnotherMemberIsMakingIsWaitedFor)
{
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString folder = sharedFolder(top);
    ASSERT_FALSE(folder.isEmpty());
    QProcessEnvironment env = childEnvironment(top, folder);
    const QString meeting = top.filePath(QStringLiteral("meeting"));
    ASSERT_TRUE(QDir().mkdir(meeting));
    ASSERT_EQ(::chmod(QFile::encodeName(meeting).constData(), 0777), 0);
    const QString go = meeting + QStringLiteral("/go");
    env.insert("VOSKELT_CHILD_GO", go);
    UserProcess other(kBeto, QStringLiteral("SignsInAndWrites"), env);
    for (int i = 0; QDir(meeting).isEmpty() && i < 3000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Ana's log of the company, as her process left it a moment ago: made
    // at its name with her own group, the folder's not given yet.
    const QByteArray log = QFile::encodeName(folder + QStringLiteral("/KDAT.db-wal"));
    {
        QFile f(QString::fromLocal8Bit(log));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(log.constData(), kAna.uid, kAna.gid), 0);
    ASSERT_EQ(::chmod(log.constData(), 0600), 0);
    {
        QFile f(go);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::chown(log.constData(), kAna.uid, kShared), 0);
    ASSERT_EQ(::chmod(log.constData(), 0660), 0);
    ASSERT_TRUE(other.ready()) << s(other.finished());
    EXPECT_EQ(s(other.answer("OUTCOME")), "ok");
    other.finished();
}

// Where the file system has no unnamed files, every file is made at its
// name and given the folder's group a moment later, and SQLite removes the
// journals of a database its last session leaves, so that moment comes
// again and again: rounds of sign-ins of two members at the same moment on
// a new folder all sign in.
TEST(SqliteDataFolder, SignInsAtOnceWithoutUnnamedFilesAllSignIn)
{
    if (const QString why = cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
#if !defined(__x86_64__)
    GTEST_SKIP() << "O_TMPFILE is made to fail by a system-call filter written for x86-64";
#endif
    constexpr int kRounds = 6;
    constexpr int kSessions = 8;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        const QString folder = sharedFolder(top);
        ASSERT_FALSE(folder.isEmpty());
        QProcessEnvironment env = childEnvironment(top, folder);
        const QString meeting = top.filePath(QStringLiteral("meeting"));
        ASSERT_TRUE(QDir().mkdir(meeting));
        ASSERT_EQ(::chmod(QFile::encodeName(meeting).constData(), 0777), 0);
        env.insert("VOSKELT_CHILD_GO", meeting + QStringLiteral("/go"));
        env.insert("VOSKELT_CHILD_NO_UNNAMED_FILES", "1");
        std::vector<std::unique_ptr<UserProcess>> sessions;
        for (int i = 0; i < kSessions; ++i)
            sessions.push_back(
                std::make_unique<UserProcess>(i % 2 ? kBeto : kAna, QStringLiteral("SignsInAndWrites"), env));
        for (int i = 0; QDir(meeting).entryList(QDir::Files).size() < kSessions && i < 3000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QFile go(meeting + QStringLiteral("/go"));
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        for (auto& session : sessions) {
            ASSERT_TRUE(session->ready()) << s(session->finished());
            EXPECT_EQ(s(session->answer("OUTCOME")), "ok");
        }
        EXPECT_EQ(s(outsideTheGroup(folder, kShared).join(u' ')), "");
        if (HasFailure())
            break;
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
