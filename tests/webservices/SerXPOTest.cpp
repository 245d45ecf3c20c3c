// The XPO binding, generated from its declaration file: registration, wire
// form, ownership and a call to a fake service.
#include "platform/soap/HTTPRIO.h"
#include "tests/support/FakeHttpServer.h"
#include "webservices/SerXPO.h"
#include "webservices/ServiciosWeb.h"

#include <gtest/gtest.h>

using namespace SerXPO;

namespace {

// Spells out the exact XML the binding must produce, using small helpers that write names in
// canonical form as {uri}name. The tests cover what the registries hold after start-up, which
// members a request writes, who frees the objects put into it, and one full call through the
// proxy. A request takes ownership of its expedition and hazard items, so the tests create those
// with new and do not delete them.
QString nsXPO(const QString& uri, const QString& name) { return QLatin1Char('{') + uri + QLatin1Char('}') + name; }
QString elXPO(const QString& uri, const QString& name, const QString& content = QString())
{
    // Content defaults to empty and then gives an opening and a closing tag with nothing between.
    // Both values go into one arg call, so a % sequence in the content is not taken for a
    // placeholder.
    return QStringLiteral("<%1>%2</%1>").arg(nsXPO(uri, name), content);
}

// The body of the request a call of RegistraExpedicion sends, canonical.
QString requestBody(RegistraExpedicionRequest& r)
{
    const auto entry = InvRegistry().Entry(ITTService::IntfInfo());
    const QString c = soap::CanonicalXml(soap::MakeRequest(
        *entry, *ITTService::IntfInfo().FindMethod(QStringLiteral("RegistraExpedicion")), {soap::ToValue(&r)}));
    const QString env = soap::SoapEnvelopeNamespace(soap::TSoapVersion::Soap11);
    const QString open = QStringLiteral("<%1>").arg(nsXPO(env, "Body"));
    // Cuts out what lies between the Body tags: from is the first character after the opening tag,
    // and the length is the position of the last closing tag minus from. The opening tag is
    // matched whole, so it must carry no attributes.
    const int from = c.indexOf(open) + open.size();
    return c.mid(from, c.lastIndexOf(QStringLiteral("</%1>").arg(nsXPO(env, "Body"))) - from);
}

class SerXPOTest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
};

TEST_F(SerXPOTest, StartUpRegistersTheInterfaceAndTypesOnce)
{
    // SetUp has already registered the bindings, so this count is the final one and two more
    // rounds must leave it unchanged.
    const int typesBefore = RemTypeRegistry().Count();
    RegistrarEnlacesServiciosWeb();
    Initialization();
    EXPECT_EQ(RemTypeRegistry().Count(), typesBefore);

    const auto e = InvRegistry().Entry(ITTService::IntfInfo());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Namespace, tns);
    EXPECT_EQ(e->WSDLEncoding, QStringLiteral("utf-8"));
    EXPECT_EQ(e->Options, TIntfInvokeOptions({ioDocument, ioLiteral, ioHasDefaultSOAPAction}));
    EXPECT_TRUE(e->Headers.isEmpty());
    EXPECT_TRUE(e->Methods.isEmpty());
    // A fixed action, not the operation name appended by a rule.
    EXPECT_EQ(InvRegistry().GetActionURIOfIndex(ITTService::IntfInfo(), QStringLiteral("RegistraExpedicion"), 0),
              tns + QStringLiteral("ITTService/RegistraExpedicion"));

    // The class name ends in 2 but the schema name does not; the registered name is the one that
    // must appear on the wire.
    EXPECT_EQ(RemTypeRegistry().TypeInfoToXSD(WSExpedicion_Request2::StaticType()),
              (QPair<QString, QString>(msg, QStringLiteral("WSExpedicion_Request"))));
    EXPECT_EQ(RemTypeRegistry().TypeInfoToXSD(WSHazardous_Request::StaticType()),
              (QPair<QString, QString>(msg, QStringLiteral("WSHazardous_Request"))));
    EXPECT_EQ(RemTypeRegistry().TypeInfoToXSD(RegistraExpedicionRequest::StaticType()),
              (QPair<QString, QString>(tns, QStringLiteral("RegistraExpedicionRequest"))));
    EXPECT_EQ(RemTypeRegistry().SerializeOptions(Response_RegistraExpedicion::StaticType()),
              TSerializationOptions({xoLiteralParam}));

    // The fourteen calls of the unit, into registries of their own.
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
    // A new type registry already holds built-in types, so the unit's own seven are counted as a
    // difference.
    const int builtins = types.Count();
    RegisterTypes(inv, types);
    EXPECT_EQ(inv.Count(), 1);
    EXPECT_EQ(types.Count() - builtins, 7);
}

TEST_F(SerXPOTest, WritesSetMembersOnlyWithEmptyStringsAndItemNames)
{
    RegistraExpedicionRequest r;
    EXPECT_EQ(r.SerializationOptions(), TSerializationOptions({xoLiteralParam}));
    EXPECT_TRUE(WSExpedicion_Request2().SerializationOptions().isEmpty());
    // With no setter called, the request is a single empty element: unset members are left out
    // altogether.
    EXPECT_EQ(requestBody(r), elXPO(tns, "RegistraExpedicionRequest"));

    // Calling the setter marks the member as set even with a null string, so UserName is written
    // as an empty element instead of being left out.
    r.SetUserName(QString());
    r.SetPassword(QStringLiteral("x"));
    auto* exp = new WSExpedicion_Request2;
    exp->SetCodCliente(QStringLiteral("C1"));
    r.Setexpedicion(exp);
    auto* h1 = new WSHazardous_Request2;
    h1->SetUnNumber(QStringLiteral("1203"));
    // The second item has no members set and must still be written, as an empty element, so that
    // the list keeps its length.
    r.Sethazardous(ArrayOfWSHazardous_Request{h1, new WSHazardous_Request2});
    // Two namespaces meet here: the request's own members, the hazardous container among them, are
    // in tns, while the list items and the members of the nested objects are in msg.
    EXPECT_EQ(requestBody(r),
              elXPO(tns, "RegistraExpedicionRequest",
                 elXPO(tns, "UserName") + elXPO(tns, "Password", "x")
                     + elXPO(tns, "expedicion", elXPO(msg, "CodCliente", "C1"))
                     + elXPO(tns, "hazardous",
                          elXPO(msg, "WSHazardous_Request", elXPO(msg, "UnNumber", "1203")) + elXPO(msg, "WSHazardous_Request"))));
}

// Notes its name in the log when it is destroyed, which makes the order of release visible. It
// keeps a reference, so the log must outlive it.
class LoggedHazard : public WSHazardous_Request2 {
public:
    LoggedHazard(QStringList& log, QString name) : m_log(log), m_name(std::move(name)) {}
    ~LoggedHazard() override { m_log.append(m_name); }

private:
    QStringList& m_log;
    QString m_name;
};

// The same probe for the expedition, of which a request holds just one, so its log entry is fixed.
class LoggedExpedition : public WSExpedicion_Request2 {
public:
    explicit LoggedExpedition(QStringList& log) : m_log(log) {}
    ~LoggedExpedition() override { m_log.append(QStringLiteral("expedicion")); }

private:
    QStringList& m_log;
};

TEST_F(SerXPOTest, DestroyingTheRequestFreesItemsInIndexOrderThenTheExpedition)
{
    // Declared outside the block, so it is still alive when the request's destructor makes the
    // probes write to it.
    QStringList log;
    {
        RegistraExpedicionRequest r;
        r.Setexpedicion(new LoggedExpedition(log));
        // The hazards are set after the expedition but freed before it, so the order does not
        // follow the order of the setter calls.
        r.Sethazardous(ArrayOfWSHazardous_Request{new LoggedHazard(log, "h0"), new LoggedHazard(log, "h1")});
    }
    EXPECT_EQ(log, (QStringList{"h0", "h1", "expedicion"}));
    // Nothing is asserted about this request; the destructor has to cope with an empty array and a
    // null expedition when the test ends.
    RegistraExpedicionRequest empty;
    empty.Sethazardous(ArrayOfWSHazardous_Request());
    empty.Setexpedicion(nullptr);
}

TEST_F(SerXPOTest, CallsTheServiceAndReadsItsAnswer)
{
    testsupport::FakeHttpServer server;
    // Cuerpo is sent as nil and Descripcion is not sent at all, so that the two cases can be told
    // apart below.
    server.body = "<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body>"
                  "<Response_RegistraExpedicion xmlns='" + tns.toUtf8() + "'><Codigo>0</Codigo>"
                  "<ConsignmentID>XP123</ConsignmentID><Cuerpo i:nil='true' "
                  "xmlns:i='http://www.w3.org/2001/XMLSchema-instance'/></Response_RegistraExpedicion>"
                  "</s:Body></s:Envelope>";
    THTTPRIO rio(ITTService::IntfInfo());
    rio.SetURL(server.url());
    ITTService service(rio);
    RegistraExpedicionRequest request;
    request.SetUserName(QStringLiteral("u"));
    // The answer arrives as a raw pointer that the caller owns, while the request stays on the
    // stack and is only borrowed.
    std::unique_ptr<Response_RegistraExpedicion> answer(service.RegistraExpedicion(&request));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Codigo(), QStringLiteral("0"));
    EXPECT_EQ(answer->ConsignmentID(), QStringLiteral("XP123"));
    // A nil element counts as specified, whereas a missing one does not.
    EXPECT_TRUE(answer->Cuerpo_Specified());
    EXPECT_FALSE(answer->Descripcion_Specified());
    EXPECT_TRUE(server.lastHeaders.contains("SOAPAction: \"" + tns.toUtf8() + "ITTService/RegistraExpedicion\""));
}

}  // namespace
