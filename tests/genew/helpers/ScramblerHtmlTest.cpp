/*
 * Checks two unrelated text conversions: a reversible scrambling of short texts into digits, and
 * the reduction of HTML to plain text. Scrambling is tested in both directions, HTML in one, and
 * no state passes between the tests.
 */
#include "genew/helpers/Html.h"
#include "genew/helpers/Enmascarado.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


TEST(Scrambler, DecimalFormRoundTrips)
{
    EXPECT_EQ(s(EncriptarTextoQZL("abc")), "013013014");
    EXPECT_EQ(s(DesencriptarTextoQZL("013013014")), "abc");
    EXPECT_EQ(s(EncriptarTextoQZL("")), "");
    EXPECT_EQ(s(DesencriptarTextoQZL("")), "");
    EXPECT_EQ(s(DesencriptarTextoQZL("01301301")), "ab");  // a left-over is ignored
    // Seven characters: the first and the seventh use the same key letter.
    const QString seven = EncriptarTextoQZL("aaaaaaa");
    // Each character takes three digits, so the seventh group starts at position 18.
    EXPECT_EQ(seven.mid(0, 3), seven.mid(18, 3));
    for (const QString& t : {QStringLiteral("Contraseña 2024!"), QStringLiteral("sa"), QStringLiteral("ÁÉÍÓÚ ñ")})
        EXPECT_EQ(DesencriptarTextoQZL(EncriptarTextoQZL(t)), t);
    // The same values 13, 13 and 14, written as two hexadecimal digits each.
    EXPECT_EQ(s(EncriptarTextoQZL("abc", "HEX")), "0D0D0E");
    // A character whose code exceeds 999 once combined does not come back.
    const QChar far(0x4E2D);
    EXPECT_NE(DesencriptarTextoQZL(EncriptarTextoQZL(QString(far))), QString(far));
}

TEST(HtmlToText, BreaksTagsAndEntities)
{
    EXPECT_EQ(s(HtmlToText("<p>Hola<br>mundo</p>")), "Hola\r\nmundo");
    EXPECT_EQ(s(HtmlToText("a<p>b</p>c")), "abc");
    // Text that only becomes a tag once its entities are decoded must survive.
    EXPECT_EQ(s(HtmlToText("&lt;x&gt;")), "<x>");
    EXPECT_EQ(s(HtmlToText("x<script type='t'>var a = '<b>';</script>y<STYLE>p{}</STYLE>z")), "xyz");
    EXPECT_EQ(s(HtmlToText("  Jos&eacute;&nbsp;&amp;&#160;Mar&#xED;a  ")), "José & María");
    EXPECT_EQ(s(HtmlToText("uno<br/>\r\n \t \r\n<br />dos<hr>tres")), "uno\r\n\r\ndos\r\ntres");
    // Four breaks in a row shrink to two, leaving at most one blank line here.
    EXPECT_EQ(s(HtmlToText("a<br><br><br><br>b")), "a\r\n\r\nb");
    EXPECT_EQ(s(HtmlToText("<a href=\"x\">enlace</a>   y\ttab")), "enlace y tab");
    // Entities that cannot be decoded stay as written.
    EXPECT_EQ(s(HtmlToText("&unknown; &#0;")), "&unknown; &#0;");
}

}  // namespace
