/*
 * Hands the framework two callbacks: one opens a report by its description and logs the access
 * only when a window comes back, the other builds the designer on demand.
 */
#include "genew/informes/InstalacionInformes.h"

#include "genew/datamodule/ServiciosModulo.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/informes/TfGENECINF.h"
#include "genew/informes/TfGENEUINF.h"

void InstalarInformesPersonalizados()
{
    RegistrarAperturaInformes([](const QString& Descripcion) {
        if (TfGENEUINF* w = AbrirInformePersonalizado(Descripcion))
            ServiciosVentanasPrograma().RegistrarAccesoAPrograma(w, QStringLiteral("Create"));
    });
    RegistrarClaseVentana(QStringLiteral("fGENECINF"), []() -> QWidget* { return new TfGENECINF; });
}
