// Leave: the daily regulatory bases of a leave (common contingencies and
// accident), the overtime average of the twelve months before it, the day of
// an accumulated leave a date falls on, the subsidies of a payslip and the
// amount of a salary concept for one day.
#include "payroll/NominasSql.h"
#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Mensajes.h"

#include <cmath>

using namespace nominas;

namespace {

// Pesetas to one euro, the fixed conversion rate. MediaHE12MesesAnteriores divides by it, so an
// overtime base of 16638.6 pesetas counts as 100 euros.
constexpr double kPesetasPorEuroBajas = 166.386;

struct MesAno {
    int ano, mes;
};

// Gives the calendar month before a date, whatever its day. January rolls back into the year
// before: 10 January 2003 gives December 2002, and 31 March 2003 gives February 2003.
MesAno MesAnterior(TDateTime Fecha)
{
    const int a = AnoDeFecha(Fecha), m = MesDeFecha(Fecha);
    return m == 1 ? MesAno{a - 1, 12} : MesAno{a, m - 1};
}

// An employment-regulation measure other than a full one ("100") leaves the
// regulation days out of the days a base covers.
bool CuentaRegulacion(int CodigoOperario)
{
    const QString instrucciones =
        bd::Texto(QStringLiteral("SELECT Instrucciones FROM PERSONAL   WHERE CodigoOperario = ") + QString::number(CodigoOperario));
    // The comparison is on text, so only the exact value "100" makes the regulation days count.
    return GetValorTexto(QStringLiteral("%RegulacionEmpleo"), instrucciones) == QLatin1String("100");
}

}  // namespace

// The employee's payslips from one month to another, in key order, on the
// module's header table.
static void RangoNominas(TQZLTable* Nomina, int CodigoOperario, MesAno Desde, MesAno Hasta)
{
    // The table is closed before the index is changed, and the empty index name puts it back on
    // its primary key. The range relies on that, since its values are matched against the leading
    // key fields: employee, year, month. Both ends are inclusive. This is the module's shared
    // table, so whoever calls this must cancel the range when done.
    Nomina->Close();
    Nomina->SetIndexFieldNames(QString());
    ModuloDatos->AbrirEIniciarTablaOK(Nomina);
    Nomina->SetRange({CodigoOperario, Desde.ano, Desde.mes}, {CodigoOperario, Hasta.ano, Hasta.mes});
}

namespace {

// The days a payslip's base covers; the regulation days by the employee's
// measure, read once per look-up.
struct DiasBase {
    int CodigoOperario;
    // Three states: -1 not read, 0 the regulation days are left out, 1 they count. The answer
    // belongs to one employee, so an object must not be reused for another.
    int cuenta = -1;  // not read yet
    double Regulacion(const TDataSet* n)
    {
        const double r = Campo(n, QStringLiteral("DiasRegulacion"));
        // Leaving early on zero days spares the PERSONAL query for payslips without regulation,
        // which also leaves the cached state unread.
        if (r == 0)
            return 0;
        if (cuenta < 0)
            cuenta = CuentaRegulacion(CodigoOperario) ? 1 : 0;
        return cuenta ? r : 0;
    }
    double Alta(const TDataSet* n)
    {
        // An "Atrasos" payslip adds no days of its own. Its base is spread over the days of the
        // other payslips, where counting its days would cover the same period twice.
        if (Texto(n, QStringLiteral("TipoNomina")) == QLatin1String("Atrasos"))
            return 0;
        return Campo(n, QStringLiteral("DiasDeAlta")) + Campo(n, QStringLiteral("DiasILTEnfermedad")) +
               Campo(n, QStringLiteral("DiasILTAccidente")) + Campo(n, QStringLiteral("DiasILTMaternidad"));
    }
};

}  // namespace

// ------------------------------------------------------- regulatory bases

static double BaseReguladora(TMDNominas& m, int CodigoOperario, TDateTime FechaInicio, bool Accidente)
{
    const MesAno anterior = MesAnterior(FechaInicio);
    RangoNominas(m.Nomina, CodigoOperario, anterior, anterior);
    // Without a payslip the range still has to be cancelled before leaving, or the shared table
    // would stay restricted to an empty month. The user is told, and the caller gets 0.
    if (m.Nomina->IsEmpty()) {
        m.Nomina->CancelRange();
        MensajeInformacion(QStringLiteral("¡ No existe nómina del mes anterior de la baja !"));
        return 0;
    }
    // With this parameter at "SI" the last payslip read replaces the earlier ones; otherwise bases
    // and days add up over the month.
    const bool ultima = m.ParametroTexto(QStringLiteral("BaseReguladoraUltNomina")) == QLatin1String("SI");
    DiasBase d{CodigoOperario};
    double dias = 0, base = 0;
    for (m.Nomina->First(); !m.Nomina->Eof(); m.Nomina->Next()) {
        const QString tipo = Texto(m.Nomina, QStringLiteral("TipoNomina"));
        if (Accidente) {
            // Here the types are compared whole, so a type such as "Finiquito2" still counts for
            // an accident, while the other branch drops whatever begins with "Finiquito".
            if (tipo == QLatin1String("Finiquito1") || tipo == QLatin1String("Auxiliar") || tipo == QLatin1String("Extra"))
                continue;
        } else {
            // Nine characters is the length of "Finiquito", so numbered settlements are caught by
            // one comparison. "Auxiliar" and "Extra" are shorter and still match only when they
            // are the whole type.
            const QString t9 = tipo.left(9);
            if (t9 == QLatin1String("Finiquito") || t9 == QLatin1String("Auxiliar") || t9 == QLatin1String("Extra"))
                continue;
        }
        const double b = Accidente ? Campo(m.Nomina, QStringLiteral("BaseATNormalizada")) +
                                         Campo(m.Nomina, QStringLiteral("BaseRegulacionAT"))
                                   : Campo(m.Nomina, QStringLiteral("BaseTarifa")) +
                                         Campo(m.Nomina, QStringLiteral("BaseRegulacionCC"));
        const double n = d.Alta(m.Nomina) + d.Regulacion(m.Nomina);
        // Arrears replace the base but add to the days. Their own days in service are 0, so
        // replacing the days as well could leave nothing to divide by: after a payslip of 1500
        // over 30 days, arrears with a base of 1800 and no regulation days give 1800 / 30 = 60.
        if (ultima && tipo == QLatin1String("Atrasos")) {
            base = b;
            dias += n;
        } else if (ultima) {
            base = b;
            dias = n;
        } else {
            base += b;
            dias += n;
        }
    }
    m.Nomina->CancelRange();
    if (Accidente)
        m.BuscaBasesYTipos(m.Base, anterior.ano, anterior.mes);
    // Payslips that cover no days give 0 instead of a division by zero.
    return dias == 0 ? 0 : m.RedondeoNomina(base / dias);
}

// Common contingencies: works from BaseTarifa plus BaseRegulacionCC. Returns 0 when the previous
// month has no payslip.
double TMDNominas::BuscaBaseReguladoraSS(int CodigoOperario, TDateTime FechaInicio)
{
    return BaseReguladora(*this, CodigoOperario, FechaInicio, false);
}

// Accident: works from BaseATNormalizada plus BaseRegulacionAT, and also has BuscaBasesYTipos work
// on the module's Base for that previous month.
double TMDNominas::BuscaBaseReguladoraAT(int CodigoOperario, TDateTime FechaInicio)
{
    return BaseReguladora(*this, CodigoOperario, FechaInicio, true);
}

// Divides the overtime bases of the twelve months before the leave by the days those payslips
// cover. Despite the local name, what is added up is money, not hours.
double TMDNominas::MediaHE12MesesAnteriores(int CodigoOperario, TDateTime FechaInicio)
{
    // The month of the leave itself stays out: a leave starting on 15 March 2003 averages March
    // 2002 to February 2003.
    const TDateTime desde = IncrementarMeses(FechaInicio, -12), hasta = IncrementarMeses(FechaInicio, -1);
    RangoNominas(Nomina, CodigoOperario, {AnoDeFecha(desde), MesDeFecha(desde)}, {AnoDeFecha(hasta), MesDeFecha(hasta)});
    const TField* fc = Parametros->Active() && !Parametros->IsEmpty() ? Parametros->FindField(QStringLiteral("FechaCambioEuro")) : nullptr;
    // Zero stands for no changeover date, when the parameter table is closed or empty or the field
    // is absent or null. No payslip is then converted.
    const double cambio = fc && !fc->IsNull() ? fc->AsDateTime().value() : 0;
    DiasBase d{CodigoOperario};
    double horas = 0, dias = 0;
    for (Nomina->First(); !Nomina->Eof(); Nomina->Next()) {
        const QString tipo = Texto(Nomina, QStringLiteral("TipoNomina"));
        if (tipo == QLatin1String("Auxiliar"))
            continue;
        const double he = Campo(Nomina, QStringLiteral("BaseHEE")) + Campo(Nomina, QStringLiteral("BaseHENE"));
        const double primero = EncodeDate(int(Campo(Nomina, QStringLiteral("Ano"))),
                                          int(Campo(Nomina, QStringLiteral("Mes"))), 1)
                                   .value();
        // A payslip is dated by the first of its month, so one from before the changeover is
        // converted and rounded before it joins the total, and the sum never mixes currencies.
        if (cambio != 0 && primero < cambio)
            horas += RedondeoNomina(he / kPesetasPorEuroBajas);
        else
            horas = RedondeoNomina(horas + he);
        // Types "6" and "7" bring in their overtime and regulation days, but not their days in
        // service.
        if (tipo != QLatin1String("6") && tipo != QLatin1String("7"))
            dias += d.Alta(Nomina);
        dias += d.Regulacion(Nomina);
    }
    Nomina->CancelRange();
    return horas != 0 && dias != 0 ? RedondeoNomina(horas / dias) : 0;
}

// ---------------------------------------------- day of an accumulated leave

bool TMDNominas::EsFechaPrimeraBaja(int CodigoOperario, int Ejercicio, TDateTime Fecha, int DesdeDias, int HastaDias,
                                    const QString& CodigoBaja)
{
    const TDateTime enero = EncodeDate(Ejercicio, 1, 1);
    // The days add up leave by leave: they must come in the order they began.
    const db::Result q = bd::Filas(QStringLiteral("SELECT * FROM BAJA WHERE CodigoOperario = ") + ValorASQL(CodigoOperario) +
                                       QStringLiteral(" AND FechaInicio >= ") + FechaSQL(enero) +
                                       QStringLiteral(" AND FechaInicio <= ") + FechaSQL(EncodeDate(Ejercicio, 12, 31)) +
                                       QStringLiteral(" AND CodigoBaja = ?") + QStringLiteral(" AND FechaInicio <= ") +
                                       FechaSQL(Fecha) + QStringLiteral(" ORDER BY FechaInicio"),
                                   {CodigoBaja});
    const double f = Fecha.value();
    double dias = 0;
    for (int i = 0; i < q.rows.size(); ++i) {
        const double inicial = nominas::Fecha(q, i, u"FechaBajaInicial").value();
        // A leave that continues one begun in an earlier year is passed over entirely, so it
        // neither adds days nor matches the date.
        if (inicial != 0 && inicial < enero.value())
            continue;
        const double inicio = nominas::Fecha(q, i, u"FechaInicio").value();
        const double final = nominas::Fecha(q, i, u"FechaFinal").value();
        // A leave already over by the date adds its full length, both ends included: 10 to 14
        // March adds 5. An end date of 0 means the leave is still open.
        if (final != 0 && f > inicio && f > final) {
            dias += std::trunc(final - inicio + 1);
        } else if (inicio <= f && (final == 0 || f <= final)) {
            // The date lies in this leave, so counting stops at it. With those 5 days behind and a
            // second leave from 20 March, 22 March is day 5 + 3 = 8: true for 4 to 15, false for 1
            // to 3.
            dias += std::trunc(f - inicio + 1);
            return DesdeDias <= dias && dias <= HastaDias;
        }
    }
    return false;
}

// ------------------------------------------------------------ subsidies

void TMDNominas::CalculaSubsidios(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                                  double& DiasSubsidioEnfermedad, double& DiasSubsidioAccidente,
                                  double& DiasSubsidioMaternidad, double& SubsidioEnfermedad,
                                  double& SubsidioAccidente, double& SubsidioMaternidad)
{
    // Grouping gives at most one row per concept, however many lines the payslip has. The values
    // are then read by position, so the order of the selected columns matters.
    const db::Result q =
        bd::Filas(QStringLiteral("SELECT NumeroConcepto, SUM(Cantidad), Sum(Importe) FROM LNOMINA     "
                                 "WHERE CodigoOperario = ") +
                      QString::number(CodigoOperario) + QStringLiteral("    AND Ano = ") + QString::number(Ejercicio) +
                      QStringLiteral("    AND Mes = ") + QString::number(Mes) + QStringLiteral("    AND TipoNomina = ?") +
                      QStringLiteral("    AND NumeroConcepto IN (") + ValorASQL(QStringLiteral("101")) +
                      QStringLiteral(",") + ValorASQL(QStringLiteral("102")) + QStringLiteral(",") +
                      ValorASQL(QStringLiteral("103")) + QStringLiteral(")") + QStringLiteral(" GROUP BY NumeroConcepto"),
                  {TipoNomina});
    // A concept without lines on the payslip leaves its two output parameters untouched. The
    // caller must set all six before the call.
    for (const auto& fila : q.rows) {
        const auto valor = [&fila](int i) { return bd::NumeroDe(fila.value(i)); };
        switch (int(valor(0))) {
        case 101:
            DiasSubsidioEnfermedad = valor(1);
            SubsidioEnfermedad = valor(2);
            break;
        case 102:
            DiasSubsidioAccidente = valor(1);
            SubsidioAccidente = valor(2);
            break;
        case 103:
            DiasSubsidioMaternidad = valor(1);
            SubsidioMaternidad = valor(2);
            break;
        default:
            break;
        }
    }
}

// ------------------------------------------------- daily amount of a concept

double TMDNominas::CalculaImporteDiario(int CodigoOperario, TDateTime Fecha, int CodigoConcepto, int DiasNaturalesMes,
                                        int DiasLaborablesMes, int DiasFestivosMes, int DiasTrabajadosMes,
                                        int DiasVacacionesMes, bool ConCalendario, double PorcentajeAntiguedad,
                                        double ImporteAntiguedad, double PorcentajeReduccionJornada)
{
    Q_UNUSED(DiasFestivosMes);
    Q_UNUSED(ConCalendario);
    double p = 0, a = 0;
    // The parameter PorcentajeAntiguedad hides the method of the same name, hence the explicit
    // this. The seniority used below is the percentage p and amount a obtained here for the month
    // of Fecha, not the values passed in.
    this->PorcentajeAntiguedad(CodigoOperario, AnoDeFecha(Fecha), MesDeFecha(Fecha), p, a);
    Q_UNUSED(PorcentajeAntiguedad);
    Q_UNUSED(ImporteAntiguedad);

    const db::Result personal =
        bd::Filas(QStringLiteral("SELECT CodigoCalendario, CodigoCategoria FROM PERSONAL WHERE CodigoOperario = ") +
                  QString::number(CodigoOperario));
    const QString calendario = Texto(personal, 0, u"CodigoCalendario").trimmed();
    const QString categoria = Texto(personal, 0, u"CodigoCategoria").trimmed();
    // Without a calendar the day cannot be classified, so the amount is 0, seniority included.
    if (calendario.isEmpty())
        return 0;
    // Both codes are numbers: written as such, whatever the column holds.
    const QString codigoCalendario = QString::number(TextoAEntero(calendario));
    const QString codigoCategoria = QString::number(TextoAEntero(categoria));

    const QString dia = DateToStr(Fecha);
    const db::Result cal = bd::Filas(QStringLiteral("SELECT EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones FROM CALENDAR  "
                                                    "WHERE Codigo = ") +
                                     codigoCalendario + QStringLiteral(" AND ") +
                                     CondicionRangoSQL(QStringLiteral("Fecha"), dia, dia, QStringLiteral("ftDateTime")));
    const auto si = [&](const char* c) { return Texto(cal, 0, QString::fromLatin1(c)) == QLatin1String("SI"); };
    const bool trabajado = si("EsDiaTrabajado"), festivo = si("EsDiaFestivo"), vacaciones = si("EsDiaVacaciones");

    const QString columnas = QStringLiteral("SELECT Importe, TipoConcepto, Cantidad, IntervieneAntiguedad, BaseAntiguedad ");
    // The employee's own concept comes first; the one of the category is looked up only when there
    // is none. Both queries share the column list, so the code below need not know which one
    // answered.
    db::Result c = bd::Filas(columnas + QStringLiteral("FROM CONCOPER  WHERE CodigoOperario = ") +
                             QString::number(CodigoOperario) + QStringLiteral(" AND NumeroConcepto = ") +
                             QString::number(CodigoConcepto));
    if (c.rows.isEmpty()) {
        if (categoria.isEmpty())
            return 0;
        c = bd::Filas(columnas + QStringLiteral("FROM CONCCATE  WHERE CodigoCategoria = ") + codigoCategoria +
                      QStringLiteral(" AND NumeroConcepto = ") + QString::number(CodigoConcepto));
        if (c.rows.isEmpty())
            return 0;
    }
    const double importe = Campo(c, 0, u"Importe");
    const QString tipo = Texto(c, 0, u"TipoConcepto");
    double q = Campo(c, 0, u"BaseAntiguedad");
    // A concept without a seniority base of its own uses its amount as the base.
    if (EsCero(q))
        q = importe;

    double v = 0;
    try {
        // A monthly concept on a day it does not cover carries neither its
        // daily share nor seniority on the whole month.
        const auto mensual = [&](bool cubre, int dias) {
            if (cubre) {
                // The amount and the seniority base are both divided, so the percentage later
                // applies to one day: 1200 over 30 days gives 40. The division is in floating
                // point, so a month of zero days raises no exception; ValorFinito receives the
                // result with 0 as its fallback.
                v = ValorFinito(importe / dias, 0);
                q = ValorFinito(q / dias, 0);
            } else {
                q = 0;
            }
        };
        if (tipo == QStringLiteral("Día Natural"))
            v = importe;
        else if (tipo == QStringLiteral("Día Trabajado"))
            v = trabajado ? importe : 0;
        else if (tipo == QStringLiteral("Día Laboral"))
            v = !festivo ? importe : 0;
        else if (tipo == QStringLiteral("Día Festivo"))
            v = festivo ? importe : 0;
        else if (tipo == QStringLiteral("Día Vacaciones"))
            v = vacaciones ? importe : 0;
        else if (tipo == QStringLiteral("Horas")) {
            if (trabajado) {
                double h = 0;
                // The hours come back through h, which starts at 0, and are only asked for on a
                // worked day.
                HorasMes(CodigoOperario, Fecha, h);
                v = importe * h;
            }
        } else if (tipo == QStringLiteral("Mes Natural"))
            mensual(true, DiasNaturalesMes);
        else if (tipo == QStringLiteral("Mes Trabajado"))
            mensual(trabajado, DiasTrabajadosMes);
        else if (tipo == QStringLiteral("Mes Laboral"))
            mensual(!festivo, DiasLaborablesMes);
        else if (tipo == QStringLiteral("Mes Vacaciones"))
            mensual(vacaciones, DiasVacacionesMes);
    } catch (const std::exception&) {
        // Clearing the seniority base too keeps a failed calculation from still earning the
        // percentage.
        v = 0;
        q = 0;
    }
    // With a daily base of 40 and a percentage of 5 this adds 2.
    if (Texto(c, 0, u"IntervieneAntiguedad") == QLatin1String("SI"))
        v += q * p / 100;
    // The seniority amount a is added as it stands, without dividing it by the days of the month.
    // Among monthly concepts only number 1 on natural days receives it.
    if (tipo == QStringLiteral("Día Natural") || (tipo == QStringLiteral("Mes Natural") && CodigoConcepto == 1))
        v += a;
    // The share of the working day that is paid. The parameter at "SI" fixes it at 100, which
    // switches the reduction off.
    const double w = ParametroTexto(QStringLiteral("DesactivaRedConceptos")) == QLatin1String("SI")
                         ? 100
                         : 100 - PorcentajeReduccionJornada;
    // Applied last, so it also scales seniority: a reduction of 25 turns 42 into 31.5. Only this
    // path rounds; without a reduction the caller gets the unrounded amount.
    if (w < 100)
        v = RedondeoNomina(w * v / 100);
    return v;
}
