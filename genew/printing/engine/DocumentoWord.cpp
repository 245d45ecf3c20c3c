#include "genew/printing/engine/DocumentoWord.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <zlib.h>

namespace {

quint16 leer16(const QByteArray& b, qsizetype i)
{
    return static_cast<quint16>(static_cast<quint8>(b[i]) | static_cast<quint8>(b[i + 1]) << 8);
}

quint32 leer32(const QByteArray& b, qsizetype i) { return leer16(b, i) | static_cast<quint32>(leer16(b, i + 2)) << 16; }

void poner16(QByteArray& b, quint16 v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void poner32(QByteArray& b, quint32 v)
{
    poner16(b, static_cast<quint16>(v & 0xFFFF));
    poner16(b, static_cast<quint16>(v >> 16));
}

// Raw deflate streams (no zlib header), as zip packages hold them.
bool inflar(const QByteArray& entrada, qsizetype tamano, QByteArray& salida)
{
    salida.resize(tamano);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
    z.avail_in = static_cast<uInt>(entrada.size());
    z.next_out = reinterpret_cast<Bytef*>(salida.data());
    z.avail_out = static_cast<uInt>(salida.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END && z.total_out == static_cast<uLong>(tamano);
}

QByteArray desinflar(const QByteArray& entrada)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray salida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(entrada.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
    z.avail_in = static_cast<uInt>(entrada.size());
    z.next_out = reinterpret_cast<Bytef*>(salida.data());
    z.avail_out = static_cast<uInt>(salida.size());
    deflate(&z, Z_FINISH);
    salida.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return salida;
}

quint32 crc(const QByteArray& b)
{
    return static_cast<quint32>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.constData()), static_cast<uInt>(b.size())));
}

QString escaparXml(const QString& t)
{
    QString r = t;
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    r.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return r;
}

QString desescaparXml(QString t)
{
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

}  // namespace

bool TPaqueteZip::Leer(const QByteArray& b, QString& error)
{
    Entradas.clear();
    // The end record: the last signature within its possible comment.
    qsizetype fin = -1;
    for (qsizetype i = b.size() - 22; i >= 0 && i >= b.size() - 22 - 65535; --i)
        if (leer32(b, i) == 0x06054b50) {
            fin = i;
            break;
        }
    if (fin < 0) {
        error = QStringLiteral("el archivo no es un documento válido");
        return false;
    }
    const quint16 total = leer16(b, fin + 10);
    qsizetype p = leer32(b, fin + 16);
    for (int n = 0; n < total; ++n) {
        if (p + 46 > b.size() || leer32(b, p) != 0x02014b50) {
            error = QStringLiteral("el índice del documento está dañado");
            return false;
        }
        Entrada e;
        e.Indicadores = leer16(b, p + 8);
        const quint16 metodo = leer16(b, p + 10);
        e.Hora = leer16(b, p + 12);
        e.Fecha = leer16(b, p + 14);
        const quint32 crcEsperado = leer32(b, p + 16);
        const quint32 comprimido = leer32(b, p + 20);
        const quint32 tamano = leer32(b, p + 24);
        const quint16 largoNombre = leer16(b, p + 28), largoExtra = leer16(b, p + 30), largoComentario = leer16(b, p + 32);
        const quint32 local = leer32(b, p + 42);
        e.Nombre = QString::fromUtf8(b.mid(p + 46, largoNombre));
        p += 46 + largoNombre + largoExtra + largoComentario;
        if ((e.Indicadores & 1) || comprimido == 0xFFFFFFFF || tamano == 0xFFFFFFFF || (metodo != 0 && metodo != 8)) {
            error = QStringLiteral("el documento usa una forma de compresión no admitida");
            return false;
        }
        if (local + 30 > static_cast<quint32>(b.size()) || leer32(b, local) != 0x04034b50) {
            error = QStringLiteral("el documento está dañado");
            return false;
        }
        const qsizetype datos = local + 30 + leer16(b, local + 26) + leer16(b, local + 28);
        const QByteArray crudo = b.mid(datos, comprimido);
        e.Comprimida = metodo == 8;
        if (!e.Comprimida)
            e.Datos = crudo;
        else if (!inflar(crudo, tamano, e.Datos)) {
            error = QStringLiteral("el documento está dañado");
            return false;
        }
        if (crc(e.Datos) != crcEsperado) {
            error = QStringLiteral("el documento está dañado");
            return false;
        }
        e.Indicadores &= 0x0800;  // only the UTF-8 name mark is kept
        Entradas.push_back(std::move(e));
    }
    return true;
}

QByteArray TPaqueteZip::Escribir() const
{
    QByteArray salida, indice;
    for (const Entrada& e : Entradas) {
        const QByteArray nombre = e.Nombre.toUtf8();
        const QByteArray datos = e.Comprimida ? desinflar(e.Datos) : e.Datos;
        const quint32 c = crc(e.Datos);
        const auto local = static_cast<quint32>(salida.size());
        auto cabecera = [&](QByteArray& b, bool central) {
            poner32(b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                poner16(b, 20);
            poner16(b, 20);
            poner16(b, e.Indicadores);
            poner16(b, e.Comprimida ? 8 : 0);
            poner16(b, e.Hora);
            poner16(b, e.Fecha);
            poner32(b, c);
            poner32(b, static_cast<quint32>(datos.size()));
            poner32(b, static_cast<quint32>(e.Datos.size()));
            poner16(b, static_cast<quint16>(nombre.size()));
            poner16(b, 0);
            if (central) {
                poner16(b, 0);
                poner16(b, 0);
                poner16(b, 0);
                poner32(b, 0);
                poner32(b, local);
            }
            b.append(nombre);
        };
        cabecera(salida, false);
        salida.append(datos);
        cabecera(indice, true);
    }
    const auto inicioIndice = static_cast<quint32>(salida.size());
    salida.append(indice);
    poner32(salida, 0x06054b50);
    poner16(salida, 0);
    poner16(salida, 0);
    poner16(salida, static_cast<quint16>(Entradas.size()));
    poner16(salida, static_cast<quint16>(Entradas.size()));
    poner32(salida, static_cast<quint32>(indice.size()));
    poner32(salida, inicioIndice);
    poner16(salida, 0);
    return salida;
}

TPaqueteZip::Entrada* TPaqueteZip::Buscar(const QString& nombre)
{
    for (Entrada& e : Entradas)
        if (e.Nombre == nombre)
            return &e;
    return nullptr;
}

TDocumentoWord::Formato TDocumentoWord::FormatoDeArchivo(const QString& archivo)
{
    const QString ext = QFileInfo(archivo).suffix().toLower();
    if (ext == QLatin1String("docx") || ext == QLatin1String("docm") || ext == QLatin1String("dotx") ||
        ext == QLatin1String("dotm"))
        return Formato::OfficeOpenXml;
    if (ext == QLatin1String("odt") || ext == QLatin1String("ott"))
        return Formato::OpenDocument;
    return Formato::Ninguno;
}

bool TDocumentoWord::Abrir(const QString& archivo, QString& error)
{
    m_archivo = archivo;
    m_formato = FormatoDeArchivo(archivo);
    if (m_formato == Formato::Ninguno) {
        error = QStringLiteral("formato de documento no admitido: ") + QFileInfo(archivo).fileName();
        return false;
    }
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    if (!m_paquete.Leer(f.readAll(), error))
        return false;
    if (PartesDeTexto().isEmpty()) {
        error = QStringLiteral("el documento no tiene texto");
        return false;
    }
    return true;
}

QStringList TDocumentoWord::PartesDeTexto() const
{
    static const QRegularExpression ooxml(QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    QStringList r;
    for (const TPaqueteZip::Entrada& e : m_paquete.Entradas) {
        if (m_formato == Formato::OfficeOpenXml ? ooxml.match(e.Nombre).hasMatch()
                                                 : (e.Nombre == QLatin1String("content.xml") ||
                                                    e.Nombre == QLatin1String("styles.xml")))
            r << e.Nombre;
    }
    return r;
}

QString TDocumentoWord::ReemplazarEnXml(const QString& xml, const QString& marca, const QString& valor, Formato formato,
                                       int& reemplazos)
{
    // The visible text with, for each of its characters, its place in the
    // XML: a placeholder the editor split over several runs still reads whole.
    QString texto;
    std::vector<qsizetype> lugar;
    bool enEtiqueta = false;
    for (qsizetype i = 0; i < xml.size(); ++i) {
        const QChar c = xml[i];
        if (c == QLatin1Char('<'))
            enEtiqueta = true;
        else if (c == QLatin1Char('>'))
            enEtiqueta = false;
        else if (!enEtiqueta) {
            texto += c;
            lugar.push_back(i);
        }
    }
    const QString marcaXml = escaparXml(marca);
    std::vector<qsizetype> encontrados;
    for (qsizetype p = texto.indexOf(marcaXml); p >= 0; p = texto.indexOf(marcaXml, p + marcaXml.size()))
        encontrados.push_back(p);
    if (encontrados.empty())
        return xml;
    const QString salto = formato == Formato::OpenDocument
                              ? QStringLiteral("<text:line-break/>")
                              : QStringLiteral("</w:t><w:br/><w:t xml:space=\"preserve\">");
    QStringList lineas = valor.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString& l : lineas)
        l = escaparXml(l);
    const QString sustituto = lineas.join(salto);
    QString r = xml;
    // From the last one, so that the places of the earlier ones hold.
    for (auto it = encontrados.rbegin(); it != encontrados.rend(); ++it) {
        const qsizetype inicio = *it;
        for (qsizetype k = inicio + marcaXml.size() - 1; k > inicio; --k)
            r.remove(lugar[static_cast<size_t>(k)], 1);
        r.replace(lugar[static_cast<size_t>(inicio)], 1, sustituto);
        ++reemplazos;
    }
    return r;
}

int TDocumentoWord::Reemplazar(const QList<QPair<QString, QString>>& valores)
{
    int reemplazos = 0;
    for (const QString& parte : PartesDeTexto()) {
        TPaqueteZip::Entrada* e = m_paquete.Buscar(parte);
        QString xml = QString::fromUtf8(e->Datos);
        for (const auto& [nombre, valor] : valores)
            xml = ReemplazarEnXml(xml, QLatin1Char('$') + nombre + QLatin1Char('$'), valor, m_formato, reemplazos);
        e->Datos = xml.toUtf8();
    }
    return reemplazos;
}

bool TDocumentoWord::Guardar(QString& error)
{
    QSaveFile f(m_archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_paquete.Escribir()) < 0 || !f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

QString TDocumentoWord::Texto() const
{
    QString r;
    for (const QString& parte : PartesDeTexto()) {
        if (parte == QLatin1String("styles.xml"))
            continue;
        QString xml = QString::fromUtf8(const_cast<TPaqueteZip&>(m_paquete).Buscar(parte)->Datos);
        static const QRegularExpression finParrafo(
            QStringLiteral("</w:p>|</text:p>|</text:h>|<w:br/>|<text:line-break/>"));
        xml.replace(finParrafo, QStringLiteral("\n"));
        static const QRegularExpression etiqueta(QStringLiteral("<[^>]*>"));
        xml.remove(etiqueta);
        r += desescaparXml(xml);
    }
    return r;
}
