#pragma once
// The suite's reversible scrambling of passwords in the INI file and on the
// command line: each character is combined (exclusive or) with the fixed key
// "plomaz". It hides a text from a casual reader; it is not a cipher.
#include <QString>

// Each combined code as at least three decimal digits ("abc" gives
// "013013014"), or with "HEX" in Opciones as at least two upper-case
// hexadecimal digits.
QString EncriptarTextoQZL(const QString& Texto, const QString& Opciones = QString());
// The plain text of the decimal form (groups of three digits; a left-over of
// one or two characters is ignored, a group that is no number counts 0).
QString DesencriptarTextoQZL(const QString& Texto);
