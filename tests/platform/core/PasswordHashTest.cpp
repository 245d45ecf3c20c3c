/*
 * Checks the stored form of a password and the comparison against it. HashPassword joins scheme,
 * iteration count, salt and hash with dollar signs, and VerifyPasswordHash needs nothing but that
 * text and the password. Anything not in this form must be refused, even if it equals the password
 * itself.
 */
#include "platform/core/PasswordHash.h"

#include <gtest/gtest.h>

namespace {

// Few iterations: these tests are about the form, not the cost.
constexpr int kFast = 1000;

TEST(PasswordHash, StoresNeitherThePasswordNorTheSameValueTwice)
{
    const QString a = HashPassword("k1", kFast);
    const QString b = HashPassword("k1", kFast);
    EXPECT_TRUE(a.startsWith("pbkdf2_sha256$1000$")) << a.toStdString();
    EXPECT_FALSE(a.split('$').contains("k1"));
    EXPECT_NE(a, b);  // a fresh salt each time
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_TRUE(VerifyPasswordHash("k1", a));
    // Two different texts verify the same password, since each carries its own salt; comparing
    // stored texts would not work.
    EXPECT_TRUE(VerifyPasswordHash("k1", b));
    EXPECT_FALSE(VerifyPasswordHash("K1", a));
    EXPECT_FALSE(VerifyPasswordHash("", a));
    EXPECT_FALSE(VerifyPasswordHash("k1 ", a));
    // Accents and the empty password round-trip too.
    EXPECT_TRUE(VerifyPasswordHash("contraseña", HashPassword("contraseña", kFast)));
    EXPECT_TRUE(VerifyPasswordHash("", HashPassword("", kFast)));
    // The default cost.
    EXPECT_TRUE(HashPassword("x").startsWith("pbkdf2_sha256$" + QString::number(PasswordHashIterations) + "$"));
}

TEST(PasswordHash, TextsThatAreNotHashesAreNeverAccepted)
{
    const QString good = HashPassword("k1", kFast);
    const QStringList parts = good.split('$');
    // Most rows spoil one field of a valid hash, such as a zero count, a salt that is not base64
    // or a shortened hash.
    for (const QString& bad :
         {QString("k1"), QString(), QString("pbkdf2_sha256$1000$$"), "pbkdf2_sha256$0$" + parts[2] + "$" + parts[3],
          "pbkdf2_sha256$abc$" + parts[2] + "$" + parts[3], "pbkdf2_sha256$1000$" + parts[2] + "$" + parts[3].left(20),
          "pbkdf2_sha256$1000$!!!$" + parts[3], "md5$1000$" + parts[2] + "$" + parts[3], good + "$x"}) {
        EXPECT_FALSE(IsPasswordHash(bad)) << bad.toStdString();
        EXPECT_FALSE(VerifyPasswordHash("k1", bad)) << bad.toStdString();
    }
    // A changed hash byte fails.
    QByteArray h = QByteArray::fromBase64(parts[3].toLatin1());
    // Flipping one bit leaves the form valid, so the refusal must come from comparing the hash.
    h[0] = char(h[0] ^ 1);
    EXPECT_FALSE(VerifyPasswordHash("k1", parts.mid(0, 3).join('$') + "$" + QString::fromLatin1(h.toBase64())));
}

TEST(PasswordHash, SecretsEqualComparesExactly)
{
    EXPECT_TRUE(SecretsEqual("k1", "k1"));
    EXPECT_TRUE(SecretsEqual("", ""));
    EXPECT_FALSE(SecretsEqual("k1", "K1"));
    // One text is the start of the other, so the lengths must count too.
    EXPECT_FALSE(SecretsEqual("k1", "k10"));
    EXPECT_FALSE(SecretsEqual("", "k1"));
}

}  // namespace
