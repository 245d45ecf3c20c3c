// Voice dictation with a scripted sound input and transcription: the marked
// field and where the text goes, the recording's file and header, the
// refusals, and what happens to the recording when transcribing fails.
#include "components/QZLTable.h"
#include "genew/dialogs/Dictado.h"
#include "genew/framework/MarcaDictado.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/media/MicrofonoPrueba.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

using namespace datamoduletest;

// The AI settings of the general parameters.
struct AjustesIA : ServiciosVentanas {
    // One name=value pair per line. Tests replace the whole text to take the key or the model
    // away.
    QString cfg = "ChatGPTAPIKey=sk-prueba\r\nLangModel=gpt-4o";
    QString ConfiguracionIA() override { return cfg; }
};

// Stands in for the transcription service. It notes the call, reads the audio, and only then fails
// or answers, so a failed call is recorded as well.
struct Transcriptor : TranscriptorAudio {
    // The final full stop is there on purpose: the field is expected to receive "hola" without it.
    QString texto = "hola.";
    QString error;  // non-empty: the service fails with it
    QStringList llamadas;
    QByteArray bytes;  // the file as the service got it
    QString Transcribir(const QString& clave, const QString& modelo, const QString& archivo, const QString& m,
                        const QString& idioma) override
    {
        // Only the file's name is noted, not its folder, so the expected line does not depend on
        // where recordings are kept.
        llamadas << QStringList{clave, modelo, QFileInfo(archivo).fileName(), m, idioma}.join("|");
        QFile f(archivo);
        // The file has to be read during the call, because a successful dictation deletes it
        // afterwards.
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        if (!error.isEmpty())
            throw Exception(error);
        return texto;
    }
};

// Background colour that marks the field being dictated into.
const QColor kMarca(0xFF, 0xEB, 0xEB);

// Replaces the microphone, the transcription service, the AI settings and the user. Whether a
// dictation is running is asked through free functions and not through an object of the fixture,
// so it would outlast a test; TearDown therefore ends any that is left.
class DictationTest : public CreatedModuleTest {
protected:
    MicrofonoPrueba mic;
    ScopedSeam<media::AudioInputs> usarMic{mic};
    Transcriptor ia;
    ScopedSeam<TranscriptorAudio> usarIA{ia};
    ScriptedInteraction user;
    std::unique_ptr<ScopedInteraction> u;
    AjustesIA ajustes;
    // Held by pointer so that a test can drop these settings before it ends, as the F7 one does.
    std::unique_ptr<ScopedSeam<ServiciosVentanas>> usarAjustes;
    QWidget ventana;
    // Both fields are children of ventana, which deletes them, so it has to be declared before
    // them.
    QPlainTextEdit* memo = new QPlainTextEdit(&ventana);
    QLineEdit* edit = new QLineEdit(&ventana);

    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function. Without this return
        // the lines below would go on with a module that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        form().CodigoUsuarioActual = "ana";
        form().NivelAccesoIA = "Total";
        u = std::make_unique<ScopedInteraction>(user);
        usarAjustes = std::make_unique<ScopedSeam<ServiciosVentanas>>(ajustes);
    }
    void TearDown() override
    {
        if (DictadoActivo())  // a failed test leaves no recording behind
            ConmutarDictado(edit);
        // The seams go after the toggle above, which may still need the settings and the user to
        // finish a dictation.
        usarAjustes.reset();
        u.reset();
        CreatedModuleTest::TearDown();
    }
    // Joins the messages shown as "kind: text" lines, used to explain a failed check.
    std::string avisos() const
    {
        std::string r;
        for (const MessageRequest& m : user.messages)
            r += s(m.kind) + ": " + s(m.text) + "\n";
        return r;
    }
};

TEST_P(DictationTest, TheSecondToggleOnAnotherFieldFillsTheMarkedMemo)
{
    memo->setPlainText("línea uno");
    const QColor antes = memo->palette().color(QPalette::Base);
    ConmutarDictado(memo);
    ASSERT_TRUE(DictadoActivo()) << avisos();
    EXPECT_EQ(DictadoControlObjetivo().data(), memo);
    EXPECT_EQ(memo->palette().color(QPalette::Base), kMarca);
    ASSERT_EQ(mic.archivos.size(), 1);
    const QString archivo = mic.archivos[0];
    // Eight digits of date and nine of time, milliseconds included, as in 20260304_050607089.
    EXPECT_TRUE(QRegularExpression("/Audio_ana_\\d{8}_\\d{9}\\.wav$").match(archivo).hasMatch()) << s(archivo);

    // The second toggle only stops: the field it is given is ignored, and the text goes to the one
    // marked by the first.
    ConmutarDictado(edit);
    EXPECT_FALSE(DictadoActivo());
    // The text is appended on a line of its own, and "hola." has lost its full stop.
    EXPECT_EQ(s(memo->toPlainText()), "línea uno\nhola");
    EXPECT_EQ(s(edit->text()), "");
    EXPECT_EQ(memo->palette().color(QPalette::Base), antes);
    EXPECT_TRUE(DictadoControlObjetivo().isNull());
    ASSERT_EQ(ia.llamadas.size(), 1);
    // The key and gpt-4o come from the settings text; gpt-transcribe and es are in no setting of
    // this fixture, so the dictation supplies them.
    EXPECT_EQ(s(ia.llamadas[0]), "sk-prueba|gpt-4o|" + s(QFileInfo(archivo).fileName()) + "|gpt-transcribe|es");
    // PCM mono, 44,100 Hz, 16 bits: 88,200 bytes a second, blocks of 2.
    EXPECT_EQ(ia.bytes.toHex(), QByteArray("524946462800000057415645666d74201000000001000100"
                                           "44ac000088580100020010006461746104000000"
                                           "01000200"));
    EXPECT_FALSE(QFileInfo::exists(archivo));
    EXPECT_TRUE(user.messages.empty()) << avisos();

    // Three dots stay; into an empty edit the text alone.
    ia.texto = "espera...";
    ConmutarDictado(edit);
    ConmutarDictado(edit);
    EXPECT_EQ(s(edit->text()), "espera...");
}

TEST_P(DictationTest, ADataAwareFieldInBrowseIsLeftInEditWithTheTextAppended)
{
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Notas) VALUES (1, 1, 'nota')");
    TQZLTable* t = tabla("LINEAPRB");
    TDataSource fuente;
    fuente.SetDataSet(t);
    auto* campo = new TDBMemo(&ventana);
    campo->SetDataSource(&fuente);
    campo->SetDataField("Notas");
    // Starting in browse is a precondition: otherwise dsEdit below would not show that dictation
    // opened the edit.
    ASSERT_EQ(t->State(), dsBrowse);
    ConmutarDictado(campo);
    ConmutarDictado(campo);
    // Dictation changes the field but does not post, which leaves saving or cancelling to the
    // user.
    EXPECT_EQ(t->State(), dsEdit) << avisos();
    // The table's text is joined with "\r\n", where the plain memo above reads back "\n".
    EXPECT_EQ(s(t->FieldByName("Notas")->AsString()), "nota\r\nhola");
    // Cancelling brings the stored value back: the database still says "nota", so nothing was
    // written.
    t->Cancel();
    EXPECT_EQ(s(sql("SELECT Notas FROM LINEAPRB")), "nota");
    delete t;
}

TEST_P(DictationTest, RefusedWithoutAccessAndNotKeptForAnotherKindOfControl)
{
    form().NivelAccesoIA = "Ninguno";
    ConmutarDictado(edit);
    EXPECT_FALSE(DictadoActivo());
    EXPECT_TRUE(DictadoControlObjetivo().isNull());
    // No file was asked of the microphone, so the refusal comes before recording starts.
    EXPECT_TRUE(mic.archivos.isEmpty());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].kind), "A");
    EXPECT_EQ(s(user.messages[0].text),
              "Su nivel de acceso a la IA es insuficiente. Póngase en contacto con su Administrador.");

    // A level other than "Ninguno", so that the button and the null pointer are turned down for
    // what they are and not for lack of access.
    form().NivelAccesoIA = "Consultas";
    QPushButton boton(&ventana);
    ConmutarDictado(&boton);
    ConmutarDictado(nullptr);
    EXPECT_FALSE(DictadoActivo());
    EXPECT_TRUE(DictadoControlObjetivo().isNull());
    EXPECT_TRUE(mic.archivos.isEmpty());
    // Still the single message from the first refusal: an unsuitable control is ignored silently.
    EXPECT_EQ(user.messages.size(), 1u) << avisos();
}

TEST_P(DictationTest, NoKeyDeletesTheRecordingAFailedTranscriptionKeepsIt)
{
    // cfg and error set up the failure; seQueda tells whether the recording must still exist
    // afterwards.
    struct Case {
        const char* nombre;
        const char* cfg;
        const char* error;
        const char* aviso;
        bool seQueda;
    };
    // A key made of blanks counts as no key. The second case has a key but no LangModel line, and
    // still reaches the service.
    for (const Case& c :
         {Case{"sin clave", "ChatGPTAPIKey=   \r\nLangModel=gpt-4o", "",
               "No se ha configurado la API Key de IA para transcribir audio.", false},
          Case{"servicio caído", "ChatGPTAPIKey=sk-prueba", "Error HTTP 500: caído",
               "No ha sido posible transcribir el audio. Motivo: Error HTTP 500: caído", true}}) {
        SCOPED_TRACE(c.nombre);
        user.messages.clear();
        ajustes.cfg = c.cfg;
        ia.error = c.error;
        memo->setPlainText("previo");
        ConmutarDictado(memo);
        // The missing key does not prevent recording: it is reported when the dictation ends, so
        // both cases have a file to look for below.
        ConmutarDictado(memo);
        EXPECT_FALSE(DictadoActivo());
        EXPECT_EQ(s(memo->toPlainText()), "previo");
        EXPECT_EQ(memo->palette().color(QPalette::Base) == kMarca, false);
        ASSERT_EQ(user.messages.size(), 1u) << avisos();
        EXPECT_EQ(s(user.messages[0].kind), "A");
        EXPECT_EQ(s(user.messages[0].text), c.aviso);
        EXPECT_EQ(QFileInfo::exists(mic.archivos.last()), c.seQueda);
    }
}

TEST_P(DictationTest, ATargetWhoseWindowClosedGetsNothingAndSoundFailuresAreShown)
{
    auto* otra = new QWidget;
    // Closing the window then destroys it together with the field being dictated into.
    otra->setAttribute(Qt::WA_DeleteOnClose);
    auto* campo = new QLineEdit(otra);
    otra->show();
    ConmutarDictado(campo);
    ASSERT_TRUE(DictadoActivo());
    otra->close();
    // The deletion is only posted by close(), and no event loop is running here, so it has to be
    // delivered by hand before the next toggle.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With its target gone the dictation ends quietly: the service is not called, the recording is
    // deleted, and the field given here does not take the target's place.
    ConmutarDictado(edit);
    EXPECT_FALSE(DictadoActivo());
    EXPECT_TRUE(ia.llamadas.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mic.archivos.last()));
    EXPECT_EQ(s(edit->text()), "");
    EXPECT_TRUE(user.messages.empty()) << avisos();

    // paso names the step that fails, while errorInicio and errorFin hold the reason for a failure
    // at the start or at the end.
    struct Case {
        const char* nombre;
        bool hayEntrada;
        const char* errorInicio;
        const char* errorFin;
        media::PasoCaptura paso;
        const char* aviso;
    };
    using P = media::PasoCaptura;
    for (const Case& c :
         {Case{"sin entrada", false, "", "", P::Ninguno,
               "No se pudo iniciar el microfono: No hay ningún dispositivo de grabación de audio disponible."},
          Case{"formato", true, "no admite el formato", "", P::Formato,
               "No se pudo configurar la calidad del audio: no admite el formato"},
          Case{"ocupado", true, "dispositivo ocupado", "", P::Grabacion,
               "No se pudo iniciar la grabacion de audio: dispositivo ocupado"},
          Case{"sin respuesta", true, "", "dejó de responder", P::Detencion,
               "No se pudo detener la grabacion de audio: dejó de responder"},
          Case{"sin disco", true, "", "disco lleno", P::Guardado, "No se pudo guardar el audio: disco lleno"}}) {
        SCOPED_TRACE(c.nombre);
        user.messages.clear();
        // Every setting of the microphone is assigned in each pass, so no failure carries over
        // from the case before.
        mic.hayEntrada = c.hayEntrada;
        mic.errorInicio = c.errorInicio;
        mic.errorFin = c.errorFin;
        mic.pasoFallo = c.paso;
        ConmutarDictado(edit);
        // The first three cases fail on starting, and toggling again would begin a new dictation.
        // The last two fail on stopping or saving, so they need the second toggle.
        if (DictadoActivo())
            ConmutarDictado(edit);
        EXPECT_FALSE(DictadoActivo());
        EXPECT_TRUE(DictadoControlObjetivo().isNull());
        EXPECT_NE(edit->palette().color(QPalette::Base), kMarca);
        ASSERT_EQ(user.messages.size(), 1u) << avisos();
        // The text is built in layers. For "sin disco": the common opening, then "No se pudo
        // guardar el audio: ", then "disco lleno".
        EXPECT_EQ(s(user.messages[0].text), "No ha sido posible transcribir el audio. Motivo: " + std::string(c.aviso));
    }
    EXPECT_EQ(s(edit->text()), "");
}

TEST_P(DictationTest, F7InAWindowTogglesDictationIntoTheFocusedField)
{
    usarAjustes.reset();  // the general parameters of a new company: no key
    InstalarDictado();
    ventana.setLayout(new QVBoxLayout);
    ventana.layout()->addWidget(memo);
    ventana.layout()->addWidget(edit);
    ventana.show();
    edit->setFocus();
    // The key handler is only given the window, so the field must already have its focus.
    ASSERT_EQ(ventana.focusWidget(), edit);
    int tecla = Qt::Key_F7;
    form().FormKeyDownStandard(&ventana, tecla, Qt::NoModifier);
    EXPECT_TRUE(DictadoActivo());
    EXPECT_EQ(DictadoControlObjetivo().data(), edit);
    // Set again because the handler receives the variable and may have changed it during the first
    // call.
    tecla = Qt::Key_F7;
    form().FormKeyDownStandard(&ventana, tecla, Qt::NoModifier);
    EXPECT_FALSE(DictadoActivo());
    ASSERT_EQ(user.messages.size(), 1u) << avisos();
    // The complaint about the key shows that the second F7 ended the dictation and went on to
    // transcribe.
    EXPECT_EQ(s(user.messages[0].text), "No se ha configurado la API Key de IA para transcribir audio.");
}

TEST(DictationTexts, LinesJoinedAndTheRecordingsName)
{
    struct Case {
        const char* nuevo;
        const char* existente;
        const char* unido;
    };
    // The new text comes first in each case. An empty side adds no line break, and the last case
    // loses the break after "hola" and the blanks before "antes".
    for (const Case& c : {Case{"hola", "", "hola"}, Case{"", "antes", "antes"}, Case{"hola", "antes", "antes\r\nhola"},
                          Case{"hola\r\n", "  antes", "antes\r\nhola"}})
        EXPECT_EQ(UnirLineasTexto(c.nuevo, c.existente).toStdString(), c.unido) << c.nuevo << "/" << c.existente;
    // Each part is padded to its full width: 5:06:07 and 89 ms become 050607089, which keeps names
    // the same length.
    EXPECT_EQ(NombreArchivoDictado("/tmp/v", "ana", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89))).toStdString(),
              "/tmp/v/Audio_ana_20260304_050607089.wav");
}

VOSKELT_DATAMODULE_BACKENDS(DictationTest);

}  // namespace
