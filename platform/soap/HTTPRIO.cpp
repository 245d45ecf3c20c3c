/*
 * Makes a SOAP call over HTTP and waits for its answer. THTTPRIO::Invoke takes the interface's
 * entry from the registry, has MakeRequest write the envelope, posts it through
 * HTTPWebNode.Execute and gives the answer to ProcessResponse. Execute deals in bytes, status and
 * content type only; AnswerText stands between it and the XML reader and settles which character
 * set the bytes are in. Between calls the component keeps the texts of the last exchange and owns
 * the response headers until they are taken.
 */
#include "platform/soap/HTTPRIO.h"

#include "platform/core/Cp1252.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

// The "charset" parameter of a content type, unquoted; empty without one.
QString charsetOf(const QString& contentType)
{
    const QStringList parts = contentType.split(QLatin1Char(';'));
    // Starts at 1 because part 0 is the media type itself: "text/xml; charset=utf-8" gives
    // "text/xml" and " charset=utf-8".
    for (int i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        if (!p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive))
            continue;
        QString v = p.mid(8).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        return v.trimmed();
    }
    return QString();
}

// Whether the text says its own encoding, which the reader then follows: a
// byte-order mark, UTF-16 that the reader recognises by its first bytes, or
// an XML declaration with an encoding.
bool namesItsEncoding(const QByteArray& body)
{
    if (body.startsWith("\xEF\xBB\xBF") || body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE"))
        return true;
    // The length is given because a plain literal would end at its zero byte, and "<" alone would
    // match ordinary UTF-8 XML.
    if (body.size() >= 2 && (body.startsWith(QByteArray("<\0", 2)) || body.startsWith(QByteArray("\0<", 2))))
        return true;
    if (!body.startsWith("<?xml"))
        return false;
    const qsizetype end = body.indexOf("?>");
    return end > 0 && body.left(end).contains("encoding");
}

// A character set's label as compared: lower case, without "-" and "_".
QString labelName(const QString& label)
{
    QString name = label.trimmed().toLower();
    name.remove(QLatin1Char('-'));
    name.remove(QLatin1Char('_'));
    return name;
}

// The encoding the XML declaration at the start of the body names, as the
// bytes [from, to) of the body; false without one.
bool declaredEncoding(const QByteArray& body, qsizetype& from, qsizetype& to)
{
    if (!body.startsWith("<?xml"))
        return false;
    const qsizetype end = body.indexOf("?>");
    // The search starts behind "<?xml". Without a closing "?>" it is skipped, and a match beyond
    // the declaration's end belongs to the document and does not count.
    qsizetype i = end < 0 ? -1 : body.indexOf("encoding", 5);
    if (i < 0 || i > end)
        return false;
    i += 8;
    const auto blanks = [&] {
        while (i < end && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n'))
            ++i;
    };
    blanks();
    if (i >= end || body[i] != '=')
        return false;
    ++i;
    blanks();
    if (i >= end || (body[i] != '"' && body[i] != '\''))
        return false;
    const char quote = body[i];
    const qsizetype close = body.indexOf(quote, i + 1);
    if (close < 0 || close > end)
        return false;
    // Set only on success. For <?xml version="1.0" encoding="latin1"?> the word starts at 20, "="
    // is at 28 and the quote at 29, so from is 30 and to is 36; the quotes stay outside the range.
    from = i + 1;
    to = close;
    return true;
}

}  // namespace

namespace soap {

QByteArray AnswerText(const THTTPReqResp::TResponse& response, const QString& url)
{
    const QString charset = charsetOf(response.ContentType);
    const QByteArray& body = response.Body;
    qsizetype from = 0, to = 0;
    // A declaration outranks the content type. Its body is returned untouched unless Cp1252 reads
    // the declared label; then the bytes are decoded here and the label must change too, or the
    // reader would decode the UTF-8 text a second time.
    if (declaredEncoding(body, from, to)) {
        if (!Cp1252::readsLabel(QString::fromLatin1(body.mid(from, to - from))))
            return body;
        // The declaration is rewritten to say what the reader now gets.
        return Cp1252::decode(body.left(from) + "UTF-8" + body.mid(to)).toUtf8();
    }
    // Has to come before the content type's character set is applied: a body with a byte-order
    // mark would otherwise be decoded by a header that contradicts it. The labels "UTF-8" and
    // "utf_8" both compare as "utf8".
    if (charset.isEmpty() || labelName(charset) == QLatin1String("utf8") || namesItsEncoding(body))
        return body;
    if (Cp1252::readsLabel(charset))
        return Cp1252::decode(body).toUtf8();
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        throw ESOAPDomConvertError(
            QStringLiteral("The answer of %1 is in the character set \"%2\", which cannot be read").arg(url, charset));
    // Storing the result as a QString makes the decoder run now; hasError() below says nothing
    // about these bytes before that.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        throw ESOAPDomConvertError(
            QStringLiteral("The answer of %1 is not valid text in its character set \"%2\"").arg(url, charset));
    return text.toUtf8();
}

}  // namespace soap

THTTPReqResp::TResponse THTTPReqResp::Execute(const QByteArray& request, const QString& soapAction,
                                              soap::TSoapVersion version) const
{
    const QUrl url(URL);
    // QUrl accepts relative addresses, so scheme and host are tested as well: "server/service"
    // parses but has neither.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ESOAPHTTPException(QStringLiteral("The service address \"%1\" is not valid").arg(URL));
    QNetworkRequest req(url);
    // SOAP 1.2 carries the action as a parameter of the content type and leaves it out when empty.
    // SOAP 1.1 has a header of its own for it, which is sent even for an empty action, as a pair
    // of quotes.
    if (version == soap::TSoapVersion::Soap12) {
        QString type = QStringLiteral("application/soap+xml; charset=utf-8");
        if (!soapAction.isEmpty())
            type += QStringLiteral("; action=\"%1\"").arg(soapAction);
        req.setHeader(QNetworkRequest::ContentTypeHeader, type);
    } else {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
        req.setRawHeader("SOAPAction", '"' + soapAction.toUtf8() + '"');
    }
    if (!UserName.isEmpty())
        req.setRawHeader("Authorization", "Basic " + (UserName + QLatin1Char(':') + Password).toUtf8().toBase64());

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(req, request);
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QString failure;
    // Starting a running timer restarts it, so each call replaces the limit in force; 0 or less
    // removes it.
    auto arm = [&](int ms) {
        if (ms > 0)
            watchdog.start(ms);
        else
            watchdog.stop();
    };
    // With the defaults this is 30000 + 30000 = 60000 ms. If either part is 0, the whole phase has
    // no limit.
    const int sendPhase = (ConnectTimeout > 0 && SendTimeout > 0) ? ConnectTimeout + SendTimeout : 0;
    // abort() makes the reply finish, which ends the loop below. The text in failure is what later
    // tells this abort from an error of the network.
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        failure = QStringLiteral("The service at %1 did not answer in time").arg(URL);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { arm(ReceiveTimeout); });
    // Each piece that arrives restarts the limit, so a long answer may take longer than
    // ReceiveTimeout in total. The size is checked while the data comes in, and an answer of
    // exactly MaxResponseSize bytes still passes.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > MaxResponseSize) {
            failure = QStringLiteral("The answer of %1 is larger than %2 bytes").arg(URL).arg(MaxResponseSize);
            reply->abort();
            return;
        }
        arm(ReceiveTimeout);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    arm(sendPhase);
    // A reply that is already finished has sent its signal, and the loop would wait for it
    // forever.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    watchdog.stop();

    TResponse r;
    // Without an HTTP answer the attribute is missing and the status becomes 0, which the test
    // further down relies on.
    r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // Everything needed from the reply is copied out before it is deleted; the messages are thrown
    // only afterwards, so that no path leaks it.
    const auto error = reply->error();
    const QString errorText = reply->errorString();
    r.Body = failure.isEmpty() ? reply->readAll() : QByteArray();
    delete reply;
    if (!failure.isEmpty())
        throw ESOAPHTTPException(failure);
    // Qt also reports an error for HTTP statuses such as 500. Those have a status other than 0 and
    // are returned, so that Invoke can look for a fault in the body.
    if (r.Status == 0 && error != QNetworkReply::NoError)
        throw ESOAPHTTPException(QStringLiteral("The service at %1 cannot be reached: %2").arg(URL, errorText));
    return r;
}

// The interface and both registries are kept as references and must outlive this object.
THTTPRIO::THTTPRIO(const soap::TIntfMetaData& intf, const TInvokableClassRegistry& invRegistry,
                   const TRemotableTypeRegistry& typeRegistry)
    : m_intf(intf), m_inv(invRegistry), m_types(typeRegistry)
{
}

THTTPRIO::~THTTPRIO()
{
    freeResponseHeaders();
}

void THTTPRIO::freeResponseHeaders()
{
    // The list is emptied after the deletion because the destructor and the next call run this
    // again over the same list.
    qDeleteAll(m_responseHeaders);
    m_responseHeaders.clear();
}

QList<TSOAPHeader*> THTTPRIO::TakeResponseHeaders()
{
    QList<TSOAPHeader*> taken;
    // The swap leaves the member list empty, so the component no longer frees what the caller now
    // holds.
    taken.swap(m_responseHeaders);
    return taken;
}

soap::TValue THTTPRIO::Invoke(const QString& methodName, const QList<soap::TValue>& args)
{
    // Done before anything can fail: headers of an earlier answer are gone even when this call
    // raises.
    freeResponseHeaders();
    // This is a copy of the entry, so registrations made while the call waits do not affect it;
    // the pointer mi below points into that copy.
    const auto entry = m_inv.Entry(m_intf);
    if (!entry)
        throw ESOAPDomConvertError(QStringLiteral("The interface %1 is not registered").arg(m_intf.Name));
    const soap::TIntfMethEntry* method = m_intf.FindMethod(methodName);
    if (!method)
        throw ESOAPDomConvertError(QStringLiteral("The interface %1 has no operation %2").arg(m_intf.Name, methodName));
    const TMethodRegEntry* mi = entry->MethodInfo(method->Name);
    const QString wireName = mi && !mi->ExternalName.isEmpty() ? mi->ExternalName : method->Name;
    // The action is formed with the name used on the wire, while the method's position picks it
    // from a list of actions.
    const QString action = TInvokableClassRegistry::ActionOf(*entry, wireName, method->Pos);
    const auto version = entry->Options.contains(ioSOAP12) ? soap::TSoapVersion::Soap12 : soap::TSoapVersion::Soap11;

    LastRequest = soap::MakeRequest(*entry, *method, args, SendHeaders, m_types);
    // Cleared after the request is written and before it is sent, so a transport failure does not
    // leave the previous answer beside the new request.
    LastResponse.clear();
    const auto response = HTTPWebNode.Execute(LastRequest, action, version);
    LastResponse = response.Body;
    const bool success = response.Status >= 200 && response.Status < 300;
    if (!success) {
        // A fault travels with an error status; anything else is the
        // transport's failure.
        bool isFault = false;
        // An error page that is not XML raises here; it is swallowed so that the caller gets the
        // HTTP status and not a complaint about the text.
        try {
            isFault = soap::ReadEnvelope(soap::AnswerText(response, URL())).Fault != nullptr;
        } catch (const ESOAPDomConvertError&) {
        }
        if (!isFault)
            throw ESOAPHTTPException(QStringLiteral("The service at %1 answered with HTTP status %2")
                                         .arg(URL())
                                         .arg(response.Status));
    }
    // Also reached with an error status when the body holds a fault, which ProcessResponse turns
    // into the exception.
    return soap::ProcessResponse(soap::AnswerText(response, URL()), *entry, *method, &m_responseHeaders, m_types);
}
