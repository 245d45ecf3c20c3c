#pragma once
// What every test program shares: the scripted user, the test PostgreSQL
// server and unique names for files and schemas.
#include "platform/core/Interaction.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace testsupport {

// The source tree (for files under data/ and test fixtures).
QString sourceDir();

// The PostgreSQL server the test command started, from the environment
// (VOSKELT_PG_HOST, _PORT, _USER, _PASSWORD, _DATABASE), when it answers.
struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};
std::optional<PgServer> pgServer();
bool runningInCi();  // CI=true: a missing server is a failure, not a skip

// A name no other test program running at the same time uses: prefix, the
// process id and a counter, in lower case.
QString uniqueName(const QString& prefix);

// Statements that fail as only a translation fault makes them fail (a
// syntax the backend refuses, a function it lacks, operands or a literal it
// will not take: DbError Syntax and Incompatible) fail the running test, for
// SQL Server would have run them. A test that means to send such a statement
// says so with one of these alive while it runs.
class ExpectStatementFailures {
public:
    ExpectStatementFailures();
    ~ExpectStatementFailures();
    ExpectStatementFailures(const ExpectStatementFailures&) = delete;
    ExpectStatementFailures& operator=(const ExpectStatementFailures&) = delete;
};
// The failures of that kind the running test met so far, each as
// "<error kind>: <message> in: <statement>"; cleared when a test starts.
QStringList unexpectedStatementFailures();
void clearStatementFailures();
// Begins listening to every statement of the process (the test main does).
void watchStatementFailures();

// The scripted user every test starts with: messages are logged, a question
// no test scripted and a step a test scripted but no request used are
// reported as failures of the running test (the steps are dropped then).
ScriptedInteraction& defaultUser();

}  // namespace testsupport

// A text as GoogleTest shows it in a failure.
inline std::string s(const QString& t) { return t.toStdString(); }

// Skips a test that needs a program or package this machine lacks, with the
// reason streamed after it; under CI, whose machine has every package of
// scripts/packages.txt, fails it instead:
//   if (!QFile::exists(proxy))
//       VOSKELT_SKIP_MISSING() << "p11-kit-modules is not installed";
#define VOSKELT_SKIP_MISSING()                                                                        \
    return GTEST_MESSAGE_(::testsupport::runningInCi() ? "Missing under CI, which installs it" : "",       \
                          ::testsupport::runningInCi() ? ::testing::TestPartResult::kFatalFailure           \
                                                       : ::testing::TestPartResult::kSkip)

// Skips (locally) or fails (under CI) a test that needs the PostgreSQL server.
#define VOSKELT_REQUIRE_PG()                                                                \
    do {                                                                                    \
        if (!::testsupport::pgServer()) {                                                   \
            if (::testsupport::runningInCi())                                               \
                FAIL() << "the PostgreSQL test server is not reachable (VOSKELT_PG_*)";     \
            GTEST_SKIP() << "no PostgreSQL test server (VOSKELT_PG_*): run scripts/test";   \
        }                                                                                   \
    } while (0)
