/*
 * Copies records within the database: one record's values into another being added, a header with
 * its lines under a new key, or a record given as text. Headers and lines go two ways: keyed
 * tables through a second work table with append and post, queries through INSERT statements built
 * from their rows. Both ways settle the new key first, then write the header and then the lines,
 * taking document responsibility along when that setting is on. They replace the key by position,
 * so the key fields must come first in the datasets. The remaining functions copy matching fields,
 * write a record to the shared buffer, or keep its values to detect changes.
 */
#include "genew/records/Duplicacion.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/data/ADODB.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/data/Fields.h"
#include "platform/db/SqlValues.h"

#include <QApplication>
#include <functional>
#include <memory>

namespace duplicacion {

namespace {

// Stands for a blank key value in ValorPorDefecto or in an answer. Refusal turns down an empty
// text but lets this one through on text fields, and NuevosValoresClave then stores it as empty.
// On an integer field its 15 characters are refused as too long.
const QString kEnBlanco = QStringLiteral("$ValorEnBlanco$");

// Gives a second dataset on the same table, so that searching or appending does not move the
// caller's own cursor. It still has to go through AbrirEIniciarTablaOK before use.
std::unique_ptr<TQZLTable> TablaTrabajo(const TQZLTable* Modelo)
{
    auto t = std::make_unique<TQZLTable>(ModuloDatos);
    t->SetDatabaseName(Modelo->DatabaseName());
    t->SetTableName(Modelo->TableName());
    t->Loaded();
    return t;
}

// The names come in index order, and key texts are matched to them by position, so the order must
// be kept.
QStringList CamposClavePrimaria(const TQZLTable* t)
{
    return TModuloDatos::NombreCamposIndice(t->TableName(), QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The record of a key text, on an open work table.
bool BuscarClave(TQZLTable* t, const QString& Posicion, int MaxCampos)
{
    const QStringList clave = CamposClavePrimaria(t);
    // Without key fields there is nothing to search by, and a key longer than the caller's limit
    // is not searched either.
    if (clave.isEmpty() || clave.size() > MaxCampos)
        return false;
    QVariantList valores;
    for (int i = 0; i < clave.size(); ++i) {
        const QString item = registros::Item(Posicion, i);
        // A time field is searched by the text that TextoHora makes of its item; the other items
        // go as they are.
        valores << (registros::EsCampoHora(t->FindField(clave[i])) ? registros::TextoHora(item) : item);
    }
    return t->FindKey(valores);
}


// The field at position p of the source into the work table's field of the
// same name: the new key value below s, the source's value after.
void CopiarCampos(TDataSet* Origen, TQZLTable* Trabajo, const QStringList& NuevaClave)
{
    // The key count is the dividing line. With new key 8 and lines of Codigo, Linea and Articulo,
    // position 0 receives 8, while Linea at 1 and Articulo at 2 keep the source's values. That is
    // why the same key list serves the header and its lines.
    const int s = NuevaClave.size();
    for (int p = 0; p < Origen->FieldCount(); ++p) {
        TField* o = Origen->Fields(p);
        TField* d = Trabajo->FindField(o->FieldName());
        if (!d)
            continue;
        // A field that refuses its value is left as it was and the others are still copied;
        // whether the record is complete enough is decided later by Post.
        try {
            if (p < s)
                registros::AsignarTextoCampo(d, NuevaClave[p]);
            else if (registros::EsCampoHora(o))
                d->SetValue(o->Value());
            else
                d->SetAsString(o->AsString());
        } catch (const std::exception&) {
        }
    }
}

// The check of a new key value; the warning of a refused one.
QString Refusal(const TField* f, const QString& v)
{
    // A position without a field has neither flag set, so its value is only checked for being
    // empty.
    const bool corto = f && f->DataType() == ftSmallint;
    const bool entero = f && (f->DataType() == ftInteger || f->DataType() == ftAutoInc || f->DataType() == ftWord);
    // Length is checked before converting: at most nine characters reach StrToInt, and 999999999
    // still fits a 32-bit integer. The range test below then refuses what length cannot, such as 0
    // or -5.
    if (corto && v.size() > 4)
        return QStringLiteral("¡El valor introducido es demasiado grande (el máximo es de 4 dígitos)!");
    if (entero && v.size() > 9)
        return QStringLiteral("¡El valor introducido es demasiado grande (el máximo es de 9 dígitos)!");
    if (v.isEmpty())
        return QStringLiteral("¡Debe introducir algún valor!");
    if (corto || entero) {
        const int n = StrToInt(v);  // not a number: the conversion error goes to the caller
        if (corto && (n < 1 || n > 9999))
            return QStringLiteral("¡ El valor debe estar entre 1 y 9999 !");
        if (entero && (n < 1 || n > 999999999))
            return QStringLiteral("¡ El valor debe estar entre 1 y 999999999 !");
    }
    return QString();
}

// The new key values of a document copy, one per key position: the items
// of ValorPorDefecto or the user's answers; false (warned) at the first
// value refused.
bool NuevosValoresClave(int s, const std::function<TField*(int)>& Campo, const std::function<int()>& Contador,
                        const QString& ValorPorDefecto, QStringList& nuevaClave)
{
    for (int p = 0; p < s; ++p) {
        TField* f = Campo(p);
        QString valor;
        if (!ValorPorDefecto.isEmpty()) {
            // For A;7 position 0 takes A and position 1 takes 7. An item that is missing comes out
            // empty and is refused like an empty answer, so the text must hold a value for each
            // key position.
            valor = ValorPorDefecto.section(QLatin1Char(';'), p, p);
        } else {
            QString propuesta = QString::number(Contador());
            // A counter of 0 has no number to propose, so the current record's own value is
            // offered for the user to change.
            if (propuesta == QLatin1String("0") && f)
                propuesta = f->AsString();
            valor = propuesta;
            MensajePregunta(QStringLiteral("Introduzca el nuevo ") + AbreviarTexto(f ? f->FieldName() : QString(), 1)
                                + QLatin1Char(':'),
                            valor);
        }
        const QString rechazo = Refusal(f, valor);
        if (!rechazo.isEmpty()) {
            MensajeAdvertencia(rechazo);
            return false;
        }
        // Values accepted before a refusal stay in the list, so callers must not use it after
        // false; both return Cancelada at that point.
        nuevaClave << (valor == kEnBlanco ? QString() : valor);
    }
    return true;
}

// The INSERT of the dataset's current record into Tabla: the new key
// values below their count, the SQL literal of the record's value after.
QString SentenciaCopia(TDataSet* Origen, const QString& Tabla, const QStringList& NuevaClave)
{
    // With new key 8 and a row Codigo 7, Importe 5, the columns are Codigo and Importe, the first
    // value is '8' and the second the literal of 5. Key values are quoted even for number columns;
    // the server converts them.
    QStringList columnas, valores;
    for (int p = 0; p < Origen->FieldCount(); ++p) {
        const TField* f = Origen->Fields(p);
        // Calculated and lookup fields have no column in the table, so naming them would make the
        // INSERT fail. They still use up a position, so none may stand among the key fields.
        if (f->Calculated() || f->Lookup())
            continue;
        columnas << f->FieldName();
        // A key value is the user's text: it goes as a quoted literal.
        valores << (p < NuevaClave.size() ? db::QuoteSqlString(NuevaClave[p]) : ValorASQL(f->Value()));
    }
    return QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + columnas.join(QStringLiteral(", "))
           + QStringLiteral(") ") + QStringLiteral("  VALUES (") + valores.join(QStringLiteral(", ")) + QStringLiteral(") ");
}

// The link key of the dataset's current record: its first N values, each
// followed by "|", written as its attachments are filed.
QString ClaveEnlace(TDataSet* Origen, int N)
{
    QStringList campos;
    for (int p = 0; p < N && p < Origen->FieldCount(); ++p)
        campos << Origen->Fields(p)->FieldName();
    // Without fields there is no key, so the closing bar is not added either.
    return campos.isEmpty() ? QString() : ClaveAdjuntos(*Origen, campos) + QLatin1Char('|');
}

// The key the responsibility of the dataset's current record is filed under,
// over its first N values, followed by "|" (`ClavesAdjuntos`: an earlier
// version may have filed it otherwise); empty while responsibility is off,
// as nothing is copied then.
QString ClaveEnlaceResponsabilidad(TDataSet* Origen, const QString& Tabla, int N)
{
    if (!StartupSettings().ResponsabilidadDocumentalActivada)
        return QString();
    QStringList campos;
    for (int p = 0; p < N && p < Origen->FieldCount(); ++p)
        campos << Origen->Fields(p)->FieldName();
    if (campos.isEmpty())
        return QString();
    return ClavesAdjuntos(*Origen, Tabla, campos, campos).Archivada(GrupoAdjuntos::Responsabilidad) + QLatin1Char('|');
}

// Built from the values as entered, since the query path has no copy open to read them back from.
// The values 8 and 2024 give 8|2024|.
QString ClaveEnlaceNueva(const QStringList& NuevaClave)
{
    QString r;
    for (const QString& v : NuevaClave)
        r += v + QLatin1Char('|');
    return r;
}

// Origin and destination are the same table, as a copy stays in the table of its source. The
// setting is tested here so that callers need not do it.
void CopiarResponsabilidadSiActiva(const QString& Tabla, const QString& Vieja, const QString& Nueva)
{
    if (StartupSettings().ResponsabilidadDocumentalActivada)
        AsignaResponsabilidadDocumental(Tabla, Vieja, Tabla, Nueva);
}

// The key under which a responsibility entry of (table, key) is stored:
// a key ending in "|" is first tried without it; empty when there is none.
QString ClaveResponsabilidad(const QString& Tabla, const QString& Clave)
{
    // For 8| the candidates are 8 and then 8|, and the first with an entry wins; a key without the
    // closing bar is tried only as it is.
    QStringList candidatas;
    if (Clave.endsWith(QLatin1Char('|')))
        candidatas << Clave.chopped(1);
    candidatas << Clave;
    for (const QString& c : candidatas) {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(
            QStringLiteral("SELECT COUNT(*) FROM RESPDOC WHERE NombreTabla = ") + db::QuoteSqlString(Tabla)
                + QStringLiteral(" AND ClaveTabla = ") + db::QuoteSqlString(c),
            QString(), QStringLiteral("Silenciosa"));
        // The count arrives as text. An error message does not convert, gives 0, and so counts as
        // no entry.
        if (r.trimmed().toInt() > 0)
            return c;
    }
    return QString();
}

}  // namespace

// Fills the new record of Tabla with the values of another record of the same table, up to six key
// fields. Nothing here puts Tabla into insert or edit, so the caller must have done it. It ends
// without a message on failure, and the fields assigned by then keep their values.
void AgregarConDuplicacion(TQZLTable* Tabla, const QString& PosicionRegistroDuplicacion)
{
    try {
        std::unique_ptr<TQZLTable> t = TablaTrabajo(Tabla);
        if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(t.get())
            || !BuscarClave(t.get(), PosicionRegistroDuplicacion, 6))
            return;
        const QStringList clave = CamposClavePrimaria(t.get());
        for (int p = 0; p < t->FieldCount(); ++p) {
            TField* o = t->Fields(p);
            // Key fields are passed over by name, so the new record keeps the key it already has.
            if (clave.contains(o->FieldName(), Qt::CaseInsensitive))
                continue;
            TField* d = Tabla->FindField(o->FieldName());
            if (!d)
                continue;
            try {
                registros::AsignarTextoCampo(d, registros::TextoCampo(o));
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

// The query form has no index of its own, so table, key and field names are worked out from its
// statement, and the source record is read with a SELECT instead of a key search.
void AgregarConDuplicacion(TQZLQuery* Tabla, const QString& PosicionRegistroDuplicacion)
{
    try {
        const QString tabla = TablaDeSentenciaSQL(Tabla->SQL.Text());
        if (tabla.isEmpty())
            return;
        const QStringList clave =
            TModuloDatos::NombreCamposIndice(tabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (clave.isEmpty())
            return;
        const QStringList campos = TModuloDatos::NombreCamposTabla(tabla).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // The key text is the user's: each item travels as a quoted literal.
        QStringList condicion;
        // Item i belongs to key field i: for Serie and Numero with items A and 7 the condition is
        // Serie = 'A' AND Numero = '7'.
        for (int i = 0; i < clave.size(); ++i)
            condicion << clave[i] + QStringLiteral(" = ") + db::QuoteSqlString(registros::Item(PosicionRegistroDuplicacion, i));
        TQZLQuery origen(ModuloDatos);
        // The source must be read through the same connection as the target; the database name is
        // used only when the query has no connection set.
        origen.SetConnection(Tabla->Connection());
        if (origen.Connection() == nullptr)
            origen.SetDatabaseName(Tabla->DatabaseName());
        origen.SQL.SetText(QStringLiteral("SELECT ") + campos.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + tabla
                           + QStringLiteral("  WHERE ") + condicion.join(QStringLiteral(" AND ")));
        // As with the keyed table, a key that reads nothing copies nothing and says nothing.
        if (!TModuloDatos::EjecutarQuery(&origen, QStringLiteral("Silencio")) || origen.Eof())
            return;
        // Starting after the key count leaves the new record's key alone. Unlike the table form
        // this goes by position, so it counts on the key fields coming first in the table's field
        // list.
        for (int p = clave.size(); p < campos.size(); ++p) {
            TField* d = Tabla->FindField(campos[p]);
            TField* o = origen.FindField(campos[p]);
            if (!d || !o)
                continue;
            try {
                d->SetAsString(o->AsString());
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
}

// Copies the responsibility entry of one record to another, replacing the destination's entry if
// it has one. A source without an entry is no error: nothing is written and nothing is said.
void AsignaResponsabilidadDocumental(const QString& NombreTablaOrigen, const QString& ClaveTablaOrigen,
                                     const QString& NombreTablaDestino, const QString& ClaveTablaDestino)
{
    const QString origen = TModuloDatos::NombreTablaOriginal(NombreTablaOrigen);
    const QString destino = TModuloDatos::NombreTablaOriginal(NombreTablaDestino);
    const QString claveOrigen = ClaveResponsabilidad(origen, ClaveTablaOrigen);
    if (claveOrigen.isEmpty())
        return;
    // The order is shared with the column list of the INSERT below, because the values are
    // gathered in this order and placed by position. A new column has to be added in both, in the
    // SELECT, and in the count of the UPDATE's loop.
    static const char* const kCampos[] = {"RealizadoPor", "AprobadoPor", "FechaRealizacion", "FechaAprobacion",
                                          "RegistradoPor"};
    try {
        TADOQuery q(ModuloDatos);
        q.SQL.SetText(QStringLiteral("SELECT RealizadoPor, AprobadoPor, FechaRealizacion, FechaAprobacion, RegistradoPor "
                                     "FROM RESPDOC WHERE NombreTabla = ")
                      + db::QuoteSqlString(origen) + QStringLiteral(" AND ClaveTabla = ") + db::QuoteSqlString(claveOrigen));
        // Abort leaves by an exception, so a failed read ends in the same warning as a failed
        // write. No row can still happen here if the entry was removed after it was counted.
        if (!TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open,Silencio")) || q.Eof())
            Abort();
        QStringList valores;
        for (const char* c : kCampos) {
            const QVariant v = q.FieldByName(QString::fromLatin1(c))->Value();
            valores << (v.isNull() ? QStringLiteral("NULL") : ValorASQL(v));
        }
        q.Close();
        const QString claveDestino = ClaveResponsabilidad(destino, ClaveTablaDestino);
        QString sentencia;
        // No key found means the destination has no entry yet, so one is inserted; otherwise the
        // existing one is updated.
        if (claveDestino.isEmpty()) {
            sentencia = QStringLiteral("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor, AprobadoPor, "
                                       "FechaRealizacion, FechaAprobacion, RegistradoPor) VALUES (")
                        + db::QuoteSqlString(destino) + QStringLiteral(", ") + db::QuoteSqlString(ClaveTablaDestino)
                        + QStringLiteral(", ") + valores.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else {
            // The row is found by the key it is stored under and leaves with the key given: an
            // entry filed as 8, for a destination given as 8|, is afterwards filed as 8|.
            QStringList asignaciones;
            for (int i = 0; i < 5; ++i)
                asignaciones << QString::fromLatin1(kCampos[i]) + QStringLiteral(" = ") + valores[i];
            // The entry takes the key exactly as given.
            asignaciones << QStringLiteral("ClaveTabla = ") + db::QuoteSqlString(ClaveTablaDestino);
            sentencia = QStringLiteral("UPDATE RESPDOC SET ") + asignaciones.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE NombreTabla = ") + db::QuoteSqlString(destino)
                        + QStringLiteral(" AND ClaveTabla = ") + db::QuoteSqlString(claveDestino);
        }
        // The service reports a failed statement in its answer, not by an exception, so the text
        // has to be tested.
        if (TModuloDatos::EjecutarSentenciaSQL(sentencia, QString(), QStringLiteral("Silenciosa"))
                .startsWith(QLatin1String("Error")))
            Abort();
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡Error grabando el registro de responsabilidad!"));
    }
}

// Copies a single field as a value, without going through text. Its key limit is five fields, not
// the six of AgregarConDuplicacion. When the record is not found or the copy fails, the field
// stays as it was.
void DuplicarValorCampo(TQZLTable* Tabla, const QString& Campo, const QString& PosicionRegistroDuplicacion)
{
    try {
        std::unique_ptr<TQZLTable> t = TablaTrabajo(Tabla);
        if (!ModuloDatos || !ModuloDatos->AbrirEIniciarTablaOK(t.get())
            || !BuscarClave(t.get(), PosicionRegistroDuplicacion, 5))
            return;
        Tabla->FieldByName(Campo)->SetValue(t->FieldByName(Campo)->Value());
    } catch (const std::exception&) {
    }
}

// Answers Cancelada when a key value is refused, a text starting with Error when the header cannot
// be written, and otherwise the empty text. Lines that fail do not show in the answer.
// TablaCabecera must stand on the record to copy.
QString DuplicarCabecerasLineasX(TQZLTable* TablaCabecera, const QList<TQZLTable*>& TablaLineas,
                                 const QString& ValorPorDefecto)
{
    // 1. the new key values
    const int s = TablaCabecera->IndexFieldCount();
    QStringList nuevaClave;
    if (!NuevosValoresClave(
            s, [&](int p) { return TablaCabecera->Fields(p); },
            [&] { return ModuloDatos->ContadorLinea(TablaCabecera, 1, -1, -1); }, ValorPorDefecto, nuevaClave))
        return QStringLiteral("Cancelada");

    // 2. the header
    CursorEspera cursor;
    std::unique_ptr<TQZLTable> t = TablaTrabajo(TablaCabecera);
    if (!ModuloDatos->AbrirEIniciarTablaOK(t.get()))
        return QString();
    try {
        t->Append();
        CopiarCampos(TablaCabecera, t.get(), nuevaClave);
        t->Post();
        // The new key as the copy holds it, not as it was typed.
        const QString tabla = TablaCabecera->TableName();
        CopiarResponsabilidadSiActiva(tabla, ClaveEnlaceResponsabilidad(TablaCabecera, tabla, s).chopped(s > 0 ? 1 : 0),
                                      ClaveEnlace(t.get(), s).chopped(s > 0 ? 1 : 0));
    } catch (const std::exception& e) {
        try {
            // Drops the half-filled record. Cancel may fail as well, and that is swallowed so that
            // the first error is the one answered.
            t->Cancel();
        } catch (const std::exception&) {
        }
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    }

    // 3. the lines of each lines table, under the new key
    for (TQZLTable* lineas : TablaLineas) {
        if (!lineas)
            continue;
        t->Close();
        // Bound controls stay still while the lines are walked. Each way out of this round must
        // call EnableControls, the early continue included.
        lineas->DisableControls();
        t = TablaTrabajo(lineas);
        if (!ModuloDatos->AbrirEIniciarTablaOK(t.get())) {
            MensajeAdvertencia(QStringLiteral("¡El registro está bloqueado por otro usuario!"));
            lineas->EnableControls();
            continue;
        }
        // All rows that the dataset holds are copied, so it must show just the lines of the source
        // header. For that reason the header is moved only in step 4, after the last line.
        for (lineas->First(); !lineas->Eof(); lineas->Next()) {
            try {
                t->Append();
                CopiarCampos(lineas, t.get(), nuevaClave);
                t->Post();
                // The line's link keys also hold its line number.
                CopiarResponsabilidadSiActiva(lineas->TableName(),
                                              ClaveEnlaceResponsabilidad(lineas, lineas->TableName(), s + 1),
                                              ClaveEnlace(t.get(), s + 1));
            } catch (const std::exception&) {
                // A line that cannot be written is dropped and the walk goes on, so one bad line
                // does not cost the others.
                try {
                    t->Cancel();
                } catch (const std::exception&) {
                }
            }
        }
        t->Close();
        lineas->EnableControls();
    }

    // 4. the header moves to its copy
    try {
        // The copy was written through another dataset, so the header table is refreshed before
        // the copy is searched for in it.
        TablaCabecera->Refresh();
        QVariantList valores;
        for (int p = 0; p < s; ++p)
            valores << (registros::EsCampoHora(TablaCabecera->Fields(p)) ? registros::TextoHora(nuevaClave[p])
                                                                           : nuevaClave[p]);
        TablaCabecera->FindKey(valores);
    } catch (const std::exception&) {
    }
    return QString();
}

// Follows the same steps as the table form but writes with statements. Once the key is accepted it
// answers the empty text, whatever became of the statements. The header query is neither refreshed
// nor moved to the copy, so the caller must do that if it is wanted.
QString DuplicarCabecerasLineasX(TQZLQuery* TablaCabecera, const QList<TQZLQuery*>& TablaLineas,
                                 const QString& ValorPorDefecto)
{
    const QString tabla = TablaDeSentenciaSQL(TablaCabecera->SQL.Text());
    // A query has no index to ask, so the key length is counted in the server's catalogue, from
    // the columns of the index named after the table with _Clave1. An index on two columns gives
    // 2, and two values are asked for.
    const int s = TModuloDatos::EjecutarSentenciaSQL(
                      QStringLiteral("SELECT COUNT(*) FROM SYSINDEXES I      JOIN SYSINDEXKEYS K ON I.id = K.id AND I.indid = "
                                     "K.indid      JOIN SYSCOLUMNS C ON I.id = C.id AND K.colid = C.colid WHERE I.Name LIKE ")
                      + db::QuoteSqlString(tabla + QStringLiteral("_Clave1")))
                      .trimmed()
                      .toInt();
    QStringList nuevaClave;
    // A key position beyond the query's fields has no field, so the value is checked only for
    // being empty and the prompt names no field.
    if (!NuevosValoresClave(
            s, [&](int p) { return p < TablaCabecera->FieldCount() ? TablaCabecera->Fields(p) : nullptr; },
            [&] { return ModuloDatos->ContadorLinea(tabla, 1); }, ValorPorDefecto, nuevaClave))
        return QStringLiteral("Cancelada");

    CursorEspera cursor;
    // The values are whole literals already: "XML" keeps a double quote
    // inside one as it is. A statement that fails is told by the service and
    // the copy goes on.
    TModuloDatos::EjecutarSentenciaSQL(SentenciaCopia(TablaCabecera, tabla, nuevaClave), QString(),
                                       QStringLiteral("XML"));
    // Both keys keep their closing bar here. The source entry is found all the same, as
    // ClaveResponsabilidad tries the key without the bar too.
    CopiarResponsabilidadSiActiva(tabla, ClaveEnlaceResponsabilidad(TablaCabecera, tabla, s),
                                  ClaveEnlaceNueva(nuevaClave));
    for (TQZLQuery* lineas : TablaLineas) {
        if (!lineas)
            continue;
        const QString tablaLineas = TablaDeSentenciaSQL(lineas->SQL.Text());
        lineas->DisableControls();
        for (lineas->First(); !lineas->Eof(); lineas->Next()) {
            TModuloDatos::EjecutarSentenciaSQL(SentenciaCopia(lineas, tablaLineas, nuevaClave), QString(),
                                               QStringLiteral("XML"));
            const QString numero = lineas->FieldCount() > s ? lineas->Fields(s)->AsString() + QLatin1Char('|') : QString();
            CopiarResponsabilidadSiActiva(tablaLineas, ClaveEnlaceResponsabilidad(lineas, tablaLineas, s + 1),
                                          ClaveEnlaceNueva(nuevaClave) + numero);
        }
        lineas->EnableControls();
    }
    return QString();
}

// TablaLineas may be null: the list form skips null entries, and only the header is copied.
QString DuplicarCabecerasLineas(TQZLQuery* TablaCabecera, TQZLQuery* TablaLineas, const QString& ValorPorDefecto)
{
    return DuplicarCabecerasLineasX(TablaCabecera, QList<TQZLQuery*>{TablaLineas}, ValorPorDefecto);
}

QString DuplicarCabecerasLineas(TQZLTable* TablaCabecera, TQZLTable* TablaLineas, const QString& ValorPorDefecto)
{
    return DuplicarCabecerasLineasX(TablaCabecera, QList<TQZLTable*>{TablaLineas}, ValorPorDefecto);
}

// Both texts hold a table name on the first line and then one name=value per line. The record is
// inserted into the table of Destino; the table named in Origen is not used. Destino only
// overrides values: a field that it names but Origen does not is left out of the INSERT.
QString DuplicarRegistro(const QString& Origen, const QString& Destino)
{
    if (Origen.isEmpty() || Destino.isEmpty())
        return QString();
    const QStringList origen = Origen.split(CRLF);
    const QStringList destino = Destino.split(CRLF);
    const QString tabla = destino.value(0);
    const QStringList campos = TModuloDatos::ListaCamposTabla(tabla).split(CRLF, Qt::SkipEmptyParts);
    QStringList columnas, valores;
    for (int i = 1; i < origen.size(); ++i) {
        const QString nombre = origen[i].section(QLatin1Char('='), 0, 0);
        // Names go into the statement unquoted, so only fields of the table pass. Of a name that
        // is repeated the first line counts, since a column may appear only once.
        if (nombre.isEmpty() || !campos.contains(nombre, Qt::CaseInsensitive) || columnas.contains(nombre))
            continue;
        // Everything after the first "=" is the value, so Nota=a=b gives a=b.
        QString valor = origen[i].section(QLatin1Char('='), 1);
        for (int k = 1; k < destino.size(); ++k)
            if (destino[k].section(QLatin1Char('='), 0, 0) == nombre) {
                valor = destino[k].section(QLatin1Char('='), 1);
                break;
            }
        // Undoes the mark that CopiarRegistroAlBufferConNombres writes for a line break under
        // FormatoINI, so a record copied that way gets its lines back.
        valor.replace(QStringLiteral("·"), CRLF);
        // A quote is written as its character code between two literals: O'Hara becomes 'O' +
        // CHAR(39) + 'Hara'. This must come after the override is applied, so that values from
        // Destino are treated too.
        valor.replace(QLatin1Char('\''), QStringLiteral("' + CHAR(39) + '"));
        columnas << nombre;
        valores << QLatin1Char('\'') + valor + QLatin1Char('\'');
    }
    if (columnas.isEmpty())
        return QString();
    return TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("INSERT INTO ") + tabla + QLatin1Char('(')
                                                  + columnas.join(QStringLiteral(", ")) + QStringLiteral(") ")
                                                  + QStringLiteral("  VALUES (") + valores.join(QStringLiteral(", "))
                                                  + QLatin1Char(')'),
                                              QString(), QStringLiteral("XML"));
}

void CopiaCamposCoincidentes(TDataSet* TablaOrigen, TDataSet* TablaDestino, const QString& Campos,
                             const QString& Opciones)
{
    const bool sinBlancos = Opciones.contains(QLatin1String("NoCopiarBlancos"));
    QStringList nombres;
    if (Campos.isEmpty()) {
        for (int i = 0; i < TablaOrigen->FieldCount(); ++i)
            nombres << TablaOrigen->Fields(i)->FieldName();
    } else {
        // The list ends at its first empty item: A;B;;C copies A and B only.
        for (const QString& c : Campos.split(QLatin1Char(';'))) {
            if (c.isEmpty())
                break;
            nombres << c;
        }
    }
    for (const QString& n : nombres) {
        try {
            TField* o = TablaOrigen->FindField(n);
            TField* d = TablaDestino->FindField(n);
            // Fields that only one side has are passed over. With NoCopiarBlancos an empty source
            // value leaves what the destination already holds.
            if (!o || !d || (sinBlancos && o->AsString().isEmpty()))
                continue;
            d->SetAsString(o->AsString());
        } catch (const std::exception&) {
        }
    }
}

QString CopiarRegistroAlBufferConNombres(TDataSet* DataSet, const QString& Opciones)
{
    // The buffer is shared, and it is cleared before the checks, so a dataset that cannot be read
    // leaves it empty and not with the previous record. An empty dataset is accepted while
    // inserting, because the record being typed is then its only one.
    QString& buffer = BufferRegistro();
    buffer.clear();
    if (!DataSet || !DataSet->Active() || (DataSet->IsEmpty() && DataSet->State() != dsInsert))
        return buffer;
    const bool ini = Opciones.contains(QLatin1String("FormatoINI"));
    const bool soloTabla = Opciones.contains(QLatin1String("SoloCamposTabla"));
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        const TField* f = DataSet->Fields(i);
        if (soloTabla && f->Calculated())
            continue;
        QString texto = registros::TextoCampo(f);
        if (texto.isEmpty())
            continue;
        // The CRLF pairs go first; replacing the lone line feeds before them would leave the
        // carriage returns behind. Each field must stay on one line, as the line break separates
        // the fields in this format.
        if (ini)
            texto.replace(CRLF, QStringLiteral("·")).replace(QLatin1Char('\n'), QStringLiteral("·"));
        // A record of 8 and Ana comes out as Codigo=8|Nombre=Ana|, or as one line per field with
        // FormatoINI. Empty fields are not written.
        buffer += f->FieldName() + QLatin1Char('=') + texto + (ini ? CRLF : QStringLiteral("|"));
    }
    return buffer;
}

// Takes a snapshot with one name=value text per field, in field order, for HaCambiadoValorCampo
// and ValorAnteriorCampo. Take it before editing begins; without fields it is an invalid value,
// which the first of them reads as changed.
QVariant GuardaValoresAnterioresRegistro(TDataSet* Tabla)
{
    if (!Tabla || Tabla->FieldCount() == 0)
        return QVariant();
    QVariantList r;
    for (int i = 0; i < Tabla->FieldCount(); ++i)
        r << Tabla->Fields(i)->FieldName() + QLatin1Char('=') + registros::TextoCampo(Tabla->Fields(i));
    return r;
}

bool HaCambiadoValorCampo(TDataSet* Tabla, const QString& Campos, const QVariant& DatosAnteriores)
{
    // Without a usable snapshot, or on a new record, there is nothing to compare with, so the
    // fields count as changed.
    if (!DatosAnteriores.isValid() || DatosAnteriores.typeId() == QMetaType::QString
        || DatosAnteriores.typeId() == QMetaType::QByteArray || Tabla->State() == dsInsert)
        return true;
    if (DatosAnteriores.typeId() != QMetaType::QVariantList)
        return false;
    QStringList lista;
    for (const QString& c : Campos.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        lista << c.toUpper();
    const QVariantList anteriores = DatosAnteriores.toList();
    // Old values are found by position, so the dataset must have the same fields in the same order
    // as when the snapshot was taken. Names in Campos that the dataset lacks are ignored.
    for (int p = 0; p < Tabla->FieldCount(); ++p) {
        const TField* f = Tabla->Fields(p);
        if (!lista.contains(f->FieldName().toUpper()))
            continue;
        // The old value reads back up to its first "=", as it always did.
        const QString anterior = anteriores.value(p).toString().section(QLatin1Char('='), 1, 1);
        if (registros::TextoCampo(f) != anterior)
            return true;
    }
    return false;
}

// Searches the snapshot by name, so field order does not matter here. The empty answer may mean a
// field that was empty, one that is not in the snapshot, or no snapshot at all.
QString ValorAnteriorCampo(const QString& NombreCampo, const QVariant& DatosAnteriores)
{
    if (DatosAnteriores.isNull() || DatosAnteriores.typeId() != QMetaType::QVariantList)
        return QString();
    for (const QVariant& e : DatosAnteriores.toList()) {
        const QString t = e.toString();
        if (t.section(QLatin1Char('='), 0, 0).compare(NombreCampo, Qt::CaseInsensitive) == 0)
            return t.section(QLatin1Char('='), 1, 1);
    }
    return QString();
}

}  // namespace duplicacion
