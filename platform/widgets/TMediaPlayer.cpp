/*
 * Plays an audio file and records a new one from a row of four buttons. Open leaves the not-ready
 * mode, in which Play, Stop, StartRecording and Save fail; m_mode then decides what a call does
 * and, with automatic enabling, which buttons can be pressed. A recording goes to a temporary WAV
 * file and, once stopped, takes the place of the opened file for Play and Save until another is
 * started or Close drops it. Failing methods leave a number and a text and return false, and Click
 * shows the text; playback errors come later, through a signal.
 */
#include "platform/widgets/TMediaPlayer.h"

#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/media/WavFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

namespace {

// Error numbers of the player, as the class library's wave-audio device
// gives them back in Error.
constexpr int ErrorNoAbierto = 1;
constexpr int ErrorArchivo = 2;
constexpr int ErrorDispositivo = 3;
constexpr int ErrorGrabacion = 4;

// Gives a button's place in m_buttons. The constructor fills the array and refreshButtons reads it
// through this same mapping, so the two cannot disagree.
int Indice(TMediaPlayer::TMPBtnType b)
{
    switch (b) {
    case TMediaPlayer::btPlay: return 0;
    case TMediaPlayer::btPause: return 1;
    case TMediaPlayer::btStop: return 2;
    case TMediaPlayer::btRecord: return 3;
    }
    return 0;
}

QIcon IconoGrabar()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(200, 0, 0));
    // An 11-pixel disc centred in the 16-pixel picture: 2.5 + 11 + 2.5.
    g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(p);
}

}  // namespace

namespace {

// Samples of the default sound input, 16-bit mono at 44,100 Hz, pushed
// into our own wave-audio writer.
class CapturaQt : public media::AudioCapture {
public:
    // Checks the format, opens the file, then starts the device. A failure at any step undoes the
    // earlier ones and records the step in m_pasoFallido, so EnCurso() is false and Terminar()
    // finds nothing to finish.
    bool Iniciar(const QString& archivo, QString& error) override
    {
        const QAudioDevice dispositivo = QMediaDevices::defaultAudioInput();
        QAudioFormat formato;
        formato.setSampleRate(m_formato.sampleRate);
        formato.setChannelCount(m_formato.channels);
        formato.setSampleFormat(QAudioFormat::Int16);
        // The format is not converted: an input that cannot deliver exactly this one is refused
        // before a file is created.
        if (dispositivo.isNull() || !dispositivo.isFormatSupported(formato)) {
            error = QStringLiteral("El dispositivo de audio no admite el formato de grabación.");
            m_pasoFallido = media::PasoCaptura::Formato;
            return false;
        }
        m_wav = std::make_unique<media::WavFile>(archivo, m_formato);
        if (!m_wav->open()) {
            error = m_wav->errorString();
            m_wav.reset();
            m_pasoFallido = media::PasoCaptura::Grabacion;
            return false;
        }
        m_source = std::make_unique<QAudioSource>(dispositivo, formato);
        m_source->start(m_wav.get());
        if (m_source->error() != QAudio::NoError) {
            error = QStringLiteral("No se puede abrir el dispositivo de audio.");
            // The source writes into m_wav, so it has to go first.
            m_source.reset();
            m_wav.reset();
            m_pasoFallido = media::PasoCaptura::Grabacion;
            return false;
        }
        return true;
    }
    void Pausar() override
    {
        if (m_source)
            m_source->suspend();
    }
    void Reanudar() override
    {
        if (m_source)
            m_source->resume();
    }
    // A suspended source still counts as in progress; TMediaPlayer::Pause needs this to tell a
    // paused recording from paused playback.
    bool EnCurso() const override { return m_source && m_source->state() != QAudio::StoppedState; }
    // Ends the capture and closes the file; with nothing started, or when called again, it returns
    // true and does nothing.
    bool Terminar(QString& error) override
    {
        if (!m_wav)
            return true;
        // Read before the source is destroyed below. An underrun is only a gap in the data and
        // does not spoil the recording.
        const bool fallo = m_source && m_source->error() != QAudio::NoError && m_source->error() != QAudio::UnderrunError;
        if (m_source)
            m_source->stop();
        m_source.reset();
        // The source is gone by now, so no more samples can arrive. ok() is asked after closing,
        // so that an error while finishing the file counts too.
        m_wav->close();
        const bool bien = m_wav->ok() && !fallo;
        if (!bien) {
            // When both the device and the file failed, the device's error is the one reported.
            error = fallo ? QStringLiteral("El dispositivo de audio dejó de responder.") : m_wav->errorString();
            m_pasoFallido = fallo ? media::PasoCaptura::Detencion : media::PasoCaptura::Guardado;
        }
        m_wav.reset();
        return bien;
    }

private:
    media::WavFormat m_formato;
    // Declared before m_source, so it is destroyed after it: a capture dropped while running never
    // writes into a deleted file object.
    std::unique_ptr<media::WavFile> m_wav;
    std::unique_ptr<QAudioSource> m_source;
};

}  // namespace

bool media::AudioInputs::HayEntradaAudio()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

std::unique_ptr<media::AudioCapture> media::AudioInputs::NuevaCaptura()
{
    return std::make_unique<CapturaQt>();
}

// The Qt Multimedia objects, made on first use: a bar that is only shown
// never starts the multimedia back end.
struct TMediaPlayer::Backend {
    std::unique_ptr<QMediaPlayer> player;
    std::unique_ptr<QAudioOutput> output;
    std::unique_ptr<media::AudioCapture> capture;
    std::unique_ptr<QTemporaryDir> folder;
    QString recording;  // the finished recording not yet saved, if any
    QString target;     // where the recording in progress goes
    // Why the last recording failed; StopRecorder leaves it here for Stop, which reports it once
    // and clears it.
    QString recorderError;

    // Makes the player and its output on the first call and returns the same one afterwards. The
    // owner is the context of both connections, so they end with it.
    QMediaPlayer& Player(TMediaPlayer* owner)
    {
        if (!player) {
            player = std::make_unique<QMediaPlayer>();
            output = std::make_unique<QAudioOutput>();
            player->setAudioOutput(output.get());
            QObject::connect(player.get(), &QMediaPlayer::errorOccurred, owner,
                             [owner](QMediaPlayer::Error, const QString& text) {
                                 owner->fail(ErrorArchivo, QStringLiteral("Error al reproducir el archivo de audio: ") +
                                                               text);
                                 // The mode is set before the message, so the buttons are already
                                 // right while the message is open.
                                 owner->setMode(TMPModes::mpStopped);
                                 MessageRequest r{QStringLiteral("A"), MessageKindCaption(QStringLiteral("A")),
                                                  owner->m_errorMessage, {}, {}};
                                 Interaction().message(r);
                             });
            QObject::connect(player.get(), &QMediaPlayer::playbackStateChanged, owner,
                             [owner](QMediaPlayer::PlaybackState s) {
                                 // The natural end of a file reaches the mode this way. Stops in
                                 // other modes are ignored, so they cannot overwrite a paused or
                                 // recording mode.
                                 if (s == QMediaPlayer::StoppedState && owner->m_mode == TMPModes::mpPlaying)
                                     owner->setMode(TMPModes::mpStopped);
                             });
        }
        return *player;
    }

    bool Recording() const { return capture && capture->EnCurso(); }

    // Finishes the recording in progress and moves its path from `target` to `recording`. An empty
    // `target` means none is in progress, so a second call does nothing; `target` is cleared on
    // failure too.
    void StopRecorder()
    {
        if (!capture || target.isEmpty())
            return;
        QString error;
        if (!capture->Terminar(error))
            recorderError = error;
        else if (QFileInfo::exists(target))
            recording = target;
        target.clear();
    }

    // Throws away the capture and deletes the finished file. Call StopRecorder first: only then
    // does the file of a recording in progress stand in `recording`, where this finds it.
    void DropRecording()
    {
        capture.reset();
        target.clear();
        if (!recording.isEmpty())
            QFile::remove(recording);
        recording.clear();
    }
};

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent), m_backend(std::make_unique<Backend>())
{
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(1);
    const struct {
        TMPBtnType tipo;
        const char* nombre;
        QString ayuda;
        QIcon icono;
    } botones[] = {
        {btPlay, "btPlay", QStringLiteral("Reproducir"), style()->standardIcon(QStyle::SP_MediaPlay)},
        {btPause, "btPause", QStringLiteral("Pausa"), style()->standardIcon(QStyle::SP_MediaPause)},
        {btStop, "btStop", QStringLiteral("Detener"), style()->standardIcon(QStyle::SP_MediaStop)},
        {btRecord, "btRecord", QStringLiteral("Grabar"), IconoGrabar()},
    };
    for (const auto& b : botones) {
        auto* boton = new QToolButton(this);
        boton->setObjectName(QString::fromLatin1(b.nombre));
        boton->setToolTip(b.ayuda);
        boton->setIcon(b.icono);
        boton->setAutoRaise(false);
        // Copied so that the lambda does not hold a reference into `botones`, which ends with the
        // constructor.
        const TMPBtnType tipo = b.tipo;
        connect(boton, &QToolButton::clicked, this, [this, tipo] { Click(tipo); });
        fila->addWidget(boton);
        m_buttons[Indice(b.tipo)] = boton;
    }
    fila->addStretch();
    // Only after the loop, since refreshButtons uses all four buttons without checking them.
    refreshButtons();
}

// Closes while the buttons and the backend still exist, because stopping the player can call back
// into this object and Close updates the buttons.
TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::SetVisibleButtons(TButtonSet buttons)
{
    m_visible = buttons;
    refreshButtons();
}

void TMediaPlayer::SetEnabledButtons(TButtonSet buttons)
{
    m_enabled = buttons;
    refreshButtons();
}

void TMediaPlayer::SetAutoEnable(bool on)
{
    m_autoEnable = on;
    refreshButtons();
}

bool TMediaPlayer::ButtonVisible(TMPBtnType button) const
{
    return m_visible.testFlag(button);
}

// With automatic enabling the mode alone decides and m_enabled is ignored, though kept for when it
// is turned off. While paused, for example, Play, Pause and Stop are enabled and Record is not.
bool TMediaPlayer::ButtonEnabled(TMPBtnType button) const
{
    if (!m_autoEnable)
        return m_enabled.testFlag(button);
    switch (m_mode) {
    case TMPModes::mpNotReady: return false;
    case TMPModes::mpOpen:
    case TMPModes::mpStopped: return button == btPlay || button == btRecord;
    case TMPModes::mpPlaying:
    case TMPModes::mpRecording: return button == btPause || button == btStop;
    case TMPModes::mpPaused: return button == btPlay || button == btPause || button == btStop;
    }
    return false;
}

void TMediaPlayer::refreshButtons()
{
    for (TMPBtnType b : {btPlay, btPause, btStop, btRecord}) {
        QToolButton* boton = m_buttons[Indice(b)];
        boton->setVisible(ButtonVisible(b));
        boton->setEnabled(ButtonEnabled(b));
    }
}

// Leaves the mode alone, so a failed Save, for instance, does not close the player.
void TMediaPlayer::fail(int code, const QString& text)
{
    m_error = code;
    m_errorMessage = text;
}

void TMediaPlayer::succeed()
{
    m_error = 0;
    m_errorMessage.clear();
}

// Every mode change goes through here, which keeps the buttons in step with m_mode.
void TMediaPlayer::setMode(TMPModes mode)
{
    m_mode = mode;
    refreshButtons();
}

// Closes first, so a failure leaves the player not ready and any recording held is lost. An empty
// file name is accepted: the player can then record, but Play fails until a recording exists.
bool TMediaPlayer::Open()
{
    Close();
    if (!m_fileName.isEmpty() && !QFileInfo(m_fileName).isFile()) {
        fail(ErrorArchivo, QStringLiteral("No se encuentra el archivo de audio: ") + m_fileName);
        return false;
    }
    // Play and Save work from this copy, so a change to m_fileName has no effect on them before
    // the next Open.
    m_openedFile = m_fileName;
    succeed();
    setMode(TMPModes::mpOpen);
    return true;
}

void TMediaPlayer::Close()
{
    if (m_backend->player) {
        m_backend->player->stop();
        // Leaves the file free to be deleted or written again.
        m_backend->player->setSource(QUrl());
    }
    // Stopping first closes the WAV file and hands its path to DropRecording; resetting the folder
    // then removes the directory with whatever is left in it.
    m_backend->StopRecorder();
    m_backend->DropRecording();
    m_backend->folder.reset();
    m_openedFile.clear();
    if (m_buttons[0])
        setMode(TMPModes::mpNotReady);
}

// Starts from the beginning of the file, or goes on from where it was when paused. A recording in
// progress is stopped first, so that its file is complete.
bool TMediaPlayer::Play()
{
    if (m_mode == TMPModes::mpNotReady) {
        fail(ErrorNoAbierto, QStringLiteral("El reproductor de audio no está abierto."));
        return false;
    }
    if (m_mode == TMPModes::mpRecording)
        Stop();
    QString archivo;
    // When paused, `archivo` stays empty and the source is not set again, which would lose the
    // position.
    if (m_mode != TMPModes::mpPaused) {
        archivo = m_backend->recording.isEmpty() ? m_openedFile : m_backend->recording;
        if (archivo.isEmpty() || !QFileInfo(archivo).isFile()) {
            fail(ErrorArchivo, QStringLiteral("No se encuentra el archivo de audio: ") + archivo);
            return false;
        }
    }
    QMediaPlayer& p = m_backend->Player(this);
    if (!archivo.isEmpty())
        p.setSource(QUrl::fromLocalFile(archivo));
    // The error is cleared and the mode set before play(), so that an error signalled during that
    // call is not wiped out and makes this return false. The mode also comes after setSource,
    // whose stop could otherwise turn it back to stopped.
    succeed();
    setMode(TMPModes::mpPlaying);
    p.play();
    return m_error == 0;
}

// Works as a toggle: it pauses playback or recording, and a second call continues whichever was
// paused. In the other modes it changes nothing and succeeds.
bool TMediaPlayer::Pause()
{
    if (m_mode == TMPModes::mpPlaying && m_backend->player) {
        m_backend->player->pause();
        setMode(TMPModes::mpPaused);
    } else if (m_mode == TMPModes::mpRecording && m_backend->Recording()) {
        m_backend->capture->Pausar();
        setMode(TMPModes::mpPaused);
    } else if (m_mode == TMPModes::mpPaused) {
        // Both kinds of pause share mpPaused; only a capture still in progress marks the recording
        // kind.
        if (m_backend->Recording()) {
            m_backend->capture->Reanudar();
            setMode(TMPModes::mpRecording);
        } else {
            return Play();
        }
    }
    succeed();
    return true;
}

bool TMediaPlayer::Stop()
{
    if (m_mode == TMPModes::mpNotReady) {
        fail(ErrorNoAbierto, QStringLiteral("El reproductor de audio no está abierto."));
        return false;
    }
    if (m_backend->player)
        m_backend->player->stop();
    m_backend->StopRecorder();
    // The mode becomes stopped even when the recording failed, so the player can be used again.
    if (!m_backend->recorderError.isEmpty()) {
        fail(ErrorGrabacion, QStringLiteral("Error al grabar el audio: ") + m_backend->recorderError);
        m_backend->recorderError.clear();
        setMode(TMPModes::mpStopped);
        return false;
    }
    succeed();
    setMode(TMPModes::mpStopped);
    return true;
}

bool TMediaPlayer::StartRecording()
{
    if (m_mode == TMPModes::mpNotReady) {
        fail(ErrorNoAbierto, QStringLiteral("El reproductor de audio no está abierto."));
        return false;
    }
    // Asked before anything is dropped: without an input device the earlier recording survives.
    if (!Seam<media::AudioInputs>::get().HayEntradaAudio()) {
        fail(ErrorDispositivo, QStringLiteral("No hay ningún dispositivo de grabación de audio disponible."));
        return false;
    }
    if (m_backend->player)
        m_backend->player->stop();
    // A recording still running is finished first so that DropRecording deletes its file; the new
    // one uses the same name in the same folder.
    m_backend->StopRecorder();
    m_backend->DropRecording();
    if (!m_backend->folder)
        m_backend->folder = std::make_unique<QTemporaryDir>();
    if (!m_backend->folder->isValid()) {
        fail(ErrorGrabacion, QStringLiteral("No se puede crear la carpeta temporal de la grabación."));
        return false;
    }
    Backend& b = *m_backend;
    b.recorderError.clear();
    b.capture = Seam<media::AudioInputs>::get().NuevaCaptura();
    const QString destino = QDir(b.folder->path()).filePath(QStringLiteral("grabacion.wav"));
    QString error;
    if (!b.capture->Iniciar(destino, error)) {
        fail(ErrorGrabacion, QStringLiteral("Error al grabar el audio: ") + error);
        b.DropRecording();
        return false;
    }
    // Set only once the capture has started, so StopRecorder never tries to finish one that failed
    // to begin.
    b.target = destino;
    succeed();
    setMode(TMPModes::mpRecording);
    return true;
}

bool TMediaPlayer::Save(const QString& fileName)
{
    if (m_mode == TMPModes::mpNotReady) {
        fail(ErrorNoAbierto, QStringLiteral("El reproductor de audio no está abierto."));
        return false;
    }
    // Stopping closes the WAV file, so that the copy holds all its samples; paused playback is
    // stopped as well.
    if (m_mode == TMPModes::mpRecording || m_mode == TMPModes::mpPaused)
        Stop();
    const bool grabado = !m_backend->recording.isEmpty();
    const QString origen = grabado ? m_backend->recording : m_openedFile;
    if (origen.isEmpty() || !QFileInfo(origen).isFile()) {
        fail(ErrorArchivo, QStringLiteral("No hay ninguna grabación que guardar."));
        return false;
    }
    // Saving a file onto itself succeeds without writing. A target that does not exist yet has an
    // empty canonical path, which cannot match, since `origen` was found above.
    if (QFileInfo(origen).canonicalFilePath() == QFileInfo(fileName).canonicalFilePath()) {
        succeed();
        return true;
    }
    QFile entrada(origen);
    // Written whole or not at all: a file already there stays as it was on
    // failure.
    QSaveFile salida(fileName);
    // The file is read whole into memory: a minute of 16-bit mono at 44,100 Hz is 44,100 * 2 * 60
    // bytes, about 5.3 MB.
    if (!entrada.open(QIODevice::ReadOnly) || !salida.open(QIODevice::WriteOnly) ||
        salida.write(entrada.readAll()) < 0 || !salida.commit()) {
        fail(ErrorArchivo, QStringLiteral("No se puede guardar el archivo de audio: ") + fileName);
        return false;
    }
    // After copying an opened file the player goes on with the copy. A recording stays in the
    // temporary folder and is still the one played.
    if (!grabado)
        m_openedFile = fileName;
    succeed();
    return true;
}

// True during a recording, even paused, and once one is finished. Save does not reset it.
bool TMediaPlayer::Recorded() const
{
    return !m_backend->recording.isEmpty() || m_backend->Recording();
}

// OnClick runs before the action and can cancel it by clearing `hacer`.
void TMediaPlayer::Click(TMPBtnType button)
{
    bool hacer = true;
    if (OnClick)
        OnClick(button, hacer);
    if (!hacer)
        return;
    bool bien = true;
    switch (button) {
    // When paused, Play goes through Pause, which can also continue a recording; Play alone would
    // only address the player.
    case btPlay: bien = m_mode == TMPModes::mpPaused ? Pause() : Play(); break;
    case btPause: bien = Pause(); break;
    case btStop: bien = Stop(); break;
    case btRecord: bien = StartRecording(); break;
    }
    if (!bien)
        Interaction().message({QStringLiteral("A"), MessageKindCaption(QStringLiteral("A")), m_errorMessage, {}, {}});
}
