#pragma once
// Services that the framework and the general data module call but other
// units provide, one interface per provider. Each is a seam
// (platform/core/Seam.h): the provider installs its implementation where it
// is built (Seam<I>::install), tests install theirs for a scope
// (ScopedSeam<I>), and while nothing is installed the interface's own
// members do the plain thing written beside each one, so a unit that is not
// linked in or not built yet costs the caller nothing.
//
//   Seam<ServiciosRegistros>::get().BuscarDatos("EMPRESA", "", "", resultado);
#include "platform/core/Seam.h"

#include <QString>
#include <QVariant>

class QObject;
class QWidget;
class TDataSet;
class TQZLTable;

// The general data module's services: installed from the start of its
// construction to its destruction.
class ServiciosModuloDatos {
public:
    virtual ~ServiciosModuloDatos() = default;
    // The translation of a text key with its "$name" values into the user's
    // language. Plain: the text itself.
    virtual QString GetMsgIdioma(const QString& ClaveTexto, const QString& Valores);
    // True when the current user may not see a field. Plain: every field is seen.
    virtual bool EsCampoNoVisibleUsuarioActual(const QString& Campo);
    // Decimals of the base currency. Plain (also while no company has given
    // the module its base currency): 2.
    virtual int DecimalesMonedaBase();
};

// The framework's own texts translated by the data module's services in force.
QString TraducirTexto(const QString& ClaveTexto, const QString& Valores = QString());

// The incident log: rows of the incident table and tables whose index must be
// rebuilt. Kept apart from the data module's services so that recording
// incidents never replaces translations or rights.
class ServiciosIncidencias {
public:
    virtual ~ServiciosIncidencias() = default;
    // Records an application incident. Plain: nothing.
    virtual void IncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones, QObject* Sender);
    // Remembers a table whose index must be rebuilt after the error it
    // raised. Plain: nothing.
    virtual void RegistrarTablaPendienteDeReconstruir(const QString& Mensaje, QObject* Sender);
};

// The record tools' services to the standard dataset events, the company
// switch and the data module.
class ServiciosRegistros {
public:
    virtual ~ServiciosRegistros() = default;
    // Shows a text in the detail viewer (title, option lines). Plain: nothing.
    virtual void MostrarDetalle(const QString& Texto, const QString& Titulo, const QString& Opciones);
    // True when a table's records may have records attached (documents,
    // files, analysis groups ...): their deletion then runs in one
    // transaction with the record's. Plain: nothing is ever attached, and a
    // deletion opens no transaction of its own.
    virtual bool TieneRegistrosAsociados(TQZLTable* Tabla);
    // Deletes the records attached to a record; false stops the deletion.
    // Plain: nothing to delete (true).
    virtual bool EliminarRegistrosAsociados(TQZLTable* Tabla);
    // Shows and lets the user fill the user fields of the posted record.
    // Plain: the service form's view.
    virtual void VisualizarCamposUsuarioRegistro(TDataSet* DataSet);
    // Opens the document-responsibility record of the posted record. Plain:
    // the service form's (the window itself through VentanasRegistro).
    virtual void VisualizarResponsabilidadDocumental(TDataSet* DataSet);
    // The general search over a table: Resultado gets the chosen record's
    // key values (a list from 0) or Null when cancelled. Opciones are the
    // search's options ("Multiseleccion", "Simplificada", "CamposVisibles=",
    // "Titulo=") and "CondicionSQL=" with an SQL condition, up to the end of
    // its line, that restricts the records offered. Plain: every search is
    // cancelled.
    virtual void BuscarDatos(const QString& NombreTabla, const QString& IndiceBusqueda, const QString& Opciones,
                             QVariant& Resultado);
    // The same, opened on a search text (the code the user typed) and kept to
    // a condition (empty: none). Plain: cancelled.
    virtual void BuscarDatosPorDefecto(const QString& NombreTabla, const QString& IndiceBusqueda,
                                       const QString& Filtro, QVariant& Resultado, const QString& Opciones,
                                       const QString& PorDefecto);
    // The company selection: the chosen company codes (a list) or Null when
    // cancelled. Plain: cancelled.
    virtual QVariant SeleccionarEmpresasAConsolidar();
    // The from/to choice of GetClausulaWHERETabla: the parameter lines and
    // the initial "from|to" lines in, the answer lines out ("Cancelar" first
    // when cancelled). Plain: every choice is cancelled.
    virtual QString SeleccionDesdeHasta(const QString& Parametros, const QString& Valores);
    // Shift+F5: the field of the record being edited takes the value of the
    // same field in the table's last record. Plain: nothing.
    virtual void DuplicarValorUltimoRegistro(TDataSet* DataSet, const QString& Campo) {}
};

// The windows of the dialogs and the AI assistant.
class ServiciosDialogos {
public:
    virtual ~ServiciosDialogos() = default;
    // Creates the progress window: a window whose name begins with
    // "fGENEPROG", holding a text control named "EditProgreso" and,
    // optionally, a slot "AjustarTamano()" that sizes and places it after a
    // change of text. Plain: a small frameless window with the text.
    virtual QWidget* CrearVentanaProgreso();
    // Opens the AI assistant window with an attached file and its origin
    // text; Modal: shown modally and its answer returned, else shown as a
    // child window of the main window (empty answer). Plain: nothing opens
    // (empty answer).
    virtual QString AbrirVentanaIA(const QString& ArchivoAdjunto, const QString& Params, bool Modal);
};
