/*
 * Turns the text lines of a print form into typed instructions and elements. AnalizarInstruccion
 * splits a line into key, parameters and items, and ClaveInstruccion finds the type of the key.
 * The De, DeRect and DeLine functions then read the items by position, counted from 1, into the
 * fields of one kind of element. Numbers and names that do not read fall back to defaults instead
 * of stopping the form. TReferenciaCampo and CodigosAsci break down single texts further.
 */
#include "genew/printing/forms/Instruccion.h"

#include "platform/core/Numbers.h"
#include "platform/core/Text.h"

#include <QHash>

TClaveInstruccion ClaveInstruccion(const QString& clave)
{
    using K = TClaveInstruccion;
    // Built once, on the first call; keys match exactly, capitals included.
    static const QHash<QString, K> claves = {
        {QStringLiteral("Margenes"), K::Margenes},
        {QStringLiteral("FormatoEtiqueta"), K::FormatoEtiqueta},
        {QStringLiteral("Compresion"), K::Compresion},
        {QStringLiteral("AlturaLinea"), K::AlturaLinea},
        {QStringLiteral("InicioLineas"), K::InicioLineas},
        {QStringLiteral("FinLineas"), K::FinLineas},
        {QStringLiteral("FinLineasContinuo"), K::FinLineasContinuo},
        {QStringLiteral("DriverAlternativo"), K::DriverAlternativo},
        {QStringLiteral("Conexion"), K::Conexion},
        {QStringLiteral("Text"), K::Text},
        {QStringLiteral("Vari"), K::Vari},
        {QStringLiteral("Rect"), K::Rect},
        {QStringLiteral("Line"), K::Line},
        {QStringLiteral("Font"), K::Font},
        {QStringLiteral("Graf"), K::Graf},
        {QStringLiteral("CBar"), K::CBar},
        {QStringLiteral("DMtx"), K::DMtx},
        {QStringLiteral("QRCd"), K::QRCd},
        {QStringLiteral("Asci"), K::Asci},
        {QStringLiteral("Camp"), K::Camp},
        {QStringLiteral("Expr"), K::Expr},
        {QStringLiteral("Conc"), K::Conc},
        {QStringLiteral("Suma"), K::Suma},
        {QStringLiteral("ISum"), K::ISum},
    };
    const auto it = claves.constFind(clave);
    if (it != claves.constEnd())
        return *it;
    // Numbered group keys cannot be listed in the table, so they are tested after it; an unknown
    // key gives Ninguna.
    return EsClaveGrupoAnalisis(clave) ? K::GrupoAnalisis : K::Ninguna;
}

bool EsClaveGrupoAnalisis(const QString& clave)
{
    if (!clave.startsWith(QLatin1String("GrupoAnalisis")))
        return false;
    // The prefix has 13 letters, so the number starts at 14 and has up to two digits:
    // "GrupoAnalisis7" and "GrupoAnalisis12" pass, "GrupoAnalisis" and "GrupoAnalisis0" do not.
    int n = 0;
    return TryStrToInt(Copy(clave, 14, 2), n) && n != 0;
}

// Depends on the order of the enumeration: a value declared from Text onwards counts as an
// element, one declared before it does not.
bool EsClaveElemento(TClaveInstruccion tipo) { return tipo >= TClaveInstruccion::Text; }

// Tries the workstation's decimal separator first, then the point. With a comma set, "12,5" reads
// at the first try and "12.5" at the second; the point is put into a copy, so the shared settings
// stay.
double LeerDecimal(const QString& texto, double porDefecto)
{
    double v = 0;
    if (TryStrToFloat(texto, v))
        return v;
    // Forms written on a workstation with the decimal point read the same.
    if (FormatSettings().DecimalSeparator != QLatin1Char('.')) {
        TFormatSettings punto = FormatSettings();
        punto.DecimalSeparator = QLatin1Char('.');
        if (TryStrToFloat(texto, v, punto))
            return v;
    }
    return porDefecto;
}

int LeerEntero(const QString& texto, int porDefecto)
{
    int v = 0;
    return TryStrToInt(texto.trimmed(), v) ? v : porDefecto;
}

// Finds a character that can stand in for a delimiter without clashing with the text. It takes the
// highest free code below 256: usually 255, or 254 when the text already holds 255. Higher
// characters cannot clash and are passed over; the answer is empty if all 256 are used.
QString DelimitadorNoUsado(const QString& texto)
{
    bool usado[256] = {};
    for (QChar c : texto)
        if (c.unicode() < 256)
            usado[c.unicode()] = true;
    for (int code = 255; code >= 0; --code)
        if (!usado[code])
            return QString(QChar(static_cast<char16_t>(code)));
    return QString();
}

// A position outside the list gives an empty text, so an instruction may leave out its last
// parameters.
QString TInstruccion::Item(int n) const
{
    if (n < 1 || n > Items.size())
        return QString();
    return Items.at(n - 1);
}

TInstruccion AnalizarInstruccion(const QString& Linea, const QString& DelimitadorStdAlt)
{
    TInstruccion i;
    i.Linea = Linea;
    // The bars already in the line must go before the semicolons become bars, or they would split
    // items too. With "#" as the alternative, "Text=1;2;3;a|b" becomes "Text=1|2|3|a#b", whose
    // fourth item is "a#b".
    i.Linea.replace(QLatin1Char('|'), DelimitadorStdAlt);
    i.Linea.replace(QLatin1Char(';'), QLatin1Char('|'));
    const qsizetype igual = i.Linea.indexOf(QLatin1Char('='));
    if (igual < 0) {
        // No "=": no key, nothing to run.
        i.Parametros = i.Linea;
    } else {
        i.Clave = i.Linea.left(igual);
        // A second "=" ends the parameters: "Expr=1;a=b;2" leaves "1|a", and the rest stays in
        // Linea alone.
        const qsizetype segundo = i.Linea.indexOf(QLatin1Char('='), igual + 1);
        i.Parametros = segundo < 0 ? i.Linea.mid(igual + 1) : i.Linea.mid(igual + 1, segundo - igual - 1);
    }
    // Empty parameters still give one item, an empty one.
    i.Items = i.Parametros.split(QLatin1Char('|'));
    i.Tipo = ClaveInstruccion(i.Clave);
    return i;
}

TElementoTexto TElementoTexto::De(const TInstruccion& i)
{
    TElementoTexto e;
    e.X = i.Decimal(1);
    e.Y = i.Decimal(2);
    e.Ancho = i.Decimal(3);
    e.Texto = i.Item(4);
    e.Alineacion = i.Item(5);
    return e;
}

TPenStyle EstiloPlumaDeNombre(const QString& nombre)
{
    if (nombre == QLatin1String("Puntos"))
        return psDot;
    if (nombre == QLatin1String("Ninguno"))
        return psClear;
    // Any other name, or none, draws a solid line; the brush below defaults the other way, to no
    // fill.
    return psSolid;
}

TBrushStyle EstiloBrochaDeNombre(const QString& nombre)
{
    return nombre == QLatin1String("Solido") ? bsSolid : bsClear;
}

TElementoTrazo TElementoTrazo::DeRect(const TInstruccion& i)
{
    // A rectangle shares its first seven items with a line, so a change to their order in DeLine
    // moves both.
    TElementoTrazo e = DeLine(i);
    e.ColorBrocha = i.Item(8);
    e.EstiloBrocha = EstiloBrochaDeNombre(i.Item(9));
    e.RX = i.Decimal(10);
    e.RY = i.Decimal(11);
    return e;
}

TElementoTrazo TElementoTrazo::DeLine(const TInstruccion& i)
{
    TElementoTrazo e;
    e.X1 = i.Decimal(1);
    e.Y1 = i.Decimal(2);
    e.X2 = i.Decimal(3);
    e.Y2 = i.Decimal(4);
    e.AnchoPluma = i.Entero(5);
    // A width of 0 is raised to 1; other values stay as read.
    if (e.AnchoPluma == 0)
        e.AnchoPluma = 1;
    e.ColorPluma = i.Item(6);
    e.EstiloPluma = EstiloPlumaDeNombre(i.Item(7));
    return e;
}

TElementoFuente TElementoFuente::De(const TInstruccion& i)
{
    TElementoFuente e;
    e.Nombre = i.Item(1);
    e.Tamano = i.Decimal(2);
    e.Color = i.Item(3);
    const QString estilos = i.Item(4);
    // Splitting an empty text would give a list with one empty style, so the list is left empty
    // instead.
    if (!estilos.isEmpty())
        e.Estilos = estilos.split(QLatin1Char(','));
    return e;
}

TElementoCaja TElementoCaja::De(const TInstruccion& i)
{
    TElementoCaja e;
    e.X1 = i.Decimal(1);
    e.Y1 = i.Decimal(2);
    e.X2 = i.Decimal(3);
    e.Y2 = i.Decimal(4);
    e.Valor = i.Item(5);
    e.Tipo = i.Item(6);
    e.Magnificacion = i.Decimal(7, 1);
    e.Rotacion = i.Item(8);
    return e;
}

TElementoValor TElementoValor::De(const TInstruccion& i)
{
    TElementoValor e;
    e.X = i.Decimal(1);
    e.Y = i.Decimal(2);
    e.Ancho = i.Decimal(3);
    // An ISum carries its value in the first item, the other types in the fourth.
    e.Valor = i.Tipo == TClaveInstruccion::ISum ? i.Item(1) : i.Item(4);
    e.Alineacion = i.Item(5);
    e.Formato = i.Item(6);
    e.Formato2 = i.Item(7);
    e.Formato3 = i.Item(8);
    e.Idioma = i.Item(9);
    // Items 5 and 6 are each read twice, as Alineacion and Formato and again as MaximoLineas and
    // AlineacionMemo. Nothing here chooses between the readings; whoever uses the element must.
    e.MaximoLineas = i.Entero(5);
    e.AlineacionMemo = i.Item(6);
    return e;
}

TReferenciaCampo TReferenciaCampo::De(const QString& item)
{
    TReferenciaCampo r;
    r.EsConexion = item.contains(QLatin1Char('.'));
    r.Nombre = item;
    const int coma = Pos(QStringLiteral(","), item);
    if (coma > 0) {
        int n = 0;
        // "Campo,2" gives the name "Campo" and item 2. When the text after the first comma is no
        // whole number, as in "Campo,x", the comma stays part of the name.
        if (TryStrToInt(Copy(item, coma + 1).trimmed(), n)) {
            r.NumeroItem = n;
            r.Nombre = Copy(item, 1, coma - 1);
        }
    }
    // Plain field names lose their dashes and have ñ written as n, so "Año-1" becomes "Ano1";
    // names with a dot are kept as written.
    if (!r.EsConexion) {
        r.Nombre.replace(QChar(0x00F1), QLatin1Char('n'));
        r.Nombre.remove(QLatin1Char('-'));
    }
    return r;
}

// An empty item ends the list, while one that is no number is skipped: "27,x,64,,10" gives 27 and
// 64.
QList<int> CodigosAsci(const QString& parametros)
{
    QList<int> codigos;
    for (const QString& item : parametros.split(QLatin1Char(','))) {
        if (item.isEmpty())
            break;
        int n = 0;
        if (TryStrToInt(item, n))
            codigos.append(n);
    }
    return codigos;
}
