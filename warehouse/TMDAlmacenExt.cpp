/*
 * Publishes the latest module built through the global pointer, withdraws it on destruction, and
 * runs the creation step from the constructor.
 */
#include "warehouse/TMDAlmacenExt.h"

TMDAlmacenExt* MDAlmacenExt = nullptr;

TMDAlmacenExt::TMDAlmacenExt(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDAlmacenExt"));
    MDAlmacenExt = this;
    ModuloDatosCreate(nullptr);
}

TMDAlmacenExt::~TMDAlmacenExt()
{
    if (MDAlmacenExt == this)
        MDAlmacenExt = nullptr;
}

void TMDAlmacenExt::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
}
