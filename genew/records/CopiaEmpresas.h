#pragma once
// Copying the active records of a keyed table (its range and filters) into
// the same table of other company databases, with the line tables of each
// header record, and the choice of companies the user may reach. The window
// TfGENECOPI only asks the companies and the mode.
//
// Each table's copy is all or nothing: the destination rows a copy replaces
// are deleted in one transaction with the insert that replaces them, so a
// failing insert leaves the destination as it was. Keys are matched by the
// columns' own values (a joined text of the key values would let "1;2"+"3"
// meet "1"+"2;3", and depend on how the server writes dates and decimals).
#include <QList>
#include <QString>

class TQZLTable;

namespace copiaempresas {

enum class ModoCopia { AgregarYSustituir, Agregar, Sustituir };
// "Agregar/Sustituir", "Agregar", "Sustituir".
QString TextoModo(ModoCopia Modo);
ModoCopia ModoDeTexto(const QString& Texto);

// The statements of one table's copy, in order, each with the connection it
// runs on ("Database" or the destination's "?name").
struct Sentencia {
    QString Conexion;
    QString SQL;
};
QList<Sentencia> SentenciasCopia(TQZLTable* Origen, TQZLTable* Destino, ModoCopia Modo);

// Copies the records Origen shows into Destino (the same table of another
// database) under the progress window; empty when done, else the error of
// the statement that failed (already reported by the statement service),
// with nothing written.
QString CopiarRegistros(TQZLTable* Origen, TQZLTable* Destino, ModoCopia Modo);

struct Empresa {
    int Codigo = 0;
    QString Nombre;
};
// The companies of EMPRESA, in its order, whose code is in the user's company
// list (the profile user's "Empresas"); the current company only with
// IncluirActual.
QList<Empresa> EmpresasDelUsuario(bool IncluirActual);

// The copy to each company of Empresas in order (the current one skipped):
// the header table, then each line table once for each header record. A
// company whose table cannot be opened or whose copy raises is told ("No se
// han podido copiar los registros a la empresa ...") and ends the copy.
// With Consistencia (and a mode other than Sustituir) each header goes with
// its lines, and a header that cannot be written takes none.
// A table whose statements fail (the statement service tells the error) is
// left as it was and the copy goes on; the closing message counts, table by
// table, what was written and what an error left uncopied.
// Returns false when a company was told to have failed or a table was left
// uncopied by an error.
bool CopiarRegistrosEmpresas(TQZLTable* Cabecera, const QList<TQZLTable*>& Lineas, const QList<int>& Empresas,
                             ModoCopia Modo, bool Consistencia);

}  // namespace copiaempresas
