#include "platform/core/FileBeside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool sameFile(int fd, const QString& path)
{
    struct stat byFd {}, byName {};
    return ::fstat(fd, &byFd) == 0 && ::lstat(encoded(path).constData(), &byName) == 0 &&
           byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
}

// Holds the file's lock without waiting; false when another holds it.
bool hold(int fd)
{
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace

QString FileBeside::finalName(const QString& path)
{
    QString name = path;
    // as many links in a row as the system itself follows
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(encoded(name).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return name;
        QByteArray to(4096, '\0');
        const ssize_t n = ::readlink(encoded(name).constData(), to.data(), to.size());
        if (n <= 0 || n >= to.size())
            return name;
        to.truncate(n);
        const QString target = QFile::decodeName(to);
        name = QDir::isAbsolutePath(target) ? target : QFileInfo(name).dir().filePath(target);
    }
    return path;
}

void FileBeside::removeLeftovers(const QString& file)
{
    const QFileInfo fi(file);
    const QDir dir = fi.dir();
    const QString own = QRegularExpression::escape(fi.fileName());
    const QRegularExpression part(QRegularExpression::anchoredPattern(own + QStringLiteral("\\.[0-9a-z]{1,13}\\.part")));
    // SQLite's journal of a part file its writer left with it
    const QRegularExpression journal(
        QRegularExpression::anchoredPattern(own + QStringLiteral("\\.[0-9a-z]{1,13}\\.part-journal")));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!part.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;  // not this user's to read: left to its own
        if (hold(fd) && sameFile(fd, path))
            ::unlink(encoded(path).constData());
        ::close(fd);
    }
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (journal.match(name).hasMatch() && !QFileInfo::exists(path.chopped(int(sizeof "-journal") - 1)))
            ::unlink(encoded(path).constData());
    }
}

FileBeside::FileBeside(const QString& file)
    : m_target(finalName(file))
{
    removeLeftovers(m_target);
    for (int tries = 0; tries < 100; ++tries) {
        const QString name = m_target + QLatin1Char('.') +
                             QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part");
        const int fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        // Another writer clearing leftovers may have taken it for one in
        // the moment before it was held: then it is made anew.
        if (hold(fd) && sameFile(fd, name)) {
            m_part = name;
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
    errno = EEXIST;
}

FileBeside::~FileBeside()
{
    if (m_fd < 0)
        return;
    if (!m_part.isEmpty() && sameFile(m_fd, m_part))
        ::unlink(encoded(m_part).constData());
    ::close(m_fd);
}

bool FileBeside::keepTargetRights()
{
    if (m_fd < 0)
        return false;
    struct stat was {};
    if (::stat(encoded(m_target).constData(), &was) != 0)
        return errno == ENOENT;
    mode_t mode = was.st_mode & 07777;
    struct stat now {};
    if (::fstat(m_fd, &now) != 0)
        return false;
    if (now.st_gid != was.st_gid && (::fchown(m_fd, uid_t(-1), was.st_gid) != 0 || ::fstat(m_fd, &now) != 0 ||
                                     now.st_gid != was.st_gid))
        mode &= ~mode_t(S_IRWXG | S_ISGID);
    return ::fchmod(m_fd, mode) == 0;
}

bool FileBeside::commit()
{
    if (m_fd < 0 || m_part.isEmpty()) {
        errno = EBADF;
        return false;
    }
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        return false;
    if (::rename(encoded(m_part).constData(), encoded(m_target).constData()) != 0)
        return false;
    m_part.clear();
    return true;
}
