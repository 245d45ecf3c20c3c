#pragma once
// The general data module (global instance ModuloDatos): the services every
// part of the program uses for SQL statements and queries, records, users,
// parameters and texts. The SQL statement services are static: the service
// form runs them while it opens the connections, before any instance of the
// module exists. Each area lives in its own source file
// (TModuloDatos_<area>.cpp); keep heavy includes out of this header.
#include "platform/core/StringList.h"

#include <QObject>
#include <QString>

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
    // Creates the tables a statement names that do not exist yet.
    static bool CreacionTablasSentenciaSQL(const QString& SentenciaSQL, const QString& NombreDataBase);

    // ------------------------------------------- queries, parameters, inserts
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

    // ----------------------------------------------- table and index names
    static QString NombreTablaReal(const QString& NombreTabla);
    static QString NombreTablaOriginal(const QString& NombreTabla);
    // The main table of a statement, upper case.
    static QString GetMainSQLTable(const QString& SentenciaSQL);

    // ----------------------------------------------------------- INI files
    // Writes a value into a section of an INI file (the suite INI file when
    // no name is given); a new section is separated by a blank line.
    static void GrabarValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreSeccion,
                                      const QString& NombreCampo, const QString& Valor);

    // ------------------------------------------------------ statement cache
    bool BufferActivado = false;
    TStringList BufferGeneral;
    TStringList BufferDatabaseTXT;
};

extern TModuloDatos* ModuloDatos;
