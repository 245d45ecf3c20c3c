#pragma once
// The progress window (fGENEPROG): stays on top during a long run with its
// message, sizes itself to the message above the bottom of the main window,
// and lets the user cancel a running listing with Esc.
#include <QWidget>

class QLabel;
class QStatusBar;
class QTimer;

class TfGENEPROG : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEPROG(QWidget* parent = nullptr);
    ~TfGENEPROG() override;

    QWidget* PanelProgreso = nullptr;
    QLabel* EditProgreso = nullptr;
    QStatusBar* StatusBar = nullptr;
    QTimer* Timer = nullptr;

public slots:
    // Width 330 (the message's width + 40 when wider), height 78, its bottom
    // 150 above the main window's bottom, centred across it (all scaled).
    void AjustarTamano();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
