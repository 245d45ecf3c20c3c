/*
 * Runs LibreOffice as a child process and turns the way it ended into an outcome. Converting and
 * printing only build arguments and hand them to the one run function, which finds the program,
 * starts it with a temporary profile and waits in a local event loop until it ends or the time
 * limit passes. Converting also checks that the expected file is really there. The failure text is
 * built separately, from the outcome, the output and the same time limit.
 */
#include "platform/office/LibreOffice.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace office {

QString program() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

// A variable that is unset, not a number, zero or negative gives the ten minutes (600000 ms).
int defaultTimeoutMs()
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("VOSKELT_OFFICE_TIMEOUT_MS", &ok);
    return ok && v > 0 ? v : 10 * 60 * 1000;
}

namespace {

// Kills a run's whole process group (the launcher script and the office
// process it started); the group's id is the launcher's, taken at its start.
void killGroup(qint64 group)
{
    // kill() with 0 signals the caller's own group and with -1 every process it may signal, so a
    // group of 0 or 1 is refused.
    if (group > 1)
        ::kill(-pid_t(group), SIGKILL);
}

}  // namespace

RunResult run(const QStringList& arguments, int timeoutMs)
{
    RunResult r;
    const QString soffice = program();
    if (soffice.isEmpty()) {
        r.outcome = Outcome::NotInstalled;
        return r;
    }
    if (timeoutMs < 0)
        timeoutMs = defaultTimeoutMs();
    // Declared before the process, so it is destroyed after it: the folder outlives the process
    // object that uses it.
    QTemporaryDir profile;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProgram(soffice);
    p.setArguments(QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                               QStringLiteral("--headless"), QStringLiteral("--norestore"),
                               QStringLiteral("--nolockcheck")} +
                   arguments);
    // Runs in the child before soffice starts. The child becomes leader of a new group whose id is
    // its own process id, which is why processId() serves as the group below.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // An error that leaves the process running does not end the wait; the loop goes on until it
    // finishes or the limit passes.
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&loop, &p](QProcess::ProcessError) {
        if (p.state() == QProcess::NotRunning)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    p.start();
    if (!p.waitForStarted(-1)) {
        r.outcome = Outcome::NotStarted;
        r.output = p.errorString();
        return r;
    }
    // Taken while the process is known to have started: once it ends, processId() gives 0.
    const qint64 group = p.processId();
    limit.start(timeoutMs);
    // If the process has already ended, nothing but the timer would be left to quit the loop. User
    // input is held back during the wait, while other events are still handled.
    if (p.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The state decides, not the signal that ended the loop: a process still running here has used
    // up its time.
    if (p.state() != QProcess::NotRunning) {
        killGroup(group);
        p.kill();
        // A bounded wait, so that a child slow to disappear cannot hold the caller for more than
        // five more seconds.
        p.waitForFinished(5000);
        r.outcome = Outcome::TimedOut;
        r.output = QString::fromLocal8Bit(p.readAll()).trimmed();
        return r;
    }
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll()).trimmed();
    // A crash counts as failed whatever its exit code.
    r.outcome = p.exitStatus() == QProcess::NormalExit && r.exitCode == 0 ? Outcome::Done : Outcome::Failed;
    return r;
}

Conversion convert(const QString& source, const QString& filter, const QString& folder, int timeoutMs)
{
    Conversion c;
    QDir().mkpath(folder);
    // "docx:MS Word 2007 XML" gives "docx"; a filter without a colon is its own extension.
    const QString extension = filter.section(QLatin1Char(':'), 0, 0);
    const QString target =
        QDir(folder).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + extension);
    // A file left by an earlier run would pass the existence test below and be reported as the
    // result of this one.
    QFile::remove(target);
    // The document by its absolute path, so that no name reads as an option.
    const RunResult r = run({QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                             QFileInfo(folder).absoluteFilePath(), QFileInfo(source).absoluteFilePath()},
                            timeoutMs);
    c.outcome = r.outcome;
    c.output = r.output;
    if (r.outcome == Outcome::Done && !QFileInfo::exists(target))
        c.outcome = Outcome::Failed;  // LibreOffice says so on its output, but ends well
    if (c.outcome == Outcome::Done)
        c.file = target;
    return c;
}

RunResult print(const QString& document, const QString& printer, int timeoutMs)
{
    QStringList a;
    if (printer.isEmpty())
        a << QStringLiteral("-p");
    else
        a << QStringLiteral("--pt") << printer;
    a << QFileInfo(document).absoluteFilePath();
    return run(a, timeoutMs);
}

QString describeFailure(Outcome outcome, const QString& action, const QString& output, int timeoutMs)
{
    // The same rule as in run(), so the sentence names the limit that was applied when both get
    // the same value.
    if (timeoutMs < 0)
        timeoutMs = defaultTimeoutMs();
    const QString detail = output.trimmed().isEmpty() ? QString() : QStringLiteral(" (") + output.trimmed() + QLatin1Char(')');
    switch (outcome) {
    case Outcome::Done:
        return QString();
    case Outcome::NotInstalled:
        return QStringLiteral("LibreOffice no está instalado en este equipo");
    case Outcome::NotStarted:
        return QStringLiteral("No se puede arrancar LibreOffice para ") + action + detail;
    case Outcome::TimedOut: {
        // Rounded up: 1500 ms reads as 2 seconds, and 1 ms as 1 rather than 0.
        const int segundos = (timeoutMs + 999) / 1000;
        return QStringLiteral("LibreOffice no ha terminado de ") + action + QStringLiteral(" en ") +
               QString::number(segundos) + (segundos == 1 ? QStringLiteral(" segundo") : QStringLiteral(" segundos")) +
               QStringLiteral(" y se ha detenido");
    }
    case Outcome::Failed:
        break;
    }
    return QStringLiteral("LibreOffice no ha podido ") + action + detail;
}

}  // namespace office
