// The Dachser bindings: the operation data and the result query on the wire,
// the result's object tree, the service's own fault class, and answers that
// cannot be read.
#include "tests/support/FakeHttpServer.h"
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SerDACHSEREliminar.h"
#include "webservices/SerDACHSEREtiqueta.h"
#include "webservices/ServiciosWeb.h"

using namespace bindingtest;

namespace {


// The interfaces must be in the global registry before a request is built or an answer read, hence
// the registration ahead of each test.
class SerDACHSERTest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_F(SerDACHSERTest, WritesOnlyTheSetOperationDataWithTheirItemNames)
{
    using namespace SerDACHSEREtiqueta;
    // Only three members are set. The members left alone must be absent from the request, so the
    // fixture would also catch a default value being written.
    DatosOperacionVO op;
    op.Setusuario(S("cliente1"));
    op.SetidUsuario(0);  // set, so written although 0
    op.Setpermisos({S("consulta"), S("etiquetas")});
    DatosObtencionIntegracionVO query;
    query.SetidPeticion(S("P-77"));
    // The casts select the TRemotable* form of the value. The order of the list is the order of
    // the operation's parameters: operation data first, then the query.
    EXPECT_EQ(RequestBody(ObtencionResultadosWSPortType::IntfInfo(), S("consultaIntegracion"),
                          {static_cast<TRemotable*>(&op), static_cast<TRemotable*>(&query)}),
              CanonicalBodyFixture(S("SerDACHSEREtiqueta-consultaIntegracion-request.xml")));
}

// Used for an answer read directly and for one fetched over HTTP, so both ways must end in the
// same object tree.
void expectResult(const SerDACHSEREtiqueta::ResultadoObtencionIntegracionVO& r)
{
    EXPECT_EQ(r.etiquetas(), (QStringList{S("XlhB"), S("Xlha")}));
    // A wrong length must stop the check here, as the lines below index into the list. ASSERT
    // leaves only this function, and the calling test carries on after it.
    ASSERT_EQ(r.expediciones().Length(), 3);
    EXPECT_EQ(r.expediciones()[0]->numUnico(), S("U1"));
    // An absent element and an empty one both read as an empty string; only the _Specified flag
    // tells them apart.
    EXPECT_FALSE(r.expediciones()[1]->numUnico_Specified());
    EXPECT_EQ(r.expediciones()[2]->referencia2(), S("R2"));
    ASSERT_EQ(r.lineasErroneas().Length(), 1);
    EXPECT_EQ(r.lineasErroneas()[0]->error(), S("CP erróneo"));
    ASSERT_TRUE(r.resultadoOperacion());
    // The result code in the answer is 0, the same as an unset number, so the check is that it was
    // sent and not what it equals.
    EXPECT_TRUE(r.resultadoOperacion()->codigoResultado_Specified());
    EXPECT_EQ(r.resultadoOperacion()->descripcionResultado(), S("Correcto"));
    EXPECT_EQ(r.totaLineasProcesadas(), 4);
    EXPECT_EQ(r.totalLineasErroneas(), 1);
    EXPECT_FALSE(r.totalBultosIntegrados_Specified());
}

TEST_F(SerDACHSERTest, ReadsTheResultOfAnUploadWithItsShipmentsAndRejectedLines)
{
    using namespace SerDACHSEREtiqueta;
    auto r = Take<ResultadoObtencionIntegracionVO>(
        ReadAnswer(ObtencionResultadosWSPortType::IntfInfo(), S("consultaIntegracion"),
                   Fixture(S("SerDACHSEREtiqueta-consultaIntegracion-answer.xml"))));
    // Take gives null both for a value that is no object and for an object of another class, so
    // this one check covers the two.
    ASSERT_TRUE(r);
    expectResult(*r);
}

TEST_F(SerDACHSERTest, CallsTheServiceAndRaisesItsOwnFault)
{
    testsupport::FakeHttpServer server;
    server.body = Fixture(S("SerDACHSEREtiqueta-consultaIntegracion-answer.xml"));
    {
        using namespace SerDACHSEREtiqueta;
        // The names of this service are confined to the inner block. The deletion service below
        // has a DatosOperacionVO of its own, and with both namespaces open in one scope that name
        // would be ambiguous.
        THTTPRIO rio(ObtencionResultadosWSPortType::IntfInfo());
        rio.SetURL(server.url());
        ObtencionResultadosWSPortType service(rio);
        DatosOperacionVO op;
        DatosObtencionIntegracionVO query;
        // The result belongs to the caller, while the two arguments stay on the stack and are only
        // passed by address.
        std::unique_ptr<ResultadoObtencionIntegracionVO> r(service.consultaIntegracion(&op, &query));
        ASSERT_TRUE(r);
        expectResult(*r);
        EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"\""));
    }
    using namespace SerDACHSEREliminar;
    // The same server now answers as a failing service: SOAP 1.1 sends a fault with HTTP status
    // 500, and the client must still read the body to raise the fault it describes.
    server.status = 500;
    server.body = Fixture(S("SerDACHSER-fault.xml"));
    THTTPRIO rio(EliminarExpedicionWSPortType::IntfInfo());
    rio.SetURL(server.url());
    EliminarExpedicionWSPortType service(rio);
    DatosOperacionVO op;
    DatosEliminarExpedicionDTO which;
    which.SetnumUnico(S("U1"));
    try {
        // If no fault is raised, the returned object has to be freed before FAIL ends the test.
        delete service.eliminarExpedicion(&op, &which);
        FAIL() << "no fault";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message, S("Usuario no autorizado"));
        // The fault's detail arrives as an object of the service's own class, owned by the
        // exception. The pointer is therefore good only inside this handler.
        auto* fault = dynamic_cast<ServiceException*>(e.FaultObject.get());
        ASSERT_TRUE(fault);
        ASSERT_TRUE(fault->timestamp());
        EXPECT_EQ(fault->timestamp()->Time(), QTime(9, 15));
    }
}

// The body holds two texts parted by "|": what to look for in the good answer and what to put in
// its place.
struct DACHSERBadAnswer {
    const char* name;
    QByteArray body;
};
std::ostream& operator<<(std::ostream& os, const DACHSERBadAnswer& c) { return os << c.name; }

class SerDACHSERBadAnswerTest : public ::testing::TestWithParam<DACHSERBadAnswer> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

// Whatever was built before the fault is found is freed (run under ASan).
TEST_P(SerDACHSERBadAnswerTest, IsRefusedAndLeavesNothingBehind)
{
    using namespace SerDACHSEREtiqueta;
    // For the first case, "1" in totalLineasErroneas becomes "uno". The search text runs on to the
    // next "<", so it matches the whole value and not the start of a longer number. If the fixture
    // no longer held the text, nothing would change, the answer would read well and the missing
    // exception would fail the test.
    QByteArray text = Fixture(S("SerDACHSEREtiqueta-consultaIntegracion-answer.xml"));
    const QByteArray body = GetParam().body;
    const int from = body.indexOf('|');
    text.replace(body.left(from), body.mid(from + 1));
    EXPECT_THROW(ReadAnswer(ObtencionResultadosWSPortType::IntfInfo(), S("consultaIntegracion"), text),
                 ESOAPDomConvertError);
}

// The cases differ in how much exists when reading stops: after the lists were filled, inside a
// text member, or in a nested object. The prefixes ns3 and c are matched as plain text, so they
// must be the ones the fixture uses.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerDACHSERBadAnswerTest,
    ::testing::Values(
        DACHSERBadAnswer{"NotANumberAfterTheArrays", "<ns3:totalLineasErroneas>1<|<ns3:totalLineasErroneas>uno<"},
        DACHSERBadAnswer{"ObjectWhereTextIsExpected", "<c:descripcionResultado>Correcto<|<c:descripcionResultado><x/><"},
        DACHSERBadAnswer{"NotANumberInANestedObject", "<c:codigoResultado>0<|<c:codigoResultado>cero<"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
