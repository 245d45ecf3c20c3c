// The special actions on bonos: stops from the gaps between punches and the
// grouping of an operation's bonos; the gap rules alone, then both actions on
// both backends.
#include "bonus/AccionesBonos.h"
#include "bonus/TfPRIMIPAR.h"
#include "components/QZLDatabase.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "tests/attendance/ReckoningFixture.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using namespace attendancetest;

// Seconds since midnight, the unit of the hours in HorarioParadas and MarcajeParadas: S(8, 30) is
// 30600. Whole seconds let the cases state stops that begin or end exactly one second away from a
// punch.
qint64 S(int h, int m = 0, int s = 0) { return h * 3600 + m * 60 + s; }

// "schedule;start date;start;end date;end" with day numbers for the dates.
QString Entrada(int horario, int d1, const char* ini, int d2, const char* fin)
{
    // d1 and d2 are day offsets from Fec(10), so a stop that crosses midnight has 0 and 1. The
    // number fills %1 first, then the four texts fill %2 to %5 in one call.
    return QString("%1;%2;%3;%4;%5").arg(horario).arg(DateToStr(Fec(10) + d1), ini, DateToStr(Fec(10) + d2), fin);
}

// ParadasDeMarcajes needs no database, hence a plain TEST. In the expected stops a bound set by a
// punch lies one second inside the gap (work ended at 12:00:00 gives 12:00:01, work begun at
// 08:30:00 gives 08:29:59), while a bound set by the schedule is the schedule's own hour,
// unshifted.
TEST(AccionesBonosGaps, TheGapsOfADayFollowTheScheduleRules)
{
    // The first flag is true just for the schedule that ends on the following day, the second for
    // those with a single block. Here both are false and all four hours count.
    const HorarioParadas partido{false, false, S(8), S(13), S(15), S(18)};
    // A single block leaves the second pair of hours at 0; leaving at 18:00 is then cut at 17:00,
    // the end of the first block.
    const HorarioParadas simple{false, true, S(8), S(17), 0, 0};
    // The end is a smaller number than the start because it belongs to the next day: leaving at
    // 07:00 on day 1 is cut at 06:00 of day 1.
    const HorarioParadas noche{true, true, S(22), S(6), 0, 0};
    const double d = Fec(10).value();
    // The 7 is the schedule number of each punch, and it comes back as the first field of each
    // expected entry.
    auto m = [d](int dia, qint64 hora, const char* tipo) { return MarcajeParadas{d + dia, hora, tipo, 7}; };
    struct Case {
        const char* nombre;
        HorarioParadas horario;
        QList<MarcajeParadas> marcajes;
        // An empty list means that no stop may come out. In the case of punches seconds apart,
        // 10:00:00 to 10:00:01 would end before it starts, 11:00:00 to 11:00:03 is dropped too,
        // and 12:00:00 to 12:00:05 leaves 12:00:01 to 12:00:04.
        QStringList esperado;
    } casos[] = {
        {"arrival before the schedule", partido, {m(0, S(7, 50), "Entrada"), m(0, S(8, 30), "Inicio Trabajo")},
         {Entrada(7, 0, "08:00:00", 0, "08:29:59")}},
        {"work begun before the schedule", partido, {m(0, S(7, 50), "Entrada"), m(0, S(7, 55), "Inicio Trabajo")}, {}},
        {"arrival in the split", partido, {m(0, S(14), "Entrada"), m(0, S(15, 30), "Inicio Trabajo")},
         {Entrada(7, 0, "15:00:00", 0, "15:29:59")}},
        {"leaving in the split", partido, {m(0, S(12), "Final Trabajo"), m(0, S(14), "Salida")},
         {Entrada(7, 0, "12:00:01", 0, "13:00:00")}},
        {"leaving after the schedule", partido, {m(0, S(17, 30), "Final Trabajo"), m(0, S(19), "Salida")},
         {Entrada(7, 0, "17:30:01", 0, "18:00:00")}},
        {"single block", simple, {m(0, S(16), "Final Parada"), m(0, S(18), "Salida")},
         {Entrada(7, 0, "16:00:01", 0, "17:00:00")}},
        {"between activities", simple, {m(0, S(10), "Final Trabajo"), m(0, S(10, 30), "Inicio Preparacion")},
         {Entrada(7, 0, "10:00:01", 0, "10:29:59")}},
        {"one to three seconds apart", simple,
         {m(0, S(10), "Final Trabajo"), m(0, S(10, 0, 1), "Inicio Trabajo"), m(0, S(11), "Final Trabajo"),
          m(0, S(11, 0, 3), "Inicio Trabajo"), m(0, S(12), "Final Trabajo"), m(0, S(12, 0, 5), "Inicio Trabajo")},
         {Entrada(7, 0, "12:00:01", 0, "12:00:04")}},
        {"entry after entry", simple,
         {m(0, S(8), "Entrada"), m(0, S(9), "Entrada"), m(0, S(10), "Inicio Trabajo")}, {}},
        {"a partner that is no start", simple, {m(0, S(8), "Entrada"), m(0, S(9), "Salida")}, {}},
        {"night: arrival", noche, {m(0, S(21, 30), "Entrada"), m(0, S(22, 10), "Inicio Trabajo")},
         {Entrada(7, 0, "22:00:00", 0, "22:09:59")}},
        {"night: across midnight", noche,
         {m(0, S(22), "Inicio Trabajo"), m(0, S(23, 50), "Final Trabajo"), m(1, S(0, 20), "Inicio Trabajo")},
         {Entrada(7, 0, "23:50:01", 1, "00:19:59")}},
        {"night: leaving the morning after", noche,
         {m(0, S(22), "Entrada"), m(0, S(22), "Inicio Trabajo"), m(1, S(5), "Final Trabajo"), m(1, S(7), "Salida")},
         {Entrada(7, 1, "05:00:01", 1, "06:00:00")}},
    };
    for (const Case& c : casos)
        EXPECT_EQ(TAccionesBonos::ParadasDeMarcajes(c.marcajes, c.horario), c.esperado) << c.nombre;
}

// Records the pairs handed over to production; the n-th hand-over fails.
class TraspasoGrabado : public TraspasoParadas {
public:
    // Parametros is appended to the recorded pair without a separator, so an expected "7-8" also
    // states that it arrived empty.
    void TraspasarMarcajeAProduccion(int Inicio, int Final, const QString& Parametros) override
    {
        // The count goes up before the comparison: falla = 2 makes the second call throw, and the
        // default 0 matches no call. A call that throws leaves nothing in pares.
        if (++llamadas == falla)
            throw EAbort("¡Parte no registrado!. Motivo: prueba");
        pares << QString("%1-%2%3").arg(Inicio).arg(Final).arg(Parametros);
    }
    QStringList pares;
    int llamadas = 0, falla = 0;
};

// Operator 1 works the split day schedule and operator 2 the night one. Tests add punches or
// parts, run an action over a range and read the tables back.
class AccionesBonosTest : public ReckoningTest {
protected:
    void SetUp() override
    {
        ReckoningTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before rows are written.
        if (IsSkipped() || HasFatalFailure())
            return;
        horario({.numero = 1, .i1 = H(8), .f1 = H(13), .i2 = H(15), .f2 = H(18), .horas = 8});
        horario({.numero = 2, .turno = "Nocturno", .i1 = H(22), .f1 = H(6), .horas = 8});
        operario(1, 1);
        operario(2, 2);
        // Four days of calendar cover the longest range used, d to d + 2, and the morning after a
        // night.
        for (int k = 0; k <= 3; ++k) {
            calendario(1, d + k, 1);
            calendario(2, d + k, 2);
        }
        incidencia(6, "SI", 0, "Espera");
        param("TraspasoMarcajesAuto = 'NO'");
    }
    // A new object for each call: a second run can know of the first only through the database.
    TAccionesBonos acciones() { return TAccionesBonos(*form().Database->Handle(), *md); }
    // Both ends are included: dias = 0 is the day d alone, dias = 1 is d and d + 1. The code 6 is
    // the incidence created in SetUp.
    OpcionesAccionesBonos rango(int op, int dias = 0)
    {
        OpcionesAccionesBonos o;
        o.DesdeOperario = o.HastaOperario = op;
        o.DesdeFecha = d;
        o.HastaFecha = d + dias;
        o.CodigoParada = 6;
        return o;
    }
    // Three gaps against schedule 1: 08:00 to 08:30 after the early arrival, 12:00 to 12:30
    // between jobs, and 17:30 to 18:00 before leaving. The break from 13:00 to 15:00 falls inside
    // running work and gives none.
    void diaConHuecos(int op, TDateTime f)
    {
        marcaje(op, f, H(7, 50), "Entrada", 1);
        marcaje(op, f, H(8, 30), "Inicio Trabajo", 1);
        marcaje(op, f, H(12), "Final Trabajo", 1);
        marcaje(op, f, H(12, 30), "Inicio Trabajo", 1);
        marcaje(op, f, H(17, 30), "Final Trabajo", 1);
        marcaje(op, f, H(19), "Salida", 1);
    }
    // "date-offset hh:mm:ss kind" of the stop punches in time order.
    QStringList paradas(int op)
    {
        QStringList out;
        // The pattern takes in both "Inicio Parada" and "Final Parada". Its % is followed by a
        // letter, so arg replaces only %1.
        const QStringList filas =
            sql(QString("SELECT Fecha, Hora, TipoMarcaje, CodigoIncidencia, NumeroHorario, TraspasadoProduccion FROM MARCAJE "
                        "WHERE CodigoOperario = %1 AND TipoMarcaje LIKE '%Parada' ORDER BY Fecha, Hora, Numero").arg(op))
                .split("\r\n", Qt::SkipEmptyParts);
        for (const QString& f : filas) {
            const QStringList c = f.split('|');
            // Dates are floating-point day numbers; rounding the difference keeps a tiny error
            // from turning day 1 into day 0.
            out << QString("%1 %2 %3 %4 %5 %6")
                       .arg(int(std::lround(StrToDateTime(c[0]).value() - d.value())))
                       .arg(TimeToStr(StrToDateTime(c[1])), c[2], c[3], c[4], c[5]);
        }
        return out;
    }
    const TDateTime d = Fec(10);
};

TEST_P(AccionesBonosTest, StopsAreInsertedForTheGapsOfADay)
{
    diaConHuecos(1, d);
    QStringList log;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) { log << e.statement; });
    acciones().DetectarParadas(rango(1));
    // The listener writes to the local log by reference, so it is removed as soon as the action
    // ends.
    db::RemoveStatementListener(id);
    EXPECT_TRUE(log.contains("SELECT * FROM MARCAJE WHERE CodigoOperario = '1' AND  Fecha = " + Lit(d) +
                             " ORDER BY Fecha, Hora, Numero"))
        << s(log.join("\n"));
    const QStringList esperado{"0 08:00:00 Inicio Parada 6 1 NO", "0 08:29:59 Final Parada 6 1 NO",
                               "0 12:00:01 Inicio Parada 6 1 NO", "0 12:29:59 Final Parada 6 1 NO",
                               "0 17:30:01 Inicio Parada 6 1 NO", "0 18:00:00 Final Parada 6 1 NO"};
    EXPECT_EQ(paradas(1), esperado);
    // A second run finds the gaps filled.
    acciones().DetectarParadas(rango(1));
    EXPECT_EQ(paradas(1), esperado);
    EXPECT_TRUE(mensajes().isEmpty());
}

TEST_P(AccionesBonosTest, WithTheAutomaticTransferEachPairIsHandedToProduction)
{
    // Replaces the 'NO' set in SetUp, and must come before the action runs.
    param("TraspasoMarcajesAuto = 'SI'");
    diaConHuecos(1, d);
    TraspasoGrabado traspaso;
    ScopedSeam<TraspasoParadas> seam(traspaso);
    acciones().DetectarParadas(rango(1));
    // The six punches of the day hold numbers 1 to 6, so the stops take 7 to 12, and each pair is
    // handed over as start and end.
    EXPECT_EQ(traspaso.pares, (QStringList{"7-8", "9-10", "11-12"}));
}

TEST_P(AccionesBonosTest, AFailureInTheMiddleOfADayLeavesThatDayAsItWas)
{
    param("TraspasoMarcajesAuto = 'SI'");
    diaConHuecos(1, d);
    diaConHuecos(1, d + 1);
    TraspasoGrabado traspaso;
    // On day d the first pair is handed over and the second fails. The whole day is undone, its
    // first pair included, and the run goes on to d + 1, whose three pairs succeed.
    traspaso.falla = 2;
    ScopedSeam<TraspasoParadas> seam(traspaso);
    acciones().DetectarParadas(rango(1, 1));
    const QStringList p = paradas(1);
    // Six stops, all with offset 1: none of day d remains. The failure reaches the user as a
    // single message.
    ASSERT_EQ(p.size(), 6);
    for (const QString& x : p)
        EXPECT_TRUE(x.startsWith("1 ")) << s(x);
    const QStringList m = mensajes();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].contains("¡Parte no registrado!. Motivo: prueba")) << s(m[0]);
}

TEST_P(AccionesBonosTest, ADayWithoutGapsOrPunchesGetsNoStop)
{
    // The gaps here are one and two seconds long, too short for a stop, and the two following days
    // of the range have no punches.
    marcaje(1, d, H(8), "Entrada", 1);
    marcaje(1, d, H(8, 0, 1), "Inicio Trabajo", 1);
    marcaje(1, d, H(18), "Final Trabajo", 1);
    marcaje(1, d, H(18, 0, 2), "Salida", 1);
    acciones().DetectarParadas(rango(1, 2));
    EXPECT_TRUE(paradas(1).isEmpty());
}

TEST_P(AccionesBonosTest, ANightShiftAcrossMidnight)
{
    marcaje(2, d, H(21, 30), "Entrada", 2);
    marcaje(2, d, H(22, 10), "Inicio Trabajo", 2);
    marcaje(2, d, H(23, 50), "Final Trabajo", 2);
    marcaje(2, d + 1, H(0, 20), "Inicio Trabajo", 2);
    marcaje(2, d + 1, H(5), "Final Trabajo", 2);
    marcaje(2, d + 1, H(7), "Salida", 2);
    // The next date is walked with the night and again on its own: no gap twice.
    acciones().DetectarParadas(rango(2, 1));
    // The arrival at 21:30 counts from 22:00, the middle gap starts on day 0 and ends on day 1,
    // and the leaving at 07:00 is cut at 06:00.
    EXPECT_EQ(paradas(2), (QStringList{"0 22:00:00 Inicio Parada 6 2 NO", "0 22:09:59 Final Parada 6 2 NO",
                                       "0 23:50:01 Inicio Parada 6 2 NO", "1 00:19:59 Final Parada 6 2 NO",
                                       "1 05:00:01 Inicio Parada 6 2 NO", "1 06:00:00 Final Parada 6 2 NO"}));
}

TEST_P(AccionesBonosTest, TheBonosOfOneOperationAreGroupedIntoTheEarliest)
{
    struct Parte {
        int numero, operario;
        TDateTime fecha, hora, horaFinal;
        double preparacion, ejecucion, terminada, defectuosas, recuperable;
        int bono;  // 0: none
        int orden = 50;
    } partes[] = {
        {1, 1, d, H(8), H(9), 0, 1, 5, 1, 0, 11},
        {2, 1, d - 1, H(10), H(11), 0, 2, 3, 0, 0, 12},
        {3, 1, d, H(14), H(16), 0, 1.5, 2, 0, 0, 13},
        {4, 1, d - 1, H(7), H(8), 0.5, 0, 0, 0, 0, 14},  // set-up: not grouped
        {5, 2, d - 1, H(6), H(7), 0, 1, 1, 0, 0, 15},    // another operator
        {6, 1, d, H(9), H(10), 0, 1, 1, 0, 0, 0},        // no bono: not counted
        {7, 1, d, H(11), H(12), 0, 1, 1, 0, 0, 0, 60},   // an operation without bonos
    };
    for (const Parte& p : partes) {
        // %4 appears twice, so a part starts and ends on the same date.
        run(QString("INSERT INTO PARTE (NumeroParte, NumeroOrden, NumeroSecuencia, CodigoOperario, Fecha, Hora, FechaFinal, "
                    "HoraFinal, TiempoPreparacion, TiempoEjecucion, CantidadTerminada, CantidadDefectuosas, "
                    "CantidadRecuperable) VALUES (%1, %2, 10, %3, %4, %5, %4, %6, %7, %8, %9, %10, %11)")
                .arg(p.numero).arg(p.orden).arg(p.operario)
                .arg(Lit(p.fecha), Lit(p.hora), Lit(p.horaFinal))
                .arg(p.preparacion).arg(p.ejecucion).arg(p.terminada).arg(p.defectuosas).arg(p.recuperable));
        // The bono repeats the operator, dates and hours of its part; no part number is stored in
        // it.
        if (p.bono)
            run(QString("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, Cantidad, Tiempo, "
                        "TipoTrabajo) VALUES (%1, %2, %3, %4, %3, %5, 1, 1, 'A Prima')")
                    .arg(p.bono).arg(p.operario).arg(Lit(p.fecha), Lit(p.hora), Lit(p.horaFinal)));
    }
    OpcionesAccionesBonos o = rango(1);
    o.DesdeFecha = d - 1;
    o.HastaOperario = 2;
    QStringList log;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) { log << e.statement; });
    acciones().AgruparBonosOperacion(o);
    db::RemoveStatementListener(id);
    EXPECT_EQ(log.filter(QRegularExpression("^SELECT DISTINCT CodigoOperario, NumeroOrden, NumeroSecuencia FROM PARTE WHERE ")).size(), 1)
        << s(log.join("\n"));
    // Bono 12 starts first, on d - 1 at 10:00, and absorbs 11 and 13: quantity (5 + 1 defective) +
    // 3 + 2 = 11, time 1 + 2 + 1.5 = 4.5. Bono 14 starts earlier still, but its part is set-up.
    EXPECT_EQ(sql("SELECT NumeroBono, Cantidad, Tiempo, TipoTrabajo FROM BONO ORDER BY NumeroBono"),
              "12|11|4,5|A Prima\r\n14|1|1|A Prima\r\n15|1|1|A Prima");
    // The start stays that of bono 12, and the end becomes that of bono 13, the latest of the
    // three.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM BONO WHERE NumeroBono = 12 AND Fecha = " + Lit(d - 1) + " AND Hora = " + Lit(H(10)) +
                  " AND FechaFinal = " + Lit(d) + " AND HoraFinal = " + Lit(H(16))),
              "1");
    EXPECT_TRUE(mensajes().isEmpty());
}

TEST_P(AccionesBonosTest, TheWindowChecksItsRangesAndTheStopCode)
{
    TfPRIMIPAR v;
    EXPECT_EQ(v.CodigoParadaSeleccionado(), 6);
    EXPECT_EQ(v.DesdeOperario->text(), "0");
    EXPECT_EQ(v.HastaOperario->text(), "9999");
    // Grouping uses no stop code, so its list is disabled until the insertion of stops is chosen
    // again.
    v.AgrupacionBonosOperacion->click();
    EXPECT_FALSE(v.CodigoParada->isEnabled());
    v.InsercionAutomaticaParadas->click();
    EXPECT_TRUE(v.CodigoParada->isEnabled());
    // Two errors at once: validation must report both, in this order, instead of ending at the
    // first.
    v.HastaFecha->setText("no");
    v.CodigoParada->setCurrentIndex(-1);
    EXPECT_FALSE(v.ValidacionDatosOK());
    const QStringList m = mensajes();
    ASSERT_EQ(m.size(), 2);
    EXPECT_TRUE(m[0].contains("Hasta Fecha")) << s(m[0]);
    EXPECT_EQ(m[1], "A: ¡Debe introducir un Código de Parada!");

    // The window runs the chosen action over its ranges.
    diaConHuecos(1, d);
    // Undoes the -1 set above; without a stop code the run would be refused.
    v.CodigoParada->setCurrentIndex(0);
    v.DesdeOperario->setText("1");
    v.HastaOperario->setText("1");
    v.DesdeFecha->setText(DateToStr(d));
    v.HastaFecha->setText(DateToStr(d));
    v.pbConformeClick();
    EXPECT_EQ(paradas(1).size(), 6);
    // It says when it ends, with what it did; its mark of a run is gone.
    EXPECT_EQ(mensajes(), QStringList{"I: Acciones Especiales en Bonos de Primas terminado: 1 operarios, paradas "
                                      "grabadas en 1 días."});
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM EJECPROC")), "0");
}

// Value-parameterised tests run only once instantiated; the plain gap test above does not depend
// on this line.
VOSKELT_DATAMODULE_BACKENDS(AccionesBonosTest);

}  // namespace
