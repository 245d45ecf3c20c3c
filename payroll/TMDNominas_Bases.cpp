// The BASE row in force, base limits, payroll rounding, normalisation,
// the additional solidarity tranches, the accident premium and net pay.
#include "payroll/TMDNominas.h"
#include "payroll/CotizacionNomina.h"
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
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Seam.h"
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
    // The walk back relies on the rows being in ascending order of FechaVigencia. With rows of 1
    // January and 1 July and a Fecha of 1 March, it starts on July, which is later, steps back and
    // stops on January.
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
    // Opening a closed table reads its rows anyway, so only a table that was already open needs
    // the refresh.
    if (!t->Active())
        ModuloDatos->AbrirEIniciarTablaOK(t);
    else
        t->Refresh();
}
}  // namespace

// The result is the cursor position: callers then read rates and limits from the current row of
// TablaBase. With an empty table the user is warned and the method simply ends, so the caller gets
// no signal and carries on.
void TMDNominas::BuscaBasesYTipos(TQZLTable* TablaBase, int AnoActual, int MesActual)
{
    // The first day of the month is the reference, so a row that takes effect during a month
    // counts from the next one. A row dated 15 March does not serve the March payroll but does
    // serve April's.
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
// Decimals of the base currency, asked of the data module's service. DecimalesNomina is a separate
// figure, derived from the payroll month, and the two must not be swapped in calls that take both.
int DecimalesMoneda() { return Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase(); }

// The base limits of the employee's record found by code, with the base row
// in force on Fecha.
TopesEmpleado Topes(TQZLTable* Base, TQZLTable* Personal, int CodigoOperario, const QString& TipoCotizacion,
                    TDateTime Fecha, const char* Mas18, const char* Menos18, const char* Propio)
{
    // Moves the cursors of both Base and Personal. Callers rely on this afterwards: TopeMinimo
    // reads another Personal field from the row found here.
    ReleerTabla(Base);
    // An empty base table gives no warning here, unlike in BuscaBasesYTipos; the fields are then
    // read without placing a row.
    if (!Base->IsEmpty())
        PosicionarEnVigor(Base, Fecha);
    ReleerTabla(Personal);
    TopesEmpleado t;
    // A missing employee does not end the method. Encontrado carries the outcome to
    // CotizacionNomina together with the values read.
    t.Encontrado = Personal->Locate(QStringLiteral("CodigoOperario"), CodigoOperario);
    t.TipoOperario = Texto(Personal, QStringLiteral("TipoOperario"));
    t.BaseMas18 = Campo(Base, QString::fromLatin1(Mas18));
    t.BaseMenos18 = Campo(Base, QString::fromLatin1(Menos18));
    t.Propio = Campo(Personal, QString::fromLatin1(Propio));
    t.TipoCotizacion = TipoCotizacion;
    return t;
}
}  // namespace

// Works on the rows where Base and Personal already stand, so both must be placed first, as
// PrepararBases does. The group selects the column by name: group 5 reads MaximoGC5.
double TMDNominas::Maximo(int GrupoCotizacion, const QString& TipoCotizacion)
{
    const double grupo = Campo(Base, QStringLiteral("MaximoGC") + QString::number(GrupoCotizacion));
    return CotizacionNomina::Maximo(
        CotizacionNomina::LimiteGrupo(grupo, GrupoCotizacion, TipoCotizacion, DecimalesMoneda()),
        Campo(Personal, QStringLiteral("MaximoSS")), TipoCotizacion);
}

// Besides Base and Personal this needs HContrato on the employee's contract, because the
// working-time reduction goes into the minimum.
double TMDNominas::Minimo(int GrupoCotizacion, const QString& TipoCotizacion)
{
    const double grupo = Campo(Base, QStringLiteral("MinimoGC") + QString::number(GrupoCotizacion));
    return CotizacionNomina::Minimo(
        CotizacionNomina::LimiteGrupo(grupo, GrupoCotizacion, TipoCotizacion, DecimalesMoneda()),
        Campo(Personal, QStringLiteral("MinimoSS")), Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad")),
        TipoCotizacion, DecimalesMoneda());
}

// Unlike Maximo, this one finds its own rows: Topes reads both tables again and places them by
// employee code and Fecha.
double TMDNominas::TopeMaximo(int CodigoOperario, const QString& TipoCotizacion, TDateTime Fecha)
{
    return CotizacionNomina::TopeMaximo(Topes(Base, Personal, CodigoOperario, TipoCotizacion, Fecha,
                                              "MaximoTrabajadoresMas18", "MaximoTrabajadoresMenos18", "MaximoATEP"));
}

double TMDNominas::TopeMinimo(int CodigoOperario, const QString& TipoCotizacion, TDateTime Fecha)
{
    const TopesEmpleado t = Topes(Base, Personal, CodigoOperario, TipoCotizacion, Fecha, "MinimoTrabajadoresMas18",
                                  "MinimoTrabajadoresMenos18", "MinimoATEP");
    // Read after Topes, which has just placed Personal on the employee. Taken before it, the value
    // would belong to whatever row was current.
    const double minimoATEP = Campo(Personal, QStringLiteral("MinimoATEP"));
    // Topes does not touch HContrato, so the reduction comes from the contract on which the caller
    // left it. PrepararBases places it before calling here.
    const double reduccion = Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
    // The payroll's rounding is read only where it is used.
    const int decimales = minimoATEP == 0 && 100 - reduccion < 100 ? DecimalesNomina() : 0;
    return CotizacionNomina::TopeMinimo(t, minimoATEP, reduccion, DecimalesMoneda(), decimales);
}

int TMDNominas::DecimalesNomina()
{
    // The month comes from the parameters AnoNomina and MesNomina, not from the payslip being
    // calculated. Every amount rounded through this method therefore follows the payroll month set
    // there.
    const TDateTime d = EncodeDate(int(ParametroNumero(QStringLiteral("AnoNomina"))),
                                   int(ParametroNumero(QStringLiteral("MesNomina"))), 1);
    // FindField is used so that a missing column gives a null pointer. A closed or empty table, a
    // missing column and an empty date all end as a change date of 0.
    const TField* f = Parametros->Active() && !Parametros->IsEmpty()
                          ? Parametros->FindField(QStringLiteral("FechaCambioEuro"))
                          : nullptr;
    const double cambio = f && !f->IsNull() ? f->AsDateTime().value() : 0;
    return CotizacionNomina::DecimalesNomina(d, cambio);
}

// The decimals are worked out again on each call, so a change of the payroll month in the
// parameters takes effect at once.
double TMDNominas::RedondeoNomina(double Valor) { return CotizacionNomina::RedondeoNomina(Valor, DecimalesNomina()); }

double TMDNominas::RedondeoUnidadDeEuro(double Valor) { return CotizacionNomina::RedondeoUnidadDeEuro(Valor); }

// The rate comes first and the base second. The parameter Base hides the table member of the same
// name inside this method.
double TMDNominas::ImporteCuota(double Cuota, double Base)
{
    return CotizacionNomina::ImporteCuota(Cuota, Base, DecimalesNomina());
}

// Only the exact text Diaria selects the daily multiple; any other contribution type, an empty one
// included, takes the monthly one.
double TMDNominas::MultiploNormalizacion(const QString& TipoCotizacion)
{
    return ParametroNumero(TipoCotizacion == QLatin1String("Diaria") ? QStringLiteral("MultiploDiarios")
                                                                     : QStringLiteral("MultiploMensualistas"));
}

// The result goes out twice, through the reference parameter and into the member of the same name.
// The parameter hides the member, so this-> is what keeps the second assignment from being a
// self-assignment.
void TMDNominas::Normalizacion(double BaseNormalizacion, const QString& TipoCotizacion, double& BaseNormalizada)
{
    BaseNormalizada = CotizacionNomina::Normalizacion(BaseNormalizacion, MultiploNormalizacion(TipoCotizacion));
    this->BaseNormalizada = BaseNormalizada;
}

// ------------------------------------------------ additional solidarity

TMDNominas::Tramos TMDNominas::TramosSolidaridad(double E, double C, double Tipo1, double Tipo2, double Tipo3)
{
    return CotizacionNomina::TramosSolidaridad(E, C, Tipo1, Tipo2, Tipo3, DecimalesNomina());
}

namespace {
// Gets the contract class by SQL, which leaves the cursor of Contrato alone. The payslip type is
// read from the current row of Nomina, so LocalizarNomina must have succeeded first. Trimming
// keeps padding from spoiling the comparisons with Aprendizaje and Formacion.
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

// Fills the worker's tranche amounts on the payslip. It compares BaseTotalCotizacion and
// BaseTarifa, which CalcularBasesCotizacion writes, and CalcularLiquido subtracts the amounts from
// net pay, so it belongs between those two.
void TMDNominas::CotizacionAdicionalSolidaridad(int CodigoOperario, int AnoActual, int MesActual,
                                                const QString& TipoNomina)
{
    if (!LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
        return;
    const QString clase = ClaseContratoNomina(Nomina, CodigoOperario, AnoActual, MesActual);
    if (clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion"))
        return;
    BuscaBasesYTipos(Base, AnoActual, MesActual);
    // The total base takes in the leave base as well: 4500 of BaseTotalCotizacion and 300 of
    // BaseBajaCC give e = 4800, which is then measured against BaseTarifa.
    const double e = Campo(Nomina, QStringLiteral("BaseTotalCotizacion")) + Campo(Nomina, QStringLiteral("BaseBajaCC"));
    const double c = Campo(Nomina, QStringLiteral("BaseTarifa"));
    const Tramos t = TramosSolidaridad(e, c, Campo(Base, QStringLiteral("CotAdicSolidaridadTraTr1")),
                                       Campo(Base, QStringLiteral("CotAdicSolidaridadTraTr2")),
                                       Campo(Base, QStringLiteral("CotAdicSolidaridadTraTr3")));
    if (!(e > c))
        return;
    // These are the same decimals that TramosSolidaridad hands on, so the limits tested below and
    // the tranche amounts rest on one rounding.
    const int decimales = DecimalesNomina();
    const double l1 = CotizacionNomina::LimiteSolidaridad1(c, decimales);
    const double l2 = CotizacionNomina::LimiteSolidaridad2(c, decimales);
    Nomina->Edit();
    Nomina->FieldByName(QStringLiteral("ImporteExcesPrimerTramo"))->SetAsFloat(t.Importe1);
    if (e > l1)
        Nomina->FieldByName(QStringLiteral("ImporteExcesSegundoTramo"))->SetAsFloat(t.Importe2);
    if (e > l2)
        Nomina->FieldByName(QStringLiteral("ImporteExcesTercerTramo"))->SetAsFloat(t.Importe3);
    Nomina->Post();
}

// Employer's side of the same calculation, with the Emp rates of the base row. It returns the sum
// of the three tranches and writes nothing to the payslip; a payslip that is not found or an
// excluded contract class gives 0.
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
    // Earnings are the lines not marked NO in ConceptoSalarial, whatever their sign, plus positive
    // lines that are marked. Discounts are the rest, marked and negative, so no line counts in
    // both. Lines of 1000 unmarked, 50 marked and -30 marked give earnings of 1050 and discounts
    // of -30.
    const double devengado = bd::Numero(comun + QStringLiteral("((ISNULL(ConceptoSalarial, '') <> ") +
                                            ValorASQL(QStringLiteral("NO")) + QStringLiteral(") OR (Importe > 0))"),
                                        {TipoNomina});
    const double descuentos = bd::Numero(comun + QStringLiteral("ISNULL(ConceptoSalarial, '') = ") +
                                             ValorASQL(QStringLiteral("NO")) + QStringLiteral(" AND ") +
                                             QStringLiteral("Importe < 0"),
                                         {TipoNomina});
    // The discounts are already negative and so are added, while the deduction columns are
    // subtracted. With earnings of 1050, discounts of -30 and deductions of 200, TotalDeducir
    // becomes -230 and Liquido 820: the total to deduct is stored as a negative figure.
    const QString des = ValorASQL(descuentos, QStringLiteral("Desentrecomillar"));
    const QString devSQL = ValorASQL(devengado, QStringLiteral("Desentrecomillar"));
    const QString deducciones =
        QStringLiteral(" - DeduccionCC - DeduccionATEP - DeduccionHEE - DeduccionHENE - DeduccionIRPF ") +
        QStringLiteral(" - ImporteExcesPrimerTramo - ImporteExcesSegundoTramo - ImporteExcesTercerTramo ");
    // Each deduction column must hold a value, since in SQL a single NULL in the sum makes
    // TotalDeducir and Liquido NULL too. The deductions are read from the stored row, so
    // CalcularTiposEImportes must have posted them before this runs.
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
    // Both results start at 0 so that each way out without a rate leaves a defined value in the
    // caller's variables.
    CuotaIT = 0;
    CuotaIMS = 0;
    // The year decides where the rates come from. Up to 2006 it is the pair of epigraph codes and
    // the occupation is ignored; from 2007 it is the occupation, or the general parameters, and
    // the epigraph codes are ignored.
    if (Ejercicio < 2007) {
        if (ModuloDatos->AbrirEIniciarTablaOK(Epigrafe) &&
            Epigrafe->FindKey({CodigoEpigrafe, CodigoEpigrafeSecundario})) {
            CuotaIT = ImporteCuota(Campo(Epigrafe, QStringLiteral("ILT")), Base);
            CuotaIMS = ImporteCuota(Campo(Epigrafe, QStringLiteral("IMS")), Base);
        } else {
            // The text takes its codes from the current payslip and not from the arguments, so
            // Nomina should stand on the payslip in question for the message to name the right
            // employee.
            MensajeAdvertencia(QStringLiteral("¡No existe el  epigrafe  ") + Texto(Nomina, QStringLiteral("CodigoEpigrafe")) +
                               QStringLiteral("-") + Texto(Nomina, QStringLiteral("CodigoEpigrafeSecundario")) +
                               QStringLiteral(" para el Operario: ") + Texto(Nomina, QStringLiteral("CodigoOperario")));
        }
        return;
    }
    // An empty occupation code falls back to the general rates in the PARANOMI record with key 1.
    const QVariant tipos = CodigoOcupacion.isEmpty()
                               ? ModuloDatos->MirarRegistroSinTabla(QStringLiteral("PARANOMI"), QStringLiteral("1"),
                                                                    QStringLiteral("TipoIT;TipoIMS"))
                               : ModuloDatos->MirarRegistroSinTabla(QStringLiteral("OCUPACION"), CodigoOcupacion,
                                                                    QStringLiteral("TipoIT;TipoIMS"));
    // Two requested fields come back as a list in the order asked for, TipoIT and then TipoIMS.
    // Any other type of result carries no pair of rates, and both quotas stay 0.
    if (tipos.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList l = tipos.toList();
    CuotaIT = ImporteCuota(TextoANumero(l.value(0).toString()), Base);
    CuotaIMS = ImporteCuota(TextoANumero(l.value(1).toString()), Base);
}

// ------------------------------------------------------ rates and amounts

void TMDNominas::CalcularTiposEImportes(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    // An Extra payslip takes fewer steps: no ConstruyeTramos, no rates for apprenticeship,
    // training or Parcial Reducido contracts, and no in-kind, PSV or solidarity deductions. The
    // IRPF at the end is calculated for every type.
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
    // With HContrato closed or empty, these two helpers give empty text and 0. The tests below
    // then take the ordinary path: no exclusion from unemployment, no total reduction and no
    // retirement mark.
    const auto contrato = [this](const char* campo) {
        return HContrato->Active() && !HContrato->IsEmpty() ? Texto(HContrato, QString::fromLatin1(campo)) : QString();
    };
    const auto contratoNum = [this](const char* campo) {
        return HContrato->Active() && !HContrato->IsEmpty() ? Campo(HContrato, QString::fromLatin1(campo)) : 0.0;
    };
    // Edit acts on the current row, so the payslip is located once more after all the lookups and
    // directly before it.
    LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    Nomina->Edit();
    auto f = [this](const char* campo) { return Nomina->FieldByName(QString::fromLatin1(campo)); };
    // Values are stored at the columns' eight decimals: a sum of rates such
    // as 1.55 + 0.2 + 0.1 is not exact in binary, and the row would not be
    // found again by the value read back.
    auto poner = [&f](const char* campo, double valor) { f(campo)->SetAsFloat(RedondearDecimales(valor, 8)); };
    // Reads the row being edited, including values that poner has just put there. Several steps
    // depend on this, so a percentage must be written before the amount that reads it back.
    auto v = [this](const char* campo) { return Campo(Nomina, QString::fromLatin1(campo)); };
    auto b = [this](const char* campo) { return Campo(Base, QString::fromLatin1(campo)); };
    // Takes the base first and the rate second, the reverse of ImporteCuota.
    auto rn = [this](double base, double tipo) { return ImporteCuota(tipo, base); };

    // A SUM without grouping returns one row even when nothing matches, so the test for rows is
    // not enough: two NULLs mean there was no such leave.
    if (!sinSubsidio.rows.isEmpty() && !(sinSubsidio.rows[0].value(0).isNull() && sinSubsidio.rows[0].value(1).isNull())) {
        // This subtracts from the stored value: 1500 with 300 of such leave becomes 1200. The
        // bases must therefore come fresh from CalcularBasesCotizacion before each run, or the
        // same leave would be taken off again.
        poner("BaseTarifaOperario", v("BaseTarifaOperario") - bd::NumeroDe(sinSubsidio.rows[0].value(0)));
        poner("BaseATEPOperario", v("BaseATEPOperario") - bd::NumeroDe(sinSubsidio.rows[0].value(1)));
    }
    // When only the company contributes, the worker's rates and the contribution deductions of all
    // three branches are left out. The PSV, in-kind, solidarity and IRPF steps further down still
    // run.
    const bool soloEmpresa = Texto(Nomina, QStringLiteral("CotExclusivamenteEmpresa")) == QLatin1String("SI");
    const double psvOperario = Campo(Personal, QStringLiteral("TipoPSVOperario"));
    // Uses the percentages on the row, so each branch calls it only after writing PorcentajeHEE
    // and PorcentajeHENE.
    const auto horasExtra = [&] {
        poner("DeduccionHEE", rn(v("BaseHEE"), v("PorcentajeHEE")));
        poner("DeduccionHENE", rn(v("BaseHENE"), v("PorcentajeHENE")));
    };
    if (clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion")) {
        if (!extra) {
            double a = 0;
            if (!soloEmpresa) {
                // These contracts pay fixed amounts taken from the base row rather than a share of
                // a base, hence the zero percentages beside deductions that are not zero.
                poner("PorcentajeCC", 0);
                poner("PorcentajeATEP", 0);
                poner("PorcentajeHEE", b("HEEOperario"));
                poner("PorcentajeHENE", b("HENEOperario"));
                poner("PorcentajePSV", psvOperario);
                // The contract's bonus: its percentage (0 without one) and
                // collective key, of its first line (without an order the
                // server reads the lines in whatever order its plan gives).
                const db::Result bono = bd::Filas(
                    QStringLiteral("SELECT TOP 1 Porcentaje, ClaveColectivo FROM HBONIFIC WHERE CodigoOperario = ") +
                    Texto(Nomina, QStringLiteral("CodigoOperario")) + QStringLiteral(" AND ") +
                    QStringLiteral("NumeroContrato = ") + ValorASQL(Texto(Nomina, QStringLiteral("NumeroContrato"))) +
                    QStringLiteral(" ORDER BY Linea"));
                a = Campo(bono, 0, u"Porcentaje");
                const QString k = Texto(bono, 0, u"ClaveColectivo");
                // The payroll's rounding is read only for a bonus to round.
                const int decimales = a != 0 ? DecimalesNomina() : 0;
                poner("DeduccionCC", CotizacionNomina::CuotaBonificada(b("CCOperarioAprendizaje"), a, decimales));
                if (k != QLatin1String("9928"))
                    poner("DeduccionATEP", b("FogasaOperarioAprendizaje") + b("FPOperarioAprendizaje"));
                // Unemployment is added to what the step before has just written, since a key of
                // 4204 or 4208 is also different from 9928. With 0.20 + 0.10 already there and
                // 2.00 of unemployment, the deduction becomes 2.30.
                if (k == QLatin1String("4204") || k == QLatin1String("4208"))
                    poner("DeduccionATEP", v("DeduccionATEP") + b("DesempOperarioAprendizaje"));
                // Comes after the unemployment share so that the bonus acts on the complete
                // amount.
                if (a != 0)
                    poner("DeduccionATEP", CotizacionNomina::CuotaBonificada(v("DeduccionATEP"), a, decimales));
                horasExtra();
            }
            // Replaces the amounts worked out above when the contract began on 18 June 2010 or
            // later and its bonus is exactly 100. If only the company contributes, no bonus was
            // read, a is still 0 and this does not apply.
            if (Nomina->FieldByName(QStringLiteral("FechaInicioContrato"))->AsDateTime() >= EncodeDate(2010, 6, 18) &&
                a == 100) {
                poner("DeduccionCC", 1.26);
                poner("DeduccionATEP", 0);
            }
        }
    } else if (clase == QLatin1String("Parcial Reducido")) {
        if (!extra && !soloEmpresa) {
            poner("PorcentajeCC", b("CCParcialesOperario"));
            // For this class the percentage holds FOGASA alone, without unemployment or training,
            // as in the matching case of CalculoCuotaDFP.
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
        // Any class without columns of its own has the permanent one's rate.
        const auto desempleo = ColumnasDesempleoContrato(clase);
        const double u = contrato("ExcluidoDesempleo") == QLatin1String("S")
                             ? 0
                             : b(desempleo ? desempleo->operario : "DesempleoOperario");
        const double g = b("FogasaOperario"), p = b("FPOperario");
        // The payslip keeps the sum of the three rates, for example 1.55 + 0.2 + 0.1 = 1.85, but
        // the deduction below receives them one by one.
        poner("PorcentajeATEP", u + g + p);
        const bool reduccionTotal = contratoNum("PorReduccionCCExceptoIT") == 100;
        // A total reduction leaves only the part of the common rate outside CCOperarioExceptoIT:
        // with 4.70 and 4.45, PorcentajeCC ends at 0.25. It must follow the ordinary assignments,
        // because it overwrites them.
        if (reduccionTotal) {
            poner("PorcentajeCC", b("CCOperario") - b("CCOperarioExceptoIT"));
            poner("PorcentajeATEP", 0);
        }
        poner("PorcentajeHEE", b("HEEOperario"));
        poner("PorcentajeHENE", b("HENEOperario"));
        poner("DeduccionCC", rn(v("BaseTarifaOperario"), v("PorcentajeCC")));
        // Under scheme 0163 the deduction is calculated on the common base instead of the accident
        // one.
        const double base = ParametroTexto(QStringLiteral("RegimenSS")) == QLatin1String("0163") ? v("BaseTarifaOperario")
                                                                                                : v("BaseATEPOperario");
        poner("DeduccionATEP", reduccionTotal ? 0 : CotizacionNomina::DeduccionATEP(base, u, g, p, DecimalesNomina()));
        horasExtra();
    }

    if (!extra) {
        // A percentage already on the payslip wins; only a 0 is filled in from the employee's
        // record.
        if (v("PorcentajeEspecie") == 0)
            poner("PorcentajeEspecie", Campo(Personal, QStringLiteral("TipoRetencionEspecie")));
        poner("DeduccionEspecie", rn(v("BaseEspecie"), v("PorcentajeEspecie")));
        poner("PorcentajePSV", psvOperario);
        if (psvOperario != 0) {
            // A PSV deduction already present means the stored BasePSV is kept and only the amount
            // is recalculated. Otherwise the base is derived first, except for Atrasos payslips,
            // which keep theirs.
            if (v("DeduccionPSV") != 0) {
                poner("DeduccionPSV", rn(v("BasePSV"), v("PorcentajePSV")));
            } else {
                if (TipoNomina != QLatin1String("Atrasos")) {
                    // The base leaves out the leave part: BaseTarifa of 1500 less BaseBajaCC of
                    // 200 gives 1300. A BaseRegulacionCC of 50 then raises it to 1350, unless
                    // ClaveSILCON is NO.
                    poner("BasePSV", v("BaseTarifa") - v("BaseBajaCC"));
                    const QString clave = bd::Texto(
                        QStringLiteral("SELECT ClaveColectivo  FROM HBONIFIC   WHERE CodigoOperario = ") +
                        Texto(Nomina, QStringLiteral("CodigoOperario")) + QStringLiteral("  AND NumeroContrato = ") +
                        QString::number(int(contratoNum("NumeroContrato"))) + QStringLiteral(" ORDER BY Linea"));
                    if (ParametroTexto(QStringLiteral("ClaveSILCON")) != QLatin1String("NO"))
                        poner("BasePSV", v("BasePSV") + v("BaseRegulacionCC"));
                    // The contract may have several bonuses: the key of its
                    // first line is the one of the payslip.
                    f("ClaveColectivo")->SetAsString(clave.left(4));
                }
                poner("DeduccionPSV", rn(v("BasePSV"), v("PorcentajePSV")));
            }
        }
        // Only a contract marked for retirement takes the rate from the base row; in other cases
        // the deduction uses the percentage the payslip already has.
        if (contrato("IndicadorJubilacion") == QLatin1String("SI"))
            poner("PorcentajeSolidaridad", b("CuotaSolidaridadOperario"));
        poner("DeduccionSolidaridad", rn(v("BaseTarifaOperario"), v("PorcentajeSolidaridad")));
    }

    poner("PorcentajeIRPF", Campo(Personal, QStringLiteral("TipoIRPF")));
    // Sums the payslip's lines marked for IRPF, so those lines must be complete beforehand. Hidden
    // and eventual lines count here if they are marked, although CalcularLiquido leaves them out.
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

bool TMDNominas::PrepararBases(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                               DatosBasesCotizacion& x)
{
    // The only way to get false, with x left unfilled. On true, Nomina, Personal, HContrato and
    // Base have been positioned for the employee and month, and LeerAjustesBases goes on reading
    // from them.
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
    // F is the share of the working day that remains: a reduction of 25 gives (100 - 25) / 100 =
    // 0.75. With DesactivaRedConceptos set to SI the reduction is ignored and F is 1.
    x.F = ParametroTexto(QStringLiteral("DesactivaRedConceptos")) == QLatin1String("SI")
              ? 1
              : (100 - Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"))) / 100;
    x.Alta = v("DiasDeAlta");
    x.NoRetribuidos = v("DiasNoRetribuidos");
    // D adds the days of leave to the days registered, while P takes the unpaid days off the
    // registered ones. With 20 registered, 8 of illness, 2 of accident and 3 unpaid, D is 30 and P
    // is 17.
    x.D = x.Alta + v("DiasILTEnfermedad") + v("DiasILTAccidente") + v("DiasILTMaternidad");
    x.P = x.Alta - x.NoRetribuidos;
    x.HorasMes = v("HorasMes");
    x.Red = GetValorTexto(QStringLiteral("Reducciones"), Texto(Personal, QStringLiteral("Instrucciones")));
    const int grupo = int(v("GrupoCotizacion"));
    // Maximo and Minimo read the current rows of Base, Personal and HContrato, so they can be
    // called only after the searches above.
    x.Max = Maximo(grupo, x.Tipo);
    x.Min = Minimo(grupo, x.Tipo);
    const TDateTime primero = EncodeDate(AnoActual, MesActual, 1);
    x.TMax = TopeMaximo(CodigoOperario, x.Tipo, primero);
    x.TMin = TopeMinimo(CodigoOperario, x.Tipo, primero);
    double total = v("RemuneracionTotal") + v("ProrrataPE");
    const double retribucion = v("DiasRetribucion");
    // One registered day more than the paid ones adds a day's pay. With 31 and 30 days, a
    // remuneration of 1500 and no PSV, 1500 / 30 = 50 is added. The test against 0 also guards the
    // division, and exactly one unpaid day rules the addition out.
    if (retribucion != 0 && x.Alta == retribucion + 1 && x.NoRetribuidos != 1)
        total += RedondeoNomina((v("RemuneracionTotal") - v("DeduccionPSV")) / retribucion);
    x.W = total;
    return true;
}

// What both computations of the bases add to the chosen ones, read from the
// payslip (and the contract of its code, after TipoContrato found it).
AjustesBases TMDNominas::LeerAjustesBases(const DatosBasesCotizacion& x)
{
    auto v = [this](const char* c) { return Campo(Nomina, QString::fromLatin1(c)); };
    AjustesBases a;
    // Also places Contrato on the payslip's contract, so it has to come before FijoDiscontinuo is
    // read.
    const QString clase = TipoContrato(int(v("CodigoContrato")));
    a.Aprendiz = clase == QLatin1String("Aprendizaje") || clase == QLatin1String("Formacion");
    a.FijoDiscontinuo = Texto(Contrato, QStringLiteral("FijoDiscontinuo")) == QLatin1String("SI");
    a.PorcentajeReduccionJornada = Campo(HContrato, QStringLiteral("PorcentajeReduccionJornad"));
    a.BaseBajaCC = v("BaseBajaCC");
    a.BaseBajaAT = v("BaseBajaAT");
    a.BaseILTMaternidad = v("BaseILTMaternidad");
    a.BaseILTMaternidadParcial = v("BaseILTMaternidadParcial");
    a.BaseRegulacionAT = v("BaseRegulacionAT");
    a.BaseHEE = v("BaseHEE");
    a.BaseHENE = v("BaseHENE");
    a.Clave4230 = Texto(Nomina, QStringLiteral("ClaveColectivo")) == QLatin1String("4230");
    // Rounding of the bases is on by default: an empty or absent-looking value leaves it active,
    // and only SI turns it off.
    a.RedondeoBases = ParametroTexto(QStringLiteral("DesactivaRedondeoBases")) != QLatin1String("SI");
    a.Multiplo = MultiploNormalizacion(x.Tipo);
    a.DecimalesMoneda = DecimalesMoneda();
    return a;
}

void TMDNominas::CalcularBasesCotizacion(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    DatosBasesCotizacion x;
    if (!PrepararBases(CodigoOperario, AnoActual, MesActual, TipoNomina, x))
        return;
    AjustesBases a = LeerAjustesBases(x);
    // LeerAjustesBases does not fill this field, so it is set here before the bases are
    // calculated.
    a.DecimalesNomina = DecimalesNomina();
    const BasesCotizacion r = CotizacionNomina::Bases(x, a);
    BaseNormalizada = r.BaseNormalizada;
    LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    Nomina->Edit();
    const auto poner = [this](const char* c, double y) {
        Nomina->FieldByName(QString::fromLatin1(c))->SetAsFloat(RedondearDecimales(y, 8));
    };
    // The total before limits is stored next to the resulting bases.
    // CotizacionAdicionalSolidaridad later compares it with BaseTarifa to find the excess.
    poner("BaseTotalCotizacion", x.W);
    poner("BaseTarifa", r.BaseTarifa);
    poner("BaseTarifaOperario", r.BaseTarifaOperario);
    poner("BaseATEP", r.BaseATEP);
    poner("BaseATEPOperario", r.BaseATEPOperario);
    Nomina->Post();
}

// Shares the preparation with CalcularBasesCotizacion but writes only the total, the accident
// bases and BaseATNormalizada. BaseTarifa and BaseTarifaOperario keep their values, so it does not
// replace that method.
void TMDNominas::CalcularBaseATNormalizada(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    DatosBasesCotizacion x;
    if (!PrepararBases(CodigoOperario, AnoActual, MesActual, TipoNomina, x))
        return;
    const BaseATNormalizada r = CotizacionNomina::BaseAT(x, LeerAjustesBases(x));
    BaseNormalizada = r.BaseNormalizada;
    LocalizarNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    Nomina->Edit();
    const auto poner = [this](const char* c, double y) {
        Nomina->FieldByName(QString::fromLatin1(c))->SetAsFloat(RedondearDecimales(y, 8));
    };
    poner("BaseTotalCotizacion", x.W);
    poner("BaseATEP", r.BaseATEP);
    poner("BaseATEPOperario", r.BaseATEPOperario);
    poner("BaseATNormalizada", r.BaseATNormalizada);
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
    // Opened before Nomina is touched, so a failure here leaves the payslip table with its index
    // and row intact.
    if (!ModuloDatos->AbrirEIniciarTablaOK(Contrato))
        return;
    Nomina->Close();
    Nomina->SetIndexName(QString());
    // The order of these fields fixes the order of the values in the range key below; changing one
    // means changing the other.
    Nomina->SetIndexFieldNames(QStringLiteral("Ano;Mes;CodigoOperario;TipoNomina"));
    // CodigoContrato does not carry a contract code here but the employee and the payslip type
    // joined by a semicolon. For March 2015, 125;Extra gives the key 2015, 3, 125, Extra. Using
    // one key for both ends limits the range to that payslip.
    const QVariantList clave = {Ejercicio, Mes, TextoAEntero(ExtraerToken(0, CodigoContrato, QStringLiteral(";"))),
                                ExtraerToken(1, CodigoContrato, QStringLiteral(";"))};
    Nomina->SetRange(clave, clave);
    Nomina->Open();
    double e = 0, o = 0;
    auto b = [this](const char* c) { return Campo(Base, QString::fromLatin1(c)); };
    for (Nomina->First(); !Nomina->Eof(); Nomina->Next()) {
        // A payslip with a total reduction and an amount for it has no quota to work out and is
        // passed over, without a warning.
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
        // Parcial Reducido replaces the rates with FOGASA alone. In the other classes FOGASA and
        // training are added to unemployment, except under scheme 0163, which gets neither.
        if (clase == QLatin1String("Parcial Reducido")) {
            e = b("FogasaParcialesEmpresa");
            o = b("FogasaParcialesOperario");
        } else if (ParametroTexto(QStringLiteral("RegimenSS")) != QLatin1String("0163")) {
            e += b("FogasaEmpresa") + b("FPEmpresa");
            o += b("FogasaOperario") + b("FPOperario");
        }
        // The rates are percentages: 5.5 + 0.2 + 0.6 = 6.3 on a base of 1000 gives 1000 * 6.3 /
        // 100 = 63.
        CuotaDFPEmpresa = RedondeoNomina(BaseATEP * e / 100);
        CuotaDFPOperario = RedondeoNomina(BaseATEP * o / 100);
        // Has to follow the percentage calculation because it overwrites it: these contracts have
        // fixed amounts that do not depend on BaseATEP, with unemployment added only for the two
        // keys below.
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
    // Range and index are undone so that other methods find Nomina in its usual order and
    // complete. The table has been closed and reopened, so a caller that was working on a payslip
    // must locate it again.
    Nomina->CancelRange();
    Nomina->Close();
    Nomina->SetIndexFieldNames(QString());
    ModuloDatos->AbrirEIniciarTablaOK(Nomina);
}
