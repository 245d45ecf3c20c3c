// The MRW binding: a shipment request with its authentication header against
// fixtures, answers with labels and network points, the action list through a
// fake service, and answers that cannot be read.
#include "tests/support/FakeHttpServer.h"
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SerMRW.h"
#include "webservices/ServiciosWeb.h"

using namespace bindingtest;
using namespace SerMRW;

namespace {


// The MRW interface has to be in the global registry before requests, answers or action lookups
// can work, so each test registers first.
class SerMRWTest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_F(SerMRWTest, WritesTheShipmentTreeAndTheHeaderUnderItsElementName)
{
    // The outer message lives on the stack and everything below it is made with new and handed to
    // its parent. The tree is built from the inside out, but the written order must be that of the
    // fixture and not of these calls.
    TransmEnvio call;
    auto* request = new TransmEnvioRequest;
    auto* pickUp = new DatosRemitenteRequest;
    auto* address = new DireccionRequest;
    address->SetVia(S("Gran Vía"));
    address->SetCodigoPostal(S("28013"));
    pickUp->SetDireccion(address);
    pickUp->SetNombre(S("Almacén Central"));
    auto* hours = new HorarioRequest;
    auto* range = new HorarioRangoRequest;
    range->SetDesde(S("09:00"));
    range->SetHasta(S("14:00"));
    // A list type is filled from braces, here with a single element. The object in it is handed
    // over together with the list.
    hours->SetRangos(ArrayOfHorarioRangoRequest{range});
    pickUp->SetHorario(hours);
    request->SetDatosRecogida(pickUp);
    auto* service = new DatosServicioRequest;
    auto* parcel = new BultoRequest;
    parcel->SetPeso(S("2"));
    service->SetBultos(ArrayOfBultoRequest{parcel});
    auto* notice = new NotificacionRequest;
    notice->SetMailSMS(S("a@b.es"));
    service->SetNotificaciones(ArrayOfNotificacionRequest{notice});
    request->SetDatosServicio(service);
    call.Setrequest(request);
    // The header object is kept by the test and passed by address. Only two of its members are
    // set, so the fixture also shows that the others are left out.
    AuthInfo auth;
    auth.SetCodigoFranquicia(S("02700"));
    auth.SetUserName(S("usuario"));

    const QList<soap::TValue> args{static_cast<TRemotable*>(&call)};
    // The request is built afresh for the body and again for the header from the same objects, so
    // writing must not change them. The header is passed here too, although only the body is cut
    // out.
    EXPECT_EQ(RequestBody(MRWEnvioSoap::IntfInfo(), S("TransmEnvio"), args, {&auth}),
              CanonicalBodyFixture(S("SerMRW-TransmEnvio-request.xml")));
    // This fixture is the header element itself and needs no envelope around it, because
    // RequestHeader returns just the children of the Header element.
    EXPECT_EQ(RequestHeader(MRWEnvioSoap::IntfInfo(), S("TransmEnvio"), args, {&auth}),
              soap::CanonicalXml(Fixture(S("SerMRW-AuthInfo-header.xml"))));
}

TEST_F(SerMRWTest, NewMessagesWriteTheirRequiredNumbersOnly)
{
    soap::TSoapConverter conv;
    EtiquetaEnvioRequest labels;
    // The expected text is written with a short root "r", which is then renamed in both its tags.
    // The replacement is case-sensitive, so the children are left alone even though their names
    // begin with a capital R. With nothing set, the two margins still appear as 0, while all other
    // members stay out.
    EXPECT_EQ(soap::CanonicalXml(conv.ObjectToXml(&labels, S("EtiquetaEnvioRequest"), tns)),
              soap::CanonicalXml("<r xmlns='http://www.mrw.es/'><ReportTopMargin>0</ReportTopMargin>"
                                 "<ReportLeftMargin>0</ReportLeftMargin></r>")
                  .replace(S("{http://www.mrw.es/}r"), S("{http://www.mrw.es/}EtiquetaEnvioRequest")));
}

TEST_F(SerMRWTest, ReadsLabelsUnderTheirSchemaNameAndTheBaseMembersFirst)
{
    std::unique_ptr<TransmEnvioECResponse> answer(
        Take<TransmEnvioECResponse>(ReadAnswer(MRWEnvioSoap::IntfInfo(), S("TransmEnvioEC"),
                                               Fixture(S("SerMRW-TransmEnvioEC-answer.xml")))));
    ASSERT_TRUE(answer);
    // The outer answer and its result have class names one letter apart: TransmEnvioECResponse
    // holds a TransEnvioECResponse.
    const TransEnvioECResponse* r = answer->TransmEnvioECResult();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Estado(), S("1"));
    // Only the presence of the message is checked, not its text.
    EXPECT_TRUE(r->Mensaje_Specified());
    EXPECT_EQ(r->NumeroSolicitud(), S("S-9"));
    // Two labels with different contents: the first has its distance of 340, and the second lacks
    // its parcel count. The length is asserted first, as both are then reached by index.
    ASSERT_EQ(r->Labels().Length(), 2);
    EXPECT_EQ(r->Labels()[0]->NumEnvio(), S("0270012345678"));
    EXPECT_EQ(r->Labels()[0]->KmEntrega(), 340);
    EXPECT_FALSE(r->Labels()[1]->Bultos_Specified());
}

TEST_F(SerMRWTest, ThePointsOperationTakesTheNinthActionOfTheList)
{
    testsupport::FakeHttpServer server;
    server.body = Fixture(S("SerMRW-GetPointsDB-answer.xml"));
    THTTPRIO rio(MRWEnvioSoap::IntfInfo());
    rio.SetURL(server.url());
    MRWEnvioSoap service(rio);
    GetPointsDB request;
    // The operation is called PointsDB but its action ends in GetPointsDB. The action must
    // therefore come from the registered list, as the operation's name alone would give the wrong
    // one.
    std::unique_ptr<GetPointsDBResponse> answer(service.PointsDB(&request));
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"http://www.mrw.es/GetPointsDB\""));
    ASSERT_TRUE(answer && answer->GetPointsDBResult());
    const auto& points = answer->GetPointsDBResult()->PointList();
    ASSERT_EQ(points.Length(), 1);
    EXPECT_EQ(points[0]->CodigoPuntoVinculado()->Codigo(), S("F1"));
    // The coordinate is a binary floating-point number, so it is compared with a tolerance of a
    // few units in the last place.
    EXPECT_DOUBLE_EQ(points[0]->Direccion()->Longitud(), -2.93);
    // Indices count from 0, so the fifth action is at 4 and the ninth at 8. Index 9 is already
    // past the end and gives an empty string, not an error.
    EXPECT_EQ(InvRegistry().GetActionURIOfIndex(MRWEnvioSoap::IntfInfo(), S("EtiquetaEnvio"), 4),
              S("http://www.mrw.es/GetEtiquetaEnvio"));
    EXPECT_EQ(InvRegistry().GetActionURIOfIndex(MRWEnvioSoap::IntfInfo(), S("PointsDB"), 9), QString());
}

// Each case replaces one text of the good answer with another; an empty second text removes the
// element.
struct MRWBadAnswer {
    const char* name;
    const char* from;
    const char* to;
};
std::ostream& operator<<(std::ostream& os, const MRWBadAnswer& c) { return os << c.name; }

class SerMRWBadAnswerTest : public ::testing::TestWithParam<MRWBadAnswer> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

// The second label fails after the first was built: both go (run under ASan).
TEST_P(SerMRWBadAnswerTest, IsRefusedAndLeavesNothingBehind)
{
    QByteArray text = Fixture(S("SerMRW-TransmEnvioEC-answer.xml"));
    // The texts to find contain the value 0. The first label has a KmEntrega of 340, so it does
    // not match and is still built before the altered one fails. If a text were not found, the
    // answer would read well and the expected exception would be missing.
    text.replace(GetParam().from, GetParam().to);
    EXPECT_THROW(ReadAnswer(MRWEnvioSoap::IntfInfo(), S("TransmEnvioEC"), text), ESOAPDomConvertError);
}

// The first two cases concern one required number, once absent and once unreadable. The third
// leaves the values alone and gives the answer the name of a different operation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerMRWBadAnswerTest,
    ::testing::Values(MRWBadAnswer{"MissingRequiredNumber", "<KmRecogida>0</KmRecogida>", ""},
                      MRWBadAnswer{"NotANumber", "<KmEntrega>0</KmEntrega>", "<KmEntrega>cero</KmEntrega>"},
                      MRWBadAnswer{"AnotherOperationsAnswer", "TransmEnvioECResponse>", "TransmEnvioResponse>"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
