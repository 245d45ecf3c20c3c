/*
 * Renders conversation markdown into HTML and compares the result, mostly character by character,
 * with the expected text, so even a changed space or attribute order fails a test. The fixture
 * points the geocoder at a fake search service, whose rule picks a reply from the address asked
 * for. Tests can then check both the page and the requests that rendering caused. Markers for SQL
 * and maps travel inside the markdown, become buttons and frames, and the template is wrapped
 * around the outcome. The last two tests need no fixture, because they call static functions that
 * turn one string into another.
 */
#include "genew/ai/PaginaIA.h"
#include "tests/genew/ai/ServicioFalso.h"
#include "tests/support/TestSupport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {


// Gives each test a new page object, and so an empty cache of located addresses, together with its
// own search service and request list.
class PaginaIATest : public ::testing::Test {
protected:
    // The rule gives one address that is found and three ways of failing: coordinates out of
    // range, a failed reply and an empty result list.
    void SetUp() override
    {
        // These two addresses are set through static functions rather than on the page object, so
        // they are shared between tests and have to be set before anything is rendered. TearDown
        // clears them again.
        TGeocodificador::SetDireccionBusqueda(busqueda.base());
        TPaginaIA::SetDireccionMapas(QStringLiteral("https://mapas.invalid"));
        // Cuerpo finds the body by the main tag and by the exact closing text of this template, so
        // a change here has to be repeated there.
        pagina.FHTMLTemplate = QStringLiteral("<html><body style=\"font-family:{{MAIN_FONT}}\">{{WARNING_HTML}}\n"
                                              "<main>{{BODY_HTML}}</main></body></html>");
        pagina.FuentePrincipal = QStringLiteral("Segoe UI");
        busqueda.regla = [](const PeticionRecibida& p) {
            // A query string writes a space as a plus, which QUrlQuery leaves as it is. Changing
            // it to %20 first turns "Plaza+Mayor%2C+Madrid" into "Plaza Mayor, Madrid"; without
            // that the comparisons below would not match. A real plus arrives as %2B and is
            // unaffected.
            const QString q = QUrlQuery(QUrl(QString::fromUtf8(p.ruta).replace('+', "%20")).query()).queryItemValue(
                QStringLiteral("q"), QUrl::FullyDecoded);
            // The latitude ends in a spare zero, so the tests can tell the service's text from the
            // formatted 40.4155.
            if (q == QStringLiteral("Plaza Mayor, Madrid"))
                return Contestacion{200, R"([{"lat":"40.41550","lon":"-3.7074","display_name":"x"}])"};
            // The request succeeds, but a latitude of 91 lies beyond the limit of 90, so the reply
            // must count as not found.
            if (q == QStringLiteral("Polo Norte"))
                return Contestacion{200, R"([{"lat":"91","lon":"0"}])"};
            if (q == QStringLiteral("Caída"))
                return Contestacion{503, "{}"};
            // Other addresses get a valid reply without results, which differs from the failed
            // request above.
            return Contestacion{200, "[]"};
        };
    }
    void TearDown() override
    {
        TGeocodificador::SetDireccionBusqueda(QString());
        TPaginaIA::SetDireccionMapas(QString());
    }
    // The page's body, without the template.
    QString Cuerpo(const QString& markdown)
    {
        const QString p = pagina.MarkdownToPage(markdown);
        // The 6 is the length of the opening main tag, and chopped removes as many characters as
        // the closing text has. Both hold only while the page has the template from SetUp, so a
        // test that replaces the template must compare the whole page instead.
        return p.mid(p.indexOf("<main>") + 6).chopped(QStringLiteral("</main></body></html>").size());
    }

    // Members are destroyed in reverse order, so the service declared first outlives the page that
    // sends it requests.
    ServicioFalso busqueda;
    TPaginaIA pagina;
};

// Ends inside the open pre element: an expectation adds the escaped SQL and then closes the pre
// and the div. The id ai-sql-77 appears both as the button's target and as the panel's id, and
// must equal the one in the marker.
const QString kBoton = QStringLiteral(
    "<button type=\"button\" class=\"ai-sql-toggle\" data-target=\"ai-sql-77\" style=\"display:inline-block; "
    "margin-left:8px; vertical-align:middle;\" onclick=\"window.KessarERPGeneciagScripts.toggleSql(this);\">Mostrar "
    "SQL</button><div style=\"display:none; width:100%; box-sizing:border-box; clear:both; padding-top:1em;\"><pre "
    "id=\"ai-sql-77\" style=\"display:none; width:100%; box-sizing:border-box; margin:0; white-space:pre-wrap; "
    "font-family:Consolas, monospace; background:#f7f7f7; border:1px solid #ddd; padding:10px; border-radius:6px;\">");

TEST_F(PaginaIATest, AConversationBecomesItsGoldenPage)
{
    // The underscores and the asterisk would be emphasis in markdown. They have to reach the panel
    // unchanged, while the quotes come out as &#39; and the clauses are laid out on lines of their
    // own.
    const QString sql = QStringLiteral("select * from OPERARIO_X o inner join T_Y t on o.a = t.b where o.c = 'a_*_b'");
    const QString conversacion =
        QStringLiteral("\r\n\r\n---\r\n") + TPaginaIA::QuestionBlock(1, QStringLiteral("¿Cuántos operarios hay?")) +
        QStringLiteral("\r\n\r\nHay **3** operarios.\r\n\r\n<b>Id dataset: @1</b> [[SQLTOGGLE|ai-sql-77|") +
        TPaginaIA::UrlEncode(sql) + QStringLiteral("]]\r\n\r\n---\r\n") +
        TPaginaIA::QuestionBlock(2, QStringLiteral("¿Dónde?")) +
        QStringLiteral("\r\n\r\n| Sede | N |\r\n|---|--:|\r\n| Madrid | 3 |\r\n\r\n[[MAPADDRESS|Plaza Mayor, Madrid]]\r\n");
    // The map's box reaches 0.015 degrees of longitude and 0.01 of latitude to either side of the
    // place. For 40.4155, -3.7074 that gives -3.7224, 40.4055, -3.6924, 40.4255, longitude first,
    // whereas the marker parameter puts latitude first.
    const QString esperado =
        QStringLiteral("<html><body style=\"font-family:Segoe UI\"><div class=\"ai-warning\">Las respuestas generadas por "
                       "la inteligencia artificial generativa pueden contener errores, omisiones o información inexacta. "
                       "Se recomienda revisar y verificar la información antes de utilizarla para la toma de "
                       "decisiones.</div>\n<main><hr>\n"
                       "<h3><div class=\"ai-question\" data-question-id=\"question-1\">¿Cuántos operarios hay?</div></h3>\n"
                       "<p>Hay <strong>3</strong> operarios.</p>\n<p><b>Id dataset: @1</b> ") +
        kBoton +
        QStringLiteral("select *\r\nFROM OPERARIO_X o\r\nINNER JOIN T_Y t\r\n  ON o.a = t.b\r\nWHERE o.c = &#39;a_*_b&#39;"
                       "</pre></div>\n<hr>\n"
                       "<h3><div class=\"ai-question\" data-question-id=\"question-2\">¿Dónde?</div></h3>\n"
                       "<table>\n<thead>\n<tr>\n<th>Sede</th>\n<th align=\"right\">N</th>\n</tr>\n</thead>\n<tbody>\n"
                       "<tr>\n<td>Madrid</td>\n<td align=\"right\">3</td>\n</tr>\n</tbody>\n</table>\n"
                       "<div class=\"ai-map\"><iframe title=\"Plaza Mayor, Madrid\" loading=\"lazy\" "
                       "src=\"https://mapas.invalid/export/embed.html?bbox=-3.7224%2C40.4055%2C-3.6924%2C40.4255"
                       "&amp;layer=mapnik&amp;marker=40.4155%2C-3.7074\"></iframe><a "
                       "href=\"https://mapas.invalid/?mlat=40.4155&amp;mlon=-3.7074#map=16/40.4155/-3.7074\" "
                       "target=\"_blank\" rel=\"noopener\">Abrir en OpenStreetMap</a></div>\n</main></body></html>");
    EXPECT_EQ(s(pagina.MarkdownToPage(conversacion)), s(esperado));

    // Both kinds of SQL marker give the same button and panel.
    const QString bloque = Cuerpo(QStringLiteral("No existen datos.\r\n\r\n[[sqltoggleblock|ai-sql-77|SELECT+1]]"));
    // The marker name is matched in lower case too, and the plus in its text is decoded to a
    // space. Standing on its own line, the button gets no paragraph around it.
    EXPECT_EQ(s(bloque), s(QStringLiteral("<p>No existen datos.</p>\n") + kBoton + QStringLiteral("SELECT 1</pre></div>\n")));
}

TEST_F(PaginaIATest, AddressesAreGeocodedOnceAndBadPlacesLeaveNoTrace)
{
    // The first address has blanks around it and a line to itself; the second sits inside a
    // sentence. Removing the second leaves the blanks on both sides of it, hence the two spaces in
    // "A  B".
    const QString md = QStringLiteral("[[MAPADDRESS|  Plaza Mayor, Madrid ]]\r\n\r\nA [[MAPADDRESS|Nada de nada]] B");
    QString cuerpo = Cuerpo(md);
    EXPECT_TRUE(cuerpo.contains(QStringLiteral("marker=40.4155%2C-3.7074"))) << s(cuerpo);
    EXPECT_TRUE(cuerpo.contains(QStringLiteral("<p>A  B</p>"))) << s(cuerpo);
    EXPECT_FALSE(cuerpo.contains(QStringLiteral("MAPADDRESS"))) << s(cuerpo);
    ASSERT_EQ(busqueda.peticiones.size(), 2);
    const PeticionRecibida& p = busqueda.peticiones.first();
    EXPECT_EQ(p.Linea(), "GET /search?format=jsonv2&limit=1&q=Plaza+Mayor%2C+Madrid");
    EXPECT_EQ(p.cabeceras.value("user-agent"), "KessarERP/27");
    EXPECT_EQ(p.cabeceras.value("accept-language"), "es");
    // The cache key is the trimmed address, and the value is the formatted latitude and longitude
    // joined by a bar.
    EXPECT_EQ(pagina.Geocodificador.FGeocodedLocations.value(QStringLiteral("Plaza Mayor, Madrid")),
              QStringLiteral("40.4155|-3.7074"));

    // Found addresses are not asked again; failed ones are.
    busqueda.peticiones.clear();
    // The same page object renders the text again, so its cache is still filled. A failed search
    // is not stored, which lets a later rendering succeed once the service knows the place.
    Cuerpo(md);
    ASSERT_EQ(busqueda.peticiones.size(), 1);
    EXPECT_TRUE(busqueda.peticiones.first().ruta.endsWith("q=Nada+de+nada"));

    // An impossible latitude, a failed request and a blank address must look alike to the reader:
    // the marker disappears and the sentence around it stays.
    for (const char* malo : {"Polo Norte", "Caída", "   "}) {
        const QString c = Cuerpo(QStringLiteral("x [[MAPADDRESS|%1]] y").arg(QString::fromUtf8(malo)));
        EXPECT_EQ(s(c), "<p>x  y</p>\n") << malo;
    }
    // The one entry is Plaza Mayor; none of the failures above added another.
    EXPECT_EQ(pagina.Geocodificador.FGeocodedLocations.size(), 1);
}

TEST_F(PaginaIATest, MapMarkersNeedValidCoordinatesAndALabel)
{
    // A marker holds latitude, longitude and label. The limits themselves are valid, as -90 and
    // 180 show, a decimal comma is accepted, and an empty label is replaced by "Ubicación". The
    // label ends up in an HTML attribute, so its markup has to be escaped.
    struct Caso {
        const char* marcador;
        const char* contiene;  // empty: the marker is removed
    } casos[] = {
        {"[[MAP|91|3|Lejos]]", ""},
        {"[[MAP|40|181|Lejos]]", ""},
        {"[[MAP|abc|3|x]]", ""},
        {"[[MAP|40,4168|-3,7038|]]", "title=\"Ubicación\" loading=\"lazy\""},
        {"[[map|40,4168|-3,7038| Sol ]]", "marker=40.4168%2C-3.7038\"></iframe>"},
        {"[[MAP|-90|180|<script>x</script>]]", "title=\"&lt;script&gt;x&lt;/script&gt;\""},
    };
    for (const Caso& c : casos) {
        const QString cuerpo = Cuerpo(QStringLiteral("a\r\n\r\n") + QString::fromUtf8(c.marcador) + QStringLiteral("\r\n\r\nb"));
        if (*c.contiene) {
            EXPECT_TRUE(cuerpo.contains(QString::fromUtf8(c.contiene))) << c.marcador << "\n" << s(cuerpo);
        } else {
            // A rejected marker leaves an empty line between the two paragraphs, not an empty
            // paragraph.
            EXPECT_EQ(s(cuerpo), "<p>a</p>\n\n<p>b</p>\n") << c.marcador;
        }
        EXPECT_FALSE(cuerpo.contains(QStringLiteral("<script"))) << c.marcador;
    }
    // Results have at most six decimals without trailing zeros: 40.12345678 becomes 40.123457, and
    // -0.0000001 rounds to 0 without a minus sign. An empty expected text means the input must be
    // refused, as with a letter O in "4O" or two separators in "1,2,3". The bounds must all stay
    // of one type, or the list of tuples no longer compiles.
    for (const auto& [texto, min, max, formateado] :
         {std::tuple{"40,4168", -90, 90, "40.4168"}, std::tuple{" -3.70380 ", -180, 180, "-3.7038"},
          std::tuple{"90", -90, 90, "90"}, std::tuple{"40.12345678", -90, 90, "40.123457"},
          std::tuple{"-0.0000001", -90, 90, "0"}, std::tuple{"91", -90, 90, ""}, std::tuple{"", -90, 90, ""},
          std::tuple{"4O", -90, 90, ""}, std::tuple{"1,2,3", -90, 90, ""}}) {
        QString f;
        // The first character of the expected text is zero just when that text is empty, so this
        // compares the returned success with the table.
        EXPECT_EQ(TPaginaIA::TryFormatCoordinate(QString::fromLatin1(texto), min, max, f), *formateado != 0) << texto;
        if (*formateado) {
            EXPECT_EQ(f, QString::fromLatin1(formateado)) << texto;
        }
    }
}

TEST_F(PaginaIATest, ModelHtmlPassesAnAllowListAndTypedQuestionsAreText)
{
    // A tag outside the list stays visible as text, with its opening bracket escaped, while a
    // permitted tag loses the attributes that are not allowed. Link targets are judged after
    // entities are decoded and regardless of case and leading blanks, so "jav&#x09;ascript:" is
    // recognised. In raw HTML the href is then dropped; in a markdown link it is left empty.
    struct Caso {
        const char* markdown;
        const char* html;
    } casos[] = {
        {"<script>alert(1)</script>", "&lt;script>alert(1)&lt;/script>"},
        {"a <img src=x onerror=alert(1)> b", "<p>a <img src=\"x\"> b</p>\n"},
        {"<a href=\"javascript:alert(1)\" target=\"_blank\">x</a>", "<p><a target=\"_blank\">x</a></p>\n"},
        {"<a href=\"jav&#x09;ascript:alert(1)\">x</a>", "<p><a>x</a></p>\n"},
        {"[x](javascript:alert(1))", "<p><a href=\"\">x</a></p>\n"},
        {"[x](https://servicio.invalid/a?b=1&c=2 \"t\")", "<p><a href=\"https://servicio.invalid/a?b=1&amp;c=2\" title=\"t\">x</a></p>\n"},
        {"<iframe src=\"https://servicio.invalid\"></iframe>", "&lt;iframe src=\"https://servicio.invalid\">&lt;/iframe>"},
        {"x <b style=\"color:red\" onmouseover='y()'>negrita</b> <!-- nota -->", "<p>x <b>negrita</b> </p>\n"},
        {"<div class=\"nota\" data-x=\"1\" ONCLICK=\"y()\">\nhola\n</div>", "<div class=\"nota\" data-x=\"1\">\nhola\n</div>"},
        {"<object data=\"x\"></object>", "<p>&lt;object data=\"x\">&lt;/object></p>"},
        {"<a href=\"jav&Tab;ascript:x\">a</a> <a href=\" JAVASCRIPT:x\">b</a> <a href=\"/ruta?a=1&b=2\">c</a>",
         "<p><a>a</a> <a>b</a> <a href=\"/ruta?a=1&b=2\">c</a></p>"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(s(TPaginaIA::MarkdownToHtml(QString::fromUtf8(c.markdown)).trimmed()), s(QString::fromUtf8(c.html).trimmed()))
            << c.markdown;

    // In a typed question the HTML characters are all escaped, closing brackets and quotes
    // included, but markdown still applies: *hola* becomes emphasised.
    const QString pregunta = QStringLiteral("<img src=x onerror=alert(1)> & \"*hola*\"");
    const QString cuerpo = Cuerpo(TPaginaIA::QuestionBlock(3, pregunta));
    EXPECT_EQ(s(cuerpo), "<h3><div class=\"ai-question\" data-question-id=\"question-3\">&lt;img src=x "
                         "onerror=alert(1)&gt; &amp; &quot;<em>hola</em>&quot;</div></h3>\n");
}

TEST_F(PaginaIATest, TheTemplateAndTheTokenPageOfTwoConversations)
{
    // Level two headings become level three in both the template and the body. The font
    // placeholder sits in the body here, so it must be filled in after the body has been inserted.
    // The false argument leaves the warning empty.
    pagina.FHTMLTemplate = QStringLiteral("[{{WARNING_HTML}}]<h2>{{BODY_HTML}}</h2>");
    EXPECT_EQ(pagina.ApplyTemplate(QStringLiteral("<h2>t</h2> {{MAIN_FONT}}"), false),
              QStringLiteral("[]<h3><h3>t</h3> Segoe UI</h3>"));

    pagina.FHTMLTemplate = QStringLiteral("{{WARNING_HTML}}{{BODY_HTML}}");
    // A row holds conversation, question, input tokens and output tokens. The rows of conversation
    // 1 are deliberately split by one of conversation 2, so the page has to group them.
    const QList<TTokenUsage> filas = {{1, QStringLiteral("¿Ventas\nde <b>2025</b>?"), 100, 20},
                                      {2, QStringLiteral("@1 por mes"), 7, 3},
                                      {1, QStringLiteral("otra"), 1, 2}};
    // Three conversations are requested but the third has no rows; it still gets its table, with a
    // total of zero. The template has a place for the warning, yet the expected page starts at its
    // heading, so this page carries none.
    const QString p = pagina.RenderTokenUsage(filas, 3);
    const QString col = QStringLiteral("<colgroup><col style=\"width:64%\"><col style=\"width:12%\"><col "
                                       "style=\"width:12%\"><col style=\"width:12%\"></colgroup>");
    auto cab = [](const char* primera) {
        return QStringLiteral("<thead><tr><th>%1</th><th style=\"text-align:right\">Entrada</th><th "
                              "style=\"text-align:right\">Salida</th><th style=\"text-align:right\">Total</th></tr></thead>")
            .arg(QString::fromUtf8(primera));
    };
    auto d = [](const QString& t) { return QStringLiteral("<td style=\"text-align:right\">%1</td>").arg(t); };
    auto total = [&](int e, int sa) {
        return QStringLiteral("<tr><td><b>Total</b></td>") + d(QStringLiteral("<b>%1</b>").arg(e)) +
               d(QStringLiteral("<b>%1</b>").arg(sa)) + d(QStringLiteral("<b>%1</b>").arg(e + sa)) + QStringLiteral("</tr>");
    };
    // The summary adds up the rows of all conversations: 100 + 7 + 1 = 108 in, 20 + 3 + 2 = 25
    // out, 133 together. Conversation 1 alone gives 101 and 22. A line break in a question becomes
    // a br, and its tags are escaped.
    const QString esperado =
        QStringLiteral("<h3 style=\"color:#5B9BD5\">Coste de las preguntas de la sesión actual (en tokens)</h3>"
                       "<h3>Resumen de todas las conversaciones de la sesión</h3><table>") +
        col + cab("Alcance") + QStringLiteral("<tbody><tr><td><b>Todas las conversaciones</b></td>") +
        d(QStringLiteral("<b style=\"color:#c62828\">108</b>")) + d(QStringLiteral("<b style=\"color:#c62828\">25</b>")) +
        d(QStringLiteral("<b style=\"color:#c62828\">133</b>")) + QStringLiteral("</tr></tbody></table><hr>") +
        QStringLiteral("<h3><span style=\"margin-right:4px\">Conversación N.</span>1</h3><table>") + col + cab("Pregunta") +
        QStringLiteral("<tbody><tr><td>¿Ventas<br>de &lt;b&gt;2025&lt;/b&gt;?</td>") + d("100") + d("20") + d("120") +
        QStringLiteral("</tr><tr><td>otra</td>") + d("1") + d("2") + d("3") + QStringLiteral("</tr>") + total(101, 22) +
        QStringLiteral("</tbody></table>") +
        QStringLiteral("<h3><span style=\"margin-right:4px\">Conversación N.</span>2</h3><table>") + col + cab("Pregunta") +
        QStringLiteral("<tbody><tr><td>@1 por mes</td>") + d("7") + d("3") + d("10") + QStringLiteral("</tr>") + total(7, 3) +
        QStringLiteral("</tbody></table>") +
        QStringLiteral("<h3><span style=\"margin-right:4px\">Conversación N.</span>3</h3><table>") + col + cab("Pregunta") +
        QStringLiteral("<tbody>") + total(0, 0) + QStringLiteral("</tbody></table>");
    EXPECT_EQ(s(p), s(esperado));
}

TEST(PaginaIATexto, DeletingAQuestionCutsFromItsSeparatorToTheNextQuestion)
{
    auto pregunta = [](int n, const char* respuesta) {
        return QStringLiteral("\r\n\r\n---\r\n") + TPaginaIA::QuestionBlock(n, QStringLiteral("P%1").arg(n)) +
               QStringLiteral("\r\n\r\n") + QString::fromUtf8(respuesta);
    };
    // Question 10 comes first and has a separator inside its own answer, so deleting question 1
    // must start at the nearest separator before it and not at an earlier one. The cut ends at the
    // next question's div, which is why the expected text skips the four characters "### " of
    // question 2. The line breaks ahead of the removed separator remain.
    const QString conversacion = pregunta(10, "diez\r\n\r\n---\r\nfin de diez") + pregunta(1, "uno") + pregunta(2, "dos");
    EXPECT_EQ(s(TPaginaIA::DeleteQuestion(conversacion, QStringLiteral("question-2"))),
              s(pregunta(10, "diez\r\n\r\n---\r\nfin de diez") + pregunta(1, "uno") + QStringLiteral("\r\n\r\n")));
    // "question-1" is not the start of "question-10".
    EXPECT_EQ(s(TPaginaIA::DeleteQuestion(conversacion, QStringLiteral("question-1"))),
              s(pregunta(10, "diez\r\n\r\n---\r\nfin de diez") + QStringLiteral("\r\n\r\n") +
                TPaginaIA::QuestionBlock(2, QStringLiteral("P2")).mid(4) + QStringLiteral("\r\n\r\ndos")));
    // An id that is not in the conversation leaves the text unchanged.
    EXPECT_EQ(TPaginaIA::DeleteQuestion(conversacion, QStringLiteral("question-3")), conversacion);
    // Without a separator the cut starts at the block itself.
    EXPECT_EQ(TPaginaIA::DeleteQuestion(TPaginaIA::QuestionBlock(1, QStringLiteral("x")), QStringLiteral("question-1")),
              QStringLiteral("### "));
}

TEST(PaginaIATexto, SqlLayoutEncodingAndLineBreaks)
{
    // Clause words are put in capitals on new lines, with ON, AND and OR indented by two spaces,
    // but the word select keeps its case. Runs of blanks shrink to one and ins tags vanish. The
    // apostrophe in the line comment must not open a text value, and the FROM after it must stay
    // on the next line or it would become part of the comment.
    for (const auto& [sql, formateado] : {
             std::pair{"select a from b inner join c on x = y and z = 1",
                       "select a\r\nFROM b\r\nINNER JOIN c\r\n  ON x = y\r\n  AND z = 1"},
             std::pair{"SELECT a FROM (select b from c) t left  join d ON 1=1 join e on 2 = 2 or 3 = 3 group by a having "
                       "count(*) > 1 order by a",
                       "SELECT a\r\nFROM (select b\r\nFROM c) t\r\nLEFT JOIN d\r\n  ON 1=1\r\nJOIN e\r\n  ON 2 = 2\r\n  OR 3 = "
                       "3\r\nGROUP BY a\r\nHAVING count(*) > 1\r\nORDER BY a"},
             std::pair{"  <ins>SELECT</ins>\r\n  x\tFROM <INS class='a'>t</ins>  ", "SELECT x\r\nFROM t"},
             // values, names and comments stay as written; a line comment keeps its line's end
             std::pair{"SELECT [a  and b] FROM t WHERE n = 'x  or\r\nfrom y' /* on  where */ AND  m = \"on  c\"",
                       "SELECT [a  and b]\r\nFROM t\r\nWHERE n = 'x  or\r\nfrom y' /* on  where */\r\n  AND m = \"on  c\""},
             std::pair{"SELECT a -- it's a\r\n  FROM t", "SELECT a -- it's a\r\nFROM t"},
         })
        EXPECT_EQ(s(TPaginaIA::FormatSqlText(QString::fromUtf8(sql))), formateado);

    const QString sql = QStringLiteral("SELECT * FROM T_1 WHERE a='ñ' AND b<>2 -- ~");
    const QString codificado = TPaginaIA::UrlEncode(sql);
    // Letters outside ASCII are encoded by their UTF-8 bytes, so ñ gives %C3%B1, while the
    // asterisk, underscore, apostrophe and hyphen stay as they are. The replace affects just the
    // one blank written before %7E.
    EXPECT_EQ(codificado, QStringLiteral("SELECT+*+FROM+T_1+WHERE+a%3D'%C3%B1'+AND+b%3C%3E2+-- %7E").replace(' ', '+'));
    EXPECT_EQ(TPaginaIA::UrlDecode(codificado), sql);
    // A lone CR or LF becomes a CRLF pair, and a pair already present is not doubled.
    EXPECT_EQ(TPaginaIA::NormalizeLineBreaks(QStringLiteral("a\r\nb\rc\nd\r\n")), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
}

}  // namespace
