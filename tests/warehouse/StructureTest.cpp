// Offer quantities and amounts; structures, outlines, the material check and
// article trees.
#include "platform/core/Graphics.h"
#include "platform/widgets/TOutline.h"
#include "tests/warehouse/PendingFixture.h"

#include <QTreeWidget>

namespace {

using namespace warehousetest;

// Adds nothing to PendingTest; the separate name lets the offer tests be grouped and instantiated
// apart from the structure tests below.
class OfferTest : public PendingTest {};

TEST_P(OfferTest, AcceptedAndPendingQuantitiesOfBothFamilies)
{
    // One row describes a family of offers: its offer-line and order-line tables, the key column
    // of the order lines, the Estado value that closes an offer line, and the two methods under
    // test. Member pointers let the same assertions run for both.
    struct Familia {
        const char *lineasOferta, *lineasPedido, *claveLinea, *cerrada;
        double (TMDAlmacen::*aceptada)(int, int);
        double (TMDAlmacen::*pendiente)(int, int);
    };
    const Familia familias[] = {
        {"LOFERTA", "LPEDIDO", "NumeroRegistro", "Aceptada", &TMDAlmacen::CantidadAceptadaOferta, &TMDAlmacen::CantidadPteAceptarOferta},
        {"LOFERTAP", "LPEDIDOC", "NumeroPedido", "Terminada", &TMDAlmacen::CantidadAceptadaOfertaProveedor,
         &TMDAlmacen::CantidadPteAceptarOfertaProveedor},
    };
    for (const Familia& f : familias) {
        // Both passes fail on the same source lines, so the trace names the table that tells them
        // apart.
        SCOPED_TRACE(f.lineasOferta);
        inserta(f.lineasOferta, "NumeroOferta, Linea, Cantidad, Estado", "7, 1, 100, 'Ofertada'");
        inserta(f.lineasOferta, "NumeroOferta, Linea, Cantidad, Estado", QString("7, 2, 100, '%1'").arg(f.cerrada));
        inserta(f.lineasOferta, "NumeroOferta, Linea, Cantidad, Estado", "7, 3, 10, ''");
        int l = 0;
        for (auto [linea, cant] : {std::pair{1, 30}, {1, 20}, {2, 10}, {3, 8}, {3, 7}})
            inserta(f.lineasPedido, QString("%1, Linea, NumeroOferta, LineaOferta, Cantidad").arg(f.claveLinea),
                    QString("1, %1, 7, %2, %3").arg(++l).arg(linea).arg(cant));
        EXPECT_DOUBLE_EQ((alm.get()->*f.aceptada)(7, 1), 50);
        EXPECT_DOUBLE_EQ((alm.get()->*f.pendiente)(7, 1), 50);
        // Without the closing state, 90 would still be pending here: 100 offered less 10 ordered.
        EXPECT_DOUBLE_EQ((alm.get()->*f.pendiente)(7, 2), 0);  // closed
        // 8 and 7 ordered against 10 offered would give -5, and the result stops at 0.
        EXPECT_DOUBLE_EQ((alm.get()->*f.pendiente)(7, 3), 0);  // never negative
        EXPECT_DOUBLE_EQ((alm.get()->*f.pendiente)(7, 9), 0);
        EXPECT_DOUBLE_EQ((alm.get()->*f.aceptada)(0, 1), 0);
    }
    // Two supplier offers answer the same request line, 50/2, so the offered quantity must add up
    // across offers: 4 + 6 = 10.
    inserta("LOFERTAP", "NumeroOferta, Linea, Cantidad, NumeroSolicitud, LineaSolicitud", "8, 1, 4, 50, 2");
    inserta("LOFERTAP", "NumeroOferta, Linea, Cantidad, NumeroSolicitud, LineaSolicitud", "9, 1, 6, 50, 2");
    EXPECT_DOUBLE_EQ(alm->CantidadOfertadaSolicitud(50, 2), 10);
    EXPECT_DOUBLE_EQ(alm->CantidadOfertadaSolicitud(0, 2), 0);
}

TEST_P(OfferTest, AcceptedAmountsRoundEachStep)
{
    for (const char* t : {"OFERTA", "OFERTAP"})
        inserta(t, "NumeroOferta, CodigoMoneda, Cambio", "7, 2, 2");
    // The offered 100 must not enter the amounts: they come from the 10 units ordered below, at
    // 12.5 with discounts of 10, 0 and 5 per cent.
    inserta("LOFERTA", "NumeroOferta, Linea, Cantidad, Precio, Dto1, Dto2, Dto3", "7, 1, 100, 12.5, 10, 0, 5");
    inserta("LOFERTAP", "NumeroOferta, Linea, Cantidad, Precio, Dto1, Dto2, Dto3", "7, 1, 100, 12.5, 10, 0, 5");
    inserta("LPEDIDO", "NumeroRegistro, Linea, NumeroOferta, LineaOferta, Cantidad", "1, 1, 7, 1, 10");
    inserta("LPEDIDOC", "NumeroPedido, Linea, NumeroOferta, LineaOferta, Cantidad", "1, 1, 7, 1, 10");
    // 125.00, 112.50, 112.50, 106.88 in the offer's currency
    EXPECT_DOUBLE_EQ(alm->ImporteAceptadoMOriginalOferta(7, 1), 106.88);
    EXPECT_DOUBLE_EQ(alm->ImporteAceptadoMOriginalOfertaProveedor(7, 1), 106.88);
    // into the base currency as ValorAlCambio converts: times the rate, divided when inverted
    EXPECT_DOUBLE_EQ(alm->ImporteAceptadoOferta(7, 1), 213.75);
    // 250.00, then 225.00, then 213.75: the rate applies before the discounts are rounded.
    // Doubling the rounded 106.88 would give 213.76 instead.
    EXPECT_DOUBLE_EQ(alm->ImporteAceptadoOfertaProveedor(7, 1), 213.75);
    // The same rate of 2 now divides: 62.50, 56.25, and 53.4375 rounded to 53.44.
    generales("TipoCambioInvertido = 'SI'");
    EXPECT_DOUBLE_EQ(alm->ImporteAceptadoOferta(7, 1), 53.44);
    EXPECT_DOUBLE_EQ(alm->ImporteAceptadoOferta(7, 5), 0);
}

VOSKELT_DATAMODULE_BACKENDS(OfferTest);

class StructureTest : public PendingTest {
protected:
    void componente(const QString& padre, int sec, const QString& comp, double cant, const QString& tipo, int op = 0,
                    const QString& ruta = "", const QString& rutaComp = "")
    {
        // The order of the arg calls matters: the first fills %1 and %2 together, and each later
        // one takes the lowest placeholder left. A new column has to keep that sequence.
        inserta("COMPONEN", "CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, Cantidad, Tipo, NumeroOperacion",
                QString("'%1', '%2', %3, '%4', '%5', %6, '%7', %8").arg(padre, ruta).arg(sec).arg(comp, rutaComp).arg(cant).arg(tipo).arg(op));
    }
    // Flattens an outline into one string, a line per node. Items count from 1 and the root is at
    // level 1, so it gets no indent and a node at level 3 gets two spaces.
    static QString textos(const TOutline& o)
    {
        QStringList l;
        for (int i = 1; i <= o.ItemCount(); ++i)
            l << QString(o.Level(i) - 1, ' ') + o.Text(i);
        return l.join("\n");
    }
};

// The three modes differ in how far they open the tree: "Nivel 1" stops at direct components,
// "Normal" opens assemblies (S) but not pieces (T), and "Completo" opens pieces too. The same
// outline is passed throughout, so each call must replace what the last one left.
TEST_P(StructureTest, OutlinesByModeAndCumulativeQuantities)
{
    componente("P", 10, "S", 2, "Conjunto", 5);
    componente("P", 20, "T", 4, "Pieza", 6);
    componente("S", 10, "G", 3, "Pieza", 7);
    componente("T", 10, "U", 9, "Pieza");
    TOutline o;
    alm->CreaOutlineArticulo("P", "", "Nivel 1", &o);
    EXPECT_EQ(s(textos(o)), "P;\n S;;10;2;Conjunto\n T;;20;4;Pieza");
    alm->CreaOutlineArticulo("P", "", "Normal", &o);
    EXPECT_EQ(s(textos(o)), "P;\n S;;10;2;Conjunto\n  G;;10;3;Pieza\n T;;20;4;Pieza");
    alm->CreaOutlineArticulo("P", "", "Completo", &o);
    EXPECT_EQ(s(textos(o)), "P;\n S;;10;2;Conjunto\n  G;;10;3;Pieza\n T;;20;4;Pieza\n  U;;10;9;Pieza");
    // An empty article still yields a root node, with its code and route both empty.
    alm->CreaOutlineArticulo("", "", "Completo", &o);
    EXPECT_EQ(s(textos(o)), ";");

    QStringList datos;
    alm->ConstruyeEstructuraComponentes("P", "", "", "Normal", false, &o, datos);
    // One entry per outline node, in the same order: quantity, type and operation. Quantities
    // multiply down the tree, so G is 2 x 3 = 6 per unit of P; the root is a bare 1.
    EXPECT_EQ(s(datos.join("\n")), "1\n2|Conjunto|5\n6|Pieza|7\n4|Pieza|6");
}

TEST_P(StructureTest, ComponentChangesOfAnOrderLine)
{
    componente("P", 10, "S", 2, "Conjunto", 5);
    componente("P", 20, "T", 4, "Pieza", 6);
    componente("S", 10, "G", 3, "Pieza", 7);
    componente("N", 10, "H", 5, "Pieza");
    auto cambio = [&](const QString& comp, const QString& nuevo, const QString& tipo, double cant, int op) {
        inserta("COMPOPED", "NumeroRegistro, LineaRegistro, CodigoArticulo, CodigoRuta, CodigoComponente, CodigoRutaComponente, "
                            "NuevoComponente, CodigoRutaNuevoComponente, NuevoTipo, NuevaCantidad, NuevaOperacion",
                QString("3, 1, 'P', '', '%1', '', '%2', '', '%3', %4, %5").arg(comp, nuevo, tipo).arg(cant).arg(op));
    };
    cambio("S", "K", "Pieza", 8, 9);    // an assembly becomes a piece
    cambio("T", "N", "Conjunto", 1, 2);  // a piece becomes another assembly
    TOutline o;
    QStringList datos;
    // The answer has to be queued before the call, because the message comes up while the
    // structure is being built.
    user().answer("A", "");  // the components added under N carry no sequence
    alm->ConstruyeEstructuraComponentes("P", "", "3/1", "Normal", true, &o, datos);
    EXPECT_EQ(s(textos(o)), "P;\n K\n N;\n  H;");
    // K and N take their quantities, 8 and 1, from the change rows; H, whose quantity is not
    // found, counts as 0.
    EXPECT_EQ(s(datos.join("\n")), "1\n8|Pieza|0\n1|Pieza|0\n0|Pieza|0");
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "¡No se encuentra la cantidad del componente H en la estructura de N!");
    // without the changes the structure stands
    alm->ConstruyeEstructuraComponentes("P", "", "3/1", "Normal", false, &o, datos);
    EXPECT_EQ(s(textos(o)), "P;\n S;;10;2;Conjunto\n  G;;10;3;Pieza\n T;;20;4;Pieza");
}

// R is its own component, so only a limit on depth can end the walk. Each level adds a single
// node, which makes the item count and the depth equal.
TEST_P(StructureTest, SelfContainingStructureStopsNearLevelHundred)
{
    componente("R", 10, "R", 1, "Conjunto");
    // Answers are used in order: NO to the question whether to stop, so the walk goes on, then the
    // acknowledgement of the final message.
    user().answer("C", "NO").answer("A", "");
    TOutline o;
    alm->CreaOutlineArticulo("R", "", "Normal", &o);
    int nivel = 0;
    for (int i = 1; i <= o.ItemCount(); ++i)
        nivel = std::max(nivel, o.Level(i));
    EXPECT_EQ(nivel, 101);
    ASSERT_EQ(user().messages.size(), 2u);
    EXPECT_EQ(s(user().messages[1].text), "¡El árbol de ésta referencia tiene un desarrollo excesivo!");
    // answering yes leaves what was built
    user().answer("C", "SI");
    alm->CreaOutlineArticulo("R", "", "Normal", &o);
    // Stopping at the question leaves the root and 20 nested copies of R, and the outline is kept
    // rather than cleared.
    EXPECT_EQ(o.ItemCount(), 21);
}

TEST_P(StructureTest, MaterialCheckAgainstAvailability)
{
    componente("P", 10, "S", 2, "Conjunto");
    componente("P", 20, "T", 3, "Pieza");
    componente("S", 10, "G", 3, "Pieza");
    for (const char* a : {"P", "S", "T", "G"})
        articulo(a);
    Mov m;
    m.articulo = "G";
    m.cantidad = 50;
    post(m);
    m.articulo = "T";
    m.cantidad = 20;
    post(m);
    // The pending purchase of 10 raises T from 20 to 30. Ten units of P need exactly 30, so T is
    // not reported missing below.
    pedidoCompra(1, 1, "T", 10);
    QString faltan;
    EXPECT_TRUE(alm->HayMaterialesDisponibles("P", "", "", 5, faltan));  // G 30 of 50, T 15 of 30
    EXPECT_TRUE(faltan.isEmpty());
    EXPECT_FALSE(alm->HayMaterialesDisponibles("P", "", "", 10, faltan));  // G 60 of 50
    // The entry holds the quantity of G per unit of P, 2 x 3 = 6, not the 10 that are short.
    EXPECT_EQ(s(faltan), "6|Pieza|0\r\n");
    // an article without components is its own leaf
    EXPECT_FALSE(alm->HayMaterialesDisponibles("G", "", "", 51, faltan));
    EXPECT_EQ(s(faltan), "1\r\n");
}

TEST_P(StructureTest, OrderTrees)
{
    inserta("ORDEN", "Numero, CodigoArticulo, NumeroOrdenOrigen", "1, 'P', 0");
    inserta("ORDEN", "Numero, CodigoArticulo, NumeroOrdenOrigen", "2, 'S', 1");
    inserta("ORDEN", "Numero, CodigoArticulo, NumeroOrdenOrigen", "3, 'T', 1");
    inserta("ORDEN", "Numero, CodigoArticulo, NumeroOrdenOrigen", "4, 'G', 2");
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente", "1, 'P', 1, 'S'");
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente", "1, 'P', 2, 'T'");
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente", "1, 'S', 1, 'G'");
    // Belongs to order 2, so X must not appear under S in the article tree of order 1.
    inserta("CORDEN", "NumeroOrden, CodigoArticulo, Linea, CodigoComponente", "2, 'S', 1, 'X'");
    TOutline o;
    alm->CreaOutlineOF(1, &o);
    EXPECT_EQ(s(textos(o)), "1\n 2\n  4\n 3");
    alm->CreaOutlineArticuloOF(1, &o);
    EXPECT_EQ(s(textos(o)), "P\n S\n  G\n T");
    // An order that does not exist empties the outline left by the previous call.
    alm->CreaOutlineArticuloOF(9, &o);
    EXPECT_EQ(o.ItemCount(), 0);
    // the module's order table is back on its key, as the ledger needs it
    EXPECT_TRUE(alm->Orden->FindKey({4}));
    EXPECT_EQ(alm->OrigenOF(1), "Produccion");
    inserta("ORDENF", "NumeroOrden, CodigoArticulo", "1, 'P'");
    inserta("ORDENF", "NumeroOrden, CodigoArticulo", "50, 'P'");
    // Order 1 is now in both tables, and ORDEN wins over ORDENF; 50 is only in ORDENF, and 51 is
    // in neither.
    EXPECT_EQ(alm->OrigenOF(1), "Produccion");
    EXPECT_EQ(alm->OrigenOF(50), "Fabricacion");
    EXPECT_EQ(alm->OrigenOF(51), "");
}

TEST_P(StructureTest, ArticleTreesAndNodeKinds)
{
    articulo("A");
    run("UPDATE ARTICULO SET Version = '2', OtrasVersiones = '1 2' WHERE Codigo = 'A'");
    // Inserted out of order on purpose: the tree must list the routes sorted, with the empty one
    // first.
    for (const char* r : {"B", "", "A"})
        inserta("RUTA", "CodigoArticulo, CodigoRuta", QString("'A', '%1'").arg(r));
    QTreeWidget tree;
    alm->GetTreeViewArticulo("A\r\nZ", &tree, "ConRutas,ConVersiones");
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* a = tree.topLevelItem(0);
    QStringList hijos;
    for (int i = 0; i < a->childCount(); ++i)
        hijos << a->child(i)->text(0);
    // Routes come before versions. Version 2 is both the current one and in OtrasVersiones, yet
    // appears once.
    EXPECT_EQ(s(hijos.join("|")), "Ruta: |Ruta: A|Ruta: B|Versión: 1|Versión: 2");
    EXPECT_TRUE(alm->EsNodoArticuloConHijos(a));
    EXPECT_TRUE(alm->EsNodoArticulo(a));
    EXPECT_TRUE(alm->EsNodoRuta(a->child(0)));
    EXPECT_TRUE(alm->EsNodoVersion(a->child(4)));
    EXPECT_FALSE(alm->EsNodoArticulo(a->child(4)));
    // Z has no article row; it still gets a top-level node, but one without children.
    EXPECT_FALSE(alm->EsNodoArticuloConHijos(tree.topLevelItem(1)));
    EXPECT_FALSE(alm->EsNodoArticulo(nullptr));
    // filling again replaces the children
    EXPECT_TRUE(alm->FillTreeViewUd("A", &tree, "ConRutas"));
    // The article node itself must survive the refill, since a still points to it; with versions
    // not asked for, the three routes remain.
    EXPECT_EQ(a->childCount(), 3);

    QStringList lista;
    for (int i = 0; i < 3000; ++i)
        lista << QString::number(i);
    alm->GetTreeViewArticulo(lista.join("\r\n"), &tree, "");
    // 3000 articles are the most accepted. They replace the earlier nodes, so a must not be used
    // from here on.
    EXPECT_EQ(tree.topLevelItemCount(), 3000);
    user().answer("A", "");
    alm->GetTreeViewArticulo(lista.join("\r\n") + "\r\nX", &tree, "");
    // One article more is refused whole: the tree ends up empty instead of cut at 3000.
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_EQ(s(user().messages[0].text), "El número de registros es excesivo. Filtre los datos con la preselección por favor.");

    // Expected colours pass through the form's own GetBetterColor, so the checks do not depend on
    // how it adjusts them.
    EXPECT_EQ(alm->ColorGradoAvance(""), form().GetBetterColor(clGreen));
    EXPECT_EQ(alm->ColorGradoAvance("1"), form().GetBetterColor(clBlue));
    EXPECT_EQ(alm->ColorGradoAvance("2"), form().GetBetterColor(clFuchsia));
    EXPECT_EQ(alm->ColorGradoAvance("3"), form().GetBetterColor(clRed));
}

VOSKELT_DATAMODULE_BACKENDS(StructureTest);

}  // namespace
