#pragma once
// The small language of the counter definitions: arithmetic formulas
// ("C101-C100", "C104x2", "I3") read strictly from left to right, and
// conditions ("C101>=8 AND C105>0") made of comparisons joined by "Y"/"O".
// Whatever a user types evaluates in time linear in its length; a reference
// outside the counters raises EConvertError naming it.
#include <QString>
#include <array>

namespace formulas {

constexpr int kNumeroContadores = 1000;
constexpr int kBaseIncidencias = 200;
using Contadores = std::array<double, kNumeroContadores>;

double ProcesarExpresion(const QString& Expresion, const Contadores& Valores);
bool EvaluarExpresion(const QString& Expresion, const Contadores& Valores);

// The index of a counter number read from a definition or a list; raises
// EConvertError for a text that is no number or lies outside 0..999.
int IndiceContador(const QString& Texto, const QString& Origen);

}  // namespace formulas
