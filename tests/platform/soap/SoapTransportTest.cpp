// Calls over HTTP to a fake SOAP server on 127.0.0.1, started by the test.
#include "platform/soap/HTTPRIO.h"
#include "platform/soap/XmlNode.h"
#include "tests/platform/soap/SoapTestTypes.h"

#include "tests/support/FakeHttpServer.h"

#include <QTcpServer>

#include <memory>

#include <gtest/gtest.h>

using namespace soaptest;

namespace {

// Runs SOAP calls of the Echo method from a THTTPRIO to the local server and checks what goes out,
// what comes back and which exception a failure raises. A test first sets the server's canned
// status, body or content type, then builds a THTTPRIO from the literal interface and the two
// registries filled in SetUp, gives it the URL and calls Invoke. Afterwards it inspects the
// returned object or the caught exception, and often the headers and body the server recorded.
// gtest builds a new fixture for each test, so registrations and server state do not carry over.
class SoapTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTypes(types);
        registerInterfaces(inv);
    }
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
    // Tests set status, body, contentType and silent before Invoke, and read lastHeaders, lastBody
    // and requests after it.
    testsupport::FakeHttpServer server;
};

// The text is "pong" while the request below says "ping", so a request handed back as the reply
// would not pass.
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
    // The cast passes the argument as the base pointer TRemotable*. The request lives on the
    // test's stack, so Invoke may only borrow it.
    const soap::TValue v = rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)});
    // The returned value holds a bare pointer that the caller must delete, so the unique_ptr takes
    // it at once. std::get throws if the value holds another kind.
    std::unique_ptr<TRemotable> reply(std::get<TRemotable*>(v));
    // The cast gives null if the reply was built as another class, and the ASSERT stops the test
    // before m is used.
    auto* m = dynamic_cast<TAllKinds*>(reply.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Text(), QStringLiteral("pong"));
    EXPECT_EQ(m->Count, 2);
    // The action is the messages namespace, a slash and the method name, inside double quotes.
    // This comparison is case-sensitive, while the next one lowers the headers first.
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"urn:voskelt-test:messages/Echo\""))
        << server.lastHeaders.constData();
    EXPECT_TRUE(server.lastHeaders.toLower().contains("content-type: text/xml; charset=utf-8"));
    // Both sides pass through CanonicalXml, so LastRequest has to match what arrived in canonical
    // form, not byte by byte.
    EXPECT_EQ(soap::CanonicalXml(server.lastBody), soap::CanonicalXml(rio.LastRequest));
    // With the angle brackets, "ping" must be the whole content of an element, not part of a
    // longer text.
    EXPECT_TRUE(soap::CanonicalXml(server.lastBody).contains(QStringLiteral(">ping<")));
}

TEST_F(SoapTransportTest, FaultWithStatus500RaisesTheRemoteException)
{
    // SOAP 1.1 sends its faults with status 500, so the body has to be examined before the status
    // is taken for a transport failure.
    server.status = 500;
    server.body = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><e:Fault>"
                  "<faultcode>e:Client</faultcode><faultstring>Usuario no válido</faultstring></e:Fault>"
                  "</e:Body></e:Envelope>";
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    TAllKinds request;
    try {
        rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)});
        // Reached only if Invoke returns. An exception of another type passes the catch below, and
        // gtest reports it as a failure.
        FAIL() << "no exception";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Usuario no válido"));
    }
}

TEST_F(SoapTransportTest, HttpErrorWithoutFaultIsATransportError)
{
    server.status = 404;
    // The body is no SOAP envelope, so there is no fault to raise and the status decides:
    // ESOAPHTTPException, not ERemotableException.
    server.body = "<html>not here</html>";
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    TAllKinds request;
    EXPECT_THROW(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)}), ESOAPHTTPException);
}

TEST_F(SoapTransportTest, ServerThatNeverAnswersEndsInTheTimeOut)
{
    // The server takes the request and stays quiet. The check of lastBody at the end tells this
    // case from a connection that was never made.
    server.silent = true;
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    // Has to be set before Invoke, so that this limit ends the wait and not the default one.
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
    // Port 0 lets the system pick a free port. Once the socket is closed nothing listens there, so
    // the connection is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because serverPort() gives 0 on a server that is not listening.
    const quint16 port = closed.serverPort();
    closed.close();
    THTTPRIO rio(literalIntf(), inv, types);
    TAllKinds request;
    rio.SetURL(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_THROW(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)}), ESOAPHTTPException);
    // The same rio is used again after a failed call, with only its URL changed.
    rio.SetURL(QStringLiteral("not an address"));
    EXPECT_THROW(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)}), ESOAPHTTPException);
}

// What a request carries arrives as it was: a carriage return in a text
// keeps its place (a parser turns a bare one into a line feed).
TEST_F(SoapTransportTest, TextsArriveAsTheyWereSent)
{
    server.body = kAnswer;
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    TAllKinds request;
    // Sent raw, this would be read back as "a\nb\nc", since XML parsers turn both "\r\n" and a
    // lone "\r" into "\n". The carriage returns survive only as character references.
    request.SetText(QStringLiteral("a\r\nb\rc"));
    // Attributes lose more: a raw line break in a value is read as a space, giving "x y", so the
    // line feed needs a reference too.
    request.Setcode(QStringLiteral("x\r\ny"));
    std::unique_ptr<TRemotable> reply(std::get<TRemotable*>(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)})));
    const auto sent = soap::ParseXml(server.lastBody);
    const soap::TXmlNode* body = sent->FirstElement(QStringLiteral("Body"));
    // The message is taken as the first element of Body whatever its name. The ASSERT keeps both
    // pointers from being followed when null.
    ASSERT_TRUE(body && body->FirstElement());
    const soap::TXmlNode& message = *body->FirstElement();
    ASSERT_TRUE(message.FirstElement(QStringLiteral("Text")));
    EXPECT_EQ(message.FirstElement(QStringLiteral("Text"))->Text(), QStringLiteral("a\r\nb\rc"));
    ASSERT_TRUE(message.FindAttrLocal(QStringLiteral("code")));
    EXPECT_EQ(message.FindAttrLocal(QStringLiteral("code"))->Value, QStringLiteral("x\r\ny"));
}

// A character XML 1.0 cannot carry is refused before anything is sent,
// instead of leaving the service a text with the character dropped.
TEST_F(SoapTransportTest, ARequestWithACharacterXmlCannotCarryIsRefused)
{
    struct Case {
        const char* name;
        char16_t character;
        bool inAttribute;
    };
    // XML 1.0 allows only tab, line feed and carriage return below U+0020, and excludes surrogates
    // and U+FFFF. A character reference does not make them legal, so refusing is the only way to
    // lose nothing.
    const Case cases[] = {
        {"U+0001 in a text", 0x0001, false},
        {"U+000B in a text", 0x000B, false},
        {"U+FFFF in a text", 0xFFFF, false},
        {"a lone surrogate in a text", 0xD800, false},
        {"U+0001 in an attribute", 0x0001, true},
    };
    // With a good answer ready, a request that slipped through would complete and be reported as
    // "no exception".
    server.body = kAnswer;
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAllKinds request;
        // The character stands between letters, so U+D800 is followed by "c" and stays an unpaired
        // surrogate.
        const QString value = QStringLiteral("ab") + QChar(c.character) + QStringLiteral("cd");
        if (c.inAttribute)
            request.Setcode(value);
        else
            request.SetText(value);
        try {
            rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)});
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const ESOAPDomConvertError& e) {
            // The number is padded to four hex digits and put in capitals: 0x000B becomes "U+000b"
            // and then "U+000B".
            EXPECT_TRUE(e.Message.contains(QStringLiteral("U+%1").arg(int(c.character), 4, 16, QLatin1Char('0')).toUpper()))
                << qPrintable(e.Message);
        }
        // The count is not reset between cases, so one request sent by mistake fails the later
        // cases as well.
        EXPECT_EQ(server.requests, 0);
    }
}

// An answer that does not name its encoding is read in the character set of
// its HTTP content type (a Latin-1 or ASCII label as Windows-1252, as web
// clients read it); one that names it is read as it says.
TEST_F(SoapTransportTest, TheAnswerIsReadInTheCharacterSetItCameIn)
{
    const QString text = QStringLiteral("Pingüino €");
    // The "@" marks where each case puts its text. replace() changes the array in place, so the
    // cases work on copies.
    const QByteArray envelope = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body>"
                                "<t:AllKinds xmlns:t='urn:voskelt-test:messages'><t:Text>@</t:Text><t:Count>2</t:Count>"
                                "<t:Ratio>1.5</t:Ratio></t:AllKinds>"
                                "</e:Body></e:Envelope>";
    // Only the word without the euro sign, which Latin-1 has no code for.
    const QByteArray latin1 = QByteArray(envelope).replace("@", QStringLiteral("Pingüino").toLatin1());
    struct Case {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        QString expected;
    };
    const Case cases[] = {
        {"Latin-1 without a declaration", "text/xml; charset=ISO-8859-1", latin1, QStringLiteral("Pingüino")},
        {"Latin-1, declaration without encoding", "text/xml; charset=\"iso-8859-1\"",
         "<?xml version=\"1.0\"?>" + latin1, QStringLiteral("Pingüino")},
        {"Windows-1252", "text/xml;charset=windows-1252", QByteArray(envelope).replace("@", "Ping\xfcino \x80"), text},
        // Servers label Windows-1252 text as Latin-1 or ASCII: the euro sign stays one.
        {"Windows-1252 labelled Latin-1", "text/xml; charset=ISO-8859-1",
         QByteArray(envelope).replace("@", "Ping\xfcino \x80"), text},
        {"Windows-1252 labelled ASCII", "text/xml; charset=us-ascii",
         QByteArray(envelope).replace("@", "\x93Ping\xfcino\x94 \x80"), QStringLiteral("“Pingüino” €")},
        {"Windows-1252 declared Latin-1", "text/xml; charset=utf-8",
         "<?xml version='1.0' encoding = \"iso-8859-1\"?>" + QByteArray(envelope).replace("@", "Ping\xfcino \x80"),
         text},
        {"UTF-8", "text/xml; charset=utf-8", QByteArray(envelope).replace("@", text.toUtf8()), text},
        {"no character set", "text/xml", QByteArray(envelope).replace("@", text.toUtf8()), text},
        {"the declaration names its encoding", "text/xml; charset=utf-8",
         "<?xml version='1.0' encoding='ISO-8859-1'?>" + latin1, QStringLiteral("Pingüino")},
        {"SOAP 1.2 content type", "application/soap+xml; charset=ISO-8859-1; action=\"x\"", latin1,
         QStringLiteral("Pingüino")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.contentType = c.contentType;
        server.body = c.body;
        // A new THTTPRIO for each case, so no state of the previous answer can affect the
        // decoding.
        THTTPRIO rio(literalIntf(), inv, types);
        rio.SetURL(server.url());
        TAllKinds request;
        std::unique_ptr<TRemotable> reply(
            std::get<TRemotable*>(rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)})));
        auto* m = dynamic_cast<TAllKinds*>(reply.get());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Text(), c.expected);
        // LastResponse holds the bytes received, not the decoded text.
        EXPECT_EQ(rio.LastResponse, c.body);  // kept as it came, for diagnosis
    }

    // A character set this program cannot read is said so.
    server.contentType = "text/xml; charset=x-klingon";
    // These bytes declare no encoding, so the content type alone decides. An unknown name has to
    // raise an error that quotes it, not lead to a guess.
    server.body = latin1;
    THTTPRIO rio(literalIntf(), inv, types);
    rio.SetURL(server.url());
    TAllKinds request;
    try {
        rio.Invoke(QStringLiteral("Echo"), {static_cast<TRemotable*>(&request)});
        FAIL() << "no exception";
    } catch (const ESOAPDomConvertError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("x-klingon"))) << qPrintable(e.Message);
    }
}

}  // namespace
