// Stock queries on a small and a large ledger of the same 1,000 articles, in
// one run per backend: the company database's stock functions, the lot
// balance at a date and the average price at a date read the latest row of
// an article (and warehouse, lot or version) through an index, so the large
// ledger should answer within twice the time of the small one. The ledger
// is written by raw multi-row INSERTs with its running balances, then grown.
// VOSKELT_BENCH_ROWS sets the large size (default 1,000,000).
#include "bench/BenchProgram.h"
#include "components/QZLTable.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/db/Connection.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

constexpr int kArticulos = 1000;
constexpr int kPequeno = 10000;
constexpr int kLlamadas = 1000;

int filasGrande()
{
    const int n = qEnvironmentVariableIntValue("VOSKELT_BENCH_ROWS");
    return n > kPequeno ? n : 1000000;
}

// Row k belongs to article k % 1000; its j-th row (j = k / 1000) has the
// warehouse, lot, version and location j cycles through.
struct Libro {
    Program p;
    TModuloDatos modulo;
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    db::Connection* c;
    std::map<QString, double> saldos;
    int filas = 0;

    explicit Libro(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        alm.PrecioMedio("A0");  // makes the ledger's tables
        c->exec("DELETE FROM PARAALMA");
        c->exec("INSERT INTO PARAALMA (IdRegistro, ControlAlmacenes, ControlNumeroLote, ControlVersion, "
                "ControlUbicaciones) VALUES (1, 'SI', 'SI', 'SI', 'SI')");
        c->exec("INSERT INTO PROVEEDR (Codigo, CodigoAlmacenConsignacion) VALUES (1, 'W3')");
        alm.Parametros->Close();
        alm.Parametros->Open();
        c->exec("DELETE FROM MOVIMTO");
    }

    static QString dia(int k) { return QDate(2020, 1, 1).addDays(k / kArticulos / 4).toString("yyyy-MM-dd"); }

    double mover(const QString& clave, double q) { return saldos[clave] += q; }

    void crecer(int hasta)
    {
        c->beginTransaction();
        QString valores;
        int enLote = 0;
        for (int k = filas; k < hasta; ++k) {
            const int a = k % kArticulos, j = k / kArticulos;
            const QString art = QStringLiteral("A%1").arg(a), w = QStringLiteral("W%1").arg(j % 4),
                          l = QStringLiteral("L%1").arg(j % 50), v = QStringLiteral("V%1").arg(j % 3),
                          u = QStringLiteral("U%1").arg(j % 5);
            const bool salida = j % 3 == 2;
            const double q = salida ? -1 : 1;
            const double sa = mover(art, q), sw = mover(art + "|w|" + w, q), sl = mover(art + "|l|" + l, q),
                         sv = mover(art + "|v|" + v, q), su = mover(art + "|u|" + u, q);
            valores += QStringLiteral("%1(%2, '%3', '%4', '1899-12-30 %5', '%6', '%7', 1, 2, 2, '%8', '%9', '%10', "
                                      "%11, %12, %13, %14, %15, 2, 'SI')")
                           .arg(enLote ? QStringLiteral(", ") : QString())
                           .arg(k + 1)
                           .arg(art, dia(k), QTime(0, 0).addSecs(a).toString("HH:mm:ss"), salida ? "SV" : "EC", w, l, v, u)
                           .arg(sa)
                           .arg(sw)
                           .arg(sl)
                           .arg(sv)
                           .arg(su);
            if (++enLote == 250 || k + 1 == hasta) {
                c->exec("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoAlmacen, "
                        "Cantidad, Precio, Importe, NumeroLote, Version, Ubicacion, StockArticulo, StockAlmacen, "
                        "StockLote, StockVersion, StockUbicacion, PrecioMedio, Auto) VALUES " +
                        valores);
                valores.clear();
                enLote = 0;
            }
        }
        c->commit();
        filas = hasta;
        // The ledger's statistics only: a bare ANALYZE on SQLite also writes
        // to every attached file, the sessions' registry among them, which a
        // connection reads only.
        const QString base = fGENEINIC->Database->DatabaseName();
        c->execNative(p.pg ? "ANALYZE \"" + base.toLower() + "\".movimto" : "ANALYZE \"" + base + "\".MOVIMTO");
    }
};

// Microseconds per call of each query over the same articles.
std::map<std::string, double> medir(Libro& l)
{
    std::map<std::string, double> us;
    const TDateTime mitad = TDateTime::fromQDate(QDate(2020, 1, 1).addDays(l.filas / kArticulos / 8));
    auto vez = [&](const char* nombre, const std::function<double(int)>& llamada) {
        double suma = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kLlamadas; ++i)
            suma += llamada((i * 7919) % kArticulos);
        us[nombre] = double(t.nsecsElapsed()) / 1000.0 / kLlamadas;
        benchmark::DoNotOptimize(suma);
    };
    auto a = [](int i) { return QStringLiteral("A%1").arg(i); };
    vez("StockArticulo", [&](int i) { return l.alm.StockArticulo(a(i)); });
    vez("StockAlmacen", [&](int i) { return l.alm.StockAlmacen(a(i), QStringLiteral("W%1").arg(i % 4)); });
    vez("StockLote", [&](int i) { return l.alm.StockLote(a(i), QStringLiteral("L%1").arg(i % 50)); });
    vez("StockVersion", [&](int i) { return l.alm.StockVersion(a(i), QStringLiteral("V%1").arg(i % 3)); });
    vez("StockConsignacion", [&](int i) { return l.alm.StockConsignacion(a(i), QStringLiteral("Todas")); });
    vez("StockLoteFecha", [&](int i) { return l.alm.StockLoteFecha(a(i), QStringLiteral("L%1").arg(i % 50), mitad); });
    vez("PrecioMedioFecha", [&](int i) { return l.alm.PrecioMedioFecha(a(i), mitad); });
    return us;
}

void comparar(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    for (auto _ : st) {
        st.PauseTiming();
        Libro l(pg);
        l.crecer(kPequeno);
        medir(l);  // every statement translated once before any is timed
        st.ResumeTiming();
        const auto pequeno = medir(l);
        st.PauseTiming();
        l.crecer(filasGrande());
        medir(l);
        st.ResumeTiming();
        const auto grande = medir(l);
        for (const auto& [nombre, us] : pequeno) {
            st.counters[nombre + "_small_us"] = us;
            st.counters[nombre + "_large_us"] = grande.at(nombre);
            st.counters[nombre + "_ratio"] = grande.at(nombre) / us;
        }
        st.counters["rows_large"] = l.filas;
    }
}

void BM_StockQueries_SQLite(benchmark::State& st) { comparar(st, false); }
void BM_StockQueries_PostgreSQL(benchmark::State& st) { comparar(st, true); }
BENCHMARK(BM_StockQueries_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockQueries_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
