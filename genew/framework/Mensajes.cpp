#include "genew/framework/Mensajes.h"

#include "genew/helpers/Avisos.h"
#include "genew/framework/TfGENEINIC.h"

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

void showOrCollect(const QString& kind, const QString& text)
{
    if (silent()) {
        fGENEINIC->MensajeProceso += QLatin1String("\r\n") + text;
        return;
    }
    QString scratch = text;
    show(kind, text, scratch, QStringLiteral("NO"));
}

}  // namespace

void MensajeInformacion(const QString& Texto) { showOrCollect(QStringLiteral("I"), Texto); }
void MensajeAdvertencia(const QString& Texto) { showOrCollect(QStringLiteral("A"), Texto); }
void MensajeError(const QString& Texto) { showOrCollect(QStringLiteral("E"), Texto); }

void MensajeConfirmacion(const QString& Texto, const QString& ValorDefecto, QString& Respuesta)
{
    if (silent()) {
        Respuesta = ValorDefecto;
        return;
    }
    show(QStringLiteral("C"), Texto, Respuesta, ValorDefecto);
}

void MensajePregunta(const QString& Texto, QString& Respuesta)
{
    if (silent())
        return;
    show(QStringLiteral("P"), Texto, Respuesta, QStringLiteral("NO"));
}

void InstalarAvisosFramework()
{
    struct TAvisosFramework final : AvisosAyudas {
        void Advertencia(const QString& Texto) override { MensajeAdvertencia(Texto); }
    };
    static TAvisosFramework avisos;
    Seam<AvisosAyudas>::install(&avisos);
}
