// The hand-off of an address to the desktop's opener (xdg-open, here a
// script of the test's own on the PATH): the opener's answer says whether a
// program took the address, and an opener still busy with the program it
// started is an address opened.
#include "platform/core/Desktop.h"

#include <QDir>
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
                 "echo \"$1\" >> \"$(dirname \"$0\")/pedidos\"\n"
                 "case \"$1\" in\n"
                 "  *ninguno*) echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3 ;;\n"
                 "  *lento*) sleep 3 ;;\n"
                 "esac\n"
                 "exit 0\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

    struct Case {
        const char* name;
        QUrl url;
        bool opened;
    };
    const Case cases[] = {
        {"a program took it", QUrl("https://127.0.0.1/soporte"), true},
        {"no program for it", QUrl("mailto:ninguno@127.0.0.1"), false},
        {"a file, by its path", QUrl::fromLocalFile(bin.filePath("informe.txt")), true},
        {"the program runs in the opener", QUrl::fromLocalFile(bin.filePath("lento.txt")), true},
        {"no address", QUrl(), false},
    };
    Desktop desktop;
    for (const Case& c : cases)
        EXPECT_EQ(desktop.open(c.url), c.opened) << c.name;
    qputenv("PATH", path);

    QFile pedidos(bin.filePath("pedidos"));
    ASSERT_TRUE(pedidos.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(pedidos.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"https://127.0.0.1/soporte", "mailto:ninguno@127.0.0.1", bin.filePath("informe.txt"),
                           bin.filePath("lento.txt")}));
}

}  // namespace
