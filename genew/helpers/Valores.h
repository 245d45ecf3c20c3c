#pragma once
// Texts and dynamic values to numbers and back, checks of what a user typed
// (with the standard warning), the yes/no texts, and the rounding of the
// whole system: the bonus calculation, prices, payroll and totals go through
// Redondear and RedondearDecimales. Numbers are read in the program's number
// format (FormatSettings()).
#include <QString>
#include <QVariant>

// The number Texto denotes in the current number format; a text that is no
// number but a date, a date and time or a time in the current formats gives
// its date-time number (days since 30/12/1899); 0 when it is neither.
double TextoANumero(const QString& Texto);
// With "PuntoDecimal" in Opciones: "," are thousands separators and "." the
// decimal point (as exports and the database write numbers); otherwise the
// current thousands separator is dropped. 0 when it is not a number.
double TextoANumeroPuntoDecimal(const QString& Texto, const QString& Opciones);
// A whole number within the 32-bit range, as ValidarEntero accepts it; 0 when
// the text is none.
int TextoAEntero(const QString& Texto);

// Text of a dynamic value: element 0 of an array, a text as it is, integers
// as digits, a byte as the empty text, Null and failures as the empty text.
QString VariantATexto(const QVariant& Valor);
// Integer of a dynamic value (element 0 of an array read as text); a text
// that is not a whole number, and any failure, give 0.
int VariantAEntero(const QVariant& Valor);
// Float of a dynamic value (element 0 of an array); 0 when it has none.
double VariantANumero(const QVariant& Valor);

QString SiNo(bool B);  // "SI" / "NO"
// Defecto when Valor is infinite or not a number.
double ValorFinito(double Valor, double Defecto);
// |Valor| <= 0.00001.
bool EsCero(double Valor);

// Checks of typed values. On failure, when Descripcion is not empty, the
// warning "¡El valor de <Descripcion> es incorrecto! Repita por favor." (for
// dates "¡La fecha de … es incorrecta! …", for times "¡La hora de … es
// incorrecta! …") goes through MensajeAdvertencia.
bool ValidarEntero(const QString& Texto, const QString& Descripcion);       // 32-bit whole number
bool ValidarEnteroCorto(const QString& Texto, const QString& Descripcion);  // -32768..32767
bool ValidarNumero(const QString& Texto, const QString& Descripcion);       // current number format
bool ValidarFecha(const QString& Texto, const QString& Descripcion);        // a date after 1/1/1890
bool ValidarHora(const QString& Texto, const QString& Descripcion);         // a time of day

// X rounded to a whole number, halves away from zero: |X| + 0.5000001
// truncated (so a fraction within about 0.0000001 below one half already
// rounds up), the sign restored. Computed in extended precision.
double Redondear(long double X);
// Valor rounded to Decimales decimals with Redondear (Decimales <= 0: to a
// whole number); Valor itself when the result is not finite.
double RedondearDecimales(long double Valor, int Decimales);
// The value comes first: a call with the decimals first would silently round
// the wrong number.
double RedondearDecimales(int Decimales, double Valor) = delete;
// The nearest multiple of Paso, halves away from zero; Paso 0 leaves Valor.
double RedondearAMultiplo(long double Valor, long double Paso);
