#pragma once
// Spanish identity and tax numbers (DNI, NIF, NIE, CIF), EU VAT numbers by
// length, and the ISO 7064 MOD 97-10 check digits of IBANs and SEPA creditor
// identifiers.
#include <QString>

// ---------------------------------------------------------- identity numbers
// The check letter of a DNI number: "TRWAGMYFPDXBNJZSQVHLCKET"[n mod 23].
QString CalcularLetraNIF(int NumeroDNI);
// Without "." and blanks.
QString NormalizarDNI(const QString& DNI);
// A shape check only: not empty and without "-".
bool EsCIFCorrecto(const QString& CIF);
// A letter, 7 digits and a letter; 8 digits and a letter; or a letter and 8
// digits (the check letter is not verified).
bool EsDocumentoNacionalValido(const QString& Id);
// Length and character class of a community VAT number after its two-letter
// country prefix ("ES" is not valid here).
bool ValidaNIFComunitarioPorLongitud(const QString& AVat);

// The digits of NIF followed by their check letter; empty when it has no
// digit. Raises EConvertError when the digits exceed the 32-bit range.
QString CalcularNIF(const QString& NIF);
// Nine characters: eight digits and their check letter (either case).
bool EsDNIValido(const QString& DNI);
// More than six digits followed by their check letter (either case).
bool EsNIFValido(const QString& NIF);
// The published CIF rule: allowed first letter, seven digits and the check
// character (a letter for K, N, P, Q, R, S, W; the NIE letter for X, Y, Z; a
// digit otherwise).
bool EsCIFValido(const QString& CIF);

// ------------------------------------------------------------- bank codes
// Check digits of Dato for country Pais (letters count 10..35; other
// characters than letters and digits are left out, as the creditor
// identifier rule asks).
QString DigitosControlSEPA(const QString& Dato, const QString& Pais);
// Pais + check digits + CCC for a CCC of exactly 20 digits; empty otherwise.
QString CalculaIBAN(const QString& CCC, const QString& Pais);
// PaisISO + check digits of CIF + Sufijo + CIF.
QString CalculaIdentificadorAcreedorSEPA(const QString& PaisISO, const QString& Sufijo, const QString& CIF);
// The Spanish IBAN of an account, followed by "|" and the bank's BIC when the
// file "CodigosBIC.TXT" (program folder, or ArchivoBIC when given) has a line
// for the bank (items by ";": code, -, BIC). Warns when the file cannot be read.
QString GetInternationalBankId(const QString& CodigoEntidad, const QString& CodigoSucursal,
                               const QString& DigitosControl, const QString& NumeroCuenta,
                               const QString& ArchivoBIC = QString());
