#pragma once
// The record tools' services to the framework (Seam<ServiciosRegistros>):
// the detail viewer, the deletion of attached records, the general search
// and the company selection. The program entry installs them.
void InstalarServiciosRegistros();
