#pragma once
// The working time of a work part by its operator's calendar, which the
// time-and-attendance module reckons. Production cannot reach that module,
// so the work-part window asks through this seam; the time-and-attendance
// data module installs its reckoning while it exists.
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"

class TiempoCalendarioProduccion {
public:
    virtual ~TiempoCalendarioProduccion() = default;
    // Hours (2 decimals) worked between the two instants by the operator's
    // calendar. Plain (no time-and-attendance module): the elapsed hours (0
    // when the end is not after the start).
    virtual double CalculaTiempoSegunCalendario(int CodigoOperario, TDateTime FechaInicio, TDateTime HoraInicio,
                                                TDateTime FechaFinal, TDateTime HoraFinal);
};
