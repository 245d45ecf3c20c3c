// The affiliation file of a company of 5,000 employees joining in the period
// against one of 2,500: the generator reads each employee's contracts by key,
// so the time grows with the employees only (ratio near 2). Both backends.
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/FicheroAfiliacion.h"
#include "payroll/TMDNominas.h"
#include "platform/db/Connection.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// Members are built in the order declared, which matters here: p starts the program before the
// data module exists and before c takes its connection from fGENEINIC. Destruction runs backwards,
// so nominas goes before modulo and p.
struct Empresa {
    Program p;
    TModuloDatos modulo;
    std::unique_ptr<TMDNominas> nominas;
    db::Connection* c;
    Empresa(bool pg, int operarios) : p(pg), c(fGENEINIC->Database->Handle())
    {
        nominas = std::make_unique<TMDNominas>();
        // An UPDATE adds no row, so these company details take hold only if PARANOMI already has
        // its record at this point.
        c->exec("UPDATE PARANOMI SET ClaveAutorizacion = '1234', RegimenSS = '0111', NumeroAfiliacion = '28123456789', "
                "CodigoConvenioColectivo = '28001234011981'");
        // One transaction spans every insert, one employee and three contracts each, so 5,000
        // employees make 20,000 rows without a commit per row.
        c->beginTransaction();
        for (int o = 1; o <= operarios; ++o) {
            c->exec(QStringLiteral("INSERT INTO PERSONAL (CodigoOperario, Nombre, NumeroAfiliacion, CodigoPostal, "
                                   "Localidad, Domicilio, FechaNacimiento, GrupoCotizacion, Instrucciones) VALUES (%1, "
                                   "'GARCIA LOPEZ, JUAN', '281234567890', '28001', 'MADRID', 'C/ MAYOR 1', "
                                   "'1990-05-20', 5, 'OcupacionCNO=5120')")
                        .arg(o));
            // Contracts 1 and 2 start in 2020 and only the third starts on 2024-03-04, so each
            // employee has one contract starting in the period that fichero asks for and two older
            // ones to be read past.
            for (int n = 1; n <= 3; ++n)
                c->exec(QStringLiteral("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, "
                                       "FechaInicioContrato) VALUES (%1, %2, 100, '%3')")
                            .arg(o)
                            .arg(n)
                            .arg(n == 3 ? "2024-03-04" : "2020-01-01"));
        }
        c->commit();
    }
};

void fichero(benchmark::State& st, bool pg, int operarios)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    // Kept outside the loop because the generator dies with each iteration while the counter is
    // set after the last one.
    int lineas = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Empresa e(pg, operarios);
        TFicheroAfiliacion f;
        f.Opciones.Accion = "MA ";
        f.Opciones.Situacion = "01";
        f.Opciones.TipoInactividad = " ";
        f.Opciones.SituacionAdicional = "   ";
        // The period, 1 to 31 March 2024, must keep enclosing the start date of the third contract
        // that Empresa writes.
        f.Opciones.DesdeFecha = EncodeDate(2024, 3, 1);
        f.Opciones.HastaFecha = EncodeDate(2024, 3, 31);
        f.Opciones.FechaPresentacion = EncodeDate(2024, 3, 15);
        f.Opciones.HoraPresentacion = "09:05";
        f.Opciones.NombreArchivo = "PRUEBA.AFI";
        st.ResumeTiming();
        f.GenerarFicheroAFI();
        // Encoding the lines is part of the measured work; DoNotOptimize keeps the unused result
        // from being dropped.
        benchmark::DoNotOptimize(TFicheroAfiliacion::Codificar(f.ListaFichero));
        lineas = f.ListaFichero.size();
    }
    st.counters["employees"] = operarios;
    st.counters["records"] = lineas;
}

void BM_Afi2500_SQLite(benchmark::State& st) { fichero(st, false, 2500); }
void BM_Afi5000_SQLite(benchmark::State& st) { fichero(st, false, 5000); }
void BM_Afi2500_PostgreSQL(benchmark::State& st) { fichero(st, true, 2500); }
void BM_Afi5000_PostgreSQL(benchmark::State& st) { fichero(st, true, 5000); }
// One iteration each, since every iteration fills a whole new company. The two sizes are separate
// benchmarks, so the ratio comes from comparing their reported times.
BENCHMARK(BM_Afi2500_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Afi5000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Afi2500_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Afi5000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
