/*
 * Describes hand-written message classes, arrays, an enumeration and three interfaces to the SOAP
 * run time, and registers them for the tests. A StaticType or TypeInfo function builds its
 * description once in a local static and returns the same object afterwards, so its address can
 * identify the type. registerTypes and registerInterfaces then attach XML names, namespaces and
 * options to those descriptions in registries owned by the caller. TItem also keeps a live count
 * and a destruction list, through which the tests observe ownership.
 */
#include "tests/platform/soap/SoapTestTypes.h"

namespace soaptest {

// Returned by reference so that a test can reset it. The local static is set up on first use,
// which avoids depending on the initialisation order between source files.
int& liveObjects()
{
    static int n = 0;
    return n;
}

QStringList& destroyed()
{
    static QStringList list;
    return list;
}

const soap::TTypeInfo& TypeInfo_TWeightUnit()
{
    // The position of a name is its ordinal and must match the order in TWeightUnit: KG is 0, _2KG
    // is 1 and EXPORT_ is 2.
    static const auto t = soap::EnumTypeInfo(QStringLiteral("TWeightUnit"), QStringLiteral("SoapTest"),
                                             {QStringLiteral("KG"), QStringLiteral("_2KG"), QStringLiteral("EXPORT_")});
    return t;
}

const soap::TTypeInfo& TypeInfo_ArrayOfItem()
{
    // The element type is passed as a function and not as its result, so this line does not itself
    // build TItem's description.
    static const auto t = soap::ArrayTypeInfo(soap::TTypeKind::ObjectArray, QStringLiteral("ArrayOfItem"),
                                              QStringLiteral("SoapTest"), &TItem::StaticType);
    return t;
}

const soap::TTypeInfo& TypeInfo_ArrayOfString()
{
    static const auto t = soap::ArrayTypeInfo(soap::TTypeKind::StringArray, QStringLiteral("ArrayOfString"),
                                              QStringLiteral("SoapTest"), &soap::TypeInfo_String);
    return t;
}

TItem::TItem(const QString& code)
{
    ++liveObjects();
    // A null code, the default argument, leaves Code unset, while an empty but non-null string
    // marks it as specified.
    if (!code.isNull())
        SetCode(code);
}

TItem::~TItem()
{
    --liveObjects();
    // FCode can still be read here because members are destroyed after the destructor body. An
    // item without a code adds an empty entry.
    destroyed().append(FCode);
}

const soap::TTypeInfo& TItem::StaticType()
{
    static const auto t = soap::ClassTypeInfo<TItem, TRemotable>(
        "TItem", "SoapTest",
        {soap::OptionalMember<&TItem::FCode, &TItem::SetCode, &TItem::Code_Specified>("Code", &soap::TypeInfo_String,
                                                                                      IS_OPTN)});
    return t;
}

// A string type with a name of its own, so that registerTypes can place it in kSecNs apart from
// the ordinary string type.
const soap::TTypeInfo& TypeInfo_Id()
{
    static const auto t = soap::SimpleTypeInfo(soap::TTypeKind::String, QStringLiteral("Id"), QStringLiteral("SoapTest"));
    return t;
}

const soap::TTypeInfo& TTagged::StaticType()
{
    // Text is the element's content and Id a qualified attribute, so neither is described as a
    // child element.
    static const auto t = soap::ClassTypeInfo<TTagged, TRemotable>(
        "TTagged", "SoapTest",
        {soap::RequiredMember<&TTagged::Text>("Text", &soap::TypeInfo_WideString, IS_TEXT),
         soap::OptionalMember<&TTagged::FId, &TTagged::SetId, &TTagged::Id_Specified>(
             "Id", &TypeInfo_Id, IS_OPTN | IS_ATTR | IS_QUAL)});
    return t;
}

// The pointer members and the items in the arrays belong to the message. They are found through
// the type description, so an owning member left out of it would leak. The call has to be made
// here, while this class's fields still exist.
TAllKinds::~TAllKinds()
{
    soap::FreeOwnedMembers(this, StaticType());
}

// A free function named as a friend in the class, which lets it take pointers to the private
// fields. TAllKinds::StaticType forwards to it.
const soap::TTypeInfo& allKindsType()
{
    using C = TAllKinds;
    // An optional member is described by its field, its setter and its flag query, a required one
    // by its field alone. Items and Line have the same array type and differ in IS_UNBD. Count
    // stands before Ratio, the order in which a new message is expected to write them.
    static const auto t = soap::ClassTypeInfo<C, TRemotable>(
        "TAllKinds", "SoapTest",
        {
            soap::OptionalMember<&C::FText, &C::SetText, &C::Text_Specified>("Text", &soap::TypeInfo_String, IS_OPTN),
            soap::OptionalMember<&C::FBig, &C::SetBig, &C::Big_Specified>("Big", &soap::TypeInfo_Int64, IS_OPTN),
            soap::OptionalMember<&C::FFlag, &C::SetFlag, &C::Flag_Specified>("Flag", &soap::TypeInfo_Boolean, IS_OPTN),
            soap::OptionalMember<&C::FUnit, &C::SetUnit, &C::Unit_Specified>("Unit", &TypeInfo_TWeightUnit, IS_OPTN),
            soap::OptionalMember<&C::FStamp, &C::SetStamp, &C::Stamp_Specified>("Stamp", &TXSDateTime::StaticType,
                                                                                IS_OPTN),
            soap::OptionalMember<&C::FDay, &C::SetDay, &C::Day_Specified>("Day", &TXSDate::StaticType, IS_OPTN),
            soap::OptionalMember<&C::FAmount, &C::SetAmount, &C::Amount_Specified>("Amount", &TXSDecimal::StaticType,
                                                                                   IS_OPTN),
            soap::OptionalMember<&C::FBlob, &C::SetBlob, &C::Blob_Specified>("Blob", &soap::TypeInfo_TByteDynArray,
                                                                             IS_OPTN),
            soap::OptionalMember<&C::Fcode, &C::Setcode, &C::code_Specified>("code", &soap::TypeInfo_String,
                                                                             IS_OPTN | IS_ATTR),
            soap::OptionalMember<&C::FNote, &C::SetNote, &C::Note_Specified>("Note", &soap::TypeInfo_String,
                                                                             IS_OPTN | IS_UNQL),
            soap::OptionalMember<&C::FItems, &C::SetItems, &C::Items_Specified>("Items", &TypeInfo_ArrayOfItem,
                                                                                IS_OPTN),
            soap::OptionalMember<&C::FNames, &C::SetNames, &C::Names_Specified>("Names", &TypeInfo_ArrayOfString,
                                                                                IS_OPTN | IS_NLBL),
            soap::OptionalMember<&C::FLine, &C::SetLine, &C::Line_Specified>("Line", &TypeInfo_ArrayOfItem,
                                                                             IS_OPTN | IS_UNBD),
            soap::OptionalMember<&C::FChild, &C::SetChild, &C::Child_Specified>("Child", &TItem::StaticType, IS_OPTN),
            soap::OptionalMember<&C::FTag, &C::SetTag, &C::Tag_Specified>("Tag", &TTagged::StaticType, IS_OPTN),
            soap::RequiredMember<&C::Count>("Count", &soap::TypeInfo_Integer),
            soap::RequiredMember<&C::Ratio>("Ratio", &soap::TypeInfo_Double, IS_NLBL),
        });
    return t;
}

const soap::TTypeInfo& TAllKinds::StaticType()
{
    return allKindsType();
}

// Frees the request held at the end; one replaced earlier through Setrequest is no longer known
// here and stays with whoever created it.
TWrapper::~TWrapper()
{
    soap::FreeOwnedMembers(this, StaticType());
}

const soap::TTypeInfo& TWrapper::StaticType()
{
    static const auto t = soap::ClassTypeInfo<TWrapper, TRemotable>(
        "TWrapper", "SoapTest",
        {soap::OptionalMember<&TWrapper::Frequest, &TWrapper::Setrequest, &TWrapper::request_Specified>(
            "request", &TItem::StaticType, IS_OPTN)});
    return t;
}

const soap::TTypeInfo& TTokenHeader::StaticType()
{
    static const auto t = soap::ClassTypeInfo<TTokenHeader, TSOAPHeader>(
        "TTokenHeader", "SoapTest", {soap::RequiredMember<&TTokenHeader::Value>("Value", &soap::TypeInfo_String)});
    return t;
}

const soap::TTypeInfo& TSignedHeader::StaticType()
{
    static const auto t = soap::ClassTypeInfo<TSignedHeader, TSOAPHeader>(
        "TSignedHeader", "SoapTest", {soap::RequiredMember<&TSignedHeader::User>("User", &soap::TypeInfo_String)});
    return t;
}

// The base class writes the element from the type description, which knows User but not FId, so
// the identifier is added afterwards as an attribute in kSecNs. The base may return null, and that
// result is passed on unchanged. An empty FId adds neither the namespace declaration nor the
// attribute.
soap::TXmlNode* TSignedHeader::ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter,
                                            const QString& name, const QString& uri)
{
    soap::TXmlNode* node = TSOAPHeader::ObjectToSOAP(parent, converter, name, uri);
    if (node && !FId.isEmpty()) {
        node->DeclareNamespace(QStringLiteral("wsu"), kSecNs);
        node->SetAttr(kSecNs, QStringLiteral("Id"), FId);
    }
    return node;
}

// A type must be registered before its external names or serialization options, because the
// registry drops details for a type it does not know. Keep each RegisterXSClass or RegisterXSInfo
// call above the calls that refine it.
void registerTypes(TRemotableTypeRegistry& types)
{
    types.RegisterXSClass(TItem::StaticType(), kItemsNs, QStringLiteral("TItem"), QStringLiteral("Item"));
    types.RegisterXSInfo(TypeInfo_ArrayOfItem(), kItemsNs, QStringLiteral("ArrayOfItem"));
    types.RegisterXSInfo(TypeInfo_ArrayOfString(), kItemsNs, QStringLiteral("ArrayOfString"));
    types.RegisterXSInfo(TypeInfo_TWeightUnit(), kNs, QStringLiteral("TWeightUnit"));
    // A C++ identifier cannot begin with a digit, so the enumerator carries an underscore that the
    // XML text must not have.
    types.RegisterExternalPropName(TypeInfo_TWeightUnit(), QStringLiteral("_2KG"), QStringLiteral("2KG"));
    types.RegisterExternalPropName(TypeInfo_TWeightUnit(), QStringLiteral("EXPORT_"), QStringLiteral("EXPORT"));
    types.RegisterXSInfo(TypeInfo_Id(), kSecNs, QStringLiteral("Id"));
    types.RegisterXSClass(TTagged::StaticType(), kSecNs, QStringLiteral("TTagged"), QStringLiteral("Tagged"));
    types.RegisterXSClass(TAllKinds::StaticType(), kNs, QStringLiteral("TAllKinds"), QStringLiteral("AllKinds"));
    types.RegisterExternalPropName(TAllKinds::StaticType(), QStringLiteral("Items"),
                                   QStringLiteral("[ArrayItemName=\"Item\"]"));
    // One text sets two names: the member Names appears as Name, and its items as string.
    types.RegisterExternalPropName(TAllKinds::StaticType(), QStringLiteral("Names"),
                                   QStringLiteral("[ArrayItemName=\"string\", ExtName=\"Name\"]"));
    types.RegisterXSClass(TWrapper::StaticType(), kNs, QStringLiteral("TWrapper"));
    // The constructor of TWrapper sets the same option on the object. This entry lets the registry
    // answer for the type when there is no object at hand.
    types.RegisterSerializeOptions(TWrapper::StaticType(), {xoLiteralParam});
    types.RegisterXSClass(TTokenHeader::StaticType(), kNs, QStringLiteral("TTokenHeader"));
    types.RegisterSerializeOptions(TTokenHeader::StaticType(), {xoSimpleTypeWrapper});
    types.RegisterXSClass(TSignedHeader::StaticType(), kSecNs, QStringLiteral("TSignedHeader"),
                          QStringLiteral("Signed"));
}

const soap::TIntfMetaData& literalIntf()
{
    // A method is given by name, index, parameters and return type, with the index equal to its
    // position. Echo uses TAllKinds in both directions, which lets the reader tests use a written
    // request as an answer.
    static const soap::TIntfMetaData m{
        QStringLiteral("ILiteral"),
        QStringLiteral("SoapTest"),
        QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}")),
        {{QStringLiteral("Echo"), 0, {{QStringLiteral("parameters"), &TAllKinds::StaticType}}, &TAllKinds::StaticType},
         {QStringLiteral("Wrap"), 1, {{QStringLiteral("parameters"), &TWrapper::StaticType}}, &TWrapper::StaticType}}};
    return m;
}

const soap::TIntfMetaData& documentIntf()
{
    // The operations cover several simple parameters with an array result, a single string each
    // way, and XML data beside a variant and a small integer.
    static const soap::TIntfMetaData m{
        QStringLiteral("IDocument"),
        QStringLiteral("SoapTest"),
        QUuid(QStringLiteral("{21111111-2222-3333-4444-555555555555}")),
        {{QStringLiteral("getList"),
          0,
          {{QStringLiteral("String_1"), &soap::TypeInfo_String},
           {QStringLiteral("Integer_2"), &soap::TypeInfo_Integer},
           {QStringLiteral("arrayOfString_3"), &TypeInfo_ArrayOfString}},
          &TypeInfo_ArrayOfString},
         {QStringLiteral("getCode"), 1, {{QStringLiteral("in0"), &soap::TypeInfo_String}}, &soap::TypeInfo_String},
         {QStringLiteral("Graba"),
          2,
          {{QStringLiteral("docIn"), &TXMLData::StaticType}, {QStringLiteral("any"), &soap::TypeInfo_Variant},
           {QStringLiteral("codPais"), &soap::TypeInfo_SmallInt}},
          &TXMLData::StaticType}}};
    return m;
}

const soap::TIntfMetaData& rpcIntf()
{
    static const soap::TIntfMetaData m{
        QStringLiteral("IRpc"),
        QStringLiteral("SoapTest"),
        QUuid(QStringLiteral("{31111111-2222-3333-4444-555555555555}")),
        {{QStringLiteral("Lookup"),
          0,
          {{QStringLiteral("code"), &soap::TypeInfo_String}, {QStringLiteral("names"), &TypeInfo_ArrayOfString}},
          &TItem::StaticType}}};
    return m;
}

// RegisterInterface comes first for an interface, since actions, options and other details for an
// unknown one are dropped. The three interfaces end up with different option sets: document and
// literal, document alone, and none.
void registerInterfaces(TInvokableClassRegistry& inv)
{
    inv.RegisterInterface(literalIntf(), kNs, QStringLiteral("utf-8"));
    // The placeholder is replaced by the method name, so Echo gets the action
    // urn:voskelt-test:messages/Echo.
    inv.RegisterDefaultSOAPAction(literalIntf(), kNs + QStringLiteral("/%operationName%"));
    inv.RegisterInvokeOptions(literalIntf(), ioDocument);
    inv.RegisterInvokeOptions(literalIntf(), ioLiteral);
    inv.RegisterHeaderClass(literalIntf(), TTokenHeader::StaticType(), QStringLiteral("Token"), kNs);

    inv.RegisterInterface(documentIntf(), kNs, QStringLiteral("UTF-8"));
    inv.RegisterDefaultSOAPAction(documentIntf(), QString());
    inv.RegisterInvokeOptions(documentIntf(), ioDocument);
    // The result is named return here, and the parameter entry under that same name further down
    // gives its item name. The two must agree.
    inv.RegisterMethodInfo(documentIntf(), QStringLiteral("getList"), QString(),
                           QStringLiteral("[ReturnName=\"return\"]"), IS_OPTN | IS_UNBD | IS_UNQL);
    inv.RegisterParamInfo(documentIntf(), QStringLiteral("getList"), QStringLiteral("String_1"), QString(), QString(),
                          IS_UNQL);
    inv.RegisterParamInfo(documentIntf(), QStringLiteral("getList"), QStringLiteral("Integer_2"), QString(), QString(),
                          IS_UNQL);
    inv.RegisterParamInfo(documentIntf(), QStringLiteral("getList"), QStringLiteral("arrayOfString_3"), QString(),
                          QStringLiteral("[ArrayItemName=\"return\"]"), IS_UNBD | IS_UNQL);
    inv.RegisterParamInfo(documentIntf(), QStringLiteral("getList"), QStringLiteral("return"), QString(),
                          QStringLiteral("[ArrayItemName=\"return\"]"), IS_UNBD | IS_UNQL);
    inv.RegisterMethodInfo(documentIntf(), QStringLiteral("getCode"), QString(), QStringLiteral("[ReturnName=\"out\"]"),
                           IS_NLBL);
    inv.RegisterParamInfo(documentIntf(), QStringLiteral("getCode"), QStringLiteral("in0"), QString(), QString(), IS_NLBL);
    // The entry is kept under out_ but its external name is out, matching the ReturnName given for
    // getCode above.
    inv.RegisterParamInfo(documentIntf(), QStringLiteral("getCode"), QStringLiteral("out_"), QStringLiteral("out"),
                          QString(), IS_NLBL);

    inv.RegisterMethodInfo(documentIntf(), QStringLiteral("Graba"), QString(),
                           QStringLiteral("[ReturnName=\"GrabaResult\"]"), IS_OPTN);

    // No action rule is registered, so Lookup falls back to namespace and method name:
    // urn:voskelt-test:messages#Lookup.
    inv.RegisterInterface(rpcIntf(), kNs, QStringLiteral("utf-8"));
}

}  // namespace soaptest
