// The keyed table: construction, properties, the index catalogue, the
// statements it generates, opening, block reading, navigation, bookmarks and
// the reload.
#include "components/QZLTable.h"

#include "components/QZLComponents.h"
#include "components/QZLDataSource.h"
#include "components/QZLDatabase.h"
#include "components/QZLTableInterno.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/core/Variant.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"

#include <QtEndian>
#include <climits>

using namespace qzltable;

// ====================================================================== shared pieces

namespace qzltable {

// Opens this query on rows already read: they wait in m_rows until Open reaches InternalOpen,
// which takes them instead of running the SQL. The pointer is dropped on success and on failure
// alike, so a later plain Open runs its own statement.
void TConsultaAux::AbrirFilas(TRecordSetPtr rows, const QString& sql)
{
    Close();
    SQL.SetText(sql);
    m_rows = std::move(rows);
    try {
        Open();
    } catch (...) {
        m_rows.reset();
        throw;
    }
    m_rows.reset();
}

void TConsultaAux::InternalOpen()
{
    if (m_rows) {
        SetRecordset(m_rows);
        return;
    }
    TADOQuery::InternalOpen();
}

// Part n, counted from 0, of a separated text: "a|b" with n = 1 gives "b". A negative n gives an
// empty string, where section() itself would count from the end.
QString Item(const QString& texto, int n, QChar separador)
{
    if (texto.isEmpty() || n < 0)
        return QString();
    return texto.section(separador, n, n);
}

void MensajeSimple(const QString& texto)
{
    MessageRequest m;
    m.kind = QStringLiteral("M");
    m.text = texto;
    Interaction().message(m);
}

}  // namespace qzltable

namespace {

const QString kPercent100 = QStringLiteral("100 PERCENT");

// The statement text of the SQL list without the line break the list adds.
QString TextoSentencia(const TStringList& sql)
{
    QString s = sql.Text();
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

QString ConBloques(const QString& texto) { return QStringLiteral("(") + texto + QStringLiteral(")"); }

}  // namespace

// ====================================================================== life

TQZLTable::TQZLTable(QObject* owner) : TADOQuery(owner)
{
    EnableBCD = false;
    ParamCheck = false;
    // The auxiliary query reads blocks and probes, so the table's own cursor and SQL stay as they
    // are while rows are fetched. Its concrete type matters: EnPrimerBloque and EnUltimoBloque
    // cast ADOQueryAux back to TConsultaAux.
    auto* aux = new TConsultaAux(this);
    aux->EnableBCD = false;
    aux->ParamCheck = false;
    aux->CommandTimeout = 0;
    ADOQueryAux = aux;
    TADOQuery::SetOnFilterRecord([this](TDataSet* ds, bool& accept) { FiltrarRegistro(ds, accept); });
}

TQZLTable::~TQZLTable() = default;

void TQZLTable::Loaded()
{
    // The hooks go in once. A second pass would store the table's own handlers as the old ones and
    // lose those that the window had set.
    if (m_loaded)
        return;
    m_loaded = true;
    FOldOnNewRecord = OnNewRecord;
    OnNewRecord = [this](TDataSet* ds) { NuevoRegistroMaestro(ds); };
    FOldAfterDelete = AfterDelete;
    AfterDelete = [this](TDataSet* ds) { DespuesDeBorrar(ds); };
}

// ====================================================================== properties

void TQZLTable::SetDatabaseName(const QString& value)
{
    fDatabaseName = value;
    // The auxiliary query has to read over the same connection, so it is brought in line as soon
    // as the assignment succeeds; LeerFilas repeats this before each read.
    if (TQZLDatabase::AsignarConexion(*this, value, true, QStringLiteral("TQZLTable")))
        SincronizarAux();
}

void TQZLTable::SetTableName(const QString& value)
{
    if (value == fTableName)
        return;
    if (TDataSet::Active())
        Close();
    fTableName = value;
    UpdateTableName = value;
    // The catalogue is loaded for the new name before the index is resolved, because the index
    // lookup reads ListaCamposIndices. The old statement is cleared as well, since it names the
    // previous table.
    CargarIndicesTabla();
    SQL.Clear();
    SetIndexName(QString());
}

// Besides the field names, the call renews TiposCamposIndice and EsIndiceUnico, so that the three
// describe the same index.
void TQZLTable::ResolverIndice() { NombresCamposIndice = CargarCamposIndice(fTableName, fIndexName); }

void TQZLTable::SetIndexName(const QString& value)
{
    // Clearing a name that is already empty must not disturb an order chosen through the index
    // field names. SetIndexFieldNames has the mirror image of this test.
    if (value.isEmpty() && fIndexName.isEmpty() && !fIndexFieldNames.isEmpty())
        return;
    const QStringList antes = NombresCamposIndice;
    fIndexName = value;
    ResolverIndice();
    // Rows are read again only if the table is open on a statement and the field list has really
    // changed; two index names over the same fields cause no read.
    if (Active() && !TextoSentencia(SQL).isEmpty() && antes != NombresCamposIndice) {
        if (!Range.isEmpty())
            CancelRange();
        else
            EjecutarYCargar(ConstruirSentenciaSQL(QStringLiteral("first")));
    }
}

void TQZLTable::SetIndexFieldNames(const QString& value)
{
    if (value.isEmpty() && fIndexFieldNames.isEmpty() && !fIndexName.isEmpty())
        return;
    const QStringList antes = NombresCamposIndice;
    fIndexFieldNames = value;
    // Fields given directly bypass the catalogue lookup, so uniqueness and types are worked out
    // here. "A; B" becomes the list A, B and is handed on as "A|B", the form the catalogue lines
    // use. An empty value goes back to the index name.
    if (!value.isEmpty()) {
        QStringList campos;
        for (const QString& c : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            campos << c.trimmed();
        NombresCamposIndice = campos;
        CalcularIndiceUnico(fTableName, QString(), campos.join(QLatin1Char('|')));
        TiposCamposIndice = ObtenerTiposCampos(fTableName, campos);
    } else {
        ResolverIndice();
    }
    if (Active() && !TextoSentencia(SQL).isEmpty() && antes != NombresCamposIndice)
        EjecutarYCargar(ConstruirSentenciaSQL(QStringLiteral("first")));
}

void TQZLTable::SetDescendingFields(const QString& value)
{
    if (value == fDescendingFields)
        return;
    fDescendingFields = value;
    // The rows held are in the old order, so an open table starts again from its first block. A
    // closed one takes up the new directions when its next statement is built.
    if (Active() && !TextoSentencia(SQL).isEmpty())
        EjecutarYCargar(ConstruirSentenciaSQL(QStringLiteral("first")));
}

void TQZLTable::ReadOnlyChanged()
{
    TADOQuery::ReadOnlyChanged();
    try {
        const TADOLockType tipo = ReadOnly() ? ltReadOnly : ltOptimistic;
        SetLockType(tipo);
        // The auxiliary query gets the same lock type because the blocks that the table shows are
        // read through it. An error in setting it is swallowed and leaves the property change
        // standing.
        ADOQueryAux->SetLockType(tipo);
    } catch (const Exception&) {
    }
}

// ====================================================================== the grid and the owner

TDBGrid* TQZLTable::Grid() const { return MyDataSource ? MyDataSource->MyGrid() : nullptr; }

bool TQZLTable::GridVisible() const
{
    const TDBGrid* g = Grid();
    return g && g->isVisible();
}

int TQZLTable::FilasVisiblesGrid() const
{
    const TDBGrid* g = Grid();
    return g ? g->VisibleRowCount() : 0;
}

// Tells whether a lookup field or lookup combo box below the same parent takes its list from this
// table. Such a list needs every row at hand, so Construir then asks for 100 PERCENT and
// LeeEnBloques answers false. A table without a parent has nowhere to search and answers false.
bool TQZLTable::EsOrigenLookup() const
{
    const QObject* owner = parent();
    if (!owner)
        return false;
    for (const TField* f : owner->findChildren<TField*>())
        if (f->Lookup() && f->LookupDataSet.data() == this)
            return true;
    for (const TDBLookupComboBox* c : owner->findChildren<TDBLookupComboBox*>())
        if (c->ListSource() && c->ListSource()->DataSet() == this)
            return true;
    return false;
}

// False as soon as one condition calls for the complete set of rows. It differs from the size
// rules in Construir on two points: a multi-select grid counts here even while hidden, and the
// uniqueness of the index is not looked at.
bool TQZLTable::LeeEnBloques() const
{
    const TDBGrid* g = Grid();
    return !FExtOnFilterRecord && fFiltroCalculado.isEmpty() && !EsOrigenLookup() &&
           !Seam<InformesTabla>::get().EsDataSetDeInforme(this) && !(g && (g->Options() & dgMultiSelect)) &&
           !Mostrar100Percent;
}

// ====================================================================== catalogue

QString TQZLTable::ConsultaTexto(const QString& sql)
{
    // The rows as text, as EjecutarConsultaTexto gives them, but read by
    // column position: the catalogue query names two columns "Name", and the
    // datasets bind result columns to fields by name.
    TADOConnection* conexion = Connection();
    // With neither a connection nor a connection string there is no server to ask, and the answer
    // is an empty text instead of an error.
    if (!conexion && ConnectionString().isEmpty())
        return QString();
    const db::Result r = ActiveConnection().exec(sql);
    QStringList filas;
    for (const QVariantList& fila : r.rows) {
        QStringList valores;
        for (const QVariant& v : fila)
            valores << VarToStr(v);
        // Values are joined by "|" and rows by line breaks, so that SplitLines and Item can take
        // them apart again; a row of the column type query looks like "CODIGO|int".
        filas << valores.join(QLatin1Char('|'));
    }
    return filas.join(QStringLiteral("\r\n"));
}

namespace {

// The value of a name=value line of the catalogue (names compared without regard to case).
QString ValorCatalogo(const QStringList& lista, const QString& nombre)
{
    for (const QString& l : lista) {
        // Only the first "=" separates, and the first matching line wins: "CLI_Clave1=A|B" asked
        // for as "cli_clave1" gives "A|B". An unknown name gives an empty string, just as an index
        // without fields does.
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq >= 0 && l.left(eq).compare(nombre, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return QString();
}

}  // namespace

// Fills ListaCamposIndices with lines such as "CLIENTES_Clave1=CODIGO|FECHA". The list is emptied
// first, so without a table name or a connection it stays empty, and CargarCamposIndice tries the
// load again when it next needs it.
void TQZLTable::CargarIndicesTabla()
{
    ListaCamposIndices.clear();
    if (fTableName.isEmpty())
        return;
    QString nombre = fTableName;
    // The owner prefix is cut out for the name comparison only: dbo.CLIENTES looks for indexes
    // that begin with CLIENTES_, while the catalogue is still asked with the full table name.
    const int dbo = nombre.indexOf(QLatin1String("dbo."));
    if (dbo >= 0)
        nombre.remove(dbo, 4);
    if (!Connection() && ConnectionString().isEmpty())
        return;
    // The catalogue's indexes named after the table (TABLA_Clave1, TABLA_Clave2 ...).
    const QString prefijo = nombre + QLatin1Char('_');
    for (const db::IndexInfo& i : ActiveConnection().indexes(fTableName))
        if (i.name.startsWith(prefijo, Qt::CaseInsensitive))
            ListaCamposIndices << i.name + QLatin1Char('=') + i.fields.join(QLatin1Char('|'));
}

QStringList TQZLTable::CargarCamposIndice(const QString& tabla, const QString& indice)
{
    if (ListaCamposIndices.isEmpty())
        CargarIndicesTabla();
    QString i = indice;
    // A name without an underscore is a short one: for the table CLIENTES, "Clave2" becomes
    // "CLIENTES_Clave2" and an empty name becomes "CLIENTES_Clave1". A name with an underscore is
    // looked up as given.
    if (!i.contains(QLatin1Char('_')))
        i = QuitarPrefijoTabla(tabla) + QLatin1Char('_') + (i.isEmpty() ? QStringLiteral("Clave1") : i);
    const QString valor = ValorCatalogo(ListaCamposIndices, i);
    const QStringList campos = valor.isEmpty() ? QStringList() : valor.split(QLatin1Char('|'));
    TiposCamposIndice = ObtenerTiposCampos(tabla, campos);
    // An index the catalogue does not know has no fields and is never unique.
    if (valor.isEmpty())
        EsIndiceUnico = false;
    else
        CalcularIndiceUnico(tabla, i, valor);
    return campos;
}

void TQZLTable::CalcularIndiceUnico(const QString& tabla, const QString& indice, const QString& campos)
{
    // An index with this name part counts as unique without a look at its fields.
    if (indice.contains(QLatin1String("_Clave1"))) {
        EsIndiceUnico = true;
        return;
    }
    if (ListaCamposIndices.isEmpty())
        CargarIndicesTabla();
    const QString primaria = ValorCatalogo(ListaCamposIndices, QuitarPrefijoTabla(tabla) + QStringLiteral("_Clave1"));
    // Without a known Clave1 uniqueness cannot be shown. The index then counts as not unique,
    // which makes Construir ask for all rows unless an earlier size rule applies.
    if (primaria.isEmpty()) {
        EsIndiceUnico = false;
        return;
    }
    // An index is unique when it contains every field of Clave1, in whatever order: with Clave1 =
    // A|B, the list C|B|A is unique and A|C is not. The bars at both ends make whole names match,
    // so that COD is not found inside CODIGO.
    const QString lista = QLatin1Char('|') + campos + QLatin1Char('|');
    bool unico = true;
    for (const QString& c : primaria.split(QLatin1Char('|')))
        unico = unico && lista.contains(QLatin1Char('|') + c + QLatin1Char('|'));
    EsIndiceUnico = unico;
}

QStringList TQZLTable::ObtenerTiposCampos(const QString& tabla, const QStringList& campos)
{
    QStringList tipos;
    if (campos.isEmpty())
        return tipos;
    const QString sql = QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = ") +
                        db::QuoteSqlString(QuitarPrefijoTabla(tabla));
    const QStringList filas = SplitLines(ConsultaTexto(sql));
    // The types are collected in the order of the index fields, not in that of the rows returned,
    // because Literal picks a type by the position of its field. The names must agree in letter
    // case too.
    for (const QString& campo : campos) {
        for (const QString& fila : filas) {
            if (Item(fila, 0, QLatin1Char('|')) == campo) {
                tipos << Item(fila, 1, QLatin1Char('|'));
                break;
            }
        }
    }
    return tipos;
}

// ====================================================================== statements

QString TQZLTable::Literal(int i, const QString& texto) const
{
    // value() gives an empty string for a position beyond either list, where an index operator
    // would run past its end.
    return ValorSQLPorTipo(texto, TiposCamposIndice.value(i), NombresCamposIndice.value(i));
}

// Builds the condition shared by all generated statements. The range always applies, the three
// filter texts only while Filtered is on. Each part gets its own parentheses so that an OR inside
// it cannot break the chain: the range "A=1 OR A=2" and the filter "B=3" give "(A=1 OR A=2) AND
// (B=3)". With no parts the text is empty, and the callers then leave out their WHERE or AND.
QString TQZLTable::CalculaRangoFiltro() const
{
    QStringList partes;
    if (!Range.isEmpty())
        partes << ConBloques(Range);
    if (Filtered()) {
        for (const QString* f : {&fFilter, &fFiltroWHERE, &fFiltroUsuario})
            if (!f->isEmpty())
                partes << ConBloques(*f);
    }
    return partes.join(QStringLiteral(" AND "));
}

namespace {

// Whether an index field is ordered the other way (";"-list of fields).
bool Invertido(const QString& campo, const QString& descendentes)
{
    // The added semicolons make this a whole-name match, so COD is not found in "CODIGO;FECHA".
    // Letter case counts, and so does a blank next to a name.
    return (QLatin1Char(';') + descendentes + QLatin1Char(';')).contains(QLatin1Char(';') + campo + QLatin1Char(';'));
}

// Index fields with their directions: "A ASC, B DESC".
QString ListaOrden(const QStringList& campos, const QString& descendentes, bool desc)
{
    // Without index fields the order is by the first column of the result.
    if (campos.isEmpty())
        return QStringLiteral("1 ") + (desc ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    QStringList partes;
    // Asking for the descending order turns each field round. For A, B with B in the descending
    // list, desc = false gives "A ASC, B DESC" and desc = true gives "A DESC, B ASC". The backward
    // reads rely on the second being the exact reverse of the first.
    for (const QString& c : campos)
        partes << c + (desc != Invertido(c, descendentes) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return partes.join(QStringLiteral(", "));
}

// The comparison that goes along the index order (`adelante`) or against
// it on one field: a field ordered the other way compares the other way.
QString Comparacion(const QString& campo, const QString& descendentes, bool adelante)
{
    return adelante != Invertido(campo, descendentes) ? QStringLiteral(">") : QStringLiteral("<");
}

// After (`adelante`) or before the key whose literals are given, in the
// order of the index.
QString CondicionK(const QStringList& campos, const QStringList& literales, int n, bool adelante,
                   const QString& descendentes)
{
    auto op = [&](int i) { return QLatin1Char(' ') + Comparacion(campos.value(i), descendentes, adelante) + QLatin1Char(' '); };
    QString r;
    // Without key fields no row may qualify, so the condition is one that is never true.
    if (n == 0) {
        r = QStringLiteral("(1=2)");
    } else if (n == 1) {
        r = QLatin1Char('(') + campos.value(0) + op(0) + literales.value(0) + QLatin1Char(')');
    } else {
        // Equal on the leading fields and beyond on the last one, or else the same test with one
        // field fewer. Forwards from A = 1, B = 2 this gives "((A = 1 AND B > 2) OR ((A > 1)))".
        // The outer parentheses let the caller add the filters with AND.
        r = QStringLiteral("(");
        for (int i = 0; i < n - 1; ++i)
            r += campos.value(i) + QStringLiteral(" = ") + literales.value(i) + QStringLiteral(" AND ");
        r += campos.value(n - 1) + op(n - 1) + literales.value(n - 1) + QStringLiteral(") OR ") +
             CondicionK(campos, literales, n - 1, adelante, descendentes);
    }
    return ConBloques(r);
}

// At or after the key of m values (the last one compared with ">="), in
// the order of the index.
QString CondicionS(const QStringList& campos, const QStringList& literales, int k, int m, const QString& descendentes)
{
    QString r;
    if (k == 0) {
        r = QStringLiteral("(1=2)");
    } else if (k == 1) {
        r = QLatin1Char('(') + campos.value(0) + Comparacion(campos.value(0), descendentes, true) + literales.value(0) +
            QLatin1Char(')');
    } else {
        // k shrinks with each call while m keeps the full count, so only the longest step accepts
        // an equal value; a shorter step that did so would let in rows before the key. From A = 1,
        // B = 2 comes "((A = 1 AND B>= 2) OR ((A>1)))".
        r = QStringLiteral("(");
        for (int i = 0; i < k - 1; ++i)
            r += campos.value(i) + QStringLiteral(" = ") + literales.value(i) + QStringLiteral(" AND ");
        r += campos.value(k - 1) + Comparacion(campos.value(k - 1), descendentes, true) +
             (k == m ? QStringLiteral("= ") : QString()) + literales.value(k - 1) + QStringLiteral(") OR ") +
             CondicionS(campos, literales, k - 1, m, descendentes);
    }
    return ConBloques(r);
}

}  // namespace

namespace {

bool ModoDeTexto(const QString& modo, TQZLTable::ModoSentencia& m)
{
    using M = TQZLTable::ModoSentencia;
    static const struct {
        const char* texto;
        M modo;
    } modos[] = {{"first", M::Primero},      {"last", M::Ultimo},           {"next", M::Siguiente},
                 {"prior", M::Anterior},     {"range", M::Rango},           {"findkey", M::BuscarClave},
                 {"findnearest", M::BuscarCercano}};
    // The text must match exactly, letter case included. For an unknown mode m is left alone, so
    // the caller's preset value stays in force.
    for (const auto& e : modos)
        if (modo == QLatin1String(e.texto)) {
            m = e.modo;
            return true;
        }
    return false;
}

}  // namespace

QString TQZLTable::ConstruirSentenciaSQL(const QString& modo, const QStringList* valores, const QString& top)
{
    // An index still unresolved is looked up here. If the catalogue raises an error, the user sees
    // its message and the statement is built without key fields.
    if (NombresCamposIndice.isEmpty()) {
        try {
            ResolverIndice();
        } catch (const Exception& e) {
            MensajeSimple(e.Message);
        }
    }
    ModoSentencia m = ModoSentencia::Siguiente;
    const bool conocido = ModoDeTexto(modo, m);
    // An unknown mode builds nothing but still takes the block size of a further block.
    const Sentencia st = Construir(m, valores ? *valores : QStringList(), top);
    // MarcarFinSiIncompleto later compares the number of rows with this size, so it must belong to
    // the statement about to be loaded. Construir returns the size rather than storing it, which
    // lets probes and LeerMasFilas build statements without disturbing it.
    NumRegistrosBloque = st.bloque;
    return conocido ? st.texto : QString();
}

TQZLTable::Sentencia TQZLTable::Construir(ModoSentencia modo, const QStringList& valores, const QString& top,
                                          bool haciaDelante) const
{
    using M = ModoSentencia;
    // A probe is an ordinary read beyond the current key, in the direction that haciaDelante
    // gives; the other modes ignore that argument. The limit of one row comes from the callers
    // through top.
    if (modo == M::Sonda)
        modo = haciaDelante ? M::Siguiente : M::Anterior;

    // Block size: the first rule that applies.
    Sentencia st;
    QString& N = st.bloque;
    const TDBGrid* grid = Grid();
    // The order of the tests decides. Mostrar0Percent beats even a size given by the caller, and a
    // given size beats the rules that ask for all rows, which keeps a probe at one row on a table
    // with a filter handler. An index that is not unique is read whole: the next block starts
    // strictly after the current key, so rows sharing that key across a block border would be
    // skipped.
    if (Mostrar0Percent)
        N = QStringLiteral("0 PERCENT");
    else if (!top.isEmpty())
        N = top;
    else if (FExtOnFilterRecord)
        N = kPercent100;
    else if (!fFiltroCalculado.isEmpty() || EsOrigenLookup())
        N = kPercent100;
    else if (Seam<InformesTabla>::get().EsDataSetDeInforme(this) ||
             (grid && grid->isVisible() && (grid->Options() & dgMultiSelect)) || Mostrar100Percent)
        N = kPercent100;
    else if ((modo == M::Rango && fMasterSource) || !EsIndiceUnico)
        N = kPercent100;
    else if (modo == M::Rango || modo == M::BuscarClave || modo == M::Primero || modo == M::Ultimo)
        N = NumRegistrosBloqueInicial;
    else
        N = QStringLiteral("1000");

    const QString W = CalculaRangoFiltro();
    const QString& T = fTableName;
    QString F;
    // Only data fields are listed, since calculated and lookup fields have no column in the table.
    // A table that has no fields yet reads every column.
    if (FieldCount() == 0) {
        F = QStringLiteral("*");
    } else {
        QStringList nombres;
        for (const TField* f : FieldList())
            if (f->FieldKind() == fkData)
                nombres << f->FieldName();
        // Only calculated or lookup fields of its own: every column is read.
        F = nombres.isEmpty() ? QStringLiteral("*") : nombres.join(QLatin1Char(','));
    }
    // A is the index order and D its reverse. A block that ends at a given point is taken with TOP
    // in order D and then turned back to A by an outer SELECT.
    const QString A = ListaOrden(NombresCamposIndice, fDescendingFields, false);
    const QString D = ListaOrden(NombresCamposIndice, fDescendingFields, true);
    const int n = NombresCamposIndice.size();
    QString& S = st.texto;

    switch (modo) {
    case M::Primero:
    case M::Rango:
        S = QStringLiteral("SELECT TOP ") + N + QLatin1Char(' ') + F + QStringLiteral(" FROM ") + T +
            (W.isEmpty() ? QString() : QStringLiteral(" WHERE ") + W) + QStringLiteral(" ORDER BY ") + A;
        break;
    case M::Ultimo:
        // Of the keys 1 to 9 with a block of 3, the inner SELECT takes 9, 8, 7 and the outer one
        // returns 7, 8, 9.
        S = QStringLiteral("SELECT ") + F + QStringLiteral(" FROM (SELECT TOP ") + N + QLatin1Char(' ') + F +
            QStringLiteral("      FROM ") + T + (W.isEmpty() ? QString() : QStringLiteral(" WHERE ") + W) +
            QStringLiteral("      ORDER BY ") + D + QStringLiteral(") AS C ORDER BY ") + A;
        break;
    case M::Siguiente:
    case M::Anterior: {
        // The key comes from the active record, so the caller must stand on the row that the block
        // is to follow or precede. LeerMasFilas and the search probes make another record active
        // for this moment.
        const QStringList textos = SplitLines(TextoClaveActual());
        QStringList literales;
        for (int i = 0; i < n; ++i)
            literales << Literal(i, textos.value(i));
        if (modo == M::Siguiente)
            S = QStringLiteral("SELECT TOP ") + N + QLatin1Char(' ') + F + QStringLiteral(" FROM ") + T +
                QStringLiteral(" WHERE ") + CondicionK(NombresCamposIndice, literales, n, true, fDescendingFields) +
                (W.isEmpty() ? QString() : QStringLiteral("         AND ") + W) + QStringLiteral(" ORDER BY ") + A;
        else
            S = QStringLiteral("SELECT ") + F + QStringLiteral(" FROM (SELECT TOP ") + N + QLatin1Char(' ') + F +
                QStringLiteral("      FROM ") + T + QStringLiteral("      WHERE ") +
                CondicionK(NombresCamposIndice, literales, n, false, fDescendingFields) +
                (W.isEmpty() ? QString() : QStringLiteral("           AND ") + W) + QStringLiteral("      ORDER BY ") +
                D + QStringLiteral(") AS C ORDER BY ") + A;
        break;
    }
    case M::BuscarClave:
    case M::BuscarCercano: {
        // Fewer values than index fields are allowed, and then only the leading fields are
        // compared: two values on the index A, B, C test A and B.
        const int m = valores.size();
        QStringList literales;
        for (int i = 0; i < m; ++i)
            literales << Literal(i, valores[i]);
        // With a data source attached, an exact search reads the same block as a nearest one,
        // starting at the key and going on with the rows behind it. A row coming back therefore
        // does not prove that the exact key exists.
        if (modo == M::BuscarCercano || MyDataSource) {
            // A single value is written out here because the one-field step of CondicionS compares
            // strictly and would miss the key itself. Without values CondicionS returns a
            // condition that no row meets.
            const QString C =
                m == 1 ? ConBloques(QLatin1Char('(') + NombresCamposIndice.value(0) +
                                    Comparacion(NombresCamposIndice.value(0), fDescendingFields, true) +
                                    QStringLiteral("= ") + literales.value(0) + QLatin1Char(')'))
                       : CondicionS(NombresCamposIndice, literales, m, m, fDescendingFields);
            S = QStringLiteral("SELECT TOP ") + N + QLatin1Char(' ') + F + QStringLiteral(" FROM ") + T +
                QStringLiteral(" WHERE ") + C + (W.isEmpty() ? QString() : QStringLiteral("         AND ") + W) +
                QStringLiteral(" ORDER BY ") + A;
        } else if (EsOrigenLookup()) {
            // A lookup source keeps its complete list, so the key searched for does not enter the
            // statement; only the range and the filters narrow it.
            S = QStringLiteral("SELECT ") + F + QStringLiteral(" FROM ") + T +
                (W.isEmpty() ? QString() : QStringLiteral("   WHERE ") + W) + QStringLiteral(" ORDER BY ") + A;
        } else {
            // Without a data source the statement asks just for the rows equal to the values
            // given, with neither a row limit nor an order.
            QString E;
            if (m > 0) {
                QStringList partes;
                for (int i = 0; i < m; ++i)
                    partes << NombresCamposIndice.value(i) + QStringLiteral(" = ") + literales[i];
                E = QStringLiteral("WHERE (") + partes.join(QStringLiteral(" AND ")) + QLatin1Char(')');
            }
            S = QStringLiteral("SELECT ") + F + QStringLiteral(" FROM ") + T + QLatin1Char(' ') + E +
                (W.isEmpty() ? QString() : QStringLiteral("         AND ") + W);
        }
        break;
    }
    // Not reached, since a probe was turned into Siguiente or Anterior at the top; the case keeps
    // the switch complete.
    case M::Sonda:
        break;
    }
    return st;
}

// ====================================================================== the current key

QString TQZLTable::TextoClaveActual() const
{
    // The key is written as one line per index field, in the order of NombresCamposIndice, which
    // is how Construir pairs the lines with their fields again. Without a current row the text is
    // empty.
    if (!TDataSet::Active() || TDataSet::IsEmpty())
        return QString();
    QString texto;
    for (const QString& c : NombresCamposIndice)
        texto += TextoCampoClave(*FieldByName(c)) + QStringLiteral("\r\n");
    return texto;
}

QVariantList TQZLTable::ValoresClaveActual() const
{
    QVariantList valores;
    // Without a row each field still gets a null value, so the list keeps the length of
    // NombresCamposIndice.
    const bool hayFila = TDataSet::Active() && !TDataSet::IsEmpty();
    for (const QString& c : NombresCamposIndice)
        valores << (hayFila ? FieldByName(c)->AsVariant() : QVariant());
    return valores;
}

// ====================================================================== rows

void TQZLTable::SincronizarAux()
{
    if (ADOQueryAux->Connection() != Connection())
        ADOQueryAux->SetConnection(Connection());
    ADOQueryAux->SetConnectionString(ConnectionString());
}

TRecordSetPtr TQZLTable::LeerFilas(const QString& sql)
{
    // Reads rows without touching those the table holds, its cursor or its SQL, so a refused
    // statement leaves the table as it was. The connection is matched first because it may have
    // changed since the last read.
    SincronizarAux();
    ADOQueryAux->CommandTimeout = 0;
    return ADOQueryAux->ReadRecords(sql);
}

void TQZLTable::InternalOpen()
{
    // Rows handed over by CargarFilas are used once: the member is emptied before SetRecordset, so
    // a later opening runs its statement again.
    if (m_pendingRows) {
        TRecordSetPtr rows = std::move(m_pendingRows);
        m_pendingRows.reset();
        SetRecordset(rows);
        return;
    }
    const QString sql = TextoSentencia(SQL);
    if (sql.trimmed().isEmpty())
        DatabaseError(QString::fromLatin1(dbmsg::NoSQLStatement), this);
    try {
        SetRecordset(ReadRecords(sql));
    } catch (...) {
        // The statement lives only while the table is open (closing drops it);
        // a refused one must not be run again by the next opening, which
        // builds its own from the conditions then in force.
        SQL.Clear();
        throw;
    }
    // Refresh and SetBookMark run this text again, not SQL, because the blocks loaded through
    // EjecutarYCargar do not change SQL. It is recorded here only after the read succeeded.
    m_rowsStatement = sql;
}

void TQZLTable::CargarFilas(TRecordSetPtr rows, const QString& sql, int recNo)
{
    m_rowsStatement = sql;
    // Pending probes and both edge flags speak of the rows about to be replaced, so they are
    // forgotten first. A caller that knows where the new rows lie has to set the flags after this
    // call.
    m_sondas = {};
    FijarSinFilasAntes(false);
    FijarSinMasFilas(false);
    if (TDataSet::Active()) {
        ReplaceRecords(std::move(rows), recNo);
        return;
    }
    // A closed table is opened on the rows: PrepareOpen lets them pass and InternalOpen takes
    // them. If the opening fails they are dropped, or the next opening would show them instead of
    // running its own statement.
    m_pendingRows = std::move(rows);
    try {
        TADOQuery::Open();
    } catch (...) {
        m_pendingRows.reset();
        throw;
    }
}

void TQZLTable::CargarDesdeConsultaAux(TRecordSetPtr rows, const QString& sql, int recNo)
{
    // Labels, widths, formats and handlers are saved before the load and put back after it, so
    // they last even if the load renews the fields.
    GuardarPropiedadesCampos();
    CargarFilas(std::move(rows), sql, recNo);
    RestaurarPropiedadesCampos();
}

void TQZLTable::EjecutarYCargar(const QString& sql, int recNo) { CargarDesdeConsultaAux(LeerFilas(sql), sql, recNo); }

void TQZLTable::GuardarPropiedadesCampos()
{
    // The settings are tied to the table they were taken from. After a change of table
    // RestaurarPropiedadesCampos ignores them, even where a field of the same name exists.
    PropiedadesTabla = fTableName;
    PropiedadesTFields.clear();
    for (const TField* f : FieldList()) {
        PropiedadesCampo p;
        p.nombre = f->FieldName();
        p.tag = f->Tag;
        p.ancho = f->DisplayWidth();
        p.soloLectura = f->ReadOnly();
        p.etiqueta = f->DisplayLabel();
        p.visible = f->Visible();
        p.alineacion = f->Alignment();
        p.mascara = f->EditMask;
        if (const auto* n = qobject_cast<const TNumericField*>(f)) {
            p.formato = n->DisplayFormat;
            p.formatoEdicion = n->EditFormat;
        } else if (const auto* d = qobject_cast<const TDateTimeField*>(f)) {
            p.formato = d->DisplayFormat;
        }
        p.alObtenerTexto = f->OnGetText;
        p.alFijarTexto = f->OnSetText;
        p.alCambiar = f->OnChange;
        p.alValidar = f->OnValidate;
        PropiedadesTFields.append(p);
    }
}

void TQZLTable::RestaurarPropiedadesCampos()
{
    if (PropiedadesTFields.isEmpty() || PropiedadesTabla != fTableName)
        return;
    for (const PropiedadesCampo& p : std::as_const(PropiedadesTFields)) {
        TField* f = FindField(p.nombre);
        if (!f)
            continue;
        // Each field has its own try, so one that refuses a setting does not keep the following
        // fields from getting theirs.
        try {
            // Read-only is switched on but not lifted: a field that is read-only after the load
            // stays so, even if the saved setting was writable.
            if (p.soloLectura)
                f->SetReadOnly(true);
            f->Tag = p.tag;
            f->SetDisplayLabel(p.etiqueta);
            f->SetVisible(p.visible);
            f->SetAlignment(p.alineacion);
            f->EditMask = p.mascara;
            if (auto* n = qobject_cast<TNumericField*>(f)) {
                n->DisplayFormat = p.formato;
                n->EditFormat = p.formatoEdicion;
            } else if (auto* d = qobject_cast<TDateTimeField*>(f)) {
                d->DisplayFormat = p.formato;
            }
            f->OnGetText = p.alObtenerTexto;
            f->OnSetText = p.alFijarTexto;
            f->OnChange = p.alCambiar;
            f->OnValidate = p.alValidar;
            // The data source is flagged just while the width is being set, and the guard clears
            // the flag even if SetDisplayWidth throws. An unchanged width skips the whole step.
            if (f->DisplayWidth() != p.ancho) {
                TQZLDataSource* ds = MyDataSource;
                if (ds)
                    ds->AsignandoDisplayWidth = true;
                AlSalir fin([ds] {
                    if (ds)
                        ds->AsignandoDisplayWidth = false;
                });
                f->SetDisplayWidth(p.ancho);
            }
        } catch (const Exception&) {
        }
    }
}

// ====================================================================== open and close

bool TQZLTable::PrepareOpen()
{
    // Rows read before (a block read on a closed table) open as they are.
    if (m_pendingRows)
        return TADOQuery::PrepareOpen();
    // The date format of the connection must be known before a statement is built below, because
    // key values go into the text as literals.
    if (auto* conexion = qobject_cast<TQZLDatabase*>(Connection()))
        SetFormatoFechaLiteralesSQL(conexion->FormatoFechaSQL());
    // While Eliminando is set, this method and PrepareClose both answer false, and Refresh returns
    // at once.
    if (Eliminando)
        return false;
    CommandTimeout = 0;
    // Names can be known without their types: index fields named before there was a connection got
    // an empty answer from the type query, which is made up for here.
    if (NombresCamposIndice.isEmpty())
        ResolverIndice();
    else if (TiposCamposIndice.isEmpty())
        TiposCamposIndice = ObtenerTiposCampos(fTableName, NombresCamposIndice);
    // A statement already in SQL is run as it stands. Closing clears SQL, so a reopened table
    // normally gets a new one from the index, range and filters then in force.
    if (TextoSentencia(SQL).isEmpty())
        SQL.SetText(ConstruirSentenciaSQL(QStringLiteral("first")));
    // A detail table opens with its master.
    const TDataSet* maestro = fMasterSource ? fMasterSource->DataSet() : nullptr;
    // A master source that has no data set attached does not hold the table back.
    if (fMasterSource && maestro && !maestro->Active())
        return false;
    return TADOQuery::PrepareOpen();
}

void TQZLTable::CursorOpened()
{
    TADOQuery::CursorOpened();
    // Puts back the settings that PrepareClose saved, so a table closed and opened again looks the
    // same in its grid.
    RestaurarPropiedadesCampos();
    // An opening counts as a read from the beginning, so nothing lies before its first row.
    FijarSinFilasAntes(true);
    MarcarFinSiIncompleto();
}

bool TQZLTable::PrepareClose()
{
    if (Eliminando)
        return false;
    // Saved while the table is still open and its fields are in place; the base class goes on with
    // the closing afterwards.
    GuardarPropiedadesCampos();
    SQL.Clear();
    m_sondas = {};
    FijarSinFilasAntes(false);
    FijarSinMasFilas(false);
    return TADOQuery::PrepareClose();
}

void TQZLTable::MarcarFinSiIncompleto()
{
    // A read from the beginning that brought fewer rows than it asked for holds the end too.
    bool esNumero = false;
    const int bloque = NumRegistrosBloque.toInt(&esNumero);
    // With a block of 1000, 999 rows show that the end is held, while exactly 1000 leave it open,
    // even if no row follows. A size such as "100 PERCENT" is not a number, and then WholeResult
    // alone decides.
    FijarSinMasFilas(WholeResult() || (esNumero && ViewCount() < bloque));
}

// ====================================================================== moving

void TQZLTable::EndEditBeforeMove()
{
    // A move posts the record, changed or not (the defaults of empty fields are written).
    if (State() == dsEdit || State() == dsInsert)
        Post();
    else
        TADOQuery::EndEditBeforeMove();
}

// First and Last replace the rows held with a block from that end of the table, Next and Prior
// with one next to the current key, and More appends to them. False tells that no rows were
// brought in.
bool TQZLTable::FetchRows(TFetchEdge edge)
{
    switch (edge) {
    case TFetchEdge::First:
        return LeerPrimerBloque();
    case TFetchEdge::Last:
        return LeerUltimoBloque();
    case TFetchEdge::Next:
        return LeerBloqueSiguiente();
    case TFetchEdge::Prior:
        return LeerBloqueAnterior();
    case TFetchEdge::More:
        return LeerMasFilas();
    }
    return false;
}

bool TQZLTable::LeerPrimerBloque()
{
    // At the true beginning there is nothing to read, and the request counts as met.
    if (Bof())
        return true;
    if (WholeResult())
        return false;
    // The first rows read anew are a move to the first record: the window
    // hears of it as of any move, once the record is there and the data
    // sources were told.
    DoBeforeScroll();
    {
        ControlesEnPausa pausa(this, GridVisible());
        GuardarPropiedadesCampos();
        const QString sql = ConstruirSentenciaSQL(QStringLiteral("first"));
        // SQL takes the new text here, which the other block reads do not do, so it goes back to
        // describing the first block under the present conditions.
        SQL.SetText(sql);
        CargarFilas(LeerFilas(sql), sql, 1);
        RestaurarPropiedadesCampos();
        // Both flags are set after CargarFilas, which resets them. The end test uses the block
        // size that ConstruirSentenciaSQL stored above.
        FijarSinFilasAntes(true);
        MarcarFinSiIncompleto();
    }
    DoAfterScroll();
    return true;
}

bool TQZLTable::LeerUltimoBloque()
{
    if (Eof())
        return true;
    if (WholeResult())
        return false;
    DoBeforeScroll();
    {
        // The load and the jump to the last row would each report a move. Their events are held,
        // so the window sees a single pair of scroll events around the whole step.
        ScrollEventsHeld enPasos(this);
        ControlesEnPausa pausa(this, GridVisible());
        TQZLDataSource* ds = MyDataSource;
        // The data source is detached while the rows change, so what hangs on it does not follow
        // the steps in between. The guard attaches it again even if the read throws, and being
        // declared last it does so while the controls are still paused.
        if (ds)
            ds->SetDataSet(nullptr);
        AlSalir reenganchar([ds, this] {
            if (ds)
                ds->SetDataSet(this);
        });
        EjecutarYCargar(ConstruirSentenciaSQL(QStringLiteral("last")));
        Last();
        FijarSinMasFilas(true);
    }
    DoAfterScroll();
    return true;
}

bool TQZLTable::LeerBloqueSiguiente()
{
    // The cursor ran past the last row held: a probe tells whether any row
    // follows, then the next block is read from the current key. With a grid
    // the block starts a page earlier, so that the grid keeps its page.
    if (WholeResult())
        return false;
    // Asked before the load, because CargarFilas clears the flag.
    const bool desdeElPrincipio = SinFilasAntes();
    if (EsUltimoRegistro()) {
        FijarSinMasFilas(true);
        return false;
    }
    const bool conGrid = GridVisible();
    ControlesEnPausa pausa(this, conGrid);
    // With 10 visible rows the cursor first goes back 9, say from key 100 to 91, so the block
    // starts at 92 and holds the rows up to 100 again. Nine steps on from its first row lead to
    // 101, with a full page above it.
    const int salto = conGrid ? FilasVisiblesGrid() - 1 : 0;
    if (salto > 0)
        MoveBy(-salto);
    EjecutarYCargar(ConstruirSentenciaSQL(QStringLiteral("next")));
    // The rows read follow a row held before: the table's beginning lies
    // before them, unless the first block was held and the probe finds its
    // rows gone.
    if (Bof())
        SetBofEof(desdeElPrincipio && EsPrimerRegistro(), Eof());
    if (salto > 0)
        MoveBy(salto);
    return true;
}

bool TQZLTable::LeerBloqueAnterior()
{
    if (WholeResult())
        return false;
    // Asked before the load, which clears the flag; it tells whether the block being left was the
    // last one.
    const bool hastaElFinal = SinMasFilas();
    if (EsPrimerRegistro()) {
        FijarSinFilasAntes(true);
        return false;
    }
    const bool conGrid = GridVisible();
    ControlesEnPausa pausa(this, conGrid);
    // The mirror of the forward case: from key 100 with 10 visible rows the cursor goes to 109,
    // the block ends at 108, and nine steps back from there lead to 99.
    const int salto = conGrid ? FilasVisiblesGrid() - 1 : 0;
    if (salto > 0)
        MoveBy(salto);
    EjecutarYCargar(ConstruirSentenciaSQL(QStringLiteral("prior")));
    Last();
    // The cursor stands on the last row held, and rows follow it; leaving the
    // last block, the table's end is probed once more.
    SetBofEof(Bof(), hastaElFinal && Eof() && EsUltimoRegistro());
    if (salto > 0)
        MoveBy(-salto);
    return true;
}

bool TQZLTable::CanFetchRows() const
{
    // SinMasFilas comes first and may run a pending probe on the server, so this question is not
    // always free of cost. Without index fields there is no key to continue from, and no further
    // rows can be asked for.
    return !SinMasFilas() && !WholeResult() && !NombresCamposIndice.isEmpty() && !Eliminando &&
           !TextoSentencia(SQL).isEmpty();
}

bool TQZLTable::LeerMasFilas()
{
    // The rows after the last one held, added to them: the key of the last
    // row is read without moving the cursor.
    if (IsEmpty()) {
        FijarSinMasFilas(true);
        return false;
    }
    Sentencia st;
    {
        ActiveRecordScope ultima(this, RecordCount() - 1);
        st = Construir(ModoSentencia::Siguiente);
    }
    TRecordSetPtr filas = LeerFilas(st.texto);
    bool esNumero = false;
    const int bloque = st.bloque.toInt(&esNumero);
    // The size is that of the statement just built, not NumRegistrosBloque, which belongs to an
    // earlier one. 400 rows for a block of 1000 mean the end, and a size that is not a number
    // counts as the end as well.
    if (filas->rows.empty() || !esNumero || int(filas->rows.size()) < bloque)
        FijarSinMasFilas(true);
    AppendRecords(*filas);
    return !filas->rows.empty();
}

// ====================================================================== probes

void TQZLTable::FijarSinFilasAntes(bool valor)
{
    m_sinFilasAntes = valor;
    // Setting the flag outright cancels the probe waiting for it; otherwise the next question
    // would overwrite the value just set. FijarSinMasFilas does the same for the other edge.
    m_sondas.antes = false;
}

void TQZLTable::FijarSinMasFilas(bool valor)
{
    m_sinMasFilas = valor;
    m_sondas.despues = false;
}

bool TQZLTable::PrimeroDeLaBusqueda()
{
    // The row found is the first one held until the rows are replaced, which
    // forgets the pending probes.
    if (!m_sondas.primero) {
        // A probe starts from the key of the active record, so the first record is made active
        // while it runs. The answer is kept, and SinFilasAntes and ResolveBof share one read of
        // the server.
        ActiveRecordScope hallada(this, 0);
        m_sondas.primero = EsPrimerRegistro();
    }
    return *m_sondas.primero;
}

bool TQZLTable::SinFilasAntes()
{
    // The probe is put off until somebody asks, so a search whose surroundings are never asked
    // about costs no extra read.
    if (m_sondas.antes) {
        m_sinFilasAntes = PrimeroDeLaBusqueda();
        m_sondas.antes = false;
    }
    return m_sinFilasAntes;
}

bool TQZLTable::SinMasFilas() const
{
    if (m_sondas.despues) {
        // Asked from const callers (whether rows can follow): the probe is
        // the one the search would have run itself.
        auto* self = const_cast<TQZLTable*>(this);
        ActiveRecordScope hallada(this, 0);
        self->m_sinMasFilas = self->EsUltimoRegistro();
        // Cleared only once the probe has answered: if the read throws, the question stays open
        // and the next call asks again.
        m_sondas.despues = false;
    }
    return m_sinMasFilas;
}

bool TQZLTable::ResolveBof() { return PrimeroDeLaBusqueda(); }

void TQZLTable::ResolverSondas()
{
    // Before the rows held change, the probes still pending run from the
    // rows they were left for.
    Bof();
    // Both are called for the probe they settle, not for their answer.
    SinFilasAntes();
    SinMasFilas();
}

void TQZLTable::PrepareModify()
{
    // This has to come before the base class touches the rows: the probes take record 0 for the
    // row found, and an insertion or deletion could put another row in that place.
    ResolverSondas();
    TADOQuery::PrepareModify();
}

// Asks the server for one row before the current key, within the range and filters in force; if
// none comes back, the record is the first. EsUltimoRegistro does the same forwards. Neither moves
// the cursor nor changes the rows held.
bool TQZLTable::EsPrimerRegistro()
{
    return LeerFilas(Construir(ModoSentencia::Sonda, {}, QStringLiteral("1"), false).texto)->rows.empty();
}

bool TQZLTable::EsUltimoRegistro()
{
    return LeerFilas(Construir(ModoSentencia::Sonda, {}, QStringLiteral("1"), true).texto)->rows.empty();
}

namespace {

// Whether the current key of the table lies among the rows of `sql`.
bool ClaveEnFilas(TConsultaAux* aux, TRecordSetPtr rows, const QString& sql, const QStringList& campos,
                  const QVariantList& valores)
{
    if (campos.isEmpty())
        return false;
    aux->AbrirFilas(std::move(rows), sql);
    // The auxiliary query is shared by later checks, so it is closed on every way out, also when
    // Locate throws.
    AlSalir cerrar([aux] { aux->Close(); });
    // A single key value is passed as it is, several as one array that matches the list of fields.
    return aux->Locate(campos.join(QLatin1Char(';')), valores.size() == 1 ? valores[0] : VarArrayOf(valores));
}

}  // namespace

bool TQZLTable::EnPrimerBloque()
{
    // The block is read anew instead of looking at the rows held, so the answer follows what the
    // server has now. Calling Construir directly leaves the stored block size alone.
    const QString sql = Construir(ModoSentencia::Primero).texto;
    return ClaveEnFilas(static_cast<TConsultaAux*>(ADOQueryAux), LeerFilas(sql), sql, NombresCamposIndice,
                        ValoresClaveActual());
}

bool TQZLTable::EnUltimoBloque()
{
    const QString sql = Construir(ModoSentencia::Ultimo).texto;
    return ClaveEnFilas(static_cast<TConsultaAux*>(ADOQueryAux), LeerFilas(sql), sql, NombresCamposIndice,
                        ValoresClaveActual());
}

// ====================================================================== reload

QList<QPair<TQZLTable*, QStringList>> TQZLTable::ListaTablasDetalle() const
{
    QList<QPair<TQZLTable*, QStringList>> detalles;
    if (!parent() || !MyDataSource)
        return detalles;
    // Looks at direct children of the same parent that are open and have this table's data source
    // as master. Their keys must be collected before that source is detached, since a detail may
    // lose its place when its master goes away.
    for (TQZLTable* t : parent()->findChildren<TQZLTable*>(Qt::FindDirectChildrenOnly))
        if (t->Active() && t->MasterSource() == MyDataSource.data())
            detalles << qMakePair(t, SplitLines(t->TextoClaveActual()));
    return detalles;
}

void TQZLTable::RestaurarTablasDetalle(const QList<QPair<TQZLTable*, QStringList>>& detalles)
{
    for (const auto& d : detalles) {
        // The table is asked again whether it is open, since the reload of its master may have
        // closed it. With a try for each one, a failed search does not stop the others.
        try {
            if (d.first->Active()) {
                QVariantList clave;
                for (const QString& v : d.second)
                    clave << v;
                d.first->FindKey(clave);
            }
        } catch (const Exception&) {
        }
    }
}

void TQZLTable::Refresh()
{
    if (Eliminando || !Active())
        return;
    try {
        ControlesEnPausa pausa(this, GridVisible());
        // The key is taken before the rows are replaced; afterwards the old record could no longer
        // be asked.
        const QVariantList clave = ValoresClaveActual();
        TQZLDataSource* ds = MyDataSource;
        QList<QPair<TQZLTable*, QStringList>> detalles;
        if (ds) {
            detalles = ListaTablasDetalle();
            ds->SetDataSet(nullptr);
        }
        {
            AlSalir reenganchar([ds, this] {
                if (ds)
                    ds->SetDataSet(this);
            });
            // A record being edited is settled first, because replacing the rows would drop its
            // changes.
            CheckBrowseMode();
            // Runs the statement that brought the rows held, so a table standing in a later block
            // reads that block again and not the first one.
            CargarFilas(LeerFilas(m_rowsStatement), m_rowsStatement, 1);
            // With one row or none there is no place to look for. If the search throws, the
            // refresh still goes on to the detail tables.
            if (RecordCount() > 1) {
                try {
                    FindKey(clave);
                } catch (const Exception&) {
                }
            }
        }
        // This waits for the end of the inner scope, where the data source is attached again;
        // before that the details have no master record to follow.
        RestaurarTablasDetalle(detalles);
    } catch (const Exception&) {
    }
}

// ====================================================================== bookmarks

QList<TField*> TQZLTable::BookmarkKeyFields() const
{
    // The index fields: the key the table finds a row by in any block.
    QList<TField*> campos;
    for (const QString& c : NombresCamposIndice) {
        TField* f = FindField(c);
        // All the index fields or none: part of a key could fit several rows, so if one field is
        // missing the choice of the base class is used.
        if (!f)
            return TADOQuery::BookmarkKeyFields();
        campos << f;
    }
    return campos.isEmpty() ? TADOQuery::BookmarkKeyFields() : campos;
}

bool TQZLTable::GotoKeyNotHeld(const QList<TField*>& keys, const QVariantList& values)
{
    // The record of a bookmark from another block: found again by its key on the server.
    QStringList campos;
    for (const TField* k : keys)
        campos << k->FieldName();
    try {
        return Locate(campos.join(QLatin1Char(';')), values.size() == 1 ? values[0] : VarArrayOf(values));
    } catch (const Exception&) {
        // A search that throws counts as a record not found.
        return false;
    }
}

namespace {

QVariantList ValoresDeLineas(const QString& texto)
{
    QVariantList valores;
    for (const QString& v : SplitLines(texto))
        valores << v;
    return valores;
}

}  // namespace

// The leading word tells this form, a key as text, from a raw bookmark; the lines of the key
// follow it directly.
QString TQZLTable::BookMark() const { return QStringLiteral("TQZLTable") + TextoClaveActual(); }

void TQZLTable::SetBookMark(const QString& value)
{
    if (!Active())
        return;
    try {
        if (value.startsWith(QLatin1String("TQZLTable"))) {
            // The prefix has nine letters, and what remains are the key values, one to a line.
            FindKey(ValoresDeLineas(value.mid(9)));
            return;
        }
        // Any other text is a raw bookmark carried in a string, two bytes to a character with the
        // low byte first: "A" (hex 0041) becomes the bytes 41 00. The buffer is filled completely
        // by the next call.
        TBookmark b(value.size() * 2, Qt::Uninitialized);
        qToLittleEndian<quint16>(value.utf16(), value.size(), b.data());
        try {
            GotoBookmark(b);
        } catch (const Exception&) {
            // The bookmark may not fit the rows held, so the last statement is run again and the
            // jump tried once more. A second failure ends in the outer catch without a message.
            CargarFilas(LeerFilas(m_rowsStatement), m_rowsStatement, 1);
            GotoBookmark(b);
        }
    } catch (const Exception&) {
    }
}
