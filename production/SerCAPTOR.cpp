/*
 * Calls a remote SOAP service that saves, deletes and describes table data, turning each C++
 * method into a named request and its reply back into a C++ value. Type tables and one interface
 * table describe the service at run time, and RegisterTypes copies them into a pair of registries
 * together with the XML names they need. RegistrosDe builds that pair once per namespace and
 * shares it for the life of the program. GetSaveDataSoap is the way in: it settles the address,
 * then wraps the caller's THTTPRIO or a new one made over the shared registries. The proxy methods
 * hold no state beyond that THTTPRIO.
 */
#include "production/SerCAPTOR.h"

#include "genew/framework/AjustesArranque.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/soap/HTTPRIO.h"

#include <QMutex>
#include <map>

namespace SerCAPTOR {

// The address of this function also serves as the type's identity: the interface table stores it
// as a result type and RegisterTypes compares against it to recognise text lists.
const soap::TTypeInfo& TypeInfo_ArrayOfString()
{
    // Built on the first call and kept to the end of the program, so the returned reference stays
    // valid and no other static has to be initialised before it. The text "SerCAPTOR" is not the
    // XML namespace, which RegisterTypes receives as an argument.
    static const auto t = soap::ArrayTypeInfo(soap::TTypeKind::StringArray, QStringLiteral("ArrayOfString"), QStringLiteral("SerCAPTOR"), &soap::TypeInfo_String);
    return t;
}

const soap::TTypeInfo& TypeInfo_ArrayOfColumn()
{
    // The element type is given as the address of its function, not as a built table, so this
    // table can be made before the one of Column.
    static const auto t = soap::ArrayTypeInfo(soap::TTypeKind::ObjectArray, QStringLiteral("ArrayOfColumn"), QStringLiteral("SerCAPTOR"), &::SerCAPTOR::Column::StaticType);
    return t;
}

const soap::TTypeInfo& Column::StaticType()
{
    using C = Column;
    // Ties each field to its setter and to the member that tells whether it was specified, so an
    // optional element left out can be told from an empty one. The member is called name_ here;
    // RegisterTypes maps it to the XML name "name", and the two spellings of name_ must stay
    // equal.
    static const auto t = soap::ClassTypeInfo<C, ::TRemotable>("Column", "SerCAPTOR", {
        soap::OptionalMember<&C::Fname_, &C::Setname_, &C::name__Specified>("name_", &soap::TypeInfo_String, IS_OPTN),
        soap::OptionalMember<&C::Fvalue, &C::Setvalue, &C::value_Specified>("value", &soap::TypeInfo_String, IS_OPTN),
    });
    return t;
}

GetCompaniesAppUsersAndRolesResult::~GetCompaniesAppUsersAndRolesResult()
{
    // Frees what the result owns by walking its type table, so the schema goes with the result and
    // must not be used after it. An owned member has to be listed in StaticType to be reached
    // here.
    soap::FreeOwnedMembers(this, StaticType());
}

const soap::TTypeInfo& GetCompaniesAppUsersAndRolesResult::StaticType()
{
    using C = GetCompaniesAppUsersAndRolesResult;
    // The schema is held as an XML object rather than split into typed fields, so reading the
    // users and roles out of it is left to the caller.
    static const auto t = soap::ClassTypeInfo<C, ::TRemotable>("GetCompaniesAppUsersAndRolesResult", "SerCAPTOR", {
        soap::OptionalMember<&C::Fschema, &C::Setschema, &C::schema_Specified>("schema", &::TXMLData::StaticType, IS_OPTN),
    });
    return t;
}

// Borrows the caller's object: m_propio stays empty, nothing is freed at the end, and rio must
// outlive this proxy.
SaveDataSoap::SaveDataSoap(THTTPRIO& rio) : m_rio(rio) {}

// Takes ownership, then points m_rio at the owned object so that the methods work the same in both
// cases. Members are initialised in the order the class declares them, not in the order written
// here, so m_propio has to be declared before m_rio. The pointer must not be null, since it is
// dereferenced at once.
SaveDataSoap::SaveDataSoap(std::unique_ptr<THTTPRIO> rio) : m_propio(std::move(rio)), m_rio(*m_propio) {}

// Defined where THTTPRIO is a complete type, as unique_ptr needs in order to delete it. A borrowed
// THTTPRIO is left alone.
SaveDataSoap::~SaveDataSoap() = default;

const soap::TIntfMetaData& SaveDataSoap::IntfInfo()
{
    // One entry per operation: its name, its position from 0 to 16, its parameters in order and
    // its result type. The methods below pass Invoke the operation's name and a bare list of
    // values, so a name, an order or a type changed here must be changed in the matching method
    // too; the compiler checks none of it. RegisterTypes also walks this table to build the XML
    // names of the results.
    static const soap::TIntfMetaData m{QStringLiteral("SaveDataSoap"), QStringLiteral("SerCAPTOR"), QUuid(QStringLiteral("{3A9C5E1B-6F2D-4C8A-9B7E-1D2F3A4B5C6D}")), {
        {QStringLiteral("SaveTableData"), 0, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("tableDataNode"), &::TXMLData::StaticType, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("SaveTableDataString"), 1, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("tableDataNode"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("SaveTableRow"), 2, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("tableName"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("columnValues"), &::SerCAPTOR::TypeInfo_ArrayOfColumn, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("SaveTableRowFromExcel"), 3, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("tableName"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("columnValues"), &::SerCAPTOR::TypeInfo_ArrayOfColumn, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("DeleteTableRow"), 4, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("tableName"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("columnValues"), &::SerCAPTOR::TypeInfo_ArrayOfColumn, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("DeleteTableRowFromExcel"), 5, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("tableName"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("columnValues"), &::SerCAPTOR::TypeInfo_ArrayOfColumn, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("GetAppTables"), 6, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &::SerCAPTOR::TypeInfo_ArrayOfString},
        {QStringLiteral("GetAppTablesForExcel"), 7, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &::SerCAPTOR::TypeInfo_ArrayOfString},
        {QStringLiteral("GetTableFields"), 8, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("tableName"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &::SerCAPTOR::TypeInfo_ArrayOfString},
        {QStringLiteral("GetCompaniesAppUsersAndRoles"), 9, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &::SerCAPTOR::GetCompaniesAppUsersAndRolesResult::StaticType},
        {QStringLiteral("SaveEntity"), 10, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("entityData"), &::TXMLData::StaticType, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("SaveEntityString"), 11, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("entityData"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("CheckUser"), 12, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("password"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("GetUserDecimalSeparator"), 13, {{QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("GetSisteplantApplicationVersion"), 14, {}, &soap::TypeInfo_String},
        {QStringLiteral("GetDBCompanyCode"), 15, {{QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
        {QStringLiteral("GetDBUserCode"), 16, {{QStringLiteral("company"), &soap::TypeInfo_String, soap::TParamFlag::Const}, {QStringLiteral("user"), &soap::TypeInfo_String, soap::TParamFlag::Const}}, &soap::TypeInfo_String},
    }};
    return m;
}

// Sends the data as an XML object, where SaveTableDataString sends it as text under the same
// parameter name. The service's answer is returned unread, so whatever it says about the outcome
// is for the caller to interpret.
QString SaveDataSoap::SaveTableData(QString user, QString company, ::TXMLData* tableDataNode)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("SaveTableData"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(tableDataNode)});
    return soap::FromValue<QString>(result);
}

QString SaveDataSoap::SaveTableDataString(QString user, QString company, QString tableDataNode)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("SaveTableDataString"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(tableDataNode)});
    return soap::FromValue<QString>(result);
}

// The row travels as an array of name and value pairs. RegisterTypes finds this parameter by the
// name "columnValues" in the interface table to give its items their XML name, so renaming it
// there alone would lose that setting.
QString SaveDataSoap::SaveTableRow(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("SaveTableRow"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(tableName), soap::ToValue(columnValues)});
    return soap::FromValue<QString>(result);
}

// Sends the same arguments as SaveTableRow under another operation name; any difference in
// treatment is made by the service.
QString SaveDataSoap::SaveTableRowFromExcel(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("SaveTableRowFromExcel"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(tableName), soap::ToValue(columnValues)});
    return soap::FromValue<QString>(result);
}

QString SaveDataSoap::DeleteTableRow(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("DeleteTableRow"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(tableName), soap::ToValue(columnValues)});
    return soap::FromValue<QString>(result);
}

QString SaveDataSoap::DeleteTableRowFromExcel(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("DeleteTableRowFromExcel"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(tableName), soap::ToValue(columnValues)});
    return soap::FromValue<QString>(result);
}

QStringList SaveDataSoap::GetAppTables(QString user, QString company)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetAppTables"), {soap::ToValue(user), soap::ToValue(company)});
    // The reply is read as a list of texts, which relies on the item name "string" that
    // RegisterTypes sets for results of type ArrayOfString.
    return soap::FromValue<QStringList>(result);
}

QStringList SaveDataSoap::GetAppTablesForExcel(QString user, QString company)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetAppTablesForExcel"), {soap::ToValue(user), soap::ToValue(company)});
    return soap::FromValue<QStringList>(result);
}

QStringList SaveDataSoap::GetTableFields(QString user, QString company, QString tableName)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetTableFields"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(tableName)});
    return soap::FromValue<QStringList>(result);
}

::SerCAPTOR::GetCompaniesAppUsersAndRolesResult* SaveDataSoap::GetCompaniesAppUsersAndRoles(QString user, QString company)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetCompaniesAppUsersAndRoles"), {soap::ToValue(user), soap::ToValue(company)});
    // The result comes back as a raw pointer which this class neither stores nor deletes. Deleting
    // it also frees its schema.
    return soap::FromValue<::SerCAPTOR::GetCompaniesAppUsersAndRolesResult*>(result);
}

QString SaveDataSoap::SaveEntity(QString user, QString company, ::TXMLData* entityData)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("SaveEntity"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(entityData)});
    return soap::FromValue<QString>(result);
}

QString SaveDataSoap::SaveEntityString(QString user, QString company, QString entityData)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("SaveEntityString"), {soap::ToValue(user), soap::ToValue(company), soap::ToValue(entityData)});
    return soap::FromValue<QString>(result);
}

// The password goes between the user and the company, as in the interface table. All three are
// QString, so a swapped pair compiles without complaint.
QString SaveDataSoap::CheckUser(QString user, QString password, QString company)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("CheckUser"), {soap::ToValue(user), soap::ToValue(password), soap::ToValue(company)});
    return soap::FromValue<QString>(result);
}

QString SaveDataSoap::GetUserDecimalSeparator(QString user, QString company)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetUserDecimalSeparator"), {soap::ToValue(user), soap::ToValue(company)});
    return soap::FromValue<QString>(result);
}

QString SaveDataSoap::GetSisteplantApplicationVersion()
{
    // The empty list matches the entry without parameters in the interface table.
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetSisteplantApplicationVersion"), {});
    return soap::FromValue<QString>(result);
}

// Here and in GetDBUserCode the company comes before the user, the reverse of the other operations
// that take both. Both are QString, so arguments in the usual order would compile and be sent
// under each other's name.
QString SaveDataSoap::GetDBCompanyCode(QString company, QString user)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetDBCompanyCode"), {soap::ToValue(company), soap::ToValue(user)});
    return soap::FromValue<QString>(result);
}

QString SaveDataSoap::GetDBUserCode(QString company, QString user)
{
    const soap::TValue result = m_rio.Invoke(QStringLiteral("GetDBUserCode"), {soap::ToValue(company), soap::ToValue(user)});
    return soap::FromValue<QString>(result);
}

// Fills a pair of empty registries for one namespace: first the interface and how its calls are
// written, then the types those calls carry. RegistrosDe runs it once for each namespace.
void RegisterTypes(TInvokableClassRegistry& invRegistry, TRemotableTypeRegistry& typeRegistry,
                   const QString& Namespace)
{
    const soap::TIntfMetaData& i = SaveDataSoap::IntfInfo();
    invRegistry.RegisterInterface(i, Namespace, QStringLiteral("utf-8"), QString(), QString());
    // The marker %operationName% stands for the operation being called. No separator is put
    // between the two, so the namespace must already end in the one the service expects: "ns/"
    // gives "ns/CheckUser" for CheckUser.
    invRegistry.RegisterDefaultSOAPAction(i, Namespace + QStringLiteral("%operationName%"));
    // Selects document style messages instead of RPC style.
    invRegistry.RegisterInvokeOptions(i, ioDocument);
    for (const soap::TIntfMethEntry& m : i.Methods) {
        // Compares the addresses of the type functions, not type names, so a second function
        // describing an equal list would not be recognised.
        const bool textos = m.ResultType == &TypeInfo_ArrayOfString;
        // Names the element that holds the answer after its operation. CheckUser gets
        // [ReturnName="CheckUserResult"], and GetAppTables, which returns a text list, gets
        // [ReturnName="GetAppTablesResult", ArrayItemName="string"].
        invRegistry.RegisterMethodInfo(i, m.Name, QString(),
                                       QStringLiteral("[ReturnName=\"") + m.Name + QStringLiteral("Result\"") +
                                           (textos ? QStringLiteral(", ArrayItemName=\"string\"]") : QStringLiteral("]")),
                                       0);
        // Only the four operations that save or delete a row have a columnValues parameter; each
        // item of its array is written as a Column element. Other parameters need no options.
        for (const soap::TIntfParamEntry& p : m.Params)
            if (p.Name == QLatin1String("columnValues"))
                invRegistry.RegisterParamInfo(i, m.Name, p.Name, QString(), QStringLiteral("[ArrayItemName=\"Column\"]"),
                                              0);
    }
    typeRegistry.RegisterXSInfo(TypeInfo_ArrayOfString(), Namespace, QStringLiteral("ArrayOfString"), QString());
    typeRegistry.RegisterXSInfo(TypeInfo_ArrayOfColumn(), Namespace, QStringLiteral("ArrayOfColumn"), QString());
    typeRegistry.RegisterXSClass(Column::StaticType(), Namespace, QStringLiteral("Column"), QString());
    // The first text must match the member name in Column's type table, and the second is the one
    // used in the XML.
    typeRegistry.RegisterExternalPropName(Column::StaticType(), QStringLiteral("name_"), QStringLiteral("name"));
    typeRegistry.RegisterXSClass(GetCompaniesAppUsersAndRolesResult::StaticType(), Namespace,
                                 QStringLiteral("GetCompaniesAppUsersAndRolesResult"), QString());
    // The same XML type is entered under two names, those of the parameters that carry it in
    // SaveTableData and SaveEntity.
    typeRegistry.RegisterXSInfo(::TXMLData::StaticType(), Namespace, QStringLiteral("tableDataNode"), QString());
    typeRegistry.RegisterXSInfo(::TXMLData::StaticType(), Namespace, QStringLiteral("entityData"), QString());
}

// Hands out the registries of a namespace, making them on the first request. Nothing removes an
// entry, and each pair lives in its own heap object, so the reference stays good while other
// namespaces are added.
TRegistros& RegistrosDe(const QString& Namespace)
{
    static QMutex cerrojo;
    static std::map<QString, std::unique_ptr<TRegistros>> registros;
    // Held through the registration as well as the look-up, so a second thread asking for the same
    // namespace waits for it instead of receiving half-filled registries. The mutex is not
    // recursive: RegisterTypes must not call back into this function.
    QMutexLocker l(&cerrojo);
    // A namespace not seen before gets an empty pointer here, which the test below takes as the
    // sign to build its registries.
    std::unique_ptr<TRegistros>& r = registros[Namespace];
    if (!r) {
        r = std::make_unique<TRegistros>();
        RegisterTypes(r->Invocacion, r->Tipos, Namespace);
    }
    return *r;
}

namespace {
// Reads one setting of the installation from the MES section of the start-up INI file. Defecto is
// returned when there is no file path, when the key is missing and when its value is blank, so a
// key holding just spaces counts as not set.
QString ValorInstalacion(const QString& Clave, const QString& Defecto)
{
    const QString ini = StartupSettings().PathArchivoINI;
    if (ini.isEmpty())
        return Defecto;
    // The file is read at each call and nothing is remembered here, so a proxy made later asks for
    // the setting again.
    const QString v = TIniFile(ini).ReadString(QStringLiteral("MES"), Clave, QString()).trimmed();
    return v.isEmpty() ? Defecto : v;
}
}  // namespace

// This value is also the key of RegistrosDe: a different namespace in the settings leads to a
// separate pair of registries, and proxies already made keep the one they started with.
QString NamespaceServicio() { return ValorInstalacion(QStringLiteral("Namespace"), kNamespacePorDefecto); }
QString DireccionPorDefecto() { return ValorInstalacion(QStringLiteral("UrlPorDefecto"), kDireccionPorDefecto); }

// Makes a proxy ready to call. The caller owns the proxy, but a THTTPRIO passed in stays the
// caller's and must live longer than it.
std::unique_ptr<SaveDataSoap> GetSaveDataSoap(bool UseWSDL, const QString& Addr, THTTPRIO* HTTPRIO)
{
    // The operations are described by the table in this code, so a request to work from the WSDL
    // is refused before any setting is read or object touched.
    if (UseWSDL)
        throw Exception(QStringLiteral("El servicio SaveData no puede obtenerse de su descripción WSDL"));
    // An address given by the caller wins over the installation's setting, which in turn wins over
    // the built-in default.
    const QString direccion = Addr.isEmpty() ? DireccionPorDefecto() : Addr;
    // The caller's object has its URL replaced even if it had one, and with Addr empty it gets the
    // default address. The shared registries are not applied to it, so it must already know this
    // interface and its types.
    if (HTTPRIO) {
        HTTPRIO->SetURL(direccion);
        return std::make_unique<SaveDataSoap>(*HTTPRIO);
    }
    TRegistros& r = RegistrosDe(NamespaceServicio());
    // The new object works over the shared registries, which last to the end of the program and so
    // outlive it.
    auto rio = std::make_unique<THTTPRIO>(SaveDataSoap::IntfInfo(), r.Invocacion, r.Tipos);
    rio->SetURL(direccion);
    // Ownership moves into the proxy, so destroying the proxy also destroys its THTTPRIO.
    return std::make_unique<SaveDataSoap>(std::move(rio));
}

}  // namespace SerCAPTOR
