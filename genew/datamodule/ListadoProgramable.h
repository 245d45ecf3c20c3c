#pragma once
// The programmable listing as a service of the record tools: the windows
// that list a table or any dataset (the list window's "Listado Programable",
// the data module's listings) call it here; the record tools install the
// provider (TfGENELPRO) at start-up.
#include <QString>

class TDataSet;
class TQZLTable;

class ServicioListadoProgramable {
public:
    virtual ~ServicioListadoProgramable() = default;
    // A keyed table is listed as it stands (its range and filter), a query
    // through ListadoProgramableDataSet; any other dataset is ignored.
    virtual void ListadoProgramableTabla(TDataSet* DataSet);
    // Lists the table as it stands under the name NombreTablaAlt.
    virtual void ListadoProgramableTablaLogica(TQZLTable* Tabla, const QString& NombreTablaAlt);
    // Lists the records of an open dataset under a title (the title of the
    // table's name when empty). Plain: says the listing is not available.
    virtual void ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreTablaAlt,
                                           const QString& TituloListado);
};
