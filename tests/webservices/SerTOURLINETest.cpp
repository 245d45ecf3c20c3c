// The Tourline Express binding: a cancellation with its text headers against
// fixtures, labels read from "Label", holidays through a fake service under
// the operation's own action, answers that cannot be read, and answers read
// whole, events and incidence rules included.
#include "tests/support/FakeHttpServer.h"
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SerTOURLINE.h"
#include "webservices/ServiciosWeb.h"

#include <memory>

using namespace bindingtest;
using namespace SerTOURLINE;

namespace {


// Checks one binding from both ends: objects built here are written as requests and headers, and
// answers are read into objects, directly or through the IService1 proxy and a fake server. The
// bad-answer rows all start from one good fixture and spoil a single text in it. The last table
// goes the whole way round, reading an answer and writing it again to compare the two. Objects
// passed in remain the test's own, while answers are handed to the test to free.
class SerTOURLINETest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_F(SerTOURLINETest, TheCancellationCarriesTheHeadersAsPlainTexts)
{
    // The request and both headers live on the stack, so the code that writes them may borrow them
    // but must not delete them.
    AnulExpeditionRequest r;
    r.SetClientCode(S("C-1"));
    r.SetShipmentCode(S("0012345678"));
    UserId user;
    user.SetValue(S("cliente"));
    Password password;
    password.SetValue(S("clave"));
    // The same list serves both calls below, so writing the body must leave the request intact for
    // the header.
    const QList<soap::TValue> args{static_cast<TRemotable*>(&r)};
    EXPECT_EQ(RequestBody(IService1::IntfInfo(), S("AnulExpedition"), args, {&user, &password}),
              CanonicalBodyFixture(S("SerTOURLINE-AnulExpedition-request.xml")));
    const QString headers = soap::CanonicalXml(Fixture(S("SerTOURLINE-headers.xml")));
    // Strips the fixture's root element and keeps its children. The text after the first '>' drops
    // the opening tag, and chopped(4) drops the closing one, which is four characters for a
    // one-letter root without a namespace, as in </h>. A longer root name would leave part of its
    // tag behind.
    EXPECT_EQ(RequestHeader(IService1::IntfInfo(), S("AnulExpedition"), args, {&user, &password}),
              headers.mid(headers.indexOf(QLatin1Char('>')) + 1).chopped(4));
}

TEST_F(SerTOURLINETest, LabelsAreReadFromTheLabelElement)
{
    auto answer = Take<GetEtiquetaResponse>(ReadAnswer(IService1::IntfInfo(), S("GetEtiquetaTxtPT"),
                                                       Fixture(S("SerTOURLINE-GetEtiquetaTxt-answer.xml"))));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Label_(), (QStringList{S("^XA^FDBULTO 1^FS^XZ"), S("^XA^FDBULTO 2^FS^XZ")}));
    EXPECT_TRUE(answer->ErrorCode_Specified());
    // The flag and the value are checked together: false must have come from the answer and not
    // from a member left unset.
    EXPECT_TRUE(answer->HasError_Specified());
    EXPECT_FALSE(answer->HasError());
    EXPECT_FALSE(answer->ErrorMessage_Specified());
}

TEST_F(SerTOURLINETest, TheActionBearsTheOperationNameNotTheMessageName)
{
    testsupport::FakeHttpServer server;
    server.body = Fixture(S("SerTOURLINE-GetAgencyHolidays-answer.xml"));
    THTTPRIO rio(IService1::IntfInfo());
    rio.SetURL(server.url());
    // The proxy works through rio, so rio has to be set up first and outlive it.
    IService1 service(rio);
    GetAgenciaFestivosRequest request;
    // The proxy returns a raw pointer that the caller must free. The message classes are named
    // GetAgenciaFestivos while the operation is GetAgencyHolidays, and that difference is what the
    // action check relies on.
    std::unique_ptr<GetAgenciaFestivosResponse> answer(service.GetAgencyHolidays(&request));
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"http://www.tourlineexpress.com/IService1/GetAgencyHolidays\""));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->Holidays().Length(), 2);
    EXPECT_EQ(answer->Holidays()[0]->HolidayDescription(), S("Navidad"));
    // The date is an object of its own; Date() takes the day from 2026-01-06T00:00:00 and leaves
    // the time out.
    EXPECT_EQ(answer->Holidays()[1]->HolidayDate()->Date(), QDate(2026, 1, 6));
    // 15 is the method's index in the interface, so it has to follow if the order of the
    // operations changes.
    EXPECT_EQ(InvRegistry().GetActionURIOfIndex(IService1::IntfInfo(), S("GetEtiquetaTxtPT"), 15),
              S("http://www.tourlineexpress.com/IService1/GetEtiquetaTxtPT"));
}

// One way to spoil the good answer: the text to look for and what replaces it.
struct BadAnswer {
    const char* name;
    const char* from;
    const char* to;
};
std::ostream& operator<<(std::ostream& os, const BadAnswer& c) { return os << c.name; }

class SerTOURLINEBadAnswerTest : public ::testing::TestWithParam<BadAnswer> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_P(SerTOURLINEBadAnswerTest, IsRefusedAndLeavesNothingBehind)
{
    QByteArray text = Fixture(S("SerTOURLINE-GetAgencyHolidays-answer.xml"));
    // Without this check, a fixture that no longer held the text would go through unchanged, and
    // the row would fail for a misleading reason.
    ASSERT_TRUE(text.contains(GetParam().from));
    // Replaces each occurrence, so renaming the response element changes its opening and closing
    // tags alike and the XML stays well formed.
    text.replace(GetParam().from, GetParam().to);
    EXPECT_THROW(ReadAnswer(IService1::IntfInfo(), S("GetAgencyHolidays"), text), ESOAPDomConvertError);
}

// The bad date sits in the second holiday, so the failure comes when the first one has already
// been built and has to be released.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerTOURLINEBadAnswerTest,
    ::testing::Values(BadAnswer{"NotABoolean", "<HasError>false<", "<HasError>quizá<"},
                      BadAnswer{"NotADateInTheSecondItem", "2026-01-06T00:00:00", "6 de enero"},
                      BadAnswer{"AnotherOperationsAnswer", "GetAgenciaFestivosResponse", "GetAgenciaCanResponse"}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer read and written again gives the same body: every element the
// service sends has a member to land in.
struct Answer {
    // Also used as the test name, so it must be unique in the table and a plain identifier.
    const char* operation;
    const char* fixture;
};
std::ostream& operator<<(std::ostream& os, const Answer& c) { return os << c.operation; }

class SerTOURLINEAnswerTest : public ::testing::TestWithParam<Answer> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_P(SerTOURLINEAnswerTest, KeepsEveryElementTheServiceSends)
{
    // These fixtures hold the bare body content and need Envelope around them, unlike the answer
    // fixtures above, which are passed as they are.
    const QByteArray body = Fixture(S(GetParam().fixture));
    std::unique_ptr<TRemotable> answer(
        Take<TRemotable>(ReadAnswer(IService1::IntfInfo(), S(GetParam().operation), Envelope(body))));
    ASSERT_TRUE(answer);
    // Declared before the written node, which is a raw pointer that nothing here frees, so the
    // holder is still alive when the two are compared.
    soap::TXmlNode holder;
    soap::TSoapConverter conv;
    // The pair is namespace first and name second, while WriteObject takes the name before the
    // namespace, hence second and then first. ClassType gives the object's real class, so the test
    // needs no list of answer types.
    const auto xsd = RemTypeRegistry().TypeInfoToXSD(answer->ClassType());
    const soap::TXmlNode* written = conv.WriteObject(holder, answer.get(), answer->ClassType(), xsd.second, xsd.first);
    ASSERT_TRUE(written);
    // Converted to std::string so that GoogleTest prints readable text when the two differ.
    EXPECT_EQ(soap::CanonicalXml(*written).toStdString(), CanonicalBodyFixture(S(GetParam().fixture)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SerTOURLINEAnswerTest,
    ::testing::Values(Answer{"GetServiceEvents", "SerTOURLINE-GetServiceEvents-answer.xml"},
                      Answer{"GetServiceEventsAgency", "SerTOURLINE-GetServiceEventsAgency-answer.xml"},
                      Answer{"GetOperativeIncidenceActionRules", "SerTOURLINE-GetOperativeIncidenceActionRules-answer.xml"}),
    [](const auto& info) { return std::string(info.param.operation); });

}  // namespace
