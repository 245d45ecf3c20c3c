// The BASE row in force, base limits, payroll rounding, normalisation,
// the additional solidarity tranches, the accident premium and net pay.
#include "payroll/TMDNominas.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/Dates.h"
#include "genew/datamodule/helpers/SqlHelpers.h"
#include "genew/datamodule/helpers/Values.h"
#include "genew/framework/FrameworkRoutines.h"
#include "genew/framework/MessageWrappers.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <cmath>
#include <memory>

namespace {
double Campo(const TDataSet* t, const QString& nombre)
{
    if (!t || !t->Active() || t->IsEmpty())
        return 0;
    const TField* f = t->FindField(nombre);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

QString Texto(const TDataSet* t, const QString& nombre)
{
    if (!t || !t->Active() || t->IsEmpty())
        return QString();
    const TField* f = t->FindField(nombre);
    return f ? f->AsString() : QString();
}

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
    return TModuloDatos::EjecutarSentenciaSQL(
               QStringLiteral("SELECT TipoContrato FROM NOMINA  JOIN CONTRATO on CodigoContrato = Codigo WHERE  "
                              "CodigoOperario = ") +
                   QString::number(CodigoOperario) + QStringLiteral(" AND ") + QStringLiteral(" Ano = ") +
                   QString::number(AnoActual) + QStringLiteral(" AND ") + QStringLiteral(" Mes = ") +
                   QString::number(MesActual) + QStringLiteral(" AND ") + QStringLiteral(" TipoNomina = ") +
                   ValorASQL(Nomina->FieldByName(QStringLiteral("TipoNomina"))->AsString()),
               QStringLiteral("Database"))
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
                          QStringLiteral("Mes = ") + mes + QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ") +
                          ValorASQL(TipoNomina) + QStringLiteral(" AND ") + QStringLiteral("ISNULL(Eventual, '') <> ") +
                          ValorASQL(QStringLiteral("SI")) + QStringLiteral(" AND ") +
                          QStringLiteral("ISNULL(Oculto, '') <> ") + ValorASQL(QStringLiteral("SI")) +
                          QStringLiteral(" AND ");
    const auto numero = [](const QString& sentencia) {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(sentencia, QStringLiteral("Database")).trimmed();
        return r.startsWith(QLatin1String("Error")) ? 0.0 : TextoANumero(r);
    };
    const double devengado = numero(comun + QStringLiteral("((ISNULL(ConceptoSalarial, '') <> ") +
                                    ValorASQL(QStringLiteral("NO")) + QStringLiteral(") OR (Importe > 0))"));
    const double descuentos = numero(comun + QStringLiteral("ISNULL(ConceptoSalarial, '') = ") +
                                     ValorASQL(QStringLiteral("NO")) + QStringLiteral(" AND ") +
                                     QStringLiteral("Importe < 0"));
    const QString dev = ValorASQL(devengado), des = ValorASQL(descuentos, QStringLiteral("Desentrecomillar"));
    const QString devSQL = ValorASQL(devengado, QStringLiteral("Desentrecomillar"));
    Q_UNUSED(dev);
    const QString deducciones =
        QStringLiteral(" - DeduccionCC - DeduccionATEP - DeduccionHEE - DeduccionHENE - DeduccionIRPF ") +
        QStringLiteral(" - ImporteExcesPrimerTramo - ImporteExcesSegundoTramo - ImporteExcesTercerTramo ");
    TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("UPDATE NOMINA SET TotalDevengado =  ") + devSQL + QStringLiteral(", ") +
            QStringLiteral("TotalDeducir = ") + des + deducciones +
            QStringLiteral(" - DeduccionEspecie - DeduccionPSV - DeduccionSolidaridad, ") + QStringLiteral("Liquido = CAST(") +
            devSQL + QStringLiteral(" AS NUMERIC(9,2)) + ") + QStringLiteral("          CAST(") + des +
            QStringLiteral(" AS NUMERIC(9,2))  ") + deducciones +
            QStringLiteral(" - DeduccionEspecie - DeduccionPSV - DeduccionSolidaridad ") + QStringLiteral("WHERE ") +
            QStringLiteral("CodigoOperario = ") + op + QStringLiteral(" AND ") + QStringLiteral("Ano = ") + ano +
            QStringLiteral(" AND ") + QStringLiteral("Mes = ") + mes + QStringLiteral(" AND ") +
            QStringLiteral("TipoNomina = ") + ValorASQL(TipoNomina),
        QStringLiteral("Database"));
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
    const QString sinSubsidio = TModuloDatos::EjecutarSentenciaADOSQL(
        QStringLiteral("SELECT SUM(L.ImporteBaseCC), SUM(L.ImporteBaseAT) FROM LTRAMOS L JOIN BAJA B ON L.CodigoOperario = "
                       "B.CodigoOperario AND L.FechaBaja = B.FechaInicio WHERE L.CodigoOperario = ") +
            ValorASQL(CodigoOperario) + QStringLiteral(" AND ") + QStringLiteral("L.Ano = ") + QString::number(AnoActual) +
            QStringLiteral(" AND ") + QStringLiteral("L.Mes = ") + QString::number(MesActual) + QStringLiteral(" AND ") +
            QStringLiteral("L.TipoNomina = ") + ValorASQL(TipoNomina) + QStringLiteral(" AND ") +
            QStringLiteral("L.FechaBaja = B.FechaInicio AND ") + QStringLiteral("B.CodigoBaja like ") +
            ValorASQL(QStringLiteral("%Sin Subsidio%")),
        QStringLiteral("Database"));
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

    const QString s = sinSubsidio.trimmed();
    if (!s.isEmpty() && s != QLatin1String("|") && !s.startsWith(QLatin1String("Error"))) {
        poner("BaseTarifaOperario", v("BaseTarifaOperario") - TextoANumeroPuntoDecimal(s.section('|', 0, 0), QString()));
        poner("BaseATEPOperario", v("BaseATEPOperario") - TextoANumeroPuntoDecimal(s.section('|', 1, 1), QString()));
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
                const QString bono = TModuloDatos::EjecutarSentenciaSQL(
                    QStringLiteral("SELECT TOP 1 Porcentaje, ClaveColectivo FROM HBONIFIC WHERE CodigoOperario = ") +
                        Texto(Nomina, QStringLiteral("CodigoOperario")) + QStringLiteral(" AND ") +
                        QStringLiteral("NumeroContrato = ") + ValorASQL(Texto(Nomina, QStringLiteral("NumeroContrato"))),
                    QStringLiteral("Database"));
                const QString fila = bono.startsWith(QLatin1String("Error")) ? QString() : bono.section(QStringLiteral("\r\n"), 0, 0);
                a = TextoANumero(fila.section('|', 0, 0));
                const QString k = fila.section('|', 1, 1);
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
                    const QString clave = TModuloDatos::EjecutarSentenciaSQL(
                        QStringLiteral("SELECT ClaveColectivo  FROM HBONIFIC   WHERE CodigoOperario = ") +
                            Texto(Nomina, QStringLiteral("CodigoOperario")) + QStringLiteral("  AND NumeroContrato = ") +
                            QString::number(int(contratoNum("NumeroContrato"))),
                        QStringLiteral("Database"));
                    if (ParametroTexto(QStringLiteral("ClaveSILCON")) != QLatin1String("NO"))
                        poner("BasePSV", v("BasePSV") + v("BaseRegulacionCC"));
                    // The contract may have several bonuses: its first key is the one of the payslip.
                    f("ClaveColectivo")->SetAsString(clave.startsWith(QLatin1String("Error"))
                                                         ? QString()
                                                         : clave.section(QStringLiteral("\r\n"), 0, 0).left(4));
                }
                poner("DeduccionPSV", rn(v("BasePSV"), v("PorcentajePSV")));
            }
        }
        if (contrato("IndicadorJubilacion") == QLatin1String("SI"))
            poner("PorcentajeSolidaridad", b("CuotaSolidaridadOperario"));
        poner("DeduccionSolidaridad", rn(v("BaseTarifaOperario"), v("PorcentajeSolidaridad")));
    }

    poner("PorcentajeIRPF", Campo(Personal, QStringLiteral("TipoIRPF")));
    const QString irpf = TModuloDatos::EjecutarSentenciaADOSQL(
        QStringLiteral("SELECT SUM(Importe) FROM LNOMINA WHERE CodigoOperario = ") + ValorASQL(CodigoOperario) +
            QStringLiteral(" AND ") + QStringLiteral("Ano = ") + ValorASQL(AnoActual) + QStringLiteral(" AND ") +
            QStringLiteral("Mes = ") + ValorASQL(MesActual) + QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ") +
            ValorASQL(TipoNomina) + QStringLiteral(" AND ") + QStringLiteral("IntervieneIRPF = ") +
            ValorASQL(QStringLiteral("SI")),
        QStringLiteral("Database"));
    poner("BaseIRPF", irpf.startsWith(QLatin1String("Error")) ? 0 : TextoANumero(irpf.trimmed()));
    poner("DeduccionIRPF", rn(v("BaseIRPF"), v("PorcentajeIRPF")));
    Nomina->Post();
}
