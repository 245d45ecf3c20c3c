// The runner of a stored user query on 100,000 rows: from the description to
// the grid set up (the stored row, the right check, the read-only run into
// the in-memory dataset, the grid's columns and the window's width), against
// opening the same statement with a plain query read to its last row.
// Counters: both times and their ratio, per backend.
// VOSKELT_BENCH_ROWS sets the number of rows (default 100,000).
#include "bench/BenchProgram.h"
#include "components/QZLQuery.h"
#include "genew/consultasusuario/TfGENEUSQL.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "platform/data/ClientDataSet.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::havePg;
using benchsupport::Program;

int filas()
{
    const int n = qEnvironmentVariableIntValue("VOSKELT_BENCH_ROWS");
    return n > 0 ? n : 100000;
}

const QString kSentencia = QStringLiteral(
    "SELECT BONO.NumeroBono, BONO.CodigoOperario, BONO.Importe, BONO.Fecha\r\nFROM BONO\r\nORDER BY BONO.NumeroBono");

void llenar(int n)
{
    // The statement service makes the tables it misses.
    for (const char* t : {"BONO", "FILTRO"})
        TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t));
    db::Connection* c = fGENEINIC->Database->Handle();
    c->beginTransaction();
    c->exec(QStringLiteral("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro, Instrucciones) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("SQL"), QStringLiteral("Bonos"), kSentencia, QStringLiteral("Font=Arial,fsBold,clBlack,10\r\n")});
    QStringList valores;
    for (int k = 1; k <= n; ++k) {
        valores << QStringLiteral("(%1, %2, %3, '2026-01-%4')").arg(k).arg(k % 100 + 1).arg(k % 1000 / 10.0).arg(k % 28 + 1, 2, 10, QLatin1Char('0'));
        if (valores.size() == 500 || k == n) {
            c->exec(QStringLiteral("INSERT INTO BONO (NumeroBono, CodigoOperario, Importe, Fecha) VALUES ") + valores.join(','));
            valores.clear();
        }
    }
    c->commit();
}

qint64 ejecutor(int& leidas)
{
    QElapsedTimer t;
    t.start();
    TfGENEUSQL w;
    w.EjecutarConsultaSQL(QStringLiteral("Bonos"));
    if (!w.ClientDataSet1->Active())
        return -1;
    leidas = w.ClientDataSet1->RecordCount();
    return t.nsecsElapsed();
}

qint64 consulta(int& leidas)
{
    QElapsedTimer t;
    t.start();
    TQZLQuery q(fGENEINIC);
    q.SQL.SetText(kSentencia);
    if (!TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open")))
        return -1;
    q.Last();
    leidas = q.RecordCount();
    return t.nsecsElapsed();
}

void comparar(benchmark::State& st, bool pg)
{
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    for (auto _ : st) {
        st.PauseTiming();
        Program p(pg);
        TModuloDatos modulo;  // opens the company database
        llenar(filas());
        int a = 0, b = 0;
        ejecutor(a);  // both statements translated once before any is timed
        consulta(b);
        st.ResumeTiming();
        qint64 mejorEjecutor = -1, mejorConsulta = -1;
        for (int i = 0; i < 3; ++i) {
            const qint64 te = ejecutor(a);
            const qint64 tc = consulta(b);
            if (te < 0 || tc < 0) {
                st.SkipWithError("the statement failed");
                return;
            }
            mejorEjecutor = mejorEjecutor < 0 ? te : std::min(mejorEjecutor, te);
            mejorConsulta = mejorConsulta < 0 ? tc : std::min(mejorConsulta, tc);
        }
        st.counters["rows"] = a;
        st.counters["rows_query"] = b;
        st.counters["runner_ms"] = mejorEjecutor / 1e6;
        st.counters["query_ms"] = mejorConsulta / 1e6;
        st.counters["ratio"] = double(mejorEjecutor) / double(mejorConsulta);
    }
}

void BM_UserQuery_SQLite(benchmark::State& st) { comparar(st, false); }
void BM_UserQuery_PostgreSQL(benchmark::State& st) { comparar(st, true); }
BENCHMARK(BM_UserQuery_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserQuery_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
