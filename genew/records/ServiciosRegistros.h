#pragma once
// The record tools' services to the framework (Seam<ServiciosRegistros>):
// the detail viewer, the deletion of attached records, the general search
// and the company selection; their windows (Seam<VentanasRegistro>); and the
// tools of the maintenance windows (Seam<ServiciosMantenimiento>). Installed
// with the program's services (program/ServiciosPrograma.h).
void InstalarServiciosRegistros();
