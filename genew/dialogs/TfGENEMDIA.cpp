/*
 * Shows a player bar that records or plays audio and hands a file name back to the caller.
 * AbrirGrabadoraAudio puts the options in a window on the stack and runs it modally; showing the
 * window chooses between playing and recording, the bar's buttons pass through MyPlayerClick to
 * the data module, and the save button fills Resultado before it closes. The options have to be
 * set before the window is shown, since showEvent reads them.
 */
#include "genew/dialogs/TfGENEMDIA.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/TMediaPlayer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfGENEMDIA* fGENEMDIA = nullptr;

namespace {

// Matches anywhere in the option text, not item by item, so an option word inside a "FileName:"
// path counts as well.
bool TieneOpcion(const QString& Opciones, const QString& Opcion)
{
    return Opciones.contains(Opcion);
}

}  // namespace

TfGENEMDIA::TfGENEMDIA(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEMDIA"));
    setWindowTitle(QStringLiteral("Grabadora de Audio"));
    resize(360, 150);
    auto* raiz = new QVBoxLayout(this);
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setMinimumHeight(36);
    MyPlayer = new TMediaPlayer(Panel);
    MyPlayer->setObjectName(QStringLiteral("MyPlayer"));
    raiz->addWidget(Panel);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAlignment(Qt::AlignCenter);
    lbStatus->setWordWrap(true);
    raiz->addWidget(lbStatus, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    pbGrabar = new QPushButton(QStringLiteral("&Guardar"), this);
    pbGrabar->setObjectName(QStringLiteral("pbGrabar"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setObjectName(QStringLiteral("pbSalir"));
    botones->addWidget(pbGrabar);
    botones->addWidget(pbSalir);
    raiz->addLayout(botones);
    connect(pbGrabar, &QPushButton::clicked, this, &TfGENEMDIA::pbGrabarClick);
    // "&Salir" closes with the result "close": the caller gets nothing.
    connect(pbSalir, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The player reports its buttons through this callback, which captures the window; the player
    // is a child of Panel and so goes away with it.
    MyPlayer->OnClick = [this](TMediaPlayer::TMPBtnType b, bool& hacer) { MyPlayerClick(b, hacer); };
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
}

TfGENEMDIA::~TfGENEMDIA()
{
    // Clears the global only if it still points here, so destroying one window does not drop the
    // pointer to another.
    if (fGENEMDIA == this)
        fGENEMDIA = nullptr;
}

// The name depends only on the folder and the user code, so a user's recordings share one path:
// folder "/tmp" and code "7" give "/tmp/Audio_7.wav".
QString TfGENEMDIA::ArchivoGrabacion()
{
    QString carpeta = CarpetaTemporalInstalacion();
    if (!carpeta.endsWith(QLatin1Char('/')) && !carpeta.endsWith(QLatin1Char('\\')))
        carpeta += QLatin1Char('/');
    return carpeta + QStringLiteral("Audio_") + (fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString()) +
           QStringLiteral(".wav");
}

QString TfGENEMDIA::ArchivoOpciones(const QString& Opciones)
{
    const QString marca = QStringLiteral("FileName:");
    const int i = Opciones.indexOf(marca);
    if (i < 0)
        return QString();
    // In "PlayOnly,FileName:/tmp/a.wav" the mark is at 9 and is 9 long, so the path starts at 18
    // and, with no comma after it, runs to the end. A path that contains a comma is cut there.
    const int desde = i + marca.size();
    const int coma = Opciones.indexOf(QLatin1Char(','), desde);
    return coma < 0 ? Opciones.mid(desde) : Opciones.mid(desde, coma - desde);
}

void TfGENEMDIA::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (fGENEINIC) {
        fGENEINIC->ConfigurarAspecto(this);
        fGENEINIC->SetInternacionalizacion(this, QString());
    }
    if (TieneOpcion(Opciones, QStringLiteral("PlayOnly"))) {
        setWindowTitle(QStringLiteral("Reproductor de Audio"));
        lbStatus->setText(QStringLiteral("Pulse el botón de reproducir"));
        // With saving disabled, a playback window can't be accepted by its button, so its caller
        // receives an empty text.
        pbGrabar->setEnabled(false);
        MyPlayer->SetFileName(ArchivoOpciones(Opciones));
        MyPlayer->Open();
    } else {
        setWindowTitle(QStringLiteral("Grabadora de Audio"));
        lbStatus->setText(QStringLiteral("Pulse el botón para iniciar la grabación"));
    }
    if (ModuloDatos)
        ModuloDatos->SetAudioRecorder(MyPlayer, Opciones);
    ColocarBarra();
    pbSalir->setFocus();
}

void TfGENEMDIA::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    ColocarBarra();
}

void TfGENEMDIA::ColocarBarra()
{
    // Leaves 20 pixels on each side: a panel 300 wide gives a bar of 260 starting at 20. The max
    // keeps the width from going negative on a panel narrower than 40.
    const int ancho = std::max(0, Panel->width() - 40);
    MyPlayer->setGeometry((Panel->width() - ancho) / 2, (Panel->height() - MyPlayer->sizeHint().height()) / 2, ancho,
                          MyPlayer->sizeHint().height());
}

// The second argument is left as it came, so whatever the player set for its default action
// stands.
void TfGENEMDIA::MyPlayerClick(int Boton, bool&)
{
    switch (Boton) {
    case TMediaPlayer::btRecord:
        if (ModuloDatos)
            ModuloDatos->StartAudioRecorder(MyPlayer);
        lbStatus->setText(QStringLiteral("Grabando..."));
        break;
    // The data module gets the path first; the permissions come after, because they can only be
    // applied to a file that exists.
    case TMediaPlayer::btStop:
        if (ModuloDatos)
            ModuloDatos->EndAudioRecorder(MyPlayer, ArchivoGrabacion());
        // The recording is the user's alone.
        QFile::setPermissions(ArchivoGrabacion(), QFile::ReadOwner | QFile::WriteOwner);
        lbStatus->setText(QStringLiteral("La grabación está disponible"));
        break;
    case TMediaPlayer::btPause: lbStatus->setText(QStringLiteral("En pausa")); break;
    case TMediaPlayer::btPlay: lbStatus->setText(QStringLiteral("Reproduciendo...")); break;
    }
}

void TfGENEMDIA::pbGrabarClick()
{
    // A recording still running is stopped first, so that the file handed
    // back is this recording and not an earlier one.
    if (MyPlayer->Mode() == TMediaPlayer::TMPModes::mpRecording ||
        (MyPlayer->Mode() == TMediaPlayer::TMPModes::mpPaused && MyPlayer->Recorded()))
        MyPlayer->Click(TMediaPlayer::btStop);
    // Without the save option nothing is copied: the caller gets the player's current file name.
    if (!TieneOpcion(Opciones, QStringLiteral("SaveDialogON"))) {
        Resultado = MyPlayer->FileName();
        done(QDialog::Accepted);
        return;
    }
    FileRequest r;
    r.kind = FileRequest::Save;
    r.caption = QStringLiteral("Guardar la grabación");
    r.directory = MyPlayer->FileName();
    r.filter = QStringLiteral("Archivos de Audio (*.WAV *.wav)");
    const QString archivo = Interaction().chooseFile(r);
    // An empty choice means no file was picked. The window still closes as accepted, but with an
    // empty result.
    if (archivo.isEmpty()) {
        Resultado.clear();
    } else if (!MyPlayer->Save(archivo)) {
        // The failure travels in the same string as a file name and is also returned as accepted,
        // so callers have to look for the "Error:" prefix before using it as a path.
        Resultado = QStringLiteral("Error: ") + MyPlayer->ErrorMessage();
        MensajeAdvertencia(QStringLiteral("Se ha producido un error al guardar el archivo. ") + MyPlayer->ErrorMessage());
    } else {
        Resultado = archivo;
        MensajeInformacion(QStringLiteral("El archivo ha sido guardado correctamente"));
    }
    done(QDialog::Accepted);
}

QString AbrirGrabadoraAudio(const QString& Parametros)
{
    TfGENEMDIA w;
    fGENEMDIA = &w;
    w.Opciones = GetValorTexto(QStringLiteral("Opciones"), Parametros);
    const int r = Interaction().execDialog(w);
    // The window lives on this stack frame, so the global must not keep its address after the
    // call.
    fGENEMDIA = nullptr;
    return r == QDialog::Accepted ? w.Resultado : QString();
}
