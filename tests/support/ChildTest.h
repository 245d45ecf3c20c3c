#pragma once
// A test that runs this test program again for one of its DISABLED_ tests,
// as another process (of the same user, or of another one through a
// launcher such as setpriv), and talks to it over a small protocol: the
// child prints "KEY=value" lines and "READY" on a line of its own once it has
// done its work, then holds until the parent says "GO" on its standard input
// (or its time runs out).
#include "tests/support/UnixUsers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace childtest {

// What a piece of work answered, or how it failed.
inline QString answerOrFailure(const std::function<QString()>& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
}

// The value of the first "key=value" line of a child's output.
inline QString answer(const QString& out, const QString& key)
{
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

// In the child: waits for the parent's go on the standard input, `seconds`
// at most.
inline void holdUntilTold(int seconds)
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ::poll(&in, 1, seconds * 1000);
}

// A Unix user as the kernel sees it: no account is needed.
struct User {
    const char* name;
    uid_t uid;
    gid_t gid;  // primary group
};

// Why this process cannot start children of other Unix users, empty when it
// can: only root may, through setpriv.
inline QString cannotRunOtherUsers()
{
    if (const QString why = unixusers::cannotRunOtherUsers(); !why.isEmpty())
        return why;
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv (util-linux) is needed to run processes of other Unix users");
    return QString();
}

// The launcher of a child run as `user`, a member of `groups` besides its
// own group (none for root, whose child is started as it is).
inline QStringList launcherAs(const User& user, const QList<gid_t>& groups = {})
{
    if (user.uid == 0)
        return {};
    QStringList list;
    for (gid_t g : groups)
        list << QString::number(g);
    return {QStandardPaths::findExecutable(QStringLiteral("setpriv")), QStringLiteral("--reuid=%1").arg(user.uid),
            QStringLiteral("--regid=%1").arg(user.gid),
            list.isEmpty() ? QStringLiteral("--clear-groups") : QStringLiteral("--groups=") + list.join(u','),
            QStringLiteral("--")};
}

// The parent's side: the child runs `test` (the full "Suite.DISABLED_Name")
// with `env`, started through `launcher` (its program and arguments, which
// end where the test program's own begin) when one is given.
class Process {
public:
    Process(const QString& test, const QProcessEnvironment& env, QStringList launcher = {})
    {
        m_process.setProcessEnvironment(env);
        QStringList args = launcher + QStringList{QCoreApplication::applicationFilePath(),
                                                  QStringLiteral("--gtest_also_run_disabled_tests"),
                                                  QStringLiteral("--gtest_filter=") + test};
        const QString program = args.takeFirst();
        m_process.start(program, args);
    }
    ~Process()
    {
        release();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool ready()
    {
        while (!m_out.contains("\nREADY\n") && m_process.waitForReadyRead(60000))
            m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_out.contains("\nREADY\n");
    }
    // The value of a "key=value" line it wrote before "READY".
    QString answer(const QString& key) const { return childtest::answer(m_out, key); }
    void release()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("GO\n");
            m_process.closeWriteChannel();
        }
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    // Everything it wrote, once it ended.
    QString finished()
    {
        release();
        m_process.waitForFinished(60000);
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_out + QString::fromUtf8(m_process.readAllStandardError());
    }

private:
    QProcess m_process;
    QString m_out;
};

}  // namespace childtest
