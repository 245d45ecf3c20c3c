#pragma once
// The query the model writes, run with the user's rights: read-only (one
// SELECT, nothing survives), on the company database only, refused when it
// names another database, a table the user may not reach, a hidden column or
// one of the secrets of the general parameters. Whatever its form (a *
// renamed by a UNION or a common table expression, a subquery, a view, a
// database function, a backend function reading a table named in a text),
// the database itself reads no hidden or secret column and no table the user
// may not reach (Connection::execLimited): a * of a table
// gives its other columns, and a statement that needs one is refused with
// its reason. Hidden and secret columns never reach the result. A query
// that runs too long is stopped, and of one with too many rows the first are
// taken (a missing stop of a recursion or condition of a join is an ordinary
// mistake of a model): the window's thread waits for it.
#include <QString>

#include <chrono>
#include <functional>

namespace db {
class Connection;
}

struct PermisosConsultaIA {
    QString BaseDatos;  // the company database
    // The data module's EsTablaAccesible for the user (every name of the
    // statement is asked; a name that is no table is no restriction).
    std::function<bool(const QString& Tabla)> TablaAccesible;
    // The data module's EsCampoNoVisibleUsuarioActual.
    std::function<bool(const QString& Campo)> CampoOculto;
    // How long the query may run and how many of its rows are taken.
    std::chrono::milliseconds TiempoMaximo{30000};
    qint64 FilasMaximas = 10000;
};

// The rows as text: a first line of field names, "|" between values, CR/LF
// between rows; empty when there are none; a text beginning with "Error"
// when the query is refused, fails or is stopped. Aviso, when given, is the
// notice the conversation adds when the rows were cut, else empty.
QString EjecutarConsultaIA(db::Connection& Con, const QString& Sql, const PermisosConsultaIA& Permisos,
                           QString* Aviso = nullptr);

// What the conversation gets of a query: EjecutarConsultaIA's text and its
// notice.
struct DatosConsultaIA {
    DatosConsultaIA(const QString& Texto = QString(), const QString& Aviso = QString()) : Texto(Texto), Aviso(Aviso) {}
    QString Texto;
    QString Aviso;
};

// The answer the conversation shows for a query's result: the two fixed
// texts for no rows and for an error, empty when there are rows.
QString RespuestaSinDatosIA(const QString& Resultado);
