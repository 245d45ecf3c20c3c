#pragma once
// Access lists as the system keeps them in a file's extended attributes
// ("system.posix_acl_access", a folder's "system.posix_acl_default"), for
// tests that give a file or folder one, and whether a folder's file system
// takes them.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cerrno>
#include <initializer_list>
#include <sys/xattr.h>

namespace accesslists {

enum Tag : quint16 { Owner = 0x01, User = 0x02, OwningGroup = 0x04, Group = 0x08, Mask = 0x10, Others = 0x20 };
constexpr quint32 kNoId = 0xffffffff;

struct Entry {
    quint16 tag;
    quint16 permissions;  // 4 read, 2 write, 1 execute
    quint32 id = kNoId;   // of a User or Group entry
};

// The list of these entries (in the system's order: by tag, then id).
inline QByteArray accessList(std::initializer_list<Entry> entries)
{
    QByteArray list(4, '\0');
    qToLittleEndian<quint32>(2, list.data());
    for (const Entry& e : entries) {
        char entry[8];
        qToLittleEndian<quint16>(e.tag, entry);
        qToLittleEndian<quint16>(e.permissions, entry + 2);
        qToLittleEndian<quint32>(e.id, entry + 4);
        list.append(entry, sizeof entry);
    }
    return list;
}

// The extended attribute `name` of a file, "missing" when it has none.
inline QByteArray attribute(const QString& file, const char* name)
{
    const QByteArray path = QFile::encodeName(file);
    const ssize_t size = ::getxattr(path.constData(), name, nullptr, 0);
    if (size < 0)
        return errno == ENODATA ? QByteArray("missing") : QByteArray("unreadable");
    QByteArray value(size, '\0');
    return ::getxattr(path.constData(), name, value.data(), size_t(size)) == size ? value : QByteArray("unreadable");
}

inline bool give(const QString& file, const char* name, const QByteArray& value)
{
    return ::setxattr(QFile::encodeName(file).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// Why access lists and users' attributes cannot be tried in `folder` (its
// file system keeps none), empty when they can.
inline QString cannotKeepAccessLists(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/.acl-probe");
    QFile made(probe);
    if (!made.open(QIODevice::WriteOnly))
        return QStringLiteral("no file can be made in the test folder");
    made.close();
    QString why;
    if (!give(probe, "system.posix_acl_access",
              accessList({{Owner, 6}, {User, 4, 0}, {OwningGroup, 4}, {Mask, 4}, {Others, 0}})))
        why = QStringLiteral("the test folder's file system keeps no access lists");
    else if (!give(probe, "user.voskelt", "x"))
        why = QStringLiteral("the test folder's file system keeps no users' extended attributes");
    QFile::remove(probe);
    return why;
}

}  // namespace accesslists
