// Mail on a real company database, both backends: a user's mail settings,
// the default subject and text of a mailed document, and the document
// mailing sent to an SMTP server of the test (recipients, the format of
// EMAILFMT, the renamed attachment) or handed to the desktop mail program.
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/Connection.h"
#include "platform/mail/Smtp.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/mail/SmtpTestServer.h"

#include <QDir>
#include <QFile>

namespace {

using namespace datamoduletest;
using smtptest::SmtpTestServer;

// Makes an SQL string literal by doubling the inner quotes, so d'Or becomes 'd''Or'. The text is
// taken by value because replace() changes it in place.
QString q(QString t) { return "'" + t.replace("'", "''") + "'"; }

// The desktop mail program of the tests: keeps what it was handed.
struct ProgramaCorreoPrueba : mail::ProgramaCorreo {
    // Each call overwrites what the one before left, so a test can look only at the latest mail;
    // the running count tells whether there was a call at all.
    int NuevoCorreo(const QStringList& Para, const QStringList& Copia, const QStringList& CopiaOculta,
                    const QString& Asunto, const QString& Texto, const QStringList& Adjuntos) override
    {
        para = Para;
        copia = Copia;
        oculta = CopiaOculta;
        asunto = Asunto;
        texto = Texto;
        adjuntos = Adjuntos;
        ++llamadas;
        return respuesta;
    }
    QStringList para, copia, oculta, adjuntos;
    QString asunto, texto;
    int llamadas = 0;
    // What the program will answer next. It starts as a successful delivery, and a test sets
    // another value to play a cancel or a failure.
    int respuesta = mail::CorreoEntregado;
};

class MailTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before statements are run on a module that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The company row is replaced so that its name is known: the default subject ends with it
        // and the sender's name is compared with it.
        run("DELETE FROM EMPRESA WHERE Codigo = 1", "DatabaseGeneral");
        run("INSERT INTO EMPRESA (Codigo, Nombre) VALUES (1, 'Talleres Peña')", "DatabaseGeneral");
        form().CodigoUsuarioActual = "ana";
        archivos = dir.filePath("envio");
        QDir().mkpath(archivos);
    }

    // The company's mail settings, then the module created again to read them.
    void configurarEmpresa(const QString& cfg, const QString& texto = QString())
    {
        // The old row goes first so that one test can call this several times with different
        // settings and still have a single row with IdRegistro 1.
        run("DELETE FROM PARAGENE");
        run("INSERT INTO PARAGENE (IdRegistro, RazonSocial, Direccion, CodigoPostal, Poblacion, Provincia, Telefono, "
            "FAX, CfgCorreoElectronico, TextoEMailEnvioDocs) VALUES (1, 'Talleres Peña, S.L.', 'Calle Mayor 1', "
            "'48001', 'Bilbao', 'Bizkaia', '944000000', '944000001', " +
            q(cfg) + ", " + q(texto) + ")");
        crear();
        form().CodigoUsuarioActual = "ana";
    }

    // Settings that point at the test server on this machine. The last line has no line break, so
    // extra has to begin with its own. The copies address is why a mailing to two customer
    // addresses reaches three recipients.
    QString smtp(quint16 puerto, const QString& extra = QString())
    {
        return "ClienteSMTP=Indy\r\nServidorSMTP=127.0.0.1\r\nPuertoSSL=" + QString::number(puerto) +
               "\r\nNivelSeguridad=Ninguno\r\nCuentaSMTPCopiasDocumentos=copias@example.com\r\n"
               "CuentaFromSMTP=envios@example.com" +
               extra;
    }

    // Returns the full path. The file is closed when f goes out of scope, so its content is
    // completely written before a test hands the path to a mailing.
    QString archivo(const QString& nombre, const QByteArray& datos)
    {
        const QString ruta = QDir(archivos).filePath(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
        return ruta;
    }

    // A customer with two addresses, a contact and a language, and its format.
    void cliente()
    {
        // The blank entry between the two semicolons is deliberate: the mailing has to skip it and
        // reach just the two real addresses.
        run("INSERT INTO CLIENTE (Codigo, Nombre, PersonaContacto, DirecCorreoElectronico, Idioma) VALUES "
            "(7, 'Cliente Siete', 'Marta', 'marta@example.com; ; compras@example.com', 'ES')");
        // The format is found by language, document type and mode, so these values have to agree
        // with the customer's Idioma and with the text built by datos().
        run("INSERT INTO EMAILFMT (Codigo, Idioma, TipoDocumento, Modo, Formato, PrefijoDocumento, Asunto, Cuerpo) "
            "VALUES ('F1', 'ES', 'Factura', 'Normal', 'Texto', 'FAC', 'Su $TipoDocumento$ $NumeroDocumento$ | "
            "$FechaDocumento$', 'Estimada $PersonaContacto$:' + CHAR(13) + CHAR(10) + 'le enviamos la factura "
            "$NumeroDocumento$.')");
    }

    // The mailing request as name=value lines. ArchivoTemporal lists paths separated by "|": the
    // first is the document to be renamed, the second goes under its own name. An empty second
    // path just leaves the closing "|".
    QString datos(const QString& pdf, const QString& otro, const QString& codigo = "7")
    {
        return "Modo=Normal\r\nDestinatario=Cliente\r\nCodigoDestinatario=" + codigo +
               "\r\nDocumento=Factura\r\nTipoDocumento=Factura\r\nNumeroDocumento=25\r\nFechaDocumento=05/03/2026\r\n"
               "ArchivoTemporal=" +
               pdf + "|" + otro;
    }

    QString archivos;
};

TEST_P(MailTest, SettingsComeFromTheUserWhenTheUserHasAnyElseFromTheCompany)
{
    configurarEmpresa("ClienteSMTP=Indy\r\nservidorsmtp=smtp.example.com\r\nClienteSMTP(Masivo)=Indy");
    // This user has a single setting of his own, which is enough for the company's settings to be
    // left out altogether.
    run("INSERT INTO USUARIO (Codigo, Nombre, Configuracion) VALUES ('pepe', 'Pepe', 'CuentaFromSMTP=pepe@example.com')",
        "DatabaseGeneral");
    const QString propia = m().GetCfgCorreoElectronico("pepe");
    // The company's ClienteSMTP=Indy does not fill the gap: settings the user lacks come back
    // empty, and the two confirmations come back as NO.
    EXPECT_EQ(s(propia),
              "ClienteSMTP=\r\nServidorSMTP=\r\nCodigoUsuarioSMTP=\r\nClaveAccesoSMTP=\r\nPuertoSSL=\r\n"
              "NivelSeguridad=\r\nCuentaSMTPCopiasDocumentos=\r\nSolicitarConfirmacionEntrega=NO\r\n"
              "SolicitarConfirmacionLectura=NO\r\nCuentaFromSMTP=pepe@example.com");
    // No row was given to "ana", so she gets the company's settings. ServidorSMTP is empty there
    // because the company wrote it in small letters and the name does not match.
    const QString empresa = m().GetCfgCorreoElectronico("ana");
    EXPECT_EQ(empresa.split("\r\n").size(), 10);
    EXPECT_TRUE(empresa.startsWith("ClienteSMTP=Indy\r\nServidorSMTP=\r\n")) << s(empresa);  // names as written
    const QString masivo = m().GetCfgCorreoElectronico("ana", "Masivo");
    // The mass settings have 8 lines, the usual 10 less the two confirmations, and their names
    // carry the "(Masivo)" suffix.
    EXPECT_EQ(masivo.split("\r\n").size(), 8);
    EXPECT_TRUE(masivo.startsWith("ClienteSMTP(Masivo)=Indy\r\n")) << s(masivo);
    EXPECT_FALSE(masivo.contains("Confirmacion"));
}

TEST_P(MailTest, DefaultSubjectAndTextOfAMailedDocument)
{
    configurarEmpresa(QString());
    const QString vars = "TipoDocumento=Factura\r\nNumeroDocumento=25\r\nFechaDocumento=05/03/2026";
    // The possessive follows the document type, "Nuestra Factura" but "Nuestro Albarán". In the
    // second call the number and date are not given, and their placeholders stay in the subject as
    // they are.
    EXPECT_EQ(s(m().GetAsuntoEMailEnvioDocs(vars)), "Nuestra Factura N.25 de Fecha 05/03/2026 (Talleres Peña)");
    EXPECT_EQ(s(m().GetAsuntoEMailEnvioDocs("TipoDocumento=Albarán")), "Nuestro Albarán N.$NumeroDocumento$ de Fecha "
                                                                        "$FechaDocumento$ (Talleres Peña)");
    // The signature comes from the PARAGENE row, hence "Talleres Peña, S.L.", while the subject
    // above used the shorter name in EMPRESA.
    EXPECT_EQ(s(m().GetTextoEMailEnvioDocs(vars)),
              "Adjunto le remitimos Nuestro Documento de Factura N.25 de Fecha 05/03/2026\r\n\r\n"
              "Atentamente,\r\n\r\nTalleres Peña, S.L.\r\nCalle Mayor 1\r\n48001 - Bilbao\r\nBizkaia\r\n\r\n"
              "Tfno: 944000000  FAX: 944000001");
    // A stored text takes the place of the default one. The two placeholders without a value
    // disappear, and the empty lines around the first go with it: the three line breaks between
    // "$NumeroDocumento$" and "Fin" end as one.
    configurarEmpresa(QString(), "Hola $NumeroDocumento$\r\n$InformacionVerificacionFirma$\r\n\r\nFin$PublicidadQZL$");
    EXPECT_EQ(s(m().GetTextoEMailEnvioDocs(vars)), "Hola 25\r\nFin");
}

TEST_P(MailTest, DocumentMailingSendsTheRenamedDocumentWithItsFormat)
{
    SmtpTestServer srv({});
    // The sender is declared before the seam that refers to it, so it is destroyed after it; the
    // same order is needed wherever a seam is used in these tests.
    mail::EnvioSmtp envio(5);
    ScopedSeam<mail::EnvioSmtp> usar(envio);
    // The server has to be up by now, because its port is written into the company's settings.
    configurarEmpresa(smtp(srv.puerto()));
    cliente();
    const QString pdf = archivo("tmp123.pdf", "%PDF-1.4 factura");
    const QString otro = archivo("condiciones.txt", "condiciones");
    QStringList sentencias;
    // The listener keeps a reference to the local list. It is removed right after the send and
    // before the first ASSERT, which would leave the function with the listener still registered.
    const int id =
        db::AddStatementListener([&](const db::StatementLogEntry& e) { sentencias << e.statement.trimmed(); });
    QString error;
    const bool enviado = form().EnviarEMail(datos(pdf, otro), error, QString(), QString());
    db::RemoveStatementListener(id);
    ASSERT_TRUE(enviado) << s(error) << s(warnings().join("\n"));
    // Statements are compared as whole texts, double spaces included, so a change of spacing alone
    // in the query makes this fail. The customer code travels as a quoted value.
    EXPECT_TRUE(sentencias.contains("SELECT DirecCorreoElectronico FROM CLIENTE   WHERE Codigo = '7'"))
        << s(sentencias.join("\n"));
    EXPECT_TRUE(sentencias.contains("SELECT TOP 1 PrefijoDocumento, Asunto, Cuerpo  FROM EMAILFMT   WHERE Idioma='ES'"
                                    "  AND TipoDocumento= 'Factura'  AND Modo= 'Normal'  AND Formato= 'Texto' ORDER "
                                    "BY Codigo"));
    const auto r = srv.recibidos();
    ASSERT_EQ(r.size(), 1);
    // The envelope has the customer's addresses in their order and then the copies address. That
    // one appears in neither TO nor CC below, so the customer does not see it.
    EXPECT_EQ(r[0].destinos, (QList<QByteArray>{"<marta@example.com>", "<compras@example.com>", "<copias@example.com>"}));
    const smtptest::Partes p = smtptest::Desmontar(r[0].datos);
    EXPECT_EQ(p.cabeceras.value("TO"), "marta@example.com");
    EXPECT_EQ(p.cabeceras.value("CC"), "compras@example.com");
    EXPECT_EQ(s(smtptest::DecodificarCabecera(p.cabeceras.value("SUBJECT"))), "Su Factura 25 | 05/03/2026");
    EXPECT_EQ(s(p.texto), "Estimada Marta:\r\nle enviamos la factura 25.");
    // The name is what stands before "<", without its quotes and decoded. The comparison stops
    // just before the accented letter.
    EXPECT_TRUE(smtptest::DecodificarCabecera(p.cabeceras.value("FROM").split('<').value(0).trimmed().replace("\"", ""))
                    .startsWith("Talleres Pe"));
    ASSERT_EQ(p.adjuntos.size(), 2);
    // The name is made of the format's prefix, the document number and the extension of the
    // temporary file: FAC, 25 and tmp123.pdf give FAC_25.pdf.
    EXPECT_EQ(s(p.adjuntos[0].first), "FAC_25.pdf");
    EXPECT_EQ(p.adjuntos[0].second, "%PDF-1.4 factura");
    EXPECT_EQ(s(p.adjuntos[1].first), "condiciones.txt");
    // The renamed document is gone; the other file is the caller's.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(QDir(archivos).filePath("FAC_25.pdf")));
    EXPECT_TRUE(QFile::exists(otro));
}

// A mass mailing, or a mail the client would send without showing it, goes
// by SMTP when the settings name a server (never a window a message); a mass
// mailing without one is refused and says which settings to fill; a single
// mail still goes to the desktop mail program.
TEST_P(MailTest, MailsTheClientWouldSendUnseenGoBySmtp)
{
    SmtpTestServer srv({});
    mail::EnvioSmtp envio(5);
    ScopedSeam<mail::EnvioSmtp> usarSmtp(envio);
    ProgramaCorreoPrueba programa;
    ScopedSeam<mail::ProgramaCorreo> usarPrograma(programa);
    const QString servidor = "ServidorSMTP=127.0.0.1\r\nPuertoSSL=" + QString::number(srv.puerto()) +
                             "\r\nNivelSeguridad=Ninguno\r\nCuentaFromSMTP=envios@example.com";
    QString masivo = servidor;
    // Every "=" gets the suffix, so "PuertoSSL=" becomes "PuertoSSL(Masivo)=". This works only
    // while no value contains an equals sign.
    masivo.replace("=", "(Masivo)=");
    const QString sinServidor =
        "No es posible enviar correo electrónico masivo sin un servidor SMTP! Indique ServidorSMTP(Masivo)";
    // One mail and where it should end: porSmtp and alPrograma are how much the server's and the
    // program's counts must grow, and html tells whether an HTML part is expected.
    struct Caso {
        const char* nombre;
        QString cfg, opciones;
        bool enviado;
        int porSmtp, alPrograma;
        bool html;
        QString error;  // the start of ErrorEnvio after "¡"
    };
    // The mass cases pass no option, so it is the "(Masivo)" names in the settings that mark them
    // as such. The last case names a server too, yet goes to the desktop program because it is a
    // single mail that the user gets to see.
    const Caso casos[] = {
        {"mass, Outlook, with a server", "ClienteSMTP(Masivo)=Outlook\r\n" + masivo, "", true, 1, 0, true, ""},
        {"mass, the default client, with a server", "ClienteSMTP(Masivo)=Por Defecto\r\n" + masivo, "", true, 1, 0,
         false, ""},
        {"mass without a server", "ClienteSMTP(Masivo)=Outlook\r\nServidorSMTP(Masivo)=", "", false, 0, 0, false,
         sinServidor},
        {"unseen, with a server", "ClienteSMTP=MAPI\r\nSolicitarConfirmacionLectura=SI\r\n" + servidor, "SinDialogo",
         true, 1, 0, false, ""},
        {"unseen, without a server", "ClienteSMTP=MAPI", "SinDialogo", true, 0, 1, false, ""},
        {"one mail, Outlook", "ClienteSMTP=Outlook\r\n" + servidor, "", true, 0, 1, false, ""},
    };
    const QString pdf = archivo("nomina.pdf", "%PDF nómina");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The server and the program live through the whole table, so each case is judged by the
        // difference from these counts.
        const int antesSmtp = int(srv.recibidos().size()), antesPrograma = programa.llamadas;
        QString error;
        // The attachment list ends in "|", and the empty entry after it must not count as a second
        // file.
        EXPECT_EQ(form().EnviarEMail(c.cfg, "ana@example.com", "Nómina", "Hola Ana:\r\nadjunta la nómina.", pdf + "|",
                                     error, QString(), c.opciones),
                  c.enviado);
        if (c.error.isEmpty())
            EXPECT_EQ(s(error), "");
        else
            EXPECT_TRUE(error.mid(1).startsWith(c.error)) << s(error);
        // This has to be fatal: the lines below read the last mail received, which would be an
        // earlier case's or none at all.
        ASSERT_EQ(int(srv.recibidos().size()) - antesSmtp, c.porSmtp);
        EXPECT_EQ(programa.llamadas - antesPrograma, c.alPrograma);
        if (c.alPrograma) {
            EXPECT_EQ(programa.adjuntos, QStringList{pdf});
        }
        // Cases that sent nothing by SMTP end here, since the last mail on the server is not
        // theirs.
        if (!c.porSmtp)
            continue;
        const smtptest::Partes p = smtptest::Desmontar(srv.recibidos().last().datos);
        EXPECT_EQ(p.cabeceras.value("TO"), "ana@example.com");
        EXPECT_EQ(s(p.texto), "Hola Ana:\r\nadjunta la nómina.");
        // The mass mail with the Outlook settings also carries the plain text as HTML, each line
        // break turned into <br/>; the others have no HTML part.
        EXPECT_EQ(s(p.html), c.html ? "<html><body>Hola Ana:<br/>adjunta la nómina.</body></html>" : "");
        // Of the cases that get this far, the one with "SinDialogo" is also the one whose settings
        // ask for a reading confirmation, so the option can stand for it here.
        EXPECT_EQ(p.cabeceras.contains("DISPOSITION-NOTIFICATION-TO"), c.opciones == "SinDialogo");
        EXPECT_TRUE(smtptest::DecodificarCabecera(p.cabeceras.value("FROM").split('<').value(0).trimmed().replace("\"", ""))
                        .startsWith("Talleres Pe"));
        ASSERT_EQ(p.adjuntos.size(), 1);
        EXPECT_EQ(s(p.adjuntos[0].first), "nomina.pdf");
    }

    // A mass document mailing with the mass settings of the company.
    configurarEmpresa("ClienteSMTP(Masivo)=Outlook\r\n" + masivo);
    cliente();
    // cliente() has already stored a format for the mode Normal. This one differs in its mode, and
    // finding its body in the mail shows that the mass format was chosen.
    run("INSERT INTO EMAILFMT (Codigo, Idioma, TipoDocumento, Modo, Formato, PrefijoDocumento, Asunto, Cuerpo) "
        "VALUES ('F2', 'ES', 'Factura', 'Masivo', 'HTML', 'FAC', 'Factura $NumeroDocumento$', '<p>Adjunta.</p>')");
    QString datosMasivo = datos(archivo("tmp9.pdf", "%PDF"), QString());
    datosMasivo.replace("Modo=Normal", "Modo=Masivo");
    const int antes = int(srv.recibidos().size()), antesPrograma = programa.llamadas;
    QString error;
    EXPECT_TRUE(form().EnviarEMail(datosMasivo, error, QString(), QString())) << s(error);
    // One more mail than before on the server, and below no more calls to the program, although
    // the mass client is set to Outlook.
    ASSERT_EQ(int(srv.recibidos().size()), antes + 1);
    EXPECT_EQ(programa.llamadas, antesPrograma);
    EXPECT_EQ(s(smtptest::Desmontar(srv.recibidos().last().datos).html), "<html><body><p>Adjunta.</p></body></html>");
}

// The delivery receipt of the "Outlook" settings, where their mail goes by
// SMTP: a notice of each delivery asked of a server that offers them.
TEST_P(MailTest, TheOutlookSettingsDeliveryReceiptIsAskedOfTheServer)
{
    // The same table runs against a server that offers delivery notices and one that does not; in
    // the second the mail must still go, only without the request.
    for (const bool ofrecida : {true, false}) {
        SCOPED_TRACE(ofrecida ? "offered" : "not offered");
        SmtpTestServer::Opciones o;
        o.dsn = ofrecida;
        SmtpTestServer srv(o);
        mail::EnvioSmtp envio(5);
        ScopedSeam<mail::EnvioSmtp> usarSmtp(envio);
        const QString servidor = "ServidorSMTP=127.0.0.1\r\nPuertoSSL=" + QString::number(srv.puerto()) +
                                 "\r\nNivelSeguridad=Ninguno\r\nCuentaFromSMTP=envios@example.com";
        QString masivo = servidor;
        masivo.replace("=", "(Masivo)=");
        struct Caso {
            const char* nombre;
            QString cfg, opciones;
            // Whether the settings lead to a request; it is actually sent only if the server
            // offers the notices as well.
            bool pedida;
        } casos[] = {
            {"mass, Outlook", "ClienteSMTP(Masivo)=Outlook\r\nSolicitarConfirmacionEntrega=SI\r\n" + masivo, "", true},
            {"mass, Outlook, not asked", "ClienteSMTP(Masivo)=Outlook\r\nSolicitarConfirmacionEntrega=NO\r\n" + masivo,
             "", false},
            {"unseen, Outlook", "ClienteSMTP=Outlook\r\nSolicitarConfirmacionEntrega=SI\r\n" + servidor, "SinDialogo",
             true},
            {"unseen, the mail interface", "ClienteSMTP=MAPI\r\nSolicitarConfirmacionEntrega=SI\r\n" + servidor,
             "SinDialogo", false},
            {"SMTP", "ClienteSMTP=Indy\r\nSolicitarConfirmacionEntrega=SI\r\n" + servidor, "", false},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nombre);
            const int antes = int(srv.recibidos().size());
            QString error;
            EXPECT_TRUE(form().EnviarEMail(c.cfg, "ana@example.com", "Nómina", "Hola Ana", QString(), error, QString(),
                                           c.opciones))
                << s(error);
            ASSERT_EQ(int(srv.recibidos().size()), antes + 1);
            const QByteArray sufijo = c.pedida && ofrecida ? " NOTIFY=SUCCESS" : "";
            EXPECT_EQ(srv.recibidos().last().destinos.value(0), "<ana@example.com>" + sufijo);
        }
    }
}

TEST_P(MailTest, ARecipientCodeCannotChangeTheStatements)
{
    SmtpTestServer srv({});
    mail::EnvioSmtp envio(5);
    ScopedSeam<mail::EnvioSmtp> usar(envio);
    configurarEmpresa(smtp(srv.puerto()));
    cliente();
    user().answer("P", "");  // no address found: asked, and none given
    const QString pdf = archivo("tmp1.pdf", "x");
    QStringList sentencias;
    const int id = db::AddStatementListener([&](const db::StatementLogEntry& e) { sentencias << e.statement; });
    // The customer 7 exists, so a condition widened by this code would find an address and send
    // the mail. Being refused means returning false with nothing on the server.
    EXPECT_FALSE(form().EnviarEMail(datos(pdf, "", "0 OR 1=1"), QString(), QString()));
    db::RemoveStatementListener(id);
    // Stricter than looking for quotes: the text may not turn up in a statement even inside a
    // string value.
    for (const QString& t : sentencias)
        EXPECT_FALSE(t.contains("1=1")) << s(t);
    EXPECT_TRUE(srv.recibidos().isEmpty());
    // Checked with ASSERT because back() on an empty list is undefined. The last message is the
    // request for an address, which was answered with nothing.
    ASSERT_FALSE(user().messages.empty());
    EXPECT_EQ(s(user().messages.back().text), "Introduzca la dirección de Correo Electrónico:");
}

struct CasoFallo {
    const char* nombre;
    SmtpTestServer::Modo modo;
};
// Inherits the helpers and the set-up. The tests written for MailTest are not repeated under this
// name, as they belong to the suite they were declared with.
class MailFailureTest : public MailTest {};

TEST_P(MailFailureTest, AFailedSendIsRaisedAndNothingCountsAsSent)
{
    // Each way of failing gets a server and a sender of its own, created and destroyed within one
    // pass of the loop.
    for (const CasoFallo c : {CasoFallo{"refused", SmtpTestServer::Modo::RechazaDestinos},
                              CasoFallo{"wrong password", SmtpTestServer::Modo::RechazaClave},
                              CasoFallo{"never answers", SmtpTestServer::Modo::Mudo}}) {
        SCOPED_TRACE(c.nombre);
        SmtpTestServer::Opciones o;
        o.modo = c.modo;
        SmtpTestServer srv(o);
        mail::EnvioSmtp envio(2);
        ScopedSeam<mail::EnvioSmtp> usar(envio);
        // The login lines are added through extra, which is why it begins with a line break. The
        // password is recognisable so that it can be looked for in the error text.
        configurarEmpresa(smtp(srv.puerto(), "\r\nCodigoUsuarioSMTP=envios@example.com\r\nClaveAccesoSMTP=clave-mala"));
        // cliente() inserts the same codes on each pass, so the rows of the pass before have to go
        // first.
        run("DELETE FROM CLIENTE");
        run("DELETE FROM EMAILFMT");
        cliente();
        const QString pdf = archivo("tmp9.pdf", "x");
        try {
            // This form of the call has no error text to fill and raises the failure instead, so
            // reaching the next line means that the mail was taken as sent.
            form().EnviarEMail(datos(pdf, ""), QString(), QString());
            ADD_FAILURE() << "sent";
        } catch (const mail::ESmtpError& e) {
            EXPECT_TRUE(e.Message.startsWith("Error en el envío (SMTP)")) << s(e.Message);
            // The error text may be shown to the user, so it must not carry the password from the
            // settings.
            EXPECT_FALSE(e.Message.contains("clave-mala"));
        }
        EXPECT_TRUE(srv.recibidos().isEmpty());
        EXPECT_FALSE(QFile::exists(QDir(archivos).filePath("FAC_9.pdf")));
    }
}

TEST_P(MailTest, OtherClientsHandTheMailToTheDesktopProgram)
{
    ProgramaCorreoPrueba programa;
    ScopedSeam<mail::ProgramaCorreo> usar(programa);
    const QString pdf = archivo("a.pdf", "x");
    // Outlook: the copy address goes last as blind copy, even alone.
    const QString outlook = "ClienteSMTP=Outlook\r\nCuentaSMTPCopiasDocumentos=copias@example.com";
    QString error;
    EXPECT_TRUE(form().EnviarEMail(outlook, "a@example.com;b@example.com", "Asunto", "Texto", pdf + "|", error,
                                   QString(), QString()));
    // The first address is the recipient and the next one goes as a copy, the same split as in the
    // SMTP mailing.
    EXPECT_EQ(programa.para, QStringList{"a@example.com"});
    EXPECT_EQ(programa.copia, QStringList{"b@example.com"});
    EXPECT_EQ(programa.oculta, QStringList{"copias@example.com"});
    EXPECT_EQ(programa.adjuntos, QStringList{pdf});
    // Without a recipient the mail is still handed over, with just the blind copy in it.
    EXPECT_TRUE(form().EnviarEMail(outlook, "", "Asunto", "Texto", QString(), error, QString(), QString()));
    EXPECT_TRUE(programa.para.isEmpty());
    EXPECT_EQ(programa.oculta, QStringList{"copias@example.com"});
    // Any other client: MAPI's "·" line breaks; a program that cannot be
    // reached is not sent and says why.
    EXPECT_TRUE(form().EnviarEMail("ClienteSMTP=MAPI", "a@example.com", "Asunto", "Uno·Dos", QString(), error,
                                   "EMailDestinatarioCC=", QString()));
    EXPECT_EQ(s(programa.texto), "Uno\r\nDos");
    // These settings name no copies address, and the program's lists are overwritten on each call,
    // so nothing is left here from the Outlook mails.
    EXPECT_TRUE(programa.oculta.isEmpty());
    // The program's answer, for either client: a cancel sends nothing and is
    // no error; any other is told in the user's words, with where a server
    // goes when no program took the mail.
    const QString sinPrograma =
        "¡No hay ningún programa de correo en este equipo que pueda enviar el mensaje! Instale uno, o haga que el "
        "programa envíe el correo por su cuenta: en los Parámetros Globales (dentro del menú Tablas, Parámetros), "
        "página E-Mail, elija Indy en Cliente SMTP y escriba su servidor de correo en Servidor SMTP.";
    // The expected result for each answer of the program. Having no program and a failure of the
    // program share one text, and a missing attachment has its own.
    const struct {
        int respuesta;
        bool enviado;
        QString error;
    } respuestas[] = {
        {mail::CorreoCancelado, false, ""},
        {mail::CorreoSinPrograma, false, sinPrograma},
        {mail::CorreoFallido, false, sinPrograma},
        {mail::CorreoSinAdjunto, false, "¡No ha sido posible preparar el correo: falta alguno de sus archivos adjuntos!"},
    };
    for (const char* cliente : {"ClienteSMTP=MAPI", "ClienteSMTP=Outlook"})
        for (const auto& r : respuestas) {
            SCOPED_TRACE(std::string(cliente) + " " + std::to_string(r.respuesta));
            programa.respuesta = r.respuesta;
            // Cleared on each pass because the cancel expects an empty text: the second client's
            // cancel comes right after the first client's missing attachment, whose message would
            // still be there.
            error.clear();
            EXPECT_EQ(form().EnviarEMail(cliente, "a@example.com", "Asunto", "Texto", QString(), error, QString(),
                                         QString()),
                      r.enviado);
            EXPECT_EQ(s(error), s(r.error));
        }
    // SMTP without configuration or address connects nowhere.
    EXPECT_FALSE(form().EnviarEMailIndy(QString(), "a@example.com", "A", "T", QString(), QString()));
    // Here there are settings but no address, the reverse of the call above; either gap is enough
    // to get false.
    EXPECT_FALSE(form().EnviarEMailIndy("ClienteSMTP=Indy", "", "A", "T", QString(), QString()));
}

VOSKELT_DATAMODULE_BACKENDS(MailTest);
// A derived fixture is a suite of its own and needs its own instantiation; the line for MailTest
// does not run these tests on the backends.
VOSKELT_DATAMODULE_BACKENDS(MailFailureTest);

}  // namespace
