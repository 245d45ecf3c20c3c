#pragma once
// The geometry of a barcode symbol in device pixels of its target: which
// rectangles are bars, which are spaces and where the human-readable digits
// go, for a symbology, a text, the space given and the target's resolution.
//
// The layout is a display list in painting order, relative to the symbol's
// origin; the drawer paints it through a QPainter (PaintBarcodeLayout), and
// an output of its own (such as a PDF writer) can walk the same list:
// fill every Space and Bar rectangle in its colour, then write every Text
// item in black in the font below on a background of the space colour.
#include "genew/printing/barcode/CodificacionBarras.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

class QPainter;
class QColor;

namespace barcode {

// The font of the human-readable digits of EAN symbols, bold. The name is the
// one the print forms have always asked for; the system's font matching
// substitutes a sans-serif face for it.
inline constexpr const char* kEanFontFamily = "Ariel";

// Coordinates beyond this many pixels are not drawn: the symbol is treated as
// not fitting (absurd resolutions or magnifications).
inline constexpr int kMaxPixels = 1 << 24;

struct TBarcodeItem {
    enum Kind { Space, Bar, Text };
    Kind kind = Space;
    QRect rect;       // Space, Bar: the filled rectangle; Text: left, top and the cell height
    QString text;     // Text: the characters
    int fontHeight = 0;  // Text: cell height (ascent + descent) in pixels
};

}  // namespace barcode
Q_DECLARE_TYPEINFO(barcode::TBarcodeItem, Q_RELOCATABLE_TYPE);
namespace barcode {

struct TBarcodeLayout {
    // Nothing to draw (empty text), no outline either.
    bool empty = false;
    // The text does not fit the space or has a wrong length: nothing is drawn
    // on another canvas; the control outlines itself.
    bool tooSmall = false;
    QVector<TBarcodeItem> items;
    // The size the control takes when it draws on its own canvas; -1 keeps
    // that dimension.
    QSize ownSize{-1, -1};
    // The text actually encoded (padding and check digits included), and the
    // module width where the symbology has one; for callers and tests.
    QString encodedText;
    int module = 0;
};

struct TBarcodeLayoutInput {
    TBarCodeType type = TBarCodeType::Interleaved2Of5;
    QString text;
    int availableWidth = 0;   // Wa
    int availableHeight = 0;  // Ha
    int ppiX = 96;
    int ppiY = 96;
    double magnification = 1.0;
    bool clearZone = true;
    bool autoSizing = true;
    double densidadX = 0;  // pixels per millimetre, for the UPC-A digit offsets
    double densidadY = 0;
};

// x rounded to the nearest integer, halves to the even one, limited to
// +-kMaxPixels (NaN gives 0).
int Nearest(double x);

TBarcodeLayout LayoutBarcode(const TBarcodeLayoutInput& in);

// Paints a layout at origin: bars in barColor, spaces and the digits'
// background in spaceColor, the digits in black. Empty rectangles are
// skipped. The painter's transform applies (rotation, scaling).
void PaintBarcodeLayout(QPainter& canvas, const TBarcodeLayout& layout, const QPoint& origin,
                        const QColor& barColor, const QColor& spaceColor);

// The layout as the horizontal line y crosses it: from the leftmost item to
// the rightmost, the widths of the alternating dark and light stretches;
// startsDark tells the colour of the first. Uncovered pixels are light. For
// checks of the geometry without pixels.
QVector<int> RunsAlong(const TBarcodeLayout& layout, int y, bool* startsDark = nullptr);

}  // namespace barcode
