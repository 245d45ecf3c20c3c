// Translation (cached and uncached) and 100,000 single-row UPDATEs by key,
// through the layer and through a raw Qt SQL loop, on both backends.
#include "platform/db/Connection.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/TranslationCache.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kStatement = QStringLiteral(
    "SELECT TOP 50 CodigoOperario,Nombre,Importe FROM dbo.OPERARIO WITH (NOLOCK) WHERE ((CodigoOperario > '0050')) "
    "AND (ISNULL(Nombre, '') + 'x' <> 'x') ORDER BY CodigoOperario ASC");

QString pgString(const QString& db)
{
    return QStringLiteral("Provider=PostgreSQL;User ID=%1;Password=%2;Data Source=%3:%4/%5;Initial Catalog=%6")
        .arg(qEnvironmentVariable("VOSKELT_PG_USER"), qEnvironmentVariable("VOSKELT_PG_PASSWORD"),
             qEnvironmentVariable("VOSKELT_PG_HOST"), qEnvironmentVariable("VOSKELT_PG_PORT"),
             qEnvironmentVariable("VOSKELT_PG_DATABASE"), db);
}

bool havePg() { return !qEnvironmentVariable("VOSKELT_PG_PORT").isEmpty(); }

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> c;
    QString name;
    explicit Fixture(bool pg)
    {
        name = QStringLiteral("BENCH%1").arg(QCoreApplication::applicationPid());
        const QString base = pg ? pgString(QString()) : QStringLiteral("Provider=SQLite;Data Source=%1;Initial Catalog=").arg(dir.path());
        auto m = db::Connection::open(base + QStringLiteral("master"));
        try { m->exec(QStringLiteral("DROP DATABASE ") + name); } catch (...) {}
        m->exec(QStringLiteral("CREATE DATABASE ") + name);
        c = db::Connection::open(base + name);
        c->exec(QStringLiteral("CREATE TABLE dbo.OPERARIO (CodigoOperario INTEGER DEFAULT 0, Nombre VARCHAR(40) DEFAULT '' "
                               "NULL, Importe DECIMAL(28,8) DEFAULT 0 NULL, CONSTRAINT OPERARIO_Clave1 PRIMARY KEY (CodigoOperario))"));
        c->beginTransaction();
        for (int i = 0; i < 1000; ++i)
            c->exec(QStringLiteral("INSERT INTO OPERARIO (CodigoOperario, Nombre) VALUES (?, ?)"), {i, QStringLiteral("N%1").arg(i)});
        c->commit();
    }
    ~Fixture()
    {
        c.reset();
    }
};

void BM_TranslateUncached(benchmark::State& st)
{
    db::TranslateContext ctx;
    ctx.dialect = st.range(0) ? db::Dialect::PostgreSQL : db::Dialect::SQLite;
    ctx.database = QStringLiteral("KDAT1");
    for (auto _ : st)
        benchmark::DoNotOptimize(db::TranslateSql(kStatement, ctx));
}
BENCHMARK(BM_TranslateUncached)->Arg(0)->Arg(1);

void BM_TranslateCached(benchmark::State& st)
{
    db::TranslateContext ctx;
    ctx.database = QStringLiteral("KDAT1");
    db::TranslationCache cache;
    cache.get(kStatement, ctx);
    for (auto _ : st)
        benchmark::DoNotOptimize(cache.get(kStatement, ctx));
}
BENCHMARK(BM_TranslateCached);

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

constexpr int kUpdates = 100000;

void layerUpdates(benchmark::State& st, bool pg, bool transaction)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    Fixture f(pg);
    for (auto _ : st) {
        if (transaction)
            f.c->beginTransaction();
        for (int i = 0; i < kUpdates; ++i)
            f.c->exec(QStringLiteral("UPDATE OPERARIO SET Importe = ? WHERE CodigoOperario = ?"), {double(i), i % 1000});
        if (transaction)
            f.c->commit();
    }
    st.SetItemsProcessed(st.iterations() * kUpdates);
}

void rawUpdates(benchmark::State& st, bool pg, bool transaction)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    Fixture f(pg);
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
            d.setDatabaseName(QDir(f.dir.path()).filePath(f.name + QStringLiteral(".db")));
        }
        d.open();
        QSqlQuery q(d);
        q.prepare(pg ? QStringLiteral("UPDATE %1.operario SET importe = ? WHERE codigooperario = ?").arg(f.name.toLower())
                     : QStringLiteral("UPDATE OPERARIO SET Importe = ? WHERE CodigoOperario = ?"));
        for (auto _ : st) {
            if (transaction)
                d.transaction();
            for (int i = 0; i < kUpdates; ++i) {
                q.bindValue(0, double(i));
                q.bindValue(1, i % 1000);
                q.exec();
            }
            if (transaction)
                d.commit();
        }
    }
    QSqlDatabase::removeDatabase(cn);
    st.SetItemsProcessed(st.iterations() * kUpdates);
}

void BM_UpdateLayer_SQLite_Autocommit(benchmark::State& s) { layerUpdates(s, false, false); }
void BM_UpdateRawQt_SQLite_Autocommit(benchmark::State& s) { rawUpdates(s, false, false); }
void BM_UpdateLayer_SQLite_Transaction(benchmark::State& s) { layerUpdates(s, false, true); }
void BM_UpdateRawQt_SQLite_Transaction(benchmark::State& s) { rawUpdates(s, false, true); }
void BM_UpdateLayer_PostgreSQL_Autocommit(benchmark::State& s) { layerUpdates(s, true, false); }
void BM_UpdateRawQt_PostgreSQL_Autocommit(benchmark::State& s) { rawUpdates(s, true, false); }
void BM_UpdateLayer_PostgreSQL_Transaction(benchmark::State& s) { layerUpdates(s, true, true); }
void BM_UpdateRawQt_PostgreSQL_Transaction(benchmark::State& s) { rawUpdates(s, true, true); }
BENCHMARK(BM_UpdateLayer_SQLite_Autocommit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRawQt_SQLite_Autocommit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLayer_SQLite_Transaction)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRawQt_SQLite_Transaction)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLayer_PostgreSQL_Autocommit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRawQt_PostgreSQL_Autocommit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateLayer_PostgreSQL_Transaction)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRawQt_PostgreSQL_Transaction)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

VOSKELT_BENCHMARK_MAIN()
