// The file a BACKUP DATABASE … WITH FORMAT writes over a kept one: open to
// its writer alone until it is in place, then with the rights of the file it
// replaces, its owner's too when root writes it (a scheduled job); beside it
// only what the program's own writers left is removed.
#include "DbTestSupport.h"

#include "tests/support/AccessLists.h"
#include "tests/support/ChildTest.h"
#include "tests/support/UnixUsers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using dbtest::DbTest;

namespace {

using unixusers::ownerGroupMode;

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data, mode_t mode)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush() &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

class BackupFileTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!m_db)
            return;
        m_db->exec("CREATE TABLE TAB (Codigo SMALLINT NOT NULL PRIMARY KEY, Nombre VARCHAR(20) NULL)");
        for (int i = 0; i < 3; ++i)
            m_db->exec(QStringLiteral("INSERT INTO TAB VALUES (%1, 'Nombre %1')").arg(i));
    }

    QString backupStatement(const QString& file) const
    {
        return QStringLiteral("BACKUP DATABASE %1 TO DISK = '%2' WITH FORMAT")
            .arg(m_dbName, QString(file).replace(u'\'', QStringLiteral("''")));
    }

    // The database as the backup in `file` holds it: its rows counted.
    QString restoredFrom(const QString& file)
    {
        m_db->exec("DELETE FROM TAB");
        auto master = openConnection(QStringLiteral("master"));
        master->exec(QStringLiteral("RESTORE DATABASE %1 FROM DISK = '%2' WITH REPLACE")
                         .arg(m_dbName, QString(file).replace(u'\'', QStringLiteral("''"))));
        return m_db->exec("SELECT COUNT(*) FROM TAB").rows.value(0).value(0).toString();
    }
};

// Signs in to VOSKELT_CHILD_CS and, under a file-size limit of one page,
// runs VOSKELT_CHILD_STATEMENT: a backup larger than that is killed midway.
TEST(BackupFileChild, DISABLED_BacksUpUnderAFileSizeLimit)
{
    const QString outcome = childtest::answerOrFailure([] {
        auto c = db::Connection::open(qEnvironmentVariable("VOSKELT_CHILD_CS"));
        c->exec("SELECT COUNT(*) FROM TAB");
        const rlimit noCore{0, 0}, onePage{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &onePage);
        c->exec(qEnvironmentVariable("VOSKELT_CHILD_STATEMENT"));
        return QStringLiteral("ok");
    });
    std::printf("\nOUTCOME=%s\nREADY\n", qPrintable(outcome));
    std::fflush(stdout);
}

// Signs in to VOSKELT_CHILD_CS and runs VOSKELT_CHILD_STATEMENT.
TEST(BackupFileChild, DISABLED_RunsAStatement)
{
    const QString outcome = childtest::answerOrFailure([] {
        db::Connection::open(qEnvironmentVariable("VOSKELT_CHILD_CS"))->exec(qEnvironmentVariable("VOSKELT_CHILD_STATEMENT"));
        return QStringLiteral("ok");
    });
    std::printf("\nOUTCOME=%s\nREADY\n", qPrintable(outcome));
    std::fflush(stdout);
}

// nominas.bak is kept for its owner and a smaller group. A backup over it,
// under the common mask, is open to its writer alone while it is written:
// on SQLite the program writing it is killed midway and leaves that; on
// PostgreSQL, whose dump program writes it, the dump waits for a table
// another session holds, and the file is looked at then. The next backup
// removes what the killed one left, but not the user's own file named like
// a part file, and the backup in place has the old file's rights.
TEST_P(BackupFileTest, ABackupIsItsWritersAloneUntilItIsInPlace)
{
    const unixusers::WithCreationMask mask(022);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("nominas.bak"));
    const QString users = folder.filePath(QStringLiteral("nominas.bak.old.part"));
    ASSERT_TRUE(writeFile(file, "the backup of last month", 0640));
    const bool smallerGroup = ::chown(QFile::encodeName(file).constData(), uid_t(-1), gid_t(65534)) == 0;
    const QString kept = ownerGroupMode(file);
    ASSERT_TRUE(writeFile(users, "the user's own", 0600));
    const auto written = [&] {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeOne(QStringLiteral("nominas.bak"));
        names.removeOne(QStringLiteral("nominas.bak.old.part"));
        return names;
    };
    const QString writersAlone = QStringLiteral("%1:%2 0600").arg(::geteuid()).arg(::getegid());

    if (GetParam().backend == db::Backend::SQLite) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOSKELT_CHILD_CS"), connectionString(m_dbName));
        env.insert(QStringLiteral("VOSKELT_CHILD_STATEMENT"), backupStatement(file));
        childtest::Process writer(QStringLiteral("BackupFileChild.DISABLED_BacksUpUnderAFileSizeLimit"), env);
        const QString out = writer.finished();
        ASSERT_FALSE(out.contains(QStringLiteral("OUTCOME="))) << "the backup was not stopped midway: " << s(out);
        const QStringList left = written();
        ASSERT_FALSE(left.isEmpty()) << "the killed backup left nothing";
        for (const QString& name : left)
            EXPECT_EQ(s(ownerGroupMode(folder.filePath(name))), s(writersAlone)) << s(name);
    } else {
        // The dump locks every table it dumps: it waits for TAB.
        m_db->beginTransaction();
        m_db->exec("ALTER TABLE TAB ADD Bloqueo INT NULL");
        QString outcome;
        std::thread backup([&] {
            outcome = childtest::answerOrFailure([&] {
                openConnection(m_dbName)->exec(backupStatement(file));
                return QStringLiteral("ok");
            });
        });
        QStringList beingWritten;
        for (QDeadlineTimer within(30000); beingWritten.isEmpty() && !within.hasExpired();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            beingWritten = written();
        }
        for (const QString& name : beingWritten)
            EXPECT_EQ(s(ownerGroupMode(folder.filePath(name))), s(writersAlone)) << s(name);
        m_db->rollback();
        backup.join();
        ASSERT_FALSE(beingWritten.isEmpty()) << "no backup was being written";
        ASSERT_EQ(s(outcome), "ok");
    }

    m_db->exec(backupStatement(file));
    EXPECT_EQ(s(written().join(u' ')), "");
    EXPECT_EQ(bytesOf(users).toStdString(), "the user's own");
    EXPECT_EQ(s(ownerGroupMode(file)), s(kept)) << "the group kept: " << smallerGroup;
    EXPECT_EQ(s(restoredFrom(file)), "3");
}

// A backup run as root (a scheduled job) over a user's own backup leaves it
// the user's, who goes on reading it: through a link to it, under a name
// with blanks and quotes, and in a folder of another group whose files take
// its group, where a member of the file's group reads it.
TEST_P(BackupFileTest, TheSuperusersBackupOverAUsersFileStaysTheUsers)
{
    if (const QString why = unixusers::cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    using unixusers::UnixUser;
    constexpr gid_t kSharedGroup = 47110, kPayrollGroup = 47130;
    const UnixUser ana{47111, 47121, {}}, clerk{47113, 47123, {kSharedGroup, kPayrollGroup}};
    struct Case {
        const char* what;
        const char* asked;  // the file the backup is asked for
        const char* file;   // the one it replaces, ana's
        gid_t group;
        mode_t mode;
        const char* after;
        const UnixUser& reader;
    } cases[] = {
        {"ana's own", "ana/kb.bak", "ana/kb.bak", ana.gid, 0600, "47111:47121 0600", ana},
        {"through a link", "link to kb.bak", "ana/kb.bak", ana.gid, 0600, "47111:47121 0600", ana},
        {"blanks and quotes", "ana/l'Ana \"kb\" copia.bak", "ana/l'Ana \"kb\" copia.bak", ana.gid, 0640,
         "47111:47121 0640", ana},
        {"a folder of another group", "shared/nominas.bak", "shared/nominas.bak", kPayrollGroup, 0640,
         "47111:47130 0640", clerk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unixusers::WithCreationMask mask(022);
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        const auto at = [&](const char* rel) { return top.filePath(QString::fromUtf8(rel)); };
        const auto chownTo = [](const QString& path, uid_t u, gid_t g, mode_t m) {
            return ::chown(QFile::encodeName(path).constData(), u, g) == 0 &&
                   ::chmod(QFile::encodeName(path).constData(), m) == 0;
        };
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(at("ana")) && QDir().mkpath(at("shared")));
        ASSERT_TRUE(chownTo(at("ana"), ana.uid, ana.gid, 0700));
        ASSERT_TRUE(chownTo(at("shared"), 0, kSharedGroup, 02770));
        ASSERT_TRUE(QFile::link(QStringLiteral("ana/kb.bak"), at("link to kb.bak")));
        const QString file = at(c.file);
        ASSERT_TRUE(writeFile(file, "ana's backup of last month", c.mode));
        ASSERT_TRUE(chownTo(file, ana.uid, c.group, c.mode));

        m_db->exec(backupStatement(at(c.asked)));
        EXPECT_EQ(s(ownerGroupMode(file)), c.after);
        const QByteArray backup = bytesOf(file);
        EXPECT_TRUE(backup.startsWith("SQLite format 3") || backup.startsWith("PGDMP")) << backup.left(16).toStdString();
        EXPECT_TRUE(unixusers::runsAs(c.reader, [&] { return bytesOf(file) == backup; }));
        EXPECT_EQ(s(restoredFrom(file)), "3");
        EXPECT_TRUE(QFileInfo(at("link to kb.bak")).isSymLink());
    }
}

// A backup is written under every name a folder takes, over a kept file,
// the longest too, with nothing left beside it. On SQLite the name leaves
// room for the "-wal" its reader makes beside it, without which it could not
// be restored. A longer name is refused for its length.
TEST_P(BackupFileTest, ABackupWritesEveryNameItsFolderTakes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto nameOf = [](int bytes) {
        return QString(60, u'ñ') + QString(bytes - 124, u'b') + QStringLiteral(".bak");
    };
    const int longest = GetParam().backend == db::Backend::SQLite ? 251 : 255;
    for (const int bytes : {223, 224, 234, 242, 251, 252, 255, 256}) {
        SCOPED_TRACE(bytes);
        const QString file = folder.filePath(nameOf(bytes));
        ASSERT_EQ(QFile::encodeName(nameOf(bytes)).size(), bytes);
        if (bytes > longest) {
            testsupport::ExpectStatementFailures refused;
            try {
                m_db->exec(backupStatement(file));
                ADD_FAILURE() << "a name too long was written";
            } catch (const db::DbError& e) {
                EXPECT_EQ(s(e.serverText()), s(QStringLiteral("Cannot open backup device '%1'. Operating system error "
                                                              "206(The filename or extension is too long.).")
                                                   .arg(file)));
            }
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
            continue;
        }
        ASSERT_TRUE(writeFile(file, "the backup of last month", 0640));
        m_db->exec(backupStatement(file));
        EXPECT_EQ(s(ownerGroupMode(file).section(u' ', 1)), "0640");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "nothing beside it";
        EXPECT_EQ(s(restoredFrom(file)), "3");
        // with what reading it on SQLite leaves beside it
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(folder.filePath(name)));
    }
}

// A backup over a file keeps its access list and the attributes its users
// gave it: the colleague the list names goes on reading it.
TEST_P(BackupFileTest, ABackupKeepsTheAccessListAndAttributesOfTheFileItReplaces)
{
    if (const QString why = unixusers::cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (const QString why = accesslists::cannotKeepAccessLists(folder.path()); !why.isEmpty())
        GTEST_SKIP() << s(why);
    using namespace accesslists;
    const unixusers::UnixUser ana{47111, 47121, {}}, dora{47115, 47125, {}};
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
    const QString file = folder.filePath(QStringLiteral("nominas.bak"));
    ASSERT_TRUE(writeFile(file, "ana's backup of last month", 0640));
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), ana.uid, ana.gid), 0);
    const QByteArray list = accessList({{Owner, 6}, {User, 4, dora.uid}, {OwningGroup, 4}, {Mask, 4}, {Others, 0}});
    ASSERT_TRUE(give(file, "system.posix_acl_access", list));
    ASSERT_TRUE(give(file, "user.nota", "de ana"));

    m_db->exec(backupStatement(file));
    EXPECT_EQ(s(ownerGroupMode(file)), "47111:47121 0640");
    EXPECT_EQ(attribute(file, "system.posix_acl_access").toHex().toStdString(), list.toHex().toStdString());
    EXPECT_EQ(attribute(file, "user.nota").toStdString(), "de ana");
    const QByteArray backup = bytesOf(file);
    EXPECT_TRUE(unixusers::runsAs(dora, [&] { return bytesOf(file) == backup; }));
    EXPECT_EQ(s(restoredFrom(file)), "3");
}

// Ana's nominas.bak, kept for the payroll group, lies in a folder shared
// through a wider group. A member of the wider group alone may write the
// folder but not the file: the backup is refused as writing into the file
// would be, and Ana's backup stays hers, with nothing left beside it. A
// member of the payroll group, who may write it, replaces it.
TEST_P(BackupFileTest, ABackupDoesNotReplaceAFileItsUserMayNotWrite)
{
    if (const QString why = childtest::cannotRunOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << s(why);
    constexpr gid_t kSharedGroup = 47110, kPayrollGroup = 47130;
    constexpr childtest::User ana{"ana", 47111, 47121}, beto{"beto", 47112, 47122}, carla{"carla", 47113, 47123};
    struct Case {
        const char* what;
        const childtest::User& writer;
        QList<gid_t> groups;
        bool refused;
        const char* after;  // the file's owner, group and mode
    } cases[] = {
        {"of the folder's group only", beto, {kSharedGroup}, true, "47111:47130 0660"},
        {"of the file's group too", carla, {kSharedGroup, kPayrollGroup}, false, "47113:47130 0660"},
    };
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString shared = top.filePath(QStringLiteral("compartida"));
    const QString file = shared + QStringLiteral("/nominas.bak");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, kSharedGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(file, "ana's backup of last month", 0660));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), ana.uid, kPayrollGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
        // the writer's own data folder, on SQLite
        if (GetParam().backend == db::Backend::SQLite) {
            for (QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); it.hasNext();)
                ASSERT_EQ(::chown(QFile::encodeName(it.next()).constData(), c.writer.uid, c.writer.gid), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(m_dir.path()).constData(), c.writer.uid, c.writer.gid), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOSKELT_CHILD_CS"), connectionString(m_dbName));
        env.insert(QStringLiteral("VOSKELT_CHILD_STATEMENT"), backupStatement(file));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        childtest::Process writer(QStringLiteral("BackupFileChild.DISABLED_RunsAStatement"), env,
                                  childtest::launcherAs(c.writer, c.groups));
        const QString out = writer.finished();
        const QString denied =
            QStringLiteral("failed: Cannot open backup device '%1'. Operating system error 5(Access is denied.).").arg(file);
        EXPECT_EQ(s(childtest::answer(out, QStringLiteral("OUTCOME"))), c.refused ? s(denied) : "ok") << s(out);
        EXPECT_EQ(s(ownerGroupMode(file)), c.after);
        EXPECT_EQ(s(QDir(shared).entryList(QDir::Files | QDir::Hidden).join(u' ')), "nominas.bak");
        if (c.refused) {
            EXPECT_EQ(bytesOf(file).left(64).toStdString(), "ana's backup of last month");
        } else {
            EXPECT_EQ(s(restoredFrom(file)), "3");
        }
    }
}

VOSKELT_DB_BACKENDS(BackupFileTest);

}  // namespace
