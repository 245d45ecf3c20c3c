/*
 * Supplies fixed answers for warehouse operations: the inline bodies read none of their inputs and
 * reach no database. The methods of TMDAlmacen that can be replaced ask first whether their name
 * is registered as extended and whether the global pointer is set. When both hold, they return the
 * answer given here in place of their own, with no further processing. A value changed here
 * therefore takes effect only for operations that are switched over.
 */
#pragma once
// The warehouse override module (global MDAlmacenExt): the operations of the
// warehouse module an installation may replace, with their arguments and
// results. This program replaces none; each answers as its callers expect of
// "nothing replaced".
#include "platform/core/TDateTime.h"

#include <QObject>
#include <QString>
#include <QVariant>

class TQZLTable;

// The destructor clears the global pointer only while it still points at the instance being
// destroyed, so removing an older module leaves a newer one published.
class TMDAlmacenExt : public QObject {
    Q_OBJECT
public:
    explicit TMDAlmacenExt(QObject* parent = nullptr);
    ~TMDAlmacenExt() override;

    // The new movement number travels back through the reference NumeroMovimiento, which is set to
    // 0 so that the caller does not read a leftover value beside the true.
    bool InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                            const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                            double Cantidad, double Precio, double Importe, int NumeroDocumento,
                            int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                            const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                            const QString& Opciones, int& NumeroMovimiento, QString MensajeError)
    {
        NumeroMovimiento = 0;
        return true;
    }
    bool EliminarMovimiento(int NumeroMovimiento) { return true; }
    bool RegeneraMovimientos(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& NumeroLote,
                             const QString& Version, const QString& Ubicacion, TDateTime Fecha, TDateTime Hora,
                             int NumeroMovimientoActual, const QString& Opciones)
    {
        return true;
    }
    bool InsertarMovimientosMontaje(int NumeroMovimiento) { return true; }
    bool EliminarMovimientosMontaje(int NumeroMovimiento) { return true; }
    double Disponible(const QString& CodigoArticulo, const QString& ComposicionDisponible) { return 0; }
    double CantidadRecibidaPedido(int NumeroPedido, int Linea) { return 0; }
    void VerDetalleCantidadPendienteRecibir(const QString& CodigoArticulo) {}
    QString GenerarInventario(const QString& DatosArticulo, const QString& Descripcion, const QString& Opciones)
    {
        return QString();
    }
    double ConvertirCantidad(double Cantidad, const QString& CodigoArticulo, const QString& Modo) { return 0; }
    // An invalid QVariant holds no list: toList() on it gives an empty one, so callers must not
    // index the answer unchecked.
    QVariant MirarEspecificacionCliente(int CodigoCliente, const QString& CodigoArticulo, const QString& Campos)
    {
        return QVariant();
    }
    QVariant MirarEspecificacionProveedor(int CodigoProveedor, const QString& CodigoArticulo, const QString& Campos,
                                          double Cambio)
    {
        return QVariant();
    }
    QVariant MirarEspecificacionRangoCliente(int CodigoCliente, const QString& CodigoArticulo, TDateTime Fecha,
                                             double Cantidad, double Cambio)
    {
        return QVariant();
    }
    // The three reference parameters are not written, so they keep what the caller put in them
    // before the call.
    double PrecioCostoUnitario(const QString& NumeroDocumento, double Cantidad, double& PrecioMateriales,
                               double& PrecioOperacionesInt, double& PrecioOperacionesExt)
    {
        return 0;
    }
    double UltimoPrecioCompra(const QString& CodigoArticulo, TDateTime Fecha, int CodigoProveedor,
                              const QString& Opciones)
    {
        return 0;
    }
    double CalculaImporteLinea(double Cantidad, double Precio, double Dto1, double Dto2, double Dto3,
                               int CodigoMoneda)
    {
        return 0;
    }
    bool ExisteCodigoClienteArticulo(int CodigoCliente, const QString& CualquierCodigo, QString& CodigoArticulo)
    {
        return true;
    }
    bool ExisteCodigoProveedorArticulo(int CodigoProveedor, const QString& CualquierCodigo, QString& CodigoArticulo)
    {
        return true;
    }
    QString ListaNumerosLote(const QString& CodigoAlmacen, const QString& CodigoArticulo,
                             const QString& NumerosLotePorDefecto, double Cantidad, const QString& TipoUnidad,
                             const QString& Version)
    {
        return QString();
    }
    bool EsLoteReservado(const QString& CodigoArticulo, const QString& NumeroLote) { return true; }
    bool ExisteVersion(const QString& CodigoArticulo, const QString& Version) { return true; }
    QString ListaVersiones(const QString& CodigoArticulo) { return QString(); }

public slots:
    // Sets the Tag property to 1 for a null Sender, as the constructor passes, and to 0 for
    // another one.
    void ModuloDatosCreate(QObject* Sender);
};

// Null before the first instance is built and after the published one is destroyed, so test it
// before each use.
extern TMDAlmacenExt* MDAlmacenExt;
