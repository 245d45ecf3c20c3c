// Signing in to a data file made before date-time columns took the collation
// VKDT whose punches cannot take it (the last instant of 2,000,000 punches
// twice in the key, in two forms; VOSKELT_BENCH_PUNCHES=<rows> for fewer):
// the first sign-in, which tries the change and gives it up, a sign-in
// after it, five sign-ins at once after it, and five first sign-ins at once;
// and the first sign-in to the same punches without the second form, which
// gives them the collation. The yardstick: a sign-in to a database with
// nothing to change. Each
// sign-in has its own connection to the file, as another process would
// (a thread of its own), and ends with it. SQLite only: PostgreSQL's
// date-time columns never held texts.
#include "platform/db/Connection.h"
#include "bench/BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

int punchCount()
{
    const int n = qEnvironmentVariableIntValue("VOSKELT_BENCH_PUNCHES");
    return n > 0 ? n : 2000000;
}

// The data folder: the older files as made (kept aside, copied in before a
// first sign-in) and a database with nothing to change.
struct OlderFile {
    QTemporaryDir dir;
    QString base;

    OlderFile()
    {
        base = QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=").arg(dir.path());
        {
            auto master = db::Connection::open(base + QStringLiteral("master"));
            master->exec(QStringLiteral("CREATE DATABASE KDOLD"));
            master->exec(QStringLiteral("CREATE DATABASE KDNEW"));
            master->exec(QStringLiteral("CREATE DATABASE KDTAKE"));
            auto fresh = db::Connection::open(base + QStringLiteral("KDNEW"));
            fresh->exec(QStringLiteral("CREATE TABLE dbo.FICHAJE (Fecha DATETIME NOT NULL, Operario INTEGER NULL, Tipo "
                                       "VARCHAR(1) NULL, CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha))"));
        }
        sqlite3* other = nullptr;
        sqlite3_open(QFile::encodeName(file(QStringLiteral("KDOLD"))).constData(), &other);
        auto run = [&](const QString& sql) {
            if (sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                qFatal("the older file was not made: %s", sqlite3_errmsg(other));
        };
        run(QStringLiteral("CREATE TABLE FICHAJE (Fecha DATETIME NOT NULL, Operario INTEGER NULL, Tipo VARCHAR(1) NULL, "
                           "CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha));"
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO FICHAJE SELECT datetime('2024-01-01 06:00:00', '+' || i || ' seconds'), i % 500, "
                           "'E' FROM n;")
                .arg(punchCount() - 2));
        run(QStringLiteral("VACUUM INTO %1").arg(QStringLiteral("'%1'").arg(file(QStringLiteral("KDTAKE")) +
                                                                           QStringLiteral(".made"))));
        run(QStringLiteral("INSERT INTO FICHAJE SELECT max(Fecha) || '.000', 0, 'E' FROM FICHAJE"));
        sqlite3_close(other);
        QFile::copy(file(QStringLiteral("KDOLD")), file(QStringLiteral("KDOLD")) + QStringLiteral(".made"));
    }
    QString file(const QString& database) const { return dir.path() + u'/' + database + QStringLiteral(".db"); }
    void putBackAsMade(const QString& database) const
    {
        const QString f = file(database);
        QFile::remove(f);
        QFile::remove(f + QStringLiteral("-wal"));
        QFile::remove(f + QStringLiteral("-shm"));
        QFile::copy(f + QStringLiteral(".made"), f);
    }
    // Sign-ins at once, each on its own thread: the slowest's time and the
    // mean, in ms.
    std::pair<double, double> signIns(int count, const QString& database) const
    {
        std::vector<double> ms(count);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                QElapsedTimer t;
                t.start();
                db::Connection::open(base + database)->exec(QStringLiteral("SELECT count(*) FROM FICHAJE WHERE Fecha = "
                                                                           "'2024-01-01 06:00:00'"));
                ms[i] = double(t.nsecsElapsed()) / 1e6;
            });
        for (auto& t : threads)
            t.join();
        double sum = 0;
        for (double v : ms)
            sum += v;
        return {*std::max_element(ms.begin(), ms.end()), sum / count};
    }
};

OlderFile& olderFile()
{
    static OlderFile f;
    return f;
}

// The slowest sign-in and the mean of a run, averaged over the runs.
struct Times {
    double slowest = 0;
    double mean = 0;
    void add(const std::pair<double, double>& run)
    {
        slowest += run.first;
        mean += run.second;
    }
    void report(benchmark::State& st) const
    {
        st.counters["slowest_ms"] = benchmark::Counter(slowest, benchmark::Counter::kAvgIterations);
        st.counters["mean_ms"] = benchmark::Counter(mean, benchmark::Counter::kAvgIterations);
    }
};

// Which sign-ins a benchmark times: to a file with nothing to change, the
// first to the file as made (put back before each), or those after a first.
enum class Which { NothingToChange, First, AfterTheFirst };

void signInsAtOnce(benchmark::State& st, const QString& database, Which which, int count)
{
    OlderFile& f = olderFile();
    if (which == Which::AfterTheFirst) {
        f.putBackAsMade(database);
        f.signIns(1, database);
    }
    Times times;
    for (auto _ : st) {
        if (which == Which::First) {
            st.PauseTiming();
            f.putBackAsMade(database);
            st.ResumeTiming();
        }
        times.add(f.signIns(count, database));
    }
    times.report(st);
}

void BM_SignInNothingToChange(benchmark::State& st) { signInsAtOnce(st, QStringLiteral("KDNEW"), Which::NothingToChange, 1); }
void BM_FirstSignIn(benchmark::State& st) { signInsAtOnce(st, QStringLiteral("KDOLD"), Which::First, 1); }
void BM_SignInAfterTheFirst(benchmark::State& st) { signInsAtOnce(st, QStringLiteral("KDOLD"), Which::AfterTheFirst, 1); }
void BM_FiveSignInsAtOnceAfterTheFirst(benchmark::State& st)
{
    signInsAtOnce(st, QStringLiteral("KDOLD"), Which::AfterTheFirst, 5);
}
void BM_FiveFirstSignInsAtOnce(benchmark::State& st) { signInsAtOnce(st, QStringLiteral("KDOLD"), Which::First, 5); }
void BM_FirstSignInThatGivesTheOrder(benchmark::State& st)
{
    signInsAtOnce(st, QStringLiteral("KDTAKE"), Which::First, 1);
}
BENCHMARK(BM_SignInNothingToChange)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstSignIn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SignInAfterTheFirst)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiveSignInsAtOnceAfterTheFirst)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiveFirstSignInsAtOnce)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstSignInThatGivesTheOrder)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN()
