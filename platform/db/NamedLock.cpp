#include "platform/db/NamedLock.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QElapsedTimer>
#include <QThread>

namespace db {

NamedLock::NamedLock(Connection& connection, const QString& name, std::chrono::milliseconds timeout)
    : m_connection(connection), m_name(name)
{
    QElapsedTimer clock;
    clock.start();
    // The layer's locks do not wait (a server's advisory lock could, a lock
    // file could not), so both backends poll the same way.
    while (!m_connection.tryLock(m_name)) {
        m_waited = true;
        if (clock.elapsed() >= timeout.count())
            throw DbError(DbError::LockConflict, QStringLiteral("Cannot lock network file."),
                          QStringLiteral("the lock \"%1\" stayed taken for %2 s").arg(m_name).arg(timeout.count() / 1000));
        QThread::msleep(50);
    }
    // What the holder before did (a table, a database) must not be hidden by
    // the catalogue this process read before it.
    m_connection.refreshSchema();
}

NamedLock::~NamedLock()
{
    try {
        m_connection.unlock(m_name);
    } catch (...) {
    }
}

}  // namespace db
