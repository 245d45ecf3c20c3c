/*
 * Passes an exception to the installed handler, or shows its message as a warning without one; an
 * EAbort reaches neither.
 */
#include "platform/core/Exceptions.h"

#include "platform/core/Interaction.h"

namespace {

ApplicationExceptionHandler& handler()
{
    // Made on first use, so a handler can be set during static initialisation.
    static ApplicationExceptionHandler h;
    return h;
}

}  // namespace

void SetApplicationExceptionHandler(ApplicationExceptionHandler h) { handler() = std::move(h); }

void HandleApplicationException(const Exception& e, QObject* sender)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;  // a silent abort has already told the user
    if (handler()) {
        handler()(e, sender);
        return;
    }
    MessageRequest r;
    r.kind = QStringLiteral("A");
    r.caption = QStringLiteral("Advertencia");
    r.text = e.Message;
    Interaction().message(r);
}
