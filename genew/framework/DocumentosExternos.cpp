// The external document program: the start of the suite's own program and the
// installation's stand-in over LibreOffice and pdfsig.
#include "genew/framework/DocumentosExternos.h"

#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Cp1252.h"
#include "platform/office/LibreOffice.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <vector>

namespace {


// What `EjecutarYEsperar` gives back. As set, the fields read as a program that never started;
// `Arrancado` alone means it was stopped at the limit or ended by a crash, and `Terminado` that it
// ended by itself, so that `Codigo` is its own exit code. `Salida` stays empty when the output was
// forwarded instead of collected.
struct Resultado {
    bool Arrancado = false;
    bool Terminado = false;
    int Codigo = -1;
    QString Salida;  // standard output and error together
};

// Runs a program and waits for it while the window messages go on; a limit
// of -1 waits for as long as it runs.
Resultado EjecutarYEsperar(const QString& Programa, const QStringList& Argumentos, int LimiteMs,
                           bool ConSalida = true)
{
    Resultado r;
    QProcess p;
    if (ConSalida)
        p.setProcessChannelMode(QProcess::MergedChannels);
    else
        p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setProgram(Programa);
    p.setArguments(Argumentos);
    // A local event loop keeps the windows painting and answering while the program runs. The
    // signals are connected before the start, so that an early end is not missed.
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // An error while the process still runs (a failed read or write) does not end the wait; only a
    // failed start or a process already gone does.
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&loop, &p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart || p.state() == QProcess::NotRunning)
            loop.quit();
    });
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &loop, &QEventLoop::quit);
    p.start();
    // Blocks until the program has started or failed to, so the time limit below counts from the
    // actual start and not from the request.
    if (!p.waitForStarted(-1))
        return r;
    r.Arrancado = true;
    if (LimiteMs >= 0)
        limite.start(LimiteMs);
    // A short program may have ended inside `waitForStarted`. Its `quit` came before the loop ran
    // and has no effect on it, so entering the loop then would wait for a signal already given.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    // Still running here means that the loop was left before the program ended, as when the limit
    // runs out. It is killed and given up to five seconds to go; what it wrote so far is returned
    // with `Terminado` false and `Codigo` at -1.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        r.Salida = QString::fromLocal8Bit(p.readAll());
        return r;
    }
    // A crash counts as not terminated, so callers check `Terminado` before they trust `Codigo`.
    r.Terminado = p.exitStatus() == QProcess::NormalExit;
    r.Codigo = p.exitCode();
    r.Salida = QString::fromLocal8Bit(p.readAll());
    return r;
}

// Name=value lines of an arguments file (CR LF or LF).
QHash<QString, QString> LeerArgumentos(const QString& Path)
{
    // An arguments file that cannot be opened gives an empty table, and the orders then see empty
    // values.
    QHash<QString, QString> r;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (QString l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // The name ends at the first "=", so "Clave=a=b" gives "Clave" with the value "a=b". Lines
        // without "=" or with nothing before it are dropped, and of a repeated name the first line
        // counts. Names keep their letter case.
        const int p = l.indexOf(QLatin1Char('='));
        if (p > 0 && !r.contains(l.left(p)))
            r.insert(l.left(p), l.mid(p + 1));
    }
    return r;
}

// A file that cannot be opened reads as empty text; for `Rellenar` a missing values file therefore
// means that there is nothing to put in.
QString LeerTexto(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// `flush` is part of the answer because `QFile` buffers its writes: a full disk may show only when
// the buffer goes out.
bool EscribirTexto(const QString& Path, const QString& Texto)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Texto.toUtf8()) >= 0 && f.flush();
}

void AvisoSinLibreOffice(const QString& Accion, const QString& Documento)
{
    MensajeAdvertencia(QStringLiteral("No se puede ") + Accion + QStringLiteral(" el documento ") + Documento +
                       QStringLiteral(": LibreOffice no está instalado en este equipo (programa soffice). ") +
                       QStringLiteral("Instálelo para trabajar con documentos Word."));
}

// LibreOffice's filter to write a document back in its own format.
QString FiltroDeVuelta(const QString& Extension)
{
    // Keyed by the suffix in lower case. A suffix that is not here gives an empty filter, by which
    // `RellenarDocumento` refuses the document. The part before ":" is the extension of the file
    // to be written, the rest LibreOffice's name for the format.
    static const QHash<QString, QString> filtros{{QStringLiteral("docx"), QStringLiteral("docx:MS Word 2007 XML")},
                                                 {QStringLiteral("doc"), QStringLiteral("doc:MS Word 97")},
                                                 {QStringLiteral("odt"), QStringLiteral("odt:writer8")},
                                                 {QStringLiteral("fodt"), QStringLiteral("fodt")},
                                                 {QStringLiteral("rtf"), QStringLiteral("rtf:Rich Text Format")}};
    return filtros.value(Extension.toLower());
}

// A profile of its own for each headless run: LibreOffice would otherwise
// hand the work to a window the user has open and return at once.
QString ArgumentoPerfil(const QString& Carpeta)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Carpeta).toString();
}

// 600000 ms: the limit for `lp` and `pdfsig`. The editor the user works in is waited for with -1
// instead.
constexpr int kLimiteConversionMs = 10 * 60 * 1000;

bool SustituirArchivo(const QString& Nuevo, const QString& Destino, QString& Error)
{
    // The new bytes go in beside the document and replace it in one step,
    // so that a failed copy leaves the old document whole.
    return CopiarArchivo(Nuevo, Destino, &Error);
}

// Puts the values into the document and, with `Abrir`, lets the user edit it. Answers 0 when done,
// 1 on a failure already shown to the user and 2 when LibreOffice is missing for the opening. The
// document must hold its values before the editor starts, as the editor reads the file when it
// opens it.
int Rellenar(const QHash<QString, QString>& Args, bool Abrir)
{
    const QString documento = Args.value(QStringLiteral("PathDocumento"));
    const QString valores = LeerTexto(Args.value(QStringLiteral("PathArchivoValores")));
    QString error;
    // Blank values skip the filling altogether, so the document is not converted back and forth
    // for nothing. The filling goes through the seam, so an installed `DocumentosWord` takes the
    // place of the plain one below.
    if (!valores.trimmed().isEmpty() && !Seam<DocumentosWord>::get().Rellenar(documento, valores, error)) {
        MensajeAdvertencia(QStringLiteral("No se han podido poner los valores en el documento ") + documento +
                           QStringLiteral(": ") + error);
        return 1;
    }
    if (Abrir && documentos::RutaLibreOffice().isEmpty()) {
        AvisoSinLibreOffice(QStringLiteral("abrir"), documento);
        return 2;
    }
    if (!Abrir)
        return 0;
    // The user edits the document; the caller stores it once the editor ends,
    // so it runs as an instance of its own that is waited for.
    const QString perfil = CarpetaTemporalInstalacion() + QStringLiteral("QZLLEXTDX_LibreOffice");
    // The profile folder has a fixed name and is not deleted afterwards, so the next opening finds
    // the same profile.
    QDir().mkpath(perfil);
    const Resultado r = EjecutarYEsperar(documentos::RutaLibreOffice(),
                                         {ArgumentoPerfil(perfil), QStringLiteral("--nologo"),
                                          QStringLiteral("--norestore"), documento},
                                         -1, false);
    // Only a failed start is an error. The editor's exit code is not looked at: however it ended,
    // the caller goes on with the document as it is on disk.
    if (!r.Arrancado) {
        MensajeAdvertencia(QStringLiteral("No se puede abrir el documento ") + documento);
        return 1;
    }
    return 0;
}

// Prints by `lp` when the document is a PDF and `lp` is found, otherwise by LibreOffice. The
// answers are those of `Rellenar`: 0 done, 1 failed with a message shown, 2 no LibreOffice. An
// empty printer name leaves the choice to the printing system.
int Imprimir(const QHash<QString, QString>& Args, bool EsPDF)
{
    const QString documento = Args.value(QStringLiteral("PathDocumento"));
    const QString impresora = Args.value(QStringLiteral("NombreImpresora"));
    // PDF files go straight to the printing system when it is there.
    const QString lp = EsPDF ? QStandardPaths::findExecutable(QStringLiteral("lp")) : QString();
    Resultado r;
    if (!lp.isEmpty()) {
        QStringList a;
        if (!impresora.isEmpty())
            a << QStringLiteral("-d") << impresora;
        // "--" ends the options, so a document whose name begins with "-" is still taken as a
        // file.
        a << QStringLiteral("--") << documento;
        r = EjecutarYEsperar(lp, a, kLimiteConversionMs);
    } else {
        if (documentos::RutaLibreOffice().isEmpty()) {
            AvisoSinLibreOffice(QStringLiteral("imprimir"), documento);
            return 2;
        }
        const office::RunResult o = office::print(documento, impresora);
        if (o.outcome != office::Outcome::Done) {
            MensajeAdvertencia(QStringLiteral("No se ha podido imprimir el documento ") + documento +
                               (impresora.isEmpty() ? QString() : QStringLiteral(" en la impresora ") + impresora) +
                               QStringLiteral(": ") +
                               office::describeFailure(o.outcome, QStringLiteral("imprimir"), o.output));
            return 1;
        }
        return 0;
    }
    // Only `lp` comes this far, the LibreOffice branch having returned by itself. `lp` ends once
    // the job is queued, so a code of 0 says that the job was accepted, not that the paper is out.
    if (!r.Arrancado || !r.Terminado || r.Codigo != 0) {
        MensajeAdvertencia(QStringLiteral("No se ha podido imprimir el documento ") + documento +
                           (impresora.isEmpty() ? QString() : QStringLiteral(" en la impresora ") + impresora) +
                           (r.Salida.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + r.Salida.trimmed()));
        return 1;
    }
    return 0;
}

// The signature of a PDF checked by pdfsig; other documents cannot be
// checked here. The result file: a section line, "Valida" or "Error", then
// the data of each signature (or the reason of the error) as name=value.
int VerificarFirma(const QHash<QString, QString>& Args)
{
    // The answer of the function tells only whether the result file was written: 0 also goes with
    // a verdict of "Error", and the caller has to read the verdict in the file.
    const QString documento = Args.value(QStringLiteral("PathDocumento"));
    const QString resultado = Args.value(QStringLiteral("PathResultado"));
    QStringList lineas{QStringLiteral("[FirmaElectronica]")};
    QStringList datos;
    bool valida = false;
    const QString pdfsig = QStandardPaths::findExecutable(QStringLiteral("pdfsig"));
    if (!QFileInfo::exists(documento)) {
        datos << QStringLiteral("Motivo=No se encuentra el documento ") + documento;
    } else if (QFileInfo(documento).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        datos << QStringLiteral("Motivo=Solo se verifica la firma de documentos PDF");
    } else if (pdfsig.isEmpty()) {
        datos << QStringLiteral("Motivo=No está instalado el verificador de firmas (pdfsig)");
    } else {
        const Resultado r = EjecutarYEsperar(pdfsig, {QStringLiteral("--"), documento}, kLimiteConversionMs);
        int firmas = 0;
        int validas = 0;
        for (QString l : r.Salida.split(QLatin1Char('\n'))) {
            l = l.trimmed();
            // Each "Signature #" line opens a new signature. The number written is this loop's own
            // count, and the data lines up to the next "Firma=" belong to it.
            if (l.startsWith(QLatin1String("Signature #"))) {
                ++firmas;
                datos << QStringLiteral("Firma=") + QString::number(firmas);
                continue;
            }
            // The data of a signature come as "- name: value" lines; whatever stands before the
            // first signature is passed over.
            if (!l.startsWith(QLatin1String("- ")) || firmas == 0)
                continue;
            l = l.mid(2);
            // The cut is at the first colon, so a time such as "10:30:00" in the value stays
            // whole.
            const int p = l.indexOf(QLatin1Char(':'));
            if (p <= 0)
                continue;
            const QString nombre = l.left(p).trimmed();
            const QString valor = l.mid(p + 1).trimmed();
            if (nombre == QLatin1String("Signer Certificate Common Name"))
                datos << QStringLiteral("Firmante=") + valor;
            else if (nombre == QLatin1String("Signer full Distinguished Name"))
                datos << QStringLiteral("NombreDistintivo=") + valor;
            else if (nombre == QLatin1String("Signing Time"))
                datos << QStringLiteral("FechaFirma=") + valor;
            else if (nombre == QLatin1String("Signature Validation")) {
                // The file gets the validation text in full, while the count goes by how it
                // begins, so a full stop or other words after it do not matter.
                datos << QStringLiteral("ValidacionFirma=") + valor;
                if (valor.startsWith(QLatin1String("Signature is Valid")))
                    ++validas;
            } else if (nombre == QLatin1String("Certificate Validation"))
                datos << QStringLiteral("ValidacionCertificado=") + valor;
        }
        // Every signature has to be valid: with two signatures of which one fails, `firmas` is 2
        // and `validas` 1, and the verdict is "Error". The first condition is needed because
        // without signatures 0 == 0 would read as valid.
        valida = firmas > 0 && validas == firmas;
        if (firmas == 0)
            datos << QStringLiteral("Motivo=El documento no tiene firma electrónica");
    }
    // The verdict goes in before the data although it is known last, which is why the data were
    // gathered in a list of their own.
    lineas << (valida ? QStringLiteral("Valida") : QStringLiteral("Error")) << datos;
    if (!EscribirTexto(resultado, lineas.join(CRLF) + CRLF)) {
        MensajeAdvertencia(QStringLiteral("No se puede escribir el archivo: ") + resultado);
        return 1;
    }
    return 0;
}

// Makes a value fit to stand as text inside the flat XML document, where a bare "&" or "<" would
// break the file. Line ends become text:line-break elements, because ODF reads a plain line end in
// the XML as a space.
QString EscaparXML(const QString& Texto)
{
    QString r;
    r.reserve(Texto.size());
    for (int i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto.at(i);
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        // CR LF counts as one break: the LF after a CR is stepped over, or "a", CR, LF, "b" would
        // get an empty line in between. A lone CR or a lone LF also gives one break.
        case '\r':
            if (i + 1 < Texto.size() && Texto.at(i + 1) == QLatin1Char('\n'))
                ++i;
            r += QLatin1String("<text:line-break/>");
            break;
        case '\n': r += QLatin1String("<text:line-break/>"); break;
        default: r += c;
        }
    }
    return r;
}

}  // namespace

// The plain implementation behind the seam, the one the orders use unless another is installed.
bool DocumentosWord::Rellenar(const QString& PathDocumento, const QString& Valores, QString& Error)
{
    return documentos::RellenarDocumento(PathDocumento, Valores, Error);
}

// Has LibreOffice export the document as UTF-8 text into a temporary folder and reads it back. The
// folder goes with its contents on return, so the text is taken into memory first. On failure
// `Texto` is left as it was and `Error` holds the reason.
bool DocumentosWord::Texto(const QString& PathDocumento, QString& Texto, QString& Error)
{
    QTemporaryDir trabajo;
    const QString txt = documentos::ConvertirDocumento(PathDocumento, QStringLiteral("txt:Text (encoded):UTF8"),
                                                       trabajo.path(), Error);
    if (txt.isEmpty())
        return false;
    QByteArray datos;
    QFile f(txt);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("No se puede leer el archivo: ") + txt;
        return false;
    }
    datos = f.readAll();
    // The export may begin with a byte order mark of three bytes, which would otherwise be the
    // first character of the text.
    if (datos.startsWith("\xEF\xBB\xBF"))
        datos.remove(0, 3);
    Texto = QString::fromUtf8(datos);
    return true;
}

// Runs the command line if its first word is an executable file; otherwise, if that word has the
// document program's name, the order is carried out here in the same process. -1 means that
// nothing was run: an empty line, an unknown program, a missing arguments file name or a failed
// start.
int ProgramaDocumentosExterno::Ejecutar(const QString& LineaComando)
{
    QStringList args = QProcess::splitCommand(LineaComando);
    if (args.isEmpty())
        return -1;
    const QString programa = args.takeFirst();
    const QFileInfo fi(programa);
    if (fi.isFile() && fi.isExecutable()) {
        const Resultado r = EjecutarYEsperar(programa, args, -1, false);
        return r.Arrancado ? r.Codigo : -1;
    }
    // Only the file name is compared, without regard to case, so any folder written before it is
    // accepted.
    if (fi.fileName().compare(QLatin1String(documentos::NombrePrograma), Qt::CaseInsensitive) != 0 || args.isEmpty())
        return -1;
    // Without a command word only the arguments file is given.
    const QString ini = args.takeLast();
    // With "ImprimirDocumentoPDF datos.ini" after the program, `takeLast` takes "datos.ini" and
    // leaves the order at position 0. With the file alone the list is empty, `value(0)` gives an
    // empty order, and `EjecutarOrden` reports it as unknown.
    return documentos::EjecutarOrden(args.value(0), ini);
}

namespace documentos {

// Callers take an empty path as LibreOffice not being installed.
QString RutaLibreOffice() { return office::program(); }

// Orders are told by their exact text, letter case included. The codes come from the functions
// above: 0 done, 1 failed, 2 LibreOffice missing; an unknown order is shown to the user and counts
// as failed.
int EjecutarOrden(const QString& Orden, const QString& PathINI)
{
    const QHash<QString, QString> args = LeerArgumentos(PathINI);
    if (Orden == QLatin1String("ReemplazarValoresDocumentoWord"))
        return Rellenar(args, false);
    if (Orden == QLatin1String("AbrirDocumentoWord"))
        return Rellenar(args, true);
    if (Orden == QLatin1String("ImprimirDocumentoWord"))
        return Imprimir(args, false);
    if (Orden == QLatin1String("ImprimirDocumentoPDF"))
        return Imprimir(args, true);
    if (Orden == QLatin1String("VerificarFirmaElectronica"))
        return VerificarFirma(args);
    MensajeAdvertencia(QStringLiteral("El programa de documentos no conoce la orden \"") + Orden +
                       QStringLiteral("\"; el documento ") + args.value(QStringLiteral("PathDocumento")) +
                       QStringLiteral(" no se ha tratado."));
    return 1;
}

// Answers the path of the file written, or an empty string with the reason in `Error`. The two
// checks come first so that a missing program or source file gets a message of its own instead of
// a conversion failure.
QString ConvertirDocumento(const QString& Origen, const QString& Filtro, const QString& Carpeta, QString& Error)
{
    if (RutaLibreOffice().isEmpty()) {
        Error = QStringLiteral("LibreOffice no está instalado en este equipo (programa soffice)");
        return QString();
    }
    if (!QFileInfo::exists(Origen)) {
        Error = QStringLiteral("No se encuentra el archivo: ") + Origen;
        return QString();
    }
    const office::Conversion c = office::convert(Origen, Filtro, Carpeta);
    // The message names only the format's extension: of "docx:MS Word 2007 XML" it shows "docx".
    if (c.outcome != office::Outcome::Done) {
        Error = office::describeFailure(c.outcome,
                                        QStringLiteral("convertir ") + QFileInfo(Origen).fileName() +
                                            QStringLiteral(" a ") + Filtro.section(QLatin1Char(':'), 0, 0),
                                        c.output);
        return QString();
    }
    return c.file;
}

// The document is turned into flat ODF, a single XML file, its markers are replaced there as text,
// and the result is converted back to the original format. The document itself is touched only by
// the last step, so a failure before that leaves it as it was.
bool RellenarDocumento(const QString& PathDocumento, const QString& Valores, QString& Error)
{
    // Found before anything is converted, so a document that could not be written back is refused
    // at once.
    const QString vuelta = FiltroDeVuelta(QFileInfo(PathDocumento).suffix());
    if (vuelta.isEmpty()) {
        Error = QStringLiteral("el tipo de documento no es de Word ni de texto (") + QFileInfo(PathDocumento).suffix() +
                QLatin1Char(')');
        return false;
    }
    // Both conversions write into folders of their own under this one. A "carta.fodt" keeps its
    // name through both, and in a single folder the second output would fall on its own input.
    QTemporaryDir trabajo;
    const QString plano = ConvertirDocumento(PathDocumento, QStringLiteral("fodt"), trabajo.filePath(QStringLiteral("plano")), Error);
    if (plano.isEmpty())
        return false;
    if (!EscribirTexto(plano, ReemplazarMarcadores(LeerTexto(plano), Valores))) {
        Error = QStringLiteral("No se puede escribir el archivo: ") + plano;
        return false;
    }
    const QString lleno = ConvertirDocumento(plano, vuelta, trabajo.filePath(QStringLiteral("lleno")), Error);
    if (lleno.isEmpty())
        return false;
    return SustituirArchivo(lleno, PathDocumento, Error);
}

// The pairs stay in the order of their lines and repeated names are kept, unlike in
// `LeerArgumentos`.
QList<QPair<QString, QString>> ParesDeValores(const QString& Valores)
{
    QList<QPair<QString, QString>> r;
    for (QString l : Valores.split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        const int p = l.indexOf(QLatin1Char('='));
        // A line named "Linea" is not a value to put in and is left out, as are lines without a
        // name or without "=".
        if (p <= 0 || l.left(p) == QLatin1String("Linea"))
            continue;
        r.append({l.left(p), l.mid(p + 1)});
    }
    return r;
}

// With "Nombre=Sol & Mar" each "$Nombre$" in the XML becomes the escaped value. Letter case
// counts, and a marker without a pair stays in the text. A marker is found only if it is unbroken
// in the XML: a format change inside it puts tags between its letters.
QString ReemplazarMarcadores(const QString& XmlODF, const QString& Valores)
{
    QString r = XmlODF;
    // Each pair goes over the whole text, inserted values included, so a value that holds the
    // marker of a later pair has it replaced in turn.
    for (const auto& [nombre, valor] : ParesDeValores(Valores))
        r.replace(QLatin1Char('$') + nombre + QLatin1Char('$'), EscaparXML(valor));
    return r;
}

QString TextoDeRTF(const QByteArray& Rtf)
{
    // Groups whose text is not part of the document.
    static const QStringList kOcultos{
        QStringLiteral("fonttbl"),    QStringLiteral("colortbl"),      QStringLiteral("stylesheet"),
        QStringLiteral("info"),       QStringLiteral("pict"),          QStringLiteral("header"),
        QStringLiteral("headerl"),    QStringLiteral("headerr"),       QStringLiteral("headerf"),
        QStringLiteral("footer"),     QStringLiteral("footerl"),       QStringLiteral("footerr"),
        QStringLiteral("footerf"),    QStringLiteral("listtable"),     QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"),    QStringLiteral("generator"),     QStringLiteral("xmlnstbl"),
        QStringLiteral("themedata"),  QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),  QStringLiteral("object"),        QStringLiteral("fldinst"),
        QStringLiteral("filetbl"),    QStringLiteral("revtbl"),        QStringLiteral("pgdsctbl"),
        QStringLiteral("footnote"),   QStringLiteral("annotation"),    QStringLiteral("shppict"),
        QStringLiteral("nonshppict"), QStringLiteral("bkmkstart"),     QStringLiteral("bkmkend")};
    // The state of an RTF group. An opening brace copies it from the enclosing group and the
    // closing brace drops the copy, so whatever a group sets ends with it.
    struct Grupo {
        bool Oculto = false;
        int SaltoUnicode = 1;
    };
    // The first entry stands for the text outside any group and is never taken off, so
    // `pila.back()` exists even when the file has more closing braces than opening ones.
    std::vector<Grupo> pila{Grupo{}};
    QString out;
    int saltar = 0;  // characters still to skip after a \u
    auto emitir = [&](QChar c) {
        // The skipping comes before the look at `Oculto`, so replacement characters are used up in
        // hidden groups too.
        if (saltar > 0) {
            --saltar;
            return;
        }
        if (!pila.back().Oculto)
            out += c;
    };
    const qsizetype n = Rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = Rtf.at(i);
        if (c == '{') {
            pila.push_back(pila.back());
            // Replacement characters do not reach across a brace; without this, a group that ends
            // early would cost the following text its first characters.
            saltar = 0;
        } else if (c == '}') {
            if (pila.size() > 1)
                pila.pop_back();
            saltar = 0;
        } else if (c == '\r' || c == '\n') {
            // Line ends of the file only fold the RTF source; the document's own breaks come as
            // control words.
            continue;
        } else if (c != '\\') {
            emitir(Cp1252::decodeByte(static_cast<unsigned char>(c)));
        } else if (i + 1 < n) {
            // A lone backslash at the end of the data does not get here and gives nothing.
            const char d = Rtf.at(++i);
            if (d == '\\' || d == '{' || d == '}') {
                emitir(QLatin1Char(d));
            } else if (d == '\'') {
                bool ok = false;
                // Two hexadecimal digits make one Windows-1252 byte: "e9" gives "é". If they are
                // not digits nothing is added, but both places are passed over all the same.
                const int b = QByteArray(Rtf.mid(i + 1, 2)).toInt(&ok, 16);
                i += 2;
                if (ok)
                    emitir(Cp1252::decodeByte(static_cast<unsigned char>(b)));
            } else if (d == '*') {
                // "\*" marks a destination that a reader may ignore if it does not know it; here
                // the rest of the group is hidden whatever word follows.
                pila.back().Oculto = true;
            } else if (d == '~') {
                emitir(QChar(0xA0));
            } else if (d == '_') {
                emitir(QLatin1Char('-'));
            } else if (d == '\r' || d == '\n') {
                // In RTF a backslash before a line end means the same as "\par".
                emitir(QLatin1Char('\n'));
            } else if (QChar::isLetter(static_cast<unsigned char>(d))) {
                qsizetype j = i;
                while (j < n && QChar::isLetter(static_cast<unsigned char>(Rtf.at(j))))
                    ++j;
                const QString palabra = QString::fromLatin1(Rtf.mid(i, j - i));
                qsizetype k = j;
                if (k < n && Rtf.at(k) == '-')
                    ++k;
                while (k < n && Rtf.at(k) >= '0' && Rtf.at(k) <= '9')
                    ++k;
                // A "-" without digits after it is not a number. It then stays in the text:
                // "\par-" gives a line break and a "-".
                const bool conNumero = k > j && !(k == j + 1 && Rtf.at(j) == '-');
                const int numero = conNumero ? Rtf.mid(j, k - j).toInt() : 0;
                if (!conNumero)
                    k = j;
                // One blank after a control word only ends it and is not text; a second one is.
                if (k < n && Rtf.at(k) == ' ')
                    ++k;
                // `k` is the first character after the word, and the loop's own step adds the 1
                // taken off here.
                i = k - 1;
                if (kOcultos.contains(palabra)) {
                    pila.back().Oculto = true;
                } else if (palabra == QLatin1String("par") || palabra == QLatin1String("line") ||
                           palabra == QLatin1String("row") || palabra == QLatin1String("page") ||
                           palabra == QLatin1String("sect")) {
                    emitir(QLatin1Char('\n'));
                } else if (palabra == QLatin1String("tab") || palabra == QLatin1String("cell")) {
                    emitir(QLatin1Char('\t'));
                } else if (palabra == QLatin1String("uc")) {
                    pila.back().SaltoUnicode = numero;
                } else if (palabra == QLatin1String("u")) {
                    // RTF writes the code as a signed 16-bit number, so upper codes come negative:
                    // -10179 + 65536 = 55357 (D83D). Characters beyond 16 bits come as two such
                    // words, whose halves join up in the string.
                    emitir(QChar(static_cast<char16_t>(numero < 0 ? numero + 65536 : numero)));
                    saltar = pila.back().SaltoUnicode;
                } else if (palabra == QLatin1String("emdash")) {
                    emitir(QChar(0x2014));
                } else if (palabra == QLatin1String("endash")) {
                    emitir(QChar(0x2013));
                } else if (palabra == QLatin1String("bullet")) {
                    emitir(QChar(0x2022));
                } else if (palabra == QLatin1String("lquote")) {
                    emitir(QChar(0x2018));
                } else if (palabra == QLatin1String("rquote")) {
                    emitir(QChar(0x2019));
                } else if (palabra == QLatin1String("ldblquote")) {
                    emitir(QChar(0x201C));
                } else if (palabra == QLatin1String("rdblquote")) {
                    emitir(QChar(0x201D));
                }
            }
        }
    }
    // Control words that match no branch, such as "\b", leave nothing, while the text after them
    // stays. The text is not trimmed: a final "\par" leaves a line break at its end.
    return out;
}

}  // namespace documentos
