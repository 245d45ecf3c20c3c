#pragma once
// The record tools a maintenance window reaches from its menu and its key
// column: whether a new key is taken, the search, the filter, the multiple
// deletion, the copy to other companies and the programmable listing. The framework's maintenance
// windows call them; the record tools provide them (InstalarServiciosRegistros,
// genew/records/ServiciosRegistros.h). A seam (platform/core/Seam.h): while
// nothing is installed each member does the plain thing written beside it.
#include "platform/core/Seam.h"

#include <QString>

class TQZLTable;

class ServiciosMantenimiento {
public:
    virtual ~ServiciosMantenimiento() = default;
    // True when the table holds a record of the key text (the key values,
    // each followed by ";"). Plain: there is none.
    virtual bool ExisteRegistro(TQZLTable* Tabla, const QString& Posicion) { return false; }
    // The general search on the table with the window's search index; the
    // record found becomes the current one. Plain: cancelled.
    virtual void BuscarRegistro(TQZLTable* Tabla, int IndiceBusqueda) {}
    // The record filter window on the table. Plain: nothing is filtered.
    virtual void FiltrarRegistros(TQZLTable* Tabla) {}
    // Deletes the table's records after the user's confirmation. Plain:
    // nothing is deleted.
    virtual void EliminacionMultiple(TQZLTable* Tabla) {}
    // Copies the table's records to the companies the user chooses. Plain:
    // nothing is copied.
    virtual void CopiarRegistrosAOtrasEmpresas(TQZLTable* Tabla) {}
    // The programmable listing of the table as it stands (its range and
    // filter). Plain: nothing is listed.
    virtual void ListadoProgramable(TQZLTable* Tabla) {}
};
