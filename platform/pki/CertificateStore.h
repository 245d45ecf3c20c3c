#pragma once
// The user's certificate store: an NSS database, the one the desktop's
// browsers and mail programs share ("sql:" + ~/.pki/nssdb). Certificates
// are found by their SHA-1 thumbprint; signing uses the private key the
// database keeps with the certificate. Each call opens the database and
// closes it again, so that a caller may point at another one at any time.
// Failures raise Exception with a text meant for the user.
//
// A database or token that asks for a password (a protected database, a
// smart card reached through the modules registered in the database, such
// as p11-kit's proxy) is asked through a PasswordPrompt; the password goes
// to NSS alone and is neither kept nor written anywhere.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace pki {

// "sql:" followed by the home folder and "/.pki/nssdb".
QString defaultDatabase();

// A thumbprint as Windows shows it ("a1 b2 ...") or as plain hexadecimal,
// in one form: upper-case hexadecimal without separators.
QString normalizedThumbprint(const QString& thumbprint);

// Asks for the password of a token ("NSS Certificate DB" for the database's
// own keys). Attempt counts from 1; above 1 the previous answer was refused.
// No answer gives up.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    virtual std::optional<QString> password(const QString& token, int attempt) = 0;
};

// How many times a password is asked before the token is given up.
constexpr int kPasswordAttempts = 3;

struct CertificateData {
    QByteArray der;
    // Upper-case hexadecimal, two digits a byte, as the certificate encodes it.
    QString serialNumber;
    QString commonName;
};

// The first certificate of the database with that thumbprint, with or
// without its private key.
CertificateData findCertificate(const QString& database, const QString& thumbprint, PasswordPrompt* prompt = nullptr);

struct DetachedSignature {
    QByteArray der;  // a PKCS#7 (CMS) SignedData without the content
    QString signerName;
};

// The certificate of that thumbprint with its private key, found once and
// kept for the signatures made with it: a database or token that asks for a
// password asks once. Holds the process's NSS to itself while it lives.
class Signer {
public:
    Signer(const QString& database, const QString& thumbprint, PasswordPrompt* prompt = nullptr);
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    const CertificateData& certificate() const;
    // Signs a SHA-256 digest; the signer's chain goes along.
    DetachedSignature sign(const QByteArray& digest);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Signs a SHA-256 digest with the certificate of that thumbprint, which must
// have its private key in the database or one of its tokens; the signer's
// chain goes along. Without a prompt a token that asks for a password
// cannot sign.
DetachedSignature signSha256Digest(const QString& database, const QString& thumbprint, const QByteArray& digest,
                                   PasswordPrompt* prompt = nullptr);

}  // namespace pki
