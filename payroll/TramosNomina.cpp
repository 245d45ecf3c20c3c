/*
 * Rebuilds the LTRAMOS rows of one payslip, each row being a run of days that share the same
 * situation. Construir spreads the payslip header over one DiaTramo per day, lets leaves, calendar
 * and bonuses mark those days in that order, joins equal neighbours into segments and inserts
 * them. SQL updates then set the contribution days and turn bases and hours into the amounts of
 * each segment. The rules of TramosNomina work on plain values, while the helpers in the unnamed
 * namespaces do the reading and writing through one Sentencias object. The updates read
 * DiasDeCotizacion, so their order after the insert matters.
 */
#include "payroll/TramosNomina.h"

#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/db/Connection.h"

#include <exception>
#include <optional>

namespace {

// The day of a date column: NULL is the zero date.
TDateTime Dia(const QVariant& v) { return v.isNull() ? TDateTime() : DateOf(bd::FechaDe(v)); }

double Num(const db::Result& r, int fila, QStringView campo) { return bd::NumeroDe(r.value(fila, campo)); }
QString Txt(const db::Result& r, int fila, QStringView campo) { return bd::TextoDe(r.value(fila, campo)); }
// Goes through Dia, so a NULL column becomes the zero date. The rules below test value() against 0
// to recognise an open end or an absent date.
TDateTime Fecha(const db::Result& r, int fila, QStringView campo) { return Dia(r.value(fila, campo)); }

// A number written into a statement: always with ".".
QString SQLNum(double v) { return ValorASQL(v, QStringLiteral("Desentrecomillar")); }

// Builds the inside of an IN (...) condition, with each name written as an SQL literal by
// ValorASQL. The list must not be empty, because "IN ()" is not valid SQL.
QString Lista(std::initializer_list<const char*> tipos)
{
    QStringList l;
    for (const char* t : tipos)
        l << ValorASQL(QString::fromUtf8(t));
    return l.join(QStringLiteral(", "));
}

// Gives a null QVariant when there is no row or no column. A SUM or MAX over no rows still returns
// one row holding NULL, so callers must expect null in both cases.
QVariant Primero(const db::Result& r)
{
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows.first().first();
}

// Zero-based position of a day in the vector of DiasDelPeriodo: with Desde on the 10th, the 12th
// gives 2. A day before Desde gives a negative number and a late one goes past the end, so callers
// check the range before indexing. Both dates must be whole days, since int() cuts towards zero.
int Indice(TDateTime Fecha, TDateTime Desde) { return int(Fecha.value() - Desde.value()); }

// Reads row 0 without checking that it exists; Cabecera makes that check before calling.
CabeceraTramos LeerCabecera(const db::Result& r)
{
    const auto n = [&r](QStringView c) { return Num(r, 0, c); };
    CabeceraTramos c;
    c.DesdeFecha = Fecha(r, 0, u"DesdeFecha");
    c.HastaFecha = Fecha(r, 0, u"HastaFecha");
    c.BaseTarifa = n(u"BaseTarifa");
    c.BaseBajaCC = n(u"BaseBajaCC");
    c.BaseATEP = n(u"BaseATEP");
    c.BaseBajaAT = n(u"BaseBajaAT");
    c.HorasMes = n(u"HorasMes");
    c.CotExclusivamenteEmpresa = Txt(r, 0, u"CotExclusivamenteEmpresa") == QLatin1String("SI");
    c.DiasILTEnfermedad = n(u"DiasILTEnfermedad");
    c.DiasILTAccidente = n(u"DiasILTAccidente");
    c.DiasILTMaternidad = n(u"DiasILTMaternidad");
    c.DiasILTMaternidadParcial = n(u"DiasILTMaternidadParcial");
    c.BaseILTEnfermedad = n(u"BaseILTEnfermedad");
    c.BaseILTAccidente = n(u"BaseILTAccidente");
    c.BaseILTMaternidad = n(u"BaseILTMaternidad");
    c.BaseILTMaternidadParcial = n(u"BaseILTMaternidadParcial");
    c.DiasDeAlta = n(u"DiasDeAlta");
    c.DiasNoRetribuidos = n(u"DiasNoRetribuidos");
    c.NumeroContrato = int(n(u"NumeroContrato"));
    c.CodigoContrato = int(n(u"CodigoContrato"));
    c.GrupoCotizacion = int(n(u"GrupoCotizacion"));
    c.TipoCotizacion = Txt(r, 0, u"TipoCotizacion");
    c.ClaveColectivo = Txt(r, 0, u"ClaveColectivo");
    return c;
}

// A NULL FechaFinal arrives as the zero date and means a leave still open. A NULL FechaBajaInicial
// means the leave does not continue an earlier one.
BajaTramos LeerBaja(const db::Result& r, int b)
{
    BajaTramos x;
    x.TipoBaja = Txt(r, b, u"TipoBaja");
    x.CodigoBaja = Txt(r, b, u"CodigoBaja");
    x.FechaInicio = Fecha(r, b, u"FechaInicio");
    x.FechaFinal = Fecha(r, b, u"FechaFinal");
    x.FechaBajaInicial = Fecha(r, b, u"FechaBajaInicial");
    x.BaseReguladoraSS = Num(r, b, u"BaseReguladoraSS");
    x.BaseReguladoraAT = Num(r, b, u"BaseReguladoraAT");
    return x;
}

// The statements of one payslip's segments.
class Sentencias {
public:
    // The operator, year and month are integers turned into text and pasted into the statements.
    // The payslip type is free text, so it travels as a bound parameter instead.
    Sentencias(db::Connection& c, const ParametrosTramos& p)
        : m_c(c), c(QString::number(p.CodigoOperario)), a(QString::number(p.Ano)), m(QString::number(p.Mes)),
          m_tipo({p.TipoNomina})
    {
    }

    db::Result Filas(const QString& s, const QVariantList& v = {}) { return bd::Filas(m_c, s, v); }
    void Ejecutar(const QString& s, const QVariantList& v) { bd::Filas(m_c, s, v); }
    double Numero(const QString& s, const QVariantList& v = {}) { return bd::NumeroDe(Primero(Filas(s, v))); }

    // The payslip's condition; its type is bound.
    QString Nomina() const
    {
        return QStringLiteral(" CodigoOperario = ") + c + QStringLiteral(" AND ") + QStringLiteral(" Ano = ") + a +
               QStringLiteral(" AND ") + QStringLiteral(" Mes = ") + m + QStringLiteral(" AND ") +
               QStringLiteral(" TipoNomina = ?");
    }
    // Same condition as Nomina but with its own WHERE, so callers append further " AND ..." parts
    // to it. Both hold one "?" and need Tipo() passed along with the statement.
    QString Condicion() const
    {
        return QStringLiteral(" WHERE CodigoOperario = ") + c + QStringLiteral(" AND Ano = ") + a +
               QStringLiteral(" AND Mes = ") + m + QStringLiteral(" AND TipoNomina = ?");
    }
    const QVariantList& Tipo() const { return m_tipo; }

    // Held by reference, so the connection must outlive this object. GrabarSegmentos and
    // SiguienteLinea also use it directly for the insert and the transaction state.
    db::Connection& m_c;
    const QString c, a, m;

private:
    const QVariantList m_tipo;
};

}  // namespace

// ================================================================== rules

bool TramosNomina::EsFiniquito(const QString& TipoNomina) { return TipoNomina.left(9) == QLatin1String("Finiquito"); }

// The share of a full working day that remains: a reduction of 25 gives 75, and no reduction gives
// 100.
double TramosNomina::PorcentajeJornada(double PorcentajeReduccionJornada)
{
    return PorcentajeReduccionJornada == 0 ? 100 : 100 - PorcentajeReduccionJornada;
}

// One entry per day with both ends included, so entry i is DesdeFecha + i, which is what Indice
// relies on. BaseCC, BaseAT and Horas hold the whole period's figure on each day, not a daily
// share; RepartirNoRetribuidos and RepartirHoras divide it later. Leave marks replace these with
// daily bases. If DesdeFecha is after HastaFecha the result is empty.
std::vector<DiaTramo> TramosNomina::DiasDelPeriodo(const CabeceraTramos& c)
{
    std::vector<DiaTramo> dias;
    for (double d = c.DesdeFecha.value(); d <= c.HastaFecha.value(); d += 1) {
        DiaTramo x;
        x.BaseCC = c.BaseTarifa - c.BaseBajaCC;
        x.BaseAT = c.BaseATEP - c.BaseBajaAT;
        x.Fecha = TDateTime(d);
        x.Horas = c.HorasMes;
        x.SoloEmpresa = c.CotExclusivamenteEmpresa ? QStringLiteral("SI") : QStringLiteral("NO");
        dias.push_back(x);
    }
    return dias;
}

// The comparison is case-sensitive and knows just these spellings; a leave code written in another
// way is treated as subsidised.
bool TramosNomina::SinSubsidio(const QString& codigo)
{
    return codigo.contains(QLatin1String("Sin Subsidio")) || codigo.contains(QLatin1String("Sin subsidio")) ||
           codigo.contains(QLatin1String("SIN SUBSIDIO")) || codigo.contains(QLatin1String("S/Subsidio"));
}

// A work accident is marked from the day after it starts: one starting on the 10th counts from the
// 11th. The exception is a seasonal contract whose leave carries on from an earlier one and starts
// with the contract itself. The COVID19 test comes last because it overrides the shift whatever
// the type.
TDateTime TramosNomina::PrimerDiaBaja(const BajaTramos& b, TDateTime InicioContrato, bool FijoDiscontinuo)
{
    TDateTime primero = b.FechaInicio;
    if (b.TipoBaja == QLatin1String("Accidente Trabajo") &&
        !(b.FechaBajaInicial.value() != 0 && b.FechaInicio.value() == InicioContrato.value() && FijoDiscontinuo))
        primero = TDateTime(b.FechaInicio.value() + 1);
    if (b.CodigoBaja.contains(QLatin1String("COVID19")))
        primero = b.FechaInicio;
    return primero;
}

// True when the leave and the period share at least one day, with a zero FechaFinal taken as open.
// The test uses FechaInicio, not the shifted first day, so an accident starting on the last day of
// the period passes here and then marks no day in AplicarBaja.
bool TramosNomina::BajaEnPeriodo(const BajaTramos& b, TDateTime Desde, TDateTime Hasta)
{
    return !(b.FechaInicio > Hasta || (b.FechaFinal.value() != 0 && b.FechaFinal < Desde));
}

// Spares the extra query of MarcarBajas for leaves whose tiers do not depend on earlier ones.
bool TramosNomina::NecesitaDiasAnteriores(const BajaTramos& b)
{
    return b.TipoBaja == QLatin1String("Enfermedad") && b.FechaBajaInicial.value() > 0;
}

// Days of sickness already spent before the period, from which AplicarBaja goes on counting. A
// leave that continues another adds the days of the earlier leaves to its own days before Desde; a
// first leave has just the latter. For example, 10 earlier days and a start 4 days before Desde
// give 14. Other leave types have no day tiers and give 0.
int TramosNomina::DiasPreviosEnfermedad(const BajaTramos& b, TDateTime Desde, double DiasAnteriores)
{
    int cuenta = 0;
    if (b.TipoBaja != QLatin1String("Enfermedad"))
        return cuenta;
    if (b.FechaBajaInicial.value() > 0) {
        cuenta = int(DiasAnteriores);
        if (b.FechaInicio < Desde)
            cuenta += int(Desde.value() - b.FechaInicio.value());
    } else if (b.FechaInicio <= Desde) {
        cuenta = int(Desde.value() - b.FechaInicio.value());
    }
    return cuenta;
}

// Overwrites the days of the period that the leave covers, clipping its dates to the period and
// running to the end when the leave is open. Later steps in the loop correct earlier ones, so
// their order matters: first tier and situation, then bases, then the exceptions for maternity,
// hours and leaves without subsidy. The changed Situacion texts are what later cuts the segments.
void TramosNomina::AplicarBaja(std::vector<DiaTramo>& dias, const BajaTramos& b, TDateTime PrimerDia, int DiasPrevios,
                               const CabeceraTramos& c, bool AuxiliarOAtrasos)
{
    const TDateTime desde = c.DesdeFecha, hasta = c.HastaFecha;
    const QString& tipo = b.TipoBaja;
    const TDateTime ultimo = b.FechaFinal.value() == 0 || b.FechaFinal > hasta ? hasta : b.FechaFinal;
    const TDateTime primero = PrimerDia < desde ? desde : PrimerDia;
    int cuenta = DiasPrevios;
    // The header has one common contingency base for these leave types together, so it is spread
    // over the sum of their days, while each accident base is divided by its own type's days. With
    // BaseBajaCC 900, 10 sick days and 5 accident days, each day gets a BaseCC of 60; with
    // BaseILTAccidente 400, each accident day gets a BaseAT of 80. Partial maternity is left out
    // because it has its own base.
    const double n = c.DiasILTEnfermedad + c.DiasILTAccidente + c.DiasILTMaternidad;
    const auto cociente = [](double x, double y) { return y != 0 ? x / y : 0.0; };
    const bool sinSubsidio = SinSubsidio(b.CodigoBaja);
    for (double f = primero.value(); f <= ultimo.value(); f += 1) {
        const int i = Indice(TDateTime(f), desde);
        if (i < 0 || i >= int(dias.size()))
            continue;
        DiaTramo& d = dias[size_t(i)];
        ++cuenta;
        // The count includes the current day and continues across months. With 11 days spent
        // before 1 May, that day is number 12, so the 5th (day 16) opens T2 at 60 and the 10th
        // (day 21) opens T3 at 75. The first 15 days fall to the last branch, with the plain type
        // and no subsidised tier.
        if (tipo == QLatin1String("Enfermedad") && cuenta >= 16 && cuenta <= 20) {
            d.Situacion = tipo + QStringLiteral(" T2");
            d.Tramo = QStringLiteral("60");
        } else if (tipo == QLatin1String("Enfermedad") && cuenta >= 21) {
            d.Situacion = tipo + QStringLiteral(" T3");
            d.Tramo = QStringLiteral("75");
        } else if (tipo == QLatin1String("Accidente Trabajo")) {
            d.Situacion = QStringLiteral("Accidente Trabajo");
            d.Tramo = QStringLiteral("75");
        } else {
            d.Situacion = tipo;
            d.Tramo = QStringLiteral("NO");
        }
        // Replaces whatever tier was chosen above. The matching Tramo and SoloEmpresa are set
        // further down, after the general values have been written.
        if (sinSubsidio)
            d.Situacion = tipo + QStringLiteral(" T4");
        // Starts from "NO" even if the header said "SI"; the conditions at the end of the loop
        // restore "SI" where it applies.
        d.SoloEmpresa = QStringLiteral("NO");
        if (!AuxiliarOAtrasos) {
            if (tipo == QLatin1String("Mat.Parcial")) {
                d.BaseCCParcial = b.BaseReguladoraSS;
                d.BaseATParcial = b.BaseReguladoraAT;
            } else {
                d.BaseCC = b.BaseReguladoraSS;
                d.BaseAT = b.BaseReguladoraAT;
            }
        } else {
            // An auxiliary or arrears payslip spreads the header's leave bases
            // over the leave days.
            d.BaseCC = 0;
            d.BaseCCParcial = 0;
            const auto por = [&](double diasBaja, double base) {
                if (diasBaja != 0) {
                    d.BaseCC = cociente(c.BaseBajaCC, n);
                    d.BaseAT = cociente(base, diasBaja);
                }
            };
            if (tipo == QLatin1String("Enfermedad"))
                por(c.DiasILTEnfermedad, c.BaseILTEnfermedad);
            else if (tipo == QLatin1String("Accidente Trabajo"))
                por(c.DiasILTAccidente, c.BaseILTAccidente);
            else if (tipo == QLatin1String("Maternidad"))
                por(c.DiasILTMaternidad, c.BaseILTMaternidad);
            else {
                // Partial maternity has one base in the header, so the same daily figure serves
                // both contingencies. The quotient is 0 when the header has no such days.
                d.BaseCCParcial = cociente(c.BaseILTMaternidadParcial, c.DiasILTMaternidadParcial);
                d.BaseATParcial = d.BaseCCParcial;
            }
        }
        // The real start of the leave, even when it lies before the period. It becomes FechaBaja
        // of the segment and tells two adjoining maternity leaves apart just below.
        d.InicioBaja = b.FechaInicio;
        // A maternity leave that follows another one on the day before is its
        // second tier.
        if (tipo == QLatin1String("Maternidad") && i > 0) {
            // Suppose one maternity ends on the 10th and another starts on the 11th. The 11th sees
            // the same situation with a different start and becomes T2; the 12th then sees
            // "Maternidad T2" on the day before and carries it on. This needs the earlier leave to
            // be marked already.
            const DiaTramo& antes = dias[size_t(i - 1)];
            if ((antes.Situacion == d.Situacion && antes.InicioBaja.value() != b.FechaInicio.value()) ||
                antes.Situacion == QLatin1String("Maternidad T2"))
                d.Situacion = QStringLiteral("Maternidad T2");
        }
        // Partial maternity keeps its hours because the operator still works part of the day.
        if (tipo != QLatin1String("Mat.Parcial"))
            d.Horas = 0;
        if (tipo == QLatin1String("Maternidad") || tipo == QLatin1String("Mat.Parcial"))
            d.Tramo = QStringLiteral("NO");
        // Must come after the tier choice, since an accident or a long sickness would otherwise
        // keep its "60" or "75".
        if (sinSubsidio) {
            d.Tramo = QStringLiteral("NO");
            d.SoloEmpresa = QStringLiteral("SI");
        }
        if (tipo == QLatin1String("Maternidad") || c.CotExclusivamenteEmpresa)
            d.SoloEmpresa = QStringLiteral("SI");
    }
}

// The calendar situations that replace a day's own one. A calendar text outside this list changes
// nothing in AplicarSituacionCalendario, so a new situation has to be added here as well as given
// its bases there.
const QStringList& TramosNomina::SituacionesCalendario()
{
    static const QStringList situaciones = {
        QStringLiteral("Regulacion Empleo"),       QStringLiteral("Regulacion Empleo Parcial"),
        QStringLiteral("No Retribuido Cotizable"), QStringLiteral("No Retribuido No Cotizable"),
        QStringLiteral("Huelga Parcial"),          QStringLiteral("Huelga Total"),
        QStringLiteral("Enfermedad + REP"),        QStringLiteral("Accidente Trabajo + REP"),
        QStringLiteral("Maternidad + REP"),        QStringLiteral("Mat.Parcial + REP")};
    return situaciones;
}

// Lays one calendar day over what the leaves left there. The tier suffix is kept, so "Enfermedad
// T2" under "Enfermedad + REP" becomes "Enfermedad + REP T2" and still forms a segment of its own.
// Returns true just for "No Retribuido Cotizable", whose bases need the legal minimums that the
// caller fetches. "Huelga Parcial" changes the situation and leaves the bases alone.
bool TramosNomina::AplicarSituacionCalendario(DiaTramo& d, const QString& sit, double regCC, double regAT)
{
    if (SituacionesCalendario().contains(sit)) {
        QString sufijo;
        if (d.Situacion.contains(QLatin1String("T2")))
            sufijo = QStringLiteral(" T2");
        else if (d.Situacion.contains(QLatin1String("T3")))
            sufijo = QStringLiteral(" T3");
        else if (d.Situacion.contains(QLatin1String("T4")))
            sufijo = QStringLiteral(" T4");
        d.Situacion = sit + sufijo;
    }
    if (sit == QLatin1String("Regulacion Empleo")) {
        d.BaseCC = regCC;
        d.BaseAT = regAT;
        d.SoloEmpresa = QStringLiteral("SI");
    } else if (sit == QLatin1String("Regulacion Empleo Parcial") || sit == QLatin1String("Enfermedad + REP") ||
               sit == QLatin1String("Accidente Trabajo + REP") || sit == QLatin1String("Maternidad + REP")) {
        d.BaseCCParcial = regCC;
        d.BaseATParcial = regAT;
    } else if (sit == QLatin1String("Mat.Parcial + REP")) {
        // The partial bases move to the main ones before the regulation bases take their place;
        // swapping these lines would lose the maternity bases set by AplicarBaja.
        d.BaseCC = d.BaseCCParcial;
        d.BaseAT = d.BaseATParcial;
        d.BaseCCParcial = regCC;
        d.BaseATParcial = regAT;
    } else if (sit == QLatin1String("No Retribuido Cotizable")) {
        return true;
    } else if (sit == QLatin1String("No Retribuido No Cotizable") || sit == QLatin1String("Huelga Total")) {
        d.BaseCC = 0;
        d.BaseAT = 0;
    }
    return false;
}

// Daily base of an unpaid contributable day. The minimum of a "Mensual" type is a monthly amount
// and is divided by 30 first; for other types it is used as a daily one. With 1200, "Mensual" and
// 75 per cent, the result is 1200 / 30 * 75 / 100 = 30.
double TramosNomina::BaseCCNoRetribuido(double Minimo, const QString& TipoCotizacion, double PorcentajeJornada)
{
    double minimo = Minimo;
    if (TipoCotizacion == QLatin1String("Mensual"))
        minimo /= 30;
    return minimo * PorcentajeJornada / 100;
}

// Marks the days of one bonus within the period. A zero start falls back to the first day and a
// zero end means the bonus is open. A bonus that ended before the period gives an empty loop. The
// changed text separates these days into their own segments, and TipoTramo takes the suffix off
// again when the type is stored.
void TramosNomina::AplicarBonificacion(std::vector<DiaTramo>& dias, TDateTime desde, TDateTime hasta,
                                       const QString& tipo, TDateTime ini, TDateTime fin, double porcentaje)
{
    if (ini > hasta)
        return;
    const TDateTime de = ini > desde ? ini : desde;
    const TDateTime a = fin.value() == 0 || fin > hasta ? hasta : fin;
    for (double f = de.value(); f <= a.value(); f += 1) {
        const int i = Indice(TDateTime(f), desde);
        if (i < 0 || i >= int(dias.size()))
            continue;
        DiaTramo& d = dias[size_t(i)];
        if (tipo == QLatin1String("07-Bonificacion Maternidad")) {
            // Second-tier maternity days stay as they are. The remaining days become T3, which
            // TipoTramo also reduces to "Maternidad", so the tier shows just in where the segments
            // are cut.
            if (d.Situacion != QLatin1String("Maternidad T2"))
                d.Situacion = QStringLiteral("Maternidad T3");
        } else if (tipo == QLatin1String("Exoneracion de Cuotas")) {
            // The percentage is part of the text so that neighbouring days with different
            // exonerations do not merge into one segment.
            d.Situacion += QStringLiteral(" Exoneracion ") + FloatToStr(porcentaje);
        } else {
            d.Situacion += QStringLiteral(" Bonificacion");
        }
    }
}

// Reduces a day's full situation to the type stored in LTRAMOS, which the later updates match in
// their IN lists. "Enfermedad T2 Bonificacion" gives "Enfermedad", and "Accidente Trabajo + REP
// T3" gives the shorter "AT + REP". The bonus and exoneration suffixes go first so that texts
// without a leave, such as "Alta Exoneracion 50", end as "Alta". Changing a returned name means
// changing those lists too.
QString TramosNomina::TipoTramo(QString s)
{
    s.remove(QStringLiteral(" Bonificacion"));
    const int e = int(s.indexOf(QLatin1String(" Exoneracion")));
    if (e >= 0)
        s = s.left(e);
    if (s.contains(QLatin1String("Enfermedad")))
        return s.contains(QLatin1String("Enfermedad + REP")) ? QStringLiteral("Enfermedad + REP")
                                                             : QStringLiteral("Enfermedad");
    if (s.contains(QLatin1String("Accidente")))
        return s.contains(QLatin1String("Accidente Trabajo + REP")) ? QStringLiteral("AT + REP")
                                                                    : QStringLiteral("Accidente Trabajo");
    if (s.contains(QLatin1String("Maternidad")))
        return s.contains(QLatin1String("Maternidad + REP")) ? QStringLiteral("Maternidad + REP")
                                                             : QStringLiteral("Maternidad");
    return s;
}

// Closes a segment each time the situation changes; i runs one step past the last day so that the
// final segment is closed too. Bases, hours, tier and leave start come from the first day of the
// run, so days that must keep different values need different Situacion texts. An empty vector
// gives no segments.
std::vector<TramoNomina> TramosNomina::Segmentos(const std::vector<DiaTramo>& dias)
{
    std::vector<TramoNomina> r;
    size_t inicio = 0;
    for (size_t i = 1; i <= dias.size(); ++i) {
        // Compares the full text, not the reduced type, so "Enfermedad" followed by "Enfermedad
        // T2" gives two rows that are both stored as "Enfermedad".
        if (i < dias.size() && dias[i].Situacion == dias[i - 1].Situacion)
            continue;
        const DiaTramo& d = dias[inicio];
        TramoNomina t;
        t.Tipo = TipoTramo(d.Situacion);
        t.FechaInicio = d.Fecha;
        t.FechaFin = dias[i - 1].Fecha;
        t.ImporteBaseCC = d.BaseCC;
        t.ImporteBaseAT = d.BaseAT;
        t.ImporteBaseCCParcial = d.BaseCCParcial;
        t.ImporteBaseATParcial = d.BaseATParcial;
        t.FechaBaja = d.InicioBaja;
        t.TramoSubsidiado = d.Tramo;
        t.CotExclusivamenteEmpresa = d.SoloEmpresa;
        // This is still the period's full figure; RepartirHoras replaces it with the segment's
        // share.
        t.Horas = t.Tipo == QLatin1String("Alta") || t.Tipo == QLatin1String("Mat.Parcial") ? d.Horas : 0;
        r.push_back(t);
        inicio = i;
    }
    return r;
}

// Brings a full month to thirty days. February adds 2, or 1 in a leap year, once the total reaches
// 28 or 29. A 31-day month takes off 1, but just when the total is exactly 31. Months of 30 days
// keep the defaults of CorreccionMes.
CorreccionMes TramosNomina::CorreccionDelMes(int Ano, int Mes, double TotalDias)
{
    CorreccionMes r;
    if (Mes == 2) {
        r.Limite = EsAnoBisiesto(Ano) ? 29 : 28;
        r.Correccion = EsAnoBisiesto(Ano) ? 1 : 2;
    } else if (DaysInAMonth(Ano, Mes) == 31) {
        r.Limite = 31;
        r.Correccion = TotalDias == 31 ? -1 : 0;
    }
    return r;
}

// Decides whether the month's correction applies and which segments take it. DeBaja sends it to a
// leave or regulation segment instead of one at work. In a common February with 3 sick days, a
// full-time permanent contract keeps the +2 and puts it on the leave, while a contract with
// reduced hours gets 0 and so no correction.
CorreccionTramos TramosNomina::CorreccionSegmentos(const CorreccionMes& m, double DiasBaja, double DiasRegulacion,
                                                   double PorcentajeReduccionJornada, bool FijoDiscontinuo)
{
    CorreccionTramos r;
    r.Correccion = m.Correccion;
    // A reduced or seasonal contract moves no day of a leave onto a
    // regulation segment.
    if (!(PorcentajeReduccionJornada == 0 && !FijoDiscontinuo) && DiasBaja != 0)
        r.Correccion = 0;
    bool corregir = true;
    if (DiasBaja != 0 || DiasRegulacion != 0) {
        r.DeBaja = true;
        corregir = !(PorcentajeReduccionJornada != 0 && FijoDiscontinuo);
    }
    r.Corregir = corregir && r.Correccion != 0;
    return r;
}

// Days over which the month's hours are spread. If the payslip has the contract's full hours,
// leave days count too: 160 hours with 20 days at work and 10 sick give 30 days, so the working
// days get 20/30 of the hours. If the payslip's hours differ, they are taken to belong to the days
// at work alone, and 110 hours over those 20 days give 5.5 a day.
double TramosNomina::DiasParaHoras(const CabeceraTramos& c, double HorasContrato)
{
    return c.HorasMes != HorasContrato
               ? c.DiasDeAlta - c.DiasNoRetribuidos
               : c.DiasDeAlta + c.DiasILTEnfermedad + c.DiasILTAccidente + c.DiasILTMaternidad - c.DiasNoRetribuidos;
}

// ================================================================ the unit

namespace {

// The unpaid contributable days' bases, taken out of the days at work.
struct NoRetribuidos {
    double CC = 0, AT = 0;
};

// Gives nothing when the payslip does not exist or belongs to an "Autonomo". A NULL TipoCotizacion
// is left out as well, because in SQL NULL <> 'Autonomo' is not true.
std::optional<CabeceraTramos> Cabecera(Sentencias& s, const ParametrosTramos& p)
{
    const db::Result r =
        s.Filas(QStringLiteral("SELECT * FROM NOMINA WHERE CodigoOperario = ") + s.c + QStringLiteral(" AND Ano = ") +
                    s.a + QStringLiteral(" AND Mes = ") + s.m + QStringLiteral(" AND TipoNomina = ?") +
                    QStringLiteral(" AND ") + QStringLiteral("TipoCotizacion <> ") +
                    ValorASQL(QStringLiteral("Autonomo")),
                s.Tipo());
    if (r.rows.isEmpty())
        return std::nullopt;
    return LeerCabecera(r);
}

// Reads the leaves that start within the contract, not just those of the month, because an older
// leave may still be running; BajaEnPeriodo then drops the ones that miss the period. A zero
// contract end leaves the upper limit out.
void MarcarBajas(Sentencias& s, const CabeceraTramos& cab, const ContratoTramos& contrato, bool auxiliarOAtrasos,
                 std::vector<DiaTramo>& dias)
{
    // The leaves of the contract.
    QString sql =
        QStringLiteral("SELECT B1.*, (SELECT TOP 1 T.TipoBaja FROM TSUBSDIO T WHERE T.Codigo = B1.CodigoBaja) AS "
                       "TipoBaja,        (CASE WHEN  (cast(B1.FechaBajaInicial as datetime) < 1)   THEN 0          "
                       "                     ELSE (SELECT SUM(CAST((B2.FechaFinal - B2.FechaInicio + 1) AS NUMERIC))  "
                       "                                   FROM BAJA B2                                     WHERE "
                       "B2.CodigoOperario = B1.CodigoOperario AND                                        "
                       "((B2.FechaInicio = B1.FechaBajaInicial) OR ((B2.FechaBajaInicial <> 0) AND (B2.FechaInicio < "
                       "B1.FechaInicio) AND (B2.FechaBajaInicial = B1.FechaBajaInicial)))                             "
                       "        ) END) AS TotalSubsidiado FROM BAJA B1 WHERE CodigoOperario = ") +
        s.c + QStringLiteral("  AND B1.FechaInicio >= ") + ValorASQL(VarFromDateTime(contrato.FechaInicioContrato));
    if (contrato.FechaFinalContrato.value() != 0)
        sql += QStringLiteral(" AND FechaInicio <= ") + ValorASQL(VarFromDateTime(contrato.FechaFinalContrato));
    const db::Result bajas = s.Filas(sql);
    for (int k = 0; k < bajas.rows.size(); ++k) {
        const BajaTramos b = LeerBaja(bajas, k);
        const TDateTime primero =
            TramosNomina::PrimerDiaBaja(b, contrato.FechaInicioContrato, contrato.FijoDiscontinuo);
        if (!TramosNomina::BajaEnPeriodo(b, cab.DesdeFecha, cab.HastaFecha))
            continue;
        // Adds up the leaves of the same chain: the one that starts on FechaBajaInicial and those
        // that share that date and start before this one. Both end days count, so a leave from the
        // 1st to the 5th adds 5.
        double anteriores = 0;
        if (TramosNomina::NecesitaDiasAnteriores(b))
            anteriores = s.Numero(
                QStringLiteral("SELECT SUM(CAST((FechaFinal + 1 - FechaInicio) AS INTEGER))  FROM BAJA    WHERE "
                               "CodigoOperario = ") +
                s.c + QStringLiteral("  AND ((FechaInicio = ") + ValorASQL(VarFromDateTime(b.FechaBajaInicial)) +
                QStringLiteral(") OR ") + QStringLiteral("       (FechaInicio <") +
                ValorASQL(VarFromDateTime(b.FechaInicio)) + QStringLiteral(") AND ") +
                QStringLiteral("       (FechaBajaInicial = ") + ValorASQL(VarFromDateTime(b.FechaBajaInicial)) +
                QStringLiteral("))"));
        TramosNomina::AplicarBaja(dias, b, primero,
                                  TramosNomina::DiasPreviosEnfermedad(b, cab.DesdeFecha, anteriores), cab,
                                  auxiliarOAtrasos);
    }
}

// Applies the operator's calendar to the days and returns the sum of the bases given to unpaid
// contributable days. The calendar is read under the code that the source supplies, which may
// differ from the payslip's. The left join keeps calendar days of an operator with no PERSONAL
// row.
NoRetribuidos MarcarCalendario(Sentencias& s, FuenteTramos& fuente, const CabeceraTramos& cab,
                               const ContratoTramos& contrato, std::vector<DiaTramo>& dias)
{
    NoRetribuidos nrc;
    const db::Result cal =
        s.Filas(QStringLiteral("SELECT C.*, P.BaseRegulacionCC, P.BaseRegulacionAT FROM CALENOPE C   LEFT OUTER "
                               "JOIN PERSONAL P ON C.CodigoOperario = P.CodigoOperario    WHERE     "
                               "C.CodigoOperario = ") +
                QString::number(fuente.CodigoOperarioCalendarios()) + QStringLiteral(" AND ") +
                CondicionRangoSQL(QStringLiteral("C.Fecha"), DateToStr(cab.DesdeFecha), DateToStr(cab.HastaFecha),
                                  QStringLiteral("ftDateTime")));
    const int cFecha = cal.columnIndex(u"Fecha"), cSituacion = cal.columnIndex(u"Situacion"),
              cRegCC = cal.columnIndex(u"BaseRegulacionCC"), cRegAT = cal.columnIndex(u"BaseRegulacionAT");
    const double w = TramosNomina::PorcentajeJornada(contrato.PorcentajeReduccionJornada);
    for (const auto& fila : cal.rows) {
        const int i = Indice(Dia(fila.value(cFecha)), cab.DesdeFecha);
        if (i < 0 || i >= int(dias.size()))
            continue;
        DiaTramo& d = dias[size_t(i)];
        if (TramosNomina::AplicarSituacionCalendario(d, bd::TextoDe(fila.value(cSituacion)),
                                                     bd::NumeroDe(fila.value(cRegCC)),
                                                     bd::NumeroDe(fila.value(cRegAT)))) {
            // The minimum is read first, then the accident minimum, each day:
            // the latter positions the base table the next day's minimum reads.
            d.BaseCC = TramosNomina::BaseCCNoRetribuido(fuente.Minimo(cab.GrupoCotizacion, cab.TipoCotizacion),
                                                        cab.TipoCotizacion, w);
            // The accident minimum is a monthly amount here, whatever the contribution type, so it
            // is always divided by 30.
            d.BaseAT = cab.ClaveColectivo == QLatin1String("4230")
                           ? 0
                           : fuente.TopeMinimo(cab.TipoCotizacion, cab.DesdeFecha) / 30;
            // Two such days at 40 add up to 80, which RepartirNoRetribuidos later takes out of the
            // amount for the days at work.
            nrc.CC += d.BaseCC;
            nrc.AT += d.BaseAT;
        }
    }
    return nrc;
}

// Must be the last marking step: the calendar rewrites Situacion and keeps just the tier, so a
// bonus suffix added earlier would be lost.
void MarcarBonificaciones(Sentencias& s, const CabeceraTramos& cab, std::vector<DiaTramo>& dias)
{
    const db::Result bon = s.Filas(QStringLiteral("SELECT * FROM LBONIFIC WHERE ") + s.Nomina(), s.Tipo());
    for (int k = 0; k < bon.rows.size(); ++k)
        TramosNomina::AplicarBonificacion(dias, cab.DesdeFecha, cab.HastaFecha, Txt(bon, k, u"Tipo"),
                                          Fecha(bon, k, u"FechaInicio"), Fecha(bon, k, u"FechaFin"),
                                          Num(bon, k, u"Porcentaje"));
}

// The line after the payslip's last segment; a failed read counts as no
// segment yet, and the running transaction may not keep what follows.
int SiguienteLinea(Sentencias& s, const QString& TipoNomina)
{
    const QString sql = QStringLiteral("SELECT MAX(Linea)  FROM LTRAMOS WITH(NOLOCK)  WHERE  (CodigoOperario=") + s.c +
                        QStringLiteral(") AND  (Ano=") + s.a + QStringLiteral(") AND  (Mes=") + s.m +
                        QStringLiteral(") AND  (TipoNomina=?) ");
    try {
        return bd::EnteroDe(Primero(s.Filas(sql, {TipoNomina}))) + 1;
    } catch (const std::exception& e) {
        bd::RegistrarFallo(sql, e);
        if (s.m_c.transactionRunning())
            s.m_c.markTransactionFailed();
        return 1;
    }
}

// Each segment as the table component posts a row (the columns' own sizes);
// one that fails is reported and the next takes its line.
void GrabarSegmentos(Sentencias& s, FuenteTramos& fuente, const ParametrosTramos& p,
                     const std::vector<TramoNomina>& tramos)
{
    // The line number is looked up with the same shortened text that the row is stored with, so
    // the numbering sees the rows just inserted.
    const QString tipoNomina = p.TipoNomina.left(10);
    for (const TramoNomina& t : tramos) {
        // Declared outside the try so that ErrorGrabando can say which line failed.
        int linea = 0;
        try {
            linea = SiguienteLinea(s, tipoNomina);
            // DiasDeCotizacion is not written here; Construir fills it for the whole payslip once
            // the rows exist.
            s.m_c.exec(QStringLiteral("INSERT INTO LTRAMOS (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, "
                                      "FechaInicio, FechaFin, ImporteBaseCC, ImporteBaseAT, ImporteBaseCCParcial, "
                                      "ImporteBaseATParcial, FechaBaja, TramoSubsidiado, CotExclusivamenteEmpresa, "
                                      "Horas) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {p.CodigoOperario, p.Ano, p.Mes, tipoNomina, linea, t.Tipo.left(40),
                        VarFromDateTime(t.FechaInicio), VarFromDateTime(t.FechaFin), t.ImporteBaseCC,
                        t.ImporteBaseAT, t.ImporteBaseCCParcial, t.ImporteBaseATParcial,
                        VarFromDateTime(t.FechaBaja), t.TramoSubsidiado.left(2),
                        t.CotExclusivamenteEmpresa.left(2), t.Horas});
        } catch (const std::exception&) {
            fuente.ErrorGrabando(linea);
        }
    }
}

// Adjusts one segment so that a complete month contributes thirty days. The total is taken over
// the month's ordinary payslips together, or over the payslip's own type for "Atrasos" and
// "Auxiliar". In a common February worked in full, the total of 28 reaches the limit and the last
// "Alta" segment gains 2 days.
void CorregirDiasDelMes(Sentencias& s, const ParametrosTramos& p, const ContratoTramos& contrato)
{
    QString tipos;
    QVariantList valoresTipos;
    if (p.TipoNomina == QLatin1String("Atrasos") || p.TipoNomina == QLatin1String("Auxiliar")) {
        tipos = QStringLiteral(" AND TipoNomina = ?");
        valoresTipos = s.Tipo();
    } else {
        tipos = QStringLiteral(" AND TipoNomina NOT IN (") + Lista({"Extra", "Atrasos", "Auxiliar"}) +
                QStringLiteral(") AND TipoNomina NOT LIKE ") + ValorASQL(QStringLiteral("Finiquito%"));
    }
    const double total = s.Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS WHERE CodigoOperario = ") +
                                      s.c + QStringLiteral(" AND Ano = ") + s.a + QStringLiteral(" AND Mes = ") + s.m +
                                      tipos,
                                  valoresTipos);
    const CorreccionMes mes = TramosNomina::CorreccionDelMes(p.Ano, p.Mes, total);
    // A month that is not covered in full stays as it is: someone who starts on 10 February has 19
    // days, below the limit of 28.
    if (!(total >= mes.Limite))
        return;
    // The " AND " before the type conditions keeps the statement valid.
    const QString ultima = bd::TextoDe(Primero(s.Filas(
        QStringLiteral("SELECT TOP 1 TipoNomina FROM NOMINA  WHERE  CodigoOperario = ") + s.c +
        QStringLiteral(" AND Ano = ") + s.a + QStringLiteral(" AND Mes = ") + s.m + QStringLiteral(" AND ") +
        QStringLiteral(" TipoNomina NOT IN (") + Lista({"Extra", "Atrasos", "Auxiliar"}) + QStringLiteral(") ") +
        QStringLiteral(" AND ") + QStringLiteral(" TipoNomina NOT LIKE ") + ValorASQL(QStringLiteral("Finiquito%")) +
        QStringLiteral(" ORDER BY TipoNomina Desc "))));
    // Counts days of the given types on the ordinary payslip whose type sorts last in the month,
    // which is not necessarily the one being built.
    const auto diasDe = [&](const QString& lista) {
        return s.Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS WHERE CodigoOperario = ") + s.c +
                            QStringLiteral(" AND Ano = ") + s.a + QStringLiteral(" AND Mes = ") + s.m +
                            QStringLiteral(" AND TipoNomina = ?") + QStringLiteral(" AND Tipo IN (") + lista +
                            QStringLiteral(")"),
                        {ultima});
    };
    double baja, regulacion;
    // For a full-time permanent contract, regulation and leave days count as one group. Otherwise
    // they are counted apart, because CorreccionSegmentos cancels the correction on account of
    // leave days but not of regulation days.
    if (contrato.PorcentajeReduccionJornada == 0 && !contrato.FijoDiscontinuo) {
        baja = diasDe(Lista({"Regulacion Empleo", "Regulacion Empleo Parcial", "Enfermedad", "Accidente Trabajo",
                             "Maternidad", "Mat.Parcial"}));
        regulacion = 0;
    } else {
        regulacion = diasDe(Lista({"Regulacion Empleo", "Regulacion Empleo Parcial", "Mat.Parcial"}));
        baja = diasDe(Lista({"Enfermedad", "Accidente Trabajo", "Maternidad"}));
    }
    const CorreccionTramos c = TramosNomina::CorreccionSegmentos(mes, baja, regulacion,
                                                                 contrato.PorcentajeReduccionJornada,
                                                                 contrato.FijoDiscontinuo);
    if (!c.Corregir)
        return;
    // Leave and regulation segments take the correction when the month has any; otherwise it goes
    // to the days at work.
    const QString tiposTramo = c.DeBaja ? Lista({"Regulacion Empleo", "Regulacion Empleo Parcial", "Enfermedad",
                                                 "Accidente Trabajo", "Maternidad", "Mat.Parcial"})
                                        : Lista({"Alta", "Regulacion Empleo Parcial"});
    // A single line takes the whole correction, the one that starts latest. In a 31-day month, a
    // sick segment from the 20th to the 31st goes from 12 days to 11.
    const QVariant linea = Primero(s.Filas(QStringLiteral("SELECT TOP 1 Linea FROM LTRAMOS") + s.Condicion() +
                                               QStringLiteral(" AND Tipo IN (") + tiposTramo +
                                               QStringLiteral(") ORDER BY FechaInicio DESC"),
                                           s.Tipo()));
    // Null means that this payslip has no segment of those types, and then nothing is changed.
    if (!linea.isNull())
        s.Ejecutar(QStringLiteral("UPDATE LTRAMOS SET DiasDeCotizacion = DiasDeCotizacion + ") +
                       QString::number(c.Correccion) + s.Condicion() + QStringLiteral(" AND Linea = ") +
                       QString::number(bd::EnteroDe(linea)),
                   s.Tipo());
}

// Turns the period's base, repeated on each segment at work, into a share by days, after taking
// out what the unpaid contributable days already carry. With a base of 1500, 80 unpaid and 28 days
// at work, a segment of 10 days gets (1500 - 80) / 28 * 10 = 507.14.
void RepartirNoRetribuidos(Sentencias& s, const NoRetribuidos& nrc)
{
    const QString enAlta =
        QStringLiteral(" AND Tipo IN (") + Lista({"Alta", "Huelga Parcial", "Regulacion Empleo Parcial"}) +
        QStringLiteral(")");
    const double n2 = s.Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS") + s.Condicion() + enAlta,
                               s.Tipo());
    // Without contribution days at work there is nothing to share out, and the division would
    // fail.
    if (n2 != 0)
        s.Ejecutar(QStringLiteral("UPDATE LTRAMOS SET ImporteBaseCC = (ImporteBaseCC - ") + SQLNum(nrc.CC) +
                       QStringLiteral(") / ") + SQLNum(n2) +
                       QStringLiteral(" * DiasDeCotizacion, ImporteBaseAT = (ImporteBaseAT - ") + SQLNum(nrc.AT) +
                       QStringLiteral(") / ") + SQLNum(n2) + QStringLiteral(" * DiasDeCotizacion") + s.Condicion() +
                       enAlta,
                   s.Tipo());
}

// Multiplies the daily bases of leave, regulation and unpaid segments by their days. "Alta" is
// missing from both lists because RepartirNoRetribuidos has already made its bases amounts;
// multiplying them again would inflate them.
void BasesPorDias(Sentencias& s, FuenteTramos& fuente, const ParametrosTramos& p, bool finiquito)
{
    // Per-day bases to amounts, capped by the maximum accident base.
    if (!finiquito) {
        const QString max = SQLNum(fuente.TopeMaximoMensual(EncodeDate(p.Ano, p.Mes, 1)));
        QStringList sets;
        for (const char* b : {"ImporteBaseCC", "ImporteBaseAT", "ImporteBaseCCParcial", "ImporteBaseATParcial"}) {
            const QString base = QString::fromLatin1(b);
            // Keeps the smaller of the product and the monthly maximum: 60 a day over 12 days
            // gives 720, but a maximum of 700 would be stored as 700. The limit works on each
            // segment separately.
            sets << base + QStringLiteral(" = CASE WHEN (") + base + QStringLiteral(" * DiasDecotizacion) < ") + max +
                        QStringLiteral(" THEN ") + base + QStringLiteral(" * DiasDeCotizacion ELSE ") + max +
                        QStringLiteral(" END");
        }
        // SQL Server ignores trailing blanks when it compares texts, so "AT + REP " matches the
        // type that TipoTramo gives.
        s.Ejecutar(QStringLiteral("UPDATE LTRAMOS SET ") + sets.join(QStringLiteral(", ")) + s.Condicion() +
                       QStringLiteral(" AND Tipo IN (") +
                       Lista({"No Retribuido Cotizable", "Huelga Total", "Enfermedad", "Accidente Trabajo",
                              "Maternidad", "Enfermedad + REP", "AT + REP ", "Maternidad + REP", "Mat.Parcial + REP",
                              "Regulacion Empleo"}) +
                       QStringLiteral(")"),
                   s.Tipo());
    }
    // These types combine work with a partial situation, so just their partial bases are daily
    // figures. This step also runs for a settlement and applies no maximum.
    s.Ejecutar(QStringLiteral("UPDATE LTRAMOS SET ImporteBaseCCParcial = ImporteBaseCCParcial * DiasDeCotizacion, "
                              "ImporteBaseATParcial = ImporteBaseATParcial * DiasDeCotizacion") +
                   s.Condicion() + QStringLiteral(" AND Tipo IN (") +
                   Lista({"Mat.Parcial", "Huelga Parcial", "Regulacion Empleo Parcial"}) + QStringLiteral(")"),
               s.Tipo());
}

// Gives each segment at work its part of the payslip's hours in proportion to its contribution
// days. It runs after the thirty-day correction so that the corrected days are used. When there
// are no days to divide by, the hours from the insert remain.
void RepartirHoras(Sentencias& s, const CabeceraTramos& cab, const ContratoTramos& contrato)
{
    const double dias = TramosNomina::DiasParaHoras(cab, contrato.HorasMes);
    if (dias != 0)
        s.Ejecutar(QStringLiteral("UPDATE LTRAMOS SET Horas = (") + SQLNum(cab.HorasMes) + QStringLiteral(" / ") +
                       SQLNum(dias) + QStringLiteral(") * DiasDeCotizacion") + s.Condicion() +
                       QStringLiteral(" AND Tipo IN (") + Lista({"Alta", "Regulacion Empleo Parcial", "Mat.Parcial"}) +
                       QStringLiteral(")"),
                   s.Tipo());
}

}  // namespace

// Both references are kept, so the connection and the source must outlive this object.
TramosNomina::TramosNomina(db::Connection& Conexion, FuenteTramos& Fuente) : m_conexion(Conexion), m_fuente(Fuente) {}

// Replaces the payslip's segments from scratch, so it can be run again for the same payslip. The
// old rows go before the header is read: a payslip with no valid header or an empty period ends up
// without segments. The later updates work on the stored rows, so each needs the insert and the
// day count to be done first.
void TramosNomina::Construir(const ParametrosTramos& p)
{
    Sentencias s(m_conexion, p);
    s.Ejecutar(QStringLiteral("DELETE FROM LTRAMOS    WHERE CodigoOperario = ") + s.c + QStringLiteral(" AND ") +
                   QStringLiteral("         Ano = ") + s.a + QStringLiteral("  AND Mes = ") + s.m +
                   QStringLiteral("  AND TipoNomina = ?"),
               s.Tipo());
    const std::optional<CabeceraTramos> cab = Cabecera(s, p);
    if (!cab)
        return;
    const bool finiquito = EsFiniquito(p.TipoNomina);
    const bool auxiliarOAtrasos =
        p.TipoNomina == QLatin1String("Auxiliar") || p.TipoNomina == QLatin1String("Atrasos");
    const ContratoTramos contrato = m_fuente.Contrato(cab->NumeroContrato, cab->CodigoContrato);

    std::vector<DiaTramo> dias = DiasDelPeriodo(*cab);
    if (dias.empty())
        return;
    NoRetribuidos nrc;
    // A settlement skips leaves, calendar and bonuses, so its days stay alike and form a single
    // segment, and nrc stays at zero.
    if (!finiquito) {
        // Leaves come before the calendar, which reads their tier and moves the partial maternity
        // bases they set.
        MarcarBajas(s, *cab, contrato, auxiliarOAtrasos, dias);
        nrc = MarcarCalendario(s, m_fuente, *cab, contrato, dias);
        MarcarBonificaciones(s, *cab, dias);
    }

    // A hook for the source, called once after the days are marked and before the first insert. It
    // is not reached when there is no header or no day.
    m_fuente.AntesDeGrabar();
    GrabarSegmentos(s, m_fuente, p, Segmentos(dias));
    // Both end dates count: a segment from the 10th to the 15th has 6 days. The updates below
    // divide or multiply by this column.
    s.Ejecutar(
        QStringLiteral("UPDATE LTRAMOS SET DiasDeCotizacion = CAST((FechaFin - FechaInicio) AS INTEGER) + 1   WHERE ") +
            s.Nomina(),
        s.Tipo());
    // Thirty-day months for monthly contributors.
    if (!finiquito && contrato.TipoCotizacionPersonal == QLatin1String("Mensual"))
        CorregirDiasDelMes(s, p, contrato);
    // Comes after the thirty-day correction because it divides by the sum of the corrected days,
    // 30 instead of 28 in a February worked in full.
    RepartirNoRetribuidos(s, nrc);
    BasesPorDias(s, m_fuente, p, finiquito);
    RepartirHoras(s, *cab, contrato);
}
