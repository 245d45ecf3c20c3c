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
    // Starts the program again with its start parameters in the working
    // folder it runs in, then ends this run: the new run reads the same
    // settings file and data, and keeps the user. Plain: LanzarPrograma with
    // ArgumentosReinicio in CarpetaReinicio, then Terminar.
    virtual void Reiniciar();
    // Starts a program of its own, not waited for, in a folder. Plain: a
    // detached process.
    virtual void LanzarPrograma(const QString& Programa, const QStringList& Argumentos, const QString& Carpeta);
};

// The command line of the program's next run when it starts itself again:
// its start parameters with the settings file read now (a whole path) and
// the user signed in now, who is handed over (RelevoSesion.h) so that the new
// run does not ask again; no password.
QStringList ArgumentosReinicio();
// The folder the next run starts in: this run's working folder, where the
// settings file and the data of a new installation are.
QString CarpetaReinicio();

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
// Hands an exception to the application's services in force; a silent
// abort (EAbort) is handed to nobody.
void ManejarExcepcion(QObject* Sender, const std::exception& E);
