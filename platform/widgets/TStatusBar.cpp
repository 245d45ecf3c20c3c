/*
 * Switches a QStatusBar between one message and a row of fixed-width labels; the setters store
 * their value and leave it to showMode to apply the current mode.
 */
#include "platform/widgets/TStatusBar.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void TStatusBar::SetSimplePanel(bool simple)
{
    m_simple = simple;
    showMode();
}

void TStatusBar::SetSimpleText(const QString& text)
{
    m_simpleText = text;
    showMode();
}

void TStatusBar::AddPanel(const QString& text, int width)
{
    auto* label = new QLabel(text, this);
    label->setFixedWidth(width);
    label->setFont(font());
    addWidget(label);
    m_panels << label;
    showMode();
}

void TStatusBar::ClearPanels()
{
    for (QLabel* l : m_panels) {
        // removeWidget takes the label out of the bar but does not delete it, so the delete must
        // follow.
        removeWidget(l);
        delete l;
    }
    m_panels.clear();
}

QString TStatusBar::PanelText(int i) const { return i >= 0 && i < m_panels.size() ? m_panels[i]->text() : QString(); }

int TStatusBar::PanelWidth(int i) const { return i >= 0 && i < m_panels.size() ? m_panels[i]->width() : 0; }

void TStatusBar::showMode()
{
    for (QLabel* l : m_panels)
        l->setVisible(!m_simple);
    if (m_simple)
        showMessage(m_simpleText);
    else
        clearMessage();
}
