#pragma once
// The operating system and the workstation, the current printer, new GUID
// texts, and components and handler methods reached by name (forms configure
// themselves and call handlers named in settings this way).
#include <QList>
#include <QString>

class QObject;
class QWidget;

// Four name=value lines joined by CR LF: "PlataformaBase=", "Plataforma=",
// "Version=" and "Nivel=" with the values of the running system.
QString DescripcionSistemaOperativo();
// Host name and first IPv4 address of the workstation; on failure "Unknown"
// for what is missing, the reason in Error and false.
bool NombreEIPEquipo(QString& Nombre, QString& IP, QString& Error);
// A new GUID as 36 upper-case characters (8-4-4-4-12), without braces.
QString NuevoGUID();
QString NuevoGUIDTexto();

// Dots per inch of the current (default) printer, and the left and top
// unprintable margin in its device units.
int ResolucionHImpresora();
int ResolucionVImpresora();
int DesplazamientoXImpresora();
int DesplazamientoYImpresora();

// The components a component owns, depth first: a form owns every control
// placed in it at any depth, but not the controls of another form placed in
// it (that form owns them). With Recursivo, each component's own components
// follow it.
QList<QObject*> ComponentesPropios(QObject* Propietario, bool Recursivo);
// The first of them named Nombre (letter case ignored); nullptr when absent.
QObject* BuscarComponente(QObject* Propietario, const QString& Nombre, bool Recursivo);
// Handlers by name: the public slots and invokable methods of the object's
// class, the name compared without regard to letter case. A handler takes
// the sender (QObject*) or nothing.
// Calls it with Sender; true when it exists and returned normally (an error
// it raised is absorbed).
bool EjecutarMetodoPorNombre(QObject* Objeto, const QString& Nombre, QObject* Sender);
// Calls it without a sender when it exists; errors pass to the caller.
void EjecutarMetodoPublicado(QObject* Objeto, const QString& Nombre);
bool ExisteMetodoPublicado(QObject* Objeto, const QString& Nombre);
// True for a form: a window, or the window of a child form of the main form.
bool EsFormulario(const QWidget* w);
// The nearest form among the control's parents (not the control itself).
QWidget* FormularioDeControl(QWidget* Control);
