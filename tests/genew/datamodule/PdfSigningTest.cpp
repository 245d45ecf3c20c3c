// Signing a PDF file of the print engine's writer with the company's signing
// certificate, from a throw-away NSS store; on both backends, since the
// thumbprint and the signature's position are general parameters.
#include "genew/datamodule/FirmaPDF.h"
#include "genew/printing/pdf/TPdfVectorialWriter.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/pdf/SignedPdf.h"
#include "tests/platform/pki/NssTestStore.h"
#include "tests/platform/report/ReportTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

using namespace datamoduletest;

// Signs a PDF with a certificate from a temporary store, then checks the file with outside tools
// and the messages the user received. preparar() builds the store, the certificate and the source
// file and points the module at that store. parametros() then writes thumbprint and position into
// PARAGENE and creates the module again, because FirmarPDF() gets just the two file names and
// takes the rest from the parameters. A derived fixture repeats this with a store that has a
// password, and one test signs with a software token instead. The first test needs no fixture: it
// covers the parsing of the position alone.
TEST(PosicionFirmaPDF, MissingItemsTakeTheirDefaults)
{
    // Each item has its own default by place: 20, 0, 100, 100. In "x,,7" the x is no number and
    // gives 20, the empty item gives 0, 7 is kept and the missing fourth gives 100. A fifth item
    // is dropped.
    const struct {
        const char* posicion;
        std::array<int, 4> caja;
    } casos[] = {
        {"20,0", {20, 0, 100, 100}},
        {"", {20, 0, 100, 100}},
        {"300,400,500,450", {300, 400, 500, 450}},
        {" 50 , 60 ", {50, 60, 100, 100}},
        {"x,,7", {20, 0, 7, 100}},
        {"1,2,3,4,5", {1, 2, 3, 4}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PosicionFirmaPDF(c.posicion), c.caja) << c.posicion;
}

class PdfSigningTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns from that function alone, so it
        // has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The null string means a store without a password.
        preparar(QString());
    }
    // The store (with that password, or none), its certificate and the file to sign.
    void preparar(const QString& clave)
    {
        // Leaving preparar() early does not leave its caller, which is why the derived fixture
        // checks for a skip or failure again after calling it.
        VOSKELT_REQUIRE_PROGRAM("certutil");
        VOSKELT_REQUIRE_PROGRAM("pdfsig");
        VOSKELT_REQUIRE_PROGRAM("qpdf");
        // An empty error text means success. The certificate is added just when the store was
        // created, so the assertion below reports the first failure and not a later one.
        QString error = store.create(clave);
        if (error.isEmpty())
            huella = store.addSelfSigned("empresa", "CN=Empresa de Pruebas", "1001", error);
        ASSERT_TRUE(error.isEmpty()) << s(error);
        // The folder is a static setting of the class and outlives this test, so the earlier value
        // is kept for TearDown().
        anterior = TModuloDatos::CarpetaCertificadosUsuario();
        TModuloDatos::SetCarpetaCertificadosUsuario(store.database());
        TPdfVectorialWriter w;
        // An A4 page in millimetres. Its text is looked for again in the signed file, to see that
        // signing kept the content.
        w.BeginPage(210, 297);
        w.DrawText(20, 20, "NÓMINA DE PRUEBA");
        origen = store.dir.filePath("origen.pdf");
        w.SaveToFile(origen);
    }
    void TearDown() override
    {
        // Null means that preparar() did not get as far as changing the folder. An earlier folder
        // that was merely empty is still put back.
        if (!anterior.isNull())
            TModuloDatos::SetCarpetaCertificadosUsuario(anterior);
        DataModuleTest::TearDown();
    }
    // The general parameters, read by a module created again.
    void parametros(const QString& huellaParametro, const QString& posicion)
    {
        // Deleting first lets a test call this once per case: the row inserted next has the same
        // IdRegistro every time.
        run("DELETE FROM PARAGENE");
        run("INSERT INTO PARAGENE (IdRegistro, CodigoMonedaBase, HuellaDigitalCertificado, PosicionCertificadoFirma) "
            "VALUES (1, 1, '" + huellaParametro + "', '" + posicion + "')");
        crear();
    }
    // One line per message, as kind and text. An empty result means that the user was told
    // nothing, which the first signing test relies on.
    QString mensajes()
    {
        QStringList t;
        for (const auto& m : user().messages)
            t << m.kind + ":" + m.text;
        return t.join("\n");
    }

    // Besides the certificate database, its folder holds the source and the signed file.
    // GoogleTest makes a new fixture object per test, so files do not pass from one test to
    // another.
    nsstest::Store store;
    // The thumbprint as the store reported it, ready to be written into the parameters.
    QString huella;
    QString anterior;
    QString origen;
};

TEST_P(PdfSigningTest, TheCompanysCertificateSignsAtThePositionOfTheParameters)
{
    const struct {
        const char* posicion;
        QList<int> caja;
    } casos[] = {{"20,0", {20, 0, 100, 100}}, {"300,700,520,790", {300, 700, 520, 790}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.posicion);
        parametros(huella, c.posicion);
        const QString destino = store.dir.filePath("firmado.pdf");
        // Otherwise the file of the previous case could satisfy the checks of this one.
        QFile::remove(destino);
        ASSERT_TRUE(FirmarPDF(origen, destino)) << s(mensajes());
        const QString informe = signedpdf::pdfsig(destino);
        EXPECT_TRUE(informe.contains("Signature is Valid")) << s(informe);
        // pdfsig says this when the signature covers the whole file, which is more than being
        // valid.
        EXPECT_TRUE(informe.contains("Total document signed")) << s(informe);
        const auto widgets = signedpdf::signatureWidgets(destino);
        ASSERT_EQ(widgets.size(), 1);
        EXPECT_EQ(signedpdf::rect(widgets[0]), c.caja);
        EXPECT_TRUE(reporttools::pdfText(destino).contains("NÓMINA DE PRUEBA"));
    }
    EXPECT_EQ(s(mensajes()), "");
}

TEST_P(PdfSigningTest, WithoutTheCertificateTheUserIsWarnedAndNothingIsWritten)
{
    const QString destino = store.dir.filePath("firmado.pdf");
    const struct {
        const char* nombre;
        QString huella;
        const char* motivo;
    } casos[] = {
        {"thumbprint not in the store", "0123456789ABCDEF0123456789ABCDEF01234567",
         "No se encuentra el certificado de huella digital 0123456789ABCDEF0123456789ABCDEF01234567"},
        {"no thumbprint", "", "No hay ningún certificado de firma electrónica configurado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        parametros(c.huella, "20,0");
        // Drops whatever creating the module may have reported, so the count of one below belongs
        // to FirmarPDF().
        user().messages.clear();
        EXPECT_FALSE(FirmarPDF(origen, destino));
        ASSERT_EQ(user().messages.size(), 1u);
        EXPECT_EQ(s(user().messages[0].kind), "A");
        EXPECT_TRUE(user().messages[0].text.startsWith(
            QString("Se ha producido un error al firmar el archivo PDF. Motivo: ") + QString::fromUtf8(c.motivo)))
            << s(user().messages[0].text);
        // The folder is new for this test, so a file here could come just from a failed signing in
        // one of these cases.
        EXPECT_FALSE(QFile::exists(destino));
    }
}

// A store that asks for a password: it is asked in a masked field through
// the user's dialogs, asked again when wrong, and after the last wrong answer
// (or none) nothing is signed and the user is told why. The password is in no
// message and no log.
class ProtectedPdfSigningTest : public PdfSigningTest {
protected:
    void SetUp() override
    {
        // Goes past PdfSigningTest::SetUp() on purpose: that one would first prepare a store
        // without a password.
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        preparar(kClave);
        if (IsSkipped() || HasFatalFailure())
            return;
        parametros(huella, "20,0");
        user().messages.clear();
        user().log.clear();
    }
    // The test searches messages and log for this exact text, so it must not be part of any
    // regular wording.
    static constexpr const char* kClave = "Clave-Almacen-7";
};

TEST_P(ProtectedPdfSigningTest, ThePasswordIsAskedMaskedAndAskedAgainWhenWrong)
{
    const QString pregunta = "Introduzca la contraseña de «NSS Certificate DB» para firmar el archivo PDF:";
    const QString otraVez = "La contraseña no es correcta. " + pregunta;
    struct Caso {
        const char* nombre;
        QStringList respuestas;  // a null answer cancels
        bool firmado;
        const char* motivo;
    };
    // Three attempts are the limit: a right third answer still signs, a wrong third one ends
    // without a fourth question. Cancelling ends at once and has its own reason.
    const Caso casos[] = {
        {"right at once", {kClave}, true, ""},
        {"right at the third", {"mala", "otra", kClave}, true, ""},
        {"wrong three times", {"mala", "otra", "tercera"}, false,
         "La contraseña de «NSS Certificate DB» no es correcta."},
        {"cancelled", {"mala", QString()}, false, "No se ha introducido la contraseña de «NSS Certificate DB»."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        user().messages.clear();
        user().log.clear();
        // The answers are queued beforehand because the questions come while FirmarPDF() runs.
        // pending() at zero then proves that none was left unused.
        for (const QString& r : c.respuestas)
            user().answer("P", r);
        const QString destino = store.dir.filePath("firmado.pdf");
        QFile::remove(destino);
        EXPECT_EQ(FirmarPDF(origen, destino), c.firmado) << s(mensajes());
        EXPECT_EQ(user().pending(), 0u);
        QStringList preguntas;
        for (const auto& m : user().messages)
            if (m.kind == "P") {
                preguntas << m.text;
                EXPECT_EQ(s(m.answer), "Password");  // masked
            }
        // One question per answer, the cancelled one included; the loop below indexes by this
        // count.
        ASSERT_EQ(preguntas.size(), c.respuestas.size());
        for (int i = 0; i < preguntas.size(); ++i)
            EXPECT_EQ(s(preguntas[i]), s(i == 0 ? pregunta : otraVez)) << i;
        EXPECT_FALSE(user().log.join("\n").contains(kClave));
        for (const auto& m : user().messages)
            EXPECT_FALSE(m.text.contains(kClave));
        if (c.firmado) {
            const QString informe = signedpdf::pdfsig(destino);
            EXPECT_TRUE(informe.contains("Signature is Valid")) << s(informe);
            // A successful signing adds no message beyond the questions themselves.
            EXPECT_EQ(user().messages.size(), size_t(preguntas.size())) << s(mensajes());
        } else {
            EXPECT_FALSE(QFile::exists(destino));
            // The warning must come last, after the questions that led to it.
            ASSERT_EQ(s(user().messages.back().kind), "A");
            EXPECT_EQ(s(user().messages.back().text),
                      s("Se ha producido un error al firmar el archivo PDF. Motivo: " + QString::fromUtf8(c.motivo)));
        }
    }
}

// A smart card: a token of SoftHSM (a software PKCS#11 token with a PIN)
// reached through the p11-kit proxy module registered in the user's
// database, as the README registers it; its PIN is asked as a password.
TEST_P(PdfSigningTest, ASmartCardThroughP11KitAsksForItsPin)
{
    VOSKELT_REQUIRE_PROGRAM("softhsm2-util");
    VOSKELT_REQUIRE_PROGRAM("modutil");
    // The location on Debian-like x86_64 systems; where the file is absent the test is skipped.
    const QString proxy = "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so";
    if (!QFile::exists(proxy))
        VOSKELT_SKIP_MISSING() << "p11-kit-modules is not installed";
    const QString conf = store.dir.filePath("softhsm2.conf");
    QDir(store.dir.path()).mkpath("tokens");
    {
        // The token goes into the test's own folder, away from those of the machine. The block
        // closes the file, so its content is written out before any program reads it.
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("directories.tokendir = " + store.dir.filePath("tokens").toUtf8() +
                "\nobjectstore.backend = file\nlog.level = ERROR\n");
    }
    const QByteArray antes = qgetenv("SOFTHSM2_CONF");
    // Set for the whole process: the tools started below inherit it, and signing in this process
    // needs the same token folder.
    qputenv("SOFTHSM2_CONF", conf.toUtf8());
    // A destructor restores the variable even when an ASSERT leaves the test early. A null value
    // means it was not set, so it is removed instead of being set to empty.
    struct Restaurar {
        QByteArray v;
        ~Restaurar()
        {
            if (v.isNull())
                qunsetenv("SOFTHSM2_CONF");
            else
                qputenv("SOFTHSM2_CONF", v);
        }
    } restaurar{antes};
    QProcess hsm;
    hsm.start("softhsm2-util", {"--init-token", "--free", "--label", "tarjeta", "--pin", "4321", "--so-pin", "8765"});
    ASSERT_TRUE(hsm.waitForFinished(60000));
    ASSERT_EQ(hsm.exitCode(), 0) << s(QString::fromLocal8Bit(hsm.readAllStandardError()));
    QString error = store.addModule("p11-kit-proxy", proxy);
    ASSERT_TRUE(error.isEmpty()) << s(error);
    // The token must already be initialised and its module registered. The result is the
    // thumbprint of the certificate on the card.
    const QString tarjeta = store.addSelfSignedOnToken("tarjeta", "4321", "firma", "CN=Tarjeta de Pruebas", error);
    ASSERT_TRUE(error.isEmpty()) << s(error);
    // The store also holds the company certificate from SetUp(); the thumbprint is what selects
    // the card. The subject checked at the end confirms it.
    parametros(tarjeta, "20,0");
    user().messages.clear();
    // The first PIN is wrong on purpose, so a card goes through the same retry as a password.
    user().answer("P", "0000").answer("P", "4321");
    const QString destino = store.dir.filePath("firmado.pdf");
    ASSERT_TRUE(FirmarPDF(origen, destino)) << s(mensajes());
    EXPECT_EQ(user().pending(), 0u);
    ASSERT_EQ(user().messages.size(), 2u) << s(mensajes());
    EXPECT_EQ(s(user().messages[0].text), "Introduzca la contraseña de «tarjeta» para firmar el archivo PDF:");
    EXPECT_EQ(s(user().messages[1].text),
              "La contraseña no es correcta. Introduzca la contraseña de «tarjeta» para firmar el archivo PDF:");
    const QString informe = signedpdf::pdfsig(destino);
    EXPECT_TRUE(informe.contains("Signature is Valid")) << s(informe);
    EXPECT_TRUE(informe.contains("Tarjeta de Pruebas")) << s(informe);
}

VOSKELT_DATAMODULE_BACKENDS(PdfSigningTest);
// A derived fixture is a suite of its own for GoogleTest, so it needs its own instantiation.
VOSKELT_DATAMODULE_BACKENDS(ProtectedPdfSigningTest);

}  // namespace
