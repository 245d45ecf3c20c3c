// Counters, renumbering of lines, inserts and posts whose number may be
// taken, the safe opening of a keyed table, and small tests on tables,
// filters and pick lists.
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Connection.h"
#include "platform/data/DBControls.h"
#include "platform/data/DBGrid.h"
#include "platform/data/Fields.h"

#include <memory>
#include <optional>

namespace {

// Empty parts are dropped, so "A;B;" gives two names and an empty text gives an empty list, which
// the callers test as a table with no key.
QStringList listaCampos(const QString& campos) { return campos.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// Memo types count as text too. ContadorLinea uses the answer to decide whether the line column
// has to be cast before it is compared and maximised.
bool esCampoTexto(const TField* f)
{
    const TFieldType t = f->DataType();
    return t == ftString || t == ftWideString || t == ftFixedChar || t == ftMemo || t == ftWideMemo;
}

}  // namespace

// -------------------------------------------------------------- counters

int TModuloDatos::ContadorLinea(TQZLTable* Tabla, int Incremento, int ValorMin, int ValorMax)
{
    // The next number is the highest line under the current record's parent key values plus
    // Incremento. With a key of A;B;L, the record's A and B fix the parent and L is the line: if
    // its highest L is 40 and Incremento is 10, the result is 50. Nothing is reserved, so another
    // user can get the same number until one of them posts.
    const QStringList clave = listaCampos(NombreCamposIndice(Tabla->TableName(), QString()));
    const int n = int(clave.size());
    // With no key, or a key longer than the field list, there is no line field to read and
    // numbering starts at Incremento.
    if (n == 0 || n > Tabla->FieldCount())
        return Incremento;
    // The line is taken by position: the key fields must come first in the table, in key order, so
    // that field n - 1 is the last one of the key.
    const TField* linea = Tabla->Fields(n - 1);
    const QString campo = linea->FieldName();
    const bool texto = esCampoTexto(linea);
    // A text line counts only when it is a whole number: ISNUMERIC also takes
    // "-", "1,000" or "$", which no cast to an integer takes. The test comes
    // before the cast (a CASE), so no other line makes the read fail.
    const QString recortado = QStringLiteral("LTRIM(RTRIM(") + campo + QStringLiteral("))");
    // NOT LIKE '%[^0-9]%' lets through text made of digits alone, but also empty text, which the
    // length test then drops. Nine digits at most keep the value, up to 999999999, inside a 32-bit
    // integer. Other rows give NULL, which MAX ignores.
    const QString valor =
        texto ? QStringLiteral("CASE WHEN ") + recortado + QStringLiteral(" NOT LIKE '%[^0-9]%' AND LEN(") + recortado +
                    QStringLiteral(") BETWEEN 1 AND 9 THEN CAST(") + recortado + QStringLiteral(" AS INTEGER) END")
              : campo;
    QStringList condiciones;
    QVariantList valores;
    if (texto)
        condiciones << QStringLiteral("ISNUMERIC(") + campo + QStringLiteral(") = 1");
    if (ValorMin != -1)
        condiciones << valor + QStringLiteral(" >= ") + QString::number(ValorMin);
    if (ValorMax != -1)
        condiciones << valor + QStringLiteral(" <= ") + QString::number(ValorMax);
    // All key fields but the last are the parent. Their values travel as parameters, in the same
    // order as the question marks, while the names go into the text itself.
    for (int i = 0; i < n - 1; ++i) {
        condiciones << clave[i] + QStringLiteral(" = ?");
        valores << Tabla->FieldByName(clave[i])->AsVariant();
    }
    QString clausula;
    if (!condiciones.isEmpty()) {
        QStringList partes;
        // Each condition gets its own brackets, so joining them with AND cannot change how any of
        // them is read.
        for (const QString& c : condiciones)
            partes << QStringLiteral(" (") + c + QStringLiteral(") ");
        clausula = QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND "));
    }
    const QString sql = QStringLiteral("SELECT MAX(") + valor + QStringLiteral(")  FROM ") + Tabla->TableName() +
                        QStringLiteral(" WITH(NOLOCK) ") + clausula;
    // Read on the table's own connection, inside whatever transaction runs
    // there; a failed read counts as no line and leaves that transaction as
    // it was (it goes to the log; of a number field the user is told).
    try {
        const db::Result r = bd::Filas(Tabla->ActiveConnection(), sql, valores);
        // With no line under the parent the count starts from 0, so the first line is numbered
        // Incremento.
        return (r.rows.isEmpty() ? 0 : bd::EnteroDe(r.rows.first().value(0))) + Incremento;
    } catch (const std::exception& e) {
        bd::RegistrarFallo(sql, e);
        if (!texto)
            MensajeAdvertencia(QStringLiteral("Error. No es posible ejecutar la sentencia SQL. Motivo: ") +
                               ExceptionMessage(e));
        return Incremento;
    }
}

// This form takes the highest value of the first key field over the whole table, with no parent
// and no bounds. It suits tables whose first key field is itself the counter.
int TModuloDatos::ContadorLinea(const QString& NombreTabla, int Incremento)
{
    const QString primero = listaCampos(NombreCamposIndice(NombreTabla, QString())).value(0);
    return Incremento + TextoAEntero(EjecutarSentenciaSQL(QStringLiteral("SELECT MAX(") + primero +
                                                              QStringLiteral(") ") + QStringLiteral(" FROM ") +
                                                              NombreTabla + QStringLiteral(" WITH(NOLOCK)"),
                                                          QStringLiteral("Database")));
}

bool TModuloDatos::InsertaLineaTablaOK(TQZLTable* Tabla, TBookmark Posicion)
{
    auto fallo = [] {
        MensajeAdvertencia(QStringLiteral("¡ Se ha producido un error insertando la línea !"));
        return false;
    };
    if (!Tabla || !fGENEINIC)
        return fallo();
    // The line of the bookmark and its parent values, by the primary key.
    QStringList clave;
    QVariantList padres;
    int g = 0;
    try {
        // Tabla's own cursor moves to the bookmark and stays there. The renumbering then runs on a
        // second table object, so Tabla's range and position take no part in it.
        Tabla->GotoBookmark(Posicion);
        clave = listaCampos(NombreCamposIndice(Tabla->TableName(), QString()));
        if (clave.isEmpty())
            return fallo();
        // The last key field is left out, as it is the line number and not part of the parent.
        for (int i = 0; i + 1 < clave.size() && i < 5; ++i)
            padres << Tabla->FieldByName(clave[i])->AsString();
        g = Tabla->FieldByName(clave.last())->AsInteger();
    } catch (const std::exception&) {
        return fallo();
    }
    // The pointer owns the work table, so each early return below also frees it.
    std::unique_ptr<TQZLTable> t(CrearTablaTrabajo(fGENEINIC->Database->DatabaseName(), Tabla->TableName()));
    if (!AbrirEIniciarTablaOK(t.get()))
        return fallo();

    // Every line of the parent from g on moves one number up, the last first,
    // all or nothing: either every line moves or none does (inside a running
    // transaction only these moves are undone).
    bool ok = true;
    {
        // This inner block ends the life of the transaction object before the table it works on is
        // closed.
        std::unique_ptr<TTransaccion> transaccion;
        try {
            transaccion = std::make_unique<TTransaccion>(t->ActiveConnection());
        } catch (const std::exception&) {
            return fallo();
        }
        try {
            // The same values as lower and upper limit keep only the lines of this parent. A key
            // of one field has no parent, and then the whole table is renumbered from g on.
            if (!padres.isEmpty())
                t->SetRange(padres, padres);
            // The numbers are gathered before anything is changed, because the appends and deletes
            // below move the cursor that this walk depends on.
            QList<int> lineas;
            t->Last();
            // The walk goes from the highest line down and stops at the first one below g. The Bof
            // test ends it when g is the first line of the parent and there is nothing lower to
            // stop at.
            while (!t->IsEmpty()) {
                const int linea = t->FieldByName(clave.last())->AsInteger();
                if (linea < g)
                    break;
                lineas << linea;
                t->Prior();
                if (t->Bof())
                    break;
            }
            for (int linea : std::as_const(lineas)) {
                QVariantList buscada = padres;
                buscada << linea;
                if (!t->FindKey(buscada))
                    throw Exception(QStringLiteral("line not found"));
                // The record's own values: nothing of them is written as text and read back.
                QList<QPair<QString, QVariant>> valores;
                // Calculated and lookup fields hold no stored data, and an auto-increment field
                // gets its value from the database, so neither is copied.
                for (const TField* f : t->FieldList())
                    if (f->FieldKind() == fkData && f->DataType() != ftAutoInc)
                        valores << qMakePair(f->FieldName(), f->AsVariant());
                t->Append();
                try {
                    for (const auto& v : valores)
                        t->FieldByName(v.first)->SetAsVariant(v.second);
                    // This must follow the copying loop, which has just written the old line
                    // number into the same field.
                    t->FieldByName(clave.last())->SetAsInteger(linea + 1);
                    t->Post();
                } catch (...) {
                    // Cancel takes the table out of insert state before the error goes on to the
                    // outer handler.
                    t->Cancel();
                    throw;
                }
                // After the Post the cursor is no longer on the old record, so it is looked up
                // again; deleting without this search could remove the new copy.
                if (!t->FindKey(buscada))
                    throw Exception(QStringLiteral("line not found"));
                t->Delete();
            }
            ok = transaccion->Commit();
        } catch (const std::exception&) {
            ok = false;
        }
    }
    t->Close();
    return ok ? true : fallo();
}

// Runs an insert whose text holds NombreVariable in place of the number, and tries the next number
// while the primary key is taken. Starting at 7 with 7 and 8 in use, the third attempt stores 9
// and the answer is "9". If the statement gives any text back, such as an error, that text is
// returned instead, so callers must tell a number from a message.
QString TModuloDatos::DoInsertarRegistro(const QString& SentenciaSQL, const QString& NombreVariable, int ValorInicial,
                                         const QString& Opciones)
{
    // The commas around the options give the last one an end mark too: "MaxIteraciones=250"
    // becomes ",MaxIteraciones=250," and the text between the mark and the next comma is 250.
    const QString opciones = QLatin1Char(',') + Opciones + QLatin1Char(',');
    const bool ilimitadas = opciones.contains(QLatin1String("MaxIteraciones=Ilimitadas"));
    int limite = 100;
    if (!ilimitadas && opciones.contains(QLatin1String("MaxIteraciones="))) {
        bool ok = false;
        const int n = ExtraerTextoEntre(opciones, QStringLiteral("MaxIteraciones="), QStringLiteral(",")).toInt(&ok);
        // A value that is not a number leaves the limit at 100. The limit is tested after an
        // attempt, so even 0 allows one.
        if (ok)
            limite = n;
    }
    // Inside a running transaction each attempt has a savepoint: a number
    // found taken is moved past with its failure undone, so the transaction
    // can still be committed; an attempt that fails for good marks it failed.
    db::Connection* conexion = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
    int v = ValorInicial;
    int intentos = 0;
    QString r;
    while (true) {
        QString sql = SentenciaSQL;
        // Every occurrence of NombreVariable is replaced, so the name must not appear elsewhere in
        // the statement. The replacement starts from the original text each time, since a text
        // already filled in has no mark left.
        sql.replace(NombreVariable, QString::number(v));
        std::optional<TTransaccion> intento;
        // Outside a transaction no savepoint is needed: a failed insert leaves nothing behind that
        // has to be undone.
        if (conexion && conexion->transactionRunning())
            intento.emplace(*conexion);
        r = EjecutarSentenciaSQL(sql, QStringLiteral("Database"), QStringLiteral("Silenciosa,XML"));
        ++intentos;
        // Only a primary key clash is worth another number; any other error would come back the
        // same. When the limit is reached the last clash is returned as the result.
        const bool otra = r.contains(QLatin1String("PRIMARY KEY")) && (ilimitadas || intentos < limite);
        if (intento) {
            if (!r.startsWith(QLatin1String("Error."))) {
                intento->Commit();
            } else {
                intento->Rollback();
                // fGENEINIC needs no test here, because intento exists only when the connection
                // was reached through it.
                if (!otra)
                    fGENEINIC->MarcarTransaccionFallida();
            }
        }
        if (!otra)
            break;
        ++v;
    }
    return r.isEmpty() ? QString::number(v) : r;
}

// Posts the record being edited and, while its key is taken, appends it again with Campo one
// higher. If 15 and 16 are in use the record is stored as 17 and the user is told the new number.
// The retries have no upper limit.
void TModuloDatos::GrabarRegistroSeguro(TDataSet* Tabla, const QString& Campo)
{
    if (!Tabla)
        return;
    int n = Tabla->FieldByName(Campo)->AsInteger();
    // This replaces whatever the shared record clipboard held, so a record copied earlier can no
    // longer be pasted after a save.
    CopiarRegistroAlBuffer(Tabla);
    // The record is put back from its own values, not from the clipboard's
    // text, so that nothing of it changes on the way.
    QList<QPair<QString, QVariant>> valores;
    // The values are read once, before the first Post, because the Cancel in the retry discards
    // what was typed.
    for (const TField* f : Tabla->FieldList())
        if (f->FieldKind() == fkData)
            valores << qMakePair(f->FieldName(), f->AsVariant());
    auto* tabla = qobject_cast<TQZLTable*>(Tabla);
    bool reasignado = false;
    while (true) {
        try {
            for (const auto& v : valores)
                if (TField* f = Tabla->FindField(v.first); f && !f->ReadOnly())
                    f->SetAsVariant(v.second);
            // The number goes in after the stored values, since they include the old value of
            // Campo and would overwrite it.
            Tabla->FieldByName(Campo)->SetAsInteger(n);
            if (tabla)
                tabla->Post();
            else
                Tabla->Post();
            break;
        } catch (const std::exception& e) {
            const QString mensaje = ExceptionMessage(e);
            if (mensaje.toUpper().contains(QLatin1String("PRIMARY KEY")) ||
                mensaje.contains(QLatin1String("Key violation"))) {
                // The rejected record is dropped and a blank one opened; the next turn of the loop
                // fills it from the saved values.
                Tabla->Cancel();
                if (tabla)
                    tabla->Append();
                else
                    Tabla->Append();
                ++n;
                reasignado = true;
                continue;
            }
            // The record stays unposted for the user to correct; the user is
            // told why, and a running transaction can no longer be committed.
            if (fGENEINIC)
                fGENEINIC->MarcarTransaccionFallida();
            MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el registro! Motivo: ") + mensaje);
            return;
        }
    }
    if (reasignado)
        MensajeInformacion(QStringLiteral("El ") + SepararPalabras(Campo) +
                           QStringLiteral(" ha sido reasignado con el número ") + QString::number(n));
}

// --------------------------------------------------------- opening, tests

bool TModuloDatos::AbrirEIniciarTablaOK(TQZLTable* Tabla)
{
    // A table not named yet (a company table before a company is chosen).
    if (!Tabla || Tabla->TableName().isEmpty())
        return false;
    // Noted before the opening call, which may change it: only a table that was open already can
    // carry a range from earlier use.
    const bool abierta = Tabla->Active();
    if (Tabla->Filtered()) {
        try {
            // A filter that cannot be switched off does not stop the opening; the result depends
            // on the steps below.
            Tabla->SetFiltered(false);
        } catch (const std::exception&) {
        }
    }
    if (!fGENEINIC || !fGENEINIC->AperturaTablaOK(Tabla))
        return false;
    try {
        if (Tabla->IndexFieldCount() > 0) {
            // Any secondary index is dropped, because callers such as InsertaLineaTablaOK pass
            // values to SetRange and FindKey in primary key order.
            if (!Tabla->IndexName().isEmpty())
                Tabla->SetIndexName(QString());
            if (abierta)
                Tabla->CancelRange();
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A missing or closed table counts as empty, so callers may go on to read a record only when this
// is false.
bool TModuloDatos::EsTablaVacia(TDataSet* Tabla) { return !Tabla || !Tabla->Active() || Tabla->IsEmpty(); }

bool TModuloDatos::ExisteTabla(const QString& NombreTabla)
{
    const QString r = EjecutarSentenciaSQL(QStringLiteral("SELECT T.name FROM SYSOBJECTS T   WHERE T.name = ") +
                                               ValorASQL(NombreTabla),
                                           QStringLiteral("Database"));
    // A look-up that failed tells nothing of the table.
    return !r.isEmpty() && !r.startsWith(QLatin1String("Error."));
}

bool TModuloDatos::TieneFiltros(TQZLTable* Tabla)
{
    // The lambda works on its own copy of the text. A filter made only of line breaks, as an
    // emptied memo can leave, counts as no filter, while one of spaces does count. Whether
    // filtering is switched on is not looked at.
    auto sinSaltos = [](QString t) { return t.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')); };
    return !sinSaltos(Tabla->Filter()).isEmpty() || !sinSaltos(Tabla->FiltroUsuario()).isEmpty();
}

// Each filter line has the form field;operator;value, and all lines must hold. Datos carries one
// value for each calculated field, in field order. With "TOTAL;>=;100" and a value of 80 the
// comparison gives -1 and the record is refused. Operators other than =, >= and <= refuse nothing.
bool TModuloDatos::FiltrarCamposCalculadosOK(TDataSet* DataSet, QVariantList& Datos, const TStringList& ListaFiltros)
{
    if (ListaFiltros.Count() == 0)
        return true;
    bool pasa = true;
    int p = 0;
    for (const TField* f : DataSet->FieldList()) {
        if (!f->Calculated())
            continue;
        for (int l = 0; l < ListaFiltros.Count(); ++l) {
            const QString& linea = ListaFiltros[l];
            if (ExtraerToken(0, linea, QStringLiteral(";")).compare(f->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            const QString op = ExtraerToken(1, linea, QStringLiteral(";"));
            const QString texto = ExtraerToken(2, linea, QStringLiteral(";"));
            // Datos is the caller's list and may grow here; a missing value becomes a null
            // variant. A null is also turned into 0 below for decimal and date fields.
            if (p >= Datos.size())
                Datos.resize(p + 1);
            int cmp = 0;  // d compared with v
            switch (f->DataType()) {
            case ftInteger:
            case ftSmallint:
            case ftWord:
            case ftLargeint:
            case ftAutoInc: {
                const int d = VariantAEntero(Datos[p]);
                const int v = TextoAEntero(texto);
                cmp = d < v ? -1 : d > v ? 1 : 0;
                break;
            }
            case ftFloat:
            case ftCurrency:
            case ftBCD:
            case ftDate:
            case ftTime:
            case ftDateTime: {
                if (VarIsNull(Datos[p]))
                    Datos[p] = 0;
                double d = 0;
                double v = 0;
                if (f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD) {
                    try {
                        d = VarToFloat(Datos[p]);
                    } catch (const std::exception&) {
                        d = 0;
                    }
                    if (!TryStrToFloat(texto, v))
                        v = 0;
                } else {
                    try {
                        // A number is taken directly as a date serial and anything else is
                        // converted as a date. What cannot be converted counts as 0, on either
                        // side of the comparison.
                        d = VarIsNumeric(Datos[p]) ? Datos[p].toDouble() : VarToDateTime(Datos[p]).value();
                    } catch (const std::exception&) {
                        d = 0;
                    }
                    TDateTime t;
                    v = TryStrToDateTime(texto, t) ? t.value() : 0;
                }
                cmp = d < v ? -1 : d > v ? 1 : 0;
                break;
            }
            default: {
                // Text is compared by character code, so case matters and "10" comes before "9".
                const QString d = VarToStr(Datos[p]);
                cmp = d < texto ? -1 : d > texto ? 1 : 0;
            }
            }
            if ((op == QLatin1String("=") && cmp != 0) || (op == QLatin1String(">=") && cmp < 0) ||
                (op == QLatin1String("<=") && cmp > 0))
                pasa = false;
        }
        // p advances for calculated fields only, with or without a filter on them, which keeps it
        // in step with Datos.
        ++p;
    }
    return pasa;
}

// Answers true whenever the check does not apply: no sender, another column selected, or a control
// of another kind. It should be asked only of columns and combos that have a list, since an empty
// list contains no value and so refuses them all.
bool TModuloDatos::ValidacionPickList(QObject* Sender, TField* Campo)
{
    if (!Sender || !Campo)
        return true;
    const QString comillas = QStringLiteral("\"");
    if (auto* grid = qobject_cast<TDBGrid*>(Sender)) {
        if (grid->SelectedField() != Campo)
            return true;
        QString titulo;
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            const TColumn* c = grid->Columns().Items(i);
            if (c->FieldName.compare(Campo->FieldName(), Qt::CaseInsensitive) != 0)
                continue;
            titulo = c->Title.Caption;
            // Several columns may show the same field; a match in the list of any of them is
            // enough.
            if (c->PickList.contains(Campo->Text()))
                return true;
        }
        MensajeAdvertencia(QStringLiteral("¡ El valor ") + comillas + Campo->Text() + comillas +
                           QStringLiteral(" de la columna ") + comillas + titulo + comillas +
                           QStringLiteral(" no es correcto !"));
        return false;
    }
    if (auto* combo = qobject_cast<TDBComboBox*>(Sender)) {
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i) == Campo->Text())
                return true;
        MensajeAdvertencia(QStringLiteral("¡El valor ") + comillas + Campo->Text() + comillas +
                           QStringLiteral(" del campo ") + comillas + SepararPalabras(Campo->FieldName()) + comillas +
                           QStringLiteral(" no es correcto!"));
        return false;
    }
    return true;
}

// ------------------------------------------------------ the record clipboard

QString& BufferRegistro()
{
    // One buffer serves the whole program and is created on first use. Callers get a reference, so
    // copying in one window is seen by a paste in another.
    static QString buffer;
    return buffer;
}

QString TModuloDatos::CopiarRegistroAlBuffer(TDataSet* DataSet)
{
    QString& buffer = BufferRegistro();
    buffer.clear();
    // The buffer is already cleared here, so copying from an empty table leaves nothing to paste.
    // A record being typed into an empty table is still copied.
    if (EsTablaVacia(DataSet) && !(DataSet && (DataSet->State() == dsInsert || DataSet->State() == dsEdit)))
        return buffer;
    for (const TField* f : DataSet->FieldList()) {
        QString texto = registros::TextoCampo(f);
        // The bar separates fields, so one inside a value would shift all later fields. Values
        // "A|B" and "7" are stored as "A B|7|".
        texto.replace(QLatin1Char('|'), QLatin1Char(' '));
        buffer += texto + QLatin1Char('|');
    }
    return buffer;
}

// Pastes by position and not by name, so source and target need the same field order. The record
// is left in edit state, and posting it is up to the caller.
void TModuloDatos::PegarRegistroDelBuffer(TDataSet* DataSet, const QString& Opciones)
{
    if (!DataSet)
        return;
    if (DataSet->State() != dsEdit && DataSet->State() != dsInsert) {
        try {
            DataSet->Edit();
        } catch (const std::exception&) {
            return;
        }
    }
    const bool sinIndices = Opciones.contains(QLatin1String("SinIndices"));
    QStringList indexados;
    if (auto* t = qobject_cast<TQZLTable*>(DataSet))
        for (const QString& linea : t->IndicesTabla())
            indexados << linea.section(QLatin1Char('='), 1).split(QLatin1Char('|'));
    const QStringList items = BufferRegistro().split(QLatin1Char('|'));
    // p counts skipped fields too, which keeps each item against its own field. Fields beyond the
    // end of the buffer receive empty text, and one that refuses its value does not stop the rest.
    for (int p = 0; p < DataSet->FieldCount(); ++p) {
        TField* f = DataSet->Fields(p);
        if (sinIndices && ((f->ProviderFlags & pfInKey) || indexados.contains(f->FieldName(), Qt::CaseInsensitive)))
            continue;
        try {
            registros::AsignarTextoCampo(f, items.value(p));
        } catch (const std::exception&) {
        }
    }
}
