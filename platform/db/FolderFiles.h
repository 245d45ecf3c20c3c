#pragma once
// The files of an SQLite data folder that sessions make (internal to
// platform/db): the sessions' registry, the writers' queue, the named locks,
// new databases and the journals SQLite makes beside every database. A folder
// shared by several Unix users through a group works only when each member
// may write what another made, whoever came first and whatever that user's
// own group and file-creation mask are. So a new file takes the group of the
// folder's databases (master.db's) and the permissions of the file it goes
// with (a journal its database's, the others master.db's), as SQLite gives a
// journal its database's permissions; made by root it takes the owner too.
// It appears at its name only with them (made unnamed and then linked in),
// so no other user ever meets it with the creator's own group. A file of
// this kind that this user made before with other ones (an older version
// did) is given them as it is met.
#include <QString>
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
// missing.
Likeness of(const QString& path);
// A journal's: the permissions and owner of its database, the group of the
// folder's master.db (the database's own where the folder has none).
Likeness ofJournalOf(const QString& database);

// Makes `path`, empty, when it is missing: true when it exists afterwards.
// An existing file of this user is given the likeness as well; one of
// another user is left as it is.
bool make(const QString& path, const Likeness& like);
// Opens `path` with `flags` (O_RDWR, O_RDONLY …, without O_CREAT), made
// first as `make` does when missing; -1 with errno set as open(2) sets it.
int open(const QString& path, int flags, const Likeness& like);
// A folder: the likeness's permissions with search wherever read is
// allowed. True when it exists afterwards.
bool makeFolder(const QString& path, const Likeness& like);

}  // namespace db::folderfiles
