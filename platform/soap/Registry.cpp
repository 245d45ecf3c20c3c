/*
 * Keeps what the bindings register about interfaces and types, and answers the questions the
 * converter and the transport ask when they write or read a message. TInvokableClassRegistry holds
 * an entry per interface, to which later registrations add actions, options, headers, methods and
 * parameters; TRemotableTypeRegistry maps types to XML names and back. Entries are found by the
 * address of their type information, so an interface or type has to be registered before its
 * details. Each registry guards its entries with its own lock, hands out copies, and writes
 * registrations to a journal when one is set.
 */
#include "platform/soap/Registry.h"

#include <QMutexLocker>

namespace soap {

// Compares the exact name, case included, and returns the first match; the pointer leads into
// Methods and is good only as long as that list is unchanged.
const TIntfMethEntry* TIntfMetaData::FindMethod(const QString& name) const
{
    for (const auto& m : Methods)
        if (m.Name == name)
            return &m;
    return nullptr;
}

// Takes either a bare name or a bracketed list of attributes. [ExtName="a-b", Namespace="urn:x"]
// gives ExtName a-b and Namespace urn:x, while the plain text a-b sets ExtName alone. Keys are
// compared without regard to case, and unknown ones are skipped.
TExternalNameAttrs ParseExternalName(const QString& text)
{
    TExternalNameAttrs r;
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        r.ExtName = t;
        return r;
    }
    // [Key="value", Key2="value2"]
    int i = 1;
    const int n = t.size();
    while (i < n) {
        while (i < n && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char(',')))
            ++i;
        // Each round moves i behind an equals sign, so the loop ends on any text. Where the text
        // breaks off, the attributes read so far are kept.
        const int eq = t.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = t.mid(i, eq - i).trimmed();
        i = eq + 1;
        QString value;
        // A quoted value runs to the next quote and may hold commas and brackets; an unquoted one
        // stops at the first of either.
        if (i < n && t[i] == QLatin1Char('"')) {
            const int close = t.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                break;
            value = t.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            int end = i;
            while (end < n && t[end] != QLatin1Char(',') && t[end] != QLatin1Char(']'))
                ++end;
            value = t.mid(i, end - i).trimmed();
            i = end;
        }
        if (key.compare(QLatin1String("ExtName"), Qt::CaseInsensitive) == 0)
            r.ExtName = value;
        else if (key.compare(QLatin1String("ArrayItemName"), Qt::CaseInsensitive) == 0)
            r.ArrayItemName = value;
        else if (key.compare(QLatin1String("ReturnName"), Qt::CaseInsensitive) == 0)
            r.ReturnName = value;
        else if (key.compare(QLatin1String("Namespace"), Qt::CaseInsensitive) == 0)
            r.Namespace = value;
        if (i < n && t[i] == QLatin1Char(']'))
            break;
    }
    return r;
}

// The journal has a lock of its own because both registries may write to the same one, each
// holding only its own lock.
void TRegistrationJournal::Add(const QString& line)
{
    QMutexLocker lock(&m_lock);
    m_lines.append(line);
}

QStringList TRegistrationJournal::Lines() const
{
    QMutexLocker lock(&m_lock);
    return m_lines;
}

QString XMLFlagsText(int flags)
{
    static const QList<QPair<int, const char*>> names = {
        {IS_OPTN, "IS_OPTN"}, {IS_UNBD, "IS_UNBD"}, {IS_NLBL, "IS_NLBL"}, {IS_UNQL, "IS_UNQL"},
        {IS_ATTR, "IS_ATTR"}, {IS_TEXT, "IS_TEXT"}, {IS_REF, "IS_REF"},   {IS_QUAL, "IS_QUAL"}};
    QStringList set;
    // Names come in the order of the table, whatever order the flags were combined in: IS_NLBL |
    // IS_OPTN gives [IS_OPTN, IS_NLBL]. NoIndex is not a set of flags and gives [].
    for (const auto& [bit, name] : names)
        if (flags != NoIndex && (flags & bit))
            set.append(QString::fromLatin1(name));
    return QLatin1Char('[') + set.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Keeps an empty text visible in a journal line, as a pair of quotes; quotes inside the text are
// not escaped.
QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

namespace {

const char* invokeOptionName(TIntfInvokeOption o)
{
    // Indexed by the option's number, so the names must stay in the order of the enumeration, and
    // a new option needs its name here.
    static const char* const names[] = {"ioDefault",          "ioDocument",           "ioLiteral",
                                        "ioHasDefaultSOAPAction", "ioHasReturnParamNames", "ioHasNamespace",
                                        "ioIsAppServerSOAP",  "ioHasUDDIInfo",        "ioHasAllSOAPActions",
                                        "ioSOAP12"};
    return names[int(o)];
}

QString serializationText(TSerializationOptions set)
{
    static const char* const names[] = {"xoHolderClass", "xoAttributeOnLastMember", "xoInlineArrays",
                                        "xoLiteralParam", "xoSimpleTypeWrapper"};
    QStringList items;
    // Goes through all 32 bits so that one without a name still shows: bits 0 and 2 give
    // {xoHolderClass, xoInlineArrays}, bit 7 gives {xoOption7}.
    for (int i = 0; i < 32; ++i)
        if (set.bits() & (quint32(1) << i))
            items.append(i < 5 ? QString::fromLatin1(names[i]) : QStringLiteral("xoOption%1").arg(i));
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

}  // namespace soap

using soap::quoted;

// --- invoke registry ----------------------------------------------------------

const TMethodRegEntry* TInvokableEntry::MethodInfo(const QString& internalName) const
{
    for (const auto& m : Methods)
        if (m.InternalName == internalName)
            return &m;
    return nullptr;
}

const TParamRegEntry* TInvokableEntry::ParamInfo(const QString& methodName, const QString& internalParamName) const
{
    // Both names must match, since different methods may have parameters of the same name.
    for (const auto& p : Params)
        if (p.MethodName == methodName && p.InternalParamName == internalParamName)
            return &p;
    return nullptr;
}

// The caller must hold m_lock. Interfaces are told apart by address, not by name, and the pointer
// must not be kept beyond the lock, as a later append can move the entries.
TInvokableEntry* TInvokableClassRegistry::find(const soap::TIntfMetaData& Info)
{
    for (auto& e : m_entries)
        if (e.Info == &Info)
            return &e;
    return nullptr;
}

const TInvokableEntry* TInvokableClassRegistry::find(const soap::TIntfMetaData& Info) const
{
    for (const auto& e : m_entries)
        if (e.Info == &Info)
            return &e;
    return nullptr;
}

void TInvokableClassRegistry::RegisterInterface(const soap::TIntfMetaData& Info, const QString& Namespace,
                                                const QString& WSDLEncoding, const QString& Doc,
                                                const QString& ExtName)
{
    // Written before the lock is taken, because record() locks the same mutex. A repeated
    // registration therefore still appears in the journal, though it changes nothing below.
    record(QStringLiteral("RegisterInterface %1 %2 %3 %4 %5")
               .arg(Info.Name, quoted(Namespace), quoted(WSDLEncoding), quoted(Doc), quoted(ExtName)));
    QMutexLocker lock(&m_lock);
    if (find(Info))
        return;
    TInvokableEntry e;
    // Only the address is kept, so the interface's information must live as long as the registry.
    e.Info = &Info;
    e.Namespace = Namespace;
    e.WSDLEncoding = WSDLEncoding;
    e.Documentation = Doc;
    e.ExtName = ExtName;
    m_entries.append(e);
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const soap::TIntfMetaData& Info, const QString& DefSOAPAction)
{
    record(QStringLiteral("RegisterDefaultSOAPAction %1 %2").arg(Info.Name, quoted(DefSOAPAction)));
    QMutexLocker lock(&m_lock);
    // An interface that is not registered yet is passed over silently; only the journal line
    // remains. The same holds for the other details registered below.
    if (auto* e = find(Info)) {
        e->SOAPAction = DefSOAPAction;
        e->Options.include(ioHasDefaultSOAPAction);
    }
}

void TInvokableClassRegistry::RegisterAllSOAPActions(const soap::TIntfMetaData& Info, const QString& AllSOAPActions)
{
    record(QStringLiteral("RegisterAllSOAPActions %1 %2").arg(Info.Name, quoted(AllSOAPActions)));
    QMutexLocker lock(&m_lock);
    if (auto* e = find(Info)) {
        // Uses the same field as the default action; the option set with it tells ActionOf to read
        // the text as a list.
        e->SOAPAction = AllSOAPActions;
        e->Options.include(ioHasAllSOAPActions);
    }
}

void TInvokableClassRegistry::RegisterInvokeOptions(const soap::TIntfMetaData& Info, TIntfInvokeOption InvokeOption)
{
    record(QStringLiteral("RegisterInvokeOptions %1 %2")
               .arg(Info.Name, QString::fromLatin1(soap::invokeOptionName(InvokeOption))));
    QMutexLocker lock(&m_lock);
    // Options add up over several calls; none is taken away.
    if (auto* e = find(Info))
        e->Options.include(InvokeOption);
}

void TInvokableClassRegistry::RegisterHeaderClass(const soap::TIntfMetaData& Info, const soap::TTypeInfo& AClass,
                                                  const QString& HeaderName, const QString& HeaderNamespace,
                                                  eHeaderMethodType DefaultMethodType, bool Required)
{
    static const char* const methodTypes[] = {"hmtAll", "hmtRequest", "hmtResponse"};
    record(QStringLiteral("RegisterHeaderClass %1 %2 %3 %4 %5 %6")
               .arg(Info.Name, AClass.Name, quoted(HeaderName), quoted(HeaderNamespace),
                    QString::fromLatin1(methodTypes[DefaultMethodType]),
                    Required ? QStringLiteral("required") : QStringLiteral("optional")));
    QMutexLocker lock(&m_lock);
    auto* e = find(Info);
    if (!e)
        return;
    // The same class may be registered again under another header name. For the same class and
    // name the first registration stays, unlike methods and parameters, where the last one wins.
    for (const auto& h : e->Headers)
        if (h.Class == &AClass && h.HeaderName == HeaderName)
            return;
    e->Headers.append({&AClass, HeaderName, HeaderNamespace, DefaultMethodType, Required});
}

void TInvokableClassRegistry::RegisterMethodInfo(const soap::TIntfMetaData& Info, const QString& InternalName,
                                                 const QString& ExternalName, const QString& ReturnName,
                                                 int XMLOptions)
{
    record(QStringLiteral("RegisterMethodInfo %1 %2 %3 %4 %5")
               .arg(Info.Name, InternalName, quoted(ExternalName), quoted(ReturnName),
                    soap::XMLFlagsText(XMLOptions)));
    QMutexLocker lock(&m_lock);
    auto* e = find(Info);
    if (!e)
        return;
    for (auto& m : e->Methods)
        if (m.InternalName == InternalName) {
            // Replaces the whole record, so values left empty in the later call also overwrite the
            // earlier ones.
            m = {InternalName, ExternalName, ReturnName, XMLOptions};
            return;
        }
    e->Methods.append({InternalName, ExternalName, ReturnName, XMLOptions});
}

void TInvokableClassRegistry::RegisterParamInfo(const soap::TIntfMetaData& Info, const QString& MethodName,
                                                const QString& InternalParamName,
                                                const QString& ExternalParamName, const QString& Namespace,
                                                int XMLOptions)
{
    record(QStringLiteral("RegisterParamInfo %1 %2 %3 %4 %5 %6")
               .arg(Info.Name, MethodName, InternalParamName, quoted(ExternalParamName), quoted(Namespace),
                    soap::XMLFlagsText(XMLOptions)));
    QMutexLocker lock(&m_lock);
    auto* e = find(Info);
    if (!e)
        return;
    // A parameter is identified by its method and its internal name together, the same pair
    // ParamInfo searches for.
    for (auto& p : e->Params)
        if (p.MethodName == MethodName && p.InternalParamName == InternalParamName) {
            p = {MethodName, InternalParamName, ExternalParamName, Namespace, XMLOptions};
            return;
        }
    e->Params.append({MethodName, InternalParamName, ExternalParamName, Namespace, XMLOptions});
}

std::optional<TInvokableEntry> TInvokableClassRegistry::Entry(const soap::TIntfMetaData& Info) const
{
    // The copy is made while the lock is held, so the caller can go on using it while other
    // threads register.
    QMutexLocker lock(&m_lock);
    if (const auto* e = find(Info))
        return *e;
    return std::nullopt;
}

std::optional<TInvokableEntry> TInvokableClassRegistry::EntryByName(const QString& interfaceName) const
{
    QMutexLocker lock(&m_lock);
    // Names need not be unique here, as entries are told apart by address; the first one
    // registered under the name is returned.
    for (const auto& e : m_entries)
        if (e.Info->Name == interfaceName)
            return e;
    return std::nullopt;
}

bool TInvokableClassRegistry::IsRegistered(const soap::TIntfMetaData& Info) const
{
    QMutexLocker lock(&m_lock);
    return find(Info) != nullptr;
}

int TInvokableClassRegistry::Count() const
{
    QMutexLocker lock(&m_lock);
    return int(m_entries.size());
}

QString TInvokableClassRegistry::GetActionURIOfIndex(const soap::TIntfMetaData& Info, const QString& methodName,
                                                     int index) const
{
    QMutexLocker lock(&m_lock);
    const auto* e = find(Info);
    // An unregistered interface gives an empty action. ActionOf takes no lock itself, so it can
    // work on the entry in place here and on a copy in THTTPRIO::Invoke.
    return e ? ActionOf(*e, methodName, index) : QString();
}

// Tries three sources in a fixed order: the default action, the list of all actions, and last the
// namespace with the method's name, as in urn:x#Add. The default comes first even when both
// options are set.
QString TInvokableClassRegistry::ActionOf(const TInvokableEntry& e, const QString& methodName, int index)
{
    if (e.Options.contains(ioHasDefaultSOAPAction)) {
        QString action = e.SOAPAction;
        const QString placeholder = QStringLiteral("%operationName%");
        const int at = action.indexOf(placeholder);
        // Only the first placeholder is filled in: urn:x/%operationName% with the method Add
        // becomes urn:x/Add. A text without one serves every method as it stands.
        if (at >= 0)
            action.replace(at, placeholder.size(), methodName);
        return action;
    }
    if (e.Options.contains(ioHasAllSOAPActions)) {
        // The first character is read next, which an empty text does not have.
        if (e.SOAPAction.isEmpty())
            return QString();
        // The list names its own separator by starting with it. "|urn:a|urn:b" splits at "|", the
        // empty piece before the first separator is dropped, and index 1 gives urn:b. An index
        // outside the list gives an empty action.
        const QStringList pieces = e.SOAPAction.split(e.SOAPAction.at(0), Qt::SkipEmptyParts);
        return index >= 0 && index < pieces.size() ? pieces.at(index) : QString();
    }
    return e.Namespace + QLatin1Char('#') + methodName;
}

// --- remotable-type registry ----------------------------------------------------

QString TRemotableTypeRegistry::XMLSchemaNamespace()
{
    return QStringLiteral("http://www.w3.org/2001/XMLSchema");
}

TRemotableTypeRegistry::TRemotableTypeRegistry()
{
    const QString xsd = XMLSchemaNamespace();
    // The built-in types go through add() directly, so they leave no lines in a journal. Order
    // matters where two types share an XML name: EntryByXML finds TypeInfo_String for xsd:string
    // because it stands before the wide string.
    add(soap::TypeInfo_String(), xsd, QStringLiteral("string"), QString(), true, ocDefault);
    add(soap::TypeInfo_WideString(), xsd, QStringLiteral("string"), QString(), true, ocDefault);
    add(soap::TypeInfo_Integer(), xsd, QStringLiteral("int"), QString(), true, ocDefault);
    add(soap::TypeInfo_SmallInt(), xsd, QStringLiteral("short"), QString(), true, ocDefault);
    add(soap::TypeInfo_Int64(), xsd, QStringLiteral("long"), QString(), true, ocDefault);
    add(soap::TypeInfo_Boolean(), xsd, QStringLiteral("boolean"), QString(), true, ocDefault);
    add(soap::TypeInfo_Double(), xsd, QStringLiteral("double"), QString(), true, ocDefault);
    add(soap::TypeInfo_TByteDynArray(), xsd, QStringLiteral("base64Binary"), QString(), true, ocDefault);
    add(soap::TypeInfo_Variant(), xsd, QStringLiteral("anyType"), QString(), true, ocDefault);
    add(TXSDecimal::StaticType(), xsd, QStringLiteral("decimal"), QString(), true, ocDefault);
    add(TXSDateTime::StaticType(), xsd, QStringLiteral("dateTime"), QString(), true, ocDefault);
    add(TXSDate::StaticType(), xsd, QStringLiteral("date"), QString(), true, ocDefault);
}

// The caller must hold m_lock, except during construction. A type may have several entries under
// different names, but a second one under the same name is ignored, even with another URI.
void TRemotableTypeRegistry::add(const soap::TTypeInfo& info, const QString& uri, const QString& name,
                                 const QString& ext, bool isScalar, TObjMultiOptions multiRef)
{
    const QString n = name.isEmpty() ? info.Name : name;
    for (const auto& e : m_entries)
        if (e.Info == &info && e.Name == n)
            return;
    TRemRegEntry e;
    e.Info = &info;
    // An empty URI becomes urn: and the unit's name, the same default TypeInfoToXSD gives for a
    // type that was never registered.
    e.URI = uri.isEmpty() ? QStringLiteral("urn:") + info.UnitName : uri;
    e.Name = n;
    e.ExtName = ext;
    e.IsScalar = isScalar;
    e.MultiRefOpt = multiRef;
    m_entries.append(e);
}

void TRemotableTypeRegistry::RegisterXSClass(const soap::TTypeInfo& AClass, const QString& URI, const QString& Name,
                                             const QString& ExtName, bool IsScalar, TObjMultiOptions MultiRefOpt)
{
    static const char* const multiRef[] = {"ocDefault", "ocMultiRef", "ocNoMultiRef"};
    record(QStringLiteral("RegisterXSClass %1 %2 %3 %4 %5 %6")
               .arg(AClass.Name, quoted(URI), quoted(Name), quoted(ExtName),
                    IsScalar ? QStringLiteral("scalar") : QStringLiteral("object"),
                    QString::fromLatin1(multiRef[MultiRefOpt])));
    QMutexLocker lock(&m_lock);
    add(AClass, URI, Name, ExtName, IsScalar, MultiRefOpt);
}

void TRemotableTypeRegistry::RegisterXSInfo(const soap::TTypeInfo& Info, const QString& URI, const QString& Name,
                                            const QString& ExtName)
{
    record(QStringLiteral("RegisterXSInfo %1 %2 %3 %4").arg(Info.Name, quoted(URI), quoted(Name), quoted(ExtName)));
    QMutexLocker lock(&m_lock);
    // Types registered this way count as not scalar and get the default multi-reference setting.
    add(Info, URI, Name, ExtName, false, ocDefault);
}

void TRemotableTypeRegistry::RegisterExternalPropName(const soap::TTypeInfo& Info, const QString& InternalName,
                                                      const QString& ExternalName)
{
    record(QStringLiteral("RegisterExternalPropName %1 %2 %3").arg(Info.Name, InternalName, quoted(ExternalName)));
    QMutexLocker lock(&m_lock);
    for (auto& e : m_entries)
        if (e.Info == &Info) {
            // Goes to the type's first entry and is lost if there is none. Nothing is replaced:
            // the lookups stop at the first match, so the earliest name given to a property stays
            // in force.
            e.PropNameMap.append({InternalName, ExternalName});
            return;
        }
}

void TRemotableTypeRegistry::RegisterSerializeOptions(const soap::TTypeInfo& AClass, TSerializationOptions SerialOpt)
{
    record(QStringLiteral("RegisterSerializeOptions %1 %2").arg(AClass.Name, soap::serializationText(SerialOpt)));
    QMutexLocker lock(&m_lock);
    for (auto& e : m_entries)
        if (e.Info == &AClass) {
            // Replaces the earlier set instead of adding to it, and does so in the first entry,
            // the one SerializeOptions reads.
            e.SerializationOpt = SerialOpt;
            return;
        }
}

// The caller must hold m_lock. For a type registered under several names this makes the first
// registration the one that decides its name, options and enumeration texts.
const TRemRegEntry* TRemotableTypeRegistry::firstOf(const soap::TTypeInfo& Info) const
{
    for (const auto& e : m_entries)
        if (e.Info == &Info)
            return &e;
    return nullptr;
}

std::optional<TRemRegEntry> TRemotableTypeRegistry::EntryOf(const soap::TTypeInfo& Info) const
{
    QMutexLocker lock(&m_lock);
    if (const auto* e = firstOf(Info))
        return *e;
    return std::nullopt;
}

std::optional<TRemRegEntry> TRemotableTypeRegistry::EntryByXML(const QString& URI, const QString& XMLName) const
{
    QMutexLocker lock(&m_lock);
    // The reverse direction: several types can share one XML name, and the one registered earliest
    // is returned.
    for (const auto& e : m_entries)
        if (e.URI == URI && e.XMLName() == XMLName)
            return e;
    return std::nullopt;
}

QList<TRemRegEntry> TRemotableTypeRegistry::Entries() const
{
    QMutexLocker lock(&m_lock);
    return m_entries;
}

int TRemotableTypeRegistry::Count() const
{
    QMutexLocker lock(&m_lock);
    return int(m_entries.size());
}

QPair<QString, QString> TRemotableTypeRegistry::TypeInfoToXSD(const soap::TTypeInfo& Info) const
{
    QMutexLocker lock(&m_lock);
    if (const auto* e = firstOf(Info))
        return {e->URI, e->XMLName()};
    return {QStringLiteral("urn:") + Info.UnitName, Info.Name};
}

QString TRemotableTypeRegistry::ExternalPropName(const soap::TTypeInfo& AClass, const QString& InternalName) const
{
    QMutexLocker lock(&m_lock);
    const soap::TTypeInfo* c = &AClass;
    // Goes from the class up through its ancestors, so a name registered for a derived class hides
    // the ancestor's. TRemotable ends the walk and is not searched itself.
    while (c && c != &TRemotable::StaticType()) {
        for (const auto& e : m_entries)
            if (e.Info == c)
                for (const auto& p : e.PropNameMap)
                    if (p.first == InternalName)
                        return p.second;
        c = c->Parent ? &c->Parent() : nullptr;
    }
    return QString();
}

QString TRemotableTypeRegistry::EnumValueName(const soap::TTypeInfo& Info, int ordinal) const
{
    // An ordinal outside the enumeration is written as its number: with three values, 5 gives "5"
    // instead of an access beyond the list.
    if (ordinal < 0 || ordinal >= Info.Values.size())
        return QString::number(ordinal);
    const QString id = Info.Values.at(ordinal);
    QMutexLocker lock(&m_lock);
    // For an enumeration the property map holds its values: the identifier first, the text used in
    // XML second. A value without an entry is written as its identifier.
    if (const auto* e = firstOf(Info))
        for (const auto& p : e->PropNameMap)
            if (p.first == id)
                return soap::ParseExternalName(p.second).ExtName;
    return id;
}

int TRemotableTypeRegistry::EnumOrdinal(const soap::TTypeInfo& Info, const QString& text) const
{
    {
        // Registered texts are tried before identifiers, so a text that is both means the value it
        // was registered for. The block ends the lock early, since the last lookup needs only
        // Info.
        QMutexLocker lock(&m_lock);
        if (const auto* e = firstOf(Info))
            for (const auto& p : e->PropNameMap)
                if (soap::ParseExternalName(p.second).ExtName == text)
                    return int(Info.Values.indexOf(p.first));
    }
    // Identifiers are accepted even for values that have another text registered. An unknown text
    // gives -1, which the caller has to check.
    return int(Info.Values.indexOf(text));
}

TSerializationOptions TRemotableTypeRegistry::SerializeOptions(const soap::TTypeInfo& AClass) const
{
    QMutexLocker lock(&m_lock);
    if (const auto* e = firstOf(AClass))
        return e->SerializationOpt;
    return {};
}

TInvokableClassRegistry& InvRegistry()
{
    // Created at the first call, so registrations run by static initialisers of other source files
    // find it ready whatever their order.
    static TInvokableClassRegistry registry;
    return registry;
}

TRemotableTypeRegistry& RemTypeRegistry()
{
    static TRemotableTypeRegistry registry;
    return registry;
}

void TInvokableClassRegistry::SetJournal(soap::TRegistrationJournal* journal)
{
    QMutexLocker lock(&m_lock);
    // The registry does not own the journal, which must live until another one or null is set;
    // null turns recording off.
    m_journal = journal;
}

void TInvokableClassRegistry::record(const QString& line)
{
    // The lock is held while the line is written, so once SetJournal has returned, no thread is
    // still writing to the journal it replaced.
    QMutexLocker lock(&m_lock);
    if (m_journal)
        m_journal->Add(line);
}

void TRemotableTypeRegistry::SetJournal(soap::TRegistrationJournal* journal)
{
    QMutexLocker lock(&m_lock);
    m_journal = journal;
}

void TRemotableTypeRegistry::record(const QString& line)
{
    // Takes the lock on its own, apart from the change that follows, so with several threads the
    // order of the lines can differ from the order of the changes.
    QMutexLocker lock(&m_lock);
    if (m_journal)
        m_journal->Add(line);
}
