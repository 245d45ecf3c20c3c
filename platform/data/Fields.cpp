/*
 * Gives typed access to one column of a dataset's current record. A field holds no value itself:
 * the getters fetch the raw variant through RawValue, treat an invalid or null one as empty, and
 * convert the rest. The setters bring a value to the column's stored form, usually through the
 * virtual normalize, and hand it to setData, which passes it to the dataset. Text for the screen
 * takes a second path, textOf for output and setFromText for input, unless an event handler
 * replaces them. Changes to a field's dataset or kind are refused while the dataset concerned is
 * open, and layout changes are announced to it. Two free functions at the ends name the field
 * types and map SQL Server column types to them.
 */
#include "platform/data/Fields.h"

#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/EditMask.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>
#include <cmath>

namespace {

// An invalid variant (no record or no dataset) and a null one (an empty column) count alike as
// empty.
bool isNullFieldValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// "1.234,50" in the program's number format: digits grouped by thousands
// separators. Only a text in exactly that shape may lose its separators, so
// that "12.5" typed with the wrong separator is refused rather than read as 125.
bool tryGroupedFloat(const QString& s, double& out)
{
    // With "." for thousands and "," for decimals, "1.234,50" matches, loses its dot and is parsed
    // as "1234,50", giving 1234.5. At least one group of three digits is required, so "1234,50"
    // does not match here and depends on the plain parse that callers try first.
    const TFormatSettings& fs = FormatSettings();
    // Escaped because a separator such as "." would otherwise match any character in the pattern.
    const QString t = QRegularExpression::escape(QString(fs.ThousandSeparator));
    const QString d = QRegularExpression::escape(QString(fs.DecimalSeparator));
    const QRegularExpression re(QStringLiteral("^\\s*[-+]?\\d{1,3}(%1\\d{3})+(%2\\d*)?\\s*$").arg(t, d));
    if (!re.match(s).hasMatch())
        return false;
    QString plain = s;
    plain.remove(fs.ThousandSeparator);
    return TryStrToFloat(plain, out);
}

double parseFloat(const QString& s)
{
    double d;
    // The plain reading goes first; separators are dropped only for a text it refuses.
    if (TryStrToFloat(s, d) || tryGroupedFloat(s, d))
        return d;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
}

QString currencyText(double v)
{
    return FormatFloat(QStringLiteral("#,##0.00 €"), v);
}

}  // namespace

QString FieldTypeName(TFieldType t)
{
    // Indexed by the enum's numeric value, so the order must follow TFieldType exactly. A value
    // outside the table gives "ftUnknown" rather than a read past its end.
    static const char* const names[] = {
        "ftUnknown", "ftString",   "ftSmallint",  "ftInteger",   "ftWord",        "ftBoolean",
        "ftFloat",   "ftCurrency", "ftBCD",       "ftDate",      "ftTime",        "ftDateTime",
        "ftBytes",   "ftVarBytes", "ftAutoInc",   "ftBlob",      "ftMemo",        "ftGraphic",
        "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",   "ftFixedChar",
        "ftWideString", "ftLargeint", "ftVariant", "ftGuid",     "ftWideMemo"};
    const int i = static_cast<int>(t);
    return i >= 0 && i < int(std::size(names)) ? QString::fromLatin1(names[i]) : QStringLiteral("ftUnknown");
}

void DatabaseError(const QString& message, const QObject* component)
{
    // Every path throws, so callers such as setData go on without a return after the call. The
    // component's name leads the message when it has one.
    if (component && !component->objectName().isEmpty())
        throw EDatabaseError(component->objectName() + QStringLiteral(": ") + message);
    throw EDatabaseError(message);
}

// ====================================================================== TField

TField::TField(QObject* owner) : TField(ftVariant, owner) {}

TField::TField(TFieldType type, QObject* owner) : QObject(owner), m_dataType(type) {}

TField::~TField()
{
    // The dataset must drop its pointer before the field is gone. After detachFromDataSet
    // m_dataSet is null, so a field already released is not unregistered again.
    if (m_dataSet)
        m_dataSet->unregisterField(this);
}

void TField::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Checked before anything changes: when this raises, the field is still registered with its
    // former dataset.
    if (dataSet && dataSet->Active())
        DatabaseError(QString::fromLatin1(dbmsg::DataSetOpen));
    if (m_dataSet)
        m_dataSet->unregisterField(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->registerField(this);
}

void TField::SetFieldName(const QString& name)
{
    m_fieldName = name;
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetFieldKind(TFieldKind kind)
{
    // Raises even when the kind would stay the same, as there is no test for an equal value.
    if (m_dataSet && m_dataSet->Active())
        DatabaseError(QString::fromLatin1(dbmsg::DataSetOpen));
    m_fieldKind = kind;
}

// A search through the list on each call; -1 without a dataset. The cast is needed only to compare
// with the list's non-const pointers.
int TField::Index() const { return m_dataSet ? m_dataSet->FieldList().indexOf(const_cast<TField*>(this)) : -1; }

bool TField::IsBlob() const
{
    // The range test relies on the blob types being consecutive in TFieldType, from ftBlob to
    // ftTypedBinary. ftWideMemo lies outside that run and is tested by itself. Memos count as
    // blobs here, which is why AsInteger and AsFloat refuse them.
    return (m_dataType >= ftBlob && m_dataType <= ftTypedBinary) || m_dataType == ftWideMemo;
}

void TField::SetDisplayLabel(const QString& label)
{
    // A label equal to the field name is stored as empty, so DisplayLabel keeps following the name
    // if the field is renamed later.
    m_displayLabel = label == m_fieldName ? QString() : label;
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

// Any negative width means "not set" and yields the default of the field class; a width of 0 is a
// real setting.
int TField::DisplayWidth() const { return m_displayWidth >= 0 ? m_displayWidth : defaultDisplayWidth(); }

void TField::SetDisplayWidth(int width)
{
    m_displayWidth = width;
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetVisible(bool visible)
{
    // No event for an unchanged value, so setting visibility repeatedly does not cause needless
    // layout updates.
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

Qt::Alignment TField::Alignment() const
{
    // -1 marks an alignment never set; then the class decides, right for numbers and left for the
    // others.
    return m_alignment >= 0 ? Qt::Alignment(m_alignment) : defaultAlignment();
}

void TField::SetAlignment(Qt::Alignment a)
{
    m_alignment = int(a);
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetSize(int size) { m_size = size; }

void TField::FocusControl()
{
    // The cast gives null when no control is set, when it was destroyed (the QPointer clears
    // itself) or when it is not a widget. The dataset is told in each case.
    if (auto* w = qobject_cast<QWidget*>(FocusControlObject.data()))
        w->setFocus();
    if (m_dataSet)
        m_dataSet->DataEvent(deFocusControl, this);
}

int TField::defaultDisplayWidth() const { return 10; }

// Without a dataset this is an invalid variant, so the getters built on it report an empty field
// instead of failing.
QVariant TField::RawValue() const { return m_dataSet ? m_dataSet->fieldValue(this) : QVariant(); }

bool TField::IsNull() const { return isNullFieldValue(RawValue()); }

void TField::accessError(const char* typeName) const
{
    DatabaseError(QString::fromLatin1(dbmsg::FieldAccessError).arg(DisplayName(), QLatin1String(typeName)));
}

QString TField::AsString() const
{
    const QVariant v = RawValue();
    return isNullFieldValue(v) ? QString() : stringOf(v);
}

QString TField::stringOf(const QVariant& v) const { return VarToStr(v); }
double TField::floatOf(const QVariant& v) const { return VarToFloat(v); }
qint64 TField::intOf(const QVariant& v) const { return VarToInt(v); }
TDateTime TField::dateTimeOf(const QVariant& v) const { return VarToDateTime(v); }
bool TField::boolOf(const QVariant& v) const { return VarToBool(v); }

int TField::AsInteger() const
{
    // The range is checked before narrowing: 3000000000 raises an access error instead of wrapping
    // to a negative int.
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        accessError("Integer");
    return int(v);
}

qint64 TField::AsLargeInt() const
{
    // An empty field reads as 0, the same as a stored 0; only IsNull tells them apart.
    const QVariant v = RawValue();
    if (isNullFieldValue(v))
        return 0;
    // Tested before the text case, so a memo is refused even when its text is all digits, while a
    // string field holding "12" gives 12.
    if (m_dataType == ftBoolean || VarIsDateTime(v) || IsBlob())
        accessError("Integer");
    if (VarIsStr(v))
        return StrToInt64(v.toString());
    return intOf(v);
}

double TField::AsFloat() const
{
    const QVariant v = RawValue();
    if (isNullFieldValue(v))
        return 0;
    // Unlike AsLargeInt, date-times are not refused here; they go on to floatOf.
    if (m_dataType == ftBoolean || IsBlob())
        accessError("Float");
    if (VarIsStr(v))
        return parseFloat(v.toString());
    return floatOf(v);
}

TDateTime TField::AsDateTime() const
{
    const QVariant v = RawValue();
    if (isNullFieldValue(v))
        return TDateTime();
    if (m_dataType == ftBoolean || IsBlob())
        accessError("DateTime");
    return dateTimeOf(v);
}

bool TField::AsBoolean() const
{
    const QVariant v = RawValue();
    if (isNullFieldValue(v))
        return false;
    // Only the first character of a text counts: "True" and "yes" are true, while "1", "False" and
    // " true" with its leading space are false. The empty test must come before s[0]. As texts are
    // handled before the blob test, a memo can be read this way too.
    if (VarIsStr(v)) {
        const QString s = v.toString();
        return !s.isEmpty() && QStringLiteral("TtYy").contains(s[0]);
    }
    if (VarIsDateTime(v) || IsBlob())
        accessError("Boolean");
    return boolOf(v);
}

QVariant TField::AsVariant() const
{
    // Turns an invalid variant into Null() too, so callers have one form of empty to test for.
    const QVariant v = RawValue();
    return isNullFieldValue(v) ? Null() : v;
}

void TField::setData(const QVariant& value)
{
    // The common way out for new values. Nothing is converted here: callers must pass the form the
    // field stores, by normalize or by building it themselves.
    if (!m_dataSet)
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    m_dataSet->setFieldValue(this, value);
}

void TField::SetAsString(const QString& value) { setFromText(value); }

void TField::setFromText(const QString& text) { setData(normalize(text)); }

void TField::SetAsInteger(int value) { setData(normalize(QVariant(value))); }

void TField::SetAsLargeInt(qint64 value) { setData(normalize(QVariant(value))); }

void TField::SetAsFloat(double value) { setData(normalize(QVariant(value))); }

void TField::SetAsDateTime(TDateTime value)
{
    // The field type decides the form: text fields get the date-time as text, floating-point ones
    // its numeric value, where the fraction is the time of day. Other fields receive a date-time
    // variant and their normalize accepts or refuses it.
    if (m_dataType == ftString || m_dataType == ftWideString || m_dataType == ftFixedChar ||
        m_dataType == ftMemo || m_dataType == ftWideMemo)
        setData(normalize(DateTimeToStr(value)));
    else if (m_dataType == ftFloat || m_dataType == ftCurrency || m_dataType == ftBCD)
        setData(normalize(QVariant(value.value())));
    else
        setData(normalize(VarFromDateTime(value)));
}

void TField::SetAsBoolean(bool value) { setData(normalize(QVariant(value))); }

void TField::SetAsVariant(const QVariant& value)
{
    // An empty variant clears the field before any conversion, so it never reaches normalize from
    // here.
    if (VarIsClear(value))
        Clear();
    else
        setData(normalize(value));
}

void TField::Clear() { setData(Null()); }

// Stores values unchanged; this is the rule for TVariantField, which has no override.
QVariant TField::normalize(const QVariant& value) const { return value; }

QString TField::textOf(const QVariant& v, bool) const { return isNullFieldValue(v) ? QString() : stringOf(v); }

QString TField::Text() const
{
    // A handler replaces the field's own rules entirely, for an empty value too. The last argument
    // tells it whether the text is for display (true) or editing (false), and a handler that
    // leaves t alone gives an empty text.
    if (OnGetText) {
        QString t;
        OnGetText(const_cast<TField*>(this), t, false);
        return t;
    }
    return textOf(RawValue(), false);
}

QString TField::DisplayText() const
{
    if (OnGetText) {
        QString t;
        OnGetText(const_cast<TField*>(this), t, true);
        return t;
    }
    return textOf(RawValue(), true);
}

void TField::SetText(const QString& text)
{
    // With a handler, nothing is parsed or stored here; that is left to the handler. It can use
    // SetAsString, which goes straight to setFromText and does not call OnSetText.
    if (OnSetText)
        OnSetText(this, text);
    else
        setFromText(text);
}

QVariant TField::OldValue() const
{
    if (!m_dataSet)
        return Null();
    const QVariant v = m_dataSet->oldFieldValue(this);
    return isNullFieldValue(v) ? Null() : v;
}

bool TField::CanModify() const
{
    if (m_readOnly || !m_dataSet)
        return false;
    // Calculated kinds are refused whatever the dataset says; data and lookup fields depend on the
    // dataset's own answer.
    if (m_fieldKind != fkData && m_fieldKind != fkLookup)
        return false;
    return m_dataSet->CanModify();
}

TField* TField::Create(TFieldType type, QObject* owner)
{
    // Classes serving several types get the type passed on, so DataType still tells ftFixedChar
    // from ftString. A type without a class here, such as ftCursor, becomes a TVariantField whose
    // DataType is ftVariant, not the type asked for. The protected constructors used here are open
    // to TField by friendship.
    switch (type) {
    case ftString:
    case ftFixedChar: return new TStringField(type, owner);
    case ftWideString: return new TWideStringField(owner);
    case ftGuid: return new TGuidField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBCD: return new TBCDField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return new TBlobField(type, owner);
    case ftGraphic: return new TGraphicField(owner);
    case ftMemo:
    case ftFmtMemo: return new TMemoField(type, owner);
    case ftWideMemo: return new TWideMemoField(owner);
    default: return new TVariantField(owner);
    }
}

// ====================================================================== text

QVariant TStringField::normalize(const QVariant& value) const
{
    if (VarIsClear(value))
        return Null();
    QString s = VarToStr(value);
    // Size 0 means no limit. With Size 5, "ABCDEFG" is silently stored as "ABCDE". QString counts
    // UTF-16 units, so a character outside the basic plane takes two.
    if (Size() > 0 && s.size() > Size())
        s.truncate(Size());
    return s;
}

QString TStringField::textOf(const QVariant& v, bool display) const
{
    if (isNullFieldValue(v))
        return QString();
    const QString s = VarToStr(v);
    // The mask is laid on for display only; Text returns the stored characters.
    return display && !EditMask.isEmpty() ? FormatMaskText(EditMask, s) : s;
}

void TStringField::setFromText(const QString& text) { setData(normalize(text)); }

int TStringField::defaultDisplayWidth() const { return Size() > 0 ? Size() : 20; }

// ====================================================================== integers

QVariant TIntegerField::normalize(const QVariant& value) const
{
    if (VarIsClear(value))
        return Null();
    qint64 i;
    // A boolean becomes 1 or 0, but a date-time is refused so that a date does not end up stored
    // as a number.
    if (value.typeId() == QMetaType::Bool)
        i = value.toBool() ? 1 : 0;
    else if (VarIsDateTime(value))
        throw EConvertError(QStringLiteral("Could not convert variant of type (Date) into type (Integer)"));
    else
        i = VarToInt(value);
    // minValue and maxValue are virtual, so each class brings its own range: 40000 passes in a
    // TWordField (0 to 65535) and raises in a TSmallintField (up to 32767). The check runs on 64
    // bits, before any narrowing.
    if (i < minValue() || i > maxValue())
        DatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                          .arg(i)
                          .arg(DisplayName())
                          .arg(minValue())
                          .arg(maxValue()));
    // The cast loses nothing: outside ftLargeint the ranges of these classes all fit in an int.
    return m_dataType == ftLargeint ? QVariant(i) : QVariant(int(i));
}

QVariant TLargeintField::normalize(const QVariant& value) const { return TIntegerField::normalize(value); }

QString TIntegerField::textOf(const QVariant& v, bool display) const
{
    if (isNullFieldValue(v))
        return QString();
    // Without an EditFormat, the text for editing uses DisplayFormat as well.
    const QString fmt = (display || EditFormat.isEmpty()) ? DisplayFormat : EditFormat;
    const qint64 i = VarToInt(v);
    return fmt.isEmpty() ? IntToStr(i) : FormatFloat(fmt, double(i));
}

bool TIntegerField::ReadText(const QString& text, qint64& value)
{
    // With "," for decimals and "." for thousands, "2,0" gives 2 and "1.000" gives 1000, while
    // "2,5" is refused because it differs from its floor. A NaN fails that same comparison.
    const QString t = text.trimmed();
    if (TryStrToInt64(t, value))
        return true;
    // A number typed with decimals or grouped thousands is taken when it is whole.
    double d;
    // A whole number beyond any integer is no integer either (its
    // conversion would not be defined).
    if (!(TryStrToFloat(t, d) || tryGroupedFloat(t, d)) || d != std::floor(d) || d < -0x1p63 || d >= 0x1p63)
        return false;
    // The conversion is defined here: d is whole and within -2^63 (included) and 2^63 (excluded).
    // The upper bound is excluded because the largest qint64 is 2^63 - 1. Infinities have been
    // refused by the same bounds.
    value = qint64(d);
    return true;
}

void TIntegerField::setFromText(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        Clear();
        return;
    }
    qint64 i;
    if (!ReadText(text, i))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    // ReadText checks only that the number is whole and fits 64 bits; the column's own range is
    // enforced by normalize.
    setData(normalize(QVariant(i)));
}

int TIntegerField::defaultDisplayWidth() const
{
    // Room for the longest values: "-32768" takes 6 characters, "65535" takes 5 and "-2147483648"
    // takes 11.
    switch (m_dataType) {
    case ftSmallint: return 6;
    case ftWord: return 5;
    case ftLargeint: return 15;
    default: return 11;
    }
}

// ====================================================================== floats

QVariant TFloatField::normalize(const QVariant& value) const
{
    if (VarIsClear(value))
        return Null();
    // Texts go through parseFloat, so a value assigned as text may carry grouped thousands.
    if (value.typeId() == QMetaType::QString)
        return parseFloat(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    return VarToFloat(value);
}

QString TFloatField::textOf(const QVariant& v, bool display) const
{
    if (isNullFieldValue(v))
        return QString();
    const double d = VarToFloat(v);
    const QString fmt = (display || EditFormat.isEmpty()) ? DisplayFormat : EditFormat;
    // A format wins over Currency. Without one, a currency value of 1234.5 is shown grouped and
    // with the € sign, but edited with two decimals and no grouping or sign; other numbers use
    // FloatToStr.
    if (!fmt.isEmpty())
        return FormatFloat(fmt, d);
    if (Currency)
        return display ? currencyText(d) : FormatFloat(QStringLiteral("0.00"), d);
    return FloatToStr(d);
}

void TFloatField::setFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    QString plain = t;
    if (Currency)
        plain.remove(QStringLiteral("€")).remove(FormatSettings().ThousandSeparator);
    // Trimmed again because taking the sign out of "50,00 €" leaves a space at the end. The result
    // is already a double, the stored form, so normalize is not needed.
    setData(parseFloat(plain.trimmed()));
}

// ====================================================================== booleans

QString TBooleanField::trueText() const { return m_displayValues.section(QLatin1Char(';'), 0, 0); }
// For "Yes;No" the sections are "Yes" and "No". Without a ";" this one is empty, and false is then
// shown as an empty text.
QString TBooleanField::falseText() const { return m_displayValues.section(QLatin1Char(';'), 1, 1); }

QVariant TBooleanField::normalize(const QVariant& value) const
{
    if (VarIsClear(value))
        return Null();
    if (value.typeId() == QMetaType::QString) {
        // The display texts are tried before the general conversion, so words set in DisplayValues
        // are understood. They must match whole, apart from case and outer spaces; beginnings are
        // accepted only by setFromText.
        const QString s = value.toString().trimmed();
        if (s.compare(trueText(), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(falseText(), Qt::CaseInsensitive) == 0)
            return false;
        return VarToBool(value);
    }
    return VarToBool(value);
}

QString TBooleanField::textOf(const QVariant& v, bool) const
{
    if (isNullFieldValue(v))
        return QString();
    return VarToBool(v) ? trueText() : falseText();
}

void TBooleanField::setFromText(const QString& text)
{
    // With "True;False", "t" sets true and "fa" sets false. A beginning shared by both values
    // decides nothing, so the exact comparisons follow: with "No;Normal", "No" begins both but
    // equals the first and sets true, while "N" raises.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    // As the class library: a beginning of either display value is enough.
    if (trueText().startsWith(t, Qt::CaseInsensitive) && !falseText().startsWith(t, Qt::CaseInsensitive))
        setData(true);
    else if (falseText().startsWith(t, Qt::CaseInsensitive) && !trueText().startsWith(t, Qt::CaseInsensitive))
        setData(false);
    else if (t.compare(trueText(), Qt::CaseInsensitive) == 0)
        setData(true);
    else if (t.compare(falseText(), Qt::CaseInsensitive) == 0)
        setData(false);
    else
        throw EConvertError(QString::fromLatin1(dbmsg::InvalidBoolValue).arg(text, DisplayName()));
}

// ====================================================================== date-times

QVariant TDateTimeField::normalize(const QVariant& value) const
{
    if (VarIsClear(value))
        return Null();
    TDateTime dt;
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        // The parser follows the column type, so a text is read as a date, a time or both
        // together; one that does not parse raises an error naming what was expected.
        bool ok = m_dataType == ftDate   ? TryStrToDate(s, dt)
                  : m_dataType == ftTime ? TryStrToTime(s, dt)
                                         : TryStrToDateTime(s, dt);
        if (!ok) {
            const char* what = m_dataType == ftDate ? "date" : m_dataType == ftTime ? "time" : "date and time";
            throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
        }
    } else {
        dt = VarToDateTime(value);
    }
    return dt.toQDateTime();
}

namespace {

// A display format that shows a time and no date: "hh:nn:ss", "HH:MM".
bool isTimeOnlyFormat(const QString& format)
{
    // "hh:nn:ss" has time letters only and passes; "dd/mm/yyyy hh:nn" fails on its date letters.
    // "hh:mm" passes because an hour is present, while "mm:ss" fails, its "m" being taken as the
    // month.
    bool time = false, date = false, hasM = false, quoted = false;
    QChar quote;
    for (QChar c : format) {
        // Letters inside quotes are literal text and must not count as date or time parts. Only
        // the quote character that opened the text closes it, so an apostrophe within double
        // quotes does not end it.
        if (quoted) {
            quoted = c != quote;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quoted = true;
            quote = c;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'h': case 'n': case 's': case 'z': case 't': time = true; break;
        case 'd': case 'y': case 'c': case 'e': case 'g': date = true; break;
        case 'm': hasM = true; break;
        default: break;
        }
    }
    // "m" after an hour is the minutes, else the month.
    return time && !date && !(hasM && !format.contains(QLatin1Char('h'), Qt::CaseInsensitive));
}

}  // namespace

QString TDateTimeField::textOf(const QVariant& v, bool display) const
{
    if (isNullFieldValue(v))
        return QString();
    const TDateTime dt = VarToDateTime(v);
    if (display && !DisplayFormat.isEmpty())
        return FormatDateTime(DisplayFormat, dt);
    // A time kept in a date-time field (on the zero date) and shown as a time
    // is edited as that time: the zero date is no one's to read or type.
    if (!display && m_dataType == ftDateTime && dt.value() >= 0 && dt.value() < 1 && isTimeOnlyFormat(DisplayFormat))
        return FormatDateTime(DisplayFormat, dt);
    // Reached when display has no format, and for editing outside the time-only case. With the
    // format "hh:nn", a date-time field holding 0.25 is edited as 06:00, but one holding 1.25
    // comes here and is edited with its date.
    switch (m_dataType) {
    case ftDate: return DateToStr(dt);
    case ftTime: return TimeToStr(dt);
    default: return DateTimeToStr(dt);
    }
}

void TDateTimeField::setFromText(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        Clear();
        return;
    }
    setData(normalize(text.trimmed()));
}

// ====================================================================== binaries

QVariant TBinaryField::normalize(const QVariant& value) const
{
    if (VarIsClear(value))
        return Null();
    if (value.typeId() == QMetaType::QByteArray)
        return value;
    // Latin-1 maps each byte to one character, and textOf uses the same mapping for editing, so
    // any bytes turned into text there come back unchanged.
    if (value.typeId() == QMetaType::QString)
        return value.toString().toLatin1();
    return value.toByteArray();
}

QByteArray TBinaryField::AsBytes() const
{
    const QVariant v = RawValue();
    return isNullFieldValue(v) ? QByteArray() : v.toByteArray();
}

// A null array clears the field; an empty but non-null one is stored as a value of zero length.
void TBinaryField::SetAsBytes(const QByteArray& bytes) { setData(bytes.isNull() ? Null() : QVariant(bytes)); }

QString TBinaryField::textOf(const QVariant& v, bool display) const
{
    // For editing, the bytes themselves as text. For display only a marker, whose case tells
    // whether there is content: "(BLOB)" when filled, "(blob)" when null, and likewise "(GRAPHIC)"
    // for pictures.
    if (!display)
        return isNullFieldValue(v) ? QString() : QString::fromLatin1(v.toByteArray());
    const QString name = m_dataType == ftGraphic ? QStringLiteral("GRAPHIC") : QStringLiteral("BLOB");
    return QLatin1Char('(') + (isNullFieldValue(v) ? name.toLower() : name) + QLatin1Char(')');
}

void TBlobField::LoadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    // Memos hold text, so the file is decoded as UTF-8; other blobs take the bytes as they are.
    // Both are already in stored form and skip normalize.
    if (m_dataType == ftMemo || m_dataType == ftWideMemo || m_dataType == ftFmtMemo)
        setData(QString::fromUtf8(f.readAll()));
    else
        setData(f.readAll());
}

void TBlobField::SaveToFile(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
    const QVariant v = RawValue();
    // The stored variant's type decides: text is written as UTF-8, matching what LoadFromFile
    // reads, and anything else as raw bytes. A null value leaves an empty file, as opening has
    // already truncated it.
    f.write(v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray());
}

QVariant TMemoField::normalize(const QVariant& value) const
{
    if (VarIsClear(value))
        return Null();
    // Bytes assigned to a memo are decoded as UTF-8, not as the Latin-1 of TBinaryField. Size is
    // not applied, so long texts are not cut.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return VarToStr(value);
}

// Shows the text itself in both modes, in place of the "(BLOB)" marker inherited from
// TBinaryField.
QString TMemoField::textOf(const QVariant& v, bool) const { return isNullFieldValue(v) ? QString() : VarToStr(v); }

// Stored exactly as typed, including spaces and line breaks at the ends.
void TMemoField::setFromText(const QString& text) { setData(text); }

// ====================================================================== types

TFieldType FieldTypeOfSqlType(const QString& sqlTypeName, int size, bool identity)
{
    // Names are compared whole, apart from case, so "varchar(50)" would not match "varchar"; the
    // length must come in size. A negative size selects the memo or blob type for varchar,
    // nvarchar and varbinary.
    const QString t = sqlTypeName.toLower();
    if (t == QLatin1String("varchar"))
        return size < 0 ? ftMemo : ftString;
    if (t == QLatin1String("char"))
        return ftFixedChar;
    if (t == QLatin1String("nvarchar"))
        return size < 0 ? ftWideMemo : ftWideString;
    if (t == QLatin1String("nchar"))
        return ftWideString;
    if (t == QLatin1String("text"))
        return ftMemo;
    if (t == QLatin1String("ntext") || t == QLatin1String("xml"))
        return ftWideMemo;
    if (t == QLatin1String("int") || t == QLatin1String("integer"))
        return identity ? ftAutoInc : ftInteger;
    if (t == QLatin1String("smallint"))
        return ftSmallint;
    // SQL Server's tinyint is unsigned, 0 to 255, which fits the 0 to 65535 of ftWord.
    if (t == QLatin1String("tinyint"))
        return ftWord;
    if (t == QLatin1String("bigint"))
        return identity ? ftAutoInc : ftLargeint;
    if (t == QLatin1String("bit"))
        return ftBoolean;
    // Create makes a TBCDField for these, a TFloatField, so the values are handled as doubles.
    if (t == QLatin1String("decimal") || t == QLatin1String("numeric"))
        return ftBCD;
    if (t == QLatin1String("money") || t == QLatin1String("smallmoney"))
        return ftCurrency;
    if (t == QLatin1String("float") || t == QLatin1String("real"))
        return ftFloat;
    if (t == QLatin1String("datetime") || t == QLatin1String("smalldatetime") || t == QLatin1String("datetime2"))
        return ftDateTime;
    if (t == QLatin1String("date"))
        return ftDate;
    if (t == QLatin1String("time"))
        return ftTime;
    if (t == QLatin1String("image"))
        return ftBlob;
    if (t == QLatin1String("varbinary"))
        return size < 0 ? ftBlob : ftVarBytes;
    // Despite its name, a SQL Server timestamp is a binary row version, not a date or time.
    if (t == QLatin1String("binary") || t == QLatin1String("timestamp"))
        return ftBytes;
    if (t == QLatin1String("uniqueidentifier"))
        return ftGuid;
    // Any other name, such as "datetimeoffset", gives a variant field, which stores values without
    // conversion or checks.
    return ftVariant;
}
