/*
 * Lets the window refuse a column change and see keys before the grid does. The base grid first
 * carries out the move, then OnColExit is asked, and a refusal sends the cursor back; a key
 * reaches the base grid only when OnKeyDown has not consumed it.
 */
#include "genew/framework/RejillaMantenimiento.h"

#include "components/QZLDBGrid.h"
#include "genew/framework/TfGENEINIC.h"

#include <QKeyEvent>

TRejillaMantenimiento::TRejillaMantenimiento(QWidget* parent) : TDBGrid(parent)
{
    TMenuEmergenteRejilla::Instalar(this);
}

void TRejillaMantenimiento::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    const bool columnaDejada = !m_volviendo && !Reverting() && OnColExit && previous.isValid() && current.isValid()
                               && previous.column() != current.column();
    TDBGrid::currentChanged(current, previous);
    // A cell whose text was refused kept the cursor: no column was left.
    if (!columnaDejada || currentIndex() != current)
        return;
    // OnColExit gets the position in Columns(), which need not be the view's column. A column that
    // is not found stays at -1 and nothing is asked.
    int columna = -1;
    if (TColumn* c = ColumnAtView(previous.column()))
        for (int i = 0; i < Columns().Count(); ++i)
            if (Columns().Items(i) == c)
                columna = i;
    if (columna >= 0 && !OnColExit(columna)) {
        // Without this flag the move back would enter currentChanged again and ask OnColExit about
        // the column the cursor is returning from.
        m_volviendo = true;
        const int fila = currentIndex().isValid() ? currentIndex().row() : previous.row();
        if (model() && fila < model()->rowCount())
            setCurrentIndex(model()->index(fila, previous.column()));
        m_volviendo = false;
    }
}

void TRejillaMantenimiento::keyPressEvent(QKeyEvent* e)
{
    if (OnKeyDown && OnKeyDown(e))
        return;
    TDBGrid::keyPressEvent(e);
}

bool TRejillaMantenimiento::CancelarEdicionCelda()
{
    if (state() != QAbstractItemView::EditingState)
        return false;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return false;
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    return true;
}

bool TRejillaMantenimiento::EnterMovesOn() const { return !fGENEINIC || fGENEINIC->EnterComoTab; }
