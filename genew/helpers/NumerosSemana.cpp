#include "genew/helpers/NumerosSemana.h"

#include "genew/helpers/Fechas.h"
#include "platform/core/Exceptions.h"

#include <QDate>

int DiaSemana(TDateTime Fecha) { return DayOfTheWeek(Fecha); }

int Semana(TDateTime Fecha) { return DateOf(Fecha).toQDate().weekNumber(); }

TDateTime FechaSemana(int Ejercicio, int Semana, int DiaDeSemana)
{
    if (Ejercicio < 1 || Ejercicio > 9999 || Semana < 1 || Semana > UltimaSemanaEjercicio(Ejercicio) ||
        DiaDeSemana < 1 || DiaDeSemana > 7)
        throw EConvertError(QStringLiteral("Invalid date week (%1, %2, %3)").arg(Ejercicio).arg(Semana).arg(DiaDeSemana));
    // Week 1 holds 4 January.
    const TDateTime jan4 = EncodeDate(Ejercicio, 1, 4);
    const TDateTime monday1(jan4.value() - (DayOfTheWeek(jan4) - 1));
    const TDateTime r(monday1.value() + (Semana - 1) * 7 + (DiaDeSemana - 1));
    int y, m, d;
    DecodeDate(r, y, m, d);
    if (y < 1 || y > 9999)
        throw EConvertError(QStringLiteral("Invalid date week (%1, %2, %3)").arg(Ejercicio).arg(Semana).arg(DiaDeSemana));
    return r;
}

void EjercicioYSemana(TDateTime Fecha, int& ElEjercicio, int& Semana)
{
    // The ISO week year: the year of the Thursday of the date's week. (Taking
    // the year of the date a week earlier whenever that week number is
    // smaller would put the second week of 2020 into 2019.)
    int year = 0;
    Semana = DateOf(Fecha).toQDate().weekNumber(&year);
    ElEjercicio = year;
}

int UltimaSemanaEjercicio(int ElEjercicio)
{
    TDateTime jan1;
    if (!TryEncodeDate(ElEjercicio, 1, 1, jan1))
        return 52;
    const int day = DayOfTheWeek(jan1);
    return day == 4 || (day == 3 && IsLeapYear(ElEjercicio)) ? 53 : 52;
}
