/*
 * Deletes records in bulk and removes what other tables hold for a record. Both forms of
 * EliminacionMultipleRegistros ask first, then delete through the dataset one record at a time, so
 * that a refusal is reported and the run goes on. The attachment functions first work out the key
 * each group was filed under, leave out keys shared with another record, and only then run their
 * DELETE statements. EliminarRegistrosAsociados catches and tells its failures, while
 * EliminarDocumentosRegistro lets them reach its caller. VaciarTabla tries the bulk way and falls
 * back to single deletions.
 */
#include "genew/records/EliminacionRegistros.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/data/Fields.h"
#include "platform/db/SqlValues.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMap>

namespace eliminacion {

namespace {

Q_LOGGING_CATEGORY(lcAdjuntos, "voskelt.adjuntos")

// The deletion flag of the module and the message collection of the
// framework, on for the scope of one multiple deletion.
class EliminacionEnCurso {
public:
    // Collecting starts here but is not ended by the destructor: the caller reads the list after
    // the scope closes and switches it off itself. Either global may be null, so each is tested.
    EliminacionEnCurso()
    {
        if (ModuloDatos)
            ModuloDatos->EsEliminacionMultiple = true;
        if (fGENEINIC)
            fGENEINIC->InicializarListaMensajes(QStringLiteral("ON"));
    }
    // Runs also when an exception leaves the scope, so the module does not keep the
    // multiple-deletion flag set.
    ~EliminacionEnCurso()
    {
        if (ModuloDatos)
            ModuloDatos->EsEliminacionMultiple = false;
    }
    // A copy would switch the flag off when it is destroyed, while the first object's deletion is
    // still running.
    EliminacionEnCurso(const EliminacionEnCurso&) = delete;
    EliminacionEnCurso& operator=(const EliminacionEnCurso&) = delete;
};

// A record by its values, to know it again after the rows were read anew.
QVariantList ValoresFila(TDataSet* Tabla)
{
    QVariantList v;
    // Fields that are not fkData are left out. The values keep the field order, so two rows
    // compare position by position.
    for (TField* f : Tabla->FieldList())
        if (f->FieldKind() == fkData)
            v << f->Value();
    return v;
}

// Attachments under a key text another record of the table has too stay
// for it: nothing tells whose each one is.
void DejadosAOtroRegistro(const QString& Tabla, const QString& Clave)
{
    qCWarning(lcAdjuntos).noquote() << QStringLiteral("Los registros asociados a la tabla ") + Tabla
                                           + QStringLiteral(" con clave ") + Clave
                                           + QStringLiteral(" no se eliminan: otro registro de la tabla tiene la "
                                                            "misma clave.");
}

bool Si(const QString& Pregunta, const QString& PorDefecto = QStringLiteral("NO"))
{
    // Starts empty, so an answer that is not exactly "SI" counts as a refusal.
    QString r;
    MensajeConfirmacion(Pregunta, PorDefecto, r);
    return r == QLatin1String("SI");
}

}  // namespace

bool EliminacionMultipleRegistros(TDataSet* Tabla, const QString& MensajeConfirmacion_)
{
    // Each question is asked only when the one before it got "SI". A refusal returns true because
    // nothing failed, so the caller cannot tell it from a complete deletion.
    if (!Si(QStringLiteral("¡Esta opción elimina todos los registros activos de la tabla!. Puede utilizar previamente la "
                           "opción Filtrar Registros del Menú Ficha para limitar los registros a eliminar. ¿Desea continuar?"))
        || !Si(QStringLiteral("¿Está Vd. realmente seguro de querer eliminar todos los registros activos de la tabla?"))
        || (!MensajeConfirmacion_.isEmpty() && !Si(MensajeConfirmacion_)))
        return true;
    bool ok = true;
    QString mensajes;
    {
        // The block ends both objects before the question about incidents is shown, so the
        // module's flag is already off by then.
        CursorEspera cursor;
        EliminacionEnCurso enCurso;
        // Deleting the last record leaves the cursor on the one before it:
        // when that one was refused already, every record has had its turn
        // (and is told once).
        QList<QVariantList> rehusados;
        Tabla->First();
        // Next is called only after a refusal, because a successful Delete already leaves the
        // cursor on another record. With A, B, C and B refused: A goes, B is refused and stepped
        // over, C goes, the cursor falls back on B, B is found in the list and the loop ends.
        while (!Tabla->Eof()) {
            // Read before Delete, since afterwards the cursor may stand on a different record.
            const QVariantList fila = ValoresFila(Tabla);
            if (rehusados.contains(fila))
                break;
            try {
                Tabla->Delete();
            } catch (const std::exception& e) {
                ok = false;
                MensajeError(QString::fromUtf8(e.what()));  // collected with the others
                rehusados << fila;
                Tabla->Next();
            }
        }
    }
    // Read before the OFF call at the end, which closes the collection opened by
    // EliminacionEnCurso.
    if (fGENEINIC)
        mensajes = fGENEINIC->ListaMensajes();
    if (!mensajes.trimmed().isEmpty()
        && Si(QStringLiteral("Han ocurrido incidencias en el proceso de eliminación.¿Desea ver el detalle de las mismas?"),
              QStringLiteral("SI")))
        Seam<ServiciosRegistros>::get().MostrarDetalle(mensajes, QStringLiteral("Incidencias en proceso de eliminación múltiple"),
                                                       QString());
    if (fGENEINIC)
        fGENEINIC->InicializarListaMensajes(QStringLiteral("OFF"));
    return ok;
}

// Works with two cursors: an own SELECT gives the keys in the chosen range, and each key is looked
// up in Tabla and deleted there. Every early return gives true, as no deletion has failed.
bool EliminacionMultipleRegistros(TQZLQuery* Tabla)
{
    if (!Tabla || !Si(QStringLiteral("¿Está Vd.realmente seguro de querer realizar una eliminación múltiple?")))
        return true;
    const QString tabla = TablaDeSentenciaSQL(Tabla->SQL.Text());
    if (tabla.isEmpty())
        return true;
    QString desdeHasta;
    const QString clausula = TModuloDatos::GetClausulaWHERETabla(tabla, desdeHasta, QString(), QString());
    // An empty clause stops here too, so the SELECT below is never run without a condition on the
    // whole table.
    if (clausula.isEmpty() || clausula == QLatin1String("Cancelar"))
        return true;
    const QStringList clave = TModuloDatos::NombreCamposIndice(tabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList campos = TModuloDatos::NombreCamposTabla(tabla).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The key values are later read by position from the first columns, so there must be at least
    // as many columns as key fields.
    if (clave.isEmpty() || campos.size() < clave.size())
        return true;
    bool ok = true;
    CursorEspera cursor;
    if (ModuloDatos)
        ModuloDatos->MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Eliminación Múltiple"), QStringLiteral("Eliminando..."));
    try {
        // The casts give both branches of the conditional one type. The owner is only a parent:
        // the query lives on the stack and is destroyed at the end of the try block.
        TQZLQuery seleccion(fGENEINIC ? static_cast<QObject*>(fGENEINIC) : static_cast<QObject*>(ModuloDatos));
        seleccion.SetConnection(Tabla->Connection());
        // A query without a connection object is reached by its database name, so that the keys
        // come from the same database as Tabla.
        if (!seleccion.Connection())
            seleccion.SetDatabaseName(Tabla->DatabaseName());
        seleccion.SQL.SetText(QStringLiteral("SELECT ") + campos.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + tabla
                              + QLatin1Char(' ') + clausula);
        if (TModuloDatos::EjecutarQuery(&seleccion, QStringLiteral("Open"))) {
            const QString nombres = clave.join(QLatin1Char(';'));
            for (seleccion.First(); !seleccion.Eof(); seleccion.Next()) {
                // Takes column i as key field i, which needs the primary key to be the table's
                // leading columns in key order. With a key of two fields, Fields(0) and Fields(1)
                // are read.
                QVariantList valores;
                for (int i = 0; i < clave.size(); ++i)
                    valores << seleccion.Fields(i)->Value();
                // Locate takes the bare value for a single field and a list for several.
                const QVariant buscado = valores.size() == 1 ? valores.first() : QVariant(valores);
                // A record in the chosen range may be absent from Tabla, whose own statement can
                // be narrower. It is skipped and does not count as a failure.
                if (!Tabla->Locate(nombres, buscado))
                    continue;
                if (ModuloDatos)
                    ModuloDatos->MensajeProgreso(QString(), QString(), QStringLiteral("Eliminando..."));
                // This inner try keeps a refusal to its own record. The outer one catches what
                // fails around it, such as opening the selection, and ends the run.
                try {
                    Tabla->Delete();
                } catch (const std::exception& e) {
                    ok = false;
                    MensajeError(QString::fromUtf8(e.what()));
                }
            }
        }
    } catch (const std::exception& e) {
        ok = false;
        MensajeError(QString::fromUtf8(e.what()));
    }
    // Reached after a failure as well, since the exceptions above are caught, so the progress
    // message is taken down.
    if (ModuloDatos)
        ModuloDatos->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    return ok;
}

bool EliminarRegistrosAsociados(TQZLTable* Tabla)
{
    ClavesAdjuntos claves(*Tabla);
    if (claves.Actual().isEmpty())
        return true;
    // The key each group is filed under. Under a key another record has too,
    // nothing tells whose each attachment is: they stay for the other record.
    QMap<GrupoAdjuntos, QString> clave;
    bool compartida = false;
    try {
        for (GrupoAdjuntos g : {GrupoAdjuntos::Responsabilidad, GrupoAdjuntos::Documentos, GrupoAdjuntos::GruposAnalisis,
                                GrupoAdjuntos::Contactos, GrupoAdjuntos::Relaciones, GrupoAdjuntos::DatosExtra}) {
            const QString k = claves.Archivada(g);
            // Only a group filed under the current key is held back when that key is shared. A
            // group filed under a different key is still deleted.
            if (k == claves.Actual() && claves.Compartida())
                compartida = true;
            else
                clave.insert(g, k);
        }
    } catch (const std::exception& e) {
        // No statement has run yet at this point, so a failure to work out the keys leaves all the
        // attachments in place.
        MensajeAdvertencia(QStringLiteral("Los registros asociados a la tabla ") + Tabla->TableName()
                           + QStringLiteral(" con clave ") + claves.Actual() + QStringLiteral(" no han sido eliminados.")
                           + QStringLiteral(" Motivo: ") + ExceptionMessage(e));
        return false;
    }
    if (compartida)
        DejadosAOtroRegistro(Tabla->TableName(), claves.Actual());
    // The attachment tables are searched by the original table name, while the messages show the
    // name the dataset carries.
    const QString T = TModuloDatos::NombreTablaOriginal(Tabla->TableName());
    // Names and keys become part of the statement text, so each passes through here to be written
    // as an SQL string literal.
    auto Q = [](const QString& x) { return db::QuoteSqlString(x); };
    struct Borrado {
        QString prefijo;
        QString clave;
        QString sentencia;
    };
    // The statements are gathered first and run in one loop, which gives them the same handling of
    // failures. A group missing from the map adds none.
    QList<Borrado> borrados;
    if (clave.contains(GrupoAdjuntos::Responsabilidad)) {
        const QString L = clave.value(GrupoAdjuntos::Responsabilidad);
        // The key is matched with and without a closing bar: for "12" both "12" and "12|" are
        // deleted.
        borrados.append({QStringLiteral("El registro de Responsabilidad Documental asociado a la tabla "), L,
                         QStringLiteral("DELETE FROM RESPDOC   WHERE NombreTabla=") + Q(T)
                             + QStringLiteral("    AND ((ClaveTabla = ") + Q(L) + QStringLiteral(") ")
                             + QStringLiteral("      OR (ClaveTabla = ") + Q(L + QLatin1Char('|'))
                             + QStringLiteral(")) ")});
    }
    // One group covers two tables, DOCUTRON and BLOBTAB, both under the same key.
    if (clave.contains(GrupoAdjuntos::Documentos)) {
        const QString L = clave.value(GrupoAdjuntos::Documentos);
        borrados.append({QStringLiteral("El registro de Documentación Electrónica asociado a la tabla "), L,
                         QStringLiteral("DELETE FROM DOCUTRON   WHERE NombreTabla=") + Q(T)
                             + QStringLiteral("  AND ClaveTabla=") + Q(L)});
        borrados.append({QStringLiteral("El registro de BLOB asociado a la tabla "), L,
                         QStringLiteral("DELETE FROM BLOBTAB   WHERE NombreTabla=") + Q(T)
                             + QStringLiteral("  AND ClaveTabla=") + Q(L)});
    }
    if (clave.contains(GrupoAdjuntos::GruposAnalisis)) {
        const QString L = clave.value(GrupoAdjuntos::GruposAnalisis);
        borrados.append({QStringLiteral("El registro de G.A. de Tablas asociado a la tabla "), L,
                         QStringLiteral("DELETE FROM GRANTAB   WHERE NombreTabla=") + Q(T)
                             + QStringLiteral("  AND ClaveTabla=") + Q(L)});
    }
    if (clave.contains(GrupoAdjuntos::Contactos)) {
        const QString L = clave.value(GrupoAdjuntos::Contactos);
        borrados.append({QStringLiteral("El registro de Contactos asociado a la tabla "), L,
                         QStringLiteral("DELETE FROM CONTACTO   WHERE NombreTabla=") + Q(T)
                             + QStringLiteral("  AND CodigoTabla=") + Q(L)});
    }
    if (clave.contains(GrupoAdjuntos::Relaciones)) {
        const QString L = clave.value(GrupoAdjuntos::Relaciones);
        // The record may stand on either side of a relation. The brackets keep each name with its
        // own key, so that side A's name is not paired with side B's key.
        borrados.append({QStringLiteral("El registro de Relación asociado a la tabla "), L,
                         QStringLiteral("DELETE FROM RELACION   WHERE (NombreTablaA=") + Q(T)
                             + QStringLiteral("  AND ClaveTablaA=") + Q(L) + QStringLiteral(") OR ")
                             + QStringLiteral("      (NombreTablaB=") + Q(T) + QStringLiteral("       AND ClaveTablaB=")
                             + Q(L) + QLatin1Char(')')});
    }
    if (clave.contains(GrupoAdjuntos::DatosExtra)) {
        const QString L = clave.value(GrupoAdjuntos::DatosExtra);
        borrados.append({QStringLiteral("El registro de datos extra asociado a la tabla "), L,
                         QStringLiteral("DELETE FROM EXTRADATA   WHERE FKeyNombreTabla=") + Q(T)
                             + QStringLiteral("  AND FKeyClaveRegistro=") + Q(L)});
    }
    bool ok = true;
    for (const Borrado& b : borrados) {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(b.sentencia, QStringLiteral("Database"),
                                                             QStringLiteral("Silenciosa"));
        // An empty text means the statement ran; otherwise it is the reason shown to the user. The
        // remaining statements run all the same.
        if (r.isEmpty())
            continue;
        ok = false;
        MensajeAdvertencia(b.prefijo + Tabla->TableName() + QStringLiteral(" con clave ") + b.clave
                           + QStringLiteral(" no ha sido eliminado.") + QStringLiteral(" Motivo: ") + r);
    }
    return ok;
}

void EliminarDocumentosRegistro(const TDataSet& Registro, const QString& Tabla, const QStringList& Campos)
{
    ClavesAdjuntos claves(Registro, Tabla, Campos);
    if (claves.Actual().isEmpty())
        return;
    // The same rule for shared keys as in EliminarRegistrosAsociados, applied to the documents
    // group alone.
    const QString clave = claves.Archivada(GrupoAdjuntos::Documentos);
    if (clave == claves.Actual() && claves.Compartida()) {
        DejadosAOtroRegistro(Tabla, clave);
        return;
    }
    const QString tabla = TModuloDatos::NombreTablaOriginal(Tabla);
    // If this statement raises, the next one does not run; undoing partial work is left to the
    // caller's unit of work.
    bd::Ejecutar(QStringLiteral("DELETE FROM DOCUTRON WHERE NombreTabla = ? AND ClaveTabla = ?"), {tabla, clave});
    bd::Ejecutar(QStringLiteral("DELETE FROM BLOBTAB WHERE NombreTabla = ? AND ClaveTabla = ?"), {tabla, clave});
}

void VaciarTabla(TQZLTable* Tabla)
{
    try {
        // A pending edit or insertion is dropped before emptying. If Cancel fails, the emptying is
        // attempted anyway.
        if (Tabla->State() == dsEdit || Tabla->State() == dsInsert)
            Tabla->Cancel();
    } catch (const std::exception&) {
    }
    bool fallo = false;
    try {
        Tabla->EmptyTable();
    } catch (const std::exception&) {
        try {
            Tabla->First();
            // Each turn either removes a record or steps forward, so the loop ends. With A refused
            // and B deleted, the cursor returns to A, A is refused again and Next reaches the end.
            while (!Tabla->Eof()) {
                try {
                    Tabla->Delete();
                } catch (const std::exception&) {
                    fallo = true;
                    Tabla->Next();
                }
            }
        } catch (const std::exception&) {
            // Covers errors outside a single Delete, such as First or Next failing, which end the
            // loop.
            fallo = true;
        }
    }
    // The warning is the sole sign of an incomplete emptying: no result or exception reaches the
    // caller.
    if (fallo)
        MensajeAdvertencia(QStringLiteral("¡La tabla ") + Tabla->objectName() + QLatin1Char('(') + Tabla->TableName()
                           + QStringLiteral(") no se ha sido vaciada completamente!"));
}

}  // namespace eliminacion
