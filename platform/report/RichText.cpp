/*
 * Turns RTF into HTML in one pass over the bytes and loads the result into a QTextDocument.
 * Visible characters gather in a run of text, and the run is written out with its tags whenever a
 * group closes, the style changes or a line or paragraph ends. A stack of states follows the
 * braces, so what a group sets is undone when it closes. A file that does not start as RTF skips
 * the conversion and is decoded as plain Windows-1252 text.
 */
#include "platform/report/RichText.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextDocument>
#include <stdexcept>
#include <vector>

namespace qr {

namespace {

// Formatting in force inside one RTF group. An opening brace copies the whole state, so the inner
// group inherits it, including ignorar: text nested in a left-out destination does not print
// either.
struct Estado {
    bool negrita = false, cursiva = false, subrayado = false;
    int medioPuntos = 0;  // \fs: half points; 0 the document's size
    bool ignorar = false;
    int saltoUnicode = 1;  // \uc: characters that stand in for a \u
};

// Cerrar must close these tags in exactly the reverse order, or the HTML is badly nested. Half
// points are halved here: \fs25 gives font-size 12.5pt.
QString Abrir(const Estado& e)
{
    QString r;
    if (e.medioPuntos > 0)
        r += QStringLiteral("<span style=\"font-size:%1pt\">").arg(e.medioPuntos / 2.0);
    if (e.negrita)
        r += QStringLiteral("<b>");
    if (e.cursiva)
        r += QStringLiteral("<i>");
    if (e.subrayado)
        r += QStringLiteral("<u>");
    return r;
}

QString Cerrar(const Estado& e)
{
    QString r;
    if (e.subrayado)
        r += QStringLiteral("</u>");
    if (e.cursiva)
        r += QStringLiteral("</i>");
    if (e.negrita)
        r += QStringLiteral("</b>");
    if (e.medioPuntos > 0)
        r += QStringLiteral("</span>");
    return r;
}

QString Escapar(QChar c)
{
    if (c == QLatin1Char('<'))
        return QStringLiteral("&lt;");
    if (c == QLatin1Char('>'))
        return QStringLiteral("&gt;");
    if (c == QLatin1Char('&'))
        return QStringLiteral("&amp;");
    return QString(c);
}

}  // namespace

QString RtfAHtml(const QByteArray& rtf)
{
    QStringDecoder cp1252("windows-1252");
    std::vector<Estado> pila{Estado{}};
    QString html = QStringLiteral("<p>");
    QString tramo;  // text of the current style
    int saltar = 0;  // characters still to skip after \u
    // Writes the run with the style on top of the stack, so it has to be called before that style
    // changes or is popped. An empty run leaves no empty tag pair.
    auto volcar = [&] {
        if (!tramo.isEmpty())
            html += Abrir(pila.back()) + tramo + Cerrar(pila.back());
        tramo.clear();
    };
    auto texto = [&](const QString& t) {
        if (pila.back().ignorar)
            return;
        tramo += t;
    };
    const int n = int(rtf.size());
    for (int i = 0; i < n;) {
        const char c = rtf[i];
        if (c == '{') {
            volcar();
            pila.push_back(pila.back());
            ++i;
        } else if (c == '}') {
            volcar();
            // The bottom state is never popped, so pila.back() stays valid when the input has more
            // closing braces than opening ones.
            if (pila.size() > 1)
                pila.pop_back();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char d = rtf[i];
            if (d == '\\' || d == '{' || d == '}') {
                if (saltar > 0)
                    --saltar;
                else
                    texto(Escapar(QLatin1Char(d)));
                ++i;
            } else if (d == '\'') {
                const QByteArray hex = rtf.mid(i + 1, 2);
                i += 3;
                if (saltar > 0) {
                    --saltar;
                    continue;
                }
                const char b = char(hex.toInt(nullptr, 16));
                texto(Escapar(QString(cp1252.decode(QByteArray(1, b))).front()));
            } else if (d == '*') {
                pila.back().ignorar = true;
                ++i;
            } else if (d == '~') {
                texto(QStringLiteral("&nbsp;"));
                ++i;
            } else if (d == '\r' || d == '\n') {
                volcar();
                if (!pila.back().ignorar)
                    html += QStringLiteral("</p><p>");
                ++i;
            } else if (QChar::isLetter(uchar(d))) {
                int j = i;
                while (j < n && QChar::isLetter(uchar(rtf[j])))
                    ++j;
                const QByteArray palabra = rtf.mid(i, j - i);
                int k = j;
                if (k < n && (rtf[k] == '-' || QChar::isDigit(uchar(rtf[k]))))
                    ++k;
                while (k < n && QChar::isDigit(uchar(rtf[k])))
                    ++k;
                const bool conValor = k > j;
                // A word without a number counts as 1, so \b turns bold on and \b0 turns it off.
                const int valor = conValor ? rtf.mid(j, k - j).toInt() : 1;
                i = k;
                // One space after a control word only ends it and is not text; a second one would
                // print.
                if (i < n && rtf[i] == ' ')
                    ++i;
                Estado& e = pila.back();
                if (palabra == "par" || palabra == "sect" || palabra == "page") {
                    // Line and paragraph tags go straight into html, past texto, so the run must
                    // be written first and ignorar tested here.
                    volcar();
                    if (!e.ignorar)
                        html += QStringLiteral("</p><p>");
                } else if (palabra == "line") {
                    volcar();
                    if (!e.ignorar)
                        html += QStringLiteral("<br>");
                } else if (palabra == "tab") {
                    texto(QStringLiteral("\t"));
                } else if (palabra == "b" || palabra == "i" || palabra == "ul" || palabra == "ulnone" ||
                           palabra == "fs" || palabra == "plain") {
                    volcar();
                    if (palabra == "b")
                        e.negrita = valor != 0;
                    else if (palabra == "i")
                        e.cursiva = valor != 0;
                    else if (palabra == "ul")
                        e.subrayado = valor != 0;
                    else if (palabra == "ulnone")
                        e.subrayado = false;
                    else if (palabra == "fs")
                        e.medioPuntos = valor;
                    else
                        e.negrita = e.cursiva = e.subrayado = false, e.medioPuntos = 0;
                } else if (palabra == "uc") {
                    e.saltoUnicode = valor;
                } else if (palabra == "u") {
                    texto(Escapar(QChar(ushort(valor < 0 ? valor + 65536 : valor))));
                    saltar = e.saltoUnicode;
                } else if (palabra == "fonttbl" || palabra == "colortbl" || palabra == "stylesheet" ||
                           palabra == "info" || palabra == "pict" || palabra == "header" || palabra == "footer" ||
                           palabra == "object" || palabra == "listtable" || palabra == "listoverridetable") {
                    e.ignorar = true;
                }
            } else {
                ++i;  // other control symbols carry nothing to print
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else {
            if (saltar > 0)
                --saltar;
            else
                texto(Escapar(QString(cp1252.decode(QByteArray(1, c))).front()));
            ++i;
        }
    }
    volcar();
    return html + QStringLiteral("</p>");
}

void CargarTextoEnriquecido(QTextDocument& documento, const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("No se puede abrir el archivo %1").arg(archivo).toStdString());
    const QByteArray datos = f.readAll();
    if (datos.startsWith("{\\rtf"))
        documento.setHtml(RtfAHtml(datos));
    else
        documento.setPlainText(QStringDecoder("windows-1252").decode(datos));
}

}  // namespace qr
