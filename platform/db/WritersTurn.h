#pragma once
// The turn of the writers of one SQLite data folder (internal to
// platform/db). SQLite lets one writer at a time into a database, and the
// others poll for it: whoever polls at the right moment goes next, so under
// steady load one posting may wait out the whole time-out while others pass
// it again and again. The writers of a data folder therefore queue here
// first, in the order they asked, and only the writer whose turn it is asks
// SQLite for its write lock, which is then free.
//
// The queue lives in one file of the data folder ("writers.lock"): a ticket
// counter in its first bytes and open-file-description locks (F_OFD_SETLKW)
// on bytes of it, which the kernel waits on, releases when the process ends
// however it ends, and keeps apart between two threads of one process (each
// physical connection opens the file itself). A writer draws a ticket and
// takes the byte of its ticket under a short lock of its own, holds that
// byte while it waits and writes, and waits until the writer of the ticket
// before lets go of that one's byte; then it takes the turn byte, which is
// free unless a writer outside the order still holds it (one whose
// predecessor gave up its place or died). So the turn byte alone keeps
// writers apart, and the tickets only give the order: a writer that has just
// ended its turn draws a new ticket behind those already waiting instead of
// taking the lock again before the next one wakes (measured in
// bench/README.md).
//
// A wait ends at a deadline: a timer of the waiting thread sends a real-time
// signal whose empty handler interrupts the kernel's wait (and again every
// few milliseconds, should the first come before the wait began).
//
// The queue only orders the writers; SQLite's own lock still keeps them
// apart. So what users do to the folder bends the order at worst: a counter
// rewound (a backup copied over the folder) hands out places that live
// writers hold, and the writer draws again; and where the file cannot be
// opened or its bytes locked at all (a file system without
// open-file-description locks), writers wait for SQLite's lock by its busy
// wait, as they did before the queue, and the log says so once a folder.
#include <QString>
#include <chrono>
#include <cstdint>

struct flock;

namespace db {

// The lock calls of the queue's file: a seam (platform/core/Seam.h) through
// which a test makes the file system refuse them or fail one of them.
struct WritersTurnLocks {
    virtual ~WritersTurnLocks() = default;
    // fcntl(fd, command, lock)
    virtual int lockFile(int fd, int command, struct ::flock& lock);
};

class WritersTurn {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    // `file` is opened at the first turn; a new one takes the group and
    // permissions of `permissionsOf` (the folder's master database), as the
    // folder's other files do (FolderFiles.h), so every user who may write
    // the databases may queue.
    WritersTurn(QString file, QString permissionsOf);
    ~WritersTurn();
    WritersTurn(const WritersTurn&) = delete;
    WritersTurn& operator=(const WritersTurn&) = delete;

    // Waits for this connection's turn, in order, until `deadline`: true when
    // it came (held until release()) or when the folder has no queue (the
    // file cannot be opened or locked at all: nothing held, and SQLite's busy
    // wait alone keeps the writers apart); false when the deadline came
    // first. However it ends, failing included, a turn not taken leaves
    // nothing held: the place is given up. Throws DbError when a wait in the
    // queue fails otherwise than by its deadline.
    bool take(Deadline deadline);
    void release();
    bool held() const { return m_held; }
    const QString& file() const { return m_file; }

private:
    static constexpr std::uint64_t kNoTicket = ~std::uint64_t(0);
    static constexpr std::uint64_t kNoQueue = kNoTicket - 1;
    bool open();
    std::uint64_t draw(Deadline deadline);
    void withoutQueue(const char* what, int error);

    QString m_file;
    QString m_permissionsOf;
    int m_fd = -1;
    std::uint64_t m_ticket = 0;
    bool m_held = false;
};

}  // namespace db
