/*
 * Turns what a user types into a search box into SQL Server SELECT texts, and packs and unpacks
 * the short strings that hold search settings; no statement is run here. In the general search the
 * opening characters of the text choose a mode, the words and the per-field filters each become a
 * condition, and SentenciaBusquedaGeneral joins them with AND. LimitesFiltro is the one reader of
 * filter values, so ErroresFiltros checks the same bounds that CondicionFiltrosCampos puts into
 * the SQL. ColorDeCelda repeats the mode and word reading in memory to mark result cells. The
 * classic search has its own builder and mode type. The functions share no changeable state and
 * work from their arguments.
 */
#include "genew/records/Busqueda.h"

#include "components/QZLComponents.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"

#include <QRegularExpression>

namespace busqueda {

namespace {

// The blank at the end counts: the field name is cut out by this length, so "Buscar en
// Ciudad>>leon" yields "Ciudad". The comparison is case-sensitive.
const QString kBuscarEn = QStringLiteral("Buscar en ");

// Doubles inner quotes and adds the outer ones: O'Brien becomes 'O''Brien'. Pass the raw value,
// since one already doubled would be doubled again.
QString Comillas(const QString& v)
{
    QString r = v;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// Name, type of a "name,type,length" line.
QString CampoDe(const QString& linea) { return linea.section(QLatin1Char(','), 0, 0); }
QString TipoDe(const QString& linea) { return linea.section(QLatin1Char(','), 1, 1); }

// Names match without regard to case and the first match wins. An unlisted field gives an empty
// type, which CondicionFiltrosCampos then compares as text.
QString TipoCampo(const QStringList& lista, const QString& campo)
{
    for (const QString& l : lista)
        if (CampoDe(l).compare(campo, Qt::CaseInsensitive) == 0)
            return TipoDe(l);
    return QString();
}

// Only A to Z change, by the fixed distance of 32 between the two cases; a letter such as "Ñ"
// passes through as it is.
QString MinusculasAZ(const QString& t)
{
    QString r = t;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

}  // namespace

// The three prefixes exclude one another, so the order of the tests is free. An empty text falls
// through to Comprehensiva.
Modo ModoDeTexto(const QString& Texto)
{
    if (Texto.startsWith(QLatin1Char('*')))
        return Modo::Directa;
    if (Texto.startsWith(QLatin1Char('&')))
        return Modo::Restrictiva;
    if (Texto.startsWith(kBuscarEn))
        return Modo::Limitada;
    return Modo::Comprehensiva;
}

QString LetraModo(Modo M)
{
    // Comprehensiva leaves the switch for the return below, which also serves a value outside the
    // enum, so the function returns a letter on every path.
    switch (M) {
    case Modo::Directa: return QStringLiteral("D");
    case Modo::Restrictiva: return QStringLiteral("R");
    case Modo::Limitada: return QStringLiteral("L");
    case Modo::Comprehensiva: break;
    }
    return QStringLiteral("C");
}

QString EtiquetaModo(Modo M)
{
    switch (M) {
    case Modo::Directa: return QStringLiteral("Búsqueda Directa");
    case Modo::Restrictiva: return QStringLiteral("Búsqueda Restrictiva");
    case Modo::Limitada: return QStringLiteral("Búsqueda Limitada");
    case Modo::Comprehensiva: break;
    }
    return QStringLiteral("Búsqueda Comprehensiva");
}

// Makes a LIKE pattern that finds a word with or without its accents: "Camión" is first reduced to
// "camion" and then becomes "c[aá]m[ií][oó]n".
QString TextoConClasesAcentos(const QString& Texto)
{
    QString t = MinusculasAZ(Texto);
    // The two strings run in parallel: the vowel at position k in one is the accented form of
    // position k in the other, so both must keep the same order and length.
    static const QString acentos = QStringLiteral("áéíóú");
    static const QString planas = QStringLiteral("aeiou");
    for (int i = 0; i < acentos.size(); ++i)
        t.replace(acentos[i], planas[i]);
    QString r;
    r.reserve(t.size() * 3);
    for (QChar c : t) {
        const int k = planas.indexOf(c);
        if (k >= 0)
            r += QLatin1Char('[') + c + acentos[k] + QLatin1Char(']');
        else
            r += c;
    }
    return r;
}

// Tests each word against one text made of all the listed fields. With "ana,¬luis" the result is
// (fields LIKE '%ana%') OR (fields NOT LIKE '%luis%'); a leading "&" joins the words with AND
// instead. Without words or fields it returns an empty string, which the caller leaves out of the
// WHERE.
QString CondicionPalabras(const QStringList& ListaCampos, const QString& Palabras)
{
    if (Palabras.isEmpty() || ListaCampos.isEmpty())
        return QString();
    QString texto = Palabras;
    QString union_ = QStringLiteral("OR");
    if (texto.startsWith(QLatin1Char('&'))) {
        union_ = QStringLiteral("AND");
        texto.remove(0, 1);
    }
    QStringList partes;
    // In SQL Server a NULL joined to a text gives NULL, so a single empty column would hide the
    // whole row without ISNULL. The cast lets numbers and dates be joined as text.
    for (const QString& l : ListaCampos)
        partes << QStringLiteral(" ISNULL(CAST(") + CampoDe(l) + QStringLiteral(" AS VARCHAR(MAX)), '')");
    // The blank between fields stops a plain word from matching across a border: "ab" and "cd" do
    // not answer to "bc".
    const QString fila = partes.join(QStringLiteral(" + ' ' + "));
    texto.replace(QStringLiteral("**"), QStringLiteral("%"));
    // "\r\n" stands first in the alternation so that a Windows line break counts as one separator
    // and not as two with an empty word between them.
    const QStringList palabras = texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r|,")));
    QString r;
    for (QString p : palabras) {
        // A leading "¬" negates just its own word and must go before the word enters the pattern.
        const bool no = p.startsWith(QChar(0x00AC));
        if (no)
            p.remove(0, 1);
        p.replace(QLatin1Char('\''), QStringLiteral("''"));
        r += QStringLiteral(" (") + fila + (no ? QStringLiteral(" NOT LIKE '%") : QStringLiteral(" LIKE '%")) + p
             + QStringLiteral("%') ") + union_ + QLatin1Char(' ');
    }
    // Each condition ends with the joining word, so one is left over. Only the end is cut, and an
    // "OR" inside a searched value stays whole.
    const QString fin = QLatin1Char(' ') + union_ + QLatin1Char(' ');
    if (r.endsWith(fin))
        r.chop(fin.size());
    return r.trimmed();
}

// Splits a filter value into bounds or a pattern: ">5" sets only Inferior, "<5" only Superior,
// "¬10..20" sets Negado with 10 and 20, and "A**" gives the pattern "A%". Fields not set stay
// empty, and the callers test for that.
Limites LimitesFiltro(const QString& Valor)
{
    Limites l;
    QString v = Valor;
    if (v.startsWith(QLatin1Char('>'))) {
        l.Inferior = v.remove(QLatin1Char('>'));
        return l;
    }
    if (v.startsWith(QLatin1Char('<'))) {
        l.Superior = v.remove(QLatin1Char('<'));
        return l;
    }
    if (v.startsWith(QChar(0x00AC))) {
        l.Negado = true;
        v.remove(0, 1);
    }
    // The range is looked for before the pattern, so a value with both ".." and "**" is read as a
    // range. Either side may be missing: "10.." has a lower bound only.
    const int puntos = v.indexOf(QStringLiteral(".."));
    if (puntos >= 0) {
        l.Inferior = v.left(puntos);
        l.Superior = v.mid(puntos + 2);
    } else if (v.contains(QStringLiteral("**"))) {
        l.Patron = v.replace(QStringLiteral("**"), QStringLiteral("%"));
    } else {
        // A plain value is a range from itself to itself. For a date this lets a single day go
        // through the same bounds as a range of days.
        l.Inferior = v;
        l.Superior = v;
    }
    return l;
}

// Builds one condition for each "name=value" line with both parts filled and joins them with AND.
// Names go into the SQL as written, so they must be column names; values pass through Comillas or
// CondicionLimiteSQL.
QString CondicionFiltrosCampos(const TStringList& FiltroCampos, const QStringList& ListaCampos)
{
    QString r;
    for (int i = 0; i < FiltroCampos.Count(); ++i) {
        const QString nombre = FiltroCampos.Names(i);
        const QString valor = FiltroCampos.ValueFromIndex(i);
        if (nombre.isEmpty() || valor.isEmpty())
            continue;
        const QString tipo = TipoCampo(ListaCampos, nombre);
        // SQL Server refuses = and >= on its old text type, so a memo is cast before it is
        // compared.
        const QString campo = tipo == QLatin1String("ftMemo")
                                  ? QStringLiteral(" CAST( ") + nombre + QStringLiteral(" AS VARCHAR(MAX)) ")
                                  : nombre;
        // Numbers and dates compare by value: a date typed day/month/year
        // goes in the SQL date format, and a day as the upper bound takes
        // in the whole day. A value of another type (which the window has
        // refused already) and a text compare as texts.
        const bool porValor = tipo == QLatin1String("ftDateTime") || tipo == QLatin1String("ftInteger")
                              || tipo.compare(QLatin1String("ftSmallInt"), Qt::CaseInsensitive) == 0
                              || tipo == QLatin1String("ftFloat") || tipo == QLatin1String("ftBCD");
        // An empty answer from CondicionLimiteSQL means the value is compared as quoted text: a
        // lower bound "m" on Nombre gives (Nombre >= 'm').
        const auto limite = [&](const QString& v, bool desde) {
            const QString t = porValor ? CondicionLimiteSQL(nombre, tipo, v, desde) : QString();
            return QStringLiteral(" (") +
                   (t.isEmpty() ? campo + (desde ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) + Comillas(v) : t) +
                   QLatin1Char(')');
        };
        const Limites l = LimitesFiltro(valor);
        // A pattern takes precedence over bounds. When nothing is left after the signs are read,
        // as with "¬" or ".." alone, the condition asks for an empty field, and "¬" turns that
        // into a field that is not empty.
        QString c;
        if (!l.Patron.isEmpty())
            c = QStringLiteral(" (") + campo + QStringLiteral(" LIKE ") + Comillas(l.Patron) + QLatin1Char(')');
        else if (!l.Inferior.isEmpty() && !l.Superior.isEmpty())
            c = limite(l.Inferior, true) + QStringLiteral(" AND ") + limite(l.Superior, false);
        else if (!l.Inferior.isEmpty())
            c = limite(l.Inferior, true);
        else if (!l.Superior.isEmpty())
            c = limite(l.Superior, false);
        else
            c = QStringLiteral(" (") + campo + QStringLiteral(" = ''") + QLatin1Char(')');
        // NOT encloses the whole condition, so "¬10..20" excludes the range as a unit instead of
        // negating only its lower bound.
        r += l.Negado ? QStringLiteral(" NOT (") + c + QStringLiteral(") AND ") : c + QStringLiteral(" AND ");
    }
    if (r.endsWith(QStringLiteral("AND ")))
        r.chop(4);
    return r;
}

// Hands out values by position: "*5;;Ana" over the lines Codigo, Fecha and Nombre gives Codigo=5,
// Fecha= and Nombre=Ana. The first character is dropped unchecked, so the text must carry its "*".
// Surplus values are ignored, and lines beyond the last value keep what Inicial gave them.
QString AsignarValoresDirectos(const QString& Texto, const QString& Inicial)
{
    TStringList destino;
    destino.SetText(Inicial);
    const QStringList valores = Texto.mid(1).split(QRegularExpression(QStringLiteral("[;,]")));
    for (int i = 0; i < valores.size() && i < destino.Count(); ++i)
        destino[i] = destino.Names(i) + QLatin1Char('=') + valores[i];  // an empty value keeps its line
    return destino.Text();
}

// Walks the field list rather than the filters, so a filter on an unlisted field yields no
// message. Types without a check below, such as texts, are accepted as they are.
QStringList ErroresFiltros(const TStringList& FiltroCampos, const QStringList& ListaCampos)
{
    QStringList errores;
    for (const QString& linea : ListaCampos) {
        const QString campo = CampoDe(linea);
        const QString valor = FiltroCampos.Values(campo);
        if (valor.isEmpty())
            continue;
        const QString tipo = TipoDe(linea);
        const QString descripcion = SepararPalabras(campo);
        const Limites l = LimitesFiltro(valor);
        // A pattern is entered as the word "LIKE", which is neither a date nor a number. It
        // therefore fails the checks of those types, while a text field lets it pass.
        QStringList limites;
        if (!l.Patron.isEmpty())
            limites << QStringLiteral("LIKE");
        if (!l.Inferior.isEmpty())
            limites << l.Inferior;
        if (!l.Superior.isEmpty())
            limites << l.Superior;
        for (const QString& b : std::as_const(limites)) {
            QString error;
            if (tipo == QLatin1String("ftDateTime")) {
                TDateTime d;
                // A field with "Hora" in its name accepts a date with time or a time alone; other
                // date fields need a date from 1 January 1890 on.
                const bool hora = campo.contains(QLatin1String("Hora"), Qt::CaseInsensitive);
                const bool ok = hora ? (TryStrToDateTime(b, d) || TryStrToTime(b, d))
                                     : (TryStrToDate(b, d) && d.value() >= EncodeDate(1890, 1, 1).value());
                if (!ok)
                    error = QStringLiteral("¡La fecha de ") + descripcion + QStringLiteral(" es incorrecta! Repita por favor.");
            } else if (tipo == QLatin1String("ftSmallInt") || tipo == QLatin1String("ftInteger")) {
                int n = 0;
                // ftSmallInt must also fit 16 bits: 40000 is accepted for ftInteger and refused
                // here.
                const bool ok = TryStrToInt(b, n) && (tipo == QLatin1String("ftInteger") || (n >= -32768 && n <= 32767));
                if (!ok)
                    error = QStringLiteral("¡El valor de ") + descripcion + QStringLiteral(" es incorrecto! Repita por favor.");
            } else if (tipo == QLatin1String("ftFloat") || tipo == QLatin1String("ftBCD")) {
                double x = 0;
                QString t = b;
                // Point and comma both count as the decimal sign: "1.5" is read as "1,5" with the
                // separator set to a comma, whatever the regional settings say.
                t.replace(QLatin1Char('.'), QLatin1Char(','));
                TFormatSettings fs = FormatSettings();
                fs.DecimalSeparator = QLatin1Char(',');
                if (!TryStrToFloat(t, x, fs))
                    error = QStringLiteral("¡El valor de ") + descripcion + QStringLiteral(" es incorrecto! Repita por favor.");
            }
            if (!error.isEmpty())
                errores << error;
        }
    }
    return errores;
}

// Joins the caller's fixed filter, the field filters and the words into one SELECT. Directa uses
// no words, because its values reach the statement only through FiltroCampos.
QString SentenciaBusquedaGeneral(const DatosSentencia& D)
{
    const Modo modo = ModoDeTexto(D.TextoABuscar);
    QString texto = D.TextoABuscar;
    if (modo == Modo::Limitada)
        texto = texto.mid(texto.indexOf(QStringLiteral(">>")) + 2).trimmed();
    // This may run before the words are split because it adds no comma and leaves "&", "¬" and
    // "**" alone, so CondicionPalabras still finds its signs.
    texto = TextoConClasesAcentos(texto);

    const QString filtros = CondicionFiltrosCampos(D.FiltroCampos, D.ListaCampos);
    QString palabras;
    if (modo == Modo::Limitada) {
        const QString campo = D.TextoABuscar.mid(kBuscarEn.size(), D.TextoABuscar.indexOf(QStringLiteral(">>"))
                                                                      - kBuscarEn.size());
        // The comma belongs to the comparison: without it "Nombre" would also match a line for
        // "Nombre2". If no line matches, there is no word condition and only the filters apply.
        for (const QString& l : D.ListaCampos)
            if (l.startsWith(campo + QLatin1Char(','))) {
                palabras = CondicionPalabras({l}, QString(texto).replace(QLatin1Char(','), QStringLiteral("\r\n")));
                break;
            }
    } else if (modo != Modo::Directa) {
        palabras = CondicionPalabras(D.ListaCampos, texto);
    }

    // Each part gets its own parentheses because the words may be joined by OR, which binds more
    // weakly than AND and would otherwise let rows past the filters.
    QString where;
    for (const QString& c : {D.FiltroRestrictivo, filtros, palabras})
        if (!c.isEmpty())
            where += QLatin1Char('(') + c + QStringLiteral(") AND ");
    if (where.endsWith(QStringLiteral(" AND ")))
        where.chop(5);
    if (!where.isEmpty())
        where = QStringLiteral(" WHERE ") + where;

    QString top;
    if (D.NumeroMaximoRegistros != QLatin1String("Todos")) {
        bool ok = false;
        const int n = D.NumeroMaximoRegistros.trimmed().toInt(&ok);
        top = QStringLiteral(" TOP ") + QString::number(ok ? n : 100);
    }
    // With TOP the key order decides which rows are returned, not just how they are listed.
    const QString orden =
        D.CamposClave.isEmpty() ? QString() : QStringLiteral("  ORDER BY ") + D.CamposClave.join(QLatin1Char(','));
    const QString campos = D.CamposVisibles.isEmpty() ? QStringLiteral("*") : D.CamposVisibles;
    return QStringLiteral("SELECT ") + top + QLatin1Char(' ') + campos + QStringLiteral("  FROM ") + D.NombreTabla + where
           + orden;
}

// Returns the text between the prefix and the first ">>", and an empty string if either of them is
// missing.
QString CampoLimitada(const QString& Texto)
{
    if (!Texto.startsWith(kBuscarEn) || !Texto.contains(QStringLiteral(">>")))
        return QString();
    return Texto.mid(kBuscarEn.size()).section(QStringLiteral(">>"), 0, 0);
}

namespace {
QString MayusculasAZ(const QString& t)
{
    QString r = t;
    for (QChar& c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}
}  // namespace

// The tests run from strongest to weakest: a filter on the field marks the cell before the words
// are looked at, Limitada marks just the searched field, and Directa marks nothing more. In the
// other modes one matching word is enough.
ColorCelda ColorDeCelda(const QString& TextoABuscar, const TStringList& Filtros, const DatosCelda& Celda)
{
    if (!Filtros.Values(Celda.Campo).isEmpty())
        return ColorCelda::Filtro;
    const Modo modo = ModoDeTexto(TextoABuscar);
    if (modo == Modo::Limitada)
        return CampoLimitada(TextoABuscar).compare(Celda.Campo, Qt::CaseInsensitive) == 0 ? ColorCelda::Filtro
                                                                                         : ColorCelda::Normal;
    if (modo == Modo::Directa)
        return ColorCelda::Normal;
    QString texto = TextoABuscar;
    if (texto.startsWith(QLatin1Char('&')))
        texto.remove(0, 1);
    const QString celda = MayusculasAZ(Celda.Texto);
    for (const QString& palabra : texto.split(QLatin1Char(','))) {
        // Rows admitted by a negated word lack that word, so there is nothing to mark.
        if (palabra.startsWith(QStringLiteral("¬")))
            continue;
        // Every part around "**" must occur in the cell, in whatever order. In a numeric cell the
        // part must also equal the value: "5" is contained in "15", but 5 is not 15, so the cell
        // stays normal.
        bool coincide = true;
        for (const QString& parte : palabra.split(QStringLiteral("**"))) {
            // As a position search: an empty part is found nowhere.
            if (parte.isEmpty() || !celda.contains(MayusculasAZ(parte))
                || (Celda.Flotante && TextoANumeroPuntoDecimal(parte, QString()) != Celda.Valor)) {
                coincide = false;
                break;
            }
        }
        if (coincide)
            return ColorCelda::Palabra;
    }
    return ColorCelda::Normal;
}

// Blanks around the number are ignored; a text such as "30 s" is not a number and gives 0.
int SegundosEspera(const QString& Valor)
{
    bool ok = false;
    const int n = Valor.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// ------------------------------------------------------------ classic search

QString SentenciaBusquedaClasica(const DatosSentenciaClasica& D)
{
    // Values and fields are paired by position. In approximate mode "Garcia;Ana" on
    // "Apellido;Nombre" gives Apellido = 'Garcia' AND Nombre >= 'Ana'.
    QString dato = D.DatoABuscar;
    ModoClasico modo = D.Modo;
    if (dato.isEmpty())
        modo = ModoClasico::Aproximada;
    // Commas and semicolons both separate values, so a value cannot itself contain either.
    dato.replace(QLatin1Char(','), QLatin1Char(';'));
    const QStringList campos = D.CamposBusqueda.split(QLatin1Char(';'));
    const QStringList valores = dato.split(QLatin1Char(';'));
    int n = 0;
    // Counting stops at the first gap, so the conditions cover an unbroken run of leading fields:
    // "a;;c" uses only "a".
    while (n < campos.size() && n < valores.size() && !campos[n].isEmpty() && !valores[n].isEmpty())
        ++n;
    // Each condition is written in its mode's form at once: rewriting the
    // text afterwards would rewrite the values too ("a = b" searched as
    // "a LIKE b", a value ending in "')" cut open).
    QString condiciones;
    for (int i = 0; i < n; ++i) {
        QString valor = valores[i];
        if (modo == ModoClasico::Aproximada) {
            // A time goes with its fractions of a second: the search starts
            // at the record whose key it is, not at a neighbour a moment before.
            auto conHora = [&](TDateTime d) {
                return FormatDateTime(FormatoConMilisegundos(D.FormatoFechaSQL + QStringLiteral(" hh:nn:ss"), d), d);
            };
            // Dates are rewritten only in approximate mode; the LIKE modes keep the text as typed.
            // The order matters: a date alone, then a time in an "Hora" field, then a date with
            // time. A bare time in any other field fails the last test and stays as typed.
            TDateTime d;
            if (TryStrToDate(valor, d))
                valor = FormatDateTime(D.FormatoFechaSQL, d);
            else if (campos[i].contains(QLatin1String("Hora"), Qt::CaseInsensitive) && TryStrToTime(valor, d))
                valor = conHora(d);
            // A date with its time of day (the current key of a record) is
            // a date too: as written, a backend may read it in another
            // order or refuse it.
            else if (!TryStrToTime(valor, d) && TryStrToDateTime(valor, d))
                valor = conHora(d);
        }
        // Approximate mode fixes all fields but the last with "=" and opens the last with ">=", so
        // the result starts at the key and runs on. For "Gar", Parcial searches 'Gar%' and
        // Fonetica '%Gar%'.
        QString condicion;
        if (modo == ModoClasico::Parcial)
            condicion = QStringLiteral(" LIKE ") + Comillas(valor + QLatin1Char('%'));
        else if (modo == ModoClasico::Fonetica)
            condicion = QStringLiteral(" LIKE ") + Comillas(QLatin1Char('%') + valor + QLatin1Char('%'));
        else
            condicion = (i + 1 < n ? QStringLiteral(" = ") : QStringLiteral(" >= ")) + Comillas(valor);
        condiciones += QStringLiteral(" (") + campos[i] + condicion + QStringLiteral(") AND ");
    }
    // Removes the last "AND " and keeps the blank before it; with no conditions there is nothing
    // to cut.
    condiciones.chop(condiciones.isEmpty() ? 0 : 4);
    QString where;
    // Next to the conditions the filter needs parentheses, or an OR inside it would escape the
    // AND. Alone it can stand bare.
    if (!condiciones.isEmpty() && !D.Filtro.isEmpty())
        where = QStringLiteral(" WHERE ") + condiciones + QStringLiteral(" AND (") + D.Filtro + QLatin1Char(')');
    else if (!condiciones.isEmpty())
        where = QStringLiteral(" WHERE ") + condiciones;
    else if (!D.Filtro.isEmpty())
        where = QStringLiteral(" WHERE ") + D.Filtro;
    QString orden;
    // Orders by the whole field list, including fields for which no value was typed.
    if (D.ResultadosOrdenados)
        orden = QStringLiteral(" ORDER BY ") + QString(D.CamposBusqueda).replace(QLatin1Char(';'), QLatin1Char(','));
    // NOLOCK reads without waiting for writers, so rows of an unfinished transaction can appear in
    // the result.
    QString sql = QStringLiteral("SELECT ") + D.CamposVisibles + QStringLiteral(" FROM ") + D.NombreTabla
                  + QStringLiteral(" WITH(NOLOCK) ") + where + orden;
    // "Ilimitado" sets no limit; zero or an unreadable number becomes 1. The replacement covers
    // the first six characters, so the statement must begin with exactly "SELECT".
    if (D.NumeroMaximoRegistros != QLatin1String("Ilimitado")) {
        bool ok = false;
        int limite = D.NumeroMaximoRegistros.trimmed().toInt(&ok);
        if (!ok || limite == 0)
            limite = 1;
        sql.replace(0, 6, QStringLiteral("SELECT TOP ") + QString::number(limite));
    }
    return sql;
}

// Appends marks to the field list, as in "Apellido;Nombre(A)(O)". LeerPreferenciaClasica looks for
// these same marks, so both must change together.
QString PreferenciaClasica(const QString& CamposBusqueda, ModoClasico Modo, bool Ordenados, bool Memos)
{
    QString r = CamposBusqueda;
    r += Modo == ModoClasico::Fonetica ? QStringLiteral("(F)")
         : Modo == ModoClasico::Parcial ? QStringLiteral("(P)")
                                        : QStringLiteral("(A)");
    if (Ordenados)
        r += QStringLiteral("(O)");
    if (Memos)
        r += QStringLiteral("(M)");
    return r;
}

// Finds the marks wherever they stand. Without a mode mark the mode is Aproximada, and "(F)" wins
// over "(P)". What remains after removing the marks is the field list.
void LeerPreferenciaClasica(const QString& Preferencia, QString& CamposBusqueda, ModoClasico& Modo, bool& Ordenados,
                            bool& Memos)
{
    Modo = Preferencia.contains(QLatin1String("(F)"))   ? ModoClasico::Fonetica
           : Preferencia.contains(QLatin1String("(P)")) ? ModoClasico::Parcial
                                                        : ModoClasico::Aproximada;
    Ordenados = Preferencia.contains(QLatin1String("(O)"));
    Memos = Preferencia.contains(QLatin1String("(M)"));
    QString resto = Preferencia;
    for (const char* s : {"(F)", "(P)", "(A)", "(O)", "(M)"})
        resto.remove(QLatin1String(s));
    CamposBusqueda = resto;
}

// ------------------------------------------------- per-user settings texts

namespace {
// Turns "Ancho:120,Alto:80" into the lines Ancho=120 and Alto=80, so that the list's name and
// value access works on them. A comma always starts a new entry.
TStringList LineasConfiguracion(const QString& Guardada)
{
    QString t = Guardada;
    t.replace(QLatin1Char(':'), QLatin1Char('=')).replace(QLatin1Char(','), QStringLiteral("\r\n"));
    TStringList l;
    l.SetText(t);
    // Runs backwards because a deletion moves the later lines up, and a forward loop would skip
    // one.
    for (int i = l.Count() - 1; i >= 0; --i)
        if (l[i].isEmpty())
            l.Delete(i);
    return l;
}
}  // namespace

// The key must match exactly, including case. Colons within the value come back as "=": "a:b:c"
// gives "b=c" for "a". A missing key and an empty value both return an empty string.
QString EntradaConfiguracion(const QString& Guardada, const QString& Clave)
{
    const TStringList l = LineasConfiguracion(Guardada);
    for (int i = 0; i < l.Count(); ++i)
        if (l.Names(i) == Clave)
            return l.ValueFromIndex(i);
    return QString();
}

// Replaces the entry of one key, or appends it at the end, and keeps the other entries in order.
// If the value is the same, the stored text comes back untouched with Cambiado false.
// Configuracion must hold no comma, because the next reading would split it there.
QString SustituirEntradaConfiguracion(const QString& Guardada, const QString& Clave, const QString& Configuracion,
                                      bool& Cambiado)
{
    TStringList l = LineasConfiguracion(Guardada);
    QString valor = Configuracion;
    // Puts the new value into the form of the parsed lines; otherwise a value with a colon would
    // differ from its stored self every time.
    valor.replace(QLatin1Char(':'), QLatin1Char('='));
    Cambiado = false;
    int i = 0;
    for (; i < l.Count(); ++i)
        if (l.Names(i) == Clave)
            break;
    if (i < l.Count() && l.ValueFromIndex(i) == valor)
        return Guardada;
    Cambiado = true;
    if (i < l.Count())
        l[i] = Clave + QLatin1Char('=') + valor;
    else
        l.Add(Clave + QLatin1Char('=') + valor);
    // Every "=" becomes ":" again, inside the values too, which restores the stored form.
    QStringList partes;
    for (int k = 0; k < l.Count(); ++k)
        partes << QString(l[k]).replace(QLatin1Char('='), QLatin1Char(':'));
    return partes.join(QLatin1Char(','));
}

}  // namespace busqueda
