// Supplier terms and the stock-count documents priced from them.
#include "genew/helpers/Textos.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "tests/warehouse/PendingFixture.h"

#include <QRegularExpression>

namespace {

using namespace warehousetest;

class InventoryTest : public PendingTest {};

TEST_P(InventoryTest, SupplierTermsLayers)
{
    articulo("A", ", Descripcion, DescripcionAmpliada, DtoLinea1, DtoLinea2", ", 'Tornillo', 'Acero', 10, 10");
    inserta("PROVEEDR", "Codigo, Idioma, DtoLinea1", "1, 'EN', 5");
    inserta("DESARTIC", "CodigoArticulo, Idioma, Descripcion, DescripcionAmpliada", "'A', 'EN', 'Screw', 'Steel'");
    QVariant v = alm->MirarEspecificacionProveedor(1, "A", "PrecioCompra;DtoLinea1;DtoLinea2;Descripcion;;Nada", 0);
    ASSERT_TRUE(VarIsArray(v));
    EXPECT_EQ(s(v.toList().value(0).toString()), "0");
    EXPECT_EQ(s(v.toList().value(1).toString()), "10");
    EXPECT_EQ(s(v.toList().value(3).toString()), "Screw");
    EXPECT_EQ(v.toList().size(), 4);  // the list ends at the first empty name
    generales("PrioridadDtosLineaCompra = 'Proveedor'");
    v = alm->MirarEspecificacionProveedor(1, "A", "DtoLinea1;DtoLinea2", 0);
    EXPECT_EQ(s(v.toList().value(0).toString()), "5");
    EXPECT_EQ(s(v.toList().value(1).toString()), "0");
    // the supplier's row: a "+" description is added on a new line, a price resets the discounts
    inserta("PROVARTI", "CodigoProveedor, CodigoArticulo, PrecioCompra, DescripcionAmpliada", "1, 'A', 24, '+Caja de 12'");
    generales("PrioridadDtosLineaCompra = ''");
    v = alm->MirarEspecificacionProveedor(1, "A", "PrecioCompra;DtoLinea1;DescripcionAmpliada", 0);
    EXPECT_DOUBLE_EQ(v.toList().value(0).toString().toDouble(), 24);
    EXPECT_DOUBLE_EQ(v.toList().value(1).toDouble(), 0);
    EXPECT_EQ(s(v.toList().value(2).toString()), "Steel\r\nCaja de 12");
    EXPECT_TRUE(VarIsNull(alm->MirarEspecificacionProveedor(1, "NOHAY", "PrecioCompra", 0)));
    EXPECT_TRUE(VarIsNull(alm->MirarEspecificacionRangoProveedor(1, "NOHAY", Dia(1), 1, 1)));

    // the range of the date and quantity, the last matching row
    inserta("PROVARTR", "CodigoProveedor, CodigoArticulo, Linea, DesdeFecha, HastaFecha, DesdeCantidad, HastaCantidad, PrecioCompra, DtoLinea2",
            "1, 'A', 1, " + almacen::Fecha(Dia(1)) + ", " + almacen::Fecha(Dia(31)) + ", 0, 100, 20, 3");
    inserta("PROVARTR", "CodigoProveedor, CodigoArticulo, Linea, DesdeFecha, HastaFecha, DesdeCantidad, HastaCantidad, PrecioCompra",
            "1, 'A', 2, " + almacen::Fecha(Dia(1)) + ", " + almacen::Fecha(Dia(31)) + ", 50, 100, 18");
    v = alm->MirarEspecificacionRangoProveedor(1, "A", Dia(10), 60, 1);
    EXPECT_DOUBLE_EQ(v.toList().value(0).toDouble(), 18);
    v = alm->MirarEspecificacionRangoProveedor(1, "A", Dia(10), 10, 1);
    EXPECT_DOUBLE_EQ(v.toList().value(0).toDouble(), 20);
    EXPECT_DOUBLE_EQ(v.toList().value(2).toDouble(), 3);
    generales("NumeroDtosLineaCompra = '1'");
    v = alm->MirarEspecificacionRangoProveedor(1, "A", Dia(10), 10, 1);
    EXPECT_DOUBLE_EQ(v.toList().value(2).toDouble(), 0);
}

TEST_P(InventoryTest, InventoryDocumentsAllOrNothing)
{
    inserta("PROVEEDR", "Codigo", "1");
    articulo("A", ", CodigoProveedor, FactorConversionCompra", ", 1, 12");
    articulo("B");  // no supplier: priced 0
    articulo("C", ", CodigoProveedor", ", 1");
    inserta("PROVARTI", "CodigoProveedor, CodigoArticulo, PrecioCompra", "1, 'A', 24");
    EXPECT_EQ(s(alm->GenerarInventario("A|x|5·B|x|2", "Recuento de O'Brien", "")), "1");
    EXPECT_EQ(s(QuitarCRLFFinal(sql("SELECT Descripcion FROM INVENT WHERE Codigo = '1'"))), "Recuento de O'Brien");
    EXPECT_EQ(s(QuitarCRLFFinal(sql("SELECT CodigoArticulo, Cantidad, Precio, Importe FROM LINVENT ORDER BY CodigoArticulo"))),
              s(QString("A|%1|%2|%3\r\nB|%4|0|0").arg(FloatToStr(5), FloatToStr(2), FloatToStr(10), FloatToStr(2))));
    // codes that are no number are not counted
    inserta("INVENT", "Codigo", "'ABC'");
    inserta("INVENT", "Codigo", "'7'");
    EXPECT_EQ(s(alm->GenerarInventario("C|x|1", "", "")), "8");
    // a line that cannot be written leaves nothing of the document
    const QString antes = sql("SELECT Codigo FROM INVENT ORDER BY Codigo") + sql("SELECT COUNT(*) FROM LINVENT");
    const qsizetype dichos = user().log.size();
    EXPECT_EQ(s(alm->GenerarInventario("C|x|1\r\nC|x|1", "", "")), "");
    EXPECT_EQ(s(sql("SELECT Codigo FROM INVENT ORDER BY Codigo") + sql("SELECT COUNT(*) FROM LINVENT")), s(antes));
    // and the user is told why, once the transaction is over
    EXPECT_EQ(user().log.mid(dichos).filter(QRegularExpression("^A: .*No es posible ejecutar la sentencia SQL")).size(), 1)
        << s(user().log.mid(dichos).join("\n"));
    // nor does a read of its own that fails (the article's purchase factor),
    // which used to read as no factor
    run("DROP TABLE ARTICULO");
    run("CREATE TABLE ARTICULO (Codigo VARCHAR(20), CodigoProveedor INT)");
    run("INSERT INTO ARTICULO (Codigo, CodigoProveedor) VALUES ('C', 1)");
    EXPECT_EQ(s(alm->GenerarInventario("C|x|1", "", "")), "");
    EXPECT_EQ(s(sql("SELECT Codigo FROM INVENT ORDER BY Codigo") + sql("SELECT COUNT(*) FROM LINVENT")), s(antes));
}

VOSKELT_DATAMODULE_BACKENDS(InventoryTest);

}  // namespace
