#pragma once
// A Qt item model over the records a data source's dataset holds, for grids:
// one row per record shown (the dataset's own order and filter), one column
// per field (the dataset's visible fields, or the fields named). Cells show
// the field's display text (DisplayFormat, EditMask, OnGetText) and are
// edited through the field's edit text (EditFormat, OnSetText), which puts
// the dataset in edit state on that record as a data-aware grid does. Rows
// are read in place, without moving the dataset's cursor. A dataset that holds
// only part of its result (a keyed table) gives the following rows when the
// view asks for more (canFetchMore/fetchMore), so a grid reaches every row.
#include <QAbstractTableModel>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <memory>

class TBookmarkList;
class TDataSource;
class TDataSet;
class TField;

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Data roles besides Qt's: the TField* of a column (as quintptr) and
    // whether the record is in the dataset's multiple selection (when the
    // dataset keeps one).
    enum Roles { FieldRole = Qt::UserRole + 1, SelectedRole };

    explicit TDataSetModel(QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The fields shown by name; empty: the dataset's visible fields.
    void SetColumns(const QStringList& fieldNames);
    const QStringList& Columns() const { return m_columnNames; }
    TField* FieldAt(int column) const;
    int ColumnOf(const TField* field) const;
    // The row of the dataset's current record; -1 when none.
    int CurrentRow() const;
    // The multiple selection the SelectedRole answers from (an in-memory
    // dataset's own when none is set).
    void SetSelectedRows(TBookmarkList* selection) { m_selection = selection; }
    // Holds back the view's requests for more rows for its life: a grid that
    // follows the dataset's cursor holds them, so that the dataset's own moves
    // read its blocks as they would without a grid.
    class FetchHold {
    public:
        explicit FetchHold(TDataSetModel* model) : m_model(model) { ++m_model->m_fetchHolds; }
        ~FetchHold() { --m_model->m_fetchHolds; }
        FetchHold(const FetchHold&) = delete;
        FetchHold& operator=(const FetchHold&) = delete;

    private:
        TDataSetModel* m_model;
    };
    // The text of the last error an edit raised (the view shows it).
    const QString& LastError() const { return m_lastError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column title of its own (a grid column's caption) in place of the field's label.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // In-memory datasets are ordered by the column; others keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void currentRowChanged(int row);
    void errorOccurred(const QString& message);

private:
    class Link;
    friend class Link;
    void reset();
    void recordChanged(TField* field);
    void scrolled();
    void rebuildColumns();
    std::unique_ptr<Link> m_link;
    QStringList m_columnNames;
    QList<QPointer<TField>> m_fields;
    int m_rows = 0;
    bool m_fetching = false;
    int m_fetchHolds = 0;
    int m_lastCurrent = -1;
    QString m_lastError;
    TBookmarkList* m_selection = nullptr;
    QMap<int, QString> m_titles;
};
