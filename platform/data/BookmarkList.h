#pragma once
// The records chosen in a multiple selection, kept as bookmarks of their
// dataset (the selection of a grid with multiple selection, and of the
// in-memory datasets of the search windows).
#include "platform/data/DB.h"

#include <QList>
#include <QPointer>
#include <functional>

class TDataSet;

class TBookmarkList {
public:
    explicit TBookmarkList(TDataSet* dataSet = nullptr);
    void SetDataSet(TDataSet* dataSet);
    TDataSet* DataSet() const;

    int Count() const { return m_items.size(); }
    const TBookmark& Items(int index) const;
    // Whether the dataset's current record is selected, and selecting it.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    void Clear();
    // Selects exactly these records.
    void Assign(const QList<TBookmark>& bookmarks);
    // Every record the dataset shows.
    void SelectAll();
    int IndexOf(const TBookmark& bookmark) const;
    // Deletes every selected record from the dataset, then clears the list.
    void Delete();
    // Drops the bookmarks whose records are gone; true when any was dropped.
    bool Refresh();

    std::function<void()> OnChange;

private:
    void changed();
    QPointer<TDataSet> m_dataSet;
    QList<TBookmark> m_items;
};
