// Signing a PDF file of the print engine's writer with the company's signing
// certificate, from a throw-away NSS store; on both backends, since the
// thumbprint and the signature's position are general parameters.
#include "genew/datamodule/FirmaPDF.h"
#include "genew/printing/pdf/TPdfVectorialWriter.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/pdf/SignedPdf.h"
#include "tests/platform/pki/NssTestStore.h"
#include "tests/platform/report/ReportTools.h"

#include <QFile>

namespace {

using namespace datamoduletest;

TEST(PosicionFirmaPDF, MissingItemsTakeTheirDefaults)
{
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
        if (IsSkipped() || HasFatalFailure())
            return;
        VOSKELT_REQUIRE_PROGRAM("certutil");
        VOSKELT_REQUIRE_PROGRAM("pdfsig");
        VOSKELT_REQUIRE_PROGRAM("qpdf");
        QString error = store.create();
        if (error.isEmpty())
            huella = store.addSelfSigned("empresa", "CN=Empresa de Pruebas", "1001", error);
        ASSERT_TRUE(error.isEmpty()) << s(error);
        anterior = TModuloDatos::CarpetaCertificadosUsuario();
        TModuloDatos::SetCarpetaCertificadosUsuario(store.database());
        TPdfVectorialWriter w;
        w.BeginPage(210, 297);
        w.DrawText(20, 20, "NÓMINA DE PRUEBA");
        origen = store.dir.filePath("origen.pdf");
        w.SaveToFile(origen);
    }
    void TearDown() override
    {
        if (!anterior.isNull())
            TModuloDatos::SetCarpetaCertificadosUsuario(anterior);
        DataModuleTest::TearDown();
    }
    // The general parameters, read by a module created again.
    void parametros(const QString& huellaParametro, const QString& posicion)
    {
        run("DELETE FROM PARAGENE");
        run("INSERT INTO PARAGENE (IdRegistro, CodigoMonedaBase, HuellaDigitalCertificado, PosicionCertificadoFirma) "
            "VALUES (1, 1, '" + huellaParametro + "', '" + posicion + "')");
        crear();
    }
    QString mensajes()
    {
        QStringList t;
        for (const auto& m : user().messages)
            t << m.kind + ":" + m.text;
        return t.join("\n");
    }

    nsstest::Store store;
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
        QFile::remove(destino);
        ASSERT_TRUE(FirmarPDF(origen, destino)) << s(mensajes());
        const QString informe = signedpdf::pdfsig(destino);
        EXPECT_TRUE(informe.contains("Signature is Valid")) << s(informe);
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
        user().messages.clear();
        EXPECT_FALSE(FirmarPDF(origen, destino));
        ASSERT_EQ(user().messages.size(), 1u);
        EXPECT_EQ(s(user().messages[0].kind), "A");
        EXPECT_TRUE(user().messages[0].text.startsWith(
            QString("Se ha producido un error al firmar el archivo PDF. Motivo: ") + QString::fromUtf8(c.motivo)))
            << s(user().messages[0].text);
        EXPECT_FALSE(QFile::exists(destino));
    }
}

VOSKELT_DATAMODULE_BACKENDS(PdfSigningTest);

}  // namespace
