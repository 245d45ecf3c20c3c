#pragma once
// The documents of a record: links (DOCUTRON) and files stored in the
// database (BLOBTAB). What the documents window reads, writes and decides
// without a window: its statements, the kind of a stored file and its next
// identifier, how a link is previewed, and the listing, storing and stepping
// between records on the company database.
//
// Every value in a statement is an SQL literal with its quotes doubled
// (Entrecomillar), so a key or a title that holds a quote stays a value.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class TModuloDatos;

namespace docelec {

// ------------------------------------------------------------ statements
QString SentenciaEnlaces(const QString& Tabla, const QString& Clave);
QString SentenciaAdjuntos(const QString& Tabla, const QString& Clave);
QString SentenciaDescripcionEnlace(const QString& Tabla, const QString& Clave, const QString& Titulo);
QString SentenciaDescripcionAdjunto(const QString& Tabla, const QString& Clave, const QString& IdObjeto);
QString SentenciaActualizarDescripcionEnlace(const QString& Tabla, const QString& Clave, const QString& Titulo,
                                             const QString& Descripcion);
QString SentenciaActualizarDescripcionAdjunto(const QString& Tabla, const QString& Clave, const QString& IdObjeto,
                                              const QString& Descripcion);
QString SentenciaEliminarEnlace(const QString& Tabla, const QString& Clave, const QString& Titulo);
QString SentenciaEliminarAdjunto(const QString& Tabla, const QString& Clave, const QString& IdObjeto);
// The highest identifier of a kind for the record, in text order.
QString SentenciaMayorIdentificador(const QString& Tabla, const QString& Clave, const QString& Prefijo);

enum class Movimiento { Primero, Anterior, Siguiente, Ultimo };
// The key of the record of the same table with documents, first, last, or
// next to Clave (keys compare as texts).
QString SentenciaRegistroVecino(const QString& Tabla, const QString& Clave, Movimiento Mover);

// The mail address of a customer or supplier record (CLIENTE, PROVEEDR,
// qualified or not; the code is the key's first "|" part); empty for any
// other table.
QString SentenciaDireccionCorreo(const QString& Tabla, const QString& Clave);

// ------------------------------------------------------------ kinds
// "Word", "Excel", "PowerPoint", "Pdf", "Img" or "Audio" by the ending of the
// upper-cased name; empty for none of them.
QString TipoArchivo(const QString& Nombre);
// The identifier prefix of a stored file by its extension: the kind, and
// "Archivo" for any other (a recording included).
QString PrefijoIdentificador(const QString& Extension);
// The identifier after the highest one of the prefix in text order: the rest
// read as a number (0 when it is none) plus one, at least four digits.
QString IdentificadorSiguiente(const QString& Prefijo, const QString& Mayor);
// The identifier after the highest one whose rest is a number, for when the
// text order's answer already exists (beyond 9,999 objects of a kind).
QString IdentificadorSiguienteNumerico(const QString& Prefijo, const QStringList& Existentes);

// ------------------------------------------------------------ preview
// Texto: a file of text, shown as it is; EnBlanco: nothing can preview it.
enum class Vista { Imagen, Pdf, Audio, Carpeta, Pagina, Texto, EnBlanco };
struct VistaPrevia {
    Vista Tipo = Vista::Pagina;
    QString Ruta;             // the location (picture, PDF, recording, folder, text)
    QUrl Direccion;           // the page's address
    bool PaginaEnBlanco = false;  // a local file: a blank page first
    QString OpcionesGrabadora;    // the recorder's options for a recording
};
// How a link's location is previewed: by its extension (pictures, PDF, WAV),
// an existing folder; an absolute path by what the file holds (an HTML page,
// a text, else nothing: a file missing or of another kind); any other
// location navigated as typed.
VistaPrevia ElegirVista(const QString& Ubicacion);
// A text file's start as a page that shows it as it is (line breaks, blanks
// and any markup as written); UTF-8, else Latin-1.
QString PaginaDeTexto(const QString& Ruta);

// ------------------------------------------------------------ database
struct Enlace {
    QString Nombre, Ubicacion, Descripcion;
};
struct Adjunto {
    QString IdObjeto, Nombre, Fecha, Hora, TipoObjeto;
    QString NombreArchivo() const { return Nombre + QLatin1Char('.') + TipoObjeto; }
};
QList<Enlace> LeerEnlaces(const QString& Tabla, const QString& Clave);
QList<Adjunto> LeerAdjuntos(const QString& Tabla, const QString& Clave);
// The identifier the next stored file of that extension gets; never one
// that exists.
QString NuevoIdObjeto(const QString& Tabla, const QString& Clave, const QString& Extension);
// Stores a file under a new identifier (its name cut to 255 characters) and
// answers it; raised when the file cannot be read or stored. Nothing stored
// is replaced.
QString GuardarDocumentoAdjunto(TModuloDatos& Modulo, const QString& Tabla, const QString& Clave,
                                const QString& Extension, const QString& Nombre, const QString& Path);
// The key found by the move, or empty when there is none.
QString RegistroVecino(const QString& Tabla, const QString& Clave, Movimiento Mover);
// The mail address of a customer or supplier record; empty without one.
QString DireccionCorreo(const QString& Tabla, const QString& Clave);

// ------------------------------------------------------------ mailing
// The selection lists hold one entry per document: a link as its title, "|"
// and its location; a stored file as its identifier, "|" and its file name.
QString EntradaEnlace(const QString& Titulo, const QString& Ubicacion);
QString EntradaAdjunto(const Adjunto& A);
// The file name of a stored file's entry, as written for a mail: the part
// after the first "|", with no folder in it.
QString NombreArchivoEntrada(const QString& Entrada);

const QString DestinatarioPorDefecto = QStringLiteral("Introduzca aquí la dirección de correo del destinatario...");

struct Correo {
    QString Asunto, Texto;
    QStringList Adjuntos;  // the files attached, in the list's order
    // The attachments as the mail service takes them: each path and "|".
    QString TextoAdjuntos() const;
};
// Why the links cannot be mailed ("" when they can).
QString ComprobarEnlaces(const QStringList& Lista);
// The mail of links: existing files attached, anything else a reference in
// the text; folders neither.
Correo CorreoEnlaces(const QStringList& Lista);
// The mail of stored files written to Rutas (one per entry, same order).
Correo CorreoAdjuntos(const QStringList& Lista, const QStringList& Rutas);

}  // namespace docelec
