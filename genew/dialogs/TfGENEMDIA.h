#pragma once
// The audio recorder fGENEMDIA ("Grabadora de Audio"): records a wave-audio
// file from the sound input on the player bar, or with "PlayOnly" plays the
// file named by "FileName:" ("Reproductor de Audio"). Opened modally through
// AbrirGrabadoraAudio, which hands back the recorded file.
#include <QDialog>

class QLabel;
class QPushButton;
class TMediaPlayer;

class TfGENEMDIA : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEMDIA(QWidget* parent = nullptr);
    ~TfGENEMDIA() override;

    // A comma list: "PlayOnly", "FileName:" + path (up to the next comma),
    // "SaveDialogON".
    QString Opciones;
    // The file handed back, or a text beginning "Error:".
    QString Resultado;

    QWidget* Panel = nullptr;
    TMediaPlayer* MyPlayer = nullptr;
    QLabel* lbStatus = nullptr;
    QPushButton* pbGrabar = nullptr;
    QPushButton* pbSalir = nullptr;

    // The finished recording of the current user: the temporary folder +
    // "Audio_" + user code + ".wav".
    static QString ArchivoGrabacion();
    // The path after "FileName:" up to the next comma; empty without one.
    static QString ArchivoOpciones(const QString& Opciones);

    void pbGrabarClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void MyPlayerClick(int Boton, bool& DoDefault);
    void ColocarBarra();
};

extern TfGENEMDIA* fGENEMDIA;

// Parametros: name=value lines; the value of "Opciones" becomes the window's
// options. The window's result when it closed with OK, else empty.
QString AbrirGrabadoraAudio(const QString& Parametros);
