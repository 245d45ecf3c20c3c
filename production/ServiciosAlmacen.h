/*
 * Declares the warehouse calls production depends on, with each method virtual so that a
 * substitute can override one and inherit the forwarding of the rest. The object has no fields:
 * state lives in the warehouse module, and one instance can serve any number of callers. Outcomes
 * come back as bool results and reference arguments, while a missing module raises except where a
 * method's comment says otherwise.
 */
#pragma once
// What posting a work part asks of the warehouse module, as one seam: the
// plain implementation forwards to the warehouse data module (MDAlmacen);
// tests install one that refuses a chosen call.
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"

#include <QString>

class ServiciosAlmacenProduccion {
public:
    // Virtual because a substitute may be destroyed through a pointer to this class.
    virtual ~ServiciosAlmacenProduccion() = default;
    // A PARAALMA setting ("ControlNumeroLote", "ControlVersion",
    // "ControlAlmacenes", "AlmacenProduccion"); empty without the module.
    virtual QString Parametro(const QString& Campo);
    // NumeroMovimiento and MensajeError are outputs. The plain implementation empties MensajeError
    // on entry, so a caller collecting messages from several calls must copy it between them.
    virtual bool InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                                    const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                                    double Cantidad, double Precio, double Importe, int NumeroDocumento,
                                    int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                                    const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                                    int& NumeroMovimiento, QString& MensajeError);
    // The movement to change is named by value and the resulting number has a separate output, so
    // the caller still holds the old number after the call.
    virtual bool ActualizarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha,
                                      TDateTime Hora, const QString& TipoMovimiento, int CodigoCuenta,
                                      const QString& CodigoAlmacen, double Cantidad, double Precio, double Importe,
                                      int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                                      TDateTime FechaCaducidad, const QString& Version,
                                      const QString& Observaciones, const QString& Ubicacion,
                                      int& NumeroMovimientoNuevo, QString& MensajeError);
    virtual bool EliminarMovimiento(int NumeroMovimiento);
    // The article, warehouse, lot, version and location together name the stock being regenerated;
    // date, time and number give the point in its movements.
    virtual bool RegeneraMovimientos(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                     const QString& NumeroLote, const QString& Version, const QString& Ubicacion,
                                     TDateTime Fecha, TDateTime Hora, int NumeroMovimientoActual);
    // The plain implementation raises without the module, so 0 here does not stand for a missing
    // warehouse.
    virtual double StockLote(const QString& CodigoArticulo, const QString& NumeroLote);
    virtual TDateTime FechaCaducidadLote(const QString& CodigoArticulo, const QString& NumeroLote);
    // Gives back a statement as text; running it is left to the caller.
    virtual QString SentenciaSQLMovLote(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    virtual bool EsUltimoMovimientoLote(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                        const QString& NumeroLote, int NumeroMovimiento);
    virtual QString UbicacionEntradaProceso(const QString& CodigoProceso);
    virtual QString UbicacionSalidaProceso(const QString& CodigoProceso);
    // The quantity still to receive on pending purchase-order lines of an
    // article (production passes "OF:order/sequence"); 0 without the module.
    virtual double CantidadPteRecibir(const QString& CodigoArticulo, const QString& Filtro, const QString& Opciones);
    // Has no result, so an override can signal trouble only by raising.
    virtual void ComprobacionAlertaStockArticulo(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                                 const QString& Version, const QString& NumeroLote,
                                                 const QString& Ubicacion, double Cantidad);
};
