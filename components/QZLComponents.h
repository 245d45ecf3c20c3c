#pragma once
// Routines the database components share: SQL literals by column type,
// statements with text results, table names and connection strings.
#include "platform/core/StringList.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <QVariant>

class TADOConnection;
class TField;

// The date format SQL date literals are written in: that of the connection
// of the keyed table opened last (empty at start).
const QString& FormatoFechaLiteralesSQL();
void SetFormatoFechaLiteralesSQL(const QString& formato);

// "dbo.PARTE" gives "PARTE"; a name without exactly one "." is returned as it is.
QString QuitarPrefijoTabla(const QString& Tabla);

// The rows of a statement as text: rows by CR/LF (none after the last),
// several columns by "|" (line breaks in memos become blanks). Runs only on
// a connected connection object, or a connection string naming a Data
// Source. Errors of the statement propagate.
QString EjecutarConsultaTexto(const QString& SQL, TADOConnection* Conexion, const QString& CadenaConexion);

// A value text as the SQL literal of a column of that SQL Server type.
QString ValorSQLPorTipo(const QString& Valor, const QString& Tipo, const QString& Campo);

// A key value as the keyed table writes it into its key texts (the current
// row's key, bookmarks, ranges, searches, a master's key given to its
// detail), which become literals again: a date or time with all it holds,
// to the millisecond, since a key cut to the second names another row; any
// other value as its text.
QString TextoValorClave(const QVariant& Valor);
QString TextoCampoClave(const TField& Campo);

// A field's text as the class library writes it, but a date or time that
// holds fractions of a second written whole (as `TextoCampoClave`): the text
// of a value that names a record, which a cut at the second would make name
// its neighbour.
QString TextoCampoCompleto(const TField& Campo);

// A format that writes a time of day, made to write the milliseconds of `t`
// too (after its seconds) when it has them and the format does not.
QString FormatoConMilisegundos(const QString& Formato, TDateTime t);

// One element of an array of constants, as the program passes key values.
struct TVarRec {
    enum Kind { vtInteger, vtBoolean, vtChar, vtExtended, vtString, vtPointer, vtPChar, vtObject, vtWideChar,
                vtAnsiString, vtVariant, vtUnicodeString };
    Kind VType = vtInteger;
    qint64 VInteger = 0;
    bool VBoolean = false;
    double VExtended = 0;
    QString VString;          // strings and characters
    const char* VPChar = nullptr;  // pointers and objects: their null-terminated narrow text
    QVariant VVariant;

    static TVarRec fromInt(qint64 v) { TVarRec r; r.VType = vtInteger; r.VInteger = v; return r; }
    static TVarRec fromBool(bool v) { TVarRec r; r.VType = vtBoolean; r.VBoolean = v; return r; }
    static TVarRec fromFloat(double v) { TVarRec r; r.VType = vtExtended; r.VExtended = v; return r; }
    static TVarRec fromString(const QString& v) { TVarRec r; r.VType = vtUnicodeString; r.VString = v; return r; }
    static TVarRec fromChar(QChar v) { TVarRec r; r.VType = vtWideChar; r.VString = QString(v); return r; }
    static TVarRec fromPChar(const char* v) { TVarRec r; r.VType = vtPChar; r.VPChar = v; return r; }
    static TVarRec fromVariant(const QVariant& v) { TVarRec r; r.VType = vtVariant; r.VVariant = v; return r; }
};
QVariant VarRecAVariant(const TVarRec& Elemento);

// The ADO connection string of a Params list (keys "DRIVER NAME", "USER NAME",
// "PASSWORD", "DATABASE NAME", "SERVER NAME", "APPLICATION NAME",
// "AUTENTICACION WINDOWS").
QString ConstruirCadenaConexion(const TStringList& Params);

// The one form of the suite's ADO connection string, for the components and
// the framework's plain ADO connections alike: SQL or Windows
// authentication, and the options of the "MSOLEDBSQL19" providers.
struct TDatosCadenaConexion {
    QString Proveedor;
    bool AutenticacionWindows = false;
    QString Usuario;
    QString Clave;
    QString BaseDatos;
    QString Servidor;
    QString Aplicacion;
};
QString CadenaConexionADO(const TDatosCadenaConexion& Datos);
