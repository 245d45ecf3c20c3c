/*
 * Builds and runs a listing that the user designs over a table: its title, its fields in order and
 * its conditions, kept as named formats in FORMLIST. Abrir comes first, since it picks the data
 * and narrows FORMLIST to this table's formats; CargarFormato then fills the lists that the
 * condition and SQL builders read. Listar takes one of two routes: a physical table is read
 * through a generated SELECT, while a logical one is filtered in place and, if sorted, copied to a
 * temporary table whose key gives the order. Both routes meet in DatosListado, which supplies the
 * export or the report. Cerrar gives the caller's table its filters back.
 */
#include "genew/records/DisenoListado.h"

#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ExportacionRegistros.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/Duplicacion.h"
#include "genew/records/GruposAnalisis.h"
#include "genew/records/TfGENELPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"

#include <QApplication>
#include <QObject>
#include <algorithm>

namespace {

// CargarFormato keeps a field of this name, in either case, out of the lists the user chooses
// from.
const QString kCampoLineaCopia = QStringLiteral("GENEMLISLinea");
// Running number that closes the temporary table's key, so that records with equal sort values
// stay distinct and keep their reading order.
const QString kContador = QStringLiteral("ContadorAutoLP");

// Memo and binary fields cannot take part in an index key or an ORDER BY, and a lookup field takes
// its value from another dataset. Calculated fields do pass, and the temporary table gives them a
// column like the others.
bool NoClasificable(const TField* f)
{
    const TFieldType t = f->DataType();
    return f->Lookup() || t == ftMemo || t == ftFmtMemo || t == ftWideMemo || t == ftGraphic || t == ftBlob;
}

// For example D'Or becomes 'D''Or', and an empty value becomes a pair of quotes.
QString Entrecomillado(const QString& v)
{
    // A quote typed in a value stays inside its literal.
    return QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}


}  // namespace

// The tables and the query are created with this object as their owner, although smart pointers
// hold them as well.
TDisenoListado::TDisenoListado() : m_propietario(new QObject)
{
    m_propietario->setObjectName(QStringLiteral("fGENECPRO"));
}

TDisenoListado::~TDisenoListado()
{
    // The order matters: the temporary table is deleted from the database while its object still
    // exists, and the datasets go before their owner, which would otherwise free them first and
    // leave the smart pointers to free them again.
    DescartarTemporal();
    Query1.reset();
    Formato.reset();
    LaTabla.reset();
    delete m_propietario;
}

QString TDisenoListado::NombreTablaPlano() const
{
    // In logical mode, or before LaTabla exists, the name comes from the caller's table; without
    // one it is empty.
    if (origen == Origen::TablaLogica || !LaTabla)
        return TablaOrigen ? TModuloDatos::NombreTablaOriginal(TablaOrigen->TableName()) : QString();
    return TModuloDatos::NombreTablaOriginal(LaTabla->TableName());
}

// The alternative name wins when there is one, so callers can keep separate sets of formats for
// the same table.
QString TDisenoListado::Prefijo() const
{
    // Stored and looked up by the same 20 characters, so that a long table
    // name finds the formats saved for it.
    return (NombreTablaAlternativo.isEmpty() ? NombreTablaPlano() : NombreTablaAlternativo).left(20);
}

// origen must be set before the call, because it decides which table is opened. The field lists
// are not loaded here; CargarFormato does that. Only the data table decides the result: trouble
// with FORMLIST still returns true.
bool TDisenoListado::Abrir(TQZLTable* Tabla, const QString& NombreTablaAlt, const QString& TituloListado,
                           const QString& Opciones)
{
    TituloListadoPorDefecto = TituloListado;
    // Fields are offered in alphabetical order unless the option word appears somewhere in
    // Opciones.
    CamposOrdenados = !Opciones.contains(QLatin1String("CamposOrdenadosOFF"));
    TablaOrigen = Tabla;
    if (Formato)
        Formato->Close();
    NombreTablaAlternativo = NombreTablaAlt;
    DescartarTemporal();
    bool ok = Tabla && fGENEINIC;
    if (ok && origen == Origen::TablaLogica) {
        // The logical table belongs to the caller and must already be open. Its filters are noted
        // now, before AplicarFiltrosTablaLogica overwrites them.
        GuardarFiltrosAnteriores();
        ok = Tabla->Active();
    } else if (ok) {
        if (!LaTabla) {
            LaTabla = std::make_unique<TQZLTable>(m_propietario);
            LaTabla->setObjectName(QStringLiteral("LaTabla"));
        }
        // The physical route works on a table object of its own, so the caller's cursor and
        // filters are left alone. The object is reused between calls and therefore closed before
        // its name and database change.
        LaTabla->Close();
        LaTabla->SetTableName(TModuloDatos::NombreTablaReal(TModuloDatos::NombreTablaOriginal(Tabla->TableName())));
        LaTabla->SetDatabaseName(Tabla->DatabaseName());
        LaTabla->Loaded();
        ok = fGENEINIC->AperturaTablaOK(LaTabla.get());
    }
    if (!ok) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible abrir las tablas!"));
        return false;
    }
    try {
        if (!Formato) {
            Formato = std::make_unique<TQZLTable>(m_propietario);
            Formato->setObjectName(QStringLiteral("Formato"));
            Formato->SetTableName(TModuloDatos::NombreTablaReal(QStringLiteral("FORMLIST")));
            Formato->SetDatabaseName(fGENEINIC->DatabaseNameTabla(QStringLiteral("FORMLIST")));
            Formato->Loaded();
        }
        if (fGENEINIC->AperturaTablaOK(Formato.get())) {
            // The same prefix at both ends limits navigation to this table's formats. The cursor
            // position is the current format, so First also selects the one to load.
            Formato->SetRange({Prefijo()}, {Prefijo()});
            Formato->First();
        }
    } catch (const std::exception&) {
        // the designer works without formats
    }
    return true;
}

// Each Abrir in logical mode needs its Cerrar before the next one, since a second call here would
// note the listing's own filters as if they were the caller's.
void TDisenoListado::GuardarFiltrosAnteriores()
{
    m_filtrosAnteriores = TablaOrigen->Filter();
    m_filtrosAnterioresCalculados = TablaOrigen->FiltroCalculado();
    m_filteredAnterior = TablaOrigen->Filtered();
    m_filtrosGuardados = true;
}

void TDisenoListado::Cerrar()
{
    if (m_filtrosGuardados && TablaOrigen) {
        // Cleared before the attempt, so a second Cerrar does not restore again over filters the
        // caller has set since.
        m_filtrosGuardados = false;
        try {
            TablaOrigen->SetFiltroCalculado(m_filtrosAnterioresCalculados);
            TablaOrigen->SetFilter(m_filtrosAnteriores);
            TablaOrigen->SetFiltered(m_filteredAnterior);
        } catch (const std::exception&) {
            MensajeAdvertencia(QStringLiteral("¡No ha sido posible restaurar los filtros de la tabla!"));
        }
    }
    DescartarTemporal();
}

// May be called at any moment, also with no temporary table. Errors are swallowed because this
// runs from the destructor and at the start of other operations, and the object is released even
// if the table could not be deleted.
void TDisenoListado::DescartarTemporal()
{
    // Cleared even when there is nothing to delete, so that DatosListado falls back to the
    // caller's table.
    UsaTemporal = false;
    if (!Temporal)
        return;
    try {
        Temporal->Close();
        Temporal->DeleteTable();
    } catch (const std::exception&) {
    }
    Temporal.reset();
}

// ------------------------------------------------------------ formats

QStringList TDisenoListado::NombresFormatos() const
{
    QStringList r;
    if (!Formato || !Formato->Active() || Formato->IsEmpty())
        return r;
    // Reading the names moves the cursor, which is what marks the current format; its name is kept
    // so that the FindKey below can return to it.
    const QString actual = NombreFormatoActual();
    for (Formato->First(); !Formato->Eof(); Formato->Next())
        r << Formato->FieldByName(QStringLiteral("Nombre"))->AsString();
    Formato->FindKey({Prefijo(), actual});
    return r;
}

QString TDisenoListado::NombreFormatoActual() const
{
    if (!Formato || !Formato->Active() || Formato->IsEmpty())
        return QString();
    return Formato->FieldByName(QStringLiteral("Nombre"))->AsString();
}

// When the name is not found, the design in memory stays as it was.
bool TDisenoListado::IrAFormato(const QString& Nombre)
{
    if (!Formato || !Formato->Active() || !Formato->FindKey({Prefijo(), Nombre}))
        return false;
    CargarFormato();
    return true;
}

// The design is reloaded from the record reached, so unsaved changes are lost, even at either end
// where the cursor has nowhere to go.
void TDisenoListado::MoverFormato(Movimiento m)
{
    if (!Formato || !Formato->Active())
        return;
    switch (m) {
    case Movimiento::Primero: Formato->First(); break;
    case Movimiento::Anterior: Formato->Prior(); break;
    case Movimiento::Siguiente: Formato->Next(); break;
    case Movimiento::Ultimo: Formato->Last(); break;
    }
    CargarFormato();
}

// Rebuilds the field lists from the open table, then the design from the current format. With
// Estandar, or with no format, the design is all the available fields, no conditions and the
// default title. ListaCampos, ListaTiposCampo, ListaClasesCampo, Desde and Hasta share one index,
// so a field added to one must be added to all of them.
void TDisenoListado::CargarFormato(bool Estandar)
{
    ListaCampos.clear();
    Categorias.clear();
    Disponibles.clear();
    ListaTiposCampo.clear();
    ListaClasesCampo.clear();
    TDataSet* datos = origen == Origen::TablaLogica ? static_cast<TDataSet*>(TablaOrigen) : LaTabla.get();
    if (datos) {
        for (TField* f : datos->FieldList()) {
            if (f->FieldName().compare(kCampoLineaCopia, Qt::CaseInsensitive) == 0)
                continue;
            // A field barred to the current user never reaches Disponibles, so a stored format
            // that selects it loses it on loading.
            if (ModuloDatos && ModuloDatos->EsCampoNoVisibleUsuarioActual(f->FieldName()))
                continue;
            Disponibles << f->FieldName();
        }
        if (CamposOrdenados)
            Disponibles.sort(Qt::CaseInsensitive);
        for (const QString& n : Disponibles) {
            TField* f = datos->FindField(n);
            ListaCampos << n;
            // Kept as name=type, for example Codigo=ftString, which TipoCampo takes apart again.
            ListaTiposCampo << n + QLatin1Char('=') + NombreTipoCampo(f->DataType());
            ListaClasesCampo << (f->Calculated() ? QStringLiteral("Calculado") : QStringLiteral("Data"));
        }
    }
    NombreTablaGA.clear();
    // Only these four tables have analysis groups, and only on the physical route. Each category
    // of the profile becomes an extra text field with the prefix GA_; it has no TField in the
    // table, and SentenciaListado produces its column with a subquery.
    if (origen == Origen::TablaFisica && TablaOrigen) {
        static const QHash<QString, QString> perfiles{{QStringLiteral("ARTICULO"), QStringLiteral("Articulo")},
                                                      {QStringLiteral("CLIENTE"), QStringLiteral("Cliente")},
                                                      {QStringLiteral("PROVEEDR"), QStringLiteral("Proveedor")},
                                                      {QStringLiteral("CUENTA"), QStringLiteral("Cuenta")}};
        const QString plano = TModuloDatos::NombreTablaOriginal(TablaOrigen->TableName());
        const QString perfil = perfiles.value(plano.toUpper());
        if (!perfil.isEmpty()) {
            NombreTablaGA = plano;
            Categorias = gruposanalisis::ListaCategoriasGAPerfil(perfil).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                               Qt::SkipEmptyParts);
            for (const QString& c : Categorias) {
                Disponibles << QStringLiteral("GA_") + c;
                ListaCampos << QStringLiteral("GA_") + c;
                ListaTiposCampo << QStringLiteral("GA_") + c + QStringLiteral("=ftString");
                ListaClasesCampo << QStringLiteral("Data");
            }
        }
    }
    // Calculated and lookup fields are left out, as the database has no column of theirs to
    // compare. The GA_ names have no TField, so the test lets them through.
    CamposFiltro.clear();
    for (const QString& n : Disponibles) {
        TField* f = datos ? datos->FindField(n) : nullptr;
        if (f && (f->Calculated() || f->Lookup()))
            continue;
        CamposFiltro << n;
    }
    const bool hayFormato = Formato && Formato->Active() && !Formato->IsEmpty();
    if (!hayFormato || Estandar) {
        Titulo = !TituloListadoPorDefecto.isEmpty() ? TituloListadoPorDefecto
                                                    : QStringLiteral("Listado programable de la tabla ") + NombreTablaPlano();
        Seleccionados = Disponibles;
        MemoFiltros.clear();
    } else {
        Titulo = Formato->FieldByName(QStringLiteral("Titulo"))->AsString();
        Seleccionados.clear();
        // The stored order is kept, because it is both the column order and the sort order. Names
        // that are no longer available, or that are repeated, are dropped.
        for (const QString& n :
             Formato->FieldByName(QStringLiteral("ListaSeleccionado"))->AsString().split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                                         Qt::SkipEmptyParts))
            if (Disponibles.contains(n) && !Seleccionados.contains(n))
                Seleccionados << n;
        MemoFiltros = Formato->FieldByName(QStringLiteral("ListaFiltrosSQL"))->AsString();
    }
    // The from and to values are not part of a format, so each load starts with them empty, one
    // pair for each entry of ListaCampos.
    Desde = QStringList(ListaCampos.size(), QString());
    Hasta = Desde;
}

// Overwrites the current format and warns if there is none; GuardarComo is the way to create the
// first one.
bool TDisenoListado::Guardar()
{
    if (!Formato || !Formato->Active() || Formato->IsEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el registro!"));
        return false;
    }
    try {
        Formato->Edit();
        Formato->FieldByName(QStringLiteral("Titulo"))->SetAsString(Titulo);
        Formato->FieldByName(QStringLiteral("ListaSeleccionado"))->SetAsString(Seleccionados.join(CRLF));
        Formato->FieldByName(QStringLiteral("ListaFiltrosSQL"))->SetAsString(MemoFiltros);
        Formato->Post();
        return true;
    } catch (const std::exception&) {
        try {
            // Takes the table out of edit state after a failed Post, so that later moves do not
            // try to post the same record again.
            Formato->Cancel();
        } catch (const std::exception&) {
        }
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el registro!"));
        return false;
    }
}

// Proposes the current name; a blank answer gives up without a message. After a successful Post
// the new record is the current one, so a later Guardar writes to it.
bool TDisenoListado::GuardarComo()
{
    QString nombre = NombreFormatoActual();
    MensajePregunta(QStringLiteral("Introduzca el Nombre del Formato:"), nombre);
    if (nombre.trimmed().isEmpty() || !Formato || !Formato->Active())
        return false;
    try {
        Formato->Append();
        Formato->FieldByName(QStringLiteral("Prefijo"))->SetAsString(Prefijo());
        Formato->FieldByName(QStringLiteral("Nombre"))->SetAsString(nombre);
        Formato->FieldByName(QStringLiteral("Titulo"))->SetAsString(Titulo);
        Formato->FieldByName(QStringLiteral("ListaSeleccionado"))->SetAsString(Seleccionados.join(CRLF));
        Formato->FieldByName(QStringLiteral("ListaFiltrosSQL"))->SetAsString(MemoFiltros);
        Formato->Post();
        return true;
    } catch (const std::exception&) {
        try {
            Formato->Cancel();
        } catch (const std::exception&) {
        }
        MensajeAdvertencia(QStringLiteral("¡Ya existe el formato!"));
        return false;
    }
}

// NO is the default answer and only SI deletes. The cursor then rests on a neighbouring format,
// which is loaded, or the standard design is loaded if that was the last one.
void TDisenoListado::Eliminar()
{
    QString r;
    MensajeConfirmacion(QStringLiteral("¿ Esta seguro de querer eliminar el formato actual ?"), QStringLiteral("NO"), r);
    if (r != QLatin1String("SI") || !Formato || !Formato->Active() || Formato->IsEmpty())
        return;
    try {
        Formato->Delete();
    } catch (const std::exception& e) {
        MensajeAdvertencia(ExceptionMessage(e));
    }
    CargarFormato();
}

// ------------------------------------------------------------ conditions

QString TDisenoListado::TipoCampo(const QString& Campo) const
{
    // The equals sign is part of the comparison so that a name does not match a longer one: Precio
    // does not take the type of PrecioCoste=ftFloat. An unknown field gives an empty type, which
    // the callers treat as text.
    for (const QString& l : ListaTiposCampo)
        if (l.startsWith(Campo + QLatin1Char('=')))
            return l.mid(Campo.size() + 1);
    return QString();
}

// Callers must check ok before using the result, since text that is not a date gives an empty
// string and not a literal.
QString TDisenoListado::FechaEnModo(const QString& Texto, bool& ok) const
{
    TDateTime d;
    ok = TryStrToDate(Texto.trimmed(), d);
    if (!ok)
        return QString();
    // Our keyed tables filter in SQL as well, so both modes write the
    // database's date format.
    return Entrecomillado(FormatDateTime(AjustesSQL().FormatoFechaSQL, d));
}

// Adds one condition on a line of its own, joined to the previous one by AND. With (Codigo >=
// '10') in the memo, adding Nombre = A leaves (Codigo >= '10') AND on the first line and (Nombre =
// 'A') on the second. An empty value adds nothing.
bool TDisenoListado::AgregarFiltro(const QString& Campo, const QString& Operador, const QString& Valor)
{
    if (Valor.isEmpty())
        return false;
    QStringList lineas = MemoFiltros.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Blank lines at the end go first so that AND lands on the last real condition. An empty memo
    // splits into one empty line, which is removed too, so the first condition gets no AND.
    while (!lineas.isEmpty() && lineas.last().trimmed().isEmpty())
        lineas.removeLast();
    if (!lineas.isEmpty())
        lineas.last() += QStringLiteral(" AND");
    const QString tipo = TipoCampo(Campo);
    QString valor;
    bool ok = true;
    if (tipo == QLatin1String("ftString") || tipo == QLatin1String("ftTime")) {
        valor = Entrecomillado(Valor);
    } else if (tipo == QLatin1String("ftDate") || tipo == QLatin1String("ftDateTime")) {
        valor = FechaEnModo(Valor, ok);
    } else if (tipo == QLatin1String("ftFloat")) {
        QString v = Valor;
        // A point with no comma is taken as the decimal mark, so 2.5 becomes 2,5 before
        // conversion. In 1.234,5 the comma already plays that part and the text is left alone.
        if (v.contains(QLatin1Char('.')) && !v.contains(QLatin1Char(',')))
            v[v.indexOf(QLatin1Char('.'))] = QLatin1Char(',');
        valor = ValorASQL(TextoANumeroPuntoDecimal(v, QString()));
    } else {
        valor = Entrecomillado(Valor);
    }
    if (ok)
        lineas << QLatin1Char('(') + Campo + QLatin1Char(' ') + Operador + QLatin1Char(' ') + valor + QLatin1Char(')');
    MemoFiltros = lineas.join(CRLF);
    return ok;
}

// Joins the from and to values of either the calculated fields or the rest. For Codigo from 10 to
// 20 the ordinary form is ((Codigo >= '10') AND (Codigo <= '20')); for a calculated field the same
// limits come without parentheses. An empty limit adds no condition, and no limits at all give an
// empty string.
QString TDisenoListado::Condicion(bool Calculados) const
{
    QString c;
    const QString abre = Calculados ? QString() : QStringLiteral("(");
    const QString cierra = Calculados ? QString() : QStringLiteral(")");
    for (int i = 0; i < ListaCampos.size(); ++i) {
        if ((ListaClasesCampo.value(i) == QLatin1String("Calculado")) != Calculados)
            continue;
        const QString campo = ListaCampos[i];
        const QString tipo = TipoCampo(campo);
        const bool fecha = tipo == QLatin1String("ftDate") || tipo == QLatin1String("ftDateTime");
        const QString desde = Desde.value(i), hasta = Hasta.value(i);
        // Dates are rewritten in the database's format; values of the other types, numbers
        // included, go as quoted text.
        auto valor = [&](const QString& v, bool& ok) {
            ok = true;
            return fecha ? FechaEnModo(v, ok) : Entrecomillado(v);
        };
        bool ok = true;
        if (!desde.isEmpty()) {
            const QString v = valor(desde, ok);
            if (!ok)
                continue;
            c += QStringLiteral(" AND ") + abre + campo + QStringLiteral(" >= ") + v + cierra;
        }
        if (!hasta.isEmpty()) {
            const QString v = valor(hasta, ok);
            if (!ok)
                continue;
            c += QStringLiteral(" AND ") + abre + campo + QStringLiteral(" <= ") + v + cierra;
        }
    }
    if (c.isEmpty())
        return c;
    // Each condition was added with AND in front, so the five characters of the first one, spaces
    // included, are cut off.
    c = c.mid(5);
    return Calculados ? c : QLatin1Char('(') + c + QLatin1Char(')');
}

QString TDisenoListado::CondicionDesdeHasta() const
{
    return Condicion(false);
}

// Calculated fields exist only in the dataset, so their limits go to the table's FiltroCalculado,
// apart from the condition meant for the database.
QString TDisenoListado::CondicionCamposCalculados() const
{
    return Condicion(true);
}

// ------------------------------------------------------------ physical mode

QString TDisenoListado::SentenciaListado() const
{
    if (!LaTabla)
        return QString();
    const QString fisica = LaTabla->TableName();
    QStringList orden;
    // The sort follows the first ten chosen fields in their order. A memo among them is skipped,
    // but an eleventh field does not take its place. The GA_ columns have no TField and are
    // recognised by their prefix.
    for (const QString& n : Seleccionados.mid(0, 10)) {
        TField* f = LaTabla->FindField(n);
        if (n.startsWith(QLatin1String("GA_")) || (f && !NoClasificable(f)))
            orden << n;
    }
    // The inner SELECT adds the category columns and the outer one picks the chosen fields. The
    // nesting is needed because a WHERE cannot name an alias defined in its own SELECT, and the
    // conditions may use the GA_ columns.
    QStringList interior{QStringLiteral("SELECT *")};
    // TOP 1 keeps the subquery to the single value a column may hold: a record with several groups
    // in the category shows one of them, and a record with none shows null.
    for (const QString& c : Categorias)
        interior << QStringLiteral(", (SELECT TOP 1 GT.GrupoAnalisis FROM GRANTAB GT    INNER JOIN GRANALIS GR ON GR.Codigo = "
                                   "GT.GrupoAnalisis AND GR.CategoriaGrupo = ")
                        + Entrecomillado(c) + QStringLiteral("   WHERE GT.NombreTabla = ") + Entrecomillado(NombreTablaGA)
                        + QStringLiteral(" AND GT.ClaveTabla = ") + fisica + QStringLiteral(".Codigo) AS GA_")
                        + QString(c).remove(QLatin1Char(' '));
    interior << QStringLiteral("FROM ") + fisica;
    QStringList lineas{QStringLiteral("SELECT ") + Seleccionados.join(QLatin1Char(',')) + QStringLiteral(" FROM (")
                       + interior.join(CRLF) + CRLF + QStringLiteral(") Tabla")};
    QString donde;
    // The parentheses keep an OR typed in the memo from escaping the range: (A OR B) AND (range).
    if (!MemoFiltros.trimmed().isEmpty())
        donde = QLatin1Char('(') + MemoFiltros + QLatin1Char(')');
    const QString rango = CondicionDesdeHasta();
    if (!rango.isEmpty())
        donde += (donde.isEmpty() ? QString() : QStringLiteral(" AND ")) + rango;
    if (!donde.isEmpty())
        lineas << QStringLiteral("WHERE ") + donde;
    // Nothing sortable chosen: no ORDER BY rather than a broken statement.
    if (Clasificado && !orden.isEmpty())
        lineas << QStringLiteral("ORDER BY ") + orden.join(QLatin1Char(','));
    return lineas.join(CRLF);
}

// Builds and opens the statement afresh each time, so this is the call that brings a changed
// design into the data.
bool TDisenoListado::EjecutarConsultaListado()
{
    CursorEspera espera;
    if (!Query1) {
        Query1 = std::make_unique<TQZLQuery>(m_propietario);
        Query1->setObjectName(QStringLiteral("Query1"));
    }
    Query1->Close();
    if (fGENEINIC)
        Query1->SetDatabaseName(fGENEINIC->Database->DatabaseName());
    Query1->SQL.SetText(SentenciaListado());
    try {
        Query1->Open();
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("Imposible ejecutar la sentencia SQL. Motivo: ") + ExceptionMessage(e));
        return false;
    }
    // Ten characters are enough for a date such as dd/mm/yyyy.
    for (TField* f : Query1->FieldList())
        if (f->DataType() == ftDateTime || f->DataType() == ftDate || f->DataType() == ftTime)
            f->SetDisplayWidth(10);
    return true;
}

// ------------------------------------------------------------ logical mode

bool TDisenoListado::AplicarFiltrosTablaLogica()
{
    if (!TablaOrigen)
        return false;
    QString memo = MemoFiltros;
    memo.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral("\r\n"));
    memo = memo.trimmed();
    try {
        // Filtering is off while both conditions change, so the table does not work for a moment
        // with a new one beside an old one.
        TablaOrigen->SetFiltered(false);
        TablaOrigen->SetFiltroCalculado(CondicionCamposCalculados());
        QString filtro = memo.isEmpty() ? QString() : QLatin1Char('(') + memo + QLatin1Char(')');
        const QString rango = CondicionDesdeHasta();
        if (!rango.isEmpty())
            filtro += (filtro.isEmpty() ? QString() : QStringLiteral(" AND ")) + rango;
        // The memo holds one condition per line, while the filter is passed as a single line.
        filtro.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
        TablaOrigen->SetFilter(filtro);
        TablaOrigen->SetFiltered(true);
    } catch (const std::exception& e) {
        // A condition the table refuses leaves it unfiltered, and says why.
        MensajeAdvertencia(ExceptionMessage(e));
        try {
            // The conditions are cleared with the table closed, so that it reopens without the one
            // it refused. The false result then stops Listar.
            TablaOrigen->Close();
            TablaOrigen->SetFiltered(false);
            TablaOrigen->SetFilter(QString());
            TablaOrigen->SetFiltroCalculado(QString());
            TablaOrigen->Open();
        } catch (const std::exception&) {
        }
        return false;
    }
    return true;
}

// The chosen fields come first, in their order, and the rest follow, so the temporary table
// receives a column for each field of the source. Chosen names the dataset lacks are passed over.
QList<TField*> TDisenoListado::CamposEnOrdenRejilla(TDataSet* DataSet) const
{
    QList<TField*> r;
    if (!DataSet)
        return r;
    for (const QString& n : Seleccionados)
        if (TField* f = DataSet->FindField(n); f && !r.contains(f))
            r << f;
    for (TField* f : DataSet->FieldList())
        if (!r.contains(f))
            r << f;
    return r;
}

QString TDisenoListado::EstructuraClasificacion(TDataSet* DataSet) const
{
    const QList<TField*> campos = CamposEnOrdenRejilla(DataSet);
    QString e = QStringLiteral("Tabla Temporal") + CRLF;
    QStringList clave;
    int n = 1, ordenables = 0;
    bool contador = false;
    auto lineaContador = [&] {
        e += QStringLiteral("/C/%1/%2/ftInteger/0/*/").arg(n++).arg(kContador) + CRLF;
        contador = true;
    };
    for (TField* f : campos) {
        if (NoClasificable(f))
            continue;
        // The key takes ten sortable fields at most; later ones are still copied, as plain
        // columns.
        const bool enClave = ordenables < 10;
        e += QStringLiteral("/C/%1/%2/%3/%4/").arg(n++).arg(f->FieldName(), NombreTipoCampo(f->DataType())).arg(f->Size())
             + (enClave ? QStringLiteral("*/") : QString()) + CRLF;
        if (enClave)
            clave << f->FieldName();
        // The counter goes in right after the tenth field, so that the key columns stand together
        // at the front of the table.
        if (++ordenables == 10)
            lineaContador();
    }
    // With fewer than ten sortable fields the counter follows the last one. With none there is
    // neither counter nor key, and the index line ends empty.
    if (!contador && ordenables > 0)
        lineaContador();
    // Fields that cannot be sorted are placed last, outside the key, so that their contents still
    // reach the listing.
    for (TField* f : campos)
        if (NoClasificable(f))
            e += QStringLiteral("/C/%1/%2/%3/%4/").arg(n++).arg(f->FieldName(), NombreTipoCampo(f->DataType())).arg(f->Size())
                 + CRLF;
    if (contador)
        clave << kContador;
    return e + QStringLiteral("/I/1/<Primary>/") + (clave.isEmpty() ? QString() : clave.join(QLatin1Char(';')) + QLatin1Char(';'));
}

// Sorts by inserting the records that pass the source's filter into a table whose primary key is
// the wanted order. Filters must therefore be applied first, as Listar does.
bool TDisenoListado::ClasificarTablaLogica()
{
    DescartarTemporal();
    if (!TablaOrigen || !fGENEINIC)
        return false;
    Temporal = std::make_unique<TQZLTable>(m_propietario);
    Temporal->setObjectName(QStringLiteral("Temporal"));
    Temporal->Mostrar100Percent = true;
    if (!fGENEINIC->CreacionTablaOK(Temporal.get(), EstructuraClasificacion(TablaOrigen), -1) || !Temporal->Active()) {
        DescartarTemporal();
        return false;
    }
    fGENEINIC->MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Clasificación de Registros"),
                               QStringLiteral("Clasificando..."));
    const bool conContador = Temporal->FindField(kContador) != nullptr;
    int contador = 0;
    for (TablaOrigen->First(); !TablaOrigen->Eof(); TablaOrigen->Next()) {
        try {
            Temporal->Append();
            duplicacion::CopiaCamposCoincidentes(TablaOrigen, Temporal.get(), QString(), QString());
            // Two records with the same sort values get, say, 4 and 5, so the primary key accepts
            // both. A record that fails still uses up its number, which only leaves a gap.
            if (conContador)
                Temporal->FieldByName(kContador)->SetAsInteger(++contador);
            Temporal->Post();
        } catch (const std::exception&) {
            // a record the copy cannot hold is left out of the listing
            if (Temporal->State() == dsInsert || Temporal->State() == dsEdit)
                Temporal->Cancel();
        }
    }
    for (TField* f : TablaOrigen->FieldList())
        if (TField* g = Temporal->FindField(f->FieldName()))
            g->SetDisplayWidth(f->DisplayWidth());
    fGENEINIC->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    Temporal->Close();
    Temporal->Open();
    // The widths are copied again because reopening the table can build its fields anew.
    for (TField* f : TablaOrigen->FieldList())
        if (TField* g = Temporal->FindField(f->FieldName()))
            g->SetDisplayWidth(f->DisplayWidth());
    // Set only once the copy is complete, so DatosListado does not hand out a half-filled table.
    UsaTemporal = true;
    return true;
}

// The result can be null, for instance in physical mode before the query exists, so callers must
// test it.
TDataSet* TDisenoListado::DatosListado() const
{
    if (origen == Origen::TablaFisica)
        return Query1.get();
    if (UsaTemporal && Temporal)
        return Temporal.get();
    return TablaOrigen;
}

// ------------------------------------------------------------ the listing

void TDisenoListado::Listar()
{
    if (origen == Origen::TablaLogica) {
        // These filters stay on the caller's table after the listing, until Cerrar restores the
        // earlier ones.
        if (!AplicarFiltrosTablaLogica())
            return;
        if (Clasificado) {
            // A grid on the caller's table would otherwise scroll through each record copied.
            // Controls are enabled again before the result is tested, so a failed sort does not
            // leave the grid frozen.
            TablaOrigen->DisableControls();
            const bool ok = ClasificarTablaLogica();
            TablaOrigen->EnableControls();
            if (!ok)
                return;
        }
    } else if (!Query1 || !Query1->Active()) {
        // A query that is already open is listed as it stands; after a change of design
        // EjecutarConsultaListado has to be called first.
        if (!EjecutarConsultaListado())
            return;
    }
    TDataSet* datos = DatosListado();
    if (!datos)
        return;
    QStringList orden;
    for (TField* f : datos->FieldList()) {
        const int i = Seleccionados.indexOf(f->FieldName());
        // Positions count from 1 and fields not chosen get 999. With Nombre and Codigo chosen,
        // they get 1 and 2.
        f->Tag = i < 0 ? 999 : i + 1;
    }
    if (ExportarExcel) {
        ExportarRegistrosAExcel(datos, nullptr, QStringLiteral("LISTPRG.XLS"), QString());
    } else {
        TfGENELPRO listado;
        listado.NumeroColumnasFicha = NumeroColumnasFicha;
        listado.NumeroLineasMemoFicha = NumeroLineasMemoFicha;
        listado.EsFormatoFicha = FormatoFicha;
        listado.SepararPorPaginas = SepararPorPaginas;
        listado.SetDataSet(datos);
        listado.SetTitulo(Titulo);
        // The option has the opposite sense: limiting the words turns wrapping off.
        listado.TieneWordWrap = !LimitarPalabras;
        listado.ColumnasConTotales = QStringLiteral("Todas");
        listado.SetApaisado(Apaisado);
        listado.TamanioPagina = Tamanio;
        listado.LBFont = Letra;
        // The caller's table keeps its field order: the columns follow the
        // chosen order.
        if (datos == TablaOrigen)
            listado.OrdenCampos = Seleccionados;
        // Nothing is shown or printed when the report cannot be prepared.
        if (listado.QuickReport->Prepare()) {
            if (VisualizacionPrevia)
                MostrarPrevisualizacion(*listado.QuickReport);
            else
                ImprimirQR(*listado.QuickReport);
        }
    }
    // Only the flag is cleared, so DatosListado returns the caller's table again; the copy itself
    // stays until the next sort or Cerrar.
    if (origen == Origen::TablaLogica && UsaTemporal)
        UsaTemporal = false;
}

// Sets how date and time fields are shown in the given dataset, leaving other types as they are.
// It changes the field objects themselves, so it must be applied again if they are recreated.
void TDisenoListado::FormatosFechaHora(TDataSet* DataSet)
{
    if (!DataSet)
        return;
    for (TField* f : DataSet->FieldList()) {
        auto* fecha = qobject_cast<TDateTimeField*>(f);
        if (!fecha)
            continue;
        // The name decides, in upper or lower case: HoraEntrada shows only its time, while Fecha
        // shows only its date.
        if (f->FieldName().toUpper().contains(QLatin1String("HORA"))) {
            f->EditMask.clear();
            fecha->DisplayFormat = QStringLiteral("hh:nn:ss");
            f->OnGetText = [](TField* Sender, QString& Text, bool DisplayText) {
                TModuloDatos::GetTextHora(Sender, Text, DisplayText);
            };
        } else {
            f->OnGetText = [](TField* Sender, QString& Text, bool DisplayText) {
                TModuloDatos::GetTextFecha(Sender, Text, DisplayText);
            };
        }
        f->SetDisplayWidth(10);
    }
}
