#pragma once
// Running a custom report without its window: the variables it asks for,
// the check of the typed values, the statement with its parameters and
// lists, and what the listing is told (totals, groups, hidden columns).
#include <QList>
#include <QString>
#include <QStringList>

class TQZLQuery;
class TClientDataSet;
class TfGENELPRO;

// One listed variable of the statement.
struct TVariableInforme {
    QString Entrada;   // as listed: mark and name, "_" and a number for a repeat ("$Cliente_1")
    QChar Marca;       // '$', '#', '&' or '*'
    QString Nombre;    // the name without marks ("Cliente"); the edit box is "ed" + Nombre
    QString Etiqueta;  // the name in words ("Fecha Desde")
    QString Inicial;   // the initial text of its box
    bool Oculta = false;  // a repeat: not asked, it takes the value of its name
};

// The variables of a statement in statement order, with their initial texts
// (defaults, "DiaActual" as today's date).
QList<TVariableInforme> VariablesInforme(const QString& Sentencia);
// Copies the values of the repeats from the variable of their bare name, then
// checks every asked value (the validators warn). False when any check fails.
bool ValidarValoresParametros(const QList<TVariableInforme>& Variables, QStringList& Valores);
// A typed comma list as SQL: quoted literals, or NULL (matches nothing) when
// the list holds no value.
QString ListaInforme(const QString& Valor);
// Points the query at the statement with the values: typed parameters, the
// list variables written as literals.
void PrepararConsultaInforme(TQZLQuery& Query, const QString& Sentencia, const QList<TVariableInforme>& Variables,
                             const QStringList& Valores);
// Runs the prepared query into the dataset; empty on success, else the error
// text. The query is closed afterwards.
QString EjecutarConsultaInforme(TQZLQuery& Query, TClientDataSet& Destino);

// The listing's column names with totals: the sum items' titles or field
// names, comma-separated.
QString ColumnasConTotalesInforme(const QStringList& Sumatorios);
// The listing's group expression: the group items' names joined by "+".
QString GroupExpressionInforme(const QStringList& Grupos);
// Sets up the listing for a report's option text (layout, widths, totals,
// groups, hidden columns) over the dataset.
void ConfigurarListadoInforme(TfGENELPRO& Listado, TClientDataSet& Datos, const QString& Instrucciones,
                              bool ListarSoloTotales);
