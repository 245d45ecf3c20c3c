#pragma once
// Data-aware controls bound to one field of a data source by field name:
// edit, memo, check box, combo box, lookup combo box, label and image. Each
// shows its field through the field's display and edit rules (DisplayFormat /
// EditFormat, EditMask, OnGetText), starts editing the dataset when the user
// types (the data source's AutoEdit) and writes the value back through the
// field's SetText (OnSetText, parsing, OnValidate) when the control is left,
// when the dataset posts, or at once for check boxes and lists. A value the
// field refuses goes to HandleApplicationException and the control keeps
// the focus.
#include "platform/data/DataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

class QAbstractButton;
class QFocusEvent;
class QWidget;

// Marks a button that gives the pending edit up ("Cancelar"). A data control
// left for it by a click writes nothing into its field while the click
// lasts: what was typed is thrown away with the edit, never checked first
// (letters in a number field would be refused, the focus kept and the click
// lost). A click that ends without giving the edit up (the button released
// elsewhere, a handler that keeps it) writes as leaving does.
void MarkGivesUpEdit(QAbstractButton* button);

// Whether the write of a data control (a box, a grid's cell editor) being
// left (focus-out event e) waits. A popup opened over it does not leave it:
// nothing is written, the next leaving writes. A click on a marked button
// holds the write till the click ends; then, unless the focus came back to
// the control, write(clicked) runs: clicked tells whether the click ran
// (the edit was given up) or ended off the button.
bool WriteWaitsOnLeaving(QWidget* control, const QFocusEvent* e, std::function<void(bool clicked)> write);

// What every data-aware control offers: its data source and the field it
// shows, by name, through its link.
class TDBFieldControl {
public:
    virtual ~TDBFieldControl() = default;
    TDataSource* DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource* source) { m_link.SetDataSource(source); }
    const QString& DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString& name) { m_link.SetFieldName(name); }
    TField* Field() const { return m_link.Field(); }
    bool ReadOnly() const { return m_link.ReadOnly; }
    virtual void SetReadOnly(bool readOnly) { m_link.ReadOnly = readOnly; }

protected:
    TFieldDataLink m_link;
};

class TDBEdit : public QLineEdit, public TDBFieldControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    void SetReadOnly(bool readOnly) override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    void editingChange();
    void updateData();
    void writeOnLeaving();
    bool m_showing = false;
};

class TDBMemo : public QPlainTextEdit, public TDBFieldControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    void SetReadOnly(bool readOnly) override;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    void editingChange();
    void writeOnLeaving();
    bool m_showing = false;
};

// A check box over a Boolean field, or over a text field whose values are
// ValueChecked / ValueUnchecked (";"-lists, the first is written; compared
// without regard to case), such as the program's "SI" and "NO".
class TDBCheckBox : public QCheckBox, public TDBFieldControl {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");

protected:
    void nextCheckState() override;

private:
    void dataChange();
};

// An editable list: the items are proposals, any text may be typed.
class TDBComboBox : public QComboBox, public TDBFieldControl {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void dataChange();
    void userChanged();
    void write();
    bool m_showing = false;
};

// A list of another dataset's records: shows ListField, stores KeyField's
// value in DataField. When DataField is a lookup field, the list, key and
// shown field default to the lookup field's definition and the choice sets
// the lookup's key fields.
class TDBLookupComboBox : public QComboBox, public TDBFieldControl {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    ~TDBLookupComboBox() override;
    TDataSource* ListSource() const { return m_listLink.DataSource(); }
    void SetListSource(TDataSource* source);
    const QString& KeyField() const { return m_keyField; }
    void SetKeyField(const QString& name);
    // ";"-list: the first is shown.
    const QString& ListField() const { return m_listField; }
    void SetListField(const QString& names);
    // The key value chosen (Null when none).
    QVariant KeyValue() const;
    // Rebuilds the list from the list dataset.
    void Refill();

private:
    class ListLink;
    void dataChange();
    void chosen(int index);
    TDataSet* listDataSet() const;
    QString keyFieldName() const;
    QString listFieldName() const;
    std::unique_ptr<ListLink> m_listLinkHolder;
    TDataLink& m_listLink;
    QString m_keyField;
    QString m_listField;
    bool m_showing = false;
};

class TDBText : public QLabel, public TDBFieldControl {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);

private:
};

// A picture stored in a blob field (any format Qt reads); Stretch scales it
// to the control.
class TDBImage : public QLabel, public TDBFieldControl {
    Q_OBJECT
public:
    explicit TDBImage(QWidget* parent = nullptr);
    bool Stretch() const { return hasScaledContents(); }
    void SetStretch(bool stretch) { setScaledContents(stretch); }
    // Stores a picture (as PNG) in the field, editing the dataset.
    void SetPicture(const QImage& image);
    QImage Picture() const { return m_image; }

private:
    void dataChange();
    QImage m_image;
};
