#pragma once
// The page format of a print form (`IMPRESO.Formato`): the page size the
// layout is measured on, and the paper and orientation the printer is set to.
#include <QString>

struct TFormatoPagina {
    // Page size in whole millimetres.
    int PaginaWidth = 210;
    int PaginaHeight = 297;

    // Printer paper: left as the printer has it, A4, A5, or a user size in
    // tenths of millimetres (width, then length, as written around the "x").
    enum TPapel { PapelSinCambio, PapelA4, PapelA5, PapelUsuario };
    TPapel Papel = PapelSinCambio;
    int PapelAnchoDecimas = 0;
    int PapelLargoDecimas = 0;
    // Landscape when the text after the first "-" is exactly "Apaisado".
    bool Apaisado = false;
};

// "A4" 210 x 297, "A4-Apaisado" 297 x 210, "A5" 149 x 210, "A5-Apaisado"
// 210 x 149 (exact comparisons); a text holding "Apaisado" is a landscape
// "width x height" whose two numbers are exchanged (297 x 210 when they do not
// read); a text holding "x" is "width x height" (210 x 297 when they do not
// read); anything else 210 x 297. A size reads only from 1 to 99999 mm.
TFormatoPagina FormatoPagina(const QString& Formato);
