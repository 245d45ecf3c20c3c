#include "genew/framework/Aplicacion.h"

#include "platform/core/Exceptions.h"

#include "genew/framework/AjustesArranque.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/RelevoSesion.h"
#include "genew/framework/TfGENEINIC.h"

#include <QDir>
#include <QMainWindow>
#include <QProcess>
#include <QMdiArea>
#include <QPointer>

namespace {
QPointer<QWidget> g_mainForm;
}

QWidget* MainForm()
{
    if (g_mainForm)
        return g_mainForm;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

void SetMainForm(QWidget* form) { g_mainForm = form; }

QMdiArea* MainFormMdiArea()
{
    QWidget* main = MainForm();
    return main ? main->findChild<QMdiArea*>() : nullptr;
}

void ServiciosAplicacion::Terminar()
{
    // Queued, so that the end comes once control is back in the message loop
    // (also when the loop has not started yet).
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void ServiciosAplicacion::ManejarExcepcion(QObject* Sender, const std::exception& E)
{
    if (fGENEINIC)
        fGENEINIC->GestionExcepciones(Sender, E);
    else
        qWarning("Unhandled exception: %s", E.what());
}

QStringList ArgumentosReinicio()
{
    // Each value a whole argument: a folder with blanks stays one path.
    const TStartupSettings& s = StartupSettings();
    const QString usuario = fGENEINIC && !fGENEINIC->CodigoUsuarioActual.isEmpty() ? fGENEINIC->CodigoUsuarioActual
                                                                                   : s.CodigoUsuario;
    // The file read now, as this run names it (whole, or within the folder
    // the next run starts in).
    const QString ini = s.PathArchivoINI.isEmpty() ? s.NombreArchivoINI : s.PathArchivoINI;
    QStringList argumentos = {QStringLiteral("U=") + usuario, QStringLiteral("I=") + ini,
                              QStringLiteral("T=") + s.CodigoIdioma,
                              QStringLiteral("P=") + EncriptarTextoQZL(QString())};
    const QString token = relevo::Preparar(usuario, s.PathArchivoINI);
    if (!token.isEmpty())
        argumentos << QStringLiteral("R=") + token;
    return argumentos;
}

QString CarpetaReinicio()
{
    const QString trabajo = StartupSettings().DirectorioTrabajo;
    return trabajo.isEmpty() ? QDir::currentPath() : QDir(trabajo).absolutePath();
}

void ServiciosAplicacion::Reiniciar()
{
    LanzarPrograma(QCoreApplication::applicationFilePath(), ArgumentosReinicio(), CarpetaReinicio());
    Terminar();
}

void ServiciosAplicacion::LanzarPrograma(const QString& Programa, const QStringList& Argumentos, const QString& Carpeta)
{
    QProcess::startDetached(Programa, Argumentos, Carpeta);
}

void TerminarAplicacion() { Seam<ServiciosAplicacion>::get().Terminar(); }

void ManejarExcepcion(QObject* Sender, const std::exception& E)
{
    // A silent abort stops an action whose message, if any, has been given:
    // its own text ("Operation aborted") is nothing for the user to read.
    if (dynamic_cast<const EAbort*>(&E))
        return;
    Seam<ServiciosAplicacion>::get().ManejarExcepcion(Sender, E);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // What data-aware controls and grids refuse reaches the same handler as
    // an exception that leaves an event handler.
    SetApplicationExceptionHandler([](const Exception& e, QObject* sender) { ManejarExcepcion(sender, e); });
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ManejarExcepcion(receiver, e);
    }
    return false;
}
