/*
 * Checks Spanish wording of numbers at three levels: plain numbers through NumeroEnLetras, groups
 * of three digits through the functions that take a group name, and euro amounts through
 * ImporteEnLetrasConMoneda. Two tables feed parameterised tests, one test per row, and a plain
 * test covers the groups and a value too large to word. Texts are compared exactly, so letter case
 * and the blank that closes a NumeroEnLetras result are part of what callers may rely on. The euro
 * texts end without that blank.
 */
#include "genew/helpers/ImporteEnLetra.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Empty options expect lower-case masculine words, while FEMENINO in either letter case expects
// upper-case feminine ones: 31 with "femenino" gives "TREINTA Y UNA ".
struct AmountCase {
    const char* options;
    double value;
    const char* words;
};
// GoogleTest finds this through the namespace of the struct and prints the row with it; without it
// a failure would show raw bytes.
std::ostream& operator<<(std::ostream& o, const AmountCase& c) { return o << c.value << " «" << c.options << "»"; }

class NumeroEnLetrasCases : public ::testing::TestWithParam<AmountCase> {};

TEST_P(NumeroEnLetrasCases, Words)
{
    EXPECT_EQ(NumeroEnLetras(GetParam().options, GetParam().value).toStdString(), GetParam().words);
}

// The millions group runs past 999, so 2501000300 splits into 2501 millions, no thousands and 300.
// One thousand is a bare "mil", and one shortens to "un" before "millon". Decimals are read as
// hundredths: 3.05 has 5 of them, 12.5 has 50.
INSTANTIATE_TEST_SUITE_P(
    AmountsInWords, NumeroEnLetrasCases,
    ::testing::Values(
        AmountCase{"", 21, "veintiuno "}, AmountCase{"FEMENINO", 21, "VEINTIUNA "},
        AmountCase{"femenino", 31, "TREINTA Y UNA "}, AmountCase{"", 1000, "mil "}, AmountCase{"", 1001, "mil uno "},
        AmountCase{"", 100, "cien "}, AmountCase{"", 101, "ciento uno "}, AmountCase{"", 1000000, "un millon "},
        AmountCase{"", 2000000, "dos millones "}, AmountCase{"", 21000000, "veintiun millones "},
        AmountCase{"FEMENINO", 200200, "DOSCIENTAS MIL DOSCIENTAS "},
        AmountCase{"", 200200, "doscientos mil doscientos "}, AmountCase{"", 0, "cero "},
        AmountCase{"FEMENINO", 0, "CERO "}, AmountCase{"", 12.5, "doce con cincuenta "},
        AmountCase{"", 3.05, "tres con cinco "}, AmountCase{"", -2, "menos dos "},
        AmountCase{"", -1.5, "menos uno con cincuenta "}, AmountCase{"", -0.5, "menos cero con cincuenta "},
        AmountCase{"", 0.995, "cero con "}, AmountCase{"", 16, "dieciseis "}, AmountCase{"", 45, "cuarenta y cinco "},
        AmountCase{"", 999999999, "novecientos noventa y nueve millones novecientos noventa y nueve mil "
                                 "novecientos noventa y nueve "},
        AmountCase{"", 1e9, "mil millones "}, AmountCase{"", 2501000300, "dos mil quinientos un millones trescientos "},
        AmountCase{"", 21e9, "veintiun mil millones "},
        // Five hundred is the one hundreds word not ending in "cientos".
        AmountCase{"", 500, "quinientos "}, AmountCase{"", 1500, "mil quinientos "},
        AmountCase{"", 500500, "quinientos mil quinientos "}, AmountCase{"", 0.5, "cero con cincuenta "},
        AmountCase{"FEMENINO", 500, "QUINIENTAS "}));

TEST(AmountsInWords, GroupWords)
{
    // The group name sets the gender: Millones takes UN and QUINIENTOS, Miles takes UNA and
    // QUINIENTAS.
    EXPECT_EQ(UnidadesEnLetras("Millones", "001").toStdString(), "UN");
    EXPECT_EQ(UnidadesEnLetras("Miles", "001").toStdString(), "UNA");
    EXPECT_EQ(DecenasEnLetras("Unidades", "015").toStdString(), "QUINCE");
    EXPECT_EQ(CentenasEnLetras("Millones", "500").toStdString(), "QUINIENTOS");
    EXPECT_EQ(CentenasEnLetras("Miles", "500").toStdString(), "QUINIENTAS");
    EXPECT_EQ(TresCifrasEnLetras("Miles", "001").toStdString(), "");  // "MIL" alone
    // A worded group carries its own closing blank, unlike the words for a single place above.
    EXPECT_EQ(TresCifrasEnLetras("Unidades", "001").toStdString(), "UNA ");
    EXPECT_EQ(TresCifrasEnLetras("Unidades", "999").toStdString(), "NOVECIENTAS NOVENTA Y NUEVE ");
    EXPECT_THROW(NumeroEnLetras("", 1e12), EConvertError);
}

struct MoneyCase {
    double amount;
    const char* words;
};
std::ostream& operator<<(std::ostream& o, const MoneyCase& c) { return o << c.amount; }

class ImporteCases : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(ImporteCases, Euros)
{
    EXPECT_EQ(ImporteEnLetrasConMoneda(GetParam().amount, 1).toStdString(), GetParam().words);
}

// Amounts come out as if rounded to cents before the split: 0.995 becomes 1.00 and reads UN EURO,
// and 12.001 loses its cents part. One takes the singular on both sides, as in 1.01.
INSTANTIATE_TEST_SUITE_P(AmountsInWords, ImporteCases,
                         ::testing::Values(MoneyCase{12.5, "DOCE EUROS CON CINCUENTA CENTS"}, MoneyCase{12, "DOCE EUROS"},
                                           MoneyCase{1, "UN EURO"}, MoneyCase{1.01, "UN EURO CON UN CENT"},
                                           MoneyCase{2.5, "DOS EUROS CON CINCUENTA CENTS"},
                                           MoneyCase{21.21, "VEINTIUN EUROS CON VEINTIUN CENTS"},
                                           MoneyCase{200, "DOSCIENTOS EUROS"},
                                           MoneyCase{500, "QUINIENTOS EUROS"},
                                           MoneyCase{1500, "MIL QUINIENTOS EUROS"},
                                           MoneyCase{500000, "QUINIENTOS MIL EUROS"},
                                           MoneyCase{1500.5, "MIL QUINIENTOS EUROS CON CINCUENTA CENTS"},
                                           MoneyCase{1000000, "UN MILLON EUROS"},
                                           MoneyCase{0.995, "UN EURO"}, MoneyCase{12.001, "DOCE EUROS"},
                                           MoneyCase{-1, "MENOS UN EURO"}, MoneyCase{0, "CERO EUROS"}));

}  // namespace
