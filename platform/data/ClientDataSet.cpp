/*
 * Builds in-memory recordsets and keeps their rows physically sorted by the index in force.
 * CreateDataSet and CopyFromDataSet leave a recordset in m_pending, Open takes it over through
 * InternalOpen, and sortRows then orders it. Once open, RecordStored moves just the stored row to
 * its place instead of sorting again. Both ways use sortKeys, keyValues and before, so they agree
 * on the order. The order comes either from a field list or from a named index, and setting one
 * clears the other.
 */
#include "platform/data/ClientDataSet.h"

#include "platform/data/ValueCompare.h"

#include <algorithm>

TClientDataSet::TClientDataSet(QObject* owner) : TDataSet(owner), m_selected(this) {}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::InternalOpen()
{
    // A prepared recordset is used for one opening only; an opening without one goes straight to
    // the base class.
    if (m_pending) {
        SetRecordset(std::move(m_pending));
        m_pending.reset();
    }
    TDataSet::InternalOpen();
}

void TClientDataSet::CreateDataSet()
{
    if (Active())
        Close();
    auto rs = std::make_shared<TRecordSet>();
    rs->defs = FieldDefs();
    if (rs->defs.isEmpty()) {
        // Without field definitions the columns come from the existing fields. Calculated and
        // lookup fields are left out, as they have no stored column.
        for (TField* f : FieldList())
            if (f->FieldKind() == fkData)
                rs->defs.append(TFieldDef{f->FieldName(), f->DataType(), f->Size(), 0, 0, f->Required, false, {}});
    }
    m_pending = rs;
    Open();
    // Sorting has to follow Open, because sortKeys gives no keys while the dataset is closed.
    sortRows();
}

void TClientDataSet::EmptyDataSet()
{
    if (!Active())
        DatabaseError(QString::fromLatin1(dbmsg::DataSetClosed));
    // The edit under way is dropped before the row it belongs to disappears.
    Cancel();
    MutableRecords().rows.clear();
    m_selected.Clear();
    RefreshView();
    First();
}

void TClientDataSet::CopyFromDataSet(TDataSet* source)
{
    if (!source || !source->Active())
        DatabaseError(QString::fromLatin1(dbmsg::DataSetClosed));
    if (Active())
        Close();
    auto rows = source->Recordset();
    if (source->Filtered()) {
        // Only the records the source shows.
        auto copy = std::make_shared<TRecordSet>();
        copy->defs = rows->defs;
        source->DisableControls();
        const TBookmark here = source->GetBookmark();
        for (source->First(); !source->Eof(); source->Next()) {
            QVariantList values;
            // One value is added for each column, in the order of the definitions. A column for
            // which the source has no field gets an empty value, so that the values after it stay
            // in their own columns.
            for (const TFieldDef& d : rows->defs)
                values << (source->FindField(d.Name) ? source->FindField(d.Name)->AsVariant() : QVariant());
            copy->addRow(values);
        }
        if (!here.isEmpty())
            source->GotoBookmark(here);
        source->EnableControls();
        rows = copy;
    }
    MutableFieldDefs() = rows->defs;
    m_pending = rows;
    Open();
    sortRows();
}

QString TClientDataSet::IndexFields() const
{
    if (!m_indexName.isEmpty()) {
        for (const TIndexDef& d : m_indexDefs)
            if (d.Name.compare(m_indexName, Qt::CaseInsensitive) == 0)
                return d.Fields;
    }
    return m_indexFieldNames;
}

void TClientDataSet::SetIndexFieldNames(const QString& fields)
{
    m_indexFieldNames = fields;
    m_indexName.clear();
    sortRows();
}

void TClientDataSet::SetIndexName(const QString& name)
{
    // The name is checked before anything is changed, so an unknown one leaves the present order
    // in force. An empty name is accepted and ends the ordering; the rows then stay where they
    // are.
    if (!name.isEmpty()) {
        bool known = false;
        for (const TIndexDef& d : m_indexDefs)
            known = known || d.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!known)
            DatabaseError(QStringLiteral("Index '%1' not found").arg(name), this);
    }
    m_indexName = name;
    m_indexFieldNames.clear();
    sortRows();
}

void TClientDataSet::AddIndex(const QString& name, const QString& fields, TIndexOptions options, const QString& descFields)
{
    // Replaces an index of the same name, compared without case. If that index was in force,
    // DeleteIndex clears m_indexName, and the new one orders nothing until SetIndexName chooses
    // it.
    DeleteIndex(name);
    m_indexDefs.append(TIndexDef{name, fields, options, descFields});
}

void TClientDataSet::DeleteIndex(const QString& name)
{
    m_indexDefs.removeIf([&](const TIndexDef& d) { return d.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (m_indexName.compare(name, Qt::CaseInsensitive) == 0) {
        m_indexName.clear();
        sortRows();
    }
}

QList<TClientDataSet::SortKey> TClientDataSet::sortKeys() const
{
    QList<SortKey> keys;
    const QString fields = IndexFields();
    if (fields.isEmpty() || !Active())
        return keys;
    bool allDesc = false;
    QStringList desc;
    for (const TIndexDef& d : m_indexDefs) {
        if (!m_indexName.isEmpty() && d.Name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
            allDesc = d.Options & ixDescending;
            desc = d.DescFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
    }
    for (const QString& name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TField* f = FieldByName(name.trimmed());
        // The keys are read from the stored rows by column, which only data fields have.
        if (f->FieldKind() != fkData)
            DatabaseError(QStringLiteral("Field '%1' cannot be used in an index").arg(f->FieldName()), this);
        // DescFields turns a field's direction around instead of setting it. With fields "A;B",
        // ixDescending and DescFields "B", A sorts descending and B ascending.
        bool d = allDesc;
        for (const QString& x : desc)
            if (x.trimmed().compare(f->FieldName(), Qt::CaseInsensitive) == 0)
                d = !d;
        keys << SortKey{f->slot(), f->DataType(), d};
    }
    return keys;
}

bool TClientDataSet::uniqueIndex() const
{
    if (m_indexName.isEmpty())
        return false;
    for (const TIndexDef& d : m_indexDefs)
        if (d.Name.compare(m_indexName, Qt::CaseInsensitive) == 0)
            return d.Options & (ixUnique | ixPrimary);
    return false;
}

QVariantList TClientDataSet::keyValues(const TRecordSet& rs, size_t row, const QList<SortKey>& keys)
{
    QVariantList values;
    values.reserve(keys.size());
    for (const SortKey& k : keys)
        values << rs.rows.value(row, k.column);
    return values;
}

bool TClientDataSet::before(const QVariantList& a, const QVariantList& b, const QList<SortKey>& keys)
{
    // The first key that differs decides. Rows with equal keys give false both ways round, as the
    // strict ordering std::stable_sort needs.
    for (int i = 0; i < keys.size(); ++i) {
        int c = dataimpl::CompareValues(keys[i].type, a[i], b[i]);
        if (keys[i].descending)
            c = -c;
        if (c != 0)
            return c < 0;
    }
    return false;
}

void TClientDataSet::sortRows()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const QList<SortKey> keys = sortKeys();
    if (keys.isEmpty())
        return;
    // The current record is remembered by id because its row number changes in the sort.
    const quint64 current = CurrentRecordId();
    TRecordSet& rs = MutableRecords();
    // the keys read once per row, not per comparison
    const size_t n = rs.rows.size();
    std::vector<QVariantList> values(n);
    std::vector<size_t> order(n);
    for (size_t r = 0; r < n; ++r) {
        values[r] = keyValues(rs, r, keys);
        order[r] = r;
    }
    // Sorts row numbers, not rows: keys C, A, B give the order 1, 2, 0. Rows with equal keys keep
    // their earlier sequence.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return before(values[a], values[b], keys); });
    rs.rows.reorder(order);
    RowsReordered(current);
}

QList<TField*> TClientDataSet::KeySearchFields() const
{
    QList<TField*> fields;
    for (const QString& name : IndexFields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields << FieldByName(name.trimmed());
    // With no index fields in force the base class chooses the search fields.
    return fields.isEmpty() ? TDataSet::KeySearchFields() : fields;
}

void TClientDataSet::InternalPost()
{
    if (!uniqueIndex())
        return;
    const QList<SortKey> keys = sortKeys();
    const QVariantList& values = EditValues();
    const int self = CurrentRowIndex();
    const auto& rows = Recordset()->rows;
    for (int r = 0; r < int(rows.size()); ++r) {
        // The record's own stored row is skipped, or an edit that leaves the key alone would
        // collide with itself.
        if (r == self)
            continue;
        // A violation needs every key field to be equal; one differing field is enough to let the
        // row pass.
        bool same = true;
        for (const SortKey& k : keys)
            same = same && dataimpl::CompareValues(k.type, rows.value(size_t(r), k.column), values.value(k.column)) == 0;
        if (same)
            DatabaseError(QString::fromLatin1(dbmsg::KeyViolation));
    }
}

void TClientDataSet::RecordStored(int row)
{
    const QList<SortKey> keys = sortKeys();
    if (keys.isEmpty())
        return;
    // The stored record moves to its place in the order.
    TRecordSet& rs = MutableRecords();
    const QVariantList stored = keyValues(rs, size_t(row), keys);
    // the first row (the stored one left out) that sorts after it
    size_t lo = 0, hi = rs.rows.size() - 1;
    // Binary search over the other rows, which are still in order. Take keys 10, 20, 30, 40 where
    // row 1 becomes 35: lo and hi start at 0 and 3, the comparison with 30 sets lo to 2, the one
    // with 40 sets hi to 2, and the row goes to index 2.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        // Turns a position among the other rows into a real row number by stepping over the stored
        // row. With row 1, position 0 is row 0 and position 1 is row 2.
        const size_t at = mid < size_t(row) ? mid : mid + 1;
        // On equal keys the search goes on to the right, so the stored record lands after the
        // records that share its key.
        if (before(stored, keyValues(rs, at, keys), keys))
            hi = mid;
        else
            lo = mid + 1;
    }
    rs.rows.move(size_t(row), lo);
    RefreshView();
}
