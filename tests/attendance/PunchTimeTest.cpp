// Working time from clock punches, incidence hours and the statistics of
// the year, on both backends; the rounding to the quantum without one.
#include "tests/attendance/ReckoningFixture.h"

#include "components/QZLTable.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/Fields.h"

namespace {

using namespace attendancetest;

// Modes compare by exact name: the empty mode, "Ninguno" and a step of 0 return the hours
// untouched, while an unknown name such as "Otro" rounds down like "Abajo", 8.10 to 8.00. A value
// already on a step, 8.25, must not climb to 8.50.
TEST(AttendanceRounding, CuantificarHorasRoundsToTheQuantumByMode)
{
    struct Case {
        const char* modo;
        double horas, cuanto, esperado;
    } casos[] = {
        {"Arriba", 8.10, 0.25, 8.25}, {"Arriba", 8.25, 0.25, 8.25}, {"Abajo", 8.10, 0.25, 8.00},
        {"Ninguno", 8.10, 0.25, 8.10}, {"", 8.10, 0.25, 8.10},       {"Arriba", 8.10, 0, 8.10},
        {"Otro", 8.10, 0.25, 8.00},
    };
    for (const Case& c : casos)
        EXPECT_NEAR(TMDPresencia::CuantificarHoras(c.modo, c.horas, c.cuanto), c.esperado, 1e-9) << c.modo << " " << c.horas;
}

// A punch on a rounding step keeps its time; one off it goes to the step above
// or below. Punches are whole seconds; a step of 0,1, 0,05 or 0,25 hours is
// 360, 180 or 900 of them.
TEST(AttendanceRounding, APunchOnAStepKeepsItsTime)
{
    // Each time is a whole number of seconds divided once by 3600, so equal times give the same
    // double. 07:18 is 26280 s, exactly 73 steps of 360 s, but 7.3 / 0.1 in floating point may
    // land beside 73, and a bare floor or ceiling would then move the punch a whole step.
    auto horas = [](int h, int m, int s = 0) { return (h * 3600 + m * 60 + s) / 3600.0; };
    struct Case {
        const char* modo;
        double cuanto, horas, esperado;
    } casos[] = {
        {"Arriba", 0.1, horas(7, 18), horas(7, 18)},      {"Abajo", 0.1, horas(7, 18), horas(7, 18)},
        {"Arriba", 0.1, horas(13, 6), horas(13, 6)},      {"Abajo", 0.1, horas(8, 6), horas(8, 6)},
        {"Abajo", 0.1, horas(16, 12), horas(16, 12)},     {"Abajo", 0.1, horas(9, 36), horas(9, 36)},
        {"Arriba", 0.1, horas(7, 19), horas(7, 24)},      {"Abajo", 0.1, horas(7, 23, 59), horas(7, 18)},
        {"Arriba", 0.1, horas(7, 18, 1), horas(7, 24)},   {"Abajo", 0.1, horas(7, 17, 59), horas(7, 12)},
        {"Abajo", 0.05, horas(17, 9), horas(17, 9)},      {"Arriba", 0.05, horas(17, 9), horas(17, 9)},
        {"Arriba", 0.05, horas(17, 10), horas(17, 12)},   {"Abajo", 0.05, horas(17, 11, 59), horas(17, 9)},
        {"Arriba", 0.05, horas(0, 3), horas(0, 3)},       {"Abajo", 0.05, horas(23, 57), horas(23, 57)},
        {"Arriba", 0.25, horas(8, 15), horas(8, 15)},     {"Abajo", 0.25, horas(8, 45), horas(8, 45)},
        {"Arriba", 0.25, horas(8, 10), horas(8, 15)},     {"Abajo", 0.25, horas(8, 10), horas(8, 0)},
        {"Arriba", 0.25, horas(23, 50), horas(24, 0)},    {"Abajo", 0.25, horas(0, 14, 59), horas(0, 0)},
    };
    // Equality is exact here, without a tolerance: a result that differs from the expected time in
    // its last bit fails.
    for (const Case& c : casos)
        EXPECT_EQ(TMDPresencia::CuantificarHoras(c.modo, c.horas, c.cuanto), c.esperado)
            << c.modo << " " << c.cuanto << " " << c.horas * 3600 << " s";
    // Every second of the day against the same rounding in whole seconds.
    for (const int paso : {360, 180, 900}) {
        // Counts the failures of one step size and ends its loop at five, so a broken rounding
        // does not print a message for tens of thousands of seconds.
        int fallos = 0;
        // The end is inclusive: 86400 s is 24:00, a value that rounding up can produce, as 23:50
        // does with a quarter of an hour.
        for (int t = 0; t <= 86400 && fallos < 5; ++t) {
            const double arriba = TMDPresencia::CuantificarHoras("Arriba", t / 3600.0, paso / 3600.0);
            const double abajo = TMDPresencia::CuantificarHoras("Abajo", t / 3600.0, paso / 3600.0);
            // Integer division gives the reference without floating error. For 07:19:01, t = 26341
            // and paso = 360: up is 26700 / 360 = 74 steps, 26640 s or 07:24; down is 73 steps,
            // 26280 s or 07:18.
            const int a = (t + paso - 1) / paso * paso, b = t / paso * paso;
            if (arriba != a / 3600.0 || abajo != b / 3600.0) {
                ++fallos;
                ADD_FAILURE() << "step " << paso << " s, " << t << " s: up " << arriba * 3600 << ", down " << abajo * 3600;
            }
        }
    }
}

class PunchTimeTest : public ReckoningTest {
protected:
    // Holds the output arguments of one CalculaHorasOperario call. The hours are decimal, so 8.5
    // is 08:30.
    struct Dia {
        double presencia = 0, imputadas = 0, actividad = 0, turno = 0, extra = 0;
        int horario = 0;
        QString grupo;
        bool nocturno = false, ausencia = false, suplementario = false;
        QStringList incidencias;
    };
    // Tolerance and multiple default to 0, so a case that passes neither sees the figures without
    // them. Each call starts from a new Dia, and no figure of an earlier day can pass for a result
    // of this one.
    Dia dia(int operario, TDateTime fecha, double tolerancia = 0, double multiploExtra = 0)
    {
        Dia r;
        md->CalculaHorasOperario(operario, fecha, tolerancia, multiploExtra, 0, 0, r.presencia, r.imputadas, r.actividad,
                                 r.turno, r.extra, r.horario, r.grupo, r.nocturno, r.ausencia, r.suplementario, r.incidencias);
        return r;
    }
    const TDateTime d = Fec(10);
};

// One operator per situation, all on day d. Parameters change halfway through, so the order of the
// blocks matters: operators 1 to 4 are reckoned with the quarter-hour step, 5 and 6 without it.
TEST_P(PunchTimeTest, TheFiguresOfADayFromItsPunches)
{
    horario({.numero = 1, .i1 = H(8), .f1 = H(17), .horas = 8});
    horario({.numero = 2, .turno = "Nocturno", .i1 = H(22), .f1 = H(6), .horas = 8});
    horario({.numero = 3, .i1 = H(8), .f1 = H(16), .horas = 8, .suplementario = 0.5, .minimo = 8});
    horario({.numero = 4, .tipo = "Variable", .i1 = H(8), .f1 = H(16), .horas = 8});
    // Operator n follows calendar n, which lets each have its own schedule on the same date.
    // Calendar 6 gets no day yet; the last block depends on that.
    for (int op = 1; op <= 6; ++op)
        operario(op, op);
    calendario(1, d, 1);
    calendario(2, d, 1);
    calendario(3, d, 2);
    calendario(4, d, 3);
    calendario(5, d, 4);
    param("CuantificacionHoras = 0.25, RedondeoEntradas = 'Arriba', RedondeoSalidas = 'Abajo', ImputarNocturnasDiaSalida = 'SI'");
    // 07:58 goes up to 08:00 and 17:03 down to 17:00, leaving 5 + 3 = 8 hours. Rounded the other
    // way at both ends, the pairs would give 8.5.
    marcaje(1, d, H(7, 58), "Entrada", 1);
    marcaje(1, d, H(13), "Salida", 1);
    marcaje(1, d, H(14), "Entrada", 1);
    marcaje(1, d, H(17, 3), "Salida", 1);
    marcaje(2, d, H(8), "Entrada", 1);
    marcaje(2, d, H(10), "Salida", 1);
    // 10:30 is on a step and stays; 10:35 goes down to 10:30, so this pair is worth 0 and the day
    // keeps the 2 hours of the first.
    marcaje(2, d, H(10, 30), "Entrada", 1);
    marcaje(2, d, H(10, 35), "Salida", 1);
    // The night from 22:00 to 06:00 belongs to d, the day of its exit. The entry at 22:00 on d
    // opens the following night and must add nothing to d.
    marcaje(3, d - 1, H(22), "Entrada", 2);
    marcaje(3, d, H(6), "Salida", 2);
    marcaje(3, d, H(22), "Entrada", 2);
    // Eight hours reach the minimum of schedule 3, so its supplementary 0.5 is added to the
    // activity, 8.50, while the presence stays at the 8.00 really punched.
    marcaje(4, d, H(8), "Entrada", 3);
    marcaje(4, d, H(16), "Salida", 3);
    marcaje(5, d, H(8), "Entrada", 4);
    marcaje(5, d, H(15, 57), "Salida", 4);

    Dia r = dia(1, d);
    EXPECT_DOUBLE_EQ(r.actividad, 8.00) << "entries rounded up, exits down";
    EXPECT_DOUBLE_EQ(r.presencia, 8.00);
    EXPECT_DOUBLE_EQ(r.turno, 8);
    EXPECT_DOUBLE_EQ(r.extra, 0);
    EXPECT_EQ(r.horario, 1);
    EXPECT_EQ(r.grupo, "G1");
    EXPECT_FALSE(r.ausencia);
    r = dia(2, d);
    EXPECT_DOUBLE_EQ(r.actividad, 2.00) << "a pair shorter than the quantum adds nothing";
    r = dia(3, d);
    EXPECT_TRUE(r.nocturno);
    EXPECT_DOUBLE_EQ(r.actividad, 8.00) << "the night before the exit, up to noon";
    r = dia(4, d);
    EXPECT_TRUE(r.suplementario);
    EXPECT_DOUBLE_EQ(r.actividad, 8.50);
    EXPECT_DOUBLE_EQ(r.presencia, 8.00);
    // With the step still at 0.25 the exit at 15:57 would go down to 15:45. Without it operator 5
    // has 7.95 hours: the tolerance of 0.1 lifts the activity to 8, but extra keeps the real
    // difference, 7.95 - 8 = -0.05.
    param("CuantificacionHoras = 0");
    r = dia(5, d, 0.1);
    EXPECT_DOUBLE_EQ(r.actividad, 8.00) << "a variable schedule within the tolerance";
    EXPECT_NEAR(r.extra, -0.05, 1e-9);
    r = dia(6, d, 0, 0.5);
    EXPECT_TRUE(r.ausencia) << "a day without schedule";
    EXPECT_DOUBLE_EQ(r.extra, 0);
    // Adding the calendar day changes one figure: the shift now asks for 8 hours and none were
    // worked, so extra goes from 0 to -8. The day still counts as an absence because there are no
    // punches.
    calendario(6, d, 1);
    r = dia(6, d, 0, 0.5);
    EXPECT_TRUE(r.ausencia) << "the schedule of a day comes from its punches";
    EXPECT_DOUBLE_EQ(r.extra, -8) << "the shift's hours are missing";
}

// Entries rounded up and exits down to a step of 0,1 hours (0,05 for the
// last operator), the day's activity and extra hours to multiples of 0,1.
TEST_P(PunchTimeTest, PunchesOnARoundingStepKeepTheirTimeInTheDaysFigures)
{
    horario({.numero = 1, .i1 = H(8), .f1 = H(17), .horas = 8});
    horario({.numero = 2, .tipo = "Variable", .i1 = H(6), .f1 = H(14), .horas = 7});
    horario({.numero = 3, .i1 = H(5, 10), .f1 = H(13, 10), .horas = 8, .suplementario = 0.5, .minimo = 8});
    // Operators 1 to 4 share calendar 1; 5 and 6 take calendars 2 and 3, whose schedules test the
    // tolerance and the supplementary time.
    for (int op = 1; op <= 6; ++op)
        operario(op, op < 5 ? 1 : op - 3);
    for (int c = 1; c <= 3; ++c)
        calendario(c, d, c);
    param("CuantificacionHoras = 0.1, RedondeoEntradas = 'Arriba', RedondeoSalidas = 'Abajo'");
    // Both punches are on steps of 0.1, so nothing may be cut: 16.2 - 7.3 = 8.9. An exit pushed
    // one step down would show as 8.8, an entry pushed one step up likewise.
    marcaje(1, d, H(7, 18), "Entrada", 1);
    marcaje(1, d, H(16, 12), "Salida", 1);
    marcaje(2, d, H(7, 24), "Entrada", 1);
    marcaje(2, d, H(16, 6), "Salida", 1);
    marcaje(3, d, H(8), "Entrada", 1);
    marcaje(3, d, H(10), "Salida", 1);
    // The second pair starts at the minute the first ends and lasts one step, 6 minutes. It must
    // survive both the rounding and the final multiple: 2 + 0.1 = 2.1.
    marcaje(3, d, H(10), "Entrada", 1);
    marcaje(3, d, H(10, 6), "Salida", 1);
    marcaje(4, d, H(8), "Entrada", 1);
    marcaje(4, d, H(17, 9), "Salida", 1);
    // 06:00 to 12:57 is 6.95 hours, short of the shift's 7 by exactly the tolerance of 0.05. The
    // limit is inclusive, and a difference that comes out a hair above 0.05 must still pass.
    marcaje(5, d, H(6), "Entrada", 2);
    marcaje(5, d, H(12, 57), "Salida", 2);
    // 05:10 and 13:10 have no exact value in decimal hours, so their difference may fall just
    // under 8. It still has to meet the minimum of 8 and earn the extra half hour.
    marcaje(6, d, H(5, 10), "Entrada", 3);
    marcaje(6, d, H(13, 10), "Salida", 3);
    // Hides the fixture's dia and takes its arguments in another order: the multiple comes second
    // and the date is fixed. The multiple is passed twice, where the fixture's version leaves the
    // second of the two at 0.
    auto dia = [&](int operario, double multiplo, double tolerancia = 0) {
        Dia r;
        md->CalculaHorasOperario(operario, d, tolerancia, multiplo, multiplo, 0, r.presencia, r.imputadas,
                                 r.actividad, r.turno, r.extra, r.horario, r.grupo, r.nocturno, r.ausencia,
                                 r.suplementario, r.incidencias);
        return r;
    };
    Dia r = dia(1, 0.1);
    EXPECT_DOUBLE_EQ(r.actividad, 8.9) << "07:18 to 16:12";
    EXPECT_DOUBLE_EQ(r.extra, 0.9);
    r = dia(2, 0.1);
    EXPECT_DOUBLE_EQ(r.actividad, 8.7) << "07:24 to 16:06";
    EXPECT_DOUBLE_EQ(r.extra, 0.7);
    r = dia(3, 0.1);
    EXPECT_DOUBLE_EQ(r.actividad, 2.1) << "a pair of one whole step counts";
    // Needed for 17:09: on steps of 0.1 hours it would go down to 17:06 and the day would lose
    // 0.05 hours.
    param("CuantificacionHoras = 0.05");
    r = dia(4, 0);
    EXPECT_DOUBLE_EQ(r.actividad, 9.15) << "17:09 is on a step of 3 minutes";
    EXPECT_NEAR(r.extra, 1.15, 1e-9);
    param("CuantificacionHoras = 0");
    r = dia(5, 0, 0.05);
    EXPECT_DOUBLE_EQ(r.actividad, 7) << "6,95 hours and a tolerance of 0,05 reach the 7 of the shift";
    r = dia(6, 0);
    EXPECT_TRUE(r.suplementario) << "05:10 to 13:10 are the 8 hours the supplementary time asks for";
    EXPECT_DOUBLE_EQ(r.actividad, 8.5);
}

// While the statistics are open, each reckoning of a day adds its absence to the table. The order
// and number of the dia calls below are therefore part of the expected figures.
TEST_P(PunchTimeTest, TheYearlyMaximumOfAnIncidenceIsImputedDayByDay)
{
    horario({.numero = 1, .i1 = H(8), .f1 = H(17), .horas = 8});
    operario(1, 1);
    operario(2, 1);
    for (int i = -10; i <= 0; ++i)
        calendario(1, d + i, 1);
    incidencia(5, "SI", 40);
    incidencia(6, "SI", 40);
    incidencia(7, "NO", 40);
    // Day d: four hours of absence 5, then present 12:00 to 17:00.
    for (int op : {1, 2}) {
        // The absence runs from the incidence punch to the next entry, 08:00 to 12:00, which gives
        // the 4 hours of the entry "5;4;Ausencia".
        marcaje(op, d, H(8), "Incidencia", 1, 5);
        marcaje(op, d, H(12), "Entrada", 1);
        marcaje(op, d, H(17), "Salida", 1);
    }
    // Operator 2 used three hours of it earlier in the year, and had stops.
    marcaje(2, d - 5, H(8), "Incidencia", 1, 5);
    marcaje(2, d - 5, H(11), "Entrada", 1);
    marcaje(2, d, H(13), "Inicio Parada", 1, 6);
    marcaje(2, d, H(13, 30), "Final Parada", 1, 6);
    marcaje(2, d, H(14), "Inicio Parada", 1, 7);
    marcaje(2, d, H(14, 15), "Final Parada", 1, 7);

    // Prepares one row per operator and incidence, even for an incidence the operator never had,
    // as the search for {1, 7} shows. HorasAcumuladasAnt holds what was used before d: 3 hours for
    // operator 2, from 08:00 to 11:00 five days earlier.
    md->InicializarCalculoEstadistico(1, 2, d, 0);
    ASSERT_TRUE(md->CalculoInicializado);
    TQZLTable* t = md->TemporalIncidencias;
    ASSERT_TRUE(t->FindKey({2, 5}));
    EXPECT_DOUBLE_EQ(t->FieldByName("HorasAcumuladasAnt")->AsFloat(), 3);
    EXPECT_EQ(t->FieldByName("Imputable")->AsString(), "SI");
    ASSERT_TRUE(t->FindKey({1, 7}));
    EXPECT_EQ(t->FieldByName("Imputable")->AsString(), "NO");
    ASSERT_TRUE(t->FindKey({1, 5}));
    // Writes 38 used hours straight into the row, sparing the punches that would add up to them.
    // Edit and Post act on the row the FindKey just above stopped at, so no other search may come
    // between.
    t->Edit();
    t->FieldByName("HorasAcumuladasAnt")->SetAsFloat(38);
    t->Post();

    // Of the 4 hours of absence 2 fit under the maximum, and activity is 5 of presence + 2 imputed
    // = 7. HorasAcumuladasPost still grows by the full 4, not by the 2 imputed.
    Dia r = dia(1, d);
    EXPECT_EQ(r.incidencias, QStringList{"5;4;Ausencia"});
    EXPECT_DOUBLE_EQ(r.imputadas, 2) << "40 - 38 left of the maximum";
    EXPECT_DOUBLE_EQ(r.presencia, 5);
    EXPECT_DOUBLE_EQ(r.actividad, 7);
    ASSERT_TRUE(t->FindKey({1, 5}));
    EXPECT_DOUBLE_EQ(t->FieldByName("HorasAcumuladasPost")->AsFloat(), 4);
    // Reckoning the same day again is not neutral: 38 + 4 is already past 40, so nothing is
    // imputed, and the accumulated hours go on to 8. A caller must reckon each day once.
    r = dia(1, d);
    EXPECT_DOUBLE_EQ(r.imputadas, 0) << "the maximum is used up";
    ASSERT_TRUE(t->FindKey({1, 5}));
    EXPECT_DOUBLE_EQ(t->FieldByName("HorasAcumuladasPost")->AsFloat(), 8);

    // Stops count by the kind of their incidence.
    r = dia(2, d);
    // The hours are written with the current decimal separator and no leading zero, ",5" or ".5",
    // so the expected text is built from the settings instead of being fixed.
    EXPECT_EQ(r.incidencias, (QStringList{"5;4;Ausencia", "6;" + QString(FormatSettings().DecimalSeparator) + "5;Parada",
                                          "7;" + QString(FormatSettings().DecimalSeparator) + "25;Parada"}));
    EXPECT_DOUBLE_EQ(r.imputadas, 4);
    // Incidence 6 is imputable and 7 is not, so this switch adds the half-hour stop, 4 + 0.5, and
    // the opposite one below adds the quarter, 4 + 0.25. Operator 2 stays far below the maximum of
    // 40 through these repeated calls.
    param("ContarIncImputables = 'SI'");
    r = dia(2, d);
    EXPECT_DOUBLE_EQ(r.imputadas, 4.5);
    param("ContarIncImputables = 'NO', ContarIncNoImputables = 'SI'");
    r = dia(2, d);
    EXPECT_DOUBLE_EQ(r.imputadas, 4.25);

    // Without the statistics the year so far is reckoned and nothing is kept.
    md->FinalizarCalculoEstadistico();
    EXPECT_FALSE(md->CalculoInicializado);
    EXPECT_FALSE(t->Active());
    param("ContarIncNoImputables = 'NO'");
    // Lowering the maximum to 5 makes it bite: 3 hours were used earlier in the year, so 2 of the
    // 4 fit. The second call must give 2 again, since without the table nothing accumulates
    // between calls.
    run("UPDATE INCIDENC SET HorasMaximoAno = 5 WHERE Codigo = 5");
    r = dia(2, d);
    EXPECT_DOUBLE_EQ(r.imputadas, 2) << "5 - 3 of the earlier absence";
    r = dia(2, d);
    EXPECT_DOUBLE_EQ(r.imputadas, 2);
}

TEST_P(PunchTimeTest, PresenceBetweenInstantsInABandAndRepeatedReadings)
{
    horario({.numero = 1, .i1 = H(8), .f1 = H(17), .horas = 8});
    operario(1, 1);
    operario(2, 1);
    marcaje(1, d, H(8), "Entrada", 1);
    marcaje(1, d, H(12), "Salida", 1);
    marcaje(1, d, H(13), "Entrada", 1);
    marcaje(1, d, H(17), "Salida", 1);
    // The exit is stored before the entry and so has the lower Numero. Operator 2 is out at 10:00
    // only if the punches are taken by hour, not by number.
    marcaje(2, d, H(9), "Salida", 1);
    marcaje(2, d, H(8), "Entrada", 1);
    // The start and end cut the pairs they fall in. The whole day gives 4 + 4; from 10:00 it is 2
    // + 4; from 10:00 to 15:00 it is 2 + 2.
    EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunMarcajes(1, d, H(0), d, H(23, 59)), 8.00);
    EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunMarcajes(1, d, H(10), d, H(23, 59)), 6.00) << "a start inside the first pair";
    EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunMarcajes(1, d, H(10), d, H(15)), 4.00) << "both ends inside a pair";
    // A night pair is counted on the day of its exit, through midnight.
    horario({.numero = 2, .turno = "Nocturno", .i1 = H(22), .f1 = H(6), .horas = 8});
    operario(3, 1);
    marcaje(3, d, H(22), "Entrada", 2);
    marcaje(3, d + 1, H(6), "Salida", 2);
    marcaje(3, d + 1, H(22), "Entrada", 2);
    marcaje(3, d + 2, H(6), "Salida", 2);
    EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunMarcajes(3, d, H(0), d + 2, H(23)), 16.00);
    // Ends at noon of the second day: the first night is complete, 8 hours, and the entry at 22:00
    // that day lies outside.
    EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunMarcajes(3, d, H(0), d + 1, H(12)), 8.00);
    // An evening pair of a night shift counts once, whatever follows.
    operario(4, 1);
    // Entry and exit on the same evening, with no midnight between them: 1 hour, plus the 8 of the
    // following night, makes 9. Counting the pair for both days would give 10.
    marcaje(4, d, H(22), "Entrada", 2);
    marcaje(4, d, H(23), "Salida", 2);
    marcaje(4, d + 1, H(22), "Entrada", 2);
    marcaje(4, d + 2, H(6), "Salida", 2);
    EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunMarcajes(4, d, H(0), d + 2, H(23)), 9.00);

    EXPECT_DOUBLE_EQ(md->HorasPresencia("09:00:00", "11:00:00", 1, d), 2.00) << "in since 08:00";
    EXPECT_DOUBLE_EQ(md->HorasPresencia("10:00:00", "12:00:00", 2, d), 0) << "out since 09:00";
    EXPECT_DOUBLE_EQ(md->HorasPresencia("11:00:00", "14:00:00", 1, d), 2.00) << "out from 12:00 to 13:00";
    // Not the band less the presence: 3 - 2 would give 1, yet the gap from 12:00 to 13:00 is no
    // absence here, and OperarioPresente also answers true inside it.
    EXPECT_DOUBLE_EQ(md->HorasAusencia("11:00:00", "14:00:00", 1, d), 0);
    EXPECT_TRUE(md->OperarioPresente(1, d, H(12, 30)));

    run(QString("INSERT INTO LECTURA (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje) VALUES (1, 1, %1, %2, 'Incidencia')")
            .arg(Lit(d), Lit(H(10))));
    EXPECT_FALSE(md->HayCopiaMarcaje(1, d, H(10, 1), "Incidencia")) << "no window without the parameter";
    param("DepurarMarcajes = 90");
    // The reading stored at 10:00 is 60 s away, within the 90; the next check, at 120 s, is not. A
    // repeat also needs the same kind of punch and the same operator, as the two checks after that
    // show.
    EXPECT_TRUE(md->HayCopiaMarcaje(1, d, H(10, 1), "Incidencia"));
    EXPECT_FALSE(md->HayCopiaMarcaje(1, d, H(10, 2), "Incidencia"));
    EXPECT_FALSE(md->HayCopiaMarcaje(1, d, H(10, 1), "Produccion"));
    EXPECT_FALSE(md->HayCopiaMarcaje(2, d, H(10, 1), "Incidencia"));
}

// A band whose end is earlier than its start runs into the next day. 22:00 to 02:00 gives 4 hours,
// and the entry at 03:00, which has no exit, counts up to the band's end at 06:00: 3 more.
TEST_P(PunchTimeTest, PresenceInABandAcrossMidnight)
{
    operario(1, 1);
    marcaje(1, d, H(21), "Entrada");
    marcaje(1, d + 1, H(2), "Salida");
    marcaje(1, d + 1, H(3), "Entrada");
    EXPECT_DOUBLE_EQ(md->HorasPresencia("22:00:00", "06:00:00", 1, d), 7.00);
}

// The absence cases of an incidence: one operator per case on the same day.
TEST_P(PunchTimeTest, EachAbsenceCaseGivesItsHours)
{
    horario({.numero = 1, .i1 = H(8), .f1 = H(16)});
    horario({.numero = 2, .i1 = H(8), .f1 = H(13), .i2 = H(15), .f2 = H(19)});
    horario({.numero = 3, .turno = "Nocturno", .i1 = H(22), .f1 = H(6)});
    // The absence runs from the incidence to the return, or to the shift's end if nobody returns,
    // and only scheduled time counts. On schedule 2, away at 10:00 and back at 17:00 is 3 hours up
    // to 13:00 plus 2 from 15:00, so 5. A next punch other than an entry gives 0.
    struct Case {
        int horario;
        TDateTime incidencia;
        int diaSiguiente;  // -1: no next punch
        TDateTime siguiente;
        const char* tipo;
        double esperado;
        const char* caso;
    } casos[] = {
        {1, H(10), -1, H(0), "", 6, "one period, none"},
        {1, H(10), 1, H(9), "Entrada", 6, "one period, a later date"},
        {1, H(17), 1, H(9), "Entrada", 0, "one period, a later date, after the end"},
        {1, H(10), 0, H(12, 30), "Entrada", 2.5, "one period, the same date"},
        {1, H(10), 0, H(12, 30), "Salida", 0, "a next punch that is no return"},
        {2, H(10), -1, H(0), "", 7, "two periods before the second, none"},
        {2, H(10), 1, H(7), "Entrada", 7, "two periods before the second, another date"},
        {2, H(10), 0, H(12), "Entrada", 2, "two periods, back within the first"},
        {2, H(10), 0, H(14), "Entrada", 3, "two periods, back in the break"},
        {2, H(10), 0, H(17), "Entrada", 5, "two periods, back in the second"},
        {2, H(16), -1, H(0), "", 3, "in the second period, none"},
        {2, H(16), 1, H(9), "Entrada", 3, "in the second period, another date"},
        {2, H(16), 0, H(18), "Entrada", 2, "in the second period, the same date"},
        {3, H(23), -1, H(0), "", 7, "night evening, none"},
        {3, H(22, 30), 0, H(23, 30), "Entrada", 1, "night evening, the same date"},
        {3, H(23), 1, H(5), "Entrada", 6, "night evening, the next morning"},
        {3, H(23), 1, H(14), "Entrada", 7, "night evening, the next afternoon"},
        {3, H(2), -1, H(0), "", 4, "night morning, none"},
        {3, H(2), 0, H(4), "Entrada", 2, "night morning, back before noon"},
        {3, H(2), 0, H(13), "Entrada", 4, "night morning, back after noon"},
        {3, H(7), 0, H(13), "Entrada", 0, "night morning, after the shift's end"},
    };
    // A new operator for each row keeps its punches apart from those of the other rows, which
    // share the same date.
    int op = 100;
    for (const Case& c : casos) {
        operario(op, 1);
        marcaje(op, d, c.incidencia, "Incidencia", c.horario, 3);
        if (c.diaSiguiente >= 0)
            marcaje(op, d + c.diaSiguiente, c.siguiente, c.tipo, c.horario);
        // The range reaches d + 1 because some returns are on the next day; the final 0 asks for
        // no multiple, so the exact hours are compared.
        EXPECT_NEAR(md->CalculaHorasIncidencia(op, d, d + 1, 3, 0), c.esperado, 1e-9) << c.caso;
        ++op;
    }
}

TEST_P(PunchTimeTest, IncidenceHoursWithStopsQuantumAndMultiple)
{
    horario({.numero = 1, .i1 = H(8), .f1 = H(16), .sp = H(12), .fp = H(12, 30)});
    for (int op = 1; op <= 4; ++op)
        operario(op, 1);
    // Only the first pair counts within d: 20 minutes. The end at 11:00 has no start, the start at
    // 11:30 is of incidence 4, and the stop begun at 23:50 finds its end only when the range
    // includes d + 1, which adds another 20 minutes.
    marcaje(1, d, H(10), "Inicio Parada", 1, 3);
    marcaje(1, d, H(10, 20), "Final Parada", 1, 3);
    marcaje(1, d, H(11), "Final Parada", 1, 3);
    marcaje(1, d, H(11, 30), "Inicio Parada", 1, 4);
    marcaje(1, d, H(23, 50), "Inicio Parada", 1, 3);
    marcaje(1, d + 1, H(0, 10), "Final Parada", 1, 3);
    EXPECT_NEAR(md->CalculaHorasIncidencia(1, d, d, 3, 0.5), 1.0 / 3, 1e-9) << "stops are neither rounded nor reduced";
    EXPECT_NEAR(md->CalculaHorasIncidencia(1, d, d + 1, 3, 0), 2.0 / 3, 1e-9) << "with a stop across midnight";

    param("CuantificacionHoras = 0.25, RedondeoIncidencias = 'Arriba', RedondeoEntradas = 'Arriba', TiempoParadaEsPresencia = 'SI'");
    // Rounded up to the quarter, 11:10 becomes 11:15 and 12:40 becomes 12:45, so operator 2 has
    // 1.5 hours. Operator 3 never returns: 11:15 to 16:00 is 4.75, which the multiple of 0.5 takes
    // to 5.
    marcaje(2, d, H(11, 10), "Incidencia", 1, 3);
    marcaje(2, d, H(12, 40), "Entrada", 1);
    marcaje(3, d, H(11, 10), "Incidencia", 1, 3);
    EXPECT_NEAR(md->CalculaHorasIncidencia(2, d, d, 3, 0.5), 1.5, 1e-9);
    EXPECT_NEAR(md->CalculaHorasIncidencia(3, d, d, 3, 0.5), 5.0, 1e-9);
    // The schedule's stop is taken off unless it counts as presence.
    param("TiempoParadaEsPresencia = 'NO'");
    // The schedule's stop from 12:00 to 12:30 lies inside the absence: 1.5 - 0.5 = 1.
    EXPECT_NEAR(md->CalculaHorasIncidencia(2, d, d, 3, 0.5), 1.0, 1e-9);
    // Two absences of a day, the second after the return.
    marcaje(4, d, H(8), "Incidencia", 1, 3);
    // The return at 09:00 closes the first absence, so the hours between it and 14:00 are not
    // counted: 1 + 1 = 2. All four punches are on quarters and clear of the stop.
    marcaje(4, d, H(9), "Entrada", 1);
    marcaje(4, d, H(14), "Incidencia", 1, 3);
    marcaje(4, d, H(15), "Entrada", 1);
    EXPECT_NEAR(md->CalculaHorasIncidencia(4, d, d, 3, 0), 2.0, 1e-9);
}

TEST_P(PunchTimeTest, AListEntryIsReadBackWithItsIncidence)
{
    incidencia(5, "SI", 40, "Médico");
    ScopedFormatSettings formato;
    // The entries below are read with these separators: "2,5" is two and a half and "1.234,5" has
    // a thousands point. Under other settings the same texts would not mean these numbers.
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u'.';
    int codigo = -1;
    QString descripcion, tipo;
    bool imputable = false;
    double horas = 0, maximo = 0;
    md->DesencadenaListaIncidencias("5;2,5;Parada", codigo, descripcion, imputable, tipo, horas, maximo);
    EXPECT_EQ(codigo, 5);
    EXPECT_DOUBLE_EQ(horas, 2.5);
    EXPECT_EQ(tipo, "Parada");
    EXPECT_TRUE(imputable);
    EXPECT_DOUBLE_EQ(maximo, 40);
    EXPECT_EQ(descripcion, "Médico");
    // The variables still hold the results for incidence 5, so false and the empty description
    // prove that the call overwrites them when the code is not found.
    md->DesencadenaListaIncidencias("9;1.234,5;Ausencia", codigo, descripcion, imputable, tipo, horas, maximo);
    EXPECT_EQ(codigo, 9);
    EXPECT_DOUBLE_EQ(horas, 1234.5);
    EXPECT_FALSE(imputable) << "an incidence that does not exist";
    EXPECT_EQ(descripcion, "");
    // A code that is not a number discards the whole entry: the kind comes back as "Ausencia"
    // although the text says "Parada", and imputable as true, unlike a valid code that does not
    // exist.
    md->DesencadenaListaIncidencias("x;2;Parada", codigo, descripcion, imputable, tipo, horas, maximo);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(descripcion, "Incidencia NO Definida");
    EXPECT_EQ(tipo, "Ausencia");
    EXPECT_TRUE(imputable);
}

TEST_P(PunchTimeTest, TheStatisticsTableIsTheModulesFirstTemporaryTable)
{
    // The text fixes the field order and the primary key, operator then incidence, which the
    // FindKey({2, 5}) searches of the yearly test depend on.
    EXPECT_EQ(TMDPresencia::DefinicionTemporalIncidencias(),
              "Tabla Temporal 1\r\n/C/1/CodigoOperario/ftInteger/0/*\r\n/C/2/CodigoIncidencia/ftSmallint/0/*\r\n"
              "/C/3/Imputable/ftString/2/\r\n/C/4/HorasAcumuladasAnt/ftFloat/0/\r\n/C/5/HorasAcumuladasPost/ftFloat/0/\r\n"
              "/I/1/<Primary>/CodigoOperario;CodigoIncidencia");
    ASSERT_TRUE(md->CrearTemporalIncidencias());
    // Compares what follows the last dot, so a database prefix in front of the table name does not
    // matter.
    EXPECT_EQ(md->TemporalIncidencias->TableName().section('.', -1), TModuloDatos::NombreTablaTemporal(md.get(), 1).section('.', -1));
    md->FinalizarCalculoEstadistico();
    // Closing twice must do no harm, since a caller may close statistics that are already closed.
    md->FinalizarCalculoEstadistico();
}

// The TEST_P cases run through this instantiation; the two rounding tests are plain TEST cases and
// need no database.
VOSKELT_DATAMODULE_BACKENDS(PunchTimeTest);

}  // namespace
