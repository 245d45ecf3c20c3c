#pragma once
// The arithmetic evaluator of calculation rules and list dialogs: numbers in
// the running number format with "+", "-", "*" (or "x"), "/" (or ":") and "#"
// (round the value on its left to the nearest multiple of the number on its
// right), grouped by parentheses.
#include <QString>

// Replaces each name of the name=value lines of ListaValores by its value (in
// list order), then values the innermost parentheses first. A "(" without its
// ")" after it, or a ")" with no "(" before it, values the whole as 0.
double CalcularExpresion(const QString& Texto, const QString& ListaValores = QString());
// The value of a text without parentheses: terms split by "+" and "-",
// factors applied left to right within a term; a factor that is not a number
// counts 1, a division that gives no finite number gives 0.
double CalcularOperaciones(const QString& Texto);
