// The message service of the service form.
#include "genew/framework/TfGENEINIC.h"

#include "platform/core/Interaction.h"

namespace {
// Messages go out as one request holding kind, caption, text, the caller's current answer and the
// default. A kind other than I, A, E or C gets the question caption.
QString captionOf(const QString& kind)
{
    if (kind == QLatin1String("I"))
        return QStringLiteral("Información");
    if (kind == QLatin1String("A"))
        return QStringLiteral("Advertencia");
    if (kind == QLatin1String("E"))
        return QStringLiteral("Error");
    if (kind == QLatin1String("C"))
        return QStringLiteral("Confirmar");
    return QStringLiteral("Pregunta");
}
}  // namespace

void TfGENEINIC::Mensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto)
{
    MessageRequest r{Tipo, captionOf(Tipo), Texto, Respuesta, ValorDefecto};
    const QString answer = Interaction().message(r);
    // For the other kinds Respuesta keeps the value the caller passed in, whatever the dialog
    // returned.
    if (Tipo == QLatin1String("C") || Tipo == QLatin1String("P"))
        Respuesta = answer;
}

void TfGENEINIC::SetGradoSilencioProceso(const QString& Grado, const QString&)
{
    GradoSilencioProceso = Grado;
    // Text gathered under the previous level is dropped.
    MensajeProceso.clear();
}
