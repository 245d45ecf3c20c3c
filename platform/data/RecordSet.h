#pragma once
// The rows a dataset holds, kept compactly: a query of a million rows must
// not cost a QVariant and a list per value. The values are cells of the
// database layer's compact store (db::CellStore: 8 bytes and a tag byte a
// value, texts in an arena shared by copies); a row is a handle (its id and
// the slot of its cells), so inserting, deleting and sorting move 16 bytes a
// row. A value becomes a QVariant only when it is read.
#include "platform/data/Fields.h"
#include "platform/db/CellStore.h"

#include <QDateTime>
#include <QVariant>
#include <memory>
#include <vector>

class TRecordRows {
public:
    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    void clear();
    void reserve(size_t rows);

    // The record's id (unique in the process; bookmarks name it).
    quint64 id(size_t row) const { return m_rows[row].id; }
    QVariant value(size_t row, int column) const;
    QVariantList values(size_t row) const;
    // Replaces the values of a row (missing ones are Null).
    void setValues(size_t row, const QVariantList& values);
    // A new row at `at` with the values given; its index.
    size_t insert(size_t at, const QVariantList& values, quint64 id);
    void erase(size_t row);
    // Puts the rows in the order given (order[i]: the row that goes to i).
    void reorder(const std::vector<size_t>& order);
    // Moves one row from `from` to `to` (the index it has afterwards).
    void move(size_t from, size_t to);

    // Appends rows value by value (what a fetch hands over): startRow, then
    // one put per column.
    void startRow(quint64 id) { m_rows.push_back(Handle{id, m_cells.startSlot()}); }
    void putNull(int metaType) { m_cells.putNull(metaType); }
    void putInt(int v) { m_cells.putInt(v); }
    void putLongLong(qint64 v) { m_cells.putLongLong(v); }
    void putDouble(double v) { m_cells.putDouble(v); }
    void putUtf8(const char* text, qsizetype length) { m_cells.putUtf8(text, length); }
    void put(const QVariant& v) { m_cells.put(v); }

    int columns() const { return m_cells.columns(); }
    // Sets the number of columns of every row (values past it are dropped,
    // new ones are Null).
    void setColumns(int columns);

private:
    struct Handle {
        quint64 id;
        quint32 slot;
    };
    std::vector<Handle> m_rows;
    db::CellStore m_cells;
};

class TRecordSet {
public:
    TFieldDefs defs;
    TRecordRows rows;

    // Appends a row (values in column order; missing ones are Null); its index.
    size_t addRow(const QVariantList& values);
    int columnIndex(const QString& name) const;  // case-insensitive; -1 when absent
    static quint64 newId();
};
using TRecordSetPtr = std::shared_ptr<TRecordSet>;
