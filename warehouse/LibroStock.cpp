/*
 * Keeps the stock ledger, the MOVIMTO table: it numbers, inserts, rewrites and deletes movements,
 * and recomputes the running balances and average price of the rows that follow. A posting goes
 * through InsertarFilaLibro, which picks the number and may bring back the walk's two reads, and
 * then through RegenerarLibro, whose walk carries stock, price and dimension balances from row to
 * row. Walks write through Escrituras, so a read that depends on rows already walked must send the
 * pending writes first. The ledger's locks must be held before a posting reads the highest number
 * or a walk reads the rows it rewrites. A lock conflict is rethrown for the guard to repeat the
 * call, while a refused write is answered with false.
 */
#include "warehouse/LibroStock.h"

#include "genew/helpers/Valores.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/TransactionLock.h"
#include "warehouse/AlmacenSQL.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

using namespace almacen;

namespace {

// Newest first, so TOP 1 gives the last row in ledger order. The walks read by the same three keys
// ascending; if one of the two orders changed alone, the start row would no longer be the row just
// before the walk.
const QString kOrdenLibro = QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Numero DESC");
// A ceiling only: each refused number is another writer's committed movement.
constexpr int kIntentosNumero = 1000;

double R6(double v) { return RedondearDecimales(v, 6); }
// The average price divisions pass through here. An infinity or NaN would otherwise be stored as a
// price and carried into the rows that follow.
double Finito(double v) { return std::isfinite(v) ? v : 0.0; }

// The ledger's statements bind their values. A quantity, price or balance
// goes with the six decimals it is stored with; a date-time in the stored
// form to the whole second, as its literal was written (the milliseconds of
// an assembly's instant dropped), so that a row is found again by the
// instant it was written with.
QVariant V6(double v) { return R6(v); }
// The seconds must lie between 0 and 86399, or the hour would pass 23. The 31st of January 2025
// with 3661 seconds gives "2025-01-31 01:01:01". The fixed width makes the texts sort in time
// order for years of four digits.
QString TextoInstante(QDate dia, int segundos)
{
    int y = 0, m = 0, d = 0;
    dia.getDate(&y, &m, &d);
    char b[64];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, segundos / 3600, segundos / 60 % 60,
                  segundos % 60);
    return QString::fromLatin1(b);
}
QString Instante(TDateTime t) { return TextoInstante(t.toQDate(), t.toQTime().msecsSinceStartOfDay() / 1000); }
// A time of day moved by whole seconds; before midnight it is the day before
// the zero date, which sorts before every time of day.
QString InstanteDesplazado(TDateTime hora, qint64 segundos)
{
    const qint64 s = Segundos(hora) + segundos;
    // The day is rounded down, also below zero, where plain division would round towards zero and
    // leave negative seconds. Midnight moved by -1 gives s = -1, day -(86400 / 86400) = -1 and
    // 86399 seconds left: "1899-12-29 23:59:59".
    const qint64 dia = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    return TextoInstante(QDate(1899, 12, 30).addDays(dia), int(s - dia * 86400));
}

// A lock lost to another writer is no failure of the call: it goes up to the
// guard, which undoes the call and runs it again.
void RelanzarBloqueo(const db::DbError& e)
{
    // Errors of other kinds fall through to the handler that called this, which then answers
    // false.
    if (e.kind() == db::DbError::LockConflict)
        throw e;
}

// A walk's writes travel together; a long walk sends them in slices, so that
// no trip grows without bound.
constexpr int kSentenciasPorViaje = 256;

// A server pays a round trip per statement, SQLite none: there a group runs
// statement by statement, sparing the savepoint a group of its own costs.
bool EnViajes(const db::Connection& c) { return c.backend() != db::Backend::SQLite; }

// Statements that do not change the database (or whose partial work the
// call's own guard undoes), in one trip where trips cost.
QList<db::Result> Juntas(db::Connection& c, const QList<db::BatchStatement>& sentencias)
{
    if (EnViajes(c))
        return c.execBatch(sentencias);
    // The answers keep the order of the statements on both paths. Callers pick them by position,
    // so a statement added to a list shifts the positions after it.
    QList<db::Result> r;
    r.reserve(sentencias.size());
    for (const db::BatchStatement& s : sentencias)
        r.append(c.exec(s.tsql, s.params));
    return r;
}

// The writes of a walk, held until a read of the walk, its end or a full
// slice sends them: a row written is only read again by the walk's own reads.
class Escrituras {
public:
    explicit Escrituras(db::Connection& c) : m_c(c), m_juntas(EnViajes(c)) {}
    // False when the database refused one (the call's guard undoes the rest).
    bool Anadir(db::BatchStatement sentencia)
    {
        m_pendientes.append(std::move(sentencia));
        if (!m_juntas)
            return Enviar();
        // Pending writes stay below 256: the append that reaches 256 sends the slice at once. A
        // true answer for a held statement means it was accepted here, not that the database has
        // run it.
        return m_pendientes.size() < kSentenciasPorViaje || Enviar();
    }
    bool Enviar()
    {
        if (m_pendientes.isEmpty())
            return true;
        // The list is emptied before the trip, so a refused slice is not sent again by a later
        // Enviar.
        const QList<db::BatchStatement> viaje = std::exchange(m_pendientes, {});
        try {
            Juntas(m_c, viaje);
        } catch (const db::DbError& e) {
            RelanzarBloqueo(e);
            return false;
        }
        return true;
    }
    // The walk's end: its last writes travel with what the call does next
    // (on a server, with its commit or the release of its savepoint); a
    // refusal then fails the call as it would here.
    bool Terminar()
    {
        // Where statements run one by one nothing is pending by now, and Enviar then answers true
        // without a trip.
        if (!m_juntas || m_pendientes.isEmpty())
            return Enviar();
        try {
            m_c.holdWrites(std::exchange(m_pendientes, {}));
        } catch (const db::DbError& e) {
            RelanzarBloqueo(e);
            return false;
        }
        return true;
    }

private:
    db::Connection& m_c;
    const bool m_juntas;
    QList<db::BatchStatement> m_pendientes;
};

// A walk's two reads: its start row (with the last balance of each dimension
// given) and the rows from its date on.
QList<db::BatchStatement> LecturasInicioYFilas(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                               const QString& NumeroLote, const QString& Version,
                                               const QString& Ubicacion, TDateTime Fecha, TDateTime Hora,
                                               int NumeroMovimientoActual)
{
    const QString fecha = Instante(Fecha);
    const QString antes = QStringLiteral("     AND Numero <> ?     AND (Fecha < ?          OR (Fecha = ?              AND "
                                         "Hora < ?))");
    // The start row must lie more than a second before the movement on its day, or on an earlier
    // day. For a movement at 10:00:00 the limit is 09:59:59, exclusive, so rows of the preceding
    // second are walked again. The movement's own number is left out, so it cannot serve as its
    // own start.
    const QVariantList valoresAntes{NumeroMovimientoActual, fecha, fecha, InstanteDesplazado(Hora, -1)};
    const std::pair<const char*, const char*> columnas[4] = {
        {"StockLote", "NumeroLote"}, {"StockUbicacion", "Ubicacion"}, {"StockVersion", "Version"}, {"StockAlmacen", "CodigoAlmacen"}};
    const QString* valores[4] = {&NumeroLote, &Ubicacion, &Version, &CodigoAlmacen};
    db::BatchStatement inicio{QStringLiteral("SELECT TOP 1 StockArticulo, PrecioMedio, Fecha, Numero "), {}};
    // A balance column is added for each dimension that has a value, whether or not its control is
    // on. RecorrerLibro steps through the columns from position 4 under the same condition, so the
    // order here must match its dims: lot, location, version, warehouse.
    for (int k = 0; k < 4; ++k) {
        if (valores[k]->isEmpty())
            continue;
        inicio.tsql += QStringLiteral(", (SELECT TOP 1 ") + QLatin1String(columnas[k].first) +
                       QStringLiteral("    FROM MOVIMTO    WHERE CodigoArticulo = ?     AND ") +
                       QLatin1String(columnas[k].second) + QStringLiteral(" = ?") + antes +
                       QStringLiteral("   ORDER BY Fecha DESC, Hora DESC, Numero DESC) as ") +
                       QLatin1String(columnas[k].first) + QStringLiteral(" ");
        // Values are bound by position, so they are added in the order the question marks appear
        // in the text: each subquery's first, the outer query's last.
        inicio.params << CodigoArticulo << *valores[k] << valoresAntes;
    }
    inicio.tsql += QStringLiteral("  FROM MOVIMTO   WHERE CodigoArticulo = ?") + antes + kOrdenLibro;
    inicio.params << CodigoArticulo << valoresAntes;
    // The second read takes the whole of the starting date, including rows earlier that day than
    // the start row. The walk skips those itself.
    return {inicio,
            {QStringLiteral("SELECT * FROM MOVIMTO   WHERE CodigoArticulo = ?    AND Fecha >= ?  ORDER BY Fecha, Hora, Numero"),
             {CodigoArticulo, fecha}}};
}


// The ledger's columns in a result, found once for all its rows.
struct ColumnasFila {
    int numero, fecha, hora, tipo, almacen, lote, version, ubicacion, cantidad, precio, importe, stock, stockAlmacen,
        stockLote, stockVersion, stockUbicacion, precioMedio;
    explicit ColumnasFila(const db::Result& r)
        : numero(r.columnIndex(u"Numero")), fecha(r.columnIndex(u"Fecha")), hora(r.columnIndex(u"Hora")),
          tipo(r.columnIndex(u"TipoMovimiento")), almacen(r.columnIndex(u"CodigoAlmacen")),
          lote(r.columnIndex(u"NumeroLote")), version(r.columnIndex(u"Version")), ubicacion(r.columnIndex(u"Ubicacion")),
          cantidad(r.columnIndex(u"Cantidad")), precio(r.columnIndex(u"Precio")), importe(r.columnIndex(u"Importe")),
          stock(r.columnIndex(u"StockArticulo")), stockAlmacen(r.columnIndex(u"StockAlmacen")),
          stockLote(r.columnIndex(u"StockLote")), stockVersion(r.columnIndex(u"StockVersion")),
          stockUbicacion(r.columnIndex(u"StockUbicacion")), precioMedio(r.columnIndex(u"PrecioMedio"))
    {
    }
};

FilaLibro LeerFila(const db::Result& r, const ColumnasFila& c, int i)
{
    const auto& fila = r.rows[i];
    // A column the result does not have shows as an index below zero and reads as null, which
    // becomes 0, a zero date or an empty text in the row.
    auto v = [&](int columna) { return columna < 0 ? QVariant() : fila.value(columna); };
    FilaLibro f;
    f.numero = v(c.numero).toInt();
    f.fecha = LeerFecha(v(c.fecha));
    f.hora = LeerFecha(v(c.hora));
    f.tipo = v(c.tipo).toString();
    f.almacen = v(c.almacen).toString();
    f.lote = v(c.lote).toString();
    f.version = v(c.version).toString();
    f.ubicacion = v(c.ubicacion).toString();
    f.cantidad = LeerNumero(v(c.cantidad));
    f.precio = LeerNumero(v(c.precio));
    f.importe = LeerNumero(v(c.importe));
    f.stock = LeerNumero(v(c.stock));
    f.stockAlmacen = LeerNumero(v(c.stockAlmacen));
    f.stockLote = LeerNumero(v(c.stockLote));
    f.stockVersion = LeerNumero(v(c.stockVersion));
    f.stockUbicacion = LeerNumero(v(c.stockUbicacion));
    f.precioMedio = LeerNumero(v(c.precioMedio));
    return f;
}

db::BatchStatement SentenciaActualizar(const FilaLibro& f, int decimales)
{
    // The amount is rounded to the currency's decimals here as well, because AplicarMovimiento may
    // have replaced it with average price times quantity after the first rounding. The values
    // follow the order of the SET list, with the row's number last for the WHERE.
    return {QStringLiteral("UPDATE MOVIMTO SET Cantidad = ?,                    Precio = ?,                    Importe = ?,      "
                           "              PrecioMedio=?,                    StockArticulo=?,                    "
                           "StockAlmacen=?,                    StockVersion=?,                    StockUbicacion=?,      "
                           "              StockLote=?  WHERE Numero = ?"),
            {V6(f.cantidad), V6(f.precio), V6(RedondearDecimales(f.importe, decimales)), V6(f.precioMedio), V6(f.stock),
             V6(f.stockAlmacen), V6(f.stockVersion), V6(f.stockUbicacion), V6(f.stockLote), f.numero}};
}

}  // namespace

// ------------------------------------------------------------- the rules

void RedondearEntrada(FilaLibro& f, int DecimalesImporte)
{
    // The walks round what they read before applying a rule, so the arithmetic starts from the
    // precision the row will be stored with. The amount has its own number of decimals.
    f.cantidad = R6(f.cantidad);
    f.precio = R6(f.precio);
    f.importe = RedondearDecimales(f.importe, DecimalesImporte);
}

void RedondearSalida(FilaLibro& f)
{
    // The walks call this before copying a row's balances into their running values. The next row
    // then starts from exactly what this one stores, and a later walk that starts at this row gets
    // the same figures.
    f.stock = R6(f.stock);
    f.precioMedio = R6(f.precioMedio);
    f.stockAlmacen = R6(f.stockAlmacen);
    f.stockLote = R6(f.stockLote);
    f.stockVersion = R6(f.stockVersion);
    f.stockUbicacion = R6(f.stockUbicacion);
}

// Codes are compared exactly. One that is not listed, also a listed one in lower case, falls to
// Otra, and the walks then leave the row's stored balances as they are.
ReglaMovimiento ReglaDe(const QString& t)
{
    if (t == u"EC" || t == u"EI" || t == u"EOF" || t == u"R")
        return ReglaMovimiento::Entrada;
    if (t == u"EDE" || t == u"EDV" || t == u"ET")
        return ReglaMovimiento::EntradaMedia;
    if (t == u"EDF")
        return ReglaMovimiento::Defectuosas;
    if (t == u"EEX" || t == u"SEX")
        return ReglaMovimiento::Exterior;
    if (t == u"SDC")
        return ReglaMovimiento::DevolucionCompra;
    if (t == u"SDF" || t == u"SI" || t == u"SOF" || t == u"ST" || t == u"SV")
        return ReglaMovimiento::SalidaMedia;
    if (t == u"I")
        return ReglaMovimiento::Inventario;
    return ReglaMovimiento::Otra;
}

// Here s and a are the article's stock and average price before the row, and d returns the change
// in stock, which the walks add to the dimension balances too. For counts and unlisted types it
// answers false with f and d untouched; the walks handle those two before calling.
bool AplicarMovimiento(FilaLibro& f, double s, double a, double& d)
{
    const double q = f.cantidad;
    switch (ReglaDe(f.tipo)) {
    case ReglaMovimiento::Entrada:
        // With s = 10, a = 2 and an entry of 5 for an amount of 20, the price is (20 + 20) / 15 =
        // 2.666667 once rounded. While the resulting stock is not positive the old average stays.
        // If the entry lifts a negative stock above zero, its own price becomes the average, since
        // there is nothing left on hand to weigh.
        if (s + q <= 0)
            f.precioMedio = a;
        else if (s < 0)
            f.precioMedio = f.precio;
        else
            f.precioMedio = Finito((s * a + f.importe) / (s + q));
        d = q;
        break;
    case ReglaMovimiento::EntradaMedia:
        // The entry is valued at the current average, so the price and amount it was posted with
        // are overwritten. An earlier change of average therefore reaches these rows when they are
        // walked again.
        f.precioMedio = a;
        f.precio = a;
        f.importe = a * q;
        d = q;
        break;
    case ReglaMovimiento::Defectuosas:
        // The row keeps its own price and amount and moves no stock. Rows after it see the same
        // stock and average as before it.
        f.precioMedio = a;
        d = 0;
        break;
    case ReglaMovimiento::Exterior:
        // Revalued at the current average like an ordinary movement, but with no change in stock:
        // the quantity is outside the balances.
        f.precioMedio = a;
        f.precio = a;
        f.importe = a * q;
        d = 0;
        break;
    case ReglaMovimiento::DevolucionCompra:
        // Returning 4 of 10 units at average 2 for an amount of 12 gives (20 - 12) / 6 = 1.333333.
        // An amount of 20 or more would leave a remaining value of zero or less, so the old
        // average is kept.
        if (s - q <= 0 || s * a - f.importe <= 0)
            f.precioMedio = a;
        else if (s < 0)
            f.precioMedio = f.precio;
        else
            f.precioMedio = Finito((s * a - f.importe) / (s - q));
        d = -q;
        break;
    case ReglaMovimiento::SalidaMedia:
        f.precioMedio = a;
        f.precio = a;
        f.importe = a * q;
        d = -q;
        break;
    case ReglaMovimiento::Inventario:
    case ReglaMovimiento::Otra:
        return false;
    }
    f.stock = s + d;
    return true;
}

// A quantity of zero counts as one unit in.
double CantidadUnidadSerie(double Cantidad) { return Cantidad < 0 ? -1.0 : 1.0; }

RangoSeries LeerRangoSeries(const QString& LoteOrden)
{
    RangoSeries r;
    // "0005-0012" gives width 4, first 5 and last 12. Without a hyphen the last number is 0, which
    // tells a single number from a range. A part that is not a number reads as 0, and the width is
    // that of the first part alone.
    const int guion = int(LoteOrden.indexOf(QLatin1Char('-')));
    const QString primero = guion >= 0 ? LoteOrden.left(guion) : LoteOrden;
    r.Ancho = int(primero.size());
    r.Primero = primero.toInt();
    r.Ultimo = guion >= 0 ? LoteOrden.mid(guion + 1).toInt() : 0;
    return r;
}

// Pads with zeros and never cuts: 7 with width 4 gives 0007, and 12345 stays whole.
QString NumeroSerie(int Numero, int Ancho) { return QStringLiteral("%1").arg(Numero, Ancho, 10, QLatin1Char('0')); }

QStringList SeriesDesdeBase(const QString& Base, int Unidades)
{
    QStringList series;
    // A base of "L" and 3 units give L0001, L0002 and L0003. Zero or fewer units give an empty
    // list, and from 10000 on the suffix grows to five digits.
    for (int n = 1; n <= Unidades; ++n)
        series << Base + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    return series;
}

QString ComponerLoteAutomatico(const PiezasLote& p)
{
    const QString& tipo = p.TipoMovimiento;
    const bool produccion = tipo == QLatin1String("EOF") || tipo == QLatin1String("EDF");
    int ancho = 8;
    if (p.Prefijo.startsWith(QLatin1String("DOC"))) {
        // The width is the digit at position 4, as in "DOC:6". A missing digit, a 0 or a 9 falls
        // back to 8, which is why the explicit "DOC:0" is handled apart just below.
        const int d = p.Prefijo.size() >= 5 && p.Prefijo[4].isDigit() ? p.Prefijo[4].digitValue() : -1;
        ancho = d >= 1 && d <= 8 ? d : 8;
    }
    if (p.Prefijo.contains(QLatin1String("DOC:0")))
        ancho = 0;
    const bool documental = produccion || tipo == QLatin1String("EC");
    QString lote;
    if (p.Prefijo.left(3) == QLatin1String("DOC") && documental)
        lote = QStringLiteral("%1").arg(p.NumeroDocumento, ancho, 10, QLatin1Char('0'));
    const int barra = int(p.Prefijo.indexOf(QLatin1Char('/')));
    if (barra >= 0 && p.Prefijo.mid(barra + 1) == QLatin1String("LIN") && documental)
        lote += QStringLiteral("/%1").arg(p.LineaDocumento, 4, 10, QLatin1Char('0'));
    // An order's own lot is added for production types alone, and the word Auto stands for having
    // none. The slash is left out when nothing comes before it.
    if (produccion && !p.LoteOrden.isEmpty() && p.LoteOrden != QLatin1String("Auto"))
        lote += (lote.isEmpty() ? QString() : QStringLiteral("/")) + p.LoteOrden;
    // The counter comes last, with eight digits: "000123/0002" with counter 45 becomes
    // "000123/0002/00000045". With no counter and no part that applies, the lot is empty.
    if (p.ConContador) {
        if (!lote.isEmpty())
            lote += QStringLiteral("/");
        lote += QStringLiteral("%1").arg(p.Contador, 8, 10, QLatin1Char('0'));
    }
    return lote;
}

QString TextoPreguntaLote(const QString& TipoMovimiento, int NumeroDocumento, const QString& CodigoArticulo)
{
    if (TipoMovimiento == QLatin1String("EOF"))
        return QStringLiteral("Introduzca el Número de Lote para la OF: ") + QString::number(NumeroDocumento) +
               QStringLiteral(" (Artículo: ") + CodigoArticulo + QStringLiteral("): ");
    if (TipoMovimiento == QLatin1String("EDF"))
        return QStringLiteral("Introduzca el Número de Lote para las piezas defectuosas de la OF: ") +
               QString::number(NumeroDocumento) + QStringLiteral(" (Artículo: ") + CodigoArticulo + QStringLiteral("): ");
    return QStringLiteral("Introduzca el Número de Lote para el Artículo: ") + CodigoArticulo + QStringLiteral(": ");
}

QString InstanteLibro(TDateTime t) { return Instante(t); }

void InstanteMontaje(const QString& Tipo, TDateTime Fecha, TDateTime Hora, TDateTime& FechaMontaje, TDateTime& HoraMontaje)
{
    const double h = Hora.value();
    // The step of 0.0001 of a day is 8.64 seconds, which still differs once instants are cut to
    // whole seconds. EDV moves forward and the other types move back, so the row sorts on the
    // right side of its movement.
    if (Tipo == QLatin1String("EDV")) {
        // Too close to midnight the step would leave the day, so the date moves instead: a time of
        // 0.9999 becomes 0.0001 of the next day. The branch for the other types mirrors it with
        // 0.9998 of the day before.
        if (h > 0.9998) {
            FechaMontaje = TDateTime(Fecha.value() + 1);
            HoraMontaje = TDateTime(0.0001);
        } else {
            FechaMontaje = Fecha;
            HoraMontaje = TDateTime(h + 0.0001);
        }
    } else if (h < 0.0001) {
        FechaMontaje = TDateTime(Fecha.value() - 1);
        HoraMontaje = TDateTime(0.9998);
    } else {
        FechaMontaje = Fecha;
        HoraMontaje = TDateTime(h - 0.0001);
    }
}

// ------------------------------------------------------------ the ledger

QList<db::Result> LecturasJuntas(db::Connection& Conexion, const QList<db::BatchStatement>& Sentencias,
                                 const QList<db::BatchStatement>& Bloqueo)
{
    if (Bloqueo.isEmpty())
        return Juntas(Conexion, Sentencias);
    // The locks run ahead of the reads, and their answers are dropped, so position 0 of the result
    // is the first read.
    return Juntas(Conexion, Bloqueo + Sentencias).mid(Bloqueo.size());
}

namespace {

const QString kBloqueoNumeracion = QStringLiteral("voskelt ledger numbering");
// Each article has a lock of its own, so postings that touch different articles can regenerate
// side by side. The numbering lock is shared by the whole ledger.
QString BloqueoArticulo(const QString& CodigoArticulo) { return QStringLiteral("voskelt ledger article\t") + CodigoArticulo; }

// The statements given behind the locks named, in one trip; their answers.
QList<db::Result> JuntasBloqueadas(db::Connection& c, const QStringList& nombres, const QList<db::BatchStatement>& sentencias)
{
    const QList<db::BatchStatement> bloqueo = db::transactionLockStatements(c, nombres);
    if (bloqueo.isEmpty())
        return Juntas(c, sentencias);
    return Juntas(c, bloqueo + sentencias).mid(1);
}

}  // namespace

QList<db::BatchStatement> BloqueoLibro(const db::Connection& Conexion, const QString& CodigoArticulo)
{
    // The numbering is named before the article, the order in which EliminarFilaLibro takes the
    // two as well. Keep it in new code: taking them the other way round could leave two writers
    // waiting for each other.
    return db::transactionLockStatements(Conexion, {kBloqueoNumeracion, BloqueoArticulo(CodigoArticulo)});
}

void BloquearLibro(db::Connection& c, const QString& CodigoArticulo)
{
    db::lockForTransaction(c, {kBloqueoNumeracion, BloqueoArticulo(CodigoArticulo)});
}

namespace {

// A row's INSERT under a number.
db::BatchStatement SentenciaInsercion(int Numero, const MovimientoLibro& m)
{
    // No balance column is written here: stock, average price and dimension balances are filled in
    // by the walk that follows. Until then, the row must not be read as a balance.
    return {QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, "
                           "CodigoCuenta, CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, "
                           "LineaDocumento, NumeroLote, Version, FechaCaducidad, Observaciones, "
                           "Ubicacion, Auto) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {Numero, m.CodigoArticulo, Instante(m.Fecha), Instante(m.Hora), m.TipoMovimiento, m.CodigoCuenta,
             m.CodigoAlmacen, V6(m.Cantidad), V6(m.Precio), V6(m.Importe), m.NumeroDocumento, m.LineaDocumento,
             m.NumeroLote, m.Version, Instante(m.FechaCaducidad), m.Observaciones, m.Ubicacion, QStringLiteral("SI")}};
}

// The walk that follows a row just written, from the row's own instant.
TramoRegeneracion TramoDeFila(const MovimientoLibro& m, int Numero)
{
    TramoRegeneracion t;
    t.CodigoArticulo = m.CodigoArticulo;
    t.CodigoAlmacen = m.CodigoAlmacen;
    t.NumeroLote = m.NumeroLote;
    t.Version = m.Version;
    t.Ubicacion = m.Ubicacion;
    t.Fecha = m.Fecha;
    t.Hora = m.Hora;
    t.NumeroMovimientoActual = Numero;
    return t;
}

}  // namespace

// Numero returns the number used, or the last one tried when the answer is false.
// LecturasRegeneracion is filled just when the reads travelled with the insert. It stays empty
// otherwise, and the walk then does its own reading.
bool InsertarFilaLibro(db::Connection& c, const MovimientoLibro& m, int& Numero, int MaximoLeido,
                       QList<db::Result>* LecturasRegeneracion)
{
    // Another process may take the same number between the read and the
    // insert: its key then refuses ours and a fresh number is tried. A writer
    // that keeps losing that race to a busy one is not beaten by a count of
    // tries: it goes on while the ledger grows (the refusal came from a
    // movement committed meanwhile). A refusal that leaves the highest number
    // below ours is some other clash, and trying again would meet it again.
    // The highest number is read under the ledger's locks; a caller that
    // read it has taken them.
    if (MaximoLeido < 0)
        BloquearLibro(c, m.CodigoArticulo);
    for (int intento = 0; intento < kIntentosNumero; ++intento) {
        // The caller's maximum serves for the first try alone. After a refusal it is out of date,
        // so the highest number is read again; an empty ledger gives 0 and the first number is 1.
        int maximo = MaximoLeido;
        if (intento > 0 || maximo < 0) {
            const db::Result mayor = c.exec(kLecturaMaximoMovimiento);
            maximo = mayor.rows.isEmpty() ? 0 : mayor.rows[0].value(0).toInt();
        }
        // If 120 was refused and the highest number is now 125, the next try is 126. If it is 119,
        // nobody took 120, so the clash is of another kind and the call gives up.
        if (intento > 0 && maximo < Numero)
            return false;
        Numero = maximo + 1;
        const db::BatchStatement insercion = SentenciaInsercion(Numero, m);
        try {
            if (LecturasRegeneracion && EnViajes(c)) {
                // the regeneration's two reads go with the insert they follow
                const QList<db::BatchStatement> l = LecturasInicioYFilas(
                    m.CodigoArticulo, m.CodigoAlmacen, m.NumeroLote, m.Version, m.Ubicacion, m.Fecha, m.Hora, Numero);
                try {
                    // The insert goes first, so the read of the rows already contains the new one,
                    // while its number keeps it out of the start read.
                    const QList<db::Result> r = c.execBatch({insercion, l[0], l[1]});
                    *LecturasRegeneracion = {r[1], r[2]};
                    return true;
                } catch (const db::DbError& e) {
                    // These two kinds go out to the outer handler: a conflict leaves the call, and
                    // a duplicate key leads to the next number. Inserting alone under the same
                    // number would be refused again.
                    if (e.kind() == db::DbError::LockConflict || e.kind() == db::DbError::DuplicateKey)
                        throw;
                    // The failure may be the start read's, which is none of the
                    // posting (the walk then starts from zero): nothing of the
                    // trip stayed, so the insert goes alone and the walk reads
                    // for itself.
                    LecturasRegeneracion->clear();
                }
            }
            c.exec(insercion.tsql, insercion.params);
            return true;
        } catch (const db::DbError& e) {
            // a lock lost to another writer undoes the whole call, which runs again
            if (e.kind() == db::DbError::LockConflict)
                throw;
            if (e.kind() != db::DbError::DuplicateKey)
                return false;
        }
    }
    return false;
}

bool ReescribirFilaLibro(db::Connection& c, int Numero, const MovimientoLibro& m)
{
    try {
        // The number and the Auto column stay as they were. No balance is recomputed here, so the
        // caller has to regenerate, and from the earlier instant if the row moved in time. A
        // number that does not exist updates nothing and still answers true.
        c.exec(QStringLiteral("UPDATE MOVIMTO SET        CodigoArticulo = ?,        Fecha = ?,        Hora = ?,        "
                              "TipoMovimiento = ?,        CodigoCuenta = ?,        CodigoAlmacen = ?,        Cantidad = ?, "
                              "       Precio = ?,        Importe = ?,        NumeroDocumento = ?,        LineaDocumento = "
                              "?,        NumeroLote = ?,        FechaCaducidad = ?,        Version = ?,        Ubicacion "
                              "= ?,        Observaciones = ?  WHERE Numero = ?"),
               {m.CodigoArticulo, Instante(m.Fecha), Instante(m.Hora), m.TipoMovimiento, m.CodigoCuenta, m.CodigoAlmacen,
                V6(m.Cantidad), V6(m.Precio), V6(m.Importe), m.NumeroDocumento, m.LineaDocumento, m.NumeroLote,
                Instante(m.FechaCaducidad), m.Version, m.Ubicacion, m.Observaciones, Numero});
    } catch (const db::DbError& e) {
        RelanzarBloqueo(e);
        return false;
    }
    return true;
}

// Posts on a guessed number in a single trip: locks, the caller's reads, the insert and the walk's
// two reads. False means that nothing of it stays and the ordinary path must be taken; the two
// output lists are then left as they came.
bool InsertarFilaAdelantada(db::Connection& c, const QList<db::BatchStatement>& Bloqueo,
                            const QList<db::BatchStatement>& Lecturas, const MovimientoLibro& m,
                            int Previsto, const std::function<bool(const QList<db::Result>&)>& Confirmar,
                            QList<db::Result>& Leidas, QList<db::Result>& LecturasRegeneracion)
{
    // The guess is worth making just where trips cost, with a usable number and inside a running
    // transaction.
    if (!EnViajes(c) || Previsto <= 0 || !c.transactionRunning())
        return false;
    // the locks are given back with the guess when it is dropped
    QList<db::BatchStatement> viaje = Bloqueo + Lecturas;
    viaje.append(SentenciaInsercion(Previsto, m));
    viaje.append(LecturasInicioYFilas(m.CodigoArticulo, m.CodigoAlmacen, m.NumeroLote, m.Version, m.Ubicacion, m.Fecha,
                                      m.Hora, Previsto));
    const QList<db::Result> r = c.execTentative(viaje).mid(Bloqueo.size());
    if (r.isEmpty())
        return false;
    const QList<db::Result> lecturas = r.mid(0, Lecturas.size());
    // Confirmar sees the answers of the caller's own reads, without those of the locks, and
    // decides whether the guess holds. It runs before the writes are kept, so its refusal still
    // undoes the insert and the locks.
    if (!Confirmar(lecturas)) {
        c.dropTentative();
        return false;
    }
    c.keepTentative();
    Leidas = lecturas;
    // After the caller's reads comes the insert's answer, at position Lecturas.size(), and the
    // walk's start row and rows are the two after it.
    LecturasRegeneracion = {r[Lecturas.size() + 1], r[Lecturas.size() + 2]};
    return true;
}

bool RegenerarTrasFila(db::Connection& c, const AjustesLibro& Ajustes, const MovimientoLibro& Movimiento, int Numero,
                       const QList<db::Result>* Leidas)
{
    // The answer is that of RegenerarLibro. Passing Leidas, even an empty list, tells it that the
    // article's lock is already held.
    return RegenerarLibro(c, Ajustes, TramoDeFila(Movimiento, Numero), Leidas);
}

namespace {

// The walk of RegenerarLibro, the article's lock already held.
bool RecorrerLibro(db::Connection& c, const AjustesLibro& Ajustes, const TramoRegeneracion& Tramo,
                   const QList<db::Result>* Leidas)
{
    const QString& CodigoArticulo = Tramo.CodigoArticulo;
    const QString& CodigoAlmacen = Tramo.CodigoAlmacen;
    const QString& NumeroLote = Tramo.NumeroLote;
    const QString& Version = Tramo.Version;
    const QString& Ubicacion = Tramo.Ubicacion;
    const TDateTime Fecha = Tramo.Fecha;
    const TDateTime Hora = Tramo.Hora;
    const int NumeroMovimientoActual = Tramo.NumeroMovimientoActual;
    if (CodigoArticulo.isEmpty())
        return true;
    struct Dimension {
        const char* campo;
        const bool* interruptor;
        QString valor;
        bool activa = false;
        double corriente = 0;
    };
    Dimension dims[4] = {{"NumeroLote", &Ajustes.ControlNumeroLote, NumeroLote},
                         {"Ubicacion", &Ajustes.ControlUbicaciones, Ubicacion},
                         {"Version", &Ajustes.ControlVersion, Version},
                         {"CodigoAlmacen", &Ajustes.ControlAlmacenes, CodigoAlmacen}};
    const bool controlLote = Ajustes.ControlNumeroLote;
    const bool controlVersion = Ajustes.ControlVersion;
    const bool controlUbicacion = Ajustes.ControlUbicaciones;
    const bool controlAlmacen = Ajustes.ControlAlmacenes;
    // A dimension takes part when the movement has a value for it and its control is on. One with
    // a value but no control still has a column in the start read, which the loop over dims has to
    // step over.
    for (Dimension& d : dims)
        d.activa = !d.valor.isEmpty() && *d.interruptor;
    // the start row and the rows, read together unless the caller read them already
    db::Result inicioLeido, filasLeidas;
    const db::Result* inicio = nullptr;
    const db::Result* filasP = &filasLeidas;
    // Any size other than two, such as the empty list left by an insert that went alone, means the
    // reads are still to be made.
    if (Leidas && Leidas->size() == 2) {
        inicio = &(*Leidas)[0];
        filasP = &(*Leidas)[1];
    } else {
        const QList<db::BatchStatement> lecturas = LecturasInicioYFilas(CodigoArticulo, CodigoAlmacen, NumeroLote, Version,
                                                                        Ubicacion, Fecha, Hora, NumeroMovimientoActual);
        try {
            const QList<db::Result> r = Juntas(c, lecturas);
            inicioLeido = r[0];
            filasLeidas = r[1];
            inicio = &inicioLeido;
        } catch (const db::DbError& e) {
            RelanzarBloqueo(e);
            // apart: a start read that fails only means the walk starts from zero balances
            try {
                inicioLeido = c.exec(lecturas[0].tsql, lecturas[0].params);
                inicio = &inicioLeido;
            } catch (const db::DbError&) {
            }
            // Without its rows the walk cannot go on, so this failure ends the call, unlike one of
            // the start read.
            try {
                filasLeidas = c.exec(lecturas[1].tsql, lecturas[1].params);
            } catch (const db::DbError& e2) {
                RelanzarBloqueo(e2);
                return false;
            }
        }
    }
    const db::Result& filas = *filasP;
    double s = 0, a = 0;
    int numeroInicio = 0;
    TDateTime fechaInicio(0.0);
    bool hayInicio = false;
    if (inicio && !inicio->rows.isEmpty()) {
        const QVariantList& r = inicio->rows[0];
        hayInicio = true;
        s = LeerNumero(r.value(0));
        // With no start row, stock, average price and running balances stay at 0, as for an
        // article whose first movement is being walked.
        a = R6(LeerNumero(r.value(1)));
        fechaInicio = LeerFecha(r.value(2));
        numeroInicio = r.value(3).toInt();
        int col = 4;
        for (Dimension& d : dims)
            if (!d.valor.isEmpty())
                d.corriente = LeerNumero(r.value(col++));
    }
    int desde = 0;
    // A start row from an earlier day is not among the rows, so the walk begins at the first. On
    // the same day it is, and the rows up to and including it are skipped: if it is the third row,
    // desde is 3.
    if (hayInicio && almacen::Segundos(fechaInicio) == almacen::Segundos(Fecha))
        for (int i = 0; i < int(filas.rows.size()); ++i)
            if (filas.value(i, u"Numero").toInt() == numeroInicio) {
                desde = i + 1;
                break;
            }
    // With just the warehouse in control, a count replaces one warehouse's share of the article's
    // stock. As soon as lots, versions or locations are controlled, the day's counts are added up
    // instead.
    const bool soloAlmacen = !controlLote && !controlVersion && !controlUbicacion;
    double pInventario = 0;
    Escrituras escrituras(c);
    const ColumnasFila columnasFila(filas);
    for (int i = desde; i < int(filas.rows.size()); ++i) {
        FilaLibro f = LeerFila(filas, columnasFila, i);
        RedondearEntrada(f, Ajustes.DecimalesImporte);
        double* columnas[4] = {&f.stockLote, &f.stockUbicacion, &f.stockVersion, &f.stockAlmacen};
        const QString* valores[4] = {&f.lote, &f.ubicacion, &f.version, &f.almacen};
        // A dimension balance is recomputed just for rows that share the movement's value. A row
        // of another warehouse moves the article's stock but keeps its stored warehouse balance.
        bool pertenece[4];
        for (int k = 0; k < 4; ++k)
            pertenece[k] = dims[k].activa && *valores[k] == dims[k].valor;
        double d = 0;
        const ReglaMovimiento regla = ReglaDe(f.tipo);
        if (regla == ReglaMovimiento::Inventario) {
            // its reads see the rows written so far
            if (!escrituras.Enviar())
                return false;
            // A count sets the average price to its own price, whatever the average was before.
            f.precioMedio = f.precio;
            const QString filaArticulo = QStringLiteral("SELECT SUM(Cantidad) FROM MOVIMTO   WHERE CodigoArticulo = ?");
            const QString fecha = Instante(f.fecha), hora = Instante(f.hora);
            auto suma = [&](const QString& sql, const QVariantList& valores) {
                const db::Result r = c.exec(sql, valores);
                return r.rows.isEmpty() ? 0.0 : LeerNumero(r.rows[0].value(0));
            };
            if (soloAlmacen) {
                if (controlAlmacen) {
                    // a count without warehouse replaces no warehouse's share
                    pInventario = 0;
                    if (!f.almacen.isEmpty()) {
                        const QVariantList mismoInstante{CodigoArticulo, f.almacen, fecha, hora, f.numero};
                        const db::Result cuenta =
                            c.exec(QStringLiteral("SELECT COUNT(*) FROM MOVIMTO   WHERE CodigoArticulo = ?    AND "
                                                  "CodigoAlmacen = ?    AND Fecha = ?    AND Hora = ?    AND Numero < ?    "
                                                  "AND TipoMovimiento = 'I'"),
                                   mismoInstante);
                        // An earlier count of the same warehouse at the same instant has already
                        // replaced the old stock, so this one adds to it. After a count of 25, a
                        // second one of 10 leaves the warehouse with 35.
                        if (!cuenta.rows.isEmpty() && cuenta.rows[0].value(0).toInt() > 0) {
                            pInventario = 0;
                        } else {
                            // the warehouse's stock just before the count in ledger order: an exit
                            // at the same instant and before it is part of what the count replaces
                            const db::Result p = c.exec(
                                QStringLiteral("SELECT TOP 1 StockAlmacen FROM MOVIMTO   WHERE CodigoArticulo = ?    AND "
                                               "CodigoAlmacen = ?    AND (Fecha < ? OR (Fecha = ? AND (Hora < ? OR (Hora "
                                               "= ? AND Numero < ?))))") +
                                    kOrdenLibro,
                                {CodigoArticulo, f.almacen, fecha, fecha, hora, hora, f.numero});
                            pInventario = p.rows.isEmpty() ? 0.0 : LeerNumero(p.rows[0].value(0));
                        }
                        f.stockAlmacen = suma(filaArticulo + QStringLiteral("    AND CodigoAlmacen = ?    AND Fecha = ?    "
                                                                            "AND Hora = ?    AND Numero <= ?    AND "
                                                                            "TipoMovimiento = 'I'"),
                                              mismoInstante);
                    }
                    // With 100 in the article, 30 of them in this warehouse, and a count of 25,
                    // the stock becomes 100 - 30 + 25 = 95: the other warehouses' 70 are kept.
                    f.stock = s - pInventario + f.cantidad;
                } else {
                    // With no dimension in control the counted quantity is the article's whole
                    // stock.
                    f.stock = f.cantidad;
                }
            } else {
                // Adds the counts of the same day up to this row in ledger order, the row itself
                // included, since Numero is compared with <=.
                const QString dia = QStringLiteral("    AND Fecha = ?    AND (Hora < ? OR          (Hora = ? AND           "
                                                   "Numero <= ?))     AND TipoMovimiento = 'I'");
                const QVariantList valoresDia{fecha, hora, hora, f.numero};
                for (int k = 0; k < 4; ++k)
                    if (pertenece[k])
                        *columnas[k] = suma(filaArticulo + QStringLiteral("    AND ") + QLatin1String(dims[k].campo) +
                                                QStringLiteral(" = ?") + dia,
                                            QVariantList{CodigoArticulo, *valores[k]} + valoresDia);
                // The article's stock is the sum of the day's counts so far. Counts of 10 for lot
                // A and then 5 for lot B leave lot B with 5 and the article with 15, and stock
                // that was not counted drops out.
                f.stock = suma(filaArticulo + dia, QVariantList{CodigoArticulo} + valoresDia);
                f.precioMedio = R6(f.precioMedio);
            }
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    dims[k].corriente = *columnas[k];
        } else if (regla == ReglaMovimiento::Otra) {
            // An unlisted type is taken at its word: its stored balances become the running ones,
            // and its stored stock and average price are what the next row starts from.
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    dims[k].corriente = *columnas[k];
        } else {
            AplicarMovimiento(f, s, a, d);
            // The dimension columns move by the same change as the article's stock, each from its
            // own running balance. Defective and outside quantities have d = 0 and so repeat the
            // balance.
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    *columnas[k] = dims[k].corriente + d;
        }
        RedondearSalida(f);
        // Taken again after the rounding, so that the running balances equal the stored columns
        // and no finer remainder is carried along.
        for (int k = 0; k < 4; ++k)
            if (pertenece[k])
                dims[k].corriente = *columnas[k];
        if (!escrituras.Anadir(SentenciaActualizar(f, Ajustes.DecimalesImporte)))
            return false;
        s = f.stock;
        a = f.precioMedio;
        // A defective entry changes neither stock nor average price, so the rows after it would
        // come out the same. Leaving the loop still reaches Terminar, which sends this row's own
        // write.
        if (f.numero == NumeroMovimientoActual && f.tipo == QLatin1String("EDF"))
            break;
    }
    return escrituras.Terminar();
}

}  // namespace

bool RegenerarLibro(db::Connection& c, const AjustesLibro& Ajustes, const TramoRegeneracion& Tramo,
                    const QList<db::Result>* Leidas)
{
    if (Tramo.CodigoArticulo.isEmpty())
        return true;
    // Callers that pass Leidas have the lock from the insert. One that passes null gets it here,
    // before the walk reads.
    if (!Leidas)
        db::lockForTransaction(c, {BloqueoArticulo(Tramo.CodigoArticulo)});
    return RecorrerLibro(c, Ajustes, Tramo, Leidas);
}

// One walk instead of one per combination: the same rows as one
// regeneration per warehouse, lot, version and location, each read once.
bool RegenerarArticuloLibro(db::Connection& c, const AjustesLibro& Ajustes, const RegeneracionArticulo& Articulo)
{
    const QString& CodigoArticulo = Articulo.CodigoArticulo;
    const TDateTime Fecha = Articulo.Fecha;
    const QStringList& Almacenes = Articulo.Almacenes;
    const QStringList& Lotes = Articulo.Lotes;
    const QStringList& Versiones = Articulo.Versiones;
    const QStringList& Ubicaciones = Articulo.Ubicaciones;
    const QString fecha = Instante(Fecha);
    const bool control[4] = {Ajustes.ControlNumeroLote, Ajustes.ControlUbicaciones, Ajustes.ControlVersion,
                             Ajustes.ControlAlmacenes};
    const char* campos[4] = {"NumeroLote", "Ubicacion", "Version", "CodigoAlmacen"};
    const char* columnas[4] = {"StockLote", "StockUbicacion", "StockVersion", "StockAlmacen"};
    const QStringList* valores[4] = {&Lotes, &Ubicaciones, &Versiones, &Almacenes};
    // One running balance for each value of each dimension, in the order lot, location, version,
    // warehouse shared by the arrays above. RecorrerLibro follows a single value per dimension
    // instead.
    QHash<QString, double> corriente[4];
    double s = 0, a = 0;
    // The start row, each balance's last row before the date and the rows of
    // the walk travel together: with no start row there is no balance row
    // either, so each balance then reads 0 as it would alone.
    QList<db::BatchStatement> lecturas{
        {QStringLiteral("SELECT TOP 1 StockArticulo, PrecioMedio FROM MOVIMTO WHERE CodigoArticulo = ? AND Fecha < ?") +
             kOrdenLibro,
         {CodigoArticulo, fecha}}};
    // A dimension without control sends no reads. The loop that takes the answers must skip it in
    // the same way, or the balances would go to the wrong values.
    for (int k = 0; k < 4; ++k) {
        if (!control[k])
            continue;
        for (const QString& v : *valores[k])
            lecturas.append({QStringLiteral("SELECT TOP 1 ") + QLatin1String(columnas[k]) +
                                 QStringLiteral(" FROM MOVIMTO WHERE CodigoArticulo = ? AND ") + QLatin1String(campos[k]) +
                                 QStringLiteral(" = ? AND Fecha < ?") + kOrdenLibro,
                             {CodigoArticulo, v, fecha}});
    }
    lecturas.append({QStringLiteral("SELECT * FROM MOVIMTO   WHERE CodigoArticulo = ?    AND Fecha >= ?  ORDER BY Fecha, "
                                    "Hora, Numero"),
                     {CodigoArticulo, fecha}});
    // the article's lock travels ahead of the reads
    const QList<db::Result> leidas = JuntasBloqueadas(c, {BloqueoArticulo(CodigoArticulo)}, lecturas);
    const db::Result& inicio = leidas.front();
    if (!inicio.rows.isEmpty()) {
        s = LeerNumero(inicio.rows[0].value(0));
        a = R6(LeerNumero(inicio.rows[0].value(1)));
    }
    // Position 0 is the start row, so the balances begin at 1 and the last answer is the rows.
    // With warehouses as the one control and two listed, positions 1 and 2 are their balances and
    // 3 the rows.
    int siguiente = 1;
    for (int k = 0; k < 4; ++k) {
        for (const QString& v : *valores[k]) {
            double valor = 0;
            if (control[k]) {
                const db::Result& r = leidas[siguiente++];
                valor = r.rows.isEmpty() ? 0.0 : LeerNumero(r.rows[0].value(0));
            }
            corriente[k].insert(v, valor);
        }
    }
    const db::Result& filas = leidas.back();
    std::vector<FilaLibro> hechas;
    hechas.reserve(size_t(filas.rows.size()));
    const bool soloAlmacen = !control[0] && !control[1] && !control[2];
    double pInventario = 0;
    Escrituras escrituras(c);
    const ColumnasFila columnasFila(filas);
    for (int i = 0; i < int(filas.rows.size()); ++i) {
        FilaLibro f = LeerFila(filas, columnasFila, i);
        RedondearEntrada(f, Ajustes.DecimalesImporte);
        double* cols[4] = {&f.stockLote, &f.stockUbicacion, &f.stockVersion, &f.stockAlmacen};
        const QString* vals[4] = {&f.lote, &f.ubicacion, &f.version, &f.almacen};
        bool pertenece[4];
        // A value outside the caller's lists has no running balance, so such a row keeps its
        // stored column for that dimension. The contains check also keeps the accesses further
        // down from adding entries.
        for (int k = 0; k < 4; ++k)
            pertenece[k] = control[k] && !vals[k]->isEmpty() && corriente[k].contains(*vals[k]);
        const ReglaMovimiento regla = ReglaDe(f.tipo);
        if (regla == ReglaMovimiento::Inventario) {
            f.precioMedio = f.precio;
            const qint64 dia = Segundos(f.fecha), hora = Segundos(f.hora);
            // the inventory rows of the same day up to this one (all held: they lie after the start)
            auto sumaDia = [&](int k, bool mismaHora) {
                // Starts from this row's quantity because it is not in hechas yet. The rows
                // already there come earlier in ledger order, so the hour is enough and numbers
                // need no comparison. A k of -1 adds up the whole article; mismaHora limits the
                // sum to counts at the same instant.
                double total = f.cantidad;
                for (const FilaLibro& h : hechas)
                    if (h.tipo == u"I" && Segundos(h.fecha) == dia &&
                        (mismaHora ? Segundos(h.hora) == hora : Segundos(h.hora) <= hora) &&
                        (k < 0 || (k == 0 ? h.lote : k == 1 ? h.ubicacion : k == 2 ? h.version : h.almacen) == *vals[k]))
                        total += h.cantidad;
                return total;
            };
            if (soloAlmacen) {
                if (control[3]) {
                    pInventario = 0;
                    if (!f.almacen.isEmpty()) {
                        bool anterior = false;
                        for (const FilaLibro& h : hechas)
                            if (h.tipo == u"I" && h.almacen == f.almacen && Segundos(h.fecha) == dia &&
                                Segundos(h.hora) == hora && h.numero < f.numero)
                                anterior = true;
                        if (anterior) {
                            pInventario = 0;
                        } else {
                            bool hallada = false;
                            // Going backwards, the first row of the warehouse is its last one
                            // before the count. It is taken from memory because its write may
                            // still be pending, so a query could return the old balance.
                            for (auto h = hechas.rbegin(); h != hechas.rend(); ++h)
                                if (h->almacen == f.almacen) {
                                    pInventario = h->stockAlmacen;
                                    hallada = true;
                                    break;
                                }
                            if (!hallada) {
                                // a row before the date: none of the walk's writes
                                const db::Result p = c.exec(
                                    QStringLiteral("SELECT TOP 1 StockAlmacen FROM MOVIMTO WHERE CodigoArticulo = ? AND "
                                                   "CodigoAlmacen = ? AND Fecha < ?") +
                                        kOrdenLibro,
                                    {CodigoArticulo, f.almacen, fecha});
                                pInventario = p.rows.isEmpty() ? 0.0 : LeerNumero(p.rows[0].value(0));
                            }
                        }
                        f.stockAlmacen = sumaDia(3, true);
                    }
                    // The same replacement as in RecorrerLibro: the warehouse's previous stock
                    // goes out and the counted quantity comes in. Further counts at the same
                    // instant have pInventario at 0 and just add.
                    f.stock = s - pInventario + f.cantidad;
                } else {
                    f.stock = f.cantidad;
                }
            } else {
                for (int k = 0; k < 4; ++k)
                    if (pertenece[k])
                        *cols[k] = sumaDia(k, false);
                // The article's sum has no dimension to match, so it takes in counts whose lot or
                // warehouse is not in the caller's lists.
                f.stock = sumaDia(-1, false);
                f.precioMedio = R6(f.precioMedio);
            }
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    corriente[k][*vals[k]] = *cols[k];
        } else if (regla == ReglaMovimiento::Otra) {
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    corriente[k][*vals[k]] = *cols[k];
        } else {
            double d = 0;
            AplicarMovimiento(f, s, a, d);
            // All values move in this one pass: a row of warehouse A takes and advances A's
            // balance, and B's stays until a row of B arrives.
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    *cols[k] = corriente[k][*vals[k]] + d;
        }
        RedondearSalida(f);
        for (int k = 0; k < 4; ++k)
            if (pertenece[k])
                corriente[k][*vals[k]] = *cols[k];
        // Every row is written, also one whose balances did not move: what it
        // stores is then rounded as a regeneration leaves it (an amount
        // posted with more decimals than the currency's).
        if (!escrituras.Anadir(SentenciaActualizar(f, Ajustes.DecimalesImporte)))
            return false;
        s = f.stock;
        a = f.precioMedio;
        // Kept after the rounding, since later counts read quantities and warehouse balances from
        // here as the table will hold them.
        hechas.push_back(f);
    }
    return escrituras.Terminar();
}

bool EliminarFilaLibro(db::Connection& c, const AjustesLibro& Ajustes, int NumeroMovimiento)
{
    // Number 0 means there is no movement, so there is nothing to delete. A row that is already
    // gone is also answered with true further down.
    if (NumeroMovimiento == 0)
        return true;
    // The row is read under the ledger's numbering and deleted under its
    // article's lock, which the walk after it needs: a walk of the article
    // in another transaction may be about to write it.
    db::Result r, comportamiento;
    try {
        r = JuntasBloqueadas(c, {kBloqueoNumeracion},
                             {{QStringLiteral("SELECT Numero, Fecha, Hora, TipoMovimiento, Cantidad,        CodigoArticulo, "
                                              "CodigoAlmacen, NumeroLote, Version, Ubicacion,        NumeroDocumento, "
                                              "LineaDocumento FROM MOVIMTO   WHERE Numero = ?"),
                               {NumeroMovimiento}}})
                .front();
        if (r.rows.isEmpty())
            return true;
        // the delete and the article's behaviour travel together, behind the article's lock
        const QString articulo = r.value(0, u"CodigoArticulo").toString();
        // The article is known just from the row, so its lock cannot be taken in the first trip.
        // The last answer is the behaviour's, whatever the delete returns.
        comportamiento = JuntasBloqueadas(c, {BloqueoArticulo(articulo)},
                                          {{QStringLiteral("DELETE FROM MOVIMTO WHERE Numero = ?"), {NumeroMovimiento}},
                                           LecturaComportamiento(articulo)})
                             .back();
    } catch (const db::DbError& e) {
        RelanzarBloqueo(e);
        return false;
    }
    TramoRegeneracion t;
    t.CodigoArticulo = r.value(0, u"CodigoArticulo").toString();
    // An article without stock has no balances to carry on, so the deletion is complete at this
    // point.
    if (!comportamiento.rows.isEmpty() && comportamiento.rows[0].value(0).toString() == QLatin1String("Sin Stock"))
        return true;
    t.CodigoAlmacen = r.value(0, u"CodigoAlmacen").toString();
    t.NumeroLote = r.value(0, u"NumeroLote").toString();
    t.Version = r.value(0, u"Version").toString();
    t.Ubicacion = r.value(0, u"Ubicacion").toString();
    t.Fecha = LeerFecha(r.value(0, u"Fecha"));
    t.Hora = LeerFecha(r.value(0, u"Hora"));
    // Calls the walk directly because the article's lock was taken with the delete. It starts from
    // the deleted row's instant and dimensions, whose following balances still include it.
    return RecorrerLibro(c, Ajustes, t, nullptr);
}

bool AnotarMovimiento(db::Connection& c, const AjustesLibro& Ajustes, const MovimientoLibro& Movimiento,
                      const QStringList* Series, bool Regenerar, int MaximoLeido, int& NumeroMovimiento)
{
    MovimientoLibro fila = Movimiento;
    if (Series) {
        // With serial numbers each unit has its own row. A movement of -3 at price 2.5 with three
        // series writes three rows of quantity -1 and amount -2.5, whatever the total amount given
        // was.
        fila.Cantidad = CantidadUnidadSerie(Movimiento.Cantidad);
        fila.Importe = Movimiento.Precio * fila.Cantidad;
    }
    const int filas = Series ? int(Series->size()) : 1;
    // An empty list of series writes no row, leaves NumeroMovimiento as it came and answers true.
    for (int i = 0; i < filas; ++i) {
        if (Series)
            fila.NumeroLote = (*Series)[i];
        int numero = 0;
        QList<db::Result> lecturasRegeneracion;
        // The caller's maximum is good for the first row alone, as that insert uses it up. The
        // later ones pass -1 and read the highest number again.
        if (!InsertarFilaLibro(c, fila, numero, i == 0 ? MaximoLeido : -1, Regenerar ? &lecturasRegeneracion : nullptr))
            return false;
        if (i == 0)
            NumeroMovimiento = numero;
        if (!Regenerar)
            continue;
        // The pointer is passed even when the list is empty: not being null, it says the lock is
        // held, and its size says whether the rows were read. Each unit's walk is done before the
        // next is inserted, so that one starts from finished balances.
        if (!RegenerarLibro(c, Ajustes, TramoDeFila(fila, numero), &lecturasRegeneracion))
            return false;
    }
    return true;
}

SaldoLibro LeerSaldo(db::Connection& c, const ConsultaSaldo& q)
{
    // A date of zero means the latest balance. Any other includes the movements on that date
    // itself, because the comparison is <=.
    const bool conFecha = q.Fecha.value() != 0;
    const QString hasta = conFecha ? QStringLiteral(" AND Fecha <= ?") : QString();
    const std::pair<const char*, const char*> columnas[4] = {
        {"StockAlmacen", "CodigoAlmacen"}, {"StockLote", "NumeroLote"}, {"StockVersion", "Version"}, {"StockUbicacion", "Ubicacion"}};
    const QString* valores[4] = {&q.CodigoAlmacen, &q.NumeroLote, &q.Version, &q.Ubicacion};
    QVariantList valoresHasta{q.CodigoArticulo};
    if (conFecha)
        valoresHasta << Instante(q.Fecha);
    QList<db::BatchStatement> lecturas{{QStringLiteral("SELECT TOP 1 Numero, StockArticulo, PrecioMedio FROM MOVIMTO WHERE "
                                                       "CodigoArticulo = ?") +
                                            hasta + kOrdenLibro,
                                        valoresHasta}};
    // Empty dimensions add no read. The loop that hands out the answers skips the same ones in the
    // same order, so position and destination keep matching.
    for (int k = 0; k < 4; ++k)
        if (!valores[k]->isEmpty())
            lecturas.append({QStringLiteral("SELECT TOP 1 ") + QLatin1String(columnas[k].first) +
                                 QStringLiteral(" FROM MOVIMTO WHERE CodigoArticulo = ? AND ") +
                                 QLatin1String(columnas[k].second) + QStringLiteral(" = ?") + hasta + kOrdenLibro,
                             conFecha ? QVariantList{q.CodigoArticulo, *valores[k], Instante(q.Fecha)}
                                      : QVariantList{q.CodigoArticulo, *valores[k]}});
    const QList<db::Result> r = Juntas(c, lecturas);
    SaldoLibro saldo;
    // Without a row for the article there can be none for its dimensions, so the result is
    // returned as created, with Hallado not set to true.
    if (r[0].rows.isEmpty())
        return saldo;
    saldo.Hallado = true;
    saldo.Numero = r[0].rows[0].value(0).toInt();
    saldo.StockArticulo = LeerNumero(r[0].rows[0].value(1));
    saldo.PrecioMedio = LeerNumero(r[0].rows[0].value(2));
    double* destinos[4] = {&saldo.StockAlmacen, &saldo.StockLote, &saldo.StockVersion, &saldo.StockUbicacion};
    int siguiente = 1;
    for (int k = 0; k < 4; ++k) {
        if (valores[k]->isEmpty())
            continue;
        const db::Result& d = r[siguiente++];
        *destinos[k] = d.rows.isEmpty() ? 0.0 : LeerNumero(d.rows[0].value(0));
    }
    return saldo;
}
