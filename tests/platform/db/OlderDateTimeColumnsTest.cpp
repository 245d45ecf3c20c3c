// A data file made before date-time columns took the collation VKDT, opened
// by the program: a table the new order would leave against its own rules
// keeps its order as text, what refused is remembered so that the opens
// after only read, and a change that runs out of room gives it back and
// never stops a sign-in. SQLite only: PostgreSQL's date-time columns are
// timestamps, which never held texts.
#include "platform/db/LockWait.h"
#include "tests/platform/db/DbTestSupport.h"
#include "tests/platform/db/OtherSqliteProgram.h"
#include "tests/support/ChildTest.h"
#include "tests/support/LogCapturado.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

using dbtest::DbTest;
using dbtest::OtherProgram;

// The tables the log says kept their order as text, comma-separated (a
// change that failed as a whole: its line).
std::string refusedTables()
{
    static const QRegularExpression table(QStringLiteral("of the table (.+) of the database"));
    QStringList out;
    for (const QString& line : LogCapturado::lineas())
        if (line.contains(u"keep their order as text")) {
            const QRegularExpressionMatch m = table.match(line);
            out << (m.hasMatch() ? m.captured(1) : line);
        }
    return s(out.join(QStringLiteral(", ")));
}

class OlderDateTimeColumnsTest : public DbTest {
protected:
    void SetUp() override
    {
        if (GetParam().backend != db::Backend::SQLite)
            GTEST_SKIP() << "PostgreSQL's date-time columns are timestamps";
        DbTest::SetUp();
        m_db.reset();
    }
    QString file() const { return m_dir.path() + u'/' + m_dbName + QStringLiteral(".db"); }
    QString ids(const QString& table, const QString& order)
    {
        QStringList out;
        for (const auto& row : m_db->exec("SELECT Id FROM " + table + " ORDER BY " + order).rows)
            out << row.value(0).toString();
        return out.join(u' ');
    }
};

// A CHECK the new order would break: the row the table holds passes it as
// text but not as the instant it names. Such a table keeps its order, and
// SQLite's own check and a write of the row pass; a table whose CHECK holds
// in either order takes it.
TEST_P(OlderDateTimeColumnsTest, ATableWhoseCheckTheNewOrderBreaksKeepsItsOrder)
{
    {
        OtherProgram other(file());
        ASSERT_EQ(other.exec("CREATE TABLE TURNO (Id INTEGER PRIMARY KEY, Fin DATETIME CHECK (Fin > '2024-03-16 09:00'), "
                             "Nota TEXT);"
                             "CREATE INDEX TURNO_Fin ON TURNO (Fin);"
                             "INSERT INTO TURNO VALUES (1, '2024-03-16T08:30', 'de noche'), (2, '2024-03-16 10:00', NULL);"
                             // of the table, over two date-times: one instant in two forms;
                             // a name with a blank and quotes
                             "CREATE TABLE \"LA FRANJA 'B'\" (Id INTEGER PRIMARY KEY, Desde DATETIME, Hasta DATETIME, "
                             "CONSTRAINT orden CHECK (Desde < Hasta));"
                             "INSERT INTO \"LA FRANJA 'B'\" VALUES (1, '2024-03-16 08:30', '2024-03-16 08:30:00.000');"
                             "CREATE TABLE PAUSA (Id INTEGER PRIMARY KEY, Fin DATETIME CHECK (Fin > '2024-03-16 09:00'));"
                             "CREATE INDEX PAUSA_Fin ON PAUSA (Fin);"
                             "INSERT INTO PAUSA VALUES (1, '2024-03-16T09:30'), (2, '2024-03-16 10:00');"),
                  "");
    }
    LogCapturado log;
    m_db = openConnection(m_dbName);
    EXPECT_NO_THROW(m_db->exec("UPDATE TURNO SET Fin = Fin"));
    EXPECT_NO_THROW(m_db->exec("UPDATE [LA FRANJA 'B'] SET Hasta = Hasta"));
    EXPECT_EQ(s(ids("TURNO", "Fin")), "2 1");
    EXPECT_EQ(s(ids("PAUSA", "Fin")), "1 2");
    OtherProgram other(file());
    EXPECT_EQ(other.rows("PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(other.collated("TURNO"));
    EXPECT_FALSE(other.collated("LA FRANJA 'B'"));
    EXPECT_TRUE(other.collated("PAUSA"));
    EXPECT_EQ(refusedTables(), "LA FRANJA 'B', TURNO") << s(log.texto());
    EXPECT_TRUE(log.texto().contains(QStringLiteral("The date-time columns of the table TURNO of the database %1 keep "
                                                    "their order as text: CHECK constraint failed in TURNO")
                                         .arg(m_dbName)))
        << s(log.texto());
}

// A table that refused the order (the same instant twice in its key; a row
// its CHECK would refuse) is noted in the file: a sign-in after only reads
// the note, taking no writers' turn and writing nothing, while the rows that
// refused and the table's declarations stay as they were; a change of
// either, and only of those, makes the next sign-in try again.
TEST_P(OlderDateTimeColumnsTest, ASignInAfterARefusalTriesAgainOnlyWhenWhatRefusedChanged)
{
    {
        OtherProgram other(file());
        ASSERT_EQ(other.exec("CREATE TABLE FICHAJE (Fecha DATETIME NOT NULL, Operario INTEGER, "
                             "CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha));"
                             "INSERT INTO FICHAJE VALUES ('2024-03-16 08:30:14', 1), ('2024-03-16 08:30:14.000', 2), "
                             "('2024-03-16T08:30:15', 3);"
                             "CREATE TABLE TURNO (Id INTEGER PRIMARY KEY, Fin DATETIME CHECK (Fin > '2024-03-16 09:00'), "
                             "Nota TEXT);"
                             "INSERT INTO TURNO VALUES (1, '2024-03-16T08:30', 'de noche'), (2, '2024-03-16 10:00', NULL);"),
                  "");
    }
    // each sign-in on a thread of its own, with its own connection to the
    // file as another process would have
    auto signIn = [&] {
        LogCapturado log;
        std::thread([&] {
            try {
                db::Connection::open(connectionString(m_dbName))->exec("SELECT count(*) FROM FICHAJE");
            } catch (const db::DbError& e) {
                ADD_FAILURE() << s(e.serverText());
            }
        }).join();
        return refusedTables();
    };
    EXPECT_EQ(signIn(), "FICHAJE, TURNO");
    OtherProgram other(file());
    const std::string version = other.rows("PRAGMA schema_version");
    m_db = openConnection(m_dbName);
    auto signInWhileAnotherWrites = [&] {
        // another user holds the writers' turn
        db::ScopedLockWaitTimeout wait(std::chrono::milliseconds(300));
        m_db->beginTransaction();
        const std::string refused = signIn();
        m_db->rollback();
        return refused;
    };
    EXPECT_EQ(signInWhileAnotherWrites(), "");
    EXPECT_EQ(other.rows("PRAGMA schema_version"), version);

    // rows that did not refuse, and other tables, change: nothing to try
    ASSERT_EQ(other.exec("UPDATE FICHAJE SET Operario = 9 WHERE Operario = 3; UPDATE TURNO SET Nota = 'x' WHERE Id = 2;"
                         "CREATE TABLE OTRA (Id INTEGER PRIMARY KEY)"),
              "");
    EXPECT_EQ(signInWhileAnotherWrites(), "");

    // TURNO's declarations change: it alone is tried again, and refuses
    ASSERT_EQ(other.exec("CREATE INDEX TURNO_Nota ON TURNO (Nota)"), "");
    EXPECT_EQ(signIn(), "TURNO");
    EXPECT_EQ(signInWhileAnotherWrites(), "");

    // the rows that refused are mended: both take the order
    ASSERT_EQ(other.exec("DELETE FROM FICHAJE WHERE Operario = 2; UPDATE TURNO SET Fin = '2024-03-16 09:30' WHERE Id = 1"),
              "");
    EXPECT_EQ(signIn(), "");
    EXPECT_TRUE(other.collated("FICHAJE"));
    EXPECT_TRUE(other.collated("TURNO"));
    EXPECT_EQ(other.rows("SELECT count(*) FROM vk_datetime_refusals"), "0");
    EXPECT_EQ(other.rows("PRAGMA integrity_check"), "ok");
}

// A mount namespace of this process's own, where its mounts are its alone:
// the superuser's, or else in a user namespace of its own (where the kernel
// lets a process with one thread make one).
bool mountNamespaceOfItsOwn()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const QByteArray uid = QByteArray::number(::geteuid());
        const QByteArray gid = QByteArray::number(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        auto write = [](const char* file, const QByteArray& text) {
            QFile f(QString::fromLatin1(file));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        if (!write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", "0 " + uid + " 1") ||
            !write("/proc/self/gid_map", "0 " + gid + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Another process of this test program, on a small file system of its own:
// a tmpfs mounted in a mount namespace of its own, gone with the process.
// An older file whose change needs more room than is left: three sign-ins,
// each writing and reading, the first two with the room short, the third
// once room was freed. Answers "SIGNIN<n>=ok" or the error, "TRIED<n>=yes"
// when that sign-in tried the change, "TAKEN=yes" when the third gave it,
// or "SKIP=<why>" when it may not mount.
TEST(OlderDateTimeColumnsChild, DISABLED_SignInsOnANearlyFullDisk)
{
    const QString folder = qEnvironmentVariable("VOSKELT_SMALL_DISK");
    const QByteArray path = QFile::encodeName(folder);
    if (!mountNamespaceOfItsOwn() || ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0) {
        printf("\nSKIP=the suite may not mount a file system here (%s)\n", std::strerror(errno));
        fflush(stdout);
        return;
    }
    const QString base = QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=").arg(folder);
    db::Connection::open(base + QStringLiteral("master"))->exec("CREATE DATABASE KDDISCO");
    {
        OtherProgram other(folder + QStringLiteral("/KDDISCO.db"));
        const std::string made = other.exec(
            "CREATE TABLE FICHAJE (Fecha DATETIME NOT NULL, Operario INTEGER, CONSTRAINT FICHAJE_Clave1 PRIMARY KEY "
            "(Fecha));"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
            "INSERT INTO FICHAJE SELECT datetime('2024-01-01 06:00:00', '+' || i || ' seconds'), i % 500 FROM n;");
        if (!made.empty())
            printf("\nMADE=%s\n", made.c_str());
    }
    // the room left: enough for a sign-in's own writes, not for the change
    QFile filler(folder + QStringLiteral("/relleno"));
    filler.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'x');
    while (QStorageInfo(folder).bytesAvailable() > 400 * 1024 && filler.write(block) == block.size())
        filler.flush();
    filler.close();
    // each on a thread of its own, with its own connection to the file as
    // another process would have
    auto signIn = [&](int n) {
        LogCapturado log;
        QString answer = QStringLiteral("ok");
        std::thread([&] {
            try {
                auto c = db::Connection::open(base + QStringLiteral("KDDISCO"));
                c->exec(QStringLiteral("INSERT INTO FICHAJE (Fecha, Operario) VALUES ('2025-01-0%1 06:00:00', 1)").arg(n));
                c->exec("SELECT count(*) FROM FICHAJE");
            } catch (const db::DbError& e) {
                answer = e.serverText();
            }
        }).join();
        printf("\nSIGNIN%d=%s\nTRIED%d=%s\n", n, answer.toUtf8().constData(), n,
               log.texto().contains(u"keep their order as text") ? "yes" : "no");
    };
    signIn(1);
    signIn(2);
    filler.remove();
    signIn(3);
    OtherProgram other(folder + QStringLiteral("/KDDISCO.db"));
    printf("\nTAKEN=%s\n", other.collated(QStringLiteral("FICHAJE")) ? "yes" : "no");
    fflush(stdout);
}

// On a disk near full, a change that runs out of room gives its journal
// back and the sign-in goes on, writing and reading; the next sign-in does
// not try again while no more room is free, and once it is, one does.
TEST_P(OlderDateTimeColumnsTest, AChangeThatRunsOutOfRoomNeverStopsASignIn)
{
    const QString small = m_dir.path() + QStringLiteral("/disco");
    ASSERT_TRUE(QDir().mkpath(small));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VOSKELT_SMALL_DISK", small);
    childtest::Process child(QStringLiteral("OlderDateTimeColumnsChild.DISABLED_SignInsOnANearlyFullDisk"), env);
    const QString out = child.finished();
    auto answer = [&](const char* key) { return s(childtest::answer(out, QString::fromLatin1(key))); };
    if (!answer("SKIP").empty())
        GTEST_SKIP() << answer("SKIP");
    const std::string all = s(out);
    EXPECT_EQ(answer("SIGNIN1"), "ok") << all;
    EXPECT_EQ(answer("TRIED1"), "yes") << all;
    EXPECT_EQ(answer("SIGNIN2"), "ok") << all;
    EXPECT_EQ(answer("TRIED2"), "no") << all;
    EXPECT_EQ(answer("SIGNIN3"), "ok") << all;
    EXPECT_EQ(answer("TAKEN"), "yes") << all;
}

VOSKELT_DB_BACKENDS(OlderDateTimeColumnsTest);

}  // namespace
