#pragma once
// Cached translations of one context (dialect, database, date order).
//
// The keyed table and the program's searches build a new text for every key
// they look for (key values are literals), so a cache by text alone misses
// almost always. Statements are cached by their shape instead: the text with
// its literals taken out. The shape is translated once, with placeholders
// where the literals were; each statement of that shape gets the translation
// with its own literals put back.
//
// Not every literal may leave the shape: some translation rules depend on a
// literal's value (a text that reads as a date becomes the stored form next
// to a date-time column, an empty text compared with a number or a date, a
// LIKE pattern with [...], a CONVERT style). Literals of the first three
// kinds stay in the shape; for the rest, a translation that consumed or
// changed a placeholder (the placeholder is gone, or no longer the whole of
// a quoted literal, or it ended up in a name) marks the shape as one to
// translate by full text. A shape that fails to translate does the same, so
// the full text gives the error the statement deserves.
//
// Both maps evict their least recently used entry past their capacity.
#include "platform/db/SqlTranslator.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <list>
#include <memory>
#include <utility>

namespace db {

// A map that forgets its least recently used entry when full.
template <class V>
class LruMap {
public:
    explicit LruMap(qsizetype capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}
    // the index points into the list: no copies
    LruMap(const LruMap&) = delete;
    LruMap& operator=(const LruMap&) = delete;

    // The value of key, made the most recently used; nullptr when absent.
    const V* find(const QString& key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, *it);
        return &(*it)->second;
    }
    void insert(const QString& key, V value)
    {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            (*it)->second = std::move(value);
            m_order.splice(m_order.begin(), m_order, *it);
            return;
        }
        if (m_index.size() >= m_capacity) {
            m_index.remove(m_order.back().first);
            m_order.pop_back();
        }
        m_order.emplace_front(key, std::move(value));
        m_index.insert(key, m_order.begin());
    }
    void clear()
    {
        m_index.clear();
        m_order.clear();
    }
    qsizetype size() const { return m_index.size(); }

private:
    using Entry = std::pair<QString, V>;
    qsizetype m_capacity;
    std::list<Entry> m_order;  // most recently used first
    QHash<QString, typename std::list<Entry>::iterator> m_index;
};

struct ShapePlan;

class TranslationCache {
public:
    static constexpr qsizetype kDefaultCapacity = 20000;
    explicit TranslationCache(qsizetype capacity = kDefaultCapacity) : m_byText(capacity), m_byShape(capacity) {}

    // The translation of tsql in ctx, from the cache or translated (and kept
    // when it may be: statements that change the schema or the database are
    // not). translated tells whether the translator ran. Throws what
    // TranslateSql throws.
    std::shared_ptr<const Translation> get(const QString& tsql, const TranslateContext& ctx, bool* translated = nullptr);

    void clear()
    {
        m_byText.clear();
        m_byShape.clear();
    }
    qsizetype size() const { return m_byText.size() + m_byShape.size(); }

private:
    std::shared_ptr<const Translation> byFullText(const QString& tsql, const TranslateContext& ctx, bool* translated);

    LruMap<std::shared_ptr<const Translation>> m_byText;
    struct ShapeEntry {
        // null: a shape whose translation depends on its literals' values
        std::shared_ptr<const Translation> tmpl;
        std::shared_ptr<const ShapePlan> plan;  // where its literals go back
    };
    LruMap<ShapeEntry> m_byShape;
};

}  // namespace db
