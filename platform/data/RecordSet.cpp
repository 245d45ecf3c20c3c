#include "platform/data/RecordSet.h"

#include <QDateTime>
#include <QStringView>
#include <atomic>
#include <bit>
#include <cstring>

namespace {

// What a cell holds.
enum Tag : quint8 {
    kNull,      // cell: the metatype of a typed null (0: an invalid QVariant)
    kInt,       // cell: the int
    kLongLong,  // cell: the qint64
    kDouble,    // cell: the double's bits
    kBool,      // cell: 0 or 1
    kText,      // cell: the arena entry of a (non-null) QString
    kBytes,     // cell: the arena entry of a (non-null) QByteArray
    kBox,       // cell: the index of the QVariant among the boxed values
    kDateTime,  // cell: the index of the QDateTime among the date-times
};


// An arena entry: a 32-bit header (length << 2 | kind) and the data, 4-aligned.
enum EntryKind : quint32 { kLatin1 = 0, kUtf16 = 1, kRaw = 2 };
constexpr qsizetype kMaxEntry = (qsizetype(1) << 30) - 1;

quint32 headerOf(const char* entry)
{
    quint32 h;
    std::memcpy(&h, entry, sizeof h);
    return h;
}

const char* entryOf(quint64 cell) { return reinterpret_cast<const char*>(static_cast<quintptr>(cell)); }

bool isAscii(const char* text, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

}  // namespace

struct TRecordRows::Arena {
    static constexpr size_t kChunk = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks;
    char* cur = nullptr;
    size_t left = 0;

    // Room for an entry of `bytes` of data after its header.
    char* alloc(size_t bytes)
    {
        const size_t n = (bytes + sizeof(quint32) + 3) & ~size_t(3);
        if (n > kChunk / 4) {
            // a large entry gets a chunk of its own; the current one goes on
            chunks.emplace_back(new char[n]);
            return chunks.back().get();
        }
        if (n > left) {
            chunks.emplace_back(new char[kChunk]);
            cur = chunks.back().get();
            left = kChunk;
        }
        char* p = cur;
        cur += n;
        left -= n;
        return p;
    }

    quint64 add(EntryKind kind, const void* data, size_t units, size_t bytes)
    {
        char* p = alloc(bytes);
        const quint32 h = quint32(units << 2) | kind;
        std::memcpy(p, &h, sizeof h);
        if (bytes)
            std::memcpy(p + sizeof h, data, bytes);
        return static_cast<quint64>(reinterpret_cast<quintptr>(p));
    }

    quint64 addText(QStringView s)
    {
        if (QtPrivate::isLatin1(s)) {
            char* p = alloc(size_t(s.size()));
            const quint32 h = quint32(s.size() << 2) | kLatin1;
            std::memcpy(p, &h, sizeof h);
            char* out = p + sizeof h;
            for (qsizetype i = 0; i < s.size(); ++i)
                out[i] = char(s[i].unicode());
            return static_cast<quint64>(reinterpret_cast<quintptr>(p));
        }
        return add(kUtf16, s.data(), size_t(s.size()), size_t(s.size()) * sizeof(QChar));
    }
};

namespace {

// The text of an entry, compared without building a QString.
bool sameText(quint64 cell, QStringView s)
{
    const char* e = entryOf(cell);
    const quint32 h = headerOf(e);
    const qsizetype n = qsizetype(h >> 2);
    if (n != s.size())
        return false;
    if ((h & 3) == kLatin1)
        return QLatin1StringView(e + sizeof h, n) == s;
    return std::memcmp(e + sizeof h, s.data(), size_t(n) * sizeof(QChar)) == 0;
}

}  // namespace

// ====================================================================== TRecordRows

namespace {

// The arena of a record set, made when its first text comes.
TRecordRows::Arena& arenaOf(std::shared_ptr<TRecordRows::Arena>& arena)
{
    if (!arena)
        arena = std::make_shared<TRecordRows::Arena>();
    return *arena;
}

}  // namespace

TRecordRows::TRecordRows() = default;
TRecordRows::TRecordRows(const TRecordRows& other) = default;
TRecordRows& TRecordRows::operator=(const TRecordRows& other) = default;
TRecordRows::~TRecordRows() = default;

void TRecordRows::clear()
{
    m_rows.clear();
    m_blocks.clear();
    m_boxes.clear();
    m_dateTimes.clear();
    m_slots = 0;
    // texts of the rows gone stay with the copies that may still read them
    m_arena.reset();
}

void TRecordRows::reserve(size_t rows) { m_rows.reserve(rows); }

void TRecordRows::setColumns(int columns)
{
    if (columns == m_columns)
        return;
    const int keep = std::min(columns, m_columns);
    constexpr size_t kPerBlock = size_t(kBlockMask) + 1;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        Block& b = m_blocks[i];
        const size_t held = std::min(kPerBlock, m_slots - i * kPerBlock);
        Block n;
        n.cells.resize(held * size_t(columns));
        n.tags.resize(held * size_t(columns));
        for (size_t s = 0; s < held; ++s)
            for (int c = 0; c < keep; ++c) {
                n.cells[s * size_t(columns) + size_t(c)] = b.cells[s * size_t(m_columns) + size_t(c)];
                n.tags[s * size_t(columns) + size_t(c)] = b.tags[s * size_t(m_columns) + size_t(c)];
            }
        b = std::move(n);
    }
    m_columns = columns;
}

quint32 TRecordRows::newSlot()
{
    if ((m_slots & kBlockMask) == 0)
        m_blocks.emplace_back();
    // a new slot's cells are zero: untyped nulls
    Block& b = m_blocks.back();
    b.cells.resize(b.cells.size() + size_t(m_columns));
    b.tags.resize(b.tags.size() + size_t(m_columns));
    return quint32(m_slots++);
}

QVariant TRecordRows::value(size_t row, int column) const
{
    if (row >= m_rows.size() || column < 0 || column >= m_columns)
        return QVariant();
    const quint32 slot = m_rows[row].slot;
    const Block& b = m_blocks[slot >> kBlockShift];
    const size_t at = size_t(slot & kBlockMask) * size_t(m_columns) + size_t(column);
    const quint64 cell = b.cells[at];
    switch (b.tags[at]) {
    case kNull: return cell ? QVariant(QMetaType(int(cell))) : QVariant();
    case kInt: return QVariant(int(qint64(cell)));
    case kLongLong: return QVariant(qlonglong(cell));
    case kDouble: return QVariant(std::bit_cast<double>(cell));
    case kBool: return QVariant(cell != 0);
    case kText: {
        const char* e = entryOf(cell);
        const quint32 h = headerOf(e);
        const qsizetype n = qsizetype(h >> 2);
        if ((h & 3) == kLatin1)
            return QString::fromLatin1(e + sizeof h, n);
        return QString(reinterpret_cast<const QChar*>(e + sizeof h), n);
    }
    case kBytes: {
        const char* e = entryOf(cell);
        return QByteArray(e + sizeof(quint32), qsizetype(headerOf(e) >> 2));
    }
    case kBox: return m_boxes[size_t(cell)];
    case kDateTime: return QVariant(m_dateTimes[size_t(cell)]);
    default: return QVariant();
    }
}

QVariantList TRecordRows::values(size_t row) const
{
    QVariantList out;
    out.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        out.append(value(row, c));
    return out;
}

void TRecordRows::setBox(quint64& cell, quint8& tag, const QVariant& v)
{
    if (tag == kBox) {
        m_boxes[size_t(cell)] = v;
        return;
    }
    cell = m_boxes.size();
    tag = kBox;
    m_boxes.push_back(v);
}

void TRecordRows::encode(quint64& cell, quint8& tag, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        // a boxed value's place is kept for the value that may come back
        if (tag == kBox && v.isValid()) {
            m_boxes[size_t(cell)] = v;
            return;
        }
        cell = v.isValid() ? quint64(v.typeId()) : 0;
        tag = kNull;
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int: cell = quint64(qint64(v.toInt())); tag = kInt; return;
    case QMetaType::LongLong: cell = quint64(v.toLongLong()); tag = kLongLong; return;
    case QMetaType::Double: cell = std::bit_cast<quint64>(v.toDouble()); tag = kDouble; return;
    case QMetaType::Bool: cell = v.toBool() ? 1 : 0; tag = kBool; return;
    case QMetaType::QString: {
        const QString* s = static_cast<const QString*>(v.constData());
        if (s->isNull() || s->size() > kMaxEntry)
            break;
        if (tag == kText && sameText(cell, *s))
            return;
        cell = arenaOf(m_arena).addText(*s);
        tag = kText;
        return;
    }
    case QMetaType::QDateTime: {
        // kept as made: one made again from its parts would cost a look-up
        // of the zone's offset on every read
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        if (tag == kDateTime) {
            m_dateTimes[size_t(cell)] = dt;
            return;
        }
        cell = m_dateTimes.size();
        tag = kDateTime;
        m_dateTimes.push_back(dt);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray* b = static_cast<const QByteArray*>(v.constData());
        if (b->isNull() || b->size() > kMaxEntry)
            break;
        cell = arenaOf(m_arena).add(kRaw, b->constData(), size_t(b->size()), size_t(b->size()));
        tag = kBytes;
        return;
    }
    default: break;
    }
    setBox(cell, tag, v);
}

void TRecordRows::setValues(size_t row, const QVariantList& values)
{
    const quint32 slot = m_rows[row].slot;
    for (int c = 0; c < m_columns; ++c)
        encode(cellOf(slot, c), tagOf(slot, c), c < values.size() ? values[c] : QVariant());
}

size_t TRecordRows::insert(size_t at, const QVariantList& values, quint64 id)
{
    at = std::min(at, m_rows.size());
    const quint32 slot = newSlot();
    m_rows.insert(m_rows.begin() + qptrdiff(at), Handle{id, slot});
    setValues(at, values);
    return at;
}

void TRecordRows::erase(size_t row) { m_rows.erase(m_rows.begin() + qptrdiff(row)); }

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
    const Handle h = m_rows[from];
    m_rows.erase(m_rows.begin() + qptrdiff(from));
    m_rows.insert(m_rows.begin() + qptrdiff(std::min(to, m_rows.size())), h);
}

void TRecordRows::startRow(quint64 id)
{
    m_putSlot = newSlot();
    m_putColumn = 0;
    m_rows.push_back(Handle{id, m_putSlot});
}

void TRecordRows::putNull(int metaType)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = quint64(quint32(metaType));
    tagOf(m_putSlot, c) = kNull;
}

void TRecordRows::putInt(int v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = quint64(qint64(v));
    tagOf(m_putSlot, c) = kInt;
}

void TRecordRows::putLongLong(qint64 v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = quint64(v);
    tagOf(m_putSlot, c) = kLongLong;
}

void TRecordRows::putDouble(double v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = std::bit_cast<quint64>(v);
    tagOf(m_putSlot, c) = kDouble;
}

void TRecordRows::putUtf8(const char* text, qsizetype length)
{
    if (m_putColumn >= m_columns)
        return;
    if (length > kMaxEntry || !isAscii(text, length)) {
        put(QString::fromUtf8(text, length));
        return;
    }
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = arenaOf(m_arena).add(kLatin1, text, size_t(length), size_t(length));
    tagOf(m_putSlot, c) = kText;
}

void TRecordRows::put(const QVariant& v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    encode(cellOf(m_putSlot, c), tagOf(m_putSlot, c), v);
}

// ====================================================================== TRecordSet

quint64 TRecordSet::newId()
{
    static std::atomic<quint64> next{1};
    return next++;
}

size_t TRecordSet::addRow(const QVariantList& values)
{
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
