/*
 * Ties Qt widgets to dataset fields through a data link. The link's callbacks bring the field's
 * value into the widget, mostly through dataChange. Typing goes the other way: it first puts the
 * dataset in edit state, then marks the link modified, and the text is written when the control is
 * left. Check boxes, lookup boxes and images write to the field at once, and a combo box does so
 * when an item is picked. The m_showing flag keeps a control's own updates from being taken for
 * the user's, and writes run inside guarded, which reports a refused value.
 */
#include "platform/data/DBControls.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/EditMask.h"
#include "platform/data/ValueCompare.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFocusEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Runs a write of a control into its field; a refused value goes to the
// application's handler and the control takes the focus back.
template <typename F>
bool guarded(QWidget* control, F&& write)
{
    // True means only that nothing was thrown. A write may also return early without editing, so
    // callers that need the edit state test Editing() afterwards. Exceptions not derived from
    // Exception pass through.
    try {
        write();
        return true;
    } catch (const Exception& e) {
        HandleApplicationException(e, control);
        QPointer<QWidget> w(control);
        // The focus is set once the current event is over, since this may run inside a
        // focusOutEvent while the focus is still moving. The QPointer covers a control destroyed
        // in between.
        QTimer::singleShot(0, control, [w] {
            if (w)
                w->setFocus();
        });
        return false;
    }
}

// Whether typing may start: the field can change and the dataset edits or
// its data source would put it in edit state.
bool canType(const TFieldDataLink& link)
{
    if (!link.CanModify())
        return false;
    if (link.Editing())
        return true;
    return link.DataSource() && link.DataSource()->AutoEdit && link.DataSource()->State() == dsBrowse;
}

const char* const kGivesUpEdit = "voskeltGivesUpEdit";

// The write of a control left for a button that gives the edit up, done when
// the click ends (the button holds the mouse till then) unless the focus
// came back to the control. The write is told whether the click ran (the
// edit given up) or ended off the button.
class WriteAfterClick : public QObject {
public:
    WriteAfterClick(QWidget* control, QAbstractButton* button, std::function<void(bool)> write)
        : QObject(control), m_control(control), m_write(std::move(write))
    {
        // The object watches the button but is a child of the control, so it goes away with the
        // control if no release ever comes.
        button->installEventFilter(this);
        // Emitted inside the release's own handler, after this filter.
        connect(button, &QAbstractButton::clicked, this, [clicked = m_clicked] { *clicked = true; });
    }

protected:
    bool eventFilter(QObject* button, QEvent* e) override
    {
        // The filter returns false for each event, so the button still handles its own click.
        if (e->type() != QEvent::MouseButtonRelease)
            return false;
        // The first release ends the watch, which keeps the write to one per click.
        button->removeEventFilter(this);
        // After the release's own handler, which runs the click.
        QTimer::singleShot(0, m_control, [c = m_control, write = std::move(m_write), clicked = m_clicked] {
            // If the focus is back in the control, the typing goes on and the next leaving takes
            // care of the write.
            if (c && !c->hasFocus())
                write(*clicked);
        });
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_control;
    std::function<void(bool)> m_write;
    // Shared with the delayed call, which may run after this object has been deleted.
    std::shared_ptr<bool> m_clicked = std::make_shared<bool>(false);
};

}  // namespace

// A popup (a menu, a list) holds the focus only while it is open: the
// control is not left, and "Cancelar Edición" chosen from a menu finds the
// typing unchecked. A click on a button that gives the edit up throws the
// typing away: the write waits for the end of the click.
bool WriteWaitsOnLeaving(QWidget* control, const QFocusEvent* e, std::function<void(bool clicked)> write)
{
    // True tells the caller not to write now. For a popup nothing is queued either: the text stays
    // modified until the control is really left.
    if (e->reason() == Qt::PopupFocusReason)
        return true;
    // Qt has already moved the focus when it delivers the focus-out event, so this is the widget
    // that receives it.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // Only the mouse makes the write wait. A marked button reached with the Tab key has no click
    // under way, so the caller writes at once.
    if (e->reason() != Qt::MouseFocusReason || !button || !button->property(kGivesUpEdit).toBool())
        return false;
    // Nobody keeps the pointer: the object deletes itself after the button's release.
    new WriteAfterClick(control, button, std::move(write));
    return true;
}

namespace {

QString memoToControl(QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

QString controlToMemo(QString s)
{
    // Existing line ends are reduced first; otherwise "a\r\nb" would come out as "a\r\r\nb".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

}  // namespace

void MarkGivesUpEdit(QAbstractButton* button)
{
    if (button)
        button->setProperty(kGivesUpEdit, true);
}

// ====================================================================== TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    m_link.Control = this;
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnActiveChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { editingChange(); };
    m_link.OnUpdateData = [this] { updateData(); };
    // QLineEdit emits textEdited for the user's changes and not for setText, so showing a record
    // does not start an edit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_showing)
            return;
        if (!m_link.Editing()) {
            // Entering edit state can run dataChange, which puts the field's old value over the
            // first character typed. Text and cursor are therefore saved here and put back once
            // the dataset is editing.
            const QString typed = text();
            const int pos = cursorPosition();
            if (!guarded(this, [this] { m_link.EditField(); }) || !m_link.Editing()) {
                // The edit was refused, so the field's value replaces what was typed.
                dataChange();
                return;
            }
            m_showing = true;
            setText(typed);
            setCursorPosition(pos);
            m_showing = false;
        }
        m_link.Modify();
    });
    // Sets the starting state, empty and read-only, while no field is bound.
    dataChange();
}

void TDBEdit::SetReadOnly(bool readOnly)
{
    // The widget's own read-only state is worked out from the link by canType, so the wish is
    // stored there and then applied.
    m_link.ReadOnly = readOnly;
    editingChange();
}

void TDBEdit::dataChange()
{
    if (m_showing)
        return;
    m_showing = true;
    TField* f = m_link.Field();
    if (!f) {
        // The mask goes first, so that none of its fixed characters remain around the empty text.
        setInputMask(QString());
        setText(QString());
    } else {
        // The plain editing text is shown only while the user is in the control and may type;
        // otherwise the formatted display text is shown.
        const bool editingText = hasFocus() && canType(m_link);
        const QString mask = EditMaskToInputMask(f->EditMask);
        // Setting a mask makes QLineEdit rework its content, so an unchanged mask is left alone.
        if (inputMask() != mask)
            setInputMask(mask);
        // The field's size limits the typing only for text fields without a mask: a text field of
        // size 10 takes 10 characters, a numeric field gets 32767, QLineEdit's default. With a
        // mask, the mask itself sets the length.
        setMaxLength(f->EditMask.isEmpty() && f->Size() > 0 && dataimpl::ClassOf(f->DataType()) == dataimpl::ValueClass::Text
                          ? f->Size()
                          : 32767);
        setAlignment(f->Alignment());
        QString t = editingText ? f->Text() : f->DisplayText();
        if (!f->EditMask.isEmpty() && !f->OnGetText)
            t = MaskedEditText(*f);
        // Comes after the text is chosen, so that it also blanks a masked text.
        if (f->DataSet() && f->DataSet()->HoldsPostFill(f))
            t.clear();
        setText(t);
    }
    setReadOnly(!canType(m_link));
    m_showing = false;
}

void TDBEdit::editingChange() { setReadOnly(!canType(m_link)); }

void TDBEdit::updateData()
{
    TField* f = m_link.Field();
    if (!f)
        return;
    QString t = text();
    if (!f->EditMask.isEmpty())
        t = MaskedTextToValue(f->EditMask, displayText());
    // With a mask set, text() leaves out the blank positions. The masked branch above reads
    // displayText() instead, which keeps each character in its place.
    f->SetText(t);
}

void TDBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Changes from the display form to the editing form on entry. Text typed but not yet written
    // must not be overwritten, for instance when the focus returns after a refused value.
    if (!m_link.Modified())
        dataChange();
}

void TDBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // The write runs now or after the click, not both. The click flag is ignored because
    // writeOnLeaving asks the link whether anything is still modified.
    if (!WriteWaitsOnLeaving(this, e, [this](bool) { writeOnLeaving(); }))
        writeOnLeaving();
}

void TDBEdit::writeOnLeaving()
{
    if (m_link.Modified() && m_link.Active()) {
        // After a refusal the typed text stays in place for correction, as guarded brings the
        // focus back.
        if (!guarded(this, [this] { m_link.UpdateRecord(); }))
            return;
    }
    // The focus is gone, so this brings back the formatted display text.
    if (!m_link.Modified())
        dataChange();
}

void TDBEdit::keyPressEvent(QKeyEvent* e)
{
    // Escape is used up only when there is typing to undo; otherwise it goes on to the base class.
    if (e->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        selectAll();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ====================================================================== TDBMemo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    m_link.Control = this;
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnActiveChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { editingChange(); };
    m_link.OnUpdateData = [this] {
        if (TField* f = m_link.Field())
            f->SetAsString(controlToMemo(toPlainText()));
    };
    // Unlike textEdited, textChanged also fires when the program sets the text. Without the
    // m_showing test, merely showing a record would put the dataset in edit state.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing)
            return;
        if (!m_link.Editing()) {
            const QString typed = toPlainText();
            // As in TDBEdit, text and cursor are saved because entering edit state can reload the
            // old value.
            const int pos = textCursor().position();
            if (!guarded(this, [this] { m_link.EditField(); }) || !m_link.Editing()) {
                dataChange();
                return;
            }
            m_showing = true;
            setPlainText(typed);
            QTextCursor c = textCursor();
            c.setPosition(std::min(pos, int(typed.size())));
            setTextCursor(c);
            m_showing = false;
        }
        m_link.Modify();
    });
    dataChange();
}

void TDBMemo::SetReadOnly(bool readOnly)
{
    m_link.ReadOnly = readOnly;
    editingChange();
}

void TDBMemo::dataChange()
{
    if (m_showing)
        return;
    m_showing = true;
    TField* f = m_link.Field();
    // The text is set under m_showing, and line ends are turned into the single "\n" the widget
    // uses; controlToMemo turns them back on writing.
    setPlainText(f ? memoToControl(f->OnGetText ? f->DisplayText() : f->AsString()) : QString());
    setReadOnly(!canType(m_link));
    m_showing = false;
}

void TDBMemo::editingChange() { setReadOnly(!canType(m_link)); }

void TDBMemo::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (!WriteWaitsOnLeaving(this, e, [this](bool) { writeOnLeaving(); }))
        writeOnLeaving();
}

void TDBMemo::writeOnLeaving()
{
    // No reload is needed afterwards, since the memo shows the same text with and without the
    // focus.
    if (m_link.Modified() && m_link.Active())
        guarded(this, [this] { m_link.UpdateRecord(); });
}

void TDBMemo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ====================================================================== TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent)
{
    m_link.Control = this;
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnActiveChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { setEnabled(m_link.Active()); };
    dataChange();
}

void TDBCheckBox::dataChange()
{
    TField* f = m_link.Field();
    bool checked = false;
    if (f && !f->IsNull()) {
        if (f->DataType() == ftBoolean) {
            checked = f->AsBoolean();
        } else {
            const QString t = f->AsString();
            // ValueChecked may list several texts and one match is enough, without regard to case:
            // with "True;Yes" a field holding "yes" is shown checked. A null field is unchecked.
            for (const QString& v : ValueChecked.split(QLatin1Char(';')))
                checked = checked || t.compare(v, Qt::CaseInsensitive) == 0;
        }
    }
    // Keeps listeners from taking a change of record for a click of the user.
    const QSignalBlocker block(this);
    setChecked(checked);
}

// Replaces Qt's own toggling on a click. The new state is written to the field and dataChange then
// shows what the field holds, so a refused write leaves the box as it was.
void TDBCheckBox::nextCheckState()
{
    TField* f = m_link.Field();
    if (!f || !canType(m_link))
        return;
    const bool checked = !isChecked();
    guarded(this, [&] {
        m_link.EditField();
        if (!m_link.Editing())
            return;
        // The value goes straight into the field, with no Modify and no wait for leaving. Of a
        // list such as "True;Yes" the first entry, "True", is written.
        if (f->DataType() == ftBoolean)
            f->SetAsBoolean(checked);
        else
            f->SetAsString((checked ? ValueChecked : ValueUnchecked).section(QLatin1Char(';'), 0, 0));
    });
    dataChange();
}

// ====================================================================== TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent)
{
    // Has to come first: only an editable combo box has the lineEdit() that the connection below
    // and dataChange use.
    setEditable(true);
    m_link.Control = this;
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnActiveChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { setEnabled(true); };
    m_link.OnUpdateData = [this] {
        if (TField* f = m_link.Field())
            f->SetText(currentText());
    };
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { userChanged(); });
    // Picking an item is a finished choice and is written at once, while typed text waits until
    // the control is left.
    connect(this, &QComboBox::activated, this, [this] {
        userChanged();
        write();
    });
    dataChange();
}

void TDBComboBox::SetItems(const QStringList& items)
{
    // Clearing and refilling changes the current text, so it is saved and put back, with m_showing
    // keeping dataChange out meanwhile.
    m_showing = true;
    const QString t = currentText();
    clear();
    addItems(items);
    setEditText(t);
    m_showing = false;
}

void TDBComboBox::dataChange()
{
    if (m_showing)
        return;
    m_showing = true;
    TField* f = m_link.Field();
    setEditText(f && !(f->DataSet() && f->DataSet()->HoldsPostFill(f)) ? f->Text() : QString());
    lineEdit()->setReadOnly(!canType(m_link));
    m_showing = false;
}

void TDBComboBox::userChanged()
{
    if (m_showing)
        return;
    if (!m_link.Editing()) {
        // The typed or picked text is kept across EditField, which can reload the field's old
        // value.
        const QString typed = currentText();
        if (!guarded(this, [this] { m_link.EditField(); }) || !m_link.Editing()) {
            dataChange();
            return;
        }
        m_showing = true;
        setEditText(typed);
        m_showing = false;
    }
    m_link.Modify();
}

void TDBComboBox::write()
{
    if (m_link.Modified() && m_link.Active())
        guarded(this, [this] { m_link.UpdateRecord(); });
}

void TDBComboBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    if (!WriteWaitsOnLeaving(this, e, [this](bool) { write(); }))
        write();
}

// ====================================================================== TDBLookupComboBox

class TDBLookupComboBox::ListLink : public TDataLink {
public:
    // The box owns this link through m_listLinkHolder, so the plain pointer back to it stays valid
    // for the link's life.
    explicit ListLink(TDBLookupComboBox* owner) : m_owner(owner) {}

protected:
    void ActiveChanged() override { m_owner->Refill(); }
    void DataSetChanged() override { m_owner->Refill(); }
    void LayoutChanged() override { m_owner->Refill(); }
    // Moving through the list's records does not alter its items, so a scroll causes no refill.
    void DataSetScrolled(int) override {}

private:
    TDBLookupComboBox* m_owner;
};

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : QComboBox(parent), m_listLinkHolder(std::make_unique<ListLink>(this)), m_listLink(*m_listLinkHolder)
{
    m_link.Control = this;
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnActiveChange = [this] { Refill(); };
    m_link.OnEditingChange = [this] { Refill(); };
    connect(this, &QComboBox::activated, this, [this](int index) { chosen(index); });
}

// Defined here because deleting the held ListLink needs its complete type.
TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::SetListSource(TDataSource* source) { m_listLink.SetDataSource(source); }

void TDBLookupComboBox::SetKeyField(const QString& name)
{
    m_keyField = name;
    Refill();
}

void TDBLookupComboBox::SetListField(const QString& names)
{
    m_listField = names;
    Refill();
}

TDataSet* TDBLookupComboBox::listDataSet() const
{
    // The box's own list source comes first; the field's lookup dataset serves only when that
    // source is not active.
    if (m_listLink.Active())
        return m_listLink.DataSet();
    TField* f = m_link.Field();
    if (f && f->Lookup() && f->LookupDataSet && f->LookupDataSet->Active())
        return f->LookupDataSet.data();
    return nullptr;
}

QString TDBLookupComboBox::keyFieldName() const
{
    TField* f = m_link.Field();
    if (m_keyField.isEmpty() && f && f->Lookup())
        return f->LookupKeyFields;
    return m_keyField;
}

QString TDBLookupComboBox::listFieldName() const
{
    TField* f = m_link.Field();
    QString list = m_listField;
    if (list.isEmpty() && f && f->Lookup())
        list = f->LookupResultField;
    // A list of fields shows only its first one: "Name;City" displays Name.
    return list.section(QLatin1Char(';'), 0, 0);
}

void TDBLookupComboBox::Refill()
{
    // A box bound to no field is a plain choice over its list: the key chosen
    // stays chosen while the list is read again.
    const bool libre = !m_link.DataSource();
    const QVariant elegido = libre ? KeyValue() : QVariant();
    // Keeps dataChange and chosen from acting on the half-filled list.
    m_showing = true;
    clear();
    TDataSet* ds = listDataSet();
    if (ds) {
        TField* key = ds->FindField(keyFieldName());
        TField* shown = ds->FindField(listFieldName());
        // Without a field to show, the keys themselves are displayed.
        if (!shown)
            shown = key;
        if (key) {
            // Rows are read by index, with no First or Next on the list dataset. Each item carries
            // its key as item data, which KeyValue, dataChange and chosen rely on.
            const int n = ds->RecordCount();
            for (int i = 0; i < n; ++i)
                addItem(ds->DisplayTextAt(i, shown), ds->ValueAt(i, key));
        }
    }
    // If the key is no longer in the list, findData gives -1 and nothing stays chosen.
    if (libre && !VarIsClear(elegido))
        setCurrentIndex(findData(elegido));
    // The flag must be down before dataChange, which otherwise returns at once.
    m_showing = false;
    dataChange();
}

QVariant TDBLookupComboBox::KeyValue() const
{
    const int i = currentIndex();
    return i >= 0 ? itemData(i) : Null();
}

void TDBLookupComboBox::dataChange()
{
    if (m_showing || !m_link.DataSource())
        return;
    m_showing = true;
    TField* f = m_link.Field();
    int found = -1;
    if (f && f->DataSet()) {
        QVariant key;
        TFieldType type = f->DataType();
        if (f->Lookup()) {
            // A lookup field's key is held by another field of the same record, so that field's
            // value and type are compared. Only the first key field takes part.
            const QStringList keys = f->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (!keys.isEmpty()) {
                TField* k = f->DataSet()->FindField(keys.first());
                if (k) {
                    key = k->AsVariant();
                    type = k->DataType();
                }
            }
        } else {
            key = f->AsVariant();
        }
        // A null key leaves found at -1, which shows no choice. Otherwise the first item equal
        // under the field's type wins.
        if (!VarIsClear(key)) {
            for (int i = 0; i < count() && found < 0; ++i)
                if (dataimpl::CompareValues(type, itemData(i), key) == 0)
                    found = i;
        }
    }
    setCurrentIndex(found);
    setEnabled(m_link.Active());
    m_showing = false;
}

void TDBLookupComboBox::chosen(int index)
{
    TField* f = m_link.Field();
    if (m_showing || !f || index < 0)
        return;
    if (!canType(m_link)) {
        // The box already shows the user's pick, so the field's value is put back.
        dataChange();
        return;
    }
    // Read before EditField, because the change to edit state runs Refill, which rebuilds the
    // items that index refers to.
    const QVariant key = itemData(index);
    guarded(this, [&] {
        m_link.EditField();
        if (!m_link.Editing())
            return;
        // For a lookup field the choice is stored in its key field, not in the lookup field
        // itself.
        if (f->Lookup()) {
            const QStringList keys = f->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (!keys.isEmpty())
                f->DataSet()->FieldByName(keys.first())->SetAsVariant(key);
        } else {
            f->SetAsVariant(key);
        }
    });
    // Shows what the field holds now, which after a refused write is the earlier value.
    dataChange();
}

// ====================================================================== TDBText

TDBText::TDBText(QWidget* parent) : QLabel(parent)
{
    m_link.Control = this;
    m_link.OnDataChange = [this] {
        TField* f = m_link.Field();
        setText(f ? f->DisplayText() : QString());
        if (f)
            setAlignment(f->Alignment() | Qt::AlignVCenter);
    };
    // Copies the handler as it is at this moment, so it must follow the assignment of
    // OnDataChange.
    m_link.OnActiveChange = m_link.OnDataChange;
}

// ====================================================================== TDBImage

TDBImage::TDBImage(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    m_link.Control = this;
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnActiveChange = [this] { dataChange(); };
}

void TDBImage::dataChange()
{
    TField* f = m_link.Field();
    // Starting from an empty image means that a null field, or bytes Qt cannot decode, shows no
    // picture instead of the previous record's.
    m_image = QImage();
    if (f && !f->IsNull())
        m_image = QImage::fromData(f->RawValue().toByteArray());
    setPixmap(m_image.isNull() ? QPixmap() : QPixmap::fromImage(m_image));
}

void TDBImage::SetPicture(const QImage& image)
{
    TField* f = m_link.Field();
    if (!f)
        return;
    guarded(this, [&] {
        m_link.EditField();
        // Raised inside guarded, so the user is told that the picture was not stored.
        if (!m_link.Editing())
            DatabaseError(QString::fromLatin1(dbmsg::NotEditing));
        // A null image makes the field empty instead of storing bytes for it.
        if (image.isNull()) {
            f->Clear();
            return;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Pictures are stored as PNG whatever format they were loaded from; dataChange recognises
        // the format from the bytes.
        image.save(&buffer, "PNG");
        f->SetAsVariant(bytes);
    });
}
