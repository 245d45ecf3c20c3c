// Seniority, the base of one extra pay and the proration of the extra pays
// into the monthly payslip.
#include "payroll/NominasSql.h"
#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/framework/Mensajes.h"

#include <memory>

using namespace nominas;

namespace {
// These types are paid by the unit, so the callers multiply a price by DiasPE and need no divisor.
// The match is exact, accents and capitals included: a type spelled otherwise falls through to the
// other branches.
bool PorUnidad(const QString& t)
{
    static const QStringList tipos = {QStringLiteral("Día Natural"),    QStringLiteral("Día Laboral"),
                                      QStringLiteral("Día Trabajado"),  QStringLiteral("Día Festivo"),
                                      QStringLiteral("Día Vacaciones"), QStringLiteral("Horas"),
                                      QStringLiteral("Variable")};
    return tipos.contains(t);
}

// The parameter holding the days a monthly amount is divided by for extra
// pays; empty for the types that have none.
QString DivisorMensual(const QString& t)
{
    if (t == QLatin1String("Mes Natural"))
        return QStringLiteral("DiasNaturalesPE");
    if (t == QLatin1String("Mes Laboral"))
        return QStringLiteral("DiasLaborablesPE");
    if (t == QLatin1String("Mes Trabajado"))
        return QStringLiteral("DiasTrabajadosPE");
    if (t == QLatin1String("Mes Vacaciones"))
        return QStringLiteral("DiasVacacionesPE");
    // "Mes Festivo" also ends here, since it has no divisor; a caller that wants to treat it as
    // monthly has to test it by name, as CalcularBasePagas does for lines of origin A.
    return QString();
}

// Other steps write the same tables through direct SQL, so a table that is already open is
// refreshed before its rows are looked up. The refresh works on the shared table component, not on
// a private copy.
void ReleerPagas(TQZLTable* t)
{
    if (!t->Active())
        ModuloDatos->AbrirEIniciarTablaOK(t);
    else
        t->Refresh();
}

// The concept of a category or of an employee a payslip line refers to.
struct Concepto {
    // The defaults matter: a concept that is not found keeps zero amounts and an empty flag, so it
    // adds neither base nor seniority where its amounts are used.
    bool Existe = false;
    double Importe = 0, BaseAntiguedad = 0;
    QString IntervieneAntiguedad;
};

// Moves the cursor of the shared table to the concept and copies out what the calculation needs,
// so the next line can look up another concept without disturbing this one.
Concepto LeerConcepto(TQZLTable* t, const QVariantList& clave)
{
    Concepto c;
    // A range left on the table by an earlier step would hide the keys outside it, and FindKey
    // would miss concepts that exist.
    t->CancelRange();
    if (!t->FindKey(clave))
        return c;
    c.Existe = true;
    c.Importe = Campo(t, QStringLiteral("Importe"));
    c.BaseAntiguedad = Campo(t, QStringLiteral("BaseAntiguedad"));
    c.IntervieneAntiguedad = Texto(t, QStringLiteral("IntervieneAntiguedad"));
    return c;
}
}  // namespace

// Gives the seniority as a percentage or as an amount, according to EsPorcentaje; the other output
// stays 0. Both are 0 when the employee has no seniority table, no seniority date or no step
// reached yet. The callers write this-> before the call because their own parameter has the same
// name.
void TMDNominas::PorcentajeAntiguedad(int CodigoOperario, int AnoActual, int MesActual, double& PorcentajeAntiguedad,
                                      double& ImporteAntiguedad)
{
    PorcentajeAntiguedad = 0;
    ImporteAntiguedad = 0;
    const db::Result q =
        bd::Filas(QStringLiteral("SELECT P.FechaAntiguedad, A.* FROM PERSONAL P JOIN ANTIGUED A ON A.Codigo = "
                                 "P.CodigoTablaAntiguedad WHERE P.CodigoOperario = ") +
                  ValorASQL(CodigoOperario));
    if (q.rows.isEmpty())
        return;
    const TDateTime fecha = Fecha(q, 0, u"FechaAntiguedad");
    if (fecha.value() == 0)
        return;
    // Only year and month count, not the day. For a date in March 2018 and a payslip of March 2023
    // the difference is 5: "Mes siguiente" lowers it to 4 until April, while "Mismo mes" already
    // grants 5. "Por semestres" ignores the payslip month: a start in July or later loses one year
    // throughout, so September 2018 gives 4 in all of 2023.
    int y = AnoActual - YearOf(fecha);
    const int mes = MonthOf(fecha);
    const QString tipo = ParametroTexto(QStringLiteral("TipoAntiguedad"));
    if ((tipo == QLatin1String("Mes siguiente") && mes >= MesActual) ||
        (tipo == QLatin1String("Mismo mes") && mes > MesActual) || (tipo == QLatin1String("Por semestres") && mes > 6))
        --y;
    const bool esImporte = Texto(q, 0, u"EsPorcentaje") == QLatin1String("NO");
    // The steps must be stored in ascending order of years without gaps, because the first empty
    // or unreached one ends the search. With steps at 3, 6 and 9 years worth 5, 10 and 15, seven
    // years pass the first two, stop at the third and leave 10.
    for (int i = 1; i <= 25; ++i) {
        const QVariant anos = q.value(0, QStringLiteral("Anos") + QString::number(i));
        if (anos.isNull() || bd::TextoDe(anos).isEmpty() || bd::NumeroDe(anos) > y)
            break;
        const double v = Campo(q, 0, QStringLiteral("Porcentaje") + QString::number(i));
        // A step with value 0 does not erase the previous one: the last value other than zero
        // among the reached steps stands.
        if (v != 0)
            (esImporte ? ImporteAntiguedad : PorcentajeAntiguedad) = v;
    }
}

// Runs the two halves in their fixed order: first the base of one extra pay goes into BasePE, then
// that base is turned into the yearly total and the monthly share. Between them the row is posted,
// because the second half reads it again.
void TMDNominas::CalculoProrrata(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                 double PorcentajeAntiguedad, double ImporteAntiguedad)
{
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    // Extra pays and settlements carry no proration. "Finiquito" has nine letters, so the
    // comparison also catches types that only begin with it.
    if (TipoNomina == QLatin1String("Extra") || TipoNomina.left(9) == QLatin1String("Finiquito"))
        return;
    Nomina->Edit();
    // CalcularBasePagas adds to the value the field already holds, so without this reset a
    // recalculation would pile up on the former base.
    Nomina->FieldByName(QStringLiteral("BasePE"))->SetAsFloat(0);
    CalcularBasePagas(CodigoOperario, AnoActual, MesActual, TipoNomina, PorcentajeAntiguedad, ImporteAntiguedad);
    Nomina->Post();
    CalcularProrrataPagaExtra(CodigoOperario, AnoActual, MesActual, TipoNomina, 0);
}

// Adds up what each payslip line contributes to one extra pay, with its seniority, and adds the
// sum to BasePE. Nomina must already be on the payslip's row and in edit: the field is set here,
// but posting is left to the caller.
void TMDNominas::CalcularBasePagas(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                   double PorcentajeAntiguedad, double ImporteAntiguedad)
{
    // Two zeros mean that the caller has not worked out the seniority. The parameters are copies,
    // so the values found here do not reach the caller.
    if (PorcentajeAntiguedad == 0 && ImporteAntiguedad == 0)
        this->PorcentajeAntiguedad(CodigoOperario, AnoActual, MesActual, PorcentajeAntiguedad, ImporteAntiguedad);
    const int operario = int(Campo(Nomina, QStringLiteral("CodigoOperario")));
    // The share of full working time: a reduction of 25 gives 0.75. It scales amounts taken from
    // the concept tables; amounts taken from the line itself are used without it.
    double r = 1;
    ReleerPagas(HContrato);
    if (!HContrato->FindKey({operario, int(Campo(Nomina, QStringLiteral("NumeroContrato")))}))
        MensajeAdvertencia(QStringLiteral("No existe el contrato"));
    else if (ParametroTexto(QStringLiteral("DesactivaRedConceptos")) != QLatin1String("SI"))
        r = (100 - Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"))) / 100;
    // A missing contract reduces nothing (r stays 1).
    const QString tipoNomina = Texto(Nomina, QStringLiteral("TipoNomina"));
    // On ordinary payslips monthly category concepts are valued from the concept table; arrears
    // and auxiliary payslips use the amount on their own line instead.
    const bool ordinaria = tipoNomina != QLatin1String("Atrasos") && tipoNomina != QLatin1String("Auxiliar");
    const int categoria = int(Campo(Nomina, QStringLiteral("CodigoCategoria")));
    const double diasNaturales = ParametroNumero(QStringLiteral("DiasNaturalesPE"));
    ReleerPagas(Conccate);
    ReleerPagas(Concoper);
    const QString a = QString::number(AnoActual), m = QString::number(MesActual);
    const db::Result q =
        bd::Filas(QStringLiteral("SELECT * FROM LNOMINA WHERE CodigoOperario = ") + ValorASQL(CodigoOperario) +
                      QStringLiteral(" AND ") + CondicionRangoSQL(QStringLiteral("Ano"), a, a, QStringLiteral("ftInteger")) +
                      QStringLiteral(" AND ") + CondicionRangoSQL(QStringLiteral("Mes"), m, m, QStringLiteral("ftInteger")) +
                      QStringLiteral(" AND ") + CondicionTexto(QStringLiteral("TipoNomina"), TipoNomina),
                  {TipoNomina});
    double b = 0;
    for (int i = 0; i < q.rows.size(); ++i) {
        const auto l = [&q, i](const char* c) { return Campo(q, i, QString::fromLatin1(c)); };
        const auto lt = [&q, i](const char* c) { return Texto(q, i, QString::fromLatin1(c)); };
        // DiasPE decides whether a line counts towards the extra pays; with 0 it is left out
        // completely, seniority included.
        const double diasPE = l("DiasPE");
        if (diasPE == 0)
            continue;
        // The seniority base of this line; a line that sets none adds none.
        double s = 0;
        const QString origen = lt("OrigenConcepto"), tipo = lt("TipoConcepto");
        const double precio = l("Precio"), importe = l("Importe"), cantidad = l("Cantidad");
        const int linea = int(l("Linea")), numero = int(l("NumeroConcepto"));
        if (origen == QLatin1String("C") || origen == QLatin1String("O")) {
            const bool cat = origen == QLatin1String("C");
            const Concepto c = cat ? LeerConcepto(Conccate, {categoria, numero})
                                   : LeerConcepto(Concoper, {int(l("CodigoOperario")), numero});
            // Two flags are involved. The concept's flag lets the line build a seniority base; the
            // line's own flag, tested at the end of the loop, decides whether the percentage is
            // applied to it.
            const bool antig = c.IntervieneAntiguedad == QLatin1String("SI");
            const QString divisor = DivisorMensual(tipo);
            if (PorUnidad(tipo)) {
                // A price of 20 with 30 days gives 600. The concept's BaseAntiguedad, when there
                // is one, replaces the price for seniority and is then scaled by r.
                b += precio * diasPE;
                if (antig && importe != 0)
                    s = c.BaseAntiguedad == 0 ? precio * diasPE : c.BaseAntiguedad * diasPE * r;
            } else if (!divisor.isEmpty()) {
                const double d = ParametroNumero(divisor);
                // A missing divisor or a line without quantity adds nothing, which also avoids
                // dividing by zero below.
                if (d != 0 && cantidad != 0) {
                    // With a concept amount of 1200, a divisor of 30, 30 days and r at 0.75 this
                    // adds 900. The other branch takes the line's amount per unit of quantity: 600
                    // over 20, for 30 days, also gives 900.
                    if (cat && ordinaria)
                        b += c.Importe / d * diasPE * r;
                    else
                        b += importe / cantidad * diasPE;
                    // Category lines of type "Mes Natural" numbered 500 or higher build no
                    // seniority base, though they still count in the base itself. Employee
                    // concepts and the other monthly types have no such limit.
                    const bool linea500 = !cat || tipo != QLatin1String("Mes Natural") || linea < 500;
                    if (antig && linea500) {
                        // Without a base of its own the concept's amount serves, but only if the
                        // line was really paid. An explicit BaseAntiguedad does not depend on the
                        // line's amount.
                        if (c.BaseAntiguedad == 0 && importe != 0)
                            s = c.Importe / d * diasPE * r;
                        else if (c.BaseAntiguedad != 0)
                            s = c.BaseAntiguedad / d * diasPE * r;
                    }
                }
            } else if (tipo == QLatin1String("Fijo")) {
                // A fixed concept counts whole: DiasPE only had to differ from 0 and does not
                // multiply.
                b += c.Importe * r;
                if (antig && importe != 0)
                    s = (c.BaseAntiguedad == 0 ? c.Importe : c.BaseAntiguedad) * r;
            }
        } else if (origen == QLatin1String("A")) {
            // Seniority lines are left out here so that seniority is not counted both as a line
            // and as a percentage. For the rest, concept 100 counts only under a unit or monthly
            // type. These lines set no s, so a percentage adds nothing for them.
            if (!(lt("Descripcion").contains(QStringLiteral("Antigüedad")) && lt("IntervieneAntiguedad") == QLatin1String("SI"))) {
                if (PorUnidad(tipo))
                    b += precio * diasPE;
                else if (!DivisorMensual(tipo).isEmpty() || tipo == QLatin1String("Mes Festivo"))
                    b += importe;
                else if (numero != 100)
                    b += importe;
            }
        } else if (origen == QLatin1String("X")) {
            // These lines are valued without looking up a concept: by price first, then by amount
            // per quantity, and last by the whole amount. Concept 100 with neither price nor
            // quantity adds nothing.
            if (!(numero == 100 && lt("IntervieneAntiguedad") == QLatin1String("SI"))) {
                bool hay = true;
                double v = 0;
                if (precio != 0)
                    v = precio * diasPE;
                else if (cantidad != 0)
                    v = RedondeoNomina(importe / cantidad * diasPE);
                else if (numero != 100)
                    v = importe;
                else
                    hay = false;
                if (hay) {
                    b += v;
                    // Here the value added is also the seniority base, without a separate
                    // BaseAntiguedad.
                    s = v;
                }
            }
        }
        if (lt("IntervieneAntiguedad") == QLatin1String("SI") && !(linea > 700 && linea < 799)) {
            if (PorcentajeAntiguedad != 0)
                b += s * PorcentajeAntiguedad / 100;
            else
                b += ImporteAntiguedad * (diasNaturales != 0 ? diasNaturales : 30);
        }
    }
    TField* basePE = Nomina->FieldByName(QStringLiteral("BasePE"));
    basePE->SetAsFloat(RedondearDecimales(Campo(Nomina, QStringLiteral("BasePE")) + b, 8));
}

// Values one concept straight from its table row, with no payslip line and no working-time
// reduction. The base and its seniority base come back apart, so that the caller can apply the
// percentage once to the total.
void TMDNominas::CalcularBasePagasConcepto(const QString& TipoConcepto, double Importe, double DiasPE,
                                           const QString& IntervieneAntiguedad, double BaseAntiguedad,
                                           double& BasePEConcepto, double& BasePEAntiguedadConcepto)
{
    // A type that matches no branch leaves both results at 0.
    BasePEConcepto = 0;
    BasePEAntiguedadConcepto = 0;
    const bool antig = IntervieneAntiguedad == QLatin1String("SI");
    const QString divisor = DivisorMensual(TipoConcepto);
    if (PorUnidad(TipoConcepto)) {
        BasePEConcepto = Importe * DiasPE;
        if (antig)
            BasePEAntiguedadConcepto = (BaseAntiguedad == 0 ? Importe : BaseAntiguedad) * DiasPE;
    } else if (!divisor.isEmpty()) {
        const double d = ParametroNumero(divisor);
        // A divisor of 0 gives 0 instead of an infinite amount. Otherwise 1200 over 30, for 30
        // days, gives 1200.
        const double q = d != 0 ? Importe / d : 0;
        BasePEConcepto = DiasPE * ValorFinito(q, 0);
        if (antig)
            BasePEAntiguedadConcepto = BaseAntiguedad == 0 ? DiasPE * q : (d != 0 ? DiasPE * BaseAntiguedad / d : 0);
    } else if (TipoConcepto == QLatin1String("Fijo") && DiasPE != 0) {
        BasePEConcepto = Importe;
        if (antig)
            BasePEAntiguedadConcepto = BaseAntiguedad == 0 ? Importe : BaseAntiguedad;
    }
}

// Estimates a whole automatic pay from all the concepts of the employee's category and all of the
// employee's own, without needing a payslip. A return of 0 may also mean that the concept tables
// could not be opened.
double TMDNominas::CalcularPagaAutomatica(int CodigoOperario, int AnoActual, int MesActual,
                                          double PorcentajeAntiguedad, double ImporteAntiguedad)
{
    if (!ModuloDatos->AbrirEIniciarTablaOK(Conccate) || !ModuloDatos->AbrirEIniciarTablaOK(Concoper))
        return 0;
    // A category that cannot be read is category 0 (the failure is logged).
    int categoria = 0;
    if (const auto q = bd::IntentarFilas(QStringLiteral("SELECT CodigoCategoria FROM PERSONAL WHERE CodigoOperario = ") +
                                         QString::number(CodigoOperario)))
        categoria = int(Campo(*q, 0, u"CodigoCategoria"));
    if (PorcentajeAntiguedad == 0 && ImporteAntiguedad == 0)
        this->PorcentajeAntiguedad(CodigoOperario, AnoActual, MesActual, PorcentajeAntiguedad, ImporteAntiguedad);
    double p = 0, pa = 0;
    for (const QString& sentencia :
         {QStringLiteral("SELECT * FROM CONCCATE WHERE CodigoCategoria = ") + QString::number(categoria),
          QStringLiteral("SELECT * FROM CONCOPER WHERE CodigoOperario = ") + QString::number(CodigoOperario)}) {
        const db::Result q = bd::Filas(sentencia);
        for (int i = 0; i < q.rows.size(); ++i) {
            double c = 0, ca = 0;
            CalcularBasePagasConcepto(Texto(q, i, u"TipoConcepto"), Campo(q, i, u"Importe"), Campo(q, i, u"DiasPE"),
                                      Texto(q, i, u"IntervieneAntiguedad"), Campo(q, i, u"BaseAntiguedad"), c, ca);
            p += c;
            pa += ca;
        }
    }
    // Seniority is applied once, to the sum: a base of 1500 with 1200 subject to seniority at 5
    // returns 1560. With a daily amount of 2 and 30 days it returns 1560 too.
    if (PorcentajeAntiguedad != 0)
        return PorcentajeAntiguedad * pa / 100 + p;
    const double d = ParametroNumero(QStringLiteral("DiasNaturalesPE"));
    return ImporteAntiguedad * (d != 0 ? d : 30) + p;
}

// On entry BasePE is the base of one pay; on exit it is the yearly total of automatic and manual
// pays. ProrrataPE is added to, not replaced. A second run without resetting both fields would
// therefore multiply the base again and count the shares twice.
void TMDNominas::CalcularProrrataPagaExtra(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                           double PorcentajeAtrasos)
{
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    const db::Result per =
        bd::Filas(QStringLiteral("SELECT * FROM PERSONAL WHERE CodigoOperario = ") + QString::number(CodigoOperario));
    int n = int(Campo(per, 0, u"PagasAutomaticas"));
    if (n > 5) {
        // One field a pay: more than five is bad data, and the first five
        // are what the payslip can hold.
        MensajeAdvertencia(QStringLiteral("El operario ") + QString::number(CodigoOperario) +
                           QStringLiteral(" tiene más de cinco pagas automáticas: se prorratean cinco."));
        n = 5;
    }
    if (n < 0)
        n = 0;
    // The contract's reduction, none when the contract is missing.
    double reduccion = 0;
    ReleerPagas(HContrato);
    if (HContrato->FindKey({CodigoOperario, int(Campo(Nomina, QStringLiteral("NumeroContrato")))}))
        reduccion = Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
    // The row is read again before the edit so that BasePE is the value CalculoProrrata has just
    // posted.
    ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    Nomina->Edit();
    const double b = Campo(Nomina, QStringLiteral("BasePE"));
    double manual[5], v = 0;
    for (int k = 0; k < 5; ++k) {
        manual[k] = Campo(per, 0, QStringLiteral("PagaManual") + QString::number(k + 1));
        // The arrears increase is rounded for each pay on its own, not on the total, as the
        // monthly shares below also do.
        v += manual[k] + RedondeoNomina(manual[k] * PorcentajeAtrasos / 100);
    }
    const double w = ParametroTexto(QStringLiteral("DesactivaRedConceptos")) == QLatin1String("SI") ? 100 : 100 - reduccion;
    // Only the manual pays are reduced here, because BasePE already carries the reduction through
    // r in CalcularBasePagas. With a reduction of 25, manual pays of 2000 become 1500.
    if (w < 100)
        v = RedondeoNomina(w * v / 100);
    const double t = n * b;
    const auto poner = [this](const QString& c, double y) {
        Nomina->FieldByName(c)->SetAsFloat(RedondearDecimales(y, 8));
    };
    poner(QStringLiteral("BasePE"), t + v);
    // The share is earned by days: those on the payroll less the unpaid ones.
    const double e = Campo(Nomina, QStringLiteral("DiasDeAlta")) - Campo(Nomina, QStringLiteral("DiasNoRetribuidos"));
    // The year has 365 days only for daily contributions with the parameter set to exactly "NO";
    // an empty parameter keeps the year of twelve months of 30 days.
    const bool dias365 = Texto(per, 0, u"TipoCotizacion") == QLatin1String("Diaria") &&
                         ParametroTexto(QStringLiteral("ProrrataOperarios360")) == QLatin1String("NO");
    double prorrata = Campo(Nomina, QStringLiteral("ProrrataPE"));
    for (int j = 1; j <= n; ++j) {
        // With two pays totalling 3600 and 30 days, the 360-day way goes 300 a month, 10 a day,
        // 300 earned, 150 for each pay. With 3650 the other way also gives 10 a day and 150. The
        // daily or monthly step is rounded before multiplying, so regrouping the formula can
        // change the result. With n at 0 the loop does not run and nothing is divided by it.
        const double y = dias365 ? RedondeoNomina(e * RedondeoNomina(t / 365) / n)
                                 : RedondeoNomina(RedondeoNomina(t / 12) / 30 * e / n);
        poner(QStringLiteral("ProrrataPagaAutomatica") + QString::number(j), y);
        prorrata += y;
    }
    for (int k = 1; k <= 5; ++k) {
        const double mk = manual[k - 1];
        // All five manual fields are written, so a pay that was removed goes back to 0. A pay of
        // 1200 gives 100 for 30 days, 75 after a reduction of 25, and an arrears percentage of 2
        // adds 1.5.
        double p = dias365 ? e * RedondeoNomina(mk / 365) : RedondeoNomina(RedondeoNomina(mk / 12) / 30 * e);
        p = RedondeoNomina(w * p / 100);
        prorrata += p;
        const double q = RedondeoNomina(PorcentajeAtrasos * p / 100);
        poner(QStringLiteral("ProrrataPagaManual") + QString::number(k), p + q);
        prorrata += q;
    }
    poner(QStringLiteral("ProrrataPE"), prorrata);
    Nomina->Post();
}

// Adds up the proration already paid between two months, both included, optionally for a single
// contract.
double TMDNominas::CalculoProrrateada(int CodigoOperario, int DesdeMes, int DesdeAno, int HastaMes, int HastaAno,
                                      TDateTime FechaInicioContrato)
{
    const db::Result q = bd::Filas(QStringLiteral("SELECT Ano, Mes, TipoNomina, FechaInicioContrato, ProrrataPE FROM NOMINA "
                                                  "WHERE CodigoOperario = ") +
                                   QString::number(CodigoOperario) + QStringLiteral(" ORDER BY Ano, Mes, TipoNomina"));
    // Year and month are joined into one number that sorts by time: November 2023 is 202311 and
    // January 2024 is 202401, so a range may cross the year end.
    const int desde = DesdeAno * 100 + DesdeMes, hasta = HastaAno * 100 + HastaMes;
    double suma = 0;
    for (int i = 0; i < q.rows.size(); ++i) {
        const int ano = int(Campo(q, i, u"Ano")), mes = int(Campo(q, i, u"Mes"));
        if (ano * 100 + mes < desde || ano * 100 + mes > hasta)
            continue;
        const TDateTime inicio = Fecha(q, i, u"FechaInicioContrato");
        const QString d = DateToStr(inicio);
        const bool finiquito = bd::Existe(
            QStringLiteral("SELECT CodigoOperario FROM NOMINA WHERE ") +
            CondicionRangoSQL(QStringLiteral("FechaInicioContrato"), d, d, QStringLiteral("ftDateTime")) +
            QStringLiteral("  AND TipoNomina LIKE ") + ValorASQL(QStringLiteral("Finiquito%")) +
            QStringLiteral("  AND Ano <> ") + QString::number(ano) + QStringLiteral("  AND Mes <> ") + QString::number(mes) +
            QStringLiteral("  AND CodigoOperario = ") + QString::number(CodigoOperario));
        if (finiquito)
            continue;
        // A zero date means that every contract counts. The time of day is dropped from both
        // sides, so only the calendar date has to agree.
        if (FechaInicioContrato.value() != 0 && DateOf(inicio).value() != DateOf(FechaInicioContrato).value())
            continue;
        suma += Campo(q, i, u"ProrrataPE");
    }
    return suma;
}
