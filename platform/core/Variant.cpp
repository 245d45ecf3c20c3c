/*
 * Classifies QVariant values and converts them to dates, texts, numbers and booleans. Each
 * conversion deals with clear values first, then picks a path by the stored type, often passing
 * through another conversion: dates reach text and numbers by way of VarToDateTime. A clear value
 * becomes an empty text in VarToStr but raises EConvertError in the other conversions.
 */
#include "platform/core/Variant.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

QVariant Unassigned() { return QVariant(); }

// A valid variant holding a null pointer, which is what lets VarIsNull tell it from Unassigned, an
// invalid one.
QVariant Null() { return QVariant::fromValue(nullptr); }

bool VarIsEmpty(const QVariant& v) { return !v.isValid(); }

bool VarIsNull(const QVariant& v) { return v.isValid() && v.isNull(); }

bool VarIsClear(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool VarIsArray(const QVariant& v) { return v.typeId() == QMetaType::QVariantList; }

bool VarIsStr(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar;
}

bool VarIsFloat(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Float;
}

bool VarIsOrdinal(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool VarIsNumeric(const QVariant& v)
{
    // Bool counts as ordinal but not as numeric, so the conversions below must give it a case of
    // its own.
    return (VarIsOrdinal(v) && v.typeId() != QMetaType::Bool) || VarIsFloat(v);
}

bool VarIsDateTime(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

QVariant VarArrayOf(const QVariantList& items) { return QVariant(items); }

int VarArrayLowBound(const QVariant& v) { return VarIsArray(v) ? 0 : -1; }

// An empty array gives -1, so a loop from the low bound 0 to here does not run. A value that is no
// array gives -1 as well; VarIsArray tells the two apart.
int VarArrayHighBound(const QVariant& v) { return VarIsArray(v) ? static_cast<int>(v.toList().size()) - 1 : -1; }

QVariant VarFromDateTime(TDateTime dt) { return QVariant(dt.toQDateTime()); }

namespace {

// Marked noreturn because callers end branches with it where a value would otherwise have to be
// returned. Clear values are named before the type name is used, as they have no data type to
// report.
[[noreturn]] void cannotConvert(const QVariant& v, const char* target)
{
    QString from = !v.isValid()       ? QStringLiteral("(Empty)")
                   : VarIsNull(v)     ? QStringLiteral("(Null)")
                   : VarIsStr(v)      ? QStringLiteral("(UnicodeString)")
                                      : QString::fromLatin1(v.typeName());
    throw EConvertError(QStringLiteral("Could not convert variant of type %1 into type (%2)")
                            .arg(from, QLatin1String(target)));
}

}  // namespace

TDateTime VarToDateTime(const QVariant& v, const TFormatSettings& fs)
{
    if (VarIsClear(v))
        cannotConvert(v, "Date");
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return TDateTime::fromQDateTime(v.toDateTime());
    case QMetaType::QDate:
        return TDateTime::fromQDate(v.toDate());
    case QMetaType::QTime:
        return TDateTime::fromQTime(v.toTime());
    case QMetaType::QString: {
        TDateTime r;
        if (TryStrToDateTime(v.toString(), r, fs))
            return r;
        // A text that fails to parse is quoted in the message, whereas cannotConvert names only
        // the type.
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(v.toString()));
    }
    default:
        // A number is taken as a count of days: 1.25 is 31/12/1899 06:00. Bool, arrays and byte
        // arrays fall through to the error.
        if (VarIsNumeric(v))
            return TDateTime(v.toDouble());
        cannotConvert(v, "Date");
    }
}

QString VarToStr(const QVariant& v, const TFormatSettings& fs)
{
    if (VarIsClear(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(v.toDouble(), fs);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        // All three date types become a TDateTime first, so they share one text form and follow
        // the same settings.
        return DateTimeToStr(VarToDateTime(v, fs), fs);
    case QMetaType::QVariantList: {
        // The whole array has no text of its own; the program reads its first item.
        const QVariantList l = v.toList();
        // The call repeats for nested arrays: {{7, 8}, 9} gives "7". An empty array gives an empty
        // text, as a clear value does.
        return l.isEmpty() ? QString() : VarToStr(l.first(), fs);
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

double VarToFloat(const QVariant& v, const TFormatSettings& fs)
{
    if (VarIsClear(v))
        cannotConvert(v, "Double");
    if (VarIsNumeric(v))
        return v.toDouble();
    switch (v.typeId()) {
    case QMetaType::Bool:
        // True is -1 here and in VarToInt, not the 1 that Qt's own conversion gives.
        return v.toBool() ? -1.0 : 0.0;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return VarToDateTime(v, fs).value();
    case QMetaType::QString:
        return StrToFloat(v.toString(), fs);
    default:
        cannotConvert(v, "Double");
    }
}

qint64 VarToInt(const QVariant& v, const TFormatSettings& fs)
{
    if (VarIsClear(v))
        cannotConvert(v, "Integer");
    // VarIsOrdinal lets Bool in, so it is picked out before toLongLong would make it 1.
    if (VarIsOrdinal(v))
        return v.typeId() == QMetaType::Bool ? (v.toBool() ? -1 : 0) : v.toLongLong();
    if (VarIsFloat(v)) {
        // Banker's rounding: a float becomes the nearest integer, a half the even one.
        return static_cast<qint64>(std::nearbyint(v.toDouble()));
    }
    // A text must parse as a whole number; it is not read as a float and rounded.
    if (v.typeId() == QMetaType::QString) {
        qint64 r;
        if (TryStrToInt64(v.toString(), r))
            return r;
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    }
    // Dates arrive here and are rounded to the nearest day, not cut: 31/12/1899 18:00 is 1.75 and
    // gives 2. Types that VarToFloat refuses raise from there, with Double as the target in the
    // message.
    return static_cast<qint64>(std::nearbyint(VarToFloat(v, fs)));
}

bool VarToBool(const QVariant& v)
{
    if (VarIsClear(v))
        cannotConvert(v, "Boolean");
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // The words are tried before the number, in any letter case. Other texts must parse as a
        // float, so "0" is false, "-1" is true and "yes" raises.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d;
        if (TryStrToFloat(s, d))
            return d != 0;
        throw EConvertError(QStringLiteral("Could not convert variant of type (UnicodeString) into type (Boolean)"));
    }
    if (VarIsNumeric(v))
        return v.toDouble() != 0;
    return v.toBool();
}

bool VarSameValue(const QVariant& a, const QVariant& b)
{
    // Two clear values are the same even if one is empty and the other null. A clear value never
    // equals an empty text, although VarToStr gives "" for both.
    if (VarIsClear(a) || VarIsClear(b))
        return VarIsClear(a) && VarIsClear(b);
    if (VarIsStr(a) && VarIsStr(b))
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    // Numbers are compared as doubles, so an integer 2 equals 2.0, and whole numbers beyond 2^53
    // can compare equal when they differ slightly.
    if (VarIsNumeric(a) && VarIsNumeric(b))
        return a.toDouble() == b.toDouble();
    // Mixed types are compared by their texts: the integer 5 equals "5", but True does not equal
    // 1, since its text is "True".
    return VarToStr(a).compare(VarToStr(b), Qt::CaseInsensitive) == 0;
}
