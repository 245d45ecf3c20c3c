// Order numbers plain and by series, serial ranges, PERT preconditions,
// bills of materials and routes, the optimisation of sub-assemblies against
// stock, and the times and activities of operation codes, on both backends.
#include "tests/production/PostingFixture.h"

namespace {

using namespace productiontest;

// Adds writers for the lots, bills and routes that the shared fixture does not write. The
// arguments go into the SQL text as they come, so a caller doubles a quote itself, as "R''X" does
// for the article R'X.
class OrderNumberingTest : public PostingTest {
protected:
    void ordenLote(int numero, const QString& articulo, const QString& lote)
    {
        run(QStringLiteral("INSERT INTO ORDEN (Numero, CodigoArticulo, NumeroLote) VALUES (%1, '%2', '%3')")
                .arg(numero)
                .arg(articulo, lote));
    }
    void componente(const QString& art, const QString& ruta, int seq, const QString& comp, const QString& rutaComp,
                    const QString& tipo = QStringLiteral("Conjunto"))
    {
        // Each arg call fills the lowest markers still open, so the calls have to follow the
        // column order: article and route take %1 and %2, the number takes %3, and the component,
        // its route and the type take %4 to %6.
        run(QStringLiteral("INSERT INTO COMPONEN (CodigoArticulo, CodigoRuta, NumeroSecuencia, CodigoComponente, "
                           "CodigoRutaComponente, Tipo) VALUES ('%1', '%2', %3, '%4', '%5', '%6')")
                .arg(art, ruta)
                .arg(seq)
                .arg(comp, rutaComp, tipo));
    }
    void ruta(const QString& art, const QString& ruta, const QString& situacion)
    {
        run(QStringLiteral("INSERT INTO RUTA (CodigoArticulo, CodigoRuta, Situacion) VALUES ('%1', '%2', '%3')")
                .arg(art, ruta, situacion));
    }
};

TEST_P(OrderNumberingTest, OrderNumbersArePlainOrTakenFromTheSeriesRange)
{
    // With Series=NO the series passed to NuevoNumeroOF plays no part: 12 gives 1 while ORDEN is
    // empty, and afterwards the highest number of the table plus 1, the same as SiguienteNumeroOF.
    produccion({"Series=NO"});
    EXPECT_EQ(prod->SiguienteNumeroOF(), 1);
    EXPECT_EQ(prod->NuevoNumeroOF(12), 1);
    orden(100);
    orden(120005);
    EXPECT_EQ(prod->SiguienteNumeroOF(), 120006);
    EXPECT_EQ(prod->NuevoNumeroOF(12), 120006);

    // A series code is the head of its order numbers and NumeroDigitos their full length: code 12
    // with 6 digits runs from 120000 to 129999.
    run("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (12, 6)");
    run("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (13, 6)");
    run("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (3, 3)");
    run("INSERT INTO SERIE (Codigo, NumeroDigitos) VALUES (4, 12)");
    run("INSERT INTO SERIE (Codigo) VALUES (5)");
    // The module reads the switch again from the database.
    run("UPDATE PARAPROD SET Series = 'SI'");
    // A length of 9 makes code 3 start at 300000000, so its first order is 300000001. Code 6 has
    // no SERIE row and yields -1 in place of a number.
    struct Case {
        int serie;
        int esperado;
    } cases[] = {
        {12, 120006},     // the highest order of the range plus 1
        {13, 130001},     // a range without orders: its low number plus 1
        {3, 300000001},   // fewer than 4 digits count 9
        {4, 400000001},   // more than 9 digits count 9
        {5, 500000001},   // a digit count of 0 counts 9
        {6, -1},          // no series
    };
    for (const Case& c : cases)
        EXPECT_EQ(prod->NuevoNumeroOF(c.serie), c.esperado) << c.serie;
    // The next number is worked out from the orders present, not from a counter kept apart. With
    // 120005 gone the range of series 12 is empty, as order 100 lies outside it, and numbering
    // starts again at 120000 + 1.
    run("DELETE FROM ORDEN WHERE Numero = 120005");
    EXPECT_EQ(prod->NuevoNumeroOF(12), 120001);
    // The recorder is created just before the repeated call so that it holds the statements of
    // that call. They pin the bounds worked out from code and digits, and that one row is fetched.
    Registro registro;
    prod->NuevoNumeroOF(12);
    EXPECT_TRUE(registro.contiene("SELECT NumeroDigitos FROM SERIE WHERE Codigo = 12"));
    EXPECT_TRUE(registro.contiene(
        "SELECT TOP 1 Numero FROM ORDEN WHERE (Numero >= 120000) AND (Numero <= 129999) ORDER BY Numero DESC"));
}

TEST_P(OrderNumberingTest, SerialRangesFollowTheNewestLotOfTheArticle)
{
    // Without an earlier lot the range starts at 1 with eight digits. A quantity of 0 gives an
    // empty text instead of a range that ends before it starts.
    EXPECT_EQ(prod->SiguienteRangoNumerosSeriePorOF("P", 5), "00000001-00000005");
    EXPECT_EQ(prod->SiguienteRangoNumerosSeriePorOF("P", 0), "");
    // Orders 3 and 4 are newer, but their lots hold no number, so the range of order 2 is the one
    // continued: 149 + 1 = 150, and 20 units end at 150 + 20 - 1 = 169.
    ordenLote(1, "P", "00000001-00000099");
    ordenLote(2, "P", "00000100-00000149");
    ordenLote(3, "P", "Auto");
    ordenLote(4, "P", "");
    ordenLote(5, "Q", "0042");
    ordenLote(6, "R''X", "7");
    EXPECT_EQ(prod->SiguienteRangoNumerosSeriePorOF("P", 20), "00000150-00000169");
    // The quantity is cut to whole units: 2.9 counts as 2, hence 150 to 151.
    EXPECT_EQ(prod->SiguienteRangoNumerosSeriePorOF("P", 2.9), "00000150-00000151");
    // The width of the last lot is kept: 0042 has four digits, so three units give 0043 to 0045.
    EXPECT_EQ(prod->SiguienteRangoNumerosSeriePorOF("Q", 3), "0043-0045");
    // A code with a quote is a literal of the statement.
    EXPECT_EQ(prod->SiguienteRangoNumerosSeriePorOF("R'X", 1), "8-8");
}

// A precondition reads operation:grade, with Ant for the operation before and commas between
// items. Going by the expected warnings, grade 1 asks for started, 2 for advanced and 3 for
// finished.
TEST_P(OrderNumberingTest, PertPreconditionsWarnEachUnmetItem)
{
    orden();
    operacion(10, "P", 10);
    operacion(20, "P", 20, ", OperacionPERT", ", 'Ant:3'");
    operacion(30, "P", 30, ", OperacionPERT", ", '10:2,20:1,Sig:3'");
    operacion(40, "P", 40, ", OperacionPERT", ", '10:5'");
    operacion(50, "P", 50, ", OperacionPERT", ", '99:1,10:1'");
    operacion(60, "P", 60, ", OperacionPERT", ", 'Ant:1'");
    operacion(70, "P", 70, ", OperacionPERT", ", 'x'");
    operacion(5, "S", 5, ", OperacionPERT", ", 'Ant:3'");
    // These two parts decide the cases below: operation 10 stands at grade 1, operation 50 at
    // grade 2, the others have no part. So 20 fails on Ant:3, 30 fails on 10:2 and on 20:1, and 60
    // passes Ant:1 because 50 comes before it.
    parte(1, 1, 10, ", GradoAvance", ", '1'");
    parte(1, 2, 50, ", GradoAvance", ", '2'");

    // The first operation of its component passes "Ant" while nothing was done.
    EXPECT_TRUE(prod->ValidacionPERTOK(100, 5, ""));
    EXPECT_TRUE(prod->ValidacionPERTOK(100, 70, ""));  // no ":": no preconditions
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    // InformarOFSecuencia puts order and sequence before the text, as in 100/30. The item Sig:3 of
    // operation 30 adds no warning although operation 40 has no part, and 10:5 is rejected as a
    // definition, not as an unmet grade.
    struct Case {
        int secuencia;
        QString opciones;
        QStringList avisos;
    } cases[] = {
        {20, "", {"A: ¡La operación Anterior debe estar previamente terminada!"}},
        {30, "InformarOFSecuencia",
         {"A: 100/30: ¡La operación 10 debe estar previamente adelantada!",
          "A: 100/30: ¡La operación 20 debe estar previamente iniciada!"}},
        {40, "", {"A: ¡La operación PERT 10 no está correctamente definida"}},
        // An unknown operation stops the check before the next item.
        {50, "", {"A: ¡La operación PERT no está correctamente definida"}},
        {60, "", {}},
        {99, "InformarOFSecuencia", {"A: 100/99: ¡No existe la OF/Secuencia!"}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, since the whole list of warnings is compared and earlier ones
        // would be counted again.
        user().messages.clear();
        EXPECT_EQ(prod->ValidacionPERTOK(100, qint16(c.secuencia), c.opciones), c.avisos.isEmpty()) << c.secuencia;
        EXPECT_EQ(warnings(), c.avisos) << c.secuencia;
    }
}

TEST_P(OrderNumberingTest, BillsAndRoutesAreWalkedToTheirEnd)
{
    // The bill runs P, S, T and then U and V. The discontinued route of W hangs below V with R9
    // alone, so a walk that expanded V would report it and break the first discontinuity check.
    componente("P", "R1", 1, "S", "R1");
    componente("S", "R1", 1, "T", "R1");
    componente("T", "R1", 1, "U", "R2");
    componente("T", "R1", 2, "V", "R9");  // V has no route R9: not expanded
    componente("V", "R9", 1, "W", "R1");
    ruta("P", "R1", "En Vigor");
    ruta("S", "R1", "En Vigor");
    ruta("T", "R1", "En Vigor");
    ruta("U", "R2", "En Vigor");
    ruta("W", "R1", "Discontinuada");

    EXPECT_TRUE(prod->TieneExplosion("P", "R1"));
    // U is used by T but has no bill lines of its own, so there is nothing to expand. P is the
    // reverse: it has a bill, but no other article contains it.
    EXPECT_FALSE(prod->TieneExplosion("U", "R1"));
    EXPECT_TRUE(prod->TieneImplosion("S", "R1"));
    EXPECT_FALSE(prod->TieneImplosion("P", "R1"));
    EXPECT_FALSE(prod->TieneImplosion("S'--", "R1"));

    EXPECT_FALSE(prod->ExistenDiscontinuidadesEnRuta("P", "R1"));
    run("UPDATE RUTA SET Situacion = 'Discontinuada' WHERE CodigoArticulo = 'U'");
    EXPECT_TRUE(prod->ExistenDiscontinuidadesEnRuta("P", "R1"));  // three levels down
    run("UPDATE RUTA SET Situacion = 'En Vigor' WHERE CodigoArticulo = 'U'");
    // The route asked about counts as well, not just those of its components. It is put back in
    // force afterwards so that the last check depends on the loop alone.
    run("UPDATE RUTA SET Situacion = 'Discontinuada' WHERE CodigoArticulo = 'P'");
    EXPECT_TRUE(prod->ExistenDiscontinuidadesEnRuta("P", "R1"));
    run("UPDATE RUTA SET Situacion = 'En Vigor' WHERE CodigoArticulo = 'P'");

    // A bill that contains its own article ends.
    componente("U", "R2", 1, "S", "R1");
    // The new line closes the circle S, T, U, S. The walk has to stop at an article already
    // visited, and with the reachable routes in force it answers false.
    EXPECT_FALSE(prod->ExistenDiscontinuidadesEnRuta("P", "R1"));
}

TEST_P(OrderNumberingTest, SubAssembliesAreCoveredFromStockAndReserved)
{
    articulo("P");
    articulo("S");
    articulo("M");
    // The entry puts 5 S in stock before the order exists. The order makes 10 P with 2 S each,
    // which is the need of 20 S.
    Mov entrada;
    entrada.articulo = "S";
    entrada.cantidad = 5;
    post(entrada);
    run("INSERT INTO ORDEN (Numero, CodigoArticulo, Cantidad) VALUES (100, 'P', 10)");
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, Cantidad) VALUES (100, 'P', 1, "
        "'S', 2)");
    run("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, Cantidad) VALUES (100, 'S', 1, "
        "'M', 3)");
    // Operation 10 goes to 20 - 5 = 15 with 1 + 5 = 6 reserved. Operation 20 would go to 3 - 5 and
    // is held at 0, yet still reserves 5. Operation 30 makes P itself and keeps its 10.
    operacion(10, "S", 10, ", Cantidad, CantidadReservada", ", 20, 1");
    operacion(20, "S", 20, ", Cantidad, CantidadReservada", ", 3, 0");
    operacion(30, "P", 30, ", Cantidad", ", 10");

    Registro registro;
    // The list mixes a real order, an item that is not a number and an order with no row. Just 100
    // reaches the IN list, and the middle item must not show up in any statement.
    prod->OptimizarComponentesOF("100,1 OR 1=1,200", "Stock", false);
    for (const QString& st : registro.sentencias)
        EXPECT_FALSE(st.contains("OR 1=1")) << s(st);
    EXPECT_TRUE(registro.contiene("SELECT DISTINCT CodigoComponente FROM CORDEN WHERE NumeroOrden IN (100)"));
    // 20 S are needed, 5 are in stock: 5 fewer to make and 5 reserved; the
    // order's own article is left alone, and no quantity goes below 0.
    EXPECT_EQ(uno("SELECT NumeroSecuencia, Cantidad, CantidadReservada FROM OORDEN ORDER BY NumeroSecuencia")
                  .split("\r\n"),
              QStringList({"10|15|6", "20|0|5", "30|10|0"}));
}

TEST_P(OrderNumberingTest, WorkInProcessIsWhatPassedAnOperationAndNotTheNext)
{
    orden();
    for (int seq : {10, 20, 30})
        operacion(seq, "C", seq, ", SituacionOrden, Tarifa, TiempoEjecucionPrev, Cantidad", ", 'Abierta', 10, 1, 10");
    const QString cols = ", CodigoComponente, GradoAvance, CantidadTerminada, CantidadDefectuosas";
    parte(1, 1, 10, cols, ", 'C', '1', 8, 1");
    parte(1, 2, 20, cols, ", 'C', '1', 5, 1");
    parte(1, 3, 30, cols, ", 'C', '1', 2, 0");
    // Day 5 lies after the parts, which the fixture writes on day 2, so their quantities are in
    // the inventory at that date.
    const TDateTime fecha = Dia(5);
    // The unit costs are asked of the module instead of written as figures, so the cases test the
    // quantities. The check that t10 is above 0 keeps the comparison from holding merely because
    // everything is 0.
    const double t10 = prod->CalculaPrecioCosteUnitarioTeorico(100, 10);
    const double t20 = prod->CalculaPrecioCosteUnitarioTeorico(100, 20);
    const double r10 = prod->CalculaPrecioCosteUnitario(100, 10, fecha);
    const double r20 = prod->CalculaPrecioCosteUnitario(100, 20, fecha);
    ASSERT_GT(t10, 0);
    // IncluirDefectuosas=SI also counts the pieces spoilt at the next operation as gone on: 8 - (5
    // + 1) = 2 stay after 10, and 5 - (2 + 0) = 3 after 20. Without TipoValoracion the theoretical
    // cost applies.
    struct Case {
        QString opciones;
        double esperado;
    } cases[] = {
        // 8 passed 10 and 5 went on; 5 passed 20 and 2 went on; 30 is the last.
        {"Situacion=Abierta", 3 * t10 + 3 * t20},
        {"Situacion=Abierta,Cerrada\r\nTipoValoracion=CosteReal", 3 * r10 + 3 * r20},
        {"IncluirDefectuosas=SI", 2 * t10 + 3 * t20},
        {"Situacion=Cerrada", 0},
        {"NumerosOF=100,200", 3 * t10 + 3 * t20},
        {"NumerosOF=200", 0},
        {"NumerosOF=1) OR (1=1", 0},
    };
    for (const Case& c : cases) {
        Registro registro;
        EXPECT_NEAR(prod->GetInventarioPCArticulo("C", fecha, c.opciones), c.esperado, 1e-9) << s(c.opciones);
        for (const QString& st : registro.sentencias)
            EXPECT_FALSE(st.contains("1=1")) << s(st);
    }
    // Pins the whole statement: the situations become a quoted list, the order numbers a plain
    // one, and the sort keeps the operations of an order together in sequence.
    Registro registro;
    prod->GetInventarioPCArticulo("C", fecha, "Situacion=Abierta,Cerrada\r\nNumerosOF=100");
    EXPECT_TRUE(registro.contiene(
        "SELECT T1.NumeroOrden, T1.NumeroSecuencia, T1.CodigoComponente, T1.SituacionOrden, T1.NumeroOperacion, "
        "T2.FechaFinal FROM OORDEN T1 JOIN ORDEN T2 ON T1.NumeroOrden = T2.Numero WHERE CodigoComponente = 'C' AND "
        "(SituacionOrden IN ('Abierta', 'Cerrada'))  AND (NumeroOrden IN (100))  ORDER BY CodigoComponente, "
        "SituacionOrden, NumeroOrden, NumeroSecuencia"))
        << s(registro.sentencias.join("\n"));
}

TEST_P(OrderNumberingTest, TimesAndActivitiesOfOperationCodesAndCentres)
{
    produccion({"ActividadStandard=100"});
    run("INSERT INTO CODIGOOP (Codigo, UnidadTiempo, TiempoBase, ActividadMaxima, TiempoEjecucionPrev) VALUES "
        "('PH', 'P/Hora', 60, 125, 50)");
    run("INSERT INTO CODIGOOP (Codigo, UnidadTiempo, TiempoBase, ActividadMaxima, TiempoEjecucionPrev) VALUES "
        "('HP', 'Horas', 1.5, 130, 0)");
    run("INSERT INTO CODIGOOP (Codigo, UnidadTiempo, TiempoBase, ActividadMaxima) VALUES ('Z', 'Horas', 2, 0)");
    // Pieces per hour rise with activity, 60 * 125 / 100 = 75, while hours fall, 1.5 * 100 / 130 =
    // 1.1538, expected as 1.15.
    EXPECT_DOUBLE_EQ(prod->TiempoMaximoOperacion("PH"), 75);
    EXPECT_DOUBLE_EQ(prod->TiempoMaximoOperacion("HP"), 1.15);
    EXPECT_DOUBLE_EQ(prod->TiempoMaximoOperacion("Z"), 0);  // no maximum activity
    EXPECT_DOUBLE_EQ(prod->TiempoMaximoOperacion("NADA"), 0);
    EXPECT_DOUBLE_EQ(prod->TiempoMaximoOperacion("X' OR '1'='1"), 0);
    // The 75 pieces at maximum activity against the 50 planned give 75 / 50 * 100 = 150. HP has a
    // planned time of 0 and yields 0 instead of a division by it.
    EXPECT_DOUBLE_EQ(prod->ActividadMaximaCosto("PH"), 150);
    EXPECT_DOUBLE_EQ(prod->ActividadMaximaCosto("HP"), 0);
    // An activity of 0 leaves the time as it is; 120 gives 2 * 100 / 120, rounded to 1.6667.
    EXPECT_DOUBLE_EQ(prod->GetTiempoSegunActividad(2, 0), 2);
    EXPECT_DOUBLE_EQ(prod->GetTiempoSegunActividad(2, 120), 1.6667);

    run("INSERT INTO PROCESO (Codigo, Actividad) VALUES ('CP', 90)");
    run("INSERT INTO PROCESO (Codigo, Actividad) VALUES ('C0', 0)");
    run(QStringLiteral("INSERT INTO CALENPRO (CodigoProceso, Fecha, Actividad) VALUES ('CP', '") +
        fechaSQL(Dia(2)) + "', 110)");
    // The setting picks the source: the calendar row of the day, the activity of the centre, or
    // the number written in the setting itself. Where that source has nothing or 0, the standard
    // activity of 100 applies.
    struct Case {
        QString proceso, cfg;
        TDateTime fecha;
        double esperado;
    } cases[] = {
        {"CP", "S/Calendario", TDateTime(Dia(2).value() + Hora(15).value()), 110},  // the day of the instant
        {"CP", "S/Calendario", Dia(3), 100},              // no activity that day
        {"CP", "S/Calendario", TDateTime(0.0), 100},
        {"CP", "S/Centro", Dia(2), 90},
        {"C0", "S/Centro", Dia(2), 100},
        {"CP", "120", Dia(2), 120},
        {"CP", "", Dia(2), 100},
        {"CP", "0", Dia(2), 100},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(prod->GetActividadCentro(c.proceso, c.cfg, c.fecha), c.esperado) << s(c.proceso + c.cfg);
}

VOSKELT_DATAMODULE_BACKENDS(OrderNumberingTest);

}  // namespace
