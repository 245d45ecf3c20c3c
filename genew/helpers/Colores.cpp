/*
 * Converts colours and font styles between their values and the texts that stand for them. One
 * colour table serves both directions: byValue searches it when a name is written and byName when
 * one is read, so a new row takes effect both ways. Unknown colour names end as black, while bad
 * digits after "$" raise an exception.
 */
#include "genew/helpers/Colores.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"

#include <optional>

namespace {

struct NamedColor {
    TColor value;
    const char* spanish;
    const char* constant;
};

const NamedColor kColors[] = {
    {clBlack, "Negro", "clBlack"},
    {clMaroon, "Rojo Oscuro", "clMaroon"},
    {clRed, "Rojo", "clRed"},
    {clGreen, "Verde", "clGreen"},
    {clOlive, "Oliva", "clOlive"},
    {clLime, "Verde Claro", "clLime"},
    {clYellow, "Amarillo", "clYellow"},
    {clNavy, "Azul Marino", "clNavy"},
    {clPurple, "Purpura", "clPurple"},
    {clTeal, "Esmeralda", "clTeal"},
    {clDkGray, "Gris Oscuro", "clDkGray"},
    {clLtGray, "Gris Claro", "clLtGray"},
    {clBlue, "Azul", "clBlue"},
    {clFuchsia, "Fucsia", "clFuchsia"},
    {clAqua, "Aguamarina", "clAqua"},
    {clWhite, "Blanco", "clWhite"},
    {clSkyBlue, "Azul Celeste", "clSkyBlue"},
    {clMoneyGreen, "Verde Claro 2", "clMoneyGreen"},
    {clCream, "Crema", "clCream"},
    {clMedGray, "Gris Medio", "clMedGray"},
};

const NamedColor* byValue(TColor c)
{
    for (const NamedColor& n : kColors)
        if (n.value == c)
            return &n;
    return nullptr;
}

// An empty result keeps "unknown name" apart from black, which is itself a named colour;
// ColorDeTexto needs that difference to go on and try a number.
std::optional<TColor> byName(const QString& name)
{
    for (const NamedColor& n : kColors)
        if (name == QLatin1String(n.spanish) || name == QLatin1String(n.constant))
            return n.value;
    // The names from here on are only read: they have no row in the table, so NombreColor and
    // NombreColorVCL never return them.
    if (name == QLatin1String("Gris") || name == QLatin1String("clGray"))
        return clGray;
    if (name == QLatin1String("Plateado") || name == QLatin1String("clSilver"))
        return clSilver;
    return std::nullopt;
}

int hexByte(const QString& digits, const QString& whole)
{
    // Missing digits count as an error, so a text cut short such as "$00FF" raises instead of
    // giving a colour with zeros. The message quotes the whole text, not just the failing pair.
    bool ok = !digits.isEmpty();
    for (QChar c : digits)
        ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                    (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(whole));
    return digits.toInt(nullptr, 16);
}

}  // namespace

QString NombreColor(TColor Color)
{
    const NamedColor* n = byValue(Color);
    return n ? QString::fromLatin1(n->spanish) : QString::number(Color);
}

QString NombreColorVCL(TColor Color)
{
    const NamedColor* n = byValue(Color);
    return n ? QString::fromLatin1(n->constant) : QString();
}

TColor ColorDeNombre(const QString& Nombre) { return byName(Nombre).value_or(clBlack); }

TColor ColorDeTextoHex(const QString& Texto)
{
    if (!Texto.startsWith(QLatin1Char('$')))
        return ColorDeNombre(Texto);
    // Red sits in the last pair and blue in the first after the two skipped digits, which are not
    // checked. "$000080FF" gives red 255, green 128 and blue 0, so 255 + 128 * 256 = 33023.
    const int red = hexByte(Texto.mid(7, 2), Texto);
    const int green = hexByte(Texto.mid(5, 2), Texto);
    const int blue = hexByte(Texto.mid(3, 2), Texto);
    return red + green * 256 + blue * 65536;
}

TColor ColorDeTexto(const QString& Texto)
{
    // Names go first, then numbers. The decimal text NombreColor writes for an unnamed colour is
    // therefore read back here, whereas ColorDeTextoHex would turn it into black.
    if (const auto c = byName(Texto))
        return *c;
    int v;
    return TryStrToInt(Texto, v) ? v : clBlack;
}

QString ColorAHex(TColor Color)
{
    // The lowest byte is red, so it is written first: 33023 becomes "FF8000". Padding each byte to
    // two digits keeps the length at six.
    const quint32 rgb = static_cast<quint32>(ColorToRGB(Color));
    return QStringLiteral("%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString NombreEstiloFuente(TFontStyles Estilo)
{
    // The whole set is compared, so bold with italic matches none of these tests and gives an
    // empty text.
    if (Estilo == TFontStyles{fsBold})
        return QStringLiteral("fsBold");
    if (Estilo == TFontStyles{fsItalic})
        return QStringLiteral("fsItalic");
    if (Estilo == TFontStyles{fsUnderline})
        return QStringLiteral("fsUnderline");
    if (Estilo == TFontStyles{fsStrikeout})
        return QStringLiteral("fsStrikeout");
    return QString();
}

int EstiloFuenteDeNombre(const QString& Texto)
{
    if (Texto == QLatin1String("fsBold") || Texto == QLatin1String("Negrita"))
        return fsBold;
    if (Texto == QLatin1String("fsItalic") || Texto == QLatin1String("Italica"))
        return fsItalic;
    if (Texto == QLatin1String("fsUnderline") || Texto == QLatin1String("Subrayado"))
        return fsUnderline;
    if (Texto == QLatin1String("fsStrikeout") || Texto == QLatin1String("Tachado"))
        return fsStrikeout;
    return 255;
}
