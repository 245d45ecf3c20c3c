// The reader of outside XML documents by dotted tag paths: the first line of
// the input is the tag path, the rest the document. The answer is the
// records or the reader's error; its three separators are different
// characters the document does not hold, and every value read by name comes
// back whole.
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype eol = input.indexOf(QLatin1Char('\n'));
    const QString ruta = eol < 0 ? input : input.left(eol);
    const QString xml = eol < 0 ? QString() : input.mid(eol + 1);
    QString sa, sc, scrlf;
    QString registros;
    try {
        registros = TfGENEINIC::GetAtributosEtiquetaXML(QString(), xml, ruta, sa, sc, scrlf);
    } catch (const Exception&) {
        return 0;
    }
    if (sa.size() != 1 || sc.size() != 1 || scrlf.size() != 1 || sa == sc || sc == scrlf || sa == scrlf)
        std::abort();
    if (xml.contains(sa) || xml.contains(sc) || xml.contains(scrlf))
        std::abort();
    // One value of the first record, by the name of its first pair.
    const QString primero = registros.section(QStringLiteral("\r\n"), 0, 0).section(sc, 0, 0);
    const QString par = primero.section(sa, 0, 0);
    const qsizetype igual = par.indexOf(QLatin1Char('='));
    if (igual > 0 && !par.contains(QLatin1Char(':'))) {
        try {
            const QString valor = TfGENEINIC::GetValorAtributoXML(QString(), xml, ruta, par.left(igual), QString(),
                                                                  QString(), 0);
            if (valor.contains(sa) || valor.contains(sc) || valor.contains(scrlf))
                std::abort();
        } catch (const Exception&) {
            std::abort();  // the document read once reads again
        }
    }
    return 0;
}
