#pragma once
// SQL text helpers: values as SQL literals, range conditions for the ranges
// users give in filters and listings, comparisons with the empty text
// widened to NULL, the main table of a statement, general and temporary
// tables, and field types and their names.
#include "platform/data/DB.h"

#include <QString>
#include <QVariant>

class TField;

// The start-up values these routines read; the program entry sets them from
// the INI keys FormatoFechaSQL (section "Configuración", "mm/dd/yyyy" when
// empty) and AliasBaseDatosGeneral.
struct TAjustesSQL {
    QString FormatoFechaSQL = QStringLiteral("mm/dd/yyyy");
    QString AliasBaseDatosGeneral;
    // The date 0 as SQL writes it: "30/12/1899 00:00:00" when the format is
    // "dd/mm/yyyy", "12/30/1899 00:00:00" for any other.
    QString TextoFechaCero() const;
};
TAjustesSQL& AjustesSQL();

// The SQL literal of a value: numbers with six decimals and "." ("1.500000"),
// integers in digits, texts as they are, date-times in the SQL date format
// with the time (the date 0 as the zero-date text), Null as the empty text;
// between single quotes (inner quotes doubled) unless Opciones contains
// "Desentrecomillar".
QString ValorASQL(const QVariant& Valor, const QString& Opciones = QString());

// A parenthesised condition for Campo between Desde and Hasta by Tipo
// ("ftString", "ftInteger", "ftSmallint", "CAST_AS_INTEGER", "ftFloat",
// "ftBCD", "ftDate", "ftDateTime" ...), widened to NULL when Desde is the
// empty or zero value of its type.
QString CondicionRangoSQL(const QString& Campo, const QString& Desde, const QString& Hasta, const QString& Tipo);

// The condition of one bound of a from/to range on Columna by the column's
// type (the catalogue's field-type names): numbers compare as SQL numbers
// (typed with a decimal comma or point: "1,5", "1.5"), date-times as dates
// in the SQL date format (a time alone on the zero date; an upper bound that
// is a date without a time takes in its whole day, "Columna < next day"),
// texts and memos as quoted texts on the column itself, a column of any other
// type by its text. Empty when Valor is not of the column's type.
QString CondicionLimiteSQL(const QString& Columna, const QString& Tipo, const QString& Valor, bool Desde);

// Double-quoted texts become single-quoted ones, and after WHERE every
// "F = ''" becomes "(F = '' OR F IS NULL)" and every "F <> ''" becomes
// "(F <> '' AND F IS NOT NULL)".
QString NormalizarVaciosSQL(const QString& SQL);

// The table after the first " FROM " (upper case), upper-cased; empty when
// the statement has none.
QString TablaDeSentenciaSQL(const QString& SQL);

bool EsTablaBDGeneral(const QString& Tabla);
bool EsTablaTemporal(const QString& Tabla);

// Display width of a field in characters (0 without a field).
int AnchoVisualCampo(const TField* Campo);
QString NombreTipoCampo(TFieldType Tipo);
TFieldType TipoCampoDeNombre(const QString& Nombre);
