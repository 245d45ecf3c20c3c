#pragma once
// Fields: the typed view of one column of a dataset's current record, as the
// class library gives it (AsString, AsInteger, AsFloat, AsDateTime,
// AsBoolean, AsVariant, Text, DisplayText, OldValue ...), with the display
// and edit rules (DisplayFormat, EditFormat, EditMask, DisplayValues, the
// OnGetText and OnSetText events) and the checks (ReadOnly, Required,
// OnValidate).
//
// A field is a QObject: its objectName is the component name forms give it
// ("Table1CodigoOperario"); its QObject parent is its owner. A field created
// before its dataset opens is persistent (it survives Close); the fields a
// dataset creates for itself at Open are dynamic and are freed at Close.
// Calculated and lookup fields are always created by the program.
#include "platform/core/TDateTime.h"
#include "platform/data/DB.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <limits>

class TDataSet;

// A column description: what a record set holds, and what the dataset's
// dynamic fields are made from.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;           // characters of a text field, bytes of a binary one
    int Precision = 0;      // digits of a decimal column
    int Scale = 0;
    bool Required = false;  // the column accepts no NULL (and has no default filled by the server)
    bool ReadOnly = false;  // computed by the server (identity)
    QString SqlTypeName{};  // the SQL Server type name reported by the database ("varchar", "int" ...)
};
using TFieldDefs = QList<TFieldDef>;

class TField : public QObject {
    Q_OBJECT
public:
    explicit TField(QObject* owner = nullptr);
    ~TField() override;

    // ------------------------------------------------------------ identity
    TDataSet* DataSet() const { return m_dataSet; }
    // Adds the field to the dataset's fields (the dataset must be closed).
    void SetDataSet(TDataSet* dataSet);
    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return m_fieldKind == fkCalculated || m_fieldKind == fkInternalCalc; }
    bool Lookup() const { return m_fieldKind == fkLookup; }
    // Position of the column in the record (from 1); 0 for calculated and lookup fields.
    int FieldNo() const { return m_fieldNo; }
    // Position among the dataset's fields (from 0).
    int Index() const;
    bool IsBlob() const;
    // The column of the database table behind the field (the dataset sets it).
    QString Origin;
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;

    // ------------------------------------------------------------ presentation
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString& label);
    // DisplayLabel, the name users see in messages.
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment a);
    // The class library's edit mask ("!99/99/0000;1;_"): applied to the
    // display text of text fields and to the editing controls.
    QString EditMask;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Required = false;
    int Size() const { return m_size; }
    void SetSize(int size);
    int Tag = 0;
    // The control the dataset focuses for this field (set by data-aware controls).
    QPointer<QObject> FocusControlObject;
    void FocusControl();

    // ------------------------------------------------------------ values
    bool IsNull() const;
    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    // Null (VarIsNull) for an empty field; date-times as QDateTime.
    QVariant AsVariant() const;
    void SetAsVariant(const QVariant& value);
    QVariant Value() const { return AsVariant(); }
    void SetValue(const QVariant& value) { SetAsVariant(value); }
    // The text for editing, and the text shown: OnGetText when assigned, else
    // the field's own rules (EditFormat / DisplayFormat, EditMask, DisplayValues).
    QString Text() const;
    QString DisplayText() const;
    // Sets the field from the text typed: OnSetText when assigned, else the
    // field's own parsing (an empty text clears a non-text field).
    void SetText(const QString& text);
    // The value the record had when it was read (while editing), else the value.
    QVariant OldValue() const;
    QVariant NewValue() const { return AsVariant(); }
    void Clear();
    bool CanModify() const;
    // The raw stored value (no conversion); an invalid QVariant when there is no record.
    QVariant RawValue() const;

    // ------------------------------------------------------------ lookup fields
    QPointer<TDataSet> LookupDataSet;
    QString LookupKeyFields;
    QString LookupResultField;
    QString KeyFields;  // ";"-list of this dataset's fields holding the key

    // ------------------------------------------------------------ events
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;

    // ------------------------------------------------------------ for TDataSet
    void bind(int slot, int fieldNo) { m_slot = slot; m_fieldNo = fieldNo; }
    int slot() const { return m_slot; }
    bool isPersistent() const { return m_persistent; }
    void setPersistent(bool p) { m_persistent = p; }
    void detachFromDataSet() { m_dataSet = nullptr; }
    void attachToDataSet(TDataSet* dataSet) { m_dataSet = dataSet; }
    // The value as this field stores it (text, int, double, QDateTime ...);
    // raises EConvertError for values that do not convert.
    virtual QVariant normalize(const QVariant& value) const;
    // Creates the field class the class library uses for a column type.
    static TField* Create(TFieldType type, QObject* owner = nullptr);

protected:
    TField(TFieldType type, QObject* owner);
    // Per-class rules.
    virtual QString textOf(const QVariant& v, bool display) const;
    virtual void setFromText(const QString& text);
    virtual QString stringOf(const QVariant& v) const;
    virtual double floatOf(const QVariant& v) const;
    virtual qint64 intOf(const QVariant& v) const;
    virtual TDateTime dateTimeOf(const QVariant& v) const;
    virtual bool boolOf(const QVariant& v) const;
    virtual int defaultDisplayWidth() const;
    virtual Qt::Alignment defaultAlignment() const { return Qt::AlignLeft; }
    void setData(const QVariant& value);
    [[noreturn]] void accessError(const char* typeName) const;

    TFieldType m_dataType = ftUnknown;

private:
    TDataSet* m_dataSet = nullptr;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldKind m_fieldKind = fkData;
    int m_fieldNo = 0;
    int m_slot = -1;
    int m_size = 0;
    int m_displayWidth = -1;
    int m_alignment = -1;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_persistent = true;
};

// Text fields (ftString, ftFixedChar, ftWideString, ftGuid). Values longer
// than Size are cut to Size, as the class library does.
class TStringField : public TField {
    Q_OBJECT
public:
    explicit TStringField(QObject* owner = nullptr) : TStringField(ftString, owner) {}
    QVariant normalize(const QVariant& value) const override;

protected:
    TStringField(TFieldType type, QObject* owner) : TField(type, owner) {}
    friend class TField;
    QString textOf(const QVariant& v, bool display) const override;
    void setFromText(const QString& text) override;
    int defaultDisplayWidth() const override;
};

class TWideStringField : public TStringField {
    Q_OBJECT
public:
    explicit TWideStringField(QObject* owner = nullptr) : TStringField(ftWideString, owner) {}
};

class TGuidField : public TStringField {
    Q_OBJECT
public:
    explicit TGuidField(QObject* owner = nullptr) : TStringField(ftGuid, owner) { SetSize(38); }
};

// Numbers: DisplayFormat and EditFormat are FormatFloat templates.
class TNumericField : public TField {
    Q_OBJECT
public:
    QString DisplayFormat;
    QString EditFormat;

protected:
    using TField::TField;
    Qt::Alignment defaultAlignment() const override { return Qt::AlignRight; }
};

class TIntegerField : public TNumericField {
    Q_OBJECT
public:
    explicit TIntegerField(QObject* owner = nullptr) : TIntegerField(ftInteger, owner) {}
    QVariant normalize(const QVariant& value) const override;
    // A text as the field reads it when typed (its range aside): digits, or
    // a whole number written with decimals or grouped thousands ("2,0",
    // "1.000"); false for any other text, which the field refuses.
    static bool ReadText(const QString& text, qint64& value);

protected:
    TIntegerField(TFieldType type, QObject* owner) : TNumericField(type, owner) {}
    friend class TField;
    QString textOf(const QVariant& v, bool display) const override;
    void setFromText(const QString& text) override;
    int defaultDisplayWidth() const override;
    // The range the column holds.
    virtual qint64 minValue() const { return std::numeric_limits<qint32>::min(); }
    virtual qint64 maxValue() const { return std::numeric_limits<qint32>::max(); }
};

class TSmallintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TSmallintField(QObject* owner = nullptr) : TIntegerField(ftSmallint, owner) {}

protected:
    qint64 minValue() const override { return -32768; }
    qint64 maxValue() const override { return 32767; }
};

class TWordField : public TIntegerField {
    Q_OBJECT
public:
    explicit TWordField(QObject* owner = nullptr) : TIntegerField(ftWord, owner) {}

protected:
    qint64 minValue() const override { return 0; }
    qint64 maxValue() const override { return 65535; }
};

class TAutoIncField : public TIntegerField {
    Q_OBJECT
public:
    explicit TAutoIncField(QObject* owner = nullptr) : TIntegerField(ftAutoInc, owner) {}
};

class TLargeintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TLargeintField(QObject* owner = nullptr) : TIntegerField(ftLargeint, owner) {}
    QVariant normalize(const QVariant& value) const override;

protected:
    qint64 minValue() const override { return std::numeric_limits<qint64>::min(); }
    qint64 maxValue() const override { return std::numeric_limits<qint64>::max(); }
};

// Floating-point, currency and decimal columns (decimal columns arrive as
// doubles: the datasets of this program read them without BCD).
class TFloatField : public TNumericField {
    Q_OBJECT
public:
    explicit TFloatField(QObject* owner = nullptr) : TFloatField(ftFloat, owner) {}
    QVariant normalize(const QVariant& value) const override;
    // Shown as an amount of money ("#,##0.00 €") when no DisplayFormat is set.
    bool Currency = false;
    int Precision = 15;

protected:
    TFloatField(TFieldType type, QObject* owner) : TNumericField(type, owner) {}
    friend class TField;
    QString textOf(const QVariant& v, bool display) const override;
    void setFromText(const QString& text) override;
    int defaultDisplayWidth() const override { return 10; }
};

class TCurrencyField : public TFloatField {
    Q_OBJECT
public:
    explicit TCurrencyField(QObject* owner = nullptr) : TFloatField(ftCurrency, owner) { Currency = true; }
};

class TBCDField : public TFloatField {
    Q_OBJECT
public:
    explicit TBCDField(QObject* owner = nullptr) : TFloatField(ftBCD, owner) {}
};

// Yes/no columns; DisplayValues is "True text;False text".
class TBooleanField : public TField {
    Q_OBJECT
public:
    explicit TBooleanField(QObject* owner = nullptr) : TField(ftBoolean, owner) {}
    QVariant normalize(const QVariant& value) const override;
    const QString& DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString& values) { m_displayValues = values; }

protected:
    QString textOf(const QVariant& v, bool display) const override;
    void setFromText(const QString& text) override;
    int defaultDisplayWidth() const override { return 5; }

private:
    QString trueText() const;
    QString falseText() const;
    QString m_displayValues = QStringLiteral("True;False");
};

// Dates and times, stored as QDateTime; DisplayFormat is a FormatDateTime text.
class TDateTimeField : public TField {
    Q_OBJECT
public:
    explicit TDateTimeField(QObject* owner = nullptr) : TDateTimeField(ftDateTime, owner) {}
    QVariant normalize(const QVariant& value) const override;
    QString DisplayFormat;

protected:
    TDateTimeField(TFieldType type, QObject* owner) : TField(type, owner) {}
    friend class TField;
    QString textOf(const QVariant& v, bool display) const override;
    void setFromText(const QString& text) override;
    int defaultDisplayWidth() const override { return 18; }
};

class TDateField : public TDateTimeField {
    Q_OBJECT
public:
    explicit TDateField(QObject* owner = nullptr) : TDateTimeField(ftDate, owner) {}

protected:
    int defaultDisplayWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
    Q_OBJECT
public:
    explicit TTimeField(QObject* owner = nullptr) : TDateTimeField(ftTime, owner) {}

protected:
    int defaultDisplayWidth() const override { return 10; }
};

// Binary columns (bytes, var bytes, blobs, pictures) hold QByteArray; memos
// hold text.
class TBinaryField : public TField {
    Q_OBJECT
public:
    explicit TBinaryField(QObject* owner = nullptr) : TBinaryField(ftVarBytes, owner) {}
    QVariant normalize(const QVariant& value) const override;
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& bytes);

protected:
    TBinaryField(TFieldType type, QObject* owner) : TField(type, owner) {}
    friend class TField;
    QString textOf(const QVariant& v, bool display) const override;
    int defaultDisplayWidth() const override { return 10; }
};

class TBytesField : public TBinaryField {
    Q_OBJECT
public:
    explicit TBytesField(QObject* owner = nullptr) : TBinaryField(ftBytes, owner) {}
};

class TVarBytesField : public TBinaryField {
    Q_OBJECT
public:
    explicit TVarBytesField(QObject* owner = nullptr) : TBinaryField(ftVarBytes, owner) {}
};

class TBlobField : public TBinaryField {
    Q_OBJECT
public:
    explicit TBlobField(QObject* owner = nullptr) : TBinaryField(ftBlob, owner) {}
    // Reads and writes the whole value from or to a file; EInOutError on failure.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;

protected:
    TBlobField(TFieldType type, QObject* owner) : TBinaryField(type, owner) {}
    friend class TField;
};

class TGraphicField : public TBlobField {
    Q_OBJECT
public:
    explicit TGraphicField(QObject* owner = nullptr) : TBlobField(ftGraphic, owner) {}
};

class TMemoField : public TBlobField {
    Q_OBJECT
public:
    explicit TMemoField(QObject* owner = nullptr) : TMemoField(ftMemo, owner) {}
    QVariant normalize(const QVariant& value) const override;

protected:
    TMemoField(TFieldType type, QObject* owner) : TBlobField(type, owner) {}
    friend class TField;
    QString textOf(const QVariant& v, bool display) const override;
    void setFromText(const QString& text) override;
};

class TWideMemoField : public TMemoField {
    Q_OBJECT
public:
    explicit TWideMemoField(QObject* owner = nullptr) : TMemoField(ftWideMemo, owner) {}
};

class TVariantField : public TField {
    Q_OBJECT
public:
    explicit TVariantField(QObject* owner = nullptr) : TField(ftVariant, owner) {}
};

// The field type a database column of a SQL Server type name becomes
// (decimal and money as floating point; identity integers as ftAutoInc).
TFieldType FieldTypeOfSqlType(const QString& sqlTypeName, int size, bool identity);
