/*
 * Turns remotable objects into SOAP XML and back, and builds and parses the envelopes around them.
 * A request goes from MakeRequest through WriteObject and WriteValue down to SimpleText; an answer
 * goes from ProcessResponse through ReadEnvelope to ReadObject, ReadValue and ReadSimple, while
 * WriteMembers and ReadMembers handle the members of one object. Both directions take wire names,
 * flags and member order from memberPlaces, so they agree on how a member is represented. The
 * converter's Version and Encoded settings steer namespaces and type marks and have to be set
 * before writing starts. Objects are read inside a TDataContext scope, and DetachAll follows only
 * once reading has succeeded.
 */
#include "platform/soap/Converter.h"

#include <cmath>
#include <limits>

namespace soap {

// The namespace doubles as the version marker: ReadEnvelope compares the root element's namespace
// with both results to find out which SOAP version an answer uses.
QString SoapEnvelopeNamespace(TSoapVersion version)
{
    return version == TSoapVersion::Soap12 ? QStringLiteral("http://www.w3.org/2003/05/soap-envelope")
                                           : QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
}

QString SoapEncodingNamespace(TSoapVersion version)
{
    return version == TSoapVersion::Soap12 ? QStringLiteral("http://www.w3.org/2003/05/soap-encoding")
                                           : QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
}

QString XsiNamespace()
{
    return QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
}

namespace {

// Being noreturn, it may end a switch case or a value-returning branch with no return statement
// after it.
[[noreturn]] void convertError(const QString& message)
{
    throw ESOAPDomConvertError(message);
}

// Callers pass the text as it was received, not the trimmed copy they parsed, so the message shows
// stray blanks too.
[[noreturn]] void badSimpleValue(const QString& text, const TTypeInfo& type)
{
    throw ESOAPDomConvertError(QStringLiteral("\"%1\" is not a valid %2 value").arg(text, type.Name));
}

// XML Schema allows two spellings of a true boolean, "true" and "1", and both count here. A
// missing attribute or another value means the element has content to read.
bool isNil(const TXmlNode& node)
{
    const TXmlAttr* a = node.FindAttr(XsiNamespace(), QStringLiteral("nil"));
    return a && (a->Value.trimmed() == QLatin1String("true") || a->Value.trimmed() == QLatin1String("1"));
}

// The classes of an object from the root ancestor down to its own class.
QList<const TTypeInfo*> classChain(const TTypeInfo& cls)
{
    QList<const TTypeInfo*> chain;
    // Parent is a function that is null at the root, hence the test before the call. Prepending
    // reverses the walk: for C derived from B derived from A, the visits C, B, A leave the list A,
    // B, C.
    for (const TTypeInfo* t = &cls; t; t = t->Parent ? &t->Parent() : nullptr)
        chain.prepend(t);
    return chain;
}

// A member of an object's class with its name on the wire.
struct TMemberPlace {
    // May be an ancestor of the object's own class; WriteMembers takes the namespace of the member
    // from it.
    const TTypeInfo* Declaring;
    const TMemberInfo* Member;
    int Flags;
    // Kept beside XmlName because it also carries the item name that an array with a holder
    // element needs.
    TExternalNameAttrs Ext;
    // The registered external name, or the member's own name where none is registered.
    QString XmlName;
};

// The members of an object's class, ancestors' first; `textWrapper` tells
// whether the one member is the element's text.
QList<TMemberPlace> memberPlaces(const TRemotableTypeRegistry& types, const TRemotable& obj, bool& textWrapper)
{
    const TTypeInfo& actual = obj.ClassType();
    QList<TMemberPlace> places;
    for (const TTypeInfo* cls : classChain(actual))
        for (const TMemberInfo& m : cls->Members) {
            // The name is looked up under the object's actual class even for inherited members, so
            // it is the registration seen from the derived class that counts.
            const auto ext = ParseExternalName(types.ExternalPropName(actual, m.Name));
            places.append({cls, &m, m.Flags(), ext, ext.ExtName.isEmpty() ? m.Name : ext.ExtName});
        }
    // The object's own options and those registered for its class are united, so either source can
    // switch the text wrapper on.
    const TSerializationOptions opts = obj.SerializationOptions() | types.SerializeOptions(actual);
    // Inherited members count towards the size: one inherited and one own member make two, and the
    // option then has no effect.
    textWrapper = opts.contains(xoSimpleTypeWrapper) && places.size() == 1;
    return places;
}

// These are the kinds that ReadMembers may find spread over repeated sibling elements instead of
// inside one holder.
bool isArrayKind(TTypeKind k)
{
    return k == TTypeKind::ObjectArray || k == TTypeKind::StringArray || k == TTypeKind::ByteArrayArray;
}

// Stands in for nil elements, optional results that are absent and arguments that were not passed.
// The alternative held by the TValue has to fit the kind, since SimpleText and WriteValue ask for
// one particular alternative per kind.
TValue zeroOf(const TTypeInfo& type)
{
    switch (type.Kind) {
    case TTypeKind::String:
    case TTypeKind::WideString:
        return QString();
    case TTypeKind::Integer:
    case TTypeKind::SmallInt:
    case TTypeKind::Int64:
    case TTypeKind::Enumeration:
        // Integers of different widths and enumerations share the qint64 alternative; the explicit
        // type keeps a plain int from being used.
        return qint64(0);
    case TTypeKind::Boolean:
        return false;
    case TTypeKind::Double:
        return 0.0;
    case TTypeKind::Class:
        // The cast selects the TRemotable* alternative, which WriteValue looks for before it calls
        // WriteObject.
        return static_cast<TRemotable*>(nullptr);
    case TTypeKind::ObjectArray:
        return TObjArrayBase();
    case TTypeKind::StringArray:
        return QStringList();
    case TTypeKind::ByteArray:
        return QByteArray();
    case TTypeKind::ByteArrayArray:
        return QList<QByteArray>();
    case TTypeKind::Variant:
        return QVariant();
    }
    return {};
}

QString doubleText(double d)
{
    // NaN and the infinities need their XML Schema spelling. QString::number would give "nan" and
    // "inf", which ReadSimple rejects.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The shortest form that reads back as the same double: 0.1 becomes "0.1", not a run of
    // seventeen digits.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

TSoapConverter::TSoapConverter(const TRemotableTypeRegistry& types) : m_types(types) {}

// A registered class uses its own URI; the fallback serves classes without an entry, and calls can
// be nested to form a chain of fallbacks, as WriteMembers does.
QString TSoapConverter::uriOfClass(const TTypeInfo& cls, const QString& fallback) const
{
    if (auto e = m_types.EntryOf(cls))
        return e->URI;
    return fallback;
}

// An explicit item name wins, then encoded mode settles on "item", and otherwise the element type
// gives the name. A literal string array without a registered item name thus gets "string"
// elements.
QString TSoapConverter::itemNameOf(const TTypeInfo& arrayType, const QString& itemName) const
{
    if (!itemName.isEmpty())
        return itemName;
    if (Encoded)
        return QStringLiteral("item");
    switch (arrayType.Kind) {
    case TTypeKind::StringArray:
        return QStringLiteral("string");
    case TTypeKind::ByteArrayArray:
        return QStringLiteral("base64Binary");
    default:
        return arrayType.Element ? m_types.TypeInfoToXSD(arrayType.Element()).second : QStringLiteral("item");
    }
}

void TSoapConverter::setXsiType(TXmlNode& node, const TTypeInfo& type)
{
    const auto xsd = m_types.TypeInfoToXSD(type);
    // The value is a qualified name, so namespace and local name are handed over separately
    // instead of being joined as text here.
    node.SetQNameAttr(XsiNamespace(), QStringLiteral("type"), xsd.first, xsd.second);
}

// --- writing -------------------------------------------------------------------

TXmlNode* TSoapConverter::WriteObject(TXmlNode& parent, TRemotable* obj, const TTypeInfo& declared,
                                      const QString& name, const QString& uri, int flags)
{
    // A null object leaves either nothing or a nil element, depending on IS_NLBL. Without the flag
    // the result is null, so a caller that goes on to use the node has to test it, as writeHeader
    // does.
    if (!obj) {
        if (!(flags & IS_NLBL))
            return nullptr;
        TXmlNode& node = parent.AddElement(uri, name);
        node.SetAttr(XsiNamespace(), QStringLiteral("nil"), QStringLiteral("true"));
        return &node;
    }
    const TTypeInfo& actual = obj->ClassType();
    TXmlNode* node = nullptr;
    // Scalar classes are a single text made by NativeToXS. Other objects write themselves through
    // ObjectToSOAP, which receives this converter for nested values and may return null.
    if (actual.IsScalarClass()) {
        node = &parent.AddElement(uri, name);
        node->AddText(static_cast<TRemotableXS*>(obj)->NativeToXS());
    } else {
        node = obj->ObjectToSOAP(parent, *this, name, uri);
    }
    if (!node)
        return nullptr;
    // Encoded mode marks the type in each case. Literal mode does so only when the object's class
    // differs from the declared one, because ReadObject needs the mark to create the derived
    // class. The schema names are compared as well, since a mark equal to the declared name would
    // tell the reader nothing.
    bool typed = Encoded;
    if (!typed && &actual != &declared) {
        const auto a = m_types.TypeInfoToXSD(actual);
        const auto d = m_types.TypeInfoToXSD(declared);
        typed = a != d;
    }
    if (typed)
        setXsiType(*node, actual);
    return node;
}

// Adds the stored members of obj to node, ancestors' members first. Flags send a member one of
// three ways: IS_ATTR makes an attribute, IS_TEXT or a text wrapper makes the node's own text, and
// the rest become child elements through WriteValue.
void TSoapConverter::WriteMembers(const TRemotable& obj, TXmlNode& node)
{
    const TTypeInfo& actual = obj.ClassType();
    // Filled in by memberPlaces, which runs once as the loop's range before the first pass, so the
    // flag is settled when the body tests it.
    bool textWrapper = false;
    for (const TMemberPlace& place : memberPlaces(m_types, obj, textWrapper)) {
        const TMemberInfo& m = *place.Member;
        const TTypeInfo* cls = place.Declaring;
        // A member that is not stored leaves no trace in the XML; on reading, an absent element is
        // accepted only where the member is optional.
        if (!m.IsStored(&obj))
            continue;
        const int flags = place.Flags;
        const auto& ext = place.Ext;
        const QString& xmlName = place.XmlName;
        const TTypeInfo& type = m.Type();
        const TValue value = m.Get(&obj);
        if (flags & IS_ATTR) {
            // A null object as an attribute is left out altogether, because nil can be expressed
            // on elements but not on attributes. For a Class member Get has to deliver the
            // TRemotable* alternative, or std::get throws.
            if (type.Kind == TTypeKind::Class && !std::get<TRemotable*>(value))
                continue;
            // Stays empty without IS_QUAL, which writes the attribute in no namespace.
            QString attrUri;
            if (flags & IS_QUAL) {
                // In the namespace of the attribute's own type where one is registered.
                const auto e = m_types.EntryOf(type);
                attrUri = e && e->URI != TRemotableTypeRegistry::XMLSchemaNamespace() ? e->URI
                                                                                    : uriOfClass(*cls, node.Uri);
            }
            node.SetAttr(attrUri, xmlName, SimpleText(type, value));
            continue;
        }
        if ((flags & IS_TEXT) || textWrapper) {
            node.AddText(SimpleText(type, value));
            continue;
        }
        // The namespace is sought in the class that declares the member, then in the object's own
        // class, then in the parent node. A member inherited from a base registered under "urn:a"
        // stays in "urn:a" even when the object's class is registered under "urn:b".
        QString childUri = (flags & IS_UNQL) || Encoded ? QString() : uriOfClass(*cls, uriOfClass(actual, node.Uri));
        // A reference to a global element lives in the namespace of that element's type.
        if ((flags & IS_REF) && !Encoded)
            if (const auto e = m_types.EntryOf(type); e && e->URI != TRemotableTypeRegistry::XMLSchemaNamespace())
                childUri = e->URI;
        WriteValue(node, xmlName, childUri, type, value, flags, ext.ArrayItemName);
    }
}

// Writes one value below parent in the form its declared kind calls for. Objects go to
// WriteObject, arrays become repeated elements with or without a holder, and simple kinds become
// one element holding the text from SimpleText.
void TSoapConverter::WriteValue(TXmlNode& parent, const QString& name, const QString& uri, const TTypeInfo& type,
                                const TValue& value, int flags, const QString& itemName)
{
    switch (type.Kind) {
    case TTypeKind::Class: {
        TRemotable* const* obj = std::get_if<TRemotable*>(&value);
        WriteObject(parent, obj ? *obj : nullptr, type, name, uri, flags);
        return;
    }
    case TTypeKind::ObjectArray:
    case TTypeKind::StringArray:
    case TTypeKind::ByteArrayArray: {
        // With IS_UNBD the items sit directly under the parent and carry the member's name: three
        // items of "row" give three "row" siblings. Without it there is one "row" holder with
        // three item elements inside. An empty inlined array therefore writes nothing, whereas an
        // empty array with a holder still writes the holder.
        const bool inlined = flags & IS_UNBD;
        TXmlNode* holder = &parent;
        QString itemElem = name;
        QString itemUri = uri;
        // Needed before the items are written, because the holder's arrayType attribute states the
        // length.
        int count = 0;
        if (const auto* a = std::get_if<TObjArrayBase>(&value))
            count = a->Length();
        else if (const auto* s = std::get_if<QStringList>(&value))
            count = int(s->size());
        else if (const auto* b = std::get_if<QList<QByteArray>>(&value))
            count = int(b->size());
        if (!inlined) {
            holder = &parent.AddElement(uri, name);
            itemElem = itemNameOf(type, itemName);
            if (Encoded) {
                holder->SetQNameAttr(XsiNamespace(), QStringLiteral("type"), SoapEncodingNamespace(Version),
                                     QStringLiteral("Array"));
                const TTypeInfo* elem = type.Kind == TTypeKind::ObjectArray && type.Element ? &type.Element()
                                        : type.Kind == TTypeKind::StringArray ? &TypeInfo_String()
                                                                               : &TypeInfo_TByteDynArray();
                const auto xsd = m_types.TypeInfoToXSD(*elem);
                // The length is appended to the local name of the element type, so an array of
                // three strings ends in "[3]".
                holder->SetQNameAttr(SoapEncodingNamespace(Version), QStringLiteral("arrayType"), xsd.first,
                                     xsd.second + QStringLiteral("[%1]").arg(count));
                // Encoded items are written in no namespace, like the encoded members in
                // WriteMembers.
                itemUri.clear();
            } else if (!(flags & IS_UNQL)) {
                const auto e = m_types.EntryOf(type);
                // Literal items take the namespace of the array type if it is registered,
                // otherwise the one of the holder.
                itemUri = e ? e->URI : uri;
            } else {
                itemUri.clear();
            }
        }
        if (const auto* a = std::get_if<TObjArrayBase>(&value)) {
            const TTypeInfo& elem = type.Element ? type.Element() : TRemotable::StaticType();
            // IS_NLBL is passed whatever the member's own flags are, so a null item becomes a nil
            // element and keeps its place: A, null, B gives three elements, and ReadItems restores
            // the null at index 1.
            for (int i = 0; i < a->Length(); ++i)
                WriteObject(*holder, a->Item(i), elem, itemElem, itemUri, IS_NLBL);
        } else if (const auto* s = std::get_if<QStringList>(&value)) {
            for (const QString& item : *s) {
                TXmlNode& n = holder->AddElement(itemUri, itemElem);
                n.AddText(item);
                if (Encoded)
                    setXsiType(n, TypeInfo_String());
            }
        } else if (const auto* b = std::get_if<QList<QByteArray>>(&value)) {
            for (const QByteArray& item : *b) {
                TXmlNode& n = holder->AddElement(itemUri, itemElem);
                // Base64 text is plain ASCII, so the Latin-1 conversion loses nothing.
                n.AddText(QString::fromLatin1(item.toBase64()));
                if (Encoded)
                    setXsiType(n, TypeInfo_TByteDynArray());
            }
        }
        return;
    }
    case TTypeKind::Variant: {
        const QVariant* v = std::get_if<QVariant>(&value);
        // A null variant becomes nil only if the member allows it; otherwise the element is still
        // written, with whatever text SimpleText makes of the value.
        if ((!v || v->isNull()) && (flags & IS_NLBL)) {
            TXmlNode& n = parent.AddElement(uri, name);
            n.SetAttr(XsiNamespace(), QStringLiteral("nil"), QStringLiteral("true"));
            return;
        }
        TXmlNode& n = parent.AddElement(uri, name);
        n.AddText(SimpleText(type, value));
        return;
    }
    default: {
        TXmlNode& n = parent.AddElement(uri, name);
        n.AddText(SimpleText(type, value));
        if (Encoded)
            setXsiType(n, type);
        return;
    }
    }
}

// Gives the text for an attribute or for element content; ReadSimple is the way back. If the value
// holds another alternative than the kind expects, the result is "0", "false" or an empty text
// rather than an error.
QString TSoapConverter::SimpleText(const TTypeInfo& type, const TValue& value) const
{
    switch (type.Kind) {
    case TTypeKind::String:
    case TTypeKind::WideString:
        if (const auto* s = std::get_if<QString>(&value))
            return *s;
        return QString();
    case TTypeKind::Integer:
    case TTypeKind::SmallInt:
    case TTypeKind::Int64:
        if (const auto* i = std::get_if<qint64>(&value))
            return QString::number(*i);
        return QStringLiteral("0");
    case TTypeKind::Boolean: {
        const auto* b = std::get_if<bool>(&value);
        return b && *b ? QStringLiteral("true") : QStringLiteral("false");
    }
    case TTypeKind::Double:
        if (const auto* d = std::get_if<double>(&value))
            return doubleText(*d);
        return QStringLiteral("0");
    case TTypeKind::Enumeration:
        if (const auto* i = std::get_if<qint64>(&value))
            return m_types.EnumValueName(type, int(*i));
        return QString();
    case TTypeKind::ByteArray:
        if (const auto* b = std::get_if<QByteArray>(&value))
            return QString::fromLatin1(b->toBase64());
        return QString();
    case TTypeKind::Class:
        if (const auto* o = std::get_if<TRemotable*>(&value))
            if (*o && (*o)->ClassType().IsScalarClass())
                return static_cast<const TRemotableXS*>(*o)->NativeToXS();
        return QString();
    case TTypeKind::Variant:
        if (const auto* v = std::get_if<QVariant>(&value)) {
            if (v->typeId() == QMetaType::Bool)
                return v->toBool() ? QStringLiteral("true") : QStringLiteral("false");
            // Floating values in a variant take the same path as Double members, so an infinity
            // comes out as "INF" here too.
            if (v->typeId() == QMetaType::Double || v->typeId() == QMetaType::Float)
                return doubleText(v->toDouble());
            return v->toString();
        }
        return QString();
    default:
        return QString();
    }
}

// --- reading -------------------------------------------------------------------

TRemotable* TSoapConverter::ReadObject(const TXmlNode& node, const TTypeInfo& declared)
{
    // Nil is tested before the type is resolved, so a nil element gives null even for a class that
    // cannot be created.
    if (isNil(node))
        return nullptr;
    const TTypeInfo* type = &declared;
    // The type mark is followed only if it names a registered class that inherits from the
    // declared one. With Base declared, a mark for a class derived from it creates the derived
    // object, while an unknown or unrelated name is passed over and a Base is read. This keeps an
    // object of a foreign class out of a member typed for Base.
    if (const TXmlAttr* t = node.FindAttr(XsiNamespace(), QStringLiteral("type"))) {
        const auto q = node.ResolveQName(t->Value);
        if (auto e = m_types.EntryByXML(q.first, q.second))
            if (e->Info->IsClass() && e->Info->InheritsFrom(declared))
                type = e->Info;
    }
    // Create is an optional function pointer, so it has to be tested before the call below.
    if (!type->Create)
        convertError(QStringLiteral("No object of class %1 can be created for the element \"%2\"")
                         .arg(type->Name, node.Name));
    // Nothing here releases the object if the reading that follows throws; the callers that start
    // a read open a TDataContext scope first.
    TRemotable* obj = type->Create();
    if (type->IsScalarClass())
        static_cast<TRemotableXS*>(obj)->XSToNative(node.Text());
    else
        obj->SOAPToObject(node, *this);
    return obj;
}

// Goes through the members of the class and looks for each in the XML, not the other way round.
// Elements that no member asks for are passed over, and the order of differently named children
// does not matter.
void TSoapConverter::ReadMembers(const TXmlNode& node, TRemotable& obj)
{
    bool textWrapper = false;
    for (const TMemberPlace& place : memberPlaces(m_types, obj, textWrapper)) {
        const TMemberInfo& m = *place.Member;
        const int flags = place.Flags;
        const QString& xmlName = place.XmlName;
        const TTypeInfo& type = m.Type();
        if (flags & IS_ATTR) {
            // The attribute is matched by local name alone, so a qualified one is found as well.
            // If it is absent the member keeps its present value, without an error.
            if (const TXmlAttr* a = node.FindAttrLocal(xmlName))
                m.Set(&obj, ReadSimple(a->Value, type));
            continue;
        }
        if ((flags & IS_TEXT) || textWrapper) {
            m.Set(&obj, ReadSimple(node.Text(), type));
            continue;
        }
        // Either source is enough to make a member optional: its own IsOptional or the IS_OPTN
        // flag.
        const bool required = !m.IsOptional() && !(flags & IS_OPTN);
        if (isArrayKind(type.Kind) && (flags & IS_UNBD)) {
            const auto items = node.Elements(xmlName);
            // An inlined array has no holder, so zero items look the same as a missing element. An
            // optional member keeps its present value in that case.
            if (items.isEmpty()) {
                if (required)
                    convertError(QStringLiteral("The element \"%1\" of \"%2\" is missing").arg(xmlName, node.Name));
                continue;
            }
            m.Set(&obj, ReadItems(items, type));
            continue;
        }
        const TXmlNode* child = node.FirstElement(xmlName);
        if (!child) {
            if (required)
                convertError(QStringLiteral("The element \"%1\" of \"%2\" is missing").arg(xmlName, node.Name));
            continue;
        }
        m.Set(&obj, ReadValue(*child, type, flags));
    }
}

// Takes the item elements from either layout: siblings collected by name for an inlined array, or
// the children of a holder. Item names are not checked here.
TValue TSoapConverter::ReadItems(const QList<const TXmlNode*>& items, const TTypeInfo& arrayType)
{
    switch (arrayType.Kind) {
    case TTypeKind::ObjectArray: {
        const TTypeInfo& elem = arrayType.Element ? arrayType.Element() : TRemotable::StaticType();
        TObjArray<TRemotable> arr;
        for (const TXmlNode* item : items)
            arr.Append(ReadObject(*item, elem));
        // The cast selects the TObjArrayBase alternative, which WriteValue asks for when it writes
        // an object array.
        return static_cast<TObjArrayBase>(arr);
    }
    case TTypeKind::StringArray: {
        QStringList list;
        for (const TXmlNode* item : items)
            list.append(item->Text());
        return list;
    }
    case TTypeKind::ByteArrayArray: {
        QList<QByteArray> list;
        for (const TXmlNode* item : items)
            list.append(std::get<QByteArray>(ReadSimple(item->Text(), TypeInfo_TByteDynArray())));
        return list;
    }
    default:
        // Reached when the type is not an array; the result is then the zero value of its kind,
        // whatever the items hold.
        return zeroOf(arrayType);
    }
}

TValue TSoapConverter::ReadValue(const TXmlNode& node, const TTypeInfo& type, int flags)
{
    Q_UNUSED(flags);
    // Nil turns into the zero value of the kind, so a nil integer reads as 0 and a nil string as
    // an empty one.
    if (isNil(node))
        return zeroOf(type);
    switch (type.Kind) {
    case TTypeKind::Class:
        return ReadObject(node, type);
    case TTypeKind::ObjectArray:
    case TTypeKind::StringArray:
    case TTypeKind::ByteArrayArray:
        // Here the node is the holder, and each of its child elements counts as an item, whatever
        // its name.
        return ReadItems(node.Elements(), type);
    default:
        // Child elements under a simple type point to a mismatch with the declared type, so they
        // raise an error instead of being reduced to their text. A variant is exempt and takes the
        // text.
        if (node.HasElementChildren() && type.Kind != TTypeKind::Variant)
            convertError(QStringLiteral("The element \"%1\" holds elements where a %2 value was expected")
                             .arg(node.Name, type.Name));
        return ReadSimple(node.Text(), type);
    }
}

// Parses element or attribute text into the alternative that SimpleText expects for the same kind.
// Strings and variants keep their surrounding blanks; numbers, booleans and enumeration names are
// parsed from the trimmed copy.
TValue TSoapConverter::ReadSimple(const QString& text, const TTypeInfo& type)
{
    const QString t = text.trimmed();
    // The lambda does not carry the noreturn mark of badSimpleValue, although the call throws; the
    // statements after bad() run only for valid input.
    const auto bad = [&]() { badSimpleValue(text, type); };
    switch (type.Kind) {
    case TTypeKind::String:
    case TTypeKind::WideString:
        return text;
    case TTypeKind::Integer:
    case TTypeKind::SmallInt:
    case TTypeKind::Int64: {
        bool ok = false;
        // Base 10 is fixed, so "010" reads as 10 and "0x10" is an error.
        const qint64 v = t.toLongLong(&ok, 10);
        if (!ok)
            bad();
        // The value is parsed in 64 bits first, which also catches overflow for Int64, and is then
        // narrowed: 40000 passes as an Integer but fails as a SmallInt, whose upper limit is
        // 32767.
        if (type.Kind == TTypeKind::Integer && (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()))
            bad();
        if (type.Kind == TTypeKind::SmallInt && (v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max()))
            bad();
        return v;
    }
    case TTypeKind::Boolean:
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
        // Called directly and not through the lambda, because the noreturn mark tells the compiler
        // that this case does not run on into the next.
        badSimpleValue(text, type);
    case TTypeKind::Double: {
        if (t == QLatin1String("INF"))
            return std::numeric_limits<double>::infinity();
        if (t == QLatin1String("-INF"))
            return -std::numeric_limits<double>::infinity();
        if (t == QLatin1String("NaN"))
            return std::numeric_limits<double>::quiet_NaN();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || std::isnan(d) || std::isinf(d))
            bad();
        return d;
    }
    case TTypeKind::Enumeration: {
        const int ordinal = m_types.EnumOrdinal(type, t);
        // A negative ordinal means the type has no value of that name.
        if (ordinal < 0)
            bad();
        return qint64(ordinal);
    }
    case TTypeKind::ByteArray: {
        // Base64 in XML may be wrapped over several lines. The blanks have to go first, because
        // the decoder is told to abort on characters outside its alphabet.
        QString compact;
        compact.reserve(t.size());
        for (QChar c : t)
            if (!c.isSpace())
                compact.append(c);
        // Checked before toLatin1, which would replace characters it cannot represent.
        for (QChar c : std::as_const(compact))
            if (c.unicode() > 127)
                bad();
        auto decoded = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            bad();
        return *decoded;
    }
    case TTypeKind::Variant:
        return QVariant(text);
    case TTypeKind::Class:
        // Serves scalar classes in attributes and text members, where there is no element to give
        // to ReadObject. XSToNative receives the untrimmed text.
        if (type.IsScalarClass() && type.Create) {
            TRemotable* obj = type.Create();
            static_cast<TRemotableXS*>(obj)->XSToNative(text);
            return obj;
        }
        convertError(QStringLiteral("An object of class %1 cannot be read from a text").arg(type.Name));
    default:
        return zeroOf(type);
    }
}

QByteArray TSoapConverter::ObjectToXml(TRemotable* obj, const QString& name, const QString& uri)
{
    // WriteObject can only add to a parent, so a nameless holder supplies one; just the element
    // below it is serialised.
    TXmlNode holder;
    const TTypeInfo& type = obj ? obj->ClassType() : TRemotable::StaticType();
    // IS_NLBL makes a null obj come out as a nil element, so there is still a node to serialise.
    // Declared and actual class are the same, which means literal mode adds no type mark.
    TXmlNode* node = WriteObject(holder, obj, type, name, uri, IS_NLBL);
    node->DeclareNamespace(QStringLiteral("xsi"), XsiNamespace());
    return WriteXml(*node);
}

TRemotable* TSoapConverter::XmlToObject(const QByteArray& text, const TTypeInfo& declared)
{
    auto root = ParseXml(text);
    TDataContext context;
    TRemotable* obj = nullptr;
    {
        TDataContext::Scope scope(context);
        obj = ReadObject(*root, declared);
    }
    // Reached only if ReadObject returned. An exception leaves the block earlier, and the context
    // then ends with its objects still attached.
    context.DetachAll();
    return obj;
}

// --- envelopes -----------------------------------------------------------------

TEnvelope ReadEnvelope(const QByteArray& text)
{
    TEnvelope env;
    // The envelope keeps the tree, and Header, Body and Fault point into it, so they are valid
    // only while Root lives.
    env.Root = ParseXml(text);
    const TXmlNode& root = *env.Root;
    if (root.Name != QLatin1String("Envelope")
        || (root.Uri != SoapEnvelopeNamespace(TSoapVersion::Soap11)
            && root.Uri != SoapEnvelopeNamespace(TSoapVersion::Soap12)))
        convertError(QStringLiteral("The answer is not a SOAP envelope (its root element is \"%1\")").arg(root.Name));
    // The version is taken from the answer itself, so it need not match the one used for the
    // request.
    env.Version = root.Uri == SoapEnvelopeNamespace(TSoapVersion::Soap12) ? TSoapVersion::Soap12
                                                                          : TSoapVersion::Soap11;
    // Looked up in the root's namespace, so an element of that name in another namespace is not
    // taken for the header. Header and Fault may be null afterwards; Body may not.
    env.Header = root.FirstElement(root.Uri, QStringLiteral("Header"));
    env.Body = root.FirstElement(root.Uri, QStringLiteral("Body"));
    if (!env.Body)
        convertError(QStringLiteral("The SOAP envelope has no body"));
    env.Fault = env.Body->FirstElement(root.Uri, QStringLiteral("Fault"));
    return env;
}

// Requires env.Fault to be set, which ProcessResponse tests before it calls. The two SOAP versions
// arrange a fault differently: 1.2 nests code and reason one level deeper, while 1.1 has flat
// elements.
ERemotableException FaultException(const TEnvelope& env, const TRemotableTypeRegistry& types)
{
    const TXmlNode& f = *env.Fault;
    QString code, message, actor;
    const TXmlNode* detail = nullptr;
    // Accepts null, so a missing fault part turns into an empty text and the lookups below need no
    // tests of their own.
    auto text = [](const TXmlNode* n) { return n ? n->Text().trimmed() : QString(); };
    if (env.Version == TSoapVersion::Soap12) {
        const TXmlNode* codeNode = f.FirstElement(QStringLiteral("Code"));
        code = text(codeNode ? codeNode->FirstElement(QStringLiteral("Value")) : nullptr);
        const TXmlNode* reason = f.FirstElement(QStringLiteral("Reason"));
        message = text(reason ? reason->FirstElement(QStringLiteral("Text")) : nullptr);
        actor = text(f.FirstElement(QStringLiteral("Role")));
        detail = f.FirstElement(QStringLiteral("Detail"));
    } else {
        code = text(f.FirstElement(QStringLiteral("faultcode")));
        message = text(f.FirstElement(QStringLiteral("faultstring")));
        actor = text(f.FirstElement(QStringLiteral("faultactor")));
        detail = f.FirstElement(QStringLiteral("detail"));
    }
    // The exception should not go out without a message: an empty faultstring with the code
    // "Server" gives the message "Server", and with neither present a fixed sentence is used.
    if (message.isEmpty())
        message = code.isEmpty() ? QStringLiteral("The service answered with a fault") : code;
    ERemotableException ex(message, code, actor);
    if (detail) {
        // Stored before the attempt to read an object, so the raw detail is there even if that
        // attempt fails.
        ex.FaultDetail = WriteXmlFragment(*detail);
        // Only the first element of the detail is tried, and only if its name belongs to a
        // registered class that can be created.
        if (const TXmlNode* d = detail->FirstElement()) {
            if (auto e = types.EntryByXML(d->Uri, d->Name); e && e->Info->IsClass() && e->Info->Create) {
                // The fault object is a help, not the answer: one that cannot be
                // read leaves the fault as it stands.
                TSoapConverter conv(types);
                TDataContext context;
                try {
                    TRemotable* obj = nullptr;
                    {
                        TDataContext::Scope scope(context);
                        obj = conv.ReadObject(*d, *e->Info);
                    }
                    // Detaching comes before the exception takes the object over, so that the
                    // context no longer holds it when it ends. A failed read skips both steps.
                    context.DetachAll();
                    ex.FaultObject.reset(obj);
                } catch (const ESOAPDomConvertError&) {
                }
            }
        }
    }
    return ex;
}

namespace {

void writeHeader(TSoapConverter& conv, TXmlNode& header, TSOAPHeader* h, const TInvokableEntry& intf)
{
    if (!h)
        return;
    const TTypeInfo& cls = h->ClassType();
    QString name, uri;
    bool found = false;
    // Climbs from the header's own class to its ancestors and takes the nearest registration, so a
    // class derived from a registered header is sent under the registered name. The break leaves
    // only the inner loop; the outer one stops on found.
    for (const TTypeInfo* t = &cls; t && !found; t = t->Parent ? &t->Parent() : nullptr)
        for (const auto& reg : intf.Headers)
            if (reg.Class == t) {
                name = reg.HeaderName;
                uri = reg.HeaderNamespace;
                found = true;
                break;
            }
    // An unregistered header class falls back to its schema name.
    if (!found) {
        const auto xsd = conv.Types().TypeInfoToXSD(cls);
        uri = xsd.first;
        name = xsd.second;
    }
    TXmlNode* node = conv.WriteObject(header, h, cls, name, uri);
    if (!node)
        return;
    const QString env = SoapEnvelopeNamespace(conv.Version);
    // These attributes belong to the envelope's namespace, and both name and value depend on the
    // version: 1.1 writes mustUnderstand as "1" and names the recipient "actor", 1.2 writes "true"
    // and "role".
    if (h->MustUnderstand())
        node->SetAttr(env, QStringLiteral("mustUnderstand"),
                      conv.Version == TSoapVersion::Soap12 ? QStringLiteral("true") : QStringLiteral("1"));
    if (!h->Actor().isEmpty())
        node->SetAttr(env, conv.Version == TSoapVersion::Soap12 ? QStringLiteral("role") : QStringLiteral("actor"),
                      h->Actor());
}

QString externalMethodName(const TInvokableEntry& intf, const TIntfMethEntry& method)
{
    const TMethodRegEntry* mi = intf.MethodInfo(method.Name);
    return mi && !mi->ExternalName.isEmpty() ? mi->ExternalName : method.Name;
}

}  // namespace

// Builds a whole request envelope. With ioDocument and ioLiteral together the input parameters
// stand directly in the body; otherwise they are wrapped in one element named after the method.
// Out parameters are not sent.
QByteArray MakeRequest(const TInvokableEntry& intf, const TIntfMethEntry& method, const QList<TValue>& args,
                       const QList<TSOAPHeader*>& headers, const TRemotableTypeRegistry& types)
{
    TSoapConverter conv(types);
    conv.Version = intf.Options.contains(ioSOAP12) ? TSoapVersion::Soap12 : TSoapVersion::Soap11;
    // Depends on ioDocument alone. A document interface without ioLiteral therefore gets the
    // method element, but with values in literal form.
    conv.Encoded = !intf.Options.contains(ioDocument);
    const QString envNs = SoapEnvelopeNamespace(conv.Version);
    TXmlNode root(envNs, QStringLiteral("Envelope"));
    root.DeclareNamespace(QStringLiteral("SOAP-ENV"), envNs);
    root.DeclareNamespace(QStringLiteral("xsd"), TRemotableTypeRegistry::XMLSchemaNamespace());
    root.DeclareNamespace(QStringLiteral("xsi"), XsiNamespace());
    if (conv.Encoded)
        root.DeclareNamespace(QStringLiteral("SOAP-ENC"), SoapEncodingNamespace(conv.Version));
    if (!headers.isEmpty()) {
        TXmlNode& header = root.AddElement(envNs, QStringLiteral("Header"));
        for (TSOAPHeader* h : headers)
            writeHeader(conv, header, h, intf);
    }
    TXmlNode& body = root.AddElement(envNs, QStringLiteral("Body"));
    // A list of arguments shorter than the parameters is filled up with zero values. The index is
    // the parameter's position and counts Out parameters too: with In a, Out b, In c, the value of
    // c is args[2].
    const auto value = [&](int i) { return i < args.size() ? args.at(i) : zeroOf(method.Params.at(i).Type()); };

    if (intf.Options.contains(ioDocument) && intf.Options.contains(ioLiteral)) {
        // Each parameter (in practice the one, `parameters`) is a body element.
        for (int i = 0; i < method.Params.size(); ++i) {
            const TIntfParamEntry& p = method.Params.at(i);
            if (p.Flag == TParamFlag::Out)
                continue;
            const TTypeInfo& type = p.Type();
            if (type.IsClass()) {
                const auto xsd = types.TypeInfoToXSD(type);
                const TValue v = value(i);
                TRemotable* const* obj = std::get_if<TRemotable*>(&v);
                if (obj && *obj)
                    conv.WriteObject(body, *obj, type, xsd.second, xsd.first);
                else
                    body.AddElement(xsd.first, xsd.second);
            } else {
                const TParamRegEntry* pi = intf.ParamInfo(method.Name, p.Name);
                const QString name = pi && !pi->ExternalParamName.isEmpty() ? pi->ExternalParamName : p.Name;
                conv.WriteValue(body, name, intf.Namespace, type, value(i), pi ? pi->XMLOptions : 0);
            }
        }
    } else {
        TXmlNode& op = body.AddElement(intf.Namespace, externalMethodName(intf, method));
        if (conv.Encoded)
            op.SetAttr(envNs, QStringLiteral("encodingStyle"), SoapEncodingNamespace(conv.Version));
        for (int i = 0; i < method.Params.size(); ++i) {
            const TIntfParamEntry& p = method.Params.at(i);
            if (p.Flag == TParamFlag::Out)
                continue;
            const TParamRegEntry* pi = intf.ParamInfo(method.Name, p.Name);
            const QString name = pi && !pi->ExternalParamName.isEmpty() ? pi->ExternalParamName : p.Name;
            const int flags = pi ? pi->XMLOptions : 0;
            // The registered Namespace text is parsed like an external name, because it can hold
            // an array item name besides the namespace.
            const auto attrs = ParseExternalName(pi ? pi->Namespace : QString());
            const QString uri = conv.Encoded || (flags & IS_UNQL)
                                    ? QString()
                                    : (attrs.Namespace.isEmpty() ? intf.Namespace : attrs.Namespace);
            conv.WriteValue(op, name, uri, p.Type(), value(i), flags, attrs.ArrayItemName);
        }
    }
    return WriteXml(root);
}

TValue ProcessResponse(const QByteArray& text, const TInvokableEntry& intf, const TIntfMethEntry& method,
                       QList<TSOAPHeader*>* headers, const TRemotableTypeRegistry& types)
{
    // The answer is parsed and checked for a fault before conversion starts, so a fault surfaces
    // as an exception and never as a result.
    const TEnvelope env = ReadEnvelope(text);
    if (env.Fault)
        throw FaultException(env, types);

    TSoapConverter conv(types);
    conv.Version = env.Version;
    conv.Encoded = !intf.Options.contains(ioDocument);
    TDataContext context;
    // Collected apart from the caller's list and appended at the very end, so an error on the way
    // leaves that list unchanged.
    QList<TSOAPHeader*> readHeaders;
    TValue result;
    {
        TDataContext::Scope scope(context);
        // Without a list to fill, the headers are not read at all.
        if (env.Header && headers) {
            // A registration with an empty namespace matches on the name alone. The first match is
            // used, and headers without a registration are passed over.
            for (const TXmlNode* h : env.Header->Elements())
                for (const auto& reg : intf.Headers)
                    if (reg.HeaderName == h->Name && (reg.HeaderNamespace.isEmpty() || reg.HeaderNamespace == h->Uri)) {
                        TRemotable* obj = conv.ReadObject(*h, *reg.Class);
                        if (obj)
                            readHeaders.append(static_cast<TSOAPHeader*>(obj));
                        break;
                    }
        }
        // For a method without a result type the body's content is not examined, so an empty body
        // is fine there.
        if (method.ResultType) {
            const TTypeInfo& type = method.ResultType();
            const TXmlNode* first = env.Body->FirstElement();
            if (!first)
                convertError(QStringLiteral("The answer to %1 has an empty body").arg(method.Name));
            if (intf.Options.contains(ioDocument) && intf.Options.contains(ioLiteral) && type.IsClass()) {
                const auto xsd = types.TypeInfoToXSD(type);
                // Only the local name is compared; the namespace of the element plays no part.
                if (first->Name != xsd.second)
                    convertError(QStringLiteral("The answer to %1 holds \"%2\" where \"%3\" was expected")
                                     .arg(method.Name, first->Name, xsd.second));
                result = conv.ReadObject(*first, type);
            } else {
                // In this form the first body element is a wrapper whose own name is not checked,
                // and the result is sought inside it.
                const TMethodRegEntry* mi = intf.MethodInfo(method.Name);
                QString returnName = mi ? ParseExternalName(mi->ReturnName).ReturnName : QString();
                if (returnName.isEmpty())
                    returnName = QStringLiteral("return");
                int flags = mi ? mi->XMLOptions : 0;
                // The return value may also be registered as a parameter under its internal or
                // external name; the flags from there are added to those of the method.
                for (const auto& p : intf.Params)
                    if (p.MethodName == method.Name
                        && (p.InternalParamName == returnName || p.ExternalParamName == returnName))
                        flags |= p.XMLOptions;
                const bool arrayResult = type.Kind == TTypeKind::ObjectArray || type.Kind == TTypeKind::StringArray
                                         || type.Kind == TTypeKind::ByteArrayArray;
                if (arrayResult && (flags & IS_UNBD)) {
                    // The items of an inlined array are direct children of the wrapper. If there
                    // are none, the result is an empty array and not an error.
                    result = conv.ReadItems(first->Elements(returnName), type);
                } else {
                    const TXmlNode* ret = first->FirstElement(returnName);
                    if (!ret && conv.Encoded)
                        ret = first->FirstElement();  // RPC answers by position
                    if (!ret) {
                        if (!(flags & IS_OPTN))
                            convertError(QStringLiteral("The answer to %1 has no \"%2\" element")
                                             .arg(method.Name, returnName));
                        // An optional result that is absent becomes the zero value of its type.
                        result = zeroOf(type);
                    } else {
                        result = conv.ReadValue(*ret, type, flags);
                    }
                }
            }
        }
    }
    // Runs after both headers and result have been read, so an error in either leaves everything
    // attached to the context. From here on the objects no longer belong to it.
    context.DetachAll();
    if (headers)
        headers->append(readHeaders);
    return result;
}

}  // namespace soap
