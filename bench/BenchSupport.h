#pragma once
// What the database benchmarks share: the two backends (PostgreSQL only when
// the test server's VOSKELT_PG_* variables are set), a fresh database per
// backend made once per program, and a main with a Qt application.
#include "platform/core/LocalTimeZone.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace benchsupport {

inline bool havePg() { return !qEnvironmentVariable("VOSKELT_PG_PORT").isEmpty(); }

// A connection string without its database name (it ends in "Initial Catalog=").
inline QString connectionBase(bool pg, const QString& sqliteFolder)
{
    if (!pg)
        return QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=").arg(sqliteFolder);
    return QStringLiteral("Provider=PostgreSQL;User ID=%1;Password=%2;Data Source=%3:%4/%5;Initial Catalog=")
        .arg(qEnvironmentVariable("VOSKELT_PG_USER"), qEnvironmentVariable("VOSKELT_PG_PASSWORD"),
             qEnvironmentVariable("VOSKELT_PG_HOST"), qEnvironmentVariable("VOSKELT_PG_PORT"),
             qEnvironmentVariable("VOSKELT_PG_DATABASE"));
}

// A database of its own for one benchmark program, dropped at the end.
struct BenchDatabase {
    QTemporaryDir dir;
    QString name;
    QString base;
    QString connectionString;
    std::unique_ptr<db::Connection> master;
    std::unique_ptr<db::Connection> c;

    BenchDatabase(bool pg, const QString& prefix)
    {
        name = prefix + QString::number(QCoreApplication::applicationPid());
        base = connectionBase(pg, dir.path());
        master = db::Connection::open(base + QStringLiteral("master"));
        drop();
        master->exec(QStringLiteral("CREATE DATABASE ") + name);
        connectionString = base + name;
        c = db::Connection::open(connectionString);
    }
    ~BenchDatabase()
    {
        c.reset();
        drop();
    }
    void drop()
    {
        try {
            master->exec(QStringLiteral("DROP DATABASE ") + name);
        } catch (...) {
        }
    }
};

// The fixture of the backend a benchmark's first argument names (0 SQLite,
// 1 PostgreSQL), made on first use; null (and the benchmark skipped) when
// that backend is not available.
// The fixtures are dropped by the main while the application lives: at exit
// Qt's registry of database connections is gone before the statics, and
// closing them then crashes (and leaves the benchmark's database behind).
inline std::vector<void (*)()>& fixtureCleanups()
{
    static std::vector<void (*)()> all;
    return all;
}

inline void dropFixtures()
{
    for (auto clean : fixtureCleanups())
        clean();
    fixtureCleanups().clear();
}

template <class Fixture>
std::map<bool, std::unique_ptr<Fixture>>& fixtures()
{
    static std::map<bool, std::unique_ptr<Fixture>> all;
    return all;
}

// The fixture of one backend, made on first use (the backend must be there).
template <class Fixture>
Fixture& fixtureOf(bool pg)
{
    auto& all = fixtures<Fixture>();
    if (all.empty())
        fixtureCleanups().push_back([] { fixtures<Fixture>().clear(); });
    auto& f = all[pg];
    if (!f)
        f = std::make_unique<Fixture>(pg);
    return *f;
}

template <class Fixture>
Fixture* fixtureFor(benchmark::State& st)
{
    const bool pg = st.range(0) != 0;
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return nullptr;
    }
    return &fixtureOf<Fixture>(pg);
}

inline void label(benchmark::State& st) { st.SetLabel(st.range(0) ? "PostgreSQL" : "SQLite"); }

// As the program starts, before any thread: the local zone named in TZ
// (platform/core/LocalTimeZone.h). VOSKELT_BENCH_ZONE_PER_VALUE=1 leaves TZ
// unset, so that the C library reads the zone for every value: the baseline
// of bench/local_date_times.cpp.
inline void startAsTheProgram()
{
    if (qEnvironmentVariableIsEmpty("VOSKELT_BENCH_ZONE_PER_VALUE"))
        LocalTimeZone::nameAtStart();
}

}  // namespace benchsupport

// The main of a benchmark program that needs a Qt application.
#define VOSKELT_BENCHMARK_MAIN()                     \
    int main(int argc, char** argv)                  \
    {                                                \
        benchsupport::startAsTheProgram();           \
        QCoreApplication app(argc, argv);            \
        benchmark::Initialize(&argc, argv);          \
        benchmark::RunSpecifiedBenchmarks();         \
        benchmark::Shutdown();                       \
        benchsupport::dropFixtures();                \
        return 0;                                    \
    }
