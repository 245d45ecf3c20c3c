// The media player bar without a sound device: buttons, open and close,
// clear errors for a missing file or input, and saving what is open.
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/widgets/TMediaPlayer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {


// Drives TMediaPlayer through its calls and its buttons, with small text files in a temporary
// folder in place of real audio, so that contents can be compared exactly. What the player asks
// about audio inputs is answered by a test double put in through ScopedSeam: this one reports no
// input, while Microfono hands out captures that write a known text. Warnings go to a
// ScriptedInteraction, whose message list the tests count and read. A double is declared before
// its scope object and before the player, so it is destroyed after them.
struct SinEntrada : media::AudioInputs {
    bool HayEntradaAudio() override { return false; }
};

// A microphone that "records" a fixed text into the file when it stops.
struct Microfono : media::AudioInputs {
    // Keeps a reference to the Microfono that made it and writes to its log, so the Microfono must
    // outlive every capture.
    struct Captura : media::AudioCapture {
        Microfono& m;
        QString archivo;
        bool enCurso = false;
        explicit Captura(Microfono& m) : m(m) {}
        // Only notes the path and creates no file. The return value is the assignment itself, so
        // it marks the capture as running and reports success at once.
        bool Iniciar(const QString& a, QString&) override { archivo = a; return enCurso = true; }
        void Pausar() override { m.log << "pausa"; }
        void Reanudar() override { m.log << "sigue"; }
        bool EnCurso() const override { return enCurso; }
        // The text reaches the file only here, so a copy taken before the recording ends would
        // lack "RIFF-voz".
        bool Terminar(QString&) override
        {
            QFile f(archivo);
            if (f.open(QIODevice::WriteOnly))
                f.write("RIFF-voz");
            enCurso = false;
            m.log << "fin";
            return true;
        }
    };
    // Records the calls in order, across all captures of this microphone.
    QStringList log;
    bool HayEntradaAudio() override { return true; }
    std::unique_ptr<media::AudioCapture> NuevaCaptura() override { return std::make_unique<Captura>(*this); }
};

// A file that cannot be opened reads as empty, so a comparison with known content fails for a
// missing file too.
QByteArray LeerArchivo(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly empties an existing file first. The QFile closes on return, so the
// content is on disk when the caller goes on.
void Escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// "P", "p": play shown, enabled; likewise u(pause), s(top), r(ecord); "-" hidden.
std::string Botones(const TMediaPlayer& p)
{
    std::string r;
    // The order here fixes the order of the letters in the result: play, pause, stop, record.
    const std::pair<TMediaPlayer::TMPBtnType, char> botones[] = {
        {TMediaPlayer::btPlay, 'p'}, {TMediaPlayer::btPause, 'u'}, {TMediaPlayer::btStop, 's'}, {TMediaPlayer::btRecord, 'r'}};
    for (auto [b, c] : botones) {
        // The button is found by its object name. The player is never shown in these tests, so
        // visibility is asked relative to it with isVisibleTo; isVisible would be false
        // throughout.
        const auto* w = p.findChild<QToolButton*>(b == TMediaPlayer::btPlay    ? "btPlay"
                                                  : b == TMediaPlayer::btPause ? "btPause"
                                                  : b == TMediaPlayer::btStop  ? "btStop"
                                                                                : "btRecord");
        // The widgets show what the flags say.
        EXPECT_EQ(w->isVisibleTo(&p), p.ButtonVisible(b));
        EXPECT_EQ(w->isEnabled(), p.ButtonEnabled(b));
        // Hidden wins over enabled: a button that is enabled but not visible gives "-".
        r += !p.ButtonVisible(b) ? '-' : p.ButtonEnabled(b) ? char(std::toupper(c)) : c;
    }
    return r;
}

TEST(TMediaPlayerTest, ButtonsFollowTheFlagsOrTheModeWithAutomaticEnabling)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav");
    Escribir(wav, "RIFF");
    TMediaPlayer p;
    p.SetAutoEnable(false);
    p.SetEnabledButtons(TMediaPlayer::btRecord);
    EXPECT_EQ(Botones(p), "pusR");
    p.SetVisibleButtons(TMediaPlayer::btPlay | TMediaPlayer::btStop);
    // Pause is enabled but hidden and gives "-", play is visible but not enabled and gives "p",
    // and stop is both, hence "p-S-".
    p.SetEnabledButtons(TMediaPlayer::btStop | TMediaPlayer::btPause);
    EXPECT_EQ(Botones(p), "p-S-");

    p.SetVisibleButtons(TMediaPlayer::btPlay | TMediaPlayer::btPause | TMediaPlayer::btStop | TMediaPlayer::btRecord);
    // From here the mode decides: stop and pause are still set in the enabled flags, yet all four
    // letters come out small.
    p.SetAutoEnable(true);
    EXPECT_EQ(Botones(p), "pusr");  // nothing open
    p.SetFileName(wav);
    ASSERT_TRUE(p.Open());
    // An open file at rest can be played or recorded over, but there is nothing to pause or stop.
    EXPECT_EQ(Botones(p), "PusR");
    p.Close();
    EXPECT_EQ(Botones(p), "pusr");
    EXPECT_EQ(p.Mode(), TMediaPlayer::TMPModes::mpNotReady);
}

TEST(TMediaPlayerTest, RecordingWithoutAnInputIsAClearErrorAndWritesNothing)
{
    SinEntrada sin;
    ScopedSeam<media::AudioInputs> usar(sin);
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav");
    Escribir(wav, "RIFF");
    TMediaPlayer p;
    p.SetFileName(wav);
    ASSERT_TRUE(p.Open());
    EXPECT_FALSE(p.StartRecording());
    EXPECT_NE(p.Error(), 0);
    EXPECT_EQ(s(p.ErrorMessage()), "No hay ningún dispositivo de grabación de audio disponible.");
    EXPECT_FALSE(p.Recorded());
    // The failed start leaves the file open and the mode as it was.
    EXPECT_EQ(p.Mode(), TMediaPlayer::TMPModes::mpOpen);

    // The record button runs the handler first, then warns.
    ScriptedInteraction user;
    ScopedInteraction u(user);
    user.answer("A", "");
    QStringList clics;
    // The handler leaves its bool argument alone, so the player's own action still follows.
    p.OnClick = [&](TMediaPlayer::TMPBtnType b, bool&) { clics << QString::number(b); };
    p.Click(TMediaPlayer::btRecord);
    EXPECT_EQ(clics, QStringList{QString::number(TMediaPlayer::btRecord)});
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "No hay ningún dispositivo de grabación de audio disponible.");
    EXPECT_EQ(LeerArchivo(wav), "RIFF");
    // Listing the folder also catches a leftover recording file beside the one opened.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.wav"});

    // A handler that clears DoDefault keeps the player's own action away.
    p.OnClick = [](TMediaPlayer::TMPBtnType, bool& hacer) { hacer = false; };
    p.Click(TMediaPlayer::btRecord);
    // The list keeps earlier messages, so a count still at 1 means no second warning.
    EXPECT_EQ(user.messages.size(), 1u);
}

TEST(TMediaPlayerTest, AMissingFileIsAClearError)
{
    QTemporaryDir dir;
    const QString falta = dir.filePath("no.wav");
    TMediaPlayer p;
    p.SetFileName(falta);
    EXPECT_FALSE(p.Open());
    EXPECT_EQ(s(p.ErrorMessage()), s("No se encuentra el archivo de audio: " + falta));
    // The failed Open leaves the player closed, so Play fails for its own reason and replaces the
    // earlier message.
    EXPECT_FALSE(p.Play());
    EXPECT_EQ(s(p.ErrorMessage()), "El reproductor de audio no está abierto.");

    // A file gone after opening: the play button warns and nothing plays.
    const QString wav = dir.filePath("a.wav");
    Escribir(wav, "RIFF");
    p.SetFileName(wav);
    ASSERT_TRUE(p.Open());
    // Open succeeded while the file existed, so its presence has to be checked again when play is
    // pressed.
    QFile::remove(wav);
    ScriptedInteraction user;
    ScopedInteraction u(user);
    user.answer("A", "");
    p.Click(TMediaPlayer::btPlay);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), s("No se encuentra el archivo de audio: " + wav));
    EXPECT_NE(p.Mode(), TMediaPlayer::TMPModes::mpPlaying);
}

TEST(TMediaPlayerTest, SavingWithoutARecordingWritesTheOpenFile)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav");
    const QString destino = dir.filePath("b.wav");
    Escribir(wav, "RIFF-a");
    // Old content in the target shows that Save replaces an existing file.
    Escribir(destino, "viejo");
    TMediaPlayer p;
    // Nothing is open yet, so there is nothing to save.
    EXPECT_FALSE(p.Save(destino));
    p.SetFileName(wav);
    ASSERT_TRUE(p.Open());
    ASSERT_TRUE(p.Save(destino)) << s(p.ErrorMessage());
    EXPECT_EQ(LeerArchivo(destino), "RIFF-a");
    // The content now lives in the saved file: the first may go.
    QFile::remove(wav);
    const QString otro = dir.filePath("c.wav");
    ASSERT_TRUE(p.Save(otro)) << s(p.ErrorMessage());
    EXPECT_EQ(LeerArchivo(otro), "RIFF-a");
    // A folder that is not there is an error, not a success.
    EXPECT_FALSE(p.Save(dir.filePath("falta/d.wav")));
    EXPECT_EQ(s(p.ErrorMessage()), s("No se puede guardar el archivo de audio: " + dir.filePath("falta/d.wav")));
}

TEST(TMediaPlayerTest, ARecordingIsSavedWholeAndDroppedOnClose)
{
    Microfono mic;
    ScopedSeam<media::AudioInputs> usar(mic);
    QTemporaryDir dir;
    const QString wav = dir.filePath("a.wav");
    Escribir(wav, "RIFF-vacio");
    TMediaPlayer p;
    p.SetFileName(wav);
    ASSERT_TRUE(p.Open());
    ASSERT_TRUE(p.StartRecording()) << s(p.ErrorMessage());
    // Already true while the recording runs, not only once it has ended.
    EXPECT_TRUE(p.Recorded());
    EXPECT_EQ(p.Mode(), TMediaPlayer::TMPModes::mpRecording);
    ASSERT_TRUE(p.Pause());
    // Pause is a toggle: the first call pauses the capture and this one resumes it, logged as
    // "pausa" and "sigue".
    ASSERT_TRUE(p.Pause());
    EXPECT_EQ(p.Mode(), TMediaPlayer::TMPModes::mpRecording);
    // Saving while recording ends the recording first.
    const QString destino = dir.filePath("nota.wav");
    ASSERT_TRUE(p.Save(destino)) << s(p.ErrorMessage());
    // A single "fin" at the end shows that Save finished the capture, and did so once.
    EXPECT_EQ(mic.log, (QStringList{"pausa", "sigue", "fin"}));
    EXPECT_EQ(LeerArchivo(destino), "RIFF-voz");
    // The recording goes to a separate copy, so the opened file keeps its content.
    EXPECT_EQ(LeerArchivo(wav), "RIFF-vacio");
    EXPECT_EQ(p.Mode(), TMediaPlayer::TMPModes::mpStopped);
    // Saving does not clear the mark; Close does.
    EXPECT_TRUE(p.Recorded());
    // Closing drops the unsaved copy of the player.
    p.Close();
    EXPECT_FALSE(p.Recorded());
    // Close discards only the player's copy, not the file already saved.
    EXPECT_EQ(LeerArchivo(destino), "RIFF-voz");
}

}  // namespace
