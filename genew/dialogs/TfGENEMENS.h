#pragma once
// The message window (global fGENEMENS): the one modal box through which the
// program tells the user something or asks a yes/no or a one-line question.
// It is created once, right after the main window, and reused: the caller
// sets the four texts below, shows it modally and reads the answer from the
// modal result and MensajeRespuesta.
#include "platform/core/Interaction.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The message handed to the window: the kind ("I", "A", "E", "C", "P"), the
// text, the caller's answer (for "P" the proposed text, "Password" for a
// masked empty field; the typed text comes back here) and the default answer
// (for "C": "SI" puts the focus on yes).
extern QString MensajeTipo;
extern QString MensajeTexto;
extern QString MensajeRespuesta;
extern QString MensajeValorDefecto;

class TfGENEMENS : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    enum { mrOk = 1, mrYes = 6, mrNo = 7 };

    explicit TfGENEMENS(QWidget* parent = nullptr);
    ~TfGENEMENS() override;

    QFrame* PanelMensaje;
    QLabel* TextoMensaje;
    // The text scrolls inside it when it is longer than the screen allows.
    QScrollArea* AreaTexto;
    QLabel* ImagenInformacion;
    QLabel* ImagenExclamacion;
    QLabel* ImagenInterrogacion;
    QLabel* ImagenError;
    QFrame* PanelRespuesta;
    QLineEdit* EditRespuesta;
    QFrame* PanelControl;
    QPushButton* pbSI;
    QPushButton* pbAceptar;
    QPushButton* pbNO;

    int OldTextoMensajeFontSize = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    void FormHide();
    void Dimensionar(int AlturaBase);
    bool m_cursorCambiado = false;
};

extern TfGENEMENS* fGENEMENS;

// The desktop's way of asking the user: messages go to the message window
// (once it exists), plain boxes, files and print set-up to the plain widgets. A
// message asked for while the window is already open is not shown again: a
// confirmation is then "NO" and a question cancelled.
class TMessageWindowInteraction : public WidgetInteraction {
public:
    QString message(const MessageRequest& request) override;
};
