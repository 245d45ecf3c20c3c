#pragma once
// The SOAP run time's object model: remotable message classes, the value
// classes of XML Schema (decimal, date-time, date), raw XML, headers and
// remote exceptions, and the member metadata the converter walks to turn an
// object into an XML element and back.
//
// A message class holds data only. Each of its members is described once by a
// TMemberInfo (name on the wire, type, XML flags, read access, write access and
// stored function); the converter writes the members of a class after those of
// its ancestors, in declaration order. Optional members are written only once
// their setter ran (their _Specified flag); required members always.
//
// Ownership: an object owns the objects its object members refer to and the
// items of its arrays of objects; its destructor frees them (arrays first, then
// single objects, each in declaration order). Setters store references without
// copying and without freeing what the member held before.
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <climits>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

class TRemotable;

// ---------------------------------------------------------------------------
// XML flags of a member (the index value of its property) and of registered
// method and parameter information.
constexpr int IS_OPTN = 0x0001;  // optional: written only when stored
constexpr int IS_UNBD = 0x0002;  // unbounded: one element per array item
constexpr int IS_NLBL = 0x0004;  // nillable: may carry xsi:nil
constexpr int IS_UNQL = 0x0008;  // unqualified element
constexpr int IS_ATTR = 0x0010;  // an attribute of the class's element
constexpr int IS_TEXT = 0x0020;  // the text content of the class's element
constexpr int IS_REF = 0x0080;   // a reference to a global element
constexpr int IS_QUAL = 0x0100;  // qualified attribute
// The index value of a member without flags (only the highest bit set).
constexpr int NoIndex = INT_MIN;

// A small set over an enumeration of at most 32 members (bit = 1 << ordinal).
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items)
    {
        for (E e : items)
            m_bits |= bit(e);
    }
    static constexpr TSet fromBits(quint32 bits)
    {
        TSet s;
        s.m_bits = bits;
        return s;
    }
    constexpr bool contains(E e) const { return (m_bits & bit(e)) != 0; }
    constexpr TSet& include(E e)
    {
        m_bits |= bit(e);
        return *this;
    }
    constexpr TSet& exclude(E e)
    {
        m_bits &= ~bit(e);
        return *this;
    }
    constexpr TSet operator|(TSet o) const { return fromBits(m_bits | o.m_bits); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr quint32 bits() const { return m_bits; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr quint32 bit(E e) { return quint32(1) << static_cast<unsigned>(e); }
    quint32 m_bits = 0;
};

enum TSerializationOption {
    xoHolderClass,
    xoAttributeOnLastMember,
    xoInlineArrays,
    xoLiteralParam,       // the object itself is the body element of a document-literal call
    xoSimpleTypeWrapper,  // the one member is the text content of the element
    xoOption6, xoOption7, xoOption8, xoOption9, xoOptionA, xoOptionB, xoOptionC,
    xoOptionD, xoOptionE, xoOptionF, xoOptionG, xoOptionH, xoOptionI
};
using TSerializationOptions = TSet<TSerializationOption>;

VOSKELT_EXCEPTION_CLASS(ESOAPDomConvertError, Exception)  // a message that cannot be converted
VOSKELT_EXCEPTION_CLASS(ESOAPHTTPException, Exception)    // the transport failed

namespace soap {

struct TTypeInfo;
struct TMemberInfo;
class TDataContext;
class TSoapConverter;
struct TXmlNode;

using TTypeFn = const TTypeInfo& (*)();

// ---------------------------------------------------------------------------
// Arrays of message objects have the reference semantics of dynamic arrays
// of the class library: a copy shares the items, so a message that is given an array
// shares the caller's array (the items are not copied).
class TObjArrayBase {
public:
    TObjArrayBase() = default;
    int Length() const { return m_items ? int(m_items->size()) : 0; }
    bool IsAssigned() const { return m_items != nullptr; }
    // A length of 0 drops this reference (the array becomes unassigned).
    void SetLength(int n);
    TRemotable* Item(int i) const { return m_items->at(i); }
    void SetItem(int i, TRemotable* o) { (*m_items)[i] = o; }
    bool SharesWith(const TObjArrayBase& o) const { return m_items == o.m_items; }

protected:
    void appendItem(TRemotable* o);
    std::shared_ptr<QList<TRemotable*>> m_items;
};

template <class T>
class TObjArray : public TObjArrayBase {
public:
    TObjArray() = default;
    TObjArray(std::initializer_list<T*> items)
    {
        for (T* o : items)
            appendItem(o);
    }
    explicit TObjArray(const TObjArrayBase& shared) : TObjArrayBase(shared) {}
    T* operator[](int i) const { return static_cast<T*>(Item(i)); }
    void Append(T* o) { appendItem(o); }
};

// A member value in the converter's hands. Integers of every width travel as
// qint64, enumerations as their ordinal, objects as plain references.
using TValue = std::variant<std::monostate, QString, qint64, bool, double, TRemotable*, TObjArrayBase,
                            QStringList, QByteArray, QList<QByteArray>, QVariant>;

enum class TTypeKind {
    String,
    WideString,
    Integer,    // 32-bit
    SmallInt,   // 16-bit
    Int64,
    Boolean,
    Double,
    Enumeration,
    Class,      // a remotable class, held by reference
    ObjectArray,
    StringArray,
    ByteArray,  // XML Schema base64Binary
    ByteArrayArray,
    Variant,    // an untyped simple value
};

// Type information: what the SOAP run time needs to know of a declared type
// to write and read it. One instance per declared type (named simple types and named
// array types get their own).
struct TTypeInfo {
    TTypeKind Kind = TTypeKind::String;
    QString Name;
    QString UnitName;
    // Class
    TTypeFn Parent = nullptr;
    TRemotable* (*Create)() = nullptr;
    std::vector<TMemberInfo> Members;  // own members, in declaration order
    // Enumeration: the identifiers in ordinal order
    QStringList Values;
    // Arrays: the item type
    TTypeFn Element = nullptr;

    bool InheritsFrom(const TTypeInfo& ancestor) const;
    bool IsClass() const { return Kind == TTypeKind::Class; }
    // The XML Schema value classes (decimal, date-time, date and their
    // subclasses) are written as text.
    bool IsScalarClass() const;
    bool IsXMLData() const;
};

struct TMemberInfo {
    QString Name;
    TTypeFn Type = nullptr;
    int Index = NoIndex;
    TValue (*Get)(const TRemotable*) = nullptr;
    void (*Set)(TRemotable*, const TValue&) = nullptr;  // the setter for optional members
    bool (*Stored)(const TRemotable*) = nullptr;        // nullptr: always stored

    int Flags() const { return Index == NoIndex ? 0 : Index; }
    bool IsOptional() const { return Stored != nullptr; }
    bool IsStored(const TRemotable* o) const { return !Stored || Stored(o); }
};

// The built-in types.
const TTypeInfo& TypeInfo_String();
const TTypeInfo& TypeInfo_WideString();
const TTypeInfo& TypeInfo_Integer();
const TTypeInfo& TypeInfo_SmallInt();
const TTypeInfo& TypeInfo_Int64();
const TTypeInfo& TypeInfo_Boolean();
const TTypeInfo& TypeInfo_Double();
const TTypeInfo& TypeInfo_Variant();
const TTypeInfo& TypeInfo_TByteDynArray();

// Type information for the declarations of a unit.
TTypeInfo SimpleTypeInfo(TTypeKind kind, const QString& name, const QString& unit);
TTypeInfo EnumTypeInfo(const QString& name, const QString& unit, const QStringList& values);
TTypeInfo ArrayTypeInfo(TTypeKind kind, const QString& name, const QString& unit, TTypeFn element);

// --- member access, generated from pointers to the field, setter and stored
// function of a class (see the VOSKELT_SOAP_* helpers below).
template <class F>
TValue ToValue(const F& f)
{
    if constexpr (std::is_same_v<F, QString> || std::is_same_v<F, bool> || std::is_same_v<F, double>
                  || std::is_same_v<F, QStringList> || std::is_same_v<F, QByteArray>
                  || std::is_same_v<F, QList<QByteArray>> || std::is_same_v<F, QVariant>)
        return f;
    else if constexpr (std::is_enum_v<F>)
        return qint64(static_cast<std::underlying_type_t<F>>(f));
    else if constexpr (std::is_integral_v<F>)
        return qint64(f);
    else if constexpr (std::is_pointer_v<F>)
        return static_cast<TRemotable*>(f);
    else if constexpr (std::is_base_of_v<TObjArrayBase, F>)
        return static_cast<const TObjArrayBase&>(f);
    else
        static_assert(sizeof(F) == 0, "member type the SOAP run time does not know");
}

template <class F>
F FromValue(const TValue& v)
{
    if constexpr (std::is_same_v<F, QString> || std::is_same_v<F, bool> || std::is_same_v<F, double>
                  || std::is_same_v<F, QStringList> || std::is_same_v<F, QByteArray>
                  || std::is_same_v<F, QList<QByteArray>> || std::is_same_v<F, QVariant>) {
        if (const F* p = std::get_if<F>(&v))
            return *p;
        return F();
    } else if constexpr (std::is_enum_v<F> || std::is_integral_v<F>) {
        if (const qint64* p = std::get_if<qint64>(&v))
            return static_cast<F>(*p);
        return F();
    } else if constexpr (std::is_pointer_v<F>) {
        if (TRemotable* const* p = std::get_if<TRemotable*>(&v))
            return static_cast<F>(*p);
        return nullptr;
    } else if constexpr (std::is_base_of_v<TObjArrayBase, F>) {
        if (const TObjArrayBase* p = std::get_if<TObjArrayBase>(&v))
            return F(*p);
        return F();
    } else {
        static_assert(sizeof(F) == 0, "member type the SOAP run time does not know");
    }
}

template <class T>
struct MemberPointerTraits;
template <class C, class F>
struct MemberPointerTraits<F C::*> {
    using Class = C;
    using Type = F;
};

// A member as the declarations give it: constant data, turned into a
// TMemberInfo when its class's type information is first asked for.
struct TMemberSpec {
    const char* Name = nullptr;
    TTypeFn Type = nullptr;
    int Index = NoIndex;
    TValue (*Get)(const TRemotable*) = nullptr;
    void (*Set)(TRemotable*, const TValue&) = nullptr;
    bool (*Stored)(const TRemotable*) = nullptr;
};

// The conversions of one field type, compiled once per type: a member's own
// accessors only reach its field and call these, so that a binding of a
// thousand members stays small and quick to compile.
template <class F>
[[gnu::noinline]] TValue FieldValue(const F& f)
{
    return ToValue<F>(f);
}

template <class F>
[[gnu::noinline]] void AssignField(F& f, const TValue& v)
{
    f = FromValue<F>(v);
}

template <class F>
[[gnu::noinline]] F FieldFromValue(const TValue& v)
{
    return FromValue<F>(v);
}

// A required member: only the value field, read and written directly.
template <auto Field>
constexpr TMemberSpec RequiredMember(const char* name, TTypeFn type, int index = NoIndex)
{
    using C = typename MemberPointerTraits<decltype(Field)>::Class;
    using F = typename MemberPointerTraits<decltype(Field)>::Type;
    return {name, type, index,
            [](const TRemotable* o) -> TValue { return FieldValue<F>(static_cast<const C*>(o)->*Field); },
            [](TRemotable* o, const TValue& v) { AssignField<F>(static_cast<C*>(o)->*Field, v); }, nullptr};
}

// An optional member: a value field, a setter that stores the value and sets
// the member's flag, and a stored function that answers the flag.
template <auto Field, auto Setter, auto Stored>
constexpr TMemberSpec OptionalMember(const char* name, TTypeFn type, int index)
{
    using C = typename MemberPointerTraits<decltype(Field)>::Class;
    using F = typename MemberPointerTraits<decltype(Field)>::Type;
    return {name, type, index,
            [](const TRemotable* o) -> TValue { return FieldValue<F>(static_cast<const C*>(o)->*Field); },
            [](TRemotable* o, const TValue& v) { (static_cast<C*>(o)->*Setter)(FieldFromValue<F>(v)); },
            [](const TRemotable* o) -> bool { return (static_cast<const C*>(o)->*Stored)(); }};
}

// Type information of a class: its name, unit, parent, how to create one
// (nullptr for an abstract class) and its own members, in declaration order.
TTypeInfo ClassTypeInfo(const char* name, const char* unit, TTypeFn parent, TRemotable* (*create)(),
                        std::initializer_list<TMemberSpec> members);

// Type information of a class C derived from Base.
template <class C, class Base>
TTypeInfo ClassTypeInfo(const char* name, const char* unit, std::initializer_list<TMemberSpec> members)
{
    TRemotable* (*create)() = nullptr;
    if constexpr (!std::is_abstract_v<C>)
        create = []() -> TRemotable* { return new C; };
    return ClassTypeInfo(name, unit, &Base::StaticType, create, members);
}

// Frees what the members declared by `type` own: the items of each array of
// objects (clearing each slot), then each single object, in declaration order.
void FreeOwnedMembers(TRemotable* o, const TTypeInfo& type);

// The objects created on a thread while a data context is active are listed in
// it; destroying an object takes it off the list. A converter reading a message
// keeps a context: when the reading fails, the context frees whatever was built
// (oldest first, so an owner goes before what it owns); when it succeeds, the
// objects are handed to the caller.
class TDataContext {
public:
    TDataContext();
    ~TDataContext();
    TDataContext(const TDataContext&) = delete;
    TDataContext& operator=(const TDataContext&) = delete;

    void AddObjectToDestroy(TRemotable* o);
    void RemoveObjectToDestroy(TRemotable* o);
    // Hands every listed object to the caller: nothing is freed.
    void DetachAll();
    int Count() const { return int(m_objects.size()); }

    // The context active on this thread, if any.
    static TDataContext* Active();

    // Makes a context the active one of this thread for the scope's life.
    class Scope {
    public:
        explicit Scope(TDataContext& c);
        ~Scope();

    private:
        TDataContext* m_previous;
    };

private:
    QList<TRemotable*> m_objects;
};

}  // namespace soap

// Declares the type information of a message class. Message classes own what
// they hold, so they are not copied.
#define VOSKELT_REMOTABLE(Class)                                        \
public:                                                                 \
    static const ::soap::TTypeInfo& StaticType();                       \
    const ::soap::TTypeInfo& ClassType() const override { return StaticType(); } \
    Class(const Class&) = delete;                                       \
    Class& operator=(const Class&) = delete;                            \
                                                                        \
private:

// ---------------------------------------------------------------------------
class TRemotable {
public:
    TRemotable();
    virtual ~TRemotable();
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;

    static const soap::TTypeInfo& StaticType();
    virtual const soap::TTypeInfo& ClassType() const { return StaticType(); }

    TSerializationOptions SerializationOptions() const { return FSerializationOptions; }
    soap::TDataContext* DataContext() const { return FDataContext; }

    // Writes the object as an element named `name` in namespace `uri` under
    // `parent` and returns the element. The default walks the members.
    virtual soap::TXmlNode* ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter,
                                         const QString& name, const QString& uri);
    // Fills the object from an element. The default walks the members.
    virtual void SOAPToObject(const soap::TXmlNode& node, soap::TSoapConverter& converter);

protected:
    TSerializationOptions FSerializationOptions;

private:
    friend class soap::TDataContext;
    soap::TDataContext* FDataContext = nullptr;
};

// A SOAP header entry.
class TSOAPHeader : public TRemotable {
    VOSKELT_REMOTABLE(TSOAPHeader)
public:
    TSOAPHeader() = default;
    bool MustUnderstand() const { return FMustUnderstand; }
    void SetMustUnderstand(bool v) { FMustUnderstand = v; }
    QString Actor() const { return FActor; }
    void SetActor(const QString& v) { FActor = v; }

private:
    bool FMustUnderstand = false;
    QString FActor;
};

// A class whose object travels as the text of a simple XML Schema value.
class TRemotableXS : public TRemotable {
    VOSKELT_REMOTABLE(TRemotableXS)
public:
    TRemotableXS() = default;
    virtual QString NativeToXS() const { return QString(); }
    // Raises ESOAPDomConvertError for a text that is not a value of the type.
    virtual void XSToNative(const QString& text) { Q_UNUSED(text); }
};

// xsd:decimal, kept as its exact text.
class TXSDecimal : public TRemotableXS {
    VOSKELT_REMOTABLE(TXSDecimal)
public:
    TXSDecimal() = default;
    QString DecimalString() const { return m_text; }
    void SetDecimalString(const QString& text) { XSToNative(text); }
    double AsDouble() const { return m_text.toDouble(); }
    QString NativeToXS() const override { return m_text; }
    void XSToNative(const QString& text) override;

private:
    QString m_text = QStringLiteral("0");
};

// xsd:dateTime: a date, a time with milliseconds and, when the text had one,
// the offset from UTC in minutes.
class TXSDateTime : public TRemotableXS {
    VOSKELT_REMOTABLE(TXSDateTime)
public:
    TXSDateTime() = default;
    QDate Date() const { return m_date; }
    QTime Time() const { return m_time; }
    std::optional<int> UtcOffsetMinutes() const { return m_offset; }
    void SetValue(const QDate& d, const QTime& t, std::optional<int> offsetMinutes = std::nullopt);
    // The date-time as the program computes with it (days since 30/12/1899),
    // in the time the text gave, without zone conversion.
    double AsDateTime() const;
    void SetAsDateTime(double value, std::optional<int> offsetMinutes = std::nullopt);
    QString NativeToXS() const override;
    void XSToNative(const QString& text) override;

private:
    QDate m_date{1899, 12, 30};
    QTime m_time{0, 0};
    std::optional<int> m_offset;
};

// xsd:date.
class TXSDate : public TRemotableXS {
    VOSKELT_REMOTABLE(TXSDate)
public:
    TXSDate() = default;
    QDate Date() const { return m_date; }
    void SetDate(const QDate& d) { m_date = d; }
    double AsDate() const;
    QString NativeToXS() const override;
    void XSToNative(const QString& text) override;

private:
    QDate m_date{1899, 12, 30};
    std::optional<int> m_offset;
};

// An XML fragment carried into or out of a message unchanged: the content of
// the element that holds it.
class TXMLData : public TRemotable {
    VOSKELT_REMOTABLE(TXMLData)
public:
    TXMLData();
    ~TXMLData() override;
    // The fragment as text (elements and character data); LoadFromXML raises
    // ESOAPDomConvertError when it is not well formed.
    QString XML() const;
    void LoadFromXML(const QString& fragment);
    const soap::TXmlNode& Content() const { return *m_content; }
    void SetContent(const soap::TXmlNode& node);  // copies the children of node

    soap::TXmlNode* ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter,
                                 const QString& name, const QString& uri) override;
    void SOAPToObject(const soap::TXmlNode& node, soap::TSoapConverter& converter) override;

private:
    std::unique_ptr<soap::TXmlNode> m_content;
};

// A SOAP fault. Both an exception (what a call raises) and a remotable class
// (fault classes of a service derive from it and are registered like message
// classes). The raised object is always of this class; the fault object read
// from the fault's detail, when its class is registered, is in FaultObject.
class ERemotableException : public Exception, public TRemotable {
public:
    static const soap::TTypeInfo& StaticType();
    const soap::TTypeInfo& ClassType() const override { return StaticType(); }
    QString ClassName() const override { return QStringLiteral("ERemotableException"); }

    explicit ERemotableException(const QString& message = QString(), const QString& faultCode = QString(),
                                 const QString& faultActor = QString());
    ERemotableException(const ERemotableException& other);
    ERemotableException& operator=(const ERemotableException&) = delete;

    QString FaultCode;
    QString FaultActor;
    QString FaultDetail;  // the detail element's content as XML text
    std::shared_ptr<TRemotable> FaultObject;
};
