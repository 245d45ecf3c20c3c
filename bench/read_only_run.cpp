// A user's query run read-only (its own transaction, made read-only and
// rolled back) against the same query run plainly, in one run, on both
// backends: the counter `ratio` is read-only time over plain time (target
// 1.1). Sizes: a query of one row (where the transaction's trips weigh most)
// and one of 1,000 rows.
#include "platform/db/Connection.h"
#include "bench/BenchSupport.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

struct Fixture : benchsupport::BenchDatabase {
    explicit Fixture(bool pg) : BenchDatabase(pg, QStringLiteral("BENCHRO"))
    {
        c->exec(QStringLiteral("CREATE TABLE dbo.ARTICULO (Codigo INTEGER DEFAULT 0, Descripcion VARCHAR(40) DEFAULT '' "
                               "NULL, Importe DECIMAL(28,8) DEFAULT 0 NULL, CONSTRAINT ARTICULO_Clave1 PRIMARY KEY "
                               "(Codigo))"));
        c->beginTransaction();
        for (int i = 1; i <= 20000; ++i)
            c->exec(QStringLiteral("INSERT INTO ARTICULO (Codigo, Descripcion, Importe) VALUES (?, ?, ?)"),
                    {i, QStringLiteral("Artículo %1").arg(i), i * 1.25});
        c->commit();
    }
};

void BM_ReadOnlyAgainstPlain(benchmark::State& st)
{
    Fixture* f = benchsupport::fixtureFor<Fixture>(st);
    if (!f)
        return;
    benchsupport::label(st);
    const int rows = int(st.range(1));
    const QString sql = QStringLiteral(
        "SELECT Codigo, Descripcion, Importe FROM ARTICULO WHERE Codigo > ? AND Codigo <= ? ORDER BY Codigo");
    qint64 plainNs = 0, readOnlyNs = 0;
    int from = 0;
    for (auto _ : st) {
        from = (from + rows) % (20000 - rows);
        const QVariantList params{from, from + rows};
        QElapsedTimer t;
        t.start();
        db::Result a = f->c->exec(sql, params);
        plainNs += t.nsecsElapsed();
        t.restart();
        db::Result b = f->c->execReadOnly(sql, params);
        readOnlyNs += t.nsecsElapsed();
        if (a.rows.size() != rows || b.rows.size() != rows)
            st.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    st.counters["plain_us"] = benchmark::Counter(double(plainNs) / 1000.0 / double(st.iterations()));
    st.counters["readonly_us"] = benchmark::Counter(double(readOnlyNs) / 1000.0 / double(st.iterations()));
    st.counters["ratio"] = plainNs ? double(readOnlyNs) / double(plainNs) : 0.0;
}
BENCHMARK(BM_ReadOnlyAgainstPlain)->ArgsProduct({{0, 1}, {1, 1000}})->Unit(benchmark::kMicrosecond);

}  // namespace

VOSKELT_BENCHMARK_MAIN();
