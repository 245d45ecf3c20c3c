#pragma once
// Posting and unposting work parts as an engine: the part completed from its
// order operation, the operator's bono, the materials consumed by lots, the
// finished and defective entries, re-pricing and the follow-up parts of
// chained operations. No window and no global: it works on the connection,
// settings, services and questions it is given, inside a transaction its
// caller opened, and refuses to run without one.
//
// Its questions (a lot for what the lots do not cover, the quantity of a
// component deducted by hand, the proposal of those components) go through
// PreguntasParte. The caller asks them before its transaction opens:
// Preparar runs the same reads and questions as the posting would, writing
// nothing, and the answers wait in the caller's TRespuestas
// (components/Respuestas.h) for the posting to take them.
//
// The rules of a posting (the execution time of a centre that works to the
// standard, whether a part writes a bono and which, how a component's
// quantity splits over lots, the follow-up part) are free functions of plain
// values.
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace db {
class Connection;
}
class ServiciosAlmacenProduccion;

// A work part's key.
struct ClaveParte {
    int CodigoOperario = 0;
    TDateTime Fecha, Hora;
    int NumeroParte = 0;
};

// One PARTE row as posting reads and writes it.
struct TDatosParteProduccion {
    int CodigoOperario = 0;
    TDateTime Fecha, Hora, FechaFinal, HoraFinal;
    int NumeroParte = 0;
    int NumeroOrden = 0, NumeroSecuencia = 0;
    QString CodigoProceso, CodigoComponente;
    int NumeroOperacion = 0;
    double CantidadTerminada = 0, CantidadDefectuosas = 0, CantidadRecuperable = 0;
    double TiempoPreparacion = 0, TiempoEjecucion = 0;
    QString GradoAvance, PiezasContables;
    int NumeroInformeInspeccion = 0, CodigoIncidencia = 0;
    int NumeroMovimientoEntrada = 0, NumeroMovimientoDefect = 0;
    QString NumeroMovimientoSalida;

    ClaveParte Clave() const { return {CodigoOperario, Fecha, Hora, NumeroParte}; }
};

// The order operation of a posted part, with its order's customer and lots.
struct TOperacionParte {
    int NumeroOrden = 0, NumeroSecuencia = 0;
    QString CodigoComponente;
    int NumeroOperacion = 0;
    QString CodigoProceso;
    double TiempoPreparacionPrev = 0, TiempoEjecucionPrev = 0;
    QString UnidadTiempo, OperacionCronometrada, OperacionPERT;
    int CodigoCliente = 0;
    QString NumerosLoteReservados;
};

// One consumed quantity of the material list of a posting.
struct TLineaMaterial {
    QString Codigo, Descripcion, Tipo;
    double Cantidad = 0, Precio = 0;
    QString Version, Lote;
    TDateTime Caducidad;
};

// The production and warehouse settings a posting works with, as the data
// modules read them.
struct AjustesPartes {
    bool PrecioStandard = false;  // TipoCalculoCostes "A Precio Standard"
    bool RecalculoCosteAutomatico = false;
    int OperarioPorDefecto = 0;
    bool MantenerStockEntradasComp = false;
    bool SolicitarDtoMateriales = true;  // false: "NO", the hand-deducted components write nothing
    bool ControlNumeroLote = false;
    bool ControlVersion = false;
};

// What posting needs of the rest of the production module (the operation's
// state, the order's warehouse and version, costs and re-pricing, with
// their override hooks).
class ServiciosPartes {
public:
    virtual ~ServiciosPartes() = default;
    virtual QString CodigoAlmacenOF(int NumeroOrden) = 0;
    virtual bool EsUltimaOperacion(int NumeroOrden, int NumeroSecuencia) = 0;
    virtual QString VersionComponenteOF(int NumeroOrden, const QString& CodigoComponente) = 0;
    virtual QString GradoAvanceOperacion(int NumeroOrden, int NumeroSecuencia) = 0;
    virtual double CalculaPrecioCosteUnitario(int NumeroOrden, int NumeroSecuencia, TDateTime Fecha) = 0;
    virtual bool RecalculaEntradas(int NumeroOrden, const QString& CodigoComponente) = 0;
    virtual bool RecalculaEntradasPosteriores(int NumeroOrden, TDateTime Fecha, TDateTime Hora) = 0;
};

// How posting asks the user and warns.
class PreguntasParte {
public:
    virtual ~PreguntasParte() = default;
    // A question and the answer proposed ("" when none).
    virtual QString Pregunta(const QString& Texto, const QString& Propuesta) = 0;
    // The material proposal: the list dialog of the parameter text over the
    // data text; the lines kept, as its text.
    virtual QString Lista(const QString& Parametros, const QString& Datos) = 0;
    // A warning of an unposting that failed.
    virtual void Aviso(const QString& Texto) = 0;
};

class ActualizacionPartes {
public:
    ActualizacionPartes(db::Connection& Conexion, const AjustesPartes& Ajustes, ServiciosPartes& Servicios,
                        ServiciosAlmacenProduccion& Almacen, PreguntasParte& Preguntas);

    // Posts the saved part with that key, and the follow-up parts of a
    // chained operation. Every failure raises EAbort with its reason; what
    // was written before it is the caller's transaction's to undo.
    void Actualizar(const ClaveParte& Clave);
    // Removes what posting the part wrote, and its follow-up parts; the part
    // stays. False at the first failure, warned unless Silencio.
    bool Desactualizar(const ClaveParte& Clave, bool Silencio);
    // The questions posting a part of these values would ask, asked now,
    // before the caller's transaction: it reads what the posting reads and
    // writes nothing.
    void Preparar(const TDatosParteProduccion& Parte);

    // The part with that key; false when there is none.
    bool LeerParte(const ClaveParte& Clave, TDatosParteProduccion& Parte);

private:
    void ActualizarInterno(const ClaveParte& Clave);
    std::optional<TOperacionParte> LeerOperacion(int NumeroOrden, int NumeroSecuencia);
    void GrabarParte(const TDatosParteProduccion& Parte);
    void GenerarBono(const TDatosParteProduccion& Parte, const TOperacionParte* Op);
    // The material lines of the part, booked directly and (after the
    // proposal) by hand; each question asked in turn.
    struct Materiales {
        QList<TLineaMaterial> Directos, Manuales;
    };
    Materiales CalcularMateriales(const TDatosParteProduccion& Parte, const TOperacionParte& Op,
                                  const QString& Almacen);
    void GenerarParteMateriales(TDatosParteProduccion& Parte, const TOperacionParte& Op, const QString& Almacen,
                                const QList<TLineaMaterial>& Lista);
    void RequerirTransaccion() const;

    db::Connection& m_c;
    AjustesPartes m_ajustes;
    ServiciosPartes& m_servicios;
    ServiciosAlmacenProduccion& m_almacen;
    PreguntasParte& m_preguntas;
};

// The context of the questions of posting the part (components/Respuestas.h):
// the same question about two parts of one unit of work is two questions.
QString ContextoParte(const ClaveParte& Clave);

// The number of a new bono: the highest plus one, read under the bono
// numbering lock the caller's transaction then holds to its end, so that two
// users writing bonos at once take consecutive numbers, not the same one.
int SiguienteNumeroBono(db::Connection& Conexion);

// ------------------------------------------------------------- the rules

// The execution time of a part in a centre that works to the standard: the
// pieces reported over the standard in "P/Hora" (a standard of 0 keeps
// Actual), times it in any other unit; rounded half away from zero to 2.
double TiempoEjecucionEstandar(const QString& UnidadTiempo, double TiempoEjecucionPrev, double Piezas, double Actual);

// A part that only starts its operation: grade "1", no time and no pieces.
bool EsSoloInicio(const TDatosParteProduccion& Parte);

// The activities of PARAPRIM's row; none without the row.
struct ActividadesBono {
    std::optional<double> ANoControl, ParadaImputable, ParadaNoImputable;
};
// What a part's bono carries (null: left empty).
struct TBonoParte {
    QVariant TiempoPrevisto, Tiempo, Actividad;
    QString UnidadTiempo, TipoTrabajo;
    double Cantidad = 0;
};
// The bono of a part: an execution or set-up bono of its operation (none
// found: null times and type), or a stop bono of its incidence.
// IncidenciaImputable: for a stop part, its incidence's Imputable is "SI"
// (nullopt: the code is unknown, a stop that counts).
TBonoParte BonoDeParte(const TDatosParteProduccion& Parte, const TOperacionParte* Op, const ActividadesBono& Actividades,
                       std::optional<bool> IncidenciaImputable);

// A lot and its stock.
struct LoteDisponible {
    QString Lote;
    double Stock = 0;
    TDateTime Caducidad;
};
// The lots of the article among an order's reserved lots ("article;lot"
// lines), in their order.
QStringList LotesReservadosDe(const QString& CodigoArticulo, const QStringList& Reservados);
// The lines of a component (Linea: its code, texts, price and version) from
// its reserved lots, in order: each lot whose Stock is other than 0 gives the
// smaller of its stock and what is left, while something is left (a lot's
// stock is read only when it is reached). Resto falls by them.
QList<TLineaMaterial> LineasLotesReservados(const TLineaMaterial& Linea, double& Resto, const QStringList& Lotes,
                                            const std::function<double(const QString& Lote)>& Stock);
// The same from the oldest lots with stock above 0, passing over the lots the
// order reserves ("article;lot" lines).
QList<TLineaMaterial> LineasLotesAntiguos(const TLineaMaterial& Linea, double& Resto, const QList<LoteDisponible>& Lotes,
                                          const QStringList& Reservados);

// The movement numbers of a part's memo (one per line; lines that are no
// number above 0 are passed over).
QList<int> MovimientosSalida(const QString& Memo);

// The material list as the proposal dialog shows it: one line per consumed
// quantity, eight fields each followed by "|" (numbers and the expiry date
// in the current formats).
QString TextoLineaMaterial(const TLineaMaterial& Linea);
// The lines the user kept in the proposal dialog: a line handed back as it
// was shown is the proposed line itself, so its texts stay whole whatever
// they hold; only a line the user changed is read from the dialog's text.
QList<TLineaMaterial> LineasDevueltas(const QList<TLineaMaterial>& Propuestas, const QString& Mostrado,
                                      const QString& Devuelto);
// The parameter text of the proposal dialog.
QString ParametrosPropuestaMateriales(bool ControlVersion, bool ControlLote);

// The next operation of a chained one, as posting reads it.
struct OperacionSiguiente {
    QString CodigoComponente;
    int NumeroOperacion = 0;
    QString CodigoProceso;
    double TiempoPreparacionPrev = 0, TiempoEjecucionPrev = 0;
    QString UnidadTiempo, TipoOperacion;
    double Tarifa = 0, FactorConversionCompra = 0, CantidadLote = 0;
};
// The follow-up part of a posted part on the next operation.
struct TParteSiguiente {
    int CodigoOperario = 0;
    QString GradoAvance;
    double CantidadTerminada = 0, TiempoPreparacion = 0;
    std::optional<double> TiempoEjecucion;  // left empty for another unit
    double Tarifa = 0, Importe = 0;
};
TParteSiguiente ParteSiguiente(const TDatosParteProduccion& Posteado, const OperacionSiguiente& Op,
                               int OperarioPorDefecto);
