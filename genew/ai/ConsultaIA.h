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
// its reason. Hidden and secret columns never reach the result.
#include <QString>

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
};

// The rows as text: a first line of field names, "|" between values, CR/LF
// between rows; empty when there are none; a text beginning with "Error"
// when the query is refused or fails.
QString EjecutarConsultaIA(db::Connection& Con, const QString& Sql, const PermisosConsultaIA& Permisos);

// The answer the conversation shows for a query's result: the two fixed
// texts for no rows and for an error, empty when there are rows.
QString RespuestaSinDatosIA(const QString& Resultado);
