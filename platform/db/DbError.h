#pragma once
// Database errors as the program tests them. Message holds the text the
// program's error handling looks for (the SQL Server wording: "El nombre de
// objeto 'dbo.BONO' no es válido.", "Violation of PRIMARY KEY constraint ...",
// "Login failed for user 'sa'.", "... A deadlock was detected ...") followed
// by the backend's own message; kind() classifies it so that callers need
// not parse texts (start-up must tell "server down" from "no such database").
// Passwords never appear in these texts.
#include "platform/core/Exceptions.h"

namespace db {

class DbError : public EOleException {
public:
    enum Kind {
        MissingObject,     // table, view or other object does not exist
        DuplicateKey,      // primary key or unique index violated
        LoginFailed,       // user or password refused
        DatabaseNotFound,  // the database (file, schema) does not exist
        CannotConnect,     // server or data folder unreachable, network down
        LockConflict,      // deadlock, lock time-out, busy database (see waitRanOut)
        Syntax,            // the statement cannot be parsed or translated
        // The backend refused what SQL Server runs for a correct statement: a
        // function or operator it does not know, operands of types it will
        // not compare or combine, a literal it will not convert. A fault of
        // the translation, not of the data.
        Incompatible,
        ProviderNotAvailable,
        // The statement reads what its run may not read (ReadLimits.h).
        Denied,
        Other,
    };
    DbError(Kind kind, const QString& sqlServerText, const QString& backendMessage, const QString& object = {});
    QString ClassName() const override { return QStringLiteral("EOleException"); }

    Kind kind() const { return m_kind; }
    // The SQL Server-like text alone, and the backend's message alone.
    const QString& serverText() const { return m_serverText; }
    const QString& backendMessage() const { return m_backendMessage; }
    // The object named by the error (missing table as the statement wrote it,
    // constraint of a duplicate key), when known.
    const QString& object() const { return m_object; }
    // A LockConflict that came after waiting the whole LockWaitTimeout()
    // (LockWait.h) for another user's lock: PostgreSQL's lock_not_available
    // (55P03, what lock_timeout raises); on SQLite the data folder's writers'
    // turn that did not come, or the engine's busy wait that ran out. The
    // other user may hold the lock for long (a transaction left open): a
    // caller asks the user before trying again. False for every other error
    // and for a conflict that ended without that wait: a deadlock (40P01), a
    // serialization failure (40001), SQLite's busy on a stale snapshot; those
    // are over when they are reported, and trying again at once is right.
    bool waitRanOut() const { return m_waitRanOut; }
    // Carried over to an error made again from this one (a unit of work
    // passing the conflict up to the unit that began the transaction).
    void setWaitRanOut(bool v) { m_waitRanOut = v; }
    // A LockConflict with waitRanOut() true.
    static DbError lockWaitRanOut(const QString& sqlServerText, const QString& backendMessage);

private:
    Kind m_kind;
    QString m_serverText;
    QString m_backendMessage;
    QString m_object;
    bool m_waitRanOut = false;
};

const char* DbErrorKindName(DbError::Kind k);

}  // namespace db
