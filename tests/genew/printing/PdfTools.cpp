/*
 * Runs qpdf and pdftotext as child processes on a saved PDF and turns their output into values a
 * test can compare: a message that is empty on success, or the words with their boxes in reading
 * order of the output. It also reads or rewrites the golden files. Tests ask for the programs
 * first through VOSKELT_REQUIRE_TOOL, because a missing pdftotext would otherwise look like a PDF
 * without words.
 */
#include "tests/genew/printing/PdfTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace pdftools {

bool available(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QString qpdfCheck(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    // Also false when the program could not be started, so a missing qpdf ends here too.
    if (!p.waitForFinished(60000))
        return QStringLiteral("qpdf did not finish");
    // Both streams are joined so that a failure message carries the errors as well. A failure
    // without output returns the exit code instead, since an empty string would mean success.
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    // Exit 0 is a clean file; 3 means warnings, which count as faults here.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !out.contains(QLatin1String("No syntax or stream encoding errors found")))
        return out.isEmpty() ? QStringLiteral("qpdf exit code %1").arg(p.exitCode()) : out;
    return QString();
}

QList<Word> words(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // The outcome is not reported: without output the parser stops at once and the list is empty,
    // so callers check its size before indexing.
    p.waitForFinished(60000);
    QList<Word> result;
    QXmlStreamReader xml(p.readAllStandardOutput());
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            Word w;
            w.page = page;
            // Taken before readElementText, which moves the reader on to the closing tag where
            // these attributes are gone.
            const auto a = xml.attributes();
            w.xMin = a.value(QLatin1String("xMin")).toDouble();
            w.yMin = a.value(QLatin1String("yMin")).toDouble();
            w.xMax = a.value(QLatin1String("xMax")).toDouble();
            w.yMax = a.value(QLatin1String("yMax")).toDouble();
            w.text = xml.readElementText();
            result.append(w);
        }
    }
    return result;
}

QByteArray golden(const QString& name, const QByteArray& actual)
{
    const QString dir = testsupport::sourceDir() + QStringLiteral("/tests/genew/printing/golden");
    QFile f(dir + QLatin1Char('/') + name);
    // In this mode the caller gets its own bytes back, so its comparison passes; only the value 1
    // turns it on.
    if (qEnvironmentVariable("VOSKELT_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(dir);
        if (f.open(QIODevice::WriteOnly))
            f.write(actual);
        return actual;
    }
    // A golden file that cannot be opened gives an empty array, which differs from any real
    // output.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

}  // namespace pdftools
