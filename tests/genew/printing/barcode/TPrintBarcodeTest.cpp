// The drawer control: its properties, the data link, and drawing on its own
// canvas, on images and on a PDF device.
#define ZX_USE_UTF8 1
#include "genew/printing/barcode/TPrintBarcode.h"

#include "tests/support/TestSupport.h"

#include <ZXing/ReadBarcode.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

TEST(TPrintBarcode, Defaults)
{
    TPrintBarcode bc;
    EXPECT_EQ(bc.Text().toStdString(), "1234");
    EXPECT_EQ(bc.BarCodeType(), TBarCodeType::Interleaved2Of5);
    EXPECT_TRUE(bc.AutoSizing());
    EXPECT_TRUE(bc.ClearZone());
    EXPECT_FALSE(bc.AutoPosition());
    EXPECT_EQ(bc.Magnification(), 1.0);
    EXPECT_EQ(bc.BarColor(), QColor(Qt::black));
    EXPECT_EQ(bc.Color(), QColor(Qt::white));
    EXPECT_GE(bc.Width(), 100);
    EXPECT_EQ(bc.DensidadX, 0);
    EXPECT_EQ(bc.DensidadY, 0);
}

// The stream operator lets a failed expectation print the type and the value that was set, as the
// loop over the table has no other trace.
struct MagnificationCase {
    TBarCodeType type;
    double value;
    double stored;
    friend std::ostream& operator<<(std::ostream& os, const MagnificationCase& c)
    {
        return os << "type " << int(c.type) << " set " << c.value;
    }
};

TEST(TPrintBarcode, MagnificationIsLimitedByType)
{
    // The cases expect 0.8 to 2.0 for the EAN types, 0.2 to 1.25 for Code128 and EAN128, and a
    // fixed 1.0 for the others listed. An infinity goes to the nearest limit, but NaN, which has
    // no nearest limit, becomes 1.0.
    const MagnificationCase cases[] = {
        {TBarCodeType::EAN13, 3, 2.0},         {TBarCodeType::EAN, 0.5, 0.8},
        {TBarCodeType::EAN8, 1.5, 1.5},        {TBarCodeType::Code128, 3, 1.25},
        {TBarCodeType::EAN128, 0.1, 0.2},      {TBarCodeType::Code128, 0.7, 0.7},
        {TBarCodeType::Code39, 3, 1.0},        {TBarCodeType::Interleaved2Of5, 0.5, 1.0},
        {TBarCodeType::FIMA, 2, 1.0},          {TBarCodeType::EAN13, -INFINITY, 0.8},
        {TBarCodeType::Code128, INFINITY, 1.25}, {TBarCodeType::EAN13, std::nan(""), 1.0},
    };
    for (const auto& c : cases) {
        TPrintBarcode bc;
        bc.SetBarCodeType(c.type);
        bc.SetMagnification(c.value);
        EXPECT_EQ(bc.Magnification(), c.stored) << c;
    }
    // Set before the type, a magnification is lost.
    TPrintBarcode bc;
    // 1.5 lies inside the EAN13 range, so the expected 1.0 shows that the earlier value is not
    // remembered and applied later.
    bc.SetMagnification(1.5);
    bc.SetBarCodeType(TBarCodeType::EAN13);
    EXPECT_EQ(bc.Magnification(), 1.0);
}

TEST(TPrintBarcode, TextKeepsAtMost280Characters)
{
    TPrintBarcode bc;
    bc.SetText(QString(300, 'A'));
    EXPECT_EQ(bc.Text().size(), 280);
    bc.SetText("");
    EXPECT_TRUE(bc.Text().isEmpty());
}

TEST(TPrintBarcode, PostnetTypesSwitchAutoSizingOn)
{
    for (TBarCodeType t : {TBarCodeType::PostNet, TBarCodeType::PostnetZip, TBarCodeType::PostNetZipPlus4,
                           TBarCodeType::Postnet11}) {
        TPrintBarcode bc;
        // AutoSizing is on by default, so it is switched off first; otherwise the check would pass
        // even if the type did nothing.
        bc.SetAutoSizing(false);
        bc.SetBarCodeType(t);
        EXPECT_TRUE(bc.AutoSizing());
    }
    TPrintBarcode bc;
    bc.SetAutoSizing(false);
    bc.SetBarCodeType(TBarCodeType::Code128);
    EXPECT_FALSE(bc.AutoSizing());
}

TEST(TPrintBarcode, DataLinkPadsEanAndItfValues)
{
    QObject source;
    // EAN13 and ITF14 values are filled with zeros on the left to 12 characters, EAN8 values to 7.
    // "12345" gets seven zeros, a longer value stays whole, and a null value counts as empty and
    // becomes all zeros. EAN and Code39 take the value as it is.
    const struct {
        TBarCodeType type;
        QVariant value;
        const char* text;
    } table[] = {
        {TBarCodeType::EAN13, 12345, "000000012345"},
        {TBarCodeType::ITF14, "12345", "000000012345"},
        {TBarCodeType::EAN8, "12", "0000012"},
        {TBarCodeType::EAN8, "123456789", "123456789"},
        {TBarCodeType::EAN, "12", "12"},
        {TBarCodeType::Code39, "ab", "ab"},
        {TBarCodeType::EAN13, QVariant(), "000000000000"},
    };
    for (const auto& row : table) {
        TPrintBarcode bc;
        bc.SetBarCodeType(row.type);
        bc.SetDataSource(&source);
        bc.SetDataField("CodigoBarras");
        bc.DataChange(row.value);
        EXPECT_EQ(bc.Text().toStdString(), row.text);
    }
    // Without a field or a source the link does nothing.
    TPrintBarcode bc;
    // Only the source is missing here. The text must stay at its default, which shows that
    // DataChange returned without touching it.
    bc.SetDataField("CodigoBarras");
    bc.DataChange("999");
    EXPECT_EQ(bc.Text().toStdString(), "1234");
}

TEST(TPrintBarcode, SizesInInches)
{
    TPrintBarcode bc;
    const int rx = bc.logicalDpiX();
    const int ry = bc.logicalDpiY();
    bc.SetWidthInInches(2);
    EXPECT_EQ(bc.Width(), 2 * rx);
    EXPECT_EQ(bc.WidthInInches(), 2.0);
    bc.SetHeightInInches(0.5);
    EXPECT_EQ(bc.Height(), qRound(0.5 * ry));
    bc.SetLeftInInches(1.0 / 3);
    // Positions are whole pixels, so the value read back is not exactly the one set. At 96 dpi a
    // third of an inch is pixel 32, and 32 / 96 is reported with three decimals as 0.333.
    EXPECT_EQ(bc.Left(), int(std::nearbyint(rx / 3.0)));
    EXPECT_EQ(bc.LeftInInches(), std::nearbyint(double(bc.Left()) / rx * 1000) / 1000);
    bc.SetTopInInches(std::nan(""));
    EXPECT_EQ(bc.Top(), 0);
    bc.SetHeightInInches(1e12);  // absurd: limited, no overflow
    EXPECT_GT(bc.Height(), 0);
}

// ------------------------------------------------------- mouse editing

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Points are in the control's own coordinates. A move has no button of its own and reports the
    // held ones in buttons; a release passes none there, since the button is already up. sendEvent
    // delivers at once, so the effect can be checked right after the call.
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(TPrintBarcodeEditing, CursorShowsTheEdgeUnderTheMouse)
{
    QWidget parent;
    parent.resize(400, 300);
    // The parent owns the control and deletes it, so the test must not.
    auto* bc = new TPrintBarcode(&parent);
    bc->setGeometry(50, 50, 200, 100);
    // The control is 200 x 100. The pair (195,1) and (195,2) fixes the depth of the top band: y =
    // 1 still makes a corner, while y = 2 is only the right edge. At the bottom, y = 95 already
    // counts.
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } table[] = {
        {{1, 1}, Qt::SizeFDiagCursor},   {{1, 95}, Qt::SizeBDiagCursor}, {{1, 50}, Qt::SizeHorCursor},
        {{195, 1}, Qt::SizeBDiagCursor}, {{195, 2}, Qt::SizeHorCursor},  {{195, 95}, Qt::SizeFDiagCursor},
        {{100, 1}, Qt::SizeVerCursor},   {{100, 95}, Qt::SizeVerCursor}, {{100, 50}, Qt::ArrowCursor},
    };
    for (const auto& row : table) {
        Mouse(bc, QEvent::MouseMove, row.at, Qt::NoButton);
        EXPECT_EQ(bc->cursor().shape(), row.shape) << row.at.x() << "," << row.at.y();
    }
}

TEST(TPrintBarcodeEditing, DraggingMovesAndResizes)
{
    QWidget parent;
    parent.resize(400, 300);
    auto* bc = new TPrintBarcode(&parent);
    bc->setGeometry(50, 50, 200, 100);
    // The middle moves the whole control.
    Mouse(bc, QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton);
    // The drag is (10, 15), so (50, 50) becomes (60, 65) and the size stays. Each later step
    // starts from the geometry that the previous one left.
    Mouse(bc, QEvent::MouseMove, {110, 65}, Qt::LeftButton);
    Mouse(bc, QEvent::MouseButtonRelease, {110, 65}, Qt::NoButton);
    EXPECT_EQ(bc->geometry(), QRect(60, 65, 200, 100));
    // The right edge resizes.
    Mouse(bc, QEvent::MouseButtonPress, {197, 50}, Qt::LeftButton);
    Mouse(bc, QEvent::MouseMove, {227, 50}, Qt::LeftButton);
    Mouse(bc, QEvent::MouseButtonRelease, {227, 50}, Qt::NoButton);
    EXPECT_EQ(bc->geometry(), QRect(60, 65, 230, 100));
    // The top-left corner moves two edges.
    Mouse(bc, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
    // The drag is (10, -10). The left edge goes from 60 to 70 and the width from 230 to 220; the
    // top goes from 65 to 55 and the height from 100 to 110. The opposite corner stays in place.
    Mouse(bc, QEvent::MouseMove, {11, -9}, Qt::LeftButton);
    Mouse(bc, QEvent::MouseButtonRelease, {11, -9}, Qt::NoButton);
    EXPECT_EQ(bc->geometry(), QRect(70, 55, 220, 110));
    // A box of 8 pixels or less is not taken.
    Mouse(bc, QEvent::MouseButtonPress, {218, 50}, Qt::LeftButton);
    // The right edge would move by 5 - 218 = -213, leaving a width of 220 - 213 = 7, so the old
    // geometry is kept.
    Mouse(bc, QEvent::MouseMove, {5, 50}, Qt::LeftButton);
    Mouse(bc, QEvent::MouseButtonRelease, {5, 50}, Qt::NoButton);
    EXPECT_EQ(bc->geometry(), QRect(70, 55, 220, 110));
    // The feedback over the parent is gone.
    EXPECT_EQ(parent.children().size(), 1);
}

// ---------------------------------------------------------------- drawing

QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

bool AllWhite(const QImage& img)
{
    // Even the faintest tint fails this check, unlike Ink, which counts only pixels darker than
    // middle grey.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// The bounding box of the non-white pixels.
QRect Ink(const QImage& img)
{
    // A null rectangle is neutral when united, so the first dark pixel starts the box and a page
    // without any returns a null one.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(TPrintBarcodeDrawing, TooSmallDrawsNothingElsewhereAndOutlinesItself)
{
    TPrintBarcode bc;
    bc.SetBarCodeType(TBarCodeType::Code39);
    // With AutoSizing on, the 60 pixels would grow with the target's resolution, to about 187 at
    // 300 against a 96 ppi screen, and the symbol would fit.
    bc.SetAutoSizing(false);
    bc.SetText("ABC");
    bc.setGeometry(5, 5, 60, 30);  // 13 x 5 + 18 = 83 needed
    QImage page = White(200, 100);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&page);
        bc.DrawBarCode(p, 300);
    }
    EXPECT_TRUE(AllWhite(page));

    // On its own canvas the control draws from (0, 0), not from its position, so the outline's
    // last corner is at (59, 29).
    const QImage own = bc.grab().toImage();
    EXPECT_EQ(QColor(own.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(own.pixel(59, 29)), QColor(Qt::black));
    EXPECT_EQ(QColor(own.pixel(30, 15)), QColor(Qt::white));
}

TEST(TPrintBarcodeDrawing, EmptyTextDrawsNothingAnywhere)
{
    TPrintBarcode bc;
    bc.SetText("");
    bc.resize(200, 50);
    const QImage own = bc.grab().toImage();
    // Not even the outline.
    EXPECT_NE(QColor(own.pixel(0, 0)), QColor(Qt::black));
}

TEST(TPrintBarcodeDrawing, OffsetOnOtherCanvasesAndAutoPosition)
{
    TPrintBarcode bc;
    bc.SetBarCodeType(TBarCodeType::Code128);
    bc.SetMagnification(0.2);
    bc.SetText("ABC");
    bc.setGeometry(30, 20, 10, 10);
    QImage page = White(400, 200);
    {
        QPainter p(&page);
        bc.DrawBarCode(p, 300);
    }
    // Module 2, quiet zone 20, 64 pixels high.
    const int width = 2 * (11 * 5 + 13);
    // Code 128 takes 11 modules for the start, each of the three letters and the check, and 13 for
    // the stop: 68 modules, or 136 pixels. The quiet zone leaves no ink, so it only shifts the
    // left side. The 10 x 10 control does not limit the symbol.
    EXPECT_EQ(Ink(page), QRect(30 + 20, 20, width, 64));

    // With AutoPosition the position follows the target's resolution.
    const int screen = TPrintBarcode::ScreenPixelsPerInch();
    bc.SetAutoPosition(true);
    EXPECT_EQ(bc.Origin(2 * screen, 2 * screen), QPoint(60, 40));
    // A fresh page is needed, as the ink of the first drawing would keep the top at 20.
    page = White(400, 200);
    {
        QPainter p(&page);
        bc.DrawBarCode(p, 2 * screen);
    }
    EXPECT_EQ(Ink(page).topLeft().y(), 40);
}

TEST(TPrintBarcodeDrawing, AutoSizingScalesTheSpaceOfCode39)
{
    const int screen = TPrintBarcode::ScreenPixelsPerInch();
    TPrintBarcode bc;
    bc.SetBarCodeType(TBarCodeType::Code39);
    bc.SetClearZone(false);
    bc.SetText("CODE-39");
    bc.resize(500, 20);
    // 500 screen pixels are 1000 at twice the resolution: (16, 6) as on 1000.
    EXPECT_EQ(bc.Layout(2 * screen, 2 * screen).module, 6);
    bc.SetAutoSizing(false);
    // Without AutoSizing the 500 pixels are taken as they are at any resolution, and the module
    // falls to half.
    EXPECT_EQ(bc.Layout(2 * screen, 2 * screen).module, 3);
}

TEST(TPrintBarcodeDrawing, OwnCanvasTakesTheSymbolSize)
{
    TPrintBarcode bc;
    bc.SetBarCodeType(TBarCodeType::Code128);
    bc.SetMagnification(0.2);
    bc.SetText("ABC");
    bc.resize(10, 10);
    bc.grab();
    // The size is read only after pending events have run, so that a resize requested while
    // painting has taken effect.
    QCoreApplication::processEvents();
    const barcode::TBarcodeLayout l = bc.Layout(0, 0);
    EXPECT_EQ(bc.size(), l.ownSize);

    bc.SetBarCodeType(TBarCodeType::FIMB);
    bc.grab();
    QCoreApplication::processEvents();
    const int ppi = TPrintBarcode::ScreenPixelsPerInch();
    // Adding half the divisor before an integer division rounds to the nearest pixel. At 96 ppi
    // the width is 48 + 3 + 2 = 53 and the height 484 / 8 = 60.
    EXPECT_EQ(bc.size(), QSize(ppi / 2 + (ppi + 16) / 32 + 2, (ppi * 5 + 4) / 8));
}

TEST(TPrintBarcodeDrawing, ColoursAndPainterStateAreKept)
{
    TPrintBarcode bc;
    bc.SetBarCodeType(TBarCodeType::FIMA);
    bc.SetBarColor(Qt::red);
    bc.SetColor(Qt::yellow);
    bc.move(0, 0);
    QImage page = White(200, 200);
    QPainter p(&page);
    // These colours differ from those of the control, so a pen or brush left behind by the drawing
    // would show up.
    p.setPen(Qt::green);
    p.setBrush(Qt::blue);
    bc.DrawBarCode(p, 96);
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
    EXPECT_EQ(p.brush().color(), QColor(Qt::blue));
    p.end();
    EXPECT_EQ(QColor(page.pixel(1, 10)), QColor(Qt::red));     // first bar
    // The page was white, so yellow here proves that the spaces are painted too and not left as
    // they were. The first bar covers x = 0 to 2 and the space starts at 3.
    EXPECT_EQ(QColor(page.pixel(4, 10)), QColor(Qt::yellow));  // the space after it (bar width 3)
}

// On a PDF device the device's own resolution counts, whatever the caller
// passes; the page, rendered back, reads.
TEST(TPrintBarcodeDrawing, PdfDeviceUsesItsOwnResolution)
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    ASSERT_FALSE(pdftoppm.isEmpty()) << "poppler-utils (scripts/packages.txt) is missing";
    QTemporaryDir dir;
    const QString pdf = dir.filePath("codigo.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A5));
        // Without margins the painter's origin is the corner of the page, so position 600 at 600
        // dpi is exactly one inch.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        TPrintBarcode bc;
        bc.SetBarCodeType(TBarCodeType::Code128);
        bc.SetMagnification(0.3);
        bc.SetText("VOSKELT 2024");
        bc.move(600, 600);
        // If the 96 were used, the module would shrink to about a pixel and the width check below
        // would fail.
        bc.DrawBarCode(p, 96);
    }
    QProcess render;
    // With -singlefile the output name gets no page number, so the image is found as pagina.png.
    render.start(pdftoppm, {"-r", "150", "-gray", "-png", "-singlefile", pdf, dir.filePath("pagina")});
    ASSERT_TRUE(render.waitForFinished(60000));
    QImage page(dir.filePath("pagina.png"));
    ASSERT_FALSE(page.isNull());
    // At 600 dpi and magnification 0.3 a module is 7 pixels (0.296 mm), an
    // inch from the corner plus the quiet zone.
    const QVector<int> values = barcode::Code128Values("VOSKELT 2024", false);
    const QRect ink = Ink(page);
    // Both sides are in millimetres: rendered pixels at 150 dpi on the left, device pixels at 600
    // on the right. The number of symbols comes from the encoder, as digits may be packed in
    // pairs. The tolerance of 0.5 mm is about three rendered pixels.
    EXPECT_NEAR(ink.width() * 25.4 / 150, 7 * (11 * values.size() + 13) * 25.4 / 600, 0.5);
    EXPECT_NEAR(ink.left() * 25.4 / 150, 25.4 + 7 * 10 * 25.4 / 600, 0.5);

    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    // The view only points into gray, which must outlive the call. The line length is passed
    // because QImage pads its rows to four bytes, so it can exceed the width.
    const auto r = ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                                       ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                                      hints);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(r.text(), "VOSKELT 2024");
}

}  // namespace
