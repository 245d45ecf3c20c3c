#pragma once
// Deleting many records at once: every active record of a window's dataset
// ("Eliminación Múltiple"), the records other tables attach to a record being
// deleted, and the emptying of a table.
#include <QString>
#include <QStringList>

class TDataSet;
class TQZLQuery;
class TQZLTable;

namespace eliminacion {

// Deletes the dataset's records from the first on, after two questions and
// the caller's own (when given); a record that cannot be deleted is stepped
// over and its messages offered at the end. False when one failed.
bool EliminacionMultipleRegistros(TDataSet* Tabla, const QString& MensajeConfirmacion = QString());
// The query's records of the main table of its statement that the user picks
// by from/to values are found in the query by key and deleted; false when a
// deletion failed (the others still run), true otherwise, also when the user
// stopped before deleting.
bool EliminacionMultipleRegistros(TQZLQuery* Tabla);

// Deletes what RESPDOC, DOCUTRON, BLOBTAB, GRANTAB, CONTACTO, RELACION and
// EXTRADATA attach to the table's current record, under the key each group
// was filed under (`ClavesAdjuntos::Archivada`); false when one failed (each
// failure is told). A record without a key has nothing filed. Attachments
// under a key another record of the table has too (values holding "|") are
// left to it, and the program's log says so.
bool EliminarRegistrosAsociados(TQZLTable* Tabla);

// Deletes the documents and stored files (DOCUTRON, BLOBTAB) of the record
// the dataset stands on, of the table named, that are filed under the
// fields given rather than its primary index (a work part's under its
// operator, date and time): under the key its documents window shows them
// under (`ClavesAdjuntos::Archivada`). Where another record of the table
// has that key text too they are left to it, and the program's log says
// so. For a unit of work: a statement that fails raises.
void EliminarDocumentosRegistro(const TDataSet& Registro, const QString& Tabla, const QStringList& Campos);

// Empties the table (record by record when the bulk way fails).
void VaciarTabla(TQZLTable* Tabla);

}  // namespace eliminacion
