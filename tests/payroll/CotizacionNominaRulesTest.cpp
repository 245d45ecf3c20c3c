// The contribution rules on values given here: no database, no program.
#include "payroll/CotizacionNomina.h"

#include <gtest/gtest.h>

namespace {

// A monthly contributor's whole month within limits 1000–4000 (common) and
// 1100–4500 (accidents), no normalisation multiple.
DatosBasesCotizacion MesCompleto(double W)
{
    DatosBasesCotizacion x;
    x.Tipo = QStringLiteral("Mensual");
    x.Mensual = true;
    x.W = W;
    // Alta, D and P all at 30 describe a complete month; the tests below lower one or more of them
    // to reach the part-month, unpaid-day and no-work cases.
    x.Alta = 30;
    x.D = 30;
    x.P = 30;
    // The common and accident limits differ on purpose, so a result of 4000 or 4500, or of 1000 or
    // 1100, shows which pair was applied.
    x.Max = 4000;
    x.Min = 1000;
    x.TMax = 4500;
    x.TMin = 1100;
    x.Ano = 2025;
    x.Mes = 4;
    return x;
}

}  // namespace

TEST(CotizacionNominaRules, PayslipAmountsRoundToCentsFromTheEuroChangeover)
{
    const TDateTime marzo = EncodeDate(2002, 3, 1);
    // The second argument is the changeover as a serial day number. March 2002 lies after January,
    // so amounts keep two decimals.
    EXPECT_EQ(CotizacionNomina::DecimalesNomina(marzo, EncodeDate(2002, 1, 1).value()), 2);
    EXPECT_EQ(CotizacionNomina::DecimalesNomina(marzo, marzo.value()), 0);  // from the month after
    // A changeover of 0 means none is set, and amounts stay in whole units.
    EXPECT_EQ(CotizacionNomina::DecimalesNomina(marzo, 0), 0);

    // Halves move away from zero on both sides: -2.5 gives -3, not -2. The literal 1.005 is stored
    // slightly below its written value, so a plain scale-and-round could give 1.00 instead of
    // 1.01.
    struct Caso {
        double valor;
        int decimales;
        double redondeado;
    } const casos[] = {
        {2.345, 2, 2.35}, {1.005, 2, 1.01},  // halves up, whatever the binary value
        {-2.345, 2, -2.35}, {2.5, 0, 3}, {-2.5, 0, -3}, {2.4999, 0, 2},
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(CotizacionNomina::RedondeoNomina(c.valor, c.decimales), c.redondeado) << c.valor;
    // 4.7 is a percentage: 1000.55 × 4.7 / 100 = 47.02585, which rounds to 47.03.
    EXPECT_DOUBLE_EQ(CotizacionNomina::ImporteCuota(4.7, 1000.55, 2), 47.03);

    // To the euro unit only above one half.
    EXPECT_EQ(CotizacionNomina::RedondeoUnidadDeEuro(2.5), 2);
    // An exact half stays down here, whereas RedondeoNomina takes 2.5 to 3 at zero decimals, so
    // the two roundings can't be swapped.
    EXPECT_EQ(CotizacionNomina::RedondeoUnidadDeEuro(2.51), 3);
    EXPECT_EQ(CotizacionNomina::RedondeoUnidadDeEuro(2), 2);
}

TEST(CotizacionNominaRules, GroupLimitsComeInTheContributionUnit)
{
    // Conversion between units uses a fixed thirty days: 1000 / 30 = 33.33 for a daily contributor
    // in group 3, and 40 × 30 = 1200 for a monthly one in group 8. When the group already holds
    // the wanted unit the value passes unchanged, and groups 0 and 12, outside 1–11, give 0.
    struct Caso {
        int grupo;
        const char* tipo;
        double valor, limite;
    } const casos[] = {
        {3, "Mensual", 1000, 1000},  {3, "Diaria", 1000, 33.33},  // groups 1–7 hold monthly amounts
        {7, "Diaria", 45, 1.5},      {8, "Mensual", 40, 1200},    // groups 8–11 daily ones
        {11, "Diaria", 40, 40},      {12, "Mensual", 40, 0},      {0, "Mensual", 40, 0},
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(CotizacionNomina::LimiteGrupo(c.valor, c.grupo, QString::fromUtf8(c.tipo), 2), c.limite)
            << c.grupo << " " << c.tipo;
}

TEST(CotizacionNominaRules, TheEmployeesOwnLimitsAndWorkingShareDecideTheGroupLimits)
{
    const QString mensual = QStringLiteral("Mensual"), diaria = QStringLiteral("Diaria"),
                  autonomo = QStringLiteral("Autonomo");
    // The second argument is the employee's own maximum. Zero means he has none and the group's
    // applies; otherwise his own replaces it. The self-employed get 0 even with one set.
    EXPECT_EQ(CotizacionNomina::Maximo(4000, 0, mensual), 4000);
    EXPECT_EQ(CotizacionNomina::Maximo(4000, 3000, mensual), 3000);
    EXPECT_EQ(CotizacionNomina::Maximo(4000, 3000, autonomo), 0);

    EXPECT_EQ(CotizacionNomina::Minimo(1000, 0, 0, mensual, 2), 1000);
    EXPECT_EQ(CotizacionNomina::Minimo(1000, 0, 25, mensual, 2), 750);
    EXPECT_DOUBLE_EQ(CotizacionNomina::Minimo(33.33, 0, 50, diaria, 2), 16.67);
    // His own minimum ignores the shortened day; a daily contributor's is a thirtieth.
    EXPECT_EQ(CotizacionNomina::Minimo(1000, 1200, 25, mensual, 2), 1200);
    // 1200 / 30 = 40, since his own minimum is held as a monthly amount.
    EXPECT_EQ(CotizacionNomina::Minimo(1000, 1200, 0, diaria, 2), 40);
    EXPECT_EQ(CotizacionNomina::Minimo(1000, 1200, 0, autonomo, 2), 0);
}

TEST(CotizacionNominaRules, AccidentLimitsFollowTheEmployeesAge)
{
    TopesEmpleado t;
    t.Encontrado = true;
    t.TipoOperario = QStringLiteral("Mayor 18");
    t.BaseMas18 = 4500;
    t.BaseMenos18 = 3000.555;
    t.TipoCotizacion = QStringLiteral("Mensual");
    EXPECT_EQ(CotizacionNomina::TopeMaximo(t), 4500);
    EXPECT_EQ(CotizacionNomina::TopeMinimo(t, 0, 0, 2, 2), 4500);
    t.TipoOperario = QStringLiteral("Menor 18");
    // The maximum comes back unrounded, while the minimum on the same figure is rounded to
    // 3000.56. That is why only the second check compares against cents.
    EXPECT_EQ(CotizacionNomina::TopeMaximo(t), 3000.555);
    EXPECT_DOUBLE_EQ(CotizacionNomina::TopeMinimo(t, 0, 0, 2, 2), 3000.56);
    // With neither age category matched and no limit of his own, there is no figure to choose and
    // the result is 0.
    t.TipoOperario.clear();
    EXPECT_EQ(CotizacionNomina::TopeMaximo(t), 0);

    // His own limit; none for the self-employed or without his record.
    t.Propio = 2000;
    // TipoOperario is still blank from above, so this also shows that his own limit doesn't depend
    // on the age category.
    EXPECT_EQ(CotizacionNomina::TopeMaximo(t), 2000);
    t.TipoCotizacion = QStringLiteral("Autonomo");
    EXPECT_EQ(CotizacionNomina::TopeMaximo(t), 0);
    t.TipoCotizacion = QStringLiteral("Mensual");
    t.Encontrado = false;
    EXPECT_EQ(CotizacionNomina::TopeMaximo(t), 0);

    // The minimum shrinks with a shortened day unless he has one of his own.
    TopesEmpleado m;
    m.Encontrado = true;
    m.TipoOperario = QStringLiteral("Mayor 18");
    m.BaseMas18 = 1100.5;
    // Half of 1100.5 is 550.25. The last argument sets the decimals of the result, so 0 gives 550
    // on the next line.
    EXPECT_DOUBLE_EQ(CotizacionNomina::TopeMinimo(m, 0, 50, 2, 2), 550.25);
    EXPECT_DOUBLE_EQ(CotizacionNomina::TopeMinimo(m, 0, 50, 2, 0), 550);
    m.Propio = 900;
    EXPECT_DOUBLE_EQ(CotizacionNomina::TopeMinimo(m, 900, 50, 2, 2), 900);
}

TEST(CotizacionNominaRules, ABaseIsChosenBetweenItsLimitsOrNormalised)
{
    using V = CotizacionNomina::Variante;
    // marca is the expected flag for a base that a limit or the normalisation decided. It is also
    // set when pay exactly equals the maximum, as in the 4000 case.
    struct Caso {
        const char* nombre;
        V variante;
        DatosBasesCotizacion x;
        double multiplo;
        double base;
        bool marca;
    };
    // Limits for a daily contributor are per day, so the month's 3000 is compared as 3000 / 30 =
    // 100 a day, between 40 and 150.
    DatosBasesCotizacion diaria = MesCompleto(3000);
    diaria.Tipo = QStringLiteral("Diaria");
    diaria.Diaria = true;
    diaria.Mensual = false;
    diaria.Max = 150;
    diaria.Min = 40;
    DatosBasesCotizacion topeBajoMinimo = diaria;
    topeBajoMinimo.Max = 30;  // a cap below the minimum: the cap wins
    DatosBasesCotizacion sinAlta = MesCompleto(3000);
    // No days registered gives a base of 0 with no mark, even though W is 3000 and D and P are
    // still 30.
    sinAlta.Alta = 0;
    DatosBasesCotizacion parcial = MesCompleto(2000);
    parcial.Alta = parcial.P = parcial.D = 20;
    DatosBasesCotizacion parcialAlta = parcial;
    // 5000 over 20 days is 250 a day, above both daily maxima: 4000 / 30 = 133.33 for common and
    // 4500 / 30 = 150 for accidents. The base is then the rounded daily maximum times 20.
    parcialAlta.W = 5000;
    parcialAlta.HorasMes = 120;
    // The common minimum is rebuilt from its rounded daily amount, 1000 / 30 = 33.33 and 33.33 ×
    // 30 = 999.9, so a whole month ends ten cents short of 1000. The accident minimum comes out as
    // exactly 1100, not as 36.67 × 30 = 1100.1.
    const Caso casos[] = {
        {"within limits", V::CC, MesCompleto(2500.4), 0, 2500.4, false},
        {"normalised", V::CC, MesCompleto(2500.4), 10, 2500, true},
        {"at the maximum", V::CC, MesCompleto(4000), 0, 4000, true},
        {"under the minimum", V::CC, MesCompleto(900), 0, 999.9, true},
        {"accidents at their maximum", V::AT, MesCompleto(5000), 0, 4500, true},
        {"accidents at their minimum", V::AT, MesCompleto(1000), 0, 1100, true},
        {"no days at work", V::CC, sinAlta, 0, 0, false},
        {"a day's pay within limits", V::CC, diaria, 0, 100, false},
        {"a cap below the minimum", V::CC, topeBajoMinimo, 0, 30, true},
        {"part of a month", V::CC, parcial, 0, 2000, false},
        {"part of a month over the day's maximum", V::CC, parcialAlta, 0, 20 * 133.33, true},
        {"part of a month over the day's accident maximum", V::ATN, parcialAlta, 0, 20 * 150, true},
    };
    for (const Caso& c : casos) {
        const BaseElegida e = CotizacionNomina::SeleccionBase(c.variante, c.x, c.multiplo, 2);
        EXPECT_DOUBLE_EQ(e.Base, c.base) << c.nombre;
        EXPECT_EQ(e.Marca, c.marca) << c.nombre;
    }
    // A multiple of 0 switches normalisation off and leaves the amount with its cents.
    EXPECT_DOUBLE_EQ(CotizacionNomina::Normalizacion(1234.56, 0), 1234.56);
    EXPECT_DOUBLE_EQ(CotizacionNomina::Normalizacion(1234.56, 100), 1200);
}

TEST(CotizacionNominaRules, BasesRoundToWholeUnitsUnlessALimitDecidedThem)
{
    AjustesBases a;
    BasesCotizacion r = CotizacionNomina::Bases(MesCompleto(2500.4), a);
    EXPECT_EQ(r.BaseTarifa, 2500);
    EXPECT_EQ(r.BaseTarifaOperario, 2500);
    EXPECT_EQ(r.BaseATEP, 2500);
    EXPECT_EQ(r.BaseATEPOperario, 2500);
    // The normalised base keeps the cents that rounding to whole units removed from the other
    // four.
    EXPECT_DOUBLE_EQ(r.BaseNormalizada, 2500.4);

    a.RedondeoBases = false;
    EXPECT_DOUBLE_EQ(CotizacionNomina::Bases(MesCompleto(2500.4), a).BaseTarifa, 2500.4);

    // Fresh settings are needed because a now has RedondeoBases off.
    r = CotizacionNomina::Bases(MesCompleto(5000), AjustesBases());
    EXPECT_EQ(r.BaseTarifa, 4000);
    EXPECT_EQ(r.BaseATEP, 4500);

    // A regulation base takes its room under the accident maximum.
    AjustesBases regulacion;
    // The room left is 4500 − 600 = 3900. It caps the common base too, below that base's own
    // maximum of 4000.
    regulacion.BaseRegulacionAT = 600;
    r = CotizacionNomina::Bases(MesCompleto(5000), regulacion);
    EXPECT_EQ(r.BaseTarifa, 3900);
    EXPECT_EQ(r.BaseATEP, 3900);
    // ... but a shortened seasonal contract only caps at the maximum.
    regulacion.FijoDiscontinuo = true;
    regulacion.PorcentajeReduccionJornada = 50;
    r = CotizacionNomina::Bases(MesCompleto(5000), regulacion);
    EXPECT_EQ(r.BaseTarifa, 4000);
    EXPECT_EQ(r.BaseATEP, 4500);

    // Apprentices contribute on the accident minimum, by the day in part of a month.
    AjustesBases aprendiz;
    aprendiz.Aprendiz = true;
    DatosBasesCotizacion veinte = MesCompleto(2000);
    // Only D changes. The minimum is prorated before rounding, 1100 × 20 / 30 = 733.33; rounding
    // the day first would give 36.67 × 20 = 733.40. Pay of 2000 plays no part, and the cents
    // survive although whole-unit rounding is on.
    veinte.D = 20;
    r = CotizacionNomina::Bases(veinte, aprendiz);
    EXPECT_DOUBLE_EQ(r.BaseTarifa, 733.33);
    EXPECT_DOUBLE_EQ(r.BaseATEP, 733.33);
    EXPECT_DOUBLE_EQ(CotizacionNomina::BaseAT(veinte, aprendiz).BaseATNormalizada, 733.33);
    EXPECT_EQ(CotizacionNomina::Bases(MesCompleto(2000), aprendiz).BaseTarifa, 1100);
}

TEST(CotizacionNominaRules, UnpaidDaysRaiseTheAccidentBase)
{
    // A monthly contributor's day is 1100 / 30, rounded to 36.67 before it is multiplied by the
    // unpaid days.
    EXPECT_DOUBLE_EQ(CotizacionNomina::AjusteNoRetribuidos(QStringLiteral("Mensual"), 3, 1100, 2025, 4, 2),
                     3 * 36.67);
    EXPECT_DOUBLE_EQ(CotizacionNomina::AjusteNoRetribuidos(QStringLiteral("Diaria"), 3, 1100, 2025, 4, 2),
                     3 * 35.48);
    // A whole month unpaid is the minimum itself.
    EXPECT_DOUBLE_EQ(CotizacionNomina::AjusteNoRetribuidos(QStringLiteral("Diaria"), 30, 1100, 2025, 4, 2), 1100);
    // Adding up days would give 31 × 35.48 = 1099.88, so a full month has to return the minimum
    // directly.
    EXPECT_DOUBLE_EQ(CotizacionNomina::AjusteNoRetribuidos(QStringLiteral("Diaria"), 31, 1100, 2025, 3, 2), 1100);

    DatosBasesCotizacion x = MesCompleto(2500);
    // 27 days registered less 3 unpaid leave the 24 in P; keep the three figures consistent when
    // changing one.
    x.Alta = 27;
    x.NoRetribuidos = 3;
    x.P = 24;
    AjustesBases a;
    const double ajuste = 3 * 36.67;
    // The adjustment of 110.01 is added with its cents, giving 2610.01. Clave4230 suppresses it,
    // leaving the plain 2500 below.
    EXPECT_DOUBLE_EQ(CotizacionNomina::BaseAT(x, a).BaseATEP, 2500 + ajuste);
    a.Clave4230 = true;
    EXPECT_DOUBLE_EQ(CotizacionNomina::BaseAT(x, a).BaseATEP, 2500);
}

TEST(CotizacionNominaRules, SolidarityTranchesSplitTheExcessAtTenAndFiftyPerCent)
{
    // With a base of 5000 the boundaries fall at 5500 and 7500. Each tranche holds only its own
    // slice, so E = 8000 splits into 500, 2000 and 500.
    struct Caso {
        double E;
        double base1, base2, base3;
    } const casos[] = {
        {5000, 0, 0, 0},         // nothing above the base
        {5500, 500, 0, 0},       // on the first boundary: the first tranche only
        {5500.01, 500, 0.01, 0}, // just over it
        {7500, 500, 2000, 0},    // on the second boundary
        {8000, 500, 2000, 500},
    };
    for (const Caso& c : casos) {
        const TramosSolidaridadNomina t = CotizacionNomina::TramosSolidaridad(c.E, 5000, 1, 2, 3, 2);
        // Subtractions such as 5500.01 − 5500 leave a binary residue, so these compare within a
        // tolerance.
        EXPECT_NEAR(t.Base1, c.base1, 1e-9) << c.E;
        EXPECT_NEAR(t.Base2, c.base2, 1e-9) << c.E;
        EXPECT_NEAR(t.Base3, c.base3, 1e-9) << c.E;
    }
    const TramosSolidaridadNomina t = CotizacionNomina::TramosSolidaridad(8000, 5000, 1, 2, 3, 2);
    // The rates 1, 2 and 3 are percentages, each applied to its own tranche: 500 × 1% = 5, 2000 ×
    // 2% = 40 and 500 × 3% = 15.
    EXPECT_DOUBLE_EQ(t.Importe1, 5);
    EXPECT_DOUBLE_EQ(t.Importe2, 40);
    EXPECT_DOUBLE_EQ(t.Importe3, 15);
    // The boundaries are rounded with the payslip.
    EXPECT_DOUBLE_EQ(CotizacionNomina::LimiteSolidaridad1(1000.05, 2), 1100.06);
    // The added tenth is what gets rounded, not the sum: 100.005 becomes 100 at zero decimals, and
    // the base keeps its own .05. At two decimals it becomes 100.01, hence 1100.06.
    EXPECT_DOUBLE_EQ(CotizacionNomina::LimiteSolidaridad1(1000.05, 0), 1100.05);
}

TEST(CotizacionNominaRules, WorkerQuotasRoundOneByOneAndAfterTheirBonus)
{
    // 15.50 + 2.00 + 1.00, where the rates' sum would give 18.51.
    EXPECT_DOUBLE_EQ(CotizacionNomina::DeduccionATEP(1000.3, 1.55, 0.2, 0.1, 2), 18.5);
    EXPECT_DOUBLE_EQ(CotizacionNomina::CuotaBonificada(1.55, 0, 2), 1.55);
    // The bonus is a percentage off the quota: half of 1.55 is 0.775, which rounds up to 0.78.
    EXPECT_DOUBLE_EQ(CotizacionNomina::CuotaBonificada(1.55, 50, 2), 0.78);
    EXPECT_DOUBLE_EQ(CotizacionNomina::CuotaBonificada(1.55, 100, 2), 0);
}

TEST(CotizacionNominaRules, TheFooterSumsEachLineIntoWhatItTakesPartIn)
{
    // The flags run in the order pay total, accidents, income tax, in kind. The accident flag
    // takes HEE or HENE as well as SI or NO.
    const auto linea = [](double importe, const char* ss, const char* at, const char* irpf, const char* especie) {
        return LineaPie{importe, QString::fromUtf8(ss), QString::fromUtf8(at), QString::fromUtf8(irpf),
                        QString::fromUtf8(especie)};
    };
    const SumasPie s = CotizacionNomina::SumarLineasPie({
        linea(1000, "SI", "SI", "SI", "NO"),
        linea(100, "SI", "HEE", "SI", "NO"),
        linea(50, "SI", "HENE", "NO", "NO"),
        linea(30, "NO", "NO", "SI", "SI"),
        linea(-20, "SI", "", "", ""),  // a line whose flags were never written counts only where it says SI
    });
    // 1000 + 100 + 50 − 20; the 30 is left out because its first flag is NO.
    EXPECT_DOUBLE_EQ(s.RemuneracionTotal, 1130);
    // HEE and HENE lines count here as well as in their own sums: 1000 + 100 + 50. The −20 has a
    // blank flag and stays out.
    EXPECT_DOUBLE_EQ(s.BaseATEP, 1150);
    EXPECT_DOUBLE_EQ(s.BaseHEE, 100);
    EXPECT_DOUBLE_EQ(s.BaseHENE, 50);
    // The same total as the pay, but from different lines: 1000 + 100 + 30.
    EXPECT_DOUBLE_EQ(s.BaseIRPF, 1130);
    EXPECT_DOUBLE_EQ(s.BaseEspecie, 30);
    EXPECT_DOUBLE_EQ(CotizacionNomina::SumarLineasPie({}).BaseATEP, 0);
}
