#pragma once
// The print engine's own PDF writer. While the engine lays out a document for
// a PDF file it hands every text, line, rectangle and picture here as well, in
// millimetres from the top-left corner of the page; SaveToFile then writes one
// self-contained PDF 1.4 file: no compression, the standard Helvetica and
// Courier fonts in the Windows ANSI encoding, pictures as plain RGB images.
// It knows nothing of print forms, tables, windows or printers.
#include "platform/core/Exceptions.h"
#include "platform/core/Graphics.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;
class QImage;

// Saving a writer that holds no page: a PDF without pages is refused by
// readers, so nothing is written and the caller is told.
VOSKELT_EXCEPTION_CLASS(EPdfSinPaginas, Exception)

// One picture placed on a page.
struct TPdfVectorialImage {
    QString Name;     // "Im1", "Im2", ... within its page
    int Width = 0;    // pixels
    int Height = 0;
    QByteArray Data;  // red, green, blue per pixel, rows from the top, no padding
    int ObjectID = 0; // given at save time
};

// One page: its size in points, its content stream as operator lines in
// drawing order, and the pictures it shows (owned).
struct TPdfVectorialPage {
    double WidthPt = 0;
    double HeightPt = 0;
    QList<QByteArray> Content;
    std::vector<std::unique_ptr<TPdfVectorialImage>> Images;
    int ContentObjectID = 0;  // given at save time
    int PageObjectID = 0;
};

class TPdfVectorialWriter {
public:
    TPdfVectorialWriter();
    ~TPdfVectorialWriter();
    TPdfVectorialWriter(const TPdfVectorialWriter&) = delete;
    TPdfVectorialWriter& operator=(const TPdfVectorialWriter&) = delete;

    // Drops every page; the current font stays.
    void Clear();
    // Appends a page of that size and makes it the one drawn on.
    void BeginPage(double PageWidthMM, double PageHeightMM);
    // An empty name keeps the current name, a size of 0 or less the current
    // size; colour and style are always taken.
    void SetFont(const QString& Name, int Size, TColor Color, TFontStyles Style);

    // Drawing goes to the last page begun and does nothing before the first.
    // Text: one line whose top-left corner is at (XMM, YMM), not measured,
    // wrapped or clipped.
    void DrawText(double XMM, double YMM, const QString& Text);
    // The pen is given as the engine draws it on its page bitmaps: a width in
    // pixels at a resolution in dots per inch (0 or less: 1 pixel, 150 dpi).
    void DrawLine(double X1MM, double Y1MM, double X2MM, double Y2MM, int WidthPx, int DPI, TColor Color,
                  TPenStyle Style);
    // Corner radii are accepted and not used: every rectangle is square-cornered.
    void DrawRect(double X1MM, double Y1MM, double X2MM, double Y2MM, double RXMM, double RYMM, int WidthPx,
                  int DPI, TColor PenColor, TPenStyle PenStyle, TColor BrushColor, TBrushStyle BrushStyle);
    // The picture, at its own pixel size, stretched into the rectangle;
    // transparent parts come out white. A null or empty picture draws nothing.
    void DrawGraphic(double X1MM, double Y1MM, double X2MM, double Y2MM, const QImage& Graphic);

    // Writes every page to a new file, replacing any file of that name only
    // once the whole document is written. Raises EPdfSinPaginas when there is
    // no page and EInOutError when the file cannot be written; the pages stay.
    void SaveToFile(const QString& FileName) const;
    // The same bytes, to any device (raises as SaveToFile) or as one block.
    void SaveToDevice(QIODevice& device) const;
    QByteArray SaveToBytes() const;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    const TPdfVectorialPage& Page(int index) const { return *FPages.at(static_cast<size_t>(index)); }
    const TPdfVectorialPage* CurrentPage() const { return FCurrentPage; }
    const QString& CurrentFontName() const { return FCurrentFontName; }
    int CurrentFontSize() const { return FCurrentFontSize; }
    TFontStyles CurrentFontStyle() const { return FCurrentFontStyle; }
    TColor CurrentFontColor() const { return FCurrentFontColor; }

    // The writer's number and text forms, open for the engine's checks.
    // Millimetres to points (mm x 72 / 25.4 in extended precision).
    static double MmToPt(double mm);
    // Fixed notation, three decimals, "." whatever the locale, no grouping.
    static QByteArray PdfNumber(double value);
    // Red, green and blue as PdfNumber fractions of 255, blank-separated.
    static QByteArray PdfColor(TColor color);
    // A literal string of the text in Windows-1252: "(", ")" and "\"
    // escaped, bytes outside 32..126 as three octal digits.
    static QByteArray PdfString(const QString& text);
    // F1..F8 of the current font; the base font of a key (else "Helvetica").
    QByteArray FontKey() const;
    static QByteArray BaseFontName(const QByteArray& key);

private:
    static void AppendNumber(QByteArray& out, double value);
    static void AppendColor(QByteArray& out, TColor color);
    static void AppendString(QByteArray& out, const QString& text);
    const char* FontKeyText() const;
    void AddContent(QByteArray line);
    static QByteArray LineWidth(int widthPx, int dpi);
    static QByteArray DashLine(TPenStyle style);
    static bool GraphicToRGB(const QImage& graphic, TPdfVectorialImage& image);

    std::vector<std::unique_ptr<TPdfVectorialPage>> FPages;
    TPdfVectorialPage* FCurrentPage = nullptr;
    QString FCurrentFontName;
    int FCurrentFontSize = 10;
    TFontStyles FCurrentFontStyle;
    TColor FCurrentFontColor = 0;
};
