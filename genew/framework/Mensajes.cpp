#include "genew/framework/Mensajes.h"

#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "genew/helpers/Avisos.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"

#include <functional>

namespace {

bool silent() { return fGENEINIC && fGENEINIC->GradoSilencioProceso == QLatin1String("Silenciosa"); }

// Before the service form exists (early start-up, tools) the message goes
// straight to the message window.
void show(const QString& kind, const QString& text, QString& answer, const QString& def)
{
    if (fGENEINIC)
        fGENEINIC->Mensaje(kind, text, answer, def);
    else
        MostrarMensaje(kind, text, answer, def);
}

// Collected while a silent process runs, kept for the end of a unit of work
// or of the transaction the thread holds (other users' writes would wait on
// it while this one reads the message), else shown now.
void showOrCollect(const QString& kind, const QString& text, std::function<void()> mostrar)
{
    if (silent()) {
        fGENEINIC->MensajeProceso += QLatin1String("\r\n") + text;
        return;
    }
    TrasTransaccion(kind + QLatin1Char('|') + text, std::move(mostrar));
}

void showOrCollect(const QString& kind, const QString& text)
{
    showOrCollect(kind, text, [kind, text] {
        QString scratch = text;
        show(kind, text, scratch, QStringLiteral("NO"));
    });
}

}  // namespace

void MensajeInformacion(const QString& Texto) { showOrCollect(QStringLiteral("I"), Texto); }
void MensajeAdvertencia(const QString& Texto) { showOrCollect(QStringLiteral("A"), Texto); }
void MensajeError(const QString& Texto) { showOrCollect(QStringLiteral("E"), Texto); }

void MensajeErrorVentana(const QString& Texto)
{
    // The error's box without the end of the program that the service form's
    // error kind brings.
    const QString texto = Texto;
    showOrCollect(QStringLiteral("E"), texto, [texto] {
        if (fGENEINIC)
            fGENEINIC->MostrarErrorVentana(texto);
        else
            Interaction().message({QStringLiteral("E"), MessageKindCaption(QStringLiteral("E")), texto, QString(),
                                   QStringLiteral("NO")});
    });
}

// A question is answered from the answers of the unit of work that runs, or
// asked when none holds the database (components/Respuestas.h).
void MensajeConfirmacion(const QString& Texto, const QString& ValorDefecto, QString& Respuesta)
{
    if (silent()) {
        Respuesta = ValorDefecto;
        return;
    }
    const QString texto = Texto;
    Respuesta = ResponderPregunta(QStringLiteral("C"), texto, ValorDefecto, [texto](const QString& defecto) {
        QString respuesta;
        show(QStringLiteral("C"), texto, respuesta, defecto);
        return respuesta;
    });
}

void MensajePregunta(const QString& Texto, QString& Respuesta)
{
    if (silent())
        return;
    const QString texto = Texto;
    Respuesta = ResponderPregunta(QStringLiteral("P"), texto, Respuesta, [texto](const QString& propuesta) {
        QString respuesta = propuesta;
        show(QStringLiteral("P"), texto, respuesta, QStringLiteral("NO"));
        return respuesta;
    });
}

bool ReintentarRegistroBloqueado()
{
    if (silent())
        return false;
    QString respuesta;
    show(QStringLiteral("C"),
         QStringLiteral("  ¡ El registro está bloqueado por otro usuario !.   ¿ Desea intentarlo de nuevo ?."), respuesta,
         QStringLiteral("NO"));
    return respuesta == QLatin1String("SI");
}

void InstalarAvisosFramework()
{
    struct TAvisosFramework final : AvisosAyudas {
        void Advertencia(const QString& Texto) override { MensajeAdvertencia(Texto); }
    };
    static TAvisosFramework avisos;
    Seam<AvisosAyudas>::install(&avisos);
    struct TBloqueoFramework final : ServiciosBloqueo {
        bool ReintentarRegistroBloqueado() override { return ::ReintentarRegistroBloqueado(); }
    };
    static TBloqueoFramework bloqueo;
    Seam<ServiciosBloqueo>::install(&bloqueo);
}
