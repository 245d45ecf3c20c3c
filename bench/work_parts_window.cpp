// The work-part window: a preselection of 100,000 parts opened and its first
// screen drawn (the row figures computed for the rows shown), against one
// plain query of the same rows in the same run. The counter "ratio" is the
// window's time over the plain query's; the target is at most 2.
#include "bench/BenchProgram.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "production/TMDProduccion.h"
#include "production/TfPRODTRAB.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// Read during static initialisation, so the number of parts is fixed before main runs and is the
// same for both backends.
const int kPartes = qEnvironmentVariableIsSet("VOSKELT_BENCH_PARTES") ? qEnvironmentVariableIntValue("VOSKELT_BENCH_PARTES")
                                                                       : 100000;

// The data the window needs, built once per benchmark. Member order matters: the program comes
// first because the modules and the connection handle depend on what it starts, and the handle is
// taken last, through the framework's global. Destruction runs the other way round, so the program
// goes last.
struct Planta {
    Program p;
    TModuloDatos modulo;
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    TMDProduccion prod;
    db::Connection* c;
    explicit Planta(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        alm.PrecioMedio("P");  // makes the ledger's tables
        c->exec("INSERT INTO ORDEN (Numero, CodigoArticulo) VALUES (1, 'P')");
        c->exec("INSERT INTO ARTICULO (Codigo, Descripcion) VALUES ('P', 'Pieza')");
        c->exec("INSERT INTO PROCESO (Codigo, Descripcion) VALUES ('CP', 'Centro')");
        // Sequences 10, 20 to 100 of order 1; the parts inserted below refer to exactly these ten.
        for (int s = 1; s <= 10; ++s)
            c->exec(QStringLiteral("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, "
                                   "TipoOperacion, Descripcion, TiempoEjecucionPrev) VALUES (1, %1, 'P', %2, 'Interna', "
                                   "'Op', 0.5)")
                        .arg(s * 10)
                        .arg(s));
        for (int o = 1; o <= 100; ++o)
            c->exec(QStringLiteral("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (%1, 'Operario %1')").arg(o));
        // A table of the ten digits, joined with itself, yields the whole number series in one
        // INSERT ... SELECT instead of one statement per part.
        c->exec("CREATE TABLE BDIGITO (d INTEGER)");
        for (int d = 0; d < 10; ++d)
            c->exec(QStringLiteral("INSERT INTO BDIGITO (d) VALUES (%1)").arg(d));
        QString numeros = "(SELECT a.d";
        QString desde = " FROM BDIGITO a";
        int digitos = 1;
        // Adds one digit per power of ten below kPartes. For 100,000 the factors 10, 100, 1,000
        // and 10,000 are added under the aliases b to e, so the sum runs from 0 to 99,999 and the
        // + 1 makes it 1 to 100,000. For 1,500 the series reaches 10,000 and the WHERE below cuts
        // it.
        for (int m = 10; m < kPartes; m *= 10, ++digitos) {
            const QChar t = QChar('a' + digitos);
            numeros += QStringLiteral(" + %1 * %2.d").arg(m).arg(t);
            desde += QStringLiteral(", BDIGITO %1").arg(t);
        }
        const QString serie = numeros + " + 1 AS i" + desde + ") n";
        // Integer division gives the remainders: part 259 gets worker 59 + 1 = 60 and sequence (9
        // + 1) * 10 = 100. The results stay within 1 to 100 and 10 to 100, so each part finds its
        // worker and its operation.
        c->exec("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, "
                "CodigoProceso, CantidadTerminada, TiempoEjecucion, PiezasContables, GradoAvance, Observaciones) "
                "SELECT i - (i / 100) * 100 + 1, '2020-01-01 00:00:00', '1899-12-30 08:00:00', i, 1, "
                "(i - (i / 10) * 10 + 1) * 10, 'CP', 3, 1.5, 'SI', '3', 'Parte de prueba' FROM " + serie +
                " WHERE i <= " + QString::number(kPartes));
        c->exec("DROP TABLE BDIGITO");
    }
};

void ventana(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    Planta pl(pg);
    TfPRODTRAB w;
    w.resize(1000, 700);
    w.show();
    // Lets the events of the first showing run now, so they are not charged to the first
    // iteration.
    QApplication::processEvents();
    // The window's own range statement serves as the plain query, which keeps both sides on the
    // same rows.
    const QString plana = w.SentenciaRango();
    double ventanaMs = 0, planaMs = 0;
    int filas = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        w.AplicarRango();
        // Grabbing renders the viewport at once, so the painting falls inside the measured time
        // instead of waiting for the event loop.
        const QPixmap pantalla = w.DBGrid1->viewport()->grab();  // the first screen, drawn
        benchmark::DoNotOptimize(pantalla);
        const double a = t.nsecsElapsed() / 1e6;
        filas = w.Table1->RecordCount();
        t.restart();
        const db::Result r = pl.c->exec(plana);
        benchmark::DoNotOptimize(r);
        const double b = t.nsecsElapsed() / 1e6;
        ventanaMs += a;
        planaMs += b;
        // The library expects seconds, hence the division of milliseconds by 1,000. Only the
        // window's share is reported as time; the plain query shows in the counters alone.
        st.SetIterationTime(a / 1000.0);
    }
    st.counters["rows"] = filas;
    st.counters["window_ms"] = ventanaMs / st.iterations();
    st.counters["plain_query_ms"] = planaMs / st.iterations();
    // Taken from the totals, which equals the ratio of the averages: 600 ms against 400 ms gives
    // 1.5. Without any measured plain time it is 0.
    st.counters["ratio"] = planaMs > 0 ? ventanaMs / planaMs : 0;
}

void BM_WorkPartsWindow_SQLite(benchmark::State& st) { ventana(st, false); }
void BM_WorkPartsWindow_PostgreSQL(benchmark::State& st) { ventana(st, true); }

}  // namespace

// UseManualTime makes the library take the time set in the loop; otherwise the plain query would
// count as well.
BENCHMARK(BM_WorkPartsWindow_SQLite)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkPartsWindow_PostgreSQL)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
