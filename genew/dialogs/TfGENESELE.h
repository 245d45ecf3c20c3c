#pragma once
// The option window (fGENESELE, "Selección de Opciones"): a list from which
// the user picks one or several options, with a menu to select all, none,
// invert and restore the initial choice.
#include "genew/framework/DialogosEjecucion.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QMenuBar;
class QPushButton;

class TfGENESELE : public QDialog {
    Q_OBJECT
public:
    explicit TfGENESELE(const TDialogoOpciones& Datos, QWidget* parent = nullptr);

    QLabel* Descripcion;
    QListWidget* ListBox1;
    QPushButton* pbAceptar;
    QPushButton* pbCancelar;
    QMenuBar* MainMenu1;
    // The indexes chosen when the window was shown, each quoted ('0''2').
    QString SeleccionInicial;

    void SeleccionarTodo();
    void DeseleccionarTodo();
    void InvertirSeleccion();
    void RestaurarSeleccionInicial();
    // The chosen indexes in list order.
    QList<int> Seleccionadas() const;

protected:
    void showEvent(QShowEvent* e) override;
};
