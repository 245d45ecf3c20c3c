// Signing PDF files with a throw-away certificate of a temporary NSS store:
// the signed copy keeps the original bytes, pdfsig finds every signature
// valid, and a failure writes nothing.
#include "platform/pdf/PdfSigner.h"
#include "tests/platform/pdf/SignedPdf.h"
#include "tests/platform/pki/NssTestStore.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// Signs small PDFs drawn by Qt and lets outside programs judge the result, so the signer is not
// checked against its own reading. The suite makes one certificate store, with a certificate that
// can sign and another whose key is absent, and shares it through static members. A test draws a
// source with documento, fills a request with peticion and calls pdf::signPdf, where an empty
// string means success and other text is the reason for the failure. Sources and signed copies
// live in a temporary folder that each test has for itself.
QByteArray leer(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PdfSignerTest : public ::testing::Test {
protected:
    // One store for the suite: making an RSA key takes a while.
    static void SetUpTestSuite()
    {
        store = new nsstest::Store;
        QString error = store->create();
        // From here on each step runs only while error is empty, so the first failure is the one
        // reported.
        if (error.isEmpty())
            huella = store->addSelfSigned("firma", "CN=Zoe Pérez,O=Pruebas", "4660", error);
        if (error.isEmpty()) {
            // The same kind of certificate, known without its private key.
            nsstest::Store otro;
            QString e2 = otro.create();
            if (e2.isEmpty())
                sinClave = otro.addSelfSigned("ajeno", "CN=Sin Clave", "77", e2);
            QFile pem(store->dir.filePath("ajeno.pem"));
            if (e2.isEmpty() && pem.open(QIODevice::WriteOnly)) {
                pem.write(otro.pem("ajeno"));
                pem.close();
                e2 = store->addCertificate("ajeno", pem.fileName());
            }
            error = e2;
        }
        // Kept as text instead of asserted here, so that SetUp can fail each test with the reason.
        preparacion = error;
    }
    static void TearDownTestSuite()
    {
        // Deleting the store also removes its temporary folder, database included.
        delete store;
        store = nullptr;
    }
    void SetUp() override
    {
        // Asked before preparacion is looked at, because a missing certutil makes the store's
        // setup fail too.
        VOSKELT_REQUIRE_PROGRAM("certutil");
        VOSKELT_REQUIRE_PROGRAM("pdfsig");
        VOSKELT_REQUIRE_PROGRAM("qpdf");
        ASSERT_TRUE(preparacion.isEmpty()) << s(preparacion);
        ASSERT_TRUE(tmp.isValid());
    }

    // A two-page document drawn through Qt's PDF writer.
    QString documento(const QString& nombre)
    {
        const QString path = tmp.filePath(nombre);
        QPdfWriter w(path);
        QPainter p(&w);
        p.drawText(100, 200, "Primera página");
        w.newPage();
        p.drawText(100, 200, "Segunda página");
        // Ending the painter writes the rest of the PDF, so the file is complete before its path
        // is handed out.
        p.end();
        return path;
    }
    // The default argument is evaluated at each call, so it gives the thumbprint the suite setup
    // stored, not the empty initial value. The rectangle keeps its default unless the test sets
    // one.
    pdf::SignatureRequest peticion(const QString& thumbprint = huella)
    {
        pdf::SignatureRequest r;
        r.database = store->database();
        r.thumbprint = thumbprint;
        return r;
    }

    static nsstest::Store* store;
    static QString huella;
    static QString sinClave;
    static QString preparacion;
    QTemporaryDir tmp;
};

nsstest::Store* PdfSignerTest::store = nullptr;
QString PdfSignerTest::huella;
QString PdfSignerTest::sinClave;
QString PdfSignerTest::preparacion;

TEST_F(PdfSignerTest, TheSignedCopyKeepsTheOriginalAndPdfsigFindsTheSignatureValid)
{
    const QString origen = documento("origen.pdf");
    const QString destino = tmp.filePath("firmado.pdf");
    pdf::SignatureRequest r = peticion();
    r.rect = {30, 40, 230, 120};
    ASSERT_EQ(s(pdf::signPdf(origen, destino, r)), "");
    const QByteArray original = leer(origen);
    const QByteArray firmado = leer(destino);
    EXPECT_TRUE(firmado.startsWith(original)) << "the original bytes are kept";
    // Needed beside the prefix check, which an unsigned plain copy would pass as well.
    EXPECT_GT(firmado.size(), original.size());
    // Its cross-references are right: nothing needs reconstructing.
    EXPECT_EQ(s(signedpdf::qpdfCheck(destino)), "");
    const QString informe = signedpdf::pdfsig(destino);
    EXPECT_TRUE(informe.contains("Signature is Valid")) << s(informe);
    // pdfsig says this when the signed range reaches the end of the file, so nothing was left
    // outside the signature.
    EXPECT_TRUE(informe.contains("Total document signed")) << s(informe);
    EXPECT_TRUE(informe.contains("Zoe Pérez")) << s(informe);
    EXPECT_TRUE(informe.contains("adbe.pkcs7.detached")) << s(informe);
    const auto widgets = signedpdf::signatureWidgets(destino);
    ASSERT_EQ(widgets.size(), 1);
    EXPECT_EQ(signedpdf::rect(widgets[0]), QList<int>({30, 40, 230, 120}));
    // The pages read as before, the first one with the visible signature.
    const QStringList paginas = reporttools::pdfText(destino).split('\f');
    // At least two, not exactly: a form feed after the last page leaves one more, empty piece.
    ASSERT_GE(paginas.size(), 2);
    EXPECT_TRUE(paginas[0].contains("Primera página")) << s(paginas[0]);
    EXPECT_TRUE(paginas[0].contains("Firmado digitalmente por")) << s(paginas[0]);
    EXPECT_TRUE(paginas[0].contains("Zoe Pérez")) << s(paginas[0]);
    EXPECT_EQ(s(paginas[1].trimmed()), "Segunda página");
    // A change after signing is told.
    QByteArray cambiado = firmado;
    // Both names are 9 bytes long, so no offset moves and only the signed content differs. The
    // position found in original holds for firmado too, because firmado starts with those same
    // bytes.
    cambiado.replace(original.indexOf("/Producer"), 9, "/Producex");
    QFile f(tmp.filePath("cambiado.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cambiado);
    f.close();
    EXPECT_FALSE(signedpdf::pdfsig(f.fileName()).contains("Signature is Valid")) << s(signedpdf::pdfsig(f.fileName()));
}

TEST_F(PdfSignerTest, SignedFilesOfOtherShapesAreSignedAgainAndStayValid)
{
    // A file whose objects live in compressed object streams, and a file
    // signed already (its form and its page's annotations exist).
    const QString origen = documento("origen.pdf");
    const QString comprimido = tmp.filePath("comprimido.pdf");
    reporttools::run("qpdf", {"--object-streams=generate", origen, comprimido});
    // Makes sure qpdf really produced object streams; otherwise the test would go on with an
    // ordinary file and prove nothing about them.
    ASSERT_TRUE(leer(comprimido).contains("/ObjStm"));
    const QString una = tmp.filePath("una.pdf");
    const QString dos = tmp.filePath("dos.pdf");
    ASSERT_EQ(s(pdf::signPdf(comprimido, una, peticion())), "");
    ASSERT_EQ(s(pdf::signPdf(una, dos, peticion())), "");
    const QString informe = signedpdf::pdfsig(dos);
    EXPECT_EQ(informe.count("Signature is Valid"), 2) << s(informe);
    // Both signatures are valid, but the second was appended after the first, so only the later
    // one covers the whole file.
    EXPECT_EQ(informe.count("Total document signed"), 1) << s(informe);
    const auto widgets = signedpdf::signatureWidgets(dos);
    ASSERT_EQ(widgets.size(), 2);
    // Form fields are told apart by name, so the second signature must not reuse the first one's.
    EXPECT_NE(widgets[0].value("/T").toString(), widgets[1].value("/T").toString());
    EXPECT_TRUE(leer(dos).startsWith(leer(una)));
    EXPECT_EQ(s(signedpdf::qpdfCheck(dos)), "");
}

TEST_F(PdfSignerTest, AFailureSaysWhyAndWritesNothing)
{
    const QString origen = documento("origen.pdf");
    QFile basura(tmp.filePath("basura.pdf"));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write("esto no es un PDF");
    basura.close();
    // Each row spoils one thing and leaves the rest usable, so the message can only come from
    // that. Forty letters A have the length of a real SHA-1 thumbprint in hexadecimal, so the
    // lookup fails for want of a match, not for a wrong length.
    const struct {
        const char* nombre;
        QString origen;
        QString base;
        QString huella;
        const char* motivo;
    } casos[] = {
        {"unknown thumbprint", origen, store->database(), QString(40, 'A'),
         "No se encuentra el certificado de huella digital AAAA"},
        {"certificate without its key", origen, store->database(), sinClave, "no tiene su clave privada"},
        {"missing store", origen, "sql:" + tmp.filePath("no-existe"), huella,
         "No se puede abrir el almacén de certificados"},
        {"not a PDF", basura.fileName(), store->database(), huella, "no es un PDF válido"},
        {"missing source", tmp.filePath("falta.pdf"), store->database(), huella, "no se puede leer el archivo"},
    };
    // One destination serves all the cases, so a file left by one would also make the following
    // ones fail.
    const QString destino = tmp.filePath("firmado.pdf");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        pdf::SignatureRequest r = peticion(c.huella);
        // Replaces the suite's store that peticion filled in; only the missing store case really
        // changes it.
        r.database = c.base;
        const QString error = pdf::signPdf(c.origen, destino, r);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.motivo))) << s(error);
        EXPECT_FALSE(QFile::exists(destino));
    }
    // A destination there already stays as it was.
    QFile previo(destino);
    ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
    previo.write("previo");
    previo.close();
    // Another unknown thumbprint forces the failure, this time with a file in the way, which must
    // be neither emptied nor removed.
    EXPECT_FALSE(pdf::signPdf(origen, destino, peticion(QString(40, 'B'))).isEmpty());
    EXPECT_EQ(leer(destino), QByteArray("previo"));
}

}  // namespace
