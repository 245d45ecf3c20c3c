// Customer terms, their ranges by date and quantity, the sales
// commission built on them and the supplier's fallback to the last purchase.
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "tests/warehouse/PendingFixture.h"

namespace {

using namespace warehousetest;

// The tests write rows straight into the tables and then ask alm for terms. Where the answer is a
// list, its values stand in the order the names were asked for, so the checks go by position and a
// name added in the middle of a request shifts the ones after it.
class PartnerTermsTest : public PendingTest {
protected:
    // Values come back as text or as numbers, and both are read as doubles. An empty text reads as
    // 0, so an unset discount and a discount of 0 look the same here. An answer that is no list
    // gives an empty result, which fails a comparison or a size check instead of passing as zeros.
    QList<double> numeros(const QVariant& v)
    {
        QList<double> r;
        for (const QVariant& e : v.toList())
            r << (e.typeId() == QMetaType::QString ? e.toString().toDouble() : e.toDouble());
        return r;
    }
    // the statement as built, whatever line end the runner gave it
    static bool dado(const Registro& reg, const QString& sentencia)
    {
        // Only the ends are trimmed. The spaces inside must match exactly, which is why the
        // expected statements carry runs of three spaces.
        return std::any_of(reg.sentencias.begin(), reg.sentencias.end(), [&](const QString& t) { return t.trimmed() == sentencia; });
    }
    QString rango(const QString& tabla, const QString& clave, int linea, double desde, double hasta, const QString& columnas,
                  const QString& valores)
    {
        // CLIEARTR is keyed by customer and article; another table name gets the analysis group
        // columns. The key and the values are joined on after the arg calls, so a percent sign in
        // them is not taken for a placeholder.
        return QString("INSERT INTO %1 (%2, Linea, DesdeFecha, HastaFecha, DesdeCantidad, HastaCantidad%3) VALUES (")
                   .arg(tabla, tabla == "CLIEARTR" ? "CodigoCliente, CodigoArticulo" : "GrupoAnalisisCliente, GrupoAnalisisArticulo",
                        columnas) +
               clave + QString(", %1, ").arg(linea) + almacen::Fecha(Dia(1)) + ", " + almacen::Fecha(Dia(31)) +
               QString(", %1, %2").arg(desde).arg(hasta) + valores + ")";
    }
};

TEST_P(PartnerTermsTest, CustomerTermsLayers)
{
    // The warning text holds one name=value pair per line, which is what lets a request pick the
    // Caja line out of it.
    articulo("A", ", Descripcion, DescripcionAmpliada, DtoLinea1, DtoLinea2, TextoAviso",
             ", 'Tornillo', 'Acero', 10, 10, 'Color=Rojo\r\nCaja=12'");
    inserta("CLIENTE", "Codigo, Idioma, Tarifa, DtoLinea1", "1, 'EN', 2, 5");
    inserta("DESARTIC", "CodigoArticulo, Idioma, Descripcion, DescripcionAmpliada", "'A', 'EN', 'Screw', 'Steel'");
    inserta("TARIFA", "CodigoArticulo, NumeroTarifa, Precio", "'A', 1, 100");
    inserta("TARIFA", "CodigoArticulo, NumeroTarifa, Precio", "'A', 2, 90");

    // A priority setting and a customer, with the three discounts, the price and the description
    // they should give.
    struct Case {
        const char* prioridad;
        int cliente;
        QList<double> descuentos;
        double precio;
        const char* descripcion;
    };
    // Customer 1 is on tariff 2 and reads English, hence 90 and "Screw" in both of its cases. With
    // priority "Cliente" the customer's discounts are taken as a set: 5, 0, 0, and the article's
    // second 10 does not fill the gap. Without it the article's 10, 10 stand.
    const Case cases[] = {
        {"Cliente", 1, {5, 0, 0}, 90, "Screw"},
        {"", 1, {10, 10, 0}, 90, "Screw"},
        {"Cliente", 9, {10, 10, 0}, 100, "Tornillo"},  // no such customer: the article and tariff 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prioridad) + " " + std::to_string(c.cliente));
        generales(QString("PrioridadDtosLineaVenta = '%1'").arg(c.prioridad));
        // "TextoAviso:Caja" asks for one line of the field, so the answer is 12 and not the whole
        // text. "Nada" stands after the empty name and adds no value.
        const QVariant v = alm->MirarEspecificacionCliente(c.cliente, "A", "PrecioVenta;DtoLinea1;DtoLinea2;DtoLinea3;Descripcion;TextoAviso:Caja;;Nada");
        ASSERT_TRUE(VarIsArray(v));
        ASSERT_EQ(v.toList().size(), 6);  // the list ends at the first empty name
        EXPECT_EQ(numeros(v).mid(0, 1), QList<double>{c.precio});
        EXPECT_EQ(numeros(v).mid(1, 3), c.descuentos);
        EXPECT_EQ(s(v.toList().value(4).toString()), c.descripcion);
        EXPECT_EQ(s(v.toList().value(5).toString()), "12");
    }
    // An unknown article answers null, unlike an unknown customer, which still gets the article's
    // terms.
    EXPECT_TRUE(VarIsNull(alm->MirarEspecificacionCliente(1, "NOHAY", "PrecioVenta")));
    EXPECT_TRUE(VarIsNull(alm->MirarEspecificacionRangoCliente(1, "NOHAY", Dia(1), 1, 1)));

    // the customer's own row: its price replaces the tariff, a net price carries no discount
    generales("PrioridadDtosLineaVenta = ''");
    inserta("CLIEARTI", "CodigoCliente, CodigoArticulo, EsPrecioNeto, PrecioVenta, DtoLinea2, CodigoEAN",
            "1, 'A', 'NO', 80, 4, '8400000000001'");
    QVariant v = alm->MirarEspecificacionCliente(1, "A", "PrecioVenta;DtoLinea1;DtoLinea2;DtoLinea3;CodigoEAN");
    // The row's price brings the row's discounts with it: its unset first discount becomes 0
    // instead of leaving the article's 10, and its second gives 4.
    EXPECT_EQ(numeros(v).mid(0, 4), (QList<double>{80, 0, 4, 0}));
    EXPECT_EQ(s(v.toList().value(4).toString()), "");  // the EAN is never taken from the row
    run("UPDATE CLIEARTI SET EsPrecioNeto = 'SI'");
    v = alm->MirarEspecificacionCliente(1, "A", "PrecioVenta;DtoLinea1;DtoLinea2;DtoLinea3");
    // The row still holds a second discount of 4; the net price is what turns it to 0.
    EXPECT_EQ(numeros(v), (QList<double>{80, 0, 0, 0}));
    // a requested name the row lacks ends its pass and keeps what was set
    v = alm->MirarEspecificacionCliente(1, "A", "PrecioVenta;Nada;DtoLinea1");
    // The pass over the row sets the price, stops at "Nada" and never reaches DtoLinea1, so the
    // article's 10 stays even though the price is net. The order of the names therefore changes
    // the result.
    EXPECT_EQ(numeros(v), (QList<double>{80, 0, 10}));
}

TEST_P(PartnerTermsTest, CustomerRangesByDateAndQuantity)
{
    articulo("A", ", DtoLinea1, DtoLinea2, Comision", ", 10, 10, 2");
    inserta("MONEDA", "Codigo, Cambio", "7, 1.085");
    inserta("CLIENTE", "Codigo, Tarifa, CodigoMoneda", "1, 1, 7");
    inserta("TARIFA", "CodigoArticulo, NumeroTarifa, Precio", "'A', 1, 217");
    // both rows hold for the date and quantity: the higher line wins
    run(rango("CLIEARTR", "1, 'A'", 1, 0, 100, ", PrecioVenta, DtoLinea3", ", 150, 1"));
    run(rango("CLIEARTR", "1, 'A'", 2, 10, 100, ", DtoLinea1, DtoLinea3, Comision", ", 7, 3, 6"));

    // The expected list is the price, the three discounts and the commission. A rate of 0 means
    // the rate of the customer's own currency.
    struct Case {
        const char* nombre;
        const char* generales;
        double cantidad, cambio;
        QList<double> esperado;
    };
    const Case cases[] = {
        {"given rate", "", 5, 2, {75, 0, 0, 1, 2}},  // the price resets the discounts
        {"higher line", "", 50, 1, {217, 7, 10, 3, 6}},
        {"customer currency 1.085", "", 5, 0, {150 / 1.085, 0, 0, 1, 2}},
        {"two discounts", "NumeroDtosLineaVenta = '2'", 50, 1, {217, 7, 10, 0, 6}},
        {"one discount", "NumeroDtosLineaVenta = '1'", 50, 1, {217, 7, 0, 0, 6}},
        {"original currency", "NumeroDtosLineaVenta = '', TarifaEnMonedaOriginal = 'SI'", 5, 2, {150, 0, 0, 1, 2}},
        {"out of range", "TarifaEnMonedaOriginal = ''", 500, 1, {217, 10, 10, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        // An empty text keeps the settings of the case before, so the cases depend on their order:
        // "original currency" also clears the discount count, and "out of range" clears the
        // currency setting.
        if (*c.generales)
            generales(c.generales);
        const QList<double> r = numeros(alm->MirarEspecificacionRangoCliente(1, "A", Dia(10), c.cantidad, c.cambio));
        ASSERT_EQ(r.size(), 5);
        // Compared with a tolerance because prices such as 150 / 1.085 have no exact value.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(r[i], c.esperado[i], 1e-9) << i;
    }

    // a dated tariff applies inside its dates
    run("UPDATE TARIFA SET DesdeFecha = " + almacen::Fecha(Dia(1)) + ", HastaFecha = " + almacen::Fecha(Dia(5)));
    inserta("TARIFA", "CodigoArticulo, NumeroTarifa, Precio, DesdeFecha, HastaFecha",
            "'A', 3, 300, " + almacen::Fecha(Dia(8)) + ", " + almacen::Fecha(Dia(12)));
    // Quantity 500 is outside both ranges, so the price can only come from a tariff. Day 10 falls
    // within 8 to 12 and gives the 300 of tariff 3, although the customer is on tariff 1.
    EXPECT_DOUBLE_EQ(numeros(alm->MirarEspecificacionRangoCliente(1, "A", Dia(10), 500, 1)).value(0), 300);
    // Day 20 is in neither tariff's dates, and the price falls back to the customer's tariff 1.
    EXPECT_DOUBLE_EQ(numeros(alm->MirarEspecificacionRangoCliente(1, "A", Dia(20), 500, 1)).value(0), 217);

    // a net price: no dated tariff, no range, no discount
    inserta("CLIEARTI", "CodigoCliente, CodigoArticulo, EsPrecioNeto, PrecioVenta", "1, 'A', 'SI', 120");
    // Declared before the call so that the call's statements are among those checked below.
    Registro reg;
    EXPECT_EQ(numeros(alm->MirarEspecificacionRangoCliente(1, "A", Dia(10), 50, 0)), (QList<double>{120 / 1.085, 0, 0, 0, 2}));
    EXPECT_TRUE(dado(reg, "SELECT M.Cambio   FROM CLIENTE C   LEFT JOIN MONEDA M     ON C.CodigoMoneda = M.Codigo   WHERE C.Codigo = 1"));
    EXPECT_TRUE(dado(reg, "SELECT EsPrecioNeto   FROM CLIEARTI   WHERE CodigoCliente = 1    AND CodigoArticulo = 'A'"));
    // The range table must not even be read, which the values alone would not prove.
    EXPECT_FALSE(std::any_of(reg.sentencias.begin(), reg.sentencias.end(), [](const QString& t) { return t.contains("CLIEARTR"); }));
}

TEST_P(PartnerTermsTest, AnalysisGroupAgreements)
{
    articulo("A", ", DtoLinea1, DtoLinea2", ", 10, 10");
    inserta("CLIENTE", "Codigo, Tarifa", "1, 1");
    inserta("TARIFA", "CodigoArticulo, NumeroTarifa, Precio", "'A', 1, 100");
    // The profile says which category of group counts for each side: Zona for customers, Familia
    // for articles. GRANTAB then ties customer 1 to NORTE and article A to TORN, and the agreement
    // is found by that pair.
    generales("PerfilesCategoriasGA = 'Cliente=Zona\r\nArticulo=Familia'");
    inserta("GRANALIS", "Codigo, CategoriaGrupo", "'NORTE', 'Zona'");
    inserta("GRANALIS", "Codigo, CategoriaGrupo", "'TORN', 'Familia'");
    inserta("GRANTAB", "NombreTabla, ClaveTabla, GrupoAnalisis", "'CLIENTE', '1', 'NORTE'");
    inserta("GRANTAB", "NombreTabla, ClaveTabla, GrupoAnalisis", "'ARTICULO', 'A', 'TORN'");
    // the group's price comes with its own discounts, even none
    inserta("GACLIART", "GrupoAnalisisCliente, GrupoAnalisisArticulo, PrecioVenta, DtoLinea2", "'NORTE', 'TORN', 70, 2");
    EXPECT_EQ(numeros(alm->MirarEspecificacionCliente(1, "A", "PrecioVenta;DtoLinea1;DtoLinea2")), (QList<double>{70, 0, 2}));
    // without the price asked for, a discount of 0 does not replace the article's
    EXPECT_EQ(numeros(alm->MirarEspecificacionCliente(1, "A", "DtoLinea1;DtoLinea2")), (QList<double>{10, 2}));
    // a group range with a price and no discounts leaves none
    run(rango("GACLIARR", "'NORTE', 'TORN'", 1, 0, 100, ", PrecioVenta, Comision", ", 65, 4"));
    // The range's 65 also takes the place of the 70 agreed for the same two groups.
    EXPECT_EQ(numeros(alm->MirarEspecificacionRangoCliente(1, "A", Dia(10), 5, 1)), (QList<double>{65, 0, 0, 0, 4}));
}

TEST_P(PartnerTermsTest, ExtendedModuleAnswersWhenAsked)
{
    articulo("A");
    // The names are enclosed in colons. The article exists, so the missing arrays below come from
    // this list and not from an unknown article; clearing it makes the same calls answer.
    alm->ListaMetodosExtendidos = ":MirarEspecificacionCliente:MirarEspecificacionRangoCliente:MirarEspecificacionProveedor:";
    EXPECT_FALSE(VarIsArray(alm->MirarEspecificacionCliente(1, "A", "Descripcion")));
    EXPECT_FALSE(VarIsArray(alm->MirarEspecificacionRangoCliente(1, "A", Dia(1), 1, 1)));
    EXPECT_FALSE(VarIsArray(alm->MirarEspecificacionProveedor(1, "A", "Descripcion", 1)));
    alm->ListaMetodosExtendidos.clear();
    EXPECT_TRUE(VarIsArray(alm->MirarEspecificacionCliente(1, "A", "Descripcion")));
    EXPECT_TRUE(VarIsArray(alm->MirarEspecificacionProveedor(1, "A", "Descripcion", 1)));
}

TEST_P(PartnerTermsTest, SalesCommission)
{
    articulo("A");
    inserta("CLIENTE", "Codigo, Tarifa", "1, 3");
    inserta("AGENTE", "Codigo, Nombre", "4, 'Ana'");
    // The customer's tariff number picks the agent's commission: tariff 3 gives 2.5, not the 9 of
    // number 1.
    inserta("COMISION", "CodigoAgente, NumeroComision, Comision", "4, 3, 2.5");
    inserta("COMISION", "CodigoAgente, NumeroComision, Comision", "4, 1, 9");
    EXPECT_DOUBLE_EQ(alm->ComisionVenta(1, 4, "A", 10, Dia(10)), 2.5);
    EXPECT_DOUBLE_EQ(alm->ComisionVenta(1, 5, "A", 10, Dia(10)), 0);  // no such agent
    // a commission of the customer's range replaces the agent's
    run(rango("CLIEARTR", "1, 'A'", 1, 0, 100, ", Comision", ", 6"));
    EXPECT_DOUBLE_EQ(alm->ComisionVenta(1, 4, "A", 10, Dia(10)), 6);
    // Quantity 200 is past the range's 100, so the agent's commission applies again.
    EXPECT_DOUBLE_EQ(alm->ComisionVenta(1, 4, "A", 200, Dia(10)), 2.5);
}

TEST_P(PartnerTermsTest, SupplierPriceFallsBackToLastPurchase)
{
    inserta("PROVEEDR", "Codigo", "1");
    articulo("A", ", PrecioCompra, UnidadAlternativaCompra, FactorConversionCompra", ", 5, 'CAJ', 12");
    articulo("B", ", PrecioCompra, FactorConversionCompra", ", 5, 12");
    struct Case {
        const char* articulo;
        const char* udAlternativa;
        double cambio, precio;
    };
    // The article's price is per unit: 5 * 12 = 60 a box, and 60 / 3 = 20 at rate 3. B has a
    // factor but no alternative unit, so the factor is ignored and 5 / 2 = 2.5.
    const Case cases[] = {
        {"A", "SI", 0, 60},  // bought in boxes of 12
        {"A", "SI", 3, 20},
        {"A", "NO", 0, 5},   // the alternative unit is not in use
        {"B", "SI", 2, 2.5}, // no alternative unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.articulo) + c.udAlternativa + std::to_string(c.cambio));
        generales(QString("CantidadUdAltCompra = '%1'").arg(c.udAlternativa));
        const QVariant v = alm->MirarEspecificacionProveedor(1, c.articulo, "PrecioCompra", c.cambio);
        EXPECT_EQ(s(v.toList().value(0).toString()), s(FloatToStr(c.precio)));
    }
    // an agreed price stays
    inserta("PROVARTI", "CodigoProveedor, CodigoArticulo, PrecioCompra", "1, 'A', 24");
    // The boxes setting is still on from the last case, yet the agreed 24 is not multiplied by 12.
    EXPECT_DOUBLE_EQ(alm->MirarEspecificacionProveedor(1, "A", "PrecioCompra", 0).toList().value(0).toString().toDouble(), 24);
}

// The supplier's agreement replaces the names it holds; the others keep what
// the article gave, wherever they stand in the list.
TEST_P(PartnerTermsTest, SupplierAgreementLeavesTheNamesItLacks)
{
    inserta("PROVEEDR", "Codigo", "1");
    articulo("A", ", Descripcion, DescripcionAmpliada, UnidadMedida", ", 'Tornillo', 'Acero', 'UD'");
    inserta("PROVARTI", "CodigoProveedor, CodigoArticulo, PrecioCompra, DtoLinea2, DescripcionAmpliada",
            "1, 'A', 24, 3, '+Zincado'");
    // Descripcion and UnidadMedida, which the agreement lacks, stand before names it holds. A pass
    // that stopped at the first missing name, as the customer's does, would lose the discount and
    // the text.
    const QVariantList v =
        alm->MirarEspecificacionProveedor(1, "A", "PrecioCompra;Descripcion;UnidadMedida;DtoLinea2;DescripcionAmpliada", 0)
            .toList();
    ASSERT_EQ(v.size(), 5);
    EXPECT_DOUBLE_EQ(v[0].toString().toDouble(), 24);
    EXPECT_EQ(s(v[1].toString()), "Tornillo");
    EXPECT_EQ(s(v[2].toString()), "UD");
    EXPECT_DOUBLE_EQ(v[3].toDouble(), 3);
    // The leading plus adds the agreement's text on a new line under the article's, and is itself
    // dropped.
    EXPECT_EQ(s(v[4].toString()), "Acero\r\nZincado");
}

TEST_P(PartnerTermsTest, OperationTerms)
{
    articulo("C", ", Descripcion, DescripcionAmpliada", ", 'Chapa', 'Chapa fina'");
    articulo("A", ", Descripcion", ", 'Armario'");
    inserta("MONEDA", "Codigo, Cambio", "7, 1.085");
    inserta("PROVEEDR", "Codigo, CodigoMoneda", "1, 7");
    inserta("ORDEN", "Numero, Version, NumeroLote", "10, 'V2', 'Auto'");
    inserta("OORDEN", "NumeroOrden, NumeroSecuencia, CodigoComponente, Tarifa, DescripcionAmpliada, TiempoPreparacionPrev, TiempoEjecucionPrev",
            "10, 1, 'C', 40, 'Pintar', 1, 2");
    // The route's operation 20 has a price, text and times different from the order's, so each
    // result shows which of the two it came from.
    inserta("OPERCION", "CodigoArticulo, CodigoRuta, NumeroSecuencia, NumeroOperacion, Precio, DescripcionAmpliada, TiempoPreparacionPrev, "
            "TiempoEjecucionPrev", "'A', 'R', 1, 20, 12, 'Cortar', 0.5, 3");

    QVariantList v = alm->MirarEspecificacionOperacion(1, "A", "R", 20, 10, 1, "Precio;;DescripcionAmpliada", 0).toList();
    // An empty name is skipped here and does not end the list as it does for a customer. The third
    // value is an extra one at the end, telling whether the price came from the supplier's row.
    ASSERT_EQ(v.size(), 3);
    EXPECT_DOUBLE_EQ(v[0].toDouble(), 40);
    EXPECT_EQ(s(v[1].toString()), "Artículo: C - Chapa, Ver: V2\r\nChapa fina\r\nPintar");
    EXPECT_EQ(s(v[2].toString()), "NO");
    // With order 0 the terms come from the route's operation.
    v = alm->MirarEspecificacionOperacion(1, "A", "R", 20, 0, 0, "Precio;DescripcionAmpliada", 0).toList();
    EXPECT_DOUBLE_EQ(v[0].toDouble(), 12);
    EXPECT_EQ(s(v[1].toString()), "Cortar");

    struct Case {
        const char* nombre;
        int orden;
        double cambio;
        QVariantList esperado;
    };
    // The order's price is 40 / 1.085 in the supplier's currency, and the route's is 12 / 2 = 6.
    // Each comes with the times of its own operation.
    const Case sinProveedor[] = {
        {"order, supplier currency 1.085", 10, 0, {40 / 1.085, "NO", 1.0, 2.0}},
        {"route, rate 2", 0, 2, {6.0, "NO", 0.5, 3.0}},
    };
    for (const Case& c : sinProveedor) {
        SCOPED_TRACE(c.nombre);
        // The four values are the price, the supplier mark, the preparation time and the execution
        // time.
        const QVariantList r = alm->MirarEspecificacionRangoOperacion(1, "A", "R", 20, c.orden, 1, Dia(10), 5, c.cambio, 0).toList();
        ASSERT_EQ(r.size(), 4);
        EXPECT_NEAR(r[0].toDouble(), c.esperado[0].toDouble(), 1e-9);
        EXPECT_EQ(s(r[1].toString()), s(c.esperado[1].toString()));
        EXPECT_DOUBLE_EQ(r[2].toDouble(), c.esperado[2].toDouble());
        EXPECT_DOUBLE_EQ(r[3].toDouble(), c.esperado[3].toDouble());
    }

    // the supplier's own row: its price is already in its currency, a "+" text is added to the operation's
    inserta("PROVOPE", "CodigoProveedor, CodigoArticulo, CodigoRuta, NumeroOperacion, Precio, DescripcionAmpliada",
            "1, 'A', 'R', 20, 35, '+Con imprimación'");
    v = alm->MirarEspecificacionOperacion(1, "A", "R", 20, 10, 1, "Precio;DescripcionAmpliada", 0).toList();
    EXPECT_EQ(s(v[0].toString()), s(FloatToStr(35)));
    EXPECT_EQ(s(v[1].toString()), "Artículo: C - Chapa\r\nPintar\r\nCon imprimación");
    EXPECT_EQ(s(v[2].toString()), "SI");
    // The row's text is used, but the mark follows the price: when no price is asked for it stays
    // "NO".
    EXPECT_EQ(s(alm->MirarEspecificacionOperacion(1, "A", "R", 20, 10, 1, "DescripcionAmpliada", 0).toList().value(1).toString()), "NO");
    QVariantList r = alm->MirarEspecificacionRangoOperacion(1, "A", "R", 20, 10, 1, Dia(10), 5, 0, 0).toList();
    EXPECT_DOUBLE_EQ(r[0].toDouble(), 35);
    // In this method the mark speaks of a range row. The 35 comes from the supplier's plain row,
    // so it is still "NO".
    EXPECT_EQ(s(r[1].toString()), "NO");

    // a range of the date and quantity: the higher line, with its times
    for (const auto& [linea, precio] : {std::pair{1, 30}, std::pair{2, 28}})
        inserta("PROVOPER", "CodigoProveedor, CodigoArticulo, CodigoRuta, NumeroOperacion, Linea, DesdeFecha, HastaFecha, DesdeCantidad, "
                "HastaCantidad, Precio, TiempoPreparacionPrev, TiempoEjecucionPrev",
                QString("1, 'A', 'R', 20, %1, ").arg(linea) + almacen::Fecha(Dia(1)) + ", " + almacen::Fecha(Dia(31)) +
                    QString(", 0, 10, %1, 3, 4").arg(precio));
    r = alm->MirarEspecificacionRangoOperacion(1, "A", "R", 20, 10, 1, Dia(10), 5, 0, 0).toList();
    EXPECT_DOUBLE_EQ(r[0].toDouble(), 28);
    EXPECT_EQ(s(r[1].toString()), "SI");
    EXPECT_DOUBLE_EQ(r[2].toDouble(), 3);
    EXPECT_DOUBLE_EQ(r[3].toDouble(), 4);
    // Quantity 50 is over the ranges' limit of 10, so no range applies and the mark goes back to
    // "NO".
    EXPECT_EQ(s(alm->MirarEspecificacionRangoOperacion(1, "A", "R", 20, 10, 1, Dia(10), 50, 0, 0).toList().value(1).toString()), "NO");
}

VOSKELT_DATAMODULE_BACKENDS(PartnerTermsTest);

}  // namespace
