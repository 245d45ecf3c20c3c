#include "platform/db/WritersTurn.h"

#include "platform/core/Seam.h"
#include "platform/db/DbError.h"
#include "platform/db/FolderFiles.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWritersTurn, "voskelt.db")

namespace db {

int WritersTurnLocks::lockFile(int fd, int command, struct ::flock& lock) { return ::fcntl(fd, command, &lock); }

namespace {

// The locked bytes of the file: the turn, the drawing of a ticket, then one
// a ticket (never reused in practice: 2^40 tickets). The counter is the
// file's first eight bytes, where the turn and drawing bytes lie too: a lock
// on a byte never reads or writes it, so the two do not disturb each other.
constexpr off_t kTurnByte = 0;
constexpr off_t kDrawingByte = 1;
constexpr off_t kFirstPlace = 4096;
off_t placeOf(std::uint64_t ticket) { return kFirstPlace + off_t(ticket & ((std::uint64_t(1) << 40) - 1)); }
// Places a draw tries past the counter when live writers hold them (a
// rewound counter): far more writers than one folder ever has at once.
constexpr int kMaxDraws = 4096;

[[noreturn]] void throwTurnFailure(const QString& file, const char* what)
{
    throw DbError(DbError::CannotConnect, QStringLiteral("Cannot lock network file."),
                  QStringLiteral("the writers' queue %1: %2 (%3)").arg(file, QString::fromLatin1(what),
                                                                      QString::fromLocal8Bit(std::strerror(errno))));
}

// F_OFD_SETLK(W) of one byte; F_UNLCK to let go.
int lockTurnFileByte(int fd, int command, short type, off_t at)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return Seam<WritersTurnLocks>::get().lockFile(fd, command, fl);
}

// Another writer holds the byte.
bool heldElsewhere(int error) { return error == EAGAIN || error == EACCES; }

void unlockTurnFileByte(int fd, off_t at) { lockTurnFileByte(fd, F_OFD_SETLK, F_UNLCK, at); }

void interruptOnly(int) {}

// A real-time signal nobody else handles, its handler empty and installed
// without SA_RESTART, so that it ends the kernel's wait with EINTR. -1 when
// every one is taken.
int turnSignal()
{
    static const int chosen = [] {
        for (int s = SIGRTMIN + 4; s <= SIGRTMAX; ++s) {
            struct sigaction old {};
            if (::sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction mine {};
            mine.sa_handler = interruptOnly;
            sigemptyset(&mine.sa_mask);
            if (::sigaction(s, &mine, nullptr) == 0)
                return s;
        }
        return -1;
    }();
    return chosen;
}

// While it lives, the calling thread gets the signal at the deadline and
// every 5 ms after it.
class TurnAlarm {
public:
    TurnAlarm(int signal, WritersTurn::Deadline deadline)
    {
        sigevent ev {};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = signal;
        ev._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &ev, &m_timer) != 0)
            return;
        m_armed = true;
        // steady_clock is CLOCK_MONOTONIC
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        itimerspec when {};
        when.it_value.tv_sec = time_t(ns / 1000000000);
        when.it_value.tv_nsec = long(ns % 1000000000);
        when.it_interval.tv_nsec = 5000000;
        ::timer_settime(m_timer, TIMER_ABSTIME, &when, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &set, &m_mask);
    }
    ~TurnAlarm()
    {
        if (!m_armed)
            return;
        ::timer_delete(m_timer);
        ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }
    bool armed() const { return m_armed; }
    TurnAlarm(const TurnAlarm&) = delete;
    TurnAlarm& operator=(const TurnAlarm&) = delete;

private:
    timer_t m_timer {};
    sigset_t m_mask {};
    bool m_armed = false;
};

// Takes a lock of `type` on one byte, waiting in the kernel's queue for it
// until `deadline`: true when taken.
bool waitForTurnFileByte(const QString& file, int fd, short type, off_t at, WritersTurn::Deadline deadline)
{
    if (lockTurnFileByte(fd, F_OFD_SETLK, type, at) == 0)
        return true;
    if (!heldElsewhere(errno))
        throwTurnFailure(file, "lock");
    if (std::chrono::steady_clock::now() >= deadline)
        return false;
    const int signal = turnSignal();
    TurnAlarm alarm(signal, deadline);
    if (signal < 0 || !alarm.armed()) {
        // no signal or timer to give up by: asked again, at the pace of SQLite's own busy wait
        while (lockTurnFileByte(fd, F_OFD_SETLK, type, at) != 0) {
            if (!heldElsewhere(errno))
                throwTurnFailure(file, "lock");
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    for (;;) {
        if (lockTurnFileByte(fd, F_OFD_SETLKW, type, at) == 0)
            return true;
        if (errno != EINTR)
            throwTurnFailure(file, "lock");
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

}  // namespace

WritersTurn::WritersTurn(QString file, QString permissionsOf)
    : m_file(std::move(file)), m_permissionsOf(std::move(permissionsOf))
{
}

WritersTurn::~WritersTurn()
{
    if (m_fd >= 0)
        ::close(m_fd);  // lets go of every byte this connection held
}

// False when the file cannot be opened (nothing to queue in).
bool WritersTurn::open()
{
    if (m_fd >= 0)
        return true;
    // made with the group and permissions of the folder's master database;
    // one an older version left with its maker's own, which this user may
    // not write, is set aside and made anew
    const folderfiles::Likeness like = folderfiles::of(m_permissionsOf);
    int fd = folderfiles::open(m_file, O_RDWR, like);
    if (fd < 0 && errno == EACCES) {
        bool found = false;
        const QString aside = folderfiles::setAsideIfLeftByOlder(m_file, like, R_OK | W_OK, &found);
        if (!aside.isEmpty())
            qCWarning(lcWritersTurn).noquote()
                << QStringLiteral("The writers' queue %1, which this user may not write, was left by an older "
                                  "version: it was set aside as %2 and made anew.")
                       .arg(m_file, aside);
        if (found)
            fd = folderfiles::open(m_file, O_RDWR, like);
    }
    if (fd < 0) {
        withoutQueue("open", errno);
        return false;
    }
    m_fd = fd;
    return true;
}

// The folder's writers go without the queue: said once a folder.
void WritersTurn::withoutQueue(const char* what, int error)
{
    static QMutex mutex;
    static QSet<QString> told;
    {
        QMutexLocker lock(&mutex);
        if (told.contains(m_file))
            return;
        told.insert(m_file);
    }
    qCWarning(lcWritersTurn).noquote()
        << QStringLiteral("The writers' queue %1 cannot be used (%2: %3): the writers of the folder wait for the "
                          "database's own lock instead, in no set order.")
               .arg(m_file, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(error)));
}

// Draws the next ticket and holds its place, both under the drawing lock:
// whoever draws the ticket after sees this place held already. A place a
// live writer holds (the counter was rewound under it) is passed over.
// kNoQueue when the file's bytes cannot be locked at all.
std::uint64_t WritersTurn::draw(Deadline deadline)
{
    if (lockTurnFileByte(m_fd, F_OFD_SETLK, F_WRLCK, kDrawingByte) != 0) {
        if (!heldElsewhere(errno)) {
            withoutQueue("lock", errno);
            return kNoQueue;
        }
        if (!waitForTurnFileByte(m_file, m_fd, F_WRLCK, kDrawingByte, deadline))
            return kNoTicket;
    }
    std::uint64_t ticket = 0;
    const bool read = ::pread(m_fd, &ticket, sizeof ticket, 0) >= 0;  // a new, empty file reads no bytes: ticket 0
    bool placed = false;
    for (int tries = 0; read && !placed && tries < kMaxDraws; ++tries) {
        placed = lockTurnFileByte(m_fd, F_OFD_SETLK, F_WRLCK, placeOf(ticket)) == 0;
        if (!placed && !heldElsewhere(errno))
            break;
        if (!placed)
            ++ticket;
    }
    const std::uint64_t next = ticket + 1;
    const bool counted = placed && ::pwrite(m_fd, &next, sizeof next, 0) == ssize_t(sizeof next);
    const int error = errno;
    if (placed && !counted)
        unlockTurnFileByte(m_fd, placeOf(ticket));
    unlockTurnFileByte(m_fd, kDrawingByte);
    if (!counted) {
        errno = error;
        throwTurnFailure(m_file, "ticket");
    }
    return ticket;
}

bool WritersTurn::take(Deadline deadline)
{
    if (m_held)
        return true;
    if (!open())
        return true;
    // This writer's place, held while it waits and writes: the next ticket
    // waits on it. Given up on every way out but the turn taken.
    const std::uint64_t ticket = draw(deadline);
    if (ticket == kNoQueue)
        return true;
    if (ticket == kNoTicket)
        return false;
    m_ticket = ticket;
    struct GiveUpPlace {
        int fd;
        off_t place;
        bool kept = false;
        ~GiveUpPlace()
        {
            if (!kept)
                unlockTurnFileByte(fd, place);
        }
    } place{m_fd, placeOf(ticket)};
    // The writer before ends its turn, gives up its place or dies.
    if (ticket > 0) {
        if (!waitForTurnFileByte(m_file, m_fd, F_RDLCK, placeOf(ticket - 1), deadline))
            return false;
        unlockTurnFileByte(m_fd, placeOf(ticket - 1));
    }
    if (!waitForTurnFileByte(m_file, m_fd, F_WRLCK, kTurnByte, deadline))
        return false;
    place.kept = true;
    m_held = true;
    return true;
}

void WritersTurn::release()
{
    if (!m_held)
        return;
    m_held = false;
    // the turn first, so that the next writer, woken by its place, finds it free
    unlockTurnFileByte(m_fd, kTurnByte);
    unlockTurnFileByte(m_fd, placeOf(m_ticket));
}

}  // namespace db
