/*
 * Checks the text helpers that split run-together names, classify letters, abbreviate titles,
 * repair identifiers and strip accents. Word splitting runs as a parameterised suite, one test for
 * each WordsCase, while the other helpers get plain tests with their expected texts inline. The
 * tests share no state, so they can run in any order.
 */
#include "genew/helpers/Letras.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


struct WordsCase {
    const char* in;
    const char* out;
};
// Lets a failing case print its input; the quotation marks keep the empty input visible.
std::ostream& operator<<(std::ostream& o, const WordsCase& c) { return o << "«" << c.in << "»"; }

class SepararPalabrasCases : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SepararPalabrasCases, SplitsRunTogetherNames)
{
    EXPECT_EQ(s(SepararPalabras(QString::fromUtf8(GetParam().in))), GetParam().out);
}

// A run of digits becomes a word of its own, so Fecha2Entrega gives three words. A single capital
// at the end stays attached (CampoA), while two are parted (NumeroOF). Small letters before the
// first capital are lost: codigoOperario leaves just Operario.
INSTANTIATE_TEST_SUITE_P(Letters, SepararPalabrasCases,
                         ::testing::Values(WordsCase{"CodigoOperario", "Codigo Operario"},
                                           WordsCase{"NumeroOF", "Numero OF"}, WordsCase{"Campo1", "Campo 1"},
                                           WordsCase{"Campo12", "Campo 12"},
                                           WordsCase{"Fecha2Entrega", "Fecha 2 Entrega"},
                                           WordsCase{"CampoA", "CampoA"}, WordsCase{"codigo", "codigo"},
                                           WordsCase{"codigoOperario", "Operario"},
                                           WordsCase{"DesdeOperario", "Desde Operario"},
                                           WordsCase{"IVARecargo", "IVARecargo"},
                                           WordsCase{"AñoÉpoca", "Año Época"}, WordsCase{"", ""},
                                           WordsCase{"X", "X"}));

TEST(Letters, CharacterClasses)
{
    EXPECT_TRUE(EsLetraMinuscula("ñ"));
    EXPECT_TRUE(EsLetraMinuscula("a"));
    EXPECT_FALSE(EsLetraMinuscula("A"));
    EXPECT_TRUE(EsLetraMayuscula("Ü"));
    EXPECT_FALSE(EsLetraMayuscula("ß"));
    EXPECT_FALSE(EsLetraMayuscula(""));
    // Texts compare as ranges: «Abc» lies between "A" and "Z", «Zeta» does not.
    EXPECT_TRUE(EsLetraMayuscula("Abc"));
    EXPECT_FALSE(EsLetraMayuscula("Zeta"));
    EXPECT_TRUE(EsDigito("7"));
    EXPECT_FALSE(EsDigito("a"));
}

TEST(Letters, Abbreviations)
{
    // Words before the last are cut to the given length and closed with a point; the last stays
    // whole.
    EXPECT_EQ(s(AbreviarTexto("CodigoOperario", 3)), "Cod.Operario");
    EXPECT_EQ(s(AbreviarTexto("Codigo", 3)), "Codigo");
    EXPECT_EQ(s(AbreviarTexto("2Campo", 3)), "2Campo");
    EXPECT_EQ(s(AbreviarTexto("ValorDesde", 0)), "V.Desde");  // below 1 counts as 1
    EXPECT_EQ(s(AbreviarTexto("FechaDeEntregaPrevista", 2)), "Fe.De.En.Prevista");
}

// A result column's title: a field name abbreviated, an expression's name
// as the database gives it.
TEST(Letters, ResultColumnTitles)
{
    // Titles cut to one letter, so HorasMáximoAño gives H.M.Año; names with brackets, operators or
    // quotes pass unchanged.
    const struct {
        const char* nombre;
        const char* titulo;
    } casos[] = {
        {"CodigoOperario", "C.Operario"},
        {"Nombre", "Nombre"},
        {"Nombre Cliente", "N.Cliente"},
        {"HorasMáximoAño", "H.M.Año"},
        {"COUNT(*)", "COUNT(*)"},
        {"MAX(HorasMaximoAno)", "MAX(HorasMaximoAno)"},
        {"Importe*2", "Importe*2"},
        {"Porcentaje%", "Porcentaje%"},
        {"'Alta'", "'Alta'"},
        {"?column?", "?column?"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(s(TituloColumnaResultado(QString::fromUtf8(c.nombre))), c.titulo) << c.nombre;
}

TEST(Letters, Identifiers)
{
    QString r;
    // The result is false when the name had to change, yet r still receives the repaired text: the
    // leading digit and the ª each become an underscore.
    EXPECT_FALSE(NormalizarIdentificador("1ªCuota", r));
    EXPECT_EQ(s(r), "__Cuota");
    EXPECT_TRUE(NormalizarIdentificador("Cuota_2", r));
    EXPECT_EQ(s(r), "Cuota_2");
    // Thirty characters are cut to 25, which also counts as a change.
    EXPECT_FALSE(NormalizarIdentificador(QString(30, 'a'), r));
    EXPECT_EQ(r.size(), 25);
    EXPECT_FALSE(NormalizarIdentificador("", r));
    EXPECT_FALSE(NormalizarIdentificador("Año", r));
    EXPECT_EQ(s(r), "A_o");
}

TEST(Letters, AccentsRemovedKeepingTheLength)
{
    EXPECT_EQ(s(QuitarAcentos("Ñandú Álvarez")), "Nandu Alvarez");
    // ü, € and ç each become one blank, so positions in the text still match the original.
    EXPECT_EQ(s(QuitarAcentos("pingüino 5€ ç")), "ping ino 5   ");
    EXPECT_EQ(QuitarAcentos("ü€").size(), 2);
}

}  // namespace
