/*
 * Fills and changes a result's rows, and turns them back into lists. Every change first obtains a
 * store of its own through mine(), while reset() simply starts a new one for the value-by-value
 * filling.
 */
#include "platform/db/Rows.h"

namespace db {

QVariantList Rows::Row::toList() const
{
    QVariantList out;
    const qsizetype n = size();
    out.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
        out.append(value(c));
    return out;
}

Rows::Rows(std::initializer_list<QVariantList> rows)
{
    for (const QVariantList& r : rows)
        append(r);
}

Rows::Rows(const QList<QVariantList>& rows)
{
    for (const QVariantList& r : rows)
        append(r);
}

QList<QVariantList> Rows::toList() const
{
    QList<QVariantList> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i).toList());
    return out;
}

CellStore& Rows::mine()
{
    // A Row view also holds a reference, so even one kept view makes the next change copy the
    // store.
    if (!m_d)
        m_d = std::make_shared<Data>();
    else if (m_d.use_count() > 1)
        m_d = std::make_shared<Data>(*m_d);
    return m_d->cells;
}

void Rows::append(const QVariantList& row)
{
    CellStore& cells = mine();
    if (row.size() > cells.columns())
        cells.setColumns(int(row.size()));
    const quint32 slot = cells.newSlot();
    for (qsizetype c = 0; c < row.size(); ++c)
        cells.set(slot, int(c), row[c]);
}

void Rows::setValue(qsizetype row, qsizetype column, const QVariant& v)
{
    // A row out of range is ignored, but a column beyond the last widens all rows: column 5 makes
    // six.
    if (row < 0 || row >= size() || column < 0)
        return;
    CellStore& cells = mine();
    if (column >= cells.columns())
        cells.setColumns(int(column) + 1);
    cells.set(quint32(row), int(column), v);
}

void Rows::reset(int columns)
{
    // Copies and views keep the old store. startRow and the put calls write to m_d directly, so
    // they rely on this fresh, unshared one.
    m_d = std::make_shared<Data>();
    m_d->cells.setColumns(columns);
}

}  // namespace db
