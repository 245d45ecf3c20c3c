/*
 * Recalculates activity, moving activity, points, amount and running totals for the bonos of a
 * range of operators and dates, and stores them. Ejecutar takes the operators by code and passes
 * their bonos to CalcularBono in date, time and number order. That order matters: each call reads
 * back the points stored by earlier calls, and the running totals pass from call to call in
 * members. Fraccion serves the PIC savings, while points and amounts are worked out in floating
 * point.
 */
#pragma once
// The bonus calculation written the plain way, for comparison with the unit:
// the operator's whole bono history read again for every bono and walked
// backwards, the bonus table read again for every look-up, every bono
// written by its own UPDATE. Quadratic, and meant to be: it is the yardstick
// of the tests and of the benchmark. The band of a PIC savings is chosen in
// exact fractions of the stored decimals, so that it cannot share a rounding
// slip with the program.
#include "bonus/CalculoPrimas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace bonustest {

// An exact fraction of 128-bit integers; an overflow throws.
struct Fraccion {
    // The denominator stays positive and the fraction reduced, because results pass through de;
    // operator<= relies on the sign.
    __int128 n = 0, d = 1;

    // Euclid's algorithm. With a zero numerator it returns the denominator, so de reduces zero to
    // 0/1.
    static __int128 mcd(__int128 a, __int128 b)
    {
        if (a < 0)
            a = -a;
        while (b != 0)
            a = std::exchange(b, a % b);
        return a < 0 ? -a : a;
    }
    static __int128 mul(__int128 a, __int128 b)
    {
        __int128 r;
        if (__builtin_mul_overflow(a, b, &r))
            throw std::overflow_error("fraction overflow");
        return r;
    }
    // The operators build their results here, so a negative divisor has its sign moved to the
    // numerator: (1/2) / (-3/4) gives 4/-6, then -2/3. Dividing by a zero fraction arrives as d ==
    // 0 and throws.
    static Fraccion de(__int128 n, __int128 d)
    {
        if (d == 0)
            throw std::domain_error("division by zero");
        if (d < 0)
            n = -n, d = -d;
        const __int128 g = mcd(n, d);
        return g > 1 ? Fraccion{n / g, d / g} : Fraccion{n, d};
    }
    // A stored value as the decimal of at most 8 places it holds.
    static Fraccion decimal(double v) { return de(__int128(std::llround(v * 1e8)), 100000000); }
    static Fraccion entero(long long v) { return {v, 1}; }

    friend Fraccion operator+(Fraccion a, Fraccion b) { return de(mul(a.n, b.d) + mul(b.n, a.d), mul(a.d, b.d)); }
    friend Fraccion operator-(Fraccion a, Fraccion b) { return de(mul(a.n, b.d) - mul(b.n, a.d), mul(a.d, b.d)); }
    friend Fraccion operator*(Fraccion a, Fraccion b) { return de(mul(a.n, b.n), mul(a.d, b.d)); }
    friend Fraccion operator/(Fraccion a, Fraccion b) { return de(mul(a.n, b.d), mul(a.d, b.n)); }
    // Cross-multiplying keeps the comparison exact, and keeps its direction because both
    // denominators are positive.
    friend bool operator<=(Fraccion a, Fraccion b) { return mul(a.n, b.d) <= mul(b.n, a.d); }
    bool negativa() const { return n < 0; }
    bool cero() const { return n == 0; }
    Fraccion absoluta() const { return {n < 0 ? -n : n, d}; }
};

class CalculoPrimasReferencia {
public:
    // The parameters are copied but the connection is held by reference, so it must outlive this
    // object.
    CalculoPrimasReferencia(db::Connection& c, const ParametrosCalculoPrimas& p) : c(c), p(p) {}

    void Ejecutar(const OpcionesCalculoPrimas& o)
    {
        const QString cond = CondicionRangoSQL("Fecha", o.DesdeFecha, o.HastaFecha, "ftDateTime");
        const db::Result ops = c.exec(QString("SELECT * FROM OPERARIO WHERE Codigo >= %1 AND Codigo <= %2 ORDER BY Codigo")
                                          .arg(o.DesdeOperario)
                                          .arg(o.HastaOperario));
        for (int i = 0; i < ops.rows.size(); ++i) {
            const int codigo = ops.value(i, u"Codigo").toInt();
            const int categoria = ops.value(i, u"CodigoCategoria").toInt();
            // Read before any bono of the operator is updated, so the inputs taken from this
            // result are those stored before the run.
            const db::Result bonos = c.exec(QString("SELECT * FROM BONO WHERE CodigoOperario = %1 AND %2 ORDER BY "
                                                    "CodigoOperario, Fecha, Hora, NumeroBono")
                                                .arg(codigo)
                                                .arg(cond));
            // Makes the operator's first bono set the running totals afresh; otherwise they would
            // carry on from the previous operator.
            primero = true;
            for (int k = 0; k < bonos.rows.size(); ++k)
                CalcularBono(codigo, categoria, bonos, k, k + 1, o.InicializarAcumulados);
        }
    }

private:
    // A null field counts as 0, which the guards against division by zero then handle.
    static double num(const db::Result& r, int i, const char16_t* campo)
    {
        const QVariant v = r.value(i, campo);
        return v.isNull() ? 0 : v.toDouble();
    }
    static double dia(const db::Result& r, int i)
    {
        const QVariant v = r.value(i, u"Fecha");
        return v.isNull() ? 0 : TDateTime::fromQDateTime(v.toDateTime()).value();
    }
    static bool aPrima(const db::Result& r, int i) { return r.value(i, u"TipoTrabajo").toString() == "A Prima"; }

    db::Result tprima(int categoria)
    {
        return c.exec(QString("SELECT * FROM TPRIMA WHERE CodigoCategoria = %1 ORDER BY Linea").arg(categoria));
    }
    double actividadPorAhorro(int categoria, const Fraccion& s)
    {
        const db::Result t = tprima(categoria);
        double r = 0;
        for (int i = int(t.rows.size()) - 1; i >= 0; --i)
            if (Fraccion::decimal(num(t, i, u"PorcentajeAhorro")) <= s.absoluta()) {
                r = s.negativa() ? 200 - num(t, i, u"Actividad") : num(t, i, u"Actividad");
                break;
            }
        // Reached when no line matched or the result was 0: the first line then decides, and an
        // empty table gives 0.
        if (r == 0)
            r = t.rows.isEmpty() ? 0 : num(t, 0, u"Actividad");
        // Slower than planned: no more than on time.
        if (s.negativa())
            r = std::min(r, actividadPorAhorro(categoria, Fraccion::entero(0)));
        return r;
    }
    // The last line whose activity is reached sets the price: with 115 at 12 and 125 at 14, an
    // activity of 121.43 pays 12. Below every line it pays 0.
    double importeHora(int categoria, double a)
    {
        const db::Result t = tprima(categoria);
        for (int i = int(t.rows.size()) - 1; i >= 0; --i)
            if (num(t, i, u"Actividad") <= a)
                return num(t, i, u"ImporteHora");
        return 0;
    }

    void CalcularBono(int codigo, int categoria, const db::Result& bonos, int k, int contadorNBono, bool inicializar)
    {
        const int numeroBono = bonos.value(k, u"NumeroBono").toInt();
        // Read without the date range, so the window and the starting totals can reach bonos
        // before it. Reading it again also brings in the points just written for earlier bonos.
        const db::Result aux = c.exec(
            QString("SELECT * FROM BONO WHERE CodigoOperario = %1 ORDER BY CodigoOperario, Fecha, Hora, NumeroBono")
                .arg(codigo));
        int pos = -1;
        for (int i = 0; i < aux.rows.size(); ++i)
            if (aux.value(i, u"NumeroBono").toInt() == numeroBono)
                pos = i;
        if (pos < 0)
            return;
        // Unless the totals are initialised, they continue from the preceding bono of the whole
        // history, even one outside the dates: 1000 stored points plus 500 new ones give 1500.
        if (primero) {
            puntosAc = importeAc = tiempoAc = 0;
            if (!inicializar && pos > 0) {
                puntosAc = num(aux, pos - 1, u"PuntosAcumulados");
                importeAc = num(aux, pos - 1, u"ImporteAcumulado");
                tiempoAc = num(aux, pos - 1, u"TiempoAcumulado");
            }
            primero = false;
        }
        // How many "A Prima" bonos the moving window may hold.
        int n = 0;
        if (p.Modo == ModoActividadMovil::Bonos) {
            n = p.NumeroBonosActMovil;
        } else {
            // Counts the "A Prima" bonos on the latest N dates that have one; other types do not
            // open a day.
            int dias = 0;
            std::optional<double> ultima;
            for (int i = pos; i >= 0; --i) {
                if (aPrima(aux, i) && (!ultima || dia(aux, i) != *ultima))
                    ++dias;
                // Must come before the count: this bono opens day N + 1 and lies outside the
                // window.
                if (dias > p.NumeroBonosActMovil)
                    break;
                if (aPrima(aux, i)) {
                    ultima = dia(aux, i);
                    ++n;
                }
            }
        }
        const bool esAPrima = aPrima(bonos, k);
        double sp = 0, sh = 0;
        // An "A Prima" bono fills one place of its own window, so N = 3 takes two earlier ones;
        // another type takes up to three.
        int contados = esAPrima ? 1 : 0;
        if (n != 0)
            for (int i = pos - 1; i >= 0 && contados < n; --i)
                if (aPrima(aux, i)) {
                    ++contados;
                    sp += num(aux, i, u"Puntos");
                    sh += num(aux, i, u"Tiempo");
                }
        const double tp = num(bonos, k, u"TiempoPrevisto"), t = num(bonos, k, u"Tiempo"),
                     q = num(bonos, k, u"Cantidad");
        const bool porHora = bonos.value(k, u"UnidadTiempo").toString() == "P/Hora";
        double act, puntos = 0;
        if (esAPrima) {
            // Bedaux multiplies the standard activity by expected over actual hours: 0.1 × 50 / 4
            // = 1.25, and 80 becomes 100. A zero divisor gives activity 0.
            if (p.Sistema == SistemaPrimas::Bedaux) {
                long double r = 0;
                bool ok = true;
                if (porHora) {
                    ok = tp != 0 && t != 0;
                    if (ok)
                        r = (long double)q / tp / t;
                } else if (q != 0) {
                    ok = t != 0;
                    if (ok)
                        r = (long double)tp * q / t;
                } else {
                    ok = t != 0;
                    if (ok)
                        r = (long double)tp / t;
                }
                act = ok ? double(p.ActividadStandard * (long double)ValorFinito(double(r), 0)) : 0;
            } else {
                // Every failing step leaves the savings at 0.
                const Fraccion f = Fraccion::decimal(p.FactorCorrectorAhorro), ftp = Fraccion::decimal(tp),
                               ft = Fraccion::decimal(t), fq = Fraccion::decimal(q);
                // Expected hours, left empty when they cannot be worked out. For "P/Hora", 100
                // pieces at 20 an hour with activities 60 and 80 give 100 / (60/80 × 20) = 6.67.
                std::optional<Fraccion> e;
                if (porHora) {
                    if (p.ActividadStandard != 0) {
                        const Fraccion den = Fraccion::decimal(p.ActividadMinima) /
                                             Fraccion::decimal(p.ActividadStandard) * ftp;
                        // A zero rate or minimum activity would make the division throw.
                        if (!den.cero())
                            e = f * fq / den;
                    }
                } else if (!fq.cero()) {
                    e = fq * f * ftp;
                } else {
                    e = f * ftp;
                }
                Fraccion s;
                // Five expected hours done in four are savings of (5 - 4) / 4 × 100 = 25.
                if (e && !ft.cero())
                    s = (*e - ft) / ft * Fraccion::entero(100);
                act = actividadPorAhorro(categoria, s);
            }
            // Rounded before the points are taken: 98.765 becomes 98.77, and 3.25 hours make
            // 321.0025, stored as 321.
            act = RedondearDecimales(act, p.DecimalesActividad);
            puntos = Redondear((long double)t * act);
            // Added from the fresh value, since the history still holds this bono's old points.
            sp += puntos;
            sh += t;
        } else {
            act = num(bonos, k, u"Actividad");
        }
        // Points over hours, so longer bonos weigh more: 850 points in 7 hours give 121.43. With
        // no hours the bono's own activity stands in.
        const double movil = RedondearDecimales(sh == 0 ? act : sp / sh, p.DecimalesActividad);
        const QString tipo = bonos.value(k, u"TipoTrabajo").toString();
        double a = 0;
        bool conImporte = true;
        // The counter covers bonos of every type in the range, so one of another type also uses up
        // a place among the first n.
        if (esAPrima)
            a = inicializar && contadorNBono <= n && p.IniciarActMovilAcumulados ? act : movil;
        else if (act != 0)
            a = act;
        else {
            // A maximum of 0 means no cap. A moving activity of 130 with a maximum of 120 is
            // priced at 120; any other type gets no amount.
            double mx = 0;
            if (tipo == "A No Control")
                mx = p.ActMaxANoControl;
            else if (tipo == "Parada Imputable")
                mx = p.ActMaxParadaImputable;
            else if (tipo == "Parada No Imputable")
                mx = p.ActMaxParadaNoImputable;
            else
                conImporte = false;
            a = mx != 0 && movil > mx ? mx : movil;
        }
        const double importe =
            conImporte ? RedondearDecimales((long double)t * importeHora(categoria, a), p.DecimalesMoneda) : 0;
        // Other work types add no points, but their time and amount still count.
        puntosAc += puntos;
        importeAc += importe;
        tiempoAc += t;
        // Must run before the next bono is calculated, because its window reads Puntos from the
        // table.
        c.exec("UPDATE BONO SET Actividad = ?, ActividadMovil = ?, Puntos = ?, PuntosAcumulados = ?, Importe = ?, "
               "ImporteAcumulado = ?, TiempoAcumulado = ? WHERE NumeroBono = ?",
               {act, movil, puntos, puntosAc, importe, importeAc, tiempoAc, numeroBono});
    }

    db::Connection& c;
    ParametrosCalculoPrimas p;
    bool primero = true;
    double puntosAc = 0, importeAc = 0, tiempoAc = 0;
};

}  // namespace bonustest
