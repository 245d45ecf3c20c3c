// The print engine's PDF writer on a long run: 1,000 A4 pages of 60 text
// lines each, drawn and saved to a file. Reports the time per document and
// the file size (counter "bytes").
#include "genew/printing/pdf/TPdfVectorialWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPages = 1000;
constexpr int kLinesPerPage = 60;

void drawDocument(TPdfVectorialWriter& w)
{
    w.Clear();
    for (int page = 1; page <= kPages; ++page) {
        w.BeginPage(210, 297);
        w.SetFont(QStringLiteral("Arial"), 9, 0, {});
        for (int line = 0; line < kLinesPerPage; ++line) {
            const int n = (page - 1) * kLinesPerPage + line;
            w.DrawText(15, 20 + line * 4.2,
                       QStringLiteral("Operario %1  Bono %2  12/06/2024  Tiempo %3 h  Actividad %4  Importe %5 €  Peña")
                           .arg(n % 250, 4, 10, QLatin1Char('0'))
                           .arg(n, 6, 10, QLatin1Char('0'))
                           .arg((n % 80) / 10.0, 0, 'f', 2)
                           .arg(90 + n % 40)
                           .arg(n * 0.37, 0, 'f', 2));
        }
    }
}

void BM_Document1000PagesOf60Lines(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largo.pdf"));
    TPdfVectorialWriter w;
    for (auto _ : state) {
        drawDocument(w);
        w.SaveToFile(path);
    }
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["pages"] = kPages;
    state.SetItemsProcessed(state.iterations() * kPages * kLinesPerPage);
}
BENCHMARK(BM_Document1000PagesOf60Lines)->Unit(benchmark::kMillisecond)->Iterations(5);

// The two halves on their own: laying out the pages, and writing them.
void BM_DrawOnly(benchmark::State& state)
{
    TPdfVectorialWriter w;
    for (auto _ : state)
        drawDocument(w);
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveOnly(benchmark::State& state)
{
    TPdfVectorialWriter w;
    drawDocument(w);
    QByteArray bytes;
    for (auto _ : state) {
        bytes = w.SaveToBytes();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
