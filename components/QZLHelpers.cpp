/*
 * Finds grid columns by the field bound to them and takes text lines apart into names and tokens;
 * the functions keep no state, and the two grid ones accept a null grid.
 */
#include "components/QZLHelpers.h"

#include "components/TextoComponentes.h"
#include "platform/data/DBGrid.h"
#include "platform/data/Fields.h"

TField* CampoColumnaGrid(TDBGrid* Grid, const QString& Campo)
{
    if (!Grid)
        return nullptr;
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        TField* f = Grid->Columns().Items(i)->Field();
        if (f && f->FieldName().compare(Campo, Qt::CaseInsensitive) == 0)
            return f;
    }
    return nullptr;
}

QString ListaCamposColumnasGrid(TDBGrid* Grid)
{
    QString out;
    if (!Grid)
        return out;
    const int n = Grid->Columns().Count();
    for (int i = 0; i < n; ++i) {
        TField* f = Grid->Columns().Items(i)->Field();
        if (!f)
            continue;
        out += f->FieldName();
        // The comma depends on the column's position, not on what follows it: columns bound to A
        // and B before an unbound last one give "A,B,".
        if (i != n - 1)
            out += QLatin1Char(',');
    }
    return out;
}

QString ListaNombresLineas(const TStringList& Lista)
{
    QStringList names;
    for (int i = 0; i < Lista.Count(); ++i)
        names << Lista[i].section(QLatin1Char('='), 0, 0);
    return names.join(QLatin1Char(','));
}

QString ExtraerTokenLinea(const TStringList& Lista, int Linea, int Item, const QString& Separador)
{
    return qzl::ExtraerToken(Item, Lista[Linea], Separador);
}
