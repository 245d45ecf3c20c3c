#include "genew/ai/PaginaIA.h"

#include "genew/ai/DireccionServicio.h"
#include "platform/core/Exceptions.h"
#include "platform/db/SqlSpans.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <md4c.h>

#include <cmath>
#include <memory>

namespace {

// Both addresses are kept without a trailing slash, since the code that uses them appends paths
// beginning with "/". While g_busqueda is empty, no search request is sent.
QString g_busqueda;
QString g_mapas;
// In milliseconds; 0 means that GeocodeAddress uses its own limit of 15000.
int g_esperaBusqueda = 0;

const QString kCrLf = QStringLiteral("\r\n");

// --- Markdown to HTML on md4c's parser ------------------------------------

// Raw HTML of the text (the model's answers, the window's blocks) passes an
// allow-list: known harmless tags with harmless attributes are rebuilt;
// anything else is shown as text, so no script, event handler, frame or
// javascript: address reaches the page.
const QSet<QString>& EtiquetasAdmitidas()
{
    // Names are in lower case because EtiquetaLimpia lowers a tag's name before asking. iframe,
    // button, script and style are not here, so the buttons and frames of the markers are written
    // after the sanitizing step.
    static const QSet<QString> e = {
        "div", "span", "p", "br", "b", "strong", "i", "em", "u", "s", "del", "ins", "code", "pre", "h1", "h2",
        "h3", "h4", "h5", "h6", "ul", "ol", "li", "table", "thead", "tbody", "tfoot", "tr", "th", "td", "caption",
        "blockquote", "hr", "sub", "sup", "a", "img", "details", "summary", "mark", "small", "dl", "dt", "dd", "kbd"};
    return e;
}

QString Desescapar(QString t)
{
    // "&amp;" has to be decoded last. Decoded first, "&amp;lt;" would become "&lt;" and then "<",
    // which is one level too many.
    t.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&#39;"), QLatin1String("'"));
    return t.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

bool DireccionSegura(const QString& valor)
{
    // The entities are decoded before the test, so that the scheme is judged as a browser would
    // read it and not as it was typed.
    const QString v = Desescapar(valor).trimmed();
    // A browser decodes what is left of entities and drops control
    // characters, so "jav&Tab;ascript:" would still run: refuse both.
    static const QRegularExpression entidad(QStringLiteral("&[A-Za-z0-9#]+;"));
    for (const QChar c : v)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    if (entidad.match(v).hasMatch())
        return false;
    static const QRegularExpression esquema(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = esquema.match(v);
    if (!m.hasMatch()) {
        // Relative: no colon before the path, query or fragment.
        static const QRegularExpression corte(QStringLiteral("[/?#]"));
        const qsizetype fin = v.indexOf(corte);
        // Without a scheme the address must be relative. "ruta/a:b" is accepted because its colon
        // comes after the first "/", while "1x:y" is refused because its colon comes before any
        // path, query or fragment.
        return !v.left(fin < 0 ? v.size() : fin).contains(QLatin1Char(':'));
    }
    const QString e = m.captured(1).toLower();
    // Any other scheme is refused, among them javascript and data.
    return e == QLatin1String("http") || e == QLatin1String("https") || e == QLatin1String("mailto");
}

bool AtributoAdmitido(const QString& etiqueta, const QString& nombre)
{
    // data-* attributes are needed by the question blocks, which carry their id in
    // data-question-id. style and the on* handlers match nothing in this function and are dropped.
    static const QRegularExpression datos(QStringLiteral("^data-[a-z0-9-]+$"));
    if (nombre == QLatin1String("class") || nombre == QLatin1String("id") || nombre == QLatin1String("title") ||
        nombre == QLatin1String("colspan") || nombre == QLatin1String("rowspan") || nombre == QLatin1String("align") ||
        datos.match(nombre).hasMatch())
        return true;
    if (etiqueta == QLatin1String("a"))
        return nombre == QLatin1String("href") || nombre == QLatin1String("target") || nombre == QLatin1String("rel");
    if (etiqueta == QLatin1String("img"))
        return nombre == QLatin1String("src") || nombre == QLatin1String("alt") || nombre == QLatin1String("width") ||
               nombre == QLatin1String("height");
    return false;
}

// One tag at html[i] ('<'): the rebuilt tag, or empty when it is not one
// of the allowed; fin is set past the tag.
QString EtiquetaLimpia(const QString& html, qsizetype i, qsizetype& fin)
{
    // \G ties the match to position i, so a tag further on is not taken for this one. Quoted
    // values may hold ">" without ending the tag. A "<" that does not open a complete tag fails to
    // match and ends up as text.
    static const QRegularExpression etiqueta(
        QStringLiteral("\\G<(/?)([A-Za-z][A-Za-z0-9]*)((?:\\s+[A-Za-z_:][A-Za-z0-9_.:-]*(?:\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|[^\\s\"'=<>`]+))?)*)\\s*(/?)>"));
    static const QRegularExpression atributo(
        QStringLiteral("([A-Za-z_:][A-Za-z0-9_.:-]*)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+)))?"));
    const QRegularExpressionMatch m = etiqueta.match(html, i);
    if (!m.hasMatch())
        return {};
    // Set even for a tag that is then refused, so the caller may use fin only when the returned
    // text is not empty.
    fin = m.capturedEnd();
    const QString nombre = m.captured(2).toLower();
    if (!EtiquetasAdmitidas().contains(nombre))
        return {};
    // A closing tag is rebuilt from its name alone, and whatever else it held is dropped.
    if (!m.captured(1).isEmpty())
        return QStringLiteral("</") + nombre + QLatin1Char('>');
    QString salida = QLatin1Char('<') + nombre;
    auto it = atributo.globalMatch(m.captured(3));
    while (it.hasNext()) {
        const QRegularExpressionMatch a = it.next();
        const QString n = a.captured(1).toLower();
        if (!AtributoAdmitido(nombre, n))
            continue;
        // A group that took no part in the match is null, while an empty one is not, so alt=""
        // stops at the double-quoted group. An attribute without a value leaves all three null and
        // is written as name="".
        QString v = a.captured(2).isNull() ? (a.captured(3).isNull() ? a.captured(4) : a.captured(3)) : a.captured(2);
        // A refused address removes the attribute and keeps the tag: <a href="javascript:x">
        // becomes <a>, and the link's text still shows.
        if ((n == QLatin1String("href") || n == QLatin1String("src")) && !DireccionSegura(v))
            continue;
        // A value that came in single quotes may hold a double quote, which would end the rebuilt
        // attribute early. "&" is left alone because the value may already hold entities, and
        // encoding it would change them.
        v.replace(QLatin1Char('"'), QLatin1String("&quot;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
        v.replace(QLatin1Char('>'), QLatin1String("&gt;"));
        salida += QLatin1Char(' ') + n + QStringLiteral("=\"") + v + QLatin1Char('"');
    }
    return salida + (m.captured(4).isEmpty() ? QStringLiteral(">") : QStringLiteral(" />"));
}

// The state that md4c hands back to each callback through its user pointer. The callbacks append
// to salida in document order, so opening and closing tags nest as the parser reports them.
struct Renderizador {
    QString salida;
    int enImagen = 0;  // inside an image: text goes into its alt

    void Texto(const QString& t)
    {
        salida.reserve(salida.size() + t.size());
        for (const QChar c : t) {
            switch (c.unicode()) {
            case '&': salida += QLatin1String("&amp;"); break;
            case '<': salida += QLatin1String("&lt;"); break;
            case '>': salida += QLatin1String("&gt;"); break;
            case '"': salida += QLatin1String("&quot;"); break;
            default: salida += c;
            }
        }
    }
    void Atributo(const MD_ATTRIBUTE& a, bool url)
    {
        QString v;
        // md4c gives one more offset than types, and the last offset equals the size. That ends
        // the loop and makes substr_offsets[i + 1] valid for each piece.
        for (unsigned i = 0; a.substr_offsets[i] < a.size; ++i) {
            const QString parte =
                QString::fromUtf8(a.text + a.substr_offsets[i], a.substr_offsets[i + 1] - a.substr_offsets[i]);
            // "&amp;" is decoded because Texto encodes it again below. Other entities stay as
            // written, so an address holding "&colon;" still shows it to DireccionSegura, which
            // refuses it.
            if (a.substr_types[i] == MD_TEXT_ENTITY)
                v += parte == QLatin1String("&amp;") ? QStringLiteral("&") : parte;
            else
                v += parte;
        }
        // The address is tested once it is whole, since its scheme may be spread over several
        // pieces. A refused address leaves an empty attribute, because the caller has already
        // written the opening quote.
        if (url && !DireccionSegura(v))
            v.clear();
        Texto(v);
    }
};

// Writes the opening tag of a block. Returning 0 tells md4c to go on; another value would stop the
// parse. A block with an opening tag here needs its closing tag in SalirBloque.
int EntrarBloque(MD_BLOCKTYPE tipo, void* detalle, void* usuario)
{
    auto& r = *static_cast<Renderizador*>(usuario);
    switch (tipo) {
    case MD_BLOCK_DOC: break;
    case MD_BLOCK_QUOTE: r.salida += QLatin1String("<blockquote>\n"); break;
    case MD_BLOCK_UL: r.salida += QLatin1String("<ul>\n"); break;
    case MD_BLOCK_OL: {
        const unsigned inicio = static_cast<MD_BLOCK_OL_DETAIL*>(detalle)->start;
        // A list that begins at 1 needs no start attribute; one that begins at 4 is written as <ol
        // start="4">.
        r.salida += inicio == 1 ? QStringLiteral("<ol>\n") : QStringLiteral("<ol start=\"%1\">\n").arg(inicio);
        break;
    }
    case MD_BLOCK_LI: r.salida += QLatin1String("<li>"); break;
    case MD_BLOCK_HR: r.salida += QLatin1String("<hr>\n"); break;
    case MD_BLOCK_H: r.salida += QStringLiteral("<h%1>").arg(static_cast<MD_BLOCK_H_DETAIL*>(detalle)->level); break;
    case MD_BLOCK_CODE: {
        const auto* d = static_cast<MD_BLOCK_CODE_DETAIL*>(detalle);
        r.salida += QLatin1String("<pre><code");
        // lang is the language word after a code fence. It is empty for indented code and for a
        // fence without one, and then no class is written.
        if (d->lang.text && d->lang.size) {
            r.salida += QLatin1String(" class=\"language-");
            r.Atributo(d->lang, false);
            r.salida += QLatin1Char('"');
        }
        r.salida += QLatin1Char('>');
        break;
    }
    // The content of raw HTML blocks arrives through the text callback as MD_TEXT_HTML, so no tag
    // of their own is written here or in SalirBloque.
    case MD_BLOCK_HTML: break;
    case MD_BLOCK_P: r.salida += QLatin1String("<p>"); break;
    case MD_BLOCK_TABLE: r.salida += QLatin1String("<table>\n"); break;
    case MD_BLOCK_THEAD: r.salida += QLatin1String("<thead>\n"); break;
    case MD_BLOCK_TBODY: r.salida += QLatin1String("<tbody>\n"); break;
    case MD_BLOCK_TR: r.salida += QLatin1String("<tr>\n"); break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: {
        const char* celda = tipo == MD_BLOCK_TH ? "th" : "td";
        switch (static_cast<MD_BLOCK_TD_DETAIL*>(detalle)->align) {
        case MD_ALIGN_LEFT: r.salida += QStringLiteral("<%1 align=\"left\">").arg(QLatin1String(celda)); break;
        case MD_ALIGN_CENTER: r.salida += QStringLiteral("<%1 align=\"center\">").arg(QLatin1String(celda)); break;
        case MD_ALIGN_RIGHT: r.salida += QStringLiteral("<%1 align=\"right\">").arg(QLatin1String(celda)); break;
        default: r.salida += QStringLiteral("<%1>").arg(QLatin1String(celda));
        }
        break;
    }
    }
    return 0;
}

int SalirBloque(MD_BLOCKTYPE tipo, void* detalle, void* usuario)
{
    auto& r = *static_cast<Renderizador*>(usuario);
    switch (tipo) {
    case MD_BLOCK_DOC: break;
    case MD_BLOCK_QUOTE: r.salida += QLatin1String("</blockquote>\n"); break;
    case MD_BLOCK_UL: r.salida += QLatin1String("</ul>\n"); break;
    case MD_BLOCK_OL: r.salida += QLatin1String("</ol>\n"); break;
    case MD_BLOCK_LI: r.salida += QLatin1String("</li>\n"); break;
    case MD_BLOCK_HR: break;
    case MD_BLOCK_H: r.salida += QStringLiteral("</h%1>\n").arg(static_cast<MD_BLOCK_H_DETAIL*>(detalle)->level); break;
    case MD_BLOCK_CODE: r.salida += QLatin1String("</code></pre>\n"); break;
    case MD_BLOCK_HTML: break;
    case MD_BLOCK_P: r.salida += QLatin1String("</p>\n"); break;
    case MD_BLOCK_TABLE: r.salida += QLatin1String("</table>\n"); break;
    case MD_BLOCK_THEAD: r.salida += QLatin1String("</thead>\n"); break;
    case MD_BLOCK_TBODY: r.salida += QLatin1String("</tbody>\n"); break;
    case MD_BLOCK_TR: r.salida += QLatin1String("</tr>\n"); break;
    case MD_BLOCK_TH: r.salida += QLatin1String("</th>\n"); break;
    case MD_BLOCK_TD: r.salida += QLatin1String("</td>\n"); break;
    }
    return 0;
}

int EntrarTramo(MD_SPANTYPE tipo, void* detalle, void* usuario)
{
    auto& r = *static_cast<Renderizador*>(usuario);
    // Between the two image callbacks the output is inside the quotes of the alt attribute, where
    // a tag would break the markup. Other spans are skipped and leave only their text, and nested
    // images are counted so that the outermost one closes the attribute.
    if (r.enImagen) {
        if (tipo == MD_SPAN_IMG)
            ++r.enImagen;
        return 0;
    }
    switch (tipo) {
    case MD_SPAN_EM: r.salida += QLatin1String("<em>"); break;
    case MD_SPAN_STRONG: r.salida += QLatin1String("<strong>"); break;
    case MD_SPAN_A: {
        const auto* d = static_cast<MD_SPAN_A_DETAIL*>(detalle);
        r.salida += QLatin1String("<a href=\"");
        r.Atributo(d->href, true);
        r.salida += QLatin1Char('"');
        if (d->title.text && d->title.size) {
            r.salida += QLatin1String(" title=\"");
            r.Atributo(d->title, false);
            r.salida += QLatin1Char('"');
        }
        r.salida += QLatin1Char('>');
        break;
    }
    case MD_SPAN_IMG: {
        const auto* d = static_cast<MD_SPAN_IMG_DETAIL*>(detalle);
        r.salida += QLatin1String("<img src=\"");
        r.Atributo(d->src, true);
        r.salida += QLatin1String("\" alt=\"");
        // The img tag is left open inside alt="; SalirTramo closes it when enImagen comes back to
        // 0.
        r.enImagen = 1;
        break;
    }
    case MD_SPAN_CODE: r.salida += QLatin1String("<code>"); break;
    case MD_SPAN_DEL: r.salida += QLatin1String("<del>"); break;
    default: break;
    }
    return 0;
}

int SalirTramo(MD_SPANTYPE tipo, void*, void* usuario)
{
    auto& r = *static_cast<Renderizador*>(usuario);
    if (r.enImagen) {
        // The decrement runs only for images, so leaving an emphasis within the alt text does not
        // end the image.
        if (tipo == MD_SPAN_IMG && --r.enImagen == 0)
            r.salida += QLatin1String("\">");
        return 0;
    }
    switch (tipo) {
    case MD_SPAN_EM: r.salida += QLatin1String("</em>"); break;
    case MD_SPAN_STRONG: r.salida += QLatin1String("</strong>"); break;
    case MD_SPAN_A: r.salida += QLatin1String("</a>"); break;
    case MD_SPAN_CODE: r.salida += QLatin1String("</code>"); break;
    case MD_SPAN_DEL: r.salida += QLatin1String("</del>"); break;
    default: break;
    }
    return 0;
}

// Writes the text between tags according to its kind. Ordinary text, code included, falls to the
// default case and is escaped. Line breaks become blanks inside an image because they land in its
// alt attribute.
int Texto(MD_TEXTTYPE tipo, const MD_CHAR* texto, MD_SIZE largo, void* usuario)
{
    auto& r = *static_cast<Renderizador*>(usuario);
    const QString t = QString::fromUtf8(texto, largo);
    switch (tipo) {
    // A NUL character is shown as U+FFFD, the Unicode replacement character.
    case MD_TEXT_NULLCHAR: r.salida += QChar(0xFFFD); break;
    case MD_TEXT_BR: r.salida += r.enImagen ? QStringLiteral(" ") : QStringLiteral("<br>\n"); break;
    case MD_TEXT_SOFTBR: r.salida += r.enImagen ? QStringLiteral(" ") : QStringLiteral("\n"); break;
    case MD_TEXT_ENTITY: r.salida += t; break;  // the parser checked its form
    // Raw HTML inside an image is dropped, since its quotes and brackets would end the alt
    // attribute. Elsewhere it passes the allow-list before it reaches the page.
    case MD_TEXT_HTML: r.salida += r.enImagen ? QString() : TPaginaIA::SanitizeHtml(t); break;
    default: r.Texto(t);
    }
    return 0;
}

// --- the markers ----------------------------------------------------------

// A marker's text, taken out before the Markdown conversion (its encoded SQL
// holds "*" and "_") and put back after it; the private-use characters of
// the stand-in do not occur in a conversation.
const QRegularExpression& Marcador()
{
    // The content of a marker may not hold "]", so the match ends at the first closing brackets. A
    // name added here also needs a step in MarkdownToPage that expands it.
    static const QRegularExpression m(QStringLiteral("\\[\\[(?:SQLTOGGLEBLOCK|SQLTOGGLE|MAPADDRESS|MAP)\\|[^\\]]*\\]\\]"),
                                      QRegularExpression::CaseInsensitiveOption);
    return m;
}

// Replaces every match of the expression by what the function makes of it,
// in one pass over the text.
template <typename F>
QString Sustituir(const QString& texto, const QRegularExpression& re, F&& hacer)
{
    // What hacer returns is not searched again, so a replacement that looks like a match is left
    // as it is.
    QString salida;
    salida.reserve(texto.size());
    qsizetype desde = 0;
    auto it = re.globalMatch(texto);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        salida += QStringView(texto).mid(desde, m.capturedStart() - desde);
        salida += hacer(m);
        desde = m.capturedEnd();
    }
    salida += QStringView(texto).mid(desde);
    return salida;
}

QString Coordenada(double v)
{
    // Six decimals without trailing zeros: 40.416800 gives "40.4168" and 10.000000 gives "10". The
    // loop stops at the point, so the zeros of a whole part such as 100 are kept. A tiny negative
    // number would round to "-0" and is written "0".
    QString t = QString::number(v, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

}  // namespace

// --- settings -------------------------------------------------------------------

void TGeocodificador::SetDireccionBusqueda(const QString& Direccion)
{
    QString d = Direccion.trimmed();
    while (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    // An empty address is allowed and switches the search off. The exception is thrown before the
    // assignment, so a refused address leaves the earlier one in use.
    if (!d.isEmpty() && !DireccionServicioAceptada(d))
        throw Exception(QStringLiteral("La dirección del servicio de mapas debe ser HTTPS: %1").arg(d));
    g_busqueda = d;
}

QString TGeocodificador::DireccionBusqueda() { return g_busqueda; }

// A negative wait counts as 0, which stands for the default limit.
void TGeocodificador::SetEsperaMaxima(int Milisegundos) { g_esperaBusqueda = qMax(0, Milisegundos); }

void TPaginaIA::SetDireccionMapas(const QString& Direccion)
{
    QString d = Direccion.trimmed();
    while (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    // Same rules as for the search address: empty is allowed, and a refused address changes
    // nothing.
    if (!d.isEmpty() && !DireccionServicioAceptada(d))
        throw Exception(QStringLiteral("La dirección del servicio de mapas debe ser HTTPS: %1").arg(d));
    g_mapas = d;
}

QString TPaginaIA::DireccionMapas() { return g_mapas; }

// --- geocoding ------------------------------------------------------------------

bool TGeocodificador::GeocodeAddress(const QString& Address, QString& Latitude, QString& Longitude)
{
    const QString direccion = Address.trimmed();
    if (direccion.isEmpty())
        return false;
    // Addresses already found are answered from memory under their trimmed text, even when no
    // service address is set. Failures are not stored, so the same address is asked again next
    // time.
    const auto guardada = FGeocodedLocations.constFind(direccion);
    if (guardada != FGeocodedLocations.constEnd()) {
        Latitude = guardada->section(QLatin1Char('|'), 0, 0);
        Longitude = guardada->section(QLatin1Char('|'), 1);
        return true;
    }
    if (g_busqueda.isEmpty())
        return false;
    QNetworkAccessManager red;
    QNetworkRequest req(QUrl(g_busqueda + QStringLiteral("/search?format=jsonv2&limit=1&q=") + TPaginaIA::UrlEncode(direccion)));
    req.setRawHeader("User-Agent", "KessarERP/27");
    req.setRawHeader("Accept-Language", "es");
    // Declared after the manager, so the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> r(red.get(req));
    // A local event loop makes the request look synchronous. Other events of this thread are still
    // delivered while it waits, so code that calls this must allow for them.
    QEventLoop bucle;
    QTimer reloj;
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, &bucle, &QEventLoop::quit);
    QObject::connect(r.get(), &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    // The setting can shorten the wait but not lengthen it: 5000 gives 5000, while 20000 and 0
    // both give 15000.
    reloj.start(g_esperaBusqueda > 0 ? qMin(g_esperaBusqueda, 15000) : 15000);
    // If the reply had already finished, its signal would not come again and the loop would run
    // until the timer fired.
    if (!r->isFinished())
        bucle.exec();
    // Still unfinished here means that the timer ended the loop, so the request is given up.
    if (!r->isFinished()) {
        r->abort();
        return false;
    }
    if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(r->readAll());
    if (!doc.isArray() || doc.array().isEmpty() || !doc.array().first().isObject())
        return false;
    const QJsonObject primero = doc.array().first().toObject();
    QString lat, lon;
    // Both coordinates must arrive as JSON strings. A number or a missing member reads as an empty
    // text, which TryFormatCoordinate refuses. Latitude and Longitude are not touched until both
    // have passed.
    if (!TPaginaIA::TryFormatCoordinate(primero.value(QStringLiteral("lat")).toString(), -90, 90, lat) ||
        !TPaginaIA::TryFormatCoordinate(primero.value(QStringLiteral("lon")).toString(), -180, 180, lon))
        return false;
    // Stored as "lat|lon", the form that the two section calls above take apart.
    FGeocodedLocations.insert(direccion, lat + QLatin1Char('|') + lon);
    Latitude = lat;
    Longitude = lon;
    return true;
}

// --- rendering --------------------------------------------------------------------

QString TPaginaIA::HtmlEscape(const QString& Text)
{
    QString t = Text;
    // "&" goes first; later, it would also encode the "&" of the entities written by the other
    // replacements.
    t.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    t.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
    t.replace(QLatin1Char('"'), QLatin1String("&quot;")).replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return t;
}

QString TPaginaIA::SanitizeHtml(const QString& Html)
{
    QString salida;
    salida.reserve(Html.size());
    for (qsizetype i = 0; i < Html.size();) {
        const QChar c = Html[i];
        if (c != QLatin1Char('<')) {
            salida += c;
            ++i;
            continue;
        }
        // Comments are removed whole. One that is not closed takes the rest of the text with it.
        if (Html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype fin = Html.indexOf(QLatin1String("-->"), i + 4);
            i = fin < 0 ? Html.size() : fin + 3;
            continue;
        }
        qsizetype fin = i;
        const QString limpia = EtiquetaLimpia(Html, i, fin);
        // Only the "<" is encoded and the scan goes on right after it, so <script>x</script>
        // becomes &lt;script>x&lt;/script> and shows as text.
        if (limpia.isEmpty()) {
            salida += QLatin1String("&lt;");
            ++i;
        } else {
            salida += limpia;
            i = fin;
        }
    }
    return salida;
}

QString TPaginaIA::MarkdownToHtml(const QString& Markdown)
{
    // The bytes must outlive md_parse, which passes the callbacks pointers and lengths in UTF-8
    // bytes, not in QString units.
    const QByteArray utf8 = Markdown.toUtf8();
    Renderizador r;
    r.salida.reserve(Markdown.size() + Markdown.size() / 4);
    MD_PARSER parser{};
    parser.abi_version = 0;
    // Tables and strikethrough are extensions that md4c leaves off unless asked for. A further
    // extension may bring block, span or text kinds that the callbacks must handle.
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = EntrarBloque;
    parser.leave_block = SalirBloque;
    parser.enter_span = EntrarTramo;
    parser.leave_span = SalirTramo;
    parser.text = Texto;
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &r);
    return r.salida;
}

QString TPaginaIA::UrlEncode(const QString& Text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString salida;
    // Works on UTF-8 bytes, so one character can give several escapes: "Calle Á" becomes
    // "Calle+%C3%81".
    for (const unsigned char b : Text.toUtf8()) {
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || QByteArray("!$'()*-.@_").contains(char(b)))
            salida += QLatin1Char(char(b));
        else if (b == ' ')
            salida += QLatin1Char('+');
        else {
            salida += QLatin1Char('%');
            salida += QLatin1Char(hex[b >> 4]);
            salida += QLatin1Char(hex[b & 15]);
        }
    }
    return salida;
}

QString TPaginaIA::UrlDecode(const QString& Text)
{
    QByteArray b = Text.toUtf8();
    // Plus signs become blanks before the escapes are decoded. The other way round, the "+" that
    // "%2B" stands for would be lost too: "a%2Bb+c" has to give "a+b c".
    b.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
}

bool TPaginaIA::TryFormatCoordinate(const QString& Text, double Min, double Max, QString& Formatted)
{
    QString t = Text.trimmed();
    // A decimal comma is accepted, so "40,4168" reads as 40.4168. With a thousands separator,
    // "1,234.5" becomes "1.234.5" and fails the pattern.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!numero.match(t).hasMatch())
        return false;
    const double v = t.toDouble();
    // An exponent can make a well-formed number infinite, as in "1e999". Min and Max themselves
    // are accepted, and Formatted is left untouched when the text is refused.
    if (!std::isfinite(v) || v < Min || v > Max)
        return false;
    Formatted = Coordenada(v);
    return true;
}

QString TPaginaIA::RenderSqlToggles(const QString& Html)
{
    // The optional <p> and </p> take away the paragraph that Markdown puts around a marker
    // standing alone, because the <div> written in its place may not sit inside a paragraph.
    static const QRegularExpression re(
        QStringLiteral("(?:<p>)?\\[\\[(SQLTOGGLE|SQLTOGGLEBLOCK)\\|([^|\\]]+)\\|([^\\]]*)\\]\\](?:</p>)?"),
        QRegularExpression::CaseInsensitiveOption);
    return Sustituir(Html, re, [](const QRegularExpressionMatch& m) {
        // The marker was HTML-escaped when it was put back, so that is undone first and the id is
        // escaped again for the attributes. The same id goes into data-target and the <pre>, which
        // ties the button to its text.
        const QString id = HtmlEscape(Desescapar(m.captured(2)));
        // The order mirrors the encoding: HTML entities first, then the URL escapes, and only then
        // the layout of plain SQL. HtmlEscape below makes the result fit for the page.
        const QString sql = FormatSqlText(UrlDecode(Desescapar(m.captured(3))));
        return QStringLiteral("<button type=\"button\" class=\"ai-sql-toggle\" data-target=\"") + id +
               QStringLiteral("\" style=\"display:inline-block; margin-left:8px; vertical-align:middle;\" "
                              "onclick=\"window.KessarERPGeneciagScripts.toggleSql(this);\">Mostrar SQL</button>"
                              "<div style=\"display:none; width:100%; box-sizing:border-box; clear:both; padding-top:1em;\">"
                              "<pre id=\"") +
               id +
               QStringLiteral("\" style=\"display:none; width:100%; box-sizing:border-box; margin:0; white-space:pre-wrap; "
                              "font-family:Consolas, monospace; background:#f7f7f7; border:1px solid #ddd; padding:10px; "
                              "border-radius:6px;\">") +
               HtmlEscape(sql) + QStringLiteral("</pre></div>");
    });
}

QString TPaginaIA::ResolveMapAddresses(const QString& Html)
{
    static const QRegularExpression re(QStringLiteral("(?:<p>)?\\[\\[MAPADDRESS\\|([^\\]]+)\\]\\](?:</p>)?"),
                                       QRegularExpression::CaseInsensitiveOption);
    return Sustituir(Html, re, [this](const QRegularExpressionMatch& m) {
        const QString direccion = Desescapar(m.captured(1)).trimmed();
        QString lat, lon;
        // An address that cannot be found removes its marker, so the page shows nothing in its
        // place.
        if (!Geocodificador.GeocodeAddress(direccion, lat, lon))
            return QString();
        // Written as a MAP marker for RenderMaps, which therefore has to run afterwards. A "|" in
        // the address does no harm, since everything after the third bar is the label there.
        return QStringLiteral("[[MAP|") + lat + QLatin1Char('|') + lon + QLatin1Char('|') + HtmlEscape(direccion) +
               QStringLiteral("]]");
    });
}

QString TPaginaIA::RenderMaps(const QString& Html)
{
    static const QRegularExpression re(QStringLiteral("(?:<p>)?\\[\\[MAP\\|([^|\\]]+)\\|([^|\\]]+)\\|([^\\]]*)\\]\\](?:</p>)?"),
                                       QRegularExpression::CaseInsensitiveOption);
    return Sustituir(Html, re, [](const QRegularExpressionMatch& m) {
        QString lat, lon;
        // Coordinates may come straight from the conversation and not from GeocodeAddress, so they
        // are checked here as well. A marker with a bad one disappears.
        if (!TryFormatCoordinate(Desescapar(m.captured(1)), -90, 90, lat) ||
            !TryFormatCoordinate(Desescapar(m.captured(2)), -180, 180, lon))
            return QString();
        QString etiqueta = Desescapar(m.captured(3)).trimmed();
        if (etiqueta.isEmpty())
            etiqueta = QStringLiteral("Ubicación");
        const double la = lat.toDouble(), lo = lon.toDouble();
        // The box is ordered west, south, east, north. For latitude 40.4168 and longitude -3.7038
        // it is "-3.7188,40.4068,-3.6888,40.4268".
        const QString caja = Coordenada(lo - 0.015) + QLatin1Char(',') + Coordenada(la - 0.01) + QLatin1Char(',') +
                             Coordenada(lo + 0.015) + QLatin1Char(',') + Coordenada(la + 0.01);
        // This address goes into the src attribute as it stands, so its "&" are written as
        // entities here. enlace has plain ones because HtmlEscape encodes it below; treating both
        // alike would encode one of them wrongly.
        const QString mapa = g_mapas + QStringLiteral("/export/embed.html?bbox=") + UrlEncode(caja) +
                             QStringLiteral("&amp;layer=mapnik&amp;marker=") + UrlEncode(lat + QLatin1Char(',') + lon);
        const QString enlace = g_mapas + QStringLiteral("/?mlat=") + lat + QStringLiteral("&mlon=") + lon +
                               QStringLiteral("#map=16/") + lat + QLatin1Char('/') + lon;
        return QStringLiteral("<div class=\"ai-map\"><iframe title=\"") + HtmlEscape(etiqueta) +
               QStringLiteral("\" loading=\"lazy\" src=\"") + mapa + QStringLiteral("\"></iframe><a href=\"") +
               HtmlEscape(enlace) + QStringLiteral("\" target=\"_blank\" rel=\"noopener\">Abrir en OpenStreetMap</a></div>");
    });
}

QString TPaginaIA::ApplyTemplate(const QString& Body, bool WithWarning) const
{
    QString pagina = FHTMLTemplate;
    pagina.replace(QLatin1String("{{WARNING_HTML}}"),
                   WithWarning ? QStringLiteral("<div class=\"ai-warning\">Las respuestas generadas por la inteligencia "
                                                "artificial generativa pueden contener errores, omisiones o información "
                                                "inexacta. Se recomienda revisar y verificar la información antes de "
                                                "utilizarla para la toma de decisiones.</div>")
                               : QString());
    // The body goes in before the last replacements, so they reach it too: a {{MAIN_FONT}} inside
    // it is filled in, and its bare <h2> headings become <h3>. A heading with attributes is not
    // changed.
    pagina.replace(QLatin1String("{{BODY_HTML}}"), Body);
    pagina.replace(QLatin1String("{{MAIN_FONT}}"), FuentePrincipal);
    pagina.replace(QLatin1String("<h2>"), QLatin1String("<h3>")).replace(QLatin1String("</h2>"), QLatin1String("</h3>"));
    return pagina;
}

QString TPaginaIA::MarkdownToPage(const QString& Markdown)
{
    QStringList marcadores;
    const QString sinMarcadores = Sustituir(Markdown, Marcador(), [&](const QRegularExpressionMatch& m) {
        marcadores.append(m.captured(0));
        return QChar(0xE000) + QString::number(marcadores.size() - 1) + QChar(0xE001);
    });
    QString html = MarkdownToHtml(sinMarcadores);
    if (!marcadores.isEmpty()) {
        static const QRegularExpression vuelta(QStringLiteral("\\x{E000}(\\d+)\\x{E001}"));
        html = Sustituir(html, vuelta, [&](const QRegularExpressionMatch& m) {
            // The marker skipped the renderer's escaping, so it is escaped here; the steps below
            // undo that with Desescapar. An index that is not in the list gives an empty text.
            return HtmlEscape(marcadores.value(m.captured(1).toInt()));
        });
        // Runs from the inside out: SQL buttons first, then addresses turned into MAP markers,
        // then those markers turned into frames.
        html = RenderMaps(ResolveMapAddresses(RenderSqlToggles(html)));
    }
    return ApplyTemplate(html, true);
}

QString TPaginaIA::RenderTokenUsage(const QList<TTokenUsage>& Rows, int Conversations) const
{
    static const QString columnas = QStringLiteral(
        "<colgroup><col style=\"width:64%\"><col style=\"width:12%\"><col style=\"width:12%\"><col style=\"width:12%\"></colgroup>");
    auto cabecera = [](const QString& primera) {
        return QStringLiteral("<thead><tr><th>") + primera +
               QStringLiteral("</th><th style=\"text-align:right\">Entrada</th><th style=\"text-align:right\">Salida</th>"
                              "<th style=\"text-align:right\">Total</th></tr></thead>");
    };
    auto derecha = [](const QString& t) { return QStringLiteral("<td style=\"text-align:right\">") + t + QStringLiteral("</td>"); };
    // The summary adds up all the rows, whatever their conversation number.
    qint64 entrada = 0, salida = 0;
    for (const TTokenUsage& t : Rows) {
        entrada += t.InputTokens;
        salida += t.OutputTokens;
    }
    auto rojo = [](qint64 n) {
        return QStringLiteral("<b style=\"color:#c62828\">") + QString::number(n) + QStringLiteral("</b>");
    };
    QString cuerpo = QStringLiteral("<h3 style=\"color:#5B9BD5\">Coste de las preguntas de la sesión actual (en tokens)</h3>"
                                    "<h3>Resumen de todas las conversaciones de la sesión</h3><table>") +
                     columnas + cabecera(QStringLiteral("Alcance")) +
                     QStringLiteral("<tbody><tr><td><b>Todas las conversaciones</b></td>") + derecha(rojo(entrada)) +
                     derecha(rojo(salida)) + derecha(rojo(entrada + salida)) + QStringLiteral("</tr></tbody></table><hr>");
    // Conversations are numbered from 1. One without questions still gets its table, with a total
    // of 0.
    for (int c = 1; c <= Conversations; ++c) {
        cuerpo += QStringLiteral("<h3><span style=\"margin-right:4px\">Conversación N.</span>") + QString::number(c) +
                  QStringLiteral("</h3><table>") + columnas + cabecera(QStringLiteral("Pregunta")) + QStringLiteral("<tbody>");
        qint64 e = 0, s = 0;
        for (const TTokenUsage& t : Rows) {
            if (t.ConversationId != c)
                continue;
            e += t.InputTokens;
            s += t.OutputTokens;
            // The question is escaped before its line breaks become <br>, or the tags would be
            // escaped too. NormalizeLineBreaks leaves one form of line break, so a single
            // replacement is enough.
            cuerpo += QStringLiteral("<tr><td>") +
                      HtmlEscape(NormalizeLineBreaks(t.Question)).replace(kCrLf, QStringLiteral("<br>")) +
                      QStringLiteral("</td>") + derecha(QString::number(t.InputTokens)) +
                      derecha(QString::number(t.OutputTokens)) + derecha(QString::number(t.InputTokens + t.OutputTokens)) +
                      QStringLiteral("</tr>");
        }
        cuerpo += QStringLiteral("<tr><td><b>Total</b></td>") + derecha(QStringLiteral("<b>%1</b>").arg(e)) +
                  derecha(QStringLiteral("<b>%1</b>").arg(s)) + derecha(QStringLiteral("<b>%1</b>").arg(e + s)) +
                  QStringLiteral("</tr></tbody></table>");
    }
    return ApplyTemplate(cuerpo, false);
}

// --- the conversation text ------------------------------------------------------

QString TPaginaIA::QuestionBlock(int QuestionId, const QString& Question)
{
    // The opening tag must match the text DeleteQuestion searches for, character by character.
    // Escaping the question keeps its own "<" and quotes from imitating that tag. Id 3 gives
    // "question-3".
    return QStringLiteral("### <div class=\"ai-question\" data-question-id=\"question-%1\">").arg(QuestionId) +
           HtmlEscape(Question) + QStringLiteral("</div>");
}

QString TPaginaIA::DeleteQuestion(const QString& Conversation, const QString& QuestionId)
{
    static const QString apertura = QStringLiteral("<div class=\"ai-question\" data-question-id=\"");
    // QuestionId is the whole attribute value, such as "question-1". The closing quote is part of
    // the search, so "question-1" does not find "question-10".
    const qsizetype pos = Conversation.indexOf(apertura + QuestionId + QStringLiteral("\">"));
    if (pos < 0)
        return Conversation;
    // At position 0 the search must be skipped: lastIndexOf reads -1 as the last character and
    // could find a separator after the question.
    const qsizetype separador = pos > 0 ? Conversation.lastIndexOf(QLatin1String("---"), pos - 1) : -1;
    const qsizetype inicio = separador < 0 ? pos : separador;
    // The cut ends where the next question's <div> opens, or at the end of the text when this is
    // the last question.
    qsizetype fin = Conversation.indexOf(apertura, pos + 1);
    if (fin < 0)
        fin = Conversation.size();
    return Conversation.left(inicio) + Conversation.mid(fin);
}

QString TPaginaIA::NormalizeLineBreaks(const QString& Text)
{
    QString t = Text;
    // Everything becomes "\n" first, so that an existing CR/LF is not doubled: "a\r\nb\rc" passes
    // through "a\nb\nc" before each break becomes CR/LF.
    t.replace(kCrLf, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.replace(QLatin1Char('\n'), kCrLf);
}

namespace {

// The statement in pieces: its own words, and its values, names and comments
// (db::SqlSpanEnd), in order; the flag tells the statement's own.
QList<std::pair<QString, bool>> PiezasSql(const QString& Sql)
{
    QList<std::pair<QString, bool>> piezas;
    // Start of the statement's own text not yet added to the list. SELECT 'a b' FROM T gives
    // "SELECT " (own), "'a b'" (not own) and " FROM T" (own); joined in order, the pieces give
    // back the input.
    qsizetype propia = 0;
    for (qsizetype i = 0; i < Sql.size();) {
        const qsizetype fin = db::SqlSpanEnd(Sql, i);
        // No value, name or comment begins here, so the character stays in the pending own text.
        if (fin == i) {
            ++i;
            continue;
        }
        if (i > propia)
            piezas.append({Sql.mid(propia, i - propia), true});
        piezas.append({Sql.mid(i, fin - i), false});
        i = propia = fin;
    }
    if (propia < Sql.size())
        piezas.append({Sql.mid(propia), true});
    return piezas;
}

}  // namespace

QString TPaginaIA::CleanSqlText(const QString& Sql)
{
    static const QRegularExpression ins(QStringLiteral("</?ins\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    QString t = Sql;
    // Done before the text is cut into pieces, so that a tag does not split a word or a value.
    t.remove(ins);
    // White space is made one blank among the statement's own words only: a
    // value keeps its blanks and line breaks, and a line comment keeps the
    // line break that ends it, or it would swallow the rest of the statement.
    QString out;
    bool trasComentarioDeLinea = false;
    for (auto [pieza, propia] : PiezasSql(t)) {
        if (propia) {
            pieza.replace(blancos, QStringLiteral(" "));
            // The blank that opens this piece may stand for the line break that ended the comment,
            // so it is turned back into one.
            if (trasComentarioDeLinea && pieza.startsWith(QLatin1Char(' ')))
                pieza.replace(0, 1, kCrLf);
        }
        // Only "--" comments need this. A block comment carries its own end, so a blank after it
        // is enough.
        trasComentarioDeLinea = !propia && pieza.startsWith(QLatin1String("--"));
        out += pieza;
    }
    return out.trimmed();
}

QString TPaginaIA::FormatSqlText(const QString& Sql)
{
    struct Regla {
        QRegularExpression re;
        QString texto;
    };
    // The patterns ignore case but the replacements are in capitals, so "from" also comes out as
    // "FROM".
    auto regla = [](const char* patron, const char* texto) {
        return Regla{QRegularExpression(QString::fromLatin1(patron), QRegularExpression::CaseInsensitiveOption),
                     QString::fromLatin1(texto)};
    };
    // The rules run in this order on each piece. The joins with a prefix come before the plain
    // JOIN, whose lookbehinds keep it from breaking "INNER JOIN" again. Each pattern needs white
    // space on both sides, so a SELECT that opens the statement gets no line break.
    static const QList<Regla> reglas = {
        regla("\\s+SELECT\\s+", "\r\nSELECT "),         regla("\\s+FROM\\s+", "\r\nFROM "),
        regla("\\s+WHERE\\s+", "\r\nWHERE "),           regla("\\s+GROUP\\s+BY\\s+", "\r\nGROUP BY "),
        regla("\\s+HAVING\\s+", "\r\nHAVING "),         regla("\\s+ORDER\\s+BY\\s+", "\r\nORDER BY "),
        regla("\\s+INNER\\s+JOIN\\s+", "\r\nINNER JOIN "), regla("\\s+LEFT\\s+JOIN\\s+", "\r\nLEFT JOIN "),
        regla("\\s+RIGHT\\s+JOIN\\s+", "\r\nRIGHT JOIN "), regla("\\s+FULL\\s+JOIN\\s+", "\r\nFULL JOIN "),
        regla("(?<!\\bINNER)(?<!\\bLEFT)(?<!\\bRIGHT)(?<!\\bFULL)\\s+JOIN\\s+", "\r\nJOIN "),
        regla("\\s+ON\\s+", "\r\n  ON "),               regla("\\s+AND\\s+", "\r\n  AND "),
        regla("\\s+OR\\s+", "\r\n  OR "),
    };
    // The layout touches the statement's own words only: a value, a name or
    // a comment that holds "and" or "from" is left as written.
    QString t;
    // Cleaning comes first, so the rules meet single blanks. "SELECT A FROM T WHERE B=1 AND C=2"
    // comes out as four lines, the last one being "AND C=2" indented by two blanks.
    for (auto [pieza, propia] : PiezasSql(CleanSqlText(Sql))) {
        if (propia)
            for (const Regla& r : reglas)
                pieza.replace(r.re, r.texto);
        t += pieza;
    }
    return t.trimmed();
}
