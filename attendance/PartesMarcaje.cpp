/*
 * Parses the defects declared in a punch's observations and splits the pair's pieces and time into
 * parts; the first function's result is the Defectos argument of the second.
 */
#include "attendance/PartesMarcaje.h"

#include "genew/helpers/Valores.h"

#include <QStringList>

std::optional<QList<DefectoDeclarado>> DefectosDeclarados(const QString& Observaciones)
{
    const QString marca = QStringLiteral("Def:");
    if (!Observaciones.contains(marca))
        return std::nullopt;
    // "Def:2/5;1/7" gives quantity 2 of type 5 and quantity 1 of type 7. A bare "Def:" gives an
    // empty list, not nullopt.
    QStringList items = Observaciones.section(marca, 1, 1).split(QLatin1Char(';'));
    if (!items.isEmpty() && items.last().trimmed().isEmpty())
        items.removeLast();
    QList<DefectoDeclarado> defectos;
    for (const QString& item : std::as_const(items)) {
        DefectoDeclarado d;
        d.Cantidad = TextoANumeroPuntoDecimal(item.section(QLatin1Char('/'), 0, 0).trimmed(), QString());
        bool ok = false;
        const int tipo = item.section(QLatin1Char('/'), 1).trimmed().toInt(&ok);
        d.Tipo = ok ? tipo : 0;
        defectos << d;
    }
    return defectos;
}

QList<ParteMarcaje> PartesMarcaje(double Buenas, double Defectuosas, const std::optional<QList<DefectoDeclarado>>& Defectos,
                                  double Tiempo)
{
    QList<ParteMarcaje> partes;
    partes << ParteMarcaje{Buenas, Defectuosas, std::nullopt, 0};
    double total = Buenas + Defectuosas;
    if (Defectos)
        for (const DefectoDeclarado& d : *Defectos) {
            partes << ParteMarcaje{0, d.Cantidad, d.Tipo, 0};
            total += d.Cantidad;
        }
    // Shares need the complete total, hence the second pass: with 6 good, 1 defective and 1
    // declared piece, 8 hours split into 7 and 1.
    for (ParteMarcaje& p : partes)
        p.Tiempo = total != 0 ? Tiempo * (p.Terminada + p.Defectuosas) / total : Tiempo;
    return partes;
}
