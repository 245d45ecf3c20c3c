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
class TOutline;
class TFuncionesSQL;
class QTreeWidget;
class QTreeWidgetItem;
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

    // ------------------------------------------------- pending quantities
    // Reads only. The list forms clear Lista and give one "key;quantity"
    // line (CR/LF) per document line that makes up the figure.
    double PendienteFabricacion(const QString& CodigoArticulo);
    double PendienteFabricacionYLista(const QString& CodigoArticulo, QString& Lista);
    double PendienteFabricacionYListaSQL(const QString& CodigoArticulo, QString& Lista);
    double ReservadoFabricacion(const QString& CodigoArticulo);
    double ListaReservadoFabricacion(const QString& CodigoArticulo, QString& ListaOrdenes, QString& ListaSecuencias);
    double ListaReservadoFabricacionSQL(const QString& CodigoArticulo, QString& ListaOrdenes, QString& ListaSecuencias);
    double CantidadPteEnviar(const QString& CodigoArticulo, const QString& Filtro);
    double CantidadPteEnviarYLista(const QString& CodigoArticulo, const QString& Filtro, QString& Lista);
    double CantidadPreEnviarYLista(const QString& CodigoArticulo, const QString& Filtro, QString& Lista);
    double CantidadPteRecibir(const QString& CodigoArticulo, const QString& Filtro, const QString& Opciones);
    double CantidadPteRecibirYLista(const QString& CodigoArticulo, const QString& Filtro, QString& Lista,
                                    const QString& Opciones);
    double CantidadEnviadaPedido(int NumeroRegistro, int Linea);
    double CantidadPteEnviarPedido(int NumeroRegistro, int Linea);
    double ImportePteEnviarPedido(int NumeroRegistro, int Linea, const QString& TipoCalculo);
    double ImportePteEnviarMOriginalPedido(int NumeroRegistro, int Linea);
    double CantidadAPlanificarPedido(int NumeroRegistro, int Linea, const QString& Opciones);
    double CantidadRecibidaPedido(int NumeroPedido, int Linea);
    double CantidadPteRecibirPedido(int NumeroPedido, int Linea);
    double ImportePteRecibirPedido(int NumeroPedido, int Linea);
    double ImportePteRecibirMOriginalPedido(int NumeroPedido, int Linea);
    TDateTime FechaRecepcionPedido(int NumeroPedido, int Linea, const QString& UltimaPrimeraMedia);
    bool TieneRedondeo(int CodigoMoneda);
    // The database functions of order lines, one process-wide registration.
    static void RegistrarFuncionesPedido();

    // -------------------------------------------------------- availability
    double Disponible(const QString& CodigoArticulo, const QString& ComposicionDisponible);
    double DisponibleAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                             const QString& ComposicionDisponible);
    // The quantities with their units, the order unit first where orders
    // keep another unit ("5 CAJ / 60 UD").
    QString TextoDisponible(const QString& CodigoArticulo, const QString& Modo);
    QString TextoPteEnviar(const QString& CodigoArticulo);
    QString TextoPteRecibir(const QString& CodigoArticulo);

    // ------------------------------------------------------------- offers
    double CantidadAceptadaOferta(int NumeroOferta, int Linea);
    double CantidadPteAceptarOferta(int NumeroOferta, int Linea);
    double ImporteAceptadoOferta(int NumeroOferta, int Linea);
    double ImporteAceptadoMOriginalOferta(int NumeroOferta, int Linea);
    double CantidadAceptadaOfertaProveedor(int NumeroOferta, int Linea);
    double CantidadPteAceptarOfertaProveedor(int NumeroOferta, int Linea);
    double ImporteAceptadoOfertaProveedor(int NumeroOferta, int Linea);
    double ImporteAceptadoMOriginalOfertaProveedor(int NumeroOferta, int Linea);
    double CantidadOfertadaSolicitud(int NumeroSolicitud, int Linea);

    // ------------------------------------------------------ specifications
    // One element per requested field (";"-list), Null when the article is unknown.
    QVariant MirarEspecificacionProveedor(int CodigoProveedor, const QString& CodigoArticulo, const QString& Campos,
                                          double Cambio);
    // Price and three discounts for a date and a quantity.
    QVariant MirarEspecificacionRangoProveedor(int CodigoProveedor, const QString& CodigoArticulo, TDateTime Fecha,
                                               double Cantidad, double Cambio);

    // ----------------------------------------------------------- inventory
    // A stock-count document of "article|…|quantity" lines ("·" or CR/LF
    // between them), header and lines all or nothing; its code, or the
    // empty text when it could not be written.
    QString GenerarInventario(const QString& DatosArticulo, const QString& Descripcion, const QString& Opciones);

    // ------------------------------------------------------- detail lists
    // Read-only lists in the framework's list dialog.
    void VerDetalleCantidadPendienteEnviar(const QString& CodigoArticulo);
    void VerDetalleCantidadPrevistoEnviar(const QString& CodigoArticulo);
    void VerDetalleCantidadPendienteRecibir(const QString& CodigoArticulo);
    void VerDetalleCantidadPendienteFabricar(const QString& CodigoArticulo);
    void VerDetalleCantidadReservadaFabricacion(const QString& CodigoArticulo);
    void VerDetalleOfertasPendientesCliente(int CodigoCliente);
    void VerDetallePedidosPendientesCliente(int CodigoCliente);
    void VerDetalleAlbaranesPendientesCliente(int CodigoCliente);
    void VerDetalleFacturasCliente(int CodigoCliente);
    void VerDetalleOfertasPendientesProveedor(int CodigoProveedor);
    void VerDetallePedidosPendientesProveedor(int CodigoProveedor);
    void VerDetalleRecepcionesPendientesProveedor(int CodigoProveedor);
    void VerDetalleFacturasProveedor(int CodigoProveedor);
    void VerDetalleMovimientosDocumento(const QString& NumeroDocumento, const QString& TiposMovimiento);
    QString OrigenOF(int NumeroOrden);

    // --------------------------------------------- structures and outlines
    void CreaOutlineArticulo(const QString& CodigoArticulo, const QString& CodigoRuta, const QString& Modo,
                             TOutline* Outline1);
    void CreaOutlineArticuloOF(int NumeroOrden, TOutline* Outline1);
    void CreaOutlineOF(int NumeroOrden, TOutline* Outline1);
    void ConstruyeEstructuraComponentes(const QString& CodigoArticulo, const QString& CodigoRuta,
                                        const QString& NumeroPedido, const QString& Modo,
                                        bool IncluirEstructurasVariables, TOutline* Outline,
                                        QStringList& ListaDatos);
    bool HayMaterialesDisponibles(const QString& CodigoArticulo, const QString& CodigoRuta,
                                  const QString& CodigoAlmacen, double Cantidad, QString& ListaMateriales);
    void GetTreeViewArticulo(const QString& ListaArticulos, QTreeWidget* TreeView1, const QString& Opciones);
    bool FillTreeViewUd(const QString& ListaArticulos, QTreeWidget* TreeView1, const QString& Opciones);
    bool EsNodoArticulo(QTreeWidgetItem* Nodo) const;
    bool EsNodoRuta(QTreeWidgetItem* Nodo) const;
    bool EsNodoVersion(QTreeWidgetItem* Nodo) const;
    bool EsNodoDeHijosDeArticulo(QTreeWidgetItem* Nodo) const;
    bool EsNodoArticuloConHijos(QTreeWidgetItem* Nodo) const;
    int ColorGradoAvance(const QString& GradoAvance) const;

    TQZLTable* CompPedido = nullptr;  // COMPOPED
    TQZLTable* COrden = nullptr;      // CORDEN
    TQZLTable* OOrden = nullptr;      // OORDEN
    TQZLTable* Cliente = nullptr;     // CLIENTE
    TQZLTable* LEntrada = nullptr;    // LENTRADA
    TQZLTable* Entrada = nullptr;     // ENTRADA
    TFuncionesSQL* FuncionesSQL() const { return m_funcionesSQL; }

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
    TFuncionesSQL* m_funcionesSQL = nullptr;
    // Pending and stock terms of the module (empty article: 0).
    double PendienteEnviarOPrevisto(const QString& CodigoArticulo, const QString& Filtro, QString& Lista,
                                    const QString& Estado);
    double TerminoStock(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    void MostrarLista(const QString& Parametros, const QString& Datos);
    void VerDetalleArticuloPedido(const QString& CodigoArticulo, const QString& Estado, const QString& Titulo);
    void VerDetallePartner(const QString& Sentencia, const QString& Columnas, const QString& TituloOrden,
                           const QString& PrefijoFecha, const QString& Parametros,
                           const std::function<QString(const QStringList&)>& Fila);
};

extern TMDAlmacen* MDAlmacen;
