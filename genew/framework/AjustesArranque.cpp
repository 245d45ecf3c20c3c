/*
 * Fills the single TStartupSettings object that StartupSettings returns. InicializarAplicacion
 * resets it, works out the folders, reads the command line, which may name the INI file, then
 * reads that file and passes the resulting paths and SQL settings to the shared RutasInstalacion
 * and AjustesSQL objects. Theme and magnification come last because they depend on the values
 * read. The order matters, as each step uses fields set by the ones before. Problems with the INI
 * file are shown as warnings and the start goes on with the values at hand.
 */
#include "genew/framework/AjustesArranque.h"

#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/RutinasGenerales.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <pwd.h>
#include <unistd.h>

const QString AliasBaseDatosGeneralPorDefecto = QStringLiteral("KGENERAL");
const QString AliasBaseDatosModeloPorDefecto = QStringLiteral("KDAT");
// Serves both as the value written to a new INI file and as the folder completarRutas falls back
// on when the INI names none.
const QString CarpetaDatosPorDefecto = QStringLiteral("data");

namespace {

const QString SeccionSQL = QStringLiteral("Microsoft SQL Server");
// These section names are part of the file format: changing one would make the settings of
// existing INI files unreachable. SeccionUsuario builds its per-user name from the same word.
const QString SeccionConfig = QStringLiteral("Configuración");

// Lets the rest of the code append file names directly; a folder that already ends in a slash is
// left as it is.
QString conBarra(const QString& carpeta)
{
    return carpeta.endsWith(QLatin1Char('/')) ? carpeta : carpeta + QLatin1Char('/');
}

// A folder named in the INI: relative names are taken in the working folder,
// because the service form later makes the program folder the current one.
QString carpetaAbsoluta(const QString& carpeta, const QString& base)
{
    // With base /srv/k/, "..\datos" becomes "../datos" and then /srv/datos. An absolute name
    // ignores the base, and an empty one stays empty instead of turning into the base folder.
    QString c = carpeta;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (c.isEmpty())
        return c;
    return QDir::cleanPath(QDir(base).absoluteFilePath(c));
}

QString carpetaDatosPrograma(const QString& programa)
{
    // The folder beside the program is tried before the shared one, and DATABASE.TXT inside is
    // what makes a candidate count. If neither has it, the first path is returned even though it
    // may not exist.
    const QStringList candidatas = {
        programa + QStringLiteral("data"),
        programa + QStringLiteral("../share/voskelt/data"),
    };
    for (const QString& c : candidatas)
        if (QFileInfo::exists(c + QStringLiteral("/DATABASE.TXT")))
            return conBarra(QDir::cleanPath(QFileInfo(c).absoluteFilePath()));
    return conBarra(programa + QStringLiteral("data"));
}

bool esClaveCodificada(const QString& texto)
{
    // Checks the shape only: "065066" passes, "1234" fails on its length and "abc" on its letters.
    // Empty text passes, so an empty password raises no warning.
    if (texto.size() % 3 != 0)
        return false;
    for (QChar c : texto)
        if (!c.isDigit())
            return false;
    return true;
}

void leerLineaComandos(TStartupSettings& s, const QStringList& parametros)
{
    // These fields are emptied first, so a value absent from the command line is left blank and
    // not carried over.
    s.CodigoUsuario.clear();
    s.PasswordUsuario.clear();
    s.NombreArchivoINI.clear();
    s.CodigoIdioma.clear();
    s.RelevoSesion.clear();
    s.ParametrosEntrada = parametros;
    QString clave;
    bool hayClave = false;
    bool nombrados = false;
    // A single parameter with '=' as its second character, such as U=ana, switches the whole line
    // to the named form; parameters without a known prefix are then ignored.
    for (const QString& p : parametros)
        if (p.size() >= 2 && p.at(1) == QLatin1Char('='))
            nombrados = true;
    if (nombrados) {
        for (const QString& p : parametros) {
            // The prefix is matched in either case while the value keeps its own. When a prefix is
            // repeated the last one wins.
            const QString prefijo = p.left(2).toUpper();
            const QString valor = p.mid(2);
            if (prefijo == QLatin1String("U="))
                s.CodigoUsuario = valor;
            else if (prefijo == QLatin1String("P=")) {
                clave = valor;
                hayClave = true;
            } else if (prefijo == QLatin1String("I="))
                s.NombreArchivoINI = valor;
            else if (prefijo == QLatin1String("T="))
                s.CodigoIdioma = valor;
            else if (prefijo == QLatin1String("R="))
                s.RelevoSesion = valor;
        }
    } else {
        // In the positional form, user and password are at positions 1 and 2 of the list, counting
        // from 0; value() gives an empty string when the list is shorter.
        s.CodigoUsuario = parametros.value(1);
        clave = parametros.value(2);
        hayClave = parametros.size() > 2;
    }
    // A password typed in the clear (or cut short) would unscramble into
    // garbage that no one can type at the login: it is refused with a reason.
    if (hayClave && !esClaveCodificada(clave)) {
        MensajeAdvertencia(QStringLiteral("La clave indicada en la línea de comandos no tiene la forma codificada "
                                          "(grupos de tres dígitos) y no se tendrá en cuenta."));
        clave.clear();
    }
    s.PasswordUsuario = DesencriptarTextoQZL(clave);
}

QString rutaArchivoINI(const TStartupSettings& s)
{
    // DirectorioTrabajo already ends in a slash, so a bare name is simply appended: with /srv/k/,
    // "B.INI" gives /srv/k/B.INI.
    if (s.NombreArchivoINI.isEmpty())
        return s.DirectorioTrabajo + QStringLiteral("TELQAR.INI");
    // A name with a folder (either separator) is used as it stands.
    if (s.NombreArchivoINI.contains(QLatin1Char('\\')) || s.NombreArchivoINI.contains(QLatin1Char('/')))
        return s.NombreArchivoINI;
    return s.DirectorioTrabajo + s.NombreArchivoINI;
}

bool flag(const TIniFile& ini, const QString& seccion, const QString& clave, const QString& defecto)
{
    // Only the exact text SI counts as true; "si", "1" or an empty value are false, even for a
    // setting whose default is SI.
    return ini.ReadString(seccion, clave, defecto) == QLatin1String("SI");
}

QString conDefectoSiVacio(const TIniFile& ini, const QString& seccion, const QString& clave, const QString& defecto)
{
    // The default is applied twice on purpose: a key that is present but blank reads as empty, and
    // the second test covers that case.
    const QString v = ini.ReadString(seccion, clave, defecto);
    return v.isEmpty() ? defecto : v;
}

// User section first, then the general one when empty there.
QString usuarioYGeneral(const TIniFile& ini, const QString& seccionUsuario, const QString& clave,
                        const QString& defecto)
{
    QString v = ini.ReadString(seccionUsuario, clave);
    if (v.isEmpty())
        v = ini.ReadString(SeccionConfig, clave, defecto);
    // Reached with an empty value when the general key is present but blank; the caller's default
    // then applies.
    return v.isEmpty() ? defecto : v;
}

// The keys of a new installation: the embedded database in the working
// folder, dates in ISO form.
void escribirInstalacionNueva(TIniFile& ini)
{
    ini.WriteString(SeccionSQL, QStringLiteral("ProviderMSSQL"), QStringLiteral("SQLite"));
    // For SQLite this key holds a folder, not a server name; completarRutas later makes it
    // absolute.
    ini.WriteString(SeccionSQL, QStringLiteral("NombreServidorSQL"), CarpetaDatosPorDefecto);
    ini.WriteString(SeccionSQL, QStringLiteral("AliasBaseDatosGeneral"), AliasBaseDatosGeneralPorDefecto);
    ini.WriteString(SeccionSQL, QStringLiteral("AliasBaseDatosModelo"), AliasBaseDatosModeloPorDefecto);
    ini.WriteString(SeccionConfig, QStringLiteral("FormatoFechaSQL"), QStringLiteral("yyyy-mm-dd"));
}

// Reads the INI file into s, first adding the keys of a new installation when there was no file.
// The steps on theme and mode override one another, so the later ones win; moving a block changes
// the outcome. Additions are saved once, at the end.
void leerArchivoINI(TStartupSettings& s, const QString& opciones, TIniFile& ini)
{
    bool cambiado = false;
    // Written before any setting is read, so the reads below find these values: the provider comes
    // out as SQLite and not as the SQLOLEDB.1 default.
    if (!ini.existed()) {
        escribirInstalacionNueva(ini);
        s.NuevaInstalacion = true;
        cambiado = true;
    }
    QStringList problemas = ini.problems();
    // "line 9: text" of the reader, in the user's language.
    for (QString& p : problemas)
        p.replace(QRegularExpression(QStringLiteral("^line (\\d+): ")), QStringLiteral("línea \\1: "));
    if (!problemas.isEmpty())
        MensajeAdvertencia(QStringLiteral("El archivo ") + s.PathArchivoINI
                           + QStringLiteral(" contiene líneas que no se entienden; se conservan pero no se tienen en "
                                            "cuenta:")
                           + CRLF + problemas.join(CRLF));

    s.NombreServidorSQL = ini.ReadString(SeccionSQL, QStringLiteral("NombreServidorSQL"));
    s.AliasBaseDatosGeneral = ini.ReadString(SeccionSQL, QStringLiteral("AliasBaseDatosGeneral"));
    s.AliasBaseDatosModelo = ini.ReadString(SeccionSQL, QStringLiteral("AliasBaseDatosModelo"));
    s.CodigoUsuarioSQL = conDefectoSiVacio(ini, SeccionSQL, QStringLiteral("CodigoUsuarioSQL"), QStringLiteral("sa"));
    s.ClaveUsuarioSQL = DesencriptarTextoQZL(ini.ReadString(SeccionSQL, QStringLiteral("ClaveUsuarioSQL")));
    // The second key is tried only when the first yields nothing; both hold the password in the
    // coded form.
    if (s.ClaveUsuarioSQL.isEmpty())
        s.ClaveUsuarioSQL = DesencriptarTextoQZL(ini.ReadString(SeccionSQL, QStringLiteral("PasswordInicioSesion")));
    s.AutenticacionWindows = flag(ini, SeccionConfig, QStringLiteral("AutenticacionWindows"), QStringLiteral("NO"));
    s.ProviderMSSQL = ini.ReadString(SeccionSQL, QStringLiteral("ProviderMSSQL"), QStringLiteral("SQLOLEDB.1"));
    s.PathBaseDatosGeneral = ini.ReadString(SeccionSQL, QStringLiteral("PathBaseDatosGeneral"));
    s.NombreIntercalacionMSSQL = conDefectoSiVacio(ini, SeccionSQL, QStringLiteral("NombreIntercalacionMSSQL"),
                                                   QStringLiteral("SQL_Latin1_General_Cp1_CI_AI"));
    s.DirectorioTemporalWindows =
        conDefectoSiVacio(ini, SeccionConfig, QStringLiteral("DirectorioTemporalWindows"), CarpetaTemporal());
    s.NivelAislamientoTransaccionesMSSQL = conDefectoSiVacio(
        ini, SeccionSQL, QStringLiteral("NivelAislamientoTransaccionesMSSQL"), QStringLiteral("READ UNCOMMITTED"));
    s.FormatoFechaSQL =
        conDefectoSiVacio(ini, SeccionConfig, QStringLiteral("FormatoFechaSQL"), QStringLiteral("mm/dd/yyyy"));
    {
        // A temporary object works out the zero date in the format just read; the shared
        // AjustesSQL() is not touched until completarRutas.
        TAjustesSQL ajustes;
        ajustes.FormatoFechaSQL = s.FormatoFechaSQL;
        s.FechaCeroSQL = ajustes.TextoFechaCero();
    }
    s.ReplicacionBDActivada =
        conDefectoSiVacio(ini, SeccionSQL, QStringLiteral("ReplicacionBDActivada"), QStringLiteral("NO"));
    s.VisualizarLogoEmpresaEnMenu = flag(ini, SeccionConfig, QStringLiteral("VisualizarLogoEmpresaEnMenu"), "NO");
    s.DesactivarFechaHoraEnListados = flag(ini, SeccionConfig, QStringLiteral("DesactivarFechaHoraEnListados"), "NO");
    s.NivelCapturaIncidencias =
        ini.ReadString(SeccionConfig, QStringLiteral("NivelCapturaIncidencias"), QStringLiteral("Minimo"));
    s.TiempoForzarTerminacionAplicacion = ini.ReadString(SeccionConfig, QStringLiteral("TiempoForzarTerminacionAplicacion"));
    s.ModoAdministradorActivado = flag(ini, SeccionConfig, QStringLiteral("ModoAdministradorActivado"), "NO");
    s.ModoControlesNoVisiblesActivado = flag(ini, SeccionConfig, QStringLiteral("ModoControlesNoVisiblesActivado"), "NO");
    s.RegistroAccesosActivado = flag(ini, SeccionConfig, QStringLiteral("RegistroAccesosActivado"), "NO");
    s.RegistrarAccesoATodasTablas = flag(ini, SeccionConfig, QStringLiteral("RegistrarAccesoATodasTablas"), "NO");
    {
        // Text that is not a whole number counts as 0, while surrounding blanks are accepted: " 30
        // " gives 30.
        bool ok = false;
        const int h = ini.ReadString(SeccionConfig, QStringLiteral("RegistroAccesoHorizonte"), QStringLiteral("0"))
                          .trimmed()
                          .toInt(&ok);
        s.RegistroAccesoHorizonte = ok ? h : 0;
    }
    s.ResponsabilidadDocumentalActivada = flag(ini, SeccionConfig, QStringLiteral("ResponsabilidadDocumentalActivada"), "NO");
    s.AccesoWebLocalHost = flag(ini, SeccionConfig, QStringLiteral("AccesoWebLocalHost"), "NO");
    s.DesactivarIndicesPorUsuarioEnBusquedas =
        flag(ini, SeccionConfig, QStringLiteral("DesactivarIndicesPorUsuarioEnBusquedas"), "NO");
    {
        // Turns the comma-separated names into text with one table on each line.
        TStringList tablas;
        tablas.SetCommaText(ini.ReadString(SeccionConfig, QStringLiteral("RegistrarAccesoATablas")));
        s.TablasRegistradas = tablas.Text();
    }
    s.MensajeriaInternaActivada = flag(ini, SeccionConfig, QStringLiteral("MensajeriaInternaActivada"), "NO");
    s.VisualizacionPreviaActivada = flag(ini, SeccionConfig, QStringLiteral("VisualizacionPreviaActivada"), "SI");
    s.BusquedaClasicaActivada = flag(ini, SeccionConfig, QStringLiteral("BusquedaClasicaActivada"), "NO");
    s.DesactivarDiagnostico = flag(ini, SeccionConfig, QStringLiteral("DesactivarDiagnostico"), "NO");
    s.ActivarDescargaAutomatica = flag(ini, SeccionConfig, QStringLiteral("ActivarDescargaAutomatica"), "SI");
    s.MonitorizarActividadUsuario = flag(ini, SeccionConfig, QStringLiteral("MonitorizarActividadUsuario"), "NO");
    s.CarpetaFTPClienteWebQZL = ini.ReadString(SeccionConfig, QStringLiteral("CarpetaFTPClienteWebQZL"));
    s.URLAccesoMenuWebDistribuidor = ini.ReadString(SeccionConfig, QStringLiteral("URLAccesoMenuWebDistribuidor"));
    {
        // The file gives seconds and the field holds milliseconds: 3 becomes 3000. Text that is
        // not a number gives 5000, the same as a missing key.
        bool ok = false;
        const int seg = ini.ReadString(SeccionConfig, QStringLiteral("RetardoGrabacionPDF"), QStringLiteral("5"))
                            .trimmed()
                            .toInt(&ok);
        s.RetardoGrabacionPDF = ok ? seg * 1000 : 5000;
    }

    // Theme, interface mode and look.
    const QString seccionUsuario = s.SeccionUsuario();
    s.AspectoAplicacion = usuarioYGeneral(ini, seccionUsuario, QStringLiteral("AspectoAplicacion"), QString());
    static const QStringList antiguos = {QStringLiteral("Clasico"), QStringLiteral("Windows"), QStringLiteral("evo"),
                                         QStringLiteral("evo+")};
    // A missing theme or one of these four names is replaced by the default theme; the comparison
    // is exact, including case.
    if (s.AspectoAplicacion.isEmpty() || antiguos.contains(s.AspectoAplicacion))
        s.AspectoAplicacion = s.TemaPorDefecto;
    QString etiqueta = EtiquetaVersionPrograma();
    // Label "1.0" becomes 1_0, so the key is Notificaciones_v1_0. Each version label thus has its
    // own list, which is empty until something is noted under it.
    etiqueta.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
    s.NombreClaveNotificaciones = QStringLiteral("Notificaciones_v") + etiqueta;
    s.Notificaciones = ini.ReadString(seccionUsuario, s.NombreClaveNotificaciones);
    // The added commas make the test match whole entries only: "Temas" does not count as "Tema".
    // Until the user's list has that entry, the theme read above is replaced.
    if (!(QStringLiteral(",") + s.Notificaciones + QStringLiteral(",")).contains(QLatin1String(",Tema,")))
        s.AspectoAplicacion = QStringLiteral("Vevovudu");
    s.MagnificacionAplicacion =
        usuarioYGeneral(ini, seccionUsuario, QStringLiteral("MagnificacionAplicacion"), QStringLiteral("Auto"));
    s.DimensionesVentanaPrincipal =
        usuarioYGeneral(ini, seccionUsuario, QStringLiteral("DimensionesVentanaPrincipal"), QStringLiteral("FullScreen"));
    s.ModalidadInterfazOperativa =
        usuarioYGeneral(ini, seccionUsuario, QStringLiteral("ModalidadInterfazOperativa"), QStringLiteral("Tabulada"));
    // For these programs the classic mode replaces whatever mode the INI gave.
    for (const char* ejecutable : {"HUSKERN.EXE", "JALVERT.EXE", "OLMBRAK.EXE", "TELQAR.EXE", "KessarERP.EXE"})
        if (EsEjecutableActual(QString::fromLatin1(ejecutable)))
            s.ModalidadInterfazOperativa = QStringLiteral("Clasica");
    // The caller's option outranks the file. As it leaves the field filled, the first-run block
    // below is then not entered.
    if (opciones.contains(QLatin1String("AnularModalidadCoat=SI")))
        s.AnularModalidadCoat = QStringLiteral("SI");
    else
        s.AnularModalidadCoat = usuarioYGeneral(ini, seccionUsuario, QStringLiteral("AnularModalidadCoat"), QString());
    // An empty value means that neither section has the key, which is how a first run is
    // recognised; writing NO below ends that state. An existing INI without the key also gets
    // here, so PrimeraEjecucion can be set when NuevaInstalacion is not.
    if (s.AnularModalidadCoat.isEmpty()) {
        // First run: the look of a new installation is written for the next
        // runs. This first run shows the tabbed mode, where every window the
        // new user opens is in sight; the side menu with favourites written
        // for the later runs starts with the second one.
        ini.WriteString(SeccionConfig, QStringLiteral("AnularModalidadCoat"), QStringLiteral("NO"));
        ini.WriteString(SeccionConfig, QStringLiteral("AspectoAplicacion"), QStringLiteral("Vevovudu"));
        ini.WriteString(SeccionConfig, QStringLiteral("MagnificacionAplicacion"), QStringLiteral("Auto"));
        ini.WriteString(SeccionConfig, QStringLiteral("DimensionesVentanaPrincipal"), QStringLiteral("FullScreen"));
        ini.WriteString(SeccionConfig, QStringLiteral("ModalidadInterfazOperativa"), QStringLiteral("Lateral"));
        // Without this the values written above would not reach the file and the next start would
        // count as a first run again.
        cambiado = true;
        s.PrimeraEjecucion = true;
        s.AnularModalidadCoat = QStringLiteral("NO");
        s.AspectoAplicacion = QStringLiteral("Vevovudu");
        s.MagnificacionAplicacion = QStringLiteral("Auto");
        s.DimensionesVentanaPrincipal = QStringLiteral("FullScreen");
        s.ModalidadInterfazOperativa = QStringLiteral("Tabulada");
    }
    // Must follow the first-run block and the theme choice, since it overrides both; Basic is the
    // one theme that SI leaves in place.
    if (s.AnularModalidadCoat == QLatin1String("SI") && s.AspectoAplicacion != QLatin1String("Basic"))
        s.AspectoAplicacion = QStringLiteral("Windows");

    static const char* const diagnosticos[] = {"DiagnosticoConfiguracionRegistro", "DiagnosticoComprobacionDLLs",
                                               "DiagnosticoRealizacionBackupBD", "DiagnosticoAgenteMSSQL",
                                               "DiagnosticoPswMSSQL"};
    // Collects one Name=value line for each diagnostic from the user's section alone; a missing
    // key counts as SI, so a diagnostic stays on until it is turned off.
    QStringList lineas;
    for (const char* d : diagnosticos)
        lineas << QString::fromLatin1(d) + QLatin1Char('=')
                      + ini.ReadString(seccionUsuario, QString::fromLatin1(d), QStringLiteral("SI"));
    s.OpcionesDiagnostico = lineas.join(CRLF);
    s.PolicyRules = ini.ReadString(SeccionConfig, QStringLiteral("PolicyRules"));
    s.NivelAccesoIA = ini.ReadString(SeccionConfig, QStringLiteral("NivelAccesoIA"), QStringLiteral("Ninguno"));
    s.PropietarioInstalacion = ini.ReadString(SeccionConfig, QStringLiteral("PropietarioInstalacion"));

    // Only a new installation or a first run rewrites the file; other starts leave it as it was.
    if (cambiado) {
        // The data folder of a new installation comes before its INI file: a
        // second copy started meanwhile reads the INI and expects the folder.
        if (s.NuevaInstalacion)
            QDir(s.DirectorioTrabajo).mkpath(CarpetaDatosPorDefecto);
        // A failed save, for example in a read-only folder, only warns: the settings already in s
        // still serve this run.
        try {
            ini.UpdateFile();
        } catch (const Exception& e) {
            MensajeAdvertencia(QStringLiteral("No ha sido posible grabar el archivo ") + s.PathArchivoINI
                               + QStringLiteral(". Motivo: ") + e.Message);
        }
    }
}

// Folders the rest of the program finds through the installation's paths.
void completarRutas(TStartupSettings& s)
{
    // The embedded database lives in a folder: relative to the working folder,
    // "data" of the working folder when the INI names none.
    if (s.ProviderMSSQL.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        s.NombreServidorSQL = carpetaAbsoluta(
            s.NombreServidorSQL.isEmpty() ? CarpetaDatosPorDefecto : s.NombreServidorSQL, s.DirectorioTrabajo);
    // An empty key selects the program's own data folder, which is already absolute; a named
    // folder is resolved against the working folder.
    const QString estructuras = s.PathBaseDatosGeneral.isEmpty()
                                    ? s.DirectorioDatosPrograma
                                    : carpetaAbsoluta(s.PathBaseDatosGeneral, s.DirectorioTrabajo);
    // From here on other code takes these values from the shared objects, so this must run after
    // the INI has been read.
    RutasInstalacion().PathBaseDatosGeneral = estructuras;
    RutasInstalacion().DirectorioTemporal = s.DirectorioTemporalWindows;
    AjustesSQL().FormatoFechaSQL = s.FormatoFechaSQL;
    AjustesSQL().AliasBaseDatosGeneral = s.AliasBaseDatosGeneral;
}

}  // namespace

TStartupSettings& StartupSettings()
{
    // Created on the first call and reset in place afterwards, so references handed out earlier
    // remain valid and see the new values.
    static TStartupSettings s;
    return s;
}

// Also forms part of the notifications key, so a new label starts that list afresh and the theme
// is forced again until the list has its "Tema" entry.
QString EtiquetaVersionPrograma() { return QStringLiteral("1.0"); }

QString TStartupSettings::SeccionUsuario() const
{
    // For the account ana this gives "Configuración ana", the section that is looked up before the
    // general one.
    return QStringLiteral("Configuración ") + GetNombreUsuarioWindows();
}

QString GetNombreUsuarioWindows()
{
    // The account comes from the effective user id, then from USER, then from a fixed word, so the
    // result is not empty and always forms a usable section name. The text is copied at once
    // because getpwuid returns storage that a later call may overwrite.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? QStringLiteral("Unknown") : env;
}

QString GetNombreEquipo()
{
    // Zero-filled and passed one byte short, so the text stays terminated even when a long host
    // name is cut.
    char buf[260] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buf);
}

void InicializarAplicacion(const QString& Opciones)
{
    // Qt puts the program's own path first in arguments(); it is removed so that positions count
    // from the first real parameter. The current folder is taken now as the working folder.
    QStringList parametros = QCoreApplication::arguments();
    if (!parametros.isEmpty())
        parametros.removeFirst();
    InicializarAplicacion(Opciones, parametros, QDir::currentPath());
}

void InicializarAplicacion(const QString& Opciones, const QStringList& Parametros, const QString& DirectorioTrabajo)
{
    TStartupSettings& s = StartupSettings();
    // Starts from the defaults so that a second call inherits nothing from the first.
    s = TStartupSettings();
    s.NombreEquipo = GetNombreEquipo();
    s.DirectorioPrograma = conBarra(QCoreApplication::applicationDirPath());
    s.DirectorioTrabajo = conBarra(QDir(DirectorioTrabajo).absolutePath());
    s.DirectorioDatosPrograma = carpetaDatosPrograma(s.DirectorioPrograma);
    s.Plataforma = GetValorTexto(QStringLiteral("Plataforma"), DescripcionSistemaOperativo());
    if (s.Plataforma == QLatin1String("Windows XP"))
        s.OpcionesAspecto.replace(QLatin1String("Coat"), QString());

    bool ok = false;
    const int dpi = LeerValorRegistro(QStringLiteral("RootKey=HKEY_CURRENT_USER\r\n"
                                                     "Clave=\\Control Panel\\Desktop\\WindowMetrics\\\r\n"
                                                     "NombreValor=AppliedDPI\r\nTipo=dword\r\nOpciones=Silenciosa"))
                        .toInt(&ok);
    // 96 is used when the value is missing, is not a number or is not positive, which also keeps
    // the divisions below meaningful.
    s.AppliedDPI = ok && dpi > 0 ? dpi : 96;
    QStringList magnificaciones = s.ListaMagnificaciones.split(QLatin1Char(','));
    // Adds the DPI to the entries with a percentage. At 96 the step is 12, so index 1 gets
    // (96dpi), index 2 (108dpi) and index 3 (120dpi). The division is whole, so 144 also steps by
    // 12. CalcularMagnificacion reads the number back from this same text, so both must change
    // together.
    for (int i = 0; i < magnificaciones.size(); ++i)
        if (magnificaciones[i].contains(QLatin1Char('%')))
            magnificaciones[i] += QStringLiteral(" (%1dpi)").arg((i - 1) * (s.AppliedDPI / 96) * 12 + s.AppliedDPI);
    s.ListaMagnificaciones = magnificaciones.join(QLatin1Char(','));

    s.ArchivoAyuda = RutaAyuda();
    // Must come before the INI path is built, since the I= parameter may name the file.
    leerLineaComandos(s, Parametros);
    s.PathArchivoINI = rutaArchivoINI(s);
    InstalarPreguntarIAGrid();
    // If reading stops half way, the fields already read keep their values and the rest keep their
    // defaults; completarRutas still runs on that mixture.
    try {
        TIniFile ini(s.PathArchivoINI);
        leerArchivoINI(s, Opciones, ini);
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("No ha sido posible leer los parámetros del archivo ") + s.PathArchivoINI
                           + QStringLiteral(". ") + QStringLiteral("Se utilizarán los parámetros por defecto."));
    }
    completarRutas(s);
    // "RemoteDesktop_0xc0000006_Error" lifted a hard working-set limit that
    // this platform does not impose.
    if (s.AnularModalidadCoat == QLatin1String("SI"))
        s.OpcionesAspecto.replace(QLatin1String("Coat"), QString());
    if (s.EstiloActivado()) {
        // These two themes have no style file to look for. For another theme whose file is absent,
        // ArchivoEstiloVisual is left as it was.
        if (s.AspectoAplicacion != QLatin1String("Windows") && s.AspectoAplicacion != QLatin1String("Basic")) {
            const QString estilo = s.DirectorioPrograma + QStringLiteral("Styles/") + s.AspectoAplicacion
                                   + QStringLiteral(".vsf");
            if (QFileInfo::exists(estilo))
                s.ArchivoEstiloVisual = estilo;
        }
        CalcularMagnificacion(s.MagnificacionAplicacion, s.DimensionesVentanaPrincipal);
    }
}

// Sets MagnificacionDPI in one of three ways: from the DPI written in a chosen magnification, from
// a fixed window size, or from the screen width when both settings are automatic. It works on the
// shared settings and does nothing while the style is off.
void CalcularMagnificacion(const QString& Magnificacion, const QString& Dimensiones, int AnchoPantalla)
{
    TStartupSettings& s = StartupSettings();
    if (!s.EstiloActivado())
        return;
    s.MagnificacionDPI = s.ReferenceDPI;
    if (Magnificacion != QLatin1String("Auto")) {
        bool ok = false;
        // "125% (120dpi)" gives 120; text without a readable number in the brackets falls back to
        // the applied DPI.
        const int dpi = ExtraerTextoEntre(Magnificacion, QStringLiteral("("), QStringLiteral("dpi)")).trimmed().toInt(&ok);
        s.MagnificacionDPI = ok ? dpi : s.AppliedDPI;
    } else if (Dimensiones != QLatin1String("FullScreen")) {
        // Tokens count from 0, so the size is the second word of the setting, in the form
        // 1280x720. Width and height fall back separately when unreadable.
        const QString tam = ExtraerToken(1, Dimensiones, QStringLiteral(" "));
        bool okW = false;
        bool okH = false;
        int w = ExtraerToken(0, tam, QStringLiteral("x")).toInt(&okW);
        int h = ExtraerToken(1, tam, QStringLiteral("x")).toInt(&okH);
        if (!okW)
            w = 1280;
        if (!okH)
            h = 720;
        // The larger ratio belongs to the tighter side, so the contents fit both ways. With both
        // DPI values at 96, 1280x720 gives ratios of about 0.767 and 0.917, hence 104, and
        // rounding down to a multiple of 12 gives 96; 1920x1080 gives 161 and then 156.
        const double ratio = std::max(969.0 / (w - 16), 609.0 / (h - 56));
        const int dpi = static_cast<int>((s.AppliedDPI / 96.0) * (s.ReferenceDPI / ratio));
        s.MagnificacionDPI = dpi / 12 * 12;
    } else {
        int ancho = AnchoPantalla;
        // A negative width asks for the primary screen's; with no screen the width is 0 and the
        // applied DPI is used unchanged.
        if (ancho < 0) {
            const QScreen* pantalla = QGuiApplication::primaryScreen();
            ancho = pantalla ? pantalla->geometry().width() : 0;
        }
        // Whole division again: 96 over 96 gives a step of 12 and 192 over 96 gives 24. max()
        // keeps a zero reference from dividing.
        const int paso = (s.AppliedDPI / std::max(1, s.ReferenceDPI)) * 12;
        // Tested from the widest down, so the first match is the right band: at 96 DPI with a step
        // of 12, a width of 1920 gives 120 and 2160 gives 132.
        if (ancho >= 2160)
            s.MagnificacionDPI = s.AppliedDPI + 3 * paso;
        else if (ancho >= 1440)
            s.MagnificacionDPI = s.AppliedDPI + 2 * paso;
        else if (ancho >= 1280)
            s.MagnificacionDPI = s.AppliedDPI + paso;
        else
            s.MagnificacionDPI = s.AppliedDPI;
    }
    // Must stay last, because the calculations above still need the earlier reference; a further
    // call starts from the applied DPI.
    s.ReferenceDPI = s.AppliedDPI;
}
