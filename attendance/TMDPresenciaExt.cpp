/*
 * Holds the one global pointer to the override object, set by its constructor and cleared by its
 * destructor; the transfer it offers has an empty body.
 */
#include "attendance/TMDPresenciaExt.h"

TMDPresenciaExt* MDPresenciaExt = nullptr;

TMDPresenciaExt::TMDPresenciaExt(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDPresenciaExt"));
    MDPresenciaExt = this;
    ModuloDatosCreate(nullptr);
}

TMDPresenciaExt::~TMDPresenciaExt()
{
    if (MDPresenciaExt == this)
        MDPresenciaExt = nullptr;
}

void TMDPresenciaExt::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
}

void TMDPresenciaExt::TraspasarMarcajeAProduccion(int, int, const QString&) {}
