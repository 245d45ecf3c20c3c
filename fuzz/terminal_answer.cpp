// What a clock terminal sends, on any bytes: the answer read in the pieces
// the port gives it (each piece's length is its first byte), held to its
// limit, and the protocol's checks run on what was read.
#include "attendance/TerminalesPresencia.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRespuestaTerminal respuesta;
    size_t at = 0;
    bool abierta = true;
    while (at < size && abierta) {
        const size_t n = std::min<size_t>(data[at] * 64u + 1u, size - at - 1);
        abierta = respuesta.Agregar(QByteArray(reinterpret_cast<const char*>(data + at + 1), qsizetype(n)));
        at += n + 1;
    }
    const QString texto = respuesta.Texto();
    if (texto.size() > TTerminalesPresencia::LimiteRespuesta || respuesta.Cortada() == abierta)
        std::abort();
    for (const char* tipo : {"DORLET", ""}) {
        ConfiguracionTerminales c;
        c.TipoTerminal = QString::fromLatin1(tipo);
        c.TerminalesInactivos = texto.left(64);
        (void)TTerminalesPresencia::EsReconocimiento(texto);
        (void)TTerminalesPresencia::EsTerminalInactivo(c, int(size % 40));
        (void)TTerminalesPresencia::DireccionTerminal(c, int(size % 40) - 4);
        const QString mensaje = TTerminalesPresencia::ComponerMensaje(c, texto);
        if (!mensaje.contains(TTerminalesPresencia::CalcularLCR(c, texto)))
            std::abort();
    }
    return 0;
}
