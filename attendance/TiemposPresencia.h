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

}  // namespace presencia
