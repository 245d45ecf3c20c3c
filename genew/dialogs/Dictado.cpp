/*
 * Turns speech into text for an edit or memo by means of one toggle, ConmutarDictado, which
 * InstalarDictado registers. The first call checks the target and the user's access level, marks
 * the control and starts a capture into a temporary wave file. The next call stops it, sends the
 * file to the transcriber and appends the result to the control marked at the start. What links
 * both calls is the single EstadoDictado and the remembered target. The helpers raise exceptions
 * on failure, and the toggle turns them into warnings and takes the mark off.
 */
#include "genew/dialogs/Dictado.h"
#include "genew/ai/ConfiguracionIA.h"

#include "genew/ai/ClienteIA.h"

#include "genew/datamodule/ServiciosModulo.h"
#include "genew/framework/MarcaDictado.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSet.h"
#include "platform/widgets/TMediaPlayer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

namespace {

// One recording at a time for the whole program.
struct EstadoDictado {
    // Decides which half of the toggle runs next. It is set only after the capture has started and
    // reset before a failed stop raises.
    bool GrabacionActiva = false;
    // Path of the running recording; empty while there is none.
    QString ArchivoGrabacion;
    // Owned here because the capture must outlive the call that starts it and last until the next
    // toggle.
    std::unique_ptr<media::AudioCapture> Captura;
};

// Created on first use and shared by all callers. It has no lock.
EstadoDictado& Estado()
{
    static EstadoDictado e;
    return e;
}

// Fills FileName before anything can fail, but changes the shared state only at the end. A failed
// start therefore leaves the dictation idle, and the next toggle tries a new recording.
void IniciarGrabacionAudio(QString& FileName)
{
    EstadoDictado& e = Estado();
    const QDateTime ahora = QDateTime::currentDateTime();
    FileName = NombreArchivoDictado(CarpetaTemporalInstalacion(), fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString(),
                                    ahora);
    // Clears a leftover file of the same name before the capture writes there.
    QFile::remove(FileName);
    media::AudioInputs& entradas = Seam<media::AudioInputs>::get();
    if (!entradas.HayEntradaAudio())
        throw EAbort(QStringLiteral("No se pudo iniciar el microfono: ") +
                     QStringLiteral("No hay ningún dispositivo de grabación de audio disponible."));
    std::unique_ptr<media::AudioCapture> captura = entradas.NuevaCaptura();
    QString error;
    // The capture writes PCM, 1 channel, 44,100 samples a second, 16 bits.
    if (!captura || !captura->Iniciar(FileName, error)) {
        // A start that fails partway may have created the file already. The failed step then
        // selects the message: audio format or the start itself.
        QFile::remove(FileName);
        throw EAbort((captura && captura->PasoFallido() == media::PasoCaptura::Formato
                          ? QStringLiteral("No se pudo configurar la calidad del audio: ")
                          : QStringLiteral("No se pudo iniciar la grabacion de audio: ")) +
                     error);
    }
    e.Captura = std::move(captura);
    e.ArchivoGrabacion = FileName;
    e.GrabacionActiva = true;
}

QString DetenerGrabacionAudio()
{
    EstadoDictado& e = Estado();
    // Copied now, because the state is cleared below before the path is returned. When idle the
    // path is empty, which the caller takes as nothing to transcribe.
    const QString archivo = e.ArchivoGrabacion;
    if (!e.GrabacionActiva)
        return archivo;
    QString error;
    const bool bien = !e.Captura || e.Captura->Terminar(error);
    // A failure in another step means that recording did stop but its audio could not be saved,
    // which gets its own message. Captura can't be null when it is read here, since a null one
    // makes bien true.
    const bool detenida = bien || e.Captura->PasoFallido() != media::PasoCaptura::Detencion;
    // The state is reset before either exception is raised; otherwise the next toggle would try to
    // stop the same recording again instead of starting a new one.
    e.Captura.reset();
    e.GrabacionActiva = false;
    e.ArchivoGrabacion.clear();
    if (!detenida)
        throw EAbort(QStringLiteral("No se pudo detener la grabacion de audio: ") + error);
    if (!bien)
        throw EAbort(QStringLiteral("No se pudo guardar el audio: ") + error);
    return archivo;
}

// Empty after the warning when no key is set.
QString TranscribirAudioDictado(const QString& FileName)
{
    const QString cfg = ServiciosVentanasPrograma().ConfiguracionIA();
    AplicarDireccionesIA(cfg);
    const QString clave = GetValorTexto(QStringLiteral("ChatGPTAPIKey"), cfg);
    const QString modelo = GetValorTexto(QStringLiteral("LangModel"), cfg);
    if (clave.trimmed().isEmpty()) {
        MensajeAdvertencia(QStringLiteral("No se ha configurado la API Key de IA para transcribir audio."));
        return QString();
    }
    QString texto = Seam<TranscriptorAudio>::get().Transcribir(clave, modelo, FileName, QStringLiteral("gpt-transcribe"),
                                                               QStringLiteral("es"));
    // Drops one final full stop but keeps an ellipsis: "Hola." becomes "Hola" and "Hola..." stays
    // as it is.
    if (texto.endsWith(QLatin1Char('.')) && !texto.endsWith(QLatin1String("...")))
        texto.chop(1);
    return texto;
}

void InsertarTextoDictado(QWidget* Objetivo, const QString& Texto)
{
    // Leaving early on empty text also avoids putting the dataset into edit mode for nothing.
    if (Texto.isEmpty() || !Objetivo)
        return;
    // Data-aware controls are tried first, so that their text goes through the field and not just
    // into the widget.
    TDBFieldControl* enlazado = nullptr;
    if (auto* e = qobject_cast<TDBEdit*>(Objetivo))
        enlazado = e;
    else if (auto* m = qobject_cast<TDBMemo*>(Objetivo))
        enlazado = m;
    if (enlazado) {
        TDataSource* fuente = enlazado->DataSource();
        TDataSet* datos = fuente ? fuente->DataSet() : nullptr;
        if (!datos)
            return;
        TField* campo = datos->FieldByName(enlazado->DataField());
        // A field takes a new value only while its dataset is editing or inserting. The record is
        // not posted here and stays open for the user to save or cancel.
        if (datos->State() != dsEdit && datos->State() != dsInsert)
            datos->Edit();
        campo->SetAsString(UnirLineasTexto(Texto, campo->AsString()));
        return;
    }
    // Plain controls get their whole content replaced by the joined text; a QTextEdit loses its
    // formatting this way.
    if (auto* e = qobject_cast<QLineEdit*>(Objetivo))
        e->setText(UnirLineasTexto(Texto, e->text()));
    else if (auto* m = qobject_cast<QPlainTextEdit*>(Objetivo))
        m->setPlainText(UnirLineasTexto(Texto, m->toPlainText()));
    else if (auto* t = qobject_cast<QTextEdit*>(Objetivo))
        t->setPlainText(UnirLineasTexto(Texto, t->toPlainText()));
}

void Advertir(const std::exception& e)
{
    MensajeAdvertencia(QStringLiteral("No ha sido posible transcribir el audio. Motivo: ") + QString::fromUtf8(e.what()));
}

}  // namespace

// A short-lived client for this one transcription: it keeps nothing between
// dictations.
QString TranscriptorAudio::Transcribir(const QString& ClaveAPI, const QString& ModeloLenguaje, const QString& FileName,
                                       const QString& Model, const QString& Language)
{
    TOpenAIClient cliente(ClaveAPI, ModeloLenguaje);
    return cliente.TranscribeAudio(FileName, Model, Language);
}

bool DictadoActivo()
{
    return Estado().GrabacionActiva;
}

bool EsControlDictable(QWidget* Control)
{
    return qobject_cast<QLineEdit*>(Control) || qobject_cast<QPlainTextEdit*>(Control) ||
           qobject_cast<QTextEdit*>(Control);
}

// Mind the order of the parameters: the new text comes first but ends up last. "Dos" joined to an
// existing "Uno" gives "Uno", a line break and "Dos". The final trim also removes blanks at the
// start of the existing text.
QString UnirLineasTexto(const QString& Nuevo, const QString& Existente)
{
    QString r;
    if (Existente.isEmpty())
        r = Nuevo;
    else if (Nuevo.isEmpty())
        r = Existente;
    else
        r = Existente + QStringLiteral("\r\n") + Nuevo;
    return QuitarCRLFFinal(r).trimmed();
}

QString NombreArchivoDictado(const QString& CarpetaTemporal, const QString& Usuario, const QDateTime& Momento)
{
    QString carpeta = CarpetaTemporal;
    // Either slash is accepted as the end of the folder, so no second one is added.
    if (!carpeta.endsWith(QLatin1Char('/')) && !carpeta.endsWith(QLatin1Char('\\')))
        carpeta += QLatin1Char('/');
    // The time goes down to milliseconds, which keeps successive recordings of a user apart:
    // 09:30:05.123 ends the name in "_093005123.wav".
    return carpeta + QStringLiteral("Audio_") + Usuario + QLatin1Char('_') +
           Momento.toString(QStringLiteral("yyyyMMdd_hhmmsszzz")) + QStringLiteral(".wav");
}

void ConmutarDictado(QWidget* Control)
{
    // A null control does nothing even while recording, so it can't be used to stop.
    if (!Control || !fGENEINIC)
        return;
    EstadoDictado& e = Estado();
    if (!e.GrabacionActiva) {
        // Only an edit or a memo becomes the target: another control is
        // not remembered.
        if (!EsControlDictable(Control))
            return;
        // Access is checked only on starting; a recording already under way can still be finished.
        if (fGENEINIC->NivelAccesoIA.compare(QLatin1String("Ninguno"), Qt::CaseInsensitive) == 0) {
            MensajeAdvertencia(
                QStringLiteral("Su nivel de acceso a la IA es insuficiente. Póngase en contacto con su Administrador."));
            return;
        }
        DictadoControlObjetivo() = Control;
        MarcarControlDictado(Control, QStringLiteral("ON"));
        try {
            QString archivo;
            IniciarGrabacionAudio(archivo);
        } catch (const std::exception& ex) {
            // Undoes the mark set just before the attempt, so that the control doesn't look as if
            // it were recording.
            MarcarControlDictado(nullptr, QStringLiteral("OFF"));
            Advertir(ex);
        }
        return;
    }
    // The text goes to the control marked at the start, whichever control
    // this toggle was made on; a target whose window has gone gets nothing.
    QPointer<QWidget> objetivo = DictadoControlObjetivo();
    try {
        const QString archivo = DetenerGrabacionAudio();
        if (!archivo.isEmpty() && QFileInfo::exists(archivo)) {
            // With the target gone, the audio is deleted without being sent to the service.
            if (!objetivo) {
                QFile::remove(archivo);
            } else {
                const QString texto = TranscribirAudioDictado(archivo);
                // Tested again because the control may be destroyed during the transcription; the
                // QPointer turns null then.
                if (objetivo)
                    InsertarTextoDictado(objetivo, texto);
                QFile::remove(archivo);
            }
        }
    } catch (const std::exception& ex) {
        MarcarControlDictado(nullptr, QStringLiteral("OFF"));
        Advertir(ex);
        return;
    }
    // The mark stays on during the transcription and goes off once the text is in place.
    MarcarControlDictado(nullptr, QStringLiteral("OFF"));
}

void InstalarDictado()
{
    RegistrarDictado(&ConmutarDictado);
}
