/*
 * Keeps a selection as a list of bookmarks in the order they were added and matches entries by
 * record id. The selecting methods act on the dataset's current record or walk its cursor, and the
 * bulk walks switch the controls back on even when an exception leaves them. A change that
 * completes ends in changed(), so OnChange sees the finished list. The dataset is held by a
 * QPointer that turns null when the dataset is destroyed, so the methods that need it test it
 * first.
 */
#include "platform/data/BookmarkList.h"

#include "platform/data/DataSet.h"

#include <QtEndian>

namespace {

// Two bookmarks name the same record when their record ids are the same.
bool sameRecord(const TBookmark& a, const TBookmark& b)
{
    // The id is the first 8 bytes, little-endian; bytes after them do not count. A shorter
    // bookmark, the empty one included, matches nothing, not even itself.
    return a.size() >= 8 && b.size() >= 8 && qFromLittleEndian<quint64>(a.constData()) == qFromLittleEndian<quint64>(b.constData());
}

}  // namespace

TBookmarkList::TBookmarkList(TDataSet* dataSet) : m_dataSet(dataSet) {}

TDataSet* TBookmarkList::DataSet() const { return m_dataSet.data(); }

void TBookmarkList::SetDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // The old bookmarks name records of the previous dataset, so they cannot be carried over.
    m_dataSet = dataSet;
    Clear();
}

const TBookmark& TBookmarkList::Items(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[index];
}

int TBookmarkList::IndexOf(const TBookmark& bookmark) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (sameRecord(m_items[i], bookmark))
            return i;
    return -1;
}

bool TBookmarkList::CurrentRowSelected() const
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return false;
    return IndexOf(m_dataSet->GetBookmark()) >= 0;
}

void TBookmarkList::SetCurrentRowSelected(bool selected)
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return;
    const TBookmark bm = m_dataSet->GetBookmark();
    const int at = IndexOf(bm);
    // Returning here avoids a needless OnChange and guarantees that at is a real index when
    // removeAt is reached.
    if (selected == (at >= 0))
        return;
    if (selected)
        m_items.append(bm);
    else
        m_items.removeAt(at);
    changed();
}

void TBookmarkList::Clear()
{
    if (m_items.isEmpty())
        return;
    m_items.clear();
    changed();
}

void TBookmarkList::Assign(const QList<TBookmark>& bookmarks)
{
    // Also covers a caller passing this list's own items, which the clear below would otherwise
    // empty before they are read.
    if (bookmarks == m_items)
        return;
    m_items.clear();
    for (const TBookmark& bm : bookmarks)
        if (!bm.isEmpty() && IndexOf(bm) < 0)
            m_items.append(bm);
    changed();
}

void TBookmarkList::SelectAll()
{
    m_items.clear();
    if (m_dataSet && m_dataSet->Active()) {
        const TBookmark here = m_dataSet->GetBookmark();
        m_dataSet->DisableControls();
        try {
            for (m_dataSet->First(); !m_dataSet->Eof(); m_dataSet->Next())
                m_items.append(m_dataSet->GetBookmark());
            if (!here.isEmpty())
                m_dataSet->GotoBookmark(here);
        } catch (...) {
            m_dataSet->EnableControls();
            throw;
        }
        m_dataSet->EnableControls();
    }
    changed();
}

void TBookmarkList::Delete()
{
    if (!m_dataSet)
        return;
    // The loop runs over a copy, so changes to m_items while records are being deleted cannot
    // disturb it.
    const QList<TBookmark> items = m_items;
    m_dataSet->DisableControls();
    try {
        for (const TBookmark& bm : items) {
            if (!m_dataSet->BookmarkValid(bm))
                continue;
            m_dataSet->GotoBookmark(bm);
            m_dataSet->Delete();
        }
    } catch (...) {
        m_dataSet->EnableControls();
        // Unselects the records already deleted and keeps the others selected before the error
        // goes on to the caller.
        Refresh();
        throw;
    }
    m_dataSet->EnableControls();
    m_items.clear();
    changed();
}

bool TBookmarkList::Refresh()
{
    const int before = m_items.size();
    if (m_dataSet)
        m_items.removeIf([this](const TBookmark& bm) { return !m_dataSet->BookmarkValid(bm); });
    else
        m_items.clear();
    const bool dropped = m_items.size() != before;
    if (dropped)
        changed();
    return dropped;
}

void TBookmarkList::changed()
{
    if (OnChange)
        OnChange();
}
