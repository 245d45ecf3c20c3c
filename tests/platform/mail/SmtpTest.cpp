// The SMTP client against a server of the test on 127.0.0.1: plain and
// encrypted connections, both ways of authenticating, recipients, the
// message's text and attachments, and the failures.
#include "platform/mail/Smtp.h"
#include "tests/platform/mail/SmtpTestServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace smtptest;

// The baseline that the tests change field by field: two visible recipients and one blind one, no
// encryption chosen and no user or password set. The name and the text hold a ñ, and the name also
// a comma, so the encoding of headers and body is exercised too.
mail::MensajeSmtp Mensaje(quint16 puerto)
{
    mail::MensajeSmtp m;
    m.Servidor = "127.0.0.1";
    m.Puerto = puerto;
    m.NombreRemitente = "Talleres Peña, S.L.";
    m.Remitente = "envios@example.com";
    m.Para = {"ana@example.com", "luis@example.com"};
    m.CopiaOculta = {"copias@example.com"};
    m.Asunto = "Nuestra Factura N.25 de Fecha 05/03/2026";
    m.Texto = "Adjunto le remitimos la factura.\r\nAtentamente, Peña";
    return m;
}

const Certificado& Cert()
{
    // Made on the first call and kept until the process ends, so openssl runs once for all the
    // tests and the temporary folder behind the two paths outlives each server that reads them.
    static Certificado c;
    return c;
}

TEST(Smtp, PlainConnectionDeliversRecipientsTextAndAttachments)
{
    // The server already listens when its constructor returns, so its port can go straight into
    // the message.
    SmtpTestServer srv({});
    QTemporaryDir dir;
    const QString pdf = dir.filePath("Factura_25.pdf");
    QByteArray binario;
    // Steps of 7 modulo 256 go through all 256 byte values before repeating (i = 37 gives 259,
    // stored as 3), so the attachment holds zeros, CR and LF, which would be damaged if it were
    // handled as text.
    for (int i = 0; i < 3000; ++i)
        binario += char(i * 7);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(binario);
    // Closed before sending, so that the bytes are on disk when the client opens the file by its
    // path.
    f.close();
    mail::MensajeSmtp m = Mensaje(srv.puerto());
    m.Adjuntos = {pdf, dir.filePath("no-existe.txt")};
    m.ConfirmacionLectura = true;
    mail::EnvioSmtp envio(5);
    envio.Enviar(m);
    // A copy taken under the server's lock. The server stores a message before it answers the end
    // of the data, so a client that waited for that answer finds it here.
    const auto r = srv.recibidos();
    // An ASSERT and not an EXPECT: the lines below index r[0], which must not be reached with an
    // empty list.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].remitente, "<envios@example.com>");
    // The envelope, as the RCPT commands gave it: the visible recipients first, then the blind
    // one, each with its angle brackets.
    EXPECT_EQ(r[0].destinos,
              (QList<QByteArray>{"<ana@example.com>", "<luis@example.com>", "<copias@example.com>"}));
    EXPECT_FALSE(r[0].cifrado);
    const Partes p = Desmontar(r[0].datos);
    EXPECT_EQ(s(DecodificarCabecera(p.cabeceras.value("SUBJECT"))), "Nuestra Factura N.25 de Fecha 05/03/2026");
    EXPECT_EQ(p.cabeceras.value("TO"), "ana@example.com, luis@example.com");
    EXPECT_FALSE(p.cabeceras.contains("BCC"));  // blind copies are only envelope recipients
    EXPECT_EQ(p.cabeceras.value("DISPOSITION-NOTIFICATION-TO"), "<envios@example.com>");
    // Just the address is compared; the display name before it needs encoding for its ñ, and its
    // exact form is left open.
    EXPECT_TRUE(p.cabeceras.value("FROM").endsWith("<envios@example.com>"));
    EXPECT_EQ(s(p.texto), "Adjunto le remitimos la factura.\r\nAtentamente, Peña");
    ASSERT_EQ(p.adjuntos.size(), 1);  // the missing file is skipped
    EXPECT_EQ(s(p.adjuntos[0].first), "Factura_25.pdf");
    EXPECT_EQ(p.adjuntos[0].second, binario);
}

TEST(Smtp, HeaderTextsCannotStartHeadersOfTheirOwn)
{
    // Nothing is sent here: the message is composed directly, with the date and the identifier
    // passed in, so the result does not depend on the clock.
    mail::MensajeSmtp m = Mensaje(25);
    // Copied as it stands, this subject would end its own header line and begin a Bcc header with
    // a further recipient.
    m.Asunto = "Hola\r\nBcc: intruso@example.com";
    const QByteArray t = mail::ComponerMensaje(m, "Thu, 05 Mar 2026 14:30:05 +0100", "1@example.com");
    // Covers two things at once: the subject's line break must not survive, and the message's real
    // blind copy must not be written as a header.
    EXPECT_FALSE(t.contains("\r\nBcc:"));
    EXPECT_TRUE(t.startsWith("Date: Thu, 05 Mar 2026 14:30:05 +0100\r\n"));
}

// One way of connecting and logging in. The list of mechanisms is what the server offers, and the
// last field the one the client is expected to pick: PLAIN when both are offered, LOGIN when it
// stands alone.
struct CasoAuth {
    const char* nombre;
    bool starttls;
    bool implicito;
    QByteArray mecanismos;
    const char* mecanismoUsado;
};

class SmtpTls : public ::testing::TestWithParam<CasoAuth> {};

TEST_P(SmtpTls, EncryptedAndAuthenticated)
{
    // With empty paths the server would have no certificate to encrypt with, so the case cannot be
    // run.
    if (Cert().cert.isEmpty())
        VOSKELT_SKIP_MISSING() << "openssl is not installed: no test certificate for TLS";
    const CasoAuth c = GetParam();
    SmtpTestServer::Opciones o;
    o.starttls = c.starttls;
    o.tlsImplicito = c.implicito;
    o.mecanismos = c.mecanismos;
    o.cert = Cert().cert;
    o.key = Cert().key;
    SmtpTestServer srv(o);
    mail::MensajeSmtp m = Mensaje(srv.puerto());
    m.Seguridad = c.implicito ? mail::Cifrado::Tls : mail::Cifrado::StartTls;
    m.Usuario = "envios@example.com";
    // The € takes three bytes in UTF-8, so the login fails the comparison below if the password is
    // sent in another encoding.
    m.Clave = "s3cr€to";
    // The path of the server's own certificate makes the client accept it;
    // AnUntrustedCertificateIsRefused leaves this argument out and expects an error.
    mail::EnvioSmtp envio(5, Cert().cert);
    envio.Enviar(m);
    const auto r = srv.recibidos();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].cifrado);
    EXPECT_EQ(r[0].mecanismo, c.mecanismoUsado);
    EXPECT_EQ(r[0].usuario, "envios@example.com");
    EXPECT_EQ(QString::fromUtf8(r[0].clave), "s3cr€to");
}

// The last argument names each case after its row, as in
// SmtpTls.EncryptedAndAuthenticated/ImplicitTls. GoogleTest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Smtp, SmtpTls,
                         ::testing::Values(CasoAuth{"StartTlsPlain", true, false, "PLAIN LOGIN", "PLAIN"},
                                           CasoAuth{"StartTlsLogin", true, false, "LOGIN", "LOGIN"},
                                           CasoAuth{"ImplicitTls", false, true, "PLAIN", "PLAIN"}),
                         [](const auto& i) { return std::string(i.param.nombre); });

TEST(Smtp, EncryptionAskedOfAServerWithoutItFailsInsteadOfSendingPlain)
{
    SmtpTestServer srv({});  // offers no STARTTLS
    mail::MensajeSmtp m = Mensaje(srv.puerto());
    m.Seguridad = mail::Cifrado::StartTls;
    m.Usuario = "u";
    m.Clave = "clave-secreta";
    mail::EnvioSmtp envio(5);
    EXPECT_THROW(envio.Enviar(m), mail::ESmtpError);
    EXPECT_TRUE(srv.recibidos().isEmpty());
    // Without STARTTLS this server offers AUTH at once, on the plain connection, so the client had
    // the chance to log in there. No such command may have been sent, as it would have shown the
    // password.
    for (const QByteArray& c : srv.comandos())
        EXPECT_FALSE(c.startsWith("AUTH")) << c.constData();
}

// The counterpart of the STARTTLS cases above: the server is set up in the same way and differs
// for the client just in a certificate it was not told to accept.
TEST(Smtp, AnUntrustedCertificateIsRefused)
{
    if (Cert().cert.isEmpty())
        VOSKELT_SKIP_MISSING() << "openssl is not installed: no test certificate for TLS";
    SmtpTestServer::Opciones o;
    o.starttls = true;
    o.cert = Cert().cert;
    o.key = Cert().key;
    SmtpTestServer srv(o);
    mail::EnvioSmtp envio(5);  // the system's authorities do not know the test's certificate
    mail::MensajeSmtp m = Mensaje(srv.puerto());
    m.Seguridad = mail::Cifrado::StartTls;
    EXPECT_THROW(envio.Enviar(m), mail::ESmtpError);
    EXPECT_TRUE(srv.recibidos().isEmpty());
}

// A delivery notice is asked of a server that offers them, for every
// recipient and for success only; a server without them gets the mail as
// any other. Over TLS too, where the commands go after the encryption and
// the login.
TEST(Smtp, ADeliveryNoticeIsAskedOnlyOfAServerThatOffersIt)
{
    struct Caso {
        const char* nombre;
        bool dsn, tls, pedida;
        QByteArray sufijo;
        // The last row makes the server answer RCPT with 251 and not 250; the client has to take
        // that as success too. The other rows rely on the default.
        bool reenvia = false;
    } casos[] = {
        {"offered", true, false, true, " NOTIFY=SUCCESS"},
        {"offered, over STARTTLS", true, true, true, " NOTIFY=SUCCESS"},
        {"not offered", false, false, true, ""},
        {"not offered, over STARTTLS", false, true, true, ""},
        {"offered, not asked for", true, false, false, ""},
        {"offered, recipients passed on", true, false, true, " NOTIFY=SUCCESS", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Leaves out just the encrypted rows when there is no certificate; the plain ones still
        // run.
        if (c.tls && Cert().cert.isEmpty())
            continue;
        SmtpTestServer::Opciones o;
        o.dsn = c.dsn;
        o.reenvia = c.reenvia;
        o.starttls = c.tls;
        // Set for the plain rows as well, where it has no effect: the server opens these files
        // when a connection turns to TLS.
        o.cert = Cert().cert;
        o.key = Cert().key;
        SmtpTestServer srv(o);
        mail::MensajeSmtp m = Mensaje(srv.puerto());
        m.ConfirmacionEntrega = c.pedida;
        if (c.tls) {
            m.Seguridad = mail::Cifrado::StartTls;
            m.Usuario = "envios@example.com";
            m.Clave = "s3cr€to";
        }
        // a line that starts with a dot, which the end of the data must not take
        m.Texto = "Adjunto le remitimos la factura.\r\n.\r\nAtentamente, Peña";
        mail::EnvioSmtp envio(5, Cert().cert);
        envio.Enviar(m);
        const auto r = srv.recibidos();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].remitente, "<envios@example.com>");
        EXPECT_EQ(r[0].destinos, (QList<QByteArray>{"<ana@example.com>" + c.sufijo, "<luis@example.com>" + c.sufijo,
                                                    "<copias@example.com>" + c.sufijo}));
        EXPECT_EQ(r[0].cifrado, c.tls);
        // Without TLS the message carries no user, so the client must not log in although the
        // server offers it, and the recorded password stays empty.
        EXPECT_EQ(QString::fromUtf8(r[0].clave), c.tls ? "s3cr€to" : "");
        // Compared after decoding, so the lone dot has to come through the client's encoding and
        // the server's removal of doubled dots unchanged.
        EXPECT_EQ(s(Desmontar(r[0].datos).texto), "Adjunto le remitimos la factura.\r\n.\r\nAtentamente, Peña");
        EXPECT_EQ(srv.comandos().last(), "QUIT");
    }
}

// A way for the server to fail. Each stops the client at another point: at the recipients after a
// good login, at the login, or before the greeting, where the client has to give up by itself.
struct CasoFallo {
    const char* nombre;
    SmtpTestServer::Modo modo;
};
class SmtpFallo : public ::testing::TestWithParam<CasoFallo> {};

TEST_P(SmtpFallo, RaisesTheReasonWithoutThePassword)
{
    SmtpTestServer::Opciones o;
    o.modo = GetParam().modo;
    // Offered in both passes, so the second one, which asks for a notice, takes the client's path
    // for it up to the failure.
    o.dsn = true;
    SmtpTestServer srv(o);
    // the same with a delivery notice asked for
    for (const bool entrega : {false, true}) {
        SCOPED_TRACE(entrega ? "delivery notice" : "no delivery notice");
        mail::MensajeSmtp m = Mensaje(srv.puerto());
        m.Usuario = "envios@example.com";
        m.Clave = "clave-secreta";
        m.ConfirmacionEntrega = entrega;
        mail::EnvioSmtp envio(2);
        // Caught by hand and not with EXPECT_THROW, because the text of the error is checked too:
        // it has to name the server and must not repeat the password.
        try {
            envio.Enviar(m);
            ADD_FAILURE() << "sent";
        } catch (const mail::ESmtpError& e) {
            EXPECT_TRUE(e.Message.startsWith("Error en el envío (SMTP) a través de 127.0.0.1:")) << s(e.Message);
            EXPECT_FALSE(e.Message.contains("clave-secreta"));
        }
        // In none of these modes does the client get as far as a message taken by the server, so
        // both passes on the same server must leave the list empty.
        EXPECT_TRUE(srv.recibidos().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Smtp, SmtpFallo,
                         ::testing::Values(CasoFallo{"Refused", SmtpTestServer::Modo::RechazaDestinos},
                                           CasoFallo{"WrongPassword", SmtpTestServer::Modo::RechazaClave},
                                           CasoFallo{"NeverAnswers", SmtpTestServer::Modo::Mudo}),
                         [](const auto& i) { return std::string(i.param.nombre); });

// No test server is started here; the message itself is what is wrong in each case: no server
// name, no recipient, or an address with a line break in it.
TEST(Smtp, NoServerNoRecipientsNoConnection)
{
    mail::EnvioSmtp envio(2);
    mail::MensajeSmtp m = Mensaje(1);
    m.Servidor.clear();
    EXPECT_THROW(envio.Enviar(m), mail::ESmtpError);
    m = Mensaje(1);
    // Both lists have to go: a blind copy alone would still be a recipient.
    m.Para.clear();
    m.CopiaOculta.clear();
    EXPECT_THROW(envio.Enviar(m), mail::ESmtpError);
    // an address that would carry a command of its own
    for (const bool entrega : {false, true}) {
        m = Mensaje(1);
        m.ConfirmacionEntrega = entrega;
        m.Para = {"ana@example.com>\r\nRCPT TO:<otro@example.com"};
        EXPECT_THROW(envio.Enviar(m), mail::ESmtpError);
    }
}

TEST(Smtp, MailtoLinkCarriesRecipientsSubjectAndText)
{
    // The blank recipient is dropped. In subject and text the & becomes %26, since a bare one
    // would start a new field, the space %20, á its two UTF-8 bytes %C3%A1, and the line break
    // %0D%0A.
    EXPECT_EQ(s(mail::EnlaceMailto({"ana@example.com", " ", "luis@example.com"}, {"cc@example.com"},
                                   {"bcc@example.com"}, "Factura 25 & más", "Línea 1\r\nLínea 2")),
              "mailto:ana@example.com,luis@example.com?cc=cc@example.com&bcc=bcc@example.com"
              "&subject=Factura%2025%20%26%20m%C3%A1s&body=L%C3%ADnea%201%0D%0AL%C3%ADnea%202");
}

// The desktop mail program through xdg-email, played by a script on the
// path that notes its arguments (one a line) and answers as told.
TEST(ProgramaCorreo, HandsTheMailAndItsAttachmentsToXdgEmail)
{
    QTemporaryDir dir;
    const QByteArray path = qgetenv("PATH");
    struct Restaurar {
        QByteArray path;
        // Runs on every way out of the test, also when an ASSERT returns early, so later tests in
        // the process see the PATH they expect.
        ~Restaurar() { qputenv("PATH", path); }
    } restaurar{path};
    // The test's folder comes first, so its script is found ahead of an xdg-email installed on the
    // machine.
    qputenv("PATH", dir.path().toUtf8() + ":/usr/bin:/bin");
    const QString log = dir.filePath("args"), guion = dir.filePath("xdg-email");
    // Writes the script anew with the exit code it has to give: xdgEmail(2) ends it with "exit 2".
    // The > empties the log on each run, so the log holds the last call alone.
    auto xdgEmail = [&](int codigo) {
        QFile f(guion);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log.toUtf8() + "'\nexit " + QByteArray::number(codigo) + "\n");
        // Closed before it is run: the text has to be on disk, and Linux refuses to execute a file
        // that is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    // Neither file is ever created. Their names carry a space and an accent, which must reach
    // xdg-email as part of one argument.
    const QString factura = dir.filePath("factura 25.pdf"), albaran = dir.filePath("albarán.pdf");
    mail::ProgramaCorreo programa;
    struct Caso {
        const char* nombre;
        int salida;  // of xdg-email; -1: not installed
        int resultado;
    };
    const Caso casos[] = {
        {"handed over", 0, mail::CorreoEntregado},
        {"a file that is not there", 2, mail::CorreoSinAdjunto},
        {"no mail program", 3, mail::CorreoSinPrograma},
        {"failed", 4, mail::CorreoFallido},
        {"xdg-email not installed", -1, mail::CorreoSinPrograma},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Script and log of the case before are removed, so that no case passes on what the last
        // one left.
        QFile::remove(guion);
        QFile::remove(log);
        if (c.salida >= 0)
            xdgEmail(c.salida);
        else
            qputenv("PATH", dir.filePath("vacio").toUtf8());
        EXPECT_EQ(programa.NuevoCorreo({"ana@example.com", " ", "luis@example.com"}, {"cc@example.com"},
                                       {"bcc@example.com"}, "Factura 25 & más", "Línea 1\r\nLínea 2",
                                       {factura, albaran}),
                  c.resultado);
    }
    // The last case pointed PATH at a folder that does not exist, to hide a real xdg-email too.
    // The script has to be reachable again for the calls below, which is also why that case stands
    // last.
    qputenv("PATH", dir.path().toUtf8() + ":/usr/bin:/bin");
    xdgEmail(0);
    programa.NuevoCorreo({"ana@example.com", "-x@example.com"}, {}, {}, "Asunto", "Texto", {factura});
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // an address that reads as an option is left out
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--utf8", "--subject", "Asunto", "--body", "Texto", "--attach", factura, "ana@example.com"}));
    // A file that is there goes as a copy of its own, which stays readable
    // once the caller has deleted its file; two of one name stay apart.
    const QString otra = dir.filePath("otra");
    QDir(dir.path()).mkpath("otra");
    const QString a = dir.filePath("nomina.pdf"), b = otra + "/nomina.pdf";
    const std::pair<QString, QByteArray> archivos[] = {{a, "uno"}, {b, "dos"}};
    // Each file is closed at the end of its turn, by the destructor, so the contents are written
    // before the mail is handed over.
    for (const auto& [ruta, contenido] : archivos) {
        QFile w(ruta);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write(contenido);
    }
    ASSERT_EQ(programa.NuevoCorreo({"ana@example.com"}, {}, {}, "Asunto", "Texto", {a, b}), mail::CorreoEntregado);
    QFile::remove(a);
    QFile::remove(b);
    // The script has rewritten the log since it was first read; opening it again starts from the
    // beginning of the new contents.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QStringList copias;
    // Stops one short of the end, so the argument after an --attach can always be read.
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--attach")
            copias << args[i + 1];
    ASSERT_EQ(copias.size(), 2);
    QList<QByteArray> leidos;
    for (const QString& c : copias) {
        // The copies keep the name the recipient will see, so two of one name can only stay apart
        // by their folders.
        EXPECT_EQ(s(QFileInfo(c).fileName()), "nomina.pdf");
        QFile r(c);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly)) << s(c);
        leidos << r.readAll();
    }
    EXPECT_EQ(leidos, (QList<QByteArray>{"uno", "dos"}));

    // The list of arguments is checked directly here: its text has a line break, now a plain LF,
    // which the log of one argument a line would split in two. Options go first and the recipients
    // last, without the blank one.
    EXPECT_EQ(mail::ArgumentosXdgEmail({"ana@example.com", " ", "luis@example.com"}, {"cc@example.com"},
                                       {"bcc@example.com"}, "Factura 25 & más", "Línea 1\r\nLínea 2", {factura, albaran}),
              (QStringList{"--utf8", "--cc", "cc@example.com", "--bcc", "bcc@example.com", "--subject",
                           "Factura 25 & más", "--body", "Línea 1\nLínea 2", "--attach", factura, "--attach", albaran,
                           "ana@example.com", "luis@example.com"}));
}

}  // namespace
