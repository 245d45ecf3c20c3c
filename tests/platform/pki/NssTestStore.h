#pragma once
// A throw-away NSS certificate store for tests: a database in a temporary
// folder without password, filled with certutil and pk12util (libnss3-tools),
// never with a real certificate.
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QStringList>
#include <QTemporaryDir>

namespace nsstest {

class Store {
public:
    // Empty when the database was made, else what the tool said.
    QString create()
    {
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        return run(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("--empty-password")});
    }
    QString database() const { return QStringLiteral("sql:") + dir.path(); }

    // A self-signed certificate with its private key, of the subject and the
    // serial number (decimal) given. Its SHA-1 thumbprint in upper-case
    // hexadecimal, or empty with the tool's words in `error`.
    QString addSelfSigned(const QString& nickname, const QString& subject, const QString& serial, QString& error)
    {
        QFile noise(dir.filePath(QStringLiteral("noise")));
        if (!noise.open(QIODevice::WriteOnly))
            return error = QStringLiteral("no noise file"), QString();
        QByteArray bytes(2048, '\0');
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        noise.write(bytes);
        noise.close();
        error = run(QStringLiteral("certutil"),
                    {QStringLiteral("-S"), QStringLiteral("-x"), QStringLiteral("-n"), nickname, QStringLiteral("-s"),
                     subject, QStringLiteral("-t"), QStringLiteral("CTu,Cu,Cu"), QStringLiteral("-k"),
                     QStringLiteral("rsa"), QStringLiteral("-g"), QStringLiteral("2048"), QStringLiteral("-Z"),
                     QStringLiteral("SHA256"), QStringLiteral("-m"), serial, QStringLiteral("-v"),
                     QStringLiteral("12"), QStringLiteral("-z"), noise.fileName()});
        return error.isEmpty() ? thumbprint(nickname, error) : QString();
    }
    // Imports a certificate file (DER or PEM) without its key.
    QString addCertificate(const QString& nickname, const QString& file)
    {
        return run(QStringLiteral("certutil"), {QStringLiteral("-A"), QStringLiteral("-n"), nickname,
                                                QStringLiteral("-t"), QStringLiteral(",,"), QStringLiteral("-i"),
                                                file});
    }
    // Imports a PKCS#12 file without password.
    QString addPkcs12(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral("pk12util"), {QStringLiteral("-d"), database(), QStringLiteral("-i"), file,
                                             QStringLiteral("-W"), QString()});
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    }
    // The certificate of a nickname as PEM, and its thumbprint.
    QByteArray pem(const QString& nickname)
    {
        QProcess p;
        p.start(QStringLiteral("certutil"),
                {QStringLiteral("-L"), QStringLiteral("-d"), database(), QStringLiteral("-n"), nickname,
                 QStringLiteral("-a")});
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    }
    QString thumbprint(const QString& nickname, QString& error)
    {
        const QSslCertificate c(pem(nickname));
        if (c.isNull()) {
            error = QStringLiteral("certutil -L gave no certificate for ") + nickname;
            return QString();
        }
        return QString::fromLatin1(c.digest(QCryptographicHash::Sha1).toHex().toUpper());
    }

    QTemporaryDir dir;

private:
    QString run(const QString& program, QStringList args)
    {
        args.prepend(database());
        args.prepend(QStringLiteral("-d"));
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(120000))
            return program + QStringLiteral(" did not finish");
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return program + QStringLiteral(": ") +
                   QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        return QString();
    }
};

}  // namespace nsstest
