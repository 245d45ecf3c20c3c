#pragma once
// Printing and exporting banded reports with the general parameters: the
// printer of a name, the printer dialog's choices carried into the report,
// and the PDF export into a folder created when missing.
#include <QString>
#include <QStringList>

class QPrinter;
class WebView;
class QTreeWidget;
class QWidget;
namespace qr {
class TQuickRep;
}

// A text general parameter (PARAGENE); empty without the module or the field.
QString ParametroGeneralListados(const QString& Nombre);

// Adapts a report to the general print parameters: the left margin, the
// colour scheme (TipoCombinacionTramas) and the compression of listings
// (FCompresionListados, FCompresionTLetraListados, TipoLetraListados).
// Nothing changes without the general parameters.
void AplicarParametrosQuickReport(qr::TQuickRep& QuickReport);

// Asks the next page header of a listing to print its restrictions (set by
// the exports and the prints of the preview; the header clears it).
bool& MostrarRestriccionesListado();

// Prints the report (generating it when it has no pages). With a printer
// text, on the first installed printer whose name contains it (nothing
// printed when none does); without it, at once when SolicitarDialogoImpresora
// is "NO", else after the printer dialog. True when something was printed.
bool ImprimirQR(qr::TQuickRep& QuickRep, const QString& ImpresoraPorDefecto = QString());
// The printer dialog on `printer`: true when the user accepted it.
bool DialogoImpresoraQR(qr::TQuickRep& QuickRep, QPrinter& printer);
// Writes the report as a PDF file; false with the reason shown on a failure.
bool ExportarQR(qr::TQuickRep& QuickRep, const QString& NombreArchivo);
// The company name printed on listings (EMPRESA.Nombre of the current company).
QString NombreEmpresaListados();

// Where prints go once the printer is chosen: plain, the printer as chosen
// (the system's default when no dialog was shown); a test routes them to a
// PDF file.
class DestinoImpresion {
public:
    virtual ~DestinoImpresion() = default;
    virtual void Preparar(QPrinter& printer) {}
};

// What the listings print of the installation that lives above the general
// units: the company logo's file (plain: none).
class EntornoListados {
public:
    virtual ~EntornoListados() = default;
    virtual QString PathLogoEmpresa() { return QString(); }
};

// The restrictions a window shows, as a listing's header prints them: its
// enabled edit and combo boxes by name in words and their texts, its ticked
// check boxes and radio buttons by caption, in tab order (the preview box
// "VisualizacionPrevia" and the boxes of the current record left out),
// without line breaks nor "Edit".
QString TextoRestriccionesVentana(QWidget* Ventana);

// The help topic of a window: the number the program map gives its caption
// (0 when none), shown as the main window shows its help.
int ContextoAyudaVentana(const QString& Caption);
void MostrarAyudaVentana(const QString& Caption);

// Prints a text on the printer as a text device, without a dialog:
// "Margen=n" in Opciones gives n empty lines first and n blanks on either
// side of the title (in capitals) and of every line. An output failure warns
// "¡Error Imprimiendo el texto!".
void ImprimirTexto(const QString& Texto, const QString& Titulo, const QString& Opciones = QString());
// The lines those two print.
QStringList LineasImprimirTexto(const QString& Texto, const QString& Titulo, const QString& Opciones);
QStringList LineasListarOutline(QTreeWidget* Outline, const QString& Titulo);
// Prints a tree, after the printer dialog: "LISTADO DE " and the title, then
// every item indented by 10 blanks a level.
void ListarOutline(QTreeWidget* Outline, const QString& Titulo);
// Prints a rich-text file with margins of an inch, after the printer dialog,
// under the file's name. Always true; a file that cannot be read throws.
bool ImprimirDocumentoRTF(const QString& FullPathDocumento, const QString& Opciones = QString());
// Word documents are not printed from here.
inline void ImprimirDocumentoMSWord(const QString&) {}
// Prints every page of a PDF file, each page a print job of its own, drawn
// over the printable area (turned when it is wider than high): on the
// printer of that name (the default one when there is none of that name),
// or after the printer dialog when no name is given. The pages are rendered
// by pdftoppm (poppler-utils); without it, or for a file it cannot read, a
// warning says so and nothing is printed. False when nothing was printed.
bool ImprimirPDF(const QString& NombreArchivo, const QString& NombreImpresora);
// The settings of the PDF printer driver, kept in the registry under a key
// whose first "\" item is its root ("HKEY_CURRENT_USER" …): the key given,
// else the suite INI file's ClaveRegistroPDFCreator, else
// "HKEY_CURRENT_USER\Software\PDFCreator\Program".
// SetConfigPDFCreator writes each "name=value" line that has a value as a
// text value (a key that cannot be created is told and its value skipped);
// always true. GetConfigPDFCreator answers one "name=value" line for each
// name of the ","-separated list.
bool SetConfigPDFCreator(const QString& Opciones, const QString& ClaveRegistro = QString());
QString GetConfigPDFCreator(const QString& Opciones, const QString& ClaveRegistro = QString());
// The text a tree prints as text: every node in order, an empty line before
// each top node, 5 blanks a level, " - " and the node's text ("|" as ", ").
QString TextoTreeView(QTreeWidget* TreeView);
// Prints a tree after the question "¿Desea imprimir solo el área visible?"
// and the printer dialog: the visible picture of the tree on one page, or
// the tree as text (title: "Titulo" of Parametros, margin 5).
void ImprimirTreeView(QTreeWidget* TreeView, const QString& Parametros);
// Finds a node by its text, ignoring case: equal, else beginning with it,
// else containing it; the node found is shown, selected and focused.
bool BuscarNodoTreeView(QTreeWidget* TW, const QString& Texto);
// Prints the page a browser control shows, after the printer dialog; a
// missing control is told.
void ImprimirWebBrowser(WebView* WebBrowser, const QString& Opciones = QString());
// The printing margins of a rich text: "Centimeters" or inches (any other
// non-empty type); an empty type changes nothing. Always true.
bool SetRichEditPageRect(QPrinter& printer, double RTLeftMargin, double RTRightMargin, double RTTopMargin,
                         double RTBottomMargin, const QString& MeasurementType);
// The four margins of a control at 3 pixels, scaled to the magnification.
void SetStandardMargins(QWidget* Margins);
