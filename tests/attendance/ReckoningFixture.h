/*
 * Turns short calls into the rows that the reckoning reads, so that a test states its schedules,
 * calendars and punches in a few lines. SetUp inserts the single parameter row and then creates
 * the module under test, md; the helpers write with SQL through run, and md is asked for the
 * figures afterwards. Texts go into the statements as they are, so a quote in one would break it.
 * Dates and hours are both TDateTime values, stored in separate columns.
 */
#pragma once
// Small fixtures of schedules, calendars, operators and punches for the time
// reckoning of the attendance module, on both backends.
#include "attendance/TMDPresencia.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "tests/attendance/AttendanceFixture.h"

#include <memory>

// Schedules are written with designated initializers naming only what a case
// sets; every other member has its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace attendancetest {

// Hour 24 is the end of the day, a whole day or 1.0, because EncodeTime takes hours up to 23;
// minutes and seconds are ignored then.
inline TDateTime H(int h, int n = 0, int s = 0) { return h == 24 ? TDateTime(1.0) : EncodeTime(h, n, s, 0); }
inline TDateTime Fec(int d, int m = 3, int y = 2026) { return EncodeDate(y, m, d); }
// Whole days added to a date.
inline TDateTime operator+(TDateTime a, int dias) { return TDateTime(a.value() + dias); }
inline TDateTime operator-(TDateTime a, int dias) { return TDateTime(a.value() - dias); }
inline QString Lit(TDateTime t) { return ValorASQL(VarFromDateTime(t)); }

class ReckoningTest : public AttendanceTest {
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this one by itself; going on
        // would use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        run("INSERT INTO PARAPRES (IdRegistro) VALUES (1)");
        md = std::make_unique<TMDPresencia>();
    }
    void TearDown() override
    {
        // The module goes before the base class takes down what it works on; reset does nothing if
        // SetUp returned early.
        md.reset();
        AttendanceTest::TearDown();
    }
    // Changes only the columns named, so earlier settings stay in force. It needs the row SetUp
    // inserted: an UPDATE without one changes nothing.
    void param(const QString& asignaciones) { run("UPDATE PARAPRES SET " + asignaciones); }
    struct Horario {
        int numero;
        QString tipo = "Fijo", turno = "Diurno";
        // Unset times are 0, stored as midnight and not as NULL.
        TDateTime i1{0}, f1{0}, i2{0}, f2{0}, sp{0}, fp{0};
        double horas = 0;
        QString agrupacion;
        double suplementario = 0, minimo = 0;
    };
    void horario(const Horario& h)
    {
        // %1 appears twice, so the analysis group follows the number: schedule 1 belongs to "G1".
        run(QString("INSERT INTO HORARIO (Numero, Descripcion, TipoHorario, TipoTurno, HoraInicio1, HoraFinal1, HoraInicio2, "
                    "HoraFinal2, HoraInicioParada, HoraFinalParada, NumeroHoras, Agrupacion, TiempoSuplementario, "
                    "MinReqTiempoSuplementario, GrupoAnalisis) VALUES (%1, 'H', '%2', '%3', %4, %5, %6, %7, %8, %9, %10, '%11', %12, %13, 'G%1')")
                .arg(h.numero).arg(h.tipo, h.turno, Lit(h.i1), Lit(h.f1), Lit(h.i2), Lit(h.f2), Lit(h.sp), Lit(h.fp))
                .arg(h.horas).arg(h.agrupacion).arg(h.suplementario).arg(h.minimo));
    }
    void operario(int codigo, int calendario = 1)
    {
        run(QString("INSERT INTO OPERARIO (Codigo, Nombre, CodigoCalendario) VALUES (%1, 'Op', %2)").arg(codigo).arg(calendario));
    }
    void calendario(int codigo, TDateTime fecha, int horario)
    {
        run(QString("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, NumeroHorario) VALUES (%1, %2, 'SI', 'NO', %3)")
                .arg(codigo).arg(Lit(fecha)).arg(horario));
    }
    void calenope(int operario, TDateTime fecha, int horario)
    {
        run(QString("INSERT INTO CALENOPE (CodigoOperario, Fecha, NumeroHorario) VALUES (%1, %2, %3)").arg(operario).arg(Lit(fecha)).arg(horario));
    }
    int marcaje(int operario, TDateTime fecha, TDateTime hora, const QString& tipo, int horario = 0, int incidencia = 0)
    {
        // Numbers follow the order of the calls, not the hour of the punches.
        ++ultimoMarcaje;
        run(QString("INSERT INTO MARCAJE (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroHorario, CodigoIncidencia) "
                    "VALUES (%1, %2, %3, %4, '%5', %6, %7)")
                .arg(ultimoMarcaje).arg(operario).arg(Lit(fecha), Lit(hora), tipo).arg(horario).arg(incidencia));
        return ultimoMarcaje;
    }
    void incidencia(int codigo, const QString& imputable, double maximo, const QString& descripcion = "Inc")
    {
        run(QString("INSERT INTO INCIDENC (Codigo, Descripcion, Imputable, HorasMaximoAno) VALUES (%1, '%2', '%3', %4)")
                .arg(codigo).arg(descripcion, imputable).arg(maximo));
    }
    std::unique_ptr<TMDPresencia> md;
    int ultimoMarcaje = 0;
};

}  // namespace attendancetest
