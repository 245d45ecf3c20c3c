#pragma once
// Amounts written in Spanish words for receipts, cheques and documents. The
// words are built in upper case with feminine forms; unless "FEMENINO" is
// asked for, the text becomes lower case with masculine forms. Every word is
// followed by one blank.
#include <QString>

// Grupo is "Millones" (masculine), "Miles" or "Unidades" (feminine); Digitos
// is a text of three digits (hundreds, tens, units).
QString UnidadesEnLetras(const QString& Grupo, const QString& Digitos);
QString DecenasEnLetras(const QString& Grupo, const QString& Digitos);
QString CentenasEnLetras(const QString& Grupo, const QString& Digitos);
QString TresCifrasEnLetras(const QString& Grupo, const QString& Digitos);

// «veintiuno », «doscientos mil doscientos », «doce con cincuenta »; with
// "FEMENINO" «VEINTIUNA ». Zero is «cero ». Amounts up to
// 999,999,999,999.99; larger ones raise EConvertError.
QString NumeroEnLetras(const QString& Opciones, double Valor);

// An amount in euros: «DOCE EUROS», «UN EURO CON UN CENT», «DOCE EUROS CON
// CINCUENTA CENTS». The amount is taken to the cent first. CodigoMoneda does
// not change the wording.
QString ImporteEnLetrasConMoneda(double Importe, int CodigoMoneda);
