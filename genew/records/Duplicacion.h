#pragma once
// Records added as copies of others, whole documents (a header and its
// lines) copied under new key values, the named form of the record
// clipboard, the copy of fields of the same name, and the picture of a
// record's old values that tells later which fields changed.
#include <QList>
#include <QString>
#include <QVariant>

class TDataSet;
class TQZLQuery;
class TQZLTable;

namespace duplicacion {

// Fills the record Tabla is inserting with every non-key field of the
// record whose key text is PosicionRegistroDuplicacion (keys of 1 to 6
// fields); a missing record or a field that cannot be set is skipped.
void AgregarConDuplicacion(TQZLTable* Tabla, const QString& PosicionRegistroDuplicacion);
// The same for a query inserting into the main table of its statement: the
// source row is read by a statement on the query's connection and every
// field after the key the query has takes its text.
void AgregarConDuplicacion(TQZLQuery* Tabla, const QString& PosicionRegistroDuplicacion);
// Copies the document responsibility (who made, approved and registered it)
// of one record to another, replacing the destination's; nothing when the
// source has none. A key ending in "|" also finds an entry stored without it.
void AsignaResponsabilidadDocumental(const QString& NombreTablaOrigen, const QString& ClaveTablaOrigen,
                                     const QString& NombreTablaDestino, const QString& ClaveTablaDestino);
// Sets one field of the record being edited from the record of that key
// text (keys of 1 to 5 fields).
void DuplicarValorCampo(TQZLTable* Tabla, const QString& Campo, const QString& PosicionRegistroDuplicacion);

// Copies the header's current record and the lines of each lines table
// under new key values: the items of ValorPorDefecto (";" list) or, when it
// is empty, the answers to a question per key field; "$ValorEnBlanco$"
// stands for an empty value. Empty on success, "Cancelada" when a value was
// refused, "Error: " + why when the header could not be written. The header
// moves to its copy.
QString DuplicarCabecerasLineasX(TQZLTable* TablaCabecera, const QList<TQZLTable*>& TablaLineas,
                                 const QString& ValorPorDefecto = QString());
QString DuplicarCabecerasLineas(TQZLTable* TablaCabecera, TQZLTable* TablaLineas,
                                const QString& ValorPorDefecto = QString());

// The same for queries: the tables are the main tables of their statements,
// the key's length that of the header table's primary index, and the copies
// are written by statements (a failed one is left out); no "Error: " result.
QString DuplicarCabecerasLineasX(TQZLQuery* TablaCabecera, const QList<TQZLQuery*>& TablaLineas,
                                 const QString& ValorPorDefecto = QString());
QString DuplicarCabecerasLineas(TQZLQuery* TablaCabecera, TQZLQuery* TablaLineas,
                                const QString& ValorPorDefecto = QString());

// Inserts a record from two record texts (a table line, then Field=value
// lines; Destino's values win); the statement's result text.
QString DuplicarRegistro(const QString& Origen, const QString& Destino);

// The fields of the same name from one record to another (all, or the ";"
// list Campos); "NoCopiarBlancos" skips empty texts.
void CopiaCamposCoincidentes(TDataSet* TablaOrigen, TDataSet* TablaDestino, const QString& Campos,
                             const QString& Opciones);

// The clipboard in its named form: "Field=value" items each followed by "|"
// (or CR LF with "FormatoINI", line breaks inside values written "·");
// empty values left out; "SoloCamposTabla" leaves calculated fields out.
QString CopiarRegistroAlBufferConNombres(TDataSet* DataSet, const QString& Opciones = QString());

// ------------------------------------------------------------ old values
// "Field=value" per field in field order (hour fields as the time); Null
// for a dataset without fields.
QVariant GuardaValoresAnterioresRegistro(TDataSet* Tabla);
// True when a field of the ";" list differs from its old value (compared by
// position), when nothing was kept, or while the dataset inserts.
bool HaCambiadoValorCampo(TDataSet* Tabla, const QString& Campos, const QVariant& DatosAnteriores);
QString ValorAnteriorCampo(const QString& NombreCampo, const QVariant& DatosAnteriores);

}  // namespace duplicacion
