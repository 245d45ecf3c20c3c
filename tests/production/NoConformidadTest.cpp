// Non-conformity reports of an inspection and the transfer of inspected
// material, on both backends.
#include "tests/production/PostingFixture.h"
#include "warehouse/AlmacenSQL.h"

namespace {

using namespace productiontest;

class NoConformidadTest : public PostingTest {
protected:
    void inspeccion(int numero, const QString& documento, double defectuosas, double retenida, double recuperable)
    {
        run(QString("INSERT INTO INSPECC (NumeroInforme, NumeroDocumento, CantidadDefectuosas, CantidadRetenida, "
                    "CantidadRecuperable) VALUES (%1, '%2', %3, %4, %5)")
                .arg(numero)
                .arg(QString(documento).replace("'", "''"))
                .arg(defectuosas)
                .arg(retenida)
                .arg(recuperable));
    }
    void recepcion(int numero, int proveedor, const QStringList& articulos)
    {
        run(QString("INSERT INTO ENTRADA (NumeroRegistro, CodigoProveedor) VALUES (%1, %2)").arg(numero).arg(proveedor));
        for (int i = 0; i < articulos.size(); ++i)
            run(QString("INSERT INTO LENTRADA (NumeroRegistro, Linea, CodigoArticulo, Cantidad) VALUES (%1, %2, '%3', 10)")
                    .arg(numero)
                    .arg(i + 1)
                    .arg(articulos[i]));
    }
    // NumeroInforme|TipoNC|Cantidad|Origen|NumeroDocumento|Situacion|CodigoArticulo|CodigoCuenta, one a line.
    QString informes()
    {
        return sql("SELECT NumeroInforme, TipoNC, Cantidad, Origen, NumeroDocumento, Situacion, CodigoArticulo, "
                   "CodigoCuenta FROM NOCONFM ORDER BY NumeroInforme");
    }
    // The transfers of the quality warehouse: type, warehouse, quantity, document and remarks.
    QString traspasos()
    {
        return sql("SELECT TipoMovimiento, CodigoAlmacen, Cantidad, NumeroDocumento, LineaDocumento, NumeroLote, "
                   "Observaciones FROM MOVIMTO WHERE TipoMovimiento IN ('ST', 'ET') ORDER BY Numero");
    }
    // A receipt line's entry into a warehouse: 10 of "A" at 2 a unit in lot L7.
    void entradaRecepcion(int registro, int linea, const QString& almacen)
    {
        Mov m;
        m.tipo = "EC";
        m.almacen = almacen;
        m.cantidad = 10;
        m.precio = 2;
        m.importe = 20;
        m.documento = registro;
        m.linea = linea;
        m.lote = "L7";
        post(m);
    }
};

TEST_P(NoConformidadTest, OneReportPerQuantityNumberedInARow)
{
    orden(100, "P");
    operacion(10, "C10", 1);
    inspeccion(5, "OF:100/10", 2, 0, 1);
    prod->GenerarInformeNoConformidad("II:5");
    const QString hoy = FormatDateTime("yyyy-mm-dd", Now());
    EXPECT_EQ(s(informes()), "1|Inutilidad|2|Op.Interna|II:5|No Resuelto|C10|7\r\n"
                             "2|Recuperable|1|Op.Interna|II:5|No Resuelto|C10|7");
    EXPECT_EQ(s(FormatDateTime("yyyy-mm-dd", almacen::LeerFecha(uno("SELECT MAX(Fecha) FROM NOCONFM")))), s(hoy));

    // A receipt line whose article is a subcontracted operation: its
    // component, and the receipt's supplier.
    recepcion(30, 9, {"A", "OF:100/10"});
    inspeccion(6, "30/2", 0, 3, 0);
    prod->GenerarInformeNoConformidad("II:6");
    // A whole receipt: the article of its first line.
    inspeccion(7, "30", 0, 0, 4);
    prod->GenerarInformeNoConformidad("II:7");
    EXPECT_EQ(s(sql("SELECT NumeroInforme, TipoNC, Cantidad, Origen, CodigoArticulo, CodigoCuenta FROM NOCONFM "
                    "WHERE NumeroInforme > 2 ORDER BY NumeroInforme")),
              "3|Retenida|3|Proveedor|C10|9\r\n4|Recuperable|4|Proveedor|A|9");

    // Not an inspection reference, a missing report, or references whose
    // numbers are no numbers: nothing, and no statement error.
    inspeccion(8, "OF:1 OR 1=1/2", 1, 0, 0);
    inspeccion(9, "12'/3", 1, 0, 0);
    const QString antes = informes();
    for (const char* ref : {"5", "II:99", "II:8", "II:9", "II:5 OR 1=1", "II:x"})
        prod->GenerarInformeNoConformidad(ref);
    EXPECT_EQ(s(informes()), s(antes));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(NoConformidadTest, AReportThatCannotBeWrittenLeavesTheOthers)
{
    // The database refuses the non-conformities of quantity 2.
    sql("SELECT * FROM NOCONFM");
    db::Connection& c = con();
    const QString base = form().Database->DatabaseName();
    if (GetParam().backend == Backend::SQLite) {
        c.execNative("CREATE TRIGGER \"" + base + "\".rechazo BEFORE INSERT ON NOCONFM WHEN NEW.Cantidad = 2 BEGIN "
                     "SELECT RAISE(ABORT, 'rechazado'); END");
    } else {
        const QString esquema = "\"" + base.toLower() + "\"";
        c.execNative("CREATE FUNCTION " + esquema + ".rechazo() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                     "NEW.cantidad = 2 THEN RAISE EXCEPTION 'rechazado'; END IF; RETURN NEW; END $$");
        c.execNative("CREATE TRIGGER rechazo BEFORE INSERT ON " + esquema + ".noconfm FOR EACH ROW EXECUTE FUNCTION " +
                     esquema + ".rechazo()");
    }
    orden(100, "P");
    operacion(10, "C10", 1);
    inspeccion(5, "OF:100/10", 2, 0, 1);
    user().answer("A", "");
    prod->GenerarInformeNoConformidad("II:5");
    EXPECT_EQ(s(informes()), "1|Recuperable|1|Op.Interna|II:5|No Resuelto|C10|7");
    EXPECT_EQ(warnings().filter("¡No ha sido posible grabar el Informe de No Conformidad!").size(), 1)
        << s(warnings().join("\n"));
}

TEST_P(NoConformidadTest, ATransferReplacesTheEarlierOne)
{
    parametros({"ControlAlmacenes=SI", "AlmacenCalidad=CAL", "AlmacenSalida=SAL"});
    entradaRecepcion(30, 2, "CAL");
    ASSERT_TRUE(prod->TraspasaMaterialInspeccionado(5, "30/2", 8));
    EXPECT_EQ(s(traspasos()), "ST|CAL|8|5|0|L7|II:5\r\nET|SAL|8|5|0|L7|II:5");
    // Twice: still one pair.
    ASSERT_TRUE(prod->TraspasaMaterialInspeccionado(5, "30/2", 8));
    EXPECT_EQ(s(traspasos()), "ST|CAL|8|5|0|L7|II:5\r\nET|SAL|8|5|0|L7|II:5");
    EXPECT_EQ(s(uno("SELECT StockAlmacen FROM MOVIMTO WHERE TipoMovimiento = 'ET'")), "8");
    // 0 only deletes.
    ASSERT_TRUE(prod->TraspasaMaterialInspeccionado(5, "30/2", 0));
    EXPECT_EQ(s(traspasos()), "");

    // No line, no entry in the quality warehouse, or references that are no
    // numbers: no transfer.
    entradaRecepcion(31, 1, "OTRO");
    for (const char* ref : {"30", "31/1", "30/3", "12'/3", "30/2 OR 1=1", "OF:1 OR 1=1/2"})
        EXPECT_TRUE(prod->TraspasaMaterialInspeccionado(6, ref, 8)) << ref;
    EXPECT_EQ(s(traspasos()), "");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(NoConformidadTest, AFailedTransferChangesNothing)
{
    parametros({"ControlAlmacenes=SI", "AlmacenCalidad=CAL", "AlmacenSalida=SAL"});
    entradaRecepcion(30, 2, "CAL");
    ASSERT_TRUE(prod->TraspasaMaterialInspeccionado(5, "30/2", 8));
    const QString antes = estado();
    // The writes of a redone transfer: two deletions, the "ST" and the "ET".
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        AlmacenQueFalla falla;
        falla.fallarEn = n;
        ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
        user().answer("A", "");
        EXPECT_FALSE(prod->TraspasaMaterialInspeccionado(5, "30/2", 6));
        EXPECT_EQ(s(estado()), s(antes));
        EXPECT_TRUE(avisado("¡Ha sido imposible traspasar los artículos desde el almacén de calidad!"));
    }
    // Deleting on its own is all or nothing too.
    AlmacenQueFalla falla;
    falla.fallarEn = 2;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    EXPECT_FALSE(prod->EliminaTraspasosMaterialInspeccionado(5, "A"));
    EXPECT_EQ(s(estado()), s(antes));
}

VOSKELT_DATAMODULE_BACKENDS(NoConformidadTest);

}  // namespace
