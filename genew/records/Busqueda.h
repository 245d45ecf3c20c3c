#pragma once
// The statements of the two search windows, as units without windows: the
// general search (free words over every column of a table, view or table
// function, per-field filters, four modes told by the text's first
// characters) and the classic search (the values of an index's fields,
// compared approximately, as prefixes or anywhere). The windows only feed
// them their controls' contents.
#include "platform/core/StringList.h"

#include <QString>
#include <QStringList>

namespace busqueda {

// ------------------------------------------------------------ general search

// The mode a search text carries in its first characters.
enum class Modo { Directa, Comprehensiva, Restrictiva, Limitada };
Modo ModoDeTexto(const QString& Texto);
// "D", "C", "R", "L" and the labels "Búsqueda Directa" ...
QString LetraModo(Modo M);
QString EtiquetaModo(Modo M);

// The text the words are looked for with: lower case for A to Z, the acute
// vowels plain, then every vowel a class that takes it with or without its
// accent ("[aá]" ...).
QString TextoConClasesAcentos(const QString& Texto);

// The words condition over the columns of ListaCampos lines ("name,type,
// length"): any word (all with a leading "&"), "¬" excluding, "**" any run.
// Quotes inside words are doubled.
QString CondicionPalabras(const QStringList& ListaCampos, const QString& Palabras);

// A per-field filter value split into its bounds.
struct Limites {
    QString Inferior;
    QString Superior;
    QString Patron;     // a LIKE pattern ("**" made "%")
    bool Negado = false;
};
Limites LimitesFiltro(const QString& Valor);

// The condition of the per-field filters (name=value lines; empty values
// filter nothing) with the column types of ListaCampos.
QString CondicionFiltrosCampos(const TStringList& FiltroCampos, const QStringList& ListaCampos);

// A direct text ("*" + values separated by ";" or ",") as exact filters on
// the columns in column order: Inicial's "name=" lines with the values.
QString AsignarValoresDirectos(const QString& Texto, const QString& Inicial);

// Why a filter check failed, in the order the columns were checked; empty
// when every bound passes. Each entry is the warning the user sees.
QStringList ErroresFiltros(const TStringList& FiltroCampos, const QStringList& ListaCampos);

struct DatosSentencia {
    QString TextoABuscar;         // as typed, mode characters included
    QStringList ListaCampos;      // "name,type,length" of the visible columns
    TStringList FiltroCampos;     // per-field filters (direct values already put in)
    QString FiltroRestrictivo;    // the caller's condition
    QString NombreTabla;
    QString CamposVisibles;       // empty: "*"
    QString NumeroMaximoRegistros = QStringLiteral("100");  // or "Todos"
    QStringList CamposClave;      // the primary key, for the order
};
QString SentenciaBusquedaGeneral(const DatosSentencia& D);

// "Tiempo de Espera Máximo" as seconds; 0 (no limit) when not a number.
int SegundosEspera(const QString& Valor);

// How a result cell is coloured: a column with a filter value (or the field
// of a limited search) in the filter colour; otherwise a cell that a word
// of a comprehensive or restrictive text matches in the word colour. A word
// matches when each of its "**" parts occurs in the cell (A to Z in any
// case) and, for a float column, also reads as the cell's number.
enum class ColorCelda { Normal, Filtro, Palabra };
struct DatosCelda {
    QString Campo;
    bool Flotante = false;
    QString Texto;   // as shown
    double Valor = 0;  // for a float column
};
ColorCelda ColorDeCelda(const QString& TextoABuscar, const TStringList& Filtros, const DatosCelda& Celda);

// The field of a limited search text ("Buscar en " field ">> " words);
// empty for another text.
QString CampoLimitada(const QString& Texto);

// ------------------------------------------------------------ classic search

enum class ModoClasico { Aproximada, Parcial, Fonetica };

struct DatosSentenciaClasica {
    QString DatoABuscar;        // the edit's text ("," read as ";")
    QString CamposBusqueda;     // the chosen item: fields joined by ";"
    ModoClasico Modo = ModoClasico::Aproximada;
    QString Filtro;             // the caller's condition
    QString CamposVisibles;     // "," list; "*" for all
    QString NombreTabla;
    bool ResultadosOrdenados = true;
    QString NumeroMaximoRegistros = QStringLiteral("100");  // or "Ilimitado"
    QString FormatoFechaSQL = QStringLiteral("mm/dd/yyyy");
};
QString SentenciaBusquedaClasica(const DatosSentenciaClasica& D);

// The preference text of a table ("fields(A)(O)(M)") and its reading.
QString PreferenciaClasica(const QString& CamposBusqueda, ModoClasico Modo, bool Ordenados, bool Memos);
void LeerPreferenciaClasica(const QString& Preferencia, QString& CamposBusqueda, ModoClasico& Modo, bool& Ordenados,
                            bool& Memos);

// ------------------------------------------------- per-user settings texts
// The stored settings line ("key:config,key:config") with the entry of Clave
// set to Configuracion; unchanged (and Cambiado false) when it holds it already.
QString SustituirEntradaConfiguracion(const QString& Guardada, const QString& Clave, const QString& Configuracion,
                                      bool& Cambiado);
// The configuration stored for Clave (keys compared whole); empty when none.
QString EntradaConfiguracion(const QString& Guardada, const QString& Clave);

}  // namespace busqueda
