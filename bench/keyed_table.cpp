// The keyed table over 1,000,000 rows, on both backends: one plain query of
// the rows in key order (the yardstick; through the layer's result and as a
// dataset), a walk from the first row to the
// last and one back from the last to the first (block reads of 1,000 rows
// with their probes), and 10,000 key searches of keys spread over the table.
// The walks report the share of their time spent translating statements
// (translation_pct, target: 5 % at most), the statements asked for and those
// the translator actually rewrote (the rest came from the shape cache).
// Raw baselines beside them: the plain query stepped with libpq (whole, and
// row by row as it arrives) / sqlite3's C API, and the key search as one
// prepared SELECT run raw. The plain queries
// report the memory per row they hold and at their peak. The same walk and
// searches over a table keyed by a date-time (punches a second apart), beside
// its plain query through the layer: the date-time's own order must keep the
// block reads and searches on the key's index.
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "platform/data/ADODB.h"
#include "platform/db/Connection.h"
#include "bench/BenchSupport.h"
#include "bench/RawBaselines.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000000;
constexpr int kSearches = 10000;
const QString kSelect =
    QStringLiteral("SELECT CodigoOperario, Nombre, Horas, Importe FROM dbo.OPERARIO ORDER BY CodigoOperario ASC");

QString codigo(int i) { return QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')); }

// One database of 1,000,000 operators per backend, made once.
struct Fixture : benchsupport::BenchDatabase {
    explicit Fixture(bool pg) : BenchDatabase(pg, QStringLiteral("BENCHKT"))
    {
        c->exec(QStringLiteral("CREATE TABLE dbo.OPERARIO (CodigoOperario VARCHAR(10) NOT NULL, Nombre VARCHAR(40) NULL, "
                               "Horas INTEGER NULL, Importe DECIMAL(28,8) NULL, "
                               "CONSTRAINT OPERARIO_Clave1 PRIMARY KEY (CodigoOperario))"));
        // Rows in batches of 500 per statement.
        constexpr int kBatch = 500;
        QStringList marks;
        for (int j = 0; j < kBatch; ++j)
            marks << QStringLiteral("(?, ?, ?, ?)");
        const QString insert = QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre, Horas, Importe) VALUES ") +
                               marks.join(QStringLiteral(", "));
        c->beginTransaction();
        for (int i = 0; i < kRows; i += kBatch) {
            QVariantList params;
            params.reserve(4 * kBatch);
            for (int j = i; j < i + kBatch; ++j)
                params << codigo(j) << QStringLiteral("Operario %1").arg(j) << j % 40 << j * 0.25;
            c->exec(insert, params);
        }
        c->commit();
    }
};

Fixture* fixture(benchmark::State& st) { return benchsupport::fixtureFor<Fixture>(st); }
using benchsupport::label;

// A keyed table on its own connection to the fixture's database.
struct Table {
    TADOConnection conn;
    QObject owner;
    TQZLTable* t;
    explicit Table(Fixture* f)
    {
        conn.SetConnectionString(f->connectionString);
        conn.Open();
        t = new TQZLTable(&owner);
        t->SetConnection(&conn);
        t->SetTableName(QStringLiteral("dbo.OPERARIO"));
        t->Loaded();
        t->Open();
    }
};

// The yardstick: the same rows in key order, read whole by one plain query.
void BM_PlainQuery(benchmark::State& st)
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
BENCHMARK(BM_PlainQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same query opened as a dataset: the rows read straight into the
// dataset's compact store, as every query and keyed table of the program
// holds them.
void BM_PlainQueryDataSet(benchmark::State& st)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    TADOConnection conn;
    conn.SetConnectionString(f->connectionString);
    TADOQuery q;
    q.SetConnection(&conn);
    q.SQL.SetText(kSelect);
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
BENCHMARK(BM_PlainQueryDataSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A walk over every row, reading two fields of each: from the first row to
// the last, or from the last back to the first.
void walk(benchmark::State& st, bool backwards)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    Table table(f);
    TQZLTable& t = *table.t;
    TField* horas = t.FieldByName(QStringLiteral("Horas"));
    TField* importe = t.FieldByName(QStringLiteral("Importe"));
    int rows = 0;
    const db::TranslationStats before = db::ProcessTranslationStats();
    qint64 wallNs = 0;
    for (auto _ : st) {
        QElapsedTimer wall;
        wall.start();
        if (backwards)
            t.Last();
        else
            t.First();
        qint64 sum = 0;
        double total = 0;
        rows = 0;
        while (!(backwards ? t.Bof() : t.Eof())) {
            sum += horas->AsInteger();
            total += importe->AsFloat();
            ++rows;
            if (backwards)
                t.Prior();
            else
                t.Next();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        wallNs += wall.nsecsElapsed();
    }
    // The share of the walk spent translating its statements (target: 5 % at most).
    const db::TranslationStats& after = db::ProcessTranslationStats();
    st.counters["translation_pct"] = wallNs ? 100.0 * double(after.nanoseconds - before.nanoseconds) / double(wallNs) : 0;
    st.counters["statements"] = double(after.statements - before.statements) / double(st.iterations());
    st.counters["translated"] = double(after.translated - before.translated) / double(st.iterations());
    if (rows != kRows)
        st.SkipWithError("the walk did not see every row once");
    st.SetItemsProcessed(st.iterations() * kRows);
    label(st);
}
void BM_WalkFirstToLast(benchmark::State& st) { walk(st, false); }
void BM_WalkLastToFirst(benchmark::State& st) { walk(st, true); }
BENCHMARK(BM_WalkFirstToLast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkLastToFirst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain query as libpq is given it, straight on the fixture's schema.
QByteArray rawPlainQuery(const Fixture& f)
{
    return QStringLiteral("SELECT codigooperario, nombre, horas, importe FROM %1.operario ORDER BY codigooperario")
        .arg(f.name.toLower())
        .toUtf8();
}

// The raw yardsticks of the same work: the plain query stepped through with
// the backend's own API (four values read a row, nothing kept), and one
// prepared SELECT by key per search.
void BM_PlainQueryRaw(benchmark::State& st)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    const bool pg = st.range(0) != 0;
    benchsupport::MemoryProbe mem;
    qint64 sum = 0;
    if (pg) {
        benchsupport::RawPg raw;
        const QByteArray sql = rawPlainQuery(*f);
        for (auto _ : st) {
            mem.start();
            PGresult* r = PQexec(raw.conn(), sql.constData());
            benchsupport::RawPg::check(r);
            for (int i = 0, n = PQntuples(r); i < n; ++i)
                sum += qstrlen(PQgetvalue(r, i, 0)) + qstrlen(PQgetvalue(r, i, 1)) + atoi(PQgetvalue(r, i, 2)) +
                       qint64(atof(PQgetvalue(r, i, 3)));
            PQclear(r);
        }
    } else {
        benchsupport::RawSqlite raw(benchsupport::sqliteFile(f->dir.path(), f->name));
        sqlite3_stmt* s = raw.prepare("SELECT CodigoOperario, Nombre, Horas, Importe FROM OPERARIO ORDER BY CodigoOperario");
        for (auto _ : st) {
            mem.start();
            while (sqlite3_step(s) == SQLITE_ROW)
                sum += sqlite3_column_bytes16(s, 0) + sqlite3_column_bytes16(s, 1) + sqlite3_column_int(s, 2) +
                       qint64(sqlite3_column_double(s, 3));
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    mem.report(st, kRows);
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * kRows);
    label(st);
}
BENCHMARK(BM_PlainQueryRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// PostgreSQL's other raw way: the rows taken one at a time as they arrive
// (libpq's single-row mode), which never holds the whole result.
void BM_PlainQueryRawRowByRow(benchmark::State& st)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    benchsupport::MemoryProbe mem;
    qint64 sum = 0;
    benchsupport::RawPg raw;
    const QByteArray sql = rawPlainQuery(*f);
    for (auto _ : st) {
        mem.start();
        if (PQsendQueryParams(raw.conn(), sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1 ||
            PQsetSingleRowMode(raw.conn()) != 1) {
            st.SkipWithError("single-row mode refused");
            return;
        }
        while (PGresult* r = PQgetResult(raw.conn())) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE)
                sum += qstrlen(PQgetvalue(r, 0, 0)) + qstrlen(PQgetvalue(r, 0, 1)) + atoi(PQgetvalue(r, 0, 2)) +
                       qint64(atof(PQgetvalue(r, 0, 3)));
            else
                benchsupport::RawPg::check(r);
            PQclear(r);
        }
    }
    mem.report(st, kRows);
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * kRows);
    label(st);
}
BENCHMARK(BM_PlainQueryRawRowByRow)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

QStringList searchKeys()
{
    QRandomGenerator rnd(42);
    QStringList keys;
    for (int i = 0; i < kSearches; ++i)
        keys << codigo(int(rnd.bounded(kRows)));
    return keys;
}

void BM_FindKeyRaw(benchmark::State& st)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    const bool pg = st.range(0) != 0;
    const QStringList keys = searchKeys();
    int found = 0;
    if (pg) {
        benchsupport::RawPg raw;
        raw.prepare("bykey",
                    QStringLiteral("SELECT codigooperario, nombre, horas, importe FROM %1.operario WHERE codigooperario = $1")
                        .arg(f->name.toLower())
                        .toUtf8(),
                    1);
        for (auto _ : st) {
            found = 0;
            for (const QString& k : keys) {
                const QByteArray key = k.toUtf8();
                const char* values[1] = {key.constData()};
                PGresult* r = PQexecPrepared(raw.conn(), "bykey", 1, values, nullptr, nullptr, 0);
                benchsupport::RawPg::check(r);
                found += PQntuples(r);
                PQclear(r);
            }
        }
    } else {
        benchsupport::RawSqlite raw(benchsupport::sqliteFile(f->dir.path(), f->name));
        sqlite3_stmt* s =
            raw.prepare("SELECT CodigoOperario, Nombre, Horas, Importe FROM OPERARIO WHERE CodigoOperario = ?1");
        for (auto _ : st) {
            found = 0;
            for (const QString& k : keys) {
                sqlite3_bind_text16(s, 1, k.utf16(), int(k.size() * 2), SQLITE_TRANSIENT);
                while (sqlite3_step(s) == SQLITE_ROW)
                    found += sqlite3_column_bytes16(s, 1) > 0 ? 1 : 0;
                sqlite3_reset(s);
            }
        }
        sqlite3_finalize(s);
    }
    if (found != kSearches)
        st.SkipWithError("a key was not found");
    st.SetItemsProcessed(st.iterations() * kSearches);
    st.counters["us_per_search"] = benchmark::Counter(double(st.iterations()) * kSearches,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::kIs1000);
    label(st);
}
BENCHMARK(BM_FindKeyRaw)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 key searches of keys spread over the table: the exact-key statement
// only, the table having no grid; with the edges asked after each search
// (Bof, and whether rows follow), the two probes of the rows around the key
// run as well, as every search ran them before they waited to be asked.
void findKeys(benchmark::State& st, bool edges)
{
    Fixture* f = fixture(st);
    if (!f)
        return;
    Table table(f);
    TQZLTable& t = *table.t;
    const QStringList keys = searchKeys();
    int found = 0;
    int bof = 0;
    for (auto _ : st) {
        found = 0;
        for (const QString& k : keys) {
            found += t.FindKey({k}) ? 1 : 0;
            if (edges)
                bof += (t.Bof() ? 1 : 0) + (t.CanFetchMore() ? 0 : 1);
        }
    }
    benchmark::DoNotOptimize(bof);
    if (found != kSearches)
        st.SkipWithError("a key was not found");
    st.SetItemsProcessed(st.iterations() * kSearches);
    st.counters["us_per_search"] = benchmark::Counter(double(st.iterations()) * kSearches,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::kIs1000);
    label(st);
}
void BM_FindKey(benchmark::State& st) { findKeys(st, false); }
void BM_FindKeyThenEdges(benchmark::State& st) { findKeys(st, true); }
BENCHMARK(BM_FindKey)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindKeyThenEdges)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A table of 1,000,000 punches keyed by their instant, a second apart.
const QString kSelectPunches = QStringLiteral("SELECT Fecha, Operario, Tipo FROM dbo.FICHAJE ORDER BY Fecha ASC");
const QDateTime kFirstPunch(QDate(2024, 1, 1), QTime(6, 0));

QDateTime punch(int i) { return kFirstPunch.addSecs(i); }

// VOSKELT_BENCH_PUNCHES sets a smaller table for a quick run.
int punchRows()
{
    const int n = qEnvironmentVariableIntValue("VOSKELT_BENCH_PUNCHES");
    return n > 0 ? n : kRows;
}

struct PunchFixture : benchsupport::BenchDatabase {
    explicit PunchFixture(bool pg) : BenchDatabase(pg, QStringLiteral("BENCHKTF"))
    {
        c->exec(QStringLiteral("CREATE TABLE dbo.FICHAJE (Fecha DATETIME NOT NULL, Operario INTEGER NULL, "
                               "Tipo VARCHAR(1) NULL, CONSTRAINT FICHAJE_Clave1 PRIMARY KEY (Fecha))"));
        constexpr int kBatch = 500;
        QStringList marks;
        for (int j = 0; j < kBatch; ++j)
            marks << QStringLiteral("(?, ?, ?)");
        const QString insert =
            QStringLiteral("INSERT INTO FICHAJE (Fecha, Operario, Tipo) VALUES ") + marks.join(QStringLiteral(", "));
        c->beginTransaction();
        for (int i = 0; i < punchRows(); i += kBatch) {
            QVariantList params;
            params.reserve(3 * kBatch);
            for (int j = i; j < i + kBatch; ++j)
                params << punch(j) << j % 500 << QStringLiteral("E");
            c->exec(insert, params);
        }
        c->commit();
    }
};

PunchFixture* punchFixture(benchmark::State& st) { return benchsupport::fixtureFor<PunchFixture>(st); }

// The punches as a keyed table, connected as the program connects: its date
// literals written in the form the connection reads them.
struct PunchTable {
    TQZLDatabase conn;
    QObject owner;
    TQZLTable* t;
    explicit PunchTable(PunchFixture* f)
    {
        conn.SetConnectionString(f->connectionString);
        conn.SetFormatoFechaSQL(QStringLiteral("mm/dd/yyyy"));
        conn.Open();
        t = new TQZLTable(&owner);
        t->SetConnection(&conn);
        t->SetTableName(QStringLiteral("dbo.FICHAJE"));
        t->Loaded();
        t->Open();
    }
};

void BM_PunchesPlainQuery(benchmark::State& st)
{
    PunchFixture* f = punchFixture(st);
    if (!f)
        return;
    for (auto _ : st) {
        db::Result r = f->c->exec(kSelectPunches);
        benchmark::DoNotOptimize(r.rows.size());
    }
    st.SetItemsProcessed(st.iterations() * punchRows());
    label(st);
}
BENCHMARK(BM_PunchesPlainQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void punchWalk(benchmark::State& st, bool backwards)
{
    PunchFixture* f = punchFixture(st);
    if (!f)
        return;
    PunchTable table(f);
    TQZLTable* t = table.t;
    TField* operario = t->FieldByName(QStringLiteral("Operario"));
    int rows = 0;
    for (auto _ : st) {
        backwards ? t->Last() : t->First();
        qint64 sum = 0;
        rows = 0;
        while (!(backwards ? t->Bof() : t->Eof())) {
            sum += operario->AsInteger();
            ++rows;
            backwards ? t->Prior() : t->Next();
        }
        benchmark::DoNotOptimize(sum);
    }
    if (rows != punchRows())
        st.SkipWithError("the walk did not see every row once");
    st.SetItemsProcessed(st.iterations() * punchRows());
    label(st);
}
void BM_PunchesWalkFirstToLast(benchmark::State& st) { punchWalk(st, false); }
void BM_PunchesWalkLastToFirst(benchmark::State& st) { punchWalk(st, true); }
BENCHMARK(BM_PunchesWalkFirstToLast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PunchesWalkLastToFirst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PunchesFindKey(benchmark::State& st)
{
    PunchFixture* f = punchFixture(st);
    if (!f)
        return;
    PunchTable table(f);
    TQZLTable* t = table.t;
    QRandomGenerator rnd(42);
    QList<QDateTime> keys;
    for (int i = 0; i < kSearches; ++i)
        keys << punch(int(rnd.bounded(punchRows())));
    int found = 0;
    for (auto _ : st) {
        found = 0;
        for (const QDateTime& k : keys)
            found += t->FindKey({k}) ? 1 : 0;
    }
    if (found != kSearches)
        st.SkipWithError("a key was not found");
    st.SetItemsProcessed(st.iterations() * kSearches);
    st.counters["us_per_search"] = benchmark::Counter(double(st.iterations()) * kSearches,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::kIs1000);
    label(st);
}
BENCHMARK(BM_PunchesFindKey)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN()
