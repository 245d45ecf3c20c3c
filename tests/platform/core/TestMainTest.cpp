// The test main's own rules, seen from a run of this program's disabled
// child tests: a scripted answer no question used fails its test and answers
// no later one, a skip shows in the exit code with its reason, and a skip
// for something missing fails under CI.
#include "platform/core/Interaction.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(TestMainChild, DISABLED_LeavesAnAnswerUnused) { testsupport::defaultUser().answer("C", "SI"); }

// Its own answer, not the one the test before left.
TEST(TestMainChild, DISABLED_GetsItsOwnAnswer)
{
    testsupport::defaultUser().answer("C", "NO");
    EXPECT_EQ(s(Interaction().message({"C", "", "¿Seguro?", {}, "SI"})), "NO");
}

TEST(TestMainChild, DISABLED_LeavesAStepOfItsOwnScriptUnused)
{
    ScriptedInteraction own;
    own.file("/tmp/informe.pdf");
}

TEST(TestMainChild, DISABLED_SkipsForAMissingProgram) { VOSKELT_SKIP_MISSING() << "the program frobnicate is missing"; }

TEST(TestMainChild, DISABLED_Passes) {}

struct ChildRun {
    const char* name;
    const char* tests;    // after "TestMainChild.DISABLED_", ":"-separated
    const char* ci;       // CI in the child's environment
    int exitCode;
    QStringList output;   // lines the output holds
};

std::ostream& operator<<(std::ostream& os, const ChildRun& c) { return os << c.name; }

class TestMainRules : public ::testing::TestWithParam<ChildRun> {};

TEST_P(TestMainRules, ShowInTheChildRun)
{
    const ChildRun& c = GetParam();
    QStringList filter;
    for (const QString& t : QString::fromLatin1(c.tests).split(':'))
        filter << "TestMainChild.DISABLED_" + t;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CI", c.ci);
    env.insert("VOSKELT_SKIPPED_EXIT", "77");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filter.join(':')});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), c.exitCode) << s(out);
    for (const QString& line : c.output)
        EXPECT_TRUE(out.contains(line)) << s(line) << "\n" << s(out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestMainRules,
    ::testing::Values(
        ChildRun{"an answer left unused",
                 "LeavesAnAnswerUnused:GetsItsOwnAnswer",
                 "false",
                 1,
                 {"scripted answers no request used: C: SI", "[  FAILED  ] TestMainChild.DISABLED_LeavesAnAnswerUnused",
                  "[       OK ] TestMainChild.DISABLED_GetsItsOwnAnswer"}},
        ChildRun{"a step of the test's own script left unused",
                 "LeavesAStepOfItsOwnScriptUnused",
                 "false",
                 1,
                 {"scripted answers no request used: file: /tmp/informe.pdf"}},
        ChildRun{"a skip among passes",
                 "SkipsForAMissingProgram:Passes",
                 "false",
                 77,
                 {"VOSKELT SKIPPED TestMainChild.DISABLED_SkipsForAMissingProgram: the program frobnicate is missing"}},
        ChildRun{"a skip for something missing under CI", "SkipsForAMissingProgram:Passes", "true", 1,
                 {"Missing under CI", "the program frobnicate is missing"}},
        ChildRun{"passes only", "Passes", "false", 0, {"[  PASSED  ] 1 test"}}));

}  // namespace
