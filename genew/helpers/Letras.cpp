/*
 * Classifies characters and uses the result to split, shorten and clean names.
 * TituloColumnaResultado hands plain names to AbreviarTexto, which has SepararPalabras cut them at
 * capitals and digits and then shortens the words before the last. NormalizarIdentificador and
 * QuitarAcentos stand apart and replace characters one for one.
 */
#include "genew/helpers/Letras.h"

#include "platform/core/Text.h"

namespace {

const QString kAccentedLower = QStringLiteral("áéíóúàèìòùâêîôûñçäëïöü");
const QString kAccentedUpper = QStringLiteral("ÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÑÇÄËÏÖÜ");

// Compares whole texts and not single characters: an empty one fails, and "Ab" lies between "A"
// and "Z".
bool between(const QString& t, QLatin1StringView low, QLatin1StringView high)
{
    return QStringView(t).compare(low) >= 0 && QStringView(t).compare(high) <= 0;
}

bool isAccented(const QString& t, const QString& set) { return t.size() == 1 && set.contains(t[0]); }

bool capital(const QString& t, qsizetype i) { return EsLetraMayuscula(t.mid(i, 1)); }
bool digit(const QString& t, qsizetype i) { return EsDigito(t.mid(i, 1)); }

}  // namespace

bool EsLetraMinuscula(const QString& Caracter)
{
    return between(Caracter, QLatin1StringView("a"), QLatin1StringView("z")) || isAccented(Caracter, kAccentedLower);
}

bool EsLetraMayuscula(const QString& Caracter)
{
    return between(Caracter, QLatin1StringView("A"), QLatin1StringView("Z")) || isAccented(Caracter, kAccentedUpper);
}

bool EsDigito(const QString& Caracter)
{
    return between(Caracter, QLatin1StringView("0"), QLatin1StringView("9"));
}

QString SepararPalabras(const QString& Texto)
{
    // Indexes below are 0-based; s is the start of the current word, -1 for none.
    const qsizetype L = Texto.size();
    QString r;
    qsizetype s = -1;
    bool found = false;
    // The last character is left to the code after the loop. In "CodigoCliente" the capital at 6
    // closes "Codigo", and "Cliente" follows at the end. Letters before the first capital or digit
    // are not copied: "txtNombre" gives "Nombre".
    for (qsizetype i = 0; i + 1 < L; ++i) {
        // A capital or a digit starts a word; one of the same class before it
        // keeps the run together.
        bool (*sameClass)(const QString&, qsizetype) = capital(Texto, i) ? capital : digit(Texto, i) ? digit : nullptr;
        if (!sameClass)
            continue;
        if (s >= 0) {
            r += Texto.mid(s, i - s);
            // s >= 0 means a word began earlier, so i - 1 is a valid index.
            if (!sameClass(Texto, i - 1))
                r += QLatin1Char(' ');
        }
        s = i;
        found = true;
    }
    if (s >= 0) {
        const qsizetype last = L - 1;
        // A final character that does not belong to the current word is split off: "Linea1" gives
        // "Linea 1", while "CodigoIVA" keeps its capitals together as "Codigo IVA".
        if (EsLetraMinuscula(Texto.mid(last, 1)) || (capital(Texto, s) && capital(Texto, last)) ||
            (digit(Texto, s) && digit(Texto, last)))
            r += Texto.mid(s);
        else
            r += Texto.mid(s, last - s) + QLatin1Char(' ') + Texto[last];
    }
    if (!found)
        r = Texto;
    // A blank already in the text gets a second one before the next capital; this merges the two.
    return StringReplace(r, QStringLiteral("  "), QStringLiteral(" "), rfReplaceAll);
}

QString AbreviarTexto(const QString& Texto, int N)
{
    if (N < 1)
        N = 1;
    const QStringList words = SepararPalabras(Texto).split(QLatin1Char(' '));
    if (words.size() <= 1)
        return Texto;
    if (EsDigito(Texto.left(1)))
        return Texto;
    QString r;
    // Words that do not start with a capital are left out, and the last word stays whole:
    // "CodigoCliente" with N = 1 gives "C.Cliente".
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString head = words[i].left(N);
        if (EsLetraMayuscula(head))
            r += head + QLatin1Char('.');
    }
    return r + words.last();
}

QString TituloColumnaResultado(const QString& Nombre)
{
    // Any other character, such as the parenthesis in "SUM(Importe)", keeps the name as written.
    for (const QChar c : Nombre)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char(' ') && c != QLatin1Char('.'))
            return Nombre;
    return AbreviarTexto(Nombre, 1);
}

// Returns true when Texto was already valid and Resultado is equal to it. The two arguments must
// be different strings, because Texto is compared after Resultado has changed.
bool NormalizarIdentificador(const QString& Texto, QString& Resultado)
{
    Resultado = Texto;
    if (Texto.isEmpty())
        return false;
    // The digit is replaced, not preceded, so the length stays: "1abc" gives "_abc".
    if (EsDigito(Texto.left(1)))
        Resultado = QLatin1Char('_') + Texto.mid(1);
    if (Texto.size() > 25)
        Resultado.truncate(25);
    for (QChar& c : Resultado) {
        const char16_t u = c.unicode();
        const bool ok = u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!ok)
            c = QLatin1Char('_');
    }
    return Resultado == Texto;
}

QString QuitarAcentos(const QString& Texto)
{
    static const QString from = QStringLiteral("áéíóúÁÉÍÓÚÑñ");
    static const QString to = QStringLiteral("aeiouAEIOUNn");
    QString r = Texto;
    for (QChar& c : r) {
        // from and to run in parallel, so a letter added to one needs its partner at the same
        // index in the other. Characters from 127 up that are not listed become blanks, which
        // keeps the length: "Peña 5€" gives "Pena 5 ".
        const qsizetype k = from.indexOf(c);
        if (k >= 0)
            c = to[k];
        else if (c.unicode() >= 127)
            c = QLatin1Char(' ');
    }
    return r;
}
