/*
 * Answers each listing request of the plain service with one information message and lists
 * nothing; the methods are virtual, so a derived provider can replace them with real listings.
 */
#include "genew/datamodule/ListadoProgramable.h"

#include "genew/framework/Mensajes.h"

namespace {
void NoDisponible()
{
    MensajeInformacion(QStringLiteral("El listado programable no está disponible todavía."));
}
}  // namespace

void ServicioListadoProgramable::ListadoProgramableTabla(TDataSet*)
{
    NoDisponible();
}

void ServicioListadoProgramable::ListadoProgramableTablaLogica(TQZLTable*, const QString&)
{
    NoDisponible();
}

void ServicioListadoProgramable::ListadoProgramableDataSet(TDataSet*, const QString&, const QString&)
{
    NoDisponible();
}
