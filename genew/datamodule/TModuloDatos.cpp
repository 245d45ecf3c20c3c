/*
 * Publishes the module in its global pointer before the components are created; destruction clears
 * that pointer last, and only if no other module has replaced it.
 */
#include "genew/datamodule/TModuloDatos.h"

TModuloDatos* ModuloDatos = nullptr;

TModuloDatos::TModuloDatos(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ModuloDatos"));
    ModuloDatos = this;
    m_serviciosCorreo = CrearServiciosCorreo(*this);
    CrearComponentes();
    ModuloDatosCreate();
}

TModuloDatos::~TModuloDatos()
{
    ModuloDatosDestroy();
    if (ModuloDatos == this)
        ModuloDatos = nullptr;
}
