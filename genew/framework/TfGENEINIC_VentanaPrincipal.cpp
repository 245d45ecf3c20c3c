// The main window's activation: the new-look notice, the menu put in place on
// the first activation (menu bar or side menu) and the AI warm-up.
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Sistema.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/StringList.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

// The name of the running executable decides the word, so the same code serves both programs; any
// other executable gets "ERP".
QString TfGENEINIC::PalabraProducto() const
{
    return EsEjecutableActual(QStringLiteral("PRAVEL.exe")) ? QStringLiteral("PRAVEL") : QStringLiteral("ERP");
}

// Runs at every activation. The notice is tested each time, before the guard on MainFormActivated;
// what follows the guard places the menu and is done once, when the last line has set that flag.
void TfGENEINIC::MainFormActivateStandard(QWidget* Sender)
{
    TStartupSettings& s = StartupSettings();
    // 1. The new-look notice, once per release.
    if (!(QLatin1Char(',') + s.Notificaciones + QLatin1Char(',')).contains(QLatin1String(",Tema,"))) {
        // The list was searched with a comma added at each end, so that only a whole entry counts:
        // "Tema," is searched as ",Tema,," and matches, while "TemaX," does not.
        MensajeInformacion(QStringLiteral("Kessar ") + PalabraProducto()
                           + QStringLiteral(" tiene ahora un nuevo aspecto (tema ") + SepararPalabras(s.AspectoAplicacion)
                           + QStringLiteral("). ")
                           + QStringLiteral("Si desea volver al formato anterior, o escoger uno nuevo, puede cambiarlo ")
                           + QStringLiteral("en su Configuración Personal (dentro del menú Aplicación)."));
        // Each entry carries its own closing comma: "" becomes "Tema," and "Otra," becomes
        // "Otra,Tema,". A list that is not empty must already end in a comma here.
        const QString valor = s.Notificaciones + QStringLiteral("Tema,");
        if (Seam<ServiciosSQL>::isInstalled()) {
            ServiciosSQLPrograma().GrabarValorArchivoINI(s.PathArchivoINI, s.SeccionUsuario(), s.NombreClaveNotificaciones, valor);
            ServiciosSQLPrograma().GrabarValorArchivoINI(s.PathArchivoINI, s.SeccionUsuario(),
                                                 QStringLiteral("AspectoAplicacion"), s.AspectoAplicacion);
        }
        // Kept in memory even when no SQL services are installed to write the INI file, so the
        // notice is not repeated within this run.
        s.Notificaciones = valor;
    }
    // Without a Sender the flag stays unset, so a later activation that brings the window still
    // places the menu.
    if (MainFormActivated || !Sender)
        return;

    // 2. The first activation: the menu in place.
    if (s.ModalidadInterfazOperativa != QLatin1String("Lateral")) {
        if (auto* menu = qobject_cast<QMenuBar*>(BuscarComponente(Sender, QStringLiteral("MainMenu1"), true)))
            if (auto* mw = qobject_cast<QMainWindow*>(Sender); mw && mw->menuWidget() != menu) {
                // QMainWindow takes ownership of the bar here. The test against menuWidget() skips
                // a bar that is already in place.
                mw->setMenuBar(menu);
                menu->show();
            }
        // SetOpcionesMenu is optional, so the window is asked for it first. In both branches it
        // runs after the menu has been placed.
        if (ExisteMetodoPublicado(Sender, QStringLiteral("SetOpcionesMenu")))
            EjecutarMetodoPublicado(Sender, QStringLiteral("SetOpcionesMenu"));
    } else {
        CreacionMenuLateral(Sender);
        if (ExisteMetodoPublicado(Sender, QStringLiteral("SetOpcionesMenu")))
            EjecutarMetodoPublicado(Sender, QStringLiteral("SetOpcionesMenu"));
        // The logo moves relative to where it stands: at x = 10 with a shift of 40 it goes to 90.
        // A second run would move it again, which the MainFormActivated guard prevents.
        if (auto* logo = qobject_cast<QWidget*>(BuscarComponente(Sender, QStringLiteral("ImagenLogotipo"), true)))
            logo->move(logo->x() + 2 * DesplazamientoLateral(), logo->y());
    }

    // 3. The AI warm-up: the program starts it on a thread of its own, with
    // what it reads here on the main thread; nothing waits for it.
    try {
        if (NivelAccesoIA != QLatin1String("Ninguno")) {
            TStringList cfg;
            cfg.SetText(ServiciosVentanasPrograma().ConfiguracionIA());
            const QString clave = cfg.Values(QStringLiteral("ChatGPTAPIKey"));
            const QString modelo = cfg.Values(QStringLiteral("LangModel"));
            // The key is trimmed only for this test; a blank one means no warm-up, and the key is
            // passed on as it was configured.
            if (!clave.trimmed().isEmpty()) {
                QStringList archivos;
                for (const QString& a : QStringLiteral("Database.txt;Forgkeys.txt;DBFuncs.txt").split(QLatin1Char(';')))
                    archivos << a.trimmed();
                ServiciosVentanasPrograma().PrepararAlmacenIA(clave, modelo, archivos);
            }
        }
    } catch (...) {
    }
    // Set last: an exception while the menu is being placed leaves it false and the steps are
    // tried again, whereas a failure of the warm-up is swallowed above and does not.
    MainFormActivated = true;
}
