#include "genew/datamodule/TModuloDatos.h"

TModuloDatos* ModuloDatos = nullptr;

TModuloDatos::TModuloDatos(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ModuloDatos"));
    InstalarServiciosFramework(true);
}

TModuloDatos::~TModuloDatos()
{
    InstalarServiciosFramework(false);
    if (ModuloDatos == this)
        ModuloDatos = nullptr;
}
