#pragma once
// The dataset of the class library: a cursor over records with the states
// inactive, browse, edit, insert and set-key; navigation, editing, fields,
// Locate and Lookup, bookmarks, filters, calculated and lookup fields,
// DisableControls/EnableControls and the events the program hooks.
//
// Records live in a TRecordSet (column descriptions and rows of values kept
// compactly, RecordSet.h) shared copy-on-write, so a dataset can hand its rows to another in O(1)
// (Recordset / ReplaceRecords). Subclasses decide where the rows come from:
//   - InternalOpen fills the rows when the dataset opens (SetRecordset);
//   - ReplaceRecords swaps the rows of an open dataset (a block read, a
//     range, a filter applied by the server) without closing it, keeping its
//     fields and their properties;
//   - InternalPost / InternalDelete write a change back before the dataset
//     takes it (the database datasets run their statements there) and
//     InternalRefresh re-reads.
// The base class alone is an in-memory dataset (TClientDataSet adds sorting
// and multiple selection).
//
// A dataset may hold only part of its result (a table that reads in blocks).
// Navigation then asks the subclass for the rows it lacks through FetchRows
// when it reaches an edge of the rows held, so that code holding the dataset
// as a plain TDataSet (controls, the grid model) moves through the whole
// result; CanFetchMore/FetchMore let a grid add the following rows after
// those it shows. The few operations that mean something else on such a
// dataset (Post, Delete, Append, Locate, Refresh, the filter text) are
// virtual; nothing is hidden.
#include "platform/data/DB.h"
#include "platform/data/Fields.h"
#include "platform/data/RecordSet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TDataSetObserver;


class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // ------------------------------------------------------------ state
    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active);
    void Open();
    void Close();
    bool IsEmpty() const;
    bool Modified() const { return m_modified; }
    bool CanModify() const { return GetCanModify(); }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool AutoCalcFields = true;

    // ------------------------------------------------------------ navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const
    {
        if (m_bofDeferred)
            resolveBof();
        return m_bof;
    }
    // 1-based position of the current record among the records shown; 0 when none.
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount() const;

    // ------------------------------------------------------------ editing
    void Edit();
    void Insert();
    virtual void Append();
    virtual void Post();
    void Cancel();
    virtual void Delete();
    void InsertRecord(const QVariantList& values);
    void AppendRecord(const QVariantList& values);
    // Sets the fields of the record being edited, in field order (an invalid
    // QVariant leaves a field as it is).
    void SetFields(const QVariantList& values);
    void ClearFields();
    // Key search on the record's key fields (the index of an in-memory
    // dataset, the key of a database table): SetKey starts a key buffer that
    // the fields write into (state set-key), GotoKey looks for the record.
    void SetKey();
    bool GotoKey();
    // Posts a pending edit when something was changed, cancels it otherwise.
    void CheckBrowseMode();
    // Asks the data-aware controls to write what they hold into the fields.
    void UpdateRecord();
    // Whether the record being edited holds, in this field, a value its post
    // put in place of an empty one and nobody typed (a dataset that stores
    // no empty values fills them on the way to the write): the controls show
    // the field as the user left it, empty, while a check of the post speaks
    // to the user.
    virtual bool HoldsPostFill(const TField* field) const
    {
        Q_UNUSED(field);
        return false;
    }
    virtual void Refresh();

    // ------------------------------------------------------------ fields
    int FieldCount() const { return m_fields.size(); }
    TField* Fields(int index) const;
    const QList<TField*>& FieldList() const { return m_fields; }
    TField* FindField(const QString& name) const;
    // Raises "Field 'X' not found" (prefixed by the dataset's name).
    TField* FieldByName(const QString& name) const;
    // The value of one field, or an array of several (";"-list).
    QVariant FieldValues(const QString& names) const;
    void SetFieldValues(const QString& name, const QVariant& value);
    QStringList GetFieldNames() const;
    // Column descriptions (of the open dataset, or those to create it from).
    const TFieldDefs& FieldDefs() const;
    TFieldDefs& MutableFieldDefs();

    // ------------------------------------------------------------ search
    // Text is compared as the databases compare it (without regard to case or
    // accents), so memory and SQL agree; loPartialKey matches a beginning.
    virtual bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // ------------------------------------------------------------ bookmarks
    TBookmark GetBookmark() const;
    // The bookmark of the record shown at `index` (0-based), without moving.
    TBookmark BookmarkAt(int index) const;
    void GotoBookmark(const TBookmark& bookmark);  // "Record not found" when gone
    void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
    bool BookmarkValid(const TBookmark& bookmark) const;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }

    // ------------------------------------------------------------ controls
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // ------------------------------------------------------------ filter
    // Filter: comparisons of fields with values joined by AND / OR / NOT, with
    // parentheses, IS [NOT] NULL and LIKE ('%' and '*' any run, '_' one
    // character); texts in single quotes.
    // A dataset whose rows come filtered from a server gives the text its
    // own meaning (a SQL condition) and keeps it to itself.
    virtual const QString& Filter() const { return m_filter; }
    virtual void SetFilter(const QString& filter);
    bool Filtered() const { return m_filtered; }
    virtual void SetFiltered(bool filtered);
    TFilterOptions FilterOptions = 0;
    virtual const TFilterRecordEvent& OnFilterRecord() const { return m_onFilterRecord; }
    virtual void SetOnFilterRecord(TFilterRecordEvent handler);

    // ------------------------------------------------------------ rows not held
    // Whether the dataset holds only part of its result and rows can follow
    // those it holds; FetchMore adds them after the last one (the cursor
    // stays) and returns how many it added. No event runs: the caller (the
    // grid model) announces them.
    bool CanFetchMore() const;
    int FetchMore();

    // ------------------------------------------------------------ events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;

    // ------------------------------------------------------------ rows
    // The rows held (shared: a dataset that changes them copies them first).
    TRecordSetPtr Recordset() const { return m_data; }
    // Values of a record shown, by position (0-based), without moving the
    // cursor: the model of the data grid reads rows this way.
    QVariant ValueAt(int index, const TField* field) const;
    QString DisplayTextAt(int index, const TField* field) const;
    // Makes the fields read the record at `index` (0-based among those shown)
    // for the life of the object, without scrolling or events.
    class ActiveRecordScope {
    public:
        ActiveRecordScope(const TDataSet* dataSet, int index);
        ~ActiveRecordScope();
        ActiveRecordScope(const ActiveRecordScope&) = delete;
        ActiveRecordScope& operator=(const ActiveRecordScope&) = delete;

    private:
        const TDataSet* m_dataSet;
        int m_saved;
    };

    // ------------------------------------------------------------ for fields and data sources
    QVariant fieldValue(const TField* field) const;
    QVariant oldFieldValue(const TField* field) const;
    void setFieldValue(TField* field, const QVariant& value);
    void registerField(TField* field);
    void unregisterField(TField* field);
    void addObserver(TDataSetObserver* observer);
    void removeObserver(TDataSetObserver* observer);
    void DataEvent(TDataEvent event, TField* field = nullptr);

protected:
    // ------------------------------------------------------------ for subclasses
    // Where navigation stands when it asks for rows the dataset does not hold.
    enum class TFetchEdge {
        First,  // First, before it moves to the first row held
        Last,   // Last, before it moves to the last row held
        Next,   // a move ran past the last row held (the cursor stands on it, Eof set)
        Prior,  // a move ran before the first row held (the cursor stands on it, Bof set)
        More,   // FetchMore: the rows after the last one held, added with AppendRecords
    };
    // First/Last: true when the subclass has put the cursor there itself (the
    // dataset then does nothing more), telling the move as a move is told
    // (DoBeforeScroll before, DoAfterScroll once the record is there), or
    // when it stands there already. Next/Prior: the subclass may install
    // the neighbouring rows (ReplaceRecords) and put the cursor on the row the
    // move wanted, setting Bof/Eof (SetBofEof); it is not asked while Eof
    // (Bof) already holds; the move's AfterScroll comes after it returns.
    // More: true when rows were added. Navigation called from inside
    // FetchRows moves inside the rows held; a move it makes while the
    // dataset fetches for Next/Prior tells no scroll. The plain dataset
    // holds its whole result.
    virtual bool FetchRows(TFetchEdge edge);
    // Whether FetchRows(More) may add rows (called often: no statement).
    virtual bool CanFetchRows() const { return false; }
    // Adds rows (of the same columns) after those held, without events; the
    // cursor stays on its record.
    void AppendRecords(const TRecordSet& rows);
    // Runs before Open does anything (false: the dataset stays closed) and
    // after its rows and fields are in place, before AfterOpen.
    virtual bool PrepareOpen() { return true; }
    virtual void CursorOpened() {}
    // Runs before Close does anything (false: the dataset stays open), while
    // the fields still hold their properties.
    virtual bool PrepareClose() { return true; }
    // Ends an edit or insert before a move (CheckBrowseMode: posts what was
    // changed, cancels the rest).
    virtual void EndEditBeforeMove() { CheckBrowseMode(); }
    // ReadOnly changed (a dataset that writes through a connection follows).
    virtual void ReadOnlyChanged() {}
    // The fields whose values a bookmark carries besides its record
    // (KeyFieldList); a dataset that re-reads its rows by another key names it.
    virtual QList<TField*> BookmarkKeyFields() const { return KeyFieldList(); }
    // GotoBookmark found no record of the bookmark among the rows held: the
    // key values it carries (of BookmarkKeyFields) may find one elsewhere.
    virtual bool GotoKeyNotHeld(const QList<TField*>& keys, const QVariantList& values)
    {
        Q_UNUSED(keys);
        Q_UNUSED(values);
        return false;
    }
    virtual void InternalOpen();
    virtual void InternalClose() {}
    // Writes the record being posted (State() tells edit or insert; the new
    // values are EditValues(), the old ones OriginalValues()). May fill
    // values the database gave (identity) through MutableEditValues().
    virtual void InternalPost() {}
    // Writes the deletion of the current record.
    virtual void InternalDelete() {}
    // Re-reads the rows (with SetRecordset); the cursor returns to the same record.
    virtual void InternalRefresh() {}
    virtual bool GetCanModify() const { return !m_readOnly; }
    // Runs before a record is edited, inserted or deleted (after the
    // read-only check): a dataset that must learn how to write raises here.
    virtual void PrepareModify() {}
    // The fields a key search (SetKey / GotoKey) compares.
    virtual QList<TField*> KeySearchFields() const { return KeyFieldList(); }
    // A record was stored by Post (row index); a sorted dataset moves it.
    virtual void RecordStored(int row) {}
    // The key fields of a record (pfInKey): bookmarks also carry their values
    // so that a bookmark finds its record again after the rows were re-read.
    QList<TField*> KeyFieldList() const;

    // Installs the rows while opening or refreshing.
    void SetRecordset(TRecordSetPtr rows);
    // Replaces the rows of an open dataset in browse state. The fields stay
    // (they are bound again by name); the cursor goes to the record at
    // position recNo (1-based, clamped), Bof is set when that is the first
    // record and Eof when there is none; data sources are told of the change.
    // No open, close or scroll event runs.
    void ReplaceRecords(TRecordSetPtr rows, int recNo = 1);
    void SetBofEof(bool bof, bool eof);
    // Whether rows lie before the first one held costs the subclass a
    // statement to find out: Bof is left unknown and asked of ResolveBof the
    // first time it is read (or a move back needs it), unless a move or an
    // install of rows sets it first. Only while the cursor stands on the
    // first record shown.
    void DeferBof();
    virtual bool ResolveBof() { return m_bof; }
    // The scroll events of a move (BeforeScroll, AfterScroll), as moves run
    // them, for a subclass that moves the cursor by installing rows.
    void DoBeforeScroll();
    void DoAfterScroll();
    // For its life, moves run no scroll events: a subclass that reaches a
    // record in several steps tells the move once, when it is done.
    class ScrollEventsHeld {
    public:
        explicit ScrollEventsHeld(TDataSet* dataSet);
        ~ScrollEventsHeld();
        ScrollEventsHeld(const ScrollEventsHeld&) = delete;
        ScrollEventsHeld& operator=(const ScrollEventsHeld&) = delete;

    private:
        TDataSet* m_dataSet;
    };

    const QVariantList& EditValues() const { return m_editBuf; }
    QVariantList& MutableEditValues() { return m_editBuf; }
    const QVariantList& OriginalValues() const { return m_origBuf; }
    // True when the program assigned the column since the edit began.
    bool ValueAssigned(int column) const;
    // The record set for changes (copied first when shared).
    TRecordSet& MutableRecords();
    // Index into Recordset()->rows of the current record; -1 when none.
    int CurrentRowIndex() const;
    int RowIndexAt(int viewIndex) const;
    int ViewCount() const;
    // Moves the cursor to the record of row index `row`; false when it is not shown.
    bool GotoRowIndex(int row);
    // Rebuilds the records shown (filter) and keeps the cursor on its record.
    void RefreshView();
    // The id of the current record (0 when none), taken before a subclass
    // reorders the rows; RowsReordered puts the cursor back on it.
    quint64 CurrentRecordId() const;
    void RowsReordered(quint64 currentId);
    // Sets the cursor without events (0-based among those shown).
    void SetCursorIndex(int index);
    int CursorIndex() const { return m_cur; }

private:
    friend class TField;
    enum { kNoTemp = -1, kEditTemp = -2 };
    struct CalcEntry {
        QVariantList values;
        quint32 gen = 0;
    };

    void checkActive() const;
    void resolveBof() const;
    void checkInactive() const;
    void checkCanModify() const;
    void checkRequiredFields();
    void setState(TDataSetState s);
    void openCursor();
    void closeCursor();
    void bindFields();
    void destroyDynamicFields();
    void invalidateCalc();
    QVariantList* activeCalc() const;
    void calculateFields(int row, QVariantList* calc) const;
    void computeEditCalc();
    bool passesFilter(int row) const;
    void rebuildView();
    void notify(TDataEvent event, TField* field);
    void beginInsertAppend(bool append);
    void endInsertAppend();
    void doScroll(int newIndex, bool bof, bool eof);
    void moveTo(int newIndex, bool bof, bool eof);
    int moveInsideRows(int distance);
    void removeRowAtView(int viewIndex);
    void commitEdit();
    void runOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError);
    int findRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options, int start) const;
    int findRowById(quint64 id) const;
    QList<TField*> fieldsOf(const QString& names) const;
    QVariantList valuesOf(const QVariant& keyValues, int count) const;
    QVariant valueOfRow(int row, const TField* field) const;

    TDataSetState m_state = dsInactive;
    TDataSetState m_disabledState = dsInactive;
    QList<TField*> m_fields;
    TFieldDefs m_fieldDefs;
    TRecordSetPtr m_data;
    bool m_useView = false;
    std::vector<int> m_view;
    int m_cur = -1;  // index among the records shown
    bool m_bof = true;
    bool m_bofDeferred = false;
    bool m_eof = true;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_fetching = false;
    int m_scrollHolds = 0;
    int m_nData = 0;
    int m_nCalc = 0;
    bool m_hasCalc = false;
    QVariantList m_editBuf;
    QVariantList m_keyBuf;
    quint64 m_beforeInsertId = 0;
    QVariantList m_origBuf;
    mutable QVariantList m_editCalc;
    std::vector<bool> m_assigned;
    int m_editRow = -1;  // row index of the record edited or inserted
    mutable std::vector<CalcEntry> m_calc;
    mutable quint32 m_calcGen = 1;
    mutable int m_temp = kNoTemp;  // row read by the fields instead of the cursor's
    mutable QVariantList* m_tempCalc = nullptr;
    mutable bool m_calculating = false;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    QList<TDataSetObserver*> m_observers;
    QString m_filter;
    bool m_filtered = false;
    TFilterRecordEvent m_onFilterRecord;
    struct CompiledFilter;
    std::shared_ptr<CompiledFilter> m_compiledFilter;
};

// What a data source implements to hear a dataset's events.
class TDataSetObserver {
public:
    virtual ~TDataSetObserver() = default;
    virtual void dataSetEvent(TDataEvent event, TField* field) = 0;
    virtual void dataSetDestroyed() = 0;
};
