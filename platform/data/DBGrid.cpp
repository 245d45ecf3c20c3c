#include "platform/data/DBGrid.h"

#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DB.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/EditMask.h"
#include "platform/data/ValueCompare.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QMetaProperty>
#include <QTimer>
#include <utility>

TField* TColumn::Field() const
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    return ds ? ds->FindField(FieldName) : nullptr;
}

namespace {

// Draws the grid's cells as a table view does, then the program's own
// drawing and the ellipsis button; a click on that button runs the grid's
// edit-button handler.
class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        TColumn* c = m_grid->ColumnAtView(index.column());
        if (m_grid->OnDrawColumnCell) {
            p->save();
            m_grid->OnDrawColumnCell(m_grid, *p, option.rect, index.column(), c, index.data(Qt::EditRole));
            p->restore();
        }
        if (c && c->ButtonStyle == cbsEllipsis && index == m_grid->currentIndex()) {
            QStyleOptionButton b;
            b.rect = TDBGrid::EditButtonRect(option.rect);
            b.text = QStringLiteral("...");
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            QWidget* w = m_grid->viewport();
            w->style()->drawControl(QStyle::CE_PushButton, &b, p, w);
        } else if (c && !c->PickList.isEmpty() && index == m_grid->currentIndex()) {
            // The current cell of a column with a list of values shows the
            // arrow that opens the list.
            QStyleOption flecha;
            flecha.rect = TDBGrid::EditButtonRect(option.rect).adjusted(3, 3, -3, -3);
            flecha.state = QStyle::State_Enabled;
            flecha.palette = option.palette;
            QWidget* w = m_grid->viewport();
            w->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &flecha, p, w);
        }
    }

    // A column with a list of values edits in a drop-down list that also
    // takes typed text; a text field's editor takes no more than its size. A
    // field's edit mask shapes the cell's editor as it shapes an edit: the
    // input it accepts, the text it starts from and the value it stores.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TColumn* c = m_grid->ColumnAtView(index.column());
        TField* f = c ? c->Field() : nullptr;
        const int tamano = f && f->Size() > 0 && f->EditMask.isEmpty()
                                   && dataimpl::ClassOf(f->DataType()) == dataimpl::ValueClass::Text
                               ? f->Size()
                               : 0;
        if (c && !c->PickList.isEmpty()) {
            auto* lista = new QComboBox(parent);
            lista->setEditable(true);
            lista->setInsertPolicy(QComboBox::NoInsert);
            lista->addItems(c->PickList);
            // The open list is as wide as its longest text, however narrow
            // the column: texts that begin alike stay apart.
            QAbstractItemView* vista = lista->view();
            vista->setTextElideMode(Qt::ElideNone);
            vista->setMinimumWidth(vista->sizeHintForColumn(0) + 2 * vista->frameWidth() +
                                   vista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vista));
            if (tamano > 0)
                lista->lineEdit()->setMaxLength(tamano);
            // Esc on the open list closes it and gives the cell back.
            lista->view()->installEventFilter(const_cast<TDBGridDelegate*>(this));
            auto* self = const_cast<TDBGridDelegate*>(this);
            connect(lista->lineEdit(), &QLineEdit::textEdited, self, [self, lista] { self->typingStarts(lista); });
            connect(lista, &QComboBox::activated, self, [self, lista] { self->typingStarts(lista); });
            return lista;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* linea = qobject_cast<QLineEdit*>(editor)) {
            if (!maskOf(index).isEmpty())
                linea->setInputMask(EditMaskToInputMask(maskOf(index)));
            else if (tamano > 0)
                linea->setMaxLength(tamano);
            auto* self = const_cast<TDBGridDelegate*>(this);
            connect(linea, &QLineEdit::textEdited, self, [self, linea] { self->typingStarts(linea); });
        }
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* lista = qobject_cast<QComboBox*>(editor)) {
            lista->setCurrentText(index.data(Qt::EditRole).toString());
            // What is typed replaces the value, as in any other cell.
            if (lista->lineEdit())
                lista->lineEdit()->selectAll();
            return;
        }
        auto* e = qobject_cast<QLineEdit*>(editor);
        TField* f = fieldOf(index);
        if (e && f && !f->EditMask.isEmpty() && !f->OnGetText) {
            TDataSet::ActiveRecordScope record(f->DataSet(), index.row());
            e->setText(MaskedEditText(*f));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* lista = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, lista->currentText(), Qt::EditRole);
            return;
        }
        if (auto* e = qobject_cast<QLineEdit*>(editor); e && !maskOf(index).isEmpty()) {
            model->setData(index, MaskedTextToValue(maskOf(index), e->displayText()), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    bool eventFilter(QObject* object, QEvent* e) override
    {
        // The open list of a list of values is not the editor: only its Esc
        // is taken here.
        for (QObject* o = object; o; o = o->parent())
            if (auto* lista = qobject_cast<QComboBox*>(o); lista && lista->view() == object) {
                if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape)
                    return false;
                lista->hidePopup();
                QPointer<QComboBox> editor = lista;
                QTimer::singleShot(0, m_grid, [this, editor] {
                    if (editor)
                        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                });
                return true;
            }
        // A cell's editor left for a popup, or for a button that gives the
        // edit up, is not written yet, as a data box is not: the item
        // view's own leaving would write it, and refuse letters in a number
        // on the way to "Cancelar".
        if (e->type() == QEvent::FocusOut) {
            auto* editor = qobject_cast<QWidget*>(object);
            QPointer<QWidget> guardado = editor;
            if (editor && WriteWaitsOnLeaving(editor, static_cast<QFocusEvent*>(e),
                                              [this, guardado](bool clicked) { leftForButton(guardado, clicked); }))
                return false;
        }
        if (e->type() == QEvent::KeyPress && m_grid->EnterMovesOn()) {
            const auto* k = static_cast<QKeyEvent*>(e);
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        // A masked cell left part blank (a time without its seconds, an
        // empty optional time) is not the input mask's "acceptable input",
        // on which the item view's own Tab and Enter insist: the field takes
        // or refuses what was typed, as it does for any other cell.
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            auto* linea = qobject_cast<QLineEdit*>(object);
            const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            if (linea && !linea->inputMask().isEmpty() && !linea->hasAcceptableInput() && (tab || enter)
                && (k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
                emit commitData(linea);
                emit closeEditor(linea, !tab                            ? QAbstractItemDelegate::SubmitModelCache
                                        : k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier)
                                            ? QAbstractItemDelegate::EditPreviousItem
                                            : QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, e);
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (e->type() == QEvent::MouseButtonRelease && index == m_grid->currentIndex()) {
            TColumn* c = m_grid->ColumnAtView(index.column());
            const auto* m = static_cast<QMouseEvent*>(e);
            if (c && c->ButtonStyle == cbsEllipsis && m->button() == Qt::LeftButton &&
                TDBGrid::EditButtonRect(option.rect).contains(m->position().toPoint())) {
                m_grid->EditButtonClick();
                return true;
            }
        }
        // The arrow of a list of values opens it on the press, as a drop-down
        // does; its release is the arrow's too.
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
            && index == m_grid->currentIndex()) {
            TColumn* c = m_grid->ColumnAtView(index.column());
            const auto* m = static_cast<QMouseEvent*>(e);
            if (c && !c->PickList.isEmpty() && m->button() == Qt::LeftButton &&
                TDBGrid::EditButtonRect(option.rect).contains(m->position().toPoint())) {
                if (e->type() == QEvent::MouseButtonPress)
                    m_grid->ShowPickList();
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

private:
    // The first key typed into a cell of a row not being edited puts the row
    // in edit state, as typing into a data box does: the window's buttons
    // then offer to keep or give up what is being typed ("Cancelar" gives
    // it up at the first click), and a row that may not be edited (a stored
    // row's key) is refused at once, the cell given back.
    void typingStarts(QWidget* editor)
    {
        TDataSet* ds = m_grid->DataSet();
        auto* modelo = qobject_cast<TDataSetModel*>(m_grid->model());
        const QModelIndex celda = m_grid->currentIndex();
        if (!ds || ds->State() != dsBrowse || !modelo || !modelo->DataSource() || !celda.isValid()
            || m_grid->indexWidget(celda) != editor)
            return;
        // The row's new state repaints it, and a grid of one column would
        // show the stored value in the editor again: what was typed stays.
        auto* linea = qobject_cast<QLineEdit*>(editor);
        if (auto* lista = qobject_cast<QComboBox*>(editor))
            linea = lista->lineEdit();
        const QString escrito = linea ? linea->text() : QString();
        const int posicion = linea ? linea->cursorPosition() : 0;
        try {
            if (ds->RecNo() != celda.row() + 1)
                ds->SetRecNo(celda.row() + 1);
            modelo->DataSource()->Edit();
        } catch (const Exception& e) {
            HandleApplicationException(e, m_grid);
            QPointer<QWidget> guardado = editor;
            QTimer::singleShot(0, m_grid, [this, guardado] {
                if (guardado)
                    emit closeEditor(guardado, QAbstractItemDelegate::RevertModelCache);
            });
            return;
        }
        if (linea && linea->text() != escrito) {
            linea->setText(escrito);
            linea->setCursorPosition(posicion);
        }
    }
    // The end of a click on a button that gives the edit up, for which the
    // cell's editor was left. A click that ran and left no row being edited
    // gave the cell's text up with the row; a click that ended off the
    // button, or whose handler kept the row, leaves the cell as any leaving
    // does: its text is written, or refused and the editor kept.
    void leftForButton(const QPointer<QWidget>& editor, bool clicked)
    {
        // The editor went with the row the click gave up.
        if (!editor || m_grid->indexWidget(m_grid->currentIndex()) != editor)
            return;
        const TDataSet* ds = m_grid->DataSet();
        const bool editando = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
        if (clicked && !editando) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return;
        }
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    static TField* fieldOf(const QModelIndex& index)
    {
        return reinterpret_cast<TField*>(index.data(TDataSetModel::FieldRole).value<quintptr>());
    }
    static QString maskOf(const QModelIndex& index)
    {
        const TField* f = fieldOf(index);
        return f ? f->EditMask : QString();
    }
    TDBGrid* m_grid;
};

}  // namespace

TDBGridColumns::~TDBGridColumns() { qDeleteAll(m_items); }

TColumn* TDBGridColumns::Add()
{
    m_customized = true;
    auto* c = new TColumn(m_grid);
    m_items.append(c);
    return c;
}

void TDBGridColumns::Clear()
{
    qDeleteAll(m_items);
    m_items.clear();
    m_customized = false;
    Changed();
}

void TDBGridColumns::Move(int from, int to)
{
    if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size() || from == to)
        return;
    m_items.move(from, to);
    m_customized = true;
    Changed();
}

void TDBGridColumns::Delete(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    delete m_items.takeAt(index);
    Changed();
}

void TDBGridColumns::RebuildColumns()
{
    qDeleteAll(m_items);
    m_items.clear();
    m_customized = false;
    if (TDataSet* ds = m_grid->DataSet()) {
        for (TField* f : ds->FieldList()) {
            if (!f->Visible())
                continue;
            auto* c = new TColumn(m_grid);
            c->FieldName = f->FieldName();
            c->Alignment = f->Alignment();
            m_items.append(c);
        }
    }
    m_grid->applyColumns();
}

void TDBGridColumns::Changed() { m_grid->applyColumns(); }

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent),
      m_model(new TDataSetModel(this)),
      m_columns(this),
      m_selected(nullptr),
      m_options(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                dgConfirmDelete | dgCancelOnExit)
{
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(m_model, &TDataSetModel::modelAboutToBeReset, this, [this] { m_layingOut = true; });
    connect(m_model, &TDataSetModel::modelReset, this, [this] {
        m_layingOut = false;
        if (!m_columns.Customized())
            m_columns.RebuildColumns();
        else
            applyColumns();
        m_selected.Refresh();
        followDataSet(m_model->CurrentRow());
        selectionFromBookmarks();
    });
    connect(m_model, &TDataSetModel::currentRowChanged, this, [this](int row) { followDataSet(row); });
    connect(m_model, &TDataSetModel::errorOccurred, this, [this](const QString& message) {
        if (m_committing)
            m_commitRefused = true;
        HandleApplicationException(EDatabaseError(message), this);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionFromUser(); });
    // A column the user widens or narrows keeps that width: it is the
    // column's width from then on (a refresh or a layout stored afterwards
    // takes it, not the designed one).
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int viewColumn, int, int size) {
        if (m_layingOut || size <= 0)
            return;
        if (TColumn* c = ColumnAtView(viewColumn))
            c->Width = size;
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int viewColumn) {
        if (!(m_options & dgTitleClick) || !OnTitleClick)
            return;
        if (TColumn* c = ColumnAtView(viewColumn))
            OnTitleClick(c);
    });
    SetOptions(m_options);
}

void TDBGrid::SetColumnsMovable(bool movable)
{
    horizontalHeader()->setSectionsMovable(movable);
    disconnect(horizontalHeader(), &QHeaderView::sectionMoved, this, nullptr);
    if (movable)
        connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
                [this](int, int fromView, int toView) { columnDragged(fromView, toView); });
}

void TDBGrid::columnDragged(int fromView, int toView)
{
    if (m_movingColumn)
        return;
    // The header only moved its section: put it back and move the column,
    // which lays the view out again in the columns' order.
    m_movingColumn = true;
    horizontalHeader()->moveSection(toView, fromView);
    int from = -1, to = -1;
    for (int i = 0, v = 0; i < m_columns.Count(); ++i) {
        if (!m_columns.Items(i)->Visible)
            continue;
        if (v == fromView)
            from = i;
        if (v == toView)
            to = i;
        ++v;
    }
    // The widths the user gave are the columns' own already.
    if (from >= 0 && to >= 0)
        m_columns.Move(from, to);
    m_movingColumn = false;
    if (from >= 0 && to >= 0 && OnColumnMoved)
        OnColumnMoved(this, from, to);
}

TDBGrid::~TDBGrid() = default;

TDataSource* TDBGrid::DataSource() const { return m_model->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source)
{
    m_model->SetDataSource(source);
    m_selected.SetDataSet(source ? source->DataSet() : nullptr);
}

TDataSet* TDBGrid::DataSet() const { return m_model->DataSet(); }

void TDBGrid::SetOptions(TDBGridOptions options)
{
    m_options = options;
    horizontalHeader()->setVisible(options & dgTitles);
    verticalHeader()->setVisible(options & dgIndicator);
    horizontalHeader()->setSectionResizeMode((options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (options & dgTitleClick)
        horizontalHeader()->setSectionsClickable(true);
    setShowGrid((options & (dgColLines | dgRowLines)) != 0);
    setSelectionBehavior((options & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode((options & dgMultiSelect) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if ((options & dgMultiSelect) && !(options & dgRowSelect))
        setSelectionBehavior(QAbstractItemView::SelectRows);
    const bool editable = (options & dgEditing) && !(options & dgRowSelect) && !m_readOnly;
    setEditTriggers(editable ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed)
                             : QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(options & dgTabs);
    if (!(options & dgMultiSelect))
        m_selected.Clear();
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    SetOptions(m_options);
}

TColumn* TDBGrid::ColumnAtView(int viewColumn) const
{
    int v = 0;
    for (TColumn* c : m_columns.m_items) {
        if (!c->Visible)
            continue;
        if (v++ == viewColumn)
            return c;
    }
    return nullptr;
}

void TDBGrid::applyColumns()
{
    // A width set below reaches the header's listeners, which may change a
    // field and so have the grid laid out again (a model reset rebuilds
    // default columns, freeing those this run holds): that inner run then
    // did the whole work, and this one stops.
    const unsigned layout = ++m_layouts;
    QStringList names;
    if (m_columns.Customized())
        for (TColumn* c : m_columns.m_items)
            if (c->Visible)
                names << c->FieldName;
    if (names != m_model->Columns()) {
        m_model->SetColumns(names);
        return;  // the reset comes back here
    }
    const QFontMetrics fm(font());
    const bool layingOut = m_layingOut;
    m_layingOut = true;
    for (int i = 0; i < m_model->columnCount() && layout == m_layouts; ++i) {
        TColumn* c = ColumnAtView(i);
        TField* f = c ? c->Field() : nullptr;
        int w = c && c->Width > 0 ? c->Width : (f ? fm.horizontalAdvance(QLatin1Char('0')) * std::max(4, f->DisplayWidth()) + 8 : 64);
        if (c && !c->Title.Caption.isEmpty())
            m_model->setHeaderData(i, Qt::Horizontal, c->Title.Caption);
        setColumnWidth(i, std::max(w, MinimumColumnWidth(c, f)));
    }
    m_layingOut = layingOut;
}

int TDBGrid::MinimumColumnWidth(const TColumn* column, const TField* field) const
{
    // The cell's margins and the header's sort mark.
    const int margin = 12;
    int w = 0;
    if (column && !column->Title.Caption.isEmpty() && (m_options & dgTitles))
        w = horizontalHeader()->fontMetrics().horizontalAdvance(column->Title.Caption) + margin;
    if (auto* d = qobject_cast<const TDateTimeField*>(field)) {
        QString format = d->DisplayFormat;
        if (format.isEmpty())
            format = d->DataType() == ftTime ? QStringLiteral("hh:nn:ss") : QStringLiteral("dd/mm/yyyy");
        // 28/12/2026 20:58:58: the widest digits a date or a time shows.
        const QString sample = FormatDateTime(format, TDateTime(46384.874282));
        w = std::max(w, fontMetrics().horizontalAdvance(sample) + margin);
    }
    return w;
}

QRect TDBGrid::EditButtonRect(const QRect& Cell)
{
    const int w = std::min(Cell.width(), std::max(16, Cell.height()));
    return QRect(Cell.right() - w + 1, Cell.top(), w, Cell.height());
}

void TDBGrid::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

int TDBGrid::SelectedIndex() const { return currentIndex().isValid() ? currentIndex().column() : 0; }

void TDBGrid::SetSelectedIndex(int index)
{
    const int row = m_model->CurrentRow();
    if (row >= 0 && index >= 0 && index < m_model->columnCount())
        setCurrentIndex(m_model->index(row, index));
}

TField* TDBGrid::SelectedField() const { return m_model->FieldAt(SelectedIndex()); }

int TDBGrid::VisibleRowCount() const
{
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

void TDBGrid::followDataSet(int row)
{
    if (m_syncing || row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    TDataSetModel::FetchHold hold(m_model);
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = m_model->index(row, std::min(col, std::max(0, m_model->columnCount() - 1)));
    if (target.isValid() && target != currentIndex()) {
        const auto flags = (m_options & dgMultiSelect) ? QItemSelectionModel::NoUpdate
                                                       : QItemSelectionModel::ClearAndSelect;
        selectionModel()->setCurrentIndex(target, flags | ((m_options & dgRowSelect) ? QItemSelectionModel::Rows
                                                                                     : QItemSelectionModel::NoUpdate));
        scrollTo(target);
    }
    m_syncing = false;
}

namespace {

QVariant editorValue(QWidget* editor)
{
    const QMetaProperty p = editor->metaObject()->userProperty();
    return p.isValid() ? p.read(editor) : QVariant();
}

}  // namespace

void TDBGrid::commitData(QWidget* editor)
{
    // A message box of the refusal takes the focus from the editor, which
    // would commit again: that commit is this one.
    if (m_committing || !editor)
        return;
    if (editor == m_refusedEditor && editorValue(editor) == m_refusedText) {
        m_commitRefused = true;
        m_refusalTold = false;
        return;
    }
    m_committing = true;
    m_commitRefused = false;
    QTableView::commitData(editor);
    m_committing = false;
    m_refusalTold = m_commitRefused;
    if (m_commitRefused) {
        m_refusedEditor = editor;
        m_refusedText = editorValue(editor);
    } else {
        m_refusedEditor = nullptr;
    }
}

bool TDBGrid::CommitOpenCell()
{
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    if (editor == m_refusedEditor && editorValue(editor) == m_refusedText && !m_refusalTold)
        m_refusedEditor = nullptr;
    commitData(editor);
    if (!m_commitRefused)
        return true;
    editor->setFocus();
    return false;
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (m_committing)
        return;
    if (m_commitRefused && editor == m_refusedEditor && hint != QAbstractItemDelegate::RevertModelCache) {
        // The focus comes back once the change that asked for the close ends.
        QPointer<QWidget> e = editor;
        QTimer::singleShot(0, this, [e] {
            if (e)
                e->setFocus();
        });
        return;
    }
    m_commitRefused = false;
    m_refusedEditor = nullptr;
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // The editor goes on with the cursor along the row. A move the grid
    // refused (a row whose post was refused at its last column) opens none,
    // so that the next Esc is the row's; nor does a move to another row,
    // whose first column may be a stored row's key.
    const QModelIndex antes = currentIndex();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex destino = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious,
                                           Qt::NoModifier);
    if (!destino.isValid() || destino == currentIndex())
        return;
    const QPersistentModelIndex persistente(destino);
    QItemSelectionModel::SelectionFlags marca = QItemSelectionModel::NoUpdate;
    if (selectionMode() != NoSelection)
        marca = QItemSelectionModel::ClearAndSelect
                | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(persistente, marca);
    if (persistente.isValid() && persistente.row() == antes.row() && (persistente.flags() & Qt::ItemIsEditable))
        QTableView::edit(QModelIndex(persistente));
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // An editor opens on the current cell only: a move the grid refused
    // leaves none behind on the cell it was heading for.
    if (index.isValid() && currentIndex().isValid() && index != currentIndex())
        return false;
    const bool abierto = QTableView::edit(index, trigger, event);
    // F2 on a column with a list of values shows the list.
    if (abierto && trigger == EditKeyPressed)
        if (auto* lista = qobject_cast<QComboBox*>(indexWidget(index)))
            lista->showPopup();
    return abierto;
}

void TDBGrid::ShowPickList()
{
    const QModelIndex actual = currentIndex();
    TColumn* c = ColumnAtView(actual.column());
    if (!actual.isValid() || !c || c->PickList.isEmpty())
        return;
    if (!indexWidget(actual))
        QTableView::edit(actual, AllEditTriggers, nullptr);
    if (auto* lista = qobject_cast<QComboBox*>(indexWidget(actual))) {
        lista->setFocus();
        lista->showPopup();
    }
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!m_syncing && !m_reverting && previous.isValid() && current != previous) {
        if (QWidget* editor = indexWidget(previous)) {
            commitData(editor);
            if (m_commitRefused && editor == m_refusedEditor) {
                m_reverting = true;
                selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
                m_reverting = false;
                editor->setFocus();
                return;
            }
        }
    }
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid())
        return;
    TDataSet* ds = DataSet();
    if (!ds || current.row() + 1 == ds->RecNo())
        return;
    m_syncing = true;
    try {
        ds->SetRecNo(current.row() + 1);
    } catch (const Exception& e) {
        m_syncing = false;
        HandleApplicationException(e, this);
        followDataSet(m_model->CurrentRow());
        return;
    }
    m_syncing = false;
}

void TDBGrid::selectionFromUser()
{
    if (m_syncing || !(m_options & dgMultiSelect))
        return;
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    QList<TBookmark> marks;
    for (int r : rows)
        marks << ds->BookmarkAt(r);
    m_selected.Assign(marks);
}

void TDBGrid::selectionFromBookmarks()
{
    if (!(m_options & dgMultiSelect))
        return;
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    m_syncing = true;
    QItemSelection sel;
    const int n = m_model->rowCount();
    for (int r = 0; r < n; ++r)
        if (m_selected.IndexOf(ds->BookmarkAt(r)) >= 0)
            sel.select(m_model->index(r, 0), m_model->index(r, std::max(0, m_model->columnCount() - 1)));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex actual = currentIndex();
    const QModelIndex destino = QTableView::moveCursor(action, modifiers);
    TDataSet* ds = DataSet();
    if (action != MoveNext || !ds || !actual.isValid() || !destino.isValid())
        return destino;
    // Only a move that wrapped back (from the last cell of the last row) is
    // taken here.
    const bool atras = destino.row() < actual.row()
                       || (destino.row() == actual.row() && destino.column() <= actual.column());
    if (!atras || actual.row() + 1 < m_model->rowCount())
        return destino;
    const TDataSetState estado = ds->State();
    if (estado != dsInsert && estado != dsEdit)
        return actual;
    // A new row the user left untouched stays as it is.
    if (!ds->Modified())
        return actual;
    m_postedByMove = true;
    try {
        ds->Post();
        if (estado == dsInsert && (m_options & dgEditing) && !m_readOnly && ds->CanModify()
            && ds->State() == dsBrowse)
            ds->Append();
    } catch (const EAbort&) {
        return actual;  // the refusal was told
    } catch (const Exception& e) {
        HandleApplicationException(e, this);
        return actual;
    }
    const int fila = m_model->CurrentRow();
    if (fila < 0 || fila >= m_model->rowCount())
        return actual;
    int primera = 0;
    while (primera < m_model->columnCount() && isColumnHidden(primera))
        ++primera;
    return m_model->index(fila, std::min(primera, std::max(0, m_model->columnCount() - 1)));
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    TDataSet* ds = DataSet();
    if (ds && e->key() == Qt::Key_Escape && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        ds->Cancel();
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && EnterMovesOn()
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        moveOnKey(&tab);
        e->setAccepted(tab.isAccepted());
        return;
    }
    // Insert adds a row before the current one, Down past the last row (or
    // in a grid without rows) one after it, as the class library's grids do;
    // a new row left untouched is not followed by another.
    // A character typed in an editable grid without rows starts its first
    // row, as the class library's grids do: reached by Tab or Enter, the
    // grid shows no cell, and what the user types would go nowhere.
    const bool sinFilas = m_model->rowCount() == 0;
    const bool escrito = sinFilas && e->text().size() == 1 && e->text().at(0).isPrint()
                         && (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if ((e->key() == Qt::Key_Insert || e->key() == Qt::Key_Down || escrito)
        && (escrito || (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) && ds && ds->Active()
        && (m_options & dgEditing) && !m_readOnly && ds->CanModify()) {
        const bool ultimaFila = !currentIndex().isValid() || currentIndex().row() + 1 >= m_model->rowCount();
        if (e->key() == Qt::Key_Insert || ultimaFila) {
            e->accept();
            // What the open cell holds goes into the row first.
            if (QWidget* editor = indexWidget(currentIndex())) {
                commitData(editor);
                if (m_commitRefused && editor == m_refusedEditor)
                    return;
                closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            if (ds->State() == dsInsert && !ds->Modified())
                return;
            try {
                const bool insertando = ds->State() == dsInsert;
                ds->CheckBrowseMode();
                if (ds->State() != dsBrowse)
                    return;
                if (e->key() == Qt::Key_Insert) {
                    ds->Insert();
                } else {
                    // A table read in blocks may hold more rows than the grid
                    // has yet: only its true end takes a new row.
                    if (!insertando && !ds->IsEmpty()) {
                        ds->Next();
                        if (!ds->Eof())
                            return;
                    }
                    ds->Append();
                }
            } catch (const EAbort&) {
                return;  // the refusal was told
            } catch (const Exception& ex) {
                HandleApplicationException(ex, this);
                return;
            }
            const int fila = m_model->CurrentRow();
            int primera = 0;
            while (primera < m_model->columnCount() && isColumnHidden(primera))
                ++primera;
            if (fila >= 0 && fila < m_model->rowCount() && primera < m_model->columnCount())
                setCurrentIndex(m_model->index(fila, primera));
            // The character typed goes into the new row's first cell.
            if (escrito && currentIndex().isValid())
                edit(currentIndex(), AnyKeyPressed, e);
            return;
        }
    }
    if (e->key() == Qt::Key_Down && (e->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        if (TColumn* c = ColumnAtView(SelectedIndex()); c && !c->PickList.isEmpty()) {
            e->accept();
            ShowPickList();
            return;
        }
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        TColumn* c = ColumnAtView(SelectedIndex());
        if (c && c->ButtonStyle == cbsEllipsis) {
            e->accept();
            EditButtonClick();
            return;
        }
    }
    moveOnKey(e);
}

void TDBGrid::moveOnKey(QKeyEvent* e)
{
    // The item view takes a move that ends on the cell already current as no
    // move and passes the key on, which takes the focus to the next control.
    // A post can leave the grid on the cell the move heads for (the window
    // puts a new row at its first column as it opens), and a refused post
    // keeps the cursor on the row to mend: either way the key was the grid's.
    m_postedByMove = false;
    QTableView::keyPressEvent(e);
    if (std::exchange(m_postedByMove, false))
        e->accept();
}
