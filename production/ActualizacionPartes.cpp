/*
 * Posts a work part, a row of PARTE, and takes the posting back. Actualizar completes the row from
 * its order operation, writes a BONO row, books materials and entries through m_almacen, and may
 * insert and post a follow-up part for the next operation. Desactualizar finds those records by
 * the keys and movement numbers kept in the row, then goes on to the follow-up. Both need the
 * caller's transaction, as they can stop with some writes done. The free functions hold the rules
 * and, but for SiguienteNumeroBono, touch no database.
 */
#include "production/ActualizacionPartes.h"

#include "components/Respuestas.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlValues.h"
#include "platform/db/TransactionLock.h"
#include "production/ProduccionSQL.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"

#include <QMultiHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace produccion;

namespace {

const QString kSI = QStringLiteral("SI");
const QString kNO = QStringLiteral("NO");

// The statements bind their values. A quantity, time or price goes with the
// six decimals it is stored with; a date-time as the stored text to the whole
// second, so that a row is found again by the instant it was written with,
// whatever format the program writes its date literals in.
QVariant V6(double v) { return RedondearDecimales(v, 6); }
// A null is bound as NULL; turning it into 0 would store a time or an activity that nobody set.
QVariant Nulo(const QVariant& v) { return v.isNull() ? QVariant() : V6(v.toDouble()); }
QVariant Instante(TDateTime t) { return db::CanonicalDateTime(DeSegundos(Segundos(t))); }

QString TextoNumero(double v) { return FloatToStr(v); }
// Text that is no number counts as 0, so a mistyped amount in a dialog gives no quantity instead
// of an error.
double NumeroTexto(const QString& t)
{
    double d = 0;
    return TryStrToFloat(t, d) ? d : 0.0;
}

// A part's row by its key: the condition and its values.
const QString kClave = QStringLiteral(" WHERE CodigoOperario = ? AND Fecha = ? AND Hora = ? AND NumeroParte = ?");
// The values follow the order of the marks in kClave. Date and time go through the same DiaDe,
// HoraDe and Instante as in the INSERT that makes a follow-up part; a key bound in another form
// would not find its row.
QVariantList Clave(int operario, TDateTime fecha, TDateTime hora, int numero)
{
    return {operario, Instante(DiaDe(fecha)), Instante(HoraDe(hora)), numero};
}

// No row and a NULL value look the same to the caller; MAX over an empty table gives the second.
QVariant Primero(const db::Result& r) { return r.rows.isEmpty() || r.rows.first().isEmpty() ? QVariant() : r.rows[0][0]; }

// A line of the dialog's text as it hands it back.
TLineaMaterial LineaMaterialDeTexto(const QString& linea)
{
    const QString separador = QStringLiteral("|");
    TLineaMaterial l;
    l.Codigo = ExtraerToken(0, linea, separador);
    l.Descripcion = ExtraerToken(1, linea, separador);
    l.Tipo = ExtraerToken(2, linea, separador);
    l.Cantidad = NumeroTexto(ExtraerToken(3, linea, separador));
    l.Precio = NumeroTexto(ExtraerToken(4, linea, separador));
    l.Version = ExtraerToken(5, linea, separador);
    l.Lote = ExtraerToken(6, linea, separador);
    return l;
}

}  // namespace

// ================================================================== the rules

double TiempoEjecucionEstandar(const QString& UnidadTiempo, double TiempoEjecucionPrev, double Piezas, double Actual)
{
    // With P/Hora the planned figure is a rate and divides: 100 pieces at 50 give 2. Any other
    // unit multiplies: 100 pieces at 0.05 give 5. A rate of 0 cannot divide, so the time already
    // in the part stays.
    if (UnidadTiempo == QLatin1String("P/Hora"))
        return TiempoEjecucionPrev != 0 ? RedondearDecimales(Piezas / TiempoEjecucionPrev, 2) : Actual;
    return RedondearDecimales(Piezas * TiempoEjecucionPrev, 2);
}

// ActualizarInterno asks this after the standard time may have replaced TiempoEjecucion, so a part
// sent in without times can still get its bono once a time has been worked out.
bool EsSoloInicio(const TDatosParteProduccion& p)
{
    return p.GradoAvance == QLatin1String("1") && p.TiempoPreparacion == 0 && p.TiempoEjecucion == 0 &&
           p.CantidadTerminada == 0;
}

// Works in two layers: the operation gives planned time, unit, time and work type, then an
// incident overrides type, activity and time. Without an operation the planned time stays unset
// and is stored as NULL.
TBonoParte BonoDeParte(const TDatosParteProduccion& p, const TOperacionParte* op, const ActividadesBono& a,
                       std::optional<bool> IncidenciaImputable)
{
    auto actividad = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    TBonoParte b;
    if (op) {
        // Any setup time decides the branch: a part with 0.5 of setup and 3 of execution gets
        // Tiempo 0.5 and the unit Horas. The 3 is left out unless an incident puts it back below.
        if (p.TiempoPreparacion == 0) {
            b.TiempoPrevisto = op->TiempoEjecucionPrev;
            b.UnidadTiempo = op->UnidadTiempo;
            b.Tiempo = p.TiempoEjecucion;
            // An operation marked SI gets no activity here; the fixed value from the parameters
            // goes only with A No Control work.
            if (op->OperacionCronometrada == kSI) {
                b.TipoTrabajo = QStringLiteral("A Prima");
            } else {
                b.TipoTrabajo = QStringLiteral("A No Control");
                b.Actividad = actividad(a.ANoControl);
            }
        } else {
            b.TiempoPrevisto = op->TiempoPreparacionPrev;
            b.UnidadTiempo = QStringLiteral("Horas");
            b.Tiempo = p.TiempoPreparacion;
            b.TipoTrabajo = QStringLiteral("A No Control");
            b.Actividad = actividad(a.ANoControl);
        }
    }
    if (p.CodigoIncidencia != 0) {
        // An incident whose row was not found has no value here and counts as imputable: only a
        // definite false makes it Parada No Imputable.
        const bool noImputable = IncidenciaImputable.has_value() && !*IncidenciaImputable;
        b.TipoTrabajo = noImputable ? QStringLiteral("Parada No Imputable") : QStringLiteral("Parada Imputable");
        b.Actividad = actividad(noImputable ? a.ParadaNoImputable : a.ParadaImputable);
        b.Tiempo = p.TiempoEjecucion;
    }
    // Recoverable pieces count here and in the standard time, but not in the quantity
    // CalcularMateriales works with.
    b.Cantidad = p.CantidadTerminada + p.CantidadDefectuosas + p.CantidadRecuperable;
    return b;
}

// Each reserved line reads "article;lot": for article A1, "A1;L7" gives L7 and "A10;L8" is passed
// over, as the whole code must match. Only the first semicolon separates, so a lot number that
// contains one stays whole.
QStringList LotesReservadosDe(const QString& CodigoArticulo, const QStringList& Reservados)
{
    QStringList lotes;
    for (const QString& l : Reservados)
        if (l.section(QLatin1Char(';'), 0, 0) == CodigoArticulo)
            lotes << l.section(QLatin1Char(';'), 1);
    return lotes;
}

// Resto is both input and output: it comes in as the quantity wanted and leaves as what the lots
// could not cover. With 10 wanted and lots of 4 and 8, the lines take 4 and 6 and Resto ends at 0.
// Each line is a copy of Linea with its own quantity and lot.
QList<TLineaMaterial> LineasLotesReservados(const TLineaMaterial& Linea, double& Resto, const QStringList& Lotes,
                                            const std::function<double(const QString& Lote)>& Stock)
{
    QList<TLineaMaterial> lineas;
    for (const QString& lote : Lotes) {
        if (Resto <= 0)
            break;
        const double stock = Stock(lote);
        if (stock == 0)
            continue;
        TLineaMaterial x = Linea;
        x.Cantidad = std::min(stock, Resto);
        x.Lote = lote;
        lineas << x;
        Resto -= x.Cantidad;
    }
    return lineas;
}

// Takes the lots in the order given and does not sort them, so their age order must come from the
// caller's query. Reserved lots are skipped because LineasLotesReservados has had its turn with
// them; the test uses the same "article;lot" text. Resto goes down as it does there.
QList<TLineaMaterial> LineasLotesAntiguos(const TLineaMaterial& Linea, double& Resto, const QList<LoteDisponible>& Lotes,
                                          const QStringList& Reservados)
{
    QList<TLineaMaterial> lineas;
    for (const LoteDisponible& l : Lotes) {
        if (Resto <= 0)
            break;
        if (l.Stock <= 0 || Reservados.contains(Linea.Codigo + QLatin1Char(';') + l.Lote))
            continue;
        TLineaMaterial x = Linea;
        x.Cantidad = std::min(l.Stock, Resto);
        x.Lote = l.Lote;
        x.Caducidad = l.Caducidad;
        lineas << x;
        Resto -= x.Cantidad;
    }
    return lineas;
}

// The memo holds one movement number on each line, as GenerarParteMateriales appends them. Blank
// lines, text and numbers below 1 are skipped: "15\r\nabc\r\n0\r\n16" gives 15 and 16.
QList<int> MovimientosSalida(const QString& Memo)
{
    QList<int> numeros;
    for (const QString& linea : Memo.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = linea.trimmed().toInt(&ok);
        if (ok && n > 0)
            numeros << n;
    }
    return numeros;
}

// Writes eight fields, each closed by a bar, in the column order of ParametrosPropuestaMateriales.
// LineaMaterialDeTexto reads them by position and LineasDevueltas uses the whole text as a key, so
// the three must change together. An expiry of 0 means none and is written empty.
QString TextoLineaMaterial(const TLineaMaterial& l)
{
    const QString fecha = l.Caducidad.value() == 0 ? QString() : DateToStr(l.Caducidad);
    return l.Codigo + QLatin1Char('|') + l.Descripcion + QLatin1Char('|') + l.Tipo + QLatin1Char('|') +
           TextoNumero(l.Cantidad) + QLatin1Char('|') + TextoNumero(l.Precio) + QLatin1Char('|') + l.Version +
           QLatin1Char('|') + l.Lote + QLatin1Char('|') + fecha + QLatin1Char('|');
}

// Keeps the proposed lines the user did not touch as they were, because the text does not carry a
// line back in full: the expiry date is not read again. Lines missing from the returned text are
// dropped, and an empty text leaves no lines at all.
QList<TLineaMaterial> LineasDevueltas(const QList<TLineaMaterial>& Propuestas, const QString& Mostrado,
                                      const QString& Devuelto)
{
    if (Devuelto == Mostrado)
        return Propuestas;
    QMultiHash<QString, qsizetype> sinTocar;
    // QMultiHash finds the entry inserted last first, so going backwards makes equal texts come
    // out in their proposed order: with the same text at 0 and 1, the first match takes 0.
    for (qsizetype i = Propuestas.size() - 1; i >= 0; --i)
        sinTocar.insert(TextoLineaMaterial(Propuestas[i]), i);
    QList<TLineaMaterial> lineas;
    for (const QString& t : Devuelto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // A matched entry is erased, so each proposed line is used once at most. A further copy of
        // the same text is read from its text as a new line.
        const auto it = sinTocar.find(t);
        if (it != sinTocar.end()) {
            lineas << Propuestas[it.value()];
            sinTocar.erase(it);
        } else {
            lineas << LineaMaterialDeTexto(t);
        }
    }
    return lineas;
}

// Version, lot and expiry columns keep their place with a width of -1 when their control is off.
// Leaving them out would shift the fields that TextoLineaMaterial writes and LineaMaterialDeTexto
// reads by position.
QString ParametrosPropuestaMateriales(bool ControlVersion, bool ControlLote)
{
    return QStringLiteral("Titulo=Material Utilizado Propuesto\r\nFormato=0,0,700,0;\r\nNumeroCampos=") +
           QStringLiteral("8") + QStringLiteral("\r\n") + QStringLiteral("Opciones=") + QStringLiteral("\r\n") +
           QStringLiteral("DefinicionCampos=CodigoArticulo,ftString,30,,,,ARTICULO;Descripcion,ftString,40;Tipo,"
                          "ftString,15;Cantidad,ftFloat,0;Precio,ftFloat,0;") +
           (ControlVersion ? QStringLiteral("Version,ftString,15;") : QStringLiteral("Version,ftString,-1;")) +
           (ControlLote ? QStringLiteral("NumeroLote,ftString,20;FechaCaducidad,ftDateTime,0;")
                        : QStringLiteral("NumeroLote,ftString,-1;FechaCaducidad,ftDateTime,-1;")) +
           QStringLiteral("\r\n");
}

// Works out the values only; ActualizarInterno finds the free key and inserts the row. The next
// operation is taken to handle the finished pieces of this part, so defective and recoverable ones
// do not pass on.
TParteSiguiente ParteSiguiente(const TDatosParteProduccion& p, const OperacionSiguiente& op, int OperarioPorDefecto)
{
    TParteSiguiente s;
    const bool externa = op.TipoOperacion == QLatin1String("Externa");
    // Desactualizar looks for the follow-up under this same operator, 0 for an external operation,
    // so the rule must stay equal in both places.
    s.CodigoOperario = externa ? 0 : OperarioPorDefecto;
    s.GradoAvance = p.GradoAvance;
    const double q = p.CantidadTerminada;
    s.CantidadTerminada = q;
    s.TiempoPreparacion = s.GradoAvance == QLatin1String("3") ? op.TiempoPreparacionPrev : 0;
    // A unit other than these two, or a rate of 0, leaves TiempoEjecucion unset, which the INSERT
    // stores as NULL. For 20 pieces, 0.5 in Horas gives 10 and 40 in P/Hora gives 0.5.
    if (op.UnidadTiempo == QLatin1String("Horas"))
        s.TiempoEjecucion = q * op.TiempoEjecucionPrev;
    else if (op.UnidadTiempo == QLatin1String("P/Hora") && op.TiempoEjecucionPrev != 0)
        s.TiempoEjecucion = q / op.TiempoEjecucionPrev;
    s.Tarifa = op.Tarifa;
    // Started lots are charged whole: 25 pieces in lots of 10 at a rate of 4 make 3 lots, 12 in
    // all. Without a lot size the conversion factor applies, 4 * 25 * 0.5 = 50, and without
    // either, 4 * 25 = 100.
    if (externa)
        s.Importe = op.CantidadLote > 0 ? op.Tarifa * std::ceil(q / op.CantidadLote)
                    : op.FactorConversionCompra != 0 ? op.Tarifa * q * op.FactorConversionCompra
                                                     : op.Tarifa * q;
    return s;
}

// Names the part for the questions asked about it. Preparar and ActualizarInterno both build the
// text here, so the same part has the same name in both; day and time are added into one count of
// seconds.
QString ContextoParte(const ClaveParte& c)
{
    return QStringLiteral("PARTE ") + Entero(c.CodigoOperario) + QLatin1Char(';') +
           Entero(Segundos(DiaDe(c.Fecha)) + Segundos(HoraDe(c.Hora))) + QLatin1Char(';') + Entero(c.NumeroParte);
}

int SiguienteNumeroBono(db::Connection& Conexion)
{
    // The lock statements come first in the batch and MAX last, hence last(). A read made before
    // the lock could give two sessions the same number. Where the connection needs no lock
    // statements, the read goes alone.
    const db::BatchStatement maximo{QStringLiteral("SELECT MAX(NumeroBono) FROM BONO"), {}};
    const QList<db::BatchStatement> bloqueo =
        db::transactionLockStatements(Conexion, {QStringLiteral("voskelt bono numbering")});
    // the lock travels with the read, in one trip
    const db::Result r = bloqueo.isEmpty() ? Conexion.exec(maximo.tsql) : Conexion.execBatch(bloqueo + QList{maximo}).last();
    return LeerEntero(Primero(r)) + 1;
}

// ================================================================== the engine

ActualizacionPartes::ActualizacionPartes(db::Connection& Conexion, const AjustesPartes& Ajustes,
                                         ServiciosPartes& Servicios, ServiciosAlmacenProduccion& Almacen,
                                         PreguntasParte& Preguntas)
    : m_c(Conexion), m_ajustes(Ajustes), m_servicios(Servicios), m_almacen(Almacen), m_preguntas(Preguntas)
{
}

void ActualizacionPartes::RequerirTransaccion() const
{
    // A posting half written must be undone whole: only a caller's
    // transaction can do that.
    if (!m_c.transactionRunning())
        throw std::logic_error("a work part is posted or unposted inside its caller's transaction");
}

// Leaves p untouched when there is no such row. Columns are looked up by name, so their order in
// the table does not matter.
bool ActualizacionPartes::LeerParte(const ClaveParte& k, TDatosParteProduccion& p)
{
    const db::Result r =
        m_c.exec(QStringLiteral("SELECT * FROM PARTE") + kClave, Clave(k.CodigoOperario, k.Fecha, k.Hora, k.NumeroParte));
    if (r.rows.isEmpty())
        return false;
    auto v = [&](const char* c) { return r.value(0, QString::fromLatin1(c)); };
    p.CodigoOperario = LeerEntero(v("CodigoOperario"));
    p.Fecha = LeerFecha(v("Fecha"));
    p.Hora = HoraDe(LeerFecha(v("Hora")));
    p.FechaFinal = LeerFecha(v("FechaFinal"));
    p.HoraFinal = HoraDe(LeerFecha(v("HoraFinal")));
    p.NumeroParte = LeerEntero(v("NumeroParte"));
    p.NumeroOrden = LeerEntero(v("NumeroOrden"));
    p.NumeroSecuencia = LeerEntero(v("NumeroSecuencia"));
    p.CodigoProceso = v("CodigoProceso").toString();
    p.CodigoComponente = v("CodigoComponente").toString();
    p.NumeroOperacion = LeerEntero(v("NumeroOperacion"));
    p.CantidadTerminada = LeerNumero(v("CantidadTerminada"));
    p.CantidadDefectuosas = LeerNumero(v("CantidadDefectuosas"));
    p.CantidadRecuperable = LeerNumero(v("CantidadRecuperable"));
    p.TiempoPreparacion = LeerNumero(v("TiempoPreparacion"));
    p.TiempoEjecucion = LeerNumero(v("TiempoEjecucion"));
    p.GradoAvance = v("GradoAvance").toString();
    p.PiezasContables = v("PiezasContables").toString();
    p.NumeroInformeInspeccion = LeerEntero(v("NumeroInformeInspeccion"));
    p.CodigoIncidencia = LeerEntero(v("CodigoIncidencia"));
    p.NumeroMovimientoEntrada = LeerEntero(v("NumeroMovimientoEntrada"));
    p.NumeroMovimientoDefect = LeerEntero(v("NumeroMovimientoDefect"));
    p.NumeroMovimientoSalida = v("NumeroMovimientoSalida").toString();
    return true;
}

// Writes only the columns that posting changes and finds the row by its key, which posting does
// not alter. It is called after each booking, so the stored row names the movements made so far
// before the next step runs.
void ActualizacionPartes::GrabarParte(const TDatosParteProduccion& p)
{
    m_c.exec(QStringLiteral("UPDATE PARTE SET CodigoComponente = ?, NumeroOperacion = ?, TiempoEjecucion = ?, "
                            "NumeroMovimientoEntrada = ?, NumeroMovimientoDefect = ?, NumeroMovimientoSalida = ?") +
                 kClave,
             QVariantList{p.CodigoComponente, p.NumeroOperacion, V6(p.TiempoEjecucion), p.NumeroMovimientoEntrada,
                          p.NumeroMovimientoDefect, p.NumeroMovimientoSalida} +
                 Clave(p.CodigoOperario, p.Fecha, p.Hora, p.NumeroParte));
}

// The join makes an operation whose order row is missing count as not found. Posting goes on
// without an operation, but then books no materials and makes no follow-up.
std::optional<TOperacionParte> ActualizacionPartes::LeerOperacion(int NumeroOrden, int NumeroSecuencia)
{
    const db::Result r = m_c.exec(
        QStringLiteral("SELECT OO.NumeroOrden, OO.NumeroSecuencia, OO.CodigoComponente, OO.NumeroOperacion, "
                       "OO.CodigoProceso       , OO.TiempoPreparacionPrev, OO.TiempoEjecucionPrev, OO.UnidadTiempo       "
                       ", OO.OperacionCronometrada, OO.OperacionPERT        , O.CodigoCliente, O.NumerosLoteReservados "
                       "FROM OORDEN OO      JOIN ORDEN O ON O.Numero = OO.NumeroOrden WHERE OO.NumeroOrden = ?  AND "
                       "OO.NumeroSecuencia = ?"),
        {NumeroOrden, NumeroSecuencia});
    if (r.rows.isEmpty())
        return std::nullopt;
    auto v = [&](const char* c) { return r.value(0, QString::fromLatin1(c)); };
    TOperacionParte op;
    op.NumeroOrden = LeerEntero(v("NumeroOrden"));
    op.NumeroSecuencia = LeerEntero(v("NumeroSecuencia"));
    op.CodigoComponente = v("CodigoComponente").toString();
    op.NumeroOperacion = LeerEntero(v("NumeroOperacion"));
    op.CodigoProceso = v("CodigoProceso").toString();
    op.TiempoPreparacionPrev = LeerNumero(v("TiempoPreparacionPrev"));
    op.TiempoEjecucionPrev = LeerNumero(v("TiempoEjecucionPrev"));
    op.UnidadTiempo = v("UnidadTiempo").toString();
    op.OperacionCronometrada = v("OperacionCronometrada").toString();
    op.OperacionPERT = v("OperacionPERT").toString();
    op.CodigoCliente = LeerEntero(v("CodigoCliente"));
    op.NumerosLoteReservados = v("NumerosLoteReservados").toString();
    return op;
}

// ===================================================================== posting

void ActualizacionPartes::Actualizar(const ClaveParte& Clave)
{
    RequerirTransaccion();
    TDatosParteProduccion p;
    if (!LeerParte(Clave, p))
        Abortar(QStringLiteral("Registro no encontrado en la tabla PARTE"));
    // This reads the row again for itself, as it also runs for follow-up parts, of which it gets
    // only the key.
    ActualizarInterno(Clave);
}

// Runs the material calculation and drops its result: what remains are the questions it puts
// through m_preguntas, under the same context as in the posting. It needs no transaction and
// writes no row itself. Parts whose pieces do not count, or without an operation, have no
// materials to ask about.
void ActualizacionPartes::Preparar(const TDatosParteProduccion& Parte)
{
    if (Parte.PiezasContables == kNO)
        return;
    const std::optional<TOperacionParte> op = LeerOperacion(Parte.NumeroOrden, Parte.NumeroSecuencia);
    if (!op)
        return;
    const TContextoPreguntas contexto(ContextoParte(Parte.Clave()));
    CalcularMateriales(Parte, *op, m_servicios.CodigoAlmacenOF(Parte.NumeroOrden));
}

// Posts one part and calls itself for the follow-up it inserts. The order of steps matters: the
// row is completed before the bono reads its time, and materials are booked before the entries are
// priced. A failure throws, and the rows written by then are left for the caller's transaction to
// undo.
void ActualizacionPartes::ActualizarInterno(const ClaveParte& Clave)
{
    TDatosParteProduccion p;
    if (!LeerParte(Clave, p))
        Abortar(QStringLiteral("Registro no encontrado en la tabla PARTE"));
    const TContextoPreguntas contexto(ContextoParte(Clave));
    const QString almacen = m_servicios.CodigoAlmacenOF(p.NumeroOrden);
    bool seguimiento = false;

    // 2. The order operation and its order.
    const std::optional<TOperacionParte> op = LeerOperacion(p.NumeroOrden, p.NumeroSecuencia);
    if (op) {
        // 3. The part completed from its operation.
        p.CodigoComponente = op->CodigoComponente;
        p.NumeroOperacion = op->NumeroOperacion;
        // A part with an inspection report keeps its own time. Otherwise the mode VO-VOF-Prv
        // replaces it with the standard time over finished, defective and recoverable pieces, and
        // the bono below is written with the new value.
        if (p.NumeroInformeInspeccion == 0) {
            const QString modo =
                Primero(m_c.exec(QStringLiteral("SELECT ModoTrabajo FROM PROCESO WHERE Codigo = ?"), {p.CodigoProceso}))
                    .toString();
            if (modo == QLatin1String("VO-VOF-Prv"))
                p.TiempoEjecucion =
                    TiempoEjecucionEstandar(op->UnidadTiempo, op->TiempoEjecucionPrev,
                                            p.CantidadTerminada + p.CantidadDefectuosas + p.CantidadRecuperable,
                                            p.TiempoEjecucion);
        }
        GrabarParte(p);
        // Sig:3 marks an operation whose finished part starts the next one. Desactualizar tests
        // the same text to find the follow-up, so a change here must be made there too.
        seguimiento = op->OperacionPERT.contains(QLatin1String("Sig:3"));
    }

    // 4. The operator's bono, unless the part only starts the operation.
    if (Clave.CodigoOperario != 0 && !EsSoloInicio(p))
        GenerarBono(p, op ? &*op : nullptr);

    // 5. Materials and entries of a part whose pieces count.
    if (p.PiezasContables != kNO) {
        const int cliente = op ? op->CodigoCliente : 0;
        // 5.2 Earlier material movements go, and so do their numbers: a
        // number left behind would make a later unposting fail on it.
        if (!p.NumeroMovimientoSalida.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).isEmpty()) {
            // The PARTMAT lines are found only by the movement number, so they are deleted while
            // the number is at hand. Once all are gone the memo is cleared and stored, and
            // GenerarParteMateriales starts it anew.
            for (const int n : MovimientosSalida(p.NumeroMovimientoSalida)) {
                m_c.exec(QStringLiteral("DELETE FROM PARTMAT WHERE NumeroMovimiento = ?"), {n});
                if (!m_almacen.EliminarMovimiento(n))
                    Abortar(QStringLiteral("¡Error eliminando el movimiento de salida de materiales!"));
            }
            p.NumeroMovimientoSalida.clear();
            GrabarParte(p);
        }
        // 5.3 Materials.
        if (op) {
            // Both lists are complete, with the questions answered, before the first movement is
            // written. The direct lines are booked first, in the order in which the calculation
            // took their lots.
            const Materiales m = CalcularMateriales(p, *op, almacen);
            GenerarParteMateriales(p, *op, almacen, m.Directos);
            GenerarParteMateriales(p, *op, almacen, m.Manuales);
        }

        // 5.4 Entries.
        const bool ultima = m_servicios.EsUltimaOperacion(p.NumeroOrden, p.NumeroSecuencia);
        // Finished pieces enter the store only at the last operation, while defective ones can
        // enter at any. A part with neither case skips the pricing and the lookups below.
        if (ultima || p.CantidadDefectuosas != 0) {
            QString lote;
            int movimiento = 0;
            bool loteLeido = false;
            // Posting again keeps the lot of the earlier entry and passes its number on. A number
            // whose MOVIMTO row is gone counts as none: movimiento stays 0 and the lot falls back
            // to the default.
            if (p.NumeroMovimientoEntrada > 0) {
                const db::Result m = m_c.exec(QStringLiteral("SELECT Numero, NumeroLote FROM MOVIMTO WHERE Numero = ?"),
                                              {p.NumeroMovimientoEntrada});
                if (!m.rows.isEmpty()) {
                    lote = m.rows[0][1].toString();
                    movimiento = p.NumeroMovimientoEntrada;
                    loteLeido = true;
                }
            }
            // loteLeido and not an empty text decides this, so an earlier entry stored without a
            // lot keeps it empty.
            if (!loteLeido)
                lote = m_ajustes.ControlNumeroLote ? QStringLiteral("MANUAL") : QString();
            // One unit price serves both entries below: the article's standard price or the cost
            // worked out for this operation, as the settings say.
            const double precio =
                m_ajustes.PrecioStandard
                    ? LeerNumero(Primero(m_c.exec(QStringLiteral("SELECT PrecioStandard FROM ARTICULO WHERE Codigo = ?"),
                                                  {p.CodigoComponente})))
                    : m_servicios.CalculaPrecioCosteUnitario(p.NumeroOrden, p.NumeroSecuencia, TDateTime(0.0));
            const QString version = m_servicios.VersionComponenteOF(p.NumeroOrden, p.CodigoComponente);
            const QString ubicacion = m_almacen.UbicacionSalidaProceso(op ? op->CodigoProceso : QString());
            // An existing entry is updated even when the quantity is now 0: a part first posted
            // with 10 pieces and corrected to none would otherwise leave the 10 in its movement.
            if (ultima && (p.CantidadTerminada != 0 || movimiento != 0)) {
                int nuevo = 0;
                QString error;
                if (!m_almacen.ActualizarMovimiento(movimiento, p.CodigoComponente, p.Fecha, p.Hora, QStringLiteral("EOF"),
                                                    cliente, almacen, p.CantidadTerminada, precio,
                                                    p.CantidadTerminada * precio, p.NumeroOrden, p.NumeroSecuencia, lote,
                                                    TDateTime(0.0), version, QString(), ubicacion, nuevo, error))
                    Abortar(QStringLiteral("¡Movimiento EOF no actualizado!. Motivo: ") + error);
                // The number handed back is kept in the row: the next posting updates that
                // movement and Desactualizar deletes it.
                p.NumeroMovimientoEntrada = nuevo;
                GrabarParte(p);
            }
            if (p.CantidadDefectuosas != 0 || p.NumeroMovimientoDefect != 0) {
                int nuevo = 0;
                QString error;
                if (!m_almacen.ActualizarMovimiento(p.NumeroMovimientoDefect, p.CodigoComponente, p.Fecha, p.Hora,
                                                    QStringLiteral("EDF"), cliente, almacen, p.CantidadDefectuosas, precio,
                                                    p.CantidadDefectuosas * precio, p.NumeroOrden, p.NumeroSecuencia, lote,
                                                    TDateTime(0.0), version, QString(), ubicacion, nuevo, error))
                    Abortar(QStringLiteral("¡Movimiento EDF no actualizado!. Motivo: ") + error);
                p.NumeroMovimientoDefect = nuevo;
                GrabarParte(p);
            }
        }
        // 5.5 Re-pricing.
        if (m_ajustes.RecalculoCosteAutomatico) {
            // Runs after the entries are stored, first for this component in its order, then for
            // the entries after this part's date and time. Either one failing stops the posting.
            if (!m_servicios.RecalculaEntradas(p.NumeroOrden, p.CodigoComponente))
                Abortar(QStringLiteral("¡Error en el recálculo de entradas"));
            if (!m_servicios.RecalculaEntradasPosteriores(p.NumeroOrden, p.Fecha, p.Hora))
                Abortar(QStringLiteral("¡Error en el recálculo de entradas posteriores"));
        }
    }

    // 6. The follow-up part of a chained operation.
    int siguiente = 0;
    // Grades compare as texts, which works while they are single digits. The next operation is the
    // nearest higher sequence of the same component: after 10, with 20 for another component and
    // 30 for this one, it is 30.
    if (seguimiento && m_servicios.GradoAvanceOperacion(p.NumeroOrden, p.NumeroSecuencia) >= QLatin1String("2"))
        siguiente = LeerEntero(Primero(m_c.exec(
            QStringLiteral("SELECT TOP 1 NumeroSecuencia FROM OORDEN WHERE NumeroOrden = ?   AND NumeroSecuencia > ?   "
                           "AND CodigoComponente = ? ORDER BY NumeroSecuencia"),
            {p.NumeroOrden, p.NumeroSecuencia, p.CodigoComponente})));
    if (siguiente <= 0)
        return;

    // 7. Making and posting it.
    qint64 instante = Segundos(p.Fecha) + Segundos(p.Hora);
    int numero = 0;
    // A numbered part's follow-up shares its instant and takes a new number: with 57 as the
    // highest, it gets 58. An unnumbered one keeps 0 and starts a second later, because operator,
    // date, time and number form the key and must differ.
    if (p.NumeroParte != 0)
        numero = LeerEntero(Primero(m_c.exec(QStringLiteral("SELECT MAX(NumeroParte) FROM PARTE")))) + 1;
    else
        instante += 1;
    const db::Result s = m_c.exec(
        QStringLiteral("SELECT NumeroOrden, CodigoComponente, NumeroOperacion, CodigoProceso     , "
                       "TiempoPreparacionPrev, TiempoEjecucionPrev, UnidadTiempo     , TipoOperacion, Tarifa, "
                       "FactorConversionCompra, CantidadLote FROM OORDEN WHERE NumeroOrden = ?   AND NumeroSecuencia = ?"),
        {p.NumeroOrden, siguiente});
    if (s.rows.isEmpty())
        return;
    auto v = [&](const char* c) { return s.value(0, QString::fromLatin1(c)); };
    OperacionSiguiente os;
    os.CodigoComponente = v("CodigoComponente").toString();
    os.NumeroOperacion = LeerEntero(v("NumeroOperacion"));
    os.CodigoProceso = v("CodigoProceso").toString();
    os.TiempoPreparacionPrev = LeerNumero(v("TiempoPreparacionPrev"));
    os.TiempoEjecucionPrev = LeerNumero(v("TiempoEjecucionPrev"));
    os.UnidadTiempo = v("UnidadTiempo").toString();
    os.TipoOperacion = v("TipoOperacion").toString();
    os.Tarifa = LeerNumero(v("Tarifa"));
    os.FactorConversionCompra = LeerNumero(v("FactorConversionCompra"));
    os.CantidadLote = LeerNumero(v("CantidadLote"));
    const TParteSiguiente sig = ParteSiguiente(p, os, m_ajustes.OperarioPorDefecto);
    // Tries the key and moves on when it is taken. Desactualizar searches a range of seconds built
    // from the same kIntentosGrabar, so the step and the limit here must agree with it.
    for (int intento = 1;; ++intento) {
        try {
            m_c.exec(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, "
                                    "NumeroSecuencia, CodigoProceso, CodigoComponente, NumeroOperacion, GradoAvance, "
                                    "PiezasContables, CantidadTerminada, TiempoPreparacion, TiempoEjecucion, Tarifa, "
                                    "Importe) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'SI', ?, ?, ?, ?, ?)"),
                     {sig.CodigoOperario, Instante(DiaDe(DeSegundos(instante))), Instante(HoraDe(DeSegundos(instante))),
                      numero, p.NumeroOrden, siguiente, os.CodigoProceso, os.CodigoComponente, os.NumeroOperacion,
                      sig.GradoAvance, V6(sig.CantidadTerminada),
                      sig.GradoAvance == QLatin1String("3") ? V6(sig.TiempoPreparacion) : QVariant(0),
                      sig.TiempoEjecucion ? V6(*sig.TiempoEjecucion) : QVariant(), V6(sig.Tarifa), V6(sig.Importe)});
            break;
        } catch (const db::DbError& e) {
            // Only a taken key is worth another try; any other database error goes to the caller
            // as it came.
            if (e.kind() != db::DbError::DuplicateKey)
                throw;
            if (intento >= TMDProduccion::kIntentosGrabar)
                Abortar(QStringLiteral("¡No ha sido posible grabar el parte de la siguiente secuencia de la OF ") +
                        Entero(p.NumeroOrden) + QStringLiteral("/") + Entero(siguiente) +
                        QStringLiteral(": su clave está ocupada!"));
            if (numero != 0)
                ++numero;
            else
                ++instante;
        }
    }
    // Built from the values the loop ended with, which may lie beyond the first ones tried.
    const ClaveParte clave{sig.CodigoOperario, DiaDe(DeSegundos(instante)), HoraDe(DeSegundos(instante)), numero};
    // Its number or instant is this run's: its questions know it as the part
    // that follows this one.
    NombrarContexto(ContextoParte(clave), QStringLiteral("SIGUIENTE ") + Entero(siguiente));
    // The follow-up gets its own bono, materials and entries, and may start another. The chain
    // ends, as each step needs a higher sequence number of the same order.
    ActualizarInterno(clave);
}

// ========================================================================= bono

void ActualizacionPartes::GenerarBono(const TDatosParteProduccion& p, const TOperacionParte* op)
{
    const db::Result act = m_c.exec(QStringLiteral(
        "SELECT ActANoControl, ActParadaImputable, ActParadaNoImputable FROM PARAPRIM WHERE IdRegistro = 1"));
    // Without the parameter row the activities stay unset, and the bono stores NULL instead of 0.
    ActividadesBono actividades;
    if (!act.rows.isEmpty()) {
        actividades.ANoControl = LeerNumero(act.rows[0][0]);
        actividades.ParadaImputable = LeerNumero(act.rows[0][1]);
        actividades.ParadaNoImputable = LeerNumero(act.rows[0][2]);
    }
    // Stays unset when the part has no incident or its row is missing; BonoDeParte tells the two
    // apart by the incident code.
    std::optional<bool> imputable;
    if (p.CodigoIncidencia != 0) {
        const db::Result inc =
            m_c.exec(QStringLiteral("SELECT Codigo, Imputable FROM INCIDENC WHERE Codigo = ?"), {p.CodigoIncidencia});
        if (!inc.rows.isEmpty())
            imputable = inc.rows[0][1].toString() == kSI;
    }
    const TBonoParte b = BonoDeParte(p, op, actividades, imputable);
    // The number is taken right before the insert, so the numbering lock is not asked for while
    // the reads above still run.
    const int numero = SiguienteNumeroBono(m_c);
    m_c.exec(QStringLiteral("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, NumeroParte, FechaFinal, "
                            "HoraFinal, TiempoPrevisto, UnidadTiempo, Tiempo, TipoTrabajo, Actividad, Cantidad) VALUES "
                            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {numero, p.CodigoOperario, Instante(p.Fecha), Instante(HoraDe(p.Hora)), p.NumeroParte, Instante(p.FechaFinal),
              Instante(HoraDe(p.HoraFinal)), Nulo(b.TiempoPrevisto), b.UnidadTiempo, Nulo(b.Tiempo), b.TipoTrabajo,
              Nulo(b.Actividad), V6(b.Cantidad)});
}

// ==================================================================== materials

ActualizacionPartes::Materiales ActualizacionPartes::CalcularMateriales(const TDatosParteProduccion& p,
                                                                        const TOperacionParte& op,
                                                                        const QString& almacen)
{
    // Materials are used up by finished and defective pieces alike: at 0.5 a piece, 20 finished
    // and 2 defective take 11. This one quantity serves both passes.
    const double q = p.CantidadTerminada + p.CantidadDefectuosas;
    const QString c = op.CodigoComponente;
    const bool controlLote = m_ajustes.ControlNumeroLote;
    // Any of the three line endings is accepted. The longest comes first in the pattern, so that a
    // CR LF pair is one break.
    const QStringList reservados =
        op.NumerosLoteReservados.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
    // For order 120 and sequence 3 this is "OF:120/3", the destination a purchase line carries
    // when bought for this operation. Both passes skip a component with such an order. With
    // MantenerStockEntradasComp the column is a constant 0, so none is skipped.
    const QString destino = QStringLiteral("OF:") + Entero(p.NumeroOrden) + QStringLiteral("/") + Entero(p.NumeroSecuencia);
    const QString compra =
        m_ajustes.MantenerStockEntradasComp
            ? QStringLiteral(", 0 as NumeroPedidoCompra ")
            : QStringLiteral(" ,ISNULL((SELECT TOP 1 LP.NumeroPedido           FROM LPEDIDOC LP           WHERE "
                             "LP.CodigoArticulo = CO.CodigoComponente             AND LP.Destino = ?),0) AS "
                             "NumeroPedidoCompra ");
    // The constant column ends in a blank like the others: without it the
    // column's name runs into the FROM that follows.
    const QString compra2 = m_ajustes.MantenerStockEntradasComp ? QStringLiteral(" ,0 as NumeroPedidoCompra ") : compra;
    // The values of a pass: the order's destination for its purchase order,
    // then the component's row.
    const QVariantList valores = (m_ajustes.MantenerStockEntradasComp ? QVariantList() : QVariantList{destino}) +
                                 QVariantList{p.NumeroOrden, c, op.NumeroOperacion};

    // What the lines before took of each lot: the lines of both passes are
    // worked out before any is written, and each sees the lots as the ones
    // before it leave them.
    QHash<QString, double> tomado;
    // If lot L7 of a component holds 10 and an earlier line took 6, the next line must see 4:
    // m_almacen cannot know of the 6, as nothing is booked yet.
    auto tomadoDe = [&](const QString& codigo, const QString& lote) {
        return tomado.value(codigo + QLatin1Char(';') + lote);
    };
    // Waste is listed but not counted as taken, since GenerarParteMateriales books it as EDE and
    // not as the SOF output of the other lines.
    auto anotar = [&](const QList<TLineaMaterial>& lineas, QList<TLineaMaterial>& lista) {
        for (const TLineaMaterial& l : lineas) {
            if (l.Tipo != QLatin1String("Desperdicio"))
                tomado[l.Codigo + QLatin1Char(';') + l.Lote] += l.Cantidad;
            lista << l;
        }
    };

    // Reserved lots first, then the oldest lots with stock; what is left in
    // one last line.
    auto repartir = [&](const TLineaMaterial& linea, double t, bool porLotes, bool preguntar, const QString& errorLotes,
                        QList<TLineaMaterial>& lista) {
        // t is this call's own copy and shrinks from stage to stage. With 20 wanted, a reserved
        // lot of 5 and other lots with 8 in all, the lines are 5, 8 and a last one of 7. A
        // negative quantity passes both lot stages by and goes whole into the last line.
        if (porLotes && !reservados.isEmpty() && t > 0) {
            QList<TLineaMaterial> tomadas =
                LineasLotesReservados(linea, t, LotesReservadosDe(linea.Codigo, reservados), [&](const QString& lote) {
                    return m_almacen.StockLote(linea.Codigo, lote) - tomadoDe(linea.Codigo, lote);
                });
            // The expiry date is looked up only for the lots that were really used.
            for (TLineaMaterial& l : tomadas)
                l.Caducidad = m_almacen.FechaCaducidadLote(l.Codigo, l.Lote);
            anotar(tomadas, lista);
        }
        if (t > 0 && porLotes) {
            db::Result filas;
            try {
                // A lock conflict leaves as it is, so that the caller can tell it from other
                // failures. The rest become the message of the pass that asked.
                filas = m_c.exec(m_almacen.SentenciaSQLMovLote(linea.Codigo, almacen));
            } catch (const db::DbError& e) {
                if (e.kind() == db::DbError::LockConflict)
                    throw;
                Abortar(errorLotes);
            } catch (const std::exception&) {
                Abortar(errorLotes);
            }
            // The statement comes from m_almacen, so its columns are found by name and not by
            // position.
            const int iStock = filas.columnIndex(u"StockLote"), iLote = filas.columnIndex(u"NumeroLote");
            QList<LoteDisponible> lotes;
            for (const QVariantList& f : std::as_const(filas.rows)) {
                const QString lote = f[iLote].toString();
                // The stock already taken is subtracted, so a lot emptied by an earlier line
                // arrives with 0 and LineasLotesAntiguos skips it.
                lotes << LoteDisponible{lote, LeerNumero(f[iStock]) - tomadoDe(linea.Codigo, lote), TDateTime(0.0)};
            }
            QList<TLineaMaterial> tomadas = LineasLotesAntiguos(linea, t, lotes, reservados);
            for (TLineaMaterial& l : tomadas)
                l.Caducidad = m_almacen.FechaCaducidadLote(l.Codigo, l.Lote);
            anotar(tomadas, lista);
        }
        // What no lot covered is still booked, without an expiry date. The first pass asks for a
        // lot number when lots are controlled, with an empty text as the default answer; the
        // second does not, as its lines go to a list the user can edit.
        if (t != 0) {
            TLineaMaterial resto = linea;
            resto.Cantidad = t;
            resto.Caducidad = TDateTime(0.0);
            if (preguntar)
                resto.Lote = m_preguntas.Pregunta(QStringLiteral("¡El movimiento de salida del componente ") + linea.Codigo +
                                                      QStringLiteral(" no lleva número de lote!. ") +
                                                      QStringLiteral("Introduzca ahora el Número de Lote si lo desea: "),
                                                  QString());
            anotar({resto}, lista);
        }
    };

    // First pass: components booked directly.
    Materiales m;
    const db::Result directos = m_c.exec(
        QStringLiteral("SELECT CO.CodigoComponente, CO.Descripcion, CO.Cantidad, CO.Tipo, CO.Precio ") + compra +
        QStringLiteral("FROM CORDEN CO WHERE CO.NumeroOrden = ?  AND CO.CodigoArticulo = ?  AND CO.NumeroOperacion = ?  "
                       "AND CO.DescuentoManual <> 'SI'"),
        valores);
    for (const QVariantList& f : directos.rows) {
        // Column 5 is the purchase order number; a component bought for this operation is not
        // taken from stock.
        if (LeerNumero(f[5]) != 0)
            continue;
        const QString tipo = f[3].toString();
        // In this pass waste is not split by lots and raises no question: it goes as one line with
        // its full quantity.
        const bool desperdicio = tipo == QLatin1String("Desperdicio");
        TLineaMaterial linea;
        linea.Codigo = f[0].toString();
        linea.Descripcion = f[1].toString();
        linea.Tipo = tipo;
        linea.Precio = LeerNumero(f[4]);
        repartir(linea, LeerNumero(f[2]) * q, controlLote && !desperdicio, controlLote && !desperdicio,
                 QStringLiteral("Error filtrando los movimientos de lotes mas antiguos"), m.Directos);
    }

    // Second pass: components deducted by hand, proposed to the user.
    const db::Result manuales = m_c.exec(
        QStringLiteral("SELECT CO.NumeroOrden, CO.CodigoComponente, CO.Descripcion, CO.Cantidad, CO.Tipo, CO.Precio ") +
        compra2 +
            QStringLiteral("FROM CORDEN CO  WHERE CO.NumeroOrden = ?   AND CO.CodigoArticulo = ?   AND "
                           "CO.NumeroOperacion = ?   AND CO.DescuentoManual = 'SI'"),
        valores);
    // Without this setting the components deducted by hand are not booked: the result holds the
    // direct lines alone.
    if (!m_ajustes.SolicitarDtoMateriales)
        return m;
    QList<TLineaMaterial> lista;
    for (const QVariantList& f : manuales.rows) {
        TLineaMaterial linea;
        // This query has NumeroOrden in front, so each column index is one higher than in the
        // first pass: the quantity is f[3] and the purchase order f[6].
        linea.Codigo = f[1].toString();
        linea.Descripcion = f[2].toString();
        linea.Tipo = f[4].toString();
        linea.Precio = LeerNumero(f[5]);
        linea.Version = m_ajustes.ControlVersion ? m_servicios.VersionComponenteOF(p.NumeroOrden, linea.Codigo) : QString();
        if (LeerNumero(f[6]) != 0)
            continue;
        double t = LeerNumero(f[3]) * q;
        // A component with no quantity in the order is asked for by piece: an answer of 2 with 10
        // pieces gives 20. The default 0, or text that is no number, gives 0, and repartir then
        // adds no line.
        if (LeerNumero(f[3]) == 0)
            t = NumeroTexto(m_preguntas.Pregunta(QStringLiteral("Introduzca la cantidad para el componente ") + linea.Codigo +
                                                     QStringLiteral(" de la OF/Secuencia ") + Entero(p.NumeroOrden) +
                                                     QStringLiteral("/") + Entero(p.NumeroSecuencia) + QStringLiteral(":"),
                                                 QStringLiteral("0"))) *
                q;
        repartir(linea, t, controlLote, false, QStringLiteral("Error con los movimientos de los lotes mas antiguos"), lista);
    }
    // With nothing to propose, the user sees no empty list.
    if (lista.isEmpty())
        return m;
    QStringList texto;
    for (const TLineaMaterial& l : std::as_const(lista))
        texto << TextoLineaMaterial(l);
    const QString mostrado = texto.join(QStringLiteral("\r\n"));
    // The text shown goes to the dialog and to the comparison alike: LineasDevueltas recognises
    // untouched lines only by the very text it was given.
    m.Manuales = LineasDevueltas(
        lista, mostrado,
        m_preguntas.Lista(ParametrosPropuestaMateriales(m_ajustes.ControlVersion, controlLote), mostrado));
    return m;
}

// Books each line as a stock movement and as a PARTMAT row that carries the movement's number. p
// is changed: its memo grows with each line, so the second call for the same part goes on where
// the first ended.
void ActualizacionPartes::GenerarParteMateriales(TDatosParteProduccion& p, const TOperacionParte& op,
                                                 const QString& almacen, const QList<TLineaMaterial>& Lista)
{
    if (Lista.isEmpty())
        return;
    const bool controlLote = m_ajustes.ControlNumeroLote;
    const bool controlVersion = m_ajustes.ControlVersion;
    const QString c = op.CodigoComponente;
    for (const TLineaMaterial& linea : Lista) {
        const QString& codigo = linea.Codigo;
        const double cantidad = linea.Cantidad;
        QString version;
        if (controlVersion) {
            version = linea.Version;
            // Direct lines come without a version, and the user may have emptied one in the list;
            // the order's version then stands in.
            if (version.isEmpty())
                version = m_servicios.VersionComponenteOF(p.NumeroOrden, codigo);
        }
        const QString lote = controlLote ? linea.Lote : QString();
        const QString tipoMov =
            linea.Tipo == QLatin1String("Desperdicio") ? QStringLiteral("EDE") : QStringLiteral("SOF");
        const QString ubicacion = m_almacen.UbicacionEntradaProceso(op.CodigoProceso);
        // Asked before the movement is inserted, so the check sees the stock as it is without this
        // line.
        m_almacen.ComprobacionAlertaStockArticulo(codigo, almacen, m_servicios.VersionComponenteOF(p.NumeroOrden, codigo),
                                                  lote, ubicacion, cantidad);
        int movimiento = 0;
        QString error;
        if (!m_almacen.InsertarMovimiento(codigo, p.Fecha, p.Hora, tipoMov, 0, almacen, cantidad, 0, 0, p.NumeroOrden,
                                          p.NumeroSecuencia, lote, TDateTime(0.0), version, QString(), ubicacion,
                                          movimiento, error))
            Abortar(QStringLiteral("¡Error insertando movimiento!. Motivo: ") + error);
        QString desc = linea.Descripcion;
        double precioLinea = 0, importe = 0;
        // A line with an article code takes its description from ARTICULO and stores price and
        // amount as 0. A line without a code has only its own data: 3 units at 2.5 give an amount
        // of 7.5.
        if (!codigo.isEmpty())
            desc = Primero(m_c.exec(QStringLiteral("SELECT Descripcion FROM ARTICULO   WHERE Codigo = ?"), {codigo})).toString();
        else {
            precioLinea = linea.Precio;
            importe = cantidad * linea.Precio;
        }
        // The highest line number is read again on each try, so a number another session took in
        // the meantime is passed over.
        for (int intento = 1;; ++intento) {
            const int numeroLinea =
                LeerEntero(Primero(m_c.exec(
                    QStringLiteral("SELECT MAX(Linea) FROM PARTMAT   WHERE NumeroOrden = ?    AND CodigoComponente = ?"),
                    {p.NumeroOrden, c}))) +
                1;
            try {
                m_c.exec(QStringLiteral("INSERT INTO PARTMAT (NumeroOrden, CodigoComponente, Linea, NumeroOperacion, "
                                        "CodigoMaterial, NumeroLote, Version, Cantidad, Descripcion, Precio, Importe, "
                                        "Fecha, NumeroMovimiento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {p.NumeroOrden, c, numeroLinea, op.NumeroOperacion, codigo, lote, version, V6(cantidad), desc,
                          V6(precioLinea), V6(importe), Instante(p.Fecha), movimiento});
                break;
            } catch (const db::DbError& e) {
                // Lock conflicts go out unchanged. A duplicate key starts another round until the
                // tries run out, and any other error ends the posting with its reason.
                if (e.kind() == db::DbError::LockConflict)
                    throw;
                if (e.kind() != db::DbError::DuplicateKey)
                    Abortar(QStringLiteral("¡Error grabando el parte de materiales de la OF ") + Entero(p.NumeroOrden) +
                            QStringLiteral("!. Motivo: ") + e.Message);
                if (intento >= TMDProduccion::kIntentosGrabar)
                    Abortar(QStringLiteral("¡Error grabando el parte de materiales de la OF ") + Entero(p.NumeroOrden) +
                            QStringLiteral("!. Motivo: no queda número de línea libre"));
            }
        }
        // This is the line format MovimientosSalida and Desactualizar read. Storing it at once
        // ties the movement to the part before the next line is booked.
        p.NumeroMovimientoSalida += Entero(movimiento) + QStringLiteral("\r\n");
        GrabarParte(p);
    }
}

// ================================================================== unposting

bool ActualizacionPartes::Desactualizar(const ClaveParte& Clave, bool Silencio)
{
    // A false result can come after some rows are already deleted, so the caller must undo the
    // transaction on false as well as on an exception. Lock conflicts in the guarded deletions are
    // thrown on, while their other errors become a notice, unless Silencio is set, and false.
    RequerirTransaccion();
    // Answers false itself, so a failing step can show its notice and leave in one statement.
    auto aviso = [&](const QString& t) {
        if (!Silencio)
            m_preguntas.Aviso(t);
        return false;
    };
    TDatosParteProduccion p;
    if (!LeerParte(Clave, p))
        return aviso(QStringLiteral("¡No ha sido posible desactualizar el parte!"));
    // Pass 0 handles the part asked for, whose PARTE row stays. Later passes handle the follow-ups
    // that posting made, whose rows are deleted too. p is replaced at the end of each pass.
    for (int pasada = 0;; ++pasada) {
        try {
            m_c.exec(QStringLiteral("DELETE FROM BONO   WHERE CodigoOperario = ?    AND Fecha = ?    AND Hora = ?    AND "
                                    "NumeroParte = ?"),
                     {p.CodigoOperario, Instante(p.Fecha), Instante(HoraDe(p.Hora)), p.NumeroParte});
        } catch (const db::DbError& e) {
            if (e.kind() == db::DbError::LockConflict)
                throw;
            return aviso(QStringLiteral("¡ Bono no Eliminado !"));
        } catch (const std::exception&) {
            return aviso(QStringLiteral("¡ Bono no Eliminado !"));
        }
        if (p.PiezasContables == kNO)
            return true;
        auto entrada = [&](int numero, const char* tipo) {
            // Finds the movement by its stored number and also those of the same type, operation
            // and instant, so an entry whose number was lost goes as well. With no movement found
            // there is nothing to delete, and that counts as success.
            const db::Result m =
                m_c.exec(QStringLiteral("SELECT Numero FROM MOVIMTO   WHERE Numero = ?    OR (TipoMovimiento = ?        AND "
                                        "NumeroDocumento = ?        AND LineaDocumento = ?        AND Fecha = ?        AND "
                                        "Hora = ?)   ORDER BY Numero"),
                         {numero, QString::fromLatin1(tipo), p.NumeroOrden, p.NumeroSecuencia, Instante(p.Fecha),
                          Instante(HoraDe(p.Hora))});
            for (const QVariantList& f : m.rows) {
                const int n = LeerEntero(f[0]);
                if (!m_almacen.EliminarMovimiento(n))
                    return aviso(QStringLiteral("¡Movimiento ") + Entero(n) + QStringLiteral(" no eliminado!"));
            }
            return true;
        };
        if (p.NumeroMovimientoEntrada != 0 && m_servicios.EsUltimaOperacion(p.NumeroOrden, p.NumeroSecuencia) &&
            !entrada(p.NumeroMovimientoEntrada, "EOF"))
            return false;
        if (p.NumeroMovimientoDefect != 0 && !entrada(p.NumeroMovimientoDefect, "EDF"))
            return false;
        for (const QString& linea : p.NumeroMovimientoSalida.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = linea.trimmed().toInt(&ok);
            if (!ok || n <= 0)
                continue;
            // The material lines go before their movement, in the same order as when a part is
            // posted again. The number links the two, and a failure in either stops the unposting.
            try {
                m_c.exec(QStringLiteral("DELETE FROM PARTMAT WHERE NumeroMovimiento = ?"), {n});
            } catch (const db::DbError& e) {
                if (e.kind() == db::DbError::LockConflict)
                    throw;
                return aviso(QStringLiteral("¡Parte de materiales del movimiento ") + linea +
                             QStringLiteral(" no eliminado!"));
            } catch (const std::exception&) {
                return aviso(QStringLiteral("¡Parte de materiales del movimiento ") + linea +
                             QStringLiteral(" no eliminado!"));
            }
            if (!m_almacen.EliminarMovimiento(n))
                return aviso(QStringLiteral("¡Movimiento ") + linea + QStringLiteral(" no eliminado!"));
        }
        if (pasada > 0) {
            try {
                // The double colon is needed: this method's parameter Clave hides the function
                // that builds the key values.
                m_c.exec(QStringLiteral("DELETE FROM PARTE") + kClave, ::Clave(p.CodigoOperario, p.Fecha, p.Hora, p.NumeroParte));
            } catch (const db::DbError& e) {
                if (e.kind() == db::DbError::LockConflict)
                    throw;
                return aviso(QStringLiteral("¡ Parte de la Siguiente Secuencia no Eliminado !"));
            } catch (const std::exception&) {
                return aviso(QStringLiteral("¡ Parte de la Siguiente Secuencia no Eliminado !"));
            }
        }
        // The follow-up that posting made: the next operation of the same
        // component, with the finished quantity, the operator and the start
        // instant posting gave it.
        const db::Result ops = m_c.exec(
            QStringLiteral("SELECT NumeroSecuencia, CodigoComponente, OperacionPERT FROM OORDEN WHERE NumeroOrden = ?   AND "
                           "NumeroSecuencia >= ? ORDER BY NumeroSecuencia"),
            {p.NumeroOrden, p.NumeroSecuencia});
        // Sorted from the part's own sequence upwards, row 0 is its operation and row 1 the one
        // after. The chain ends here when there is no second row, the first lacks Sig:3 or the
        // components differ.
        if (ops.rows.size() < 2 || !ops.rows[0][2].toString().contains(QLatin1String("Sig:3")) ||
            ops.rows[1][1].toString() != ops.rows[0][1].toString())
            return true;
        const int siguiente = LeerEntero(ops.rows[1][0]);
        const db::Result tipo = m_c.exec(
            QStringLiteral("SELECT TipoOperacion FROM OORDEN WHERE NumeroOrden = ? AND NumeroSecuencia = ?"),
            {p.NumeroOrden, siguiente});
        const bool externa = !tipo.rows.isEmpty() && tipo.rows[0][0].toString() == QLatin1String("Externa");
        // The operator ParteSiguiente gave the follow-up; the search below relies on it.
        const int operario = externa ? 0 : m_ajustes.OperarioPorDefecto;
        const qint64 inicio = Segundos(p.Fecha) + Segundos(HoraDe(p.Hora));
        // A numbered part's follow-up keeps its instant with a higher number;
        // one without number starts a second (or, past a clash, a few) later.
        const qint64 desde = p.NumeroParte != 0 ? inicio : inicio + 1;
        // This matches the INSERT loop of posting: its first try is one second after the start and
        // its last kIntentosGrabar seconds after. For a start at second 1000 the range opens at
        // 1001. A numbered part leaves only its own instant.
        const qint64 hasta = p.NumeroParte != 0 ? inicio : inicio + TMDProduccion::kIntentosGrabar;
        // Day and time are separate columns, so the query narrows by day only and may span two
        // days around midnight. The quantity is bound with V6, as it was stored, or the comparison
        // could miss it.
        const db::Result candidatos = m_c.exec(
            QStringLiteral("SELECT CodigoOperario, Fecha, Hora, NumeroParte FROM PARTE WHERE NumeroOrden = ? AND "
                           "NumeroSecuencia = ? AND CodigoOperario = ? AND CantidadTerminada = ? AND Fecha >= ? AND "
                           "Fecha <= ? ORDER BY Fecha, Hora, NumeroParte"),
            {p.NumeroOrden, siguiente, operario, V6(p.CantidadTerminada), Instante(DiaDe(DeSegundos(desde))),
             Instante(DiaDe(DeSegundos(hasta)))});
        bool encontrado = false;
        for (const QVariantList& f : candidatos.rows) {
            const qint64 t = Segundos(LeerFecha(f[1])) + Segundos(HoraDe(LeerFecha(f[2])));
            const int numero = LeerEntero(f[3]);
            // Day and time joined give the exact instant, which the query could not test.
            if (t < desde || t > hasta)
                continue;
            // For part 41 only numbers from 42 up can be its follow-up. For an unnumbered part a
            // number above 0 is refused, as posting leaves its follow-up without one.
            if ((p.NumeroParte != 0) != (numero > p.NumeroParte))
                continue;
            TDatosParteProduccion s;
            // The first match in order of time and number becomes the part of the next pass, which
            // deletes what its posting made and looks for a follow-up of its own.
            if (LeerParte({LeerEntero(f[0]), LeerFecha(f[1]), LeerFecha(f[2]), numero}, s)) {
                p = s;
                encontrado = true;
                break;
            }
        }
        // Finding no follow-up is the normal end of the chain and counts as success: posting makes
        // none until the operation has reached grade 2.
        if (!encontrado)
            return true;
    }
}
