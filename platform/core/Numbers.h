#pragma once
// Numbers to and from text in the program's number format (decimal and
// thousands separators of the format settings).
#include "platform/core/FormatSettings.h"

#include <QString>

// Up to 15 significant digits, trailing zeros dropped; scientific ("1,5E-6",
// "1E20") below 0.0001 or from 1E15 up.
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());

// Format templates: "0" and "#" digit places, the first "." the decimal
// point, "," anywhere before it asks for thousands grouping, "E+0"/"E-0"
// scientific, literals in quotes, and up to three sections split by ";"
// (positive; negative; zero). An empty template gives FloatToStr. Rounding is
// half away from zero on the value's 15-digit decimal form, so 1.005 with two
// decimals is 1.01.
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs = FormatSettings());

// A number in the settings' format: optional blanks around it, an optional
// sign, digits with at most one decimal separator, an optional exponent. No
// thousands separators.
bool TryStrToFloat(const QString& s, double& out, const TFormatSettings& fs = FormatSettings());
double StrToFloat(const QString& s, const TFormatSettings& fs = FormatSettings());  // EConvertError
double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs = FormatSettings());

// Whole numbers: leading blanks, optional sign, decimal digits or "$"/"0x"
// hexadecimal; nothing may follow. 32-bit and 64-bit forms.
bool TryStrToInt(const QString& s, int& out);
bool TryStrToInt64(const QString& s, qint64& out);
int StrToInt(const QString& s);  // EConvertError "'x' is not a valid integer value"
int StrToIntDef(const QString& s, int def);
qint64 StrToInt64(const QString& s);
QString IntToStr(qint64 value);
