#pragma once
// The on-screen numeric keypad (fGENEKPAD, "Teclado Numérico"): types into
// the edit box or grid cell that has the focus in ParentForm.
#include <QDialog>
#include <QPointer>

class TfGENEKPAD : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEKPAD(QWidget* parent = nullptr);

    QPointer<QWidget> ParentForm;
    // "," while a decimal comma waits for the next digit of a grid cell.
    QString Coma;

    // A key by its caption ("0".."9", ",", "+", "-", "*", "/", "Supr", "Intro").
    void BotonClick(const QString& Caption);
};
