#pragma once
// Records of any open dataset (a header, optionally with the lines of each
// header record) written to a delimited text file in the ANSI code page and
// read back from one. Header and line records are told apart by a kind item
// behind the header's key fields ("0" for a header record).
#include <QString>

class TDataSet;

// Options: "SinDialogo", "ConDelimitadorStd", "ConFormatoCampos",
// "SinFormatoCampos", "SeparadorASCII=x", "SeparadorCRLF=x".
void ExportarRegistros(TDataSet* DataSetCab, TDataSet* DataSetLin, const QString& NombreFicheroPorDefecto,
                       const QString& Opciones);
// The header (and, per header record, its lines) into an Excel workbook:
// titles, then one row a record, typed cells. Options: "SinDialogo",
// "SinFormatoCampos", "Silenciosa". A field tagged 999 is left out, unless
// it carries kEncabezaGrupo.
inline constexpr const char* kEncabezaGrupo = "EncabezaGrupo";
void ExportarRegistrosAExcel(TDataSet* DataSetCab, TDataSet* DataSetLin, const QString& NombreFichero,
                             const QString& Opciones);
// Options: "SinDialogo", "ConDelimitadorStd", "Nuevo". Returns the file name
// chosen in the open dialog (the given one with "SinDialogo").
QString ImportarRegistros(TDataSet* DataSetCab, TDataSet* DataSetLin, const QString& NombreFicheroPorDefecto,
                          const QString& Opciones);
