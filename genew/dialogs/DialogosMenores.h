#pragma once
// The small modal dialogs of the framework: the text editor (fGENETEXT), the
// list exchanger (fGENEXLIS) and the option search (fGENEBOPC).
#include "genew/framework/DialogosEjecucion.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfGENETEXT : public QDialog {
    Q_OBJECT
public:
    explicit TfGENETEXT(const TDialogoTexto& Datos, QWidget* parent = nullptr);
    QPlainTextEdit* Memo1;
    QPushButton* pbAceptar;
    QPushButton* pbCancelar;

protected:
    void showEvent(QShowEvent* e) override;
};

class TfGENEXLIS : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEXLIS(const TDialogoListas& Datos, QWidget* parent = nullptr);
    QLabel* TituloListaA;
    QLabel* TituloListaB;
    QListWidget* ListaA;
    QListWidget* ListaB;
    QPushButton* pb_AListaB;
    QPushButton* pb_AListaBTodo;
    QPushButton* pb_AListaA;
    QPushButton* pb_AListaATodo;
    QPushButton* pbAceptar;
    QPushButton* pbCancelar;
    // The selected items of one list to the other (without duplicates), or all of them.
    static void MoverSeleccionados(QListWidget* Origen, QListWidget* Destino);
    static void MoverTodos(QListWidget* Origen, QListWidget* Destino);
    static QStringList Elementos(const QListWidget* Lista);
};

class TfGENEBOPC : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEBOPC(const TDialogoBusqueda& Datos, QWidget* parent = nullptr);
    QLineEdit* EditBuscar;
    QListWidget* ListaOpciones;
    QPushButton* pbCancelar;
    QStringList ListaInicial;
    QString Resultado;
    // The items whose text contains the search text (no case).
    void Filtrar(const QString& Texto);
    void Elegir();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
