// The company database's functions called with the caller's own columns, on
// both backends: every row gets the figure of its own values, the same one
// worked out without the function, even where the caller's columns or
// aliases are named like those the function reads; the components table
// function too, read in a subquery with the row's article and route.
#include "genew/datamodule/SentenciasSQL.h"
#include "tests/warehouse/PendingFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace warehousetest;

class DatabaseFunctionsTest : public PendingTest {
protected:
    void SetUp() override
    {
        PendingTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be looked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Set before the rows are posted, because the references read the warehouse, lot and
        // version balances that posting stores in them.
        parametros({"ControlAlmacenes=SI", "ControlVersion=SI", "ControlNumeroLote=SI"});
        for (const char* a : {"A", "B", "C"})
            articulo(a);
        // Few rows, but each article mixes warehouses, lots and versions, so that a function that
        // ignored one argument would give another figure. Article A ends with 10 + 5 - 3 + 4 = 16,
        // of which 7 in W1 and 9 in W2, 11 in lot L1 and 5 in L2; B ends with 8.
        struct {
            const char *art, *tipo;
            double cantidad;
            const char *almacen, *lote, *version;
            int dia;
        } const movimientos[] = {
            {"A", "EC", 10, "W1", "L1", "V1", 1}, {"A", "EC", 5, "W2", "L2", "V2", 2}, {"A", "SV", 3, "W1", "L1", "V1", 3},
            {"A", "EC", 4, "W2", "L1", "V1", 4},  {"B", "EC", 7, "W1", "L1", "V1", 1}, {"B", "EC", 2, "W2", "", "V2", 2},
            {"B", "SV", 1, "W1", "L1", "V1", 4},
        };
        for (const auto& x : movimientos) {
            Mov m;
            m.articulo = x.art;
            m.tipo = x.tipo;
            m.cantidad = x.cantidad;
            m.almacen = x.almacen;
            m.lote = x.lote;
            m.version = x.version;
            m.fecha = Dia(x.dia);
            post(m);
        }
        // Several cases use ALMACEN as the caller's table, so its contents are fixed to these five
        // rows whatever the posts left there. C has a row here but no movement, which covers an
        // article whose figure is 0.
        run("DELETE FROM ALMACEN");
        for (const char* a : {"'A', 'W1'", "'A', 'W2'", "'B', 'W1'", "'B', 'W2'", "'C', 'W1'"})
            inserta("ALMACEN", "CodigoArticulo, CodigoAlmacen", a);
        // Makes W2 the consignment warehouse of a supplier. The reference for consignment stock
        // names W2 directly, so the two must change together.
        inserta("PROVEEDR", "Codigo, CodigoAlmacenConsignacion", "1, 'W2'");

        // customer orders in two rates, deliveries that share line numbers with other orders
        inserta("PEDIDO", "NumeroRegistro, CodigoMoneda, Cambio", "1, 1, 1");
        // The rate of 2 makes the amount in base currency differ from the one in the order's own;
        // with order 1 alone, at rate 1, the two could not be told apart.
        inserta("PEDIDO", "NumeroRegistro, CodigoMoneda, Cambio", "2, 1, 2");
        pedido(1, 1, "A", 10);
        pedido(1, 2, "A", 6);
        pedido(2, 1, "B", 8);
        // The only finished line: its 3 units were never delivered, yet nothing of it may count as
        // still to ship.
        pedido(2, 2, "B", 3, "Terminado");
        run("UPDATE LPEDIDO SET Precio = 1.25");
        albaran(1, 1, 1, 1, 4);
        albaran(1, 2, 2, 1, 5);
        albaran(2, 1, 1, 2, 1);
        albaran(2, 2, 1, 1, 2);
        // purchase orders
        inserta("PEDIDOC", "NumeroPedido, CodigoMoneda, Cambio", "1, 1, 1");
        inserta("PEDIDOC", "NumeroPedido, CodigoMoneda, Cambio", "2, 1, 1");
        pedidoCompra(1, 1, "A", 10, "Pendiente", 2);
        pedidoCompra(1, 2, "A", 5, "Pendiente", 2);
        pedidoCompra(2, 1, "B", 9, "Pendiente", 3);
        entrada(1, 1, 1, 1, 6);
        entrada(1, 2, 2, 1, 9);
        entrada(2, 1, 1, 2, 1);

        // structures: a sub-assembly, a second route
        for (const char* f : {"'K', '', 1, 'P1', '', 2, 'Pieza'", "'K', '', 2, 'SUB', '', 1, 'Conjunto'",
                              "'K', 'R2', 1, 'P4', '', 5, 'Pieza'", "'SUB', '', 1, 'P2', '', 3, 'Pieza'",
                              "'Z', '', 1, 'P3', '', 1, 'Pieza'"})
            inserta("COMPONEN",
                    "CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, Cantidad, Tipo", f);

        // Codes 7 and 70 both begin the number 7012, so the longer one has to win. Series 8
        // belongs to another function and begins no number starting with 7, so 7012 has no series
        // under 'Pedido'.
        inserta("SERIE", "Codigo, NumeroDigitos, Funcion", "7, 4, 'Factura'");
        inserta("SERIE", "Codigo, NumeroDigitos, Funcion", "70, 4, 'Factura'");
        inserta("SERIE", "Codigo, NumeroDigitos, Funcion", "8, 4, 'Pedido'");
    }

    // The first value of a statement of the test's own, 0 without one.
    static double valor(const QString& sentencia, const QVariantList& valores)
    {
        return bd::Numero(sentencia, valores);
    }
    // The latest running balance of a column in ledger order.
    static double saldo(const QString& columna, const QString& filtro, const QVariantList& valores)
    {
        // The filter is appended after the article's condition, so the values of its own ? marks
        // follow the article in valores. Fecha, Hora and Numero together single out one last row,
        // whose stored balance is the stock: for A in W2 that is the entry of day 4, with 5 + 4 =
        // 9.
        return valor("SELECT TOP 1 " + columna + " FROM MOVIMTO WHERE CodigoArticulo = ?" + filtro +
                         " ORDER BY Fecha DESC, Hora DESC, Numero DESC",
                     valores);
    }
    static double enviada(const QVariantList& a)
    {
        return valor("SELECT SUM(Cantidad) FROM LALBARAN WHERE NumeroRegistro = ? AND LineaRegistro = ?", a);
    }
    static double recibida(const QVariantList& a)
    {
        return valor("SELECT SUM(Cantidad) FROM LENTRADA WHERE NumeroPedido = ? AND LineaPedido = ?", a);
    }
    // What is left of a pending line; nothing of a line in another state.
    static double resto(const QString& tabla, const QString& clave, const QVariantList& a, double hecho)
    {
        // The table and key column are put into the text because they cannot be bound as values;
        // they come from the cases below, never from data. The order and line are bound in that
        // order.
        const db::Result f = bd::Filas("SELECT Estado, Cantidad FROM " + tabla + " WHERE " + clave + " = ? AND Linea = ?", a);
        if (f.rows.isEmpty() || f.rows[0][0].toString() != "Pendiente")
            return 0;
        return std::max(0.0, f.rows[0][1].toDouble() - hecho);
    }
    static double precio(const QString& tabla, const QString& clave, const QVariantList& a)
    {
        return valor("SELECT Precio FROM " + tabla + " WHERE " + clave + " = ? AND Linea = ?", a);
    }
    // Halves are rounded away from zero, as std::round does.
    static double centimos(double x) { return std::round(x * 100) / 100; }
    // The quantities per unit of every component of a structure, walking
    // its sub-assemblies.
    static QList<double> explosion(const QString& articulo, const QString& ruta, double por = 1)
    {
        // Lists K without route as 2 of P1, 1 of SUB and 3 of P2: a sum of 6 and a count of 3.
        // Route R2 of K gives only the 5 of P4.
        QList<double> out;
        for (const QVariantList& f : bd::Filas("SELECT CodigoComponente, CodigoRutaComponente, Cantidad, Tipo FROM COMPONEN "
                                               "WHERE CodigoArticulo = ? AND CodigoRuta = ?",
                                               {articulo, ruta})
                                         .rows) {
            // Quantities multiply down the levels: 1 SUB per K times 3 P2 per SUB is 3 P2 per K.
            const double q = por * f[2].toDouble();
            out << q;
            // The sub-assembly has already been added itself and its parts follow, read with the
            // route its own row names and not with the route of the article above. The recursion
            // ends only at rows that are not 'Conjunto', so no structure in the fixture may
            // contain itself.
            if (f[3].toString() == "Conjunto")
                out << explosion(f[0].toString(), f[1].toString(), q);
        }
        return out;
    }
    // Of the series of the function with as many digits as the number, the
    // longest code the number begins with; 0 when none.
    static double serie(int numero, const QString& funcion)
    {
        // The number is handled as text, since both its length and its first digits decide. 7001
        // has four digits and gets series 70; 701 and 801 have three, a length no series has, and
        // get 0.
        const QString n = QString::number(numero);
        int mejor = 0;
        qsizetype largo = 0;
        for (const QVariantList& f : bd::Filas("SELECT Codigo FROM SERIE WHERE Funcion = ? AND NumeroDigitos = ?",
                                               {funcion, int(n.size())})
                                         .rows) {
            const QString codigo = f[0].toString();
            // Only a strictly longer code replaces the best so far, so the order in which the rows
            // arrive does not matter.
            if (n.startsWith(codigo) && codigo.size() > largo) {
                mejor = f[0].toInt();
                largo = codigo.size();
            }
        }
        return mejor;
    }
};

// Each statement gives the function's arguments first and its figure last;
// the reference works the figure out from the arguments' values alone.
struct Caso {
    const char* que;
    const char* sentencia;
    // Receives every column of a row but the last. A case that selected anything beside the
    // arguments would hand it to the reference as one more bound value.
    std::function<double(const QVariantList&)> referencia;
};

TEST_P(DatabaseFunctionsTest, CalledWithTheCallersColumnsEachRowGetsItsOwnFigure)
{
    // The function's second argument is a version or the word 'Todas', and each needs its own
    // source. For all versions the running balance of W2 is enough; for one version no column
    // holds the stock per warehouse and version, so the movements are added up. Article A has 4 of
    // V1 and 5 of V2 in W2, and 9 in all.
    const auto consignacion = [](const QVariantList& a) {
        if (a[1].toString() == "Todas")
            return saldo("StockAlmacen", " AND CodigoAlmacen = 'W2'", {a[0]});
        // Every type other than EC is subtracted, which holds because the fixture posts only EC
        // and SV. A row of another type added there would need its own sign here.
        return valor("SELECT SUM(CASE WHEN TipoMovimiento = 'EC' THEN Cantidad ELSE -Cantidad END) FROM MOVIMTO "
                     "WHERE CodigoArticulo = ? AND Version = ? AND CodigoAlmacen = 'W2'",
                     a);
    };
    const Caso casos[] = {
        {"article stock of a column the ledger also has",
         "SELECT CodigoArticulo, dbo.fnKessar_StockArticulo(CodigoArticulo) FROM ALMACEN",
         [](const QVariantList& a) { return saldo("StockArticulo", "", a); }},
        {"warehouse stock under the alias the function reads its ledger with",
         "SELECT M.CodigoArticulo, M.CodigoAlmacen, dbo.fnKessar_StockAlmacen(M.CodigoArticulo, M.CodigoAlmacen) "
         "FROM ALMACEN M",
         [](const QVariantList& a) { return saldo("StockAlmacen", " AND CodigoAlmacen = ?", a); }},
        {"article stock of an aggregate of the caller's rows",
         "SELECT MIN(M.CodigoArticulo), dbo.fnKessar_StockArticulo(MIN(M.CodigoArticulo)) FROM ALMACEN M",
         [](const QVariantList& a) { return saldo("StockArticulo", "", a); }},
        {"warehouse stock of each group, an aggregate and a grouped column",
         "SELECT MAX(M.CodigoArticulo), M.CodigoAlmacen, dbo.fnKessar_StockAlmacen(MAX(M.CodigoArticulo), "
         "M.CodigoAlmacen) FROM ALMACEN M GROUP BY M.CodigoAlmacen",
         [](const QVariantList& a) { return saldo("StockAlmacen", " AND CodigoAlmacen = ?", a); }},
        {"lot stock over the ledger itself",
         "SELECT CodigoArticulo, NumeroLote, dbo.fnKessar_StockLote(CodigoArticulo, NumeroLote) FROM MOVIMTO",
         [](const QVariantList& a) { return saldo("StockLote", " AND NumeroLote = ?", a); }},
        {"version stock over the ledger under its alias",
         "SELECT M.CodigoArticulo, M.Version, dbo.fnKessar_StockVersion(M.CodigoArticulo, M.Version) FROM MOVIMTO M",
         [](const QVariantList& a) { return saldo("StockVersion", " AND Version = ?", a); }},
        {"consignment stock of each row's version",
         "SELECT X.CodigoArticulo, X.Version, dbo.fnKessar_StockConsignacion(X.CodigoArticulo, X.Version) FROM MOVIMTO X",
         consignacion},
        {"consignment stock of all versions",
         "SELECT P.CodigoArticulo, 'Todas', dbo.fnKessar_StockConsignacion(P.CodigoArticulo, 'Todas') FROM ALMACEN P",
         consignacion},
        {"quantity shipped of each order line",
         "SELECT NumeroRegistro, Linea, dbo.fnKessar_CantidadEnviadaPedido(NumeroRegistro, Linea) FROM LPEDIDO",
         [](const QVariantList& a) { return enviada(a); }},
        {"quantity still to ship of each order line",
         "SELECT NumeroRegistro, Linea, dbo.fnKessar_CantidadPteEnviarPedido(NumeroRegistro, Linea) FROM LPEDIDO",
         [](const QVariantList& a) { return resto("LPEDIDO", "NumeroRegistro", a, enviada(a)); }},
        {"amount still to ship in the order's currency, under the function's alias",
         "SELECT LP.NumeroRegistro, LP.Linea, dbo.fnKessar_ImportePteEnviarPedido(LP.NumeroRegistro, LP.Linea, "
         "'MonedaOriginal') FROM LPEDIDO LP",
         [](const QVariantList& a) {
             return centimos(resto("LPEDIDO", "NumeroRegistro", a, enviada(a)) * precio("LPEDIDO", "NumeroRegistro", a));
         }},
        {"amount still to ship in the base currency",
         "SELECT P.NumeroRegistro, P.Linea, dbo.fnKessar_ImportePteEnviarPedido(P.NumeroRegistro, P.Linea, '') "
         "FROM LPEDIDO P",
         [](const QVariantList& a) {
             const double cambio = valor("SELECT Cambio FROM PEDIDO WHERE NumeroRegistro = ?", {a[0]});
             return centimos(centimos(resto("LPEDIDO", "NumeroRegistro", a, enviada(a)) *
                                      precio("LPEDIDO", "NumeroRegistro", a)) * cambio);
         }},
        {"quantity received of each purchase line",
         "SELECT NumeroPedido, Linea, dbo.fnKessar_CantidadRecibidaPedido(NumeroPedido, Linea) FROM LPEDIDOC",
         [](const QVariantList& a) { return recibida(a); }},
        {"quantity still to receive, under the function's alias",
         "SELECT LC.NumeroPedido, LC.Linea, dbo.fnKessar_CantidadPteRecibirPedido(LC.NumeroPedido, LC.Linea) "
         "FROM LPEDIDOC LC",
         [](const QVariantList& a) { return resto("LPEDIDOC", "NumeroPedido", a, recibida(a)); }},
        {"amount still to receive",
         "SELECT NumeroPedido, Linea, dbo.fnKessar_ImportePteRecibirPedido(NumeroPedido, Linea) FROM LPEDIDOC",
         [](const QVariantList& a) {
             return centimos(resto("LPEDIDOC", "NumeroPedido", a, recibida(a)) * precio("LPEDIDOC", "NumeroPedido", a));
         }},
        {"series of a number for each series' own function",
         "SELECT 7012, S.Funcion, dbo.fnKessar_GetSerie(7012, S.Funcion) FROM SERIE S",
         [](const QVariantList& a) { return serie(a[0].toInt(), a[1].toString()); }},
        {"series of each series' own first number",
         "SELECT Codigo * 100 + 1, Funcion, dbo.fnKessar_GetSerie(Codigo * 100 + 1, Funcion) FROM SERIE",
         [](const QVariantList& a) { return serie(a[0].toInt(), a[1].toString()); }},
        {"token of a column",
         "SELECT NumeroDigitos, dbo.fnKessar_GetToken(0, CAST(NumeroDigitos AS VARCHAR(5)) + '|' + Funcion, '|') "
         "FROM SERIE",
         [](const QVariantList& a) { return a[0].toDouble(); }},
        {"components of each structure row's own article and route, a table function in a subquery",
         "SELECT C.CodigoArticulo, C.CodigoRuta, (SELECT SUM(Cantidad) FROM "
         "dbo.fnKessar_ExplosionComponentes(C.CodigoArticulo, C.CodigoRuta)) FROM COMPONEN C",
         [](const QVariantList& a) {
             // COMPONEN holds two rows of K without route, and each must get the whole sum of 6,
             // not only its own component's share.
             double suma = 0;
             for (double q : explosion(a[0].toString(), a[1].toString()))
                 suma += q;
             return suma;
         }},
        {"count of components under the function's own names",
         "SELECT CodigoArticulo, CodigoRuta, (SELECT COUNT(*) FROM dbo.fnKessar_ExplosionComponentes(CodigoArticulo, "
         "CodigoRuta) E WHERE E.Cantidad > 0) FROM COMPONEN",
         [](const QVariantList& a) { return double(explosion(a[0].toString(), a[1].toString()).size()); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const db::Result r = bd::Filas(QString::fromUtf8(c.sentencia));
        // Without this a statement that returned no rows would skip the loop below and pass
        // without comparing anything.
        ASSERT_FALSE(r.rows.isEmpty());
        for (const QVariantList& fila : r.rows) {
            // Splits the row as the cases are written: all columns but the last are the arguments
            // the function was called with in that same row.
            const QVariantList argumentos = fila.mid(0, fila.size() - 1);
            // The figure is turned into a number first, since in the token case it is cut out of a
            // text, "4" out of "4|Factura". The tolerance only absorbs floating-point noise, and
            // the arguments are printed to show which row differed.
            EXPECT_NEAR(bd::NumeroDe(fila.last()), c.referencia(argumentos), 1e-9)
                << s(QVariant(argumentos).toStringList().join(", "));
        }
    }
}

VOSKELT_DATAMODULE_BACKENDS(DatabaseFunctionsTest);

}  // namespace
