#pragma once
// A small XML tree for SOAP messages, read with QXmlStreamReader and written
// with QXmlStreamWriter. Elements keep their namespace URI and local name;
// prefixes are chosen when the tree is written. Character data are child nodes
// of their own, so mixed content keeps its order.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace soap {

struct TXmlAttr {
    QString Uri;
    QString Name;
    QString Value;
    // When set, Value is a local name and the attribute holds the qualified
    // name of it in this namespace (as xsi:type does); the writer supplies the
    // prefix.
    QString QNameUri;
};

struct TXmlNode {
    bool IsText = false;
    QString Uri;
    QString Name;  // local name; the character data of a text node
    QList<TXmlAttr> Attrs;
    // Namespace declarations made on this element (prefix, URI): kept from
    // the text that was read, and asked for by code that writes.
    QList<QPair<QString, QString>> NsDecls;
    std::vector<std::unique_ptr<TXmlNode>> Children;
    TXmlNode* Parent = nullptr;

    TXmlNode() = default;
    TXmlNode(const QString& uri, const QString& name) : Uri(uri), Name(name) {}
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    TXmlNode& AddElement(const QString& uri, const QString& name);
    void AddText(const QString& text);
    void Adopt(std::unique_ptr<TXmlNode> child);
    std::unique_ptr<TXmlNode> Clone() const;

    // The concatenated character data of the direct text children.
    QString Text() const;
    // The element children, in order.
    QList<const TXmlNode*> Elements() const;
    QList<const TXmlNode*> Elements(const QString& localName) const;
    const TXmlNode* FirstElement() const;
    const TXmlNode* FirstElement(const QString& localName) const;
    const TXmlNode* FirstElement(const QString& uri, const QString& localName) const;
    bool HasElementChildren() const;

    const TXmlAttr* FindAttr(const QString& uri, const QString& name) const;
    const TXmlAttr* FindAttrLocal(const QString& name) const;  // any namespace
    void SetAttr(const QString& uri, const QString& name, const QString& value);
    void SetQNameAttr(const QString& uri, const QString& name, const QString& valueUri, const QString& localValue);
    void DeclareNamespace(const QString& prefix, const QString& uri);
    // The namespace URI a prefix stands for at this element ("" when unknown).
    QString ResolvePrefix(const QString& prefix) const;
    // Splits a qualified name value ("p:Name") into its URI and local name.
    QPair<QString, QString> ResolveQName(const QString& value) const;
};

// Reads a document. Raises ESOAPDomConvertError for text that is not well
// formed, for a document type declaration (SOAP forbids them, and refusing
// them keeps entity expansion out) and for nesting deeper than `maxDepth`.
std::unique_ptr<TXmlNode> ParseXml(const QByteArray& text, int maxDepth = 256);
// Reads the content of an element: character data and elements.
std::unique_ptr<TXmlNode> ParseXmlFragment(const QString& fragment, int maxDepth = 256);

// Writes a document (UTF-8, with the XML declaration). Texts and attribute
// values are read back as they were (a carriage return goes as a character
// reference); one holding a character XML 1.0 cannot carry raises
// ESOAPDomConvertError, naming it, and nothing is written.
QByteArray WriteXml(const TXmlNode& root, bool declaration = true);
// Writes the children of a node as a fragment, by the same rules.
QString WriteXmlFragment(const TXmlNode& node);

// A form of a document that two equivalent texts share: namespace prefixes
// replaced by the URIs, attributes sorted, namespace declarations and the
// white space between elements left out, qualified-name values
// (xsi:type, SOAP-ENC:arrayType) resolved. For comparing messages in tests
// and logs.
QString CanonicalXml(const TXmlNode& root);
QString CanonicalXml(const QByteArray& text);

}  // namespace soap
