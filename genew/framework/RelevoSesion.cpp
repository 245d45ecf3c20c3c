/*
 * Hands a signed-in user from one run to the next through a short-lived file. Preparar draws a
 * random token, writes the file under a name derived from it and answers the token; Tomar derives
 * the same name, reads and deletes the file, and answers the user only if the contents match. Both
 * sides must build names, hashes and INI paths with the same helpers, or nothing matches.
 */
#include "genew/framework/RelevoSesion.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace relevo {

namespace {

constexpr qint64 kVigenciaMs = 2 * 60 * 1000;

QString Huella(const QString& Token)
{
    return QString::fromLatin1(QCryptographicHash::hash(Token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString Carpeta() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

// The file of a token: named by its hash, so that the name tells nothing.
QString Archivo(const QString& Token)
{
    const QString carpeta = Carpeta();
    return carpeta.isEmpty() ? QString() : QDir(carpeta).filePath(QStringLiteral("voskelt-relevo-") + Huella(Token).left(32));
}

// canonicalFilePath is empty for a file that does not exist, so the absolute path takes its place.
// Relative or linked spellings of one existing INI file thus compare equal in both runs.
QString Canonico(const QString& Ruta)
{
    const QString c = QFileInfo(Ruta).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(Ruta).absoluteFilePath() : c;
}

}  // namespace

QString Preparar(const QString& CodigoUsuario, const QString& ArchivoINI)
{
    if (CodigoUsuario.isEmpty())
        return QString();
    // 32 random bytes give a token of 64 hex digits; the file name carries only the first 32
    // digits of its hash.
    QByteArray aleatorio(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(aleatorio.begin(), aleatorio.end());
    const QString token = QString::fromLatin1(aleatorio.toHex());
    const QString archivo = Archivo(token);
    if (archivo.isEmpty())
        return QString();
    QSaveFile f(archivo);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The permissions are narrowed before any content is written. The file gets its final name
    // only at commit, so Tomar cannot find a half-written one.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QStringList lineas = {
        QStringLiteral("Usuario=") + CodigoUsuario,
        QStringLiteral("Caduca=") + QString::number(QDateTime::currentMSecsSinceEpoch() + kVigenciaMs),
        QStringLiteral("ArchivoINI=") + Canonico(ArchivoINI),
        QStringLiteral("Huella=") + Huella(token),
    };
    f.write(lineas.join(QLatin1Char('\n')).toUtf8());
    return f.commit() ? token : QString();
}

QString Tomar(const QString& Token, const QString& ArchivoINI)
{
    if (Token.isEmpty())
        return QString();
    const QString archivo = Archivo(Token);
    if (archivo.isEmpty())
        return QString();
    // A missing file, a link or a directory ends here, before the removal below, and is left
    // untouched.
    const QFileInfo info(archivo);
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return QString();
    QFile f(archivo);
    // Only a file of this system user, that nobody else may read or write.
    const bool propio = info.ownerId() == uint(getuid())
                        && (f.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                               | QFileDevice::ReadOther | QFileDevice::WriteOther))
                               == 0;
    QByteArray contenido;
    if (propio && f.open(QIODevice::ReadOnly))
        contenido = f.read(4096);
    f.close();
    QFile::remove(archivo);  // once, whatever it says
    if (!propio)
        return QString();
    QString usuario, ini, huella;
    qint64 caduca = 0;
    for (const QString& l : QString::fromUtf8(contenido).split(QLatin1Char('\n'))) {
        // Only the first = separates name from value, so Usuario=a=b gives a=b. Without a Caduca
        // line the time stays 0, which counts as expired.
        const QString clave = l.section(QLatin1Char('='), 0, 0), valor = l.section(QLatin1Char('='), 1);
        if (clave == QLatin1String("Usuario"))
            usuario = valor;
        else if (clave == QLatin1String("Caduca"))
            caduca = valor.toLongLong();
        else if (clave == QLatin1String("ArchivoINI"))
            ini = valor;
        else if (clave == QLatin1String("Huella"))
            huella = valor;
    }
    if (huella != Huella(Token) || QDateTime::currentMSecsSinceEpoch() > caduca || ini != Canonico(ArchivoINI))
        return QString();
    return usuario;
}

}  // namespace relevo
