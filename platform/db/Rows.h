#pragma once
// The rows of a result, kept compactly (CellStore: a cell of 8 bytes and a
// tag byte a value, texts in an arena) instead of a QVariant a value and a
// list a row. Reading answers what a QList<QVariantList> answered: a row is a
// light view whose values are the QVariants the backend gave (type, value,
// null-ness, time spec), and converts to a QVariantList where a list is
// wanted. Copies share the rows until one of them changes (as a QList does).
//
// Every row has the same number of values: a row appended with fewer has
// Nulls after them, one with more widens every row.
#include "platform/db/CellStore.h"

#include <QList>
#include <QVariant>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace db {

class Rows {
    struct Data {
        CellStore cells;
    };

public:
    // One row. It keeps the rows it was read from alive, so it stays valid
    // however long it is kept; a change to the rows after it was taken is not
    // seen through it.
    class Row {
    public:
        qsizetype size() const { return m_d ? m_d->cells.columns() : 0; }
        qsizetype count() const { return size(); }
        bool isEmpty() const { return size() == 0; }
        // Out of range: an invalid QVariant. Const, so that an assignment to
        // a value (which would change nothing) does not compile.
        const QVariant value(qsizetype column) const
        {
            return m_d ? m_d->cells.value(m_row, int(column)) : QVariant();
        }
        const QVariant value(qsizetype column, const QVariant& fallback) const
        {
            return column >= 0 && column < size() ? value(column) : fallback;
        }
        const QVariant operator[](qsizetype column) const { return value(column); }
        const QVariant at(qsizetype column) const { return value(column); }
        const QVariant first() const { return value(0); }
        const QVariant last() const { return value(size() - 1); }
        const QVariant constFirst() const { return first(); }
        const QVariant constLast() const { return last(); }
        QVariantList toList() const;
        operator QVariantList() const { return toList(); }
        friend bool operator==(const Row& a, const QVariantList& b) { return a.toList() == b; }
        friend bool operator==(const Row& a, const Row& b) { return a.toList() == b.toList(); }

    private:
        friend class Rows;
        Row(std::shared_ptr<const Data> d, quint32 row) : m_d(std::move(d)), m_row(row) {}
        std::shared_ptr<const Data> m_d;
        quint32 m_row = 0;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Row;
        const_iterator() = default;
        Row operator*() const { return (*m_rows)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator t = *this;
            ++m_i;
            return t;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        friend class Rows;
        const_iterator(const Rows* rows, qsizetype i) : m_rows(rows), m_i(i) {}
        const Rows* m_rows = nullptr;
        qsizetype m_i = 0;
    };
    using iterator = const_iterator;
    using value_type = Row;

    Rows() = default;
    Rows(std::initializer_list<QVariantList> rows);
    Rows(const QList<QVariantList>& rows);  // NOLINT: stands where a list of rows stood

    qsizetype size() const { return m_d ? qsizetype(m_d->cells.slotCount()) : 0; }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }
    int columns() const { return m_d ? m_d->cells.columns() : 0; }

    // Out of range: a row of no values.
    Row operator[](qsizetype i) const { return at(i); }
    Row at(qsizetype i) const
    {
        return i >= 0 && i < size() ? Row(m_d, quint32(i)) : Row(nullptr, 0);
    }
    Row first() const { return at(0); }
    Row last() const { return at(size() - 1); }
    Row constFirst() const { return first(); }
    Row constLast() const { return last(); }
    Row front() const { return first(); }
    Row back() const { return last(); }
    // A row's values as a list; an empty list out of range (as QList::value).
    QVariantList value(qsizetype i) const { return at(i).toList(); }
    QVariant value(qsizetype row, qsizetype column) const
    {
        return m_d && row >= 0 && row < size() ? m_d->cells.value(quint32(row), int(column)) : QVariant();
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    QList<QVariantList> toList() const;

    void append(const QVariantList& row);
    Rows& operator<<(const QVariantList& row)
    {
        append(row);
        return *this;
    }
    void setValue(qsizetype row, qsizetype column, const QVariant& v);
    void clear() { m_d.reset(); }

    // Filling value by value (what a fetch hands over): reset with the
    // number of columns, then startRow and one put per column.
    void reset(int columns);
    void startRow() { m_d->cells.startSlot(); }
    void putNull(int metaType) { m_d->cells.putNull(metaType); }
    void putInt(int v) { m_d->cells.putInt(v); }
    void putLongLong(qint64 v) { m_d->cells.putLongLong(v); }
    void putDouble(double v) { m_d->cells.putDouble(v); }
    void putUtf8(const char* text, qsizetype length) { m_d->cells.putUtf8(text, length); }
    void put(const QVariant& v) { m_d->cells.put(v); }

    friend bool operator==(const Rows& a, const Rows& b) { return a.toList() == b.toList(); }
    friend bool operator==(const Rows& a, const QList<QVariantList>& b) { return a.toList() == b; }

private:
    // The rows, alone (copied first when shared).
    CellStore& mine();
    std::shared_ptr<Data> m_d;
};

}  // namespace db
