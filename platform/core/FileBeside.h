#pragma once
// A file written whole beside another and put in its place at the end, so
// that a writer that fails or is killed leaves the old file as it was.
//
// The new file is "<file>.vk<16 hexadecimal digits>.part" beside the file a
// path finally names (for a name too long to take that and SQLite's
// "-journal" in its folder, as much of it as fits and a mark of the whole
// name in place of "<file>", so that every name the folder takes is
// written): through a symbolic link, the file the link leads to is
// replaced and the link stays. It is open to its writer alone (0600) from
// its first byte until just before it is put in place, when it takes the
// rights of the file it replaces. While it is written its writer holds a
// lock on it, which ends with the writer's process however that ends; so a
// part file of that form and mode that nobody holds is one a writer killed
// midway left, and the next writer to the same file removes it. Nothing else
// beside the file is touched: one still being written by another process, a
// user's own file named like a part file ("empresa.bak.old.part"), or one an
// older version of the program left, whose names were of a form users give
// their files too. A file this user may not write is not replaced either,
// though the folder would let its name be taken: it is refused as writing
// into it is (EACCES).
#include <QString>

#include <optional>
#include <sys/types.h>

class FileBeside {
public:
    // Removes what earlier writers of the file left and makes the part
    // file; isOpen() tells whether it could be made (errno says why not: a
    // file this user may not write gives EACCES, and nothing is made). A
    // name that leaves fewer than `room` bytes in its folder for the files
    // its readers make beside it (a database's "-wal") is refused as too
    // long (ENAMETOOLONG), as one the folder does not take is.
    explicit FileBeside(const QString& file, int room = 0);
    // A part file not put in place is removed.
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The part file: its name, for writers that open it themselves (they
    // write into it as it is, never putting another file at its name), and
    // its descriptor, opened for writing.
    QString partName() const { return m_part; }
    int handle() const { return m_fd; }
    // The file that is replaced: the path given, its links followed.
    QString target() const { return m_target; }

    // Puts the part file's bytes on disk, gives it its rights and puts it in
    // the target's place in one step. False, with errno, when it cannot (a
    // target made meanwhile that this user may not write among them); the
    // target is then as it was.
    //
    // The rights are those of the file it replaces: its permissions, its
    // access list and the extended attributes its users gave it ("user."),
    // where the file system keeps them, and its owner and group where this
    // user may give them (the superuser gives both, a member of the group
    // the group); where the group cannot be given, the group it has gets the
    // others' permissions at most (in an access list, the owning group's
    // entry), so that the new file is open to no one the old one was closed
    // to. A replaced file without an access list gives none: the part file
    // does not keep the one its folder's default list gave it. A new file
    // gets the permissions any file made in its folder gets (the
    // file-creation mask, or the folder's default access list).
    bool commit() { return put(std::nullopt); }
    // The same with these permissions in place of the replaced file's (a
    // copy that keeps its source's); the owner, group, access list (its mask
    // those permissions' group's) and attributes are kept as above.
    bool commit(mode_t permissions) { return put(permissions & 07777); }

    // The file a path finally names: its symbolic links followed, to a name
    // that need not exist yet. The path itself when the links go round in a
    // circle.
    static QString finalName(const QString& path);
    // Removes the part files of `file` (a final name) that writers killed
    // midway left, and their SQLite journals; see above.
    static void removeLeftovers(const QString& file);

private:
    bool put(std::optional<mode_t> permissions);
    bool giveRights(std::optional<mode_t> permissions) const;

    QString m_target;
    QString m_part;
    int m_fd = -1;
};
