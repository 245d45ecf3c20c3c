#include "platform/db/FolderFiles.h"

#include "platform/db/LockWait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace db::folderfiles {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// How long a maker takes at most from making a file at its name to giving
// it the likeness, however loaded the machine or slow the file system.
constexpr std::chrono::seconds kMaking{2};

// The name by which a descriptor reaches its file, for the calls that take
// a name (a descriptor of a path alone takes no fchmod).
QByteArray procName(int fd)
{
    char name[40];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    return QByteArray(name);
}

// Gives the file of `fd` the likeness: root the owner and the group, a user
// the group when it is one of that user's (elsewhere the file keeps the
// user's own); then the permissions, which a change of owner may clear.
void give(int fd, const Likeness& like, mode_t mode, bool pathOnly)
{
    const uid_t owner = ::geteuid() == 0 ? like.uid : uid_t(-1);
    const bool grouped = pathOnly ? ::fchownat(fd, "", owner, like.gid, AT_EMPTY_PATH) == 0
                                  : ::fchown(fd, owner, like.gid) == 0;
    const bool allowed = pathOnly ? ::chmod(procName(fd).constData(), mode) == 0 : ::fchmod(fd, mode) == 0;
    // Neither is needed for the file to be used by this user: a group this
    // user does not belong to leaves the file to this user and those the
    // permissions let in, as any file the user makes.
    static_cast<void>(grouped);
    static_cast<void>(allowed);
}

mode_t folderMode(mode_t fileMode)
{
    const mode_t m = fileMode & 0777;
    return m | ((m & 0444) >> 2);
}

// A file or folder of another user at its name without the likeness yet,
// changed a moment ago, is being made: its maker gives it the likeness at
// once, where the file system has no unnamed files and it was made at its
// name, where SQLite made it itself, and to a folder it made. Waited for, a
// moment at most, so that nobody takes it for one they may not use. One
// that stays without it (an older version's, its maker not of the group)
// is left as it is.
bool beingMade(const QByteArray& path, const Likeness& like, bool folder)
{
    struct stat st {};
    const mode_t mode = folder ? folderMode(like.mode) : (like.mode & 0777);
    if (::stat(path.constData(), &st) != 0 || st.st_uid == ::geteuid() ||
        (st.st_gid == like.gid && (st.st_mode & 0777) == mode))
        return false;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - st.st_ctim.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - st.st_ctim.tv_nsec);
    return age <= kMaking;
}

void awaitMaker(const QByteArray& path, const Likeness& like, bool folder)
{
    const auto deadline = std::chrono::steady_clock::now() + kMaking;
    while (beingMade(path, like, folder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// An existing file or folder of this user with another group or other
// permissions than the likeness gives is given them. Reached by a path's
// descriptor: closing a descriptor opened for reading or writing would drop
// the locks SQLite holds on the file in this process.
void conform(const QByteArray& path, const Likeness& like, bool folder)
{
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    const mode_t mode = folder ? folderMode(like.mode) : (like.mode & 0777);
    if (::fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && st.st_uid == ::geteuid() &&
        (st.st_gid != like.gid || (st.st_mode & 0777) != mode || (::geteuid() == 0 && st.st_uid != like.uid)))
        give(fd, like, mode, true);
    ::close(fd);
}

// Makes the missing file with the likeness: unnamed in its folder first, and
// linked to its name once it has them. False, with errno, when it cannot be
// made; true when it was made or another made it meanwhile.
bool create(const QByteArray& path, const Likeness& like)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        give(fd, like, like.mode & 0777, false);
        const int linked = ::linkat(AT_FDCWD, procName(fd).constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
        const int error = errno;
        ::close(fd);
        if (linked == 0 || error == EEXIST)
            return true;
        if (error != ENOENT) {  // ENOENT: no /proc to link from
            errno = error;
            return false;
        }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    // A file system without unnamed files: made at its name, then given
    // the likeness a moment later.
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    give(fd, like, like.mode & 0777, false);
    ::close(fd);
    return true;
}

}  // namespace

Likeness of(const QString& path)
{
    struct stat st {};
    if (::stat(encoded(path).constData(), &st) != 0)
        return {};
    return {true, st.st_uid, st.st_gid, mode_t(st.st_mode & 0777)};
}

bool make(const QString& path, const Likeness& like)
{
    const QByteArray p = encoded(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) == 0) {
        if (like.known) {
            awaitMaker(p, like, false);
            conform(p, like, false);
        }
        return true;
    }
    if (like.known)
        return create(p, like);
    // nothing to take after: made as any file of this user
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

int open(const QString& path, int flags, const Likeness& like)
{
    if (!make(path, like))
        return -1;
    return ::open(encoded(path).constData(), flags | O_CLOEXEC);
}

bool makeFolder(const QString& path, const Likeness& like)
{
    const QByteArray p = encoded(path);
    if (QFileInfo(path).isDir()) {
        if (like.known) {
            awaitMaker(p, like, true);
            conform(p, like, true);
        }
        return true;
    }
    if (::mkdir(p.constData(), like.known ? 0700 : 0777) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    if (like.known) {
        // the others may make their files in it a moment later
        const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            give(fd, like, folderMode(like.mode), false);
            ::close(fd);
        }
    }
    return true;
}

bool beingMade(const QString& path, const Likeness& like)
{
    return like.known && beingMade(encoded(path), like, QFileInfo(path).isDir());
}

void awaitMaker(const QString& path, const Likeness& like)
{
    if (like.known)
        awaitMaker(encoded(path), like, QFileInfo(path).isDir());
}

QString setAside(const QString& path, const std::function<bool()>& stillSo, const QStringList& sides)
{
    // a lock of the folder: a descriptor of the file closed here would drop
    // the locks SQLite holds on it in this process
    const QFileInfo info(path);
    const int folder = ::open(encoded(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto deadline = std::chrono::steady_clock::now() + LockWaitTimeout();
    while (folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QString done;
    if (stillSo()) {
        const QString aside = path + QStringLiteral(".aside-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                              QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
        if (::rename(encoded(path).constData(), encoded(aside).constData()) == 0) {
            for (const QString& side : sides)
                ::rename(encoded(path + side).constData(), encoded(aside + side).constData());
            done = aside;
        }
    }
    if (folder >= 0)
        ::close(folder);  // lets go of the lock
    return done;
}

QString setAsideIfLeftByOlder(const QString& path, const Likeness& like, int access, bool* found)
{
    if (found)
        *found = false;
    if (!like.known)
        return QString();
    const QByteArray p = encoded(path);
    struct stat seen {};
    if (::stat(p.constData(), &seen) != 0)
        return QString();
    const mode_t mode = S_ISDIR(seen.st_mode) ? folderMode(like.mode) : (like.mode & 0777);
    const auto leftByOlder = [&] {
        struct stat st {};
        return ::stat(p.constData(), &st) == 0 && st.st_ino == seen.st_ino && st.st_dev == seen.st_dev &&
               st.st_uid != ::geteuid() && (st.st_gid != like.gid || (st.st_mode & 0777) != mode) &&
               ::access(p.constData(), access) != 0 && errno == EACCES && !beingMade(p, like, S_ISDIR(st.st_mode));
    };
    if (!leftByOlder())
        return QString();
    if (found)
        *found = true;
    return setAside(path, leftByOlder);
}

}  // namespace db::folderfiles
