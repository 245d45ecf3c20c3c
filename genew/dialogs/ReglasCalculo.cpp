/*
 * Applies rules that fill one field of a row from another field or from a computed value.
 * AplicarReglasCalculo picks the rules of the changed field and writes their targets;
 * ValorExpresionRegla puts numbers in place of the operands and leaves the arithmetic to
 * CalcularExpresion. Rules run on the same row one after the other, so a later rule reads what an
 * earlier one wrote.
 */
#include "genew/dialogs/ReglasCalculo.h"

#include "genew/helpers/Expresiones.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Numbers.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

double ValorExpresionRegla(const QString& Expresion, const TDataSet* Tabla)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    QString expr = Expresion;
    // Both marks become the current decimal separator, so a rule may be written with either one
    // whatever the settings.
    expr.replace(QLatin1Char('.'), sep).replace(QLatin1Char(','), sep);
    // The split works on a copy without parentheses, while expr keeps them for the calculation.
    // "(Precio+2)*3" gives the operands "Precio", "2" and "3".
    QString copia = expr;
    copia.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    QStringList operandos;
    QString actual;
    for (const QChar c : copia) {
        if (QStringLiteral("+-*/#").contains(c)) {
            operandos << actual;
            actual.clear();
        } else {
            actual += c;
        }
    }
    operandos << actual;
    for (const QString& op : operandos) {
        // A leading sign or two operators in a row leave an empty operand, as "-5" does; replacing
        // an empty text would insert digits between the characters.
        if (op.isEmpty())
            continue;
        double v = 0;
        if (!TryStrToFloat(op, v)) {
            v = 0;
            if (const TField* f = Tabla ? Tabla->FindField(op.trimmed()) : nullptr) {
                try {
                    v = f->AsFloat();
                } catch (const std::exception&) {
                    v = 0;
                }
            }
        }
        expr.replace(op, FloatToStr(v));
    }
    return CalcularExpresion(expr);
}

void AplicarReglasCalculo(const QStringList& ListaReglasCalculo, TDataSet* Tabla, const QString& Campo)
{
    if (!Tabla)
        return;
    for (const QString& linea : ListaReglasCalculo) {
        const int dosPuntos = linea.indexOf(QLatin1Char(':'));
        // The field name is compared untrimmed and with case, so a blank before ":" makes the rule
        // miss its field.
        if (dosPuntos < 0 || linea.left(dosPuntos) != Campo)
            continue;
        // The rule ends at a second ":", if there is one. "Cantidad:Importe->Cantidad*Precio"
        // leaves the target "Importe" and the expression "Cantidad*Precio".
        QString regla = linea.mid(dosPuntos + 1).section(QLatin1Char(':'), 0, 0);
        // section() below splits at a single character, so the arrow is shortened first; a plain
        // ">" works too.
        regla.replace(QLatin1String("->"), QLatin1String(">"));
        const QString destino = regla.section(QLatin1Char('>'), 0, 0).trimmed();
        const QString expresion = regla.section(QLatin1Char('>'), 1, 1);
        // Inside the loop, so that a failing rule is passed over and the next ones still run.
        try {
            TField* objetivo = Tabla->FindField(destino);
            if (!objetivo)
                continue;
            // Copied as a variant, so that texts keep their form; the other branch writes a float.
            if (expresion.trimmed() == QLatin1String("Copiar")) {
                if (const TField* origen = Tabla->FindField(Campo))
                    objetivo->SetAsVariant(origen->AsVariant());
            } else {
                objetivo->SetAsFloat(ValorExpresionRegla(expresion, Tabla));
            }
        } catch (const std::exception&) {
            // a rule never stops the row
        }
    }
}
