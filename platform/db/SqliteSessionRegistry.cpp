#include "platform/db/SqliteSessionRegistry.h"

#include "platform/core/LocalTimeZone.h"
#include "platform/db/DbError.h"
#include "platform/db/FolderFiles.h"
#include "platform/db/LockWait.h"
#include "platform/db/SqlValues.h"
#include "platform/db/SqliteFolderVfs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QList>
#include <QLoggingCategory>
#include <QVariant>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSessionRegistry, "voskelt.db")

namespace db {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// What a file of another kind or a torn one answers.
bool isDamage(int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; }

}  // namespace

SqliteSessionRegistry::SqliteSessionRegistry(const QString& folder, const QString& permissionsOf)
    : m_file(folder + QStringLiteral("/sessions.registry"))
{
    installSqliteFolderVfs();
    // It only holds the lines of running sessions: one that would refuse
    // every sign-in until someone deleted it is set aside and made anew.
    // So is one that only its maker may write (an older version made it
    // with its maker's own group): nobody else could sign in beside that
    // user.
    const auto refusesThisUser = [&] { return othersMayNotWrite(permissionsOf); };
    if (refusesThisUser())
        setAside(QStringLiteral("cannot be written by this user, and its group is not that of the folder's databases"),
                 refusesThisUser);
    // A damaged one: a file of another kind, a torn copy.
    for (int attempt = 1;; ++attempt) {
        prepareFile(permissionsOf);
        QString damage;
        try {
            open();
            return;
        } catch (const DbError& e) {
            if (attempt == 3 || !m_damaged)
                throw;
            damage = e.serverText();
        }
        setAside(QStringLiteral("is damaged (%1)").arg(damage), [this] { return isDamaged(); });
    }
}

void SqliteSessionRegistry::open()
{
    m_damaged = false;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_file).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(DbError::CannotConnect,
                      QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."),
                      QStringLiteral("the sessions' registry %1: %2").arg(m_file, message));
    }
    // SQLite opens a file this user may only read read-only: a session that
    // cannot write its line may not sign in, whatever it may read.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(DbError::CannotConnect,
                      QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."),
                      QStringLiteral("the sessions' registry %1 cannot be written by this user").arg(m_file));
    }
    try {
        // Readers never wait for its writers, nor its writers for them; a
        // line lost to a power cut is one of a session that ended with it.
        // Sessions that find it new at the same moment switch it to its
        // log together: SQLite tells all but one at once that it is locked
        // (a wait there could never end), and they try again.
        const auto deadline = std::chrono::steady_clock::now() + LockWaitTimeout();
        for (;;) {
            try {
                run(QStringLiteral("PRAGMA journal_mode = WAL"));
                break;
            } catch (const DbError& e) {
                if (e.kind() != DbError::LockConflict || std::chrono::steady_clock::now() >= deadline)
                    throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        run(QStringLiteral("PRAGMA synchronous = NORMAL"));
        run(QStringLiteral("CREATE TABLE IF NOT EXISTS vk_sessions (spid INTEGER PRIMARY KEY AUTOINCREMENT, hostname "
                           "TEXT, hostprocess TEXT, program_name TEXT, nt_username TEXT, loginame TEXT, dbname TEXT, "
                           "login_time TEXT, os_pid INTEGER)"));
        // sessions of processes of this machine that no longer run
        QList<qlonglong> dead;
        {
            sqlite3_stmt* raw = nullptr;
            sqlite3_prepare_v2(m_db, "SELECT spid, os_pid FROM vk_sessions WHERE hostname = ?", -1, &raw, nullptr);
            const Statement lines(raw, sqlite3_finalize);
            const QByteArray host = QHostInfo::localHostName().toUtf8();
            sqlite3_bind_text(raw, 1, host.constData(), int(host.size()), SQLITE_TRANSIENT);
            int step = SQLITE_ROW;
            while (raw && (step = sqlite3_step(raw)) == SQLITE_ROW) {
                const qlonglong pid = sqlite3_column_int64(raw, 1);
                if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                    dead << sqlite3_column_int64(raw, 0);
            }
            if (raw && isDamage(step))
                fail(step);
        }
        for (qlonglong spid : dead)
            write(QStringLiteral("DELETE FROM vk_sessions WHERE spid = ?"), {spid});
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteSessionRegistry::~SqliteSessionRegistry() { sqlite3_close(m_db); }

// A new file takes the master database's group and permissions before
// SQLite opens it (FolderFiles.h), its journals too (SqliteFolderVfs.h), so
// every user who may write the folder's databases may sign in.
void SqliteSessionRegistry::prepareFile(const QString& permissionsOf)
{
    folderfiles::make(m_file, folderfiles::of(permissionsOf));
}

// Sets the registry aside, its journals with it, when `stillSo` finds the
// file at its name still as it was found (FolderFiles.h): sessions of
// several processes that find it so at once set it aside once, and the
// others then find the one made anew.
void SqliteSessionRegistry::setAside(const QString& why, const std::function<bool()>& stillSo)
{
    const QString aside = folderfiles::setAside(m_file, stillSo, {QStringLiteral("-wal"), QStringLiteral("-shm")});
    if (!aside.isEmpty())
        qCWarning(lcSessionRegistry).noquote()
            << QStringLiteral("The sessions' registry %1 %2: it was set aside as %3 and made anew; the sessions "
                              "running until now are not listed in it.")
                   .arg(m_file, why, aside);
}

// The registry or a journal of it cannot be written by this user, who may
// write the folder's databases, and its group is not theirs.
bool SqliteSessionRegistry::othersMayNotWrite(const QString& master) const
{
    const folderfiles::Likeness folder = folderfiles::of(master);
    if (!folder.known || ::access(QFile::encodeName(master).constData(), W_OK) != 0)
        return false;
    for (const char* side : {"", "-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(m_file) + side;
        folderfiles::awaitMaker(QFile::decodeName(path), folder);
        struct stat st {};
        if (::stat(path.constData(), &st) == 0 && st.st_gid != folder.gid && ::access(path.constData(), W_OK) != 0 &&
            errno == EACCES)
            return true;
    }
    return false;
}

// The file at the registry's name cannot be read as a database.
bool SqliteSessionRegistry::isDamaged() const
{
    sqlite3* db = nullptr;
    bool damaged = false;
    if (sqlite3_open_v2(QFile::encodeName(m_file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master; SELECT count(*) FROM vk_sessions", nullptr,
                                    nullptr, nullptr);
        damaged = isDamage(rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(db));
    }
    sqlite3_close(db);
    return damaged;
}

void SqliteSessionRegistry::run(const QString& sql) { write(sql, {}); }

qint64 SqliteSessionRegistry::write(const QString& sql, const QVariantList& values)
{
    // only another session's write of a line is waited for
    sqlite3_busy_timeout(m_db, int(LockWaitTimeout().count()));
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &raw, nullptr);
    const Statement statement(raw, sqlite3_finalize);
    for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            rc = sqlite3_bind_null(raw, i + 1);
        else if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString();
            rc = sqlite3_bind_text16(raw, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        } else
            rc = sqlite3_bind_int64(raw, i + 1, v.toLongLong());
    }
    if (rc == SQLITE_OK) {
        do
            rc = sqlite3_step(raw);
        while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    return sqlite3_last_insert_rowid(m_db);
}

void SqliteSessionRegistry::fail(int rc)
{
    m_damaged = isDamage(rc);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    if ((rc & 0xff) == SQLITE_BUSY)
        throw DbError::lockWaitRanOut(QStringLiteral("Lock request time out period exceeded. A deadlock was detected: "
                                                     "the data is locked by another session."),
                                      QStringLiteral("the sessions' registry %1: %2").arg(m_file, message));
    throw DbError(DbError::Other, message, QStringLiteral("the sessions' registry %1").arg(m_file));
}

int SqliteSessionRegistry::add(const QString& database, const QString& program, const QString& user)
{
    return int(write(QStringLiteral("INSERT INTO vk_sessions (hostname, hostprocess, program_name, nt_username, "
                                    "loginame, dbname, login_time, os_pid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QHostInfo::localHostName(), QString::number(QCoreApplication::applicationPid()), program,
                      qEnvironmentVariable("USER"), user, database, CanonicalDateTime(LocalTimeZone::now()),
                      QCoreApplication::applicationPid()}));
}

void SqliteSessionRegistry::remove(int spid) { write(QStringLiteral("DELETE FROM vk_sessions WHERE spid = ?"), {spid}); }

void SqliteSessionRegistry::setDatabase(int spid, const QString& database)
{
    write(QStringLiteral("UPDATE vk_sessions SET dbname = ? WHERE spid = ?"), {database, spid});
}

}  // namespace db
