/*
 * Recalculates the activity, moving activity, points and pay of the bonos of a range of operators
 * and dates, and writes them back with their running totals. Ejecutar loads the bonus tables
 * first, since the lookups depend on them, then hands each operator to CalcularOperario, which
 * wraps CalcularBonos in one transaction. CalcularBonos walks the bonos in date order over
 * m_historia, the operator's whole history, and m_aprima, the positions in it that moving windows
 * may use. Both are rebuilt for each operator, and m_historia takes in each result as it is
 * written, so order matters: a bono builds on the ones before it. The text functions at the top
 * turn what was left out, or paid at 0, into messages for the user.
 */
#include "bonus/CalculoPrimas.h"

#include "bonus/TMDPrimas.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "platform/core/Seam.h"
#include "platform/db/Connection.h"
#include "production/TMDProduccion.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// Compared exactly, case included, with TipoTrabajo; a bono with this text gets a calculated
// activity and points and can enter the moving windows.
const QString kAPrima = QStringLiteral("A Prima");

double numero(const db::Result& r, int fila, int col)
{
    if (col < 0)
        return 0;
    const QVariant& v = r.rows[fila][col];
    return v.isNull() ? 0 : v.toDouble();
}

// Callers look the positions up once, before walking the cursor. The -1 of an absent column is
// accepted by numero, texto and fecha, which then give 0 or an empty text.
int columna(const db::Cursor& c, QStringView nombre)
{
    const QList<db::Column>& cols = c.columns();
    for (int i = 0; i < cols.size(); ++i)
        if (nombre.compare(cols[i].name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

double numero(const db::Cursor& c, int col)
{
    if (col < 0)
        return 0;
    const QVariant v = c.value(col);
    return v.isNull() ? 0 : v.toDouble();
}

QString texto(const db::Cursor& c, int col) { return col < 0 ? QString() : c.value(col).toString(); }

double fecha(const db::Cursor& c, int col)
{
    // A missing date reads as 0, so undated bonos count as sharing one date in the windows by
    // days.
    if (col < 0)
        return 0;
    const QVariant v = c.value(col);
    return v.isNull() ? 0 : TDateTime::fromQDateTime(v.toDateTime()).value();
}

// The savings percentage as the decimal it stands for: the bonus table keeps
// its percentages with 8 decimals, and a savings that is exactly a band's
// (or exactly 0) must not land a hair below it, nor turn negative, through
// the binary arithmetic that computed it.
double AhorroDecimal(long double Ahorro)
{
    // A savings computed as 19.999999999999996 becomes 1999999999.9999996, rounds to 2000000000
    // and comes back as exactly 20, so it reaches a band that starts at 20. One of -0.0000000001
    // rounds to 0 and is not treated as a late bono.
    const long double n = std::round(Ahorro * 100000000.0L);
    // Written as a negated "less than" so that a NaN, for which every such comparison is false,
    // also leaves here unchanged.
    if (!(std::fabs(n) < 9007199254740992.0L))  // beyond 2^53 no decimal is lost
        return double(Ahorro);
    // one correctly rounded division: the double a typed value reads as
    return n == 0 ? 0.0 : double(n) / 100000000.0;
}

// A quotient that fails as the calculation's floating-point division does: a
// zero divisor gives no value at all.
std::optional<long double> dividir(long double a, long double b)
{
    // The callers choose what stands in for the missing value: activity 0 under Bedaux, savings 0
    // under PIC.
    if (b == 0)
        return std::nullopt;
    return a / b;
}

}  // namespace

// Texts are matched exactly and all others fall to a default: PIC for the system, Dias for the
// mode, and true for IniciarActMovilAcumulados unless it is "NO". Three empty texts thus give PIC,
// Dias and true.
ParametrosCalculoPrimas ParametrosCalculoPrimas::Desde(const QString& SistemaPrimas, const QString& ModoCalculoActMovil,
                                                       const QString& IniciarActMovilAcumulados)
{
    ParametrosCalculoPrimas p;
    p.Sistema = SistemaPrimas == QLatin1String("Bedaux") ? SistemaPrimas::Bedaux : SistemaPrimas::PIC;
    p.Modo = ModoCalculoActMovil == QLatin1String("Bonos") ? ModoActividadMovil::Bonos : ModoActividadMovil::Dias;
    p.IniciarActMovilAcumulados = IniciarActMovilAcumulados != QLatin1String("NO");
    return p;
}

ParametrosCalculoPrimas ParametrosCalculoPrimas::DeLaEmpresa()
{
    ParametrosCalculoPrimas p;
    if (MDPrimas) {
        // Desde returns a whole new set of parameters, so it has to come before the single fields
        // are filled in; after them it would wipe them out.
        p = Desde(MDPrimas->ParametrosSistemaPrimas(), MDPrimas->ParametrosModoCalculoActMovil(),
                  MDPrimas->ParametrosIniciarActMovilAcumulados());
        p.NumeroBonosActMovil = MDPrimas->ParametrosNumeroBonosActMovil();
        p.FactorCorrectorAhorro = MDPrimas->ParametrosFactorCorrectorAhorro();
        p.DecimalesActividad = MDPrimas->ParametrosDecimalesActividad();
        p.ActMaxANoControl = MDPrimas->ParametrosActMaxANoControl();
        p.ActMaxParadaImputable = MDPrimas->ParametrosActMaxParadaImputable();
        p.ActMaxParadaNoImputable = MDPrimas->ParametrosActMaxParadaNoImputable();
    }
    if (MDProduccion) {
        // Read now, not when the module opened them: a value set a moment ago
        // (here or on another workstation) counts for this run.
        if (ModuloDatos)
            ModuloDatos->RefrescarTabla(MDProduccion->Parametros);
        p.ActividadMinima = MDProduccion->ParametroNumero(QStringLiteral("ActividadMinima"));
        p.ActividadStandard = MDProduccion->ParametroNumero(QStringLiteral("ActividadStandard"));
    }
    p.DecimalesMoneda = Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase();
    return p;
}

// Names the parameters at 0 that would spoil the formulas of ActividadAPrima. PIC by the hour
// divides by the ratio ActividadMinima / ActividadStandard and needs both; Bedaux multiplies by
// ActividadStandard whatever the unit; PIC by the piece uses neither, so its list is empty. A
// change in those formulas has to be matched here. The names come in a fixed order, which lets
// TextoBonosOmitidos group equal lists by comparing them.
QStringList ParametrosCalculoPrimas::ParametrosProduccionQueFaltan(bool BonoPorHora) const
{
    QStringList faltan;
    if (BonoPorHora && Sistema == SistemaPrimas::PIC && ActividadMinima == 0)
        faltan << QStringLiteral("ActividadMinima");
    if ((BonoPorHora || Sistema == SistemaPrimas::Bedaux) && ActividadStandard == 0)
        faltan << QStringLiteral("ActividadStandard");
    return faltan;
}

// Builds one sentence with a clause for each distinct list of missing parameters. Bonos 5 and 7
// lacking ActividadMinima and bono 9 lacking both give "los bonos 5 y 7 porque falta ..." and,
// after "; ni ", "el bono 9 porque faltan ...". With nothing omitted the text is empty.
QString TextoBonosOmitidos(const std::vector<BonoOmitido>& Omitidos)
{
    // The bonos of each want together, in the order met.
    QList<QPair<QStringList, QStringList>> grupos;
    for (const BonoOmitido& o : Omitidos) {
        qsizetype g = 0;
        // A linear search is enough, as there are very few different lists, and it keeps the
        // groups in order of appearance.
        while (g < grupos.size() && grupos[g].first != o.Faltan)
            ++g;
        if (g == grupos.size())
            grupos.append(qMakePair(o.Faltan, QStringList()));
        grupos[g].second << QString::number(o.NumeroBono);
    }
    // Takes its list by value because takeLast shortens it, and needs at least one element. 1, 2,
    // 3 gives "1, 2 y 3"; a single 4 gives "4".
    auto enumerar = [](QStringList l) {
        const QString ultimo = l.takeLast();
        return l.isEmpty() ? ultimo : l.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo;
    };
    constexpr int kNombrados = 20;
    QStringList frases;
    for (const auto& [faltan, bonos] : grupos) {
        QStringList nombres;
        for (const QString& p : faltan)
            nombres << (p == QLatin1String("ActividadMinima") ? QStringLiteral("la Actividad Mínima")
                        : p == QLatin1String("ActividadStandard") ? QStringLiteral("la Actividad Standard")
                                                                  : p);
        // With 23 bonos the first 20 are named and "otros 3" closes the list as one more element.
        QStringList lista = bonos.mid(0, kNombrados);
        if (bonos.size() > kNombrados)
            lista << QStringLiteral("otros ") + QString::number(bonos.size() - kNombrados);
        frases << (bonos.size() == 1 ? QStringLiteral("el bono ") : QStringLiteral("los bonos ")) + enumerar(lista) +
                      QStringLiteral(" porque falta") + (nombres.size() > 1 ? QStringLiteral("n ") : QStringLiteral(" ")) +
                      enumerar(nombres);
    }
    if (frases.isEmpty())
        return QString();
    return QStringLiteral("¡No se han calculado ") + frases.join(QStringLiteral("; ni ")) +
           QStringLiteral(" de los Parámetros de Dovuzav ir Azozuv (Tablas, Parámetros)! Los demás bonos se han "
                          "calculado.");
}

QString TextoOperariosSinTabla(const std::vector<OperarioSinTabla>& SinTabla)
{
    if (SinTabla.empty())
        return QString();
    constexpr size_t kNombrados = 20;
    QStringList nombrados;
    // The category goes beside each operator because the table is looked up by category, so that
    // is where the user has to add it.
    for (size_t i = 0; i < SinTabla.size() && i < kNombrados; ++i)
        nombrados << QString::number(SinTabla[i].CodigoOperario) + QStringLiteral(" (categoría ") +
                         QString::number(SinTabla[i].CodigoCategoria) + QLatin1Char(')');
    if (SinTabla.size() > kNombrados)
        nombrados << QStringLiteral("otros ") + QString::number(SinTabla.size() - kNombrados);
    // The early return for an empty list guarantees that there is an element to take here.
    const QString ultimo = nombrados.takeLast();
    const QString lista = nombrados.isEmpty() ? ultimo : nombrados.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo;
    return (SinTabla.size() == 1 ? QStringLiteral("El operario ") : QStringLiteral("Los operarios ")) + lista +
           (SinTabla.size() == 1 ? QStringLiteral(" no tiene") : QStringLiteral(" no tienen")) +
           QStringLiteral(" tabla de prima en su categoría: sus bonos se han calculado con importe 0 (Tablas, Maestro de "
                          "Tablas de Prima).");
}

CalculoPrimas::CalculoPrimas(db::Connection& Conexion, const ParametrosCalculoPrimas& Parametros)
    : m_conexion(Conexion), m_par(Parametros)
{
}

// Both ends are included, and a range given backwards simply finds nobody.
QString CalculoPrimas::SentenciaOperarios(int Desde, int Hasta)
{
    return QStringLiteral("SELECT Codigo, CodigoCategoria FROM OPERARIO WHERE Codigo >= ") + QString::number(Desde) +
           QStringLiteral(" AND Codigo <= ") + QString::number(Hasta) + QStringLiteral(" ORDER BY Codigo");
}

// CondicionFecha is finished SQL and goes in as it stands. The order must stay the same as in
// SentenciaHistoria: the first bono found here takes its starting totals from the one before it in
// the history, and the totals then grow in this order. NumeroBono settles bonos of equal date and
// hour.
QString CalculoPrimas::SentenciaBonos(int CodigoOperario, const QString& CondicionFecha)
{
    return QStringLiteral("SELECT * FROM BONO  WHERE CodigoOperario = ") + QString::number(CodigoOperario) +
           QStringLiteral(" AND ") + CondicionFecha + QStringLiteral(" ORDER BY CodigoOperario, Fecha, Hora, NumeroBono");
}

// Carries no date condition because windows and starting totals reach back before the range. Bonos
// after the range are read too, but the windows walk backwards only and do not meet them.
QString CalculoPrimas::SentenciaHistoria(int CodigoOperario)
{
    return QStringLiteral("SELECT * FROM BONO  WHERE CodigoOperario = ") + QString::number(CodigoOperario) +
           QStringLiteral(" ORDER BY CodigoOperario, Fecha, Hora, NumeroBono");
}

// Ordered by Linea because ActividadPorAhorro and ImporteHoraPorActividad search each category's
// rows from last to first.
QString CalculoPrimas::SentenciaTablaPrimas()
{
    return QStringLiteral("SELECT CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora FROM TPRIMA "
                          "ORDER BY CodigoCategoria, Linea");
}

// The eight placeholders are filled by position from the list in CalcularBonos, so a change in the
// order of either must be made in both.
QString CalculoPrimas::SentenciaGrabar()
{
    return QStringLiteral("UPDATE BONO SET Actividad = ?, ActividadMovil = ?, Puntos = ?, PuntosAcumulados = ?, "
                          "Importe = ?, ImporteAcumulado = ?, TiempoAcumulado = ? WHERE NumeroBono = ?");
}

// Searches from the last row back and takes the first whose PorcentajeAhorro does not exceed the
// size of the savings, which is the highest band reached when the rows ascend. With bands 0, 10
// and 20 giving 100, 110 and 120, savings of 15 give 110, and -15 mirrors that to 200 - 110 = 90.
// The call to itself passes 0, so it goes only one level deep.
double CalculoPrimas::ActividadPorAhorro(const std::vector<FilaTPrima>& Tabla, double Ahorro)
{
    double r = 0;
    for (auto it = Tabla.rbegin(); it != Tabla.rend(); ++it) {
        if (it->PorcentajeAhorro <= std::fabs(Ahorro)) {
            r = Ahorro < 0 ? 200 - it->Actividad : it->Actividad;
            break;
        }
    }
    // 0 doubles as "no band found": savings below every band, or a band whose result is 0, take
    // the first row's activity, and an empty table gives 0.
    if (r == 0)
        r = Tabla.empty() ? 0 : Tabla.front().Actividad;
    // A bono slower than planned earns no more than one on time. Mirroring
    // the band around 100 holds that for a table whose band of savings 0 is
    // 100; on one that starts lower (60, say) the mirror would give a few
    // minutes late 140, above every band and at the top pay.
    if (Ahorro < 0)
        r = std::min(r, ActividadPorAhorro(Tabla, 0));
    return r;
}

// The last row whose Actividad is not above the given one sets the hourly pay. With rows 100 and
// 110 paying 8 and 9, activity 115 pays 9 and 105 pays 8, while 95 lies below every row and pays
// 0. An empty table also pays 0.
double CalculoPrimas::ImporteHoraPorActividad(const std::vector<FilaTPrima>& Tabla, double Actividad)
{
    for (auto it = Tabla.rbegin(); it != Tabla.rend(); ++it)
        if (it->Actividad <= Actividad)
            return it->ImporteHora;
    return 0;
}

void CalculoPrimas::CargarTablasPrimas()
{
    // Without clearing, a second run on the same object would append every row again.
    m_tablas.clear();
    const db::Result r = m_conexion.exec(SentenciaTablaPrimas());
    const int cCat = r.columnIndex(u"CodigoCategoria"), cLin = r.columnIndex(u"Linea"),
              cPor = r.columnIndex(u"PorcentajeAhorro"), cAct = r.columnIndex(u"Actividad"),
              cImp = r.columnIndex(u"ImporteHora");
    for (int i = 0; i < r.rows.size(); ++i)
        m_tablas[int(numero(r, i, cCat))].push_back(
            {int(numero(r, i, cLin)), numero(r, i, cPor), numero(r, i, cAct), numero(r, i, cImp)});
}

// Uses find rather than operator[], so asking for an unknown category adds no entry. The shared
// empty vector keeps the returned reference valid in that case; otherwise it points into m_tablas
// and lasts until the tables are loaded again.
const std::vector<FilaTPrima>& CalculoPrimas::Tabla(int CodigoCategoria) const
{
    static const std::vector<FilaTPrima> vacia;
    const auto it = m_tablas.find(CodigoCategoria);
    return it == m_tablas.end() ? vacia : it->second;
}

ResultadoCalculoPrimas CalculoPrimas::Ejecutar(const OpcionesCalculoPrimas& Opciones, ProgresoCalculoPrimas* Progreso)
{
    ResultadoCalculoPrimas resultado;
    // The bonus tables are only read by the run: once is enough.
    CargarTablasPrimas();
    const QString condicion =
        CondicionRangoSQL(QStringLiteral("Fecha"), Opciones.DesdeFecha, Opciones.HastaFecha, QStringLiteral("ftDateTime"));
    const db::Result operarios = m_conexion.exec(SentenciaOperarios(Opciones.DesdeOperario, Opciones.HastaOperario));
    const int cCod = operarios.columnIndex(u"Codigo"), cCat = operarios.columnIndex(u"CodigoCategoria");
    const int total = int(operarios.rows.size());
    for (int i = 0; i < total; ++i) {
        // Asked only between operators, so one already begun is finished and his bonos are not
        // left half recalculated by a cancellation.
        if (Progreso && Progreso->Cancelado()) {
            resultado.Cancelado = true;
            break;
        }
        const int codigo = int(numero(operarios, i, cCod));
        if (Progreso)
            Progreso->Operario(codigo, i, total);
        CalcularOperario(codigo, int(numero(operarios, i, cCat)), condicion, Opciones.InicializarAcumulados, resultado,
                         Progreso);
    }
    // Only releases the last operator's data; CalcularBonos clears both lists itself before
    // filling them.
    m_historia.clear();
    m_aprima.clear();
    return resultado;
}

// Compares planned with actual time. For "P/Hora", TiempoPrevisto works as a rate that divides
// Cantidad; otherwise it is the time of one piece, or of the whole job when Cantidad is 0. Bedaux
// scales the ratio by ActividadStandard; PIC turns it into a savings percentage and looks up its
// band.
double CalculoPrimas::ActividadAPrima(const BonoHistoria& b, const std::vector<FilaTPrima>& tabla) const
{
    const bool porHora = b.UnidadTiempo == QLatin1String("P/Hora");
    if (m_par.Sistema == SistemaPrimas::Bedaux) {
        std::optional<long double> r;
        if (porHora) {
            // 100 pieces at 50 an hour should take 2 hours; done in 1.6 the ratio is 1.25, and
            // with a standard of 100 the activity is 125.
            if (const auto q = dividir(b.Cantidad, b.TiempoPrevisto))
                r = dividir(*q, b.Tiempo);
        } else if (b.Cantidad != 0) {
            r = dividir((long double)b.TiempoPrevisto * b.Cantidad, b.Tiempo);
        } else {
            r = dividir(b.TiempoPrevisto, b.Tiempo);
        }
        if (!r)
            return 0;
        return double(m_par.ActividadStandard * (long double)ValorFinito(double(*r), 0));
    }
    const long double f = m_par.FactorCorrectorAhorro;
    std::optional<long double> esperadas;
    if (porHora) {
        // The ratio lowers the expected rate. With minimum 75, standard 100 and factor 1, a rate
        // of 50 becomes 37.5, so 75 pieces are expected to take 2 hours.
        if (const auto minStd = dividir(m_par.ActividadMinima, m_par.ActividadStandard))
            esperadas = dividir(f * b.Cantidad, *minStd * b.TiempoPrevisto);
    } else if (b.Cantidad != 0) {
        esperadas = (long double)b.Cantidad * f * b.TiempoPrevisto;
    } else {
        esperadas = f * b.TiempoPrevisto;
    }
    // Stays 0 when a divisor is 0, for instance a bono with no time, which then gets the activity
    // of the band for savings 0.
    double ahorro = 0;
    // Savings are measured against the time worked, not the planned time: 2 hours expected and 1.6
    // worked give 0.4 / 1.6, that is 25 percent.
    if (esperadas)
        if (const auto s = dividir(*esperadas - b.Tiempo, b.Tiempo))
            ahorro = AhorroDecimal((long double)ValorFinito(double(*s), 0) * 100);
    return ActividadPorAhorro(tabla, ahorro);
}

// Gathers the operator's outcome in a local result and adds it to the run's only once the
// transaction has held, so work that was undone is not counted. An exception is kept aside inside
// the transaction and thrown again at the end.
void CalculoPrimas::CalcularOperario(int Codigo, int Categoria, const QString& CondicionFecha, bool Inicializar,
                                     ResultadoCalculoPrimas& Resultado, ProgresoCalculoPrimas* Progreso)
{
    ResultadoOperario hecho;
    std::exception_ptr fallo;
    // The operator is read inside his transaction, so that a unit begun again
    // (another writer held the database) starts from what is stored.
    const bool guardado = EnTransaccion(m_conexion, [&] {
        // Both are reset on every start of the unit; otherwise a repeated one would count its
        // bonos twice or report an old failure.
        hecho = {};
        fallo = nullptr;
        try {
            CalcularBonos(Codigo, Categoria, CondicionFecha, Inicializar, hecho);
        } catch (...) {
            // The bonos written until here keep their new values.
            fallo = std::current_exception();
        }
        // True even after a failure, because the bonos written before it are to be kept.
        return true;
    });
    if (!guardado) {
        // The transaction was spoilt: none of the operator's bonos stayed.
        if (fallo)
            std::rethrow_exception(fallo);
        throw std::runtime_error("¡No ha sido posible grabar el registro!");
    }
    if (hecho.ConBonos)
        ++Resultado.Operarios;
    Resultado.BonosGrabados += hecho.Grabados;
    // An operator with no bono written is not listed, as the message says that his bonos were
    // calculated at 0.
    if (hecho.SinTabla && hecho.Grabados > 0)
        Resultado.SinTablaPrima.push_back({Codigo, Categoria});
    Resultado.Errores += int(hecho.Errores.size());
    Resultado.Omitidos.insert(Resultado.Omitidos.end(), hecho.Omitidos.begin(), hecho.Omitidos.end());
    // Errors are reported after the transaction has ended and before a kept exception goes on, so
    // the user still hears of them.
    if (Progreso)
        for (const ErrorBono& e : hecho.Errores)
            Progreso->ErrorGrabando(e.NumeroBono, e.Error);
    if (fallo)
        std::rethrow_exception(fallo);
}

// Reads the range's bono numbers and then the whole history, and goes through the numbers in
// order: starting totals, window, activity, pay, write. It expects the bonus tables to be loaded
// and a transaction to be running, since the handling of a refused bono depends on one.
void CalculoPrimas::CalcularBonos(int Codigo, int Categoria, const QString& CondicionFecha, bool Inicializar,
                                  ResultadoOperario& Resultado)
{
    // Only the columns the calculation uses are read off the rows.
    std::vector<int> bonos;
    {
        const std::unique_ptr<db::Cursor> r = m_conexion.query(SentenciaBonos(Codigo, CondicionFecha));
        const int cNum = columna(*r, u"NumeroBono");
        while (r->next())
            bonos.push_back(int(numero(*r, cNum)));
    }
    // Leaves ConBonos false, so an operator with nothing in the range is not counted.
    if (bonos.empty())
        return;
    Resultado.ConBonos = true;
    // What the range's "A Prima" bonos want and the company leaves at 0, by
    // their unit (usually nothing, and then no bono is looked up).
    const bool faltaPorHora = !m_par.ParametrosProduccionQueFaltan(true).isEmpty();
    // By the piece this is false under PIC; under Bedaux both flags depend on ActividadStandard
    // alone.
    const bool faltaPorPieza = !m_par.ParametrosProduccionQueFaltan(false).isEmpty();
    std::unordered_set<int> delRango;
    if (faltaPorHora || faltaPorPieza)
        delRango.insert(bonos.begin(), bonos.end());
    m_historia.clear();
    m_aprima.clear();
    std::unordered_map<int, int> posicion;
    {
        const std::unique_ptr<db::Cursor> h = m_conexion.query(SentenciaHistoria(Codigo));
        const int cNum = columna(*h, u"NumeroBono"), cTipo = columna(*h, u"TipoTrabajo"),
                  cUd = columna(*h, u"UnidadTiempo"), cFecha = columna(*h, u"Fecha"),
                  cPrev = columna(*h, u"TiempoPrevisto"), cTiempo = columna(*h, u"Tiempo"),
                  cCant = columna(*h, u"Cantidad"), cAct = columna(*h, u"Actividad"),
                  cPun = columna(*h, u"Puntos"), cPunAc = columna(*h, u"PuntosAcumulados"),
                  cImpAc = columna(*h, u"ImporteAcumulado"), cTieAc = columna(*h, u"TiempoAcumulado");
        while (h->next()) {
            const int i = int(m_historia.size());
            BonoHistoria& b = m_historia.emplace_back();
            b.NumeroBono = int(numero(*h, cNum));
            b.TipoTrabajo = texto(*h, cTipo);
            b.APrima = b.TipoTrabajo == kAPrima;
            b.UnidadTiempo = texto(*h, cUd);
            b.Fecha = fecha(*h, cFecha);
            b.TiempoPrevisto = numero(*h, cPrev);
            b.Tiempo = numero(*h, cTiempo);
            b.Cantidad = numero(*h, cCant);
            b.Actividad = numero(*h, cAct);
            b.Puntos = numero(*h, cPun);
            b.PuntosAcumulados = numero(*h, cPunAc);
            b.ImporteAcumulado = numero(*h, cImpAc);
            b.TiempoAcumulado = numero(*h, cTieAc);
            // Set before the bono itself may be added, so it is the number of window bonos ahead
            // of it. For one that is added it is its own place in m_aprima; for any other, the
            // place of the next. "A Prima", another type, "A Prima" get 0, 1 and 1.
            b.PosicionAPrima = int(m_aprima.size());
            // A bono of the range the run cannot calculate stays out of the
            // windows; one before the range counts with what it has stored.
            b.Omitido = b.APrima && (b.UnidadTiempo == QLatin1String("P/Hora") ? faltaPorHora : faltaPorPieza) &&
                        delRango.count(b.NumeroBono);
            if (b.APrima && !b.Omitido)
                m_aprima.push_back(i);
            posicion.emplace(b.NumeroBono, i);
        }
    }
    const std::vector<FilaTPrima>& tabla = Tabla(Categoria);
    Resultado.SinTabla = tabla.empty();
    Totales acumulado;
    bool primero = true;
    // The bono's place among the operator's bonos of the run (those left
    // out do not count).
    int contador = 0;
    for (const int numeroBono : bonos) {
        const auto encontrado = posicion.find(numeroBono);
        if (encontrado != posicion.end() && m_historia[encontrado->second].Omitido) {
            const BonoHistoria& b = m_historia[encontrado->second];
            Resultado.Omitidos.push_back(
                {numeroBono, m_par.ParametrosProduccionQueFaltan(b.UnidadTiempo == QLatin1String("P/Hora"))});
            // An omitted bono keeps its stored values and adds nothing to the totals.
            continue;
        }
        ++contador;
        if (encontrado == posicion.end())
            continue;  // gone between the two reads: nothing to do for it
        const int pos = encontrado->second;
        BonoHistoria& b = m_historia[pos];

        if (primero) {
            acumulado = {};
            // Steps back over omitted bonos of the range, whose stored totals are not renewed by
            // this run. With Inicializar, or with no earlier bono, the totals start at 0; after
            // the first bono they are carried in acumulado.
            int anterior = pos - 1;
            while (anterior >= 0 && m_historia[anterior].Omitido)
                --anterior;
            if (!Inicializar && anterior >= 0) {
                const BonoHistoria& a = m_historia[anterior];
                acumulado = {a.PuntosAcumulados, a.ImporteAcumulado, a.TiempoAcumulado};
            }
            primero = false;
        }

        // The window: N "A Prima" bonos, or those on the latest N dates that
        // have "A Prima" bonos. Bonos of other types neither count nor break
        // a run of dates, so walking the "A Prima" bonos alone is the same.
        int n = 0;
        if (m_par.Modo == ModoActividadMovil::Bonos) {
            n = m_par.NumeroBonosActMovil;
        } else {
            int dias = 0;
            std::optional<double> ultima;
            // Counts in n the bonos on the latest dates, relying on equal dates being adjacent.
            // With a limit of 2 and "A Prima" bonos on days 3, 5, 5 and 6, a bono on day 6 counts
            // 6, 5 and 5 and stops at 3, so n is 3. A bono of another type is not in m_aprima and
            // starts at the one before it.
            for (int j = b.APrima ? b.PosicionAPrima : b.PosicionAPrima - 1; j >= 0; --j) {
                const BonoHistoria& o = m_historia[m_aprima[j]];
                if (!ultima || o.Fecha != *ultima)
                    ++dias;
                if (dias > m_par.NumeroBonosActMovil)
                    break;
                ultima = o.Fecha;
                ++n;
            }
        }

        double sumaPuntos = 0, sumaHoras = 0;
        // An "A Prima" bono takes one of the n places itself: with n = 3 it adds two earlier ones,
        // while another type adds three.
        int contados = b.APrima ? 1 : 0;
        if (n != 0)
            for (int j = b.PosicionAPrima - 1; j >= 0 && contados < n; --j) {
                const BonoHistoria& o = m_historia[m_aprima[j]];
                ++contados;
                // Earlier bonos of the range already hold this run's points here, because each
                // successful write updates m_historia.
                sumaPuntos += o.Puntos;
                sumaHoras += o.Tiempo;
            }

        double actividad, puntos, movil;
        if (b.APrima) {
            // The activity is rounded before the points are taken from it, so the stored points
            // agree with the stored activity.
            actividad = RedondearDecimales(ActividadAPrima(b, tabla), m_par.DecimalesActividad);
            puntos = Redondear((long double)b.Tiempo * actividad);
            sumaPuntos += puntos;
            sumaHoras += b.Tiempo;
        } else {
            // Other types keep their stored activity and bring no points or hours to the window.
            actividad = b.Actividad;
            puntos = 0;
        }
        // An average weighted by hours: 100 points in 1 hour and 180 in 1.5 hours give 280 / 2.5 =
        // 112. Without hours the bono's own activity stands in, which avoids dividing by 0.
        movil = sumaHoras == 0 ? actividad : sumaPuntos / sumaHoras;
        movil = RedondearDecimales(movil, m_par.DecimalesActividad);

        double precio = 0;
        bool conImporte = true;
        if (b.APrima) {
            // When totals start afresh the window is not yet full, so the first bonos can be paid
            // by their own activity. By bonos with n = 3, the first three of the run are, and from
            // the fourth on the moving activity pays.
            precio = Inicializar && contador <= n && m_par.IniciarActMovilAcumulados ? actividad : movil;
        } else if (actividad != 0) {
            precio = actividad;
        } else {
            // Without an activity of its own, the bono is paid by the moving one up to its type's
            // limit, where 0 means no limit. Moving 130 with limit 100 pays as 100, and 90 stays
            // 90. An unlisted type is paid nothing, though its time still counts in the totals.
            double maximo = 0;
            if (b.TipoTrabajo == QLatin1String("A No Control"))
                maximo = m_par.ActMaxANoControl;
            else if (b.TipoTrabajo == QLatin1String("Parada Imputable"))
                maximo = m_par.ActMaxParadaImputable;
            else if (b.TipoTrabajo == QLatin1String("Parada No Imputable"))
                maximo = m_par.ActMaxParadaNoImputable;
            else
                conImporte = false;
            precio = maximo != 0 && movil > maximo ? maximo : movil;
        }
        const double importe =
            conImporte ? RedondearDecimales((long double)b.Tiempo * ImporteHoraPorActividad(tabla, precio),
                                            m_par.DecimalesMoneda)
                       : 0;

        // Kept apart from acumulado until the outcome of the write is known, as a bono that has
        // vanished must not move the totals.
        const Totales nuevo{acumulado.Puntos + puntos, acumulado.Importe + importe, acumulado.Tiempo + b.Tiempo};
        try {
            // A batch of one runs under a savepoint of its own (on a server, in
            // the same round trip): a refused bono is undone alone.
            const QList<db::Result> r = m_conexion.execBatch(
                {{SentenciaGrabar(),
                  {actividad, movil, puntos, nuevo.Puntos, importe, nuevo.Importe, nuevo.Tiempo, numeroBono}}});
            if (r.value(0).rowsAffected == 0)
                continue;  // deleted meanwhile: nothing written, the totals stay
            acumulado = nuevo;
            // The copy in memory follows the stored row, so the windows of later bonos see the new
            // points.
            b.Actividad = actividad;
            b.Puntos = puntos;
            b.PuntosAcumulados = nuevo.Puntos;
            b.ImporteAcumulado = nuevo.Importe;
            b.TiempoAcumulado = nuevo.Tiempo;
            ++Resultado.Grabados;
        } catch (const std::exception& e) {
            // With the transaction gone or spoilt nothing more can be written.
            if (!m_conexion.transactionRunning() || m_conexion.transactionFailed())
                throw;
            // The totals count the bono all the same; the run goes on.
            acumulado = nuevo;
            Resultado.Errores.push_back({numeroBono, QString::fromUtf8(e.what())});
        }
    }
}
