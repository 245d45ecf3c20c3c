#include "platform/db/SqliteSessionRegistry.h"

#include "platform/core/LocalTimeZone.h"
#include "platform/db/DbError.h"
#include "platform/db/LockWait.h"
#include "platform/db/SqlValues.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QList>
#include <QVariant>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

}  // namespace

SqliteSessionRegistry::SqliteSessionRegistry(const QString& folder, const QString& permissionsOf)
    : m_file(folder + QStringLiteral("/sessions.registry"))
{
    prepareFile(permissionsOf);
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
    try {
        // Readers never wait for its writers, nor its writers for them; a
        // line lost to a power cut is one of a session that ended with it.
        run(QStringLiteral("PRAGMA journal_mode = WAL"));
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
            while (raw && sqlite3_step(raw) == SQLITE_ROW) {
                const qlonglong pid = sqlite3_column_int64(raw, 1);
                if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                    dead << sqlite3_column_int64(raw, 0);
            }
        }
        for (qlonglong spid : dead)
            write(QStringLiteral("DELETE FROM vk_sessions WHERE spid = ?"), {spid});
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

SqliteSessionRegistry::~SqliteSessionRegistry() { sqlite3_close(m_db); }

// A new file takes the master database's permissions before SQLite opens it:
// its side files take the file's, so every user who may use the folder may
// sign in.
void SqliteSessionRegistry::prepareFile(const QString& permissionsOf)
{
    const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return;  // there already, or SQLite says why not
    struct stat master {};
    if (::stat(QFile::encodeName(permissionsOf).constData(), &master) == 0)
        ::fchmod(fd, master.st_mode & 0777);
    ::close(fd);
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
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        if ((rc & 0xff) == SQLITE_BUSY)
            throw DbError::lockWaitRanOut(QStringLiteral("Lock request time out period exceeded. A deadlock was detected: "
                                                         "the data is locked by another session."),
                                          QStringLiteral("the sessions' registry %1: %2").arg(m_file, message));
        throw DbError(DbError::Other, message, QStringLiteral("the sessions' registry %1").arg(m_file));
    }
    return sqlite3_last_insert_rowid(m_db);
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
