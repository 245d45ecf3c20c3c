// The user's certificate store: a folder of PEM, DER and PKCS#12 files read
// with OpenSSL, where a certificate is found by its SHA-1 thumbprint, and the
// index of that certificate in a client-certificate list.
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace {

QString& carpetaAlmacen()
{
    static QString carpeta = QDir::homePath() + QStringLiteral("/.kessarerp/certificados");
    return carpeta;
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// A thumbprint as Windows shows it ("a1 b2 ..."), or as hexadecimal, in one form.
QString normalizarHuella(const QString& huella)
{
    QString h;
    for (QChar c : huella)
        if (c.isLetterOrNumber())
            h += c.toUpper();
    return h;
}

// A serial number as upper-case hexadecimal without separators or leading
// zero bytes (the sign byte of the encoding is no part of the number).
QString normalizarSerie(const QString& serie)
{
    QString s;
    for (QChar c : serie)
        if (c.isLetterOrNumber())
            s += c.toUpper();
    while (s.size() > 2 && s.startsWith(QLatin1String("00")))
        s.remove(0, 2);
    return s;
}

QString huellaSHA1(X509* x)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(x, EVP_sha1(), md, &n) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(n)).toHex().toUpper());
}

QString serieTexto(X509* x)
{
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(x), nullptr);
    if (!bn)
        return QString();
    char* hex = BN_bn2hex(bn);
    QString s = hex ? QString::fromLatin1(hex) : QString();
    OPENSSL_free(hex);
    BN_free(bn);
    // An odd number of digits is written with its leading zero, byte by byte.
    if (s.size() % 2)
        s.prepend(QLatin1Char('0'));
    return s;
}

// Every certificate of one file: PEM (one or more), DER, or PKCS#12 without
// password. Files of other kinds give none.
std::vector<X509Ptr> certificadosArchivo(const QByteArray& datos)
{
    std::vector<X509Ptr> lista;
    {
        BIO* bio = BIO_new_mem_buf(datos.constData(), int(datos.size()));
        while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
            lista.emplace_back(x);
        BIO_free(bio);
    }
    if (lista.empty()) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(datos.constData());
        if (X509* x = d2i_X509(nullptr, &p, long(datos.size())))
            lista.emplace_back(x);
    }
    if (lista.empty()) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(datos.constData());
        if (PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(datos.size()))) {
            EVP_PKEY* clave = nullptr;
            X509* cert = nullptr;
            STACK_OF(X509)* otros = nullptr;
            if (PKCS12_parse(p12, "", &clave, &cert, &otros) == 1 ||
                PKCS12_parse(p12, nullptr, &clave, &cert, &otros) == 1) {
                if (cert)
                    lista.emplace_back(cert);
                for (int i = 0; otros && i < sk_X509_num(otros); ++i)
                    lista.emplace_back(X509_dup(sk_X509_value(otros, i)));
                sk_X509_pop_free(otros, X509_free);
                EVP_PKEY_free(clave);
            }
            PKCS12_free(p12);
        }
    }
    ERR_clear_error();
    return lista;
}

// The serial number of the store's first certificate with that thumbprint.
QString serieDelAlmacen(const QString& huella)
{
    const QDir carpeta(carpetaAlmacen());
    if (!carpeta.exists())
        throw Exception(QStringLiteral("No existe el almacén de certificados ") + carpeta.path());
    const QString buscada = normalizarHuella(huella);
    const QFileInfoList archivos = carpeta.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : archivos) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const X509Ptr& x : certificadosArchivo(f.readAll()))
            if (huellaSHA1(x.get()) == buscada)
                return serieTexto(x.get());
    }
    throw Exception(QStringLiteral("No se encuentra el certificado de huella digital ") + huella +
                    QStringLiteral(" en el almacén ") + carpeta.path());
}

// The bytes of a serial number in the other order; an odd leading character stays first.
QString serieInvertida(const QString& serie)
{
    QString resto = serie;
    QString primero;
    if (resto.size() % 2) {
        primero = resto.left(1);
        resto.remove(0, 1);
    }
    QString invertida;
    for (qsizetype i = resto.size() - 2; i >= 0; i -= 2)
        invertida += resto.mid(i, 2);
    return primero + invertida;
}

int indiceSerie(const QList<QSslCertificate>& lista, const QString& serie)
{
    const QString buscada = normalizarSerie(serie);
    for (int i = 0; i < lista.size(); ++i)
        if (normalizarSerie(QString::fromLatin1(lista[i].serialNumber())) == buscada)
            return i;
    return -1;
}

}  // namespace

QString TModuloDatos::CarpetaCertificadosUsuario() { return carpetaAlmacen(); }

void TModuloDatos::SetCarpetaCertificadosUsuario(const QString& Carpeta) { carpetaAlmacen() = Carpeta; }

int TModuloDatos::GetIndiceCertificadoDigital(const QList<QSslCertificate>& ACertificateList,
                                              const QString& HuellaDigital)
{
    QString serie;
    try {
        serie = serieDelAlmacen(HuellaDigital);
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Error al obtener el certificado digital. ") + ExceptionMessage(e));
    }
    const int i = indiceSerie(ACertificateList, serie);
    if (i >= 0)
        return i;
    return indiceSerie(ACertificateList, serieInvertida(serie));
}
