#pragma once
// Grid-column and list-line lookups of the search and list windows.
#include "platform/core/StringList.h"

#include <QString>

class TDBGrid;
class TField;

// The field of the first column bound to a field of that name (any letter case).
TField* CampoColumnaGrid(TDBGrid* Grid, const QString& Campo);
// The columns' field names, each followed by "," unless its column is the last.
QString ListaCamposColumnasGrid(TDBGrid* Grid);
// The names of the lines (text before the first "="), joined by ",".
QString ListaNombresLineas(const TStringList& Lista);
// Item (from 0) of one line split at the separator.
QString ExtraerTokenLinea(const TStringList& Lista, int Linea, int Item, const QString& Separador);
