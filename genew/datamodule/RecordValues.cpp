/*
 * Converts field values to and from text, finds the table behind a dataset, and opens tables on
 * the right database, creating those that are missing. The text functions share EsCampoHora, so a
 * time field is read and written in the same format. The two opening routines share
 * AsignarBaseDatos, which must run before Open, and CrearYAbrir, which they try when the error
 * says that the table does not exist. Failures to open are recorded through fGENEINIC.
 */
#include "genew/datamodule/RecordValues.h"

#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/helpers/MessageWrappers.h"
#include "genew/datamodule/helpers/SqlHelpers.h"
#include "genew/framework/FrameworkRoutines.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/datamodule/helpers/Text.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"

namespace registros {

// A field counts as a time by two signs together: a date or time type and "hora" in its name, in
// any case. A ftDateTime called "HoraInicio" qualifies; "FechaInicio" does not, nor does a text
// field called "Hora".
bool EsCampoHora(const TField* Campo)
{
    if (!Campo)
        return false;
    const TFieldType t = Campo->DataType();
    return (t == ftDateTime || t == ftDate || t == ftTime) &&
           Campo->FieldName().contains(QLatin1String("hora"), Qt::CaseInsensitive);
}

QString TextoCampo(const TField* Campo)
{
    if (!EsCampoHora(Campo))
        return Campo->AsString();
    // A null time must give an empty text here, before AsDateTime would turn it into a time value
    // to be formatted.
    if (Campo->IsNull())
        return QString();
    return FormatDateTime(FormatSettings().LongTimeFormat, TimeOf(Campo->AsDateTime()));
}

// Brings a typed time to LongTimeFormat: with "hh:nn:ss", "8:30" becomes "08:30:00". A text with a
// date as well is accepted and loses the date.
QString TextoHora(const QString& Texto)
{
    TDateTime t;
    if (!TryStrToTime(Texto, t) && !TryStrToDateTime(Texto, t))
        return Texto;
    return FormatDateTime(FormatSettings().LongTimeFormat, TimeOf(t));
}

void AsignarTextoCampo(TField* Campo, const QString& Texto)
{
    Campo->SetAsString(EsCampoHora(Campo) ? TextoHora(Texto) : Texto);
}

// Gives a field's value as a variant; date and time fields go through VarFromDateTime, except null
// ones, which keep the null that AsVariant answers. Campo must point to a field.
QVariant ValorPosicion(const TField* Campo)
{
    const TFieldType t = Campo->DataType();
    if ((t == ftDateTime || t == ftDate || t == ftTime) && !Campo->IsNull())
        return VarFromDateTime(Campo->AsDateTime());
    return Campo->AsVariant();
}

// The order of the casts matters: an ADO query is also a custom ADO dataset, so testing that class
// first would answer the whole SQL text instead of its main table. A null or any other dataset
// gives an empty name.
QString TablaDataSet(const TDataSet* DataSet)
{
    if (const auto* t = qobject_cast<const TQZLTable*>(DataSet))
        return t->TableName();
    // The query component and the plain ADO query: the main table of the SQL.
    if (const auto* q = qobject_cast<const TADOQuery*>(DataSet))
        return TablaDeSentenciaSQL(q->SQL.Text());
    // A plain ADO table names its table in its command text.
    if (const auto* a = qobject_cast<const TCustomADODataSet*>(DataSet))
        return a->CommandText();
    return QString();
}

QString Item(const QString& Texto, int i) { return ExtraerToken(i, Texto, QStringLiteral(";")); }

namespace {

// Points a table at the database of its kind.
void AsignarBaseDatos(TQZLTable* Tabla)
{
    TfGENEINIC* f = fGENEINIC;
    const QString nombre = Tabla->TableName();
    // Temporary tables and tables whose database name begins with "?" keep the database they have.
    if (!f || EsTablaTemporal(nombre) || Tabla->DatabaseName().startsWith(QLatin1Char('?')))
        return;
    const QString base =
        EsTablaBDGeneral(nombre) ? f->DatabaseGeneral->DatabaseName() : f->Database->DatabaseName();
    // The work is done only when the database changes or there is no connection yet, so the index
    // catalogue is not read again at every opening.
    if (Tabla->DatabaseName() != base || !Tabla->Connection()) {
        Tabla->SetDatabaseName(base);
        // The index catalogue was read on the connection the table had before.
        Tabla->CargarIndicesTabla();
        Tabla->SetIndexName(Tabla->IndexName());
    }
}

QString DescripcionFallo(TQZLTable* Tabla, const QString& Mensaje)
{
    return Mensaje + QStringLiteral("\r\nTabla: ") + Tabla->TableName() + QLatin1Char('(') + Tabla->objectName() +
           QLatin1Char(')') + QStringLiteral(" DataBase: ") + Tabla->DatabaseName();
}

QString NombreServicio() { return fGENEINIC ? fGENEINIC->objectName() : QStringLiteral("fGENEINIC"); }

// Creates a missing table and opens it; false when it cannot be created.
bool CrearYAbrir(TQZLTable* Tabla)
{
    // The table may still be set up for the failed opening, so it is closed before its name,
    // database and parent are handed to the creation.
    Tabla->Close();
    TfGENEINIC::TTablaCreacion t{Tabla->TableName(), Tabla->DatabaseName(), Tabla->parent()};
    bool creada = false;
    try {
        // An EAbort ends as a plain "not created"; any other exception goes on to the caller,
        // which records it.
        creada = fGENEINIC->CreacionTablaOK(t);
    } catch (const EAbort&) {
        creada = false;
    }
    if (!creada)
        return false;
    // The indexes exist only since the creation, so the catalogue is read and the index name set
    // again before opening.
    Tabla->CargarIndicesTabla();
    Tabla->SetIndexName(Tabla->IndexName());
    Tabla->Open();
    return true;
}

}  // namespace

// Opens one table and answers whether it is open. A table already active is accepted as it stands,
// without checking its database. A missing table is created; if that fails, the failure is only
// recorded, while any other opening error is recorded and also shown to the user.
bool AperturaTablaOK(TQZLTable* Tabla)
{
    if (!Tabla)
        return false;
    if (Tabla->Active())
        return true;
    if (!fGENEINIC)
        return false;
    try {
        AsignarBaseDatos(Tabla);
        Tabla->Open();
        return true;
    } catch (const std::exception& e) {
        const QString mensaje = ExceptionMessage(e);
        if (EsErrorTablaInexistente(mensaje) || mensaje.contains(QLatin1String("File or directory does not exist"))) {
            try {
                if (CrearYAbrir(Tabla))
                    return true;
            } catch (const std::exception& e2) {
                // When the creation itself throws, its own message is recorded; when it merely
                // answers false, the record below carries the original opening error.
                fGENEINIC->GeneracionIncidenciaAplicacion(DescripcionFallo(Tabla, ExceptionMessage(e2)),
                                                          QStringLiteral("Al crear la tabla entrando en ") +
                                                              NombreServicio() + QStringLiteral(" (AperturaTablaOK)"),
                                                          Tabla);
                return false;
            }
            fGENEINIC->GeneracionIncidenciaAplicacion(DescripcionFallo(Tabla, mensaje),
                                                      QStringLiteral("Al crear la tabla entrando en ") +
                                                          NombreServicio() + QStringLiteral(" (AperturaTablaOK)"),
                                                      Tabla);
            return false;
        }
        fGENEINIC->GeneracionIncidenciaAplicacion(DescripcionFallo(Tabla, mensaje),
                                                  QStringLiteral("Al entrar en ") + NombreServicio() +
                                                      QStringLiteral(" (AperturaTablaOK)"),
                                                  Tabla);
        MensajeError(QStringLiteral("TRADUCIR: ") + mensaje + QStringLiteral(" Tabla: ") + Tabla->TableName());
        return false;
    }
}

// Opens the tables that are direct children of Owner; deeper ones are not visited. Each failure is
// handled inside the loop, so one bad table does not keep the next ones closed.
void AbrirTablasForm(QObject* Owner)
{
    if (!Owner || !fGENEINIC)
        return;
    for (QObject* c : Owner->children()) {
        auto* t = qobject_cast<TQZLTable*>(c);
        if (!t || t->TableName().isEmpty())
            continue;
        // PARAGENE is left closed while no company is chosen (code 0).
        if (t->TableName().contains(QLatin1String("PARAGENE")) && fGENEINIC->CodigoEmpresaActual == 0)
            continue;
        try {
            // Unlike AperturaTablaOK, a table already open is closed and opened again, so it loses
            // its position but ends on the right database.
            t->Close();
            AsignarBaseDatos(t);
            t->Open();
        } catch (const std::exception& e) {
            const QString mensaje = ExceptionMessage(e);
            if (EsErrorTablaInexistente(mensaje)) {
                bool abierta = false;
                try {
                    abierta = CrearYAbrir(t);
                } catch (const std::exception&) {
                    // An exception during the creation is treated like a refusal: the incident
                    // recorded below carries the first error, not this one.
                    abierta = false;
                }
                if (!abierta)
                    fGENEINIC->GeneracionIncidenciaAplicacion(DescripcionFallo(t, mensaje),
                                                              QStringLiteral("Al crear la tabla entrando en ") +
                                                                  NombreServicio() +
                                                                  QStringLiteral(" (AbrirTablasForm)"),
                                                              t);
                continue;
            }
            fGENEINIC->ShowMessage(QStringLiteral("TRADUCIR: ") + mensaje + QStringLiteral(" Tabla: ") +
                                   t->TableName() + QLatin1Char('(') + t->objectName() + QLatin1Char(')') +
                                   QStringLiteral(" DataBase: ") + t->DatabaseName());
            fGENEINIC->GeneracionIncidenciaAplicacion(DescripcionFallo(t, mensaje),
                                                      QStringLiteral("Al entrar en ") + NombreServicio() +
                                                          QStringLiteral(" (AbrirTablasForm)"),
                                                      t);
        }
    }
}

}  // namespace registros
