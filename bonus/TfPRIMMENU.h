#pragma once
// The main window of the bonus-control program: the application's main form,
// with the windows of each task inside it.
#include <QMainWindow>
#include <QString>

class QMdiArea;

class TfPRIMMENU : public QMainWindow {
    Q_OBJECT
public:
    explicit TfPRIMMENU(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }

    // The caption the window was designed with; the program rights of the
    // menu are checked against it.
    QString TituloForm;

public slots:
    // The start-up of the window's first showing: the general data module is
    // created and the user signs in; a refused login ends the program.
    void FormShow();

private:
    QMdiArea* m_mdi;
};

extern TfPRIMMENU* fPRIMMENU;
