// Values out of XML documents without a schema (attributes and texts under a
// dotted tag path, namespace prefixes), tree nodes, the workstation's network
// names and Base64 files.
#include "genew/helpers/Textos.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>

namespace {


// The dotted names of a node's ancestor elements, from the document element
// down to its parent.
QString RutaNodo(const QDomNode& n)
{
    QStringList nombres;
    for (QDomNode p = n.parentNode(); !p.isNull() && p.isElement(); p = p.parentNode())
        nombres.prepend(p.nodeName());
    return nombres.join(QLatin1Char('.'));
}

// An attribute written as the character reference of a line break keeps it:
// it travels as SepCRLF so that it does not end the output's line.
QString Atributos(const QDomElement& e, const QString& Sep, const QString& SepCRLF)
{
    QString r;
    const QDomNamedNodeMap a = e.attributes();
    for (int i = 0; i < a.count(); ++i) {
        const QDomAttr at = a.item(i).toAttr();
        r += at.name() + QLatin1Char('=') + QString(at.value()).replace(CRLF, SepCRLF) + Sep;
    }
    return r;
}

// The attribute pairs of the node's ancestors, nearest first, and then of
// the node itself when it is an element.
QString ParesAtributos(const QDomNode& n, const QString& Sep, const QString& SepCRLF)
{
    QString r;
    for (QDomNode p = n.parentNode(); !p.isNull() && p.isElement(); p = p.parentNode())
        r += Atributos(p.toElement(), Sep, SepCRLF);
    if (n.isElement())
        r += Atributos(n.toElement(), Sep, SepCRLF);
    return r;
}

// Every text the walk may copy into its output as the document decoded it:
// names, attribute values, texts and CDATA sections.
void TextosDecodificados(const QDomNode& n, QString& Textos)
{
    if (n.isCharacterData()) {
        Textos += n.toCharacterData().data();
        return;
    }
    if (n.isElement()) {
        Textos += n.nodeName();
        const QDomNamedNodeMap a = n.attributes();
        for (int i = 0; i < a.count(); ++i)
            Textos += a.item(i).nodeName() + a.item(i).nodeValue();
    }
    for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling())
        TextosDecodificados(c, Textos);
}

// A separator: a character of 128 to 255 the texts do not hold, as the
// callers have always had; when a document holds them all, one of the
// private-use area, which no text of a document is meant to carry.
QString SeparadorLibre(const QString& Textos)
{
    const QString c = CaracterNoUsado(Textos);
    if (!c.isEmpty() && c.at(0).unicode() >= 128)
        return c;
    QSet<char16_t> usados;
    for (QChar ch : Textos)
        usados.insert(ch.unicode());
    for (char16_t u = 0xE000; u <= 0xF8FF; ++u)
        if (!usados.contains(u))
            return QString(QChar(u));
    throw Exception(QStringLiteral("El XML usa todos los caracteres que podrían separar sus valores"));
}

void Recorrer(const QDomNode& n, const QString& SepAtributo, const QString& SepCRLF, QString& Salida)
{
    if (n.isCDATASection()) {
        QString t = n.toCDATASection().data();
        t.replace(QLatin1Char('\n'), SepCRLF);
        Salida += RutaNodo(n) + QLatin1Char(' ') + ParesAtributos(n, SepAtributo, SepCRLF) + QStringLiteral("CData=") + t +
                  SepAtributo + CRLF;
        return;
    }
    if (n.isText()) {
        // A line break the text holds would end its line of the output.
        Salida += RutaNodo(n) + QLatin1Char(' ') + ParesAtributos(n, SepAtributo, SepCRLF) + QStringLiteral("Texto=") +
                  QString(n.toText().data()).replace(CRLF, SepCRLF) + SepAtributo + CRLF;
        return;
    }
    if (!n.isElement())
        return;
    if (n.hasChildNodes()) {
        Salida += CRLF + RutaNodo(n) + CRLF;
        for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling())
            Recorrer(c, SepAtributo, SepCRLF, Salida);
    } else if (n.toElement().attributes().count() > 0) {
        Salida += CRLF + RutaNodo(n) + QLatin1Char(' ') + ParesAtributos(n, SepAtributo, SepCRLF) + CRLF;
    }
}

QString ValorLinea(const QStringList& Lineas, const QString& Nombre)
{
    for (const QString& l : Lineas)
        if (l.startsWith(Nombre + QLatin1Char('=')))
            return l.mid(Nombre.size() + 1);
    return QString();
}

bool ContieneTodas(const QString& Texto, const QString& Partes)
{
    for (const QString& p : Partes.split(QLatin1Char('|')))
        if (!Texto.contains(p))
            return false;
    return true;
}

}  // namespace

QString TfGENEINIC::GetAtributosEtiquetaXML(const QString& NombreArchivoXML, const QString& TextoXML,
                                            const QString& FullQualyfiedTagName, QString& SeparadorAtributo,
                                            QString& SeparadorCampo, QString& SeparadorCRLF)
{
    QString xml = TextoXML;
    if (!NombreArchivoXML.isEmpty()) {
        QFile f(NombreArchivoXML);
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("No se encuentra el archivo: ") + NombreArchivoXML);
        const QByteArray datos = f.readAll();
        QDomDocument d;
        QString error;
        int linea = 0, columna = 0;
        if (!d.setContent(datos, &error, &linea, &columna))
            throw Exception(QStringLiteral("XML no válido (línea %1, columna %2): %3").arg(linea).arg(columna).arg(error));
        xml = d.toString(-1);
    }
    QDomDocument doc;
    QString error;
    int linea = 0, columna = 0;
    if (!doc.setContent(xml, &error, &linea, &columna))
        throw Exception(QStringLiteral("XML no válido (línea %1, columna %2): %3").arg(linea).arg(columna).arg(error));
    // Apart from the raw text, the values as decoded: a character reference
    // such as "&#253;" puts into a value a character the text does not show.
    QString usados = xml;
    TextosDecodificados(doc, usados);
    SeparadorAtributo = SeparadorLibre(usados);
    SeparadorCampo = SeparadorLibre(usados + SeparadorAtributo);
    SeparadorCRLF = SeparadorLibre(usados + SeparadorAtributo + SeparadorCampo);

    QString salida;
    const QDomNodeList elementos = doc.elementsByTagName(FullQualyfiedTagName.section(QLatin1Char('.'), 0, 0));
    for (int i = 0; i < elementos.count(); ++i)
        Recorrer(elementos.at(i), SeparadorAtributo, SeparadorCRLF, salida);
    while (salida.contains(CRLF + CRLF))
        salida.replace(CRLF + CRLF, CRLF);

    const QString fq = FullQualyfiedTagName;
    QStringList registros;
    QString actual;
    for (const QString& l : salida.split(CRLF)) {
        if (l == fq) {
            registros << actual;
            actual.clear();
            continue;
        }
        const int blanco = l.indexOf(QLatin1Char(' '));
        if (blanco < 0 || !l.contains(fq))
            continue;
        const QString ruta = l.left(blanco);
        const QString resto = l.mid(blanco + 1);
        if (resto.isEmpty())
            continue;
        const int p = ruta.indexOf(fq);
        QString sub = p < 0 ? QString() : ruta.mid(p + fq.size());
        if (sub.startsWith(QLatin1Char('.')))
            sub.remove(0, 1);
        actual += (sub.isEmpty() ? QString() : sub + QLatin1Char(':')) + resto + SeparadorCampo;
    }
    registros << actual;
    if (!registros.isEmpty() && registros.first().isEmpty())
        registros.removeFirst();
    return registros.join(CRLF);
}

QString TfGENEINIC::GetValorAtributoXML(const QString& NombreArchivoXML, const QString& TextoXML,
                                        const QString& Etiqueta, const QString& Atributo, const QString& MatchCampo,
                                        const QString& MatchAtributo, int MatchRegistro)
{
    QString sa, sc, scrlf;
    const QString texto = GetAtributosEtiquetaXML(NombreArchivoXML, TextoXML, Etiqueta, sa, sc, scrlf);
    if (texto.isEmpty())
        return QString();
    const QStringList registros = texto.split(CRLF);
    if (MatchCampo.isEmpty())
        return ValorLinea(registros.first().section(sc, 0, 0).split(sa), Atributo).replace(scrlf, CRLF);
    if (MatchAtributo.isEmpty() && MatchRegistro == 0)
        return QString();
    for (int i = 0; i < registros.size(); ++i) {
        const QString& r = registros[i];
        const bool califica = (MatchRegistro == 0 && ContieneTodas(r, MatchAtributo)) || i + 1 == MatchRegistro;
        if (!califica)
            continue;
        for (const QString& campo : r.split(sc)) {
            if (!campo.startsWith(MatchCampo + QLatin1Char(':')))
                continue;
            if (!MatchAtributo.isEmpty() && !ContieneTodas(campo, MatchAtributo))
                continue;
            QString v = ValorLinea(campo.mid(MatchCampo.size() + 1).split(sa), Atributo);
            return v.replace(scrlf, CRLF);
        }
    }
    return QString();
}

QString TfGENEINIC::GetXMLNameSpace(const QString& Texto, const QString& UniversalLocation, const QString&)
{
    static const QRegularExpression re(QStringLiteral("xmlns(.*?)=(\".*?\")"));
    const QString final = QStringLiteral("=\"") + UniversalLocation + QLatin1Char('"');
    for (auto it = re.globalMatch(Texto); it.hasNext();) {
        const QString m = it.next().captured(0);
        if (m.isEmpty() || !m.endsWith(final))
            continue;
        return m.mid(5, m.size() - 5 - final.size()).remove(QLatin1Char(':'));
    }
    return QString();
}

QString TfGENEINIC::DesarrolloCompletoNodo(const QTreeWidgetItem* Nodo)
{
    QStringList textos;
    for (const QTreeWidgetItem* n = Nodo; n; n = n->parent())
        textos.prepend(n->text(0));
    return textos.join(QLatin1Char('\\'));
}

QTreeWidgetItem* TfGENEINIC::GetNodoTreeView(QTreeWidget* TreeView, const QString& Texto)
{
    if (!TreeView)
        return nullptr;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if ((*it)->text(0) == Texto)
            return *it;
    return nullptr;
}

QString TfGENEINIC::GetUNCName(const QString& LocalPath)
{
    // Network shares are mounted into the file tree here: the path is the
    // universal name already.
    return LocalPath;
}

QString TfGENEINIC::GetMACAddress(const QString& Opciones)
{
    QString r;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack) || i.hardwareAddress().isEmpty())
            continue;
        r = i.hardwareAddress().toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
        if (r != QLatin1String("00-00-00-00-00-00"))
            break;
    }
    if (Opciones.contains(QLatin1String("SinSeparadores"))) {
        r.remove(QLatin1Char('-'));
        if (r.isEmpty())
            r = QStringLiteral("000000000000");
    }
    return r;
}

QString TfGENEINIC::ImagenAStringBase64(const QString& NombreArchivo)
{
    if (!QFileInfo(NombreArchivo).isFile())
        throw EInOutError(QStringLiteral("No se encuentra el archivo: %1").arg(NombreArchivo));
    QFile f(NombreArchivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se puede leer el archivo: %1").arg(NombreArchivo));
    const QByteArray b = f.readAll().toBase64();
    QString r;
    for (qsizetype i = 0; i < b.size(); i += 76) {
        if (i > 0)
            r += CRLF;
        r += QString::fromLatin1(b.mid(i, 76));
    }
    return r;
}
