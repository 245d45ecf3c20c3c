/*
 * Compares field values by the class of their field type, so that values held in different forms
 * can still be ordered or matched. ClassOf picks the rule and toNumber and toDateTime do the
 * conversions. For a search, PrepareSearchValue converts the key once and MatchValue then tests it
 * against many stored values; MatchValue parses only the stored side, so an unprepared key can
 * give wrong answers. CompareValues orders two values that need no preparation, and
 * SameStoredValue works without a field type.
 */
#include "platform/data/ValueCompare.h"

#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/SqlValues.h"
#include "platform/db/TextCollation.h"

#include <QDateTime>

namespace dataimpl {
namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Numbers typed in the program's format, or with a decimal point (keys
// handed over as texts by the keyed table are written that way).
bool toNumber(const QVariant& v, double& out)
{
    if (VarIsNumeric(v)) {
        out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        out = v.toBool() ? 1 : 0;
        return true;
    }
    if (VarIsDateTime(v)) {
        out = VarToDateTime(v).value();
        return true;
    }
    const QString s = VarToStr(v).trimmed();
    if (TryStrToFloat(s, out))
        return true;
    TFormatSettings point = FormatSettings();
    point.DecimalSeparator = QLatin1Char('.');
    return TryStrToFloat(s, out, point);
}

bool toDateTime(const QVariant& v, QDateTime& out)
{
    if (v.typeId() == QMetaType::QDateTime) {
        out = v.toDateTime();
        return true;
    }
    // A number is taken as a TDateTime value, counted in days. Texts are tried in the program's
    // format first and then in the canonical database form; out is left alone when neither fits.
    if (VarIsDateTime(v) || VarIsNumeric(v)) {
        out = VarToDateTime(v).toQDateTime();
        return true;
    }
    const QString s = VarToStr(v).trimmed();
    TDateTime dt;
    if (TryStrToDateTime(s, dt)) {
        out = dt.toQDateTime();
        return true;
    }
    if (auto iso = db::ParseCanonicalDateTime(s)) {
        out = *iso;
        return true;
    }
    return false;
}

// Keeps small differences that a cast to int would lose: 9.75 - 9.5 is 0.25 and gives 1, not 0.
int signOf(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

ValueClass ClassOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
        return ValueClass::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return ValueClass::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return ValueClass::Float;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return ValueClass::DateTime;
    case ftBoolean:
        return ValueClass::Boolean;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return ValueClass::Binary;
    default:
        // Types not listed, ftVariant among them, are compared by what the values themselves hold.
        return ValueClass::Other;
    }
}

int CompareValues(TFieldType type, const QVariant& a, const QVariant& b)
{
    // Nulls sort before every value and equal each other.
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (ClassOf(type)) {
    case ValueClass::Text:
        return db::CompareText(VarToStr(a), VarToStr(b));
    case ValueClass::Integer:
        // Whole numbers are compared as qint64 because a double is exact only up to 2^53:
        // 9007199254740993 would equal 9007199254740992. If either side isn't ordinal, as with a
        // prepared key, which is a double, both go through toNumber.
        if (VarIsOrdinal(a) && VarIsOrdinal(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        [[fallthrough]];
    case ValueClass::Float: {
        double x = 0, y = 0;
        toNumber(a, x);
        toNumber(b, y);
        return signOf(x - y);
    }
    case ValueClass::DateTime: {
        QDateTime x, y;
        toDateTime(a, x);
        toDateTime(b, y);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case ValueClass::Boolean:
        return int(VarToBool(a)) - int(VarToBool(b));
    case ValueClass::Binary: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case ValueClass::Other:
        break;
    }
    if (VarIsNumeric(a) && VarIsNumeric(b))
        return signOf(a.toDouble() - b.toDouble());
    // The recursion is one level deep, as ftDateTime has a class of its own.
    if (VarIsDateTime(a) && VarIsDateTime(b))
        return CompareValues(ftDateTime, a, b);
    return db::CompareText(VarToStr(a), VarToStr(b));
}

// Converts a key to the form MatchValue reads for this type. The result counts only when ok is
// true. A Null key is valid and stays Null, so it can match Null values.
QVariant PrepareSearchValue(TFieldType type, const QVariant& v, bool& ok)
{
    ok = true;
    if (isNull(v))
        return QVariant();
    switch (ClassOf(type)) {
    case ValueClass::Text:
        return VarToStr(v);
    case ValueClass::Integer:
    case ValueClass::Float: {
        double d;
        ok = toNumber(v, d);
        return d;
    }
    case ValueClass::DateTime: {
        QDateTime dt;
        ok = toDateTime(v, dt);
        return dt;
    }
    case ValueClass::Boolean:
        // VarToBool raises on a value it can't read; here that only means the key matches nothing.
        try {
            return VarToBool(v);
        } catch (const Exception&) {
            ok = false;
            return QVariant();
        }
    default:
        return v;
    }
}

// Tests a stored value against a key from PrepareSearchValue for the same type. Null matches only
// Null, and partial has an effect on text types alone.
bool MatchValue(TFieldType type, const QVariant& stored, const QVariant& prepared, bool partial)
{
    const bool ns = isNull(stored), np = isNull(prepared);
    if (ns || np)
        return ns && np;
    switch (ClassOf(type)) {
    case ValueClass::Text: {
        const QString s = VarToStr(stored);
        const QString p = prepared.toString();
        // Both sides are folded, so the prefix is looked for in the same form of the text.
        if (partial)
            return db::FoldText(s).startsWith(db::FoldText(p));
        return db::CompareText(s, p) == 0;
    }
    case ValueClass::Integer:
    case ValueClass::Float: {
        double d;
        // A stored value that can't be read as a number is no match, not zero.
        return toNumber(stored, d) && d == prepared.toDouble();
    }
    case ValueClass::DateTime: {
        QDateTime dt;
        return toDateTime(stored, dt) && dt == prepared.toDateTime();
    }
    case ValueClass::Boolean:
        return VarToBool(stored) == prepared.toBool();
    default:
        return CompareValues(type, stored, prepared) == 0;
    }
}

// Stricter than MatchValue for texts: they must be identical, not just equal under
// db::CompareText. The order of the tests matters, since one text side makes both compare as
// texts. An int 1 and a double 1.0 count as the same.
bool SameStoredValue(const QVariant& a, const QVariant& b)
{
    const bool na = VarIsClear(a), nb = VarIsClear(b);
    if (na || nb)
        return na == nb;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return VarToStr(a) == VarToStr(b);
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (VarIsDateTime(a) || VarIsDateTime(b))
        return CompareValues(ftDateTime, a, b) == 0;
    if (VarIsNumeric(a) && VarIsNumeric(b))
        return a.toDouble() == b.toDouble();
    return a == b;
}

}  // namespace dataimpl
