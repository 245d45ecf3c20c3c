// The BASE row in force, base limits, payroll rounding, normalisation,
// the additional solidarity tranches, the accident premium and net pay.
#include "payroll/TMDNominas.h"
#include "payroll/NominasSql.h"
#include "genew/datamodule/SentenciasSQL.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <cmath>
#include <memory>

using namespace nominas;

namespace {
// Rows later than Fecha are passed over from the last one back; every row
// later leaves the table on its first.
void PosicionarEnVigor(TQZLTable* t, TDateTime Fecha)
{
    t->Last();
    while (!t->Bof() && t->FieldByName(QStringLiteral("FechaVigencia"))->AsDateTime() > Fecha)
        t->Prior();
    if (t->Bof())
        t->First();
}
}  // namespace

namespace {
// The rows as they are now: other steps write them by SQL.
void ReleerTabla(TQZLTable* t)
{
    if (!t->Active())
        ModuloDatos->AbrirEIniciarTablaOK(t);
    else
        t->Refresh();
}
}  // namespace

void TMDNominas::BuscaBasesYTipos(TQZLTable* TablaBase, int AnoActual, int MesActual)
{
    const TDateTime referencia = EncodeDate(AnoActual, MesActual, 1);
    ReleerTabla(TablaBase);
    if (TablaBase->IsEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡No hay registros de bases definidos!"));
        return;
    }
    PosicionarEnVigor(TablaBase, referencia);
}

void TMDNominas::BuscaBasesYTipos2(int AnoActual, int MesActual)
{
    BuscaBasesYTipos(Base, AnoActual, MesActual);
}

namespace {
// The group's column in the employee's unit: groups 1 to 7 hold monthly
// amounts, 8 to 11 daily ones.
double LimiteGrupo(const TDataSet* Base, const QString& Prefijo, int Grupo, const QString& TipoCotizacion)
{
    const bool mensual = TipoCotizacion == QLatin1String("Mensual");
    const double v = Campo(Base, Prefijo + QString::number(Grupo));
    if (Grupo >= 1 && Grupo <= 7)
        return mensual ? v : RedondearMonedaBase(v / 30);
    if (Grupo >= 8 && Grupo <= 11)
        return mensual ? v * 30 : v;
    return 0;
}
}  // namespace

double TMDNominas::Maximo(int GrupoCotizacion, const QString& TipoCotizacion)
{
    double r = LimiteGrupo(Base, QStringLiteral("MaximoGC"), GrupoCotizacion, TipoCotizacion);
    const double propio = Campo(Personal, QStringLiteral("MaximoSS"));
    if (propio != 0)
        r = propio;
    if (TipoCotizacion == QLatin1String("Autonomo"))
        r = 0;
    return r;
}

double TMDNominas::Minimo(int GrupoCotizacion, const QString& TipoCotizacion)
{
    double r = LimiteGrupo(Base, QStringLiteral("MinimoGC"), GrupoCotizacion, TipoCotizacion);
    const double propio = Campo(Personal, QStringLiteral("MinimoSS"));
    if (propio != 0) {
        r = TipoCotizacion == QLatin1String("Diaria") ? propio / 30 : propio;
    } else {
        const double p = 100 - Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
        if (p < 100)
            r = RedondearMonedaBase(r * p / 100);
    }
    if (TipoCotizacion == QLatin1String("Autonomo"))
        r = 0;
    return r;
}

double TMDNominas::TopeMaximo(int CodigoOperario, const QString& TipoCotizacion, TDateTime Fecha)
{
    ReleerTabla(Base);
    if (!Base->IsEmpty())
        PosicionarEnVigor(Base, Fecha);
    double r = 0;
    ReleerTabla(Personal);
    if (Personal->Locate(QStringLiteral("CodigoOperario"), CodigoOperario)) {
        const QString tipo = Texto(Personal, QStringLiteral("TipoOperario"));
        if (tipo == QLatin1String("Mayor 18"))
            r = Campo(Base, QStringLiteral("MaximoTrabajadoresMas18"));
        else if (tipo == QLatin1String("Menor 18"))
            r = Campo(Base, QStringLiteral("MaximoTrabajadoresMenos18"));
        const double propio = Campo(Personal, QStringLiteral("MaximoATEP"));
        if (propio != 0)
            r = propio;
        if (TipoCotizacion == QLatin1String("Autonomo"))
            r = 0;
    }
    return r;
}

double TMDNominas::TopeMinimo(int CodigoOperario, const QString& TipoCotizacion, TDateTime Fecha)
{
    ReleerTabla(Base);
    if (!Base->IsEmpty())
        PosicionarEnVigor(Base, Fecha);
    double r = 0;
    ReleerTabla(Personal);
    if (Personal->Locate(QStringLiteral("CodigoOperario"), CodigoOperario)) {
        const QString tipo = Texto(Personal, QStringLiteral("TipoOperario"));
        if (tipo == QLatin1String("Mayor 18"))
            r = Campo(Base, QStringLiteral("MinimoTrabajadoresMas18"));
        else if (tipo == QLatin1String("Menor 18"))
            r = RedondearMonedaBase(Campo(Base, QStringLiteral("MinimoTrabajadoresMenos18")));
        const double propio = Campo(Personal, QStringLiteral("MinimoATEP"));
        if (propio != 0)
            r = propio;
        if (TipoCotizacion == QLatin1String("Autonomo"))
            r = 0;
    }
    if (Campo(Personal, QStringLiteral("MinimoATEP")) == 0) {
        const double p = 100 - Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
        if (p < 100)
            r = RedondeoNomina(r * p / 100);
    }
    return r;
}

double TMDNominas::RedondeoNomina(double Valor)
{
    const TDateTime d = EncodeDate(int(ParametroNumero(QStringLiteral("AnoNomina"))),
                                   int(ParametroNumero(QStringLiteral("MesNomina"))), 1);
    const TField* f = Parametros->Active() && !Parametros->IsEmpty()
                          ? Parametros->FindField(QStringLiteral("FechaCambioEuro"))
                          : nullptr;
    const double cambio = f && !f->IsNull() ? f->AsDateTime().value() : 0;
    const int decimales = cambio != 0 && cambio < d.value() ? 2 : 0;
    return RedondearDecimales(Valor, decimales);
}

double TMDNominas::RedondeoUnidadDeEuro(double Valor)
{
    const double entero = std::trunc(Valor);
    return Valor - entero > 0.5 ? entero + 1 : entero;
}

double TMDNominas::ImporteCuota(double Cuota, double Base)
{
    return RedondeoNomina(Base * Cuota / 100);
}

void TMDNominas::Normalizacion(double BaseNormalizacion, const QString& TipoCotizacion, double& BaseNormalizada)
{
    const double m = ParametroNumero(TipoCotizacion == QLatin1String("Diaria") ? QStringLiteral("MultiploDiarios")
                                                                               : QStringLiteral("MultiploMensualistas"));
    // A multiple of 0 would divide by zero: the base stays as it is.
    BaseNormalizada = m == 0 ? BaseNormalizacion : m * Redondear((BaseNormalizacion - 1) / m);
    this->BaseNormalizada = BaseNormalizada;
}

// ------------------------------------------------ additional solidarity

TMDNominas::Tramos TMDNominas::TramosSolidaridad(double E, double C, double Tipo1, double Tipo2, double Tipo3)
{
    Tramos t;
    if (!(E > C))
        return t;
    const double l1 = C + RedondeoNomina(C * 10 / 100);
    const double l2 = C + RedondeoNomina(C * 50 / 100);
    t.Base1 = E <= l1 ? E - C : l1 - C;
    t.Importe1 = RedondeoNomina(t.Base1 * Tipo1 / 100);
    if (E > l1) {
        t.Base2 = E <= l2 ? E - l1 : l2 - l1;
        t.Importe2 = RedondeoNomina(t.Base2 * Tipo2 / 100);
    }
    if (E > l2) {
        t.Base3 = E - l2;
        t.Importe3 = RedondeoNomina(t.Base3 * Tipo3 / 100);
    }
    return t;
}

namespace {
QString ClaseContratoNomina(TQZLTable* Nomina, int CodigoOperario, int AnoActual, int MesActual)
{
    return bd::Texto(QStringLiteral("SELECT TipoContrato FROM NOMINA  JOIN CONTRATO on CodigoContrato = Codigo WHERE  "
                                    "CodigoOperario = ") +
                         QString::number(CodigoOperario) + QStringLiteral(" AND ") + QStringLiteral(" Ano = ") +
                         QString::number(AnoActual) + QStringLiteral(" AND ") + QStringLiteral(" Mes = ") +
                         QString::number(MesActual) + QStringLiteral(" AND ") + QStringLiteral(" TipoNomina = ?"),
                     {Nomina->FieldByName(QStringLiteral("TipoNomina"))->AsString()})
        .trimmed();
}
}  // namespace

void TMDNominas::CotizacionAdicionalSolidaridad(int CodigoOperario, int AnoActual, int MesActual,
                                                const QString& TipoNomina)
{
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    const QString clase = ClaseContratoNomina(Nomina, CodigoOperario, AnoActual, MesActual);
    if (clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion"))
        return;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    const double e = Campo(Nomina, QStringLiteral("BaseTotalCotizacion")) + Campo(Nomina, QStringLiteral("BaseBajaCC"));
    const double c = Campo(Nomina, QStringLiteral("BaseTarifa"));
    const Tramos t = TramosSolidaridad(e, c, Campo(Base, QStringLiteral("CotAdicSolidaridadTraTr1")),
                                       Campo(Base, QStringLiteral("CotAdicSolidaridadTraTr2")),
                                       Campo(Base, QStringLiteral("CotAdicSolidaridadTraTr3")));
    if (!(e > c))
        return;
    const double l1 = c + RedondeoNomina(c * 10 / 100);
    const double l2 = c + RedondeoNomina(c * 50 / 100);
    Nomina->Edit();
    Nomina->FieldByName(QStringLiteral("ImporteExcesPrimerTramo"))->SetAsFloat(t.Importe1);
    if (e > l1)
        Nomina->FieldByName(QStringLiteral("ImporteExcesSegundoTramo"))->SetAsFloat(t.Importe2);
    if (e > l2)
        Nomina->FieldByName(QStringLiteral("ImporteExcesTercerTramo"))->SetAsFloat(t.Importe3);
    Nomina->Post();
}

double TMDNominas::CotizacionAdicionalSolidaridadEmpresa(int CodigoOperario, int AnoActual, int MesActual,
                                                         const QString& TipoNomina)
{
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return 0;
    const QString clase = ClaseContratoNomina(Nomina, CodigoOperario, AnoActual, MesActual);
    if (clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion"))
        return 0;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    if (Texto(Nomina, QStringLiteral("TipoCotizacion")) == QLatin1String("Autonomo"))
        return 0;
    const Tramos t = TramosSolidaridad(
        Campo(Nomina, QStringLiteral("BaseTotalCotizacion")) + Campo(Nomina, QStringLiteral("BaseBajaCC")),
        Campo(Nomina, QStringLiteral("BaseTarifa")), Campo(Base, QStringLiteral("CotAdicSolidaridadEmpTr1")),
        Campo(Base, QStringLiteral("CotAdicSolidaridadEmpTr2")), Campo(Base, QStringLiteral("CotAdicSolidaridadEmpTr3")));
    return t.Importe1 + t.Importe2 + t.Importe3;
}

// ------------------------------------------------------------- net pay

void TMDNominas::CalcularLiquido(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    const QString op = ValorASQL(CodigoOperario, QStringLiteral("Desentrecomillar"));
    const QString ano = ValorASQL(AnoActual, QStringLiteral("Desentrecomillar"));
    const QString mes = ValorASQL(MesActual, QStringLiteral("Desentrecomillar"));
    // A line whose flags were never written counts as one with empty flags.
    const QString comun = QStringLiteral("SELECT SUM(Importe) FROM LNOMINA WHERE CodigoOperario = ") + op +
                          QStringLiteral(" AND ") + QStringLiteral("Ano = ") + ano + QStringLiteral(" AND ") +
                          QStringLiteral("Mes = ") + mes + QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ?") +
                          QStringLiteral(" AND ") + QStringLiteral("ISNULL(Eventual, '') <> ") +
                          ValorASQL(QStringLiteral("SI")) + QStringLiteral(" AND ") +
                          QStringLiteral("ISNULL(Oculto, '') <> ") + ValorASQL(QStringLiteral("SI")) +
                          QStringLiteral(" AND ");
    const double devengado = bd::Numero(comun + QStringLiteral("((ISNULL(ConceptoSalarial, '') <> ") +
                                            ValorASQL(QStringLiteral("NO")) + QStringLiteral(") OR (Importe > 0))"),
                                        {TipoNomina});
    const double descuentos = bd::Numero(comun + QStringLiteral("ISNULL(ConceptoSalarial, '') = ") +
                                             ValorASQL(QStringLiteral("NO")) + QStringLiteral(" AND ") +
                                             QStringLiteral("Importe < 0"),
                                         {TipoNomina});
    const QString des = ValorASQL(descuentos, QStringLiteral("Desentrecomillar"));
    const QString devSQL = ValorASQL(devengado, QStringLiteral("Desentrecomillar"));
    const QString deducciones =
        QStringLiteral(" - DeduccionCC - DeduccionATEP - DeduccionHEE - DeduccionHENE - DeduccionIRPF ") +
        QStringLiteral(" - ImporteExcesPrimerTramo - ImporteExcesSegundoTramo - ImporteExcesTercerTramo ");
    bd::Ejecutar(QStringLiteral("UPDATE NOMINA SET TotalDevengado =  ") + devSQL + QStringLiteral(", ") +
                     QStringLiteral("TotalDeducir = ") + des + deducciones +
                     QStringLiteral(" - DeduccionEspecie - DeduccionPSV - DeduccionSolidaridad, ") +
                     QStringLiteral("Liquido = CAST(") + devSQL + QStringLiteral(" AS NUMERIC(9,2)) + ") +
                     QStringLiteral("          CAST(") + des + QStringLiteral(" AS NUMERIC(9,2))  ") + deducciones +
                     QStringLiteral(" - DeduccionEspecie - DeduccionPSV - DeduccionSolidaridad ") +
                     QStringLiteral("WHERE ") + QStringLiteral("CodigoOperario = ") + op + QStringLiteral(" AND ") +
                     QStringLiteral("Ano = ") + ano + QStringLiteral(" AND ") + QStringLiteral("Mes = ") + mes +
                     QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ?"),
                 {TipoNomina});
}

// ------------------------------------------------------ accident premium

void TMDNominas::CalculaCuotasITIMS(double Base, int Ejercicio, int CodigoEpigrafe, int CodigoEpigrafeSecundario,
                                    const QString& CodigoOcupacion, double& CuotaIT, double& CuotaIMS)
{
    CuotaIT = 0;
    CuotaIMS = 0;
    if (Ejercicio < 2007) {
        if (ModuloDatos->AbrirEIniciarTablaOK(Epigrafe) &&
            Epigrafe->FindKey({CodigoEpigrafe, CodigoEpigrafeSecundario})) {
            CuotaIT = ImporteCuota(Campo(Epigrafe, QStringLiteral("ILT")), Base);
            CuotaIMS = ImporteCuota(Campo(Epigrafe, QStringLiteral("IMS")), Base);
        } else {
            MensajeAdvertencia(QStringLiteral("¡No existe el  epigrafe  ") + Texto(Nomina, QStringLiteral("CodigoEpigrafe")) +
                               QStringLiteral("-") + Texto(Nomina, QStringLiteral("CodigoEpigrafeSecundario")) +
                               QStringLiteral(" para el Operario: ") + Texto(Nomina, QStringLiteral("CodigoOperario")));
        }
        return;
    }
    const QVariant tipos = CodigoOcupacion.isEmpty()
                               ? ModuloDatos->MirarRegistroSinTabla(QStringLiteral("PARANOMI"), QStringLiteral("1"),
                                                                    QStringLiteral("TipoIT;TipoIMS"))
                               : ModuloDatos->MirarRegistroSinTabla(QStringLiteral("OCUPACION"), CodigoOcupacion,
                                                                    QStringLiteral("TipoIT;TipoIMS"));
    if (tipos.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList l = tipos.toList();
    CuotaIT = ImporteCuota(TextoANumero(l.value(0).toString()), Base);
    CuotaIMS = ImporteCuota(TextoANumero(l.value(1).toString()), Base);
}

// ------------------------------------------------------ rates and amounts

void TMDNominas::CalcularTiposEImportes(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    const bool extra = TipoNomina == QLatin1String("Extra");
    if (ParametroTexto(QStringLiteral("SistemaLiquidacionDirecta")) == QLatin1String("SI") && !extra)
        ConstruyeTramos(CodigoOperario, AnoActual, MesActual, TipoNomina);
    // The bases of the month's leave without subsidy, which the worker does
    // not pay on (two NULL sums without such leave).
    const db::Result sinSubsidio = bd::Filas(
        QStringLiteral("SELECT SUM(L.ImporteBaseCC), SUM(L.ImporteBaseAT) FROM LTRAMOS L JOIN BAJA B ON L.CodigoOperario = "
                       "B.CodigoOperario AND L.FechaBaja = B.FechaInicio WHERE L.CodigoOperario = ") +
            ValorASQL(CodigoOperario) + QStringLiteral(" AND ") + QStringLiteral("L.Ano = ") + QString::number(AnoActual) +
            QStringLiteral(" AND ") + QStringLiteral("L.Mes = ") + QString::number(MesActual) + QStringLiteral(" AND ") +
            QStringLiteral("L.TipoNomina = ?") + QStringLiteral(" AND ") +
            QStringLiteral("L.FechaBaja = B.FechaInicio AND ") + QStringLiteral("B.CodigoBaja like ") +
            ValorASQL(QStringLiteral("%Sin Subsidio%")),
        {TipoNomina});
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    ReleerTabla(Personal);
    if (!Personal->FindKey({CodigoOperario})) {
        MensajeAdvertencia(QStringLiteral("¡No se puede encontrar localizar el operario!"));
        return;
    }
    const QString clase = TipoContrato(int(Campo(Nomina, QStringLiteral("CodigoContrato"))));
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    // The contract of the payslip, for the steps that read it.
    if (ModuloDatos->AbrirEIniciarTablaOK(HContrato))
        HContrato->FindKey({CodigoOperario, int(Campo(Nomina, QStringLiteral("NumeroContrato")))});
    const auto contrato = [this](const char* campo) {
        return HContrato->Active() && !HContrato->IsEmpty() ? Texto(HContrato, QString::fromLatin1(campo)) : QString();
    };
    const auto contratoNum = [this](const char* campo) {
        return HContrato->Active() && !HContrato->IsEmpty() ? Campo(HContrato, QString::fromLatin1(campo)) : 0.0;
    };
    LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    Nomina->Edit();
    auto f = [this](const char* campo) { return Nomina->FieldByName(QString::fromLatin1(campo)); };
    // Values are stored at the columns' eight decimals: a sum of rates such
    // as 1.55 + 0.2 + 0.1 is not exact in binary, and the row would not be
    // found again by the value read back.
    auto poner = [&f](const char* campo, double valor) { f(campo)->SetAsFloat(RedondearDecimales(valor, 8)); };
    auto v = [this](const char* campo) { return Campo(Nomina, QString::fromLatin1(campo)); };
    auto b = [this](const char* campo) { return Campo(Base, QString::fromLatin1(campo)); };
    auto rn = [this](double base, double tipo) { return RedondeoNomina(base * tipo / 100); };

    if (!sinSubsidio.rows.isEmpty() && !(sinSubsidio.rows[0].value(0).isNull() && sinSubsidio.rows[0].value(1).isNull())) {
        poner("BaseTarifaOperario", v("BaseTarifaOperario") - bd::NumeroDe(sinSubsidio.rows[0].value(0)));
        poner("BaseATEPOperario", v("BaseATEPOperario") - bd::NumeroDe(sinSubsidio.rows[0].value(1)));
    }
    const bool soloEmpresa = Texto(Nomina, QStringLiteral("CotExclusivamenteEmpresa")) == QLatin1String("SI");
    const double psvOperario = Campo(Personal, QStringLiteral("TipoPSVOperario"));
    const auto horasExtra = [&] {
        poner("DeduccionHEE", rn(v("BaseHEE"), v("PorcentajeHEE")));
        poner("DeduccionHENE", rn(v("BaseHENE"), v("PorcentajeHENE")));
    };
    if (clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion")) {
        if (!extra) {
            double a = 0;
            if (!soloEmpresa) {
                poner("PorcentajeCC", 0);
                poner("PorcentajeATEP", 0);
                poner("PorcentajeHEE", b("HEEOperario"));
                poner("PorcentajeHENE", b("HENEOperario"));
                poner("PorcentajePSV", psvOperario);
                // The contract's bonus: its percentage (0 without one) and collective key.
                const db::Result bono = bd::Filas(
                    QStringLiteral("SELECT TOP 1 Porcentaje, ClaveColectivo FROM HBONIFIC WHERE CodigoOperario = ") +
                    Texto(Nomina, QStringLiteral("CodigoOperario")) + QStringLiteral(" AND ") +
                    QStringLiteral("NumeroContrato = ") + ValorASQL(Texto(Nomina, QStringLiteral("NumeroContrato"))));
                a = Campo(bono, 0, u"Porcentaje");
                const QString k = Texto(bono, 0, u"ClaveColectivo");
                poner("DeduccionCC", a != 0 ? rn(b("CCOperarioAprendizaje"), 100 - a) : b("CCOperarioAprendizaje"));
                if (k != QLatin1String("9928"))
                    poner("DeduccionATEP", b("FogasaOperarioAprendizaje") + b("FPOperarioAprendizaje"));
                if (k == QLatin1String("4204") || k == QLatin1String("4208"))
                    poner("DeduccionATEP", v("DeduccionATEP") + b("DesempOperarioAprendizaje"));
                if (a != 0)
                    poner("DeduccionATEP", rn(v("DeduccionATEP"), 100 - a));
                horasExtra();
            }
            if (Nomina->FieldByName(QStringLiteral("FechaInicioContrato"))->AsDateTime() >= EncodeDate(2010, 6, 18) &&
                a == 100) {
                poner("DeduccionCC", 1.26);
                poner("DeduccionATEP", 0);
            }
        }
    } else if (clase == QLatin1String("Parcial Reducido")) {
        if (!extra && !soloEmpresa) {
            poner("PorcentajeCC", b("CCParcialesOperario"));
            poner("PorcentajeATEP", b("FogasaParcialesOperario"));
            poner("PorcentajeHEE", b("HEEOperario"));
            poner("PorcentajeHENE", b("HENEOperario"));
            poner("PorcentajePSV", psvOperario);
            poner("DeduccionCC", rn(v("BaseTarifaOperario"), v("PorcentajeCC")));
            poner("DeduccionATEP", rn(v("BaseATEPOperario"), v("PorcentajeATEP")));
            horasExtra();
        }
    } else if (!soloEmpresa) {
        poner("PorcentajeCC", b("CCOperario"));
        double u;
        if (contrato("ExcluidoDesempleo") == QLatin1String("S"))
            u = 0;
        else if (clase == QLatin1String("Duracion Determinada a Tiempo Completo"))
            u = b("DesempleoOperario2");
        else if (clase == QLatin1String("Duracion Determinada a Tiempo Parcial"))
            u = b("DesempleoOperario3");
        else if (clase == QLatin1String("ETTs"))
            u = b("DesempleoOperario4");
        else
            u = b("DesempleoOperario");
        const double g = b("FogasaOperario"), p = b("FPOperario");
        poner("PorcentajeATEP", u + g + p);
        const bool reduccionTotal = contratoNum("PorReduccionCCExceptoIT") == 100;
        if (reduccionTotal) {
            poner("PorcentajeCC", b("CCOperario") - b("CCOperarioExceptoIT"));
            poner("PorcentajeATEP", 0);
        }
        poner("PorcentajeHEE", b("HEEOperario"));
        poner("PorcentajeHENE", b("HENEOperario"));
        poner("DeduccionCC", rn(v("BaseTarifaOperario"), v("PorcentajeCC")));
        const double base = ParametroTexto(QStringLiteral("RegimenSS")) == QLatin1String("0163") ? v("BaseTarifaOperario")
                                                                                                : v("BaseATEPOperario");
        poner("DeduccionATEP", reduccionTotal ? 0 : rn(base, u) + rn(base, g) + rn(base, p));
        horasExtra();
    }

    if (!extra) {
        if (v("PorcentajeEspecie") == 0)
            poner("PorcentajeEspecie", Campo(Personal, QStringLiteral("TipoRetencionEspecie")));
        poner("DeduccionEspecie", rn(v("BaseEspecie"), v("PorcentajeEspecie")));
        poner("PorcentajePSV", psvOperario);
        if (psvOperario != 0) {
            if (v("DeduccionPSV") != 0) {
                poner("DeduccionPSV", rn(v("BasePSV"), v("PorcentajePSV")));
            } else {
                if (TipoNomina != QLatin1String("Atrasos")) {
                    poner("BasePSV", v("BaseTarifa") - v("BaseBajaCC"));
                    const QString clave = bd::Texto(
                        QStringLiteral("SELECT ClaveColectivo  FROM HBONIFIC   WHERE CodigoOperario = ") +
                        Texto(Nomina, QStringLiteral("CodigoOperario")) + QStringLiteral("  AND NumeroContrato = ") +
                        QString::number(int(contratoNum("NumeroContrato"))));
                    if (ParametroTexto(QStringLiteral("ClaveSILCON")) != QLatin1String("NO"))
                        poner("BasePSV", v("BasePSV") + v("BaseRegulacionCC"));
                    // The contract may have several bonuses: its first key is the one of the payslip.
                    f("ClaveColectivo")->SetAsString(clave.left(4));
                }
                poner("DeduccionPSV", rn(v("BasePSV"), v("PorcentajePSV")));
            }
        }
        if (contrato("IndicadorJubilacion") == QLatin1String("SI"))
            poner("PorcentajeSolidaridad", b("CuotaSolidaridadOperario"));
        poner("DeduccionSolidaridad", rn(v("BaseTarifaOperario"), v("PorcentajeSolidaridad")));
    }

    poner("PorcentajeIRPF", Campo(Personal, QStringLiteral("TipoIRPF")));
    poner("BaseIRPF", bd::Numero(QStringLiteral("SELECT SUM(Importe) FROM LNOMINA WHERE CodigoOperario = ") +
                                     ValorASQL(CodigoOperario) + QStringLiteral(" AND ") + QStringLiteral("Ano = ") +
                                     ValorASQL(AnoActual) + QStringLiteral(" AND ") + QStringLiteral("Mes = ") +
                                     ValorASQL(MesActual) + QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ?") +
                                     QStringLiteral(" AND ") + QStringLiteral("IntervieneIRPF = ") +
                                     ValorASQL(QStringLiteral("SI")),
                                 {TipoNomina}));
    poner("DeduccionIRPF", rn(v("BaseIRPF"), v("PorcentajeIRPF")));
    Nomina->Post();
}

// ------------------------------------------------- contribution bases

namespace {
enum class Variante { CC, AT, ATN };
}

struct TMDNominas::DatosBases {
    QString Tipo;              // TipoCotizacion of the payslip
    bool Diaria = false, Mensual = false;
    double W = 0, Alta = 0, NoRetribuidos = 0, D = 0, P = 0, HorasMes = 0, F = 1;
    double Max = 0, Min = 0, TMax = 0, TMin = 0;
    QString Red;
    int Mes = 0, Ano = 0;
};

bool TMDNominas::PrepararBases(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                               DatosBases& x)
{
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return false;
    ReleerTabla(Personal);
    Personal->FindKey({CodigoOperario});
    if (ModuloDatos->AbrirEIniciarTablaOK(HContrato))
        HContrato->FindKey({CodigoOperario, int(Campo(Nomina, QStringLiteral("NumeroContrato")))});
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    auto v = [this](const char* c) { return Campo(Nomina, QString::fromLatin1(c)); };
    x.Tipo = Texto(Nomina, QStringLiteral("TipoCotizacion"));
    x.Diaria = x.Tipo == QLatin1String("Diaria");
    x.Mensual = x.Tipo == QLatin1String("Mensual");
    x.Ano = AnoActual;
    x.Mes = MesActual;
    x.F = ParametroTexto(QStringLiteral("DesactivaRedConceptos")) == QLatin1String("SI")
              ? 1
              : (100 - Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"))) / 100;
    x.Alta = v("DiasDeAlta");
    x.NoRetribuidos = v("DiasNoRetribuidos");
    x.D = x.Alta + v("DiasILTEnfermedad") + v("DiasILTAccidente") + v("DiasILTMaternidad");
    x.P = x.Alta - x.NoRetribuidos;
    x.HorasMes = v("HorasMes");
    x.Red = GetValorTexto(QStringLiteral("Reducciones"), Texto(Personal, QStringLiteral("Instrucciones")));
    const int grupo = int(v("GrupoCotizacion"));
    x.Max = Maximo(grupo, x.Tipo);
    x.Min = Minimo(grupo, x.Tipo);
    const TDateTime primero = EncodeDate(AnoActual, MesActual, 1);
    x.TMax = TopeMaximo(CodigoOperario, x.Tipo, primero);
    x.TMin = TopeMinimo(CodigoOperario, x.Tipo, primero);
    double total = v("RemuneracionTotal") + v("ProrrataPE");
    const double retribucion = v("DiasRetribucion");
    if (retribucion != 0 && x.Alta == retribucion + 1 && x.NoRetribuidos != 1)
        total += RedondeoNomina((v("RemuneracionTotal") - v("DeduccionPSV")) / retribucion);
    x.W = total;
    return true;
}

// The selected base of a variant (in BaseNormalizada); true when a limit or
// the normalisation decided it.
bool TMDNominas::SeleccionBase(int v, const DatosBases& x)
{
    const Variante variante = Variante(v);
    const auto R = [](double y) { return RedondearMonedaBase(y); };
    double w = x.W;
    bool marca = false;
    const auto normalizar = [&](double base) {
        const double m = ParametroNumero(x.Diaria ? QStringLiteral("MultiploDiarios") : QStringLiteral("MultiploMensualistas"));
        if (m != 0) {
            double s = 0;
            Normalizacion(base, x.Tipo, s);
            marca = true;
        } else {
            BaseNormalizada = base;
        }
    };
    const auto poner = [&](double s) {
        BaseNormalizada = s;
        marca = true;
    };
    if (x.Alta == 0) {
        BaseNormalizada = 0;
        return false;
    }
    if (x.Diaria)
        w = x.D == 0 || x.P == 0 ? 0 : w / x.P;
    if (w == 0) {
        BaseNormalizada = 0;
        return false;
    }
    const bool cc = variante == Variante::CC;
    if (x.Diaria) {
        const double u = cc ? x.Max : R(x.TMax / 30), l = cc ? x.Min : R(x.TMin / 30);
        if (u <= w)
            poner(u);
        else if (l >= w)
            poner(l);
        else
            normalizar(w);
        return marca;
    }
    if ((x.Alta == 30 || x.Alta == 31) && x.NoRetribuidos == 0) {
        if (cc) {
            if (x.HorasMes == 0 && x.Max <= w)
                poner(x.Max);
            else if (x.HorasMes == 0 && x.Red != QLatin1String("NO") && w >= x.Alta * R(x.Max / 30))
                poner(x.Alta * R(x.Max / 30));
            else if (w <= x.Alta * R(x.Min / 30))
                poner(x.Alta * R(x.Min / 30));
            else
                normalizar(w);
        } else {
            if (x.TMax <= w)
                poner(x.TMax);
            else if (R(x.Alta * x.TMin / 30) >= w)
                poner(R(x.Alta * x.TMin / 30));
            else
                normalizar(w);
        }
        return marca;
    }
    const double m = x.P != 0 ? w / x.P : 0;
    const double u = cc ? R(x.Max / 30) : R(x.TMax / 30), l = cc ? R(x.Min / 30) : R(x.TMin / 30);
    if (variante == Variante::ATN) {
        if (m >= u)
            poner(x.P * u);
        else if (m <= l)
            poner(x.P * l);
        else
            normalizar(w);
        return marca;
    }
    if ((x.HorasMes != 0 || x.Red == QLatin1String("NO")) && m >= u)
        poner(x.P * u);
    else if (x.HorasMes == 0 && x.Red != QLatin1String("NO") && m >= u * x.F)
        poner(x.P * u * x.F);
    else if (m <= l)
        poner(x.P * l);
    else
        normalizar(w);
    return marca;
}

namespace {
// The AT base's adjustment for unpaid days.
double AjusteNoRetribuidos(const QString& Tipo, double NoRetribuidos, double TMin, int Ano, int Mes)
{
    if (Tipo == QLatin1String("Mensual"))
        return NoRetribuidos * RedondearMonedaBase(TMin / 30);
    const int dias = DaysInAMonth(Ano, Mes);
    if ((dias == 31 && NoRetribuidos == 31) || (dias == 30 && NoRetribuidos == 30))
        return TMin;
    return NoRetribuidos * RedondearMonedaBase(TMin / 31);
}
}  // namespace

void TMDNominas::CalcularBasesCotizacion(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    DatosBases x;
    if (!PrepararBases(CodigoOperario, AnoActual, MesActual, TipoNomina, x))
        return;
    const auto R = [](double y) { return RedondearMonedaBase(y); };
    auto v = [this](const char* c) { return Campo(Nomina, QString::fromLatin1(c)); };
    const QString clase = TipoContrato(int(v("CodigoContrato")));
    const bool aprendiz = clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion");
    const bool discontinuo = Texto(Contrato, QStringLiteral("FijoDiscontinuo")) == QLatin1String("SI");
    const double reduccion = Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
    const double bajaCC = v("BaseBajaCC"), bajaAT = v("BaseBajaAT"), mat = v("BaseILTMaternidad"),
                 matParcial = v("BaseILTMaternidadParcial"), regAT = v("BaseRegulacionAT");
    const bool clave4230 = Texto(Nomina, QStringLiteral("ClaveColectivo")) == QLatin1String("4230");
    const double total = x.W;

    // Common contingencies.
    bool marcaCC = SeleccionBase(int(Variante::CC), x);
    double s = BaseNormalizada;
    const double a = RedondeoNomina(x.NoRetribuidos * (x.Diaria ? x.Min : R(x.Min / 30)) * x.F);
    double bt, bto;
    if (!x.Diaria) {
        bt = bajaCC + s + a;
        bto = s + a;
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
        const double t = R(x.TMax / 30 * x.D);
        if (bt >= t) {
            bt = t;
            marcaCC = true;
        }
        bt = bajaCC + bt + a;
        bto = std::max(0.0, bt - a - mat - matParcial);
    }
    {
        const double t = R(x.TMax / 30 * x.D);
        if (bto >= t) {
            bt = t;
            marcaCC = true;
        }
        bto = bt - a - matParcial - (bajaAT != mat ? mat : bajaCC);
        if (bto < 0)
            bto = 0;
        if (bto >= x.TMax) {
            bto = x.TMax;
            marcaCC = true;
        }
    }
    if (aprendiz) {
        bt = x.D < 30 ? R(x.TMin / 30 * x.D) : x.TMin;
        bto = bt;
        marcaCC = true;
    }
    const bool conRegulacion = (reduccion == 0 && !discontinuo) || regAT == 0;
    if (conRegulacion) {
        if (x.TMax < regAT + bt)
            bt = x.TMax - regAT;
        if (x.TMax < regAT + bto)
            bto = x.TMax - regAT;
    } else {
        bt = std::min(bt, x.TMax);
        bto = std::min(bto, x.TMax);
    }

    // Accidents and occupational diseases.
    bool marcaAT = SeleccionBase(int(Variante::AT), x);
    s = BaseNormalizada;
    double batep = 0;
    if (x.Alta != 0)
        batep = !x.Diaria ? s : (x.Mes == 2 && x.Alta >= 28 && marcaAT ? s * 30 : x.P * s);
    const double b = AjusteNoRetribuidos(x.Tipo, x.NoRetribuidos, x.TMin, x.Ano, x.Mes);
    batep += bajaAT + v("BaseHEE") + v("BaseHENE");
    if (!clave4230)
        batep += b;
    {
        const double t = R(x.TMax / 30 * x.D);
        if (batep >= t) {
            batep = t;
            marcaAT = true;
        }
    }
    double batepo = batep - mat - matParcial - (clave4230 ? 0 : b);

    // Rounding to whole units of the bases no limit decided.
    if (x.Alta == 0)
        marcaCC = marcaAT = true;
    if (ParametroTexto(QStringLiteral("DesactivaRedondeoBases")) != QLatin1String("SI")) {
        const auto redondear = [](double& y) { y = RedondearDecimales(y, 0); };
        if (!marcaCC) {
            for (double* y : {&bt, &bto}) {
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
    if (aprendiz) {
        batep = x.D < 30 ? R(x.TMin / 30 * x.D) : x.TMin;
        batepo = batep;
    }
    LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    Nomina->Edit();
    const auto poner = [this](const char* c, double y) {
        Nomina->FieldByName(QString::fromLatin1(c))->SetAsFloat(RedondearDecimales(y, 8));
    };
    poner("BaseTotalCotizacion", total);
    poner("BaseTarifa", bt);
    poner("BaseTarifaOperario", bto);
    poner("BaseATEP", batep);
    poner("BaseATEPOperario", batepo);
    Nomina->Post();
}

void TMDNominas::CalcularBaseATNormalizada(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    DatosBases x;
    if (!PrepararBases(CodigoOperario, AnoActual, MesActual, TipoNomina, x))
        return;
    const auto R = [](double y) { return RedondearMonedaBase(y); };
    auto v = [this](const char* c) { return Campo(Nomina, QString::fromLatin1(c)); };
    bool marca = SeleccionBase(int(Variante::ATN), x);
    const double s = BaseNormalizada;
    double batep = 0;
    if (x.Alta != 0)
        batep = !x.Diaria ? s : (x.Mes == 2 && x.Alta >= 28 && marca ? s * 30 : x.P * s);
    const double b = AjusteNoRetribuidos(x.Tipo, x.NoRetribuidos, x.TMin, x.Ano, x.Mes);
    batep += v("BaseBajaAT");
    double batepo = batep;
    if (Texto(Nomina, QStringLiteral("ClaveColectivo")) != QLatin1String("4230"))
        batep += b;
    const double t = R(x.TMax / 30 * x.D);
    if (batep >= t)
        batep = t;
    if (batepo >= t)
        batepo = t;
    batepo = batep - v("BaseILTMaternidad") - v("BaseILTMaternidadParcial") - b;
    double batn = batep;
    if (x.Alta == 0)
        marca = true;
    if (ParametroTexto(QStringLiteral("DesactivaRedondeoBases")) != QLatin1String("SI") && !marca && batep != x.TMax &&
        batep != x.TMin)
        batn = RedondearDecimales(batep, 0);
    const QString clase = TipoContrato(int(v("CodigoContrato")));
    const double regAT = v("BaseRegulacionAT");
    if (Texto(Contrato, QStringLiteral("FijoDiscontinuo")) == QLatin1String("SI") && regAT != 0) {
        batn = std::min(batn, x.TMax * x.F);
    } else if (x.TMax < batn + regAT) {
        batn = x.TMax - regAT;
    }
    if (clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion"))
        batn = x.D < 30 ? R(x.TMin / 30 * x.D) : x.TMin;
    LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    Nomina->Edit();
    const auto poner = [this](const char* c, double y) {
        Nomina->FieldByName(QString::fromLatin1(c))->SetAsFloat(RedondearDecimales(y, 8));
    };
    poner("BaseTotalCotizacion", x.W);
    poner("BaseATEP", batep);
    poner("BaseATEPOperario", batepo);
    poner("BaseATNormalizada", batn);
    Nomina->Post();
}

// ------------------------------------- unemployment, FOGASA and training quotas

void TMDNominas::CalculoCuotaDFP(int Ejercicio, int Mes, const QString& CodigoContrato, const QString& TipoBonificacion,
                                 double PorcentajeBonificacion, double BaseATEP, double& CuotaDFPEmpresa,
                                 double& CuotaDFPOperario)
{
    CuotaDFPEmpresa = 0;
    CuotaDFPOperario = 0;
    if (BaseATEP == 0)
        return;
    BuscaBasesYTipos(Base, Ejercicio, Mes);
    if (!ModuloDatos->AbrirEIniciarTablaOK(Contrato))
        return;
    Nomina->Close();
    Nomina->SetIndexName(QString());
    Nomina->SetIndexFieldNames(QStringLiteral("Ano;Mes;CodigoOperario;TipoNomina"));
    const QVariantList clave = {Ejercicio, Mes, TextoAEntero(ExtraerToken(0, CodigoContrato, QStringLiteral(";"))),
                                ExtraerToken(1, CodigoContrato, QStringLiteral(";"))};
    Nomina->SetRange(clave, clave);
    Nomina->Open();
    double e = 0, o = 0;
    auto b = [this](const char* c) { return Campo(Base, QString::fromLatin1(c)); };
    for (Nomina->First(); !Nomina->Eof(); Nomina->Next()) {
        if (Campo(Nomina, QStringLiteral("ImporReduccionCCExceptoIT")) != 0 &&
            Campo(Nomina, QStringLiteral("PorReduccionCCExceptoIT")) == 100)
            continue;
        const QString operario = Texto(Nomina, QStringLiteral("CodigoOperario"));
        const QString codigo = Texto(Nomina, QStringLiteral("CodigoContrato"));
        if (!Contrato->FindKey({TextoAEntero(codigo)})) {
            MensajeAdvertencia(QStringLiteral("¡No existe el contrato ") + codigo + QStringLiteral(" para el Operario: ") +
                               operario);
            continue;
        }
        const QString clase = Texto(Contrato, QStringLiteral("TipoContrato"));
        if (const auto c = nominas::ColumnasDesempleoContrato(clase)) {
            e = b(c->empresa);
            o = b(c->operario);
        }
        if (clase == QLatin1String("Parcial Reducido")) {
            e = b("FogasaParcialesEmpresa");
            o = b("FogasaParcialesOperario");
        } else if (ParametroTexto(QStringLiteral("RegimenSS")) != QLatin1String("0163")) {
            e += b("FogasaEmpresa") + b("FPEmpresa");
            o += b("FogasaOperario") + b("FPOperario");
        }
        CuotaDFPEmpresa = RedondeoNomina(BaseATEP * e / 100);
        CuotaDFPOperario = RedondeoNomina(BaseATEP * o / 100);
        if (clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion")) {
            CuotaDFPEmpresa = b("FogasaEmpresaAprendizaje") + b("FPEmpresaAprendizaje");
            CuotaDFPOperario = b("FogasaOperarioAprendizaje") + b("FPOperarioAprendizaje");
            const QString k = Texto(Nomina, QStringLiteral("ClaveColectivo"));
            if (k == QLatin1String("4204") || k == QLatin1String("4208")) {
                CuotaDFPEmpresa += b("DesempEmpresaAprendizaje");
                CuotaDFPOperario += b("DesempOperarioAprendizaje");
            }
        }
        if (CuotaDFPEmpresa == 0)
            MensajeAdvertencia(QStringLiteral("La Cuota DFP de la empresa o del operario es 0. ") +
                               (e == 0 ? QStringLiteral("El porcentaje de DFP de Empresa es 0. ") : QString()) +
                               QStringLiteral("Para el Operario: ") + operario);
    }
    Nomina->CancelRange();
    Nomina->Close();
    Nomina->SetIndexFieldNames(QString());
    ModuloDatos->AbrirEIniciarTablaOK(Nomina);
}
