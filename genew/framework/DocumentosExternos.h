#pragma once
// The suite's external document program (QZLLEXTDX): started with a command
// word and the path of an arguments file, values in a second file, results
// written back into the arguments file. When the suite's own program is not
// beside the executable, the installation's stand-in does the work with
// LibreOffice in headless mode (and poppler's pdfsig for signatures).
#include "platform/core/Seam.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Starts the one command line of a .BAT work file, without a shell, and waits
// until it ends while the windows stay alive. The exit code, or -1 when the
// program could not be started.
class ProgramaDocumentosExterno {
public:
    virtual ~ProgramaDocumentosExterno() = default;
    virtual int Ejecutar(const QString& LineaComando);
};

// Fills a word-processor document in place ("$name$" by its value, from
// name=value lines) and reads its text. Plain: LibreOffice does both (filling
// through a flat ODF copy); the data module installs the print engine's
// reader of .docx and .odt, which needs no outside program.
class DocumentosWord {
public:
    virtual ~DocumentosWord() = default;
    virtual bool Rellenar(const QString& PathDocumento, const QString& Valores, QString& Error);
    virtual bool Texto(const QString& PathDocumento, QString& Texto, QString& Error);
};

namespace documentos {

// The file name of the external program in the executable's folder.
inline constexpr const char* NombrePrograma = "QZLLEXTDX.EXE";

// The stand-in: runs one command word on its arguments file. 0 when the work
// was done; otherwise the user has been told why (LibreOffice missing, a
// conversion that failed ...) and the result is not 0.
int EjecutarOrden(const QString& Orden, const QString& PathINI);

// LibreOffice's program ("soffice" on the path); empty when not installed.
QString RutaLibreOffice();
// Converts a document with LibreOffice in headless mode into Carpeta (the
// filter as LibreOffice's --convert-to takes it: "pdf", "fodt",
// "docx:MS Word 2007 XML" ...). The path of the new file; empty with Error
// set when it failed.
QString ConvertirDocumento(const QString& Origen, const QString& Filtro, const QString& Carpeta, QString& Error);
// Puts the values (name=value lines; "Linea=" lines are the rows of a lines
// table and are left out) into the document in place of "$name$".
bool RellenarDocumento(const QString& PathDocumento, const QString& Valores, QString& Error);

// The name=value pairs of a values text, in order, without the "Linea=" rows.
QList<QPair<QString, QString>> ParesDeValores(const QString& Valores);
// The values put in place of their "$name$" markers in the text of a flat
// ODF document (XML): markup characters escaped, line ends made line breaks.
QString ReemplazarMarcadores(const QString& XmlODF, const QString& Valores);
// The plain text of a rich-text (RTF) file, paragraphs apart by "\n".
QString TextoDeRTF(const QByteArray& Rtf);

}  // namespace documentos
