// The envelope writer and reader: round trips of every member kind, SOAP 1.2,
// headers, faults, document style with simple parameters and RPC/encoded.
#include "tests/platform/soap/SoapTestTypes.h"

#include <gtest/gtest.h>

using namespace soaptest;

namespace {

// Holds the two registries that the envelope functions work from, filled anew for each test, since
// googletest builds a new fixture object every time; options that one test registers therefore
// never reach another. It does not derive from a googletest class, so that the parameterised and
// the plain tests below can both inherit it beside their own base. Tests look up an interface
// entry and a method, write a request or feed an answer, and compare messages in canonical form,
// where names carry their namespace instead of a prefix.
class SoapEnvelopeFixture {
protected:
    SoapEnvelopeFixture()
    {
        registerTypes(types);
        registerInterfaces(inv);
    }
    // Returns a copy of the entry, so options have to be registered before this call to take
    // effect. The interface must be registered, as the result is dereferenced unchecked.
    TInvokableEntry entry(const soap::TIntfMetaData& intf) { return *inv.Entry(intf); }
    // The name must be one of the interface's methods, for the result of the search is
    // dereferenced unchecked.
    const soap::TIntfMethEntry& method(const soap::TIntfMetaData& intf, const char* name)
    {
        return *intf.FindMethod(QLatin1String(name));
    }
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
};

// Writes a name as {uri}name, the notation of CanonicalXml, which frees the expected texts from
// the prefixes the writer picks.
QString ns(const QString& uri, const QString& name) { return QLatin1Char('{') + uri + QLatin1Char('}') + name; }
// An empty uri gives an unqualified element: elem("", "Note", "n") is <Note>n</Note>. The content
// goes in as it stands, so it must already be escaped or be made of further elem calls.
QString elem(const QString& uri, const QString& name, const QString& content)
{
    return QStringLiteral("<%1>%2</%1>").arg(uri.isEmpty() ? name : ns(uri, name), content);
}

// The setter is a plain function pointer, so its lambdas cannot capture. The member must be
// spelled as in the type's member list, because the check for a stored member runs only on a
// match; it can differ from the element name, as with Names and Name.
struct KindCase {
    const char* kind;
    const char* member;
    void (*set)(TAllKinds&);
    QString expected;  // a piece of the canonical request
};
// Lets googletest show a failing case by its kind.
std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.kind; }

class SoapRoundTripTest : public SoapEnvelopeFixture, public ::testing::TestWithParam<KindCase> {};

TEST_P(SoapRoundTripTest, WritesReadsAndWritesTheSameMessage)
{
    const KindCase& c = GetParam();
    const auto e = entry(literalIntf());
    const auto& echo = method(literalIntf(), "Echo");
    TAllKinds m;
    c.set(m);
    // The cast makes the argument a TRemotable pointer, the form in which TValue carries objects.
    // The object lives on the stack and is only lent to the writer.
    const QByteArray first = soap::MakeRequest(e, echo, {static_cast<TRemotable*>(&m)}, {}, types);
    const QString canonical = soap::CanonicalXml(first);
    EXPECT_TRUE(canonical.contains(c.expected)) << qPrintable(canonical);

    // The request envelope has the shape of the answer: the body element is
    // the object itself.
    const soap::TValue result = soap::ProcessResponse(first, e, echo, nullptr, types);
    // The object read belongs to the caller, so the pointer takes it over at once.
    std::unique_ptr<TRemotable> back(std::get<TRemotable*>(result));
    ASSERT_TRUE(dynamic_cast<TAllKinds*>(back.get()));
    const QByteArray second = soap::MakeRequest(e, echo, {back.get()}, {}, types);
    // Compares the whole message and not just the piece of this case, so a member lost or added in
    // reading shows up too.
    EXPECT_EQ(soap::CanonicalXml(second), canonical);
    for (const auto& mi : TAllKinds::StaticType().Members) {
        if (mi.Name == QLatin1String(c.member)) {
            // Reading must mark the member as set, as its setter does; a Flag that is false could
            // otherwise not be told from one that was not sent.
            EXPECT_TRUE(mi.IsStored(back.get())) << c.member << " was not marked as read";
        }
    }
}

// Each case picks a value that a careless conversion would spoil. 9007199254740993 is 2^53 + 1,
// which a double cannot hold. The blob states its length, 5, because it starts with a zero byte,
// and its literal is split so that the letter a is not read as part of the hex escape. Items has
// one wrapper element around its entries, while the unbounded Line repeats its own element for
// each entry.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, SoapRoundTripTest,
    ::testing::Values(
        KindCase{"text", "Text", [](TAllKinds& m) { m.SetText(QStringLiteral("Añó & <x> \"q\"")); },
                 elem(kNs, "Text", "Añó &amp; &lt;x&gt; &quot;q&quot;")},
        KindCase{"int64", "Big", [](TAllKinds& m) { m.SetBig(9007199254740993LL); },
                 elem(kNs, "Big", "9007199254740993")},
        KindCase{"false", "Flag", [](TAllKinds& m) { m.SetFlag(false); }, elem(kNs, "Flag", "false")},
        KindCase{"enumeration", "Unit", [](TAllKinds& m) { m.SetUnit(TWeightUnit::_2KG); }, elem(kNs, "Unit", "2KG")},
        KindCase{"dateTime", "Stamp",
                 [](TAllKinds& m) {
                     // A leap day with milliseconds and an offset of an hour and a half: the text
                     // must come back with the same offset, not moved to UTC.
                     auto* d = new TXSDateTime;
                     d->XSToNative(QStringLiteral("2024-02-29T23:59:58.250+01:30"));
                     m.SetStamp(d);
                 },
                 elem(kNs, "Stamp", "2024-02-29T23:59:58.250+01:30")},
        KindCase{"date", "Day",
                 [](TAllKinds& m) {
                     // This is day zero of the Delphi date count, so a date whose number is 0 must
                     // still be written.
                     auto* d = new TXSDate;
                     d->SetDate(QDate(1899, 12, 30));
                     m.SetDay(d);
                 },
                 elem(kNs, "Day", "1899-12-30")},
        KindCase{"decimal", "Amount",
                 [](TAllKinds& m) {
                     // Twenty digits before the point are too many for a 64-bit integer or a
                     // double, and the closing zeros must stay, so the value has to travel as
                     // text.
                     auto* d = new TXSDecimal;
                     d->SetDecimalString(QStringLiteral("-12345678901234567890.0100"));
                     m.SetAmount(d);
                 },
                 elem(kNs, "Amount", "-12345678901234567890.0100")},
        KindCase{"base64", "Blob", [](TAllKinds& m) { m.SetBlob(QByteArray("\x00\x01\x02\xff" "a", 5)); },
                 elem(kNs, "Blob", "AAEC/2E=")},
        KindCase{"attribute", "code", [](TAllKinds& m) { m.Setcode(QStringLiteral("A1")); },
                 QStringLiteral("<%1 code=\"A1\">").arg(ns(kNs, "AllKinds"))},
        KindCase{"text content", "Tag",
                 [](TAllKinds& m) {
                     // The text is the content of the element itself, and the Id goes out as an
                     // attribute in another namespace than the element.
                     auto* t = new TTagged;
                     t->Text = QStringLiteral("hello");
                     t->SetId(QStringLiteral("t1"));
                     m.SetTag(t);
                 },
                 QStringLiteral("<%1 %2=\"t1\">hello</%1>").arg(ns(kNs, "Tag"), ns(kSecNs, "Id"))},
        KindCase{"unqualified", "Note", [](TAllKinds& m) { m.SetNote(QStringLiteral("n")); }, elem("", "Note", "n")},
        KindCase{"array by item name", "Items",
                 [](TAllKinds& m) { m.SetItems(ArrayOfItem{new TItem("a"), new TItem("b")}); },
                 elem(kNs, "Items",
                    elem(kItemsNs, "Item", elem(kItemsNs, "Code", "a")) + elem(kItemsNs, "Item", elem(kItemsNs, "Code", "b")))},
        KindCase{"string array under another name", "Names",
                 [](TAllKinds& m) { m.SetNames({QStringLiteral("x"), QStringLiteral("y")}); },
                 elem(kNs, "Name", elem(kItemsNs, "string", "x") + elem(kItemsNs, "string", "y"))},
        KindCase{"unbounded array", "Line",
                 [](TAllKinds& m) { m.SetLine(ArrayOfItem{new TItem("l1"), new TItem("l2")}); },
                 elem(kNs, "Line", elem(kItemsNs, "Code", "l1")) + elem(kNs, "Line", elem(kItemsNs, "Code", "l2"))},
        KindCase{"object", "Child", [](TAllKinds& m) { m.SetChild(new TItem("c")); },
                 elem(kNs, "Child", elem(kItemsNs, "Code", "c"))},
        KindCase{"required numbers", "Count",
                 [](TAllKinds& m) {
                     // These two are plain fields without setters. 0.1 has no exact binary form
                     // and must still be written as 0.1, and Ratio must directly follow Count.
                     m.Count = -5;
                     m.Ratio = 0.1;
                 },
                 elem(kNs, "Count", "-5") + elem(kNs, "Ratio", "0.1")}));

class SoapEnvelopeTest : public SoapEnvelopeFixture, public ::testing::Test {};

TEST_F(SoapEnvelopeTest, Soap12WithRegisteredAndOverriddenHeaders)
{
    // Has to come before entry() below, which copies the entry together with its options.
    inv.RegisterInvokeOptions(literalIntf(), ioSOAP12);
    TTokenHeader token;
    token.Value = QStringLiteral("abc");
    // SOAP 1.2 writes this attribute as "true" and in the namespace of its own envelope, which is
    // what the expected header asks for.
    token.SetMustUnderstand(true);
    TSignedHeader signedHeader;
    signedHeader.User = QStringLiteral("u");
    signedHeader.FId = QStringLiteral("id-1");
    TWrapper w;
    w.Setrequest(new TItem(QStringLiteral("r")));
    const QString env = soap::SoapEnvelopeNamespace(soap::TSoapVersion::Soap12);
    const QString c = soap::CanonicalXml(soap::MakeRequest(entry(literalIntf()), method(literalIntf(), "Wrap"),
                                                           {static_cast<TRemotable*>(&w)},
                                                           {&token, &signedHeader}, types));
    // The headers are expected in the order in which they are passed. One arg call fills all the
    // places in a single pass, so a filled-in text is not searched for markers again.
    const QString header =
        QStringLiteral("<%1><%2 %3=\"true\">abc</%2><%4 %5=\"id-1\">%6</%4></%1>")
            .arg(ns(env, "Header"), ns(kNs, "Token"), ns(env, "mustUnderstand"), ns(kSecNs, "Signed"),
                 ns(kSecNs, "Id"), elem(kSecNs, "User", "u"));
    EXPECT_TRUE(c.contains(header)) << qPrintable(c);
    EXPECT_TRUE(c.contains(elem(env, "Body", elem(kNs, "TWrapper", elem(kNs, "request", elem(kItemsNs, "Code", "r"))))))
        << qPrintable(c);
}

TEST_F(SoapEnvelopeTest, AnswerHeadersOfTheInterfaceAreRead)
{
    // The second header has no registered class; it must be passed over without an error and
    // without an entry in the list.
    const QByteArray answer = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' xmlns:t='" + kNs.toUtf8()
                              + "'><e:Header><t:Token>xyz</t:Token><t:Unknown/></e:Header><e:Body>"
                                "<t:TWrapper/></e:Body></e:Envelope>";
    QList<TSOAPHeader*> headers;
    const auto result = soap::ProcessResponse(answer, entry(literalIntf()), method(literalIntf(), "Wrap"), &headers, types);
    std::unique_ptr<TRemotable> w(std::get<TRemotable*>(result));
    // Stops the test here if the count is wrong, as headers[0] is read next.
    ASSERT_EQ(headers.size(), 1);
    auto* token = dynamic_cast<TTokenHeader*>(headers[0]);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Value, QStringLiteral("xyz"));
    // The headers read belong to the caller, who deletes them.
    qDeleteAll(headers);
}

TEST_F(SoapEnvelopeTest, FaultsOfBothVersionsRaiseRemoteExceptions)
{
    // In SOAP 1.1 the parts of a fault carry no namespace. The child of detail is named after a
    // registered type, so it can be read as an object as well as kept as text.
    const QByteArray v11 =
        "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><s:Fault>"
        "<faultcode>s:Server</faultcode><faultstring>Envío rechazado</faultstring><faultactor>urn:a</faultactor>"
        "<detail><i:Item xmlns:i='" + kItemsNs.toUtf8() + "'><i:Code>E42</i:Code></i:Item></detail>"
        "</s:Fault></s:Body></s:Envelope>";
    // A try block instead of EXPECT_THROW, because the fields of the exception are checked as
    // well.
    try {
        soap::ProcessResponse(v11, entry(literalIntf()), method(literalIntf(), "Echo"), nullptr, types);
        FAIL() << "no exception";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Envío rechazado"));
        EXPECT_EQ(e.FaultCode, QStringLiteral("s:Server"));
        EXPECT_EQ(e.FaultActor, QStringLiteral("urn:a"));
        EXPECT_TRUE(e.FaultDetail.contains(QStringLiteral("E42")));
        // The object stays owned by the exception, so this pointer is good only inside the
        // handler.
        auto* item = dynamic_cast<TItem*>(e.FaultObject.get());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Code(), QStringLiteral("E42"));
    }
    // SOAP 1.2 nests the code in Value and the message in Text, all in the envelope namespace.
    // There is no detail here, hence no fault object at the end.
    const QByteArray v12 =
        "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope'><s:Body><s:Fault>"
        "<s:Code><s:Value>s:Sender</s:Value></s:Code><s:Reason><s:Text xml:lang='es'>Mal</s:Text></s:Reason>"
        "</s:Fault></s:Body></s:Envelope>";
    try {
        soap::ProcessResponse(v12, entry(literalIntf()), method(literalIntf(), "Echo"), nullptr, types);
        FAIL() << "no exception";
    } catch (const ERemotableException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Mal"));
        EXPECT_EQ(e.FaultCode, QStringLiteral("s:Sender"));
        EXPECT_FALSE(e.FaultObject);
    }
}

TEST_F(SoapEnvelopeTest, DocumentStyleWritesTheOperationAndReadsItsReturnElement)
{
    const auto e = entry(documentIntf());
    // The operation is qualified and its parameters are not. The string list has no wrapper: each
    // entry repeats the parameter's element, so two strings give two arrayOfString_3.
    const QString c = soap::CanonicalXml(soap::MakeRequest(
        e, method(documentIntf(), "getList"),
        {QStringLiteral("a"), qint64(7), QStringList{QStringLiteral("x"), QStringLiteral("y")}}, {}, types));
    EXPECT_TRUE(c.contains(elem(kNs, "getList",
                              elem("", "String_1", "a") + elem("", "Integer_2", "7") + elem("", "arrayOfString_3", "x")
                                  + elem("", "arrayOfString_3", "y"))))
        << qPrintable(c);
    // The response element is in urn:x and not in the namespace of the request, and must be read
    // nonetheless; the repeated return elements become the list in their order.
    const QByteArray answer = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body>"
                              "<n:getListResponse xmlns:n='urn:x'><return>p</return><return>q</return>"
                              "</n:getListResponse></e:Body></e:Envelope>";
    EXPECT_EQ(std::get<QStringList>(soap::ProcessResponse(answer, e, method(documentIntf(), "getList"), nullptr, types)),
              (QStringList{"p", "q"}));
    // The result element may have another name than return and be qualified: the value of n:out is
    // taken as the result.
    const QByteArray out = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body>"
                           "<n:getCodeResponse xmlns:n='urn:x'><n:out>z</n:out></n:getCodeResponse></e:Body></e:Envelope>";
    EXPECT_EQ(std::get<QString>(soap::ProcessResponse(out, e, method(documentIntf(), "getCode"), nullptr, types)),
              QStringLiteral("z"));
}

TEST_F(SoapEnvelopeTest, RawXmlVariantAndSmallIntTravelAsTheyAre)
{
    const auto e = entry(documentIntf());
    TXMLData doc;
    // The document has an attribute and an escaped ampersand, to show that it is put into the
    // message as markup and not escaped a second time.
    doc.LoadFromXML(QStringLiteral("<Servicios><Envio n=\"1\">texto &amp; más</Envio></Servicios>"));
    // The variant carries a double and is written as plain 2.5; the small integer is passed as a
    // qint64, the form TValue has for whole numbers in these tests.
    const QString c = soap::CanonicalXml(soap::MakeRequest(
        e, method(documentIntf(), "Graba"), {static_cast<TRemotable*>(&doc), QVariant(2.5), qint64(34)}, {}, types));
    EXPECT_TRUE(c.contains(elem(kNs, "Graba",
                              elem(kNs, "docIn", "<Servicios><Envio n=\"1\">texto &amp; más</Envio></Servicios>")
                                  + elem(kNs, "any", "2.5") + elem(kNs, "codPais", "34"))))
        << qPrintable(c);
    // The result mixes an element with loose text after it, and both must be kept.
    const QByteArray answer = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><GrabaResponse>"
                              "<GrabaResult><r:Resultado xmlns:r='urn:r'>OK</r:Resultado>fin</GrabaResult>"
                              "</GrabaResponse></e:Body></e:Envelope>";
    std::unique_ptr<TRemotable> result(
        std::get<TRemotable*>(soap::ProcessResponse(answer, e, method(documentIntf(), "Graba"), nullptr, types)));
    auto* xml = dynamic_cast<TXMLData*>(result.get());
    ASSERT_TRUE(xml);
    // The content has no single root, so it is wrapped in w to be parsed. The namespace of
    // Resultado must have come along with it, or its name would not resolve.
    EXPECT_EQ(soap::CanonicalXml("<w>" + xml->XML().toUtf8() + "</w>"),
              QStringLiteral("<w><{urn:r}Resultado>OK</{urn:r}Resultado>fin</w>"));
}

TEST_F(SoapEnvelopeTest, RpcEncodedTypesEveryValue)
{
    const auto e = entry(rpcIntf());
    const QString env = soap::SoapEnvelopeNamespace(soap::TSoapVersion::Soap11);
    const QString enc = soap::SoapEncodingNamespace(soap::TSoapVersion::Soap11);
    const QString xsi = soap::XsiNamespace();
    const QString xsd = TRemotableTypeRegistry::XMLSchemaNamespace();
    const QString c = soap::CanonicalXml(soap::MakeRequest(
        e, method(rpcIntf(), "Lookup"), {QStringLiteral("k"), QStringList{QStringLiteral("n1")}}, {}, types));
    // In the encoded style each value states its type. The array type also carries the length,
    // string[1] for one entry, and the prefixes inside these attribute values are expanded as
    // well.
    const QString expected =
        QStringLiteral("<%1 %2=\"%3\"><code %4=\"{%5}string\">k</code><names %6=\"{%5}string[1]\" %4=\"{%3}Array\">"
                       "<item %4=\"{%5}string\">n1</item></names></%1>")
            .arg(ns(kNs, "Lookup"), ns(env, "encodingStyle"), enc, ns(xsi, "type"), xsd, ns(enc, "arrayType"));
    EXPECT_TRUE(c.contains(expected)) << qPrintable(c);
    // The xsi:type decides the class: its prefix i is declared on the same element and leads to
    // the registered Item. The Code inside is unqualified, unlike in the literal messages.
    const QByteArray answer = "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' "
                              "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><e:Body>"
                              "<n:LookupResponse xmlns:n='urn:x'><result xsi:type='i:Item' xmlns:i='" + kItemsNs.toUtf8()
                              + "'><Code>k</Code></result></n:LookupResponse></e:Body></e:Envelope>";
    std::unique_ptr<TRemotable> item(
        std::get<TRemotable*>(soap::ProcessResponse(answer, e, method(rpcIntf(), "Lookup"), nullptr, types)));
    // Confirms the class before the unchecked cast in the next line.
    ASSERT_TRUE(dynamic_cast<TItem*>(item.get()));
    EXPECT_EQ(static_cast<TItem*>(item.get())->Code(), QStringLiteral("k"));
}

}  // namespace
