// The service form's mail: the dispatcher, SMTP, the hand-off to the desktop
// mail program (where the suite used Outlook or Simple MAPI), and the mailing
// of a document to a customer, supplier or member of staff.
#include "genew/framework/Correo.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Desktop.h"
#include "platform/core/Text.h"
#include "platform/mail/Smtp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

QString ServiciosCorreo::GetCfgCorreoElectronico(const QString&, const QString&) { return QString(); }
QString ServiciosCorreo::GetValorInstruccionTabla(const QString&, const QString&, const QString&) { return QString(); }
QString ServiciosCorreo::GetAsuntoEMailEnvioDocs(const QString&) { return QString(); }
QString ServiciosCorreo::GetTextoEMailEnvioDocs(const QString&) { return QString(); }

namespace {


QStringList Lineas(const QString& t) { return t.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))); }

// The value of a name=value line; the name compared as given (the other data
// of a mail and the document request are written by the program itself).
QString Valor(const QString& Lista, const QString& Nombre)
{
    for (const QString& l : Lineas(Lista))
        if (l.startsWith(Nombre + QLatin1Char('=')))
            return l.mid(Nombre.size() + 1);
    return QString();
}

bool Tiene(const QString& Lista, const QString& Nombre)
{
    for (const QString& l : Lineas(Lista))
        if (l.startsWith(Nombre + QLatin1Char('=')))
            return true;
    return false;
}

// Addresses of a ";" list, trimmed, empty ones dropped.
QStringList Direcciones(const QString& Lista)
{
    QStringList r;
    for (const QString& d : Lista.split(QLatin1Char(';')))
        if (!d.trimmed().isEmpty())
            r << d.trimmed();
    return r;
}

// The files of a "|" list up to its first empty item; missing files skipped.
QStringList Adjuntos(const QString& Lista)
{
    QStringList r;
    for (const QString& a : Lista.split(QLatin1Char('|'))) {
        if (a.isEmpty())
            break;
        if (QFileInfo(a).isFile())
            r << a;
    }
    return r;
}

// The Outlook and MAPI recipients: the addresses, then the copy address as
// the last line; first To, middle CC, the last BCC when a copy was given.
void RepartirDestinatarios(const QString& DireccionEMail, const QString& CopiaOculta, QStringList& Para,
                           QStringList& Copia, QStringList& Oculta)
{
    QStringList l = Direcciones(DireccionEMail);
    const QString cc = CopiaOculta.trimmed();
    if (!cc.isEmpty())
        l << cc;
    for (int i = 0; i < l.size(); ++i) {
        if (!cc.isEmpty() && i == l.size() - 1)
            Oculta << l[i];
        else if (i == 0)
            Para << l[i];
        else
            Copia << l[i];
    }
}

// Whether the mail settings name an SMTP server to send through.
bool TieneServidorSMTP(const QString& Configuracion)
{
    return !ValorConfiguracionCorreo(Configuracion, QStringLiteral("ServidorSMTP")).trimmed().isEmpty();
}

const QString kSinServidorMasivo = QStringLiteral(
    "¡No es posible enviar correo electrónico masivo sin un servidor SMTP! Indique ServidorSMTP(Masivo) (y, si "
    "hacen falta, PuertoSSL(Masivo), NivelSeguridad(Masivo), CodigoUsuarioSMTP(Masivo), ClaveAccesoSMTP(Masivo) y "
    "CuentaFromSMTP(Masivo)) en la configuración de correo electrónico de los parámetros globales o de su "
    "configuración personal.");

// What the user is told when the desktop's mail program did not take a
// mail: where to give the program a server of its own instead.
QString ErrorProgramaCorreo(int Resultado)
{
    if (Resultado == mail::CorreoSinAdjunto)
        return QStringLiteral("¡No ha sido posible preparar el correo: falta alguno de sus archivos adjuntos!");
    return QStringLiteral(
        "¡No hay ningún programa de correo en este equipo que pueda enviar el mensaje! Instale uno, o haga que el "
        "programa envíe el correo por su cuenta: en los Parámetros Globales (dentro del menú Tablas, Parámetros), "
        "página E-Mail, elija Indy en Cliente SMTP y escriba su servidor de correo en Servidor SMTP.");
}

// A new mail handed to the desktop's mail program, with the recipients as
// the Outlook and MAPI settings share them out; the program's answer.
int EntregarAProgramaCorreo(const QString& DireccionEMail, const QString& CopiaOculta, const QString& Asunto,
                            const QString& Texto, const QString& ArchivosAdjuntos)
{
    QStringList para, copia, oculta;
    RepartirDestinatarios(DireccionEMail, CopiaOculta, para, copia, oculta);
    return Seam<mail::ProgramaCorreo>::get().NuevoCorreo(para, copia, oculta, Asunto, Texto,
                                                         Adjuntos(ArchivosAdjuntos));
}

// The body of a mail of the HTML kind: the text with its line breaks as
// "<br/>" inside a page, or the text itself when it is a page already.
QString CuerpoHTML(const QString& Texto)
{
    if (Texto.contains(QLatin1String("<body"), Qt::CaseInsensitive))
        return Texto;
    QString t = Texto;
    t.replace(CRLF, QLatin1String("<br/>")).replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QStringLiteral("<html><body>") + t + QStringLiteral("</body></html>");
}

// The first row of a statement on the company database ("" on error or none).
QString PrimeraFila(const QString& Sentencia, const QString& Opciones = QStringLiteral("Silenciosa"))
{
    const QString r = ServiciosSQLPrograma().EjecutarSentenciaSQL(Sentencia, QStringLiteral("Database"), Opciones);
    if (r.startsWith(QLatin1String("Error.")))
        return QString();
    return r.section(CRLF, 0, 0);
}

// Deletes a file when the scope ends (the renamed document, sent or not).
class ArchivoTemporal {
public:
    explicit ArchivoTemporal(QString Ruta) : m_ruta(std::move(Ruta)) {}
    ~ArchivoTemporal()
    {
        if (!m_ruta.isEmpty())
            QFile::remove(m_ruta);
    }
    ArchivoTemporal(const ArchivoTemporal&) = delete;
    ArchivoTemporal& operator=(const ArchivoTemporal&) = delete;

private:
    QString m_ruta;
};

}  // namespace

QString ValorConfiguracionCorreo(const QString& Configuracion, const QString& Nombre)
{
    for (const QString& l : Lineas(Configuracion)) {
        const int p = l.indexOf(QLatin1Char('='));
        if (p > 0 && l.left(p).trimmed().compare(Nombre, Qt::CaseInsensitive) == 0)
            return l.mid(p + 1);
    }
    return QString();
}

namespace {

// The SMTP message of the mail settings: server, security, login, sender
// (the company's name; the settings' sender, else the login when it is an
// address, else the copies' account), the first address as recipient and the
// others as copies, the copy address (or the copies' account) as blind copy.
// None without an address.
std::optional<mail::MensajeSmtp> MensajeDeConfiguracion(int CodigoEmpresa, const QString& ConfiguracionSMTP,
                                                        const QString& DireccionEMail, const QString& Asunto,
                                                        const QString& Texto, const QString& ArchivosAdjuntos,
                                                        const QString& EMailDestinatarioCC)
{
    auto cfg = [&](const char* n) { return ValorConfiguracionCorreo(ConfiguracionSMTP, QLatin1String(n)); };
    mail::MensajeSmtp m;
    m.Servidor = cfg("ServidorSMTP").trimmed();
    m.Puerto = cfg("PuertoSSL").trimmed().toInt();
    // The protocol words of old settings ("TLSv1.1", "SSLv2.3", "SSLv3.0")
    // name versions nobody may use any more: every level is TLS 1.2 or later.
    const QString nivel = cfg("NivelSeguridad");
    if (nivel.contains(QLatin1String("TLS")))
        m.Seguridad = mail::Cifrado::StartTls;
    else if (nivel.contains(QLatin1String("SSL")))
        m.Seguridad = mail::Cifrado::Tls;
    m.Usuario = cfg("CodigoUsuarioSMTP");
    m.Clave = cfg("ClaveAccesoSMTP");
    m.NombreRemitente = ServiciosSQLPrograma()
                            .EjecutarSentenciaSQL(QStringLiteral("SELECT Nombre FROM EMPRESA WHERE Codigo = ") +
                                                      QString::number(CodigoEmpresa),
                                                  QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"))
                            .section(CRLF, 0, 0);
    if (m.NombreRemitente.startsWith(QLatin1String("Error.")))
        m.NombreRemitente.clear();
    const QString copias = cfg("CuentaSMTPCopiasDocumentos").trimmed();
    m.Remitente = cfg("CuentaFromSMTP").trimmed();
    if (m.Remitente.isEmpty())
        m.Remitente = m.Usuario.contains(QLatin1Char('@')) ? m.Usuario.trimmed() : copias;
    m.Asunto = Asunto;
    const QStringList dirs = Direcciones(DireccionEMail);
    if (dirs.isEmpty())
        return std::nullopt;
    m.Para = {dirs.first()};
    m.Copia = dirs.mid(1);
    const QString oculta = EMailDestinatarioCC.trimmed().isEmpty() ? copias : EMailDestinatarioCC.trimmed();
    m.CopiaOculta = Direcciones(oculta);
    m.Texto = Texto;
    m.ConfirmacionLectura = cfg("SolicitarConfirmacionLectura").trimmed() == QLatin1String("SI");
    m.Adjuntos = Adjuntos(ArchivosAdjuntos);
    return m;
}


// A mail sent by SMTP where the mail client would send it without showing
// it (a mass mailing, "SinDialogo"); ComoHTML: the client's mail of the HTML
// kind. False without an address.
bool EnviarEMailSinMostrar(int CodigoEmpresa, const QString& ConfiguracionSMTP, const QString& DireccionEMail,
                           const QString& Asunto, const QString& Texto, const QString& ArchivosAdjuntos,
                           const QString& EMailDestinatarioCC, bool ComoHTML)
{
    // The copy address alone, as the mail client would take it, when there
    // is no main address.
    const QString direccion = Direcciones(DireccionEMail).isEmpty() ? EMailDestinatarioCC : DireccionEMail;
    std::optional<mail::MensajeSmtp> m =
        MensajeDeConfiguracion(CodigoEmpresa, ConfiguracionSMTP, direccion, Asunto, Texto, ArchivosAdjuntos,
                               EMailDestinatarioCC);
    if (!m)
        return false;
    // The mail client's kind of mail: the text as the HTML body, line by
    // line, beside the plain text (a text that is HTML already goes as it is),
    // and its delivery receipt, asked of the server as a notice of delivery.
    if (ComoHTML) {
        m->Html = CuerpoHTML(Texto);
        m->ConfirmacionEntrega =
            ValorConfiguracionCorreo(ConfiguracionSMTP, QStringLiteral("SolicitarConfirmacionEntrega")).trimmed() ==
            QLatin1String("SI");
    }
    mail::Smtp().Enviar(*m);
    return true;
}

}  // namespace

// A configuration holding "(Masivo)" is a mass mailing: it never opens a
// mail a message; it goes by SMTP when the settings name a server and is
// refused otherwise (false, ErrorEnvio says which settings to fill). So does a
// mail with "SinDialogo" in Opciones when there is a server.
bool TfGENEINIC::EnviarEMail(const QString& ConfiguracionSMTP, const QString& EMailDestinatario, const QString& Asunto,
                             const QString& Texto, const QString& ArchivoAdjunto, QString& ErrorEnvio,
                             const QString& OtrosDatos, const QString& Opciones)
{
    QString cfg = ConfiguracionSMTP;
    const bool masivo = cfg.contains(QLatin1String("(Masivo)"));
    cfg.remove(QStringLiteral("(Masivo)"));
    ErrorEnvio.clear();
    QString otros = OtrosDatos;
    if (!Tiene(otros, QStringLiteral("EMailDestinatarioCC"))) {
        const QString copias = ValorConfiguracionCorreo(cfg, QStringLiteral("CuentaSMTPCopiasDocumentos"));
        if (!otros.isEmpty() && !otros.endsWith(QLatin1Char('\n')))
            otros += CRLF;
        otros += QStringLiteral("EMailDestinatarioCC=") + copias + CRLF + QStringLiteral("NombreDestinatarioCC=") + copias;
    }
    const QString copia = Valor(otros, QStringLiteral("EMailDestinatarioCC"));
    if (cfg.contains(QLatin1String("ClienteSMTP=Indy")))
        return EnviarEMailIndy(cfg, EMailDestinatario, Asunto, Texto, ArchivoAdjunto, copia);
    const bool outlook = cfg.contains(QLatin1String("ClienteSMTP=Outlook"));
    // A mail the mail client would send without showing it goes by SMTP
    // when its settings name a server: the desktop program shows every mail.
    // A mass mailing never opens a window a message: without a server it is
    // refused.
    if (masivo || Opciones.contains(QLatin1String("SinDialogo"))) {
        if (TieneServidorSMTP(cfg))
            return EnviarEMailSinMostrar(CodigoEmpresaActual, cfg, EMailDestinatario, Asunto, Texto, ArchivoAdjunto,
                                         copia, outlook);
        if (masivo) {
            ErrorEnvio = kSinServidorMasivo;
            return false;
        }
    }
    const int r = outlook ? EntregarAProgramaCorreo(EMailDestinatario, copia, Asunto, Texto, ArchivoAdjunto)
                          : EnviarEMailMAPI(Asunto, Texto, ArchivoAdjunto,
                                            Valor(otros, QStringLiteral("NombreRemitente")),
                                            Valor(otros, QStringLiteral("EMailRemitente")),
                                            Valor(otros, QStringLiteral("NombreDestinatario")), EMailDestinatario,
                                            Valor(otros, QStringLiteral("NombreDestinatarioCC")), copia, Opciones);
    if (r == mail::CorreoEntregado)
        return true;
    // The user's cancel: nothing went, so it is not reported as sent, nor as
    // a failure. Any other answer is told in the user's words, not as the
    // mail interface's code.
    if (r != mail::CorreoCancelado)
        ErrorEnvio = ErrorProgramaCorreo(r);
    return false;
}

bool TfGENEINIC::EnviarEMail(const QString& ConfiguracionSMTP, const QString& EMailDestinatario, const QString& Asunto,
                             const QString& Texto, const QString& ArchivoAdjunto, const QString& OtrosDatos,
                             const QString& Opciones)
{
    QString error;
    return EnviarEMail(ConfiguracionSMTP, EMailDestinatario, Asunto, Texto, ArchivoAdjunto, error, OtrosDatos, Opciones);
}

bool TfGENEINIC::EnviarEMailIndy(const QString& ConfiguracionSMTP, const QString& DireccionEMail, const QString& Asunto,
                                 const QString& Texto, const QString& ArchivosAdjuntos,
                                 const QString& EMailDestinatarioCC)
{
    if (ConfiguracionSMTP.isEmpty() || DireccionEMail.isEmpty())
        return false;
    std::optional<mail::MensajeSmtp> m =
        MensajeDeConfiguracion(CodigoEmpresaActual, ConfiguracionSMTP, DireccionEMail, Asunto, Texto, ArchivosAdjuntos,
                               EMailDestinatarioCC);
    if (!m)
        return false;
    mail::Smtp().Enviar(*m);
    return true;
}

bool TfGENEINIC::EnviarEMailOutlook(const QString& ConfiguracionSMTP, const QString& DireccionEMail,
                                    const QString& Asunto, const QString& Texto, const QString& ArchivosAdjuntos,
                                    const QString& EMailDestinatarioCC, bool EsMasivo)
{
    // A mass mailing is sent by SMTP, never shown a message at a time.
    if (EsMasivo) {
        if (TieneServidorSMTP(ConfiguracionSMTP))
            return EnviarEMailSinMostrar(CodigoEmpresaActual, ConfiguracionSMTP, DireccionEMail, Asunto, Texto,
                                         ArchivosAdjuntos, EMailDestinatarioCC, true);
        MensajeAdvertencia(kSinServidorMasivo);
        return false;
    }
    return EntregarAProgramaCorreo(DireccionEMail, EMailDestinatarioCC, Asunto, Texto, ArchivosAdjuntos) ==
           mail::CorreoEntregado;
}

bool TfGENEINIC::EnviarEMailOutlook(const QString& ConfiguracionSMTP, const QString& DireccionEMail,
                                    const QString& Asunto, const QString& Texto, const QString& ArchivosAdjuntos,
                                    const QString& EMailDestinatarioCC, const QString& EMailDestinatarioBCC,
                                    bool EsMasivo)
{
    if (EsMasivo) {
        if (!TieneServidorSMTP(ConfiguracionSMTP)) {
            MensajeAdvertencia(kSinServidorMasivo);
            return false;
        }
        std::optional<mail::MensajeSmtp> m = MensajeDeConfiguracion(CodigoEmpresaActual, ConfiguracionSMTP,
                                                                    DireccionEMail, Asunto, Texto, ArchivosAdjuntos,
                                                                    QString());
        if (!m)
            return false;
        m->Copia = Direcciones(EMailDestinatarioCC);
        m->CopiaOculta = Direcciones(EMailDestinatarioBCC);
        m->Para = Direcciones(DireccionEMail);
        m->ConfirmacionLectura = false;  // this form asks for no receipt
        m->Html = CuerpoHTML(Texto);
        mail::Smtp().Enviar(*m);
        return true;
    }
    return Seam<mail::ProgramaCorreo>::get().NuevoCorreo(Direcciones(DireccionEMail), Direcciones(EMailDestinatarioCC),
                                                         Direcciones(EMailDestinatarioBCC), Asunto, Texto,
                                                         Adjuntos(ArchivosAdjuntos)) == mail::CorreoEntregado;
}

int TfGENEINIC::EnviarEMailMAPI(const QString& Asunto, const QString& Texto, const QString& ArchivosAdjuntos,
                                const QString& NombreRemitente, const QString& EMailRemitente,
                                const QString& NombreDestinatario, const QString& EMailDestinatario,
                                const QString& NombreDestinatarioCC, const QString& EMailDestinatarioCC,
                                const QString& Opciones)
{
    // The desktop program chooses the sender and shows the mail whatever the
    // options: names and "SinDialogo" have no meaning for xdg-email.
    Q_UNUSED(NombreRemitente);
    Q_UNUSED(EMailRemitente);
    Q_UNUSED(NombreDestinatario);
    Q_UNUSED(NombreDestinatarioCC);
    Q_UNUSED(Opciones);
    QStringList para, copia, oculta;
    RepartirDestinatarios(EMailDestinatario, EMailDestinatarioCC, para, copia, oculta);
    QString texto = Texto;
    texto.replace(QChar(0xB7), CRLF);
    return Seam<mail::ProgramaCorreo>::get().NuevoCorreo(para, copia, oculta, Asunto, texto, Adjuntos(ArchivosAdjuntos));
}

bool TfGENEINIC::EnviarEMail(const QString& Datos, QString& ErrorEnvio, const QString& OtrosDatos,
                             const QString& Opciones)
{
    ServiciosCorreo& correo = Seam<ServiciosCorreo>::get();
    const QString modo = Valor(Datos, QStringLiteral("Modo"));
    const bool masivo = modo == QLatin1String("Masivo");
    const QString cfg =
        correo.GetCfgCorreoElectronico(CodigoUsuarioActual, masivo ? QStringLiteral("Masivo") : QString());
    const QString destinatario = Valor(Datos, QStringLiteral("Destinatario"));
    // The code goes into the statements as a quoted literal: it is outside
    // input, and a quoted number compares with a number column all the same.
    const QString codigo = QuotedStr(Valor(Datos, QStringLiteral("CodigoDestinatario")));
    QString documento = Valor(Datos, QStringLiteral("Documento"));
    if (documento == QLatin1String("Oferta") || documento == QLatin1String("Pedido"))
        documento += QLatin1Char(' ') + destinatario;
    const QString tipo = Valor(Datos, QStringLiteral("TipoDocumento"));
    const QString numero = Valor(Datos, QStringLiteral("NumeroDocumento"));
    const QString fecha = Valor(Datos, QStringLiteral("FechaDocumento"));
    const QStringList archivos = Valor(Datos, QStringLiteral("ArchivoTemporal")).split(QLatin1Char('|'));
    const QString sinBlancos = QString(documento).remove(QLatin1Char(' '));

    QString direccion, formato, contacto, tabla, campoClave;
    // Customers, suppliers and staff are numbered: another code names nobody.
    bool numerico = false;
    Valor(Datos, QStringLiteral("CodigoDestinatario")).trimmed().toLongLong(&numerico);
    if (!numerico) {
    } else if (destinatario == QLatin1String("Cliente") || destinatario == QLatin1String("Proveedor")) {
        tabla = destinatario == QLatin1String("Cliente") ? QStringLiteral("CLIENTE") : QStringLiteral("PROVEEDR");
        campoClave = QStringLiteral("Codigo");
        direccion = correo.GetValorInstruccionTabla(tabla, Valor(Datos, QStringLiteral("CodigoDestinatario")),
                                                    QStringLiteral("EMailEnvio") + sinBlancos);
        if (direccion.isEmpty())
            direccion = PrimeraFila(QStringLiteral("SELECT DirecCorreoElectronico FROM ") + tabla +
                                    QStringLiteral("   WHERE Codigo = ") + codigo);
        formato = correo.GetValorInstruccionTabla(tabla, Valor(Datos, QStringLiteral("CodigoDestinatario")),
                                                  QStringLiteral("FormatoEMail") + sinBlancos);
        contacto = PrimeraFila(QStringLiteral("SELECT PersonaContacto FROM ") + tabla +
                               QStringLiteral("   WHERE Codigo = ") + codigo);
    } else if (destinatario == QLatin1String("Personal")) {
        tabla = QStringLiteral("PERSONAL");
        campoClave = QStringLiteral("CodigoOperario");
        direccion = PrimeraFila(QStringLiteral("SELECT DirecCorreoElectronico FROM PERSONAL   WHERE CodigoOperario = ") +
                                codigo);
        formato = correo.GetValorInstruccionTabla(tabla, Valor(Datos, QStringLiteral("CodigoDestinatario")),
                                                  QStringLiteral("FormatoEMail") + sinBlancos);
        contacto = PrimeraFila(QStringLiteral("SELECT Nombre FROM PERSONAL   WHERE CodigoOperario = ") + codigo);
    }
    direccion = direccion.trimmed();
    if (direccion.isEmpty() &&
        (cfg.contains(QLatin1String("ClienteSMTP=Indy")) || cfg.contains(QLatin1String("ClienteSMTP(Masivo)=Indy")))) {
        QString respuesta;
        Mensaje(QStringLiteral("P"), QStringLiteral("Introduzca la dirección de Correo Electrónico:"), respuesta,
                QString());
        direccion = respuesta.trimmed();
        if (direccion.isEmpty())
            return false;
    }
    QString idioma;
    if (formato.isEmpty() && !tabla.isEmpty())
        idioma = PrimeraFila(QStringLiteral("SELECT Idioma FROM ") + tabla + QStringLiteral("   WHERE ") + campoClave +
                                 QStringLiteral(" = ") + codigo);
    const bool outlook = cfg.contains(QLatin1String("ClienteSMTP=Outlook")) ||
                         cfg.contains(QLatin1String("ClienteSMTP(Masivo)=Outlook"));
    const QString clase = outlook ? QStringLiteral("HTML") : QStringLiteral("Texto");
    // Subject and body are read whole: columns and memo lines apart by
    // characters no text holds, so neither a "|" nor a line break is lost.
    const QString opcionesFormato = QStringLiteral("Silenciosa,DelimitadorStd=\x1f,DelimitadorCRLFMemo=\x1e");
    QString fila;
    if (!formato.isEmpty())
        fila = PrimeraFila(QStringLiteral("SELECT PrefijoDocumento, Asunto, Cuerpo  FROM EMAILFMT   WHERE Codigo=") +
                               QuotedStr(formato),
                           opcionesFormato);
    else if (!idioma.isEmpty())
        fila = PrimeraFila(QStringLiteral("SELECT TOP 1 PrefijoDocumento, Asunto, Cuerpo  FROM EMAILFMT   WHERE Idioma=") +
                               QuotedStr(idioma) + QStringLiteral("  AND TipoDocumento= ") + QuotedStr(documento) +
                               QStringLiteral("  AND Modo= ") + QuotedStr(modo) + QStringLiteral("  AND Formato= ") +
                               QuotedStr(clase) + QStringLiteral(" ORDER BY Codigo"),
                           opcionesFormato);
    fila.replace(QChar(0x1e), CRLF);
    const QString prefijo = fila.section(QChar(0x1f), 0, 0);
    QString asunto = fila.section(QChar(0x1f), 1, 1);
    QString cuerpo = fila.section(QChar(0x1f), 2);

    // The document goes under its mail name, in its own folder and with its
    // own extension; the other files go as they are.
    const QString nombre =
        (prefijo.isEmpty() ? QString(documento).replace(QLatin1Char(' '), QLatin1Char('_')) : prefijo) +
        QLatin1Char('_') + numero;
    QStringList adjuntos;
    QString renombrado;
    if (!archivos.isEmpty() && !archivos.first().isEmpty() && QFileInfo(archivos.first()).isFile()) {
        const QFileInfo fi(archivos.first());
        renombrado = fi.dir().filePath(nombre + (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix()));
        // One step that replaces a file of that name: the document is never
        // removed under another name of itself.
        if (QFileInfo(renombrado).absoluteFilePath() != fi.absoluteFilePath() && !MoverArchivo(fi.filePath(), renombrado))
            renombrado.clear();
        adjuntos << (renombrado.isEmpty() ? archivos.first() : renombrado);
    } else if (!archivos.isEmpty()) {
        adjuntos << archivos.first();
    }
    adjuntos << archivos.mid(1);
    ArchivoTemporal borrar(renombrado);

    auto sustituir = [&](QString t, bool conContacto) {
        t.replace(QLatin1String("$NumeroDocumento$"), numero);
        t.replace(QLatin1String("$FechaDocumento$"), fecha);
        t.replace(QLatin1String("$TipoDocumento$"), tipo);
        if (conContacto)
            t.replace(QLatin1String("$PersonaContacto$"), contacto);
        return t;
    };
    asunto = sustituir(asunto, false);
    cuerpo = sustituir(cuerpo, true);
    const QString variables = QStringLiteral("TipoDocumento=") + tipo + CRLF + QStringLiteral("NumeroDocumento=") +
                              numero + CRLF + QStringLiteral("FechaDocumento=") + fecha;
    if (asunto.isEmpty())
        asunto = correo.GetAsuntoEMailEnvioDocs(variables);
    if (cuerpo.isEmpty())
        cuerpo = correo.GetTextoEMailEnvioDocs(variables);
    return EnviarEMail(cfg, direccion, asunto, cuerpo, adjuntos.join(QLatin1Char('|')), ErrorEnvio, OtrosDatos,
                       Opciones);
}

bool TfGENEINIC::EnviarEMail(const QString& Datos, const QString& OtrosDatos, const QString& Opciones)
{
    QString error;
    return EnviarEMail(Datos, error, OtrosDatos, Opciones);
}

void TfGENEINIC::EnviarEMailASoporte(QObject*)
{
    TheDesktop().open(QUrl(QStringLiteral("mailto:") + DireccionSoporte), [direccion = DireccionSoporte] {
        MensajeAdvertencia(QStringLiteral("¡No hay ningún programa de correo que pueda escribir a Soporte! Escriba a ") +
                           direccion + QStringLiteral(" desde su programa de correo."));
    });
}
