#pragma once
// Services that the framework calls but other units provide (the general
// data module, the record tools, the dialogs). Each owner installs its hook
// when it is built; until then the framework does the plain thing written
// beside each one.
#include <QString>
#include <functional>

class QObject;
class QWidget;

// The translation of a text key with its "$name" values into the user's
// language. Unset: the text itself.
extern std::function<QString(const QString& ClaveTexto, const QString& Valores)> GetMsgIdiomaHook;
QString TraducirTexto(const QString& ClaveTexto, const QString& Valores = QString());

// Records an application incident (a row of the incident table). Unset: nothing.
extern std::function<void(const QString& Descripcion, const QString& Condiciones, QObject* Sender)>
    IncidenciaAplicacionHook;

// Remembers a table whose index must be rebuilt after the error it raised.
// Unset: nothing.
extern std::function<void(const QString& Mensaje, QObject* Sender)> RegistrarTablaPendienteDeReconstruirHook;

// Shows a text in the detail viewer (title, option lines). Unset: nothing.
extern std::function<void(const QString& Texto, const QString& Titulo, const QString& Opciones)> MostrarDetalleHook;

// Creates the progress window: a window whose name begins with "fGENEPROG",
// holding a text control named "EditProgreso" and, optionally, a slot
// "AjustarTamano()" that sizes and places it after a change of text.
// Unset: the framework's plain progress window.
extern std::function<QWidget*()> CrearVentanaProgresoHook;

// True when the current user may not see a field. Unset: every field is seen.
extern std::function<bool(const QString& Campo)> EsCampoNoVisibleUsuarioActualHook;

// Decimals of the base currency. Unset: 2.
extern std::function<int()> DecimalesMonedaBaseHook;

// Opens the AI assistant window with an attached file and its origin text;
// Modal: shown modally and its answer returned, else shown as a child window
// of the main window (empty answer). Unset: nothing opens.
extern std::function<QString(const QString& AttachedFile, const QString& Params, bool Modal)> AbrirVentanaIAHook;
