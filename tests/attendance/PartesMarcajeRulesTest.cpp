// The work parts a pair of work punches makes, on plain values: the defects
// its observations declare and the share of the pair's time each part takes.
#include "attendance/PartesMarcaje.h"

#include <gtest/gtest.h>

namespace {

std::string texto(const std::optional<QList<DefectoDeclarado>>& d)
{
    if (!d)
        return "none";
    QStringList l;
    for (const DefectoDeclarado& x : *d)
        l << QString::number(x.Cantidad) + "/" + QString::number(x.Tipo);
    return l.join(";").toStdString();
}

TEST(PartesMarcajeRules, TheDefectsAPunchDeclares)
{
    struct Caso {
        const char* observaciones;
        const char* esperado;
    } casos[] = {
        {"", "none"},
        {"sin defectos", "none"},
        {"Def:", ""},
        {"Def:2/7;1/3", "2/7;1/3"},
        {"Def:2/7;1/3;", "2/7;1/3"},             // an empty last item ends the list
        {"Def:3/x", "3/0"},                      // a type that is no number is 0
        {"ok Def:4/2;Def:9/9", "4/2"},           // up to the next mark
        {"Def:2", "2/0"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(texto(DefectosDeclarados(c.observaciones)), c.esperado) << c.observaciones;
}

TEST(PartesMarcajeRules, EachPartTakesTheTimeOfItsPieces)
{
    struct Caso {
        const char* nombre;
        double buenas, defectuosas;
        const char* observaciones;
        double tiempo;
        const char* esperado;  // per part: finished/defective/type/time
    } casos[] = {
        {"one part without defects", 5, 1, "", 2.5, "5/1/-/2.5"},
        {"no pieces: the whole time", 0, 0, "", 2.5, "0/0/-/2.5"},
        {"declared defects", 10, 0, "Def:2/7;1/3", 2.6, "10/0/-/2/0/2/7/0.4/0/1/3/0.2"},
        {"defectives of its own too", 9, 1, "Def:3/7", 2.6, "9/1/-/2/0/3/7/0.6"},
        {"declared defects of no pieces", 0, 0, "Def:0/7", 1, "0/0/-/1/0/0/7/1"},
    };
    for (const Caso& c : casos) {
        QStringList l;
        for (const ParteMarcaje& p : PartesMarcaje(c.buenas, c.defectuosas, DefectosDeclarados(c.observaciones), c.tiempo))
            l << QString::number(p.Terminada) + "/" + QString::number(p.Defectuosas) + "/" +
                     (p.TipoDefectuosas ? QString::number(*p.TipoDefectuosas) : QString("-")) + "/" +
                     QString::number(p.Tiempo, 'g', 12);
        EXPECT_EQ(l.join("/").toStdString(), c.esperado) << c.nombre;
    }
}

}  // namespace
