#include "platform/db/TransactionLock.h"

#include <QCryptographicHash>
#include <QtEndian>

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
    BatchStatement s{QStringLiteral("SELECT "), {}};
    for (const QString& n : names) {
        s.tsql += (s.params.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("pg_advisory_xact_lock(?)");
        s.params << lockKey(n);
    }
    return {s};
}

void lockForTransaction(Connection& c, const QStringList& names)
{
    for (const BatchStatement& s : transactionLockStatements(c, names))
        c.exec(s.tsql, s.params);
}

}  // namespace db
