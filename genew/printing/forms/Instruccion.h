#pragma once
// One instruction line of a print form and the items of its keys. A line is a
// key, "=" and the parameter text, which ends at a second "="; the parameters
// are separated by ";". Before a line is read every "|" becomes the form's
// delimiter substitute and then every ";" becomes "|", so the items are split
// at "|" and a "|" written in a value reaches the page as the substitute.
#include "platform/core/Graphics.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class TClaveInstruccion {
    Ninguna,  // unknown keys, empty lines, comments, section headers
    // Page set-up.
    Margenes,
    FormatoEtiqueta,
    Compresion,
    AlturaLinea,
    InicioLineas,
    FinLineas,
    FinLineasContinuo,
    DriverAlternativo,
    Conexion,
    GrupoAnalisis,
    // Elements.
    Text,
    Vari,
    Rect,
    Line,
    Font,
    Graf,
    CBar,
    DMtx,
    QRCd,
    Asci,
    Camp,
    Expr,
    Conc,
    Suma,
    ISum,
};

// The kind of a key (case-sensitive); analysis-group keys are recognised by
// EsClaveGrupoAnalisis.
TClaveInstruccion ClaveInstruccion(const QString& clave);
// "GrupoAnalisis" followed by two characters that read as a number other than 0.
bool EsClaveGrupoAnalisis(const QString& clave);
bool EsClaveElemento(TClaveInstruccion tipo);

// Numbers of the language: decimals with the regional decimal separator (a
// "." is accepted as well), integers as whole numbers; blanks around a number
// are allowed and anything else reads as the default.
double LeerDecimal(const QString& texto, double porDefecto = 0);
int LeerEntero(const QString& texto, int porDefecto = 0);

// The first character, from code 255 downwards, that does not occur in the
// text; empty when all 256 do.
QString DelimitadorNoUsado(const QString& texto);

struct TInstruccion {
    QString Linea;       // after the substitution
    QString Clave;       // the text before the first "="
    QString Parametros;  // between the first and the second "="
    QStringList Items;   // the parameters split at "|"
    TClaveInstruccion Tipo = TClaveInstruccion::Ninguna;

    // Items count from 1; a missing item is empty.
    QString Item(int n) const;
    double Decimal(int n, double porDefecto = 0) const { return LeerDecimal(Item(n), porDefecto); }
    int Entero(int n, int porDefecto = 0) const { return LeerEntero(Item(n), porDefecto); }
};

// Substitutes the delimiters of one line and splits it.
TInstruccion AnalizarInstruccion(const QString& Linea, const QString& DelimitadorStdAlt);

// The items of each element key, by name. Positions and sizes are
// millimetres on the page (columns and lines in Texto mode) before margins,
// labels and compression; colours and font styles stay as written (colour
// names or numbers, style names), for the program's colour and style helpers.

// Text: x; y; width; text; alignment. Vari: x; y; width; variable; alignment.
struct TElementoTexto {
    double X = 0, Y = 0, Ancho = 0;
    QString Texto;
    QString Alineacion;  // "C" centre, "D" right, "J" justified, else left
    static TElementoTexto De(const TInstruccion& i);
};

// Rect: x1; y1; x2; y2; pen width; pen colour; pen style; brush colour;
// brush style; rx; ry. Line: x1; y1; x2; y2; width; colour; style.
struct TElementoTrazo {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int AnchoPluma = 1;        // 1 when missing or 0
    QString ColorPluma;        // empty means black
    TPenStyle EstiloPluma = psSolid;  // "Puntos" dotted, "Ninguno" none, else solid
    QString ColorBrocha;
    TBrushStyle EstiloBrocha = bsClear;  // "Solido" filled, else hollow
    double RX = 0, RY = 0;
    static TElementoTrazo DeRect(const TInstruccion& i);
    static TElementoTrazo DeLine(const TInstruccion& i);
};
TPenStyle EstiloPlumaDeNombre(const QString& nombre);
TBrushStyle EstiloBrochaDeNombre(const QString& nombre);

// Font: name; size; colour; style[,style].
struct TElementoFuente {
    QString Nombre;      // empty keeps the current name
    double Tamano = 0;   // 0 keeps the current size
    QString Color;       // empty means black
    QStringList Estilos; // the style item split at ","
    static TElementoFuente De(const TInstruccion& i);
};

// Graf: x1; y1; x2; y2; image. CBar: x1; y1; x2; y2; value; type;
// magnification (default 1); rotation. DMtx, QRCd: x1; y1; x2; y2; value.
struct TElementoCaja {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    QString Valor;  // the image, or the code's value
    QString Tipo;
    double Magnificacion = 1;
    QString Rotacion;
    static TElementoCaja De(const TInstruccion& i);
};

// Camp: x; y; width; field; alignment; format; format 2; format 3; language
// (a memo field: x; y; width; field; maximum lines; alignment). Expr, Suma:
// x; y; width; expression or field; alignment; format; format 2; format 3.
// Conc: x; y; width; expression; alignment. ISum: field.
struct TElementoValor {
    double X = 0, Y = 0, Ancho = 0;
    QString Valor;
    QString Alineacion;
    QString Formato, Formato2, Formato3;
    QString Idioma;
    int MaximoLineas = 0;      // fifth item of a memo field
    QString AlineacionMemo;    // sixth item of a memo field
    static TElementoValor De(const TInstruccion& i);
};

// A field reference of Camp: a table-qualified name holds "."; a name, ","
// and a number n takes the n-th item (1-based) of the value; in the name "ñ"
// is read as "n" and "-" is dropped.
struct TReferenciaCampo {
    QString Nombre;
    int NumeroItem = 0;  // 0: the whole value
    bool EsConexion = false;
    static TReferenciaCampo De(const QString& item);
};

// Asci: decimal character codes separated by ","; the list ends at the first
// empty item and items that are not whole numbers are skipped.
QList<int> CodigosAsci(const QString& parametros);
