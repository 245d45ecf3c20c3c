#pragma once
// Signing a PDF file with the company's signing certificate, from the
// user's certificate store (TModuloDatos::CarpetaCertificadosUsuario).
#include <QString>

#include <array>

// The four numbers of the visible signature's box from PosicionCertificadoFirma
// ("left,bottom,right,top" in points): a missing or empty item, or one that
// is not a whole number, takes its default of 20, 0, 100 and 100.
std::array<int, 4> PosicionFirmaPDF(const QString& Posicion);

// Writes PathPDFOrigen signed into PathPDFDestino with the certificate whose
// thumbprint GetHuellaDigitalCertificadoFirmaElectronica gives, visible at
// the box of PosicionCertificadoFirma. On any failure the user is warned
// "Se ha producido un error al firmar el archivo PDF. Motivo: " + why, the
// destination is not written and the answer is false.
bool FirmarPDF(const QString& PathPDFOrigen, const QString& PathPDFDestino);
