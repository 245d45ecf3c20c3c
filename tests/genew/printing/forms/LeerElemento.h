#pragma once
// What the print engine does with every element of a form: reads its items.
// Shared by the random-forms test and the print-form fuzz target, which run
// forms no one wrote.
#include "genew/printing/forms/TLenguajeImpreso.h"

inline void LeerElemento(const TInstruccion& i)
{
    switch (i.Tipo) {
    case TClaveInstruccion::Text:
    case TClaveInstruccion::Vari:
        (void)TElementoTexto::De(i);
        break;
    case TClaveInstruccion::Rect:
        (void)TElementoTrazo::DeRect(i);
        break;
    case TClaveInstruccion::Line:
        (void)TElementoTrazo::DeLine(i);
        break;
    case TClaveInstruccion::Font:
        (void)TElementoFuente::De(i);
        break;
    case TClaveInstruccion::Asci:
        (void)CodigosAsci(i.Parametros);
        break;
    case TClaveInstruccion::Camp:
        (void)TReferenciaCampo::De(i.Item(4));
        [[fallthrough]];
    default:
        (void)TElementoValor::De(i);
        (void)TElementoCaja::De(i);
        break;
    }
}
