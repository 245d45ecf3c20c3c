// The voice recorder on a media player bar: the recording is made into an
// in-progress file of the user and saved under the name the window gives.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/widgets/TMediaPlayer.h"

#include <QFile>

namespace {

// A wave-audio file of one silent sample (mono, 8 bits, 22,050 samples a
// second) the recording starts from, with the line end it was always
// written with.
const unsigned char ArchivoGrabacionVacio[] = {
    0x52, 0x49, 0x46, 0x46, 0x34, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74, 0x20,
    0x12, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x22, 0x56, 0x00, 0x00, 0x22, 0x56, 0x00, 0x00,
    0x01, 0x00, 0x08, 0x00, 0x28, 0x00, 0x66, 0x61, 0x63, 0x74, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x64, 0x61, 0x74, 0x61, 0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x0d, 0x0a,
};

}  // namespace

QString TModuloDatos::ArchivoGrabacionTemporal()
{
    QString carpeta = CarpetaTemporalInstalacion();
    if (!carpeta.endsWith(QLatin1Char('/')) && !carpeta.endsWith(QLatin1Char('\\')))
        carpeta += QLatin1Char('/');
    return carpeta + QStringLiteral("RecordTemp_") + (fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString()) +
           QStringLiteral(".wav");
}

void TModuloDatos::SetAudioRecorder(TMediaPlayer* MediaPlayer, const QString& Opciones)
{
    if (!MediaPlayer)
        return;
    MediaPlayer->SetAutoEnable(false);
    MediaPlayer->SetVisibleButtons(TMediaPlayer::btPlay | TMediaPlayer::btPause | TMediaPlayer::btStop |
                                   TMediaPlayer::btRecord);
    MediaPlayer->SetEnabledButtons(TMediaPlayer::btRecord);
    MediaPlayer->SetDeviceType(TMediaPlayer::TMPDeviceTypes::dtWaveAudio);
    if (Opciones.contains(QStringLiteral("PlayOnly"))) {
        MediaPlayer->SetAutoEnable(true);
        MediaPlayer->SetVisibleButtons(TMediaPlayer::btPlay | TMediaPlayer::btPause);
    }
}

void TModuloDatos::StartAudioRecorder(TMediaPlayer* MediaPlayer)
{
    if (!MediaPlayer)
        return;
    MediaPlayer->SetEnabledButtons(TMediaPlayer::btStop);
    MediaPlayer->Close();
    const QString archivo = ArchivoGrabacionTemporal();
    QFile::remove(archivo);
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(ArchivoGrabacionVacio), sizeof ArchivoGrabacionVacio) !=
            qint64(sizeof ArchivoGrabacionVacio)) {
        MediaPlayer->SetEnabledButtons(TMediaPlayer::btRecord);
        throw EInOutError(QStringLiteral("No se puede crear el archivo: ") + archivo);
    }
    f.close();
    MediaPlayer->SetFileName(archivo);
    MediaPlayer->Open();
}

void TModuloDatos::EndAudioRecorder(TMediaPlayer* MediaPlayer, const QString& NombreArchivo)
{
    if (!MediaPlayer)
        return;
    // Without a recording (no input device, or recording refused) the file
    // already under NombreArchivo stays as it was.
    const bool grabado = MediaPlayer->Recorded();
    if (grabado) {
        MediaPlayer->SetFileName(NombreArchivo);
        if (!MediaPlayer->Save(NombreArchivo))
            MensajeAdvertencia(QStringLiteral("Se ha producido un error al guardar el archivo. ") +
                               MediaPlayer->ErrorMessage());
    }
    QFile::remove(ArchivoGrabacionTemporal());
    MediaPlayer->SetEnabledButtons(TMediaPlayer::btPlay | TMediaPlayer::btPause | TMediaPlayer::btRecord);
}
