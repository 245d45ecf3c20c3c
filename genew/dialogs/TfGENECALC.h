#pragma once
// The calculator window (fGENECALC): created once and reused; shows the
// starting value, is driven by its 18 keys or the keyboard, and leaves the
// value shown in Resultado when it closes (it is only hidden).
#include "genew/dialogs/Calculadora.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TfGENECALC : public QDialog {
    Q_OBJECT
public:
    explicit TfGENECALC(QWidget* parent = nullptr);

    QLabel* Display;
    TCalculadora Calculo;
    double Resultado = 0;

    // The click of a key by its function ("0".."9", "Sumar" ...).
    void PanelClick(const QString& Funcion);
    void Iniciar(double Valor);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;
};

extern TfGENECALC* fGENECALC;
