// The database layer against the raw ways of each backend, in one run:
// translation (uncached, and cached over the program's real mix of statement
// texts) and single-row UPDATEs of distinct rows by key, autocommit and in one
// transaction, through the layer (parameters, and key values written into the
// text as the program writes them; one at a time and in batches of 1,000),
// raw Qt, libpq (prepared; pipelined in one transaction) and sqlite3's C API.
//
// VOSKELT_BENCH_UPDATES sets the number of UPDATEs (and rows), 100,000 by
// default. SQLite in autocommit runs a fiftieth of them: each commit waits for
// the disk to flush its log (synchronous FULL), a few milliseconds here, so
// that figure is the disk's whatever the layer does.
#include "platform/db/Connection.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/TranslationCache.h"
#include "bench/BenchSupport.h"
#include "bench/RawBaselines.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;

const QString kStatement = QStringLiteral(
    "SELECT TOP 50 CodigoOperario,Nombre,Importe FROM dbo.OPERARIO WITH (NOLOCK) WHERE ((CodigoOperario > '0050')) "
    "AND (ISNULL(Nombre, '') + 'x' <> 'x') ORDER BY CodigoOperario ASC");

int updates()
{
    static const int n = [] {
        const int v = qEnvironmentVariableIntValue("VOSKELT_BENCH_UPDATES");
        return v > 0 ? v : 100000;
    }();
    return n;
}

int updates(benchmark::State& st)
{
    const bool sqliteAutocommit = st.range(0) == 0 && st.range(1) == 0;
    return sqliteAutocommit ? std::max(1, updates() / 50) : updates();
}

// A fresh database per benchmark with one OPERARIO row per UPDATE.
struct Fixture : benchsupport::BenchDatabase {
    explicit Fixture(bool pg) : BenchDatabase(pg, QStringLiteral("BENCHUPD"))
    {
        c->exec(QStringLiteral("CREATE TABLE dbo.OPERARIO (CodigoOperario INTEGER DEFAULT 0, Nombre VARCHAR(40) DEFAULT '' "
                               "NULL, Importe DECIMAL(28,8) DEFAULT 0 NULL, CONSTRAINT OPERARIO_Clave1 PRIMARY KEY "
                               "(CodigoOperario))"));
        constexpr int kBatch = 500;
        QStringList marks;
        for (int j = 0; j < kBatch; ++j)
            marks << QStringLiteral("(?, ?)");
        const QString insert =
            QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES ") + marks.join(QStringLiteral(", "));
        c->beginTransaction();
        for (int i = 0; i < updates(); i += kBatch) {
            QVariantList params;
            for (int j = i; j < i + kBatch; ++j)
                params << j << QStringLiteral("N%1").arg(j);
            c->exec(insert, params);
        }
        c->commit();
    }
    QString pgTable() const { return name.toLower() + QStringLiteral(".operario"); }
};

// The program's mix of statement texts: every statement the data module's
// tests ran, in order (bench/statement_mix.txt, one a line).
const QStringList& statementMix()
{
    static const QStringList mix = [] {
        QFile f(testsupport::sourceDir() + QStringLiteral("/bench/statement_mix.txt"));
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    out << QString::fromUtf8(line);
        return out;
    }();
    return mix;
}

void BM_TranslateUncached(benchmark::State& st)
{
    db::TranslateContext ctx;
    ctx.dialect = st.range(0) ? db::Dialect::PostgreSQL : db::Dialect::SQLite;
    ctx.database = QStringLiteral("KDAT1");
    for (auto _ : st)
        benchmark::DoNotOptimize(db::TranslateSql(kStatement, ctx));
}
BENCHMARK(BM_TranslateUncached)->Arg(0)->Arg(1);

// The mix through one cache, as a connection's statements go: the first pass
// fills it, the timed passes are what the program pays from then on. Texts the
// translator refuses cost their attempt and count too.
void BM_TranslateCachedMix(benchmark::State& st)
{
    const QStringList& mix = statementMix();
    if (mix.isEmpty()) {
        st.SkipWithError("bench/statement_mix.txt not found");
        return;
    }
    db::TranslateContext ctx;
    ctx.dialect = st.range(0) ? db::Dialect::PostgreSQL : db::Dialect::SQLite;
    ctx.database = QStringLiteral("KDAT1");
    db::TranslationCache cache;
    auto pass = [&] {
        for (const QString& s : mix) {
            try {
                benchmark::DoNotOptimize(cache.get(s, ctx));
            } catch (...) {
            }
        }
    };
    pass();
    for (auto _ : st)
        pass();
    st.SetItemsProcessed(st.iterations() * mix.size());
    st.counters["ns_per_statement"] = benchmark::Counter(double(st.iterations()) * mix.size(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                         benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TranslateCachedMix)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a block read of the keyed table costs: the same statement with another
// key each time (one shape, new literals).
void BM_TranslateSameShapeNewLiterals(benchmark::State& st)
{
    db::TranslateContext ctx;
    ctx.database = QStringLiteral("KDAT1");
    db::TranslationCache cache;
    int key = 0;
    for (auto _ : st) {
        const QString sql = QString(kStatement).replace(QStringLiteral("'0050'"),
                                                        QStringLiteral("'%1'").arg(++key, 7, 10, QLatin1Char('0')));
        benchmark::DoNotOptimize(cache.get(sql, ctx));
    }
}
BENCHMARK(BM_TranslateSameShapeNewLiterals);

// ------------------------------------------------------------ UPDATEs

enum Mode { Autocommit = 0, Transaction = 1 };

bool skipped(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

void finish(benchmark::State& st, bool pg, bool transaction, qint64 changed)
{
    if (changed != st.iterations() * updates(st))
        st.SkipWithError("an UPDATE did not change its row");
    st.SetItemsProcessed(st.iterations() * updates(st));
    st.SetLabel(std::string(pg ? "PostgreSQL" : "SQLite") + (transaction ? " transaction" : " autocommit"));
}

// Through the layer; literals: the key and the amount written into the text.
void layerUpdates(benchmark::State& st, bool literals)
{
    const bool pg = st.range(0) != 0, transaction = st.range(1) == Transaction;
    if (skipped(st, pg))
        return;
    Fixture f(pg);
    qint64 changed = 0;
    for (auto _ : st) {
        if (transaction)
            f.c->beginTransaction();
        for (int i = 0; i < updates(st); ++i) {
            if (literals)
                changed += f.c->exec(QStringLiteral("UPDATE OPERARIO SET Importe = %1.5 WHERE CodigoOperario = %2")
                                         .arg(i)
                                         .arg(i))
                               .rowsAffected;
            else
                changed += f.c->exec(QStringLiteral("UPDATE OPERARIO SET Importe = ? WHERE CodigoOperario = ?"),
                                     {i + 0.5, i})
                               .rowsAffected;
        }
        if (transaction)
            f.c->commit();
    }
    finish(st, pg, transaction, changed);
}
void BM_UpdateLayer(benchmark::State& st) { layerUpdates(st, false); }
void BM_UpdateLayerLiterals(benchmark::State& st) { layerUpdates(st, true); }

// Through the layer's batches of 1,000 statements (Connection::execBatch): in
// autocommit each batch is its own transaction.
void layerBatchUpdates(benchmark::State& st, bool literals)
{
    const bool pg = st.range(0) != 0, transaction = st.range(1) == Transaction;
    if (skipped(st, pg))
        return;
    Fixture f(pg);
    constexpr int kBatch = 1000;
    qint64 changed = 0;
    QList<db::BatchStatement> batch;
    batch.reserve(kBatch);
    for (auto _ : st) {
        if (transaction)
            f.c->beginTransaction();
        const int n = updates(st);
        for (int i = 0; i < n; ++i) {
            if (literals)
                batch.append({QStringLiteral("UPDATE OPERARIO SET Importe = %1.5 WHERE CodigoOperario = %2").arg(i).arg(i),
                              {}});
            else
                batch.append({QStringLiteral("UPDATE OPERARIO SET Importe = ? WHERE CodigoOperario = ?"), {i + 0.5, i}});
            if (batch.size() == kBatch || i + 1 == n) {
                for (const db::Result& r : f.c->execBatch(batch))
                    changed += r.rowsAffected;
                batch.clear();
            }
        }
        if (transaction)
            f.c->commit();
    }
    finish(st, pg, transaction, changed);
}
void BM_UpdateLayerBatch(benchmark::State& st) { layerBatchUpdates(st, false); }
void BM_UpdateLayerBatchLiterals(benchmark::State& st) { layerBatchUpdates(st, true); }

void BM_UpdateRawQt(benchmark::State& st)
{
    const bool pg = st.range(0) != 0, transaction = st.range(1) == Transaction;
    if (skipped(st, pg))
        return;
    Fixture f(pg);
    qint64 changed = 0;
    const QString cn = QStringLiteral("raw");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), cn);
        if (pg) {
            d.setHostName(qEnvironmentVariable("VOSKELT_PG_HOST"));
            d.setPort(qEnvironmentVariable("VOSKELT_PG_PORT").toInt());
            d.setDatabaseName(qEnvironmentVariable("VOSKELT_PG_DATABASE"));
            d.setUserName(qEnvironmentVariable("VOSKELT_PG_USER"));
            d.setPassword(qEnvironmentVariable("VOSKELT_PG_PASSWORD"));
        } else {
            d.setDatabaseName(benchsupport::sqliteFile(f.dir.path(), f.name));
        }
        d.open();
        QSqlQuery q(d);
        q.prepare(pg ? QStringLiteral("UPDATE %1 SET importe = ? WHERE codigooperario = ?").arg(f.pgTable())
                     : QStringLiteral("UPDATE OPERARIO SET Importe = ? WHERE CodigoOperario = ?"));
        for (auto _ : st) {
            if (transaction)
                d.transaction();
            for (int i = 0; i < updates(st); ++i) {
                q.bindValue(0, i + 0.5);
                q.bindValue(1, i);
                q.exec();
                changed += q.numRowsAffected();
            }
            if (transaction)
                d.commit();
        }
    }
    QSqlDatabase::removeDatabase(cn);
    finish(st, pg, transaction, changed);
}

// libpq, one prepared statement executed per row.
void BM_UpdateRawLibpq(benchmark::State& st)
{
    const bool transaction = st.range(1) == Transaction;
    if (skipped(st, true))
        return;
    Fixture f(true);
    benchsupport::RawPg pg;
    pg.prepare("upd", QStringLiteral("UPDATE %1 SET importe = $1 WHERE codigooperario = $2").arg(f.pgTable()).toUtf8(), 2);
    qint64 changed = 0;
    for (auto _ : st) {
        if (transaction)
            pg.exec("BEGIN");
        for (int i = 0; i < updates(st); ++i) {
            const QByteArray a = QByteArray::number(i + 0.5), k = QByteArray::number(i);
            const char* values[2] = {a.constData(), k.constData()};
            PGresult* r = PQexecPrepared(pg.conn(), "upd", 2, values, nullptr, nullptr, 0);
            benchsupport::RawPg::check(r);
            changed += atoll(PQcmdTuples(r));
            PQclear(r);
        }
        if (transaction)
            pg.exec("COMMIT");
    }
    finish(st, true, transaction, changed);
}

// libpq's pipeline mode in one transaction: statements sent without waiting,
// a sync (and the results read) every 1,000.
void BM_UpdateRawLibpqPipeline(benchmark::State& st)
{
    if (skipped(st, true))
        return;
    Fixture f(true);
    benchsupport::RawPg pg;
    pg.prepare("upd", QStringLiteral("UPDATE %1 SET importe = $1 WHERE codigooperario = $2").arg(f.pgTable()).toUtf8(), 2);
    qint64 changed = 0;
    auto drain = [&] {
        for (;;) {
            PGresult* r = PQgetResult(pg.conn());
            if (!r)
                continue;  // the end of one statement's results
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            benchsupport::RawPg::check(r);
            changed += atoll(PQcmdTuples(r));
            PQclear(r);
            if (sync)
                return;
        }
    };
    for (auto _ : st) {
        pg.exec("BEGIN");
        PQenterPipelineMode(pg.conn());
        int pending = 0;
        for (int i = 0; i < updates(st); ++i) {
            const QByteArray a = QByteArray::number(i + 0.5), k = QByteArray::number(i);
            const char* values[2] = {a.constData(), k.constData()};
            PQsendQueryPrepared(pg.conn(), "upd", 2, values, nullptr, nullptr, 0);
            if (++pending == 1000 || i + 1 == updates(st)) {
                PQpipelineSync(pg.conn());
                drain();
                pending = 0;
            }
        }
        PQexitPipelineMode(pg.conn());
        pg.exec("COMMIT");
    }
    finish(st, true, true, changed);
}

// sqlite3's C API on the layer's database file.
void BM_UpdateRawSqlite(benchmark::State& st)
{
    const bool transaction = st.range(1) == Transaction;
    Fixture f(false);
    f.c.reset();  // the file to itself: no second writer waiting
    benchsupport::RawSqlite lite(benchsupport::sqliteFile(f.dir.path(), f.name));
    sqlite3_stmt* s = lite.prepare("UPDATE OPERARIO SET Importe = ?1 WHERE CodigoOperario = ?2");
    qint64 changed = 0;
    for (auto _ : st) {
        if (transaction)
            lite.exec("BEGIN");
        for (int i = 0; i < updates(st); ++i) {
            sqlite3_bind_double(s, 1, i + 0.5);
            sqlite3_bind_int64(s, 2, i);
            if (sqlite3_step(s) != SQLITE_DONE)
                st.SkipWithError(sqlite3_errmsg(lite.db()));
            changed += sqlite3_changes(lite.db());
            sqlite3_reset(s);
        }
        if (transaction)
            lite.exec("COMMIT");
    }
    sqlite3_finalize(s);
    finish(st, false, transaction, changed);
}

void bothBackends(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"pg", "tx"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_UpdateLayer)->Apply(bothBackends);
BENCHMARK(BM_UpdateLayerLiterals)->Apply(bothBackends);
BENCHMARK(BM_UpdateLayerBatch)->Apply(bothBackends);
BENCHMARK(BM_UpdateLayerBatchLiterals)->Apply(bothBackends);
BENCHMARK(BM_UpdateRawQt)->Apply(bothBackends);
BENCHMARK(BM_UpdateRawSqlite)->ArgNames({"pg", "tx"})->Args({0, 0})->Args({0, 1})->Iterations(1)->Unit(
    benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateRawLibpq)->ArgNames({"pg", "tx"})->Args({1, 0})->Args({1, 1})->Iterations(1)->Unit(
    benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateRawLibpqPipeline)->ArgNames({"pg", "tx"})->Args({1, 1})->Iterations(1)->Unit(
    benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN()
