#include "platform/mail/Smtp.h"

#include <QDateTime>
#include <QDir>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>
#include <poll.h>
#include <memory>
#include <mutex>

namespace mail {

namespace {

bool EsAscii(const QString& t)
{
    for (QChar c : t)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != '\t'))
            return false;
    return true;
}

// A header text: as it is when plain ASCII, else an encoded word.
QByteArray TextoCabecera(const QString& t)
{
    if (EsAscii(t))
        return t.toLatin1();
    return "=?UTF-8?B?" + t.toUtf8().toBase64() + "?=";
}

QByteArray Direccion(const QString& nombre, const QString& direccion)
{
    const QByteArray dir = "<" + direccion.trimmed().toUtf8() + ">";
    if (nombre.trimmed().isEmpty())
        return dir;
    QString n = nombre.trimmed();
    if (EsAscii(n)) {
        n.replace('\\', "\\\\").replace('"', "\\\"");
        return "\"" + n.toLatin1() + "\" " + dir;
    }
    return TextoCabecera(n) + " " + dir;
}

// Base64 in lines of 76 characters.
QByteArray Base64Lineas(const QByteArray& datos)
{
    const QByteArray b = datos.toBase64();
    QByteArray r;
    r.reserve(b.size() + b.size() / 38 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        r += b.mid(i, 76) + "\r\n";
    return r;
}

// A header line without line breaks (a subject typed with one would start a
// header of its own).
QString UnaLinea(QString t)
{
    t.replace('\r', ' ').replace('\n', ' ');
    return t;
}

QByteArray ListaDirecciones(const QStringList& l)
{
    QByteArrayList r;
    for (const QString& d : l)
        r << d.trimmed().toUtf8();
    return r.join(", ");
}

void InicializarCurl()
{
    static std::once_flag una;
    std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Lectura {
    const QByteArray* datos;
    qsizetype pos = 0;
};

size_t LeerDatos(char* destino, size_t tam, size_t n, void* usuario)
{
    auto* l = static_cast<Lectura*>(usuario);
    const qsizetype quedan = l->datos->size() - l->pos;
    const qsizetype cuantos = std::min<qsizetype>(quedan, qsizetype(tam * n));
    if (cuantos <= 0)
        return 0;
    memcpy(destino, l->datos->constData() + l->pos, size_t(cuantos));
    l->pos += cuantos;
    return size_t(cuantos);
}

struct LiberarCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberarLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The extensions the server offered in its answer to the client's last
// greeting (after STARTTLS the client greets again), read from what libcurl
// heard. What the client said (a login among it) is not kept.
struct Extensiones {
    QList<QByteArray> ofrecidas;
};

int OirServidor(CURL*, curl_infotype tipo, char* datos, size_t tam, void* usuario)
{
    auto* e = static_cast<Extensiones*>(usuario);
    const QByteArray texto(datos, qsizetype(tam));
    if (tipo == CURLINFO_HEADER_OUT && texto.left(4).toUpper() == "EHLO")
        e->ofrecidas.clear();
    else if (tipo == CURLINFO_HEADER_IN)
        for (const QByteArray& l : texto.split('\n'))
            if (l.size() > 4 && l.startsWith("250"))
                e->ofrecidas << l.mid(4).trimmed().toUpper();
    return 0;
}

// A failure of the conversation, with the server's words or libcurl's.
struct FalloConversacion {
    QString motivo;
};

// The mail's commands on a connection libcurl opened, secured and logged in
// (libcurl sends no parameters with a recipient), each step waiting at most
// the client's time for the server.
class Conversacion {
public:
    Conversacion(CURL* h, int TiempoEspera) : m_h(h), m_espera(TiempoEspera)
    {
        if (curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &m_socket) != CURLE_OK || m_socket == CURL_SOCKET_BAD)
            throw FalloConversacion{QStringLiteral("sin conexión con el servidor")};
    }

    // Says Orden and checks that the answer has the code expected (or the
    // other code that also means yes, when one is given).
    void Decir(const QByteArray& Orden, int Esperado, int Tambien = 0)
    {
        Escribir(Orden + "\r\n");
        Comprobar(Orden.left(Orden.indexOf(' ') < 0 ? Orden.size() : Orden.indexOf(' ')), Esperado, Tambien);
    }
    // The message itself, a line that starts with a dot doubled, then its end.
    void Mensaje(const QByteArray& Datos)
    {
        QByteArray d = Datos;
        if (!d.endsWith("\r\n"))
            d += "\r\n";
        if (d.startsWith('.'))
            d.prepend('.');
        d.replace("\r\n.", "\r\n..");
        Escribir(d + ".\r\n");
        Comprobar("DATA", 250);
    }

private:
    void Esperar(short Evento)
    {
        pollfd p{};
        p.fd = m_socket;
        p.events = Evento;
        if (poll(&p, 1, m_espera * 1000) <= 0)
            throw FalloConversacion{QStringLiteral("el servidor no responde")};
    }
    void Escribir(const QByteArray& Datos)
    {
        qsizetype hecho = 0;
        while (hecho < Datos.size()) {
            size_t n = 0;
            const CURLcode r = curl_easy_send(m_h, Datos.constData() + hecho, size_t(Datos.size() - hecho), &n);
            if (r == CURLE_AGAIN) {
                Esperar(POLLOUT);
                continue;
            }
            if (r != CURLE_OK)
                throw FalloConversacion{QString::fromUtf8(curl_easy_strerror(r))};
            hecho += qsizetype(n);
        }
    }
    // The whole answer (the lines of a many-line one), or a failure when its
    // code is not the one expected.
    void Comprobar(const QByteArray& Orden, int Esperado, int Tambien = 0)
    {
        for (;;) {
            qsizetype fin;
            while ((fin = m_leido.indexOf('\n')) >= 0) {
                const QByteArray linea = m_leido.left(fin).trimmed();
                m_leido.remove(0, fin + 1);
                if (linea.size() >= 3 && (linea.size() == 3 || linea.at(3) == ' ')) {
                    const int codigo = linea.left(3).toInt();
                    if (codigo == Esperado || (Tambien && codigo == Tambien))
                        return;
                    throw FalloConversacion{QString::fromLatin1(Orden + " rechazado: " + linea)};
                }
            }
            char b[16384];
            size_t n = 0;
            const CURLcode r = curl_easy_recv(m_h, b, sizeof b, &n);
            if (r == CURLE_AGAIN) {
                Esperar(POLLIN);
                continue;
            }
            if (r != CURLE_OK)
                throw FalloConversacion{QString::fromUtf8(curl_easy_strerror(r))};
            if (n == 0)
                throw FalloConversacion{QStringLiteral("el servidor cerró la conexión")};
            m_leido.append(b, qsizetype(n));
        }
    }

    CURL* m_h;
    int m_espera;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    QByteArray m_leido;
};

}  // namespace

QByteArray ComponerMensaje(const MensajeSmtp& m, const QString& Fecha, const QString& IdMensaje)
{
    const QString fecha = !Fecha.isEmpty() ? Fecha : QDateTime::currentDateTime().toString(Qt::RFC2822Date);
    const QString dominio = m.Remitente.contains('@') ? m.Remitente.section('@', 1) : QStringLiteral("localhost");
    const QString id = !IdMensaje.isEmpty() ? IdMensaje
                                            : QUuid::createUuid().toString(QUuid::WithoutBraces) + "@" + dominio;
    QByteArray r;
    r += "Date: " + fecha.toLatin1() + "\r\n";
    r += "From: " + Direccion(UnaLinea(m.NombreRemitente), UnaLinea(m.Remitente)) + "\r\n";
    if (!m.Para.isEmpty())
        r += "To: " + ListaDirecciones(m.Para) + "\r\n";
    if (!m.Copia.isEmpty())
        r += "Cc: " + ListaDirecciones(m.Copia) + "\r\n";
    r += "Subject: " + TextoCabecera(UnaLinea(m.Asunto)) + "\r\n";
    r += "Message-ID: <" + id.toLatin1() + ">\r\n";
    if (m.ConfirmacionLectura)
        r += "Disposition-Notification-To: <" + UnaLinea(m.Remitente).toUtf8() + ">\r\n";
    r += "MIME-Version: 1.0\r\n";

    QStringList adjuntos;
    for (const QString& a : m.Adjuntos)
        if (QFileInfo(a).isFile())
            adjuntos << a;
    QByteArray texto = "Content-Type: text/plain; charset=UTF-8\r\n"
                       "Content-Transfer-Encoding: base64\r\n\r\n" +
                       Base64Lineas(m.Texto.toUtf8());
    if (!m.Html.isEmpty()) {
        // Readers that show HTML take the last part; the others the text.
        const QByteArray alternativa = "=_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
        texto = "Content-Type: multipart/alternative; boundary=\"" + alternativa + "\"\r\n\r\n" + "--" + alternativa +
                "\r\n" + texto + "--" + alternativa + "\r\n" +
                "Content-Type: text/html; charset=UTF-8\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\n" +
                Base64Lineas(m.Html.toUtf8()) + "--" + alternativa + "--\r\n";
    }
    if (adjuntos.isEmpty())
        return r + texto;
    const QByteArray limite = "=_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    r += "Content-Type: multipart/mixed; boundary=\"" + limite + "\"\r\n\r\n";
    r += "--" + limite + "\r\n" + texto;
    for (const QString& a : adjuntos) {
        QFile f(a);
        if (!f.open(QIODevice::ReadOnly))
            throw ESmtpError(QStringLiteral("No se puede leer el archivo adjunto: %1").arg(a));
        QString nombre = QFileInfo(a).fileName();
        nombre.replace('"', '_');
        const QByteArray n = TextoCabecera(nombre);
        r += "--" + limite + "\r\n";
        r += "Content-Type: application/octet-stream; name=\"" + n + "\"\r\n";
        r += "Content-Disposition: attachment; filename=\"" + n + "\"\r\n";
        r += "Content-Transfer-Encoding: base64\r\n\r\n";
        r += Base64Lineas(f.readAll());
    }
    r += "--" + limite + "--\r\n";
    return r;
}

void EnvioSmtp::Enviar(const MensajeSmtp& m)
{
    if (m.Servidor.trimmed().isEmpty())
        throw ESmtpError(QStringLiteral("No se ha indicado el servidor de correo (SMTP)."));
    QStringList destinos;
    for (const QStringList* l : {&m.Para, &m.Copia, &m.CopiaOculta})
        for (const QString& d : *l)
            if (!d.trimmed().isEmpty())
                destinos << d.trimmed();
    if (destinos.isEmpty())
        throw ESmtpError(QStringLiteral("El correo no tiene destinatarios."));
    // An address goes into a command line of its own: a line break in it
    // would start another command.
    for (const QString& d : destinos + QStringList{m.Remitente})
        if (d.contains(QLatin1Char('\r')) || d.contains(QLatin1Char('\n')))
            throw ESmtpError(QStringLiteral("La dirección de correo no es válida: %1").arg(d.simplified()));
    const QByteArray mensaje = ComponerMensaje(m);

    InicializarCurl();
    std::unique_ptr<CURL, LiberarCurl> c(curl_easy_init());
    if (!c)
        throw ESmtpError(QStringLiteral("No se puede iniciar el cliente de correo (SMTP)."));
    const bool tls = m.Seguridad == Cifrado::Tls;
    const int puerto = m.Puerto > 0 ? m.Puerto : (tls ? 465 : 25);
    QString host = m.Servidor.trimmed();
    if (host.contains(':') && !host.startsWith('['))
        host = "[" + host + "]";
    const QByteArray url = QString("%1://%2:%3").arg(tls ? "smtps" : "smtp", host).arg(puerto).toUtf8();
    const QByteArray remitente = "<" + m.Remitente.trimmed().toUtf8() + ">";
    const QByteArray usuario = m.Usuario.toUtf8();
    const QByteArray clave = m.Clave.toUtf8();
    const QByteArray autoridades = QFile::encodeName(m_autoridades);
    std::unique_ptr<curl_slist, LiberarLista> rcpt;
    for (const QString& d : destinos) {
        curl_slist* l = curl_slist_append(rcpt.get(), ("<" + d.toUtf8() + ">").constData());
        rcpt.release();
        rcpt.reset(l);
    }
    char error[CURL_ERROR_SIZE] = {};
    Lectura lectura{&mensaje};
    CURL* h = c.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(m_tiempoEspera));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_tiempoEspera));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_tiempoEspera));
    if (m.Seguridad != Cifrado::Ninguno) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        if (!autoridades.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, autoridades.constData());
    }
    if (!m.Usuario.isEmpty() || !m.Clave.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, clave.constData());
    }
    const auto fallo = [&](QString motivo) {
        if (!clave.isEmpty())
            motivo.replace(m.Clave, "****");
        return ESmtpError(QStringLiteral("Error en el envío (SMTP) a través de %1:%2: %3")
                              .arg(m.Servidor.trimmed())
                              .arg(puerto)
                              .arg(motivo));
    };
    const auto motivoCurl = [&](CURLcode res) {
        const QString motivo = QString::fromUtf8(error).trimmed();
        return motivo.isEmpty() ? QString::fromUtf8(curl_easy_strerror(res)) : motivo;
    };
    if (!m.ConfirmacionEntrega) {
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, remitente.constData());
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &LeerDatos);
        curl_easy_setopt(h, CURLOPT_READDATA, &lectura);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        const CURLcode res = curl_easy_perform(h);
        if (res != CURLE_OK)
            throw fallo(motivoCurl(res));
        return;
    }
    // A notice of delivery is a parameter of each recipient, which libcurl
    // does not send: it connects, secures and logs in, and hears what the
    // server offers; the mail's commands go on that connection. A server
    // that offers no notices gets the mail as any other.
    Extensiones extensiones;
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OirServidor);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &extensiones);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode res = curl_easy_perform(h);
    if (res != CURLE_OK)
        throw fallo(motivoCurl(res));
    const bool dsn = extensiones.ofrecidas.contains("DSN");
    try {
        Conversacion c(h, m_tiempoEspera);
        c.Decir("MAIL FROM:" + remitente, 250);
        for (const QString& d : destinos)
            // 251: not local, the server passes it on.
            c.Decir("RCPT TO:<" + d.toUtf8() + ">" + (dsn ? " NOTIFY=SUCCESS" : ""), 250, 251);
        c.Decir("DATA", 354);
        c.Mensaje(mensaje);
        try {
            c.Decir("QUIT", 221);
        } catch (const FalloConversacion&) {
            // the mail has gone: a server that leaves without a goodbye is no failure
        }
    } catch (const FalloConversacion& e) {
        throw fallo(e.motivo);
    }
}

QString EnlaceMailto(const QStringList& Para, const QStringList& Copia, const QStringList& CopiaOculta,
                     const QString& Asunto, const QString& Texto)
{
    auto lista = [](const QStringList& l) {
        QStringList r;
        for (const QString& d : l)
            if (!d.trimmed().isEmpty())
                r << QString::fromLatin1(QUrl::toPercentEncoding(d.trimmed(), "@"));
        return r.join(',');
    };
    QStringList campos;
    if (!lista(Copia).isEmpty())
        campos << "cc=" + lista(Copia);
    if (!lista(CopiaOculta).isEmpty())
        campos << "bcc=" + lista(CopiaOculta);
    if (!Asunto.isEmpty())
        campos << "subject=" + QString::fromLatin1(QUrl::toPercentEncoding(Asunto));
    if (!Texto.isEmpty()) {
        QString t = Texto;
        t.replace("\r\n", "\n").replace('\n', "\r\n");
        campos << "body=" + QString::fromLatin1(QUrl::toPercentEncoding(t));
    }
    return "mailto:" + lista(Para) + (campos.isEmpty() ? QString() : "?" + campos.join('&'));
}

QStringList ArgumentosXdgEmail(const QStringList& Para, const QStringList& Copia, const QStringList& CopiaOculta,
                               const QString& Asunto, const QString& Texto, const QStringList& Adjuntos)
{
    QStringList a{QStringLiteral("--utf8")};
    for (const QString& d : Copia)
        if (!d.trimmed().isEmpty())
            a << QStringLiteral("--cc") << d.trimmed();
    for (const QString& d : CopiaOculta)
        if (!d.trimmed().isEmpty())
            a << QStringLiteral("--bcc") << d.trimmed();
    if (!Asunto.isEmpty())
        a << QStringLiteral("--subject") << Asunto;
    if (!Texto.isEmpty()) {
        QString t = Texto;
        a << QStringLiteral("--body") << t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    for (const QString& f : Adjuntos)
        a << QStringLiteral("--attach") << QFileInfo(f).absoluteFilePath();
    // each address by itself, after the options: none can read as one
    for (const QString& d : Para)
        if (!d.trimmed().isEmpty() && !d.trimmed().startsWith(QLatin1Char('-')))
            a << d.trimmed();
    return a;
}

namespace {

// The mail program reads its attachments after the hand-off returns, while
// the caller deletes its files as soon as it has handed them over: each
// hand-off gets copies of its own, kept until the program ends.
QStringList CopiasParaEntrega(const QStringList& Adjuntos)
{
    static QTemporaryDir carpeta(QDir(QDir::tempPath()).filePath(QStringLiteral("voskelt-correo-XXXXXX")));
    static int entregas = 0;
    if (Adjuntos.isEmpty() || !carpeta.isValid())
        return Adjuntos;
    const QString sub = QString::number(++entregas);
    QDir d(carpeta.path());
    QStringList r;
    for (int i = 0; i < Adjuntos.size(); ++i) {
        const QFileInfo original(Adjuntos[i]);
        // a file of its own folder each: two attachments may share a name
        const QString destino = sub + QLatin1Char('/') + QString::number(i);
        if (original.isFile() && d.mkpath(destino) &&
            QFile::copy(original.absoluteFilePath(), d.filePath(destino + QLatin1Char('/') + original.fileName())))
            r << d.filePath(destino + QLatin1Char('/') + original.fileName());
        else
            r << Adjuntos[i];  // not there: xdg-email says so
    }
    return r;
}

}  // namespace

int ProgramaCorreo::NuevoCorreo(const QStringList& Para, const QStringList& Copia, const QStringList& CopiaOculta,
                                const QString& Asunto, const QString& Texto, const QStringList& Adjuntos)
{
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (xdg.isEmpty()) {
        if (!Adjuntos.isEmpty())
            return CorreoSinPrograma;  // a link cannot carry files
        return QDesktopServices::openUrl(QUrl(EnlaceMailto(Para, Copia, CopiaOculta, Asunto, Texto), QUrl::TolerantMode))
                   ? CorreoEntregado
                   : CorreoSinPrograma;
    }
    QProcess p;
    p.setProgram(xdg);
    p.setArguments(ArgumentosXdgEmail(Para, Copia, CopiaOculta, Asunto, Texto, CopiasParaEntrega(Adjuntos)));
    // The window keeps drawing while the desktop finds the mail program.
    QEventLoop bucle;
    QObject::connect(&p, &QProcess::finished, &bucle, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &bucle, [&bucle, &p](QProcess::ProcessError) {
        if (p.state() == QProcess::NotRunning)
            bucle.quit();
    });
    p.start();
    if (!p.waitForStarted(-1))
        return CorreoSinPrograma;
    if (p.state() != QProcess::NotRunning)
        bucle.exec(QEventLoop::ExcludeUserInputEvents);
    if (p.exitStatus() != QProcess::NormalExit)
        return CorreoFallido;
    // xdg-email's answers: 2 a file that is not there, 3 no program for mail
    switch (p.exitCode()) {
    case 0:
        return CorreoEntregado;
    case 2:
        return CorreoSinAdjunto;
    case 3:
        return CorreoSinPrograma;
    default:
        return CorreoFallido;
    }
}

}  // namespace mail
