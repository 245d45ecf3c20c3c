#pragma once
// The files of an SQLite data folder that sessions make (internal to
// platform/db): the sessions' registry, the writers' queue, the named locks,
// new databases and the journals SQLite makes beside every database. A folder
// shared by several Unix users through a group works only when each member
// may write what another made, whoever came first and whatever that user's
// own group and file-creation mask are. So a new file takes the group and
// permissions of the file it goes with: a journal, log or shared-memory
// index its database's (a company kept for a smaller group keeps what its
// members write to that group), the others those of the folder's master.db;
// made by root it takes the owner too. It appears at its name only with
// them (made unnamed and then linked in), so no other user ever meets it
// with the creator's own group; where the file system has no unnamed files
// it is made at its name and given them at once, and the others wait for
// that moment. A file of this kind that this user made before with other
// ones (an older version did) is given them as it is met.
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

namespace db::folderfiles {

// The owner, group and permissions a new file takes.
struct Likeness {
    bool known = false;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;  // permission bits
};

// The likeness of an existing file (links followed); unknown when it is
// missing. A journal's is its database's.
Likeness of(const QString& path);

// Makes `path`, empty, when it is missing: true when it exists afterwards.
// An existing file of this user is given the likeness as well; one of
// another user is left as it is, once its maker, if it is making it at
// that moment, gave it the likeness (waited for, a moment at most).
bool make(const QString& path, const Likeness& like);
// Opens `path` with `flags` (O_RDWR, O_RDONLY …, without O_CREAT), made
// first as `make` does when missing; -1 with errno set as open(2) sets it.
int open(const QString& path, int flags, const Likeness& like);
// A folder: the likeness's permissions with search wherever read is
// allowed. True when it exists afterwards.
bool makeFolder(const QString& path, const Likeness& like);

// `path` is a file or folder of another user that its maker is making at
// that moment (changed a moment ago) and has not given the likeness yet.
bool beingMade(const QString& path, const Likeness& like);
// Waits, a moment at most, while it is, before it is judged by what it lets
// this user do.
void awaitMaker(const QString& path, const Likeness& like);

// Sets `path` aside under a name of its own beside it,
// "<path>.aside-<date>-<time>-<process>" (its `sides`, such as "-wal", with
// it), when `stillSo` finds the one at its name still as it was found:
// sessions of several processes that find it so at once wait for each
// other on the lock of its folder, and the first sets it aside. The name it
// was set aside under, empty when it was not.
QString setAside(const QString& path, const std::function<bool()>& stillSo, const QStringList& sides = {});

// A file or folder of another user without the likeness, not being made,
// that this user may not use as `access` (access(2)'s R_OK, W_OK …) asks:
// an older version made it with its maker's own group and permissions, and
// only a process of that version may be using it (this one gives its own
// ones the likeness as it meets them), so it is set aside and may be made
// anew. The name it was set aside under, empty when it was not; `found` is
// set when it was found so, also when another session set it aside
// meanwhile.
QString setAsideIfLeftByOlder(const QString& path, const Likeness& like, int access, bool* found);

}  // namespace db::folderfiles
