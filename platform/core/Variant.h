#pragma once
// Dynamic values over QVariant, with the two "no value" states the program
// tells apart: Unassigned (an invalid QVariant: nothing was ever set) and Null
// (a database NULL, or the "no record matched" answer of the record services).
// Arrays are QVariantList, indexed from 0.
#include "platform/core/FormatSettings.h"

#include <QVariant>
#include <QVariantList>

class TDateTime;

QVariant Unassigned();
QVariant Null();

bool VarIsEmpty(const QVariant& v);   // unassigned
bool VarIsNull(const QVariant& v);    // Null, or a typed database NULL
bool VarIsClear(const QVariant& v);   // either of the two
bool VarIsArray(const QVariant& v);
bool VarIsStr(const QVariant& v);
bool VarIsNumeric(const QVariant& v);  // integer or floating point (not Boolean)
bool VarIsOrdinal(const QVariant& v);  // integer types and Boolean
bool VarIsFloat(const QVariant& v);
bool VarIsDateTime(const QVariant& v);

QVariant VarArrayOf(const QVariantList& items);
int VarArrayLowBound(const QVariant& v);   // 0 for arrays
int VarArrayHighBound(const QVariant& v);  // count - 1; -1 for an empty array or a non-array

// Date-times inside variants: a TDateTime is carried as a QDateTime when it is
// stored, and read back from QDateTime, QDate, QTime or text in the program's
// format.
QVariant VarFromDateTime(TDateTime dt);
TDateTime VarToDateTime(const QVariant& v, const TFormatSettings& fs = FormatSettings());  // EConvertError

// General conversions as the program's code expects of its variants:
// text of numbers in the program's number format, dates in its date format
// (short date, plus long time when the time is not midnight), Booleans as
// "True"/"False", Null and Unassigned as the empty text.
QString VarToStr(const QVariant& v, const TFormatSettings& fs = FormatSettings());
// Numbers: Null and Unassigned raise EConvertError ("Could not convert variant
// of type (Null) into type (Double)"), as does text that is not a number.
double VarToFloat(const QVariant& v, const TFormatSettings& fs = FormatSettings());
qint64 VarToInt(const QVariant& v, const TFormatSettings& fs = FormatSettings());
bool VarToBool(const QVariant& v);

// Equality of two values as the record services compare keys: texts without
// regard to letter case, numbers by value, Null only equals Null.
bool VarSameValue(const QVariant& a, const QVariant& b);
