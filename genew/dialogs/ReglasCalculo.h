#pragma once
// The calculation rules of the list window, without the window: lines of a
// field name, ":" and a rule; a rule is a target field, "->" and either
// "Copiar" (the field's value copied as it is) or an expression over numbers
// and the row's fields with "+", "-", "*", "/" and "#" (rounding to a
// multiple), grouped by parentheses. A division by 0 gives 0; an operand that
// is neither a number nor a field counts 0.
#include <QString>
#include <QStringList>

class TDataSet;

// Applies, in list order, every rule whose field is Campo to the current
// row of Tabla (which is being edited). Rules never fail: a target that does
// not exist or takes no number is left alone.
void AplicarReglasCalculo(const QStringList& ListaReglasCalculo, TDataSet* Tabla, const QString& Campo);
// The value of a rule's expression over the current row of Tabla.
double ValorExpresionRegla(const QString& Expresion, const TDataSet* Tabla);
