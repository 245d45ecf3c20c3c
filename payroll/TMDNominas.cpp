#include "payroll/TMDNominas.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"

TMDNominas* MDNominas = nullptr;

TMDNominas::TMDNominas(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDNominas"));
    MDNominas = this;
    Parametros = new TQZLTable(this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->SetTableName(QStringLiteral("dbo.PARANOMI"));
    ModuloDatosCreate(nullptr);
}

TMDNominas::~TMDNominas()
{
    if (MDNominas == this)
        MDNominas = nullptr;
}

void TMDNominas::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    // Not checked: without its row (or its table) every parameter reads empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}
