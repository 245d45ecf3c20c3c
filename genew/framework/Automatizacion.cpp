/*
 * Lets a script named by an environment variable answer the program's requests to the user, and
 * logs what was asked and answered. IniciarAutomatizacion loads the answers into g_interaction and
 * installs it with SetInteraction, so that later requests pass through it to the log. The log path
 * is set first, because RegistrarAutomatizacion writes nothing while it is empty. Once a session
 * starts, a scripted run ends the program.
 */
#include "genew/framework/Automatizacion.h"

#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/Interaction.h"
#include "platform/core/StringList.h"

#include <QFile>
#include <memory>

namespace {

class TAutomationInteraction : public ScriptedInteraction {
public:
    QString message(const MessageRequest& r) override
    {
        const qsizetype unexpectedBefore = unexpected.size();
        const QString answer = ScriptedInteraction::message(r);
        RegistrarAutomatizacion(r.kind + QStringLiteral(": ") + r.text);
        // Tested first, so an unexpected password request logs no answer line; kinds other than C
        // and P log only their text.
        if (unexpected.size() > unexpectedBefore)
            RegistrarAutomatizacion(QStringLiteral("UNEXPECTED ") + r.kind + QStringLiteral(": ") + r.text);
        else if (r.kind == QLatin1String("P") && r.answer == QLatin1String("Password"))
            RegistrarAutomatizacion(QStringLiteral("-> ********"));  // a password is never written down
        else if (r.kind == QLatin1String("C") || r.kind == QLatin1String("P"))
            RegistrarAutomatizacion(QStringLiteral("-> ") + answer);
        return answer;
    }
    QString chooseFile(const FileRequest& r) override
    {
        const QString path = ScriptedInteraction::chooseFile(r);
        RegistrarAutomatizacion(QStringLiteral("file: ") + r.caption + QStringLiteral(" -> ") + path);
        return path;
    }
};

// Owns the object handed to SetInteraction as a raw pointer; being non-null is also what marks
// automation as active.
std::unique_ptr<TAutomationInteraction> g_interaction;
QString g_log;
bool g_sesionIniciada = false;

}  // namespace

bool IniciarAutomatizacion()
{
    const QString script = qEnvironmentVariable("VOSKELT_AUTOMATION");
    if (script.isEmpty())
        return false;
    g_log = qEnvironmentVariable("VOSKELT_AUTOMATION_LOG");
    if (g_log.isEmpty())
        g_log = script + QStringLiteral(".log");
    g_interaction = std::make_unique<TAutomationInteraction>();
    QStringList lines;
    try {
        lines = SplitLines(ReadTextFile(script));
    } catch (const std::exception& e) {
        // Reading failed, so no answers are loaded, yet automation still starts.
        RegistrarAutomatizacion(QStringLiteral("the script cannot be read: ") + QString::fromUtf8(e.what()));
    }
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString kind = line.section(QLatin1Char('|'), 0, 0).trimmed();
        // "C|Yes|No" gives kind "C" and answer "Yes|No", untrimmed; "*" becomes an empty kind.
        g_interaction->answer(kind == QLatin1String("*") ? QString() : kind, line.section(QLatin1Char('|'), 1));
    }
    SetInteraction(g_interaction.get());
    return true;
}

bool AutomatizacionActiva() { return g_interaction != nullptr; }

void RegistrarAutomatizacion(const QString& Linea)
{
    if (g_log.isEmpty())
        return;
    QFile f(g_log);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QString l = Linea;
    // Keeps an entry on one line; CRLF is replaced first, or its CR would stay behind.
    l.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    f.write(l.toUtf8() + '\n');
}

void InicioSesionPendiente()
{
    RegistrarAutomatizacion(QStringLiteral("INICIO DE SESION: ") + StartupSettings().CodigoUsuario);
}

void SesionIniciada(const QString& CodigoUsuario)
{
    g_sesionIniciada = true;
    RegistrarAutomatizacion(QStringLiteral("SESION INICIADA: ") + CodigoUsuario);
    if (AutomatizacionActiva())
        TerminarAplicacion();
}

bool SesionUsuarioIniciada() { return g_sesionIniciada; }
