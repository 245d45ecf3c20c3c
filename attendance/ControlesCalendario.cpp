/*
 * Translates mark colours through the theme window and builds the arrow pair of a spinner; the two
 * functions share no state.
 */
#include "attendance/ControlesCalendario.h"

#include "genew/framework/TfGENEINIC.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace calendario {

QColor ColorTema(const QColor& c)
{
    if (!fGENEINIC)
        return c;
    // Red goes in the low byte and blue in the third: QColor(255, 128, 0) becomes 33023. The
    // answer is unpacked in the same order.
    const int color = c.red() | (c.green() << 8) | (c.blue() << 16);
    const int t = fGENEINIC->GetBetterColor(color);
    if (t == 0 && color != 0)
        return c;
    return QColor(t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF);
}

QWidget* BotonesGiro(QWidget* parent, const char* nombre, QObject* v, const char* abajo, const char* arriba)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(nombre));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* up = new QToolButton(w);
    up->setObjectName(QStringLiteral("Up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(w);
    down->setObjectName(QStringLiteral("Down"));
    down->setArrowType(Qt::DownArrow);
    l->addWidget(up);
    l->addWidget(down);
    // The slots are matched by text at run time, so both names must come from the SLOT macro.
    QObject::connect(up, SIGNAL(clicked()), v, arriba);
    QObject::connect(down, SIGNAL(clicked()), v, abajo);
    return w;
}

}  // namespace calendario
