// The quantity still to receive for an order operation comes from the
// warehouse's pending purchase-order lines under the order's reference.
#include "tests/production/PostingFixture.h"

#include "warehouse/AlmacenSQL.h"

namespace {

using namespace productiontest;

class ProductionPendingReceiptTest : public PostingTest {
protected:
    // Writes a purchase-order line. Prices and discounts are 0 because only quantities matter
    // here, and the date is joined on after the markers are filled.
    void pedidoCompra(int n, int l, const QString& art, double cant, const QString& estado = "Pendiente")
    {
        run(QString("INSERT INTO LPEDIDOC (NumeroPedido, Linea, CodigoArticulo, Cantidad, Estado, Precio, Dto1, Dto2, "
                    "Dto3, FechaEntrega) VALUES (%1, %2, '%3', %4, '%5', 0, 0, 0, 0, ")
                .arg(n)
                .arg(l)
                .arg(art)
                .arg(cant)
                .arg(estado) +
            almacen::Fecha(Dia(1)) + ")");
    }
    // A receipt line names the purchase order and the line it serves; that pair is what takes its
    // quantity off the pending amount.
    void entrada(int reg, int l, int n, int nl, double cant)
    {
        run(QString("INSERT INTO LENTRADA (NumeroRegistro, Linea, NumeroPedido, LineaPedido, Cantidad) "
                    "VALUES (%1, %2, %3, %4, %5)")
                .arg(reg)
                .arg(l)
                .arg(n)
                .arg(nl)
                .arg(cant));
    }
};

TEST_P(ProductionPendingReceiptTest, PendingQuantityIsWhatSuppliersStillOweForTheOperation)
{
    orden();
    operacion(10, "P", 1);
    operacion(20, "P", 2);
    parte(1, 1, 10, ", CantidadTerminada, GradoAvance", ", 4, '1'");
    // Two open lines for operation 10, one partly received; a served line,
    // another operation and another order do not count.
    pedidoCompra(1, 1, "OF:100/10", 30);
    pedidoCompra(1, 2, "OF:100/10", 12);
    entrada(1, 1, 1, 1, 8);
    pedidoCompra(2, 1, "OF:100/10", 50, "Servido");
    pedidoCompra(2, 2, "OF:100/20", 7);
    pedidoCompra(3, 1, "OF:1000/10", 9);

    struct Case {
        int secuencia;
        const char* campos;
        int elementos;
        int posicion;
        double pendiente;
    };
    // The answer has one element for each field named, in the order asked, and an unknown field
    // such as Xyz still takes its place. Operation 30 does not exist and has 0 pending.
    const Case cases[] = {
        {10, "CantidadPendienteRecibir", 1, 0, 34},
        {10, "CantidadTerminada;CantidadPendienteRecibir", 2, 1, 34},
        {10, "CantidadPendienteRecibir;Xyz;CantidadTerminada", 3, 0, 34},
        {20, "CantidadPendienteRecibir", 1, 0, 7},
        {30, "CantidadPendienteRecibir", 1, 0, 0},
    };
    for (const Case& c : cases) {
        const QVariantList v = prod->SituacionOperacionVar(100, c.secuencia, c.campos, TDateTime(0.0)).toList();
        // Stops the test when the size is wrong, since the next line reads by position.
        ASSERT_EQ(v.size(), c.elementos) << c.campos;
        EXPECT_EQ(v[c.posicion].toDouble(), c.pendiente) << c.secuencia << " " << c.campos;
    }
    // With the fields in the other order the finished quantity, 4 from the part written above, is
    // the second element.
    const QVariantList v =
        prod->SituacionOperacionVar(100, 10, "CantidadPendienteRecibir;CantidadTerminada", TDateTime(0.0)).toList();
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[1].toDouble(), 4.0);
}

VOSKELT_DATAMODULE_BACKENDS(ProductionPendingReceiptTest);

}  // namespace
