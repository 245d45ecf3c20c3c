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
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedQuestionCheck);
    return RUN_ALL_TESTS();
}
