#pragma once
// The application as the framework sees it: its main form, the one way the
// program ends, and the catching of exceptions that no handler caught.
#include <QApplication>
#include <exception>
#include <functional>

class QMdiArea;
class QWidget;

// The main form: the one registered with SetMainForm, else the first
// top-level main window of the application (none before it exists).
QWidget* MainForm();
void SetMainForm(QWidget* form);
// The area of the main form that holds the program's child windows.
QMdiArea* MainFormMdiArea();

// Ends the program. By default the application is told to quit, and it does
// so once control returns to its message loop; tests replace the hook to see
// the end without exiting. Every end of the program (an error message, the
// inactivity timer, a failed start) goes through TerminarAplicacion.
extern std::function<void()> TerminarAplicacionHook;
void TerminarAplicacion();

// The application class of the program: an exception that leaves an event
// handler goes to ManejadorExcepciones instead of ending the process. By
// default that is the service form's exception handler (or a log line before
// the service form exists).
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
extern std::function<void(QObject* Sender, const std::exception& E)> ManejadorExcepciones;
// Hands an exception to ManejadorExcepciones (or the default handler).
void ManejarExcepcion(QObject* Sender, const std::exception& E);
