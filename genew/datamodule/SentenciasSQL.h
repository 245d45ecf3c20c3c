#pragma once
// The statements of the modules, with their values bound and their rows read
// typed: the twin of the text statement service
// (TModuloDatos::EjecutarSentenciaSQL) for code that reads what it gets back.
//
// A statement is the program's T-SQL with a ? for every value that comes from
// outside (codes, names, descriptions, memo texts); the values travel apart
// from the text, so no quote, "|" or line break in them can change the
// statement or the columns of its answer. Numbers and dates the program
// formats itself may stay written into the text, in the form the program
// writes them. Names of tables and columns cannot be bound: those are the
// program's own words, never a user's.
//
// A statement runs as the text service runs it: on a connection of the
// framework by name ("Database" or empty for the company's, "DatabaseGeneral",
// "DatabaseAlt", "?name" for a database on the company's server, or a
// database's own name), with its comparisons with the empty text widened to
// NULL (NormalizarVaciosSQL: an empty text value counts as written) and
// "= NULL" of a query read as IS NULL, both among the statement's own words
// only (never inside a value or a comment), and, when a table it names does not
// exist yet, once more after that table is made from the structure files.
// A failure raises db::DbError (Exception when there is no connection).
#include "platform/core/TDateTime.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace bd {

// Every row of the answer (a statement that changes rows answers none, with
// rowsAffected).
db::Result Filas(const QString& Sentencia, const QVariantList& Valores = {}, const QString& Conexion = QString());
// The same on a connection the caller holds (an engine is handed one): the
// statement is read and retried as above.
db::Result Filas(db::Connection& Conexion, const QString& Sentencia, const QVariantList& Valores = {});
// A statement that changes rows: how many it changed.
qint64 Ejecutar(const QString& Sentencia, const QVariantList& Valores = {}, const QString& Conexion = QString());
// The first value of the first row: a null QVariant without rows.
QVariant Valor(const QString& Sentencia, const QVariantList& Valores = {}, const QString& Conexion = QString());
// The same read as a number (0 for NULL or no row), a text (empty) or a
// date-time (the zero date).
double Numero(const QString& Sentencia, const QVariantList& Valores = {}, const QString& Conexion = QString());
QString Texto(const QString& Sentencia, const QVariantList& Valores = {}, const QString& Conexion = QString());
TDateTime Fecha(const QString& Sentencia, const QVariantList& Valores = {}, const QString& Conexion = QString());
// Whether the statement answers a row.
bool Existe(const QString& Sentencia, const QVariantList& Valores = {}, const QString& Conexion = QString());

// For the reads whose failure the program takes as "no value": the failure
// goes to the program's log with the statement (its values are left out: they
// may be anybody's data) and marks a running transaction of the framework as
// failed, as the text service does; the answer is then nullopt.
std::optional<db::Result> IntentarFilas(const QString& Sentencia, const QVariantList& Valores = {},
                                        const QString& Conexion = QString());
// Writes a failed statement to the program's log.
void RegistrarFallo(const QString& Sentencia, const std::exception& Error);
void RegistrarFallo(const QString& Sentencia, const QString& Motivo);

// A value of an answer read as the program reads it: NULL and texts that are
// no number are 0; dates come as date-times or, from an aggregate of SQLite,
// as their stored text.
double NumeroDe(const QVariant& Valor);
int EnteroDe(const QVariant& Valor);
QString TextoDe(const QVariant& Valor);
TDateTime FechaDe(const QVariant& Valor);

}  // namespace bd
