#pragma once
// Value -> bar pattern for the symbologies of the barcode drawer, with their
// check digits and padding rules. Nothing here knows pixels: the layout
// (DisposicionBarras.h) turns these patterns into rectangles.
//
// Patterns are plain texts so that they read well in tests:
// - element strings ('n' narrow, 'w' wide) alternate bar, space, bar ...,
//   starting with a bar (Code 39, Interleaved 2 of 5);
// - width strings give each element's width in modules, bar first (Code 128);
// - module strings give one character per module, '1' dark, '0' light (EAN,
//   FIM positions);
// - POSTNET strings give one character per bar, 'T' tall, 'S' short.
#include <QString>
#include <QVector>

// The symbologies, in the order the print forms and stored settings rely on.
enum class TBarCodeType {
    Code39,
    Interleaved2Of5,
    Code128,
    PostNet,
    PostnetZip,
    PostNetZipPlus4,
    Postnet11,
    EAN,
    EAN8,
    EAN13,
    ITF14,
    FIMA,
    FIMB,
    FIMC,
    EAN128
};

namespace barcode {

inline bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool AllDigits(const QString& text);  // false for an empty text

// GS1 modulo-10 check digit (weights 3, 1, 3 ... from the rightmost digit),
// as EAN-13, EAN-8 and ITF-14 use it. Digits only.
int Gs1CheckDigit(const QString& digits);

// ---------------------------------------------------------------- Code 39
// The nine elements of one character; false (and nine narrow elements) for a
// character outside the Code 39 set. Nothing is upper-cased.
bool Code39Character(QChar c, QString& elements);
// The whole symbol: start *, the text, stop *, each character followed by a
// narrow inter-character space (10 elements per character).
QString Code39Elements(const QString& text);

// ---------------------------------------------------- Interleaved 2 of 5
// An odd-length text gets a "0" in front.
QString Interleaved2Of5Text(const QString& text);
// Start, the digit pairs (a non-digit has five narrow elements), stop; the
// text is taken as it is (even length expected).
QString Interleaved2Of5Elements(const QString& text);

// ---------------------------------------------------------------- ITF-14
// The text an ITF-14 symbol draws: twelve digits get their check digit, then
// a thirteen-character text gets a "0" in front. Empty when the text has 11
// characters or fewer (too small).
QString Itf14Text(const QString& text);

// ---------------------------------------------------- Code 128 and EAN-128
enum Code128Value { Code128CodeC = 99, Code128CodeB = 100, Code128CodeA = 101, Code128Shift = 98,
                    Code128Fnc1 = 102, Code128StartA = 103, Code128StartB = 104, Code128StartC = 105 };
// The symbol values: start, FNC1 (EAN-128), data, check. Empty when the text
// holds a character above 127, which neither set A nor set B encodes.
QVector<int> Code128Values(const QString& text, bool ean128);
// Six bar and space widths of a value (0 to 105), bar first; the stop pattern
// has seven.
QString Code128Widths(int value);
QString Code128StopWidths();
// Widths of the whole symbol without quiet zones: every value, then the stop.
QString Code128SymbolWidths(const QVector<int>& values);

// --------------------------------------------------------------- POSTNET
// Digits the symbology expects (5, 9 or 11) for a text.
int PostnetExpectedDigits(TBarCodeType type, const QString& text);
// The text with its check digit when the expected digits are at least the
// text's length; empty for an empty text.
QString PostnetText(TBarCodeType type, const QString& text);
// Frame bar, five bars per character (a non-digit has five short bars), frame
// bar.
QString PostnetBars(const QString& text);

// ---------------------------------------------------- EAN-13, EAN-8, UPC-A
// 13 for texts of 12 or 13 characters, 8 for 7 or 8, else 0 (too small).
int EanKind(const QString& text);
// The text an EAN symbol draws: twelve (EAN-13) or seven (EAN-8) digits get
// their check digit; thirteen or eight keep theirs unverified.
QString EanText(const QString& text);
// Modules of the symbol from the left guard to the right guard (95 for
// EAN-13, 67 for EAN-8) of a text as EanText gives it; empty when the kind is
// 0. A missing or non-digit character gives seven light modules.
QString EanModules(const QString& text);
// Whether module i (0-based) of an EAN symbol of that kind belongs to a guard.
bool EanGuardModule(int kind, int i);

// ------------------------------------------------------------ FIM A, B, C
// Nine positions, '1' a bar; empty for other types.
QString FimPositions(TBarCodeType type);

}  // namespace barcode
