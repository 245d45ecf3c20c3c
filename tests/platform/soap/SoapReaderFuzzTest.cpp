// Answers that are not what they should be: each gives a clear error, never a
// crash, and whatever was built before the error is freed.
#include "tests/platform/soap/SoapTestTypes.h"

#include <gtest/gtest.h>

#include <random>

using namespace soaptest;

namespace {

// Feeds answers to the Echo operation through ProcessResponse and turns the outcome into a string:
// empty for a good read, otherwise the error text. One test runs a table of hand-made bad answers
// and looks for a piece of the expected message; the other damages a good answer at random
// thousands of times. Both then require liveObjects to be zero, which shows that the items built
// before an error were freed. SetUp has to fill both registries first, because read dereferences
// the interface entry without a check.
class SoapReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTypes(types);
        registerInterfaces(inv);
        liveObjects() = 0;
    }
    // Reads an answer to Echo; returns the error text, or "" when it was read.
    QString read(const QByteArray& text)
    {
        const auto e = *inv.Entry(literalIntf());
        try {
            const auto v = soap::ProcessResponse(text, e, *literalIntf().FindMethod(QStringLiteral("Echo")), nullptr,
                                                 types);
            // Echo returns a class, so the variant holds an object that now belongs to the caller.
            // Without this delete a good read would leave its items counted as live.
            delete std::get<TRemotable*>(v);
            return QString();
        } catch (const ESOAPDomConvertError& ex) {
            return ex.Message;
        } catch (const ERemotableException& ex) {
            // The prefix tells a SOAP fault from a conversion error. Exceptions of other types
            // pass through to the test.
            return QStringLiteral("fault: ") + ex.Message;
        }
    }
    // A valid answer with every member kind set.
    QByteArray fullAnswer()
    {
        TAllKinds m;
        m.SetText(QStringLiteral("t"));
        m.SetBig(1);
        m.SetFlag(true);
        m.SetUnit(TWeightUnit::EXPORT_);
        m.SetStamp(new TXSDateTime);
        m.SetDay(new TXSDate);
        auto* d = new TXSDecimal;
        d->SetDecimalString(QStringLiteral("1.5"));
        m.SetAmount(d);
        m.SetBlob("xyz");
        m.Setcode(QStringLiteral("c"));
        m.SetNote(QStringLiteral("n"));
        m.SetItems(ArrayOfItem{new TItem("a"), new TItem("b")});
        m.SetNames({QStringLiteral("s")});
        m.SetLine(ArrayOfItem{new TItem("l")});
        m.SetChild(new TItem("c"));
        auto* tag = new TTagged;
        tag->Text = QStringLiteral("x");
        m.SetTag(tag);
        const auto e = *inv.Entry(literalIntf());
        // Echo takes and returns the same class in document-literal style, so its request can also
        // serve as an answer. The message is only lent here and frees its members when this method
        // returns.
        return soap::MakeRequest(e, *literalIntf().FindMethod(QStringLiteral("Echo")), {static_cast<TRemotable*>(&m)},
                                 {}, types);
    }
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
};

QByteArray envelope(const QByteArray& body)
{
    return "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='urn:voskelt-test:messages'>"
           "<e:Body>" + body + "</e:Body></e:Envelope>";
}

// The error text is UTF-8 and is matched as a substring, so a case need not repeat the whole
// message.
struct BadCase {
    const char* what;
    QByteArray text;
    const char* error;  // a piece of the message
};
// GoogleTest prints a failing parameter through this operator, which shows the short label instead
// of the raw fields.
std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.what; }

class SoapBadAnswerTest : public SoapReaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SoapBadAnswerTest, GivesAClearError)
{
    const QString error = read(GetParam().text);
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().error))) << qPrintable(error);
    EXPECT_EQ(liveObjects(), 0);
}

// Cases that spoil an optional member append these two, so the error they get is about that member
// and not about a missing required one.
const QByteArray kRequired = "<t:Count>1</t:Count><t:Ratio>1</t:Ratio>";

// Some inputs sit just past a limit: 2147483648 is one more than a 32-bit signed integer holds,
// and 30 February fails even in the leap year 2024. The truncated case stops at 60 bytes, inside
// the envelope's first namespace attribute. The deep case opens 5000 elements and closes none, so
// the depth check must fire before the parser reaches the end. The next-to-last case puts an item
// and a child ahead of the bad Count, so there are objects to clean up.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoapBadAnswerTest,
    ::testing::Values(
        BadCase{"empty", "", "not well formed"},
        BadCase{"truncated", envelope("<t:AllKinds>").left(60), "not well formed"},
        BadCase{"not SOAP", "<html><body>Error</body></html>", "not a SOAP envelope"},
        BadCase{"no body", "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'/>", "no body"},
        BadCase{"empty body", envelope(""), "empty body"},
        BadCase{"other element", envelope("<t:Other/>"), "where \"AllKinds\" was expected"},
        BadCase{"entity expansion",
                "<!DOCTYPE e [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;'>]>" + envelope("&b;"),
                "document type declarations"},
        BadCase{"fault", envelope("<e:Fault><faultcode>e:Server</faultcode><faultstring>Caído</faultstring></e:Fault>"),
                "fault: Caído"},
        BadCase{"missing required", envelope("<t:AllKinds><t:Count>1</t:Count></t:AllKinds>"),
                "\"Ratio\" of \"AllKinds\" is missing"},
        BadCase{"bad integer", envelope("<t:AllKinds><t:Count>12x</t:Count><t:Ratio>1</t:Ratio></t:AllKinds>"),
                "\"12x\" is not a valid Integer value"},
        BadCase{"integer out of range",
                envelope("<t:AllKinds><t:Count>2147483648</t:Count><t:Ratio>1</t:Ratio></t:AllKinds>"),
                "not a valid Integer"},
        BadCase{"bad boolean", envelope("<t:AllKinds><t:Flag>yes</t:Flag>" + kRequired + "</t:AllKinds>"),
                "\"yes\" is not a valid Boolean"},
        BadCase{"bad enumeration", envelope("<t:AllKinds><t:Unit>LB</t:Unit>" + kRequired + "</t:AllKinds>"),
                "\"LB\" is not a valid TWeightUnit"},
        BadCase{"bad base64", envelope("<t:AllKinds><t:Blob>@@@</t:Blob>" + kRequired + "</t:AllKinds>"),
                "not a valid TByteDynArray"},
        BadCase{"bad date",
                envelope("<t:AllKinds><t:Stamp>2024-02-30T00:00:00</t:Stamp>" + kRequired + "</t:AllKinds>"),
                "not a valid dateTime"},
        BadCase{"bad decimal", envelope("<t:AllKinds><t:Amount>1,5</t:Amount>" + kRequired + "</t:AllKinds>"),
                "not a valid decimal"},
        BadCase{"element for a number",
                envelope("<t:AllKinds><t:Count><x/></t:Count><t:Ratio>1</t:Ratio></t:AllKinds>"),
                "holds elements"},
        BadCase{"error after objects were built",
                envelope("<t:AllKinds><t:Items><i:Item xmlns:i='urn:voskelt-test:items'/></t:Items>"
                         "<t:Child/><t:Count>x</t:Count><t:Ratio>1</t:Ratio></t:AllKinds>"),
                "not a valid Integer"},
        BadCase{"nesting too deep", envelope(QByteArray(5000, 'x').replace("x", "<a>")), "nested deeper"}));

TEST_F(SoapReaderTest, RandomlyDamagedAnswersNeverCrashOrLeak)
{
    const QByteArray base = fullAnswer();
    // The undamaged text must read without error and leave no items, or the results of the loop
    // would say nothing about the damage.
    ASSERT_EQ(read(base), QString());
    ASSERT_EQ(liveObjects(), 0);
    // The fixed seed makes a run repeat the same edits, so a failure can be reproduced.
    std::mt19937 rng(20240229);
    const QByteArray alphabet = "<>/&;:'\"= abcxyz019\x00\xff\xc3";
    int readOk = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        QByteArray text = base;
        const int edits = 1 + int(rng() % 4);
        // Truncating at 0 leaves no text, and the modulo by its size in the next edit would then
        // divide by zero.
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const int at = int(rng() % text.size());
            const int len = 1 + int(rng() % 12);
            switch (rng() % 5) {
            case 0:
                text[at] = alphabet[int(rng() % alphabet.size())];
                break;
            case 1:
                text.remove(at, len);
                break;
            case 2:
                // Copies up to 48 bytes of the text to another place, which can repeat or misnest
                // elements. mid returns a separate array and clips at the end.
                text.insert(at, text.mid(int(rng() % text.size()), len * 4));
                break;
            case 3:
                text.truncate(at);
                break;
            default:
                text.insert(at, alphabet.mid(int(rng() % alphabet.size()), 1));
                break;
            }
        }
        try {
            if (read(text).isEmpty())
                ++readOk;
        } catch (const std::exception& ex) {
            ADD_FAILURE() << "unexpected exception " << ex.what() << " for " << text.constData();
        }
        // Stops at the first leak, since the count would stay above zero and blame the following
        // texts as well.
        ASSERT_EQ(liveObjects(), 0) << "objects left after " << text.constData();
    }
    // Some edits must leave a readable answer; otherwise the loop would have exercised the error
    // paths alone.
    EXPECT_GT(readOk, 0);
}

}  // namespace
