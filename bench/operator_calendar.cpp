// A year of own calendar generated for 100 employees in a company whose
// CALENOPE already holds 1,000,000 rows of other operators, against one that
// holds 10,000: the generation reads each employee's range by key, so the
// ratio stays near 1. Both backends.
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/CalendarioOperario.h"
#include "platform/core/Seam.h"
#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// Employees 1 to 100 get the generated year. The filler rows belong to operators from 1001 up, so
// the two sets of codes stay apart as long as this is at most 1000.
constexpr int kOperarios = 100;

class Nominas : public ProgramaEnEjecucion {
public:
    QString NombreArchivo() override { return QStringLiteral("BRAQUEN.EXE"); }
};

// Members are initialised in the order declared, so p is built before c reads fGENEINIC. The
// connection in c is borrowed from there and is not deleted here.
struct Empresa {
    Program p;
    TModuloDatos modulo;
    db::Connection* c;
    Empresa(bool pg, int existentes) : p(pg), c(fGENEINIC->Database->Handle())
    {
        // Touching the tables creates them.
        for (const char* t : {"CALENOPE", "CALENDAR", "HCONTRAT", "BAJA", "TSUBSDIO"})
            TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t),
                                               QStringLiteral("Database"), QStringLiteral("Silenciosa"));
        // The name is spliced into the SQL between double quotes, where PostgreSQL keeps the case
        // as written; hence the lower-case form in that branch.
        const QString base = fGENEINIC->Database->DatabaseName();
        // Row i goes to operator 1001 + i / 500 on day i % 500 from 1 January 2000. With 10,000
        // rows, i runs from 0 to 9999: operators 1001 to 1020, each with dates up to 14 May 2001.
        const QString n = QString::number(existentes);
        // Other operators (1001 on), 500 days each.
        if (pg)
            c->execNative(QStringLiteral("INSERT INTO \"") + base.toLower() +
                              QStringLiteral("\".calenope (codigooperario, fecha, esdiatrabajado) SELECT 1001 + i / 500, "
                                             "timestamp '2000-01-01' + (i % 500) * interval '1 day', 'SI' FROM "
                                             "generate_series(0, ") + n + QStringLiteral(" - 1) i"),
                          {});
        else
            c->execNative(QStringLiteral("INSERT INTO \"") + base +
                              QStringLiteral("\".CALENOPE (CodigoOperario, Fecha, EsDiaTrabajado) WITH RECURSIVE n(i) AS "
                                             "(SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") + n +
                              QStringLiteral(" - 1) SELECT 1001 + i / 500, datetime('2000-01-01', '+' || (i % 500) || "
                                             "' days'), 'SI' FROM n"),
                          {});
        // One transaction holds all the contracts, so they cost one commit rather than one for
        // each employee. Each contract starts in 2020, before the year that is generated.
        c->beginTransaction();
        for (int o = 1; o <= kOperarios; ++o)
            c->exec(QStringLiteral("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, FechaInicioContrato) VALUES "
                                   "(%1, 1, '2020-01-01')")
                        .arg(o));
        c->commit();
    }
};

void calendario(benchmark::State& st, bool pg, int existentes)
{
    // Checked before anything is built, so that without a server the PostgreSQL runs are reported
    // as skipped and the SQLite ones still count.
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    // Declared before the seam that refers to it, so it outlives the seam when the function
    // returns.
    Nominas programa;
    ScopedSeam<ProgramaEnEjecucion> seam(programa);
    for (auto _ : st) {
        // Filling the tables can take a million inserts, so it is kept out of the measured time.
        st.PauseTiming();
        Empresa e(pg, existentes);
        calendarioop::Generador g;
        g.CodigoCalendario = 1;
        st.ResumeTiming();
        // 2024 is a leap year: 366 days for each of 100 employees, 36,600 days in all, whatever
        // the size of the table.
        for (int o = 1; o <= kOperarios; ++o)
            if (!g.GeneraCalendarioOperario(o, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("Alta"))) {
                st.SkipWithError("the generation failed");
                return;
            }
    }
    st.counters["employees"] = kOperarios;
    st.counters["existing"] = existentes;
}

void BM_Calendario10000_SQLite(benchmark::State& st) { calendario(st, false, 10000); }
void BM_Calendario1000000_SQLite(benchmark::State& st) { calendario(st, false, 1000000); }
void BM_Calendario10000_PostgreSQL(benchmark::State& st) { calendario(st, true, 10000); }
void BM_Calendario1000000_PostgreSQL(benchmark::State& st) { calendario(st, true, 1000000); }
// The single iteration is fixed because the library would otherwise repeat the loop until enough
// time was measured, and every pass fills a new Empresa first.
BENCHMARK(BM_Calendario10000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calendario1000000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calendario10000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calendario1000000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
