/*
 * Checks date and time helpers: parts and texts of a date, month and year arithmetic, Spanish
 * names, decimal hours, typed text and ISO week numbers. Many results are compared through
 * value(), the count of days with the time of day as its fraction, so equality also shows whether
 * a helper keeps or drops the time. Input out of range gets either a neutral result, such as 0 or
 * an empty text, or EConvertError, and the tests fix which function does which.
 */
#include "genew/helpers/Fechas.h"
#include "genew/helpers/NumerosSemana.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

TEST(Dates, PartsAndTexts)
{
    const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 30, 0);
    EXPECT_EQ(AnoDeFecha(t), 2024);
    EXPECT_EQ(MesDeFecha(t), 3);
    EXPECT_EQ(DiaDeFecha(t), 5);
    EXPECT_EQ(s(MesDeFechaTexto(t)), "03");
    EXPECT_EQ(s(DiaDeFechaTexto(t)), "05");
    EXPECT_EQ(s(AnoDosCifrasTexto(t)), "24");
    EXPECT_EQ(s(AnoDeFechaTexto(t)), "2024");
    EXPECT_EQ(s(AnoDeFechaTexto(TDateTime(0))), "1899");
    EXPECT_EQ(s(AnoDeFechaTexto(D(25, 6, 1))), "0025");
    EXPECT_EQ(AnoDosCifras(D(2025, 1, 1)), 25);
    EXPECT_EQ(AnoDosCifras(D(1999, 1, 1)), 99);
    EXPECT_EQ(AnoDosCifras(D(2000, 1, 1)), 0);
    EXPECT_EQ(AnoDosCifras(D(2009, 1, 1)), 9);
    EXPECT_EQ(AnoDosCifras(D(987, 1, 1)), 7);
    EXPECT_THROW(AnoDosCifras(D(50, 1, 1)), EConvertError);
}

TEST(Dates, MonthsAndYears)
{
    const TDateTime jan31 = EncodeDateTime(2024, 1, 31, 10, 0, 0);
    // 31 January plus one month is cut to 29 February and the 10:00 stays, while IncrementarAnos
    // below turns 8:00 into midnight.
    EXPECT_EQ(IncrementarMeses(jan31, 1).value(), EncodeDateTime(2024, 2, 29, 10, 0, 0).value());
    EXPECT_EQ(IncrementarMeses(D(2024, 3, 31), -1).value(), D(2024, 2, 29).value());
    EXPECT_EQ(IncrementarAnos(1, EncodeDateTime(2024, 2, 29, 8, 0, 0)).value(), D(2025, 2, 28).value());
    EXPECT_EQ(IncrementarAnos(-4, D(2024, 2, 29)).value(), D(2020, 2, 29).value());
    EXPECT_EQ(AnoCuatroCifras(49), 2049);
    // The century turns at 50: 49 gets 2000 added, and so does -3, giving 1997, but 50 gets 1900.
    // 100 is left as it is.
    EXPECT_EQ(AnoCuatroCifras(50), 1950);
    EXPECT_EQ(AnoCuatroCifras(100), 100);
    EXPECT_EQ(AnoCuatroCifras(-3), 1997);
    EXPECT_TRUE(EsAnoBisiesto(2000));
    EXPECT_FALSE(EsAnoBisiesto(1900));
    EXPECT_TRUE(EsAnoBisiesto(2024));
    EXPECT_FALSE(EsAnoBisiesto(2023));
    EXPECT_EQ(DiasDelMes(D(2024, 2, 10)), 29);
    EXPECT_EQ(DiasDelMes(D(2023, 2, 10)), 28);
    EXPECT_EQ(DiasDelMes(D(2025, 12, 1)), 31);
    EXPECT_EQ(DiasDelMes(D(2025, 4, 30)), 30);
    // December 9999 is the last month a TDateTime can hold, so its length cannot be found through
    // the first day of the next month.
    EXPECT_EQ(DiasDelMes(D(9999, 12, 1)), 31);
    EXPECT_EQ(PrimerDiaDelMes(EncodeDateTime(2025, 3, 15, 14, 30, 0)).value(), D(2025, 3, 1).value());
    EXPECT_EQ(UltimoDiaDelMes(EncodeDateTime(2024, 2, 10, 9, 0, 0)).value(), D(2024, 2, 29).value());
}

TEST(Dates, Names)
{
    EXPECT_EQ(s(NombreMes(1)), "Enero");
    EXPECT_EQ(s(NombreMes(12)), "Diciembre");
    EXPECT_EQ(s(NombreMes(13)), "");
    EXPECT_EQ(s(NombreDiaSemana(3)), "Miércoles");
    EXPECT_EQ(s(NombreDiaSemana(7)), "Domingo");
    EXPECT_EQ(s(NombreDiaSemana(0)), "");
    EXPECT_EQ(s(FechaEnLetras(D(2025, 1, 31))), "31 de Enero de 2025");
    EXPECT_EQ(s(FechaEnLetras(D(2024, 9, 1))), "1 de Septiembre de 2024");
}

TEST(Dates, Hours)
{
    // 30 minutes are 0.5 hours and 36 seconds are 0.01; the 900 milliseconds do not count.
    EXPECT_DOUBLE_EQ(HorasDecimales(EncodeTime(8, 30, 36, 900)), 8.51);
    EXPECT_EQ(HorasCentesimalesAHora(8.5).value(), EncodeTime(8, 30, 0).value());
    EXPECT_EQ(HorasCentesimalesAHora(7.75).value(), EncodeTime(7, 45, 0).value());
    // 0.9999 hours are 3599.64 seconds, cut to 59:59 and not rounded up to 9:00.
    EXPECT_EQ(HorasCentesimalesAHora(8.9999).value(), EncodeTime(8, 59, 59).value());
    EXPECT_EQ(HorasCentesimalesAHora(24).value(), 0);
    EXPECT_EQ(HorasCentesimalesAHora(-1).value(), 0);
    // The decimals are minutes here, so 1.30 is 1 + 30/60.
    EXPECT_EQ(HorasMinutosADecimal(1.30), 1.5);
    EXPECT_EQ(HorasMinutosADecimal(2.45), 2.75);
    EXPECT_EQ(HorasMinutosADecimal(8), 8);
}

TEST(Dates, TextsReadAsDateTimes)
{
    ScopedFormatSettings spanish{TFormatSettings()};
    EXPECT_EQ(TextoAFechaHora("05/03/2024").value(), D(2024, 3, 5).value());
    EXPECT_EQ(TextoAFechaHora("05/03/2024 10:15").value(), EncodeDateTime(2024, 3, 5, 10, 15, 0).value());
    EXPECT_EQ(TextoAFechaHora("10:15").value(), EncodeTime(10, 15, 0).value());
    EXPECT_EQ(TextoAFechaHora("mañana").value(), 0);
}

TEST(WeekNumbers, IsoWeeks)
{
    int year = 0, week = 0;
    // An ISO week belongs to the year of its Thursday. 1 January 2021 is a Friday whose Thursday
    // is 31 December 2020, hence week 53 of 2020; the week of 30 December 2024 has its Thursday in
    // 2025.
    EjercicioYSemana(D(2021, 1, 1), year, week);
    EXPECT_EQ(week, 53);
    EXPECT_EQ(year, 2020);
    EjercicioYSemana(D(2024, 12, 30), year, week);
    EXPECT_EQ(week, 1);
    EXPECT_EQ(year, 2025);
    EjercicioYSemana(D(2025, 6, 15), year, week);
    EXPECT_EQ(week, 24);
    EXPECT_EQ(year, 2025);
    EXPECT_EQ(Semana(EncodeDateTime(2021, 1, 4, 23, 59, 0)), 1);
    EXPECT_EQ(UltimaSemanaEjercicio(2020), 53);
    EXPECT_EQ(UltimaSemanaEjercicio(2021), 52);
    EXPECT_EQ(UltimaSemanaEjercicio(2026), 53);
    EXPECT_EQ(DiaSemana(D(2025, 6, 15)), 7);
    EXPECT_EQ(DiaSemana(D(2025, 6, 16)), 1);
    EXPECT_EQ(FechaSemana(2025, 1, 1).value(), D(2024, 12, 30).value());
    EXPECT_EQ(FechaSemana(2020, 53, 5).value(), D(2021, 1, 1).value());
    // 2021 has 52 weeks and a week ends on day 7, so both calls are refused rather than carried
    // over into the next week.
    EXPECT_THROW(FechaSemana(2021, 53, 1), EConvertError);
    EXPECT_THROW(FechaSemana(2021, 1, 8), EConvertError);
    // Every day of several years comes back from its week and week year.
    for (TDateTime d = D(2019, 12, 1); d.value() < D(2027, 1, 31).value(); d += 1) {
        EjercicioYSemana(d, year, week);
        ASSERT_EQ(FechaSemana(year, week, DiaSemana(d)).value(), d.value()) << s(FechaEnLetras(d));
    }
}

}  // namespace
