// Costs of an order on both backends: the real and the theoretical unit cost
// of an operation, the order's cost breakdown (whole or by component, up to a
// date) and the re-pricing of its entries assembly by assembly.
#include "tests/production/PostingFixture.h"

#include "genew/helpers/TextosSQL.h"
#include "platform/core/Variant.h"

#include <cmath>

namespace {

using namespace productiontest;

// The helpers write rows straight into the tables, without posting, so that the figures in a test
// follow from the numbers given here alone. ordenCompleta() is the large order shared by the
// breakdown and theoretical tests; the other two build smaller ones.
class CostesOrdenTest : public PostingTest {
protected:
    // A material part of the order's component on day 2 (or the given day).
    void material(const QString& comp, int linea, int op, const QString& codigo, double cantidad, double importe,
                  int movimiento = 0, int dia = 2)
    {
        // Each arg() fills the lowest marker still open, so the calls must stay in the order of
        // the columns.
        run(QStringLiteral("INSERT INTO PARTMAT (NumeroOrden, CodigoComponente, Linea, NumeroOperacion, "
                           "CodigoMaterial, Cantidad, Importe, NumeroMovimiento, Fecha) VALUES (100, '%1', %2, %3, "
                           "'%4', %5, %6, %7, '%8')")
                .arg(comp)
                .arg(linea)
                .arg(op)
                .arg(codigo)
                .arg(cantidad)
                .arg(importe)
                .arg(movimiento)
                .arg(fechaSQL(Dia(dia))));
    }
    void componente(const QString& padre, int linea, const QString& comp, int op, double cantidad, const QString& tipo,
                    double precio = 0)
    {
        // Cantidad is per unit of the parent, and the price matters for a line without a component
        // code, which has no article to take one from.
        run(QStringLiteral("INSERT INTO CORDEN (NumeroOrden, CodigoArticulo, Linea, CodigoComponente, NumeroOperacion, "
                           "Cantidad, Tipo, Precio) VALUES (100, '%1', %2, '%3', %4, %5, '%6', %7)")
                .arg(padre)
                .arg(linea)
                .arg(comp)
                .arg(op)
                .arg(cantidad)
                .arg(tipo)
                .arg(precio));
    }
    // A ledger row written straight: its average price, or its amount for a document line.
    void movimiento(int numero, const QString& articulo, const QString& tipo, int dia, double precioMedio,
                    double importe = 0, int documento = 0, int linea = 0)
    {
        // Every row gets quantity 1 and the time 10:00, so rows of one article are told apart by
        // their day.
        run(QStringLiteral("INSERT INTO MOVIMTO (Numero, CodigoArticulo, TipoMovimiento, Fecha, Hora, PrecioMedio, "
                           "Importe, NumeroDocumento, LineaDocumento, Cantidad) VALUES (%1, '%2', '%3', '%4', '%5', "
                           "%6, %7, %8, %9, 1)")
                .arg(numero)
                .arg(articulo, tipo, fechaSQL(Dia(dia)), fechaSQL(Hora(10)))
                .arg(precioMedio)
                .arg(importe)
                .arg(documento)
                .arg(linea));
    }

    // Order 100 of P (dated day 3, direct costs 10 and 2.5) whose sub-assembly
    // S is made in it; operations, parts, materials, defective entries and
    // prices so that every cost of the breakdown has its own figure.
    void ordenCompleta()
    {
        orden();
        // The order's date matters for the planned prices: M's average of day 1 counts for the
        // breakdown, the one of day 5 does not.
        run("UPDATE ORDEN SET Fecha = '" + fechaSQL(Dia(3)) + "', CostoDirecto1 = 10, CostoDirecto3 = 2.5");
        const QString cols = ", Cantidad, TiempoPreparacionPrev, TiempoEjecucionPrev, UnidadTiempo, Tarifa, "
                             "FactorConversionCompra";
        // Planned set-up is 1 h x 20 = 20 and planned run 0.5 h x 10 pieces x 20 = 100.
        operacion(10, "S", 1, cols, ", 10, 1, 0.5, 'Horas', 20, 0");
        // P/Hora means pieces per hour: 8 pieces at 4 an hour take 2 h, at 10 that is 20, and the
        // 2 h of set-up add another 20.
        operacion(20, "P", 1, cols, ", 8, 2, 4, 'P/Hora', 10, 0");
        // A rate of 0 pieces an hour would be a division by zero; the operation has to add
        // nothing.
        operacion(30, "P", 2, cols, ", 8, 0, 0, 'P/Hora', 10, 0");
        operacion(40, "P", 3, cols, ", 8, 0, 0, 'Horas', 3, 0");
        operacion(50, "S", 2, cols, ", 10, 0, 0, 'Horas', 1.5, 2");
        // These two operations are costed as outside work by price and quantity: 8 x 3 = 24 with
        // the factor 0 taken as 1, and 10 x 1.5 x 2 = 30, together 54.
        run("UPDATE OORDEN SET TipoOperacion = 'Externa' WHERE NumeroSecuencia IN (40, 50)");

        const QString pcols = ", CodigoComponente, NumeroOperacion, Tarifa, TiempoPreparacion, TiempoEjecucion, "
                              "TiempoOperario, TarifaOperario, Importe, NumeroInformeInspeccion";
        // Set-up 1 x 20 = 20, run 4 x 20 plus the amount 1 = 81, operator 2 x 3 = 6.
        parte(5, 1, 10, pcols, ", 'S', 1, 20, 1, 4, 2, 3, 1, 0");
        parte(5, 2, 20, pcols, ", 'P', 1, 10, 0.5, 2, 1, 3, 4, 7");  // an inspection part
        parte(0, 3, 40, pcols, ", 'P', 3, 0, 0, 0, 0, 0, 24, 0");    // an outside supplier's
        parte(6, 4, 10, pcols, ", 'S', 1, 20, 0, 1, 0, 0, 0, 0");
        // Part 4 moves past day 10, so its run cost of 1 x 20 drops out when the breakdown stops
        // there: 105 becomes 85.
        run("UPDATE PARTE SET Fecha = '" + fechaSQL(Dia(20)) + "' WHERE NumeroParte = 4");

        articulo("M", ", PrecioStandard", ", 4");
        articulo("W", ", PrecioStandard", ", 1");
        articulo("X", ", PrecioStandard", ", 2");
        articulo("S", ", PrecioStandard", ", 6");
        componente("P", 1, "S", 1, 1, "Conjunto");
        componente("S", 1, "M", 1, 2, "Pieza");
        componente("S", 2, "W", 1, 0.5, "Desperdicio");
        // A line with no component code takes its own price: 1 x 10 pieces x 9 = 90 of the planned
        // materials.
        componente("S", 3, "", 1, 1, "Pieza", 9);

        movimiento(900, "Z", "SOF", 2, 0, 14);
        movimiento(910, "M", "EC", 1, 3);
        movimiento(911, "M", "EC", 5, 100);
        movimiento(912, "W", "EC", 1, 1);
        movimiento(913, "S", "EC", 1, 6);
        // The defective entries hang on a sequence: 10 belongs to S and gives 4, 20 belongs to P
        // and gives 6 + 1 = 7. The last one is dated day 20 and falls out of a breakdown up to day
        // 10.
        movimiento(901, "P", "EDF", 2, 0, 4, 100, 10);
        movimiento(902, "P", "EDF", 2, 0, 6, 100, 20);
        movimiento(903, "P", "EDF", 20, 0, 1, 100, 20);

        material("S", 1, 1, "M", 2, 0, 900);
        material("S", 2, 1, "W", 1, 3);
        // The 50 for S counts when P is looked at alone, 50 + 7 + 5 = 62. For the whole order it
        // is left out, since the work and materials of S are already counted: 14 + 7 + 5 = 26.
        material("P", 3, 1, "S", 10, 50);
        material("P", 4, 1, "X", 1, 7);
        material("P", 5, 1, "M", 1, 5, 0, 20);
    }
    static std::vector<double> valores(const TCostesOF& c)
    {
        // The figures come in pairs, theoretical first, so an even index is theoretical and an odd
        // one real; index 7 in a failure message is the real cost of materials. The expected lists
        // in the test depend on this order.
        return {c.CosteTeoricoPreparacion, c.CosteRealPreparacion,   c.CosteTeoricoEjecucion,  c.CosteRealEjecucion,
                c.CosteTeoricoExterior,    c.CosteRealExterior,      c.CosteTeoricoMateriales, c.CosteRealMateriales,
                c.CosteTeoricoDefectuosas, c.CosteRealDefectuosas,   c.CosteTeoricoDesperdicio, c.CosteRealDesperdicio,
                c.CosteTeoricoDirecto,     c.CosteRealDirecto,       c.CosteTeoricoOperario,   c.CosteRealOperario};
    }
};

TEST_P(CostesOrdenTest, OrderBreakdownWholeByComponentAndUpToADate)
{
    ordenCompleta();
    struct Case {
        const char* nombre;
        QStringList parametros;
        const char* componente;
        TDateTime fecha;
        std::vector<double> esperado;  // theoretical and real of: set-up, run, outside, materials,
                                       // defective, waste, direct, operator
    };
    // Planned materials for the whole order are S's 2 x 10 x 3 = 60 for M plus 90 for the line
    // without a code, 150 in all. At standard prices M costs 4, giving 80 + 90 = 170, and the real
    // materials become 2 x 4 + 1 x 2 + 1 x 4 = 14.
    const Case cases[] = {
        {"whole order", {}, "", TDateTime(0.0), {40, 25, 120, 105, 54, 24, 150, 26, 0, 11, 5, 3, 0, 12.5, 0, 9}},
        {"up to day 10", {}, "", Dia(10), {40, 25, 120, 85, 54, 24, 150, 21, 0, 10, 5, 3, 0, 12.5, 0, 9}},
        {"sub-assembly S", {}, "S", TDateTime(0.0), {20, 20, 100, 101, 30, 0, 150, 14, 0, 4, 5, 3, 0, 0, 0, 6}},
        {"the order's own article", {}, "P", TDateTime(0.0), {20, 5, 20, 4, 24, 24, 48, 62, 0, 7, 0, 0, 0, 12.5, 0, 3}},
        {"standard prices",
         {"TipoCalculoCostes=A Precio Standard"},
         "",
         TDateTime(0.0),
         {40, 25, 120, 105, 54, 24, 170, 14, 0, 11, 5, 1, 0, 12.5, 0, 9}},
    };
    for (const Case& c : cases) {
        produccion(c.parametros);
        TCostesOF costes;
        // The struct is filled with a wrong figure first: if the method only added to what it
        // finds, the outside cost would be off by 99.
        costes.CosteRealExterior = 99;  // every figure starts at 0
        prod->CalculaCostesOF(100, costes, c.componente, c.fecha);
        const std::vector<double> v = valores(costes);
        ASSERT_EQ(v.size(), c.esperado.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], c.esperado[i], 1e-9) << c.nombre << " figure " << i;
    }
    // no order, or one that does not exist: all 0
    for (int numero : {0, 555}) {
        TCostesOF costes;
        // Even without an order to read, the method has to clear what the caller passed in.
        costes.CosteTeoricoMateriales = 7;
        prod->CalculaCostesOF(numero, costes, QString(), TDateTime(0.0));
        for (double x : valores(costes))
            EXPECT_EQ(x, 0.0) << numero;
    }
}

TEST_P(CostesOrdenTest, OrderBreakdownStatementsAsBuilt)
{
    ordenCompleta();
    Registro reg;
    TCostesOF costes;
    prod->CalculaCostesOF(100, costes, "S", TDateTime(0.0));
    // without a date everything up to 31/12/9940 counts
    const QString tope = ValorASQL(VarFromDateTime(EncodeDate(9940, 12, 31)));
    // The date goes into the statements as this literal, so its exact form is checked before it is
    // used in the expected texts.
    EXPECT_EQ(s(tope), "'9940-12-31 00:00:00'");
    EXPECT_TRUE(reg.contiene("SELECT CodigoOperario, TiempoPreparacion, TiempoEjecucion, TiempoOperario, Tarifa, "
                             "TarifaOperario, NumeroInformeInspeccion, Importe FROM PARTE WHERE NumeroOrden = 100\r\n"
                             " AND CodigoComponente = 'S'\r\n AND Fecha <= " +
                             tope + "\r\n ORDER BY NumeroOrden, NumeroSecuencia, GradoAvance\r\n"))
        << s(reg.sentencias.join("\n"));
    // the defective entries of the component's own operations
    EXPECT_TRUE(reg.contiene("SELECT SUM(Importe) FROM MOVIMTO WHERE NumeroDocumento = 100 AND Fecha <= " + tope +
                             " AND TipoMovimiento = 'EDF' AND LineaDocumento IN (SELECT NumeroSecuencia FROM OORDEN "
                             "WHERE NumeroOrden = 100 AND CodigoComponente = 'S')"));
    // The planned materials of a component are multiplied by the largest quantity among its
    // operations, 10 for S and 8 for P.
    EXPECT_TRUE(reg.contiene("SELECT MAX(Cantidad) FROM OORDEN WHERE NumeroOrden = '100' AND CodigoComponente = 'S'"));
}

TEST_P(CostesOrdenTest, TheoreticalUnitCostFromPlannedTimesRatesAndBill)
{
    ordenCompleta();
    run("UPDATE CORDEN SET NumeroOperacion = 1");
    struct Case {
        const char* nombre;
        QStringList parametros;
        int orden, secuencia;
        double internos, externos, materiales;
    };
    // Operations after the one asked for do not count: sequence 20 gives no outside cost, while 40
    // adds its 3. Here M is priced at its latest average, 100, although the breakdown uses the 3
    // valid on the order's date. With waste credited, 0.5 x 1 is taken off the 200, giving 199.5.
    const Case cases[] = {
        // P/Hora at 4 an hour plus 2 h set-up over 8 pieces at 10; a zero rate
        // adds nothing; the outside operation's factor 0 counts 1; the
        // sub-assembly at its average price
        {"last operation of P", {}, 100, 40, 5, 3, 6},
        {"first operation of P", {}, 100, 20, 5, 0, 6},
        // 1 h + 0.5 h x 10 at 20 over 10; outside 1.5 x 10 x 2 over 10;
        // 2 M at their latest average 100, waste not counted
        {"S", {}, 100, 50, 12, 3, 200},
        {"S with waste", {"IncluirDesperdicioEnCoste=SI"}, 100, 50, 12, 3, 199.5},
        {"no order", {}, 0, 40, 0, 0, 0},
        {"no such operation", {}, 100, 99, 0, 0, 0},
    };
    for (const Case& c : cases) {
        produccion(c.parametros);
        // The outputs start at -1, a value no case expects, so a figure that the method fails to
        // set is noticed, also where 0 is expected.
        double i = -1, e = -1, m = -1;
        const double total = prod->CalculaPrecioCosteUnitarioDesglosadoTeorico(c.orden, c.secuencia, i, e, m);
        EXPECT_NEAR(i, c.internos, 1e-9) << c.nombre;
        EXPECT_NEAR(e, c.externos, 1e-9) << c.nombre;
        EXPECT_NEAR(m, c.materiales, 1e-9) << c.nombre;
        EXPECT_NEAR(total, c.internos + c.externos + c.materiales, 1e-9) << c.nombre;
        // The short form must give the same total as the breakdown, including the 0 for an unknown
        // order or operation.
        EXPECT_NEAR(prod->CalculaPrecioCosteUnitarioTeorico(c.orden, c.secuencia), total, 1e-9) << c.nombre;
    }
}

TEST_P(CostesOrdenTest, RealUnitCostCountsPiecesDatesWasteAndStandardPrices)
{
    orden();
    operacion(10, "P", 1);
    operacion(20, "P", 2);
    const QString pcols = ", CodigoComponente, NumeroOperacion, Tarifa, TiempoPreparacion, TiempoEjecucion, Importe, "
                          "CantidadTerminada, CantidadDefectuosas, NumeroInformeInspeccion";
    // Set-up and run cost (1 + 1) x 10 = 20 on the first operation.
    parte(5, 1, 10, pcols, ", 'P', 1, 10, 1, 1, 0, 4, 0, 0");
    run("UPDATE PARTE SET PiezasContables = 'NO' WHERE NumeroParte = 1");  // its cost counts, its pieces not
    // Finished and defective pieces both count, so the divisor is 4 + 1 = 5, and the run costs 3 x
    // 10 = 30.
    parte(5, 2, 20, pcols, ", 'P', 2, 10, 0, 3, 0, 4, 1, 0");
    parte(0, 3, 20, pcols, ", 'P', 2, 0, 0, 0, 10, 0, 0, 0");
    articulo("M", ", PrecioStandard", ", 3");
    articulo("W", ", PrecioStandard", ", 1");
    componente("P", 1, "M", 2, 2, "Pieza");
    componente("P", 2, "W", 2, 1, "Desperdicio");
    material("P", 1, 2, "M", 2, 8);
    material("P", 2, 2, "W", 1, 2);
    // Dated day 20, so these 100 are left out up to day 10: materials fall from 108 to 8, or 1.6 a
    // piece.
    material("P", 3, 2, "M", 1, 100, 0, 20);
    struct Case {
        const char* nombre;
        QStringList parametros;
        TDateTime fecha;
        double resultado;
    };
    // The waste credit takes W's 2 off the materials, (108 - 2) / 5 = 21.2, and standard prices
    // give 3 M x 3 = 9. The global way keeps the first operation's 20: 20 + 30 + 10 + 108 = 168,
    // and 68 without the late material.
    const Case cases[] = {
        // per piece: run 30 / 5, outside 10 / 5, materials 108 / 5; the first
        // operation's 20 is lost (no pieces counted)
        {"per operation", {}, TDateTime(0.0), 6 + 2 + 21.6},
        {"per operation up to day 10", {}, Dia(10), 6 + 2 + 1.6},
        {"waste credited", {"IncluirDesperdicioEnCoste=SI"}, TDateTime(0.0), 6 + 2 + 21.2},
        {"standard prices", {"TipoCalculoCostes=A Precio Standard"}, TDateTime(0.0), 6 + 2 + 9.0 / 5},
        // the whole cost over the last operation's pieces
        {"global", {"CalculoCosteUnGlobal=SI"}, TDateTime(0.0), 168.0 / 5},
        {"global up to day 10", {"CalculoCosteUnGlobal=SI"}, Dia(10), 68.0 / 5},
    };
    for (const Case& c : cases) {
        produccion(c.parametros);
        EXPECT_NEAR(prod->CalculaPrecioCosteUnitario(100, 20, c.fecha), c.resultado, 1e-9) << c.nombre;
    }
    // no piece counted on the last operation: the undivided total
    run("UPDATE PARTE SET PiezasContables = 'NO'");
    // With no pieces to divide by, the method returns the 168 as it stands instead of dividing by
    // zero.
    produccion({"CalculoCosteUnGlobal=SI"});
    EXPECT_NEAR(prod->CalculaPrecioCosteUnitario(100, 20, TDateTime(0.0)), 168.0, 1e-9);
    double i = -1, e = -1, m = -1;
    EXPECT_EQ(prod->CalculaPrecioCosteUnitarioDesglosado(0, 20, i, e, m, TDateTime(0.0)), 0.0);
    // Order 0 must also reset the three outputs; left at -1 they would add up to -3.
    EXPECT_EQ(i + e + m, 0.0);
}

TEST_P(CostesOrdenTest, RecalculatingAnOrderRepricesItsAssembliesDeepestFirst)
{
    // Reads the re-priced articles from the recorded statements. What follows the fixed beginning
    // starts with the article code, and section() cuts it at the closing quote, so S' and the rest
    // gives S. The list keeps the order in which the statements ran.
    auto repreciados = [](const Registro& reg) {
        QStringList out;
        const QString inicio = "SELECT Numero, Fecha, Hora, CodigoArticulo, CodigoAlmacen, NumeroLote, Version, "
                               "Ubicacion, Cantidad, LineaDocumento FROM MOVIMTO WHERE (TipoMovimiento = 'EOF' OR "
                               "TipoMovimiento = 'EDF') AND NumeroDocumento = 100 AND CodigoArticulo = '";
        for (const QString& t : reg.sentencias)
            if (t.startsWith(inicio))
                out << t.mid(inicio.size()).section('\'', 0, 0);
        return s(out.join(","));
    };
    orden();
    operacion(10, "S", 1);
    operacion(20, "S", 2);
    operacion(30, "P", 1);
    {
        // no bill of materials: nothing to re-price
        Registro reg;
        prod->RecalcularCosteOrden(100);
        EXPECT_EQ(repreciados(reg), "");
    }
    // one level: only the order's own article
    componente("P", 1, "S", 1, 1, "Conjunto");
    componente("P", 2, "X", 1, 1, "Pieza");
    {
        Registro reg;
        prod->RecalcularCosteOrden(100);
        // S is an assembly in P's bill but has no components of its own yet, so it is not
        // re-priced.
        EXPECT_EQ(repreciados(reg), "P");
    }
    // two levels: the sub-assembly once, then the article
    componente("S", 1, "M", 1, 2, "Pieza");
    // The part costs 2 h x 10 = 20 for 4 finished pieces, which makes 5 a piece, the price
    // expected on the entry of S below.
    parte(5, 1, 10, ", CodigoComponente, NumeroOperacion, Tarifa, TiempoEjecucion, CantidadTerminada, CantidadDefectuosas",
          ", 'S', 1, 10, 2, 4, 0");
    // The entry starts without a price, so the 5 found afterwards can come only from the
    // recalculation.
    movimiento(1, "S", "EOF", 2, 0, 0, 100, 20);
    Registro reg;
    prod->RecalcularCosteOrden(100);
    // S appears once and before P, so the assembly has its new price by the time the article that
    // contains it is re-priced.
    EXPECT_EQ(repreciados(reg), "S,P");
    EXPECT_EQ(s(uno("SELECT Precio FROM MOVIMTO WHERE Numero = 1")), "5");
    EXPECT_TRUE(warnings().filter("Error recalculando").isEmpty());
}

// The parameterised tests above run only once instantiated, which this line does for the database
// backends.
VOSKELT_DATAMODULE_BACKENDS(CostesOrdenTest);

}  // namespace
