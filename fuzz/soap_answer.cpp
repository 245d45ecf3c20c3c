// The SOAP reader on any answer a peer may send: the envelope, a fault and
// the result of a call read into objects, or the reader's error. Nothing
// built before an error is left behind, and a document read, written and
// read again reads the same.
#include "platform/soap/Converter.h"
#include "platform/soap/XmlNode.h"
#include "tests/platform/soap/SoapTestTypes.h"

#include <cstdint>
#include <cstdlib>

using namespace soaptest;

namespace {

struct Registries {
    Registries()
    {
        registerTypes(types);
        registerInterfaces(inv);
    }
    TInvokableClassRegistry inv;
    TRemotableTypeRegistry types;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Registries r;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    liveObjects() = 0;
    const auto entry = *r.inv.Entry(literalIntf());
    for (const char* method : {"Echo", "Wrap"}) {
        QList<TSOAPHeader*> headers;
        try {
            const soap::TValue v = soap::ProcessResponse(text, entry, *literalIntf().FindMethod(QString::fromLatin1(method)),
                                                         &headers, r.types);
            if (const auto* object = std::get_if<TRemotable*>(&v))
                delete *object;
        } catch (const Exception&) {
        }
        qDeleteAll(headers);
        if (liveObjects() != 0)
            std::abort();
    }
    try {
        const auto tree = soap::ParseXml(text);
        const QString canonical = soap::CanonicalXml(*tree);
        if (soap::CanonicalXml(*soap::ParseXml(soap::WriteXml(*tree))) != canonical)
            std::abort();
        const soap::TEnvelope envelope = soap::ReadEnvelope(text);
        if (envelope.Fault)
            (void)soap::FaultException(envelope, r.types);
    } catch (const Exception&) {
    }
    return 0;
}
