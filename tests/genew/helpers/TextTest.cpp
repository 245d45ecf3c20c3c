/*
 * Checks the text helpers by comparing their results with literal expected texts, from picking
 * tokens to rewriting sections. The token picks run as a table of parameters, while the other
 * helpers are called directly, grouped by subject. Some helpers change the text passed to them, so
 * several tests carry one variable from step to step and their statements cannot be reordered.
 */
#include "genew/helpers/Textos.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


// The index n counts from zero. For "a||c" split by "|", 0 gives "a", 1 gives the empty item
// between the bars and 2 gives "c".
struct TokenCase {
    int n;
    const char* text;
    const char* sep;
    const char* expected;
};
// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& o, const TokenCase& c) { return o << c.n << " of «" << c.text << "» by «" << c.sep << "»"; }

// Holds no state; it only ties the parameter type to the TEST_P below.
class ExtraerTokenCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ExtraerTokenCases, GivesTheItem)
{
    const TokenCase& c = GetParam();
    // An empty item and an index out of range both give an empty text, so the result alone cannot
    // tell them apart: items 1 and 3 of "a||c" look the same.
    EXPECT_EQ(s(ExtraerToken(c.n, c.text, c.sep)), c.expected);
}

// With no separator given the helper splits at "|": "a|b" has an item 1, whereas "a,b" stays
// whole. A longer separator is matched as a unit, so "x::y" has "y" as its item 1.
INSTANTIATE_TEST_SUITE_P(Text, ExtraerTokenCases,
                         ::testing::Values(TokenCase{0, "a||c", "|", "a"}, TokenCase{1, "a||c", "|", ""},
                                           TokenCase{2, "a||c", "|", "c"}, TokenCase{3, "a||c", "|", ""},
                                           TokenCase{-1, "a||c", "|", ""}, TokenCase{0, "a,b", "", "a,b"},
                                           TokenCase{1, "a|b", "", "b"}, TokenCase{1, "x::y", "::", "y"},
                                           TokenCase{0, "", "|", ""}, TokenCase{1, "a|", "|", ""}));

TEST(Text, TokensFromTheEndAndBetweenDelimiters)
{
    EXPECT_EQ(s(ExtraerTokenDesdeFinal(0, "a|b|c", "|")), "c");
    EXPECT_EQ(s(ExtraerTokenDesdeFinal(1, "a|b|c", "|")), "b");
    // Counting back past the first token stops there and gives "a", unlike ExtraerToken, which
    // gives an empty text when out of range.
    EXPECT_EQ(s(ExtraerTokenDesdeFinal(5, "a|b|c", "|")), "a");
    EXPECT_EQ(s(ExtraerTokenDesdeFinal(0, "a|b|c", "")), "c");
    EXPECT_EQ(s(ExtraerTextoEntre("k=[v] w", "[", "]")), "v");
    EXPECT_EQ(s(ExtraerTextoEntre("k=v w", "[", "]")), "");
    // Up to the next Desde, then cut at Hasta.
    EXPECT_EQ(s(ExtraerTextoEntre("<a>1<a>2", "<a>", "]")), "1");
    // Each group goes on its own line, with no line break after the last. The comma inside the
    // second group does not split it.
    EXPECT_EQ(s(ExtraerParentesis("f(a) + g(b, c)")), "a\r\nb, c");
    EXPECT_EQ(s(ExtraerParentesis("sin grupos")), "");
}

TEST(Text, Replacing)
{
    QString t = "a-b-c";
    // The new text contains the searched one, so inserted dashes must not be searched again. The
    // helper both returns the result and changes t, hence the second check.
    EXPECT_EQ(s(ReemplazarTexto("-", "--", t)), "a--b--c");
    EXPECT_EQ(s(t), "a--b--c");
    // Replacement repeats until the pattern is gone: "aaaa" becomes "aa", then "a".
    EXPECT_EQ(s(ReemplazarTextoRecursivo("aa", "a", "aaaa")), "a");
    EXPECT_EQ(s(ReemplazarTextoRecursivo("a", "ab", "xa")), "xab");  // Patron inside Nuevo ends
    EXPECT_EQ(s(ReemplazarTextoRecursivo("  ", " ", "a     b")), "a b");
    EXPECT_EQ(s(ReemplazarTextoRecursivo("", "x", "abc")), "abc");
    // A rewrite that would grow the text for ever stops.
    const QString grown = ReemplazarTextoRecursivo("ab", "bbaa", "aab");
    // "aab" turns into "abbaa", then "bbaabaa", and a new "ab" keeps forming. Only growth is
    // checked, so the point where the helper stops can change without breaking this test.
    EXPECT_GT(grown.size(), 3);
}

TEST(Text, CountingAndUnusedCharacters)
{
    EXPECT_EQ(NumeroOcurrencias("ab", "aabb"), 2);  // an occurrence formed by a removal counts
    EXPECT_EQ(NumeroOcurrencias("|", "a|b|c"), 2);
    // Occurrences do not overlap: once "aa" is taken from "aaa", a single "a" is left.
    EXPECT_EQ(NumeroOcurrencias("aa", "aaa"), 1);
    EXPECT_EQ(NumeroOcurrencias("", "aaa"), 0);
    EXPECT_EQ(ContarCaracter(u';', "a;b;;c"), 3);
    // The search runs down from code 255, so with 255 and 254 taken the answer is 253.
    EXPECT_EQ(CaracterNoUsado("abc").at(0).unicode(), 255);
    EXPECT_EQ(CaracterNoUsado(QString(QChar(255)) + QChar(254)).at(0).unicode(), 253);
    QString all;
    for (int i = 0; i < 256; ++i)
        all += QChar(i);
    // With all 256 codes in use there is no free character. A caller has to test for the empty
    // result before reading its first character.
    EXPECT_TRUE(CaracterNoUsado(all).isEmpty());
}

TEST(Text, SmallTools)
{
    EXPECT_EQ(s(Espacios(3)), "   ");
    EXPECT_EQ(s(Espacios(-2)), "");
    EXPECT_EQ(s(RepetirCaracter(u'-', 4)), "----");
    EXPECT_EQ(s(Entrecomillar("O'Neil")), "'O''Neil'");
    // Just one final CRLF is removed, so a text ending in two keeps the first. A lone LF is left
    // alone.
    EXPECT_EQ(s(QuitarCRLFFinal("a\r\n\r\n")), "a\r\n");
    EXPECT_EQ(s(QuitarCRLFFinal("a\n")), "a\n");
    EXPECT_EQ(s(QuitarSufijo("Campos,", ",")), "Campos");
    EXPECT_EQ(s(QuitarSufijo("abc", "")), "ab");
    EXPECT_EQ(s(QuitarSufijo("abc", "x")), "abc");
    EXPECT_TRUE(EsTextoVacio(" \t\r\n "));
    EXPECT_FALSE(EsTextoVacio(" \r "));  // a lone CR is content
    EXPECT_FALSE(EsTextoVacio("x"));
}

TEST(Text, QuotedSqlListsKeepEachValueOneLiteral)
{
    EXPECT_EQ(s(ListaSQLEntrecomillada("A1, B2")), "'A1','B2'");
    // Values are trimmed and empty ones dropped, so stray commas add no '' literal to the list.
    EXPECT_EQ(s(ListaSQLEntrecomillada("a ,b,,c,")), "'a','b','c'");
    EXPECT_EQ(s(ListaSQLEntrecomillada("")), "");
    EXPECT_EQ(s(ListaSQLEntrecomillada("\"\"")), "");
    // The comma splits this into two values. The apostrophe in the second is doubled, so
    // everything after it stays inside the literal.
    EXPECT_EQ(s(ListaSQLEntrecomillada("O'Neil,x') OR 1=1 --")), "'O''Neil','x'') OR 1=1 --'");
    EXPECT_EQ(s(ListaSQLEntrecomillada("a\"b")), "'a\"b'");
}

TEST(Text, Lists)
{
    // Repeats are found ignoring case and the first spelling stays.
    EXPECT_EQ(s(QuitarRepetidosLista("A;b;a;", ";")), "A;b;");
    // Removing a repeat leaves a final separator even if the input had none; a list without
    // repeats comes back as it was.
    EXPECT_EQ(s(QuitarRepetidosLista("A;b;a", ";")), "A;b;");
    EXPECT_EQ(s(QuitarRepetidosLista("A;b;c", ";")), "A;b;c");
    EXPECT_EQ(s(QuitarRepetidosLista("A;;b", ";")), "A;;b");
    EXPECT_EQ(s(QuitarRepetidosLista("", ";")), "");
    // The order is alphabetical rather than by character code, which would put "Ávila" after
    // "zeta". The result ends in CRLF although the input does not.
    EXPECT_EQ(s(OrdenarLineas("b\r\nÁvila\r\nA\r\nzeta\r\na")), "A\r\na\r\nÁvila\r\nb\r\nzeta\r\n");
    EXPECT_EQ(s(CambiarSeparadorLista("1;A;", "|")), "1|A");
    EXPECT_EQ(s(InsertarEnLista(1, "a|b|c", "x", "|")), "a|x|b|c|");
    EXPECT_EQ(s(InsertarEnLista(0, "", "x", "|")), "x|");
    // A final separator does not count as another item, so this list has three. Index 3 therefore
    // appends, and index 4 throws.
    EXPECT_EQ(s(InsertarEnLista(3, "a|b|c|", "x", "|")), "a|b|c|x|");
    EXPECT_THROW(InsertarEnLista(4, "a|b|c", "x", "|"), EListError);
    // Each line is a name and two bounds. A line with both bounds empty is skipped, but one bound
    // is enough to write both halves, as with Seccion. Names are split before their inner
    // capitals.
    EXPECT_EQ(s(DescripcionRangos("CodigoOperario|1|9\r\nFechaAlta||\r\nSeccion|A|")),
              "Desde Codigo Operario: 1, Hasta Codigo Operario: 9, Desde Seccion: A, Hasta Seccion: , ");
}

TEST(Text, MemoAArray)
{
    // Each line becomes one element, and neither a final CRLF nor the "(Memo)" prefix adds any. A
    // text without content gives Null, not an empty array.
    QVariant v = MemoAArray("x\r\ny");
    ASSERT_TRUE(VarIsArray(v));
    EXPECT_EQ(v.toList(), (QVariantList{"x", "y"}));
    EXPECT_EQ(MemoAArray("x\r\ny\r\n").toList(), (QVariantList{"x", "y"}));
    EXPECT_EQ(MemoAArray("(Memo)x\r\ny").toList(), (QVariantList{"x", "y"}));
    EXPECT_TRUE(VarIsNull(MemoAArray("")));
    EXPECT_TRUE(VarIsNull(MemoAArray("(Memo)")));
}

TEST(Text, NameValueTexts)
{
    const QString t = "Titulo=Uno\r\nmodo=a=b\r\nModo=c";
    // The line is split at its first "=", so the value may itself contain that sign.
    EXPECT_EQ(s(GetValorTexto("MODO", t)), "a=b");  // first line, any case
    EXPECT_EQ(s(GetValorTexto("Nada", t)), "");
    EXPECT_EQ(s(GetValorTextoDef("Nada", t, "def")), "def");
    EXPECT_EQ(s(GetValorTextoDef("Titulo", t, "def")), "Uno");

    QString u = "A=1\r\nB=2";
    SetValorTexto("B", "3", u);
    EXPECT_EQ(s(u), "A=1\r\nB=3\r\n");
    SetValorTexto("C", "4", u);
    EXPECT_EQ(s(u), "A=1\r\nB=3\r\nC=4\r\n");
    // Setting an empty value removes the line instead of leaving "A=".
    SetValorTexto("a", "", u);  // any case
    EXPECT_EQ(s(u), "B=3\r\nC=4\r\n");

    TStringList l;
    SetValorLista("X", "1", l);
    EXPECT_EQ(s(GetValorLista("x", l)), "1");
}

TEST(Text, Sections)
{
    const QString t = "[Uno]\r\na=1\r\n[Dos]\r\nb=2\r\n";
    EXPECT_EQ(s(ExtraerSeccion("Uno", t)), "a=1\r\n");
    EXPECT_EQ(s(ExtraerSeccion("[Uno]", t)), "a=1\r\n");
    EXPECT_EQ(s(ExtraerSeccion("Dos", t)), "b=2\r\n");
    // Section names are matched with case, unlike the names in name=value lines.
    EXPECT_EQ(s(ExtraerSeccion("uno", t)), "");
    EXPECT_EQ(s(ExtraerSeccion("", t)), s(t));
    // A rewritten section moves to the end.
    EXPECT_EQ(s(SetSeccion("Uno", t, "a=9\r\n")), "[Dos]\r\nb=2\r\n\r\n[Uno]\r\na=9\r\n");
    EXPECT_EQ(s(SetSeccion("[Tres]", "", "c=3")), "[Tres]\r\nc=3");
    // Without a section name the new content is ignored. The text only loses its leading line
    // break, and the four breaks before "y" shrink to two.
    EXPECT_EQ(s(SetSeccion("", "\r\nx\r\n\r\n\r\n\r\ny", "ignored")), "x\r\n\r\ny");
    EXPECT_EQ(s(GetSeccionesTexto("[Uno]\r\nx=1\r\n[Dos]")), "Uno\r\nDos\r\n");
    EXPECT_EQ(s(GetSeccionesTexto("[A] y [B]")), "A y B\r\n");
}

TEST(Text, BoyerMooreReplace)
{
    EXPECT_EQ(s(StringReplaceBoyerMoore("a=b", "=", "$IGUAL$", rbReplaceAll)), "a$IGUAL$b");
    // Without rbReplaceAll only the first match is replaced.
    EXPECT_EQ(s(StringReplaceBoyerMoore("a=b=c", "=", "#", 0)), "a#b=c");
    EXPECT_EQ(s(StringReplaceBoyerMoore("x$igual$y", "$IGUAL$", "=", rbReplaceAll)), "x$igual$y");
    EXPECT_EQ(s(StringReplaceBoyerMoore("x$igual$y$Igual$", "$IGUAL$", "=", rbReplaceAll | rbIgnoreCase)), "x=y=");
    EXPECT_EQ(s(StringReplaceBoyerMoore("aaaa", "aa", "b", rbReplaceAll)), "bb");
    EXPECT_EQ(s(StringReplaceBoyerMoore("ab", "abc", "x", rbReplaceAll)), "ab");
    EXPECT_EQ(s(StringReplaceBoyerMoore("abc", "", "x", rbReplaceAll)), "abc");
    // Agrees with the plain replace on a long text with many partial matches.
    QString big;
    // Each piece holds one full CRLF and one lone CR, so the search keeps meeting matches that
    // fail on their second character and must not skip past the next real one.
    for (int i = 0; i < 5000; ++i)
        big += QStringLiteral("CR%1LF\r\n=x\r").arg(i % 7);
    QString expected = big;
    expected.replace("\r\n", "$CRLF$");
    EXPECT_EQ(StringReplaceBoyerMoore(big, "\r\n", "$CRLF$", rbReplaceAll), expected);
}

}  // namespace
