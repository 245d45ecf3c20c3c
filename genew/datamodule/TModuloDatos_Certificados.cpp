// The user's certificate store (the NSS database the desktop's browsers and
// mail programs share), where a certificate is found by its SHA-1
// thumbprint, and the index of that certificate in a client-certificate list.
#include "genew/datamodule/TModuloDatos.h"
#include "platform/core/Exceptions.h"
#include "platform/pki/CertificateStore.h"

#include <QSslCertificate>

namespace {

QString& carpetaAlmacen()
{
    static QString carpeta = pki::defaultDatabase();
    return carpeta;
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
        serie = normalizarSerie(pki::findCertificate(carpetaAlmacen(), HuellaDigital).serialNumber);
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Error al obtener el certificado digital. ") + ExceptionMessage(e));
    }
    const int i = indiceSerie(ACertificateList, serie);
    if (i >= 0)
        return i;
    return indiceSerie(ACertificateList, serieInvertida(serie));
}
