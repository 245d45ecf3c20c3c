/*
 * Checks the rounding, conversion, validation and number formatting helpers. Where texts are read
 * or written, a ScopedFormatSettings object sets the separators and the date order in force, so it
 * has to be declared before the calls that depend on it. The validators report to a default user
 * shared by the tests, and the number templates are shared too, which is why their messages are
 * counted and the templates reset.
 */
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/Valores.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Variant.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {


// The value is a long double so that large inputs reach the helper at full precision, while the
// result is compared as a double.
struct RoundCase {
    long double value;
    int decimals;  // -99: Redondear
    double expected;
};
std::ostream& operator<<(std::ostream& o, const RoundCase& c)
{
    return o << static_cast<double>(c.value) << " to " << c.decimals;
}

class RoundingCases : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundingCases, HalvesAwayFromZero)
{
    const RoundCase& c = GetParam();
    // The marker is -99 because -1 is itself tested as a number of decimals.
    const double r = c.decimals == -99 ? Redondear(c.value) : RedondearDecimales(c.value, c.decimals);
    // The comparison is exact, so the result has to be the very double that the expected literal
    // denotes; a small leftover from scaling would fail.
    EXPECT_EQ(r, c.expected);
}

// Values just under a half still count as halves: 0.49999995 goes to 1, while 0.4999998 goes to 0.
// The same leniency makes 1.005 give 1.01, although its binary value lies slightly below the half.
// With -1 decimals 12.5 gives 13, so a negative count does not round to tens.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundingCases,
    ::testing::Values(RoundCase{2.5, -99, 3}, RoundCase{-2.5, -99, -3}, RoundCase{0.49999995, -99, 1},
                      RoundCase{0.4999998, -99, 0}, RoundCase{-0.49999995, -99, -1}, RoundCase{1.4, -99, 1},
                      RoundCase{0, -99, 0}, RoundCase{1e19, -99, 1e19},
                      // Beyond the 64-bit range the fraction decides.
                      RoundCase{9.3e18L, -99, 9.3e18},
                      RoundCase{1.005, 2, 1.01}, RoundCase{-1.005, 2, -1.01}, RoundCase{2.675, 2, 2.68},
                      RoundCase{12.3456, 0, 12}, RoundCase{12.5, -1, 13}, RoundCase{0.125, 2, 0.13},
                      RoundCase{1234.5678, 3, 1234.568}, RoundCase{1.15, 1, 1.2}, RoundCase{-0.045, 2, -0.05},
                      // Far beyond any representable scale the value comes back unchanged.
                      RoundCase{3.25, 6000, 3.25}));

TEST(Values, RoundingToMultiples)
{
    // 7.3 / 0.5 is 14.6, which rounds to 15 steps and gives 7.5. For 1.25 it is 2.5 steps, rounded
    // away from zero to 3, giving 1.5.
    EXPECT_DOUBLE_EQ(RedondearAMultiplo(7.3, 0.5), 7.5);
    EXPECT_DOUBLE_EQ(RedondearAMultiplo(1.25, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(RedondearAMultiplo(-1.25, 0.5), -1.5);
    // A multiple of zero leaves the value as it is, since there is no step to divide by.
    EXPECT_DOUBLE_EQ(RedondearAMultiplo(7.3, 0), 7.3);
    EXPECT_DOUBLE_EQ(RedondearAMultiplo(123.456, 0.01), 123.46);
    EXPECT_TRUE(std::isinf(Redondear(std::numeric_limits<double>::infinity())));
    EXPECT_EQ(RedondearDecimales(std::numeric_limits<double>::infinity(), 2), std::numeric_limits<double>::infinity());
}

TEST(Values, FinitenessAndZero)
{
    // The second argument replaces NaN and both infinities; a finite value ignores it.
    EXPECT_EQ(ValorFinito(std::nan(""), 7), 7);
    EXPECT_EQ(ValorFinito(-std::numeric_limits<double>::infinity(), 7), 7);
    EXPECT_EQ(ValorFinito(3, 7), 3);
    // The limit itself still counts as zero, on both sides.
    EXPECT_TRUE(EsCero(0.00001));
    EXPECT_TRUE(EsCero(-0.00001));
    EXPECT_FALSE(EsCero(0.0000101));
    EXPECT_EQ(s(SiNo(false)), "NO");
    EXPECT_EQ(s(SiNo(true)), "SI");
}

TEST(Values, TextsToNumbersInTheCurrentFormat)
{
    // The default settings use a decimal comma and put the day before the month, which the
    // expected values below rely on.
    ScopedFormatSettings spanish{TFormatSettings()};
    EXPECT_EQ(TextoANumero("1,5"), 1.5);
    EXPECT_EQ(TextoANumero("abc"), 0);
    EXPECT_EQ(TextoANumero(""), 0);
    EXPECT_EQ(TextoANumero("1.234,5"), 0);  // thousands separators are not read
    // A date gives its day number and the time its fraction of a day: 5 March 2024 is day 45356
    // and noon adds 0.5.
    EXPECT_EQ(TextoANumero("05/03/2024 12:00"), 45356.5);
    EXPECT_EQ(TextoANumero("12:00"), 0.5);
    // "PuntoDecimal" makes the point the decimal sign whatever the current format is. Without it
    // the current separators apply. Both ways accept thousands separators, unlike TextoANumero.
    EXPECT_EQ(TextoANumeroPuntoDecimal("1,234.5", "PuntoDecimal"), 1234.5);
    EXPECT_EQ(TextoANumeroPuntoDecimal("1.234,5", ""), 1234.5);
    EXPECT_EQ(TextoANumeroPuntoDecimal("x", ""), 0);
    EXPECT_EQ(TextoAEntero("12"), 12);
    EXPECT_EQ(TextoAEntero("-3"), -3);
    EXPECT_EQ(TextoAEntero("abc"), 0);
    EXPECT_EQ(TextoAEntero(""), 0);
    // A number too large for 32 bits gives 0 rather than a wrapped value.
    EXPECT_EQ(TextoAEntero("99999999999"), 0);

    TFormatSettings english;
    english.DecimalSeparator = '.';
    english.ThousandSeparator = ',';
    // From here the second format is in force. Its decimal sign is the point, so the calls with
    // and without "PuntoDecimal" must agree.
    ScopedFormatSettings use{english};
    EXPECT_EQ(TextoANumeroPuntoDecimal("1,234.5", "PuntoDecimal"), 1234.5);
    EXPECT_EQ(TextoANumeroPuntoDecimal("1,234.5", ""), 1234.5);
}

TEST(Values, Variants)
{
    EXPECT_EQ(s(VariantATexto(QVariant::fromValue<uchar>(7))), "");
    EXPECT_EQ(s(VariantATexto(Null())), "");
    EXPECT_EQ(s(VariantATexto(Unassigned())), "");
    // An array is converted through its first element, and an empty array gives an empty text.
    EXPECT_EQ(s(VariantATexto(VarArrayOf({7, "x"}))), "7");
    EXPECT_EQ(s(VariantATexto(VarArrayOf({}))), "");
    EXPECT_EQ(s(VariantATexto(42)), "42");
    EXPECT_EQ(s(VariantATexto("texto")), "texto");
    {
        ScopedFormatSettings spanish{TFormatSettings()};
        EXPECT_EQ(s(VariantATexto(2.5)), "2,5");
    }

    EXPECT_EQ(VariantAEntero(5), 5);
    EXPECT_EQ(VariantAEntero("12"), 12);
    // A text with decimals is not cut to 12; it fails as a whole and gives 0.
    EXPECT_EQ(VariantAEntero("12,5"), 0);
    EXPECT_EQ(VariantAEntero(QByteArray("34")), 34);
    EXPECT_EQ(VariantAEntero(VarArrayOf({"8"})), 8);
    EXPECT_EQ(VariantAEntero(Null()), 0);
    // 2^40 lies outside the 32-bit range, so it gives 0 like any other value that cannot be
    // converted.
    EXPECT_EQ(VariantAEntero(qint64(1) << 40), 0);

    ScopedFormatSettings spanish{TFormatSettings()};
    EXPECT_EQ(VariantANumero(2.5), 2.5);
    EXPECT_EQ(VariantANumero("1,25"), 1.25);
    EXPECT_EQ(VariantANumero(VarArrayOf({3.5, 1})), 3.5);
    EXPECT_EQ(VariantANumero(Null()), 0);
    EXPECT_EQ(VariantANumero("abc"), 0);
}

TEST(Values, ChecksWarnOnlyWithADescription)
{
    ScopedFormatSettings spanish{TFormatSettings()};
    // Taken by reference, so each warning raised by a validator shows up in this list at once.
    auto& user = testsupport::defaultUser();
    EXPECT_TRUE(ValidarEntero("12", "Cantidad"));
    EXPECT_FALSE(ValidarEntero("12,5", ""));
    EXPECT_TRUE(user.messages.empty());
    EXPECT_FALSE(ValidarEntero("abc", "Cantidad"));
    // Stops the test here if no message arrived, because the next lines read the first element.
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].kind), "A");
    EXPECT_EQ(s(user.messages[0].text), "¡El valor de Cantidad es incorrecto! Repita por favor.");

    // The accepted range is that of a signed 16-bit integer, -32768 to 32767.
    EXPECT_TRUE(ValidarEnteroCorto("32767", ""));
    EXPECT_FALSE(ValidarEnteroCorto("32768", ""));
    EXPECT_FALSE(ValidarEnteroCorto("-32769", ""));
    EXPECT_TRUE(ValidarNumero("12,5", ""));
    // The point is not the decimal sign in this format, so the text is refused rather than read as
    // 125.
    EXPECT_FALSE(ValidarNumero("12.5", ""));

    EXPECT_TRUE(ValidarFecha("31/12/2024", "Alta"));
    EXPECT_FALSE(ValidarFecha("31/12/1889", ""));
    EXPECT_FALSE(ValidarFecha("1/1/1890", ""));  // must be later
    EXPECT_TRUE(ValidarFecha("2/1/1890", ""));
    EXPECT_FALSE(ValidarFecha("31/02/2024", "Alta"));
    EXPECT_EQ(s(user.messages.back().text), "¡La fecha de Alta es incorrecta! Repita por favor.");
    EXPECT_TRUE(ValidarHora("08:30", ""));
    EXPECT_FALSE(ValidarHora("25:00", "Entrada"));
    EXPECT_EQ(s(user.messages.back().text), "¡La hora de Entrada es incorrecta! Repita por favor.");
    // The three are "abc", 31/02/2024 and 25:00. The other refusals had an empty description and
    // added nothing.
    EXPECT_EQ(user.messages.size(), 3u);

    // The lower date bound holds in every date order.
    ScopedFormatSettings iso{TFormatSettings::withDateFormat("yyyy-mm-dd")};
    EXPECT_TRUE(ValidarFecha("2024-12-31", ""));
    EXPECT_FALSE(ValidarFecha("1890-01-01", ""));
}

TEST(Values, NumberTemplates)
{
    ScopedFormatSettings spanish{TFormatSettings()};
    // Templates outlive a single test, so they are reset both before use and after the change to
    // number 2.
    RestablecerPlantillasNumericas();
    EXPECT_EQ(s(FormatearNumeroPlantilla(0, 1234.5)), "1.234,5");
    // In a template the comma and the point are only placeholders. The output uses the current
    // separators, so 2.5 is written "2,50".
    SetPlantillaNumerica(2, "#,##0.00");
    EXPECT_EQ(s(FormatearNumeroPlantilla(2, 2.5)), "2,50");
    // NaN and infinity are written as zero in the template's own format.
    EXPECT_EQ(s(FormatearNumeroPlantilla(2, std::nan(""))), "0,00");
    EXPECT_EQ(s(FormatearNumeroPlantilla(2, std::numeric_limits<double>::infinity())), "0,00");
    EXPECT_EQ(s(FormatearNumeroPlantilla(9, 1234.5)), "1.234,5");  // an unknown number: the standard one
    RestablecerPlantillasNumericas();
    EXPECT_EQ(s(PlantillaNumerica(2)), "#,###.##");
}

}  // namespace
