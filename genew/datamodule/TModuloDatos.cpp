#include "genew/datamodule/TModuloDatos.h"

TModuloDatos* ModuloDatos = nullptr;

TModuloDatos::TModuloDatos(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ModuloDatos"));
    ModuloDatos = this;
    InstalarServiciosFramework(true);
    CrearComponentes();
    ModuloDatosCreate();
}

TModuloDatos::~TModuloDatos()
{
    ModuloDatosDestroy();
    InstalarServiciosFramework(false);
    if (ModuloDatos == this)
        ModuloDatos = nullptr;
}
