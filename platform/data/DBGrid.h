#pragma once
// The data grid of the class library over a data source: columns bound to
// fields by name (or the dataset's visible fields when none are defined),
// the current row following the dataset's cursor both ways, editing through
// the fields' rules, and a multiple selection kept as bookmarks.
#include "platform/data/BookmarkList.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>

class QPainter;
class TDataSource;
class TDataSet;
class TDataSetModel;
class TField;
class TDBGrid;

enum TDBGridOption {
    dgEditing = 0x1,
    dgAlwaysShowEditor = 0x2,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
    dgTitleClick = 0x2000,  // a click on a column's title runs OnTitleClick
};
using TDBGridOptions = int;

// cbsEllipsis: the column's current cell shows a small "..." button that runs
// the grid's OnEditButtonClick (so does Ctrl+Enter on that cell).
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

struct TColumnTitle {
    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

class TColumn {
public:
    explicit TColumn(TDBGrid* grid) : m_grid(grid) {}
    QString FieldName;
    TColumnTitle Title;
    int Width = -1;  // pixels; -1: from the field's display width
    bool Visible = true;
    bool ReadOnly = false;
    QStringList PickList;
    Qt::Alignment Alignment = Qt::AlignLeft;
    TColumnButtonStyle ButtonStyle = cbsAuto;
    // The field of the grid's dataset, none when the dataset lacks it.
    TField* Field() const;
    TDBGrid* Grid() const { return m_grid; }

private:
    TDBGrid* m_grid;
};

class TDBGridColumns {
public:
    explicit TDBGridColumns(TDBGrid* grid) : m_grid(grid) {}
    ~TDBGridColumns();
    int Count() const { return m_items.size(); }
    TColumn* Items(int index) const { return m_items.value(index); }
    TColumn* Add();
    void Clear();
    // Moves a column to another index (the others shift).
    void Move(int from, int to);
    void Delete(int index);
    // Columns the program defined (customised) or made from the fields (default).
    bool Customized() const { return m_customized; }
    // Builds one column per visible field of the dataset (default columns).
    void RebuildColumns();
    // Applies changes made to the columns.
    void Changed();

private:
    friend class TDBGrid;
    TDBGrid* m_grid;
    QList<TColumn*> m_items;
    bool m_customized = false;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    virtual void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    TDBGridColumns& Columns() { return m_columns; }
    TDBGridOptions Options() const { return m_options; }
    virtual void SetOptions(TDBGridOptions options);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    TBookmarkList& SelectedRows() { return m_selected; }
    // The column of the current cell, and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TField* SelectedField() const;
    // Rows that fit in the grid's area.
    int VisibleRowCount() const;
    TDataSetModel* Model() const { return m_model; }
    // Visible columns' index in Columns() for a view column, and back.
    TColumn* ColumnAtView(int viewColumn) const;

    // The ellipsis button of a cbsEllipsis column was pressed on the current cell.
    std::function<void(QObject* Sender)> OnEditButtonClick;
    // A click on the title of a column, while the options hold dgTitleClick.
    std::function<void(TColumn* Column)> OnTitleClick;
    // The user moved a column by its title (indexes in Columns()).
    std::function<void(QObject* Sender, int FromIndex, int ToIndex)> OnColumnMoved;
    // Lets the user drag columns by their titles. A dragged column moves in
    // Columns() itself, so that the columns' order is the grid's order, and
    // OnColumnMoved tells the window. Off in a plain grid.
    void SetColumnsMovable(bool movable);
    // Drawing of a data cell after the default drawing. Painting does not move
    // the dataset's cursor, so the handler gets the row's value of the column.
    std::function<void(QObject* Sender, QPainter& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                       const QVariant& Value)>
        OnDrawColumnCell;
    // The width a column needs so that its title, and a date or a time of
    // its field, are not cut.
    virtual int MinimumColumnWidth(const TColumn* column, const TField* field) const;
    // Enter (without modifiers) moves to the next cell as Tab does, in the
    // grid and in a cell's editor; a grid of plain Qt keeps Enter's meaning.
    virtual bool EnterMovesOn() const { return false; }
    // Where a cell of rectangle Cell shows its ellipsis button.
    static QRect EditButtonRect(const QRect& Cell);
    void EditButtonClick();
    // Opens the current cell's list of values (a column with a PickList):
    // Alt+Down, F2 or a click on the cell's arrow.
    void ShowPickList();
    // What the open editor of the current cell holds goes to its field, as
    // leaving the cell would write it: a save asks this first, so that it
    // saves what the user sees typed or nothing. False when the field
    // refuses it: the editor keeps the text and the focus, and the refusal
    // is told, again when leaving the cell told it before (the save asked
    // for more than a move), not when the leaving that led here told it
    // (a click on the save button takes the focus from the editor first).
    // True without an open editor.
    bool CommitOpenCell();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Tab (and Enter moving on) at the last cell of a row goes to the next
    // row; at the last row a new row being typed is posted and the next one
    // added, an edited one is posted and the cursor stays: it never wraps
    // back to the first row. A key that posted the row, or whose post was
    // refused and told, is spent in the grid: the focus stays on it, on the
    // next row or on the row to mend, and never goes on to the next control.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // A cell whose text the field refused keeps its editor and the cursor:
    // the user mends the text (or gives the cell back with Esc) before
    // moving on, and the refusal is said once for each text typed.
    void commitData(QWidget* editor) override;
    // Enter or Tab in an editor opens the next cell's editor along the row
    // only: not after a move the grid refused, nor on another row.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // True while the grid puts its cursor back on a cell whose text was
    // refused (the move the user asked for did not happen).
    bool Reverting() const { return m_reverting; }

private:
    // The item view's handling of a key, which a move that posted the row
    // leaves accepted.
    void moveOnKey(QKeyEvent* e);
    void applyColumns();
    void columnDragged(int fromView, int toView);
    void followDataSet(int row);
    void selectionFromUser();
    void selectionFromBookmarks();
    friend class TDBGridColumns;
    TDataSetModel* m_model;
    TDBGridColumns m_columns;
    TBookmarkList m_selected;
    TDBGridOptions m_options;
    bool m_readOnly = false;
    bool m_syncing = false;
    bool m_committing = false;
    bool m_commitRefused = false;
    // The last refused write of an editor told the user (a write of the
    // same text again tells nothing).
    bool m_refusalTold = false;
    bool m_reverting = false;
    // The last move of the cursor posted the row or told why it could not.
    bool m_postedByMove = false;
    // The columns are being laid out by the program: the header's sizes are
    // not the user's.
    bool m_layingOut = false;
    // Lay-outs begun, to tell one begun inside another (applyColumns).
    unsigned m_layouts = 0;
    bool m_movingColumn = false;
    QPointer<QWidget> m_refusedEditor;
    QVariant m_refusedText;
};
