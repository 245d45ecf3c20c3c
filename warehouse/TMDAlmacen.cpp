#include "warehouse/TMDAlmacen.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"

TMDAlmacen* MDAlmacen = nullptr;

TMDAlmacen::TMDAlmacen(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDAlmacen"));
    MDAlmacen = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARAALMA"));
    ModuloDatosCreate(nullptr);
}

TMDAlmacen::~TMDAlmacen()
{
    if (MDAlmacen == this)
        MDAlmacen = nullptr;
}

void TMDAlmacen::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}
