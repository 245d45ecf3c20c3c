#pragma once
// The in-memory dataset (the class library's client dataset): rows created
// by the program or copied from another dataset, the whole dataset interface,
// plus ordering by index fields (ascending or descending, texts as the
// databases order them), unique indexes ("Key violation") and a multiple
// selection of records.
#include "platform/data/BookmarkList.h"
#include "platform/data/DataSet.h"

#include <QStringList>

enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8 };
using TIndexOptions = int;

struct TIndexDef {
    QString Name;
    QString Fields;      // ";"-list
    TIndexOptions Options = 0;
    QString DescFields;  // ";"-list of the fields ordered the other way
};

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject* owner = nullptr);
    ~TClientDataSet() override;

    // Makes an empty dataset from FieldDefs (or the persistent fields) and opens it.
    void CreateDataSet();
    // Removes every record.
    void EmptyDataSet();
    // Takes the columns and records the source shows (the source's rows are
    // shared until one of the two changes them); opens this dataset on them.
    void CopyFromDataSet(TDataSet* source);

    // Ordering: a ";"-list of fields, ascending; or an index by name.
    const QString& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& fields);
    const QString& IndexName() const { return m_indexName; }
    void SetIndexName(const QString& name);
    void AddIndex(const QString& name, const QString& fields, TIndexOptions options = 0,
                  const QString& descFields = QString());
    void DeleteIndex(const QString& name);
    const QList<TIndexDef>& IndexDefs() const { return m_indexDefs; }
    // The ";"-list of fields of the order in force.
    QString IndexFields() const;

    // The multiple selection.
    TBookmarkList& SelectedRows() { return m_selected; }

protected:
    void InternalOpen() override;
    void InternalPost() override;
    QList<TField*> KeySearchFields() const override;
    void RecordStored(int row) override;

private:
    struct SortKey {
        int column;
        TFieldType type;
        bool descending;
    };
    QList<SortKey> sortKeys() const;
    // The sort keys' values of a row, and their order.
    static QVariantList keyValues(const TRecordSet& rs, size_t row, const QList<SortKey>& keys);
    static bool before(const QVariantList& a, const QVariantList& b, const QList<SortKey>& keys);
    void sortRows();
    bool uniqueIndex() const;
    QString m_indexFieldNames;
    QString m_indexName;
    QList<TIndexDef> m_indexDefs;
    TBookmarkList m_selected;
    TRecordSetPtr m_pending;
};
