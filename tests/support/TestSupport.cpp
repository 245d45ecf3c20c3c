/*
 * Holds the state the tests of one process share: the server probe, the name counter, the record
 * of failed statements, the allowed question sites and the scripted user, each a function-local
 * static made on first use. A statement listener writes failures into the record under a mutex;
 * the test main clears it before each test and reads it after. The question watch keeps no record
 * and fails the running test at once. Both watches must be installed before the tests run.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/QuestionWatch.h"

#include "platform/core/Seam.h"
#include "platform/core/UnitOfWork.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>
#include <atomic>
#include <mutex>

namespace testsupport {

QString sourceDir()
{
    // The environment variable wins over the path compiled in, so a built test can be pointed at
    // another tree.
    QString d = qEnvironmentVariable("VOSKELT_SOURCE_DIR");
    return d.isEmpty() ? QStringLiteral(VOSKELT_SOURCE_DIR_DEFAULT) : d;
}

bool runningInCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

std::optional<PgServer> pgServer()
{
    // Probed once per process, on the first call: a server that starts or stops later does not
    // change the answer.
    static const std::optional<PgServer> server = []() -> std::optional<PgServer> {
        PgServer s;
        s.host = qEnvironmentVariable("VOSKELT_PG_HOST");
        // toInt() gives 0 for an unset or non-numeric port, which the check below rejects before
        // any connection is tried.
        s.port = qEnvironmentVariable("VOSKELT_PG_PORT").toInt();
        s.user = qEnvironmentVariable("VOSKELT_PG_USER");
        s.password = qEnvironmentVariable("VOSKELT_PG_PASSWORD");
        s.database = qEnvironmentVariable("VOSKELT_PG_DATABASE");
        if (s.host.isEmpty() || s.port <= 0)
            return std::nullopt;
        QTcpSocket probe;
        // Only a TCP connection is tried, for up to 3 seconds; the user, password and database are
        // not checked here.
        probe.connectToHost(s.host, static_cast<quint16>(s.port));
        if (!probe.waitForConnected(3000))
            return std::nullopt;
        return s;
    }();
    return server;
}

QString uniqueName(const QString& prefix)
{
    // Atomic, so two threads never get the same number. The first call with "Ledger" in process
    // 4211 gives ledger_4211_1.
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2_%3")
        .arg(prefix.toLower())
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

namespace {

struct StatementFailures {
    std::mutex lock;
    // A count rather than a flag, so that the end of an inner ExpectStatementFailures leaves an
    // outer one in force.
    int expected = 0;
    QStringList met;
};

StatementFailures& statementFailures()
{
    static StatementFailures f;
    return f;
}

}  // namespace

ExpectStatementFailures::ExpectStatementFailures()
{
    std::lock_guard g(statementFailures().lock);
    ++statementFailures().expected;
}

ExpectStatementFailures::~ExpectStatementFailures()
{
    std::lock_guard g(statementFailures().lock);
    --statementFailures().expected;
}

QStringList unexpectedStatementFailures()
{
    std::lock_guard g(statementFailures().lock);
    // The copy is made while the lock is held, so the listener can go on appending while the
    // caller reads.
    return statementFailures().met;
}

void clearStatementFailures()
{
    std::lock_guard g(statementFailures().lock);
    statementFailures().met.clear();
}

void watchStatementFailures()
{
    // The static makes a repeated call harmless: a second listener would record each failure
    // twice.
    static const bool once = [] {
        db::AddStatementListener([](const db::StatementLogEntry& e) {
            if (e.error.isEmpty() || (e.errorKind != db::DbError::Syntax && e.errorKind != db::DbError::Incompatible))
                return;
            StatementFailures& f = statementFailures();
            std::lock_guard g(f.lock);
            // An expected failure is dropped, not kept for later. The count is the process's, so
            // it also covers statements of other threads.
            if (f.expected > 0)
                return;
            f.met << QStringLiteral("%1: %2 in: %3 (run as: %4)")
                         .arg(QString::fromLatin1(db::DbErrorKindName(e.errorKind)), e.error,
                              db::StatementWithValues(e.statement, e.params), e.translated.join(QStringLiteral(" ; ")));
        });
        return true;
    }();
    Q_UNUSED(once);
}

QStringList allowedQuestionSites()
{
    static const QStringList sites = [] {
        QStringList l;
        QFile f(sourceDir() + QStringLiteral("/tests/support/questions-in-units.allow"));
        if (!f.open(QIODevice::ReadOnly))
            return l;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
                continue;
            // a site without its reason is not listed
            const qsizetype colon = t.indexOf(QLatin1Char(':'));
            // "site: reason" lists the site; "site:" and ": reason" list nothing.
            if (colon > 0 && !t.mid(colon + 1).trimmed().isEmpty())
                l << t.left(colon).trimmed();
        }
        return l;
    }();
    return sites;
}

void watchQuestionsInUnitsOfWork()
{
    struct Watch final : InteractionWatch {
        void requestReached(const char* site) override
        {
            const bool inUnit = unitofwork::depth() > 0;
            const int transactions = db::OpenTransactionsOnThisThread();
            // A request that names no site cannot be excused by the list.
            if ((!inUnit && transactions == 0) || (site && allowedQuestionSites().contains(QString::fromUtf8(site))))
                return;
            ADD_FAILURE() << (inUnit ? "a question reached the user from inside a unit of work (EnTransaccion), where "
                                       "every other user's write waits on it"
                                     : "a window or message waited on the user while a database transaction was open "
                                       "(every other user's write waits on it)")
                          << (site ? std::string(" at the unlisted site ") + site : std::string());
        }
        void questionAskedAgain(const QString& text) override
        {
            ADD_FAILURE() << "a unit of work asked again a question it had asked and had answered (a run did not "
                             "find the answer: its key changed between runs): "
                          << text.toStdString();
        }
    };
    // Static because it is installed by address and must outlive this call.
    static Watch watch;
    Seam<InteractionWatch>::install(&watch);
}

ScriptedInteraction& defaultUser()
{
    static ScriptedInteraction user;
    return user;
}

}  // namespace testsupport
