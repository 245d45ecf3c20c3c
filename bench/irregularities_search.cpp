// The irregularities search over a company with a 100,000-record table,
// 10,000 document links and 2,000 stored files on its records, none of them
// orphan, at full size on both backends:
// - per backend, against the search's own reads run alone (the table lists,
//   each table's links, the records' keys read to their end, the series
//   list): the engine's pass over the keys costs about what reading them
//   does, and the typed look-up nothing when there are no candidates
//   (`ratio` ≤ 2);
// - SQLite against PostgreSQL, the two searches in the same run
//   (`ratio` = SQLite / PostgreSQL, target ≤ 2).
#include "bench/BenchSupport.h"
#include "genew/dialogs/BusquedaIrregularidades.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

const int kRegistros = 100000;
const int kEnlaces = 10000;
const int kArchivos = 2000;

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

irregularidades::Opciones opciones()
{
    irregularidades::Opciones o;
    o.desdeFecha = QDate(2025, 1, 1);
    return o;
}

// One search, timed; an orphan found where there is none fails the benchmark.
double buscar(benchmark::State& st, db::Connection& c)
{
    QElapsedTimer t;
    t.start();
    const QString informe = irregularidades::Buscar(c, opciones());
    const double ns = double(t.nsecsElapsed());
    if (informe.contains(QLatin1String("son huérfanos")))
        st.SkipWithError("orphans found where there are none");
    return ns;
}

// The reads the search makes, read to their end, and nothing else.
void lecturasSolas(db::Connection& c)
{
    const QString enlaces = QStringLiteral("SELECT DISTINCT %1.ClaveTabla   FROM %2 %1   WHERE %1.NombreTabla = ?");
    const QString claves = QStringLiteral("SELECT CAST(X.Codigo AS VARCHAR(255))   FROM CLIENTE X");
    c.exec(QStringLiteral("SELECT DISTINCT NombreTabla FROM DOCUTRON"));
    c.exec(enlaces.arg(QStringLiteral("D"), QStringLiteral("DOCUTRON")), {QStringLiteral("CLIENTE")});
    c.exec(claves);
    c.exec(QStringLiteral("SELECT DISTINCT NombreTabla   FROM BLOBTAB   WHERE FechaCreacion >= ?"),
           {QDateTime(QDate(2025, 1, 1), QTime(0, 0))});
    c.exec(enlaces.arg(QStringLiteral("B"), QStringLiteral("BLOBTAB")), {QStringLiteral("CLIENTE")});
    c.exec(claves);
    c.exec(QStringLiteral("SELECT Codigo, NumeroDigitos FROM SERIE"));
}

void BM_IrregularitiesSearch(benchmark::State& st)
{
    benchsupport::label(st);
    Empresa* e = benchsupport::fixtureFor<Empresa>(st);
    if (!e)
        return;
    db::Connection& c = *e->bd.c;
    double busquedaNs = 0, lecturasNs = 0;
    for (auto _ : st) {
        busquedaNs += buscar(st, c);
        QElapsedTimer t;
        t.start();
        lecturasSolas(c);
        lecturasNs += double(t.nsecsElapsed());
    }
    const double n = double(st.iterations());
    st.counters["search_ms"] = busquedaNs / n / 1e6;
    st.counters["reads_ms"] = lecturasNs / n / 1e6;
    st.counters["ratio"] = lecturasNs > 0 ? busquedaNs / lecturasNs : 0;
}
BENCHMARK(BM_IrregularitiesSearch)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same search on the two backends, one after the other in each round.
void BM_IrregularitiesSearchSQLiteToPostgreSQL(benchmark::State& st)
{
    if (!benchsupport::havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    db::Connection& sqlite = *benchsupport::fixtureOf<Empresa>(false).bd.c;
    db::Connection& pg = *benchsupport::fixtureOf<Empresa>(true).bd.c;
    double sqliteNs = 0, pgNs = 0;
    for (auto _ : st) {
        sqliteNs += buscar(st, sqlite);
        pgNs += buscar(st, pg);
    }
    const double n = double(st.iterations());
    st.counters["sqlite_ms"] = sqliteNs / n / 1e6;
    st.counters["pg_ms"] = pgNs / n / 1e6;
    st.counters["ratio"] = pgNs > 0 ? sqliteNs / pgNs : 0;
}
BENCHMARK(BM_IrregularitiesSearchSQLiteToPostgreSQL)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

VOSKELT_BENCHMARK_MAIN();
