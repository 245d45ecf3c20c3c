/*
 * Passes production's warehouse requests to the global MDAlmacen, adding no stock logic of its
 * own. Calls that need the module go through ModuloAlmacen(), which raises when there is none, so
 * a posting cannot pass unnoticed as done. Parametro and CantidadPteRecibir test the pointer
 * themselves and give a neutral value instead. Results and output arguments come back as the
 * warehouse leaves them, apart from the error text, which is emptied before a movement is inserted
 * or updated.
 */
#include "production/ServiciosAlmacen.h"

#include "platform/core/Exceptions.h"
#include "warehouse/TMDAlmacen.h"

namespace {
// Looks the module up afresh on each call and keeps no reference, so a module created, replaced or
// destroyed between two calls is noticed. The caller gets a reference to an object it does not own
// and should use it at once.
TMDAlmacen& ModuloAlmacen()
{
    // Tested before the dereference below; callers can then chain a method on the result without a
    // check of their own.
    if (!MDAlmacen)
        throw Exception(QStringLiteral("El módulo de almacén no está creado"));
    return *MDAlmacen;
}
}  // namespace

// Unlike the movement calls, this one does not raise without the module. The caller gets an empty
// text, the same as for a setting stored empty, so it cannot tell the two cases apart.
QString ServiciosAlmacenProduccion::Parametro(const QString& Campo)
{
    return MDAlmacen ? MDAlmacen->Parametro(Campo) : QString();
}

// Failure reaches the caller in two ways: false when the warehouse refuses the movement, an
// exception when there is no module. Code that posts several movements has to be ready for both.
bool ServiciosAlmacenProduccion::InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                                     const QString& TipoMovimiento, int CodigoCuenta,
                                                     const QString& CodigoAlmacen, double Cantidad, double Precio,
                                                     double Importe, int NumeroDocumento, int LineaDocumento,
                                                     const QString& NumeroLote, TDateTime FechaCaducidad,
                                                     const QString& Version, const QString& Observaciones,
                                                     const QString& Ubicacion, int& NumeroMovimiento,
                                                     QString& MensajeError)
{
    // The warehouse reports its own causes and hands back no text.
    MensajeError.clear();
    // With no module the lookup raises before the warehouse is called, so NumeroMovimiento keeps
    // whatever the caller had put in it.
    return ModuloAlmacen().InsertarMovimiento(CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen,
                                        Cantidad, Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote,
                                        FechaCaducidad, Version, Observaciones, Ubicacion, NumeroMovimiento,
                                        MensajeError);
}

bool ServiciosAlmacenProduccion::ActualizarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo,
                                                       TDateTime Fecha, TDateTime Hora, const QString& TipoMovimiento,
                                                       int CodigoCuenta, const QString& CodigoAlmacen, double Cantidad,
                                                       double Precio, double Importe, int NumeroDocumento,
                                                       int LineaDocumento, const QString& NumeroLote,
                                                       TDateTime FechaCaducidad, const QString& Version,
                                                       const QString& Observaciones, const QString& Ubicacion,
                                                       int& NumeroMovimientoNuevo, QString& MensajeError)
{
    // Emptied before the module is looked up, so a text left from an earlier call is gone even if
    // the lookup raises.
    MensajeError.clear();
    // The old number goes in first and the new one has its own output near the end; both are plain
    // int, so swapping them would still compile.
    return ModuloAlmacen().ActualizarMovimiento(NumeroMovimiento, CodigoArticulo, Fecha, Hora, TipoMovimiento,
                                          CodigoCuenta, CodigoAlmacen, Cantidad, Precio, Importe, NumeroDocumento,
                                          LineaDocumento, NumeroLote, FechaCaducidad, Version, Observaciones,
                                          Ubicacion, NumeroMovimientoNuevo, MensajeError);
}

bool ServiciosAlmacenProduccion::EliminarMovimiento(int NumeroMovimiento)
{
    return ModuloAlmacen().EliminarMovimiento(NumeroMovimiento);
}

bool ServiciosAlmacenProduccion::RegeneraMovimientos(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                                      const QString& NumeroLote, const QString& Version,
                                                      const QString& Ubicacion, TDateTime Fecha, TDateTime Hora,
                                                      int NumeroMovimientoActual)
{
    // The warehouse method takes one argument more than this interface offers. It is fixed here as
    // an empty text, and callers of the seam have no way to set it.
    return ModuloAlmacen().RegeneraMovimientos(CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion, Fecha, Hora,
                                         NumeroMovimientoActual, QString());
}

double ServiciosAlmacenProduccion::StockLote(const QString& CodigoArticulo, const QString& NumeroLote)
{
    // Raises without the module instead of answering 0, which would read as a lot with no stock.
    return ModuloAlmacen().StockLote(CodigoArticulo, NumeroLote);
}

TDateTime ServiciosAlmacenProduccion::FechaCaducidadLote(const QString& CodigoArticulo, const QString& NumeroLote)
{
    return ModuloAlmacen().FechaCaducidadLote(CodigoArticulo, NumeroLote);
}

QString ServiciosAlmacenProduccion::SentenciaSQLMovLote(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    return ModuloAlmacen().SentenciaSQLMovLote(CodigoArticulo, CodigoAlmacen);
}

bool ServiciosAlmacenProduccion::EsUltimoMovimientoLote(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                                         const QString& NumeroLote, int NumeroMovimiento)
{
    // The bool is the warehouse's answer alone; a missing module raises, so false is never given
    // on its account.
    return ModuloAlmacen().EsUltimoMovimientoLote(CodigoArticulo, CodigoAlmacen, NumeroLote, NumeroMovimiento);
}

QString ServiciosAlmacenProduccion::UbicacionEntradaProceso(const QString& CodigoProceso)
{
    return ModuloAlmacen().UbicacionEntradaProceso(CodigoProceso);
}

QString ServiciosAlmacenProduccion::UbicacionSalidaProceso(const QString& CodigoProceso)
{
    return ModuloAlmacen().UbicacionSalidaProceso(CodigoProceso);
}

double ServiciosAlmacenProduccion::CantidadPteRecibir(const QString& CodigoArticulo, const QString& Filtro,
                                                       const QString& Opciones)
{
    // A status read: without the warehouse nothing is on order.
    return MDAlmacen ? MDAlmacen->CantidadPteRecibir(CodigoArticulo, Filtro, Opciones) : 0.0;
}

void ServiciosAlmacenProduccion::ComprobacionAlertaStockArticulo(const QString& CodigoArticulo,
                                                                  const QString& CodigoAlmacen, const QString& Version,
                                                                  const QString& NumeroLote, const QString& Ubicacion,
                                                                  double Cantidad)
{
    // Returns nothing, and a missing module raises here too, so a caller that treats the alert as
    // optional must catch the exception itself.
    ModuloAlmacen().ComprobacionAlertaStockArticulo(CodigoArticulo, CodigoAlmacen, Version, NumeroLote, Ubicacion, Cantidad);
}
