/*
 * Holds the definition of a custom report as lists of text items and turns it into stored
 * instructions, an SQL statement and a transfer file. Editing methods change the lists together,
 * because a column may also be named in the order, group and sum lists. For the statement,
 * TextoGenerador writes the lists as key lines and GenerarSentenciaSQL parses them again.
 * ValidarInforme then replaces the variables by neutral values and runs the result. Items are
 * matched by their text, so the exact forms "T.A AS 'x'", "_Expresion AS 'x'" and the " DESC"
 * ending are shared conventions.
 */
#include "genew/informes/DefinicionInforme.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/records/Visores.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"

#include <QStringDecoder>
#include <cmath>

namespace {

// Stands for a comma inside an item, so that the comma can separate the items of a stored list.
const QString kComa = QStringLiteral("[coma]");
const QString kNoRestrictivo = QStringLiteral(" (No Restrictivo)");
// Separates restrictions in the generator text, and stands for a line break in the transfer file.
// A value holding this character itself would be cut or broken there.
const QString kPunto = QStringLiteral("·");

// Items of a list value: split at the separator, empty pieces are no items.
QStringList items(const QString& Valor, const QString& Separador)
{
    QStringList out;
    for (const QString& p : Valor.split(Separador))
        if (!p.isEmpty())
            out << p;
    return out;
}

// Each item is followed by the separator, the last one too, as in "A,B,"; items() drops the empty
// piece this leaves when the text is read.
QString lista(const QStringList& Items, bool Escapar, const QString& Separador = QStringLiteral(","))
{
    QString out;
    for (QString i : Items) {
        if (Escapar)
            i.replace(QLatin1Char(','), kComa);
        out += i + Separador;
    }
    return out;
}

// The list is split before "[coma]" turns back into a comma. "ROUND(T.A[coma]2)," is thus read as
// the one item "ROUND(T.A,2)"; the reverse order would cut it in two.
QStringList leerLista(const QString& Instrucciones, const QString& Clave, bool Escapada)
{
    QStringList out = items(GetValorTexto(Clave, Instrucciones), QStringLiteral(","));
    if (Escapada)
        for (QString& i : out)
            i.replace(kComa, QStringLiteral(","));
    return out;
}

QString antesDeBlanco(const QString& t) { return t.section(QLatin1Char(' '), 0, 0); }

QString antesDeAs(const QString& t)
{
    const int p = t.indexOf(QLatin1String(" AS "));
    return p < 0 ? t : t.left(p);
}

// The table part of a column reference.
QString tablaDe(const QString& t) { return t.trimmed().section(QLatin1Char('.'), 0, 0); }

}  // namespace

// ------------------------------------------------------------ option text

QString TDefinicionInforme::GenerarInstrucciones() const
{
    // The lists written with escaping here must be the ones LeerInstrucciones reads as escaped:
    // Columnas and Restricciones, whose expressions and value lists may hold commas.
    const QStringList lineas = {
        QStringLiteral("ListaTablas=") + lista(Tablas, false),
        QStringLiteral("ListaColumnas=") + lista(Columnas, true),
        QStringLiteral("ListaRestricciones=") + lista(Restricciones, true),
        QStringLiteral("ListaOrdenacion=") + lista(Ordenacion, false),
        QStringLiteral("ListaVinculos=") + lista(Vinculos, false),
        QStringLiteral("ListaGrupos=") + lista(Grupos, false),
        QStringLiteral("ListaSumatorios=") + lista(Sumatorios, false),
        QStringLiteral("FormatoColumnas=") + FormatoColumnas,
        QStringLiteral("Opciones=") + Opciones,
        QStringLiteral("UsuariosAutorizados=") + UsuariosAutorizados,
        QStringLiteral("AplicacionesContenedoras=") + AplicacionesContenedoras,
    };
    return lineas.join(CRLF);
}

TDefinicionInforme TDefinicionInforme::LeerInstrucciones(const QString& I)
{
    TDefinicionInforme d;
    d.Tablas = leerLista(I, QStringLiteral("ListaTablas"), false);
    d.Columnas = leerLista(I, QStringLiteral("ListaColumnas"), true);
    d.Restricciones = leerLista(I, QStringLiteral("ListaRestricciones"), true);
    d.Ordenacion = leerLista(I, QStringLiteral("ListaOrdenacion"), false);
    d.Vinculos = leerLista(I, QStringLiteral("ListaVinculos"), false);
    d.Grupos = leerLista(I, QStringLiteral("ListaGrupos"), false);
    d.Sumatorios = leerLista(I, QStringLiteral("ListaSumatorios"), false);
    d.FormatoColumnas = GetValorTexto(QStringLiteral("FormatoColumnas"), I);
    d.Opciones = GetValorTexto(QStringLiteral("Opciones"), I);
    d.UsuariosAutorizados = GetValorTexto(QStringLiteral("UsuariosAutorizados"), I);
    d.AplicacionesContenedoras = GetValorTexto(QStringLiteral("AplicacionesContenedoras"), I);
    return d;
}

// Columns go out unescaped because GenerarSentenciaSQL splits and rejoins them at commas:
// "ROUND(T.A,2)" becomes two pieces and then "ROUND(T.A, 2)". Restrictions are rejoined with AND,
// so a comma in "IN ('1','2')" must not split them, hence the other separator.
QString TDefinicionInforme::TextoGenerador() const
{
    return QStringLiteral("Tablas=") + lista(Tablas, false) + CRLF + QStringLiteral("Campos=") + lista(Columnas, false)
           + CRLF + QStringLiteral("Restricciones=") + lista(Restricciones, false, kPunto) + CRLF
           + QStringLiteral("Ordenacion=") + lista(Ordenacion, false) + CRLF + QStringLiteral("Vinculos=")
           + lista(Vinculos, false) + CRLF;
}

QString TDefinicionInforme::SentenciaSQL() const { return GenerarSentenciaSQL(TextoGenerador()); }

// Only the first word of each item counts, so a direction does not matter, and the order may go on
// after the groups. Groups [T.A] agree with the order [T.A DESC, T.B].
bool TDefinicionInforme::OrdenCoincideConGrupos() const
{
    if (Ordenacion.size() < Grupos.size())
        return false;
    for (int i = 0; i < Grupos.size(); ++i)
        if (antesDeBlanco(Ordenacion[i]) != antesDeBlanco(Grupos[i]))
            return false;
    return true;
}

void TDefinicionInforme::CorregirOrdenacion()
{
    // Putting the groups first makes the order begin with them, and the earlier of two equal items
    // is kept. Groups [T.A] and order [T.B, T.A] give [T.A, T.B, T.A] and then [T.A, T.B].
    QStringList orden = Grupos + Ordenacion;
    for (int i = 0; i < orden.size(); ++i) {
        const QString clave = antesDeAs(orden[i]);
        for (int j = orden.size() - 1; j > i; --j)
            if (antesDeAs(orden[j]) == clave) {
                orden.removeAt(j);
                break;
            }
    }
    Ordenacion = orden;
}

void TDefinicionInforme::EliminarTabla(const QString& Tabla)
{
    Tablas.removeAll(Tabla);
    // The dot belongs to the prefix so that removing table ART leaves the items of ARTFAM alone.
    const QString prefijo = Tabla + QLatin1Char('.');
    // Finds the table on the right side of a comparison, as in "A.Codigo = B.Codigo". The leading
    // blank keeps a longer table name that ends in the same letters from matching.
    const QString derecha = QLatin1Char(' ') + prefijo;
    auto quitar = [&](QStringList& l, bool ambosLados) {
        l.removeIf([&](const QString& i) { return i.startsWith(prefijo) || (ambosLados && i.contains(derecha)); });
    };
    quitar(Columnas, false);
    quitar(Ordenacion, false);
    quitar(Grupos, false);
    quitar(Sumatorios, false);
    quitar(Restricciones, true);
    quitar(Vinculos, true);
}

void TDefinicionInforme::EliminarColumna(int Indice)
{
    if (Indice < 0 || Indice >= Columnas.size())
        return;
    // The key is read before the column is removed. "T.A AS 'x'" gives "T.A", which also takes
    // "T.A DESC" out of the order.
    const QString clave = antesDeBlanco(Columnas[Indice]);
    for (QStringList* l : {&Ordenacion, &Grupos, &Sumatorios})
        l->removeIf([&](const QString& i) { return antesDeBlanco(i) == clave; });
    Columnas.removeAt(Indice);
}

// Gives the column its new title and then rewrites the items of the other lists that referred to
// it, keeping their direction.
void TDefinicionInforme::TitularColumna(int Indice, const QString& Titulo)
{
    if (Indice < 0 || Indice >= Columnas.size())
        return;
    const QString item = Columnas[Indice];
    QString nuevo;
    // A parenthesis marks an expression. Its title follows the last " AS ", since the expression
    // may hold one of its own, as in a CAST.
    if (item.contains(QLatin1Char('('))) {
        const int p = item.lastIndexOf(QLatin1String(" AS "));
        nuevo = (p < 0 ? item : item.left(p)) + QStringLiteral(" AS ") + Entrecomillar(Titulo);
    } else {
        const QString columna = antesDeAs(item);
        const QString campo = columna.section(QLatin1Char('.'), 1);
        // An empty title, the default one or the bare field name needs no AS part, so the plain
        // column is stored.
        nuevo = Titulo.isEmpty() || Titulo == TituloPorDefecto(columna) || Titulo == campo ? columna
                                                                                           : ColumnaTitulada(columna, Titulo);
    }
    const QString viejo = antesDeAs(item);
    Columnas[Indice] = nuevo;
    // An expression is listed elsewhere by its title: those items follow
    // the new title too.
    const bool expresion = item.contains(QLatin1Char('('));
    const QString viejoItem = ItemDeColumna(item);
    for (QStringList* l : {&Ordenacion, &Grupos, &Sumatorios})
        for (QString& i : *l) {
            // The direction is cut off for the comparison and put back afterwards. When the
            // expression "(T.A+T.B) AS 'Old'" is retitled New, the order item "_Expresion AS 'Old'
            // DESC" becomes "_Expresion AS 'New' DESC".
            const bool desc = l == &Ordenacion && i.endsWith(QLatin1String(" DESC"));
            const QString sinDesc = desc ? i.chopped(5) : i;
            if (expresion ? sinDesc == viejoItem : antesDeAs(sinDesc) == viejo)
                i = ItemDeColumna(nuevo) + (desc ? QStringLiteral(" DESC") : QString());
        }
}

void TDefinicionInforme::AlternarDescendente(int Indice)
{
    if (Indice < 0 || Indice >= Ordenacion.size())
        return;
    QString& i = Ordenacion[Indice];
    const int p = i.indexOf(QLatin1String(" DESC"));
    if (p >= 0)
        i.remove(p, 5);
    else
        i += QStringLiteral(" DESC");
}

bool TDefinicionInforme::EsGrupo(const QString& Columna) const
{
    // A plain column is grouped under its own text, an expression under the shorter form
    // ItemDeColumna gives it, so both are looked up.
    return Grupos.contains(Columna) || Grupos.contains(ItemDeColumna(Columna));
}

QString TituloPorDefecto(const QString& Columna)
{
    return AbreviarTexto(antesDeAs(Columna).section(QLatin1Char('.'), 1), 1);
}

QString TituloDeColumna(const QString& Columna)
{
    const int p = Columna.indexOf(QLatin1String(" AS "));
    if (p >= 0) {
        QString t = Columna.mid(p + 4).trimmed();
        // A lone quote both starts and ends with a quote, so the length is tested before two
        // characters are taken off. "T.A AS 'L''Or'" gives L'Or.
        if (t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')) && t.size() >= 2)
            t = t.mid(1, t.size() - 2);
        return t.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return TituloPorDefecto(Columna);
}

// Scales the visible widths to fill the given millimetres. A width of -1 marks a column that takes
// no part and keeps its -1. Widths 99 and 99 with 100 mm at 4 pixels per millimetre aim at 400:
// total is 200, each becomes 198, and the last one then takes the missing 3 and ends at 201.
QList<int> AjustarColumnas(QList<int> Anchos, int AnchuraMm, int PixelesPorMilimetro)
{
    int total = 0;
    for (const int a : Anchos)
        if (a != -1)
            total += a + 1;
    // With no visible column, or a single one of width 0, there is nothing to scale and total - 1
    // could be zero as a divisor.
    if (total < 2)
        return Anchos;
    const double objetivo = double(AnchuraMm) * PixelesPorMilimetro;
    for (int& a : Anchos)
        if (a != -1)
            a = int(objetivo * a / (total - 1));
    if (!Anchos.isEmpty() && Anchos.last() != -1) {
        int suma = 0;
        for (const int a : Anchos)
            if (a != -1)
                suma += a + 1;
        // Truncation leaves the sum short of the goal, so the last column takes up the difference,
        // provided it is visible.
        const int diferencia = int(objetivo) - (suma - 1);
        if (diferencia != 0)
            Anchos.last() += diferencia;
    }
    return Anchos;
}

TOpcionesInforme TOpcionesInforme::Leer(const QString& Opciones)
{
    TOpcionesInforme o;
    o.Ficha = Opciones.contains(QLatin1String("FormatoFicha"));
    o.Apaisada = Opciones.contains(QLatin1String("OrientacionApaisada"));
    o.SepararPorPaginas = Opciones.contains(QLatin1String("SepararPorPaginas"));
    if (o.Ficha) {
        // The two numbers stand in the parentheses after the format name: "FormatoFicha(2,5),"
        // gives 2 columns and 5 lines. One that does not parse falls back to 1 or 3 on its own.
        const QString numeros = ExtraerParentesis(Opciones).section(QLatin1String("\r\n"), 0, 0);
        bool ok = false;
        const int c = ExtraerToken(0, numeros, QStringLiteral(",")).trimmed().toInt(&ok);
        o.ColumnasFicha = ok ? c : 1;
        const int l = ExtraerToken(1, numeros, QStringLiteral(",")).trimmed().toInt(&ok);
        o.LineasMemoFicha = ok ? l : 3;
    }
    return o;
}

QString TOpcionesInforme::Texto() const
{
    // The words must stay those that Leer searches for. The two numbers are written for the card
    // format alone, so a columnar report does not keep them.
    QString t = Ficha ? QStringLiteral("FormatoFicha(%1,%2),").arg(ColumnasFicha).arg(LineasMemoFicha)
                      : QStringLiteral("FormatoColumnar,");
    if (Apaisada)
        t += QStringLiteral("OrientacionApaisada,");
    if (SepararPorPaginas)
        t += QStringLiteral("SepararPorPaginas,");
    return t;
}

// ------------------------------------------------------------- statement

QString GenerarSentenciaSQL(const QString& Definicion)
{
    // Builds the statement clause by clause from the key lines of TextoGenerador and leaves out a
    // clause whose list is empty.
    const QString coma = QStringLiteral(",");
    QString s = QStringLiteral("SELECT ") + items(GetValorTexto(QStringLiteral("Campos"), Definicion), coma).join(QStringLiteral(", "))
                + CRLF;
    const QStringList tablas = items(GetValorTexto(QStringLiteral("Tablas"), Definicion), coma);
    const QStringList vinculos = items(GetValorTexto(QStringLiteral("Vinculos"), Definicion), coma);
    if (!vinculos.isEmpty()) {
        // With links, the first table alone goes after FROM and the others come in through their
        // joins.
        const QString primera = tablas.value(0);
        s += QStringLiteral("FROM ") + primera + CRLF;
        // A character that occurs in no link divides each join into its head and its condition, so
        // that heads can be compared. It turns into a blank when the joins are written out.
        const QString sep = CaracterNoUsado(vinculos.join(QString()));
        QStringList uniones;
        for (QString v : vinculos) {
            QString union_ = QStringLiteral("JOIN");
            // The marker in a link asks for an outer join. It is taken out, since it is not SQL.
            const int p = v.indexOf(kNoRestrictivo);
            if (p >= 0) {
                v.remove(p, kNoRestrictivo.size());
                union_ = QStringLiteral("LEFT JOIN");
            }
            // The joined table is the one on the left of "=", unless that is the FROM table. With
            // A as first table, "A.x = B.x" joins B.
            QString tabla = tablaDe(v.section(QLatin1Char('='), 0, 0));
            if (tabla == primera)
                tabla = tablaDe(v.section(QLatin1Char('='), 1));
            uniones << union_ + QLatin1Char(' ') + tabla + QStringLiteral(" ON ") + sep + v;
        }
        // Links with the same head become one join, because naming a table twice would be an
        // error: "A.x = B.x" and "A.y = B.y" give one JOIN B with both conditions under AND. Going
        // backwards keeps the indexes still to be visited valid after a removal.
        for (int i = 0; i < uniones.size(); ++i) {
            const QString cabeza = uniones[i].section(sep, 0, 0);
            for (int j = uniones.size() - 1; j > i; --j)
                if (uniones[j].section(sep, 0, 0) == cabeza) {
                    uniones[i] += QStringLiteral(" AND ") + uniones[j].section(sep, 1);
                    uniones.removeAt(j);
                }
        }
        for (QString u : uniones)
            s += u.replace(sep, QStringLiteral(" ")) + CRLF;
    } else if (!tablas.isEmpty()) {
        s += QStringLiteral("FROM ") + tablas.join(QStringLiteral(", ")) + CRLF;
    }
    const QStringList restricciones = items(GetValorTexto(QStringLiteral("Restricciones"), Definicion), kPunto);
    if (!restricciones.isEmpty())
        s += QStringLiteral("WHERE ") + restricciones.join(QStringLiteral(" AND ")) + CRLF;
    const QStringList orden = items(GetValorTexto(QStringLiteral("Ordenacion"), Definicion), coma);
    if (!orden.isEmpty()) {
        QStringList partes;
        for (const QString& o : orden) {
            // An expression is ordered by its title, direction included: "_Expresion AS 'Total'
            // DESC" gives "'Total' DESC". Other items keep the column reference and the direction.
            if (o.contains(QLatin1String("_Expresion")))
                partes << o.section(QStringLiteral(" AS "), 1);
            else
                partes << antesDeBlanco(o) + (o.contains(QLatin1String(" DESC")) ? QStringLiteral(" DESC") : QString());
        }
        s += QStringLiteral("ORDER BY ") + partes.join(QStringLiteral(", ")) + CRLF;
    }
    // An empty definition leaves the bare SELECT line, which is answered as the empty text.
    return s == QStringLiteral("SELECT ") + CRLF ? QString() : s;
}

QString ExtraerVariablesSentencia(const QString& Sentencia)
{
    // Any white space ends a name, as a blank does.
    QString texto = Sentencia;
    texto.replace(CRLF, QStringLiteral(" "));
    for (QChar& c : texto)
        if (c.isSpace())
            c = u' ';
    // One unused character replaces the two-character mark, so a search finds the marks not yet
    // handled. It is chosen after the white space is made uniform.
    const QString sep = CaracterNoUsado(texto);
    QString out;
    // The result is grouped by kind of mark in this order, not by position in the statement. "T.A
    // = :$X AND T.B = :#N" lists ":#N" first and ":$X" second.
    for (const QString& marca : {QStringLiteral(":#"), QStringLiteral(":&"), QStringLiteral(":$"), QStringLiteral(":*")}) {
        texto.replace(marca, sep);
        for (int p = texto.indexOf(sep); p >= 0; p = texto.indexOf(sep)) {
            QString nombre = texto.mid(p + 1).section(QLatin1Char(' '), 0, 0);
            if (nombre.endsWith(QLatin1Char(',')))
                nombre.chop(1);
            out += marca + nombre + CRLF;
            // Replacing the found name wherever it stands lists a repeated variable once. With an
            // empty name that replacement would wipe out the remaining marks of this kind, so just
            // this one mark is removed.
            if (nombre.isEmpty())
                texto.remove(p, 1);
            else
                texto.replace(sep + nombre, QStringLiteral(" "));
        }
    }
    return out;
}

// Lists the quoted titles, one to a line, with their inner quotes still doubled as in the
// statement. A title that is not closed runs to the end of the text.
QString ExtraerTitulosSentencia(const QString& Sentencia)
{
    QString texto = Sentencia;
    texto.replace(CRLF, QStringLiteral(" "));
    const QString sep = CaracterNoUsado(texto);
    texto.replace(QStringLiteral(" AS '"), sep);
    QString out;
    for (int p = texto.indexOf(sep); p >= 0; p = texto.indexOf(sep)) {
        // A title ends at a quote that is not doubled: an apostrophe inside
        // it stays part of it.
        QString titulo;
        int i = p + 1;
        for (; i < texto.size(); ++i) {
            if (texto[i] == QLatin1Char('\'')) {
                if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('\'')) {
                    titulo += QStringLiteral("''");
                    // Both halves of the doubled quote are consumed here; otherwise the second
                    // would be taken for the closing one.
                    ++i;
                    continue;
                }
                break;
            }
            titulo += texto[i];
        }
        out += QLatin1Char('\'') + titulo + QLatin1Char('\'') + CRLF;
        if (titulo.isEmpty())
            texto.remove(p, 1);
        else
            texto.replace(sep + titulo, QStringLiteral(" "));
    }
    return out;
}

// Makes a statement that can be run without asking for variables and returns at most one row.
// "SELECT T.A FROM T WHERE T.A > :#N" becomes "SELECT TOP 1 T.A FROM T WHERE T.A > 0".
QString SentenciaPruebaInforme(const QString& Sentencia)
{
    QString prueba = Sentencia;
    prueba.replace(CRLF, QStringLiteral(" "));
    const int p = prueba.indexOf(QLatin1String("SELECT "));
    if (p >= 0)
        prueba.replace(p, 7, QStringLiteral("SELECT TOP 1 "));
    for (const QString& v : SplitLines(ExtraerVariablesSentencia(prueba))) {
        // Skips lines too short to hold a mark, since the second character is read below.
        if (v.size() < 2)
            continue;
        QString neutro;
        switch (v.at(1).unicode()) {
        case '#': neutro = QStringLiteral("0"); break;
        case '&': neutro = QStringLiteral("'1/1/1900'"); break;
        case '$': neutro = QStringLiteral("''"); break;
        // The remaining mark, ":*", becomes an empty pair of double quotes, which
        // ListasVaciasComoNulo turns into NULL before the statement runs.
        default: neutro = QStringLiteral("\"\""); break;
        }
        prueba.replace(v, neutro);
    }
    return prueba;
}

QString HtmlSentenciaIncorrecta(const QString& Resultado, int TamanoLetra)
{
    // The error text may hold markup of its own (a "<" in a statement): it is
    // shown as text.
    QString texto = Resultado.toHtmlEscaped();
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    // The error text is inserted last, so that a "%1" inside it is not taken for a place to fill.
    // Its line breaks are converted after the escaping, which would otherwise show the tags as
    // text.
    return QStringLiteral("<font face=\"Verdana\" size=\" %1\"><b>La Sentencia SQL es incorrecta</b><br><br>"
                          "<font color=\"red\">%2</font></font>")
        .arg(TamanoLetra)
        .arg(texto);
}

// Replaces empty double quotes outside single-quoted texts: in "T.A IN (\"\") AND T.B = 'x\"\"y'"
// the first pair becomes NULL and the second stays.
QString ListasVaciasComoNulo(const QString& Sentencia)
{
    QString out;
    bool enLiteral = false;
    for (int i = 0; i < Sentencia.size(); ++i) {
        const QChar c = Sentencia[i];
        // A doubled quote inside a literal switches the state twice and so leaves it unchanged
        // after the pair.
        if (c == QLatin1Char('\''))
            enLiteral = !enLiteral;
        if (!enLiteral && c == QLatin1Char('"') && i + 1 < Sentencia.size() && Sentencia[i + 1] == QLatin1Char('"')) {
            out += QStringLiteral("NULL");
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

// May change Definicion: if the user accepts, the order is corrected before the statement is
// built, so the test runs on the corrected report. The question comes before Opciones is looked
// at, so "Silenciosa" holds back the final message but not the question.
QString ValidarInforme(TDefinicionInforme& Definicion, const QString& Opciones)
{
    if (!Definicion.OrdenCoincideConGrupos()) {
        QString respuesta;
        MensajeConfirmacion(QStringLiteral("La secuencia de Ordenación deberia ser idéntica a la de los Grupos en sus "
                                           "primeros elementos. ¿Desea corregir esta anomalía?"),
                            QStringLiteral("NO"), respuesta);
        if (respuesta != QLatin1String("NO"))
            Definicion.CorregirOrdenacion();
    }
    const QString prueba = SentenciaPruebaInforme(Definicion.SentenciaSQL());
    const QString resultado = TModuloDatos::EjecutarSentenciaSQL(ListasVaciasComoNulo(prueba), QStringLiteral("Database"), QStringLiteral("Silenciosa"));
    if (!Opciones.contains(QLatin1String("Silenciosa"))) {
        // The result is a text, and a failure is recognised by its beginning with "Error". It goes
        // back to the caller in either case.
        if (!resultado.startsWith(QLatin1String("Error")))
            MensajeInformacion(QStringLiteral("El informe es correcto"));
        else
            MostrarDetalle(HtmlSentenciaIncorrecta(resultado, fGENEINIC ? fGENEINIC->ScaleValue(2) : 2),
                           QStringLiteral("Informe de Validación de la Sentencia SQL"),
                           QStringLiteral("Interprete=HTML\r\nFormato=550,250"));
    }
    return resultado;
}

// ------------------------------------------------------------ list items

QString TituloEntrecomillado(const QString& Titulo) { return Entrecomillar(Titulo); }

QString ColumnaTitulada(const QString& Columna, const QString& Titulo)
{
    return Columna + QStringLiteral(" AS ") + TituloEntrecomillado(Titulo);
}

// The parentheses are needed beyond the SQL: ItemDeColumna and TitularColumna recognise an
// expression by them.
QString ColumnaExpresion(const QString& Expresion, const QString& Titulo)
{
    return QLatin1Char('(') + Expresion + QStringLiteral(") AS ") + TituloEntrecomillado(Titulo);
}

// Builds a correlated subquery that looks up the description of the record's group within
// Categoria, which also serves as title. The key fields are joined with a bar to match ClaveTabla:
// ART with Serie and Numero gives "ART.Serie+'|'+ART.Numero".
QString ColumnaGrupoAnalisis(const QString& Tabla, const QStringList& CamposClave, const QString& Categoria)
{
    QStringList clave;
    for (const QString& c : CamposClave)
        clave << Tabla + QLatin1Char('.') + c;
    return QStringLiteral("(SELECT TOP 1 GRANALIS.Descripcion FROM GRANALIS JOIN GRANTAB ON GRANTAB.NombreTabla = ")
           + Entrecomillar(Tabla) + QStringLiteral(" AND GRANTAB.ClaveTabla = ") + clave.join(QStringLiteral("+'|'+"))
           + QStringLiteral(" AND GRANALIS.Codigo = GRANTAB.GrupoAnalisis WHERE GRANALIS.CategoriaGrupo = ")
           + Entrecomillar(Categoria) + QStringLiteral(") AS ") + Entrecomillar(Categoria);
}

// Gives the form in which a column is listed among orders, groups and sums: "(T.A+T.B) AS 'Suma'"
// becomes "_Expresion AS 'Suma'". GenerarSentenciaSQL looks for that word, so it must be the same
// in both places.
QString ItemDeColumna(const QString& Columna)
{
    if (!Columna.startsWith(QLatin1Char('(')))
        return Columna;
    const int p = Columna.lastIndexOf(QLatin1String(" AS "));
    return QStringLiteral("_Expresion AS ") + (p < 0 ? QStringLiteral("''") : Columna.mid(p + 4));
}

QString RestriccionConstante(const QString& Campo, const QString& Relacion, const QString& Valor)
{
    return Campo + QLatin1Char(' ') + Relacion + QLatin1Char(' ') + Entrecomillar(Valor);
}

QString RestriccionListaConstante(const QString& Campo, const QString& Relacion, const QString& Lista)
{
    return Campo + QLatin1Char(' ') + Relacion + QStringLiteral(" (") + ListaSQLEntrecomillada(Lista) + QLatin1Char(')');
}

// ---------------------------------------------------------------- widths

namespace {
// The long and short sides of an A4 sheet in millimetres.
double milimetrosHoja(bool apaisada) { return apaisada ? 297.0 : 210.0; }
}  // namespace

int AnchoEnPixeles(double Porcentaje, bool Apaisada, int PixelesPorMilimetro)
{
    // nearbyint rounds by the current mode, which is to the nearest, halves
    // to even.
    return static_cast<int>(std::nearbyint(Porcentaje * milimetrosHoja(Apaisada) * PixelesPorMilimetro / 100.0));
}

// Inverse of AnchoEnPixeles up to its rounding: 420 pixels on a portrait sheet at 4 pixels per
// millimetre are 420 / 840, or 50 percent. PixelesPorMilimetro must not be 0.
double AnchoEnPorcentaje(int Pixeles, bool Apaisada, int PixelesPorMilimetro)
{
    return Pixeles / (milimetrosHoja(Apaisada) * PixelesPorMilimetro) * 100.0;
}

QString TextoFormatoColumnas(const QList<double>& Porcentajes)
{
    QString out;
    // Each width is closed by a bar, the last one too; 50 and -1 give "50|-1|".
    for (const double p : Porcentajes)
        out += (p == -1 ? QStringLiteral("-1") : FloatToStr(p)) + QLatin1Char('|');
    return out;
}

// --------------------------------------------------------- transfer file

QByteArray TextoTransferencia(const QString& Descripcion, const QString& Filtro, const QString& Instrucciones)
{
    QStringList lineas;
    const std::pair<QString, QString> valores[] = {{QStringLiteral("NombreTabla"), kNombreTablaInformes},
                                                   {QStringLiteral("Descripcion"), Descripcion},
                                                   {QStringLiteral("Filtro"), Filtro},
                                                   {QStringLiteral("Instrucciones"), Instrucciones}};
    // Empty values get no line. Line breaks inside a value become the middle dot so that each
    // value stays on the line of its key; the instructions, with one list per line, depend on
    // this.
    for (const auto& [nombre, valor] : valores)
        if (!valor.isEmpty())
            lineas << nombre + QLatin1Char('=') + QString(valor).replace(CRLF, kPunto);
    return Cp1252::encode(lineas.join(CRLF) + CRLF);
}

TInformeTransferido LeerTransferencia(const QByteArray& Bytes)
{
    QString texto;
    // A byte order mark selects UTF-8 or UTF-16. Without one the bytes are read as Windows-1252,
    // the encoding TextoTransferencia writes.
    if (Bytes.startsWith("\xEF\xBB\xBF") || Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        auto codificacion = QStringConverter::encodingForData(Bytes);
        QStringDecoder decoder(codificacion.value_or(QStringConverter::Utf8));
        texto = decoder(Bytes);
        // A mark left at the start would become part of the first key, which would then not be
        // found.
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
    } else {
        texto = Cp1252::decode(Bytes);
    }
    TInformeTransferido t;
    t.Descripcion = GetValorTexto(QStringLiteral("Descripcion"), texto);
    // Turns the middle dots back into line breaks, without which the lists in the instructions
    // would run together on one line.
    t.Filtro = GetValorTexto(QStringLiteral("Filtro"), texto).replace(kPunto, CRLF);
    t.Instrucciones = GetValorTexto(QStringLiteral("Instrucciones"), texto).replace(kPunto, CRLF);
    return t;
}
