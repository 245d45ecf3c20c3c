#pragma once
// The work parts a pair of work punches makes: the main part with the good
// and defective pieces, and one part per defect the end punch declares in its
// observations ("Def:" and "quantity/type" items), the pair's time shared
// among them by their pieces. Plain values: the transfer reads the punches
// and writes the parts.
#include <QList>
#include <QString>

#include <optional>

// A defect a work punch declares.
struct DefectoDeclarado {
    double Cantidad = 0;
    int Tipo = 0;  // 0 when the item gives no whole number
};
// The defects after the first "Def:" of the observations, up to the next one:
// "quantity/type" items separated by ";" (an empty last item ends the list;
// quantities with a decimal point). nullopt when the observations declare
// none.
std::optional<QList<DefectoDeclarado>> DefectosDeclarados(const QString& Observaciones);

// One part of the pair.
struct ParteMarcaje {
    double Terminada = 0, Defectuosas = 0;
    std::optional<int> TipoDefectuosas;  // a declared defect's part: its type
    double Tiempo = 0;                   // its share of the pair's time
};
// The parts of a pair of Tiempo hours: the main part first, then one per
// declared defect. A part's share of the time is its pieces over all the
// pieces (the whole time when there are none).
QList<ParteMarcaje> PartesMarcaje(double Buenas, double Defectuosas, const std::optional<QList<DefectoDeclarado>>& Defectos,
                                  double Tiempo);
