// The two virtual-POS bindings: requests against fixtures, answers read back,
// calls through a fake service and answers that cannot be read.
#include "tests/support/FakeHttpServer.h"
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SerTPVVirtualConsulta.h"
#include "webservices/SerTPVVirtualEntrada.h"
#include "webservices/ServiciosWeb.h"

using namespace bindingtest;

namespace {

// Checks two bindings that share a style, one text in and one text out, where the text is itself
// XML, yet differ in namespace qualification and in SOAP action. Requests and answers are first
// checked without a network, then each typed proxy makes one call to a fake server. Unreadable
// answers and SOAP faults must end in different exception types, so that a caller can tell them
// apart.
class SerTPVVirtualTest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_F(SerTPVVirtualTest, EntryRequestIsQualifiedAndTheQueryParameterIsNot)
{
    using namespace SerTPVVirtualEntrada;
    // The argument is markup passed as a text, so it has to travel as the content of the parameter
    // and not as child elements.
    EXPECT_EQ(RequestBody(SerClsWSEntrada::IntfInfo(), QStringLiteral("consultaDCC"), {QStringLiteral("<DATOS/>")}),
              CanonicalBodyFixture(QStringLiteral("SerTPVVirtualEntrada-consultaDCC-request.xml")));
    EXPECT_EQ(RequestBody(SerTPVVirtualConsulta::SerClsWSConsulta::IntfInfo(), QStringLiteral("consultaOperaciones"),
                          {QStringLiteral("<Messages/>")}),
              CanonicalBodyFixture(QStringLiteral("SerTPVVirtualConsulta-consultaOperaciones-request.xml")));
}

TEST_F(SerTPVVirtualTest, TheTripleDesAnswerIsReadUnderTheFirstOperationsResultName)
{
    using namespace SerTPVVirtualEntrada;
    const auto v = ReadAnswer(SerClsWSEntrada::IntfInfo(), QStringLiteral("trataPeticion3DES"),
                              Fixture(QStringLiteral("SerTPVVirtualEntrada-trataPeticion3DES-answer.xml")));
    // The returned XML stays a text: it comes back whole for the caller to parse.
    EXPECT_EQ(std::get<QString>(v), QStringLiteral("<RETORNOXML><CODIGO>0</CODIGO></RETORNOXML>"));
}

TEST_F(SerTPVVirtualTest, CallsCarryTheirActions)
{
    // Shared by both calls. Each block sets its own reply before calling and checks the headers
    // right after, before the next call replaces them. The separate blocks also keep the two using
    // directives apart, as both namespaces have a tns.
    testsupport::FakeHttpServer server;
    {
        using namespace SerTPVVirtualEntrada;
        // The result element is qualified with the service namespace here, while in the query
        // answer below it carries no prefix and belongs to none.
        server.body = Envelope("<e:consultaDCCResponse xmlns:e='" + tns.toUtf8()
                               + "'><e:consultaDCCReturn>DCC</e:consultaDCCReturn></e:consultaDCCResponse>");
        THTTPRIO rio(SerClsWSEntrada::IntfInfo());
        rio.SetURL(server.url());
        SerClsWSEntrada service(rio);
        EXPECT_EQ(service.consultaDCC(QStringLiteral("x")), QStringLiteral("DCC"));
        // This binding has no action, but the header must still be present with an empty quoted
        // value.
        EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"\"")) << server.lastHeaders.constData();
    }
    {
        using namespace SerTPVVirtualConsulta;
        server.body = Envelope("<c:consultaOperacionesResponse xmlns:c='" + tns.toUtf8()
                               + "'><consultaOperacionesReturn>R</consultaOperacionesReturn>"
                                 "</c:consultaOperacionesResponse>");
        THTTPRIO rio(SerClsWSConsulta::IntfInfo());
        rio.SetURL(server.url());
        SerClsWSConsulta service(rio);
        EXPECT_EQ(service.consultaOperaciones(QStringLiteral("<Messages/>")), QStringLiteral("R"));
        // The action is the bare operation name, with no namespace before it.
        EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"consultaOperaciones\"")) << server.lastHeaders.constData();
    }
}

struct TPVBadAnswer {
    const char* what;
    // The complete document given to the reader, not just the body content, so that a row can
    // break the envelope itself.
    QByteArray body;
};
std::ostream& operator<<(std::ostream& os, const TPVBadAnswer& c) { return os << c.what; }

class SerTPVVirtualBadAnswerTest : public ::testing::TestWithParam<TPVBadAnswer> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_P(SerTPVVirtualBadAnswerTest, IsRefusedClearly)
{
    using namespace SerTPVVirtualEntrada;
    EXPECT_THROW(ReadAnswer(SerClsWSEntrada::IntfInfo(), QStringLiteral("consultaBIN"), GetParam().body),
                 ESOAPDomConvertError);
}

// The rows fail at successive stages: parsing, finding the body, and recognising the answer. Their
// descriptions contain spaces, which GoogleTest does not accept in names, so no name function is
// given and the tests are numbered 0 to 2; the description appears through operator<<.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerTPVVirtualBadAnswerTest,
    ::testing::Values(TPVBadAnswer{"not XML", "<soap:Envelope"},
                      TPVBadAnswer{"no body", "<soap:Envelope xmlns:soap='http://schemas.xmlsoap.org/soap/envelope/'/>"},
                      TPVBadAnswer{"another operation's answer", Envelope("<consultaDCCResponse><x/></consultaDCCResponse>")}));

TEST_F(SerTPVVirtualTest, AFaultBecomesARemoteException)
{
    using namespace SerTPVVirtualEntrada;
    // Caught by hand because the fields of the exception are checked, not just its type.
    try {
        ReadAnswer(SerClsWSEntrada::IntfInfo(), QStringLiteral("trataPeticion"),
                   Fixture(QStringLiteral("fault.xml")));
        FAIL() << "no exception";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Servicio no disponible"));
        // The code keeps the prefix it had in the fault, so code that compares it must expect
        // soap:Server and not Server alone.
        EXPECT_EQ(e.FaultCode, QStringLiteral("soap:Server"));
    }
}

}  // namespace
