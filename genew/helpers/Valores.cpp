/*
 * Turns texts and QVariant values into numbers or text, checks typed input, and rounds. The
 * conversions answer 0 or the empty text when the input cannot be read, so a caller cannot tell a
 * failure from a real zero by the result. The checks answer true or false instead and hand that
 * answer to one shared warning helper. The rounding functions rest on roundHalfAway, work in
 * extended precision and narrow to double once the arithmetic is done.
 */
#include "genew/helpers/Valores.h"

#include "genew/helpers/Avisos.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

#include <cmath>
#include <limits>

namespace {

bool readFloat(const QString& text, double& out) { return TryStrToFloat(text, out, FormatSettings()); }

// The callers pass the words around Descripcion because the Spanish adjective must agree with its
// noun: "incorrecto" for a value, "incorrecta" for a date. An empty Descripcion makes the check
// silent.
void warn(bool ok, const QString& Descripcion, const QString& prefix, const QString& verb)
{
    if (!ok && !Descripcion.isEmpty())
        AvisoAdvertencia(prefix + Descripcion + verb + QStringLiteral(" Repita por favor."));
}

bool validValue(bool ok, const QString& Descripcion)
{
    warn(ok, Descripcion, QStringLiteral("¡El valor de "), QStringLiteral(" es incorrecto!"));
    return ok;
}

long double roundHalfAway(long double X)
{
    const long double a = std::fabs(X);
    // Infinity and NaN go back unchanged, since casting them to an integer below would be
    // undefined.
    if (!std::isfinite(a))
        return X;
    // The margin absorbs binary error just under a half: 2.49999995 gives t = 3.00000005 and r =
    // 3. For -2.5, t is 3.0000001, r is 3 and the result is -3.
    const long double t = a + 0.5000001L;
    long double r;
    // The bound is 2 to the 63rd, the first value a qint64 cannot hold, so the truncating cast is
    // made below it.
    if (t < 9223372036854775808.0L) {
        r = static_cast<long double>(static_cast<qint64>(t));
    } else {
        // Beyond the 64-bit range the value is rounded by its fraction.
        const long double f = a - std::trunc(a);
        r = f > 0.5L ? a - f + 1 : a - f;
    }
    return X >= 0 ? r : -r;
}

}  // namespace

double TextoANumero(const QString& Texto)
{
    double v;
    if (readFloat(Texto, v))
        return v;
    // Dates and times returned as text are read as their date-time number.
    TDateTime d;
    return TryStrToDateTime(Texto, d) ? d.value() : 0.0;
}

double TextoANumeroPuntoDecimal(const QString& Texto, const QString& Opciones)
{
    const TFormatSettings& fs = FormatSettings();
    QString t = Texto;
    if (Opciones.contains(QLatin1String("PuntoDecimal"))) {
        // The commas must go before the point becomes the decimal separator. With a comma as
        // separator "1,234.5" turns into "1234.5" and then "1234,5"; in the other order the new
        // comma would be removed too.
        t.remove(QLatin1Char(','));
        t.replace(QLatin1Char('.'), fs.DecimalSeparator);
    } else {
        t.remove(fs.ThousandSeparator);
    }
    double v;
    return readFloat(t, v) ? v : 0.0;
}

int TextoAEntero(const QString& Texto)
{
    int v;
    return TryStrToInt(Texto, v) ? v : 0;
}

QString VariantATexto(const QVariant& Valor)
{
    try {
        if (VarIsClear(Valor))
            return QString();
        switch (Valor.typeId()) {
        case QMetaType::QVariantList: {
            const QVariantList l = Valor.toList();
            return l.isEmpty() ? QString() : VarToStr(l.first());
        }
        case QMetaType::QString:
            return Valor.toString();
        case QMetaType::Int:
            return QString::number(Valor.toInt());
        case QMetaType::UChar:
            return QString();
        default:
            return VarToStr(Valor);
        }
    } catch (const Exception&) {
        return QString();
    }
}

int VariantAEntero(const QVariant& Valor)
{
    try {
        switch (Valor.typeId()) {
        case QMetaType::Int:
            return Valor.toInt();
        case QMetaType::QVariantList:
            return TextoAEntero(VariantATexto(Valor));
        case QMetaType::QByteArray:
            return TextoAEntero(QString::fromLatin1(Valor.toByteArray()));
        case QMetaType::QString:
            return TextoAEntero(Valor.toString());
        default: {
            // The range is checked on 64 bits before narrowing, so 3000000000 gives 0 and not a
            // wrapped number.
            const qint64 v = VarToInt(Valor);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return 0;
            return static_cast<int>(v);
        }
        }
    } catch (const Exception&) {
        return 0;
    }
}

double VariantANumero(const QVariant& Valor)
{
    try {
        if (VarIsArray(Valor)) {
            const QVariantList l = Valor.toList();
            // The recursion follows the first elements down through nested arrays until it reaches
            // a plain value.
            return l.isEmpty() ? 0.0 : VariantANumero(l.first());
        }
        return VarToFloat(Valor);
    } catch (const Exception&) {
        return 0.0;
    }
}

QString SiNo(bool B) { return B ? QStringLiteral("SI") : QStringLiteral("NO"); }

double ValorFinito(double Valor, double Defecto) { return std::isfinite(Valor) ? Valor : Defecto; }

bool EsCero(double Valor) { return std::fabs(Valor) <= 0.00001; }

bool ValidarEntero(const QString& Texto, const QString& Descripcion)
{
    int v;
    return validValue(TryStrToInt(Texto, v), Descripcion);
}

bool ValidarEnteroCorto(const QString& Texto, const QString& Descripcion)
{
    int v;
    // The bounds are tested after a successful parse, so v is not read when the text is no number.
    return validValue(TryStrToInt(Texto, v) && v >= -32768 && v <= 32767, Descripcion);
}

bool ValidarNumero(const QString& Texto, const QString& Descripcion)
{
    double v;
    return validValue(readFloat(Texto, v), Descripcion);
}

bool ValidarFecha(const QString& Texto, const QString& Descripcion)
{
    // The lower bound is a date, not the text "1/1/1890" read in the current
    // format, so that it holds in every date order (ISO included).
    TDateTime d;
    const bool ok = TryStrToDate(Texto, d) && d.value() > EncodeDate(1890, 1, 1).value();
    warn(ok, Descripcion, QStringLiteral("¡La fecha de "), QStringLiteral(" es incorrecta!"));
    return ok;
}

bool ValidarHora(const QString& Texto, const QString& Descripcion)
{
    TDateTime t;
    const bool ok = TryStrToTime(Texto, t);
    warn(ok, Descripcion, QStringLiteral("¡La hora de "), QStringLiteral(" es incorrecta!"));
    return ok;
}

double Redondear(long double X) { return static_cast<double>(roundHalfAway(X)); }

double RedondearDecimales(long double Valor, int Decimales)
{
    long double m = 1;
    // The loop stops once the power of ten overflows; the quotient below is then not finite and
    // Valor comes back as it was.
    for (int i = 0; i < Decimales && std::isfinite(m); ++i)
        m *= 10;
    // 1.005 is stored slightly below its written value, yet with two decimals it gives
    // 100.4999..., rounds to 101 and returns 1.01.
    const double r = static_cast<double>(roundHalfAway(Valor * m) / m);
    return ValorFinito(r, static_cast<double>(Valor));
}

double RedondearAMultiplo(long double Valor, long double Paso)
{
    if (Paso == 0)
        return static_cast<double>(Valor);
    // The quotient is rounded, not the value: 7.5 with Paso 5 gives 1.5, then 2, and the result
    // 10.
    return static_cast<double>(Paso * roundHalfAway(Valor / Paso));
}
