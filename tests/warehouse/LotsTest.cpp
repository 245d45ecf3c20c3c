// Lots and versions of the ledger: their balances through postings, changes
// and deletions, the last-movement tests, and serial numbers edited in the
// list window before they are posted.
#include "genew/dialogs/TfGENEMLIS.h"
#include "tests/warehouse/LedgerFixture.h"

namespace {

using namespace warehousetest;

class LotsTest : public LedgerTest {
protected:
    // The balance of each lot and version and of the article, as StockArticulo reads them.
    QString saldos()
    {
        auto n = [](double v) { return QString::number(v); };
        return QStringLiteral("L1=%1 L2=%2 V1=%3 V2=%4 *=%5")
            .arg(n(alm->StockArticulo("A", "", "", "L1", "")), n(alm->StockArticulo("A", "", "", "L2", "")),
                 n(alm->StockArticulo("A", "", "V1", "", "")), n(alm->StockArticulo("A", "", "V2", "", "")),
                 n(alm->StockArticulo("A", "", "", "", "")));
    }
    static Mov mov(const char* tipo, int dia, double cantidad, const char* lote, const char* version,
                   const char* almacen = "")
    {
        Mov m;
        m.tipo = QString::fromLatin1(tipo);
        m.fecha = Dia(dia);
        m.cantidad = cantidad;
        m.precio = 5;
        m.importe = 5 * cantidad;
        m.lote = QString::fromLatin1(lote);
        m.version = QString::fromLatin1(version);
        m.almacen = QString::fromLatin1(almacen);
        return m;
    }
    int modificar(int numero, const Mov& m)
    {
        int nuevo = 0;
        EXPECT_TRUE(alm->ModificarMovimiento(numero, m.articulo, m.fecha, m.hora, m.tipo, 0, m.almacen, m.cantidad,
                                             m.precio, m.importe, 0, 0, m.lote, TDateTime(0.0), m.version, "",
                                             m.ubicacion, nuevo, QString()));
        return nuevo;
    }
};

TEST_P(LotsTest, LotAndVersionBalancesFollowPostingsChangesAndDeletions)
{
    parametros({"ControlNumeroLote=SI", "ControlVersion=SI"});
    articulo("A");
    const int n1 = post(mov("EC", 1, 10, "L1", "V1"));
    const int n2 = post(mov("EC", 2, 5, "L2", "V1", "W1"));
    const int n3 = post(mov("SV", 3, 3, "L1", "V2"));
    EXPECT_EQ(s(saldos()), "L1=7 L2=5 V1=15 V2=-3 *=12");
    // back-dated into the first day: the later rows of its lot and version move
    Mov tarde = mov("EC", 1, 4, "L1", "V2");
    tarde.hora = Hora(12);
    const int n4 = post(tarde);
    EXPECT_EQ(s(saldos()), "L1=11 L2=5 V1=15 V2=1 *=16");
    EXPECT_TRUE(alm->EsUltimoMovimientoLote("A", "", "L1", n3));
    EXPECT_FALSE(alm->EsUltimoMovimientoLote("A", "", "L1", n4));

    // a quantity changed in place
    EXPECT_EQ(modificar(n2, mov("EC", 2, 8, "L2", "V1", "W1")), n2);
    EXPECT_EQ(s(saldos()), "L1=11 L2=8 V1=18 V2=1 *=19");
    // a lot (and warehouse) changed: re-posted under a new number, both lots brought up to date
    const int n5 = modificar(n3, mov("SV", 3, 3, "L2", "V2", "W2"));
    EXPECT_NE(n5, n3);
    EXPECT_EQ(s(saldos()), "L1=14 L2=5 V1=18 V2=1 *=19");
    // deleted: the rows after it lose its units
    EXPECT_TRUE(alm->EliminarMovimiento(n1));
    EXPECT_EQ(s(saldos()), "L1=4 L2=5 V1=8 V2=1 *=9");

    struct Caso {
        const char* nombre;
        bool esperado, obtenido;
    };
    const Caso casos[] = {
        {"the only row of a lot", true, alm->EsUltimoMovimientoLote("A", "", "L1", n4)},
        {"a lot row with a later one", false, alm->EsUltimoMovimientoLote("A", "", "L2", n2)},
        {"up to a date before the later row", true, alm->EsUltimoMovimientoLoteFecha("A", "", "L2", n2, Dia(2))},
        {"the last row of the warehouse asked", true, alm->EsUltimoMovimientoLote("A", "W1", "L2", n2)},
        {"another warehouse's last row", false, alm->EsUltimoMovimientoLote("A", "W1", "L2", n5)},
        {"a warehouse the lot never moved in", false, alm->EsUltimoMovimientoLote("A", "W9", "L2", n2)},
        {"a deleted row", false, alm->EsUltimoMovimientoLote("A", "", "L1", n1)},
        {"no article", false, alm->EsUltimoMovimientoLote("", "", "L1", n4)},
        {"the last row of a version", true, alm->EsUltimoMovimientoVersion("A", "V2", n5)},
        {"a version row with a later one", false, alm->EsUltimoMovimientoVersion("A", "V2", n4)},
        {"a version up to a date", true, alm->EsUltimoMovimientoVersionFecha("A", "V2", n4, Dia(2))},
        {"a version up to a date before its rows", false, alm->EsUltimoMovimientoVersionFecha("A", "V1", n2, Dia(1))},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.obtenido, c.esperado) << c.nombre;
}

// The proposed serial numbers are shown in the list window: what comes back
// is posted, one row per number; an emptied list posts one ordinary row.
TEST_P(LotsTest, SerialNumbersEditedInTheListWindow)
{
    parametros({"ControlNumeroLote=SI"});
    articulo("S", ", ControlNumerosSerie", ", 'SI'");
    run("INSERT INTO ORDEN (Numero, NumeroLote) VALUES (7, 'Auto')");
    Mov m;
    m.articulo = "S";
    m.tipo = "EOF";
    m.documento = 7;
    m.cantidad = 3;
    m.precio = 2;
    m.importe = 6;
    user().dialog([](QDialog& d) {
        auto& w = dynamic_cast<TfGENEMLIS&>(d);
        TQZLTable* t = w.Temporal;
        EXPECT_EQ(s(w.windowTitle()), "Números de Lote Propuestos");
        QStringList propuestos;
        for (t->First(); !t->Eof(); t->Next())
            propuestos << t->FieldByName("NumeroLote")->AsString();
        EXPECT_EQ(s(propuestos.join(",")), "0001,0002,0003");
        t->First();
        t->Next();
        t->Edit();
        t->FieldByName("NumeroLote")->SetAsString("X'2 ñ");
        t->Post();
        t->Next();
        t->Delete();
        return 1;
    });
    post(m);
    EXPECT_EQ(s(sql("SELECT NumeroLote, Cantidad, Importe FROM MOVIMTO WHERE CodigoArticulo = 'S' ORDER BY Numero")),
              "0001|1|2\r\nX'2 ñ|1|2");
    EXPECT_EQ(s(sql("SELECT StockArticulo FROM MOVIMTO WHERE CodigoArticulo = 'S' ORDER BY Numero")), "1\r\n2");

    // cancelled and emptied: one row with the whole quantity and amount
    run("DELETE FROM MOVIMTO");
    user().dialog([](QDialog&) { return 2; }).answer("C", "SI");
    const int n = post(m);
    EXPECT_EQ(s(sql("SELECT Numero, NumeroLote, Cantidad, Importe FROM MOVIMTO WHERE CodigoArticulo = 'S'")),
              s(QString::number(n) + "||3|6"));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("; "));
}

VOSKELT_DATAMODULE_BACKENDS(LotsTest);

}  // namespace
