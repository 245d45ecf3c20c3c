#pragma once
// The raw ways of each backend the database benchmarks measure the layer
// against: libpq on the benchmark's PostgreSQL server and sqlite3's C API on
// the layer's own database file, with the settings the layer uses (WAL and
// synchronous FULL), and the memory the process holds.
#include "bench/BenchSupport.h"
#include "platform/db/DateTimeText.h"
#include "platform/db/TextCollation.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace benchsupport {

// A libpq connection to the benchmark server.
class RawPg {
public:
    RawPg()
    {
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(qEnvironmentVariable("VOSKELT_PG_HOST"), qEnvironmentVariable("VOSKELT_PG_PORT"),
                                         qEnvironmentVariable("VOSKELT_PG_DATABASE"), qEnvironmentVariable("VOSKELT_PG_USER"),
                                         qEnvironmentVariable("VOSKELT_PG_PASSWORD"))
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    ~RawPg() { PQfinish(m_conn); }
    RawPg(const RawPg&) = delete;
    RawPg& operator=(const RawPg&) = delete;
    PGconn* conn() const { return m_conn; }

    void exec(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        check(r);
        PQclear(r);
    }
    void prepare(const char* name, const char* sql, int params)
    {
        PGresult* r = PQprepare(m_conn, name, sql, params, nullptr);
        check(r);
        PQclear(r);
    }
    static void check(PGresult* r)
    {
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_PIPELINE_SYNC) {
            const std::string msg = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(msg);
        }
    }

private:
    PGconn* m_conn = nullptr;
};

// sqlite3's C API on one database file of the layer.
class RawSqlite {
public:
    explicit RawSqlite(const QString& file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_busy_timeout(m_db, 10000);
        // the tables' texts compare as the layer's collation does
        sqlite3_create_collation(m_db, "VKCI", SQLITE_UTF16_ALIGNED, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
            return db::CompareText(QStringView(static_cast<const QChar*>(a), n1 / 2),
                                   QStringView(static_cast<const QChar*>(b), n2 / 2));
        });
        // and its date-times by the instants they name
        sqlite3_create_collation(m_db, "VKDT", SQLITE_UTF16_ALIGNED, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
            return db::CompareDateTimeTexts(QStringView(static_cast<const QChar*>(a), n1 / 2),
                                            QStringView(static_cast<const QChar*>(b), n2 / 2));
        });
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
    }
    ~RawSqlite()
    {
        sqlite3_close_v2(m_db);
    }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;
    sqlite3* db() const { return m_db; }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return s;
    }

private:
    sqlite3* m_db = nullptr;
};

// The file of a database the layer made in a SQLite data folder.
inline QString sqliteFile(const QString& folder, const QString& database)
{
    return QDir(folder).filePath(database + QStringLiteral(".db"));
}

// Memory: the bytes malloc holds now, and the peak of the resident set since
// the last reset (the kernel's high-water mark, reset through clear_refs).
inline double heapInUse() { return double(mallinfo2().uordblks); }
inline double residentKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}
inline void resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Counts memory of one piece of work: held = bytes malloc still holds after
// it (what its result keeps), peak = the resident set's growth at its peak.
struct MemoryProbe {
    double heap0 = 0, rss0 = 0;
    void start()
    {
        malloc_trim(0);
        resetPeakResident();
        heap0 = heapInUse();
        rss0 = residentKb("VmRSS");
    }
    void report(benchmark::State& st, double rows) const
    {
        st.counters["held_bytes_per_row"] = (heapInUse() - heap0) / rows;
        st.counters["peak_bytes_per_row"] = (residentKb("VmHWM") - rss0) * 1024.0 / rows;
    }
};

}  // namespace benchsupport
