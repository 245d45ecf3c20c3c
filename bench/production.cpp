// Work parts: posting and unposting one part with small and big PARTE,
// BONO and MOVIMTO tables; posting 1,000 parts with materials, each as its
// own unit, against raw autocommit INSERTs of the rows they write;
// re-pricing an order's 1,000 entries against 1,000 plain UPDATEs and one
// regeneration of their ledger; and the cuts and shares of the overlap
// resolution against the walk of every pair.
#include "bench/BenchProgram.h"
#include "components/QZLTable.h"
#include "production/TMDProduccion.h"
#include "production/TfPRODPART.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QDate>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

// The big tables' size: 100,000 by default; VOSKELT_BENCH_PARTES asks for
// another (1,000,000 is the target's).
const int kGrande = qEnvironmentVariableIsSet("VOSKELT_BENCH_PARTES") ? qEnvironmentVariableIntValue("VOSKELT_BENCH_PARTES")
                                                                       : 100000;

// One program with its modules and an order 1 for article P. As p is declared first, it exists
// before the modules and before c is taken from fGENEINIC, and it is destroyed last. c is
// borrowed, not owned.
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
        // Order 1 gets ten internal operations at sequences 10 to 100. posting uses the last of
        // them, and entradas spreads its parts and ledger entries over all ten.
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
        // Ten rows of digits, cross joined with themselves, give any run of numbers inside the
        // database, so the big tables need one statement each and not one per row.
        c->exec("CREATE TABLE BDIGITO (d INTEGER)");
        for (int d = 0; d < 10; ++d)
            c->exec(QStringLiteral("INSERT INTO BDIGITO (d) VALUES (%1)").arg(d));
        // Builds the text of a subquery that counts from 1. For n = 1,000 it is a.d + 10 * b.d +
        // 100 * c.d + 1 over three copies of the digits, which yields 1 to 1,000.
        QString numeros = "(SELECT a.d";
        QString desde = " FROM BDIGITO a";
        int digitos = 1;
        // Adds one copy of the digits for each power of ten below n: 100,000 needs m = 10, 100,
        // 1,000 and 10,000, five copies with the first.
        for (int m = 10; m < n; m *= 10, ++digitos) {
            // Alias a is already taken by the units, so the first one added here is b.
            const QChar t = QChar('a' + digitos);
            numeros += QStringLiteral(" + %1 * %2.d").arg(m).arg(t);
            desde += QStringLiteral(", BDIGITO %1").arg(t);
        }
        // The join yields a whole power of ten, which is why each insert below also needs WHERE i
        // <= n: for n = 2,500 the series runs to 10,000.
        const QString serie = numeros + " + 1 AS i" + desde + ") n";
        // i - (i / 100) * 100 is the remainder by 100 written with integer division. Row 250
        // becomes operator 51, part 260, order 1025. Orders start at 1,000 and parts at 11, which
        // keeps the filler away from order 1 and part 1, the ones that posting works on.
        c->exec("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, "
                "CantidadTerminada, PiezasContables, GradoAvance) SELECT i - (i / 100) * 100 + 1, '2020-01-01 00:00:00', "
                "'1899-12-30 08:00:00', i + 10, i / 10 + 1000, 10, 1, 'SI', '3' FROM " + serie + " WHERE i <= " +
                QString::number(n));
        // Row i uses the same operator formula and the same i + 10 as in PARTE, so each filler
        // bono belongs to an existing filler part.
        c->exec("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, NumeroParte, Tiempo) SELECT i, "
                "i - (i / 100) * 100 + 1, '2020-01-01 00:00:00', '1899-12-30 08:00:00', i + 10, 1 FROM " + serie +
                " WHERE i <= " + QString::number(n));
        // The filler movements are of article F. The table grows, but the ledger of P that the
        // posting writes to does not.
        c->exec("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, Cantidad, NumeroDocumento, "
                "LineaDocumento, Auto) SELECT i, 'F', '2020-01-01 00:00:00', '1899-12-30 08:00:00', 'EOF', 1, "
                "i / 10 + 1000, 10, 'SI' FROM " + serie + " WHERE i <= " + QString::number(n));
        c->exec("DROP TABLE BDIGITO");
    }
};

bool skipPg(benchmark::State& st, bool pg)
{
    // On true the benchmark is marked as skipped and the caller has to return at once.
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

// Must stay equal to the '2026-03-02' written in the INSERT texts, because the parts are looked up
// with this date.
TDateTime Dia() { return TDateTime::fromQDate(QDate(2026, 3, 2)); }
// A time is a fraction of a day: 8 / 24 is 08:00 on day zero, 1899-12-30, which is the date seen
// in the Hora literals.
TDateTime Hora8() { return TDateTime(8 / 24.0); }

// Times one posting and unposting of part 1 while the three tables hold filas unrelated rows. If
// the cost depends on the part alone, the small and big runs come out alike.
void posting(benchmark::State& st, bool pg, int filas)
{
    if (skipPg(st, pg))
        return;
    Planta pl(pg);
    // The filling happens once and outside the loop, so it is not timed and all iterations work on
    // the same tables.
    pl.llenar(filas);
    // Operator 5, the date, 08:00 and number 1 are the four values that the loop passes to both
    // calls. The part reports ten good pieces and one defective on sequence 100, the last of order
    // 1.
    pl.c->exec("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, "
               "CantidadTerminada, CantidadDefectuosas, TiempoEjecucion, Tarifa, PiezasContables, GradoAvance) VALUES "
               "(5, '2026-03-02 00:00:00', '1899-12-30 08:00:00', 1, 1, 100, 10, 1, 2, 10, 'SI', '2')");
    for (auto _ : st) {
        // Unposting is tried only if the posting succeeded. Undoing the part in the same pass lets
        // the next iteration post it again.
        if (!pl.prod.ActualizarParte(5, Dia(), Hora8(), 1) || !pl.prod.DesactualizarParte(5, Dia(), Hora8(), 1)) {
            st.SkipWithError("posting failed");
            return;
        }
        // Sets the movement numbers back to empty so that each pass starts from the same row. It
        // runs inside the timed loop and counts towards the result at both sizes.
        pl.c->exec("UPDATE PARTE SET NumeroMovimientoEntrada = 0, NumeroMovimientoDefect = 0, "
                   "NumeroMovimientoSalida = '' WHERE NumeroParte = 1");
    }
    st.counters["rows"] = filas;
}

// 1,000 parts of order 2's last operation, one a minute, each of one piece
// that consumes one unit of C1 and two of C2 (bought in ahead) and enters P.
constexpr int kPartesMateriales = 1000;

// Common starting point of postingConMateriales and insercionesPartes, so both write into equally
// filled tables. Call it once per Planta: it inserts order 2 and parts 100000 and up under fixed
// numbers.
void partesConMateriales(Planta& pl)
{
    pl.c->exec("INSERT INTO PARAPROD (IdRegistro, SolicitarDtoMateriales, MantenerStockEntradasComp, "
               "TipoCalculoCostes) VALUES (1, 'NO', 'SI', 'A Precio Standard')");
    // The row above was written over the connection, behind the back of this dataset; it is
    // reopened to read the new parameters.
    pl.prod.Parametros->Close();
    pl.prod.Parametros->Open();
    pl.c->exec("INSERT INTO ORDEN (Numero, CodigoArticulo) VALUES (2, 'P')");
    // Sequence 10 is the only operation of order 2 and therefore also its last one.
    pl.c->exec("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, TipoOperacion, "
               "TiempoEjecucionPrev, UnidadTiempo) VALUES (2, 10, 'P', 1, 'Interna', 0.5, 'Horas')");
    pl.c->exec("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, "
               "Tipo, DescuentoManual) VALUES (2, 'P', 1, 'C1', 1, 1, 'Pieza', 'NO')");
    pl.c->exec("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, "
               "Tipo, DescuentoManual) VALUES (2, 'P', 2, 'C2', 1, 2, 'Pieza', 'NO')");
    int n = 0;
    // 5,000 units of each material come in on 1 January, ahead of the parts of 2 March. The 1,000
    // parts take 1,000 of C1 and 2,000 of C2, so the stock does not run out.
    for (const char* c : {"C1", "C2"})
        pl.alm.InsertarMovimiento(c, TDateTime::fromQDate(QDate(2026, 1, 1)), TDateTime(0.0), "EC", 0, "", 5000, 1, 5000,
                                  0, 0, "", TDateTime(0.0), "", "", "", n, QString());
    // One transaction spares a commit per row. It is closed before the function returns, so the
    // measured postings do not run inside it.
    pl.c->beginTransaction();
    // i = 75 gives operator 16, 06:00 plus 75 minutes = 07:15, and part 100075. The last one is at
    // 22:39, so all of them stay within the one date that Dia() returns.
    for (int i = 0; i < kPartesMateriales; ++i)
        pl.c->exec(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, "
                                  "NumeroSecuencia, CantidadTerminada, TiempoEjecucion, PiezasContables, GradoAvance) "
                                  "VALUES (%1, '2026-03-02 00:00:00', '%2', %3, 2, 10, 1, 0.5, 'SI', '2')")
                       .arg(1 + i % 20)
                       .arg(QDateTime(QDate(1899, 12, 30), QTime(6, 0)).addSecs(60 * i).toString("yyyy-MM-dd HH:mm:ss"))
                       .arg(100000 + i));
    pl.c->commit();
}

void postingConMateriales(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    // Every pass needs parts that are not posted yet, so the whole plant is built anew with the
    // clock stopped.
    for (auto _ : st) {
        st.PauseTiming();
        // Held by pointer so that it can be destroyed at a chosen moment, before the clock runs
        // again.
        auto pl = std::make_unique<Planta>(pg);
        partesConMateriales(*pl);
        // Read in full before the timing starts. Ordering by Hora posts the parts in the order of
        // their times.
        const db::Result partes = pl->c->exec("SELECT CodigoOperario, Hora, NumeroParte FROM PARTE WHERE NumeroOrden = 2 "
                                              "ORDER BY Hora");
        st.ResumeTiming();
        for (const QVariantList& f : partes.rows)
            if (!pl->prod.ActualizarParte(f[0].toInt(), Dia(), TDateTime::fromQDateTime(f[1].toDateTime()),
                                          f[2].toInt())) {
                st.SkipWithError("posting failed");
                return;
            }
        st.PauseTiming();
        // Checks the work off the clock: two material lines and one bono per part, so 2,000 and
        // 1,000 rows. Postings that returned true without writing them would otherwise show up as
        // a very good time.
        if (pl->c->exec("SELECT COUNT(*) FROM PARTMAT").rows[0][0].toInt() != 2 * kPartesMateriales ||
            pl->c->exec("SELECT COUNT(*) FROM BONO WHERE NumeroParte >= 100000").rows[0][0].toInt() != kPartesMateriales)
            st.SkipWithError("the parts' rows are not all there");
        // Must come before ResumeTiming, or closing the program would be counted.
        pl.reset();
        st.ResumeTiming();
    }
    st.counters["parts"] = kPartesMateriales;
}

// Raw autocommit INSERTs of the rows those postings write: per part a bono,
// two material lines and three ledger rows.
void insercionesPartes(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        auto pl = std::make_unique<Planta>(pg);
        partesConMateriales(*pl);
        st.ResumeTiming();
        // Ledger rows are numbered by hand, three to a part: part i takes 100 + 3i to 102 + 3i.
        int mov = 100;
        // No transaction is opened around this loop, so each statement commits by itself. There
        // are six per part: one bono, three movements and two material lines.
        for (int i = 0; i < kPartesMateriales; ++i) {
            pl->c->exec(QStringLiteral("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, NumeroParte, Tiempo, "
                                       "Cantidad) VALUES (%1, %2, '2026-03-02 00:00:00', '1899-12-30 06:00:00', %3, 0.5, 1)")
                            .arg(i + 1)
                            .arg(1 + i % 20)
                            .arg(100000 + i));
            // k = 0 and k = 1 are the materials C1 and C2 going out as SOF; k = 2 is the article P
            // coming in as EOF.
            for (int k = 0; k < 3; ++k, ++mov) {
                pl->c->exec(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, "
                                           "Cantidad, NumeroDocumento, LineaDocumento, StockArticulo, Auto) VALUES (%1, "
                                           "'%2', '2026-03-02 00:00:00', '1899-12-30 06:00:00', '%3', 1, 2, 10, %4, 'SI')")
                                .arg(mov)
                                .arg(k == 0 ? "C1" : k == 1 ? "C2" : "P")
                                .arg(k == 2 ? "EOF" : "SOF")
                                .arg(i));
                if (k < 2)
                    pl->c->exec(QStringLiteral("INSERT INTO PARTMAT (NumeroOrden, CodigoComponente, Linea, CodigoMaterial, "
                                               "Cantidad, NumeroMovimiento) VALUES (2, 'P', %1, '%2', 1, %3)")
                                    .arg(2 * i + k + 1)
                                    .arg(k == 0 ? "C1" : "C2")
                                    .arg(mov));
            }
        }
        st.PauseTiming();
        pl.reset();
        st.ResumeTiming();
    }
    st.counters["parts"] = kPartesMateriales;
}

// 1,000 finished entries of order 1 over its ten sequences, each sequence
// with a part that prices it.
void entradas(Planta& pl)
{
    // The number s serves as part, operation and execution time alike: s = 3 is part 3 on sequence
    // 30 with 3 of time at rate 10 for ten pieces. The differing times give the sequences
    // different costs.
    for (int s = 1; s <= 10; ++s)
        pl.c->exec(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, "
                                  "NumeroSecuencia, CodigoComponente, NumeroOperacion, CantidadTerminada, "
                                  "TiempoEjecucion, Tarifa, PiezasContables, GradoAvance) VALUES (5, '2026-03-02 00:00:00', "
                                  "'1899-12-30 08:00:00', %1, 1, %2, 'P', %1, 10, %1, 10, 'SI', '3')")
                       .arg(s)
                       .arg(s * 10));
    pl.c->beginTransaction();
    // i = 25 is dated 2026-01-03 and falls on sequence 10 * (1 + 5) = 60. Each sequence gets 100
    // entries, spread over dates from 1 January to 11 April.
    for (int i = 1; i <= 1000; ++i)
        pl.c->exec(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, Cantidad, "
                                  "NumeroDocumento, LineaDocumento, Auto) VALUES (%1, 'P', '%2', '1899-12-30 08:00:00', "
                                  "'EOF', 2, 1, %3, 'SI')")
                       .arg(i)
                       .arg(QDate(2026, 1, 1).addDays(i / 10).toString("yyyy-MM-dd 00:00:00"))
                       .arg(10 * (1 + i % 10)));
    pl.c->commit();
}

// Re-prices the entries made by entradas in one call. The plant is shared by the iterations, so
// from the second pass on the entries already carry the prices of the first.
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

// The yardstick for recalculo: the same data, with the prices written as constants so that no cost
// calculation is included.
void updatesYRegeneracion(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    Planta pl(pg);
    entradas(pl);
    for (auto _ : st) {
        // One statement per entry, found by its number. The amount is the entry's quantity of 2 at
        // a price of 1.
        for (int i = 1; i <= 1000; ++i)
            pl.c->exec(QStringLiteral("UPDATE MOVIMTO SET Precio = '1.000000', Importe = '2.000000' WHERE Numero = %1").arg(i));
        // Starts from 1 January 2026, the date of the earliest entry, so the regeneration covers
        // all 1,000.
        pl.alm.RegeneraMovimientos("P", "", "", "", "", TDateTime::fromQDate(QDate(2026, 1, 1)), TDateTime(0.0), 0, "");
    }
}

// Makes n random parts from a fixed seed, so BM_Cuts_Sweep and BM_Cuts_AllPairs work on identical
// input in every run. Adding or reordering the rnd() calls changes all the parts that follow.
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
        // Times are in seconds on whole minutes, spread over 200,000 minutes, about 139 days.
        p.Inicio = qint64(rnd() % 200000) * 60;
        // Lasts from 1 to 180 minutes, so no part is empty or runs backwards.
        p.Fin = p.Inicio + qint64(1 + rnd() % 180) * 60;
        p.Cant.Cantidad = double(rnd() % 50);
        // Seconds to hours: a part of 5,400 seconds has 1.5.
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
        // Started again on each pass, so the counter reports the overlaps of one pass and does not
        // grow with the number of iterations.
        otras = 0;
        for (const auto& x : e)
            otras += x.Otras.size();
    }
    st.counters["overlaps"] = double(otras);
}

void BM_Cuts_AllPairs(benchmark::State& st)
{
    const auto partes = Partes(20000);
    // The sweep's result, computed once before the timing, is the reference for the comparison
    // below.
    auto barrido = solapes::CalcularCortes(partes);
    for (auto _ : st) {
        // The walk works on the entries that CalcularCortes returns, so the time measured here is
        // that of the sweep plus that of the walk.
        auto e = solapes::CalcularCortes(partes);
        solapes::CalcularOtrasOFsTodosLosPares(partes, e);
        st.PauseTiming();
        // Compares both methods off the clock, entry by entry: same length, and the same Entrada
        // and Solapado at each position. The order within a list counts too, and any difference
        // ends the benchmark with an error.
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
void BM_PostPartsWithMaterials_SQLite(benchmark::State& st) { postingConMateriales(st, false); }
void BM_PostPartsWithMaterials_PostgreSQL(benchmark::State& st) { postingConMateriales(st, true); }
void BM_PartsRawInserts_SQLite(benchmark::State& st) { insercionesPartes(st, false); }
void BM_PartsRawInserts_PostgreSQL(benchmark::State& st) { insercionesPartes(st, true); }
void BM_RecalculaEntradas_SQLite(benchmark::State& st) { recalculo(st, false); }
void BM_UpdatesAndRegeneration_SQLite(benchmark::State& st) { updatesYRegeneracion(st, false); }
void BM_RecalculaEntradas_PostgreSQL(benchmark::State& st) { recalculo(st, true); }
void BM_UpdatesAndRegeneration_PostgreSQL(benchmark::State& st) { updatesYRegeneracion(st, true); }
// No fixed count here, so the library repeats the sweep until the time is steady enough to report.
BENCHMARK(BM_Cuts_Sweep)->Unit(benchmark::kMillisecond);
// 20,000 parts form about 200 million pairs, hence a single pass.
BENCHMARK(BM_Cuts_AllPairs)->Iterations(1)->Unit(benchmark::kMillisecond);
// Posting and unposting leave the part ready for another round, so 20 passes can share one filled
// database.
BENCHMARK(BM_PostUnpost_1000_SQLite)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUnpost_Big_SQLite)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUnpost_1000_PostgreSQL)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostUnpost_Big_PostgreSQL)->Iterations(20)->Unit(benchmark::kMillisecond);
// Only two passes, since each one builds a plant and its 1,000 parts again. The raw inserts use
// the same count to be comparable.
BENCHMARK(BM_PostPartsWithMaterials_SQLite)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartsRawInserts_SQLite)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostPartsWithMaterials_PostgreSQL)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartsRawInserts_PostgreSQL)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculaEntradas_SQLite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatesAndRegeneration_SQLite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculaEntradas_PostgreSQL)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdatesAndRegeneration_PostgreSQL)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
