#pragma once
// The application as the framework sees it: its main form, the one way the
// program ends, and the catching of exceptions that no handler caught.
#include "platform/core/Seam.h"

#include <QApplication>
#include <QStringList>
#include <exception>

class QMdiArea;
class QWidget;

// The main form: the one registered with SetMainForm, else the first
// top-level main window of the application (none before it exists).
QWidget* MainForm();
void SetMainForm(QWidget* form);
// The area of the main form that holds the program's child windows.
QMdiArea* MainFormMdiArea();

// The end of the program and the handling of exceptions that no handler
// caught: a seam (platform/core/Seam.h) that tests install to see the end
// without exiting; the program installs nothing and gets the plain members.
class ServiciosAplicacion {
public:
    virtual ~ServiciosAplicacion() = default;
    // Plain: the application is told to quit, and it does so once control
    // returns to its message loop.
    virtual void Terminar();
    // Plain: the service form's exception handler (or a log line before the
    // service form exists).
    virtual void ManejarExcepcion(QObject* Sender, const std::exception& E);
    // Starts the program again from its folder with its start parameters,
    // then ends this run. Plain: a detached copy (ArgumentosReinicio), then
    // Terminar.
    virtual void Reiniciar();
};

// The command line of the program's next run when it starts itself again:
// its start parameters with the user signed in now, who is handed over
// (RelevoSesion.h) so that the new run does not ask again; no password.
QStringList ArgumentosReinicio();

// Ends the program. Every end of the program (an error message, the
// inactivity timer, a failed start) goes through here.
void TerminarAplicacion();

// The application class of the program: an exception that leaves an event
// handler goes to ManejarExcepcion instead of ending the process.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
// Hands an exception to the application's services in force.
void ManejarExcepcion(QObject* Sender, const std::exception& E);
