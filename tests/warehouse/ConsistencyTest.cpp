// A ledger brought up to date row by row equals the same ledger regenerated
// from its first row: the cases where the walk depended on where it started.
#include "genew/framework/Proveedores.h"
#include "platform/core/Seam.h"
#include "tests/warehouse/LedgerFixture.h"

#include <cmath>
#include <functional>

namespace {

using namespace warehousetest;

class LedgerConsistencyTest : public LedgerTest {
protected:
    // The balances of every row, to compare two ledgers.
    QString saldos()
    {
        // The fixed order by Numero lets two ledgers be compared as plain text. Prices and amounts
        // are included because a walk may rewrite them as well as the balances.
        return sql("SELECT Numero, Cantidad, Precio, Importe, StockArticulo, PrecioMedio, StockAlmacen, StockLote, "
                   "StockVersion, StockUbicacion FROM MOVIMTO ORDER BY Numero");
    }
    int modificar(int numero, const Mov& m)
    {
        // Receives the number of the row after the change; it stays 0 if the call does not set it.
        int nuevo = 0;
        EXPECT_TRUE(alm->ModificarMovimiento(numero, m.articulo, m.fecha, m.hora, m.tipo, 0, m.almacen, m.cantidad,
                                             m.precio, m.importe, 0, 0, m.lote, TDateTime(0.0), m.version, "",
                                             m.ubicacion, nuevo, QString()));
        return nuevo;
    }
    static Mov mov(const char* tipo, int dia, double cantidad, double importe, const char* almacen = "")
    {
        Mov m;
        m.tipo = QString::fromLatin1(tipo);
        m.fecha = Dia(dia);
        m.cantidad = cantidad;
        m.importe = importe;
        // An entry of 10 for 50 gets price 5. The exits below pass amount 0 and so price 0, which
        // means that the amount expected of them can only come from the ledger's average.
        m.precio = cantidad != 0 ? importe / cantidad : 0;
        m.almacen = QString::fromLatin1(almacen);
        return m;
    }
};

TEST_P(LedgerConsistencyTest, ARowAfterAnyChangeHoldsWhatARegenerationFromTheStartGives)
{
    struct Caso {
        const char* nombre;
        QStringList parametros;
        bool maestro;  // the article has its ARTICULO row
        // posts and changes; answers the number of the row to check
        std::function<int()> pasos;
        // Expected balance, average price and amount of the row whose number pasos returns.
        double stock, medio, importe;
        double stockAlmacen;  // NAN: not checked
    };
    // The steps are only stored here; they run in the loop below, once crear() has been called and
    // the case's parameters and article are in place.
    const Caso casos[] = {
        {"an entry changed in place into a defective one leaves the later rows", {}, true,
         [this] {
             post(mov("EC", 1, 10, 50));
             const int cambiada = post(mov("EC", 2, 5, 25));
             const int ultima = post(mov("SV", 3, 2, 0));
             // 10 + 5 - 2 before the change. Once the second entry is an EDF its 5 units no longer
             // count, so the exit must show 10 - 2 = 8 and an amount of 2 x 5 = 10.
             EXPECT_DOUBLE_EQ(libro().back().stock, 13);
             Mov m = mov("EDF", 2, 5, 25);
             EXPECT_EQ(modificar(cambiada, m), cambiada);
             return ultima;
         },
         8, 5, 10, NAN},
        {"an amount finer than a cent enters the average as written", {}, true,
         [this] {
             Mov m = mov("EC", 1, 3, 20.005);
             // The amount 20.005 must be stored as 20.01 and the average follow from that, 20.01 /
             // 3 = 6.67, not from the raw 20.005 / 3 = 6.668333.
             m.precio = 6.668333;
             const int n = post(m);
             post(mov("SV", 2, 1, 0));
             return n;
         },
         3, 6.67, 20.01, NAN},
        {"a walk from the start carries the stored average", {}, true,
         [this] {
             post(mov("EC", 1, 3, 10));
             post(mov("EC", 2, 4, 1));
             // The first entry stores the average 3.333333, so the second gives (3 x 3.333333 + 1)
             // / 7 = 1.571428. Carrying an unrounded 10 / 3 would give 11 / 7, 1.571429 to six
             // decimals. The exit of 10000 makes that last digit visible: 15714.28 instead of
             // 15714.29.
             return post(mov("SV", 3, 10000, 0));
         },
         -9993, 1.571428, 15714.28, NAN},
        {"a count without warehouse reads no other warehouse's stock", {"ControlAlmacenes=SI"}, true,
         [this] {
             post(mov("EC", 1, 10, 50, "W1"));
             post(mov("I", 2, 7, 35, "W1"));
             // a count made while warehouse control was off
             run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoAlmacen, Cantidad, "
                   "Precio, Importe, NumeroLote, Version, Ubicacion) VALUES (3, 'A', '2026-03-03', '1899-12-30 10:00:00', "
                   "'I', '', 0, 5, 0, '', '', '')");
             // started from the count of W1, then from the row before it
             EXPECT_TRUE(alm->RegeneraMovimientos("A", "W1", "", "", "", Dia(2), Hora(10), 0, ""));
             // The row inserted by hand has no balances of its own until a walk reaches it. Its
             // counted quantity is 0, yet the article keeps the 7 counted in W1, whichever row the
             // walk starts from.
             EXPECT_DOUBLE_EQ(libro().back().stock, 7);
             EXPECT_TRUE(alm->RegeneraMovimientos("A", "", "", "", "", Dia(3), Hora(10), 0, ""));
             return 3;
         },
         7, 5, 0, NAN},
        {"an article without master row is regenerated in batch", {}, false,
         [this] {
             post(mov("EC", 1, 4, 8), true, "SinRegeneracion");
             const int n = post(mov("SV", 2, 1, 0), true, "SinRegeneracion");
             // The batch takes "article|first day" and answers a text, empty on success. Both rows
             // were posted with SinRegeneracion, so this call has to yield the balance 4 - 1 and
             // the average 8 / 4.
             EXPECT_EQ(s(alm->RegeneraMovimientos("A|01/03/2026", "")), "");
             return n;
         },
         3, 2, 2, NAN},
        {"a count after an exit of the same instant replaces the stock left", {"ControlAlmacenes=SI"}, true,
         [this] {
             post(mov("EC", 1, 10, 50, "W1"));
             post(mov("SV", 2, 2, 0, "W1"));
             // The exit leaves 8 and the count of the same day sets 7. If the count were walked
             // before the exit, the balance would end at 5.
             return post(mov("I", 2, 7, 35, "W1"));
         },
         7, 5, 35, 7},
    };
    // amounts in cents
    run("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (1, 'EUR', 'Euro', 2, 1)");
    // The currency with two decimals has to be the base one before crear(); the assertion after it
    // stops the test if the module does not see it.
    if (sql("SELECT COUNT(*) FROM PARAGENE") == "0")
        run("INSERT INTO PARAGENE (IdRegistro, CodigoMonedaBase) VALUES (1, 1)");
    else
        run("UPDATE PARAGENE SET CodigoMonedaBase = 1");
    crear();
    ASSERT_EQ(Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase(), 2);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one database, so each starts without the rows of the one before.
        run("DELETE FROM MOVIMTO");
        run("DELETE FROM ARTICULO");
        run("DELETE FROM ALMACEN");
        parametros(c.parametros);
        if (c.maestro)
            articulo("A");
        const int n = c.pasos();
        const db::Result r = con().exec("SELECT StockArticulo, PrecioMedio, Importe, StockAlmacen FROM MOVIMTO WHERE "
                                        "Numero = " + QString::number(n));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_NEAR(r.rows[0][0].toDouble(), c.stock, 1e-9);
        EXPECT_NEAR(r.rows[0][1].toDouble(), c.medio, 1e-9);
        EXPECT_NEAR(r.rows[0][2].toDouble(), c.importe, 1e-9);
        // NAN marks a balance not checked, and needs isnan() because a comparison with it is
        // always false.
        if (!std::isnan(c.stockAlmacen)) {
            EXPECT_NEAR(r.rows[0][3].toDouble(), c.stockAlmacen, 1e-9);
        }
        // from the first row, one walk and the batch, the ledger stays as it is
        const QString antes = saldos();
        const db::Result almacenes = con().exec("SELECT DISTINCT CodigoAlmacen FROM MOVIMTO");
        // Each warehouse in the ledger, the empty one included, is walked from date 0, which lies
        // before every row.
        for (const QVariantList& a : almacenes.rows)
            EXPECT_TRUE(alm->RegeneraMovimientos("A", a[0].toString(), "", "", "", TDateTime(0.0), TDateTime(0.0), 0, ""));
        EXPECT_EQ(s(saldos()), s(antes));
        // Without this a batch that did nothing would pass, since the rows already hold the right
        // balances. The final comparison therefore proves that the batch rebuilt these three
        // columns.
        run("UPDATE MOVIMTO SET StockArticulo = 0, PrecioMedio = 0, StockAlmacen = 0");
        alm->RegeneraMovimientos("A|01/03/2026", "");
        EXPECT_EQ(s(saldos()), s(antes));
    }
}

VOSKELT_DATAMODULE_BACKENDS(LedgerConsistencyTest);

}  // namespace
