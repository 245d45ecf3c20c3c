/*
 * Talks to external web services in two ways: it saves table rows through a SOAP service, and it
 * sends JSON requests over HTTP. Both calls hold the caller until the answer is in. SOAP calls
 * share the module's single client, from which the optional log takes the last request and
 * response once a call ends. HTTP calls build their own network objects and report failures inside
 * the returned object, whereas a SOAP failure that throws passes on to the caller after the log
 * and the columns have been dealt with.
 */
#include "production/TMDServiciosWeb.h"

#include "genew/helpers/Textos.h"
#include "platform/soap/HTTPRIO.h"
#include "production/SerCAPTOR.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

TMDServiciosWeb* MDServiciosWeb = nullptr;

TMDServiciosWeb::TMDServiciosWeb(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDServiciosWeb"));
    SerCAPTOR::TRegistros& r = SerCAPTOR::RegistrosDe(SerCAPTOR::NamespaceServicio());
    // Created without an owner, so the destructor has to delete it. Every SOAP call of the module
    // goes through this client.
    ClienteWeb = new THTTPRIO(SerCAPTOR::SaveDataSoap::IntfInfo(), r.Invocacion, r.Tipos);
    MDServiciosWeb = this;
}

TMDServiciosWeb::~TMDServiciosWeb()
{
    // A module built later may have taken over the global pointer; clearing it without this test
    // would drop a module still in use.
    if (MDServiciosWeb == this)
        MDServiciosWeb = nullptr;
    delete ClienteWeb;
}

namespace {
// Switches the SOAP log on for one call when asked, and off again however
// the call ends.
class RegistroLlamada {
public:
    RegistroLlamada(TMDServiciosWeb& m, bool activar) : m_m(m)
    {
        // Only ever switches on: a log already active stays active for this call even when activar
        // is false, and the destructor then switches it off.
        if (activar)
            m_m.RegistroSOAPActivo = true;
    }
    ~RegistroLlamada()
    {
        // Each logged call adds two entries, request then response, and the oldest leave from the
        // front: with a limit of 4 and a full list, a new call drops the earliest two. As this is
        // a destructor, a call that throws is logged too.
        if (m_m.RegistroSOAPActivo) {
            m_m.RegistroSOAP << QString::fromUtf8(m_m.ClienteWeb->LastRequest)
                             << QString::fromUtf8(m_m.ClienteWeb->LastResponse);
            // Only the latest exchanges are kept, so a long export stays small.
            while (m_m.RegistroSOAP.size() > TMDServiciosWeb::kLineasRegistroSOAP)
                m_m.RegistroSOAP.removeFirst();
        }
        m_m.RegistroSOAPActivo = false;
    }

private:
    TMDServiciosWeb& m_m;
};
}  // namespace

void TMDServiciosWeb::GuardarFilaTablaMES(const QString& CfgMES, const QString& NombreTabla, QString& Resultado,
                                          const QStringList& Columnas)
{
    // An empty Resultado means the row was accepted, so a text left from an earlier call must not
    // survive.
    Resultado.clear();
    // The value of a name is read from its own line of the list, so a value
    // holding a line break (a description written on two lines) goes whole.
    auto valor = [&Columnas](const QString& nombre) {
        // The first line with the name wins, ignoring case, and the value is everything after the
        // first equals sign: "Formula=a=b" gives "a=b". If a name is repeated, each of its columns
        // gets the first value.
        for (const QString& linea : Columnas) {
            const qsizetype igual = linea.indexOf(QLatin1Char('='));
            if (igual >= 0 && QStringView(linea).left(igual).compare(nombre, Qt::CaseInsensitive) == 0)
                return linea.mid(igual + 1);
        }
        return QString();
    };
    SerCAPTOR::ArrayOfColumn columnas;
    for (const QString& linea : Columnas) {
        // A line without an equals sign becomes a column named by the whole line, with an empty
        // value unless another line gives that name one.
        const QString nombre = linea.section(QLatin1Char('='), 0, 0);
        auto* c = new SerCAPTOR::Column;
        c->Setname_(nombre);
        c->Setvalue(valor(nombre));
        columnas.Append(c);
    }
    // The columns are the call's; freed however it ends.
    struct Liberar {
        // The array is declared before this guard and so is destroyed after it; the pointers are
        // deleted while the array still lists them.
        SerCAPTOR::ArrayOfColumn& a;
        ~Liberar()
        {
            for (int i = 0; i < a.Length(); ++i)
                delete a[i];
        }
    } liberar{columnas};

    // Declared before the service so that it ends after it, reading the last messages from
    // ClienteWeb when the call is over.
    RegistroLlamada registro(*this, GetValorTexto(QStringLiteral("LogActivado"), CfgMES) == QLatin1String("SI"));
    // The envelope is always written in UTF-8.
    const std::unique_ptr<SerCAPTOR::SaveDataSoap> servicio =
        SerCAPTOR::GetSaveDataSoap(false, GetValorTexto(QStringLiteral("Url"), CfgMES), ClienteWeb);
    const QString respuesta =
        servicio->SaveTableRow(GetValorTexto(QStringLiteral("Usuario"), CfgMES),
                               GetValorTexto(QStringLiteral("Company"), CfgMES), NombreTabla, columnas);
    // The answer may be in any case, "ok" or "Ok", but with nothing around it; anything else is
    // handed to the caller as the error text.
    if (respuesta.toUpper() != QLatin1String("OK"))
        Resultado = respuesta;
}

namespace {
// The JSON text with every character below 32 and above 127 written as a
// \u escape; such characters occur only inside strings.
QByteArray TextoJSON(const QJsonValue& v)
{
    QByteArray json;
    if (v.isArray())
        json = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    else if (v.isObject())
        json = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    else {
        // A bare value: written as the one element of an array, brackets off.
        json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        // For the number 12 the text is "[12]", four bytes, and taking two from position 1 leaves
        // "12".
        json = json.mid(1, json.size() - 2);
    }
    const QString t = QString::fromUtf8(json);
    QByteArray out;
    out.reserve(t.size());
    for (QChar ch : t) {
        if (ch.unicode() < 32 || ch.unicode() > 127)
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
        else
            out += char(ch.unicode());
    }
    return out;
}
}  // namespace

std::unique_ptr<TMDServiciosWeb_RespuestaServicioWeb>
TMDServiciosWeb::LlamarServicioWeb(QObject* Owner, const QString& URL, const QString& BearerToken,
                                   const QString& Metodo, const QJsonValue* Body, const QString& Token)
{
    // The caller always gets an object, never null; a failed call shows as StatusCode -1 with its
    // reason in MsgError.
    auto resultado = std::make_unique<TMDServiciosWeb_RespuestaServicioWeb>();
    try {
        // The network objects belong to the owner and end with the call.
        std::unique_ptr<QNetworkAccessManager> red(new QNetworkAccessManager(Owner));
        QNetworkRequest peticion{QUrl(URL)};
        peticion.setRawHeader("Accept", "*/*");
        peticion.setRawHeader("Content-Type", "application/json");
        peticion.setRawHeader("Cache-Control", "no-cache");
        // The two credentials are independent: either, both or none may be sent, and an empty one
        // adds no header.
        if (!Token.isEmpty())
            peticion.setRawHeader("Token", Token.toUtf8());
        if (!BearerToken.isEmpty())
            peticion.setRawHeader("Authorization", "Bearer " + BearerToken.toUtf8());
        // Redirects are followed, except from https down to http.
        peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // Also what bounds the wait below: on expiry the request is aborted, finished is emitted
        // and the loop ends.
        peticion.setTransferTimeout(kEsperaREST);

        // Methods are compared exactly, and deletion is asked for as "DEL"; a text not recognised
        // here goes out as GET.
        QByteArray verbo = "GET";
        if (Metodo == QLatin1String("PUT"))
            verbo = "PUT";
        else if (Metodo == QLatin1String("POST"))
            verbo = "POST";
        else if (Metodo == QLatin1String("DEL"))
            verbo = "DELETE";
        // A null pointer means no body, while a pointer to a JSON null sends the text "null". For
        // GET the body is ignored even when given.
        const bool conCuerpo = Metodo != QLatin1String("GET") && Body != nullptr;
        const QByteArray cuerpo = conCuerpo ? TextoJSON(*Body) : QByteArray();

        QNetworkReply* respuesta = conCuerpo ? red->sendCustomRequest(peticion, verbo, cuerpo)
                                             : red->sendCustomRequest(peticion, verbo);
        QEventLoop espera;
        QObject::connect(respuesta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
        // A reply already finished would not emit the signal again, and the loop would wait for
        // nothing. User input is held back during the wait, but timers and other events still run,
        // so other code of the program can execute meanwhile.
        if (!respuesta->isFinished())
            espera.exec(QEventLoop::ExcludeUserInputEvents);
        const QVariant estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray contenido = respuesta->readAll();
        // No status means that no HTTP answer arrived, as with a refused connection or a timeout.
        // Answers such as 404 or 500 do have one and take the other branch, where MsgError is not
        // filled in, so the caller must check StatusCode.
        if (!estado.isValid()) {
            resultado->StatusCode = -1;
            resultado->MsgError = respuesta->errorString();
        } else {
            resultado->StatusCode = estado.toInt();
            resultado->StringContent = QString::fromUtf8(contenido);
            QJsonParseError error{};
            const QJsonDocument json = QJsonDocument::fromJson(contenido, &error);
            // A body that is not JSON is no error; it stays available in StringContent only.
            if (error.error == QJsonParseError::NoError) {
                if (json.isArray())
                    resultado->JSONContentArray = json.array();
                else if (json.isObject())
                    resultado->JSONContent = json.object();
            }
        }
        // Deleted while its manager is still alive. If an exception skips this line, the reply
        // goes with the manager, which is its parent.
        delete respuesta;
    } catch (const std::exception& e) {
        resultado->StatusCode = -1;
        resultado->MsgError = QString::fromUtf8(e.what());
    }
    return resultado;
}

std::unique_ptr<TMDServiciosWeb_RespuestaServicioWeb>
TMDServiciosWeb::LlamarServicioWebPOST(QObject* Owner, const QString& URL, const QString& BearerToken,
                                       const QJsonValue* Body, const QString& Token)
{
    return LlamarServicioWeb(Owner, URL, BearerToken, QStringLiteral("POST"), Body, Token);
}
