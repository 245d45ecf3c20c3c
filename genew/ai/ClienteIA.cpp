/*
 * Talks to an OpenAI-style HTTP service with blocking requests: it uploads files, indexes them in
 * a vector store, asks questions over them and transcribes audio. File ids gather in the client's
 * lists, EnsureVectorStore creates the store and indexes what is not in it yet, and AskAI runs
 * that step before it sends the question. Requests pass through Enviar, which raises on transport
 * failures and leaves HTTP statuses to its caller, so the base address must be set before the
 * first one. Upload ids and store ids are kept in two JSON cache files, read and rewritten under a
 * lock file because other clients and processes share them.
 */
#include "genew/ai/ClienteIA.h"

#include "genew/ai/DireccionServicio.h"
#include "genew/ai/EscritorJson.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

namespace {

// The settings are set on the main thread and read by whichever thread makes
// a request (the warm-up runs on one of its own).
QMutex g_ajustes;
// Guarded by g_ajustes. Empty means that no address is configured, and Enviar then raises before
// it touches the network.
QString g_base;
// Guarded by g_ajustes. Empty stands for the platform's application data folder.
QString g_caches;
// A cap in milliseconds on each request's total wait; 0 means no cap.
std::atomic<int> g_esperaMaxima{0};
// Milliseconds between two polls of WaitForFileIndexed. With 500 and its 120 polls the pauses add
// up to 60 seconds, besides the time of the requests.
std::atomic<int> g_pausaIndexado{500};
// The address a thread was handed when it started: the warm-up keeps the one
// read on the main thread, whatever a window sets meanwhile.
thread_local QString t_base;
// Kept apart from t_base because a pinned address may be empty: such a thread must fail its
// requests, not fall back to the shared address.
thread_local bool t_baseFijada = false;

// The result is a copy taken under the lock, so a request keeps one address from start to end even
// if the setting changes meanwhile.
QString BaseEnUso()
{
    if (t_baseFijada)
        return t_base;
    QMutexLocker l(&g_ajustes);
    return g_base;
}

// A thread asked to stop (the program closing) gives up its request at once.
bool Interrumpido()
{
    QThread* h = QThread::currentThread();
    return h && h->isInterruptionRequested();
}

// A function and not a constant, shared by the two places in Enviar and the one in
// WaitForFileIndexed that give up on a stop request.
QString TextoInterrumpido() { return QStringLiteral("Petición al servicio de IA interrumpida."); }

const QString kUploadCache = QStringLiteral("openai_upload_cache.json");
const QString kStoreCache = QStringLiteral("openai_vectorstore_cache.json");

// What Enviar hands back for whatever status the service answered. The key travels along only so
// that Texto() can mask it.
struct Respuesta {
    int estado = 0;
    QByteArray cuerpo;
    QString clave;
    bool Correcta() const { return estado >= 200 && estado <= 299; }
    // The body as the error texts quote it; a service that echoes the key
    // back does not get it into a message.
    QString Texto() const
    {
        QString t = QString::fromUtf8(cuerpo);
        // An empty key must not reach replace(): an empty search text matches between all the
        // characters and would fill the message with asterisks.
        if (clave.trimmed().size() >= 4)
            t.replace(clave, QStringLiteral("***"));
        return t;
    }
};

// One request to describe. A form takes precedence over the JSON body and is sent as a POST
// whatever the method says; with neither, the method goes out without a body. The two times are in
// milliseconds and are added into a single limit: 30000 + 180000 gives 210 seconds by default.
struct Peticion {
    QByteArray metodo = "GET";
    QString ruta;
    QString clave;
    QByteArray json;  // a JSON body when not null
    QHttpMultiPart* formulario = nullptr;  // owned by the request once sent
    int conexion = 30000;
    int respuesta = 180000;
};

// One blocking request on the caller's thread. Transport failures raise;
// every HTTP status is the caller's to judge. The key travels only in the
// header: no text raised here quotes a header.
Respuesta Enviar(QNetworkAccessManager& red, Peticion p)
{
    // Ownership is taken before the first check, so the exits by exception below free the form
    // too. It is declared before the reply and therefore destroyed after it, which Qt needs
    // because the reply reads from the form while sending.
    std::unique_ptr<QHttpMultiPart> formulario(p.formulario);
    const QString base = BaseEnUso();
    if (base.isEmpty())
        throw ENetHTTPClientException(QStringLiteral("No hay configurada la dirección del servicio de IA."));
    if (Interrumpido())
        throw ENetHTTPClientException(TextoInterrumpido());
    // The base has no trailing slash, since the setters cut it, and each route starts with one.
    QNetworkRequest req(QUrl(base + p.ruta));
    req.setRawHeader("Authorization", "Bearer " + p.clave.toUtf8());
    QNetworkReply* r = nullptr;
    if (formulario)
        r = red.post(req, formulario.get());
    else if (!p.json.isNull()) {
        // Only the JSON branch names its content type; for a form Qt writes the multipart header
        // itself, with the boundary it generated.
        req.setRawHeader("Content-Type", "application/json");
        r = red.sendCustomRequest(req, p.metodo, p.json);
    } else
        r = red.sendCustomRequest(req, p.metodo);
    std::unique_ptr<QNetworkReply> reply(r);
    const int maxima = g_esperaMaxima.load();
    // With a cap of 5000 the default request waits 5000 ms instead of 210000; with a cap of 0 the
    // request's own times rule. A cap larger than those times does not lengthen them.
    const int espera = maxima > 0 ? qMin(maxima, p.conexion + p.respuesta) : p.conexion + p.respuesta;
    bool agotado = false;
    bool interrumpido = false;
    QEventLoop bucle;
    QTimer reloj;
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, &bucle, [&] {
        agotado = true;
        bucle.quit();
    });
    // A stop request on a thread does not wake its event loop, so a second timer looks at the flag
    // every 50 ms while the loop waits.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &bucle, [&] {
        if (Interrumpido()) {
            interrumpido = true;
            bucle.quit();
        }
    });
    QObject::connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    reloj.start(espera);
    vigia.start(50);
    // A reply that has already finished will not emit the signal again; entering the loop would
    // then wait for the whole time limit.
    if (!r->isFinished())
        bucle.exec();
    // An answer that arrived just as the stop was asked for is still used: only an unfinished
    // request is aborted. The same holds for the time limit below.
    if (interrumpido && !r->isFinished()) {
        r->abort();
        throw ENetHTTPClientException(TextoInterrumpido());
    }
    if (agotado && !r->isFinished()) {
        r->abort();
        throw ENetHTTPClientException(
            QStringLiteral("Tiempo de espera agotado en la petición al servicio de IA (%1 ms).").arg(espera));
    }
    // The attribute is missing when no HTTP answer arrived (name not resolved, connection refused,
    // TLS failure). A 404 or a 500 has it, so it is returned to the caller and not raised here.
    const QVariant estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!estado.isValid())
        throw ENetHTTPClientException(QStringLiteral("Error de comunicación con el servicio de IA: %1").arg(r->errorString()));
    Respuesta a;
    a.estado = estado.toInt();
    a.cuerpo = r->readAll();
    a.clave = p.clave;
    return a;
}

// Percent-encodes an id so that it stays one segment of the route: "a/b" becomes "a%2Fb" and
// cannot change which resource is addressed. The encoded form is plain ASCII, so the Latin-1
// conversion loses nothing.
QString Id(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// Text that is not JSON, or JSON that is an array, gives an empty object. A caller that must tell
// this from a real "{}" passes esObjeto.
QJsonObject ObjetoDe(const QByteArray& cuerpo, bool* esObjeto = nullptr)
{
    const QJsonDocument doc = QJsonDocument::fromJson(cuerpo);
    if (esObjeto)
        *esObjeto = doc.isObject();
    return doc.object();
}

// The reply look-ups: missing or null gives the default; a value of another
// kind is converted, or raises.
QString LeerTexto(const QJsonObject& o, const QString& nombre, const QString& omision = {})
{
    const QJsonValue v = o.value(nombre);
    switch (v.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return omision;
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        // Whole numbers are written through qint64 because the default number format keeps six
        // significant digits: 1234567 would come out as "1.23457e+06". A value such as 2.5 takes
        // the other branch and gives "2.5".
        return v.toDouble() == double(qint64(v.toDouble())) ? QString::number(qint64(v.toDouble()))
                                                             : QString::number(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Only lists and objects arrive here; they have no single text form.
        throw EJSONException(QStringLiteral("El valor \"%1\" no es un texto.").arg(nombre));
    }
}

// Missing or null counts as 0. A number loses its fraction (12.9 gives 12) and a text is accepted
// when all of it is an integer (" 42 " gives 42); anything else raises.
qint64 LeerEntero(const QJsonObject& o, const QString& nombre)
{
    const QJsonValue v = o.value(nombre);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    // ok is still false for logical values, lists and objects, so these raise below together with
    // texts that do not parse.
    const qint64 n = v.isString() ? v.toString().trimmed().toLongLong(&ok) : 0;
    if (!ok)
        throw EJSONException(QStringLiteral("El valor \"%1\" no es un número entero.").arg(nombre));
    return n;
}

// Missing or null counts as false. The texts "true" and "false" are accepted in any case, while
// numbers raise, 0 and 1 included.
bool LeerLogico(const QJsonObject& o, const QString& nombre)
{
    const QJsonValue v = o.value(nombre);
    if (v.isUndefined() || v.isNull())
        return false;
    if (v.isBool())
        return v.toBool();
    if (v.isString() && v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.isString() && v.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw EJSONException(QStringLiteral("El valor \"%1\" no es lógico.").arg(nombre));
}

// Stricter than LeerTexto alone, which would turn a missing or null id into an empty text and let
// the caller carry on with it.
QString IdRequerido(const QJsonObject& o)
{
    if (!o.contains(QStringLiteral("id")) || o.value(QStringLiteral("id")).isNull())
        throw EJSONException(QStringLiteral("No se encuentra el valor \"id\" en la respuesta."));
    return LeerTexto(o, QStringLiteral("id"));
}

// The extension in lower case with its dot, taken from the last dot of the file name:
// "Informe.v2.PDF" gives ".pdf" and "LEEME" gives an empty text. Folder names with dots do not
// count, as only the file name is searched.
QString Extension(const QString& archivo)
{
    const QString nombre = QFileInfo(archivo).fileName();
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    return punto < 0 ? QString() : nombre.mid(punto).toLower();
}

// Creates the cache folder on first use and limits it to its owner. The permissions are set only
// on creation, so a folder that already exists keeps the ones it has.
QString CarpetaCreada()
{
    const QString carpeta = TOpenAIClient::CarpetaCaches();
    if (!QDir(carpeta).exists()) {
        QDir().mkpath(carpeta);
        QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return carpeta;
}

// Several clients (the warm-up thread, a conversation, another run of the
// program) may rewrite the cache files at once: each change holds this lock
// from its read to its rename.
class CerrojoCaches {
public:
    // CarpetaCreada runs before the lock is taken because the lock file lives in that folder and
    // cannot be created without it.
    CerrojoCaches() : m_cerrojo(QDir(CarpetaCreada()).filePath(QStringLiteral("openai_caches.lock")))
    {
        // A lock older than 60 seconds may be taken over as abandoned, so nothing slow, such as a
        // network request, belongs under it. It is not re-entrant either: a function that holds it
        // must not call another that takes it, which would wait for its own caller.
        m_cerrojo.setStaleLockTime(60000);
        m_cerrojo.lock();
    }

private:
    QLockFile m_cerrojo;
};

// A file that is missing, empty or not a JSON object reads as an empty cache. The caches only save
// work, so their loss costs new uploads or a new index and not an error.
QJsonObject LeerCache(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray texto = f.readAll();
    // EscribirCache starts the file with this mark. It is removed before the emptiness test, which
    // would otherwise take a file holding only the mark for one with content.
    if (texto.startsWith("\xEF\xBB\xBF"))
        texto.remove(0, 3);
    if (texto.trimmed().isEmpty())
        return {};
    return ObjetoDe(texto);
}

// Written whole to a private temporary file and renamed over the old one:
// a reader sees the old file or the new one, never half of it.
void EscribirCache(const QString& archivo, const ValorJson& objeto)
{
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("No se ha podido escribir el archivo: %1").arg(archivo));
    // Set before any content is written, so the temporary file is already limited to its owner
    // when the data goes in.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write("\xEF\xBB\xBF");
    f.write(objeto.Escribir());
    // The writes above are not tested one by one: QSaveFile remembers a failed write and commit()
    // then fails, leaving the old file as it was.
    if (!f.commit())
        throw EInOutError(QStringLiteral("No se ha podido escribir el archivo: %1").arg(archivo));
}

// Converts recursively what was read with Qt into the writer's own type, so that the entries of
// other accounts and keys can be written back. Numbers pass as integers (2.5 would come out as 2),
// so entries stored in these files should hold no fractions. Null gives a default value.
ValorJson DesdeQJson(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return ValorJson(v.toString());
    case QJsonValue::Bool:
        return ValorJson::Booleano(v.toBool());
    case QJsonValue::Double:
        return ValorJson::Entero(qint64(v.toDouble()));
    case QJsonValue::Array: {
        ValorJson lista = ValorJson::NuevaLista();
        for (const QJsonValue& e : v.toArray())
            lista.Agregar(DesdeQJson(e));
        return lista;
    }
    case QJsonValue::Object: {
        ValorJson objeto = ValorJson::NuevoObjeto();
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            objeto.Agregar(it.key(), DesdeQJson(it.value()));
        return objeto;
    }
    default:
        return {};
    }
}

QString Sha256(const QByteArray& datos) { return QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex()); }

QHttpPart CampoTexto(const QString& nombre, const QString& valor)
{
    QHttpPart p;
    p.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(nombre));
    p.setBody(valor.toUtf8());
    return p;
}

QHttpPart CampoArchivo(const QString& archivo, QByteArray contenido)
{
    QString nombre = QFileInfo(archivo).fileName();
    // A double quote would end the quoted filename parameter early: 'plano "A".pdf' is sent as
    // 'plano _A_.pdf'. Only the file name leaves the machine, not its folder.
    nombre.replace(QLatin1Char('"'), QLatin1Char('_'));
    QHttpPart p;
    p.setHeader(QNetworkRequest::ContentDispositionHeader,
                QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(nombre));
    p.setHeader(QNetworkRequest::ContentTypeHeader, TOpenAIClient::GetMimeType(archivo));
    p.setBody(contenido);
    return p;
}

// Raises the same exception for a missing file, a folder and a file that cannot be opened.
// textoError must contain %1, which receives the absolute path. The content is held whole in
// memory.
QByteArray LeerArchivo(const QString& archivo, const QString& textoError)
{
    QFile f(archivo);
    if (!QFileInfo(archivo).isFile() || !f.open(QIODevice::ReadOnly))
        throw EFileNotFoundException(textoError.arg(QFileInfo(archivo).absoluteFilePath()));
    return f.readAll();
}

const QString kNoArchivo = QStringLiteral("No se encuentra el archivo: %1");

}  // namespace

// Construction reads the upload cache from disk under the lock, so a client must not be created by
// code that already holds it.
TOpenAIClient::TOpenAIClient(const QString& AApiKey, const QString& ALangModel) : FApiKey(AApiKey), FLangModel(ALangModel)
{
    LoadUploadCache();
}

// --- settings ---------------------------------------------------------------

void TOpenAIClient::SetDireccionBase(const QString& Direccion)
{
    // Surrounding blanks and trailing slashes go, because routes bring their own leading slash and
    // a double one would alter the path.
    QString base = Direccion.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // An empty address is accepted and unsets the service. The check comes before the assignment,
    // so a refused address leaves the previous one in force.
    if (!base.isEmpty() && !DireccionServicioAceptada(base))
        throw Exception(QStringLiteral("La dirección del servicio de IA debe ser HTTPS: %1").arg(base));
    QMutexLocker l(&g_ajustes);
    g_base = base;
}

QString TOpenAIClient::DireccionBase()
{
    QMutexLocker l(&g_ajustes);
    return g_base;
}

// Pins the address for the calling thread only, so it must be called on the thread that will make
// the requests. Unlike SetDireccionBase it does not raise: a refused address is pinned as empty,
// and the thread's requests then fail in Enviar.
void TOpenAIClient::SetDireccionBaseHilo(const QString& Direccion)
{
    QString base = Direccion.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    t_base = DireccionServicioAceptada(base) ? base : QString();
    t_baseFijada = true;
}

void TOpenAIClient::SetCarpetaCaches(const QString& Carpeta)
{
    QMutexLocker l(&g_ajustes);
    g_caches = Carpeta;
}

QString TOpenAIClient::CarpetaCaches()
{
    QMutexLocker l(&g_ajustes);
    return g_caches.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : g_caches;
}

// Negative values become 0, which removes the cap.
void TOpenAIClient::SetEsperaMaxima(int Milisegundos) { g_esperaMaxima = qMax(0, Milisegundos); }

// Negative values become 0, which makes the polls follow one another with no pause.
void TOpenAIClient::SetPausaIndexado(int Milisegundos) { g_pausaIndexado = qMax(0, Milisegundos); }

// --- conversation files ----------------------------------------------------

void TOpenAIClient::LoadInstructions(const QString& FileName)
{
    // The text goes with each later question. If the file cannot be read the exception comes
    // before the assignment and the earlier instructions stay.
    FInstructions = QString::fromUtf8(LeerArchivo(FileName, kNoArchivo));
}

// Forgets the ids on this side only. FVectorStoreId is kept, so files added later go into the same
// store.
void TOpenAIClient::ClearConversationFiles()
{
    FConversationFileIds.clear();
    FDirectInputFileIds.clear();
    FIndexedFileIds.clear();
}

// Only notes the id; the upload to the store waits for EnsureVectorStore. Blank ids and ones
// already listed, compared without regard to case, are ignored.
void TOpenAIClient::AddConversationFile(const QString& FileId)
{
    if (!FileId.trimmed().isEmpty() && !FConversationFileIds.contains(FileId, Qt::CaseInsensitive))
        FConversationFileIds.append(FileId);
}

// These files do not go through the store: AskAI attaches each of them to the question itself. The
// same file may be in both lists.
void TOpenAIClient::AddDirectInputFile(const QString& FileId)
{
    if (!FileId.trimmed().isEmpty() && !FDirectInputFileIds.contains(FileId, Qt::CaseInsensitive))
        FDirectInputFileIds.append(FileId);
}

// Leaves this file as the only one, the directly attached files being cleared too. A blank id
// leaves the conversation with none.
void TOpenAIClient::SetConversationFile(const QString& FileId)
{
    ClearConversationFiles();
    AddConversationFile(FileId);
}

// Compares the lower-case extension, so "MANUAL.PDF" is accepted. Nothing is checked when a file
// is added by id; the caller asks this with the file name beforehand.
bool TOpenAIClient::IsSupportedForRetrieval(const QString& FileName)
{
    static const QStringList admitidas = {QStringLiteral(".pdf"), QStringLiteral(".txt"), QStringLiteral(".md"),
                                          QStringLiteral(".docx"), QStringLiteral(".pptx")};
    return admitidas.contains(Extension(FileName));
}

QString TOpenAIClient::GetMimeType(const QString& FileName)
{
    const QString ext = Extension(FileName);
    if (ext == QLatin1String(".xlsx"))
        return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    if (ext == QLatin1String(".xls"))
        return QStringLiteral("application/vnd.ms-excel");
    if (ext == QLatin1String(".pdf"))
        return QStringLiteral("application/pdf");
    if (ext == QLatin1String(".csv"))
        return QStringLiteral("text/csv");
    if (ext == QLatin1String(".txt"))
        return QStringLiteral("text/plain");
    if (ext == QLatin1String(".docx"))
        return QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    return QStringLiteral("application/octet-stream");
}

// The result starts at "base64,": the scheme and the MIME type are not part of it. The file is
// held in memory whole, and its base64 form takes about a third more.
QString TOpenAIClient::FileToDataURI(const QString& FileName)
{
    QByteArray b64 = LeerArchivo(FileName, kNoArchivo).toBase64();
    b64.replace('\r', QByteArray()).replace('\n', QByteArray());
    return QStringLiteral("base64,") + QString::fromLatin1(b64);
}

// Adopts a store indexed earlier, normally the one TryGetCoreVectorStore found. The ids are marked
// as indexed so that EnsureVectorStore does not add them again, and also listed as conversation
// files so that AskAI can rebuild the store from them if the service has lost it. The cache key is
// remembered for that case, to drop the stale entry.
void TOpenAIClient::SeedCoreVectorStore(const QString& ACacheKey, const QString& AVectorStoreId, const QStringList& AFileIds)
{
    FCoreCacheKey = ACacheKey;
    FVectorStoreId = AVectorStoreId;
    for (const QString& id : AFileIds) {
        AddConversationFile(id);
        if (!FIndexedFileIds.contains(id, Qt::CaseInsensitive))
            FIndexedFileIds.append(id);
    }
}

// --- cache files -------------------------------------------------------------

QString TOpenAIClient::GetUploadCacheFileName() { return QDir(CarpetaCreada()).filePath(kUploadCache); }

QString TOpenAIClient::GetVectorStoreCacheFileName() { return QDir(CarpetaCreada()).filePath(kStoreCache); }

// The key depends on content and extension, not on name or date: a renamed copy finds the earlier
// upload and an edited file does not. Its form is "sha256|.pdf|" followed by 64 hexadecimal
// digits. The extension takes part because the same bytes as .txt and .md are different uploads.
QString TOpenAIClient::GetFileCacheKey(const QString& FileName)
{
    QFile f(FileName);
    if (!QFileInfo(FileName).isFile() || !f.open(QIODevice::ReadOnly))
        throw EFileNotFoundException(kNoArchivo.arg(QFileInfo(FileName).absoluteFilePath()));
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Hashes from the open device in blocks, so a large file is not loaded whole.
    h.addData(&f);
    return QStringLiteral("sha256|") + Extension(FileName) + QLatin1Char('|') + QString::fromLatin1(h.result().toHex());
}

// One key for a set of files under one account. Sorting makes the order irrelevant: "b" and "a"
// give the digest of the account key followed by "|a|b", the same as "a" and "b". Changing, adding
// or removing a file gives another key and so another store.
QString TOpenAIClient::BuildCoreCacheKey(const QString& AApiKey, QStringList FileKeys)
{
    std::sort(FileKeys.begin(), FileKeys.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QString texto = AApiKey;
    for (const QString& k : FileKeys)
        texto += QLatin1Char('|') + k;
    return Sha256(texto.toUtf8());
}

// The upload cache holds one section per account (named by a digest of its
// key): a file id of one account means nothing to another.
namespace {

// The section name is a digest so that the account's key itself is not written to the cache file.
QString Cuenta(const QString& clave) { return Sha256(clave.toUtf8()); }

// A section that is missing or is not an object gives an empty list. Entries without a text id are
// dropped, so an id found here can be used as it is.
QList<QPair<QString, QString>> SeccionDe(const QJsonObject& cache, const QString& cuenta)
{
    QList<QPair<QString, QString>> entradas;
    const QJsonObject o = cache.value(cuenta).toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isString() && !it.value().toString().isEmpty())
            entradas.append({it.key(), it.value().toString()});
    return entradas;
}

// Rewrites one account's section under the lock: the entries on disk that
// this client does not know are kept, its own win.
void GuardarSeccion(const QString& archivo, const QString& cuenta, const QList<QPair<QString, QString>>& entradas,
                    bool vaciar)
{
    // Taken before the read: with the lock only around the write, entries that another client
    // saved between the two would be lost.
    CerrojoCaches cerrojo;
    const QJsonObject cache = LeerCache(archivo);
    ValorJson o = ValorJson::NuevoObjeto();
    // The sections of other accounts pass through; this account's own is rebuilt and added at the
    // end.
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it.key() != cuenta)
            o.Agregar(it.key(), DesdeQJson(it.value()));
    ValorJson seccion = ValorJson::NuevoObjeto();
    QStringList escritas;
    for (const auto& [clave, id] : entradas) {
        seccion.Agregar(clave, id);
        escritas.append(clave);
    }
    // The client's entries are already in, so only unknown ones are added from disk. With {A: 1}
    // here and {a: 9, B: 2} on disk the result is {A: 1, B: 2}, as keys are compared without case.
    // When vaciar is set the disk entries are left out; merging them would bring back ids that a
    // reset has just deleted.
    if (!vaciar)
        for (const auto& [clave, id] : SeccionDe(cache, cuenta))
            if (!escritas.contains(clave, Qt::CaseInsensitive))
                seccion.Agregar(clave, id);
    o.Agregar(cuenta, seccion);
    EscribirCache(archivo, o);
}

}  // namespace

void TOpenAIClient::LoadUploadCache()
{
    QJsonObject cache;
    {
        // The inner block releases the lock as soon as the file is read; picking out the section
        // needs only the copy in memory.
        CerrojoCaches cerrojo;
        cache = LeerCache(GetUploadCacheFileName());
    }
    FUploadCache = SeccionDe(cache, Cuenta(FApiKey));
}

void TOpenAIClient::SaveUploadCache()
{
    // An empty list is taken as an order to clear the account's section. Merging it instead would
    // leave everything on disk and make a reset impossible.
    GuardarSeccion(GetUploadCacheFileName(), Cuenta(FApiKey), FUploadCache, FUploadCache.isEmpty());
}

// An empty result means a miss, so an entry whose id is empty counts as absent and the file is
// uploaded again.
QString TOpenAIClient::UploadCacheValue(const QString& Key) const
{
    for (const auto& [clave, id] : FUploadCache)
        if (clave.compare(Key, Qt::CaseInsensitive) == 0)
            return id;
    return {};
}

// True only when the entry has a store id. It says nothing about the store still existing on the
// service, which is for VectorStoreExists to ask.
bool TOpenAIClient::ReadVectorStoreCache(const QString& Key, QString& StoreId, QStringList& FileIds)
{
    StoreId.clear();
    FileIds.clear();
    QJsonObject cache;
    {
        CerrojoCaches cerrojo;
        cache = LeerCache(GetVectorStoreCacheFileName());
    }
    const QJsonValue entrada = cache.value(Key);
    if (!entrada.isObject())
        return false;
    StoreId = LeerTexto(entrada.toObject(), QStringLiteral("vectorStoreId"));
    for (const QJsonValue& v : entrada.toObject().value(QStringLiteral("fileIds")).toArray())
        FileIds.append(v.toString());
    return !StoreId.isEmpty();
}

// Replaces the entry of one key and copies the others. The lock covers the read and the write
// together, so two clients that save different keys both keep theirs.
void TOpenAIClient::WriteVectorStoreCache(const QString& Key, const QString& StoreId, const QStringList& FileIds)
{
    CerrojoCaches cerrojo;
    const QJsonObject cache = LeerCache(GetVectorStoreCacheFileName());
    ValorJson o = ValorJson::NuevoObjeto();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it.key() != Key)
            o.Agregar(it.key(), DesdeQJson(it.value()));
    o.Agregar(Key, ValorJson::NuevoObjeto({{QStringLiteral("vectorStoreId"), StoreId},
                                           {QStringLiteral("fileIds"), ValorJson::ListaDeTextos(FileIds)}}));
    EscribirCache(GetVectorStoreCacheFileName(), o);
}

void TOpenAIClient::RemoveVectorStoreCache(const QString& Key)
{
    CerrojoCaches cerrojo;
    const QJsonObject cache = LeerCache(GetVectorStoreCacheFileName());
    // With nothing to remove the file is not rewritten.
    if (!cache.contains(Key))
        return;
    ValorJson o = ValorJson::NuevoObjeto();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it.key() != Key)
            o.Agregar(it.key(), DesdeQJson(it.value()));
    EscribirCache(GetVectorStoreCacheFileName(), o);
}

// Removes the entries of all keys, other accounts' included. Readers take the missing file for an
// empty cache.
void TOpenAIClient::ClearVectorStoreCacheFile()
{
    CerrojoCaches cerrojo;
    QFile::remove(GetVectorStoreCacheFileName());
}

// --- retrieval stores --------------------------------------------------------

bool TOpenAIClient::VectorStoreExists(const QString& AApiKey, const QString& StoreId)
{
    // Any failure counts as "does not exist", a network error as well as a 404; the warm-up then
    // builds a new store. The wait is shorter than usual, 15000 + 30000 = 45 seconds, as this is
    // only a check.
    try {
        QNetworkAccessManager red;
        Peticion p;
        p.ruta = QStringLiteral("/v1/vector_stores/") + Id(StoreId);
        p.clave = AApiKey;
        p.conexion = 15000;
        p.respuesta = 30000;
        return Enviar(red, p).Correcta();
    } catch (const std::exception&) {
        return false;
    }
}

// Returns the new id without keeping it; EnsureVectorStore assigns it to FVectorStoreId. An answer
// without an id raises, because an empty id would later read as "no store yet".
QString TOpenAIClient::CreateVectorStore()
{
    QNetworkAccessManager red;
    Peticion p;
    p.metodo = "POST";
    p.ruta = QStringLiteral("/v1/vector_stores");
    p.clave = FApiKey;
    p.json = ValorJson::NuevoObjeto({{QStringLiteral("name"), "KessarERP conversation store"}}).Escribir();
    const Respuesta r = Enviar(red, p);
    if (!r.Correcta())
        throw Exception(QStringLiteral("Error creando vector store (%1): %2").arg(QString::number(r.estado), r.Texto()));
    bool objeto = false;
    const QJsonObject o = ObjetoDe(r.cuerpo, &objeto);
    if (!objeto)
        throw Exception(QStringLiteral("Respuesta JSON no válida al crear vector store."));
    const QString id = LeerTexto(o, QStringLiteral("id"));
    if (id.isEmpty())
        throw Exception(QStringLiteral("No se recibió id del vector store."));
    return id;
}

// The id is forgotten only after the service has agreed, so a failed deletion raises with the id
// still there for another try.
void TOpenAIClient::DeleteVectorStore()
{
    if (FVectorStoreId.isEmpty())
        return;
    QNetworkAccessManager red;
    Peticion p;
    p.metodo = "DELETE";
    p.ruta = QStringLiteral("/v1/vector_stores/") + Id(FVectorStoreId);
    p.clave = FApiKey;
    const Respuesta r = Enviar(red, p);
    // 404: already gone, which is what was wanted.
    if (!r.Correcta() && r.estado != 404)
        throw Exception(QStringLiteral("Error eliminando vector store (%1): %2").arg(QString::number(r.estado), r.Texto()));
    FVectorStoreId.clear();
}

// Takes the file out of the store only; the uploaded file stays in the account until
// DeleteUploadedFile. FIndexedFileIds is not changed, so EnsureVectorStore would not add the file
// again.
void TOpenAIClient::DeleteVectorStoreFile(const QString& FileId)
{
    if (FVectorStoreId.trimmed().isEmpty() || FileId.trimmed().isEmpty())
        return;
    QNetworkAccessManager red;
    Peticion p;
    p.metodo = "DELETE";
    p.ruta = QStringLiteral("/v1/vector_stores/%1/files/%2").arg(Id(FVectorStoreId), Id(FileId));
    p.clave = FApiKey;
    const Respuesta r = Enviar(red, p);
    if (!r.Correcta() && r.estado != 404)
        throw Exception(
            QStringLiteral("Error eliminando archivo del vector store (%1): %2").arg(QString::number(r.estado), r.Texto()));
}

// Does not touch the upload cache. A caller must also drop the cached id, as ResetAllContext does,
// or UploadFileCached would go on returning it.
void TOpenAIClient::DeleteUploadedFile(const QString& FileId)
{
    if (FileId.trimmed().isEmpty())
        return;
    QNetworkAccessManager red;
    Peticion p;
    p.metodo = "DELETE";
    p.ruta = QStringLiteral("/v1/files/") + Id(FileId);
    p.clave = FApiKey;
    const Respuesta r = Enviar(red, p);
    if (!r.Correcta() && r.estado != 404)
        throw Exception(
            QStringLiteral("Error eliminando archivo subido en OpenAI (%1): %2").arg(QString::number(r.estado), r.Texto()));
}

// Returns only once the file can be searched: the service accepts the file at once and indexes it
// afterwards, so the request is followed by a wait. The block ends the first request's objects
// before that wait begins.
void TOpenAIClient::AddFileToVectorStore(const QString& StoreId, const QString& FileId)
{
    {
        QNetworkAccessManager red;
        Peticion p;
        p.metodo = "POST";
        p.ruta = QStringLiteral("/v1/vector_stores/%1/files").arg(Id(StoreId));
        p.clave = FApiKey;
        p.json = ValorJson::NuevoObjeto({{QStringLiteral("file_id"), FileId}}).Escribir();
        const Respuesta r = Enviar(red, p);
        if (!r.Correcta())
            throw Exception(
                QStringLiteral("Error indexando archivo en vector store (%1): %2").arg(QString::number(r.estado), r.Texto()));
    }
    WaitForFileIndexed(StoreId, FileId);
}

// Asks for the file's status up to 120 times. "completed" returns, "failed" raises with the
// service's reason, and any other status leads to another poll. An HTTP error ends the wait at
// once without a retry.
void TOpenAIClient::WaitForFileIndexed(const QString& StoreId, const QString& FileId)
{
    for (int sondeo = 1; sondeo <= 120; ++sondeo) {
        QNetworkAccessManager red;
        Peticion p;
        p.ruta = QStringLiteral("/v1/vector_stores/%1/files/%2").arg(Id(StoreId), Id(FileId));
        p.clave = FApiKey;
        const Respuesta r = Enviar(red, p);
        if (!r.Correcta())
            throw Exception(QStringLiteral("Error consultando estado del archivo indexado (%1): %2")
                                .arg(QString::number(r.estado), r.Texto()));
        bool objeto = false;
        const QJsonObject o = ObjetoDe(r.cuerpo, &objeto);
        if (!objeto)
            throw Exception(QStringLiteral("Respuesta JSON no válida al consultar indexación."));
        const QString estado = LeerTexto(o, QStringLiteral("status"));
        if (estado.compare(QLatin1String("completed"), Qt::CaseInsensitive) == 0)
            return;
        if (estado.compare(QLatin1String("failed"), Qt::CaseInsensitive) == 0) {
            const QJsonValue error = o.value(QStringLiteral("last_error"));
            // Without a readable last_error the whole body is quoted, so the message still says
            // something.
            const QString motivo = error.isObject() && error.toObject().contains(QStringLiteral("message"))
                                       ? LeerTexto(error.toObject(), QStringLiteral("message"))
                                       : r.Texto();
            throw Exception(QStringLiteral("Falló la indexación del archivo en vector store: %1").arg(motivo));
        }
        // The pause between polls, cut short when the thread is asked to stop.
        for (int resto = g_pausaIndexado.load(); resto > 0; resto -= 50) {
            if (Interrumpido())
                throw ENetHTTPClientException(TextoInterrumpido());
            // Slices of at most 50 ms: a pause of 120 sleeps 50, 50 and 20, with the stop request
            // looked at before each one.
            QThread::msleep(qMin(resto, 50));
        }
    }
    throw Exception(
        QStringLiteral("Tiempo de espera agotado indexando archivo %1 en vector store %2.").arg(FileId, StoreId));
}

// Brings the store up to date with the conversation's files and does only what is missing, so it
// can be called before each question. Without conversation files no store is created.
void TOpenAIClient::EnsureVectorStore()
{
    if (FConversationFileIds.isEmpty())
        return;
    if (FVectorStoreId.isEmpty())
        FVectorStoreId = CreateVectorStore();
    for (const QString& id : std::as_const(FConversationFileIds))
        if (!FIndexedFileIds.contains(id, Qt::CaseInsensitive)) {
            // Each id is noted only after its indexing has finished. If one fails, the exception
            // leaves the earlier ones noted and the store id kept, and the next call resumes at
            // the file that failed.
            AddFileToVectorStore(FVectorStoreId, id);
            FIndexedFileIds.append(id);
        }
}

// --- questions ---------------------------------------------------------------

QString TOpenAIClient::TextBetween(const QString& Text, const QString& StartMark, const QString& EndMark)
{
    // Takes the first start mark and the first end mark after it. A missing mark gives an empty
    // text, the same result as nothing between the two.
    const qsizetype inicio = Text.indexOf(StartMark);
    if (inicio < 0)
        return {};
    const qsizetype desde = inicio + StartMark.size();
    const qsizetype fin = Text.indexOf(EndMark, desde);
    if (fin < 0)
        return {};
    return Text.mid(desde, fin - desde).trimmed();
}

// Gathers the text parts from output, then content, of the reply. Output items without a content
// list, such as the record of a file search, are skipped, and so are parts of other types. Several
// parts are joined with line breaks.
QString TOpenAIClient::ExtractOutputText(const QByteArray& Reply)
{
    bool objeto = false;
    const QJsonObject o = ObjetoDe(Reply, &objeto);
    if (!objeto)
        throw Exception(QStringLiteral("La respuesta de OpenAI no contiene JSON válido."));
    const QJsonValue salida = o.value(QStringLiteral("output"));
    if (!salida.isArray())
        throw Exception(QStringLiteral("La respuesta no contiene el campo \"output\"."));
    QString respuesta;
    for (const QJsonValue& elemento : salida.toArray()) {
        const QJsonValue contenido = elemento.toObject().value(QStringLiteral("content"));
        if (!elemento.isObject() || !contenido.isArray())
            continue;
        for (const QJsonValue& parte : contenido.toArray()) {
            if (!parte.isObject())
                continue;
            const QJsonObject p = parte.toObject();
            if (LeerTexto(p, QStringLiteral("type")).compare(QLatin1String("output_text"), Qt::CaseInsensitive) != 0)
                continue;
            if (!respuesta.isEmpty())
                respuesta += QStringLiteral("\r\n");
            respuesta += LeerTexto(p, QStringLiteral("text"));
        }
    }
    // A reply without text gives a fixed sentence, so the result is never empty.
    return respuesta.isEmpty() ? QStringLiteral("OpenAI no ha devuelto una respuesta de texto.") : respuesta;
}

// ConversationId goes in and out: empty starts a conversation, and on success it becomes the id of
// this answer, to which the next question is linked. An HTTP error leaves it as it was.
QString TOpenAIClient::AskAI(const QString& Question, QString& ConversationId, const QString& Options)
{
    // Reset first, so that a question that fails does not show the counts of the previous one.
    FLastInputTokens = 0;
    FLastOutputTokens = 0;
    EnsureVectorStore();
    QString prefijo;
    // The longer option must be tested first, as it contains the shorter one; in the other order
    // full access would be treated as read-only.
    if (Options.contains(QLatin1String("GetTransactSQL(FullAccess)")))
        prefijo = QStringLiteral(
            "En base al archivo script adjunto, genera una consulta Transact-SQL de acuerdo a las siguientes "
            "intrucciones: - No debe utilizar la cláusula WITHIN - No debe incluir comentarios La consulta SQL debe "
            "responder a la siguiente pregunta: ");
    else if (Options.contains(QLatin1String("GetTransactSQL")))
        prefijo = QStringLiteral(
            "En base al archivo script adjunto, genera una consulta Transact-SQL de acuerdo a las siguientes "
            "intrucciones: - Debe ser de solo lectura - Si no es de solo lectura debe devolver el texto \"Error: en "
            "este contexto no es posible generar sentencias Transact-SQL de inserción, modificación o eliminación.\" "
            "- No debe utilizar la cláusula WITHIN - No debe incluir comentarios La consulta SQL debe responder a la "
            "siguiente pregunta: ");
    else
        prefijo = QStringLiteral(
            "Responde a la siguiente cuestión en base al contexto disponible, pero teniendo en cuenta el contexto de "
            "la conversación completa. Si incluyes diagramas, devuélvelos como bloque Markdown en formato ```mermaid "
            "... ```: ");

    // Leaves only by return or by exception. A second pass happens in one case, after a lost store
    // has been rebuilt.
    for (int intento = 1;; ++intento) {
        // The body is built anew on each pass because the store id in it may have changed since
        // the first.
        ValorJson cuerpo = ValorJson::NuevoObjeto();
        cuerpo.Agregar(QStringLiteral("model"), FLangModel);
        cuerpo.Agregar(QStringLiteral("instructions"), FInstructions);
        // The service keeps the earlier turns under this id, so only the new question is sent.
        if (!ConversationId.isEmpty())
            cuerpo.Agregar(QStringLiteral("previous_response_id"), ConversationId);
        if (!FVectorStoreId.isEmpty())
            cuerpo.Agregar(QStringLiteral("tools"),
                           ValorJson::NuevaLista({ValorJson::NuevoObjeto(
                               {{QStringLiteral("type"), "file_search"},
                                {QStringLiteral("vector_store_ids"), ValorJson::ListaDeTextos({FVectorStoreId})}})}));
        ValorJson contenido = ValorJson::NuevaLista(
            {ValorJson::NuevoObjeto({{QStringLiteral("type"), "input_text"}, {QStringLiteral("text"), prefijo + Question}})});
        for (const QString& id : std::as_const(FDirectInputFileIds))
            contenido.Agregar(ValorJson::NuevoObjeto({{QStringLiteral("type"), "input_file"}, {QStringLiteral("file_id"), id}}));
        cuerpo.Agregar(QStringLiteral("input"),
                       ValorJson::NuevaLista({ValorJson::NuevoObjeto(
                           {{QStringLiteral("role"), "user"}, {QStringLiteral("content"), contenido}})}));

        QNetworkAccessManager red;
        Peticion p;
        p.metodo = "POST";
        p.ruta = QStringLiteral("/v1/responses");
        p.clave = FApiKey;
        p.json = cuerpo.Escribir();
        const Respuesta r = Enviar(red, p);
        if (r.Correcta()) {
            bool objeto = false;
            const QJsonObject o = ObjetoDe(r.cuerpo, &objeto);
            if (!objeto)
                throw Exception(QStringLiteral("La respuesta de OpenAI no contiene JSON válido."));
            // Set before the text is extracted: the service has already recorded this turn, so the
            // conversation goes on from it even if reading the text raises.
            ConversationId = IdRequerido(o);
            const QJsonValue uso = o.value(QStringLiteral("usage"));
            if (uso.isObject()) {
                FLastInputTokens = LeerEntero(uso.toObject(), QStringLiteral("input_tokens"));
                FLastOutputTokens = LeerEntero(uso.toObject(), QStringLiteral("output_tokens"));
            }
            QString respuesta = ExtractOutputText(r.cuerpo);
            // Holds for both SQL modes, since both options contain this text. A refusal starting
            // with "Error:" is passed on whole; otherwise only the inside of the first ```sql
            // block is kept, so an answer without such a block gives an empty text.
            if (Options.contains(QLatin1String("GetTransactSQL")) && !respuesta.startsWith(QLatin1String("Error:")))
                respuesta = TextBetween(respuesta, QStringLiteral("```sql"), QStringLiteral("```"));
            return respuesta;
        }
        const QString texto = r.Texto();
        // The lost store is recognised by the words of the error and not by its status. The limit
        // to the first attempt keeps a service that repeats the error from causing an endless
        // loop.
        if (intento == 1 && !FVectorStoreId.isEmpty() &&
            (texto.contains(QLatin1String("vector_store")) || texto.contains(QLatin1String("Vector store")))) {
            // The store is gone on the service (expired or deleted): build it
            // again once and repeat the question.
            if (!FCoreCacheKey.isEmpty())
                RemoveVectorStoreCache(FCoreCacheKey);
            FCoreCacheKey.clear();
            FVectorStoreId.clear();
            // Must be emptied before EnsureVectorStore: with the old ids still noted the new store
            // would be created and no file added to it. If there are no conversation files, no
            // store is made and the question is repeated without the file search.
            FIndexedFileIds.clear();
            EnsureVectorStore();
            continue;
        }
        throw Exception(QStringLiteral("Error HTTP %1: %2").arg(QString::number(r.estado), texto));
    }
}

// --- files and audio ---------------------------------------------------------

QString TOpenAIClient::UploadFile(const QString& APIKey, const QString& FileName)
{
    // Read before the form is created, so a missing file raises with nothing allocated. From the
    // call to Enviar on, the form belongs to that function.
    const QByteArray contenido = LeerArchivo(FileName, kNoArchivo);
    auto* formulario = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    formulario->append(CampoTexto(QStringLiteral("purpose"), QStringLiteral("user_data")));
    formulario->append(CampoArchivo(FileName, contenido));
    QNetworkAccessManager red;
    Peticion p;
    p.metodo = "POST";
    p.ruta = QStringLiteral("/v1/files");
    p.clave = APIKey;
    p.formulario = formulario;
    const Respuesta r = Enviar(red, p);
    if (!r.Correcta())
        throw Exception(QStringLiteral("Error al subir archivo: %1 - %2").arg(QString::number(r.estado), r.Texto()));
    bool objeto = false;
    const QJsonObject o = ObjetoDe(r.cuerpo, &objeto);
    if (!objeto)
        throw Exception(QStringLiteral("Respuesta JSON no válida"));
    return IdRequerido(o);
}

// Returns the id of an earlier upload of the same content, or uploads and remembers it. A hit is
// answered from the cache without asking the service.
QString TOpenAIClient::UploadFileCached(const QString& APIKey, const QString& FileName)
{
    const QString clave = GetFileCacheKey(FileName);
    // FUploadCache holds only the entries of the client's own key, so another account is looked up
    // and saved directly on disk, and the list in memory stays out of it.
    if (APIKey != FApiKey) {
        // Another account than the client's: its own section on disk.
        QJsonObject cache;
        {
            CerrojoCaches cerrojo;
            cache = LeerCache(GetUploadCacheFileName());
        }
        for (const auto& [k, id] : SeccionDe(cache, Cuenta(APIKey)))
            if (k.compare(clave, Qt::CaseInsensitive) == 0)
                return id;
        const QString id = UploadFile(APIKey, FileName);
        GuardarSeccion(GetUploadCacheFileName(), Cuenta(APIKey), {{clave, id}}, false);
        return id;
    }
    const QString guardado = UploadCacheValue(clave);
    if (!guardado.isEmpty())
        return guardado;
    const QString id = UploadFile(APIKey, FileName);
    // Clears any entry with an empty id left under this key before the new one goes in. Running
    // backwards keeps the remaining indexes valid after each removal.
    for (qsizetype i = FUploadCache.size() - 1; i >= 0; --i)
        if (FUploadCache[i].first.compare(clave, Qt::CaseInsensitive) == 0)
            FUploadCache.removeAt(i);
    FUploadCache.append({clave, id});
    SaveUploadCache();
    return id;
}

// Sends the audio as a form and returns the text with its spoken "@" signs converted.
QString TOpenAIClient::TranscribeAudio(const QString& FileName, const QString& Model, const QString& Language)
{
    const QByteArray contenido = LeerArchivo(FileName, QStringLiteral("No se encuentra el archivo de audio: %1"));
    auto* formulario = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    formulario->append(CampoTexto(QStringLiteral("model"), Model));
    // The field's name depends on the model: those starting with "gpt-transcribe" take a list, the
    // others a single language. A blank language sends no field at all.
    if (!Language.trimmed().isEmpty())
        formulario->append(CampoTexto(Model.startsWith(QLatin1String("gpt-transcribe"), Qt::CaseInsensitive)
                                          ? QStringLiteral("languages[]")
                                          : QStringLiteral("language"),
                                      Language));
    formulario->append(CampoArchivo(FileName, contenido));
    QNetworkAccessManager red;
    Peticion p;
    p.metodo = "POST";
    p.ruta = QStringLiteral("/v1/audio/transcriptions");
    p.clave = FApiKey;
    p.formulario = formulario;
    const Respuesta r = Enviar(red, p);
    if (!r.Correcta())
        throw Exception(QStringLiteral("Error transcribiendo audio (%1): %2").arg(QString::number(r.estado), r.Texto()));
    bool objeto = false;
    const QJsonObject o = ObjetoDe(r.cuerpo, &objeto);
    if (!objeto)
        throw Exception(QStringLiteral("Respuesta JSON no válida en la transcripción de audio."));
    return ReplaceSpokenArroba(LeerTexto(o, QStringLiteral("text")).trimmed());
}

// Digits come back as they are. Words are lowered and lose their accents before the search, and a
// word that is not in the list returns in that altered form.
QString TOpenAIClient::SpokenNumberToDigits(const QString& Word)
{
    QString w = Word.trimmed().toLower();
    static const QRegularExpression digitos(QStringLiteral("^\\d+$"));
    if (digitos.match(w).hasMatch())
        return w;
    w.replace(QChar(u'á'), QLatin1Char('a')).replace(QChar(u'é'), QLatin1Char('e'));
    w.replace(QChar(u'í'), QLatin1Char('i')).replace(QChar(u'ó'), QLatin1Char('o')).replace(QChar(u'ú'), QLatin1Char('u'));
    static const QStringList numeros = {QStringLiteral("dos"),   QStringLiteral("tres"),  QStringLiteral("cuatro"),
                                        QStringLiteral("cinco"), QStringLiteral("seis"),  QStringLiteral("siete"),
                                        QStringLiteral("ocho"),  QStringLiteral("nueve"), QStringLiteral("diez")};
    if (w == QLatin1String("un") || w == QLatin1String("uno") || w == QLatin1String("una"))
        return QStringLiteral("1");
    const qsizetype i = numeros.indexOf(w);
    // The list starts at "dos", so the position is two short of the value: "Cuatro" is at position
    // 2 and gives "4".
    return i < 0 ? w : QString::number(i + 2);
}

QString TOpenAIClient::ReplaceSpokenArroba(const QString& Text)
{
    // The closing word boundary makes the expression try the longer words, so "uno" is not cut to
    // "un". With Unicode properties accented letters count as part of a word, and no boundary is
    // seen in the middle of one.
    static const QRegularExpression arroba(
        QStringLiteral("\\barroba\\s+(\\d|(?:un|uno|una|dos|tres|cuatro|cinco|seis|siete|ocho|nueve|diez))\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Each match is replaced where it stands: the same letters inside a longer
    // word ("arroba doscientos", "arroba 12", "tarroba dos") are not what was
    // said and stay as they are.
    QString resultado;
    // The end of the last match. The text between matches is copied from here, so "casa arroba
    // tres y arroba 5" becomes "casa @3 y @5", and a text without matches comes back unchanged.
    qsizetype desde = 0;
    auto it = arroba.globalMatch(Text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        resultado += QStringView(Text).mid(desde, m.capturedStart(0) - desde);
        resultado += QLatin1Char('@') + SpokenNumberToDigits(m.captured(1));
        desde = m.capturedEnd(0);
    }
    resultado += QStringView(Text).mid(desde);
    return resultado;
}

// --- the whole context ---------------------------------------------------------

void TOpenAIClient::ResetAllContext()
{
    // Empties the account on the service first and forgets the local state last. A request that
    // raises on the way leaves the lists and the cache files as they were, so the reset can be run
    // again.
    if (!FVectorStoreId.trimmed().isEmpty()) {
        QNetworkAccessManager red;
        Peticion p;
        p.ruta = QStringLiteral("/v1/vector_stores/%1/files?limit=100").arg(Id(FVectorStoreId));
        p.clave = FApiKey;
        const Respuesta r = Enviar(red, p);
        bool objeto = false;
        const QJsonObject o = ObjetoDe(r.cuerpo, &objeto);
        // A listing that fails is passed over, unlike the storage listing below, because the store
        // itself is deleted further down.
        if (r.Correcta() && objeto && o.value(QStringLiteral("data")).isArray())
            for (const QJsonValue& v : o.value(QStringLiteral("data")).toArray()) {
                if (!v.isObject())
                    continue;
                const QJsonObject f = v.toObject();
                // The entries may name the file in file_id or only in id; the first is preferred
                // when present.
                DeleteVectorStoreFile(f.contains(QStringLiteral("file_id")) ? LeerTexto(f, QStringLiteral("file_id"))
                                                                            : LeerTexto(f, QStringLiteral("id")));
            }
    }

    // The account's file storage, page by page with one client for all pages.
    QNetworkAccessManager red;
    // The id that the next page starts after; empty asks for the first page.
    QString ultimo;
    bool mas = true;
    while (mas) {
        Peticion p;
        p.ruta = ultimo.isEmpty() ? QStringLiteral("/v1/files?limit=100")
                                  : QStringLiteral("/v1/files?limit=100&after=") + Id(ultimo);
        p.clave = FApiKey;
        const Respuesta lista = Enviar(red, p);
        if (!lista.Correcta())
            throw Exception(QStringLiteral("Error listando archivos del Storage de OpenAI (%1): %2")
                                .arg(QString::number(lista.estado), lista.Texto()));
        bool objeto = false;
        const QJsonObject o = ObjetoDe(lista.cuerpo, &objeto);
        if (!objeto)
            throw Exception(QStringLiteral("Respuesta JSON no válida al listar archivos del Storage de OpenAI."));
        bool visto = false;
        for (const QJsonValue& v : o.value(QStringLiteral("data")).toArray()) {
            if (!v.isObject())
                continue;
            const QString id = LeerTexto(v.toObject(), QStringLiteral("id"));
            if (id.isEmpty())
                continue;
            ultimo = id;
            visto = true;
            // Deletes whatever the account's listing returns, not only the files this client
            // uploaded.
            DeleteUploadedFile(id);
        }
        // A page without a usable id does not move the cursor, so asking again would repeat the
        // same page for ever; visto ends the loop even if the service announces more.
        mas = visto && LeerLogico(o, QStringLiteral("has_more"));
    }

    if (!FVectorStoreId.trimmed().isEmpty())
        DeleteVectorStore();
    FVectorStoreId.clear();
    FCoreCacheKey.clear();
    ClearConversationFiles();
    FUploadCache.clear();
    // The list has just been emptied, which makes this call clear the account's section on disk
    // and not merge with it.
    SaveUploadCache();
    ClearVectorStoreCacheFile();
}

// --- the core store ------------------------------------------------------------

bool TOpenAIClient::TryGetCoreVectorStore(const QString& AApiKey, const QStringList& ACoreFiles, QString& AVectorStoreId,
                                          QStringList& AFileIds, QString& ACacheKey)
{
    // ACacheKey is filled in even when the result is false, so the caller can save a new store
    // under it. The core files are read and hashed on each call, and a missing one raises.
    QStringList claves;
    for (const QString& archivo : ACoreFiles)
        claves.append(GetFileCacheKey(archivo));
    ACacheKey = BuildCoreCacheKey(AApiKey, claves);
    return ReadVectorStoreCache(ACacheKey, AVectorStoreId, AFileIds);
}

// Prepares the core files' store ahead of the first conversation. A cached store that the service
// still has ends the work at once; otherwise the entry is dropped and the store is built with a
// client of its own, reusing cached uploads. No exception leaves this function.
void TOpenAIClient::WarmUpCoreVectorStore(const QString& AApiKey, const QString& ALangModel, const QStringList& ACoreFiles)
{
    if (AApiKey.trimmed().isEmpty() || ACoreFiles.isEmpty())
        return;
    try {
        QString store, clave;
        QStringList ids;
        if (TryGetCoreVectorStore(AApiKey, ACoreFiles, store, ids, clave)) {
            if (VectorStoreExists(AApiKey, store))
                return;
            RemoveVectorStoreCache(clave);
        }
        TOpenAIClient cliente(AApiKey, ALangModel);
        QStringList subidos;
        for (const QString& archivo : ACoreFiles) {
            const QString id = cliente.UploadFileCached(AApiKey, archivo);
            subidos.append(id);
            cliente.AddConversationFile(id);
        }
        cliente.EnsureVectorStore();
        // Reached only after every file has been indexed, as EnsureVectorStore raises otherwise. A
        // half-built store is therefore not cached.
        if (!cliente.FVectorStoreId.isEmpty())
            WriteVectorStoreCache(clave, cliente.FVectorStoreId, subidos);
    } catch (...) {
        // The first question of a conversation builds what is missing.
    }
}
