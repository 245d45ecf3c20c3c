#include "genew/framework/Aplicacion.h"

#include "platform/core/Exceptions.h"

#include "genew/framework/AjustesArranque.h"
#include "genew/framework/RelevoSesion.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"

#include <QFileInfo>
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
    QStringList argumentos = GetParametrosEntrada().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString usuario = fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString();
    const QString token = relevo::Preparar(usuario, StartupSettings().PathArchivoINI);
    if (!token.isEmpty())
        argumentos << QStringLiteral("R=") + token;
    return argumentos;
}

void ServiciosAplicacion::Reiniciar()
{
    const QString programa = QCoreApplication::applicationFilePath();
    QProcess::startDetached(programa, ArgumentosReinicio(), QFileInfo(programa).absolutePath());
    Terminar();
}

void TerminarAplicacion() { Seam<ServiciosAplicacion>::get().Terminar(); }

void ManejarExcepcion(QObject* Sender, const std::exception& E)
{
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
