// The cost of exact decimals: SUM of 1,000,000 DECIMAL(19,2) amounts through
// the layer (exact: SQLite's decimal sum over the stored doubles, PostgreSQL's
// numeric) against the backend's plain double sum of the same amounts run
// natively through Qt SQL, in one run; the counter "ratio" is exact / double.
#include "platform/db/Connection.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000000;

struct Amounts {
    benchsupport::BenchDatabase db;
    bool pg;
    explicit Amounts(bool postgres) : db(postgres, QStringLiteral("BENCHDEC")), pg(postgres)
    {
        auto& c = *db.c;
        c.exec(QStringLiteral("CREATE TABLE DIGITOS (D INT NOT NULL PRIMARY KEY)"));
        for (int d = 0; d < 10; ++d)
            c.exec(QStringLiteral("INSERT INTO DIGITOS (D) VALUES (%1)").arg(d));
        c.exec(QStringLiteral("CREATE TABLE IMPORTES (Id INT NOT NULL PRIMARY KEY, Importe DECIMAL(19,2) NULL, "
                              "Valor FLOAT NULL)"));
        // amounts of 0.01 to 99.99: a sum of doubles drifts, an exact one not
        c.beginTransaction();
        c.exec(QStringLiteral(
            "INSERT INTO IMPORTES (Id, Importe, Valor) SELECT N, (N % 10000) / 100.0, (N % 10000) / 100.0 FROM "
            "(SELECT A.D * 100000 + B.D * 10000 + C.D * 1000 + E.D * 100 + F.D * 10 + G.D AS N FROM DIGITOS A, "
            "DIGITOS B, DIGITOS C, DIGITOS E, DIGITOS F, DIGITOS G) X"));
        c.commit();
    }
};

// The same sum, natively: SQLite's sum() of the stored doubles, PostgreSQL's
// sum() of a double precision column.
class NativeSum {
public:
    explicit NativeSum(const Amounts& a) : m_name(QStringLiteral("decimals_raw"))
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(a.pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), m_name);
        if (a.pg) {
            d.setHostName(qEnvironmentVariable("VOSKELT_PG_HOST"));
            d.setPort(qEnvironmentVariable("VOSKELT_PG_PORT").toInt());
            d.setDatabaseName(qEnvironmentVariable("VOSKELT_PG_DATABASE"));
            d.setUserName(qEnvironmentVariable("VOSKELT_PG_USER"));
            d.setPassword(qEnvironmentVariable("VOSKELT_PG_PASSWORD"));
            m_sql = QStringLiteral("SELECT sum(valor) FROM %1.importes").arg(a.db.name.toLower());
        } else {
            d.setDatabaseName(QDir(a.db.dir.path()).filePath(a.db.name + QStringLiteral(".db")));
            m_sql = QStringLiteral("SELECT sum(Importe) FROM IMPORTES");
        }
        d.open();
    }
    ~NativeSum() { QSqlDatabase::removeDatabase(m_name); }
    double run() const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.exec(m_sql);
        return q.next() ? q.value(0).toDouble() : 0;
    }

private:
    QString m_name;
    QString m_sql;
};

void BM_SumOfAMillionAmounts(benchmark::State& st)
{
    Amounts* a = benchsupport::fixtureFor<Amounts>(st);
    if (!a)
        return;
    benchsupport::label(st);
    double exactNs = 0, doubleNs = 0, exact = 0, plain = 0;
    {
        NativeSum native(*a);
        for (auto _ : st) {
            QElapsedTimer t;
            t.start();
            exact = a->db.c->exec(QStringLiteral("SELECT SUM(Importe) FROM IMPORTES")).rows.value(0).value(0).toDouble();
            exactNs += double(t.nsecsElapsed());
            t.restart();
            plain = native.run();
            doubleNs += double(t.nsecsElapsed());
        }
    }
    const double n = double(st.iterations());
    st.counters["exact_ms"] = exactNs / n / 1e6;
    st.counters["double_ms"] = doubleNs / n / 1e6;
    st.counters["ratio"] = doubleNs > 0 ? exactNs / doubleNs : 0;
    st.counters["exact_error"] = exact - 49995000.0;  // 100 × (0.00 + ... + 99.99)
    st.counters["double_error"] = plain - 49995000.0;
    st.SetItemsProcessed(st.iterations() * 2 * kRows);
}
BENCHMARK(BM_SumOfAMillionAmounts)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN();
