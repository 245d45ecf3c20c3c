/*
 * Gives each test its own database installation, copied from a kept one where possible, since
 * copying spares building it again. The kept one is named after the test program, its build and
 * the kind asked for. When none is found, the constructor leaves an empty place and, if it won the
 * lock, holds that lock until keep() stores what the test has built there. PostgreSQL copies are
 * whole databases made by a separate session and dropped at the end; SQLite ones are the files of
 * a folder, whose registry is rewritten after copying.
 */
#include "tests/support/Installation.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sqlite3.h>
#include <stdexcept>

namespace testsupport {

namespace {

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

QString programName()
{
    // Lower case matters because the name goes unquoted into SQL, where PostgreSQL folds it, while
    // exists() compares it exactly.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toLower();
}

// What the program's build is: a rebuilt test program makes its installations again.
QByteArray buildIdentity()
{
    // Path, size and modification time stand in for the content: a change in one of them gives
    // another fingerprint, and so another name for the kept installation.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return (exe.absoluteFilePath() + u'|' + QString::number(exe.size()) + u'|' +
            QString::number(exe.lastModified().toMSecsSinceEpoch()))
        .toUtf8();
}

QString storeFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/installations"); }

// Signal 0 sends nothing and only asks whether the process exists; EPERM means it does, under
// another user. Zero and negative numbers would address process groups, and text that is no number
// arrives here as 0, so both count as not running.
bool processRuns(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// A plain session with the test server's own database: whole databases are
// beyond the program's database layer, which sees one database as a server.
// One per process (a log-in costs more than copying a database), closed with
// the application.
class PgAdmin {
public:
    PgAdmin()
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("voskelt_test_admin_%1").arg(++counter);
        const auto pg = pgServer();
        if (!pg)
            fail(QStringLiteral("the PostgreSQL test server is not reachable"));
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        d.setHostName(pg->host);
        d.setPort(pg->port);
        d.setUserName(pg->user);
        d.setPassword(pg->password);
        d.setDatabaseName(pg->database);
        if (!d.open()) {
            const QString error = d.lastError().text();
            // Qt wants no handle left on a connection when it is removed, so the handle is emptied
            // first, and the error text is taken before that.
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            fail(QStringLiteral("cannot reach the PostgreSQL test server: ") + error);
        }
    }
    ~PgAdmin()
    {
        // The temporary handle is gone by the end of this statement, before the connection is
        // removed; false keeps Qt from opening it again.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    PgAdmin(const PgAdmin&) = delete;
    PgAdmin& operator=(const PgAdmin&) = delete;

    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            fail(sql + QStringLiteral(": ") + q.lastError().text());
    }
    QStringList databases(const QString& likePattern)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"));
        q.addBindValue(likePattern);
        if (!q.exec())
            fail(q.lastError().text());
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // An underscore in the name matches any character under LIKE, so the query may return similar
    // names too; contains() then demands the exact one.
    bool exists(const QString& database) { return databases(database).contains(database); }
    // A copy of a database: the server copies the files (its log would be
    // several times slower for a small database).
    void copyDatabase(const QString& from, const QString& to)
    {
        try {
            exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(to, from));
        } catch (const std::exception&) {
            // If the target exists, the failure had nothing to do with the STRATEGY clause and a
            // second try would fail as well, so the first error goes on to the caller.
            if (exists(to))
                throw;
            exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(to, from));  // a server before version 15
        }
    }
    QStringList sessions(const QString& database)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.prepare(QStringLiteral("SELECT application_name, left(query, 200) FROM pg_stat_activity WHERE datname = ?"));
        q.addBindValue(database);
        QStringList out;
        // A failed query gives an empty list, which drop() takes as no session left.
        if (q.exec())
            while (q.next())
                out << q.value(0).toString() + QStringLiteral(": ") + q.value(1).toString();
        return out;
    }

private:
    QString m_name;
};

PgAdmin& admin()
{
    static PgAdmin* session = nullptr;
    if (!session) {
        session = new PgAdmin;
        // The routine runs while the application object is being destroyed, so the connection is
        // closed before static objects go.
        qAddPostRoutine([] {
            delete session;
            session = nullptr;
        });
    }
    return *session;
}

// Left-overs of earlier runs: this program's installations of other builds,
// unfinished ones, and the databases of test processes that ended without
// dropping them.
void dropLeftOvers(Store store, const QString& thisBuild)
{
    static bool done[2] = {false, false};
    bool& d = done[store == Store::SQLite ? 0 : 1];
    if (d)
        return;
    // Set before the work, so a clean-up that fails is not tried again by each later installation
    // of this process.
    d = true;
    const QString prefix = programName() + u'_';
    if (store == Store::SQLite) {
        QDir folder(storeFolder());
        for (const QString& e : folder.entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const bool unfinished = e.contains(QStringLiteral(".tmp"));
            // A folder of this build stays if it is finished or its builder still runs: for a name
            // ending in ".tmp4711" the process asked about is 4711. Folders of other builds go in
            // either case.
            if (e.startsWith(thisBuild) && (!unfinished || processRuns(e.section(QStringLiteral(".tmp"), 1).toLongLong())))
                continue;
            QDir(folder.filePath(e)).removeRecursively();
        }
        return;
    }
    try {
        PgAdmin& admin = ::testsupport::admin();
        for (const QString& db : admin.databases(QStringLiteral("vkc\\_%"))) {
            // The second field of the name is read as the process number: vkc_4711_3 gives 4711,
            // and the database stays while that process runs.
            if (processRuns(db.section(u'_', 1, 1).toLongLong()))
                continue;
            try {
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
            } catch (const std::exception&) {
            }
        }
        // The underscores are escaped so that they match only themselves. These kept databases are
        // dropped without FORCE, so one that is in use stays, and the failure is passed over.
        for (const QString& db : admin.databases(QStringLiteral("vkt\\_") + QString(prefix).replace(u'_', QStringLiteral("\\_")) + u'%')) {
            if (db.startsWith(thisBuild))
                continue;
            try {
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

void copyFiles(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        fail(QStringLiteral("cannot create ") + to);
    const QDir source(from);
    for (const QString& f : source.entryList(QDir::Files | QDir::Hidden)) {
        // QFile::copy refuses to overwrite, so a file of the same name has to go first. Only the
        // folder's own files are copied, not its subfolders.
        QFile::remove(to + u'/' + f);
        if (!QFile::copy(source.filePath(f), to + u'/' + f))
            fail(QStringLiteral("cannot copy ") + source.filePath(f) + QStringLiteral(" to ") + to);
    }
}

// The registry of databases names each database's file: the copy's own.
void relocateSqliteRegistry(const QString& folder)
{
    const QString master = folder + QStringLiteral("/master.db");
    if (!QFileInfo::exists(master))
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(master).constData(), &db) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it has to be closed all the
        // same.
        sqlite3_close(db);
        fail(QStringLiteral("cannot open ") + master);
    }
    QList<QPair<qint64, QString>> files;
    sqlite3_stmt* read = nullptr;
    // The rows are all read before any is updated, so no read is under way during the writes.
    // Without the table the statement stays null, which finalize accepts, and nothing is changed.
    if (sqlite3_prepare_v2(db, "SELECT dbid, filename FROM vk_databases", -1, &read, nullptr) == SQLITE_OK) {
        while (sqlite3_step(read) == SQLITE_ROW)
            files.append({sqlite3_column_int64(read, 0),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 1)))});
    }
    sqlite3_finalize(read);
    sqlite3_stmt* write = nullptr;
    if (!files.isEmpty() &&
        sqlite3_prepare_v2(db, "UPDATE vk_databases SET filename = ? WHERE dbid = ?", -1, &write, nullptr) == SQLITE_OK) {
        for (const auto& [dbid, file] : files) {
            // Only the folder changes: /a/one.db becomes one.db inside the given folder.
            const QByteArray moved = QDir(folder).filePath(QFileInfo(file).fileName()).toUtf8();
            sqlite3_bind_text(write, 1, moved.constData(), int(moved.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(write, 2, dbid);
            sqlite3_step(write);
            // A statement must be reset before it can take the next row's values.
            sqlite3_reset(write);
        }
    }
    sqlite3_finalize(write);
    sqlite3_close(db);
}

}  // namespace

QString fingerprint(const QByteArray& text)
{
    // Ten hexadecimal digits keep names short, and being lower case they need no quoting in SQL.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(10));
}

Installation::Installation(Store store, const QString& kind, const QString& dataFolder)
    : m_store(store), m_dataFolder(dataFolder)
{
    const QByteArray identity = QByteArray(store == Store::SQLite ? "SQLite" : "PostgreSQL") + '|' + kind.toUtf8();
    // This part, with its closing underscore, is what dropLeftOvers() compares to tell this
    // build's installations from those of others.
    QString build = programName() + u'_' + fingerprint(buildIdentity()) + u'_';
    if (store == Store::PostgreSQL)
        build = QStringLiteral("vkt_") + build;
    m_name = build + fingerprint(identity);
    dropLeftOvers(store, build);
    QDir().mkpath(storeFolder());

    if (store == Store::PostgreSQL)
        m_database = uniqueName(QStringLiteral("vkc"));
    auto kept = [&] {
        if (store == Store::SQLite)
            return QFileInfo(storeFolder() + u'/' + m_name).isDir();
        return admin().exists(m_name);
    };
    if (!kept()) {
        m_lock = std::make_unique<QLockFile>(storeFolder() + u'/' + m_name + QStringLiteral(".lock"));
        m_lock->setStaleLockTime(0);  // a builder that died leaves it stale at once
        // While another test builds it, this one builds its own rather than
        // wait (under ctest -j the tests of one kind start together).
        if (!m_lock->tryLock(0))
            m_lock.reset();
        // Looked up again under the lock, because another process may have finished its own
        // between the first look and the locking; in that case it is copied after all.
        if (!m_lock || !kept()) {
            if (store == Store::PostgreSQL)
                admin().exec(QStringLiteral("CREATE DATABASE ") + m_database);
            else
                QDir().mkpath(m_dataFolder);
            // m_copied stays false here, which is what lets keep() be called later; a lock that
            // was won stays held.
            return;
        }
        m_lock.reset();
    }
    copy();
    m_copied = true;
}

Installation::~Installation()
{
    if (m_store != Store::PostgreSQL)
        return;
    try {
        drop();
    } catch (const std::exception&) {
    }
}

QString Installation::drop()
{
    // Nothing is deleted for SQLite; the answer lists the database files in the data folder that
    // this process still holds open, found through its descriptors.
    if (m_store == Store::SQLite) {
        QStringList open;
        const QString inside = QFileInfo(m_dataFolder).canonicalFilePath() + u'/';
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
            // database files only: a named lock's file may stay open till the process ends
            const bool database = target.endsWith(QLatin1String(".db")) || target.endsWith(QLatin1String(".db-wal")) ||
                                  target.endsWith(QLatin1String(".db-shm"));
            // A data folder that does not exist has an empty canonical path, leaving inside as
            // "/", which would match every absolute path; the size test rules that out.
            if (inside.size() > 1 && database && target.startsWith(inside) && !open.contains(target))
                open << target;
        }
        return open.join(QStringLiteral(" | "));
    }
    // The name is cleared after a successful drop, so the destructor does nothing when the test
    // has already called this.
    if (m_database.isEmpty())
        return QString();
    PgAdmin& admin = ::testsupport::admin();
    // A session whose connection has just closed ends a moment later; the
    // server's own wait in DROP DATABASE looks again only every 100 ms.
    QStringList left;
    QElapsedTimer waited;
    waited.start();
    // The last list read is kept and returned, so the caller learns which sessions were still
    // there after three seconds, although FORCE then ends them.
    while (!(left = admin.sessions(m_database)).isEmpty() && waited.elapsed() < 3000)
        QThread::msleep(5);
    // A server worker of the superuser (autovacuum) on the copy cannot be
    // ended by the test role; it leaves within moments, so try again.
    for (int intento = 0;; ++intento) {
        try {
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
            break;
        } catch (const std::exception&) {
            // Up to 50 pauses of 100 ms, about five seconds, before the 51st failure is passed on.
            if (intento >= 50)
                throw;
            QThread::msleep(100);
        }
    }
    m_database.clear();
    return left.join(QStringLiteral(" | "));
}

void Installation::copy()
{
    if (m_store == Store::PostgreSQL) {
        admin().copyDatabase(m_name, m_database);
        return;
    }
    copyFiles(storeFolder() + u'/' + m_name, m_dataFolder);
    // The kept files still name the folder they were built in; without this step the copy's
    // registry would lead to that folder's databases.
    relocateSqliteRegistry(m_dataFolder);
}

void Installation::keep()
{
    if (m_copied)
        fail(QStringLiteral("only the test that built the installation keeps it"));
    if (!m_lock)
        return;  // another test builds the one kept
    if (m_store == Store::PostgreSQL) {
        // PostgreSQL refuses to copy a database that others are connected to, so the test's
        // connections to it must be closed by now.
        admin().copyDatabase(m_database, m_name);
    } else {
        // complete or not at all: a folder of its own, renamed into place
        const QString building =
            storeFolder() + u'/' + m_name + QStringLiteral(".tmp") + QString::number(QCoreApplication::applicationPid());
        // The process number in the name lets dropLeftOvers() of another process see whether the
        // builder still runs; a remainder under the same number is cleared first.
        QDir(building).removeRecursively();
        copyFiles(m_dataFolder, building);
        if (!QDir().rename(building, storeFolder() + u'/' + m_name))
            fail(QStringLiteral("cannot keep the installation ") + m_name);
    }
    // Released only once the installation is in place, so whoever takes the lock next finds it on
    // the second look.
    m_lock.reset();
}

}  // namespace testsupport
