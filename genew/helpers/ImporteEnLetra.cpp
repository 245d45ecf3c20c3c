/*
 * Writes a number in Spanish words by cutting it into groups of three digits. NumeroEnLetras
 * handles the sign, the limit and the cents; wholeInWords and groupsInWords split the whole part,
 * and TresCifrasEnLetras joins the hundreds, tens and units of a group. The group name passed down
 * decides the gender. Gender and singular are later adjusted by replacing pieces of the finished
 * text, so a change to a word or to the blanks must be checked against those replacements.
 */
#include "genew/helpers/ImporteEnLetra.h"

#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"

#include <cmath>

namespace {

// A missing place or a character that is not a digit counts as 0, so a short text gives fewer
// words instead of an error.
int digitAt(const QString& Digitos, int i)
{
    if (i >= Digitos.size())
        return 0;
    const int d = Digitos[i].digitValue();
    return d < 0 ? 0 : d;
}

bool masculine(const QString& Grupo) { return Grupo == QLatin1String("Millones"); }

// Words of one nine-digit text: millions, thousands and units groups.
QString groupsInWords(const QString& nine)
{
    // 001001021 gives "UN MILLON MIL VEINTIUNA ". Groups of "000" write nothing, so zero returns
    // an empty text and the caller has to supply the word for it.
    QString r;
    const QString millions = nine.mid(0, 3);
    const QString thousands = nine.mid(3, 3);
    const QString units = nine.mid(6, 3);
    if (millions != QLatin1String("000"))
        r += TresCifrasEnLetras(QStringLiteral("Millones"), millions) +
             (millions == QLatin1String("001") ? QStringLiteral("MILLON ") : QStringLiteral("MILLONES "));
    if (thousands != QLatin1String("000"))
        r += TresCifrasEnLetras(QStringLiteral("Miles"), thousands) + QStringLiteral("MIL ");
    if (units != QLatin1String("000"))
        r += TresCifrasEnLetras(QStringLiteral("Unidades"), units);
    return r;
}

QString nineDigits(qint64 v) { return QString::number(v).rightJustified(9, QLatin1Char('0')); }

QString wholeInWords(qint64 whole)
{
    // The limit in NumeroEnLetras keeps this at 999 or less, which fits the three digits taken
    // below. 2500000000 splits into 2 and "500000000".
    const qint64 thousandMillions = whole / 1000000000;
    const QString nine = nineDigits(whole % 1000000000);
    if (thousandMillions == 0)
        return groupsInWords(nine);
    // Beyond nine digits: "MIL MILLONES", "DOS MIL QUINIENTOS MILLONES".
    QString r;
    if (thousandMillions != 1)
        r += TresCifrasEnLetras(QStringLiteral("Millones"), nineDigits(thousandMillions).right(3));
    r += QStringLiteral("MIL ");
    if (nine.left(3) != QLatin1String("000"))
        r += TresCifrasEnLetras(QStringLiteral("Millones"), nine.left(3));
    r += QStringLiteral("MILLONES ");
    // The millions are already written, so their group is set to "000" to keep groupsInWords from
    // adding them again.
    return r + groupsInWords(QStringLiteral("000") + nine.mid(3));
}

}  // namespace

QString UnidadesEnLetras(const QString& Grupo, const QString& Digitos)
{
    // Places 0 and 1 are empty: a zero has no word here, and the word for one depends on the
    // gender.
    static const char* const words[] = {"", "", "DOS", "TRES", "CUATRO", "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};
    const int u = digitAt(Digitos, 2);
    if (u == 1)
        return masculine(Grupo) ? QStringLiteral("UN") : QStringLiteral("UNA");
    return QString::fromLatin1(words[u]);
}

QString DecenasEnLetras(const QString& Grupo, const QString& Digitos)
{
    static const char* const teens[] = {"DIEZ", "ONCE", "DOCE", "TRECE", "CATORCE",
                                        "QUINCE", "DIECISEIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE"};
    static const char* const twenties[] = {"VEINTE", "", "VEINTIDOS", "VEINTITRES", "VEINTICUATRO",
                                           "VEINTICINCO", "VEINTISEIS", "VEINTISIETE", "VEINTIOCHO", "VEINTINUEVE"};
    static const char* const tens[] = {"", "", "", "TREINTA", "CUARENTA", "CINCUENTA",
                                       "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
    const int t = digitAt(Digitos, 1);
    const int u = digitAt(Digitos, 2);
    // From 10 to 29 the unit is part of the word, which is why TresCifrasEnLetras adds no unit
    // after these tens.
    if (t == 1)
        return QString::fromLatin1(teens[u]);
    if (t == 2) {
        if (u == 1)
            return masculine(Grupo) ? QStringLiteral("VEINTIUN") : QStringLiteral("VEINTIUNA");
        return QString::fromLatin1(twenties[u]);
    }
    return QString::fromLatin1(tens[t]);
}

QString CentenasEnLetras(const QString& Grupo, const QString& Digitos)
{
    static const char* const hundreds[] = {"", "", "DOSCIENT", "TRESCIENT", "CUATROCIENT",
                                           "QUINIENT", "SEISCIENT", "SETECIENT", "OCHOCIENT", "NOVECIENT"};
    const int h = digitAt(Digitos, 0);
    if (h == 0)
        return QString();
    // Exactly 100 is "CIEN"; with anything after it the word is "CIENTO", as in "CIENTO UNA" for
    // 101.
    if (h == 1)
        return digitAt(Digitos, 1) == 0 && digitAt(Digitos, 2) == 0 ? QStringLiteral("CIEN") : QStringLiteral("CIENTO");
    // The table holds stems, and the gender supplies the ending: "DOSCIENTOS" millions but
    // "DOSCIENTAS" units.
    return QString::fromLatin1(hundreds[h]) + (masculine(Grupo) ? QStringLiteral("OS") : QStringLiteral("AS"));
}

QString TresCifrasEnLetras(const QString& Grupo, const QString& Digitos)
{
    const int h = digitAt(Digitos, 0);
    const int t = digitAt(Digitos, 1);
    const int u = digitAt(Digitos, 2);
    QString r;
    if (h != 0)
        r += CentenasEnLetras(Grupo, Digitos) + QLatin1Char(' ');
    if (t != 0)
        r += DecenasEnLetras(Grupo, Digitos) + QLatin1Char(' ');
    // "MIL" alone stands for one thousand.
    const bool oneThousand = Grupo == QLatin1String("Miles") && Digitos == QLatin1String("001");
    // The "Y" needs both a tens and a units word: 31 gives "TREINTA Y UNA ", while 301 gives
    // "TRESCIENTAS UNA ".
    if (u != 0 && t != 1 && t != 2 && !oneThousand) {
        if (t != 0)
            r += QStringLiteral("Y ");
        r += UnidadesEnLetras(Grupo, Digitos) + QLatin1Char(' ');
    }
    return r;
}

QString NumeroEnLetras(const QString& Opciones, double Valor)
{
    QString r;
    // Amounts between -1 and 0 read as negative too ("menos cero con …").
    if (Valor < 0) {
        r = QStringLiteral("MENOS ");
        Valor = -Valor;
    }
    // NaN passes the sign test above and is stopped by isfinite. The limit also keeps the cast to
    // qint64 in range.
    if (!std::isfinite(Valor) || Valor >= 1e12)
        throw EConvertError(QStringLiteral("'%1' is too large to be written in words").arg(FloatToStr(Valor)));
    const qint64 whole = static_cast<qint64>(std::trunc(Valor));
    r += wholeInWords(whole);
    // wholeInWords returns nothing for zero, so 0.5 needs this word to read "cero con cincuenta ".
    if (whole == 0)
        r += QStringLiteral("CERO ");
    const double fraction = Valor - std::trunc(Valor);
    if (fraction != 0) {
        r += QStringLiteral("CON ");
        // Formatting rounds away the binary residue of the subtraction: 12.3 - 12 is not exactly
        // 0.3, but it gives "0.30" and so "30".
        const QString cents = FormatFloat(QStringLiteral("0.00"), fraction).right(2);
        int n;
        if (!TryStrToInt(cents, n))
            n = 0;
        r += groupsInWords(nineDigits(n));
    }
    if (!Opciones.toUpper().contains(QLatin1String("FEMENINO"))) {
        // Lower case comes first because both replacements look for lower-case pieces.
        r = r.toLower();
        // "ientas" also makes "quinientas" masculine.
        r.replace(QLatin1String("ientas"), QLatin1String("ientos"));
        // "veintiuna" becomes "veintiuno", while "un millon" contains no "una" and stays.
        r.replace(QLatin1String("una"), QLatin1String("uno"));
    }
    return r;
}

QString ImporteEnLetrasConMoneda(double Importe, int CodigoMoneda)
{
    // Rounded before anything else, so that the words and the singular tests below work on the
    // same amount.
    const double amount = RedondearDecimales(Importe, 2);
    // Feminine words made masculine before the (masculine) currency: "UNA"
    // becomes the short "UN" (UN EURO, VEINTIUN CENTS), "CIENTAS" "CIENTOS" and
    // "QUINIENTAS" "QUINIENTOS".
    const QString words = NumeroEnLetras(QStringLiteral("FEMENINO"), amount);
    auto masculine = [](QString w) {
        w.replace(QLatin1String("IENTAS"), QLatin1String("IENTOS"));
        w.replace(QLatin1String("UNA"), QLatin1String("UN"));
        return w;
    };
    const QString separator = QStringLiteral(" CON ");
    // The search relies on the capitals that "FEMENINO" keeps. 12.5 gives "DOCE CON CINCUENTA ",
    // cut into "DOCE" and "CINCUENTA "; the blanks around CON go with the separator and are
    // written again with EUROS.
    const qsizetype con = words.indexOf(separator);
    QString r;
    if (con < 0)
        r = masculine(words) + QStringLiteral("EUROS");
    else
        r = masculine(words.left(con)) + QStringLiteral(" EUROS CON ") + masculine(words.mid(con + separator.size())) +
            QStringLiteral("CENTS");
    // Without the sign, -1 also gets the singular: "MENOS UN EURO".
    const double magnitude = std::fabs(amount);
    if (std::trunc(magnitude) == 1)
        r.replace(QLatin1String("EUROS"), QLatin1String("EURO"));
    // One cent has no exact binary value, so the limit lies halfway between 0.01 and 0.02. Whole
    // amounts pass the test too, but their text has no "CENTS" to replace.
    if (magnitude - std::trunc(magnitude) < 0.015)
        r.replace(QLatin1String("CENTS"), QLatin1String("CENT"));
    return r;
}
