#pragma once
// Turns message objects into SOAP envelopes and back: SOAP 1.1 and 1.2,
// document/literal (the request object is the body element), document style
// with the operation as the body element, and RPC/encoded (xsi:type on every
// value, SOAP-encoded arrays). Headers are written under the names their
// interface registered; faults become ERemotableException.
//
// Reading never trusts the text: malformed XML, a missing body, an element of
// the wrong name, a value that is not of its type and a missing required
// element all raise ESOAPDomConvertError; whatever was built before the error
// is freed by the reading's data context.
#include "platform/soap/Registry.h"
#include "platform/soap/XmlNode.h"

namespace soap {

enum class TSoapVersion { Soap11, Soap12 };

QString SoapEnvelopeNamespace(TSoapVersion version);
QString SoapEncodingNamespace(TSoapVersion version);
QString XsiNamespace();

class TSoapConverter {
public:
    explicit TSoapConverter(const TRemotableTypeRegistry& types = RemTypeRegistry());
    const TRemotableTypeRegistry& Types() const { return m_types; }

    // RPC/encoded: values carry xsi:type, arrays are SOAP-encoded, member
    // elements are unqualified.
    bool Encoded = false;
    TSoapVersion Version = TSoapVersion::Soap11;

    // --- writing
    // Writes an object (nil: an xsi:nil element when the flags say nillable,
    // else nothing) and returns its element.
    TXmlNode* WriteObject(TXmlNode& parent, TRemotable* obj, const TTypeInfo& declared, const QString& name,
                          const QString& uri, int flags = 0);
    // Writes the members of an object into its element (ancestors' first).
    void WriteMembers(const TRemotable& obj, TXmlNode& node);
    // Writes one value of a member or parameter.
    void WriteValue(TXmlNode& parent, const QString& name, const QString& uri, const TTypeInfo& type,
                    const TValue& value, int flags, const QString& itemName = QString());
    // The text of a simple value (also XML Schema value objects).
    QString SimpleText(const TTypeInfo& type, const TValue& value) const;

    // --- reading (objects are created in the thread's active data context)
    TRemotable* ReadObject(const TXmlNode& node, const TTypeInfo& declared);
    void ReadMembers(const TXmlNode& node, TRemotable& obj);
    TValue ReadValue(const TXmlNode& node, const TTypeInfo& type, int flags = 0);
    TValue ReadSimple(const QString& text, const TTypeInfo& type);
    // The items of an unbounded array member or parameter.
    TValue ReadItems(const QList<const TXmlNode*>& items, const TTypeInfo& arrayType);

    // Writes an object as a document of its own (for logs and tests), and
    // reads one back into a new object of the declared class.
    QByteArray ObjectToXml(TRemotable* obj, const QString& name, const QString& uri);
    TRemotable* XmlToObject(const QByteArray& text, const TTypeInfo& declared);

private:
    QString uriOfClass(const TTypeInfo& cls, const QString& fallback) const;
    QString itemNameOf(const TTypeInfo& arrayType, const QString& itemName) const;
    void setXsiType(TXmlNode& node, const TTypeInfo& type);

    const TRemotableTypeRegistry& m_types;
};

// An envelope read from a text.
struct TEnvelope {
    std::unique_ptr<TXmlNode> Root;
    const TXmlNode* Header = nullptr;
    const TXmlNode* Body = nullptr;
    const TXmlNode* Fault = nullptr;
    TSoapVersion Version = TSoapVersion::Soap11;
};
TEnvelope ReadEnvelope(const QByteArray& text);
// The exception a fault stands for; the fault object of its detail is read
// when the detail element's type is registered.
ERemotableException FaultException(const TEnvelope& envelope, const TRemotableTypeRegistry& types);

// The request of a call: the envelope with the headers and the arguments in
// the style the interface registered.
QByteArray MakeRequest(const TInvokableEntry& intf, const TIntfMethEntry& method, const QList<TValue>& args,
                       const QList<TSOAPHeader*>& headers = {},
                       const TRemotableTypeRegistry& types = RemTypeRegistry());
// Reads the answer of a call and returns its result; the result objects and
// the headers read (registered header classes of the interface) belong to the
// caller. A fault raises ERemotableException; anything else that is wrong
// raises ESOAPDomConvertError.
TValue ProcessResponse(const QByteArray& text, const TInvokableEntry& intf, const TIntfMethEntry& method,
                       QList<TSOAPHeader*>* headers = nullptr,
                       const TRemotableTypeRegistry& types = RemTypeRegistry());

}  // namespace soap
