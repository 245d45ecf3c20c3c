#pragma once
// The program's help: the user's guide in the program's language, shipped
// beside the program (docs/guia-usuario.md), shown as a page in the help
// window "Ayuda de Kessar ERP" at the section of the window asked about. The
// window stands beside the main window's menu and its windows' tabs, never
// over them, and Esc closes it. The page is the guide made HTML with an
// anchor per heading and per window: the first place the guide names a
// window by its caption in double quotes ("Maestro de Operarios").
// A help number of the suite's program map (TELQAR.MAP) leads to the window
// of that number and so to its anchor; 0 is the start of the guide.
#include <QString>
#include <QStringList>

class TfGENEWEBB;

// The caption of the help window.
inline const QString TituloVentanaAyuda = QStringLiteral("Ayuda de Kessar ERP");
// The guide's file name, in the program's "docs" folder.
inline const QString ArchivoGuiaUsuario = QStringLiteral("guia-usuario.md");

// The anchor of a heading or a window caption: lower case, without accents,
// every run of other characters than letters and digits one "-".
QString AnclaAyuda(const QString& Titulo);

// The guide as an HTML page; Anclas receives every anchor it holds.
QString GuiaUsuarioHTML(const QString& Markdown, QStringList* Anclas = nullptr);

// The guide beside the program (ArchivoGuiaUsuario in the "docs" folder of
// the program's folder or of its installation's share folder); empty when it
// is not there.
QString RutaGuiaUsuario();

// The anchor of a window's help: the window's own, else the program's, else
// none (the start of the guide). Titulo may carry the main window's
// "Kessar ERP - " prefix; a Contexto other than 0 names the window through the
// program map when Titulo is empty.
QString AnclaVentanaAyuda(const QString& Titulo, int Contexto, const QStringList& Anclas);

// Shows the guide at the section of the window of that caption (or help
// number) in the help window, opened or brought forward; the user is told
// when the guide is not installed. The window shown, or nullptr.
TfGENEWEBB* MostrarAyudaPrograma(const QString& Titulo, int Contexto = 0);
// Closes the help window when it is open.
void CerrarAyudaPrograma();
// The help window when it is open.
TfGENEWEBB* VentanaAyuda();
