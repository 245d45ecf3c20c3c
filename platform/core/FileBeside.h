#pragma once
// A file written whole beside another and put in its place at the end, so
// that a writer that fails or is killed leaves the old file as it was.
//
// The new file is "<file>.<random>.part" beside the file a path finally
// names: through a symbolic link, the file the link leads to is replaced and
// the link stays. While it is written its writer holds a lock on it, which
// ends with the writer's process however that ends; so a part file nobody
// holds is one a writer killed midway left, and the next writer to the same
// file removes it (one still being written by another process, of this user
// or another, is left alone).
#include <QString>

class FileBeside {
public:
    // Removes what earlier writers of the file left and makes the part
    // file; isOpen() tells whether it could be made (errno says why not).
    explicit FileBeside(const QString& file);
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

    // Gives the part file the rights of the file it will replace, if there
    // is one: its permissions and, where this user may give it, its group;
    // where it may not, the group's permissions are dropped, so that the new
    // file is open to no one the old one was closed to. True when there
    // was nothing to keep or it was kept.
    bool keepTargetRights();

    // Puts the part file's bytes on disk and the file in the target's place
    // in one step. False, with errno, when it cannot; the target is then as
    // it was.
    bool commit();

    // The file a path finally names: its symbolic links followed, to a name
    // that need not exist yet. The path itself when the links go round in a
    // circle.
    static QString finalName(const QString& path);
    // Removes the part files of `file` (a final name) that no writer holds.
    static void removeLeftovers(const QString& file);

private:
    QString m_target;
    QString m_part;
    int m_fd = -1;
};
