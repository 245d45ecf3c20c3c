// The irregularities search over a company with a 100,000-record table,
// 10,000 document links and 2,000 stored files on its records, none of them
// orphan, against the search's own statements run alone (the table lists,
// the two LEFT JOINs and the series list): the typed look-up of candidates
// costs nothing when there are none (ratio target ≤ 1.5). Both backends.
// VOSKELT_BENCH_ESCALA divides the three sizes: SQLite compares the joins'
// computed texts row by row (no index serves them), so the full size takes
// it hours.
#include "bench/BenchSupport.h"
#include "genew/dialogs/BusquedaIrregularidades.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

const int kEscala = std::max(1, qEnvironmentVariableIntValue("VOSKELT_BENCH_ESCALA"));
const int kRegistros = 100000 / kEscala;
const int kEnlaces = 10000 / kEscala;
const int kArchivos = 2000 / kEscala;

void insertarPorBloques(db::Connection& c, const QString& cabecera, int n, const std::function<QString(int)>& fila)
{
    c.beginTransaction();
    for (int i = 0; i < n; i += 500) {
        QStringList filas;
        for (int k = i; k < std::min(n, i + 500); ++k)
            filas << fila(k);
        c.exec(cabecera + filas.join(QStringLiteral(", ")));
    }
    c.commit();
}

struct Empresa {
    benchsupport::BenchDatabase bd;
    explicit Empresa(bool pg) : bd(pg, QStringLiteral("BIRR"))
    {
        db::Connection& c = *bd.c;
        c.exec(QStringLiteral("CREATE TABLE CLIENTE (Codigo INTEGER DEFAULT 0, Nombre VARCHAR(40) DEFAULT '' NULL, "
                              "CONSTRAINT CLIENTE_Clave1 PRIMARY KEY (Codigo))"));
        c.exec(QStringLiteral("CREATE TABLE DOCUTRON (NombreTabla VARCHAR(30) DEFAULT '', ClaveTabla VARCHAR(136) "
                              "DEFAULT '', Nombre VARCHAR(30) DEFAULT '', CONSTRAINT DOCUTRON_Clave1 PRIMARY KEY "
                              "(NombreTabla, ClaveTabla, Nombre))"));
        c.exec(QStringLiteral("CREATE TABLE BLOBTAB (NombreTabla VARCHAR(30) DEFAULT '', ClaveTabla VARCHAR(136) "
                              "DEFAULT '', IdObjeto VARCHAR(30) DEFAULT '', FechaCreacion DATETIME NULL, CONSTRAINT "
                              "BLOBTAB_Clave1 PRIMARY KEY (NombreTabla, ClaveTabla, IdObjeto))"));
        c.exec(QStringLiteral("CREATE TABLE SERIE (Codigo INTEGER DEFAULT 0, NumeroDigitos SMALLINT DEFAULT 0 NULL, "
                              "CONSTRAINT SERIE_Clave1 PRIMARY KEY (Codigo))"));
        insertarPorBloques(c, QStringLiteral("INSERT INTO CLIENTE (Codigo, Nombre) VALUES "), kRegistros,
                           [](int k) { return QStringLiteral("(%1, 'Cliente %1')").arg(k + 1); });
        insertarPorBloques(c, QStringLiteral("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre) VALUES "), kEnlaces,
                           [](int k) { return QStringLiteral("('CLIENTE', '%1', 'doc')").arg(k * 7 + 1); });
        insertarPorBloques(c, QStringLiteral("INSERT INTO BLOBTAB (NombreTabla, ClaveTabla, IdObjeto, FechaCreacion) VALUES "),
                           kArchivos, [](int k) {
                               return QStringLiteral("('CLIENTE', '%1', 'o', '03/01/2026 10:00:00')").arg(k * 31 + 1);
                           });
        for (int s = 1; s <= 9; ++s)
            c.exec(QStringLiteral("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (?, 6)"), {s});
    }
};

// The statements of the search, as it writes them, and nothing else.
void sentenciasSolas(db::Connection& c)
{
    c.exec(QStringLiteral("SELECT DISTINCT NombreTabla FROM DOCUTRON"));
    const QString join = QStringLiteral(
        "SELECT DISTINCT D.NombreTabla, D.ClaveTabla   FROM %1 D   LEFT JOIN CLIENTE X     ON CAST(X.Codigo AS "
        "VARCHAR(255)) COLLATE Latin1_General_BIN  = REPLACE(D.ClaveTabla COLLATE Latin1_General_BIN, ';', '|')   WHERE D.NombreTabla = ?    AND X.Codigo IS NULL ");
    c.exec(join.arg(QStringLiteral("DOCUTRON")), {QStringLiteral("CLIENTE")});
    c.exec(QStringLiteral("SELECT DISTINCT NombreTabla   FROM BLOBTAB   WHERE FechaCreacion >= ?"),
           {QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
    c.exec(join.arg(QStringLiteral("BLOBTAB")), {QStringLiteral("CLIENTE")});
    c.exec(QStringLiteral("SELECT Codigo, NumeroDigitos FROM SERIE"));
}

void BM_IrregularitiesSearch(benchmark::State& st)
{
    benchsupport::label(st);
    Empresa* e = benchsupport::fixtureFor<Empresa>(st);
    if (!e)
        return;
    db::Connection& c = *e->bd.c;
    irregularidades::Opciones o;
    o.desdeFecha = QDate(2025, 1, 1);
    double busquedaNs = 0, sentenciasNs = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const QString informe = irregularidades::Buscar(c, o);
        busquedaNs += double(t.nsecsElapsed());
        if (informe.contains(QLatin1String("son huérfanos")))
            st.SkipWithError("orphans found where there are none");
        t.restart();
        sentenciasSolas(c);
        sentenciasNs += double(t.nsecsElapsed());
    }
    const double n = double(st.iterations());
    st.counters["search_ms"] = busquedaNs / n / 1e6;
    st.counters["statements_ms"] = sentenciasNs / n / 1e6;
    st.counters["ratio"] = sentenciasNs > 0 ? busquedaNs / sentenciasNs : 0;
}
BENCHMARK(BM_IrregularitiesSearch)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN();
