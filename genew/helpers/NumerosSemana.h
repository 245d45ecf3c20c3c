#pragma once
// ISO 8601 weeks for weekly planning and reports: weeks begin on Monday and
// week 1 of a year is the week that holds its first Thursday.
#include "platform/core/TDateTime.h"

int DiaSemana(TDateTime Fecha);  // 1 Monday .. 7 Sunday
int Semana(TDateTime Fecha);     // 1..53
// The date of day DiaDeSemana (1 = Monday) of week Semana of week year
// Ejercicio; raises EConvertError for a combination that does not exist.
TDateTime FechaSemana(int Ejercicio, int Semana, int DiaDeSemana);
// The week and the week year it belongs to (1/1/2021 is week 53 of 2020,
// 30/12/2024 week 1 of 2025).
void EjercicioYSemana(TDateTime Fecha, int& ElEjercicio, int& Semana);
// 53 when 1 January is a Thursday, or a Wednesday of a leap year; else 52.
int UltimaSemanaEjercicio(int ElEjercicio);
