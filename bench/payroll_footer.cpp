// The footer of one payslip recomputed in a company of 100,000 payslips
// against the same payslip in a company of 1,000: the footer reads its own
// payslip by key, so the ratio stays near 1. Both backends.
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/TMDNominas.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// A timed pass recomputes the footer twenty times, so the time shown is the sum of the twenty; the
// "footers" counter is the divisor.
constexpr int kCalculos = 20;

// The declaration order is also the order of construction: the program and the data module exist
// before c is taken from fGENEINIC and before the constructor's body makes nominas. Destruction
// runs the other way, so nominas goes first.
struct Empresa {
    Program p;
    TModuloDatos modulo;
    std::unique_ptr<TMDNominas> nominas;
    db::Connection* c;
    Empresa(bool pg, int nominasEmpresa) : p(pg), c(fGENEINIC->Database->Handle())
    {
        nominas = std::make_unique<TMDNominas>();
        c->exec("UPDATE PARANOMI SET AnoNomina = 2024, MesNomina = 6, NuevoSistemaBonificacion = 'SI'");
        // The row was changed by direct SQL, so the dataset is refreshed to have the payroll
        // module work with the new parameters.
        nominas->Parametros->Refresh();
        c->exec("INSERT INTO BASE (FechaVigencia, CCEmpresa, CCOperario, DesempleoOperario, MaximoGC3, MinimoGC3, "
                "MaximoTrabajadoresMas18, MinimoTrabajadoresMas18) VALUES ('2020-01-01', 24.18, 4.82, 1.55, 4909.5, "
                "1200, 4909.5, 1323)");
        // The contract code 1 is repeated in HCONTRAT and NOMINA below, and has to stay the same
        // in the three.
        c->exec("INSERT INTO CONTRATO (Codigo, TipoContrato, IntervieneCC, IntervieneCP, CuotaObrera, CuotaEmpresarial) "
                "VALUES (1, 'Indefinido', 'SI', 'NO', 'SI', 'SI')");
        // 1,000 employees with one payslip a month, as many months as make
        // the company's payslips.
        const int operarios = 1000, meses = nominasEmpresa / operarios;
        // At 100,000 payslips the load is 303,000 inserts, three per employee and three per
        // payslip. A single transaction spares a commit for each of them.
        c->beginTransaction();
        for (int o = 1; o <= operarios; ++o) {
            c->exec(QStringLiteral("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion, TipoOperario, "
                                   "GrupoCotizacion, PagasAutomaticas, TipoIRPF, TipoPSVOperario) VALUES (%1, 'Op', "
                                   "'Mensual', 'Mayor 18', 3, 2, 15, 2)")
                        .arg(o));
            c->exec(QStringLiteral("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, "
                                   "FechaInicioContrato, PorcentajeReduccionJornad) VALUES (%1, 1, 1, '2015-01-01', 0)")
                        .arg(o));
            // A 50 per cent bonus on contract 1 for everyone. It starts in 2015, before the oldest
            // payslip of the larger company (September 2016), so no payslip month precedes it.
            c->exec(QStringLiteral("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, Porcentaje, "
                                   "FechaInicio, IntervieneCC, IntervieneCP) VALUES (%1, 1, 1, '07-Bonificacion', 50, "
                                   "'2015-01-01', 'SI', 'NO')")
                        .arg(o));
            for (int m = 0; m < meses; ++m) {
                // Counts back from December 2024: m = 5 gives 7/2024 and m = 12 gives 12/2023. The
                // first month written is the one footer() asks for, so it exists in a company of
                // any size from 1,000 payslips up.
                const int ano = 2024 - m / 12, mes = 12 - m % 12;
                c->exec(QStringLiteral("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, "
                                       "CodigoContrato, GrupoCotizacion, TipoCotizacion, DiasDeAlta) VALUES (%1, %2, %3, "
                                       "'1', 1, 1, 3, 'Mensual', 30)")
                            .arg(o)
                            .arg(ano)
                            .arg(mes));
                // A single line of 3,000, the same amount as ImporteBaseCC in the row below; keep
                // the two in step when changing either.
                c->exec(QStringLiteral("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, "
                                       "OrigenConcepto, NumeroConcepto, TipoConcepto, Importe, DiasPE, IntervieneSS, "
                                       "IntervieneAT, IntervieneIRPF, Descripcion) VALUES (%1, %2, %3, '1', 1, 'X', 5, "
                                       "'Fijo', 3000, 30, 'SI', 'SI', 'SI', 'Salario')")
                            .arg(o)
                            .arg(ano)
                            .arg(mes));
                // The month goes in twice: %3 is the plain number for the Mes column and %4 is
                // padded to two digits for the dates. June 2024 gives 6 and '2024-06-01'. Without
                // the padding, '2024-6-01' would sort after '2024-12-01' wherever dates are
                // compared as text.
                c->exec(QStringLiteral("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, "
                                       "DiasDeCotizacion, FechaInicio, FechaFin, ImporteBaseCC) VALUES (%1, %2, %3, '1', "
                                       "1, 'Alta', 30, '%2-%4-01', '%2-%4-01', 3000)")
                            .arg(o)
                            .arg(ano)
                            .arg(mes)
                            .arg(mes, 2, 10, QChar('0')));
            }
        }
        c->commit();
    }
};

// True means the run has been marked as skipped and the caller must return before it builds a
// company.
bool skipPg(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

// Every call passes the same key, employee 500's ordinary payslip of December 2024, so the work
// asked for is equal at both sizes and a longer time in the larger company comes from the rows
// around that payslip.
void footer(benchmark::State& st, bool pg, int nominasEmpresa)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        // Built afresh in each pass with the timer paused: filling the tables takes far more
        // statements than the footers being measured.
        Empresa e(pg, nominasEmpresa);
        // The first footer opens what the rest reuse.
        if (!e.nominas->CalculoPieNomina(500, 2024, 12, "1", 0, 0)) {
            // The failure has to end the function here, since SkipWithError by itself does not
            // stop the loop's body.
            st.SkipWithError("the footer failed");
            return;
        }
        st.ResumeTiming();
        for (int i = 0; i < kCalculos; ++i)
            if (!e.nominas->CalculoPieNomina(500, 2024, 12, "1", 0, 0)) {
                // A failed footer ends the run, so a time is not reported for calls that did not
                // do their work.
                st.SkipWithError("the footer failed");
                return;
            }
    }
    st.counters["footers"] = kCalculos;
    // The company's size, by which the runs are told apart; the payslip recomputed is one.
    st.counters["payslips"] = nominasEmpresa;
}

// The number in each name is the company size passed on. Compare 1000 with 100000 on the same
// backend to get the ratio.
void BM_Footer1000_SQLite(benchmark::State& st) { footer(st, false, 1000); }
void BM_Footer100000_SQLite(benchmark::State& st) { footer(st, false, 100000); }
void BM_Footer1000_PostgreSQL(benchmark::State& st) { footer(st, true, 1000); }
void BM_Footer100000_PostgreSQL(benchmark::State& st) { footer(st, true, 100000); }
// One iteration, because a second would fill the whole company again.
BENCHMARK(BM_Footer1000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Footer100000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Footer1000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Footer100000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
