// The end of the program after a time without user activity.
#include "genew/framework/TfGENEINIC.h"

#include "genew/framework/Aplicacion.h"
#include "genew/framework/ServiciosVentanas.h"

#include <QTimer>

void TfGENEINIC::TimerAplicacionTimer()
{
    bool esNumero = false;
    const int minutos = TiempoForzarTerminacionAplicacion.trimmed().toInt(&esNumero);
    // A setting that is not a number of minutes cannot mean "end at once":
    // it switches the inactivity end off.
    if (!esNumero) {
        TimerAplicacion->stop();
        return;
    }
    if ((Seam<RelojActividad>::get().Ahora() - UltimaActividad.value()) * SecsPerDay > minutos * 60.0) {
        TimerAplicacion->stop();
        TerminarAplicacion();
    }
}
