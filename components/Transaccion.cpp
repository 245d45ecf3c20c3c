#include "components/Transaccion.h"

#include "components/RegistroConexiones.h"
#include "components/QZLDatabase.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>

Q_LOGGING_CATEGORY(lcTransaccion, "voskelt.transaccion")

namespace {

db::Connection& conexionRegistrada(const QString& nombre)
{
    TQZLDatabase* c = RegistroConexiones().Conexion(nombre.isEmpty() ? QStringLiteral("Database") : nombre);
    if (!c->Connected())
        c->Open();
    return *c->Handle();
}

}  // namespace

TTransaccion::TTransaccion(const QString& NombreConexion) : TTransaccion(conexionRegistrada(NombreConexion)) {}

TTransaccion::TTransaccion(db::Connection& conexion) : m_conexion(conexion)
{
    if (conexion.transactionRunning()) {
        m_fallidaAntes = conexion.transactionFailed();
        m_savepoint = conexion.savepoint();
        return;
    }
    try {
        conexion.beginTransaction();
    } catch (...) {
        // not left half begun
        try {
            conexion.rollback();
        } catch (...) {
        }
        throw;
    }
}

TTransaccion::~TTransaccion() { Rollback(); }

bool TTransaccion::Commit()
{
    if (!m_abierta)
        return false;
    if (m_conexion.transactionFailed() && !m_fallidaAntes) {
        Rollback();
        return false;
    }
    if (Anidada()) {
        // A savepoint ended from outside (its transaction is over, or an
        // outer savepoint was rolled back to) has nothing left to keep.
        const bool guardado = m_conexion.releaseSavepoint(m_savepoint);
        m_abierta = false;
        return guardado;
    }
    // Someone else ended the transaction inside the guard: nothing left to commit.
    if (!m_conexion.inTransaction()) {
        m_abierta = false;
        return true;
    }
    m_conexion.commit();
    m_abierta = false;
    return true;
}

void TTransaccion::Rollback() noexcept
{
    if (!m_abierta)
        return;
    m_abierta = false;
    try {
        if (Anidada())
            // false: the savepoint was ended from outside, with this work
            m_conexion.rollbackToSavepoint(m_savepoint);
        else
            m_conexion.rollback();
        return;
    } catch (...) {
    }
    // The work could not be undone alone: the running transaction must not keep it.
    try {
        m_conexion.markTransactionFailed();
    } catch (...) {
    }
}

namespace {

QString TextoDe(const std::exception& e)
{
    if (const auto* x = dynamic_cast<const Exception*>(&e))
        return x->Message;
    return QString::fromUtf8(e.what());
}

// What a unit that did not complete tells its caller. Called from inside the
// handler of `e`, so that `throw;` raises it again as it came.
bool Fallo(const std::exception& e, const TOpcionesTransaccion& Opciones)
{
    switch (Opciones.AlFallar) {
    case TFalloTransaccion::Propagar:
        throw;
    case TFalloTransaccion::Falso:
        qCWarning(lcTransaccion).noquote() << TextoDe(e);
        return false;
    case TFalloTransaccion::Abortar:
        throw EAbort(TextoDe(e));
    }
    return false;
}

}  // namespace

bool EnTransaccion(db::Connection& conexion, const std::function<bool()>& Cuerpo, const TOpcionesTransaccion& Opciones)
{
    const bool anidada = conexion.transactionRunning();
    for (int intento = 0;; ++intento) {
        try {
            TTransaccion guarda(conexion);
            if (!Cuerpo())
                return false;
            if (guarda.Commit())
                return true;
            if (Opciones.AlFallar == TFalloTransaccion::Abortar)
                throw EAbort(Opciones.TextoNoGrabado);
            return false;
        } catch (const db::DbError& e) {
            if (e.kind() == db::DbError::LockConflict && !anidada && intento < Opciones.ReintentosBloqueo &&
                !conexion.transactionRunning()) {
                // another writer holds the lock: wait it out a little and begin again
                QThread::msleep(2 + QRandomGenerator::global()->bounded(20));
                continue;
            }
            return Fallo(e, Opciones);
        } catch (const std::exception& e) {
            return Fallo(e, Opciones);
        }
    }
}

bool EnTransaccion(const QString& NombreConexion, const std::function<bool()>& Cuerpo, const TOpcionesTransaccion& Opciones)
{
    return EnTransaccion(conexionRegistrada(NombreConexion), Cuerpo, Opciones);
}
