#pragma once
// The warehouse data module (global MDAlmacen): the warehouse parameters and
// the stock ledger MOVIMTO with its running balances: posting, regenerating,
// changing and deleting movements, and the assembly movements of articles
// assembled when sold or finished. Every operation that writes is all or
// nothing: it runs in its own transaction, or under a savepoint when its
// caller's transaction runs, and false means nothing of the call remains.
#include "platform/core/TDateTime.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TQZLTable;
namespace db {
class Connection;
}

// The movement-type vocabulary: codes from the users' descriptions, and the
// classes the ledger tests.
QString CodigoTipoMovimiento(const QString& Texto);
bool EsTipoMovimientoEntrada(const QString& Tipo);
bool EsTipoMovimientoSalida(const QString& Tipo);
bool EsTipoMovimientoProveedor(const QString& Tipo);
bool EsTipoMovimientoCliente(const QString& Tipo);
bool EsTipoMovimientoAPrecioMedio(const QString& Tipo);
bool EsEntradaDefectuosas(const QString& Tipo);
// Asks whether to try a record another user holds again ("SI" only).
bool ReintentarRegistroBloqueado();

// Production's unit cost of an order operation, until production gives it.
class TCosteProduccion {
public:
    virtual ~TCosteProduccion() = default;
    virtual double CalculaPrecioCosteUnitario(int NumeroOrden, int NumeroSecuencia, TDateTime Fecha) { return 0; }
};

class TMDAlmacen : public QObject {
    Q_OBJECT
public:
    explicit TMDAlmacen(QObject* parent = nullptr);
    ~TMDAlmacen() override;
    TQZLTable* Parametros = nullptr;  // PARAALMA, one row; the module writes only its lot counter
    TQZLTable* Articulo = nullptr;    // ARTICULO: the edit lock of HaBloqueadoArticulo
    TQZLTable* Orden = nullptr;       // ORDEN
    TQZLTable* Movimiento = nullptr;  // MOVIMTO
    TQZLTable* Componente = nullptr;  // COMPONEN
    TQZLTable* Operacion = nullptr;   // OPERCION
    TQZLTable* ParametrosProduccion = nullptr;  // PARAPROD

    // A parameter of the PARAALMA row: empty (or 0) without the row.
    QString Parametro(const QString& Campo) const;
    bool Interruptor(const QString& Campo) const { return Parametro(Campo) == QLatin1String("SI"); }
    // The override list: method names, each between colons.
    QString ListaMetodosExtendidos;
    bool EsMetodoExtendido(const QString& Nombre) const;

    // ------------------------------------------------------------ posting
    bool InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                            const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                            double Cantidad, double Precio, double Importe, int NumeroDocumento,
                            int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                            const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                            const QString& Opciones, int& NumeroMovimiento, QString MensajeError);
    bool InsertarMovimiento(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                            const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                            double Cantidad, double Precio, double Importe, int NumeroDocumento,
                            int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                            const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                            int& NumeroMovimiento, QString MensajeError);
    QString AsignaNumeroLoteAutomatico(const QString& TipoMovimiento, int NumeroDocumento, int LineaDocumento);
    void AsignarPrecioMovimiento(int NumeroMovimiento);
    bool AltaArticulo(const QString& CodigoArticulo);
    bool AltaArticuloAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    bool HaBloqueadoArticulo(const QString& CodigoArticulo);
    void ComprobacionAlertaStockArticulo(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                         const QString& Version, const QString& NumeroLote,
                                         const QString& Ubicacion, double Cantidad);

    // ------------------------------------------------------- regenerating
    bool RegeneraMovimientos(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& NumeroLote,
                             const QString& Version, const QString& Ubicacion, TDateTime Fecha, TDateTime Hora,
                             int NumeroMovimientoActual, const QString& Opciones);
    // Every article of Datos ("code|date" lines) from its earliest date; one
    // walk per article brings every warehouse, lot, version and location
    // balance up to date at once. Always the empty text.
    QString RegeneraMovimientos(const QString& Datos, const QString& Opciones);

    // -------------------------------------------------- changing, deleting
    bool EliminarMovimiento(int NumeroMovimiento);
    bool ModificarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                             const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                             double Cantidad, double Precio, double Importe, int NumeroDocumento,
                             int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                             const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                             int& NumeroMovimientoNuevo, QString MensajeError);
    bool ActualizarMovimiento(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                              const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                              double Cantidad, double Precio, double Importe, int NumeroDocumento,
                              int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                              const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                              int& NumeroMovimientoNuevo, QString MensajeError);
    bool EsUltimoMovimientoLote(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                const QString& NumeroLote, int NumeroMovimiento);
    bool EsUltimoMovimientoLoteFecha(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                     const QString& NumeroLote, int NumeroMovimiento, TDateTime Fecha);
    bool EsUltimoMovimientoVersion(const QString& CodigoArticulo, const QString& Version, int NumeroMovimiento);
    bool EsUltimoMovimientoVersionFecha(const QString& CodigoArticulo, const QString& Version,
                                        int NumeroMovimiento, TDateTime Fecha);

    // ------------------------------------------------------------ assembly
    bool TieneMontajeAutomatico(const QString& CodigoArticulo);
    bool InsertarMovimientosMontaje(int NumeroMovimiento);
    bool EliminarMovimientosMontaje(int NumeroMovimiento);
    double PrecioCosteMontaje(const QString& CodigoArticulo, const QString& CodigoRuta);

    // ------------------------------------------------ queries of the ledger
    double PrecioMedio(const QString& CodigoArticulo);
    double PrecioMedioFecha(const QString& CodigoArticulo, TDateTime Fecha);
    TDateTime FechaUltimoInventario(const QString& CodigoArticulo, TDateTime FechaActual);
    TDateTime HoraInventario(const QString& CodigoArticulo, TDateTime FechaInventario);
    // The article's balance after its latest row of the warehouse, version,
    // lot and location given (each empty: all).
    double StockArticulo(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& Version,
                         const QString& NumeroLote, const QString& Ubicacion);

public slots:
    void ModuloDatosCreate(QObject* Sender);

private:
    struct Movimiento_;
    db::Connection& Conexion() const;
    // Runs a body all or nothing: its own transaction, or a savepoint of the
    // caller's. A body its own transaction lost to another process's lock is
    // run again, a bounded number of times.
    bool Atomico(const std::function<bool()>& Cuerpo);
    bool AbrirTabla(TQZLTable* Tabla);
    void AsegurarTablas();
    QString Comportamiento(const QString& CodigoArticulo);
    bool AsegurarAlmacen(const QString& CodigoArticulo, QString& CodigoAlmacen);
    bool InsertarSinGuarda(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                           const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                           double Cantidad, double Precio, double Importe, int NumeroDocumento, int LineaDocumento,
                           const QString& NumeroLote, TDateTime FechaCaducidad, const QString& Version,
                           const QString& Observaciones, const QString& Ubicacion, const QString& Opciones,
                           int& NumeroMovimiento);
    bool InsertarFila(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora, const QString& Tipo,
                      int CodigoCuenta, const QString& CodigoAlmacen, double Cantidad, double Precio, double Importe,
                      int NumeroDocumento, int LineaDocumento, const QString& Lote, TDateTime FechaCaducidad,
                      const QString& Version, const QString& Observaciones, const QString& Ubicacion, int& Numero);
    bool RegenerarSinGuarda(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& NumeroLote,
                            const QString& Version, const QString& Ubicacion, TDateTime Fecha, TDateTime Hora,
                            int NumeroMovimientoActual, const QString& Opciones);
    bool RegenerarArticuloCompleto(const QString& CodigoArticulo, TDateTime Fecha, const QStringList& Almacenes,
                                   const QStringList& Lotes, const QStringList& Versiones,
                                   const QStringList& Ubicaciones);
    bool EliminarSinGuarda(int NumeroMovimiento);
    bool ModificarSinGuarda(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                            const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                            double Cantidad, double Precio, double Importe, int NumeroDocumento,
                            int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                            const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                            int& NumeroMovimientoNuevo);
    bool InsertarMontajeSinGuarda(int NumeroMovimiento);
    bool EliminarMontajeSinGuarda(int NumeroMovimiento);
    bool EsUltimoMovimiento(const QString& Indice, const QString& CodigoArticulo, const QString& Valor,
                            const QString& CodigoAlmacen, int NumeroMovimiento, TDateTime Fecha);
    bool m_tablasAseguradas = false;
};

extern TMDAlmacen* MDAlmacen;
