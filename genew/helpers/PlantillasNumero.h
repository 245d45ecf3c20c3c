#pragma once
// The program's numeric display templates: the standard template (number 0,
// "#,###.##" until the general data module reads its parameters) and the
// numbered templates 1 to 5 (2 for prices, 3 for amounts). They are
// program-wide; the general data module sets them when it is created.
#include <QString>
#include <QStringList>

QString PlantillaNumerica(int N);  // 0..5; the standard template for any other number
void SetPlantillaNumerica(int N, const QString& Plantilla);
// The field names numbered template N (1..5) applies to: sorted, without
// duplicates (names compared without regard to case); empty for others.
QStringList CamposPlantillaNumerica(int N);
void SetCamposPlantillaNumerica(int N, const QStringList& Campos);
// Back to the state before any data module: every template "#,###.##", no
// field lists.
void RestablecerPlantillasNumericas();

// Valor written with template N in the running number format; an infinite
// or undefined value is written as 0.
QString FormatearNumeroPlantilla(int N, double Valor);
