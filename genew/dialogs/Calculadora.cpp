/*
 * Works a two-operand calculator as a small state machine fed one key function at a time.
 * FuncionTecla turns a typed character into the function name that Pulsar expects, and Pulsar
 * moves the state on. The display text is also the number store: operands are parsed from it and
 * results are formatted back into it. FuncionActual decides whether the next digit extends the
 * number, starts the second operand or starts afresh.
 */
#include "genew/dialogs/Calculadora.h"

#include "platform/core/Numbers.h"

#include <cmath>

namespace {

// "Igual" is not an operation here although FuncionActual can hold it, so a finished calculation
// does not count as pending.
bool EsOperacion(const QString& f)
{
    return f == QLatin1String("Sumar") || f == QLatin1String("Restar") || f == QLatin1String("Multiplicar") ||
           f == QLatin1String("Dividir");
}

}  // namespace

void TCalculadora::Iniciar(double Valor)
{
    Display = FormatFloat(QStringLiteral("0.##"), Valor);
    Apagada = false;
}

double TCalculadora::Resultado() const { return StrToFloatDef(Display, 0); }

void TCalculadora::Retroceso()
{
    // Chopping "Error" directly would leave "Erro", which the checks for "Error" no longer
    // recognise.
    if (Display == QLatin1String("Error"))
        Display = QStringLiteral("0");
    Display.chop(1);
    if (Display.isEmpty())
        Display = QStringLiteral("0");
}

void TCalculadora::Pulsar(const QString& FuncionPulsada)
{
    QString f = FuncionPulsada;
    if (f == QLatin1String("Apagar")) {
        Apagada = true;
        return;
    }
    if (f == QLatin1String("PonerACero")) {
        FuncionActual.clear();
        DisplayCaptionAnt.clear();
        Display = QStringLiteral("0");
        return;
    }
    // The two functions handled above work on "Error" as it stands; for the others it becomes 0
    // first, so a digit replaces it instead of being appended.
    if (Display == QLatin1String("Error"))
        Display = QStringLiteral("0");
    // An operation pressed while one is pending works the pending one out first.
    if (EsOperacion(f) && EsOperacion(FuncionActual))
        f = QStringLiteral("Igual") + f;
    if (f == QLatin1String("PuntoDecimal")) {
        if (!Display.contains(QLatin1Char(',')))
            Display += QLatin1Char(',');
        return;
    }
    if (EsOperacion(f)) {
        FuncionActual = f;
        return;
    }
    // With 12 Sumar 3 shown, Restar arrives here as "IgualRestar": the display becomes 15 and
    // Restar stays pending, so the next digit moves 15 to DisplayCaptionAnt.
    if (f.startsWith(QLatin1String("Igual"))) {
        if (EsOperacion(FuncionActual)) {
            double a = 0, b = 0;
            bool error = !TryStrToFloat(DisplayCaptionAnt, a) || !TryStrToFloat(Display, b);
            double r = 0;
            if (!error) {
                if (FuncionActual == QLatin1String("Sumar"))
                    r = a + b;
                else if (FuncionActual == QLatin1String("Restar"))
                    r = a - b;
                else if (FuncionActual == QLatin1String("Multiplicar"))
                    r = a * b;
                else if (b == 0)
                    error = true;
                else
                    r = a / b;
                // Catches results too large for a double, which come out as infinity.
                error = error || !std::isfinite(r);
            }
            if (error) {
                Display = QStringLiteral("Error");
                FuncionActual.clear();
                DisplayCaptionAnt.clear();
                return;
            }
            // The rounded text is what the next operation reads: 1 Dividir 3 shows 0,33, and
            // Multiplicar 3 then gives 0,99.
            Display = FormatFloat(QStringLiteral("0.##"), r);
        }
        DisplayCaptionAnt.clear();
        // Skips the five letters of "Igual", leaving the operation that was pressed.
        FuncionActual = f == QLatin1String("Igual") ? QStringLiteral("Igual") : f.mid(5);
        return;
    }
    if (f.size() == 1 && f[0].isDigit()) {
        if (FuncionActual.isEmpty()) {
            Display = Display == QLatin1String("0") ? f : Display + f;
        } else if (FuncionActual == QLatin1String("Igual")) {
            DisplayCaptionAnt.clear();
            FuncionActual.clear();
            Display = f;
        } else if (DisplayCaptionAnt.isEmpty()) {
            // The first digit after an operation: the number shown becomes the first operand.
            // Later digits find DisplayCaptionAnt filled and are appended.
            DisplayCaptionAnt = Display;
            Display = f;
        } else {
            Display += f;
        }
    }
}

QString TCalculadora::FuncionTecla(QChar c, bool Intro, bool Escape)
{
    if (Intro)
        return QStringLiteral("Igual");
    if (Escape)
        return QStringLiteral("Apagar");
    if (c.isDigit())
        return QString(c);
    switch (c.unicode()) {
    case '+':
        return QStringLiteral("Sumar");
    case '-':
        return QStringLiteral("Restar");
    case '/':
        return QStringLiteral("Dividir");
    case '*':
    case 'x':
    case 'X':
        return QStringLiteral("Multiplicar");
    case '=':
        return QStringLiteral("Igual");
    case ',':
    case '.':
        return QStringLiteral("PuntoDecimal");
    case 'C':
    case 'c':
        return QStringLiteral("PonerACero");
    case 'O':
    case 'o':
        return QStringLiteral("Apagar");
    default:
        return QString();
    }
}
