#pragma once
// The SQL console's rules without its window: the statement the insertion
// lists and the column titles write, who may run a stored statement, the
// stored statements themselves (FILTRO rows of kind "SQL"), the variables a
// run asks for and the two texts of its chart.
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

class TDataSet;
class TQZLQuery;

// ------------------------------------------------------------ the statement

// The commands and operators the insertion panel lists, in its order.
extern const QStringList ComandosConsolaSQL;
extern const QStringList OperadoresConsolaSQL;

// A double click on a list adds to the memo's last line (Texto is the whole
// memo, lines by "\n"); the table's position in the table list names its
// alias ("ARTICULO T3 ", "T3.Codigo, ").
QString InsertarTablaConsola(const QString& Texto, const QString& Tabla, int PosicionTabla);
QString InsertarCampoConsola(const QString& Texto, int PosicionTabla, const QString& Campo);
QString InsertarOperadorConsola(const QString& Texto, const QString& Operador);
// FROM, WHERE, ON, ORDER BY and GROUP BY start a line of their own; the
// aggregates take the selected table's field ("SUM(T3.Importe), ").
QString InsertarComandoConsola(const QString& Texto, const QString& Comando, int PosicionTabla,
                               const QString& Campo);
// The ", " the lists leave before the end of the last line, taken away.
QString QuitarComaFinalConsola(const QString& Texto);

// A click on a column title: every line holding "ORDER BY" becomes
// "ORDER BY " + the field, or that line is added at the end.
QString OrdenarPorConsola(const QString& Texto, const QString& Campo);
// The first line holding "ORDER BY" taken away.
QString QuitarOrdenadoPorConsola(const QString& Texto);

// Only the first line is looked at, as typed: it begins with SELECT or WITH.
bool EsConsultaConsola(const QString& Texto);
// Why a text that is no query did not run with the data modification off:
// a statement that would change data names the button that allows it; a
// first word that is no SQL at all (a misspelt "SELEC") is said to be so.
QString MotivoNoConsulta(const QString& Texto);
// The access history cannot be changed from the console.
bool NombraRegistroAccesos(const QString& Texto);

// ------------------------------------------------------------------ rights

// Whether the user may run a statement with these options: no
// "UsuariosAutorizados" list, or the user's own code in it (a profile's code
// lets the user see the statement, not run it).
bool AccesoSentenciaConsola(const QString& Instrucciones, const QString& CodUsuario);
// The descriptions of the stored statements the user may see, by description.
QStringList SentenciasVisiblesConsola(const QString& CodUsuario);

// Sets every name=value line of Cambios into the option text; an empty
// value removes the name.
QString FusionarInstruccionesConsola(const QString& Instrucciones, const QStringList& Cambios);

// ------------------------------------------------------- stored statements

struct TSentenciaConsola {
    QString Filtro;
    QString Instrucciones;
};

// The memo's text as a stored statement keeps it: lines by CR/LF, whatever
// line breaks it came with.
QString FiltroGuardadoConsola(const QString& Texto);

std::optional<TSentenciaConsola> LeerSentenciaConsola(const QString& Descripcion);
// Stores over the row read as Leida: when another user changed or removed it
// meanwhile, nothing is written and "¡El registro está siendo utilizado por
// otro usuario!" is warned (false).
bool GuardarSentenciaConsola(const QString& Descripcion, const TSentenciaConsola& Nueva,
                             const TSentenciaConsola& Leida);
// A new row; a description that exists already (or any refusal) warns
// "¡Imposible grabar el registro!" (false) and writes nothing.
bool GuardarSentenciaComoConsola(const QString& Descripcion, const TSentenciaConsola& Nueva);
// Errors are ignored.
void EliminarSentenciaConsola(const QString& Descripcion);
// The whole option text given to each of the statements named.
void CopiarConfiguracionConsola(const QStringList& Descripciones, const QString& Instrucciones);

// A database the console may be pointed at: one of this installation (not a
// server's own).
bool EsBaseDatosInstalacion(const QString& Nombre);

// ---------------------------------------------------------------- running

// Asks for the value of every variable of the statement (a repeat written
// Name_n takes the value of Name) and points the query at the statement with
// its parameters, list variables as quoted literals. False, after the date
// error, when a date variable gets no date: nothing is to run.
bool PrepararVariablesConsola(TQZLQuery& Query, const QString& Sentencia);

// What the user is told of a statement the database refused: the console's
// one warning, with the reason in words by the kind of failure (the
// backend's own text goes to the program's log).
QString MensajeFalloConsola(const QString& Sentencia, const std::exception& Error);
// What a statement that is no query tells once it has run.
QString MensajeFilasCambiadasConsola(qint64 Filas);

// ------------------------------------------------------------------ chart

// The chart viewer's set-up text and series lines for the numeric columns
// of the rows but the first, which labels the points (a result of one column
// is its own series): the first Valores rows of each one as points, and the
// sum of the rest as "Otros" when it is not 0. The dataset is left on its
// first row.
std::pair<QString, QString> TextosGraficoConsola(TDataSet& Datos, const QString& Titulo, int Valores, bool Tarta);
