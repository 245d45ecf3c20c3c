#pragma once
// Parts of dates, Spanish month and weekday names, months and years added,
// hours in their decimal and typed forms, and texts read as date-times. Dates
// are TDateTime values (days since 30/12/1899, the fraction the time of day).
#include "platform/core/TDateTime.h"

#include <QString>

int AnoDeFecha(TDateTime Fecha);
int MesDeFecha(TDateTime Fecha);
int DiaDeFecha(TDateTime Fecha);
QString AnoDeFechaTexto(TDateTime Fecha);    // at least four digits: "2025", year 25 "0025"
QString AnoDosCifrasTexto(TDateTime Fecha);  // the last two of four digits: "24"
QString MesDeFechaTexto(TDateTime Fecha);    // "01".."12"
QString DiaDeFechaTexto(TDateTime Fecha);    // "01".."31"
// The year as text without leading zeros, from its third character on, as a
// number: 2025 gives 25, 2009 gives 9. Raises EConvertError for years below 100.
int AnoDosCifras(TDateTime Fecha);

// Meses months later (earlier when negative), keeping the time; a day the
// target month lacks becomes its last day.
TDateTime IncrementarMeses(TDateTime Fecha, int Meses);
// The same day and month n years later (earlier when negative), without time;
// 29 February becomes 28 February in a common year.
TDateTime IncrementarAnos(int n, TDateTime Fecha);
// 100 and above as they are; 50..99 in the 1900s; below 50 in the 2000s.
int AnoCuatroCifras(int Ano);
bool EsAnoBisiesto(int Ano);
int DiasDelMes(TDateTime Fecha);
TDateTime PrimerDiaDelMes(TDateTime Fecha);  // without time
TDateTime UltimoDiaDelMes(TDateTime Fecha);  // without time

QString NombreMes(int N);        // "Enero".."Diciembre"; empty outside 1..12
QString NombreDiaSemana(int N);  // 1 "Lunes" .. 7 "Domingo"; empty otherwise
// "5 de Marzo de 2025".
QString FechaEnLetras(TDateTime Fecha);

// The time of day as decimal hours (hours + minutes/60 + seconds/3600).
double HorasDecimales(TDateTime Hora);
// The time of day of a number of decimal hours: 8.5 gives 08:30:00; 0 when
// it is no time of day.
TDateTime HorasCentesimalesAHora(double Horas);
// Hours typed as hours.minutes (1.30 is an hour and a half) as decimal hours.
double HorasMinutosADecimal(double Valor);

// A date, a date and time, or a time in the current formats; 0 when it is none.
TDateTime TextoAFechaHora(const QString& Texto);
