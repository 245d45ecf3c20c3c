#pragma once
// The helpers' checks warn the user ("¡El valor de ... es incorrecto!") but
// sit below the framework that owns the message service. They warn through
// this seam; the framework installs its message service here (the program
// entry and the test support do), so a silent process collects the warning
// as it collects every other one.
#include "platform/core/Seam.h"

#include <QString>

struct AvisosAyudas {
    virtual ~AvisosAyudas() = default;
    // Plain: a warning ("A") straight to the user.
    virtual void Advertencia(const QString& Texto);
};

inline void AvisoAdvertencia(const QString& Texto) { Seam<AvisosAyudas>::get().Advertencia(Texto); }
