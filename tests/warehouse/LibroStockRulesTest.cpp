// The rules a ledger row follows, on plain values: no database, no program.
#include "tests/support/TestSupport.h"
#include "warehouse/LibroStock.h"

#include <gtest/gtest.h>

namespace {


// The article's stock and average after one row, from the stock and average
// before it; the price and amount the row keeps.
struct CasoMovimiento {
    const char* nombre;
    const char* tipo;
    // The test passes these two in as separate arguments, so a row starts from whatever stock and
    // average the caller carries over from the row before.
    double stock, medio;               // before the row
    double cantidad, precio, importe;  // of the row
    bool conocido;                     // the rule applies (not an inventory or an unknown type)
    // The price and amount are listed again because the rules that work at the average overwrite
    // what the row came with: a sale of 3 at 9 with amount 27 ends as price 2 and amount 6 when
    // the average is 2. The last value is the signed change in stock, 0 where the pieces move
    // nothing.
    double stockDespues, medioDespues, precioDespues, importeDespues, cambio;
};

TEST(LibroStockRules, AverageAndStockAfterEachKindOfMovement)
{
    // A purchase adds its amount to the stock's value: (10 * 2 + 20) / 15 = 40 / 15. From a stock
    // of -5 that formula would give (-10 + 30) / 5 = 4, but the expected average is the purchase's
    // own price, 3. A purchase return takes its amount out, (10 * 2 - 12) / 6 = 8 / 6, and keeps
    // the old average when no stock is left or when the value would turn negative, as in 10 * 1 -
    // 20.
    const CasoMovimiento casos[] = {
        {"purchase averages its amount in", "EC", 10, 2, 5, 4, 20, true, 15, 40.0 / 15, 4, 20, 5},
        {"purchase into negative stock takes its own price", "EC", -5, 2, 10, 3, 30, true, 5, 3, 3, 30, 10},
        {"purchase that leaves no stock keeps the average", "EC", -10, 2, 5, 3, 15, true, -5, 2, 3, 15, 5},
        {"internal entry averages like a purchase", "EI", 0, 0, 4, 2.5, 10, true, 4, 2.5, 2.5, 10, 4},
        {"return of a sale enters at the average", "EDV", 10, 2, 3, 9, 27, true, 13, 2, 2, 6, 3},
        {"transfer in enters at the average", "ET", 1, 7, 1, 0, 0, true, 2, 7, 7, 7, 1},
        {"defective pieces move nothing", "EDF", 10, 2, 3, 5, 15, true, 10, 2, 5, 15, 0},
        {"work outside moves nothing at the average", "SEX", 10, 2, 3, 9, 27, true, 10, 2, 2, 6, 0},
        {"purchase return takes its value out", "SDC", 10, 2, 4, 3, 12, true, 6, 8.0 / 6, 3, 12, -4},
        {"purchase return of the whole stock keeps the average", "SDC", 4, 2, 4, 3, 12, true, 0, 2, 3, 12, -4},
        {"purchase return worth more than the stock keeps the average", "SDC", 10, 1, 2, 10, 20, true, 8, 1, 10, 20, -2},
        {"sale leaves at the average", "SV", 10, 2, 3, 9, 27, true, 7, 2, 2, 6, -3},
        {"sale into negative stock", "SV", 1, 2, 3, 0, 0, true, -2, 2, 2, 6, -3},
        {"inventory is not a rule of one row", "I", 10, 2, 3, 1, 3, false, 0, 0, 1, 3, 0},
        {"an unknown type moves nothing", "XX", 10, 2, 3, 1, 3, false, 0, 0, 1, 3, 0},
    };
    for (const CasoMovimiento& c : casos) {
        SCOPED_TRACE(c.nombre);
        FilaLibro f;
        f.tipo = QString::fromLatin1(c.tipo);
        f.cantidad = c.cantidad;
        f.precio = c.precio;
        f.importe = c.importe;
        // Starts again at 0 for each case, so a change left by the previous row can't satisfy this
        // one.
        double cambio = 0;
        EXPECT_EQ(AplicarMovimiento(f, c.stock, c.medio, cambio), c.conocido);
        // For these rows only the false result is checked; the stock, average and change in their
        // table entries are fillers that are compared with nothing.
        if (!c.conocido)
            continue;
        EXPECT_DOUBLE_EQ(f.stock, c.stockDespues);
        EXPECT_DOUBLE_EQ(f.precioMedio, c.medioDespues);
        EXPECT_DOUBLE_EQ(f.precio, c.precioDespues);
        EXPECT_DOUBLE_EQ(f.importe, c.importeDespues);
        EXPECT_DOUBLE_EQ(cambio, c.cambio);
    }
}

TEST(LibroStockRules, EveryTypeHasItsRule)
{
    // The match is exact and case-sensitive: "ec" is not "EC" and falls to Otra, as the empty type
    // does.
    const std::pair<const char*, ReglaMovimiento> casos[] = {
        {"EC", ReglaMovimiento::Entrada},          {"EI", ReglaMovimiento::Entrada},
        {"EOF", ReglaMovimiento::Entrada},         {"R", ReglaMovimiento::Entrada},
        {"EDE", ReglaMovimiento::EntradaMedia},    {"EDV", ReglaMovimiento::EntradaMedia},
        {"ET", ReglaMovimiento::EntradaMedia},     {"EDF", ReglaMovimiento::Defectuosas},
        {"EEX", ReglaMovimiento::Exterior},        {"SEX", ReglaMovimiento::Exterior},
        {"SDC", ReglaMovimiento::DevolucionCompra}, {"SDF", ReglaMovimiento::SalidaMedia},
        {"SI", ReglaMovimiento::SalidaMedia},      {"SOF", ReglaMovimiento::SalidaMedia},
        {"ST", ReglaMovimiento::SalidaMedia},      {"SV", ReglaMovimiento::SalidaMedia},
        {"I", ReglaMovimiento::Inventario},        {"ec", ReglaMovimiento::Otra},
        {"", ReglaMovimiento::Otra},
    };
    for (const auto& [tipo, regla] : casos)
        EXPECT_EQ(ReglaDe(QString::fromLatin1(tipo)), regla) << tipo;
}

// Amounts round to the currency's decimals, everything else to 6, in and out.
TEST(LibroStockRules, RowsRoundAsTheyAreStored)
{
    FilaLibro f;
    f.cantidad = 1.23456789;
    f.precio = 0.1234564;
    f.importe = 10.556;
    // The second argument is the number of decimals for the amount alone: 10.556 becomes 10.56,
    // while quantity and price keep 6 decimals whatever it is.
    RedondearEntrada(f, 2);
    EXPECT_DOUBLE_EQ(f.cantidad, 1.234568);
    EXPECT_DOUBLE_EQ(f.precio, 0.123456);
    EXPECT_DOUBLE_EQ(f.importe, 10.56);
    f.importe = 10.6;
    // With a currency without decimals 10.6 becomes 11. Quantity and price pass through a second
    // time, already rounded.
    RedondearEntrada(f, 0);
    EXPECT_DOUBLE_EQ(f.importe, 11);

    f.stock = 2.0000004;
    f.precioMedio = 1.9999996;
    // The excess is 0.49 of the sixth decimal, just under half, so all four partial stocks must
    // round down to 1.
    f.stockAlmacen = f.stockLote = f.stockVersion = f.stockUbicacion = 1.00000049;
    RedondearSalida(f);
    EXPECT_DOUBLE_EQ(f.stock, 2);
    EXPECT_DOUBLE_EQ(f.precioMedio, 2);
    for (double v : {f.stockAlmacen, f.stockLote, f.stockVersion, f.stockUbicacion})
        EXPECT_DOUBLE_EQ(v, 1);
    // a rounded average carried on gives the next row's average from it
    FilaLibro venta;
    venta.tipo = QStringLiteral("SV");
    venta.cantidad = 1;
    double cambio = 0;
    // The sale takes its amount from the average passed in, so 1 piece is worth exactly 2;
    // carrying the unrounded 1.9999996 would give that as the amount and fail the comparison.
    AplicarMovimiento(venta, f.stock, f.precioMedio, cambio);
    EXPECT_DOUBLE_EQ(venta.importe, 2);
}

TEST(LibroStockRules, SerialNumbers)
{
    // each unit row carries one unit with the sign of the whole
    EXPECT_DOUBLE_EQ(CantidadUnidadSerie(3), 1);
    // Only the sign of the quantity counts, so a fraction still gives a whole unit.
    EXPECT_DOUBLE_EQ(CantidadUnidadSerie(2.5), 1);
    EXPECT_DOUBLE_EQ(CantidadUnidadSerie(-2), -1);

    struct CasoRango {
        const char* campo;
        // The width is the length of the text before the "-", digits or not, so "AB-5" has width 2
        // although its first number is 0. A last of 0 stands both for a missing "-" and for
        // nothing after it.
        int primero, ultimo, ancho;
    };
    const CasoRango rangos[] = {
        {"0008-0010", 8, 10, 4},
        {"12", 12, 0, 2},         // no "-": last is 0
        {"AB-5", 0, 5, 2},        // a first part that is no number starts at 0
        {"007-", 7, 0, 3},
    };
    for (const CasoRango& c : rangos) {
        const RangoSeries r = LeerRangoSeries(QString::fromLatin1(c.campo));
        EXPECT_EQ(r.Primero, c.primero) << c.campo;
        EXPECT_EQ(r.Ultimo, c.ultimo) << c.campo;
        EXPECT_EQ(r.Ancho, c.ancho) << c.campo;
    }
    // The width is a minimum: 8 with width 4 regains the zeros of "0008", but 12345 is not cut to
    // four digits.
    EXPECT_EQ(s(NumeroSerie(8, 4)), "0008");
    EXPECT_EQ(s(NumeroSerie(12345, 4)), "12345");
    EXPECT_EQ(s(NumeroSerie(3, 0)), "3");

    // Each serial is the base followed by a counter from 1 padded to four digits, so "00000007"
    // gives "00000007" + "0001". An empty base leaves the counter alone.
    EXPECT_EQ(s(SeriesDesdeBase(QStringLiteral("00000007"), 3).join(',')), "000000070001,000000070002,000000070003");
    EXPECT_EQ(s(SeriesDesdeBase(QString(), 2).join(',')), "0001,0002");
    // A count of zero or less gives an empty list.
    EXPECT_TRUE(SeriesDesdeBase(QStringLiteral("L"), 0).isEmpty());
    EXPECT_TRUE(SeriesDesdeBase(QStringLiteral("L"), -3).isEmpty());
}

TEST(LibroStockRules, AutomaticLotFormats)
{
    struct Caso {
        const char* nombre;
        const char* prefijo;
        const char* tipo;
        int documento, linea;
        const char* loteOrden;
        // The flag decides whether the counter becomes a part; a counter value alone adds nothing
        // to these cases.
        bool conContador;
        int contador;
        const char* lote;
    };
    // The parts come in the order document, line, order's lot, counter, joined by "/". The line is
    // padded to 4 digits and the counter to 8. For "SV" the line drops out together with the
    // document, and the counter then stands without a leading slash, while "X/LIN" on a purchase
    // keeps its slash.
    const Caso casos[] = {
        {"every part", "DOC:6/LIN", "EOF", 123, 20, "L7", true, 55, "000123/0020/L7/00000055"},
        {"document of a purchase, width 8 by default", "DOC", "EC", 5, 1, "", false, 0, "00000005"},
        {"a width beyond 8 is 8", "DOC:9", "EC", 5, 1, "", false, 0, "00000005"},
        {"DOC:0 pads nothing", "DOC:0", "EC", 5, 1, "", false, 0, "5"},
        {"a sale has no document part", "DOC:4/LIN", "SV", 5, 1, "", true, 3, "00000003"},
        {"the line alone, after a slash", "X/LIN", "EC", 5, 7, "", false, 0, "/0007"},
        {"an order's lot Auto is no part", "DOC:2", "EDF", 4, 1, "Auto", false, 0, "04"},
        {"an order's lot alone", "", "EOF", 4, 1, "R-9", false, 0, "R-9"},
        {"an order's lot only for production", "", "EC", 4, 1, "R-9", false, 0, ""},
        {"nothing", "XYZ", "EC", 1, 1, "", false, 0, ""},
    };
    for (const Caso& c : casos) {
        PiezasLote p;
        p.Prefijo = QString::fromLatin1(c.prefijo);
        p.TipoMovimiento = QString::fromLatin1(c.tipo);
        p.NumeroDocumento = c.documento;
        p.LineaDocumento = c.linea;
        p.LoteOrden = QString::fromLatin1(c.loteOrden);
        p.ConContador = c.conContador;
        p.Contador = c.contador;
        EXPECT_EQ(s(ComponerLoteAutomatico(p)), c.lote) << c.nombre;
    }
    // The order number appears only in the questions for "EOF" and "EDF"; for "EC" the 12 is left
    // out. The comparison is exact, down to the trailing space.
    EXPECT_EQ(s(TextoPreguntaLote(QStringLiteral("EOF"), 12, QStringLiteral("A"))),
              "Introduzca el Número de Lote para la OF: 12 (Artículo: A): ");
    EXPECT_EQ(s(TextoPreguntaLote(QStringLiteral("EDF"), 12, QStringLiteral("A"))),
              "Introduzca el Número de Lote para las piezas defectuosas de la OF: 12 (Artículo: A): ");
    EXPECT_EQ(s(TextoPreguntaLote(QStringLiteral("EC"), 12, QStringLiteral("A"))),
              "Introduzca el Número de Lote para el Artículo: A: ");
}

// An assembly's rows lie 0.0001 day before the movement, after a return,
// crossing midnight either way.
TEST(LibroStockRules, AssemblyInstant)
{
    struct Caso {
        const char* nombre;
        const char* tipo;
        double hora;
        double fechaMontaje, horaMontaje;  // the date as days from the movement's
    };
    // Near midnight the time is not a plain carry: a sale at 0.00005 expects 0.9998 on the day
    // before, not 0.99995, and a return at 0.99985 already goes to the next day at 0.0001. The
    // limits themselves, 0.0001 for a sale and 0.9998 for a return, stay on their day.
    const Caso casos[] = {
        {"a sale in the day", "SV", 0.5, 0, 0.4999},
        {"a sale just after midnight", "SV", 0.00005, -1, 0.9998},
        {"a sale at 0.0001 stays on its day", "SV", 0.0001, 0, 0.0},
        {"a return in the day", "EDV", 0.5, 0, 0.5001},
        {"a return just before midnight", "EDV", 0.99985, 1, 0.0001},
        {"a return at 0.9998 stays on its day", "EDV", 0.9998, 0, 0.9999},
        {"a production entry is before", "EOF", 0.25, 0, 0.2499},
    };
    // A whole number of days, so the date carries no time of its own and the expected dates are
    // just this day plus -1, 0 or 1.
    const double dia = 46082;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TDateTime fecha(0.0), hora(0.0);
        InstanteMontaje(QString::fromLatin1(c.tipo), TDateTime(dia), TDateTime(c.hora), fecha, hora);
        EXPECT_DOUBLE_EQ(fecha.value(), dia + c.fechaMontaje);
        // The time comes from adding or subtracting 0.0001, which binary fractions can't hold
        // exactly, so it gets an absolute tolerance; the date is whole days and needs none.
        EXPECT_NEAR(hora.value(), c.horaMontaje, 1e-12);
    }
}

}  // namespace
