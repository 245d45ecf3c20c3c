#pragma once
// The sessions of an SQLite data folder (internal to platform/db): a file of
// their own beside the databases, `sessions.registry`, written on a handle of
// its own that no transaction of the databases ever holds. A writer's
// transaction takes the write lock of every database file its handle has
// attached (master.db included), so a session line kept there waited for the
// writers' turn: signing in, changing database and closing waited behind
// another user's unit and failed after the lock wait time. The registry
// waits only for another session's write of a line, a moment; the databases'
// handle attaches it read-only, which a transaction only reads, to answer
// `sysprocesses`.
#include <QString>
#include <QVariantList>
#include <functional>

struct sqlite3;

namespace db {

class SqliteSessionRegistry {
public:
    // Opens the registry of the data folder, making it when missing with the
    // group and permissions of `permissionsOf` (the folder's master
    // database), its journals too, and strikes off the lines of processes
    // of this machine that no longer run. A damaged file, or one only its
    // maker may write, is set aside ("sessions.registry.aside-…", said in
    // the log) and made anew; one this user may only read refuses the
    // sign-in (CannotConnect).
    SqliteSessionRegistry(const QString& folder, const QString& permissionsOf);
    ~SqliteSessionRegistry();
    SqliteSessionRegistry(const SqliteSessionRegistry&) = delete;
    SqliteSessionRegistry& operator=(const SqliteSessionRegistry&) = delete;

    // The file, and its table, as the databases' handle attaches it.
    const QString& file() const { return m_file; }
    static QString table() { return QStringLiteral("vk_sessions"); }

    // A new session's line; answers its id.
    int add(const QString& database, const QString& program, const QString& user);
    void remove(int spid);
    void setDatabase(int spid, const QString& database);

private:
    void prepareFile(const QString& permissionsOf);
    void open();
    void setAside(const QString& why, const std::function<bool()>& stillSo);
    bool isDamaged() const;
    bool othersMayNotWrite(const QString& master) const;
    void run(const QString& sql);
    qint64 write(const QString& sql, const QVariantList& values);
    [[noreturn]] void fail(int rc);

    QString m_file;
    sqlite3* m_db = nullptr;
    bool m_damaged = false;  // the last failure read a damaged file
};

}  // namespace db
