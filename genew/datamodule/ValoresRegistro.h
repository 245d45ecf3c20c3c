#pragma once
// How the record services of the general data module write a field's value
// as text and read it back: the one rule behind key texts, lookups and the
// record clipboard. An hour field (a date-time field whose name contains
// "Hora" in any letter case) holds a time of day and travels as that time in
// the long time format; every other field as its plain text. A date or time
// holding fractions of a second travels with them (after its seconds): cut
// at the second, a key text names another record.
#include <QString>
#include <QVariant>

class TDataSet;
class TField;

namespace registros {

bool EsCampoHora(const TField* Campo);
// The value text of a field (empty for no value).
QString TextoCampo(const TField* Campo);
// A text read as a time of day and written in the long time format; the
// text itself when it is not a time.
QString TextoHora(const QString& Texto);
// Sets a field from its value text (an hour field from the time text).
void AsignarTextoCampo(TField* Campo, const QString& Texto);
// A field's value for the saved positions: date-time fields as date-time
// values, others as their own values.
QVariant ValorPosicion(const TField* Campo);

// The table a dataset reads: a keyed table's name, a query's main table, a
// plain ADO table's command text; empty for any other dataset.
QString TablaDataSet(const TDataSet* DataSet);
// Item i (from 0) of a text split at ";" (empty when missing).
QString Item(const QString& Texto, int i);

}  // namespace registros
