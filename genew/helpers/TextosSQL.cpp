#include "genew/helpers/TextosSQL.h"

#include "genew/helpers/Valores.h"

#include "platform/core/FormatSettings.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "platform/db/SqlSpans.h"

#include <QRegularExpression>
#include <cmath>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

TFormatSettings puntoDecimal()
{
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    return fs;
}

bool esEntero(const QString& t)
{
    int i;
    return TryStrToInt(t, i);
}

// A bound of a numeric range as SQL reads it: a plain SQL number stays, a
// number in the program's format is written with a decimal point, anything
// else is 0 (so that the text cannot become part of the statement).
QString limiteNumerico(const QString& t)
{
    static const QRegularExpression sqlNumber(QStringLiteral("^\\s*[-+]?\\d+(\\.\\d+)?\\s*$"));
    if (sqlNumber.match(t).hasMatch())
        return t.trimmed();
    QString plano = t;
    plano.remove(FormatSettings().ThousandSeparator);
    double d;
    if (TryStrToFloat(plano.trimmed(), d))
        return FloatToStr(d, puntoDecimal());
    return QStringLiteral("0");
}

}  // namespace

QString TAjustesSQL::TextoFechaCero() const
{
    return FormatoFechaSQL == QLatin1String("dd/mm/yyyy") ? QStringLiteral("30/12/1899 00:00:00")
                                                          : QStringLiteral("12/30/1899 00:00:00");
}

TAjustesSQL& AjustesSQL()
{
    static TAjustesSQL a;
    return a;
}

QString ValorASQL(const QVariant& Valor, const QString& Opciones)
{
    QString texto;
    switch (Valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        texto = FormatFloat(QStringLiteral("0.000000"), Valor.toDouble(), puntoDecimal());
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        texto = QString::number(Valor.toInt());
        break;
    case QMetaType::QString:
        texto = Valor.toString();
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        const TDateTime t = VarToDateTime(Valor);
        texto = t.value() == 0 ? AjustesSQL().TextoFechaCero()
                               : FormatDateTime(AjustesSQL().FormatoFechaSQL + QStringLiteral(" hh:nn:ss"), t);
        break;
    }
    default:
        if (VarIsClear(Valor))
            break;
        try {
            texto = VarToStr(Valor);
        } catch (const Exception&) {
            texto.clear();
        }
    }
    if (Opciones.contains(QLatin1String("Desentrecomillar")))
        return texto;
    // Quotes inside the value are doubled so that it stays one literal.
    return QuotedStr(texto);
}

QString CondicionRangoSQL(const QString& Campo, const QString& Desde, const QString& Hasta, const QString& Tipo)
{
    const bool entero = Tipo == QLatin1String("ftInteger") || Tipo == QLatin1String("ftSmallint") ||
                        Tipo == QLatin1String("CAST_AS_INTEGER");
    const bool real = Tipo == QLatin1String("ftFloat") || Tipo == QLatin1String("ftBCD");
    const bool fecha = Tipo == QLatin1String("ftDate") || Tipo == QLatin1String("ftDateTime");
    QString d = Desde, h = Hasta;
    if (entero) {
        if (!esEntero(d) || StrToIntDef(d, 0) == 0)
            d = QStringLiteral("0");
        if (!esEntero(h) || StrToIntDef(h, 0) == 0)
            h = QStringLiteral("0");
    }
    bool nulos = false;
    if (Tipo == QLatin1String("ftString") && d.isEmpty())
        nulos = true;
    else if (entero && StrToIntDef(d, 0) == 0)
        nulos = true;
    else if (real && TextoANumeroPuntoDecimal(Desde, QString()) == 0)
        nulos = true;
    else if (fecha && d.isEmpty())
        nulos = true;
    if (real) {
        d = limiteNumerico(d);
        h = limiteNumerico(h);
    }
    const auto fechaSQL = [](const QString& t) {
        return QuotedStr(FormatDateTime(AjustesSQL().FormatoFechaSQL, TDateTime(TextoANumero(t))));
    };
    QString r;
    if (d != h) {
        if (Tipo == QLatin1String("CAST_AS_INTEGER"))
            r = QStringLiteral("(CAST(") + Campo + QStringLiteral(" AS INTEGER) >= ") + d + QStringLiteral(" AND ") +
                QStringLiteral(" CAST(") + Campo + QStringLiteral(" AS INTEGER) <= ") + h + QStringLiteral(")");
        else if (entero || real)
            r = QStringLiteral("(") + Campo + QStringLiteral(" >= ") + d + QStringLiteral(" AND ") + Campo +
                QStringLiteral(" <= ") + h + QStringLiteral(")");
        else if (fecha)
            r = QStringLiteral("(") + Campo + QStringLiteral(" >= ") + fechaSQL(d) + QStringLiteral(" AND ") + Campo +
                QStringLiteral(" <= ") + fechaSQL(h) + QStringLiteral(")");
        else
            r = QStringLiteral("(") + Campo + QStringLiteral(" >= ") + QuotedStr(d) + QStringLiteral(" AND ") + Campo +
                QStringLiteral(" <= ") + QuotedStr(h) + QStringLiteral(")");
    } else {
        if (Tipo == QLatin1String("CAST_AS_INTEGER"))
            r = QStringLiteral("(CAST(") + Campo + QStringLiteral(" AS INTEGER) = ") + d + QStringLiteral(")");
        else if (entero || real)
            r = QStringLiteral("(") + Campo + QStringLiteral(" = ") + d + QStringLiteral(")");
        else if (fecha)
            r = QStringLiteral("(") + Campo + QStringLiteral(" = ") + fechaSQL(d) + QStringLiteral(")");
        else
            r = QStringLiteral("(") + Campo + QStringLiteral(" = ") + QuotedStr(d) + QStringLiteral(")");
    }
    if (nulos)
        r = QStringLiteral("(") + r + QStringLiteral(" OR (") + Campo + QStringLiteral(" IS NULL))");
    return r;
}

namespace {

bool esTipoNumerico(const QString& tipo)
{
    return tipo == QLatin1String("ftInteger") || tipo.compare(QLatin1String("ftSmallInt"), Qt::CaseInsensitive) == 0
           || tipo == QLatin1String("ftFloat") || tipo == QLatin1String("ftBCD");
}

// A bound of a numeric column as an SQL number: digits with a decimal comma
// or point, or a number in the program's format; false when it is none, so
// that no other text reaches the statement.
bool numeroSQL(const QString& valor, QString& sql)
{
    static const QRegularExpression simple(QStringLiteral("^[-+]?\\d+([.,]\\d+)?$"));
    const QString t = valor.trimmed();
    if (simple.match(t).hasMatch()) {
        sql = QString(t).replace(QLatin1Char(','), QLatin1Char('.'));
        if (sql.startsWith(QLatin1Char('+')))
            sql.remove(0, 1);
        return true;
    }
    double d;
    if (!TryStrToFloat(t, d, FormatSettings()) || !std::isfinite(d))
        return false;
    sql = FloatToStr(d, puntoDecimal());
    return true;
}

}  // namespace

QString CondicionLimiteSQL(const QString& Columna, const QString& Tipo, const QString& Valor, bool Desde)
{
    const QString operador = Desde ? QStringLiteral(" >= ") : QStringLiteral(" <= ");
    if (esTipoNumerico(Tipo)) {
        QString n;
        return numeroSQL(Valor, n) ? Columna + operador + n : QString();
    }
    if (Tipo == QLatin1String("ftDateTime")) {
        TDateTime t;
        if (!TryStrToDateTime(Valor.trimmed(), t))
            return QString();
        const QString formato = AjustesSQL().FormatoFechaSQL;
        if (Valor.contains(QLatin1Char(':')))
            return Columna + operador + QuotedStr(FormatDateTime(formato + QStringLiteral(" hh:nn:ss"), t));
        return Desde ? Columna + QStringLiteral(" >= ") + QuotedStr(FormatDateTime(formato, DateOf(t)))
                     : Columna + QStringLiteral(" < ") + QuotedStr(FormatDateTime(formato, DateOf(t) + 1.0));
    }
    const bool texto = Tipo == QLatin1String("ftString") || Tipo == QLatin1String("ftMemo");
    return (texto ? Columna : QStringLiteral("CAST(") + Columna + QStringLiteral(" AS VARCHAR(8000))")) + operador +
           QuotedStr(Valor);
}

namespace {

bool esLetraDePalabra(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Double-quoted texts as single-quoted ones. Inside single-quoted literals,
// bracketed names and comments nothing changes (a double quote there is part
// of the value, the name or the note); a single quote inside a double-quoted
// text is doubled, and two double quotes inside it stand for one.
QString comillasSimples(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        const QChar c = sql[i];
        if (c != u'"') {
            const int fin = FinTramoSQL(sql, i);
            if (fin > i) {
                out += QStringView(sql).mid(i, fin - i);
                i = fin;
                continue;
            }
        } else {
            int j = i + 1;
            QString valor;
            bool cerrado = false;
            while (j < n) {
                if (sql[j] == u'"') {
                    if (j + 1 < n && sql[j + 1] == u'"') {
                        valor += u'"';
                        j += 2;
                        continue;
                    }
                    cerrado = true;
                    break;
                }
                valor += sql[j] == u'\'' ? QStringLiteral("''") : QString(sql[j]);
                ++j;
            }
            if (!cerrado) {
                // A lone double quote: as before, it becomes a single one.
                out += u'\'';
                ++i;
                continue;
            }
            out += u'\'' + valor + u'\'';
            i = j + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

using Pieza = std::pair<int, int>;

// A piece of a statement as the widening reads it, [inicio, fin) of the text.
struct Ficha {
    enum Tipo : unsigned char {
        Blanco,    // a run of white space (blanks, tabs, line breaks)
        Nota,      // a comment
        Literal,   // a text literal whole, its doubled quotes included
        Corchete,  // a [bracketed] name whole
        Palabra,   // letters, digits and "_"
        Operador,  // a run of "<", ">", "!", "=": "=", "<>", "<=", "==" ...
        Signo,     // any other character, alone
    };
    Tipo tipo;
    int inicio;
    int fin;
};

// The statement read once into its pieces. Literals, names and comments are
// found by the scanner every rewrite shares, so nothing inside them is ever
// read as the statement's own.
std::vector<Ficha> fichasSQL(const QString& r)
{
    static const QString comparadores = QStringLiteral("<>!=");
    std::vector<Ficha> out;
    const int n = int(r.size());
    for (int i = 0; i < n;) {
        const int tramo = FinTramoSQL(r, i);
        const QChar c = r[i];
        Ficha f{Ficha::Signo, i, i + 1};
        const auto extender = [&](Ficha::Tipo tipo, auto sigue) {
            f.tipo = tipo;
            while (f.fin < n && sigue(r[f.fin]))
                ++f.fin;
        };
        if (tramo > i)
            f = {c == u'[' ? Ficha::Corchete : c == u'\'' || c == u'"' ? Ficha::Literal : Ficha::Nota, i, tramo};
        else if (c.isSpace())
            extender(Ficha::Blanco, [](QChar x) { return x.isSpace(); });
        else if (esLetraDePalabra(c))
            extender(Ficha::Palabra, esLetraDePalabra);
        else if (comparadores.contains(c))
            extender(Ficha::Operador, [](QChar x) { return comparadores.contains(x); });
        out.push_back(f);
        i = f.fin;
    }
    return out;
}

// The pieces of a statement with what the widening asks of them.
class LecturaSQL {
public:
    explicit LecturaSQL(const QString& r) : r_(r), fs_(fichasSQL(r)) {}

    int size() const { return int(fs_.size()); }
    const Ficha& operator[](int k) const { return fs_[size_t(k)]; }
    QStringView texto(int k) const
    {
        const Ficha& f = fs_[size_t(k)];
        return QStringView(r_).mid(f.inicio, f.fin - f.inicio);
    }
    bool es(int k, Ficha::Tipo tipo) const { return k >= 0 && k < size() && fs_[size_t(k)].tipo == tipo; }
    bool es(int k, Ficha::Tipo tipo, QStringView t) const { return es(k, tipo) && texto(k) == t; }
    bool signo(int k, char16_t c) const { return es(k, Ficha::Signo) && r_[fs_[size_t(k)].inicio] == c; }
    // A word, in any case.
    bool palabra(int k, const char* p) const
    {
        return es(k, Ficha::Palabra) && texto(k).compare(QLatin1StringView(p), Qt::CaseInsensitive) == 0;
    }
    bool palabraEntre(int k, std::initializer_list<const char*> ps) const
    {
        return std::any_of(ps.begin(), ps.end(), [&](const char* p) { return palabra(k, p); });
    }
    // The piece before (after) k that is no white space or comment, or -1
    // (size()).
    int anterior(int k) const
    {
        do
            --k;
        while (k >= 0 && (es(k, Ficha::Blanco) || es(k, Ficha::Nota)));
        return k;
    }
    int siguiente(int k) const
    {
        do
            ++k;
        while (k < size() && (es(k, Ficha::Blanco) || es(k, Ficha::Nota)));
        return k;
    }

private:
    const QString& r_;
    std::vector<Ficha> fs_;
};

// A column as a statement names it: words or bracketed names joined by dots,
// a word not beginning with a digit; pieces [desde, hasta).
bool esNombreColumna(const LecturaSQL& t, int desde, int hasta)
{
    bool esperaParte = true;
    for (int k = desde; k < hasta; ++k) {
        if (esperaParte) {
            if (!t.es(k, Ficha::Corchete) && !(t.es(k, Ficha::Palabra) && !t.texto(k).front().isDigit()))
                return false;
            esperaParte = false;
        } else if (t.signo(k, u'.')) {
            esperaParte = true;
        } else {
            return false;
        }
    }
    return !esperaParte;
}

// Whether what stands before a comparison's operand (at piece k) lets the
// operand begin there: the operand is then the whole left side of the
// comparison and not the last term of a longer expression ("A + B",
// "'x' || B", "N COLLATE C").
bool abreOperando(const LecturaSQL& t, int k)
{
    const int previa = t.anterior(k);
    if (previa < 0 || t.signo(previa, u'(') || t.signo(previa, u','))
        return true;
    if (t.signo(previa - 1, u'.'))
        return false;  // a qualified name: no word of the statement's own
    return t.palabraEntre(previa, {"WHERE", "AND", "OR", "NOT", "ON", "HAVING", "WHEN", "THEN", "ELSE"});
}

// Whether the empty text at piece k is the whole right side of its
// comparison: what follows it ends the operand (the end, ")", ",", ";", a
// word such as AND, ORDER or THEN) instead of going on with it ("'' + C",
// "'' || C", "'' COLLATE X", "'' IS NULL").
bool cierraOperando(const LecturaSQL& t, int k)
{
    const int sigue = t.siguiente(k);
    if (sigue >= t.size() || t.signo(sigue, u')') || t.signo(sigue, u',') || t.signo(sigue, u';'))
        return true;
    return t.es(sigue, Ficha::Palabra) && !t.texto(sigue).front().isDigit() &&
           !t.palabraEntre(sigue, {"COLLATE", "IS", "ISNULL", "NOTNULL", "LIKE", "ILIKE", "GLOB", "REGEXP", "MATCH",
                                   "BETWEEN", "IN", "NOT", "ESCAPE", "AT", "SIMILAR"});
}

// A comparison with the empty text as the statement writes it: "=" or "<>"
// with white space on both sides, then ''.
struct ComparacionVacia {
    int operador;     // its piece
    int campo;        // the first piece of its field (operador - 1 when empty)
    bool distinto;    // "<>"
    bool antes;       // it stands before the statement's WHERE
    bool asignacion;  // it is an assignment of a SET list
};

// The open SET lists of an UPDATE, innermost last: the depth of brackets
// and CASEs they stand at, and whether their next assignment's operator is
// still to come (after SET or a ",").
struct ListaSet {
    int nivel;
    bool esperaOperador;
};

// Every comparison with the empty text among the statement's own words, in
// order; -1 in donde when the statement has no WHERE of its own.
std::vector<ComparacionVacia> comparacionesVacias(const LecturaSQL& t, int& donde)
{
    std::vector<ComparacionVacia> out;
    std::vector<ListaSet> sets;
    // What is open around the piece: "(" or a CASE, which its END closes (a
    // value of a SET list may be a CASE whose WHEN is no clause of the
    // UPDATE's own).
    std::vector<char> abiertos;
    donde = -1;
    for (int k = 0; k < t.size(); ++k) {
        if (donde < 0 && t.palabra(k, "WHERE"))
            donde = t[k].inicio;
        const int nivel = int(abiertos.size());
        const bool enLista = !sets.empty() && sets.back().nivel == nivel;
        const bool cierra = (t.signo(k, u')') && !abiertos.empty() && abiertos.back() == '(') ||
                            (t.palabra(k, "END") && !abiertos.empty() && abiertos.back() == 'C');
        if (t.signo(k, u'(') || t.palabra(k, "CASE")) {
            abiertos.push_back(t.signo(k, u'(') ? '(' : 'C');
        } else if (cierra) {
            abiertos.pop_back();
            while (!sets.empty() && sets.back().nivel > int(abiertos.size()))
                sets.pop_back();
        } else if (t.signo(k, u';')) {
            while (!sets.empty() && sets.back().nivel >= nivel)
                sets.pop_back();
        } else if (enLista && t.signo(k, u',')) {
            sets.back().esperaOperador = true;
        } else if (t.palabra(k, "SET")) {
            sets.push_back({nivel, true});
        } else if (enLista && t.palabraEntre(k, {"WHERE", "FROM", "WHEN", "OUTPUT", "RETURNING", "OPTION", "SELECT",
                                                 "INSERT", "UPDATE", "DELETE"})) {
            sets.pop_back();
        } else if (t.es(k, Ficha::Operador)) {
            const bool asignacion = enLista && sets.back().esperaOperador;
            if (asignacion)
                sets.back().esperaOperador = false;
            const bool igual = t.texto(k) == u"=";
            if ((igual || t.texto(k) == u"<>") && t.es(k - 1, Ficha::Blanco) && t.es(k + 1, Ficha::Blanco) &&
                t.es(k + 2, Ficha::Literal, u"''")) {
                // The field runs back to white space, a comment or a bracket.
                int campo = k - 1;
                while (campo > 0 && !t.es(campo - 1, Ficha::Blanco) && !t.es(campo - 1, Ficha::Nota) &&
                       !t.signo(campo - 1, u'(') && !t.signo(campo - 1, u')'))
                    --campo;
                out.push_back({k, campo, !igual, donde < 0 || t[k - 1].inicio <= donde, asignacion});
            }
        }
    }
    return out;
}

}  // namespace

QString NormalizarVaciosSQL(const QString& SQL)
{
    const QString r = comillasSimples(SQL);
    const LecturaSQL t(r);
    int donde = -1;
    const std::vector<ComparacionVacia> comparaciones = comparacionesVacias(t, donde);
    // Without a WHERE of its own the statement is only given its single
    // quotes: the word in a value, a comment or a longer name would widen the
    // comparisons of a SET list into conditions.
    if (donde < 0)
        return r;
    // Each kind is rewritten in order until one of its comparisons stands
    // before the WHERE or assigns a SET list's value; a field that is empty
    // (a bracket or a comment before the white space) or holds a literal
    // stops the whole rewrite; a comparison whose sides are not a whole
    // column and the empty text alone stays as written: cut there, the
    // widening would change what the statement compares.
    bool terminada[2] = {false, false};
    std::vector<const ComparacionVacia*> ensanchadas;
    for (const ComparacionVacia& c : comparaciones) {
        if (terminada[c.distinto])
            continue;
        if (c.antes || c.asignacion) {
            terminada[c.distinto] = true;
            continue;
        }
        const int finCampo = c.operador - 1;
        if (c.campo == finCampo)
            return r;
        for (int k = c.campo; k < finCampo; ++k)
            if (t.es(k, Ficha::Literal))
                return r;
        if (esNombreColumna(t, c.campo, finCampo) && abreOperando(t, c.campo) && cierraOperando(t, c.operador + 2))
            ensanchadas.push_back(&c);
    }
    if (ensanchadas.empty())
        return r;
    QString w;
    w.reserve(r.size() + int(ensanchadas.size()) * 24);
    int copiado = 0;
    for (const ComparacionVacia* c : ensanchadas) {
        const int desde = t[c->campo].inicio;
        const QStringView campo = QStringView(r).mid(desde, t[c->operador - 2].fin - desde);
        w += QStringView(r).mid(copiado, desde - copiado);
        w += u'(';
        w += campo;
        w += c->distinto ? QStringLiteral(" <> '' AND ") : QStringLiteral(" = '' OR ");
        w += campo;
        w += c->distinto ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)");
        copiado = t[c->operador + 2].fin;
    }
    w += QStringView(r).mid(copiado);
    return w;
}

int FinTramoSQL(const QString& SQL, int i) { return int(db::SqlSpanEnd(SQL, i)); }

QString OcultarTramosSQL(const QString& SQL)
{
    QString out = SQL;
    const int n = int(SQL.size());
    for (int i = 0; i < n;) {
        const int fin = FinTramoSQL(SQL, i);
        if (fin == i) {
            ++i;
            continue;
        }
        for (int k = i; k < fin; ++k)
            if (out[k] != u'\r' && out[k] != u'\n')
                out[k] = u' ';
        i = fin;
    }
    return out;
}

int PosicionPalabraSQL(const QString& SQL, const QString& Palabra, Qt::CaseSensitivity Caso, int Desde)
{
    if (Palabra.isEmpty())
        return -1;
    const QString propias = OcultarTramosSQL(SQL);
    const int n = int(propias.size());
    const int m = int(Palabra.size());
    const bool bordeInicio = esLetraDePalabra(Palabra.front());
    const bool bordeFin = esLetraDePalabra(Palabra.back());
    for (int at = int(propias.indexOf(Palabra, std::max(0, Desde), Caso)); at >= 0;
         at = int(propias.indexOf(Palabra, at + 1, Caso))) {
        if (bordeInicio && at > 0 && esLetraDePalabra(propias[at - 1]))
            continue;
        if (bordeFin && at + m < n && esLetraDePalabra(propias[at + m]))
            continue;
        return at;
    }
    return -1;
}

QString ReemplazarEnSentenciaSQL(const QString& SQL, const QString& Antes, const QString& Despues)
{
    if (Antes.isEmpty())
        return SQL;
    const int n = int(SQL.size());
    const int m = int(Antes.size());
    // The literal, name or comment each character lies in, as [inicio, fin).
    std::vector<Pieza> tramo(size_t(n), {-1, -1});
    for (int i = 0; i < n;) {
        const int fin = FinTramoSQL(SQL, i);
        if (fin == i) {
            ++i;
            continue;
        }
        for (int k = i; k < fin; ++k)
            tramo[size_t(k)] = {i, fin};
        i = fin;
    }
    const bool bordeInicio = esLetraDePalabra(Antes.front());
    const bool bordeFin = esLetraDePalabra(Antes.back());
    const bool igual = Antes.front() == u'=';
    const auto cabe = [&](int at) {
        if (bordeInicio && at > 0 && esLetraDePalabra(SQL[at - 1]))
            return false;
        if (bordeFin && at + m < n && esLetraDePalabra(SQL[at + m]))
            return false;
        if (igual && at > 0 && QStringLiteral("<>!=").contains(SQL[at - 1]))
            return false;
        for (int k = at; k < at + m; ++k) {
            const auto [inicio, fin] = tramo[size_t(k)];
            if (inicio >= 0 && (inicio < at || fin > at + m))
                return false;
        }
        return true;
    };
    QString out;
    int copiado = 0;
    for (int at = int(SQL.indexOf(Antes)); at >= 0;) {
        if (!cabe(at)) {
            at = int(SQL.indexOf(Antes, at + 1));
            continue;
        }
        out += QStringView(SQL).mid(copiado, at - copiado);
        out += Despues;
        copiado = at + m;
        at = int(SQL.indexOf(Antes, copiado));
    }
    if (copiado == 0)
        return SQL;
    out += QStringView(SQL).mid(copiado);
    return out;
}

QString PrimeraPalabraSQL(const QString& SQL)
{
    qsizetype i = 0;
    while (i < SQL.size() && SQL[i].isSpace())
        ++i;
    qsizetype fin = i;
    while (fin < SQL.size() && !SQL[fin].isSpace())
        ++fin;
    return SQL.mid(i, fin - i);
}

QString TablaDeSentenciaSQL(const QString& SQL)
{
    // Values and comments are blanked out first: a FROM or a "|" inside one
    // is not the statement's. A bracketed name stays, it may be the table.
    QString s = SQL;
    for (int i = 0; i < int(SQL.size());) {
        const int fin = FinTramoSQL(SQL, i);
        if (fin == i) {
            ++i;
            continue;
        }
        if (SQL[i] != u'[')
            for (int k = i; k < fin; ++k)
                s[k] = u' ';
        i = fin;
    }
    // Any white space separates the words, as a blank does.
    s.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
    for (QChar& c : s)
        if (c.isSpace())
            c = u' ';
    s = Trim(s);
    s.replace(QLatin1String("  "), QLatin1String(" "));
    s.replace(QLatin1String(" FROM "), QLatin1String("|"));
    s = Trim(s);
    const int bar = int(s.indexOf(QLatin1Char('|')));
    if (bar < 0)
        return QString();
    const QString resto = s.mid(bar + 1).section(QLatin1Char('|'), 0, 0);
    return Trim(resto.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty)).toUpper();
}

bool EsTablaBDGeneral(const QString& Tabla)
{
    if (Tabla.startsWith(AjustesSQL().AliasBaseDatosGeneral))
        return true;
    const QString nombre = Tabla.contains(QLatin1Char('.')) ? Tabla.section(QLatin1Char('.'), 1) : Tabla;
    static const QStringList generales = {"EMPRESA",  "USUARIO",  "CONFAPLI", "CAMPOUSR", "INCAPLIC", "NOMBTTEM",
                                          "IDIOMA",   "TXIDIOMA", "MENSAJE",  "UDADCALC", "VPART",    "MSESSION"};
    return generales.contains(nombre);
}

bool EsTablaTemporal(const QString& Tabla)
{
    const QString nombre = Tabla.contains(QLatin1Char('.')) ? Tabla.section(QLatin1Char('.'), 1) : Tabla;
    return nombre.left(4).toUpper() == QLatin1String("TEMP") && nombre.size() > 8;
}

int AnchoVisualCampo(const TField* Campo)
{
    if (!Campo)
        return 0;
    switch (Campo->DataType()) {
    case ftFloat:
    case ftBCD:
    case ftInteger:
        return 13;
    case ftSmallint:
        return 5;
    case ftDate:
        return 10;
    case ftTime:
        return 8;
    case ftDateTime:
    case ftMemo:
        return 10;
    // Otherwise the size of the field's value in the record, as the class
    // library counts it.
    case ftString:
    case ftFixedChar:
        return Campo->Size() + 1;
    case ftWideString:
        return (Campo->Size() + 1) * 2;
    case ftBoolean:
    case ftWord:
        return 2;
    case ftAutoInc:
        return 4;
    case ftCurrency:
    case ftLargeint:
        return 8;
    case ftBytes:
        return Campo->Size();
    case ftVarBytes:
        return Campo->Size() + 2;
    case ftGuid:
        return 39;
    case ftVariant:
        return 16;
    default:
        return 0;
    }
}

QString NombreTipoCampo(TFieldType Tipo)
{
    if (Tipo == ftBCD)
        return QStringLiteral("ftFloat");
    if (Tipo >= ftString && Tipo <= ftTypedBinary)
        return FieldTypeName(Tipo);
    return QStringLiteral("ftUnknown");
}

TFieldType TipoCampoDeNombre(const QString& Nombre)
{
    if (Nombre == QLatin1String("ftAnsiString") || Nombre == QLatin1String("ftString"))
        return ftString;
    if (Nombre == QLatin1String("ftWideString"))
        return ftWideString;
    if (Nombre == QLatin1String("ftSmallint") || Nombre == QLatin1String("ftSmallInt"))
        return ftSmallint;
    static const TFieldType tipos[] = {ftInteger, ftFloat,   ftDateTime, ftMemo,   ftDate,     ftTime,
                                       ftWord,    ftBoolean, ftCurrency, ftBCD,    ftBytes,    ftVarBytes,
                                       ftAutoInc, ftBlob,    ftGraphic,  ftFmtMemo, ftParadoxOle, ftDBaseOle,
                                       ftTypedBinary};
    for (TFieldType t : tipos)
        if (Nombre == FieldTypeName(t))
            return t;
    return ftUnknown;
}
