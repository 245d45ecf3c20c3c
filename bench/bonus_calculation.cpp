// The bonus calculation on a company of operators with 500 bonos each: the
// calculation unit (each operator's history read once), the plain
// calculation that reads the history again for every bono, and the
// backend's own autocommit UPDATE of the same rows through a prepared Qt
// statement (the floor: every bono is posted by itself). The ratios of
// interest are plain/unit and unit/raw over the same operators.
#include "bench/BenchSupport.h"
#include "bonus/CalculoPrimas.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/db/Connection.h"
#include "tests/bonus/CalculoPrimasReferencia.h"

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <random>

namespace {

using namespace benchsupport;

constexpr int kOperarios = 200;
constexpr int kBonosOperario = 500;
// The plain calculation reads 500 rows per bono: over all 200 operators it
// would run for many minutes, so the comparison runs on the first ones.
constexpr int kOperariosComparados = 10;

struct Fixture : BenchDatabase {
    explicit Fixture(bool pg) : BenchDatabase(pg, QStringLiteral("bonobench")), pg(pg)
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
        c->exec(QStringLiteral("CREATE INDEX BONO_Clave2 ON BONO (CodigoOperario, Fecha, Hora)"));
        std::mt19937 g(7);
        auto real = [&](double a, double b) {
            return std::round(std::uniform_real_distribution<double>(a, b)(g) * 100) / 100;
        };
        const char* tipos[] = {"A Prima", "A Prima", "A Prima", "A Prima", "A No Control", "Parada Imputable"};
        c->beginTransaction();
        for (int cat = 1; cat <= 4; ++cat)
            for (int l = 1; l <= 10; ++l)
                c->exec(QStringLiteral("INSERT INTO TPRIMA VALUES (?, ?, ?, ?, ?)"),
                        {cat, l, (l - 1) * 5.0, 90.0 + 5 * l, 8.0 + l});
        int numero = 1;
        const QDate inicio(2026, 1, 1);
        for (int op = 1; op <= kOperarios; ++op) {
            c->exec(QStringLiteral("INSERT INTO OPERARIO VALUES (?, 'x', ?)"), {op, 1 + op % 4});
            for (int k = 0; k < kBonosOperario; ++k) {
                const QDateTime dia(inicio.addDays(k / 3), QTime(0, 0));
                const QDateTime hora(QDate(1899, 12, 30), QTime(7 + 3 * (k % 3), 0));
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
    OpcionesCalculoPrimas opciones(int operarios) const
    {
        OpcionesCalculoPrimas o;
        o.DesdeOperario = 1;
        o.HastaOperario = operarios;
        o.DesdeFecha = QStringLiteral("1/1/2026");
        o.HastaFecha = QStringLiteral("31/12/2026");
        return o;
    }
    bool pg;
    ParametrosCalculoPrimas par;
};

void unidad(benchmark::State& st, int operarios)
{
    Fixture* f = fixtureFor<Fixture>(st);
    if (!f)
        return;
    label(st);
    for (auto _ : st) {
        const ResultadoCalculoPrimas r = CalculoPrimas(*f->c, f->par).Ejecutar(f->opciones(operarios));
        if (r.BonosGrabados != operarios * kBonosOperario)
            st.SkipWithError("not every bono was written");
    }
    st.SetItemsProcessed(st.iterations() * operarios * kBonosOperario);
}

void BM_Unit_AllOperators(benchmark::State& st) { unidad(st, kOperarios); }
void BM_Unit(benchmark::State& st) { unidad(st, kOperariosComparados); }

void BM_RereadPerBono(benchmark::State& st)
{
    Fixture* f = fixtureFor<Fixture>(st);
    if (!f)
        return;
    label(st);
    for (auto _ : st)
        bonustest::CalculoPrimasReferencia(*f->c, f->par).Ejecutar(f->opciones(kOperariosComparados));
    st.SetItemsProcessed(st.iterations() * kOperariosComparados * kBonosOperario);
}

void BM_RawAutocommitUpdate(benchmark::State& st)
{
    Fixture* f = fixtureFor<Fixture>(st);
    if (!f)
        return;
    label(st);
    const int filas = kOperariosComparados * kBonosOperario;
    const QString cn = QStringLiteral("raw");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(f->pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), cn);
        if (f->pg) {
            d.setHostName(qEnvironmentVariable("VOSKELT_PG_HOST"));
            d.setPort(qEnvironmentVariable("VOSKELT_PG_PORT").toInt());
            d.setDatabaseName(qEnvironmentVariable("VOSKELT_PG_DATABASE"));
            d.setUserName(qEnvironmentVariable("VOSKELT_PG_USER"));
            d.setPassword(qEnvironmentVariable("VOSKELT_PG_PASSWORD"));
        } else {
            d.setDatabaseName(QDir(f->dir.path()).filePath(f->name + QStringLiteral(".db")));
        }
        d.open();
        QSqlQuery q(d);
        const QString tabla = f->pg ? f->name.toLower() + QStringLiteral(".bono") : QStringLiteral("BONO");
        q.prepare(QStringLiteral("UPDATE %1 SET actividad = ?, actividadmovil = ?, puntos = ?, puntosacumulados = ?, "
                                 "importe = ?, importeacumulado = ?, tiempoacumulado = ? WHERE numerobono = ?")
                      .arg(tabla));
        for (auto _ : st) {
            for (int i = 1; i <= filas; ++i) {
                for (int k = 0; k < 7; ++k)
                    q.bindValue(k, double(i + k));
                q.bindValue(7, i);
                if (!q.exec()) {
                    st.SkipWithError("raw update failed");
                    break;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(cn);
    st.SetItemsProcessed(st.iterations() * filas);
}

// The same updates through the program's database layer, one statement each.
void BM_LayerAutocommitUpdate(benchmark::State& st)
{
    Fixture* f = fixtureFor<Fixture>(st);
    if (!f)
        return;
    label(st);
    const int filas = kOperariosComparados * kBonosOperario;
    for (auto _ : st)
        for (int i = 1; i <= filas; ++i)
            f->c->exec(CalculoPrimas::SentenciaGrabar(), {double(i), double(i + 1), double(i + 2), double(i + 3),
                                                          double(i + 4), double(i + 5), double(i + 6), i});
    st.SetItemsProcessed(st.iterations() * filas);
}

BENCHMARK(BM_Unit)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RereadPerBono)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawAutocommitUpdate)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerAutocommitUpdate)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unit_AllOperators)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

VOSKELT_BENCHMARK_MAIN()
