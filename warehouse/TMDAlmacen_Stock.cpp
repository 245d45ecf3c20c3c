// Stock queries of the warehouse module: the company database's stock
// functions, the latest running balance of an article, warehouse, lot,
// version or location (now or at a date), the ledger scan of combinations,
// and the lot's location, expiry date and version.
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/db/SqlTranslator.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TMDAlmacen.h"

#include <cmath>

using namespace almacen;

namespace {

// Numero breaks the tie between rows with the same Fecha and Hora, so TOP 1 picks one definite
// row. LatestBalance adds this text straight after its filter or date condition, which is why it
// starts with a space.
const QString kOrdenUltimo = QStringLiteral(" ORDER BY Fecha DESC, Hora DESC, Numero DESC");

// The latest row of the article (and of one warehouse, lot or version) in
// ledger order, read through the index that leads with the same columns.
QString UltimoSaldo(const QString& Columna, const QString& Filtro)
{
    // ISNULL wraps the whole subselect because an article without rows yields NULL there, not a
    // row holding 0. Filtro has to start with " AND" and name its columns through the alias M, as
    // it is pasted right behind the article condition.
    return QStringLiteral("ISNULL((SELECT TOP 1 M.") + Columna +
           QStringLiteral(" FROM dbo.MOVIMTO M WHERE M.CodigoArticulo = @CodigoArticulo") + Filtro +
           QStringLiteral(" ORDER BY M.Fecha DESC, M.Hora DESC, M.Numero DESC), 0)");
}

// The stock functions of the company database, offered to every statement
// from the program's start. They read the running balances the ledger keeps,
// so they answer exactly what its latest rows say. A lot '' means the rows
// without a lot: the ledger writes the blank lot as ''.
void RegistrarFuncionesStock()
{
    // A local static is initialised once, on the first call, so the lambda registers the functions
    // a single time however often FuncionStock comes through here.
    static const bool registradas = [] {
        // The parameter names are part of the contract with the SQL bodies: each body refers to
        // @CodigoArticulo, @CodigoAlmacen, @NumeroLote or @Version by exactly the text listed
        // here.
        const QString a = QStringLiteral("@CodigoArticulo");
        db::RegisterInlineFunction(QStringLiteral("fnKessar_StockArticulo"), {a},
                                   UltimoSaldo(QStringLiteral("StockArticulo"), QString()));
        db::RegisterInlineFunction(QStringLiteral("fnKessar_StockAlmacen"), {a, QStringLiteral("@CodigoAlmacen")},
                                   UltimoSaldo(QStringLiteral("StockAlmacen"),
                                               QStringLiteral(" AND M.CodigoAlmacen = @CodigoAlmacen")));
        db::RegisterInlineFunction(QStringLiteral("fnKessar_StockLote"), {a, QStringLiteral("@NumeroLote")},
                                   UltimoSaldo(QStringLiteral("StockLote"), QStringLiteral(" AND M.NumeroLote = @NumeroLote")));
        db::RegisterInlineFunction(QStringLiteral("fnKessar_StockVersion"), {a, QStringLiteral("@Version")},
                                   UltimoSaldo(QStringLiteral("StockVersion"), QStringLiteral(" AND M.Version = @Version")));
        // Consignment stock: what the suppliers' consignment warehouses hold.
        // Of all versions it is the sum of their latest warehouse balances.
        // Of one version it is walked like a running balance of that version
        // in each such warehouse: the last count there (every count row of
        // its day) replaces what came before it, and the moves after it add.
        const QString mismaSerie = QStringLiteral(
            "X.CodigoArticulo = M.CodigoArticulo AND X.CodigoAlmacen = M.CodigoAlmacen AND X.Version = M.Version "
            "AND X.TipoMovimiento = 'I'");
        // DISTINCT keeps a warehouse shared by two suppliers from being summed twice. For one
        // version, a count row drops out only when a count of a later date exists, while a move
        // drops out when a count follows it by Fecha, Hora and Numero. Counts of 10 and 5 on the
        // last count day, then an SV of 3, give 10 + 5 - 3 = 12; a move between those two counts
        // adds nothing. The outer ISNULL turns a sum over no rows into 0.
        db::RegisterInlineFunction(
            QStringLiteral("fnKessar_StockConsignacion"), {a, QStringLiteral("@Version")},
            QStringLiteral(
                "ISNULL(CASE WHEN @Version = 'Todas' THEN "
                "(SELECT SUM(C.Saldo) FROM (SELECT ISNULL((SELECT TOP 1 M.StockAlmacen FROM dbo.MOVIMTO M "
                "WHERE M.CodigoArticulo = @CodigoArticulo AND M.CodigoAlmacen = P.CodigoAlmacenConsignacion "
                "ORDER BY M.Fecha DESC, M.Hora DESC, M.Numero DESC), 0) AS Saldo FROM (SELECT DISTINCT "
                "CodigoAlmacenConsignacion FROM dbo.PROVEEDR WHERE CodigoAlmacenConsignacion <> '') P) C) "
                "ELSE (SELECT SUM(CASE "
                "WHEN M.TipoMovimiento = 'I' THEN CASE WHEN EXISTS (SELECT 1 FROM dbo.MOVIMTO X WHERE ") +
                mismaSerie +
                QStringLiteral(
                    " AND X.Fecha > M.Fecha) THEN 0 ELSE M.Cantidad END "
                    "WHEN EXISTS (SELECT 1 FROM dbo.MOVIMTO X WHERE ") +
                mismaSerie +
                QStringLiteral(
                    " AND (X.Fecha > M.Fecha OR (X.Fecha = M.Fecha AND (X.Hora > M.Hora "
                    "OR (X.Hora = M.Hora AND X.Numero > M.Numero))))) THEN 0 "
                    "WHEN M.TipoMovimiento IN ('EC', 'EDE', 'EDV', 'EI', 'EOF', 'ET', 'R') THEN M.Cantidad "
                    "WHEN M.TipoMovimiento IN ('SDC', 'SDF', 'SI', 'SOF', 'ST', 'SV') THEN -M.Cantidad "
                    "ELSE 0 END) FROM dbo.MOVIMTO M WHERE M.CodigoArticulo = @CodigoArticulo AND M.Version = @Version "
                    "AND M.CodigoAlmacen IN (SELECT CodigoAlmacenConsignacion FROM dbo.PROVEEDR "
                    "WHERE CodigoAlmacenConsignacion <> '')) END, 0)"));
        return true;
    }();
    Q_UNUSED(registradas);
}

// The comma expression runs the registration while this unit's globals are initialised. The order
// between units is not fixed by the language, so FuncionStock calls the registration again before
// it uses a function.
const bool funcionesStockOfrecidas = (RegistrarFuncionesStock(), true);

// The whole part of a TDateTime is the day and the fraction the time, so floor leaves today at
// midnight: 45000.75 becomes 45000.
TDateTime HoyStock() { return TDateTime(std::floor(Now().value())); }

}  // namespace

// ------------------------------------------------------------------- helpers

db::Result TMDAlmacen::Leer(const QString& Sentencia, const QVariantList& Valores, bool Normalizar)
{
    // Both routes below depend on this call coming first. Errors are not caught here; callers that
    // must carry on after a failure go through LeerSiPuede.
    AsegurarTablas();
    // the widening needs the empty values written in, as the statement
    // services write them
    if (Normalizar)
        return bd::Filas(Sentencia, Valores, QStringLiteral("Database"));
    return Conexion().exec(Sentencia, Valores);
}

// Turns a failed read into false with Filas emptied, so a caller that ignores the return value
// sees the same as for a query without rows. Only exceptions derived from std::exception are
// handled; others pass through.
bool TMDAlmacen::LeerSiPuede(const QString& Sentencia, const QVariantList& Valores, db::Result& Filas, bool Normalizar)
{
    try {
        Filas = Leer(Sentencia, Valores, Normalizar);
        return true;
    } catch (const std::exception& e) {
        bd::RegistrarFallo(Sentencia, e);
        // The error is swallowed here, so this mark is what tells the surrounding transaction that
        // one of its statements failed. The form pointer may be null, hence the test.
        if (fGENEINIC)
            fGENEINIC->MarcarTransaccionFallida();
        Filas = db::Result();
        return false;
    }
}

// Gives the first column of the first row, or an invalid QVariant when there is none. A failed
// read throws, in contrast to ValorSiPuede.
QVariant TMDAlmacen::Valor(const QString& Sentencia, const QVariantList& Valores, bool Normalizar)
{
    const db::Result r = Leer(Sentencia, Valores, Normalizar);
    return r.rows.isEmpty() || r.rows[0].isEmpty() ? QVariant() : r.rows[0].value(0);
}

// A failed read and an empty result both come back as an invalid QVariant, so callers cannot tell
// them apart. Where the difference matters, use LeerSiPuede or the Fallo argument of
// LatestBalance.
QVariant TMDAlmacen::ValorSiPuede(const QString& Sentencia, const QVariantList& Valores, bool Normalizar)
{
    db::Result r;
    if (!LeerSiPuede(Sentencia, Valores, r, Normalizar) || r.rows.isEmpty() || r.rows[0].isEmpty())
        return QVariant();
    return r.rows[0].value(0);
}

bool TMDAlmacen::EsSinStock(const QString& CodigoArticulo)
{
    // The text must match exactly, capitals included. An unknown article or a failed read gives an
    // empty text and therefore false, and the caller goes on to read the ledger.
    return ValorSiPuede(QStringLiteral("SELECT Comportamiento FROM ARTICULO WHERE Codigo = ?"), {CodigoArticulo}).toString() ==
        QLatin1String("Sin Stock");
}

double TMDAlmacen::FuncionStock(const QString& Funcion, const QStringList& Argumentos)
{
    // Covers a call made before this unit's globals were initialised; later calls find the work
    // done.
    RegistrarFuncionesStock();
    QStringList marcas;
    QVariantList valores;
    // The arguments are bound, one mark for each, in the order of the function's parameters.
    // Funcion itself is written into the statement, so it must be a fixed name from the code and
    // not user input.
    for (const QString& a : Argumentos) {
        marcas << QStringLiteral("?");
        valores << a;
    }
    const std::optional<db::Result> r = bd::IntentarFilas(QStringLiteral("SELECT dbo.") + Funcion + QLatin1Char('(') +
                                                              marcas.join(QLatin1Char(',')) + QLatin1Char(')'),
                                                          valores, QStringLiteral("Database"));
    // No result and a result without rows both count as a stock of 0.
    return r && !r->rows.isEmpty() ? bd::NumeroDe(r->rows[0].value(0)) : 0.0;
}

// Reads a stored running balance off the newest matching row instead of adding up movements.
// Filtro must begin with WHERE, since the date condition is joined with AND, and its marks must
// match Valores in order. Columna comes first in the select list, which puts the balance at index
// 0 and Numero at index 3.
double TMDAlmacen::LatestBalance(const QString& Columna, const QString& Filtro, const QVariantList& Valores, TDateTime Fecha,
                                 bool Normalizar, int* NumeroMovimiento, bool* Fallo)
{
    QString sql = QStringLiteral("SELECT TOP 1 ") + Columna + QStringLiteral(", Fecha, Hora, Numero FROM MOVIMTO ") + Filtro;
    // A date of 0 means "now" and sets no limit. Hora plays no part in the condition, so the
    // balance is the one after the last row of the date asked. The parameter hides the function of
    // the same name, so the almacen:: prefix is needed.
    if (Fecha.value() != 0)
        sql += QStringLiteral(" AND Fecha <= ") + almacen::Fecha(Fecha);
    sql += kOrdenUltimo;
    db::Result r;
    const bool ok = LeerSiPuede(sql, Valores, r, Normalizar);
    // The balance is 0.0 both for no rows and for a failed read; this flag is the only way to tell
    // the two apart.
    if (Fallo)
        *Fallo = !ok;
    if (NumeroMovimiento)
        *NumeroMovimiento = r.rows.isEmpty() ? 0 : r.rows[0].value(3).toInt();
    return r.rows.isEmpty() ? 0.0 : LeerNumero(r.rows[0].value(0));
}

// -------------------------------------------------- the database functions

double TMDAlmacen::StockArticulo(const QString& CodigoArticulo)
{
    // This and the four methods after it go straight to the database functions and test neither
    // for an empty code nor for a "Sin Stock" article. The combined StockArticuloFecha makes both
    // tests before it calls them.
    return FuncionStock(QStringLiteral("fnKessar_StockArticulo"), {CodigoArticulo});
}

double TMDAlmacen::StockAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    return FuncionStock(QStringLiteral("fnKessar_StockAlmacen"), {CodigoArticulo, CodigoAlmacen});
}

double TMDAlmacen::StockLote(const QString& CodigoArticulo, const QString& NumeroLote)
{
    return FuncionStock(QStringLiteral("fnKessar_StockLote"), {CodigoArticulo, NumeroLote});
}

double TMDAlmacen::StockVersion(const QString& CodigoArticulo, const QString& Version)
{
    return FuncionStock(QStringLiteral("fnKessar_StockVersion"), {CodigoArticulo, Version});
}

// The version "Todas" selects the sum of the latest warehouse balances; other values are taken as
// one version and walked from its last count.
double TMDAlmacen::StockConsignacion(const QString& CodigoArticulo, const QString& Version)
{
    return FuncionStock(QStringLiteral("fnKessar_StockConsignacion"), {CodigoArticulo, Version});
}

// ------------------------------------------------- latest running balances

double TMDAlmacen::StockArticuloFecha(const QString& CodigoArticulo, TDateTime Fecha)
{
    // The emptiness test stands first because EsSinStock costs a query. The other balance methods
    // guard themselves in the same order.
    if (CodigoArticulo.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    return LatestBalance(QStringLiteral("StockArticulo"), QStringLiteral("WHERE CodigoArticulo = ?"), {CodigoArticulo}, Fecha,
                         false, nullptr);
}

double TMDAlmacen::StockAlmacenFecha(const QString& CodigoArticulo, const QString& CodigoAlmacen, TDateTime Fecha)
{
    // An empty warehouse answers 0 at once, whereas the lot, version and location methods let an
    // empty value through to the query.
    if (CodigoArticulo.isEmpty() || CodigoAlmacen.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    return LatestBalance(QStringLiteral("StockAlmacen"), QStringLiteral("WHERE CodigoArticulo = ? AND CodigoAlmacen = ?"),
                         {CodigoArticulo, CodigoAlmacen}, Fecha, false, nullptr);
}

// Unlike the overload with two arguments, this one reads the ledger directly, reports the movement
// the balance came from and raises an error when the read fails. An empty lot is allowed and looks
// for rows without a lot.
double TMDAlmacen::StockLote(const QString& CodigoArticulo, const QString& NumeroLote, int& NumeroMovimiento)
{
    NumeroMovimiento = 0;
    if (CodigoArticulo.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    bool fallo = false;
    double stock = LatestBalance(QStringLiteral("StockLote"), QStringLiteral("WHERE CodigoArticulo = ? AND NumeroLote = ?"),
                                 {CodigoArticulo, NumeroLote}, TDateTime(0.0), true, &NumeroMovimiento, &fallo);
    // Without this, a failed read would look like a lot with no stock. NumeroMovimiento is already
    // 0 here, as no row was read.
    if (fallo)
        throw EAbort(QStringLiteral("Error localizando el stock del artículo ") + CodigoArticulo);
    // A remainder that ElLoteEstaACero accepts as nothing is returned as exactly 0.
    if (ElLoteEstaACero(stock))
        stock = 0;
    // Callers may rely on this: a movement number other than 0 comes only with a stock other than
    // 0. It covers both a balance stored as 0 and one just set to 0.
    if (stock == 0)
        NumeroMovimiento = 0;
    return stock;
}

double TMDAlmacen::StockLoteFecha(const QString& CodigoArticulo, const QString& NumeroLote, TDateTime Fecha)
{
    int n = 0;
    return StockLoteFecha(CodigoArticulo, NumeroLote, Fecha, n);
}

// Does the same as the StockLote overload with a movement number, but as of a date, and a failed
// read gives 0 instead of an error because no Fallo flag is passed.
double TMDAlmacen::StockLoteFecha(const QString& CodigoArticulo, const QString& NumeroLote, TDateTime Fecha,
                                  int& NumeroMovimiento)
{
    NumeroMovimiento = 0;
    if (CodigoArticulo.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    double stock = LatestBalance(QStringLiteral("StockLote"), QStringLiteral("WHERE CodigoArticulo = ? AND NumeroLote = ?"),
                                 {CodigoArticulo, NumeroLote}, Fecha, true, &NumeroMovimiento);
    if (ElLoteEstaACero(stock)) {
        stock = 0;
        NumeroMovimiento = 0;
    }
    return stock;
}

double TMDAlmacen::StockVersionFecha(const QString& CodigoArticulo, const QString& Version, TDateTime Fecha)
{
    int n = 0;
    return StockVersionFecha(CodigoArticulo, Version, Fecha, n);
}

// The movement number is kept even when the balance is 0, so here it says that a row was found,
// not that there is stock. StockUbicacionFecha behaves the same way; the lot methods clear it.
double TMDAlmacen::StockVersionFecha(const QString& CodigoArticulo, const QString& Version, TDateTime Fecha,
                                     int& NumeroMovimiento)
{
    NumeroMovimiento = 0;
    if (CodigoArticulo.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    return LatestBalance(QStringLiteral("StockVersion"), QStringLiteral("WHERE CodigoArticulo = ? AND Version = ?"),
                         {CodigoArticulo, Version}, Fecha, true, &NumeroMovimiento);
}

// Passing the location as both lower and upper bound narrows the range condition to that single
// value.
double TMDAlmacen::StockUbicacion(const QString& CodigoArticulo, const QString& Ubicacion)
{
    if (CodigoArticulo.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    // the range condition writes its bounds (an empty location is empty or NULL)
    const QString sql = QStringLiteral("SELECT TOP 1 ") + QStringLiteral("  StockUbicacion, Fecha, Hora, Numero FROM MOVIMTO ") +
        QStringLiteral("  WHERE CodigoArticulo = ?") + QStringLiteral("    AND ") +
        CondicionRangoSQL(QStringLiteral("Ubicacion"), Ubicacion, Ubicacion, QStringLiteral("ftString")) +
        QStringLiteral("    ORDER BY Fecha DESC, Hora DESC, Numero DESC");
    return bd::NumeroDe(ValorSiPuede(sql, {CodigoArticulo}, true));
}

double TMDAlmacen::StockUbicacionFecha(const QString& CodigoArticulo, const QString& Ubicacion, TDateTime Fecha)
{
    int n = 0;
    return StockUbicacionFecha(CodigoArticulo, Ubicacion, Fecha, n);
}

double TMDAlmacen::StockUbicacionFecha(const QString& CodigoArticulo, const QString& Ubicacion, TDateTime Fecha,
                                       int& NumeroMovimiento)
{
    NumeroMovimiento = 0;
    if (CodigoArticulo.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    return LatestBalance(QStringLiteral("StockUbicacion"), QStringLiteral("WHERE CodigoArticulo = ? AND Ubicacion = ?"),
                         {CodigoArticulo, Ubicacion}, Fecha, true, &NumeroMovimiento);
}

// ------------------------------------------------------ the combined query

double TMDAlmacen::StockArticulo(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& Version,
                                 const QString& NumeroLote, const QString& Ubicacion)
{
    // The zero date selects the balances of now, here and in the methods the call goes on to.
    return StockArticuloFecha(CodigoArticulo, CodigoAlmacen, Version, NumeroLote, Ubicacion, TDateTime(0.0));
}

// Chooses the cheapest source that can answer. With no dimension given, or just one, a stored
// running balance is enough; with two or more no column holds the answer and EscanearLibro adds up
// the ledger.
double TMDAlmacen::StockArticuloFecha(const QString& CodigoArticulo, const QString& CodigoAlmacen,
                                      const QString& Version, const QString& NumeroLote, const QString& Ubicacion,
                                      TDateTime Fecha)
{
    if (CodigoArticulo.isEmpty() || EsSinStock(CodigoArticulo))
        return 0;
    // A dimension the warehouse does not control plays no part.
    QString almacen = Interruptor(QStringLiteral("ControlAlmacenes")) ? CodigoAlmacen : QString();
    QString version = Interruptor(QStringLiteral("ControlVersion")) ? Version : QString();
    QString lote = Interruptor(QStringLiteral("ControlNumeroLote")) ? NumeroLote : QString();
    QString ubicacion = Interruptor(QStringLiteral("ControlUbicaciones")) ? Ubicacion : QString();
    bool todosLotes = false, todasUbicaciones = false, loteEnBlanco = false;
    if (lote == QLatin1String("Todos")) {
        lote.clear();
        todosLotes = true;
    } else if (lote == QLatin1String("En Blanco")) {
        // The text stays in lote for now, because it must count as a given dimension below; it is
        // replaced by '' only when a query is made.
        loteEnBlanco = true;
    }
    if (ubicacion == QLatin1String("Todas")) {
        ubicacion.clear();
        todasUbicaciones = true;
    }
    const int dados = int(!almacen.isEmpty()) + int(!version.isEmpty()) + int(!lote.isEmpty()) + int(!ubicacion.isEmpty());
    const bool conFecha = Fecha.value() != 0;
    // This calls the overload with two arguments, so it is not a recursion.
    if (dados == 0)
        return conFecha ? StockArticuloFecha(CodigoArticulo, Fecha) : StockArticulo(CodigoArticulo);
    if (dados == 1) {
        if (!almacen.isEmpty())
            return conFecha ? StockAlmacenFecha(CodigoArticulo, almacen, Fecha) : StockAlmacen(CodigoArticulo, almacen);
        if (!version.isEmpty())
            return conFecha ? StockVersionFecha(CodigoArticulo, version, Fecha) : StockVersion(CodigoArticulo, version);
        if (!lote.isEmpty()) {
            // Safe to empty only at this point: the branch was chosen by lote not being empty, and
            // the queries expect '' for rows without a lot.
            if (loteEnBlanco)
                lote.clear();
            const double s = conFecha ? StockLoteFecha(CodigoArticulo, lote, Fecha) : StockLote(CodigoArticulo, lote);
            return ElLoteEstaACero(s) ? 0.0 : s;
        }
        // With exactly one dimension given and the other three ruled out above, it can only be the
        // location.
        return conFecha ? StockUbicacionFecha(CodigoArticulo, ubicacion, Fecha) : StockUbicacion(CodigoArticulo, ubicacion);
    }
    return EscanearLibro(CodigoArticulo, almacen, version, lote, ubicacion, Fecha, todosLotes, todasUbicaciones,
                         loteEnBlanco);
}

// The balance of a combination has no column of its own: the ledger is
// walked from the last inventory, each type moving the stock as it moves the
// running balances.
double TMDAlmacen::EscanearLibro(const QString& CodigoArticulo, const QString& CodigoAlmacen, const QString& Version,
                                 const QString& NumeroLote, const QString& Ubicacion, TDateTime Fecha, bool TodosLotes,
                                 bool TodasUbicaciones, bool LoteEnBlanco)
{
    // The inventory that counts is the last one on or before the date asked:
    // today's would leave an earlier date with no rows at all.
    const TDateTime fechaInventario = Interruptor(QStringLiteral("ControlNumeroLote"))
                                          ? FechaUltimoInventario(CodigoArticulo, Fecha.value() != 0 ? Fecha : HoyStock())
                                          : TDateTime(0.0);
    // Both the date and the hour of the inventory are looked up for the article alone, not for the
    // combination asked. A zero date means no starting point, and the scan then begins at the
    // first row of the ledger.
    const TDateTime horaInventario =
        fechaInventario.value() != 0 ? HoraInventario(CodigoArticulo, fechaInventario) : TDateTime(0.0);
    const QString lote = LoteEnBlanco ? QString() : NumeroLote;
    // The marks are positional, so each condition added below must append its value in the same
    // step. Dates are written into the text and take no mark.
    QString sql = QStringLiteral("SELECT TipoMovimiento, Fecha, Hora, Cantidad FROM MOVIMTO   WHERE CodigoArticulo = ?");
    QVariantList valores {CodigoArticulo};
    if (Interruptor(QStringLiteral("ControlNumeroLote")) && !TodosLotes) {
        sql += QStringLiteral("  AND NumeroLote = ?");
        valores << lote;
    }
    if (Interruptor(QStringLiteral("ControlUbicaciones")) && !TodasUbicaciones) {
        sql += QStringLiteral("  AND Ubicacion = ?");
        valores << Ubicacion;
    }
    if (Interruptor(QStringLiteral("ControlVersion")) && !Version.isEmpty()) {
        sql += QStringLiteral("  AND Version = ?");
        valores << Version;
    }
    if (Interruptor(QStringLiteral("ControlAlmacenes")) && !CodigoAlmacen.isEmpty()) {
        sql += QStringLiteral("  AND CodigoAlmacen = ?");
        valores << CodigoAlmacen;
    }
    if (Fecha.value() != 0)
        sql += QStringLiteral("  AND (Fecha <= ") + almacen::Fecha(Fecha) + QStringLiteral(")");
    // With an inventory on day 10 at 08:00, the rows of day 10 from 08:00 on and all later days
    // are read. The comparison includes the hour itself, so the count rows that set the starting
    // stock are not lost. Without an hour the whole day is read.
    if (fechaInventario.value() != 0) {
        const QString fi = almacen::Fecha(fechaInventario);
        if (horaInventario.value() != 0)
            sql += QStringLiteral("  AND (Fecha > ") + fi + QStringLiteral("       OR (Fecha = ") + fi +
                   QStringLiteral("           AND Hora >= ") + almacen::Fecha(horaInventario) + QStringLiteral("))");
        else
            sql += QStringLiteral("  AND (Fecha >= ") + fi + QStringLiteral(")");
    }
    // The loop below needs the oldest row first, since a count replaces what was summed before it.
    sql += QStringLiteral("  ORDER BY Fecha, Hora");
    db::Result r;
    // A failed read gives 0, like a combination without stock.
    if (!LeerSiPuede(sql, valores, r, true))
        return 0;
    double stock = 0;
    // Starts as true, so the first count replaces whatever earlier rows added up to.
    bool reiniciar = true;
    double fechaReinicio = -1;
    for (const QVariantList& fila : r.rows) {
        const QString tipo = fila.value(0).toString();
        const double dia = LeerFecha(fila.value(1)).value();
        const double cantidad = LeerNumero(fila.value(3));
        // Count rows that follow each other on one day form one inventory and add up; a row of
        // another type or a new day ends the group. Day 5 with counts of 10 and 4, an outgoing 3
        // and a count of 6 runs 10, 14, 11 and then 6. This stands before the skip of EEX, SEX and
        // EDF, so those rows end a group too.
        if (tipo != QLatin1String("I") || dia != fechaReinicio)
            reiniciar = true;
        if (tipo == QLatin1String("I")) {
            if (reiniciar) {
                stock = cantidad;
                fechaReinicio = dia;
                reiniciar = false;
            } else {
                stock += cantidad;
            }
            continue;
        }
        // Outside work (EEX, SEX) and defective pieces (EDF) move no balance.
        if (tipo == QLatin1String("EEX") || tipo == QLatin1String("SEX") || tipo == QLatin1String("EDF"))
            continue;
        // A type that is neither incoming nor outgoing falls through and leaves the stock as it
        // was.
        if (EsTipoMovimientoEntrada(tipo))
            stock += cantidad;
        else if (EsTipoMovimientoSalida(tipo))
            stock -= cantidad;
    }
    // Small remainders are dropped only when the scan was limited to a lot or to the rows without
    // one. A total over all lots keeps its exact value.
    if ((!NumeroLote.isEmpty() || LoteEnBlanco || (!TodosLotes && Interruptor(QStringLiteral("ControlNumeroLote")))) &&
        ElLoteEstaACero(stock))
        stock = 0;
    return stock;
}

// ----------------------------------------------------------- lots in stock

QString TMDAlmacen::UbicacionLote(const QString& CodigoArticulo, const QString& NumeroLote, int& NumeroMovimiento)
{
    // Finds where a lot lies in two passes: first the newest row that still has stock in a known
    // location, then, failing that, the newest row with stock in the lot at all. NumeroMovimiento
    // ends as the row that supplied the answer, or 0 when none did.
    NumeroMovimiento = 0;
    if (CodigoArticulo.isEmpty() || NumeroLote.isEmpty())
        return QString();
    // The parentheses keep the OR list together; without them the AND conditions around it would
    // bind to single types only.
    QString tipos = QStringLiteral("    AND (TipoMovimiento = ") + ValorASQL(QStringLiteral("I"));
    for (const char* t : {"EC", "EOF", "EI", "ET", "EDF"})
        tipos += QStringLiteral("         OR TipoMovimiento = ") + ValorASQL(QString::fromLatin1(t));
    tipos += QStringLiteral(")");
    // A row counts only if it is not older than the last count of this lot in the same location,
    // since that count replaced what came before. If the location was never counted, ISNULL gives
    // 0, the zero date, and the limit drops away. Both balances on the row must be above 0.
    const QString primera = QStringLiteral("SELECT TOP 1 Numero FROM MOVIMTO M   WHERE CodigoArticulo = ?") +
        QStringLiteral("    AND NumeroLote = ?") + tipos + QStringLiteral("    AND Ubicacion <> ") + ValorASQL(QString()) +
        QStringLiteral("    AND Fecha >= ISNULL((SELECT MAX(Fecha) ") +
        QStringLiteral("                         FROM MOVIMTO M1 ") +
        QStringLiteral("                         WHERE CodigoArticulo = ?") + QStringLiteral(" AND NumeroLote = ?") +
        QStringLiteral("                           AND M1.Ubicacion = M.Ubicacion AND TipoMovimiento = 'I'),0) ") +
        QStringLiteral("    AND StockLote > 0 AND StockUbicacion > 0 ") +
        QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Numero DESC");
    // The pair appears twice because the subselect has its own marks for article and lot.
    const QVariantList valores {CodigoArticulo, NumeroLote, CodigoArticulo, NumeroLote};
    NumeroMovimiento = bd::EnteroDe(ValorSiPuede(primera, valores, true));
    QString ubicacion;
    if (NumeroMovimiento != 0)
        ubicacion = bd::TextoDe(
            ValorSiPuede(QStringLiteral("SELECT Ubicacion FROM MOVIMTO   WHERE Numero = ") + Entero(NumeroMovimiento)));
    if (!ubicacion.isEmpty())
        return ubicacion;
    // Drops the conditions on location and last count, so the row found may have no location. The
    // method then returns an empty text although NumeroMovimiento is set.
    const QString segunda = QStringLiteral("SELECT TOP 1 Numero FROM MOVIMTO   WHERE CodigoArticulo = ?") +
        QStringLiteral("    AND NumeroLote = ?") + tipos + QStringLiteral("    AND StockLote > 0 ") +
        QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Numero DESC");
    NumeroMovimiento = bd::EnteroDe(ValorSiPuede(segunda, {CodigoArticulo, NumeroLote}, true));
    if (NumeroMovimiento == 0)
        return QString();
    return bd::TextoDe(
        ValorSiPuede(QStringLiteral("SELECT Ubicacion FROM MOVIMTO   WHERE Numero = ") + Entero(NumeroMovimiento)));
}

namespace {

QString SentenciaUltimoMovimiento(bool ConAlmacen)
{
    QString sql = QStringLiteral("SELECT TOP 1 ") + QStringLiteral("Fecha, Hora, Numero FROM MOVIMTO ") +
        QStringLiteral("WHERE CodigoArticulo = ?");
    if (ConAlmacen)
        sql += QStringLiteral("  AND CodigoAlmacen = ?");
    return sql + QStringLiteral("  AND TipoMovimiento <> ") + ValorASQL(QStringLiteral("I")) +
           QStringLiteral("  AND TipoMovimiento <> ") + ValorASQL(QStringLiteral("R")) +
           QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Numero DESC");
}

}  // namespace

TDateTime TMDAlmacen::FechaUltimoMovimiento(const QString& CodigoArticulo)
{
    return LeerFecha(ValorSiPuede(SentenciaUltimoMovimiento(false), {CodigoArticulo}));
}

TDateTime TMDAlmacen::FechaUltimoMovimientoAlmacen(const QString& CodigoArticulo, const QString& CodigoAlmacen)
{
    return LeerFecha(ValorSiPuede(SentenciaUltimoMovimiento(true), {CodigoArticulo, CodigoAlmacen}));
}

// Takes the expiry date from the newest row that carries one. Rows with NULL or with the zero date
// are passed over, so a later movement entered without an expiry date does not hide an earlier
// one.
TDateTime TMDAlmacen::FechaCaducidadLote(const QString& CodigoArticulo, const QString& NumeroLote)
{
    if (CodigoArticulo.isEmpty() || NumeroLote.isEmpty())
        return TDateTime(0.0);
    return LeerFecha(ValorSiPuede(QStringLiteral("SELECT TOP 1 ") + QStringLiteral("FechaCaducidad FROM MOVIMTO ") +
                                      QStringLiteral("WHERE CodigoArticulo = ?") + QStringLiteral(" AND NumeroLote = ?") +
                                      QStringLiteral(" AND FechaCaducidad IS NOT NULL ") +
                                      QStringLiteral(" AND FechaCaducidad <> ") + ValorASQL(AjustesSQL().TextoFechaCero()) +
                                      QStringLiteral(" ORDER BY Fecha DESC"),
                                  {CodigoArticulo, NumeroLote}));
}

// Sorted by Version and not by date, so a lot with rows of versions "A" and "B" answers "B" even
// if the last movement was of "A". An empty article or lot gives an empty text without a query.
QString TMDAlmacen::VersionLote(const QString& CodigoArticulo, const QString& NumeroLote)
{
    if (CodigoArticulo.isEmpty() || NumeroLote.isEmpty())
        return QString();
    return bd::TextoDe(ValorSiPuede(QStringLiteral("SELECT TOP 1 ") + QStringLiteral("Version FROM MOVIMTO ") +
                                        QStringLiteral("WHERE CodigoArticulo = ?") + QStringLiteral("  AND NumeroLote = ?") +
                                        QStringLiteral("  ORDER BY Version DESC"),
                                    {CodigoArticulo, NumeroLote}));
}
