#pragma once
// A status bar with the two modes the program's windows use: one simple text
// across the whole bar, or a row of panels, each with its text and width.
#include <QStatusBar>
#include <QString>

class QLabel;

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    bool SimplePanel() const { return m_simple; }
    void SetSimplePanel(bool simple);
    QString SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString& text);

    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    void AddPanel(const QString& text, int width);
    void ClearPanels();
    QString PanelText(int i) const;
    int PanelWidth(int i) const;

private:
    void showMode();
    bool m_simple = false;
    QString m_simpleText;
    QList<QLabel*> m_panels;
};
