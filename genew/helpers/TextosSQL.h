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

// Double-quoted texts become single-quoted ones, and after the statement's
// own WHERE every "F = ''" becomes "(F = '' OR F IS NULL)" and every
// "F <> ''" becomes "(F <> '' AND F IS NOT NULL)": a comparison written with
// white space (blanks, tabs, line breaks) on both sides of its operator, whose
// left side is a whole column F and whose right side is the empty text alone.
// An assignment of a SET list is never widened.
QString NormalizarVaciosSQL(const QString& SQL);

// The statement's own words, as against its data and notes: a text literal
// ('…' with its doubled quotes, "…"), a [bracketed] name and a comment (--
// to the end of its line, /* … */ nested as the server nests them) are not
// words of the statement, so a rewrite or a search for a keyword must not
// look inside them.
//
// When one of those opens at position i (from 0), the position just past it
// (the text's length when it is never closed); otherwise i.
int FinTramoSQL(const QString& SQL, int i);
// The statement with every literal, bracketed name and comment blanked out,
// its delimiters included (line breaks stay): the same length, so a position
// found in it is the position in the statement.
QString OcultarTramosSQL(const QString& SQL);
// The position (from 0) of the first Palabra among the statement's own words
// at or after Desde, or -1: a Palabra that begins (ends) with a letter, digit
// or "_" must not have one just before (after) it, so "WHERE" is not found in
// "SOMEWHERE".
int PosicionPalabraSQL(const QString& SQL, const QString& Palabra, Qt::CaseSensitivity Caso = Qt::CaseSensitive,
                       int Desde = 0);
// Every Antes among the statement's own words replaced by Despues. An Antes
// may hold a whole literal (" = ''", "= 'NULL'") but never begins, ends or
// cuts inside one, nor inside a name or a comment; it is a whole word at its
// ends as for PosicionPalabraSQL ("= NULL" is not "= NULLIF"), and an Antes
// that begins with "=" is not the end of "<=", ">=", "!=" or "==".
QString ReemplazarEnSentenciaSQL(const QString& SQL, const QString& Antes, const QString& Despues);

// The statement's first word as written: the white space before it is
// skipped, and any white space (blank, tab, line break) ends it, as a blank
// does ("SELECT" of "\r\nSELECT\tCodigo").
QString PrimeraPalabraSQL(const QString& SQL);

// The table after the statement's first own " FROM " (upper case, not one in
// a value or a comment), upper-cased; empty when the statement has none.
QString TablaDeSentenciaSQL(const QString& SQL);

bool EsTablaBDGeneral(const QString& Tabla);
bool EsTablaTemporal(const QString& Tabla);

// Display width of a field in characters (0 without a field).
int AnchoVisualCampo(const TField* Campo);
QString NombreTipoCampo(TFieldType Tipo);
TFieldType TipoCampoDeNombre(const QString& Nombre);
