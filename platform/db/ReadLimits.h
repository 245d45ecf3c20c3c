#pragma once
// What a statement written outside the program (the assistant's model writes
// them) may read: one database, and of it the tables and columns the caller
// allows. Connection::execLimited under such limits makes the rest unreadable
// however the statement comes at it (a * renamed by a common table expression
// or a UNION, a subquery, a join in brackets, a database function, a backend
// function that reads a table named in a text), not only when it names it:
//   - the translation reads a table with a column the limits deny through its
//     allowed columns alone, refuses other databases, views, unknown
//     functions and the texts the backend would read otherwise than the
//     translator (ReadDenied);
//   - SQLite's authorizer denies every read of a denied column or table when
//     the statement is prepared;
//   - on PostgreSQL the server's plan of the statement is read before it
//     runs: every table it reads must be one the translation allowed, a table
//     with a denied column only through its allowed columns.
// A statement written by a model may also never end, or answer without end
// (a recursive common table expression without its stop, a join without its
// condition): the limits bound its time (ReadStopped) and the rows read (the
// rest are left unread, Result::cut).
#include "platform/db/DbError.h"

#include <QString>
#include <chrono>
#include <functional>

namespace db {

struct ReadLimits {
    QString database;  // the only database the statement may read
    // May the table be read at all / may its column be read; empty: yes.
    // Names as the tables declare them, compared without regard to case.
    std::function<bool(const QString& table)> table;
    std::function<bool(const QString& table, const QString& column)> column;
    // The run is stopped when it has not ended this long after it began
    // (SQLite: the engine interrupts it; PostgreSQL: the server's statement
    // time-out, so it ends there too should the program be gone). Zero: no
    // bound.
    std::chrono::milliseconds time{0};
    // The rows read at most; the server's statement is cancelled when more
    // are left. Zero: no bound.
    qint64 rows = 0;

    bool tableReadable(const QString& t) const { return !table || table(t); }
    bool columnReadable(const QString& t, const QString& c) const { return !column || column(t, c); }
};

// A statement refused under read limits; name() says what it may not read.
class ReadDenied : public DbError {
public:
    enum Reason {
        Statement,  // not one query, or a form the limits cannot check (name: the form)
        Database,   // another database (name: the database)
        Table,      // a table the limits deny (name: the table)
        View,       // a view: what it reads is out of the limits' reach (name: the view)
        Column,     // a denied column (name: "TABLE.Column")
        Function,   // a function that is not one of SQL Server's the translation knows (name: as written)
    };
    ReadDenied(Reason reason, const QString& name);
    Reason reason() const { return m_reason; }
    const QString& name() const { return object(); }

private:
    Reason m_reason;
};

// A read under limits that ran longer than their time and was stopped.
class ReadStopped : public DbError {
public:
    explicit ReadStopped(std::chrono::milliseconds time);
    std::chrono::milliseconds time() const { return m_time; }

private:
    std::chrono::milliseconds m_time;
};

}  // namespace db
