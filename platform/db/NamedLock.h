#pragma once
// Waiting for a named lock of the database layer (Connection::tryLock) and
// holding it for a scope: two processes that would both create the same
// thing (the databases of a new installation, a table on its first use) do it
// one after the other. The lock is released when the guard goes, and by the
// system or the server when the process ends, however it ends.
#include <QString>
#include <chrono>

namespace db {

class Connection;

class NamedLock {
public:
    // Waits until the lock is free, up to `timeout`; then throws DbError
    // (LockConflict, "Cannot lock network file.") naming the lock.
    NamedLock(Connection& connection, const QString& name,
              std::chrono::milliseconds timeout = std::chrono::minutes(2));
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // True when another holder had it first: what it was doing may be done.
    bool waited() const { return m_waited; }

private:
    Connection& m_connection;
    QString m_name;
    bool m_waited = false;
};

}  // namespace db
