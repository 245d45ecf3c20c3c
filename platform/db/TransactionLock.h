#pragma once
// Locks the running transaction holds until it ends, across processes, by
// name. Work that reads rows and writes what it computed from them (a number
// as the highest plus one, a running balance) takes one before it reads, so
// that another writer doing the same waits for this transaction's end and
// then reads what it wrote: the number is free at the first try.
//
// On a server they are transaction advisory locks, keyed by the first 64
// bits of the SHA-1 of the name; the waits for the locks of one statement
// end together, the lock wait time (LockWait.h) after the first began. SQLite needs none: its transaction holds the
// database's only write lock from its start. Outside a transaction there is
// nothing to hold them to, so none is taken either.
#include "platform/db/Connection.h"

#include <QList>
#include <QStringList>

namespace db {

// The statement that takes the locks named, in order, to travel with the
// reads that follow it (execBatch); empty where none is needed.
QList<BatchStatement> transactionLockStatements(const Connection& c, const QStringList& names);
// Takes them now.
void lockForTransaction(Connection& c, const QStringList& names);

}  // namespace db
