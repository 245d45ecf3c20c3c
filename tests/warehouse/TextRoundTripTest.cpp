// Texts that hold the list separator, line breaks, quotes and accents read
// back exactly through the detail lists and the stock ledger, on both
// backends; statements that fail are seen where they used to read as nothing.
#include "genew/datamodule/SentenciasSQL.h"
#include "platform/core/Seam.h"
#include "platform/db/DbError.h"
#include "tests/support/TestSupport.h"
#include "tests/warehouse/PendingFixture.h"

namespace {

using namespace warehousetest;

// Each breaks a "|"/CR LF text of rows in its own way.
const QStringList kTextos{QStringLiteral("Caña|Rota"), QStringLiteral("Línea\r\nSegunda"),
                          QStringLiteral("O'Hara \"Hijos\""), QStringLiteral("Ñandú·áé|íóú\r\nü")};

class TextRoundTripTest : public PendingTest {
protected:
    DialogosGrabados dialogos;
    std::unique_ptr<ScopedSeam<DialogosAlmacen>> instalado;
    void SetUp() override
    {
        PendingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        instalado = std::make_unique<ScopedSeam<DialogosAlmacen>>(dialogos);
    }
    void TearDown() override
    {
        instalado.reset();
        PendingTest::TearDown();
    }
    // A row with its texts bound, whatever they hold.
    void fila(const QString& tabla, const QString& columnas, const QVariantList& valores)
    {
        QStringList marcas;
        for (int i = 0; i < valores.size(); ++i)
            marcas << QStringLiteral("?");
        bd::Ejecutar("INSERT INTO " + tabla + " (" + columnas + ") VALUES (" + marcas.join(", ") + ")", valores);
    }
    // The rows the last list received.
    const QList<QVariantList>& recibidas() { return dialogos.filas.last(); }
};

TEST_P(TextRoundTripTest, CustomerNamesAndDescriptionsReachTheListsAsTheyAre)
{
    articulo("A");
    for (int i = 0; i < kTextos.size(); ++i) {
        pedido(i + 1, 1, "A", 10 + i);
        fila("PEDIDO", "NumeroRegistro, CodigoCliente, Nombre, CodigoMoneda, Cambio", {i + 1, 40, kTextos[i], 1, 1});
        fila("LPEDIDO", "NumeroRegistro, Linea, CodigoCliente, CodigoArticulo, Descripcion, Cantidad, Estado, Precio, Importe",
             {i + 1, 2, 40, "A", kTextos[i], 5.0, "Pendiente", 2.0, 10.0});
    }

    // the article's pending lines: order, customer and its name
    alm->VerDetalleCantidadPendienteEnviar("A");
    ASSERT_EQ(recibidas().size(), kTextos.size() * 2);
    int vistas = 0;
    for (const QVariantList& f : recibidas()) {
        ASSERT_EQ(f.size(), 5);
        const int n = f[2].toString().section('/', 0, 0).toInt();
        if (f[2].toString().endsWith("/1")) {
            EXPECT_DOUBLE_EQ(f[1].toDouble(), 10 + n - 1) << s(f[2].toString());
            EXPECT_EQ(f[3].toInt(), 40);
            EXPECT_EQ(s(f[4].toString()), s(kTextos[n - 1]));
            ++vistas;
        }
    }
    EXPECT_EQ(vistas, kTextos.size());

    // the customer's pending lines: every column in its place, the pending
    // quantity and amount inserted after the texts
    dialogos.eleccion = "Linea";
    alm->VerDetallePedidosPendientesCliente(40);
    for (const QVariantList& f : recibidas()) {
        ASSERT_EQ(f.size(), 11);
        if (f[1].toInt() != 2)
            continue;
        EXPECT_EQ(s(f[4].toString()), s(kTextos[f[0].toInt() - 1]));
        EXPECT_DOUBLE_EQ(f[6].toDouble(), 5);
        EXPECT_DOUBLE_EQ(f[9].toDouble(), 10);
        EXPECT_EQ(s(f[10].toString()), "Pendiente");
    }
}

TEST_P(TextRoundTripTest, SupplierNamesAndDestinationsReachTheListsAsTheyAre)
{
    articulo("A");
    for (int i = 0; i < kTextos.size(); ++i) {
        pedidoCompra(i + 1, 1, "A", 4 + i);
        run(QString("UPDATE LPEDIDOC SET Destino = '%1' WHERE NumeroPedido = %2").arg(QString(kTextos[i]).replace("'", "''")).arg(i + 1));
        fila("PEDIDOC", "NumeroPedido, CodigoProveedor, Nombre", {i + 1, 70, kTextos[i]});
    }
    alm->VerDetalleCantidadPendienteRecibir("A");
    ASSERT_EQ(recibidas().size(), kTextos.size());
    for (const QVariantList& f : recibidas()) {
        ASSERT_EQ(f.size(), 6);
        const int n = f[2].toString().section('/', 0, 0).toInt();
        ASSERT_GE(n, 1);
        EXPECT_DOUBLE_EQ(f[1].toDouble(), 4 + n - 1);
        EXPECT_EQ(f[3].toInt(), 70);
        EXPECT_EQ(s(f[4].toString()), s(kTextos[n - 1]));
        EXPECT_EQ(s(f[5].toString()), s(kTextos[n - 1]));
    }
}

TEST_P(TextRoundTripTest, ArticleCodesDescriptionsAndLotsOfADocumentsMovements)
{
    const QStringList codigos{"A|1", "A\r\n2", "A'3", "Ñ·4"};
    for (int i = 0; i < codigos.size(); ++i) {
        fila("ARTICULO", "Codigo, Descripcion", {codigos[i], kTextos[i]});
        fila("MOVIMTO", "Numero, CodigoArticulo, Fecha, TipoMovimiento, Cantidad, NumeroDocumento, LineaDocumento, NumeroLote",
             {i + 1, codigos[i], QDateTime(QDate(2026, 3, 1 + i), QTime(0, 0)), "EC", 1.0 + i, 125, 1, kTextos[i]});
    }
    alm->VerDetalleMovimientosDocumento("125/1", "EC");
    ASSERT_EQ(recibidas().size(), codigos.size());
    for (int i = 0; i < codigos.size(); ++i) {
        const QVariantList& f = recibidas()[i];  // oldest first
        ASSERT_EQ(f.size(), 9);
        EXPECT_EQ(s(f[0].toString()), s(codigos[i]));
        EXPECT_EQ(s(f[1].toString()), s(kTextos[i]));
        EXPECT_EQ(s(f[3].toString()), "EC");
        EXPECT_DOUBLE_EQ(f[6].toDouble(), 1.0 + i);
        EXPECT_EQ(s(f[8].toString()), s(kTextos[i]));
    }
}

// Postings whose article, warehouse, lot, version and location hold such
// texts are found again by the stock queries that name them.
TEST_P(TextRoundTripTest, LedgerCodesComeBackThroughTheStockQueries)
{
    parametros({"ControlNumeroLote=SI", "ControlUbicaciones=SI", "ControlAlmacenes=SI", "ControlVersion=SI"});
    struct Caso {
        QString articulo, almacen, lote, version, ubicacion;
    };
    const std::vector<Caso> casos{
        {"Caña|Rota", "W|1", "L|1", "V|1", "U|1"},
        {"Lín\r\nea", "W\r\n2", "L\r\n2", "V\r\n2", "U\r\n2"},
        {"O'Hara \"H\"", "W'3", "L'3 \"x\"", "V'3", "U'3"},
        {"Ñandú·é", "Wñ·4", "Lñ·á|\r\n", "Vé·4", "Uú·4|"},
    };
    for (const Caso& c : casos) {
        articulo(QString(c.articulo).replace("'", "''"));
        Mov m;
        m.articulo = c.articulo;
        m.almacen = c.almacen;
        m.lote = c.lote;
        m.version = c.version;
        m.ubicacion = c.ubicacion;
        m.cantidad = 7;
        m.fecha = Dia(2);
        post(m);
        m.tipo = "SV";
        m.cantidad = 2;
        m.fecha = Dia(3);
        post(m);
    }
    for (const Caso& c : casos) {
        const std::string caso = s(c.articulo);
        EXPECT_DOUBLE_EQ(alm->StockArticulo(c.articulo), 5) << caso;
        EXPECT_DOUBLE_EQ(alm->StockAlmacen(c.articulo, c.almacen), 5) << caso;
        EXPECT_DOUBLE_EQ(alm->StockLote(c.articulo, c.lote), 5) << caso;
        EXPECT_DOUBLE_EQ(alm->StockVersion(c.articulo, c.version), 5) << caso;
        EXPECT_DOUBLE_EQ(alm->StockAlmacenFecha(c.articulo, c.almacen, Dia(2)), 7) << caso;
        EXPECT_DOUBLE_EQ(alm->StockLoteFecha(c.articulo, c.lote, Dia(2)), 7) << caso;
        EXPECT_DOUBLE_EQ(alm->StockVersionFecha(c.articulo, c.version, Dia(9)), 5) << caso;
        EXPECT_DOUBLE_EQ(alm->StockUbicacionFecha(c.articulo, c.ubicacion, Dia(9)), 5) << caso;
        EXPECT_DOUBLE_EQ(alm->StockUbicacion(c.articulo, c.ubicacion), 5) << caso;
        // the combination walks the ledger with every dimension named
        EXPECT_DOUBLE_EQ(alm->StockArticulo(c.articulo, c.almacen, c.version, c.lote, c.ubicacion), 5) << caso;
        int n = 0;
        EXPECT_DOUBLE_EQ(alm->StockLote(c.articulo, c.lote, n), 5) << caso;
        EXPECT_GT(n, 0) << caso;
        EXPECT_EQ(s(alm->VersionLote(c.articulo, c.lote)), s(c.version));
        EXPECT_EQ(alm->FechaUltimoMovimientoAlmacen(c.articulo, c.almacen).value(), Dia(3).value()) << caso;
        EXPECT_TRUE(alm->ExisteNumeroLote(c.articulo, c.lote)) << caso;
        // another article's texts find nothing
        EXPECT_DOUBLE_EQ(alm->StockLoteFecha(c.articulo, c.lote + "x", Dia(9)), 0) << caso;
    }
}

// The lot's location: the newest entry of the lot has none, an older one
// still holds it: the older one's location answers (also for a lot and a
// location that hold separators, quotes and accents).
TEST_P(TextRoundTripTest, TheLotLocationSkipsANewerEntryWithoutLocation)
{
    parametros({"ControlNumeroLote=SI", "ControlUbicaciones=SI"});
    for (const auto& [articuloCaso, lote, ubicacion] :
         {std::tuple<QString, QString, QString>{"A", "L", "U1"}, {"B|'\r\n", "L|'\r\nñ", "U|é'\r\n"}}) {
        articulo(QString(articuloCaso).replace("'", "''"));
        Mov antigua;
        antigua.articulo = articuloCaso;
        antigua.cantidad = 5;
        antigua.fecha = Dia(1);
        antigua.lote = lote;
        antigua.ubicacion = ubicacion;
        post(antigua);
        Mov nueva = antigua;
        nueva.cantidad = 2;
        nueva.fecha = Dia(3);
        nueva.ubicacion.clear();
        const int sinUbicacion = post(nueva);
        int n = 0;
        EXPECT_EQ(s(alm->UbicacionLote(articuloCaso, lote, n)), s(ubicacion));
        EXPECT_GT(n, 0);
        EXPECT_NE(n, sinUbicacion);
    }
}

// Reads that used to answer nothing when their statement failed now let the
// failure reach the caller: a list whose customer cannot be read, the units
// of an article.
TEST_P(TextRoundTripTest, AFailingReadIsSeen)
{
    articulo("A");
    pedido(1, 1, "A", 10);
    fila("PEDIDO", "NumeroRegistro, CodigoCliente, Nombre", {1, 40, "Cliente"});
    alm->VerDetalleCantidadPendienteEnviar("A");
    ASSERT_EQ(recibidas().size(), 1);
    EXPECT_EQ(s(recibidas()[0][4].toString()), "Cliente");

    // the order header without its name column, the article without its units
    run("DROP TABLE PEDIDO");
    run("CREATE TABLE PEDIDO (NumeroRegistro INT, CodigoCliente INT)");
    EXPECT_THROW(alm->VerDetalleCantidadPendienteEnviar("A"), db::DbError);
    EXPECT_EQ(dialogos.filas.size(), 1);  // no list with an empty customer

    run("DROP TABLE ARTICULO");
    run("CREATE TABLE ARTICULO (Codigo VARCHAR(20))");
    run("INSERT INTO ARTICULO (Codigo) VALUES ('A')");
    QString medida, compra, venta;
    EXPECT_THROW(alm->TextosUnidades("A", medida, compra, venta), db::DbError);
    EXPECT_THROW(alm->ConvertirCantidad(3, "A", "MedidaACompra"), db::DbError);
}

VOSKELT_DATAMODULE_BACKENDS(TextRoundTripTest);

}  // namespace
