/*
 * Stores rows as an ordered list of handles over cells that stay where they are. Only the handles
 * move when rows are inserted, sorted or moved; a row's slot stays the same. TRecordSet pairs
 * these rows with the field definitions that set their width.
 */
#include "platform/data/RecordSet.h"

#include <algorithm>
#include <atomic>

// ====================================================================== TRecordRows

void TRecordRows::clear()
{
    m_rows.clear();
    m_cells.clear();
}

void TRecordRows::reserve(size_t rows) { m_rows.reserve(rows); }

void TRecordRows::setColumns(int columns) { m_cells.setColumns(columns); }

QVariant TRecordRows::value(size_t row, int column) const
{
    // A row past the end reads as Null. The other methods index directly and need a valid row.
    if (row >= m_rows.size())
        return QVariant();
    return m_cells.value(m_rows[row].slot, column);
}

QVariantList TRecordRows::values(size_t row) const
{
    QVariantList out;
    const int n = m_cells.columns();
    out.reserve(n);
    for (int c = 0; c < n; ++c)
        out.append(value(row, c));
    return out;
}

void TRecordRows::setValues(size_t row, const QVariantList& values)
{
    const quint32 slot = m_rows[row].slot;
    // Surplus values are ignored.
    for (int c = 0; c < m_cells.columns(); ++c)
        m_cells.set(slot, c, c < values.size() ? values[c] : QVariant());
}

size_t TRecordRows::insert(size_t at, const QVariantList& values, quint64 id)
{
    // A position past the end appends. The handle must be in place before setValues, which finds
    // the slot through it.
    at = std::min(at, m_rows.size());
    const quint32 slot = m_cells.newSlot();
    m_rows.insert(m_rows.begin() + qptrdiff(at), Handle{id, slot});
    setValues(at, values);
    return at;
}

void TRecordRows::erase(size_t row) { m_rows.erase(m_rows.begin() + qptrdiff(row)); }

// The order must name each row once: a row left out is lost, and one named twice would share its
// slot.
void TRecordRows::reorder(const std::vector<size_t>& order)
{
    std::vector<Handle> rows;
    rows.reserve(order.size());
    for (size_t i : order)
        rows.push_back(m_rows[i]);
    m_rows = std::move(rows);
}

void TRecordRows::move(size_t from, size_t to)
{
    // With rows A B C D, move(0, 2) gives B C A D.
    const Handle h = m_rows[from];
    m_rows.erase(m_rows.begin() + qptrdiff(from));
    m_rows.insert(m_rows.begin() + qptrdiff(std::min(to, m_rows.size())), h);
}

// ====================================================================== TRecordSet

quint64 TRecordSet::newId()
{
    static std::atomic<quint64> next{1};
    return next++;
}

size_t TRecordSet::addRow(const QVariantList& values)
{
    // Must precede the insert, which writes only as many cells as there are columns.
    rows.setColumns(int(defs.size()));
    return rows.insert(rows.size(), values, newId());
}

int TRecordSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
