#pragma once
// Texts built of items: tokens split by a separator, pieces between
// delimiters, replacements, counts, lists, name=value texts and texts divided
// into sections headed by "[name]". Option texts, statement results, saved
// settings and record keys are all read and built with these. Positions count
// from 1, token indexes from 0; comparisons are exact unless a routine says
// otherwise.
#include <QString>
#include <QVariant>

class TStringList;

// The line break of the program's texts: messages, statements, files.
inline const QString CRLF = QStringLiteral("\r\n");

// ------------------------------------------------------------------ tokens
// Item N (from 0) of Texto split by Separador ("|" when empty); empty when
// there is no such item. Two adjacent separators enclose an empty item.
QString ExtraerToken(int N, const QString& Texto, const QString& Separador = QString());
// Item N counted from the end (0 = the last); an N beyond the first item
// gives the first.
QString ExtraerTokenDesdeFinal(int N, const QString& Texto, const QString& Separador = QString());
// The text after the first Desde, up to the next Desde, cut at the first
// Hasta; empty when Desde does not occur.
QString ExtraerTextoEntre(const QString& Texto, const QString& Desde, const QString& Hasta);
// The text after each "(" up to the next ")", one group a line (CR LF
// between them); empty when there is no "(".
QString ExtraerParentesis(const QString& Texto);

// Replaces every Patron in one left-to-right pass, stores the result in Texto
// and returns it.
QString ReemplazarTexto(const QString& Patron, const QString& Nuevo, QString& Texto);
// Replaces Patron again and again until a pass changes nothing (safe when
// Nuevo holds Patron).
QString ReemplazarTextoRecursivo(const QString& Patron, const QString& Nuevo, const QString& Texto);
// How many times Subtexto can be removed, first occurrence first, until none
// is left (occurrences formed by a removal count too); 0 for an empty one.
int NumeroOcurrencias(const QString& Subtexto, const QString& Texto);
// The first character from code 255 down to 0 that Texto does not hold, as a
// one-character text; empty when all 256 occur.
QString CaracterNoUsado(const QString& Texto);
int ContarCaracter(QChar Caracter, const QString& Texto);

// ------------------------------------------------------------ small tools
QString Espacios(int N);
QString RepetirCaracter(QChar Caracter, int N);
// The text as an SQL text literal: "'" + Texto + "'", inner quotes doubled
// (QuotedStr), so that whatever the text holds it stays one value.
QString Entrecomillar(const QString& Texto);
// A typed comma list as a list of SQL text literals: "a, b,c," gives
// 'a','b','c'. Empty items and items of two double quotes are dropped; quotes
// inside an item are doubled so that the value stays a value.
QString ListaSQLEntrecomillada(const QString& Texto);
QString QuitarCRLFFinal(const QString& Texto);
// Texto without the ending Sufijo; with an empty Sufijo, without its last
// character.
QString QuitarSufijo(const QString& Texto, const QString& Sufijo);
// True when only CR LF pairs, tabs and blanks are left.
bool EsTextoVacio(const QString& Texto);

// ------------------------------------------------------------------ lists
// The items in their order, repeats (without regard to case) left out, each
// followed by Separador except a last item that had none.
QString QuitarRepetidosLista(const QString& Lista, const QString& Separador);
// The lines sorted by the Spanish collation without regard to case, each
// followed by CR LF.
QString OrdenarLineas(const QString& Texto);
// The lines of a memo text as an array from 0 (a leading "(Memo)" display
// prefix removed); Null for an empty text.
QVariant MemoAArray(const QString& Texto);
// A ";" key text turned into a list of Separador: every ";" replaced and a
// final separator dropped.
QString CambiarSeparadorLista(const QString& Lista, const QString& Separador);
// Inserts Elemento as item Posicion (0 = in front, the item count = at the
// end) of a list whose items are each followed by Separador; the result has
// the separator after every item. Raises EListError for a position out of
// range.
QString InsertarEnLista(int Posicion, const QString& Lista, const QString& Elemento, const QString& Separador);
// Lines of field "|" from "|" to: for each line with a bound, "Desde " +
// field in words + ": " + from + ", Hasta " + field in words + ": " + to + ", ".
QString DescripcionRangos(const QString& Rangos);

// --------------------------------------------------- name=value texts
// Names are compared without regard to case; the first matching line counts.
QString GetValorTexto(const QString& Nombre, const QString& Texto);
QString GetValorTextoDef(const QString& Nombre, const QString& Texto, const QString& Defecto);
// Sets, adds (as a last line) or, with an empty Valor, removes the line of
// Nombre; the text is rebuilt with CR LF after every line.
void SetValorTexto(const QString& Nombre, const QString& Valor, QString& Texto);
QString GetValorLista(const QString& Nombre, const TStringList& Lista);
void SetValorLista(const QString& Nombre, const QString& Valor, TStringList& Lista);

// --------------------------------------------------------------- sections
// The body of "[Seccion]" up to the next "[" (Seccion with or without its
// brackets); Texto itself for an empty Seccion.
QString ExtraerSeccion(const QString& Seccion, const QString& Texto);
// Texto with the section replaced by Contenido, moved to the end.
QString SetSeccion(const QString& Seccion, const QString& Texto, const QString& Contenido);
// The names of the "[...]" headings, one per line, each followed by CR LF.
QString GetSeccionesTexto(const QString& Texto);

// ------------------------------------------------------------ fast replace
enum { rbReplaceAll = 1, rbIgnoreCase = 2 };
// Replace for texts of many megabytes (Horspool search, one pass). Flags:
// rbReplaceAll, rbIgnoreCase. Opciones is not used.
QString StringReplaceBoyerMoore(const QString& aSourceString, const QString& aFindString,
                                const QString& aReplaceString, int Flags, const QString& Opciones = QString());
