// Datasets over the database layer, on both backends: opening a query of
// 100,000 rows (against the layer's own fetch of the same rows), walking it
// reading four fields a row, and posting 10,000 edits written back by key.
// The fetches report the memory per row they hold and at their peak.
#include "platform/core/TDateTime.h"
#include "platform/data/ADODB.h"
#include "platform/db/Connection.h"
#include "bench/BenchSupport.h"
#include "bench/RawBaselines.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr int kEdits = 10000;
const QString kSelect = QStringLiteral("SELECT CodigoOperario, Nombre, Horas, Importe, FechaAlta FROM OPERARIO "
                                       "ORDER BY CodigoOperario");

// One database of 100,000 operators per backend, made once.
struct Fixture : benchsupport::BenchDatabase {
    explicit Fixture(bool pg) : BenchDatabase(pg, QStringLiteral("BENCHDS"))
    {
        c->exec(QStringLiteral(
            "CREATE TABLE dbo.OPERARIO (CodigoOperario VARCHAR(10) DEFAULT '', Nombre VARCHAR(40) DEFAULT '' NULL, "
            "Horas INTEGER DEFAULT 0 NULL, Importe DECIMAL(28,8) DEFAULT 0 NULL, FechaAlta DATETIME NULL, "
            "CONSTRAINT OPERARIO_Clave1 PRIMARY KEY (CodigoOperario))"));
        c->beginTransaction();
        const QDateTime day(QDate(2024, 3, 15), QTime(8, 0));
        for (int i = 0; i < kRows; ++i)
            c->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre, Horas, Importe, FechaAlta) VALUES "
                                   "(?, ?, ?, ?, ?)"),
                    {QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Operario %1").arg(i), i % 40,
                     i * 0.25, day.addSecs(i)});
        c->commit();
    }
};

Fixture* fixture(benchmark::State& st) { return benchsupport::fixtureFor<Fixture>(st); }
using benchsupport::label;

// A query dataset on its own connection to the fixture's database.
struct Query {
    TADOConnection conn;
    TADOQuery q;
    Query(Fixture* f, const QString& sql)
    {
        conn.SetConnectionString(f->connectionString);
        q.SetConnection(&conn);
        q.SQL.SetText(sql);
    }
};

// The rows as the database layer alone gives them.
void BM_FetchByLayer(benchmark::State& st)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    benchsupport::MemoryProbe mem;
    for (auto _ : st) {
        mem.start();
        db::Result r = f->c->exec(kSelect);
        benchmark::DoNotOptimize(r.rows.size());
        st.PauseTiming();
        mem.report(st, kRows);  // while the rows are held
        st.ResumeTiming();
    }
    st.SetItemsProcessed(st.iterations() * kRows);
    label(st);
}
BENCHMARK(BM_FetchByLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the query dataset: the same fetch plus the record set and fields.
void BM_OpenQuery(benchmark::State& st)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    Query query(f, kSelect);
    TADOQuery& q = query.q;
    benchsupport::MemoryProbe mem;
    for (auto _ : st) {
        mem.start();
        q.Open();
        benchmark::DoNotOptimize(q.RecordCount());
        st.PauseTiming();
        mem.report(st, kRows);  // while the dataset holds its rows
        st.ResumeTiming();
        q.Close();
    }
    st.SetItemsProcessed(st.iterations() * kRows);
    label(st);
}
BENCHMARK(BM_OpenQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Walking the open query from first to last, reading four fields of every row.
void BM_WalkQuery(benchmark::State& st)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    Query query(f, kSelect);
    TADOQuery& q = query.q;
    q.Open();
    TField* codigo = q.FieldByName(QStringLiteral("CodigoOperario"));
    TField* horas = q.FieldByName(QStringLiteral("Horas"));
    TField* importe = q.FieldByName(QStringLiteral("Importe"));
    TField* fecha = q.FieldByName(QStringLiteral("FechaAlta"));
    for (auto _ : st) {
        qint64 sum = 0;
        double total = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            sum += codigo->AsString().size() + horas->AsInteger();
            total += importe->AsFloat() + fecha->AsDateTime().value();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
    }
    st.SetItemsProcessed(st.iterations() * kRows);
    st.counters["ns_per_row"] =
        benchmark::Counter(double(st.iterations()) * kRows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    label(st);
}
BENCHMARK(BM_WalkQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 edits posted one by one (each an UPDATE by key), autocommit or in one transaction.
void postEdits(benchmark::State& st, bool transaction)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    Query query(f, QStringLiteral("SELECT TOP 10000 CodigoOperario, Nombre, Horas, Importe FROM OPERARIO ORDER BY "
                                  "CodigoOperario"));
    TADOQuery& q = query.q;
    TADOConnection& conn = query.conn;
    q.Open();
    TField* horas = q.FieldByName(QStringLiteral("Horas"));
    TField* importe = q.FieldByName(QStringLiteral("Importe"));
    int round = 0;
    for (auto _ : st) {
        ++round;
        if (transaction)
            conn.BeginTrans();
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            horas->SetAsInteger(horas->AsInteger() + 1);
            importe->SetAsFloat(round * 1.5);
            q.Post();
        }
        if (transaction)
            conn.CommitTrans();
    }
    st.SetItemsProcessed(st.iterations() * kEdits);
    label(st);
}
void BM_PostEdits_Autocommit(benchmark::State& st) { postEdits(st, false); }
void BM_PostEdits_Transaction(benchmark::State& st) { postEdits(st, true); }
BENCHMARK(BM_PostEdits_Autocommit)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostEdits_Transaction)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN()
