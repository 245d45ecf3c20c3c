// Word documents turned into PDF by LibreOffice: 20 one-page .docx files
// converted one after another through the program's runner (a profile of its
// own for each run, the time limit watched) against the same conversions by
// soffice alone from a shell loop on one warmed profile, in one run. The
// counter "ratio" is runner / loop (target ≤ 1.5).
#include "bench/BenchSupport.h"
#include "platform/office/LibreOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDocumentos = 20;

// Runs a shell command line; false when it did not end well.
bool shell(const QString& line)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_DocxToPdf(benchmark::State& st)
{
    if (office::program().isEmpty()) {
        st.SkipWithError("LibreOffice (soffice) is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("carta.rtf"));
    {
        QFile f(rtf);
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1\\ansi Estimado cliente:\\par le enviamos la factura del mes.\\par}");
    }
    // the documents: one .docx written by LibreOffice, copied
    const office::Conversion docx = office::convert(rtf, QStringLiteral("docx:MS Word 2007 XML"), dir.filePath("modelo"));
    if (docx.outcome != office::Outcome::Done) {
        st.SkipWithError("LibreOffice could not write the .docx model");
        return;
    }
    QDir().mkpath(dir.filePath(QStringLiteral("docs")));
    for (int i = 0; i < kDocumentos; ++i)
        QFile::copy(docx.file, dir.filePath(QStringLiteral("docs/carta%1.docx").arg(i)));
    // the loop's own profile, warmed by one conversion
    const QString perfil = QUrl::fromLocalFile(dir.filePath(QStringLiteral("perfil"))).toString();
    const QString soffice = office::program();
    shell(QStringLiteral("'%1' -env:UserInstallation=%2 --headless --convert-to pdf --outdir '%3' '%4' >/dev/null 2>&1")
              .arg(soffice, perfil, dir.filePath("calentar"), docx.file));
    double programa = 0, bucle = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kDocumentos; ++i) {
            const office::Conversion c = office::convert(dir.filePath(QStringLiteral("docs/carta%1.docx").arg(i)),
                                                         QStringLiteral("pdf"), dir.filePath("programa"));
            if (c.outcome != office::Outcome::Done) {
                st.SkipWithError("a conversion failed");
                return;
            }
        }
        const double a = t.nsecsElapsed() / 1e9;
        t.restart();
        if (!shell(QStringLiteral("for f in '%1'/*.docx; do '%2' -env:UserInstallation=%3 --headless --convert-to pdf "
                                  "--outdir '%4' \"$f\" >/dev/null 2>&1 || exit 1; done")
                       .arg(dir.filePath("docs"), soffice, perfil, dir.filePath("bucle")))) {
            st.SkipWithError("the shell loop failed");
            return;
        }
        const double b = t.nsecsElapsed() / 1e9;
        programa += a;
        bucle += b;
        st.SetIterationTime(a);
    }
    st.SetItemsProcessed(st.iterations() * kDocumentos);
    st.counters["runner_s"] = programa / st.iterations();
    st.counters["loop_s"] = bucle / st.iterations();
    st.counters["ratio"] = bucle > 0 ? programa / bucle : 0;
}
BENCHMARK(BM_DocxToPdf)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchsupport::startAsTheProgram();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
