#include "production/TMDCalidad.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"

TMDCalidad* MDCalidad = nullptr;

TMDCalidad::TMDCalidad(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDCalidad"));
    MDCalidad = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARACALI"));
    ModuloDatosCreate(nullptr);
}

TMDCalidad::~TMDCalidad()
{
    if (MDCalidad == this)
        MDCalidad = nullptr;
}

void TMDCalidad::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}
