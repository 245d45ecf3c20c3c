#include "components/Transaccion.h"

#include "components/RegistroConexiones.h"
#include "components/QZLDatabase.h"
#include "components/Respuestas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/UnitOfWork.h"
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
    // what its work told waited for its end
    MostrarTrasTransaccion();
    return true;
}

void TTransaccion::Rollback() noexcept
{
    if (!m_abierta)
        return;
    m_abierta = false;
    try {
        if (Anidada()) {
            // false: the savepoint was ended from outside, with this work
            m_conexion.rollbackToSavepoint(m_savepoint);
            return;
        }
        m_conexion.rollback();
    } catch (...) {
        // The work could not be undone alone: the running transaction must not keep it.
        try {
            m_conexion.markTransactionFailed();
        } catch (...) {
        }
        if (Anidada())
            return;
    }
    // what its work told waited for its end, whatever it kept
    try {
        MostrarTrasTransaccion();
    } catch (...) {
    }
}

namespace {

// A unit whose questions keep coming back unanswered (each run asking a new
// one) stops here.
constexpr int kPreguntasPorUnidad = 50;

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

// Its body asks nothing and shows nothing while it runs (other users' writes
// wait on it): the answers come in as values (components/Respuestas.h). A
// question the body meets unanswered all the same goes up to the unit that
// began the transaction, which undoes it, asks and runs again; so does a lock
// conflict of a nested unit whose caller is such a unit. A conflict that did
// not wait runs the unit again at once, a bounded number of times; a wait for
// another user's lock that ran out asks the user, with nothing held, whether
// to try again. The messages of the body wait for the outermost unit's end.
bool EnTransaccion(db::Connection& conexion, const std::function<bool()>& Cuerpo, const TOpcionesTransaccion& Opciones)
{
    const bool anidada = conexion.transactionRunning();
    // A unit that begins its own transaction can undo it to ask what its body
    // met unanswered, and run again; inside a caller's the question goes up.
    TUnidadPreguntas unidad(!anidada);
    int preguntas = 0;
    int reintentos = 0;
    // Whether the unit, undone after a lock conflict, runs again: at once
    // after one that did not wait, a bounded number of times; after a wait
    // that ran out when the user says so.
    const auto otraVez = [&](bool esperada) {
        if (Opciones.ReintentosBloqueo <= 0 || conexion.transactionRunning())
            return false;
        if (esperada)
            return unidad.ReintentarBloqueo();
        if (reintentos++ >= Opciones.ReintentosBloqueo)
            return false;
        unidad.Descartar();
        QThread::msleep(2 + QRandomGenerator::global()->bounded(20));
        return true;
    };
    for (;;) {
        unidad.Comenzar();
        try {
            const unitofwork::Body cuerpo;
            const TUnidadPreguntas::Cuerpo enCuerpo(unidad);
            TTransaccion guarda(conexion);
            if (!Cuerpo())
                return false;
            if (guarda.Commit())
                return true;
            if (Opciones.AlFallar == TFalloTransaccion::Abortar)
                throw EAbort(Opciones.TextoNoGrabado);
            return false;
        } catch (TPreguntaPendiente& pregunta) {
            if (!unidad.Dueno())
                throw;
            if (++preguntas > kPreguntasPorUnidad) {
                try {
                    throw Exception(QStringLiteral("¡Demasiadas preguntas sin respuesta!"));
                } catch (const std::exception& e) {
                    return Fallo(e, Opciones);
                }
            }
            // the work is undone: the question is asked with nothing held
            unidad.Preguntar(pregunta);
        } catch (const TConflictoPendiente& conflicto) {
            if (!unidad.Dueno())
                throw;
            if (otraVez(conflicto.Esperada))
                continue;
            try {
                db::DbError e(db::DbError::LockConflict, conflicto.Texto, QString());
                e.setWaitRanOut(conflicto.Esperada);
                throw e;
            } catch (const std::exception& e) {
                return Fallo(e, Opciones);
            }
        } catch (const db::DbError& e) {
            if (e.kind() == db::DbError::LockConflict && !anidada && otraVez(e.waitRanOut()))
                continue;
            // Inside a unit that can run again, the conflict is that unit's to wait out.
            if (e.kind() == db::DbError::LockConflict && anidada && PreguntaPendienteSiFalta())
                throw TConflictoPendiente{e.Message, e.waitRanOut()};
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
