// The binding generator: a declaration that uses every feature, built into
// this program (SerSample.soap), and declarations it refuses.
#include "platform/soap/HTTPRIO.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"
#include "webservices/SerSample.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace SerSample;

// The hand-written part of the unit: the header that adds its identifier.
soap::TXmlNode* SerSample::Signed::ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter,
                                               const QString& name, const QString& uri)
{
    // The base class builds the element, and the attribute goes on afterwards. The namespace of
    // the identifier is declared on that same node, so the qualified Id resolves without help from
    // the envelope, and the caller gets back the node the base class made.
    soap::TXmlNode* node = TSOAPHeader::ObjectToSOAP(parent, converter, name, uri);
    node->DeclareNamespace(QStringLiteral("wsu"), types);
    node->SetAttr(types, QStringLiteral("Id"), FId);
    return node;
}

namespace {

// Names are written here as {uri}name, the form the expectations look for in canonical XML.
// ns("urn:x", "A") gives {urn:x}A, so a test does not depend on which prefixes the writer chose.
QString ns(const QString& uri, const QString& name) { return QLatin1Char('{') + uri + QLatin1Char('}') + name; }
QString el(const QString& uri, const QString& name, const QString& content = QString())
{
    // An empty uri leaves the name unqualified, as the parameters of getCodes need. Both values go
    // in one arg call, so a percent sign inside nested content is not taken for a placeholder.
    const QString n = uri.isEmpty() ? name : ns(uri, name);
    return QStringLiteral("<%1>%2</%1>").arg(n, content);
}

class SoapGeneratorTest : public ::testing::Test {
protected:
    // The registration runs before each test of this fixture, so it is repeated within one process
    // and has to bear that. The expected entry counts below would show a second run that added
    // instead of replacing.
    void SetUp() override { Initialization(); }
};

TEST_F(SoapGeneratorTest, RegistersWhatTheDeclarationSays)
{
    const auto sample = InvRegistry().Entry(ISample::IntfInfo());
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->Options, TIntfInvokeOptions({ioDocument, ioLiteral, ioHasAllSOAPActions}));
    ASSERT_EQ(sample->Headers.size(), 1);
    EXPECT_EQ(sample->Headers[0].Class, &Token::StaticType());
    EXPECT_EQ(TInvokableClassRegistry::ActionOf(*sample, QStringLiteral("Submit"), 0), tns + QStringLiteral("/Submit"));
    const auto doc = InvRegistry().Entry(ISampleDoc::IntfInfo());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Methods.size(), 2);
    EXPECT_EQ(doc->Params.size(), 5);
    // The C++ name carries a trailing underscore, and the name that travels does not. The lookup
    // goes by the C++ name and must yield the external one.
    EXPECT_EQ(doc->ParamInfo(QStringLiteral("ping"), QStringLiteral("out_"))->ExternalParamName, QStringLiteral("out"));
    // An identifier cannot begin with a digit, so the enumerator has a leading underscore that
    // must not reach the XML.
    EXPECT_EQ(RemTypeRegistry().EnumValueName(TypeInfo_Unit_(), int(Unit_::_2KG)), QStringLiteral("2KG"));
    EXPECT_EQ(RemTypeRegistry().TypeInfoToXSD(TypeInfo_Unit_()), (QPair<QString, QString>(types, QStringLiteral("Unit"))));
    EXPECT_TRUE(SubmitRequest().SerializationOptions().contains(xoLiteralParam));
    EXPECT_TRUE(SampleFault::StaticType().InheritsFrom(ERemotableException::StaticType()));
}

TEST_F(SoapGeneratorTest, GeneratedClassesMakeTheRoundTrip)
{
    SubmitRequest r;
    r.SetAccount(QStringLiteral("ACC"));
    // 2 to the 40th is 1099511627776, beyond 32 bits. A narrowing anywhere in the round trip would
    // fail the comparison after reading back.
    r.SetReference(1LL << 40);
    // False is set on purpose: the object read back must report Urgent as specified, which tells a
    // false that was sent from an element left out.
    r.SetUrgent(false);
    r.SetUnit(Unit_::EXPORT_);
    auto* when = new Stamp;
    when->XSToNative(QStringLiteral("2025-01-31T08:00:00Z"));
    r.SetWhen(when);
    r.SetImage(QByteArray("img"));
    auto* p = new Parcel2;
    p->Setnumber(7);
    auto* w = new TXSDecimal;
    // Given as text, the decimal must keep its trailing zero: the XML is expected to say 12.50,
    // not 12.5.
    w->SetDecimalString(QStringLiteral("12.50"));
    p->SetWeight(w);
    p->SetLabel_(QStringLiteral("L"));
    r.SetParcels(ArrayOfParcel{p});
    // The element class finds the external member name its base class
    // registered.
    auto* element = new Parcel;
    element->SetLabel_(QStringLiteral("E"));
    // The second line has no member set. It must still be written and read as an element of its
    // own, which the length of 2 at the end checks.
    r.SetLines(ArrayOfParcel{element, new Parcel2});
    r.SetTags({QStringLiteral("t")});
    auto* note = new Note;
    note->SetText(QStringLiteral("hola"));
    note->SetId(QStringLiteral("n1"));
    r.SetRemark(note);
    r.Setdelete(QStringLiteral("no"));
    r.SetCount(3);

    soap::TSoapConverter conv;
    const QByteArray first = conv.ObjectToXml(&r, QStringLiteral("SubmitRequest"), tns);
    const QString c = soap::CanonicalXml(first);
    // Pieces are searched one by one, so the order of the siblings is not fixed here. Parcels
    // wraps its items in a Parcel element, while Lines repeats itself with the item's content
    // directly inside.
    for (const QString& piece :
         {el(tns, "Unit", "EXPORT"), el(tns, "When", "2025-01-31T08:00:00Z"), el(tns, "delete", "no"),
          el(tns, "Parcels", QStringLiteral("<%1 number=\"7\">%2%3</%1>")
                                 .arg(ns(types, "Parcel"), el(types, "Weight", "12.50"), el(types, "Label", "L"))),
          QStringLiteral("<%1 %2=\"n1\">hola</%1>").arg(ns(tns, "Remark"), ns(types, "Id")),
          el(tns, "Lines", el(types, "Label", "E")), el(tns, "Tags", el(types, "string", "t")),
          el(tns, "Count", "3")})
        EXPECT_TRUE(c.contains(piece)) << qPrintable(piece) << "\n" << qPrintable(c);
    std::unique_ptr<TRemotable> back(conv.XmlToObject(first, SubmitRequest::StaticType()));
    // Writing the object read back must give the same canonical text as the first writing, which
    // covers the members without an expectation of their own, such as the image.
    EXPECT_EQ(soap::CanonicalXml(conv.ObjectToXml(back.get(), QStringLiteral("SubmitRequest"), tns)), c);
    auto* b = static_cast<SubmitRequest*>(back.get());
    EXPECT_EQ(b->Reference(), 1LL << 40);
    EXPECT_TRUE(b->Urgent_Specified());
    EXPECT_EQ(b->Lines().Length(), 2);
}

TEST_F(SoapGeneratorTest, DocumentStyleCallsHeadersAndFaultsOverHttp)
{
    testsupport::FakeHttpServer server;
    THTTPRIO rio(ISampleDoc::IntfInfo());
    rio.SetURL(server.url());
    ISampleDoc doc(rio);
    server.body = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><getCodesResponse>"
                  "<return>a</return><return>b</return></getCodesResponse></e:Body></e:Envelope>";
    EXPECT_EQ(doc.getCodes(QStringLiteral("x"), 5, {QStringLiteral("y")}), (QStringList{"a", "b"}));
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"\""));
    // These parameters have no declared names: they go out unqualified as type and position,
    // String_1, Integer_2 and arrayOfString_3, inside a wrapper that does carry the service
    // namespace.
    EXPECT_TRUE(soap::CanonicalXml(server.lastBody)
                    .contains(el(tns, "getCodes", el("", "String_1", "x") + el("", "Integer_2", "5")
                                                      + el("", "arrayOfString_3", "y"))));

    // The detail holds an element named after SampleFault in the types namespace. That name is
    // what the client has to map to the class checked in the handler.
    server.status = 500;
    server.body = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><e:Fault>"
                  "<faultcode>e:Server</faultcode><faultstring>No</faultstring><detail>"
                  "<f:SampleFault xmlns:f='urn:sample:types'><f:Reason>cerrado</f:Reason></f:SampleFault>"
                  "</detail></e:Fault></e:Body></e:Envelope>";
    THTTPRIO submitRio(ISample::IntfInfo());
    submitRio.SetURL(server.url());
    Token token;
    token.SetValue(QStringLiteral("secret-token"));
    Signed signedHeader;
    signedHeader.SetUser(QStringLiteral("u"));
    signedHeader.FId = QStringLiteral("sig-1");
    // The list holds the addresses of local objects, so both headers must stay alive until Submit
    // has sent the request.
    submitRio.SendHeaders = {&token, &signedHeader};
    ISample sample(submitRio);
    SubmitRequest request;
    try {
        // Submit hands its result to the caller, hence the delete. If the call returns at all, the
        // test fails on the next line.
        delete sample.Submit(&request);
        FAIL() << "no exception";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("No"));
        // The cast gives null for a fault of another class, and the assertion then stops before
        // Reason is read.
        auto* fault = dynamic_cast<SampleFault*>(e.FaultObject.get());
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->Reason(), QStringLiteral("cerrado"));
    }
    const QString sent = soap::CanonicalXml(server.lastBody);
    EXPECT_TRUE(sent.contains(el(tns, "Token", "secret-token"))) << qPrintable(sent);
    EXPECT_TRUE(sent.contains(QStringLiteral("<%1 %2=\"sig-1\">").arg(ns(types, "Signed"), ns(types, "Id"))))
        << qPrintable(sent);
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"urn:sample:service/Submit\""));
}

struct BadDeclaration {
    const char* what;
    const char* text;
    const char* error;
};
// GoogleTest prints a failing parameter through this operator, so a failure names its case by the
// short label.
std::ostream& operator<<(std::ostream& os, const BadDeclaration& c) { return os << c.what; }

class SoapGeneratorErrorTest : public ::testing::TestWithParam<BadDeclaration> {};

TEST_P(SoapGeneratorErrorTest, RefusesWithTheLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("SerBad.soap"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("unit SerBad\nnamespace tns \"urn:x\"\n") + GetParam().text);
    f.close();
    QProcess gen;
    gen.start(QStringLiteral(VOSKELT_SOAPGEN), {file, dir.filePath(QStringLiteral("out"))});
    // The wait is limited to 20 seconds and also answers false when the generator could not be
    // started, so the exit code is read just for a run that ended.
    ASSERT_TRUE(gen.waitForFinished(20000));
    EXPECT_EQ(gen.exitCode(), 1);
    const QString err = QString::fromUtf8(gen.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8(GetParam().error))) << qPrintable(err);
    // A refused declaration must leave no header behind, or a build could go on with a partial
    // unit.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/SerBad.h"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoapGeneratorErrorTest,
    ::testing::Values(
        BadDeclaration{"unknown type", "class A : TRemotable\n    x: Strnig [IS_OPTN]\n", "SerBad.soap:4: unknown type Strnig"},
        BadDeclaration{"unknown flag", "class A : TRemotable\n    x: string [IS_OPT]\n", ":4: unknown XML flag IS_OPT"},
        BadDeclaration{"unknown base", "class A : TRemotabel\n", ":3: unknown base class TRemotabel"},
        BadDeclaration{"unknown class registered", "registration\n    RegisterXSClass B tns\n", ":4: unknown class B"},
        BadDeclaration{"unknown namespace", "registration\n    RegisterXSInfo Integer msg\n", ":4: unknown namespace msg"},
        BadDeclaration{"twice", "class A : TRemotable\nclass A : TRemotable\n", "declared twice"},
        BadDeclaration{"loose text", "class A : TRemotable\n    x: string \"oops\n", ":4: unterminated text"}));

}  // namespace
