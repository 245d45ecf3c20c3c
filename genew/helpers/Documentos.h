#pragma once
// Document references: a kind code, ":", a number and an optional "/" and
// line or sequence ("OF:1234/2" is sequence 2 of manufacturing order 1234).
// The tests look for the kind anywhere in the text, case-sensitively.
#include <QString>

bool EsDocumentoOF(const QString& Referencia);  // "OF:" manufacturing order
bool EsDocumentoII(const QString& Referencia);  // "II:"
bool EsDocumentoOT(const QString& Referencia);  // "OT:" work order
bool EsDocumentoUC(const QString& Referencia);  // "UC:" purchased unit of a work order
bool EsDocumentoUE(const QString& Referencia);  // "UE:" external unit of a work order
bool EsDocumentoUI(const QString& Referencia);  // "UI:"
bool EsDocumentoPP(const QString& Referencia);  // "PP:"
bool EsDocumentoRE(const QString& Referencia);  // "RE:"
bool EsDocumentoPC(const QString& Referencia);  // "PC:"
bool EsDocumentoAL(const QString& Referencia);  // "AL:"
bool EsDocumentoOE(const QString& Referencia);  // "OE:"
bool EsDocumentoRU(const QString& Referencia);  // "RU:"
// Not empty and none of the kinds above but "AL:".
bool EsDocumentoSinPrefijo(const QString& Referencia);

// One part of a reference: "Doc" and "Lin" (any case) the number and the line
// of any reference; "OF"/"SEC", "OE"/"LEX", "PP", "RE", "II", "PC", "AL" and
// "OT" (also of "UC:", "UE:", "UI:") the number (and sequence) of a reference
// of that kind; "UC", "UE", "UI" everything after the first "/"; "LPP" the
// line of the first of two references joined by ",". Empty when the
// reference is not of the kind the part needs.
QString ParteDocumento(const QString& Parte, const QString& Referencia);
