#include "genew/printing/forms/FormatoPagina.h"

#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

namespace {

constexpr int kMaximoMm = 99999;

// The two whole numbers around the first "x", the second ending at the first
// "-" after it (so "210x297-Apaisado" reads 210 and 297).
bool numerosAlrededorDeX(const QString& formato, int& antes, int& despues)
{
    const int px = Pos(QStringLiteral("x"), formato);
    if (px == 0)
        return false;
    const QString resto = Copy(formato, px + 1);
    const int guion = Pos(QStringLiteral("-"), resto);
    const QString segundo = guion > 0 ? Copy(resto, 1, guion - 1) : resto;
    // A size of no millimetres, or of more than a hundred metres, is no page
    // (and would divide by zero or overflow the paper size in tenths).
    auto medida = [](const QString& texto, int& mm) { return TryStrToInt(texto, mm) && mm >= 1 && mm <= kMaximoMm; };
    return medida(Copy(formato, 1, px - 1), antes) && medida(segundo, despues);
}

}  // namespace

TFormatoPagina FormatoPagina(const QString& Formato)
{
    TFormatoPagina f;
    int antes = 0;
    int despues = 0;
    if (Formato == QLatin1String("A4")) {
        f.PaginaWidth = 210;
        f.PaginaHeight = 297;
    } else if (Formato == QLatin1String("A4-Apaisado")) {
        f.PaginaWidth = 297;
        f.PaginaHeight = 210;
    } else if (Formato == QLatin1String("A5")) {
        f.PaginaWidth = 149;
        f.PaginaHeight = 210;
    } else if (Formato == QLatin1String("A5-Apaisado")) {
        f.PaginaWidth = 210;
        f.PaginaHeight = 149;
    } else if (Formato.contains(QLatin1String("Apaisado"))) {
        // Written as the portrait sheet and turned: the width is the number
        // after the "x".
        if (numerosAlrededorDeX(Formato, antes, despues)) {
            f.PaginaWidth = despues;
            f.PaginaHeight = antes;
        } else {
            f.PaginaWidth = 297;
            f.PaginaHeight = 210;
        }
    } else if (Formato.contains(QLatin1Char('x'))) {
        if (numerosAlrededorDeX(Formato, antes, despues)) {
            f.PaginaWidth = antes;
            f.PaginaHeight = despues;
        }
    }

    if (Formato.contains(QLatin1String("A4"))) {
        f.Papel = TFormatoPagina::PapelA4;
    } else if (Formato.contains(QLatin1String("A5"))) {
        f.Papel = TFormatoPagina::PapelA5;
    } else if (Formato.contains(QLatin1Char('x')) && numerosAlrededorDeX(Formato, antes, despues)) {
        f.Papel = TFormatoPagina::PapelUsuario;
        f.PapelAnchoDecimas = antes * 10;
        f.PapelLargoDecimas = despues * 10;
    }
    f.Apaisado = Copy(Formato, Pos(QStringLiteral("-"), Formato) + 1) == QLatin1String("Apaisado");
    return f;
}
