// The stock ledger: balances and averages of each movement type, lots and
// serial numbers, all-or-nothing postings, changes and assembly movements.
#include "components/Transaccion.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/DialogosEjecucion.h"
#include "platform/core/Seam.h"
#include "platform/db/SqlTranslator.h"
#include "platform/core/Text.h"
#include "tests/warehouse/LedgerFixture.h"
#include "warehouse/AlmacenSQL.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <functional>
#include <utility>
#include <map>

namespace {

using namespace warehousetest;

class StockLedgerTest : public LedgerTest {
protected:
    // A trigger of the test that refuses a write when the condition on the
    // new row holds (SQLite's WHEN, PostgreSQL's IF over NEW).
    void fallarCuando(const QString& operacion, const QString& condicionSqlite, const QString& condicionPg)
    {
        const bool pg = con().backend() == db::Backend::PostgreSQL;
        const QString esquema = db::BackendSchemaName(pg ? db::Dialect::PostgreSQL : db::Dialect::SQLite, con().database());
        if (!pg) {
            con().execNative(QStringLiteral("CREATE TRIGGER \"%1\".falla_%2 BEFORE %2 ON movimto WHEN %3 BEGIN SELECT "
                                            "RAISE(ABORT, 'fallo provocado'); END")
                                 .arg(esquema, operacion, condicionSqlite)
                                 .replace(QStringLiteral("ON movimto"), QStringLiteral("ON \"MOVIMTO\"")));
        } else {
            con().execNative(QStringLiteral("CREATE OR REPLACE FUNCTION %1.falla_%2() RETURNS trigger AS $$ BEGIN IF %3 "
                                            "THEN RAISE EXCEPTION 'fallo provocado'; END IF; RETURN NEW; END $$ "
                                            "LANGUAGE plpgsql")
                                 .arg(esquema, operacion, condicionPg));
            con().execNative(QStringLiteral("CREATE TRIGGER falla_%2 BEFORE %2 ON %1.movimto FOR EACH ROW EXECUTE "
                                            "FUNCTION %1.falla_%2()")
                                 .arg(esquema, operacion));
        }
    }
};

// The rules of each type, checked on the rows they leave (stock, average,
// price and amount of the last row of each sequence).
TEST_P(StockLedgerTest, EachTypeMovesStockAndAverageByItsRule)
{
    articulo("A");
    struct Paso {
        const char* tipo;
        double cantidad, precio, importe;
    };
    struct Caso {
        const char* nombre;
        std::vector<Paso> pasos;
        double stock, medio, precio, importe;
    };
    const Caso casos[] = {
        {"first entry at its own price", {{"EC", 10, 5, 50}}, 10, 5, 5, 50},
        {"entry moves the average", {{"EC", 10, 5, 50}, {"EC", 10, 7, 70}}, 20, 6, 7, 70},
        {"sale at the average", {{"EC", 10, 5, 50}, {"EC", 10, 7, 70}, {"SV", 5, 1, 1}}, 15, 6, 6, 30},
        {"entry on negative stock takes its price", {{"EC", 3, 5, 15}, {"SV", 5, 0, 0}, {"EC", 4, 7, 28}}, 2, 7, 7, 28},
        {"entry that leaves stock negative keeps the average", {{"EC", 1, 5, 5}, {"SV", 5, 0, 0}, {"EC", 4, 9, 36}}, 0, 5, 9, 36},
        {"purchase return out of the average", {{"EC", 10, 5, 50}, {"SDC", 4, 7, 28}}, 6, 3.666667, 7, 28},
        {"defective entry moves nothing", {{"EC", 10, 5, 50}, {"EDF", 3, 2, 6}}, 10, 5, 2, 6},
        {"outside work valued at the average", {{"EC", 10, 5, 50}, {"SEX", 2, 0, 0}}, 10, 5, 5, 10},
        {"waste entry at the average", {{"EC", 10, 5, 50}, {"EDE", 2, 0, 0}}, 12, 5, 5, 10},
        {"inventory resets stock and average", {{"EC", 10, 5, 50}, {"I", 4, 8, 32}}, 4, 8, 8, 32},
    };
    for (const Caso& c : casos) {
        run("DELETE FROM MOVIMTO");
        int dia = 1;
        for (const Paso& p : c.pasos) {
            Mov m;
            m.fecha = Dia(dia++);
            m.tipo = QString::fromLatin1(p.tipo);
            m.cantidad = p.cantidad;
            m.precio = p.precio;
            m.importe = p.importe;
            post(m);
        }
        const auto l = libro();
        ASSERT_EQ(l.size(), c.pasos.size()) << c.nombre;
        EXPECT_NEAR(l.back().stock, c.stock, 1e-9) << c.nombre;
        EXPECT_NEAR(l.back().medio, c.medio, 1e-9) << c.nombre;
        EXPECT_NEAR(l.back().precio, c.precio, 1e-9) << c.nombre;
        EXPECT_NEAR(l.back().importe, c.importe, 1e-9) << c.nombre;
    }

    // A back-dated entry regenerates the rows after it.
    run("DELETE FROM MOVIMTO");
    Mov m;
    m.fecha = Dia(5);
    m.tipo = "SV";
    m.cantidad = 5;
    post(m);
    m = Mov{};
    m.fecha = Dia(2);
    m.cantidad = 10;
    m.importe = 40;
    post(m);
    const auto l = libro();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].tipo, "SV");
    EXPECT_DOUBLE_EQ(l[1].stock, 5);
    EXPECT_DOUBLE_EQ(l[1].precio, 4);
    EXPECT_DOUBLE_EQ(l[1].importe, 20);
}

// Warehouse control: two counts of one warehouse at one instant add up, and
// the count replaces the warehouse's share of the article's stock.
TEST_P(StockLedgerTest, InventoryCountsOfOneInstantAddUp)
{
    parametros({"ControlAlmacenes=SI"});
    articulo("A");
    Mov m;
    m.almacen = "W1";
    m.cantidad = 10;
    m.importe = 50;
    post(m);
    m.almacen = "W2";
    m.cantidad = 4;
    m.importe = 20;
    post(m);
    m = Mov{};
    m.almacen = "W1";
    m.fecha = Dia(2);
    m.tipo = "I";
    m.cantidad = 5;
    m.precio = 5;
    m.importe = 25;
    post(m);
    m.cantidad = 3;
    m.importe = 15;
    post(m);
    const auto l = libro();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_DOUBLE_EQ(l[2].stock, 9);  // 14 - 10 + 5
    EXPECT_DOUBLE_EQ(l[3].stockAlmacen, 8);
    EXPECT_DOUBLE_EQ(l[3].stock, 12);
    // the article's row in each warehouse was made on the way
    EXPECT_EQ(s(sql("SELECT Codigo FROM NALMACEN ORDER BY Codigo")), "");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM ALMACEN")), "2");
    // a movement without warehouse asks for one, and its master row is made
    user().answer("P", "W7");
    Mov sin;
    sin.cantidad = 1;
    sin.fecha = Dia(3);
    post(sin);
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre FROM NALMACEN")), "W7|Almacén W7");
    EXPECT_EQ(s(sql("SELECT CodigoAlmacen FROM MOVIMTO WHERE Fecha = '2026-03-03'")), "W7");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM ALMACEN WHERE CodigoAlmacen = 'W7'")), "1");
}

// Serial numbers of an order: "Auto", a fraction of a unit, and a range with
// a number already used.
TEST_P(StockLedgerTest, SerialNumberedEntriesPostOneRowPerUnit)
{
    parametros({"ControlNumeroLote=SI"});
    articulo("S", ", ControlNumerosSerie", ", 'SI'");
    run("INSERT INTO ORDEN (Numero, NumeroLote) VALUES (7, 'Auto')");
    run("INSERT INTO ORDEN (Numero, NumeroLote) VALUES (8, '0008-0010')");
    Mov m;
    m.articulo = "S";
    m.tipo = "EOF";
    m.documento = 7;
    m.cantidad = 3;
    m.precio = 2;
    const int n = post(m);
    auto l = libro("S");
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(n, l[0].numero);
    EXPECT_EQ(l[1].numero, n + 1);
    QStringList lotes;
    for (const auto& f : l) {
        lotes << f.lote;
        EXPECT_DOUBLE_EQ(f.cantidad, 1);
        EXPECT_DOUBLE_EQ(f.importe, 2);
    }
    EXPECT_EQ(lotes.join(","), "0001,0002,0003");

    run("DELETE FROM MOVIMTO");
    m.cantidad = 2.5;
    post(m);
    EXPECT_EQ(libro("S").size(), 2u);

    run("DELETE FROM MOVIMTO");
    Mov usado;
    usado.articulo = "S";
    usado.lote = "0009";
    usado.cantidad = 1;
    post(usado);
    m.documento = 8;
    m.cantidad = 3;
    post(m);
    lotes.clear();
    for (const auto& f : libro("S"))
        if (f.tipo == "EOF")
            lotes << f.lote;
    lotes.sort();
    EXPECT_EQ(lotes.join(","), "0008,0010,0011");
}

TEST_P(StockLedgerTest, AutomaticLotNumbersAdvanceTheCounter)
{
    parametros({"ControlNumeroLote=SI", "PrefijoNLote=DOC:6/LIN", "ContadorNLote=55"});
    run("INSERT INTO ORDEN (Numero, NumeroLote) VALUES (123, 'L7')");
    EXPECT_EQ(s(alm->AsignaNumeroLoteAutomatico("EOF", 123, 20)), "000123/0020/L7/00000055");
    EXPECT_EQ(s(sql("SELECT ContadorNLote FROM PARAALMA")), "56");
    parametros({"ControlNumeroLote=NO", "ContadorNLote=3"});
    EXPECT_EQ(s(alm->AsignaNumeroLoteAutomatico("EC", 1, 1)), "");
    parametros({"ControlNumeroLote=SI", "PrefijoNLote=XYZ"});
    EXPECT_EQ(s(alm->AsignaNumeroLoteAutomatico("EC", 1, 1)), "");
}

// Any failure of a posting, a re-post or an assembly leaves the ledger as it
// was, also inside a caller's transaction.
TEST_P(StockLedgerTest, FailuresLeaveTheLedgerAsBefore)
{
    parametros({"ControlAlmacenes=SI", "ControlNumeroLote=SI", "ContadorNLote=10"});
    articulo("A");
    Mov m;
    m.almacen = "W1";
    m.cantidad = 10;
    m.importe = 50;
    for (int d = 2; d <= 4; ++d) {
        m.fecha = Dia(d);
        post(m);
    }
    const int tercera = libro().back().numero;
    fallarCuando("UPDATE", QStringLiteral("NEW.\"Numero\" = %1").arg(tercera), QStringLiteral("NEW.numero = %1").arg(tercera));
    const QString antes = foto();
    // an update error mid-regeneration, with a new warehouse and a lot counter on the way
    m.fecha = Dia(1);
    m.almacen = "W9";
    m.lote = "AUTOMATICO";
    post(m, false);
    EXPECT_EQ(foto(), antes);
    // inside a caller's transaction: only the failed call goes
    {
        TTransaccion t(con());
        Mov bien;
        bien.almacen = "W1";
        bien.fecha = Dia(9);
        bien.cantidad = 1;
        post(bien);
        post(m, false);
        EXPECT_TRUE(t.Commit());
    }
    EXPECT_EQ(libro().size(), 4u);
    // a re-post whose new insert fails keeps the old row
    fallarCuando("INSERT", QStringLiteral("NEW.\"Cantidad\" = 99"), QStringLiteral("NEW.cantidad = 99"));
    const QString antes2 = foto();
    int nuevo = 0;
    EXPECT_FALSE(alm->ModificarMovimiento(libro().front().numero, "A", Dia(20), Hora(10), "EC", 0, "W1", 99, 5, 495, 0, 0,
                                          "", TDateTime(0.0), "", "", "", nuevo, QString()));
    EXPECT_EQ(foto(), antes2);
    // without a warehouse and no one to answer, the posting ends
    Mov sin;
    sin.cantidad = 1;
    user().answer("P", "");
    post(sin, false);
}

// Codes with quotes and accents, and a movement at midnight.
TEST_P(StockLedgerTest, QuotedCodesAndMidnightRoundTrip)
{
    const QString codigo = QStringLiteral("O'Brien ñá");
    articulo(QStringLiteral("O''Brien ñá"));
    Registro r;
    Mov m;
    m.articulo = codigo;
    m.lote = QStringLiteral("L'1 é");
    m.hora = Hora(0);
    m.cantidad = 2;
    m.importe = 8;
    post(m);
    m.fecha = Dia(1);
    m.cantidad = 3;
    m.importe = 12;
    post(m);
    const auto l = libro(QStringLiteral("O''Brien ñá"));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].lote, QStringLiteral("L'1 é"));
    EXPECT_DOUBLE_EQ(l[1].stock, 5);
    EXPECT_DOUBLE_EQ(l[1].medio, 4);
    // the cut of a midnight movement lies before every time of day
    bool corte = false;
    for (const QString& t : r.sentencias)
        if (t.startsWith("SELECT TOP 1 StockArticulo") &&
            t.contains(QStringLiteral("AND Hora < ") + QuotedStr(QStringLiteral("1899-12-29 23:59:59"))))
            corte = true;
    EXPECT_TRUE(corte);
}

TEST_P(StockLedgerTest, ChangesRewriteInPlaceOrRepost)
{
    articulo("A");
    Mov m;
    m.cantidad = 10;
    m.importe = 50;
    const int ec = post(m);
    m.fecha = Dia(2);
    m.tipo = "SV";
    m.cantidad = 4;
    const int sv = post(m);
    int nuevo = 0;
    // remarks only: in place, no regeneration
    Registro r;
    EXPECT_TRUE(alm->ModificarMovimiento(sv, "A", Dia(2), Hora(10), "SV", 0, "", 4, 5, 20, 0, 0, "", TDateTime(0.0), "",
                                         "nota", "", nuevo, QString()));
    EXPECT_EQ(nuevo, sv);
    for (const QString& t : r.sentencias)
        EXPECT_FALSE(t.startsWith("UPDATE MOVIMTO SET Cantidad")) << s(t);
    // an entry turned defective moves nothing any more, also on the rows after it
    EXPECT_TRUE(alm->ModificarMovimiento(ec, "A", Dia(1), Hora(10), "EDF", 0, "", 10, 5, 50, 0, 0, "", TDateTime(0.0), "",
                                         "", "", nuevo, QString()));
    EXPECT_DOUBLE_EQ(libro().back().stock, -4);
    // a new date re-posts under a new number
    EXPECT_TRUE(alm->ModificarMovimiento(sv, "A", Dia(3), Hora(10), "SV", 0, "", 4, 5, 20, 0, 0, "", TDateTime(0.0), "",
                                         "", "", nuevo, QString()));
    EXPECT_EQ(libro().size(), 2u);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MOVIMTO WHERE Fecha = '2026-03-03'")), "1");
    EXPECT_TRUE(alm->EsUltimoMovimientoLote("A", "", "", nuevo));
    EXPECT_FALSE(alm->EsUltimoMovimientoLote("A", "", "", ec));
    EXPECT_FALSE(alm->EsUltimoMovimientoLote("A", "W5", "", nuevo));
}

// An article assembled when sold: its components leave (waste enters) just
// before the sale, and removing the assembly removes its exits and the
// assembled article's entry.
TEST_P(StockLedgerTest, AssemblyMovementsFollowTheSale)
{
    parametros({"MontajeAutomatico=AUTO"});
    articulo("K", ", MontajeAutomatico", ", 'SI'");
    for (const char* a : {"P1", "P2", "W", "SUB"})
        articulo(QString::fromLatin1(a));
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 1, 'P1', '', 2, 'Pieza')");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 2, 'W', '', 0.5, 'Desperdicio')");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 3, 'SUB', '', 1, 'Conjunto')");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('SUB', '', 1, 'P2', '', 3, 'Pieza')");
    // the explosion, with and without dbo., with an alias
    EXPECT_EQ(s(sql("SELECT E.CodigoArticulo, E.Cantidad * 10 FROM dbo.fnKessar_ExplosionComponentes('K', '') E "
                    "WHERE E.Tipo <> 'Conjunto' ORDER BY E.CodigoArticulo")),
              "P1|20\r\nP2|30\r\nW|5");
    // production's own row of the same order line stays
    Mov prod;
    prod.articulo = "P1";
    prod.tipo = "SOF";
    prod.documento = 5;
    prod.linea = 1;
    prod.cantidad = 1;
    post(prod);
    int sv = 0;
    ASSERT_TRUE(alm->ActualizarMovimiento(0, "K", Dia(1), Hora(10), "SV", 0, "", 2, 0, 0, 5, 1, "", TDateTime(0.0), "", "",
                                          "", sv, QString()));
    const QString filas = sql("SELECT CodigoArticulo, TipoMovimiento, Cantidad, Hora FROM MOVIMTO WHERE Numero <> " +
                              QString::number(sv) + " AND CodigoArticulo <> 'P1' OR Cantidad = 4 ORDER BY CodigoArticulo");
    EXPECT_EQ(s(filas), "K|EOF|2|30/12/1899 09:59:51\r\nP1|SOF|4|30/12/1899 09:59:51\r\nP2|SOF|6|30/12/1899 09:59:51\r\n"
                        "W|EDE|1|30/12/1899 09:59:51")
        << s(filas);
    // a new quantity re-posts the sale with its assembly; new remarks rewrite it alone
    int nuevo = 0;
    ASSERT_TRUE(alm->ModificarMovimiento(sv, "K", Dia(1), Hora(10), "SV", 0, "", 3, 0, 0, 5, 1, "", TDateTime(0.0), "", "",
                                         "", nuevo, QString()));
    EXPECT_EQ(s(sql("SELECT COUNT(*), SUM(Cantidad) FROM MOVIMTO WHERE CodigoArticulo = 'P1' AND Numero <> 1")), "1|6");
    sv = nuevo;
    ASSERT_TRUE(alm->ModificarMovimiento(sv, "K", Dia(1), Hora(10), "SV", 0, "", 3, 0, 0, 5, 1, "", TDateTime(0.0), "",
                                         "nota", "", nuevo, QString()));
    EXPECT_EQ(nuevo, sv);
    // the first sale's waste entry stayed beside the new one
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MOVIMTO")), "7");
    EXPECT_EQ(s(sql("SELECT SUM(Cantidad) FROM MOVIMTO WHERE CodigoArticulo = 'W'")), "2,5");
    // removing the sale's assembly takes its exits and the assembled article's entry
    EXPECT_TRUE(alm->EliminarMovimientosMontaje(sv));
    EXPECT_EQ(s(sql("SELECT CodigoArticulo, TipoMovimiento, Cantidad FROM MOVIMTO ORDER BY Numero")),
              "P1|SOF|1\r\nW|EDE|1\r\nK|SV|3\r\nW|EDE|1,5");
    // an assembly that fails takes its sale with it
    fallarCuando("INSERT", QStringLiteral("NEW.\"CodigoArticulo\" = 'P2'"), QStringLiteral("NEW.codigoarticulo = 'P2'"));
    const QString antes = foto();
    EXPECT_FALSE(alm->ActualizarMovimiento(0, "K", Dia(2), Hora(10), "SV", 0, "", 2, 0, 0, 6, 1, "", TDateTime(0.0), "",
                                           "", "", sv, QString()));
    EXPECT_EQ(foto(), antes);
}

// A sale moved to another day re-posts its assembly there; its waste entry
// of the first day stays (removing a sale's assembly takes its exits and the
// assembled article's entry only), and a later change that names an article
// without a ledger leaves every row as it was.
TEST_P(StockLedgerTest, AWasteEntryOfAMovedSaleStays)
{
    parametros({"MontajeAutomatico=AUTO"});
    articulo("K", ", MontajeAutomatico", ", 'SI'");
    for (const char* a : {"P1", "W", "A"})
        articulo(QString::fromLatin1(a));
    articulo("N", ", Comportamiento", ", 'Sin Movimientos'");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 1, 'P1', '', 2, 'Pieza')");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 2, 'W', '', 0.5, 'Desperdicio')");
    const TDateTime dia12 = Dia(12, 1, 2025), dia13 = Dia(13, 1, 2025);
    int sv = 0, n = 0;
    ASSERT_TRUE(alm->ActualizarMovimiento(0, "K", dia12, Hora(10), "SV", 0, "", 12.5, 10, 125, 0, 0, "", TDateTime(0.0), "",
                                          "", "", sv, QString()));
    ASSERT_TRUE(alm->InsertarMovimiento("A", dia13, TDateTime(0.0), "SV", 0, "", 0.5, 0.333333, 0.1666665, 0, 0, "",
                                        TDateTime(0.0), "", "", "", n, QString()));
    ASSERT_TRUE(alm->ActualizarMovimiento(0, "K", dia12, Hora(11), "EDV", 0, "", 0.333333, 3, 0.999999, 0, 0, "",
                                          TDateTime(0.0), "", "", "", n, QString()));
    int nuevo = 0;
    ASSERT_TRUE(alm->ModificarMovimiento(sv, "K", dia13, Hora(10), "SV", 0, "", 12.5, 10, 125, 0, 0, "", TDateTime(0.0), "",
                                         "", "", nuevo, QString()));
    EXPECT_NE(nuevo, sv);
    const QString desperdicio13 =
        sql("SELECT Numero FROM MOVIMTO WHERE CodigoArticulo = 'W' AND Fecha = '2025-01-13 00:00:00'");
    ASSERT_FALSE(desperdicio13.isEmpty());
    const QString antes = foto();
    ASSERT_TRUE(alm->ModificarMovimiento(desperdicio13.toInt(), "N", dia13, Hora(9, 59, 51), "EDE", 0, "", 6.25, 0, 0, 0,
                                         0, "", TDateTime(0.0), "", "", "", nuevo, QString()));
    EXPECT_EQ(nuevo, 0);
    EXPECT_EQ(s(foto()), s(antes));
    EXPECT_EQ(s(sql("SELECT CodigoArticulo, TipoMovimiento, Fecha, Hora, Cantidad, StockArticulo FROM MOVIMTO ORDER BY "
                    "CodigoArticulo, Fecha, Hora")),
              "A|SV|13/01/2025|30/12/1899|0,5|-0,5\r\n"
              "K|EDV|12/01/2025|30/12/1899 11:00:00|0,333333|0,333333\r\n"
              "K|EOF|13/01/2025|30/12/1899 09:59:51|12,5|12,833333\r\n"
              "K|SV|13/01/2025|30/12/1899 10:00:00|12,5|0,333333\r\n"
              "P1|SOF|13/01/2025|30/12/1899 09:59:51|25|-25\r\n"
              "W|EDE|12/01/2025|30/12/1899 09:59:51|6,25|6,25\r\n"
              "W|EDE|13/01/2025|30/12/1899 09:59:51|6,25|12,5");
}

// Removing or moving a movement's assembly takes the rows that assembly
// posted and no others: not those of another entry of the same order line,
// on another day or at the same instant, and not one left behind that the
// re-post posts again. K is made of two P1, one P2 and half a W of waste.
TEST_P(StockLedgerTest, AnAssemblyTakesTheRowsItPostedAndNoOthers)
{
    parametros({"MontajeAutomatico=AUTO"});
    articulo("K", ", MontajeAutomatico", ", 'SI'");
    for (const char* a : {"P1", "P2", "W"})
        articulo(QString::fromLatin1(a));
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 1, 'P1', '', 2, 'Pieza')");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 2, 'P2', '', 1, 'Pieza')");
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 3, 'W', '', 0.5, 'Desperdicio')");
    const auto poner = [this](const char* tipo, TDateTime dia, TDateTime hora, double cantidad) {
        int n = 0;
        EXPECT_TRUE(alm->ActualizarMovimiento(0, "K", dia, hora, tipo, 0, "", cantidad, 0, 0, 501, 1, "", TDateTime(0.0),
                                              "", "", "", n, QString()));
        return n;
    };
    const auto filas = [this] {
        return s(sql("SELECT Numero, CodigoArticulo, TipoMovimiento, Fecha, Hora, Cantidad FROM MOVIMTO ORDER BY Numero"));
    };
    const TDateTime dia11 = Dia(11, 1, 2025), dia12 = Dia(12, 1, 2025);

    // Two entries of one order line, of 1 and 2 units: the assembly of the
    // one removed goes, the other's stays, on another day or at one instant.
    struct Caso {
        const char* nombre;
        TDateTime segundoDia;
        int quitado;
        const char* quedan;
    };
    const Caso casos[] = {
        {"two days", dia12, 1,
         "1|K|EOF|11/01/2025|30/12/1899 10:00:00|1\r\n"
         "5|K|EOF|12/01/2025|30/12/1899 10:00:00|2\r\n"
         "6|P1|SOF|12/01/2025|30/12/1899 09:59:51|4\r\n"
         "7|P2|SOF|12/01/2025|30/12/1899 09:59:51|2\r\n"
         "8|W|EDE|12/01/2025|30/12/1899 09:59:51|1"},
        {"one instant", dia11, 5,
         "1|K|EOF|11/01/2025|30/12/1899 10:00:00|1\r\n"
         "2|P1|SOF|11/01/2025|30/12/1899 09:59:51|2\r\n"
         "3|P2|SOF|11/01/2025|30/12/1899 09:59:51|1\r\n"
         "4|W|EDE|11/01/2025|30/12/1899 09:59:51|0,5\r\n"
         "5|K|EOF|11/01/2025|30/12/1899 10:00:00|2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        run("DELETE FROM MOVIMTO");
        ASSERT_EQ(poner("EOF", dia11, Hora(10), 1), 1);
        ASSERT_EQ(poner("EOF", c.segundoDia, Hora(10), 2), 5);
        EXPECT_TRUE(alm->EliminarMovimientosMontaje(c.quitado));
        EXPECT_EQ(filas(), c.quedan);
    }

    // The entry a sale's assembly posted, moved earlier: the components leave
    // once, just before it, and the sale stays where it was.
    run("DELETE FROM MOVIMTO");
    ASSERT_EQ(poner("SV", dia12, Hora(10), 1), 1);
    EXPECT_EQ(filas(), "1|K|SV|12/01/2025|30/12/1899 10:00:00|1\r\n"
                       "2|K|EOF|12/01/2025|30/12/1899 09:59:51|1\r\n"
                       "3|P1|SOF|12/01/2025|30/12/1899 09:59:51|2\r\n"
                       "4|P2|SOF|12/01/2025|30/12/1899 09:59:51|1\r\n"
                       "5|W|EDE|12/01/2025|30/12/1899 09:59:51|0,5");
    int nuevo = 0;
    ASSERT_TRUE(alm->ModificarMovimiento(2, "K", dia12, Hora(8, 0, 2), "EOF", 0, "", 1, 0, 0, 501, 1, "", TDateTime(0.0),
                                         "", "", "", nuevo, QString()));
    // (numbers are the highest + 1: the four rows gone give theirs again)
    EXPECT_EQ(nuevo, 2);
    EXPECT_EQ(filas(), "1|K|SV|12/01/2025|30/12/1899 10:00:00|1\r\n"
                       "2|K|EOF|12/01/2025|30/12/1899 08:00:02|1\r\n"
                       "3|P1|SOF|12/01/2025|30/12/1899 07:59:53|2\r\n"
                       "4|P2|SOF|12/01/2025|30/12/1899 07:59:53|1\r\n"
                       "5|W|EDE|12/01/2025|30/12/1899 07:59:53|0,5");
    EXPECT_EQ(s(sql("SELECT StockArticulo FROM MOVIMTO WHERE CodigoArticulo = 'P1'")), "-2");
}


// The statements of a plain posting, as the module builds them (with their
// bound values written in).
TEST_P(StockLedgerTest, PostingStatementsAsBuilt)
{
    articulo("A");
    Mov m;
    m.cantidad = 2;
    m.precio = 3;
    m.importe = 6;
    m.lote = "L1";
    alm->PrecioMedio("A");  // the tables exist before the statements are watched
    Registro r;
    EXPECT_EQ(post(m), 1);
    const QString cut = "     AND Numero <> 1     AND (Fecha < '2026-03-01 00:00:00'          OR (Fecha = '2026-03-01 "
                        "00:00:00'              AND Hora < '1899-12-30 09:59:59'))";
    const QStringList esperadas = {
        "SELECT TOP 1 Comportamiento FROM ARTICULO WHERE Codigo = 'A'",
        "SELECT MAX(Numero) FROM MOVIMTO",
        "INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoCuenta, CodigoAlmacen, Cantidad, "
        "Precio, Importe, NumeroDocumento, LineaDocumento, NumeroLote, Version, FechaCaducidad, Observaciones, Ubicacion, "
        "Auto) VALUES (1, 'A', '2026-03-01 00:00:00', '1899-12-30 10:00:00', 'EC', 0, '', 2.000000, 3.000000, "
        "6.000000, 0, 0, 'L1', '', '1899-12-30 00:00:00', '', '', 'SI')",
        "SELECT TOP 1 StockArticulo, PrecioMedio, Fecha, Numero , (SELECT TOP 1 StockLote    FROM MOVIMTO    WHERE "
        "CodigoArticulo = 'A'     AND NumeroLote = 'L1'" + cut +
            "   ORDER BY Fecha DESC, Hora DESC, Numero DESC) as StockLote   FROM MOVIMTO   WHERE CodigoArticulo = 'A'" + cut +
            "  ORDER BY Fecha DESC, Hora DESC, Numero DESC",
        "SELECT * FROM MOVIMTO   WHERE CodigoArticulo = 'A'    AND Fecha >= '2026-03-01 00:00:00'  ORDER BY Fecha, Hora, "
        "Numero",
        "UPDATE MOVIMTO SET Cantidad = 2.000000,                    Precio = 3.000000,                    Importe = "
        "6.000000,                    PrecioMedio=3.000000,                    StockArticulo=2.000000,           "
        "         StockAlmacen=0.000000,                    StockVersion=0.000000,                    "
        "StockUbicacion=0.000000,                    StockLote=0.000000  WHERE Numero = 1",
    };
    QStringList ledger;
    for (const QString& t : r.sentencias)
        if (!t.startsWith("SAVEPOINT") && !t.startsWith("RELEASE") && !t.startsWith("BEGIN") && !t.startsWith("COMMIT"))
            ledger << t;
    // on a server the ledger's two locks, the numbering's and the article's, go ahead of the reads
    if (con().backend() == db::Backend::PostgreSQL) {
        ASSERT_FALSE(ledger.isEmpty());
        EXPECT_TRUE(QRegularExpression("^SELECT vk_advisory_xact_locks\\(\\d+, -?\\d+, -?\\d+\\)$")
                        .match(ledger.front())
                        .hasMatch())
            << s(ledger.front());
        ledger.removeFirst();
    }
    EXPECT_EQ(s(ledger.join("\n")), s(esperadas.join("\n")));

    // no ledger for an order's product or an article without movements; no
    // regeneration when asked
    articulo("N", ", Comportamiento", ", 'Sin Movimientos'");
    m.articulo = "OF:12/3";
    EXPECT_EQ(post(m), 0);
    m.articulo = "N";
    EXPECT_EQ(post(m), 0);
    m.articulo = "A";
    m.fecha = Dia(2);
    const int n = post(m, true, "SinRegeneracion");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MOVIMTO WHERE StockArticulo = 0 AND Numero = " + QString::number(n))), "1");

    // an operation the override list names is handed over whole: nothing is deleted
    alm->ListaMetodosExtendidos = ":EliminarMovimiento:";
    EXPECT_FALSE(alm->EsMetodoExtendido("EliminarMovimientosMontaje"));
    EXPECT_FALSE(alm->EsMetodoExtendido("eliminarmovimiento"));
    EXPECT_TRUE(alm->EliminarMovimiento(n));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MOVIMTO WHERE Numero = " + QString::number(n))), "1");
}

// Postings that follow each other: each takes the next free number and
// logs what it ran once, in order, whether its row went ahead with its reads
// or not; a refused statement fails the posting at that statement and
// leaves nothing of it.
TEST_P(StockLedgerTest, PostingsInARowKeepTheirNumbersLogsAndErrors)
{
    articulo("A");
    Mov m;
    m.cantidad = 4;
    m.precio = 2;
    m.importe = 8;
    m.lote = "L1";
    alm->PrecioMedio("A");  // the tables exist before the statements are watched
    // The ledger's statements of one posting (the head of each, "!" when it
    // failed), without the transaction's own.
    // The ledger's locks are counted apart (on a server, once a posting).
    QStringList hechos;
    int bloqueos = 0;
    const int bloqueosEsperados = con().backend() == db::Backend::PostgreSQL ? 1 : 0;
    bool grabando = false;
    const int oyente = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        const QString t = db::StatementWithValues(e.statement, e.params);
        if (grabando && (t.startsWith("SELECT pg_advisory_xact_lock(") || t.startsWith("SELECT vk_advisory_xact_locks(")))
            ++bloqueos;
        else if (grabando && !t.startsWith("SAVE") && !t.startsWith("ROLLBACK") && !t.startsWith("BEGIN") &&
                 !t.startsWith("COMMIT") && !t.startsWith("RELEASE"))
            hechos << t.left(40) + (e.error.isEmpty() ? QString() : QStringLiteral(" !"));
    });
    auto postear = [&](const Mov& mov, bool esperado = true) {
        hechos.clear();
        bloqueos = 0;
        grabando = true;
        const int n = post(mov, esperado);
        grabando = false;
        return n;
    };
    const QString insercion = QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArtic");
    const QStringList pasos = {"SELECT TOP 1 Comportamiento FROM ARTICUL", "SELECT MAX(Numero) FROM MOVIMTO",
                               insercion, "SELECT TOP 1 StockArticulo, PrecioMedio,",
                               "SELECT * FROM MOVIMTO   WHERE CodigoArti", "UPDATE MOVIMTO SET Cantidad = 4.000000, "};
    auto texto = [](const QStringList& l) { return s(l.join("\n")); };
    struct Caso {
        const char* nombre;
        QString antes;  // what another writer did in between
        int numero;
    };
    const QList<Caso> casos = {
        {"the first", {}, 1},
        {"the next", {}, 2},
        {"after another writer's row", "INSERT INTO MOVIMTO (Numero, CodigoArticulo) VALUES (10, 'Z')", 11},
        {"after it again", {}, 12},
        {"after the last row was deleted", "DELETE FROM MOVIMTO WHERE Numero = 12", 12},
        {"after that", {}, 13},
    };
    int dia = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (!c.antes.isEmpty())
            run(c.antes);
        m.fecha = Dia(dia++);
        EXPECT_EQ(postear(m), c.numero);
        EXPECT_EQ(texto(hechos), texto(pasos));
        EXPECT_EQ(bloqueos, bloqueosEsperados);
        EXPECT_EQ(sql("SELECT MAX(Numero) FROM MOVIMTO").toInt(), c.numero);  // no other row taken
    }
    EXPECT_EQ(libro().back().stock, 4.0 * 5);

    // a refused insert fails the posting there; one refused in the walk after it, there
    fallarCuando("INSERT", QStringLiteral("NEW.\"Cantidad\" = 99"), QStringLiteral("NEW.cantidad = 99"));
    fallarCuando("UPDATE", QStringLiteral("NEW.\"Cantidad\" = 77"), QStringLiteral("NEW.cantidad = 77"));
    for (const double cantidad : {99.0, 77.0}) {
        SCOPED_TRACE(cantidad);
        Mov bien = m;
        bien.fecha = Dia(dia++);
        postear(bien);
        const QString antes = foto();
        Mov mal = m;
        mal.cantidad = cantidad;
        mal.fecha = Dia(dia++);
        postear(mal, false);
        EXPECT_EQ(foto(), antes);
        ASSERT_GE(hechos.size(), 3) << texto(hechos);
        EXPECT_EQ(texto(hechos.mid(0, 2)), texto(pasos.mid(0, 2)));
        if (cantidad == 99) {
            // every try of the insert carries its error, and nothing follows it
            for (const QString& h : hechos.mid(2))
                EXPECT_EQ(s(h), s(insercion + " !"));
        } else {
            EXPECT_EQ(texto(hechos.mid(2, 3)), texto(pasos.mid(2, 3)));
            EXPECT_EQ(hechos.size(), 6) << texto(hechos);
            EXPECT_TRUE(hechos.back().startsWith("UPDATE MOVIMTO SET Cantidad = 77.0") && hechos.back().endsWith(" !"))
                << s(hechos.back());
        }
    }
    // and the next posting goes on as before
    Mov despues = m;
    despues.fecha = Dia(dia++);
    const int ultimo = sql("SELECT MAX(Numero) FROM MOVIMTO").toInt();
    EXPECT_EQ(postear(despues), ultimo + 1);
    EXPECT_EQ(texto(hechos), texto(pasos));
    db::RemoveStatementListener(oyente);
}

// The stock alert of a component about to leave.
TEST_P(StockLedgerTest, StockAlertWarnsByTheSetting)
{
    articulo("A", ", StockMinimo, PuntoPedido", ", 5, 8");
    Mov m;
    m.cantidad = 10;
    m.importe = 10;
    post(m);
    struct Caso {
        const char* modo;
        double cantidad;
        const char* aviso;
    };
    const Caso casos[] = {
        {"Sin Stock", 11, "Alerta: Artículo A sin stock"},
        {"Sin Stock", 10, nullptr},
        {"Bajo Minimo", 6, "Alerta: Artículo A bajo stock mínimo"},
        {"Punto Pedido", 3, "Alerta: Artículo A bajo punto de pedido"},
        {"Punto Pedido", 2, nullptr},
        {"Ninguna", 50, nullptr},
    };
    for (const Caso& c : casos) {
        parametros({QStringLiteral("AlertaStockArticulo=") + c.modo});
        if (c.aviso)
            user().answer("A", "");
        const size_t antes = user().messages.size();
        alm->ComprobacionAlertaStockArticulo("A", "", "", "", "", c.cantidad);
        ASSERT_EQ(user().messages.size(), antes + (c.aviso ? 1 : 0)) << c.modo << c.cantidad;
        if (c.aviso) {
            EXPECT_EQ(s(user().messages.back().text), c.aviso);
        }
    }
}

// The batch overload writes the rows one regeneration per combination writes.
TEST_P(StockLedgerTest, BatchRegenerationEqualsOneWalkPerCombination)
{
    parametros({"ControlNumeroLote=SI", "ControlAlmacenes=SI", "ControlVersion=SI", "ControlUbicaciones=SI"});
    articulo("A");
    QRandomGenerator rnd(7);
    for (int i = 0; i < 60; ++i)
        run(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoAlmacen, "
                           "Cantidad, Precio, Importe, NumeroLote, Version, Ubicacion) VALUES (%1, 'A', '2026-03-0%2', "
                           "'1899-12-30 10:0%3:00', '%4', 'W%5', %6, 2, %7, 'L%8', 'V%9', 'U1')")
                .arg(i + 1)
                .arg(1 + rnd.bounded(5))
                .arg(rnd.bounded(3))
                .arg(rnd.bounded(3) ? "EC" : "SV")
                .arg(rnd.bounded(2))
                .arg(1 + rnd.bounded(5))
                .arg(2 * (1 + rnd.bounded(5)))
                .arg(rnd.bounded(4))
                .arg(rnd.bounded(2)));
    const db::Result combos = con().exec("SELECT DISTINCT CodigoAlmacen, Version, NumeroLote, Ubicacion FROM MOVIMTO");
    for (const QVariantList& c : combos.rows)
        ASSERT_TRUE(alm->RegeneraMovimientos("A", c[0].toString(), c[2].toString(), c[1].toString(), c[3].toString(),
                                             Dia(1), TDateTime(0.0), 0, ""));
    const QString porCombinacion = sql("SELECT * FROM MOVIMTO ORDER BY Numero");
    run("UPDATE MOVIMTO SET StockArticulo = 1, PrecioMedio = 1, StockLote = 1, StockAlmacen = 1, StockVersion = 1, "
        "StockUbicacion = 1");
    alm->RegeneraMovimientos("A|01/03/2026", "");
    EXPECT_EQ(s(sql("SELECT * FROM MOVIMTO ORDER BY Numero")), s(porCombinacion));
}

// Changes, inventory dates and batch regenerations at their edges: each case
// builds a small ledger of its own article, acts on it and checks what it
// left.
TEST_P(StockLedgerTest, ChangesAndRegenerationsAtTheirEdges)
{
    articulo("N", ", Comportamiento", ", 'Sin Movimientos'");
    // A row as a posting of another version could have left it.
    auto fila = [&](int numero, const QString& art, const QString& dia, const QString& tipo, double cantidad,
                    double importe, double stock) {
        run(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, Fecha, Hora, TipoMovimiento, Cantidad, Precio, "
                           "Importe, StockArticulo, PrecioMedio) VALUES (%1, '%2', '%3', '1899-12-30 10:00:00', '%4', %5, "
                           "%6, %7, %8, %6)")
                .arg(numero)
                .arg(art, dia, tipo)
                .arg(cantidad)
                .arg(cantidad == 0 ? 0 : importe / cantidad, 0, 'g', 15)
                .arg(importe, 0, 'g', 15)
                .arg(stock));
    };
    auto stocks = [&](const QString& art) {
        QStringList l;
        for (const Fila& f : libro(art))
            l << QString::number(f.stock);
        return l.join(u' ');
    };
    int nuevo = -1;
    auto modificar = [&](int numero, const QString& art, const QString& tipo, double cantidad) {
        return alm->ModificarMovimiento(numero, art, Dia(1), Hora(10), tipo, 0, "", cantidad, 0, 0, 0, 0, "",
                                        TDateTime(0.0), "", "", "", nuevo, QString());
    };
    struct Caso {
        const char* nombre;
        std::function<void()> comprobar;
    };
    const Caso casos[] = {
        {"a change to an article without a ledger leaves the row as it was",
         [&] {
             articulo("A1");
             Mov m;
             m.articulo = "A1";
             m.tipo = "ET";
             m.cantidad = 4;
             const int et = post(m);
             const QString antes = foto();
             EXPECT_TRUE(modificar(et, "N", "ET", 4));
             EXPECT_EQ(nuevo, 0);
             EXPECT_EQ(s(foto()), s(antes));
         }},
        {"changing or updating a number that does not exist is true and does nothing",
         [&] {
             articulo("A2");
             Mov m;
             m.articulo = "A2";
             m.cantidad = 2;
             m.importe = 6;
             post(m);
             const QString antes = foto();
             EXPECT_TRUE(modificar(99999, "A2", "EC", 3));
             EXPECT_TRUE(alm->ActualizarMovimiento(99999, "A2", Dia(1), Hora(10), "EC", 0, "", 3, 0, 0, 0, 0, "",
                                                   TDateTime(0.0), "", "", "", nuevo, QString()));
             EXPECT_EQ(s(foto()), s(antes));
         }},
        {"without lot control there is no inventory date, and a regeneration from it starts at the beginning",
         [&] {
             articulo("A3");
             fila(9301, "A3", "2026-03-01", "EC", 10, 20, 99);
             fila(9302, "A3", "2026-03-02", "I", 3, 6, 99);
             fila(9303, "A3", "2026-03-03", "SV", 1, 2, 99);
             parametros({"ControlNumeroLote=NO"});
             EXPECT_EQ(alm->FechaUltimoInventario("A3", Dia(5)).value(), 0);
             EXPECT_EQ(alm->HoraInventario("A3", Dia(2)).value(), 0);
             EXPECT_TRUE(alm->RegeneraMovimientos("A3", "", "", "", "", Dia(3), Hora(10), 0, "DesdeUltimoInventario"));
             EXPECT_EQ(s(stocks("A3")), "10 3 2");
             parametros({"ControlNumeroLote=SI"});
             EXPECT_EQ(alm->FechaUltimoInventario("A3", Dia(5)).value(), Dia(2).value());
             EXPECT_EQ(alm->HoraInventario("A3", Dia(2)).value(), Hora(10).value());
         }},
        {"a batch passes its options on: it starts from the last inventory",
         [&] {
             articulo("A4");
             fila(9401, "A4", "2026-03-01", "EC", 10, 20, 99);
             fila(9402, "A4", "2026-03-03", "I", 4, 8, 99);
             fila(9403, "A4", "2026-03-04", "SV", 1, 2, 99);
             parametros({"ControlNumeroLote=SI"});
             EXPECT_EQ(s(alm->RegeneraMovimientos("A4|04/03/2026", "DesdeUltimoInventario")), "");
             EXPECT_EQ(s(stocks("A4")), "99 4 3");
         }},
        {"a batch writes every row, amounts at the currency's decimals",
         [&] {
             articulo("A5");
             // its balances are right; only the amount has a decimal too many
             fila(9501, "A5", "2026-03-01", "EC", 3, 30.004, 3);
             run("UPDATE MOVIMTO SET PrecioMedio = 10 WHERE Numero = 9501");
             EXPECT_EQ(s(alm->RegeneraMovimientos("A5|01/03/2026", "")), "");
             ASSERT_EQ(libro("A5").size(), 1u);
             EXPECT_DOUBLE_EQ(libro("A5")[0].importe, 30);
             EXPECT_DOUBLE_EQ(libro("A5")[0].stock, 3);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        parametros({});
        c.comprobar();
    }
}

// The vocabulary of movement types and the override test.
TEST(MovementTypes, CodesAndClasses)
{
    EXPECT_EQ(s(CodigoTipoMovimiento("Salida por Orden de Fabricación")), "SOF");
    EXPECT_EQ(s(CodigoTipoMovimiento("SOF")), "");
    EXPECT_TRUE(EsTipoMovimientoSalida("SOF"));
    EXPECT_TRUE(EsTipoMovimientoEntrada("Inventario"));
    EXPECT_FALSE(EsTipoMovimientoEntrada("XX"));
    EXPECT_FALSE(EsTipoMovimientoSalida("XX"));
    EXPECT_TRUE(EsTipoMovimientoAPrecioMedio("SV"));
    EXPECT_FALSE(EsTipoMovimientoAPrecioMedio("EC"));
    EXPECT_TRUE(EsEntradaDefectuosas("Entrada por Defectuosas"));
    EXPECT_TRUE(EsTipoMovimientoProveedor("SDC"));
    EXPECT_TRUE(EsTipoMovimientoCliente("EOF"));
    // "Salida por Defectuosas" is tried before "Salida por Devolución de Compra": the later match wins
    EXPECT_EQ(s(CodigoTipoMovimiento("Salida por Devolución de Compra y Salida por Defectuosas")), "SDC");
}


// Processes posting into one ledger at once: each posting succeeds under a
// number of its own, the next after the highest, which its insert takes at
// the first try (no writer reads a number another is about to take).
TEST_P(StockLedgerTest, ProcessesPostingAtOnceTakeEachNumberOnce)
{
    for (const char* a : {"A", "B", "C"})
        articulo(QString::fromLatin1(a));
    alm->PrecioMedio("A");
    constexpr int kProcesos = 4, kPostings = 40;
    QProcess procesos[kProcesos];
    for (int i = 0; i < kProcesos; ++i)
        otroProceso("LedgerChild.DISABLED_PostsForAnotherProcess",
                    {"VOSKELT_LEDGER_N=" + QString::number(kPostings), "VOSKELT_LEDGER_ID=" + QString::number(i)},
                    &procesos[i]);
    // they start together once every one is ready
    for (int i = 0; i < kProcesos; ++i)
        while (!QFile::exists(dir.filePath("listo-" + QString::number(i))))
            ASSERT_FALSE(procesos[i].waitForFinished(20)) << s(QString::fromUtf8(procesos[i].readAll()));
    QFile(dir.filePath("adelante")).open(QIODevice::WriteOnly);
    QString salida;
    for (QProcess& p : procesos) {
        ASSERT_TRUE(p.waitForFinished(180000));
        salida += QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
    EXPECT_EQ(salida.count(QStringLiteral("posted %1 of %1, 0 numbers refused").arg(kPostings)), kProcesos) << s(salida);
    const int total = kProcesos * kPostings;
    EXPECT_EQ(s(sql("SELECT COUNT(*), COUNT(DISTINCT Numero), MAX(Numero) FROM MOVIMTO")),
              s(QStringLiteral("%1|%1|%1").arg(total)));
    double stock = 0;
    for (const char* a : {"A", "B", "C"})
        stock += libro(QString::fromLatin1(a)).back().stock;
    EXPECT_DOUBLE_EQ(stock, total);
}

class LedgerChild : public ChildProcess {};

TEST_F(LedgerChild, DISABLED_PostsForAnotherProcess)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    int rechazados = 0;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) {
        if (e.errorKind == db::DbError::DuplicateKey && e.statement.startsWith(QLatin1String("INSERT INTO MOVIMTO")))
            ++rechazados;
        else if (!e.error.isEmpty())
            printf("error %s: %s\n", qPrintable(e.statement.left(60)), qPrintable(e.error));
    });
    const int n = qEnvironmentVariable("VOSKELT_LEDGER_N").toInt();
    const char* articulos[] = {"A", "B", "C"};
    alm.PrecioMedio("A");
    const QString carpeta = qEnvironmentVariable("VOSKELT_DM_DIR") + QStringLiteral("/");
    QFile(carpeta + "listo-" + qEnvironmentVariable("VOSKELT_LEDGER_ID")).open(QIODevice::WriteOnly);
    for (int espera = 0; espera < 18000 && !QFile::exists(carpeta + "adelante"); ++espera)
        QThread::msleep(10);
    int bien = 0;
    for (int i = 0; i < n; ++i) {
        int numero = 0;
        if (alm.InsertarMovimiento(QString::fromLatin1(articulos[i % 3]), Dia(1 + i % 5), Hora(10), "EC", 0, "", 1, 2, 2, 0,
                                   0, "", TDateTime(0.0), "", "", "", numero, QString()))
            ++bien;
    }
    db::RemoveStatementListener(id);
    printf("posted %d of %d, %d numbers refused\n", bien, n, rechazados);
}


// The cost of an assembled unit, the instant of the movements of a sale just
// after midnight, and the price of a production entry.
TEST_P(StockLedgerTest, AssemblyCostAndProductionEntryPrice)
{
    parametros({"MontajeAutomatico=AUTO"});
    articulo("K", ", MontajeAutomatico, PrecioStandard", ", 'SI', 0");
    articulo("P1");
    alm->PrecioMedio("P1");
    Mov m;
    m.articulo = "P1";
    m.cantidad = 10;
    m.importe = 30;
    m.fecha = Dia(1, 1);
    post(m);
    run("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, CodigoRutaComponente, "
        "Cantidad, Tipo) VALUES ('K', '', 1, 'P1', '', 2, 'Pieza')");
    run("INSERT INTO PROCESO (Codigo, TarifaCTS) VALUES ('C1', 20)");
    run("INSERT INTO OPERCION (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoProceso, TiempoPreparacionPrev, "
        "TiempoEjecucionPrev, UnidadTiempo) VALUES ('K', '', 10, 'C1', 0.5, 10, 'P/Hora')");
    // 2 x 3 of material, 0.5 x 20 of set-up, 20 / 10 of work
    EXPECT_DOUBLE_EQ(alm->PrecioCosteMontaje("K", ""), 18);

    int sv = 0;
    ASSERT_TRUE(alm->ActualizarMovimiento(0, "K", Dia(2), Hora(0, 0, 5), "SV", 0, "", 1, 0, 0, 9, 1, "", TDateTime(0.0), "",
                                          "", "", sv, QString()));
    EXPECT_EQ(s(sql("SELECT CodigoArticulo, TipoMovimiento, Fecha, Hora FROM MOVIMTO WHERE NumeroDocumento = 9 AND Numero <> " +
                    QString::number(sv) + " ORDER BY CodigoArticulo")),
              "K|EOF|01/03/2026|30/12/1899 23:59:42\r\nP1|SOF|01/03/2026|30/12/1899 23:59:42");
    // removing reaches the day before
    EXPECT_TRUE(alm->EliminarMovimientosMontaje(sv));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM MOVIMTO WHERE NumeroDocumento = 9")), "1");

    // a production entry priced by production's unit cost, else the assembly cost
    struct Coste : CosteProduccion {
        double valor = 0;
        double CalculaPrecioCosteUnitario(int, int, TDateTime) override { return valor; }
    } coste;
    ScopedSeam<CosteProduccion> usar(coste);
    Mov eof;
    eof.articulo = "K";
    eof.tipo = "EOF";
    eof.cantidad = 4;
    eof.fecha = Dia(3);
    const int n = post(eof);
    coste.valor = 2.5;
    alm->AsignarPrecioMovimiento(n);
    EXPECT_EQ(s(sql("SELECT Precio, Importe FROM MOVIMTO WHERE Numero = " + QString::number(n))), "2,5|10");
    coste.valor = 0;
    alm->AsignarPrecioMovimiento(n);
    EXPECT_EQ(s(sql("SELECT Precio, Importe FROM MOVIMTO WHERE Numero = " + QString::number(n))), "18|72");

    // a return is taken apart just after it, its pieces back at their average price
    Mov edv;
    edv.articulo = "K";
    edv.tipo = "EDV";
    edv.cantidad = 1;
    edv.fecha = Dia(4);
    edv.documento = 11;
    const int devolucion = post(edv);
    EXPECT_TRUE(alm->InsertarMovimientosMontaje(devolucion));
    EXPECT_EQ(s(sql("SELECT CodigoArticulo, TipoMovimiento, Cantidad, Precio, Hora FROM MOVIMTO WHERE NumeroDocumento = 11 "
                    "AND Numero <> " +
                    QString::number(devolucion) + " ORDER BY CodigoArticulo")),
              "K|SOF|1|0|30/12/1899 10:00:08\r\nP1|EOF|2|3|30/12/1899 10:00:08");
}

// ------------------------------------------------------- the differential test

// A plain model of the rules: every balance of every row recomputed from the
// first row of the article. A row's own values enter as they are written and
// every running value is carried as it is stored, so the answer does not
// depend on where a walk started.
struct Modelo {
    struct Fila {
        int numero;
        qint64 fecha, hora;
        QString tipo, dims[4];
        double q, precio, importe;
    };
    struct Esperado {
        double stock, medio, precio, importe, dims[4];
    };
    static std::map<int, Esperado> calcular(std::vector<Fila> filas, const bool control[4], int decimales)
    {
        auto r6 = [](double v) { return RedondearDecimales(v, 6); };
        auto ri = [&](double v) { return RedondearDecimales(v, decimales); };
        std::sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
            return std::tie(a.fecha, a.hora, a.numero) < std::tie(b.fecha, b.hora, b.numero);
        });
        std::map<int, Esperado> out;
        double s = 0, a = 0;
        std::map<QString, double> run[4];
        const bool soloDims = control[0] || control[1] || control[2];
        for (size_t i = 0; i < filas.size(); ++i) {
            Fila f = filas[i];
            f.q = r6(f.q);
            f.precio = r6(f.precio);
            f.importe = ri(f.importe);
            Esperado e{s, a, f.precio, f.importe, {0, 0, 0, 0}};
            const QString& t = f.tipo;
            double d = 0;
            auto contar = [&](auto mismo) {
                double total = 0;
                for (size_t j = 0; j <= i; ++j)
                    if (filas[j].tipo == "I" && mismo(filas[j]))
                        total += r6(filas[j].q);
                return total;
            };
            if (t == "I") {
                e.medio = f.precio;
                if (!soloDims && control[3]) {
                    // the count replaces its warehouse's share: what the warehouse held
                    // just before it, or nothing after another count of the same instant
                    double p = 0;
                    const QString& w = f.dims[3];
                    if (!w.isEmpty()) {
                        bool otra = false;
                        for (size_t j = 0; j < i; ++j)
                            otra = otra || (filas[j].tipo == "I" && filas[j].dims[3] == w && filas[j].fecha == f.fecha &&
                                            filas[j].hora == f.hora);
                        p = otra ? 0 : run[3][w];
                        run[3][w] = r6(contar([&](const Fila& g) {
                            return g.dims[3] == w && g.fecha == f.fecha && g.hora == f.hora;
                        }));
                    }
                    e.stock = s - p + f.q;
                } else if (!soloDims) {
                    e.stock = f.q;
                } else {
                    e.stock = contar([&](const Fila& g) { return g.fecha == f.fecha; });
                    for (int k = 0; k < 4; ++k)
                        if (control[k] && !f.dims[k].isEmpty())
                            run[k][f.dims[k]] = r6(contar([&](const Fila& g) {
                                return g.fecha == f.fecha && g.dims[k] == f.dims[k];
                            }));
                }
            } else {
                if (t == "EC" || t == "EI" || t == "EOF" || t == "R") {
                    e.medio = s + f.q <= 0 ? a : s < 0 ? f.precio : (s * a + f.importe) / (s + f.q);
                    d = f.q;
                } else if (t == "EDE" || t == "EDV" || t == "ET") {
                    d = f.q;
                } else if (t == "SDC") {
                    e.medio = (s - f.q <= 0 || s * a - f.importe <= 0) ? a : s < 0 ? f.precio : (s * a - f.importe) / (s - f.q);
                    d = -f.q;
                } else if (t != "EDF" && t != "EEX" && t != "SEX") {
                    d = -f.q;
                }
                if (t != "EC" && t != "EI" && t != "EOF" && t != "R" && t != "SDC" && t != "EDF") {
                    e.precio = a;
                    e.importe = a * f.q;
                }
                e.stock = s + d;
                for (int k = 0; k < 4; ++k)
                    if (control[k] && !f.dims[k].isEmpty())
                        run[k][f.dims[k]] = r6(run[k][f.dims[k]] + d);
            }
            e.stock = r6(e.stock);
            e.medio = r6(e.medio);
            e.precio = r6(e.precio);
            e.importe = ri(e.importe);
            for (int k = 0; k < 4; ++k)
                e.dims[k] = control[k] && !f.dims[k].isEmpty() ? run[k][f.dims[k]] : 0;
            s = e.stock;
            a = e.medio;
            out[f.numero] = e;
        }
        return out;
    }
};

// Random postings, changes (of type in place, of date) and deletions, with
// amounts finer than a cent, rows sharing an instant, counts without a
// warehouse left from before warehouse control and an article without master
// row; after each step the ledger equals the model's recomputation, and so
// does the batch regeneration at every change of the switches.
TEST_P(StockLedgerTest, RandomMovementsKeepBalancesEqualToARecomputation)
{
    articulo("A");
    articulo("B");
    const int decimales = Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase();
    QRandomGenerator rnd(20261213);
    const char* tipos[] = {"EC", "EDE", "EDF", "EDV", "EEX", "EI", "EOF", "ET", "I", "R", "SDC", "SDF", "SEX", "SI", "SOF", "ST", "SV"};
    const char* dims[4][3] = {{"L1", "L2", ""}, {"U1", "", "U2"}, {"V1", "V2", ""}, {"W1", "W2", "W3"}};
    const QString articulos[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    auto comprobar = [&](const bool control[4], const char* fase) {
        for (const QString& art : articulos) {
            const db::Result r = con().exec(
                "SELECT Numero, Fecha, Hora, TipoMovimiento, NumeroLote, Ubicacion, Version, CodigoAlmacen, Cantidad, "
                "Precio, Importe, StockArticulo, PrecioMedio, StockLote, StockUbicacion, StockVersion, StockAlmacen "
                "FROM MOVIMTO WHERE CodigoArticulo = '" + art + "'");
            std::vector<Modelo::Fila> filas;
            for (const QVariantList& v : r.rows) {
                Modelo::Fila f{v[0].toInt(), almacen::Segundos(VarToDateTime(v[1])), almacen::Segundos(VarToDateTime(v[2])),
                               v[3].toString(), {v[4].toString(), v[5].toString(), v[6].toString(), v[7].toString()},
                               v[8].toDouble(), v[9].toDouble(), v[10].toDouble()};
                filas.push_back(f);
            }
            // prices are the stored ones of the own-priced types: the model takes them as given
            const auto esperado = Modelo::calcular(filas, control, decimales);
            for (const QVariantList& v : r.rows) {
                const auto& e = esperado.at(v[0].toInt());
                const std::string donde = std::string(fase) + " " + s(art) + " row " + v[0].toString().toStdString() +
                                          " " + s(v[3].toString());
                ASSERT_NEAR(v[11].toDouble(), e.stock, 1e-6) << donde;
                ASSERT_NEAR(v[12].toDouble(), e.medio, 1e-6) << donde;
                ASSERT_NEAR(v[9].toDouble(), e.precio, 1e-6) << donde;
                ASSERT_NEAR(v[10].toDouble(), e.importe, 1e-6) << donde;
                for (int k = 0; k < 4; ++k) {
                    if (control[k] && !v[4 + k].toString().isEmpty()) {
                        ASSERT_NEAR(v[13 + k].toDouble(), e.dims[k], 1e-6) << donde << " dim " << k;
                    }
                }
            }
        }
    };
    // the batch overload rebuilds the same rows from spoiled balances
    auto lote = [&](const bool control[4], const char* fase) {
        run("UPDATE MOVIMTO SET StockArticulo = 0, PrecioMedio = 0, StockLote = 0, StockAlmacen = 0, StockVersion = 0, "
            "StockUbicacion = 0");
        EXPECT_EQ(s(alm->RegeneraMovimientos("A|01/03/2026\r\nB|01/03/2026\r\nC|02/03/2026\r\nA|05/03/2026\r\nC|01/03/2026", "")), "");
        comprobar(control, fase);
    };
    struct Fase {
        const char* nombre;
        QStringList parametros;
        bool control[4];
    };
    const Fase fases[] = {
        {"off", {}, {false, false, false, false}},
        {"warehouses", {"ControlAlmacenes=SI"}, {false, false, false, true}},
        {"on", {"ControlNumeroLote=SI", "ControlUbicaciones=SI", "ControlVersion=SI", "ControlAlmacenes=SI"}, {true, true, true, true}},
    };
    std::vector<int> vivos;
    for (const Fase& fase : fases) {
        parametros(fase.parametros);
        const bool* control = fase.control;
        const bool almacenes = control[3];
        lote(control, fase.nombre);
        if (HasFatalFailure())
            return;
        auto importe = [&](double q, double precio) { return q * precio + int(rnd.bounded(10)) * 0.001; };
        for (int paso = 0; paso < 40; ++paso) {
            const int accion = vivos.empty() ? 0 : int(rnd.bounded(10));
            if (accion < 6) {
                Mov m;
                // the article without master row only moves while no warehouse row would make one
                m.articulo = articulos[rnd.bounded(almacenes ? 2 : 3)];
                m.fecha = Dia(1 + int(rnd.bounded(6)));
                m.hora = Hora(8 + int(rnd.bounded(2)));
                m.tipo = rnd.bounded(6) == 0 ? QStringLiteral("I") : QString::fromLatin1(tipos[rnd.bounded(17)]);
                m.cantidad = 1 + int(rnd.bounded(9));
                m.precio = 1 + int(rnd.bounded(9)) + int(rnd.bounded(7)) / 7.0;
                m.importe = importe(m.cantidad, m.precio);
                m.lote = QString::fromLatin1(dims[0][rnd.bounded(3)]);
                m.ubicacion = QString::fromLatin1(dims[1][rnd.bounded(3)]);
                m.version = QString::fromLatin1(dims[2][rnd.bounded(3)]);
                m.almacen = QString::fromLatin1(dims[3][rnd.bounded(3)]);
                if (!almacenes && rnd.bounded(3) == 0)
                    m.almacen.clear();
                const int n = post(m);
                if (n > 0)
                    vivos.push_back(n);
            } else if (accion < 8) {
                const size_t i = rnd.bounded(quint32(vivos.size()));
                EXPECT_TRUE(alm->EliminarMovimiento(vivos[i]));
                vivos.erase(vivos.begin() + qsizetype(i));
            } else {
                const size_t i = rnd.bounded(quint32(vivos.size()));
                const db::Result r = con().exec("SELECT CodigoArticulo, Fecha, Hora, TipoMovimiento, CodigoAlmacen, "
                                                "NumeroLote, Version, Ubicacion FROM MOVIMTO WHERE Numero = " +
                                                QString::number(vivos[i]));
                ASSERT_EQ(r.rows.size(), 1);
                const QVariantList v = r.rows[0];
                const double q = 1 + int(rnd.bounded(9));
                const double precio = 1 + int(rnd.bounded(9)) + int(rnd.bounded(3)) / 3.0;
                int nuevo = 0;
                const TDateTime fecha = rnd.bounded(2) ? VarToDateTime(v[1]) : Dia(1 + int(rnd.bounded(6)));
                // in place a change of type, an entry turned defective among them
                const QString tipo = rnd.bounded(2) ? v[3].toString() : QString::fromLatin1(tipos[rnd.bounded(17)]);
                const QString almacen = almacenes && v[4].toString().isEmpty() ? QStringLiteral("W1") : v[4].toString();
                EXPECT_TRUE(alm->ModificarMovimiento(vivos[i], v[0].toString(), fecha, VarToDateTime(v[2]), tipo, 0,
                                                     almacen, q, precio, importe(q, precio), 0, 0, v[5].toString(),
                                                     TDateTime(0.0), v[6].toString(), "", v[7].toString(), nuevo,
                                                     QString()));
                vivos[i] = nuevo;
            }
            comprobar(control, fase.nombre);
            if (HasFatalFailure())
                return;
        }
    }
    lote(fases[2].control, "batch");
}

// A missing article is created through the record viewer, only when the user
// says so and may use the article master.
TEST_P(StockLedgerTest, AnArticleIsCreatedThroughTheRecordViewer)
{
    struct Visor : VentanasRegistro {
        TVisorCampos visto;
        int veces = 0;
        int VisorCampos(TVisorCampos& v) override
        {
            visto = v;
            ++veces;
            for (QStringList& f : v.Filas)
                if (f.value(0) == QLatin1String("Descripcion"))
                    f[1] = QStringLiteral("Tuerca 'M8' añeja");
            return int(mrOkDialogo);
        }
    } visor;
    ScopedSeam<VentanasRegistro> usar(visor);
    const QString codigo = QStringLiteral("B'7 ñ");
    const QString leer = QStringLiteral("SELECT Descripcion FROM ARTICULO WHERE Codigo = 'B''7 ñ'");

    user().answer("C", "NO");
    EXPECT_FALSE(alm->AltaArticulo(codigo));
    EXPECT_EQ(visor.veces, 0);

    form().CodigoUsuarioActual = QStringLiteral("ana");
    run("DELETE FROM USUARIO WHERE Codigo = 'ana'", "DatabaseGeneral");
    run("INSERT INTO USUARIO (Codigo, Nombre, Categoria, ProgramasNoAccesibles) VALUES ('ana', 'Ana', 'Normal', "
        "'Maestro de Artículos')",
        "DatabaseGeneral");
    user().answer("C", "SI");
    EXPECT_FALSE(alm->AltaArticulo(codigo));
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "¡Ud. no tiene autorización para dar de alta artículos!");
    EXPECT_EQ(visor.veces, 0);
    EXPECT_EQ(s(sql(leer)), "");

    run("UPDATE USUARIO SET ProgramasNoAccesibles = '' WHERE Codigo = 'ana'", "DatabaseGeneral");
    user().answer("C", "SI");
    EXPECT_TRUE(alm->AltaArticulo(codigo));
    EXPECT_EQ(visor.veces, 1);
    EXPECT_EQ(s(visor.visto.Modo), "VisorAgregarDatos");
    QStringList filas;
    for (const QStringList& f : visor.visto.Filas)
        filas << f.join('=');
    EXPECT_EQ(s(filas.join('|')),
              "Campo=Valor|Codigo=B'7 ñ|Descripcion=|TipoIVA=1|StockMinimo=0|StockMaximo=0|PuntoPedido=0");
    EXPECT_EQ(s(sql(leer)), "Tuerca 'M8' añeja");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("; "));
}

VOSKELT_DATAMODULE_BACKENDS(StockLedgerTest);

}  // namespace
