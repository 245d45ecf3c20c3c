// Calls over HTTP to a fake SOAP server on 127.0.0.1, started by the test.
#include "platform/soap/HTTPRIO.h"
#include "tests/platform/soap/SoapTestTypes.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace soaptest;

namespace {

// Answers every request with a canned status and body, or never.
class FakeSoapServer : public QObject {
public:
    FakeSoapServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/service").arg(m_server.serverPort()); }

    bool silent = false;
    int status = 200;
    QByteArray body;
    QByteArray lastHeaders;
    QByteArray lastBody;

private:
    void onData(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray headers = buf.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : headers.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buf.size() < end + 4 + length)
            return;
        lastHeaders = headers;
        lastBody = buf.mid(end + 4, length);
        buf.clear();
        if (silent)
            return;
        s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/xml; charset=utf-8\r\n"
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

class SoapTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTypes(types);
        registerInterfaces(inv);
    }
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
    FakeSoapServer server;
};

const QByteArray kAnswer = "<?xml version='1.0' encoding='utf-8'?>"
                           "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body>"
                           "<t:AllKinds xmlns:t='urn:voskelt-test:messages'><t:Text>pong</t:Text><t:Count>2</t:Count>"
                           "<t:Ratio>1.5</t:Ratio></t:AllKinds></e:Body></e:Envelope>";

TEST_F(SoapTransportTest, SendsTheRequestAndReadsTheReply)
{
    server.body = kAnswer;
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    TAllKinds request;
    request.SetText(QStringLiteral("ping"));
    const soap::TValue v = rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)});
    std::unique_ptr<TRemotable> reply(std::get<TRemotable*>(v));
    auto* m = dynamic_cast<TAllKinds*>(reply.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Text(), QStringLiteral("pong"));
    EXPECT_EQ(m->Count, 2);
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"urn:voskelt-test:messages/Echo\""))
        << server.lastHeaders.constData();
    EXPECT_TRUE(server.lastHeaders.toLower().contains("content-type: text/xml; charset=utf-8"));
    EXPECT_EQ(soap::CanonicalXml(server.lastBody), soap::CanonicalXml(rio.LastRequest));
    EXPECT_TRUE(soap::CanonicalXml(server.lastBody).contains(QStringLiteral(">ping<")));
}

TEST_F(SoapTransportTest, FaultWithStatus500RaisesTheRemoteException)
{
    server.status = 500;
    server.body = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><e:Fault>"
                  "<faultcode>e:Client</faultcode><faultstring>Usuario no válido</faultstring></e:Fault>"
                  "</e:Body></e:Envelope>";
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    TAllKinds request;
    try {
        rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)});
        FAIL() << "no exception";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Usuario no válido"));
    }
}

TEST_F(SoapTransportTest, HttpErrorWithoutFaultIsATransportError)
{
    server.status = 404;
    server.body = "<html>not here</html>";
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    TAllKinds request;
    EXPECT_THROW(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)}), ESOAPHTTPException);
}

TEST_F(SoapTransportTest, ServerThatNeverAnswersEndsInTheTimeOut)
{
    server.silent = true;
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    rio.HTTPWebNode.ReceiveTimeout = 300;
    TAllKinds request;
    try {
        rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)});
        FAIL() << "no exception";
    } catch (const ESOAPHTTPException& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("did not answer in time"))) << qPrintable(e.Message);
    }
    EXPECT_FALSE(server.lastBody.isEmpty());  // the request did arrive
}

TEST_F(SoapTransportTest, UnreachableServiceAndBadAddressAreTransportErrors)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    THTTPRIO rio(literalIntf(), inv, types);
    TAllKinds request;
    rio.SetURL(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_THROW(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)}), ESOAPHTTPException);
    rio.SetURL(QStringLiteral("not an address"));
    EXPECT_THROW(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)}), ESOAPHTTPException);
}

}  // namespace
