#pragma once
// The main window of the bonus-control program: the application's main form,
// with the windows of each task inside it.
#include <QMainWindow>

class QMdiArea;

class TfPRIMMENU : public QMainWindow {
    Q_OBJECT
public:
    explicit TfPRIMMENU(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi;
};

extern TfPRIMMENU* fPRIMMENU;
