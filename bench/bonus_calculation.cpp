// The bonus calculation of a company of 200 operators with 500 bonos each
// (100,000 bonos), in one run:
// - the whole company through the calculation unit against the backend's own
//   UPDATE of the same 100,000 rows, prepared, one transaction per operator
//   (sqlite3's C API, libpq): the counter "ratio" is unit / raw;
// - the unit against the plain calculation that reads the operator's history
//   again for every bono, on 10 and on 20 operators of 500 bonos and on 10 of
//   1,000: the counter "ratio" is plain / unit, which grows with the history
//   (quadratic against linear) and not with the operators.
#include "bench/BenchSupport.h"
#include "bench/RawBaselines.h"
#include "bonus/CalculoPrimas.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/db/Connection.h"
#include "tests/bonus/CalculoPrimasReferencia.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <random>

namespace {

using namespace benchsupport;

// The two defaults multiply to 100,000 bonos, and BM_FullCompany also counts its items from them,
// so its fixture has to be built with these same figures.
constexpr int kOperarios = 200;
constexpr int kBonosOperario = 500;

// Builds and fills one company. The bono numbers it hands out and its rows per operator are what
// calcular and rawUpdates count on later.
struct Fixture : BenchDatabase {
    explicit Fixture(bool pg, int operarios = kOperarios, int bonosOperario = kBonosOperario)
        : BenchDatabase(pg, QStringLiteral("bonobench")), pg(pg), bonosOperario(bonosOperario)
    {
        c->setDateFormat(QStringLiteral("mm/dd/yyyy"));
        c->exec(QStringLiteral("CREATE TABLE OPERARIO (Codigo smallint NOT NULL PRIMARY KEY, Nombre varchar(60), "
                               "CodigoCategoria smallint)"));
        c->exec(QStringLiteral("CREATE TABLE TPRIMA (CodigoCategoria smallint NOT NULL, Linea smallint NOT NULL, "
                               "PorcentajeAhorro float, Actividad float, ImporteHora float, "
                               "PRIMARY KEY (CodigoCategoria, Linea))"));
        c->exec(QStringLiteral(
            "CREATE TABLE BONO (NumeroBono int NOT NULL PRIMARY KEY, CodigoOperario smallint, Fecha datetime, "
            "Hora datetime, FechaFinal datetime, HoraFinal datetime, TiempoPrevisto float, UnidadTiempo varchar(10), "
            "TipoTrabajo varchar(20), Tiempo float, Cantidad float, Actividad float, Puntos float, "
            "PuntosAcumulados float, TiempoAcumulado float, ActividadMovil float, Importe float, "
            "ImporteAcumulado float, NumeroParte int)"));
        // Within an operator no two bonos share date and hour, so this key gives each history one
        // definite order.
        c->exec(QStringLiteral("CREATE INDEX BONO_Clave2 ON BONO (CodigoOperario, Fecha, Hora)"));
        // The fixed seed repeats the same draws on every run, so both backends calculate over
        // equal data.
        std::mt19937 g(7);
        auto real = [&](double a, double b) {
            return std::round(std::uniform_real_distribution<double>(a, b)(g) * 100) / 100;
        };
        // Four of the six entries are "A Prima", so about two thirds of the bonos get that type
        // and the rest split between the other two.
        const char* tipos[] = {"A Prima", "A Prima", "A Prima", "A Prima", "A No Control", "Parada Imputable"};
        // One transaction around the whole fill spares SQLite a flush to disk for every inserted
        // row.
        c->beginTransaction();
        for (int cat = 1; cat <= 4; ++cat)
            for (int l = 1; l <= 10; ++l)
                c->exec(QStringLiteral("INSERT INTO TPRIMA VALUES (?, ?, ?, ?, ?)"),
                        {cat, l, (l - 1) * 5.0, 90.0 + 5 * l, 8.0 + l});
        // Numbers run on without gaps across operators: with 500 bonos each, operator 1 owns 1 to
        // 500 and operator 2 owns 501 to 1000. rawUpdates walks the keys in the same way.
        int numero = 1;
        const QDate inicio(2025, 1, 1);
        for (int op = 1; op <= operarios; ++op) {
            c->exec(QStringLiteral("INSERT INTO OPERARIO VALUES (?, 'x', ?)"), {op, 1 + op % 4});
            for (int k = 0; k < bonosOperario; ++k) {
                // Three bonos a day, at 7, 10 and 13 hours: k = 4 falls on 2 January at 10:00.
                const QDateTime dia(inicio.addDays(k / 3), QTime(0, 0));
                // 30 December 1899 is day zero of TDateTime, so the column carries a time of day
                // alone.
                const QDateTime hora(QDate(1899, 12, 30), QTime(7 + 3 * (k % 3), 0));
                // The braced list is evaluated left to right, which keeps the random draws in a
                // fixed order. The eight literal zeros fill the result columns and NumeroParte.
                c->exec(QStringLiteral("INSERT INTO BONO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0)"),
                        {numero++, op, dia, hora, dia, hora, real(0.05, 2), k % 2 ? "Horas" : "P/Hora",
                         tipos[g() % 6], real(0.5, 3), double(g() % 80)});
            }
        }
        c->commit();
        par.NumeroBonosActMovil = 10;
        par.FactorCorrectorAhorro = 1;
        par.DecimalesActividad = 2;
        par.ActividadMinima = 60;
        par.ActividadStandard = 80;
    }
    // The range must take in every bono, or the count in calcular fails. At three a day, 1,000
    // bonos reach 30 November 2025, well inside it.
    OpcionesCalculoPrimas opciones(int operarios) const
    {
        OpcionesCalculoPrimas o;
        o.DesdeOperario = 1;
        o.HastaOperario = operarios;
        o.DesdeFecha = QStringLiteral("1/1/2025");
        o.HastaFecha = QStringLiteral("31/12/2026");
        return o;
    }
    bool pg;
    int bonosOperario;
    ParametrosCalculoPrimas par;
};

// Times one run of the unit, its construction included, and returns seconds.
double calcular(Fixture& f, int operarios)
{
    QElapsedTimer t;
    t.start();
    const ResultadoCalculoPrimas r = CalculoPrimas(*f.c, f.par).Ejecutar(f.opciones(operarios));
    const double s = t.nsecsElapsed() / 1e9;
    // Bonos of all three types must be written, not just "A Prima"; a short count would make the
    // time meaningless, so it becomes an error.
    if (r.BonosGrabados != operarios * f.bonosOperario)
        throw std::runtime_error("not every bono was written");
    return s;
}

// The backend's own prepared UPDATE of the same rows and columns, one
// transaction per operator: the floor of what the unit writes.
double rawUpdates(Fixture& f, int operarios)
{
    const char* sqlite = "UPDATE BONO SET Actividad = ?1, ActividadMovil = ?2, Puntos = ?3, PuntosAcumulados = ?4, "
                         "Importe = ?5, ImporteAcumulado = ?6, TiempoAcumulado = ?7 WHERE NumeroBono = ?8";
    QElapsedTimer t;
    qint64 cambiadas = 0;
    if (!f.pg) {
        // A second connection to the file the layer still has open: BEGIN IMMEDIATE below can only
        // take the write lock while the layer has no write transaction pending.
        RawSqlite raw(sqliteFile(f.dir.path(), f.name));
        sqlite3_stmt* q = raw.prepare(sqlite);
        // The clock starts once the connection is open and the statement prepared, so only
        // execution and commits are measured.
        t.start();
        for (int op = 0, numero = 1; op < operarios; ++op) {
            raw.exec("BEGIN IMMEDIATE");
            for (int k = 0; k < f.bonosOperario; ++k, ++numero) {
                // Made-up values, different in each column: bono 3 gets 3.25 up to 4.75. They
                // overwrite the results the unit left in these rows.
                for (int i = 1; i <= 7; ++i)
                    sqlite3_bind_double(q, i, numero + i * 0.25);
                sqlite3_bind_int(q, 8, numero);
                if (sqlite3_step(q) != SQLITE_DONE)
                    throw std::runtime_error(sqlite3_errmsg(raw.db()));
                // An UPDATE that matches no row also ends in SQLITE_DONE, so the changed rows are
                // added up and compared with the total afterwards.
                cambiadas += sqlite3_changes(raw.db());
                // Without the reset, SQLite refuses to bind the next row's values to a statement
                // already stepped.
                sqlite3_reset(q);
            }
            raw.exec("COMMIT");
        }
        const double s = t.nsecsElapsed() / 1e9;
        sqlite3_finalize(q);
        if (cambiadas != qint64(operarios) * f.bonosOperario)
            throw std::runtime_error("raw update missed rows");
        return s;
    }
    RawPg raw;
    // On PostgreSQL the table is reached through a schema named after the fixture's database, in
    // lower case.
    const QByteArray tabla = f.name.toLower().toUtf8() + ".bono";
    raw.prepare("upd",
                "UPDATE " + tabla + " SET actividad = $1, actividadmovil = $2, puntos = $3, puntosacumulados = $4, "
                "importe = $5, importeacumulado = $6, tiempoacumulado = $7 WHERE numerobono = $8",
                8);
    t.start();
    for (int op = 0, numero = 1; op < operarios; ++op) {
        raw.exec("BEGIN");
        for (int k = 0; k < f.bonosOperario; ++k, ++numero) {
            // The byte arrays own the text and the pointers only borrow it, so both must outlive
            // the PQexecPrepared call.
            QByteArray valores[8];
            const char* punteros[8];
            for (int i = 0; i < 7; ++i)
                valores[i] = QByteArray::number(numero + (i + 1) * 0.25);
            valores[7] = QByteArray::number(numero);
            for (int i = 0; i < 8; ++i)
                punteros[i] = valores[i].constData();
            PGresult* r = PQexecPrepared(raw.conn(), "upd", 8, punteros, nullptr, nullptr, 0);
            RawPg::check(r);
            // libpq gives the affected rows as text, "1" for a key that was found, and it must be
            // read before PQclear frees the result.
            cambiadas += std::atoll(PQcmdTuples(r));
            PQclear(r);
        }
        raw.exec("COMMIT");
    }
    const double s = t.nsecsElapsed() / 1e9;
    if (cambiadas != qint64(operarios) * f.bonosOperario)
        throw std::runtime_error("raw update missed rows");
    return s;
}

// The whole company: the unit against the raw UPDATEs of its rows.
void BM_FullCompany(benchmark::State& st)
{
    Fixture* f = fixtureFor<Fixture>(st);
    if (!f)
        return;
    label(st);
    double unidad = 0, raw = 0;
    try {
        for (auto _ : st) {
            // The unit runs first and the raw UPDATEs then write over its rows. Only the unit's
            // seconds become the iteration time; the raw ones appear in the counters.
            const double u = calcular(*f, kOperarios);
            unidad += u;
            raw += rawUpdates(*f, kOperarios);
            st.SetIterationTime(u);
        }
    } catch (const std::exception& e) {
        st.SkipWithError(e.what());
        return;
    }
    st.SetItemsProcessed(st.iterations() * kOperarios * kBonosOperario);
    st.counters["unit_s"] = unidad / st.iterations();
    st.counters["raw_s"] = raw / st.iterations();
    // 3 s for the unit against 2 s raw gives 1.5, and lower is better here.
    st.counters["ratio"] = raw > 0 ? unidad / raw : 0;
}

// The unit against the plain calculation on the same operators (a company
// of their own, so that the history per operator can differ).
void BM_AgainstReread(benchmark::State& st)
{
    const bool pg = st.range(0) != 0;
    const int operarios = int(st.range(1)), bonos = int(st.range(2));
    // Checked before the fixture is made, since building it already needs the server.
    if (pg && !havePg()) {
        st.SkipWithError("no PostgreSQL server (VOSKELT_PG_*)");
        return;
    }
    label(st);
    Fixture f(pg, operarios, bonos);
    double unidad = 0, plana = 0;
    try {
        for (auto _ : st) {
            const double u = calcular(f, operarios);
            QElapsedTimer t;
            t.start();
            // Runs on the same rows, parameters and options as the unit, so the two times differ
            // only by the way of calculating.
            bonustest::CalculoPrimasReferencia(*f.c, f.par).Ejecutar(f.opciones(operarios));
            plana += t.nsecsElapsed() / 1e9;
            unidad += u;
            st.SetIterationTime(u);
        }
    } catch (const std::exception& e) {
        st.SkipWithError(e.what());
        return;
    }
    st.SetItemsProcessed(st.iterations() * operarios * bonos);
    st.counters["unit_s"] = unidad / st.iterations();
    st.counters["reread_s"] = plana / st.iterations();
    // The other way up from BM_FullCompany: here a higher figure favours the unit.
    st.counters["ratio"] = unidad > 0 ? plana / unidad : 0;
}

// 20 operators of 500 and 10 of 1,000 both make 10,000 bonos, so a difference between those two
// ratios comes from the length of the history, not from the amount of rows.
BENCHMARK(BM_AgainstReread)
    ->ArgNames({"pg", "operators", "bonos"})
    ->Args({0, 10, 500})
    ->Args({0, 20, 500})
    ->Args({0, 10, 1000})
    ->Args({1, 10, 500})
    ->Args({1, 20, 500})
    ->Args({1, 10, 1000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// With a single iteration the averages in the counters are simply that run's seconds.
BENCHMARK(BM_FullCompany)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

VOSKELT_BENCHMARK_MAIN()
