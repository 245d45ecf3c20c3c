// The web-browser window and browser controls, the release notes, the suite's
// outside programs, the command line for a restart, component registration
// and the installation diagnosis.
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/helpers/Sistema.h"
#include "genew/framework/DocumentosExternos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/TfGENEWEBB.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Desktop.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/core/StringList.h"
#include "platform/widgets/WebView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

void ShowWebBrowser(const QString& URL, const QString& Opciones)
{
    TfGENEWEBB ventana;
    ventana.PanelControl->setVisible(Opciones.contains(QLatin1String("Interactivo")));
    ventana.URL->setText(URL);
    ventana.Ir();
    Interaction().execDialog(ventana);
}

void MostrarTextoEnWebBrowser(const QString& Texto, WebView* WebBrowser)
{
    if (!WebBrowser)
        return;
    const QString nombre = Seam<ServiciosSQL>::isInstalled() ? ServiciosSQLPrograma().NombreTablaTemporal(fGENEINIC, 0)
                                                               : QStringLiteral("TEMP") + NuevoGUIDTexto().left(8);
    const QString carpeta = CarpetaTemporalInstalacion();
    QDir().mkpath(carpeta);
    const QString ruta = carpeta + nombre + QStringLiteral(".html");
    QFile::remove(ruta);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(Texto.toUtf8()) < 0)
        throw EInOutError(QStringLiteral("No se puede crear el archivo: ") + ruta);
    f.close();
    // The same file name again must show the new text: read it again.
    const QUrl direccion = QUrl::fromLocalFile(ruta);
    if (WebBrowser->url() == direccion)
        WebBrowser->reload();
    else
        WebBrowser->load(direccion);
}

void NavegarAPaginaEnBlanco(WebView* WebBrowser)
{
    MostrarTextoEnWebBrowser(QString(), WebBrowser);
    EsperarMilisegundos(100);
}

QString DireccionTema(const QString& ThemeHintText)
{
    const int p = ThemeHintText.indexOf(QLatin1String("URL="));
    if (p < 0)
        return QString();
    const QString resto = ThemeHintText.mid(p + 4);
    const int fin = resto.indexOf(QStringLiteral("·"));
    return (fin < 0 ? resto : resto.left(fin)).trimmed();
}

void OnImagenQZLClick(QObject*)
{
    const QString url = DireccionTema(fGENEINIC ? fGENEINIC->ThemeHintText : QString());
    if (!url.isEmpty())
        ShowWebBrowser(url, QString());
}

void VerLoNuevoDe(const QString&)
{
    const QString ruta = CarpetaPrograma() + QStringLiteral("Lo Nuevo de Kessar ") +
                         (fGENEINIC ? fGENEINIC->PalabraProducto() : QStringLiteral("ERP")) + QLatin1Char(' ') +
                         EtiquetaVersionPrograma() + QStringLiteral(".pdf");
    if (!QFileInfo::exists(ruta))
        MensajeAdvertencia(QStringLiteral("¡No se encuentra el documento de novedades ") + ruta + QStringLiteral("!"));
    else
        TheDesktop().open(QUrl::fromLocalFile(ruta), [ruta] {
            MensajeAdvertencia(QStringLiteral("¡No hay ningún programa que pueda abrir el documento de novedades ") + ruta +
                               QStringLiteral("!"));
        });
}

void AccesoMensajeriaInterna(const QString& Parametros)
{
    const TStartupSettings& s = StartupSettings();
    if (!s.MensajeriaInternaActivada)
        return;
    // The user signed in now, who may have typed the code at the login, as
    // its own word: the program reads its arguments by place. The password
    // never travels on a command line: its place holds the word the program
    // takes for none, and it asks for the password itself.
    const QString usuario = fGENEINIC && !fGENEINIC->CodigoUsuarioActual.isEmpty() ? fGENEINIC->CodigoUsuarioActual
                                                                                   : s.CodigoUsuario;
    EjecutarPrograma(CarpetaPrograma() + QStringLiteral("LORKAST.EXE"),
                     QStringList{usuario, QStringLiteral("Indefinida")} + QProcess::splitCommand(Parametros),
                     QString());
}

void AccesoSoporteRemotoClick(QObject*)
{
    const QString cliente = CarpetaPrograma() + ArchivoSoporteRemoto;
    if (QFileInfo::exists(cliente))
        EjecutarPrograma(cliente, QStringList(), QString());
    else
        TheDesktop().open(QUrl(URLDescargaSoporteRemoto), [] {
            MensajeAdvertencia(QStringLiteral("¡No hay ningún navegador que pueda abrir la página del Soporte Remoto! "
                                              "Ábrala en su navegador: ") +
                               URLDescargaSoporteRemoto);
        });
}

bool ExecuteWindowsProgram(const QString& Programa, const QString& Modo)
{
    return EjecutarPrograma(Programa, Modo);
}

QString GetParametrosEntrada()
{
    const TStartupSettings& s = StartupSettings();
    // The user signed in now, who may have typed the code at the login.
    const QString usuario = fGENEINIC && !fGENEINIC->CodigoUsuarioActual.isEmpty() ? fGENEINIC->CodigoUsuarioActual
                                                                                   : s.CodigoUsuario;
    return QStringLiteral(" U=") + usuario + QStringLiteral(" I=") + s.NombreArchivoINI +
           QStringLiteral(" T=") + s.CodigoIdioma + QStringLiteral(" P=") + EncriptarTextoQZL(QString());
}

void RegistrarLibreriaCAPICOM()
{
    MensajeInformacion(QStringLiteral("En este sistema no hay que registrar la librería CAPICOM: las firmas "
                                      "electrónicas se verifican sin ella."));
}

void RegistrarLibreriaKessarERPnet()
{
    MensajeInformacion(QStringLiteral("En este sistema no hay que registrar la librería KessarERPnet") +
                       EtiquetaVersionPrograma().replace(QLatin1Char('.'), QLatin1Char('_')) +
                       QStringLiteral(".dll ni Microsoft .NET Framework: sus funciones forman parte del programa."));
}

bool DiagnosticoInstalacionOK(const QString& Opciones)
{
    if (VentanaDiagnosticoInstalacion* ventana = Seam<VentanaDiagnosticoInstalacion>::installed())
        return ventana->DiagnosticoInstalacionOK(Opciones);
    const TStartupSettings& s = StartupSettings();
    TStringList claves;
    claves.SetText(s.OpcionesDiagnostico);
    auto activa = [&claves](const char* clave) { return claves.Values(QLatin1String(clave)) == QLatin1String("SI"); };
    QStringList anomalias;
    if (Opciones == QLatin1String("Configuracion") && activa("DiagnosticoConfiguracionRegistro")) {
        // The settings of this workstation the program relies on.
        const QString temporal = CarpetaTemporalInstalacion();
        const QFileInfo fi(temporal);
        if (!fi.isDir() || !fi.isWritable())
            anomalias << QStringLiteral("La carpeta temporal ") + temporal +
                             QStringLiteral(" no existe o no se puede escribir en ella.");
    } else if (Opciones == QLatin1String("RegistroDLL") && activa("DiagnosticoComprobacionDLLs")) {
        // Nothing is registered on this system. The outside programs for
        // documents are optional and their own calls explain what is missing,
        // so a machine without them is noted in the log and not warned about
        // at every start (nor more than once a run).
        static bool anotado = false;
        if (!anotado) {
            anotado = true;
            if (documentos::RutaLibreOffice().isEmpty())
                qInfo("Diagnóstico: LibreOffice (programa soffice) no está instalado; los documentos Word no se "
                      "podrán leer, rellenar ni imprimir.");
            if (QStandardPaths::findExecutable(QStringLiteral("pdfsig")).isEmpty())
                qInfo("Diagnóstico: el verificador de firmas pdfsig (paquete poppler-utils) no está instalado.");
        }
    } else if (Opciones == QLatin1String("MotorBaseDatos") && activa("DiagnosticoPswMSSQL")) {
        // An embedded database file has no login, nor does a connection with
        // the system's authentication; a server login must have a password.
        if (s.ProviderMSSQL.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0 && !s.AutenticacionWindows
            && s.ClaveUsuarioSQL.isEmpty())
            anomalias << QStringLiteral("El usuario ") + s.CodigoUsuarioSQL +
                             QStringLiteral(" del servidor de base de datos no tiene contraseña.");
    }
    if (!anomalias.isEmpty())
        MensajeAdvertencia(QStringLiteral("Diagnóstico de la instalación:") + CRLF + CRLF + anomalias.join(CRLF));
    return true;
}
