#pragma once
// The general data module (global instance ModuloDatos): the services every
// part of the program uses for SQL statements and queries, records, users,
// parameters and texts. The SQL statement services are static: the service
// form runs them while it opens the connections, before any instance of the
// module exists. Each area lives in its own source file
// (TModuloDatos_<area>.cpp); keep heavy includes out of this header.
#include "genew/framework/Proveedores.h"
#include "genew/framework/Correo.h"
#include "platform/core/StringList.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DB.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QImage;
class QSslCertificate;
class QWidget;
class TADOConnection;
class TADOQuery;
class TDataSet;
class TField;
class TQZLDataSource;
class TQZLQuery;
class TQZLTable;
class TQZLDBGrid;
class TDBGrid;
class TMediaPlayer;
class TModuloDatos;

// The framework's services served by the module while it exists: installed
// from the start of the module's construction to its destruction. Modules
// may overlap (a new one built before the old one is freed): the last one
// built is in force, and one that goes never leaves itself installed.
class TServiciosModuloDatos : public ServiciosModuloDatos {
public:
    explicit TServiciosModuloDatos(TModuloDatos& Modulo);
    ~TServiciosModuloDatos() override;
    TServiciosModuloDatos(const TServiciosModuloDatos&) = delete;
    TServiciosModuloDatos& operator=(const TServiciosModuloDatos&) = delete;
    QString GetMsgIdioma(const QString& ClaveTexto, const QString& Valores) override;
    bool EsCampoNoVisibleUsuarioActual(const QString& Campo) override;
    // The base currency's, once a company gave the module one (MonedaBaseLeida).
    int DecimalesMonedaBase() override;
    bool MonedaBaseLeida = false;

private:
    TModuloDatos& m_modulo;
};

class TModuloDatos : public QObject {
    Q_OBJECT
public:
    // Creates the module's components and runs its creation (the tables of
    // the general and, once a company is chosen, of the company database);
    // ModuloDatos points at it from the start, as the application's form
    // creation sets the global before the creation event runs.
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
    // The value of the first line "NombreCampo=" anywhere in the file (an
    // unreadable file counts as empty); the default when it is empty.
    static QString LeerValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreCampo,
                                       const QString& ValorPorDefecto);
    // The value of a key of a section; the default when missing or empty.
    static QString LeerValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreSeccion,
                                       const QString& NombreCampo, const QString& ValorPorDefecto);
    // A line break before every "[", three line breaks in a row made two,
    // one leading line break removed.
    static QString NormalizarArchivoINI(const QString& Datos);

    // ======================================================================
    // Creation, general parameters (PARAGENE), company and base currency
    // ======================================================================
    // The creation and destruction events of the module.
    void ModuloDatosCreate();
    void ModuloDatosDestroy();
    // Refreshes the base-currency cache after the parameters are saved.
    void ParamGeneralesAfterPost(TDataSet* DataSet);
    // The computed fields of PARAGENE (tax authority and its switches).
    void ParamGeneralesCalcFields(TDataSet* DataSet);
    // Lets the user choose companies (the record tools' company selection)
    // and fills the framework's list of companies to consolidate.
    void CrearListaEmpresasAConsolidar();
    // "CIF=" + tax id + CR LF + "RazonSocial=" + name of the company that
    // books the invoice.
    QString GetDatosEmpresaContable(int NumeroFactura);

    // Components of the module. Company tables stay closed until a company
    // is chosen; PARAGENE is one row (key IdRegistro) read from its current
    // record, which nothing positions elsewhere.
    TQZLTable* ParamGenerales = nullptr;
    TQZLTable* Usuario = nullptr;
    TQZLTable* Empresa = nullptr;
    TQZLDataSource* DSEmpresa = nullptr;
    TQZLTable* IncAplicacion = nullptr;
    TQZLTable* Responsabilidad = nullptr;
    TQZLTable* GATablas = nullptr;
    TQZLTable* GAnalisis = nullptr;
    TQZLTable* RegistroAccesos = nullptr;
    TQZLTable* Moneda = nullptr;
    // The data a report hands to its preview's Excel export: a header table
    // and its lines, closed unless the report opened them.
    TQZLTable* QR_Export_Table = nullptr;
    TQZLTable* QR_Export_LTable = nullptr;
    TQZLDataSource* DSMoneda = nullptr;
    TADOQuery* LockTable = nullptr;  // the row of LOCKTAB held in edit while a lock is held
    TQZLQuery* Query1 = nullptr;

    TStringList ListaRejillasCambiadas;  // grids whose layout changed
    bool HayQueEsperarALaListaRejillasCambiadas = false;
    TStringList ListaErrores;            // errors collected by an import
    double PorcentajeIVA[6] = {};        // 0, then PARAGENE.Iva1..Iva5
    double PorcentajeRgo[6] = {};        // 0, then PARAGENE.Recargo1..Recargo5
    bool EsEliminacionMultiple = false;  // a multiple deletion is running

    // ======================================================================
    // Document series, server time and table locks
    // ======================================================================
    // The series code of a document number for a document function (the
    // company database's dbo.fnKessar_GetSerie); 0 when none.
    int GetSerie(int NumeroDocumento, const QString& FuncionSerie);
    QString GetFuncionSerie(int CodigoSerie);
    // Series 12 of 6 digits: 120000 to 129999; code 0: 0 to 999999999.
    void GetRangoSerie(int CodigoSerie, int& MinValue, int& MaxValue);
    // The codes of the other series whose number ranges overlap this one,
    // joined by ",".
    QString GetSerieSolapada(const QString& CodigoSerie);
    QString GetSerieSolapada(const QString& CodigoSerie, int NumeroDigitos);
    // The server's date ("Date", dd/mm/yyyy), time ("Time", hh:mm:ss) or both.
    QString GetServerDateTime(const QString& Opciones = QString());
    // Takes the lock of a function name, held on its row of LOCKTAB until
    // LockTableOFF: a lock held by another program or workstation on the
    // same company database raises the database's lock error (and the lock
    // table stays open, so LockTableOFF must still be called). Not
    // re-entrant: while a lock is held, nothing happens.
    void LockTableON(const QString& Funcion);
    void LockTableOFF();

    // ======================================================================
    // Currencies, certificates and small lookups
    // ======================================================================
    int DecimalesMoneda(int CodigoMoneda);
    double CambioMoneda(int CodigoMoneda);
    QString AbreviaturaMoneda(int CodigoMoneda);
    QString DescripcionMoneda(int CodigoMoneda);
    // The decimals of the price template (number template 2); 2 when fewer.
    int DecimalesPrecio();
    // Valor at an exchange rate (divided when PARAGENE.TipoCambioInvertido
    // is "SI"), rounded to the base currency's decimals unless "SinRedondeo"
    // or "DecimalesMoneda=n".
    double ValorAlCambio(double Valor, double Cambio, const QString& Opciones = QString());
    // An amount text formatted with the amount template, its "D"/"H" kept.
    QString ConversionAMonedaAlternativa(const QString& Valor, const QString& Modo = QString());
    // Certificate thumbprints: the user's INI key, else the general parameter.
    QString GetHuellaDigitalCertificadoFirmaElectronica();
    QString GetHuellaDigitalCertificadoOrganismoTributario();
    QString GetHuellaDigitalCertificadoTransporte();
    QString GetTipoUbicacionCertificadoFirmaElectronica();
    // The index in the list of the certificate of the user's store with that
    // SHA-1 thumbprint (matched by serial number, also in the other byte
    // order); -1 for none. A store that cannot be read, or that lacks the
    // thumbprint, raises "Error al obtener el certificado digital. " + why.
    int GetIndiceCertificadoDigital(const QList<QSslCertificate>& ACertificateList, const QString& HuellaDigital);
    // The user's certificate store: an NSS database, "sql:" + its folder
    // (default "sql:~/.pki/nssdb", shared with the desktop's browsers and
    // mail programs); a test or installation may set another. FirmarPDF
    // signs with the certificates of the same store.
    static QString CarpetaCertificadosUsuario();
    static void SetCarpetaCertificadosUsuario(const QString& Carpeta);
    QString GetCodigoPaisISO(const QString& Codigo);
    int CodigoOperarioCalendarios(int CodigoOperario);

    // ======================================================================
    // Record key texts and positions
    // ======================================================================
    // The key text of a record (Posicion): the values of the primary-key
    // fields in index order, each written as text and followed by ";" (hour
    // fields as the time of day). (1502, 3) gives "1502;3;".
    QString PosicionActual(TDataSet* Tabla);
    // The key text of the last stored record under the leading key values
    // of the current (or inserted) record; empty on failure.
    QString PosicionUltima(TQZLTable* Tabla);
    int IndiceCampo(TDataSet* Tabla, const QString& Campo);
    void SituarCursorEnUltimoRegistro(TQZLTable* Tabla);
    // Index, first and last key text shown, and the current record's key
    // values; IrAPosicion restores them (true when the record is found).
    QVariant MarcarPosicion(TQZLTable* Tabla);
    bool IrAPosicion(TQZLTable* Tabla, const QVariant& Marca);
    // The current record's key values (Null without key fields); GotoPosicion
    // finds them again.
    QVariant GetPosicion(TQZLTable* Tabla);
    bool GotoPosicion(TQZLTable* Tabla, const QVariant& Posicion);
    // Re-reads a browsing dataset keeping its record ("Apertura/Cierre":
    // requery or reopen).
    void RefrescarTabla(TDataSet* Tabla, const QString& Modo = QString());
    // Moves a one-record query to "Primero", "Ultimo", "Siguiente",
    // "Anterior", "Actual" (or "Anterior=v", "Actual=v"); empty when found,
    // else "Primer_Registro", "Ultimo_Registro" or "Registro_No_Encontrado".
    QString NavegarDataSet(TQZLQuery* Query, const QString& Accion, const QString& Opciones = QString());
    // Reopens a query on "TABLE|Campo=valor|..."; true when it has a record.
    bool BuscarEnQuery(TQZLQuery* Query, const QString& Parametros, const QString& Opciones = QString());

    // ======================================================================
    // Record lookups by key text
    // ======================================================================
    // Tables by name are made physical ("dbo.") and reached on the general
    // database for its tables, else on the company database. Reading results
    // are an array (from 0) of texts, one per field read, or Null when no
    // record matched.
    bool ExisteRegistro(TDataSet* Tabla, const QString& Posicion);
    // "ClaveParcial": empty key items add no condition.
    bool ExisteRegistroSinTabla(const QString& NombreTabla, const QString& Posicion,
                                const QString& Opciones = QString());
    bool ExisteRegistroSinTablaIndiceAlt(const QString& NombreTabla, const QString& Posicion, const QString& Indice);
    bool LocalizarRegistro(TQZLTable* Tabla, const QString& Posicion, const QString& Campos);
    bool LocalizarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion, const QString& Campos);
    // A last key item "Ant:v" asks for the record just before v.
    QVariant MirarRegistro(TQZLTable* Tabla, const QString& Posicion, const QString& Campos = QString());
    // Items with two "/" are read as dates; empty items match empty or NULL.
    QVariant MirarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion,
                                   const QString& Campos = QString());
    // Memo line breaks come back as "·".
    QVariant ConsultarRegistro(TQZLTable* Tabla, const QString& CamposPosicion, const QString& ValoresPosicion,
                               const QString& Campos);
    QVariant ConsultarRegistroSinTabla(const QString& NombreTabla, const QString& CamposPosicion,
                                       const QString& ValoresPosicion, const QString& Campos);
    // True when changed, or when there is nothing to change; false when the
    // record does not exist or the change failed.
    bool EditarRegistro(TQZLTable* Tabla, const QString& Posicion, const QString& Campos, const QString& Valores);
    bool EditarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion, const QString& Campos,
                                const QString& Valores);
    // True when deleted or not found; false when the deletion failed.
    bool EliminarRegistro(TQZLTable* Tabla, const QString& Posicion);
    bool EliminarRegistroSinTabla(const QString& NombreTabla, const QString& Posicion);
    double SumaColumnaTabla(TQZLTable* Tabla, const QString& Campos, const QString& Valores, const QString& Columna);
    double SumaColumnaTablaSinTabla(const QString& NombreTabla, const QString& Campos, const QString& Valores,
                                    const QString& Columna);

    // ======================================================================
    // Counters, existence checks and safe posting
    // ======================================================================
    // The next line number under the parent values of the table's current
    // (or inserted) record; -1 bounds mean none.
    int ContadorLinea(TQZLTable* Tabla, int Incremento = 1, int ValorMin = -1, int ValorMax = -1);
    // The next number of the table's first key field.
    int ContadorLinea(const QString& NombreTabla, int Incremento = 1);
    // Opens a gap at the line of the bookmark by moving it and every later
    // line of its parent one number up, in one transaction.
    bool InsertaLineaTablaOK(TQZLTable* Tabla, TBookmark Posicion);
    // Runs an insert with NombreVariable replaced by ValorInicial, then the
    // next numbers while the number is taken ("MaxIteraciones=n", 100, or
    // "Ilimitadas"); the number used, or the last error text.
    QString DoInsertarRegistro(const QString& SentenciaSQL, const QString& NombreVariable, int ValorInicial,
                               const QString& Opciones = QString());
    // Posts a record being inserted; a number of Campo already taken moves to
    // the next free one and the user is told. Any other failure is reported
    // and the record stays unposted (in insert state).
    void GrabarRegistroSeguro(TDataSet* Tabla, const QString& Campo);
    // Opens a keyed table on its primary index without filter or range.
    bool AbrirEIniciarTablaOK(TQZLTable* Tabla);
    bool EsTablaVacia(TDataSet* Tabla);
    // True when the company database has the table (a failing look-up is "no").
    bool ExisteTabla(const QString& NombreTabla);
    bool TieneFiltros(TQZLTable* Tabla);
    // Filter lines "field;operator;value" on calculated fields; Datos holds
    // the calculated values of the record, in field order.
    bool FiltrarCamposCalculadosOK(TDataSet* DataSet, QVariantList& Datos, const TStringList& ListaFiltros);
    // A grid column's pick list or a combo box's items allow the value.
    bool ValidacionPickList(QObject* Sender, TField* Campo);

    // ======================================================================
    // The record clipboard
    // ======================================================================
    // The values of the current record, in field order, each followed by
    // "|" (a "|" inside a value becomes a blank; hour fields as the time).
    QString CopiarRegistroAlBuffer(TDataSet* DataSet);
    // Puts the clipboard's items into the record's fields by position
    // ("SinIndices": not into indexed fields); the record is not posted.
    void PegarRegistroDelBuffer(TDataSet* DataSet, const QString& Opciones = QString());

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
    // Is Clave the user's stored password (an empty one when none is stored)?
    bool ClaveAccesoCorrecta(const QString& CodUsuario, const QString& Clave);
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

    // ---------------------------------------------------------- grid layouts
    // A grid's column layout, stored per window, grid and user as a FILTRO
    // row (NombreTabla: form name "." grid name; Descripcion: the current
    // user's code; Filtro: a "Font=" line and a "Campos=" line of
    // field,width,caption| items). Applying lets the user move the grid's
    // columns and hooks the moves, so that a moved grid is offered for
    // storing when its window closes. Any data grid: the components' grid
    // and the maintenance windows' grid alike.
    void AplicarConfiguracionGrid(const QString& NombreForm, TDBGrid* ElGrid);
    void GuardarConfiguracionGrid(const QString& NombreForm, TDBGrid* ElGrid);
    void EliminarConfiguracionGrid(const QString& NombreForm, TDBGrid* ElGrid);
    // The grids' column-moved handler.
    void GuardarRejillaCambiada(QObject* Sender, int FromIndex, int ToIndex);
    // A snapshot of a grid's columns (kept by the caller, never stored):
    // field, width, caption, display format and visibility of every column.
    static QString GetConfiguracionGrid(TDBGrid* ElGrid);
    static void SetConfiguracionGrid(TDBGrid* ElGrid, const QString& ConfiguracionGrid);
    // Fits the columns from "ColumnaInicial:" k on (0) to the grid's width
    // by their fields' display widths.
    static void RedimensionarDBGrid(TDBGrid* DBGrid, const QString& Opciones = QString());
    // Lines of caption key, field name and width.
    static void AgregarColumnasDBGrid(const QString& ParametrosColumnas, TDBGrid* DBGrid);
    static int GeTQZLDBGridColumnsSize(TDBGrid* DBGrid);

    // ------------------------------------------------ field and control helpers
    // A field set to its initial value (0, empty text, cleared blob).
    static void InicializaValorCampo(TField* Campo);
    // A date-time field whose name contains "Hora" (a time of day).
    static bool EsCampoHora(const TField* Campo);
    // The set-text and get-text handlers of hour, date and integer fields.
    static void SetTextHora(TField* Sender, const QString& Text);
    static void GetTextFecha(const TField* Sender, QString& Text, bool DisplayText);
    static void GetTextHora(const TField* Sender, QString& Text, bool DisplayText);
    static void GetTextInteger(const TField* Sender, QString& Text, bool DisplayText);
    // The distinct values of the first of Campos (";" list) in a table, then
    // the fixed values not given yet; items end with CR LF or the
    // "Separador" of Opciones.
    QString ListaParaComboBox(const QString& NombreTabla, const QString& Campos, const QString& ValoresFijos,
                              const QString& FiltroWhere, const QString& Opciones);
    // The section of a notice text that a line equal to Tipo opens.
    static QString ExtraerAviso(const QString& Tipo, const QString& TextoAviso);
    void MostrarAviso(const QString& Tipo, const QString& TextoAviso);
    // A control's field (or text, or picture) set to its initial value.
    static void InicializaCampoControl(QWidget* Ctrl);
    static void InicializaDBLookUpComboBox(class TDBLookupComboBox* Combo);
    static void VaciarStringGrid(class QTableWidget* StringGrid);
    // Outline trees: the deepest level (top items 1; 0 when empty), and the
    // removal of every item that had no children.
    static int MaxNivelOutline(class QTreeWidget* Outline);
    static void EliminaHojasOutline(class QTreeWidget* Outline);
    // A calendar ruler of the days from one date to another across Rect:
    // "Dias", "Semanas", "Meses", "Hoy" (with "Cabecera ..." and "Linea ..."
    // leaving out the marks or the captions).
    static void DibujaDatosDiasCanvas(class QPainter* Canvas, const QRect& Rect, TDateTime FechaInicioHorizonte,
                                      TDateTime FechaFinalHorizonte, const QString& Opciones);
    // Pixels per inch of the main window.
    static int GetResolucionH();
    static int GetResolucionV();
    // "Desactivado": read-only, button-face colour, out of the tab order;
    // "Activado": the other way.
    static void CambiarEstadoDBEdit(QWidget* Sender, const QString& NuevoEstado);
    // The progress window with its texts translated.
    void MensajeProgreso(const QString& Funcion, const QString& Titulo, const QString& Mensaje,
                         const QString& Valor = QString());

    // ------------------------------------------------------ record entry
    // Creates ("Insertar", the default) or edits ("Editar", found by the key
    // text Clave) one record of a table by name in the field viewer: the key
    // rows fixed, then the requested fields (";" list, "TABLE>field" for a
    // value that must be a key of TABLE) with their default values. True
    // when the record was stored.
    bool MantenerRegistroSinTabla(const QString& NombreTabla, const QString& Clave, const QString& CamposASolicitar,
                                  const QString& ValoresPorDefecto, const QString& Modo = QString(),
                                  const QString& NombreBaseDatos = QString());
    // The lines of an Instrucciones memo edited in the name=value editor.
    QString MantenerRegistroInstrucciones(const QString& LineasInstrucciones, const QString& ValoresPorDefecto);

    // ------------------------------------------------------ instruction memos
    // A name=value line of the Instrucciones memo of a master record
    // (PERSONAL by CodigoOperario, other tables by Codigo).
    QString GetValorInstruccionTabla(const QString& NombreTabla, const QString& ClaveTabla, const QString& NombreCampo);
    // Sets (or, with an empty value, removes) the line; a memo that could
    // not be read is left as it is.
    void SetValorInstruccionTabla(const QString& NombreTabla, const QString& ClaveTabla, const QString& NombreCampo,
                                  const QString& Valor);

    // ------------------------------------------------ record documents
    // Objects attached to any record in BLOBTAB (company database), keyed by
    // the bare table name, the record's key text and the object's name
    // ("Foto", "DocumentoWord", ...). Values go into the statements quoted.
    // Stores a picture file as the record's "Foto" (kind "Imagen") and loads
    // it into Foto; an empty path only deletes the stored one.
    void SetFotoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, QImage* Foto, const QString& Path);
    // The stored picture loaded into Imagen (cleared when there is none).
    void GetFotoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, const QString& IdObjeto,
                          QImage& Imagen);
    // Stores a file as an object of the record, replacing one of that name.
    // A file that cannot be read raises EInOutError and nothing is written.
    bool SetArchivoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, const QString& IdObjeto,
                             const QString& TipoObjeto, const QString& PathArchivo, const QString& Nombre,
                             const QString& Descripcion);
    // Writes the object to PathArchivoPorDefecto (or a new file of the
    // temporary folder, with TipoObjeto in lower case as its extension) and
    // returns its path; empty when there is no such object. A table name
    // "DB.dbo.TABLE" reads the BLOBTAB of that database.
    QString GetArchivoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, const QString& IdObjeto,
                                const QString& PathArchivoPorDefecto = QString());
    QString GetTipoObjetoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, const QString& IdObjeto);
    // Deletes one object of a record; true when it was there.
    bool EliminarArchivoEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, const QString& IdObjeto);
    // True when the record has electronic documents (DOCUTRON) or attached objects.
    bool TieneDocumentacionElectronica(const QString& Tabla, const QString& Clave);
    void DocumentacionElectronica(const QString& Tabla, const QString& Clave);
    // The ";"-listed fields of the record's responsibility entry (RESPDOC)
    // as an array from 0 ("Nombre...Por": the operator's name); Null when
    // there is none.
    QVariant MirarRegistroResponsabilidad(const QString& NombreTabla, const QString& ClaveTabla,
                                          const QString& Campos);

    // ------------------------------------ stored texts, incidents, dashboard
    // The text stored under a code in TEXTO (the user picks one when there is
    // none); a template ("Plantilla") is filled in a record dialog and comes
    // back as "name: value" lines.
    QString GetTextoFromTEXTO(const QString& Codigo);
    // Records an incident in INCAPLIC (general database) unless the capture
    // level is "Ninguno".
    void GeneracionIncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones, QObject* Sender);
    // Starts the dashboard program with its hand-off file and waits for it.
    void MostrarDashboardQB(const QString& Parametros, const QString& Configuracion);
    // The hand-off file: user, scrambled access key, company and the
    // configuration lines, readable only by the user. The caller removes it.
    QString EscribirArchivoDashboardQB(const QString& Configuracion);

    // ------------------------------------------------------ mail texts
    // The ten mail settings of a user (eight with "Masivo"), name=value lines
    // joined by CR LF: the user's own when any is set, else the company's.
    QString GetCfgCorreoElectronico(const QString& CodUsuario, const QString& Opciones = QString());
    // The CRM page of a recipient, modal (the recipient's code scrambled).
    void AbrirURLWebCRM(const QString& Url, const QString& CodigoDestinatario);
    QString GetAsuntoEMailEnvioDocs(const QString& Variables);
    QString GetTextoEMailEnvioDocs(const QString& Variables);
    QString GetFirmaAsuntoEMailPorDefecto();
    QString GetFirmaTextoEMailPorDefecto();
    // The desktop's handler of "mailto:" links and of web pages.
    static void AbrirCorreoElectronico(const QString& Direccion);
    static void AbrirPaginaWeb(const QString& Direccion);

    // ------------------------------------------------------ audio recorder
    // The player bar of a recorder (play, pause, stop and record; only record
    // enabled) or, with "PlayOnly" in the options, of a player (play and
    // pause, enabled by the player itself).
    void SetAudioRecorder(TMediaPlayer* MediaPlayer, const QString& Opciones);
    // A fresh in-progress file (RecordTemp_<user>.wav of the temporary
    // folder) opened on the player; only stop stays enabled.
    void StartAudioRecorder(TMediaPlayer* MediaPlayer);
    // Saves the recording under NombreArchivo, deletes the in-progress file
    // and enables play, pause and record again.
    void EndAudioRecorder(TMediaPlayer* MediaPlayer, const QString& NombreArchivo);
    // The in-progress file of the current user.
    static QString ArchivoGrabacionTemporal();

private:
    static bool CopiarEnTablaTemporal(TQZLQuery* Query);
    // users: the framework's services served by this module while it exists
    TServiciosModuloDatos m_serviciosFramework{*this};
    // the mail services of the service form, served while the module exists
    std::unique_ptr<ServiciosCorreo> m_serviciosCorreo;
    static std::unique_ptr<ServiciosCorreo> CrearServiciosCorreo(TModuloDatos& Modulo);
    TStringList m_listaLogSQL;

    // creation and parameters
    void CrearComponentes();
    void LeerPlantillasNumericas();
    void ActualizarMonedaBase();
    // record services: a work table of the module on a table's database and
    // name (the caller frees it), not opened; the search of a key text
    // (FindKey) on a table with at most MaxCampos key fields
    TQZLTable* CrearTablaTrabajo(const QString& DatabaseName, const QString& TableName);
    TQZLTable* CrearTablaTrabajoSinTabla(const QString& NombreTabla);
    bool BuscarClave(TQZLTable* Tabla, const QString& Posicion, int MaxCampos);
    // the function whose lock is held
    QString FuncionBloqueada;
};

// ------------------------------------------------ unit state of the module
// The base currency as PARAGENE.CodigoMonedaBase names it in MONEDA
// (decimals 0 and rate 1 when it is missing).
struct TMonedaBase {
    int Decimales = 0;
    double Cambio = 1;
    QString Abreviatura;
    QString Descripcion;
};
const TMonedaBase& MonedaBase();
// True from the end of the module's creation to its destruction.
bool ModuloDatosCreado();
// The record clipboard of the program (the last copied record).
QString& BufferRegistro();

extern TModuloDatos* ModuloDatos;

// The last visible column widened to fill the grid (less the scroll bar with
// "AjustarScrollBar"); run for every grid whose tables were just opened.
void AjustarUltimaColumnaDBGrid(TDBGrid* DBGrid, const QString& Opciones = QString());
// Hides the first column of that field (case-sensitive).
void OcultarColumnaDBGrid(const QString& NombreCampo, TDBGrid* DBGrid);
