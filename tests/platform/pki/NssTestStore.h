#pragma once
// A throw-away NSS certificate store for tests: a database in a temporary
// folder, without password or with the one given, filled with certutil and
// pk12util (libnss3-tools), never with a real certificate.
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
    QString create(const QString& password = QString())
    {
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        if (password.isEmpty())
            return run(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("--empty-password")});
        QFile f(dir.filePath(QStringLiteral("password")));
        if (!f.open(QIODevice::WriteOnly))
            return QStringLiteral("no password file");
        f.write(password.toUtf8() + "\n");
        f.close();
        m_passwordFile = f.fileName();
        return run(QStringLiteral("certutil"), {QStringLiteral("-N")});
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
    // A PKCS#11 module registered in the database (as a user registers the
    // p11-kit proxy that reaches a smart card).
    QString addModule(const QString& name, const QString& library)
    {
        QProcess p;
        p.start(QStringLiteral("modutil"), {QStringLiteral("-dbdir"), database(), QStringLiteral("-add"), name,
                                             QStringLiteral("-libfile"), library, QStringLiteral("-force")});
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
    }
    // A self-signed certificate whose key and certificate live on a token of
    // the database's modules, logged in with the PIN given; its thumbprint.
    QString addSelfSignedOnToken(const QString& token, const QString& pin, const QString& nickname,
                                 const QString& subject, QString& error)
    {
        const QString anterior = m_passwordFile;
        QFile f(dir.filePath(QStringLiteral("pin")));
        if (!f.open(QIODevice::WriteOnly))
            return error = QStringLiteral("no PIN file"), QString();
        f.write(pin.toUtf8() + "\n");
        f.close();
        m_passwordFile = f.fileName();
        QFile noise(dir.filePath(QStringLiteral("noise")));
        noise.open(QIODevice::WriteOnly);
        noise.write(QByteArray(2048, 'x') + QByteArray::number(QRandomGenerator::global()->generate64()));
        noise.close();
        error = run(QStringLiteral("certutil"),
                    {QStringLiteral("-S"), QStringLiteral("-x"), QStringLiteral("-h"), token, QStringLiteral("-n"),
                     nickname, QStringLiteral("-s"), subject, QStringLiteral("-t"), QStringLiteral("u,u,u"),
                     QStringLiteral("-k"), QStringLiteral("rsa"), QStringLiteral("-g"), QStringLiteral("2048"),
                     QStringLiteral("-Z"), QStringLiteral("SHA256"), QStringLiteral("-m"), QStringLiteral("7"),
                     QStringLiteral("-v"), QStringLiteral("12"), QStringLiteral("-z"), noise.fileName()});
        QString huella;
        if (error.isEmpty()) {
            QProcess p;
            p.start(QStringLiteral("certutil"), {QStringLiteral("-L"), QStringLiteral("-d"), database(),
                                                 QStringLiteral("-h"), token, QStringLiteral("-n"),
                                                 token + QLatin1Char(':') + nickname,
                                                 QStringLiteral("-a"), QStringLiteral("-f"), m_passwordFile});
            p.waitForFinished(60000);
            const QSslCertificate c(p.readAllStandardOutput());
            if (c.isNull())
                error = QStringLiteral("certutil -L gave no certificate for ") + nickname;
            else
                huella = QString::fromLatin1(c.digest(QCryptographicHash::Sha1).toHex().toUpper());
        }
        m_passwordFile = anterior;
        return huella;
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
    QString m_passwordFile;

    QString run(const QString& program, QStringList args)
    {
        if (!m_passwordFile.isEmpty())
            args << QStringLiteral("-f") << m_passwordFile;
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
