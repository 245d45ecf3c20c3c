// Record key texts and positions: how a record is named by its key values,
// and keeping or restoring the place of a dataset.
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <memory>

using registros::Item;
using registros::TextoCampo;

namespace {

// Names a record by its key values and uses that name to keep and restore a dataset's place. The
// key field names come as one ';' separated list, split here, and the values read over them become
// either a key text or a list of variants. MarcarPosicion and IrAPosicion are a pair sharing one
// list layout, which also rebuilds index and range; GetPosicion and GotoPosicion are a lighter
// pair holding key values only, used by RefrescarTabla around a reopen. The query methods instead
// look up a key value or conditions and rewrite the query's SQL to show the matching records.
QStringList camposPosicion(const QString& campos) { return campos.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// The key text of the current record over the given fields.
QString textoClave(TDataSet* t, const QStringList& campos)
{
    // A ';' follows each value, the last one too: the texts 12 and AB give "12;AB;". An empty
    // value still leaves its separator, so the later values keep their index when the text is
    // taken apart again.
    QString texto;
    for (const QString& c : campos)
        texto += TextoCampo(t->FieldByName(c)) + QLatin1Char(';');
    return texto;
}

}  // namespace

// Returns a table that is named but not opened; callers pass it to AbrirEIniciarTablaOK. It gets
// this module as owner, yet the callers here hold it in a unique_ptr and so delete it as soon as
// they finish.
TQZLTable* TModuloDatos::CrearTablaTrabajo(const QString& DatabaseName, const QString& TableName)
{
    auto* t = new TQZLTable(this);
    t->SetDatabaseName(DatabaseName);
    t->SetTableName(TableName);
    t->Loaded();
    return t;
}

// Takes a program table name and resolves both the database and the real table name. Without
// fGENEINIC the database name stays empty.
TQZLTable* TModuloDatos::CrearTablaTrabajoSinTabla(const QString& NombreTabla)
{
    const QString base = fGENEINIC ? fGENEINIC->DatabaseNameTabla(NombreTabla) : QString();
    return CrearTablaTrabajo(base, NombreTablaReal(NombreTabla));
}

// An empty result can mean a null dataset, a dataset with no known table name or a table without
// key fields; callers can't tell these apart.
QString TModuloDatos::PosicionActual(TDataSet* Tabla)
{
    if (!Tabla)
        return QString();
    const QString tabla = registros::TablaDataSet(Tabla);
    if (tabla.isEmpty())
        return QString();
    return textoClave(Tabla, camposPosicion(NombreCamposIndice(tabla, QString())));
}

// Finds the last record of the group the current record belongs to: the one that shares all its
// key values but the last. It works on a second table, so the cursor and range of Tabla stay as
// they are.
QString TModuloDatos::PosicionUltima(TQZLTable* Tabla)
{
    if (!Tabla)
        return QString();
    const QString posicion = PosicionActual(Tabla);
    try {
        std::unique_ptr<TQZLTable> t(CrearTablaTrabajo(Tabla->DatabaseName(), Tabla->TableName()));
        if (!AbrirEIniciarTablaOK(t.get()))
            return QString();
        const int n = int(camposPosicion(NombreCamposIndice(t->TableName(), QString())).size());
        QVariantList items;
        for (int i = 0; i < n; ++i)
            items << Item(posicion, i);
        // Each turn drops one more value from the range until it holds a record. With the key
        // "A;7;3;" the first range is A and 7, the next is A alone, and the last turn cancels the
        // range and takes the whole table.
        for (int k = n; k > 0; --k) {
            if (k == 1) {
                t->CancelRange();
            } else if (k <= 5) {
                const QVariantList padres = items.mid(0, k - 1);
                t->SetRange(padres, padres);
            }
            t->Last();
            // An empty first key field after Last is read as "no record in this range", and the
            // loop goes on with a wider one.
            if (!t->Fields(0)->AsString().isEmpty())
                break;
        }
        return PosicionActual(t.get());
    } catch (const std::exception&) {
        // A failure in opening or moving gives the same empty text as a null table.
        return QString();
    }
}

// Returns 0 both for the first field and for a name that isn't found, so callers must know that
// the field exists. The comparison is case sensitive.
int TModuloDatos::IndiceCampo(TDataSet* Tabla, const QString& Campo)
{
    int indice = 0;
    if (!Tabla)
        return indice;
    for (int i = 0; i < Tabla->FieldCount(); ++i)
        if (Tabla->Fields(i)->FieldName() == Campo)
            indice = i;
    return indice;
}

// Moves to the end of the current index by searching its first field for a value beyond the stored
// ones, chosen by field type. Tabla must not be null.
void TModuloDatos::SituarCursorEnUltimoRegistro(TQZLTable* Tabla)
{
    const QString primero = camposPosicion(NombreCamposIndice(Tabla->TableName(), Tabla->IndexName())).value(0);
    // An index without fields, or one whose first field the table lacks, leaves f null; the type
    // then counts as unknown and plain Last is used.
    const TField* f = primero.isEmpty() ? nullptr : Tabla->FindField(primero);
    switch (f ? f->DataType() : ftUnknown) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
        // Above any stored text: the databases compare texts without regard
        // to case or accents, and there punctuation such as "{" sorts before
        // the letters; the last code point sorts after everything.
        Tabla->FindNearest({QString(QChar(0xFFFF))});
        break;
    case ftDateTime:
    case ftDate:
    case ftTime:
        Tabla->FindNearest({QStringLiteral("31/12/9940 23:59:59")});
        break;
    case ftInteger:
        Tabla->FindNearest({2147483647});
        break;
    case ftSmallint:
        Tabla->FindNearest({QStringLiteral("10000")});
        break;
    default:
        Tabla->Last();
    }
}

// The mark is a list: index name, key text of the first record, key text of the last record, then
// the key values of the current record. IrAPosicion reads it by these positions, so both must
// change together. With a range active, the two texts are its ends.
QVariant TModuloDatos::MarcarPosicion(TQZLTable* Tabla)
{
    QVariantList marca;
    marca << Tabla->IndexName();
    // Taken before First and the move to the end, which both lose the current place.
    const TBookmark actual = Tabla->GetBookmark();
    // These are the fields of the index in use, which order the range; the values added at the end
    // are those of the table's key, which find the record.
    const QStringList campos = camposPosicion(NombreCamposIndice(Tabla->TableName(), Tabla->IndexName()));
    Tabla->First();
    marca << textoClave(Tabla, campos);
    SituarCursorEnUltimoRegistro(Tabla);
    marca << textoClave(Tabla, campos);
    // A table that shows no record has no place to go back to; its key texts
    // are empty and its key values Null.
    if (!actual.isEmpty())
        Tabla->GotoBookmark(actual);
    // Must come after GotoBookmark, or the mark would hold the key of the last record.
    for (const QString& c : camposPosicion(NombreCamposIndice(Tabla->TableName(), QString())))
        marca << registros::ValorPosicion(Tabla->FieldByName(c));
    return QVariant(marca);
}

// Puts back index, range and record from a mark of MarcarPosicion. A list from GetPosicion won't
// do, as it lacks the three leading items. Returns whether the record was found; index and range
// stay changed even when it wasn't.
bool TModuloDatos::IrAPosicion(TQZLTable* Tabla, const QVariant& Marca)
{
    if (VarIsEmpty(Marca) || !VarIsArray(Marca))
        return false;
    const QVariantList marca = Marca.toList();
    if (!Tabla->Active())
        Tabla->Open();
    // The index goes first, because the fields read below depend on it and the saved texts follow
    // their order.
    Tabla->SetIndexName(marca.value(0).toString());
    Tabla->CancelRange();
    const QStringList campos = camposPosicion(NombreCamposIndice(Tabla->TableName(), Tabla->IndexName()));
    const QString primeros = marca.value(1).toString();
    const QString ultimos = marca.value(2).toString();
    // Saved times are rounded to the second: the range takes half a second more at each end.
    const double medioSegundo = 1.0 / 172800;
    auto textoTiempo = [](double t) { return FormatDateTime(FormatSettings().LongTimeFormat, TDateTime(t)); };
    QVariantList desde, hasta;
    for (int i = 0; i < campos.size(); ++i) {
        const TField* f = Tabla->FieldByName(campos[i]);
        const QString primero = Item(primeros, i);
        const QString ultimo = Item(ultimos, i);
        const TFieldType tipo = f->DataType();
        const bool hora = registros::EsCampoHora(f);
        const bool fechaHora = tipo == ftDateTime || tipo == ftDate;
        // A lower bound given as a date alone gets midnight added: "05/03/2024" becomes
        // "05/03/2024 00:00:00". A text that already shows 00:00 is left as it is.
        auto inferiorFecha = [&] {
            return primero.contains(QLatin1String("00:00")) ? primero : primero + QStringLiteral(" 00:00:00");
        };
        QString inferior = primero;
        QString superior = ultimo;
        // Tested before the date types, since a field of a date type can also be one that holds an
        // hour.
        if (tipo == ftTime || hora) {
            TDateTime t;
            // Text that is no time gives an empty bound. A time below half a second, such as
            // 00:00:00, isn't lowered, because the result would be negative.
            if (!TryStrToTime(primero, t))
                inferior.clear();
            else if (t.value() >= medioSegundo)
                inferior = textoTiempo(t.value() - medioSegundo);
            else
                inferior = hora && fechaHora ? inferiorFecha() : primero;
            superior = TryStrToTime(ultimo, t) ? textoTiempo(t.value() + medioSegundo) : QString();
        } else if (fechaHora) {
            // For dates the range covers whole days: a last text of "05/03/2024" ends at 23:59:59,
            // so the records of that day stay inside.
            inferior = inferiorFecha();
            superior = ultimo + QStringLiteral(" 23:59:59");
        }
        desde << inferior;
        hasta << superior;
    }
    // With no index fields or more than five, no range is set and Locate works on the whole table.
    if (!campos.isEmpty() && campos.size() <= 5)
        Tabla->SetRange(desde, hasta);
    const QStringList clave = camposPosicion(NombreCamposIndice(Tabla->TableName(), QString()));
    // Skips the index name and the two key texts; what remains are the key values in key field
    // order.
    const QVariantList valores = marca.mid(3);
    // A one-field key is searched with the bare value, a longer one with the list of values.
    if (clave.size() == 1)
        return Tabla->Locate(clave.first(), valores.value(0));
    return Tabla->Locate(clave.join(QLatin1Char(';')), QVariant(valores));
}

// Gives a list even when the key has one field, and Null when the table has no key fields.
QVariant TModuloDatos::GetPosicion(TQZLTable* Tabla)
{
    const QStringList clave = camposPosicion(NombreCamposIndice(Tabla->TableName(), QString()));
    if (clave.isEmpty())
        return Null();
    QVariantList valores;
    for (const QString& c : clave)
        valores << registros::ValorPosicion(Tabla->FieldByName(c));
    return QVariant(valores);
}

// Takes a list from GetPosicion or a single plain value, which is wrapped in a list. Returns false
// when there is nothing to search by or the record is gone.
bool TModuloDatos::GotoPosicion(TQZLTable* Tabla, const QVariant& Posicion)
{
    if (VarIsClear(Posicion))
        return false;
    const QStringList clave = camposPosicion(NombreCamposIndice(Tabla->TableName(), QString()));
    if (clave.isEmpty())
        return false;
    const QVariantList valores = VarIsArray(Posicion) ? Posicion.toList() : QVariantList{Posicion};
    if (clave.size() == 1)
        return Tabla->Locate(clave.first(), valores.value(0));
    return Tabla->Locate(clave.join(QLatin1Char(';')), QVariant(valores));
}

void TModuloDatos::RefrescarTabla(TDataSet* Tabla, const QString& Modo)
{
    // Only a dataset in browse state is refreshed, so an edit or insert in progress isn't
    // disturbed.
    if (!Tabla || Tabla->State() != dsBrowse)
        return;
    if (auto* t = qobject_cast<TQZLTable*>(Tabla)) {
        // The key values are read before Close and searched after Open. Modo has no effect on
        // these tables.
        const QVariant posicion = GetPosicion(t);
        t->Close();
        t->Open();
        GotoPosicion(t, posicion);
        return;
    }
    if (Modo != QLatin1String("Apertura/Cierre")) {
        Tabla->Refresh();
        return;
    }
    // Errors from here on are swallowed, unlike those of Refresh above, which reach the caller.
    try {
        if (auto* ado = qobject_cast<TCustomADODataSet*>(Tabla)) {
            const TBookmark b = ado->GetBookmark();
            ado->Requery();
            ado->GotoBookmark(b);
        } else {
            Tabla->Close();
            Tabla->Open();
        }
    } catch (const std::exception&) {
    }
}

// Moves a one-record query to another record of its table. The query must be open, with the key as
// its first field, and its SQL must name the table. A separate statement finds the target key,
// then the query is rewritten to select that record. Returns an empty text for a normal move, or
// Primer_Registro, Ultimo_Registro or Registro_No_Encontrado.
QString TModuloDatos::NavegarDataSet(TQZLQuery* Query, const QString& Accion, const QString& Opciones)
{
    const bool requestLive = Query->RequestLive();
    const QString k = Query->Fields(0)->FieldName();
    const QString t = TablaDeSentenciaSQL(Query->SQL.Text());
    const QString actual = Query->Fields(0)->AsString();
    const bool silenciosa = Opciones.contains(QLatin1String("Silenciosa"));
    // The key value one statement finds; empty when none (or on failure).
    auto valor = [](const QString& sql) {
        const QString r = EjecutarSentenciaSQL(sql, QStringLiteral("Database"));
        // Failures arrive as text starting with "Error."; turning them into an empty text makes
        // them count as "no record found".
        return r.startsWith(QLatin1String("Error.")) ? QString() : r;
    };
    auto extremo = [&](const char* funcion) {
        return valor(QStringLiteral("SELECT ") + QLatin1String(funcion) + QLatin1Char('(') + k + QStringLiteral(") FROM ") +
                     t);
    };
    // Sorting by the key makes TOP 1 the nearest neighbour: with keys 3, 5 and 9, " > " from 5
    // gives 9, and " < " with DESC gives 3.
    auto vecino = [&](const char* comparacion, const QString& v, const char* orden) {
        return valor(QStringLiteral("SELECT TOP 1 ") + k + QStringLiteral(" FROM ") + t + QStringLiteral("  WHERE ") + k +
                     QLatin1String(comparacion) + ValorASQL(v) + QLatin1String(orden));
    };
    QString objetivo;
    QString sentido;
    if (Accion == QLatin1String("Primero")) {
        objetivo = extremo("MIN");
        sentido = QStringLiteral("<<");
    } else if (Accion == QLatin1String("Ultimo")) {
        objetivo = extremo("MAX");
        sentido = QStringLiteral(">>");
    } else if (Accion == QLatin1String("Siguiente")) {
        objetivo = vecino(" > ", actual, "  ORDER BY 1");
        sentido = QStringLiteral(">>");
    } else if (Accion == QLatin1String("Anterior")) {
        objetivo = vecino(" < ", actual, "  ORDER BY 1 DESC");
        sentido = QStringLiteral("<<");
    } else if (Accion == QLatin1String("Actual")) {
        // Leaves sentido empty, so a record that has vanished is reported as missing instead of
        // falling back to an end of the table.
        objetivo = vecino(" = ", actual, "");
    } else if (Accion.contains(QLatin1String("Anterior"))) {
        // Reached by longer actions such as "Anterior=15", where the key to start from comes out
        // of the action text and not from the query. The exact names are tested first.
        objetivo = vecino(" < ", ExtraerToken(1, Accion, QStringLiteral("=")), "  ORDER BY 1 DESC");
        sentido = QStringLiteral("<<");
    } else if (Accion.contains(QLatin1String("Actual"))) {
        objetivo = vecino(" = ", ExtraerToken(1, Accion, QStringLiteral("=")), "");
    }
    QString resultado;
    // Nothing lies beyond the current record, so the move ends at that end of the table. With keys
    // 1 to 3, Siguiente from 3 finds nothing, takes the maximum 3, reloads it and returns
    // Ultimo_Registro.
    if (objetivo.isEmpty()) {
        if (sentido == QLatin1String(">>")) {
            objetivo = extremo("MAX");
            resultado = QStringLiteral("Ultimo_Registro");
        } else if (sentido == QLatin1String("<<")) {
            objetivo = extremo("MIN");
            resultado = QStringLiteral("Primer_Registro");
        } else {
            if (!silenciosa)
                MensajeInformacion(QStringLiteral("¡El registro no existe!"));
            // Leaves before the query is closed, so it keeps showing its record. An unknown action
            // ends here too.
            return QStringLiteral("Registro_No_Encontrado");
        }
    }
    Query->Close();
    Query->SetRequestLive(requestLive);
    // The next call takes the first field as the key again, so the first name of this list decides
    // what the query navigates by.
    QString campos = NombreCamposTabla(t);
    campos.replace(QLatin1Char(';'), QLatin1Char(','));
    Query->SQL.SetText(QStringLiteral("SELECT ") + campos + QStringLiteral(" FROM ") + t + QStringLiteral("  WHERE ") + k +
                       QStringLiteral(" = ") + ValorASQL(objetivo));
    EjecutarQuery(Query, QString());
    if (!silenciosa && resultado == QLatin1String("Primer_Registro"))
        MensajeInformacion(QStringLiteral("Está Vd. en el primer registro"));
    if (!silenciosa && resultado == QLatin1String("Ultimo_Registro"))
        MensajeInformacion(QStringLiteral("Está Vd. en el último registro"));
    return resultado;
}

// Parametros holds the table and then conditions, split by '|': "CLIENTES|CODIGO=7|TIPO=A" selects
// from CLIENTES where both fields match. RequestLive can be switched on here but not off. Returns
// true only if the query ran and found a record.
bool TModuloDatos::BuscarEnQuery(TQZLQuery* Query, const QString& Parametros, const QString& Opciones)
{
    Query->Close();
    if (Opciones.contains(QLatin1String("RequestLive")))
        Query->SetRequestLive(true);
    const QStringList items = Parametros.split(QLatin1Char('|'));
    const QString tabla = items.value(0);
    QString where;
    for (int i = 1; i < items.size(); ++i) {
        // Only the first '=' splits, so a value may contain further ones. An item without '=' is
        // compared with an empty value.
        const int eq = items[i].indexOf(QLatin1Char('='));
        const QString campo = eq < 0 ? items[i] : items[i].left(eq);
        const QString valor = eq < 0 ? QString() : items[i].mid(eq + 1);
        where += campo + QStringLiteral(" = ") + ValorASQL(valor) + QStringLiteral(" AND ");
    }
    // Takes off the five characters of the last " AND ". Without conditions there is no WHERE and
    // the whole table is selected.
    if (!where.isEmpty()) {
        where.chop(5);
        where.prepend(QStringLiteral(" WHERE "));
    }
    if (Opciones.contains(QLatin1String("SinMemos")))
        Query->SQL.SetText(QStringLiteral("SELECT ") + GetClausulaSELECTTabla(tabla, QStringLiteral("SinMemos")) +
                           QStringLiteral("  FROM ") + tabla + QLatin1Char(' ') + where);
    else
        Query->SQL.SetText(QStringLiteral("SELECT * FROM ") + tabla + QLatin1Char(' ') + where);
    return EjecutarQuery(Query, QString()) && !Query->IsEmpty();
}
