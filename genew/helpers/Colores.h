#pragma once
// Colour and font-style names as settings, print forms and grid layouts store
// them: Spanish names for users, the platform's constant names ("clRed"), and
// hexadecimal texts.
#include "platform/core/Graphics.h"

#include <QString>

// Spanish name of a named colour ("Rojo", "Gris Medio" …); otherwise the
// colour's decimal number as text.
QString NombreColor(TColor Color);
// Constant name of a named colour ("clRed", "clMedGray" …); otherwise empty.
QString NombreColorVCL(TColor Color);
// The colour of a Spanish or constant name (exact case), also "Gris",
// "Plateado", "clGray" and "clSilver"; 0 (black) for an unknown name.
TColor ColorDeNombre(const QString& Nombre);
// "$00BBGGRR" read as hexadecimal; any other text through ColorDeNombre.
// Raises EConvertError when the digits after "$" are not hexadecimal.
TColor ColorDeTextoHex(const QString& Texto);
// A colour name, else the whole number the text holds ("$" hexadecimal
// allowed), else 0.
TColor ColorDeTexto(const QString& Texto);
// Six upper-case hexadecimal digits in the order of HTML colours (red, green,
// blue), system colours resolved first.
QString ColorAHex(TColor Color);

// "fsBold", "fsItalic", "fsUnderline" or "fsStrikeout" for a set of exactly
// that one style; empty for none or a combination.
QString NombreEstiloFuente(TFontStyles Estilo);
// The style number (fsBold 0 … fsStrikeout 3) of "fsBold"/"Negrita",
// "fsItalic"/"Italica", "fsUnderline"/"Subrayado", "fsStrikeout"/"Tachado"
// (exact case); 255 for any other text.
int EstiloFuenteDeNombre(const QString& Texto);
