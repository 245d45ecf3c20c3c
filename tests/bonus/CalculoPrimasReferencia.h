#pragma once
// The bonus calculation written the plain way, for comparison with the unit:
// the operator's whole bono history read again for every bono and walked
// backwards, the bonus table read again for every look-up, every bono
// written by its own UPDATE. Quadratic, and meant to be: it is the yardstick
// of the tests and of the benchmark.
#include "bonus/CalculoPrimas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <cmath>
#include <optional>

namespace bonustest {

class CalculoPrimasReferencia {
public:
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
            const db::Result bonos = c.exec(QString("SELECT * FROM BONO WHERE CodigoOperario = %1 AND %2 ORDER BY "
                                                    "CodigoOperario, Fecha, Hora, NumeroBono")
                                                .arg(codigo)
                                                .arg(cond));
            primero = true;
            for (int k = 0; k < bonos.rows.size(); ++k)
                CalcularBono(codigo, categoria, bonos, k, k + 1, o.InicializarAcumulados);
        }
    }

private:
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
    double actividadPorAhorro(int categoria, double s)
    {
        const db::Result t = tprima(categoria);
        double r = 0;
        for (int i = int(t.rows.size()) - 1; i >= 0; --i)
            if (num(t, i, u"PorcentajeAhorro") <= std::fabs(s)) {
                r = s < 0 ? 200 - num(t, i, u"Actividad") : num(t, i, u"Actividad");
                break;
            }
        if (r == 0)
            r = t.rows.isEmpty() ? 0 : num(t, 0, u"Actividad");
        return r;
    }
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
        const db::Result aux = c.exec(
            QString("SELECT * FROM BONO WHERE CodigoOperario = %1 ORDER BY CodigoOperario, Fecha, Hora, NumeroBono")
                .arg(codigo));
        int pos = -1;
        for (int i = 0; i < aux.rows.size(); ++i)
            if (aux.value(i, u"NumeroBono").toInt() == numeroBono)
                pos = i;
        if (pos < 0)
            return;
        if (primero) {
            puntosAc = importeAc = tiempoAc = 0;
            if (!inicializar && pos > 0) {
                puntosAc = num(aux, pos - 1, u"PuntosAcumulados");
                importeAc = num(aux, pos - 1, u"ImporteAcumulado");
                tiempoAc = num(aux, pos - 1, u"TiempoAcumulado");
            }
            primero = false;
        }
        int n = 0;
        if (p.Modo == ModoActividadMovil::Bonos) {
            n = p.NumeroBonosActMovil;
        } else {
            int dias = 0;
            std::optional<double> ultima;
            for (int i = pos; i >= 0; --i) {
                if (aPrima(aux, i) && (!ultima || dia(aux, i) != *ultima))
                    ++dias;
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
                const long double f = p.FactorCorrectorAhorro;
                long double e = 0;
                bool ok = true;
                if (porHora) {
                    ok = p.ActividadStandard != 0;
                    if (ok) {
                        const long double den = (long double)p.ActividadMinima / p.ActividadStandard * tp;
                        ok = den != 0;
                        if (ok)
                            e = f * q / den;
                    }
                } else if (q != 0) {
                    e = (long double)q * f * tp;
                } else {
                    e = f * tp;
                }
                double s = 0;
                if (ok && t != 0)
                    s = double((long double)ValorFinito(double((e - t) / t), 0) * 100);
                act = actividadPorAhorro(categoria, s);
            }
            act = RedondearDecimales(act, p.DecimalesActividad);
            puntos = Redondear((long double)t * act);
            sp += puntos;
            sh += t;
        } else {
            act = num(bonos, k, u"Actividad");
        }
        const double movil = RedondearDecimales(sh == 0 ? act : sp / sh, p.DecimalesActividad);
        const QString tipo = bonos.value(k, u"TipoTrabajo").toString();
        double a = 0;
        bool conImporte = true;
        if (esAPrima)
            a = inicializar && contadorNBono <= n && p.IniciarActMovilAcumulados ? act : movil;
        else if (act != 0)
            a = act;
        else {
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
        puntosAc += puntos;
        importeAc += importe;
        tiempoAc += t;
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
