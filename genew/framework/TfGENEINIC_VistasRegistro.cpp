// The views of the current record every window gets: all its fields, its
// user fields, its access history, its document responsibility and its
// electronic documents; and the search behind a double click in an edit
// field. The windows are the record tools' (genew/framework/VentanasRegistro.h).
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/ServiciosVentanas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>
#include <memory>

namespace {


// Only the field name tells an hour from a date, as both are ftDateTime: "HoraEntrada" is an hour,
// "FECHA" is not. A null field is accepted and is no hour.
bool EsHora(const TField* f)
{
    return f && f->DataType() == ftDateTime && f->FieldName().contains(QLatin1String("HORA"), Qt::CaseInsensitive);
}

// Unlike EsHora, it needs a field that is not null.
bool EsMemo(const TField* f)
{
    return f->DataType() == ftMemo || f->DataType() == ftFmtMemo || f->DataType() == ftWideMemo;
}

// The text of a field as a view shows it: an hour field its time, any
// other its text on one line.
QString TextoVista(const TField* f)
{
    // A null hour must stay blank, since the time of a zero value would read as midnight.
    if (EsHora(f))
        return f->IsNull() ? QString() : TimeToStr(f->AsDateTime());
    // CRLF goes first so that the pair becomes one space; replacing the line feed first would
    // leave the carriage return behind.
    return f->AsString().replace(CRLF, QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The table a dataset reads: a keyed table's name, a query's main table, an
// ADO table's command text.
QString NombreTablaDataSet(TDataSet* ds)
{
    if (auto* t = qobject_cast<TQZLTable*>(ds))
        return t->TableName();
    if (auto* q = qobject_cast<TADOQuery*>(ds))
        return TablaDeSentenciaSQL(q->SQL.Text());
    if (auto* a = qobject_cast<TCustomADODataSet*>(ds))
        return a->CommandText();
    // Any other kind of dataset gives an empty name, on which the user fields view and the access
    // history give up.
    return QString();
}

// A dataset of a data module (no window owns it).
bool DeModuloDatos(const TDataSet* ds)
{
    // A dataset may hang from another dataset, so the climb goes on to the first ancestor that is
    // not one. With no such ancestor the answer is false: the dataset is not taken as a data
    // module's.
    const QObject* p = ds->parent();
    while (p && qobject_cast<const TDataSet*>(p))
        p = p->parent();
    return p && !p->isWidgetType();
}

// The same climb as DeModuloDatos, but it returns the ancestor itself, or null if there is none.
const QObject* Propietario(const TDataSet* ds)
{
    const QObject* p = ds->parent();
    while (p && qobject_cast<const TDataSet*>(p))
        p = p->parent();
    return p;
}

// The key values of the current record in the order of the table's primary
// index (hour fields as their time), each followed by ";".
QString PosicionRegistro(TDataSet* ds, const QString& NombreTabla)
{
    // With the index "SERIE;NUMERO" and the values A and 15 the result is "A;15;". An index field
    // the dataset lacks is left out with no empty place for it, and a table without index fields
    // gives an empty text.
    QString clave;
    for (const QString& campo :
         ServiciosSQLPrograma().NombreCamposIndice(NombreTabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const TField* f = ds->FindField(campo))
            clave += (EsHora(f) && !f->IsNull() ? TimeToStr(f->AsDateTime()) : f->AsString()) + QLatin1Char(';');
    return clave;
}


}  // namespace

// Builds the viewer's rows from the dataset's own fields and only shows them: nothing is written
// back after the viewer closes.
void TfGENEINIC::VisualizarCamposRegistro(TDataSet* Tabla)
{
    if (!Tabla || !Tabla->Active())
        return;
    // A record being typed in is shown as typed: a refresh would save it (or
    // give it up) behind the window's back, past its checks.
    if (Tabla->State() == TDataSetState::dsBrowse)
        try {
            Tabla->Refresh();
        } catch (const std::exception&) {
            // shown as it was read
        }
    TVisorCampos v;
    v.Modo = QStringLiteral("VisorCampos");
    v.Filas << QStringList{QStringLiteral("Campo"), QStringLiteral("Valor")};
    for (TField* f : Tabla->FieldList()) {
        if (Seam<ServiciosModuloDatos>::get().EsCampoNoVisibleUsuarioActual(f->FieldName())) {
            // A hidden field leaves an empty row instead of none, so row numbers keep following
            // the field order: the field at index 4 is in row 5, whatever is hidden before it.
            v.Filas << QStringList{QString(), QString()};
            continue;
        }
        v.Filas << QStringList{f->FieldName(), TextoVista(f)};
        // A memo goes to the viewer twice. For the text "a", line break, "b" in the field OBS, the
        // row holds "a b", while this list holds "OBSÿa·b", where the line break can still be told
        // from a space.
        if (EsMemo(f))
            v.ListaCamposMemo << f->FieldName() + QStringLiteral("ÿ") +
                                     f->AsString().replace(CRLF, QStringLiteral("·")).replace(QLatin1Char('\n'), QStringLiteral("·"));
    }
    Seam<VentanasRegistro>::get().VisorCampos(v);
}

// Finds the current record again in a private table, shows the fields that CamposUsuario lists for
// it, and writes the rows back through that private table if the viewer is accepted. The window's
// own dataset is only read, so its position and any edit in progress are left alone.
void TfGENEINIC::VisualizarCamposUsuarioRegistro(TDataSet* Tabla)
{
    if (!Tabla || !Tabla->Active() || DeModuloDatos(Tabla))
        return;
    const QString nombre = NombreTablaDataSet(Tabla);
    if (nombre.isEmpty())
        return;
    const QString ventana = Propietario(Tabla) ? Propietario(Tabla)->objectName() : QString();
    const QString original = ServiciosSQLPrograma().NombreTablaOriginal(nombre);
    // These two windows offer the view for one table each; their other datasets are ignored.
    if (ventana == QLatin1String("fCCOMRECE") && original.compare(QLatin1String("LPEDIDOC"), Qt::CaseInsensitive) != 0)
        return;
    if (ventana == QLatin1String("fFACTALBA") && original.compare(QLatin1String("LPEDIDO"), Qt::CaseInsensitive) != 0)
        return;

    const QString real = ServiciosSQLPrograma().NombreTablaReal(original);
    // Declared before the private table, which it owns, so the table is destroyed on each of the
    // returns below.
    QObject propietario;
    auto* privada = new TQZLTable(&propietario);
    // CamposUsuario is shared by the form and is opened further down; this closes it on every way
    // out, early returns included. It is null-tolerant, as the member may be unset.
    struct Cierre {
        TQZLTable* campos;
        ~Cierre()
        {
            // An exception leaving a destructor would end the program, so a failed close is
            // swallowed.
            try {
                if (campos)
                    campos->Close();
            } catch (const std::exception&) {
            }
        }
    } cierre{CamposUsuario};
    TVisorCampos v;
    QStringList campos;
    try {
        // The private table must look in the same database as the window's dataset, or the key
        // could find a record of another one.
        if (auto* t = qobject_cast<TQZLTable*>(Tabla))
            privada->SetDatabaseName(t->DatabaseName());
        else if (auto* q = qobject_cast<TQZLQuery*>(Tabla))
            privada->SetDatabaseName(q->DatabaseName());
        privada->SetTableName(real);
        privada->Loaded();
        privada->Open();
        const QStringList clave = ServiciosSQLPrograma().NombreCamposIndice(real, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // The record is always the current one: a key of any length is
        // searched, and a table without a key gets no view, so that the
        // values never land on another record.
        if (clave.isEmpty())
            return;
        // The values are gathered in index order, because the search matches them to the key
        // fields by position. One missing field ends the view, since a partial key could find
        // another record.
        QVariantList valores;
        for (const QString& campo : clave) {
            const TField* f = Tabla->FindField(campo);
            if (!f)
                return;
            valores << f->AsVariant();
        }
        // Up to six key fields use FindKey; from seven on, Locate gets the names joined by ";" and
        // the values as a list. A record that is not found, such as one not yet saved, gives no
        // view.
        if (clave.size() <= 6 ? !privada->FindKey(valores)
                              : !privada->Locate(clave.join(QLatin1Char(';')), QVariant(valores)))
            return;
        v.Modo = QStringLiteral("VisorCamposUsuario");
        v.Filas << QStringList{QStringLiteral("Campo"), QStringLiteral("Valor")};
        if (!CamposUsuario)
            return;
        // Closed and opened again so that the definitions are read anew and not as an earlier
        // opening left them.
        CamposUsuario->Close();
        CamposUsuario->Open();
        for (CamposUsuario->First(); !CamposUsuario->Eof(); CamposUsuario->Next()) {
            // The definitions hold the table name without its owner: "CLIENTES" is compared as
            // "dbo.CLIENTES", so only a real name in that form can match.
            const QString tabla = QStringLiteral("dbo.") + CamposUsuario->FieldByName(QStringLiteral("NombreTabla"))->AsString().trimmed();
            const QString campo = CamposUsuario->FieldByName(QStringLiteral("NombreCampo"))->AsString().trimmed();
            if (tabla.compare(real, Qt::CaseInsensitive) != 0 ||
                Seam<ServiciosModuloDatos>::get().EsCampoNoVisibleUsuarioActual(campo))
                continue;
            // A field that is defined but does not exist in the table is passed over.
            const TField* f = privada->FindField(campo);
            if (!f)
                continue;
            // The declared type, not the database's, picks the format: a "Fecha" with HORA in its
            // name shows its time, a "Numerico" uses the template for its name, and the rest keep
            // their plain text.
            const QString tipo = CamposUsuario->FieldByName(QStringLiteral("TipoCampo"))->AsString().trimmed();
            QString valor = f->AsString();
            if (tipo == QLatin1String("Fecha") && campo.contains(QLatin1String("HORA"), Qt::CaseInsensitive))
                valor = f->IsNull() ? QString() : TimeToStr(f->AsDateTime());
            else if (tipo == QLatin1String("Numerico"))
                valor = FormatFloat(ReasignaPlantilla(campo), f->AsFloat());
            v.Filas << QStringList{campo, valor};
            // Filas starts with a heading row and this list does not: entry 0 here belongs to row
            // 1 there.
            v.TablasBusqueda << CamposUsuario->FieldByName(QStringLiteral("NombreTablaConexion"))->AsString().trimmed();
            campos << campo;
        }
    } catch (const std::exception&) {
        return;
    }
    // The viewer is not opened when there is no field to show, and any result other than
    // mrOkDialogo leaves the record untouched.
    if (campos.isEmpty() || Seam<VentanasRegistro>::get().VisorCampos(v) != mrOkDialogo)
        return;
    try {
        // The private table still stands on the record found above; nothing has moved it since.
        privada->Edit();
        // Starts at 1 to pass over the heading row. Each row finds its field by the name in its
        // first column.
        for (int i = 1; i < v.Filas.size(); ++i) {
            TField* f = privada->FindField(v.Filas[i].value(0));
            QString valor = v.Filas[i].value(1);
            try {
                // Thrown only to reach the catch below, so that an unknown field gives the same
                // warning as a value that cannot be converted.
                if (!f)
                    throw std::runtime_error("field");
                // The conversion from text does not expect grouping: with "." as the separator,
                // "1.234,50" is stored from "1234,50". Text fields keep the character.
                if (f->DataType() == ftFloat || f->DataType() == ftBCD || f->DataType() == ftCurrency)
                    valor.remove(FormatSettings().ThousandSeparator);
                f->SetAsString(valor);
            } catch (const std::exception&) {
                // A wrong value is reported and the loop goes on; that field keeps its former
                // value and the others are still saved.
                MensajeAdvertencia(QStringLiteral("¡El valor ") + AbreviarTexto(v.Filas[i].value(0), 1) +
                                   QStringLiteral(" = ") + valor + QStringLiteral(" es incorrecto!"));
            }
        }
        // One Post saves all the accepted values together, so if it fails none of them is stored.
        privada->Post();
    } catch (const std::exception&) {
        try {
            // Leaves edit state after the failure. An error here is swallowed so that the warning
            // below still reaches the user.
            privada->Cancel();
        } catch (const std::exception&) {
        }
        MensajeAdvertencia(QStringLiteral(
            "¡Imposible modificar el registro. Es posible que esté siendo modificado por otro usuario.!"));
    }
}

// False means the history does not apply: no open dataset, the access log switched off, a data
// module's dataset or no table name. True means the request was dealt with, by the list or by an
// error message.
bool TfGENEINIC::VisualizarHistorialRegistroAccesos(TDataSet* Tabla)
{
    if (!Tabla || !Tabla->Active() || !StartupSettings().RegistroAccesosActivado || DeModuloDatos(Tabla))
        return false;
    QString lineas, k, tabla;
    {
        CursorEspera espera;
        const QString nombre = NombreTablaDataSet(Tabla);
        if (nombre.isEmpty())
            return false;
        tabla = ServiciosSQLPrograma().NombreTablaOriginal(nombre);
        k = PosicionRegistro(Tabla, ServiciosSQLPrograma().NombreTablaReal(tabla));
        // The log's keys are written with bars: "A;15;" becomes "A|15|". The copy without the last
        // bar, "A|15", is searched too, so entries stored in either form are found.
        k.replace(QLatin1Char(';'), QLatin1Char('|'));
        const QString k2 = k.left(k.size() - 1);
        TQZLQuery q(this);
        q.SetDatabaseName(Database ? Database->DatabaseName() : QString());
        // The table name and both keys go through ValorASQL to become SQL literals. The newest
        // access comes first.
        q.SQL.SetText(QStringLiteral("SELECT dbo.fnKessar_GetToken(0, CodigoUsuario, '|') AS CodigoUsuario, Fecha, Accion, Datos "
                                     "FROM REGACCES   WHERE NombreTabla = ") +
                      ValorASQL(tabla) + QStringLiteral("    AND ((ClaveTabla = ") + ValorASQL(k) + QStringLiteral(") ") +
                      QStringLiteral("     OR (ClaveTabla = ") + ValorASQL(k2) + QStringLiteral(")) ") +
                      QStringLiteral("  ORDER BY Fecha DESC"));
        try {
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                // In the list's text a bar separates columns and a line break ends a row, so
                // neither may remain inside the data: "a|b" becomes "a·b". Otherwise one access
                // would spread over several columns or rows.
                QString datos = q.FieldByName(QStringLiteral("Datos"))->AsString();
                datos.replace(CRLF, QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
                datos.replace(QLatin1Char('|'), QStringLiteral("·"));
                lineas += q.FieldByName(QStringLiteral("CodigoUsuario"))->AsString() + QLatin1Char('|') +
                          q.FieldByName(QStringLiteral("Fecha"))->AsString() + QLatin1Char('|') +
                          q.FieldByName(QStringLiteral("Accion"))->AsString() + QLatin1Char('|') + datos + CRLF;
            }
        } catch (const std::exception& e) {
            MensajeAdvertencia(ExceptionMessage(e));
            // The user has already been told of the error, so the request counts as dealt with and
            // no list is opened.
            return true;
        }
    }
    // The field count and definitions must match the four bar-separated parts of each line, in the
    // order in which they were joined above. It is called after the block so that the wait cursor
    // object and the query are gone before the list opens.
    MantenimientoLista(QStringLiteral("Titulo=Historial de Accesos al Registro: ") + tabla + QStringLiteral(" - ") + k + CRLF +
                           QStringLiteral("Formato=0,0,430,0;") + CRLF + QStringLiteral("NumeroCampos=4") + CRLF +
                           QStringLiteral("Modo=Consulta,Sin Seleccion") + CRLF +
                           QStringLiteral("DefinicionCampos=CodigoUsuario,ftString,20;Fecha,ftString,20;"
                                          "Accion,ftString,20;Datos,ftMemo,10") +
                           CRLF + QStringLiteral("Modo=Consulta"),
                       lineas);
    return true;
}

// Works only for a TQZLTable, because both the table name and the record's key are taken from it.
void TfGENEINIC::VisualizarResponsabilidadDocumental(TDataSet* Tabla)
{
    auto* t = qobject_cast<TQZLTable*>(Tabla);
    if (!t || !t->Active() || !StartupSettings().ResponsabilidadDocumentalActivada)
        return;
    const QString tabla = ServiciosSQLPrograma().NombreTablaOriginal(t->TableName());
    const QString existe = ServiciosSQLPrograma().EjecutarSentenciaSQL(
        QStringLiteral("SELECT NombreTabla FROM CONFRESP WHERE NombreTabla = ") + ValorASQL(tabla),
        QStringLiteral("Database"), QString());
    // EjecutarSentenciaSQL reports a failure as a text that starts with "Error.", so both that and
    // an empty answer mean that the table is not known to be configured in CONFRESP.
    if (existe.isEmpty() || existe.startsWith(QLatin1String("Error.")))
        return;
    const QString clave = ClavesAdjuntos(*t).Archivada(GrupoAdjuntos::Responsabilidad);
    Seam<VentanasRegistro>::get().ResponsabilidadDocumental(t->TableName(), clave);
}

// The user's permission is checked before anything opens, and a refusal returns without a message
// from here. The key is passed on just as the caller gives it.
void TfGENEINIC::TratamientoDocumentacionElectronica(const QString& NombreTabla, const QString& ClaveTabla)
{
    if (!ServiciosVentanasPrograma().AccesoProgramaAutorizado(CodigoUsuarioActual,
                                                              QStringLiteral("Documentación Electrónica"), QString()))
        return;
    Seam<VentanasRegistro>::get().DocumentacionElectronica(ServiciosSQLPrograma().NombreTablaOriginal(NombreTabla), ClaveTabla);
}

// Finds the search table tied to the edit field, asking the user for one if there is none, then
// runs the search and writes the chosen record's code, or its text, into the field.
void TfGENEINIC::OnDblClick(QObject* Sender)
{
    auto* edit = qobject_cast<QLineEdit*>(Sender);
    if (!edit)
        return;
    const QString control = edit->objectName();
    QString clave = control;
    // These controls get a key for each program: in app.exe the control "OPERARIO1" becomes
    // "APP.OPERARIO1". Other controls use their bare name, which is the same in every program.
    if (control.contains(QLatin1String("OPERARIO"), Qt::CaseInsensitive))
        clave = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper() + QLatin1Char('.') + control;
    ServiciosVentanas& sv = ServiciosVentanasPrograma();
    QString tabla = sv.GetTablaBusqueda(clave);
    // Empty means that nothing has been decided for this control yet; a refusal is stored as
    // "Ninguna", which is not empty and so brings no question.
    if (tabla.isEmpty()) {
        const QString localizar = QStringLiteral("Localizar una tabla adecuada ahora");
        const QString textos = QStringLiteral("Asociar permanentemente la tabla de Textos");
        const QString nunca = QStringLiteral("No preguntar nunca más para este control");
        const QString opcion = SeleccionOpciones(
            QStringLiteral("Titulo=Seleccione una opción") + CRLF + QStringLiteral("Formato=0,0,300,0") + CRLF +
                QStringLiteral("Descripcion=Actualmente no existe una tabla de búsqueda asociada al control \"") +
                SepararPalabras(control) + QStringLiteral("\". ") +
                QStringLiteral("Escoja la opción adecuada entre las siguientes:") + CRLF + QStringLiteral("Opciones="),
            QLatin1Char('*') + localizar + CRLF + textos + CRLF + nunca);
        // The answer is compared with the option's own text, without the asterisk that precedes it
        // in the list.
        if (opcion == localizar) {
            tabla = SeleccionOpciones(QStringLiteral("Titulo=Selección de Tabla") + CRLF +
                                          QStringLiteral("Formato=0,0,300,0") + CRLF + QStringLiteral("Opciones=Ordenada"),
                                      GetTablasFromArchivoCfg(QStringLiteral("ExcluirTablasBDGeneral")));
            if (tabla.isEmpty())
                return;
            QString respuesta;
            MensajeConfirmacion(QStringLiteral("El control \"") + control + QStringLiteral("\" se asociará con la tabla ") +
                                    tabla + QStringLiteral(" de forma permanente. ") + QStringLiteral("¿Está conforme?"),
                                QStringLiteral("NO"), respuesta);
            // Any answer but "SI" still uses the table for this search but does not store it, so
            // the next double click asks again.
            if (respuesta == QLatin1String("SI"))
                sv.SetTablaBusqueda(clave, tabla);
        } else if (opcion == textos) {
            tabla = QStringLiteral("TEXTO");
            sv.SetTablaBusqueda(clave, tabla);
        } else if (opcion == nunca) {
            // Stored under the control's key, this ends later double clicks at the "Ninguna" test
            // below without asking.
            sv.SetTablaBusqueda(clave, QStringLiteral("Ninguna"));
            return;
        } else {
            // No option was chosen: nothing is stored and the question returns next time.
            return;
        }
    }
    if (tabla == QLatin1String("Ninguna"))
        return;
    QVariant resultado;
    Seam<ServiciosRegistros>::get().BuscarDatos(tabla, QString(), QString(), resultado);
    const QVariantList valores = resultado.toList();
    // A search that brings nothing back leaves the edit field as it was.
    if (valores.isEmpty())
        return;
    // Only the first value of the result is used, taken as the record's code.
    const QString codigo = valores.first().toString();
    // For TEXTO the field receives the text itself and not its code, so a second query fetches it.
    // A result that starts with "Error." is a failure message and must not end up in the field.
    if (tabla == QLatin1String("TEXTO")) {
        const QString texto = ServiciosSQLPrograma().EjecutarSentenciaSQL(
            QStringLiteral("SELECT Texto FROM TEXTO WHERE Codigo = ") + ValorASQL(codigo), QStringLiteral("Database"),
            QString());
        if (!texto.startsWith(QLatin1String("Error.")))
            edit->setText(texto);
    } else {
        edit->setText(codigo);
    }
}
