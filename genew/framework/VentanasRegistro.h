#pragma once
// The record tools' windows that the run-time record dialogs and the record
// views show: the field viewer ("Visor de Campos"), the name=value record
// editor, the document-responsibility window, the electronic-documents
// window and the programmable listing of a dataset. A seam (platform/core/Seam.h): the
// units that build those windows install their implementation; tests
// install a scripted one. While nothing is installed every window is
// cancelled (written beside each member).
#include "platform/core/Seam.h"

#include <QString>
#include <QStringList>

class TDataSet;

// What the field viewer is given and gives back: a two-column grid whose
// row 0 is the header "Campo", "Valor"; the first FilasFijas rows cannot be
// changed.
struct TVisorCampos {
    // "VisorCampos" (read-only), "VisorCamposUsuario" (user fields),
    // "VisorAgregarDatos" (values of a run-time record).
    QString Modo;
    QString Caption;   // empty: the window's own ("Visor de Campos")
    QString Opciones;  // "RespetarNombresCampos": names shown as written
    QList<QStringList> Filas;  // name, value (in and out)
    int FilasFijas = 1;
    // One line per memo field: name, "ÿ", value with "·" for line breaks.
    QStringList ListaCamposMemo;
    // One line per row after the header in row order: in "VisorAgregarDatos"
    // TABLE ">" field (a search on TABLE, the value checked against its keys);
    // otherwise items separated by ">": source, field, fixed values ("/"),
    // options. Empty: nothing to search.
    QStringList ListaTablasConexion;
    // "VisorCamposUsuario": the search table of each row after the header.
    QStringList TablasBusqueda;
};

class VentanasRegistro {
public:
    virtual ~VentanasRegistro() = default;
    // Shows the field viewer modally; 1 (OK) when the user saved and the
    // checks passed. Plain: cancelled (2).
    virtual int VisorCampos(TVisorCampos& Visor);
    // The name=value record editor: the default lines fix the names and
    // their order, each taking the current line's value when there is one;
    // the answer is the edited lines, each followed by CR LF. Plain: the
    // window is cancelled, so the lines it opened with come back ("Cancelada"
    // when Parametros holds "Accion=CancelacionEfectiva").
    virtual QString EditarRegistroINI(const QString& LineasPorDefecto, const QString& Lineas, const QString& Titulo,
                                      const QString& TituloColumnas, const QString& OpcionesLineas,
                                      const QString& Parametros);
    // The document-responsibility window on a record (table name, key
    // values joined by "|"), shown modally when it has something to show.
    // Plain: nothing to show.
    virtual void ResponsabilidadDocumental(const QString& NombreTabla, const QString& ClaveTabla) {}
    // Opens (or brings forward) the electronic-documents window on a record
    // (plain table name and key) and lists its documents. Plain: nothing.
    virtual void DocumentacionElectronica(const QString& NombreTabla, const QString& ClaveTabla) {}
    // The programmable listing of a dataset's rows, for a window (its form
    // name) and with a title. Plain: nothing.
    virtual void ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreForm, const QString& Titulo) {}
};

// The lines the name=value record editor opens with: the default lines with
// the current values of the names the current lines hold, each followed by
// CR LF.
QString LineasRegistroINI(const QString& LineasPorDefecto, const QString& Lineas);
