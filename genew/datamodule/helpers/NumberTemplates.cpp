/*
 * Formats numbers through six templates shared by the whole process, so a change made by
 * SetPlantillaNumerica affects every later call until they are reset.
 */
#include "genew/datamodule/helpers/NumberTemplates.h"

#include "genew/datamodule/helpers/Values.h"
#include "platform/core/Numbers.h"

#include <array>

namespace {

std::array<QString, 6>& templates()
{
    static std::array<QString, 6> t = [] {
        std::array<QString, 6> a;
        a.fill(QStringLiteral("#,###.##"));
        return a;
    }();
    return t;
}

}  // namespace

// An index outside 0 to 5 reads template 0, whereas SetPlantillaNumerica ignores it.
QString PlantillaNumerica(int N) { return templates()[N >= 0 && N <= 5 ? N : 0]; }

void SetPlantillaNumerica(int N, const QString& Plantilla)
{
    if (N >= 0 && N <= 5)
        templates()[N] = Plantilla;
}

void RestablecerPlantillasNumericas() { templates().fill(QStringLiteral("#,###.##")); }

QString FormatearNumeroPlantilla(int N, double Valor)
{
    return FormatFloat(PlantillaNumerica(N), ValorFinito(Valor, 0));
}
