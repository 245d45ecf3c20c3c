#pragma once
// What the inspection operations of the production module share: the
// reading of document-reference numbers, rows read by name and rows written
// from a map of values.
#include "production/ProduccionSQL.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace inspeccion {

// A number of a document reference (order, sequence, receipt, line, unit):
// only a whole number written as digits is one, so that nothing else of the
// reference reaches a statement.
bool Numero(const QString& Texto, int& Valor);

// The tables the inspection operations read and write, made when missing;
// false when one cannot be made.
bool AsegurarTablas();

// The first row of a query (with its ? values bound in order) by column
// name; empty without rows.
using Fila = QMap<QString, QVariant>;
Fila PrimeraFila(const QString& Sentencia, const QVariantList& Valores = {});
inline QString TextoDe(const Fila& f, const char* c) { return f.value(QString::fromLatin1(c)).toString(); }
inline double NumeroDe(const Fila& f, const char* c) { return produccion::LeerNumero(f.value(QString::fromLatin1(c))); }
inline int EnteroDe(const Fila& f, const char* c) { return produccion::LeerEntero(f.value(QString::fromLatin1(c))); }

// Inserts a row of the named columns; a failure raises db::DbError.
void Insertar(const QString& Tabla, const Fila& Valores);
// The columns a table has (as the table declares them).
QStringList Columnas(const QString& Tabla);

// The state texts of reports and their lines.
inline const QString kPendiente = QStringLiteral("Pendiente");
inline const QString kTerminado = QStringLiteral("Terminado");
inline const QString kRetenido = QStringLiteral("Retenido");
inline const QString kAceptado = QStringLiteral("Aceptado");

}  // namespace inspeccion
