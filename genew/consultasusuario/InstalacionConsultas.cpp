/*
 * Registers the callback through which a query's description opens the window that runs it.
 */
#include "genew/consultasusuario/InstalacionConsultas.h"

#include "genew/consultasusuario/TfGENEUSQL.h"
#include "genew/datamodule/ServiciosModulo.h"

void InstalarConsultasUsuario()
{
    RegistrarAperturaConsultas([](const QString& Descripcion) { AbrirConsultaUsuario(Descripcion); });
}
