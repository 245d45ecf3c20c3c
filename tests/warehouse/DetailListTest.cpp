// The read-only lists behind the pending figures: the texts the list and
// choice dialogs receive.
#include "platform/core/Seam.h"
#include "tests/warehouse/PendingFixture.h"

namespace {

using namespace warehousetest;

// Drives the module's read-only detail views and checks what reaches the user: the recording
// dialogs keep each list's layout text, its rows and any choice offered, in call order. A test
// inserts rows, calls a view on the module and reads the newest recording; two tests also compare
// the SQL sent. Rows are parted by CRLF and fields by '|', so the tests split the text to reach
// one value.
class DetailListTest : public PendingTest {
protected:
    DialogosGrabados dialogos;
    // Declared after the recorder it refers to, so it is destroyed first even if TearDown does not
    // run.
    std::unique_ptr<ScopedSeam<DialogosAlmacen>> instalado;
    void SetUp() override
    {
        PendingTest::SetUp();
        instalado = std::make_unique<ScopedSeam<DialogosAlmacen>>(dialogos);
    }
    void TearDown() override
    {
        // The replacement is taken out before the base class tears down what SetUp built ahead of
        // it.
        instalado.reset();
        PendingTest::TearDown();
    }
};

TEST_P(DetailListTest, PendingOrderLinesOfAnArticle)
{
    articulo("A");
    pedido(1, 1, "A", 10, "Pendiente", 5);
    albaran(1, 1, 1, 1, 4);
    pedido(2, 1, "A", 3, "Pendiente", 2);  // its order header is missing
    inserta("PEDIDO", "NumeroRegistro, CodigoCliente, Nombre", "1, 40, 'O''Hara'");
    alm->VerDetalleCantidadPendienteEnviar("A");
    ASSERT_EQ(dialogos.listas.size(), 1);
    EXPECT_EQ(s(dialogos.listas[0]),
              "Titulo=Detalle de Cantidad Pendiente de Enviar del Artículo: A\r\nFormato=0,0,600,0;\r\nNumeroCampos=5\r\n"
              "DefinicionCampos=FechaEntrega,ftDateTime,0;Cantidad,ftFloat,0;NumeroRegistro,ftString,15;"
              "CodigoCliente,ftInteger,0;Nombre,ftString,40\r\nOpciones=NoRedimensionarGrid\r\nModo=Consulta");
    const QStringList filas = dialogos.datos[0].split("\r\n");
    ASSERT_EQ(filas.size(), 2);
    // Field 0, the date, is cut off here. Order 2 has no PEDIDO row, yet its line is still listed,
    // with customer and name empty.
    EXPECT_EQ(s(filas[0].section('|', 1)), "3|2/1||");
    // 10 ordered less 4 delivered leaves 6.
    EXPECT_EQ(s(filas[1].section('|', 1)), "6|1/1|40|O'Hara");
    EXPECT_FALSE(filas[0].section('|', 0, 0).isEmpty());  // the delivery date
    // an article without pending lines opens the list empty; no article, no list
    alm->VerDetalleCantidadPrevistoEnviar("A");
    // value(1) is also empty when there is no second entry; the count of two lists below is what
    // proves this one opened.
    EXPECT_EQ(s(dialogos.datos.value(1)), "");
    alm->VerDetalleCantidadPendienteEnviar("");
    EXPECT_EQ(dialogos.listas.size(), 2);
}

TEST_P(DetailListTest, PartnerListsSortByTheChosenColumn)
{
    // The rate of 2 turns the line amount of 10 into the 20 expected below.
    inserta("ALBARAN", "NumeroAlbaran, CodigoCliente, Cambio, Fecha", "1, 40, 2, " + almacen::Fecha(Dia(3)));
    inserta("LALBARAN", "NumeroAlbaran, Linea, CodigoArticulo, Cantidad, Importe, NumeroFactura", "1, 1, 'A', 2, 10, 0");
    // Already on invoice 77, so this line must stay out of the pending list.
    inserta("LALBARAN", "NumeroAlbaran, Linea, CodigoArticulo, Cantidad, Importe, NumeroFactura", "1, 2, 'B', 1, 5, 77");
    // Listens only from here on, so the inserts above are not among its statements.
    Registro reg;
    dialogos.eleccion = "Fecha";
    alm->VerDetalleAlbaranesPendientesCliente(40);
    ASSERT_EQ(dialogos.opciones.size(), 1);
    EXPECT_EQ(s(dialogos.opciones[0]),
              "Titulo=Seleccion de Ordenación\r\nFormato=0,0,300,0\r\nOpciones=Ordenada\n--\n"
              "NumeroAlbaran\r\nLinea\r\nFecha\r\nCodigoArticulo\r\nDescripcion\r\nCantidad\r\nImporte");
    // The bare column name chosen gets its table's alias: Fecha comes from the header (A), Linea
    // from the line (L).
    EXPECT_TRUE(dada(reg, "SELECT L.NumeroAlbaran, L.Linea, A.Fecha, L.CodigoArticulo, L.Descripcion, L.Cantidad, (L.Importe * "
                          "A.Cambio) AS Importe  FROM ALBARAN A JOIN LALBARAN L ON A.NumeroAlbaran = L.NumeroAlbaran  WHERE "
                          "(L.NumeroFactura IS NULL OR L.NumeroFactura = 0 )   AND A.CodigoCliente=40  ORDER BY A.Fecha"));
    ASSERT_EQ(dialogos.datos.size(), 1);
    EXPECT_EQ(dialogos.datos[0].count("\r\n"), 0);
    EXPECT_TRUE(dialogos.datos[0].startsWith("1|1|"));
    EXPECT_TRUE(dialogos.datos[0].endsWith("|A||2|20"));
    dialogos.eleccion = "Linea";
    alm->VerDetalleAlbaranesPendientesCliente(40);
    EXPECT_TRUE(reg.sentencias.last().contains("ORDER BY L.Linea"));
    // An empty choice still opens the list, only unsorted.
    dialogos.eleccion.clear();
    alm->VerDetalleAlbaranesPendientesCliente(40);
    EXPECT_FALSE(reg.sentencias.last().contains("ORDER BY"));
    alm->VerDetalleAlbaranesPendientesCliente(0);
    // Three calls for customer 40 opened a list each; customer 0 opened none.
    EXPECT_EQ(dialogos.listas.size(), 3);

    // the pending quantity and amount go in at their positions
    inserta("PEDIDO", "NumeroRegistro, CodigoMoneda, Cambio", "1, 1, 1");
    inserta("LPEDIDO", "NumeroRegistro, Linea, CodigoCliente, CodigoArticulo, Cantidad, Estado, Precio, Importe",
            "1, 1, 40, 'A', 10, 'Pendiente', 2, 20");
    // Delivers 4 of the 10, leaving 6 pending, worth 6 x 2 = 12.
    albaran(2, 1, 1, 1, 4);
    dialogos.eleccion = "Linea";
    alm->VerDetallePedidosPendientesCliente(40);
    const QStringList campos = dialogos.datos.last().split('|');
    // Also proves there is a single row, since a second one would add more separators.
    ASSERT_EQ(campos.size(), 11);
    EXPECT_EQ(s(campos[6]), "6");
    EXPECT_EQ(s(campos[9]), "12");
    EXPECT_EQ(s(campos[10]), "Pendiente");
    EXPECT_TRUE(dialogos.listas.last().endsWith("CamposTotalizadores=ImportePendiente"));
}

TEST_P(DetailListTest, MovementsOfADocument)
{
    articulo("A");
    // Dates run against the numbers: movement 1 falls on day 9, movement 2 on day 8. Movement 3
    // differs in line and 4 in type, so the filter below leaves 1 and 2.
    for (auto [n, doc, lin, tipo] : {std::tuple{1, 125, 3, "EOF"}, {2, 125, 3, "SOF"}, {3, 125, 4, "EOF"}, {4, 125, 3, "EC"}})
        run(QString("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento) "
                    "VALUES (%1, 'A', %2, '%3', 1, %4, %5)")
                .arg(n).arg(almacen::Fecha(Dia(10 - n))).arg(tipo).arg(doc).arg(lin));
    Registro reg;
    // The text after the slash is the document line, and the comma-separated types become the IN
    // list.
    alm->VerDetalleMovimientosDocumento("125/3", "EOF,SOF");
    EXPECT_TRUE(dada(reg, "SELECT M.CodigoArticulo, A.Descripcion, M.Fecha, M.TipoMovimiento, M.CodigoCuenta, M.CodigoAlmacen, "
                          "M.Cantidad, M.Version, M.NumeroLote FROM MOVIMTO M JOIN ARTICULO A ON M.CodigoArticulo = A.Codigo "
                          "WHERE M.NumeroDocumento = 125 AND M.LineaDocumento = 3 AND M.TipoMovimiento IN ('EOF','SOF') "
                          "ORDER BY M.Fecha"));
    ASSERT_EQ(dialogos.datos.size(), 1);
    const QStringList filas = dialogos.datos[0].split("\r\n");
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(s(filas[0].section('|', 3, 3)), "SOF");  // oldest first
    EXPECT_EQ(s(filas[1].section('|', 3, 3)), "EOF");
    EXPECT_TRUE(dialogos.listas[0].startsWith("Titulo=Detalle de Movimientos del Documento: 125/3\r\n"));
    // a document that is no number shows nothing; a type with a quote stays a text
    const int antes = reg.sentencias.size();
    alm->VerDetalleMovimientosDocumento("125/x", "");
    alm->VerDetalleMovimientosDocumento("1 OR 1=1", "");
    EXPECT_EQ(dialogos.datos.size(), 1);
    // An unchanged count shows the text was refused before any statement was sent.
    EXPECT_EQ(reg.sentencias.size(), antes);
    // Without a slash the statement has no line condition.
    alm->VerDetalleMovimientosDocumento("125", "E'C");
    EXPECT_TRUE(dada(reg, "SELECT M.CodigoArticulo, A.Descripcion, M.Fecha, M.TipoMovimiento, M.CodigoCuenta, M.CodigoAlmacen, "
                          "M.Cantidad, M.Version, M.NumeroLote FROM MOVIMTO M JOIN ARTICULO A ON M.CodigoArticulo = A.Codigo "
                          "WHERE M.NumeroDocumento = 125 AND M.TipoMovimiento IN ('E''C') ORDER BY M.Fecha"));
    // No movement has this type, but the list still opens, empty.
    EXPECT_EQ(s(dialogos.datos.last()), "");
}

// Parameterized tests run only once their suite is instantiated.
VOSKELT_DATAMODULE_BACKENDS(DetailListTest);

}  // namespace
