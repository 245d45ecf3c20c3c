// The user's certificate store: certificates made here with OpenSSL (never a
// real one), put into a temporary NSS database from PEM, DER and PKCS#12
// files, found by thumbprint and matched by serial number in a
// client-certificate list.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "tests/platform/pki/NssTestStore.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {


// A self-signed test certificate with the serial number given in hexadecimal.
struct Certificado {
    X509* x = nullptr;
    // The object owns both pointers and frees them in its destructor, which is why copying is
    // deleted: two copies would free the same certificate and key.
    EVP_PKEY* clave = nullptr;

    explicit Certificado(const char* serieHex, const char* nombre)
    {
        clave = EVP_EC_gen("P-256");
        x = X509_new();
        BIGNUM* bn = nullptr;
        // With bn still null, BN_hex2bn allocates the number, so it has to be freed below. The
        // serial goes straight into the integer inside the certificate, which
        // X509_get_serialNumber returns without giving it away.
        BN_hex2bn(&bn, serieHex);
        BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
        BN_free(bn);
        // X.509 versions count from zero, so 2 means version 3.
        X509_set_version(x, 2);
        // Valid from now for 3600 seconds, one hour, which outlasts a test run.
        X509_gmtime_adj(X509_getm_notBefore(x), 0);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_NAME* n = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(nombre), -1, -1, 0);
        // Issuer and subject are the same name, and the key that signs is the one certified: that
        // makes the certificate self-signed.
        X509_set_issuer_name(x, n);
        X509_set_pubkey(x, clave);
        // The signature covers the fields above, so signing comes last; a field changed afterwards
        // would no longer match it.
        X509_sign(x, clave, EVP_sha256());
    }
    ~Certificado()
    {
        X509_free(x);
        EVP_PKEY_free(clave);
    }
    Certificado(const Certificado&) = delete;
    Certificado& operator=(const Certificado&) = delete;

    QByteArray pem() const
    {
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(b, x);
        char* datos = nullptr;
        const long n = BIO_get_mem_data(b, &datos);
        // The bytes still belong to the BIO, so they are copied before BIO_free releases them.
        QByteArray r(datos, int(n));
        BIO_free(b);
        return r;
    }
    QByteArray der() const
    {
        unsigned char* p = nullptr;
        // Given a null pointer, i2d_X509 allocates the buffer itself; it is copied and then
        // released with OPENSSL_free.
        const int n = i2d_X509(x, &p);
        QByteArray r(reinterpret_cast<const char*>(p), n);
        OPENSSL_free(p);
        return r;
    }
    QByteArray p12() const
    {
        // The file carries the private key along with the certificate, under the friendly name
        // "prueba". The zeros leave algorithms and iteration counts to OpenSSL's defaults.
        PKCS12* p = PKCS12_create("", "prueba", clave, x, nullptr, 0, 0, 0, 0, 0);
        unsigned char* d = nullptr;
        const int n = i2d_PKCS12(p, &d);
        QByteArray r(reinterpret_cast<const char*>(d), n);
        OPENSSL_free(d);
        PKCS12_free(p);
        return r;
    }
    // The thumbprint as certificate windows show it: the SHA-1 digest as lower-case
    // hexadecimal pairs separated by spaces.
    QString huella() const
    {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        X509_digest(x, EVP_sha1(), md, &n);
        QString h;
        // Only the pairs after the first get a leading space: the bytes 0A FF become "0a ff", and
        // the 20 bytes of a SHA-1 digest give 59 characters.
        for (unsigned int i = 0; i < n; ++i)
            h += QString::asprintf(i ? " %02x" : "%02x", md[i]);
        return h;
    }
    QSslCertificate qt() const { return QSslCertificate(pem()); }
};

class CertificatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VOSKELT_REQUIRE_PROGRAM("certutil");
        VOSKELT_REQUIRE_PROGRAM("pk12util");
        const QString creada = store.create();
        ASSERT_TRUE(creada.isEmpty()) << s(creada);
        // The folder in use is remembered before it is replaced, so that TearDown can put it back.
        guardada = TModuloDatos::CarpetaCertificadosUsuario();
        TModuloDatos::SetCarpetaCertificadosUsuario(store.database());
        importar("a", "a.pem", a.pem());
        importar("b", "b.pem", b.pem());
        importar("c", "c.cer", c.der());
        escribir("d.p12", d.p12());
        const QString p12 = store.addPkcs12(store.dir.filePath("d.p12"));
        ASSERT_TRUE(p12.isEmpty()) << s(p12);
        // Five certificates go into the store; x is left out on purpose, to serve as the one whose
        // thumbprint cannot be found.
        importar("r", "r.crt", r.pem());
    }
    void TearDown() override
    {
        // A null string means SetUp ended before the folder was saved, so there is nothing to
        // restore.
        if (!guardada.isNull())
            TModuloDatos::SetCarpetaCertificadosUsuario(guardada);
    }
    void escribir(const QString& nombre, const QByteArray& datos)
    {
        QFile f(store.dir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope, so it is complete on disk
        // before importar hands its path to the store.
        f.write(datos);
    }
    void importar(const QString& apodo, const QString& nombre, const QByteArray& datos)
    {
        escribir(nombre, datos);
        const QString e = store.addCertificate(apodo, store.dir.filePath(nombre));
        ASSERT_TRUE(e.isEmpty()) << s(e);
    }
    // Turns the exception into its text. The index is dropped, and "no error" does not begin with
    // the expected prefix, so a call that fails to throw fails the check.
    QString error(const QList<QSslCertificate>& lista, const QString& huella)
    {
        try {
            modulo.GetIndiceCertificadoDigital(lista, huella);
        } catch (const Exception& e) {
            return e.Message;
        }
        return "no error";
    }

    nsstest::Store store;
    QString guardada;
    Certificado a{"0102A3", "Firma"};
    Certificado b{"77", "Otra"};
    Certificado c{"1234", "Transporte"};
    Certificado d{"55AA", "Hacienda"};
    Certificado r{"0102A3FF", "Invertido"};  // the list holds it as FF A3 02 01
    Certificado x{"99", "Ajeno"};
    TModuloDatos modulo;
};

TEST_F(CertificatesTest, TheCertificateOfTheThumbprintIsFoundInTheListBySerialNumber)
{
    ASSERT_EQ(fGENEINIC, nullptr);
    // Another certificate with its own key, whose serial is that of r with the bytes reversed: 01
    // 02 A3 FF against FF A3 02 01. Only the serial number can link the two.
    const Certificado invertido{"FFA30201", "Invertido en la lista"};
    // x stands first as a decoy, so no expected index is 0 and a lookup that just returned the
    // first entry would be noticed.
    const QList<QSslCertificate> lista = {x.qt(), a.qt(), c.qt(), d.qt(), invertido.qt()};
    ASSERT_FALSE(lista[1].isNull());
    EXPECT_EQ(modulo.GetIndiceCertificadoDigital(lista, a.huella()), 1);
    // The same thumbprint typed without spaces and in capitals has to give the same index.
    EXPECT_EQ(modulo.GetIndiceCertificadoDigital(lista, a.huella().remove(' ').toUpper()), 1);
    EXPECT_EQ(modulo.GetIndiceCertificadoDigital(lista, c.huella()), 2);  // from a DER file
    EXPECT_EQ(modulo.GetIndiceCertificadoDigital(lista, d.huella()), 3);  // from a PKCS#12 file, with its key
    EXPECT_EQ(modulo.GetIndiceCertificadoDigital(lista, r.huella()), 4);  // serial in the other byte order
    EXPECT_EQ(modulo.GetIndiceCertificadoDigital(lista, b.huella()), -1);  // in the store, not in the list
}

TEST_F(CertificatesTest, AThumbprintOrAStoreThatCannotBeFoundRaisesTheError)
{
    const QList<QSslCertificate> lista = {a.qt()};
    const QString prefijo = "Error al obtener el certificado digital. ";
    EXPECT_TRUE(error(lista, x.huella()).startsWith(prefijo)) << s(error(lista, x.huella()));
    // The thumbprint of a is in the real store, so this failure can only come from opening the
    // missing one.
    TModuloDatos::SetCarpetaCertificadosUsuario("sql:" + store.dir.filePath("no existe"));
    EXPECT_TRUE(error(lista, a.huella()).startsWith(prefijo + "No se puede abrir el almacén de certificados"))
        << s(error(lista, a.huella()));
}

}  // namespace
