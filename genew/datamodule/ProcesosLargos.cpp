/*
 * Keeps a row in EJECPROC while a TProcesoLargo lives and finds the rows left by programs that
 * ended early. The constructor inserts the row, and Terminar or the destructor deletes it through
 * Quitar. AvisarProcesosInterrumpidos compares the process numbers stored for this machine with
 * the processes now running. Database failures are swallowed on both paths, so the marks cannot
 * stop the work they describe.
 */
#include "genew/datamodule/ProcesosLargos.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <memory>

namespace {

const QString kConexion = QStringLiteral("Database");

// The table of marks, made from the structure files the first time.
bool TablaDisponible()
{
    if (!fGENEINIC || !ModuloDatos)
        return false;
    // A table object of its own, released on return, is enough here: the later statements go
    // through bd by connection name.
    auto t = std::make_unique<TQZLTable>(ModuloDatos);
    t->SetTableName(QStringLiteral("dbo.EJECPROC"));
    t->Loaded();
    try {
        return fGENEINIC->AperturaTablaOK(t.get());
    } catch (const std::exception&) {
        return false;
    }
}

QString Equipo() { return QHostInfo::localHostName(); }

bool ProgramaVivo(qint64 pid)
{
    // kill gives zero and negative numbers a meaning of their own (process groups), so they must
    // not reach it.
    if (pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid())
        return true;
    // Signal 0 sends nothing and only checks that the process exists. EPERM means it exists but
    // belongs to another user, so it counts as alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

// m_id stays 0 when the mark could not be written, and Quitar then has nothing to delete.
TProcesoLargo::TProcesoLargo(const QString& Proceso, const QString& Detalle) : m_proceso(Proceso)
{
    if (!TablaDisponible())
        return;
    try {
        m_id = qint64(bd::Numero(QStringLiteral("SELECT MAX(Id) FROM EJECPROC"), {}, kConexion)) + 1;
        bd::Ejecutar(QStringLiteral("INSERT INTO EJECPROC (Id, Proceso, Detalle, CodigoUsuario, NombreEquipo, "
                                    "IdProceso, FechaInicio) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {m_id, Proceso, Detalle, fGENEINIC->CodigoUsuarioActual, Equipo(),
                      QCoreApplication::applicationPid(), Now().toQDateTime()},
                     kConexion);
    } catch (const std::exception&) {
        // The number was already taken before the insert failed; without this reset Quitar would
        // delete by an Id this object never wrote.
        m_id = 0;
    }
}

TProcesoLargo::~TProcesoLargo() { Quitar(); }

void TProcesoLargo::Quitar()
{
    if (m_id == 0)
        return;
    try {
        bd::Ejecutar(QStringLiteral("DELETE FROM EJECPROC WHERE Id = ?"), {m_id}, kConexion);
    } catch (const std::exception&) {
    }
    // Clearing the number makes a second call harmless: Terminar removes the mark and the
    // destructor comes here again.
    m_id = 0;
}

void TProcesoLargo::Terminar(const QString& Resumen)
{
    // The mark goes before the message, so a program closed while the message is on screen leaves
    // no false trace of an interrupted run.
    Quitar();
    MensajeInformacion(m_proceso + QStringLiteral(" terminado: ") + Resumen);
}

QString AvisarProcesosInterrumpidos()
{
    if (!TablaDisponible())
        return QString();
    QStringList cortados;
    QList<qint64> ids;
    try {
        const db::Result filas = bd::Filas(
            QStringLiteral("SELECT Id, Proceso, Detalle, CodigoUsuario, IdProceso, FechaInicio FROM EJECPROC "
                           "WHERE NombreEquipo = ? ORDER BY Id"),
            {Equipo()}, kConexion);
        for (const auto& f : filas.rows) {
            // A run still working, in this program or another one on the machine, keeps its mark
            // and is not told.
            if (ProgramaVivo(qint64(bd::NumeroDe(f.value(4)))))
                continue;
            ids << qint64(bd::NumeroDe(f.value(0)));
            cortados << QStringLiteral("- ") + bd::TextoDe(f.value(1)) + QStringLiteral(" (")
                            + bd::TextoDe(f.value(2)) + QStringLiteral("), empezado el ")
                            + DateTimeToStr(bd::FechaDe(f.value(5))) + QStringLiteral(" por ")
                            + bd::TextoDe(f.value(3));
        }
        for (qint64 id : ids)
            bd::Ejecutar(QStringLiteral("DELETE FROM EJECPROC WHERE Id = ?"), {id}, kConexion);
    } catch (const std::exception&) {
        return QString();
    }
    if (cortados.isEmpty())
        return QString();
    const QString texto = QStringLiteral("Estos procesos no llegaron a terminar (el programa se cerró mientras "
                                         "trabajaban); conviene repetirlos:\r\n")
                          + cortados.join(QStringLiteral("\r\n"));
    MensajeAdvertencia(texto);
    return texto;
}
