// The recorder window through AbrirGrabadoraAudio, with a scripted sound
// input: recording and saving under the user's name, leaving without a
// result, the player form, and saving through the file dialog.
#include "genew/dialogs/TfGENEMDIA.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/media/WavFile.h"
#include "tests/platform/media/MicrofonoPrueba.h"
#include "platform/widgets/TMediaPlayer.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace datamoduletest;

// A file that cannot be opened gives empty bytes, the same as an empty file, so a missing
// recording shows up as a failed comparison in the calling test.
QByteArray LeerArchivo(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs each test with a scripted microphone and a scripted user. The seam refers to mic, so mic is
// declared first and destroyed last. The interaction goes in after the base SetUp and comes out
// before the base TearDown.
class AudioRecorderWindowTest : public CreatedModuleTest {
protected:
    MicrofonoPrueba mic;
    ScopedSeam<media::AudioInputs> usar{mic};
    ScriptedInteraction user;
    std::unique_ptr<ScopedInteraction> u;
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        // The user's code becomes part of the recording's name: "ana" gives "Audio_ana.wav".
        form().CodigoUsuarioActual = "ana";
        u = std::make_unique<ScopedInteraction>(user);
    }
    void TearDown() override
    {
        u.reset();
        CreatedModuleTest::TearDown();
    }
    // The window shown, recorded into, then the steps given.
    void grabarY(std::function<void(TfGENEMDIA&)> fin)
    {
        // This only queues the steps; they run when AbrirGrabadoraAudio opens the window, so
        // grabarY has to be called first. fin is captured by copy because the parameter is gone by
        // then.
        user.dialog([fin](QDialog& d) {
            // The cast is unchecked: the next dialog opened after grabarY has to be the recorder.
            auto& w = static_cast<TfGENEMDIA&>(d);
            w.show();
            EXPECT_EQ(w.windowTitle().toStdString(), "Grabadora de Audio");
            EXPECT_EQ(w.lbStatus->text().toStdString(), "Pulse el botón para iniciar la grabación");
            w.MyPlayer->Click(TMediaPlayer::btRecord);
            EXPECT_EQ(w.lbStatus->text().toStdString(), "Grabando...");
            EXPECT_TRUE(w.MyPlayer->ButtonEnabled(TMediaPlayer::btStop));
            EXPECT_FALSE(w.MyPlayer->ButtonEnabled(TMediaPlayer::btRecord));
            w.MyPlayer->Click(TMediaPlayer::btStop);
            EXPECT_EQ(w.lbStatus->text().toStdString(), "La grabación está disponible");
            fin(w);
            return w.result();
        });
    }
};

TEST_P(AudioRecorderWindowTest, RecordStopAndSaveGiveTheUsersRecordingAndLeavingGivesNothing)
{
    grabarY([](TfGENEMDIA& w) { w.pbGrabar->click(); });
    const QString archivo = AbrirGrabadoraAudio("Opciones=");
    EXPECT_EQ(s(QFileInfo(archivo).fileName()), "Audio_ana.wav");
    EXPECT_EQ(s(archivo), s(TfGENEMDIA::ArchivoGrabacion()));
    const QByteArray wav = LeerArchivo(archivo);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The samples start after the 44-byte WAV header. 01000200 is two 16-bit little-endian
    // samples, 1 and 2.
    EXPECT_EQ(wav.mid(44).toHex(), "01000200");
    // Only the read bits of group and others are kept by the mask, and both have to be off. The
    // owner's bits are not compared.
    EXPECT_EQ(QFileInfo(archivo).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_FALSE(QFileInfo::exists(m().ArchivoGrabacionTemporal()));

    grabarY([](TfGENEMDIA& w) { w.pbSalir->click(); });
    EXPECT_EQ(s(AbrirGrabadoraAudio("Opciones=")), "");

    // "&Guardar" while recording stops first: this recording, not the last one.
    mic.muestras = QByteArray::fromHex("0900");
    // Scripted by hand because grabarY presses stop before its last step, and here the recording
    // must still be running when it is saved.
    user.dialog([](QDialog& d) {
        auto& w = static_cast<TfGENEMDIA&>(d);
        w.show();
        w.MyPlayer->Click(TMediaPlayer::btRecord);
        w.pbGrabar->click();
        return w.result();
    });
    EXPECT_EQ(s(AbrirGrabadoraAudio("Opciones=")), s(archivo));
    // The path is the same as for the first recording, so only the content tells them apart: a
    // leftover file would still hold 01000200.
    EXPECT_EQ(LeerArchivo(archivo).mid(44).toHex(), "0900");
    EXPECT_TRUE(user.unexpected.isEmpty()) << s(user.unexpected.join("\n"));
}

TEST_P(AudioRecorderWindowTest, ThePlayerFormPlaysTheNamedFileCutAtAComma)
{
    const QString ruta = dir.filePath("nota.wav");
    {
        // The block ends the writer's life before the window is given the path.
        media::WavFile w(ruta);
        ASSERT_TRUE(w.open());
    }
    std::string caption, status, archivo;
    // Each flag starts at the opposite of what is expected, so a dialog step that never runs fails
    // the checks instead of passing them.
    bool guardar = true, grabar = true, parar = true, play = false, pausa = false;
    user.dialog([&](QDialog& d) {
        auto& w = static_cast<TfGENEMDIA&>(d);
        w.show();
        caption = w.windowTitle().toStdString();
        status = w.lbStatus->text().toStdString();
        archivo = w.MyPlayer->FileName().toStdString();
        guardar = w.pbGrabar->isEnabled();
        play = w.MyPlayer->ButtonVisible(TMediaPlayer::btPlay) && w.MyPlayer->ButtonEnabled(TMediaPlayer::btPlay);
        pausa = w.MyPlayer->ButtonVisible(TMediaPlayer::btPause);
        parar = w.MyPlayer->ButtonVisible(TMediaPlayer::btStop);
        grabar = w.MyPlayer->ButtonVisible(TMediaPlayer::btRecord);
        w.pbSalir->click();
        return w.result();
    });
    // The name runs from "FileName:" to the next comma, so ",SaveDialogON" must not end up in the
    // path.
    EXPECT_EQ(s(AbrirGrabadoraAudio("Opciones=PlayOnly,FileName:" + ruta + ",SaveDialogON")), "");
    EXPECT_EQ(caption, "Reproductor de Audio");
    EXPECT_EQ(status, "Pulse el botón de reproducir");
    EXPECT_EQ(archivo, s(ruta));
    EXPECT_FALSE(guardar);
    EXPECT_TRUE(play);
    EXPECT_TRUE(pausa);
    EXPECT_FALSE(parar);
    EXPECT_FALSE(grabar);

    struct Case {
        const char* opciones;
        const char* archivo;
    };
    // A comma ends the name even when it belongs to it: "/datos/uno,dos.wav" is cut to
    // "/datos/uno". The order of the options does not matter, and an empty name and a missing one
    // both give "".
    for (const Case& c : {Case{"PlayOnly,FileName:/datos/a.wav", "/datos/a.wav"},
                          Case{"FileName:/datos/uno,dos.wav,PlayOnly", "/datos/uno"},
                          Case{"PlayOnly,FileName:", ""}, Case{"PlayOnly", ""}})
        EXPECT_EQ(s(TfGENEMDIA::ArchivoOpciones(c.opciones)), c.archivo) << c.opciones;
}

TEST_P(AudioRecorderWindowTest, SavingThroughTheDialogGivesTheFileAnErrorOrNothing)
{
    const QString elegido = dir.filePath("mio.wav");
    grabarY([](TfGENEMDIA& w) { w.pbGrabar->click(); });
    // The chosen path and the answer to the closing message are queued before the window opens,
    // since the call below does not return until both have been used.
    user.file(elegido);
    user.answer("I", "");
    EXPECT_EQ(s(AbrirGrabadoraAudio("Opciones=SaveDialogON")), s(elegido));
    EXPECT_EQ(LeerArchivo(elegido).mid(44).toHex(), "01000200");
    // An assertion that stops the test, because back() on an empty list is undefined.
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(s(user.messages.back().text), "El archivo ha sido guardado correctamente");

    // A folder that does not exist: the player's error, as a result and a warning.
    grabarY([](TfGENEMDIA& w) { w.pbGrabar->click(); });
    user.file(dir.filePath("no/existe/mio.wav"));
    user.answer("A", "");
    const QString r = AbrirGrabadoraAudio("Opciones=SaveDialogON");
    EXPECT_TRUE(r.startsWith("Error: No se puede guardar el archivo de audio: ")) << s(r);
    EXPECT_EQ(s(user.messages.back().kind), "A");
    // mid(7) drops the seven characters of "Error: ", so the warning has to carry the same reason
    // as the returned text.
    EXPECT_EQ(s(user.messages.back().text), "Se ha producido un error al guardar el archivo. " + s(r.mid(7)));

    // Cancelled: nothing, though the window closed with OK.
    grabarY([](TfGENEMDIA& w) { w.pbGrabar->click(); });
    user.file("");
    EXPECT_EQ(s(AbrirGrabadoraAudio("Opciones=SaveDialogON")), "");
    EXPECT_TRUE(user.unexpected.isEmpty()) << s(user.unexpected.join("\n"));
}

// TEST_P only defines the cases; they need the suite instantiated with its parameters in order to
// run.
VOSKELT_DATAMODULE_BACKENDS(AudioRecorderWindowTest);

}  // namespace
