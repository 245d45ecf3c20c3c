/*
 * Turns a helper's warning into an "A" message for Interaction() and ignores any reply.
 */
#include "genew/helpers/Avisos.h"

#include "platform/core/Interaction.h"

void AvisosAyudas::Advertencia(const QString& Texto)
{
    MessageRequest r;
    r.kind = QStringLiteral("A");
    r.caption = QStringLiteral("Advertencia");
    r.text = Texto;
    Interaction().message(r);
}
