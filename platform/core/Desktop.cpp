#include "platform/core/Desktop.h"

#include "platform/core/Seam.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

// How long the opener is given to say that it found no program. One that
// found none answers at once; one that found a program either returns (a
// desktop's own opener starts the program and ends) or runs the program
// itself and waits for it, so that still running after this is a program
// open.
constexpr int kOpenerAnswerMs = 2000;

// The openers still waiting on the program they started, kept until they end:
// a process object that went away would stop the user's program with it.
QList<QPointer<QProcess>>& runningOpeners()
{
    static QList<QPointer<QProcess>> list;
    return list;
}

}  // namespace

bool Desktop::open(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* p = new QProcess;
    p->setProgram(opener);
    p->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    QEventLoop wait;
    QObject::connect(p, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(p, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(kOpenerAnswerMs, &wait, &QEventLoop::quit);
    p->start();
    if (p->state() != QProcess::NotRunning)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (p->state() == QProcess::NotRunning) {
        const bool ok = p->error() == QProcess::UnknownError && p->exitStatus() == QProcess::NormalExit &&
                        p->exitCode() == 0;
        delete p;
        return ok;
    }
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    runningOpeners().removeAll(nullptr);
    runningOpeners().append(p);
    return true;
}

Desktop& TheDesktop() { return Seam<Desktop>::get(); }
