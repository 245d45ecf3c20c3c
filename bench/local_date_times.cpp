// Reading 1,000,000 date-times through a query dataset on both backends:
// opening the query and reading the date-time field of every row, with the
// local zone read once (as the program runs: the zone file named in TZ at
// the start). Run again with VOSKELT_BENCH_ZONE_PER_VALUE=1 (and TZ unset),
// the C library reads the zone file again for every value: the baseline.
// The ratio of interest is per-value / once, across the two runs.
#include "bench/BenchSupport.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ADODB.h"
#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRows = 1000000;
constexpr int kSeed = 1000;
const QString kSelect = QStringLiteral("SELECT Numero, Momento FROM MARCAJE ORDER BY Numero");

// 1,000,000 distinct date-times a minute and a few milliseconds apart: almost
// two years from 1 January 2025, through four clock changes of a zone with
// summer time. The first thousand are written, then the table doubles itself.
struct Fixture : benchsupport::BenchDatabase {
    explicit Fixture(bool pg) : BenchDatabase(pg, QStringLiteral("BENCHDT"))
    {
        c->exec(QStringLiteral("CREATE TABLE dbo.MARCAJE (Numero INTEGER NOT NULL, Momento DATETIME NULL, "
                               "CONSTRAINT MARCAJE_Clave1 PRIMARY KEY (Numero))"));
        c->beginTransaction();
        const TDateTime first = EncodeDate(2025, 1, 1);
        QList<db::BatchStatement> seed;
        for (int i = 0; i < kSeed; ++i)
            seed.append({QStringLiteral("INSERT INTO MARCAJE (Numero, Momento) VALUES (?, ?)"),
                         {i, VarFromDateTime(first + (i * 60000.0 + i) / MSecsPerDay)}});
        c->execBatch(seed);
        for (int have = kSeed; have < kRows; have *= 2)
            c->exec(QStringLiteral("INSERT INTO MARCAJE (Numero, Momento) SELECT Numero + ?, DATEADD(minute, ?, Momento) "
                                   "FROM MARCAJE WHERE Numero < ?"),
                    {have, have, std::min(have, kRows - have)});
        c->commit();
        const db::Result n = c->exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT Momento) FROM MARCAJE"));
        if (n.rows[0][0].toInt() != kRows || n.rows[0][1].toInt() != kRows)
            throw std::runtime_error("the fixture does not hold 1,000,000 distinct date-times");
    }
};

void readDateTimes(benchmark::State& st)
{
    Fixture* f = benchsupport::fixtureFor<Fixture>(st);
    if (!f)
        return;
    TADOConnection conn;
    conn.SetConnectionString(f->connectionString);
    TADOQuery q;
    q.SetConnection(&conn);
    q.SQL.SetText(kSelect);
    for (auto _ : st) {
        q.Open();
        TField* momento = q.FieldByName(QStringLiteral("Momento"));
        double total = 0;
        for (q.First(); !q.Eof(); q.Next())
            total += momento->AsDateTime().value();
        benchmark::DoNotOptimize(total);
        q.Close();
    }
    st.SetItemsProcessed(st.iterations() * kRows);
    st.counters["ns_per_value"] =
        benchmark::Counter(double(st.iterations()) * kRows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    benchsupport::label(st);
}

void BM_ReadDateTimes(benchmark::State& st)
{
    readDateTimes(st);
    st.SetLabel(std::string(st.range(0) ? "PostgreSQL" : "SQLite") +
                (qEnvironmentVariableIsSet("TZ") ? ", zone read once" : ", zone read per value"));
}

BENCHMARK(BM_ReadDateTimes)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN()
