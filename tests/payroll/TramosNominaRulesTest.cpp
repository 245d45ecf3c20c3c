// The day-segment rules on days made in memory: no database, no program.
#include "payroll/TramosNomina.h"

#include <gtest/gtest.h>

namespace {

// March 2025: 31 days, the whole month at work with bases 3100 and 3200 less
// the leave bases.
CabeceraTramos Marzo()
{
    // The leave bases are not zero, so the subtraction shows in every day at work: 3100 - 100 and
    // 3200 - 200 both come to 3000. The header is returned by value, so a test may change its copy
    // freely.
    CabeceraTramos c;
    c.DesdeFecha = EncodeDate(2025, 3, 1);
    c.HastaFecha = EncodeDate(2025, 3, 31);
    c.BaseTarifa = 3100;
    c.BaseBajaCC = 100;
    c.BaseATEP = 3200;
    c.BaseBajaAT = 200;
    c.HorasMes = 160;
    return c;
}

// Days are given by their number in March 2025; dates in other months are written out with
// EncodeDate.
TDateTime Dia(int d) { return EncodeDate(2025, 3, d); }

// Day d is at index d - 1 only because the period of Marzo() begins on the 1st. There is no range
// check: d must lie between 1 and the number of days, as 0 would wrap to a huge index. The
// reference is good only while the caller's vector lives unchanged.
const DiaTramo& En(const std::vector<DiaTramo>& dias, int d) { return dias[size_t(d - 1)]; }

// Passing TDateTime() as the final date makes an open leave. The daily bases 40 and 45 differ from
// each other and from the 3000 of a day at work, so an expectation can tell which base reached
// which field.
BajaTramos Baja(const char* tipo, TDateTime inicio, TDateTime final, const char* codigo = "ENF")
{
    BajaTramos b;
    b.TipoBaja = QString::fromUtf8(tipo);
    b.CodigoBaja = QString::fromUtf8(codigo);
    b.FechaInicio = inicio;
    b.FechaFinal = final;
    b.BaseReguladoraSS = 40;
    b.BaseReguladoraAT = 45;
    return b;
}

// A leave applied as the unit applies it.
std::vector<DiaTramo> ConBaja(const BajaTramos& b, double diasAnteriores = 0, bool auxiliar = false,
                              CabeceraTramos c = Marzo())
{
    // The order matters: the days are made first, then the leave is written over them from its
    // first counted day. The days already spent are worked out against the period's start and
    // passed on, as the tier of a day depends on them. The empty date and false keep the seasonal
    // contract rule out of these cases.
    std::vector<DiaTramo> dias = TramosNomina::DiasDelPeriodo(c);
    TramosNomina::AplicarBaja(dias, b, TramosNomina::PrimerDiaBaja(b, TDateTime(), false),
                              TramosNomina::DiasPreviosEnfermedad(b, c.DesdeFecha, diasAnteriores), c, auxiliar);
    return dias;
}

}  // namespace

TEST(TramosNominaRules, ThePeriodIsOneDayAtWorkADayWithTheBasesLessTheLeaveBases)
{
    const std::vector<DiaTramo> dias = TramosNomina::DiasDelPeriodo(Marzo());
    // An assertion that stops the test, because front() and back() on an empty vector are
    // undefined.
    ASSERT_EQ(dias.size(), 31u);
    EXPECT_EQ(dias.front().Fecha.value(), Dia(1).value());
    EXPECT_EQ(dias.back().Fecha.value(), Dia(31).value());
    EXPECT_EQ(dias.front().Situacion, "Alta");
    EXPECT_DOUBLE_EQ(dias.front().BaseCC, 3000);
    EXPECT_DOUBLE_EQ(dias.front().BaseAT, 3000);
    // A day holds the hours of the whole month, 160, not a thirty-first part of them.
    EXPECT_DOUBLE_EQ(dias.front().Horas, 160);
    EXPECT_EQ(dias.front().SoloEmpresa, "NO");

    // A period that ends before it starts has no day and no segment.
    CabeceraTramos vacio = Marzo();
    // Both ends of a period count, as the 1st to the 31st give 31 days, so an end one day before
    // the start is the nearest period with none.
    vacio.HastaFecha = EncodeDate(2025, 2, 28);
    EXPECT_TRUE(TramosNomina::DiasDelPeriodo(vacio).empty());
    EXPECT_TRUE(TramosNomina::Segmentos({}).empty());
}

TEST(TramosNominaRules, SicknessTiersChangeOnTheSixteenthAndTwentyFirstDayOfTheLeave)
{
    // One row is one leave and the one day of March that is looked at after applying it.
    struct Caso {
        const char* nombre;
        TDateTime inicio;
        TDateTime final;
        double diasAnteriores;  // of the earlier leaves of its chain
        TDateTime inicial;      // the chain's first leave (0: none)
        int dia;                // of March
        const char* situacion;
        const char* tramo;
    };
    // The tier follows the day's number within the leave, not the day of the month. From 20
    // February there are 9 days before March, so 7 March is day 9 + 7 = 16. In the relapses 12
    // earlier days are added: from the 10th, the 12th is day 12 + 3 = 15 and the 13th is day 16.
    const Caso casos[] = {
        {"day 15 is still the first tier", Dia(1), Dia(31), 0, TDateTime(), 15, "Enfermedad", "NO"},
        {"day 16 begins the second", Dia(1), Dia(31), 0, TDateTime(), 16, "Enfermedad T2", "60"},
        {"day 20 ends the second", Dia(1), Dia(31), 0, TDateTime(), 20, "Enfermedad T2", "60"},
        {"day 21 begins the third", Dia(1), Dia(31), 0, TDateTime(), 21, "Enfermedad T3", "75"},
        {"days before the period count", EncodeDate(2025, 2, 20), Dia(31), 0, TDateTime(), 7, "Enfermedad T2",
         "60"},
        {"a relapse counts its chain's days", Dia(10), Dia(31), 12, EncodeDate(2025, 1, 1), 13, "Enfermedad T2",
         "60"},
        {"a relapse on its chain's fifteenth day", Dia(10), Dia(31), 12, EncodeDate(2025, 1, 1), 12, "Enfermedad",
         "NO"},
        {"the day after the leave is at work", Dia(1), Dia(10), 0, TDateTime(), 11, "Alta", "NO"},
    };
    for (const Caso& c : casos) {
        BajaTramos b = Baja("Enfermedad", c.inicio, c.final);
        // A date here marks the leave as a relapse of a chain; the rows without one pass an empty
        // date and 0 earlier days.
        b.FechaBajaInicial = c.inicial;
        const std::vector<DiaTramo> dias = ConBaja(b, c.diasAnteriores);
        EXPECT_EQ(En(dias, c.dia).Situacion, c.situacion) << c.nombre;
        EXPECT_EQ(En(dias, c.dia).Tramo, c.tramo) << c.nombre;
    }
}

TEST(TramosNominaRules, ALeaveDayCarriesTheLeaveBasesAndNoHours)
{
    // The leave is open and begins on the 5th, so the 4th is the last day at work and the 31st is
    // day 27 of the leave, past the 21 where the third tier begins.
    const std::vector<DiaTramo> dias = ConBaja(Baja("Enfermedad", Dia(5), TDateTime()));
    EXPECT_DOUBLE_EQ(En(dias, 4).BaseCC, 3000);
    EXPECT_DOUBLE_EQ(En(dias, 5).BaseCC, 40);
    EXPECT_DOUBLE_EQ(En(dias, 5).BaseAT, 45);
    EXPECT_EQ(En(dias, 5).Horas, 0);
    EXPECT_EQ(En(dias, 5).InicioBaja.value(), Dia(5).value());
    // An open leave lasts to the end of the period.
    EXPECT_EQ(En(dias, 31).Situacion, "Enfermedad T3");

    // A partial maternity keeps the day's whole bases and hours.
    const std::vector<DiaTramo> parcial = ConBaja(Baja("Mat.Parcial", Dia(1), Dia(3)));
    EXPECT_DOUBLE_EQ(En(parcial, 2).BaseCC, 3000);
    // The leave's own base of 40 goes to the partial field, beside the 3000 of the day instead of
    // over it.
    EXPECT_DOUBLE_EQ(En(parcial, 2).BaseCCParcial, 40);
    EXPECT_DOUBLE_EQ(En(parcial, 2).Horas, 160);
}

TEST(TramosNominaRules, AnAuxiliaryPayslipSpreadsTheHeaderLeaveBasesOverTheLeaveDays)
{
    // The two divisors differ: the contingency base of 100 is shared over sickness and accident
    // days together, 6 + 4, while the sickness base of 300 is shared over the 6 sickness days
    // alone. The bases 40 and 45 of the leave itself are not used.
    CabeceraTramos c = Marzo();
    c.DiasILTEnfermedad = 6;
    c.DiasILTAccidente = 4;
    c.BaseILTEnfermedad = 300;
    const std::vector<DiaTramo> dias = ConBaja(Baja("Enfermedad", Dia(1), Dia(6)), 0, true, c);
    EXPECT_DOUBLE_EQ(En(dias, 1).BaseCC, 10);  // 100 of leave over the 10 leave days
    EXPECT_DOUBLE_EQ(En(dias, 1).BaseAT, 50);  // 300 over the 6 sickness days

    // Without sickness days the bases stay 0 and the AT base as it was.
    c.DiasILTEnfermedad = 0;
    // The 4 accident days are still in the header, yet BaseCC is 0 and not 100 / 4: it is the
    // sickness count that decides whether anything is shared out. It also keeps 300 from being
    // divided by 0.
    const std::vector<DiaTramo> sin = ConBaja(Baja("Enfermedad", Dia(1), Dia(6)), 0, true, c);
    EXPECT_DOUBLE_EQ(En(sin, 1).BaseCC, 0);
    EXPECT_DOUBLE_EQ(En(sin, 1).BaseAT, 3000);
}

TEST(TramosNominaRules, AnAccidentCountsFromTheNextDayUnlessItContinuesOrIsCovid)
{
    const BajaTramos accidente = Baja("Accidente Trabajo", Dia(10), Dia(20));
    // The day of the accident itself, the 10th, remains a day at work, so the leave starts on the
    // 11th.
    EXPECT_EQ(TramosNomina::PrimerDiaBaja(accidente, Dia(1), false).value(), Dia(11).value());

    BajaTramos covid = accidente;
    // Only the code changes; the type is still an accident at work, so the exception hangs on
    // CodigoBaja.
    covid.CodigoBaja = QStringLiteral("AT COVID19");
    EXPECT_EQ(TramosNomina::PrimerDiaBaja(covid, Dia(1), false).value(), Dia(10).value());

    // Going on from an earlier leave on the first day of a seasonal contract.
    BajaTramos sigue = accidente;
    sigue.FechaBajaInicial = EncodeDate(2024, 12, 1);
    // The two calls differ only in the last argument. With an earlier leave and the contract
    // starting on the 10th, true keeps the 10th as first day and false falls back to the 11th.
    EXPECT_EQ(TramosNomina::PrimerDiaBaja(sigue, Dia(10), true).value(), Dia(10).value());
    EXPECT_EQ(TramosNomina::PrimerDiaBaja(sigue, Dia(10), false).value(), Dia(11).value());

    std::vector<DiaTramo> dias = TramosNomina::DiasDelPeriodo(Marzo());
    // AplicarBaja starts at the day it is handed, not at the leave's FechaInicio. Passing the 11th
    // is what leaves the 10th at work; a caller must therefore ask PrimerDiaBaja first.
    TramosNomina::AplicarBaja(dias, accidente, Dia(11), 0, Marzo(), false);
    EXPECT_EQ(En(dias, 10).Situacion, "Alta");
    EXPECT_EQ(En(dias, 11).Situacion, "Accidente Trabajo");
    // An accident is at 75 from its first counted day, without the unsubsidised first days that
    // sickness has.
    EXPECT_EQ(En(dias, 11).Tramo, "75");
}

TEST(TramosNominaRules, LeavesOutsideThePeriodAreLeftOut)
{
    // Both limits belong to the period: a leave that ends on 1 March is in, one that ends on 28
    // February is out. An empty final date means still open, and must not be compared as a date,
    // since its value 0 is a day in 1899 and would look long past.
    const TDateTime desde = Dia(1), hasta = Dia(31);
    EXPECT_FALSE(TramosNomina::BajaEnPeriodo(Baja("Enfermedad", EncodeDate(2025, 4, 1), TDateTime()), desde, hasta));
    EXPECT_FALSE(TramosNomina::BajaEnPeriodo(Baja("Enfermedad", EncodeDate(2025, 2, 1), EncodeDate(2025, 2, 28)),
                                             desde, hasta));
    EXPECT_TRUE(TramosNomina::BajaEnPeriodo(Baja("Enfermedad", EncodeDate(2025, 2, 1), Dia(1)), desde, hasta));
    EXPECT_TRUE(TramosNomina::BajaEnPeriodo(Baja("Enfermedad", EncodeDate(2025, 2, 1), TDateTime()), desde, hasta));
}

TEST(TramosNominaRules, ALeaveWithoutSubsidyIsTheCompanysAlone)
{
    // By its count alone day 25 would be the third tier at 75. The code of the leave overrides
    // that: a fourth tier, no subsidised share and the company as sole payer.
    const std::vector<DiaTramo> dias = ConBaja(Baja("Enfermedad", Dia(1), Dia(31), "ENF Sin Subsidio"));
    EXPECT_EQ(En(dias, 25).Situacion, "Enfermedad T4");
    EXPECT_EQ(En(dias, 25).Tramo, "NO");
    EXPECT_EQ(En(dias, 25).SoloEmpresa, "SI");
    // The match ignores case, accepts text before the words and knows the short form with a slash.
    // The word for subsidy alone is not enough, as the negative case after the loop shows.
    for (const char* codigo : {"X Sin subsidio", "SIN SUBSIDIO", "S/Subsidio"})
        EXPECT_TRUE(TramosNomina::SinSubsidio(QString::fromUtf8(codigo))) << codigo;
    EXPECT_FALSE(TramosNomina::SinSubsidio(QStringLiteral("Con subsidio")));
}

TEST(TramosNominaRules, AMaternityLeaveAfterAnotherIsItsSecondTier)
{
    std::vector<DiaTramo> dias = TramosNomina::DiasDelPeriodo(Marzo());
    const BajaTramos primera = Baja("Maternidad", Dia(1), Dia(10));
    const BajaTramos segunda = Baja("Maternidad", Dia(11), Dia(20));
    TramosNomina::AplicarBaja(dias, primera, Dia(1), 0, Marzo(), false);
    // The second leave names no earlier one, so the call can learn of the first only from the days
    // already marked in the vector. Leaves have to be applied in date order to the same days, or
    // the 11th would not become the second tier.
    TramosNomina::AplicarBaja(dias, segunda, Dia(11), 0, Marzo(), false);
    EXPECT_EQ(En(dias, 10).Situacion, "Maternidad");
    EXPECT_EQ(En(dias, 10).SoloEmpresa, "SI");
    EXPECT_EQ(En(dias, 11).Situacion, "Maternidad T2");
    EXPECT_EQ(En(dias, 20).Situacion, "Maternidad T2");
    EXPECT_EQ(En(dias, 21).Situacion, "Alta");
}

TEST(TramosNominaRules, CalendarSituationsReplaceTheDaysKeepingTheLeaveTier)
{
    // The situation before, the one from the calendar, the result, and the value the function
    // returns.
    struct Caso {
        const char* antes;
        const char* situacion;
        const char* despues;
        bool noRetribuido;
    };
    // A tier at the end of the old situation is carried over to the new one: T2 after a sickness
    // gives the regulation a T2. A situation that is not one of the replacing kinds, such as
    // holidays, leaves the day as it was. Of these rows just the unpaid contributable one returns
    // true.
    const Caso casos[] = {
        {"Alta", "Regulacion Empleo", "Regulacion Empleo", false},
        {"Enfermedad T2", "Regulacion Empleo", "Regulacion Empleo T2", false},
        {"Enfermedad T3", "Enfermedad + REP", "Enfermedad + REP T3", false},
        {"Enfermedad T4", "Huelga Total", "Huelga Total T4", false},
        {"Alta", "No Retribuido Cotizable", "No Retribuido Cotizable", true},
        {"Alta", "Vacaciones", "Alta", false},
    };
    for (const Caso& c : casos) {
        DiaTramo d;
        d.Situacion = QString::fromUtf8(c.antes);
        // The call changes d in place, so its return value is checked here and the new situation
        // afterwards. The bases 7 and 8 are only fillers in this test.
        EXPECT_EQ(TramosNomina::AplicarSituacionCalendario(d, QString::fromUtf8(c.situacion), 7, 8), c.noRetribuido)
            << c.situacion;
        EXPECT_EQ(d.Situacion, c.despues) << c.antes << " + " << c.situacion;
    }
}

TEST(TramosNominaRules, CalendarSituationsSetTheirBases)
{
    // A full regulation overwrites the day's own bases with the two it is given; the starting 100
    // proves that it was replaced.
    DiaTramo regulacion;
    regulacion.BaseCC = 100;
    TramosNomina::AplicarSituacionCalendario(regulacion, QStringLiteral("Regulacion Empleo"), 7, 8);
    EXPECT_DOUBLE_EQ(regulacion.BaseCC, 7);
    EXPECT_DOUBLE_EQ(regulacion.BaseAT, 8);
    EXPECT_EQ(regulacion.SoloEmpresa, "SI");

    // The partial form leaves the day's 100 alone and puts the 7 in the partial field.
    DiaTramo parcial;
    parcial.BaseCC = 100;
    TramosNomina::AplicarSituacionCalendario(parcial, QStringLiteral("Regulacion Empleo Parcial"), 7, 8);
    EXPECT_DOUBLE_EQ(parcial.BaseCC, 100);
    EXPECT_DOUBLE_EQ(parcial.BaseCCParcial, 7);

    // A partial maternity's own bases become the day's, the regulation's the
    // partial ones.
    DiaTramo maternidad;
    // The move has to come before the overwrite: 30 and 31 go from the partial fields to the
    // day's, and only then do 7 and 8 take their place. The other way round the maternity bases
    // would be lost.
    maternidad.BaseCCParcial = 30;
    maternidad.BaseATParcial = 31;
    TramosNomina::AplicarSituacionCalendario(maternidad, QStringLiteral("Mat.Parcial + REP"), 7, 8);
    EXPECT_DOUBLE_EQ(maternidad.BaseCC, 30);
    EXPECT_DOUBLE_EQ(maternidad.BaseAT, 31);
    EXPECT_DOUBLE_EQ(maternidad.BaseCCParcial, 7);
    EXPECT_DOUBLE_EQ(maternidad.BaseATParcial, 8);

    DiaTramo huelga;
    // Both bases start above 0 so that clearing them can be seen; the 7 and 8 passed in are
    // ignored for this situation.
    huelga.BaseCC = huelga.BaseAT = 100;
    TramosNomina::AplicarSituacionCalendario(huelga, QStringLiteral("No Retribuido No Cotizable"), 7, 8);
    EXPECT_EQ(huelga.BaseCC, 0);
    EXPECT_EQ(huelga.BaseAT, 0);
}

TEST(TramosNominaRules, AnUnpaidContributableDayIsTheMinimumAtTheWorkingShare)
{
    // A monthly minimum is divided by 30 whatever the month's length: 1200 / 30 = 40, and half of
    // that at 50 per cent. A daily minimum is not divided: 40 at 75 per cent is 30.
    EXPECT_DOUBLE_EQ(TramosNomina::BaseCCNoRetribuido(1200, QStringLiteral("Mensual"), 100), 40);
    EXPECT_DOUBLE_EQ(TramosNomina::BaseCCNoRetribuido(1200, QStringLiteral("Mensual"), 50), 20);
    EXPECT_DOUBLE_EQ(TramosNomina::BaseCCNoRetribuido(40, QStringLiteral("Diaria"), 75), 30);
    // The argument is the reduction, not the share worked: 0 gives the full 100 and 25 gives 75.
    EXPECT_DOUBLE_EQ(TramosNomina::PorcentajeJornada(0), 100);
    EXPECT_DOUBLE_EQ(TramosNomina::PorcentajeJornada(25), 75);
}

TEST(TramosNominaRules, BonusesTagTheDaysTheyCoverInThePeriod)
{
    const CabeceraTramos c = Marzo();
    std::vector<DiaTramo> dias = TramosNomina::DiasDelPeriodo(c);
    // The bonus began in February, so its range is cut to the period and only 1 to 3 March are
    // tagged. The percentage becomes part of the tag.
    TramosNomina::AplicarBonificacion(dias, c.DesdeFecha, c.HastaFecha, QStringLiteral("Exoneracion de Cuotas"),
                                      EncodeDate(2025, 2, 1), Dia(3), 50);
    TramosNomina::AplicarBonificacion(dias, c.DesdeFecha, c.HastaFecha, QStringLiteral("01-Contrato"), Dia(30),
                                      TDateTime(), 0);
    // This one starts after the period and must touch no day. Its tag would otherwise show on the
    // 31st, which is expected to have just the one from the previous call.
    TramosNomina::AplicarBonificacion(dias, c.DesdeFecha, c.HastaFecha, QStringLiteral("01-Contrato"),
                                      EncodeDate(2025, 4, 1), TDateTime(), 0);
    EXPECT_EQ(En(dias, 3).Situacion, "Alta Exoneracion 50");
    EXPECT_EQ(En(dias, 4).Situacion, "Alta");
    EXPECT_EQ(En(dias, 29).Situacion, "Alta");
    EXPECT_EQ(En(dias, 30).Situacion, "Alta Bonificacion");
    EXPECT_EQ(En(dias, 31).Situacion, "Alta Bonificacion");

    // The maternity bonus is the leave's third tier, except on its second.
    std::vector<DiaTramo> m = TramosNomina::DiasDelPeriodo(c);
    // Both days lie inside the bonus, so the difference in the result comes from the situation
    // they already have.
    m[0].Situacion = QStringLiteral("Maternidad");
    m[1].Situacion = QStringLiteral("Maternidad T2");
    TramosNomina::AplicarBonificacion(m, c.DesdeFecha, c.HastaFecha, QStringLiteral("07-Bonificacion Maternidad"),
                                      Dia(1), Dia(2), 0);
    EXPECT_EQ(m[0].Situacion, "Maternidad T3");
    EXPECT_EQ(m[1].Situacion, "Maternidad T2");
}

TEST(TramosNominaRules, TheSegmentTypeDropsBonusTagsAndTiers)
{
    // Tiers are not dropped everywhere: the regulation keeps its T2. An accident is shortened only
    // when joined with a regulation; with a bonus tag it keeps its full name.
    const std::pair<const char*, const char*> casos[] = {
        {"Alta", "Alta"},
        {"Alta Bonificacion", "Alta"},
        {"Alta Exoneracion 50 Bonificacion", "Alta"},
        {"Enfermedad T3", "Enfermedad"},
        {"Enfermedad + REP T2", "Enfermedad + REP"},
        {"Accidente Trabajo + REP", "AT + REP"},
        {"Accidente Trabajo Bonificacion", "Accidente Trabajo"},
        {"Maternidad T3", "Maternidad"},
        {"Maternidad + REP", "Maternidad + REP"},
        {"Regulacion Empleo T2", "Regulacion Empleo T2"},
    };
    for (const auto& [situacion, tipo] : casos)
        EXPECT_EQ(TramosNomina::TipoTramo(QString::fromUtf8(situacion)), tipo) << situacion;
}

TEST(TramosNominaRules, ANewSegmentBeginsAtEveryChangeOfSituation)
{
    // Sickness from the 10th to the 28th: 15 first-tier days, then 60 % from
    // its 16th day; tiers of one type are segments of their own.
    const std::vector<TramoNomina> t = TramosNomina::Segmentos(ConBaja(Baja("Enfermedad", Dia(10), Dia(28))));
    // The days are inclusive and the segments meet without gaps: 9 and 10, 24 and 25, 28 and 29.
    // Base and hours are those of one day, not sums, so nine days at work still show 3000 and 160.
    const struct {
        const char* tipo;
        int desde, hasta;
        const char* tramo;
        double baseCC, horas;
    } esperados[] = {{"Alta", 1, 9, "NO", 3000, 160},
                     {"Enfermedad", 10, 24, "NO", 40, 0},
                     {"Enfermedad", 25, 28, "60", 40, 0},
                     {"Alta", 29, 31, "NO", 3000, 160}};
    // Stops the test on a wrong count, since the loop uses the same index for both lists.
    ASSERT_EQ(t.size(), std::size(esperados));
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].Tipo, esperados[i].tipo) << i;
        EXPECT_EQ(t[i].FechaInicio.value(), Dia(esperados[i].desde).value()) << i;
        EXPECT_EQ(t[i].FechaFin.value(), Dia(esperados[i].hasta).value()) << i;
        EXPECT_EQ(t[i].TramoSubsidiado, esperados[i].tramo) << i;
        EXPECT_DOUBLE_EQ(t[i].ImporteBaseCC, esperados[i].baseCC) << i;
        EXPECT_DOUBLE_EQ(t[i].Horas, esperados[i].horas) << i;
    }
    // The segment also keeps the date on which the leave began.
    EXPECT_EQ(t[1].FechaBaja.value(), Dia(10).value());
}

TEST(TramosNominaRules, MonthsAreCorrectedToThirtyDays)
{
    struct Caso {
        int ano, mes;
        double total;
        int limite, correccion;
    };
    // The correction is 30 less the month's length: 30 - 28 = 2, 30 - 29 = 1, 30 - 31 = -1. It
    // applies when the total fills the month, so March with 30 days has the limit 31 but nothing
    // to correct. A month of 30 days gives 0 for both.
    const Caso casos[] = {
        {2025, 2, 28, 28, 2},  {2024, 2, 29, 29, 1}, {2025, 3, 31, 31, -1},
        {2025, 3, 30, 31, 0},  {2025, 4, 30, 0, 0},
    };
    for (const Caso& c : casos) {
        const CorreccionMes m = TramosNomina::CorreccionDelMes(c.ano, c.mes, c.total);
        EXPECT_EQ(m.Limite, c.limite) << c.ano << "/" << c.mes;
        EXPECT_EQ(m.Correccion, c.correccion) << c.ano << "/" << c.mes;
    }

    // The arguments that follow it are the leave days, the regulation days, the contract's
    // reduction and whether it is seasonal.
    const CorreccionMes febrero{28, 2};
    // A month at work corrects its last segment at work.
    CorreccionTramos r = TramosNomina::CorreccionSegmentos(febrero, 0, 0, 0, false);
    EXPECT_TRUE(r.Corregir);
    EXPECT_FALSE(r.DeBaja);
    EXPECT_EQ(r.Correccion, 2);
    // With leave days, the last leave segment.
    r = TramosNomina::CorreccionSegmentos(febrero, 5, 0, 0, false);
    EXPECT_TRUE(r.Corregir);
    EXPECT_TRUE(r.DeBaja);
    // A shortened contract's leave takes no correction, nor a shortened
    // seasonal one's regulation.
    EXPECT_FALSE(TramosNomina::CorreccionSegmentos(febrero, 5, 0, 50, false).Corregir);
    // The same 50 per cent reduction that stops the correction for leave days lets it through for
    // regulation days, until the contract is also seasonal.
    EXPECT_TRUE(TramosNomina::CorreccionSegmentos(febrero, 0, 5, 50, false).Corregir);
    EXPECT_FALSE(TramosNomina::CorreccionSegmentos(febrero, 0, 5, 50, true).Corregir);
    // A correction of 0 asks for no change, even with a month wholly at work.
    EXPECT_FALSE(TramosNomina::CorreccionSegmentos(CorreccionMes{30, 0}, 0, 0, 0, false).Corregir);
}

TEST(TramosNominaRules, HoursAreSpreadOverTheDaysAtWorkOrAlsoTheLeaveDays)
{
    // Unpaid days are taken off in both cases. With the header's 160 hours the sum is 25 - 2 + 4 +
    // 2 = 29; with any other figure, here 120, the leave days stay out and it is 25 - 2 = 23.
    CabeceraTramos c = Marzo();
    c.DiasDeAlta = 25;
    c.DiasNoRetribuidos = 2;
    c.DiasILTEnfermedad = 4;
    c.DiasILTAccidente = 2;
    // The contract's own hours: the leave days count as well.
    EXPECT_DOUBLE_EQ(TramosNomina::DiasParaHoras(c, 160), 29);
    EXPECT_DOUBLE_EQ(TramosNomina::DiasParaHoras(c, 120), 23);
}
