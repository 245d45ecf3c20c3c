// The package of a Word document (.docx, .odt) on any bytes: read by libzip
// or refused with a reason; a package read is written and read again to the
// same entries, and its XML parts take the placeholders' values.
#include "genew/printing/engine/DocumentoWord.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPaqueteZip paquete;
    QString error;
    if (!paquete.Leer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), error)) {
        if (error.isEmpty() || !paquete.Entradas.empty())
            std::abort();
        return 0;
    }
    TPaqueteZip copia;
    if (!copia.Leer(paquete.Escribir(), error) || copia.Entradas.size() != paquete.Entradas.size())
        std::abort();
    for (size_t i = 0; i < paquete.Entradas.size(); ++i)
        if (copia.Entradas[i].Nombre != paquete.Entradas[i].Nombre || copia.Entradas[i].Datos != paquete.Entradas[i].Datos)
            std::abort();
    for (const TPaqueteZip::Entrada& e : paquete.Entradas) {
        int reemplazos = 0;
        for (auto formato : {TDocumentoWord::Formato::OfficeOpenXml, TDocumentoWord::Formato::OpenDocument})
            (void)TDocumentoWord::ReemplazarEnXml(QString::fromUtf8(e.Datos), QStringLiteral("$Cliente$"),
                                                  QStringLiteral("Zubiri & Cía\nBilbao"), formato, reemplazos);
    }
    return 0;
}
