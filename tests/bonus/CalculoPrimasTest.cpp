// The bonus calculation: the activity of each system, the moving window in
// bonos and in days, the pricing of every work type, the running totals, and
// the unit against the plain re-read-per-bono calculation on random data;
// on both backends.
#include "bonus/CalculoPrimas.h"
#include "bonus/TfPRIMCPRI.h"
#include "platform/widgets/TStatusBar.h"
#include "components/QZLDatabase.h"
#include "platform/db/SqlTranslator.h"
#include "tests/bonus/BonusFixture.h"
#include "tests/bonus/CalculoPrimasReferencia.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>
#include <csignal>
#include <functional>
#include <random>
#include <unistd.h>

namespace {

using namespace bonustest;

struct Bono {
    int numero;
    int operario;
    int dia;  // of March 2026
    int hora;
    QString tipo = "A Prima";
    QString unidad = "Horas";
    double previsto = 0;
    double cantidad = 0;
    double tiempo = 0;
    double actividad = 0;
};

class CalculoPrimasTest : public BonusTest {
protected:
    db::Connection& c() { return *form().Database->Handle(); }

    void SetUp() override
    {
        BonusTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        par.Sistema = SistemaPrimas::PIC;
        par.Modo = ModoActividadMovil::Bonos;
        par.NumeroBonosActMovil = 1;
        par.FactorCorrectorAhorro = 1;
        par.DecimalesActividad = 2;
        par.ActividadMinima = 60;
        par.ActividadStandard = 80;
        par.DecimalesMoneda = 2;
        opc.DesdeFecha = "1/3/2026";
        opc.HastaFecha = "31/3/2026";
        // Opening a keyed table creates it from the structure file.
        for (const char* t : {"OPERARIO", "BONO", "TPRIMA"})
            tabla(t)->Close();
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (1, 'Uno', 1)");
        run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (2, 'Dos', 9)");
        const double tabla[][3] = {{0, 100, 10}, {20, 115, 12}, {25, 125, 14}, {30, 130, 16}};
        for (int i = 0; i < 4; ++i)
            run(QString("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
                        "VALUES (1, %1, %2, %3, %4)")
                    .arg(i + 1)
                    .arg(tabla[i][0])
                    .arg(tabla[i][1])
                    .arg(tabla[i][2]));
    }

    static QDateTime fecha(int dia) { return QDateTime(QDate(2026, 3, dia), QTime(0, 0)); }
    void insertar(const Bono& b, double puntosAc = 0, double importeAc = 0, double tiempoAc = 0, double puntos = 0)
    {
        c().exec("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, TiempoPrevisto, "
                 "UnidadTiempo, TipoTrabajo, Tiempo, Cantidad, Actividad, Puntos, PuntosAcumulados, TiempoAcumulado, "
                 "ActividadMovil, Importe, ImporteAcumulado, NumeroParte) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, 0)",
                 {b.numero, b.operario, fecha(b.dia), QDateTime(QDate(1899, 12, 30), QTime(b.hora / 60, b.hora % 60)),
                  fecha(b.dia), QDateTime(QDate(1899, 12, 30), QTime(b.hora / 60, b.hora % 60)), b.previsto,
                  b.unidad, b.tipo, b.tiempo, b.cantidad, b.actividad, puntos, puntosAc, tiempoAc, importeAc});
    }
    void calcular() { CalculoPrimas(c(), par).Ejecutar(opc); }
    // "Actividad|ActividadMovil|Puntos|Importe" of a bono.
    std::string resultado(int numero)
    {
        return s(sql(QString("SELECT Actividad, ActividadMovil, Puntos, Importe FROM BONO WHERE NumeroBono = %1")
                         .arg(numero)));
    }
    std::string acumulados(int numero)
    {
        return s(sql(QString("SELECT PuntosAcumulados, ImporteAcumulado, TiempoAcumulado FROM BONO WHERE NumeroBono = %1")
                         .arg(numero)));
    }

    // The unit and the plain reference on the same data (poblar makes it
    // afresh each time): every field they write is the same.
    void compararConReferencia(const std::function<void()>& poblar, int minimo)
    {
        const QString todos = "SELECT NumeroBono, Actividad, ActividadMovil, Puntos, PuntosAcumulados, Importe, "
                              "ImporteAcumulado, TiempoAcumulado FROM BONO ORDER BY NumeroBono";
        poblar();
        CalculoPrimas(c(), par).Ejecutar(opc);
        const db::Result unidad = c().exec(todos);
        poblar();
        c().beginTransaction();  // one commit for the reference's many
        CalculoPrimasReferencia(c(), par).Ejecutar(opc);
        c().commit();
        const db::Result referencia = c().exec(todos);
        ASSERT_EQ(unidad.rows.size(), referencia.rows.size());
        ASSERT_GE(unidad.rows.size(), minimo);
        for (int i = 0; i < unidad.rows.size(); ++i)
            for (int j = 0; j < unidad.rows[i].size(); ++j)
                ASSERT_EQ(unidad.rows[i][j].toDouble(), referencia.rows[i][j].toDouble())
                    << "bono " << unidad.rows[i][0].toInt() << " field " << j;
    }

    ParametrosCalculoPrimas par;
    OpcionesCalculoPrimas opc;
};

// One "A Prima" bono of operator 1 alone, N 1: its moving activity is its
// points over its hours.
TEST_P(CalculoPrimasTest, TheActivityOfABonoFollowsTheSystemAndTheTimeUnit)
{
    struct Case {
        const char* name;
        SistemaPrimas sistema;
        const char* unidad;
        double previsto, cantidad, tiempo;
        const char* esperado;
    };
    const Case cases[] = {
        // Expected hours 5, savings 25: the band of line 3; 4 h at 14 an hour.
        {"pic", SistemaPrimas::PIC, "Horas", 0.1, 50, 4, "125|125|500|56"},
        // Savings -20: line 2 (115) mirrored; no band prices 85.
        {"pic negative", SistemaPrimas::PIC, "Horas", 0.5, 8, 5, "85|85|425|0"},
        // Pieces an hour: 100 / (60/80 × 20) = 6.6667 expected hours, savings 33.33, band 30.
        {"pic per hour", SistemaPrimas::PIC, "P/Hora", 20, 100, 5, "130|130|650|80"},
        {"pic without quantity", SistemaPrimas::PIC, "Horas", 5, 0, 4, "125|125|500|56"},
        {"pic no time", SistemaPrimas::PIC, "Horas", 1, 5, 0, "100|100|0|0"},
        // Standard 80 here: ratio 1.25, 0.8 and 1.1.
        {"bedaux", SistemaPrimas::Bedaux, "Horas", 0.1, 50, 4, "100|100|400|40"},
        {"bedaux without quantity", SistemaPrimas::Bedaux, "Horas", 2, 0, 2.5, "64|64|160|0"},
        {"bedaux per hour", SistemaPrimas::Bedaux, "P/Hora", 20, 110, 5, "88|88|440|0"},
        {"bedaux no time", SistemaPrimas::Bedaux, "Horas", 1, 5, 0, "0|0|0|0"},
        {"bedaux per hour no rate", SistemaPrimas::Bedaux, "P/Hora", 0, 5, 2, "0|0|0|0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run("DELETE FROM BONO");
        Bono b{1, 1, 2, 480};
        b.unidad = k.unidad;
        b.previsto = k.previsto;
        b.cantidad = k.cantidad;
        b.tiempo = k.tiempo;
        insertar(b);
        par.Sistema = k.sistema;
        calcular();
        EXPECT_EQ(resultado(1), k.esperado);
    }
}

// A bono slower than planned never earns more activity than one on time. On
// a new user's table whose band of savings 0 is 60 (0 % 60 / 0, 10 % 70 / 1,5,
// 20 % 80 / 2, 33 % 100 / 3), 500 pieces of 0,015 h done in 8 h (savings
// -6,25 %) get the 60 of savings 0, not 140 and the top pay; on a table whose
// band of savings 0 is 100 a slower bono keeps its band mirrored around 100.
// Run from the window with the company's parameters.
TEST_P(CalculoPrimasTest, ABonoSlowerThanPlannedGetsNoMoreActivityThanOneOnTime)
{
    run("INSERT INTO PARAPRIM (IdRegistro, SistemaPrimas, NumeroBonosActMovil, FactorCorrectorAhorro, "
        "DecimalesActividad, ModoCalculoActMovil, IniciarActMovilAcumulados) VALUES (1, 'PIC', 1, 1, 2, 'Bonos', 'SI')");
    crearPrimas();
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (3, 'Nuevo', 3)");
    const double filas[][3] = {{0, 60, 0}, {10, 70, 1.5}, {20, 80, 2}, {33, 100, 3}};
    for (int i = 0; i < 4; ++i)
        c().exec("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
                 "VALUES (3, ?, ?, ?, ?)",
                 {i + 1, filas[i][0], filas[i][1], filas[i][2]});
    struct Case {
        const char* name;
        int operario;
        double previsto, cantidad, tiempo;
        const char* esperado;
    };
    const Case cases[] = {
        {"on time, band 0 at 60", 3, 0.015, 500, 7.5, "60|60|450|0"},
        {"6,25 % slower, band 0 at 60", 3, 0.015, 500, 8, "60|60|480|0"},
        {"25 % slower, band 0 at 60", 3, 0.015, 500, 10, "60|60|600|0"},
        {"20 % faster, band 0 at 60", 3, 0.015, 500, 6.25, "80|80|500|12,5"},
        // Operator 1's table: 0 % 100 / 10, 20 % 115 / 12.
        {"on time, band 0 at 100", 1, 0.5, 10, 5, "100|100|500|50"},
        {"10 % slower, band 0 at 100", 1, 0.45, 10, 5, "100|100|500|50"},
        {"20 % slower, band 0 at 100", 1, 0.5, 8, 5, "85|85|425|0"},
    };
    int numero = 0;
    for (const Case& k : cases) {
        ++numero;
        insertar({numero, k.operario, numero, 480, "A Prima", "Horas", k.previsto, k.cantidad, k.tiempo});
    }
    TfPRIMCPRI v;
    v.DesdeFecha->setText("1/3/2026");
    v.HastaFecha->setText("31/3/2026");
    v.pbConformeClick();
    numero = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(resultado(++numero), k.esperado);
    }
}

TEST_P(CalculoPrimasTest, BedauxScalesTheStandardActivityAndRoundingGoesHalfAwayFromZero)
{
    par.Sistema = SistemaPrimas::Bedaux;
    par.ActividadStandard = 60;
    insertar({1, 1, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({2, 1, 3, 480, "A Prima", "Horas", 2, 0, 2.5});
    insertar({3, 1, 4, 480, "A Prima", "P/Hora", 20, 110, 5});
    calcular();
    EXPECT_EQ(resultado(1), "75|75|300|0");
    EXPECT_EQ(resultado(2), "48|48|120|0");
    EXPECT_EQ(resultado(3), "66|66|330|0");

    // A band of 98.765 at 2 decimals is 98.77; 3.25 h make 321.0025 points.
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (3, 'Tres', 3)");
    run("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) VALUES (3, 1, 0, 98.765, 1)");
    par.Sistema = SistemaPrimas::PIC;
    insertar({4, 3, 2, 480, "A Prima", "Horas", 3.25, 0, 3.25});
    calcular();
    EXPECT_EQ(resultado(4), "98,77|98,77|321|3,25");
}

TEST_P(CalculoPrimasTest, TheMovingWindowCountsAPrimaBonosOrTheirLatestDays)
{
    // Bands: 100 for savings 0 (T = E), 125 for 25 %.
    par.NumeroBonosActMovil = 3;
    insertar({1, 1, 2, 480, "A Prima", "Horas", 2, 0, 2});      // 100, 200 points
    insertar({2, 1, 3, 480, "A Prima", "Horas", 5, 0, 4});      // 125, 500
    insertar({3, 1, 3, 600, "A No Control", "", 0, 0, 1, 90});  // passed over
    insertar({4, 1, 4, 480, "A Prima", "Horas", 1, 0, 1});      // 100, 100
    insertar({5, 1, 5, 480, "A Prima", "Horas", 2.5, 0, 2});    // 125, 250
    calcular();
    // Bono 5 and the two "A Prima" bonos before it: 850 points over 7 hours.
    EXPECT_EQ(resultado(5), "125|121,43|250|24");
    // The other bono: the "A Prima" bonos before it (two).
    EXPECT_EQ(resultado(3), "90|116,67|0|0");

    // Days, 2: for bono 5 the window is 5 March and 4 March (bono 4 only).
    par.Modo = ModoActividadMovil::Dias;
    par.NumeroBonosActMovil = 2;
    calcular();
    EXPECT_EQ(resultado(5), "125|116,67|250|24");
    // Bono 4: 4 March and 3 March, the bono of other type does not count a day.
    EXPECT_EQ(resultado(4), "100|120|100|12");
}

TEST_P(CalculoPrimasTest, OtherWorkTypesArePricedAtTheirActivityOrTheCappedMovingActivity)
{
    struct Case {
        const char* tipo;
        double actividad;
        double maximo;
        const char* esperado;
    };
    // The "A Prima" bono before has moving activity 130 (16 an hour).
    const Case cases[] = {
        {"A No Control", 0, 120, "0|130|0|24"},         // capped at 120: 12 an hour
        {"A No Control", 0, 0, "0|130|0|32"},           // no cap
        {"A No Control", 90, 120, "90|130|0|0"},        // its own 90: no band
        {"Parada Imputable", 0, 125, "0|130|0|28"},     // capped at 125
        {"Parada No Imputable", 0, 140, "0|130|0|32"},  // cap above the moving activity
        {"Otra", 0, 0, "0|130|0|0"},                    // no amount
    };
    par.NumeroBonosActMovil = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.tipo) + " " + std::to_string(k.maximo));
        run("DELETE FROM BONO");
        insertar({1, 1, 2, 480, "A Prima", "P/Hora", 20, 100, 5});
        insertar({2, 1, 2, 600, k.tipo, "", 0, 0, 2, k.actividad});
        par.ActMaxANoControl = par.ActMaxParadaImputable = par.ActMaxParadaNoImputable = k.maximo;
        calcular();
        EXPECT_EQ(resultado(2), k.esperado);
    }
}

TEST_P(CalculoPrimasTest, RunningTotalsStartFromThePreviousBonoOrFromZeroAndTheFirstBonosMayBePricedAlone)
{
    par.NumeroBonosActMovil = 2;
    insertar({1, 1, 1, 480, "A Prima", "Horas", 1, 0, 1}, 1000, 50, 10, 100);  // before the range
    insertar({2, 1, 2, 480, "A Prima", "Horas", 5, 0, 4});                     // 125, 500
    insertar({3, 1, 3, 480, "A Prima", "Horas", 2, 0, 2});                     // 100, 200
    insertar({4, 1, 4, 480, "A Prima", "Horas", 2, 0, 2});                     // 100, 200
    opc.DesdeFecha = "2/3/2026";
    calcular();
    EXPECT_EQ(acumulados(2), "1500|98|14");
    // Bono 1 is outside the range and stays as it was.
    EXPECT_EQ(resultado(1), "0|0|100|0");
    // Moving activity of bono 2: (100 + 500) / 5 = 120, 12 an hour.
    EXPECT_EQ(resultado(2), "125|120|500|48");

    // Ticked: the totals start at 0 and, with "SI", the first N bonos are
    // priced at their own activity.
    opc.InicializarAcumulados = true;
    calcular();
    EXPECT_EQ(acumulados(2), "500|56|4");
    EXPECT_EQ(resultado(2), "125|120|500|56");
    EXPECT_EQ(resultado(3), "100|116,67|200|20");
    EXPECT_EQ(resultado(4), "100|100|200|20");  // third: the moving activity (100)
    par.IniciarActMovilAcumulados = false;
    calcular();
    EXPECT_EQ(resultado(2), "125|120|500|48");
    EXPECT_EQ(resultado(3), "100|116,67|200|24");
}

// The same days run with "Inicializar Acumulados" ticked and not: activity,
// points and moving activity come out the same; the tick changes only the
// running totals (from 0, or on from the bono before the dates) and, with
// "Iniciar la Actividad Móvil Con los Acumulados" at "SI", the price of the
// operator's first bonos of the run: as many as the moving window holds (in
// days, those of its first days) are priced at their own activity. A bono
// slower than planned (85, below every band) is then paid 0, and 2 at the
// moving activity without the tick.
TEST_P(CalculoPrimasTest, TheTickChangesOnlyTheTotalsAndThePriceOfTheFirstBonosOfTheRun)
{
    struct Case {
        const char* nombre;
        ModoActividadMovil modo;
        bool inicializar;
        bool iniciarActMovil;
        const char* bono2;
        const char* bono3;
        const char* bono4;
        const char* acumulados4;
    };
    const Case cases[] = {
        {"bonos, ticked", ModoActividadMovil::Bonos, true, true, "85|105,83|17|0", "125|121,36|250|28",
         "130|127,5|260|28", "527|56|4,2"},
        {"bonos, unticked", ModoActividadMovil::Bonos, false, true, "85|105,83|17|2", "125|121,36|250|24",
         "130|127,5|260|28", "1527|104|14,2"},
        {"bonos, ticked, moving activity from the start", ModoActividadMovil::Bonos, true, false, "85|105,83|17|2",
         "125|121,36|250|24", "130|127,5|260|28", "527|54|4,2"},
        {"days, ticked", ModoActividadMovil::Dias, true, true, "85|105,83|17|0", "125|121,36|250|28",
         "130|125,48|260|32", "527|60|4,2"},
        {"days, unticked", ModoActividadMovil::Dias, false, true, "85|105,83|17|2", "125|121,36|250|24",
         "130|125,48|260|28", "1527|104|14,2"},
    };
    par.NumeroBonosActMovil = 2;
    opc.DesdeFecha = "2/3/2026";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nombre);
        run("DELETE FROM BONO");
        // Before the dates: 110 points in an hour, the totals of an earlier run.
        insertar({1, 1, 1, 480, "A Prima", "Horas", 1, 0, 1}, 1000, 50, 10, 110);
        insertar({2, 1, 2, 480, "A Prima", "Horas", 0.16, 0, 0.2});  // savings -20 %: 85
        insertar({3, 1, 3, 480, "A Prima", "Horas", 2.5, 0, 2});     // 25 %: 125
        insertar({4, 1, 3, 600, "A Prima", "Horas", 2.6, 0, 2});     // 30 %: 130
        par.Modo = k.modo;
        par.IniciarActMovilAcumulados = k.iniciarActMovil;
        opc.InicializarAcumulados = k.inicializar;
        calcular();
        EXPECT_EQ(resultado(2), k.bono2);
        EXPECT_EQ(resultado(3), k.bono3);
        EXPECT_EQ(resultado(4), k.bono4);
        EXPECT_EQ(acumulados(4), k.acumulados4);
        EXPECT_EQ(resultado(1), "0|0|110|0");  // before the dates: left alone
    }
}

TEST_P(CalculoPrimasTest, ACategoryWithoutBandsGivesNothingAndOperatorsWithoutBonosAreLeftAlone)
{
    insertar({1, 2, 2, 480, "A Prima", "Horas", 5, 0, 4});
    insertar({2, 1, 20, 480, "A Prima", "Horas", 5, 0, 4}, 7, 7, 7);
    opc.HastaFecha = "10/3/2026";
    CalculoPrimas calculo(c(), par);
    const ResultadoCalculoPrimas r = calculo.Ejecutar(opc);
    EXPECT_EQ(resultado(1), "0|0|0|0");
    EXPECT_EQ(acumulados(1), "0|0|4");
    EXPECT_EQ(acumulados(2), "7|7|7");
    EXPECT_EQ(r.BonosGrabados, 1);
    EXPECT_EQ(r.Operarios, 1);  // operator 1 has no bono in the range
    // The operator whose category has no table is named; one without bonos
    // in the range is not.
    ASSERT_EQ(r.SinTablaPrima.size(), 1u);
    EXPECT_EQ(r.SinTablaPrima[0].CodigoOperario, 2);
    EXPECT_EQ(r.SinTablaPrima[0].CodigoCategoria, 9);
}

class Cancelar : public ProgresoCalculoPrimas {
public:
    QList<int> vistos;
    void Operario(int Codigo, int, int) override { vistos << Codigo; }
    bool Cancelado() override { return vistos.size() == 1; }
};

TEST_P(CalculoPrimasTest, ARunStoppedAfterAnOperatorKeepsWhatItWrote)
{
    insertar({1, 1, 2, 480, "A Prima", "Horas", 5, 0, 4});
    insertar({2, 2, 2, 480, "A Prima", "Horas", 5, 0, 4}, 7, 7, 7);
    Cancelar progreso;
    const ResultadoCalculoPrimas r = CalculoPrimas(c(), par).Ejecutar(opc, &progreso);
    EXPECT_TRUE(r.Cancelado);
    EXPECT_EQ(progreso.vistos, QList<int>{1});
    EXPECT_EQ(resultado(1), "125|125|500|56");
    EXPECT_EQ(acumulados(2), "7|7|7");
}

// A trigger of the test that refuses the update of one bono.
void refusarBono(db::Connection& c, int numero)
{
    const bool pg = c.backend() == db::Backend::PostgreSQL;
    const QString esquema = db::BackendSchemaName(pg ? db::Dialect::PostgreSQL : db::Dialect::SQLite, c.database());
    if (!pg) {
        c.execNative(QString("CREATE TRIGGER \"%1\".refusa BEFORE UPDATE ON \"BONO\" WHEN NEW.NumeroBono = %2 "
                             "BEGIN SELECT RAISE(ABORT, 'bono refusado'); END")
                         .arg(esquema)
                         .arg(numero));
        return;
    }
    c.execNative(QString("CREATE OR REPLACE FUNCTION %1.refusa() RETURNS trigger AS $$ BEGIN IF NEW.numerobono = %2 "
                         "THEN RAISE EXCEPTION 'bono refusado'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                     .arg(esquema)
                     .arg(numero));
    c.execNative(QString("CREATE TRIGGER refusa BEFORE UPDATE ON %1.bono FOR EACH ROW EXECUTE FUNCTION %1.refusa()")
                     .arg(esquema));
}

class Errores : public ProgresoCalculoPrimas {
public:
    explicit Errores(db::Connection& c) : c(c) {}
    void ErrorGrabando(int NumeroBono, const QString& Error) override
    {
        vistos << QString::number(NumeroBono) + (Error.contains("bono refusado") ? " refusado" : " " + Error);
        conTransaccion = conTransaccion || c.transactionRunning();
    }
    db::Connection& c;
    QStringList vistos;
    bool conTransaccion = false;
};

// Each operator is one transaction with a savepoint per bono: the refused bono
// alone keeps its values, the others of its operator and the next operator
// are written, and the warning comes once the operator is over.
TEST_P(CalculoPrimasTest, ABonoThatCannotBeWrittenIsUndoneAloneAndTheRunGoesOn)
{
    run("UPDATE OPERARIO SET CodigoCategoria = 1");
    insertar({1, 1, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({2, 1, 3, 480, "A Prima", "Horas", 0.1, 50, 4}, 7, 7, 7, 7);
    insertar({3, 1, 4, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({4, 2, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    refusarBono(c(), 2);
    Errores progreso(c());
    const ResultadoCalculoPrimas r = CalculoPrimas(c(), par).Ejecutar(opc, &progreso);
    EXPECT_EQ(progreso.vistos, QStringList{"2 refusado"});
    EXPECT_FALSE(progreso.conTransaccion);
    EXPECT_EQ(r.BonosGrabados, 3);
    EXPECT_EQ(r.Errores, 1);
    EXPECT_EQ(r.Operarios, 2);
    EXPECT_FALSE(c().transactionRunning());
    EXPECT_EQ(resultado(1), "125|125|500|56");
    EXPECT_EQ(resultado(2), "0|0|7|0");
    EXPECT_EQ(acumulados(2), "7|7|7");
    // The totals count the refused bono all the same.
    EXPECT_EQ(acumulados(3), "1500|168|12");
    EXPECT_EQ(resultado(4), "125|125|500|56");
}

// The window warns of the refused bono once the operator is written.
TEST_P(CalculoPrimasTest, TheWindowWarnsOfABonoThatCannotBeWritten)
{
    run("INSERT INTO PARAPRIM (IdRegistro, SistemaPrimas, NumeroBonosActMovil, FactorCorrectorAhorro, "
        "DecimalesActividad, ModoCalculoActMovil, IniciarActMovilAcumulados) VALUES (1, 'PIC', 1, 1, 2, 'Bonos', 'SI')");
    crearPrimas();
    insertar({1, 1, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({2, 1, 3, 480, "A Prima", "Horas", 0.1, 50, 4});
    refusarBono(c(), 1);
    TfPRIMCPRI v;
    v.DesdeFecha->setText("1/3/2026");
    v.HastaFecha->setText("31/3/2026");
    mensajes();
    v.pbConformeClick();
    EXPECT_EQ(s(mensajes().join("\n")), "A: ¡Error grabando el bono!\n"
                                          "I: Cálculo de Primas terminado: 1 operario, 1 bono calculado, 1 sin grabar.");
    EXPECT_EQ(resultado(1), "0|0|0|0");
    EXPECT_EQ(resultado(2), "125|125|500|56");
}

// A bono whose activity needs a production activity the company leaves at 0
// is left out and named; every other bono is calculated as if it were not
// there.
TEST_P(CalculoPrimasTest, BonosThatWantAProductionActivityAreLeftOutAndNamed)
{
    struct Case {
        const char* nombre;
        SistemaPrimas sistema;
        bool porHora;
        double minima, estandar;
        QStringList faltan;
    };
    const Case cases[] = {
        {"pic in hours needs neither", SistemaPrimas::PIC, false, 0, 0, {}},
        {"pic per hour needs both", SistemaPrimas::PIC, true, 0, 0, {"ActividadMinima", "ActividadStandard"}},
        {"pic per hour with the minimum", SistemaPrimas::PIC, true, 60, 0, {"ActividadStandard"}},
        {"pic per hour with both", SistemaPrimas::PIC, true, 60, 80, {}},
        {"bedaux always needs the standard", SistemaPrimas::Bedaux, false, 60, 0, {"ActividadStandard"}},
        {"bedaux with the standard", SistemaPrimas::Bedaux, true, 0, 80, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nombre);
        par.Sistema = k.sistema;
        par.ActividadMinima = k.minima;
        par.ActividadStandard = k.estandar;
        EXPECT_EQ(par.ParametrosProduccionQueFaltan(k.porHora), k.faltan);
    }

    // PIC without the activities: bono 3 ("P/Hora") is left out, and
    // bonos 2 and 4 come out as they do when bono 3 does not exist.
    par = ParametrosCalculoPrimas::Desde("PIC", "Bonos", "SI");
    par.NumeroBonosActMovil = 3;
    par.FactorCorrectorAhorro = 1;
    par.DecimalesActividad = 2;
    auto poblar = [this](bool conPorHora) {
        run("DELETE FROM BONO");
        insertar({1, 1, 1, 480, "A Prima", "Horas", 1, 0, 1}, 100, 10, 1, 100);  // before the range
        insertar({2, 1, 2, 480, "A Prima", "Horas", 5, 0, 4});
        if (conPorHora)
            insertar({3, 1, 3, 480, "A Prima", "P/Hora", 20, 100, 5}, 9, 9, 9, 9);
        insertar({4, 1, 4, 480, "A Prima", "Horas", 2, 0, 2});
        insertar({5, 1, 5, 480, "A No Control", "", 0, 0, 1, 90});
        opc.DesdeFecha = "2/3/2026";
    };
    const QString todos = "SELECT NumeroBono, Actividad, ActividadMovil, Puntos, PuntosAcumulados, Importe, "
                          "ImporteAcumulado, TiempoAcumulado FROM BONO WHERE NumeroBono <> 3 ORDER BY NumeroBono";
    poblar(false);
    calcular();
    const QString sinEl = sql(todos);
    poblar(true);
    const ResultadoCalculoPrimas r = CalculoPrimas(c(), par).Ejecutar(opc);
    EXPECT_EQ(s(sql(todos)), s(sinEl));
    EXPECT_EQ(s(sql("SELECT Actividad, Puntos, PuntosAcumulados, ImporteAcumulado FROM BONO WHERE NumeroBono = 3")),
              "0|9|9|9");
    ASSERT_EQ(r.Omitidos.size(), 1u);
    EXPECT_EQ(r.Omitidos[0].NumeroBono, 3);
    EXPECT_EQ(r.Omitidos[0].Faltan, (QStringList{"ActividadMinima", "ActividadStandard"}));
    EXPECT_EQ(r.BonosGrabados, 3);

    // What the user is told: the bonos by what they want, and where it is set.
    EXPECT_EQ(s(TextoBonosOmitidos({})), "");
    EXPECT_EQ(s(TextoBonosOmitidos(r.Omitidos)),
              "¡No se han calculado el bono 3 porque faltan la Actividad Mínima y la Actividad Standard de los "
              "Parámetros de Dovuzav ir Azozuv (Tablas, Parámetros)! Los demás bonos se han calculado.");
    std::vector<BonoOmitido> muchos;
    for (int n = 1; n <= 22; ++n)
        muchos.push_back({n, {"ActividadStandard"}});
    EXPECT_EQ(s(TextoBonosOmitidos(muchos)),
              "¡No se han calculado los bonos 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 y "
              "otros 2 porque falta la Actividad Standard de los Parámetros de Dovuzav ir Azozuv (Tablas, "
              "Parámetros)! Los demás bonos se han calculado.");

    // The window of a new company (no production parameters) calculates
    // what it can and says what it left out.
    run("INSERT INTO PARAPRIM (IdRegistro, SistemaPrimas, NumeroBonosActMovil, FactorCorrectorAhorro, "
        "DecimalesActividad, ModoCalculoActMovil, IniciarActMovilAcumulados) VALUES (1, 'PIC', 3, 1, 2, 'Bonos', 'SI')");
    crearPrimas();
    poblar(true);
    TfPRIMCPRI v;
    v.DesdeFecha->setText("2/3/2026");
    v.HastaFecha->setText("31/3/2026");
    mensajes();
    v.pbConformeClick();
    EXPECT_EQ(mensajes(), QStringList{"A: " + TextoBonosOmitidos(r.Omitidos)});
    EXPECT_EQ(s(sql(todos)), s(sinEl));
}

// A run killed in the middle of an operator leaves that operator's bonos as
// they were; the operators it finished keep their new values.
TEST_P(CalculoPrimasTest, ARunKilledInTheMiddleOfAnOperatorLeavesHimAsHeWas)
{
    run("UPDATE OPERARIO SET CodigoCategoria = 1");
    for (int k = 0; k < 4; ++k) {
        insertar({1 + k, 1, 2 + k, 480, "A Prima", "Horas", 0.1, 50, 4});
        insertar({11 + k, 2, 2 + k, 480, "A Prima", "Horas", 0.1, 50, 4}, 7, 7, 7, 7);
    }
    QProcess hijo;
    otroProceso("CalculoPrimasChild.DISABLED_KilledAtTheSixthBono", {}, &hijo);
    ASSERT_TRUE(hijo.waitForFinished(120000));
    const QString salida = QString::fromUtf8(hijo.readAllStandardOutput() + hijo.readAllStandardError());
    ASSERT_EQ(hijo.exitStatus(), QProcess::CrashExit) << s(salida);
    ASSERT_TRUE(salida.contains("killed at bono 12")) << s(salida);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONO WHERE CodigoOperario = 1 AND Actividad = 125")), "4");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONO WHERE CodigoOperario = 2 AND Actividad = 0 AND Puntos = 7 AND "
                    "PuntosAcumulados = 7 AND ImporteAcumulado = 7 AND TiempoAcumulado = 7")),
              "4");
    // The operator begins again from what is stored.
    calcular();
    EXPECT_EQ(acumulados(14), "2000|224|16");
}

TEST_P(CalculoPrimasTest, TheWindowChecksItsRangesAndRunsTheCalculationWithTheCompanysParameters)
{
    run("INSERT INTO PARAPRIM (IdRegistro, SistemaPrimas, NumeroBonosActMovil, FactorCorrectorAhorro, "
        "DecimalesActividad, ModoCalculoActMovil, IniciarActMovilAcumulados) VALUES (1, 'PIC', 1, 1, 2, 'Bonos', 'SI')");
    crearPrimas();
    insertar({1, 1, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({2, 2, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    TfPRIMCPRI v;
    int ano, mes, dia;
    DecodeDate(Date(), ano, mes, dia);
    EXPECT_EQ(s(v.DesdeFecha->text()), QString("1/%1/%2").arg(mes).arg(ano).toStdString());
    EXPECT_EQ(s(v.DesdeOperario->text()), "0");
    EXPECT_EQ(s(v.HastaOperario->text()), "9999");
    EXPECT_FALSE(v.InicializarAcumulados->isChecked());

    struct Case {
        QLineEdit* edit;
        const char* mensaje;
    };
    const Case cases[] = {
        {v.DesdeOperario, "A: ¡El valor de Desde Operario es incorrecto! Repita por favor."},
        {v.HastaOperario, "A: ¡El valor de Hasta Operario es incorrecto! Repita por favor."},
        {v.DesdeFecha, "A: ¡La fecha de Desde Fecha es incorrecta! Repita por favor."},
        {v.HastaFecha, "A: ¡La fecha de Hasta Fecha es incorrecta! Repita por favor."},
    };
    mensajes();
    for (const Case& k : cases) {
        const QString antes = k.edit->text();
        k.edit->setText("x1");
        v.pbConformeClick();
        EXPECT_EQ(mensajes(), QStringList{k.mensaje});
        k.edit->setText(antes);
    }
    EXPECT_EQ(resultado(1), "0|0|0|0");

    v.DesdeOperario->setText("1");
    v.HastaOperario->setText("1");
    v.DesdeFecha->setText("1/3/2026");
    v.HastaFecha->setText("31/3/2026");
    v.pbConformeClick();
    EXPECT_EQ(resultado(1), "125|125|500|56");
    EXPECT_EQ(resultado(2), "0|0|0|0");
    EXPECT_EQ(s(v.StatusBar1->SimpleText()), "");
    EXPECT_FALSE(v.Calculando());
    // The run says when it ends, and leaves no mark of a run under way.
    EXPECT_EQ(mensajes(), QStringList{"I: Cálculo de Primas terminado: 1 operario, 1 bono calculado."});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM EJECPROC")), "0");

    // An operator whose category has no bonus table gets 0 and is named.
    v.HastaOperario->setText("2");
    v.pbConformeClick();
    EXPECT_EQ(resultado(2), "0|0|0|0");
    EXPECT_EQ(mensajes(), QStringList{"I: Cálculo de Primas terminado: 2 operarios, 2 bonos calculados.\r\nEl operario 2 "
                                      "(categoría 9) no tiene tabla de prima en su categoría: sus bonos se han calculado "
                                      "con importe 0 (Tablas, Maestro de Tablas de Prima)."});
}

// The end message counts the operators that had bonos in the range, not
// every operator of the code range; dates typed the wrong way round are
// refused before anything is read, and a run that finds nothing says so.
TEST_P(CalculoPrimasTest, TheEndMessageCountsOperatorsWithBonosAndAReversedRangeIsRefused)
{
    run("INSERT INTO PARAPRIM (IdRegistro, SistemaPrimas, NumeroBonosActMovil, FactorCorrectorAhorro, "
        "DecimalesActividad, ModoCalculoActMovil, IniciarActMovilAcumulados) VALUES (1, 'PIC', 1, 1, 2, 'Bonos', 'SI')");
    crearPrimas();
    run("UPDATE OPERARIO SET CodigoCategoria = 1");
    for (int codigo : {3, 4, 5})
        run(QString("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (%1, 'Otro', 1)").arg(codigo));
    insertar({1, 1, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({2, 1, 3, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({3, 3, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    insertar({4, 4, 20, 480, "A Prima", "Horas", 0.1, 50, 4});  // out of the range below
    TfPRIMCPRI v;
    struct Case {
        const char* desde;
        const char* hasta;
        const char* mensaje;
    };
    const Case cases[] = {
        {"1/3/2026", "10/3/2026", "I: Cálculo de Primas terminado: 2 operarios, 3 bonos calculados."},
        {"2/3/2026", "2/3/2026", "I: Cálculo de Primas terminado: 2 operarios, 2 bonos calculados."},
        {"1/4/2026", "30/4/2026", "I: Cálculo de Primas terminado: 0 operarios, 0 bonos calculados."},
        {"31/12/2026", "1/1/2026", "A: ¡La fecha de Desde Fecha es posterior a la de Hasta Fecha! Repita por favor."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.desde);
        v.DesdeFecha->setText(k.desde);
        v.HastaFecha->setText(k.hasta);
        mensajes();
        v.pbConformeClick();
        EXPECT_EQ(mensajes(), QStringList{k.mensaje});
    }
    // The refused run read nothing and left no mark of a run under way.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM EJECPROC")), "0");
    EXPECT_EQ(resultado(4), "0|0|0|0");
}

// A company that has never opened its bonus tables has no TPRIMA yet: the
// window makes it, and the run calculates (amounts 0) instead of failing.
TEST_P(CalculoPrimasTest, TheWindowMakesTheBonusTablesACompanyHasNotMadeYet)
{
    insertar({1, 1, 2, 480, "A Prima", "Horas", 0.1, 50, 4});
    c().exec("DROP TABLE TPRIMA");
    ASSERT_FALSE(c().tableExists("TPRIMA"));
    TfPRIMCPRI v;
    EXPECT_TRUE(c().tableExists("TPRIMA"));
    v.DesdeFecha->setText("1/3/2026");
    v.HastaFecha->setText("31/3/2026");
    mensajes();
    v.pbConformeClick();
    const QStringList dichos = mensajes();
    ASSERT_EQ(dichos.size(), 1) << s(dichos.join("\n"));
    EXPECT_TRUE(dichos[0].startsWith("I: Cálculo de Primas terminado: 1 operario, 1 bono calculado.")) << s(dichos[0]);
    EXPECT_EQ(resultado(1), "0|0|0|0");
}

TEST(CalculoPrimasStatements, AreBuiltAsTheProgramWritesThem)
{
    EXPECT_EQ(CalculoPrimas::SentenciaBonos(7, "(Fecha >= '03/01/2026' AND Fecha <= '03/31/2026')").toStdString(),
              "SELECT * FROM BONO  WHERE CodigoOperario = 7 AND (Fecha >= '03/01/2026' AND Fecha <= '03/31/2026') "
              "ORDER BY CodigoOperario, Fecha, Hora, NumeroBono");
    EXPECT_EQ(CalculoPrimas::SentenciaHistoria(7).toStdString(),
              "SELECT * FROM BONO  WHERE CodigoOperario = 7 ORDER BY CodigoOperario, Fecha, Hora, NumeroBono");
}

// Random operators, bonus tables, parameters and bonos: the unit and the
// plain calculation store the same fields.
TEST_P(CalculoPrimasTest, TheUnitStoresWhatThePlainCalculationStores)
{
    run("DELETE FROM TPRIMA");
    run("DELETE FROM OPERARIO");
    const char* tipos[] = {"A Prima", "A Prima", "A Prima", "A No Control", "Parada Imputable", "Parada No Imputable", ""};
    const char* unidades[] = {"P/Hora", "Horas", ""};
    for (int config = 0; config < 8; ++config) {
        SCOPED_TRACE(config);
        std::mt19937 g(1234 + config);
        auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
        auto real = [&](double a, double b, int dec) {
            const double f = std::pow(10.0, dec);
            return std::round(std::uniform_real_distribution<double>(a, b)(g) * f) / f;
        };
        par.Sistema = config & 1 ? SistemaPrimas::Bedaux : SistemaPrimas::PIC;
        par.Modo = config & 2 ? ModoActividadMovil::Dias : ModoActividadMovil::Bonos;
        opc.InicializarAcumulados = config & 4;
        par.NumeroBonosActMovil = entre(0, 5);
        par.FactorCorrectorAhorro = real(0.8, 1.2, 2);
        par.DecimalesActividad = entre(0, 2);
        par.IniciarActMovilAcumulados = entre(0, 1);
        par.ActMaxANoControl = entre(0, 1) * real(90, 140, 0);
        par.ActMaxParadaImputable = entre(0, 1) * real(90, 140, 0);
        par.ActMaxParadaNoImputable = entre(0, 1) * real(90, 140, 0);
        par.ActividadMinima = entre(0, 3) ? 60 : 0;
        par.ActividadStandard = entre(0, 3) ? 80 : 0;
        opc.DesdeFecha = QString("%1/3/2026").arg(entre(1, 5));
        opc.HastaFecha = QString("%1/3/2026").arg(entre(10, 15));

        auto poblar = [&] {
            std::mt19937 d(99 + config);
            g = d;
            c().beginTransaction();
            c().exec("DELETE FROM BONO");
            c().exec("DELETE FROM TPRIMA");
            c().exec("DELETE FROM OPERARIO");
            for (int cat = 1; cat <= 3; ++cat) {
                double ahorro = 0, act = 60;
                for (int l = 1; l <= entre(1, 6); ++l) {
                    c().exec("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
                             "VALUES (?, ?, ?, ?, ?)",
                             {cat, l, ahorro, act, real(5, 20, 2)});
                    ahorro += real(0, 15, 1);
                    act += real(0, 20, 1);
                }
            }
            int numero = 1;
            for (int op = 1; op <= 5; ++op) {
                c().exec("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (?, 'x', ?)",
                         {op, entre(1, 4)});
                for (int k = 0, n = entre(0, 30); k < n; ++k) {
                    Bono b{numero++, op, entre(1, 16), entre(6, 18) * 60 + 30 * entre(0, 1)};
                    b.tipo = tipos[entre(0, 6)];
                    b.unidad = unidades[entre(0, 2)];
                    b.previsto = entre(0, 8) ? real(0.05, 30, 2) : 0;
                    b.cantidad = entre(0, 2) ? entre(1, 200) : 0;
                    b.tiempo = entre(0, 9) ? real(0.25, 8, 2) : 0;
                    b.actividad = entre(0, 1) ? real(50, 140, 0) : 0;
                    insertar(b, real(0, 5000, 0), real(0, 500, 2), real(0, 100, 2), real(0, 800, 0));
                }
            }
            c().commit();
        };
        compararConReferencia(poblar, 20);
    }
}

// Savings typed to land exactly on a band's percentage (or on 0), from above
// and below: the unit chooses the band the exact arithmetic of the reference
// chooses. The first cases are the ones where binary arithmetic slips.
TEST_P(CalculoPrimasTest, SavingsOnABandsEdgeTakeThatBand)
{
    run("DELETE FROM TPRIMA");
    run("UPDATE OPERARIO SET CodigoCategoria = 1");
    const double filas[][3] = {{0, 90, 1}, {10, 100, 2}, {20, 110, 3}, {30, 120, 4}};
    for (int i = 0; i < 4; ++i)
        c().exec("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
                 "VALUES (1, ?, ?, ?, ?)",
                 {i + 1, filas[i][0], filas[i][1], filas[i][2]});
    struct Case {
        const char* name;
        double previsto, cantidad, tiempo;
        const char* esperado;
    };
    const Case cases[] = {
        {"exactly 0", 0.15, 40, 6, "90|90|540|6"},
        {"exactly -20", 0.2, 20, 5, "90|90|450|5"},
        {"exactly 10", 0.11, 50, 5, "100|100|500|10"},
        // Slower than planned: no more than the 90 of savings 0.
        {"exactly -10", 0.3, 15, 5, "90|90|450|5"},
        {"just below 30", 0.129, 50, 5, "110|110|550|15"},
        {"exactly 30", 0.13, 50, 5, "120|120|600|20"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        run("DELETE FROM BONO");
        insertar({1, 1, 2, 480, "A Prima", "Horas", k.previsto, k.cantidad, k.tiempo});
        calcular();
        EXPECT_EQ(resultado(1), k.esperado);
    }

    // Thousands of bonos whose expected hours are typed to give a band's
    // savings exactly, mixed with others, against the exact reference.
    par.Sistema = SistemaPrimas::PIC;
    par.FactorCorrectorAhorro = 1;
    const int divisores[] = {1, 2, 4, 5, 8, 10, 20, 25, 40, 50};
    for (int config = 0; config < 4; ++config) {
        SCOPED_TRACE(config);
        par.Modo = config & 1 ? ModoActividadMovil::Dias : ModoActividadMovil::Bonos;
        opc.InicializarAcumulados = config & 2;
        par.NumeroBonosActMovil = 1 + config;
        par.DecimalesActividad = config % 3;
        compararConReferencia(
            [&] {
                std::mt19937 g(777 + config);
                auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
                c().beginTransaction();
                c().exec("DELETE FROM BONO");
                c().exec("DELETE FROM TPRIMA");
                c().exec("DELETE FROM OPERARIO");
                // bands in tenths of a percent
                std::vector<int> bandas;
                for (int l = 0, ahorro = 0, act = 80; l < 6; ++l) {
                    bandas.push_back(ahorro);
                    c().exec("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
                             "VALUES (1, ?, ?, ?, ?)",
                             {l + 1, ahorro / 10.0, act, 5 + l});
                    ahorro += 10 * entre(1, 8) + (entre(0, 3) ? 0 : entre(1, 9));
                    act += entre(5, 15);
                }
                int numero = 1;
                for (int op = 1; op <= 10; ++op) {
                    c().exec("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCategoria) VALUES (?, 'x', 1)", {op});
                    for (int k = 0; k < 60; ++k) {
                        Bono b{numero++, op, entre(1, 16), entre(6, 18) * 60 + 30 * entre(0, 1)};
                        b.tipo = entre(0, 5) ? "A Prima" : "A No Control";
                        const int centesimas = entre(1, 800);  // Tiempo in hundredths
                        // the savings in tenths: a band's, mirrored or not, 0, or any
                        int s = bandas[size_t(entre(0, int(bandas.size()) - 1))];
                        if (s < 1000 && entre(0, 1))
                            s = -s;
                        if (!entre(0, 5))
                            s = entre(-900, 900);
                        const int cantidad = entre(0, 3) ? divisores[entre(0, 9)] : 0;
                        // E = Tiempo × (1000 + s) / 1000 = n / 10^5, and TiempoPrevisto = E / Cantidad
                        const qint64 n = qint64(centesimas) * (1000 + s);
                        const qint64 den = qint64(100000) * (cantidad ? cantidad : 1);
                        b.previsto = QString::number(double(n) / double(den), 'f', 8).toDouble();
                        b.cantidad = cantidad;
                        b.tiempo = centesimas / 100.0;
                        insertar(b);
                    }
                }
                c().commit();
            },
            500);
    }
}

VOSKELT_DATAMODULE_BACKENDS(CalculoPrimasTest);

class CalculoPrimasChild : public ChildProcess {};

TEST_F(CalculoPrimasChild, DISABLED_KilledAtTheSixthBono)
{
    ParametrosCalculoPrimas par;
    par.NumeroBonosActMovil = 1;
    par.FactorCorrectorAhorro = 1;
    par.DecimalesActividad = 2;
    par.ActividadMinima = 60;
    par.ActividadStandard = 80;
    OpcionesCalculoPrimas opc;
    opc.DesdeFecha = "1/3/2026";
    opc.HastaFecha = "31/3/2026";
    int escritos = 0;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        if (!e.statement.startsWith("UPDATE BONO") || !e.error.isEmpty() || ++escritos < 6)
            return;
        printf("killed at bono %d\n", e.params.value(7).toInt());
        fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    });
    CalculoPrimas(*fx->form->Database->Handle(), par).Ejecutar(opc);
    db::RemoveStatementListener(id);
    printf("not killed\n");
}



}  // namespace
