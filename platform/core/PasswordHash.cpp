/*
 * Turns passwords into self-describing text records and checks passwords against such records.
 * HashPassword draws a fresh salt and joins prefix, iteration count, salt and hash with "$";
 * VerifyPasswordHash recovers salt and count through parse, runs the same derivation and compares
 * the results. Both directions share derive, so a change there invalidates the records already
 * stored. SecretsEqual stands apart and compares two plain texts through their digests.
 */
#include "platform/core/PasswordHash.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace {

const QString kPrefix = QStringLiteral("pbkdf2_sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Values beyond this are refused as corrupt rather than run for minutes.
constexpr int kMaxIterations = 100000000;

// The password is hashed as its UTF-8 bytes; another encoding would make stored records of
// non-ASCII passwords stop matching. A failure throws, so the zero-filled buffer cannot pass for a
// result.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// Meaningful after parse returned true: a refused text may already have set the iteration count.
struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString& stored, Parsed& p)
{
    // "$" occurs neither in decimal digits nor in Base64, so a well-formed record splits into
    // exactly four parts.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kPrefix)
        return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    if (!ok || p.iterations < 1 || p.iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Salts from 8 bytes up are accepted, though new ones have 16. The hash must have exactly
    // kHashBytes, because VerifyPasswordHash compares that many bytes without looking at the size.
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != kHashBytes)
        return false;
    p.salt = salt.decoded;
    p.hash = hash.decoded;
    return true;
}

}  // namespace

QString HashPassword(const QString& password) { return HashPassword(password, PasswordHashIterations); }

// The count must lie between 1 and kMaxIterations for parse to accept the record later.
QString HashPassword(const QString& password, int iterations)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    const QByteArray hash = derive(password, salt, iterations);
    return kPrefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64())
           + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool IsPasswordHash(const QString& stored)
{
    Parsed p;
    return parse(stored, p);
}

bool VerifyPasswordHash(const QString& password, const QString& stored)
{
    Parsed p;
    if (!parse(stored, p))
        return false;
    const QByteArray hash = derive(password, p.salt, p.iterations);
    return CRYPTO_memcmp(hash.constData(), p.hash.constData(), kHashBytes) == 0;
}

bool SecretsEqual(const QString& a, const QString& b)
{
    // Digests of equal length, so neither the length nor the first differing
    // character shows in the time taken.
    unsigned char da[SHA256_DIGEST_LENGTH];
    unsigned char db[SHA256_DIGEST_LENGTH];
    const QByteArray ba = a.toUtf8();
    const QByteArray bb = b.toUtf8();
    SHA256(reinterpret_cast<const unsigned char*>(ba.constData()), size_t(ba.size()), da);
    SHA256(reinterpret_cast<const unsigned char*>(bb.constData()), size_t(bb.size()), db);
    return CRYPTO_memcmp(da, db, SHA256_DIGEST_LENGTH) == 0;
}
