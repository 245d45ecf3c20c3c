#pragma once
// The user's certificate store: an NSS database, the one the desktop's
// browsers and mail programs share ("sql:" + ~/.pki/nssdb). Certificates
// are found by their SHA-1 thumbprint; signing uses the private key the
// database keeps with the certificate. Each call opens the database and
// closes it again, so that a caller may point at another one at any time.
// Failures raise Exception with a text meant for the user.
#include <QByteArray>
#include <QString>

namespace pki {

// "sql:" followed by the home folder and "/.pki/nssdb".
QString defaultDatabase();

// A thumbprint as Windows shows it ("a1 b2 ...") or as plain hexadecimal,
// in one form: upper-case hexadecimal without separators.
QString normalizedThumbprint(const QString& thumbprint);

struct CertificateData {
    QByteArray der;
    // Upper-case hexadecimal, two digits a byte, as the certificate encodes it.
    QString serialNumber;
    QString commonName;
};

// The first certificate of the database with that thumbprint, with or
// without its private key.
CertificateData findCertificate(const QString& database, const QString& thumbprint);

struct DetachedSignature {
    QByteArray der;  // a PKCS#7 (CMS) SignedData without the content
    QString signerName;
};

// Signs a SHA-256 digest with the certificate of that thumbprint, which must
// have its private key in the database; the signer's chain goes along.
DetachedSignature signSha256Digest(const QString& database, const QString& thumbprint, const QByteArray& digest);

}  // namespace pki
