// The custom-report runner on 100,000 rows of three tables (an outer link
// and a list variable): from the stored statement to the listing holding
// its data (variables, parameters, the list written as literals, the run
// into the in-memory dataset, the listing set up), against opening the same
// statement, its list already written, with a plain query read to its last
// row. Counters: both times and their ratio, per backend.
// VOSKELT_BENCH_ROWS sets the number of rows (default 100,000).
#include "bench/BenchProgram.h"
#include "components/QZLQuery.h"
#include "genew/informes/EjecucionInforme.h"
#include "genew/records/TfGENELPRO.h"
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
    "SELECT BONO.NumeroBono, OPERARIO.Nombre AS 'Operario', CATEGORI.Descripcion AS 'Categoria', BONO.Importe\r\n"
    "FROM BONO\r\n"
    "JOIN OPERARIO ON  BONO.CodigoOperario = OPERARIO.Codigo\r\n"
    "LEFT JOIN CATEGORI ON  OPERARIO.CodigoCategoria = CATEGORI.Codigo\r\n"
    "WHERE OPERARIO.Nombre IN ( :*Nombres )\r\n"
    "ORDER BY BONO.NumeroBono\r\n");
const QString kInstrucciones = QStringLiteral(
    "ListaGrupos=\r\nListaSumatorios=BONO.Importe,\r\nFormatoColumnas=10|40|30|20|\r\nOpciones=FormatoColumnar,");

void llenar(int n)
{
    // The statement service makes the tables it misses.
    for (const char* t : {"BONO", "OPERARIO", "CATEGORI"})
        TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t));
    db::Connection* c = fGENEINIC->Database->Handle();
    c->beginTransaction();
    for (int k = 1; k <= 5; ++k)
        c->exec(QStringLiteral("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (%1, 'Categoría %1')").arg(k));
    // Operators of category 6 have no category row: the outer link keeps them.
    for (int k = 1; k <= 100; ++k)
        c->exec(QStringLiteral("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (%1, 'Operario %1', %2)")
                    .arg(k)
                    .arg(k % 6 + 1));
    QStringList valores;
    for (int k = 1; k <= n; ++k) {
        valores << QStringLiteral("(%1, %2, %3)").arg(k).arg(k % 100 + 1).arg(k % 1000 / 10.0);
        if (valores.size() == 500 || k == n) {
            c->exec(QStringLiteral("INSERT INTO BONO (NumeroBono, CodigoOperario, Importe) VALUES ") + valores.join(','));
            valores.clear();
        }
    }
    c->commit();
}

// The list: every other operator.
QString lista()
{
    QStringList n;
    for (int k = 1; k <= 100; k += 2)
        n << QStringLiteral("Operario %1").arg(k);
    return n.join(QStringLiteral(", "));
}

qint64 informe(int& leidas)
{
    QElapsedTimer t;
    t.start();
    const QList<TVariableInforme> v = VariablesInforme(kSentencia);
    TQZLQuery q(fGENEINIC);
    PrepararConsultaInforme(q, kSentencia, v, {lista()});
    TClientDataSet datos;
    if (!EjecutarConsultaInforme(q, datos).isEmpty())
        return -1;
    TfGENELPRO listado;
    ConfigurarListadoInforme(listado, datos, kInstrucciones, false);
    leidas = datos.RecordCount();
    return t.nsecsElapsed();
}

qint64 consulta(int& leidas)
{
    QElapsedTimer t;
    t.start();
    TQZLQuery q(fGENEINIC);
    q.SQL.SetText(QString(kSentencia).replace(QStringLiteral(":*Nombres"), ListaInforme(lista())));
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
        informe(a);  // both statements translated once before any is timed
        consulta(b);
        st.ResumeTiming();
        qint64 mejorInforme = -1, mejorConsulta = -1;
        for (int i = 0; i < 3; ++i) {
            const qint64 ti = informe(a);
            const qint64 tc = consulta(b);
            if (ti < 0 || tc < 0) {
                st.SkipWithError("the statement failed");
                return;
            }
            mejorInforme = mejorInforme < 0 ? ti : std::min(mejorInforme, ti);
            mejorConsulta = mejorConsulta < 0 ? tc : std::min(mejorConsulta, tc);
        }
        st.counters["rows"] = a;
        st.counters["rows_query"] = b;
        st.counters["report_ms"] = mejorInforme / 1e6;
        st.counters["query_ms"] = mejorConsulta / 1e6;
        st.counters["ratio"] = double(mejorInforme) / double(mejorConsulta);
    }
}

void BM_CustomReport_SQLite(benchmark::State& st) { comparar(st, false); }
void BM_CustomReport_PostgreSQL(benchmark::State& st) { comparar(st, true); }
BENCHMARK(BM_CustomReport_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomReport_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
