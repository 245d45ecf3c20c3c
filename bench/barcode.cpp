// The barcode drawer as the print engine uses it: the layout alone, and the
// drawing of one element on a 600 dpi page area, straight and turned.
#include "bench/BenchSupport.h"
#include "genew/printing/barcode/TPrintBarcode.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

barcode::TBarcodeLayoutInput Input(TBarCodeType type, const QString& text)
{
    barcode::TBarcodeLayoutInput in;
    in.type = type;
    in.text = text;
    in.availableWidth = 945;  // 40 mm at 600 dpi
    in.availableHeight = 590;
    in.ppiX = 600;
    in.ppiY = 600;
    in.autoSizing = false;
    return in;
}

void BM_LayoutEan13(benchmark::State& state)
{
    const auto in = Input(TBarCodeType::EAN13, QStringLiteral("400638133393"));
    for (auto _ : state)
        benchmark::DoNotOptimize(barcode::LayoutBarcode(in).items.size());
}
BENCHMARK(BM_LayoutEan13);

// The longest text the drawer keeps, mixing sets A, B and C.
void BM_LayoutCode128Of280Characters(benchmark::State& state)
{
    QString text;
    while (text.size() < 280)
        text += QStringLiteral("Bono 123456 a\tB ");
    text.truncate(280);
    const auto in = Input(TBarCodeType::Code128, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(barcode::LayoutBarcode(in).items.size());
}
BENCHMARK(BM_LayoutCode128Of280Characters);

void DrawElement(benchmark::State& state, TBarCodeType type, const QString& text, const char* rotation)
{
    QImage page(2400, 1600, QImage::Format_RGB32);
    TPrintBarcode bc;
    bc.SetAutoSizing(false);
    bc.SetText(text);
    bc.SetBarCodeType(type);
    bc.setGeometry(100, 100, 1400, 590);
    for (auto _ : state) {
        page.fill(Qt::white);
        QPainter p(&page);
        bc.DrawBarCodeRotated(p, 600, rotation);
    }
}

void BM_DrawEan13At600Dpi(benchmark::State& state)
{
    DrawElement(state, TBarCodeType::EAN13, QStringLiteral("400638133393"), "");
}
BENCHMARK(BM_DrawEan13At600Dpi)->Unit(benchmark::kMicrosecond);

void BM_DrawCode39At600DpiTurned(benchmark::State& state)
{
    DrawElement(state, TBarCodeType::Code39, QStringLiteral("VOSKELT-2024/0001"), "Girar+90");
}
BENCHMARK(BM_DrawCode39At600DpiTurned)->Unit(benchmark::kMicrosecond);

// The page fill alone, to read the figures above against.
void BM_PageFillOnly(benchmark::State& state)
{
    QImage page(2400, 1600, QImage::Format_RGB32);
    for (auto _ : state) {
        page.fill(Qt::white);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_PageFillOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchsupport::startAsTheProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
