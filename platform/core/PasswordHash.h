#pragma once
// Passwords kept as salted, slow hashes (PBKDF2-HMAC-SHA256, OpenSSL): a
// stored value never holds the password itself, and checking one costs about
// 50 ms, so that a copied table cannot be tried against word lists quickly.
//
// Stored form: "pbkdf2_sha256$<iterations>$<salt>$<hash>", salt (16 random
// bytes) and hash (32 bytes) in Base64. The iteration count travels with the
// value, so raising PasswordHashIterations later keeps older values valid.
#include <QString>

// Iterations of a new hash (about 50 ms on the machines the program runs on;
// bench_password measures it).
inline constexpr int PasswordHashIterations = 210000;

// A new stored value for a password, with a fresh random salt.
QString HashPassword(const QString& password);
// The same with a given iteration count (tests and benchmarks).
QString HashPassword(const QString& password, int iterations);
// True when the text has the stored form above (otherwise it is an old value
// kept as typed).
bool IsPasswordHash(const QString& stored);
// True when the password matches a stored hash. Compares in constant time;
// false for a text that is not a hash.
bool VerifyPasswordHash(const QString& password, const QString& stored);
// Two secrets compared in a time that does not depend on where they differ
// (for old values kept as typed).
bool SecretsEqual(const QString& a, const QString& b);
