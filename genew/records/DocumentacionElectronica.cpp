/*
 * Composes the SQL for a record's links and stored files, runs it, and turns the rows into lists,
 * new identifiers, preview choices and mails. The Sentencia functions only build text; the reading
 * and storing functions hand that text to the bd helpers. A record is known by its table name and
 * key, the pair that Condicion writes into most statements. Storing a file goes from its extension
 * to a prefix, from the prefix to an unused identifier, and then to the data module, all inside
 * one transaction. For mailing, one group of functions packs a document into a text with "|" and
 * another takes it apart, so both must agree on the separator.
 */
#include "genew/records/DocumentacionElectronica.h"

#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "platform/core/TDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringDecoder>
#include <QRegularExpression>

namespace docelec {

namespace {


// Begins with blanks and ends without one, so it can follow a table name directly, and further
// conditions must bring their own leading blanks. The two literals are built here so that callers
// cannot forget the quoting.
QString Condicion(const QString& Tabla, const QString& Clave)
{
    return QStringLiteral("   WHERE NombreTabla = ") + Entrecomillar(Tabla) + QStringLiteral("    AND ClaveTabla = ") + Entrecomillar(Clave);
}

// The extension as the location's last dotted part after its folders, with
// the dot, upper case; empty without one.
QString ExtensionMayusculas(const QString& Ubicacion)
{
    // The last separator of either style is found first, so that a dot in a folder name is not
    // taken for an extension. In C:\v1.2\nota the dot is at 5 and the last backslash at 7, which
    // gives the empty text. With neither present both positions are -1 and the strict comparison
    // also gives the empty text.
    const qsizetype barra = std::max(Ubicacion.lastIndexOf(QLatin1Char('/')), Ubicacion.lastIndexOf(QLatin1Char('\\')));
    const qsizetype punto = Ubicacion.lastIndexOf(QLatin1Char('.'));
    return punto > barra ? Ubicacion.mid(punto).toUpper() : QString();
}

}  // namespace

// LeerEnlaces reads these columns by name, so a column renamed here must change there too. No
// order is asked for: the rows come as the server returns them.
QString SentenciaEnlaces(const QString& Tabla, const QString& Clave)
{
    return QStringLiteral("SELECT Nombre, Ubicacion, Descripcion FROM DOCUTRON") + Condicion(Tabla, Clave);
}

QString SentenciaAdjuntos(const QString& Tabla, const QString& Clave)
{
    return QStringLiteral("SELECT IdObjeto, Nombre, Descripcion, FechaCreacion, HoraCreacion, TipoObjeto FROM BLOBTAB") +
           Condicion(Tabla, Clave);
}

// A link has no identifier of its own: table, key and title together pick it out, so links of one
// record that share a title are matched together.
QString SentenciaDescripcionEnlace(const QString& Tabla, const QString& Clave, const QString& Titulo)
{
    return QStringLiteral("SELECT Descripcion FROM DOCUTRON") + Condicion(Tabla, Clave) +
           QStringLiteral("    AND Nombre = ") + Entrecomillar(Titulo) + QStringLiteral("  ORDER BY NombreTabla, ClaveTabla DESC");
}

QString SentenciaDescripcionAdjunto(const QString& Tabla, const QString& Clave, const QString& IdObjeto)
{
    return QStringLiteral("SELECT Descripcion FROM BLOBTAB") + Condicion(Tabla, Clave) +
           QStringLiteral("    AND IdObjeto = ") + Entrecomillar(IdObjeto) +
           QStringLiteral("  ORDER BY NombreTabla, ClaveTabla DESC");
}

// Changes each link of the record that carries the title, and nothing when none does. The new
// description is a quoted literal like the key, so it may hold quotes.
QString SentenciaActualizarDescripcionEnlace(const QString& Tabla, const QString& Clave, const QString& Titulo,
                                             const QString& Descripcion)
{
    return QStringLiteral("UPDATE DOCUTRON   SET Descripcion = ") + Entrecomillar(Descripcion) +
           QStringLiteral("  WHERE NombreTabla = ") + Entrecomillar(Tabla) + QStringLiteral("    AND ClaveTabla = ") + Entrecomillar(Clave) +
           QStringLiteral("    AND Nombre = ") + Entrecomillar(Titulo);
}

QString SentenciaActualizarDescripcionAdjunto(const QString& Tabla, const QString& Clave, const QString& IdObjeto,
                                              const QString& Descripcion)
{
    return QStringLiteral("UPDATE BLOBTAB   SET Descripcion = ") + Entrecomillar(Descripcion) +
           QStringLiteral("  WHERE NombreTabla = ") + Entrecomillar(Tabla) + QStringLiteral("    AND ClaveTabla = ") + Entrecomillar(Clave) +
           QStringLiteral("    AND IdObjeto = ") + Entrecomillar(IdObjeto);
}

// DELETE without FROM is accepted by Transact-SQL, as is the TOP used further down; another SQL
// dialect would need both rewritten.
QString SentenciaEliminarEnlace(const QString& Tabla, const QString& Clave, const QString& Titulo)
{
    return QStringLiteral("DELETE DOCUTRON") + Condicion(Tabla, Clave) + QStringLiteral("    AND Nombre = ") + Entrecomillar(Titulo);
}

QString SentenciaEliminarAdjunto(const QString& Tabla, const QString& Clave, const QString& IdObjeto)
{
    return QStringLiteral("DELETE BLOBTAB") + Condicion(Tabla, Clave) + QStringLiteral("    AND IdObjeto = ") +
           Entrecomillar(IdObjeto);
}

// The zero padding of the identifiers is what makes text order agree with number order: Pdf0010
// sorts after Pdf0009, while an unpadded Pdf9 would sort after Pdf10. NuevoIdObjeto deals with the
// numbers that outgrow four digits.
QString SentenciaMayorIdentificador(const QString& Tabla, const QString& Clave, const QString& Prefijo)
{
    return QStringLiteral("SELECT TOP 1 IdObjeto FROM BLOBTAB   WHERE NombreTabla = ") + Entrecomillar(Tabla) +
           QStringLiteral("  AND ClaveTabla = ") + Entrecomillar(Clave) + QStringLiteral("  AND IdObjeto LIKE ") +
           Entrecomillar(Prefijo + QLatin1Char('%')) + QStringLiteral("  ORDER BY IdObjeto DESC");
}

// The UNION lets a record count when it has links only or files only, and removes the repeats, so
// a record with both appears once.
QString SentenciaRegistroVecino(const QString& Tabla, const QString& Clave, Movimiento Mover)
{
    QString s = QStringLiteral(
                    "WITH Documentos(NombreTabla, ClaveTabla) AS (   SELECT NombreTabla, ClaveTabla FROM DOCUTRON   "
                    "UNION   SELECT NombreTabla, ClaveTabla FROM BLOBTAB ) SELECT TOP 1 ClaveTabla FROM Documentos   "
                    "WHERE NombreTabla = ") +
                Entrecomillar(Tabla);
    switch (Mover) {
    case Movimiento::Primero:
        return s + QStringLiteral("  ORDER BY NombreTabla, ClaveTabla");
    case Movimiento::Ultimo:
        return s + QStringLiteral("  ORDER BY NombreTabla, ClaveTabla DESC");
    // Siguiente and Anterior compare strictly, so the record at Clave is not answered again. Clave
    // itself need not have documents.
    case Movimiento::Siguiente:
        return s + QStringLiteral("    AND ClaveTabla > ") + Entrecomillar(Clave) + QStringLiteral("  ORDER BY NombreTabla, ClaveTabla");
    case Movimiento::Anterior:
        break;
    }
    // Anterior ends here. The order is descending so that TOP 1 takes the nearest lower key:
    // standing on C with A and B below, it answers B, where ascending order would jump to A.
    return s + QStringLiteral("    AND ClaveTabla < ") + Entrecomillar(Clave) + QStringLiteral("  ORDER BY NombreTabla, ClaveTabla DESC");
}

QString SentenciaDireccionCorreo(const QString& Tabla, const QString& Clave)
{
    // The table name enters the statement unquoted, so only the two fixed names may pass this
    // point. A name such as dbo.Cliente is cut to CLIENTE before the test.
    const QString t = Tabla.section(QLatin1Char('.'), -1).toUpper();
    if (t != QLatin1String("CLIENTE") && t != QLatin1String("PROVEEDR"))
        return QString();
    return QStringLiteral("SELECT DirecCorreoElectronico FROM ") + t + QStringLiteral("  WHERE Codigo = ") +
           Entrecomillar(Clave.section(QLatin1Char('|'), 0, 0));
}

// The endings hold no dot, so pdf, .pdf and informe.pdf all give Pdf; a bare extension and a whole
// name both work. No ending of one kind is the tail of another kind's, so the order of the rows
// does not matter; a new row should keep it so.
QString TipoArchivo(const QString& Nombre)
{
    static const struct {
        const char* tipo;
        QStringList finales;
    } tipos[] = {
        {"Word", {"DOC", "DOCX"}},   {"Excel", {"XLS", "XLSX"}},
        {"PowerPoint", {"PPT", "PPTX"}}, {"Pdf", {"PDF"}},
        {"Img", {"JPG", "JPEG", "PNG", "BMP", "GIF", "TIFF"}}, {"Audio", {"WAV"}},
    };
    const QString n = Nombre.toUpper();
    for (const auto& t : tipos)
        for (const QString& f : t.finales)
            if (n.endsWith(f))
                return QString::fromLatin1(t.tipo);
    return QString();
}

// The prefix decides which run of numbers a file joins: a PNG and a JPG both count under Img. None
// of the prefixes is the beginning of another, so a LIKE on one cannot pick up identifiers of a
// second kind.
QString PrefijoIdentificador(const QString& Extension)
{
    const QString tipo = TipoArchivo(Extension);
    return tipo.isEmpty() || tipo == QLatin1String("Audio") ? QStringLiteral("Archivo") : tipo;
}

// With prefix Pdf, Pdf0041 leaves 0041, read as 41, and gives Pdf0042. An empty Mayor, as for the
// first file of a kind, gives Pdf0001. Four is a minimum width: Pdf9999 is followed by Pdf10000.
QString IdentificadorSiguiente(const QString& Prefijo, const QString& Mayor)
{
    bool ok = false;
    const qlonglong n = Mayor.mid(Prefijo.size()).toLongLong(&ok);
    return Prefijo + QStringLiteral("%1").arg((ok ? n : 0) + 1, 4, 10, QLatin1Char('0'));
}

QString IdentificadorSiguienteNumerico(const QString& Prefijo, const QStringList& Existentes)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    qlonglong mayor = 0;
    for (const QString& id : Existentes) {
        // Case is ignored because LIKE under a case-insensitive collation also returns pdf0007.
        if (!id.startsWith(Prefijo, Qt::CaseInsensitive))
            continue;
        const QString resto = id.mid(Prefijo.size()).trimmed();
        // Only plain digits count, so a rest with letters or a sign is passed over. Pdf9999,
        // Pdf10000 and Pdfx give 10000 as the highest. Digits too long for 64 bits convert to 0
        // and leave the highest as it was.
        if (digitos.match(resto).hasMatch())
            mayor = std::max(mayor, resto.toLongLong());
    }
    return Prefijo + QStringLiteral("%1").arg(mayor + 1, 4, 10, QLatin1Char('0'));
}

// The tests run in order and the first that fits wins: the extension, which needs no disk access,
// then a folder on disk, then the file's content, and last navigation.
VistaPrevia ElegirVista(const QString& Ubicacion)
{
    VistaPrevia v;
    v.Ruta = Ubicacion;
    const QString ext = ExtensionMayusculas(Ubicacion);
    static const QStringList imagenes = {".BMP", ".JPG", ".JPEG", ".WMF", ".PNG"};
    if (imagenes.contains(ext)) {
        v.Tipo = Vista::Imagen;
    } else if (ext == QLatin1String(".PDF")) {
        v.Tipo = Vista::Pdf;
    } else if (ext == QLatin1String(".WAV")) {
        v.Tipo = Vista::Audio;
        v.OpcionesGrabadora = QStringLiteral("Opciones=PlayOnly,FileName:") + Ubicacion;
    } else if (!Ubicacion.isEmpty() && QFileInfo(Ubicacion).isDir()) {
        v.Tipo = Vista::Carpeta;
    } else if (QDir::isAbsolutePath(Ubicacion) && !Ubicacion.contains(QLatin1String("://"))) {
        // A text goes into the view as text: a browser control takes a file
        // of text for a page (its lines run together, its "<" start markup)
        // or shows nothing at all.
        const QMimeType tipo = QFileInfo(Ubicacion).isFile() ? QMimeDatabase().mimeTypeForFile(Ubicacion)
                                                              : QMimeType();
        // HTML must be asked before plain text: Qt counts text/html as a kind of text/plain, so
        // the other order would show pages as their source.
        if (tipo.isValid() && tipo.inherits(QStringLiteral("text/html"))) {
            v.Tipo = Vista::Pagina;
            v.PaginaEnBlanco = true;
            v.Direccion = QUrl::fromLocalFile(Ubicacion);
        } else if (tipo.isValid() && tipo.inherits(QStringLiteral("text/plain"))) {
            v.Tipo = Vista::Texto;
        } else {
            // A file that does not exist comes here too, since its type was left as the invalid
            // default.
            v.Tipo = Vista::EnBlanco;
        }
    } else {
        v.Tipo = Vista::Pagina;
        // Relative paths that are not folders and an empty location also end here; the empty one
        // gives an empty address.
        v.Direccion = QUrl(Ubicacion);
    }
    return v;
}

QString PaginaDeTexto(const QString& Ruta)
{
    // enough to read a note or a log's start without holding the window
    constexpr qint64 kMaximo = 1 << 20;
    QFile f(Ruta);
    // A file that cannot be opened gives the empty text, while an empty file gives an empty pre
    // block, so the caller can tell them apart.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray datos = f.read(kMaximo);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder keeps state, so a character cut in half by the size limit stays pending and is
    // not counted as an error. The result is taken as a QString at once because hasError means
    // something only after the conversion has run.
    QString texto = utf8(datos);
    // Latin-1 has a character for each byte value, so this second reading cannot fail.
    if (utf8.hasError())
        texto = QString::fromLatin1(datos);
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return QStringLiteral("<pre>") + texto.toHtmlEscaped() + QStringLiteral("</pre>");
}

// Title and location lose their outer blanks; the description is kept as stored.
QList<Enlace> LeerEnlaces(const QString& Tabla, const QString& Clave)
{
    const db::Result r = bd::Filas(SentenciaEnlaces(Tabla, Clave));
    QList<Enlace> enlaces;
    for (int i = 0; i < r.rows.size(); ++i)
        enlaces << Enlace{bd::TextoDe(r.value(i, u"Nombre")).trimmed(), bd::TextoDe(r.value(i, u"Ubicacion")).trimmed(),
                          bd::TextoDe(r.value(i, u"Descripcion"))};
    return enlaces;
}

QList<Adjunto> LeerAdjuntos(const QString& Tabla, const QString& Clave)
{
    const db::Result r = bd::Filas(SentenciaAdjuntos(Tabla, Clave));
    QList<Adjunto> adjuntos;
    for (int i = 0; i < r.rows.size(); ++i) {
        const TDateTime fecha = bd::FechaDe(r.value(i, u"FechaCreacion"));
        const TDateTime hora = bd::FechaDe(r.value(i, u"HoraCreacion"));
        // The zero date (30/12/1899) is no date: shown empty, and a time
        // stored as a date-time shows its time alone.
        const bool conFecha = r.value(i, u"FechaCreacion").isValid() && !r.value(i, u"FechaCreacion").isNull() &&
                              int(fecha.value()) != 0;
        const bool conHora = r.value(i, u"HoraCreacion").isValid() && !r.value(i, u"HoraCreacion").isNull();
        // The whole part of a date-time is the day and the fraction the time, so 45292.75 is cut
        // to 45292 and shown as 1 January 2024. The values go in by position and must follow the
        // order of the fields in Adjunto.
        adjuntos << Adjunto{bd::TextoDe(r.value(i, u"IdObjeto")).trimmed(), bd::TextoDe(r.value(i, u"Nombre")),
                            conFecha ? DateToStr(TDateTime(double(int(fecha.value())))) : QString(),
                            conHora ? TimeToStr(hora) : QString(), bd::TextoDe(r.value(i, u"TipoObjeto")).trimmed()};
    }
    return adjuntos;
}

// Asks for one row first and reads the whole list of identifiers only when the number that follows
// is taken. With Pdf0001 to Pdf10000 stored, text order answers Pdf9999, Pdf10000 exists, and the
// list gives Pdf10001. The identifier is not reserved, so ask for it just before storing.
QString NuevoIdObjeto(const QString& Tabla, const QString& Clave, const QString& Extension)
{
    const QString prefijo = PrefijoIdentificador(Extension);
    const QString mayor = bd::Texto(SentenciaMayorIdentificador(Tabla, Clave, prefijo)).trimmed();
    const QString id = IdentificadorSiguiente(prefijo, mayor);
    const QString existe = QStringLiteral("SELECT IdObjeto FROM BLOBTAB") + Condicion(Tabla, Clave) +
                           QStringLiteral("    AND IdObjeto = ") + Entrecomillar(id);
    if (!bd::Existe(existe))
        return id;
    // Text order put Pdf9999 after Pdf10000: number from the highest as a
    // number instead.
    const db::Result r = bd::Filas(QStringLiteral("SELECT IdObjeto FROM BLOBTAB") + Condicion(Tabla, Clave) +
                                   QStringLiteral("  AND IdObjeto LIKE ") + Entrecomillar(prefijo + QLatin1Char('%')));
    QStringList ids;
    for (int i = 0; i < r.rows.size(); ++i)
        ids << bd::TextoDe(r.value(i, u"IdObjeto")).trimmed();
    return IdentificadorSiguienteNumerico(prefijo, ids);
}

QString GuardarDocumentoAdjunto(TModuloDatos& Modulo, const QString& Tabla, const QString& Clave,
                                const QString& Extension, const QString& Nombre, const QString& Path)
{
    QString id;
    // The identifier is chosen inside the transaction that stores the file. An exception from
    // either step leaves before Commit, so an identifier is answered only for a file that was
    // committed.
    TTransaccion t(QStringLiteral("Database"));
    id = NuevoIdObjeto(Tabla, Clave, Extension);
    Modulo.SetArchivoEnBLOBTAB(Tabla, Clave, id, Extension, Path, Nombre.left(255), QString());
    t.Commit();
    return id;
}

QString RegistroVecino(const QString& Tabla, const QString& Clave, Movimiento Mover)
{
    const db::Result r = bd::Filas(SentenciaRegistroVecino(Tabla, Clave, Mover));
    // The key is answered untrimmed, as stored, so that it can be passed back as Clave for the
    // next step.
    return r.rows.isEmpty() ? QString() : bd::TextoDe(r.value(0, u"ClaveTabla"));
}

QString DireccionCorreo(const QString& Tabla, const QString& Clave)
{
    const QString s = SentenciaDireccionCorreo(Tabla, Clave);
    return s.isEmpty() ? QString() : bd::Texto(s).trimmed();
}

// ------------------------------------------------------------ mailing

namespace {


// A link entry's title and location: the location starts after the last
// "|" (a title is the user's text and may hold one; an address does not).
std::pair<QString, QString> PartesEnlace(const QString& Entrada)
{
    // The entry Plano|rev 2|C:\p.pdf gives the title Plano|rev 2 and the location C:\p.pdf. An
    // entry without a bar is all title, with an empty location.
    const qsizetype p = Entrada.lastIndexOf(QLatin1Char('|'));
    return p < 0 ? std::pair{Entrada, QString()} : std::pair{Entrada.left(p), Entrada.mid(p + 1)};
}

// Both tests look at the disk at the moment of the call. A web address or a file that has gone is
// neither, and the mail then treats it as a reference.
bool EsCarpeta(const QString& Ubicacion) { return !Ubicacion.isEmpty() && QFileInfo(Ubicacion).isDir(); }
bool EsArchivo(const QString& Ubicacion) { return !Ubicacion.isEmpty() && QFileInfo(Ubicacion).isFile(); }

}  // namespace

// Ubicacion must hold no "|", because PartesEnlace cuts at the last one.
QString EntradaEnlace(const QString& Titulo, const QString& Ubicacion)
{
    return Titulo + QLatin1Char('|') + Ubicacion;
}

// Here the identifier must hold no "|", because NombreArchivoEntrada cuts at the first one; the
// file name may hold more.
QString EntradaAdjunto(const Adjunto& A)
{
    return A.IdObjeto + QLatin1Char('|') + A.NombreArchivo();
}

QString NombreArchivoEntrada(const QString& Entrada)
{
    // Without a bar indexOf gives -1, so the text is taken from 0, the whole entry.
    // Img0001|a/b.png ends as a_b.png.
    QString n = Entrada.mid(Entrada.indexOf(QLatin1Char('|')) + 1);
    // A stored name is the user's text: it names a file, never a folder.
    n.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // Nothing, one dot or two dots would name no file or a folder; they become _, _. and _..
    // respectively.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        n = QStringLiteral("_") + n;
    return n;
}

// The last path is closed too: paths a and b give a|b|, and no attachments give the empty text.
QString Correo::TextoAdjuntos() const
{
    QString r;
    for (const QString& a : Adjuntos)
        r += a + QLatin1Char('|');
    return r;
}

QString ComprobarEnlaces(const QStringList& Lista)
{
    if (Lista.isEmpty())
        return QStringLiteral("¡Debe seleccionar algún documento!");
    // Only a folder on its own is refused. Among several entries it passes, and CorreoEnlaces
    // leaves it out.
    if (Lista.size() == 1 && EsCarpeta(PartesEnlace(Lista.first()).second))
        return QStringLiteral("¡No se puede enviar este tipo de documento!");
    return QString();
}

Correo CorreoEnlaces(const QStringList& Lista)
{
    Correo c;
    for (const QString& e : Lista)
        if (const QString u = PartesEnlace(e).second; EsArchivo(u))
            c.Adjuntos << u;
    if (Lista.size() == 1) {
        const auto [titulo, ubicacion] = PartesEnlace(Lista.first());
        c.Asunto = titulo;
        // A single link that is no existing file is written out with title and location, since
        // nothing is attached that could show it.
        c.Texto = EsArchivo(ubicacion) ? QStringLiteral("Ver documentos adjuntos...")
                                       : QStringLiteral("La referencia siguiente puede ser de su interés: ") + titulo +
                                             QStringLiteral(" (") + ubicacion + QLatin1Char(')');
        return c;
    }
    c.Asunto = QStringLiteral("Documentos/referencias de su interés");
    c.Texto = QStringLiteral("Adjunto le remitimos los siguientes documentos/referencias: ") + CRLF;
    for (const QString& e : Lista) {
        const auto [titulo, ubicacion] = PartesEnlace(e);
        if (EsCarpeta(ubicacion))
            continue;
        // An attached file is named without its path: Oferta at C:\docs\oferta.pdf gives Oferta
        // (oferta.pdf). Other locations are given whole, as the reader needs them to reach the
        // document.
        c.Texto += titulo + QStringLiteral(" (") + (EsArchivo(ubicacion) ? QFileInfo(ubicacion).fileName() : ubicacion) +
                   QLatin1Char(')') + CRLF;
    }
    return c;
}

// Rutas is attached as given, without checking the files, so the caller must have written them
// before. The names in the text come from Lista: the entry Img0003|foto.png gives Img0003
// (foto.png) in a mail of several, while a single one puts foto.png in the subject.
Correo CorreoAdjuntos(const QStringList& Lista, const QStringList& Rutas)
{
    Correo c;
    c.Adjuntos = Rutas;
    if (Lista.size() == 1) {
        c.Asunto = NombreArchivoEntrada(Lista.first());
        c.Texto = QStringLiteral("Ver documentos adjuntos...");
        return c;
    }
    c.Asunto = QStringLiteral("Documentos/referencias de su interés");
    c.Texto = QStringLiteral("Adjunto le remitimos los siguientes documentos/referencias: ") + CRLF;
    for (const QString& e : Lista)
        c.Texto += e.section(QLatin1Char('|'), 0, 0) + QStringLiteral(" (") + NombreArchivoEntrada(e) +
                   QLatin1Char(')') + CRLF;
    return c;
}

}  // namespace docelec
