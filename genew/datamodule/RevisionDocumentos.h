#pragma once
// Operations of the general data module (ModuloDatos) on a record's attached
// picture and Word document that start from a window's datasets and
// controls.
#include <QString>

class QImage;
class QWidget;
class TDataSet;
class TQZLTable;

// The record's picture from the dataset of a window: the dataset's table (or
// its query's main table), the rows of BLOBTAB the window shows for the
// record (its old picture is deleted), the image control (a data-aware image
// on Blobtab's Objeto, or a plain label) and the file. An empty path only
// deletes the picture; a file that cannot be read is raised and changes
// nothing.
void SetFotoEnBLOBTAB(TDataSet* Tabla, TDataSet* Blobtab, QWidget* Foto, const QString& buffer);
// The picture on the clipboard stored as the record's "Foto"; false, after a
// warning, when the clipboard holds no picture.
bool SetFotoPortapapelesEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, QImage* Foto);
// Opens the header record's Word document (its "DocumentoWord") in the
// document program for revision and stores it back; without one, offers a
// new one from a template filled with the values of the header and lines.
void CreacionRevisionDocumentoWord(TQZLTable* TablaCabecera, TQZLTable* TablaLineas);
// The values text of a header record (and of every line) for a Word
// template: "Campo=valor" lines, and one "Linea=" line per line record.
QString ValoresDocumentoWord(TDataSet* TablaCabecera, TDataSet* TablaLineas);
