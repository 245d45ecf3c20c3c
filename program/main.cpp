// The program entry.
#include "bonus/TfPRIMMENU.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/dialogs/TfGENEMENS.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Automatizacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/VentanasPrograma.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/webengine/WebEngine.h"
#include "program/ServiciosPrograma.h"

#include <QTimer>
#include <memory>

int main(int argc, char** argv)
{
    // The environment is written here only, while the program has a single thread.
    LocalTimeZone::nameAtStart();
    prepareWebEngine();
    TApplication app(argc, argv);
    InstalarTraduccionesQt();
    InstalarServiciosPrograma();
    installWebEngine();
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
