#include "genew/helpers/ImporteEnLetra.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct WordsCase {
    const char* options;
    double value;
    const char* words;
};
std::ostream& operator<<(std::ostream& o, const WordsCase& c) { return o << c.value << " «" << c.options << "»"; }

class NumeroEnLetrasCases : public ::testing::TestWithParam<WordsCase> {};

TEST_P(NumeroEnLetrasCases, Words)
{
    EXPECT_EQ(NumeroEnLetras(GetParam().options, GetParam().value).toStdString(), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    AmountsInWords, NumeroEnLetrasCases,
    ::testing::Values(
        WordsCase{"", 21, "veintiuno "}, WordsCase{"FEMENINO", 21, "VEINTIUNA "},
        WordsCase{"femenino", 31, "TREINTA Y UNA "}, WordsCase{"", 1000, "mil "}, WordsCase{"", 1001, "mil uno "},
        WordsCase{"", 100, "cien "}, WordsCase{"", 101, "ciento uno "}, WordsCase{"", 1000000, "un millon "},
        WordsCase{"", 2000000, "dos millones "}, WordsCase{"", 21000000, "veintiun millones "},
        WordsCase{"FEMENINO", 200200, "DOSCIENTAS MIL DOSCIENTAS "},
        WordsCase{"", 200200, "doscientos mil doscientos "}, WordsCase{"", 0, "cero "},
        WordsCase{"FEMENINO", 0, "CERO "}, WordsCase{"", 12.5, "doce con cincuenta "},
        WordsCase{"", 3.05, "tres con cinco "}, WordsCase{"", -2, "menos dos "},
        WordsCase{"", -1.5, "menos uno con cincuenta "}, WordsCase{"", -0.5, "menos cero con cincuenta "},
        WordsCase{"", 0.995, "cero con "}, WordsCase{"", 16, "dieciseis "}, WordsCase{"", 45, "cuarenta y cinco "},
        WordsCase{"", 999999999, "novecientos noventa y nueve millones novecientos noventa y nueve mil "
                                 "novecientos noventa y nueve "},
        WordsCase{"", 1e9, "mil millones "}, WordsCase{"", 2501000300, "dos mil quinientos un millones trescientos "},
        WordsCase{"", 21e9, "veintiun mil millones "}));

TEST(AmountsInWords, GroupWords)
{
    EXPECT_EQ(UnidadesEnLetras("Millones", "001").toStdString(), "UN");
    EXPECT_EQ(UnidadesEnLetras("Miles", "001").toStdString(), "UNA");
    EXPECT_EQ(DecenasEnLetras("Unidades", "015").toStdString(), "QUINCE");
    EXPECT_EQ(CentenasEnLetras("Millones", "500").toStdString(), "QUINIENTOS");
    EXPECT_EQ(CentenasEnLetras("Miles", "500").toStdString(), "QUINIENTAS");
    EXPECT_EQ(TresCifrasEnLetras("Miles", "001").toStdString(), "");  // "MIL" alone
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

INSTANTIATE_TEST_SUITE_P(AmountsInWords, ImporteCases,
                         ::testing::Values(MoneyCase{12.5, "DOCE EUROS CON CINCUENTA CENTS"}, MoneyCase{12, "DOCE EUROS"},
                                           MoneyCase{1, "UN EURO"}, MoneyCase{1.01, "UN EURO CON UN CENT"},
                                           MoneyCase{2.5, "DOS EUROS CON CINCUENTA CENTS"},
                                           MoneyCase{21.21, "VEINTIUN EUROS CON VEINTIUN CENTS"},
                                           MoneyCase{200, "DOSCIENTOS EUROS"},
                                           MoneyCase{1000000, "UN MILLON EUROS"},
                                           MoneyCase{0.995, "UN EURO"}, MoneyCase{12.001, "DOCE EUROS"},
                                           MoneyCase{-1, "MENOS UN EURO"}, MoneyCase{0, "CERO EUROS"}));

}  // namespace
