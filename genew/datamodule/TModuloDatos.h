#pragma once
// The general data module (global instance ModuloDatos): the services every
// part of the program uses for SQL statements and queries, records, users,
// parameters and texts. The SQL statement services are static: the service
// form runs them while it opens the connections, before any instance of the
// module exists. Each area lives in its own source file
// (TModuloDatos_<area>.cpp); keep heavy includes out of this header.
#include "platform/core/StringList.h"
#include "platform/data/DB.h"

#include <QObject>
#include <QString>
#include <functional>

class TADOConnection;
class TADOQuery;
class TQZLQuery;
class TQZLTable;

class TModuloDatos : public QObject {
    Q_OBJECT
public:
    explicit TModuloDatos(QObject* parent = nullptr);
    ~TModuloDatos() override;

    // ------------------------------------------------------- SQL statements
    // Runs one statement on a named connection ("Database" or empty,
    // "DatabaseGeneral", "DatabaseAlt", "master", "?" + a database name, or a
    // database name) and returns its rows as text: one line per row, columns
    // joined by "|" (or "DelimitadorStd="), empty for no rows and for a
    // statement that succeeded without rows, a text beginning "Error." on
    // failure. Options (a comma list tested by containment): "Silenciosa",
    // "FieldNamesON", "FormatoINI", "DelimitadorStd=", "DelimitadorCRLFMemo=",
    // "PuntoDecimal", "rowguidOFF", "NoEliminarUltimoCRLF", "Query",
    // "ForzarNULL", "XML", "No Crear Tabla".
    static QString EjecutarSentenciaSQL(const QString& SentenciaSQL, const QString& NombreDatabase = QString(),
                                        const QString& Opciones = QString());
    // The same answered from a cache list (when the buffer is on).
    static QString EjecutarSentenciaSQLBuffer(const QString& SentenciaSQL, TStringList& Buffer,
                                              const QString& NombreDatabase = QString(),
                                              const QString& Opciones = QString());
    static QString EjecutarSentenciaADOSQL(const QString& SentenciaSQL, const QString& NombreDatabase = QString(),
                                           const QString& Opciones = QString());
    // The reduced variant on plain ADO connections: the given one, or the
    // framework's twins ("Database", "DatabaseAlt"), or a connection string
    // for another database ("ServerName=" names its server). Rows by "|",
    // memo line breaks by "DelimitadorCRLFMemo"; no missing-table creation.
    static QString EjecutarSentenciaADOSQL(TADOConnection* ADOConnectionLocal, const QString& SentenciaSQL,
                                           const QString& NombreDatabase, const QString& Opciones);
    // Creates the tables a statement names that do not exist yet.
    static bool CreacionTablasSentenciaSQL(const QString& SentenciaSQL, const QString& NombreDataBase);

    // ------------------------------------------- queries, parameters, inserts
    // Opens or runs a query component ("Open", "ExecSQL", or chosen from the
    // statement), creating the tables it misses; "Silencio" shows nothing,
    // "Temporal" moves the rows into the owner's temporary table.
    static bool EjecutarQuery(TQZLQuery* Query, const QString& Modo);
    // The same on a plain ADO query; "TimeOut=" seconds.
    static bool EjecutarQuery(TADOQuery* Query, const QString& Modo);
    static void CrearParametro(TADOQuery* Query, const QString& Nombre, int Direccion, TFieldType Tipo, int Tamano);
    // Inserts one row from a ListaParametros text: the table on the first
    // line, then column=value lines. Options: "NoSustituirComillaSimple",
    // "NoSustituirComillaDoble", "SustituirCRLF", "SustituirSubCRLF",
    // "ADOConnection", and those of EjecutarSentenciaSQL.
    static bool InsertSQL(const QString& ListaParametros, const QString& NombreDatabase = QString(),
                          const QString& Opciones = QString());
    static bool InsertADOSQL(const QString& ListaParametros, const QString& NombreDatabase = QString(),
                             const QString& Opciones = QString());
    // The INSERT statement InsertSQL runs.
    static QString SentenciaInsertSQL(const QString& ListaParametros, const QString& Opciones);
    // The typed parameters (":$name", ":#name", ":&name", ":*name") of a
    // stored statement, one a line; "ConValoresPorDefecto" keeps defaults.
    static QString GetParametrosSentenciaSQL(const QString& SentenciaSQL, const QString& Opciones = QString());
    // Prepares a stored statement's query: defaults removed, parameters typed
    // by their character and valued from the "|"-separated Valores.
    static void AsignaParametrosQuery(TQZLQuery* Query, const QString& Valores);
    // Queues a command in QMANAGER for other programs; the new Id, or "Error".
    static QString InsertarComando(const QString& Comando, const QString& Funcion, const QString& Parametros,
                                   const QString& Origen, const QString& Fecha, const QString& Hora,
                                   const QString& IdInstanciaQM);
    // The stored queries ("ConsultasSQL") or custom reports a user may run
    // from the given programs, one a line.
    static QString GetFormatosPersonalizados(const QString& CodUsuario, const QString& Aplicacion, const QString& Tipo);

    // ----------------------------------------------- table and index names
    static QString NombreTablaReal(const QString& NombreTabla);
    static QString NombreTablaOriginal(const QString& NombreTabla);
    // The main table of a statement, upper case.
    static QString GetMainSQLTable(const QString& SentenciaSQL);
    // The fields of an index (empty or "<Primary>": the primary key) in key
    // order, joined by ";".
    static QString NombreCamposIndice(const QString& NombreTabla, const QString& NombreIndice);
    static QString NombreCamposIndice(TQZLTable* Tabla, const QString& NombreIndice);
    static int NumeroCamposIndice(const QString& NombreTabla, const QString& NombreIndice);
    static int NumeroCamposIndice(TQZLTable* Tabla, const QString& NombreIndice);
    // The full name of an index of a table ("<Primary>" or empty: the
    // primary key); the suffix itself for an open table without index fields.
    static QString IndexNameReal(TQZLTable* Tabla, const QString& Sufijo);
    // Sets the table's index; false (the index unchanged) when it cannot.
    static bool CambiarIndiceTabla(TQZLTable* Tabla, const QString& Indice);
    // The fields of a table (or those every listed table has) joined by ";";
    // options "CfgExtendida" (name,type,length), "SinMemos".
    static QString NombreCamposTabla(const QString& NombreTabla, const QString& Opciones = QString());
    static QString ListaCamposTabla(const QString& NombreTabla, const QString& Condiciones = QString());
    static QString GetClausulaSELECTTabla(const QString& NombreTabla, const QString& Opciones = QString());
    static QString GetCommonFields(const QString& NombreTabla1, const QString& NombreTabla2, const QString& CamposAExcluir);
    // "Table", "Trigger", "Function", "Stored Procedure", "View" or "Other".
    static QString TipoObjetoSQLServer(const QString& NombreObjeto, const QString& NombreDatabase);
    // A WHERE clause from a from/to value per field, chosen in the from/to
    // dialog unless "SinInterfaz"; "Cancelar" when the dialog is cancelled.
    static QString GetClausulaWHERETabla(const QString& NombreTabla, QString& ValoresDesdeHasta,
                                         const QString& InstruccionesCampos, const QString& Opciones);

    // Points every query and keyed table a window or module owns at another
    // company's database (through the alternative connection) and reopens
    // the tables; false, with the table named, at the first that cannot open.
    static bool CambiarBaseDatosForm(QObject* Componente, int CodEmpresa);

    // ----------------------------------------------------- temporary tables
    // The short name of the owner's temporary table (instance NInstancia),
    // registered once in NOMBTTEM per computer, session and user.
    static QString NombreTablaTemporal(const QObject* Sender, int NInstancia);
    static QString NombreTablaTemporalLargo(const QObject* Sender, int NInstancia);
    // Empties this session's rows of a temporary table (and, for a keyed
    // table, limits it to them).
    static void InicializarDatosTemporales(const QString& NombreTabla);
    static void InicializarDatosTemporales(TQZLTable* Tabla);

    // ----------------------------------------------------------- INI files
    // Writes a value into a section of an INI file (the suite INI file when
    // no name is given); a new section is separated by a blank line.
    static void GrabarValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreSeccion,
                                      const QString& NombreCampo, const QString& Valor);

    // ------------------------------------------------------ statement cache
    bool BufferActivado = false;
    TStringList BufferGeneral;
    TStringList BufferDatabaseTXT;

    // The operator linked to the current user (0 when none).
    int CodigoOperario = 0;

private:
    static bool CopiarEnTablaTemporal(TQZLQuery* Query);
};

// The from/to dialog of GetClausulaWHERETabla (the dialogs set it): the
// parameter lines and the initial "from|to" lines in, the answer lines out
// ("Cancelar" first when cancelled). Unset: every choice is cancelled.
extern std::function<QString(const QString& Parametros, const QString& Valores)> SeleccionDesdeHastaHook;

extern TModuloDatos* ModuloDatos;
