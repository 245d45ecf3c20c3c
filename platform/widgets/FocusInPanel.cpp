/*
 * Walks Qt's circular focus chain once round from the panel; isVisibleTo lets a control qualify
 * before the panel is shown.
 */
#include "platform/widgets/FocusInPanel.h"

#include <QWidget>

void FocusFirstControlIn(QWidget& Panel)
{
    for (QWidget* w = Panel.nextInFocusChain(); w && w != &Panel; w = w->nextInFocusChain())
        if (Panel.isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(&Panel) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    Panel.setFocus(Qt::ShortcutFocusReason);
}
