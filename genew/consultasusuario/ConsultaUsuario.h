#pragma once
// A stored user query without its window: the stored row, who may run it
// and who may change its data, query or process, the run (a query through
// the read-only run, a process as stored) and the saving of the changes
// made to its result.
#include "genew/informes/EjecucionInforme.h"
#include "platform/data/RecordSet.h"

#include <QString>
#include <optional>
#include <stdexcept>

class TQZLQuery;
class TClientDataSet;
namespace db {
class Connection;
}

// The FILTRO rows of the user queries.
inline const QString kNombreTablaConsultas = QStringLiteral("SQL");
// The failed run's result text.
inline const QString kErrorConsultaSQL = QStringLiteral("Error: No ha sido posible realizar la consulta SQL");

struct TConsultaUsuario {
    QString Sentencia;      // Filtro, without a final line break
    QString Instrucciones;  // the option text
};

// The stored query of that description; none when there is no row or its
// statement is empty.
std::optional<TConsultaUsuario> LeerConsultaUsuario(const QString& Descripcion);
// A query (rows to show) when the text begins with SELECT or WITH; anything
// else, "(SELECT" included, is a process.
bool EsSentenciaConsulta(const QString& Sentencia);
// The user may run the stored query of that description (the menus list
// only those, but any caller can name one).
bool ConsultaUsuarioAutorizada(const QString& Descripcion, const QString& CodUsuario);
// The user may edit, save and import the rows of a result: those who may
// open the SQL console, where they can change that data anyway.
bool ModificacionConsultasAutorizada(const QString& CodUsuario);

// Runs the statement with the values (checked by the caller) on the query's
// database: a query through the read-only run, its rows into Destino; a
// process as it is stored. Empty on success, else kErrorConsultaSQL (the SQL
// service has told the user why). The query is closed afterwards.
QString EjecutarSentenciaUsuario(TQZLQuery& Query, TClientDataSet& Destino, const QString& Sentencia,
                                 const QList<TVariableInforme>& Variables, const QStringList& Valores);

// A row of the result changed or deleted in the database since it was read.
class TConflictoGrabacion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the changes of Actual against Original (the result as read; rows
// matched by their identity) into Tabla, all or nothing: rows deleted,
// changed and added. A changed or deleted row is found by every value it was
// read with that is a column of the table, so a row someone changed
// meanwhile is not found: nothing is written and TConflictoGrabacion is
// thrown. Columns of the result that are not columns of the table (an
// expression) are not written. Answers the rows written.
int GrabarCambiosConsulta(db::Connection& Conexion, const QString& Tabla, const TRecordSet& Original,
                          const TRecordSet& Actual);
