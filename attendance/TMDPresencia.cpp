#include "attendance/TMDPresencia.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"

TMDPresencia* MDPresencia = nullptr;

TMDPresencia::TMDPresencia(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDPresencia"));
    MDPresencia = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARAPRES"));
    ModuloDatosCreate(nullptr);
}

TMDPresencia::~TMDPresencia()
{
    if (MDPresencia == this)
        MDPresencia = nullptr;
}

void TMDPresencia::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}
