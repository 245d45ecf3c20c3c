#pragma once
// The warehouse override module (global MDAlmacenExt): the operations of the
// warehouse module an installation may replace, with their arguments and
// results. This program replaces none; each answers as its callers expect of
// "nothing replaced".
#include "platform/core/TDateTime.h"

#include <QObject>
#include <QString>

class TQZLTable;

class TMDAlmacenExt : public QObject {
    Q_OBJECT
public:
    explicit TMDAlmacenExt(QObject* parent = nullptr);
    ~TMDAlmacenExt() override;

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

public slots:
    void ModuloDatosCreate(QObject* Sender);
};

extern TMDAlmacenExt* MDAlmacenExt;
