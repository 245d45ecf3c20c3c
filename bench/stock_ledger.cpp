// The stock ledger: postings in date order (50 articles, every balance
// switch on) against raw autocommit INSERTs of the same rows; the batch
// regeneration of an article of 2,000 rows over 200 lots against one
// regeneration per combination (the walk each combination repeats) and
// against raw autocommit UPDATEs of the same rows; the batch regeneration of
// the postings' whole ledger against raw autocommit UPDATEs of its rows;
// both backends; the postings also inside one transaction of their caller.
// VOSKELT_BENCH_POSTINGS sets the postings and ledger rows.
#include "bench/BenchProgram.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/db/Connection.h"
#include "tests/support/TestSupport.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

using benchsupport::havePg;
using benchsupport::Program;


// 10,000 by default; VOSKELT_BENCH_POSTINGS asks for another size (100,000 is the target's).
const int kPostings = qEnvironmentVariableIsSet("VOSKELT_BENCH_POSTINGS") ? qEnvironmentVariableIntValue("VOSKELT_BENCH_POSTINGS")
                                                                           : 10000;
constexpr int kArticles = 50;

struct Ledger {
    Program p;
    TModuloDatos modulo;
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    db::Connection* c;
    explicit Ledger(bool pg) : p(pg), c(fGENEINIC->Database->Handle())
    {
        alm.PrecioMedio("A0");  // makes the ledger's tables
        c->exec("DELETE FROM PARAALMA");
        c->exec("INSERT INTO PARAALMA (IdRegistro, ControlAlmacenes, ControlNumeroLote, ControlVersion, "
                "ControlUbicaciones) VALUES (1, 'SI', 'SI', 'SI', 'SI')");
        alm.Parametros->Close();
        alm.Parametros->Open();
        for (int a = 0; a < kArticles; ++a) {
            c->exec(QStringLiteral("INSERT INTO ARTICULO (Codigo) VALUES ('A%1')").arg(a));
            c->exec(QStringLiteral("INSERT INTO ALMACEN (CodigoArticulo, CodigoAlmacen) VALUES ('A%1', 'W1')").arg(a));
        }
        c->exec("DELETE FROM MOVIMTO");
    }
};

TDateTime dia(int i) { return TDateTime::fromQDate(QDate(2026, 1, 1).addDays(i / 200)); }
TDateTime hora(int i) { return TDateTime((8 * 3600 + (i % 200) * 60) / 86400.0); }

bool skipPg(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return true;
    }
    return false;
}

// callerTransaction: every posting inside one transaction of its caller (a
// savepoint each), as production posts.
void posting(benchmark::State& st, bool pg, bool callerTransaction = false)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        db::ProcessTranslationStats() = {};
        st.ResumeTiming();
        if (callerTransaction)
            l.c->beginTransaction();
        for (int i = 0; i < kPostings; ++i) {
            // VOSKELT_BENCH_TRACE lists the statements of the last posting, the steady state
            const int traza = i == kPostings - 1 && qEnvironmentVariableIsSet("VOSKELT_BENCH_TRACE")
                                  ? db::AddStatementListener([](const db::StatementLogEntry& e) {
                                        fprintf(stderr, "  %s\n", qPrintable(e.statement.simplified().left(110)));
                                    })
                                  : 0;
            int n = 0;
            const bool entrada = i % 3 != 2;
            if (!l.alm.InsertarMovimiento(QStringLiteral("A%1").arg(i % kArticles), dia(i), hora(i),
                                          entrada ? "EC" : "SV", 0, "W1", 5, 2, 10, 0, 0,
                                          QStringLiteral("L%1").arg(i % 7), TDateTime(0.0), "V1", "", "U1", "", n,
                                          QString())) {
                st.SkipWithError("a posting failed");
                return;
            }
            if (traza)
                db::RemoveStatementListener(traza);
        }
        if (callerTransaction)
            l.c->commit();
    }
    st.counters["movements"] = kPostings;
    // the ledger's texts carry their dates as literals: how many needed the translator
    st.counters["statements"] = double(db::ProcessTranslationStats().statements);
    st.counters["translated"] = double(db::ProcessTranslationStats().translated);
    st.counters["translation_ms"] = double(db::ProcessTranslationStats().nanoseconds) / 1e6;
}

void rawInserts(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        st.ResumeTiming();
        for (int i = 0; i < kPostings; ++i)
            l.c->exec(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, "
                                     "CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote, "
                                     "Version, FechaCaducidad, Observaciones, Ubicacion, Auto) VALUES (%1, 'A%2', '%3', "
                                     "'%4', 'EC', 0, 'W1', '5.000000', '2.000000', '10.000000', 0, 0, 'L%5', 'V1', "
                                     "'12/30/1899 00:00:00', '', 'U1', 'SI')")
                          .arg(i + 1)
                          .arg(i % kArticles)
                          .arg(dia(i).toQDate().toString("yyyy-MM-dd"))
                          .arg(hora(i).toQTime().toString("1899-12-30 HH:mm:ss"))
                          .arg(i % 7));
    }
    st.counters["movements"] = kPostings;
}

// One article of 2,000 rows over 200 lots, balances spoiled.
void article(Ledger& l)
{
    l.c->beginTransaction();
    for (int i = 0; i < 2000; ++i)
        l.c->exec(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoAlmacen, "
                                 "Cantidad, Precio, Importe, NumeroLote, Version, Ubicacion, Auto) VALUES (%1, 'A0', '%2', "
                                 "'%3', '%4', 'W1', 5, 2, 10, 'L%5', 'V1', 'U1', 'SI')")
                      .arg(i + 1)
                      .arg(dia(i).toQDate().toString("yyyy-MM-dd"))
                      .arg(hora(i).toQTime().toString("1899-12-30 HH:mm:ss"))
                      .arg(i % 3 == 2 ? "SV" : "EC")
                      .arg(i % 200));
    l.c->commit();
}

void batch(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        article(l);
        st.ResumeTiming();
        l.alm.RegeneraMovimientos("A0|01/01/2026", "");
    }
}

void perCombination(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        article(l);
        st.ResumeTiming();
        for (int lote = 0; lote < 200; ++lote)
            l.alm.RegeneraMovimientos("A0", "W1", QStringLiteral("L%1").arg(lote), "V1", "U1",
                                      TDateTime::fromQDate(QDate(2026, 1, 1)), TDateTime(0.0), 0, "");
    }
}

void rawUpdates(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        article(l);
        st.ResumeTiming();
        for (int i = 0; i < 2000; ++i)
            l.c->exec(QStringLiteral("UPDATE MOVIMTO SET Cantidad = '5.000000', Precio = '2.000000', Importe = '10.00', "
                                     "PrecioMedio='2.000000', StockArticulo='%1', StockAlmacen='%1', StockVersion='%1', "
                                     "StockUbicacion='%1', StockLote='1.000000' WHERE Numero = %2")
                          .arg(i)
                          .arg(i + 1));
    }
}

// The posting benchmark's ledger written straight (balances spoiled), in
// slices of one trip each so that building 100,000 rows stays short.
void ledger(Ledger& l)
{
    l.c->beginTransaction();
    QList<db::BatchStatement> slice;
    for (int i = 0; i < kPostings; ++i) {
        slice.append({QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, "
                                     "CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote, "
                                     "Version, FechaCaducidad, Observaciones, Ubicacion, Auto) VALUES (%1, 'A%2', '%3', "
                                     "'%4', '%5', 0, 'W1', '5.000000', '2.000000', '10.000000', 0, 0, 'L%6', 'V1', "
                                     "'12/30/1899 00:00:00', '', 'U1', 'SI')")
                          .arg(i + 1)
                          .arg(i % kArticles)
                          .arg(dia(i).toQDate().toString("yyyy-MM-dd"))
                          .arg(hora(i).toQTime().toString("1899-12-30 HH:mm:ss"))
                          .arg(i % 3 == 2 ? "SV" : "EC")
                          .arg(i % 7),
                      {}});
        if (slice.size() == 1000 || i == kPostings - 1)
            l.c->execBatch(std::exchange(slice, {}));
    }
    l.c->commit();
}

// The batch overload over every article of the posting benchmark's ledger.
void batchLedger(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        ledger(l);
        QStringList datos;
        for (int a = 0; a < kArticles; ++a)
            datos << QStringLiteral("A%1|01/01/2026").arg(a);
        st.ResumeTiming();
        l.alm.RegeneraMovimientos(datos.join("\r\n"), "");
        st.PauseTiming();
        // the last row of an article carries the sum of its movements
        const QString suma = l.c->exec("SELECT SUM(CASE WHEN TipoMovimiento = 'EC' THEN Cantidad ELSE -Cantidad END) FROM "
                                       "MOVIMTO WHERE CodigoArticulo = 'A1'").rows.value(0).value(0).toString();
        const QString ultima = l.c->exec("SELECT TOP 1 StockArticulo FROM MOVIMTO WHERE CodigoArticulo = 'A1' ORDER BY "
                                         "Fecha DESC, Hora DESC, Numero DESC").rows.value(0).value(0).toString();
        if (suma.toDouble() != ultima.toDouble()) {
            st.SkipWithError("the ledger was not regenerated");
            return;
        }
        st.ResumeTiming();
    }
    st.counters["rows"] = kPostings;
}

// Raw autocommit UPDATEs of the same rows.
void rawUpdatesLedger(benchmark::State& st, bool pg)
{
    if (skipPg(st, pg))
        return;
    for (auto _ : st) {
        st.PauseTiming();
        Ledger l(pg);
        ledger(l);
        st.ResumeTiming();
        for (int i = 0; i < kPostings; ++i)
            l.c->exec(QStringLiteral("UPDATE MOVIMTO SET Cantidad = '5.000000', Precio = '2.000000', Importe = '10.00', "
                                     "PrecioMedio='2.000000', StockArticulo='%1', StockAlmacen='%1', StockVersion='%1', "
                                     "StockUbicacion='%1', StockLote='1.000000' WHERE Numero = %2")
                          .arg(i)
                          .arg(i + 1));
    }
    st.counters["rows"] = kPostings;
}

void BM_Posting_SQLite(benchmark::State& st) { posting(st, false); }
void BM_Posting_PostgreSQL(benchmark::State& st) { posting(st, true); }
void BM_PostingInCallerTransaction_SQLite(benchmark::State& st) { posting(st, false, true); }
void BM_PostingInCallerTransaction_PostgreSQL(benchmark::State& st) { posting(st, true, true); }
void BM_RawInserts_SQLite(benchmark::State& st) { rawInserts(st, false); }
void BM_RawInserts_PostgreSQL(benchmark::State& st) { rawInserts(st, true); }
void BM_BatchRegeneration_SQLite(benchmark::State& st) { batch(st, false); }
void BM_BatchRegeneration_PostgreSQL(benchmark::State& st) { batch(st, true); }
void BM_RegenerationPerCombination_SQLite(benchmark::State& st) { perCombination(st, false); }
void BM_RegenerationPerCombination_PostgreSQL(benchmark::State& st) { perCombination(st, true); }
void BM_RawUpdates_SQLite(benchmark::State& st) { rawUpdates(st, false); }
void BM_RawUpdates_PostgreSQL(benchmark::State& st) { rawUpdates(st, true); }
void BM_LedgerRegeneration_SQLite(benchmark::State& st) { batchLedger(st, false); }
void BM_LedgerRegeneration_PostgreSQL(benchmark::State& st) { batchLedger(st, true); }
void BM_LedgerRawUpdates_SQLite(benchmark::State& st) { rawUpdatesLedger(st, false); }
void BM_LedgerRawUpdates_PostgreSQL(benchmark::State& st) { rawUpdatesLedger(st, true); }
BENCHMARK(BM_Posting_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInserts_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Posting_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInserts_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingInCallerTransaction_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingInCallerTransaction_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchRegeneration_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegenerationPerCombination_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUpdates_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchRegeneration_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegenerationPerCombination_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUpdates_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRegeneration_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRawUpdates_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRegeneration_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerRawUpdates_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
