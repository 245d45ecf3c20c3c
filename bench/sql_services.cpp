// 10,000 one-row SELECTs through TModuloDatos::EjecutarSentenciaSQL (a query
// component per call, the result as text) on a started program, against the
// same statement run straight on the database layer, and 10,000 records read
// by key text, on both backends.
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Shared by selects and layer, so that the difference between them is the cost of the service
// above the database layer.
const QString kSelect = QStringLiteral("SELECT Descripcion FROM MONEDA WHERE Codigo = 1");

using benchsupport::havePg;
using benchsupport::Program;

void selects(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        // SkipWithError only marks the run as failed and does not leave the function, so a return
        // or a break has to follow it.
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    // The program is started before fGENEINIC is read, and it stays alive until the loop has
    // ended. Its start is not timed.
    Program p(pg);
    if (!fGENEINIC->InicioCorrecto) {
        st.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : st) {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(kSelect);
        if (r != QLatin1String("Euro")) {
            st.SkipWithError("unexpected answer");
            break;
        }
    }
}

// Runs the statement on the connection of the program's own database, so both measurements use the
// same kind of installation.
void layer(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    Program p(pg);
    db::Connection* c = fGENEINIC->Database->Handle();
    for (auto _ : st)
        benchmark::DoNotOptimize(c->exec(kSelect));
}

void BM_EjecutarSentenciaSQL_SQLite(benchmark::State& st) { selects(st, false); }
void BM_EjecutarSentenciaSQL_PostgreSQL(benchmark::State& st) { selects(st, true); }
void BM_DatabaseLayer_SQLite(benchmark::State& st) { layer(st, false); }
void BM_DatabaseLayer_PostgreSQL(benchmark::State& st) { layer(st, true); }
// The fixed count makes all the variants do the same amount of work, instead of letting the
// library choose a count for each. The time shown is that of one call.
BENCHMARK(BM_EjecutarSentenciaSQL_SQLite)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EjecutarSentenciaSQL_PostgreSQL)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatabaseLayer_SQLite)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatabaseLayer_PostgreSQL)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// One record read by key text (MirarRegistroSinTabla), as calculated-field
// handlers do for every record they show: 1,000 currencies, read in turn.
void lookups(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    Program p(pg);
    db::Connection* c = fGENEINIC->Database->Handle();
    // One transaction around the 999 rows means one commit instead of one for each row.
    c->beginTransaction();
    // Starts at 2 because currency 1 is already there: it is the one that selects expects to be
    // "Euro". Codes 1 to 1000 then all exist for the loop below.
    for (int i = 2; i <= 1000; ++i)
        c->exec("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (?, 'X', ?, 2, 1)",
                {i, QStringLiteral("Moneda %1").arg(i)});
    c->commit();
    TModuloDatos modulo;
    int i = 0;
    for (auto _ : st) {
        // Turns through the codes: i = 0 gives 1, i = 999 gives 1000, and i = 1000 gives 1 again.
        // The 10,000 iterations registered below read each currency ten times.
        const int codigo = i++ % 1000 + 1;
        const QVariant r = modulo.MirarRegistroSinTabla("MONEDA", QString::number(codigo), "Descripcion");
        // One field was asked for, so the answer has to be a list of one value. Any other size
        // means that the record was not read as expected.
        if (r.toList().size() != 1) {
            st.SkipWithError("unexpected answer");
            break;
        }
    }
}

void BM_MirarRegistroSinTabla_SQLite(benchmark::State& st) { lookups(st, false); }
void BM_MirarRegistroSinTabla_PostgreSQL(benchmark::State& st) { lookups(st, true); }
BENCHMARK(BM_MirarRegistroSinTabla_SQLite)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MirarRegistroSinTabla_PostgreSQL)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
