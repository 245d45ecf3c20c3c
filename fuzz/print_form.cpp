// The print-form language on any stored form: the first bytes choose the
// mode, the device and the page sizes, the rest is the form's text. Loaded,
// split into its sections, every line run with its elements read as the
// engine reads them, and the coordinate model asked: no crash, no hang.
#include "genew/printing/forms/TLenguajeImpreso.h"
#include "tests/genew/printing/forms/LecturaImpreso.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Reads elements as the engine would and answers the label question with
// the bytes given, giving up after a few so that a position that never fits
// cannot keep a run asking.
class FuzzEnvironment : public TEntornoImpreso {
public:
    void Advertencia(const QString&) override {}
    bool Preguntar(const QString&, QString& respuesta) override
    {
        if (++questions > 8)
            return false;
        respuesta = QString::number(questions * 7 - 20);
        return true;
    }
    bool CopiarArchivo(const QString&, const QString&) override { return false; }
    void EjecutarElemento(const TInstruccion& i) override { LeerElemento(i); }
    int questions = 0;
};

const char* const kFormats[] = {"A4", "A4-Apaisado", "A5", "297x210", "0x0", "-5x-7", "2147483647x2147483647-Apaisado",
                                "Sin Formato"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t settings = data[0], format = data[1], device = data[2], value = data[3];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    FuzzEnvironment env;
    TLenguajeImpreso l(&env);
    TRegistroImpreso r;
    r.Modo = settings & 1 ? QStringLiteral("Texto") : QStringLiteral("Grafico");
    r.Formato = (format & 0x80) ? text.left(format & 0x1F)
                                : QString::fromLatin1(kFormats[format % (sizeof kFormats / sizeof *kFormats)]);
    r.Instrucciones = text;
    l.Dispositivo = settings & 2 ? QStringLiteral("Impresora") : QStringLiteral("Pantalla");
    l.SinDialogoImpresora = settings & 4;
    if (settings & 8)
        l.FinLineasContinuo = TLenguajeImpreso::SinLimite;
    l.CargarImpreso(r);
    l.SepararSecciones();
    if (l.NumColumnasX < 1 || l.NumColumnasY < 1 || l.PosicionContadorImpresosPorHoja < 1)
        std::abort();
    (void)l.Directiva();
    (void)l.ValorClave(QStringLiteral("DocumentosAdjuntos"));
    l.PantallaVisualWidth = device * 20;
    l.PantallaVisualHeight = device * 30;
    l.AnchuraPaginaImpresora = device * 40;
    l.LongitudPaginaImpresora = device * 50;
    static const double values[] = {0, 1, -1, 0.5, 1e9, -1e9, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(), 37.25};
    const double v = values[value % (sizeof values / sizeof *values)];
    int n = 0;
    for (const QStringList* section :
         {&l.InstrucCab, &l.InstrucLin, &l.InstrucPieSumaYSigue, &l.InstrucPie, &l.InstrucPiePag}) {
        l.EstaProcesandoLineas = section == &l.InstrucLin;
        l.EstaProcesandoPie = !l.EstaProcesandoLineas && section != &l.InstrucCab;
        l.NumeroLinea = ++n * value % 100;
        for (const QString& line : *section) {
            const TInstruccion i = l.EjecutarInstruccion(line);
            (void)i.Decimal(value % 12);
            (void)i.Entero(value % 12);
        }
        PreguntarPosiciones(l, v);
    }
    return 0;
}
