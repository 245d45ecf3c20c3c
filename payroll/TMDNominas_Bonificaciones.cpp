// Contribution bonuses and reductions: the older system (percentage bonus,
// over-60 bonus, reduction except incapacity, regulation-file bonus, the
// short-contract surcharge, fixed contract bonuses and their cap), the bonus
// lines built from the contract's bonus history with their amounts per
// situation, and the cap of those lines at the maximum bonus.
#include "payroll/NominasSql.h"
#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Mensajes.h"

#include <algorithm>
#include <array>
#include <memory>

using namespace nominas;

namespace {
// This text is matched whole against the Tipo column, both in the SQL over HBONIFIC and in
// comparisons of bonus lines. Changing one character would stop BonificacionERE from finding its
// line and would make the cap count lines it now leaves out.
const QString kTipoERE = QStringLiteral("28-Bonificaciones por Exped.Regulacion Empleo");

// The payslip header as the bonus steps read it.
db::Result CabeceraNomina(int c, int a, int m, const QString& t)
{
    // The payslip type travels as a bound parameter, while worker, year and month go into the
    // condition built by ClaveNomina.
    return bd::Filas(QStringLiteral("SELECT * FROM NOMINA  WHERE ") + ClaveNomina(c, a, m), {t});
}

// Bonus rows and contracts can also change through direct SQL, so an open table is refreshed
// before it is searched. A closed one is opened instead, and the caller can then go straight to
// FindKey or Append.
void ReleerBonificaciones(TQZLTable* t)
{
    if (!t->Active())
        ModuloDatos->AbrirEIniciarTablaOK(t);
    else
        t->Refresh();
}

// A zero date means that no date is set, so it belongs to no month. Without the first test it
// would be decoded as a real day in 1899.
bool EnMes(TDateTime d, int a, int m) { return d.value() != 0 && YearOf(d) == a && MonthOf(d) == m; }

// The fields of a bonus line, in the order the cap cuts them.
const char* const kCamposBonificacion[] = {"Importe",           "BonificacionEnfermedad",   "BonificacionAccidente",
                                           "BonificacionMaternidad", "BonificacionMaternidadPar", "BonificacionRegulacion"};
}  // namespace

TMDNominas::RecargoEquidad TMDNominas::RecargoEquidadAno(int Ano)
{
    struct Fila {
        int Desde;
        double Empresa, Operario;
    };
    // From the year given on; the last row holds for every later year.
    static const Fila tabla[] = {{2023, 0.5, 0.1}, {2024, 0.58, 0.12}, {2025, 0.67, 0.13}, {2026, 0.75, 0.15}};
    RecargoEquidad r;
    // There is no break: each row that applies overwrites the one before, so the rows must stay in
    // ascending order of year. A year before 2023 matches no row and returns the
    // default-constructed value.
    for (const Fila& f : tabla)
        if (Ano >= f.Desde)
            r = {f.Empresa, f.Operario};
    return r;
}

// ------------------------------------------------ amounts of one payslip

void TMDNominas::CalculaBonificacion(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                                     const QString& TipoBonificacion, double PorcentajeBonificacion,
                                     bool NominaRegulacion, double& ImporteBonificacion, double& ImporteReduccion,
                                     double& ImporteBonificacion126, double& ImporteReduccion126)
{
    Bonificaciones(CodigoOperario, Ejercicio, Mes, TipoNomina, TipoBonificacion, PorcentajeBonificacion,
                   NominaRegulacion, false, ImporteBonificacion, ImporteReduccion, ImporteBonificacion126,
                   ImporteReduccion126);
}

// Differs from CalculaBonificacion just in the Maxima flag, which matters for training contracts
// alone: with it their whole fixed quota counts, whatever the contract's ClaveColectivo or the
// bonus type.
void TMDNominas::CalculaBonificacionMaxima(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                                           const QString& TipoBonificacion, double PorcentajeBonificacion,
                                           bool NominaRegulacion, double& ImporteBonificacion,
                                           double& ImporteReduccion, double& ImporteBonificacion126,
                                           double& ImporteReduccion126)
{
    Bonificaciones(CodigoOperario, Ejercicio, Mes, TipoNomina, TipoBonificacion, PorcentajeBonificacion,
                   NominaRegulacion, true, ImporteBonificacion, ImporteReduccion, ImporteBonificacion126,
                   ImporteReduccion126);
}

// Works out the bonus or reduction of one payslip by applying P to the quotas of each contingency
// in turn: common contingencies, overtime, IT and IMS, and finally the amounts of CalculoCuotaDFP.
// The results on the ordinary base go to IB or IR and those on the leave base to IB126 or IR126.
// Training contracts leave early with fixed amounts in place of percentages.
void TMDNominas::Bonificaciones(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina,
                                const QString& TipoBonificacion, double P, bool Regulacion, bool Maxima,
                                double& IB, double& IR, double& IB126, double& IR126)
{
    // The outputs are cleared before the first exit, so a missing payslip or a contract that takes
    // no part gives zeros. Callers rely on this when they reuse the same variables for a second
    // calculation.
    IB = IR = IB126 = IR126 = 0;
    BuscaBasesYTipos(Base, Ejercicio, Mes);
    const db::Result h = CabeceraNomina(CodigoOperario, Ejercicio, Mes, TipoNomina);
    if (h.rows.isEmpty())
        return;
    const auto v = [&h](const char* c) { return Campo(h, 0, QString::fromLatin1(c)); };
    const auto b = [this](const char* c) { return Campo(Base, QString::fromLatin1(c)); };
    const QString codigoContrato = Texto(h, 0, QStringLiteral("CodigoContrato"));
    // With all four flags false nothing is added. A contract that is not found therefore only
    // raises the warning and ends in zero amounts, unless the bonus type sets the flags itself
    // further down.
    bool cc = false, cp = false, ob = false, em = false;
    QString clase;
    if (ModuloDatos->AbrirEIniciarTablaOK(Contrato) && Contrato->FindKey({TextoAEntero(codigoContrato)})) {
        cc = Texto(Contrato, QStringLiteral("IntervieneCC")) == QLatin1String("SI");
        cp = Texto(Contrato, QStringLiteral("IntervieneCP")) == QLatin1String("SI");
        ob = Texto(Contrato, QStringLiteral("CuotaObrera")) == QLatin1String("SI");
        em = Texto(Contrato, QStringLiteral("CuotaEmpresarial")) == QLatin1String("SI");
        clase = Texto(Contrato, QStringLiteral("TipoContrato"));
    } else {
        MensajeAdvertencia(QStringLiteral("¡No existe el contrato ") + codigoContrato + QStringLiteral(" para el Operario: ") +
                           Texto(h, 0, QStringLiteral("CodigoOperario")));
    }
    const bool maternidad = TipoBonificacion == QLatin1String("Boni.Maternidad");
    const bool reduccion = TipoBonificacion == QLatin1String("Reduccion");
    // Maternity and the maximum ignore the contract's own flags: both kinds of contingency count,
    // with the employer's share and without the worker's. The maximum is therefore the employer's
    // cost, whatever the contract says.
    if (maternidad || TipoBonificacion == QLatin1String("BonificacionMaxima")) {
        cc = cp = em = true;
        ob = false;
    }
    const QString clave = Texto(h, 0, QStringLiteral("ClaveColectivo"));
    // Contracts started on 18 June 2010 or later also have the unemployment quotas of a training
    // contract bonified. The 4208 reduction further down adds them whatever the start date.
    const bool conDesempleo = Fecha(h, 0, QStringLiteral("FechaInicioContrato")).value() >= EncodeDate(2010, 6, 18).value();
    // Training contracts pay fixed quotas, so the columns are added up as amounts, and neither P
    // nor the payslip's bases take part. A combination of ClaveColectivo and bonus type outside
    // the cases below leaves the four outputs at zero.
    if (clase == QLatin1String("Formacion")) {
        const double diez = b("CCEmpresaAprendizaje") + b("ILTEmpresaAprendizaje") + b("IMSEmpresaAprendizaje") +
                            b("FogasaEmpresaAprendizaje") + b("FPEmpresaAprendizaje") + b("CCOperarioAprendizaje") +
                            b("ILTOperarioAprendizaje") + b("IMSOperarioAprendizaje") + b("FogasaOperarioAprendizaje") +
                            b("FPOperarioAprendizaje");
        const double desempleo = b("DesempEmpresaAprendizaje") + b("DesempOperarioAprendizaje");
        if (Maxima) {
            IB = diez + (conDesempleo ? desempleo : 0);
        } else if ((clave == QLatin1String("4204") || clave == QLatin1String("9928")) &&
                   TipoBonificacion == QLatin1String("Bonificacion")) {
            IB = diez - (clave == QLatin1String("4204") ? 9.26 : 0) + (conDesempleo ? desempleo : 0);
        } else if (clave == QLatin1String("4208") && reduccion) {
            IR = diez + desempleo;
        }
        return;
    }
    // Adds one quota to the running totals, after applying P to it. The first argument comes from
    // the ordinary base and the second from the leave base. The bonus type alone decides whether
    // they land in the reduction or the bonus pair, so one call never feeds both.
    const auto aplicar = [&](double q, double q126) {
        if (reduccion) {
            IR += ImporteCuota(P, q);
            IR126 += ImporteCuota(P, q126);
        } else {
            IB += ImporteCuota(P, q);
            IB126 += ImporteCuota(P, q126);
        }
    };
    const RecargoEquidad sur = RecargoEquidadAno(Ejercicio);
    if (cc) {
        double r = 0;
        // The worker's share joins the rate only when the contract asks for it and the payslip is
        // not a regulation one. Each share loses its own part of the surcharge before the two are
        // added.
        if (ob && !Regulacion)
            r += b("CCOperario") - sur.Operario;
        if (em)
            r += b("CCEmpresa") - sur.Empresa;
        // This replaces the rate instead of adding to it: for 3141 at 100 % the employer's rate
        // without IT stands alone, even if the worker's share had been added above.
        if (!Regulacion && clave == QLatin1String("3141") && P == 100)
            r = b("CCEmpresaExceptoIT");
        if (Regulacion) {
            aplicar(ImporteCuota(r, v("BaseRegulacionCC")), 0);
        } else {
            // The leave base is taken out here because it is bonified apart, in the second
            // argument of aplicar. With BaseTarifa 1500, BaseBajaCC 400 and no regulation base,
            // 1100 goes to the ordinary amount and 400 to the leave one. A negative remainder
            // counts as zero, and so does the ordinary base of a maternity bonus.
            double base = v("BaseTarifa") - v("BaseBajaCC") + v("BaseRegulacionCC");
            if (base < 0 || maternidad)
                base = 0;
            aplicar(ImporteCuota(r, base), ImporteCuota(r, maternidad ? v("BaseILTMaternidad") : v("BaseBajaCC")));
        }
    }
    if (!cp)
        return;
    // Overtime of a regulation payslip has no base of its own: no bonus.
    if (!Regulacion) {
        const struct {
            const char *base, *operario, *empresa;
        } extras[] = {{"BaseHEE", "HEEOperario", "HEEEmpresa"}, {"BaseHENE", "HENEOperario", "HENEEmpresa"}};
        // Each kind of overtime has its own pair of rates. A negative base, or a maternity bonus,
        // gives a quota on zero, and the leave amount gets nothing from overtime.
        for (const auto& x : extras) {
            const double base = v(x.base);
            if (base == 0)
                continue;
            const double r = (ob ? b(x.operario) : 0) + (em ? b(x.empresa) : 0);
            aplicar(ImporteCuota(r, base < 0 || maternidad ? 0 : base), 0);
        }
    }
    const int epigrafe = int(v("CodigoEpigrafe")), secundario = int(v("CodigoEpigrafeSecundario"));
    const QString ocupacion = Texto(h, 0, QStringLiteral("CodigoOcupacion"));
    // For years up to 2009 the quotas on epigraph 126 are looked up with occupation "c". Later
    // years use the occupation of the payslip, as the ordinary base does in any year.
    const QString ocupacion126 = Ejercicio <= 2009 ? QStringLiteral("c") : ocupacion;
    const auto itims = [&](double base, int ep, int sec, const QString& oc) {
        double it = 0, ims = 0;
        CalculaCuotasITIMS(base, Ejercicio, ep, sec, oc, it, ims);
        return it + ims;
    };
    if (Regulacion) {
        aplicar(itims(v("BaseRegulacionAT"), 126, 0, ocupacion126), 0);
    } else {
        // The ordinary part uses the payslip's own epigraphs, while leave is calculated with
        // epigraph 126 and no secondary one. Taking the leave base out first keeps it from being
        // counted under both.
        const double qa = maternidad ? 0 : itims(v("BaseATEP") - v("BaseBajaAT") + v("BaseRegulacionAT"), epigrafe, secundario, ocupacion);
        const double baja = maternidad ? v("BaseILTMaternidad") : v("BaseBajaAT");
        aplicar(qa, baja != 0 ? itims(baja, 126, 0, ocupacion126) : 0);
    }
    // CalculoCuotaDFP takes the worker and the payslip type as one text joined by a semicolon.
    // BonificacionTramo builds its key the same way, so a change of format has to reach both.
    const QString claveDFP = Texto(h, 0, QStringLiteral("CodigoOperario")) + QStringLiteral(";") +
                             Texto(h, 0, QStringLiteral("TipoNomina"));
    double e = 0, o = 0, e126 = 0, o126 = 0;
    if (Regulacion) {
        CalculoCuotaDFP(Ejercicio, Mes, claveDFP, TipoBonificacion, P, v("BaseRegulacionAT"), e, o);
    } else {
        CalculoCuotaDFP(Ejercicio, Mes, claveDFP, TipoBonificacion, P,
                        v("BaseATEP") - v("BaseBajaAT") + v("BaseRegulacionAT"), e, o);
        CalculoCuotaDFP(Ejercicio, Mes, claveDFP, TipoBonificacion, P, v("BaseBajaAT"), e126, o126);
    }
    const double qd = (ob && !Regulacion ? o : 0) + (em ? e : 0);
    const double qd126 = (ob && !Regulacion ? o126 : 0) + (em ? e126 : 0);
    // A maternity bonus has no ordinary part, so the quota on the ordinary base, computed above in
    // any case, is dropped here and only the leave quota is added.
    if (maternidad) {
        IB = 0;
        IB126 += ImporteCuota(P, qd126);
    } else {
        aplicar(qd, qd126);
    }
}

// ------------------------------------------------------ older system

void TMDNominas::BonificacionMayores60(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    // Stores the over-60 bonus in the payslip. The amount is written even when it is zero, which
    // clears one left by an earlier calculation. Nothing is written if the payslip cannot be
    // located.
    if (!ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    const double v = BonificacionMayores60126(CodigoOperario, AnoActual, MesActual, TipoNomina,
                                              Campo(Nomina, QStringLiteral("BaseTarifaOperario")));
    Nomina->Edit();
    Nomina->FieldByName(QStringLiteral("ImporteBonificacion60"))->SetAsFloat(v);
    Nomina->Post();
}

// Takes the employer's quota without IT on the given base, rounds it, then applies the payslip's
// percentage and rounds again. A base of 1500 at a rate of 20 gives 300, and a percentage of 50
// leaves 150. The base is a parameter so that the same rule can serve bases other than
// BaseTarifaOperario.
double TMDNominas::BonificacionMayores60126(int CodigoOperario, int AnoActual, int MesActual,
                                            const QString& TipoNomina, double BaseCalculo)
{
    // The payslip is read again only if Nomina is not already on it, so a caller that has just
    // positioned the table does not pay for a second read.
    if (!EnNomina(CodigoOperario, AnoActual, MesActual, TipoNomina) &&
        !ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return 0;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    const double p = Campo(Nomina, QStringLiteral("PorcentajeBonificacion60"));
    if (p == 0)
        return 0;
    const double v = RedondeoNomina(BaseCalculo * Campo(Base, QStringLiteral("CCEmpresaExceptoIT")) / 100);
    return RedondeoNomina(p * v / 100);
}

void TMDNominas::PorReduccionCCExceptoIT(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    if (!ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    const double por = Campo(Nomina, QStringLiteral("PorReduccionCCExceptoIT"));
    // Exactly 100 % switches to the total rate, and any other percentage uses the employer's rate.
    // PorReduccionCCExceptoIT126 makes the same choice and must be changed along with this one.
    const double tipo = Campo(Base, por == 100 ? QStringLiteral("CCTotalExceptoIT") : QStringLiteral("CCEmpresaExceptoIT"));
    const double q = RedondeoNomina(Campo(Nomina, QStringLiteral("BaseTarifaOperario")) * tipo / 100);
    Nomina->Edit();
    Nomina->FieldByName(QStringLiteral("ImporReduccionCCExceptoIT"))->SetAsFloat(RedondeoNomina(por * q / 100));
    Nomina->Post();
}

// The counterpart of PorReduccionCCExceptoIT for the leave base: same choice of rate and same two
// roundings, but on BaseBajaCC, and the result is returned instead of stored. It leaves Nomina on
// the payslip it has read.
double TMDNominas::PorReduccionCCExceptoIT126(int CodigoOperario, int AnoActual, int MesActual,
                                              const QString& TipoNomina)
{
    if (!ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return 0;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    const double por = Campo(Nomina, QStringLiteral("PorReduccionCCExceptoIT"));
    const double tipo = Campo(Base, por == 100 ? QStringLiteral("CCTotalExceptoIT") : QStringLiteral("CCEmpresaExceptoIT"));
    const double q = RedondeoNomina(Campo(Nomina, QStringLiteral("BaseBajaCC")) * tipo / 100);
    return RedondeoNomina(por * q / 100);
}

// Works out the short-contract surcharge from the value kept in the payslip, which is read in
// three ways: 30 asks for a fixed amount at the end of the contract, another value before 2025 is
// a percentage, and from 2025 on the contract holds the amount itself. The case of 30 is tested
// first, so it holds in any year.
void TMDNominas::IncrementoContratoInferior7Dias(int CodigoOperario, int AnoActual, int MesActual,
                                                 const QString& TipoNomina)
{
    if (!ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    ReleerBonificaciones(HContrato);
    // Without a contract row the surcharge value and the end date both count as zero, so neither
    // the case of 30 nor the one from 2025 on can give an amount.
    const bool hayContrato = HContrato->FindKey({CodigoOperario, int(Campo(Nomina, QStringLiteral("NumeroContrato")))});
    const double contrato = hayContrato ? TextoANumero(Texto(HContrato, QStringLiteral("IncContratoInferior7Dias"))) : 0;
    const TDateTime fin = hayContrato ? Fecha(HContrato, QStringLiteral("FechaFinalContrato")) : TDateTime(0);
    const double inc = TextoANumero(Texto(Nomina, QStringLiteral("IncContratoInferior7Dias")));
    Nomina->Edit();
    double v = 0;
    if (inc == 30) {
        // The fixed amount is due only in the month in which the contract ends, and only if the
        // contract also carries 30. Otherwise v stays at zero and the payslip keeps its 30.
        if (EnMes(fin, AnoActual, MesActual) && contrato == 30) {
            Nomina->FieldByName(QStringLiteral("IncContratoInferior7Dias"))->SetAsString(QStringLiteral("0"));
            // With MinimoGC8 at 50 this gives 50 * 23.6 * 3 / 100 = 35.40. The percentage in the
            // payslip is set to "0" beside it, so that only the amount remains.
            v = RedondeoNomina(Campo(Base, QStringLiteral("MinimoGC8")) * 23.6 * 3 / 100);
        }
    } else if (inc != 0 && AnoActual < 2025) {
        // The quota is rounded before the surcharge percentage is applied. A base of 500 gives
        // 118, and a value of 40 then gives 47.20.
        v = RedondeoNomina(Campo(Nomina, QStringLiteral("BaseTarifaOperario")) * 23.6 / 100);
        v = RedondeoNomina(inc * v / 100);
    } else if (inc != 0) {
        Nomina->FieldByName(QStringLiteral("IncContratoInferior7Dias"))->SetAsString(QStringLiteral("0"));
        // Settlements are recognised by the first nine letters of the type, so variants with a
        // suffix count too, while "Atrasos" must match whole. Neither of them takes the contract's
        // amount.
        v = TipoNomina.left(9) != QLatin1String("Finiquito") && TipoNomina != QLatin1String("Atrasos") ? contrato : 0;
    }
    Nomina->FieldByName(QStringLiteral("ImporteIncInferior7Dias"))->SetAsFloat(v);
    Nomina->Post();
}

// Stores the bonus on the regulation base of a payslip, using the first line of that type in the
// contract's history. ModificaBonificacion applies the same formula to bonus lines, where the
// percentage comes from the line itself.
void TMDNominas::BonificacionERE(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    if (!ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    const QString donde = QStringLiteral("   WHERE CodigoOperario = ") + Texto(Nomina, QStringLiteral("CodigoOperario")) +
                          QStringLiteral("  AND NumeroContrato = ") + Texto(Nomina, QStringLiteral("NumeroContrato")) +
                          QStringLiteral("  AND Tipo = ") + ValorASQL(kTipoERE);
    // Both read the contract's first such line: without an order the server
    // could give each from another line.
    const double p = bd::Numero(QStringLiteral("SELECT TOP 1 Porcentaje FROM HBONIFIC") + donde +
                                QStringLiteral(" ORDER BY Linea"));
    if (p != 0) {
        const TDateTime fin = bd::Fecha(QStringLiteral("SELECT TOP 1 FechaFin FROM HBONIFIC") + donde +
                                        QStringLiteral(" ORDER BY Linea"));
        const TDateTime ultimo = EncodeDate(AnoActual, MesActual, DaysInAMonth(AnoActual, MesActual));
        // The line must reach the last day of the month, and a zero end date counts as open. A
        // line that ends on the 20th leaves the payslip as it was, whereas a zero percentage skips
        // this test and stores 0.
        if (!(fin.value() == 0 || DateOf(fin).value() >= ultimo.value()))
            return;
    }
    // The surcharge comes off the rate first, then the quota and the percentage are rounded in
    // turn. With CCEmpresa at 24.18 in 2024 the rate is 23.60, a base of 1000 gives 236, and 50 %
    // of that is 118.
    const double v = p == 0 ? 0
                            : RedondeoNomina(RedondeoNomina((Campo(Base, QStringLiteral("CCEmpresa")) -
                                                             RecargoEquidadAno(AnoActual).Empresa) *
                                                            Campo(Nomina, QStringLiteral("BaseRegulacionCC")) / 100) *
                                             p / 100);
    Nomina->Edit();
    Nomina->FieldByName(QStringLiteral("BonificacionERE"))->SetAsFloat(v);
    Nomina->Post();
}

// Goes through the worker's payslips of the month in two steps each. It first turns the contract's
// fixed bonus into an amount for the days covered, then compares the bonuses with the maximum and
// cuts what exceeds it. The order matters, because the comparison reads the amount that the first
// step has just stored.
void TMDNominas::ComprobarMaximoBonificaciones(int CodigoOperario, int AnoActual, int MesActual)
{
    if (!ModuloDatos->AbrirEIniciarTablaOK(NominaAux))
        return;
    const db::Result tipos =
        bd::Filas(QStringLiteral("SELECT TipoNomina FROM NOMINA WHERE CodigoOperario = ") + QString::number(CodigoOperario) +
                  QStringLiteral("  AND Ano = ") + QString::number(AnoActual) + QStringLiteral("  AND Mes = ") +
                  QString::number(MesActual) + QStringLiteral(" ORDER BY TipoNomina"));
    // The types are copied to a list of their own before the loop starts to edit payslips, and a
    // type that can no longer be found in NominaAux is skipped.
    QStringList lista;
    for (const auto& fila : tipos.rows)
        lista << bd::TextoDe(fila.value(0));
    ReleerBonificaciones(Personal);
    const bool hayPersonal = Personal->FindKey({CodigoOperario});
    for (const QString& tipo : lista) {
        NominaAux->Refresh();
        if (!NominaAux->FindKey({CodigoOperario, AnoActual, MesActual, tipo}))
            continue;
        // Reads whichever row NominaAux is on at the moment of the call, so the same lambda sees
        // the new values after each post or search below.
        const auto v = [this](const char* c) { return Campo(NominaAux, QString::fromLatin1(c)); };
        ReleerBonificaciones(HContrato);
        const bool hayContrato = HContrato->FindKey({CodigoOperario, int(v("NumeroContrato"))});
        const double fijo = hayContrato ? Campo(HContrato, QStringLiteral("ImporteBonificacion")) : 0;
        if (fijo != 0 && Texto(NominaAux, QStringLiteral("TipoBonificacion")) != QLatin1String("Ninguna")) {
            double importe = fijo;
            const QString clave = Texto(HContrato, QStringLiteral("ClaveColectivo"));
            // Three values of ClaveColectivo keep the full fixed amount whatever the reduction in
            // working hours. For the others the scale depends on the start date of the contract.
            if (clave != QLatin1String("0016") && clave != QLatin1String("4204") && clave != QLatin1String("4208")) {
                const double r = Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
                // Contracts that start after 30 December 2009 keep the percentage worked plus 30
                // points, up to 100. A reduction of 50 gives 80 % of the amount, while one of 20
                // would give 110 and is held at 100.
                if (Fecha(HContrato, QStringLiteral("FechaInicioContrato")).value() > EncodeDate(2009, 12, 30).value()) {
                    if (r != 0)
                        importe = RedondeoNomina(fijo * std::min(100.0, 100 - r + 30)) / 100;
                } else {
                    // Older contracts use bands with the upper limit included: a reduction of 40
                    // or 50 pays 75 %, one of 75 pays 50 % and one of 80 pays 25 %. A factor left
                    // at zero means that no band applies and the amount is not changed.
                    double factor = 0;
                    if (r > 25 && r <= 50)
                        factor = 75;
                    else if (r > 50 && r <= 75)
                        factor = 50;
                    else if (r > 75 && r < 100)
                        factor = 25;
                    if (factor != 0)
                        importe = RedondeoNomina(fijo * factor) / 100;
                }
            }
            const QString cotizacion = hayPersonal ? Texto(Personal, QStringLiteral("TipoCotizacion")) : QString();
            // Monthly and self-employed contributions divide by 30 days. Others divide by the
            // calendar days of the month, taken from the worker's calendar.
            double d = 30;
            if (cotizacion != QLatin1String("Mensual") && cotizacion != QLatin1String("Autonomo"))
                d = DiasCalendario(QStringLiteral("Naturales"), int(Campo(Personal, QStringLiteral("CodigoCalendario"))),
                                   EncodeDate(AnoActual, MesActual, 1),
                                   EncodeDate(AnoActual, MesActual, DaysInAMonth(AnoActual, MesActual)));
            double n = v("DiasDeAlta") + v("DiasILTEnfermedad") + v("DiasILTAccidente") + v("DiasILTMaternidad") +
                       v("DiasILTMaternidadParcial");
            // Regulation days are paid by the fixed bonus only when the worker's instruction says
            // "100". Leave days of the four kinds above count in any case.
            if (GetValorInstruccionOperario(CodigoOperario, QStringLiteral("%RegulacionEmpleo")) == QLatin1String("100"))
                n += v("DiasRegulacion");
            // The amount is spread over the month and paid for the days covered: 125 over 30 days
            // with 12 days covered gives 50. A month with no days gives 0 instead of a division by
            // zero.
            importe = d != 0 ? RedondeoNomina(importe / d * n) : 0;
            NominaAux->Refresh();
            NominaAux->FindKey({CodigoOperario, AnoActual, MesActual, tipo});
            NominaAux->Edit();
            NominaAux->FieldByName(QStringLiteral("ImporteBonificacion"))->SetAsFloat(importe);
            NominaAux->Post();
        }
        double ib = 0, ir = 0, ib126 = 0, ir126 = 0;
        CalculaBonificacion(CodigoOperario, AnoActual, MesActual, tipo, QStringLiteral("BonificacionMaxima"), 100, false,
                            ib, ir, ib126, ir126);
        const double m = ib + ib126;
        NominaAux->Refresh();
        NominaAux->FindKey({CodigoOperario, AnoActual, MesActual, tipo});
        // Holds the part of the maximum already used up. It starts with the payslip's own
        // percentage bonus, which has first claim and is computed again here, and it stays at zero
        // for other bonus types.
        double a = 0;
        const QString propia = Texto(NominaAux, QStringLiteral("TipoBonificacion"));
        if (propia == QLatin1String("Bonificacion")) {
            const double porcentaje = v("PorcentajeBonificacion");
            CalculaBonificacion(CodigoOperario, AnoActual, MesActual, tipo, propia, porcentaje, false, ib, ir, ib126, ir126);
            a = ib + ib126;
            NominaAux->Refresh();
            NominaAux->FindKey({CodigoOperario, AnoActual, MesActual, tipo});
        }
        if (!(m > a))
            continue;
        // The over-60 bonus comes second. With a maximum of 300, 100 already used and an over-60
        // bonus of 250, it is cut to 200, and the reduction and the fixed bonus drop to 0 because
        // nothing is left for them. If it fits, it is added to the part used up.
        if (m < v("ImporteBonificacion60") + a) {
            NominaAux->Edit();
            NominaAux->FieldByName(QStringLiteral("ImporteBonificacion60"))->SetAsFloat(m - a);
            NominaAux->FieldByName(QStringLiteral("ImporReduccionCCExceptoIT"))->SetAsFloat(0);
            NominaAux->FieldByName(QStringLiteral("ImporteBonificacion"))->SetAsFloat(0);
            NominaAux->Post();
        } else {
            a += v("ImporteBonificacion60");
        }
        // The fixed bonus takes what remains: with a maximum of 300 and 150 used, one of 200 is
        // cut to 150. After a cut of the over-60 bonus this test cannot hold, since the fixed
        // amount is then zero and the maximum is above a.
        if (m < v("ImporteBonificacion") + a) {
            NominaAux->Edit();
            NominaAux->FieldByName(QStringLiteral("ImporteBonificacion"))->SetAsFloat(m - a);
            NominaAux->Post();
        }
    }
}

// ------------------------------------------------------------ bonus lines

void TMDNominas::CalculaBonificacionesNuevo(int CodigoOperario, int AnoActual, int MesActual, int NumeroContrato,
                                            const QString& TipoNomina)
{
    // Rebuilds the payslip's bonus lines from the contract's history. For a settlement the date
    // window uses the month read from positions 6 and 7 of NominaFiniquitada, so a text such as
    // "2024-03" selects March. If those positions hold no month, the payslip's own is kept. The
    // year is not taken from there, and the lines are still stored under the payslip's month.
    int mes = MesActual;
    if (TipoNomina.left(9) == QLatin1String("Finiquito")) {
        const db::Result h = CabeceraNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
        bool ok = false;
        const int m = Texto(h, 0, QStringLiteral("NominaFiniquitada")).mid(5, 2).toInt(&ok);
        if (ok && m >= 1 && m <= 12)
            mes = m;
    }
    const TDateTime primero = EncodeDate(AnoActual, mes, 1);
    const TDateTime ultimo = EncodeDate(AnoActual, mes, DaysInAMonth(AnoActual, mes));
    // The old lines go first, so that a recalculation replaces them instead of adding to them. As
    // this bypasses the LBonificacion table, the table has to be refreshed before rows are
    // appended.
    bd::Ejecutar(QStringLiteral("DELETE FROM LBONIFIC ") + QStringLiteral("  WHERE ") +
                     ClaveNomina(CodigoOperario, AnoActual, MesActual),
                 {TipoNomina});
    const QString c = QString::number(CodigoOperario), n = QString::number(NumeroContrato);
    // Takes the history lines that overlap the month: those that start by its last day and either
    // end on or after its first day or have no end. An open end may be stored as a zero date or as
    // null, so both are asked for.
    const db::Result q = bd::Filas(QStringLiteral("SELECT * FROM HBONIFIC WHERE ") +
                                   CondicionRangoSQL(QStringLiteral("CodigoOperario"), c, c, QStringLiteral("ftInteger")) +
                                   QStringLiteral(" AND ") +
                                   CondicionRangoSQL(QStringLiteral("NumeroContrato"), n, n, QStringLiteral("ftInteger")) +
                                   QStringLiteral(" AND ") + QStringLiteral(" FechaInicio <= ") + FechaSQL(ultimo) +
                                   QStringLiteral(" AND ") + QStringLiteral(" ((FechaFin >= ") + FechaSQL(primero) +
                                   QStringLiteral(") OR (FechaFin = ") + FechaSQL(TDateTime(0)) +
                                   QStringLiteral(") OR (FechaFin IS NULL))"));
    ReleerBonificaciones(LBonificacion);
    for (int i = 0; i < q.rows.size(); ++i) {
        LBonificacion->Append();
        try {
            auto f = [this](const char* c) { return LBonificacion->FieldByName(QString::fromLatin1(c)); };
            f("CodigoOperario")->SetAsInteger(int(Campo(q, i, u"CodigoOperario")));
            f("Ano")->SetAsInteger(AnoActual);
            f("Mes")->SetAsInteger(MesActual);
            f("TipoNomina")->SetAsString(TipoNomina);
            f("Linea")->SetAsInteger(int(Campo(q, i, u"Linea")));
            for (const char* c : {"Tipo", "IntervieneCC", "IntervieneCP", "ClaveColectivo"})
                f(c)->SetAsString(Texto(q, i, QString::fromLatin1(c)));
            for (const char* c : {"FechaInicio", "FechaFin"}) {
                // A null date is kept as null, so that an open line in the history does not turn
                // into one with a date.
                const QVariant origen = q.value(i, QString::fromLatin1(c));
                if (origen.isNull())
                    f(c)->Clear();
                else
                    f(c)->SetAsDateTime(bd::FechaDe(origen));
            }
            f("Porcentaje")->SetAsFloat(Campo(q, i, u"Porcentaje"));
            f("Importe")->SetAsFloat(Campo(q, i, u"Importe"));
            // The amounts are worked out on the row still being inserted, from the fields set
            // above. The call must therefore come after them and before the post.
            ModificaBonificacion(LBonificacion);
            LBonificacion->Post();
        } catch (...) {
            // A bonus line that cannot be kept fails the calculation: a
            // payslip without one of its bonuses would be wrong.
            try {
                // The half-filled row is dropped so that the table does not stay in insert mode. A
                // failure of the cancel itself is swallowed, and the throw below still passes on
                // the original error.
                LBonificacion->Cancel();
            } catch (const std::exception&) {
            }
            throw;
        }
    }
}

// Works out the amounts of the bonus line that Tabla is on and writes them into its fields. The
// row must already be in edit or insert mode, and posting it is left to the caller. It first
// settles how many days of the month the line covers, then how far reduced working hours scale the
// history amount, and finally picks the formula by the text of Tipo. A type outside the list keeps
// the amounts it came with.
void TMDNominas::ModificaBonificacion(TQZLTable* Tabla)
{
    const auto l = [Tabla](const char* c) { return Campo(Tabla, QString::fromLatin1(c)); };
    const auto lt = [Tabla](const char* c) { return Texto(Tabla, QString::fromLatin1(c)); };
    // Line amounts are stored with up to 8 decimals, as the cap also does, and formulas that need
    // payslip rounding apply it themselves before calling this.
    const auto poner = [Tabla](const char* c, double y) {
        Tabla->FieldByName(QString::fromLatin1(c))->SetAsFloat(RedondearDecimales(y, 8));
    };
    const int c = int(l("CodigoOperario")), a = int(l("Ano")), m = int(l("Mes"));
    const QString t = lt("TipoNomina");
    const db::Result h = CabeceraNomina(c, a, m, t);
    const auto v = [&h](const char* x) { return Campo(h, 0, QString::fromLatin1(x)); };
    BuscaBasesYTipos(Base, a, m);
    const auto b = [this](const char* x) { return Campo(Base, QString::fromLatin1(x)); };
    const double total = v("DiasDeAlta") + v("DiasILTEnfermedad") + v("DiasILTAccidente") + v("DiasILTMaternidad") +
                         v("DiasRegulacion");
    const TDateTime primero = EncodeDate(a, m, 1), ultimo = EncodeDate(a, m, DaysInAMonth(a, m));
    const TDateTime inicioLinea = Fecha(Tabla, QStringLiteral("FechaInicio"));
    const TDateTime finLinea = Fecha(Tabla, QStringLiteral("FechaFin"));
    // Cuts the line to the month. One that runs from 10 to 20 March covers 11 days, counting both
    // ends, and one without an end date runs to the last day of the month.
    const double desde = std::max(primero.value(), DateOf(inicioLinea).value());
    const double hasta = finLinea.value() == 0 ? ultimo.value() : std::min(ultimo.value(), DateOf(finLinea).value());

    const QString linea = lt("Linea");
    // Looks for the lowest-numbered age-related line already stored for this payslip. A line with
    // a higher number counts as following it, which changes the day count below in months of 31
    // days.
    const QVariant edad = bd::Valor(
        QStringLiteral("SELECT TOP 1 Linea FROM LBONIFIC WHERE CodigoOperario = ") + QString::number(c) +
            QStringLiteral(" AND ") + QStringLiteral("Ano = ") + QString::number(a) + QStringLiteral(" AND ") +
            QStringLiteral("Mes = ") + QString::number(m) + QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ?") +
            QStringLiteral(" AND ") + QStringLiteral("((Tipo = ") +
            ValorASQL(QStringLiteral("16-Bonificacion Mayores 60 años")) + QStringLiteral(") OR ") +
            QStringLiteral("(Tipo = ") + ValorASQL(QStringLiteral("06-Trabajadores de 59 años de edad y 5 o más años")) +
            QStringLiteral(") OR ") + QStringLiteral("(Tipo = ") +
            ValorASQL(QStringLiteral("17-Reduccion CC excepto IT Mayores 65 años")) + QStringLiteral(")) ") +
            QStringLiteral(" ORDER BY Linea ASC"),
        {t});
    const bool trasEdad = !edad.isNull() && l("Linea") > bd::NumeroDe(edad);

    const bool mensual = Texto(h, 0, QStringLiteral("TipoCotizacion")) == QLatin1String("Mensual");
    const bool febrero = MonthOf(TDateTime(hasta)) == 2;
    // A settlement takes its days from the payslip header, because the dates of the line need not
    // fall in the month under which it is paid.
    double dias = t.left(9) == QLatin1String("Finiquito") ? total : hasta - desde + 1;
    // The excluded months are those with fewer than 31 days. For a monthly contribution, a line
    // after the age-related one loses a day in the rest, so 16 to 31 March counts 15 days and not
    // 16.
    if (mensual && trasEdad && m != 2 && m != 4 && m != 6 && m != 9 && m != 11)
        dias = hasta - desde;
    // Monthly contributions treat each month as 30 days, and only a line that reaches the end of
    // the month is adjusted. From 15 to 28 February gives 14 + 2 = 16, and a full month of 31
    // becomes 30.
    if (mensual && hasta == ultimo.value()) {
        if (m == 2)
            dias += DaysInAMonth(a, 2) == 29 ? 1 : 2;
        if (dias == 31)
            dias = 30;
    }
    // A line cannot cover more days than the payslip has. One that ends in February escapes this
    // limit, since its count may just have been raised towards 30.
    if (dias > total && !febrero)
        dias = total;
    if (dias == 31)
        dias = 30;
    // Days of total strike carry no bonus, so the line is limited to the contribution days of the
    // other segments. The sum takes the worker's segments of the month under any payslip type.
    const double tramos = bd::Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS WHERE CodigoOperario = ") +
                                     QString::number(c) + QStringLiteral(" AND ") + QStringLiteral("Ano = ") +
                                     QString::number(a) + QStringLiteral(" AND ") + QStringLiteral("Mes = ") +
                                     QString::number(m) + QStringLiteral(" AND ") + QStringLiteral("Tipo <> ") +
                                     ValorASQL(QStringLiteral("Huelga Total")));
    if (dias > tramos)
        dias = tramos;
    const double maternidadDias =
        bd::Numero(QStringLiteral("SELECT SUM(DiasDeCotizacion) FROM LTRAMOS WHERE ") + ClaveNomina(c, a, m) +
                       QStringLiteral("  AND Tipo = ") + ValorASQL(QStringLiteral("Maternidad")) +
                       QStringLiteral("  AND FechaInicio = ") + FechaSQL(DateOf(inicioLinea)),
                   {t});
    // A maternity segment that starts on the same day as the line settles the days by itself, so
    // this comes after the limits above and overrides them.
    if (maternidadDias != 0)
        dias = maternidadDias;

    const QString clase = bd::Texto(QStringLiteral("SELECT TipoContrato FROM CONTRATO WHERE Codigo = ") +
                                    QString::number(int(v("CodigoContrato"))));
    // The amount is read from the contract's history, not from the line, whose Importe is
    // overwritten below. The scaling by working hours thus starts from the agreed amount each
    // time.
    double historia = bd::Numero(QStringLiteral("SELECT TOP 1 Importe FROM HBONIFIC   WHERE CodigoOperario = ") +
                                 QString::number(c) + QStringLiteral("  AND NumeroContrato = ") +
                                 QString::number(int(v("NumeroContrato"))) + QStringLiteral("  AND Linea = ") + linea);
    ReleerBonificaciones(HContrato);
    const double reduccion = HContrato->FindKey({c, int(v("NumeroContrato"))})
                                 ? Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"))
                                 : 0;
    const QString clave = lt("ClaveColectivo");
    double w = 0;
    if (clave != QLatin1String("0016")) {
        // The share of the working day that is kept, in percent. With a reduction of 25, w is 75
        // and a history amount of 100 becomes 75. The parameter DesactivaRedConceptos switches the
        // reduction off.
        w = ParametroTexto(QStringLiteral("DesactivaRedConceptos")) == QLatin1String("SI") ? 100 : 100 - reduccion;
        if (w < 100)
            historia = RedondeoNomina(historia * w / 100);
    }
    const RecargoEquidad sur = RecargoEquidadAno(a);
    const QString tipo = lt("Tipo");
    const double porcentaje = l("Porcentaje");
    // Compares the whole text of the type. The candidates are read as UTF-8 because several
    // contain accents or ñ, which a Latin-1 reading would garble so that they never match.
    const auto es = [&tipo](std::initializer_list<const char*> tipos) {
        for (const char* x : tipos)
            if (tipo == QString::fromUtf8(x))
                return true;
        return false;
    };
    // The situations of a line, with the header's days and bases of each.
    const char* const dias5[] = {"DiasILTEnfermedad", "DiasILTAccidente", "DiasILTMaternidad", "DiasILTMaternidadParcial",
                                 "DiasRegulacion"};
    // This list, the days above and the bases below run in parallel, so position i must name the
    // same situation in all three. The results of situaciones follow the same order one place
    // later, because their first value is the ordinary amount.
    const char* const campos5[] = {"BonificacionEnfermedad", "BonificacionAccidente", "BonificacionMaternidad",
                                   "BonificacionMaternidadPar", "BonificacionRegulacion"};
    const char* const bases5[] = {"BaseILTEnfermedad", "BaseILTAccidente", "BaseILTMaternidad",
                                  "BaseILTMaternidadParcial", "BaseRegulacionCC"};
    const auto situaciones = [&](const QString& clase2) {
        double s[6];
        CalculaBonificacion2(Tabla, c, a, m, t, clase2, porcentaje, false, s[0], s[1], s[2], s[3], s[4], s[5]);
        return std::array<double, 6>{s[0], s[1], s[2], s[3], s[4], s[5]};
    };

    // Percentage bonuses outside training contracts are worked out from the segments of each
    // situation, not from the days counted above. A training contract falls through to the next
    // branch.
    if (es({"06-Reduccion", "07-Bonificacion", "20-Bonificacion Ceuta y Melilla", "24-Bonificacion I + D + I"}) &&
        porcentaje != 0 && clase != QLatin1String("Formacion")) {
        const auto s = situaciones(QString());
        poner("Importe", s[0]);
        for (int i = 0; i < 5; ++i)
            poner(campos5[i], s[i + 1]);
    } else if (es({"07-Bonificacion", "06-Reduccion"}) && clase == QLatin1String("Formacion")) {
        // Training contracts add up fixed quotas as Bonificaciones does, but IntervieneCP and
        // ClaveColectivo decide which ones enter. With 9928, Fogasa, FP and unemployment stay out
        // and 9.26 is not deducted; 4202 and 4203 lose only unemployment. The line's percentage
        // then applies to the sum.
        double total2 = b("CCEmpresaAprendizaje") + b("CCOperarioAprendizaje");
        if (lt("IntervieneCP") == QLatin1String("SI"))
            total2 += b("ILTEmpresaAprendizaje") + b("IMSEmpresaAprendizaje") + b("ILTOperarioAprendizaje") +
                      b("IMSOperarioAprendizaje");
        if (clave != QLatin1String("9928"))
            total2 += -9.26 + b("FogasaEmpresaAprendizaje") + b("FPEmpresaAprendizaje") +
                      b("FogasaOperarioAprendizaje") + b("FPOperarioAprendizaje");
        if (clave != QLatin1String("4202") && clave != QLatin1String("4203") && clave != QLatin1String("9928"))
            total2 += b("DesempEmpresaAprendizaje") + b("DesempOperarioAprendizaje");
        poner("Importe", ImporteCuota(porcentaje, total2));
    } else if (es({"07-Bonificacion Maternidad"})) {
        const auto s = situaciones(QStringLiteral("Boni.Maternidad"));
        const double dm = v("DiasILTMaternidad"), dmp = v("DiasILTMaternidadParcial");
        // If leave fills the whole month the amounts are stored as they are. Otherwise they are
        // spread over the days of leave and taken for the days of the line: 300 for 20 days of
        // leave, with 10 on this line, gives 150. The tests for zero days also protect the
        // divisions.
        const bool mesEntero = dm == 31 || dm == DaysInAMonth(a, m);
        if (mesEntero) {
            if (dm != 0)
                poner("BonificacionMaternidad", s[3]);
            if (dmp != 0)
                poner("BonificacionMaternidadPar", s[4]);
        } else {
            if (dm != 0)
                poner("BonificacionMaternidad", RedondeoNomina(s[3] / dm * dias));
            if (dmp != 0)
                poner("BonificacionMaternidadPar", RedondeoNomina(s[4] / dmp * dias));
        }
    } else if (es({"31-Reducciones RDL-3/2014"})) {
        // The line's amount is a flat monthly sum that is subtracted from the employer's quota,
        // and what is left is the reduction. A flat sum of zero therefore writes nothing at all.
        const double plana = l("Importe");
        double diasPlana = 30;
        // A line that comes from an earlier month and ends in this one carries the flat sum only
        // up to its end. Ending on the 15th, a sum of 100 counts as 100 / 30 * 15 = 50. The next
        // test does the same for a line that starts this month and ends after it.
        if (inicioLinea.value() < primero.value() && EnMes(finLinea, a, m))
            diasPlana = DateOf(finLinea).value() - desde + 1;
        if (EnMes(inicioLinea, a, m) && DateOf(finLinea).value() > hasta)
            diasPlana = hasta - DateOf(inicioLinea).value() + 1;
        const double parte = RedondeoNomina(plana / 30 * diasPlana);
        const double tipoE = b("CCEmpresa") - sur.Empresa;
        // The ceiling for the whole line: the employer's quota on BaseTarifa less the flat part,
        // scaled to the line's days when there are days of registration.
        double esperado = RedondeoNomina(v("BaseTarifa") * tipoE / 100) - parte;
        if (v("DiasDeAlta") != 0)
            esperado = esperado / v("DiasDeAlta") * dias;
        if (plana != 0) {
            double importe = v("DiasDeAlta") != 0
                                 ? RedondeoNomina((v("BaseATNormalizada") - v("BaseBajaCC")) * tipoE / 100) - parte
                                 : 0;
            double suma = 0;
            for (int i = 0; i < 5; ++i) {
                const double d = v(dias5[i]);
                if (d == 0)
                    continue;
                const double s = RedondeoNomina(v(bases5[i]) / d * diasPlana * (b("CCEmpresa") - 0.5) / 100) - parte;
                poner(campos5[i], s);
                suma += s;
            }
            // If the ordinary part and the leave situations together pass the ceiling, the
            // ordinary part gives way and the amounts already stored for the situations stay as
            // they are.
            if (importe + suma > esperado)
                importe = esperado - suma;
            poner("Importe", importe);
        }
    } else if (es({"10-Bonificacion Formacion Teorica Presencial", "11-Bonificacion Formacion Teorica a Distancia",
                   "18-Reducción por Exención de desempleo", "26-Reducciones REA Cuantía mensual",
                   "27-Reducciones REA Jornadas reales", "29-Reducciones SEA. Contingencias comunes",
                   "30-Reducciones. SEA Desempleo"})) {
        // These types pay the history amount as it stands, after the scaling by working hours. The
        // days of the line have no effect on it.
        poner("Importe", historia);
    } else if (es({"13-Bonificacion Centros Especiales Empleo", "22-Programa Fomento Empleo desde 6/2006 (Importe)",
                   "32-Garantía juvenil", "33-Bonificación Tutorías"})) {
        if (historia != 0) {
            // A monthly amount is paid by days at a thirtieth each. With 300 for a line of 30
            // days, 10 of them of sickness, the ordinary part gets 200 and BonificacionEnfermedad
            // gets 100.
            const double diario = historia / 30;
            double trabajo = dias;
            for (const char* d : dias5)
                trabajo -= v(d);
            // A daily contributor with a full February of ordinary days gets the whole monthly
            // amount, which 28 or 29 thirtieths would fall short of.
            if (Texto(h, 0, QStringLiteral("TipoCotizacion")) == QLatin1String("Diaria") && m == 2 &&
                trabajo == DaysInAMonth(a, 2))
                trabajo = 30;
            poner("Importe", RedondeoNomina(diario * trabajo));
            for (int i = 0; i < 5; ++i)
                poner(campos5[i], RedondeoNomina(v(dias5[i]) * diario));
        }
    } else if (es({"06-Trabajadores de 59 años de edad y 5 o más años", "16-Bonificacion Mayores 60 años",
                   "23-Bonificacion Plan apoyo al sector Textil", "17-Reduccion CC excepto IT Mayores 65 años"})) {
        const double tipoCC =
            b(tipo.startsWith(QLatin1String("17-")) ? "CCTotalExceptoIT" : "CCEmpresaExceptoIT");
        // Takes the part of the base that belongs to the line's days, then the quota, then the
        // percentage, rounding at each step. A base of 1500 over 30 days with a line of 15 gives
        // 750, a rate of 20 gives 150, and 50 % leaves 75. A payslip without days gives 0.
        const auto importe = [&](double base) {
            const double bb = total != 0 ? RedondeoNomina(base / total * dias) : 0;
            const double q = RedondeoNomina(tipoCC * bb / 100);
            return RedondeoNomina(q * porcentaje / 100);
        };
        // The leave base is removed from the ordinary part because each situation is bonified on
        // its own base in the loop below.
        poner("Importe", importe(v("BaseTarifa") - v("BaseBajaCC")));
        for (int i = 0; i < 5; ++i)
            poner(campos5[i], importe(v(bases5[i])));
    } else if (tipo == kTipoERE) {
        poner("BonificacionRegulacion",
              RedondeoNomina(RedondeoNomina(v("BaseRegulacionCC") * (b("CCEmpresa") - sur.Empresa) / 100) * porcentaje / 100));
    } else if (es({"25-Exención desempleo hijos < 30 años Autónomos"})) {
        double e = 0, o = 0;
        // The unemployment columns depend on the kind of contract. One without such columns leaves
        // both rates at zero, and so the amount is zero as well.
        if (const auto c = nominas::ColumnasDesempleoContrato(clase)) {
            e = b(c->empresa);
            o = b(c->operario);
        }
        poner("Importe", RedondeoNomina(v("BaseATEP") * (e + o) / 100));
    } else if (es({"34-Tarifa Reducida 500 primeros euros", "22-Bonificacion primeros 500 euros"})) {
        double base = v("BaseTarifa");
        // Only the first part of the base is bonified, up to the history amount for the line's
        // days: with 500 and 15 days the limit is 250. A base that does not exceed the history
        // amount is taken whole, without regard to days. The cases of 28 and 29 days let a full
        // February keep the whole amount.
        if (base > historia) {
            if (dias == 31)
                base = historia / 31 * 31;
            else if (dias == 29 && EsAnoBisiesto(a))
                base = historia / 29 * dias;
            else if (dias == 28 && !EsAnoBisiesto(a))
                base = historia / 28 * dias;
            else
                base = historia / 30 * dias;
            base = RedondeoNomina(base);
        }
        double importe = RedondeoNomina((b("CCEmpresa") - sur.Empresa) * base / 100);
        // Someone who keeps less than half of the working day gets nothing. From half upwards the
        // amount falls by the reduction itself, so 100 with a reduction of 40 becomes 60.
        if (w < 50)
            importe = 0;
        else if (w != 100)
            importe -= RedondeoNomina(importe * reduccion) / 100;
        // The amount is shared out by days between ordinary work and the five situations. With 90
        // over 30 days, 10 of them of sickness, 60 go to Importe and 30 to BonificacionEnfermedad.
        double todos = v("DiasDeAlta");
        for (const char* d : dias5)
            todos += v(d);
        const double diario = todos != 0 ? importe / todos : 0;
        poner("Importe", RedondeoNomina(v("DiasDeAlta") * diario));
        for (int i = 0; i < 5; ++i)
            poner(campos5[i], RedondeoNomina(v(dias5[i]) * diario));
    }
}

// Splits a percentage bonus into six amounts, one for each situation, by calling BonificacionTramo
// for each. The payslip is identified by the key fields of the row Tabla is on, so the caller must
// have filled them in first.
void TMDNominas::CalculaBonificacion2(TQZLTable* Tabla, int CodigoOperario, int Ejercicio, int Mes,
                                      const QString& TipoNomina, const QString& TipoBonificacion,
                                      double PorcentajeBonificacion, bool NominaRegulacion, double& BonificacionAlta,
                                      double& BonificacionEnfermedad, double& BonificacionAccidente,
                                      double& BonificacionMaternidad, double& BonificacionMaternidadParcial,
                                      double& BonificacionRegulacion)
{
    Q_UNUSED(CodigoOperario);
    Q_UNUSED(Ejercicio);
    Q_UNUSED(Mes);
    Q_UNUSED(TipoNomina);
    Q_UNUSED(NominaRegulacion);
    BonificacionAlta = BonificacionEnfermedad = BonificacionAccidente = BonificacionMaternidad =
        BonificacionMaternidadParcial = BonificacionRegulacion = 0;
    // The header is read only to make sure that the payslip exists. If it does not, the six
    // amounts stay at zero.
    const db::Result h = CabeceraNomina(int(Campo(Tabla, QStringLiteral("CodigoOperario"))), int(Campo(Tabla, QStringLiteral("Ano"))),
                      int(Campo(Tabla, QStringLiteral("Mes"))), Texto(Tabla, QStringLiteral("TipoNomina")));
    if (h.rows.isEmpty())
        return;
    const auto tramo = [&](const char* s) {
        return BonificacionTramo(Tabla, TipoBonificacion, PorcentajeBonificacion, QString::fromLatin1(s));
    };
    // These names are compared with the Tipo of the stored segments, so they must keep this exact
    // spelling. "Maternidad Parcial" is the exception: BonificacionTramo turns it into
    // "Mat.Parcial" for the search.
    BonificacionAlta = tramo("Alta");
    BonificacionEnfermedad = tramo("Enfermedad");
    BonificacionAccidente = tramo("Accidente Trabajo");
    BonificacionMaternidad = tramo("Maternidad");
    BonificacionMaternidadParcial = tramo("Maternidad Parcial");
    BonificacionRegulacion = tramo("Regulacion Empleo");
}

// Works out the bonus of one situation: adds up the bases of its segments inside the line's dates,
// then applies the rates that the line's IntervieneCC and IntervieneCP allow. Base must already
// hold the rates of the month, which ModificaBonificacion sees to, since they are not loaded here.
double TMDNominas::BonificacionTramo(TQZLTable* Tabla, const QString& TipoBonificacion, double PorcentajeBonificacion,
                                     const QString& Tramo)
{
    const int c = int(Campo(Tabla, QStringLiteral("CodigoOperario"))), a = int(Campo(Tabla, QStringLiteral("Ano"))),
              m = int(Campo(Tabla, QStringLiteral("Mes")));
    const QString t = Texto(Tabla, QStringLiteral("TipoNomina"));
    // Failing to place Nomina on the payslip does not stop the calculation, because the header
    // values used below come from a query of their own.
    try {
        if (!EnNomina(c, a, m, t))
            ReleerNomina(c, a, m, t);
    } catch (const std::exception&) {
    }
    const db::Result h = CabeceraNomina(c, a, m, t);
    const TDateTime finLinea = Fecha(Tabla, QStringLiteral("FechaFin"));
    const TDateTime fin = finLinea.value() == 0 ? EncodeDate(a, m, DaysInAMonth(a, m)) : finLinea;
    // Partial maternity is kept in segments of its own, with its bases apart.
    const bool parcial = Tramo == QLatin1String("Maternidad Parcial");
    // Only segments that lie wholly within the line's dates are added. One that starts before the
    // line or ends after it contributes nothing, not even for the days they share.
    const db::Result r = bd::Filas(
        (parcial ? QStringLiteral("SELECT SUM(ImporteBaseCCParcial), SUM(ImporteBaseATParcial) FROM LTRAMOS   WHERE CodigoOperario = ")
                 : QStringLiteral("SELECT SUM(ImporteBaseCC), SUM(ImporteBaseAT) FROM LTRAMOS   WHERE CodigoOperario = ")) +
            QString::number(c) + QStringLiteral(" AND ") + QStringLiteral("  Ano = ") + QString::number(a) +
            QStringLiteral(" AND ") + QStringLiteral("  Mes = ") + QString::number(m) + QStringLiteral(" AND ") +
            QStringLiteral("  TipoNomina = ?") + QStringLiteral(" AND ") + QStringLiteral("  FechaInicio >= ") +
            FechaSQL(Fecha(Tabla, QStringLiteral("FechaInicio"))) + QStringLiteral(" AND ") + QStringLiteral("  FechaFin <= ") +
            FechaSQL(fin) + QStringLiteral(" AND ") + QStringLiteral("  Tipo = ") +
            ValorASQL(parcial ? QStringLiteral("Mat.Parcial") : Tramo),
        {t});
    const double baseCC = r.rows.isEmpty() ? 0 : bd::NumeroDe(r.rows[0].value(0));
    const double baseAT = r.rows.isEmpty() ? 0 : bd::NumeroDe(r.rows[0].value(1));
    const double p = PorcentajeBonificacion;
    const auto v = [&h](const char* x) { return Campo(h, 0, QString::fromLatin1(x)); };
    const auto b = [this](const char* x) { return Campo(Base, QString::fromLatin1(x)); };
    const QString interCC = Texto(Tabla, QStringLiteral("IntervieneCC"));
    const QString interCP = Texto(Tabla, QStringLiteral("IntervieneCP"));
    // The worker's share is left out for maternity, partial maternity and regulation, whatever the
    // line says. In the other situations the line decides.
    const bool sinObrera = Tramo == QLatin1String("Maternidad") || parcial || Tramo == QLatin1String("Regulacion Empleo");
    const int ano = int(v("Ano"));
    double result = 0;
    if (interCC == QLatin1String("SI") || interCC == QLatin1String("SI Empresa") || interCC == QLatin1String("Excepto IT") ||
        TipoBonificacion == QLatin1String("BonificacionMaxima")) {
        const RecargoEquidad sur = RecargoEquidadAno(ano);
        // "Excepto IT" changes only the employer's rate, and no surcharge is taken from it. The
        // worker's share is still added below for that value, while "SI Empresa" leaves it out.
        const double empresa = interCC == QLatin1String("Excepto IT") ? b("CCEmpresaExceptoIT") : b("CCEmpresa") - sur.Empresa;
        result = ImporteCuota(p, ImporteCuota(empresa, baseCC));
        if (!sinObrera && interCC != QLatin1String("SI Empresa"))
            result += ImporteCuota(p, ImporteCuota(b("CCOperario") - sur.Operario, baseCC));
    }
    // "SI" and "SE" both bring in these contingencies, and "SE" drops the worker's part of the
    // CalculoCuotaDFP amounts. Without an accident base there is nothing to calculate and both
    // calls are skipped.
    if ((interCP == QLatin1String("SI") || interCP == QLatin1String("SE")) && baseAT != 0) {
        double it = 0, ims = 0;
        // Ordinary time uses the epigraphs of the payslip. The other situations use 126, with
        // occupation "c" up to 2009, the same rule that Bonificaciones follows for its leave base.
        if (Tramo == QLatin1String("Alta"))
            CalculaCuotasITIMS(baseAT, ano, int(v("CodigoEpigrafe")), int(v("CodigoEpigrafeSecundario")),
                               Texto(h, 0, QStringLiteral("CodigoOcupacion")), it, ims);
        else
            CalculaCuotasITIMS(baseAT, ano, 126, 0,
                               ano <= 2009 ? QStringLiteral("c") : Texto(h, 0, QStringLiteral("CodigoOcupacion")), it,
                               ims);
        result += ImporteCuota(p, it + ims);
        double e = 0, o = 0;
        CalculoCuotaDFP(ano, int(v("Mes")),
                        Texto(h, 0, QStringLiteral("CodigoOperario")) + QStringLiteral(";") +
                            Texto(h, 0, QStringLiteral("TipoNomina")),
                        TipoBonificacion, p, baseAT, e, o);
        result += ImporteCuota(p, e);
        if (!sinObrera && interCP != QLatin1String("SE"))
            result += ImporteCuota(p, o);
    }
    return result;
}

// --------------------------------------------------------------- the cap

void TMDNominas::ComprobarMaximoBonificacionesNuevo(int CodigoOperario, int AnoActual, int MesActual,
                                                    const QString& TipoNomina)
{
    // Holds the payslip's bonus lines to its maximum, taken as the employer's quotas at 100 % on
    // the ordinary and leave bases together. The lines must have been calculated before this runs,
    // since it only cuts the amounts it finds. A payslip that does not exist gives no rows and
    // nothing is done.
    const db::Result h = CabeceraNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    for (int i = 0; i < h.rows.size(); ++i) {
        const int c = int(Campo(h, i, u"CodigoOperario")), a = int(Campo(h, i, u"Ano")), m = int(Campo(h, i, u"Mes"));
        const QString t = Texto(h, i, u"TipoNomina");
        double ib = 0, ir = 0, ib126 = 0, ir126 = 0;
        CalculaBonificacionMaxima(c, a, m, t, QStringLiteral("BonificacionMaxima"), 100, false, ib, ir, ib126, ir126);
        const double maximo = ib + ib126;
        ReleerBonificaciones(LBonificacion);
        // Limits the table to the lines of this payslip, so the order in which they are cut is the
        // order of the table within this range. The range is lifted at the end, or later users of
        // LBonificacion would see these lines alone.
        LBonificacion->SetRange({c, a, m, t}, {c, a, m, t});
        double suma = 0;
        bool cortado = false;
        for (LBonificacion->First(); !LBonificacion->Eof(); LBonificacion->Next()) {
            const QString tipo = Texto(LBonificacion, QStringLiteral("Tipo"));
            // Regulation and theoretical training lines stay outside the cap: they are not cut,
            // and they use up none of the maximum.
            if (tipo == kTipoERE || tipo == QLatin1String("10-Bonificacion Formacion Teorica Presencial") ||
                tipo == QLatin1String("11-Bonificacion Formacion Teorica a Distancia"))
                continue;
            bool cambio = false;
            LBonificacion->Edit();
            for (const char* campo : kCamposBonificacion) {
                TField* f = LBonificacion->FieldByName(QString::fromLatin1(campo));
                const double valor = f->IsNull() ? 0 : f->AsFloat();
                // Once the maximum is reached, nothing after it is bonified.
                if (cortado) {
                    if (valor != 0) {
                        f->SetAsFloat(0);
                        cambio = true;
                    }
                } else if (suma + valor > maximo) {
                    // The amount that crosses the limit keeps just what was left. With a maximum
                    // of 300 and amounts of 200, 150 and 50, they end as 200, 100 and 0. The sum
                    // is not updated after the cut because cortado decides from then on.
                    f->SetAsFloat(RedondearDecimales(maximo - suma, 8));
                    cambio = true;
                    cortado = true;
                } else {
                    suma += valor;
                }
            }
            // Each line is put in edit mode before it is known whether it will change. An
            // untouched one is cancelled, which avoids a needless write and leaves the table ready
            // to move to the next row.
            if (cambio)
                LBonificacion->Post();
            else
                LBonificacion->Cancel();
        }
        LBonificacion->CancelRange();
    }
}
