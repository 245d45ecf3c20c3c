#pragma once
// The key text under which a record's attachments are filed: its documents
// and stored files (DOCUTRON, BLOBTAB, the photograph among them), analysis
// groups (GRANTAB), document responsibility (RESPDOC), contacts, relations
// and extra data. Whatever files, finds, copies or deletes them names the
// record by this text, so that each finds what another filed.
//
// The key is the values joined by "|", without a final one, each as the
// class library writes it (`AsString`), as the keys stored have them: a date
// on its own, a date with a time of day, an hour field on the zero date
// ("30/12/1899 08:00:00"). A date or time that holds fractions of a second is
// written whole (`TextoCampoCompleto`, "16/03/2024 10:30:00.250"): cut at the
// second, two records a fraction apart would share their attachments and the
// deletion of one would take the other's.
#include <QString>
#include <QStringList>

class TDataSet;
class TQZLTable;

// The key of the fields named, in that order, of the dataset's current
// record; a name the dataset has no field of raises the dataset's error (a
// key without it would name another record).
QString ClaveAdjuntos(const TDataSet& DataSet, const QStringList& Campos);

// The fields a table's records are keyed by: those of its primary index
// (`NombreCamposIndice`), whatever index a window browses it by.
QStringList CamposClaveAdjuntos(const QString& NombreTabla);

// The key of the table's current record, by its primary index; empty when
// the table has none.
QString ClaveAdjuntos(const TQZLTable& Tabla);
