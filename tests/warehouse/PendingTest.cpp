// Pending quantities of articles and order lines, the database functions of
// order lines, receipt dates and availability.
#include "genew/helpers/PlantillasNumero.h"
#include "platform/core/Numbers.h"
#include "tests/warehouse/PendingFixture.h"

#include <QRandomGenerator>

namespace {

using namespace warehousetest;

// Adds nothing to PendingTest; it gives these tests a suite of their own, so that the macro at the
// end can instantiate them. Each test starts from the currencies and the parameters row that the
// fixture's SetUp writes.
class PendingQuantitiesTest : public PendingTest {};

// An order counts through its operation with the highest sequence, less the entries against it; a
// work order counts whole until every unit is finished. Orders 1 to 5 and 700 to 701 each hold one
// case of that rule.
TEST_P(PendingQuantitiesTest, PendingToManufactureCountsOpenOrdersAndWorkOrders)
{
    // The sequence fills %2 twice, so sequence and operation number are equal in these rows.
    auto operacion = [&](int orden, int sec, double cant, const char* art = "A", const char* sit = "Abierta") {
        inserta("OORDEN", "NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
                QString("%1, %2, '%3', %2, %4, '%5'").arg(orden).arg(sec).arg(art).arg(cant).arg(sit));
    };
    // The movement number joins order and sequence (order 2, sequence 10 gives 210), which keeps
    // it unique while sequences stay below 100.
    auto entradaOF = [&](int orden, int sec, double cant) {
        run(QString("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento) "
                    "VALUES (%1, 'A', 'EOF', %2, %3, %4)")
                .arg(orden * 100 + sec).arg(cant).arg(orden).arg(sec));
    };
    // Only sequence 20, the highest, decides for order 1. The grade '3' recorded on it finishes
    // the order, so neither 50 nor 40 reaches the sum.
    operacion(1, 10, 50);
    operacion(1, 20, 40);  // the last operation, finished
    inserta("PARTE", "NumeroParte, NumeroOrden, NumeroSecuencia, GradoAvance", "1, 1, 20, '3'");
    operacion(2, 10, 10);
    entradaOF(2, 10, 12);  // entered beyond the plan: nothing, not listed
    operacion(3, 10, 10);
    entradaOF(3, 10, 10);  // entered in full: listed with 0
    operacion(4, 10, 10);
    // 10 planned less 4 entered gives the row "4;6".
    entradaOF(4, 10, 4);
    // The query asks for 'Abierta' only, so these 99 never enter the sum.
    operacion(5, 10, 99, "A", "Cerrada");
    // a work order with one finished unit and one without parts counts once
    inserta("ORDENF", "NumeroOrden, CodigoArticulo, Cantidad, Situacion", "700, 'A', 25, 'Abierta'");
    // The quantity is not shared out between units: with one of two finished, the full 25 stays
    // pending.
    inserta("UDADINT", "NumeroOrden, Unidad", "700, 1");
    inserta("UDADINT", "NumeroOrden, Unidad", "700, 2");
    inserta("PARTEF", "NumeroParte, NumeroOrden, Unidad, GradoAvance", "1, 700, 1, '3'");
    // every unit finished: nothing
    inserta("ORDENF", "NumeroOrden, CodigoArticulo, Cantidad, Situacion", "701, 'A', 30, 'Abierta'");
    inserta("UDADINT", "NumeroOrden, Unidad", "701, 1");
    inserta("PARTEF", "NumeroParte, NumeroOrden, Unidad, GradoAvance", "2, 701, 1, '3'");

    // Stands before the call, because dada searches the statements it holds.
    Registro reg;
    // Starts with a leftover text to show that the call replaces the list instead of adding to it.
    QString lista = "x";
    // 6 comes from order 4 and 25 from work order 700; order 3 is listed but adds 0.
    EXPECT_DOUBLE_EQ(alm->PendienteFabricacionYLista("A", lista), 6 + 25);
    EXPECT_EQ(s(lista), "3;0\r\n4;6\r\n700;25;OT\r\n");
    // dada compares whole texts, so the double spaces belong to the expected statement; only a
    // closing line break may differ.
    EXPECT_TRUE(dada(reg, "SELECT NumeroOrden, MAX(NumeroSecuencia) FROM OORDEN   WHERE CodigoComponente = 'A'  AND "
                             "SituacionOrden = 'Abierta'  GROUP BY NumeroOrden, CodigoComponente"));
    EXPECT_TRUE(dada(reg, "SELECT MAX(GradoAvance) FROM PARTE   WHERE NumeroOrden = 1  AND NumeroSecuencia = 20"));
    // A blank article gives 0 and also empties the list, which still held the three rows of the
    // call before.
    EXPECT_DOUBLE_EQ(alm->PendienteFabricacionYLista("", lista), 0);
    EXPECT_TRUE(lista.isEmpty());
}

// The need is the component's quantity per piece times the operation's quantity, less what was
// issued. One list goes by operation, the other by order, and the two treat a zero differently.
TEST_P(PendingQuantitiesTest, ReservedForManufactureListsOperationsAndOrders)
{
    inserta("OORDEN", "NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "10, 1, 'P', 1, 4, 'Abierta'");
    inserta("OORDEN", "NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "10, 2, 'P', 2, 5, 'Abierta'");
    inserta("OORDEN", "NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "11, 1, 'Q', 1, 2, 'Abierta'");
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "10, 'P', 1, 'C', 1, 3, 'Abierta'");  // needs 12
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "10, 'P', 2, 'C', 2, 2, 'Abierta'");  // needs 10
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "11, 'Q', 1, 'C', 1, 1, 'Abierta'");  // needs 2, issued 5
    // 4 x 3 = 12 needed less these 2 leaves 10 for 10/1. Sequence, operation and component line
    // carry equal numbers in this data, so the test does not tell which of them the movement is
    // matched by.
    run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento) "
        "VALUES (1, 'C', 'SOF', 2, 10, 1)");
    // 2 needed less 5 issued would be -3; it counts as 0 and does not lower the total.
    run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento) "
        "VALUES (2, 'C', 'SOF', 5, 11, 1)");
    inserta("ORDENF", "NumeroOrden, CodigoArticulo, Cantidad, Situacion", "900, 'X', 1, 'Abierta'");
    inserta("UDADCOM", "NumeroOrden, Unidad, CodigoArticulo, Cantidad", "900, 1, 'C', 7");
    inserta("UDADCOM", "NumeroOrden, Unidad, CodigoArticulo, Cantidad", "900, 2, 'C', 1");
    run("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento) "
        "VALUES (3, 'C', 'SOF', 3, 900, 0)");

    QString ordenes, secuencias;
    EXPECT_DOUBLE_EQ(alm->ListaReservadoFabricacion("C", ordenes, secuencias), 10 + 10 + 5);
    // Order 11 has nothing left to issue, so the list by operation leaves it out.
    EXPECT_EQ(s(secuencias), "10/1;10\r\n10/2;10\r\n900;5;OT\r\n");
    // The list by order joins both operations of order 10 (10 + 10 = 20) and keeps order 11 with
    // 0.
    EXPECT_EQ(s(ordenes), "10;20\r\n11;0\r\n900;5;OT\r\n");
    EXPECT_DOUBLE_EQ(alm->ReservadoFabricacion("C"), 25);
}

// Pending is ordered less delivered or received, for lines in state Pendiente. The last parts
// change the company's parameters, so each expectation depends on the generales call before it.
TEST_P(PendingQuantitiesTest, PendingToSendAndReceiveAgainstDeliveriesAndReceipts)
{
    articulo("A", ", UnidadAlternativaVenta, UnidadAlternativaCompra, FactorConversionCompra", ", 'CAJ', 'PAL', 12");
    pedido(1, 1, "A", 10, "Pendiente", 5);
    // The closing 1 is the second quantity column; it has no effect until the sales parameters are
    // switched below.
    albaran(1, 1, 1, 1, 10, 1);  // shipped in full
    pedido(1, 2, "A", 10, "Pendiente", 2);
    albaran(1, 2, 1, 2, 4, 1);
    pedido(2, 1, "A", 7, "Previsto");
    pedido(3, 1, "A", 5, "Terminado");
    Registro reg;
    QString lista;
    EXPECT_DOUBLE_EQ(alm->CantidadPteEnviarYLista("A", "", lista), 6);
    EXPECT_EQ(s(lista), "1/2;6\r\n");
    EXPECT_TRUE(dada(reg, "SELECT NumeroRegistro, Linea, Cantidad FROM LPEDIDO   WHERE CodigoArticulo = 'A'        AND "
                             "Estado = 'Pendiente'  ORDER BY FechaEntrega"));
    // The extra condition is added in brackets to the state filter, so it can only narrow it: the
    // line of order 2 is Previsto and gives 0.
    EXPECT_DOUBLE_EQ(alm->CantidadPteEnviar("A", "NumeroRegistro = 2"), 0);
    EXPECT_TRUE(dada(reg, "SELECT NumeroRegistro, Linea, Cantidad FROM LPEDIDO   WHERE CodigoArticulo = 'A'        AND "
                             "Estado = 'Pendiente' AND (NumeroRegistro = 2)  ORDER BY FechaEntrega"));
    EXPECT_DOUBLE_EQ(alm->CantidadPreEnviarYLista("A", "", lista), 7);
    EXPECT_EQ(s(lista), "2/1;7\r\n");
    // sales quantities kept apart from order quantities: the deliveries' second column
    generales("CantidadUdAltVenta = 'SI', UdAltVentaEnPedido = 'NO'");
    EXPECT_DOUBLE_EQ(alm->CantidadPteEnviarYLista("A", "", lista), 9 + 9);
    EXPECT_EQ(s(lista), "1/2;9\r\n1/1;9\r\n");

    pedidoCompra(5, 1, "A", 10);
    entrada(1, 1, 5, 1, 4);
    pedidoCompra(5, 2, "A", 3);
    entrada(1, 2, 5, 2, 3);
    pedidoCompra(6, 1, "A", 8, "Terminado");
    // 10 - 4 = 6 for 5/1; 5/2 is received in full and 6/1 is Terminado.
    EXPECT_DOUBLE_EQ(alm->CantidadPteRecibirYLista("A", "", lista, ""), 6);
    EXPECT_EQ(s(lista), "5/1;6\r\n");
    // in the stock unit both the ordered and the received quantity convert
    EXPECT_DOUBLE_EQ(alm->CantidadPteRecibir("A", "", "UnidadMedida"), 6);
    generales("CantidadUdAltCompra = 'SI'");
    // (10 - 4) x 12 = 72. Asking for the stock unit converts only once the purchase parameter is
    // on; just before, the same request gave 6.
    EXPECT_DOUBLE_EQ(alm->CantidadPteRecibirYLista("A", "", lista, "UnidadMedida"), 72);
    EXPECT_EQ(s(lista), "5/1;72\r\n");
    EXPECT_DOUBLE_EQ(alm->CantidadPteRecibir("", "", ""), 0);
}

// A Previsto line plans what the pending lines of its order do not already cover, a Pendiente line
// what is still to be delivered, and an Anulado line nothing.
TEST_P(PendingQuantitiesTest, QuantityToPlanByState)
{
    pedido(1, 1, "A", 100, "Previsto");
    pedido(1, 2, "B", 30);
    pedido(2, 1, "A", 100, "Previsto");
    pedido(2, 2, "B", 120);
    pedido(3, 1, "A", 50, "Pendiente");
    albaran(1, 1, 3, 1, 20);
    pedido(3, 2, "A", 50, "Anulado");
    EXPECT_DOUBLE_EQ(alm->CantidadAPlanificarPedido(1, 1, ""), 70);
    // With this option the foreseen line counts in full, without taking off the pending 30.
    EXPECT_DOUBLE_EQ(alm->CantidadAPlanificarPedido(1, 1, "EquipararPrevistosAPendientes"), 100);
    // 100 - 120 is negative and gives 0.
    EXPECT_DOUBLE_EQ(alm->CantidadAPlanificarPedido(2, 1, ""), 0);
    // A pending line looks at its own deliveries: 50 - 20 = 30.
    EXPECT_DOUBLE_EQ(alm->CantidadAPlanificarPedido(3, 1, ""), 30);
    EXPECT_DOUBLE_EQ(alm->CantidadAPlanificarPedido(3, 2, ""), 0);
    // A zero order number and a line that does not exist both give 0.
    EXPECT_DOUBLE_EQ(alm->CantidadAPlanificarPedido(0, 1, ""), 0);
    EXPECT_DOUBLE_EQ(alm->CantidadAPlanificarPedido(9, 9, ""), 0);
}

TEST_P(PendingQuantitiesTest, ReceiptDatesAndRounding)
{
    pedidoCompra(5, 1, "A", 10);
    inserta("ENTRADA", "NumeroRegistro, Fecha", "1, " + almacen::Fecha(Dia(1)));
    inserta("ENTRADA", "NumeroRegistro, Fecha", "2, " + almacen::Fecha(Dia(4)));
    entrada(1, 1, 5, 1, 2);
    entrada(2, 1, 5, 1, 2);
    entrada(2, 2, 5, 2, 2);
    EXPECT_DOUBLE_EQ(alm->FechaRecepcionPedido(5, 1, "Primera").value(), Dia(1).value());
    EXPECT_DOUBLE_EQ(alm->FechaRecepcionPedido(5, 1, "Ultima").value(), Dia(4).value());
    // The mean of days 1 and 4 is 2.5 and comes back as day 2. Both receipts hold 2 pieces, so the
    // test does not show whether quantities weigh in.
    EXPECT_DOUBLE_EQ(alm->FechaRecepcionPedido(5, 1, "Media").value(), Dia(2).value());
    // An unknown kind of date gives 0, as does a line without receipts or a zero order number.
    EXPECT_DOUBLE_EQ(alm->FechaRecepcionPedido(5, 1, "Otra").value(), 0);
    EXPECT_DOUBLE_EQ(alm->FechaRecepcionPedido(5, 3, "Ultima").value(), 0);
    EXPECT_DOUBLE_EQ(alm->FechaRecepcionPedido(0, 1, "Ultima").value(), 0);
    // the module's receipt table is left on its primary order
    EXPECT_FALSE(alm->TieneRedondeo(1));
    // Zero decimals are what makes a currency count as rounded.
    run("INSERT INTO MONEDA (Codigo, Abreviatura, Decimales, Cambio) VALUES (3, 'JPY', 0, 150)");
    EXPECT_TRUE(alm->TieneRedondeo(3));
    EXPECT_FALSE(alm->TieneRedondeo(77));  // no row: two decimals, as every read of a currency
}

// The database functions of order lines answer what the list forms list,
// on random orders, deliveries and receipts.
TEST_P(PendingQuantitiesTest, OrderLineFunctionsAgreeWithTheListForms)
{
    // The fixed seed repeats the same documents on each run, so a failure can be reproduced.
    QRandomGenerator rnd(30);
    const char* estados[] = {"Pendiente", "Pendiente", "Previsto", "Terminado"};
    for (int n = 1; n <= 6; ++n) {
        // Both headers carry rate 1, which the comparison of converted and original amounts below
        // relies on.
        inserta("PEDIDO", "NumeroRegistro, CodigoMoneda, Cambio", QString("%1, 1, 1").arg(n));
        inserta("PEDIDOC", "NumeroPedido, CodigoMoneda, Cambio", QString("%1, 1, 1").arg(n));
        for (int l = 1; l <= 3; ++l) {
            // The upper bound is exclusive: 1 to 29. Up to two deliveries of 1 to 14 follow, so
            // some lines may be delivered beyond their order.
            const int cant = rnd.bounded(1, 30);
            pedido(n, l, "A", cant, estados[rnd.bounded(4)]);
            pedidoCompra(n, l, "A", cant, estados[rnd.bounded(4)], 1.5);
            for (int k = rnd.bounded(3); k > 0; --k) {
                // Static, so the document numbers go on from line to line and none repeats.
                static int alb = 0, ent = 0;
                albaran(++alb, 1, n, l, rnd.bounded(1, 15));
                entrada(++ent, 1, n, l, rnd.bounded(1, 15));
            }
        }
    }
    QString enviar, recibir;
    alm->CantidadPteEnviarYLista("A", "", enviar);
    alm->CantidadPteRecibirYLista("A", "", recibir, "");
    // Finds the quantity of a line in rows such as "1/2;6".
    auto enLista = [](const QString& lista, int n, int l) {
        for (const QString& x : lista.split("\r\n", Qt::SkipEmptyParts))
            if (x.section(';', 0, 0) == QString("%1/%2").arg(n).arg(l))
                return x.section(';', 1).toDouble();
        // Lines with nothing pending are not listed, so a missing row means 0. It is written 0.0
        // because both returns of the lambda must have the same type.
        return 0.0;
    };
    for (int n = 1; n <= 6; ++n)
        for (int l = 1; l <= 3; ++l) {
            SCOPED_TRACE(QString("%1/%2").arg(n).arg(l).toStdString());
            EXPECT_DOUBLE_EQ(alm->CantidadPteEnviarPedido(n, l), enLista(enviar, n, l));
            EXPECT_DOUBLE_EQ(alm->CantidadPteRecibirPedido(n, l), enLista(recibir, n, l));
            // Delivered and received quantities are compared with a plain sum, whatever the line's
            // state; num reads the text of a sum without rows as 0 if it holds no number.
            EXPECT_DOUBLE_EQ(alm->CantidadEnviadaPedido(n, l),
                             num(sql(QString("SELECT SUM(Cantidad) FROM LALBARAN WHERE NumeroRegistro = %1 AND LineaRegistro = %2").arg(n).arg(l))));
            EXPECT_DOUBLE_EQ(alm->CantidadRecibidaPedido(n, l),
                             num(sql(QString("SELECT SUM(Cantidad) FROM LENTRADA WHERE NumeroPedido = %1 AND LineaPedido = %2").arg(n).arg(l))));
            EXPECT_DOUBLE_EQ(alm->ImportePteRecibirPedido(n, l), alm->ImportePteRecibirMOriginalPedido(n, l));
        }
    // A failed database function could pass above wherever 0 is expected, so the last error must
    // be empty too.
    EXPECT_TRUE(alm->FuncionesSQL()->UltimoError.isEmpty()) << s(alm->FuncionesSQL()->UltimoError);
}

TEST_P(PendingQuantitiesTest, PendingAmountsRoundEachDiscountAndConvertByTheRate)
{
    inserta("PEDIDO", "NumeroRegistro, CodigoMoneda, Cambio", "1, 1, 2");
    inserta("LPEDIDO", "NumeroRegistro, Linea, CodigoArticulo, Cantidad, Estado, Precio, Dto1, Dto2, Dto3",
            "1, 1, 'A', 10, 'Pendiente', 12.5, 10, 0, 5");
    albaran(1, 1, 1, 1, 0);
    // 10 x 12.5 = 125; less 10% is 112.5, less 0% the same, less 5% is 106.875, rounded to 106.88.
    EXPECT_DOUBLE_EQ(alm->ImportePteEnviarMOriginalPedido(1, 1), 106.88);
    // The rate applies to the rounded amount: 106.88 x 2 = 213.76, where 106.875 x 2 would give
    // 213.75.
    EXPECT_DOUBLE_EQ(alm->ImportePteEnviarPedido(1, 1, ""), 213.76);
    generales("TipoCambioInvertido = 'SI'");
    // Inverted, the rate divides: 106.88 / 2 = 53.44.
    EXPECT_DOUBLE_EQ(alm->ImportePteEnviarPedido(1, 1, ""), 53.44);
    EXPECT_DOUBLE_EQ(alm->ImportePteEnviarPedido(0, 1, ""), 0);

    inserta("PEDIDOC", "NumeroPedido, CodigoMoneda, Cambio", "4, 1, 1");
    inserta("LPEDIDOC", "NumeroPedido, Linea, CodigoArticulo, Cantidad, Estado, Precio, Dto1, Dto2, Dto3",
            "4, 1, 'A', 12, 'Previsto', 12.5, 10, 0, 5");
    inserta("LPEDIDOC", "NumeroPedido, Linea, CodigoArticulo, Cantidad, Estado, Precio, Dto1, Dto2, Dto3",
            "4, 2, 'A', 1, 'Terminado', 1, 0, 0, 0");
    entrada(1, 1, 4, 2, 2);  // another line: counts for a line that is not pending
    EXPECT_DOUBLE_EQ(alm->ImportePteRecibirMOriginalPedido(4, 1), 106.88);
    EXPECT_DOUBLE_EQ(alm->ImportePteRecibirMOriginalPedido(4, 2), 0);
    EXPECT_DOUBLE_EQ(alm->ImportePteRecibirPedido(4, 1), 106.88);
}

// Disponible adds or takes off the terms that the composition names. Stock of A is 100 + 8 = 108,
// of which 8 are on consignment.
TEST_P(PendingQuantitiesTest, AvailabilityByComposition)
{
    articulo("A", ", UnidadAlternativaCompra, FactorConversionCompra, UnidadAlternativaVenta, FactorConversionVenta",
             ", 'CAJ', 12, 'PAQ', 10");
    articulo("B");
    parametros({"ControlAlmacenes=SI"});
    {
        Mov mv;
        mv.articulo = "A";
        mv.cantidad = 100;
        mv.almacen = "01";
        post(mv);
    }
    {
        Mov mv;
        mv.articulo = "B";
        mv.cantidad = 100;
        mv.almacen = "01";
        post(mv);
    }
    inserta("PROVEEDR", "Codigo, CodigoAlmacenConsignacion", "1, 'CONS'");
    {
        Mov mv;
        mv.articulo = "A";
        mv.cantidad = 8;
        mv.almacen = "CONS";
        post(mv);
    }
    pedidoCompra(1, 1, "A", 5);
    pedido(1, 1, "A", 3);
    inserta("OORDEN", "NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "10, 1, 'Z', 1, 2, 'Abierta'");
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, SituacionOrden",
            "10, 'Z', 1, 'A', 1, 2, 'Abierta'");  // reserves 4
    // Removed only after posting. The supplier still names CONS as its consignment warehouse, and
    // the cases below still expect its 8 to come off.
    run("DELETE FROM ALMACEN WHERE CodigoAlmacen = 'CONS'");

    struct Caso {
        const char* composicion;
        double disponible;
    };
    // Only the presence of a term counts: Pte.Enviar is taken off even after a plus, and a
    // repeated Res.Fabricar comes off once. An empty composition means stock less reserved, 108 -
    // 8 - 4 = 96.
    const Caso casos[] = {
        {"", 108 - 8 - 4},
        {"Res.Fabricar + Stock", 96},
        {"Stock + Pte.Enviar", 108 - 8 - 3},
        {"Pte.Recibir", 5},
        {"Stock - Res.Fabricar - Res.Fabricar", 96},
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(alm->Disponible("A", c.composicion), c.disponible) << c.composicion;
    EXPECT_DOUBLE_EQ(alm->Disponible("NOHAY", "Stock"), 0);
    generales("CantidadUdAltCompra = 'SI'");
    // 5 purchase units x 12 = 60 in the stock unit.
    EXPECT_DOUBLE_EQ(alm->Disponible("A", "Pte.Recibir"), 60);
    EXPECT_DOUBLE_EQ(alm->Disponible("B", "Pte.Recibir"), 0);
    generales("CantidadUdAltVenta = 'SI', UdAltVentaEnPedido = 'NO'");
    // Sales to send are negative. For the whole article the 3 stay as ordered; by warehouse they
    // are multiplied by the sales factor, 3 x 10 = 30.
    EXPECT_DOUBLE_EQ(alm->Disponible("A", "Pte.Enviar"), -3);
    EXPECT_DOUBLE_EQ(alm->DisponibleAlmacen("A", "01", "Pte.Enviar"), -30);
    // the warehouse's stock, and none for a warehouse without the article's row
    EXPECT_DOUBLE_EQ(alm->DisponibleAlmacen("A", "01", "Stock"), 100);
    EXPECT_DOUBLE_EQ(alm->DisponibleAlmacen("A", "CONS", "Stock"), 0);
    EXPECT_DOUBLE_EQ(alm->DisponibleAlmacen("A", "", "Stock"), 0);
}

// The stock term takes the consignment warehouses off once, together, with
// the warehouses controlled or not.
TEST_P(PendingQuantitiesTest, StockTermTakesTheConsignmentWarehousesOffOnce)
{
    struct Caso {
        const char* control;
        double disponible;
    };
    // The posts add up to 100 + 8 + 4 = 112. With control on, both consignment balances come off
    // and leave 100; with it off the full 112 is expected.
    for (const Caso& c : {Caso{"SI", 100}, Caso{"NO", 112}}) {
        SCOPED_TRACE(c.control);
        // Both cases run in one test on the same tables, so the rows of the first must go before
        // the second posts its own.
        run("DELETE FROM MOVIMTO");
        run("DELETE FROM PROVEEDR");
        run("DELETE FROM ARTICULO");
        articulo("A");
        parametros({QString("ControlAlmacenes=") + c.control});
        inserta("PROVEEDR", "Codigo, CodigoAlmacenConsignacion", "1, 'CONS'");
        inserta("PROVEEDR", "Codigo, CodigoAlmacenConsignacion", "2, 'CON2'");
        const std::pair<const char*, double> saldos[] = {{"01", 100}, {"CONS", 8}, {"CON2", 4}};
        for (const auto& [almacen, cantidad] : saldos) {
            Mov mv;
            mv.articulo = "A";
            mv.cantidad = cantidad;
            mv.almacen = almacen;
            post(mv);
        }
        EXPECT_DOUBLE_EQ(alm->Disponible("A", "Stock"), c.disponible);
        // Nothing is reserved, so a second term must leave the figure as it was.
        EXPECT_DOUBLE_EQ(alm->Disponible("A", "Stock - Res.Fabricar"), c.disponible);
    }
}

TEST_P(PendingQuantitiesTest, QuantityTextsWithTheirUnits)
{
    articulo("A", ", UnidadMedida, UnidadAlternativaCompra, FactorConversionCompra, UnidadAlternativaVenta, FactorConversionVenta",
             ", 'UD', 'CAJ', 12, 'PAQ', 10");
    pedidoCompra(1, 1, "A", 5);
    pedido(1, 1, "A", 3);
    // Sets only the quantity; the 120 expected for A below rely on the defaults of Mov.
    Mov m;
    m.cantidad = 120;
    post(m);
    // The part after the second semicolon is the text for zero, and the empty one before it lets
    // negatives use the first format.
    const QString q0 = FormatFloat(PlantillaNumerica(1) + " ;;0 ", 5);
    EXPECT_EQ(s(alm->TextoPteRecibir("A")), s(q0 + " UD"));  // purchase units not kept: the stock unit only
    // A kind other than Compra or Venta gives an empty text.
    EXPECT_EQ(s(alm->TextoDisponible("A", "Otro")), "");
    generales("CantidadUdAltCompra = 'SI', CantidadUdAltVenta = 'SI', UdAltVentaEnPedido = 'SI'");
    auto q = [](double v) { return FormatFloat(PlantillaNumerica(1) + " ;;0 ", v); };
    // The document's unit comes first, then the stock unit: 5 CAJ x 12 = 60 UD.
    EXPECT_EQ(s(alm->TextoPteRecibir("A")), s(q(5) + " CAJ / " + q(60) + " UD"));
    EXPECT_EQ(s(alm->TextoPteEnviar("A")), s(q(3) + " PAQ / " + q(30) + " UD"));
    // Stock goes the other way, divided by the factor: 120 / 12 = 10 CAJ, and below 120 / 10 = 12
    // PAQ.
    EXPECT_EQ(s(alm->TextoDisponible("A", "Compra")), s(q(10) + " CAJ / " + q(120) + " UD"));
    EXPECT_EQ(s(alm->TextoDisponible("A", "Venta")), s(q(12) + " PAQ / " + q(120) + " UD"));
    EXPECT_EQ(s(q(0)), "0 ");
}

// Parameterised tests run only once instantiated; this line does it for the suite.
VOSKELT_DATAMODULE_BACKENDS(PendingQuantitiesTest);

}  // namespace
