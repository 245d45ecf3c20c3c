// Arrears and report values of the payroll module.
// - One employee-month of arrears (the full computation, which rebuilds the
//   auxiliary payslip) in a company of 100,000 payslips against the same
//   month in a company of 1,000: the computation reads its payslips by key,
//   so the ratio stays near 1. Both backends.
// - A report formula of 20 terms over the 12 payslips of a year, evaluated
//   for each of 1,000 employees, per payslip dataset and per period.
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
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

// One timed pass makes five calls, so the time shown is for all five together; divide it by the
// "computations" counter to get the cost of one.
constexpr int kCalculos = 5;
// The head count stays fixed and the company grows in months: 1,000 payslips give 1 month per
// employee and 100,000 give 100. It must stay at 500 or more, since the arrears belong to employee
// 500.
constexpr int kOperarios = 1000;

// Members are built in the order they are declared and destroyed in reverse. The order therefore
// matters: c is read from fGENEINIC once p and modulo are built, and nominas is destroyed before
// either of them. c is a borrowed pointer that is not freed here.
struct Empresa {
    Program p;
    TModuloDatos modulo;
    std::unique_ptr<TMDNominas> nominas;
    db::Connection* c;
    Empresa(bool pg, int nominasEmpresa) : p(pg), c(fGENEINIC->Database->Handle())
    {
        nominas = std::make_unique<TMDNominas>();
        // An UPDATE touches existing rows and inserts none, so the PARANOMI row has to be there by
        // now. The SQL goes straight to the connection, past the Parametros dataset, which is why
        // the next statement refreshes it.
        c->exec("UPDATE PARANOMI SET AnoNomina = 2024, MesNomina = 12, NuevoSistemaBonificacion = 'SI'");
        nominas->Parametros->Refresh();
        c->exec("INSERT INTO BASE (FechaVigencia, CCEmpresa, CCOperario, DesempleoOperario, HEEEmpresa, MaximoGC3, "
                "MinimoGC3, MaximoTrabajadoresMas18, MinimoTrabajadoresMas18) VALUES ('2020-01-01', 24.18, 4.82, 1.55, "
                "12, 4909.5, 1200, 4909.5, 1323)");
        // Contract 1 is the code that the HCONTRAT and NOMINA rows below carry. Change it in all
        // of them or the payslips point at no contract.
        c->exec("INSERT INTO CONTRATO (Codigo, TipoContrato, IntervieneCC, IntervieneCP, CuotaObrera, CuotaEmpresarial) "
                "VALUES (1, 'Indefinido', 'SI', 'NO', 'SI', 'SI')");
        // The ordinary payslips refer to this row through CodigoEpigrafe = 1.
        c->exec("INSERT INTO EPIGRAFE (CodigoEpigrafe, CodigoEpigrafeSecundario) VALUES (1, 0)");
        // 1,000 employees with one payslip a month, as many months as make
        // the company's payslips.
        const int meses = nominasEmpresa / kOperarios;
        // One transaction holds the whole load. At 100,000 payslips that is about 402,000 inserts
        // (2 per employee, 4 per payslip), which would be very slow if each were committed on its
        // own.
        c->beginTransaction();
        for (int o = 1; o <= kOperarios; ++o) {
            c->exec(QStringLiteral("INSERT INTO PERSONAL (CodigoOperario, Nombre, TipoCotizacion, TipoOperario, "
                                   "GrupoCotizacion, PagasAutomaticas, TipoIRPF) VALUES (%1, 'Op', 'Mensual', "
                                   "'Mayor 18', 3, 2, 15)")
                        .arg(o));
            c->exec(QStringLiteral("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, "
                                   "FechaInicioContrato, PorcentajeReduccionJornad) VALUES (%1, 1, 1, '2015-01-01', 0)")
                        .arg(o));
            for (int m = 0; m < meses; ++m) {
                // Months count back from December 2024: m = 0 gives 12/2024, m = 11 gives 1/2024,
                // m = 12 gives 12/2023 and m = 99 gives 9/2016. No month repeats, and December
                // 2024 is there at either size, so the same employee-month can be computed in both
                // companies.
                const int ano = 2024 - m / 12, mes = 12 - m % 12;
                c->exec(QStringLiteral("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, "
                                       "CodigoContrato, CodigoEpigrafe, GrupoCotizacion, TipoCotizacion, DiasDeAlta, "
                                       "RemuneracionTotal, BaseTarifa, BaseHEE) VALUES (%1, %2, %3, '1', 1, 1, 1, 3, "
                                       "'Mensual', 30, 3000, 3000, 100)")
                            .arg(o)
                            .arg(ano)
                            .arg(mes));
                // Three lines of 1,000 add up to the 3,000 of RemuneracionTotal in the header. %4
                // stands twice, so the line number is also the concept number, which gives the
                // formula's concepts 1, 2 and 3 a line to match.
                for (int l = 1; l <= 3; ++l)
                    c->exec(QStringLiteral("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, "
                                           "OrigenConcepto, NumeroConcepto, TipoConcepto, Cantidad, Importe, DiasPE, "
                                           "IntervieneSS, IntervieneAT, IntervieneIRPF, Descripcion) VALUES (%1, %2, "
                                           "%3, '1', %4, 'X', %4, 'Fijo', 1, 1000, 30, 'SI', 'SI', 'SI', 'Salario')")
                                .arg(o)
                                .arg(ano)
                                .arg(mes)
                                .arg(l));
            }
        }
        // The arrears of employee 500's last month.
        c->exec("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, "
                "GrupoCotizacion, TipoCotizacion, DiasDeAlta) VALUES (500, 2024, 12, 'Atrasos', 1, 1, 3, 'Mensual', 30)");
        // Same employee, year and month as an ordinary payslip; TipoNomina 'Atrasos' is what keeps
        // the two apart. The key must match the arguments that arrears() passes.
        c->exec("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, OrigenConcepto, NumeroConcepto, "
                "TipoConcepto, Cantidad, Importe, DiasPE, IntervieneSS, IntervieneAT, IntervieneIRPF, Descripcion) "
                "VALUES (500, 2024, 12, 'Atrasos', 1, 'X', 1, 'Fijo', 1, 90, 30, 'SI', 'SI', 'SI', 'Atrasos')");
        c->commit();
    }
};

// Returns true when the caller has to return at once. Call it before building an Empresa, which
// would need the server. For SQLite, pg is false and havePg() is not even asked.
bool skipPg(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

// Builds the company and runs one computation with the timer paused, then repeats the same
// computation with it running. All the calls name the same payslip, so the two company sizes
// differ in the rows around it and not in the work asked for.
void arrears(benchmark::State& st, bool pg, int nominasEmpresa)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Empresa e(pg, nominasEmpresa);
        // The first computation opens what the rest reuse.
        if (!e.nominas->CalculoPieAtrasos(500, 2024, 12, "Atrasos", true, 3)) {
            // SkipWithError marks the run as failed but does not leave the loop, so the return is
            // needed. It also leaves the counters below unset.
            st.SkipWithError("the arrears computation failed");
            return;
        }
        st.ResumeTiming();
        for (int i = 0; i < kCalculos; ++i)
            if (!e.nominas->CalculoPieAtrasos(500, 2024, 12, "Atrasos", true, 3)) {
                st.SkipWithError("the arrears computation failed");
                return;
            }
    }
    st.counters["computations"] = kCalculos;
    // The size of the company, not the number of payslips computed; it is the figure to compare
    // two runs by.
    st.counters["payslips"] = nominasEmpresa;
}

// Five concept sums, twelve header fields (two identifiers), a named value,
// constants and line references: 20 terms.
const QString kFormula = QStringLiteral(
    "1,+2,-3,+#1,+#2,+RemuneracionTotal,+BaseTarifa,-BaseHEE,+DiasDeAlta,+BaseATEP,+BaseIRPF,+Liquido,"
    "+TotalDevengado,+TotalDeducir,+CargoHEEEmpresa,xK1.5,/L1,%K50,+GrupoCotizacion,+Mes");

// Evaluates the formula once per employee, with periodo choosing between the two calculation
// methods. The company has 12,000 payslips, so each employee has the twelve months of 2024 and no
// earlier year.
void formula(benchmark::State& st, bool pg, bool periodo)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Empresa e(pg, 12 * kOperarios);
        // One value, for a formula that names one line, L1. A formula with more line references
        // would need a longer list.
        const QList<double> lineas = {2};
        st.ResumeTiming();
        double total = 0;
        for (int o = 1; o <= kOperarios; ++o) {
            // The query is built and opened inside the timed loop, so the SELECT is part of the
            // cost per employee. It is local to the pass and so goes before its owner, nominas.
            TQZLQuery q(e.nominas.get());
            // There is no condition on TipoNomina, so employee 500 gets 13 rows, the arrears
            // payslip among them, and the others 12. The type "1" is passed to the calculation
            // instead.
            q.SQL.SetText(QStringLiteral("SELECT * FROM NOMINA WHERE CodigoOperario = %1 AND Ano = 2024").arg(o));
            TModuloDatos::EjecutarQuery(&q, QString());
            // The period method also takes the year and the months 1 to 12; the other works
            // without them. Formula, type, query and line values are the same for both, so their
            // times can be compared.
            total += periodo ? e.nominas->CalculaValorDatosAgrupacionInforme2(o, 2024, 1, 12, QStringLiteral("1"),
                                                                             kFormula, &q, lineas)
                             : e.nominas->CalculaValorDatosAgrupacionInforme(o, QStringLiteral("1"), kFormula, &q,
                                                                            lineas);
        }
        // Uses the sum, so that the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(total);
    }
    st.counters["employees"] = kOperarios;
}

void BM_Arrears1000_SQLite(benchmark::State& st) { arrears(st, false, 1000); }
void BM_Arrears100000_SQLite(benchmark::State& st) { arrears(st, false, 100000); }
void BM_Arrears1000_PostgreSQL(benchmark::State& st) { arrears(st, true, 1000); }
void BM_Arrears100000_PostgreSQL(benchmark::State& st) { arrears(st, true, 100000); }
// The last two arguments are the backend and the period flag, both bool, so swapping them would
// compile and measure something else.
void BM_Formula_SQLite(benchmark::State& st) { formula(st, false, false); }
void BM_FormulaPeriodo_SQLite(benchmark::State& st) { formula(st, false, true); }
void BM_Formula_PostgreSQL(benchmark::State& st) { formula(st, true, false); }
void BM_FormulaPeriodo_PostgreSQL(benchmark::State& st) { formula(st, true, true); }
// A single iteration is fixed because each one builds a whole company again; left to itself, the
// library would repeat the body until it had run long enough.
BENCHMARK(BM_Arrears1000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arrears100000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arrears1000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arrears100000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Formula_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaPeriodo_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Formula_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulaPeriodo_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
