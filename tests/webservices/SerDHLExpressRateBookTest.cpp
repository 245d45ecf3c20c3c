// The DHL Express rate-book binding: a shipment deletion and a rate quote,
// each written against a fixture, read back from an answer and made through
// a fake service; answers that cannot be read.
#include "tests/support/FakeHttpServer.h"
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SerDHLExpressRateBook.h"
#include "webservices/ServiciosWeb.h"

using namespace bindingtest;
using namespace SerDHLExpressRateBook;

namespace {


// The decimal types are separate classes with the same setter, so the caller names the one wanted,
// as in decimal<Value>("2.5"). The number is given as text and never passes through a double here.
// The new object is meant to be handed on to a setter.
template <class T>
T* decimal(const char* text)
{
    auto* d = new T;
    d->SetDecimalString(S(text));
    return d;
}

// Requests, answers and calls all look the interface up in the global registry, so it is filled
// before each test.
class SerDHLTest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

// One request for two tests: the one that compares the written body and the one that makes the
// call. The date is handed to the request, which the caller owns.
std::unique_ptr<DeleteRequest> deletion()
{
    auto r = std::make_unique<DeleteRequest>();
    auto* date = new TXSDate;
    date->SetDate(QDate(2025, 3, 4));
    r->SetPickupDate(date);
    r->SetPickupCountry(S("ES"));
    r->SetDispatchConfirmationNumber(S("CBJ250304000123"));
    r->SetRequestorName(S("Ana Pérez"));
    r->SetReason(S("001"));
    return r;
}

TEST_F(SerDHLTest, TheDeletionIsTheBodyElementWithUnqualifiedParts)
{
    const auto r = deletion();
    // With this option the object itself is the body element, with no further element around it
    // for a parameter. The comparison below depends on it.
    EXPECT_TRUE(r->SerializationOptions().contains(xoLiteralParam));
    EXPECT_EQ(RequestBody(gblExpressRateBook::IntfInfo(), S("deleteShipmentRequest"), {static_cast<TRemotable*>(r.get())}),
              CanonicalBodyFixture(S("SerDHL-deleteShipmentRequest-request.xml")));
}

TEST_F(SerDHLTest, DeletionCallCarriesItsActionAndReadsTheNotification)
{
    testsupport::FakeHttpServer server;
    server.body = Fixture(S("SerDHL-deleteShipmentRequest-answer.xml"));
    // The transport is made for the interface and given its address before the service object is
    // built on top of it. All three must outlive the call.
    THTTPRIO rio(gblExpressRateBook::IntfInfo());
    rio.SetURL(server.url());
    gblExpressRateBook service(rio);
    const auto r = deletion();
    // The request remains the test's own and is passed as a bare pointer; the answer is new and
    // belongs to the test.
    std::unique_ptr<DeleteResponse> answer(service.deleteShipmentRequest(r.get()));
    // The headers are those of the request the fake server has just received, so this has to come
    // after the call. The action is a long name of its own, not simply the operation's name.
    EXPECT_TRUE(server.lastHeaders.contains(
        "SOAPAction: \"euExpressRateBook_providerServices_ShipmentHandlingServices_Binder_deleteShipmentRequest\""));
    ASSERT_TRUE(answer && answer->Notification());
    // Here the code is a decimal object that can be null, so it is checked before its text is
    // read. In the rate answer the member of the same name is plain text.
    ASSERT_TRUE(answer->Notification()->code());
    EXPECT_EQ(answer->Notification()->code()->DecimalString(), S("0"));
    EXPECT_EQ(answer->Notification()->Message_(), S("Successfully cancelled"));
    ASSERT_TRUE(answer->Response() && answer->Response()->ServiceHeader());
    EXPECT_EQ(answer->Response()->ServiceHeader()->ServiceInvocationID(), S("20250304090000_a1b2"));
}

TEST_F(SerDHLTest, TheRateQueryWritesPackagesAsItemsWithOptionalNumbers)
{
    RateRequest r;
    auto* shipment = new docTypeRef_RequestedShipmentType2;
    shipment->SetDropOffType(DropOffType2::REGULAR_PICKUP);
    // The two lambdas return objects made with new, and each one goes straight into a setter or a
    // list, so nothing is freed by hand in this test.
    auto address = [](const char* city, const char* postal, const char* country) {
        auto* a = new docTypeRef_AddressType2;
        a->SetCity(S(city));
        a->SetPostalCode(S(postal));
        a->SetCountryCode(S(country));
        return a;
    };
    auto* ship = new docTypeRef_ShipType2;
    ship->SetShipper(address("Bilbao", "48001", "ES"));
    ship->SetRecipient(address("Lyon", "69001", "FR"));
    shipment->SetShip(ship);
    auto package = [](const char* weight, const char* l, const char* w, const char* h) {
        auto* p = new docTypeRef_RequestedPackagesType2;
        auto* wt = new docTypeRef_WeightType;
        // Weight and dimensions each need their own decimal type, although all of them start from
        // a text.
        wt->SetValue(decimal<Value>(weight));
        p->SetWeight(wt);
        auto* d = new docTypeRef_DimensionsType2;
        d->SetLength(decimal<Length2>(l));
        d->SetWidth(decimal<Width2>(w));
        d->SetHeight(decimal<Height2>(h));
        p->SetDimensions(d);
        return p;
    };
    auto* first = package("2.5", "30", "20", "10");
    // Only the first package gets a number. The second is left without one, so the fixture shows
    // both the written and the omitted form.
    first->Setnumber(1);
    // The order in this list is the order of the packages in the request: 2.5 first, then 1.
    shipment->SetPackages(docTypeRef_PackagesType2{first, package("1", "10", "10", "10")});
    // The timestamp is set as text and not as a date object, so the "GMT+01:00" ending goes out
    // just as it is given.
    shipment->SetShipTimestamp(S("2025-03-05T10:00:00GMT+01:00"));
    shipment->SetUnitOfMeasurement(UnitOfMeasurement2::SI);
    r.SetRequestedShipment(shipment);
    EXPECT_EQ(RequestBody(gblExpressRateBook::IntfInfo(), S("getRateRequest"), {static_cast<TRemotable*>(&r)}),
              CanonicalBodyFixture(S("SerDHL-getRateRequest-request.xml")));
}

// Shared by the direct reading and the HTTP call below. The ASSERT lines guard the pointers and
// indices used after them, but they leave only this function.
void expectRates(const RateResponse& answer)
{
    const docTypeRef_ProviderType* p = answer.Provider();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->code(), S("DHL"));
    ASSERT_EQ(p->Notification().Length(), 1);
    EXPECT_EQ(p->Notification()[0]->code(), S("0"));
    EXPECT_FALSE(p->Warning_Specified());
    ASSERT_EQ(p->Service().Length(), 1);
    const docTypeRef_ServiceType* s = p->Service()[0];
    EXPECT_EQ(s->type_(), S("P"));
    // The account is text in the XML and an enumeration value here. Only registered texts are
    // accepted, as the NOBODY case below shows.
    EXPECT_EQ(s->account(), _x0040_account::PAYOR_ACCOUNT);
    ASSERT_EQ(s->TotalNet().Length(), 1);
    EXPECT_EQ(s->TotalNet()[0]->Amount(), S("84.20"));
    ASSERT_EQ(s->Charges().Length(), 1);
    // Charges is a list whose single entry holds a list in turn. Looking at the second inner
    // charge shows that repeated elements are gathered in order and do not overwrite each other.
    ASSERT_EQ(s->Charges()[0]->Charge().Length(), 2);
    EXPECT_EQ(s->Charges()[0]->Charge()[1]->ChargeAmount(), S("14.20"));
    EXPECT_EQ(s->UnitOfMeasurement(), UnitOfMeasurement22::SI);
    ASSERT_TRUE(s->DeliveryTime());
    // Only the day is compared; the answer also carries a time, 23:59:00.
    EXPECT_EQ(s->DeliveryTime()->Date(), QDate(2025, 3, 6));
}

TEST_F(SerDHLTest, TheRateAnswerIsReadWithItsUnboundedListsAndAttributes)
{
    // The answer is first read straight from the fixture and then through a real HTTP exchange. If
    // only the second part fails, the fault lies in the transport and not in the reading.
    auto answer = Take<RateResponse>(ReadAnswer(gblExpressRateBook::IntfInfo(), S("getRateRequest"),
                                                Fixture(S("SerDHL-getRateRequest-answer.xml"))));
    ASSERT_TRUE(answer);
    expectRates(*answer);

    testsupport::FakeHttpServer server;
    server.body = Fixture(S("SerDHL-getRateRequest-answer.xml"));
    THTTPRIO rio(gblExpressRateBook::IntfInfo());
    rio.SetURL(server.url());
    gblExpressRateBook service(rio);
    // The query can stay empty because the fake server returns its prepared body whatever it is
    // sent. What counts here is the answer and the action header.
    RateRequest query;
    std::unique_ptr<RateResponse> called(service.getRateRequest(&query));
    ASSERT_TRUE(called);
    expectRates(*called);
    EXPECT_TRUE(server.lastHeaders.contains(
        "SOAPAction: \"euExpressRateBook_providerServices_ShipmentHandlingServices_Binder_getRateRequest\""));
}

// A case is a replacement in the good answer: the text to find and the text to put there. An empty
// replacement removes the element.
struct DHLBadAnswer {
    const char* name;
    const char* from;
    const char* to;
};
std::ostream& operator<<(std::ostream& os, const DHLBadAnswer& c) { return os << c.name; }

class SerDHLBadAnswerTest : public ::testing::TestWithParam<DHLBadAnswer> {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

// The failing part comes after objects were built: they go with it (run
// under ASan).
TEST_P(SerDHLBadAnswerTest, IsRefusedAndLeavesNothingBehind)
{
    QByteArray text = Fixture(S("SerDHL-getRateRequest-answer.xml"));
    // Without this check a changed fixture would leave the answer untouched, and the failure would
    // only say that nothing was thrown.
    ASSERT_TRUE(text.contains(GetParam().from));
    // Every occurrence is replaced. In the WrongAnswerElement case that covers the opening and the
    // closing tag alike, so the XML stays well formed and it is the name that gets refused.
    text.replace(GetParam().from, GetParam().to);
    EXPECT_THROW(ReadAnswer(gblExpressRateBook::IntfInfo(), S("getRateRequest"), text), ESOAPDomConvertError);
}

// MissingRequiredElement keeps the currency and drops just the amount. MissingRequiredList removes
// the only notification, which shows that a required list may not be empty. The others keep the
// structure and change a value or a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerDHLBadAnswerTest,
    ::testing::Values(DHLBadAnswer{"UnknownEnumerationText", "<UnitOfMeasurement>SI<", "<UnitOfMeasurement>KG<"},
                      DHLBadAnswer{"UnknownAttributeValue", "account=\"PAYOR_ACCOUNT\"", "account=\"NOBODY\""},
                      DHLBadAnswer{"MissingRequiredElement", "<Currency>EUR</Currency><Amount>84.20</Amount>",
                                "<Currency>EUR</Currency>"},
                      DHLBadAnswer{"MissingRequiredList", "<Notification code=\"0\"><Message/></Notification>", ""},
                      DHLBadAnswer{"NotADateTime", "2025-03-06T23:59:00", "mañana"},
                      DHLBadAnswer{"WrongAnswerElement", "rateresp:RateResponse", "rateresp:RateRequest"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
