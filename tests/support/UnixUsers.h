#pragma once
// Work done by a process of another Unix user: a child of this process that
// takes the user's ids and groups (which only root may give it) and answers
// whether the work succeeded. The user needs no account. And the
// file-creation mask a test runs under, and a file's owner, group and mode.
#include <QFile>
#include <QString>
#include <chrono>
#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace unixusers {

struct UnixUser {
    uid_t uid;
    gid_t gid;                  // primary group
    std::vector<gid_t> groups;  // the others it is a member of
};

// Why processes of other Unix users cannot be made here; empty when they can.
inline QString cannotRunOtherUsers()
{
    return ::geteuid() == 0 ? QString() : QStringLiteral("runs processes of other Unix users, which only root may start");
}

// True when `work`, run in a child process as `user`, returned true within a
// minute. The child does only `work` and ends without running this
// process's exit handlers.
inline bool runsAs(const UnixUser& user, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool became = ::setgroups(user.groups.size(), user.groups.data()) == 0 &&
                            ::setresgid(user.gid, user.gid, user.gid) == 0 &&
                            ::setresuid(user.uid, user.uid, user.uid) == 0;
        ::_exit(became && work() ? 0 : 1);
    }
    int status = 0;
    for (int waited = 0; waited < 6000; ++waited) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

// The process's file-creation mask while this lives.
class WithCreationMask {
public:
    explicit WithCreationMask(mode_t mask) : m_saved(::umask(mask)) {}
    ~WithCreationMask() { ::umask(m_saved); }
    WithCreationMask(const WithCreationMask&) = delete;
    WithCreationMask& operator=(const WithCreationMask&) = delete;

private:
    mode_t m_saved;
};

// "owner:group mode" of a file (its links not followed), or "missing".
inline QString ownerGroupMode(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

}  // namespace unixusers
