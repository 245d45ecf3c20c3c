/*
 * Sends a warning text to the user through Interaction() as a message captioned "Advertencia".
 */
#include "genew/helpers/Warnings.h"

#include "platform/core/Interaction.h"

void TAvisosHelpers::Advertencia(const QString& Texto)
{
    MessageRequest r;
    r.kind = QStringLiteral("A");
    r.caption = QStringLiteral("Advertencia");
    r.text = Texto;
    Interaction().message(r);
}
