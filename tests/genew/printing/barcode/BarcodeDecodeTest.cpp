// Symbols drawn at 300 dpi, in the four rotations of the print forms, read
// back by an independent reader (zxing-cpp).
#define ZX_USE_UTF8 1
#include "genew/printing/barcode/TPrintBarcode.h"

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <ostream>

namespace {

constexpr int kDpi = 300;
// About 11.81 pixels per millimetre; it sizes the box and also serves as the drawer's density.
constexpr double kPixelsPerMm = kDpi / 25.4;

struct DecodedBarcode {
    bool valid = false;
    std::string text;
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
    std::string symbology;
    int orientation = 0;
};

// Looks only for the formats given, so a symbol of another kind counts as nothing read. The
// ImageView points into the pixels of gray without copying them, so gray must live through the
// call. The row stride is passed because QImage pads rows to four bytes: a page 829 pixels wide
// has rows of 832.
DecodedBarcode Read(const QImage& image, ZXing::BarcodeFormats formats)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    // Needed for the quarter turns, where the bars lie across the reader's normal scan direction.
    hints.setTryRotate(true);
    const ZXing::Result r = ZXing::ReadBarcode(
        ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                         int(gray.bytesPerLine())),
        hints);
    DecodedBarcode d;
    d.valid = r.isValid();
    d.text = r.text();
    d.format = r.format();
    d.symbology = r.symbologyIdentifier();
    d.orientation = r.orientation();
    return d;
}

// One symbol to draw and what the reader must return. The expected text is kept apart from the
// input because encoding may add digits: 98765 becomes 098765, and 9638507 gains the check digit
// 4. The size is that of the unturned symbol.
struct DecodeCase {
    const char* name;
    TBarCodeType type;
    QString text;
    double magnification;
    bool autoSizing;  // as the print engine sets it (on only for its "UPCA" type)
    int widthMm, heightMm;
    ZXing::BarcodeFormat format;
    std::string expected;
    std::string symbology;  // empty: not checked
    friend std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }
};

struct Rotation {
    const char* item;
    // Opposite in sign to the item's name: Girar+90 turns anticlockwise, hence -90. The test
    // compares it with the reader's orientation modulo 360, so -90 and 270 agree.
    int turn;  // clockwise degrees
};

const Rotation kRotations[] = {{"", 0}, {"Girar+90", -90}, {"Girar-90", 90}, {"Girar180", 180}};

class BarcodeDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BarcodeDecode, ReadsBackInEveryRotation)
{
    const DecodeCase& c = GetParam();
    for (const Rotation& rot : kRotations) {
        SCOPED_TRACE(rot.item);
        // A new drawer for each rotation, so no setting carries over from the one before.
        TPrintBarcode bc;
        // As the print engine prepares its drawer for a barcode element.
        bc.SetAutoPosition(false);
        bc.SetAutoSizing(false);
        bc.SetText(c.text);
        bc.SetBarCodeType(c.type);
        bc.SetMagnification(c.magnification);
        if (c.autoSizing)
            bc.SetAutoSizing(true);
        bc.DensidadX = kPixelsPerMm;
        bc.DensidadY = kPixelsPerMm;
        // A 40 x 25 mm element becomes 472 x 295 pixels, and a quarter turn swaps that to 295 x
        // 472 so the turned symbol still has its full length.
        int w = qRound(c.widthMm * kPixelsPerMm);
        int h = qRound(c.heightMm * kPixelsPerMm);
        if (rot.turn == 90 || rot.turn == -90)
            std::swap(w, h);  // the element's box is upright
        // Leaves about 5 mm of white on each side, which helps the reader where a symbol brings no
        // quiet zone of its own.
        const int margin = 60;
        bc.setGeometry(margin, margin, w, h);

        QImage page(w + 2 * margin, h + 2 * margin, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            // The inner block ends the painter before the page is read, so the drawing is finished
            // by then.
            QPainter p(&page);
            bc.DrawBarCodeRotated(p, kDpi, rot.item);
        }
        const DecodedBarcode d = Read(page, c.format);
        // Fatal, so the first rotation that cannot be read ends the case and the later ones are
        // not tried.
        ASSERT_TRUE(d.valid) << "nothing read";
        EXPECT_EQ(d.text, c.expected);
        EXPECT_EQ(int(d.format), int(c.format));
        // Code 128 and EAN-128 share one reader format; only the identifier, ]C0 against ]C1,
        // tells them apart.
        if (!c.symbology.empty()) {
            EXPECT_EQ(d.symbology, c.symbology);
        }
        // The reader tells how the symbol lies: our quarter turn anticlockwise
        // reads bottom to top.
        EXPECT_EQ((d.orientation + 360) % 360, (rot.turn + 360) % 360);
    }
}

// The 95 characters from space to tilde; the same string serves as input and as expected text.
QString PrintableAscii()
{
    QString s;
    for (int c = 32; c < 127; ++c)
        s += QChar(c);
    return s;
}

using F = ZXing::BarcodeFormat;

// Each entry runs through all four rotations, and its name becomes part of the test name, so names
// must be unique and alphanumeric. The UPCA entry shows the digits at work: 003600029145 gets the
// check digit 2, and the reader, asked for UPC-A, returns the twelve digits 036000291452 without
// the leading 0 of the EAN-13 form.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, BarcodeDecode,
    ::testing::Values(
        DecodeCase{"Code39", TBarCodeType::Code39, "CODE-39", 1, false, 80, 15, F::Code39, "CODE-39", ""},
        DecodeCase{"Code39Set", TBarCodeType::Code39, "VOSKELT 0123456789 $/+%.", 1, false, 200, 15, F::Code39,
                   "VOSKELT 0123456789 $/+%.", ""},
        DecodeCase{"Interleaved2Of5", TBarCodeType::Interleaved2Of5, "1234567890", 1, false, 60, 15, F::ITF,
                   "1234567890", ""},
        DecodeCase{"Interleaved2Of5Odd", TBarCodeType::Interleaved2Of5, "98765", 1, false, 40, 15, F::ITF,
                   "098765", ""},
        DecodeCase{"ITF14", TBarCodeType::ITF14, "123456789012", 1, false, 100, 25, F::ITF, "01234567890128", ""},
        DecodeCase{"Code128", TBarCodeType::Code128, "ABC123456", 0.3, false, 60, 20, F::Code128, "ABC123456",
                   "]C0"},
        DecodeCase{"Code128Control", TBarCodeType::Code128, QString("Bono 12345 a\tb\n"), 0.3, false, 100, 20,
                   F::Code128, "Bono 12345 a\tb\n", ""},
        DecodeCase{"Code128Ascii", TBarCodeType::Code128, PrintableAscii(), 0.2, false, 200, 20, F::Code128,
                   PrintableAscii().toStdString(), ""},
        DecodeCase{"EAN128", TBarCodeType::EAN128, "0112345678901231", 0.3, false, 60, 25, F::Code128,
                   "0112345678901231", "]C1"},
        DecodeCase{"EAN13", TBarCodeType::EAN13, "400638133393", 1, false, 40, 25, F::EAN13, "4006381333931", ""},
        DecodeCase{"EAN13Given", TBarCodeType::EAN, "4006381333931", 1, false, 40, 25, F::EAN13, "4006381333931",
                   ""},
        DecodeCase{"EAN8", TBarCodeType::EAN8, "9638507", 1, false, 30, 20, F::EAN8, "96385074", ""},
        // The engine's "UPCA": a 0 in front and auto sizing.
        DecodeCase{"UPCA", TBarCodeType::EAN13, "003600029145", 1, true, 40, 30, F::UPCA, "036000291452", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
