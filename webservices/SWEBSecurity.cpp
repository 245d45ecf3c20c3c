// The hand-written part of the WS-Security header types.
#include "webservices/SWEBSecurity.h"

#include "platform/soap/XmlNode.h"

namespace SWEBSecurity {

// The token's identifier is written as wsu:Id on the token's own element;
// without one the token is written exactly as its members say.
soap::TXmlNode* UsernameToken::ObjectToSOAP(soap::TXmlNode& parent, soap::TSoapConverter& converter,
                                            const QString& name, const QString& uri)
{
    soap::TXmlNode* node = TRemotable::ObjectToSOAP(parent, converter, name, uri);
    if (node && !FId.isEmpty()) {
        node->DeclareNamespace(QStringLiteral("wsu"), utility);
        node->SetAttr(utility, QStringLiteral("Id"), FId);
    }
    return node;
}

}  // namespace SWEBSecurity
