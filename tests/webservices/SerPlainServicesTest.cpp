// The bindings whose operations pass texts, numbers, raw XML and lists (NACEX,
// Sending, SEUR pick-up, catalogue and label printing, ASM and Langarri):
// requests against fixtures, answers read back into their values and
// objects, calls through a fake service, and answers that cannot be read.
#include "tests/support/FakeHttpServer.h"
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SerASM.h"
#include "webservices/SerLANGARRI.h"
#include "webservices/SerNACEX.h"
#include "webservices/SerSENDING.h"
#include "webservices/SerSEUR.h"
#include "webservices/SerSEUR2.h"
#include "webservices/SerSEURPrint.h"
#include "webservices/ServiciosWeb.h"

using namespace bindingtest;

namespace {


// Exercises several bindings through their interface metadata instead of their typed proxies. A
// table row names the interface, the operation and variant arguments, so one test body can serve
// many bindings. Requests are built and compared in canonical form, answers are parsed straight
// from fixtures, and the call tests send both through THTTPRIO to a local fake server. The
// bindings must be registered before a test looks anything up, which is why the fixtures do it in
// SetUp. An object answer comes back as a raw TRemotable* inside the variant, so the test that
// receives it has to see to its release.
struct RequestCase {
    const char* name;
    // A function pointer rather than a reference: the rows are built before any SetUp runs, and
    // the metadata is asked for later, inside the test body.
    const soap::TIntfMetaData& (*intf)();
    const char* method;
    // Values carry no parameter names, so their position decides which element they fill. The
    // alternative held matters as well: qint64(2) goes as a number, S("2") as a text.
    QList<soap::TValue> args;
    const char* fixture;
};
// GoogleTest prints a parameter through this operator; without it a failing row would be shown as
// a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const RequestCase& c) { return os << c.name; }

class PlainRequestTest : public ::testing::TestWithParam<RequestCase> {
protected:
    // Runs before each row. Repeating the registration adds no types, which SerXPOTest checks by
    // comparing counts.
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_P(PlainRequestTest, WritesTheParametersInTheirOrderAndForm)
{
    const RequestCase& c = GetParam();
    // Both sides are canonical, with the namespace URI written in the element name in place of a
    // prefix. A different prefix therefore does not fail the row, while a wrong namespace does.
    EXPECT_EQ(RequestBody(c.intf(), S(c.method), c.args), CanonicalBodyFixture(S(c.fixture)));
}

// The lambda at the end makes the row name part of the test name, as in
// Units/PlainRequestTest.WritesTheParametersInTheirOrderAndForm/NACEXList. GoogleTest needs these
// names unique and made of letters, digits or underscores. The eleven catalogue texts are "0" to
// "10" so that two swapped parameters show up in the comparison.
INSTANTIATE_TEST_SUITE_P(
    Units, PlainRequestTest,
    ::testing::Values(
        // Lists go as one unqualified element per item, integers as numbers.
        RequestCase{"NACEXList", &SerNACEX::nacexwsSEI::IntfInfo, "putExpedicion",
                    {S("usuario"), S("clave"), QStringList{S("del_cli=0123"), S("tip_ser=08")}},
                    "SerNACEX-putExpedicion-request.xml"},
        RequestCase{"NACEXIntegers", &SerNACEX::nacexwsSEI::IntfInfo, "getEtiquetaBultos",
                    {S("usuario"), qint64(2), qint64(3), S("0123/45678"), S("ZPL"), QString()},
                    "SerNACEX-getEtiquetaBultos-request.xml"},
        RequestCase{"SendingParamFirst", &SerSENDING::WS_clientes::IntfInfo, "valijasCliente",
                    {S("p"), S("01/03/2025"), S("C1"), S("U"), S("77"), S("G")}, "SerSENDING-valijasCliente-request.xml"},
        RequestCase{"SEURPickUp", &SerSEUR::WSCrearRecogidaPortType::IntfInfo, "anularRecogida",
                    {S("REC-1"), S("usuario"), S("clave"), QString()}, "SerSEUR-anularRecogida-request.xml"},
        RequestCase{"SEURCatalogueElevenTexts", &SerSEUR2::WSServiciosWebPublicosPortType::IntfInfo,
                    "calcPesoVolumenStr",
                    {S("0"), S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), S("7"), S("8"), S("9"), S("10")},
                    "SerSEUR2-calcPesoVolumenStr-request.xml"},
        RequestCase{"SEURPrintNumbersAmongTexts", &SerSEURPrint::ImprimirECBWebServicePortType::IntfInfo,
                    "impresionIntegracionConECBWS",
                    {S("a"), S("b"), S("c"), S("d"), S("e"), S("f"), S("g"), S("h"), qint64(1), qint64(2), S("ZEBRA")},
                    "SerSEURPrint-impresionIntegracionConECBWS-request.xml"},
        RequestCase{"ASMSmallInt", &SerASM::b2bSoap::IntfInfo, "GetPlazaXCP", {qint64(34), S("28001")},
                    "SerASM-GetPlazaXCP-request.xml"},
        RequestCase{"LangarriEmptyTextsToo", &SerLANGARRI::WSIntegracionesLangarriSoap::IntfInfo, "BorrarEnvio",
                    {S("A-1"), QString(), S("U"), S("K")}, "SerLANGARRI-BorrarEnvio-request.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

class SerPlainServicesTest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_F(SerPlainServicesTest, AsmCarriesItsDocumentsAsRawXml)
{
    // The document stays owned by this pointer; the argument list below only borrows it, so it
    // must live until the request has been written.
    auto doc = std::make_unique<TXMLData>();
    doc->LoadFromXML(S("<Servicios uidcliente=\"U1\"><Envio codbarras=\"1\"><Peso>2.5</Peso></Envio></Servicios>"));
    // The cast selects the variant's TRemotable* alternative, the form in which objects of any
    // remotable class travel.
    EXPECT_EQ(RequestBody(SerASM::b2bSoap::IntfInfo(), S("GrabaServicios"), {static_cast<TRemotable*>(doc.get())}),
              CanonicalBodyFixture(S("SerASM-GrabaServicios-request.xml")));

    auto answer = Take<TXMLData>(ReadAnswer(SerASM::b2bSoap::IntfInfo(), S("Tracking"),
                                            Fixture(S("SerASM-Tracking-answer.xml"))));
    // ASSERT leaves the test here on null, where EXPECT would go on and dereference it below.
    ASSERT_TRUE(answer);
    // The fragment keeps the namespace it had in the answer.
    EXPECT_EQ(soap::CanonicalXml(answer->XML().toUtf8()),
              soap::CanonicalXml("<Envios xmlns='http://www.asmred.com/'><Envio codbarras='1'><Estado>ENTREGADO</Estado>"
                                 "</Envio></Envios>"));
}

TEST_F(SerPlainServicesTest, AnswersAreReadIntoTheirValues)
{
    // std::get throws if the answer was read as another alternative, so each of these lines checks
    // the kind of value as well as its content. The third item must stay in the list as an empty
    // text; QString() equals any empty string, so null and empty are not told apart.
    EXPECT_EQ(std::get<QStringList>(ReadAnswer(SerNACEX::nacexwsSEI::IntfInfo(), S("putExpedicion"),
                                               Fixture(S("SerNACEX-putExpedicion-answer.xml")))),
              (QStringList{S("123456"), S("0123/45678"), QString()}));
    EXPECT_EQ(std::get<QString>(ReadAnswer(SerSENDING::WS_clientes::IntfInfo(), S("etiquetarExpedicionZPL"),
                                           Fixture(S("SerSENDING-etiquetarExpedicionZPL-answer.xml")))),
              S("^XA^FO50,50^FDSENDING^FS^XZ"));
    // The result element is "out", never the Pascal-safe name "out_".
    EXPECT_EQ(std::get<QString>(ReadAnswer(SerSEUR::WSCrearRecogidaPortType::IntfInfo(), S("anularRecogida"),
                                           Fixture(S("SerSEUR-anularRecogida-answer.xml")))),
              S("<CODIGO>1</CODIGO>"));
    // This result is held as a QVariant, so the comparison goes through its text.
    EXPECT_EQ(std::get<QVariant>(ReadAnswer(SerSEUR2::WSServiciosWebPublicosPortType::IntfInfo(), S("puntosDeVenta"),
                                            Fixture(S("SerSEUR2-puntosDeVenta-answer.xml"))))
                  .toString(),
              S("Madrid Centro"));
    // The items are compared as decoded bytes, not as the base64 text that carried them.
    EXPECT_EQ(std::get<QList<QByteArray>>(ReadAnswer(SerASM::b2bSoap::IntfInfo(), S("EtiquetaEnvio"),
                                                     Fixture(S("SerASM-EtiquetaEnvio-answer.xml")))),
              (QList<QByteArray>{"%PDF-1.4", "hola"}));
    auto when = Take<TXSDateTime>(ReadAnswer(SerLANGARRI::WSIntegracionesLangarriSoap::IntfInfo(),
                                             S("ObtenerFechaHora"), Fixture(S("SerLANGARRI-ObtenerFechaHora-answer.xml"))));
    ASSERT_TRUE(when);
    EXPECT_EQ(when->Date(), QDate(2025, 3, 1));
    // The offset is counted in minutes, so 60 means +01:00.
    EXPECT_EQ(when->UtcOffsetMinutes(), 60);
}

TEST_F(SerPlainServicesTest, LabelPrintingAnswersBuildTheirObjectTrees)
{
    using namespace SerSEURPrint;
    auto order = Take<ResponseImprOrderPDFConECBWS>(
        ReadAnswer(ImprimirECBWebServicePortType::IntfInfo(), S("impresionIntegracionOrderPDFConECBWS"),
                   Fixture(S("SerSEURPrint-impresionIntegracionOrderPDFConECBWS-answer.xml"))));
    ASSERT_TRUE(order);
    EXPECT_EQ(order->mensaje(), S("OK"));
    // The length is asserted before the items are indexed; a shorter list ends the test instead of
    // reading past its end.
    ASSERT_EQ(order->envioList().Length(), 2);
    // Borrowed from the order's list and valid while the order lives; nothing here deletes it.
    const auto* first = order->envioList()[0];
    EXPECT_EQ(first->refExped(), S("REF-A"));
    ASSERT_EQ(first->bultoList().Length(), 2);
    EXPECT_EQ(first->bultoList()[0]->PDF(), S("JVBERi0x"));
    // The flag is what tells an element that was not sent from one that was sent empty, since the
    // text alone would look the same.
    EXPECT_FALSE(first->bultoList()[1]->PDF_Specified());
    EXPECT_EQ(order->envioList()[1]->bultoList()[0]->ECB(), S("ECB-3"));
    // A nil text is present all the same.
    EXPECT_TRUE(order->envioList()[1]->refExped_Specified());

    auto codes = Take<ResponseImprConECBWS>(ReadAnswer(ImprimirECBWebServicePortType::IntfInfo(),
                                                       S("impresionConECBWS"),
                                                       Fixture(S("SerSEURPrint-impresionConECBWS-answer.xml"))));
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->ECB(), (QStringList{S("1"), S("2"), S("3")}));
    EXPECT_TRUE(codes->ECB_Specified());
    // A list that was not sent has its flag unset, yet its getter can still be called and gives an
    // empty list.
    EXPECT_FALSE(codes->traza_Specified());
    EXPECT_TRUE(codes->traza().isEmpty());
}

// One call through the fake server: the fixture is what the server replies, and the expected
// action is checked against the headers it received. The request body is left to PlainRequestTest.
struct CallCase {
    const char* name;
    const soap::TIntfMetaData& (*intf)();
    const char* method;
    QList<soap::TValue> args;
    const char* answer;
    // The bare action without quotes. Empty means that the header is still sent, with an empty
    // quoted value.
    QByteArray action;
};
std::ostream& operator<<(std::ostream& os, const CallCase& c) { return os << c.name; }

class PlainCallTest : public ::testing::TestWithParam<CallCase> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_P(PlainCallTest, GoesThroughTheServiceWithItsAction)
{
    const CallCase& c = GetParam();
    // Declared before the THTTPRIO, so it is destroyed after it and is still there for the whole
    // call.
    testsupport::FakeHttpServer server;
    // Must be set before Invoke, which returns the answer already read.
    server.body = Fixture(S(c.answer));
    THTTPRIO rio(c.intf());
    rio.SetURL(server.url());
    const soap::TValue result = rio.Invoke(S(c.method), c.args);
    // std::monostate is the variant's empty state, so this proves that some value was read without
    // fixing its type; the values themselves are checked in the tests above.
    EXPECT_FALSE(std::holds_alternative<std::monostate>(result));
    // Some rows answer with an object and others with a text or a list. Invoke hands an object
    // over as a raw pointer, so it is deleted here when there is one.
    if (TRemotable* const* o = std::get_if<TRemotable*>(&result))
        delete *o;
    // The closing quote is part of the match, so a longer action that merely starts with the
    // expected one fails. For the NACEX row the text looked for is SOAPAction: "".
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"" + c.action + "\"")) << server.lastHeaders.constData();
}

// The ASM row passes a null object: the cast keeps the argument a TRemotable* that happens to be
// null, so the parameter count still fits. ObtenerFechaHora takes no parameters, hence its empty
// list.
INSTANTIATE_TEST_SUITE_P(
    Units, PlainCallTest,
    ::testing::Values(
        CallCase{"NACEX", &SerNACEX::nacexwsSEI::IntfInfo, "putExpedicion",
                 {S("u"), S("p"), QStringList{S("x")}}, "SerNACEX-putExpedicion-answer.xml", ""},
        CallCase{"Sending", &SerSENDING::WS_clientes::IntfInfo, "etiquetarExpedicionZPL", {S("C"), S("E")},
                 "SerSENDING-etiquetarExpedicionZPL-answer.xml", ""},
        CallCase{"SEUR", &SerSEUR::WSCrearRecogidaPortType::IntfInfo, "anularRecogida", {S("1"), S("2"), S("3"), S("4")},
                 "SerSEUR-anularRecogida-answer.xml", ""},
        CallCase{"SEURCatalogue", &SerSEUR2::WSServiciosWebPublicosPortType::IntfInfo, "puntosDeVenta",
                 {QVariant(S("28"))}, "SerSEUR2-puntosDeVenta-answer.xml", ""},
        CallCase{"SEURPrint", &SerSEURPrint::ImprimirECBWebServicePortType::IntfInfo, "impresionConECBWS",
                 {S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), S("7")}, "SerSEURPrint-impresionConECBWS-answer.xml",
                 ""},
        CallCase{"ASM", &SerASM::b2bSoap::IntfInfo, "Tracking", {static_cast<TRemotable*>(nullptr)},
                 "SerASM-Tracking-answer.xml", "http://www.asmred.com/Tracking"},
        CallCase{"Langarri", &SerLANGARRI::WSIntegracionesLangarriSoap::IntfInfo, "ObtenerFechaHora", {},
                 "SerLANGARRI-ObtenerFechaHora-answer.xml", "http://www.langarri.es/WSIntegracionesLangarri/ObtenerFechaHora"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerPlainServicesTest, TheHttpPortsHaveNoActionAndNoOperationDetails)
{
    // The loop keeps the addresses of what IntfInfo returns, which works because it returns
    // references to metadata that outlive the call.
    for (const auto* info : {&SerASM::b2bHttpGet::IntfInfo(), &SerASM::b2bHttpPost::IntfInfo(),
                             &SerLANGARRI::WSIntegracionesLangarriHttpGet::IntfInfo(),
                             &SerLANGARRI::WSIntegracionesLangarriHttpPost::IntfInfo()}) {
        const auto e = InvRegistry().Entry(*info);
        ASSERT_TRUE(e) << info->Name.toStdString();
        // The name and the index must speak of the same method, here the first one, so each
        // interface needs at least one method in its metadata.
        EXPECT_EQ(InvRegistry().GetActionURIOfIndex(*info, info->Methods[0].Name, 0), QString());
        EXPECT_FALSE(e->Options.contains(ioDocument));
        // These are the registry's own per-operation details, not the metadata's Methods used two
        // lines above, which does list the operations.
        EXPECT_TRUE(e->Methods.isEmpty());
    }
}

// An answer that must not be read. The body is just the content of the SOAP body; the test wraps
// it in an envelope.
struct PlainBadAnswer {
    const char* name;
    const soap::TIntfMetaData& (*intf)();
    const char* method;
    QByteArray body;
};
std::ostream& operator<<(std::ostream& os, const PlainBadAnswer& c) { return os << c.name; }

class PlainBadAnswerTest : public ::testing::TestWithParam<PlainBadAnswer> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_P(PlainBadAnswerTest, IsRefusedWithoutAResult)
{
    const PlainBadAnswer& c = GetParam();
    // Written out instead of EXPECT_THROW because the message is checked too, and because an
    // object read by mistake has to be deleted before FAIL leaves the test. An exception of
    // another type passes this catch and GoogleTest reports it as a failure.
    try {
        const soap::TValue v = ReadAnswer(c.intf(), S(c.method), Envelope(c.body));
        if (TRemotable* const* o = std::get_if<TRemotable*>(&v))
            delete *o;
        FAIL() << "read";
    } catch (const ESOAPDomConvertError& e) {
        EXPECT_FALSE(e.Message.isEmpty());
    }
}

// The rows break at different depths: no content at all, a missing result, a value that does not
// convert ("**" holds no base64 characters, "ayer" is no date-time), and an element standing where
// ECB holds a text, three levels down in nested lists.
INSTANTIATE_TEST_SUITE_P(
    Units, PlainBadAnswerTest,
    ::testing::Values(
        PlainBadAnswer{"NACEXEmptyBody", &SerNACEX::nacexwsSEI::IntfInfo, "getExpeCodigo", ""},
        PlainBadAnswer{"SEURPrintNotANumber", &SerSEURPrint::ImprimirECBWebServicePortType::IntfInfo, "impresionWS", ""},
        PlainBadAnswer{"ASMBadBase64", &SerASM::b2bSoap::IntfInfo, "EtiquetaEnvio",
                  "<EtiquetaEnvioResponse><EtiquetaEnvioResult><base64Binary>**</base64Binary></EtiquetaEnvioResult>"
                  "</EtiquetaEnvioResponse>"},
        // The date-time result is required and must be one.
        PlainBadAnswer{"LangarriMissingRequiredResult", &SerLANGARRI::WSIntegracionesLangarriSoap::IntfInfo,
                  "ObtenerFechaHora", "<ObtenerFechaHoraResponse/>"},
        PlainBadAnswer{"LangarriNotADateTime", &SerLANGARRI::WSIntegracionesLangarriSoap::IntfInfo, "ObtenerFechaHora",
                  "<ObtenerFechaHoraResponse><ObtenerFechaHoraResult>ayer</ObtenerFechaHoraResult>"
                  "</ObtenerFechaHoraResponse>"},
        PlainBadAnswer{"SEURPrintNestedNotAList", &SerSEURPrint::ImprimirECBWebServicePortType::IntfInfo,
                  "impresionIntegracionOrderPDFConECBWS",
                  "<r><out><envioList><EnvioImprOrderPDFConECBWS><bultoList><BultoImprOrderPDFConECBWS>"
                  "<ECB><x/></ECB></BultoImprOrderPDFConECBWS></bultoList></EnvioImprOrderPDFConECBWS></envioList>"
                  "</out></r>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerPlainServicesTest, AnUnknownLabelFormatIsRefused)
{
    soap::TSoapConverter conv;
    // An enumeration is read as a qint64 holding the enumerator's value, hence the cast on the
    // expected side.
    EXPECT_EQ(std::get<qint64>(conv.ReadSimple(S("PDF"), SerASM::TypeInfo_TiposEtiqueta())),
              qint64(SerASM::TiposEtiqueta::PDF));
    // A name outside the enumeration must throw; falling back to some value would pass for a valid
    // format.
    EXPECT_THROW(conv.ReadSimple(S("GIF"), SerASM::TypeInfo_TiposEtiqueta()), ESOAPDomConvertError);
}

}  // namespace
