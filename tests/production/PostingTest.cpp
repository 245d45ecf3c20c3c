// Posting, unposting and default parts on both backends: the bono, the
// entries, the materials by lots, the follow-up chain, and all or nothing
// when the warehouse or a save refuses.
#include "tests/production/PostingFixture.h"

#include "components/QZLQuery.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/data/Fields.h"
#include "platform/core/Exceptions.h"
#include "platform/db/SqlValues.h"
#include "production/ProduccionSQL.h"

namespace {

using namespace productiontest;
using produccion::LeerFecha;

// The empty subclass gives these tests a suite name of their own while they share the PostingTest
// fixture, whose helpers and whose prod and alm objects they use directly.
class ProductionPostingTest : public PostingTest {};

// The field list is split at semicolons and comes back as one value per field. An empty field ends
// the list and an unknown name gives a null in its place, so callers have to check the size and
// the nulls before they read a value.
TEST_P(ProductionPostingTest, OperationStateSumsTheNamedFieldsUpToTheFirstEmptyOne)
{
    orden();
    operacion(10, "P", 1);
    // An operation without parts reports grade 0, not an empty text.
    EXPECT_EQ(s(prod->GradoAvanceOperacion(100, 10)), "0");
    struct Case {
        const char* campos;
        int elementos;
        bool primeroVacio;
    };
    // In the second case the empty name between the two semicolons cuts the list to one element,
    // although TiempoEjecucion follows it. In the third, Xyz gives a null but keeps its position,
    // so the result still has two elements.
    const Case cases[] = {
        {"CantidadTerminada;TiempoPreparacion", 2, false},
        {"CantidadTerminada;;TiempoEjecucion", 1, false},
        {"Xyz;TiempoEjecucion", 2, true},
    };
    for (const Case& c : cases) {
        const QVariantList v = prod->SituacionOperacionVar(100, 10, c.campos, TDateTime(0.0)).toList();
        ASSERT_EQ(v.size(), c.elementos) << c.campos;
        EXPECT_EQ(v[0].isNull(), c.primeroVacio) << c.campos;
        if (!c.primeroVacio) {
            EXPECT_EQ(v[0].toDouble(), 0.0) << c.campos;
        }
    }
    // Parts that do not count add time but no pieces.
    parte(1, 1, 10, ", CantidadTerminada, TiempoEjecucion, GradoAvance", ", 5, 2, '2'");
    // This runs while part 1 is the sole row in PARTE, so part 2, inserted afterwards, still
    // counts. Swapping the two steps would exclude the pieces of both.
    run("UPDATE PARTE SET PiezasContables = 'NO'");
    parte(2, 2, 10, ", CantidadTerminada, TiempoEjecucion, GradoAvance", ", 3, 1, '3'");
    // Pieces come from part 2 alone, 3, while time is added from both parts, 2 + 1 = 3. The grade
    // is not a sum: parts at 2 and 3 give 3, not 5.
    const QVariantList v =
        prod->SituacionOperacionVar(100, 10, "CantidadTerminada;TiempoEjecucion;GradoAvance", TDateTime(0.0)).toList();
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0].toDouble(), 3.0);
    EXPECT_EQ(v[1].toDouble(), 3.0);
    EXPECT_EQ(s(v[2].toString()), "3");
    EXPECT_EQ(s(prod->GradoAvanceOperacion(100, 10)), "3");
}

// Operation 20 is the last of the order, so its good and its defective pieces both become
// warehouse entries. Operation 10 comes before it and the same figures yield just the defective
// entry.
TEST_P(ProductionPostingTest, EntriesOfTheLastOperationAreValuedAtTheUnitCostAndUnpostingRemovesThem)
{
    // With this setting the entries take the article's standard price of 3.5, whatever time the
    // parts report.
    produccion({"TipoCalculoCostes=A Precio Standard"});
    articulo("P", ", PrecioStandard", ", 3.5");
    orden();
    operacion(10, "P", 1);
    operacion(20, "P", 2);
    parte(5, 1, 20, ", CantidadTerminada, CantidadDefectuosas, TiempoEjecucion, GradoAvance", ", 10, 2, 1.5, '2'");
    parte(5, 2, 10, ", CantidadTerminada, CantidadDefectuosas, TiempoEjecucion, GradoAvance", ", 10, 2, 1.5, '2'",
          Hora(7));
    // The recorder has to exist before the posting, because the checks below search it for
    // statements issued while posting and unposting.
    Registro reg;
    ASSERT_TRUE(actualizar(5, 1));
    // At 3.5 per piece the 2 defective ones are worth 7 and the 10 good ones 35. The rows sort by
    // movement type, which puts EDF before EOF.
    EXPECT_EQ(s(uno("SELECT TipoMovimiento, Cantidad, Importe, CodigoCuenta FROM MOVIMTO WHERE NumeroDocumento = 100 "
                    "AND LineaDocumento = 20 ORDER BY TipoMovimiento")),
              "EDF|2|7|7\r\nEOF|10|35|7");
    // The bono carries good and defective pieces together, 10 + 2 = 12, and the 1.5 hours
    // reported. Numbers read back as text here have a decimal comma.
    EXPECT_EQ(s(uno("SELECT TipoTrabajo, Tiempo, Cantidad, NumeroParte FROM BONO")), "A No Control|1,5|12|1");
    // The part keeps the number of its entry movement, which ties the part to its row in MOVIMTO.
    EXPECT_NE(s(uno("SELECT NumeroMovimientoEntrada FROM PARTE WHERE NumeroParte = 1")), "0");
    EXPECT_TRUE(reg.contiene("SELECT ModoTrabajo FROM PROCESO WHERE Codigo = 'CP'"));

    // An earlier operation books only its defective pieces.
    ASSERT_TRUE(actualizar(5, 2, Hora(7)));
    EXPECT_EQ(s(uno("SELECT TipoMovimiento, Cantidad FROM MOVIMTO WHERE LineaDocumento = 10")), "EDF|2");

    // Only part 1 is unposted, by its full key of operator, date, hour and number. Its movements
    // and its bono go, but the part itself stays, so PARTE still has two rows.
    ASSERT_TRUE(prod->DesactualizarParte(5, Dia(2), Hora(8), 1));
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE LineaDocumento = 20")), "0");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO WHERE NumeroParte = 1")), "0");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "2");
    // The delete must name the four key columns; with fewer it could also take bonos of other
    // parts. Date and hour are expected in the canonical form.
    EXPECT_TRUE(reg.contiene("DELETE FROM BONO   WHERE CodigoOperario = 5    AND Fecha = '" +
                             db::CanonicalDateTime(Dia(2)) + "'    AND Hora = '" + db::CanonicalDateTime(Hora(8)) +
                             "'    AND NumeroParte = 1"));
}

// The planned time per piece can be given in hours or as a rate in pieces per hour, and posting
// turns either into an execution time. The cases also settle when a part deserves a bono at all.
TEST_P(ProductionPostingTest, BonoAndExecutionTimeFollowThePartAndItsCentre)
{
    orden();
    operacion(10, "P", 1, ", TiempoEjecucionPrev, UnidadTiempo, TiempoPreparacionPrev", ", 0.05, 'Horas', 2");
    operacion(20, "P", 2, ", TiempoEjecucionPrev, UnidadTiempo", ", 120, 'P/Hora'");
    run("INSERT INTO PROCESO (Codigo, ModoTrabajo) VALUES ('CP', 'VO-VOF-Prv')");
    struct Case {
        int numero, seq;
        const char* extra;
        const char* valores;
        const char* bono;  // TipoTrabajo|UnidadTiempo|Tiempo, empty: none
        const char* tiempo;
    };
    // Both finished cases report 10 + 2 = 12 pieces. At 0.05 hours a piece that is 0.6 hours; at
    // 120 pieces an hour it is 12 / 120 = 0.1. The two starts report no pieces, so their execution
    // time stays 0 and the bono depends on the set-up time.
    const Case cases[] = {
        // the execution time is the standard of the pieces reported
        {1, 10, ", CantidadTerminada, CantidadDefectuosas, GradoAvance", ", 10, 2, '2'", "A No Control|Horas|0,6", "0,6"},
        {2, 20, ", CantidadTerminada, CantidadDefectuosas, GradoAvance", ", 10, 2, '2'", "A No Control|P/Hora|0,1", "0,1"},
        // a bare start writes no bono; one with set-up time does
        {3, 10, ", GradoAvance", ", '1'", "", "0"},
        {4, 10, ", GradoAvance, TiempoPreparacion", ", '1', 0.5", "A No Control|Horas|0,5", "0"},
    };
    for (const Case& c : cases) {
        // The case number also serves as the minute, so part 3 starts at 8:03. The same hour must
        // go to parte and to actualizar, since it belongs to the key by which the part is found.
        parte(3, c.numero, c.seq, c.extra, c.valores, Hora(8, c.numero));
        ASSERT_TRUE(actualizar(3, c.numero, Hora(8, c.numero)));
        EXPECT_EQ(s(uno("SELECT TipoTrabajo, UnidadTiempo, Tiempo FROM BONO WHERE NumeroParte = " +
                        QString::number(c.numero))),
                  c.bono)
            << c.numero;
        EXPECT_EQ(s(uno("SELECT TiempoEjecucion FROM PARTE WHERE NumeroParte = " + QString::number(c.numero))),
                  c.tiempo)
            << c.numero;
    }
    // A part whose pieces do not count writes its bono and nothing else.
    parte(3, 9, 20, ", CantidadTerminada, GradoAvance", ", 4, '2'", Hora(9));
    // Operation 20 is the last one, where counting pieces would produce an entry. The movement
    // count taken before the posting shows that this flag suppresses it.
    run("UPDATE PARTE SET PiezasContables = 'NO' WHERE NumeroParte = 9");
    const QString antes = uno("SELECT COUNT(*) FROM MOVIMTO");
    ASSERT_TRUE(actualizar(3, 9, Hora(9)));
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO WHERE NumeroParte = 9")), "1");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM MOVIMTO"), antes);
    // A key that does not exist aborts with its reason and changes nothing.
    const QString foto = estado();
    try {
        actualizar(3, 77);
        ADD_FAILURE() << "no abort";
    } catch (const EAbort& e) {
        EXPECT_EQ(s(e.Message), "Registro no encontrado en la tabla PARTE");
    }
    EXPECT_EQ(estado(), foto);
}

// OperacionPERT with Sig:3 makes a posting at grade 3 create and post the part of the next
// operation. Operations 10 and 20 have it and 30 does not, so the chain from operation 10 is two
// parts long.
TEST_P(ProductionPostingTest, ChainedOperationsMakeFollowUpPartsThatUnpostingUndoesWhole)
{
    // The follow-up parts are booked to this operator, 9, and not to operator 4 of the part that
    // starts the chain. The hand-entered part further down uses 9 too, to resemble them.
    produccion({"OperarioPorDefecto=9"});
    orden();
    operacion(10, "P", 1, ", OperacionPERT, TiempoEjecucionPrev, UnidadTiempo", ", 'Sig:3', 0.1, 'Horas'");
    operacion(20, "P", 2, ", OperacionPERT, TiempoPreparacionPrev, TiempoEjecucionPrev, UnidadTiempo",
              ", 'Sig:3', 1.5, 0.2, 'Horas'");
    operacion(30, "P", 3, ", TiempoEjecucionPrev, UnidadTiempo", ", 0.3, 'Horas'");
    // at grade "1" nothing follows
    parte(4, 0, 10, ", GradoAvance, TiempoEjecucion", ", '1', 1");
    ASSERT_TRUE(actualizar(4, 0));
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")), "1");
    // at grade "3" a part without number is followed one second later, twice
    parte(4, 0, 10, ", GradoAvance, CantidadTerminada, TiempoEjecucion", ", '3', 10, 1", Hora(23, 59, 58));
    // The start at 23:59:58 is chosen so that the chain crosses midnight: operation 20 follows at
    // 23:59:59 and operation 30 at 00:00:00 of the next day.
    ASSERT_TRUE(actualizar(4, 0, Hora(23, 59, 58)));
    // The 10 pieces are handed down the chain and the times come from the plan: 10 x 0.2 = 2 hours
    // plus 1.5 of set-up for operation 20, and 10 x 0.3 = 3 hours without set-up for operation 30.
    EXPECT_EQ(s(uno("SELECT CodigoOperario, NumeroSecuencia, CantidadTerminada, GradoAvance, TiempoPreparacion, "
                    "TiempoEjecucion FROM PARTE WHERE NumeroSecuencia > 10 ORDER BY NumeroSecuencia")),
              "9|20|10|3|1,5|2\r\n9|30|10|3|0|3");
    // the second follow-up starts past midnight, on the next day
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE NumeroSecuencia = 30 AND Fecha = '" + fechaSQL(Dia(3)) + "'")),
              "1");
    // One bono belongs to the earlier start, which reported an hour, and three to the chained
    // parts.
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "4");
    // a hand-entered part of the next operation with the same quantity stays
    parte(9, 0, 20, ", GradoAvance, CantidadTerminada", ", '2', 10", Hora(23, 59, 50));
    // Unposting the head of the chain has to delete the follow-ups it generated. The part entered
    // by hand matches one in operator, operation and quantity but starts at 23:59:50, so it must
    // survive.
    ASSERT_TRUE(prod->DesactualizarParte(4, Dia(2), Hora(23, 59, 58), 0));
    EXPECT_EQ(s(uno("SELECT NumeroSecuencia, CodigoOperario FROM PARTE ORDER BY NumeroSecuencia, Hora")),
              "10|4\r\n10|4\r\n20|9");
    // What remains is the bono of the first start, which is outside the chain.
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "1");
}

// A material's need is its quantity per piece times the good and defective pieces together. It is
// spread over lots, and each share becomes a PARTMAT line and a movement.
TEST_P(ProductionPostingTest, MaterialsAreTakenFromReservedLotsThenTheOldestAndUnpostedWithTheirMovements)
{
    parametros({"ControlNumeroLote=SI"});
    produccion({"MantenerStockEntradasComp=SI", "SolicitarDtoMateriales=NO"});
    articulo("C");
    articulo("W");
    Mov m;
    m.articulo = "C";
    m.cantidad = 15;
    m.lote = "A";
    post(m);
    m.cantidad = 30;
    m.lote = "B";
    m.hora = Hora(11);
    post(m);
    // The third argument reserves lots for the order, one pair of component and lot per line. Lot
    // X has no stock here, so it can cover nothing.
    orden(100, "P", "C;A\r\nC;X");
    operacion(10, "P", 1);
    // 11 pieces at 2 each need 22 of C. Reserved lot A gives its 15 and the other 7 come from lot
    // B, which was not reserved.
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo, "
        "DescuentoManual) VALUES (100, 'P', 1, 'C', 1, 2, 'Pieza', 'NO')");
    // A component of type Desperdicio goes the other way: 0.5 x 11 = 5.5 enters the warehouse as
    // an EDE movement, with an empty lot.
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo, "
        "DescuentoManual) VALUES (100, 'P', 2, 'W', 1, 0.5, 'Desperdicio', 'NO')");
    // H is marked for manual deduction, and the proposal is switched off by
    // SolicitarDtoMateriales=NO, so no line or movement for it is expected.
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo, "
        "DescuentoManual) VALUES (100, 'P', 3, 'H', 1, 1, 'Pieza', 'SI')");
    parte(2, 1, 10, ", CantidadTerminada, CantidadDefectuosas, GradoAvance", ", 10, 1, '2'");
    const QString antes = estado();
    ASSERT_TRUE(actualizar(2, 1));
    EXPECT_EQ(s(uno("SELECT CodigoMaterial, NumeroLote, Cantidad, Linea FROM PARTMAT ORDER BY Linea")),
              "C|A|15|1\r\nC|B|7|2\r\nW||5,5|3");
    // Ordering by Numero shows the sequence of the posting: the materials first, then the good
    // pieces and the defective ones of the finished article.
    EXPECT_EQ(s(uno("SELECT TipoMovimiento, NumeroLote, Cantidad FROM MOVIMTO WHERE NumeroDocumento = 100 "
                    "ORDER BY Numero")),
              "SOF|A|15\r\nSOF|B|7\r\nEDE||5,5\r\nEOF||10\r\nEDF||1");
    // Posting again replaces the material lines and forgets the old numbers.
    const QString salida = uno("SELECT NumeroMovimientoSalida FROM PARTE");
    // Posting an already posted part is allowed. It must leave three material lines, not six, and
    // the part must refer to the new movements.
    ASSERT_TRUE(actualizar(2, 1));
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTMAT")), "3");
    EXPECT_NE(uno("SELECT NumeroMovimientoSalida FROM PARTE"), salida);
    // The field holds one movement number per line. Three materials therefore leave two separators
    // once the last one is trimmed.
    EXPECT_EQ(uno("SELECT NumeroMovimientoSalida FROM PARTE").count("\r\n") + 0, 2) << "the last line's CR/LF is trimmed";
    ASSERT_TRUE(prod->DesactualizarParte(2, Dia(2), Hora(8), 1));
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTMAT")), "0");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM MOVIMTO WHERE NumeroDocumento = 100")), "0");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "0");
    (void)antes;
}

// A warehouse of the test: lots and their stock from rows of the test, the
// movements asked for kept in memory as they were asked for.
class AlmacenAnotado : public ServiciosAlmacenProduccion {
public:
    QStringList movimientos;  // type, article, quantity, lot, version
    QString Parametro(const QString& Campo) override
    {
        // Lot and version control are on, so that both texts travel with the movements. Other
        // parameters read as empty.
        return Campo == QLatin1String("ControlNumeroLote") || Campo == QLatin1String("ControlVersion") ? "SI" : "";
    }
    bool InsertarMovimiento(const QString& a, TDateTime, TDateTime, const QString& t, int, const QString&, double q,
                            double, double, int, int, const QString& lo, TDateTime, const QString& v, const QString&,
                            const QString&, int& n, QString&) override
    {
        // The fields are joined with slashes, and the quantity is written with a decimal point,
        // unlike the texts read through uno.
        movimientos << t + "/" + a + "/" + QString::number(q) + "/" + lo + "/" + v;
        // The caller receives the new number through this reference. Numbers start at 1001 and do
        // not repeat within one object.
        n = ++m_ultimo;
        return true;
    }
    bool ActualizarMovimiento(int, const QString&, TDateTime, TDateTime, const QString&, int, const QString&, double,
                              double, double, int, int, const QString&, TDateTime, const QString&, const QString&,
                              const QString&, int& n, QString&) override
    {
        // An update hands out a fresh number as well, but it is not noted in movimientos.
        n = ++m_ultimo;
        return true;
    }
    bool EliminarMovimiento(int) override { return true; }
    bool RegeneraMovimientos(const QString&, const QString&, const QString&, const QString&, const QString&,
                             TDateTime, TDateTime, int) override
    {
        return true;
    }
    double StockLote(const QString&, const QString&) override { return 0; }
    TDateTime FechaCaducidadLote(const QString&, const QString&) override { return TDateTime(0.0); }
    // The lots with stock are the test's MOVIMTO rows of type "LT".
    QString SentenciaSQLMovLote(const QString& a, const QString&) override
    {
        // The article code is quoted through ValorASQL because the test uses codes with
        // apostrophes and line breaks. The result must offer the columns NumeroLote and StockLote.
        return "SELECT NumeroLote, StockLote FROM MOVIMTO WHERE CodigoArticulo = " + ValorASQL(a) +
               " AND TipoMovimiento = 'LT' ORDER BY NumeroLote";
    }
    bool EsUltimoMovimientoLote(const QString&, const QString&, const QString&, int) override { return true; }
    QString UbicacionEntradaProceso(const QString&) override { return QString(); }
    QString UbicacionSalidaProceso(const QString&) override { return QString(); }
    double CantidadPteRecibir(const QString&, const QString&, const QString&) override { return 0; }
    void ComprobacionAlertaStockArticulo(const QString&, const QString&, const QString&, const QString&,
                                         const QString&, double) override
    {
    }

private:
    int m_ultimo = 1000;
};

// Separators such as the bar, the line break and the quote occur inside the data itself. If a text
// were split or cut anywhere between the component and its movement, one of the two lists compared
// at the end would differ.
TEST_P(ProductionPostingTest, MaterialCodesDescriptionsLotsAndVersionsWithSeparatorsQuotesAndAccentsArePostedWhole)
{
    produccion({"MantenerStockEntradasComp=SI"});
    AlmacenAnotado almacen;
    // The recording warehouse replaces the normal one while this object lives, and it must be
    // declared after almacen so that it is released first.
    ScopedSeam<ServiciosAlmacenProduccion> usar(almacen);
    orden();
    operacion(10, "P", 1);
    // Each text is a component's code, its lot, its version and its article's
    // description; the last component is deducted by hand and goes through
    // the proposal dialog.
    const QStringList textos = {"A|B|C", "uno\r\ndos", "O'B \"x\"", "Ñandú €", "|\r\n'"};
    for (int i = 0; i < textos.size(); ++i) {
        const QString& t = textos[i];
        // The values are bound and not written into the statement, so the quotes and line breaks
        // in them reach the table unchanged.
        bd::Ejecutar("INSERT INTO ARTICULO (Codigo, Descripcion) VALUES (?, ?)", {t, "Artículo " + t});
        bd::Ejecutar("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, "
                     "Cantidad, Tipo, Version, DescuentoManual) VALUES (100, 'P', ?, ?, 1, 1, 'Pieza', ?, ?)",
                     {i + 1, t, "V" + t, i + 1 == textos.size() ? "SI" : "NO"});
        // Stock of 50 is far above the need of 2, so one lot covers each component and no line is
        // split.
        bd::Ejecutar("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, NumeroLote, StockLote) VALUES "
                     "(?, ?, 'LT', ?, 50)",
                     {i + 1, t, "L" + t});
    }
    // A material without an article: its own description and price, and the
    // lot the user gives it.
    bd::Ejecutar("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, "
                 "Tipo, Descripcion, Precio, DescuentoManual) VALUES (100, 'P', 9, '', 1, 1, 'Pieza', ?, 2.5, 'NO')",
                 {QStringLiteral("Pintura | \"roja\"\r\nñ")});
    // The answer is queued before posting, which asks for the lot of the material without an
    // article. It comes back below as that line's lot.
    user().answer("P", "Lote | 'a'");
    parte(2, 1, 10, ", CantidadTerminada, GradoAvance", ", 2, '2'");
    ASSERT_TRUE(actualizar(2, 1));

    const db::Result r = bd::Filas("SELECT CodigoMaterial, NumeroLote, Version, Descripcion, Cantidad, Precio "
                                   "FROM PARTMAT ORDER BY Linea");
    QStringList filas;
    for (const auto& f : r.rows)
        filas << bd::TextoDe(f.at(0)) + "#" + bd::TextoDe(f.at(1)) + "#" + bd::TextoDe(f.at(2)) + "#" +
                     bd::TextoDe(f.at(3)) + "#" + QString::number(bd::NumeroDe(f.at(4))) + "#" +
                     QString::number(bd::NumeroDe(f.at(5)));
    QStringList esperadas, movimientos;
    for (const QString& t : textos.mid(0, textos.size() - 1)) {
        esperadas << t + "#L" + t + "#V" + t + "#Artículo " + t + "#2#0";
        movimientos << "SOF/" + t + "/2/L" + t + "/V" + t;
    }
    // The code and the version are empty here, while the description and the price of 2.5 come
    // from the component's own row. Its quantity is 2 pieces x 1, like the others.
    esperadas << "#Lote | 'a'##Pintura | \"roja\"\r\nñ#2#2.5";
    movimientos << "SOF//2/Lote | 'a'/";
    // The component deducted by hand passes through the dialog and must come out in the same form
    // as the automatic ones.
    const QString& manual = textos.last();
    esperadas << manual + "#L" + manual + "#V" + manual + "#Artículo " + manual + "#2#0";
    movimientos << "SOF/" + manual + "/2/L" + manual + "/V" + manual;
    // The components come in the database's order.
    for (QStringList* l : {&filas, &esperadas, &movimientos, &almacen.movimientos})
        l->sort();
    EXPECT_EQ(s(filas.join("\n")), s(esperadas.join("\n")));
    EXPECT_EQ(s(almacen.movimientos.join("\n")), s(movimientos.join("\n")));

    ASSERT_TRUE(prod->DesactualizarParte(2, Dia(2), Hora(8), 1));
    EXPECT_EQ(bd::Numero("SELECT COUNT(*) FROM PARTMAT"), 0);
}

// A first run without failures counts the writing calls to the warehouse, then the operation is
// repeated with call 1, 2, 3 and so on failing. After each attempt the whole snapshot must equal
// the one before it.
TEST_P(ProductionPostingTest, AFailureAtAnyWarehouseCallLeavesEverythingAsItWas)
{
    parametros({"ControlNumeroLote=SI"});
    produccion({"MantenerStockEntradasComp=SI", "SolicitarDtoMateriales=NO", "RecalculoCosteAutomatico=SI",
                "OperarioPorDefecto=9"});
    articulo("C");
    Mov m;
    m.articulo = "C";
    m.cantidad = 50;
    m.lote = "A";
    post(m);
    orden();
    operacion(10, "P", 1, ", OperacionPERT", ", 'Sig:3'");
    operacion(20, "P", 2);
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, Cantidad, Tipo, "
        "DescuentoManual) VALUES (100, 'P', 4, 'C', 1, 1, 'Pieza', 'NO')");
    // Grade 3 on an operation with Sig:3 also posts a follow-up for operation 20, so the failing
    // calls can fall in the chained part as well as in this one.
    parte(2, 1, 10, ", CantidadTerminada, CantidadDefectuosas, GradoAvance, TiempoEjecucion", ", 4, 1, '3', 1");
    AlmacenQueFalla falla;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    // How many writing calls a whole posting makes.
    const QString antes = estado();
    ASSERT_TRUE(actualizar(2, 1));
    const int llamadas = falla.llamadas;
    ASSERT_GT(llamadas, 4);
    const QString posteado = estado();
    ASSERT_TRUE(prod->DesactualizarParte(2, Dia(2), Hora(8), 1));
    // The counter runs on from the posting, so the calls of the unposting are the difference.
    const int llamadasDes = falla.llamadas - llamadas;
    ASSERT_GT(llamadasDes, 2);
    // The one movement left is the initial stock of lot A.
    ASSERT_EQ(sql("SELECT COUNT(*) FROM MOVIMTO").trimmed(), "1");
    // The movement numbers are cleared so that the failing postings start from a part that refers
    // to no movements. The snapshot they are compared with is taken after this step.
    run("UPDATE PARTE SET NumeroMovimientoEntrada = 0, NumeroMovimientoDefect = 0, NumeroMovimientoSalida = '' "
        "WHERE NumeroParte = 1");
    const QString limpio = estado();
    for (int n = 1; n <= llamadas; ++n) {
        falla.llamadas = 0;
        falla.fallarEn = n;
        // A failed posting leaves by EAbort, whereas a failed unposting further down returns
        // false. The rollback has to be complete in both.
        EXPECT_THROW(actualizar(2, 1), EAbort) << n;
        EXPECT_EQ(estado(), limpio) << "posting, call " << n;
    }
    // With 0 no call fails. The part has to be posted once more, since the second loop needs
    // something to unpost.
    falla.fallarEn = 0;
    ASSERT_TRUE(actualizar(2, 1));
    const QString otraVez = estado();
    for (int n = 1; n <= llamadasDes; ++n) {
        falla.llamadas = 0;
        falla.fallarEn = n;
        EXPECT_FALSE(prod->DesactualizarParte(2, Dia(2), Hora(8), 1)) << n;
        EXPECT_EQ(estado(), otraVez) << "unposting, call " << n;
    }
    (void)antes;
    (void)posteado;
}

// A default part is worked out from what the operation still lacks and is then posted. The return
// value is true also when there is nothing to do, so it does not tell that a part was written.
TEST_P(ProductionPostingTest, DefaultPartsFinishWithTheStandardDataAndFailWhole)
{
    orden();
    operacion(10, "P", 1, ", Cantidad, TiempoEjecucionPrev, UnidadTiempo, TiempoPreparacionPrev",
              ", 100, 0.02, 'Horas', 2");
    parte(6, 1, 10, ", CantidadTerminada, TiempoPreparacion, GradoAvance", ", 70, 1.5, '2'");
    // a start on an operation already under way writes nothing
    const QString antes = estado();
    EXPECT_TRUE(prod->GenerarPartePorDefecto(6, 100, 10, Dia(3), Hora(8), Dia(3), Hora(9), "Iniciar Operacion"));
    EXPECT_EQ(estado(), antes);
    // 0.4 / 86400 is four tenths of a second expressed in days. The part must still be stored at
    // exactly 8:00:00, or it could not be found again by its hour.
    EXPECT_TRUE(prod->GenerarPartePorDefecto(6, 100, 10, Dia(3), TDateTime(Hora(8).value() + 0.4 / 86400), Dia(3),
                                             Hora(9), "Finalizar Operacion con Datos Standard"));
    // Of 100 pieces 70 are reported, so the part gets the other 30 and 30 x 0.02 = 0.6 hours. It
    // takes number 2 after the existing 1, books no set-up time and closes the operation at grade
    // 3.
    EXPECT_EQ(s(uno("SELECT NumeroParte, CantidadTerminada, TiempoEjecucion, TiempoPreparacion, GradoAvance, "
                    "PiezasContables FROM PARTE WHERE NumeroParte > 1")),
              "2|30|0,6|0|3|SI");
    // Part 1 also starts at 8:00, so a count of 2 shows that the fraction of a second was dropped.
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE Hora = '" + fechaSQL(Hora(8)) + "'")), "2");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO WHERE NumeroParte = 2")), "1");
    // an operation that does not exist is nothing to do
    EXPECT_TRUE(prod->GenerarPartePorDefecto(6, 100, 99, Dia(3), Hora(8), Dia(3), Hora(9), "Finalizar Operacion"));
    // a posting that fails leaves no part behind
    const QString despues = estado();
    AlmacenQueFalla falla;
    // The very first writing call to the warehouse fails, which is the entry of the finished
    // pieces.
    falla.fallarEn = 1;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    parte(6, 3, 10, ", CantidadDefectuosas, GradoAvance", ", 1, '2'", Hora(6));  // makes the operation's entries fail
    run("DELETE FROM PARTE WHERE NumeroParte = 3");
    // The 70 + 30 pieces reported have used up the 100 planned. Raising the quantity to 200 leaves
    // 100 to finish, so that there is something to post.
    run("UPDATE OORDEN SET Cantidad = 200");
    // The failure shows as a false result and a warning to the user, not as an exception, and the
    // part inserted for the posting must be gone too.
    EXPECT_FALSE(prod->GenerarPartePorDefecto(6, 100, 10, Dia(4), Hora(8), Dia(4), Hora(9),
                                              "Finalizar Operacion con Datos Standard"));
    EXPECT_EQ(estado(), despues);
    EXPECT_TRUE(avisado("¡Generación incorrecta del parte de trabajo!")) << s(warnings().join("\n"));
}

// With no costing parameter set, the entry price is the cost of the reported time divided by the
// pieces.
TEST_P(ProductionPostingTest, WithoutParametersEntriesTakeTheComputedUnitCost)
{
    orden();
    operacion(10, "P", 1);
    parte(5, 1, 10, ", CantidadTerminada, TiempoEjecucion, Tarifa, GradoAvance", ", 4, 2, 10, '3'");
    ASSERT_TRUE(actualizar(5, 1));
    // 2 hours at 10 over 4 pieces
    EXPECT_EQ(prod->CalculaPrecioCosteUnitario(100, 10, TDateTime(0.0)), 5.0);
    EXPECT_EQ(s(uno("SELECT Precio, Importe FROM MOVIMTO WHERE TipoMovimiento = 'EOF'")), "5|20");
    // re-pricing after the part's rate changed
    run("UPDATE PARTE SET Tarifa = 20");
    // Repricing works from the parts as they are now: 2 hours at 20 over 4 pieces is 10, so the
    // amount becomes 40. The stock of 4 must not move.
    ASSERT_TRUE(prod->RecalculaEntradas(100, "P"));
    EXPECT_EQ(s(uno("SELECT Precio, Importe, StockArticulo FROM MOVIMTO WHERE TipoMovimiento = 'EOF'")), "10|40|4");
}

// The same movements are priced twice, first with a regeneration after each entry and then with
// one call to RecalculaEntradas. The resulting rows of MOVIMTO must agree in every column.
TEST_P(ProductionPostingTest, RepricingOnceMatchesRepricingEntryByEntry)
{
    orden();
    operacion(10, "P", 1);
    operacion(20, "P", 2);
    articulo("P");
    parte(5, 1, 10, ", CodigoComponente, NumeroOperacion, CantidadTerminada, TiempoEjecucion, Tarifa, GradoAvance",
          ", 'P', 1, 4, 2, 10, '3'");
    parte(5, 2, 20, ", CodigoComponente, NumeroOperacion, CantidadTerminada, TiempoEjecucion, Tarifa, GradoAvance",
          ", 'P', 2, 3, 1, 30, '3'", Hora(9));
    const std::vector<Mov> movs = [] {
        std::vector<Mov> v;
        auto m = [&](int dia, int hora, const char* tipo, double q, double precio, int linea) {
            Mov x;
            x.articulo = "P";
            x.fecha = Dia(dia);
            x.hora = Hora(hora);
            x.tipo = tipo;
            x.cantidad = q;
            x.precio = precio;
            x.importe = q * precio;
            x.documento = linea ? 100 : 0;
            x.linea = linea;
            v.push_back(x);
        };
        m(1, 8, "EC", 10, 2, 0);
        m(2, 9, "EOF", 4, 0, 10);
        m(3, 9, "SV", 5, 0, 0);
        m(4, 9, "EOF", 3, 0, 20);
        m(5, 9, "EOF", 2, 0, 10);
        m(6, 9, "SV", 6, 0, 0);
        return v;
    }();
    for (const Mov& m : movs)
        post(m);
    // Entry by entry: a price and a regeneration after each.
    const db::Result e = con().exec("SELECT Numero, Fecha, Hora, CodigoArticulo, CodigoAlmacen, NumeroLote, Version, "
                                    "Ubicacion, Cantidad, LineaDocumento FROM MOVIMTO WHERE TipoMovimiento = 'EOF' "
                                    "ORDER BY Fecha, Hora");
    // The rows run in order of date and hour, so an entry is priced after the earlier ones have
    // been regenerated. The list was read beforehand, but just its keys, quantity and line are
    // used.
    for (const QVariantList& f : e.rows) {
        const double precio = prod->CalculaPrecioCosteUnitario(100, f[9].toInt(), TDateTime(0.0));
        run("UPDATE MOVIMTO SET Precio = " + ValorASQL(QVariant(precio)) + ", Importe = " +
            ValorASQL(QVariant(f[8].toDouble() * precio)) + " WHERE Numero = " + f[0].toString());
        ASSERT_TRUE(alm->RegeneraMovimientos("P", f[4].toString(), f[5].toString(), f[6].toString(), f[7].toString(),
                                             LeerFecha(f[1]), LeerFecha(f[2]), f[0].toInt(), ""));
    }
    const QString unoAUno = sql("SELECT * FROM MOVIMTO ORDER BY Numero");
    // Without a price on the second operation's entry the final comparison could hold with nothing
    // priced.
    EXPECT_NE(s(uno("SELECT Precio FROM MOVIMTO WHERE LineaDocumento = 20")), "0");
    // Back to unpriced entries, then once.
    run("UPDATE MOVIMTO SET Precio = 0, Importe = 0 WHERE TipoMovimiento = 'EOF'");
    // Zeroing the prices alone would leave figures derived from them in the other rows. The
    // regeneration from the first day brings those back as well.
    ASSERT_TRUE(alm->RegeneraMovimientos("P", "", "", "", "", Dia(1), TDateTime(0.0), 0, ""));
    // The table must differ at this point, otherwise a RecalculaEntradas that did nothing would
    // pass.
    ASSERT_NE(sql("SELECT * FROM MOVIMTO ORDER BY Numero"), unoAUno);
    ASSERT_TRUE(prod->RecalculaEntradas(100, "P"));
    EXPECT_EQ(s(sql("SELECT * FROM MOVIMTO ORDER BY Numero")), s(unoAUno));
}

// The lot list is a snapshot taken when the query opens. The filter then checks it against later
// movements, and it is off unless the caller turns it on.
TEST_P(ProductionPostingTest, MovLoteListsTheLotsWithStockAndItsFilterDropsLotsMovedSince)
{
    parametros({"ControlNumeroLote=SI"});
    articulo("C");
    Mov m;
    m.articulo = "C";
    m.cantidad = 15;
    m.lote = "A";
    post(m);
    m.lote = "B";
    m.hora = Hora(11);
    post(m);
    m.lote = "Z";
    m.hora = Hora(12);
    post(m);
    // The variable still holds 15, the quantity that entered for Z, so this movement brings the
    // lot to exactly zero and it drops out of the list.
    m.tipo = "SC";  // lot Z spent
    m.hora = Hora(13);
    post(m);
    // Each call walks the dataset again from the first record, so it reflects the filter as it
    // stands at that moment.
    auto lotes = [&] {
        QStringList out;
        for (prod->MovLote->First(); !prod->MovLote->Eof(); prod->MovLote->Next())
            out << prod->MovLote->FieldByName("NumeroLote")->AsString();
        return s(out.join(","));
    };
    ASSERT_TRUE(prod->AbrirMovLote("C", QString()));
    EXPECT_EQ(lotes(), "A,B");
    m.tipo = "EC";  // A moves again after the query was opened
    m.lote = "A";
    m.hora = Hora(14);
    post(m);
    EXPECT_EQ(lotes(), "A,B");  // opened unfiltered
    prod->MovLote->SetFiltered(true);
    // A has moved since the query was opened and is filtered out, although it has more stock than
    // before.
    EXPECT_EQ(lotes(), "B");
    // Opening again takes a new snapshot that includes A's latest movement, and it also switches
    // the filter off.
    ASSERT_TRUE(prod->AbrirMovLote("C", QString()));
    EXPECT_FALSE(prod->MovLote->Filtered());
    EXPECT_EQ(lotes(), "A,B");
}

// The engine writes and finds its rows by the values it binds: the date
// format the program writes its literals in, set for the whole process, need
// not be the one its connection reads them in.
TEST_P(ProductionPostingTest, PostingAndUnpostingFollowNoProcessWideDateFormat)
{
    // The destructor puts the format back even when an ASSERT leaves the test early. Otherwise the
    // changed setting would leak into the tests that run afterwards in the same process.
    struct FormatoDelPrograma {
        QString antes = AjustesSQL().FormatoFechaSQL;
        ~FormatoDelPrograma() { AjustesSQL().FormatoFechaSQL = antes; }
    } restaurar;
    orden();
    operacion(10, "P", 1, ", OperacionPERT, TiempoEjecucionPrev, UnidadTiempo", ", 'Sig:3', 0.1, 'Horas'");
    operacion(20, "P", 2, ", TiempoEjecucionPrev, UnidadTiempo", ", 0.1, 'Horas'");
    parte(4, 1, 10, ", GradoAvance, CantidadTerminada, TiempoEjecucion", ", '3', 10, 1");
    // The literal is built before the loop, in the format set at that time, so the checks do not
    // change with the format under test.
    const QString dia = " WHERE Fecha = '" + fechaSQL(Dia(2)) + "'";
    for (const char* formato : {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy-mm-dd"}) {
        SCOPED_TRACE(formato);
        AjustesSQL().FormatoFechaSQL = QString::fromLatin1(formato);
        ASSERT_TRUE(prod->ActualizarParte(4, Dia(2), Hora(8), 1));
        // This part has a number, and its follow-up starts at the same 8:00:00 and not a second
        // later. A time of day is stored on day zero of TDateTime, 30/12/1899.
        EXPECT_EQ(s(uno("SELECT NumeroSecuencia, Hora, CantidadTerminada FROM PARTE" + dia + " ORDER BY NumeroSecuencia")),
                  "10|30/12/1899 08:00:00|10\r\n20|30/12/1899 08:00:00|10");
        EXPECT_EQ(s(uno("SELECT CodigoOperario FROM BONO" + dia + " AND Hora = '" + fechaSQL(Hora(8)) + "'")), "4");
        EXPECT_EQ(s(uno("SELECT LineaDocumento, Cantidad FROM MOVIMTO" + dia + " AND TipoMovimiento = 'EOF'")), "20|10");
        ASSERT_TRUE(prod->DesactualizarParte(4, Dia(2), Hora(8), 1));
        // One part, no bonos and no movements is the state before posting, so the next format
        // starts from the same data.
        EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE")) + "/" + s(uno("SELECT COUNT(*) FROM BONO")) + "/" +
                      s(uno("SELECT COUNT(*) FROM MOVIMTO")),
                  "1/0/0");
    }
}

// Parameterised tests need this instantiation to run; it supplies the database backends that the
// tests above are repeated on.
VOSKELT_DATAMODULE_BACKENDS(ProductionPostingTest);

}  // namespace
