#pragma once
// The five search entries every window picks records through: they fill the
// search parameters, show the installation's search window (the general one
// fGENEBUSG, or the classic one fGENEBUSQ when BusquedaClasicaActivada is
// "SI") modally and give the chosen record's key values: Null when nothing
// was chosen, else a list from 0 with one text per key value (a value the
// window gave as "NULL" is an empty text).
//
// Options are words and name=value pairs: "Multiseleccion" (several rows,
// general window only), "Simplificada" (the search and tool panels hidden),
// "Titulo=" and "DatoABuscar=" (each up to the next ","), "CamposVisibles="
// (up to the end of its line: the columns shown).
#include <QString>
#include <QVariant>

class TQZLQuery;
class TQZLTable;

// What an entry hands to the search window. Filtro and CamposVisibles are
// emptied after every search, so a preset applies to one search only.
struct TParamBuscar {
    QString NombreTabla;
    QString IndiceMaestro;
    int IndiceBusqueda = 0;
    QString PosicionActual;  // the classic window's search text
    QString Filtro;          // an SQL condition the search always keeps
    QString CamposVisibles;  // the columns shown ("a,b"); empty: all
};
TParamBuscar& ParamBuscar();

// The search on an open keyed table, which is then positioned on the chosen
// record (a detail table by every key value but its last; a key ending in a
// time field without it). With "Multiseleccion" the table does not move.
void BuscarRegistro(TQZLTable* Tabla, int IndiceBusqueda, const QString& Opciones, QVariant& Resultado);
// The same on a query: the search runs on its main table and the query is
// located on the primary key of the record chosen.
void BuscarRegistroQuery(TQZLQuery* Query, int IndiceBusqueda, const QString& Opciones, QVariant& Resultado);
// The search by table name; no dataset moves.
void BuscarDatos(const QString& NombreTabla, int IndiceBusqueda, const QString& Opciones, QVariant& Resultado);
// The same, opened on a search text (PorDefecto) and kept to a condition.
void BuscarDatosPorDefecto(const QString& NombreTabla, int IndiceBusqueda, const QString& Filtro,
                           const QString& PorDefecto, const QString& Opciones, QVariant& Resultado);
// The same, kept to a condition.
void BuscarDatosFiltrados(const QString& NombreTabla, int IndiceBusqueda, const QString& Filtro,
                          const QString& Opciones, QVariant& Resultado);

// BuscarDatosFiltrados with the search index 0, its result returned.
QVariant BuscarDatos(const QString& NombreTabla, const QString& Opciones = QString(), const QString& Filtro = QString());
