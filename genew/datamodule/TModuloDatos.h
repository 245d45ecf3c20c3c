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

class QWidget;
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

    // ------------------------------------------- users, login, rights, sessions
    // The users of the installation live in USUARIO (general database). The
    // settings of a user are read from the row of the user's profile
    // (CodigoUsuarioPerfil, when not empty), except "IndicesBusqueda",
    // "ContadorAccesos", "DatosBusqueda" and "DatosBusquedaG", which are the
    // user's own. Passwords are stored as salted PBKDF2 hashes
    // (platform/core/PasswordHash.h); a value still kept as typed is accepted
    // once and replaced by its hash.
    //
    // The login: asks for the user code (or takes the command line's, or the
    // login name of the operating-system user with Windows authentication) and
    // the password; three wrong passwords in a row revoke the access. On
    // success the current user of the service form is CodUsuario.
    bool AccesoAutorizado(QString& CodUsuario);
    bool AccesoEmpresaAutorizado(const QString& CodUsuario, int CodigoEmpresa);
    // True for the access types "Total" and "Solo Lectura".
    bool AccesoProgramaAutorizado(const QString& CodUsuario, const QString& TituloPrograma,
                                  const QString& Opciones = QString());
    // "Total", "Solo Lectura" or "Ninguno" (told to the user unless Opciones
    // holds "Silenciosa"). A title the family program map lists as a group is
    // closed only when every title of the group is.
    QString TipoAccesoPrograma(const QString& CodUsuario, const QString& TituloPrograma,
                               const QString& Opciones = QString());
    bool EsProgramaDeActivacionInicial(const QString& CodUsuario, const QString& TituloPrograma);
    // Without "Silencio" in Opciones a refusal is told to the user.
    bool EsUsuarioAdministrador(const QString& CodUsuario, const QString& Opciones = QString());
    bool EsUsuarioConfigurador(const QString& CodUsuario, const QString& Opciones = QString());
    // On the current user's hidden-field list; "ClaveAcceso" is always hidden.
    bool EsCampoNoVisibleUsuarioActual(const QString& NombreCampo);
    bool EsProcesoAutorizado(const QString& CodUsuario, const QString& IdProceso);
    bool EsTablaAccesible(const QString& CodUsuario, const QString& NombreTabla);
    bool EsConsultaSQLAutorizada(const QString& Descripcion, const QString& CodUsuario);
    // The current user's preferred search index of a table; -1 for none.
    int IndiceBusquedaUsuario(const QString& NombreTabla);
    QString GetCodigoUsuarioPerfil(const QString& CodUsuario);
    // A setting of the configuration memo, or of a memo column ("Empresas",
    // "ProgramasNoAccesibles", "ProgramasSoloLectura", "ProgramasActivos",
    // "Favoritos"); the default when the row, column or entry is missing.
    QString LeerConfiguracionUsuario(const QString& CodUsuario, const QString& NombreVariable,
                                     const QString& ValorPorDefecto = QString());
    // An empty value removes a memo entry.
    void GrabarConfiguracionUsuario(const QString& CodUsuario, const QString& NombreVariable, const QString& Valor);
    // Stores a new password of a user (hashed); false when the user does not
    // exist or the row cannot be written.
    bool EstablecerClaveAcceso(const QString& CodUsuario, const QString& Clave);
    // A line of the per-user program log (INI key MonitorizarActividadUsuario):
    // the file "<login name>.log" of the working folder, at most 101 lines; an
    // action with "Start" begins a new log.
    void RegistrarAccesoAPrograma(QWidget* Form, const QString& Accion);
    void LimpiarHistorialRegistroAccesos();
    // The login names connected to the server, one a line.
    QString GetNombreUsuariosRed();
    // The client processes of a program connected to the installation's
    // company databases.
    int GetNumeroInstanciasAplicacion(const QString& Aplicacion);
    // The SQL error log: nothing is written while ArchivoLogSQL is empty.
    void RegistrarLog(const QString& Datos);
    QString ArchivoLogSQL;

    // -------------------------------------------------- opening program windows
    // Every program window is a child window of the main window's MDI area,
    // opened here by its class (a factory) and form name after the caller's
    // right check. An open window of that name (its name up to the first "_")
    // is brought to the front ("Show", or "Restore" when minimised or
    // maximised); otherwise, or with "Create", a new instance is made (named
    // NombreForm_1, _2 ... while another of the name is open; with "Create" the
    // old one is closed). "Tag1"/"Tag2" reuse only windows whose "Tag"
    // property is 1/2 and tag the window opened; "Tag" alone never reuses.
    // The action goes to the per-user program log.
    static void LlamarPrograma(const std::function<QWidget*()>& Clase, QWidget*& Form, const QString& NombreForm,
                               const QString& Opciones = QString());
    template <class T>
    static void LlamarPrograma(T*& Form, const QString& NombreForm, const QString& Opciones = QString())
    {
        QWidget* w = Form;
        LlamarPrograma([] { return static_cast<QWidget*>(new T); }, w, NombreForm, Opciones);
        Form = dynamic_cast<T*>(w);
    }
    // Closes an open child window, then waits "Delay=" milliseconds (500)
    // while window messages are processed. Always empty.
    static QString CerrarForm(QWidget* F, const QString& Opciones = QString());
    // True when a child window of exactly that name is open.
    static bool FormActivado(const QString& NombreForm);
    // The program title of a clicked menu item (QAction): its caption behind
    // those of its parent items, below the top level; items with the "Tag"
    // property 102 are skipped and 101 ("first > second") adds "(first)".
    static QString ExtraerCaptiondeArbol(QObject* Sender);

    // ----------------------------------------- translated texts, search table
    // Texts shown to the user are Spanish keys translated through TXIDIOMA
    // (general database) into a language code (empty: the current one); a
    // cache answers repeated keys. "$name" in a translation is replaced by
    // the (translated) value of the name in the name=value lines of Valores.
    static QString GetMsgIdioma(const QString& ClaveTexto, const QString& Valores = QString(),
                                const QString& Idioma = QString());
    // Opciones: "BuscarEnBD" reads the table instead of the cache.
    static QString GetMsgIdiomaRecursivo(const QString& ClaveTexto, const QString& Valores, const QString& Idioma,
                                         const QString& Opciones = QString());
    // Each ";"-separated item translated.
    static QString GetCamposIdioma(const QString& Campos, const QString& Idioma = QString());
    // The table a search control searches ("BUSQUEDA.TXT" of the working folder).
    static QString GetTablaBusqueda(const QString& NombreControl);
    static QString SetTablaBusqueda(const QString& NombreControl, const QString& NombreTabla);

    // ------------------------------------------------------ statement cache
    bool BufferActivado = false;
    TStringList BufferGeneral;
    TStringList BufferDatabaseTXT;

    // The operator linked to the current user (0 when none).
    int CodigoOperario = 0;

private:
    static bool CopiarEnTablaTemporal(TQZLQuery* Query);
    // users: the framework's hooks served by this module while it exists
    void InstalarServiciosFramework(bool Instalar);
    TStringList m_listaLogSQL;
};

// The from/to dialog of GetClausulaWHERETabla (the dialogs set it): the
// parameter lines and the initial "from|to" lines in, the answer lines out
// ("Cancelar" first when cancelled). Unset: every choice is cancelled.
extern std::function<QString(const QString& Parametros, const QString& Valores)> SeleccionDesdeHastaHook;

extern TModuloDatos* ModuloDatos;
