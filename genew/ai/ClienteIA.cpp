#include "genew/ai/ClienteIA.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

QString g_base;
QString g_caches;

struct Respuesta {
    int estado = 0;
    QByteArray cuerpo;
    bool correcta() const { return estado >= 200 && estado <= 299; }
};

Respuesta Pedir(QNetworkAccessManager& red, const QByteArray& metodo, const QString& ruta, const QString& clave)
{
    QNetworkRequest req(QUrl(g_base + ruta));
    req.setRawHeader("Authorization", "Bearer " + clave.toUtf8());
    req.setTransferTimeout(180000);
    QNetworkReply* r = red.sendCustomRequest(req, metodo);
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Respuesta a;
    a.estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.cuerpo = r->readAll();
    r->deleteLater();
    return a;
}

void EscribirJsonVacio(const QString& archivo)
{
    QFile f(archivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write("\xEF\xBB\xBF{}");
}

}  // namespace

TOpenAIClient::TOpenAIClient(const QString& AApiKey, const QString& ALangModel) : FApiKey(AApiKey), FLangModel(ALangModel)
{
}

void TOpenAIClient::SetDireccionBase(const QString& Direccion)
{
    g_base = Direccion;
    while (g_base.endsWith(QLatin1Char('/')))
        g_base.chop(1);
}

QString TOpenAIClient::DireccionBase() { return g_base; }

void TOpenAIClient::SetCarpetaCaches(const QString& Carpeta) { g_caches = Carpeta; }

QString TOpenAIClient::CarpetaCaches()
{
    return g_caches.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : g_caches;
}

void TOpenAIClient::ResetAllContext()
{
    if (g_base.isEmpty())
        throw Exception(QStringLiteral("No hay configurada la dirección del servicio de IA."));
    // A client made for the reset holds no retrieval store of its own: only
    // the account's file storage is emptied, one page after another.
    QNetworkAccessManager red;
    QString ultimo;
    bool mas = true;
    while (mas) {
        const QString ruta = ultimo.isEmpty() ? QStringLiteral("/v1/files?limit=100")
                                              : QStringLiteral("/v1/files?limit=100&after=") + ultimo;
        const Respuesta lista = Pedir(red, "GET", ruta, FApiKey);
        if (!lista.correcta())
            throw Exception(QStringLiteral("Error listando archivos del Storage de OpenAI (%1): %2")
                                .arg(lista.estado)
                                .arg(QString::fromUtf8(lista.cuerpo)));
        const QJsonDocument doc = QJsonDocument::fromJson(lista.cuerpo);
        if (!doc.isObject())
            throw Exception(QStringLiteral("Respuesta JSON no válida al listar archivos del Storage de OpenAI."));
        bool visto = false;
        for (const QJsonValue& v : doc.object().value(QStringLiteral("data")).toArray()) {
            const QString id = v.toObject().value(QStringLiteral("id")).toString();
            if (!v.isObject() || id.isEmpty())
                continue;
            ultimo = id;
            visto = true;
            // 404: already gone, which is what was wanted.
            const Respuesta borrado = Pedir(red, "DELETE", QStringLiteral("/v1/files/") + id, FApiKey);
            if (!borrado.correcta() && borrado.estado != 404)
                throw Exception(QStringLiteral("Error HTTP %1: %2").arg(borrado.estado).arg(QString::fromUtf8(borrado.cuerpo)));
        }
        mas = visto && doc.object().value(QStringLiteral("has_more")).toBool(false);
    }
    const QString carpeta = CarpetaCaches();
    QDir().mkpath(carpeta);
    EscribirJsonVacio(QDir(carpeta).filePath(QStringLiteral("openai_upload_cache.json")));
    QFile::remove(QDir(carpeta).filePath(QStringLiteral("openai_vectorstore_cache.json")));
}
