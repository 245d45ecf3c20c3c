#pragma once
// The web-services data module (global MDServiciosWeb): the SOAP client of
// the MES data-capture service, through which an order's rows are sent one
// at a time, and a generic REST call with JSON bodies over Qt Network.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class THTTPRIO;

// The result of a REST call; it belongs to the caller.
class TMDServiciosWeb_RespuestaServicioWeb {
public:
    int StatusCode = 0;         // the HTTP status, -1 when the call failed
    QString StringContent;      // the reply body
    QJsonObject JSONContent;    // the reply when it is a JSON object
    QJsonArray JSONContentArray;  // the reply when it is a JSON array
    QString MsgError;           // why the call failed
};

class TMDServiciosWeb : public QObject {
    Q_OBJECT
public:
    // The SOAP client is made on the installation's service namespace.
    explicit TMDServiciosWeb(QObject* parent = nullptr);
    ~TMDServiciosWeb() override;

    THTTPRIO* ClienteWeb = nullptr;
    // While on, each SOAP exchange (request and answer) is kept in
    // RegistroSOAP, for diagnosis (the latest kLineasRegistroSOAP texts).
    bool RegistroSOAPActivo = false;
    QStringList RegistroSOAP;

    // Sends one row of a MES table. CfgMES: the production settings' name=
    // value lines ("Url", "Company", "Usuario", "LogActivado"); Columnas:
    // name=value lines, sent in their order. Resultado is empty when the MES
    // answered "OK" in any letter case, else its answer as received. Transport
    // errors and SOAP faults are raised.
    void GuardarFilaTablaMES(const QString& CfgMES, const QString& NombreTabla, QString& Resultado,
                             const QStringList& Columnas);

    // A REST call: Metodo "PUT", "POST", "DEL" (delete) or "GET" (any other
    // text: GET); the body goes with every method text but "GET". Never
    // raises: a failure is StatusCode -1 with MsgError. Owner owns the
    // network objects for the call's length.
    static std::unique_ptr<TMDServiciosWeb_RespuestaServicioWeb>
    LlamarServicioWeb(QObject* Owner, const QString& URL, const QString& BearerToken, const QString& Metodo,
                      const QJsonValue* Body, const QString& Token);
    static std::unique_ptr<TMDServiciosWeb_RespuestaServicioWeb>
    LlamarServicioWebPOST(QObject* Owner, const QString& URL, const QString& BearerToken, const QJsonValue* Body,
                          const QString& Token);

    // The most texts RegistroSOAP keeps (two a call).
    static constexpr int kLineasRegistroSOAP = 200;
    // The longest a REST call waits, in milliseconds.
    static constexpr int kEsperaREST = 60000;
};

extern TMDServiciosWeb* MDServiciosWeb;
