/*
 * Keeps the display templates and their field lists in function-local statics, built on first use,
 * and writes numbers with them. The template number is checked on each access, so a wrong one
 * cannot reach outside the arrays: reading falls back to a default and writing does nothing.
 */
#include "genew/helpers/PlantillasNumero.h"

#include "genew/helpers/Valores.h"
#include "platform/core/Numbers.h"

#include <algorithm>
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

// Slot 0 stays empty, as the accessors take 1 to 5; the index is thus the template number itself.
std::array<QStringList, 6>& fieldLists()
{
    static std::array<QStringList, 6> l;
    return l;
}

}  // namespace

QStringList CamposPlantillaNumerica(int N) { return N >= 1 && N <= 5 ? fieldLists()[N] : QStringList(); }

void SetCamposPlantillaNumerica(int N, const QStringList& Campos)
{
    if (N < 1 || N > 5)
        return;
    // Of names that differ only in case, the first spelling given is kept.
    QStringList l;
    for (const QString& c : Campos) {
        bool esta = false;
        for (const QString& x : std::as_const(l))
            esta = esta || x.compare(c, Qt::CaseInsensitive) == 0;
        if (!esta)
            l << c;
    }
    std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    fieldLists()[N] = l;
}

QString PlantillaNumerica(int N) { return templates()[N >= 0 && N <= 5 ? N : 0]; }

void SetPlantillaNumerica(int N, const QString& Plantilla)
{
    if (N >= 0 && N <= 5)
        templates()[N] = Plantilla;
}

void RestablecerPlantillasNumericas()
{
    templates().fill(QStringLiteral("#,###.##"));
    for (QStringList& l : fieldLists())
        l.clear();
}

QString FormatearNumeroPlantilla(int N, double Valor)
{
    return FormatFloat(PlantillaNumerica(N), ValorFinito(Valor, 0));
}
