#pragma once
// The programmable listing as a service of the record tools: the windows
// that list a table or any dataset (the list window's "Listado Programable",
// the data module's listings) call it here; the record tools install the
// provider (TfGENELPRO) at start-up.
#include <QString>

class TDataSet;

class ServicioListadoProgramable {
public:
    virtual ~ServicioListadoProgramable() = default;
    // Lists the records of an open dataset under a title (the title of the
    // table's name when empty). Plain: says the listing is not available.
    virtual void ListadoProgramableDataSet(TDataSet* DataSet, const QString& NombreTablaAlt,
                                           const QString& TituloListado);
};
