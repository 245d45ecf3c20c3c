// The main of every test program: a QApplication on the offscreen platform
// (windows are created but never shown on a screen) and a scripted user, so
// that no test waits on a window.
#include "platform/core/LocalTimeZone.h"
#include "tests/support/QuestionWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

class UnexpectedQuestionCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        auto& user = testsupport::defaultUser();
        user.unexpected.clear();
        user.messages.clear();
        user.log.clear();
        testsupport::clearStatementFailures();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        auto& user = testsupport::defaultUser();
        if (!user.unexpected.isEmpty())
            ADD_FAILURE() << "questions no test answered: " << user.unexpected.join(QStringLiteral(" | ")).toStdString();
        // Dropped here, so that a step left over answers no later test's
        // question nor calls into this test's locals.
        const QStringList unused = user.takeUnused() + ScriptedInteraction::takeUnusedOfDestroyed();
        if (!unused.isEmpty())
            ADD_FAILURE() << "scripted answers no request used: " << unused.join(QStringLiteral(" | ")).toStdString();
        const QStringList failed = testsupport::unexpectedStatementFailures();
        if (!failed.isEmpty())
            ADD_FAILURE() << "statements SQL Server would have run failed here (a test that means it says so with "
                             "testsupport::ExpectStatementFailures):\n"
                          << failed.join(QStringLiteral("\n")).toStdString();
    }
};

// Every skipped test with its reason, one line each, for the end of a run
// (scripts/test shows them after CTest's summary).
int reportSkips(const ::testing::UnitTest& unit)
{
    int skipped = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (!test.should_run() || !test.result()->Skipped())
                continue;
            std::string reason;
            for (int k = 0; k < test.result()->total_part_count(); ++k)
                if (test.result()->GetTestPartResult(k).skipped())
                    reason = test.result()->GetTestPartResult(k).message();
            std::replace(reason.begin(), reason.end(), '\n', ' ');
            std::printf("VOSKELT SKIPPED %s.%s: %s\n", suite.name(), test.name(), reason.c_str());
            ++skipped;
        }
    }
    std::fflush(stdout);
    return skipped;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program starts: the environment written while a single thread runs.
    LocalTimeZone::nameAtStart();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    SetInteraction(&testsupport::defaultUser());
    testsupport::watchStatementFailures();
    testsupport::watchQuestionsInUnitsOfWork();
    auto* unit = ::testing::UnitTest::GetInstance();
    unit->listeners().Append(new UnexpectedQuestionCheck);
    const int result = RUN_ALL_TESTS();
    // A run with a skipped test and no failed one tells CTest so by the code
    // it names: the suite shows as skipped, not passed.
    const QByteArray skippedExit = qgetenv("VOSKELT_SKIPPED_EXIT");
    if (reportSkips(*unit) > 0 && result == 0 && !skippedExit.isEmpty())
        return skippedExit.toInt();
    return result;
}
