// Posting, regenerating, changing and deleting ledger rows.
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/db/DbError.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <map>

using namespace almacen;

namespace {

const QString kOrdenLibro = QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Numero DESC");
// A ceiling only: each refused number is another writer's committed movement.
constexpr int kIntentosNumero = 1000;

double R6(double v) { return RedondearDecimales(v, 6); }
double RImporte(double v) { return RedondearDecimales(v, Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase()); }
double Finito(double v) { return std::isfinite(v) ? v : 0.0; }

// A lock lost to another writer is no failure of the call: it goes up to the
// guard, which undoes the call and runs it again.
void RelanzarBloqueo(const db::DbError& e)
{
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
    bool Anadir(const QString& sql)
    {
        m_pendientes.append(db::BatchStatement{sql, {}});
        if (!m_juntas)
            return Enviar();
        return m_pendientes.size() < kSentenciasPorViaje || Enviar();
    }
    bool Enviar()
    {
        if (m_pendientes.isEmpty())
            return true;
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
QStringList LecturasInicioYFilas(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& NumeroLote,
                                 const QString& Version, const QString& Ubicacion, TDateTime Fecha, TDateTime Hora,
                                 int NumeroMovimientoActual)
{
    const QString articulo = ValorASQL(CodigoArticulo);
    const QString fecha = almacen::Fecha(Fecha);
    const QString corte = HoraDesplazada(Hora, -1);
    const QString antes = QStringLiteral("     AND Numero <> ") + Entero(NumeroMovimientoActual) +
                          QStringLiteral("     AND (Fecha < ") + fecha + QStringLiteral("          OR (Fecha = ") + fecha +
                          QStringLiteral("              AND Hora < ") + corte + QStringLiteral("))");
    const std::pair<const char*, const char*> columnas[4] = {
        {"StockLote", "NumeroLote"}, {"StockUbicacion", "Ubicacion"}, {"StockVersion", "Version"}, {"StockAlmacen", "CodigoAlmacen"}};
    const QString* valores[4] = {&NumeroLote, &Ubicacion, &Version, &CodigoAlmacen};
    QString inicio = QStringLiteral("SELECT TOP 1 StockArticulo, PrecioMedio, Fecha, Numero ");
    for (int k = 0; k < 4; ++k) {
        if (valores[k]->isEmpty())
            continue;
        inicio += QStringLiteral(", (SELECT TOP 1 ") + QLatin1String(columnas[k].first) +
                  QStringLiteral("    FROM MOVIMTO    WHERE CodigoArticulo = ") + articulo + QStringLiteral("     AND ") +
                  QLatin1String(columnas[k].second) + QStringLiteral(" = ") + ValorASQL(*valores[k]) + antes +
                  QStringLiteral("   ORDER BY Fecha DESC, Hora DESC, Numero DESC) as ") + QLatin1String(columnas[k].first) +
                  QStringLiteral(" ");
    }
    inicio += QStringLiteral("  FROM MOVIMTO ") + QStringLiteral("  WHERE CodigoArticulo = ") + articulo + antes + kOrdenLibro;
    return {inicio, QStringLiteral("SELECT * FROM MOVIMTO   WHERE CodigoArticulo = ") + articulo +
                        QStringLiteral("    AND Fecha >= ") + fecha + QStringLiteral("  ORDER BY Fecha, Hora, Numero")};
}

// One ledger row as the walks read and write it.
struct Fila {
    int numero = 0;
    TDateTime fecha, hora;
    QString tipo, almacen, lote, version, ubicacion;
    double cantidad = 0, precio = 0, importe = 0;
    double stock = 0, stockAlmacen = 0, stockLote = 0, stockVersion = 0, stockUbicacion = 0, precioMedio = 0;
};

Fila LeerFila(const db::Result& r, int i)
{
    auto v = [&](const char* c) { return r.value(i, QString::fromLatin1(c)); };
    Fila f;
    f.numero = v("Numero").toInt();
    f.fecha = LeerFecha(v("Fecha"));
    f.hora = LeerFecha(v("Hora"));
    f.tipo = v("TipoMovimiento").toString();
    f.almacen = v("CodigoAlmacen").toString();
    f.lote = v("NumeroLote").toString();
    f.version = v("Version").toString();
    f.ubicacion = v("Ubicacion").toString();
    f.cantidad = LeerNumero(v("Cantidad"));
    f.precio = LeerNumero(v("Precio"));
    f.importe = LeerNumero(v("Importe"));
    f.stock = LeerNumero(v("StockArticulo"));
    f.stockAlmacen = LeerNumero(v("StockAlmacen"));
    f.stockLote = LeerNumero(v("StockLote"));
    f.stockVersion = LeerNumero(v("StockVersion"));
    f.stockUbicacion = LeerNumero(v("StockUbicacion"));
    f.precioMedio = LeerNumero(v("PrecioMedio"));
    return f;
}

QString SentenciaActualizar(const Fila& f)
{
    return QStringLiteral("UPDATE MOVIMTO SET Cantidad = ") + Numero(R6(f.cantidad)) + QStringLiteral(", ") +
           QStringLiteral("                   Precio = ") + Numero(R6(f.precio)) + QStringLiteral(", ") +
           QStringLiteral("                   Importe = ") + Numero(RImporte(f.importe)) + QStringLiteral(", ") +
           QStringLiteral("                   PrecioMedio=") + Numero(R6(f.precioMedio)) + QStringLiteral(", ") +
           QStringLiteral("                   StockArticulo=") + Numero(R6(f.stock)) + QStringLiteral(", ") +
           QStringLiteral("                   StockAlmacen=") + Numero(R6(f.stockAlmacen)) + QStringLiteral(", ") +
           QStringLiteral("                   StockVersion=") + Numero(R6(f.stockVersion)) + QStringLiteral(", ") +
           QStringLiteral("                   StockUbicacion=") + Numero(R6(f.stockUbicacion)) + QStringLiteral(", ") +
           QStringLiteral("                   StockLote=") + Numero(R6(f.stockLote)) + QStringLiteral("  WHERE Numero = ") +
           Entero(f.numero);
}

// The row's own values enter the balances as they will be written: a walk
// that starts further on reads them back rounded, and must reach the same
// numbers as one that passed over the row.
void RedondearEntrada(Fila& f)
{
    f.cantidad = R6(f.cantidad);
    f.precio = R6(f.precio);
    f.importe = RImporte(f.importe);
}
// What a row hands on is what it stores, for the same reason.
void RedondearSalida(Fila& f)
{
    f.stock = R6(f.stock);
    f.precioMedio = R6(f.precioMedio);
    f.stockAlmacen = R6(f.stockAlmacen);
    f.stockLote = R6(f.stockLote);
    f.stockVersion = R6(f.stockVersion);
    f.stockUbicacion = R6(f.stockUbicacion);
}

enum class Regla { Entrada, EntradaMedia, Defectuosas, Exterior, DevolucionCompra, SalidaMedia, Inventario, Otra };

Regla ReglaDe(const QString& t)
{
    if (t == u"EC" || t == u"EI" || t == u"EOF" || t == u"R")
        return Regla::Entrada;
    if (t == u"EDE" || t == u"EDV" || t == u"ET")
        return Regla::EntradaMedia;
    if (t == u"EDF")
        return Regla::Defectuosas;
    if (t == u"EEX" || t == u"SEX")
        return Regla::Exterior;
    if (t == u"SDC")
        return Regla::DevolucionCompra;
    if (t == u"SDF" || t == u"SI" || t == u"SOF" || t == u"ST" || t == u"SV")
        return Regla::SalidaMedia;
    if (t == u"I")
        return Regla::Inventario;
    return Regla::Otra;
}

// The stock and average rules of every type but the inventory. d is the
// signed change of every balance the row moves (0 for the types that move
// none); false for a type the ledger does not know.
bool AplicarRegla(Fila& f, double s, double a, double& d)
{
    const double q = f.cantidad;
    switch (ReglaDe(f.tipo)) {
    case Regla::Entrada:
        if (s + q <= 0)
            f.precioMedio = a;
        else if (s < 0)
            f.precioMedio = f.precio;
        else
            f.precioMedio = Finito((s * a + f.importe) / (s + q));
        d = q;
        break;
    case Regla::EntradaMedia:
        f.precioMedio = a;
        f.precio = a;
        f.importe = a * q;
        d = q;
        break;
    case Regla::Defectuosas:
        f.precioMedio = a;
        d = 0;
        break;
    case Regla::Exterior:
        f.precioMedio = a;
        f.precio = a;
        f.importe = a * q;
        d = 0;
        break;
    case Regla::DevolucionCompra:
        if (s - q <= 0 || s * a - f.importe <= 0)
            f.precioMedio = a;
        else if (s < 0)
            f.precioMedio = f.precio;
        else
            f.precioMedio = Finito((s * a - f.importe) / (s - q));
        d = -q;
        break;
    case Regla::SalidaMedia:
        f.precioMedio = a;
        f.precio = a;
        f.importe = a * q;
        d = -q;
        break;
    case Regla::Inventario:
    case Regla::Otra:
        return false;
    }
    f.stock = s + d;
    return true;
}

}  // namespace

// --------------------------------------------------------------- posting

bool TMDAlmacen::InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                    const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                                    double Cantidad, double Precio, double Importe, int NumeroDocumento,
                                    int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                                    const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                                    int& NumeroMovimiento, QString MensajeError)
{
    return InsertarMovimiento(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                              Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version,
                              Observaciones, Ubicacion, QString(), NumeroMovimiento, MensajeError);
}

bool TMDAlmacen::InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                    const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                                    double Cantidad, double Precio, double Importe, int NumeroDocumento,
                                    int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                                    const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                                    const QString& Opciones, int& NumeroMovimiento, QString MensajeError)
{
    if (EsMetodoExtendido(QStringLiteral("InsertarMovimiento")))
        return MDAlmacenExt->InsertarMovimiento(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen,
                                                Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote,
                                                FechaCaducidad, Version, Observaciones, Ubicacion, Opciones,
                                                NumeroMovimiento, MensajeError);
    MensajeError.clear();
    if (CodigoArticulo.isEmpty() || CodigoArticulo.contains(QLatin1String("OF:"))) {
        NumeroMovimiento = 0;
        return true;
    }
    return Atomico([&] { return InsertarSinGuarda(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                               Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version,
                               Observaciones, Ubicacion, Opciones, NumeroMovimiento); });
}

// Steps 3 of posting and changing: the warehouse named and the article's
// row in it. False when no warehouse is given.
bool TMDAlmacen::AsegurarAlmacen(const QString& CodigoArticulo, QString& CodigoAlmacen, const db::Result* Leida)
{
    if (!Interruptor(QStringLiteral("ControlAlmacenes")))
        return true;
    while (CodigoAlmacen.isEmpty()) {
        QString respuesta;
        MensajePregunta(QStringLiteral("El movimiento del artículo ") + CodigoArticulo +
                            QStringLiteral(" no tiene el almacén asignado. Introduzca el código por favor: "),
                        respuesta);
        // an empty answer (or a silent process, which keeps it empty) would ask forever
        if (respuesta.isEmpty())
            return false;
        CodigoAlmacen = respuesta;
        // its own savepoint: an existing warehouse makes the insert fail, and that
        // failure must not mark the posting's transaction
        TTransaccion g(Conexion());
        if (TModuloDatos::InsertSQL(QStringLiteral("NALMACEN\r\nCodigo=") + CodigoAlmacen +
                                        QStringLiteral("\r\nNombre=Almacén ") + CodigoAlmacen,
                                    QString(), QStringLiteral("Silenciosa")))
            g.Commit();
    }
    const db::Result r = Leida ? *Leida : Conexion().exec(LecturaArticuloAlmacen(CodigoArticulo, CodigoAlmacen));
    if (r.rows.isEmpty()) {
        TTransaccion g(Conexion());
        if (AltaArticuloAlmacen(CodigoArticulo, CodigoAlmacen))
            g.Commit();
        else
            MensajeAdvertencia(QStringLiteral("¡El artículo ") + CodigoArticulo +
                               QStringLiteral(" no ha sido dado de alta en el almacén en este momento!. ") +
                               QStringLiteral("Deberá darlo de alta posteriormente y regenerar los movimientos."));
    }
    return true;
}

bool TMDAlmacen::InsertarFila(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora, const QString& Tipo,
                              int CodigoCuenta, const QString& CodigoAlmacen, double Cantidad, double Precio,
                              double Importe, int NumeroDocumento, int LineaDocumento, const QString& Lote,
                              TDateTime FechaCaducidad, const QString& Version, const QString& Observaciones,
                              const QString& Ubicacion, int& Numero, int MaximoLeido,
                              QList<db::Result>* LecturasRegeneracion)
{
    const QString valores = QStringLiteral(", ") + ValorASQL(CodigoArticulo) + QStringLiteral(", ") + almacen::Fecha(Fecha) +
                            QStringLiteral(", ") + almacen::Fecha(Hora) + QStringLiteral(", ") + ValorASQL(Tipo) +
                            QStringLiteral(", ") + Entero(CodigoCuenta) + QStringLiteral(", ") + ValorASQL(CodigoAlmacen) +
                            QStringLiteral(", ") + almacen::Numero(Cantidad) + QStringLiteral(", ") +
                            almacen::Numero(Precio) + QStringLiteral(", ") + almacen::Numero(Importe) +
                            QStringLiteral(", ") + Entero(NumeroDocumento) + QStringLiteral(", ") +
                            Entero(LineaDocumento) + QStringLiteral(", ") + ValorASQL(Lote) + QStringLiteral(", ") +
                            ValorASQL(Version) + QStringLiteral(", ") + almacen::Fecha(FechaCaducidad) +
                            QStringLiteral(", ") + ValorASQL(Observaciones) + QStringLiteral(", ") + ValorASQL(Ubicacion) +
                            QStringLiteral(", 'SI')");
    // Another process may take the same number between the read and the
    // insert: its key then refuses ours and a fresh number is tried. A writer
    // that keeps losing that race to a busy one is not beaten by a count of
    // tries: it goes on while the ledger grows (the refusal came from a
    // movement committed meanwhile). A refusal that leaves the highest number
    // below ours is some other clash, and trying again would meet it again.
    for (int intento = 0; intento < kIntentosNumero; ++intento) {
        int maximo = MaximoLeido;
        if (intento > 0 || maximo < 0) {
            const db::Result m = Conexion().exec(kLecturaMaximoMovimiento);
            maximo = m.rows.isEmpty() ? 0 : m.rows[0].value(0).toInt();
        }
        if (intento > 0 && maximo < Numero)
            return false;
        Numero = maximo + 1;
        const QString insercion = QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, "
                                                 "CodigoCuenta, CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, "
                                                 "LineaDocumento, NumeroLote, Version, FechaCaducidad, Observaciones, "
                                                 "Ubicacion, Auto) VALUES (") +
                                  Entero(Numero) + valores;
        try {
            if (LecturasRegeneracion && EnViajes(Conexion())) {
                // the regeneration's two reads go with the insert they follow
                const QStringList l = LecturasInicioYFilas(CodigoArticulo, CodigoAlmacen, Lote, Version, Ubicacion, Fecha,
                                                           Hora, Numero);
                try {
                    const QList<db::Result> r =
                        Conexion().execBatch({{insercion, {}}, {l[0], {}}, {l[1], {}}});
                    *LecturasRegeneracion = {r[1], r[2]};
                    return true;
                } catch (const db::DbError& e) {
                    if (e.kind() == db::DbError::LockConflict || e.kind() == db::DbError::DuplicateKey)
                        throw;
                    // The failure may be the start read's, which is none of the
                    // posting (the walk then starts from zero): nothing of the
                    // trip stayed, so the insert goes alone and the walk reads
                    // for itself.
                    LecturasRegeneracion->clear();
                }
            }
            Conexion().exec(insercion);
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

bool TMDAlmacen::InsertarSinGuarda(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                   const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacenDado,
                                   double Cantidad, double Precio, double Importe, int NumeroDocumento,
                                   int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                                   const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                                   const QString& Opciones, int& NumeroMovimiento)
{
    if (CodigoArticulo.isEmpty() || CodigoArticulo.contains(QLatin1String("OF:"))) {
        NumeroMovimiento = 0;
        return true;
    }
    const int unidades = int(std::trunc(Cantidad));
    const bool seriePosible = (TipoMovimiento == QLatin1String("EOF") || TipoMovimiento == QLatin1String("EDF")) &&
                              Interruptor(QStringLiteral("ControlNumeroLote")) && unidades != 0;
    // The reads that do not wait on each other travel together: the behaviour,
    // the article's warehouse row and, when no lot is to be made on the way,
    // the highest number (a stale one is refused by the key and read again).
    const bool leerAlmacen = Interruptor(QStringLiteral("ControlAlmacenes")) && !CodigoAlmacenDado.isEmpty();
    const bool leerMaximo = !seriePosible && NumeroLote != QLatin1String("AUTOMATICO") &&
                            NumeroLote != QLatin1String("MANUAL");
    QList<db::BatchStatement> lecturas{{LecturaComportamiento(CodigoArticulo), {}}};
    if (leerAlmacen)
        lecturas.append({LecturaArticuloAlmacen(CodigoArticulo, CodigoAlmacenDado), {}});
    if (leerMaximo)
        lecturas.append({kLecturaMaximoMovimiento, {}});
    const QList<db::Result> leidas = Juntas(Conexion(), lecturas);
    const QString comportamiento = leidas[0].rows.isEmpty() ? QString() : leidas[0].rows[0].value(0).toString();
    if (comportamiento == QLatin1String("Sin Movimientos")) {
        NumeroMovimiento = 0;
        return true;
    }
    QString CodigoAlmacen = CodigoAlmacenDado;
    if (!AsegurarAlmacen(CodigoArticulo, CodigoAlmacen, leerAlmacen ? &leidas[1] : nullptr))
        return false;
    const int maximoLeido =
        !leerMaximo ? -1 : leidas.back().rows.isEmpty() ? 0 : leidas.back().rows[0].value(0).toInt();
    bool serie = false;
    if (seriePosible) {
        const db::Result r = Conexion().exec(QStringLiteral("SELECT ControlNumerosSerie FROM ARTICULO   WHERE Codigo = ") +
                                             ValorASQL(CodigoArticulo));
        serie = !r.rows.isEmpty() && r.rows[0].value(0).toString() == QLatin1String("SI");
    }
    QString pregunta;
    if (TipoMovimiento == QLatin1String("EOF"))
        pregunta = QStringLiteral("Introduzca el Número de Lote para la OF: ") + QString::number(NumeroDocumento) +
                   QStringLiteral(" (Artículo: ") + CodigoArticulo + QStringLiteral("): ");
    else if (TipoMovimiento == QLatin1String("EDF"))
        pregunta = QStringLiteral("Introduzca el Número de Lote para las piezas defectuosas de la OF: ") +
                   QString::number(NumeroDocumento) + QStringLiteral(" (Artículo: ") + CodigoArticulo +
                   QStringLiteral("): ");
    else
        pregunta = QStringLiteral("Introduzca el Número de Lote para el Artículo: ") + CodigoArticulo + QStringLiteral(": ");

    QString lote = NumeroLote;
    QStringList series;
    if (serie) {
        const db::Result o =
            Conexion().exec(QStringLiteral("SELECT NumeroLote FROM ORDEN   WHERE Numero = ") + Entero(NumeroDocumento));
        const QString loteOrden = o.rows.isEmpty() ? QString() : o.rows[0].value(0).toString();
        QString base;
        if (!loteOrden.isEmpty() && loteOrden != QLatin1String("Auto")) {
            const int guion = loteOrden.indexOf(QLatin1Char('-'));
            const QString primero = guion >= 0 ? loteOrden.left(guion) : loteOrden;
            const int ancho = int(primero.size());
            const int ultimo = guion >= 0 ? loteOrden.mid(guion + 1).toInt() : 0;
            for (int n = primero.toInt();; ++n) {
                const QString candidato = QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0'));
                const db::Result u = Conexion().exec(
                    QStringLiteral("SELECT TOP 1 CodigoArticulo FROM MOVIMTO   WHERE CodigoArticulo = ") +
                    ValorASQL(CodigoArticulo) + QStringLiteral("    AND NumeroLote = ") + ValorASQL(candidato));
                if (u.rows.isEmpty())
                    series << candidato;
                if (series.size() >= unidades)
                    break;
                if (n >= ultimo + 100) {
                    QString respuesta;
                    MensajeConfirmacion(QStringLiteral("¡Los Números de Serie que exceden a los definidos en la orden "
                                                       "son demasiados!. ¿Desea continuar?"),
                                        QStringLiteral("NO"), respuesta);
                    if (respuesta == QLatin1String("NO"))
                        break;
                }
            }
        } else {
            base = AsignaNumeroLoteAutomatico(TipoMovimiento, NumeroDocumento, LineaDocumento);
            for (int n = 1; n <= unidades; ++n)
                series << base + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        }
        const QString editada = fGENEINIC->MantenimientoLista(
            QStringLiteral("Titulo=Números de Lote Propuestos\r\nNumeroCampos=1\r\nOpciones=NoPermitirInsercion\r\n"
                           "DefinicionCampos=NumeroLote,ftString,20;\r\n"),
            series.join(QStringLiteral("\r\n")));
        series.clear();
        for (const QString& l : editada.split(QStringLiteral("\r\n")))
            if (!l.isEmpty())
                series << l.section(QLatin1Char('|'), 0, 0);
        if (series.isEmpty()) {
            serie = false;
            lote = loteOrden.isEmpty() || loteOrden == QLatin1String("Auto") ? base : NumeroLote;
        }
    } else if (NumeroLote == QLatin1String("AUTOMATICO")) {
        lote = AsignaNumeroLoteAutomatico(TipoMovimiento, NumeroDocumento, LineaDocumento);
    } else if (NumeroLote == QLatin1String("MANUAL")) {
        lote = AsignaNumeroLoteAutomatico(TipoMovimiento, NumeroDocumento, LineaDocumento);
        MensajePregunta(pregunta, lote);
    }
    const double unidad = Cantidad < 0 ? -1.0 : 1.0;
    const double cantidad = serie ? unidad : Cantidad;
    const double importe = serie ? Precio * unidad : Importe;
    const bool regenerar = comportamiento != QLatin1String("Sin Stock") &&
                           !Opciones.contains(QLatin1String("SinRegeneracion"));
    const int filas = serie ? int(series.size()) : 1;
    for (int i = 0; i < filas; ++i) {
        const QString l = serie ? series[i] : lote;
        int numero = 0;
        QList<db::Result> lecturasRegeneracion;
        if (!InsertarFila(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, cantidad, Precio,
                          importe, NumeroDocumento, LineaDocumento, l, FechaCaducidad, Version, Observaciones,
                          Ubicacion, numero, i == 0 ? maximoLeido : -1, regenerar ? &lecturasRegeneracion : nullptr))
            return false;
        if (i == 0)
            NumeroMovimiento = numero;
        if (regenerar && !RegenerarSinGuarda(CodigoArticulo, CodigoAlmacen, l, Version, Ubicacion, Fecha, Hora, numero,
                                             QString(), &lecturasRegeneracion))
            return false;
    }
    return true;
}

// ------------------------------------------------------------ regeneration

bool TMDAlmacen::RegeneraMovimientos(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                     const QString& NumeroLote, const QString& Version, const QString& Ubicacion,
                                     TDateTime Fecha, TDateTime Hora, int NumeroMovimientoActual,
                                     const QString& Opciones)
{
    if (EsMetodoExtendido(QStringLiteral("RegeneraMovimientos")))
        return MDAlmacenExt->RegeneraMovimientos(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, Fecha, Hora,
                                                 NumeroMovimientoActual, Opciones);
    if (CodigoArticulo.isEmpty())
        return true;
    return Atomico([&] { return RegenerarSinGuarda(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, Fecha, Hora,
                                NumeroMovimientoActual, Opciones); });
}

bool TMDAlmacen::RegenerarSinGuarda(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                    const QString& NumeroLote, const QString& Version, const QString& Ubicacion,
                                    TDateTime Fecha, TDateTime Hora, int NumeroMovimientoActual,
                                    const QString& Opciones, const QList<db::Result>* Leidas)
{
    if (CodigoArticulo.isEmpty())
        return true;
    if (Opciones.contains(QLatin1String("DesdeUltimoInventario"))) {
        Fecha = FechaUltimoInventario(CodigoArticulo, TDateTime(std::floor(TDateTime::fromQDateTime(QDateTime::currentDateTime()).value())));
        Hora = HoraInventario(CodigoArticulo, Fecha);
    }
    db::Connection& c = Conexion();
    const QString articulo = ValorASQL(CodigoArticulo);
    struct Dimension {
        const char* campo;
        const char* interruptor;
        QString valor;
        bool activa = false;
        double corriente = 0;
    };
    Dimension dims[4] = {{"NumeroLote", "ControlNumeroLote", NumeroLote},
                         {"Ubicacion", "ControlUbicaciones", Ubicacion},
                         {"Version", "ControlVersion", Version},
                         {"CodigoAlmacen", "ControlAlmacenes", CodigoAlmacen}};
    const bool controlLote = Interruptor(QStringLiteral("ControlNumeroLote"));
    const bool controlVersion = Interruptor(QStringLiteral("ControlVersion"));
    const bool controlUbicacion = Interruptor(QStringLiteral("ControlUbicaciones"));
    const bool controlAlmacen = Interruptor(QStringLiteral("ControlAlmacenes"));
    for (Dimension& d : dims)
        d.activa = !d.valor.isEmpty() && Interruptor(QString::fromLatin1(d.interruptor));
    // the start row and the rows, read together unless the caller read them already
    db::Result inicioLeido, filasLeidas;
    const db::Result* inicio = nullptr;
    const db::Result* filasP = &filasLeidas;
    if (Leidas && Leidas->size() == 2) {
        inicio = &(*Leidas)[0];
        filasP = &(*Leidas)[1];
    } else {
        const QStringList lecturas = LecturasInicioYFilas(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion,
                                                          Fecha, Hora, NumeroMovimientoActual);
        try {
            const QList<db::Result> r = Juntas(c, {{lecturas[0], {}}, {lecturas[1], {}}});
            inicioLeido = r[0];
            filasLeidas = r[1];
            inicio = &inicioLeido;
        } catch (const db::DbError& e) {
            RelanzarBloqueo(e);
            // apart: a start read that fails only means the walk starts from zero balances
            try {
                inicioLeido = c.exec(lecturas[0]);
                inicio = &inicioLeido;
            } catch (const db::DbError&) {
            }
            try {
                filasLeidas = c.exec(lecturas[1]);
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
        a = R6(LeerNumero(r.value(1)));
        fechaInicio = LeerFecha(r.value(2));
        numeroInicio = r.value(3).toInt();
        int col = 4;
        for (Dimension& d : dims)
            if (!d.valor.isEmpty())
                d.corriente = LeerNumero(r.value(col++));
    }
    int desde = 0;
    if (hayInicio && almacen::Segundos(fechaInicio) == almacen::Segundos(Fecha))
        for (int i = 0; i < int(filas.rows.size()); ++i)
            if (filas.value(i, u"Numero").toInt() == numeroInicio) {
                desde = i + 1;
                break;
            }
    const bool soloAlmacen = !controlLote && !controlVersion && !controlUbicacion;
    double pInventario = 0;
    Escrituras escrituras(c);
    for (int i = desde; i < int(filas.rows.size()); ++i) {
        Fila f = LeerFila(filas, i);
        RedondearEntrada(f);
        double* columnas[4] = {&f.stockLote, &f.stockUbicacion, &f.stockVersion, &f.stockAlmacen};
        const QString* valores[4] = {&f.lote, &f.ubicacion, &f.version, &f.almacen};
        bool pertenece[4];
        for (int k = 0; k < 4; ++k)
            pertenece[k] = dims[k].activa && *valores[k] == dims[k].valor;
        double d = 0;
        const Regla regla = ReglaDe(f.tipo);
        if (regla == Regla::Inventario) {
            // its reads see the rows written so far
            if (!escrituras.Enviar())
                return false;
            f.precioMedio = f.precio;
            const QString filaArticulo = QStringLiteral("SELECT SUM(Cantidad) FROM MOVIMTO   WHERE CodigoArticulo = ") + articulo;
            auto suma = [&](const QString& sql) {
                const db::Result r = c.exec(sql);
                return r.rows.isEmpty() ? 0.0 : LeerNumero(r.rows[0].value(0));
            };
            if (soloAlmacen) {
                if (controlAlmacen) {
                    // a count without warehouse replaces no warehouse's share
                    pInventario = 0;
                    if (!f.almacen.isEmpty()) {
                        const db::Result cuenta = c.exec(
                            QStringLiteral("SELECT COUNT(*) FROM MOVIMTO   WHERE CodigoArticulo = ") + articulo +
                            QStringLiteral("    AND CodigoAlmacen = ") + ValorASQL(f.almacen) + QStringLiteral("    AND Fecha = ") +
                            almacen::Fecha(f.fecha) + QStringLiteral("    AND Hora = ") + almacen::Fecha(f.hora) +
                            QStringLiteral("    AND Numero < ") + Entero(f.numero) +
                            QStringLiteral("    AND TipoMovimiento = 'I'"));
                        if (!cuenta.rows.isEmpty() && cuenta.rows[0].value(0).toInt() > 0) {
                            pInventario = 0;
                        } else {
                            // the warehouse's stock just before the count in ledger order: an exit
                            // at the same instant and before it is part of what the count replaces
                            const db::Result p = c.exec(
                                QStringLiteral("SELECT TOP 1 StockAlmacen FROM MOVIMTO   WHERE CodigoArticulo = ") +
                                articulo + QStringLiteral("    AND CodigoAlmacen = ") + ValorASQL(f.almacen) +
                                QStringLiteral("    AND (Fecha < ") + almacen::Fecha(f.fecha) + QStringLiteral(" OR (Fecha = ") +
                                almacen::Fecha(f.fecha) + QStringLiteral(" AND (Hora < ") + almacen::Fecha(f.hora) +
                                QStringLiteral(" OR (Hora = ") + almacen::Fecha(f.hora) + QStringLiteral(" AND Numero < ") +
                                Entero(f.numero) + QStringLiteral("))))") + kOrdenLibro);
                            pInventario = p.rows.isEmpty() ? 0.0 : LeerNumero(p.rows[0].value(0));
                        }
                        f.stockAlmacen = suma(filaArticulo + QStringLiteral("    AND CodigoAlmacen = ") + ValorASQL(f.almacen) +
                                              QStringLiteral("    AND Fecha = ") + almacen::Fecha(f.fecha) +
                                              QStringLiteral("    AND Hora = ") + almacen::Fecha(f.hora) +
                                              QStringLiteral("    AND Numero <= ") + Entero(f.numero) +
                                              QStringLiteral("    AND TipoMovimiento = 'I'"));
                    }
                    f.stock = s - pInventario + f.cantidad;
                } else {
                    f.stock = f.cantidad;
                }
            } else {
                const QString dia = QStringLiteral("    AND Fecha = ") + almacen::Fecha(f.fecha) +
                                    QStringLiteral("    AND (Hora < ") + almacen::Fecha(f.hora) + QStringLiteral(" OR ") +
                                    QStringLiteral("         (Hora = ") + almacen::Fecha(f.hora) + QStringLiteral(" AND ") +
                                    QStringLiteral("          Numero <= ") + Entero(f.numero) + QStringLiteral(")) ") +
                                    QStringLiteral("    AND TipoMovimiento = 'I'");
                for (int k = 0; k < 4; ++k)
                    if (pertenece[k])
                        *columnas[k] = suma(filaArticulo + QStringLiteral("    AND ") + QLatin1String(dims[k].campo) +
                                            QStringLiteral(" = ") + ValorASQL(*valores[k]) + dia);
                f.stock = suma(filaArticulo + dia);
                f.precioMedio = R6(f.precioMedio);
            }
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    dims[k].corriente = *columnas[k];
        } else if (regla == Regla::Otra) {
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    dims[k].corriente = *columnas[k];
        } else {
            AplicarRegla(f, s, a, d);
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    *columnas[k] = dims[k].corriente + d;
        }
        RedondearSalida(f);
        for (int k = 0; k < 4; ++k)
            if (pertenece[k])
                dims[k].corriente = *columnas[k];
        if (!escrituras.Anadir(SentenciaActualizar(f)))
            return false;
        s = f.stock;
        a = f.precioMedio;
        if (f.numero == NumeroMovimientoActual && f.tipo == QLatin1String("EDF"))
            break;
    }
    return escrituras.Terminar();
}

QString TMDAlmacen::RegeneraMovimientos(const QString& Datos, const QString& Opciones)
{
    // the earliest date of each article, in the order first met
    QStringList orden;
    QHash<QString, QString> textos;
    QHash<QString, double> fechas;
    for (const QString& linea : Datos.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (linea.trimmed().isEmpty())
            continue;
        const QString articulo = linea.section(QLatin1Char('|'), 0, 0);
        const QString texto = linea.section(QLatin1Char('|'), 1, 1).trimmed();
        double valor = 0;
        try {
            valor = StrToDateTime(texto).value();
        } catch (const std::exception&) {
            continue;
        }
        if (!textos.contains(articulo)) {
            orden << articulo;
            textos.insert(articulo, texto);
            fechas.insert(articulo, valor);
        } else if (valor < fechas.value(articulo)) {
            textos.insert(articulo, texto);
            fechas.insert(articulo, valor);
        }
    }
    try {
        AsegurarTablas();
    } catch (const std::exception&) {
        return QString();
    }
    for (const QString& articulo : orden) {
        const TDateTime fecha(fechas.value(articulo));
        try {
            // An article posted while warehouse control was off may have no
            // master row: its rows are regenerated all the same.
            const db::Result lista = Conexion().exec(
                QStringLiteral("SELECT Lista.CodigoArticulo, Lista.CodigoAlmacen, Lista.Version, Lista.NumeroLote, "
                               "Lista.Ubicacion  FROM (SELECT DISTINCT CodigoArticulo, CodigoAlmacen, Version, NumeroLote, "
                               "Ubicacion        FROM MOVIMTO M        WHERE CodigoArticulo = ") +
                ValorASQL(articulo) + QStringLiteral("          AND Fecha >= ") + almacen::Fecha(fecha) +
                QStringLiteral("          AND (TipoMovimiento <> 'I'               OR ((TipoMovimiento = 'I') AND "
                               "(Cantidad <> 0)) )       ) Lista  LEFT JOIN ARTICULO A ON A.Codigo = "
                               "Lista.CodigoArticulo  WHERE (A.Comportamiento <> 'Sin Movimientos'         AND "
                               "A.Comportamiento <> 'Sin Stock')      OR A.Comportamiento IS NULL   ORDER BY "
                               "Lista.CodigoArticulo, Lista.CodigoAlmacen"));
            if (lista.rows.isEmpty())
                continue;
            QSet<QString> conjuntos[4];
            for (const QVariantList& r : lista.rows) {
                conjuntos[0].insert(r.value(1).toString());
                conjuntos[1].insert(r.value(3).toString());
                conjuntos[2].insert(r.value(2).toString());
                conjuntos[3].insert(r.value(4).toString());
            }
            auto lista_ = [](const QSet<QString>& s) {
                QStringList l;
                for (const QString& v : s)
                    if (!v.isEmpty())
                        l << v;
                return l;
            };
            TTransaccion t(Conexion());
            if (RegenerarArticuloCompleto(articulo, fecha, lista_(conjuntos[0]), lista_(conjuntos[1]),
                                          lista_(conjuntos[2]), lista_(conjuntos[3])))
                t.Commit();
        } catch (const std::exception&) {
            // as each regeneration's answer, an article that fails is left for the next run
        }
    }
    Q_UNUSED(Opciones);
    return QString();
}

// One walk over an article's rows from a date that recomputes every balance
// of every warehouse, lot, version and location named at once: the same rows
// as one regeneration per combination, in one pass instead of one per
// combination. Only rows whose stored values change are written.
bool TMDAlmacen::RegenerarArticuloCompleto(const QString& CodigoArticulo, TDateTime Fecha, const QStringList& Almacenes,
                                           const QStringList& Lotes, const QStringList& Versiones,
                                           const QStringList& Ubicaciones)
{
    db::Connection& c = Conexion();
    const QString articulo = ValorASQL(CodigoArticulo);
    const QString fecha = almacen::Fecha(Fecha);
    const bool control[4] = {Interruptor(QStringLiteral("ControlNumeroLote")), Interruptor(QStringLiteral("ControlUbicaciones")),
                             Interruptor(QStringLiteral("ControlVersion")), Interruptor(QStringLiteral("ControlAlmacenes"))};
    const char* campos[4] = {"NumeroLote", "Ubicacion", "Version", "CodigoAlmacen"};
    const char* columnas[4] = {"StockLote", "StockUbicacion", "StockVersion", "StockAlmacen"};
    const QStringList* valores[4] = {&Lotes, &Ubicaciones, &Versiones, &Almacenes};
    QHash<QString, double> corriente[4];
    double s = 0, a = 0;
    // The start row, each balance's last row before the date and the rows of
    // the walk travel together: with no start row there is no balance row
    // either, so each balance then reads 0 as it would alone.
    QList<db::BatchStatement> lecturas{
        {QStringLiteral("SELECT TOP 1 StockArticulo, PrecioMedio FROM MOVIMTO WHERE CodigoArticulo = ") + articulo +
             QStringLiteral(" AND Fecha < ") + fecha + kOrdenLibro,
         {}}};
    for (int k = 0; k < 4; ++k) {
        if (!control[k])
            continue;
        for (const QString& v : *valores[k])
            lecturas.append({QStringLiteral("SELECT TOP 1 ") + QLatin1String(columnas[k]) +
                                 QStringLiteral(" FROM MOVIMTO WHERE CodigoArticulo = ") + articulo + QStringLiteral(" AND ") +
                                 QLatin1String(campos[k]) + QStringLiteral(" = ") + ValorASQL(v) +
                                 QStringLiteral(" AND Fecha < ") + fecha + kOrdenLibro,
                             {}});
    }
    lecturas.append({QStringLiteral("SELECT * FROM MOVIMTO   WHERE CodigoArticulo = ") + articulo +
                         QStringLiteral("    AND Fecha >= ") + fecha + QStringLiteral("  ORDER BY Fecha, Hora, Numero"),
                     {}});
    const QList<db::Result> leidas = Juntas(c, lecturas);
    const db::Result& inicio = leidas.front();
    if (!inicio.rows.isEmpty()) {
        s = LeerNumero(inicio.rows[0].value(0));
        a = R6(LeerNumero(inicio.rows[0].value(1)));
    }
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
    std::vector<Fila> hechas;
    hechas.reserve(size_t(filas.rows.size()));
    const bool soloAlmacen = !control[0] && !control[1] && !control[2];
    double pInventario = 0;
    Escrituras escrituras(c);
    for (int i = 0; i < int(filas.rows.size()); ++i) {
        const Fila original = LeerFila(filas, i);
        Fila f = original;
        RedondearEntrada(f);
        double* cols[4] = {&f.stockLote, &f.stockUbicacion, &f.stockVersion, &f.stockAlmacen};
        const QString* vals[4] = {&f.lote, &f.ubicacion, &f.version, &f.almacen};
        bool pertenece[4];
        for (int k = 0; k < 4; ++k)
            pertenece[k] = control[k] && !vals[k]->isEmpty() && corriente[k].contains(*vals[k]);
        const Regla regla = ReglaDe(f.tipo);
        if (regla == Regla::Inventario) {
            f.precioMedio = f.precio;
            const qint64 dia = Segundos(f.fecha), hora = Segundos(f.hora);
            // the inventory rows of the same day up to this one (all held: they lie after the start)
            auto sumaDia = [&](int k, bool mismaHora) {
                double total = f.cantidad;
                for (const Fila& h : hechas)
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
                        for (const Fila& h : hechas)
                            if (h.tipo == u"I" && h.almacen == f.almacen && Segundos(h.fecha) == dia &&
                                Segundos(h.hora) == hora && h.numero < f.numero)
                                anterior = true;
                        if (anterior) {
                            pInventario = 0;
                        } else {
                            bool hallada = false;
                            for (auto h = hechas.rbegin(); h != hechas.rend(); ++h)
                                if (h->almacen == f.almacen) {
                                    pInventario = h->stockAlmacen;
                                    hallada = true;
                                    break;
                                }
                            if (!hallada) {
                                // a row before the date: none of the walk's writes
                                const db::Result p = c.exec(
                                    QStringLiteral("SELECT TOP 1 StockAlmacen FROM MOVIMTO WHERE CodigoArticulo = ") + articulo +
                                    QStringLiteral(" AND CodigoAlmacen = ") + ValorASQL(f.almacen) + QStringLiteral(" AND Fecha < ") +
                                    fecha + kOrdenLibro);
                                pInventario = p.rows.isEmpty() ? 0.0 : LeerNumero(p.rows[0].value(0));
                            }
                        }
                        f.stockAlmacen = sumaDia(3, true);
                    }
                    f.stock = s - pInventario + f.cantidad;
                } else {
                    f.stock = f.cantidad;
                }
            } else {
                for (int k = 0; k < 4; ++k)
                    if (pertenece[k])
                        *cols[k] = sumaDia(k, false);
                f.stock = sumaDia(-1, false);
                f.precioMedio = R6(f.precioMedio);
            }
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    corriente[k][*vals[k]] = *cols[k];
        } else if (regla == Regla::Otra) {
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    corriente[k][*vals[k]] = *cols[k];
        } else {
            double d = 0;
            AplicarRegla(f, s, a, d);
            for (int k = 0; k < 4; ++k)
                if (pertenece[k])
                    *cols[k] = corriente[k][*vals[k]] + d;
        }
        RedondearSalida(f);
        for (int k = 0; k < 4; ++k)
            if (pertenece[k])
                corriente[k][*vals[k]] = *cols[k];
        const bool igual = R6(f.cantidad) == R6(original.cantidad) && R6(f.precio) == R6(original.precio) &&
                           RImporte(f.importe) == RImporte(original.importe) &&
                           R6(f.precioMedio) == R6(original.precioMedio) && R6(f.stock) == R6(original.stock) &&
                           R6(f.stockAlmacen) == R6(original.stockAlmacen) &&
                           R6(f.stockVersion) == R6(original.stockVersion) &&
                           R6(f.stockUbicacion) == R6(original.stockUbicacion) &&
                           R6(f.stockLote) == R6(original.stockLote);
        if (!igual && !escrituras.Anadir(SentenciaActualizar(f)))
            return false;
        s = f.stock;
        a = f.precioMedio;
        hechas.push_back(f);
    }
    return escrituras.Terminar();
}

// -------------------------------------------------------- deleting, changing

bool TMDAlmacen::EliminarMovimiento(int NumeroMovimiento)
{
    if (EsMetodoExtendido(QStringLiteral("EliminarMovimiento")))
        return MDAlmacenExt->EliminarMovimiento(NumeroMovimiento);
    if (NumeroMovimiento == 0)
        return true;
    return Atomico([&] { return EliminarSinGuarda(NumeroMovimiento); });
}

bool TMDAlmacen::EliminarSinGuarda(int NumeroMovimiento)
{
    if (NumeroMovimiento == 0)
        return true;
    db::Result r;
    try {
        // the row read and its delete travel together
        r = Juntas(Conexion(), {{QStringLiteral("SELECT Numero, Fecha, Hora, TipoMovimiento, Cantidad,        CodigoArticulo, "
                                            "CodigoAlmacen, NumeroLote, Version, Ubicacion,        NumeroDocumento, "
                                            "LineaDocumento FROM MOVIMTO   WHERE Numero = ") +
                                 Entero(NumeroMovimiento),
                             {}},
                            {QStringLiteral("DELETE FROM MOVIMTO WHERE Numero = ") + Entero(NumeroMovimiento), {}}})
                .front();
    } catch (const db::DbError& e) {
        RelanzarBloqueo(e);
        return false;
    }
    if (r.rows.isEmpty())
        return true;
    const QString articulo = r.value(0, u"CodigoArticulo").toString();
    if (Comportamiento(articulo) == QLatin1String("Sin Stock"))
        return true;
    return RegenerarSinGuarda(articulo, r.value(0, u"CodigoAlmacen").toString(), r.value(0, u"NumeroLote").toString(),
                              r.value(0, u"Version").toString(), r.value(0, u"Ubicacion").toString(),
                              LeerFecha(r.value(0, u"Fecha")), LeerFecha(r.value(0, u"Hora")), 0, QString());
}

bool TMDAlmacen::ModificarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha,
                                     TDateTime Hora, const QString& TipoMovimiento, int CodigoCuenta,
                                     const QString& CodigoAlmacen, double Cantidad, double Precio, double Importe,
                                     int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                                     TDateTime FechaCaducidad, const QString& Version, const QString& Observaciones,
                                     const QString& Ubicacion, int& NumeroMovimientoNuevo, QString MensajeError)
{
    return Atomico([&] { return ModificarSinGuarda(NumeroMovimiento, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen,
                                Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad,
                                Version, Observaciones, Ubicacion, NumeroMovimientoNuevo); });
}

bool TMDAlmacen::ModificarSinGuarda(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha,
                                    TDateTime Hora, const QString& TipoMovimiento, int CodigoCuenta,
                                    const QString& CodigoAlmacenDado, double Cantidad, double Precio, double Importe,
                                    int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                                    TDateTime FechaCaducidad, const QString& Version, const QString& Observaciones,
                                    const QString& Ubicacion, int& NumeroMovimientoNuevo)
{
    db::Connection& c = Conexion();
    // the behaviour, the row and the article's warehouse row are read in one trip
    const bool leerAlmacen = Interruptor(QStringLiteral("ControlAlmacenes")) && !CodigoAlmacenDado.isEmpty();
    QList<db::BatchStatement> lecturas{
        {LecturaComportamiento(CodigoArticulo), {}},
        {QStringLiteral("SELECT Numero, Fecha, Hora, TipoMovimiento, Cantidad,        Precio, Importe, "
                        "CodigoCuenta, FechaCaducidad,        CodigoArticulo, CodigoAlmacen, NumeroLote, Version, "
                        "       NumeroDocumento, LineaDocumento, Observaciones, Ubicacion   FROM MOVIMTO   "
                        "WHERE Numero = ") +
             Entero(NumeroMovimiento),
         {}}};
    if (leerAlmacen)
        lecturas.append({LecturaArticuloAlmacen(CodigoArticulo, CodigoAlmacenDado), {}});
    QList<db::Result> leidas;
    try {
        leidas = Juntas(c, lecturas);
    } catch (const db::DbError& e) {
        RelanzarBloqueo(e);
        return false;
    }
    const QString comportamiento = leidas[0].rows.isEmpty() ? QString() : leidas[0].rows[0].value(0).toString();
    const db::Result& r = leidas[1];
    // a number that does not exist changes nothing, and says so
    if (r.rows.isEmpty())
        return false;
    if (comportamiento == QLatin1String("Sin Movimientos")) {
        // the article now has no ledger: its old row goes
        NumeroMovimientoNuevo = 0;
        return EliminarSinGuarda(NumeroMovimiento);
    }
    QString CodigoAlmacen = CodigoAlmacenDado;
    if (!AsegurarAlmacen(CodigoArticulo, CodigoAlmacen, leerAlmacen ? &leidas[2] : nullptr))
        return false;
    NumeroMovimientoNuevo = NumeroMovimiento;
    auto v = [&](const char* col) { return r.value(0, QString::fromLatin1(col)); };
    const QString tipoAntes = v("TipoMovimiento").toString();
    const double cantidadAntes = LeerNumero(v("Cantidad"));
    const bool montaje = TieneMontajeAutomatico(CodigoArticulo) &&
                         (TipoMovimiento == QLatin1String("SV") || TipoMovimiento == QLatin1String("EOF"));
    const bool mismoSitio = v("CodigoArticulo").toString() == CodigoArticulo &&
                            v("CodigoAlmacen").toString() == CodigoAlmacen && v("Version").toString() == Version &&
                            v("NumeroLote").toString() == NumeroLote && v("Ubicacion").toString() == Ubicacion &&
                            Segundos(LeerFecha(v("Fecha"))) == Segundos(Fecha) &&
                            Segundos(LeerFecha(v("Hora"))) == Segundos(Hora);
    if (mismoSitio && (!montaje || (tipoAntes == TipoMovimiento && EsCero(cantidadAntes - Cantidad)))) {
        const bool aPrecioMedio = EsTipoMovimientoAPrecioMedio(TipoMovimiento);
        const bool regenerar =
            tipoAntes != TipoMovimiento || cantidadAntes != Cantidad ||
            (std::abs(LeerNumero(v("Precio")) - Precio) > 0.00001 && !aPrecioMedio) ||
            (std::abs(LeerNumero(v("Importe")) - Importe) > 0.00001 && !aPrecioMedio);
        try {
            c.exec(QStringLiteral("UPDATE MOVIMTO SET        CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
                   QStringLiteral(", ") + QStringLiteral("       Fecha = ") + almacen::Fecha(Fecha) + QStringLiteral(", ") +
                   QStringLiteral("       Hora = ") + almacen::Fecha(Hora) + QStringLiteral(", ") +
                   QStringLiteral("       TipoMovimiento = ") + ValorASQL(TipoMovimiento) + QStringLiteral(", ") +
                   QStringLiteral("       CodigoCuenta = ") + Entero(CodigoCuenta) + QStringLiteral(", ") +
                   QStringLiteral("       CodigoAlmacen = ") + ValorASQL(CodigoAlmacen) + QStringLiteral(", ") +
                   QStringLiteral("       Cantidad = ") + almacen::Numero(Cantidad) + QStringLiteral(", ") +
                   QStringLiteral("       Precio = ") + almacen::Numero(Precio) + QStringLiteral(", ") +
                   QStringLiteral("       Importe = ") + almacen::Numero(Importe) + QStringLiteral(", ") +
                   QStringLiteral("       NumeroDocumento = ") + Entero(NumeroDocumento) + QStringLiteral(", ") +
                   QStringLiteral("       LineaDocumento = ") + Entero(LineaDocumento) + QStringLiteral(", ") +
                   QStringLiteral("       NumeroLote = ") + ValorASQL(NumeroLote) + QStringLiteral(", ") +
                   QStringLiteral("       FechaCaducidad = ") + almacen::Fecha(FechaCaducidad) + QStringLiteral(", ") +
                   QStringLiteral("       Version = ") + ValorASQL(Version) + QStringLiteral(", ") +
                   QStringLiteral("       Ubicacion = ") + ValorASQL(Ubicacion) + QStringLiteral(", ") +
                   QStringLiteral("       Observaciones = ") + ValorASQL(Observaciones) + QStringLiteral("  WHERE Numero = ") +
                   Entero(NumeroMovimiento));
        } catch (const db::DbError& e) {
            RelanzarBloqueo(e);
            return false;
        }
        if (comportamiento == QLatin1String("Sin Stock") || !regenerar)
            return true;
        // A row that became an EDF from a type that moves stock must not stop
        // the walk at itself: the rows after it still carry its old effect.
        const int actual = TipoMovimiento == QLatin1String("EDF") && tipoAntes != QLatin1String("EDF") ? 0 : NumeroMovimiento;
        return RegenerarSinGuarda(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, Fecha, Hora, actual,
                                  QString());
    }
    if (montaje && !EliminarMontajeSinGuarda(NumeroMovimiento))
        return false;
    if (!EliminarSinGuarda(NumeroMovimiento))
        return false;
    if (!InsertarSinGuarda(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                           Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version, Observaciones,
                           Ubicacion, QString(), NumeroMovimientoNuevo))
        return false;
    return !montaje || InsertarMontajeSinGuarda(NumeroMovimientoNuevo);
}

bool TMDAlmacen::ActualizarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha,
                                      TDateTime Hora, const QString& TipoMovimiento, int CodigoCuenta,
                                      const QString& CodigoAlmacen, double Cantidad, double Precio, double Importe,
                                      int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                                      TDateTime FechaCaducidad, const QString& Version, const QString& Observaciones,
                                      const QString& Ubicacion, int& NumeroMovimientoNuevo, QString MensajeError)
{
    if (NumeroMovimiento != 0)
        return ModificarMovimiento(NumeroMovimiento, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta,
                                   CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote,
                                   FechaCaducidad, Version, Observaciones, Ubicacion, NumeroMovimientoNuevo,
                                   MensajeError);
    return Atomico([&] {
        if (!InsertarSinGuarda(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, Precio,
                               Importe, NumeroDocumento, LineaDocumento, NumeroLote, FechaCaducidad, Version,
                               Observaciones, Ubicacion, QString(), NumeroMovimientoNuevo))
            return false;
        // the assembly belongs to the movement: a failed one takes the movement with it
        return (TipoMovimiento != QLatin1String("SV") && TipoMovimiento != QLatin1String("EOF")) ||
               InsertarMontajeSinGuarda(NumeroMovimientoNuevo);
    });
}

// ------------------------------------------------------- last movements

bool TMDAlmacen::EsUltimoMovimiento(const QString& Campo, const QString& CodigoArticulo, const QString& Valor,
                                    const QString& CodigoAlmacen, int NumeroMovimiento, TDateTime Fecha)
{
    if (CodigoArticulo.isEmpty())
        return false;
    try {
        AsegurarTablas();
        QString sql = QStringLiteral("SELECT TOP 1 Numero FROM MOVIMTO WHERE CodigoArticulo = ") + ValorASQL(CodigoArticulo) +
                      QStringLiteral(" AND ") + Campo + QStringLiteral(" = ") + ValorASQL(Valor);
        if (Fecha.value() != 0)
            sql += QStringLiteral(" AND Fecha <= ") + almacen::Fecha(Fecha);
        if (!CodigoAlmacen.isEmpty())
            sql += QStringLiteral(" AND CodigoAlmacen = ") + ValorASQL(CodigoAlmacen);
        const db::Result r = Conexion().exec(sql + QStringLiteral(" ORDER BY Fecha DESC, Hora DESC, Numero DESC"));
        return !r.rows.isEmpty() && r.rows[0].value(0).toInt() == NumeroMovimiento;
    } catch (const std::exception&) {
        return false;
    }
}

bool TMDAlmacen::EsUltimoMovimientoLote(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                        const QString& NumeroLote, int NumeroMovimiento)
{
    return EsUltimoMovimientoLoteFecha(CodigoArticulo, CodigoAlmacen, NumeroLote, NumeroMovimiento, TDateTime(0.0));
}
bool TMDAlmacen::EsUltimoMovimientoLoteFecha(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                             const QString& NumeroLote, int NumeroMovimiento, TDateTime Fecha)
{
    return EsUltimoMovimiento(QStringLiteral("NumeroLote"), CodigoArticulo, NumeroLote, CodigoAlmacen, NumeroMovimiento,
                              Fecha);
}
bool TMDAlmacen::EsUltimoMovimientoVersion(const QString& CodigoArticulo, const QString& Version, int NumeroMovimiento)
{
    return EsUltimoMovimientoVersionFecha(CodigoArticulo, Version, NumeroMovimiento, TDateTime(0.0));
}
bool TMDAlmacen::EsUltimoMovimientoVersionFecha(const QString& CodigoArticulo, const QString& Version,
                                                int NumeroMovimiento, TDateTime Fecha)
{
    return EsUltimoMovimiento(QStringLiteral("Version"), CodigoArticulo, Version, QString(), NumeroMovimiento, Fecha);
}
