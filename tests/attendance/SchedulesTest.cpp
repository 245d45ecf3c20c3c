// The schedule of an operator's day and the working time by calendar, on
// both backends, and the pure rules (multiples, stops) without a database.
#include "tests/attendance/ReckoningFixture.h"

#include "components/QZLTable.h"
#include "platform/core/Exceptions.h"

namespace {

using namespace attendancetest;

// The remainder over the last whole multiple decides the way. 2.30 with 0.25 leaves 0.05, not
// below a direction of 0, so it drops to 2.25; 0.10 is below a direction of 0.25 and rises to
// 0.25. A direction of 24 exceeds these remainders and so rounds up. A negative remainder is below
// 0, so -0.10 goes out to -0.25. A multiple of 0 leaves the hours alone. The last two rows bracket
// the slack around a multiple: 0.0002 beyond it is ignored, 0.0005 is not.
TEST(AttendanceRounding, AplicarMultiploRoundsUpBelowTheDirectionAndDownFromIt)
{
    struct Case {
        double horas, multiplo, direccion, esperado;
    } casos[] = {
        {2.30, 0.25, 0, 2.25}, {0.10, 0.25, 0.25, 0.25}, {-0.10, 0.25, 0, -0.25}, {3.70, 0, 1, 3.70},
        {4.75, 0.5, 24, 5.0},  {5.0, 0.5, 24, 5.0},      {-0.2502, 0.25, 0, -0.25}, {-0.2505, 0.25, 0, -0.5},
    };
    for (const Case& c : casos)
        EXPECT_NEAR(TMDPresencia::AplicarMultiplo(c.horas, c.multiplo, c.direccion), c.esperado, 1e-9)
            << c.horas << " / " << c.multiplo << " / " << c.direccion;
}

// Hours that are a whole number of multiples keep their value, however the
// sum that gave them came out in floating point (16,2 - 7,3 is 8,899…).
TEST(AttendanceRounding, AplicarMultiploKeepsHoursThatAreOnAMultiple)
{
    // Clock times become decimal hours through whole seconds, so the subtractions below carry the
    // same binary noise as real sums of hours.
    auto horas = [](int h, int m) { return (h * 3600 + m * 60) / 3600.0; };
    // Noise must not push a value over a step in either direction. With direction 0, 8.9 arriving
    // slightly low would fall to 8.8; with direction 24, 0.1 arriving slightly high would rise to
    // 0.2. The row for 10:07 shows that a real excess still rounds up: 7 minutes are 0.1167 hours
    // and give 0.2. Adding 0.01 to 9.15 is a real remainder too, and direction 0 drops it.
    struct Case {
        double horas, multiplo, direccion, esperado;
    } casos[] = {
        {horas(16, 12) - horas(7, 18), 0.1, 0, 8.9},
        {horas(16, 6) - horas(7, 24), 0.1, 0, 8.7},
        {horas(16, 6) - horas(7, 24) - 8, 0.1, 0, 0.7},
        {horas(16, 12) - horas(7, 18) - 8, 0.1, 0, 0.9},
        {horas(17, 9) - horas(8, 0), 0.05, 0, 9.15},
        {horas(17, 9) - horas(8, 0) + 0.01, 0.05, 0, 9.15},
        {horas(16, 45) - horas(8, 0), 0.25, 0, 8.75},
        {horas(10, 6) - horas(10, 0), 0.1, 24, 0.1},
        {horas(10, 7) - horas(10, 0), 0.1, 24, 0.2},
        {horas(7, 18) - horas(16, 12), 0.1, 0, -8.9},
        {horas(7, 24) - horas(8, 6), 0.1, 0, -0.7},
    };
    for (const Case& c : casos)
        EXPECT_NEAR(TMDPresencia::AplicarMultiplo(c.horas, c.multiplo, c.direccion), c.esperado, 1e-9)
            << c.horas << " / " << c.multiplo << " / " << c.direccion;
}

TEST(AttendanceRounding, TiempoParadaCountsAStopInsideTheWindowAndSplitsOneAcrossMidnight)
{
    // sp and fp bound the stop, e and s the worked window, and the result is in hours. For the
    // night window from 22:00 to 06:00 the stop at 02:00 counts because it ends before the exit,
    // and the one at 07:00 does not. A stop from 23:50 to 00:10 is two pieces of ten minutes: a
    // window from 22:00 to 24:00 holds the first piece, 1/6, while the night window holds both,
    // 1/3. Equal start and end mean no stop.
    struct Case {
        TDateTime sp, fp;
        const char* turno;
        TDateTime e, s;
        double esperado;
    } casos[] = {
        {H(12), H(12, 30), "", H(8), H(16), 0.5},
        {H(12), H(12, 30), "", H(13), H(16), 0},
        {H(0), H(0), "", H(0), H(24), 0},
        {H(12), H(12, 30), "", H(12), H(12, 30), 0.5},
        // Night window across midnight: a stop wholly before the exit or after the entry.
        {H(2), H(2, 30), "Nocturno", H(22), H(6), 0.5},
        {H(23), H(23, 30), "Nocturno", H(22), H(6), 0.5},
        {H(7), H(7, 30), "Nocturno", H(22), H(6), 0},
        // A stop across midnight: each half by the ordinary rule.
        {H(23, 50), H(0, 10), "Nocturno", H(22), H(6), 1.0 / 3},
        {H(23, 50), H(0, 10), "", H(22), H(24), 1.0 / 6},
        {H(23, 50), H(0, 10), "", H(0), H(6), 1.0 / 6},
        {H(23, 50), H(0, 10), "", H(8), H(16), 0},
    };
    for (const Case& c : casos)
        EXPECT_NEAR(TMDPresencia::TiempoParada(c.sp, c.fp, c.turno, c.e, c.s), c.esperado, 1e-9)
            << FormatDateTime("hh:nn", c.sp).toStdString() << " " << c.turno << " " << FormatDateTime("hh:nn", c.e).toStdString();
}

class SchedulesTest : public ReckoningTest {};

// CalculaNumeroHorario takes the schedule number from the day's calendar and then resolves it: an
// automatic schedule is replaced by the member of its agrupacion that best overlaps the punches,
// and both punch times at 0 stand for no punches.
TEST_P(SchedulesTest, TheScheduleOfADayComesFromTheCalendarsAndTheMembers)
{
    const TDateTime d = Fec(10);
    horario({.numero = 1, .i1 = H(6), .f1 = H(14)});
    horario({.numero = 2, .i1 = H(14), .f1 = H(22)});
    horario({.numero = 3, .i1 = H(7), .f1 = H(15)});
    horario({.numero = 7, .i1 = H(6), .f1 = H(14)});
    horario({.numero = 8, .i1 = H(0), .f1 = H(12)});
    horario({.numero = 9, .turno = "Nocturno", .i1 = H(22), .f1 = H(6)});
    horario({.numero = 6, .agrupacion = "5"});
    // The order inside agrupacion matters: it decides ties and names the member used when there
    // are no punches. Schedules 7 and 1 have the same period, so "7,1" must give 7 although 1 has
    // the lower number.
    horario({.numero = 10, .tipo = "Automatico", .agrupacion = "1,2,3"});
    horario({.numero = 11, .tipo = "Automatico", .agrupacion = "7,1"});
    horario({.numero = 12, .tipo = "Automatico", .agrupacion = "8"});
    horario({.numero = 13, .tipo = "Automatico", .agrupacion = "1,x"});
    horario({.numero = 14, .tipo = "Automatico", .agrupacion = "x,1"});
    horario({.numero = 15, .tipo = "Automatico", .agrupacion = "3,,9"});
    horario({.numero = 16, .tipo = "Automatico", .agrupacion = "2,9"});
    // For the first row, 06:02 to 13:55 shares 7 h 53 min with schedule 1, 6 h 55 min with
    // schedule 3 and nothing with schedule 2. For the night member, 21:00 to 05:00 shares one hour
    // with schedule 2 and seven with schedule 9, so the overlap has to be followed past midnight.
    struct Case {
        int horarioDia;
        TDateTime primero, ultimo;
        int esperado;
        const char* que;
    } casos[] = {
        {10, H(6, 2), H(13, 55), 1, "the member overlapping most"},
        {11, H(6, 2), H(13, 55), 7, "a tie keeps the earlier member"},
        {10, H(23), H(23, 30), 0, "no member overlaps"},
        {10, H(0), H(0), 1, "no punch times: the first member"},
        {12, H(0), H(12), 0, "an overlap of exactly 12 hours is never chosen"},
        {12, H(1), H(12), 8, "eleven hours are"},
        {6, H(0), H(0), 5, "a fixed schedule without punch times: its first member"},
        {6, H(8), H(14), 6, "a fixed schedule with punch times: itself"},
        {14, H(0), H(0), 14, "a first member that is no number"},
        {15, H(7), H(15), 3, "the walk stops at an empty item"},
        {16, H(21), H(5), 9, "a night member"},
        {99, H(8), H(9), 99, "a number that is no schedule"},
    };
    // A new operator number for each row keeps the calendar entries apart, since the rows share
    // the same day.
    int op = 1;
    for (const Case& c : casos) {
        operario(op, op);
        calendario(op, d, c.horarioDia);
        EXPECT_EQ(md->CalculaNumeroHorario(op, d, c.primero, c.ultimo), c.esperado) << c.que;
        ++op;
    }
    // Schedule 13 lists "1,x". Member 1 matches these punches completely, yet the call throws,
    // because the walk goes on to compare the remaining members and has to convert "x". Schedule
    // 14 above does not throw: without punches its unreadable first member just leaves the
    // schedule's own number.
    operario(50, 50);
    calendario(50, d, 13);
    EXPECT_THROW(md->CalculaNumeroHorario(50, d, H(6), H(14)), EConvertError) << "a member that is no number";
    EXPECT_EQ(md->CalculaNumeroHorario(999, d, H(0), H(0)), 0) << "an operator who does not exist";

    // The operator's calendar overrides the company's unless it names schedule 0.
    operario(60, 60);
    // Both days have schedule 3 in the company calendar. The operator's own entry is 0 on the
    // first day, so 3 stands, and 2 on the second, which wins. CalculaNumeroHorarioCalendario
    // ignores the operator's entry and still answers 3 there.
    calendario(60, d, 3);
    calendario(60, d + 1, 3);
    calenope(60, d, 0);
    calenope(60, d + 1, 2);
    EXPECT_EQ(md->CalculaNumeroHorario(60, d, H(8), H(9)), 3);
    EXPECT_EQ(md->CalculaNumeroHorario(60, d + 1, H(8), H(9)), 2);
    EXPECT_EQ(md->CalculaNumeroHorarioCalendario(60, d + 1, H(8), H(9)), 3);

    // A night pair belongs to the day of its exit when the parameters say so.
    param("ImputarNocturnasDiaSalida = 'SI'");
    // The pair starts on d and ends on d + 1. Counted by its exit it reads the entry of d + 1,
    // schedule 2; counted by its entry it reads d, where the 0 gives way to schedule 3. The two
    // days need different schedules for this to show.
    EXPECT_EQ(md->CalculaNumeroHorario(60, d, H(22), H(6)), 2);
    EXPECT_EQ(md->CalculaNumeroHorarioCalendario(60, d, H(22), H(6)), 3) << "the calendar's day is not moved";
    param("ImputarNocturnasDiaSalida = 'NO'");
    EXPECT_EQ(md->CalculaNumeroHorario(60, d, H(22), H(6)), 3);
}

TEST_P(SchedulesTest, TheScheduleDataOfADayComeFromItsFirstPunch)
{
    const TDateTime d = Fec(10);
    horario({.numero = 1, .i1 = H(8), .f1 = H(13), .i2 = H(15), .f2 = H(19), .sp = H(10), .fp = H(10, 15), .horas = 9,
             .suplementario = 0.5, .minimo = 9});
    horario({.numero = 2, .tipo = "Variable", .i1 = H(8), .f1 = H(16)});
    operario(1);
    operario(2);
    // The 07:00 work punch is the earliest of the day and carries schedule 2 on purpose: if it
    // were taken as the first punch, n would come back as 2 instead of 1.
    marcaje(1, d, H(7), "Inicio Trabajo", 2);
    marcaje(1, d, H(8), "Entrada", 1);
    marcaje(2, d, H(6), "Salida", 2);
    // nocturno, variable, supl, minimo and the times start with values that differ from the
    // expected ones, so a call that leaves a checked one untouched fails the test.
    int n = 0;
    QString grupo;
    bool simple = false, nocturno = true, variable = true;
    double supl = -1, minimo = -1;
    TDateTime i1(0.9), f1(0.9), i2(0.9), f2(0.9), sp(0.9), fp(0.9);
    md->CalcularDatosHorario(1, d, n, grupo, simple, nocturno, variable, supl, minimo, i1, f1, i2, f2, sp, fp);
    EXPECT_EQ(n, 1) << "a work punch is skipped";
    EXPECT_EQ(grupo, "G1");
    EXPECT_FALSE(simple);
    EXPECT_FALSE(nocturno);
    EXPECT_FALSE(variable);
    EXPECT_DOUBLE_EQ(supl, 0.5);
    EXPECT_DOUBLE_EQ(minimo, 9);
    EXPECT_EQ(FormatDateTime("hh:nn", i2), "15:00");
    EXPECT_EQ(FormatDateTime("hh:nn", fp), "10:15");
    // The variables are reused without a reset, so the three flags have to turn from false to
    // true. Schedule 2 has a single period, which makes it simple; schedule 1 with its two periods
    // was not.
    md->CalcularDatosHorario(2, d, n, grupo, simple, nocturno, variable, supl, minimo, i1, f1, i2, f2, sp, fp);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(nocturno) << "a day that opens with an exit";
    EXPECT_TRUE(variable);
    EXPECT_TRUE(simple);
    // A day without punches keeps the periods it came with.
    i1 = TDateTime(0.25);
    // Operator 3 has neither a record nor punches. The number falls to 0 and the stop reads 0, but
    // i1 keeps the 0.25 set just above, so a caller that loops over days must clear the periods
    // itself.
    md->CalcularDatosHorario(3, d, n, grupo, simple, nocturno, variable, supl, minimo, i1, f1, i2, f2, sp, fp);
    EXPECT_EQ(n, 0);
    EXPECT_DOUBLE_EQ(i1.value(), 0.25);
    EXPECT_DOUBLE_EQ(sp.value(), 0);
}

TEST_P(SchedulesTest, HoursPerShiftAndTheEntryTolerance)
{
    const TDateTime d = Fec(10);
    horario({.numero = 1, .i1 = H(8), .f1 = H(13), .i2 = H(15), .f2 = H(18), .horas = 8});
    horario({.numero = 2, .i1 = H(8), .f1 = H(13), .horas = 5});
    horario({.numero = 3, .tipo = "Variable", .i1 = H(8), .f1 = H(13), .horas = 5});
    horario({.numero = 4, .i1 = H(6, 2), .f1 = H(13), .horas = 5});
    operario(1);
    calendario(1, d, 1);
    calendario(1, d + 1, 1);
    calenope(1, d + 1, 2);
    // The hours come from the schedule in force: 8 by the company calendar on d, 5 on d + 1, where
    // the operator's own entry names schedule 2. A day without an entry and an unknown operator
    // both give 0 rather than an error. The calendar variant skips the operator's entry and stays
    // at 8.
    EXPECT_DOUBLE_EQ(md->HorasPorTurno(1, d), 8);
    EXPECT_DOUBLE_EQ(md->HorasPorTurno(1, d + 1), 5);
    EXPECT_DOUBLE_EQ(md->HorasPorTurno(1, d + 2), 0);
    EXPECT_DOUBLE_EQ(md->HorasPorTurno(7, d), 0);
    EXPECT_DOUBLE_EQ(md->HorasPorTurnoCalendario(1, d + 1), 8);

    // The tolerance of 0.10 hours is six minutes, and the result is the entry in decimal hours.
    // Against a start at 08:00, 08:05 is pulled back to 8.0, while 08:07 stays as punched and so
    // does the early 07:55. The start of the second period counts as well: 15:06 becomes 15. A
    // variable schedule and a number without a schedule leave the entry as it is.
    struct Case {
        int horario;
        TDateTime entrada;
        double esperado;
    } casos[] = {
        {2, H(8, 5), 8.0}, {2, H(8, 7), 8 + 7 / 60.0}, {2, H(8), 8.0},  {2, H(7, 55), 7 + 55 / 60.0},
        {1, H(15, 6), 15}, {3, H(8, 5), 8 + 5 / 60.0}, {9, H(8, 5), 8 + 5 / 60.0},
        // An entry just at the end of the tolerance, 6,0333… + 0,1 hours.
        {4, H(6, 8), 6 + 2 / 60.0},
    };
    for (const Case& c : casos)
        EXPECT_NEAR(md->AplicarToleranciaEntrada(c.horario, c.entrada, 0.10), c.esperado, 1e-9)
            << c.horario << " " << FormatDateTime("hh:nn", c.entrada).toStdString();
}

TEST_P(SchedulesTest, ReassigningAPairWritesBothPunchesWithinTheHorizon)
{
    const TDateTime d = Fec(10);
    horario({.numero = 1, .i1 = H(6), .f1 = H(14)});
    horario({.numero = 2, .i1 = H(14), .f1 = H(22)});
    horario({.numero = 5, .tipo = "Automatico", .agrupacion = "1,2"});
    operario(1);
    for (int i = 0; i < 5; ++i)
        calendario(1, d + i, 5);
    param("DiasHorizonte = 1");
    // 14:05 to 21:50 lies inside schedule 2 and outside schedule 1, so the automatic schedule 5
    // resolves to 2. The call receives the number of the exit punch and finds the entry by itself;
    // both rows are then read back.
    const int e1 = marcaje(1, d, H(14, 5), "Entrada");
    const int s1 = marcaje(1, d, H(21, 50), "Salida");
    md->ReasignarHorarios(s1);
    EXPECT_EQ(sql(QString("SELECT NumeroHorario FROM MARCAJE WHERE Numero IN (%1, %2) ORDER BY Numero").arg(e1).arg(s1)), "2\r\n2");
    // An entry further back than the horizon is not found.
    const int e2 = marcaje(1, d + 1, H(6), "Entrada");
    const int s2 = marcaje(1, d + 4, H(13), "Salida");
    md->ReasignarHorarios(s2);
    EXPECT_EQ(sql(QString("SELECT NumeroHorario FROM MARCAJE WHERE Numero IN (%1, %2) ORDER BY Numero").arg(e2).arg(s2)), "0\r\n0");
    param("DiasHorizonte = 3");
    md->ReasignarHorarios(s2);
    EXPECT_EQ(sql(QString("SELECT NumeroHorario FROM MARCAJE WHERE Numero IN (%1, %2) ORDER BY Numero").arg(e2).arg(s2)), "1\r\n1");
    EXPECT_TRUE(mensajes().isEmpty());
}

// Working time by calendar: each row of the clipping tables, on one day.
TEST_P(SchedulesTest, EachClippingRowGivesItsTime)
{
    const TDateTime d = Fec(10);
    horario({.numero = 1, .i1 = H(8), .f1 = H(13), .i2 = H(15), .f2 = H(19)});
    horario({.numero = 2, .turno = "Nocturno", .i1 = H(22), .f1 = H(6)});
    operario(1, 1);
    operario(2, 2);
    calendario(1, d, 1);
    calendario(2, d, 2);
    // A window that touches a period is cut to it: 07:00 to 17:00 keeps 08:00 to 13:00 and 15:00
    // to 17:00, seven hours. A window that touches no period counts in full, be it before, between
    // or after them, as in rows 1, 10 and 15. The last night row is also counted whole: 05:00 to
    // 23:00 gives 18, although it shares just two hours with the shift.
    struct Case {
        int operario;
        TDateTime desde, hasta;
        double esperado;
        const char* fila;
    } casos[] = {
        {1, H(6), H(7), 1.00, "day 1"},         {1, H(7), H(10), 2.00, "day 2"},        {1, H(7), H(14), 5.00, "day 3"},
        {1, H(7), H(17), 7.00, "day 4"},        {1, H(7, 30), H(20), 9.00, "day 5"},    {1, H(9), H(12), 3.00, "day 6"},
        {1, H(9), H(14), 4.00, "day 7"},        {1, H(9), H(16), 5.00, "day 8"},        {1, H(9), H(20), 8.00, "day 9"},
        {1, H(13, 30), H(14, 30), 1.00, "day 10"}, {1, H(14), H(16), 1.00, "day 11"}, {1, H(14), H(20), 4.00, "day 12"},
        {1, H(16), H(18), 2.00, "day 13"},      {1, H(16), H(20), 3.00, "day 14"},      {1, H(20), H(21), 1.00, "day 15"},
        {2, H(10), H(14), 4.00, "night 1"},     {2, H(20), H(23), 1.00, "night 2"},     {2, H(22, 30), H(23, 30), 1.00, "night 3"},
        {2, H(1), H(5), 4.00, "night 4"},       {2, H(4), H(8), 2.00, "night 5"},       {2, H(5), H(23), 18.00, "night 6"},
    };
    for (const Case& c : casos) {
        // Neither operator has an entry of their own here, so both functions read the same
        // schedule and must agree.
        EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunCalendario(c.operario, d, c.desde, d, c.hasta), c.esperado) << c.fila;
        EXPECT_DOUBLE_EQ(md->CalculaTiempoCalendario(c.operario, d, c.desde, d, c.hasta), c.esperado) << c.fila << " (calendar)";
    }
    // With the adjustment off nothing is clipped: the window of row "day 5" gives its full 12.5
    // hours instead of 9.
    param("AjusteTiempoAHorario = 'NO'");
    EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunCalendario(1, d, H(7, 30), d, H(20)), 12.50);
}

TEST_P(SchedulesTest, TheTimeByCalendarOverDaysWithStops)
{
    const TDateTime d = Fec(10);
    horario({.numero = 1, .i1 = H(8), .f1 = H(16), .sp = H(12), .fp = H(12, 30), .horas = 8});
    horario({.numero = 2, .turno = "Nocturno", .i1 = H(22), .f1 = H(6), .horas = 8});
    horario({.numero = 3, .turno = "Nocturno", .i1 = H(22), .f1 = H(6), .sp = H(23, 50), .fp = H(0, 10), .horas = 8});
    operario(1, 1);
    operario(2, 2);
    operario(3, 3);
    operario(4, 4);
    for (int i = 0; i < 3; ++i) {
        calendario(1, d + i, 1);
        calendario(2, d + i, 2);
        calendario(3, d + i, 3);
    }
    // Operator 4 has no entry for d + 1, which makes the middle day of the three-day case a day
    // without a schedule.
    calendario(4, d, 1);
    calendario(4, d + 2, 1);
    // The window is split by day. For 16:00 on d to 10:00 on d + 2, the first day adds 0 because
    // schedule 1 ends at 16:00, the middle day adds its 8 set hours with no stop taken off, and
    // the last adds 08:00 to 10:00, together 10. Results are rounded to two decimals: 20 minutes
    // give 0.33, and eight hours less a stop of 20 minutes give 7.67. Reversed times or dates give
    // 0, not a negative time.
    struct Case {
        int operario;
        int dia1;
        TDateTime desde;
        int dia2;
        TDateTime hasta;
        double esperado;
        const char* que;
    } casos[] = {
        {1, 0, H(8), 0, H(16), 7.50, "the stop inside the window"},
        {1, 0, H(13), 0, H(16), 3.00, "the stop outside the window"},
        {2, 0, H(22), 1, H(6), 8.00, "a night shift over two days"},
        {1, 0, H(16), 2, H(10), 10.00, "the middle day by its hours per shift"},
        {4, 0, H(16), 2, H(10), 2.00, "a middle day without schedule"},
        {1, 0, H(12), 0, H(11), 0, "a start after the end"},
        {1, 1, H(8), 0, H(9), 0, "a start date after the end date"},
        {9, 0, H(8), 0, H(8, 20), 0.33, "no schedule: the window in full"},
        {3, 0, H(22), 1, H(6), 7.67, "a stop across midnight, a half on each day"},
    };
    for (const Case& c : casos)
        EXPECT_DOUBLE_EQ(md->CalculaTiempoSegunCalendario(c.operario, d + c.dia1, c.desde, d + c.dia2, c.hasta), c.esperado) << c.que;
    EXPECT_DOUBLE_EQ(md->CalculaTiempoCalendario(1, d, H(16), d + 2, H(10)), 10.00);
    EXPECT_DOUBLE_EQ(md->CalculaTiempoCalendario(3, d, H(22), d + 1, H(6)), 7.67);
}

// The TEST_P bodies above are patterns that run once the suite is instantiated with its backends,
// so this line has to stay with them.
VOSKELT_DATAMODULE_BACKENDS(SchedulesTest);

}  // namespace
