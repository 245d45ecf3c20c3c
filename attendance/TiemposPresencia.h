#pragma once
// Times of day of the time reckoning. Times come back from either backend as
// floats of days; they are compared as whole seconds so that 08:00 stored on
// one side equals 08:00 computed on the other.
#include "platform/core/TDateTime.h"

#include <QtGlobal>
#include <cmath>

namespace presencia {

constexpr double kSegundosDia = 86400.0;

// The time of day in whole seconds (24:00, stored as 1.0, stays 86400).
inline qint64 Segundos(double t)
{
    if (t < 0 || t > 1)
        t -= std::floor(t);
    return std::llround(t * kSegundosDia);
}
// The time of day rounded to the second, as days.
inline double HoraRedondeada(double t) { return double(Segundos(t)) / kSegundosDia; }
// The whole date of a date-time.
inline double Dia(double t) { return std::floor(t + 1e-9); }

// Decimal hours are whole seconds that binary floating point holds only
// nearly (7,3 / 0,1 is 72,999…; 16,2 - 7,3 is 8,899…): hours closer than
// half a millisecond are the same time, so that a time on a rounding step
// stays on it and a sum of hours equals the hours it names.
constexpr double kHolguraHoras = 0.0005 / 3600.0;

// The steps of Paso that Horas holds: the whole number of them when Horas is
// on a step, otherwise the plain quotient (not finite when Paso is 0).
inline double PasosDeHoras(double Horas, double Paso)
{
    const double q = Horas / Paso;
    const double k = std::round(q);
    const double holgura = std::fmin(kHolguraHoras, std::fabs(Paso) / 4);
    return std::isfinite(k) && std::fabs(Horas - k * Paso) < holgura ? k : q;
}
// Hours within the slack of whole seconds, as those seconds: a time rounded
// to a step equals the same time read from a punch.
inline double HorasDeSegundos(double Horas)
{
    const double s = std::round(Horas * 3600.0);
    return std::fabs(Horas * 3600.0 - s) < 0.0005 ? s / 3600.0 : Horas;
}
// Horas is at least Minimo, within the slack.
inline bool HorasAlMenos(double Horas, double Minimo) { return Horas + kHolguraHoras >= Minimo; }

}  // namespace presencia
