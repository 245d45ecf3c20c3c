#pragma once
// The stock ledger MOVIMTO as an engine: posting rows, walking the running
// balances and average prices forward from a point, deleting a row, reading
// the balances. No window and no global: it works on the connection it is
// given, with the settings the caller read (the warehouse switches, the
// decimals of an amount), and never asks the user anything, so that a
// transaction that runs it again after a lock conflict is safe.
//
// The rules a row follows (average price after a movement, the unit of a
// serial number, the lot formats, the instant of an assembly) are free
// functions of plain values.
#include "platform/core/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Connection;
struct Result;
struct BatchStatement;
}  // namespace db

// ------------------------------------------------------------- the rules

// How a movement type moves the balances and the average price.
enum class ReglaMovimiento {
    Entrada,           // EC, EI, EOF, R: stock in at its own price
    EntradaMedia,      // EDE, EDV, ET: stock in at the average price
    Defectuosas,       // EDF: no stock change
    Exterior,          // EEX, SEX: no stock change, at the average price
    DevolucionCompra,  // SDC: stock out at its own price
    SalidaMedia,       // SDF, SI, SOF, ST, SV: stock out at the average price
    Inventario,        // I: a count replaces the balances
    Otra,              // a type the ledger does not know: balances carried as they are
};
ReglaMovimiento ReglaDe(const QString& TipoMovimiento);

// One ledger row as the walks read and write it.
struct FilaLibro {
    int numero = 0;
    TDateTime fecha, hora;
    QString tipo, almacen, lote, version, ubicacion;
    double cantidad = 0, precio = 0, importe = 0;
    double stock = 0, stockAlmacen = 0, stockLote = 0, stockVersion = 0, stockUbicacion = 0, precioMedio = 0;
};

// The stock and average of a row of every type but the inventory, from the
// article's stock and average before it: sets the row's stock, average and
// (for the types at the average) its price and amount. Cambio is the signed
// change of every balance the row moves (0 for the types that move none).
// False for the inventory and a type the ledger does not know.
bool AplicarMovimiento(FilaLibro& Fila, double StockAnterior, double PrecioMedioAnterior, double& Cambio);

// The row's own values enter the balances as they will be written: a walk
// that starts further on reads them back rounded, and must reach the same
// numbers as one that passed over the row. Amounts round to the decimals of
// the base currency, everything else to 6.
void RedondearEntrada(FilaLibro& Fila, int DecimalesImporte);
// What a row hands on is what it stores, for the same reason.
void RedondearSalida(FilaLibro& Fila);

// The quantity of each row of a serial-numbered entry: one unit, with the
// sign of the whole quantity.
double CantidadUnidadSerie(double Cantidad);

// An order's serial range "first-last" ("0008-0010"): the width is that of
// the first number; a field without "-" has last 0; a first part that is not
// a number starts at 0.
struct RangoSeries {
    int Primero = 0;
    int Ultimo = 0;
    int Ancho = 0;
};
RangoSeries LeerRangoSeries(const QString& LoteOrden);
// A serial number of a range, zero-padded to its width.
QString NumeroSerie(int Numero, int Ancho);
// The serial numbers made from a base lot: base + unit number "%4.4d", for
// units 1 up to Unidades (none when not positive).
QStringList SeriesDesdeBase(const QString& Base, int Unidades);

// The pieces of an automatic lot number, as the caller read them.
struct PiezasLote {
    QString Prefijo;          // PrefijoNLote
    QString TipoMovimiento;
    int NumeroDocumento = 0;
    int LineaDocumento = 0;
    QString LoteOrden;        // the order's NumeroLote (EOF, EDF), empty when none
    bool ConContador = false; // ContadorNLote is in use
    int Contador = 0;         // its value, taken by this lot
};
// The lot: document, line, order lot and counter parts joined with "/".
QString ComponerLoteAutomatico(const PiezasLote& Piezas);

// The lot question of a posting outside serial mode.
QString TextoPreguntaLote(const QString& TipoMovimiento, int NumeroDocumento, const QString& CodigoArticulo);

// A date-time as the ledger stores and binds it, to the whole second.
QString InstanteLibro(TDateTime t);

// The instant of the movements an assembly posts: 0.0001 day after a return
// (EDV), 0.0001 day before anything else, crossing midnight as it must.
void InstanteMontaje(const QString& TipoMovimiento, TDateTime Fecha, TDateTime Hora, TDateTime& FechaMontaje,
                     TDateTime& HoraMontaje);

// ------------------------------------------------------------ the ledger

// The warehouse switches ("SI" in PARAALMA) and the decimals of an amount.
struct AjustesLibro {
    bool ControlNumeroLote = false;
    bool ControlUbicaciones = false;
    bool ControlVersion = false;
    bool ControlAlmacenes = false;
    int DecimalesImporte = 2;
};

// A movement to post, its lot and warehouse already decided.
struct MovimientoLibro {
    QString CodigoArticulo;
    TDateTime Fecha, Hora;
    QString TipoMovimiento;
    int CodigoCuenta = 0;
    QString CodigoAlmacen;
    double Cantidad = 0, Precio = 0, Importe = 0;
    int NumeroDocumento = 0, LineaDocumento = 0;
    QString NumeroLote;
    TDateTime FechaCaducidad;
    QString Version, Observaciones, Ubicacion;
};

// Where a regeneration starts: the article's rows from an instant, with the
// balances of the warehouse, lot, version and location given; the row
// NumeroMovimientoActual is the one just written or changed (0: none).
struct TramoRegeneracion {
    QString CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion;
    TDateTime Fecha, Hora;
    int NumeroMovimientoActual = 0;
};

// Every balance of an article from a date: every warehouse, lot, version and
// location named.
struct RegeneracionArticulo {
    QString CodigoArticulo;
    TDateTime Fecha;
    QStringList Almacenes, Lotes, Versiones, Ubicaciones;
};

// A balance query: the article's last row up to a date (0: the whole
// ledger), and the last balance of each dimension given.
struct ConsultaSaldo {
    QString CodigoArticulo, CodigoAlmacen, NumeroLote, Version, Ubicacion;
    TDateTime Fecha;
};
struct SaldoLibro {
    bool Hallado = false;  // the article has a row in the range
    int Numero = 0;        // of its last row
    double StockArticulo = 0, PrecioMedio = 0;
    double StockAlmacen = 0, StockLote = 0, StockVersion = 0, StockUbicacion = 0;
};

// The ledger's locks, held by the running transaction until it ends. A
// change of the ledger's rows (posting, changing, deleting, pricing a row)
// takes the ledger's numbering and then the article's before it reads or
// writes that article's rows; a walk alone takes the article's. So the
// number read as MAX + 1 is the one the insert takes, and a walk never
// writes balances computed from rows another transaction changed after it
// read them. On a server they are its transaction locks, asked for by one
// statement; SQLite has nothing to do (its transaction holds the only write
// lock), nor has work outside a transaction.
// BloqueoLibro: that statement, to go first in the trip of the reads that
// follow it (empty when there is nothing to do); BloquearLibro takes them
// at once.
QList<db::BatchStatement> BloqueoLibro(const db::Connection& Conexion, const QString& CodigoArticulo);
void BloquearLibro(db::Connection& Conexion, const QString& CodigoArticulo);

// Statements that do not change the database (or whose partial work the
// caller's guard undoes), in one trip where trips cost, behind the ledger's
// locks when Bloqueo (BloqueoLibro) is given.
QList<db::Result> LecturasJuntas(db::Connection& Conexion, const QList<db::BatchStatement>& Sentencias,
                                 const QList<db::BatchStatement>& Bloqueo = {});

// One INSERT of a row under the next free number (MaximoLeido: the highest
// number already read under the ledger's locks, -1 to take them and read it here). A number another writer took
// meanwhile is refused by the key and the next one tried. When
// LecturasRegeneracion is given and trips cost, the regeneration's reads
// travel with the insert and come back in it. False when the row could not
// be written; a lock conflict leaves as db::DbError.
bool InsertarFilaLibro(db::Connection& Conexion, const MovimientoLibro& Movimiento, int& Numero, int MaximoLeido = -1,
                       QList<db::Result>* LecturasRegeneracion = nullptr);

// A movement's single row sent ahead, where trips cost: the caller's reads
// (Lecturas), the row's INSERT under number Previsto and its walk's two
// reads travel in one trip, on the guess that the reads would lead the
// posting to that very row. Confirmar checks the guess on the reads' answers
// (the highest number among them); kept, Leidas and LecturasRegeneracion
// answer the reads and the walk's reads, and the statement log shows what
// the way step by step shows. False, with nothing of the trip written or
// logged, when trips cost nothing, the guess fails or any statement fails:
// the caller then goes step by step, where each statement answers for
// itself.
bool InsertarFilaAdelantada(db::Connection& Conexion, const QList<db::BatchStatement>& Bloqueo,
                            const QList<db::BatchStatement>& Lecturas,
                            const MovimientoLibro& Movimiento, int Previsto,
                            const std::function<bool(const QList<db::Result>&)>& Confirmar, QList<db::Result>& Leidas,
                            QList<db::Result>& LecturasRegeneracion);

// Rewrites every column of row Numero but its balances and Auto with the
// movement's values (a change in place; the caller walks after it when the
// change can move a balance). False when the row could not be written; a
// lock conflict leaves as db::DbError.
bool ReescribirFilaLibro(db::Connection& Conexion, int Numero, const MovimientoLibro& Movimiento);

// The walk that follows a movement's row Numero, its reads already made
// (Leidas) or not (null).
bool RegenerarTrasFila(db::Connection& Conexion, const AjustesLibro& Ajustes, const MovimientoLibro& Movimiento, int Numero,
                       const QList<db::Result>* Leidas);

// The rows of a movement: one row, or one per lot of Series (the units of a
// serial-numbered entry, CantidadUnidadSerie each), each followed by its
// regeneration unless Regenerar is false. NumeroMovimiento is the first
// row's. False at the first row that fails (the caller's guard undoes them).
bool AnotarMovimiento(db::Connection& Conexion, const AjustesLibro& Ajustes, const MovimientoLibro& Movimiento,
                      const QStringList* Series, bool Regenerar, int MaximoLeido, int& NumeroMovimiento);

// Walks the article's rows from the start of the range and rewrites their
// balances and averages. Leidas: its two reads already made (the start row
// and the rows) under the article's lock, or null to take it and read them
// here.
bool RegenerarLibro(db::Connection& Conexion, const AjustesLibro& Ajustes, const TramoRegeneracion& Tramo,
                    const QList<db::Result>* Leidas = nullptr);

// One walk over an article's rows from a date that recomputes every balance
// named at once; every row from the date is written.
bool RegenerarArticuloLibro(db::Connection& Conexion, const AjustesLibro& Ajustes, const RegeneracionArticulo& Articulo);

// Deletes a row and walks the balances after it (none for an article "Sin
// Stock"). A number that does not exist is true.
bool EliminarFilaLibro(db::Connection& Conexion, const AjustesLibro& Ajustes, int NumeroMovimiento);

// The running balances of the article's last row in the range.
SaldoLibro LeerSaldo(db::Connection& Conexion, const ConsultaSaldo& Consulta);
