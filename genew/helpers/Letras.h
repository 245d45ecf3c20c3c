#pragma once
// Letters with the Spanish accents in mind, run-together names (field and
// component names such as CodigoOperario) turned into words and
// abbreviations, and identifiers made of free texts.
#include <QString>

// A character is passed as a text. A text lies in a range when it sorts
// between the two bounds by its 16-bit code units, so «Abc» passes
// EsLetraMayuscula and «Zeta» does not.
bool EsLetraMinuscula(const QString& Caracter);  // a..z and á é í ó ú à è ì ò ù â ê î ô û ñ ç ä ë ï ö ü
bool EsLetraMayuscula(const QString& Caracter);  // A..Z and the same 22 in upper case
bool EsDigito(const QString& Caracter);          // 0..9

// «CodigoOperario» gives «Codigo Operario», «Fecha2Entrega» «Fecha 2
// Entrega»; runs of capitals and runs of digits stay together.
QString SepararPalabras(const QString& Texto);
// «CodigoOperario» with 3 gives «Cod.Operario»: every word but the last
// contributes its first N letters and "." when they are capitals.
QString AbreviarTexto(const QString& Texto, int N);
// The title of a result column named Nombre: a field name (letters, digits,
// "_", blanks and dots) abbreviated with one letter a word, as AbreviarTexto
// does; the name of an expression («COUNT(*)», «Importe*2») whole, which no
// abbreviation would leave readable.
QString TituloColumnaResultado(const QString& Nombre);
// A valid identifier of at most 25 characters of "_", a-z, A-Z and 0-9 (a
// leading digit becomes "_"); true when nothing had to change.
bool NormalizarIdentificador(const QString& Texto, QString& Resultado);
// The same length, for plain-text outputs: accented vowels and Ñ/ñ lose
// their accent, every other character from code 127 up becomes a blank.
QString QuitarAcentos(const QString& Texto);
