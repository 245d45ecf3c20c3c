// The transactions of the service form: one process-wide transaction over a
// connection and its plain twin. Its state (running, failed) belongs to the
// database layer; the form's flags read it there.
//
// A message met while the transaction is open, its own warnings included,
// waits for its end (TrasTransaccion): each way of ending it shows them.
#include "genew/framework/TfGENEINIC.h"

#include "components/Respuestas.h"
#include "genew/framework/Mensajes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/UnitOfWork.h"
#include "platform/db/Connection.h"

namespace {

struct Conexiones {
    db::Connection* conexion;
    db::Connection* gemela;
};

// The connection asked for (null: "Database") and its twin, if it has one.
Conexiones conexiones(const TfGENEINIC& f, db::Connection* trans)
{
    db::Connection* c = trans ? trans : f.ParDatabase.Conexion;
    db::Connection* g = nullptr;
    if (c && c == f.ParDatabase.Conexion)
        g = f.ParDatabase.Gemela;
    else if (c && c == f.ParDatabaseAlt.Conexion)
        g = f.ParDatabaseAlt.Gemela;
    return {c, g};
}

bool enTransaccion(const Conexiones& c) { return c.conexion && c.conexion->inTransaction(); }

void deshacer(const Conexiones& c)
{
    c.conexion->rollback();
    if (c.gemela && c.gemela->inTransaction())
        c.gemela->rollback();
}

// The connections the flags are read from: both pairs' (they normally share
// one physical connection, and so one transaction).
template <class F>
bool algunaConexion(const TfGENEINIC& f, F&& pregunta)
{
    for (db::Connection* c : {f.ParDatabase.Conexion, f.ParDatabaseAlt.Conexion})
        if (c && pregunta(*c))
            return true;
    return false;
}

}  // namespace

bool TfGENEINIC::TransaccionActiva() const
{
    return algunaConexion(*this, [](const db::Connection& c) { return c.transactionRunning(); });
}

bool TfGENEINIC::TransaccionFallida() const
{
    return algunaConexion(*this, [](const db::Connection& c) { return c.transactionFailed(); });
}

void TfGENEINIC::MarcarTransaccionFallida()
{
    for (db::Connection* c : {ParDatabase.Conexion, ParDatabaseAlt.Conexion})
        if (c)
            c->markTransactionFailed();
}

bool TfGENEINIC::IniciarTransaccion(db::Connection* TransDatabase)
{
    const Conexiones c = conexiones(*this, TransDatabase);
    if (enTransaccion(c))
        return true;
    if (!c.conexion)
        return false;
    try {
        c.conexion->beginTransaction();
        if (c.gemela)
            c.gemela->beginTransaction();
        return true;
    } catch (const std::exception&) {
        // Not left half begun.
        try {
            if (c.conexion->inTransaction())
                c.conexion->rollback();
        } catch (const std::exception&) {
        }
        return false;
    }
}

bool TfGENEINIC::IntentarIniciarTransaccionOK(db::Connection* TransDatabase)
{
    if (TransaccionActiva() || TransaccionFallida()) {
        MensajeAdvertencia(QStringLiteral("¡ Hay otra transacción activa en curso !. Debe finalizarla previamente."));
        return false;
    }
    return IniciarTransaccion(TransDatabase);
}

bool TfGENEINIC::FinalizarTransaccion(db::Connection* TransDatabase)
{
    const Conexiones c = conexiones(*this, TransDatabase);
    if (enTransaccion(c)) {
        try {
            c.conexion->commit();
            if (c.gemela && c.gemela->inTransaction())
                c.gemela->commit();
        } catch (const std::exception& e) {
            MensajeAdvertencia(QStringLiteral("¡No se puede finalizar la transacción!. Mensaje Original: ") + ExceptionMessage(e));
            return false;
        }
    }
    MostrarTrasTransaccion();
    return true;
}

bool TfGENEINIC::IntentarFinalizarTransaccionOK(db::Connection* TransDatabase)
{
    if (!TransaccionFallida())
        return FinalizarTransaccion(TransDatabase);
    MensajeAdvertencia(QStringLiteral("¡ La transacción no ha sido completada !. Inténtelo de nuevo."));
    FinalizarTransaccionSinCambiosSinConfirmar(TransDatabase);
    return false;
}

bool TfGENEINIC::FinalizarTransaccionSinCambios(db::Connection* TransDatabase)
{
    const Conexiones c = conexiones(*this, TransDatabase);
    if (enTransaccion(c)) {
        QString respuesta;
        {
            // The question is whether to throw away the open transaction's
            // work: answered "NO" it goes on, so it is asked while it is open.
            const unitofwork::QuestionAllowed sitio("FinalizarTransaccionSinCambios");
            MensajeConfirmacion(
                QStringLiteral("¿Realmente desea finalizar la transacción sin grabar los cambios realizados?"),
                QStringLiteral("NO"), respuesta);
        }
        if (respuesta != QLatin1String("SI"))
            return false;
        try {
            deshacer(c);
        } catch (const std::exception&) {
            MensajeAdvertencia(QStringLiteral("¡No se puede finalizar la transacción!"));
            return false;
        }
    }
    MostrarTrasTransaccion();
    return true;
}

bool TfGENEINIC::FinalizarTransaccionSinCambiosSinConfirmar(db::Connection* TransDatabase)
{
    const Conexiones c = conexiones(*this, TransDatabase);
    if (enTransaccion(c)) {
        try {
            deshacer(c);
        } catch (const std::exception& e) {
            MensajeAdvertencia(QStringLiteral("¡No se puede finalizar la transacción! Mensaje: ") + ExceptionMessage(e));
            return false;
        }
    }
    MostrarTrasTransaccion();
    return true;
}

bool TfGENEINIC::CheckHayTransaccionActivaNOK()
{
    if (!TransaccionActiva())
        return true;
    MensajeAdvertencia(QStringLiteral(
        "Un proceso anterior no ha finalizado correctamente y la aplicación cerrará la transacción de forma autómática. "
        "Compruebe que sus últimas acciones realizadas han sido registradas y después continúe con el proceso actual, "
        "si lo desea."));
    if (TransaccionFallida())
        MensajeAdvertencia(QStringLiteral("¡ La transacción no ha sido completada ! Inténtelo de nuevo."));
    // Work that nobody finished is never kept: it is rolled back on whichever
    // connection holds it.
    if (ParDatabaseAlt.Conexion && ParDatabaseAlt.Conexion->inTransaction())
        FinalizarTransaccionSinCambiosSinConfirmar(ParDatabaseAlt.Conexion);
    FinalizarTransaccionSinCambiosSinConfirmar(nullptr);
    return false;
}
