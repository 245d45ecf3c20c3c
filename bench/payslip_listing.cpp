// The payslip listing to a PDF file through a print form: ordinary payslips
// and grouped arrears, at two sizes of the same company (the second twice the
// first). The ratio of the two is the listing's growth with the payslips
// listed, which should stay near 2 (linear); the fill alone is timed too.
// VOSKELT_BENCH_NOMINAS sets the smaller size (1,000 by default).
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/ListadoNominas.h"
#include "payroll/TMDNominas.h"
#include "payroll/TfNOMILNOM.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Seam.h"
#include "platform/db/Connection.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// The Qt call gives 0 for a variable that is unset or not a number, so the one test sends those
// cases, zero and negative values to 1,000. With 2500 set, the x1 runs use 2,500 and the x2 runs
// 5,000. Prefer an even size, because the arrears go to n / 2 employees.
int Tamano() { return qEnvironmentVariableIntValue("VOSKELT_BENCH_NOMINAS") > 0 ? qEnvironmentVariableIntValue("VOSKELT_BENCH_NOMINAS") : 1000; }

// The program, the data module and the payroll module live as long as this object, and the forms
// and tables of a pass are declared after it so that they are destroyed before it.
struct Empresa {
    Program p;
    TModuloDatos modulo;
    std::unique_ptr<TMDNominas> nominas;
    db::Connection* c;
    // n ordinary payslips of June 2024 (one per employee) and n arrears
    // payslips (two months of n / 2 employees), five lines each.
    Empresa(bool pg, int n) : p(pg), c(fGENEINIC->Database->Handle())
    {
        nominas = std::make_unique<TMDNominas>();
        // Set before the refresh below, so that the module's dataset picks up the grouping of
        // arrears that the AtrasosAgrupados runs are about.
        c->exec("UPDATE PARANOMI SET AgruparAtrasos = 'SI', TipoIT = 1, TipoIMS = 1");
        nominas->Parametros->Refresh();
        c->exec("INSERT INTO BASE (FechaVigencia, CCEmpresa, CCOperario, DesempleoEmpresa, DesempleoOperario, FPEmpresa, "
                "FPOperario, FogasaEmpresa) VALUES ('2020-01-01', 24, 4.7, 5.5, 1.55, 0.6, 0.1, 0.2)");
        c->exec("INSERT INTO CONTRATO (Codigo, TipoContrato) VALUES (1, 'Indefinido')");
        // The text of a print form, one instruction per entry. The header items stand at 20 and
        // the footer items at 260, outside the band from 60 to 250 given for the lines. The names
        // in the Camp entries are fields, so they must match those the listing supplies.
        const QStringList instrucciones = {
            "[SISTEMA]", "InicioLineas=60", "AlturaLinea=5", "FinLineas=250", "[CABECERA]", "Font=Arial;10",
            "Text=20;20;0;NOMINA", "Camp=60;20;0;Nombre", "Camp=120;20;0;CodigoOperario", "[LINEAS]",
            "Camp=20;0;0;Descripcion", "Camp=120;0;0;Devengos;;0.00", "Camp=150;0;0;Deducciones;;0.00",
            "Camp=180;0;0;Totales;;0.00", "[PIE]", "Text=20;260;0;LIQUIDO", "Camp=120;260;0;Liquido;;0.00"};
        {
            // The block closes the table object before the row is inserted by SQL. Both names have
            // to be set before Loaded() is called.
            TQZLTable impresos;
            impresos.SetDatabaseName(fGENEINIC->Database->DatabaseName());
            impresos.SetTableName(QStringLiteral("IMPRESO"));
            impresos.Loaded();
            // If the table cannot be opened it is created, so the insert below finds it in a new
            // installation too.
            if (!modulo.AbrirEIniciarTablaOK(&impresos))
                fGENEINIC->CreacionTablaOK(&impresos);
        }
        // Bound parameters carry the instructions, whose line breaks and punctuation would be
        // awkward inside the SQL text.
        c->exec("INSERT INTO IMPRESO (Codigo, Descripcion, TipoDocumento, Modo, Formato, ImpresoraPorDefecto, "
                "Instrucciones) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {"NOM", "Nomina", "Nomina", "Grafico", "A4", "Predeterminada", instrucciones.join("\r\n")});
        // The load is 14 inserts per unit of n (two for the employee, six for the June payslip,
        // six on average for arrears): 14,000 at n = 1,000. They share one commit.
        c->beginTransaction();
        // Writes one payslip, header and lines, with figures that agree: 4.7% of 1,500 is 70.5 and
        // 10% is 150, which make the 220.5 deducted, and 1,500 - 220.5 leaves 1,279.5. The amounts
        // are fixed text, so changing one means working out the rest again.
        auto nomina = [this](int o, int ano, int mes, const char* tipo) {
            c->exec(QStringLiteral("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, "
                                   "CodigoContrato, CodigoCategoria, GrupoCotizacion, FechaInicioContrato, DiasDeAlta, "
                                   "BaseTarifa, BaseATEP, BaseATEPOperario, BaseTarifaOperario, PorcentajeATEP, "
                                   "PorcentajeCC, DeduccionCC, PorcentajeIRPF, BaseIRPF, DeduccionIRPF, TotalDevengado, "
                                   "TotalDeducir, Liquido) VALUES (%1, %2, %3, '%4', 1, 1, 1, 3, '2015-01-01', 30, "
                                   "1500, 1500, 1500, 1500, 1.65, 4.7, 70.5, 10, 1500, 150, 1500, -220.5, 1279.5)")
                        .arg(o)
                        .arg(ano)
                        .arg(mes)
                        .arg(QLatin1String(tipo)));
            // The last concept is the odd one: at l = 4 the amount is -100 and ConceptoSalarial is
            // 'NO'. The lines then add up to 4 x 400 - 100 = 1,500, the header's TotalDevengado. A
            // sixth concept would need the loop's bound changed as well.
            const char* conceptos[] = {"Salario base", "Plus convenio", "Antiguedad", "Transporte", "Anticipo"};
            for (int l = 0; l < 5; ++l)
                c->exec(QStringLiteral("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, "
                                       "NumeroConcepto, Descripcion, Cantidad, Precio, Importe, ConceptoSalarial) "
                                       "VALUES (%1, %2, %3, '%4', %5, %5, '%6', 1, 0, %7, '%8')")
                            .arg(o)
                            .arg(ano)
                            .arg(mes)
                            .arg(QLatin1String(tipo))
                            .arg(l + 1)
                            .arg(QLatin1String(conceptos[l]))
                            .arg(l == 4 ? -100 : 400)
                            .arg(l == 4 ? "NO" : "SI"));
        };
        // Everyone gets a June payslip and the first half also get arrears for January and
        // February. With n = 1,000 that is 1,000 ordinary payslips and 500 x 2 = 1,000 of arrears,
        // so both kinds of listing cover the same number.
        for (int o = 1; o <= n; ++o) {
            c->exec(QStringLiteral("INSERT INTO PERSONAL (CodigoOperario, Nombre, CentroTrabajo, CodigoSeccion) VALUES "
                                   "(%1, 'Operario %1', 1, 'S1')")
                        .arg(o));
            c->exec(QStringLiteral("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, "
                                   "FechaInicioContrato) VALUES (%1, 1, 1, '2015-01-01')")
                        .arg(o));
            nomina(o, 2024, 6, "1");
            if (o <= n / 2)
                for (int mes : {1, 2})
                    nomina(o, 2024, mes, "Atrasos");
        }
        c->commit();
    }
};

// Drives the listing form as a user would: sets its filters, sends the output to a PDF file and
// calls the button's handler. Both kinds of payslip are in the company every time; atrasos decides
// which are asked for.
void listado(benchmark::State& st, bool pg, int factor, bool atrasos)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    const int n = Tamano() * factor;
    // In force for the whole run, because the form's dates are given as day/month/year text:
    // 01/06/2024 has to be read as 1 June, not 6 January.
    ScopedFormatSettings spanish{TFormatSettings()};
    for (auto _ : st) {
        st.PauseTiming();
        Empresa e(pg, n);
        // Declared before the seam that refers to it, so it outlives the seam.
        TServiciosImpresoModuloDatos servicios;
        ScopedSeam<ServiciosImpreso> seam(servicios);
        // The directory and the PDF in it are deleted when this goes out of scope, so the file's
        // size has to be read within the same pass.
        QTemporaryDir dir;
        TfNOMILNOM w;
        // The arrears are in January and February, so their range is the whole year; the ordinary
        // payslips are all in June.
        w.DesdeFecha->setText(atrasos ? "01/01/2024" : "01/06/2024");
        w.HastaFecha->setText(atrasos ? "31/12/2024" : "30/06/2024");
        w.TipoNomina->clearSelection();
        // Picked by position, so the order of the form's list matters: 0 must be the ordinary type
        // and 2 the arrears. The selection is cleared first so that no other type stays chosen.
        w.TipoNomina->item(atrasos ? 2 : 0)->setSelected(true);
        w.VisualizacionPrevia->setChecked(false);
        w.NumeroCopias->setText("1");
        // The "PDF:" prefix and a path take the place of a printer's name, so the run needs no
        // printer.
        w.ImpresoraIncondicional = "PDF:" + dir.filePath("nominas.pdf");
        st.ResumeTiming();
        w.pbListarClick();
        st.PauseTiming();
        // Shows how many payslips the form counted, a check that the filters matched the data and
        // that the time is not that of an empty listing.
        st.counters["payslips"] = w.NominasUltimoListado();
        // QFileInfo gives 0 for a file that does not exist, so a zero here means that no PDF was
        // written.
        st.counters["pdf_bytes"] = double(QFileInfo(dir.filePath("nominas.pdf")).size());
        // The library expects the timer to be running when a pass ends, hence this call after the
        // counters are read.
        st.ResumeTiming();
    }
}

// The fill alone (no print engine), to tell the filler's growth from the
// engine's.
void relleno(benchmark::State& st, int factor)
{
    // The same sizes as listado() uses, so the fill can be set against the full listing on SQLite.
    const int n = Tamano() * factor;
    ScopedFormatSettings spanish{TFormatSettings()};
    for (auto _ : st) {
        st.PauseTiming();
        Empresa e(false, n);
        // Declared after e, so it is destroyed while the company and its database still exist.
        QObject owner;
        owner.setObjectName(QStringLiteral("fBENCH"));
        auto* temporal = new TQZLTable(&owner);
        auto* lineas = new TQZLTable(&owner);
        // Both work tables are created from the filler's own definitions, and must exist before
        // the filler is given them.
        fGENEINIC->CreacionTablaOK(temporal, TListadoNominas::DefinicionTemporal(), -1);
        fGENEINIC->CreacionTablaOK(lineas, TListadoNominas::DefinicionTemporalLineas(), -1);
        // The same choice as the ordinary listing: June 2024, type "1", hence one payslip per
        // employee and no arrears.
        FiltrosListadoNominas f;
        f.DesdeFecha = QStringLiteral("01/06/2024");
        f.HastaFecha = QStringLiteral("30/06/2024");
        f.FechaNomina = QStringLiteral("30/06/2024");
        f.TiposNomina = {QStringLiteral("1")};
        f.CodigoUsuario = fGENEINIC->CodigoUsuarioActual;
        TListadoNominas l(f, *temporal, *lineas, &owner);
        st.ResumeTiming();
        // The filler has been built with the timer paused, so what starts here is the filling of
        // the two tables.
        l.Llenar();
        st.PauseTiming();
        st.counters["payslips"] = l.NominasIncluidas();
        st.ResumeTiming();
    }
}

// x1 and x2 are the factor applied to the base size; divide the second time by the first to see
// the growth.
void BM_Relleno_x1_SQLite(benchmark::State& st) { relleno(st, 1); }
void BM_Relleno_x2_SQLite(benchmark::State& st) { relleno(st, 2); }
BENCHMARK(BM_Relleno_x1_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relleno_x2_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Ordinarias_x1_SQLite(benchmark::State& st) { listado(st, false, 1, false); }
void BM_Ordinarias_x2_SQLite(benchmark::State& st) { listado(st, false, 2, false); }
// The last argument selects the arrears, the one before it the size factor.
void BM_AtrasosAgrupados_x1_SQLite(benchmark::State& st) { listado(st, false, 1, true); }
void BM_AtrasosAgrupados_x2_SQLite(benchmark::State& st) { listado(st, false, 2, true); }
void BM_Ordinarias_x1_PostgreSQL(benchmark::State& st) { listado(st, true, 1, false); }
void BM_Ordinarias_x2_PostgreSQL(benchmark::State& st) { listado(st, true, 2, false); }
// Fixed at one iteration, as each would load a new company before listing it.
BENCHMARK(BM_Ordinarias_x1_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordinarias_x2_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtrasosAgrupados_x1_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtrasosAgrupados_x2_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordinarias_x1_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ordinarias_x2_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
