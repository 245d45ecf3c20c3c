#pragma once
// Printing and exporting banded reports with the general parameters: the
// printer of a name, the printer dialog's choices carried into the report,
// and the PDF export into a folder created when missing.
#include <QString>

class QPrinter;
namespace qr {
class TQuickRep;
}

// A text general parameter (PARAGENE); empty without the module or the field.
QString ParametroGeneralListados(const QString& Nombre);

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
