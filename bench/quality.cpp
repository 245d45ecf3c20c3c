// The category of a supplier with 500 receipts (1,000 lines, half of the
// receipts inspected line by line, a quarter as a whole), with no other
// inspection reports and with 1,000,000 reports of other receipts and orders
// in INSPECC: the second should stay within twice the first.
// VOSKELT_BENCH_INFORMES asks for another number of other reports.
#include "bench/BenchProgram.h"
#include "production/TMDCalidad.h"

#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// A value that is not a number reads as 0, and categoria then adds no other reports at all.
const int kOtros = qEnvironmentVariableIsSet("VOSKELT_BENCH_INFORMES") ? qEnvironmentVariableIntValue("VOSKELT_BENCH_INFORMES")
                                                                        : 1000000;

// Holds supplier 5 with its receipts and reports, the same in all four benchmarks; llenar adds
// only rows that do not belong to it. p comes first so that the program exists before the modules
// and before c is fetched.
struct Calidad {
    Program p;
    TModuloDatos modulo;
    TMDCalidad cal;
    db::Connection* c;
    explicit Calidad(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        // Has the three tables made from their SELECT texts before the raw inserts below need
        // them.
        for (const char* t : {"ENTRADA", "LENTRADA", "INSPECC"})
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t), QString());
        // One transaction for the 1,875 rows of the set-up, which avoids a commit for each.
        c->beginTransaction();
        // Ends at 375 reports used, far below the 10,001 where the numbers of llenar begin.
        int informe = 1;
        for (int r = 1; r <= 500; ++r) {
            c->exec(QStringLiteral("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor, Fecha) VALUES (%1, 5, "
                                   "'2026-03-01 00:00:00')")
                        .arg(r));
            for (int l = 1; l <= 2; ++l)
                c->exec(QStringLiteral("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES "
                                       "(%1, %2, 'A', 10)")
                            .arg(r)
                            .arg(l));
            if (r % 2 == 0)
                c->exec(QStringLiteral("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PuntosDemerito) VALUES "
                                       "(%1, '%2/1', %3)")
                            .arg(informe++)
                            .arg(r)
                            .arg(r % 7));
            else if (r % 4 == 1)
                c->exec(QStringLiteral("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PuntosDemerito) VALUES "
                                       "(%1, '%2', %3)")
                            .arg(informe++)
                            .arg(r)
                            .arg(r % 5));
        }
        c->commit();
    }
    // n reports of other receipts' lines and of order operations, by one
    // INSERT ... SELECT over a table of digits.
    void llenar(int n)
    {
        c->exec("CREATE TABLE BDIGITO (d INTEGER)");
        for (int d = 0; d < 10; ++d)
            c->exec(QStringLiteral("INSERT INTO BDIGITO (d) VALUES (%1)").arg(d));
        QString numeros = "(SELECT a.d";
        QString desde = " FROM BDIGITO a";
        int digitos = 1;
        // One more copy of the digits per power of ten below n: 1,000,000 takes six copies, which
        // count exactly from 1 to 1,000,000.
        for (int m = 10; m < n; m *= 10, ++digitos) {
            const QChar t = QChar('a' + digitos);
            numeros += QStringLiteral(" + %1 * %2.d").arg(m).arg(t);
            desde += QStringLiteral(", BDIGITO %1").arg(t);
        }
        // The series may run past n, so the insert cuts it with WHERE i <= n. In that insert an
        // even i makes a receipt line and an odd one an order operation: 10 becomes '1002/3' and
        // 11 becomes 'OF:2/10'. Receipts from 1,000 up cannot match the supplier's 1 to 500.
        const QString serie = numeros + " + 1 AS i" + desde + ") n";
        // Half are lines of receipts 1,000 and up, half operations of orders.
        c->exec("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, PuntosDemerito, Estado) SELECT i + 10000, "
                "CASE WHEN i - (i / 2) * 2 = 0 THEN CAST(i / 4 + 1000 AS VARCHAR(20)) + '/' + CAST(i - (i / 4) * 4 + 1 AS "
                "VARCHAR(20)) ELSE 'OF:' + CAST(i / 4 AS VARCHAR(20)) + '/10' END, 3, 'Terminado' FROM " +
                serie + " WHERE i <= " + QString::number(n));
        c->exec("DROP TABLE BDIGITO");
    }
};

void categoria(benchmark::State& st, bool pg, int otros)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    Calidad q(pg);
    // With 0 the table keeps just the supplier's own 375 reports, the base that the big run is
    // compared with.
    if (otros > 0)
        q.llenar(otros);
    // Counted in the database and not taken from otros, so the "reports" counter shows what is
    // really there: 1,000,375 with the default size.
    const QString total = TModuloDatos::EjecutarSentenciaSQL("SELECT COUNT(*) FROM INSPECC", "Database");
    double iqs = 0;
    // Once before timing: the statements' translations and plans are made.
    q.cal.CategoriaProveedor(5, TDateTime(46000), TDateTime(47000), iqs);
    for (auto _ : st) {
        // The dates are day numbers counted from 1899-12-30: 46000 is 9 December 2025 and 47000 is
        // 4 September 2028, so the receipts of 1 March 2026 fall inside.
        const QString cat = q.cal.CategoriaProveedor(5, TDateTime(46000), TDateTime(47000), iqs);
        benchmark::DoNotOptimize(cat);
    }
    st.counters["reports"] = total.toDouble();
    // The value from the last call. It should be equal with and without the other reports, since
    // none of them concerns this supplier's receipts.
    st.counters["IQS"] = iqs;
}

void BM_CategoriaProveedor_None_SQLite(benchmark::State& st) { categoria(st, false, 0); }
void BM_CategoriaProveedor_Others_SQLite(benchmark::State& st) { categoria(st, false, kOtros); }
void BM_CategoriaProveedor_None_PostgreSQL(benchmark::State& st) { categoria(st, true, 0); }
void BM_CategoriaProveedor_Others_PostgreSQL(benchmark::State& st) { categoria(st, true, kOtros); }
// Five passes over one database; the set-up is done once per benchmark, before the timed loop.
BENCHMARK(BM_CategoriaProveedor_None_SQLite)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoriaProveedor_Others_SQLite)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoriaProveedor_None_PostgreSQL)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoriaProveedor_Others_PostgreSQL)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
