#pragma once
// Message classes written by hand with the run time's helpers, covering every
// member kind, and registries that hold them (kept apart from the program's
// global registries).
#include "platform/soap/Converter.h"

#include <QStringList>

namespace soaptest {

inline const QString kNs = QStringLiteral("urn:voskelt-test:messages");
inline const QString kItemsNs = QStringLiteral("urn:voskelt-test:items");
inline const QString kSecNs = QStringLiteral("urn:voskelt-test:security");

// Live objects of the test classes and the order in which they went.
int& liveObjects();
QStringList& destroyed();

enum class TWeightUnit : quint8 { KG, _2KG, EXPORT_ };
const soap::TTypeInfo& TypeInfo_TWeightUnit();
const soap::TTypeInfo& TypeInfo_ArrayOfItem();
const soap::TTypeInfo& TypeInfo_ArrayOfString();

class TItem : public TRemotable {
    VOSKELT_REMOTABLE(TItem)
public:
    explicit TItem(const QString& code = QString());
    ~TItem() override;
    QString Code() const { return FCode; }
    void SetCode(const QString& v) { FCode = v; FCode_Specified = true; }
    bool Code_Specified() const { return FCode_Specified; }

private:
    QString FCode;
    bool FCode_Specified = false;
};

// A value with a qualified identifier attribute and text content.
class TTagged : public TRemotable {
    VOSKELT_REMOTABLE(TTagged)
public:
    TTagged() = default;
    QString Text;
    QString Id() const { return FId; }
    void SetId(const QString& v) { FId = v; FId_Specified = true; }
    bool Id_Specified() const { return FId_Specified; }

private:
    QString FId;
    bool FId_Specified = false;
};

using ArrayOfItem = soap::TObjArray<TItem>;

// Every member kind the bindings use.
class TAllKinds : public TRemotable {
    VOSKELT_REMOTABLE(TAllKinds)
public:
    TAllKinds() = default;
    ~TAllKinds() override;

#define SOAPTEST_OPTIONAL(Type, Name)                          \
    Type Name() const { return F##Name; }                      \
    void Set##Name(Type const& v) { F##Name = v; F##Name##_Specified = true; } \
    bool Name##_Specified() const { return F##Name##_Specified; }
    SOAPTEST_OPTIONAL(QString, Text)
    SOAPTEST_OPTIONAL(qint64, Big)
    SOAPTEST_OPTIONAL(bool, Flag)
    SOAPTEST_OPTIONAL(TWeightUnit, Unit)
    SOAPTEST_OPTIONAL(TXSDateTime*, Stamp)
    SOAPTEST_OPTIONAL(TXSDate*, Day)
    SOAPTEST_OPTIONAL(TXSDecimal*, Amount)
    SOAPTEST_OPTIONAL(QByteArray, Blob)
    SOAPTEST_OPTIONAL(QString, code)
    SOAPTEST_OPTIONAL(QString, Note)
    SOAPTEST_OPTIONAL(ArrayOfItem, Items)
    SOAPTEST_OPTIONAL(QStringList, Names)
    SOAPTEST_OPTIONAL(ArrayOfItem, Line)
    SOAPTEST_OPTIONAL(TItem*, Child)
    SOAPTEST_OPTIONAL(TTagged*, Tag)
#undef SOAPTEST_OPTIONAL
    qint32 Count = 0;
    double Ratio = 0;

private:
    friend const soap::TTypeInfo& allKindsType();
    QString FText;
    bool FText_Specified = false;
    qint64 FBig = 0;
    bool FBig_Specified = false;
    bool FFlag = false;
    bool FFlag_Specified = false;
    TWeightUnit FUnit = TWeightUnit::KG;
    bool FUnit_Specified = false;
    TXSDateTime* FStamp = nullptr;
    bool FStamp_Specified = false;
    TXSDate* FDay = nullptr;
    bool FDay_Specified = false;
    TXSDecimal* FAmount = nullptr;
    bool FAmount_Specified = false;
    QByteArray FBlob;
    bool FBlob_Specified = false;
    QString Fcode;
    bool Fcode_Specified = false;
    QString FNote;
    bool FNote_Specified = false;
    ArrayOfItem FItems;
    bool FItems_Specified = false;
    QStringList FNames;
    bool FNames_Specified = false;
    ArrayOfItem FLine;
    bool FLine_Specified = false;
    TItem* FChild = nullptr;
    bool FChild_Specified = false;
    TTagged* FTag = nullptr;
    bool FTag_Specified = false;
};

// A request wrapper of a document-literal operation.
class TWrapper : public TRemotable {
    VOSKELT_REMOTABLE(TWrapper)
public:
    TWrapper() { FSerializationOptions = {xoLiteralParam}; }
    ~TWrapper() override;
    TItem* request() const { return Frequest; }
    void Setrequest(TItem* v) { Frequest = v; Frequest_Specified = true; }
    bool request_Specified() const { return Frequest_Specified; }

private:
    TItem* Frequest = nullptr;
    bool Frequest_Specified = false;
};

// A header whose one member is the element's text.
class TTokenHeader : public TSOAPHeader {
    VOSKELT_REMOTABLE(TTokenHeader)
public:
    TTokenHeader() = default;
    QString Value;
};

// A header with an identifier attribute added by its own ObjectToSOAP.
class TSignedHeader : public TSOAPHeader {
    VOSKELT_REMOTABLE(TSignedHeader)
public:
    TSignedHeader() = default;
    QString User;
    QString FId;
    soap::TXmlNode* ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter, const QString& name,
                                 const QString& uri) override;
};

// Registers the test classes in `types` (in the test namespaces).
void registerTypes(TRemotableTypeRegistry& types);

// An interface with one document-literal operation taking and returning
// TAllKinds, and one taking the wrapper.
const soap::TIntfMetaData& literalIntf();
// An interface in document style with simple parameters (the operation is the
// body element) and one in RPC/encoded style.
const soap::TIntfMetaData& documentIntf();
const soap::TIntfMetaData& rpcIntf();
void registerInterfaces(TInvokableClassRegistry& inv);

}  // namespace soaptest
