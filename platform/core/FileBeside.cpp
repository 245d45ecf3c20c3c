#include "platform/core/FileBeside.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// A part file while written: its writer's alone.
constexpr mode_t kWriterOnly = 0600;

// The form of a part file's name after the name of the file it replaces;
// the mark sets it apart from the names users give their own files.
constexpr QLatin1StringView kPartForm("\\.vk[0-9a-f]{16}\\.part");

// The longest name a file may have in `folder`, in bytes.
qsizetype longestName(const QString& folder)
{
    const long longest = ::pathconf(encoded(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? qsizetype(longest) : qsizetype(NAME_MAX);
}

// What the name of a part file of `target` starts with: the target itself,
// where its name leaves room in its folder for the mark and for the
// "-journal" SQLite adds for a database written into the part file (24 and
// 8 bytes). A longer name keeps as much of itself as fits, in whole
// characters, and a mark of the whole name, so that two long names alike at
// the start have part files of their own.
QString partStem(const QString& target)
{
    constexpr qsizetype kRoom = 24 + 8;
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString folder = target.left(slash + 1);
    const QByteArray name = encoded(target.mid(slash + 1));
    const qsizetype room = longestName(folder) - kRoom;
    if (name.size() <= room)
        return target;
    const QByteArray mark = '.' + QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(8);
    qsizetype keep = std::max<qsizetype>(room - mark.size(), 0);
    while (keep > 0 && (name[keep] & 0xC0) == 0x80)  // within a character
        --keep;
    return folder + QFile::decodeName(name.left(keep) + mark);
}

QString newPartName(const QString& stem)
{
    return stem + QStringLiteral(".vk") +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')) +
           QStringLiteral(".part");
}

// True for a regular file that only this program's writers leave so: one
// name, open to its owner alone.
bool leftAsAPart(const struct stat& st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & 07777) == kWriterOnly && st.st_nlink == 1;
}

// An access list as the system keeps it (a file's "system.posix_acl_access",
// a folder's "system.posix_acl_default"): a 4-byte version, then entries of
// 8 bytes: tag, permissions (16 bits each, little-endian), an id.
constexpr const char* kAccessAcl = "system.posix_acl_access";
enum AclTag : std::uint16_t { AclOwner = 0x01, AclOwningGroup = 0x04, AclMask = 0x10, AclOthers = 0x20 };

std::uint16_t aclWord(const QByteArray& acl, qsizetype at) { return qFromLittleEndian<std::uint16_t>(acl.constData() + at); }

// The list with the owning group's entry narrowed to the others' permissions.
QByteArray withOwningGroupAsOthers(QByteArray acl)
{
    std::uint16_t others = 0;
    for (qsizetype at = 4; at + 8 <= acl.size(); at += 8)
        if (aclWord(acl, at) == AclOthers)
            others = aclWord(acl, at + 2);
    for (qsizetype at = 4; at + 8 <= acl.size(); at += 8)
        if (aclWord(acl, at) == AclOwningGroup)
            qToLittleEndian<std::uint16_t>(aclWord(acl, at + 2) & others, acl.data() + at + 2);
    return acl;
}

// What a call of the extended-attribute family gives into a buffer of the
// size it tells first, asked again when it grew meanwhile. False, with
// errno, when it fails.
template <class Read>
bool readWhole(Read read, QByteArray& out)
{
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(size);
        const ssize_t n = size > 0 ? read(out.data(), size_t(size)) : 0;
        if (n >= 0) {
            out.truncate(n);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

struct Attribute {
    QByteArray name, value;
};

// The extended attributes a file that replaces `file` takes from it: its
// access list and the attributes its users give it ("user."). Those of the
// system's security ("security.": labels its policy gives the new file
// itself, capabilities and integrity hashes that belong to the old bytes)
// and of its trusted services are not carried over. False, with errno, when
// one of them cannot be read; a file system without attributes has none.
bool readKeptAttributes(const QString& file, QList<Attribute>& out)
{
    const QByteArray path = encoded(file);
    QByteArray names;
    if (!readWhole([&](char* to, size_t size) { return ::listxattr(path.constData(), to, size); }, names))
        return errno == ENOTSUP;
    for (const QByteArray& name : names.split('\0')) {
        if (name != kAccessAcl && !name.startsWith("user."))
            continue;
        Attribute a{name, {}};
        if (readWhole([&](char* to, size_t size) { return ::getxattr(path.constData(), name.constData(), to, size); },
                      a.value))
            out.append(a);
        else if (errno != ENODATA)  // else removed meanwhile
            return false;
    }
    return true;
}

// The file-creation mask of this process, read without changing it (umask()
// would change it for every thread for a moment). Where it cannot be read,
// the narrowest.
mode_t creationMask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 077;
    char text[4096];
    ssize_t n;
    do
        n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return 077;
    text[n] = '\0';
    const char* line = std::strstr(text, "\nUmask:");
    if (!line)
        return 077;
    return mode_t(std::strtoul(line + 7, nullptr, 8)) & 0777;
}

// The permissions a file made in `folder` for reading and writing gets: those
// its default access list leaves (where it has one, the mask is not applied),
// else those the file-creation mask leaves.
mode_t newFileMode(const QString& folder)
{
    const QByteArray path = encoded(folder);
    constexpr const char* kDefaultAcl = "system.posix_acl_default";
    const ssize_t size = ::getxattr(path.constData(), kDefaultAcl, nullptr, 0);
    QByteArray acl(size > 0 ? size : 0, '\0');
    if (size <= 4 || ::getxattr(path.constData(), kDefaultAcl, acl.data(), size_t(acl.size())) != size)
        return 0666 & ~creationMask();
    // the owner's entry, the mask's (or without one the group's) and the
    // others' give the permissions
    mode_t owner = 0, group = 0, others = 0;
    bool masked = false;
    for (qsizetype at = 4; at + 8 <= acl.size(); at += 8) {
        const auto tag = aclWord(acl, at);
        const mode_t perm = aclWord(acl, at + 2) & 07;
        if (tag == AclOwner)
            owner = perm;
        else if (tag == AclMask)
            group = perm, masked = true;
        else if (tag == AclOwningGroup && !masked)
            group = perm;
        else if (tag == AclOthers)
            others = perm;
    }
    return ((owner << 6) | (group << 3) | others) & 0666;
}

bool sameFile(int fd, const QString& path)
{
    struct stat byFd {}, byName {};
    return ::fstat(fd, &byFd) == 0 && ::lstat(encoded(path).constData(), &byName) == 0 &&
           byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
}

// True when this user may write `file` in place, or there is none yet; else
// false, with errno as writing it would give. A file that may not be written
// is not replaced either, though the folder lets its name be taken.
bool mayWrite(const QString& file)
{
    return ::faccessat(AT_FDCWD, encoded(file).constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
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
    const QFileInfo fi(partStem(file));
    const QDir dir = fi.dir();
    const QString own = QRegularExpression::escape(fi.fileName());
    const QRegularExpression part(QRegularExpression::anchoredPattern(own + kPartForm));
    // SQLite's journal of a part file its writer left with it
    const QRegularExpression journal(QRegularExpression::anchoredPattern(own + kPartForm + QStringLiteral("-journal")));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!part.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        // nothing but a file left so is opened (a device may act on it)
        struct stat st {};
        if (::lstat(encoded(path).constData(), &st) != 0 || !leftAsAPart(st))
            continue;
        const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;  // not this user's to read: left to its own
        if (::fstat(fd, &st) == 0 && leftAsAPart(st) && hold(fd) && sameFile(fd, path))
            ::unlink(encoded(path).constData());
        ::close(fd);
    }
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        struct stat st {};
        if (journal.match(name).hasMatch() && !QFileInfo::exists(path.chopped(int(sizeof "-journal") - 1)) &&
            ::lstat(encoded(path).constData(), &st) == 0 && leftAsAPart(st))
            ::unlink(encoded(path).constData());
    }
}

FileBeside::FileBeside(const QString& file, int room)
    : m_target(finalName(file))
{
    // (a name longer than its folder takes is refused here too, as such)
    if (!mayWrite(m_target))
        return;
    const QFileInfo target(m_target);
    if (room > 0 && encoded(target.fileName()).size() + room > longestName(target.path())) {
        errno = ENAMETOOLONG;
        return;
    }
    removeLeftovers(m_target);
    const QString stem = partStem(m_target);
    for (int tries = 0; tries < 100; ++tries) {
        const QString name = newPartName(stem);
        const int fd =
            ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kWriterOnly);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        // The mask may have taken some of the writer's own rights, which
        // the writers that open it by name need.
        if (::fchmod(fd, kWriterOnly) != 0) {
            const int error = errno;
            ::unlink(encoded(name).constData());
            ::close(fd);
            errno = error;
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
    // what its writer is told of a failure stays as it was
    const int error = errno;
    if (!m_part.isEmpty() && sameFile(m_fd, m_part)) {
        ::unlink(encoded(m_part).constData());
        // the journal SQLite may leave with a database it failed to write
        const QString journal = m_part + QStringLiteral("-journal");
        struct stat st {};
        if (::lstat(encoded(journal).constData(), &st) == 0 && leftAsAPart(st))
            ::unlink(encoded(journal).constData());
    }
    ::close(m_fd);
    errno = error;
}

bool FileBeside::giveRights(std::optional<mode_t> permissions) const
{
    struct stat was {};
    if (::stat(encoded(m_target).constData(), &was) != 0) {
        if (errno != ENOENT)
            return false;
        return ::fchmod(m_fd, permissions.value_or(newFileMode(QFileInfo(m_target).path()))) == 0;
    }
    // one made while this was written as well
    if (!mayWrite(m_target))
        return false;
    // what cannot be read cannot be kept: nothing is given before that is known
    QList<Attribute> attributes;
    if (!readKeptAttributes(m_target, attributes))
        return false;
    mode_t mode = permissions.value_or(was.st_mode & 07777);
    struct stat now {};
    if (::fstat(m_fd, &now) != 0)
        return false;
    if (now.st_uid != was.st_uid || now.st_gid != was.st_gid) {
        if (::fchown(m_fd, was.st_uid, was.st_gid) != 0)
            static_cast<void>(::fchown(m_fd, uid_t(-1), was.st_gid));
        if (::fstat(m_fd, &now) != 0)
            return false;
    }
    // Where its group cannot be given, the group it has instead gets no more
    // than anyone had: its members were the others of the file replaced. In
    // an access list that is the owning group's entry; the mask, which the
    // group's permissions show then, stays for the users and groups the list
    // names.
    const bool otherGroup = now.st_gid != was.st_gid;
    bool listed = false;
    for (Attribute& a : attributes) {
        if (a.name == kAccessAcl) {
            listed = true;
            if (otherGroup)
                a.value = withOwningGroupAsOthers(a.value);
        }
        if (::fsetxattr(m_fd, a.name.constData(), a.value.constData(), size_t(a.value.size()), 0) != 0)
            return false;
    }
    // One the part file took from its folder's default list would open it to
    // those the replaced file was closed to.
    if (!listed && ::fremovexattr(m_fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    if (otherGroup) {
        mode &= ~mode_t(S_ISGID);
        if (!listed)
            mode = (mode & ~mode_t(S_IRWXG)) | (mode & S_IRWXG & ((mode & S_IRWXO) << 3));
    }
    return ::fchmod(m_fd, mode) == 0;
}

bool FileBeside::put(std::optional<mode_t> permissions)
{
    if (m_fd < 0 || m_part.isEmpty()) {
        errno = EBADF;
        return false;
    }
    // The bytes first: the rights are given as late as can be, so that a
    // writer killed before them leaves a part file known for one.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        return false;
    if (!giveRights(permissions))
        return false;
    if (::rename(encoded(m_part).constData(), encoded(m_target).constData()) != 0)
        return false;
    m_part.clear();
    return true;
}
