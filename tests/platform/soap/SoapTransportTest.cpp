// Calls over HTTP to a fake SOAP server on 127.0.0.1, started by the test.
#include "platform/soap/HTTPRIO.h"
#include "tests/platform/soap/SoapTestTypes.h"

#include "tests/support/FakeHttpServer.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace soaptest;

namespace {

class SoapTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTypes(types);
        registerInterfaces(inv);
    }
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
    testsupport::FakeHttpServer server;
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
