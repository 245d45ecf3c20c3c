#include "components/Transaccion.h"

#include "components/ConnectionRegistry.h"
#include "components/QZLDatabase.h"
#include "platform/db/Connection.h"

namespace {

db::Connection& conexionRegistrada(const QString& nombre)
{
    TQZLDatabase* c = ConnectionRegistry().Conexion(nombre.isEmpty() ? QStringLiteral("Database") : nombre);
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
