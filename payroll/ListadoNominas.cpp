/*
 * Fills two temporary tables, one with a header row per printed payslip and one with its printed
 * lines, from the stored payslips that pass the listing's filters. Llenar chooses between the
 * ordinary filler, with a header for each payslip, and the arrears filler, with one header per
 * employee that sums several months. Both take a selected row through IncluirNomina,
 * CabeceraNomina, AportacionesNomina and the line builders in that order, because each step reads
 * what the one before left: the employee row in m_personal, then the header, then its contribution
 * amounts. BuscaBasesYTipos2 must have run for the payslip's year and month before the
 * contributions are worked out. Rows gather in memory and EscribirTablas writes them at the end in
 * a single transaction.
 */
#include "payroll/ListadoNominas.h"

#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "components/QZLDatabase.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "payroll/NominasSql.h"
#include "payroll/TMDNominas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <cmath>
#include <optional>

namespace {


// One column of a temporary table. The same entry serves the table's definition and the INSERT, so
// a change here alters both. A longitud above 0 also tells LiteralListado that the value is text,
// to be cut to that length and bound; 0 sends it down the date or number paths.
struct Columna {
    const char* nombre;
    const char* tipo;
    int longitud;
    bool clave;
};

// The header table in its definition's order; the definition numbers Mes
// and TipoNomina both 4, so every later column is numbered one below its place.
const Columna kTemporal[] = {
    {"CampoClasificacion", "ftString", 40, true},
    {"CodigoOperario", "ftInteger", 0, true},
    {"Ano", "ftInteger", 0, true},
    {"Mes", "ftInteger", 0, true},
    {"TipoNomina", "ftString", 10, true},
    {"RazonSocial", "ftString", 100, false},
    {"Domicilio", "ftString", 40, false},
    {"CodigoPostal", "ftString", 20, false},
    {"Poblacion", "ftString", 40, false},
    {"Provincia", "ftString", 40, false},
    {"NumeroAfiliacionEmpresa", "ftString", 12, false},
    {"NIF", "ftString", 9, false},
    {"NumeroCopias", "ftSmallInt", 0, false},
    {"Nombre", "ftString", 40, false},
    {"CodigoCategoria", "ftInteger", 0, false},
    {"NombreCategoria", "ftString", 40, false},
    {"PuestoTrabajo", "ftString", 40, false},
    {"FechaAntiguedad", "ftDateTime", 0, false},
    {"NumeroMatricula", "ftInteger", 0, false},
    {"NumeroAfiliacion", "ftString", 12, false},
    {"GrupoCotizacion", "ftInteger", 0, false},
    {"DNI", "ftString", 15, false},
    {"PeriodoLiquidacion", "ftString", 40, false},
    {"DiasDeAlta", "ftInteger", 0, false},
    {"CodigoEpigrafe", "ftInteger", 0, false},
    {"CodigoEpigrafeSecundario", "ftInteger", 0, false},
    {"RemuneracionTotal", "ftFloat", 0, false},
    {"ProrrataPE", "ftFloat", 0, false},
    {"BaseTotalCotizacion", "ftFloat", 0, false},
    {"BaseTarifa", "ftFloat", 0, false},
    {"BaseHEE", "ftFloat", 0, false},
    {"BaseATEP", "ftFloat", 0, false},
    {"BaseIRPF", "ftFloat", 0, false},
    {"BaseEspecie", "ftFloat", 0, false},
    {"BaseHENE", "ftFloat", 0, false},
    {"TotalDevengado", "ftFloat", 0, false},
    {"TotalDeducir", "ftFloat", 0, false},
    {"Liquido", "ftFloat", 0, false},
    {"FechaNomina", "ftDateTime", 0, false},
    {"CodigoSeccion", "ftString", 6, false},
    {"NombreSeccion", "ftString", 30, false},
    {"NombreEntidad", "ftString", 40, false},
    {"NombreSucursal", "ftString", 40, false},
    {"PoblacionSucursal", "ftString", 40, false},
    {"CodigoEntidad", "ftString", 4, false},
    {"CodigoSucursal", "ftString", 4, false},
    {"DigitosControl", "ftString", 2, false},
    {"NumeroCuenta", "ftString", 10, false},
    {"CodigoOcupacion", "ftString", 2, false},
    {"PorcentajeReduccionJornada", "ftFloat", 0, false},
    {"BaseBajaCC", "ftFloat", 0, false},
    {"PorcentajeCCEmpresa", "ftFloat", 0, false},
    {"PorcentajeDesempleoEmpresa", "ftFloat", 0, false},
    {"PorcentajeFPEmpresa", "ftFloat", 0, false},
    {"PorcentajeFogasaEmpresa", "ftFloat", 0, false},
    {"PorcentajeHEEEmpresa", "ftFloat", 0, false},
    {"PorcentajeHENEEmpresa", "ftFloat", 0, false},
    {"PorcentajePSVEmpresa", "ftFloat", 0, false},
    {"AportacionCCEmpresa", "ftFloat", 0, false},
    {"AportacionDesempleoEmpresa", "ftFloat", 0, false},
    {"AportacionFPEmpresa", "ftFloat", 0, false},
    {"AportacionFogasaEmpresa", "ftFloat", 0, false},
    {"AportacionHEEEmpresa", "ftFloat", 0, false},
    {"AportacionHENEEmpresa", "ftFloat", 0, false},
    {"AportacionPSVEmpresa", "ftFloat", 0, false},
    {"PorcentajeDesempleoOperario", "ftFloat", 0, false},
    {"PorcentajeFPOperario", "ftFloat", 0, false},
    {"PorcentajeFogasaOperario", "ftFloat", 0, false},
    {"BasePSV", "ftFloat", 0, false},
    {"AportacionDesempleoOperario", "ftFloat", 0, false},
    {"AportacionFPOperario", "ftFloat", 0, false},
    {"FechaNominaEnLetras", "ftString", 100, false},
    {"PorcentajeITIMS", "ftFloat", 0, false},
    {"AportacionITIMS", "ftFloat", 0, false},
    {"IncContratoInferior7Dias", "ftFloat", 0, false},
    {"ImporteIncInferior7Dias", "ftFloat", 0, false},
    {"CIF", "ftString", 30, false},
    {"CotizacionAdicionalSolidaridadEmp", "ftFloat", 0, false},
};

// The line table. Positions matter here: AnadirLinea fills its values in this order and
// LlenarLineasAtrasos rewrites positions 8 to 11 (Cantidad, Precio, Devengos, Deducciones) by
// number, so a column inserted before them must be followed in both places.
const Columna kLTemporal[] = {
    {"CampoClasificacion", "ftString", 40, true},
    {"CodigoOperario", "ftInteger", 0, true},
    {"Ano", "ftInteger", 0, true},
    {"Mes", "ftInteger", 0, true},
    {"TipoNomina", "ftString", 10, true},
    {"ConceptoSalarial", "ftString", 2, true},
    {"Linea", "ftSmallint", 0, true},
    {"Descripcion", "ftString", 100, false},
    {"Cantidad", "ftFloat", 0, false},
    {"Precio", "ftFloat", 0, false},
    {"Devengos", "ftFloat", 0, false},
    {"Deducciones", "ftFloat", 0, false},
    {"Totales", "ftFloat", 0, false},
};

// The columns a new header row starts at 0 with.
const char* const kCeros[] = {
    "RemuneracionTotal", "ProrrataPE", "BaseTotalCotizacion", "BaseBajaCC", "BaseTarifa", "BaseATEP", "BaseHEE",
    "BaseHENE", "BaseIRPF", "BaseEspecie", "PorcentajeCCEmpresa", "PorcentajeITIMS", "PorcentajeDesempleoEmpresa",
    "PorcentajeFPEmpresa", "PorcentajeFogasaEmpresa", "PorcentajeHEEEmpresa", "PorcentajeHENEEmpresa",
    "PorcentajePSVEmpresa", "AportacionCCEmpresa", "AportacionITIMS", "AportacionDesempleoEmpresa",
    "AportacionFPEmpresa", "AportacionFogasaEmpresa", "AportacionHEEEmpresa", "AportacionHENEEmpresa",
    "AportacionPSVEmpresa", "PorcentajeDesempleoOperario", "PorcentajeFPOperario", "PorcentajeFogasaOperario",
    "IncContratoInferior7Dias", "ImporteIncInferior7Dias", "CotizacionAdicionalSolidaridadEmp", "TotalDevengado",
    "TotalDeducir", "Liquido"};

// Compared with the Tipo stored in LBONIFIC, so it must match that text character for character.
// It is read through fromUtf8 wherever it is used, because the ñ takes two bytes and a Latin-1
// reading would turn it into two characters and match nothing.
const char kReduccion17[] = "17-Reduccion CC excepto IT Mayores 65 años";

QString Definicion(const QString& primera, const Columna* columnas, int n, const int* numeros)
{
    QStringList lineas{primera};
    QStringList clave;
    for (int i = 0; i < n; ++i) {
        const Columna& c = columnas[i];
        lineas << QStringLiteral("/C/") + QString::number(numeros ? numeros[i] : i + 1) + QLatin1Char('/') +
                      QString::fromUtf8(c.nombre) + QLatin1Char('/') + QString::fromUtf8(c.tipo) + QLatin1Char('/') +
                      QString::number(c.longitud) + QLatin1Char('/') + (c.clave ? QStringLiteral("*") : QString());
        if (c.clave)
            clave << QString::fromUtf8(c.nombre);
    }
    // The key's column names are joined in table order, which is also the order CamposIndiceLineas
    // and CamposMaestroLineas spell out by hand for the lines.
    lineas << QStringLiteral("/I/1/<Primary>/") + clave.join(QLatin1Char(';'));
    return lineas.join(CRLF);
}

// A column that is absent, null or not yet set counts as 0, which is what lets Cabecera::add start
// a sum on a column nobody has written. A value that Qt cannot convert is read as text by
// TextoANumero.
double NumListado(const QHash<QString, QVariant>& h, const QString& c)
{
    const QVariant v = h.value(c);
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : TextoANumero(v.toString());
}

QString TxtListado(const QHash<QString, QVariant>& h, const QString& c) { return h.value(c).toString(); }

// An answer of exactly one row and one column that holds 100.
bool EsCien(const db::Result& r)
{
    // Two bonus lines of 100 each do not pass, since exactly one row is required; nor does an
    // empty answer.
    return r.rows.size() == 1 && r.columns.size() == 1 && !r.rows[0].value(0).isNull() &&
           bd::NumeroDe(r.rows[0].value(0)) == 100;
}

// A row of an answer as column -> value.
QHash<QString, QVariant> FilaListado(const db::Result& r, int fila)
{
    // The row must exist: callers test for an empty answer or loop within the row count first. If
    // an answer repeats a column name, the last one stays.
    QHash<QString, QVariant> h;
    h.reserve(r.columns.size());
    for (int i = 0; i < r.columns.size(); ++i)
        h.insert(r.columns[i].name, r.rows[fila].value(i));
    return h;
}

// Rounds halves away from zero, working on the absolute value and putting the sign back: 2.5 gives
// 3 and -2.5 gives -3. A plain floor of v + 0.5 would give -2 for the second.
int Redondo(double v) { return int(std::floor(std::fabs(v) + 0.5)) * (v < 0 ? -1 : 1); }

}  // namespace

// A payslip as read from NOMINA: v keeps the whole row, while the four named fields repeat its key
// for building conditions. Tipo is kept complete here, although the header cuts it to ten
// characters.
struct TListadoNominas::Nomina {
    QHash<QString, QVariant> v;
    int Operario = 0, Ano = 0, Mes = 0;
    QString Tipo;
    double n(const char* c) const { return NumListado(v, QString::fromLatin1(c)); }
    QString t(const char* c) const { return TxtListado(v, QString::fromLatin1(c)); }
};

// A header row under construction. v holds the columns that will be inserted, and a column missing
// from it is left out of the INSERT. The loose sums below v are not columns: the arrears filler
// gathers deductions in them across months and turns them into summary lines at the end.
struct TListadoNominas::Cabecera {
    QString K;
    int Operario = 0, Ano = 0, Mes = 0;
    QString Tipo;
    QHash<QString, QVariant> v;
    QString TipoContrato;
    // Arrears: the running sums of the employee.
    double Devengado = 0, Deducido = 0;
    double CC = 0, HEE = 0, HENE = 0, PSV = 0, IRPF = 0, Especie = 0, Tramos = 0, Solidaridad = 0;
    double n(const char* c) const { return NumListado(v, QString::fromLatin1(c)); }
    // Adds to whatever the column holds, starting from 0 if unset. Amounts go through here so that
    // several arrears months pile up on one header, whereas percentages use set, where the last
    // payslip read replaces the one before.
    void add(const char* c, double x) { v[QString::fromLatin1(c)] = n(c) + x; }
    void set(const char* c, const QVariant& x) { v[QString::fromLatin1(c)] = x; }
    QString clave() const
    {
        // The character 1 between the parts keeps different keys apart: employee 1 with year 12
        // and employee 11 with year 2 would both read 112 without it. The result indexes the
        // headers, the used line numbers and, with a suffix, the line descriptions.
        return K + QChar(1) + QString::number(Operario) + QChar(1) + QString::number(Ano) + QChar(1) +
               QString::number(Mes) + QChar(1) + Tipo;
    }
};

struct TListadoNominas::LineaTemporal {
    QVariantList valores;  // in the columns' order
};

TListadoNominas::TListadoNominas(const FiltrosListadoNominas& Filtros, TQZLTable& Temporal, TQZLTable& LTemporal,
                                 QObject* Owner)
    : f(Filtros), m_temporal(Temporal), m_ltemporal(LTemporal), m_owner(Owner)
{
}

TListadoNominas::~TListadoNominas() = default;

QString TListadoNominas::DefinicionTemporal()
{
    constexpr int n = int(std::size(kTemporal));
    int numeros[n];
    // Indexes 0 to 3 become 1 to 4 and the rest keep their index, so Mes at index 3 and TipoNomina
    // at index 4 both come out as 4, and RazonSocial at index 5 as 5.
    for (int i = 0; i < n; ++i)
        numeros[i] = i < 4 ? i + 1 : i;
    return Definicion(QStringLiteral("Tabla Temporal"), kTemporal, n, numeros);
}

QString TListadoNominas::DefinicionTemporalLineas()
{
    return Definicion(QStringLiteral("Tabla Temporal 2"), kLTemporal, int(std::size(kLTemporal)), nullptr);
}

QString TListadoNominas::CamposIndiceLineas()
{
    // The key columns of kLTemporal in the same order. The first five tie a line to its header,
    // and the last two set the print order inside it: group "1" before group "2", then by number.
    return QStringLiteral("CampoClasificacion;CodigoOperario;Ano;Mes;TipoNomina;ConceptoSalarial;Linea");
}

QString TListadoNominas::CamposMaestroLineas()
{
    // The five columns shared by both tables, which must stay the leading part of the index above
    // for the lines to be found by header.
    return QStringLiteral("CampoClasificacion;CodigoOperario;Ano;Mes;TipoNomina");
}

// ----------------------------------------------------------------- selection

QString TListadoNominas::SentenciaNominas() const
{
    // Both branches begin with the employee and contribution group ranges. Section, work centre,
    // form of issue and access rights are not in the statement; IncluirNomina checks those row by
    // row.
    const QString O = CondicionRangoSQL(QStringLiteral("CodigoOperario"), f.DesdeOperario, f.HastaOperario,
                                        QStringLiteral("ftInteger"));
    const QString G = CondicionRangoSQL(QStringLiteral("GrupoCotizacion"), f.DesdeGrupoCotizacion,
                                        f.HastaGrupoCotizacion, QStringLiteral("ftInteger"));
    const QString P = O + QStringLiteral(" AND ") + G + QStringLiteral(" AND ");
    const TDateTime desde = TextoAFechaHora(f.DesdeFecha), hasta = TextoAFechaHora(f.HastaFecha);
    // One settlement type among the chosen ones is enough to take this branch, and then
    // settlements alone are listed. They are placed in the period by NominaFiniquitada, the month
    // they settle, and not by the payslip's own Ano and Mes. Its text carries the year in
    // characters 1 to 4 and the month in 6 and 7.
    if (f.TiposNomina.contains(QStringLiteral("Finiquito"))) {
        const QString anoDesde = AnoDeFechaTexto(desde), anoHasta = AnoDeFechaTexto(hasta);
        // The month is padded to two digits because it is joined and compared as text further
        // down: without the zero, February after 2024 would give 20242 instead of 202402.
        const QString mesDesde = FormatFloat(QStringLiteral("00"), MesDeFecha(desde));
        const QString mesHasta = FormatFloat(QStringLiteral("00"), MesDeFecha(hasta));
        QString periodo;
        if (anoDesde == anoHasta) {
            periodo = QStringLiteral("(SUBSTRING(NominaFiniquitada, 1, 4) >= ") + anoDesde + QStringLiteral(") AND ") +
                      QStringLiteral("(SUBSTRING(NominaFiniquitada, 1, 4) <= ") + anoHasta + QStringLiteral(") AND ") +
                      QStringLiteral("(SUBSTRING(NominaFiniquitada, 6, 2) >= ") + mesDesde + QStringLiteral(") AND ") +
                      QStringLiteral("(SUBSTRING(NominaFiniquitada, 6, 2) <= ") + mesHasta + QStringLiteral(") ");
        } else {
            // Across a change of year the months alone would exclude each
            // other: the settled month is compared as year and month together.
            const QString mes = QStringLiteral("SUBSTRING(NominaFiniquitada, 1, 4) + SUBSTRING(NominaFiniquitada, 6, 2)");
            // From November 2023 to February 2024 the bounds are 202311 and 202402, so 202312 and
            // 202401 both fall inside. Text comparison agrees with date order here because both
            // sides have six digits.
            periodo = QStringLiteral("(") + mes + QStringLiteral(" >= ") + ValorASQL(anoDesde + mesDesde) +
                      QStringLiteral(") AND (") + mes + QStringLiteral(" <= ") + ValorASQL(anoHasta + mesHasta) +
                      QStringLiteral(") ");
        }
        return QStringLiteral("SELECT * FROM NOMINA WHERE ") + P + QStringLiteral("(SUBSTRING(TipoNomina, 1, 9) = ") +
               ValorASQL(QStringLiteral("Finiquito")) + QStringLiteral(") AND  ") + periodo +
               QStringLiteral(" ORDER BY CodigoOperario, Ano, Mes, TipoNomina");
    }
    // Turns Ano and Mes into the first day of that month: 2024 and 3 give 20240301. The fragment
    // leaves its CAST open, and each use below closes it with ") AS DATETIME)", so the two pieces
    // must be changed together.
    const QString X = QStringLiteral(" CAST((CAST(Ano AS CHAR(4))+Right(") + ValorASQL(QStringLiteral("00")) +
                      QStringLiteral(" + Cast(Mes as varchar), 2)+") + ValorASQL(QStringLiteral("01"));
    // Since a payslip stands on day 1, a period starting on the 15th leaves that month out, while
    // one ending on the 15th still takes its last month in.
    const QString F = X + QStringLiteral(") AS DATETIME) >= ") + nominas::FechaSQL(desde) + QStringLiteral(" AND ") +
                      X + QStringLiteral(") AS DATETIME) <= ") + nominas::FechaSQL(hasta) + QStringLiteral(" AND ");
    // The chosen types are matched against the first eight characters of TipoNomina, so a stored
    // type with something added after the eighth character is still found. "Finiquito" has nine
    // characters and is compared on its own in the branch above.
    QStringList L;
    for (const QString& t : f.TiposNomina)
        L << ValorASQL(t);
    return QStringLiteral("SELECT * FROM NOMINA WHERE ") + P +
           CondicionRangoSQL(QStringLiteral("Ano"), AnoDeFechaTexto(desde), AnoDeFechaTexto(hasta),
                             QStringLiteral("ftInteger")) +
           QStringLiteral(" AND ") + F + QStringLiteral("(SUBSTRING(TipoNomina, 1, 8) IN (") +
           L.join(QLatin1Char(',')) + QStringLiteral("))");
}

// The arrears condition without its SELECT. LlenarNominasAtrasos uses it twice: with the listing's
// employee range to find who has arrears, then with one code as both bounds to read that
// employee's payslips. Sharing it keeps period and group filters identical in both reads.
QString TListadoNominas::CondicionAtrasos(const QString& DesdeOperario, const QString& HastaOperario) const
{
    const QString entero = QStringLiteral("ftInteger");
    const TDateTime desde = TextoAFechaHora(f.DesdeFecha), hasta = TextoAFechaHora(f.HastaFecha);
    const QString anoDesde = AnoDeFechaTexto(desde), anoHasta = AnoDeFechaTexto(hasta);
    const QString operario = CondicionRangoSQL(QStringLiteral("CodigoOperario"), DesdeOperario, HastaOperario, entero);
    const QString grupo = CondicionRangoSQL(QStringLiteral("GrupoCotizacion"), f.DesdeGrupoCotizacion,
                                            f.HastaGrupoCotizacion, entero);
    QString S;
    if (anoDesde == anoHasta) {
        S = operario + QStringLiteral(" AND ") + CondicionRangoSQL(QStringLiteral("Ano"), anoDesde, anoHasta, entero) +
            QStringLiteral(" AND ") + grupo + QStringLiteral(" AND ") +
            CondicionRangoSQL(QStringLiteral("Mes"), MesDeFechaTexto(desde), MesDeFechaTexto(hasta), entero);
    } else {
        // Across years the month bounds would apply to every year: the
        // period is bounded as year × 100 + month.
        const QString mes = QStringLiteral("(Ano * 100 + Mes)");
        // For November 2023 to February 2024 the bounds are 2023 * 100 + 11 = 202311 and 202402.
        // The month is always below 100, so the order of these numbers is the order of the months.
        // The range on Ano is implied by them and narrows the search by a plain column.
        S = operario + QStringLiteral(" AND ") + CondicionRangoSQL(QStringLiteral("Ano"), anoDesde, anoHasta, entero) +
            QStringLiteral(" AND ") + grupo + QStringLiteral(" AND (") + mes + QStringLiteral(" >= ") +
            QString::number(AnoDeFecha(desde) * 100 + MesDeFecha(desde)) + QStringLiteral(" AND ") + mes +
            QStringLiteral(" <= ") + QString::number(AnoDeFecha(hasta) * 100 + MesDeFecha(hasta)) +
            QStringLiteral(")");
    }
    return S + QStringLiteral(" AND ") + QStringLiteral("(TipoNomina = ") + ValorASQL(QStringLiteral("Atrasos")) +
           QStringLiteral(")");
}

// Decides whether an employee's payslip is listed and, when the employee row is found, leaves it
// in m_personal. Clasificacion and CabeceraNomina read that row, so this must be called for the
// same employee just before them. A row rejected by a later filter also replaces the previous one.
bool TListadoNominas::IncluirNomina(int CodigoOperario, const QString& TipoEmision)
{
    // An employee with no instruction counts as "Normal", and "Ambas" satisfies either kind of
    // listing. A text outside these matches neither flag and leaves the payslip out.
    const bool normal = TipoEmision == QLatin1String("Normal") || TipoEmision == QLatin1String("Ambas") ||
                        TipoEmision.isEmpty();
    const bool email = TipoEmision == QLatin1String("E-Mail") || TipoEmision == QLatin1String("Ambas");
    if (!((f.EmisionNormal && normal) || (f.EmisionEMail && email)))
        return false;
    const db::Result q =
        bd::Filas(QStringLiteral("SELECT * FROM PERSONAL WHERE CodigoOperario = ") + QString::number(CodigoOperario));
    if (q.rows.isEmpty())
        return false;
    m_personal = FilaListado(q, 0);
    const int centro = int(NumListado(m_personal, QStringLiteral("CentroTrabajo")));
    if (centro < TextoAEntero(f.DesdeCentroTrabajo) || centro > TextoAEntero(f.HastaCentroTrabajo))
        return false;
    // Sections are compared as text, capitals before small letters, so "10" comes before "9" and a
    // range of numeric codes works as expected when the codes have equal length.
    const QString seccion = TxtListado(m_personal, QStringLiteral("CodigoSeccion"));
    if (QString::compare(seccion, f.DesdeSeccion, Qt::CaseSensitive) < 0 ||
        QString::compare(seccion, f.HastaSeccion, Qt::CaseSensitive) > 0)
        return false;
    if (MDNominas && !MDNominas->AccesoAutorizado(f.CodigoUsuario, CodigoOperario, QString()))
        return false;
    // Counted and announced after the last filter, so the progress text names employees that are
    // really listed.
    ++m_incluidas;
    if (Estado)
        Estado(QStringLiteral("Imprimiendo Operario ... ") + QString::number(CodigoOperario) + QStringLiteral(" - ") +
               TxtListado(m_personal, QStringLiteral("Nombre")));
    return true;
}

QString TListadoNominas::Clasificacion() const
{
    // The first column of both keys. By name it sorts the listing alphabetically, cut to the
    // column's 40 characters so that key and stored text agree. Otherwise, or when the employee
    // has no name, the fixed "X" makes the column equal for those rows and the employee code
    // decides the order.
    const QString nombre = TxtListado(m_personal, QStringLiteral("Nombre"));
    return f.ListarPorNombre && !nombre.isEmpty() ? nombre.left(40) : QStringLiteral("X");
}

// ------------------------------------------------------------------- headers

TListadoNominas::Cabecera& TListadoNominas::CabeceraNomina(const Nomina& n, int Ano, int Mes,
                                                          const QString& TipoContrato, bool Atrasos)
{
    // Returns the header with this key, creating it the first time. The fields of the key are
    // filled before the search because clave() is built from them, and Tipo is cut to its column's
    // ten characters for the same reason. The arrears filler passes 0 for year and month, which
    // makes its months fall on one header.
    auto c = std::make_shared<Cabecera>();
    c->K = Clasificacion();
    c->Operario = n.Operario;
    c->Ano = Ano;
    c->Mes = Mes;
    c->Tipo = n.Tipo.left(10);
    // The object lives behind a shared pointer that m_indice also holds, so the reference given
    // back stays good while other headers are added.
    if (auto e = m_indice.value(c->clave()))
        return *e;
    c->TipoContrato = TipoContrato;
    const QString T = TipoContrato;
    auto& v = c->v;
    v[QStringLiteral("CampoClasificacion")] = c->K;
    v[QStringLiteral("CodigoOperario")] = c->Operario;
    v[QStringLiteral("Ano")] = Ano;
    v[QStringLiteral("Mes")] = Mes;
    v[QStringLiteral("TipoNomina")] = c->Tipo;
    // Without open general parameters the company's columns are left unset and the header is still
    // made. The CIF column of the parameters feeds both CIF and NIF.
    if (ModuloDatos && ModuloDatos->ParamGenerales && ModuloDatos->ParamGenerales->Active()) {
        TDataSet* g = ModuloDatos->ParamGenerales;
        for (auto [destino, origen] : {std::pair{"RazonSocial", "RazonSocial"}, std::pair{"Domicilio", "Direccion"},
                                       std::pair{"CodigoPostal", "CodigoPostal"}, std::pair{"Poblacion", "Poblacion"},
                                       std::pair{"Provincia", "Provincia"}, std::pair{"CIF", "CIF"},
                                       std::pair{"NIF", "CIF"}})
            c->set(destino, nominas::Texto(g, QString::fromLatin1(origen)));
    }
    // Training and reduced part-time contracts are printed under separate company affiliation
    // numbers; the name of the parameter to read is chosen here by contract class.
    QString afiliacion = QStringLiteral("NumeroAfiliacion");
    if (T == QLatin1String("Aprendizaje") || T == QLatin1String("Formacion"))
        afiliacion = QStringLiteral("NAfiliacionAprendizaje");
    else if (T == QLatin1String("Parcial Reducido"))
        afiliacion = QStringLiteral("NAfiliacionParcial");
    if (MDNominas)
        v[QStringLiteral("NumeroAfiliacionEmpresa")] = MDNominas->ParametroTexto(afiliacion);
    // Text that is not a whole number, including an empty field, gives one copy. A typed 0 is a
    // valid number and is kept.
    bool ok = false;
    const int copias = f.NumeroCopias.trimmed().toInt(&ok);
    c->set("NumeroCopias", ok ? copias : 1);
    for (const char* col : {"Nombre", "NumeroAfiliacion", "DNI", "CodigoSeccion"})
        c->set(col, m_personal.value(QString::fromLatin1(col)));
    c->set("CodigoEntidad", m_personal.value(QStringLiteral("CodigoBanco")));
    for (const char* col : {"CodigoSucursal", "DigitosControl", "NumeroCuenta"})
        c->set(col, m_personal.value(QString::fromLatin1(col)));
    // The names of the section, the bank and the category: a look-up that
    // finds nothing, or cannot be read (logged), leaves its columns unset.
    const QString seccion = TxtListado(m_personal, QStringLiteral("CodigoSeccion"));
    // The reads in this method go through IntentarFilas, so a missing master costs a few empty
    // columns on the print and not the whole listing.
    if (const auto r = bd::IntentarFilas(QStringLiteral("SELECT Nombre FROM SECCION WHERE Codigo = ?"), {seccion});
        r && !r->rows.isEmpty())
        c->set("NombreSeccion", bd::TextoDe(r->rows[0].value(0)));
    if (const auto e = bd::IntentarFilas(QStringLiteral("SELECT NombreEntidad, NombreSucursal, Poblacion FROM ENTIDAD WHERE "
                                                        "CodigoEntidad = ? AND CodigoSucursal = ?"),
                                         {TxtListado(m_personal, QStringLiteral("CodigoBanco")),
                                          TxtListado(m_personal, QStringLiteral("CodigoSucursal"))});
        e && !e->rows.isEmpty()) {
        c->set("NombreEntidad", nominas::Texto(*e, 0, u"NombreEntidad"));
        c->set("NombreSucursal", nominas::Texto(*e, 0, u"NombreSucursal"));
        c->set("PoblacionSucursal", nominas::Texto(*e, 0, u"Poblacion"));
    }
    for (const char* col : {"CodigoCategoria", "PuestoTrabajo", "NumeroMatricula", "GrupoCotizacion",
                            "PeriodoLiquidacion", "CodigoEpigrafe", "CodigoEpigrafeSecundario", "CodigoOcupacion"})
        c->set(col, n.v.value(QString::fromLatin1(col)));
    if (const auto r = bd::IntentarFilas(QStringLiteral("SELECT Descripcion FROM CATEGORI WHERE Codigo = ") +
                                         QString::number(int(n.n("CodigoCategoria"))));
        r && !r->rows.isEmpty())
        c->set("NombreCategoria", bd::TextoDe(r->rows[0].value(0)));
    // One printed date column serves two meanings: the parameter FechaImpreso decides whether it
    // carries the start of the contract or the seniority date.
    const bool alta = MDNominas && MDNominas->ParametroTexto(QStringLiteral("FechaImpreso")) ==
                                       QLatin1String("Fecha de Alta");
    c->set("FechaAntiguedad", n.v.value(alta ? QStringLiteral("FechaInicioContrato") : QStringLiteral("FechaAntiguedad")));
    // Each count is rounded before adding, so 10.5 and 4.5 give 11 + 5 = 16 and not 15. For
    // arrears the column stays unset here, because the filler adds the days of every payslip, the
    // first one included, and would otherwise count the first twice.
    if (!Atrasos)
        c->set("DiasDeAlta", Redondo(n.n("DiasDeAlta")) + Redondo(n.n("DiasILTEnfermedad")) +
                                 Redondo(n.n("DiasILTAccidente")) + Redondo(n.n("DiasILTMaternidad")));
    const TDateTime fecha = TextoAFechaHora(f.FechaNomina);
    c->set("FechaNomina", VarFromDateTime(fecha));
    c->set("FechaNominaEnLetras", FechaEnLetras(fecha));
    // Left unset when the contract is not found or cannot be read (logged).
    if (const auto r = bd::IntentarFilas(QStringLiteral("SELECT PorcentajeReduccionJornad FROM HCONTRAT WHERE CodigoOperario = ") +
                                         QString::number(n.Operario) + QStringLiteral(" AND NumeroContrato = ") +
                                         QString::number(int(n.n("NumeroContrato"))));
        r && !r->rows.isEmpty())
        c->set("PorcentajeReduccionJornada", bd::NumeroDe(r->rows[0].value(0)));
    // These columns print 0 when no contribution writes them. In arrears four of them are skipped
    // and stay out of the INSERT unless AportacionesNomina gives them a value. BasePSV is not in
    // the list, so it remains null until a payslip has such a base.
    for (const char* col : kCeros) {
        if (Atrasos && (qstrcmp(col, "PorcentajeITIMS") == 0 || qstrcmp(col, "AportacionITIMS") == 0 ||
                        qstrcmp(col, "IncContratoInferior7Dias") == 0 || qstrcmp(col, "ImporteIncInferior7Dias") == 0))
            continue;
        c->set(col, 0.0);
    }
    // The index is for finding the header again; the pending list keeps the order of creation and
    // is what EscribirTablas writes.
    m_indice.insert(c->clave(), c);
    m_cabecerasPendientes << c;
    return *c;
}

// Steps C0 to C8 of one payslip on its header (arrears: their variant).
void TListadoNominas::AportacionesNomina(Cabecera& c, const Nomina& n, bool Atrasos)
{
    // Adds one payslip's bases and contributions to its header. Rates come from md.Base, so the
    // caller runs BuscaBasesYTipos2 for this year and month first. Amounts are rounded per payslip
    // and then added: at a rate of 20, arrears bases of 1000 and 500 add 200 and 100. Percentages
    // are replaced, so an arrears header shows those of its last payslip.
    TMDNominas& md = *MDNominas;
    const TDataSet* B = md.Base;
    auto b = [B](const char* col) { return nominas::Campo(B, QString::fromLatin1(col)); };
    auto R = [&md](double x) { return md.RedondeoNomina(x); };
    const QString T = c.TipoContrato;
    // The payslip's condition; its type is bound.
    const QString W = QStringLiteral("CodigoOperario = ") + QString::number(n.Operario) + QStringLiteral(" AND ") +
                      QStringLiteral("Ano = ") + QString::number(n.Ano) + QStringLiteral(" AND ") +
                      QStringLiteral("Mes = ") + QString::number(n.Mes) + QStringLiteral(" AND ") +
                      QStringLiteral("TipoNomina = ?");
    // The complete type, not the ten characters of the header, because it is compared with the
    // stored key. W contains one placeholder, so each query built on it passes this list.
    const QVariantList valorTipo = {n.Tipo};

    // Bonus facts of the payslip: the type of its one bonus line (none when
    // it has several), and whether it has a full bonus.
    QString Q1;
    // A full bonus is looked for only on ordinary payslips; in arrears this stays false and the
    // contributions are worked out at their full rates.
    bool bonificacionTotal = false;
    QString intervieneCP;
    if (!Atrasos) {
        const db::Result tipos = bd::Filas(QStringLiteral("SELECT Tipo FROM LBONIFIC WHERE ") + W, valorTipo);
        if (tipos.rows.size() == 1)
            Q1 = bd::TextoDe(tipos.rows[0].value(0));
        const QVariant fi = n.v.value(QStringLiteral("FechaInicioContrato"));
        // A payslip without a contract start counts as day 0, earlier than the limit below, and so
        // gets no full bonus. The limit applies to the start of the contract, not to the month
        // paid.
        const double dias = fi.isNull() ? 0 : VarToDateTime(fi).value();
        if (dias >= EncodeDate(2010, 6, 18).value()) {
            const db::Result Q2 =
                bd::Filas(QStringLiteral("SELECT Porcentaje, IntervieneCC, IntervieneCP FROM LBONIFIC WHERE ") + W +
                              QStringLiteral(" AND ") + QStringLiteral("Porcentaje = 100"),
                          valorTipo);
            if (!Q2.rows.isEmpty()) {
                bonificacionTotal = int(bd::NumeroDe(Q2.rows[0].value(0))) == 100;
                intervieneCP = bd::TextoDe(Q2.rows[0].value(2));
            }
        }
    }

    // C0
    for (const char* col : {"RemuneracionTotal", "ProrrataPE", "BaseTotalCotizacion", "BaseBajaCC", "BaseTarifa"})
        c.add(col, n.n(col));
    // C1
    if (Atrasos || !bonificacionTotal) {
        // Three outcomes: without a full bonus the whole rate applies; with one that is the
        // payslip's single bonus line and is the reduction for older workers, a reduced rate
        // applies; with another full bonus neither branch runs and this payslip adds no
        // common-contingency amount.
        c.set("PorcentajeCCEmpresa", b("CCEmpresa"));
        c.add("AportacionCCEmpresa", R(n.n("BaseTarifa") * b("CCEmpresa") / 100));
    } else if (Q1 == QString::fromUtf8(kReduccion17)) {
        // What remains is the part the reduction does not cover. With illustrative rates of 24, 22
        // and 0.5 the result is 1.5, and a base of 2000 contributes 30.
        const double tipo = b("CCEmpresa") - b("CCEmpresaExceptoIT") - TMDNominas::RecargoEquidadAno(n.Ano).Empresa;
        c.set("PorcentajeCCEmpresa", tipo);
        c.add("AportacionCCEmpresa", R(n.n("BaseTarifa") * tipo / 100));
    }
    // C2
    if (!Atrasos) {
        // The percentage is replaced and the amount added, like the rest; arrears take neither.
        c.set("IncContratoInferior7Dias", n.n("IncContratoInferior7Dias"));
        c.add("ImporteIncInferior7Dias", n.n("ImporteIncInferior7Dias"));
    }
    // C3
    c.add("BaseATEP", n.n("BaseATEP"));
    if (n.n("BaseATEP") != 0) {
        // A missing occupation or parameter row gives no rates, as the
        // payslip's own calculation takes it.
        // An error reading them adds 0 too (logged).
        double it = 0, ims = 0;
        // The rates belong to the occupation when the payslip names one and to the general
        // parameters otherwise. A code made of blanks counts as none.
        const QString codigo = n.t("CodigoOcupacion");
        const auto r = codigo.trimmed().isEmpty()
                           ? bd::IntentarFilas(QStringLiteral("SELECT TipoIT, TipoIMS FROM PARANOMI WHERE IdRegistro = 1"))
                           : bd::IntentarFilas(QStringLiteral("SELECT TipoIT, TipoIMS FROM OCUPACION WHERE Codigo = ?"),
                                               {codigo});
        if (r && !r->rows.isEmpty()) {
            it = bd::NumeroDe(r->rows[0].value(0));
            ims = bd::NumeroDe(r->rows[0].value(1));
        }
        // The print shows both rates as one percentage, but the amount comes from a separate
        // ImporteCuota for each rate. A full bonus that also covers this part (IntervieneCP "SI")
        // drops the amount and leaves the percentage showing.
        c.set("PorcentajeITIMS", it + ims);
        if (Atrasos || !(bonificacionTotal && intervieneCP == QLatin1String("SI")))
            c.add("AportacionITIMS", md.ImporteCuota(it, n.n("BaseATEP")) + md.ImporteCuota(ims, n.n("BaseATEP")));
    }
    // C4. A contract class outside the table takes the permanent contract's
    // rates, as the payslip's deductions do.
    const auto columnas = nominas::ColumnasDesempleoContrato(T).value_or(
        nominas::ColumnasDesempleo{"DesempleoEmpresa", "DesempleoOperario"});
    // In these names the first letter is the concept (u unemployment, p training, f Fogasa) and
    // the second who pays (e employer, o worker). The contract class gives the starting rates, and
    // the blocks that follow override them in turn, so their order matters: a rate set to 0 later
    // wins over an earlier value.
    double ue = b(columnas.empresa), uo = b(columnas.operario);
    double pe = b("FPEmpresa"), po = b("FPOperario"), fe = b("FogasaEmpresa");
    const bool r0163 = md.ParametroTexto(QStringLiteral("RegimenSS")) == QLatin1String("0163");
    const bool aprendiz = T == QLatin1String("Formacion") || T == QLatin1String("Aprendizaje");
    const bool parcial = T == QLatin1String("Parcial Reducido");
    // The worker's side follows the rules of the payslip's deductions, so
    // the printed lines agree with what was deducted.
    QString excluido;
    double reduccionCC = 0;
    if (!aprendiz && !parcial) {
        // The contract's exclusions matter only to classes outside training and reduced part-time.
        // If the contract is not found, both values keep their defaults and change nothing.
        const db::Result r = bd::Filas(QStringLiteral("SELECT ExcluidoDesempleo, PorReduccionCCExceptoIT FROM HCONTRAT "
                                                      "WHERE CodigoOperario = ") +
                                       QString::number(n.Operario) + QStringLiteral(" AND NumeroContrato = ") +
                                       QString::number(int(n.n("NumeroContrato"))));
        if (!r.rows.isEmpty()) {
            excluido = bd::TextoDe(r.rows[0].value(0)).trimmed();
            reduccionCC = bd::NumeroDe(r.rows[0].value(1));
        }
    }
    // Reduced part-time contracts keep a single one of the five rates, Fogasa, and take it from
    // its own column.
    if (parcial) {
        ue = uo = pe = po = 0;
        fe = b("FogasaParcialesEmpresa");
    }
    if (r0163) {
        pe = fe = 0;
        // The worker's training of the other classes is still deducted
        // (on the common-contingency base).
        if (aprendiz || parcial)
            po = 0;
    }
    if (!aprendiz && !parcial) {
        // Exclusion from unemployment removes the worker's share alone; the employer's rate is
        // untouched. A reduction of exactly 100 removes the worker's training share as well.
        if (excluido == QLatin1String("S"))
            uo = 0;
        if (reduccionCC == 100)
            uo = po = 0;
    }
    // Three separate conditions cancel the five rates together: no occupational accident
    // percentage on the payslip, an ordinary payslip of a training contract, whose fixed quotas
    // are set in C5, and exactly one bonus line of 100 for older workers.
    auto ceroTodos = [&] { ue = uo = pe = po = fe = 0; };
    if (n.n("PorcentajeATEP") == 0)
        ceroTodos();
    if (!Atrasos && aprendiz)
        ceroTodos();
    if (!Atrasos && EsCien(bd::Filas(QStringLiteral("SELECT Porcentaje ClaveColectivo FROM LBONIFIC WHERE ") + W +
                                         QStringLiteral(" AND ") + QStringLiteral("Tipo = ") +
                                         ValorASQL(QString::fromUtf8(kReduccion17)),
                                     valorTipo)))
        ceroTodos();
    // Stored even when 0, so that a header shared by several arrears payslips does not keep the
    // rate of an earlier one.
    c.set("PorcentajeDesempleoEmpresa", ue);
    c.set("PorcentajeDesempleoOperario", uo);
    c.set("PorcentajeFPEmpresa", pe);
    c.set("PorcentajeFPOperario", po);
    c.set("PorcentajeFogasaEmpresa", fe);
    c.add("AportacionDesempleoEmpresa", R(n.n("BaseATEP") * ue / 100));
    c.add("AportacionFPEmpresa", R(n.n("BaseATEP") * pe / 100));
    c.add("AportacionFogasaEmpresa", R(n.n("BaseATEP") * fe / 100));
    // The worker's base depends on the regime. LlenarLineasNomina makes the same choice for the
    // text of its lines, so the two must change together or a line would print a base other than
    // the one its amount was taken from.
    const double baseOperario = r0163 ? n.n("BaseTarifaOperario") : n.n("BaseATEPOperario");
    // When the employer pays alone, the worker's amounts are not added and no deduction line comes
    // out for them, although the percentages above remain on the header.
    if (Atrasos || n.t("CotExclusivamenteEmpresa") != QLatin1String("SI")) {
        c.add("AportacionDesempleoOperario", R(baseOperario * uo / 100));
        c.add("AportacionFPOperario", R(baseOperario * po / 100));
    }
    // C5
    if (!Atrasos && (T == QLatin1String("Aprendizaje") ||
                     (T == QLatin1String("Formacion") && n.Tipo != QLatin1String("Extra")))) {
        // Training contracts pay fixed quotas, not a percentage of a base. They are put with set,
        // which replaces what C1 and C3 added before, so this step must come after them. An extra
        // payslip of class "Formacion" is excluded above, and exactly one bonus line of 100 leaves
        // the earlier results standing.
        if (!EsCien(bd::Filas(QStringLiteral("SELECT Porcentaje ClaveColectivo FROM LBONIFIC WHERE ") + W +
                                  QStringLiteral(" AND ") + QStringLiteral("Porcentaje = 100"),
                              valorTipo))) {
            c.set("PorcentajeCCEmpresa", 0.0);
            c.set("PorcentajeITIMS", 0.0);
            c.set("AportacionCCEmpresa", b("CCEmpresaAprendizaje"));
            c.set("AportacionITIMS", b("ILTEmpresaAprendizaje") + b("IMSEmpresaAprendizaje"));
            c.set("AportacionFogasaEmpresa", b("FogasaEmpresaAprendizaje"));
            c.set("AportacionFPEmpresa", b("FPEmpresaAprendizaje"));
            c.set("AportacionFPOperario", b("FPOperarioAprendizaje"));
            // Unemployment is contributed for these three keys only. With another key both amounts
            // keep the 0 that came from the cancelled rates in C4.
            const QString clave = n.t("ClaveColectivo").trimmed();
            if (clave == QLatin1String("4204") || clave == QLatin1String("4208") || clave == QLatin1String("9928")) {
                c.set("AportacionDesempleoEmpresa", b("DesempEmpresaAprendizaje"));
                c.set("AportacionDesempleoOperario", b("DesempOperarioAprendizaje"));
            }
        }
    }
    // C6
    if (n.n("BaseHEE") != 0) {
        c.add("BaseHEE", n.n("BaseHEE"));
        c.set("PorcentajeHEEEmpresa", b("HEEEmpresa"));
        c.add("AportacionHEEEmpresa", R(n.n("BaseHEE") * b("HEEEmpresa") / 100));
    }
    if (n.n("BaseHENE") != 0) {
        c.add("BaseHENE", n.n("BaseHENE"));
        c.set("PorcentajeHENEEmpresa", b("HENEEmpresa"));
        c.add("AportacionHENEEmpresa", R(n.n("BaseHENE") * b("HENEEmpresa") / 100));
    }
    if (n.n("BasePSV") != 0) {
        c.add("BasePSV", n.n("BasePSV"));
        c.set("PorcentajePSVEmpresa", b("PSVEmpresa"));
        c.add("AportacionPSVEmpresa", R(n.n("BasePSV") * b("PSVEmpresa") / 100));
    }
    // C7
    for (const char* col : {"BaseIRPF", "BaseEspecie", "TotalDevengado", "TotalDeducir", "Liquido"})
        c.add(col, n.n(col));
    // C8
    c.add("CotizacionAdicionalSolidaridadEmp", md.CotizacionAdicionalSolidaridadEmpresa(n.Operario, n.Ano, n.Mes, n.Tipo));
}

// --------------------------------------------------------------------- lines

int TListadoNominas::LineaLibre(const Cabecera& c, const QString& ConceptoSalarial, int Propuesta)
{
    // Lines of one printed payslip share its key: a number taken already
    // (arrears of two years, more than 99 lines in a month) moves on past
    // the highest one used, so no line is lost to the key.
    const QString clave = c.clave() + QChar(2) + ConceptoSalarial;
    QSet<int>& usados = m_lineasUsadas[clave];
    int& maxima = m_lineaMaxima[c.clave()];
    int linea = Propuesta;
    if (usados.contains(linea))
        linea = maxima + 1;
    usados.insert(linea);
    maxima = std::max(maxima, linea);
    return linea;
}

void TListadoNominas::AnadirLinea(const Cabecera& c, const QString& ConceptoSalarial, const QString& Descripcion,
                                  const QVariant& Cantidad, const QVariant& Precio, const QVariant& Devengos,
                                  const QVariant& Deducciones, const QVariant& Totales, int Linea)
{
    // A negative Linea asks for automatic numbering from m_contador. The counter moves on by one
    // even when LineaLibre had to choose another number; the next proposal is checked again in any
    // case.
    const int linea = LineaLibre(c, ConceptoSalarial, Linea < 0 ? m_contador : Linea);
    if (Linea < 0)
        ++m_contador;
    LineaTemporal l;
    // The order is that of kLTemporal, and EscribirTablas reads the values back by position.
    l.valores = {c.K, c.Operario, c.Ano, c.Mes, c.Tipo, ConceptoSalarial, linea, Descripcion.left(100),
                 Cantidad, Precio, Devengos, Deducciones, Totales};
    // Remembers where the first line with this description sits in the pending list, for grouped
    // arrears to add to it. The position is taken before the append below, and it holds only while
    // pending lines are neither removed nor reordered.
    const QString porDescripcion = c.clave() + QChar(1) + Descripcion.left(100);
    if (!m_lineaPorDescripcion.contains(porDescripcion))
        m_lineaPorDescripcion.insert(porDescripcion, int(m_lineasPendientes.size()));
    m_lineasPendientes << l;
}

void TListadoNominas::LineaDeduccion(const Cabecera& c, const QString& Descripcion, double Importe, double& Suma,
                                     int Linea)
{
    // A positive amount goes to Deducciones; zero or a negative one goes to Devengos with its
    // sign. Suma takes both as they are: 35 and then -20 leave 15, and the caller prints that
    // total negated.
    AnadirLinea(c, QStringLiteral("2"), Descripcion, QVariant(), QVariant(), Importe > 0 ? QVariant() : QVariant(Importe),
                Importe > 0 ? QVariant(Importe) : QVariant(), QVariant(), Linea);
    Suma += Importe;
}

// The lines of a payslip in their order; its type is bound.
db::Result TListadoNominas::LineasNomina(const Nomina& n)
{
    return bd::Filas(QStringLiteral("SELECT * FROM LNOMINA WHERE CodigoOperario = ") + QString::number(n.Operario) +
                         QStringLiteral(" AND ") + QStringLiteral("Ano = ") + QString::number(n.Ano) +
                         QStringLiteral(" AND ") + QStringLiteral("Mes = ") + QString::number(n.Mes) +
                         QStringLiteral(" AND ") + QStringLiteral("TipoNomina = ?") +
                         QStringLiteral(" ORDER BY CodigoOperario, Ano, Mes, TipoNomina, Linea"),
                     {n.Tipo});
}

// Builds the printed lines of an ordinary payslip: its own concepts, their total, the deductions
// and their total. The header must have been through AportacionesNomina, because the worker's
// unemployment and training amounts are read from it.
void TListadoNominas::LlenarLineasNomina(const Nomina& n, Cabecera& c)
{
    // Numbers start at 301 for March, which leaves 99 numbers before those of April.
    m_contador = n.Mes * 100 + 1;
    const db::Result q = LineasNomina(n);
    double S = 0;
    for (int i = 0; i < q.rows.size(); ++i) {
        // A line of amount 0 is dropped if it has a concept number; one without a number is kept,
        // so text-only lines still print. Lines marked Eventual or Oculto are left out and do not
        // enter the total either.
        const double importe = nominas::Campo(q, i, u"Importe");
        if ((importe == 0 && nominas::Campo(q, i, u"NumeroConcepto") != 0) ||
            nominas::Texto(q, i, u"Eventual") == QLatin1String("SI") || nominas::Texto(q, i, u"Oculto") == QLatin1String("SI"))
            continue;
        const QString salarial = nominas::Texto(q, i, u"ConceptoSalarial");
        // The column follows the sign unless the concept is marked "SI": a marked amount of -50
        // stays in Devengos. The group follows the mark alone, with blank treated as "SI", so an
        // unmarked negative line prints in group 1 but in the Deducciones column.
        const bool deduccion = importe <= 0 && salarial != QLatin1String("SI");
        AnadirLinea(c, salarial == QLatin1String("SI") || salarial.isEmpty() ? QStringLiteral("1") : QStringLiteral("2"),
                    nominas::Texto(q, i, u"Descripcion"), q.value(i, u"Cantidad"), q.value(i, u"Precio"),
                    deduccion ? QVariant() : QVariant(importe), deduccion ? QVariant(importe) : QVariant(), QVariant());
        S += importe;
    }
    // A line without text that carries the sum in Totales. It belongs to group 2, so it sorts
    // after the group 1 concepts, and it is not written when the amounts cancel out.
    if (S != 0)
        AnadirLinea(c, QStringLiteral("2"), QString(), QVariant(), QVariant(), QVariant(), QVariant(), S);

    const QString T = c.TipoContrato;
    const bool aprendiz = T == QLatin1String("Aprendizaje") || T == QLatin1String("Formacion");
    auto pct = [](double x) { return FloatToStr(x); };
    auto fmt = [](double x) { return FormatFloat(QStringLiteral("#,###.##"), x); };
    const bool r0163 = MDNominas->ParametroTexto(QStringLiteral("RegimenSS")) == QLatin1String("0163");
    const double baseOperario = r0163 ? n.n("BaseTarifaOperario") : n.n("BaseATEPOperario");
    double D = 0;
    // Deduction lines take consecutive numbers, so the order of these blocks is the order on
    // paper. Training contracts print the bare concept, since they pay fixed quotas with no rate
    // or base to show.
    if (n.n("DeduccionCC") != 0)
        LineaDeduccion(c,
                       aprendiz ? QStringLiteral("COTIZ.S.SOCIAL. ")
                                : pct(MDNominas->RedondeoNomina(n.n("PorcentajeCC"))) + QStringLiteral("% S/B. SEG.SOC. ") +
                                      fmt(n.n("BaseTarifaOperario")),
                       n.n("DeduccionCC"), D);
    if (c.n("AportacionDesempleoOperario") != 0)
        LineaDeduccion(c,
                       aprendiz ? QStringLiteral(" DESEMPLEO ")
                                : pct(c.n("PorcentajeDesempleoOperario")) + QStringLiteral("% S/B. DESEMPLEO ") +
                                      fmt(baseOperario),
                       c.n("AportacionDesempleoOperario"), D);
    if (c.n("AportacionFPOperario") != 0)
        LineaDeduccion(c,
                       aprendiz ? QStringLiteral("FORM.PROFES. ")
                                : pct(c.n("PorcentajeFPOperario")) + QStringLiteral("% S/B. FORM.PROFES. ") +
                                      fmt(baseOperario),
                       c.n("AportacionFPOperario"), D);
    // With a percentage of 15 the IRPF text is "15% S/B. I.R.P.F. " followed by the base; with 0
    // the text given as cero takes its place before the same base.
    auto conTipo = [&](const char* base, const char* porcentaje, const QString& texto, const QString& cero) {
        return n.n(porcentaje) == 0 ? cero + fmt(n.n(base))
                                    : pct(n.n(porcentaje)) + QStringLiteral("% S/B. ") + texto + fmt(n.n(base));
    };
    // Overtime and IRPF are printed whenever there is a base, so an employee with no retention
    // still sees the 0% line. PSV, payment in kind and solidarity depend on the amount instead.
    if (n.n("BaseHEE") != 0)
        LineaDeduccion(c, conTipo("BaseHEE", "PorcentajeHEE", QStringLiteral("H.E.E. "), QStringLiteral("0% S/B. H.E.E. ")),
                       n.n("DeduccionHEE"), D);
    if (n.n("BaseHENE") != 0)
        LineaDeduccion(c,
                       conTipo("BaseHENE", "PorcentajeHENE", QStringLiteral("H.E.N.E. "),
                               QStringLiteral("0% S/B. H.E.N.E. ")),
                       n.n("DeduccionHENE"), D);
    if (n.n("DeduccionPSV") != 0)
        LineaDeduccion(c, pct(n.n("PorcentajePSV")) + QStringLiteral("% S/B. P.S.V. ") + fmt(n.n("BasePSV")),
                       n.n("DeduccionPSV"), D);
    if (n.n("BaseIRPF") != 0)
        LineaDeduccion(c,
                       conTipo("BaseIRPF", "PorcentajeIRPF", QStringLiteral("I.R.P.F. "),
                               QStringLiteral("0% S/B. I.R.P.F. ")),
                       n.n("DeduccionIRPF"), D);
    if (n.n("DeduccionEspecie") != 0)
        LineaDeduccion(c, conTipo("BaseEspecie", "PorcentajeEspecie", QStringLiteral("Especie "), QStringLiteral("Especie ")),
                       n.n("DeduccionEspecie"), D);
    if (n.n("DeduccionSolidaridad") != 0)
        LineaDeduccion(c,
                       n.n("PorcentajeSolidaridad") == 0
                           ? QStringLiteral("Deduccion Solidaridad ") + fmt(n.n("BaseTarifaOperario"))
                           : pct(n.n("PorcentajeSolidaridad")) + QStringLiteral("% S/B. SOLIDARIDAD ") +
                                 fmt(n.n("BaseTarifaOperario")),
                       n.n("DeduccionSolidaridad"), D);
    // The three brackets are printed as a single line whose text repeats the summed amount, not a
    // base.
    const double E = n.n("ImporteExcesPrimerTramo") + n.n("ImporteExcesSegundoTramo") + n.n("ImporteExcesTercerTramo");
    if (E != 0)
        LineaDeduccion(c, QStringLiteral("Cot.Adicional Solidaridad ") + fmt(E), E, D);
    // The total is negated so that the Totales column adds up to what remains: 1500 earned and
    // -300 deducted leave 1200.
    if (D != 0)
        AnadirLinea(c, QStringLiteral("2"), QString(), QVariant(), QVariant(), QVariant(), QVariant(), -D);
}

// Adds the lines of one arrears payslip to the employee's single header. Ungrouped, each month has
// a heading and its own number range; grouped, equal descriptions are merged into one line and
// numbering continues from the caller's counter. Deductions are not printed here, as the filler
// sums them up after the last month.
void TListadoNominas::LlenarLineasAtrasos(const Nomina& n, Cabecera& c, bool Agrupadas)
{
    const db::Result q = LineasNomina(n);
    if (!Agrupadas) {
        // Two years can both bring a March starting at 301; LineaLibre then moves the later lines
        // past the highest number in use.
        m_contador = n.Mes * 100 + 1;
        AnadirLinea(c, QStringLiteral("1"),
                    QStringLiteral("Atrasos ") + NombreMes(n.Mes) + QStringLiteral(" del ") + QString::number(n.Ano),
                    QVariant(), QVariant(), QVariant(), QVariant(), QVariant());
    }
    for (int i = 0; i < q.rows.size(); ++i) {
        const double importe = nominas::Campo(q, i, u"Importe");
        if ((importe == 0 && nominas::Campo(q, i, u"NumeroConcepto") != 0) ||
            nominas::Texto(q, i, u"Eventual") == QLatin1String("SI") || nominas::Texto(q, i, u"Oculto") == QLatin1String("SI"))
            continue;
        const QString salarial = nominas::Texto(q, i, u"ConceptoSalarial");
        const bool deduccion = importe <= 0 && salarial != QLatin1String("SI");
        const QString descripcion = nominas::Texto(q, i, u"Descripcion");
        // Added before the merge is decided, so the employee's total is the same whether arrears
        // are grouped or not.
        c.Devengado += importe;
        // The description is cut to 100 characters, as AnadirLinea does when it records it; a
        // longer uncut text would not be found. Including the header's key keeps one employee from
        // adding to another's line.
        const int hallada = Agrupadas ? m_lineaPorDescripcion.value(c.clave() + QChar(1) + descripcion.left(100), -1)
                                      : -1;
        if (hallada >= 0) {
            // Positions 8 and 9 are quantity and price, set to 0 because the values of one month
            // no longer explain the merged sum. Positions 10 and 11 are Devengos and Deducciones.
            // An amount of 100 followed by 50 under the same description leaves one line of 150;
            // an empty cell counts as 0.
            QVariantList& v = m_lineasPendientes[hallada].valores;
            v[8] = 0.0;
            v[9] = 0.0;
            QVariant& destino = v[deduccion ? 11 : 10];
            destino = (destino.isValid() && !destino.isNull() ? destino.toDouble() : 0.0) + importe;
            continue;
        }
        AnadirLinea(c, salarial == QLatin1String("SI") || salarial.isEmpty() ? QStringLiteral("1") : QStringLiteral("2"),
                    descripcion, q.value(i, u"Cantidad"), q.value(i, u"Precio"),
                    deduccion ? QVariant() : QVariant(importe), deduccion ? QVariant(importe) : QVariant(), QVariant());
    }
}

namespace {

// A value of a row: texts bound (cut to the column's length), dates and
// numbers written as the program writes them.
QString LiteralListado(const Columna& col, const QVariant& v, QVariantList& valores)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    // The value is appended at the moment its placeholder is returned, which keeps the bound
    // values in the order of the question marks. Cutting to the column's length keeps a long name
    // from exceeding what the column holds.
    if (col.longitud > 0) {
        valores << v.toString().left(col.longitud);
        return QStringLiteral("?");
    }
    if (qstrcmp(col.tipo, "ftDateTime") == 0)
        return ValorASQL(VarFromDateTime(VarToDateTime(v)));
    // A value that is not a number is written as 0. Types other than date and float, such as
    // ftInteger and both spellings of small integer, end in the last line as rounded whole
    // numbers.
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (qstrcmp(col.tipo, "ftFloat") == 0)
        return ValorASQL(ok ? d : 0.0);
    return QString::number(ok ? qint64(std::llround(d)) : 0);
}

// Inserts one row, asking valor for each column by its position. Null values are left out of the
// statement altogether, so names and literals are appended in pairs to stay aligned. Base is the
// database the statement runs in.
void InsertarListado(const QString& tabla, const QString& base, const Columna* columnas, int n,
              const std::function<QVariant(int)>& valor)
{
    QStringList nombres, literales;
    QVariantList valores;
    for (int i = 0; i < n; ++i) {
        const QVariant v = valor(i);
        if (!v.isValid() || v.isNull())
            continue;
        nombres << QString::fromLatin1(columnas[i].nombre);
        literales << LiteralListado(columnas[i], v, valores);
    }
    bd::Ejecutar(QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + nombres.join(QStringLiteral(", ")) +
                     QStringLiteral(") VALUES (") + literales.join(QStringLiteral(", ")) + QStringLiteral(")"),
                 valores, base);
}

}  // namespace

void TListadoNominas::EscribirTablas()
{
    // All the rows of the run or none: a half-written listing is never printed.
    const int cabeceras = m_cabeceras, lineas = m_lineas;
    EnTransaccion(QStringLiteral("Database"), [&] {
        // The counts go back to their values before the block, so running the block again would
        // not count the same rows twice.
        m_cabeceras = cabeceras;
        m_lineas = lineas;
        for (const auto& c : m_cabecerasPendientes) {
            InsertarListado(m_temporal.TableName(), m_temporal.DatabaseName(), kTemporal, int(std::size(kTemporal)),
                     [&](int i) { return c->v.value(QString::fromLatin1(kTemporal[i].nombre)); });
            ++m_cabeceras;
        }
        for (const LineaTemporal& l : m_lineasPendientes) {
            InsertarListado(m_ltemporal.TableName(), m_ltemporal.DatabaseName(), kLTemporal, int(std::size(kLTemporal)),
                     [&](int i) { return l.valores.value(i); });
            ++m_lineas;
        }
    });
    // Reached only if the transaction did not raise; after a failure the pending rows are still in
    // memory. The description index holds positions in the pending lines, so it has to be emptied
    // together with them.
    m_cabecerasPendientes.clear();
    m_lineasPendientes.clear();
    m_lineaPorDescripcion.clear();
    // The rows were inserted by direct statements and not through these table objects, so both are
    // reopened to read them.
    for (TQZLTable* t : {&m_temporal, &m_ltemporal}) {
        t->Close();
        t->Open();
    }
}

// ------------------------------------------------------------------- fillers

void TListadoNominas::Llenar()
{
    // The masters the headers read are made on first use, as a window's
    // tables would be when it opens them: owned, as theirs are, since a
    // table without an owner finds no connection.
    if (ModuloDatos)
        for (const char* nombre : {"SECCION", "ENTIDAD", "CATEGORI", "OCUPACION"}) {
            TQZLTable t(ModuloDatos);
            if (fGENEINIC && fGENEINIC->Database)
                t.SetDatabaseName(fGENEINIC->Database->DatabaseName());
            t.SetTableName(QString::fromLatin1(nombre));
            t.Loaded();
            // Failing to open a master does not stop the listing: the later look-ups on these four
            // tables use IntentarFilas and leave their columns empty or their rates at 0.
            try {
                ModuloDatos->AbrirEIniciarTablaOK(&t);
            } catch (const std::exception&) {
            }
        }
    // If arrears are among the chosen types, they are the only ones listed, since their header
    // covers several months and does not mix with those of single payslips.
    if (f.TiposNomina.contains(QStringLiteral("Atrasos")))
        LlenarNominasAtrasos();
    else
        LlenarNominas();
}

void TListadoNominas::LlenarNominas()
{
    // Read before the tables are emptied, so a selection that raises an error leaves the previous
    // listing in place.
    const db::Result q = bd::Filas(SentenciaNominas());
    m_temporal.EmptyTable();
    m_ltemporal.EmptyTable();
    for (int i = 0; i < q.rows.size(); ++i) {
        // Progreso answers true to stop. The loop ends, but what was gathered so far is still
        // written, so a stopped run gives a shorter listing with complete payslips.
        if (Progreso && Progreso(0))
            break;
        Nomina n;
        n.v = FilaListado(q, i);
        n.Operario = int(n.n("CodigoOperario"));
        n.Ano = int(n.n("Ano"));
        n.Mes = int(n.n("Mes"));
        n.Tipo = n.t("TipoNomina");
        const QString emision = MDNominas->GetValorInstruccionOperario(n.Operario, QStringLiteral("TipoEmisionNomina"));
        if (!IncluirNomina(n.Operario, emision))
            continue;
        // Year and month change from row to row, so the rates are fetched for each payslip. The
        // next calls depend on one another: contract class, header, contributions, and lines that
        // read the header's amounts.
        MDNominas->BuscaBasesYTipos2(n.Ano, n.Mes);
        const QString T = MDNominas->TipoContrato(int(n.n("CodigoContrato")));
        Cabecera& c = CabeceraNomina(n, n.Ano, n.Mes, T, false);
        AportacionesNomina(c, n, false);
        LlenarLineasNomina(n, c);
        if (Estado)
            Estado(QStringLiteral("Calculando Operario ...") + QString::number(n.Operario));
        if (Progreso && Progreso(n.Operario))
            break;
    }
    EscribirTablas();
}

void TListadoNominas::LlenarNominasAtrasos()
{
    // Used here to find employees only. The payslips themselves are read again per employee inside
    // the loop, so that all the months of one person reach the same header.
    const QString S = CondicionAtrasos(f.DesdeOperario, f.HastaOperario);
    const db::Result q2 =
        bd::Filas(QStringLiteral("SELECT * FROM NOMINA WHERE ") + S + QStringLiteral(" ORDER BY CodigoOperario, Ano, Mes, TipoNomina"));
    m_temporal.EmptyTable();
    m_ltemporal.EmptyTable();
    const bool agrupadas = MDNominas->ParametroTexto(QStringLiteral("AgruparAtrasos")) == QLatin1String("SI");
    // Starts with no value so that an employee with code 0 would not be taken for one already
    // done.
    std::optional<int> recordado;
    for (int k = 0; k < q2.rows.size(); ++k) {
        if (Progreso && Progreso(0))
            break;
        const int operario = int(nominas::Campo(q2, k, u"CodigoOperario"));
        const QString emision = MDNominas->GetValorInstruccionOperario(operario, QStringLiteral("TipoEmisionNomina"));
        // An employee with five arrears payslips appears in five rows of q2, and only the first
        // goes on. Remembering just the last code is enough because the rows are ordered by
        // employee.
        if (!IncluirNomina(operario, emision) || recordado == operario)
            continue;
        recordado = operario;
        const QString codigo = QString::number(operario);
        const db::Result q = bd::Filas(QStringLiteral("SELECT * FROM NOMINA WHERE ") + CondicionAtrasos(codigo, codigo) +
                                       QStringLiteral(" ORDER BY CodigoOperario, Ano, Mes, TipoNomina"));
        Cabecera* c = nullptr;
        // The starting number for grouped arrears, whose lines run on through the months.
        // Ungrouped ones replace it with the month's own range.
        m_contador = 1;
        for (int i = 0; i < q.rows.size(); ++i) {
            Nomina n;
            n.v = FilaListado(q, i);
            n.Operario = int(n.n("CodigoOperario"));
            n.Ano = int(n.n("Ano"));
            n.Mes = int(n.n("Mes"));
            n.Tipo = n.t("TipoNomina");
            MDNominas->BuscaBasesYTipos2(n.Ano, n.Mes);
            // The first payslip creates the header, and its contract class holds for the
            // employee's remaining arrears. Year and month 0 mark a header that belongs to no
            // single month.
            if (!c)
                c = &CabeceraNomina(n, 0, 0, MDNominas->TipoContrato(int(n.n("CodigoContrato"))), true);
            c->add("DiasDeAlta", Redondo(n.n("DiasDeAlta")) + Redondo(n.n("DiasILTEnfermedad")) +
                                     Redondo(n.n("DiasILTAccidente")) + Redondo(n.n("DiasILTMaternidad")));
            AportacionesNomina(*c, n, true);
            // These deductions are taken as stored in each payslip. Unemployment and training are
            // missing from the group because AportacionesNomina already sums them on the header.
            c->CC += n.n("DeduccionCC");
            c->HEE += n.n("DeduccionHEE");
            c->HENE += n.n("DeduccionHENE");
            c->PSV += n.n("DeduccionPSV");
            c->IRPF += n.n("DeduccionIRPF");
            c->Especie += n.n("DeduccionEspecie");
            c->Solidaridad += n.n("DeduccionSolidaridad");
            c->Tramos += n.n("ImporteExcesPrimerTramo") + n.n("ImporteExcesSegundoTramo") +
                         n.n("ImporteExcesTercerTramo");
            LlenarLineasAtrasos(n, *c, agrupadas);
        }
        if (!c)
            continue;
        // The summary of the employee's deductions, numbered on.
        if (c->Devengado != 0)
            AnadirLinea(*c, QStringLiteral("2"), QString(), QVariant(), QVariant(), QVariant(), QVariant(), c->Devengado);
        const auto fmt = [](double x) { return FormatFloat(QStringLiteral("#,###.##"), x); };
        // The texts carry no percentage, unlike those of an ordinary payslip, as the months added
        // together may have had different rates.
        const std::pair<QString, double> resumen[] = {
            {QStringLiteral("SEG.SOC. "), c->CC},
            {QStringLiteral("DESEMPLEO "), c->n("AportacionDesempleoOperario")},
            {QStringLiteral("FORM.PROFES. "), c->n("AportacionFPOperario")},
            {QStringLiteral("H.E.E. "), c->HEE},
            {QStringLiteral("H.E.N.E. "), c->HENE},
            {QStringLiteral("P.S.V. "), c->PSV},
            {QStringLiteral("I.R.P.F. "), c->IRPF},
            {QStringLiteral("Especies"), c->Especie},
            // Net pay subtracts it, so the printout shows it.
            {QStringLiteral("SOLIDARIDAD "), c->Solidaridad},
            {QStringLiteral("Cot.Adicional Solidaridad ") + fmt(c->Tramos), c->Tramos},
        };
        // The order of the table is the print order, and concepts with a total of 0 are passed
        // over. LineaDeduccion adds each amount to Deducido, which the closing line prints negated
        // under the earlier total of Devengado.
        for (const auto& [texto, importe] : resumen)
            if (importe != 0)
                LineaDeduccion(*c, texto, importe, c->Deducido);
        if (c->Deducido != 0)
            AnadirLinea(*c, QStringLiteral("2"), QString(), QVariant(), QVariant(), QVariant(), QVariant(), -c->Deducido);
        if (Progreso && Progreso(operario))
            break;
    }
    EscribirTablas();
}
