// The main of every test program: a QApplication on the offscreen platform
// (windows are created but never shown on a screen) and a scripted user, so
// that no test waits on a window.
#include "tests/support/QuestionWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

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
        const QStringList failed = testsupport::unexpectedStatementFailures();
        if (!failed.isEmpty())
            ADD_FAILURE() << "statements SQL Server would have run failed here (a test that means it says so with "
                             "testsupport::ExpectStatementFailures):\n"
                          << failed.join(QStringLiteral("\n")).toStdString();
    }
};

}  // namespace

int main(int argc, char** argv)
{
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
    // A run of several tests that all skipped (no PostgreSQL server) tells
    // CTest so by the code it names, as a single test's "[  SKIPPED ]" does.
    const QByteArray allSkipped = qgetenv("VOSKELT_ALL_SKIPPED_EXIT");
    if (result == 0 && !allSkipped.isEmpty() && unit->successful_test_count() == 0 && unit->skipped_test_count() > 0)
        return allSkipped.toInt();
    return result;
}
