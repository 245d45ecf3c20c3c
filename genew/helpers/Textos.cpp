/*
 * Cuts up and rebuilds the program's structured texts, with no changing state between calls.
 * ExtraerToken is the base: pieces between delimiters, groups in parentheses, range lines and
 * section bodies are cut out by calling it, so they share its handling of missing items and empty
 * separators. SetSeccion builds on the same cut, removing the old section and appending the new
 * one. ReemplazarTexto, SetValorTexto and SetValorLista change an argument of the caller; the
 * other routines leave theirs alone.
 */
#include "genew/helpers/Textos.h"

#include "genew/helpers/Letras.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// An empty separator would be found at every position and make each token empty, hence the
// default.
QString defaultSeparator(const QString& s) { return s.isEmpty() ? QStringLiteral("|") : s; }

// Strips the brackets of a section name written as "[name]".
QString sectionName(const QString& Seccion)
{
    // Only a leading "[" starts the stripping, and then all brackets go, inner ones included.
    QString s = Seccion;
    if (s.startsWith(QLatin1Char('['))) {
        s.remove(QLatin1Char('['));
        s.remove(QLatin1Char(']'));
    }
    return s;
}

// The line break is part of the header: a heading with a blank or text after its "]" does not
// match, and the body begins on the next line.
QString sectionHeader(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']') + kCRLF; }

// Replaces Patron until none is left. A rewrite that keeps growing the text
// (such as "ab" by "bbaa") would never end: it stops once the text has grown
// far beyond its start or after more passes than any shrinking or reordering
// rewrite of that text could need.
QString replaceUntilStable(const QString& Patron, const QString& Nuevo, const QString& Texto)
{
    if (Patron.isEmpty())
        return Texto;
    QString t = Texto;
    // For a text of 10 characters the limits are 65696 characters and 74 passes. The size is
    // tested before a pass, so the last pass may still end above the limit.
    const qsizetype maxSize = 16 * Texto.size() + 65536;
    qsizetype passesLeft = Texto.size() + 64;
    while (t.contains(Patron) && passesLeft-- > 0 && t.size() <= maxSize)
        t.replace(Patron, Nuevo);
    return t;
}

// Splits a list whose items are each followed by the separator (a final
// separator ends the last item instead of opening an empty one).
QStringList splitTerminated(const QString& Lista, const QString& Separador)
{
    if (Lista.isEmpty())
        return {};
    if (Separador.isEmpty())
        return {Lista};
    QStringList items = Lista.split(Separador);
    // "a|b|" splits into "a", "b" and an empty text; dropping the last leaves the two items.
    if (Lista.endsWith(Separador))
        items.removeLast();
    return items;
}

}  // namespace

QString ExtraerToken(int N, const QString& Texto, const QString& Separador)
{
    if (N < 0 || Texto.isEmpty())
        return QString();
    const QString sep = defaultSeparator(Separador);
    // With "ABC|12|X" and N = 1 the loop moves start to 4, just behind the first separator; the
    // next one is at 6, so the item is the two characters "12".
    qsizetype start = 0;
    for (int i = 0; i < N; ++i) {
        const qsizetype p = Texto.indexOf(sep, start);
        if (p < 0)
            return QString();
        start = p + sep.size();
    }
    const qsizetype end = Texto.indexOf(sep, start);
    return end < 0 ? Texto.mid(start) : Texto.mid(start, end - start);
}

QString ExtraerTokenDesdeFinal(int N, const QString& Texto, const QString& Separador)
{
    const QString sep = defaultSeparator(Separador);
    const int k = NumeroOcurrencias(sep, Texto);
    // With a one-character separator, k separators make k + 1 items and the last has index k. For
    // "a|b|c" k is 2: N = 0 asks for item 2, "c", and N = 5 is cut to 2 and asks for item 0, "a".
    return ExtraerToken(k - std::min(k, N), Texto, sep);
}

QString ExtraerTextoEntre(const QString& Texto, const QString& Desde, const QString& Hasta)
{
    // Item 1 of a split by Desde is what follows its first occurrence, and item 0 of that is what
    // precedes Hasta. "a[b]c" gives "b]c" and then "b". An empty delimiter counts as "|", as in
    // ExtraerToken.
    return ExtraerToken(0, ExtraerToken(1, Texto, Desde), Hasta);
}

QString ExtraerParentesis(const QString& Texto)
{
    // Each "(" opens a group and also ends the one before it, so in "f(a(b)c)" the groups are "a"
    // and "b".
    const int groups = ContarCaracter(QLatin1Char('('), Texto);
    QStringList lines;
    for (int i = 1; i <= groups; ++i)
        lines << ExtraerToken(0, ExtraerToken(i, Texto, QStringLiteral("(")), QStringLiteral(")"));
    return lines.join(kCRLF);
}

QString ReemplazarTexto(const QString& Patron, const QString& Nuevo, QString& Texto)
{
    // An empty Patron leaves Texto as it is.
    if (!Patron.isEmpty())
        Texto.replace(Patron, Nuevo);
    return Texto;
}

QString ReemplazarTextoRecursivo(const QString& Patron, const QString& Nuevo, const QString& Texto)
{
    if (Patron.isEmpty())
        return Texto;
    if (Nuevo.contains(Patron)) {
        // Patron inside Nuevo would never end: go through a character the
        // texts do not use.
        const QString c = CaracterNoUsado(Patron + Nuevo + Texto);
        // Turning ";" into "; " in "a;b" first puts the unused character in place of ";" and then
        // "; " in place of that character, giving "a; b". The character must be absent from Nuevo,
        // or the second step would not settle, and from Texto, or its own occurrences would become
        // Nuevo.
        const QString t = replaceUntilStable(Patron, c, Texto);
        return replaceUntilStable(c, Nuevo, t);
    }
    return replaceUntilStable(Patron, Nuevo, Texto);
}

int NumeroOcurrencias(const QString& Subtexto, const QString& Texto)
{
    // Removing the first occurrence again and again is the same as pushing the
    // characters one by one and dropping the pattern whenever the pushed text
    // ends with it: the occurrence that ends first is also the one that
    // starts first. This keeps long texts linear.
    const qsizetype m = Subtexto.size();
    if (m == 0)
        return 0;
    // Comparing the last character first spares the full comparison at most positions of an
    // ordinary text.
    const QChar last = Subtexto[m - 1];
    QString stack;
    stack.reserve(Texto.size());
    // For "ab" in "aabb", pushing a, a, b ends with "ab", which is dropped and leaves "a"; the
    // next b completes "ab" again. The count is 2, where a plain search would find 1.
    int count = 0;
    for (QChar c : Texto) {
        stack.append(c);
        if (c == last && stack.size() >= m && QStringView(stack).right(m) == Subtexto) {
            stack.chop(m);
            ++count;
        }
    }
    return count;
}

QString CaracterNoUsado(const QString& Texto)
{
    // Characters from code 256 up need no mark, as they are not candidates for the result.
    bool used[256] = {};
    for (QChar c : Texto)
        if (c.unicode() < 256)
            used[c.unicode()] = true;
    for (int code = 255; code >= 0; --code)
        if (!used[code])
            return QString(QChar(code));
    return QString();
}

int ContarCaracter(QChar Caracter, const QString& Texto) { return static_cast<int>(Texto.count(Caracter)); }

// A zero or negative N gives an empty text, here and in RepetirCaracter.
QString Espacios(int N) { return N <= 0 ? QString() : QString(N, QLatin1Char(' ')); }

QString RepetirCaracter(QChar Caracter, int N) { return N <= 0 ? QString() : QString(N, Caracter); }

QString Entrecomillar(const QString& Texto) { return QuotedStr(Texto); }

QString ListaSQLEntrecomillada(const QString& Texto)
{
    QString t = Texto;
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    // One blank on each side of a comma is dropped; further blanks, and those at either end of the
    // whole text, stay part of the value.
    t.replace(QLatin1String(", "), QLatin1String(","));
    t.replace(QLatin1String(" ,"), QLatin1String(","));
    QStringList literals;
    for (QString item : t.split(QLatin1Char(','))) {
        if (item.isEmpty() || item == QLatin1String("\"\""))
            continue;
        // Entrecomillar doubles inner quotes, so the item stays one literal
        // whatever the user typed; double quotes inside a literal are left
        // alone by the statement runner, so they stay single.
        literals << Entrecomillar(item);
    }
    return literals.join(QLatin1Char(','));
}

QString QuitarCRLFFinal(const QString& Texto)
{
    // Takes off a single pair; a text ending in two line breaks keeps one.
    return Texto.endsWith(kCRLF) ? Texto.left(Texto.size() - 2) : Texto;
}

QString QuitarSufijo(const QString& Texto, const QString& Sufijo)
{
    if (Sufijo.isEmpty())
        return Texto.left(std::max<qsizetype>(0, Texto.size() - 1));
    return Texto.endsWith(Sufijo) ? Texto.left(Texto.size() - Sufijo.size()) : Texto;
}

bool EsTextoVacio(const QString& Texto)
{
    // A CR or LF on its own is not taken out, so a text with one counts as not empty.
    QString t = Texto;
    t.remove(kCRLF);
    t.remove(QLatin1Char('\t'));
    t.remove(QLatin1Char(' '));
    return t.isEmpty();
}

QString QuitarRepetidosLista(const QString& Lista, const QString& Separador)
{
    if (Separador.isEmpty())
        return Lista;
    const QStringList items = splitTerminated(Lista, Separador);
    const bool lastTerminated = Lista.endsWith(Separador);
    QStringList seen;
    QString r;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        // The first spelling of an item is the one that stays. Each item is compared with all
        // those kept so far, so the time grows with the square of the number of different items.
        const bool repeated = std::any_of(seen.cbegin(), seen.cend(), [&](const QString& s) {
            return s.compare(item, Qt::CaseInsensitive) == 0;
        });
        if (repeated)
            continue;
        seen << item;
        r += item;
        // The test looks at the place in the input, not in the result: "a|b|A" gives "a|b|",
        // because b was not the last item there.
        if (i + 1 < items.size() || lastTerminated)
            r += Separador;
    }
    return r;
}

QString OrdenarLineas(const QString& Texto)
{
    QStringList lines = SplitLines(Texto);
    QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Lines that compare equal, such as "ana" and "ANA", keep their input order, which std::sort
    // would not promise.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QString r;
    for (const QString& l : lines)
        r += l + kCRLF;
    return r;
}

QVariant MemoAArray(const QString& Texto)
{
    QString t = Texto;
    // A memo field's display text starts with "(Memo)".
    if (t.contains(QLatin1String("(Memo)")))
        t.remove(0, 6);
    if (t.isEmpty())
        return Null();
    // The mark finmemo shows where the lines end. "a" CR LF "b" becomes "a|b|finmemo|" and gives
    // a, b. A text that already ends with CR LF gets no "|" before the mark, which would add an
    // empty element. A "|" inside the text also begins a new element.
    t += t.endsWith(kCRLF) ? QStringLiteral("finmemo|") : QStringLiteral("|finmemo|");
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QLatin1Char('|'));
    const QStringList items = t.split(QLatin1Char('|'));
    // Starts with one element, so the result has at least index 0.
    QVariantList array{QVariant()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i] == QLatin1String("finmemo"))
            break;
        if (i >= array.size())
            array.resize(i + 1);
        array[i] = items[i];
    }
    return VarArrayOf(array);
}

QString CambiarSeparadorLista(const QString& Lista, const QString& Separador)
{
    QString t = Lista;
    t.replace(QLatin1Char(';'), Separador);
    // "A;B;" with "," first becomes "A,B," and then "A,B"; of several final separators just one is
    // dropped.
    if (!Separador.isEmpty() && t.endsWith(Separador))
        t.chop(Separador.size());
    return t;
}

QString InsertarEnLista(int Posicion, const QString& Lista, const QString& Elemento, const QString& Separador)
{
    QStringList items = splitTerminated(Lista, Separador);
    // The item count itself is a valid position and appends. Inserting "x" at 1 gives "a|x|b|"
    // both for "a|b|" and for "a|b".
    if (Posicion < 0 || Posicion > items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Posicion));
    items.insert(Posicion, Elemento);
    QString r;
    for (const QString& item : items)
        r += item + Separador;
    return r;
}

QString DescripcionRangos(const QString& Rangos)
{
    QString r;
    for (const QString& line : SplitLines(Rangos)) {
        const QString desde = ExtraerToken(1, line, QStringLiteral("|"));
        const QString hasta = ExtraerToken(2, line, QStringLiteral("|"));
        // A line with one bound is still described, with nothing after the colon of the other.
        // "FechaEntrega|1|9" gives "Desde Fecha Entrega: 1, Hasta Fecha Entrega: 9, ", and the
        // final ", " stays in the result.
        if (desde.isEmpty() && hasta.isEmpty())
            continue;
        const QString campo = SepararPalabras(ExtraerToken(0, line, QStringLiteral("|")));
        r += QStringLiteral("Desde ") + campo + QStringLiteral(": ") + desde + QStringLiteral(", Hasta ") + campo +
             QStringLiteral(": ") + hasta + QStringLiteral(", ");
    }
    return r;
}

QString GetValorTexto(const QString& Nombre, const QString& Texto)
{
    for (const QString& line : SplitLines(Texto)) {
        // The first "=" ends the name, so a value may hold more of them. Blanks around the name
        // count as part of it, and lines without "=" are passed over.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(Nombre, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

QString GetValorTextoDef(const QString& Nombre, const QString& Texto, const QString& Defecto)
{
    const QString v = GetValorTexto(Nombre, Texto);
    // An entry that is present but has no value gives Defecto, just as a missing one does.
    return v.isEmpty() ? Defecto : v;
}

void SetValorTexto(const QString& Nombre, const QString& Valor, QString& Texto)
{
    TStringList l;
    l.SetText(Texto);
    l.SetValue(Nombre, Valor);
    Texto = l.Text();
}

QString GetValorLista(const QString& Nombre, const TStringList& Lista) { return Lista.Values(Nombre); }

void SetValorLista(const QString& Nombre, const QString& Valor, TStringList& Lista) { Lista.SetValue(Nombre, Valor); }

QString ExtraerSeccion(const QString& Seccion, const QString& Texto)
{
    if (Seccion.isEmpty())
        return Texto;
    // Any "[" ends the body, even one inside a value.
    return ExtraerTextoEntre(Texto, sectionHeader(sectionName(Seccion)), QStringLiteral("["));
}

QString SetSeccion(const QString& Seccion, const QString& Texto, const QString& Contenido)
{
    QString t = Texto;
    if (!Seccion.isEmpty()) {
        const QString header = sectionHeader(sectionName(Seccion));
        // The old body must be read before anything is removed, since it is part of the text to
        // remove. When the section is absent, the body is empty, the header is not found and the
        // new section is simply appended.
        const QString body = ExtraerTextoEntre(t, header, QStringLiteral("["));
        ReemplazarTexto(header + body, QString(), t);
        t += kCRLF + header + Contenido;
    }
    // Leaves at most one blank line in a row, also inside Contenido. An empty Seccion comes
    // straight here, so the text is just tidied.
    t = ReemplazarTextoRecursivo(kCRLF + kCRLF + kCRLF, kCRLF + kCRLF, t);
    qsizetype i = 0;
    // Drops leading line breaks, such as the one put before the header when the text was empty.
    while (i < t.size() && (t[i] == QLatin1Char('\r') || t[i] == QLatin1Char('\n')))
        ++i;
    return t.mid(i);
}

QString GetSeccionesTexto(const QString& Texto)
{
    // The match runs to the last "]" of the line, so "[a][b]" on one line gives the single name
    // "ab". A heading need not stand at the start of its line.
    static const QRegularExpression heading(QStringLiteral("\\[[^\\r\\n]*\\]"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString r;
    auto it = heading.globalMatch(Texto);
    while (it.hasNext())
        r += it.next().captured(0) + kCRLF;
    r.remove(QLatin1Char('['));
    r.remove(QLatin1Char(']'));
    return r;
}

QString StringReplaceBoyerMoore(const QString& aSourceString, const QString& aFindString,
                                const QString& aReplaceString, int Flags, const QString& Opciones)
{
    const qsizetype n = aSourceString.size();
    const qsizetype m = aFindString.size();
    if (m == 0 || m > n)
        return aSourceString;
    const bool ignoreCase = (Flags & rbIgnoreCase) != 0;
    const bool all = (Flags & rbReplaceAll) != 0;
    // Folding turns one 16-bit unit into one, so positions in the folded and the original text
    // agree.
    auto fold = [ignoreCase](QChar c) -> char16_t { return ignoreCase ? c.toCaseFolded().unicode() : c.unicode(); };

    std::vector<char16_t> pattern(m);
    for (qsizetype i = 0; i < m; ++i)
        pattern[i] = fold(aFindString[i]);
    // Horspool's shift table over every 16-bit code, built once per call.
    std::vector<qsizetype> shift(65536, m);
    // The last character is left out, as its shift would be 0 and the search would stand still.
    // For "abc" the shifts are a 2, b 1 and everything else 3; a repeated character keeps the
    // smaller shift of its later place.
    for (qsizetype i = 0; i + 1 < m; ++i)
        shift[pattern[i]] = m - 1 - i;

    // One search pass collects the match positions; the result is then
    // assembled once at its final size.
    const QChar* s = aSourceString.constData();
    std::vector<qsizetype> matches;
    qsizetype pos = 0;
    while (pos + m <= n) {
        qsizetype j = m - 1;
        while (j >= 0 && fold(s[pos + j]) == pattern[j])
            --j;
        if (j < 0) {
            matches.push_back(pos);
            if (!all)
                break;
            // Continues behind the whole match, so matches do not overlap: "aa" is found once in
            // "aaa".
            pos += m;
            continue;
        }
        // The text character under the pattern's end decides the step. Looking for "abc" in
        // "xxabc", the first window ends in a, the shift is 2, and the next window matches.
        pos += shift[fold(s[pos + m - 1])];
    }
    if (matches.empty())
        return aSourceString;
    const qsizetype r = aReplaceString.size();
    const qsizetype count = static_cast<qsizetype>(matches.size());
    // Ten characters with two matches of 3 replaced by 5 need 10 + 2 * (5 - 3) = 14. The buffer
    // starts uninitialized, so the copies below must fill it exactly.
    QString result(n + count * (r - m), Qt::Uninitialized);
    QChar* out = result.data();
    qsizetype copied = 0;
    for (qsizetype k : matches) {
        std::copy(s + copied, s + k, out);
        out += k - copied;
        std::copy(aReplaceString.constData(), aReplaceString.constData() + r, out);
        out += r;
        copied = k + m;
    }
    // The text behind the last match, which the loop does not copy.
    std::copy(s + copied, s + n, out);
    return result;
}
