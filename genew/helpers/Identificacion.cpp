/*
 * Checks and computes identity, tax and bank numbers given as text. Where a check character is
 * verified, the expected one is worked out again and compared; CalcularNIF supplies the modulo-23
 * letter to EsNIFValido and, for the first letters X, Y and Z, to EsCIFValido. The bank functions
 * rest on DigitosControlSEPA: CalculaIBAN puts its digits before the account, and
 * GetInternationalBankId adds a code found in a text file. Bad input mostly yields false or an
 * empty text, but CalcularNIF lets a conversion error through.
 */
#include "genew/helpers/Identificacion.h"

#include "genew/helpers/Avisos.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "platform/core/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Limited to ASCII; QChar::isDigit would also accept the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isAsciiUpper(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    // An empty text passes the loop untouched, so it is refused here.
    return !s.isEmpty();
}

// n must not be negative, or the index would be too. 12345678 mod 23 is 14, which gives Z.
QChar dniLetter(qint64 n) { return QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE")[static_cast<int>(n % 23)]; }

struct VatRule {
    const char* prefix;
    int minLength;
    int maxLength;
    int only[3];  // when not zero: the lengths allowed within the range
    bool alphanumeric;
};

// The lengths leave out the two-letter prefix. Prefixes must stay unique, because the search
// decides on the first one that matches.
const VatRule kVatRules[] = {
    {"AT", 9, 9, {}, true},           {"BE", 9, 10, {}, false},  {"BG", 9, 10, {}, false},
    {"CY", 9, 9, {}, true},           {"CZ", 8, 10, {}, false},  {"DE", 9, 9, {}, false},
    {"DK", 8, 8, {}, false},          {"EE", 9, 9, {}, false},   {"EL", 9, 9, {}, false},
    {"FI", 8, 8, {}, false},          {"FR", 11, 11, {}, true},  {"GB", 5, 12, {5, 9, 12}, true},
    {"XI", 5, 12, {5, 9, 12}, true},  {"HR", 11, 11, {}, false}, {"HU", 8, 8, {}, false},
    {"IE", 8, 9, {}, true},           {"IT", 11, 11, {}, false}, {"LT", 9, 12, {9, 12}, false},
    {"LU", 8, 8, {}, false},          {"LV", 11, 11, {}, false}, {"MT", 8, 8, {}, false},
    {"NL", 12, 12, {}, true},         {"PL", 10, 10, {}, false}, {"PT", 9, 9, {}, false},
    {"RO", 2, 10, {}, false},         {"SE", 12, 12, {}, false}, {"SI", 8, 8, {}, false},
    {"SK", 10, 10, {}, false},
};

bool lengthAllowed(const VatRule& rule, int n)
{
    if (n < rule.minLength || n > rule.maxLength)
        return false;
    if (rule.only[0] == 0)
        return true;
    // A list of two, such as {9, 12} for LT, has a zero in third place, which n cannot equal once
    // the minimum is checked. Ten characters for LT lie within the range and still fail here.
    return n == rule.only[0] || n == rule.only[1] || n == rule.only[2];
}

// The folder of the running program; the file name is matched without regard
// to case, since the file is copied from installations that ignore it.
QString programFile(const QString& name)
{
    const QDir dir(QCoreApplication::applicationDirPath());
    if (dir.exists(name))
        return dir.filePath(name);
    // entryList ignores case in its name filters unless told otherwise. With no match the plain
    // path is returned, and the failure shows when the caller opens it.
    const QStringList found = dir.entryList({name}, QDir::Files);
    return found.isEmpty() ? dir.filePath(name) : dir.filePath(found.first());
}

}  // namespace

QString CalcularLetraNIF(int NumeroDNI)
{
    static const QString letters = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKET");
    // Widened before the sign changes, since the lowest int has no positive counterpart in 32
    // bits.
    const qint64 n = NumeroDNI < 0 ? -static_cast<qint64>(NumeroDNI) : NumeroDNI;
    return QString(letters[static_cast<int>(n % 23)]);
}

QString NormalizarDNI(const QString& DNI)
{
    QString r = DNI;
    r.remove(QLatin1Char('.'));
    r.remove(QLatin1Char(' '));
    return r;
}

bool EsCIFCorrecto(const QString& CIF) { return !CIF.isEmpty() && !CIF.contains(QLatin1Char('-')); }

bool EsDocumentoNacionalValido(const QString& Id)
{
    static const QRegularExpression shape(
        QStringLiteral("^(([a-zA-Z]{1}\\d{7}[a-zA-Z]{1})|(\\d{8}[a-zA-Z]{1})|([a-zA-Z]{1}\\d{8}))$"));
    return shape.match(Id).hasMatch();
}

bool ValidaNIFComunitarioPorLongitud(const QString& AVat)
{
    // Separators do not count towards the length: "gb 123-456.789" becomes "GB123456789", with
    // nine characters after the prefix, a length allowed for GB.
    QString v = UpperCase(Trim(AVat));
    v.remove(QLatin1Char(' '));
    v.remove(QLatin1Char('-'));
    v.remove(QLatin1Char('.'));
    if (v.size() < 3)
        return false;
    const QString prefix = v.left(2);
    const QStringView rest = QStringView(v).mid(2);
    for (const VatRule& rule : kVatRules) {
        if (prefix != QLatin1String(rule.prefix))
            continue;
        if (!lengthAllowed(rule, static_cast<int>(rest.size())))
            return false;
        for (QChar c : rest)
            if (!isAsciiDigit(c) && !(rule.alphanumeric && isAsciiUpper(c)))
                return false;
        return true;
    }
    return false;
}

QString CalcularNIF(const QString& NIF)
{
    // Letters are dropped and the check letter is computed afresh, so "X1234567" gives "1234567L".
    // The digits are returned as text, which keeps leading zeros.
    QString digits;
    for (QChar c : NIF)
        if (isAsciiDigit(c))
            digits += c;
    if (digits.isEmpty())
        return QString();
    const int n = StrToInt(digits);
    return digits + dniLetter(n);
}

bool EsDNIValido(const QString& DNI)
{
    // The size is tested first so that DNI[8] exists below; eight digits fit in an int.
    if (DNI.size() != 9 || !allDigits(QStringView(DNI).left(8)))
        return false;
    const int n = DNI.left(8).toInt();
    return DNI[8].toUpper() == dniLetter(n);
}

bool EsNIFValido(const QString& NIF)
{
    const QString upper = NIF.toUpper();
    const QString number = upper.left(upper.size() - 1);
    int n;
    // TryStrToInt stops numbers beyond the int range, for which CalcularNIF would raise an error;
    // n itself is not used further. An empty NIF also ends here, its number being too short.
    if (number.size() <= 6 || !allDigits(number) || !TryStrToInt(number, n))
        return false;
    return upper == CalcularNIF(number);
}

bool EsCIFValido(const QString& CIF)
{
    const QString c = CIF.toUpper();
    if (c.size() < 9)
        return false;
    const QChar L = c[0];
    const QString D = c.mid(1, 7);
    const QChar C = c[8];
    if (!allDigits(D) || !QStringLiteral("ABCDEFGHJKLMNPQRSUVWXYZ").contains(L))
        return false;
    // The digits at even indexes are doubled and the digits of the result added; the others count
    // as they are. For 1234567 that is 2+2+6+4+1+6+5 = 26, so the check value is 4: the digit "4"
    // or the letter "D", depending on the first letter.
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        const int d = D[i].digitValue();
        if (i % 2 == 0) {
            const int twice = 2 * d;
            sum += twice % 10 + twice / 10;
        } else {
            sum += d;
        }
    }
    // The outer modulo turns 10 into 0 when the sum is a multiple of ten.
    const int check = (10 - sum % 10) % 10;
    QChar expected;
    if (QStringLiteral("KNPQRSW").contains(L)) {
        // 1 to 9 map to A to I, and 0 takes the tenth letter, J.
        expected = check == 0 ? QLatin1Char('J') : QChar(u'A' + check - 1);
    } else if (L == QLatin1Char('X') || L == QLatin1Char('Y') || L == QLatin1Char('Z')) {
        // The first letter stands for a leading digit: none for X, 1 for Y, 2 for Z. "Y1234567" is
        // computed as 11234567, whose remainder 10 gives X. Seven or eight digits fit in an int,
        // so CalcularNIF neither raises nor returns an empty text here.
        const QString prefix = L == QLatin1Char('X') ? QString() : L == QLatin1Char('Y') ? QStringLiteral("1") : QStringLiteral("2");
        expected = CalcularNIF(prefix + D).back();
    } else {
        expected = QChar(u'0' + check);
    }
    return C == expected;
}

QString DigitosControlSEPA(const QString& Dato, const QString& Pais)
{
    // Digit-wise modulo 97 of the number the text stands for.
    const QString text = Dato + Pais + QStringLiteral("00");
    // Keeping just the remainder avoids a number too long for any integer type. "1" with "ES"
    // reads as 1 14 28 00; r runs through 1, 17, 79, 14 and 43, so the result is 98 - 43 = 55, and
    // 1142855 mod 97 is 1 as required.
    int r = 0;
    for (QChar ch : text) {
        const QChar c = ch.toUpper();
        if (isAsciiDigit(c)) {
            r = (r * 10 + c.digitValue()) % 97;
        } else if (isAsciiUpper(c)) {
            const int v = c.unicode() - u'A' + 10;
            // A letter adds two decimal places, hence the factor 100 and not 10.
            r = (r * 100 + v) % 97;
        }
    }
    // r lies in 0..96, so the value lies in 2..98 and needs a zero in front below 10.
    return QString::number(98 - r).rightJustified(2, QLatin1Char('0'));
}

QString CalculaIBAN(const QString& CCC, const QString& Pais)
{
    if (CCC.size() != 20 || !allDigits(CCC))
        return QString();
    return Pais + DigitosControlSEPA(CCC, Pais) + CCC;
}

QString CalculaIdentificadorAcreedorSEPA(const QString& PaisISO, const QString& Sufijo, const QString& CIF)
{
    // Sufijo takes no part in the check digits, so changing it leaves them as they are.
    return PaisISO + DigitosControlSEPA(CIF, PaisISO) + Sufijo + CIF;
}

QString GetInternationalBankId(const QString& CodigoEntidad, const QString& CodigoSucursal,
                               const QString& DigitosControl, const QString& NumeroCuenta,
                               const QString& ArchivoBIC)
{
    // Built before the file is read, so that a failed lookup still returns the IBAN.
    const QString iban = CalculaIBAN(CodigoEntidad + CodigoSucursal + DigitosControl + NumeroCuenta, QStringLiteral("ES"));
    TStringList banks;
    try {
        banks.LoadFromFile(ArchivoBIC.isEmpty() ? programFile(QStringLiteral("CodigosBIC.TXT")) : ArchivoBIC);
    } catch (const EInOutError&) {
        AvisoAdvertencia(QStringLiteral("¡No se puede abrir el fichero de Códigos BIC!"));
        return iban;
    }
    for (const QString& line : banks.lines())
        if (ExtraerToken(0, line, QStringLiteral(";")) == CodigoEntidad)
            return iban + QLatin1Char('|') + ExtraerToken(2, line, QStringLiteral(";"));
    return iban;
}
