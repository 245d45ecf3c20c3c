#include "platform/db/TransactionLock.h"

#include "platform/db/LockWait.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace db {

namespace {

qint64 lockKey(const QString& name)
{
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(h.constData());
}

}  // namespace

QList<BatchStatement> transactionLockStatements(const Connection& c, const QStringList& names)
{
    if (c.backend() == Backend::SQLite || !c.transactionRunning() || names.isEmpty())
        return {};
    if (names.size() == 1)
        return {{QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {lockKey(names.first())}}};
    // Several, by the layer's function: their waits end at one deadline, the
    // lock wait time after the first of them began (lock_timeout alone would
    // give each lock the whole time).
    BatchStatement s{QStringLiteral("SELECT vk_advisory_xact_locks(?"),
                     {int(std::min<long long>(LockWaitTimeout().count(), std::numeric_limits<int>::max()))}};
    for (const QString& n : names) {
        s.tsql += QStringLiteral(", ?");
        s.params << lockKey(n);
    }
    s.tsql += u')';
    return {s};
}

void lockForTransaction(Connection& c, const QStringList& names)
{
    for (const BatchStatement& s : transactionLockStatements(c, names))
        c.exec(s.tsql, s.params);
}

}  // namespace db
