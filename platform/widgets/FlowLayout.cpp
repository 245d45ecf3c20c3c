/*
 * Lays items out left to right and starts a new row when the next one doesn't fit. Measuring and
 * placing share arrange, so the height told to the parent for a width matches the rows setGeometry
 * makes. Empty items, such as hidden widgets, take no room or spacing.
 */
#include "platform/widgets/FlowLayout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt answers null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }
int FlowLayout::count() const { return int(m_items.size()); }
QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }
QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // Wide enough for the widest item alone on a row: minimums of 60x20 and 40x30 give 60x30 plus
    // margins.
    QSize s;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row when there is room for it.
    int ancho = 0, alto = 0, n = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing goes before each item but the first: widths 30 and 40 with spacing 4 make 74.
        ancho += item->sizeHint().width() + (n++ ? m_spacing : 0);
        alto = std::max(alto, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(ancho + m.left() + m.right(), alto + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), alto = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // QRect's right() is x + width - 1, hence the + 1: in a width of 100, two items of 48 with
        // spacing 4 end at 100 and share a row. An item at the row's start never wraps, even when
        // too wide.
        if (x > area.x() && x + s.width() > area.right() + 1) {
            x = area.x();
            y += alto + m_spacing;
            alto = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_spacing;
        alto = std::max(alto, s.height());
    }
    const QMargins m = contentsMargins();
    return y + alto - rect.y() + m.bottom();
}
