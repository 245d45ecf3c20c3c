#include "genew/datamodule/TModuloDatos.h"

TModuloDatos* ModuloDatos = nullptr;

TModuloDatos::TModuloDatos(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ModuloDatos"));
}

TModuloDatos::~TModuloDatos()
{
    if (ModuloDatos == this)
        ModuloDatos = nullptr;
}
