/*
 * Fills in $name$ placeholders in Word and OpenDocument files by loading the whole zip package
 * into memory, editing the XML of its text parts and writing the package back over the same file.
 * Abrir comes first: it fixes the file name and the format, which the other steps depend on, and
 * loads the entries. Reemplazar then changes only the entries in memory, as often as needed, and
 * the file on disk stays as it was until Guardar packs them. Parts that hold no text travel
 * through as plain bytes.
 */
#include "genew/printing/engine/DocumentoWord.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <new>
#include <stdexcept>
#include <string>
#include <zip.h>

namespace {

// The ampersand goes first; otherwise the "&" of a fresh "&lt;" would be escaped again into
// "&amp;lt;".
QString escaparXml(const QString& t)
{
    QString r = t;
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    r.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return r;
}

// The reverse order of escaparXml: the ampersand goes last, so "&amp;lt;" ends as the text "&lt;"
// and not as "<".
QString desescaparXml(QString t)
{
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

// What a libzip error tells the user of the document.
QString motivoZip(int codigo)
{
    switch (codigo) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("el archivo no es un documento válido");
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("el documento usa una forma de compresión no admitida");
    case ZIP_ER_MEMORY:
        return QStringLiteral("no hay memoria para leer el documento");
    default:
        return QStringLiteral("el documento está dañado");
    }
}

// The archive libzip opened, discarded (never written) when it goes.
struct ArchivoZip {
    // Null means there is nothing to discard. Code that closes the archive itself must set this
    // back to null, or the destructor would release it twice.
    zip_t* zip = nullptr;
    ~ArchivoZip()
    {
        if (zip)
            zip_discard(zip);
    }
};

}  // namespace

// Replaces the entries with those of the package in b. On failure it returns false with the reason
// in error and leaves Entradas empty. libzip reads straight from b without copying it, so b has to
// live as long as the archive does.
bool TPaqueteZip::Leer(const QByteArray& b, QString& error)
{
    Entradas.clear();
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* fuente = zip_source_buffer_create(b.constData(), zip_uint64_t(b.size()), 0, &ze);
    if (!fuente) {
        error = motivoZip(zip_error_code_zip(&ze));
        zip_error_fini(&ze);
        return false;
    }
    ArchivoZip archivo;
    // The consistency checks compare every local header with the index.
    archivo.zip = zip_open_from_source(fuente, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!archivo.zip) {
        // libzip takes over the source only when the open succeeds; after a failure it still has
        // to be freed here.
        zip_source_free(fuente);
        const int codigo = zip_error_code_zip(&ze);
        zip_error_fini(&ze);
        error = codigo == ZIP_ER_NOZIP ? motivoZip(codigo) : QStringLiteral("el índice del documento está dañado");
        return false;
    }
    zip_error_fini(&ze);
    // Drops the entries read so far, so that a caller does not find half a document.
    auto falla = [&](const QString& motivo) {
        Entradas.clear();
        error = motivo;
        return false;
    };
    const zip_int64_t total = zip_get_num_entries(archivo.zip, 0);
    qint64 leidos = 0;
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archivo.zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return falla(QStringLiteral("el índice del documento está dañado"));
        Entrada e;
        e.Nombre = QString::fromUtf8(st.name);
        // The storing method is remembered for Escribir. OpenDocument expects its mimetype entry
        // first and uncompressed, and keeping order and method preserves that. An unknown method
        // counts as compressed.
        e.Comprimida = !(st.valid & ZIP_STAT_COMP_METHOD) || st.comp_method != ZIP_CM_STORE;
        if (st.valid & ZIP_STAT_MTIME)
            e.Modificada = st.mtime;
        const auto demasiado = [&] {
            return falla(QStringLiteral("el documento es demasiado grande: ") + e.Nombre + QStringLiteral(" pasa de ") +
                         QString::number(LimiteEntrada >> 20) + QStringLiteral(" MB o el conjunto de ") +
                         QString::number(LimiteTotal >> 20) + QStringLiteral(" MB"));
        };
        // A first check on the size the index declares, before anything is unpacked. The entry
        // limit is tested first, so the conversion to qint64 sees only sizes within it.
        if ((st.valid & ZIP_STAT_SIZE) &&
            (st.size > zip_uint64_t(LimiteEntrada) || leidos + qint64(st.size) > LimiteTotal))
            return demasiado();
        zip_file_t* f = zip_fopen_index(archivo.zip, zip_uint64_t(i), 0);
        if (!f)
            return falla(motivoZip(zip_error_code_zip(zip_get_error(archivo.zip))));
        // Read as it comes, not by the size the index claims, to one byte
        // past it: what does not match that size is damaged.
        char trozo[65536];
        zip_int64_t n = 0;
        // Both limits are checked again on the bytes that really come out, after each piece, so an
        // entry can pass them by no more than one 64 KB piece.
        while ((n = zip_fread(f, trozo, sizeof trozo)) > 0) {
            e.Datos.append(trozo, qsizetype(n));
            if (e.Datos.size() > LimiteEntrada || leidos + e.Datos.size() > LimiteTotal) {
                zip_fclose(f);
                return demasiado();
            }
        }
        // The error belongs to the open entry, so it is read before zip_fclose releases it.
        const int codigo = n < 0 ? zip_error_code_zip(zip_file_get_error(f)) : ZIP_ER_OK;
        zip_fclose(f);
        if (n < 0)
            return falla(motivoZip(codigo));
        if ((st.valid & ZIP_STAT_SIZE) && zip_uint64_t(e.Datos.size()) != st.size)
            return falla(QStringLiteral("el documento está dañado"));
        leidos += e.Datos.size();
        Entradas.push_back(std::move(e));
    }
    return true;
}

// Packs the entries into a zip held in memory, in their order in Entradas. It throws bad_alloc
// when the archive cannot be created and runtime_error when adding an entry or closing fails.
QByteArray TPaqueteZip::Escribir() const
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &ze);
    ArchivoZip archivo;
    if (fuente)
        archivo.zip = zip_open_from_source(fuente, ZIP_TRUNCATE, &ze);
    zip_error_fini(&ze);
    if (!archivo.zip) {
        if (fuente)
            zip_source_free(fuente);
        throw std::bad_alloc();
    }
    // The archive is written into the source, read out below.
    zip_source_keep(fuente);
    for (const Entrada& e : Entradas) {
        // The entries' data outlive the archive, which reads them at its close.
        zip_source_t* datos = zip_source_buffer(archivo.zip, e.Datos.constData(), zip_uint64_t(e.Datos.size()), 0);
        const QByteArray nombre = e.Nombre.toUtf8();
        const zip_int64_t i = datos ? zip_file_add(archivo.zip, nombre.constData(), datos, ZIP_FL_ENC_UTF_8) : -1;
        // Once added, the data source belongs to the archive; when adding fails it is still ours
        // to free, as is the reference kept on fuente. The archive itself goes with ArchivoZip,
        // after the message has been read from it.
        if (i < 0) {
            if (datos)
                zip_source_free(datos);
            zip_source_free(fuente);
            throw std::runtime_error(std::string("zip: ") + zip_strerror(archivo.zip));
        }
        zip_set_file_compression(archivo.zip, zip_uint64_t(i), e.Comprimida ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (e.Modificada)
            zip_file_set_mtime(archivo.zip, zip_uint64_t(i), e.Modificada, 0);
    }
    QByteArray salida;
    // The packing happens in this call. If it fails the archive stays open, so its message can be
    // read and ArchivoZip discards it.
    const bool cerrado = zip_close(archivo.zip) == 0;
    if (!cerrado) {
        const std::string motivo = zip_strerror(archivo.zip);
        zip_source_free(fuente);
        throw std::runtime_error("zip: " + motivo);
    }
    // A successful close has already freed the archive.
    archivo.zip = nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip deletes the target of an archive without entries; the result is then an empty array.
    if (!zip_source_is_deleted(fuente) && zip_source_stat(fuente, &st) == 0 && zip_source_open(fuente) == 0) {
        salida.resize(qsizetype(st.size));
        const zip_int64_t n = zip_source_read(fuente, salida.data(), st.size);
        salida.resize(n < 0 ? 0 : qsizetype(n));
        zip_source_close(fuente);
    }
    zip_source_free(fuente);
    return salida;
}

// The pointer goes into Entradas and holds only until that list changes. Names are compared
// exactly, case included.
TPaqueteZip::Entrada* TPaqueteZip::Buscar(const QString& nombre)
{
    for (Entrada& e : Entradas)
        if (e.Nombre == nombre)
            return &e;
    return nullptr;
}

// Goes by the extension alone, in any case: "Carta.DOCX" and "carta.v2.odt" are both recognised,
// whatever they contain.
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
    // A zip that opens well but lacks the format's text parts is refused here, such as some other
    // archive renamed to .docx.
    if (PartesDeTexto().isEmpty()) {
        error = QStringLiteral("el documento no tiene texto");
        return false;
    }
    return true;
}

QStringList TDocumentoWord::PartesDeTexto() const
{
    // Word numbers its headers and footers, as in word/header1.xml; the digits may be missing.
    // OpenDocument keeps them in styles.xml, which is why that part counts as text.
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
    // With "$No" in one run and "m$" in the next, texto reads "$Nom$" while lugar points to the
    // five characters on either side of the tags between them.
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
    // texto still holds the XML's escapes, so the placeholder is escaped as well: for the name A&B
    // the search is for "$A&amp;B$".
    const QString marcaXml = escaparXml(marca);
    std::vector<qsizetype> encontrados;
    for (qsizetype p = texto.indexOf(marcaXml); p >= 0; p = texto.indexOf(marcaXml, p + marcaXml.size()))
        encontrados.push_back(p);
    if (encontrados.empty())
        return xml;
    // A Word break cannot stand inside w:t, so the text element is closed before it and opened
    // again after; OpenDocument allows the break within the text.
    const QString salto = formato == Formato::OpenDocument
                              ? QStringLiteral("<text:line-break/>")
                              : QStringLiteral("</w:t><w:br/><w:t xml:space=\"preserve\">");
    // The pair comes first in the pattern so that "\r\n" counts as one break. Lines are escaped
    // before they are joined, which leaves the tags of salto intact.
    QStringList lineas = valor.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (QString& l : lineas)
        l = escaparXml(l);
    const QString sustituto = lineas.join(salto);
    QString r = xml;
    // From the last one, so that the places of the earlier ones hold.
    for (auto it = encontrados.rbegin(); it != encontrados.rend(); ++it) {
        const qsizetype inicio = *it;
        // Removes the placeholder's characters one by one from the last to the second, leaving the
        // tags between them so the XML stays balanced. The value takes the place of the first "$"
        // and with it the first run's formatting.
        for (qsizetype k = inicio + marcaXml.size() - 1; k > inicio; --k)
            r.remove(lugar[static_cast<size_t>(k)], 1);
        r.replace(lugar[static_cast<size_t>(inicio)], 1, sustituto);
        ++reemplazos;
    }
    return r;
}

// Returns the number of placeholders replaced over all parts. The pairs run in list order, each on
// the result of the one before, so a placeholder inside a value is replaced too if its pair comes
// later.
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
    QByteArray paquete;
    try {
        paquete = m_paquete.Escribir();
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
        return false;
    }
    // QSaveFile writes to a temporary file and takes the document's place only at commit, so a
    // failed write leaves the old document as it was.
    QSaveFile f(m_archivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(paquete) < 0 || !f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

// Gives the text without markup. Paragraph ends and breaks become newlines while the tags still
// exist, then the tags go, and the escapes are undone last so that a written "&lt;b&gt;" is not
// taken for a tag.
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
