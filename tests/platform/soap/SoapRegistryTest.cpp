// The invoke and type registries: defaults, duplicates, order rules and the
// SOAPAction of an operation.
#include "tests/platform/soap/SoapTestTypes.h"

#include <gtest/gtest.h>

using namespace soaptest;

namespace {

// Checks the two registries that drive the conversion: one maps interfaces to namespaces, options,
// headers and SOAPActions, the other maps types to XML names. The action cases run against an
// interface of nine operations whose method index equals its place in the name list, which is what
// ties a method to its entry in a registered action list. The remaining tests use fresh registries
// and show the shared order rule: an interface or class must be registered before details are
// attached to it, and a repeated registration keeps the first.
const soap::TIntfMetaData& nineOps()
{
    static const soap::TIntfMetaData m = [] {
        soap::TIntfMetaData d;
        d.Name = QStringLiteral("INine");
        d.UnitName = QStringLiteral("SoapTest");
        const QStringList names{"TransmitirEnvio", "TransmitirEnvioEC", "TransmEnvio",
                                "TransmEnvioEC", "EtiquetaEnvio", "TransmEnvioInternacional",
                                "EtiquetaEnvioInternacional", "CancelarEnvio", "PointsDB"};
        for (int i = 0; i < names.size(); ++i)
            d.Methods.append({names[i], i, {}, nullptr});
        return d;
    }();
    return m;
}

// With the rule "none", only the interface is registered, so the expected text is the fallback
// built from namespace and method name.
struct ActionCase {
    const char* rule;  // "all", "default" or "none"
    QString text;
    QString method;
    int index;
    QString expected;
};
std::ostream& operator<<(std::ostream& os, const ActionCase& c)
{
    return os << c.rule << " " << qPrintable(c.method) << "@" << c.index;
}

class SoapActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(SoapActionTest, FollowsTheRegisteredRule)
{
    const ActionCase& c = GetParam();
    TInvokableClassRegistry inv;
    inv.RegisterInterface(nineOps(), QStringLiteral("urn:ns"), QStringLiteral("utf-8"));
    // Compares the contents; == on two const char pointers would compare addresses.
    if (QLatin1String(c.rule) == QLatin1String("all"))
        inv.RegisterAllSOAPActions(nineOps(), c.text);
    else if (QLatin1String(c.rule) == QLatin1String("default"))
        inv.RegisterDefaultSOAPAction(nineOps(), c.text);
    EXPECT_EQ(inv.GetActionURIOfIndex(nineOps(), c.method, c.index), c.expected);
}

// The list starts with a separator, so entry 0 is the text after the first bar. Entry 4 is
// GetEtiquetaEnvio although the method is called EtiquetaEnvio: the index picks the action, not
// the name.
const QString kList = QStringLiteral(
    "|urn:ns/TransmitirEnvio|urn:ns/TransmitirEnvioEC|urn:ns/TransmEnvio|urn:ns/TransmEnvioEC|urn:ns/GetEtiquetaEnvio"
    "|urn:ns/TransmEnvioInternacional|urn:ns/GetEtiquetaEnvioInternacional|urn:ns/CancelarEnvio|urn:ns/GetPointsDB");

// Index 9 lies past the nine entries and gives an empty action. In a default text only the first
// placeholder is replaced, so x_%operationName%_%operationName% with Op becomes
// x_Op_%operationName%, and a text without a placeholder is used as it stands. With no rule
// registered the result is namespace, hash sign and method: urn:ns#Op.
INSTANTIATE_TEST_SUITE_P(
    Rules, SoapActionTest,
    ::testing::Values(
        ActionCase{"all", kList, "TransmitirEnvio", 0, "urn:ns/TransmitirEnvio"},
        ActionCase{"all", kList, "EtiquetaEnvio", 4, "urn:ns/GetEtiquetaEnvio"},
        ActionCase{"all", kList, "PointsDB", 8, "urn:ns/GetPointsDB"},
        ActionCase{"all", kList, "Tenth", 9, ""},
        ActionCase{"default", "x_%operationName%_%operationName%", "Op", 3, "x_Op_%operationName%"},
        ActionCase{"default", "urn:ns/ITTService/RegistraExpedicion", "RegistraExpedicion", 0,
                   "urn:ns/ITTService/RegistraExpedicion"},
        ActionCase{"default", "", "consultaDCC", 2, ""},
        ActionCase{"none", "", "Op", 1, "urn:ns#Op"}));

TEST(SoapInvokeRegistry, DuplicatesAndUnregisteredInterfacesChangeNothing)
{
    TInvokableClassRegistry inv;
    // The interface is not known yet, so this call and the next must neither fail nor create an
    // entry.
    inv.RegisterDefaultSOAPAction(nineOps(), QStringLiteral("dropped"));
    inv.RegisterInvokeOptions(nineOps(), ioDocument);
    EXPECT_FALSE(inv.IsRegistered(nineOps()));
    inv.RegisterInterface(nineOps(), QStringLiteral("urn:first"), QStringLiteral("utf-8"));
    // A second registration of the same interface is ignored, so the namespace stays urn:first.
    inv.RegisterInterface(nineOps(), QStringLiteral("urn:second"), QStringLiteral("UTF-8"));
    inv.RegisterInvokeOptions(nineOps(), ioDocument);
    inv.RegisterInvokeOptions(nineOps(), ioLiteral);
    inv.RegisterHeaderClass(nineOps(), TTokenHeader::StaticType(), QStringLiteral("Token"), QStringLiteral("urn:h"));
    inv.RegisterHeaderClass(nineOps(), TTokenHeader::StaticType(), QStringLiteral("Token"), QStringLiteral("urn:h"));
    EXPECT_EQ(inv.Count(), 1);
    const auto e = inv.Entry(nineOps());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Namespace, QStringLiteral("urn:first"));
    // Options from separate calls add up: ioDocument is 2 and ioLiteral is 4, so the set holds 6.
    EXPECT_EQ(e->Options.bits(), 2u | 4u);
    EXPECT_EQ(e->Headers.size(), 1);
    EXPECT_EQ(e->Headers[0].DefaultMethodType, hmtAll);
    EXPECT_FALSE(e->Headers[0].Required);
}

TEST(SoapTypeRegistry, DefaultsDuplicatesAndLateNames)
{
    TRemotableTypeRegistry types;
    // A new registry already holds built-in types, so the test counts relative to them.
    const int builtins = types.Count();
    // Before the class is registered, names and options are dropped.
    types.RegisterExternalPropName(TAllKinds::StaticType(), QStringLiteral("Items"),
                                   QStringLiteral("[ArrayItemName=\"Early\"]"));
    types.RegisterSerializeOptions(TAllKinds::StaticType(), {xoLiteralParam});
    types.RegisterXSClass(TAllKinds::StaticType());
    types.RegisterXSClass(TAllKinds::StaticType());
    // Another namespace with the same type and name makes no new entry. The URI stays the default,
    // urn: followed by the unit name SoapTest.
    types.RegisterXSClass(TAllKinds::StaticType(), QStringLiteral("urn:other"), QStringLiteral("TAllKinds"));
    EXPECT_EQ(types.Count(), builtins + 1);
    auto e = types.EntryOf(TAllKinds::StaticType());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->URI, QStringLiteral("urn:SoapTest"));
    EXPECT_EQ(e->Name, QStringLiteral("TAllKinds"));
    EXPECT_TRUE(e->PropNameMap.isEmpty());
    EXPECT_TRUE(e->SerializationOpt.isEmpty());
    EXPECT_EQ(types.ExternalPropName(TAllKinds::StaticType(), QStringLiteral("Items")), QString());

    // The same type under another name is an entry of its own; lookups by
    // type find the first, lookups by name the matching one.
    types.RegisterXSInfo(soap::TypeInfo_TByteDynArray(), QStringLiteral("urn:a"), QStringLiteral("DocumentImage"));
    // TItem now claims the XML name that the byte array already has in urn:a. The lookup below
    // must still return the byte array, the earlier of the two.
    types.RegisterXSClass(TItem::StaticType(), QStringLiteral("urn:a"), QStringLiteral("TItem"),
                          QStringLiteral("DocumentImage"));
    EXPECT_EQ(types.TypeInfoToXSD(soap::TypeInfo_TByteDynArray()).second, QStringLiteral("base64Binary"));
    EXPECT_EQ(types.EntryByXML(QStringLiteral("urn:a"), QStringLiteral("DocumentImage"))->Info,
              &soap::TypeInfo_TByteDynArray());
}

TEST(SoapTypeRegistry, ExternalNamesOfClassAndAncestorsAndEnumerations)
{
    TRemotableTypeRegistry types;
    registerTypes(types);
    types.RegisterXSClass(TTokenHeader::StaticType());
    EXPECT_EQ(soap::ParseExternalName(types.ExternalPropName(TAllKinds::StaticType(), QStringLiteral("Items")))
                  .ArrayItemName,
              QStringLiteral("Item"));
    const auto both = soap::ParseExternalName(types.ExternalPropName(TAllKinds::StaticType(), QStringLiteral("Names")));
    EXPECT_EQ(both.ExtName, QStringLiteral("Name"));
    EXPECT_EQ(both.ArrayItemName, QStringLiteral("string"));
    // Ordinal 1 is _2KG in the code and was given the XML name 2KG, while KG has no external name
    // and falls back to its own. EnumOrdinal goes the other way and returns -1 for an unknown
    // text.
    EXPECT_EQ(types.EnumValueName(TypeInfo_TWeightUnit(), 1), QStringLiteral("2KG"));
    EXPECT_EQ(types.EnumValueName(TypeInfo_TWeightUnit(), 0), QStringLiteral("KG"));
    EXPECT_EQ(types.EnumOrdinal(TypeInfo_TWeightUnit(), QStringLiteral("EXPORT")), 2);
    EXPECT_EQ(types.EnumOrdinal(TypeInfo_TWeightUnit(), QStringLiteral("LB")), -1);
    EXPECT_EQ(types.SerializeOptions(TWrapper::StaticType()), TSerializationOptions({xoLiteralParam}));
    // A class registered with an XML name of its own is known by it.
    EXPECT_EQ(types.TypeInfoToXSD(TItem::StaticType()),
              (QPair<QString, QString>(kItemsNs, QStringLiteral("Item"))));
}

TEST(SoapTypeRegistry, ParsesExternalNameTexts)
{
    // A bracketed text is a list of key and quoted value pairs in either order. A text without
    // brackets is taken whole as ExtName, colon included.
    const auto a = soap::ParseExternalName(QStringLiteral("[ArrayItemName=\"base64Binary\", ExtName=\"Label\"]"));
    EXPECT_EQ(a.ArrayItemName, QStringLiteral("base64Binary"));
    EXPECT_EQ(a.ExtName, QStringLiteral("Label"));
    EXPECT_EQ(soap::ParseExternalName(QStringLiteral("wsu:MessageExpired")).ExtName, QStringLiteral("wsu:MessageExpired"));
    EXPECT_EQ(soap::ParseExternalName(QStringLiteral("[ReturnName=\"out\"]")).ReturnName, QStringLiteral("out"));
    EXPECT_EQ(soap::ParseExternalName(QStringLiteral("[Namespace=\"urn:x\"]")).Namespace, QStringLiteral("urn:x"));
}

}  // namespace
