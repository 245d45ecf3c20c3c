#pragma once
// The grid of the maintenance and entry windows: a column left can be
// refused (the focus stays in it), and the window sees each key first. Its
// pop-up menu is the standard grid's (export, the assistant), over the
// window's own items when the window gives them (TMenuEmergenteRejilla);
// its keys and its scroll bar stay the platform grid's: a key checks the
// row being typed before the cursor leaves it, the bar moves the view.
#include "platform/data/DBGrid.h"

#include <functional>

class QKeyEvent;

class TRejillaMantenimiento : public TDBGrid {
    Q_OBJECT
public:
    explicit TRejillaMantenimiento(QWidget* parent = nullptr);
    // The column left; false keeps the focus in it.
    std::function<bool(int Columna)> OnColExit;
    // True when the window consumed the key.
    std::function<bool(QKeyEvent* Tecla)> OnKeyDown;
    // Esc while a cell's editor is open: the editor closes and the cell gets
    // its value back, the rest of the row stays as typed. False when no
    // editor was open (a second Esc is the row's).
    bool CancelarEdicionCelda();
    // Enter moves on as Tab while the framework's Enter-as-Tab is on.
    bool EnterMovesOn() const override;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool m_volviendo = false;
};
