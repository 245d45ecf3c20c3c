#pragma once
// The addresses of the assistant's outside services, taken from the general
// parameters' AI settings (name=value lines, read at the moment of use like
// the key and the model).
#include <QString>

// "DireccionServicioIA", "DireccionBusquedaMapas" and "DireccionMapas": each
// one present replaces the address in use; one the services refuse (neither
// HTTPS nor this machine) is left out, so the request says no address is set.
void AplicarDireccionesIA(const QString& CfgIAG);
// The service's address the settings give: "DireccionServicioIA" when
// present (empty when refused), else the address in use.
QString DireccionServicioIA(const QString& CfgIAG);
