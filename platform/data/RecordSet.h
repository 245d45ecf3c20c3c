#pragma once
// The rows a dataset holds, kept compactly: a query of a million rows must
// not cost a QVariant and a list per value. Every value is a cell of 8 bytes
// and a tag byte (integers, doubles and booleans in the cell itself, texts
// and binaries as a pointer into an arena of the record set, date-times as
// the index of a QDateTime of 8 bytes kept as it was made, other values
// boxed as QVariant); a row is a handle (its id and the
// slot of its cells), so inserting, deleting and sorting move 16 bytes a row.
// A value becomes a QVariant only when it is read.
//
// The arena only grows: a text replaced by an edit stays in it until the
// record set goes. Copies of a record set share the arena (each appends to
// it; nothing written there ever moves or changes).
#include "platform/data/Fields.h"

#include <QDateTime>
#include <QVariant>
#include <memory>
#include <vector>

class TRecordRows {
public:
    TRecordRows();
    TRecordRows(const TRecordRows& other);
    TRecordRows& operator=(const TRecordRows& other);
    TRecordRows(TRecordRows&&) noexcept = default;
    TRecordRows& operator=(TRecordRows&&) noexcept = default;
    ~TRecordRows();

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
    void startRow(quint64 id);
    void putNull(int metaType);
    void putInt(int v);
    void putLongLong(qint64 v);
    void putDouble(double v);
    void putUtf8(const char* text, qsizetype length);
    void put(const QVariant& v);

    int columns() const { return m_columns; }
    // Sets the number of columns of every row (values past it are dropped,
    // new ones are Null).
    void setColumns(int columns);

    struct Arena;

private:
    struct Handle {
        quint64 id;
        quint32 slot;
    };
    void encode(quint64& cell, quint8& tag, const QVariant& v);
    void setBox(quint64& cell, quint8& tag, const QVariant& v);
    quint32 newSlot();
    // The cells of kBlockMask + 1 slots a block: a growing record set never
    // copies the cells it holds (nor holds them twice while it grows).
    static constexpr unsigned kBlockShift = 11;
    static constexpr quint32 kBlockMask = (quint32(1) << kBlockShift) - 1;
    struct Block {
        std::vector<quint64> cells;
        std::vector<quint8> tags;
    };
    quint64& cellOf(quint32 slot, int column)
    {
        return m_blocks[slot >> kBlockShift].cells[size_t(slot & kBlockMask) * size_t(m_columns) + size_t(column)];
    }
    quint8& tagOf(quint32 slot, int column)
    {
        return m_blocks[slot >> kBlockShift].tags[size_t(slot & kBlockMask) * size_t(m_columns) + size_t(column)];
    }

    int m_columns = 0;
    size_t m_slots = 0;
    std::vector<Handle> m_rows;
    std::vector<Block> m_blocks;
    std::vector<QVariant> m_boxes;
    std::vector<QDateTime> m_dateTimes;  // 8 bytes each, against a QVariant's 32
    std::shared_ptr<Arena> m_arena;
    // Where the next put of an appended row goes.
    quint32 m_putSlot = 0;
    int m_putColumn = 0;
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
