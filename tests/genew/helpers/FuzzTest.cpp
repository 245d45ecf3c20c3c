// Parsing helpers meet empty, huge and malformed texts from users, files and
// databases: none may crash, hang or throw where it promises not to. A
// randomised loop with a fixed seed (bounded by a count of rounds) feeds them
// texts made of the characters that matter to them.
#include "genew/helpers/Ayudas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace {

// Every test gets a new fixture, so the generator restarts from the same seed and no test's texts
// depend on another test. Within a test, adding, removing or reordering a draw changes all the
// texts that follow it.
class Fuzz : public ::testing::Test {
protected:
    // The length runs from 0 to maxLength inclusive, so empty texts turn up too: with a maximum of
    // 3, about one text in four is empty.
    QString randomText(int maxLength)
    {
        static const QString alphabet = QStringLiteral("0123456789+-*/#x:.,()|;=[]<>/&#;: \r\n\tabcEeñÁ€$%'\"OF:SEC/");
        std::uniform_int_distribution<int> len(0, maxLength);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
        // One character in 21 or so is an arbitrary UTF-16 unit, which can be a null or half of a
        // surrogate pair.
        std::uniform_int_distribution<int> wild(0, 20);
        std::uniform_int_distribution<int> code(0, 0xFFFF);
        QString t;
        const int n = len(rng);
        for (int i = 0; i < n; ++i)
            t += wild(rng) == 0 ? QChar(static_cast<char16_t>(code(rng))) : alphabet[pick(rng)];
        return t;
    }
    std::mt19937 rng{20240611};
    ScopedFormatSettings spanish{TFormatSettings()};
};

TEST_F(Fuzz, TextsToNumbersDatesAndExpressions)
{
    for (int round = 0; round < 20000; ++round) {
        // Rounds 0, 50, 100 and so on may reach 2000 characters, which keeps the slow long inputs
        // to 400 of the 20000 rounds.
        const QString t = randomText(round % 50 == 0 ? 2000 : 40);
        (void)TextoANumero(t);
        (void)TextoANumeroPuntoDecimal(t, "PuntoDecimal");
        (void)TextoANumeroPuntoDecimal(t, "");
        (void)TextoAEntero(t);
        (void)TextoAFechaHora(t);
        (void)ValidarFecha(t, "");
        (void)ValidarHora(t, "");
        (void)ValidarNumero(t, "");
        (void)ValidarEnteroCorto(t, "");
        (void)VariantAEntero(t);
        (void)VariantANumero(t);
        (void)CalcularExpresion(t, round % 3 ? QString() : QStringLiteral("a=-1\r\nx=(2"));
        (void)CalcularOperaciones(t);
        // EConvertError is an accepted answer here, but any other exception fails the test. The
        // calls outside the try may not throw at all.
        try {
            (void)ColorDeTextoHex(t);
        } catch (const EConvertError&) {
        }
        (void)ColorDeTexto(t);
        (void)HorasCentesimalesAHora(TextoANumero(t));
    }
}

TEST_F(Fuzz, TokensListsAndSections)
{
    for (int round = 0; round < 10000; ++round) {
        const QString t = randomText(round % 50 == 0 ? 3000 : 60);
        const QString sep = randomText(3);
        // The range takes in negative, zero and too-high positions, and it also supplies the
        // length given to AbreviarTexto.
        std::uniform_int_distribution<int> idx(-2, 8);
        (void)ExtraerToken(idx(rng), t, sep);
        (void)ExtraerTokenDesdeFinal(idx(rng), t, sep);
        (void)ExtraerTextoEntre(t, sep, randomText(2));
        (void)ExtraerParentesis(t);
        (void)NumeroOcurrencias(sep, t);
        (void)ReemplazarTextoRecursivo(sep, randomText(4), t);
        (void)QuitarRepetidosLista(t, sep);
        (void)ListaSQLEntrecomillada(t);
        (void)OrdenarLineas(t);
        (void)MemoAArray(t);
        (void)GetValorTexto(sep, t);
        (void)ExtraerSeccion(sep, t);
        (void)SetSeccion(sep, t, randomText(10));
        (void)GetSeccionesTexto(t);
        (void)StringReplaceBoyerMoore(t, sep, randomText(3), rbReplaceAll | (round % 2 ? rbIgnoreCase : 0));
        (void)SepararPalabras(t);
        (void)AbreviarTexto(t, idx(rng));
        QString id;
        (void)NormalizarIdentificador(t, id);
        (void)ParteDocumento(round % 2 ? "Doc" : "SEC", t);
        (void)DescripcionRangos(t);
        (void)HtmlToText(t);
        (void)DesencriptarTextoQZL(t);
        QString ascii;
        // The round trip is only asserted for printable ASCII (32 to 126), so other characters are
        // dropped first. What remains may be empty, and that must survive as well.
        for (QChar c : t.left(8))
            if (c.unicode() >= 32 && c.unicode() < 127)
                ascii += c;
        EXPECT_EQ(DesencriptarTextoQZL(EncriptarTextoQZL(ascii)), ascii);
        (void)ValidaNIFComunitarioPorLongitud(t);
        (void)EsCIFValido(t);
        (void)EsNIFValido(t);
        (void)EsDNIValido(t);
        (void)DigitosControlSEPA(t, "ES");
        try {
            (void)CalcularNIF(t);
        } catch (const EConvertError&) {
        }
    }
}

TEST_F(Fuzz, NumbersInWordsAndRounding)
{
    std::uniform_real_distribution<double> magnitude(-12, 12);
    std::uniform_int_distribution<int> decimals(-3, 20);
    for (int round = 0; round < 5000; ++round) {
        // Drawing the exponent spreads values evenly over the magnitudes from 1e-12 to 1e12. Odd
        // rounds are positive and even rounds negative.
        const double v = std::copysign(std::pow(10.0, magnitude(rng)), round % 2 ? 1.0 : -1.0);
        if (std::fabs(v) < 1e12) {
            const QString w = NumeroEnLetras(round % 3 ? "" : "FEMENINO", v);
            ASSERT_FALSE(w.isEmpty());
            // The trailing space belongs to the expected result, so trimming it in NumeroEnLetras
            // breaks this check.
            ASSERT_TRUE(w.endsWith(' ')) << v;
            (void)ImporteEnLetrasConMoneda(v, 1);
        }
        const double r = RedondearDecimales(v, decimals(rng));
        ASSERT_TRUE(std::isfinite(r));
        // Rounding may move a value by half a unit at most, plus a relative margin for floating
        // point error. This holds for negative decimals too: with -3, turning 1400 into 1000 would
        // move it by 400 and fail.
        ASSERT_LE(std::fabs(r - v), std::fabs(v) * 1e-9 + 0.5000001) << v;
        (void)RedondearAMultiplo(v, magnitude(rng));
    }
}

TEST_F(Fuzz, HugeTexts)
{
    const QString huge = QString(2'000'000, QLatin1Char('9')) + QStringLiteral(",5");
    EXPECT_EQ(TextoANumero(huge), 0);  // out of range: not a number
    EXPECT_EQ(TextoAFechaHora(huge).value(), 0);
    // Positions count from zero, so 1 is the piece after the first separator.
    EXPECT_EQ(ExtraerToken(1, huge + "|x", "|"), QStringLiteral("x"));
    // Matches do not overlap: two million nines hold one million pairs, whereas overlapping ones
    // would give 1,999,999.
    EXPECT_EQ(NumeroOcurrencias("99", huge), 1'000'000);
    QString pipes;
    for (int i = 0; i < 200000; ++i)
        pipes += QStringLiteral("campo%1|").arg(i);
    // The text ends in a separator, so position 0 from the end is the empty piece after it and
    // position 1 is the last field.
    EXPECT_EQ(ExtraerTokenDesdeFinal(1, pipes, "|"), QStringLiteral("campo199999"));
    EXPECT_EQ(CalcularExpresion(QString(100000, QLatin1Char('('))), 0);
    // Unclosed nesting gives 0, but 3000 balanced levels must still be evaluated, so any depth
    // limit has to stay above that.
    EXPECT_EQ(CalcularExpresion(QString(3000, QLatin1Char('(')) + "2" + QString(3000, QLatin1Char(')'))), 2);
}

}  // namespace
