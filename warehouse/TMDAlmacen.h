#pragma once
// The warehouse data module (global MDAlmacen): the warehouse parameters and
// the stock ledger MOVIMTO with its running balances: posting, regenerating,
// changing and deleting movements, and the assembly movements of articles
// assembled when sold or finished. Every operation that writes is all or
// nothing: it runs in its own transaction, or under a savepoint when its
// caller's transaction runs, and false means nothing of the call remains.
#include "platform/core/TDateTime.h"
#include "warehouse/LibroStock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class TQZLTable;
struct TOpcionesTransaccion;
class TOutline;
class TFuncionesSQL;
class QTreeWidget;
class QTreeWidgetItem;
class TQZLQuery;
namespace db {
class Connection;
struct Result;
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

// Production's unit cost of an order operation, until production gives it.
class CosteProduccion {
public:
    virtual ~CosteProduccion() = default;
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

    // ------------------------------------------------------- stock queries
    // Present stock through the company database's functions; the other
    // forms read the ledger's running balances or scan it (combinations).
    double StockArticulo(const QString& CodigoArticulo);
    double StockArticulo(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& Version,
                         const QString& NumeroLote, const QString& Ubicacion);
    double StockArticuloFecha(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& Version,
                              const QString& NumeroLote, const QString& Ubicacion, TDateTime Fecha);
    double StockArticuloFecha(const QString& CodigoArticulo, TDateTime Fecha);
    double StockAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    double StockAlmacenFecha(const QString& CodigoArticulo, const QString& CodigoAlmacen, TDateTime Fecha);
    double StockLote(const QString& CodigoArticulo, const QString& NumeroLote);
    // Raises a silent abort when the ledger cannot be read.
    double StockLote(const QString& CodigoArticulo, const QString& NumeroLote, int& NumeroMovimiento);
    double StockLoteFecha(const QString& CodigoArticulo, const QString& NumeroLote, TDateTime Fecha);
    double StockLoteFecha(const QString& CodigoArticulo, const QString& NumeroLote, TDateTime Fecha,
                          int& NumeroMovimiento);
    double StockVersion(const QString& CodigoArticulo, const QString& Version);
    double StockVersionFecha(const QString& CodigoArticulo, const QString& Version, TDateTime Fecha);
    double StockVersionFecha(const QString& CodigoArticulo, const QString& Version, TDateTime Fecha,
                             int& NumeroMovimiento);
    double StockUbicacion(const QString& CodigoArticulo, const QString& Ubicacion);
    double StockUbicacionFecha(const QString& CodigoArticulo, const QString& Ubicacion, TDateTime Fecha);
    double StockUbicacionFecha(const QString& CodigoArticulo, const QString& Ubicacion, TDateTime Fecha,
                               int& NumeroMovimiento);
    double StockConsignacion(const QString& CodigoArticulo, const QString& Version);
    bool ElLoteEstaACero(double Cantidad) const { return Cantidad >= -0.0001 && Cantidad <= 0.0001; }
    QString UbicacionLote(const QString& CodigoArticulo, const QString& NumeroLote, int& NumeroMovimiento);
    TDateTime FechaUltimoMovimiento(const QString& CodigoArticulo);
    TDateTime FechaUltimoMovimientoAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    TDateTime FechaCaducidadLote(const QString& CodigoArticulo, const QString& NumeroLote);
    QString VersionLote(const QString& CodigoArticulo, const QString& NumeroLote);

    // ----------------------------------------------------- prices and costs
    double UltimoPrecioCompra(const QString& CodigoArticulo, const QString& Opciones);
    double UltimoPrecioCompra(const QString& CodigoArticulo, TDateTime Fecha, const QString& Opciones);
    double UltimoPrecioCompra(const QString& CodigoArticulo, TDateTime Fecha, int CodigoProveedor,
                              const QString& Opciones);
    int UltimoDocumentoEntrada(const QString& CodigoArticulo);
    double PrecioCostoUnitario(const QString& NumeroDocumento, double Cantidad, double& PrecioMateriales,
                               double& PrecioOperacionesInt, double& PrecioOperacionesExt);
    void RecalculaTarifaAuto(const QString& CodigoArticulo);

    // ------------------------------------------------ tax and commission rates
    double PorcentajeIVAVenta(int CodigoCliente, const QString& CodigoArticulo, const QString& ModalidadIVASerie);
    double PorcentajeRgoVenta(int CodigoCliente, const QString& CodigoArticulo, const QString& ModalidadIVASerie);
    double PorcentajeIVAPortes(int CodigoCliente, const QString& ModalidadIVASerie);
    double PorcentajeRgoPortes(int CodigoCliente, const QString& ModalidadIVASerie);
    double PorcentajeIVACompra(int CodigoProveedor, const QString& CodigoArticulo, const QString& ModalidadIVASerie);
    double PorcentajeRgoCompra(int CodigoProveedor, const QString& CodigoArticulo, const QString& ModalidadIVASerie);
    QString TipoComisionVenta(const QString& CodigoArticulo);
    double CalculaImporteLinea(double Cantidad, double Precio, double Dto1, double Dto2, double Dto3,
                               int CodigoMoneda);

    // ----------------------------------------------------- lots and versions
    QString ListaNumerosLote(const QString& CodigoAlmacen, const QString& CodigoArticulo,
                             const QString& NumerosLotePorDefecto, double Cantidad, const QString& TipoUnidad);
    QString ListaNumerosLote(const QString& CodigoAlmacen, const QString& CodigoArticulo,
                             const QString& NumerosLotePorDefecto, double Cantidad, const QString& TipoUnidad,
                             const QString& Version);
    bool EsLoteReservado(const QString& CodigoArticulo, const QString& NumeroLote);
    bool ExisteNumeroLote(const QString& CodigoArticulo, const QString& NumeroLote);
    QString ListaNumerosLoteOF(int NumeroOrden);
    void CargarDatosMovLote(TQZLQuery* MovLote, const QString& CodigoArticulo, const QString& Parametros);
    QString SentenciaSQLMovLote(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    QString ListaVersiones(const QString& CodigoArticulo);
    bool ExisteVersion(const QString& CodigoArticulo, const QString& Version);
    QString VersionActual(const QString& CodigoArticulo);
    QString VersionARuta(const QString& CodigoArticulo, const QString& Version, const QString& Opciones);
    QString RutaAVersion(const QString& CodigoArticulo, const QString& CodigoRuta);
    double CalcularLoteOptimo(double LoteMinimo, double LoteOptimo, double Cantidad);

    // ---------------------------------------------------------------- units
    double ConvertirCantidad(double Cantidad, const QString& CodigoArticulo, const QString& Modo);
    void TextosUnidades(const QString& CodigoArticulo, QString& UnidadMedida, QString& UnidadCompra,
                        QString& UnidadVenta);
    bool TieneUnidadAlternativa(const QString& CodigoArticulo, const QString& Modo);
    bool TieneTarifasEnUnidadAlternativa(const QString& CodigoArticulo, const QString& Modo);
    QString TextoCantidad(const QString& CodigoArticulo, double Cantidad, const QString& Modo);

    // ------------------------------------------------------------ inventory
    TDateTime FechaPrimerInventario(const QString& CodigoArticulo, TDateTime FechaActual);
    double GetInventarioArticulo(const QString& CodigoAlmacen, const QString& CodigoArticulo,
                                 TDateTime FechaInventario, const QString& TipoValoracion, double& Cantidad,
                                 double& Precio, double& Importe);

    // ------------------------------------- article codes and traceability
    bool ExisteCodigoArticulo(const QString& CualquierCodigo, QString& CodigoArticulo);
    bool ExisteCodigoClienteArticulo(int CodigoCliente, const QString& CualquierCodigo, QString& CodigoArticulo);
    bool ExisteCodigoProveedorArticulo(int CodigoProveedor, const QString& CualquierCodigo,
                                       QString& CodigoArticulo);
    bool CodigoEAN(const QString& CodigoAntiguo, QString& CodigoNuevo);
    QString TrazabilidadMovimiento(int NumeroMovimiento);
    QString TrazabilidadArticulo(const QString& CodigoArticulo, const QString& Version, const QString& NumeroLote);
    QString NombreCuentaMovimiento(int NumeroMovimiento);

    // ------------------------------------------ warehouse and location defaults
    QString CodigoAlmacenSalida(int CodigoCliente, const QString& CodigoArticulo);
    QString UbicacionEntrada(const QString& CodigoAlmacen);
    QString UbicacionSalida(int NumeroOrden);
    QString UbicacionEntradaAlmacen(const QString& CodigoAlmacen);
    QString UbicacionSalidaAlmacen(const QString& CodigoAlmacen);
    QString UbicacionEntradaProceso(const QString& CodigoProceso);
    QString UbicacionSalidaProceso(const QString& CodigoProceso);
    QString UbicacionSalidaOF(const QString& NumeroOrden);
    QString UbicacionSalidaOT(const QString& NumeroOrden);
    QString CalculaUbicacionesArticulo(const QString& CodigoArticulo, const QString& Parametros);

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

    // ------------------------------------------ customer, supplier and operation terms
    // One element per requested field (";"-list, "Campo:Clave" for one line
    // of a name=value text), Null when the article is unknown.
    QVariant MirarEspecificacionCliente(int CodigoCliente, const QString& CodigoArticulo, const QString& Campos);
    // Price, three discounts and commission for a date and a quantity.
    QVariant MirarEspecificacionRangoCliente(int CodigoCliente, const QString& CodigoArticulo, TDateTime Fecha,
                                             double Cantidad, double Cambio);
    double ComisionVenta(int CodigoCliente, int CodigoAgente, const QString& CodigoArticulo, double Cantidad,
                         TDateTime Fecha);
    // A subcontracted operation of an order (NumeroOrden not 0) or of a route;
    // one element per requested field, the last telling whether the supplier
    // has a price for it.
    QVariant MirarEspecificacionOperacion(int CodigoProveedor, const QString& CodigoArticulo, const QString& CodigoRuta,
                                          int NumeroOperacion, int NumeroOrden, int NumeroSecuencia, const QString& Campos,
                                          int LineaOperacionAlt);
    // Price, "SI"/"NO" (a supplier range applied), preparation and execution time.
    QVariant MirarEspecificacionRangoOperacion(int CodigoProveedor, const QString& CodigoArticulo, const QString& CodigoRuta,
                                               int NumeroOperacion, int NumeroOrden, int NumeroSecuencia, TDateTime Fecha,
                                               double Cantidad, double Cambio, int LineaOpAlternativa);
    // One element per requested field (";"-list), Null when the article is unknown;
    // the supplier-article row replaces the names it holds and leaves the rest.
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
    // The settings the ledger engine works with, read from PARAALMA.
    AjustesLibro Ajustes() const;
    // The ledger's tables made and the company connection open; false when
    // nothing can be written.
    bool TablasListas();
    // How every posting of the module runs under EnTransaccion.
    static TOpcionesTransaccion OpcionesEscritura();
    bool AbrirTabla(TQZLTable* Tabla);
    void AsegurarTablas();
    QString Comportamiento(const QString& CodigoArticulo);
    // Whether a lot number taken now takes the counter of PARAALMA.
    bool UsaContadorLote() const;
    // What a posting asked the user before its transaction began; a question
    // not asked there (Preguntada false) is asked where the posting needs it.
    struct RespuestasMovimiento {
        bool AlmacenPreguntado = false;
        QString Almacen;           // the warehouse given for a movement without one
        bool SeriesPreguntadas = false;
        QStringList Series;        // the serial numbers the user kept (empty: no serial mode)
        QString LoteSinSeries;     // the lot of the single row when none was kept
        bool LotePreguntado = false;
        QString Lote;              // the MANUAL lot as answered
    };
    // The questions of posting a movement, asked before its transaction:
    // false when the posting ends here (no warehouse given).
    bool PreguntarMovimiento(const QString& CodigoArticulo, const QString& TipoMovimiento, const QString& CodigoAlmacen,
                             double Cantidad, int NumeroDocumento, int LineaDocumento, const QString& NumeroLote,
                             RespuestasMovimiento& Respuestas);
    // The serial numbers proposed for an entry of an order and edited by the
    // user; Base is the base lot of an order without a range.
    QStringList ProponerSeries(const QString& CodigoArticulo, const QString& TipoMovimiento, double Cantidad,
                               int NumeroDocumento, int LineaDocumento, const QString& LoteOrden, QString& Base);
    // The assembly question of a movement about to be assembled ("SI" mode,
    // a sale or a return of an assembled article with components): null when
    // nothing is to be asked, else whether to assemble now.
    std::optional<bool> PreguntarMontaje(const QString& CodigoArticulo, const QString& TipoMovimiento);
    // Leida: the article-per-warehouse row already read with the call's other
    // reads (null: read here). Respuesta: the warehouse the user gave before
    // the transaction (null: asked here).
    bool AsegurarAlmacen(const QString& CodigoArticulo, QString& CodigoAlmacen, const db::Result* Leida = nullptr,
                         const QString* Respuesta = nullptr);
    bool InsertarSinGuarda(const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                           const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                           double Cantidad, double Precio, double Importe, int NumeroDocumento, int LineaDocumento,
                           const QString& NumeroLote, TDateTime FechaCaducidad, const QString& Version,
                           const QString& Observaciones, const QString& Ubicacion, const QString& Opciones,
                           int& NumeroMovimiento, const RespuestasMovimiento* Respuestas = nullptr);
    // Leidas: the start row and the rows of the walk, already read (null or
    // empty: read here).
    bool RegenerarSinGuarda(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& NumeroLote,
                            const QString& Version, const QString& Ubicacion, TDateTime Fecha, TDateTime Hora,
                            int NumeroMovimientoActual, const QString& Opciones,
                            const QList<db::Result>* Leidas = nullptr);
    bool EliminarSinGuarda(int NumeroMovimiento);
    bool ModificarSinGuarda(int NumeroMovimiento, const QString& CodigoArticulo, TDateTime Fecha, TDateTime Hora,
                            const QString& TipoMovimiento, int CodigoCuenta, const QString& CodigoAlmacen,
                            double Cantidad, double Precio, double Importe, int NumeroDocumento,
                            int LineaDocumento, const QString& NumeroLote, TDateTime FechaCaducidad,
                            const QString& Version, const QString& Observaciones, const QString& Ubicacion,
                            int& NumeroMovimientoNuevo, const QString* RespuestaAlmacen = nullptr);
    // Incluir: the answer to the assembly question, asked before the
    // transaction (null: asked here when it must be).
    bool InsertarMontajeSinGuarda(int NumeroMovimiento, const std::optional<bool>* Incluir = nullptr);
    bool EliminarMontajeSinGuarda(int NumeroMovimiento);
    bool EsUltimoMovimiento(const QString& Indice, const QString& CodigoArticulo, const QString& Valor,
                            const QString& CodigoAlmacen, int NumeroMovimiento, TDateTime Fecha);
    bool m_tablasAseguradas = false;
    // The number of the last row this module posted (0: none or not known)
    // and the number its next posting sends its row under with its reads (0:
    // it reads first).
    int m_ultimoNumero = 0;
    int m_numeroPrevisto = 0;
    TFuncionesSQL* m_funcionesSQL = nullptr;
    // Pending and stock terms of the module (empty article: 0).
    double PendienteEnviarOPrevisto(const QString& CodigoArticulo, const QString& Filtro, QString& Lista,
                                    const QString& Estado);
    double TerminoStock(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    void MostrarLista(const QString& Parametros, const QList<QVariantList>& Filas);
    void VerDetalleArticuloPedido(const QString& CodigoArticulo, const QString& Estado, const QString& Titulo);
    void VerDetallePartner(const QString& Sentencia, const QString& Columnas, const QString& TituloOrden,
                           const QString& PrefijoFecha, const QString& Parametros,
                           const std::function<QVariantList(const QVariantList&)>& Fila);
    // A query of the company database with its values bound; a failure
    // raises. Normalizar widens its comparisons with the empty text to NULL
    // (an empty text value counts as written).
    db::Result Leer(const QString& Sentencia, const QVariantList& Valores = {}, bool Normalizar = false);
    // For the reads whose failure the warehouse takes as "no value": false
    // (and no rows) when it fails, the failure written to the program's log.
    bool LeerSiPuede(const QString& Sentencia, const QVariantList& Valores, db::Result& Filas, bool Normalizar = false);
    // The first column of the first row, null when none: raising, and the
    // form whose failure reads as null (logged).
    QVariant Valor(const QString& Sentencia, const QVariantList& Valores = {}, bool Normalizar = false);
    QVariant ValorSiPuede(const QString& Sentencia, const QVariantList& Valores = {}, bool Normalizar = false);
    double LatestBalance(const QString& Columna, const QString& Filtro, const QVariantList& Valores, TDateTime Fecha,
                         bool Normalizar, int* NumeroMovimiento, bool* Fallo = nullptr);
    double EscanearLibro(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& Version,
                         const QString& NumeroLote, const QString& Ubicacion, TDateTime Fecha, bool TodosLotes,
                         bool TodasUbicaciones, bool LoteEnBlanco);
    double FuncionStock(const QString& Funcion, const QStringList& Argumentos);
    bool EsSinStock(const QString& CodigoArticulo);
    bool ExisteCodigoCuentaArticulo(const char* Tabla, const char* TablaCodigos, const char* Campo, int Codigo,
                                    const QString& CualquierCodigo, QString& CodigoArticulo);
};

extern TMDAlmacen* MDAlmacen;
