/*
 * Works out a payslip's contribution bases, their limits and the quotas charged on them, using
 * only the arguments given, so no state passes between calls. The limit methods give the maxima
 * and minima, and SeleccionBase sets the month's pay against them or normalises it. Bases and
 * BaseAT then add leave, unpaid days and, in Bases, overtime to that choice, cap the result and
 * round it. The Marca flag travels with a chosen base, and once set it keeps the later rounding to
 * whole units away from it.
 */
#include "payroll/CotizacionNomina.h"

#include "genew/helpers/Valores.h"

#include <algorithm>
#include <cmath>

// ================================================================ rounding

int CotizacionNomina::DecimalesNomina(TDateTime MesNomina, double FechaCambioEuro)
{
    // The changeover must lie strictly before the payroll month; a date equal to MesNomina still
    // gives whole units.
    return FechaCambioEuro != 0 && FechaCambioEuro < MesNomina.value() ? 2 : 0;
}

double CotizacionNomina::RedondeoNomina(double Valor, int Decimales) { return RedondearDecimales(Valor, Decimales); }

double CotizacionNomina::RedondeoUnidadDeEuro(double Valor)
{
    // Exactly one half goes down: 10.5 gives 10 and 10.51 gives 11.
    const double entero = std::trunc(Valor);
    return Valor - entero > 0.5 ? entero + 1 : entero;
}

double CotizacionNomina::ImporteCuota(double Cuota, double Base, int Decimales)
{
    return RedondeoNomina(Base * Cuota / 100, Decimales);
}

double CotizacionNomina::CuotaBonificada(double Cuota, double PorcentajeBonificacion, int Decimales)
{
    // The quota itself serves as the base and the unbonused share as the rate: a quota of 200 with
    // a bonus of 40 gives 60 % of 200, so 120. Without a bonus the quota returns unrounded.
    return PorcentajeBonificacion != 0 ? ImporteCuota(100 - PorcentajeBonificacion, Cuota, Decimales) : Cuota;
}

double CotizacionNomina::DeduccionATEP(double Base, double TipoDesempleo, double TipoFogasa, double TipoFP,
                                       int Decimales)
{
    // Rounding each quota before adding keeps the total equal to the sum of the three amounts;
    // rounding the sum once could differ by a cent.
    return ImporteCuota(TipoDesempleo, Base, Decimales) + ImporteCuota(TipoFogasa, Base, Decimales) +
           ImporteCuota(TipoFP, Base, Decimales);
}

// ================================================================== limits

double CotizacionNomina::LimiteGrupo(double v, int Grupo, const QString& TipoCotizacion, int DecimalesMoneda)
{
    // Any type other than "Mensual" takes the daily unit. A group 1 limit of 3000 becomes 100 a
    // day, and a group 8 limit of 50 a day becomes 1500 a month.
    const bool mensual = TipoCotizacion == QLatin1String("Mensual");
    if (Grupo >= 1 && Grupo <= 7)
        return mensual ? v : RedondearDecimales(v / 30, DecimalesMoneda);
    if (Grupo >= 8 && Grupo <= 11)
        return mensual ? v * 30 : v;
    return 0;
}

double CotizacionNomina::Maximo(double LimiteGrupo, double MaximoPropio, const QString& TipoCotizacion)
{
    double r = LimiteGrupo;
    if (MaximoPropio != 0)
        r = MaximoPropio;
    // Tested last so that it also overrides an own maximum.
    if (TipoCotizacion == QLatin1String("Autonomo"))
        r = 0;
    return r;
}

double CotizacionNomina::Minimo(double LimiteGrupo, double MinimoPropio, double PorcentajeReduccionJornada,
                                const QString& TipoCotizacion, int DecimalesMoneda)
{
    double r = LimiteGrupo;
    if (MinimoPropio != 0) {
        // An own minimum is taken as a monthly amount and is not lowered by the shortened day;
        // only the group's limit is.
        r = TipoCotizacion == QLatin1String("Diaria") ? MinimoPropio / 30 : MinimoPropio;
    } else {
        // A group limit of 1000 with a reduction of 25 gives 750. Without a reduction the limit
        // passes through unrounded.
        const double p = 100 - PorcentajeReduccionJornada;
        if (p < 100)
            r = RedondearDecimales(r * p / 100, DecimalesMoneda);
    }
    if (TipoCotizacion == QLatin1String("Autonomo"))
        r = 0;
    return r;
}

double CotizacionNomina::TopeMaximo(const TopesEmpleado& t)
{
    double r = 0;
    if (!t.Encontrado)
        return r;
    // Any other TipoOperario leaves 0, which only the employee's own limit can then replace.
    if (t.TipoOperario == QLatin1String("Mayor 18"))
        r = t.BaseMas18;
    else if (t.TipoOperario == QLatin1String("Menor 18"))
        r = t.BaseMenos18;
    if (t.Propio != 0)
        r = t.Propio;
    if (t.TipoCotizacion == QLatin1String("Autonomo"))
        r = 0;
    return r;
}

double CotizacionNomina::TopeMinimo(const TopesEmpleado& t, double MinimoATEP, double PorcentajeReduccionJornada,
                                    int DecimalesMoneda, int DecimalesNomina)
{
    double r = 0;
    if (t.Encontrado) {
        if (t.TipoOperario == QLatin1String("Mayor 18"))
            r = t.BaseMas18;
        else if (t.TipoOperario == QLatin1String("Menor 18"))
            r = RedondearDecimales(t.BaseMenos18, DecimalesMoneda);
        if (t.Propio != 0)
            r = t.Propio;
        if (t.TipoCotizacion == QLatin1String("Autonomo"))
            r = 0;
    }
    // Without a limit of his own, the employee's shortened day lowers it.
    if (MinimoATEP == 0) {
        // MinimoATEP decides this step, not t.Propio, and it also runs when no record was found,
        // where r is 0 and stays 0.
        const double p = 100 - PorcentajeReduccionJornada;
        if (p < 100)
            r = RedondeoNomina(r * p / 100, DecimalesNomina);
    }
    return r;
}

// =================================================================== bases

double CotizacionNomina::Normalizacion(double Base, double Multiplo)
{
    // A multiple of 0 would divide by zero: the base stays as it is.
    return Multiplo == 0 ? Base : Multiplo * Redondear((Base - 1) / Multiplo);
}

// Chooses between the upper limit, the lower limit and the normalised pay. For a daily contributor
// the result is an amount per day, otherwise one for the month, and callers must convert it
// accordingly. The upper limit is tested before the lower one, so it wins if the two ever cross.
BaseElegida CotizacionNomina::SeleccionBase(Variante variante, const DatosBasesCotizacion& x, double Multiplo,
                                            int DecimalesMoneda)
{
    const auto R = [DecimalesMoneda](double y) { return RedondearDecimales(y, DecimalesMoneda); };
    BaseElegida r;
    const auto normalizar = [&](double base) {
        r.Base = Normalizacion(base, Multiplo);
        // With a multiple of 0 the base is just the pay, so it stays unmarked and may still be
        // rounded to whole units later.
        if (Multiplo != 0)
            r.Marca = true;
        return r;
    };
    const auto poner = [&](double s) {
        r.Base = s;
        r.Marca = true;
        return r;
    };
    double w = x.W;
    if (x.Alta == 0)
        return r;
    // The pay becomes a daily mean here. No days or no paid days gives 0, which avoids the
    // division and returns the empty, unmarked choice.
    if (x.Diaria)
        w = x.D == 0 || x.P == 0 ? 0 : w / x.P;
    if (w == 0)
        return r;
    const bool cc = variante == Variante::CC;
    if (x.Diaria) {
        // Max and Min are already daily amounts for these contributors, while TMax and TMin are
        // monthly and need the thirtieth.
        const double u = cc ? x.Max : R(x.TMax / 30), l = cc ? x.Min : R(x.TMin / 30);
        if (u <= w)
            return poner(u);
        if (l >= w)
            return poner(l);
        return normalizar(w);
    }
    if ((x.Alta == 30 || x.Alta == 31) && x.NoRetribuidos == 0) {
        if (cc) {
            if (x.HorasMes == 0 && x.Max <= w)
                return poner(x.Max);
            // Catches pay just under Max when the daily limit was rounded down: with two decimals
            // a Max of 1000 gives 33.33 a day and 999.90 for 30 days, so pay of 999.95 becomes
            // 999.90.
            if (x.HorasMes == 0 && x.Red != QLatin1String("NO") && w >= x.Alta * R(x.Max / 30))
                return poner(x.Alta * R(x.Max / 30));
            // The minimum follows the days of the month: a Min of 900 is 30 a day, hence 930 for
            // 31 days.
            if (w <= x.Alta * R(x.Min / 30))
                return poner(x.Alta * R(x.Min / 30));
            return normalizar(w);
        }
        if (x.TMax <= w)
            return poner(x.TMax);
        // Rounded once after multiplying, unlike the common-contingency limits above, which round
        // the daily amount first.
        if (R(x.Alta * x.TMin / 30) >= w)
            return poner(R(x.Alta * x.TMin / 30));
        return normalizar(w);
    }
    // A part month compares the mean pay per paid day with daily limits, then multiplies the limit
    // by the paid days. Pay of 1500 over 10 days is 150 a day; against a limit of 100 the base
    // becomes 1000.
    const double m = x.P != 0 ? w / x.P : 0;
    const double u = cc ? R(x.Max / 30) : R(x.TMax / 30), l = cc ? R(x.Min / 30) : R(x.TMin / 30);
    if (variante == Variante::ATN) {
        if (m >= u)
            return poner(x.P * u);
        if (m <= l)
            return poner(x.P * l);
        return normalizar(w);
    }
    if ((x.HorasMes != 0 || x.Red == QLatin1String("NO")) && m >= u)
        return poner(x.P * u);
    // Here the working share lowers the upper limit: 100 a day at a share of 0.5 over 10 days
    // gives 500. The minimum below is not scaled.
    if (x.HorasMes == 0 && x.Red != QLatin1String("NO") && m >= u * x.F)
        return poner(x.P * u * x.F);
    if (m <= l)
        return poner(x.P * l);
    return normalizar(w);
}

double CotizacionNomina::AjusteNoRetribuidos(const QString& Tipo, double NoRetribuidos, double TMin, int Ano, int Mes,
                                             int DecimalesMoneda)
{
    if (Tipo == QLatin1String("Mensual"))
        return NoRetribuidos * RedondearDecimales(TMin / 30, DecimalesMoneda);
    const int dias = DaysInAMonth(Ano, Mes);
    // A whole unpaid month of 30 or 31 days counts as the full minimum; otherwise each day is a
    // thirty-first. With a TMin of 930, 10 days give 300, against 310 for a monthly contributor.
    if ((dias == 31 && NoRetribuidos == 31) || (dias == 30 && NoRetribuidos == 30))
        return TMin;
    return NoRetribuidos * RedondearDecimales(TMin / 31, DecimalesMoneda);
}

namespace {

// The accident base of the chosen one: a daily contributor's is the day's
// times the paid days (thirty for a full February a limit decided).
double BaseATDeElegida(const DatosBasesCotizacion& x, const BaseElegida& e)
{
    if (x.Alta == 0)
        return 0;
    // A daily choice of 50 with 20 paid days gives 1000; a marked one in a February of 28 days
    // gives 1500.
    return !x.Diaria ? e.Base : (x.Mes == 2 && x.Alta >= 28 && e.Marca ? e.Base * 30 : x.P * e.Base);
}

}  // namespace

// Builds the total and the worker's own base, first for common contingencies and then for
// accidents. The order matters: additions come before the caps, rounding skips marked bases, and
// the accident caps follow the rounding because rounding up could pass them.
BasesCotizacion CotizacionNomina::Bases(const DatosBasesCotizacion& x, const AjustesBases& a)
{
    const auto R = [&a](double y) { return RedondearDecimales(y, a.DecimalesMoneda); };
    const double bajaCC = a.BaseBajaCC, bajaAT = a.BaseBajaAT, mat = a.BaseILTMaternidad,
                 matParcial = a.BaseILTMaternidadParcial, regAT = a.BaseRegulacionAT;

    // Common contingencies.
    const BaseElegida eleccionCC = SeleccionBase(Variante::CC, x, a.Multiplo, a.DecimalesMoneda);
    bool marcaCC = eleccionCC.Marca;
    double s = eleccionCC.Base;
    // Unpaid days contribute at the daily minimum, reduced by the working share.
    const double nr = RedondeoNomina(x.NoRetribuidos * (x.Diaria ? x.Min : R(x.Min / 30)) * x.F, a.DecimalesNomina);
    double bt, bto;
    if (!x.Diaria) {
        bt = bajaCC + s + nr;
        bto = s + nr;
        if (bt >= x.Max) {
            bt = x.Max;
            marcaCC = true;
        }
        if (bto >= x.Max) {
            bto = x.Max;
            marcaCC = true;
        }
        if (bto < 0)
            bto = 0;
    } else {
        bt = x.P * s;
        // Only the paid part is held to the share of TMax for the D days; the leave base and the
        // unpaid days are added afterwards.
        const double t = R(x.TMax / 30 * x.D);
        if (bt >= t) {
            bt = t;
            marcaCC = true;
        }
        bt = bajaCC + bt + nr;
        bto = std::max(0.0, bt - nr - mat - matParcial);
    }
    {
        const double t = R(x.TMax / 30 * x.D);
        if (bto >= t) {
            bt = t;
            marcaCC = true;
        }
        // The worker's base is derived afresh from bt, so the value computed above only decides
        // whether bt is cut to t. When the accident leave equals the maternity base, both 0
        // included, the common leave is taken off instead: 1500 with a common leave of 300 leaves
        // 1200.
        bto = bt - nr - matParcial - (bajaAT != mat ? mat : bajaCC);
        if (bto < 0)
            bto = 0;
        if (bto >= x.TMax) {
            bto = x.TMax;
            marcaCC = true;
        }
    }
    if (a.Aprendiz) {
        // Apprentices contribute on the minimum whatever they earn: a TMin of 900 over 20 days
        // gives 600. The mark keeps it from being rounded.
        bt = x.D < 30 ? R(x.TMin / 30 * x.D) : x.TMin;
        bto = bt;
        marcaCC = true;
    }
    const bool conRegulacion = (a.PorcentajeReduccionJornada == 0 && !a.FijoDiscontinuo) || regAT == 0;
    if (conRegulacion) {
        // The regularisation base uses up part of the maximum: with a TMax of 4000 and 500
        // regularised, a base of 3800 falls to 3500.
        if (x.TMax < regAT + bt)
            bt = x.TMax - regAT;
        if (x.TMax < regAT + bto)
            bto = x.TMax - regAT;
    } else {
        bt = std::min(bt, x.TMax);
        bto = std::min(bto, x.TMax);
    }

    // Accidents and occupational diseases.
    const BaseElegida eleccionAT = SeleccionBase(Variante::AT, x, a.Multiplo, a.DecimalesMoneda);
    bool marcaAT = eleccionAT.Marca;
    double batep = BaseATDeElegida(x, eleccionAT);
    const double b = AjusteNoRetribuidos(x.Tipo, x.NoRetribuidos, x.TMin, x.Ano, x.Mes, a.DecimalesMoneda);
    batep += bajaAT + a.BaseHEE + a.BaseHENE;
    if (!a.Clave4230)
        batep += b;
    {
        const double t = R(x.TMax / 30 * x.D);
        if (batep >= t) {
            batep = t;
            marcaAT = true;
        }
    }
    // The unpaid-day amount is taken off only where it was added above.
    double batepo = batep - mat - matParcial - (a.Clave4230 ? 0 : b);

    // Rounding to whole units of the bases no limit decided.
    if (x.Alta == 0)
        marcaCC = marcaAT = true;
    if (a.RedondeoBases) {
        const auto redondear = [](double& y) { y = RedondearDecimales(y, 0); };
        if (!marcaCC) {
            for (double* y : {&bt, &bto}) {
                // A base that equals a limit keeps its decimals even when unmarked. For daily
                // contributors the limits are first multiplied by the registered days.
                if (!x.Diaria ? !EsCero(*y - x.Max) && !EsCero(*y - x.Min)
                              : *y != x.Alta * x.Min && *y != x.Alta * x.Max)
                    redondear(*y);
            }
        }
        if (!marcaAT) {
            for (double* y : {&batep, &batepo})
                if (!EsCero(*y - x.TMax) && !EsCero(*y - x.TMin))
                    redondear(*y);
        }
    }
    if (conRegulacion) {
        if (x.TMax < regAT + batep)
            batep = x.TMax - regAT;
        if (x.TMax < regAT + batepo)
            batepo = x.TMax - regAT;
    } else {
        batep = std::min(batep, x.TMax * x.F);
        batepo = std::min(batepo, x.TMax * x.F);
    }
    if (a.Aprendiz) {
        // Placed after the accident caps, so neither the regularisation nor the working share
        // lowers this minimum.
        batep = x.D < 30 ? R(x.TMin / 30 * x.D) : x.TMin;
        batepo = batep;
    }
    return {bt, bto, batep, batepo, eleccionAT.Base};
}

// Works like the accident half of Bases but with the ATN variant and without overtime. Only batn
// is rounded and held to the regularisation limit; the total and the worker's base return as they
// were before that.
BaseATNormalizada CotizacionNomina::BaseAT(const DatosBasesCotizacion& x, const AjustesBases& a)
{
    const auto R = [&a](double y) { return RedondearDecimales(y, a.DecimalesMoneda); };
    const BaseElegida eleccion = SeleccionBase(Variante::ATN, x, a.Multiplo, a.DecimalesMoneda);
    bool marca = eleccion.Marca;
    double batep = BaseATDeElegida(x, eleccion);
    const double b = AjusteNoRetribuidos(x.Tipo, x.NoRetribuidos, x.TMin, x.Ano, x.Mes, a.DecimalesMoneda);
    batep += a.BaseBajaAT;
    if (!a.Clave4230)
        batep += b;
    const double t = R(x.TMax / 30 * x.D);
    if (batep >= t)
        batep = t;
    const double batepo = batep - a.BaseILTMaternidad - a.BaseILTMaternidadParcial - b;
    double batn = batep;
    if (x.Alta == 0)
        marca = true;
    if (a.RedondeoBases && !marca && batep != x.TMax && batep != x.TMin)
        batn = RedondearDecimales(batep, 0);
    if (a.FijoDiscontinuo && a.BaseRegulacionAT != 0)
        batn = std::min(batn, x.TMax * x.F);
    else if (x.TMax < batn + a.BaseRegulacionAT)
        batn = x.TMax - a.BaseRegulacionAT;
    if (a.Aprendiz)
        batn = x.D < 30 ? R(x.TMin / 30 * x.D) : x.TMin;
    return {batep, batepo, batn, eleccion.Base};
}

SumasPie CotizacionNomina::SumarLineasPie(const std::vector<LineaPie>& Lineas)
{
    SumasPie r;
    for (const LineaPie& l : Lineas) {
        const QString& at = l.IntervieneAT;
        if (l.IntervieneSS == QLatin1String("SI"))
            r.RemuneracionTotal += l.Importe;
        // Overtime enters the accident sum and its own sum: a line of 100 marked "HEE" adds 100 to
        // BaseATEP and to BaseHEE.
        if (at == QLatin1String("SI") || at == QLatin1String("HEE") || at == QLatin1String("HENE"))
            r.BaseATEP += l.Importe;
        if (at == QLatin1String("HEE"))
            r.BaseHEE += l.Importe;
        if (at == QLatin1String("HENE"))
            r.BaseHENE += l.Importe;
        if (l.IntervieneIRPF == QLatin1String("SI"))
            r.BaseIRPF += l.Importe;
        if (l.RetribucionEspecie == QLatin1String("SI"))
            r.BaseEspecie += l.Importe;
    }
    return r;
}

// ============================================================== solidarity

double CotizacionNomina::LimiteSolidaridad1(double C, int Decimales) { return C + RedondeoNomina(C * 10 / 100, Decimales); }

double CotizacionNomina::LimiteSolidaridad2(double C, int Decimales) { return C + RedondeoNomina(C * 50 / 100, Decimales); }

TramosSolidaridadNomina CotizacionNomina::TramosSolidaridad(double E, double C, double Tipo1, double Tipo2,
                                                            double Tipo3, int Decimales)
{
    TramosSolidaridadNomina t;
    // A total equal to C owes nothing, and all tranches stay 0.
    if (!(E > C))
        return t;
    const double l1 = LimiteSolidaridad1(C, Decimales);
    const double l2 = LimiteSolidaridad2(C, Decimales);
    // Each tranche holds only the part between its limits. With C 5000 and E 8000 the limits are
    // 5500 and 7500, so the bases are 500, 2000 and 500.
    t.Base1 = E <= l1 ? E - C : l1 - C;
    t.Importe1 = RedondeoNomina(t.Base1 * Tipo1 / 100, Decimales);
    if (E > l1) {
        t.Base2 = E <= l2 ? E - l1 : l2 - l1;
        t.Importe2 = RedondeoNomina(t.Base2 * Tipo2 / 100, Decimales);
    }
    if (E > l2) {
        t.Base3 = E - l2;
        t.Importe3 = RedondeoNomina(t.Base3 * Tipo3 / 100, Decimales);
    }
    return t;
}
