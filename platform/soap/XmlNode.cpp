/*
 * Holds an XML tree in memory and moves it between text and nodes. Parsing fills a tree of
 * TXmlNode recursively and keeps the namespace declarations as read, so prefixes inside values can
 * be resolved later by walking up the Parent links. Writing goes the other way: names are stored
 * as URI plus local name, and prefixes are chosen or generated on output. A third path renders a
 * tree as canonical text in which prefixes and attribute order no longer matter. Each node owns
 * its children, while Parent is a plain back pointer that must be kept in step. Failures in
 * parsing and writing are thrown as ESOAPDomConvertError.
 */
#include "platform/soap/XmlNode.h"

#include "platform/soap/Remotable.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace soap {

// The returned reference stays valid while the child remains in the tree: Children holds pointers,
// so later additions move the pointers and not the nodes.
TXmlNode& TXmlNode::AddElement(const QString& uri, const QString& name)
{
    auto child = std::make_unique<TXmlNode>(uri, name);
    child->Parent = this;
    Children.push_back(std::move(child));
    return *Children.back();
}

// Text is held as a child node with IsText set and the characters in Name. Adjacent pieces are
// merged, so "ab" followed by "cd" leaves one node "abcd", also when a parser delivers the text in
// parts. Empty text adds no node.
void TXmlNode::AddText(const QString& text)
{
    if (text.isEmpty())
        return;
    if (!Children.empty() && Children.back()->IsText) {
        Children.back()->Name += text;
        return;
    }
    auto child = std::make_unique<TXmlNode>();
    child->IsText = true;
    child->Name = text;
    child->Parent = this;
    Children.push_back(std::move(child));
}

// Takes ownership of child, which must not be null. Unlike AddText it does not merge neighbouring
// text nodes.
void TXmlNode::Adopt(std::unique_ptr<TXmlNode> child)
{
    child->Parent = this;
    Children.push_back(std::move(child));
}

// Deep copy, made by cloning each child and adopting it so that the Parent links point into the
// copy. Only declarations on this node and below are copied; a prefix declared on an ancestor is
// not carried along.
std::unique_ptr<TXmlNode> TXmlNode::Clone() const
{
    auto copy = std::make_unique<TXmlNode>(Uri, Name);
    copy->IsText = IsText;
    copy->Attrs = Attrs;
    copy->NsDecls = NsDecls;
    for (const auto& c : Children)
        copy->Adopt(c->Clone());
    return copy;
}

// Joins the direct text children only; text inside child elements is left out.
QString TXmlNode::Text() const
{
    QString s;
    for (const auto& c : Children)
        if (c->IsText)
            s += c->Name;
    return s;
}

// The pointers in the list are borrowed from this node and must not outlive it.
QList<const TXmlNode*> TXmlNode::Elements() const
{
    QList<const TXmlNode*> list;
    for (const auto& c : Children)
        if (!c->IsText)
            list.append(c.get());
    return list;
}

QList<const TXmlNode*> TXmlNode::Elements(const QString& localName) const
{
    QList<const TXmlNode*> list;
    for (const auto& c : Children)
        if (!c->IsText && c->Name == localName)
            list.append(c.get());
    return list;
}

const TXmlNode* TXmlNode::FirstElement() const
{
    for (const auto& c : Children)
        if (!c->IsText)
            return c.get();
    return nullptr;
}

const TXmlNode* TXmlNode::FirstElement(const QString& localName) const
{
    for (const auto& c : Children)
        if (!c->IsText && c->Name == localName)
            return c.get();
    return nullptr;
}

const TXmlNode* TXmlNode::FirstElement(const QString& uri, const QString& localName) const
{
    for (const auto& c : Children)
        if (!c->IsText && c->Name == localName && c->Uri == uri)
            return c.get();
    return nullptr;
}

bool TXmlNode::HasElementChildren() const
{
    return FirstElement() != nullptr;
}

// The result points into Attrs, so do not hold it across calls that add attributes.
const TXmlAttr* TXmlNode::FindAttr(const QString& uri, const QString& name) const
{
    for (const auto& a : Attrs)
        if (a.Name == name && a.Uri == uri)
            return &a;
    return nullptr;
}

// Ignores the namespace; if two attributes share a local name, the first in Attrs wins.
const TXmlAttr* TXmlNode::FindAttrLocal(const QString& name) const
{
    for (const auto& a : Attrs)
        if (a.Name == name)
            return &a;
    return nullptr;
}

void TXmlNode::SetAttr(const QString& uri, const QString& name, const QString& value)
{
    for (auto& a : Attrs)
        if (a.Name == name && a.Uri == uri) {
            a.Value = value;
            // A plain value replaces a qualified one. A leftover QNameUri would make the writer
            // put a prefix before the new text.
            a.QNameUri.clear();
            return;
        }
    Attrs.append({uri, name, value, QString()});
}

void TXmlNode::SetQNameAttr(const QString& uri, const QString& name, const QString& valueUri,
                            const QString& localValue)
{
    // SetAttr has to run first: it creates the attribute if needed and clears QNameUri, which the
    // loop then sets.
    SetAttr(uri, name, localValue);
    for (auto& a : Attrs)
        if (a.Name == name && a.Uri == uri)
            a.QNameUri = valueUri;
}

void TXmlNode::DeclareNamespace(const QString& prefix, const QString& uri)
{
    for (auto& d : NsDecls)
        if (d.first == prefix) {
            d.second = uri;
            return;
        }
    NsDecls.append({prefix, uri});
}

// Searches from this node up to the root, so the nearest declaration wins. An undeclared prefix
// gives an empty string, the same result as no namespace; the empty prefix looks up the default
// namespace.
QString TXmlNode::ResolvePrefix(const QString& prefix) const
{
    if (prefix == QLatin1String("xml"))
        return QStringLiteral("http://www.w3.org/XML/1998/namespace");
    for (const TXmlNode* n = this; n; n = n->Parent)
        for (const auto& d : n->NsDecls)
            if (d.first == prefix)
                return d.second;
    return QString();
}

// Splits at the first colon after trimming: " x:item " with x bound to urn:a gives (urn:a, item).
// Without a colon the default namespace applies.
QPair<QString, QString> TXmlNode::ResolveQName(const QString& value) const
{
    const QString v = value.trimmed();
    const int colon = v.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {ResolvePrefix(QString()), v};
    return {ResolvePrefix(v.left(colon)), v.mid(colon + 1)};
}

// ---------------------------------------------------------------------------
namespace {

// The switch in readContent relies on this never returning, as several of its cases end without a
// break. The free text is filled in last, so a percent sign in it is not taken for a placeholder.
[[noreturn]] void parseError(const QXmlStreamReader& r, const QString& what)
{
    throw ESOAPDomConvertError(QStringLiteral("The XML text is not well formed (line %1, column %2): %3")
                                   .arg(r.lineNumber())
                                   .arg(r.columnNumber())
                                   .arg(what));
}

// Reads the content of the current element (or of the document) into node.
void readContent(QXmlStreamReader& r, TXmlNode& node, int depth, int maxDepth, bool document)
{
    while (!r.atEnd()) {
        const auto token = r.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // The root is read at depth 0, so a maxDepth of 1 admits the root alone. The limit
            // also bounds the recursion of this function.
            if (depth >= maxDepth)
                parseError(r, QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth));
            if (document && node.FirstElement())
                parseError(r, QStringLiteral("more than one root element"));
            TXmlNode& child = node.AddElement(r.namespaceUri().toString(), r.name().toString());
            for (const auto& d : r.namespaceDeclarations())
                child.NsDecls.append({d.prefix().toString(), d.namespaceUri().toString()});
            for (const auto& a : r.attributes())
                child.Attrs.append({a.namespaceUri().toString(), a.name().toString(), a.value().toString(), QString()});
            // The nested call consumes everything up to and including the child's end tag, so this
            // loop resumes with the next sibling.
            readContent(r, child, depth + 1, maxDepth, false);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!document)
                return;
            break;
        case QXmlStreamReader::Characters:
            if (document) {
                if (!r.isWhitespace())
                    parseError(r, QStringLiteral("text outside the root element"));
            } else {
                node.AddText(r.text().toString());
            }
            break;
        case QXmlStreamReader::DTD:
            parseError(r, QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            parseError(r, QStringLiteral("unresolved entity reference \"%1\"").arg(r.name()));
        case QXmlStreamReader::Invalid:
            parseError(r, r.errorString());
        // Comments and processing instructions are skipped; text on both sides of a comment is
        // merged by AddText.
        default:
            break;
        }
    }
    // The loop also ends when the reader has failed, so the error is checked again here.
    if (r.hasError())
        parseError(r, r.errorString());
}

}  // namespace

std::unique_ptr<TXmlNode> ParseXml(const QByteArray& text, int maxDepth)
{
    QXmlStreamReader r(text);
    r.setNamespaceProcessing(true);
    auto doc = std::make_unique<TXmlNode>();
    readContent(r, *doc, 0, maxDepth, true);
    if (r.hasError())
        parseError(r, r.errorString());
    const TXmlNode* root = doc->FirstElement();
    if (!root)
        throw ESOAPDomConvertError(QStringLiteral("The XML text is empty"));
    // Text at document level is refused above, so the one child is the root.
    std::unique_ptr<TXmlNode> result = std::move(doc->Children.front());
    // The temporary document node is destroyed on return; a Parent still pointing to it would
    // dangle and ResolvePrefix would follow it.
    result->Parent = nullptr;
    return result;
}

std::unique_ptr<TXmlNode> ParseXmlFragment(const QString& fragment, int maxDepth)
{
    // A wrapper element gives the fragment a root; its content is the fragment.
    const QByteArray text = "<fragment>" + fragment.toUtf8() + "</fragment>";
    // The wrapper takes one level, so the caller's limit still counts from the fragment's own
    // elements.
    auto root = ParseXml(text, maxDepth + 1);
    // The wrapper's name is not part of the content. With an empty name, writeText speaks of "A
    // text" in its errors.
    root->Name.clear();
    return root;
}

// ---------------------------------------------------------------------------
namespace {

// The first character of a text that XML 1.0 cannot carry (controls other
// than tab, line feed and carriage return, U+FFFE, U+FFFF and a surrogate
// without its pair), or -1.
qsizetype firstUnwritable(const QString& s, char32_t& code)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        // A surrogate that reaches this test has no partner, and falls in the gap between the two
        // ranges. The code is set only when an index is returned.
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        code = c;
        return i;
    }
    return -1;
}

// A message that would leave out or change a character is not sent: the
// writer would drop it and the service would get another text.
void checkWritable(const QString& s, const QString& where)
{
    char32_t code = 0;
    if (firstUnwritable(s, code) < 0)
        return;
    // Both arguments go in one call, so a "%2" inside the name is not replaced. Code 1 is shown as
    // U+0001.
    throw ESOAPDomConvertError(QStringLiteral("%1 holds the character U+%2, which an XML message cannot carry")
                                   .arg(where, QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
}

// Character data. A carriage return goes as a character reference: written
// as it stands, a reader would take it, or CR LF, for a line feed.
void writeText(QXmlStreamWriter& w, const QString& text, const QString& element)
{
    // The whole text is checked before any of it is written.
    checkWritable(text, element.isEmpty() ? QStringLiteral("A text") : QStringLiteral("The text of \"%1\"").arg(element));
    qsizetype from = 0;
    // For "a", CR, LF, "b" this writes "a", then the reference, then LF and "b" as ordinary
    // characters.
    for (qsizetype cr = text.indexOf(QLatin1Char('\r')); cr >= 0; cr = text.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            w.writeCharacters(text.mid(from, cr - from));
        w.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from < text.size())
        w.writeCharacters(text.mid(from));
}

[[noreturn]] void writeFailed()
{
    throw ESOAPDomConvertError(QStringLiteral("The message cannot be written as XML"));
}

// Writes elements with prefixes it manages itself. One instance serves a whole output, since the
// scopes and the counter carry over from one element to the next.
class Writer {
public:
    explicit Writer(QXmlStreamWriter& w) : m_w(w) {}

    void writeElement(const TXmlNode& n)
    {
        m_scopes.append(QList<QPair<QString, QString>>());
        QList<QPair<QString, QString>> pending;  // declarations to write on this element
        for (const auto& d : n.NsDecls) {
            if (d.first.isEmpty())
                continue;  // never a default namespace: unqualified names stay unqualified
            pending.append(d);
            m_scopes.last().append(d);
        }
        // The names of the element and its attributes are worked out before the start tag is
        // written, because each may add a declaration to pending. An element in urn:x with no
        // prefix in scope becomes ns1:a with xmlns:ns1="urn:x"; its children in urn:x reuse ns1.
        const QString elemName = qualified(n.Uri, n.Name, pending);
        QList<QPair<QString, QString>> attrs;
        for (const auto& a : n.Attrs) {
            QString value = a.Value;
            // Only values with a QNameUri get a prefix here. Other values are written as they
            // stand, so prefixes inside them depend on the declarations kept from NsDecls.
            if (!a.QNameUri.isEmpty())
                value = qualified(a.QNameUri, a.Value, pending);
            attrs.append({a.Uri.isEmpty() ? a.Name : qualified(a.Uri, a.Name, pending), value});
        }
        m_w.writeStartElement(elemName);
        for (const auto& d : pending)
            m_w.writeAttribute(QStringLiteral("xmlns:") + d.first, d.second);
        for (const auto& a : attrs) {
            checkWritable(a.second, QStringLiteral("The attribute \"%1\" of \"%2\"").arg(a.first, elemName));
            m_w.writeAttribute(a.first, a.second);
        }
        for (const auto& c : n.Children) {
            if (c->IsText)
                writeText(m_w, c->Name, elemName);
            else
                writeElement(*c);
        }
        m_w.writeEndElement();
        m_scopes.removeLast();
    }

private:
    // Finds the innermost prefix bound to the URI, but returns it only if no inner element has
    // bound it to something else. With p as urn:1 outside and urn:2 inside, asking for urn:1
    // inside gives an empty string, and qualified makes a new prefix.
    QString prefixOf(const QString& uri) const
    {
        for (int i = m_scopes.size() - 1; i >= 0; --i)
            for (const auto& d : m_scopes[i])
                if (d.second == uri)
                    return prefixInScope(d.first) == uri ? d.first : QString();
        return QString();
    }
    QString prefixInScope(const QString& prefix) const
    {
        for (int i = m_scopes.size() - 1; i >= 0; --i)
            for (const auto& d : m_scopes[i])
                if (d.first == prefix)
                    return d.second;
        return QString();
    }
    // Must be called while the current element's scope is on m_scopes. A new declaration goes both
    // to pending, to be written, and to the scope, so that the next name on the same element finds
    // it.
    QString qualified(const QString& uri, const QString& local, QList<QPair<QString, QString>>& pending)
    {
        if (uri.isEmpty())
            return local;
        if (uri == QLatin1String("http://www.w3.org/XML/1998/namespace"))
            return QStringLiteral("xml:") + local;
        QString prefix = prefixOf(uri);
        if (prefix.isEmpty()) {
            // Skips generated names that the document already uses, such as an ns1 declared in its
            // own NsDecls.
            do
                prefix = QStringLiteral("ns%1").arg(++m_counter);
            while (!prefixInScope(prefix).isEmpty());
            pending.append({prefix, uri});
            m_scopes.last().append({prefix, uri});
        }
        return prefix + QLatin1Char(':') + local;
    }

    QXmlStreamWriter& m_w;
    // One list of prefix and URI pairs for each open element, innermost last.
    QList<QList<QPair<QString, QString>>> m_scopes;
    int m_counter = 0;
};

}  // namespace

QByteArray WriteXml(const TXmlNode& root, bool declaration)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    if (declaration)
        w.writeStartDocument();
    Writer(w).writeElement(root);
    if (declaration)
        w.writeEndDocument();
    if (w.hasError())
        writeFailed();
    return out;
}

QString WriteXmlFragment(const TXmlNode& node)
{
    QString out;
    QXmlStreamWriter w(&out);
    // A single writer serves all children, so generated numbers run on across siblings. The node
    // itself is not written and its declarations are not in scope, so each child declares what its
    // names need.
    Writer writer(w);
    for (const auto& c : node.Children) {
        if (c->IsText)
            writeText(w, c->Name, node.Name);
        else
            writer.writeElement(*c);
    }
    if (w.hasError())
        writeFailed();
    return out;
}

// ---------------------------------------------------------------------------
namespace {

const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

QString escaped(QString s)
{
    // The ampersand goes first; later it would also escape the ampersands of the other
    // replacements, turning "&lt;" into "&amp;lt;".
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

// Names are written as {uri}local and namespace declarations are left out, so two trees that
// differ only in prefixes give the same text.
void writeCanonical(const TXmlNode& n, QString& out)
{
    const QString name = n.Uri.isEmpty() ? n.Name : QLatin1Char('{') + n.Uri + QLatin1Char('}') + n.Name;
    QStringList attrs;
    for (const auto& a : n.Attrs) {
        QString value = a.Value;
        if (!a.QNameUri.isEmpty()) {
            value = QLatin1Char('{') + a.QNameUri + QLatin1Char('}') + a.Value;
        } else if ((a.Uri == kXsi && a.Name == QLatin1String("type"))
                   || (a.Name == QLatin1String("arrayType")
                       && (a.Uri == QLatin1String("http://schemas.xmlsoap.org/soap/encoding/")
                           || a.Uri == QLatin1String("http://www.w3.org/2003/05/soap-encoding")))) {
            // A parsed value still holds its prefix. Resolving it gives x:item with x as urn:a the
            // form {urn:a}item, the same as a value set through SetQNameAttr.
            const auto q = n.ResolveQName(a.Value);
            value = QLatin1Char('{') + q.first + QLatin1Char('}') + q.second;
        }
        const QString an = a.Uri.isEmpty() ? a.Name : QLatin1Char('{') + a.Uri + QLatin1Char('}') + a.Name;
        attrs.append(an + QStringLiteral("=\"") + escaped(value) + QLatin1Char('"'));
    }
    // Sorting the finished strings makes the result independent of the order in which attributes
    // were added.
    std::sort(attrs.begin(), attrs.end());
    out += QLatin1Char('<') + name;
    for (const auto& a : attrs)
        out += QLatin1Char(' ') + a;
    out += QLatin1Char('>');
    const bool elementContent = n.HasElementChildren();
    for (const auto& c : n.Children) {
        if (c->IsText) {
            // Blank text between child elements is treated as indentation and dropped; in an
            // element without child elements it is content and stays.
            if (!(elementContent && c->Name.trimmed().isEmpty()))
                out += escaped(c->Name);
        } else {
            writeCanonical(*c, out);
        }
    }
    out += QStringLiteral("</") + name + QLatin1Char('>');
}

}  // namespace

QString CanonicalXml(const TXmlNode& root)
{
    QString out;
    writeCanonical(root, out);
    return out;
}

// Text that does not parse throws from ParseXml.
QString CanonicalXml(const QByteArray& text)
{
    return CanonicalXml(*ParseXml(text));
}

}  // namespace soap
