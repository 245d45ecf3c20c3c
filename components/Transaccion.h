#pragma once
// TTransaccion: the guard of work that must be all or nothing.
//
// It takes part in the transaction of its connection's physical connection,
// which every named connection of the process shares ("Database", its plain
// twin, "DatabaseGeneral", "DatabaseAlt"), so one guard covers whatever the
// work writes through any of them:
//   - with no transaction running it begins one (the outermost guard);
//   - inside a running transaction (the program's, or an outer guard's) it
//     sets a savepoint (an inner guard).
// Commit() keeps the work: the outermost guard commits, an inner one releases
// its savepoint and leaves the rest to its caller's transaction. Leaving the
// scope without Commit() undoes the work: the outermost guard rolls the
// transaction back; an inner one rolls back to its savepoint, so that only its
// own writes go, the caller's earlier writes stay and the caller's transaction
// can still commit. A failure mark that statements inside the inner guard set
// (the statement services mark the running transaction failed) goes with
// them, since what failed was undone.
//
// Only an inner guard whose savepoint the backend refuses to roll back to
// marks the running transaction failed: its half-done work is still in it, so
// the caller's transaction must not be committed. A savepoint that someone
// else already ended (the transaction is over, an outer guard rolled back)
// is left as it is.
//
// Work during which the transaction was marked failed is never kept: Commit()
// then undoes it as leaving the scope would, and answers false. An inner guard
// opened in a transaction already marked failed keeps its work in it: the
// caller's transaction answers for its own failure.
#include <QString>

#include <functional>
#include <type_traits>

namespace db {
class Connection;
}

class TTransaccion {
public:
    // Throws db::DbError when the transaction or the savepoint cannot begin.
    explicit TTransaccion(db::Connection& conexion);
    // The guard of a named connection of the program ("Database",
    // "DatabaseGeneral", "DatabaseAlt"), as the connection registry resolves
    // it; the connection is opened when it is not. An unregistered name
    // raises Exception.
    explicit TTransaccion(const QString& NombreConexion = QStringLiteral("Database"));
    ~TTransaccion();
    TTransaccion(const TTransaccion&) = delete;
    TTransaccion& operator=(const TTransaccion&) = delete;

    // True when the work is kept. A failed physical commit, or a write held
    // for the commit or the release (db::Connection::holdWrites) refused,
    // throws db::DbError and leaves the guard open (its destructor rolls back).
    bool Commit();
    // Undoes the work now (what leaving the scope does); no error leaves it.
    void Rollback() noexcept;

    bool Anidada() const { return m_savepoint != 0; }  // a savepoint in its caller's transaction
    bool Abierta() const { return m_abierta; }

private:
    db::Connection& m_conexion;
    int m_savepoint = 0;
    bool m_fallidaAntes = false;  // the running transaction was marked failed before the guard
    bool m_abierta = true;
};

// How a unit of work that EnTransaccion runs reports that it did not complete.
enum class TFalloTransaccion {
    Propagar,  // the error leaves as it came, the work undone
    Falso,     // any error answers false, the work undone (the error goes to the log)
    Abortar,   // any error leaves as EAbort with its text: the caller's action stops quietly
};

struct TOpcionesTransaccion {
    TFalloTransaccion AlFallar = TFalloTransaccion::Propagar;
    // How often an outermost unit begins again at once after a lock conflict
    // that did not wait (a deadlock, a write that lost a race). A wait for
    // another user's lock that ran out (db::DbError::waitRanOut) asks the
    // user instead, with nothing held, whether to try again
    // (ServiciosBloqueo); 0 neither retries nor asks. Inside a caller's
    // transaction the caller decides: the conflict fails the unit at once.
    int ReintentosBloqueo = 50;
    // The text of the EAbort raised when the commit is refused (Abortar).
    QString TextoNoGrabado = QStringLiteral("¡No ha sido posible grabar el registro!");
};

// Asked when a unit of work waited for another user's lock until the wait
// ran out, once its work is undone: whether to try again. The framework asks
// the user ("¡ El registro está bloqueado por otro usuario !. ¿ Desea
// intentarlo de nuevo ?.", default "NO"; a silent process takes the default).
// Plain: nobody can be asked, so no.
class ServiciosBloqueo {
public:
    virtual ~ServiciosBloqueo() = default;
    virtual bool ReintentarRegistroBloqueado() { return false; }
};

// The one way a posting writes: `Cuerpo` runs under a TTransaccion of
// `conexion` (a transaction of its own, or a savepoint in the caller's), and
// its work is kept only when it answers true and the commit succeeds. Answers
// whether the work was kept. A body answering false undoes its work quietly.
// Because a lock conflict makes the body run again, it must not ask the user
// anything: questions are asked before, and their answers come in as values.
bool EnTransaccion(db::Connection& conexion, const std::function<bool()>& Cuerpo,
                   const TOpcionesTransaccion& Opciones = {});
bool EnTransaccion(const QString& NombreConexion, const std::function<bool()>& Cuerpo,
                   const TOpcionesTransaccion& Opciones = {});

// A body with nothing to answer is kept unless it throws.
template <class F, std::enable_if_t<std::is_void_v<std::invoke_result_t<F&>>, int> = 0>
bool EnTransaccion(db::Connection& conexion, F&& Cuerpo, const TOpcionesTransaccion& Opciones = {})
{
    return EnTransaccion(conexion, std::function<bool()>([&Cuerpo] { Cuerpo(); return true; }), Opciones);
}

template <class F, std::enable_if_t<std::is_void_v<std::invoke_result_t<F&>>, int> = 0>
bool EnTransaccion(const QString& NombreConexion, F&& Cuerpo, const TOpcionesTransaccion& Opciones = {})
{
    return EnTransaccion(NombreConexion, std::function<bool()>([&Cuerpo] { Cuerpo(); return true; }), Opciones);
}
