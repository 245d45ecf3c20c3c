#include "platform/core/Desktop.h"

#include "platform/core/Seam.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

void Desktop::open(const QUrl& url, const std::function<void()>& NotTaken)
{
    auto notTaken = [NotTaken] {
        if (NotTaken)
            NotTaken();
    };
    if (!url.isValid() || url.isEmpty()) {
        notTaken();
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            notTaken();
        return;
    }
    // The opener ends with a failure at once, or after trying what the
    // desktop has, when no program takes the address; one that found a
    // program either ends well or runs that program and waits for it. The
    // process object is never deleted while it runs: deleting it would stop
    // the user's program.
    auto* p = new QProcess;
    p->setProgram(opener);
    p->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, [p, notTaken](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            notTaken();
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, notTaken](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        p->deleteLater();
        notTaken();
    });
    p->start();
}

Desktop& TheDesktop() { return Seam<Desktop>::get(); }
