#pragma once
// The media player bar of the class library (play, pause, stop, record) on a
// wave-audio file: buttons with their visible and enabled flags, automatic
// enabling, open and close on FileName, recording and saving. Only its source
// sees Qt Multimedia: the rest of the program includes this header alone.
//
// Recording goes to a file of the player's own until Save writes it under the
// name given; Save without a recording copies the file opened (the content
// then lives in the saved file, as the device keeps it in memory). Errors leave
// Error/ErrorMessage set and the method answers false; a click on a button
// also shows the error as a warning.
#include <QFlags>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QToolButton;

namespace media {

// The step of a recording that failed: the sound format, starting it,
// stopping it, writing the file.
enum class PasoCaptura { Ninguno, Formato, Grabacion, Detencion, Guardado };

// One recording into a file.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    // The step the last failed Iniciar or Terminar stopped at; Ninguno when
    // the capture does not tell (starting or writing, then).
    PasoCaptura PasoFallido() const { return m_pasoFallido; }
    // Starts recording into the file; false and the reason when it cannot.
    virtual bool Iniciar(const QString& archivo, QString& error) = 0;
    virtual void Pausar() = 0;
    virtual void Reanudar() = 0;
    virtual bool EnCurso() const = 0;
    // Ends the recording: the file is complete on return. False and the
    // reason when the recording failed.
    virtual bool Terminar(QString& error) = 0;

protected:
    PasoCaptura m_pasoFallido = PasoCaptura::Ninguno;
};

// The machine's sound input. The plain one asks the system and records with
// Qt Multimedia; tests install one of their own.
class AudioInputs {
public:
    virtual ~AudioInputs() = default;
    virtual bool HayEntradaAudio();
    virtual std::unique_ptr<AudioCapture> NuevaCaptura();
};

}  // namespace media

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    enum TMPBtnType { btPlay = 0x1, btPause = 0x2, btStop = 0x4, btRecord = 0x8 };
    Q_DECLARE_FLAGS(TButtonSet, TMPBtnType)
    enum class TMPDeviceTypes { dtAutoSelect, dtWaveAudio };
    enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpPaused, mpOpen };

    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    TButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TButtonSet buttons);
    TButtonSet EnabledButtons() const { return m_enabled; }
    void SetEnabledButtons(TButtonSet buttons);
    // With automatic enabling the buttons follow the mode (play when open
    // and stopped, pause and stop while playing or recording, record when
    // open); without it they keep EnabledButtons.
    bool AutoEnable() const { return m_autoEnable; }
    void SetAutoEnable(bool on);
    TMPDeviceTypes DeviceType() const { return m_deviceType; }
    void SetDeviceType(TMPDeviceTypes type) { m_deviceType = type; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }
    TMPModes Mode() const { return m_mode; }
    // True while recording and when a recording was made since the player
    // was opened.
    bool Recorded() const;
    // The result of the last operation: 0 and an empty text when it worked.
    int Error() const { return m_error; }
    QString ErrorMessage() const { return m_errorMessage; }
    // Whether a button is shown and can be clicked now (for tests and
    // for windows that lay the bar out).
    bool ButtonVisible(TMPBtnType button) const;
    bool ButtonEnabled(TMPBtnType button) const;

    bool Open();
    void Close();
    bool Play();
    bool Pause();
    bool Stop();
    bool StartRecording();
    // Writes the recording (or the open file when nothing was recorded)
    // to the file given, replacing it.
    bool Save(const QString& fileName);

    // A button was clicked: the handler runs first and may clear DoDefault
    // to skip the player's own action for the button.
    std::function<void(TMPBtnType button, bool& DoDefault)> OnClick;

    // What a click does, from code (the handler, then the action).
    void Click(TMPBtnType button);

private:
    void fail(int code, const QString& text);
    void succeed();
    void setMode(TMPModes mode);
    void refreshButtons();
    struct Backend;
    std::unique_ptr<Backend> m_backend;
    TButtonSet m_visible = TButtonSet(btPlay | btPause | btStop | btRecord);
    TButtonSet m_enabled;
    bool m_autoEnable = true;
    TMPDeviceTypes m_deviceType = TMPDeviceTypes::dtAutoSelect;
    QString m_fileName;
    QString m_openedFile;  // the file the player holds open, if any
    TMPModes m_mode = TMPModes::mpNotReady;
    int m_error = 0;
    QString m_errorMessage;
    QToolButton* m_buttons[4] = {};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TMediaPlayer::TButtonSet)
