#include "genew/datamodule/ListadoProgramable.h"

#include "genew/framework/MessageWrappers.h"

void ServicioListadoProgramable::ListadoProgramableDataSet(TDataSet*, const QString&, const QString&)
{
    MensajeInformacion(QStringLiteral("El listado programable no está disponible todavía."));
}
