/*
 * Keeps a set of records with one cursor over them and moves it through browse, edit, insert and
 * key-entry states. Opening obtains the records, binds each field to a slot and builds the view,
 * the list of rows that pass the filter; the cursor is a position in that view, not a row number.
 * Field reads and writes go through fieldValue and setFieldValue, which pick a stored row, an edit
 * or key buffer, or a list of calculated values from the state and the temporary row in m_temp. An
 * edit works on buffers until Post copies them into the records, while an insert puts a blank row
 * there at once and takes it out again on Cancel. Observers hear of changes through DataEvent, and
 * the hooks for fetching, posting and deleting let a subclass tie the rows to a source.
 */
#include "platform/data/DataSet.h"

#include "platform/core/Variant.h"
#include "platform/data/FilterExpression.h"
#include "platform/data/ValueCompare.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

// Keeps the parsed filter between rows, so passesFilter compiles the text once and evaluates the
// result for each row until the text changes or the cursor closes.
struct TDataSet::CompiledFilter {
    std::shared_ptr<dataimpl::FilterExpression> expr;
};

namespace {

// Both an invalid QVariant and a typed one without a value count as null here.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Restores a member on scope exit.
template <typename T>
class Restore {
public:
    // The value is taken here and put back by the destructor, so it also returns when a handler or
    // a filter throws in between.
    explicit Restore(T& ref) : m_ref(ref), m_saved(ref) {}
    ~Restore() { m_ref = m_saved; }

private:
    T& m_ref;
    T m_saved;
};

}  // namespace

// ====================================================================== life

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

// Observers are told first, while the fields still exist. Fields marked persistent are only
// unbound and live on; the others are deleted here.
TDataSet::~TDataSet()
{
    // Works on a copy, so an observer that removes itself during the call does not disturb the
    // loop.
    const auto observers = m_observers;
    for (TDataSetObserver* o : observers)
        o->dataSetDestroyed();
    m_observers.clear();
    const auto fields = m_fields;
    m_fields.clear();
    for (TField* f : fields) {
        f->detachFromDataSet();
        // A negative slot marks a field as unbound; fieldValue answers it with an invalid value
        // instead of touching the records.
        f->bind(-1, 0);
        if (!f->isPersistent())
            delete f;
    }
}

void TDataSet::registerField(TField* field)
{
    // Registering a field twice keeps one entry, but the event is sent both times.
    if (!m_fields.contains(field))
        m_fields.append(field);
    DataEvent(deFieldListChange);
}

void TDataSet::unregisterField(TField* field)
{
    m_fields.removeAll(field);
    if (m_state != dsInactive)
        DataEvent(deFieldListChange);
}

void TDataSet::addObserver(TDataSetObserver* observer)
{
    // An observer is held once, however often it is added, so one removal is enough and no event
    // reaches it twice.
    if (!m_observers.contains(observer))
        m_observers.append(observer);
}

void TDataSet::removeObserver(TDataSetObserver* observer) { m_observers.removeAll(observer); }

// ====================================================================== checks

void TDataSet::checkActive() const
{
    // The callers of these checks carry on as if the condition held, so they depend on
    // DatabaseError not returning.
    if (m_state == dsInactive)
        DatabaseError(QString::fromLatin1(dbmsg::DataSetClosed));
}

void TDataSet::checkInactive() const
{
    if (m_state != dsInactive)
        DatabaseError(QString::fromLatin1(dbmsg::DataSetOpen));
}

void TDataSet::checkCanModify() const
{
    if (!CanModify())
        DatabaseError(QString::fromLatin1(dbmsg::DataSetReadOnly));
}

// Stops at the first required data field that is null and moves the focus there before raising the
// error. Read-only fields are passed over, as setFieldValue would refuse a value for them.
void TDataSet::checkRequiredFields()
{
    for (TField* f : m_fields) {
        if (f->Required && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseError(QString::fromLatin1(dbmsg::FieldRequired).arg(f->DisplayName()));
        }
    }
}

void TDataSet::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    ReadOnlyChanged();
    DataEvent(dePropertyChange);
}

// ====================================================================== events to data sources

void TDataSet::setState(TDataSetState s)
{
    // Setting the state already in force sends no event, so callers need not test for it.
    if (m_state == s)
        return;
    m_state = s;
    DataEvent(deUpdateState);
}

// While controls are disabled, events are dropped rather than queued; only the fact that something
// happened is kept, and EnableControls makes one general change event of it.
void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    if (m_disableCount > 0) {
        m_pendingChange = true;
        return;
    }
    notify(event, field);
}

void TDataSet::notify(TDataEvent event, TField* field)
{
    if (m_observers.isEmpty())
        return;
    // The loop runs over a copy and asks the live list before each call: an observer removed by an
    // earlier one is skipped without being touched, and one added meanwhile waits for the next
    // event.
    const auto observers = m_observers;
    for (TDataSetObserver* o : observers)
        if (m_observers.contains(o))
            o->dataSetEvent(event, field);
}

void TDataSet::DisableControls()
{
    // Only the outermost call notes the state and clears the pending mark; nested calls just raise
    // the count.
    if (m_disableCount == 0) {
        m_disabledState = m_state;
        m_pendingChange = false;
    }
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    // After two calls of DisableControls the first EnableControls takes the count from 2 to 1 and
    // stays silent; the second reaches 0 and notifies. A surplus call at 0 is ignored.
    if (--m_disableCount > 0)
        return;
    // Compares with the state at the outermost disabling, so a dataset taken into edit and back to
    // browse meanwhile reports no state change, only the data change.
    if (m_disabledState != m_state)
        notify(deUpdateState, nullptr);
    if (m_state != dsInactive && (m_pendingChange || m_disabledState != m_state))
        notify(deDataSetChange, nullptr);
    m_pendingChange = false;
}

// ====================================================================== open and close

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::Open()
{
    if (m_state != dsInactive)
        return;
    // A subclass can decline the opening here; the dataset then stays closed with no event and no
    // error.
    if (!PrepareOpen())
        return;
    if (BeforeOpen)
        BeforeOpen(this);
    try {
        // A failure may come with only some of the fields made or bound. closeCursor clears all of
        // that before the error travels on, so Open can be tried again.
        openCursor();
    } catch (...) {
        closeCursor();
        throw;
    }
    // The position and edge flags are set before setState, because observers may read the current
    // record as soon as they hear of dsBrowse.
    m_cur = ViewCount() > 0 ? 0 : -1;
    m_bof = true;
    m_bofDeferred = false;
    m_eof = m_cur < 0;
    CursorOpened();
    setState(dsBrowse);
    DataEvent(deDataSetChange);
    if (AfterOpen)
        AfterOpen(this);
    if (!IsEmpty())
        DoAfterScroll();
}

void TDataSet::Close()
{
    if (m_state == dsInactive)
        return;
    if (!PrepareClose())
        return;
    // An edit still open is not posted by closing: its buffers are simply cleared in closeCursor.
    if (BeforeClose)
        BeforeClose(this);
    // The blank row of an unposted insert is really in the records, and those may outlive the
    // cursor, so it would show up at the next opening if it stayed. The view needs no repair, as
    // closeCursor empties it.
    if (m_state == dsInsert && m_editRow >= 0 && m_data) {
        MutableRecords().rows.erase(size_t(m_editRow));
        m_editRow = -1;
    }
    // Observers learn of the closing while the fields still exist; closeCursor destroys the
    // default ones next.
    setState(dsInactive);
    closeCursor();
    if (AfterClose)
        AfterClose(this);
}

void TDataSet::InternalOpen()
{
    // Records already there are kept, so rows given in advance or left from an earlier opening are
    // shown again.
    if (m_data)
        return;
    auto rs = std::make_shared<TRecordSet>();
    // Declared column definitions take precedence; the fields are consulted only when there are
    // none.
    rs->defs = m_fieldDefs;
    if (rs->defs.isEmpty()) {
        // An in-memory dataset described by its persistent fields.
        for (TField* f : m_fields)
            if (f->FieldKind() == fkData)
                rs->defs.append(TFieldDef{f->FieldName(), f->DataType(), f->Size(), 0, 0, f->Required, false, {}});
    }
    m_data = rs;
}

// The order matters: binding needs the columns of m_data, and building the view may evaluate the
// filter, which reads through bound fields.
void TDataSet::openCursor()
{
    InternalOpen();
    // bindFields dereferences m_data, so an empty record set stands in when InternalOpen supplied
    // none.
    if (!m_data)
        m_data = std::make_shared<TRecordSet>();
    bindFields();
    invalidateCalc();
    rebuildView();
}

// Serves both Close and a failed Open, so each step has to work on a cursor that was only partly
// set up.
void TDataSet::closeCursor()
{
    InternalClose();
    // The compiled filter points at the fields it was compiled against; the
    // default fields go with the cursor, and the next opening may bring
    // other columns: the filter text is compiled again on them.
    m_compiledFilter.reset();
    destroyDynamicFields();
    for (TField* f : m_fields)
        f->bind(-1, 0);
    m_view.clear();
    m_useView = false;
    m_cur = -1;
    m_bof = m_eof = true;
    m_bofDeferred = false;
    m_editBuf.clear();
    m_origBuf.clear();
    m_editCalc.clear();
    m_keyBuf.clear();
    m_calc.clear();
    m_editRow = -1;
    m_modified = false;
    // Set directly, without an event: Close has already announced it, and in a failed Open the
    // state never left dsInactive.
    m_state = dsInactive;
}

void TDataSet::destroyDynamicFields()
{
    // Iterates over a copy because the loop removes entries from m_fields. Each field leaves the
    // list before it is deleted, so the list holds no dangling pointer.
    const auto fields = m_fields;
    for (TField* f : fields) {
        if (f->isPersistent())
            continue;
        m_fields.removeAll(f);
        f->detachFromDataSet();
        delete f;
    }
}

// Gives each field its slot. Data fields get their column number, and the rest follow after the
// last column: with 3 columns and 2 calculated or lookup fields the slots are 0 to 2 and 3 to 4,
// and m_nCalc becomes 2. Comparing a slot with m_nData is how the other methods tell the two kinds
// apart.
void TDataSet::bindFields()
{
    const TFieldDefs& defs = m_data->defs;
    m_nData = defs.size();
    // One data field is enough to suppress the default ones, and then just the columns named by
    // fields can be reached. Data fields made by an earlier binding count as well, so rebinding
    // reuses them.
    bool persistentData = false;
    for (TField* f : m_fields)
        if (f->FieldKind() == fkData)
            persistentData = true;
    if (!persistentData) {
        // Default fields, one per column, ahead of the calculated and lookup fields.
        int at = 0;
        for (const TFieldDef& d : defs) {
            TField* f = TField::Create(d.DataType == ftUnknown ? ftVariant : d.DataType, this);
            // This mark hands the field to the dataset: destroyDynamicFields deletes it when the
            // cursor closes.
            f->setPersistent(false);
            f->SetFieldName(d.Name);
            if (d.Size > 0)
                f->SetSize(d.Size);
            f->Required = d.Required;
            f->SetReadOnly(d.ReadOnly);
            if (auto* ff = qobject_cast<TFloatField*>(f); ff && d.Precision > 0)
                ff->Precision = d.Precision;
            f->attachToDataSet(this);
            m_fields.insert(at++, f);
        }
    }
    int calc = 0;
    for (TField* f : m_fields) {
        if (f->FieldKind() == fkData) {
            const int col = m_data->columnIndex(f->FieldName());
            // A data field without a matching column stops the binding; during Open this makes the
            // whole opening fail.
            if (col < 0)
                DatabaseError(QString::fromLatin1(dbmsg::FieldNotFound).arg(f->FieldName()), this);
            f->bind(col, col + 1);
            // The column's size is adopted only by text fields that have none of their own, so a
            // size set on the field wins.
            if (f->Size() == 0 && defs[col].Size > 0 &&
                (f->DataType() == ftString || f->DataType() == ftWideString || f->DataType() == ftFixedChar))
                f->SetSize(defs[col].Size);
        } else {
            // The second argument is the column number counted from 1 for data fields, and 0 here
            // because no column stands behind the field.
            f->bind(m_nData + calc++, 0);
        }
    }
    m_nCalc = calc;
    m_hasCalc = calc > 0;
}

// ====================================================================== rows and view

TRecordSet& TDataSet::MutableRecords()
{
    // Call this before any write to the rows. If someone else shares the record set, it is copied
    // first, so the other holder keeps its rows unchanged. Row numbers and record ids taken before
    // the call stay usable, but references into the old set do not.
    if (!m_data)
        m_data = std::make_shared<TRecordSet>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<TRecordSet>(*m_data);
    // rows added from here have a value for every column described
    m_data->rows.setColumns(int(m_data->defs.size()));
    return *m_data;
}

int TDataSet::ViewCount() const
{
    if (!m_data)
        return 0;
    return m_useView ? int(m_view.size()) : int(m_data->rows.size());
}

// Translates a view position into a row number without checking the range. With rows 0 to 4 of
// which 1 and 3 pass the filter, m_view is {1, 3} and position 1 gives row 3; without a filter the
// two numbers are equal.
int TDataSet::RowIndexAt(int viewIndex) const { return m_useView ? m_view[size_t(viewIndex)] : viewIndex; }

int TDataSet::CurrentRowIndex() const
{
    // -1 stands for no current record, both for an empty view and for a position beyond its end.
    if (m_cur < 0 || m_cur >= ViewCount())
        return -1;
    return RowIndexAt(m_cur);
}

// Moves the cursor without events or edge flags, which stay with the caller. A row hidden by the
// filter is not found, and the cursor then keeps its place.
bool TDataSet::GotoRowIndex(int row)
{
    const int n = ViewCount();
    for (int i = 0; i < n; ++i) {
        if (RowIndexAt(i) == row) {
            m_cur = i;
            return true;
        }
    }
    return false;
}

// Clamps into the view: index 5 with five rows becomes 4, and an empty view gives -1. Neither
// events nor edge flags are touched.
void TDataSet::SetCursorIndex(int index)
{
    const int n = ViewCount();
    m_cur = n == 0 ? -1 : std::clamp(index, 0, n - 1);
}

// Raising the generation makes the cached calculated values stale at one stroke; activeCalc
// recomputes a row when it is next read.
void TDataSet::invalidateCalc() { ++m_calcGen; }

// Points m_temp at the row and switches to dsFilter for the length of the test, so the expression
// and the handler read that row through the ordinary field methods while the cursor stays put.
// Both members are restored even if the test throws.
bool TDataSet::passesFilter(int row) const
{
    if (!m_filtered || (m_filter.isEmpty() && !m_onFilterRecord))
        return true;
    Restore<int> keepTemp(m_temp);
    Restore<TDataSetState> keepState(const_cast<TDataSetState&>(m_state));
    m_temp = row;
    const_cast<TDataSetState&>(m_state) = dsFilter;
    bool accept = true;
    if (!m_filter.isEmpty()) {
        auto* self = const_cast<TDataSet*>(this);
        // Compiled at first use, because the expression refers to fields and these have to be
        // bound by then.
        if (!self->m_compiledFilter) {
            self->m_compiledFilter = std::make_shared<CompiledFilter>();
            self->m_compiledFilter->expr = dataimpl::FilterExpression::compile(m_filter, *this, FilterOptions);
        }
        accept = m_compiledFilter->expr->evaluate();
    }
    // The handler is asked only about rows the filter text let through, and finds accept already
    // true, so it has to act only to reject.
    if (accept && m_onFilterRecord)
        m_onFilterRecord(const_cast<TDataSet*>(this), accept);
    return accept;
}

// Leaves m_cur as it is. Positions may mean other rows afterwards, so the callers set the cursor
// again.
void TDataSet::rebuildView()
{
    m_view.clear();
    if (!m_data || !m_filtered || (m_filter.isEmpty() && !m_onFilterRecord)) {
        // Without a working filter no list is kept, and view positions are row numbers.
        m_useView = false;
        return;
    }
    m_useView = true;
    const int n = int(m_data->rows.size());
    for (int r = 0; r < n; ++r)
        if (passesFilter(r))
            m_view.push_back(r);
}

void TDataSet::RefreshView()
{
    const int row = CurrentRowIndex();
    // The record is remembered by its id, since its view position can change with the rebuild; 0
    // stands for none.
    const quint64 id = row >= 0 ? m_data->rows.id(size_t(row)) : 0;
    invalidateCalc();
    rebuildView();
    const int at = id ? findRowById(id) : -1;
    // If the record no longer passes, the old position is clamped: position 4 in a view shrunk to
    // three rows becomes 2.
    SetCursorIndex(at >= 0 ? at : m_cur);
    m_bof = m_cur <= 0;
    m_bofDeferred = false;
    m_eof = ViewCount() == 0;
    DataEvent(deDataSetChange);
}

quint64 TDataSet::CurrentRecordId() const
{
    const int row = CurrentRowIndex();
    return row >= 0 ? m_data->rows.id(size_t(row)) : 0;
}

// The rows have already moved when this runs, so the caller has to take the id of the current
// record beforehand.
void TDataSet::RowsReordered(quint64 currentId)
{
    invalidateCalc();
    rebuildView();
    const int at = currentId ? findRowById(currentId) : -1;
    SetCursorIndex(at >= 0 ? at : m_cur);
    DataEvent(deDataSetChange);
}

void TDataSet::SetRecordset(TRecordSetPtr rows)
{
    // A null pointer is replaced by an empty set, as the other methods dereference m_data while
    // the dataset is open. The cursor is not moved and no event is sent; that is left to the
    // caller.
    m_data = rows ? std::move(rows) : std::make_shared<TRecordSet>();
    if (m_state != dsInactive) {
        bindFields();
        invalidateCalc();
        rebuildView();
    }
}

void TDataSet::ReplaceRecords(TRecordSetPtr rows, int recNo)
{
    checkActive();
    // A pending edit is posted or cancelled against the old rows, because m_editRow would mean
    // nothing in the new ones.
    if (m_state == dsEdit || m_state == dsInsert)
        CheckBrowseMode();
    m_data = rows ? std::move(rows) : std::make_shared<TRecordSet>();
    m_calc.clear();
    bindFields();
    invalidateCalc();
    rebuildView();
    const int n = ViewCount();
    // recNo counts from 1 and is clamped: with 20 rows, 0 and 1 both give index 0, and 50 gives
    // index 19.
    m_cur = n == 0 ? -1 : std::clamp(recNo - 1, 0, n - 1);
    m_bof = m_cur <= 0;
    m_bofDeferred = false;
    m_eof = n == 0;
    DataEvent(deDataSetChange);
}

void TDataSet::DeferBof()
{
    // Puts off the question whether the cursor stands at the beginning; resolveBof asks the
    // subclass when the answer is needed.
    if (m_state != dsInactive)
        m_bofDeferred = true;
}

void TDataSet::resolveBof() const
{
    auto* self = const_cast<TDataSet*>(this);
    // The mark is cleared for the call and set again on failure, so an error leaves the question
    // open instead of leaving a wrong answer behind.
    self->m_bofDeferred = false;
    try {
        self->m_bof = self->ResolveBof();
    } catch (...) {
        self->m_bofDeferred = true;
        throw;
    }
}

void TDataSet::SetBofEof(bool bof, bool eof)
{
    m_bof = bof;
    // An explicit answer replaces one that was still put off.
    m_bofDeferred = false;
    m_eof = eof;
}

// ====================================================================== values

QVariantList* TDataSet::activeCalc() const
{
    if (!m_hasCalc)
        return nullptr;
    // During a calculation, reads get the list being filled, so OnCalcFields can use lookup
    // results and values it has set a moment before.
    if (m_tempCalc)
        return m_tempCalc;
    if (m_temp == kEditTemp || (m_temp == kNoTemp && (m_state == dsEdit || m_state == dsInsert)))
        return &m_editCalc;
    const int r = m_temp >= 0 ? m_temp : CurrentRowIndex();
    if (r < 0)
        return nullptr;
    // The cache is indexed by row number, not view position, and starts afresh when the number of
    // rows has changed.
    if (m_calc.size() != m_data->rows.size()) {
        m_calc.assign(m_data->rows.size(), CalcEntry{});
    }
    CalcEntry& e = m_calc[size_t(r)];
    // A row is calculated only when read and only once per generation, so rows nobody looks at
    // cost nothing.
    if (e.gen != m_calcGen) {
        e.values = QVariantList(m_nCalc);
        e.gen = m_calcGen;
        calculateFields(r, &e.values);
    }
    return &e.values;
}

// A row forced through m_temp goes before the state: even during an edit, m_temp >= 0 reads the
// stored row and kEditTemp the edit buffer. Only without either does the state choose the source.
QVariant TDataSet::fieldValue(const TField* field) const
{
    const int slot = field->slot();
    if (slot < 0)
        return QVariant();
    if (slot < m_nData) {
        const QVariantList* buffer = nullptr;
        int row = -1;
        if (m_temp >= 0) {
            row = m_temp;
        } else if (m_temp == kEditTemp) {
            buffer = &m_editBuf;
        } else {
            switch (m_state) {
            case dsEdit:
            case dsInsert: buffer = &m_editBuf; break;
            case dsSetKey: buffer = &m_keyBuf; break;
            case dsInactive: return QVariant();
            default: row = CurrentRowIndex(); break;
            }
        }
        // The buffers are empty outside their states, so a slot beyond the end reads as null
        // rather than out of range.
        if (buffer)
            return slot < buffer->size() ? (*buffer)[slot] : QVariant();
        return row >= 0 ? m_data->rows.value(size_t(row), slot) : QVariant();
    }
    const QVariantList* calc = activeCalc();
    const int k = slot - m_nData;
    return calc && k < calc->size() ? (*calc)[k] : QVariant();
}

QVariant TDataSet::oldFieldValue(const TField* field) const
{
    const int slot = field->slot();
    // The original values exist only while editing or inserting, and for an insert they are blank.
    // In other cases, and for calculated fields, the old value is the current one.
    if (slot >= 0 && slot < m_nData && m_temp == kNoTemp && (m_state == dsEdit || m_state == dsInsert))
        return slot < m_origBuf.size() ? m_origBuf[slot] : QVariant();
    return fieldValue(field);
}

bool TDataSet::ValueAssigned(int column) const
{
    // Tells a column that was given a value, even a null one, from a column left alone since the
    // edit began.
    return column >= 0 && size_t(column) < m_assigned.size() && m_assigned[size_t(column)];
}

void TDataSet::calculateFields(int row, QVariantList* calc) const
{
    // A calculation started from within another returns at once with its list as it was, which
    // stops fields that depend on each other from recursing.
    if (m_calculating)
        return;
    auto* self = const_cast<TDataSet*>(this);
    Restore<bool> keepCalculating(m_calculating);
    Restore<int> keepTemp(m_temp);
    Restore<QVariantList*> keepTempCalc(m_tempCalc);
    // dsCalcFields makes setFieldValue write into calc through m_tempCalc. All four members return
    // to their old values even if a handler throws.
    Restore<TDataSetState> keepState(self->m_state);
    m_calculating = true;
    m_temp = row >= 0 ? row : kEditTemp;
    m_tempCalc = calc;
    self->m_state = dsCalcFields;
    // Lookups are resolved before OnCalcFields runs, so the handler can build on their results.
    for (TField* f : m_fields) {
        if (!f->Lookup())
            continue;
        TDataSet* source = f->LookupDataSet.data();
        // An incomplete lookup or a closed source is no error; the field just stays null.
        if (!source || !source->Active() || f->KeyFields.isEmpty() || f->LookupKeyFields.isEmpty() ||
            f->LookupResultField.isEmpty())
            continue;
        const QList<TField*> keys = fieldsOf(f->KeyFields);
        QVariantList values;
        bool anyNull = false;
        for (TField* k : keys) {
            values << k->AsVariant();
            anyNull = anyNull || k->IsNull();
        }
        // With any part of the key null no search is made, so a null key cannot find a source
        // record whose key is null too.
        if (anyNull)
            continue;
        const QVariant v =
            source->Lookup(f->LookupKeyFields, values.size() == 1 ? values[0] : QVariant(values), f->LookupResultField);
        (*calc)[f->slot() - m_nData] = isNullValue(v) ? QVariant() : v;
    }
    if (OnCalcFields)
        OnCalcFields(self);
}

void TDataSet::computeEditCalc()
{
    if (!m_hasCalc)
        return;
    // Starts from a blank list, so a value assigned directly to a calculated field lasts only
    // until the next recomputation.
    m_editCalc = QVariantList(m_nCalc);
    calculateFields(kEditTemp, &m_editCalc);
}

// Where a value goes depends on the state: the list being calculated, the key buffer, or the edit
// buffers. In the last case a lookup field passes the change on to its key fields, and a data
// field is validated, marked as assigned and announced.
void TDataSet::setFieldValue(TField* field, const QVariant& value)
{
    const int slot = field->slot();
    if (slot < 0 || m_state == dsInactive)
        DatabaseError(QString::fromLatin1(dbmsg::DataSetClosed));
    const bool isCalc = slot >= m_nData;
    // OnCalcFields may set calculated values only; letting it write data columns would change
    // records merely by reading them.
    if (m_state == dsCalcFields) {
        if (!isCalc || !m_tempCalc)
            DatabaseError(QString::fromLatin1(dbmsg::NotEditing));
        (*m_tempCalc)[slot - m_nData] = value;
        return;
    }
    if (m_state == dsSetKey) {
        if (isCalc)
            DatabaseError(QString::fromLatin1(dbmsg::NotEditing));
        m_keyBuf[slot] = value;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QString::fromLatin1(dbmsg::NotEditing));
    if (field->Lookup()) {
        // Choosing a lookup value sets the key fields it comes from.
        TDataSet* source = field->LookupDataSet.data();
        if (!source || field->KeyFields.isEmpty())
            DatabaseError(QString::fromLatin1(dbmsg::LookupInfoError).arg(field->DisplayName()));
        const QList<TField*> keys = fieldsOf(field->KeyFields);
        // Runs the lookup backwards: it searches the source for the shown value and asks for its
        // key. A null value skips the search and clears the keys.
        const QVariant found = isNullValue(value) ? QVariant()
                                                  : source->Lookup(field->LookupResultField, value, field->LookupKeyFields);
        const QVariantList parts = keys.size() == 1 ? QVariantList{found} : found.toList();
        // The keys are set through the fields themselves, so they get the normal treatment of an
        // assignment; parts missing from the answer become null.
        for (int i = 0; i < keys.size(); ++i)
            keys[i]->SetAsVariant(i < parts.size() ? parts[i] : QVariant());
        return;
    }
    if (isCalc) {
        if (m_editCalc.size() < m_nCalc)
            m_editCalc = QVariantList(m_nCalc);
        m_editCalc[slot - m_nData] = value;
        DataEvent(deFieldChange, field);
        return;
    }
    if (field->ReadOnly())
        DatabaseError(QString::fromLatin1(dbmsg::FieldReadOnly).arg(field->DisplayName()));
    const QVariant old = m_editBuf[slot];
    // The new value is in the buffer before OnValidate runs, so the handler can read it through
    // the field. If the handler throws, the old value returns, and the assigned and modified marks
    // have not been touched yet.
    m_editBuf[slot] = value;
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            m_editBuf[slot] = old;
            throw;
        }
    }
    if (size_t(slot) < m_assigned.size())
        m_assigned[size_t(slot)] = true;
    m_modified = true;
    // Recomputed before the event, so observers that redraw find calculated values matching the
    // new input.
    if (m_hasCalc && AutoCalcFields)
        computeEditCalc();
    DataEvent(deFieldChange, field);
    if (field->OnChange)
        field->OnChange(field);
}

// Makes field reads refer to the record at a view position until the scope ends. The record being
// edited is read from its buffer, others from the stored rows; an index out of range leaves m_temp
// as it was.
TDataSet::ActiveRecordScope::ActiveRecordScope(const TDataSet* dataSet, int index) : m_dataSet(dataSet), m_saved(dataSet->m_temp)
{
    if ((dataSet->m_state == dsEdit || dataSet->m_state == dsInsert) && index == dataSet->m_cur)
        dataSet->m_temp = kEditTemp;
    else if (index >= 0 && index < dataSet->ViewCount())
        dataSet->m_temp = dataSet->RowIndexAt(index);
}

TDataSet::ActiveRecordScope::~ActiveRecordScope() { m_dataSet->m_temp = m_saved; }

QVariant TDataSet::ValueAt(int index, const TField* field) const
{
    if (index < 0 || index >= ViewCount())
        return QVariant();
    ActiveRecordScope scope(this, index);
    return field->AsVariant();
}

QString TDataSet::DisplayTextAt(int index, const TField* field) const
{
    if (index < 0 || index >= ViewCount())
        return QString();
    ActiveRecordScope scope(this, index);
    return field->DisplayText();
}

// Reads data columns straight from the stored rows, so unlike ValueAt it does not see unsaved
// input in the record being edited. The caller must keep viewIndex inside the view.
QVariant TDataSet::valueOfRow(int viewIndex, const TField* field) const
{
    const int slot = field->slot();
    if (slot >= 0 && slot < m_nData) {
        return m_data->rows.value(size_t(RowIndexAt(viewIndex)), slot);
    }
    ActiveRecordScope scope(this, viewIndex);
    return field->RawValue();
}

// ====================================================================== fields

TField* TDataSet::Fields(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields[index];
}

// Ignores case and returns the first match in field order, or null; FieldByName turns a missing
// field into an error. Comparing the lengths first spares most string comparisons.
TField* TDataSet::FindField(const QString& name) const
{
    for (TField* f : m_fields)
        if (f->FieldName().size() == name.size() && f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        DatabaseError(QString::fromLatin1(dbmsg::FieldNotFound).arg(name), this);
    return f;
}

QList<TField*> TDataSet::fieldsOf(const QString& names) const
{
    QList<TField*> out;
    // "ID; Name" gives the fields ID and Name: empty parts are skipped and blanks around a name
    // are cut. An unknown name raises an error, while an empty text gives an empty list.
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << FieldByName(n.trimmed());
    return out;
}

QVariant TDataSet::FieldValues(const QString& names) const
{
    const QList<TField*> fields = fieldsOf(names);
    // A single name gives the plain value, several names an array in the order they were listed.
    if (fields.size() == 1)
        return fields[0]->AsVariant();
    QVariantList values;
    for (TField* f : fields)
        values << f->AsVariant();
    return VarArrayOf(values);
}

void TDataSet::SetFieldValues(const QString& name, const QVariant& value) { FieldByName(name)->SetAsVariant(value); }

QStringList TDataSet::GetFieldNames() const
{
    QStringList names;
    for (TField* f : m_fields)
        names << f->FieldName();
    return names;
}

// While open, these are the columns of the records in use; while closed, the declared ones.
const TFieldDefs& TDataSet::FieldDefs() const { return m_data && m_state != dsInactive ? m_data->defs : m_fieldDefs; }

TFieldDefs& TDataSet::MutableFieldDefs()
{
    // InternalOpen copies the definitions into the record set, so a change made while open would
    // not reach the columns in use.
    checkInactive();
    return m_fieldDefs;
}

QList<TField*> TDataSet::KeyFieldList() const
{
    QList<TField*> keys;
    for (TField* f : m_fields)
        if (f->ProviderFlags & pfInKey)
            keys << f;
    return keys;
}

// ====================================================================== navigation

bool TDataSet::IsEmpty() const { return m_state == dsInactive || (ViewCount() == 0 && m_state != dsInsert); }

int TDataSet::RecordCount() const
{
    checkActive();
    // Counts the view: rows hidden by the filter are left out, and the blank row of a pending
    // insert is included.
    return ViewCount();
}

// Counts from 1; 0 means closed or without a current record.
int TDataSet::RecNo() const { return m_state == dsInactive || m_cur < 0 ? 0 : m_cur + 1; }

void TDataSet::doScroll(int newIndex, bool bof, bool eof)
{
    // The scroll event goes out only when the position changes, but AfterScroll runs either way,
    // for instance when First is called on the first record.
    const bool moved = newIndex != m_cur;
    m_cur = newIndex;
    m_bof = bof;
    m_bofDeferred = false;
    m_eof = eof;
    if (moved)
        DataEvent(deDataSetScroll);
    DoAfterScroll();
}

void TDataSet::moveTo(int newIndex, bool bof, bool eof)
{
    DoBeforeScroll();
    doScroll(newIndex, bof, eof);
}

void TDataSet::DoBeforeScroll()
{
    // The hold count lets MoveBy make several inner moves and report them as one.
    if (m_scrollHolds == 0 && BeforeScroll)
        BeforeScroll(this);
}

void TDataSet::DoAfterScroll()
{
    if (m_scrollHolds == 0 && AfterScroll)
        AfterScroll(this);
}

TDataSet::ScrollEventsHeld::ScrollEventsHeld(TDataSet* dataSet) : m_dataSet(dataSet) { ++m_dataSet->m_scrollHolds; }

TDataSet::ScrollEventsHeld::~ScrollEventsHeld() { --m_dataSet->m_scrollHolds; }

// ====================================================================== rows not held

namespace {

// Marks a fetch in progress for its life: moves made by the subclass while it
// fetches stay inside the rows held.
class FetchScope {
public:
    explicit FetchScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    // Puts back the earlier value rather than false, so an inner scope does not end the outer
    // fetch.
    ~FetchScope() { m_flag = m_saved; }
    FetchScope(const FetchScope&) = delete;
    FetchScope& operator=(const FetchScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

}  // namespace

bool TDataSet::FetchRows(TFetchEdge edge)
{
    // By default the rows held are all there are. An override that returns true takes over the
    // positioning in First and Last, which then return at once.
    Q_UNUSED(edge);
    return false;
}

bool TDataSet::CanFetchMore() const { return m_state == dsBrowse && !m_fetching && CanFetchRows(); }

int TDataSet::FetchMore()
{
    if (!CanFetchMore())
        return 0;
    const int before = ViewCount();
    FetchScope scope(m_fetching);
    if (!FetchRows(TFetchEdge::More))
        return 0;
    // Counts rows added to the view, so fetched rows that the filter rejects are not included.
    return std::max(0, ViewCount() - before);
}

void TDataSet::AppendRecords(const TRecordSet& rows)
{
    checkActive();
    if (rows.rows.empty())
        return;
    // Taken before the rows change, because the rebuilt view may place the record elsewhere.
    const quint64 current = CurrentRecordId();
    TRecordSet& mine = MutableRecords();
    // The columns by name: the statement that read them may list them in another order.
    std::vector<int> from(size_t(mine.defs.size()), -1);
    // A column the new rows lack keeps -1 and is filled with null; extra columns in them are
    // ignored.
    for (int c = 0; c < mine.defs.size(); ++c)
        from[size_t(c)] = rows.columnIndex(mine.defs[c].Name);
    mine.rows.reserve(mine.rows.size() + rows.rows.size());
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        QVariantList values;
        values.reserve(mine.defs.size());
        for (int c : from)
            values << (c >= 0 ? rows.rows.value(r, c) : QVariant());
        mine.addRow(values);
    }
    invalidateCalc();
    // Without a filter the new rows simply follow the old ones, so the cursor position still means
    // the same record.
    if (m_useView || m_filtered) {
        rebuildView();
        const int at = current ? findRowById(current) : -1;
        if (at >= 0)
            m_cur = at;
    }
    m_eof = ViewCount() == 0;
}

// ====================================================================== moving

void TDataSet::First()
{
    checkActive();
    // A pending edit is settled first, since the move would otherwise leave it on a record that is
    // no longer current.
    EndEditBeforeMove();
    if (!m_fetching) {
        FetchScope scope(m_fetching);
        if (FetchRows(TFetchEdge::First))
            return;
    }
    const int n = ViewCount();
    // On an empty view the index is -1 and both edges are reported at once.
    moveTo(n ? 0 : -1, true, n == 0);
}

void TDataSet::Last()
{
    checkActive();
    EndEditBeforeMove();
    if (!m_fetching) {
        FetchScope scope(m_fetching);
        if (FetchRows(TFetchEdge::Last))
            return;
    }
    const int n = ViewCount();
    // With no rows n - 1 is -1, the mark for no record, so the empty case needs no separate index.
    moveTo(n - 1, n == 0, true);
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    if (m_state != dsBrowse)
        EndEditBeforeMove();
    if (distance == 0)
        return 0;
    // Asked only when the move itself reaches the edge: a dataset standing
    // at its end (begin) already knows there is nothing more.
    // A beginning the subclass left unknown is settled before a move back.
    const bool wasBof = distance < 0 ? Bof() : m_bof, wasEof = m_eof;
    const int n = ViewCount();
    // Added in 64 bits, as a large distance would overflow an int. With ten rows and the cursor at
    // 8, a distance of 5 wants 13 and so asks for more rows, unless the end was already reached.
    const qint64 wanted = qint64(m_cur) + distance;
    const bool pastEnd = distance > 0 && wanted >= n && !wasEof;
    const bool beforeStart = distance < 0 && wanted < 0 && !wasBof;
    if (m_fetching || n == 0 || !(pastEnd || beforeStart))
        return moveInsideRows(distance);
    // The move ends on the record the rows read bring: the scroll is told
    // once, after they are there, and not of the moves the subclass makes
    // while it reads them.
    DoBeforeScroll();
    int moved = 0;
    {
        ScrollEventsHeld held(this);
        // Goes to the edge of the rows held before fetching, so the subclass starts from there.
        // The result counts this move alone, not what the fetch adds.
        moved = moveInsideRows(distance);
        FetchScope scope(m_fetching);
        FetchRows(pastEnd ? TFetchEdge::Next : TFetchEdge::Prior);
    }
    DoAfterScroll();
    return moved;
}

// Stops at the first or last row and returns the distance really covered: from 8 of ten rows, +5
// lands on 9 with eof set and returns 1. Landing exactly on 9 with +1 does not set eof; that takes
// a step beyond the end.
int TDataSet::moveInsideRows(int distance)
{
    DoBeforeScroll();
    const int n = ViewCount();
    if (n == 0) {
        doScroll(-1, true, true);
        return 0;
    }
    const qint64 wanted = qint64(m_cur) + distance;
    int target;
    bool bof = false, eof = false;
    if (wanted >= n) {
        target = n - 1;
        eof = true;
    } else if (wanted < 0) {
        target = 0;
        bof = true;
    } else {
        target = int(wanted);
    }
    const int moved = target - m_cur;
    doScroll(target, bof, eof);
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    const int n = ViewCount();
    if (n == 0)
        return;
    // recNo counts from 1; values outside are clamped, and naming the current record sends no
    // scroll events.
    const int target = std::clamp(recNo, 1, n) - 1;
    if (target == m_cur)
        return;
    moveTo(target, false, false);
}

// ====================================================================== editing

void TDataSet::runOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError)
{
    // Repeats op until it succeeds or the handler gives up: daFail passes the original error on,
    // daAbort ends through Abort, and any other action runs op again. So op has to leave things
    // fit for a second try when it fails.
    for (;;) {
        try {
            op();
            return;
        } catch (EAbort&) {
            // A silent abort is not an error to ask about, so onError is not called for it.
            throw;
        } catch (Exception& e) {
            TDataAction action = daFail;
            if (onError)
                onError(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void TDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // With no record to edit, a new one is started instead.
    if (ViewCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    checkCanModify();
    PrepareModify();
    if (BeforeEdit)
        BeforeEdit(this);
    // Taken after BeforeEdit, whose handler may still refuse by throwing; up to here nothing has
    // changed and the dataset is still browsing.
    m_editRow = CurrentRowIndex();
    m_origBuf = m_data->rows.values(size_t(m_editRow));
    m_editBuf = m_origBuf;
    m_assigned.assign(size_t(m_nData), false);
    m_modified = false;
    if (m_hasCalc) {
        // Must come before setState(dsEdit): afterwards activeCalc would return m_editCalc itself
        // instead of the values of the current row.
        const QVariantList* cur = activeCalc();
        m_editCalc = cur ? *cur : QVariantList(m_nCalc);
    }
    setState(dsEdit);
    DataEvent(deRecordChange);
    if (AfterEdit)
        AfterEdit(this);
}

// Puts a blank row into the records and the view and points the cursor at it. The state is still
// dsBrowse on return; endInsertAppend completes the change.
void TDataSet::beginInsertAppend(bool append)
{
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    PrepareModify();
    if (BeforeInsert)
        BeforeInsert(this);
    DoBeforeScroll();
    const int cur = CurrentRowIndex();
    // Kept by id so that Cancel, or an error in OnNewRecord, can return to this record.
    m_beforeInsertId = cur >= 0 ? m_data->rows.id(size_t(cur)) : 0;
    const int n = ViewCount();
    const int viewPos = append || m_cur < 0 ? n : m_cur;
    TRecordSet& rs = MutableRecords();
    int row;
    // Turns the view position into a row number. With m_view {1, 3}, inserting at position 1 gives
    // row 3, and appending gives row 4, right after the last visible row. An empty view appends
    // after all the rows.
    if (viewPos < n)
        row = RowIndexAt(viewPos);
    else if (m_useView && n > 0)
        row = m_view.back() + 1;
    else
        row = int(rs.rows.size());
    const QVariantList blank(m_nData);
    rs.rows.insert(size_t(row), blank, TRecordSet::newId());
    if (m_useView) {
        // Rows from the insertion point on have moved up by one. In the example with row 3, {1, 3}
        // becomes {1, 4}, and the new entry then makes it {1, 3, 4}.
        for (int& v : m_view)
            if (v >= row)
                ++v;
        m_view.insert(m_view.begin() + viewPos, row);
    }
    invalidateCalc();
    m_cur = viewPos;
    m_editRow = row;
    m_editBuf = blank;
    m_origBuf = QVariantList(m_nData);
    m_assigned.assign(size_t(m_nData), false);
    m_bof = m_eof = false;
    m_bofDeferred = false;
    m_editCalc = QVariantList(m_nCalc);
}

void TDataSet::endInsertAppend()
{
    setState(dsInsert);
    try {
        // Runs in dsInsert so the handler can fill in starting values through the fields.
        if (OnNewRecord)
            OnNewRecord(this);
    } catch (...) {
        // If the handler fails, the blank row is taken out before the earlier record is looked up,
        // so the position found is valid in the final view.
        removeRowAtView(m_cur);
        m_editRow = -1;
        m_editBuf.clear();
        setState(dsBrowse);
        const int at = m_beforeInsertId ? findRowById(m_beforeInsertId) : -1;
        SetCursorIndex(at >= 0 ? at : m_cur);
        DataEvent(deDataSetChange);
        throw;
    }
    // Starting values do not count as input: an insert the user leaves untouched is cancelled by
    // CheckBrowseMode, not posted.
    m_modified = false;
    computeEditCalc();
    DataEvent(deDataSetChange);
    if (AfterInsert)
        AfterInsert(this);
    DoAfterScroll();
}

void TDataSet::Insert()
{
    beginInsertAppend(false);
    endInsertAppend();
}

void TDataSet::Append()
{
    beginInsertAppend(true);
    endInsertAppend();
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        DatabaseError(QString::fromLatin1(dbmsg::NotEditing));
    // Gives observers the chance to hand over input they still hold, before the buffers are judged
    // or stored.
    DataEvent(deUpdateRecord);
}

void TDataSet::CheckBrowseMode()
{
    checkActive();
    DataEvent(deCheckBrowseMode);
    switch (m_state) {
    case dsEdit:
    case dsInsert:
        // Has to precede the test of m_modified, since the input handed over now may be the only
        // change.
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::removeRowAtView(int viewIndex)
{
    // Does nothing outside the view. It leaves m_cur alone, so the callers set the cursor
    // afterwards.
    if (viewIndex < 0 || viewIndex >= ViewCount())
        return;
    TRecordSet& rs = MutableRecords();
    const int row = RowIndexAt(viewIndex);
    rs.rows.erase(size_t(row));
    if (m_useView) {
        m_view.erase(m_view.begin() + viewIndex);
        // Rows behind the erased one move down: with {1, 3, 4}, removing position 1 erases row 3,
        // and the remaining {1, 4} becomes {1, 3}.
        for (int& v : m_view)
            if (v > row)
                --v;
    }
    invalidateCalc();
}

void TDataSet::commitEdit()
{
    TRecordSet& rs = MutableRecords();
    const int row = m_editRow;
    rs.rows.setValues(size_t(row), m_editBuf);
    // The id is noted before RecordStored, which may change where the row stands; the record is
    // then found again by it.
    const quint64 id = rs.rows.id(size_t(row));
    m_editRow = -1;
    m_editBuf.clear();
    m_origBuf.clear();
    m_editCalc.clear();
    m_modified = false;
    // From here on reads have to come from the stored rows, as the edit buffer is already empty.
    m_state = dsBrowse;  // the data sources hear of it below
    invalidateCalc();
    RecordStored(row);
    // A record that no longer passes the filter leaves the records shown.
    const int at = findRowById(id);
    if (at >= 0 && m_useView && !passesFilter(RowIndexAt(at))) {
        m_view.erase(m_view.begin() + at);
        // The following record takes the place of the one that dropped out, or the last one does
        // when there is none behind it.
        SetCursorIndex(at);
    } else if (at >= 0) {
        m_cur = at;
    }
}

void TDataSet::Post()
{
    checkActive();
    UpdateRecord();
    // Only ends the key entry. The key buffer stays filled, whereas Cancel empties it.
    if (m_state == dsSetKey) {
        setState(dsBrowse);
        return;
    }
    DataEvent(deCheckBrowseMode);
    if (BeforePost)
        BeforePost(this);
    // Checked after BeforePost, so that handler can still supply missing values.
    checkRequiredFields();
    // Runs before the records are changed: if it fails for good, the edit stays open with its
    // buffers intact.
    runOperation([this] { InternalPost(); }, OnPostError);
    commitEdit();
    // commitEdit changed the state without telling anyone, so the observers are told here.
    DataEvent(deUpdateState);
    m_bof = m_eof = ViewCount() == 0;
    m_bofDeferred = false;
    DataEvent(deDataSetChange);
    if (AfterPost)
        AfterPost(this);
}

void TDataSet::Cancel()
{
    if (m_state == dsSetKey) {
        m_keyBuf.clear();
        setState(dsBrowse);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    if (BeforeCancel)
        BeforeCancel(this);
    const bool inserting = m_state == dsInsert;
    if (inserting) {
        // Only an insert has touched the records; a cancelled edit just drops its buffers, as the
        // stored row was never changed.
        removeRowAtView(m_cur);
        const int at = m_beforeInsertId ? findRowById(m_beforeInsertId) : -1;
        SetCursorIndex(at >= 0 ? at : m_cur);
    }
    m_editRow = -1;
    m_editBuf.clear();
    m_origBuf.clear();
    m_editCalc.clear();
    m_modified = false;
    m_bof = m_eof = ViewCount() == 0;
    m_bofDeferred = false;
    setState(dsBrowse);
    DataEvent(deDataSetChange);
    if (AfterCancel)
        AfterCancel(this);
}

void TDataSet::Delete()
{
    checkActive();
    // A record not yet posted has nothing to delete, so dropping the insert or the key entry is
    // enough.
    if (m_state == dsInsert || m_state == dsSetKey) {
        Cancel();
        return;
    }
    if (ViewCount() == 0)
        DatabaseError(QString::fromLatin1(dbmsg::DataSetEmpty));
    checkCanModify();
    PrepareModify();
    DataEvent(deCheckBrowseMode);
    if (BeforeDelete)
        BeforeDelete(this);
    DoBeforeScroll();
    // The subclass deletes first; if that fails, the row stays and the cursor does not move.
    // Deleting during an edit discards the buffers below.
    runOperation([this] { InternalDelete(); }, OnDeleteError);
    m_editRow = -1;
    m_editBuf.clear();
    m_origBuf.clear();
    m_modified = false;
    removeRowAtView(m_cur);
    // The next record slides into the freed position. After deleting the last of five, index 4 is
    // clamped to 3.
    SetCursorIndex(m_cur);
    m_bof = m_eof = ViewCount() == 0;
    m_bofDeferred = false;
    setState(dsBrowse);
    DataEvent(deDataSetChange);
    if (AfterDelete)
        AfterDelete(this);
    DoAfterScroll();
}

// If a value is refused or posting fails, the insert stays open and the caller has to post or
// cancel it.
void TDataSet::InsertRecord(const QVariantList& values)
{
    Insert();
    SetFields(values);
    Post();
}

void TDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    SetFields(values);
    Post();
}

void TDataSet::SetFields(const QVariantList& values)
{
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        DatabaseError(QString::fromLatin1(dbmsg::NotEditing));
    // Values go to the fields by position and surplus ones are ignored. An invalid QVariant skips
    // its field and keeps what is there; to clear a field, pass a valid null.
    for (int i = 0; i < values.size() && i < m_fields.size(); ++i) {
        if (!values[i].isValid())
            continue;
        m_fields[i]->SetAsVariant(values[i]);
    }
}

void TDataSet::ClearFields()
{
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        DatabaseError(QString::fromLatin1(dbmsg::NotEditing));
    DataEvent(deCheckBrowseMode);
    QVariantList& buf = m_state == dsSetKey ? m_keyBuf : m_editBuf;
    // Writes the buffer directly, so OnValidate and OnChange do not run; read-only fields keep
    // their values.
    for (TField* f : m_fields)
        if (f->FieldKind() == fkData && !f->ReadOnly() && f->slot() >= 0 && f->slot() < buf.size())
            buf[f->slot()] = QVariant();
    m_modified = true;
    computeEditCalc();
    DataEvent(deRecordChange);
}

void TDataSet::SetKey()
{
    checkActive();
    CheckBrowseMode();
    // Each key entry starts blank, with one place for every column.
    m_keyBuf = QVariantList(m_nData);
    setState(dsSetKey);
    DataEvent(deRecordChange);
}

bool TDataSet::GotoKey()
{
    checkActive();
    // Copied before the state change, whose event lets observers call back into the dataset.
    const QVariantList key = m_keyBuf;
    if (m_state == dsSetKey)
        setState(dsBrowse);
    const QList<TField*> fields = KeySearchFields();
    if (fields.isEmpty())
        return false;
    QVariantList values;
    // A key column that was not filled in is searched for as null. When nothing matches, the
    // cursor stays where it is.
    for (TField* f : fields)
        values << (f->slot() >= 0 && f->slot() < key.size() ? key[f->slot()] : QVariant());
    const int at = findRow(fields, values, 0, 0);
    if (at < 0)
        return false;
    moveTo(at, false, false);
    return true;
}

void TDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(this);
    // Taken before the re-read, while the current record and its key can still be read.
    const TBookmark bm = GetBookmark();
    InternalRefresh();
    m_calc.clear();
    invalidateCalc();
    rebuildView();
    SetCursorIndex(m_cur);
    if (!bm.isEmpty()) {
        // The same record when it is still there (by its key after a re-read).
        const int at = findRowById(qFromLittleEndian<quint64>(bm.constData()));
        if (at >= 0)
            m_cur = at;
        else if (BookmarkValid(bm))
            GotoBookmark(bm);
    }
    m_bof = m_cur <= 0;
    m_bofDeferred = false;
    m_eof = ViewCount() == 0;
    DataEvent(deDataSetChange);
    if (AfterRefresh)
        AfterRefresh(this);
}

// ====================================================================== search

QVariantList TDataSet::valuesOf(const QVariant& keyValues, int count) const
{
    // Fits the given values to the number of key fields: for three fields, {7, "A"} becomes 7, "A"
    // and a null, and a single value becomes the first of three. For one field an array gives its
    // first element.
    QVariantList values;
    if (count == 1) {
        if (VarIsArray(keyValues)) {
            const QVariantList l = keyValues.toList();
            values << (l.isEmpty() ? QVariant() : l.first());
        } else {
            values << keyValues;
        }
        return values;
    }
    values = keyValues.toList();
    if (!VarIsArray(keyValues))
        values = QVariantList{keyValues};
    while (values.size() < count)
        values << QVariant();
    return values;
}

// Scans the view from start and returns a view position or -1. Callers must not pass an empty
// field list, because without a condition the first row scanned would match.
int TDataSet::findRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options, int start) const
{
    QVariantList prepared;
    for (int i = 0; i < fields.size(); ++i) {
        bool ok = true;
        // Each value is prepared for its column's type once, not per row. One that cannot be
        // prepared ends the search, as no row could match it.
        prepared << dataimpl::PrepareSearchValue(fields[i]->DataType(), values.value(i), ok);
        if (!ok)
            return -1;
    }
    const bool partial = options & loPartialKey;
    const int n = ViewCount();
    for (int v = start; v < n; ++v) {
        bool all = true;
        for (int i = 0; i < fields.size() && all; ++i)
            all = dataimpl::MatchValue(fields[i]->DataType(), valueOfRow(v, fields[i]), prepared[i], partial);
        if (all)
            return v;
    }
    return -1;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    checkActive();
    // A pending edit is settled even if the search then finds nothing; the cursor moves only on a
    // match.
    CheckBrowseMode();
    const QList<TField*> fields = fieldsOf(keyFields);
    if (fields.isEmpty())
        return false;
    const int at = findRow(fields, valuesOf(keyValues, fields.size()), options, 0);
    if (at < 0)
        return false;
    moveTo(at, false, false);
    return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    checkActive();
    // Unlike Locate, this neither ends an edit nor moves the cursor, so a calculation can ask
    // another dataset without disturbing it.
    const QList<TField*> fields = fieldsOf(keyFields);
    const QList<TField*> results = fieldsOf(resultFields);
    if (fields.isEmpty())
        return Null();
    const int at = findRow(fields, valuesOf(keyValues, fields.size()), 0, 0);
    if (at < 0)
        return Null();
    QVariantList values;
    for (TField* f : results) {
        const QVariant v = valueOfRow(at, f);
        values << (isNullValue(v) ? Null() : v);
    }
    return values.size() == 1 ? values[0] : VarArrayOf(values);
}

// ====================================================================== bookmarks

int TDataSet::findRowById(quint64 id) const
{
    // Searches the view, so a record hidden by the filter counts as missing. The result is a view
    // position, not a row number.
    if (!m_data)
        return -1;
    const int n = ViewCount();
    for (int v = 0; v < n; ++v)
        if (m_data->rows.id(size_t(RowIndexAt(v))) == id)
            return v;
    return -1;
}

TBookmark TDataSet::GetBookmark() const { return m_state == dsInactive ? TBookmark() : BookmarkAt(m_cur); }

TBookmark TDataSet::BookmarkAt(int index) const
{
    if (m_state == dsInactive || index < 0 || index >= ViewCount())
        return TBookmark();
    const int row = RowIndexAt(index);
    // The first 8 bytes hold the record id in little-endian order. When there are key fields their
    // values follow, so the record can be found again after a re-read has given it another id.
    TBookmark bm(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(m_data->rows.id(size_t(row)), bm.data());
    const QList<TField*> keys = BookmarkKeyFields();
    if (!keys.isEmpty()) {
        QVariantList values;
        for (TField* k : keys)
            values << valueOfRow(index, k);
        QDataStream out(&bm, QIODevice::WriteOnly | QIODevice::Append);
        out << values;
    }
    return bm;
}

namespace {

bool keyPart(const TBookmark& bm, QVariantList& values)
{
    // A bookmark of 8 bytes carries the id alone; damaged key data shows in the stream status and
    // counts as no key.
    if (bm.size() <= 8)
        return false;
    QByteArray rest = bm.mid(8);
    QDataStream in(&rest, QIODevice::ReadOnly);
    in >> values;
    return in.status() == QDataStream::Ok;
}

}  // namespace

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    if (m_state == dsInactive || bookmark.size() < 8)
        return false;
    // Tries the id and then the key, but only among the rows in the view. GotoBookmark may still
    // reach a record refused here, because it also asks the subclass.
    if (findRowById(qFromLittleEndian<quint64>(bookmark.constData())) >= 0)
        return true;
    QVariantList values;
    const QList<TField*> keys = BookmarkKeyFields();
    return keyPart(bookmark, values) && !keys.isEmpty() && findRow(keys, values, 0, 0) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    checkActive();
    CheckBrowseMode();
    // Three attempts follow each other: the id, the key among the rows held, and finally the
    // subclass, which places the cursor itself when it returns true.
    int at = bookmark.size() >= 8 ? findRowById(qFromLittleEndian<quint64>(bookmark.constData())) : -1;
    if (at < 0) {
        QVariantList values;
        const QList<TField*> keys = BookmarkKeyFields();
        if (keyPart(bookmark, values) && !keys.isEmpty()) {
            at = findRow(keys, values, 0, 0);
            if (at < 0 && GotoKeyNotHeld(keys, values))
                return;
        }
    }
    if (at < 0)
        DatabaseError(QString::fromLatin1(dbmsg::RecordNotFound));
    moveTo(at, false, false);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    // An empty bookmark sorts before any other, and two empty ones are equal. Others must have at
    // least the 8 bytes of the id.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    const int x = findRowById(qFromLittleEndian<quint64>(a.constData()));
    const int y = findRowById(qFromLittleEndian<quint64>(b.constData()));
    // Compares places in the view. A record not found has -1 and so comes before those found, and
    // two missing ones compare as equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ====================================================================== filter

void TDataSet::SetFilter(const QString& filter)
{
    m_filter = filter;
    // The old expression belongs to the old text; the next row tested compiles the new one. An
    // error in the text therefore appears only when the filter is applied.
    m_compiledFilter.reset();
    if (m_state != dsInactive && m_filtered) {
        CheckBrowseMode();
        RefreshView();
        First();
    }
}

void TDataSet::SetFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    // The edit is finished under the old setting, before the view changes its meaning.
    if (m_state != dsInactive)
        CheckBrowseMode();
    m_filtered = filtered;
    if (m_state != dsInactive) {
        RefreshView();
        First();
    }
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler)
{
    m_onFilterRecord = std::move(handler);
    // With filtering off the handler is only stored; it takes effect when SetFiltered switches
    // filtering on.
    if (m_state != dsInactive && m_filtered) {
        CheckBrowseMode();
        RefreshView();
        First();
    }
}
