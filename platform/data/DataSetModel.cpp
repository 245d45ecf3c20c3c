/*
 * Turns a data source's dataset into a flat Qt table model. A private link receives the source's
 * events and answers them with a model reset, a repaint of the current row or a current-row
 * signal, while edits from the view travel the other way through setData into the field. m_rows is
 * the row count last announced to the view: it changes only inside a reset or an announced
 * insertion, so it can briefly differ from the dataset's RecordCount. An Exception raised while
 * editing, fetching or sorting is caught, stored as the last error and emitted.
 */
#include "platform/data/DataSetModel.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

#include <QScopedValueRollback>

// The model owns this link, so the plain back pointer stays valid for the link's life. The
// handlers run inside the data source's notification.
class TDataSetModel::Link : public TDataLink {
public:
    explicit Link(TDataSetModel* m) : m_model(m) {}

protected:
    void ActiveChanged() override { m_model->reset(); }
    void DataSetChanged() override { m_model->reset(); }
    void LayoutChanged() override { m_model->reset(); }
    // Overridden because the base version falls back to DataSetChanged, which here would reset the
    // whole model on a mere cursor move.
    void DataSetScrolled(int) override { m_model->scrolled(); }
    void RecordChanged(TField* field) override { m_model->recordChanged(field); }
    // Entering or leaving edit state repaints the whole current row, since a null field stands for
    // the record.
    void EditingChanged() override { m_model->recordChanged(nullptr); }

private:
    TDataSetModel* m_model;
};

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent), m_link(std::make_unique<Link>(this)) {}

// Defaulted here, where Link is a complete type, as the unique_ptr needs to delete it.
TDataSetModel::~TDataSetModel() = default;

TDataSource* TDataSetModel::DataSource() const { return m_link->DataSource(); }

void TDataSetModel::SetDataSource(TDataSource* source)
{
    // The link calls ActiveChanged only when its active flag flips. Going from one active source
    // to another is silent, so the reset below is needed.
    m_link->SetDataSource(source);
    reset();
}

// A closed dataset or a disabled source leaves the link inactive and reads as no dataset, which
// empties the model.
TDataSet* TDataSetModel::DataSet() const { return m_link->Active() ? m_link->DataSet() : nullptr; }

void TDataSetModel::SetColumns(const QStringList& fieldNames)
{
    m_columnNames = fieldNames;
    // Titles are keyed by column position, so they would land on the wrong fields once the list
    // changes.
    m_titles.clear();
    reset();
}

void TDataSetModel::rebuildColumns()
{
    m_fields.clear();
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    if (m_columnNames.isEmpty()) {
        for (TField* f : ds->FieldList())
            if (f->Visible())
                m_fields << f;
    } else {
        // A lookup that returns null still takes a column, which keeps positions in step with
        // m_columnNames; FieldAt then returns null and the cells stay empty.
        for (const QString& n : m_columnNames)
            m_fields << ds->FindField(n);
    }
}

void TDataSetModel::reset()
{
    beginResetModel();
    // Columns and row count are replaced between the begin and end calls, so views never see a new
    // count with old fields.
    rebuildColumns();
    TDataSet* ds = DataSet();
    m_rows = ds ? ds->RecordCount() : 0;
    {
        // No rows are added while the reset is being announced: a listener
        // told later would see rows inserted into a reset still in flight.
        FetchHold hold(this);
        endResetModel();
    }
    // Sent after the reset has ended, so a listener can already use the new rows.
    scrolled();
}

void TDataSetModel::scrolled()
{
    const int row = CurrentRow();
    // Compared with the last row sent, so repeated events on the same record emit nothing.
    if (row != m_lastCurrent) {
        m_lastCurrent = row;
        emit currentRowChanged(row);
    }
}

void TDataSetModel::recordChanged(TField* field)
{
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    // A different count means records came or went; the position is not known here, so only a
    // reset keeps the view in step.
    if (ds->RecordCount() != m_rows) {
        reset();
        return;
    }
    const int row = CurrentRow();
    if (row < 0 || row >= m_rows || m_fields.isEmpty())
        return;
    // The whole row is repainted unless the test below narrows it. With five data columns and
    // AutoCalcFields on, a change in column 2 repaints 2 to 2; if column 4 is not a data field, it
    // repaints 0 to 4.
    int first = 0, last = int(m_fields.size()) - 1;
    if (field) {
        const int c = ColumnOf(field);
        // A change of one data field can change calculated ones: the whole row then.
        if (c >= 0 && field->FieldKind() == fkData && ds->AutoCalcFields) {
            bool calc = false;
            for (const auto& f : m_fields)
                calc = calc || (f && f->FieldKind() != fkData);
            if (!calc)
                first = last = c;
        }
    }
    emit dataChanged(index(row, first), index(row, last));
    scrolled();
}

TField* TDataSetModel::FieldAt(int column) const
{
    // The stored pointers are QPointers, so a field destroyed since the last rebuild comes back as
    // null.
    return column >= 0 && column < m_fields.size() ? m_fields[column].data() : nullptr;
}

int TDataSetModel::ColumnOf(const TField* field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == field)
            return i;
    return -1;
}

int TDataSetModel::CurrentRow() const
{
    TDataSet* ds = DataSet();
    // RecNo counts from 1 and model rows from 0: record 1 is row 0, and a RecNo of 0 gives -1.
    return ds && ds->RecNo() > 0 ? ds->RecNo() - 1 : -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    TDataSet* ds = DataSet();
    TField* f = index.isValid() ? FieldAt(index.column()) : nullptr;
    if (!ds || !f || index.row() >= m_rows)
        return QVariant();
    const int row = index.row();
    // m_rows may be out of date while a change of the dataset is still being reported, so the live
    // count is checked too before reading.
    if (row >= ds->RecordCount())
        return QVariant();
    // The record being edited shows a value its post filled in as the user
    // left it.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && row + 1 == ds->RecNo() && ds->HoldsPostFill(f))
        return QString();
    try {
        switch (role) {
        case Qt::DisplayRole:
            return ds->DisplayTextAt(row, f);
        case Qt::EditRole: {
            // Text() reads the active record, so the scope makes this row active until the text
            // has been taken, without moving the cursor.
            TDataSet::ActiveRecordScope scope(ds, row);
            return f->Text();
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(f->Alignment() | Qt::AlignVCenter);
        case FieldRole:
            return QVariant::fromValue(quintptr(f));
        case SelectedRole: {
            // A selection set from outside wins over the client dataset's own. With neither, the
            // invalid QVariant tells "no selection kept" apart from "not selected".
            TBookmarkList* sel = m_selection;
            if (!sel)
                if (auto* cds = qobject_cast<TClientDataSet*>(ds))
                    sel = &cds->SelectedRows();
            return sel ? QVariant(sel->IndexOf(ds->BookmarkAt(row)) >= 0) : QVariant();
        }
        default:
            return QVariant();
        }
    } catch (const Exception&) {
        // A display rule that fails (a calculated field's handler) shows nothing.
        return QVariant();
    }
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = DataSet();
    TField* f = index.isValid() ? FieldAt(index.column()) : nullptr;
    if (role != Qt::EditRole || !ds || !f || !f->CanModify() || index.row() >= ds->RecordCount())
        return false;
    // Cleared only here, so an error from fetching or sorting stays readable until the next edit.
    m_lastError.clear();
    try {
        // The row must be current before the comparison and SetText below, which work on the
        // dataset's current record.
        if (ds->RecNo() != index.row() + 1)
            ds->SetRecNo(index.row() + 1);
        if (ds->State() == dsBrowse) {
            // A cell left as it was is no change: it starts no edit, so a
            // rule that keeps a column from being edited (a stored row's
            // key) has nothing to refuse.
            if (value.toString() == f->Text())
                return true;
            if (DataSource())
                DataSource()->Edit();
            // Still browsing means the edit was not started, for example because AutoEdit is off;
            // SetText must not run then.
            if (ds->State() == dsBrowse)
                return false;
        }
        f->SetText(value.toString());
    } catch (const Exception& e) {
        m_lastError = e.Message;
        emit errorOccurred(e.Message);
        return false;
    }
    return true;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        TField* f = FieldAt(section);
        // Without a field there is no header, even if a title was set for that position.
        if (!f)
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_titles.contains(section) ? m_titles.value(section) : f->DisplayLabel();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(f->Alignment() | Qt::AlignVCenter);
        return QVariant();
    }
    if (role == Qt::DisplayRole && section >= 0 && section < m_rows)
        return section + 1;
    return QVariant();
}

bool TDataSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // An empty title removes the override, so the field's own label shows again.
    if (value.toString().isEmpty())
        m_titles.remove(section);
    else
        m_titles[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    TField* f = FieldAt(index.column());
    if (f && f->CanModify())
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    const TDataSet* ds = DataSet();
    return !parent.isValid() && !m_fetching && m_fetchHolds == 0 && ds && ds->CanFetchMore();
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    TDataSet* ds = DataSet();
    if (parent.isValid() || m_fetching || m_fetchHolds > 0 || !ds)
        return;
    // The dataset adds the rows without events; they are announced here. A
    // view that asks again while they are announced gets nothing.
    QScopedValueRollback<bool> guard(m_fetching, true);
    int added = 0;
    try {
        added = ds->FetchMore();
    } catch (const Exception& e) {
        m_lastError = e.Message;
        emit errorOccurred(e.Message);
        return;
    }
    const int total = ds->RecordCount();
    // Rows are appended only if the count grew by exactly what was fetched: 50 rows plus 50 added
    // must make 100, announced as rows 50 to 99. Any other total that differs from m_rows resets
    // the model; an equal one needs nothing.
    if (added <= 0 || total != m_rows + added) {
        if (total != m_rows)
            reset();
        return;
    }
    beginInsertRows(QModelIndex(), m_rows, total - 1);
    m_rows = total;
    endInsertRows();
}

void TDataSetModel::sort(int column, Qt::SortOrder order)
{
    auto* cds = qobject_cast<TClientDataSet*>(DataSet());
    TField* f = FieldAt(column);
    // A column of -1 finds no field and leaves the order as it is. Fields that are not fkData are
    // not sorted.
    if (!cds || !f || f->FieldKind() != fkData)
        return;
    try {
        if (order == Qt::AscendingOrder) {
            cds->SetIndexFieldNames(f->FieldName());
        } else {
            // Field names alone give the ascending order; descending goes through a named index
            // carrying ixDescending.
            cds->AddIndex(QStringLiteral("GridOrder"), f->FieldName(), ixDescending);
            cds->SetIndexName(QStringLiteral("GridOrder"));
        }
    } catch (const Exception& e) {
        m_lastError = e.Message;
        emit errorOccurred(e.Message);
    }
}
