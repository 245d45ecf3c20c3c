// Word and text documents: their text read in-process, and the work handed to
// the external document program through its arguments, values and result
// files (one set per call, named by a new GUID, removed afterwards).
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Sistema.h"
#include "genew/framework/DocumentosExternos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {


// A path as one argument of the command line: quoted when it holds blanks.
QString Argumento(const QString& Ruta)
{
    return Ruta.contains(QLatin1Char(' ')) ? QLatin1Char('"') + Ruta + QLatin1Char('"') : Ruta;
}

bool GrabarLineas(const QString& Path, const QString& Texto, QString& Error)
{
    QFile f(Path);
    // The flush pushes buffered bytes out here, so a full disk is reported as a failure and not
    // lost when the file closes.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Texto.toUtf8()) < 0 || !f.flush()) {
        Error = f.errorString();
        return false;
    }
    return true;
}

// The file's lines as one text, CR LF between lines.
QString LineasDeArchivo(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se puede leer el archivo: ") + Path);
    QByteArray datos = f.readAll();
    // These three bytes are the UTF-8 byte order mark, which is not part of the first line.
    if (datos.startsWith("\xEF\xBB\xBF"))
        datos.remove(0, 3);
    // Splitting at LF and then dropping a trailing CR accepts both line endings, even mixed in one
    // file.
    QStringList lineas = QString::fromUtf8(datos).split(QLatin1Char('\n'));
    for (QString& l : lineas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line break leaves one empty piece after the split. Only that one goes: "a", a blank
    // line and the end give "a" plus one CR LF.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas.join(CRLF);
}

// The temporary folder + the document's file name with ".txt" in place of its
// extension (added when it has none).
QString ArchivoTexto(const QString& Documento)
{
    const QFileInfo fi(Documento);
    // Only the last extension is replaced, so "informe.v2.docx" gives "informe.v2.txt". The folder
    // plays no part: documents of the same name share one text file.
    const QString nombre = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return CarpetaTemporalInstalacion() + nombre + QStringLiteral(".txt");
}

// One job for the external program: the command word, its extra argument lines, optional values
// and, on return, the result. EjecutarProgramaDocumentos reads the first fields and fills
// Resultado.
struct TrabajoExterno {
    explicit TrabajoExterno(QString orden, QStringList argumentos = {}, const QString* valores = nullptr)
        : Orden(std::move(orden)), Argumentos(std::move(argumentos)), Valores(valores)
    {
    }
    QString Orden;
    QStringList Argumentos;      // the lines of the arguments file after the document's
    // Not owned: the text must outlive the call that runs the job. Null means that no values file
    // is written.
    const QString* Valores = nullptr;
    bool ConResultado = false;   // the arguments file comes back with the result
    QString Resultado;
};

// Runs the external document program on one set of work files; false when the
// .BAT file could not be written or the program could not be started.
bool EjecutarProgramaDocumentos(const QString& PathDocumento, TrabajoExterno& Trabajo)
{
    const QString carpeta = CarpetaTemporalInstalacion();
    QDir().mkpath(carpeta);
    const QString guid = NuevoGUIDTexto();
    const QString ini = carpeta + guid + QStringLiteral(".INI");
    const QString val = carpeta + guid + QStringLiteral(".VAL");
    const QString bat = carpeta + guid + QStringLiteral(".BAT");
    // Cleans up on every way out, the exceptions below included. It also sets the current
    // directory, which the whole process shares, to the program folder.
    struct Limpieza {
        QStringList archivos;
        ~Limpieza()
        {
            QDir::setCurrent(CarpetaPrograma());
            for (const QString& a : archivos)
                QFile::remove(a);
        }
    } limpieza;
    // Listed before they are written, so a half-written file is removed too. Removing one that was
    // never created does no harm.
    limpieza.archivos << bat << ini;

    QString error;
    QStringList lineas{QStringLiteral("PathDocumento=") + PathDocumento};
    if (Trabajo.Valores) {
        limpieza.archivos << val;
        if (!GrabarLineas(val, *Trabajo.Valores, error))
            throw EInOutError(QStringLiteral("No se puede crear el archivo ") + val + QStringLiteral(": ") + error);
        lineas << QStringLiteral("PathArchivoValores=") + val;
    }
    for (const QString& a : Trabajo.Argumentos)
        lineas << a;
    // The result path is the arguments file itself, so the program's answer overwrites what it was
    // given.
    if (Trabajo.ConResultado)
        lineas << QStringLiteral("PathResultado=") + ini;
    // Kept as one text because it is compared with the file's content after the run.
    const QString argumentos = lineas.join(CRLF) + CRLF;
    if (!GrabarLineas(ini, argumentos, error))
        throw EInOutError(QStringLiteral("No se puede crear el archivo ") + ini + QStringLiteral(": ") + error);

    // The line reads program, command word, arguments file. Only the two paths are quoted when
    // needed, so the command word must hold no blanks.
    const QString linea = Argumento(CarpetaPrograma() + QLatin1String(documentos::NombrePrograma)) +
                          QLatin1Char(' ') + Trabajo.Orden + QLatin1Char(' ') + Argumento(ini);
    // The batch file holds the same line that is started directly below, yet failing to write it
    // ends the job with a warning.
    if (!GrabarLineas(bat, linea + CRLF, error)) {
        MensajeAdvertencia(QStringLiteral("Error de Creación del Archivo (.bat). Motivo: ") + error);
        return false;
    }
    EsperarMilisegundos(1000);
    // Only -1 counts as a failed start. Any other code is taken as a finished run, so true does
    // not tell whether the program succeeded in its work.
    const int codigo = Seam<ProgramaDocumentosExterno>::get().Ejecutar(linea);
    if (codigo == -1) {
        MensajeAdvertencia(QStringLiteral("Error de Creación del Proceso: ") + QString::number(codigo));
        return false;
    }
    if (Trabajo.ConResultado) {
        QFile f(ini);
        // A file the program did not rewrite holds no result at all.
        if (f.open(QIODevice::ReadOnly))
            Trabajo.Resultado = QString::fromUtf8(f.readAll());
        if (Trabajo.Resultado == argumentos)
            Trabajo.Resultado.clear();
    }
    return true;
}

}  // namespace

// The document reader's text is saved and read back through LineasDeArchivo, which evens out the
// line endings and drops one final line break. The saved file stays for the caller.
QString GetTextFromWordDocument(const QString& FullPathDocumento)
{
    const QString destino = ArchivoTexto(FullPathDocumento);
    // Removed first, so that a failed read does not leave the text of an earlier call under this
    // name.
    QFile::remove(destino);
    QString texto;
    QString error;
    if (!Seam<DocumentosWord>::get().Texto(FullPathDocumento, texto, error))
        throw EInOutError(QStringLiteral("No se puede leer el texto del documento ") + FullPathDocumento +
                          QStringLiteral(": ") + error);
    if (!GrabarLineas(destino, texto, error))
        throw EInOutError(QStringLiteral("No se puede crear el archivo ") + destino + QStringLiteral(": ") + error);
    return LineasDeArchivo(destino);
}

QString GetTextFromRTFDocument(const QString& FullPathDocumento)
{
    QFile f(FullPathDocumento);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se puede leer el archivo: ") + FullPathDocumento);
    const QString texto = documentos::TextoDeRTF(f.readAll());
    f.close();
    const QString destino = ArchivoTexto(FullPathDocumento);
    QFile::remove(destino);
    // Deletes the text file on return or exception. The returned text is built before the
    // destructor runs, so the file still exists when it is read.
    struct Borrar {
        QString ruta;
        ~Borrar() { QFile::remove(ruta); }
    } borrar{destino};
    QString error;
    if (!GrabarLineas(destino, texto, error))
        throw EInOutError(QStringLiteral("No se puede crear el archivo ") + destino + QStringLiteral(": ") + error);
    return LineasDeArchivo(destino);
}

void ReemplazarValoresDocumentoWord(const QString& PathDocumento, const QString& Valores)
{
    TrabajoExterno t(QStringLiteral("ReemplazarValoresDocumentoWord"), {}, &Valores);
    // The result is ignored: a program that does not start shows only its warning, while an
    // arguments or values file that cannot be written raises EInOutError.
    EjecutarProgramaDocumentos(PathDocumento, t);
}

void AbrirDocumentoWord(const QString& PathDocumento, const QString& Valores)
{
    TrabajoExterno t(QStringLiteral("AbrirDocumentoWord"), {}, &Valores);
    EjecutarProgramaDocumentos(PathDocumento, t);
}

void ImprimirDocumentoExt(const QString& PathDocumento, const QString& NombreImpresora,
                                      const QString& TipoDocumento)
{
    // The comparison is exact, so "pdf" in lower case leaves the command word empty and the job
    // still runs.
    QString orden;
    if (TipoDocumento == QLatin1String("DOC"))
        orden = QStringLiteral("ImprimirDocumentoWord");
    else if (TipoDocumento == QLatin1String("PDF"))
        orden = QStringLiteral("ImprimirDocumentoPDF");
    TrabajoExterno t(orden, {QStringLiteral("NombreImpresora=") + NombreImpresora});
    EjecutarProgramaDocumentos(PathDocumento, t);
}

bool VerificarFirmaElectronica(const QString& PathDocumento, QString& DatosFirma)
{
    // Cleared first, so that on false the caller does not keep the data of an earlier document.
    DatosFirma.clear();
    TrabajoExterno t(QStringLiteral("VerificarFirmaElectronica"));
    t.ConResultado = true;
    if (!EjecutarProgramaDocumentos(PathDocumento, t))
        return false;
    QStringList lineas = t.Resultado.split(QLatin1Char('\n'));
    // The verdict is on the second line: "Error" there means a failed check. The CR is cut off
    // first, since "Error" followed by CR would not match.
    QString segunda = lineas.value(1);
    if (segunda.endsWith(QLatin1Char('\r')))
        segunda.chop(1);
    // An empty result means that the program wrote no answer, which counts as not verified.
    if (t.Resultado.isEmpty() || segunda == QLatin1String("Error"))
        return false;
    DatosFirma = t.Resultado;
    return true;
}
