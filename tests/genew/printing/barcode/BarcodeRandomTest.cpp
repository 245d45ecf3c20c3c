// Random texts, types, sizes and resolutions: the drawer never crashes, never
// hangs and never lays out rectangles of negative size or beyond its limit.
#include "genew/printing/barcode/TPrintBarcode.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace barcode;

namespace {

constexpr int kIterations = 1500;

// One generator feeds all draws, so their order decides the inputs: an extra draw anywhere shifts
// everything drawn after it, even with the same seed.
class Random {
public:
    explicit Random(unsigned seed) : gen(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    bool Coin() { return Int(0, 1) == 1; }
    template <typename T, size_t N>
    T Pick(const T (&items)[N])
    {
        return items[Int(0, int(N) - 1)];
    }

    // Half of the calls return a listed extreme, the rest an ordinary value with a few negatives
    // mixed in. Ppi and Real divide their draws the same way.
    int Size()
    {
        const int sizes[] = {-100000, -1, 0, 1, 7, 50, 113, 500, 2000, 100000, kMaxPixels, INT_MAX, INT_MIN};
        return Coin() ? Pick(sizes) : Int(-50, 3000);
    }
    int Ppi()
    {
        const int ppis[] = {INT_MIN, -5, 0, 1, 4, 5, 72, 96, 300, 600, 1200, 100000, INT_MAX};
        return Coin() ? Pick(ppis) : Int(1, 2400);
    }
    double Real()
    {
        const double reals[] = {std::nan(""), INFINITY, -INFINITY, 0, -1, 1e300, -1e300, 1e-300, 0.2, 1, 2};
        return Coin() ? Pick(reals) : std::uniform_real_distribution<double>(-3, 30)(gen);
    }
    QString Text()
    {
        const int length = Coin() ? Int(0, 20) : Int(0, 320);
        QString s;
        // The kind is drawn once per text, and each character follows it on a won coin toss or
        // draws its own otherwise. A character thus has the main kind with chance 1/2 + 1/2 x 1/4
        // = 5/8, which gives mostly uniform texts with strays.
        const int kind = Int(0, 3);
        for (int i = 0; i < length; ++i) {
            switch (Coin() ? kind : Int(0, 3)) {
            case 0:
                s += QChar('0' + Int(0, 9));
                break;
            case 1:
                s += QChar(Int(32, 126));
                break;
            case 2:
                s += QChar(Int(0, 255));
                break;
            default:
                s += QChar(char16_t(Int(0, 0xFFFF)));  // lone surrogates included
                break;
            }
        }
        return s;
    }

private:
    std::mt19937 gen;
};

void CheckLayout(const TBarcodeLayout& l)
{
    // A refused layout must carry no rectangles at all, so a caller that draws the items blindly
    // draws nothing.
    if (l.empty || l.tooSmall) {
        EXPECT_TRUE(l.items.isEmpty());
        return;
    }
    for (const TBarcodeItem& item : l.items) {
        EXPECT_GE(item.rect.width(), 0);
        EXPECT_GE(item.rect.height(), 0);
        // The value is widened before std::abs because the absolute value of INT_MIN does not fit
        // in an int.
        EXPECT_LE(std::abs(qint64(item.rect.left())), 2LL * kMaxPixels);
        EXPECT_LE(std::abs(qint64(item.rect.top())), 2LL * kMaxPixels);
        EXPECT_LE(qint64(item.rect.width()), qint64(kMaxPixels));
        EXPECT_LE(qint64(item.rect.height()), qint64(kMaxPixels));
        EXPECT_LE(item.fontHeight, kMaxPixels);
    }
}

TEST(BarcodeRandom, AnyInputIsHandled)
{
    const unsigned seed = 20240611;
    Random r(seed);
    const char* rotations[] = {"", "Girar+90", "Girar-90", "Girar180", "girar+90"};
    QImage page(160, 120, QImage::Format_RGB32);
    for (int i = 0; i < kIterations; ++i) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " iteration " << i);
        TBarcodeLayoutInput in;
        // The range ends at EAN128, so an enumerator with a higher value would not be drawn.
        in.type = TBarCodeType(r.Int(0, int(TBarCodeType::EAN128)));
        in.text = r.Text();
        in.availableWidth = r.Size();
        in.availableHeight = r.Size();
        in.ppiX = r.Ppi();
        in.ppiY = r.Ppi();
        in.magnification = r.Real();
        in.clearZone = r.Coin();
        in.autoSizing = r.Coin();
        in.densidadX = r.Real();
        in.densidadY = r.Real();
        CheckLayout(LayoutBarcode(in));

        // The same through the control, on an image, straight and turned.
        TPrintBarcode bc;
        bc.SetBarCodeType(in.type);
        bc.SetText(in.text);
        // The magnification follows the type because changing the type resets it.
        bc.SetMagnification(r.Real());
        bc.SetAutoSizing(in.autoSizing);
        bc.SetAutoPosition(r.Coin());
        bc.SetClearZone(in.clearZone);
        bc.DensidadX = in.densidadX;
        bc.DensidadY = in.densidadY;
        // Size() can return INT_MIN or INT_MAX. The clamp turns -1 into 0 and 100000 into 20000
        // before the widget sees them.
        bc.setGeometry(r.Int(-200, 200), r.Int(-200, 200), std::clamp(r.Size(), 0, 20000),
                       std::clamp(r.Size(), 0, 20000));
        CheckLayout(bc.Layout(in.ppiX, in.ppiY));
        page.fill(Qt::white);
        QPainter p(&page);
        bc.DrawBarCode(p, in.ppiX);
        bc.DrawBarCodeRotated(p, in.ppiY, r.Pick(rotations));
        p.end();
        // This runs in 30 of the 1500 iterations. The size is cut first because grab() allocates a
        // pixmap as large as the widget, up to 20000 x 20000 here.
        if (i % 50 == 0) {  // its own canvas
            bc.resize(std::min(bc.width(), 400), std::min(bc.height(), 200));
            bc.grab();
        }
        // EXPECT failures do not end the loop by themselves. Stopping here keeps the first failing
        // iteration as the only one reported.
        if (HasFatalFailure() || HasFailure())
            break;
    }
}

}  // namespace
