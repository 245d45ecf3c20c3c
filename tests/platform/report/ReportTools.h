#pragma once
// What the report tests check their files with: poppler's pdftotext for the
// texts, pdftoppm for a page as an image compared with a committed reference
// (rewritten with VOSKELT_UPDATE_GOLDEN=1), and a scratch folder.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace reporttools {

inline bool available(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF file, pages separated by form feeds; -layout keeps the
// columns of a line together.
inline QString pdfText(const QString& path, bool layout = false)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

inline int pdfPages(const QString& path) { return pdfText(path).count(QLatin1Char('\f')); }

// One page rendered at `dpi` (grey, no antialiasing differences of colour).
inline QImage pdfPage(const QString& path, int page, int dpi = 50)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/p");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"),
                                     QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                     path, base});
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Empty when the image matches the reference `folder/name.png` of the
// source tree: same size and at most `tolerance` of the pixels apart by more
// than a quarter of the grey scale.
inline std::string compareWithReference(const QImage& actual, const QString& folder, const QString& name,
                                        double tolerance = 0.005)
{
    const QString dir = testsupport::sourceDir() + QLatin1Char('/') + folder;
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariable("VOSKELT_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(dir);
        actual.save(file);
    }
    const QImage ref = QImage(file).convertToFormat(QImage::Format_Grayscale8);
    if (ref.isNull())
        return "no reference image " + file.toStdString();
    if (ref.size() != actual.size())
        return "size differs from " + file.toStdString();
    long apart = 0;
    for (int y = 0; y < ref.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* b = ref.constScanLine(y);
        for (int x = 0; x < ref.width(); ++x)
            if (std::abs(int(a[x]) - int(b[x])) > 64)
                ++apart;
    }
    const double share = double(apart) / (double(ref.width()) * ref.height());
    if (share > tolerance)
        return std::to_string(apart) + " pixels differ from " + file.toStdString();
    return std::string();
}

inline QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace reporttools

// Skips (locally) or fails (under CI) a test whose outside program is missing.
#define VOSKELT_REQUIRE_PROGRAM(program)                                                                \
    do {                                                                                                \
        if (!::reporttools::available(program)) {                                                       \
            VOSKELT_SKIP_MISSING() << "the program " << program << " is missing: run scripts/deps to install it"; \
        }                                                                                               \
    } while (0)
