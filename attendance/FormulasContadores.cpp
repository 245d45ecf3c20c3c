/*
 * Evaluates counter formulas and conditions straight from their text, without building a tree.
 * ProcesarExpresion has Lineas cut the text after each operator and folds the terms into one
 * running result, looking up "C" and "I" references in the counters. EvaluarExpresion cuts a
 * condition at "Y", then at "O", then at its comparison sign, and computes both sides as formulas.
 * Errors in references leave as EConvertError, and no state survives a call.
 */
#include "attendance/FormulasContadores.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"

#include <QStringList>
#include <cmath>

namespace formulas {

namespace {

bool EsOperador(QChar c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; }

// The lines of the formula: a line break after every operator ("x" is "*"),
// and the text's own line breaks.
QStringList Lineas(const QString& Expresion)
{
    QStringList out;
    QString linea;
    const int n = Expresion.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = Expresion[i];
        if (c == u'\r' || c == u'\n') {
            out << linea;
            linea.clear();
            if (c == u'\r' && i + 1 < n && Expresion[i + 1] == u'\n')
                ++i;
            continue;
        }
        // The operator stays at the end of its line, where ProcesarExpresion finds it: "C104x2"
        // becomes "C104*" and "2".
        if (c == u'x' || EsOperador(c)) {
            linea += c == u'x' ? QChar(u'*') : c;
            out << linea;
            linea.clear();
            continue;
        }
        linea += c;
    }
    if (!linea.isEmpty())
        out << linea;
    return out;
}

bool SoloDigitos(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

// The value of a reference "C n" or "I n"; false when the rest is no whole
// number (the term then counts as unreadable).
bool Referencia(const QString& Termino, const Contadores& Valores, double& v)
{
    const QChar letra = Termino[0];
    QString resto = Termino;
    // Every occurrence of the letter goes, not just the first, so "CC5" reads as C5.
    resto.remove(letra);
    int n = 0;
    if (!TryStrToInt(resto, n)) {
        // Digits alone that still fail to convert are too large for an int, which raises; "C1A" is
        // merely unreadable and returns false.
        if (SoloDigitos(resto.trimmed()))
            throw EConvertError(QStringLiteral("La referencia '%1' de la fórmula no cabe en un número entero").arg(Termino));
        return false;
    }
    // Incidences share the counter array from index 200 on: I3 is element 203, the same one as
    // C203, and I799 is the last, 999.
    const int indice = letra == u'C' ? n : kBaseIncidencias + n;
    // The check must precede the lookup, since the array's own indexing does not test its bounds.
    if (n < 0 || indice >= kNumeroContadores) {
        throw EConvertError(letra == u'C'
                                ? QStringLiteral("La referencia '%1' de la fórmula está fuera de los contadores (C0 a C999)").arg(Termino)
                                : QStringLiteral("La referencia '%1' de la fórmula está fuera de las incidencias (I0 a I799)").arg(Termino));
    }
    v = Valores[indice];
    return true;
}

}  // namespace

// There is no precedence: "2+3*4" gives 20. A leading sign works because the empty term before it
// counts as 0, so "-5" is 0 - 5.
double ProcesarExpresion(const QString& Expresion, const Contadores& Valores)
{
    double R = 0, anterior = 0;
    QChar pendiente;
    for (const QString& linea : Lineas(Expresion)) {
        QString termino = linea;
        termino.remove(u'+').remove(u'-').remove(u'*').remove(u'/');
        double v = 0;
        if (!TryStrToFloat(termino, v)) {
            // A term that is neither a number nor a reference keeps the
            // previous term's value.
            v = anterior;
            if (!termino.isEmpty() && (termino[0] == u'C' || termino[0] == u'I')) {
                double r = 0;
                // An unreadable reference counts as 0, unlike other unreadable terms, which repeat
                // the previous value.
                v = Referencia(termino, Valores, r) ? r : 0;
            }
        }
        anterior = v;
        if (pendiente == u'+')
            R += v;
        else if (pendiente == u'-')
            R -= v;
        else if (pendiente == u'*')
            R *= v;
        else if (pendiente == u'/') {
            // Dividing by zero gives infinity or NaN, which becomes 0 so that the rest can go on:
            // "8/0+2" is 2.
            const double q = R / v;
            R = std::isfinite(q) ? q : 0;
        } else
            R = v;
        // The last character decides how the next term joins. If it is no operator, the next term
        // replaces the result: "5" and "3" on separate lines give 3.
        pendiente = linea.isEmpty() ? QChar() : linea.back();
    }
    return R;
}

namespace {

bool Comparacion(const QString& Texto, const Contadores& Valores)
{
    QString op;
    // Two-character signs are tried first because ">=" also contains ">" and "=", and "C101>=8"
    // would otherwise be cut in the wrong place.
    for (const char* o : {">=", "<=", "<>"})
        if (Texto.contains(QLatin1String(o))) {
            op = QLatin1String(o);
            break;
        }
    if (op.isEmpty())
        for (const char* o : {">", "<", "="})
            if (Texto.contains(QLatin1String(o)))
                op = QLatin1String(o);
    // A text without a comparison sign is false, whatever the value of its counters.
    if (op.isEmpty())
        return false;
    const QStringList partes = Texto.split(op);
    const double a = ProcesarExpresion(partes.value(0), Valores);
    const double b = ProcesarExpresion(partes.value(1), Valores);
    if (op == QLatin1String("="))
        return a == b;
    if (op == QLatin1String(">"))
        return a > b;
    if (op == QLatin1String("<"))
        return a < b;
    if (op == QLatin1String("<="))
        return a <= b;
    if (op == QLatin1String(">="))
        return a >= b;
    return a != b;
}

// A part without "Y": its "O" split, then the comparison.
bool Disyuncion(const QString& Texto, const Contadores& Valores)
{
    if (!Texto.contains(u'O'))
        return Comparacion(Texto, Valores);
    const QStringList partes = Texto.split(u'O');
    // The right side is not evaluated once the left is true, so a bad reference there raises
    // nothing in that case.
    return Comparacion(partes.value(0).trimmed(), Valores) || Comparacion(partes.value(1).trimmed(), Valores);
}

}  // namespace

bool EvaluarExpresion(const QString& Expresion, const Contadores& Valores)
{
    QString texto = Expresion;
    texto.replace(QLatin1String("AND"), QLatin1String("Y")).replace(QLatin1String("OR"), QLatin1String("O"));
    // Cutting at "Y" first makes "O" bind tighter: "C1>0 OR C2>0 AND C3>0" means (C1 or C2) and
    // C3, so it is false when only C1 is positive.
    if (!texto.contains(u'Y'))
        return Disyuncion(texto, Valores);
    const QStringList partes = texto.split(u'Y');
    return Disyuncion(partes.value(0).trimmed(), Valores) && Disyuncion(partes.value(1).trimmed(), Valores);
}

// Origen only serves the error text, to tell where the number was read. " 12 " gives 12, while
// "-1" and "1000" raise.
int IndiceContador(const QString& Texto, const QString& Origen)
{
    int n = 0;
    if (!TryStrToInt(Texto.trimmed(), n))
        throw EConvertError(QStringLiteral("'%1' no es un número de contador válido (%2)").arg(Texto, Origen));
    if (n < 0 || n >= kNumeroContadores)
        throw EConvertError(QStringLiteral("El contador %1 está fuera de los contadores 0 a 999 (%2)").arg(n).arg(Origen));
    return n;
}

}  // namespace formulas
