#pragma once
// Pieces the calendar windows share: the theme's colour for a mark and the
// up/down buttons of their year, month and operator spinners.
#include <QColor>

class QObject;
class QWidget;

namespace calendario {

// The theme's better colour for c; a theme without it answers black, and the
// mark then keeps its own colour.
QColor ColorTema(const QColor& c);

// Two stacked arrow buttons ("Up", "Down") named nombre, wired to the slots
// arriba and abajo of v.
QWidget* BotonesGiro(QWidget* parent, const char* nombre, QObject* v, const char* abajo, const char* arriba);

}  // namespace calendario
