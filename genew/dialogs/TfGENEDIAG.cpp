/*
 * Runs the installation diagnosis in one call: it gathers the start-up settings and, when asked
 * about the database, some INI values, has the report computed from them and shows it if it has
 * text. An adapter installed in the seam builds a fresh form for each request, so no state passes
 * from one run to the next.
 */
#include "genew/dialogs/TfGENEDIAG.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/DiagnosticoInstalacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "platform/core/Seam.h"

#include <QDateTime>

TfGENEDIAG::TfGENEDIAG(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEDIAG"));
    setWindowTitle(QStringLiteral("Diagnóstico de la Instalación"));
}

bool TfGENEDIAG::DiagnosticoInstalacionOK(const QString& Opciones)
{
    const TStartupSettings& s = StartupSettings();
    diagnostico::TDatosDiagnostico datos;
    datos.Opciones = Opciones;
    datos.OpcionesDiagnostico = s.OpcionesDiagnostico;
    datos.Ahora = QDateTime::currentDateTime();
    // This is a substring test on the options. Without the word, the backup, database and password
    // fields keep the defaults of TDatosDiagnostico.
    if (Opciones.contains(QLatin1String("MotorBaseDatos"))) {
        datos.UbicacionArchivosCopia =
            TModuloDatos::LeerValorArchivoINI(QString(), QStringLiteral("UbicacionArchivosCopia"), QString());
        datos.BasesDatos = TModuloDatos::LeerValorArchivoINI(QString(), QStringLiteral("BasesDatos"), QString());
        // Only a PostgreSQL login has a password to miss: an embedded
        // database file has no login, and a connection with the system's
        // authentication sends none.
        datos.LoginSinClave =
            diagnostico::AccesoConClave(s.ProviderMSSQL, s.AutenticacionWindows) && s.ClaveUsuarioSQL.isEmpty();
    }
    const QString informe = diagnostico::InformeDiagnostico(datos);
    // An empty report is the success result, and the viewer is not opened.
    if (informe.isEmpty())
        return true;
    Seam<ServiciosRegistros>::get().MostrarDetalle(informe, QStringLiteral("Diagnóstico de la Instalación"),
                                                   QString());
    return false;
}

namespace {

// The form exists only for one call.
class DiagnosticoPorVentana final : public VentanaDiagnosticoInstalacion {
public:
    bool DiagnosticoInstalacionOK(const QString& Opciones) override
    {
        TfGENEDIAG fGENEDIAG;
        return fGENEDIAG.DiagnosticoInstalacionOK(Opciones);
    }
};

}  // namespace

void InstalarDiagnosticoInstalacion()
{
    // The seam receives only this object's address, so it is static and outlives the call.
    static DiagnosticoPorVentana ventana;
    Seam<VentanaDiagnosticoInstalacion>::install(&ventana);
}
