#pragma once
// The transport of SOAP calls over HTTP (Qt Network) and the remote-invocation
// component that makes a call of a registered interface: it builds the request
// from the registries, sends it, and reads the result or the fault.
//
// Calls are synchronous, as the bindings' callers expect: the caller waits in a local
// event loop that leaves user input alone. Every phase has a time-out.
#include "platform/soap/Converter.h"

class THTTPReqResp {
public:
    QString URL;
    QString UserName;  // HTTP basic authentication when not empty
    QString Password;
    // Milliseconds; 0 waits without limit. Connecting and sending the request
    // share ConnectTimeout + SendTimeout; the answer may then be silent for at
    // most ReceiveTimeout at a time.
    int ConnectTimeout = 30000;
    int SendTimeout = 30000;
    int ReceiveTimeout = 60000;
    qint64 MaxResponseSize = qint64(256) * 1024 * 1024;

    struct TResponse {
        int Status = 0;
        QByteArray Body;
        QString ContentType;
    };
    // Posts the request. Raises ESOAPHTTPException when the service cannot be
    // reached, a time-out expires or the answer is too large; an HTTP error
    // status is returned with its body (a SOAP fault travels with status 500).
    TResponse Execute(const QByteArray& request, const QString& soapAction,
                      soap::TSoapVersion version = soap::TSoapVersion::Soap11) const;
};

namespace soap {
// The answer as the reader takes it (UTF-8 unless it names its encoding by a
// byte-order mark or an XML declaration): otherwise in the character set of
// its content type, the labels of Latin-1 and ASCII read as Windows-1252.
// Raises ESOAPDomConvertError, naming `url`, for a character set that cannot
// be read or bytes that are no text in it.
QByteArray AnswerText(const THTTPReqResp::TResponse& response, const QString& url);
}  // namespace soap

class THTTPRIO {
public:
    explicit THTTPRIO(const soap::TIntfMetaData& intf, const TInvokableClassRegistry& invRegistry = InvRegistry(),
                      const TRemotableTypeRegistry& typeRegistry = RemTypeRegistry());
    ~THTTPRIO();
    THTTPRIO(const THTTPRIO&) = delete;
    THTTPRIO& operator=(const THTTPRIO&) = delete;

    QString URL() const { return HTTPWebNode.URL; }
    void SetURL(const QString& url) { HTTPWebNode.URL = url; }
    THTTPReqResp HTTPWebNode;

    // Headers sent with every call; they stay the caller's.
    QList<TSOAPHeader*> SendHeaders;
    // The headers of the last answer; taking them makes them the caller's,
    // else the component frees them at the next call or its end.
    QList<TSOAPHeader*> TakeResponseHeaders();

    // Calls an operation; the result objects belong to the caller. Raises
    // ERemotableException for a fault, ESOAPHTTPException for the transport
    // and ESOAPDomConvertError for a request that cannot be written (a text
    // with a character XML cannot carry; nothing is sent) or an answer that
    // cannot be read. An answer that does not name its encoding (byte-order
    // mark, XML declaration) is read in the character set of its content
    // type (soap::AnswerText).
    soap::TValue Invoke(const QString& methodName, const QList<soap::TValue>& args);

    // The texts of the last exchange, for diagnosis.
    QByteArray LastRequest;
    QByteArray LastResponse;

private:
    void freeResponseHeaders();
    const soap::TIntfMetaData& m_intf;
    const TInvokableClassRegistry& m_inv;
    const TRemotableTypeRegistry& m_types;
    QList<TSOAPHeader*> m_responseHeaders;
};
