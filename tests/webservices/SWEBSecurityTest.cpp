// The WS-Security header types: the token's identifier attribute, the
// password type's external name, and what reading a token fills.
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SWEBSecurity.h"
#include "webservices/ServiciosWeb.h"

using namespace SWEBSecurity;

namespace {


// Writing and reading both rely on the registered types, so each test starts by registering them.
// Repeating that is harmless: a further call leaves the registries at the same size.
class SWEBSecurityTest : public ::testing::Test {
protected:
    void SetUp() override { RegistrarEnlacesServiciosWeb(); }
    QString written(TRemotable& o, const QString& name)
    {
        soap::TSoapConverter conv;
        return soap::CanonicalXml(conv.ObjectToXml(&o, name, secext));
    }
};

// Builds the whole tree on the heap and hands each part to its parent. Callers keep just the
// returned Security in a unique_ptr and never touch the parts' lifetime.
Security* token(const QString& id)
{
    auto* sec = new Security;
    auto* t = new UsernameToken;
    auto* user = new Username;
    user->SetText(S("operador"));
    t->SetUsername(user);
    auto* password = new Password;
    password->SetText(S("s3cr3t"));
    password->SetType_(S("PasswordText"));
    t->SetPassword(password);
    auto* nonce = new Nonce;
    nonce->SetText(S("bm9uY2U="));
    t->SetNonce(nonce);
    auto* created = new Created;
    created->XSToNative(S("2025-03-01T10:00:00Z"));
    t->SetCreated(created);
    // The identifier is a plain field set directly, not through a setter like the other parts. An
    // empty string stands for a token without one.
    t->FId = id;
    sec->SetUsernameToken(t);
    return sec;
}

TEST_F(SWEBSecurityTest, TheTokenWritesItsIdentifierInTheUtilityNamespaceOnlyWhenItHasOne)
{
    std::unique_ptr<Security> with(token(S("abc")));
    EXPECT_EQ(written(*with, S("Security")), soap::CanonicalXml(bindingtest::Fixture(S("SWEBSecurity-Security.xml"))));
    // Being a TSOAPHeader is what allows the object to go into the header list of a request.
    EXPECT_TRUE(with->ClassType().InheritsFrom(TSOAPHeader::StaticType()));

    std::unique_ptr<Security> without(token(QString()));
    const QString plain = written(*without, S("Security"));
    EXPECT_FALSE(plain.contains(S("}Id="))) << qPrintable(plain);
    // Taking the attribute, with its leading space, out of the first text must give exactly the
    // second. That proves the identifier is the only thing that differs between the two.
    EXPECT_EQ(plain, written(*with, S("Security")).remove(QStringLiteral(" {%1}Id=\"abc\"").arg(utility)));
}

TEST_F(SWEBSecurityTest, ReadingATokenFillsOnlyItsPublishedMembers)
{
    soap::TSoapConverter conv;
    std::unique_ptr<TRemotable> back(
        conv.XmlToObject(bindingtest::Fixture(S("SWEBSecurity-Security.xml")), Security::StaticType()));
    auto* sec = dynamic_cast<Security*>(back.get());
    ASSERT_TRUE(sec && sec->UsernameToken());
    const UsernameToken* t = sec->UsernameToken();
    // The fixture does contain an identifier, as the test above finds it equal to the token
    // written with "abc". The field still stays empty, because reading fills published members and
    // this is not one of them.
    EXPECT_TRUE(t->FId.isEmpty());
    EXPECT_EQ(t->Username()->Text(), S("operador"));
    EXPECT_EQ(t->Password()->Type_(), S("PasswordText"));
    EXPECT_FALSE(t->Password()->Id_Specified());
    EXPECT_EQ(t->Nonce()->Text(), S("bm9uY2U="));
    ASSERT_TRUE(t->Created());
    // The hour comes back as written in the fixture, 10:00, and is not moved to the local time
    // zone.
    EXPECT_EQ(t->Created()->Time(), QTime(10, 0));
}

TEST_F(SWEBSecurityTest, ATimestampCarriesItsTimesAndQualifiedIdentifier)
{
    Timestamp stamp;
    auto* created = new Created;
    created->XSToNative(S("2025-03-01T10:00:00Z"));
    stamp.SetCreated(created);
    auto* expires = new Expires;
    expires->XSToNative(S("2025-03-01T10:05:00Z"));
    stamp.SetExpires(expires);
    stamp.SetId(S("TS-1"));
    soap::TSoapConverter conv;
    // All the %1 markers are filled by the single arg call, so the element, its attribute and both
    // children are expected in the same namespace.
    EXPECT_EQ(soap::CanonicalXml(conv.ObjectToXml(&stamp, S("Timestamp"), utility)),
              QStringLiteral("<{%1}Timestamp {%1}Id=\"TS-1\"><{%1}Created>2025-03-01T10:00:00Z</{%1}Created>"
                             "<{%1}Expires>2025-03-01T10:05:00Z</{%1}Expires></{%1}Timestamp>")
                  .arg(utility));
    // The enumeration value is looked up by its ordinal, and its external text includes the "wsu:"
    // prefix. Reordering the enumerators or losing the registered name would show up here.
    EXPECT_EQ(RemTypeRegistry().EnumValueName(TypeInfo_tTimestampFault(), 0), S("wsu:MessageExpired"));
}

}  // namespace
