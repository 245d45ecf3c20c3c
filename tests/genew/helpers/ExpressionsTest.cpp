/*
 * Checks the arithmetic evaluator: CalcularExpresion takes an expression with parentheses and a
 * text of name=value lines, CalcularOperaciones a flat expression. The tests run under scoped
 * format settings, and comma and point are both taken as the decimal mark. Unbalanced parentheses
 * and a division by zero give 0, not an exception.
 */
#include "genew/helpers/Expresiones.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

struct ExprCase {
    const char* text;
    const char* values;
    double expected;
};
std::ostream& operator<<(std::ostream& o, const ExprCase& c) { return o << "«" << c.text << "» «" << c.values << "»"; }

class CalcularExpresionCases : public ::testing::TestWithParam<ExprCase> {
protected:
    // As a fixture member this is built before each case and destroyed after it, so the settings
    // cover the whole test body.
    ScopedFormatSettings spanish{TFormatSettings()};
};

TEST_P(CalcularExpresionCases, Values)
{
    EXPECT_NEAR(CalcularExpresion(GetParam().text, GetParam().values), GetParam().expected, 1e-9);
}

// a#b rounds a to a multiple of b: 1,25#0,5 is 2.5 steps, taken as 3, so 1.5; a step of 0 changes
// nothing. The last row runs 121/1.21 = 100, then 100*100/80 = 125, less 100 is 25.
INSTANTIATE_TEST_SUITE_P(
    Expressions, CalcularExpresionCases,
    ::testing::Values(ExprCase{"1+2*3", "", 7}, ExprCase{"2*3+1", "", 7}, ExprCase{"10/4", "", 2.5},
                      ExprCase{"10:4", "", 2.5}, ExprCase{"3x4", "", 12}, ExprCase{"1.5+1,5", "", 3},
                      ExprCase{"(1+2)*3", "", 9}, ExprCase{"2*(3-5)", "", -4}, ExprCase{"5-(0-3)", "", 8},
                      ExprCase{"((2))", "", 2}, ExprCase{"1/0", "", 0}, ExprCase{"0/0+4", "", 4},
                      ExprCase{"7,3#0,5", "", 7.5}, ExprCase{"1,25#0,5", "", 1.5}, ExprCase{"7#0", "", 7},
                      ExprCase{"2*abc", "", 2}, ExprCase{"+-5", "", -5}, ExprCase{"-3*-2", "", 6},
                      ExprCase{"", "", 0}, ExprCase{"(1+2", "", 0}, ExprCase{")1(", "", 0},
                      ExprCase{"1 + 2 * 3 ", "", 7}, ExprCase{"8/2/2", "", 2},
                      ExprCase{"Precio*Cantidad", "Precio=2,5\r\nCantidad=4", 10},
                      ExprCase{"A-B", "A=1\nB=-2", 3},
                      // A group whose value is tiny is written back in plain digits.
                      ExprCase{"(0,1+0,2-0,3)*1000000+1", "", 1},
                      ExprCase{"(((PrecioNuevo/(1+(IVA/100)))*100/(PrecioCompra*(1-(Descuento/100))))-100)#0,01",
                               "PrecioNuevo=121\r\nIVA=21\r\nPrecioCompra=80\r\nDescuento=0", 25}));

TEST(Expressions, OperationsWithoutParentheses)
{
    ScopedFormatSettings spanish{TFormatSettings()};
    EXPECT_EQ(CalcularOperaciones("2*3-4/2"), 4);
    EXPECT_EQ(CalcularOperaciones("2*+3"), 5);  // "+" after an operator starts a term: 2*1 + 3
    EXPECT_EQ(CalcularOperaciones("--"), 0);

    TFormatSettings english;
    english.DecimalSeparator = '.';
    // Declared after "spanish", so it is destroyed first and the two settings unwind in reverse
    // order.
    ScopedFormatSettings use{english};
    EXPECT_EQ(CalcularExpresion("(1,5+1.5)*2"), 6);
}

}  // namespace
