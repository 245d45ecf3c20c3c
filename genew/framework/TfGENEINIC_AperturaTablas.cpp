// Opening the keyed tables of a window on the right database, creating those
// that do not exist yet, refreshing and posting them, and the standard
// dataset handlers that windows attach to their tables.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"

#include <QGuiApplication>
#include <QPointer>
#include <memory>

namespace {


// Creates a table that failed to open because it does not exist, and opens
// it. Another copy of the program may make the same table in between (two
// copies starting a new installation together): the creation then finds it
// made and creates nothing, and the table only needs opening again.
bool crearYAbrir(TfGENEINIC& Form, TQZLTable* Tabla)
{
    // CreacionTablaOK may or may not leave the table open, so Active() is asked before opening. If
    // it throws, the answer is false at once. If it only returns false, control goes on to the
    // second try.
    try {
        if (Form.CreacionTablaOK(Tabla)) {
            if (!Tabla->Active())
                Tabla->Open();
            return true;
        }
    } catch (const std::exception&) {
        return false;
    }
    // Reached only when nothing was created. If the other copy made the table, this Open works;
    // otherwise it throws and the caller gets false, to report with the message of its own first
    // failure.
    try {
        Tabla->Open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}


// Tells a missing table from other failures by the text of the message, so it depends on the
// wording and language of the database driver. The Spanish form is tested in two halves because
// the object's name stands between them.
bool esTablaInexistente(const QString& m)
{
    return m.contains(QLatin1String("Table does not exist"))
           || (m.contains(QStringLiteral("El nombre de objeto")) && m.contains(QStringLiteral("no es válido")));
}

// Accepts two more messages than esTablaInexistente. AperturaTablaOK uses this wider test, while
// AbrirTablasForm uses the narrow one, so the same failure can lead to creation in one and to an
// error message in the other.
bool esTablaInexistenteApertura(const QString& m)
{
    return esTablaInexistente(m) || m.contains(QLatin1String("File or directory does not exist"))
           || m.contains(QLatin1String("Table unknown"));
}

QString descripcionIncidencia(const QString& mensaje, const TQZLTable* t)
{
    return mensaje + CRLF + QStringLiteral("Tabla: ") + t->TableName() + QStringLiteral("(") + t->objectName()
           + QStringLiteral(")") + QStringLiteral(" DataBase: ") + t->DatabaseName();
}

// A general parameter of the company: the data module's parameter table when
// it is open, else the table itself.
QString parametroGeneral(const QString& campo)
{
    // The open table saves a query. When it is open but lacks the field, control falls through to
    // the SELECT below.
    if (TQZLTable* p = ServiciosSQLPrograma().ParametrosGeneralesAbiertos())
        if (TField* f = p->FindField(campo))
            return f->AsString();
    // Without the main data window or with company 0 there is no company to ask about, and the
    // parameter reads as empty.
    if (!fGENEINIC || fGENEINIC->CodigoEmpresaActual == 0)
        return QString();
    // campo goes into the statement as a column name, not as a quoted value, so it must name a
    // column of PARAGENE.
    const QString v = ServiciosSQLPrograma().EjecutarSentenciaSQL(QStringLiteral("SELECT TOP 1 ") + campo + QStringLiteral(" FROM PARAGENE"),
                                                        QStringLiteral("Database"), QStringLiteral("Silenciosa,No Crear Tabla"));
    // Failures come back as text beginning with "Error.". They are turned into an empty string, so
    // callers see a failed reading and an unset parameter alike.
    return v.startsWith(QLatin1String("Error.")) ? QString() : v;
}

// The record's key: the values of the table's primary index in their order,
// each followed by ";".
QString claveRegistro(TQZLTable* t)
{
    QString clave;
    // An index field the dataset does not have is skipped without leaving a gap, so the key then
    // has fewer parts. Values "A" and "12" give "A;12;".
    for (const QString& campo : ServiciosSQLPrograma().NombreCamposIndice(t->TableName(), QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (TField* f = t->FindField(campo))
            clave += f->AsString() + QLatin1Char(';');
    return clave;
}

// The datasets a window or module owns (not the helpers a dataset keeps for
// itself), guarded: opening and closing them creates and frees objects.
template <class T>
QList<QPointer<T>> propios(QObject* propietario)
{
    // The list is a snapshot of guarded pointers: an object destroyed while the caller works
    // through it turns null, so callers test each entry before use. A null owner gives an empty
    // list.
    QList<QPointer<T>> out;
    if (!propietario)
        return out;
    // findChildren searches all levels below the owner, which is why datasets whose direct parent
    // is another dataset have to be filtered out here.
    for (T* d : propietario->findChildren<T*>())
        if (!qobject_cast<TDataSet*>(d->parent()))
            out << QPointer<T>(d);
    return out;
}

}  // namespace

bool TfGENEINIC::AperturaTablaOK(TQZLTable* Tabla)
{
    if (!Tabla)
        return false;
    // A table already open is left as it is, even if it is open on another database than the one
    // chosen below.
    if (Tabla->Active())
        return true;
    bool alternativa = false;
    // Temporary tables keep the database name they came with. The others go to the general
    // database, to the company's own, or to the alternative one when their name starts with "?".
    if (!EsTablaTemporal(Tabla->TableName())) {
        if (EsTablaBDGeneral(Tabla->TableName())) {
            Tabla->SetDatabaseName(DatabaseGeneral->DatabaseName());
        } else if (!Tabla->DatabaseName().startsWith(QLatin1Char('?'))) {
            Tabla->SetDatabaseName(Database->DatabaseName());
        } else {
            alternativa = true;
            try {
                // What follows the "?" is handed over to activate the alternative database: "?X"
                // passes "X". A failure here is not reported at this point; the Open below shows
                // whether the table can be reached.
                ActivarBaseDatosAltEmpresa(-1, Tabla->DatabaseName().mid(1));
            } catch (const std::exception&) {
            }
            Tabla->SetDatabaseName(DatabaseAlt->DatabaseName());
        }
    }
    try {
        Tabla->Open();
        return true;
    } catch (const std::exception& e) {
        // The text is taken once, before creation is tried, so that the incident recorded later
        // describes the original failure and not that of the creation.
        const QString mensaje = ExceptionMessage(e);
        if (esTablaInexistenteApertura(mensaje)) {
            Tabla->Close();
            if (alternativa)
                Tabla->SetDatabaseName(QLatin1Char('?') + Tabla->DatabaseName());
            if (crearYAbrir(*this, Tabla))
                return true;
            GeneracionIncidenciaAplicacion(descripcionIncidencia(mensaje, Tabla),
                                           QStringLiteral("Al crear la tabla entrando en ") + objectName()
                                               + QStringLiteral(" (AperturaTablaOK)"),
                                           Tabla);
            return false;
        }
        // Failures other than a missing table are not retried: the incident is recorded, the table
        // is noted for rebuilding and the user sees the message. The caller only gets false.
        GeneracionIncidenciaAplicacion(descripcionIncidencia(mensaje, Tabla),
                                       QStringLiteral("Al entrar en ") + objectName() + QStringLiteral(" (AperturaTablaOK)"),
                                       Tabla);
        RegistrarTablaPendienteDeReconstruir(Tabla, e, this);
        MensajeError(QStringLiteral("TRADUCIR: ") + mensaje + QStringLiteral(" Tabla: ") + Tabla->TableName());
        return false;
    }
}

void TfGENEINIC::RegistrarTablaPendienteDeReconstruir(TQZLTable*, const std::exception& E, QObject* Sender)
{
    Seam<ServiciosIncidencias>::get().RegistrarTablaPendienteDeReconstruir(ExceptionMessage(E), Sender);
}

void TfGENEINIC::AbrirTablasForm(QObject* Sender)
{
    if (!Sender)
        return;
    CursorEspera espera;
    const QWidget* principal = MainForm();
    // With no company chosen, or with fGENEMENU as the main form, tables whose name contains
    // PARAGENE are passed over in the loop and stay as they were.
    const bool sinParametros =
        CodigoEmpresaActual == 0 || (principal && principal->objectName() == QLatin1String("fGENEMENU"));
    for (const QPointer<TQZLTable>& t : propios<TQZLTable>(Sender)) {
        if (!t || t->TableName().isEmpty())
            continue;
        if (sinParametros && t->TableName().contains(QLatin1String("PARAGENE")))
            continue;
        try {
            // The table is closed first because the database name is about to change. Unlike
            // AperturaTablaOK, this reopens tables that were already open, which moves them to the
            // database now in use.
            t->Close();
            t->SetDatabaseName(EsTablaBDGeneral(t->TableName()) ? DatabaseGeneral->DatabaseName() : Database->DatabaseName());
            t->Open();
        } catch (const std::exception& e) {
            const QString mensaje = ExceptionMessage(e);
            if (esTablaInexistente(mensaje)) {
                // Once the table is created and open, the loop goes on with the next one. If that
                // fails, the incident is recorded and the whole opening stops, leaving the
                // remaining tables untouched.
                if (crearYAbrir(*this, t))
                    continue;
                GeneracionIncidenciaAplicacion(descripcionIncidencia(mensaje, t),
                                               QStringLiteral("Al crear la tabla entrando en ") + objectName()
                                                   + QStringLiteral(" (AbrirTablasForm)"),
                                               t);
                // A window cannot work without its table; a data module stays.
                if (auto* w = qobject_cast<QWidget*>(Sender); w && EsFormulario(w))
                    w->close();
                return;
            }
            // Any other failure is shown and recorded, but does not stop the loop: the remaining
            // tables are still opened.
            ShowMessage(QStringLiteral("TRADUCIR: ") + mensaje + QStringLiteral(" Tabla: ") + t->TableName()
                        + QStringLiteral("(") + t->objectName() + QStringLiteral(")") + QStringLiteral(" DataBase: ")
                        + t->DatabaseName());
            GeneracionIncidenciaAplicacion(descripcionIncidencia(mensaje, t),
                                           QStringLiteral("Al entrar en ") + objectName() + QStringLiteral(" (AbrirTablasForm)"),
                                           t);
            RegistrarTablaPendienteDeReconstruir(t, e, Sender);
        }
    }
}

// Rereads the data while trying to keep the current record. Tables are closed and opened whatever
// Modo says; Modo only changes the treatment of the other datasets.
void TfGENEINIC::RefrescarTablasForm(QObject* Sender, const QString& Modo)
{
    CursorEspera espera;
    for (const QPointer<TDataSet>& d : propios<TDataSet>(Sender)) {
        // Only datasets in browse state are refreshed. Closed ones stay closed, and a record being
        // edited or inserted is not lost by a close.
        if (!d || d->State() != dsBrowse)
            continue;
        // Each dataset has its own try, so one that fails does not keep the rest from being
        // refreshed. Nothing is reported, and a table whose Open fails remains closed.
        try {
            if (auto* t = qobject_cast<TQZLTable*>(d)) {
                // The position has to be taken before Close. An empty bookmark is not used, and
                // the table then stays where Open leaves it.
                const TBookmark posicion = t->GetBookmark();
                t->Close();
                t->Open();
                if (!posicion.isEmpty())
                    t->GotoBookmark(posicion);
            } else if (Modo == QLatin1String("Apertura/Cierre")) {
                // In this mode the dataset is not reopened: it moves one record forward and back,
                // and the bookmark then returns it to its place even if one of the moves failed.
                const TBookmark lugar = d->GetBookmark();
                try {
                    d->Next();
                    d->Prior();
                } catch (const std::exception&) {
                }
                d->GotoBookmark(lugar);
            } else if (auto* ado = qobject_cast<TCustomADODataSet*>(d)) {
                const TBookmark lugar = ado->GetBookmark();
                ado->Requery();
                // The record may be gone after Requery, so a bookmark that no longer fits is
                // ignored and the dataset stays where it is.
                try {
                    ado->GotoBookmark(lugar);
                } catch (const std::exception&) {
                }
            } else {
                // No position is kept for these datasets.
                d->Close();
                d->Open();
            }
        } catch (const std::exception&) {
        }
    }
}

void TfGENEINIC::RefrescarTablasAplicacion()
{
    // Goes through the top-level windows from the last of the list to the first, with the default
    // Modo. A window that owns no datasets yields an empty list and costs nothing.
    const QWidgetList formularios = QApplication::topLevelWidgets();
    for (auto it = formularios.crbegin(); it != formularios.crend(); ++it)
        RefrescarTablasForm(*it);
}

void TfGENEINIC::GrabarTablasPendientesForm(QObject* Formulario)
{
    // Unlike the refresh, this catches nothing: if one Post fails, the exception reaches the
    // caller and the tables after it are not posted.
    for (const QPointer<TQZLTable>& t : propios<TQZLTable>(Formulario))
        if (t && (t->State() == dsEdit || t->State() == dsInsert || t->State() == dsSetKey))
            t->Post();
}

// ------------------------------------------------------------ the events

void TfGENEINIC::DataSetBeforePostStandard(TDataSet* DataSet)
{
    // Fills the null fields of the record about to be written: texts become empty, numbers 0 and
    // dates TDateTime(0). Fields that already have a value are not touched.
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField* f = DataSet->Fields(i);
        // The try is inside the loop, so a field that refuses the value is passed over and the
        // following ones are still filled.
        try {
            if (!f->IsNull())
                continue;
            switch (f->DataType()) {
            case ftString:
            case ftWideString:
            case ftFixedChar:
            case ftMemo:
            case ftWideMemo:
            case ftFmtMemo:
                f->SetAsString(QString());
                break;
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc:
            case ftLargeint:
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                f->SetAsFloat(0);
                break;
            case ftDateTime:
            case ftDate:
            case ftTime:
                f->SetAsDateTime(TDateTime(0));
                break;
            // Types not listed above keep their null.
            default:
                break;
            }
        } catch (const std::exception&) {
        }
    }
}

void TfGENEINIC::DataSetAfterPostStandard(TDataSet* DataSet)
{
    UltimaActividad = Now();
    auto* tabla = qobject_cast<TQZLTable*>(DataSet);
    // The name comes from the table itself or, for a query, from its SQL text. For other datasets
    // it stays empty, and the general database test below is then skipped.
    QString nombre;
    if (tabla)
        nombre = tabla->TableName();
    else if (auto* q = qobject_cast<TQZLQuery*>(DataSet))
        nombre = TablaDeSentenciaSQL(q->SQL.Text());
    const QObject* propietario = DataSet->parent();
    if ((propietario && propietario->objectName() == QLatin1String("fFACTFAC3"))
        || (!nombre.isEmpty() && EsTablaBDGeneral(nombre)))
        return;
    // The user fields are offered for queries as well as tables; the document responsibility part
    // below is for tables only.
    if (parametroGeneral(QStringLiteral("SolicitarCamposUsuario")) == QLatin1String("SI"))
        Seam<ServiciosRegistros>::get().VisualizarCamposUsuarioRegistro(DataSet);
    if (!tabla || !StartupSettings().ResponsabilidadDocumentalActivada)
        return;
    // An entry may be stored with a final "|" or without it, and under an
    // earlier text of the record.
    const QString k2 = ClavesAdjuntos(*tabla).Archivada(GrupoAdjuntos::Responsabilidad);
    const QString k1 = k2 + QLatin1Char('|');
    const QString tablaSinPrefijo = ServiciosSQLPrograma().NombreTablaOriginal(nombre);
    const QString existe = ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SELECT NombreTabla FROM RESPDOC   WHERE NombreTabla= ") + db::QuoteSqlString(tablaSinPrefijo)
            + QStringLiteral("    AND ((ClaveTabla = ") + db::QuoteSqlString(k1) + QStringLiteral(") ")
            + QStringLiteral("      OR (ClaveTabla = ") + db::QuoteSqlString(k2) + QStringLiteral(")) "),
        QStringLiteral("Database"), QString());
    // The responsibility window is shown only while the query finds no RESPDOC entry for this
    // record under either form of the key.
    if (existe.isEmpty())
        Seam<ServiciosRegistros>::get().VisualizarResponsabilidadDocumental(DataSet);
}

namespace {

// The guard of a deletion, over the record and its attached records: it ends
// with the record's deletion, kept when it went through, undone when it
// failed.
struct BorradoEnCurso {
    // Null once terminarBorrado has taken it, so a second call would find nothing to finish.
    std::unique_ptr<TTransaccion> transaccion;
    TQZLTable* tabla;
    // The table's own handlers, which are put back and called once the deletion has ended.
    TDataSetNotifyEvent despues;
    TDataSetErrorEvent error;
};

void terminarBorrado(const std::shared_ptr<BorradoEnCurso>& b, bool conservar)
{
    // The handlers are restored before anything else, so that the table has its own again whether
    // the commit works, returns false or throws.
    b->tabla->AfterDelete = b->despues;
    b->tabla->OnDeleteError = b->error;
    // Moving the guard into a local ends its life with this function, even though the shared
    // record may live on in a handler.
    const std::unique_ptr<TTransaccion> transaccion = std::move(b->transaccion);
    if (!transaccion || !conservar)
        return;  // the guard undoes the attached deletions as it goes
    try {
        if (!transaccion->Commit())
            MensajeAdvertencia(QStringLiteral("¡ La transacción no ha sido completada !. Inténtelo de nuevo."));
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("¡No se puede finalizar la transacción!. Mensaje Original: ") + ExceptionMessage(e));
    }
}

}  // namespace

void TfGENEINIC::DataSetBeforeDeleteStandard(TDataSet* DataSet)
{
    UltimaActividad = Now();
    auto* tabla = qobject_cast<TQZLTable*>(DataSet);
    // Datasets that are not tables, and tables of the general database, are deleted without the
    // print control and without touching attached records.
    if (!tabla || EsTablaBDGeneral(tabla->TableName()))
        return;
    // The print control is looked up by the bare name: mid(4) turns "dbo.PEDIDOS" into "PEDIDOS".
    const QString nombre = tabla->TableName().startsWith(QLatin1String("dbo."))
                               ? tabla->TableName().mid(4)
                               : tabla->TableName();
    // The print control decides first whether the record may go at all.
    QString clave = QuitarSufijo(claveRegistro(tabla), QStringLiteral(";"));
    // CTRLIMPR is searched with "|" between the key values and none at the end: "A;12;" loses its
    // last ";" and becomes "A|12".
    clave.replace(QLatin1Char(';'), QLatin1Char('|'));
    const QString control = GetControlImpresionEfectivo(nombre);
    if (control != QLatin1String("Ninguno")) {
        const QString impreso = ServiciosSQLPrograma().EjecutarSentenciaSQL(
            QStringLiteral("SELECT TOP 1 * FROM CTRLIMPR   WHERE NombreTabla = ") + db::QuoteSqlString(nombre)
                + QStringLiteral("    AND ClaveRegistro = ") + db::QuoteSqlString(clave)
                + QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Id DESC"),
            QStringLiteral("Database"), QString());
        // Any row found means the record has been printed. An empty answer or an "Error." text
        // counts as not printed, and the deletion goes on.
        if (!impreso.isEmpty() && !impreso.startsWith(QLatin1String("Error."))) {
            // Blocking is tested before warning, so a control text containing both words blocks.
            // Abort raises an exception, which is what stops the deletion.
            if (control.contains(QLatin1String("Bloqueo"))) {
                MensajeAdvertencia(QStringLiteral("¡El documento actual no puede ser eliminado porque ha sido impreso previamente!"));
                Abort();
            }
            if (control.contains(QLatin1String("Advertencia"))) {
                QString respuesta;
                MensajeConfirmacion(QStringLiteral("¡El documento actual ha sido impreso previamente! ¿Está seguro de que "
                                                   "desea eliminarlo?"),
                                    QStringLiteral("NO"), respuesta);
                // Only an explicit "SI" continues; any other answer, an empty one included,
                // cancels the deletion.
                if (respuesta != QLatin1String("SI"))
                    Abort();
            }
        }
    }
    ServiciosRegistros& registros = Seam<ServiciosRegistros>::get();
    // A record with nothing attached needs no guard, and the table's handlers stay as they are.
    if (!registros.TieneRegistrosAsociados(tabla))
        return;
    // The attached records go with the record, all or nothing: in a
    // transaction of this deletion, or a savepoint of the one running, so
    // that a failure undoes this deletion's writes and nothing before them.
    std::unique_ptr<TTransaccion> transaccion;
    // Failing to start the transaction does not stop the deletion. The pointer stays null, and the
    // steps below check for that.
    try {
        transaccion = std::make_unique<TTransaccion>(tabla->ActiveConnection());
    } catch (const std::exception&) {
    }
    bool asociados = false;
    try {
        // An exception and a false result are treated alike: both mean the attached records were
        // not all removed, and the record itself must then stay.
        asociados = registros.EliminarRegistrosAsociados(tabla);
    } catch (const std::exception&) {
        asociados = false;
    }
    if (!asociados) {
        // Without a guard of its own the half-done deletion stays in the
        // running transaction, which may not be kept then.
        if (!transaccion)
            MarcarTransaccionFallida();
        // When there is a guard, the exception raised here destroys it on the way out, which
        // undoes the attached deletions made so far.
        Abort();
    }
    if (!transaccion)
        return;
    // The record's own deletion happens after this method returns, so the guard must outlive it.
    // Both handlers share it, and whichever is called ends it. The table's current handlers are
    // saved here, before being replaced.
    auto borrado = std::make_shared<BorradoEnCurso>(
        BorradoEnCurso{std::move(transaccion), tabla, tabla->AfterDelete, tabla->OnDeleteError});
    tabla->AfterDelete = [borrado](TDataSet* ds) {
        const auto b = borrado;  // the handler is replaced below: keep what it needs
        // The transaction is finished first and the table's own handler called afterwards, so that
        // handler runs with the guard already closed.
        terminarBorrado(b, true);
        if (b->despues)
            b->despues(ds);
    };
    tabla->OnDeleteError = [borrado](TDataSet* ds, Exception& e, TDataAction& accion) {
        const auto b = borrado;
        // The attached deletions are undone before the table's own error handler runs, which may
        // still choose the action through accion.
        terminarBorrado(b, false);
        if (b->error)
            b->error(ds, e, accion);
    };
}

QString TfGENEINIC::GetControlImpresionEfectivo(const QString& NombreTabla)
{
    // An unset or unreadable parameter counts as "Ninguno", which makes
    // DataSetBeforeDeleteStandard skip the print check.
    QString general = parametroGeneral(QStringLiteral("ControlImpresionGeneral"));
    if (general.isEmpty())
        general = QStringLiteral("Ninguno");
    // Unless the general setting says "Por Impreso", it applies to every table as it stands, and
    // no query is needed.
    if (!general.contains(QLatin1String("Por Impreso")))
        return general;
    // Among the prints recorded for forms tied to this table, the latest one decides: its form's
    // ControlImpresion is used. The search is by table, not by record.
    const QString control = ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SELECT TOP 1 IMPRESO.ControlImpresion   FROM CTRLIMPR   JOIN IMPRESO ON CTRLIMPR.CodigoImpreso = "
                       "IMPRESO.Codigo   WHERE IMPRESO.TablaControlImpresion = ")
            + db::QuoteSqlString(NombreTabla) + QStringLiteral("  ORDER BY Fecha DESC, Hora DESC, Id DESC"),
        QStringLiteral("Database"), QString());
    // No recorded print, or a failed query, means no control.
    if (control.isEmpty() || control.startsWith(QLatin1String("Error.")))
        return QStringLiteral("Ninguno");
    if (control != QLatin1String("Por Defecto"))
        return control;
    // "Por Defecto" sends the decision back to the general setting, which carries the default in
    // parentheses: "Por Impreso (Bloqueo)" gives "Bloqueo".
    return ExtraerTextoEntre(general, QStringLiteral("("), QStringLiteral(")"));
}
