#pragma once
// The production data module (global MDProduccion): the production tables,
// the production parameters (PARAPROD, one row that the module never writes)
// and the per-customer override hook that every overridable operation asks
// first. The operations on orders and work parts are added to it as they
// are built.
#include "platform/core/TDateTime.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class TQZLTable;
class TQZLQuery;
class TDataSet;
class TMDProduccionExt;
class CosteProduccion;
struct TDatosParteProduccion;
struct AjustesPartes;
struct TCostesOF;

class TMDProduccion : public QObject {
    Q_OBJECT
public:
    explicit TMDProduccion(QObject* parent = nullptr);
    ~TMDProduccion() override;

    // The tables of the operations come with the operations that use them.
    TQZLTable* Parametros = nullptr;  // PARAPROD
    TQZLTable* Bono = nullptr;        // BONO
    TQZLTable* Parte = nullptr;       // PARTE
    TQZLTable* Partmat = nullptr;     // PARTMAT
    TQZLTable* LPedidoC = nullptr;    // LPEDIDOC
    TQZLTable* COrden2 = nullptr;     // CORDEN
    // The lots of an article with stock, at their last movement (by lot,
    // date and time); its record filter, while filtering is switched on,
    // keeps only the rows that still are the last of their lot with stock.
    TQZLQuery* MovLote = nullptr;
    // Opens MovLote on an article in a warehouse (every warehouse when
    // empty), unfiltered; false when the query cannot be opened.
    bool AbrirMovLote(const QString& CodigoArticulo, const QString& CodigoAlmacen);
    void MovLoteFilterRecord(TDataSet* DataSet, bool& Accept);

    // The names of the operations the override module replaces, each between
    // two colons (":ActualizarParte::CerrarOrden:"). Empty: none is replaced.
    QString MetodosExtendidos;
    // The override module that takes the operations listed; none in this
    // program.
    TMDProduccionExt* Extension = nullptr;
    // True when ":" + Nombre + ":" occurs in MetodosExtendidos (exactly, case
    // counts).
    bool EsMetodoExtendido(const QString& Nombre) const;

    // The parameters of the one row: empty texts and 0 while it has no row
    // (so a test against "SI" and one against "NO" are both false).
    QString ParametroTexto(const QString& Campo) const;
    double ParametroNumero(const QString& Campo) const;

    // ------------------------------------------- operation state and progress
    QString GradoAvanceOperacion(int NumeroOrden, int NumeroSecuencia);
    // Sums over the operation's parts up to Fecha (0: no limit), one element
    // per known name of Campos (";"-separated, up to the first empty item).
    QVariant SituacionOperacionVar(int NumeroOrden, int NumeroSecuencia, const QString& Campos, TDateTime Fecha);
    QVariant SituacionOperacionAnteriorVar(int NumeroOrden, int NumeroSecuencia, const QString& Campos);
    QVariant SituacionOperacionSiguienteVar(int NumeroOrden, int NumeroSecuencia, const QString& Campos,
                                            TDateTime Fecha);
    bool EsUltimaOperacion(int NumeroOrden, int NumeroSecuencia);
    bool EsPrimeraOperacion(int NumeroOrden, int NumeroSecuencia);
    double CantidadRealizada(int NumeroOrden, const QString& CodigoComponente, TDateTime Fecha);
    QString VersionComponenteOF(int NumeroOrden, const QString& CodigoComponente);
    QString CodigoRutaPorDefecto(const QString& CodigoArticulo);
    bool EsPieza(const QString& CodigoArticulo, const QString& CodigoRuta, const QString& CodigoComponente,
                 const QString& CodigoRutaComponente);
    // The order's warehouse: empty unless the warehouse keeps several.
    QString CodigoAlmacenOF(int NumeroOrden);

    // ------------------------------------------------------------- posting
    // Adapters over the engine of production/ActualizacionPartes.h. Each is
    // all or nothing: the outermost unit of work of its caller, or a
    // savepoint in the caller's transaction, and a failure leaves nothing of
    // the call. Outermost, ActualizarParte asks the posting's questions
    // before its transaction opens; a caller that posts inside its own unit
    // asks them first with PrepararParte. ActualizarParte raises EAbort
    // carrying the reason.
    bool ActualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte = 0);
    // The questions posting a part of these values would ask, asked now
    // (their answers wait in the caller's TRespuestas, components/Respuestas.h).
    // Reads only; what it cannot read the posting reports.
    void PrepararParte(const TDatosParteProduccion& Parte);
    // The settings the posting works with.
    AjustesPartes AjustesPosteo() const;
    bool DesactualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte = 0);
    bool GenerarPartePorDefecto(int CodigoOperario, int NumeroOrden, int NumeroSecuencia, TDateTime FechaInicio,
                                TDateTime HoraInicio, TDateTime FechaFinal, TDateTime HoraFinal,
                                const QString& Modo);
    bool RecalculaEntradasPosteriores(int NumeroOrden, TDateTime Fecha, TDateTime Hora);

    // --------------------------------------------------------------- costs
    double CalculaPrecioCosteUnitario(int NumeroOrden, int NumeroSecuencia, TDateTime Fecha);
    double CalculaPrecioCosteUnitarioDesglosado(int NumeroOrden, int NumeroSecuencia, double& PrecioTrabajosInternos,
                                                double& PrecioTrabajosExternos, double& PrecioMateriales,
                                                TDateTime Fecha);
    // Re-prices the order's finished and defective entries of the component:
    // one price per sequence, each ledger regenerated once from its earliest
    // entry re-priced.
    bool RecalculaEntradas(int NumeroOrden, const QString& CodigoComponente);

    // -------------------------------------- order numbering, bills and routes
    int SiguienteNumeroOF();
    // -1 when the series has no digit count.
    int NuevoNumeroOF(int CodigoSerie);
    // "first-last", zero-padded; empty when the range would end at 0.
    QString SiguienteRangoNumerosSeriePorOF(const QString& CodigoArticulo, double Cantidad);
    // Warns every unmet precondition; stops at an operation key that names
    // no operation of the component.
    bool ValidacionPERTOK(int NumeroOrden, qint16 NumeroSecuencia, const QString& Opciones);
    bool TieneImplosion(const QString& CodigoArticulo, const QString& CodigoRuta);
    bool TieneExplosion(const QString& CodigoArticulo, const QString& CodigoRuta);
    // Walks the sub-assembly routes below the route, each article and route
    // once, so a bill that contains itself ends.
    bool ExistenDiscontinuidadesEnRuta(const QString& CodigoArticulo, const QString& CodigoRuta);
    // ListaOrdenes: order numbers separated by ","; the list ends at the
    // first item that is not a whole number other than 0.
    void OptimizarComponentesOF(const QString& ListaOrdenes, const QString& ComposicionDisponible,
                                bool MostrarMensajeProgreso);
    // The value at a date of the article's pieces that passed an operation
    // of an order and not yet the next one. Opciones: name=value lines
    // "Situacion", "NumerosOF" (whole numbers only), "IncluirDefectuosas",
    // "TipoValoracion" ("CosteReal", else the theoretical cost).
    double GetInventarioPCArticulo(const QString& CodigoArticulo, TDateTime FechaInventario, const QString& Opciones);
    double TiempoMaximoOperacion(const QString& CodigoOperacion);
    double ActividadMaximaCosto(const QString& CodigoOperacion);
    double GetTiempoSegunActividad(double Tiempo, double Actividad);
    double GetActividadCentro(const QString& CodigoProceso, const QString& CfgActividad, TDateTime Fecha);

    // ------------------------------------------------------------ MES export
    // Sends the order's article, components, the order and its operations to
    // the MES one row at a time, logging each row sent in LOGMES; answers the
    // result of the last row (empty: accepted). A transport error or SOAP
    // fault is raised at its row, which is not logged.
    QString ExportarOrdenMES(int NumeroOrden);

    // ------------------------------------------- theoretical and order costs
    double CalculaPrecioCosteUnitarioTeorico(int NumeroOrden, int NumeroSecuencia);
    double CalculaPrecioCosteUnitarioDesglosadoTeorico(int NumeroOrden, int NumeroSecuencia,
                                                       double& PrecioTrabajosInternos,
                                                       double& PrecioTrabajosExternos, double& PrecioMateriales);
    // The theoretical and real costs of the order (of one component of it
    // when CodigoComponente is not empty) up to Fecha (0: no limit).
    void CalculaCostesOF(int NumeroOrden, TCostesOF& Costes, const QString& CodigoComponente, TDateTime Fecha);
    // Re-prices the entries of every assembly of the order, deepest first.
    void RecalcularCosteOrden(int NumeroOrden);

    // --------------------------------------------------- closing and reopening
    // Each is all or nothing (a savepoint inside the caller's transaction):
    // a failure warns, leaves the order as it was and answers false.
    // Modo of CerrarOrden holds "Sin Preguntar" and/or "Imputar Costes Directos".
    bool CerrarOrden(int NumeroOrden, int CodigoOperario, TDateTime FechaFinalizacion, const QString& Modo);
    bool CerrarOperaciones(int NumeroOrden, int CodigoOperario, TDateTime FechaParte, const QString& Modo);
    // True when the order is open afterwards (or was not closed).
    bool ReabrirOrden(int NumeroOrden);
    bool ModificarCantidadLanzada(int NumeroOrden, double Cantidad);

    // ------------------------------------- non-conformities and inspected material
    TQZLTable* InformeNC = nullptr;  // NOCONFM
    // One open non-conformity report for each of the defective, retained and
    // recoverable quantities of the inspection report "II:" + number; each
    // is written on its own (a failure is warned and the next is tried).
    void GenerarInformeNoConformidad(const QString& NumeroDocumento);
    // Replaces the report's transfer of the receipt line's ("receipt/line")
    // entry in the quality warehouse by an "ST"/"ET" pair of Cantidad into
    // the exit warehouse (0: only removes it). All or nothing: false (warned)
    // leaves the movements as they were; true also when there is nothing to
    // transfer.
    bool TraspasaMaterialInspeccionado(int NumeroInforme, const QString& NumeroDocumento, double Cantidad);
    // Deletes the report's "ST"/"ET" movements of the article, all or none.
    bool EliminaTraspasosMaterialInspeccionado(int NumeroInforme, const QString& CodigoArticulo);
    // ------------------------------------------ detail views and calendars
    // Each shows the general detail viewer modally over one aspect of an
    // order; outside text reaches its statement only as quoted literals.
    void VerDetalledePartesdeTrabajo(int NumeroOrden, int NumeroSecuencia);
    void VerDetalledePartesdeMateriales(int NumeroOrden, const QString& CodigoComponente);
    void VerDetalledePedidosaProveedorOrden(int NumeroOrden, int NumeroSecuencia);
    void VerDetalledePedidosdeClienteOrden(int NumeroOrden);
    void VerDetalledeComponentesOrden(int NumeroOrden, const QString& CodigoArticulo, int NumeroOperacion);
    // The schedule of a process centre's day: its own day, else its
    // calendar's day ("Exterior": the outside-work calendar); 0 for none.
    int NumeroHorarioProceso(const QString& CodigoProceso, TDateTime Fecha);
    bool HayCalendarioProceso(const QString& CodigoProceso, TDateTime Fecha);

    // ------------------------------------------------- inspection reports
    // Makes (and with "Cumplimentar" completes) the reports of a document
    // from the control ranges that apply to it; the number of the last
    // report made or completed, 0 when none. Each report is written whole
    // with its lines, or not at all.
    int GenerarInformeInspeccion(const QString& NumeroDocumento, const QString& Modo);
    // Posts a finished report into production or the warehouse, all or
    // nothing; false when it was refused or failed (nothing written then).
    bool ActualizaInspeccion(int NumeroInforme);
    // Undoes the work parts that posting an order-operation report wrote,
    // all or nothing; false when one could not be undone.
    bool DesactualizaInspeccion(int NumeroInforme, const QString& DatosAnteriores);
    bool AsignaEstadoInspeccion(int NumeroInforme);
    void CumplimentaInspeccion(int NumeroInforme, const QString& Estado);
    bool EliminarInformeInspeccion(const QString& NumeroDocumento);
    // Switches the counting of the operation's ordinary work parts to the
    // opposite of the inspections'; each part is switched whole or left as
    // it was. False when some part could not be switched.
    bool AjustaPiezasContablesPartes(int NumeroOrden, int NumeroSecuencia);

    // The most attempts a save makes with a fresh number or a later second.
    static constexpr int kIntentosGrabar = 50;

public slots:
    void ModuloDatosCreate(QObject* Sender);

private:
    CosteProduccion* m_coste = nullptr;
};

// The override module: no components; one operation per overridable
// operation of TMDProduccion, with the same arguments and result. Never
// created by this program; its operations answer as the plain module's
// callers expect of "nothing replaced".
class TMDProduccionExt : public QObject {
    Q_OBJECT
public:
    explicit TMDProduccionExt(QObject* parent = nullptr);
    bool ActualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte) { return false; }
    bool DesactualizarParte(int CodigoOperario, TDateTime Fecha, TDateTime Hora, int NumeroParte) { return true; }
    bool GenerarPartePorDefecto(int CodigoOperario, int NumeroOrden, int NumeroSecuencia, TDateTime FechaInicio,
                                TDateTime HoraInicio, TDateTime FechaFinal, TDateTime HoraFinal,
                                const QString& Modo)
    {
        return false;
    }
    bool RecalculaEntradas(int NumeroOrden, const QString& CodigoComponente) { return true; }
    double CalculaPrecioCosteUnitarioDesglosado(int NumeroOrden, int NumeroSecuencia, double& PrecioTrabajosInternos,
                                                double& PrecioTrabajosExternos, double& PrecioMateriales,
                                                TDateTime Fecha)
    {
        return 0;
    }
    void SituacionOperacionVar(int NumeroOrden, int NumeroSecuencia, const QString& Campos, TDateTime Fecha,
                               QVariant& Resultado)
    {
    }
    double TiempoMaximoOperacion(const QString& CodigoOperacion) { return 0; }
    double CalculaPrecioCosteUnitarioDesglosadoTeorico(int NumeroOrden, int NumeroSecuencia,
                                                       double& PrecioTrabajosInternos,
                                                       double& PrecioTrabajosExternos, double& PrecioMateriales)
    {
        return 0;
    }
    void CalculaCostesOF(int NumeroOrden, TCostesOF& Costes, const QString& CodigoComponente, TDateTime Fecha) {}
    bool CerrarOrden(int NumeroOrden, int CodigoOperario, TDateTime FechaFinalizacion, const QString& Modo)
    {
        return true;
    }
    bool CerrarOperaciones(int NumeroOrden, int CodigoOperario, TDateTime FechaParte, const QString& Modo)
    {
        return false;
    }

public slots:
    void ModuloDatosCreate(QObject* Sender) {}
};

// The cost breakdown of an order: theoretical and real of each kind.
struct TCostesOF {
    double CosteTeoricoPreparacion = 0, CosteRealPreparacion = 0;
    double CosteTeoricoEjecucion = 0, CosteRealEjecucion = 0;
    double CosteTeoricoExterior = 0, CosteRealExterior = 0;
    double CosteTeoricoMateriales = 0, CosteRealMateriales = 0;
    double CosteTeoricoDefectuosas = 0, CosteRealDefectuosas = 0;
    double CosteTeoricoDesperdicio = 0, CosteRealDesperdicio = 0;
    double CosteTeoricoDirecto = 0, CosteRealDirecto = 0;
    double CosteTeoricoOperario = 0, CosteRealOperario = 0;
};

extern TMDProduccion* MDProduccion;
