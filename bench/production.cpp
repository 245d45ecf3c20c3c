// Work parts: posting and unposting one part with small and big PARTE,
// BONO and MOVIMTO tables; re-pricing an order's 1,000 entries against
// 1,000 plain UPDATEs and one regeneration of their ledger; and the cuts and
// shares of the overlap resolution against the walk of every pair.
#include "bench/BenchProgram.h"
#include "production/TMDProduccion.h"
#include "production/TfPRODPART.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// The big tables' size: 100,000 by default; VOSKELT_BENCH_PARTES asks for
// another (1,000,000 is the target's).
const int kGrande = qEnvironmentVariableIsSet("VOSKELT_BENCH_PARTES") ? qEnvironmentVariableIntValue("VOSKELT_BENCH_PARTES")
                                                                       : 100000;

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
        for (int s = 1; s <= 10; ++s)
            c->exec(QStringLiteral("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, "
                                   "TipoOperacion) VALUES (1, %1, 'P', %2, 'Interna')")
                        .arg(s * 10)
                        .arg(s));
    }
    // n rows in PARTE, BONO and MOVIMTO of other orders and articles, each
    // table by one INSERT ... SELECT over a table of digits.
    void llenar(int n)
    {
        c->exec("CREATE TABLE BDIGITO (d INTEGER)");
        for (int d = 0; d < 10; ++d)
            c->exec(QStringLiteral("INSERT INTO BDIGITO (d) VALUES (%1)").arg(d));
        QString numeros = "(SELECT a.d";
        QString desde = " FROM BDIGITO a";
        int digitos = 1;
        for (int m = 10; m < n; m *= 10, ++digitos) {
            const QChar t = QChar('a' + digitos);
            numeros += QStringLiteral(" + %1 * %2.d").arg(m).arg(t);
            desde += QStringLiteral(", BDIGITO %1").arg(t);
        }
        const QString serie = numeros + " + 1 AS i" + desde + ") n";
        c->exec("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, "
                "CantidadTerminada, PiezasContables, GradoAvance) SELECT i - (i / 100) * 100 + 1, '2020-01-01 00:00:00', "
                "'1899-12-30 08:00:00', i + 10, i / 10 + 1000, 10, 1, 'SI', '3' FROM " + serie + " WHERE i <= " +
                QString::number(n));
        c->exec("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, NumeroParte, Tiempo) SELECT i, "
                "i - (i / 100) * 100 + 1, '2020-01-01 00:00:00', '1899-12-30 08:00:00', i + 10, 1 FROM " + serie +
                " WHERE i <= " + QString::number(n));
        c->exec("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, Cantidad, NumeroDocumento, "
                "LineaDocumento, Auto) SELECT i, 'F', '2020-01-01 00:00:00', '1899-12-30 08:00:00', 'EOF', 1, "
                "i / 10 + 1000, 10, 'SI' FROM " + serie + " WHERE i <= " + QString::number(n));
        c->exec("DROP TABLE BDIGITO");
    }
};

bool skipPg(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

TDateTime Dia() { return TDateTime::fromQDate(QDate(2026, 3, 2)); }
TDateTime Hora8() { return TDateTime(8 / 24.0); }

void posting(benchmark::State& st, bool pg, int filas)
{
    if (skipPg(st, pg))
        return;
    Planta pl(pg);
    pl.llenar(filas);
    pl.c->exec("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, "
               "CantidadTerminada, CantidadDefectuosas, TiempoEjecucion, Tarifa, PiezasContables, GradoAvance) VALUES "
               "(5, '2026-03-02 00:00:00', '1899-12-30 08:00:00', 1, 1, 100, 10, 1, 2, 10, 'SI', '2')");
    for (auto _ : st) {
        if (!pl.prod.ActualizarParte(5, Dia(), Hora8(), 1) || !pl.prod.DesactualizarParte(5, Dia(), Hora8(), 1)) {
            st.SkipWithError("posting failed");
            return;
        }
        pl.c->exec("UPDATE PARTE SET NumeroMovimientoEntrada = 0, NumeroMovimientoDefect = 0, "
                   "NumeroMovimientoSalida = '' WHERE NumeroParte = 1");
    }
    st.counters["rows"] = filas;
}

// 1,000 finished entries of order 1 over its ten sequences, each sequence
// with a part that prices it.
void entradas(Planta& pl)
{
    for (int s = 1; s <= 10; ++s)
        pl.c->exec(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, "
                                  "NumeroSecuencia, CodigoComponente, NumeroOperacion, CantidadTerminada, "
                                  "TiempoEjecucion, Tarifa, PiezasContables, GradoAvance) VALUES (5, '2026-03-02 00:00:00', "
                                  "'1899-12-30 08:00:00', %1, 1, %2, 'P', %1, 10, %1, 10, 'SI', '3')")
                       .arg(s)
                       .arg(s * 10));
    pl.c->beginTransaction();
    for (int i = 1; i <= 1000; ++i)
        pl.c->exec(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, Cantidad, "
                                  "NumeroDocumento, LineaDocumento, Auto) VALUES (%1, 'P', '%2', '1899-12-30 08:00:00', "
                                  "'EOF', 2, 1, %3, 'SI')")
                       .arg(i)
                       .arg(QDate(2026, 1, 1).addDays(i / 10).toString("yyyy-MM-dd 00:00:00"))
                       .arg(10 * (1 + i % 10)));
    pl.c->commit();
}

void recalculo(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    Planta pl(pg);
    entradas(pl);
    for (auto _ : st)
        if (!pl.prod.RecalculaEntradas(1, "P")) {
            st.SkipWithError("re-pricing failed");
            return;
        }
}

void updatesYRegeneracion(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    Planta pl(pg);
    entradas(pl);
    for (auto _ : st) {
        for (int i = 1; i <= 1000; ++i)
            pl.c->exec(QStringLiteral("UPDATE MOVIMTO SET Precio = '1.000000', Importe = '2.000000' WHERE Numero = %1").arg(i));
        pl.alm.RegeneraMovimientos("P", "", "", "", "", TDateTime::fromQDate(QDate(2026, 1, 1)), TDateTime(0.0), 0, "");
    }
}

std::vector<solapes::DatosParte> Partes(int n)
{
    std::mt19937 rnd(11);
    std::vector<solapes::DatosParte> out;
    for (int i = 0; i < n; ++i) {
        solapes::DatosParte p;
        p.CodigoProceso = QStringLiteral("C%1").arg(rnd() % 20);
        p.CodigoOperario = int(1 + rnd() % 200);
        p.CodigoOF = 100 + int(rnd() % 50);
        p.NumeroSecuencia = 10 * int(1 + rnd() % 5);
        p.Inicio = qint64(rnd() % 200000) * 60;
        p.Fin = p.Inicio + qint64(1 + rnd() % 180) * 60;
        p.Cant.Cantidad = double(rnd() % 50);
        p.TiempoEjecucion = double(p.Fin - p.Inicio) / 3600.0;
        p.NumeroParte = i;
        p.Identificador = QStringLiteral("%1|%2").arg(p.CodigoOperario).arg(i);
        out.push_back(p);
    }
    return out;
}

void BM_Cuts_Sweep(benchmark::State& st)
{
    const auto partes = Partes(20000);
    size_t otras = 0;
    for (auto _ : st) {
        const auto e = solapes::CalcularCortes(partes);
        otras = 0;
        for (const auto& x : e)
            otras += x.Otras.size();
    }
    st.counters["overlaps"] = double(otras);
}

void BM_Cuts_AllPairs(benchmark::State& st)
{
    const auto partes = Partes(20000);
    auto barrido = solapes::CalcularCortes(partes);
    for (auto _ : st) {
        auto e = solapes::CalcularCortes(partes);
        solapes::CalcularOtrasOFsTodosLosPares(partes, e);
        st.PauseTiming();
        for (size_t i = 0; i < e.size(); ++i) {
            bool igual = e[i].Otras.size() == barrido[i].Otras.size();
            for (size_t k = 0; igual && k < e[i].Otras.size(); ++k)
                igual = e[i].Otras[k].Entrada == barrido[i].Otras[k].Entrada &&
                        e[i].Otras[k].Solapado == barrido[i].Otras[k].Solapado;
            if (!igual) {
                st.SkipWithError("the lists differ");
                return;
            }
        }
        st.ResumeTiming();
    }
}

void BM_PostUnpost_1000_SQLite(benchmark::State& st) { posting(st, false, 1000); }
void BM_PostUnpost_Big_SQLite(benchmark::State& st) { posting(st, false, kGrande); }
void BM_PostUnpost_1000_PostgreSQL(benchmark::State& st) { posting(st, true, 1000); }
void BM_PostUnpost_Big_PostgreSQL(benchmark::State& st) { posting(st, true, kGrande); }
void BM_RecalculaEntradas_SQLite(benchmark::State& st) { recalculo(st, false); }
void BM_UpdatesAndRegeneration_SQLite(benchmark::State& st) { updatesYRegeneracion(st, false); }
void BM_RecalculaEntradas_PostgreSQL(benchmark::State& st) { recalculo(st, true); }
void BM_UpdatesAndRegeneration_PostgreSQL(benchmark::State& st) { updatesYRegeneracion(st, true); }
BENCHMARK(BM_Cuts_Sweep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cuts_AllPairs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUnpost_1000_SQLite)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUnpost_Big_SQLite)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUnpost_1000_PostgreSQL)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUnpost_Big_PostgreSQL)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculaEntradas_SQLite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatesAndRegeneration_SQLite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculaEntradas_PostgreSQL)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatesAndRegeneration_PostgreSQL)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
