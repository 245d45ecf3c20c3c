#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <atomic>

namespace testsupport {

QString sourceDir()
{
    QString d = qEnvironmentVariable("VOSKELT_SOURCE_DIR");
    return d.isEmpty() ? QStringLiteral(VOSKELT_SOURCE_DIR_DEFAULT) : d;
}

bool runningInCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

std::optional<PgServer> pgServer()
{
    static const std::optional<PgServer> server = []() -> std::optional<PgServer> {
        PgServer s;
        s.host = qEnvironmentVariable("VOSKELT_PG_HOST");
        s.port = qEnvironmentVariable("VOSKELT_PG_PORT").toInt();
        s.user = qEnvironmentVariable("VOSKELT_PG_USER");
        s.password = qEnvironmentVariable("VOSKELT_PG_PASSWORD");
        s.database = qEnvironmentVariable("VOSKELT_PG_DATABASE");
        if (s.host.isEmpty() || s.port <= 0)
            return std::nullopt;
        QTcpSocket probe;
        probe.connectToHost(s.host, static_cast<quint16>(s.port));
        if (!probe.waitForConnected(3000))
            return std::nullopt;
        return s;
    }();
    return server;
}

QString uniqueName(const QString& prefix)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2_%3")
        .arg(prefix.toLower())
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

ScriptedInteraction& defaultUser()
{
    static ScriptedInteraction user;
    return user;
}

}  // namespace testsupport
