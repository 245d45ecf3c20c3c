#pragma once
// The framework's global service form (global instance fGENEINIC): messages,
// dialogs, transactions, database services and form conventions. It is a
// hidden widget so that the framework can own components by name, as the
// other forms do. Each area of the service lives in its own source file
// (TfGENEINIC_<area>.cpp); keep heavy includes out of this header.
#include "platform/core/StringList.h"
#include "platform/core/TDateTime.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>
#include <exception>
#include <functional>

namespace db {
class DbError;
}
namespace qr {
class TQuickRep;
}
class QCloseEvent;
class QEvent;
class QImage;
class QLabel;
class QMenu;
class QMenuBar;
class QKeySequence;
class QEvent;
class TField;
class TGroupItem;
class QVariant;
class QTimer;
class TADOConnection;
class TQZLDatabase;
class TDataSet;
class TQZLQuery;
class TQZLTable;
class TStatusBar;
class QRect;
namespace db {
class Connection;
}

class TfGENEINIC : public QWidget {
    Q_OBJECT
public:
    // Builds the bare form; the creation sequence of the program (settings,
    // connections, session) is run by the program entry, not here, so that
    // tests can create the form alone.
    explicit TfGENEINIC(QWidget* parent = nullptr);
    ~TfGENEINIC() override;

    // ------------------------------------------------------------ messages
    // Silence grade of the running process: "Silenciosa" makes the message
    // wrappers collect their texts into MensajeProceso instead of showing
    // them; "Silencioso" makes ShowMessage collect.
    QString GradoSilencioProceso;
    QString MensajeProceso;
    // The child window that was active when the progress window opened.
    QPointer<QWidget> MDIChildForm;

    // Shows a message of a kind ("I", "A", "E", "C", "P") and leaves the
    // answer in Respuesta. After an "E" the program ends, unless the message
    // list is collecting.
    void Mensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto);
    // An error that one window survives: translated, collected or shown as
    // an "E" is, and the program goes on.
    void MostrarErrorVentana(const QString& Texto);
    // "ON" collects the texts of "I", "A" and "E" messages instead of showing
    // them; anything else stops collecting. Both empty the list.
    void InicializarListaMensajes(const QString& Modo);
    bool ListaMensajesActiva() const { return m_listaMensajesActiva; }
    // The collected texts, each followed by CR LF.
    QString ListaMensajes() const { return m_listaMensajes; }
    // The platform's plain message box.
    void ShowMessage(const QString& Msg, const QString& Opciones = QString());
    void SetGradoSilencioProceso(const QString& Grado, const QString& Opciones = QString());
    // "ON" opens, "" updates and "OFF" closes the progress window.
    void MensajeProgreso(const QString& Funcion, const QString& Titulo, const QString& Mensaje,
                         const QString& Valor = QString());
    void MensajeStatusBar(TStatusBar* StatusBar, const QString& Mensaje, const QString& Valores = QString(),
                          const QString& Opciones = QString());
    QString FmtTextoHTML(const QString& Atributos, const QString& Texto) const;
    void VerDetalleListaErrores(const QString& ListaErrores, const QString& Titulo);

    // ------------------------------------------------------ errors, incidents
    // Level of capture of application incidents ("Ninguno", "Minimo",
    // "Maximo"), from the start-up settings.
    QString NivelCapturaIncidencias = QStringLiteral("Minimo");
    // The application's exception handler: shows the error in Spanish as a
    // warning or an error (which ends the program), or ignores it.
    void GestionExcepciones(QObject* Sender, const std::exception& E);
    void GeneracionIncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones, QObject* Sender);

    // ----------------------------------------------------- inactivity timer
    // Ends the program after TiempoForzarTerminacionAplicacion minutes without
    // user activity; ticks every 15 seconds while enabled.
    QTimer* TimerAplicacion = nullptr;
    QString TiempoForzarTerminacionAplicacion;  // from the start-up settings
    TDateTime UltimaActividad;                  // set by every user activity
    void TimerAplicacionTimer();

    // --------------------------------------------------------- transactions
    // One process-wide transaction at a time; starting inside an open one
    // joins it and the first end ends it. A connection of a pair with a
    // plain twin ("Database" with "ADOConnection", "DatabaseAlt" with
    // "ADOConnectionAlt") begins, commits and rolls back with its twin, so
    // that statements run through either are kept or undone together.
    // Work that must be all or nothing inside whatever transaction runs uses
    // the guard TTransaccion (components/Transaccion.h) instead.
    struct TParConexiones {
        db::Connection* Conexion = nullptr;
        db::Connection* Gemela = nullptr;  // null while the twin has no connection string
    };
    TParConexiones ParDatabase;     // set by the start-up when it opens them
    TParConexiones ParDatabaseAlt;
    // The flags of the one transaction, whatever connection or guard began
    // it. The database layer keeps them (the transaction of the physical
    // connection every named connection shares); these only ask it.
    bool TransaccionActiva() const;
    bool TransaccionFallida() const;
    // The statement services call this when a statement fails: inside a
    // transaction it marks it failed, so that finishing it rolls it back.
    void MarcarTransaccionFallida();

    // TransDatabase null means "Database". Each returns true on success.
    bool IniciarTransaccion(db::Connection* TransDatabase = nullptr);
    bool IntentarIniciarTransaccionOK(db::Connection* TransDatabase = nullptr);
    bool FinalizarTransaccion(db::Connection* TransDatabase = nullptr);
    bool IntentarFinalizarTransaccionOK(db::Connection* TransDatabase = nullptr);
    bool FinalizarTransaccionSinCambios(db::Connection* TransDatabase = nullptr);
    bool FinalizarTransaccionSinCambiosSinConfirmar(db::Connection* TransDatabase = nullptr);
    // Rolls back a transaction an earlier process left open; true when there
    // was none.
    bool CheckHayTransaccionActivaNOK();

    // ------------------------------------------------------- small routines
    // The AI access level ("Ninguno", "Consultas", "Total"): the start-up
    // setting, replaced by the user's level after the login.
    QString NivelAccesoIA = QStringLiteral("Ninguno");
    // The acronym of a configuration parameter's name.
    QString GetAcronimoParametroCfg(const QString& Parametro) const;

    // ------------------------------------------- start-up and connections
    // The creation sequence of the program: clean-up of leftovers, the
    // connections "Database" (company database, with its plain twin
    // ADOConnection) and "DatabaseGeneral" (general database), creating a
    // database that does not exist yet and asking for the SQL password when
    // the stored one is refused, then the session number, the server version,
    // the program maps and the foreign keys. A failed start tells why and
    // ends the program (InicioCorrecto stays false).
    void FormCreate();
    bool InicioCorrecto = false;
    TQZLDatabase* Database = nullptr;
    TQZLDatabase* DatabaseGeneral = nullptr;
    TQZLDatabase* DatabaseAlt = nullptr;
    TADOConnection* ADOConnection = nullptr;
    TADOConnection* ADOConnectionAlt = nullptr;
    TQZLQuery* Query1 = nullptr;
    int NumeroSesion = 0;          // @@spid of the general connection
    QString VersionSQLServer;      // @@VERSION, double blanks reduced
    QString IntercalacionTextos;   // collation of TXIDIOMA's first column
    QString ArchivoLogoEmpresa = QStringLiteral("LOGO.BMP");
    QString CodigoIdiomaActual;    // the T= value of the command line
    QString URLAccesoMenuWeb;      // the web link of the main window
    int DesplazamientoDialogos = 0;
    bool MainFormActivated = false;
    // The user signed in (the command-line user until the login sets it).
    QString CodigoUsuarioActual;
    QString GetVersionSQLServer();

    // ------------------------------------------------- company databases
    int CodigoEmpresaActual = 0;
    QString NivelCompatibilidad;  // of the company database
    QString DatabaseNameEmpresa(int CodEmpresa) const;
    QString DatabaseNameTabla(const QString& NombreTabla) const;
    QString GetFullAPPLICATIONNAME(const QString& Prefijo = QStringLiteral("KessarERP")) const;
    QString GetADOConnectionString(const QString& NombreDatabase, const QString& NombreServidor = QString()) const;
    // The fourteen keyword parameters of a connection to a database.
    QStringList ParametrosConexion(const QString& NombreBaseDatos) const;
    // Opens the company's database on a connection of its own and lets it go
    // again: a db::DbError when it cannot be opened. Nothing in use changes.
    void ComprobarBaseDatosEmpresa(int CodEmpresa) const;
    // Puts Database and its twin on the company's database; when that
    // database cannot be opened, a db::DbError and both stay where they were.
    void ActivarBaseDatosEmpresa(int CodEmpresa);
    void ActivarBaseDatosAltEmpresa(int CodEmpresa, const QString& NombreBaseDatos);
    // Points a query (or keyed table) at another company's database through
    // the alternative connection; other datasets are left alone.
    void AsignarDatabaseNameAlternativo(QObject* Tabla, int CodEmpresa);
    // Lets the user choose a company (the record tools' data search) and activates it.
    void CambioEmpresa();
    bool CreacionBaseDatosOK(const QString& NombreBD);
    bool CreacionBDEmpresaOK(int CodEmpresa);
    // The company codes chosen for consolidation (the general data module fills it).
    TStringList ListaEmpresasAConsolidar;

    // ------------------------------------------------------ table creation
    // A table to create: its name and database as a keyed table carries them
    // (a database name beginning with "?" goes through DatabaseAlt), and its
    // owner (temporary tables are named after it). On success TableName is
    // the full name ("dbo." + name) and DatabaseName has lost its "?".
    struct TTablaCreacion {
        QString TableName;
        QString DatabaseName;
        QObject* Owner = nullptr;
    };
    // ArchivoDATABASETXT: empty (the default files), a file name, ";" and a
    // special file name, or a temporary structure text ("Tabla Temporal").
    // True when the table was created; false when it existed already or its
    // definition could not be used (with the reason shown). A statement the
    // server refuses is shown and ends in a silent abort (EAbort), with
    // nothing of the table left behind.
    bool CreacionTablaOK(TTablaCreacion& Tabla, const QString& ArchivoDATABASETXT = QString(), int CodEmpresa = -1);
    // The same for a keyed table: it is closed, created, given its full name
    // and database; a temporary table is opened at once.
    bool CreacionTablaOK(TQZLTable* Tabla);
    bool CreacionTablaOK(TQZLTable* Tabla, const QString& ArchivoDATABASETXT, int CodEmpresa);
    bool CreacionTablaSQLOk(const QString& NombreTabla, const QString& NombreDataBase, const QString& ArchivoCfg);
    // A table's definition rebuilt from the database catalog.
    QString GetScriptCfgTablaFromDB(const QString& NombreTabla, const QString& NombreBaseDatos);
    // The name written into the first company row of a new installation.
    QString NombrePropietarioInstalacion() const;

    // ---------------------------------------- opening tables, dataset events
    // The installation's user fields (CAMPOUSR in the general database).
    TQZLTable* CamposUsuario = nullptr;
    // Opens one table on its database (general, company or "?"-named),
    // creating it when it does not exist; false (with an incident) when it
    // cannot be opened. Never raises.
    bool AperturaTablaOK(TQZLTable* Tabla);
    // Opens every keyed table a window or data module owns; a table that
    // cannot be created closes its window.
    void AbrirTablasForm(QObject* Sender);
    // Re-reads the open datasets of a window, each back on its record.
    void RefrescarTablasForm(QObject* Sender, const QString& Modo = QString());
    void RefrescarTablasAplicacion();
    // Posts every keyed table of the window that is being edited.
    void GrabarTablasPendientesForm(QObject* Formulario);
    // The standard handlers: no Null values before a post; user fields and
    // document responsibility after it; print control, then the records
    // attached to the record, before a delete.
    void DataSetBeforePostStandard(TDataSet* DataSet);
    void DataSetAfterPostStandard(TDataSet* DataSet);
    void DataSetBeforeDeleteStandard(TDataSet* DataSet);
    // "Ninguno", "Advertencia", "Bloqueo" ... for the documents of a table.
    QString GetControlImpresionEfectivo(const QString& NombreTabla);
    void RegistrarTablaPendienteDeReconstruir(TQZLTable* Tabla, const std::exception& E, QObject* Sender);

    // ---------------------------------------------------- program map files
    // "TELQAR.MAP" as title=help number, "KessarERP.MAP" (program title =
    // the titles it comprises) and "TELQAR.VDE" (video name = address), from
    // the working folder; a missing file leaves its list empty.
    TStringList ListaTELQARMAP;
    TStringList ListaKessarERPMAP;
    TStringList ListaTELQARVDE;
    void CargarMapasProgramas();
    // True when the file was loaded; an empty name or a missing file gives
    // false and leaves the object as it was; a failed read empties the list.
    bool LoadFromFile(TStringList& Objeto, const QString& Archivo);
    bool LoadFromFile(QImage& Objeto, const QString& Archivo);
    // The title of the first "TELQAR.MAP" entry numbered Id; empty when none.
    QString GetEntradaTELQARMAP(int Id) const;
    // The address of a help video by name; empty when the name is unknown.
    QString GetURLVideoAyuda(const QString& Nombre) const;
    // Opens the help video named between "(" and ")" in the hint of the
    // button pressed (Sender).
    void MostrarVideoAyuda(QObject* Sender);

    // ------------------------------------------------------ structure files
    // The definition of every table comes from the structure files of the
    // data folder ("DATABASE.TXT", its special ".ESP" and complementary
    // ".VRT" files) and the user fields of CAMPOUSR; docs/architecture.md
    // describes the format.
    //
    // The foreign keys of "FORGKEYS.TXT" and "FORGKEYS.ESP" (working folder,
    // else the folder of the structure files, which ships "FORGKEYS.TXT"):
    // key = referenced field, and key or referenced field = the program that
    // keeps the referenced table.
    TStringList ListaClavesForaneas;
    TStringList ListaProgramasClavesForaneas;
    void CargarClavesForaneas();
    // The column definition of one column line; empty for any other line or
    // a type that has none.
    QString GetSQLColumnDefinition(const QString& ScriptDATABASETXT) const;
    // The creation script of one table's definition lines (options "Tabla",
    // "Indices", "Tablas"; default "Tabla,Indices").
    QString GetScriptTabla(const QStringList& EstructuraTabla, const QString& Opciones = QString()) const;
    QString GetScriptTablaTemporal(const QString& EstructuraTabla, const QString& Opciones = QString()) const;
    // The CREATE TABLE statement of a table's column lines (key names made
    // valid identifiers when asked).
    QString SentenciaCreateTable(const QString& Tabla, const QStringList& Columnas, bool NormalizarClaves) const;
    // Field and index names in creation statements: every "ñ" becomes "_",
    // otherwise hyphens are removed.
    static QString ReglaNombreSQL(const QString& Nombre);
    // The combined structure text: the special file, the main file, then the
    // complementary files (a comma list) merged in. Bare names are taken in
    // the folder of the structure files.
    QString GetArchivoCfg(const QString& NombreArchivoCfg, const QString& NombreArchivoCfgEspecial,
                          const QString& NombresArchivosCfgComplementarios);
    // The default structure text ("DATABASE.TXT" with its ".ESP" and ".VRT").
    QString GetArchivoCfgPorDefecto();
    // One table's definition lines; Opciones is a comma list of "Campos",
    // "CamposUsuario", "Indices" and "SQL" (empty: all).
    QString GetScriptCfgTabla(const QString& NombreTabla, const QString& strArchivoCfg, const QString& Opciones);
    QString GetTablasArchivoCfg(const QString& strArchivoCfg, const QString& Opciones) const;
    QString GetTablasFromArchivoCfg(const QString& Opciones);
    QString GetCamposTablaFromArchivoCfg(const QString& NombreTabla, const QString& Opciones);
    QString GetCamposTablaFromScript(const QString& NombreTabla, const QString& Script, const QString& Opciones) const;
    QString GetScriptCampo(const QString& NombreTabla, const QString& NombreCampo, const QString& Opciones);
    // What is wrong in a structure text for one table: short lines, unknown
    // types, unusable lengths, empty names and (ComprobarDuplicados) a second
    // definition of the table in the same file; each as "Archivo, línea N:
    // reason: line".
    QStringList ErroresEstructuraTabla(const QString& Texto, const QString& Archivo, const QString& NombreTabla,
                                       bool ComprobarDuplicados = true) const;
    // The user fields of a table (CAMPOUSR) as column lines: numbered by
    // OrdenCampo + 1000 and ending "/" for the readers, numbered 1000, 1001 ...
    // and ending "/NO" for a creation.
    QStringList LineasCamposUsuario(const QString& NombreTabla, bool ParaCreacion);

    // ---------------------------------------------------------- login state
    // Set by the login (TModuloDatos::AccesoAutorizado) and kept until the
    // program ends. The password as typed at the login is kept only to be
    // handed on to the suite's other programs: nothing shows, logs or copies
    // it, and it is empty when the user has none or logged in through
    // Windows authentication.
    QString ClaveUsuarioActual;
    // "ClaveAcceso," and the user's hidden fields, comma-separated: the
    // password column is hidden from everybody, also before the login.
    QString CamposNoVisiblesUsuarioActual = QStringLiteral("ClaveAcceso,");

    // ------------------------------------------------------ form conventions
    // Brings a window to the program's conventions: scaling, the record-action
    // pop-up, table names, number templates, the user's rights ("Solo
    // Lectura" makes its datasets read-only, "Ninguno" closes it), the
    // standard handlers where the window has none of its own, hidden
    // controls, translation and the look. A window "has its own handler"
    // when its class publishes a slot of the handler's name (FormCloseQuery,
    // FormMouseMove, FormKeyUp, FormKeyDown, FormKeyPress, FormResize).
    void ConfigurarForm(QWidget* Sender, const QString& Opciones = {});
    // While the electronic documents window is open it follows the record a
    // window's table moves to: the window's DocumentacionElectronica1Click
    // runs (what a configured window's Table1 does after every scroll).
    void DocumentacionSigueRegistro(QWidget* Form);
    void ConfigurarFormFinal(QWidget* Sender);
    void ReasignaPlantillaComponentes(QObject* Sender);
    void ReasignaPlantillaComponente(QObject* Componente);
    // The number template of a field name: prices 2, amounts and totals 3,
    // else the first of templates 1 to 5 whose fragments the name holds.
    static QString ReasignaPlantilla(const QString& NombreCampo);
    static int NumeroPlantilla(const QString& NombreCampo);
    // The report's data texts and expressions printed with the standard
    // "#,###.##" take the template of their field name (of their expression),
    // as the fields of a window do.
    static void ReasignaPlantillaInforme(qr::TQuickRep& Informe);
    void ReasignaHint(QWidget* Componente);
    void ReasignaVisible(QWidget* Componente);
    void ReasignaSoloLectura(QObject* Componente);
    void SetInternacionalizacion(QWidget* Componente, const QString& Idioma);
    void ConfiguracionPersonalManager();
    // The first column of a grid bound to that field name (case-sensitive),
    // or nullptr.
    static class TColumn* GetDBGridColumn(class TDBGrid* DBGrid, const QString& NombreCampo);
    // The title click the framework gives a grid over a client dataset: the
    // rows are sorted by the clicked column in memory, ascending and
    // descending in turn (the grid's "ProximaOrdenacion"), and the first row
    // becomes current. A memo column does not sort.
    static void DBGridTitleClickStandard(class TDBGrid* DBGrid, class TColumn* Column);
    // Activates a page, or the first page whose tab is visible when its own
    // is hidden; with none visible nothing changes.
    static void SetActiveTab(class QTabWidget* PageControl, QWidget* Pagina);
    // The first child window of the main window with that name, or nullptr.
    QWidget* GetFormByName(const QString& NombreForm) const;
    void CamposUsuarioClick(QObject* Sender);
    // Runs the value filter of the window holding the item, as "contains".
    void FiltrarRegistrosporContieneAClick(QObject* Sender);
    void pbContextMenuPanelControlClick(QObject* Sender);
    // Minimises the AI chat windows among the main window's children.
    void MinimizarVentanasIA();
    // The same when the tab bar takes a window just opened, which stays.
    void MinimizarVentanasIA(class QMdiSubWindow* Aceptada);
    // Entries "form.control" or "form.grid.field" the user may not see.
    TStringList ListaControlesNoVisibles;
    // Windows already placed beside the side menu.
    QStringList ListaFormsColocados;
    // On: the keypad's decimal key types "." (the user's setting).
    bool DesactivarPuntoPorComaDecimal = false;

    // --------------------------------------------------- scaling, dimensions
    int ScaleValue(int Value, const QString& Mode = {}) const;
    int UnscaleValue(int Value) const;
    // Scales a window from the base DPI to the magnification (the arguments
    // are not consulted) and moves its grids to the framework font.
    void EscalaFormulario(QWidget* AForm, int DPI = 0, bool UseFontScale = true);
    // Standard size and place of a window: "Design", "RightSide", "Fit",
    // "FitHeight", none (centred 969 x 609), "AutoScaled", "NoSizeable".
    void SetFormDimensionStd(QWidget* Form, const QString& Opciones);
    void OnFormResize(QWidget* Sender);
    void FormActivateLateral(QWidget* Sender);
    // Room left for the side menu ("Lateral" mode), scaled.
    int DesplazamientoLateral() const;
    QString FuenteFrameworkNombre = QStringLiteral("Segoe UI");
    int FuenteFrameworkTamano = 8;

    // ------------------------------------------------------------- keyboard
    QString BufferFormKeyDown;  // the keys typed lately ("|" for any other)
    int UltimaTecla = 0;        // the last key that went through FormKeyDownStandard
    bool EnterComoTab = true;
    bool CancelarProceso = false;  // set by any Esc; long processes poll it
    // Key is a Qt key code; 0 when a row consumed it, Qt::Key_Tab for an
    // Enter that moves on.
    void FormKeyDownStandard(QWidget* Sender, int& Key, Qt::KeyboardModifiers Shift,
                             const QString& Parametros = {}, const QString& Opciones = {});
    // Key: the character typed (a null character when consumed); KeypadDecimal
    // tells a "." typed on the keypad.
    void FormKeyPressStandard(QWidget* Sender, QChar& Key, bool KeypadDecimal = false,
                              const QString& Parametros = {}, const QString& Opciones = {});
    bool EjecutarShortCutMenu(QObject* Item, const QKeySequence& Atajo);
    // Ctrl+Q: shows the record a field refers to in the window that keeps it
    // (the foreign-key navigation list); true when it was shown.
    bool IrARegistroReferenciado(TField* Campo, QWidget* Ventana);
    static QString AgregarTextoPredefinido(const QString& Texto, const QString& TextoActual);

    // ------------------------------------------------- application events
    // The application's event filter (installed by the main window at its
    // creation): F1 in "Lateral", Alt+F11, window keys and activity.
    bool ApplicationOnMessage(QObject* Receiver, QEvent* Event);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void OnMouseMoveStandard();
    void OnKeyUpStandard();
    // How long a hint stays: 60 ms a character.
    static int DuracionHint(const QString& Hint) { return 60 * int(Hint.size()); }
    QString ModoTactil = QStringLiteral("NO");
    QTimer* TimerKeyPad = nullptr;
    QPointer<QWidget> KeyPad;
    void ActivarKeyPad(QWidget* ParentForm, const QString& Opciones);
    void TimerKeyPadTimer();
    void DesactivarKeyPad();
    // Closing a window with records being edited asks whether to cancel
    // them; "NO" keeps the window open so that they can be finished.
    void FormCloseQueryStandard(QWidget* Sender, bool& CanClose);
    void CierraFormsAplicacion();
    // A parameters window closes: asks whether to restart the program now so
    // that the changes take effect; any answer but "SI" closes the window.
    static void ParametrosFormClose(QWidget* AForm);
    // Stops (Lock) or resumes the painting of a control; resuming repaints
    // it whole, children included.
    static void LockControl(QWidget* C, bool Lock);
    // Frees the framework's lists and theme pictures and marks the service
    // form as gone (run by its destruction).
    void FormDestroy();
    void FormCloseMenu(QWidget* Form, QObject* Sender = nullptr);

    // ------------------------------------------------------------- styles
    // The theme (INI AspectoAplicacion) and its configuration from
    // "Styles/ThemesConfig.ini" of the program folder.
    QString ThemeFeatures;
    QString ThemeHintText;
    TStringList ThemeColorSet;
    TStringList ThemeIconsList;
    TStringList ThemeMenuIconsList;
    QImage* ThemeIcons = nullptr;
    // The glyphs every window shares: selection hand, electronic documents
    // on and off, traffic lights, LEDs, the record-actions arrow and
    // information. Drawn by the program when the service form is created; a
    // theme's icon set may replace them.
    QPixmap BMPSeleccionado;
    QPixmap BMPDocElectronicaON;
    QPixmap BMPDocElectronicaOFF;
    QPixmap BMPSemaforo;
    QPixmap BMPSemaforoGNEVERDE;
    QPixmap BMPSemaforoGNEROJO;
    QPixmap BMPSemaforoGNEAMBAR;
    QPixmap BMPLedVerdeON;
    QPixmap BMPLedAmbarON;
    QPixmap BMPLedRojoON;
    QPixmap BMPContextMenuPanelControl;
    QPixmap BMPInformacion;
    void CargarBitmapsRecursos();
    // Draws a glyph in a 20 pixels wide box starting at DestRect's left edge
    // (or at OffSet when it is not -1), centred, over the colour the canvas
    // has there; the glyph's bottom-left colour is transparent.
    static void DrawBitmapInCanvas(class QPainter& Canvas, const QPixmap& Bitmap, QRect& DestRect, int OffSet);
    QString Tema() const;
    bool EstiloVCLActivo() const;
    QString CarpetaEstilos() const;
    void CargarTemaVisual();
    // Applies the theme to the application: palette and style sheet.
    void AplicarTemaAplicacion();
    int GetBetterColor(int Color) const;
    int GetStyleSystemColor(int Color) const;
    static int OscurecerColor(int Color, int Grado);
    QString GetListaEstilos() const;
    void ConfigurarAspecto(QWidget* Sender);
    // The 16 x 16 icon of a button name in the theme's icon set (ThemeIcons
    // at the place ThemeIconsList gives); BitMap unchanged when the name has
    // no place.
    void AsignarIcono(const QString& NombreBoton, class QPixmap& BitMap, const QString& Opciones) const;
    // The theme's icons on a window's buttons (with their grey variant for
    // the disabled state) and on the items below the main menu's
    // "Aplicaciones1".
    void AsignarIconosTema(QWidget* Form);
    // Menus drawn by the framework: a "--" item is a disabled heading line,
    // items take the heights of OnMeasureMenuItem and the menu the theme's
    // colours (recursively over its sub-menus).
    void AsignarDrawItem(QMenu* MenuItem);
    // The height of a menu item of that caption: "-" a separator, "--" a
    // heading line, any other an item.
    int OnMeasureMenuItem(const QString& Caption) const;
    // The colour of a control's background for the theme: panels, edits and
    // list views under the styled look, the control's own colour otherwise.
    int GetStyleColor(QWidget* Control) const;
    // The theme's font colour of a style element ("sfGridItemNormal",
    // "sfTextLabelNormal"); DefaultColor for any other or without the
    // styled look.
    int GetStyleFontColor(const QString& StyleFont, int DefaultColor) const;
    // A grid's colours: read-only ("ReadOnly" in Opciones) or editable.
    void SetDBGridStyleColor(class TDBGrid* DBGrid, const QString& Opciones);
    // Paints a status-bar panel: nothing under the styled look, else the
    // window's background and the panel's text at its top-left corner.
    void OnStatusBarDrawPanel(TStatusBar* StatusBar, int Panel, class QPainter& Canvas, const QRect& Rect);
    // A grid's memo cell: " ->" in red when the memo holds text, " ..." in
    // the cell's font colour when empty.
    void DBGridDrawColumnCellStandard(QObject* Sender, class QPainter& Canvas, const QRect& Rect, int DataCol,
                                      class TColumn* Column, const QVariant& Value);
    void AsignarBackgroundTema(QWidget* AForm);
    void AsignarLogoEmpresa(QLabel* Imagen, const QString& Path);

    // ------------------------------------------------------- main window
    void MainFormActivateStandard(QWidget* Sender);
    // The product word of the notices: "PRAVEL" or "ERP".
    QString PalabraProducto() const;

    // ----------------------------------------------------------- menus
    // The side menu ("Lateral"): collapsible groups of MainMenu1's options,
    // favourites and menu search.
    void CreacionMenuLateral(QWidget* Form);
    void RebuildMainMenu(QMenuBar* MainMenu = nullptr);
    void ConstruirBarraMenu(QMenuBar* Menu);
    void ConstruirBarraFavoritos(QMenuBar* Menu);
    void SincronizarBarrasMenu();
    void ItemGrupoClick(TGroupItem* Item);
    void pbConfigurarFavoritosClick();
    void pbExpandirClick();
    void pbCompactarClick();
    void pbConmutarMenuClick();
    void pbBuscarOpcionMenu();
    // The caption paths of the options under a menu, excluded ones left out.
    QStringList RecogerOpcionesMenu(QMenuBar* Menu) const;
    bool EjecutarOpcionMenuPorRuta(QMenuBar* Menu, const QString& Ruta);
    static bool TextosEquivalentes(const QString& A, const QString& B);
    // The section of "Favoritos" for this program and company.
    QString SeccionFavoritos() const;
    QStringList ListaFavoritos() const;
    // The user's stored queries and reports in "Adicional" and "Informes".
    void PersonalizarMenuUsuario(const QString& CodUsuario, const QString& Aplicacion, QMenuBar* MenuPrincipal);
    void ItemMenuUsuarioOnClick(QObject* Sender);
    void ItemConfiguracionInformesPersonalizadosOnClick(QObject* Sender);
    void OnClickWindowMenu(QMenu* Menu);
    // Pops a menu up just below a control.
    static void ShowPopUpMenu(QMenu* PopUpMenu, QWidget* Control, const QString& Opciones = QString());
    void AbrirMiDashboard(QMenuBar* MainMenu = nullptr);
    QString EstadoMiDashboard;
    // The main window's "MainMenu1".
    QMenuBar* MenuPrincipal() const;

    // ------------------------------------------------- run-time dialogs
    // Each is described by an option text (genew/framework/DialogosEjecucion.h),
    // shows its window modally and leaves none behind.
    // A list of rows ("|" between values, one row a line) edited, chosen
    // from or only looked at in the list window over a temporary table.
    QString MantenimientoLista(const QString& Parametros, const QString& Datos);
    // The same list given as typed rows, one value per field in the order of
    // the field definitions: each value reaches its field as it is, whatever
    // separators or line breaks its text holds. The answer is the text form's.
    QString MantenimientoLista(const QString& Parametros, const QList<QVariantList>& Filas);
    // From/to values per field: one "from|to|low|high" line per field;
    // cancelled: "Cancelar" and the incoming lines.
    QString SeleccionDesdeHasta(const QString& Parametros, const QString& Datos);
    // The chosen options, one a line; cancelled: empty, or "Cancelar" with
    // the option "AccionCancelarON".
    QString SeleccionOpciones(const QString& Parametros, const QString& Datos);
    // The edited text; Texto unchanged unless accepted.
    QString EditarTexto(const QString& Parametros, const QString& Texto);
    // Moves items between two lists; both come back when accepted. Always empty.
    QString IntercambiarListas(const QString& Parametros, QString& ListaA, QString& ListaB);
    // The option found and accepted; empty when cancelled.
    QString BuscarYSeleccionarOpcion(const QString& Parametros, const QString& Lista);
    // The value the calculator gives back.
    double Calculadora(double ValorPorDefecto);
    // Filters a grid's rows by a value the user types for a column: the
    // operator comes from the menu item's name ("...ValorIgualA" =,
    // "...ContieneA" LIKE, "...ValorDesde" >=, else <=); "Campo=" in Opciones
    // names the field. The condition joins the current filter with " AND ".
    // True when a filter was set.
    bool FiltrarRegistrosporValorClick(QObject* Sender, class TDBGrid* DBGrid, const QString& Opciones = QString());
    // One record of named values in the field viewer ("DefinicionCampos",
    // one value a line in Datos): one "name=value" line per row when
    // accepted, else empty.
    QString MantenimientoRegistro(const QString& Parametros, const QString& Datos);
    // The platform's item picker ("Carpetas", "Archivos", "Ocultos"): true
    // and the chosen path in CarpetaRaiz, or false.
    bool DlgAbrirArchivo(const QString& Titulo, QString& CarpetaRaiz, const QString& Opciones);
    // A print form of a document type and its printer: code "|" printer, or
    // "Cancelar".
    QString SeleccionarImpreso(const QString& TipoDocumento);

    // --------------------------------------- XML, tree nodes, network names
    // The records of the attributes and texts under a dotted tag path, one a
    // line, fields apart by SeparadorCampo, name=value pairs by
    // SeparadorAtributo, a line break inside a value as SeparadorCRLF
    // (characters neither the XML text nor its decoded values hold, chosen
    // here). The file is read when named, else the text; a missing file or
    // bad XML is raised. GetValorAtributoXML gives one value whole, its line
    // breaks as CR LF.
    static QString GetAtributosEtiquetaXML(const QString& NombreArchivoXML, const QString& TextoXML,
                                           const QString& FullQualyfiedTagName, QString& SeparadorAtributo,
                                           QString& SeparadorCampo, QString& SeparadorCRLF);
    static QString GetValorAtributoXML(const QString& NombreArchivoXML, const QString& TextoXML,
                                       const QString& Etiqueta, const QString& Atributo, const QString& MatchCampo,
                                       const QString& MatchAtributo, int MatchRegistro);
    // The prefix a document gives to a namespace; empty for the default one
    // or an undeclared one.
    QString GetXMLNameSpace(const QString& Texto, const QString& UniversalLocation, const QString& Opciones);
    // The texts from the root down to the node, joined by "\".
    static QString DesarrolloCompletoNodo(const class QTreeWidgetItem* Nodo);
    // The first node, each before its children, whose text is exactly Texto.
    static class QTreeWidgetItem* GetNodoTreeView(class QTreeWidget* TreeView, const QString& Texto);
    static QString GetUNCName(const QString& LocalPath);
    // The first network adapter's address ("AA-BB-..."); "SinSeparadores"
    // without the dashes ("000000000000" when there is none).
    static QString GetMACAddress(const QString& Opciones);
    // The file in Base64, lines of 76 characters apart by CR LF; a missing
    // file raises "No se encuentra el archivo: " + its name.
    static QString ImagenAStringBase64(const QString& NombreArchivo);

    // ----------------------------------------------------- backup and restore
    // A full backup of a database (empty: the company's) into a folder (the
    // user chooses one when empty) as "dbb_<database>_<yyyymmddhhnnss>.bak";
    // false when the choice is cancelled. Server errors are raised.
    bool DoBackupBaseDatos(const QString& NombreBaseDatos, const QString& Carpeta);
    // Replaces a database with a backup file (the user chooses it when
    // empty); false when cancelled. A file that is no backup is refused by the
    // server (raised) and the database stays as it was.
    bool DoRestoreBaseDatos(const QString& NombreBaseDatos, const QString& NombreArchivoBackup);
    QString UltimoArchivoBackup;  // the file of the last backup made

    // ------------------------------------------------------------------ mail
    // The mail dispatcher: "ClienteSMTP=Indy" sends by SMTP, "Outlook" and
    // any other client hand a new mail to the desktop mail program. A
    // configuration holding "(Masivo)" is a mass mailing. SMTP failures are
    // raised (mail::ESmtpError); a hand-off that fails, or that the user
    // cancels, is not sent (false, with ErrorEnvio for a failure).
    bool EnviarEMail(const QString& ConfiguracionSMTP, const QString& EMailDestinatario, const QString& Asunto,
                     const QString& Texto, const QString& ArchivoAdjunto, QString& ErrorEnvio,
                     const QString& OtrosDatos, const QString& Opciones);
    bool EnviarEMail(const QString& ConfiguracionSMTP, const QString& EMailDestinatario, const QString& Asunto,
                     const QString& Texto, const QString& ArchivoAdjunto, const QString& OtrosDatos,
                     const QString& Opciones);
    // Addresses by ";", attachments by "|"; false without configuration or address.
    bool EnviarEMailIndy(const QString& ConfiguracionSMTP, const QString& DireccionEMail, const QString& Asunto,
                         const QString& Texto, const QString& ArchivosAdjuntos, const QString& EMailDestinatarioCC);
    bool EnviarEMailOutlook(const QString& ConfiguracionSMTP, const QString& DireccionEMail, const QString& Asunto,
                            const QString& Texto, const QString& ArchivosAdjuntos, const QString& EMailDestinatarioCC,
                            bool EsMasivo);
    bool EnviarEMailOutlook(const QString& ConfiguracionSMTP, const QString& DireccionEMail, const QString& Asunto,
                            const QString& Texto, const QString& ArchivosAdjuntos, const QString& EMailDestinatarioCC,
                            const QString& EMailDestinatarioBCC, bool EsMasivo);
    // 0 when handed to the mail program, -1 when there is none.
    int EnviarEMailMAPI(const QString& Asunto, const QString& Texto, const QString& ArchivosAdjuntos,
                        const QString& NombreRemitente, const QString& EMailRemitente,
                        const QString& NombreDestinatario, const QString& EMailDestinatario,
                        const QString& NombreDestinatarioCC, const QString& EMailDestinatarioCC,
                        const QString& Opciones);
    // The document mailing: Datos holds Modo, Destinatario ("Cliente",
    // "Proveedor", "Personal"), CodigoDestinatario, Documento, TipoDocumento,
    // NumeroDocumento, FechaDocumento and ArchivoTemporal (files by "|").
    bool EnviarEMail(const QString& Datos, QString& ErrorEnvio, const QString& OtrosDatos, const QString& Opciones);
    bool EnviarEMail(const QString& Datos, const QString& OtrosDatos, const QString& Opciones);
    // A new mail to the support address in the user's mail program.
    void EnviarEMailASoporte(QObject* Sender);
    QString DireccionSoporte = QStringLiteral("soporte@kessar.es");

    // ------------------------------------------------- record views
    void VisualizarCamposRegistro(class TDataSet* Tabla);
    void VisualizarCamposUsuarioRegistro(class TDataSet* Tabla);
    // False when there was nothing to show (no access log kept, no record,
    // no table behind the dataset).
    bool VisualizarHistorialRegistroAccesos(class TDataSet* Tabla);
    void VisualizarResponsabilidadDocumental(class TDataSet* Tabla);
    void TratamientoDocumentacionElectronica(const QString& NombreTabla, const QString& ClaveTabla);
    // The search behind a double click in an edit field (its search table
    // bound by the control's name).
    void OnDblClick(QObject* Sender);

private:
    // The list window over rows loaded by Cargar (row index, the fields in
    // the order of the definitions, null where the table has none); Datos is
    // the answer that gives the incoming rows back.
    QString MantenimientoListaCargada(const QString& Parametros, const QString& Datos, int NumeroFilas,
                                      const std::function<void(int, const QList<TField*>&)>& Cargar);
    // start-up and connections
    void CrearComponentesConexion();
    void PrepararConexion(TQZLDatabase* Conexion, const QString& NombreBaseDatos);
    void ConectarBaseDatosEmpresaInicial();
    void ConectarBaseDatosGeneral();
    void PedirClaveSQL(const db::DbError& Error);

    bool m_listaMensajesActiva = false;
    // The progress windows open, the innermost last, each with the child
    // windows its "ON" disabled and the one that was in front then.
    struct TProgresoAbierto {
        QPointer<QWidget> Ventana;
        QList<QPointer<QWidget>> Deshabilitadas;
        QPointer<QWidget> Delante;
        QPointer<QWidget> Activa;  // the window that had the keyboard
    };
    QList<TProgresoAbierto> m_progresos;
    // application events
    const QEvent* m_ultimoEventoTecla = nullptr;
    int m_ultimoTipo = 0;
    int m_ultimaClave = 0;
    quint64 m_ultimaMarca = 0;
    QPointer<QWidget> m_ultimoReceptor;
    QPointer<QWidget> m_keyPadPadre;
    QString m_keyPadOpciones;
    // side menu
    QWidget* m_panelLateral = nullptr;
    QString m_listaMensajes;
};

extern TfGENEINIC* fGENEINIC;

// Shows a message through the message window without the service form's
// message list: the translation of tagged engine texts, the answers by kind
// and the end of the program after an "E". Mensaje ends here, and so do the
// message wrappers before the service form exists.
void MostrarMensaje(const QString& Tipo, const QString& Texto, QString& Respuesta, const QString& ValorDefecto);
