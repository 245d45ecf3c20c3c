// The assembly movements of articles assembled when sold or finished.
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/framework/Mensajes.h"
#include "platform/db/DbError.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/LibroStock.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <cmath>

using namespace almacen;

namespace {

bool MontajeActivo(const QString& p) { return p == QLatin1String("SI") || p == QLatin1String("AUTO"); }

}  // namespace

bool TMDAlmacen::TieneMontajeAutomatico(const QString& CodigoArticulo)
{
    if (!MontajeActivo(Parametro(QStringLiteral("MontajeAutomatico"))))
        return false;
    try {
        AsegurarTablas();
        const db::Result r = Conexion().exec(QStringLiteral("SELECT MontajeAutomatico FROM ARTICULO   WHERE Codigo = ") +
                                             ValorASQL(CodigoArticulo));
        return !r.rows.isEmpty() && r.rows[0].value(0).toString() == QLatin1String("SI");
    } catch (const std::exception&) {
        return false;
    }
}

bool TMDAlmacen::InsertarMovimientosMontaje(int NumeroMovimiento)
{
    if (EsMetodoExtendido(QStringLiteral("InsertarMovimientosMontaje")))
        return MDAlmacenExt->InsertarMovimientosMontaje(NumeroMovimiento);
    if (!TablasListas())
        return false;
    // The question is asked before the transaction, about the movement as it stands.
    std::optional<bool> incluir;
    if (NumeroMovimiento != 0 && Parametro(QStringLiteral("MontajeAutomatico")) == QLatin1String("SI")) {
        try {
            const db::Result m = Conexion().exec(
                QStringLiteral("SELECT CodigoArticulo, TipoMovimiento FROM MOVIMTO WHERE Numero = ") + Entero(NumeroMovimiento));
            if (!m.rows.isEmpty())
                incluir = PreguntarMontaje(m.rows[0].value(0).toString(), m.rows[0].value(1).toString());
        } catch (const std::exception&) {
            return false;
        }
    }
    return EnTransaccion(Conexion(), [&] { return InsertarMontajeSinGuarda(NumeroMovimiento, &incluir); },
                         OpcionesEscritura());
}

std::optional<bool> TMDAlmacen::PreguntarMontaje(const QString& CodigoArticulo, const QString& TipoMovimiento)
{
    if (Parametro(QStringLiteral("MontajeAutomatico")) != QLatin1String("SI") ||
        (TipoMovimiento != QLatin1String("SV") && TipoMovimiento != QLatin1String("EDV")) ||
        !TieneMontajeAutomatico(CodigoArticulo))
        return std::nullopt;
    const db::Result explosion = Conexion().exec(
        QStringLiteral("SELECT CodigoArticulo, CodigoRuta, Cantidad, Tipo FROM fnKessar_ExplosionComponentes(") +
        ValorASQL(CodigoArticulo) + QStringLiteral(", '')") + QStringLiteral(" WHERE Tipo <> 'Conjunto'"));
    if (explosion.rows.isEmpty())
        return std::nullopt;
    QString respuesta;
    MensajeConfirmacion(TipoMovimiento == QLatin1String("SV")
                            ? QStringLiteral("¿Desea incluir los movimientos de montaje ahora?")
                            : QStringLiteral("¿Desea realizar los movimientos de desmontaje ahora?"),
                        QStringLiteral("NO"), respuesta);
    return respuesta != QLatin1String("NO");
}

bool TMDAlmacen::InsertarMontajeSinGuarda(int NumeroMovimiento, const std::optional<bool>* Incluir)
{
    const QString parametro = Parametro(QStringLiteral("MontajeAutomatico"));
    if (!MontajeActivo(parametro) || NumeroMovimiento == 0)
        return true;
    db::Connection& c = Conexion();
    const db::Result m = c.exec(QStringLiteral("SELECT * FROM MOVIMTO WHERE Numero = ") + Entero(NumeroMovimiento));
    if (m.rows.isEmpty())
        return false;
    auto v = [&](const char* col) { return m.value(0, QString::fromLatin1(col)); };
    const QString articulo = v("CodigoArticulo").toString();
    if (!TieneMontajeAutomatico(articulo))
        return true;
    const QString tipo = v("TipoMovimiento").toString();
    const db::Result explosion =
        c.exec(QStringLiteral("SELECT CodigoArticulo, CodigoRuta, Cantidad, Tipo FROM fnKessar_ExplosionComponentes(") +
               ValorASQL(articulo) + QStringLiteral(", '')") + QStringLiteral(" WHERE Tipo <> 'Conjunto'"));
    if (explosion.rows.isEmpty())
        return true;
    if (parametro == QLatin1String("SI") && (tipo == QLatin1String("SV") || tipo == QLatin1String("EDV"))) {
        if (Incluir) {
            // asked before the transaction
            if (!Incluir->value_or(true))
                return true;
        } else {
            // A re-posted sale is assembled inside the change that re-posts
            // it: whether the row is re-posted is known only there.
            QString respuesta;
            MensajeConfirmacion(tipo == QLatin1String("SV") ? QStringLiteral("¿Desea incluir los movimientos de montaje ahora?")
                                                            : QStringLiteral("¿Desea realizar los movimientos de desmontaje ahora?"),
                                QStringLiteral("NO"), respuesta);
            if (respuesta == QLatin1String("NO"))
                return true;
        }
    }
    TDateTime fecha(0.0), hora(0.0);
    InstanteMontaje(tipo, LeerFecha(v("Fecha")), LeerFecha(v("Hora")), fecha, hora);
    const int cuenta = v("CodigoCuenta").toInt();
    const QString almacenM = v("CodigoAlmacen").toString();
    const double cantidad = LeerNumero(v("Cantidad"));
    const int documento = v("NumeroDocumento").toInt();
    const int linea = v("LineaDocumento").toInt();
    const QString lote = v("NumeroLote").toString();
    const TDateTime caducidad = LeerFecha(v("FechaCaducidad"));
    const QString version = v("Version").toString();
    const QString observaciones = v("Observaciones").toString();
    int numero = 0;
    if (tipo == QLatin1String("SV")) {
        const double precio = PrecioCosteMontaje(articulo, QString());
        if (!InsertarSinGuarda(articulo, fecha, hora, QStringLiteral("EOF"), cuenta, almacenM, cantidad, precio,
                               cantidad * precio, documento, linea, lote, caducidad, version, observaciones, QString(),
                               QString(), numero))
            return false;
    } else if (tipo == QLatin1String("EDV")) {
        const double precio = LeerNumero(v("PrecioMedio"));
        if (!InsertarSinGuarda(articulo, fecha, hora, QStringLiteral("SOF"), cuenta, almacenM, cantidad, precio,
                               cantidad * precio, documento, linea, lote, caducidad, version, observaciones, QString(),
                               QString(), numero))
            return false;
    }
    for (const QVariantList& e : explosion.rows) {
        const QString componente = e.value(0).toString();
        QString tipoComponente = QStringLiteral("SOF");
        double precio = 0;
        if (tipo == QLatin1String("EDV")) {
            tipoComponente = QStringLiteral("EOF");
            precio = PrecioMedio(componente);
        } else if (e.value(3).toString() == QLatin1String("Desperdicio")) {
            tipoComponente = QStringLiteral("EDE");
        }
        const double q = LeerNumero(e.value(2)) * cantidad;
        if (!InsertarSinGuarda(componente, fecha, hora, tipoComponente, cuenta, almacenM, q, precio, q * precio, documento,
                               linea, QString(), caducidad, e.value(1).toString(), observaciones, QString(), QString(),
                               numero))
            return false;
    }
    return true;
}

bool TMDAlmacen::EliminarMovimientosMontaje(int NumeroMovimiento)
{
    if (EsMetodoExtendido(QStringLiteral("EliminarMovimientosMontaje")))
        return MDAlmacenExt->EliminarMovimientosMontaje(NumeroMovimiento);
    return TablasListas() &&
           EnTransaccion(Conexion(), [&] { return EliminarMontajeSinGuarda(NumeroMovimiento); }, OpcionesEscritura());
}

// The rows an assembly posted lie at one instant (0.0001 day from the
// movement, on the day before for a movement just after midnight) with the
// movement's document and line: found by that instant, they are exactly the
// assembly's, and never production's own rows of the same order line nor the
// assembly of an earlier sale of the same line. Of a sale's assembly the
// exits and the assembled article's entry go; its waste entries stay.
bool TMDAlmacen::EliminarMontajeSinGuarda(int NumeroMovimiento)
{
    if (!MontajeActivo(Parametro(QStringLiteral("MontajeAutomatico"))) || NumeroMovimiento == 0)
        return true;
    db::Connection& c = Conexion();
    const db::Result m = c.exec(QStringLiteral("SELECT CodigoArticulo, TipoMovimiento, NumeroDocumento, LineaDocumento, Fecha, "
                                               "Hora FROM MOVIMTO WHERE Numero = ") +
                                Entero(NumeroMovimiento));
    if (m.rows.isEmpty())
        return false;
    const QString articulo = m.rows[0].value(0).toString();
    if (!TieneMontajeAutomatico(articulo))
        return true;
    const QString tipo = m.rows[0].value(1).toString();
    QString documento = m.rows[0].value(2).toString();
    QString linea = m.rows[0].value(3).toString();
    if (documento == QLatin1String("0"))
        documento.clear();
    if (linea == QLatin1String("0"))
        linea.clear();
    if (tipo == QLatin1String("EOF") && documento.isEmpty() && linea.isEmpty())
        return true;
    TDateTime fecha(0.0), hora(0.0);
    InstanteMontaje(tipo, LeerFecha(m.rows[0].value(4)), LeerFecha(m.rows[0].value(5)), fecha, hora);
    const QString candidatos = QStringLiteral("SELECT Numero, CodigoArticulo, TipoMovimiento FROM MOVIMTO WHERE "
                                              "NumeroDocumento = ") +
                               ValorASQL(documento.isEmpty() ? QStringLiteral("0") : documento) +
                               QStringLiteral("   AND LineaDocumento = ") +
                               ValorASQL(linea.isEmpty() ? QStringLiteral("0") : linea) + QStringLiteral("   AND Fecha = ") +
                               almacen::Fecha(fecha) + QStringLiteral("   AND Hora = ") + almacen::Fecha(hora) +
                               QStringLiteral("   AND Numero <> ") + Entero(NumeroMovimiento) +
                               QStringLiteral("   ORDER BY Numero");
    for (;;) {
        const db::Result r = c.exec(candidatos);
        bool borrada = false;
        for (const QVariantList& f : r.rows) {
            const QString t = f.value(2).toString();
            // A sale's assembly goes with its exits and the assembled article's
            // entry; the waste it returned to stock stays.
            const bool clase = tipo == QLatin1String("SV")
                                   ? t == QLatin1String("SOF") || t == QLatin1String("EOF")
                                   : t == QLatin1String("SOF") || t == QLatin1String("EDE") ||
                                         (t == QLatin1String("EOF") && tipo != QLatin1String("EOF"));
            if (!clase)
                continue;
            const QString a = f.value(1).toString();
            if (a != articulo) {
                const db::Result e = c.exec(QStringLiteral("SELECT CodigoArticulo FROM fnKessar_ExplosionComponentes(") +
                                            ValorASQL(articulo) + QStringLiteral(", '')") +
                                            QStringLiteral(" WHERE CodigoArticulo = ") + ValorASQL(a));
                if (e.rows.isEmpty())
                    continue;
            }
            if (!EliminarSinGuarda(f.value(0).toInt()))
                return false;
            borrada = true;
            break;
        }
        if (!borrada)
            return true;
    }
}

double TMDAlmacen::PrecioCosteMontaje(const QString& CodigoArticulo, const QString& CodigoRuta)
{
    double coste = 0;
    try {
        AsegurarTablas();
        db::Connection& c = Conexion();
        const db::Result p = c.exec(QStringLiteral("SELECT TOP 1 IncluirDesperdicioEnCoste FROM PARAPROD"));
        const bool desperdicio = !p.rows.isEmpty() && p.rows[0].value(0).toString() == QLatin1String("SI");
        const db::Result comp = c.exec(QStringLiteral("SELECT CodigoComponente, Cantidad, Tipo FROM COMPONEN WHERE "
                                                      "CodigoArticulo = ") +
                                       ValorASQL(CodigoArticulo) + QStringLiteral(" AND CodigoRuta = ") + ValorASQL(CodigoRuta) +
                                       QStringLiteral(" ORDER BY NumeroSecuencia, CodigoComponente, CodigoRutaComponente"));
        for (const QVariantList& f : comp.rows) {
            const double importe = PrecioMedio(f.value(0).toString()) * LeerNumero(f.value(1));
            if (f.value(2).toString() == QLatin1String("Desperdicio")) {
                if (desperdicio)
                    coste -= importe;
            } else {
                coste += importe;
            }
        }
        const db::Result op = c.exec(
            QStringLiteral("SELECT O.TiempoPreparacionPrev, O.TiempoEjecucionPrev, O.UnidadTiempo, P.TarifaCTS FROM OPERCION "
                           "O LEFT JOIN PROCESO P ON P.Codigo = O.CodigoProceso WHERE O.CodigoArticulo = ") +
            ValorASQL(CodigoArticulo) + QStringLiteral(" AND O.CodigoRuta = ") + ValorASQL(CodigoRuta) +
            QStringLiteral(" ORDER BY O.NumeroSecuencia"));
        for (const QVariantList& f : op.rows) {
            const double tarifa = LeerNumero(f.value(3));
            const double ejecucion = LeerNumero(f.value(1));
            coste += LeerNumero(f.value(0)) * tarifa;
            if (ejecucion != 0)
                coste += f.value(2).toString() == QLatin1String("P/Hora") ? tarifa / ejecucion : tarifa * ejecucion;
        }
    } catch (const std::exception&) {
        return 0;
    }
    return coste;
}
