// The program entry.
#include "bonus/TfPRIMMENU.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/ModuleServices.h"
#include "genew/datamodule/PrintServices.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/TfGENEMENS.h"
#include "genew/dialogs/VentanasDialogos.h"
#include "genew/framework/Application.h"
#include "genew/framework/Automation.h"
#include "genew/framework/MessageWrappers.h"
#include "genew/framework/StartupSettings.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/ServiciosRegistros.h"
#include "genew/records/TfGENELPRO.h"
#include "platform/core/Seam.h"
#include "webservices/WebServices.h"

#include <QTimer>
#include <memory>

namespace {
// The listings print the company logo the main window shows.
class EntornoListadosPrograma : public EntornoListados {
public:
    QString PathLogoEmpresa() override { return TfPRIMMENU::PathLogoEmpresa(); }
};
}  // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // The units' initializations, before anything else of the program runs.
    InitializeWebServiceBindings();
    // The services lower layers ask of higher ones.
    InstalarAvisosFramework();
    InstalarServiciosModuloDatos();
    InstalarServiciosImpreso();
    InstalarVentanasDialogos();
    InstalarServiciosRegistros();
    InstalarListadoProgramable();
    static EntornoListadosPrograma entornoListados;
    Seam<EntornoListados>::install(&entornoListados);
    const bool automatizado = IniciarAutomatizacion();
    QApplication::setApplicationName(QStringLiteral("voskelt"));

    InicializarAplicacion(QStringLiteral("AnularModalidadCoat=NO"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dovuzav ir Azozuv"));

    // The main window first (the application's main form), then the message
    // window, through which every message of the program is shown from then
    // on, then the service form with the connections.
    fPRIMMENU = new TfPRIMMENU;
    SetMainForm(fPRIMMENU);
    fGENEMENS = new TfGENEMENS;
    std::unique_ptr<TMessageWindowInteraction> mensajes;
    if (!automatizado) {
        mensajes = std::make_unique<TMessageWindowInteraction>();
        SetInteraction(mensajes.get());
    }
    fGENEINIC = new TfGENEINIC;
    fGENEINIC->FormCreate();
    // The theme in force dresses every window from now on.
    fGENEINIC->CargarTemaVisual();
    fGENEINIC->AplicarTemaAplicacion();

    int rc = 1;
    if (fGENEINIC->InicioCorrecto) {
        fPRIMMENU->show();
        QTimer::singleShot(0, fPRIMMENU, &TfPRIMMENU::FormShow);
        rc = app.exec();
        // A start refused at the login (a wrong user, a cancelled question)
        // is no success for whoever started the program.
        if (rc == 0 && !SesionUsuarioIniciada())
            rc = 2;
    }
    delete ModuloDatos;
    delete fGENEMENS;
    fGENEMENS = nullptr;
    delete fPRIMMENU;
    fPRIMMENU = nullptr;
    delete fGENEINIC;
    SetInteraction(nullptr);
    return rc;
}
