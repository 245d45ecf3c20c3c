// The voice recorder's services on a player bar, with and without a sound
// input.
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/widgets/TMediaPlayer.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace datamoduletest;

// Stands for a machine with no sound input, so the outcome does not depend on the hardware running
// the test. Only the presence query is overridden; asking for a capture falls to the base class.
struct SinEntrada : media::AudioInputs {
    bool HayEntradaAudio() override { return false; }
};

// A microphone that "records" a fixed text into the file when it stops.
struct Microfono : media::AudioInputs {
    struct Captura : media::AudioCapture {
        QString archivo;
        bool enCurso = false;
        bool Iniciar(const QString& a, QString&) override
        {
            archivo = a;
            // Assigns and returns in one step, so starting always succeeds and the error text is
            // left untouched.
            return enCurso = true;
        }
        void Pausar() override {}
        void Reanudar() override {}
        bool EnCurso() const override { return enCurso; }
        bool Terminar(QString&) override
        {
            // WriteOnly truncates, so the text replaces whatever the recorder had put in the file
            // at the start.
            QFile f(archivo);
            if (f.open(QIODevice::WriteOnly))
                f.write("RIFF-voz");
            enCurso = false;
            return true;
        }
    };
    bool HayEntradaAudio() override { return true; }
    std::unique_ptr<media::AudioCapture> NuevaCaptura() override { return std::make_unique<Captura>(); }
};

// A file that cannot be opened reads as empty, so comparing with a non-empty text also fails when
// the file is missing.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Shown buttons in upper case when enabled: P(lay), U (pause), S(top), R(ecord).
std::string Botones(const TMediaPlayer& p)
{
    std::string r;
    // The order of the pairs fixes each letter's place, and hidden wins over enabled: "puSr" is
    // four visible buttons with only Stop enabled, "pu--" has Stop and Record hidden.
    for (auto [b, c] : {std::pair{TMediaPlayer::btPlay, 'p'}, std::pair{TMediaPlayer::btPause, 'u'},
                        std::pair{TMediaPlayer::btStop, 's'}, std::pair{TMediaPlayer::btRecord, 'r'}})
        r += !p.ButtonVisible(b) ? '-' : p.ButtonEnabled(b) ? char(std::toupper(c)) : c;
    return r;
}

// The in-progress file as it starts: one silent sample of 8-bit mono PCM at
// 22,050 Hz, then CR LF.
const QByteArray kWavInicial = QByteArray::fromHex(
    "524946463400000057415645666d74201200000001000100225600002256000001000800280066616374040000000100"
    "000064617461010000008000"
    "0d0a");

class AudioRecorderTest : public CreatedModuleTest {};

TEST_P(AudioRecorderTest, PlayerButtonsOfARecorderAndOfAPlayer)
{
    struct Case {
        const char* opciones;
        std::string botones;
        bool autoEnable;
    };
    for (const Case& c : {Case{"", "pusR", false}, Case{"PlayOnly", "pu--", true},
                          Case{"PlayOnly,FileName:/tmp/x.wav", "pu--", true}}) {
        // A new player for each case, so no button state carries over from the previous options.
        TMediaPlayer p;
        m().SetAudioRecorder(&p, c.opciones);
        EXPECT_EQ(Botones(p), c.botones) << c.opciones;
        EXPECT_EQ(p.AutoEnable(), c.autoEnable) << c.opciones;
        EXPECT_EQ(p.DeviceType(), TMediaPlayer::TMPDeviceTypes::dtWaveAudio);
    }
}

TEST_P(AudioRecorderTest, ARecordingIsSavedUnderItsNameAndTheInProgressFileGoes)
{
    Microfono mic;
    // Declared after mic and therefore destroyed before it, so the replacement never outlives the
    // object it refers to.
    ScopedSeam<media::AudioInputs> usar(mic);
    form().CodigoUsuarioActual = "ana";
    // The user code has to be set first, because it becomes part of the temporary file's name.
    const QString temporal = m().ArchivoGrabacionTemporal();
    EXPECT_EQ(s(QFileInfo(temporal).fileName()), "RecordTemp_ana.wav");
    {
        // The block closes the file, flushing it, before the recorder uses the same path. Any of
        // these bytes surviving the start would break the exact comparison with kWavInicial.
        QFile viejo(temporal);  // left by an earlier run
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("basura de otra grabación");
    }
    TMediaPlayer p;
    m().SetAudioRecorder(&p, "");
    // The window's handler runs before the player's own action.
    const QString final = dir.filePath("Audio_ana.wav");
    p.OnClick = [&](TMediaPlayer::TMPBtnType b, bool&) {
        if (b == TMediaPlayer::btRecord) {
            m().StartAudioRecorder(&p);
            // Checked inside the handler, to see what StartAudioRecorder itself left before the
            // player's own action changes anything.
            EXPECT_EQ(Leer(temporal), kWavInicial);
            EXPECT_EQ(s(p.FileName()), s(temporal));
            EXPECT_EQ(Botones(p), "puSr");
        } else if (b == TMediaPlayer::btStop) {
            m().EndAudioRecorder(&p, final);
        }
    };
    // fromHex skips characters that are not hex digits, so a slip in the literal would only show
    // as a wrong length.
    EXPECT_EQ(kWavInicial.size(), 62);
    p.Click(TMediaPlayer::btRecord);
    EXPECT_EQ(p.Mode(), TMediaPlayer::TMPModes::mpRecording);
    p.Click(TMediaPlayer::btStop);
    // Only Terminar writes this text, so finding it here, rather than the 62 starting bytes, shows
    // the capture was ended before its result was taken.
    EXPECT_EQ(Leer(final), "RIFF-voz");
    EXPECT_FALSE(QFileInfo::exists(temporal));
    EXPECT_EQ(s(p.FileName()), s(final));
    EXPECT_EQ(Botones(p), "PUsR");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(AudioRecorderTest, WithoutAnInputTheUserIsToldAndNothingIsWritten)
{
    SinEntrada sin;
    ScopedSeam<media::AudioInputs> usar(sin);
    ScriptedInteraction user;
    ScopedInteraction u(user);
    // Queued before the click, since the message appears while Click is still running.
    user.answer("A", "");
    form().CodigoUsuarioActual = "ana";
    const QString final = dir.filePath("Audio_ana.wav");
    {
        // An earlier recording under the final name, which a Stop with nothing captured must not
        // overwrite.
        QFile anterior(final);
        ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
        anterior.write("RIFF-anterior");
    }
    TMediaPlayer p;
    m().SetAudioRecorder(&p, "");
    p.OnClick = [&](TMediaPlayer::TMPBtnType b, bool&) {
        if (b == TMediaPlayer::btRecord)
            m().StartAudioRecorder(&p);
        else if (b == TMediaPlayer::btStop)
            m().EndAudioRecorder(&p, final);
    };
    p.Click(TMediaPlayer::btRecord);
    // An assertion that ends the test, because the next line indexes the first message.
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "No hay ningún dispositivo de grabación de audio disponible.");
    // The bar changes to its recording state even without an input, so the user still has to press
    // Stop to get Play and Record back.
    EXPECT_EQ(Botones(p), "puSr");
    p.Click(TMediaPlayer::btStop);
    EXPECT_EQ(Leer(final), "RIFF-anterior");
    EXPECT_FALSE(QFileInfo::exists(m().ArchivoGrabacionTemporal()));
    EXPECT_EQ(Botones(p), "PUsR");
}

VOSKELT_DATAMODULE_BACKENDS(AudioRecorderTest);

}  // namespace
