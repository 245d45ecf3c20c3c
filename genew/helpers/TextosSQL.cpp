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
#include <deque>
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

// White space or a comment: what stands between two words of a statement.
bool esBlanco(const QString& w, Pieza p)
{
    return p.second - p.first > 1 ? w[p.first] == u'-' || w[p.first] == u'/' : w[p.first].isSpace();
}

bool esCaracter(const QString& w, Pieza p, QChar c) { return p.second - p.first == 1 && w[p.first] == c; }

bool esLetra(const QString& w, Pieza p) { return p.second - p.first == 1 && esLetraDePalabra(w[p.first]); }

// The pieces of the statement up to `hasta`, as [inicio, fin): a literal,
// bracketed name or comment whole, any other character alone.
std::vector<Pieza> piezas(const QString& w, int hasta)
{
    std::vector<Pieza> r;
    for (int i = 0; i < hasta;) {
        const int fin = std::min(std::max(FinTramoSQL(w, i), i + 1), hasta);
        r.emplace_back(i, fin);
        i = fin;
    }
    return r;
}

// A column as a statement names it: words or bracketed names joined by
// dots, a word not beginning with a digit.
bool esNombreColumna(const QString& w, const std::vector<Pieza>& ps, size_t desde, size_t hasta)
{
    bool esperaParte = true;
    for (size_t k = desde; k < hasta; ++k) {
        const auto [i, fin] = ps[k];
        if (esperaParte) {
            if (w[i] == u'[' && fin - i >= 2 && w[fin - 1] == u']') {
                esperaParte = false;
                continue;
            }
            if (!esLetra(w, ps[k]) || w[i].isDigit())
                return false;
            while (k + 1 < hasta && esLetra(w, ps[k + 1]))
                ++k;
            esperaParte = false;
        } else if (esCaracter(w, ps[k], u'.')) {
            esperaParte = true;
        } else {
            return false;
        }
    }
    return !esperaParte;
}

// Whether what stands before a comparison's operand lets the operand begin
// there: the operand is then the whole left side of the comparison and not
// the last term of a longer expression ("A + B", "'x' || B", "N COLLATE C").
bool abreOperando(const QString& w, const std::vector<Pieza>& ps, size_t antes)
{
    while (antes > 0 && esBlanco(w, ps[antes - 1]))
        --antes;
    if (antes == 0)
        return true;
    const Pieza previa = ps[antes - 1];
    if (esCaracter(w, previa, u'(') || esCaracter(w, previa, u','))
        return true;
    if (!esLetra(w, previa))
        return false;
    size_t k = antes - 1;
    while (k > 0 && esLetra(w, ps[k - 1]))
        --k;
    if (k > 0 && esCaracter(w, ps[k - 1], u'.'))
        return false;  // a qualified name: no word of the statement's own
    static const QStringList palabras = {"WHERE", "AND", "OR", "NOT", "ON", "HAVING", "WHEN", "THEN", "ELSE"};
    const QString palabra = w.mid(ps[k].first, previa.second - ps[k].first).toUpper();
    return palabras.contains(palabra);
}

// Rewrites the first marker of one kind when it stands after the WHERE (at
// 1-based position p); Escritos holds, in order, the comparisons the markers
// of that kind stand for, as they were written. Returns 1 when it rewrote or
// left the comparison as it was written, 0 when that kind is over, -1 when
// the whole rewrite must stop: an empty field, or one that holds a quote (it
// would begin inside a text literal, and repeating it would unbalance the
// quotes). The field runs back to white space, a bracket or a comment; when
// it is not a column's name, or only the last term of the compared
// expression, the comparison stays as written: cut there, the widening would
// change what the statement compares.
int reescribir(QString& w, const QString& marca, std::deque<QString>& Escritos, const QString& plantilla, int p,
               bool& terminado)
{
    if (terminado)
        return 0;
    const int at = int(w.indexOf(marca));
    if (at < 0)
        return 0;
    if (at + 1 <= p) {
        terminado = true;
        return 0;
    }
    const std::vector<Pieza> ps = piezas(w, at);
    size_t ini = ps.size();
    while (ini > 0 && !esBlanco(w, ps[ini - 1]) && !esCaracter(w, ps[ini - 1], u'(') &&
           !esCaracter(w, ps[ini - 1], u')'))
        --ini;
    const int desde = ini < ps.size() ? ps[ini].first : at;
    const QString campo = w.mid(desde, at - desde);
    if (campo.isEmpty() || campo.contains(QLatin1Char('\'')))
        return -1;
    const QString escrito = Escritos.front();
    Escritos.pop_front();
    if (!esNombreColumna(w, ps, ini, ps.size()) || !abreOperando(w, ps, ini)) {
        w.replace(at, int(marca.size()), escrito);
        return 1;
    }
    w.replace(desde, at - desde + int(marca.size()), plantilla.arg(campo));
    return 1;
}

// A character the statement does not hold, for the markers of the rewrite.
QChar caracterLibre(const QString& sql)
{
    for (char16_t c = 0xE000; c < 0xF8FF; ++c)
        if (!sql.contains(QChar(c)))
            return QChar(c);
    return QChar();
}

// The statement with every empty-text comparison that stands among its own
// words ("= ''", "<> ''", with any white space or none around the operator)
// turned into its marker, the white space before the operator included; a
// value or a comment that happens to hold one is left alone, and so is the
// end of a longer operator ("<= ''", "!= ''"). The comparisons marked go to
// Iguales and Distintos as they were written, in order.
QString marcarVacios(const QString& r, const QString& igual, const QString& distinto, std::deque<QString>& Iguales,
                     std::deque<QString>& Distintos)
{
    QString w;
    w.reserve(r.size());
    const int n = int(r.size());
    auto vacioEn = [&](int q) {  // an empty literal opens at q
        return q + 1 < n && r[q] == u'\'' && r[q + 1] == u'\'' && (q + 2 >= n || r[q + 2] != u'\'');
    };
    auto saltarBlancos = [&](int q) {
        while (q < n && r[q].isSpace())
            ++q;
        return q;
    };
    for (int i = 0; i < n;) {
        // A whole literal (its doubled quotes included), name or comment goes
        // across unchanged.
        const int fin = FinTramoSQL(r, i);
        if (fin > i) {
            w += QStringView(r).mid(i, fin - i);
            i = fin;
            continue;
        }
        // The operator, after the white space that opens here; an operator
        // right after another operator character is the end of a longer one.
        const int op = saltarBlancos(i);
        const bool suelto = op > i || i == 0 || !QStringLiteral("<>!=").contains(r[i - 1]);
        if (suelto && op < n) {
            const bool esIgual = r[op] == u'=';
            const bool esDistinto = op + 1 < n && r[op] == u'<' && r[op + 1] == u'>';
            const int valor = esIgual ? saltarBlancos(op + 1) : esDistinto ? saltarBlancos(op + 2) : -1;
            if (valor >= 0 && vacioEn(valor)) {
                (esIgual ? Iguales : Distintos).push_back(r.mid(i, valor + 2 - i));
                w += esIgual ? igual : distinto;
                i = valor + 2;
                continue;
            }
        }
        w += r[i];
        ++i;
    }
    return w;
}

}  // namespace

QString NormalizarVaciosSQL(const QString& SQL)
{
    const QString r = comillasSimples(SQL);
    // The statement's own WHERE: the word in a value, a comment or a longer
    // name would widen the comparisons of a SET list into conditions.
    const int donde = PosicionPalabraSQL(r, QStringLiteral("WHERE"), Qt::CaseInsensitive);
    if (donde < 0)
        return r;
    // Markers made of a character the statement does not hold, so that no
    // value can look like one.
    const QChar libre = caracterLibre(r);
    if (libre.isNull())
        return r;
    const QString marca = QString(2, libre);
    const QString igual = QStringLiteral(" = ") + marca;
    const QString distinto = QStringLiteral(" <> ") + marca;
    std::deque<QString> iguales, distintos;
    QString w = marcarVacios(r, igual, distinto, iguales, distintos);
    if (iguales.empty() && distintos.empty())
        return r;
    const int p = donde + 1;
    bool finIgual = false, finDistinto = false;
    for (;;) {
        const int a = reescribir(w, igual, iguales, QStringLiteral("(%1 = '' OR %1 IS NULL)"), p, finIgual);
        if (a < 0)
            return r;
        const int b = reescribir(w, distinto, distintos, QStringLiteral("(%1 <> '' AND %1 IS NOT NULL)"), p, finDistinto);
        if (b < 0)
            return r;
        if (a == 0 && b == 0)
            break;
    }
    // The comparisons left are restored as they were written.
    for (auto [marcaResto, escritos] : {std::pair{&igual, &iguales}, std::pair{&distinto, &distintos}})
        for (; !escritos->empty(); escritos->pop_front())
            w.replace(int(w.indexOf(*marcaResto)), int(marcaResto->size()), escritos->front());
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
