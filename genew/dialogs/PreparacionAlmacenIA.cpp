/*
 * Runs the warm-up on a worker thread tracked by one pointer. Whatever depends on the program's
 * state is read before the thread starts and handed over as copies. Deletion belongs to whoever
 * takes the thread out of the pointer: the finished handler, the next start, or the stop call when
 * its wait succeeds.
 */
#include "genew/dialogs/PreparacionAlmacenIA.h"

#include "genew/ai/ClienteIA.h"
#include "genew/ai/ConfiguracionIA.h"
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/framework/ServiciosVentanas.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Main thread only.
QThread* g_hilo = nullptr;

}  // namespace

void PrepararAlmacenIA(const QString& Clave, const QString& Modelo, const QStringList& Archivos)
{
    // A thread can have ended while its finished handler still waits in the event loop. Clearing
    // the pointer here lets a new one start, and the late handler then finds another value and
    // does not delete again.
    if (g_hilo && g_hilo->isFinished()) {
        g_hilo->deleteLater();
        g_hilo = nullptr;
    }
    if (g_hilo || Clave.trimmed().isEmpty() || Archivos.isEmpty())
        return;
    const QString direccion = DireccionServicioIA(ServiciosVentanasPrograma().ConfiguracionIA());
    QStringList rutas;
    for (const QString& a : Archivos)
        rutas << ArchivoInstalacionIA(a.trimmed());
    // Captured by value, because the thread outlives this call and its arguments.
    QThread* hilo = QThread::create([direccion, Clave, Modelo, rutas] {
        try {
            TOpenAIClient::SetDireccionBaseHilo(direccion);
            TOpenAIClient::WarmUpCoreVectorStore(Clave, Modelo, rutas);
        } catch (...) {
            // The first question of a conversation builds what is missing.
        }
    });
    hilo->setObjectName(QStringLiteral("WarmUpThread"));
    g_hilo = hilo;
    // With hilo as context the handler runs on the thread that owns that object, the one that
    // created it, and not on the worker.
    QObject::connect(hilo, &QThread::finished, hilo, [hilo] {
        if (g_hilo == hilo) {
            g_hilo = nullptr;
            hilo->deleteLater();
        }
    });
    hilo->start(QThread::LowPriority);
}

bool DetenerPreparacionAlmacenIA(int EsperaMs)
{
    QThread* hilo = g_hilo;
    if (!hilo)
        return true;
    // Cleared before the wait so that the finished handler skips its own deletion and the delete
    // below is the single one.
    g_hilo = nullptr;
    hilo->requestInterruption();
    if (hilo->wait(QDeadlineTimer(EsperaMs))) {
        delete hilo;
        return true;
    }
    // The thread is left running and its object kept: deleting a running
    // thread would end the program.
    return false;
}

bool PreparacionAlmacenIAEnCurso() { return g_hilo && !g_hilo->isFinished(); }

void InstalarPreparacionAlmacenIA()
{
    RegistrarPreparacionAlmacenIA(&PrepararAlmacenIA);
    static bool conectado = false;
    // Connects once however often this is called. Without an application object the flag stays
    // false, so a later call can still connect.
    if (!conectado && QCoreApplication::instance()) {
        conectado = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [] { DetenerPreparacionAlmacenIA(); });
    }
}
