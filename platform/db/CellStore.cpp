#include "platform/db/CellStore.h"

#include <QStringView>
#include <algorithm>
#include <bit>
#include <cstring>

namespace db {

namespace {

// What a cell holds.
enum Tag : quint8 {
    kNull,      // cell: the metatype of a typed null (0: an invalid QVariant)
    kInt,       // cell: the int
    kLongLong,  // cell: the qint64
    kDouble,    // cell: the double's bits
    kBoolean,      // cell: 0 or 1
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

struct CellStore::Arena {
    static constexpr size_t kChunk = 256 * 1024;
    // Most results are a few rows (a look-up, a balance): their arena starts
    // small and doubles up to kChunk. A first chunk of kChunk made every such
    // result grow the heap and give it back on its way out.
    static constexpr size_t kFirstChunk = 1024;
    std::vector<std::unique_ptr<char[]>> chunks;
    char* cur = nullptr;
    size_t left = 0;
    size_t next = kFirstChunk;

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
            size_t size = next;
            while (size < n)
                size *= 2;
            next = std::min(kChunk, size * 2);
            chunks.emplace_back(new char[size]);
            cur = chunks.back().get();
            left = size;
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

// The arena of a store, made when its first text comes.
CellStore::Arena& arenaOf(std::shared_ptr<CellStore::Arena>& arena)
{
    if (!arena)
        arena = std::make_shared<CellStore::Arena>();
    return *arena;
}

}  // namespace

CellStore::CellStore() = default;
CellStore::CellStore(const CellStore& other) = default;
CellStore& CellStore::operator=(const CellStore& other) = default;
CellStore::CellStore(CellStore&&) noexcept = default;
CellStore& CellStore::operator=(CellStore&&) noexcept = default;
CellStore::~CellStore() = default;

void CellStore::clear()
{
    m_blocks.clear();
    m_boxes.clear();
    m_dateTimes.clear();
    m_slots = 0;
    m_putSlot = 0;
    m_putColumn = 0;
    // texts of the slots gone stay with the copies that may still read them
    m_arena.reset();
}

void CellStore::setColumns(int columns)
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

quint32 CellStore::newSlot()
{
    constexpr size_t kPerBlock = size_t(kBlockMask) + 1;
    if ((m_slots & kBlockMask) == 0) {
        m_blocks.emplace_back();
        // past the first block the store is a large one: the block's room
        // at once rather than grown (and copied) row by row
        if (m_blocks.size() > 1) {
            m_blocks.back().cells.resize(kPerBlock * size_t(m_columns));
            m_blocks.back().tags.resize(kPerBlock * size_t(m_columns));
        }
    }
    // a new slot's cells are zero: untyped nulls
    Block& b = m_blocks.back();
    const size_t end = (size_t(m_slots & kBlockMask) + 1) * size_t(m_columns);
    if (b.cells.size() < end) {
        b.cells.resize(end);
        b.tags.resize(end);
    }
    return quint32(m_slots++);
}

QVariant CellStore::value(quint32 slot, int column) const
{
    if (slot >= m_slots || column < 0 || column >= m_columns)
        return QVariant();
    const Block& b = m_blocks[slot >> kBlockShift];
    const size_t i = at(slot, column);
    const quint64 cell = b.cells[i];
    switch (b.tags[i]) {
    case kNull: return cell ? QVariant(QMetaType(int(cell))) : QVariant();
    case kInt: return QVariant(int(qint64(cell)));
    case kLongLong: return QVariant(qlonglong(cell));
    case kDouble: return QVariant(std::bit_cast<double>(cell));
    case kBoolean: return QVariant(cell != 0);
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

void CellStore::setBox(quint64& cell, quint8& tag, const QVariant& v)
{
    if (tag == kBox) {
        m_boxes[size_t(cell)] = v;
        return;
    }
    cell = m_boxes.size();
    tag = kBox;
    m_boxes.push_back(v);
}

void CellStore::encode(quint64& cell, quint8& tag, const QVariant& v)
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
    case QMetaType::Bool: cell = v.toBool() ? 1 : 0; tag = kBoolean; return;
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

void CellStore::set(quint32 slot, int column, const QVariant& v)
{
    if (slot >= m_slots || column < 0 || column >= m_columns)
        return;
    encode(cellOf(slot, column), tagOf(slot, column), v);
}

quint32 CellStore::startSlot()
{
    m_putSlot = newSlot();
    m_putColumn = 0;
    return m_putSlot;
}

void CellStore::putNull(int metaType)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = quint64(quint32(metaType));
    tagOf(m_putSlot, c) = kNull;
}

void CellStore::putInt(int v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = quint64(qint64(v));
    tagOf(m_putSlot, c) = kInt;
}

void CellStore::putLongLong(qint64 v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = quint64(v);
    tagOf(m_putSlot, c) = kLongLong;
}

void CellStore::putDouble(double v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    cellOf(m_putSlot, c) = std::bit_cast<quint64>(v);
    tagOf(m_putSlot, c) = kDouble;
}

void CellStore::putUtf8(const char* text, qsizetype length)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    if (length > kMaxEntry) {
        encode(cellOf(m_putSlot, c), tagOf(m_putSlot, c), QString::fromUtf8(text, length));
        return;
    }
    cellOf(m_putSlot, c) = isAscii(text, length) ? arenaOf(m_arena).add(kLatin1, text, size_t(length), size_t(length))
                                                 : arenaOf(m_arena).addText(QString::fromUtf8(text, length));
    tagOf(m_putSlot, c) = kText;
}

void CellStore::put(const QVariant& v)
{
    if (m_putColumn >= m_columns)
        return;
    const int c = m_putColumn++;
    encode(cellOf(m_putSlot, c), tagOf(m_putSlot, c), v);
}

}  // namespace db
