// Closing and reopening manufacturing orders and changing the quantity
// launched. Each runs whole or not at all: an order left "Cerrada" with
// unfinished operations, or reopened with its direct-cost entry still booked
// (which the next closing would book again), is worse than a refusal.
#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Seam.h"
#include "platform/widgets/TOutline.h"
#include "production/ProduccionSQL.h"
#include "production/Progreso.h"
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"
#include "warehouse/TMDAlmacen.h"

#include <QList>
#include <cmath>

using namespace produccion;

namespace {

// A change of rows; false when the database refused it.
bool Cambiar(const QString& Sentencia)
{
    // Turning the exception into false lets a transaction body stop with a plain return and choose
    // its own message.
    try {
        Ejecutar(Sentencia);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Avisar(const QString& Texto)
{
    // Returns false so that a caller can warn and fail in one statement.
    MensajeAdvertencia(Texto);
    return false;
}

// A quantity as the digits of its shortest form, with a decimal point.
QString Cifra(double v) { return QString::number(v, 'g', 15); }

// The position of these seven columns matters: CerrarOrden reads them at 6 to 12 and ReabrirOrden
// at 2 to 8, after its own leading columns. A change to the list needs both loops changed.
const QString kCostesDirectos = QStringLiteral(
    "CostoDirecto1, CostoDirecto2, CostoDirecto3, CostoDirecto4, CostoDirecto5, CostoDirecto6, CostoDirecto7");

}  // namespace

// True does not prove that the order was closed by this call: it is also the answer when it was
// closed before or when the user declines. False means that the order was not found, could not be
// read or could not be closed.
bool TMDProduccion::CerrarOrden(int NumeroOrden, int CodigoOperario, TDateTime FechaFinalizacion, const QString& Modo)
{
    // An extension that declares this method replaces it entirely; none of the steps below run.
    if (EsMetodoExtendido(QStringLiteral("CerrarOrden")) && Extension)
        return Extension->CerrarOrden(NumeroOrden, CodigoOperario, FechaFinalizacion, Modo);
    const QString orden = Entero(NumeroOrden);
    db::Result r;
    try {
        // Later code reads these columns by position: 2 article, 3 version, 4 customer, 5
        // warehouse, and the direct costs from 6 on.
        r = Ejecutar(QStringLiteral("SELECT Numero, Situacion, CodigoArticulo, Version, CodigoCliente, CodigoAlmacen, ") +
                     kCostesDirectos + QStringLiteral(" FROM ORDEN WHERE Numero = ") + orden);
    } catch (const std::exception&) {
        return false;
    }
    if (r.rows.isEmpty())
        return false;
    const QVariantList o = r.rows[0];
    if (o[1].toString() == QLatin1String("Cerrada"))
        return true;
    try {
        // Modo is searched for phrases, so one text can carry several options, such as "Sin
        // Preguntar" together with "Imputar Costes Directos".
        if (!Modo.contains(QLatin1String("Sin Preguntar"))) {
            const db::Result ops =
                Ejecutar(QStringLiteral("SELECT NumeroSecuencia FROM OORDEN WHERE NumeroOrden = ") + orden +
                         QStringLiteral(" ORDER BY CodigoComponente, NumeroOperacion"));
            // The last row in component and operation order stands for the final operation. An
            // order without operations asks about sequence 0.
            const int ultima = ops.rows.isEmpty() ? 0 : LeerEntero(ops.rows.last()[0]);
            if (GradoAvanceOperacion(NumeroOrden, ultima) != QLatin1String("3")) {
                QString respuesta;
                MensajeConfirmacion(QStringLiteral("¡La última operación no está terminada!. ¿Desea cerrar la Orden "
                                                   "en cualquier caso?"),
                                    QStringLiteral("NO"), respuesta);
                // Only the answer "NO" stops the closing, and nothing has been written by then.
                if (respuesta == QLatin1String("NO"))
                    return true;
            }
        }
        TDateTime fecha = FechaFinalizacion;
        // A zero date means that the caller gave none: the latest work report of the order is
        // used, and today when that date falls before 1990.
        if (fecha.value() == 0) {
            fecha = LeerFecha(Valor(QStringLiteral("SELECT MAX(Fecha) FROM PARTE WHERE NumeroOrden = ") + orden));
            if (fecha.value() < EncodeDate(1990, 1, 1).value())
                fecha = Date();
        }
        // A step that fails is told once the work is undone.
        QString aviso;
        // Only keeps the text. Showing it is left until EnTransaccion has returned.
        const auto Fallo = [&aviso](const QString& Texto) {
            aviso = Texto;
            return false;
        };
        const bool cerrada = EnTransaccion(Conexion(), [&]() -> bool {
            // Starts empty because a failure of CerrarOperaciones brings no text with it; the
            // method then returns false without a warning.
            aviso.clear();
            // Comes first so that the order is marked closed only once its operations have their
            // finishing reports. A failure here undoes the reports already made for the others.
            if (!CerrarOperaciones(NumeroOrden, CodigoOperario, fecha, QStringLiteral("Finalizar Operacion")))
                return false;
            Progreso progreso(QStringLiteral("Cierre de Orden de Fabricación"), QStringLiteral("Cerrando Orden ") + orden);
            // The state is repeated in OORDEN and CORDEN as SituacionOrden, so the three tables
            // have to change together.
            if (!Cambiar(QStringLiteral("UPDATE OORDEN SET SituacionOrden = 'Cerrada' WHERE NumeroOrden = ") + orden))
                return Fallo(QStringLiteral("¡La operación de la OF no ha sido cerrada!"));
            if (!Cambiar(QStringLiteral("UPDATE CORDEN SET SituacionOrden = 'Cerrada' WHERE NumeroOrden = ") + orden))
                return Fallo(QStringLiteral("¡El componente de la OF no ha sido cerrado!"));
            if (!Cambiar(QStringLiteral("UPDATE ORDEN SET Situacion = 'Cerrada', FechaFinal = ") +
                         produccion::Fecha(fecha) + QStringLiteral(" WHERE Numero = ") + orden))
                return Fallo(QStringLiteral("¡La OF no ha sido cerrada!"));
            double directos = 0;
            bool hayDirectos = false;
            for (int i = 6; i <= 12; ++i) {
                directos += LeerNumero(o[i]);
                // Kept apart from the sum because costs can cancel out: 100 and -100 add up to 0
                // and yet there are direct costs. ReabrirOrden makes the same test before it looks
                // for the entry to remove.
                hayDirectos = hayDirectos || LeerNumero(o[i]) != 0;
            }
            if (Modo.contains(QLatin1String("Imputar Costes Directos")) && hayDirectos) {
                // The costs are placed next to the order's latest finished entry, so its date and
                // time are needed.
                const db::Result u = Ejecutar(
                    QStringLiteral("SELECT TOP 1 Fecha, Hora FROM MOVIMTO WHERE NumeroDocumento = ") + orden +
                    QStringLiteral(" AND TipoMovimiento = 'EOF' ORDER BY Fecha DESC, Hora DESC"));
                // An order that booked no entry gets its costs on its closing
                // date, not at the start of the ledger.
                const TDateTime dia = u.rows.isEmpty() ? DiaDe(fecha) : LeerFecha(u.rows[0][0]);
                const TDateTime hora = u.rows.isEmpty() ? TDateTime(0.0) : LeerFecha(u.rows[0][1]);
                // Added up first and rounded once: 10.004 and 5.003 give 15.007, booked as 15.01
                // with two decimals.
                const double importe =
                    RedondearDecimales(directos, Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase());
                int movimiento = 0;
                QString motivo;
                if (!Seam<ServiciosAlmacenProduccion>::get().InsertarMovimiento(
                        o[2].toString(), dia, hora + 1.0 / 86400.0, QStringLiteral("EOF"), LeerEntero(o[4]),
                        o[5].toString(), 0, 0, importe, NumeroOrden, 0, QString(), TDateTime(0.0), o[3].toString(),
                        QString(), QString(), movimiento, motivo))
                    return Fallo(QStringLiteral("¡Se ha producido un error asignando los costes directos! (OF: ") +
                                 orden + QStringLiteral("). Motivo: ") + motivo);
            }
            aviso = QStringLiteral("¡La OF no ha sido cerrada!");  // only a refused commit leaves it
            return true;
        });
        if (cerrada)
            return true;
        // By now the changes are undone; an empty text means that there is nothing to tell from
        // here.
        return aviso.isEmpty() ? false : Avisar(aviso);
    } catch (const std::exception&) {
        return Avisar(QStringLiteral("¡La OF no ha sido cerrada!"));
    }
}

// Gathers the operations by walking the component tree from the top level down, then goes through
// that list backwards, giving a default work report to each one that is not finished. One refusal
// fails the whole run.
bool TMDProduccion::CerrarOperaciones(int NumeroOrden, int CodigoOperario, TDateTime FechaParte, const QString& Modo)
{
    if (EsMetodoExtendido(QStringLiteral("CerrarOperaciones")) && Extension)
        return Extension->CerrarOperaciones(NumeroOrden, CodigoOperario, FechaParte, Modo);
    const QString orden = Entero(NumeroOrden);
    try {
        return EnTransaccion(Conexion(), [&]() -> bool {
            Progreso progreso(QStringLiteral("Cierre de Operaciones de Orden de Fabricación"),
                              QStringLiteral("Cerrando Operaciones de la Orden ") + orden);
            TOutline arbol;
            if (MDAlmacen)
                MDAlmacen->CreaOutlineArticuloOF(NumeroOrden, &arbol);
            QList<int> lista;
            // Levels are visited in turn until one has no node; a tree three levels deep ends the
            // loop at level 4.
            for (int nivel = 1;; ++nivel) {
                bool hubo = false;
                for (int i = 1; i <= arbol.ItemCount(); ++i) {
                    if (arbol.Level(i) != nivel)
                        continue;
                    hubo = true;
                    // Sorted in descending order because the list is read from its end. If the top
                    // article has sequences 4 and 5 and its component 1 and 2, the list is 5, 4,
                    // 2, 1 and the work order is 1, 2, 4, 5.
                    const db::Result r = Ejecutar(
                        QStringLiteral("SELECT NumeroSecuencia, CodigoProceso, TipoOperacion FROM OORDEN WHERE "
                                       "NumeroOrden = ") +
                        orden + QStringLiteral(" AND CodigoComponente = ") + ValorASQL(arbol.Text(i)) +
                        QStringLiteral(" ORDER BY NumeroSecuencia DESC"));
                    for (const QVariantList& f : r.rows)
                        lista.append(LeerEntero(f[0]));
                }
                if (!hubo)
                    break;
            }
            // deepest components first, each one's operations in ascending order
            for (qsizetype k = lista.size() - 1; k >= 0; --k) {
                const int secuencia = lista[k];
                progreso.Mensaje(QStringLiteral("Cerrando Operaciones de la Orden ") + orden + QStringLiteral("/") +
                                 Entero(secuencia));
                // Grade "3" is a finished operation, the same test CerrarOrden makes before
                // asking. Skipping it avoids a second report for work already declared.
                if (GradoAvanceOperacion(NumeroOrden, secuencia) == QLatin1String("3"))
                    continue;
                // the unit's own time: the same part in every run of it
                const TDateTime ahora = HoraDe(AhoraUnidad());
                // Start and end are the same date and time, so the report covers no elapsed time.
                // Modo goes through unchanged; CerrarOrden sends "Finalizar Operacion".
                if (!GenerarPartePorDefecto(CodigoOperario, NumeroOrden, secuencia, FechaParte, ahora, FechaParte, ahora,
                                            Modo))
                    return false;
            }
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

// Puts the state back in the same three tables and removes the direct-cost entry, but keeps the
// work reports that closing generated, so the operations remain finished.
bool TMDProduccion::ReabrirOrden(int NumeroOrden)
{
    const QString orden = Entero(NumeroOrden);
    db::Result r;
    try {
        r = Ejecutar(QStringLiteral("SELECT Numero, Situacion, ") + kCostesDirectos +
                     QStringLiteral(" FROM ORDEN WHERE Numero = ") + orden);
    } catch (const std::exception&) {
        return false;
    }
    // An order that does not exist or is not closed needs no reopening and counts as success;
    // CerrarOrden answers false for a missing order.
    if (r.rows.isEmpty() || r.rows[0][1].toString() != QLatin1String("Cerrada"))
        return true;
    bool hayDirectos = false;
    for (int i = 2; i <= 8; ++i)
        hayDirectos = hayDirectos || LeerNumero(r.rows[0][i]) != 0;
    const QString noReabierta = QStringLiteral("¡La OF no ha sido reabierta!");
    try {
        // A step that fails is told once the work is undone.
        QString aviso;
        const auto Fallo = [&aviso](const QString& Texto) {
            aviso = Texto;
            return false;
        };
        const bool reabierta = EnTransaccion(Conexion(), [&]() -> bool {
            Progreso progreso(QStringLiteral("Reapertura de Orden de Fabricación"), QStringLiteral("Reabriendo Orden ") + orden);
            // The first refused statement skips the rest, and all three share one message.
            if (!Cambiar(QStringLiteral("UPDATE OORDEN SET SituacionOrden = 'Abierta' WHERE NumeroOrden = ") + orden) ||
                !Cambiar(QStringLiteral("UPDATE CORDEN SET SituacionOrden = 'Abierta' WHERE NumeroOrden = ") + orden) ||
                !Cambiar(QStringLiteral("UPDATE ORDEN SET Situacion = 'Abierta' WHERE Numero = ") + orden))
                return Fallo(noReabierta);
            if (hayDirectos) {
                const db::Result m = Ejecutar(
                    QStringLiteral("SELECT Numero FROM MOVIMTO WHERE NumeroDocumento = ") + orden +
                    QStringLiteral(" AND TipoMovimiento = 'EOF' AND LineaDocumento = 0 ORDER BY Fecha DESC, Hora DESC"));
                for (const QVariantList& f : m.rows)
                    if (!Seam<ServiciosAlmacenProduccion>::get().EliminarMovimiento(LeerEntero(f[0])))
                        return Fallo(QStringLiteral("¡No han sido eliminados los costes directos de la OF ") + orden +
                                     QStringLiteral("!"));
            }
            aviso = noReabierta;  // only a refused commit leaves it
            return true;
        });
        return reabierta || Avisar(aviso);
    } catch (const std::exception&) {
        return Avisar(noReabierta);
    }
}

// Changes the order and scales its operations in the same proportion. An order that cannot be
// read, or a quantity out of range, gives false without a message.
bool TMDProduccion::ModificarCantidadLanzada(int NumeroOrden, double Cantidad)
{
    const QString orden = Entero(NumeroOrden);
    try {
        // Read before the update, because the old quantity is the divisor for the operations.
        const double anterior = LeerNumero(Valor(QStringLiteral("SELECT Cantidad FROM ORDEN WHERE Numero = ") + orden));
        // Written as a negated comparison so that a NaN is refused too; isfinite stops infinity.
        // The old quantity must be above 0 because it divides below.
        if (!(Cantidad > 0) || anterior <= 0 || !std::isfinite(Cantidad))
            return false;
        return EnTransaccion(Conexion(), [&]() -> bool {
            if (!Cambiar(QStringLiteral("UPDATE ORDEN SET Cantidad = ") + Cifra(Cantidad) +
                         QStringLiteral(" WHERE Numero = ") + orden))
                return false;
            // component quantities are per unit of their parent and stay
            if (!Cambiar(QStringLiteral("UPDATE OORDEN SET Cantidad = (Cantidad * ") + Cifra(Cantidad) +
                         QStringLiteral(") / ") + Cifra(anterior) + QStringLiteral(" WHERE NumeroOrden = ") + orden))
                return false;
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}
