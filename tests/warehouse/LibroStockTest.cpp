// The ledger engine on the connection it is given, with the settings it is
// given: no parameter row, no module in between.
#include "tests/warehouse/LedgerFixture.h"
#include "warehouse/LibroStock.h"

namespace {

using namespace warehousetest;

class LibroStockTest : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        alm->PrecioMedio("A");  // the ledger's tables
        articulo("A");
    }
    static MovimientoLibro mov(const char* tipo, int dia, double cantidad, double precio, const char* almacen,
                               const char* lote)
    {
        MovimientoLibro m;
        m.CodigoArticulo = QStringLiteral("A");
        m.TipoMovimiento = QString::fromLatin1(tipo);
        m.Fecha = Dia(dia);
        m.Hora = Hora(10);
        m.Cantidad = cantidad;
        m.Precio = precio;
        m.Importe = cantidad * precio;
        m.CodigoAlmacen = QString::fromLatin1(almacen);
        m.NumeroLote = QString::fromLatin1(lote);
        return m;
    }
    int anotar(const AjustesLibro& a, const MovimientoLibro& m, const QStringList* series = nullptr)
    {
        int n = 0;
        EXPECT_TRUE(AnotarMovimiento(con(), a, m, series, true, -1, n));
        return n;
    }
};

TEST_P(LibroStockTest, PostsWalksAndReadsOnTheConnectionItIsGiven)
{
    AjustesLibro a;
    a.ControlAlmacenes = true;
    a.ControlNumeroLote = true;
    anotar(a, mov("EC", 1, 10, 2, "W1", "L1"));
    const int segunda = anotar(a, mov("EC", 3, 10, 4, "W2", "L2"));
    anotar(a, mov("SV", 5, 4, 0, "W1", "L1"));
    // an entry dated before the others walks them again
    anotar(a, mov("EC", 2, 5, 5, "W1", "L1"));

    ConsultaSaldo q;
    q.CodigoArticulo = QStringLiteral("A");
    q.CodigoAlmacen = QStringLiteral("W1");
    q.NumeroLote = QStringLiteral("L1");
    SaldoLibro s0 = LeerSaldo(con(), q);
    EXPECT_TRUE(s0.Hallado);
    EXPECT_DOUBLE_EQ(s0.StockArticulo, 21);
    EXPECT_DOUBLE_EQ(s0.StockAlmacen, 11);
    EXPECT_DOUBLE_EQ(s0.StockLote, 11);
    EXPECT_DOUBLE_EQ(s0.PrecioMedio, 3.4);  // (10 * 2 + 25) / 15 = 3, (15 * 3 + 40) / 25, the sale at it
    // at a date, the last row up to it
    q.Fecha = Dia(3);
    s0 = LeerSaldo(con(), q);
    EXPECT_EQ(s0.Numero, segunda);
    EXPECT_DOUBLE_EQ(s0.StockArticulo, 25);
    EXPECT_DOUBLE_EQ(s0.StockAlmacen, 15);
    q.Fecha = Dia(1, 2);
    EXPECT_FALSE(LeerSaldo(con(), q).Hallado);

    // a row deleted takes its effect off the rows after it
    ASSERT_TRUE(EliminarFilaLibro(con(), a, segunda));
    q.Fecha = TDateTime(0.0);
    s0 = LeerSaldo(con(), q);
    EXPECT_DOUBLE_EQ(s0.StockArticulo, 11);
    EXPECT_DOUBLE_EQ(s0.PrecioMedio, 3);
    EXPECT_TRUE(EliminarFilaLibro(con(), a, 999));

    // a negative serial-numbered entry: one row of one unit per number, its amount the price
    const QStringList series{QStringLiteral("S1"), QStringLiteral("S2")};
    const int primera = anotar(a, mov("EC", 6, -2, 3, "W1", ""), &series);
    EXPECT_EQ(s(sql("SELECT NumeroLote, Cantidad, Importe, StockLote FROM MOVIMTO WHERE Numero >= " +
                    QString::number(primera) + " ORDER BY Numero")),
              "S1|-1|-3|-1\r\nS2|-1|-3|-1");
}

// A switch the caller leaves off is a balance the walk does not keep.
TEST_P(LibroStockTest, TheSettingsComeFromTheCaller)
{
    AjustesLibro sinControl;
    AjustesLibro conControl;
    conControl.ControlAlmacenes = true;
    anotar(sinControl, mov("EC", 1, 10, 2, "W1", ""));
    EXPECT_EQ(s(sql("SELECT StockArticulo, StockAlmacen FROM MOVIMTO")), "10|0");
    TramoRegeneracion t;
    t.CodigoArticulo = QStringLiteral("A");
    t.CodigoAlmacen = QStringLiteral("W1");
    t.Fecha = Dia(1);
    ASSERT_TRUE(RegenerarLibro(con(), conControl, t));
    EXPECT_EQ(s(sql("SELECT StockArticulo, StockAlmacen FROM MOVIMTO")), "10|10");
    RegeneracionArticulo r;
    r.CodigoArticulo = QStringLiteral("A");
    r.Fecha = Dia(1);
    r.Almacenes = QStringList{QStringLiteral("W1")};
    anotar(sinControl, mov("SV", 2, 3, 0, "W1", ""));
    ASSERT_TRUE(RegenerarArticuloLibro(con(), conControl, r));
    EXPECT_EQ(s(sql("SELECT StockArticulo, StockAlmacen, Importe FROM MOVIMTO ORDER BY Numero")), "10|10|20\r\n7|7|6");
}

VOSKELT_DATAMODULE_BACKENDS(LibroStockTest);

}  // namespace
