/*
 * Turns a report's statement and typed values into a filled dataset and a configured listing.
 * VariablesInforme lists what to ask for, ValidarValoresParametros completes and checks the
 * answers, PrepararConsultaInforme writes them into the query, EjecutarConsultaInforme copies the
 * rows, and ConfigurarListadoInforme lays them out from the option text. The values travel as a
 * list parallel to the variables, matched by index, so both must keep the same order from one step
 * to the next. Nothing is kept between the steps beyond the query and dataset the caller passes.
 */
#include "genew/informes/EjecucionInforme.h"

#include "components/QZLQuery.h"
#include "genew/datamodule/ExportacionRegistros.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/records/TfGENELPRO.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

#include <cmath>

namespace {

QString sinMarcas(QString t)
{
    for (const QChar c : {QLatin1Char('$'), QLatin1Char('#'), QLatin1Char('&'), QLatin1Char('*'), QLatin1Char('\r'),
                          QLatin1Char('\n')})
        t.remove(c);
    return t;
}

// The name up to its default part.
QString sinDefecto(const QString& t) { return t.section(QLatin1Char('('), 0, 0); }

}  // namespace

QList<TVariableInforme> VariablesInforme(const QString& Sentencia)
{
    // Defaults by bare name; a repeat written with a default is still found.
    QList<std::pair<QString, QString>> defectos;
    for (const QString& e : SplitLines(TModuloDatos::GetParametrosSentenciaSQL(Sentencia, QStringLiteral("ConValoresPorDefecto")))) {
        // An entry with a default reads like "#Dias(30)": the part before the parenthesis, mark
        // included, is the key and "30" the initial value. Entries without a parenthesis have no
        // default and are left out.
        const int a = e.indexOf(QLatin1Char('('));
        if (a < 0)
            continue;
        QString valor = e.mid(a + 1).section(QLatin1Char(')'), 0, 0);
        if (valor == QLatin1String("DiaActual"))
            valor = DateToStr(Date());
        defectos.append({e.left(a), valor});
    }
    QList<TVariableInforme> out;
    for (const QString& e : SplitLines(TModuloDatos::GetParametrosSentenciaSQL(Sentencia, QString()))) {
        if (e.isEmpty())
            continue;
        TVariableInforme v;
        v.Entrada = e;
        v.Marca = e.at(0);
        // An underscore marks a repeat: "$Cliente_1" gives Nombre "Cliente", which ties it to the
        // asked variable, while Etiqueta is made from the whole entry.
        v.Oculta = e.contains(QLatin1Char('_'));
        v.Nombre = sinMarcas(v.Oculta ? e.section(QLatin1Char('_'), 0, 0) : e);
        v.Etiqueta = SepararPalabras(sinMarcas(e));
        bool conDefecto = false;
        // The key still carries its mark, so "#Dias" does not pick up a default written for
        // "$Dias"; the first match wins.
        for (const auto& [nombre, valor] : defectos)
            if (nombre == e) {
                v.Inicial = valor;
                conDefecto = true;
                break;
            }
        // A repeat has no box to fill, so without a default it starts from a neutral value of its
        // type: 0 for a number, 1/1/1900 for a date, empty text otherwise.
        if (!conDefecto && v.Oculta)
            v.Inicial = v.Marca == QLatin1Char('#') ? QStringLiteral("0")
                        : v.Marca == QLatin1Char('&') ? QStringLiteral("1/1/1900")
                                                      : QString();
        out << v;
    }
    return out;
}

bool ValidarValoresParametros(const QList<TVariableInforme>& Variables, QStringList& Valores)
{
    while (Valores.size() < Variables.size())
        Valores << QString();
    for (int i = 0; i < Variables.size(); ++i) {
        if (!Variables[i].Oculta)
            continue;
        // The source is the first asked variable of the same name, ignoring case and mark. A
        // repeat without one keeps the value it came with.
        for (int j = 0; j < Variables.size(); ++j)
            if (!Variables[j].Oculta && Variables[j].Nombre.compare(Variables[i].Nombre, Qt::CaseInsensitive) == 0) {
                Valores[i] = Valores[j];
                break;
            }
    }
    // Each validator call stands before "&& ok", so it still runs after an earlier failure and the
    // user is warned of all the wrong values in one pass.
    bool ok = true;
    for (int i = 0; i < Variables.size(); ++i) {
        const TVariableInforme& v = Variables[i];
        if (v.Oculta)
            continue;
        const QString& valor = Valores[i];
        if (v.Marca == QLatin1Char('#')) {
            double n = 0;
            // A whole value such as "3" goes to ValidarEntero; a fraction, or text that does not
            // parse, goes to ValidarNumero.
            const bool entero = TryStrToFloat(valor, n) && std::floor(n) == n;
            ok = (entero ? ValidarEntero(valor, v.Etiqueta) : ValidarNumero(valor, v.Etiqueta)) && ok;
        } else if (v.Marca == QLatin1Char('&')) {
            ok = ValidarFecha(valor, v.Etiqueta) && ok;
        }
    }
    return ok;
}

QString ListaInforme(const QString& Valor)
{
    const QString lista = ListaSQLEntrecomillada(Valor);
    return lista.isEmpty() ? QStringLiteral("NULL") : lista;
}

void PrepararConsultaInforme(TQZLQuery& Query, const QString& Sentencia, const QList<TVariableInforme>& Variables,
                             const QStringList& Valores)
{
    // Text first, parameters next, lists last: the list marks are replaced in the text
    // AsignaParametrosQuery leaves in the query, not in Sentencia.
    Query.Close();
    Query.SQL.SetText(Sentencia);
    Query.Parameters().Clear();
    // A value holding the separator of the parameter text would shift the
    // following ones; the lists reach the statement as literals anyway.
    QStringList valores;
    // value(i) yields an empty text past the end of the list, so a short Valores still gives one
    // slot per variable and the positions hold.
    for (int i = 0; i < Variables.size(); ++i)
        valores << QString(Valores.value(i)).remove(QLatin1Char('|'));
    TModuloDatos::AsignaParametrosQuery(&Query, valores.join(QLatin1Char('|')) + QLatin1Char('|'));
    QString sql = Query.SQL.Text();
    bool cambiado = false;
    for (int i = 0; i < Variables.size(); ++i) {
        const TVariableInforme& v = Variables[i];
        if (v.Marca != QLatin1Char('*'))
            continue;
        // The defaults are gone from the statement by now: the bare name.
        const QString marca = QLatin1Char(':') + sinDefecto(v.Entrada);
        if (sql.contains(marca)) {
            // Only whole names: :*Cod must not eat the start of :*Codigos.
            QString nuevo;
            // For :*Cod, the text "IN (:*Codigos)" matches too, but the next character is "i", so
            // the mark is copied back unchanged and the search goes on behind it. Inserted lists
            // go to nuevo and are not searched again for this mark.
            int desde = 0;
            for (int p = sql.indexOf(marca); p >= 0; p = sql.indexOf(marca, desde)) {
                const int fin = p + marca.size();
                const bool entero = fin >= sql.size() || !(sql[fin].isLetterOrNumber() || sql[fin] == QLatin1Char('_'));
                nuevo += sql.mid(desde, p - desde) + (entero ? ListaInforme(Valores.value(i)) : marca);
                desde = fin;
            }
            sql = nuevo + sql.mid(desde);
            cambiado = true;
        }
    }
    if (cambiado) {
        Query.SQL.SetText(sql);
        // The parameters keep their values across the new text.
        QList<std::pair<QString, QVariant>> antes;
        // ParseSQL builds the parameters anew, so names and values are copied out before Clear and
        // put back by name; a name the new text does not have is skipped.
        for (int i = 0; i < Query.Parameters().Count(); ++i)
            antes.append({Query.Parameters().Items(i).Name, Query.Parameters().Items(i).Value});
        Query.Parameters().Clear();
        Query.Parameters().ParseSQL(sql);
        for (const auto& [n, valor] : antes)
            if (TParameter* p = Query.Parameters().FindParam(n))
                p->Value = valor;
    }
}

QString EjecutarConsultaInforme(TQZLQuery& Query, TClientDataSet& Destino)
{
    QString resultado;
    // Closed before the run, so that a failing query does not leave the rows of the previous one
    // on view.
    Destino.Close();
    try {
        if (TModuloDatos::EjecutarQuery(&Query, QString())) {
            // The rows are copied while Query is still open; the close at the end is reached after
            // success, refusal and a standard exception alike.
            Destino.CopyFromDataSet(&Query);
            Destino.First();
        } else {
            resultado = QStringLiteral("Error: No ha sido posible realizar la consulta SQL");
        }
    } catch (const std::exception& e) {
        resultado = QStringLiteral("Error: No ha sido posible realizar la consulta SQL. Motivo: ") + QString::fromUtf8(e.what());
    }
    Query.Close();
    return resultado;
}

namespace {

// "CLIENTE.Nombre AS 'Razon Social' DESC" gives "Razon Social"; the untitled "CLIENTE.Nombre DESC"
// gives "Nombre". The results must equal the dataset's field names, since the group names are
// compared with them below.
QString nombreColumna(const QString& item)
{
    const int as = item.indexOf(QLatin1String(" AS "));
    if (as >= 0)
        return item.mid(as + 4).section(QLatin1String(" DESC"), 0, 0).remove(QLatin1Char('\''));
    return item.section(QLatin1Char('.'), 1).section(QLatin1Char(' '), 0, 0);
}

}  // namespace

QString ColumnasConTotalesInforme(const QStringList& Sumatorios)
{
    QStringList nombres;
    for (const QString& s : Sumatorios)
        nombres << nombreColumna(s);
    return nombres.join(QLatin1Char(','));
}

QString GroupExpressionInforme(const QStringList& Grupos)
{
    QStringList nombres;
    for (const QString& g : Grupos)
        nombres << nombreColumna(g);
    return nombres.join(QLatin1Char('+'));
}

void ConfigurarListadoInforme(TfGENELPRO& Listado, TClientDataSet& Datos, const QString& Instrucciones,
                              bool ListarSoloTotales)
{
    const QString opciones = GetValorTexto(QStringLiteral("Opciones"), Instrucciones);
    Listado.SepararPorPaginas = opciones.contains(QLatin1String("SepararPorPaginas"));
    Listado.EsFormatoFicha = opciones.contains(QLatin1String("FormatoFicha"));
    Listado.ListarSoloTotales = ListarSoloTotales;
    if (Listado.EsFormatoFicha) {
        // The parentheses hold the columns and the memo lines, in that order: "2,5" gives 2 and 5.
        // A part that is not a whole number falls back to 1 column or 3 lines.
        const QString numeros = ExtraerParentesis(opciones).section(QLatin1String("\r\n"), 0, 0);
        bool ok = false;
        const int c = ExtraerToken(0, numeros, QStringLiteral(",")).trimmed().toInt(&ok);
        Listado.NumeroColumnasFicha = ok ? c : 1;
        const int l = ExtraerToken(1, numeros, QStringLiteral(",")).trimmed().toInt(&ok);
        Listado.NumeroLineasMemoFicha = ok ? l : 3;
        Listado.FormatoColumnas.clear();
        Listado.ColumnasConTotales = QStringLiteral("Ninguna");
        Listado.GroupExpression.clear();
    } else {
        Listado.FormatoColumnas = GetValorTexto(QStringLiteral("FormatoColumnas"), Instrucciones);
        auto leer = [&](const QString& clave) {
            QStringList out;
            // A list whose items each end in a comma leaves an empty piece at the end, which must
            // not become a column name.
            for (const QString& i : GetValorTexto(clave, Instrucciones).split(QLatin1Char(',')))
                if (!i.isEmpty())
                    out << i;
            return out;
        };
        Listado.ColumnasConTotales = ColumnasConTotalesInforme(leer(QStringLiteral("ListaSumatorios")));
        Listado.GroupExpression = GroupExpressionInforme(leer(QStringLiteral("ListaGrupos")));
        const QStringList anchos = Listado.FormatoColumnas.split(QLatin1Char('|'));
        // Group columns head their groups and are left out of the lines. The
        // designer stores widths only once the user lays the columns out;
        // without them, the group columns are the ones left out.
        const QStringList grupos = Listado.GroupExpression.split(QLatin1Char('+'), Qt::SkipEmptyParts);
        const bool sinAnchos = Listado.FormatoColumnas.isEmpty();
        // Widths are matched to fields by position, so the dataset must keep the column order of
        // the definition. "25|-1|37,5|" splits into four parts: the second one tags field 1 with
        // 999, the empty last one is skipped.
        for (int i = 0; i < Datos.FieldCount(); ++i) {
            TField* f = Datos.Fields(i);
            const bool grupo = sinAnchos && grupos.contains(f->FieldName(), Qt::CaseInsensitive);
            if (grupo || (!sinAnchos && i < anchos.size() && !anchos[i].isEmpty()
                          && TextoANumeroPuntoDecimal(anchos[i], QString()) == -1))
                f->Tag = 999;
            // Hidden here only to head its groups, not by the report's layout:
            // the rows exported from the preview keep it, each with its group.
            f->setProperty(kEncabezaGrupo, grupo);
        }
    }
    Listado.SetDataSet(&Datos);
    Listado.TieneWordWrap = false;
    Listado.SetApaisado(opciones.contains(QLatin1String("OrientacionApaisada")));
}
