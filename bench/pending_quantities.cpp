// Pending quantities of an article with 10,000 open order lines and 50,000
// delivery and receipt lines against the same with 1,000 and 5,000 (the work
// grows with the lines: within 12x), and the material check of a 5-level
// structure of 500 components against one of 50; both backends.
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// Members are built in the order they are declared, so p is complete before the data modules are
// made and before c is read from the global fGENEINIC; they are destroyed in reverse. Keep p
// first. c is a borrowed pointer that this struct never deletes.
struct Modulos {
    Program p;
    TModuloDatos modulo;
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    db::Connection* c;
    explicit Modulos(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        alm.PrecioMedio("A");  // makes the ledger's tables
        // The counts are thrown away. The statements go through the program's own SQL call, ahead
        // of insertar, which writes straight over the connection.
        for (const char* t : {"LPEDIDO", "LALBARAN", "LPEDIDOC", "LENTRADA", "OORDEN", "CORDEN", "PARTE", "ORDENF", "UDADINT",
                              "PARTEF", "UDADCOM", "PROVEEDR", "COMPONEN", "COMPOPED"})
            TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t));
    }
    // Rows in statements of a few hundred each.
    void insertar(const QString& cabecera, int n, const std::function<QString(int)>& fila)
    {
        QStringList lote;
        // fila gets the row index from 0 and must return a complete parenthesised tuple, since the
        // tuples are joined with commas behind the VALUES of cabecera.
        for (int i = 0; i < n; ++i) {
            lote << fila(i);
            // The second condition sends the last, shorter batch: 2,500 rows go out as ten
            // statements of 250, and 50 rows as a single one. With n at 0 the loop never runs and
            // no statement is sent.
            if (lote.size() == 250 || i == n - 1) {
                c->exec(cabecera + lote.join(QStringLiteral(", ")));
                lote.clear();
            }
        }
    }
};

bool skipPg(benchmark::State& st, bool pg)
{
    // A true result means the benchmark is already marked as skipped, and the caller must return
    // before building a Modulos for a server that is not there.
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

// n open order lines of the article on each side, with 5n delivery and receipt lines among them.
void pendientes(benchmark::State& st, bool pg, int n)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        // Starting the program and filling the tables stay off the clock; the two quantity calls
        // are what is being compared between sizes.
        st.PauseTiming();
        Modulos m(pg);
        // Ten lines to an order, with order and line both counted from 1: i = 0 gives (1, 1) and i
        // = 999 gives (100, 10), so no pair repeats.
        m.insertar("INSERT INTO LPEDIDO (NumeroRegistro, Linea, CodigoArticulo, Cantidad, Estado) VALUES ", n,
                   [](int i) { return QStringLiteral("(%1, %2, 'A', 10, 'Pendiente')").arg(i / 10 + 1).arg(i % 10 + 1); });
        m.insertar("INSERT INTO LPEDIDOC (NumeroPedido, Linea, CodigoArticulo, Cantidad, Estado) VALUES ", n,
                   [](int i) { return QStringLiteral("(%1, %2, 'A', 10, 'Pendiente')").arg(i / 10 + 1).arg(i % 10 + 1); });
        // Half of the 5n movements go to each side: n = 1,000 makes 2,500 delivery lines and 2,500
        // receipt lines.
        const int entregas = 5 * n / 2;
        // i % n deals the deliveries round the order lines, and l is split into order and line
        // exactly as the orders were. With n = 1,000 the first 500 lines get three deliveries and
        // the others two. Each is of one unit against ten ordered, so every line stays pending.
        m.insertar("INSERT INTO LALBARAN (NumeroAlbaran, Linea, NumeroRegistro, LineaRegistro, Cantidad) VALUES ", entregas,
                   [n](int i) { const int l = i % n; return QStringLiteral("(%1, %2, %3, %4, 1)").arg(i / 10 + 1).arg(i % 10 + 1).arg(l / 10 + 1).arg(l % 10 + 1); });
        m.insertar("INSERT INTO LENTRADA (NumeroRegistro, Linea, NumeroPedido, LineaPedido, Cantidad) VALUES ", entregas,
                   [n](int i) { const int l = i % n; return QStringLiteral("(%1, %2, %3, %4, 1)").arg(i / 10 + 1).arg(i % 10 + 1).arg(l / 10 + 1).arg(l % 10 + 1); });
        // Clearing the statistics here keeps the inserts above out of the "statements" counter,
        // which then covers the two calls below.
        db::ProcessTranslationStats() = {};
        st.ResumeTiming();
        const double enviar = m.alm.CantidadPteEnviar("A", QString());
        const double recibir = m.alm.CantidadPteRecibir("A", QString(), QString());
        benchmark::DoNotOptimize(enviar + recibir);
        st.counters["pending"] = enviar + recibir;
        st.counters["statements"] = double(db::ProcessTranslationStats().statements);
    }
    // Twice n, because LPEDIDO and LPEDIDOC each received n lines.
    st.counters["order_lines"] = 2 * n;
}

// A structure of five levels: each level holds a fifth of the components,
// hung round-robin under the assemblies of the level above.
void materiales(benchmark::State& st, bool pg, int componentes)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Modulos m(pg);
        // componentes must be a multiple of five and not zero. A remainder would spill into a
        // sixth level, and a value under five would make porNivel zero and the divisions by it
        // invalid.
        const int porNivel = componentes / 5;
        m.insertar("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
                   "Cantidad, Tipo) VALUES ",
                   componentes, [porNivel](int i) {
                       // With 500 components porNivel is 100, so i = 237 is level 2, position 37:
                       // component C2_37 under C1_37.
                       const int nivel = i / porNivel, k = i % porNivel;
                       // The first level hangs from the article R that is checked below. Further
                       // down, the parent is the component at the same position one level up, so
                       // it has to be named by the same C%1_%2 pattern as the rows themselves.
                       const QString padre = nivel == 0 ? QStringLiteral("R") : QStringLiteral("C%1_%2").arg(nivel - 1).arg(k % porNivel);
                       // Only the last level is of type Pieza; the four above it have components
                       // of their own and are Conjunto.
                       return QStringLiteral("('%1', '', %2, 'C%3_%4', '', 1, '%5')")
                           .arg(padre).arg(k + 1).arg(nivel).arg(k).arg(nivel == 4 ? "Pieza" : "Conjunto");
                   });
        st.ResumeTiming();
        QString faltan;
        const bool hay = m.alm.HayMaterialesDisponibles("R", "", "", 1, faltan);
        benchmark::DoNotOptimize(hay);
        // Counts the line ends in the text that the check hands back through faltan.
        st.counters["missing"] = faltan.count(QStringLiteral("\r\n"));
    }
    st.counters["components"] = componentes;
}

void BM_Pending_1000_SQLite(benchmark::State& st) { pendientes(st, false, 1000); }
void BM_Pending_10000_SQLite(benchmark::State& st) { pendientes(st, false, 10000); }
void BM_Pending_1000_PostgreSQL(benchmark::State& st) { pendientes(st, true, 1000); }
void BM_Pending_10000_PostgreSQL(benchmark::State& st) { pendientes(st, true, 10000); }
void BM_Materials_50_SQLite(benchmark::State& st) { materiales(st, false, 50); }
void BM_Materials_500_SQLite(benchmark::State& st) { materiales(st, false, 500); }
void BM_Materials_50_PostgreSQL(benchmark::State& st) { materiales(st, true, 50); }
void BM_Materials_500_PostgreSQL(benchmark::State& st) { materiales(st, true, 500); }
// One fixed iteration keeps the library from repeating the costly set-up until its minimum running
// time is reached. The same holds for the registrations below.
BENCHMARK(BM_Pending_1000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pending_10000_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pending_1000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pending_10000_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Materials_50_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Materials_500_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Materials_50_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Materials_500_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
