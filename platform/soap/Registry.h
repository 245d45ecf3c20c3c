#pragma once
// The two registries of the SOAP run time: the invoke registry, which knows
// each invokable interface with its namespace, SOAPAction rule, style options,
// headers and per-operation XML details, and the remotable-type registry, which
// knows each message class and named type with its XML name and namespace, the
// external names of its members and its serialization options.
//
// Registrations only add; a repeated registration changes nothing, and what is
// registered for an interface or type not registered yet is dropped. Both
// registries lock themselves around each operation.
#include "platform/soap/Remotable.h"

#include <QMutex>
#include <QUuid>

namespace soap {

// --- interface type information ---------------------------------------------
enum class TParamFlag { In, Const, Var, Out };

struct TIntfParamEntry {
    QString Name;
    TTypeFn Type = nullptr;
    TParamFlag Flag = TParamFlag::Const;
};

struct TIntfMethEntry {
    QString Name;
    int Pos = 0;  // from 0, in declaration order
    QList<TIntfParamEntry> Params;
    TTypeFn ResultType = nullptr;  // nullptr: no result
};

struct TIntfMetaData {
    QString Name;
    QString UnitName;
    QUuid IID;
    QList<TIntfMethEntry> Methods;

    const TIntfMethEntry* FindMethod(const QString& name) const;
};

// Splits an external-name text: a list of attributes in square brackets
// ([ArrayItemName="X", ExtName="Y", ReturnName="Z", Namespace="U"]) or a plain
// name, which counts as ExtName.
struct TExternalNameAttrs {
    QString ExtName;
    QString ArrayItemName;
    QString ReturnName;
    QString Namespace;
};
TExternalNameAttrs ParseExternalName(const QString& text);

// A record of the registration calls made into the registries it is given to,
// one line per call with its arguments, in the order they were made. Used to
// check a unit's initialization against what its service description asks.
class TRegistrationJournal {
public:
    void Add(const QString& line);
    QStringList Lines() const;

private:
    mutable QMutex m_lock;
    QStringList m_lines;
};

QString XMLFlagsText(int flags);
QString quoted(const QString& s);

}  // namespace soap

enum TIntfInvokeOption {
    ioDefault,
    ioDocument,              // document style (else RPC)
    ioLiteral,               // literal use: the one parameter is the body element
    ioHasDefaultSOAPAction,
    ioHasReturnParamNames,
    ioHasNamespace,
    ioIsAppServerSOAP,
    ioHasUDDIInfo,
    ioHasAllSOAPActions,
    ioSOAP12,
};
using TIntfInvokeOptions = TSet<TIntfInvokeOption>;

enum eHeaderMethodType { hmtAll, hmtRequest, hmtResponse };
enum TObjMultiOptions { ocDefault, ocMultiRef, ocNoMultiRef };

struct THeaderRegEntry {
    const soap::TTypeInfo* Class = nullptr;
    QString HeaderName;
    QString HeaderNamespace;
    eHeaderMethodType DefaultMethodType = hmtAll;
    bool Required = false;
};

struct TMethodRegEntry {
    QString InternalName;
    QString ExternalName;
    QString ReturnName;  // the "[ReturnName=...]" text
    int XMLOptions = 0;
};

struct TParamRegEntry {
    QString MethodName;
    QString InternalParamName;
    QString ExternalParamName;
    QString Namespace;  // "", "[ArrayItemName=...]" or "[Namespace=...]"
    int XMLOptions = 0;
};

struct TInvokableEntry {
    const soap::TIntfMetaData* Info = nullptr;
    QString Namespace;
    QString WSDLEncoding;
    QString Documentation;
    QString ExtName;
    QString SOAPAction;
    TIntfInvokeOptions Options;
    QList<THeaderRegEntry> Headers;
    QList<TMethodRegEntry> Methods;
    QList<TParamRegEntry> Params;

    const TMethodRegEntry* MethodInfo(const QString& internalName) const;
    const TParamRegEntry* ParamInfo(const QString& methodName, const QString& internalParamName) const;
};

class TInvokableClassRegistry {
public:
    TInvokableClassRegistry() = default;
    TInvokableClassRegistry(const TInvokableClassRegistry&) = delete;
    TInvokableClassRegistry& operator=(const TInvokableClassRegistry&) = delete;

    void RegisterInterface(const soap::TIntfMetaData& Info, const QString& Namespace, const QString& WSDLEncoding,
                           const QString& Doc = QString(), const QString& ExtName = QString());
    void RegisterDefaultSOAPAction(const soap::TIntfMetaData& Info, const QString& DefSOAPAction);
    void RegisterAllSOAPActions(const soap::TIntfMetaData& Info, const QString& AllSOAPActions);
    void RegisterInvokeOptions(const soap::TIntfMetaData& Info, TIntfInvokeOption InvokeOption);
    void RegisterHeaderClass(const soap::TIntfMetaData& Info, const soap::TTypeInfo& AClass, const QString& HeaderName,
                             const QString& HeaderNamespace, eHeaderMethodType DefaultMethodType = hmtAll,
                             bool Required = false);
    void RegisterMethodInfo(const soap::TIntfMetaData& Info, const QString& InternalName, const QString& ExternalName,
                            const QString& ReturnName, int XMLOptions);
    void RegisterParamInfo(const soap::TIntfMetaData& Info, const QString& MethodName,
                           const QString& InternalParamName, const QString& ExternalParamName,
                           const QString& Namespace, int XMLOptions);

    // A copy of the entry of an interface (empty when not registered).
    std::optional<TInvokableEntry> Entry(const soap::TIntfMetaData& Info) const;
    std::optional<TInvokableEntry> EntryByName(const QString& interfaceName) const;
    bool IsRegistered(const soap::TIntfMetaData& Info) const;
    int Count() const;

    // The SOAPAction of the operation at `index` named `methodName`.
    QString GetActionURIOfIndex(const soap::TIntfMetaData& Info, const QString& methodName, int index) const;
    static QString ActionOf(const TInvokableEntry& entry, const QString& methodName, int index);

    // Every later call is also recorded in `journal` (nullptr: none).
    void SetJournal(soap::TRegistrationJournal* journal);

private:
    void record(const QString& line);
    soap::TRegistrationJournal* m_journal = nullptr;
    TInvokableEntry* find(const soap::TIntfMetaData& Info);
    const TInvokableEntry* find(const soap::TIntfMetaData& Info) const;
    mutable QMutex m_lock;
    QList<TInvokableEntry> m_entries;
};

struct TRemRegEntry {
    const soap::TTypeInfo* Info = nullptr;
    QString URI;
    QString Name;
    QString ExtName;
    bool IsScalar = false;
    TObjMultiOptions MultiRefOpt = ocDefault;
    TSerializationOptions SerializationOpt;
    QList<QPair<QString, QString>> PropNameMap;

    QString XMLName() const { return ExtName.isEmpty() ? Name : ExtName; }
};

class TRemotableTypeRegistry {
public:
    // Registers the built-in types under their XML Schema names.
    TRemotableTypeRegistry();
    TRemotableTypeRegistry(const TRemotableTypeRegistry&) = delete;
    TRemotableTypeRegistry& operator=(const TRemotableTypeRegistry&) = delete;

    static QString XMLSchemaNamespace();

    void RegisterXSClass(const soap::TTypeInfo& AClass, const QString& URI = QString(), const QString& Name = QString(),
                         const QString& ExtName = QString(), bool IsScalar = false,
                         TObjMultiOptions MultiRefOpt = ocDefault);
    void RegisterXSInfo(const soap::TTypeInfo& Info, const QString& URI = QString(), const QString& Name = QString(),
                        const QString& ExtName = QString());
    void RegisterExternalPropName(const soap::TTypeInfo& Info, const QString& InternalName,
                                  const QString& ExternalName);
    void RegisterSerializeOptions(const soap::TTypeInfo& AClass, TSerializationOptions SerialOpt);

    // The first entry of a type.
    std::optional<TRemRegEntry> EntryOf(const soap::TTypeInfo& Info) const;
    // The first entry with this namespace and XML name.
    std::optional<TRemRegEntry> EntryByXML(const QString& URI, const QString& XMLName) const;
    QList<TRemRegEntry> Entries() const;
    int Count() const;

    // XML name and namespace of a type: its first entry's, else the type's own
    // name in "urn:" + unit.
    QPair<QString, QString> TypeInfoToXSD(const soap::TTypeInfo& Info) const;
    // The external-name text of a member of a class: looked up in the map of
    // the class and then of its ancestors below TRemotable.
    QString ExternalPropName(const soap::TTypeInfo& AClass, const QString& InternalName) const;
    // The text written for an enumeration value.
    QString EnumValueName(const soap::TTypeInfo& Info, int ordinal) const;
    // The ordinal of the text read for an enumeration value, -1 when none.
    int EnumOrdinal(const soap::TTypeInfo& Info, const QString& text) const;
    TSerializationOptions SerializeOptions(const soap::TTypeInfo& AClass) const;

    // Every later call is also recorded in `journal` (nullptr: none).
    void SetJournal(soap::TRegistrationJournal* journal);

private:
    void record(const QString& line);
    soap::TRegistrationJournal* m_journal = nullptr;
    void add(const soap::TTypeInfo& info, const QString& uri, const QString& name, const QString& ext,
             bool isScalar, TObjMultiOptions multiRef);
    const TRemRegEntry* firstOf(const soap::TTypeInfo& Info) const;
    mutable QMutex m_lock;
    QList<TRemRegEntry> m_entries;
};

// The two global registries, created on first use and kept to the end of the
// program.
TInvokableClassRegistry& InvRegistry();
TRemotableTypeRegistry& RemTypeRegistry();
inline TRemotableTypeRegistry& RemClassRegistry() { return RemTypeRegistry(); }
