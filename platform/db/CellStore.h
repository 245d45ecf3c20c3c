#pragma once
// Values kept compactly, for results and record sets of a million rows that
// must not cost a QVariant and a list per value. Every value is a cell of 8
// bytes and a tag byte (integers, doubles and booleans in the cell itself,
// texts and binaries as a pointer into an arena, date-times as the index of a
// QDateTime of 8 bytes kept as it was made, other values boxed as QVariant).
// The cells are addressed by slot (a row's place in the store) and column,
// in blocks of 2,048 slots, so a growing store never copies the cells it
// holds. A value becomes a QVariant only when it is read.
//
// The arena only grows: a text replaced by a later value stays in it until
// the store goes. Copies share the arena (each appends to it; nothing written
// there ever moves or changes).
#include <QDateTime>
#include <QVariant>
#include <memory>
#include <vector>

namespace db {

class CellStore {
public:
    CellStore();
    CellStore(const CellStore& other);
    CellStore& operator=(const CellStore& other);
    CellStore(CellStore&&) noexcept;
    CellStore& operator=(CellStore&&) noexcept;
    ~CellStore();

    int columns() const { return m_columns; }
    // Sets the number of columns of every slot (values past it are dropped,
    // new ones are Null).
    void setColumns(int columns);
    size_t slotCount() const { return m_slots; }
    // Drops every slot (the columns stay).
    void clear();

    // A new slot at the end, every value an untyped Null.
    quint32 newSlot();
    QVariant value(quint32 slot, int column) const;
    void set(quint32 slot, int column, const QVariant& v);

    // Fills a new slot value by value (what a fetch hands over): startSlot,
    // then one put per column; puts past the last column are dropped.
    quint32 startSlot();
    void putNull(int metaType);
    void putInt(int v);
    void putLongLong(qint64 v);
    void putDouble(double v);
    void putUtf8(const char* text, qsizetype length);
    void put(const QVariant& v);

    struct Arena;

private:
    void encode(quint64& cell, quint8& tag, const QVariant& v);
    void setBox(quint64& cell, quint8& tag, const QVariant& v);
    static constexpr unsigned kBlockShift = 11;
    static constexpr quint32 kBlockMask = (quint32(1) << kBlockShift) - 1;
    struct Block {
        std::vector<quint64> cells;
        std::vector<quint8> tags;
    };
    size_t at(quint32 slot, int column) const { return size_t(slot & kBlockMask) * size_t(m_columns) + size_t(column); }
    quint64& cellOf(quint32 slot, int column) { return m_blocks[slot >> kBlockShift].cells[at(slot, column)]; }
    quint8& tagOf(quint32 slot, int column) { return m_blocks[slot >> kBlockShift].tags[at(slot, column)]; }

    int m_columns = 0;
    size_t m_slots = 0;
    std::vector<Block> m_blocks;
    std::vector<QVariant> m_boxes;
    std::vector<QDateTime> m_dateTimes;  // 8 bytes each, against a QVariant's 32
    std::shared_ptr<Arena> m_arena;
    // Where the next put goes.
    quint32 m_putSlot = 0;
    int m_putColumn = 0;
};

}  // namespace db
