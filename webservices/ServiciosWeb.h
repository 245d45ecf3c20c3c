#pragma once
// The start-up of the web-service bindings: every binding unit registers its
// interfaces and types with the SOAP registries, once, before the main window
// is created.
void RegistrarEnlacesServiciosWeb();
