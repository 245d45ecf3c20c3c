/*
 * Joins two pseudo-terminals through a socat child process, so that a test can play the device at
 * one end while a program opens the other. The constructor starts socat, waits for both links and
 * opens the terminal end; a step that fails leaves its reason in m_error. Sending and receiving
 * share that one non-blocking descriptor, and the destructor closes it before ending the child.
 */
#include "tests/attendance/PtyPair.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace attendancetest {

PtyPair::PtyPair()
{
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty()) {
        m_error = "socat is not installed";
        return;
    }
    const QByteArray prog = socat.toLocal8Bit();
    const QByteArray a = ("pty,raw,echo=0,link=" + programEnd()).toLocal8Bit();
    const QByteArray b = ("pty,raw,echo=0,link=" + terminalEnd()).toLocal8Bit();
    char* argv[] = {const_cast<char*>(prog.data()), const_cast<char*>("-d"), const_cast<char*>("-d"),
                    const_cast<char*>(a.data()), const_cast<char*>(b.data()), nullptr};
    // socat's log goes nowhere: it tells nothing the tests check.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&m_pid, prog.data(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // After a failed spawn the pid is unspecified; -1 keeps the destructor from signalling
        // some other process.
        m_pid = -1;
        m_error = "socat did not start";
        return;
    }
    QElapsedTimer t;
    t.start();
    // socat creates the links only after it has started, so opening at once could fail; the wait
    // ends after 5 seconds.
    while (!(QFileInfo::exists(programEnd()) && QFileInfo::exists(terminalEnd())) && t.elapsed() < 5000)
        QThread::msleep(10);
    m_fd = ::open(terminalEnd().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        m_error = "the terminal end did not open";
        return;
    }
    termios tio{};
    tcgetattr(m_fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_fd, TCSANOW, &tio);
}

PtyPair::~PtyPair()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

// A full buffer gives EAGAIN, retried after 1 ms; after a partial write of 4 bytes out of 10, the
// next starts at offset 4.
void PtyPair::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (errno != EAGAIN && errno != EINTR)
            return;
        else
            QThread::msleep(1);
    }
}

// ms limits each silence, not the total: with 50, bytes arriving every 40 ms keep it reading.
QByteArray PtyPair::receive(int ms)
{
    QByteArray out;
    pollfd p{m_fd, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
        char buf[512];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

// Here ms bounds the whole wait. The result can be shorter than n, or longer, as one read takes up
// to 512 bytes.
QByteArray PtyPair::receiveExactly(int n, int ms)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (out.size() < n && t.elapsed() < ms) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buf[512];
            const ssize_t r = ::read(m_fd, buf, sizeof buf);
            if (r > 0)
                out.append(buf, r);
        }
    }
    return out;
}

}  // namespace attendancetest
