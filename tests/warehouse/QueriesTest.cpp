// The warehouse queries on both backends: stock now and at a date against
// the ledger's running balances, the combined query's ledger scan, lots,
// prices and tariffs, tax rates, units, inventory valuation, article codes,
// traceability and location defaults.
#include "components/QZLQuery.h"
#include "genew/dialogs/TfGENEMLIS.h"
#include "genew/records/Ventanas.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Text.h"
#include "tests/warehouse/LedgerFixture.h"
#include "warehouse/AlmacenSQL.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableWidget>
#include <cmath>

namespace {

using namespace warehousetest;

// Fixture for the warehouse query cases. mov builds a movement, post or mover writes it to the
// ledger, and the answer of a stock function is then checked against a worked number or against
// ultimo, which reads the balance column the ledger itself stored. The cases share no rows: where
// one needs a second ledger it empties MOVIMTO first, because the balances of new rows build on
// the rows already there.
class StockQueriesTest : public LedgerTest {
protected:
    // A movement with the account and expiry the plain helper leaves out.
    int mover(const Mov& m, int cuenta = 0)
    {
        // Output argument of InsertarMovimiento. The number it receives is what the traceability
        // and account name calls take later to find the movement again.
        int n = -1;
        // The expiry goes in as the zero date, so a case that needs an expiry sets it afterwards
        // with an UPDATE on MOVIMTO.
        EXPECT_TRUE(alm->InsertarMovimiento(m.articulo, m.fecha, m.hora, m.tipo, cuenta, m.almacen, m.cantidad, m.precio,
                                            m.importe, m.documento, m.linea, m.lote, TDateTime(0.0), m.version, "",
                                            m.ubicacion, "", n, QString()));
        return n;
    }
    // Article, hour, price, amount and document keep the defaults of Mov. A case that depends on
    // the order within a day must set the hour itself.
    Mov mov(const char* tipo, double cantidad, int dia = 1, const QString& lote = {}, const QString& almacen = {},
            const QString& ubicacion = {}, const QString& version = {})
    {
        Mov m;
        m.tipo = tipo;
        m.cantidad = cantidad;
        m.fecha = Dia(dia);
        m.lote = lote;
        m.almacen = almacen;
        m.ubicacion = ubicacion;
        m.version = version;
        return m;
    }
    QString fecha(TDateTime t) { return almacen::Fecha(t); }
    // The statement was given as written (the log may add a line end).
    static bool dicho(const Registro& r, const QString& sentencia)
    {
        // The whole statement is compared, not a part of it, so quoting and inner spacing count as
        // much as the names.
        for (const QString& x : r.sentencias)
            if (x.trimmed() == sentencia)
                return true;
        return false;
    }
    // The balance column of the latest row (ledger order) matching the filter, on or before the date.
    double ultimo(const QString& columna, const QString& filtro, TDateTime hasta = TDateTime(0.0))
    {
        // Latest means date, then hour, then number, not the order of posting: a movement posted
        // last with an early date is not the latest row. The filter is glued on after the article
        // condition, so it must begin with " AND". A zero date leaves the upper limit out.
        const QString r = sql("SELECT TOP 1 " + columna + " FROM MOVIMTO WHERE CodigoArticulo = 'A'" + filtro +
                              (hasta.value() != 0 ? " AND Fecha <= " + fecha(hasta) : QString()) +
                              " ORDER BY Fecha DESC, Hora DESC, Numero DESC");
        // No matching row gives an empty text, which counts as a balance of 0, the answer expected
        // of the stock functions for something that never moved.
        return r.isEmpty() ? 0.0 : TextoANumeroPuntoDecimal(r, QString());
    }
};

// The combined query: dimensions the parameters do not control are dropped,
// the blank lot and "Todos", the inventory restart, and the types that move
// no balance in the scan.
TEST_P(StockQueriesTest, CombinedQueryFollowsTheParametersAndTheMovementDirections)
{
    articulo("A");
    parametros({"ControlAlmacenes=NO"});
    // Two warehouses hold 10 and 5. With warehouse control off, asking for W1 must still give 15,
    // not 10.
    post(mov("EC", 10, 1, "", "W1"));
    post(mov("EC", 5, 2, "", "W2"));
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A"), 15);
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "W1", "", "", ""), 15);  // the warehouse is ignored

    // The ledger is emptied before the parameters change, so that no row written without
    // warehouse, version and lot control mixes with the new ones.
    run("DELETE FROM MOVIMTO");
    parametros({"ControlAlmacenes=SI", "ControlVersion=SI", "ControlNumeroLote=SI"});
    post(mov("EC", 10, 1, "", "W1", "", "V1"));
    post(mov("EC", 4, 2, "L1", "W1", "", "V1"));
    post(mov("EDF", 7, 3, "", "W1", "", "V1"));  // defective pieces move nothing
    post(mov("EEX", 3, 3, "", "W1", "", "V1"));  // neither does work outside
    post(mov("SEX", 2, 3, "", "W1", "", "V1"));
    post(mov("SV", 1, 4, "", "W1", "", "V1"));
    // An empty lot next to a named warehouse means the rows with a blank lot: 10 in, 1 sold, 9
    // left. The 4 of L1 stay out, and so do the 7, 3 and 2 of the types that move nothing.
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "W1", "V1", "", ""), 9);
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "W1", "V1", "Todos", ""), 13);
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "W1", "V1", "L1", ""), 4);
    // at a date: the rows up to it
    EXPECT_DOUBLE_EQ(alm->StockArticuloFecha("A", "W1", "V1", "Todos", "", Dia(1)), 10);

    // two counts of one date add up; a count after an exit of the same date starts again
    run("DELETE FROM MOVIMTO");
    // Same date, different hours: the second count is moved to 11 so that the order of the two
    // does not rest on their numbers alone.
    Mov i1 = mov("I", 6, 5, "", "W1", "", "V1"), i2 = mov("I", 4, 5, "", "W1", "", "V1");
    i2.hora = Hora(11);
    post(i1);
    post(i2);
    Mov sv = mov("SV", 3, 5, "", "W1", "", "V1");
    sv.hora = Hora(12);
    post(sv);
    // 6 + 4 counted, less the 3 sold at 12, leaves 7. Had the second count replaced the first, the
    // answer would be 1.
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "W1", "V1", "", ""), 7);
    // This count comes after the sale, so it opens a new inventory: the answer is its own 2, not 7
    // + 2.
    Mov i3 = mov("I", 2, 5, "", "W1", "", "V1");
    i3.hora = Hora(13);
    post(i3);
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "W1", "V1", "", ""), 2);
    // a later inventory does not hide the stock of an earlier date
    post(mov("EC", 8, 2, "", "W1", "", "V1"));
    // Posted last but dated day 2. At day 3 the counts of day 5 are still to come, so only this
    // entry of 8 is seen.
    EXPECT_DOUBLE_EQ(alm->StockArticuloFecha("A", "W1", "V1", "", "", Dia(3)), 8);
}

// A lot at 0.00005 is nothing, with no movement, in every lot query.
TEST_P(StockQueriesTest, ALotWithinTheToleranceIsEmpty)
{
    articulo("A");
    parametros({"ControlNumeroLote=SI", "ControlAlmacenes=SI"});
    // 1.00005 in and 1 out leaves 0.00005, which is under the tolerance of 0.0001 but is not an
    // exact zero in the ledger.
    post(mov("EC", 1.00005, 1, "L1", "W1"));
    post(mov("SV", 1, 2, "L1", "W1"));
    // Starts at -1 so that the 0 checked below proves the call wrote the movement number. It is
    // set back before the dated call for the same reason.
    int n = -1;
    EXPECT_DOUBLE_EQ(alm->StockLote("A", "L1", n), 0);
    EXPECT_EQ(n, 0);
    n = -1;
    EXPECT_DOUBLE_EQ(alm->StockLoteFecha("A", "L1", Dia(9), n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "", "", "L1", ""), 0);
    EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "W1", "", "L1", ""), 0);
    // The edge itself still counts as empty, on the negative side too; 0.00011 is just past it.
    EXPECT_TRUE(alm->ElLoteEstaACero(-0.0001));
    EXPECT_FALSE(alm->ElLoteEstaACero(0.00011));
}

// Random ledgers posted out of order: each stock function answers the
// balance of the latest row, the undated combined query agrees, dated
// queries answer the balance at their date, and the scan of a combination
// sums the moves of its rows.
TEST_P(StockQueriesTest, FunctionsAndQueriesAgreeWithTheLedger)
{
    articulo("A");
    parametros({"ControlAlmacenes=SI", "ControlVersion=SI", "ControlNumeroLote=SI", "ControlUbicaciones=SI"});
    // There is no count ("I") among the types, so the plain sum of moves used further down is a
    // valid check. EDF, EEX and SEX are in on purpose, as rows that must leave the balances alone.
    const char* tipos[] = {"EC", "EI", "EOF", "ET", "EDE", "EDV", "R", "SV", "SI", "SOF", "ST", "SDF", "SDC", "EDF", "EEX", "SEX"};
    // The lot with an apostrophe breaks any statement that does not quote its values, and the
    // empty one brings in the blank lot.
    const QStringList almacenes = {"W1", "W2"}, lotes = {"L1", "L'2", ""}, versiones = {"V1", "V2"}, ubicaciones = {"U1", "U2"};
    // A fixed seed, so a failing ledger comes back when the same build runs again.
    QRandomGenerator rnd(29);
    for (int ronda = 0; ronda < 2; ++ronda) {
        run("DELETE FROM MOVIMTO");
        for (int i = 0; i < 40; ++i) {
            // Quantities run from 1 to 9 and days from 1 to 8. With 40 rows in random order, many
            // are dated before rows already written, so the balances of later rows must be brought
            // up to date by the posting.
            Mov m = mov(tipos[rnd.bounded(16)], 1 + rnd.bounded(9), 1 + rnd.bounded(8), lotes[rnd.bounded(3)],
                        almacenes[rnd.bounded(2)], ubicaciones[rnd.bounded(2)], versiones[rnd.bounded(2)]);
            // Only four hours, 8 to 11, so rows can share date and hour and the movement number
            // has to decide which is the latest.
            m.hora = Hora(8 + rnd.bounded(4));
            m.precio = 2;
            m.importe = 2 * m.cantidad;
            post(m);
        }
        auto lit = [](const QString& t) { return QuotedStr(t); };
        EXPECT_DOUBLE_EQ(alm->StockArticulo("A"), ultimo("StockArticulo", ""));
        // Four empty arguments mean the whole article, not its blank lot, blank version and so on.
        EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "", "", "", ""), ultimo("StockArticulo", ""));
        for (const QString& w : almacenes) {
            const QString f = " AND CodigoAlmacen = " + lit(w);
            EXPECT_DOUBLE_EQ(alm->StockAlmacen("A", w), ultimo("StockAlmacen", f)) << s(w);
            EXPECT_DOUBLE_EQ(alm->StockArticulo("A", w, "", "Todos", "Todas"), ultimo("StockAlmacen", f));
        }
        for (const QString& l : lotes) {
            // The blank lot is read from the ledger as an empty text, but the combined query is
            // asked for it by the name "En Blanco".
            const QString f = " AND NumeroLote = " + lit(l);
            const double esperado = ultimo("StockLote", f);
            EXPECT_DOUBLE_EQ(alm->StockLote("A", l), esperado) << s(l);
            EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "", "", l.isEmpty() ? "En Blanco" : l, "Todas"), esperado);
        }
        for (const QString& v : versiones) {
            const QString f = " AND Version = " + lit(v);
            EXPECT_DOUBLE_EQ(alm->StockVersion("A", v), ultimo("StockVersion", f));
            EXPECT_DOUBLE_EQ(alm->StockArticulo("A", "", v, "Todos", "Todas"), ultimo("StockVersion", f));
        }
        for (const QString& u : ubicaciones)
            EXPECT_DOUBLE_EQ(alm->StockUbicacion("A", u), ultimo("StockUbicacion", " AND Ubicacion = " + lit(u)));
        // Asks at days 0, 3, 6 and 9. Day 9 lies after every row, so it must give the final
        // balance.
        for (int d = 0; d <= 9; d += 3) {
            // Day 0 stands for 28 February, before the first possible row. Each function must then
            // answer 0, as ultimo does when it finds no row.
            const TDateTime dia = d == 0 ? Dia(28, 2) : Dia(d);
            EXPECT_DOUBLE_EQ(alm->StockArticuloFecha("A", dia), ultimo("StockArticulo", "", dia)) << d;
            EXPECT_DOUBLE_EQ(alm->StockAlmacenFecha("A", "W2", dia), ultimo("StockAlmacen", " AND CodigoAlmacen = 'W2'", dia));
            EXPECT_DOUBLE_EQ(alm->StockVersionFecha("A", "V1", dia), ultimo("StockVersion", " AND Version = 'V1'", dia));
            EXPECT_DOUBLE_EQ(alm->StockUbicacionFecha("A", "U2", dia), ultimo("StockUbicacion", " AND Ubicacion = 'U2'", dia));
            int n = -1;
            const double lote = alm->StockLoteFecha("A", "L1", dia, n);
            EXPECT_DOUBLE_EQ(lote, ultimo("StockLote", " AND NumeroLote = 'L1'", dia));
            // The movement number is 0 exactly when the lot is empty. A caller can take a non-zero
            // number as the sign that there is stock behind it.
            EXPECT_EQ(n == 0, lote == 0);
            // a combination has no balance column: the moves of its rows
            double suma = 0;
            // Neither version nor location is filtered here: the call checked below passes an
            // empty version and "Todas", and must take in the rows of V1 and V2 alike.
            const QString filas = sql("SELECT TipoMovimiento, Cantidad FROM MOVIMTO WHERE CodigoArticulo = 'A' AND "
                                      "CodigoAlmacen = 'W1' AND NumeroLote = 'L1' AND Fecha <= " + fecha(dia));
            for (const QString& fila : filas.split("\r\n", Qt::SkipEmptyParts)) {
                const QString t = fila.section('|', 0, 0);
                const double q = TextoANumeroPuntoDecimal(fila.section('|', 1, 1), QString());
                // These types keep their quantity in the row but change no balance, so adding them
                // would make the expected sum wrong.
                if (t == "EDF" || t == "EEX" || t == "SEX")
                    continue;
                // The quantity is stored without a sign; the type alone says whether it comes in
                // or goes out.
                suma += EsTipoMovimientoEntrada(t) ? q : -q;
            }
            // Sums are compared with a small margin because the query and this loop may add the
            // moves in a different order.
            EXPECT_NEAR(alm->StockArticuloFecha("A", "W1", "", "L1", "Todas", dia), suma, 1e-9) << d;
        }
    }
}

// The consignment stock of one version is what the consignment warehouses'
// moves of that version leave since the last count in each of them: every
// count row of that day replaces what came before.
TEST_P(StockQueriesTest, ConsignmentStockOfOneVersionStartsAgainAtACount)
{
    articulo("A");
    parametros({"ControlAlmacenes=SI", "ControlVersion=SI"});
    // Consignment warehouses are those named by a supplier. The third supplier has a blank one,
    // which must not bring in other stock.
    run("INSERT INTO PROVEEDR (Codigo, CodigoAlmacenConsignacion) VALUES (1, 'CONS')");
    run("INSERT INTO PROVEEDR (Codigo, CodigoAlmacenConsignacion) VALUES (2, 'CON2')");
    run("INSERT INTO PROVEEDR (Codigo, CodigoAlmacenConsignacion) VALUES (3, '')");
    // The hour defaults to 10 and only the rows that must fall before or after the count of the
    // same day give another.
    auto en = [&](const char* tipo, double q, int dia, const char* almacen, const char* version, int hora = 10) {
        Mov m = mov(tipo, q, dia, {}, almacen, {}, version);
        m.hora = Hora(hora);
        post(m);
    };
    en("EC", 10, 1, "CONS", "V1");
    en("SV", 3, 2, "CONS", "V1");
    en("SV", 2, 3, "CONS", "V1", 8);  // the same day, before the count: the count replaces it
    en("I", 4, 3, "CONS", "V1");
    en("I", 1, 3, "CONS", "V1", 11);  // a second count row of the day adds up
    en("SV", 1, 4, "CONS", "V1");
    en("EC", 6, 1, "CONS", "V2");
    en("EC", 5, 2, "CON2", "V1");
    en("I", 9, 1, "CON2", "V2");      // a count of another version changes nothing here
    en("EC", 2, 1, "01", "V1");       // not a consignment warehouse
    // In CONS the entry of 10 and the sales of 3 and 2 lie before the counts of day 3 and drop
    // out: 4 + 1 counted, less 1 sold, is 4. CON2 adds its 5, and the 2 in warehouse 01 are left
    // out, which makes 9.
    EXPECT_DOUBLE_EQ(alm->StockConsignacion("A", "V1"), (4 + 1 - 1) + 5);
    // The count of V1 in CONS does not touch the 6 of V2 there, and CON2 adds the 9 it counted:
    // 15.
    EXPECT_DOUBLE_EQ(alm->StockConsignacion("A", "V2"), 6 + 9);
    EXPECT_DOUBLE_EQ(alm->StockConsignacion("A", "V3"), 0);
    // without a count it is the plain sum of the moves
    en("EC", 7, 5, "CON2", "V3");
    // 7 in and 2 out leaves 5. The count of V2 in the same warehouse does not start V3 again.
    en("SV", 2, 6, "CON2", "V3");
    EXPECT_DOUBLE_EQ(alm->StockConsignacion("A", "V3"), 5);
}

// The function calls, and statements that must run on both backends as built.
TEST_P(StockQueriesTest, StatementsRunAsBuilt)
{
    articulo("A");
    parametros({"ControlNumeroLote=SI", "ControlUbicaciones=SI"});
    // Notes the statements run from here on, so it has to exist before the calls it is to witness.
    Registro r;
    alm->StockLote("A", "L'1");
    alm->StockConsignacion("A", "Todas");
    // The apostrophe of the lot must arrive doubled in the statement, or the literal would end
    // after the L.
    EXPECT_TRUE(dicho(r, "SELECT dbo.fnKessar_StockLote('A','L''1')")) << s(r.sentencias.join("\n"));
    EXPECT_TRUE(dicho(r, "SELECT dbo.fnKessar_StockConsignacion('A','Todas')"));

    // UbicacionLote: a lot still in a named location, else the last entry that left the lot positive
    post(mov("EC", 4, 1, "N", "", "U3"));
    // Receives the number of the movement the location was taken from, so the checks can tell
    // which row decided.
    int n = 0;
    EXPECT_EQ(s(alm->UbicacionLote("A", "N", n)), "U3");
    EXPECT_GT(n, 0);
    // Lot M goes to -5 and back to 0 in U1, then gets 2 without a location. No named location
    // holds it any more, so the last entry decides, and that one has a blank location.
    post(mov("SI", 5, 1, "M", "", "U1"));
    post(mov("EC", 5, 2, "M", "", "U1"));
    const int sinUbicacion = post(mov("EC", 2, 3, "M"));
    EXPECT_EQ(s(alm->UbicacionLote("A", "M", n)), "");
    EXPECT_EQ(n, sinUbicacion);

    // the expiry of the newest movement that carries a real one
    run("UPDATE MOVIMTO SET FechaCaducidad = " + fecha(Dia(1, 9)) + " WHERE NumeroLote = 'M' AND Cantidad = 5");
    // The newest row of M gets the zero date, which stands for no expiry. The lookup must pass
    // over it and go back to 1 September.
    run("UPDATE MOVIMTO SET FechaCaducidad = " + fecha(TDateTime(0.0)) + " WHERE NumeroLote = 'M' AND Cantidad = 2");
    EXPECT_EQ(alm->FechaCaducidadLote("A", "M").value(), Dia(1, 9).value());
    EXPECT_EQ(alm->FechaCaducidadLote("A", "X").value(), 0);

    // the lot movements a window lists: the latest row of every lot in stock
    const QString sentencia = alm->SentenciaSQLMovLote("A", "");
    EXPECT_TRUE(sentencia.contains("SELECT CAST(MAX(Fecha) AS DATETIME)"));
    EXPECT_EQ(s(sql(sentencia).section('|', 2, 2)), "M");
    EXPECT_EQ(sql(sentencia).split("\r\n").size(), 2);
    TQZLQuery q(&form());
    alm->CargarDatosMovLote(&q, "A", "HastaFecha=31/12/2026");  // no first date: every date up to the last
    ASSERT_TRUE(q.Active()) << s(user().log.join("\n"));
    EXPECT_TRUE(user().log.isEmpty()) << s(user().log.join("\n"));
    EXPECT_EQ(q.RecordCount(), 2);
    // Both lots moved on that day, N with an entry of 4 and M with an exit of 5, yet a single row
    // is expected.
    alm->CargarDatosMovLote(&q, "A", "HastaFecha=01/03/2026\r\nDesdeFecha=01/03/2026");
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(s(alm->VersionLote("A", "M")), "");
    EXPECT_EQ(alm->FechaUltimoMovimiento("A").value(), Dia(3).value());
}

// The stock alert: the three modes, the limits of the article, silent mode collects.
TEST_P(StockQueriesTest, StockAlertUsesTheArticleLimitsAndCollectsWhenSilent)
{
    articulo("A", ", StockMinimo, PuntoPedido", ", 5, 8");
    parametros({"ControlAlmacenes=SI", "AlertaStockArticulo=Bajo Minimo"});
    // A minimum of 100 for this warehouse acts as a decoy: if the alert read it in place of the
    // article's 5, the first check below would warn.
    run("INSERT INTO ALMACEN (CodigoArticulo, CodigoAlmacen, StockMinimo) VALUES ('A', 'W1', 100)");
    post(mov("EC", 10, 1, "", "W1"));
    // Messages are counted from here, so that anything shown earlier does not disturb the
    // comparison.
    const size_t antes = user().messages.size();
    alm->ComprobacionAlertaStockArticulo("A", "W1", "", "", "", 4);  // 6 left: not below the article's 5
    EXPECT_EQ(user().messages.size(), antes);
    // With this value the alerts are added to MensajeProceso and no message is shown, which the
    // unchanged count confirms at the end.
    form().GradoSilencioProceso = "Silenciosa";
    form().MensajeProceso.clear();
    // 10 less 6 leaves 4, below the minimum of 5.
    alm->ComprobacionAlertaStockArticulo("A", "W1", "", "", "", 6);
    parametros({"ControlAlmacenes=SI", "AlertaStockArticulo=Punto Pedido"});
    // 10 less 3 leaves 7, above the minimum but below the reorder point of 8, so only the "Punto
    // Pedido" mode can warn.
    alm->ComprobacionAlertaStockArticulo("A", "W1", "", "", "", 3);
    parametros({"ControlAlmacenes=SI", "AlertaStockArticulo=Sin Stock"});
    // 10 less 11 leaves -1, which counts as out of stock.
    alm->ComprobacionAlertaStockArticulo("A", "W1", "", "", "", 11);
    form().GradoSilencioProceso.clear();
    EXPECT_EQ(user().messages.size(), antes);
    // The three alerts are joined in the order they arose, each one with its line break in front,
    // so the text begins with one.
    EXPECT_EQ(s(form().MensajeProceso), "\r\nAlerta: Artículo A bajo stock mínimo\r\nAlerta: Artículo A bajo punto de pedido"
                                         "\r\nAlerta: Artículo A sin stock");
}

// ------------------------------------------------------------------ prices

TEST_P(StockQueriesTest, LastPurchasePriceFollowsItsLookupOrder)
{
    articulo("A", ", PrecioCompra", ", 7");
    // Nothing has been bought yet, so the price on the article's own record is the answer.
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", ""), 7);
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", TDateTime(0.0), 3, ""), 7);
    // The sources carry different prices so that each answer shows where it came from: 100 gross
    // and 90 net on the receipt line, 95 on the movement, 7 on the article.
    run("INSERT INTO ENTRADA (NumeroRegistro, Cambio, NumeroAlbaran, CodigoProveedor) VALUES (5, 1, 'ALB9', 3)");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, Precio, Dto1, Dto2, Dto3, Cantidad, Cantidad2) VALUES (5, 1, 100, "
        "10, 0, 0, 1, 0)");
    Mov ec = mov("EC", 1, 2);
    ec.precio = 95;
    ec.documento = 5;
    ec.linea = 1;
    // Posted through mover because the supplier's number has to be on the row; the lookup by
    // supplier depends on it.
    mover(ec, 3);
    // The receipt line wins over the movement's 95: 100 less its discount of 10 % is 90. With
    // "PrecioBruto" the discount is left out.
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", ""), 90);
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", "PrecioBruto"), 100);
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", TDateTime(0.0), 4, ""), 7);  // no purchase from supplier 4
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", Dia(1), ""), 7);             // none by that date
    EXPECT_EQ(alm->UltimoDocumentoEntrada("A"), 5);
    ec.fecha = Dia(3);
    ec.linea = 2;  // a receipt line that is not there keeps the movement's price
    mover(ec, 3);
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", ""), 95);
    ec.fecha = Dia(4);
    // The latest purchase has a price of 0, and its receipt line is still the missing number 2.
    // The 0 is a valid answer: the lookup goes back neither to the 95 of the day before nor to the
    // article's 7.
    ec.precio = 0;
    mover(ec, 3);
    EXPECT_DOUBLE_EQ(alm->UltimoPrecioCompra("A", ""), 0);
}

// The unit cost is the sum of materials, own operations, outside operations and margin lines, with
// the first three also handed back one by one. Each part here has a different value, so a mix-up
// between the output arguments shows.
TEST_P(StockQueriesTest, UnitCostOfACostedDocument)
{
    // Two material lines, 3 + 4, give 7. They are amounts for one unit already, so they are not
    // divided by the lot.
    run("INSERT INTO COMPOAUX (NumeroDocumento, Linea, Importe) VALUES ('D1', 1, 3)");
    run("INSERT INTO COMPOAUX (NumeroDocumento, Linea, Importe) VALUES ('D1', 2, 4)");
    // Preparation is spread over this lot of 10, not over the 3 passed in the call: 20 an hour for
    // 0.5 hours is 10, and 10 / 10 gives 1 for each unit.
    run("INSERT INTO RUTAAUX (NumeroDocumento, CantidadLote) VALUES ('D1', 10)");
    // pieces per hour without an execution time: only its preparation
    run("INSERT INTO OPERAUX (NumeroDocumento, CodigoArticulo, CodigoRuta, NumeroSecuencia, TipoOperacion, Precio, "
        "PorcentajeMargen, TiempoPreparacionPrev, TiempoEjecucionPrev, UnidadTiempo) VALUES ('D1', 'A', '', 10, "
        "'Interna', 20, 0, 0.5, 0, 'P/Hora')");
    // An outside operation takes its price with the margin added: 5 plus 100 % is 10.
    run("INSERT INTO OPERAUX (NumeroDocumento, CodigoArticulo, CodigoRuta, NumeroSecuencia, TipoOperacion, Precio, "
        "PorcentajeMargen, TiempoPreparacionPrev, TiempoEjecucionPrev, UnidadTiempo) VALUES ('D1', 'A', '', 20, "
        "'Externa', 5, 100, 0, 0, '')");
    run("INSERT INTO MARGNAUX (NumeroDocumento, Linea, Resultado) VALUES ('D1', 1, 2)");
    double m = -1, i = -1, e = -1;
    // 7 + 1 + 10 makes 18, and the margin line of 2 brings it to 20. The margin has no output
    // argument of its own, so it shows only in the total.
    EXPECT_DOUBLE_EQ(alm->PrecioCostoUnitario("D1", 3, m, i, e), 20);
    EXPECT_DOUBLE_EQ(m, 7);
    EXPECT_DOUBLE_EQ(i, 1);
    EXPECT_DOUBLE_EQ(e, 10);
}

// Tariffs recalculated from the cost, rounded to their step; the proposal of
// the tariffs marked "I" goes to the list window and comes back written.
TEST_P(StockQueriesTest, TariffRecalculationAndProposal)
{
    // 10.026 falls between two steps of 0.05 and has a third decimal, so a rounded price can be
    // told from an untouched one.
    articulo("R", ", PrecioStandard, TipoIVA", ", 10.026, 0");
    run("INSERT INTO TARIFA (CodigoArticulo, NumeroTarifa, Precio, PorcentajeMargen, RecalculoTarifaAuto, RedondeoA) "
        "VALUES ('R', 1, 1, 0, 'SI', 0.05)");
    run("INSERT INTO TARIFA (CodigoArticulo, NumeroTarifa, Precio, PorcentajeMargen, RecalculoTarifaAuto, RedondeoA) "
        "VALUES ('R', 2, 1, 0, 'SI', 0)");
    run("INSERT INTO TARIFA (CodigoArticulo, NumeroTarifa, Precio, PorcentajeMargen, RecalculoTarifaAuto, RedondeoA) "
        "VALUES ('R', 3, 5, 10, 'I', 0.05)");
    // Without a price type there is no cost to start from, so tariff 1 must keep its price of 1.
    parametros({"RecalculoTarifaAuto=SI", "TipoPrecioRecalculoTarifa="});
    alm->RecalculaTarifaAuto("R");
    EXPECT_EQ(s(sql("SELECT Precio FROM TARIFA WHERE NumeroTarifa = 1")), "1");

    parametros({"RecalculoTarifaAuto=SI", "TipoPrecioRecalculoTarifa=Precio Standard"});
    // The answer is queued before the call, because the window opens and closes inside
    // RecalculaTarifaAuto.
    user().dialog([&](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        TQZLTable* t = w.Temporal;
        EXPECT_EQ(s(w.windowTitle()), "Nuevas Tarifas Propuestas");
        EXPECT_TRUE(t->FieldByName("PrecioTarifa")->ReadOnly());
        EXPECT_FALSE(t->FieldByName("PorcentajeMargen")->ReadOnly());
        // The window works out the new price from this rule when the margin is edited. The number
        // after the # is the rounding step of the tariff.
        EXPECT_TRUE(w.ListaReglasCalculo.join(";").contains("PrecioNuevo->((PrecioCompra*(1-(Descuento/100))*(1+("
                                                             "PorcentajeMargen/100))))*(1+(IVA/100))#0.05"))
            << s(w.ListaReglasCalculo.join(";"));
        t->First();
        // 10.026 plus 10 % is 11.0286, which becomes 11.05 at a step of 0.05. The figures are
        // compared as text, with a decimal comma.
        const char* columnas[][2] = {{"NumeroTarifa", "3"}, {"PrecioCompra", "10,026"}, {"Descuento", "0"},
                                     {"PrecioTarifa", "5"}, {"IVA", "0"}, {"PorcentajeMargen", "10"}, {"PrecioNuevo", "11,05"}};
        for (const auto& c : columnas)
            EXPECT_EQ(s(t->FieldByName(c[0])->AsString()), c[1]) << c[0];
        // Writes what a user would leave behind: a margin of 20 % gives 12.0312, and 12.05 after
        // rounding. The row must be posted before the window closes, or the change would not be in
        // the table that is read back.
        t->Edit();
        t->FieldByName("PorcentajeMargen")->SetAsFloat(20);
        t->FieldByName("PrecioNuevo")->SetAsFloat(12.05);
        t->Post();
        return 1;
    });
    alm->RecalculaTarifaAuto("R");
    // Tariff 1 is rounded from 10.026 to 10.05, tariff 2 has a step of 0 and keeps all its
    // decimals, and tariff 3 takes the price and margin from the window.
    EXPECT_EQ(s(sql("SELECT NumeroTarifa, Precio, PorcentajeMargen FROM TARIFA WHERE CodigoArticulo = 'R' ORDER BY "
                    "NumeroTarifa")),
              "1|10,05|0\r\n2|10,026|0\r\n3|12,05|20");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// ------------------------------------------------------------- tax rates

TEST_P(StockQueriesTest, TaxRatesByModalityAndArticleType)
{
    // The position in each table is the tax type. All the rates but the zeros at the start differ,
    // so a result points to a single type.
    const double iva[] = {0, 4, 10, 21, 5, 7}, rgo[] = {0, 0.5, 1.4, 5.2, 0.6, 0.8};
    for (int t = 0; t < 6; ++t) {
        m().PorcentajeIVA[t] = iva[t];
        m().PorcentajeRgo[t] = rgo[t];
    }
    // T has type 3 (21 %, surcharge 5.2) and alternative type 4 (5 %). X has type 9, outside the
    // six positions, for the check on bad data.
    articulo("T", ", TipoIVA, TipoIVAAlternativo", ", 3, 4");
    articulo("X", ", TipoIVA, TipoIVAAlternativo", ", 9, 4");
    run("INSERT INTO CLIENTE (Codigo, ModalidadIVA) VALUES (1, 'Normal+Rgo')");
    run("INSERT INTO CLIENTE (Codigo, ModalidadIVA) VALUES (2, 'IVA Incluido')");
    run("INSERT INTO PROVEEDR (Codigo, ModalidadIVA) VALUES (3, 'Normal')");
    struct Caso {
        const char* nombre;
        std::function<double()> calculo;
        double esperado;
    };
    // The series, when given, is put before the customer's own modality: customer 2 has the tax
    // included and gets 0, but with "IVA Incluido" as the series the rate of 21 comes back.
    // "S/Cuenta" hands the choice back to the customer. In the alternative series the surcharge is
    // 0, although type 4 has 0.6 in the table.
    const Caso casos[] = {
        {"sale, customer Normal+Rgo", [&] { return alm->PorcentajeIVAVenta(1, "T", ""); }, 21},
        {"surcharge, customer Normal+Rgo", [&] { return alm->PorcentajeRgoVenta(1, "T", ""); }, 5.2},
        {"series Alternativo", [&] { return alm->PorcentajeIVAVenta(1, "T", "Alternativo"); }, 5},
        {"series Alternativo, no surcharge", [&] { return alm->PorcentajeRgoVenta(1, "T", "Alternativo"); }, 0},
        {"series S/Cuenta is the customer's", [&] { return alm->PorcentajeIVAVenta(1, "T", "S/Cuenta"); }, 21},
        {"customer IVA Incluido", [&] { return alm->PorcentajeIVAVenta(2, "T", ""); }, 0},
        {"series IVA Incluido", [&] { return alm->PorcentajeIVAVenta(2, "T", "IVA Incluido"); }, 21},
        {"missing article: type 1", [&] { return alm->PorcentajeIVAVenta(1, "NADA", ""); }, 4},
        {"missing customer", [&] { return alm->PorcentajeIVAVenta(9, "T", ""); }, 0},
        {"outsourced operation: type 1", [&] { return alm->PorcentajeIVACompra(3, "OF:7/20", ""); }, 4},
        {"purchase of a known article", [&] { return alm->PorcentajeIVACompra(3, "T", ""); }, 21},
        {"purchase surcharge, series Normal+Rgo", [&] { return alm->PorcentajeRgoCompra(3, "T", "Normal+Rgo"); }, 0.5},
        {"purchase surcharge, supplier Normal", [&] { return alm->PorcentajeRgoCompra(3, "T", ""); }, 0},
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(c.calculo(), c.esperado) << c.nombre;
    // a type outside the table is a data error: 0 % and a warning, not a crash
    user().answer("A", "");
    // The answer queued just before is for the warning this call shows. Without it the message
    // would have no reply in the script.
    EXPECT_DOUBLE_EQ(alm->PorcentajeIVAVenta(1, "X", ""), 0);
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "¡El tipo de IVA 9 del artículo X no es válido! Se toma el 0 %.");
    EXPECT_EQ(s(alm->TipoComisionVenta("T")), "Porcentaje");

    run("DELETE FROM MONEDA WHERE Codigo = 77");
    // The number of decimals comes from the currency, so the rounding below depends on this row.
    run("INSERT INTO MONEDA (Codigo, Decimales) VALUES (77, 2)");
    // 3 x 3.335 is 10.005, rounded up to 10.01.
    EXPECT_DOUBLE_EQ(alm->CalculaImporteLinea(3, 3.335, 0, 0, 0, 77), 10.01);
    // The amount is rounded before the discount and again after it: 10.01 less 10 % is 9.009, so
    // 9.01. Taking the discount from the unrounded 10.005 would give 9.0045 and end at 9.00.
    EXPECT_DOUBLE_EQ(alm->CalculaImporteLinea(3, 3.335, 10, 0, 0, 77), 9.01);
    // A method named in this list, between colons, no longer gives its built-in result: the call
    // that just answered 9.01 now answers 0.
    alm->ListaMetodosExtendidos = ":CalculaImporteLinea:";
    EXPECT_DOUBLE_EQ(alm->CalculaImporteLinea(3, 3.335, 10, 0, 0, 77), 0);
}

// -------------------------------------------------------------------- lots

TEST_P(StockQueriesTest, LotProposalsByExpiry)
{
    articulo("A");
    parametros({"ControlNumeroLote=SI"});
    post(mov("EC", 6, 1, "A"));
    post(mov("EC", 7, 2, "B"));
    // The expiry is put straight into the ledger, since the posting helper has no field for it. A
    // expires before B and must be offered first.
    run("UPDATE MOVIMTO SET FechaCaducidad = " + fecha(Dia(1, 6)) + " WHERE NumeroLote = 'A'");
    run("UPDATE MOVIMTO SET FechaCaducidad = " + fecha(Dia(1, 7)) + " WHERE NumeroLote = 'B'");
    // Lots are used up in order of expiry: all 6 of A, then 4 of the 7 in B to reach 10.
    EXPECT_EQ(s(alm->ListaNumerosLote("", "A", "", 10, "Medida")), "A;6;01/06/2026;;\r\nB;4;01/07/2026;;");
    // The stock covers 13 of the 15. The missing 2 come as a last line without a lot, so the
    // quantities still add up to what was asked for.
    EXPECT_EQ(s(alm->ListaNumerosLote("", "A", "", 15, "Medida")), "A;6;01/06/2026;;\r\nB;7;01/07/2026;;\r\n;2;;");
    // A quantity of 0 sets no limit and lists each lot with its full stock.
    EXPECT_EQ(s(alm->ListaNumerosLote("", "A", "", 0, "Medida")), "A;6;01/06/2026;;\r\nB;7;01/07/2026;;");
    // a default lot first, and once
    EXPECT_EQ(s(alm->ListaNumerosLote("", "A", "B", 10, "Medida")), "B;7;;;\r\nA;3;01/06/2026;;");
    // a lot reserved by an open order is offered only for sales
    run("INSERT INTO ORDEN (Numero, Situacion, NumerosLoteReservados) VALUES (1, 'Abierta', 'X;Y A;A')");
    EXPECT_TRUE(alm->EsLoteReservado("A", "A"));
    // Lot A is in stock but held by the open order, so for a purchase only B is listed.
    EXPECT_EQ(s(alm->ListaNumerosLote("", "A", "", 0, "Compra")), "B;7;01/07/2026;;");
    EXPECT_EQ(s(alm->ListaNumerosLote("", "A", "", 0, "Venta")), "A;6;01/06/2026;;\r\nB;7;01/07/2026;;");
    // a reserved default lot is not taken as a default (no expiry), only from the stock
    EXPECT_EQ(s(alm->ListaNumerosLote("", "A", "A", 0, "Venta")), "A;6;01/06/2026;;\r\nB;7;01/07/2026;;");
    // Only an open order holds its lots; closing it frees them although the list on the order is
    // unchanged.
    run("UPDATE ORDEN SET Situacion = 'Cerrada'");
    EXPECT_FALSE(alm->EsLoteReservado("A", "A"));

    // a lot last moved before the last inventory no longer exists
    EXPECT_TRUE(alm->ExisteNumeroLote("A", "A"));
    // The count of day 3 names only B. A last moved on day 1, before it, so A is taken as gone
    // even though no exit was ever posted for it.
    post(mov("I", 7, 3, "B"));
    EXPECT_FALSE(alm->ExisteNumeroLote("A", "A"));
    EXPECT_TRUE(alm->ExisteNumeroLote("A", "B"));
}

TEST_P(StockQueriesTest, VersionsRoutesAndLotRounding)
{
    // The other versions are a list separated by spaces. It is merged with the article's own V2
    // and sorted without regard to case, and v2 drops out as a repeat of V2.
    run("INSERT INTO ARTICULO (Codigo, Version, OtrasVersiones) VALUES ('A', 'V2', 'v1 V3 v2')");
    EXPECT_EQ(s(alm->ListaVersiones("A")), "v1\r\nV2\r\nV3\r\n");
    EXPECT_TRUE(alm->ExisteVersion("A", "v3"));
    EXPECT_FALSE(alm->ExisteVersion("A", "V4"));
    EXPECT_EQ(s(alm->VersionActual("A")), "V2");
    // R2 belongs to V2 and is in force; R1 belongs to V1 and is discontinued. The lookups below
    // differ in whether they accept the second one.
    run("INSERT INTO RUTA (CodigoArticulo, CodigoRuta, Version, Situacion) VALUES ('A', 'R2', 'V2', 'En Vigor')");
    run("INSERT INTO RUTA (CodigoArticulo, CodigoRuta, Version, Situacion) VALUES ('A', 'R1', 'V1', 'Discontinuada')");
    EXPECT_EQ(s(alm->VersionARuta("A", "V2", "")), "R2");
    EXPECT_EQ(s(alm->VersionARuta("A", "V1", "")), "R2");  // the lowest route in force
    // The option must be spelled exactly like this. With it the discontinued R1 is found as the
    // route of V1.
    EXPECT_EQ(s(alm->VersionARuta("A", "V1", "IncluirDisconinuadas")), "R1");
    // With this option an unknown version gives the word "null" and not the route in force, so the
    // caller can tell that there was no match.
    EXPECT_EQ(s(alm->VersionARuta("A", "V9", "GetRutaNula")), "null");
    EXPECT_EQ(s(alm->RutaAVersion("A", "R1")), "V1");
    // Each row holds the minimum, the step, the quantity wanted and the lot expected. Steps are
    // counted from the minimum: with 30 and 50, a need of 31 gives 30 + 50 = 80, not 50 or 100,
    // while 20 stays at 30. A step of 0 means no rounding, so 7 stays 7.
    const double casos[][4] = {{0, 0, 7, 7}, {0, 50, 120, 150}, {0, 50, 100, 100}, {30, 50, 31, 80}, {30, 0, 12, 30}, {30, 50, 20, 30}};
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(alm->CalcularLoteOptimo(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}

// ------------------------------------------------------------------- units

TEST_P(StockQueriesTest, UnitConversionAndQuantityTexts)
{
    articulo("U", ", FactorConversionCompra, UnidadMedida, UnidadAlternativaCompra", ", 12, 'ud', 'caja'");
    // A factor of 0 must leave the quantity as it is in both directions; dividing by it would give
    // no usable number.
    articulo("Z", ", FactorConversionCompra", ", 0");
    // An outsourced operation has no article record. Its code "OF:7/20" leads to order 7, sequence
    // 20, and the factor is read from there.
    run("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, FactorConversionCompra) VALUES (7, 20, 2.5)");
    EXPECT_DOUBLE_EQ(alm->ConvertirCantidad(24, "U", "MedidaACompra"), 2);
    EXPECT_DOUBLE_EQ(alm->ConvertirCantidad(2, "U", "CompraAMedida"), 24);
    EXPECT_DOUBLE_EQ(alm->ConvertirCantidad(24, "Z", "MedidaACompra"), 24);
    EXPECT_DOUBLE_EQ(alm->ConvertirCantidad(24, "Z", "CompraAMedida"), 24);
    // For an operation the factor works the other way round from an article, and the result is a
    // whole number: 3 x 2.5 = 7.5 gives 8, and back 3 / 2.5 = 1.2 gives 1.
    EXPECT_DOUBLE_EQ(alm->ConvertirCantidad(3, "OF:7/20", "MedidaACompra"), 8);
    EXPECT_DOUBLE_EQ(alm->ConvertirCantidad(3, "OF:7/20", "CompraAMedida"), 1);
    EXPECT_TRUE(alm->TieneUnidadAlternativa("OF:7/20", "Compra"));
    EXPECT_FALSE(alm->TieneUnidadAlternativa("U", "Compra"));  // purchase quantities are not kept in it
    EXPECT_TRUE(alm->TieneTarifasEnUnidadAlternativa("U", "Compra"));
    QString medida, compra, venta;
    // U has no alternative unit for sales, so the third text comes back empty.
    alm->TextosUnidades("U", medida, compra, venta);
    EXPECT_EQ(s(medida + "/" + compra + "/" + venta), "ud/caja/");
    EXPECT_EQ(s(alm->TextoCantidad("U", 0, "Medida")), "0  ud");
    // A purchase text for U is also shown in "ud", in line with the check above that its
    // quantities are not kept in the alternative unit.
    EXPECT_EQ(s(alm->TextoCantidad("U", 0, "Compra")), "0  ud");
    EXPECT_EQ(s(alm->TextoCantidad("U", 0, "Otro")), "");
}

// --------------------------------------------------------------- inventory

TEST_P(StockQueriesTest, InventoryValuationAndDates)
{
    articulo("A", ", PrecioStandard", ", 2");
    parametros({"ControlNumeroLote=SI"});
    run("INSERT INTO TARIFA (CodigoArticulo, NumeroTarifa, Precio) VALUES ('A', 2, 3.5)");
    post(mov("EC", 4, 1));
    Mov i1 = mov("I", 4, 5), i2 = mov("I", 0, 5);
    // The count at 8:00 is posted after the one at 10:30, so the hour expected below can only come
    // from comparing hours, not from the order of posting.
    i1.hora = Hora(10, 30);
    i2.hora = Hora(8);
    post(i1);
    post(i2);
    // Looks forward from the given date: from day 2 the first count is on day 5, and from day 6
    // there is none, which is answered with the zero date.
    EXPECT_EQ(alm->FechaPrimerInventario("A", Dia(2)).value(), Dia(5).value());
    EXPECT_EQ(alm->FechaPrimerInventario("A", Dia(6)).value(), 0);
    EXPECT_EQ(alm->HoraInventario("A", Dia(5)).value(), Hora(8).value());
    struct Caso {
        const char* tipo;
        double precio;
    };
    // The number after "PrecioTarifa" picks the tariff, so tariff 2 gives 3.5 and a value of 4 x
    // 3.5 = 14. An unknown price type values the stock at 0 but still reports its quantity.
    const Caso casos[] = {{"PrecioTarifa 2", 3.5}, {"PrecioStandard", 2}, {"PrecioTarifa 2;1", 0}, {"Otro", 0}};
    for (const Caso& c : casos) {
        double q = -1, p = -1, i = -1;
        // Created anew for each case, so the check for a tariff statement sees only the statements
        // of this call.
        Registro r;
        // Asked at day 3, before the counts of day 5, so the quantity is the entry of 4 and not
        // what was counted later.
        EXPECT_DOUBLE_EQ(alm->GetInventarioArticulo("", "A", Dia(3), c.tipo, q, p, i), 4 * c.precio) << c.tipo;
        EXPECT_DOUBLE_EQ(q, 4);
        EXPECT_DOUBLE_EQ(p, c.precio);
        if (QString(c.tipo).contains(";")) {
            EXPECT_FALSE(r.sentencias.join("\n").contains("FROM TARIFA"));  // not a whole number: no statement
        }
    }
    // The counts of day 5 are still in the ledger, but without lot control the lookup reports
    // none.
    parametros({"ControlNumeroLote=NO"});
    EXPECT_EQ(alm->FechaPrimerInventario("A", Dia(2)).value(), 0);
}

// ------------------------------------------------------------- article codes

TEST_P(StockQueriesTest, ArticleCodesAndEan)
{
    // The code B1 is ambiguous on purpose: it is the alternative code of A1 and also an article of
    // its own.
    run("INSERT INTO ARTICULO (Codigo, CodigoAlternativo) VALUES ('A1', 'B1')");
    run("INSERT INTO ARTICULO (Codigo, CodigoEAN) VALUES ('B1', '8400')");
    QString c;
    EXPECT_TRUE(alm->ExisteCodigoArticulo("B1", c));
    EXPECT_EQ(s(c), "B1");  // its own code wins over another's alternative code
    EXPECT_TRUE(alm->ExisteCodigoArticulo("8400", c));
    EXPECT_EQ(s(c), "B1");
    EXPECT_FALSE(alm->ExisteCodigoArticulo("", c));

    run("INSERT INTO CLIEARTI (CodigoCliente, CodigoArticulo, CodigoAlternativo) VALUES (1, 'A1', 'SUYO')");
    EXPECT_TRUE(alm->ExisteCodigoClienteArticulo(1, "SUYO", c));
    EXPECT_EQ(s(c), "A1");
    EXPECT_FALSE(alm->ExisteCodigoClienteArticulo(1, "NADA", c));
    // customer 0: the search windows choose; a cancelled one is false with no query
    fGENEBUSG = new TfGENEBUSG;
    {
        // One window is scripted, the customer search. Cancelling it must end the lookup before
        // the customer's article codes are read.
        user().dialog([](QDialog&) { return int(QDialog::Rejected); });
        Registro r;
        EXPECT_FALSE(alm->ExisteCodigoClienteArticulo(0, "SUYO", c));
        EXPECT_FALSE(r.sentencias.join("\n").contains("CLIEARTI"));
    }
    run("INSERT INTO CLIENTE (Codigo, Nombre) VALUES (1, 'Uno')");
    // The two answers are used in the order they are queued: the first window picks the customer,
    // the second one of that customer's codes.
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.TextoABuscar->setText("Uno");
        b.pbBuscarClick();
        return int(QDialog::Accepted);
    });
    user().dialog([&](QDialog& d) {
        auto& b = static_cast<TfGENEBUSG&>(d);
        b.pbBuscarClick();
        EXPECT_EQ(b.DBGrid1->rowCount(), 1);  // only that customer's codes
        return int(QDialog::Accepted);
    });
    // The code passed in is empty, so A1 can only come from the row chosen in the second window.
    EXPECT_TRUE(alm->ExisteCodigoClienteArticulo(0, "", c));
    EXPECT_EQ(s(c), "A1");
    delete fGENEBUSG;
    // The pointer is global and outlives this case, so it must not be left on the deleted window.
    fGENEBUSG = nullptr;
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));

    // The check digit is worked out from the first 12 digits: 26 for the odd places plus 3 x 22
    // for the even ones is 92, and 8 more reach 100. A wrong 13th digit is replaced, while 11
    // digits or a letter give false and an empty code.
    const char* ean[][2] = {{"123456789012", "1234567890128"}, {"1234567890129", "1234567890128"}, {"12345678901", ""},
                            {"12345678901A", ""}};
    for (const auto& e : ean) {
        QString nuevo;
        EXPECT_EQ(alm->CodigoEAN(e[0], nuevo), *e[1] != 0) << e[0];
        EXPECT_EQ(s(nuevo), e[1]);
    }
}

TEST_P(StockQueriesTest, TraceabilityAndAccountNames)
{
    articulo("A");
    // The documents are linked by number: movement to receipt line or delivery line, and from
    // there to order, invoice and delivery note. Each number is used for one purpose, so a wrong
    // column shows in the text.
    run("INSERT INTO ENTRADA (NumeroRegistro, NumeroAlbaran, CodigoProveedor) VALUES (5, 'ALB9', 3)");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea, Destino, NumeroPedido, LineaPedido) VALUES (5, 1, 'OF:12', 40, 2)");
    run("INSERT INTO LENTRADA (NumeroRegistro, Linea) VALUES (5, 2)");
    run("INSERT INTO LALBARAN (NumeroAlbaran, Linea, NumeroFactura, NumeroRegistro, LineaRegistro) VALUES (8, 1, 77, 60, 3)");
    run("INSERT INTO ORDEN (Numero, NumeroPedido) VALUES (12, 90)");
    // Supplier and customer share the number 3, so the account name can only come out right if the
    // type of the movement decides which table is read.
    run("INSERT INTO PROVEEDR (Codigo, Nombre) VALUES (3, 'Proveedor tres')");
    run("INSERT INTO CLIENTE (Codigo, Nombre) VALUES (3, 'Cliente tres')");
    Mov ec = mov("EC", 1, 1, "L1");
    ec.documento = 5;
    ec.linea = 1;
    const int conTodo = mover(ec, 3);
    ec.linea = 2;
    const int soloAlbaran = mover(ec, 3);
    Mov sv = mov("SV", 1, 2, "L1");
    sv.documento = 8;
    sv.linea = 1;
    const int venta = mover(sv, 3);
    Mov eof = mov("EOF", 1, 2, "L1");
    eof.documento = 12;
    const int produccion = mover(eof, 3);
    // The transfer carries the receipt's number 5 as its document, and its account name is found
    // through that receipt.
    Mov et = mov("ET", 1, 3, "L1");
    et.documento = 5;
    const int traspaso = mover(et, 3);
    Registro r;
    EXPECT_EQ(s(alm->TrazabilidadMovimiento(conTodo)), "Destino:OF:12, N.Ped:40/2, N.Alb:ALB9");
    EXPECT_TRUE(dicho(r, "SELECT LE.Destino, LE.NumeroPedido, LE.LineaPedido, EN.NumeroAlbaran FROM LENTRADA LE JOIN "
                           "ENTRADA EN ON LE.NumeroRegistro = EN.NumeroRegistro WHERE LE.NumeroRegistro = '5'AND "
                           "LE.Linea = '1'"));
    EXPECT_EQ(s(alm->TrazabilidadMovimiento(soloAlbaran)), "N.Alb:ALB9");
    EXPECT_EQ(s(alm->TrazabilidadMovimiento(venta)), "Fra:77, Reg.Ped:60/3");
    EXPECT_EQ(s(alm->TrazabilidadMovimiento(produccion)), "Reg.Ped:90");
    // An unknown movement number gives an empty text, not an error.
    EXPECT_EQ(s(alm->TrazabilidadMovimiento(9999)), "");
    QStringList referencias = alm->TrazabilidadArticulo("A", "", "L1").split("\r\n");
    // Sorted because the order of the references is not part of the check. Each one ends in a line
    // break, so the split leaves an empty entry, which sorts to the front. The transfer adds no
    // reference of its own.
    referencias.sort();
    EXPECT_EQ(s(referencias.join(",")), ",AL:8/1,OF:12,RE:5/1,RE:5/2");
    EXPECT_EQ(s(alm->NombreCuentaMovimiento(conTodo)), "Proveedor tres");
    EXPECT_EQ(s(alm->NombreCuentaMovimiento(venta)), "Cliente tres");
    EXPECT_EQ(s(alm->NombreCuentaMovimiento(traspaso)), "Proveedor tres");  // the receipt's supplier
}

// ------------------------------------------------------ location defaults

TEST_P(StockQueriesTest, WarehouseAndLocationDefaults)
{
    articulo("A", ", CodigoAlmacen", ", ''");
    // Each place has its own location names, so an answer shows whether it came from warehouse WP,
    // warehouse WF, the process or the general parameter.
    run("INSERT INTO NALMACEN (Codigo, UbicacionEntrada, UbicacionSalida) VALUES ('WP', 'EP', 'SP')");
    run("INSERT INTO NALMACEN (Codigo, UbicacionEntrada, UbicacionSalida) VALUES ('WF', 'EF', 'SF')");
    run("INSERT INTO PROCESO (Codigo, UbicacionEntrada, UbicacionSalida) VALUES ('P', 'PE', '')");
    // With both controls off, a warehouse gives no location and the process falls back on the
    // general parameter E0.
    parametros({"ControlUbicaciones=NO", "ControlAlmacenes=NO", "UbicacionEntrada=E0", "AlmacenProduccion=WP"});
    EXPECT_EQ(s(alm->UbicacionEntradaAlmacen("WP")), "");
    EXPECT_EQ(s(alm->UbicacionEntradaProceso("P")), "E0");
    EXPECT_EQ(s(alm->CodigoAlmacenSalida(1, "A")), "");
    parametros({"ControlUbicaciones=NO", "ControlAlmacenes=SI", "AlmacenProduccion=WP", "AlmacenSalida=WS",
                "AlmacenFabricacion=WF"});
    // Warehouses are controlled but locations are not, so the process's own PE is passed over and
    // the entry of the production warehouse is used.
    EXPECT_EQ(s(alm->UbicacionEntradaProceso("P")), "EP");
    EXPECT_EQ(s(alm->CodigoAlmacenSalida(1, "A")), "WS");
    EXPECT_EQ(s(alm->UbicacionEntrada("WF")), "EF");
    parametros({"ControlUbicaciones=SI", "ControlAlmacenes=SI", "AlmacenProduccion=WP", "AlmacenFabricacion=WF"});
    // With locations controlled, the process's own entry comes first.
    EXPECT_EQ(s(alm->UbicacionEntradaProceso("P")), "PE");
    EXPECT_EQ(s(alm->UbicacionSalidaProceso("P")), "SP");  // none of its own: the production warehouse's
    EXPECT_EQ(s(alm->UbicacionSalidaAlmacen("WF")), "SF");
    EXPECT_EQ(s(alm->UbicacionSalidaOT("1")), "SF");
    run("INSERT INTO ORDEN (Numero, CodigoAlmacen) VALUES (4, 'WF')");
    // Order 4 names its own warehouse, WF, and takes the exit from there. Order 5 does not exist,
    // so the production warehouse WP answers.
    EXPECT_EQ(s(alm->UbicacionSalidaOF("4")), "SF");
    EXPECT_EQ(s(alm->UbicacionSalidaOF("5")), "SP");

    // where the article is: only named locations, warehouses empty when not controlled
    parametros({"ControlUbicaciones=SI", "ControlAlmacenes=NO"});
    // Five pieces without a location are stock, but there is no place to name for them, so the
    // list stays empty.
    post(mov("EC", 5, 1));
    EXPECT_EQ(s(alm->CalculaUbicacionesArticulo("A", "")), "");
    post(mov("EC", 3, 2, "", "", "U1"));
    post(mov("EC", 2, 2, "", "", "U2"));
    post(mov("SV", 2, 3, "", "", "U2"));
    // U2 received 2 and sold 2, so it drops out, and U1 is left with 3. The fields before the
    // quantity are blank, the warehouse among them.
    EXPECT_EQ(s(alm->CalculaUbicacionesArticulo("A", "HastaFecha=31/12/2026")), "U1||||3|\r\n");
}

// TEST_P only declares the cases; they run once the suite is instantiated with its parameters, so
// this line must stay after the fixture and name it.
VOSKELT_DATAMODULE_BACKENDS(StockQueriesTest);

}  // namespace
