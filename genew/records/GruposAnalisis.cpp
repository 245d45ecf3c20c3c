/*
 * Links records to analysis groups and selects records by them. GRANTAB ties a table name and
 * record key to a group code, GRANALIS gives each group its category, and a memo in PARAGENE lists
 * the categories of each profile. The lookups go from profile to category and back. The selection
 * dialog yields lines "category|from|to", which AsignaCondicionesSQLGA turns into joins and
 * CumpleCondicionesRangoGA checks against one record. Other functions assign groups to one record,
 * or copy and delete them across a whole table.
 */
#include "genew/records/GruposAnalisis.h"

#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/helpers/Textos.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/StringList.h"
#include "platform/db/SqlValues.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

namespace gruposanalisis {

namespace {


// Values are placed in the statements as text, so they are quoted here first; a bare quote would
// end the literal early.
QString Q(const QString& t) { return db::QuoteSqlString(t); }

// Failure arrives as text starting with "Error" instead of an exception, so a result must be
// tested before its rows are read.
bool Fallo(const QString& r) { return r.startsWith(QLatin1String("Error")); }

// A failed query and one without rows both give an empty list; callers that must tell them apart
// test Fallo themselves.
QStringList Filas(const QString& r)
{
    return Fallo(r) ? QStringList() : r.split(CRLF, Qt::SkipEmptyParts);
}

// The profile memo of the general parameters, as name=value lines.
TStringList Perfiles()
{
    // PARAGENE may belong to the general database, and the query has to run on the connection that
    // holds it.
    const QString base = EsTablaBDGeneral(QStringLiteral("PARAGENE")) ? QStringLiteral("DatabaseGeneral")
                                                                       : QStringLiteral("Database");
    // Line breaks inside the memo come back as character 1, which keeps them apart from the breaks
    // between rows. They are turned into newlines below, so that each profile is a line again.
    QString r = TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT PerfilesCategoriasGA FROM PARAGENE"), base,
                                                   QStringLiteral("DelimitadorCRLFMemo=\x01"));
    TStringList l;
    if (Fallo(r))
        return l;
    l.SetText(r.replace(QChar(1), QStringLiteral("\n")));
    return l;
}

// A line "Articulo=Familia, Marca" gives "Familia" and "Marca" in that order, and the order
// matters because the first one is the default. A blank between two commas survives the split and
// becomes an empty entry.
QStringList Categorias(const QString& Perfil)
{
    QStringList r;
    for (const QString& c : Perfiles().Values(Perfil).split(QLatin1Char(','), Qt::SkipEmptyParts))
        r << c.trimmed();
    return r;
}

// The map is needed where upper case is not enough, as with "Proveedor" and PROVEEDR; a profile
// outside it, such as "Equipo", simply becomes "EQUIPO".
QString TablaDePerfil(const QString& Perfil)
{
    static const QMap<QString, QString> tablas = {
        {QStringLiteral("Articulo"), QStringLiteral("ARTICULO")}, {QStringLiteral("Cliente"), QStringLiteral("CLIENTE")},
        {QStringLiteral("Proveedor"), QStringLiteral("PROVEEDR")}, {QStringLiteral("Cuenta"), QStringLiteral("CUENTA")},
        {QStringLiteral("Proceso"), QStringLiteral("PROCESO")},   {QStringLiteral("Operario"), QStringLiteral("OPERARIO")},
        {QStringLiteral("Personal"), QStringLiteral("PERSONAL")}};
    return tablas.value(Perfil, Perfil.toUpper());
}

// The field must exist in the table that TablaDePerfil gives for the same profile, because
// AsignaCondicionesSQLGA joins on the pair.
QString CampoClaveDePerfil(const QString& Perfil)
{
    if (Perfil == QLatin1String("Personal"))
        return QStringLiteral("CodigoOperario");
    if (Perfil == QLatin1String("Equipo"))
        return QStringLiteral("CodigoEquipo");
    return QStringLiteral("Codigo");
}

// Searches the memo in reverse, from a category to the profiles that list it, in memo order.
QStringList PerfilesDeCategoria(const QString& CategoriaGrupo)
{
    QStringList r;
    const TStringList l = Perfiles();
    for (int i = 0; i < l.Count(); ++i) {
        // Commas at both ends allow a search for whole names: ",Tipo," is not found in
        // ",TipoA,Marca,". Blanks are removed on both sides, so "Tipo A" matches however the memo
        // spaces it.
        QString lista = QLatin1Char(',') + l.ValueFromIndex(i) + QLatin1Char(',');
        lista.remove(QLatin1Char(' '));
        if (lista.contains(QLatin1Char(',') + QString(CategoriaGrupo).remove(QLatin1Char(' ')) + QLatin1Char(',')))
            r << l.Names(i);
    }
    return r;
}

// Identifications other than "Etiqueta Recepcion" share one file, so saving ranges for one of them
// replaces those of the others.
QString ArchivoRangos(const QString& Identificacion)
{
    return QDir(RutasInstalacion().PathBaseDatosGeneral)
        .filePath(Identificacion == QLatin1String("Etiqueta Recepcion") ? QStringLiteral("ETIQRECE.TXT")
                                                                        : QStringLiteral("RANGOSTD.TXT"));
}

// A missing or unreadable file counts as an empty list.
TStringList LeerRangos(const QString& Identificacion)
{
    TStringList l;
    try {
        l.LoadFromFile(ArchivoRangos(Identificacion));
    } catch (const std::exception&) {
    }
    return l;
}

// A failed write is not reported: the caller goes on with its list, which is then not there for
// the next read.
void GuardarRangos(const QString& Identificacion, const TStringList& l)
{
    try {
        l.SaveToFile(ArchivoRangos(Identificacion));
    } catch (const std::exception&) {
    }
}

}  // namespace

// Perfil may name several profiles separated by commas. Categories "B,A" and "A,C" give A, B and
// C, once each and sorted, with a line break after the last one too; callers therefore split with
// SkipEmptyParts.
QString ListaCategoriasGAPerfil(const QString& Perfil)
{
    QStringList r;
    for (const QString& p : Perfil.split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (const QString& c : Categorias(p.trimmed()))
            if (!c.isEmpty() && !r.contains(c))
                r << c;
    r.sort();
    return r.isEmpty() ? QString() : r.join(CRLF) + CRLF;
}

// Two categories give "(CategoriaGrupo = 'A') OR (CategoriaGrupo = 'B')", without outer brackets,
// so a caller adding an AND has to bracket it. A profile without categories gives an empty text.
QString FiltroGrupoAnalisis(const QString& Perfil)
{
    QStringList r;
    for (QString c : Categorias(Perfil))
        r << QStringLiteral("(CategoriaGrupo = ") + Q(c.remove(QLatin1Char(' '))) + QLatin1Char(')');
    return r.join(QStringLiteral(" OR "));
}

// Empty when the profile has no categories, since value(0) does not fail on an empty list.
QString CategoriaGrupoPorDefecto(const QString& Perfil) { return Categorias(Perfil).value(0); }

// The result keeps a comma after the last name, as in "Articulo,Cliente,".
QString PerfilDeCategoria(const QString& CategoriaGrupo)
{
    QString r;
    for (const QString& p : PerfilesDeCategoria(CategoriaGrupo))
        r += p + QLatin1Char(',');
    return r;
}

// Same form as PerfilDeCategoria, with the trailing comma, which readers drop with SkipEmptyParts.
QString TablaDeCategoria(const QString& CategoriaGrupo)
{
    QString r;
    for (const QString& p : PerfilesDeCategoria(CategoriaGrupo))
        r += TablaDePerfil(p) + QLatin1Char(',');
    return r;
}

QString CampoClaveDeCategoria(const QString& CategoriaGrupo)
{
    const QStringList p = PerfilesDeCategoria(CategoriaGrupo);
    // When several profiles use the category, the first in the memo decides the key field.
    return p.isEmpty() ? QStringLiteral("Codigo") : CampoClaveDePerfil(p.first());
}

// Returns group codes joined by commas, or with "Verbose" the raw rows
// "category|group|description". "Todas" lifts the limit to one category. A failed query gives an
// empty text in both forms.
QString GrupoAnalisisDelDato(const QString& NombreTabla, const QString& CategoriaGrupo, const QString& ClaveTabla,
                             const QString& Opciones)
{
    const bool verbose = Opciones.contains(QLatin1String("Verbose"));
    QString sql = verbose ? QStringLiteral("SELECT G.CategoriaGrupo, T.GrupoAnalisis, G.Descripcion ")
                          : QStringLiteral("SELECT T.GrupoAnalisis ");
    // GRANTAB rows are looked up by the original table name, so the name is converted just as it
    // is when they are written.
    sql += QStringLiteral("  FROM GRANTAB T ") + QStringLiteral("  JOIN GRANALIS G ")
           + QStringLiteral("    ON T.GrupoAnalisis = G.Codigo ") + QStringLiteral("  WHERE T.NombreTabla = ")
           + Q(TModuloDatos::NombreTablaOriginal(NombreTabla)) + QStringLiteral("    AND T.ClaveTabla = ") + Q(ClaveTabla);
    if (CategoriaGrupo != QLatin1String("Todas"))
        sql += QStringLiteral("  AND G.CategoriaGrupo = ") + Q(CategoriaGrupo);
    sql += verbose ? QStringLiteral("  ORDER BY 1, 2, 3") : QStringLiteral("  ORDER BY 1");
    const QString r = TModuloDatos::EjecutarSentenciaSQL(sql, QStringLiteral("Database"), QString());
    if (verbose)
        return Fallo(r) ? QString() : r;
    QStringList codigos = Filas(r);
    // One category yields one code at most; with ORDER BY 1 that is the lowest.
    if (CategoriaGrupo != QLatin1String("Todas") && codigos.size() > 1)
        codigos = codigos.mid(0, 1);
    return codigos.join(QLatin1Char(','));
}

// Returns a reference to one text that lives as long as the program, so a caller can both read and
// replace the last selection.
QString& UltimaSeleccionGruposAnalisis()
{
    static QString seleccion;
    return seleccion;
}

QString SeleccionGruposAnalisis(const QString& PerfilCategoriasGA, const QString& ValoresIniciales,
                                const QString& Opciones)
{
    // Both line endings are accepted, since the text may come from a dialog or from a caller.
    const QStringList iniciales = ValoresIniciales.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
    QStringList lineas;
    for (const QString& c : ListaCategoriasGAPerfil(PerfilCategoriasGA).split(CRLF, Qt::SkipEmptyParts)) {
        QString linea = c;
        // A category keeps the limits of its initial line, or starts with its name alone. If it
        // appears twice, the later line wins, and initial lines of categories outside the profile
        // are dropped.
        for (const QString& i : iniciales)
            if (i.section(QLatin1Char('|'), 0, 0) == c)
                linea = i;
        lineas << linea;
    }
    // The order of these fields fixes the line layout "category|from|to" that is taken apart below
    // and by the functions that use the selection.
    const QString parametros = QStringLiteral("Titulo=Selección de Rangos de Grupos de Análisis") + CRLF
                               + QStringLiteral("NumeroCampos=3") + CRLF
                               + QStringLiteral("DefinicionCampos=Categoria,ftString,30,ReadOnly;ValorDesde,ftString,12,,"
                                                "ValorHasta->Copiar,,GRANALIS;ValorHasta,ftString,12,,,,GRANALIS;");
    QString datos = lineas.join(CRLF);
    // Shows the list again until it is cancelled or its ranges are in order.
    for (;;) {
        const QString r = fGENEINIC->MantenimientoLista(parametros, datos);
        if (r.isEmpty() || r.startsWith(QLatin1String("Cancelar")))
            return QString();
        QStringList resultado;
        QString error;
        for (const QString& l : r.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
            const QString desde = l.section(QLatin1Char('|'), 1, 1), hasta = l.section(QLatin1Char('|'), 2, 2);
            // Limits are compared as text, so "10" comes before "9". A range with one open end
            // cannot be in the wrong order, and only the first category in error is reported.
            if (!desde.isEmpty() && !hasta.isEmpty() && hasta < desde && error.isEmpty())
                error = l.section(QLatin1Char('|'), 0, 0);
            // A line without limits selects nothing in particular and is left out of the result.
            if (!desde.isEmpty() || !hasta.isEmpty())
                resultado << l;
        }
        if (!error.isEmpty()) {
            MensajeAdvertencia(QStringLiteral("¡El valor Desde es mayor que el valor Hasta en la categoría ") + error);
            // The dialog reopens with what was typed, so that only the wrong range needs
            // correcting.
            datos = r;
            continue;
        }
        // Accepting without limits stores an empty selection; cancelling returns an empty text too
        // but leaves the previous selection in place.
        UltimaSeleccionGruposAnalisis() = resultado.join(CRLF);
        return UltimaSeleccionGruposAnalisis();
    }
}

// Shows the groups with the record's own ones marked, then replaces those in GRANTAB with the
// chosen ones. Returns the chosen codes joined by commas; cancelling, a failed change and an empty
// choice all give an empty text.
QString SeleccionarYAsignarGruposAnalisis(const QString& NombreTabla, const QString& ClaveTabla, const QString& Opciones)
{
    const QStringList categorias = ListaCategoriasGAPerfil(QStringLiteral("Proceso")).split(CRLF, Qt::SkipEmptyParts);
    if (categorias.isEmpty())
        return QString();
    // Only the quotes inside each name are doubled here, because the outer ones come from the
    // "','" separator and the ends of the IN list.
    QStringList citadas;
    for (const QString& c : categorias)
        citadas << QString(c).replace(QLatin1Char('\''), QStringLiteral("''"));
    const QStringList grupos = Filas(TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT CategoriaGrupo, Codigo, Descripcion   FROM GRANALIS   WHERE CategoriaGrupo IN ('")
            + citadas.join(QStringLiteral("','")) + QStringLiteral("') ") + QStringLiteral("  ORDER BY 1, 2, 3"),
        QStringLiteral("Database"), QString()));
    // The verbose form has the same three columns in the same order as the query above, which is
    // what lets whole rows be compared below.
    const QStringList actuales = Filas(GrupoAnalisisDelDato(NombreTabla, QStringLiteral("Todas"), ClaveTabla, QStringLiteral("Verbose")));
    QStringList opciones;
    for (const QString& g : grupos) {
        const QString linea = g.section(QLatin1Char('|'), 0, 0) + QStringLiteral(" - ") + g.section(QLatin1Char('|'), 1, 1)
                              + QStringLiteral(" - ") + g.section(QLatin1Char('|'), 2, 2);
        // A leading asterisk marks an option as already chosen, as in "*Tipo - G01 - Nombre".
        opciones << (actuales.contains(g) ? QLatin1Char('*') + linea : linea);
    }
    const QString r = fGENEINIC->SeleccionOpciones(QStringLiteral("Titulo=Seleccione los Grupos de Análisis") + CRLF
                                                       + QStringLiteral("Formato=0,0,300,0") + CRLF
                                                       + QStringLiteral("Modo=Multiple") + CRLF
                                                       + QStringLiteral("Opciones=AccionCancelarON"),
                                                   opciones.join(CRLF));
    // Only a cancelled dialog stops here. An accepted one with nothing chosen goes on and removes
    // the record's groups.
    if (r.startsWith(QLatin1String("Cancelar")))
        return QString();
    const QString tabla = TModuloDatos::NombreTablaOriginal(NombreTabla);
    // The groups the record had are replaced as one piece of work: a failing
    // insert leaves the record with its old groups.
    QStringList codigos;
    const bool hecho = EnTransaccion(QStringLiteral("Database"), [&]() -> bool {
        codigos.clear();
        if (Fallo(TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("DELETE GRANTAB   WHERE NombreTabla = ") + Q(tabla)
                                                         + QStringLiteral("    AND ClaveTabla = ") + Q(ClaveTabla),
                                                     QStringLiteral("Database"), QString())))
            return false;
        for (const QString& l : r.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
            // Takes "G01" from "Tipo - G01 - Nombre"; this relies on the category itself not
            // containing " - ".
            const QString codigo = l.section(QStringLiteral(" - "), 1, 1);
            // The first line without a code ends the list, and the groups inserted so far stand.
            if (codigo.isEmpty())
                break;
            if (Fallo(TModuloDatos::EjecutarSentenciaSQL(
                    QStringLiteral("INSERT INTO GRANTAB (NombreTabla, ClaveTabla, GrupoAnalisis)   VALUES (") + Q(tabla)
                        + QLatin1Char(',') + Q(ClaveTabla) + QLatin1Char(',') + Q(codigo) + QLatin1Char(')'),
                    QStringLiteral("Database"), QString())))
                return false;
            codigos << codigo;
        }
        return true;
    });
    if (!hecho)
        return QString();
    return codigos.join(QLatin1Char(','));
}

// ConexionTablaCampo says which field of the caller's query holds each table's key. With
// "ARTICULO=L.CodigoArticulo" and the line "Tipo|A|C", TAB0 is ARTICULO joined on
// L.CodigoArticulo, GRT0 its rows in GRANTAB and GRA0 the groups of category Tipo, whose code must
// lie between A and C. This applies if the memo ties Tipo to Articulo.
void AsignaCondicionesSQLGA(const QString& GruposAnalisisSeleccionados, const QString& ConexionTablaCampo,
                            QString& SentenciaJOIN, QString& SentenciaWHERE)
{
    TStringList conexion;
    // One pair per line lets the list be read as name=value.
    conexion.SetText(QString(ConexionTablaCampo).replace(QLatin1Char(','), CRLF));
    int i = 0;
    for (const QString& l : GruposAnalisisSeleccionados.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
        const QString C = l.section(QLatin1Char('|'), 0, 0);
        const QString desde = l.section(QLatin1Char('|'), 1, 1), hasta = l.section(QLatin1Char('|'), 2, 2);
        // A category without limits must add no join, because an inner join would drop the records
        // that have no group in it.
        if (desde.isEmpty() && hasta.isEmpty())
            continue;
        // The number keeps the aliases of one category apart from those of the next, so the same
        // table can be joined once per category.
        const QString n = QString::number(i);
        const QString K = CampoClaveDeCategoria(C);
        for (const QString& T : TablaDeCategoria(C).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            for (int k = 0; k < conexion.Count(); ++k) {
                // Names are compared in their original form and regardless of case, while the JOIN
                // uses the name just as the caller wrote it.
                if (TModuloDatos::NombreTablaOriginal(conexion.Names(k)).compare(T, Qt::CaseInsensitive) != 0)
                    continue;
                const QString F = conexion.ValueFromIndex(k);
                SentenciaJOIN += QStringLiteral(" JOIN ") + conexion.Names(k) + QStringLiteral(" TAB") + n
                                 + QStringLiteral("     ON ") + F + QStringLiteral(" = ") + QStringLiteral(" TAB") + n
                                 + QLatin1Char('.') + K + QLatin1Char(' ') + QStringLiteral("JOIN GRANTAB GRT") + n
                                 + QStringLiteral("     ON GRT") + n + QStringLiteral(".NombreTabla = ") + Q(T)
                                 + QStringLiteral("     AND GRT") + n + QStringLiteral(".ClaveTabla = TAB") + n
                                 + QLatin1Char('.') + K + QLatin1Char(' ') + QStringLiteral("JOIN GRANALIS GRA") + n
                                 + QStringLiteral("     ON GRT") + n + QStringLiteral(".GrupoAnalisis = GRA") + n
                                 + QStringLiteral(".Codigo ") + QStringLiteral("     AND GRA") + n
                                 + QStringLiteral(".CategoriaGrupo = ") + Q(C);
                // The category is already fixed in the join, so only the code is limited here.
                SentenciaWHERE += QStringLiteral(" AND ")
                                  + CondicionRangoSQL(QStringLiteral("GRA") + n + QStringLiteral(".Codigo"), desde, hasta,
                                                      QStringLiteral("ftString"));
            }
        }
        ++i;
    }
    if (!SentenciaJOIN.isEmpty())
        SentenciaJOIN = QLatin1Char(' ') + SentenciaJOIN + QLatin1Char(' ');
    // Every condition was added with " AND " in front; dropping four characters removes the first
    // AND and leaves its blank, giving " ( GRA0... ) ".
    if (!SentenciaWHERE.isEmpty())
        SentenciaWHERE = QStringLiteral(" (") + SentenciaWHERE.mid(4) + QStringLiteral(") ");
}

// Checks one record, by table and key, against lines "category|from|to". Every range that applies
// must be met, and the first one that is not ends the check; an empty selection accepts any
// record.
bool CumpleCondicionesRangoGA(const QString& NombreTabla, const QString& ValorCampoDeReferencia,
                              const QString& RangoGruposAnalisis, const QString& Origen)
{
    if (RangoGruposAnalisis.trimmed().isEmpty())
        return true;
    const QString mayus = NombreTabla.toUpper();
    QString perfil = mayus;
    static const QList<QPair<QString, QString>> perfiles = {
        {"ARTICULO", "Articulo"}, {"CLIENTE", "Cliente"},   {"PROVEEDR", "Proveedor"}, {"CUENTA", "Cuenta"},
        {"PROCESO", "Proceso"},   {"OPERARIO", "Operario"}, {"PERSONAL", "Personal"},  {"CANDIDAT", "Candidato"},
        {"AGENTE", "Agente"}};
    // Searching inside the name also finds a table whose name carries a prefix or suffix. With no
    // match the upper-case name itself is used as profile.
    for (const auto& p : perfiles)
        if (mayus.contains(p.first)) {
            perfil = p.second;
            break;
        }
    const QStringList categorias = Categorias(perfil);
    const QString tabla = TModuloDatos::NombreTablaOriginal(NombreTabla);
    const QString clave = Origen == QLatin1String("Filtro") && ValorCampoDeReferencia.isEmpty() ? QStringLiteral("???")
                                                                                                 : ValorCampoDeReferencia;
    // The groups are read once for all ranges and then filtered by category in memory.
    const QStringList grupos = Filas(TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT G.CategoriaGrupo, G.Codigo FROM GRANTAB T JOIN GRANALIS G   ON T.GrupoAnalisis = G.Codigo "
                       "  WHERE T.NombreTabla = ")
            + Q(tabla) + QStringLiteral("  AND T.ClaveTabla = ") + Q(clave),
        QStringLiteral("Database"), QString()));
    for (const QString& l : RangoGruposAnalisis.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
        const QString C = l.section(QLatin1Char('|'), 0, 0);
        const QString desde = l.section(QLatin1Char('|'), 1, 1), hasta = l.section(QLatin1Char('|'), 2, 2);
        // Ranges of categories that the table's profile does not use cannot apply to this record
        // and are passed over.
        if (!categorias.contains(C) || (desde.isEmpty() && hasta.isEmpty()))
            continue;
        if (Origen == QLatin1String("Filtro")) {
            if (desde.isEmpty() && grupos.isEmpty())
                continue;
            if (hasta.isEmpty())
                continue;
        }
        // Having a group in the category and having one within the range are tracked apart,
        // because the decision below treats a record without any group differently.
        bool tiene = false, cumple = false;
        for (const QString& g : grupos) {
            if (g.section(QLatin1Char('|'), 0, 0) != C)
                continue;
            tiene = true;
            // Everything after the first separator is taken as the code.
            const QString codigo = g.section(QLatin1Char('|'), 1);
            // Both limits are included and an empty one is open. One group within the range is
            // enough, whatever others the record has.
            if ((desde.isEmpty() || desde <= codigo) && (hasta.isEmpty() || codigo <= hasta))
                cumple = true;
        }
        // Outside "Filtro", a record without a group in the category still passes when there is no
        // lower limit: "Tipo||C" lets it through, "Tipo|A|C" does not.
        if (!cumple && !(Origen != QLatin1String("Filtro") && !tiene && desde.isEmpty()))
            return false;
    }
    return true;
}

namespace {

// One selected row of the grid, copied so that it stays usable after the dataset moves.
struct GrupoElegido {
    QString Grupo, Categoria;
};

// Reading the selected rows means moving the grid's dataset to each of them, so its position is
// kept and restored. A grid that is null or has no dataset gives an empty list.
QList<GrupoElegido> GruposElegidos(TDBGrid* ElGrid)
{
    QList<GrupoElegido> r;
    TDataSet* d = ElGrid && ElGrid->DataSource() ? ElGrid->DataSource()->DataSet() : nullptr;
    if (!d)
        return r;
    const TBookmark marca = d->GetBookmark();
    for (int i = 0; i < ElGrid->SelectedRows().Count(); ++i) {
        d->GotoBookmark(ElGrid->SelectedRows().Items(i));
        r.append({d->FieldByName(QStringLiteral("GrupoAnalisis"))->AsString(),
                  d->FieldByName(QStringLiteral("CategoriaGA"))->AsString()});
    }
    try {
        d->GotoBookmark(marca);
    } catch (const std::exception&) {
    }
    return r;
}

// Only an explicit "SI" counts as agreement; "NO" is passed as the default answer.
bool Pregunta(const QString& Texto)
{
    QString r;
    MensajeConfirmacion(Texto, QStringLiteral("NO"), r);
    return r == QLatin1String("SI");
}

// Walks the active records of a table (all, or all but the one it stood on),
// then goes back to that record and refreshes the table.
template <class F>
void RecorrerRegistros(TQZLTable* Tabla, bool SaltarActual, F&& Accion)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList campos = CamposClaveAdjuntos(Tabla->TableName());
    // The key of the current record is taken before the walk moves away from it.
    const QString actual = ClaveAdjuntos(*Tabla, campos);
    QVariantList valores;
    // The index values are read from the first fields of the table, so finding the record again
    // depends on the key fields coming first, in index order.
    for (int i = 0; i < Tabla->IndexFieldCount() && i < Tabla->FieldCount(); ++i)
        valores << Tabla->Fields(i)->Value();
    for (Tabla->First(); !Tabla->Eof(); Tabla->Next()) {
        if (SaltarActual && ClaveAdjuntos(*Tabla, campos) == actual)
            continue;
        // The record's groups may be filed under an earlier text of it.
        Accion(ClavesAdjuntos(*Tabla, campos).Archivada(GrupoAdjuntos::GruposAnalisis));
    }
    try {
        // The refresh comes before the search, so that the record is looked up in the renewed
        // data. If either fails, the table stays where it is.
        Tabla->Refresh();
        Tabla->FindKey(valores);
    } catch (const std::exception&) {
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace

// Copies the selected groups to the table's active records, except the one it stands on. The first
// question can stop the operation; the second only decides what happens where a record already has
// a group in the same category.
void CopiarGAEnTabla(TQZLTable* Tabla, TDBGrid* ElGrid)
{
    // The selection is read before the table is walked, so the walk cannot disturb it.
    const QList<GrupoElegido> grupos = GruposElegidos(ElGrid);
    if (grupos.isEmpty())
        return;
    if (!Pregunta(QStringLiteral("¡Esta opción copia los GA seleccionados en todos los registros activos de la tabla!. Puede "
                                 "utilizar previamente la opción Filtrar Registros del Menú Ficha para limitar los registros "
                                 "a insertar. ¿Desea continuar?")))
        return;
    const bool sobreescribir =
        Pregunta(QStringLiteral("¿Desea sobreescribir los grupos de análisis en aquellos registros que ya existan?"));
    const QString tabla = TModuloDatos::NombreTablaOriginal(Tabla->TableName());
    RecorrerRegistros(Tabla, true, [&](const QString& clave) {
        for (const GrupoElegido& g : grupos) {
            // Covers whatever group the record has in the category, not just the chosen code. A
            // record thus ends with one group per category: of two chosen from the same category,
            // the last stays when overwriting, and the first when not.
            const QString condicion = QStringLiteral(" WHERE NombreTabla = ") + Q(tabla) + QStringLiteral("   AND ClaveTabla = ")
                                      + Q(clave) + QStringLiteral("   AND GrupoAnalisis IN (SELECT Codigo FROM GRANALIS WHERE "
                                                                  "CategoriaGrupo = ")
                                      + Q(g.Categoria) + QLatin1Char(')');
            // The group the record had in the category is replaced as one piece of work.
            EnTransaccion(QStringLiteral("Database"), [&]() -> bool {
                if (sobreescribir) {
                    if (Fallo(TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("DELETE FROM GRANTAB") + condicion,
                                                                 QStringLiteral("Database"), QString())))
                        return false;
                } else if (!TModuloDatos::EjecutarSentenciaSQL(
                                QStringLiteral("SELECT GrupoAnalisis FROM GRANTAB") + condicion,
                                QStringLiteral("Database"), QString())
                                .isEmpty()) {
                    // An existing group is kept. The error text of a failed query is not empty
                    // either, so nothing is inserted when the check could not be made.
                    return false;
                }
                // The table name goes on the first line and the fields follow as name=value lines;
                // the result decides whether the deletion above stands.
                return TModuloDatos::InsertSQL(QStringLiteral("GRANTAB") + CRLF + QStringLiteral("NombreTabla=") +
                                               tabla + CRLF + QStringLiteral("ClaveTabla=") + clave + CRLF +
                                               QStringLiteral("GrupoAnalisis=") + g.Grupo);
            });
        }
    });
}

// Removes the selected groups from the active records, this time including the one the table
// stands on.
void EliminarGADeTabla(TQZLTable* Tabla, TDBGrid* ElGrid)
{
    const QList<GrupoElegido> grupos = GruposElegidos(ElGrid);
    if (grupos.isEmpty())
        return;
    if (!Pregunta(QStringLiteral("¡Esta opción elimina los GA seleccionados en todos los registros activos de la tabla!. Puede "
                                 "utilizar previamente la opción Filtrar Registros del Menú Ficha para limitar los registros "
                                 "a eliminar. ¿Desea continuar?")))
        return;
    // "SI" widens the deletion from the selected codes to whatever groups the records have in the
    // same categories.
    const bool todos = Pregunta(QStringLiteral("¿Desea eliminar todos los valores de los grupos seleccionados (Pulse \"No\" si "
                                               "sólo desea eliminar los valores seleccionados)?"));
    const QString tabla = TModuloDatos::NombreTablaOriginal(Tabla->TableName());
    RecorrerRegistros(Tabla, false, [&](const QString& clave) {
        // Two selected groups of one category repeat the same deletion when whole categories go;
        // the second finds nothing left.
        for (const GrupoElegido& g : grupos)
            TModuloDatos::EjecutarSentenciaSQL(
                QStringLiteral("DELETE FROM GRANTAB WHERE NombreTabla = ") + Q(tabla) + QStringLiteral("   AND ClaveTabla = ")
                    + Q(clave)
                    + (todos ? QStringLiteral("   AND GrupoAnalisis IN (SELECT Codigo FROM GRANALIS WHERE CategoriaGrupo = ")
                                   + Q(g.Categoria) + QLatin1Char(')')
                             : QStringLiteral("   AND GrupoAnalisis = ") + Q(g.Grupo)),
                QStringLiteral("Database"), QString());
    });
}

QString MantenimientoSeleccionRangos(const QString& Identificacion, const QString& Parametros,
                                     const QString& ValoresIniciales)
{
    QString datos = ValoresIniciales;
    // The values passed in take precedence, and the file is read only when there are none.
    if (datos.isEmpty())
        datos = LeerRangos(Identificacion).Text();
    const QString r = fGENEINIC->MantenimientoLista(Parametros, datos);
    TStringList l;
    l.SetText(r);
    GuardarRangos(Identificacion, l);
    return r;
}

// "Inicializar" empties the stored list and "Agregar" adds Datos to its end; any other action only
// reads. The text returned is the list after the action, even if the file could not be written.
QString GestionSeleccionRangos(const QString& Identificacion, const QString& Accion, const QString& Datos)
{
    TStringList l = LeerRangos(Identificacion);
    if (Accion == QLatin1String("Inicializar")) {
        l.Clear();
        GuardarRangos(Identificacion, l);
    } else if (Accion == QLatin1String("Agregar")) {
        l.Add(Datos);
        GuardarRangos(Identificacion, l);
    }
    return l.Text();
}

// An account is a group when its code is shorter than the configured length: with 8 digits, "430"
// is a group and "43000001" is not.
bool EsGrupo(const QString& CodigoCuenta)
{
    try {
        const QVariant v = ModuloDatos ? ModuloDatos->MirarRegistroSinTabla(QStringLiteral("PARACONT"), QStringLiteral("1"),
                                                                            QStringLiteral("DigitosCuentas"))
                                       : QVariant();
        // Without a data module or a configured value, no account counts as a group.
        if (v.isNull())
            return false;
        // The value is read as the first item of a list. If it is missing or not a number it
        // becomes 0, and no code is shorter than that.
        const int digitos = v.toList().value(0).toString().toInt();
        return CodigoCuenta.size() < digitos;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace gruposanalisis
