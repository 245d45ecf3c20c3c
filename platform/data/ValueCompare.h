#pragma once
// How the datasets compare stored values in memory (Locate, Lookup, filters,
// sorting): texts as the databases compare them (without regard to case or
// accents, db::CompareText), numbers by value, date-times by instant, nulls
// before everything else.
#include "platform/data/DB.h"

#include <QVariant>

namespace dataimpl {

enum class ValueClass { Text, Integer, Float, DateTime, Boolean, Binary, Other };
ValueClass ClassOf(TFieldType type);

// Ordering of two stored values of a field type (<0, 0, >0).
int CompareValues(TFieldType type, const QVariant& a, const QVariant& b);

// A value searched for (often a text typed by the user), converted once to
// the form stored values of the type are compared with. `ok` is false when it
// cannot be converted: it then matches nothing.
QVariant PrepareSearchValue(TFieldType type, const QVariant& v, bool& ok);
// Equality of a stored value and a prepared search value; `partial` matches a
// text that begins with the searched one.
bool MatchValue(TFieldType type, const QVariant& stored, const QVariant& prepared, bool partial);

// Whether a value changed while editing or since it was read: texts by their
// exact characters (a change of letter case is a change), the rest by value.
bool SameStoredValue(const QVariant& a, const QVariant& b);

}  // namespace dataimpl
