#pragma once
// The progress window of a long production operation, switched off however
// the operation ends (an abort, a refused statement or a normal return).
#include "genew/datamodule/TModuloDatos.h"

#include <QString>

namespace produccion {

class Progreso {
public:
    Progreso(const QString& Titulo, const QString& Mensaje)
    {
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QStringLiteral("ON"), Titulo, Mensaje);
    }
    ~Progreso()
    {
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    }
    Progreso(const Progreso&) = delete;
    Progreso& operator=(const Progreso&) = delete;
    void Mensaje(const QString& Texto) const
    {
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QString(), QString(), Texto);
    }
};

}  // namespace produccion
