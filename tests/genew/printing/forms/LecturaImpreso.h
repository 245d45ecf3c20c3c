#pragma once
// What the print engine does with a form no one wrote: reads every element's
// items, and asks the coordinate model for a position on every device.
// Shared by the random-forms test and the print-form fuzz target.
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

inline void PreguntarPosiciones(TLenguajeImpreso& l, double v)
{
    (void)l.PantallaX(l.PosicionX(v));
    (void)l.PantallaY(l.PosicionY(v));
    (void)l.ImpresoraX(l.PosicionX(v));
    (void)l.ImpresoraY(l.PosicionY(v));
    (void)l.PdfX(v);
    (void)l.PdfY(v);
}
