// The hand-off of an address to the desktop's opener (xdg-open, here a
// script of the test's own on the PATH): the opener's answer says whether a
// program took the address, and an opener still busy with the program it
// started is an address opened.
#include "platform/core/Desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(Desktop, TheOpenersAnswerSaysWhetherAProgramTookTheAddress)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile opener(bin.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\n"
                 "echo \"$1\" >> \"$(dirname \"$0\")/requests\"\n"
                 "case \"$1\" in\n"
                 "  *nobody*) sleep 1; exit 3 ;;\n"
                 "  *slow*) sleep 2 ;;\n"
                 "esac\n"
                 "exit 0\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

    struct Case {
        const char* name;
        QUrl url;
        bool taken;
    };
    const Case cases[] = {
        {"a program took it", QUrl("https://127.0.0.1/support"), true},
        {"no program for it, told late", QUrl("mailto:nobody@127.0.0.1"), false},
        {"a file, by its path", QUrl::fromLocalFile(bin.filePath("report.txt")), true},
        {"the program runs in the opener", QUrl::fromLocalFile(bin.filePath("slow.txt")), true},
        {"no address", QUrl(), false},
    };
    Desktop desktop;
    QStringList notTaken;
    for (const Case& c : cases)
        desktop.open(c.url, [&notTaken, &c] { notTaken << c.name; });
    qputenv("PATH", path);
    // Every opener has answered, or is running its program, within seconds.
    const QDeadlineTimer limit(10000);
    while (!limit.hasExpired() && notTaken.size() < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (QDeadlineTimer margin(2500); !margin.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QStringList expected;
    for (const Case& c : cases)
        if (!c.taken)
            expected << c.name;
    notTaken.sort();
    expected.sort();
    EXPECT_EQ(notTaken, expected);

    QFile requests(bin.filePath("requests"));
    ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
    QStringList seen = QString::fromUtf8(requests.readAll()).split('\n', Qt::SkipEmptyParts);
    seen.sort();
    QStringList wanted{"https://127.0.0.1/support", "mailto:nobody@127.0.0.1", bin.filePath("report.txt"),
                          bin.filePath("slow.txt")};
    wanted.sort();
    EXPECT_EQ(seen, wanted);
}

}  // namespace
