#pragma once
// The client binding of the MES data-capture service's SaveData interface
// (document style, every operation's result element named after it plus
// "Result"). Written by hand in the form voskelt_soapgen gives, because the
// service's namespace is a value of the installation, not of the program:
// the registrations are made per namespace into registries of their own.
#include "platform/soap/Registry.h"

#include <memory>

class THTTPRIO;

namespace SerCAPTOR {


class Column;
class GetCompaniesAppUsersAndRolesResult;

using ArrayOfString = QStringList;
const soap::TTypeInfo& TypeInfo_ArrayOfString();
using ArrayOfColumn = soap::TObjArray<::SerCAPTOR::Column>;
const soap::TTypeInfo& TypeInfo_ArrayOfColumn();

class Column : public ::TRemotable {
    VOSKELT_REMOTABLE(Column)
public:
    Column() = default;
    QString name_() const { return Fname_; }
    void Setname_(QString const& AValue)
    {
        Fname_ = AValue;
        Fname__Specified = true;
    }
    bool name__Specified() const { return Fname__Specified; }
    QString value() const { return Fvalue; }
    void Setvalue(QString const& AValue)
    {
        Fvalue = AValue;
        Fvalue_Specified = true;
    }
    bool value_Specified() const { return Fvalue_Specified; }

private:
    QString Fname_;
    bool Fname__Specified = false;
    QString Fvalue;
    bool Fvalue_Specified = false;
};

class GetCompaniesAppUsersAndRolesResult : public ::TRemotable {
    VOSKELT_REMOTABLE(GetCompaniesAppUsersAndRolesResult)
public:
    GetCompaniesAppUsersAndRolesResult() = default;
    ~GetCompaniesAppUsersAndRolesResult() override;
    ::TXMLData* schema() const { return Fschema; }
    void Setschema(::TXMLData* const& AValue)
    {
        Fschema = AValue;
        Fschema_Specified = true;
    }
    bool schema_Specified() const { return Fschema_Specified; }

private:
    ::TXMLData* Fschema = nullptr;
    bool Fschema_Specified = false;
};

class SaveDataSoap {
public:
    static const soap::TIntfMetaData& IntfInfo();
    explicit SaveDataSoap(THTTPRIO& rio);
    // A proxy that owns the client it calls through.
    explicit SaveDataSoap(std::unique_ptr<THTTPRIO> rio);
    ~SaveDataSoap();
    SaveDataSoap(const SaveDataSoap&) = delete;
    SaveDataSoap& operator=(const SaveDataSoap&) = delete;
    THTTPRIO& Cliente() const { return m_rio; }
    QString SaveTableData(QString user, QString company, ::TXMLData* tableDataNode);
    QString SaveTableDataString(QString user, QString company, QString tableDataNode);
    QString SaveTableRow(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues);
    QString SaveTableRowFromExcel(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues);
    QString DeleteTableRow(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues);
    QString DeleteTableRowFromExcel(QString user, QString company, QString tableName, soap::TObjArray<::SerCAPTOR::Column> columnValues);
    QStringList GetAppTables(QString user, QString company);
    QStringList GetAppTablesForExcel(QString user, QString company);
    QStringList GetTableFields(QString user, QString company, QString tableName);
    ::SerCAPTOR::GetCompaniesAppUsersAndRolesResult* GetCompaniesAppUsersAndRoles(QString user, QString company);
    QString SaveEntity(QString user, QString company, ::TXMLData* entityData);
    QString SaveEntityString(QString user, QString company, QString entityData);
    QString CheckUser(QString user, QString password, QString company);
    QString GetUserDecimalSeparator(QString user, QString company);
    QString GetSisteplantApplicationVersion();
    QString GetDBCompanyCode(QString company, QString user);
    QString GetDBUserCode(QString company, QString user);

private:
    std::unique_ptr<THTTPRIO> m_propio;
    THTTPRIO& m_rio;
};

// The registrations of the unit under the service namespace Namespace (an
// http URI ending in "/"), made into the given registries.
void RegisterTypes(TInvokableClassRegistry& invRegistry, TRemotableTypeRegistry& typeRegistry,
                   const QString& Namespace);

// The registries of one service namespace, made on first use and kept to
// the end of the program (clients hold references to them).
struct TRegistros {
    TInvokableClassRegistry Invocacion;
    TRemotableTypeRegistry Tipos;
};
TRegistros& RegistrosDe(const QString& Namespace);

// The installation's values ([MES] of the suite INI file): the service
// namespace ("Namespace") and the address used when the settings name none
// ("UrlPorDefecto").
QString NamespaceServicio();
QString DireccionPorDefecto();
inline const QString kNamespacePorDefecto = QStringLiteral("http://tempuri.org/");
inline const QString kDireccionPorDefecto = QStringLiteral("http://localhost/Captor/SaveData.asmx");

// The service proxy. An empty address takes the default one; with no client
// given, one is made on the installation's namespace and belongs to the
// proxy. Reading the service description (UseWSDL) is not offered: it raises.
std::unique_ptr<SaveDataSoap> GetSaveDataSoap(bool UseWSDL = false, const QString& Addr = QString(),
                                              THTTPRIO* HTTPRIO = nullptr);

}  // namespace SerCAPTOR
