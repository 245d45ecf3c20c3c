/*
 * Defines the process-wide callback slots, which start empty, and the translation call that tests
 * its slot first. Invoking an empty std::function throws std::bad_function_call, so code that
 * calls the other slots directly needs the same test.
 */
#include "genew/framework/Hooks.h"

std::function<QString(const QString&, const QString&)> GetMsgIdiomaHook;
std::function<void(const QString&, const QString&, QObject*)> IncidenciaAplicacionHook;
std::function<void(const QString&, QObject*)> RegistrarTablaPendienteDeReconstruirHook;
std::function<void(const QString&, const QString&, const QString&)> MostrarDetalleHook;
std::function<QWidget*()> CrearVentanaProgresoHook;

QString TraducirTexto(const QString& ClaveTexto, const QString& Valores)
{
    return GetMsgIdiomaHook ? GetMsgIdiomaHook(ClaveTexto, Valores) : ClaveTexto;
}
std::function<bool(const QString&)> EsCampoNoVisibleUsuarioActualHook;
std::function<int()> DecimalesMonedaBaseHook;
std::function<QString(const QString&, const QString&, bool)> AbrirVentanaIAHook;
