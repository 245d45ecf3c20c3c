#pragma once
// Another program's connection to a data file of the SQLite backend, with
// the program's collations (the vkci extension's): its statements run as
// they stand, beside the program's own connections.
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <sqlite3.h>
#include <string>
// after sqlite3.h: the program's collations for a connection of another program
#include "platform/db/SqliteTextFunctions.h"

namespace dbtest {

// "" or "error: " and the engine's error.
inline std::string ExecOnSqlite(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string text = error ? error : "";
    sqlite3_free(error);
    return rc == SQLITE_OK ? std::string() : "error: " + text;
}

// The rows, their values joined by "|", a row a line; "error: " and the
// engine's error when the statement does not prepare.
inline QString RowsOnSqlite(sqlite3* db, const QString& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out << row.join(u'|');
    }
    sqlite3_finalize(st);
    return out.join(u'\n');
}

class OtherProgram {
public:
    explicit OtherProgram(const QString& file)
    {
        if (sqlite3_open(QFile::encodeName(file).constData(), &m_db) == SQLITE_OK)
            db::sqlitetext::registerTextFunctions(m_db);
    }
    ~OtherProgram() { sqlite3_close(m_db); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    std::string exec(const QString& sql) { return ExecOnSqlite(m_db, sql); }
    std::string rows(const QString& sql) { return s(RowsOnSqlite(m_db, sql)); }
    // The table's declaration gives its date-time columns the collation.
    bool collated(const QString& table)
    {
        return RowsOnSqlite(m_db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'")
                                      .arg(QString(table).replace(u'\'', QStringLiteral("''"))))
            .contains(QStringLiteral("COLLATE VKDT"));
    }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace dbtest
