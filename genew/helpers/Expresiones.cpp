#include "genew/helpers/Expresiones.h"

#include "genew/helpers/Valores.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"

#include <cmath>

namespace {

bool isSign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }
bool isOperator(QChar c) { return c == QLatin1Char('*') || c == QLatin1Char('/') || c == QLatin1Char('#'); }

double factorValue(const QString& text)
{
    double v;
    return TryStrToFloat(text, v) ? v : 1.0;
}

// One term (without its sign): factors cut before "*", "/" and "#", a minus
// right after an operator belonging to the number.
double termValue(const QString& term)
{
    qsizetype i = 0;
    const qsizetype n = term.size();
    auto readFactor = [&]() {
        const qsizetype start = i;
        if (i < n && term[i] == QLatin1Char('-'))
            ++i;
        while (i < n && !isOperator(term[i]))
            ++i;
        return factorValue(term.mid(start, i - start));
    };
    double value = readFactor();
    while (i < n) {
        const QChar op = term[i++];
        const double f = readFactor();
        if (op == QLatin1Char('*')) {
            value *= f;
        } else if (op == QLatin1Char('/')) {
            value /= f;
            if (!std::isfinite(value))
                value = 0;
        } else {
            value = RedondearAMultiplo(value, f);
        }
    }
    return value;
}

// A group's value written back into the expression: plain digits in the
// running format, never the exponent form, whose sign would read as a term.
QString writeValue(double v)
{
    if (!std::isfinite(v))
        return FloatToStr(v);
    return FormatFloat(QStringLiteral("0.##################"), v);
}

}  // namespace

double CalcularOperaciones(const QString& Texto)
{
    const QChar decimal = FormatSettings().DecimalSeparator;
    QString t;
    t.reserve(Texto.size() + 1);
    for (QChar c : Texto) {
        if (c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = decimal;
        else if (c == QLatin1Char('x'))
            c = QLatin1Char('*');
        else if (c == QLatin1Char(':'))
            c = QLatin1Char('/');
        t += c;
    }
    if (t.isEmpty() || !isSign(t[0]))
        t.prepend(QLatin1Char('+'));

    double total = 0;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        // t[i] is the sign of a term; the term runs to the next sign, except
        // a minus right after an operator, which belongs to the number.
        const bool negative = t[i] == QLatin1Char('-');
        qsizetype j = i + 1;
        while (j < n && !(isSign(t[j]) && !(t[j] == QLatin1Char('-') && isOperator(t[j - 1]))))
            ++j;
        const QString body = t.mid(i + 1, j - i - 1);
        const double v = body.isEmpty() ? 0.0 : termValue(body);
        total += negative ? -v : v;
        i = j;
    }
    return total;
}

double CalcularExpresion(const QString& Texto, const QString& ListaValores)
{
    QString t = Texto;
    if (!ListaValores.isEmpty()) {
        TStringList values;
        values.SetText(ListaValores);
        for (int k = 0; k < values.Count(); ++k) {
            const QString name = values.Names(k);
            if (!name.isEmpty())
                t.replace(name, values.ValueFromIndex(k));
        }
    }
    for (;;) {
        t.replace(QLatin1String("--"), QLatin1String("+"));
        if (!t.contains(QLatin1Char('(')))
            return CalcularOperaciones(t);
        const qsizetype close = t.indexOf(QLatin1Char(')'));
        const qsizetype open = close < 0 ? -1 : t.lastIndexOf(QLatin1Char('('), close);
        if (close < 0 || open < 0)
            return 0;
        const double v = CalcularOperaciones(t.mid(open + 1, close - open - 1));
        t.replace(open, close - open + 1, writeValue(v));
    }
}
