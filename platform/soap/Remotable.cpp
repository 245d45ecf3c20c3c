/*
 * Builds the type descriptions the SOAP converter walks, keeps track of which remotable objects
 * must be freed, and turns XML Schema values into text and back. Type descriptions are
 * function-local statics linked by function pointers, so one type reaches another by calling it. A
 * TRemotable constructor lists the object in the thread's active data context, and its destructor
 * takes it off again. The context therefore frees what is still listed unless DetachAll has handed
 * it over. The value classes check a whole text before storing anything, so a text that is refused
 * leaves the old value in place.
 */
#include "platform/soap/Remotable.h"

#include "platform/core/TDateTime.h"
#include "platform/soap/Converter.h"
#include "platform/soap/XmlNode.h"

#include <QRegularExpression>

namespace soap {

// Resizes the shared list itself, so every array sharing it sees the new length. New slots are
// null, and slots cut off lose their pointers without the objects being deleted. With n of 0 or
// less only this array lets go; others sharing the list keep their items.
void TObjArrayBase::SetLength(int n)
{
    if (n <= 0) {
        m_items.reset();
        return;
    }
    if (!m_items)
        m_items = std::make_shared<QList<TRemotable*>>();
    m_items->resize(n, nullptr);
}

// The list is created at the first append, so a copy taken while the array was still unassigned
// does not share what is appended later.
void TObjArrayBase::appendItem(TRemotable* o)
{
    if (!m_items)
        m_items = std::make_shared<QList<TRemotable*>>();
    m_items->append(o);
}

// Types are compared by address, so each must be described by a single instance, as the static in
// each StaticType provides. A type counts as its own ancestor, and the walk ends at the type
// without a Parent.
bool TTypeInfo::InheritsFrom(const TTypeInfo& ancestor) const
{
    for (const TTypeInfo* t = this; t; t = t->Parent ? &t->Parent() : nullptr)
        if (t == &ancestor)
            return true;
    return false;
}

bool TTypeInfo::IsScalarClass() const
{
    return IsClass() && InheritsFrom(TRemotableXS::StaticType());
}

bool TTypeInfo::IsXMLData() const
{
    return IsClass() && InheritsFrom(TXMLData::StaticType());
}

TTypeInfo SimpleTypeInfo(TTypeKind kind, const QString& name, const QString& unit)
{
    TTypeInfo t;
    t.Kind = kind;
    t.Name = name;
    t.UnitName = unit;
    return t;
}

TTypeInfo EnumTypeInfo(const QString& name, const QString& unit, const QStringList& values)
{
    TTypeInfo t = SimpleTypeInfo(TTypeKind::Enumeration, name, unit);
    t.Values = values;
    return t;
}

// The element function is stored, not called, so building one description does not force another
// and types may refer to each other.
TTypeInfo ArrayTypeInfo(TTypeKind kind, const QString& name, const QString& unit, TTypeFn element)
{
    TTypeInfo t = SimpleTypeInfo(kind, name, unit);
    t.Element = element;
    return t;
}

#define VOSKELT_BUILTIN_TYPE(Fn, Kind, Name)                                                   \
    const TTypeInfo& Fn()                                                                      \
    {                                                                                          \
        static const TTypeInfo t = SimpleTypeInfo(TTypeKind::Kind, QStringLiteral(Name), QStringLiteral("System")); \
        return t;                                                                              \
    }
VOSKELT_BUILTIN_TYPE(TypeInfo_String, String, "string")
VOSKELT_BUILTIN_TYPE(TypeInfo_WideString, WideString, "WideString")
VOSKELT_BUILTIN_TYPE(TypeInfo_Integer, Integer, "Integer")
VOSKELT_BUILTIN_TYPE(TypeInfo_SmallInt, SmallInt, "SmallInt")
VOSKELT_BUILTIN_TYPE(TypeInfo_Int64, Int64, "Int64")
VOSKELT_BUILTIN_TYPE(TypeInfo_Boolean, Boolean, "Boolean")
VOSKELT_BUILTIN_TYPE(TypeInfo_Double, Double, "Double")
VOSKELT_BUILTIN_TYPE(TypeInfo_Variant, Variant, "Variant")
VOSKELT_BUILTIN_TYPE(TypeInfo_TByteDynArray, ByteArray, "TByteDynArray")
#undef VOSKELT_BUILTIN_TYPE

TTypeInfo ClassTypeInfo(const char* name, const char* unit, TTypeFn parent, TRemotable* (*create)(),
                        std::initializer_list<TMemberSpec> members)
{
    TTypeInfo t;
    t.Kind = TTypeKind::Class;
    t.Name = QString::fromLatin1(name);
    t.UnitName = QString::fromLatin1(unit);
    t.Parent = parent;
    t.Create = create;
    t.Members.reserve(members.size());
    for (const TMemberSpec& spec : members) {
        TMemberInfo m;
        m.Name = QString::fromLatin1(spec.Name);
        m.Type = spec.Type;
        m.Index = spec.Index;
        m.Get = spec.Get;
        m.Set = spec.Set;
        m.Stored = spec.Stored;
        t.Members.push_back(std::move(m));
    }
    return t;
}

// Looks only at the members in type.Members; members declared by an ancestor need a call with the
// ancestor's type. Get and Set cast to the declaring class, so that part of the object must still
// exist when this runs.
void FreeOwnedMembers(TRemotable* o, const TTypeInfo& type)
{
    for (const auto& m : type.Members) {
        if (m.Type().Kind != TTypeKind::ObjectArray)
            continue;
        // The value holds the same list as the member, not a copy of its items, so clearing a slot
        // below reaches every array that shares the list.
        TValue v = m.Get(o);
        TObjArrayBase* arr = std::get_if<TObjArrayBase>(&v);
        if (!arr || !arr->IsAssigned())
            continue;
        for (int i = 0; i < arr->Length(); ++i) {
            TRemotable* item = arr->Item(i);
            // Two messages given the same array share these slots. The first to be destroyed
            // deletes the items and leaves nulls, so the second deletes nothing.
            arr->SetItem(i, nullptr);
            delete item;
        }
        m.Set(o, TObjArrayBase());
    }
    for (const auto& m : type.Members) {
        if (m.Type().Kind != TTypeKind::Class)
            continue;
        TValue v = m.Get(o);
        TRemotable* const* obj = std::get_if<TRemotable*>(&v);
        if (!obj || !*obj)
            continue;
        // The member is emptied before the delete, so code reached from the owned object's
        // destructor does not find a pointer to an object being destroyed.
        TRemotable* owned = *obj;
        m.Set(o, static_cast<TRemotable*>(nullptr));
        delete owned;
    }
}

// --- data context ---------------------------------------------------------------

namespace {
// One pointer per thread: objects created on another thread do not land in this thread's context.
thread_local TDataContext* activeContext = nullptr;
}

TDataContext::TDataContext() = default;

TDataContext::~TDataContext()
{
    // Oldest first: an owner is always created before what it owns, and its
    // destructor takes what it frees off the list.
    while (!m_objects.isEmpty()) {
        // With A owning B the list is A, B. Deleting A also deletes B, whose destructor removes B
        // from the list, so the loop tests for empty each time instead of iterating.
        TRemotable* o = m_objects.takeFirst();
        // The object is already off the list, so its destructor must not look for it there.
        o->FDataContext = nullptr;
        delete o;
    }
}

void TDataContext::AddObjectToDestroy(TRemotable* o)
{
    m_objects.append(o);
}

void TDataContext::RemoveObjectToDestroy(TRemotable* o)
{
    m_objects.removeOne(o);
}

void TDataContext::DetachAll()
{
    // The objects may outlive this context, and a pointer left behind would make their destructors
    // call into a context that is gone.
    for (TRemotable* o : std::as_const(m_objects))
        o->FDataContext = nullptr;
    m_objects.clear();
}

TDataContext* TDataContext::Active()
{
    return activeContext;
}

// Remembers the context active before, so scopes can nest. They must end in reverse order on the
// thread that opened them, and the context must outlive its scope.
TDataContext::Scope::Scope(TDataContext& c) : m_previous(activeContext)
{
    activeContext = &c;
}

TDataContext::Scope::~Scope()
{
    activeContext = m_previous;
}

}  // namespace soap

// --- TRemotable -------------------------------------------------------------------

TRemotable::TRemotable()
{
    // Runs before the derived constructors. If one of them throws, the TRemotable destructor still
    // runs and takes the object off the list.
    if (soap::TDataContext* c = soap::TDataContext::Active()) {
        c->AddObjectToDestroy(this);
        FDataContext = c;
    }
}

TRemotable::~TRemotable()
{
    if (FDataContext) {
        FDataContext->RemoveObjectToDestroy(this);
        FDataContext = nullptr;
    }
}

const soap::TTypeInfo& TRemotable::StaticType()
{
    static const soap::TTypeInfo t = [] {
        soap::TTypeInfo i = soap::SimpleTypeInfo(soap::TTypeKind::Class, QStringLiteral("TRemotable"),
                                                 QStringLiteral("InvokeRegistry"));
        i.Create = []() -> TRemotable* { return new TRemotable; };
        return i;
    }();
    return t;
}

soap::TXmlNode* TRemotable::ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter,
                                         const QString& name, const QString& uri)
{
    soap::TXmlNode& node = parent.AddElement(uri, name);
    converter.WriteMembers(*this, node);
    return &node;
}

void TRemotable::SOAPToObject(const soap::TXmlNode& node, soap::TSoapConverter& converter)
{
    converter.ReadMembers(node, *this);
}

// The member lists are empty, so the default member walk finds nothing declared by these classes.
// TXMLData overrides both conversion methods, and the value classes carry their data through
// NativeToXS and XSToNative.
#define VOSKELT_RUNTIME_CLASS(Class, Base)                                                           \
    const soap::TTypeInfo& Class::StaticType()                                                       \
    {                                                                                                \
        static const soap::TTypeInfo t = soap::ClassTypeInfo<Class, Base>(#Class, "InvokeRegistry", {}); \
        return t;                                                                                    \
    }
VOSKELT_RUNTIME_CLASS(TSOAPHeader, TRemotable)
VOSKELT_RUNTIME_CLASS(TRemotableXS, TRemotable)
VOSKELT_RUNTIME_CLASS(TXSDecimal, TRemotableXS)
VOSKELT_RUNTIME_CLASS(TXSDateTime, TRemotableXS)
VOSKELT_RUNTIME_CLASS(TXSDate, TRemotableXS)
VOSKELT_RUNTIME_CLASS(TXMLData, TRemotable)
VOSKELT_RUNTIME_CLASS(ERemotableException, TRemotable)
#undef VOSKELT_RUNTIME_CLASS

// --- XML Schema values -------------------------------------------------------------

namespace {

// Both texts go to arg in one call, so a "%2" inside the bad text is not taken for a placeholder.
[[noreturn]] void badValue(const QString& text, const char* type)
{
    throw ESOAPDomConvertError(QStringLiteral("\"%1\" is not a valid %2 value").arg(text, QLatin1String(type)));
}

// "Z", "+hh:mm" or "-hh:mm" as minutes east of UTC.
std::optional<int> parseZone(const QString& zone)
{
    // No zone is kept apart from an offset of 0, so a text without a zone is written back without
    // one.
    if (zone.isEmpty())
        return std::nullopt;
    if (zone == QLatin1String("Z"))
        return 0;
    // The fixed positions rely on the callers' patterns. For "-05:30" the sign is -1, h is 5 and m
    // is 30, giving -330.
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const int h = zone.mid(1, 2).toInt();
    const int m = zone.mid(4, 2).toInt();
    if (h > 14 || m > 59)
        throw ESOAPDomConvertError(QStringLiteral("\"%1\" is not a valid time zone").arg(zone));
    return sign * (h * 60 + m);
}

// Reverses parseZone: -330 becomes "-05:30". The absolute value is split so that the minutes carry
// no sign of their own. An offset read from "+00:00" is written as "Z".
QString zoneText(std::optional<int> offset)
{
    if (!offset)
        return QString();
    if (*offset == 0)
        return QStringLiteral("Z");
    const int a = std::abs(*offset);
    return QStringLiteral("%1%2:%3")
        .arg(*offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

// The sign is added separately so the year keeps four digits: year -44 gives "-0044".
QString dateText(const QDate& d)
{
    const int y = d.year();
    return QStringLiteral("%1%2-%3-%4")
        .arg(y < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(y), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace

void TXSDecimal::XSToNative(const QString& text)
{
    // Accepts "5." and ".5", but not an empty text, a lone point or an exponent such as "1e5".
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        badValue(text, "decimal");
    // Only the plus sign and outer blanks are dropped: " +1.50 " is kept as "1.50", trailing zero
    // included.
    m_text = t.startsWith(QLatin1Char('+')) ? t.mid(1) : t;
}

void TXSDateTime::SetValue(const QDate& d, const QTime& t, std::optional<int> offsetMinutes)
{
    m_date = d;
    m_time = t;
    m_offset = offsetMinutes;
}

double TXSDateTime::AsDateTime() const
{
    return ComposeDateTime(TDateTime::fromQDate(m_date), TDateTime::fromQTime(m_time)).value();
}

void TXSDateTime::SetAsDateTime(double value, std::optional<int> offsetMinutes)
{
    const TDateTime dt(value);
    m_date = dt.toQDate();
    m_time = dt.toQTime();
    m_offset = offsetMinutes;
}

QString TXSDateTime::NativeToXS() const
{
    QString s = dateText(m_date) + QLatin1Char('T') + m_time.toString(QStringLiteral("HH:mm:ss"));
    // The padding to three digits matters: 5 ms must give ".005", since ".5" would read as 500 ms.
    if (m_time.msec() != 0)
        s += QStringLiteral(".%1").arg(m_time.msec(), 3, 10, QLatin1Char('0'));
    return s + zoneText(m_offset);
}

void TXSDateTime::XSToNative(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(-?\\d{4,})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        badValue(text, "dateTime");
    // A year too large for int reads as 0, which QDate does not accept, so it is refused below
    // with other impossible dates.
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int h = m.captured(4).toInt();
    const int mi = m.captured(5).toInt();
    const int s = m.captured(6).toInt();
    int ms = 0;
    // The captured group includes the point, so ".25" reads as 0.25 and gives 250 ms. Rounding
    // avoids losing a millisecond when the product falls just under a whole number.
    if (m.capturedLength(7) > 1)
        ms = int(std::lround(m.captured(7).toDouble() * 1000.0));
    // ".9996" rounds to 1000, which QTime refuses. It is held at 999 instead of being carried into
    // the seconds.
    if (ms >= 1000)
        ms = 999;
    bool endOfDay = false;
    // Midnight at the end of a day: "2024-02-28T24:00:00" becomes 2024-02-29 at 00:00. Another
    // time with hour 24, such as 24:01:00, stays as it is and fails the QTime check.
    if (h == 24 && mi == 0 && s == 0 && ms == 0) {
        h = 0;
        endOfDay = true;
    }
    const QTime t(h, mi, s, ms);
    if (!d.isValid() || !t.isValid())
        badValue(text, "dateTime");
    if (endOfDay)
        d = d.addDays(1);
    // parseZone can throw, so it runs before any field is assigned; a bad zone leaves date, time
    // and offset unchanged.
    m_offset = parseZone(m.captured(8));
    m_date = d;
    m_time = t;
}

double TXSDate::AsDate() const
{
    return TDateTime::fromQDate(m_date).value();
}

QString TXSDate::NativeToXS() const
{
    return dateText(m_date) + zoneText(m_offset);
}

void TXSDate::XSToNative(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(-?\\d{4,})-(\\d{2})-(\\d{2})(Z|[+-]\\d{2}:\\d{2})?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        badValue(text, "date");
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        badValue(text, "date");
    // Assigned first for the same reason as in TXSDateTime: a bad zone throws before the date
    // changes.
    m_offset = parseZone(m.captured(4));
    m_date = d;
}

// --- raw XML ---------------------------------------------------------------------

TXMLData::TXMLData() : m_content(std::make_unique<soap::TXmlNode>()) {}

// Defined here because the header only declares TXmlNode, and unique_ptr needs the full type to
// delete it.
TXMLData::~TXMLData() = default;

QString TXMLData::XML() const
{
    return soap::WriteXmlFragment(*m_content);
}

void TXMLData::LoadFromXML(const QString& fragment)
{
    // If parsing throws, the assignment does not happen and the previous content stays.
    m_content = soap::ParseXmlFragment(fragment);
}

void TXMLData::SetContent(const soap::TXmlNode& node)
{
    // The copy is finished before the old content is released, so node may be this object's own
    // content.
    auto content = std::make_unique<soap::TXmlNode>();
    for (const auto& c : node.Children)
        content->Adopt(c->Clone());
    m_content = std::move(content);
}

soap::TXmlNode* TXMLData::ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter&, const QString& name,
                                       const QString& uri)
{
    // The children are cloned, not moved, so the object keeps its content and can be written
    // again.
    soap::TXmlNode& node = parent.AddElement(uri, name);
    for (const auto& c : m_content->Children)
        node.Adopt(c->Clone());
    return &node;
}

void TXMLData::SOAPToObject(const soap::TXmlNode& node, soap::TSoapConverter&)
{
    SetContent(node);
}

// --- remote exceptions --------------------------------------------------------------

ERemotableException::ERemotableException(const QString& message, const QString& faultCode, const QString& faultActor)
    : Exception(message), FaultCode(faultCode), FaultActor(faultActor)
{
}

// TRemotable cannot be copied, so the copy starts with a fresh one. FaultObject is shared by all
// copies and lives until the last of them is gone.
ERemotableException::ERemotableException(const ERemotableException& other)
    : Exception(other),
      TRemotable(),
      FaultCode(other.FaultCode),
      FaultActor(other.FaultActor),
      FaultDetail(other.FaultDetail),
      FaultObject(other.FaultObject)
{
}
