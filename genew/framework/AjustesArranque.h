#pragma once
// The start-up settings: process-wide values that the program entry fills
// from the command line and the suite INI file before any window exists, and
// that every other part of the program reads. InicializarAplicacion fills
// them; nothing else writes them, except where a later service says so (the
// SQL password typed at start-up, the personal settings).
//
// The suite INI file ("TELQAR.INI" in the working folder unless the command
// line names another) has the sections "Microsoft SQL Server" (connection
// keys), "Configuración" (installation-wide settings) and "Configuración "
// followed by the login name of the user (per-user look and diagnosis keys).
//
// A new installation (no INI file yet) gets the embedded database: the INI
// is written with the SQLite provider, the data folder "data" of the working
// folder, the ISO SQL date format and the names of the general and model
// databases, so that the first start creates both databases there. The same
// INI with ProviderMSSQL=PostgreSQL and NombreServidorSQL=host[:port][/database]
// runs on a PostgreSQL server.
#include <QString>
#include <QStringList>

struct TStartupSettings {
    // ------------------------------------------------------------ folders
    QString DirectorioPrograma;  // folder of the executable, with a final "/"
    QString DirectorioTrabajo;   // current folder at start, with a final "/"
    // The folder of the structure and data files the program ships
    // ("DATABASE.TXT" ...): "data" beside the executable (the build links it
    // to the source tree's), else "../share/voskelt/data".
    QString DirectorioDatosPrograma;
    QString NombreEquipo;
    QString Plataforma;
    QString ArchivoAyuda;  // the help file, copied to the temporary folder

    // ---------------------------------------------------------------- look
    // A comma list; the word "Coat" switches on styles, theme colours and
    // DPI scaling.
    QString OpcionesAspecto = QStringLiteral("ADO,evo,Coat");
    int AppliedDPI = 96;
    int ReferenceDPI = 96;
    int MagnificacionDPI = 96;
    QString ListaMagnificaciones = QStringLiteral("Auto,100%,112%,125%,137%,150%,162%,175%,187%,200%");
    QString ListaDimensionesVentana = QStringLiteral(
        "FullScreen,VGA 640x480,SVGA 800x600,XGA 1024x768,HD 1280x720,WXGA 1280x768,WXGA 1360x768,SXGA "
        "1280x1024,WXGA+ 1440x900,WSXGA 1600x1024,UXGA 1600x1200,FHD 1920x1080,QHD 2560x1440,4KUHD 2560x1440");
    QString ListaModalidadesInterfaz = QStringLiteral("Auto,Tabulada,Lateral,Clasica");
    QString TemaPorDefecto = QStringLiteral("Windows");
    // The visual-style file of the theme when it exists (program folder,
    // "Styles/", theme, ".vsf"); empty otherwise.
    QString ArchivoEstiloVisual;

    // -------------------------------------------------------- command line
    QString CodigoUsuario;
    QString PasswordUsuario;  // already unscrambled
    QString NombreArchivoINI;  // as given on the command line
    QString CodigoIdioma;
    // The token of a signed-in user handed over by the run that restarted
    // this one ("R="; see RelevoSesion.h); taken at the login.
    QString RelevoSesion;
    // The command-line arguments after the program (for a restart).
    QStringList ParametrosEntrada;

    // ------------------------------------------------------------ the INI
    QString PathArchivoINI;  // the file actually read
    // Microsoft SQL Server
    QString NombreServidorSQL;  // for SQLite: the data folder, made absolute
    QString AliasBaseDatosGeneral;
    QString AliasBaseDatosModelo;
    QString CodigoUsuarioSQL = QStringLiteral("sa");
    QString ClaveUsuarioSQL;  // unscrambled
    QString ProviderMSSQL = QStringLiteral("SQLOLEDB.1");
    QString PathBaseDatosGeneral;  // folder of the structure files
    QString NombreIntercalacionMSSQL = QStringLiteral("SQL_Latin1_General_Cp1_CI_AI");
    QString NivelAislamientoTransaccionesMSSQL = QStringLiteral("READ UNCOMMITTED");
    QString ReplicacionBDActivada = QStringLiteral("NO");
    // Configuración
    bool AutenticacionWindows = false;
    QString DirectorioTemporalWindows;
    QString FormatoFechaSQL = QStringLiteral("mm/dd/yyyy");
    bool VisualizarLogoEmpresaEnMenu = false;
    bool DesactivarFechaHoraEnListados = false;
    QString NivelCapturaIncidencias = QStringLiteral("Minimo");
    QString TiempoForzarTerminacionAplicacion;
    bool ModoAdministradorActivado = false;
    bool ModoControlesNoVisiblesActivado = false;
    bool RegistroAccesosActivado = false;
    bool RegistrarAccesoATodasTablas = false;
    int RegistroAccesoHorizonte = 0;
    bool ResponsabilidadDocumentalActivada = false;
    bool AccesoWebLocalHost = false;
    bool DesactivarIndicesPorUsuarioEnBusquedas = false;
    QString TablasRegistradas;  // RegistrarAccesoATablas, one table a line
    bool MensajeriaInternaActivada = false;
    bool VisualizacionPreviaActivada = true;
    bool BusquedaClasicaActivada = false;
    bool DesactivarDiagnostico = false;
    bool ActivarDescargaAutomatica = true;
    bool MonitorizarActividadUsuario = false;
    QString CarpetaFTPClienteWebQZL;
    QString URLAccesoMenuWebDistribuidor;
    int RetardoGrabacionPDF = 5000;  // milliseconds
    // Look, per user then general
    QString AspectoAplicacion;  // the theme in force
    QString NombreClaveNotificaciones;
    QString Notificaciones;
    QString MagnificacionAplicacion = QStringLiteral("Auto");
    QString DimensionesVentanaPrincipal = QStringLiteral("FullScreen");
    QString ModalidadInterfazOperativa = QStringLiteral("Tabulada");
    QString AnularModalidadCoat;
    QString OpcionesDiagnostico;
    QString PolicyRules;
    QString NivelAccesoIA = QStringLiteral("Ninguno");
    // The name written into the first company of a new installation.
    QString PropietarioInstalacion;

    // ------------------------------------------------------------ derived
    QString MotorBaseDatos = QStringLiteral("Microsoft SQL Server");
    QString FechaCeroSQL = QStringLiteral("12/30/1899 00:00:00");  // the zero date in the SQL date format
    bool PrimeraEjecucion = false;  // the first-run keys were written this run
    bool NuevaInstalacion = false;  // the INI file was created this run

    QString SeccionUsuario() const;  // "Configuración " + the user's login name
    bool EstiloActivado() const { return OpcionesAspecto.contains(QLatin1String("Coat")); }
};

TStartupSettings& StartupSettings();

// The release label of the program; it ends the name of the INI key that
// records the notices already shown.
QString EtiquetaVersionPrograma();

// Names of a new installation's databases and data folder.
extern const QString AliasBaseDatosGeneralPorDefecto;  // "KGENERAL"
extern const QString AliasBaseDatosModeloPorDefecto;   // "KDAT"
extern const QString CarpetaDatosPorDefecto;           // "data"

// Fills the start-up settings from the program's command line and the INI
// file of the current folder. Opciones may hold "AnularModalidadCoat=SI".
void InicializarAplicacion(const QString& Opciones);
// The same with the command-line parameters (without the program itself)
// and the working folder given.
void InicializarAplicacion(const QString& Opciones, const QStringList& Parametros, const QString& DirectorioTrabajo);

// The magnification DPI for a magnification text and a window-size text
// (only while the styled look is on); the screen width of "Auto" with
// "FullScreen" is the primary screen's unless given.
void CalcularMagnificacion(const QString& Magnificacion, const QString& Dimensiones, int AnchoPantalla = -1);

// The login name of the user running the program; "Unknown" when there is none.
QString GetNombreUsuarioWindows();
// The computer's network host name.
QString GetNombreEquipo();
