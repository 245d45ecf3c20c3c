// LibreOffice run headless: a profile of its own per run, removed after; a
// run past its limit killed whole; the texts the user reads of a failure.
// A stand-in soffice on the path plays LibreOffice.
#include "platform/office/LibreOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// Plays LibreOffice with shell scripts and checks what office::convert makes of them. The fixture
// puts its own bin folder first on PATH; a test writes an soffice there, calls convert, then
// judges the outcome, the text kept from the run and the files left behind. Each script logs its
// arguments to a file before its body runs, and arguments() reads them back afterwards. PATH
// belongs to the whole process, so TearDown puts back the value SetUp saved.
class LibreOfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = qgetenv("PATH");
        QDir().mkpath(bin());
        // The system folders stay behind bin because the scripts need cp, basename and sleep,
        // while bin in front hides any installed soffice.
        qputenv("PATH", bin().toUtf8() + ":/usr/bin:/bin");
    }
    void TearDown() override { qputenv("PATH", m_path); }

    QString bin() const { return m_dir.filePath("bin"); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // A soffice of the test: `body` runs after its arguments are logged.
    void soffice(const QByteArray& body)
    {
        QFile f(bin() + "/soffice");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One argument per line, and the redirection empties the file first, so args holds the
        // latest run alone.
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + file("args").toUtf8() + "'\n" + body);
        f.close();
        // Done after close: Linux refuses to run a program that is still open for writing.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList arguments() const
    {
        QFile f(file("args"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    static QString profileOf(const QStringList& args)
    {
        for (const QString& a : args)
            if (a.startsWith("-env:UserInstallation=file://"))
                return a.mid(QStringLiteral("-env:UserInstallation=file://").size());
        return QString();
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

// The script's first loop leaves the source path in last, the second takes the profile folder out
// of its option. With carta.docx the copy goes to out/carta.pdf; the test never makes out, so cp
// succeeds only if convert did.
TEST_F(LibreOfficeTest, EachRunHasAProfileOfItsOwnThatIsRemovedAfter)
{
    // converts by copying, and notes whether its profile folder is there
    soffice("for a; do last=\"$a\"; done\n"
            "for a; do case \"$a\" in -env:UserInstallation=file://*) p=\"${a#-env:UserInstallation=file://}\";; "
            "esac; done\n"
            "[ -d \"$p\" ] && echo profile-there\n"
            "cp \"$last\" \"" + file("out").toUtf8() + "/$(basename \"${last%.*}\").pdf\"\n");
    QFile(file("carta.docx")).open(QIODevice::WriteOnly);
    QStringList profiles;
    for (int run = 0; run < 2; ++run) {
        const office::Conversion c = office::convert(file("carta.docx"), "pdf", file("out"));
        ASSERT_EQ(c.outcome, office::Outcome::Done) << c.output.toStdString();
        EXPECT_EQ(c.file, file("out/carta.pdf"));
        // Printed while the script ran; together with the check after convert returns, it shows
        // that the profile existed during the run and no longer.
        EXPECT_EQ(c.output, "profile-there");
        const QStringList args = arguments();
        ASSERT_GE(args.size(), 4);
        EXPECT_EQ(args.mid(1, 3), (QStringList{"--headless", "--norestore", "--nolockcheck"}));
        EXPECT_EQ(args.mid(4), (QStringList{"--convert-to", "pdf", "--outdir", file("out"), file("carta.docx")}));
        profiles << profileOf(args);
        EXPECT_FALSE(QFileInfo::exists(profiles.last())) << "removed after the run";
    }
    EXPECT_NE(profiles[0], profiles[1]);
}

TEST_F(LibreOfficeTest, ARunPastItsLimitIsKilledWithWhatItStarted)
{
    // the launcher starts the office process and waits, as LibreOffice's does
    soffice("sleep 300 &\necho $! > '" + file("child").toUtf8() + "'\nwait\n");
    const office::Conversion c = office::convert(file("carta.docx"), "pdf", file("out"), 300);
    EXPECT_EQ(c.outcome, office::Outcome::TimedOut);
    EXPECT_TRUE(c.file.isEmpty());
    QFile f(file("child"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(f.readAll().trimmed().toInt());
    // A failed read gives 0, and kill with 0 would probe the test's own process group.
    ASSERT_GT(child, 1);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        // Signal 0 only asks whether the process exists. A killed one keeps its number until it is
        // reaped, hence up to 100 tries 20 ms apart.
        gone = ::kill(child, 0) != 0;
        if (!gone)
            QThread::msleep(20);
    }
    EXPECT_TRUE(gone) << "the office process outlived its launcher";
    // The limit of 300 is told as 1 second, not 0, and in the singular.
    EXPECT_EQ(office::describeFailure(c.outcome, "convertir carta.docx a pdf", c.output, 300).toStdString(),
              "LibreOffice no ha terminado de convertir carta.docx a pdf en 1 segundo y se ha detenido");
}

TEST_F(LibreOfficeTest, FailuresAreToldInTheUsersWords)
{
    struct Case {
        const char* name;
        QByteArray body;  // empty: no soffice on the path
        office::Outcome outcome;
        const char* text;
    };
    // The first script exits with 0 and still counts as Failed, since no PDF appeared. What a
    // script prints ends up in parentheses; the silent one gets none.
    const Case cases[] = {
        {"ends well but writes nothing", "echo 'Error: source file could not be loaded'\n", office::Outcome::Failed,
         "LibreOffice no ha podido convertir carta.docx a pdf (Error: source file could not be loaded)"},
        {"ends with an error", "exit 81\n", office::Outcome::Failed, "LibreOffice no ha podido convertir carta.docx a pdf"},
        {"not installed", "", office::Outcome::NotInstalled, "LibreOffice no está instalado en este equipo"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one bin folder, so the previous script must go before the case without
        // any.
        QFile::remove(bin() + "/soffice");
        if (!k.body.isEmpty())
            soffice(k.body);
        else
            qputenv("PATH", bin().toUtf8());
        const office::Conversion c = office::convert(file("carta.docx"), "pdf", file("out"));
        EXPECT_EQ(c.outcome, k.outcome);
        EXPECT_EQ(office::describeFailure(c.outcome, "convertir carta.docx a pdf", c.output).toStdString(), k.text);
        EXPECT_FALSE(QFileInfo::exists(file("out/carta.pdf")));
    }
}

}  // namespace
