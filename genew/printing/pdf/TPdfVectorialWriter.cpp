/*
 * Collects pages of drawing operators and pictures in memory and writes them out as a PDF 1.4
 * document. BeginPage opens the page that later drawing calls add to; without one they do nothing.
 * Callers give millimetres from the top left corner, which are turned into points measured from
 * the bottom left. The font set by SetFont stays in force across pages. Saving first numbers all
 * objects, then writes them while noting their byte offsets for the cross-reference table; it
 * leaves the pages in place, so a document can be saved more than once.
 */
#include "genew/printing/pdf/TPdfVectorialWriter.h"

#include "platform/core/Cp1252.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Objects 1 to 10 have fixed numbers, so references to them can be written without a lookup.
// Pictures, contents and pages are numbered from 11 on.
constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;
constexpr int kFirstFontObject = 3;
constexpr int kFontCount = 8;
constexpr int kFirstFreeObject = kFirstFontObject + kFontCount;  // 11

// Writes to the device, counting the bytes so that every object's offset is
// known for the cross-reference table.
class PdfOut {
public:
    explicit PdfOut(QIODevice& device) : m_device(device) {}

    void write(const char* data, qint64 size)
    {
        if (size == 0)
            return;
        // A short write counts as a failure, since every later offset would be wrong. SaveToFile
        // relies on this exception type to drop the new file.
        if (m_device.write(data, size) != size)
            throw EInOutError(m_device.errorString());
        m_offset += size;
    }
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    void write(const char* text) { write(text, static_cast<qint64>(std::strlen(text))); }
    PdfOut& operator<<(const QByteArray& bytes) { write(bytes); return *this; }
    PdfOut& operator<<(const char* text) { write(text); return *this; }
    PdfOut& operator<<(qint64 n) { write(QByteArray::number(n)); return *this; }
    PdfOut& operator<<(int n) { write(QByteArray::number(n)); return *this; }
    PdfOut& operator<<(char c) { write(&c, 1); return *this; }

    // Counted from the first byte written through this object, not from the device's own position.
    qint64 offset() const { return m_offset; }

private:
    QIODevice& m_device;
    qint64 m_offset = 0;
};

}  // namespace

TPdfVectorialWriter::TPdfVectorialWriter() : FCurrentFontName(QStringLiteral("Helvetica")) {}

TPdfVectorialWriter::~TPdfVectorialWriter() { Clear(); }

void TPdfVectorialWriter::Clear()
{
    // FCurrentPage points into FPages without owning, so both are reset together. The font
    // settings survive.
    FPages.clear();
    FCurrentPage = nullptr;
}

void TPdfVectorialWriter::BeginPage(double PageWidthMM, double PageHeightMM)
{
    auto page = std::make_unique<TPdfVectorialPage>();
    page->WidthPt = MmToPt(PageWidthMM);
    page->HeightPt = MmToPt(PageHeightMM);
    // Taken before the move. The page itself stays where it is when the list grows, so the pointer
    // remains valid until Clear.
    FCurrentPage = page.get();
    FPages.push_back(std::move(page));
}

void TPdfVectorialWriter::SetFont(const QString& Name, int Size, TColor Color, TFontStyles Style)
{
    // An empty name or a size of 0 or less keeps the current one; colour and style are replaced on
    // every call.
    if (!Name.isEmpty())
        FCurrentFontName = Name;
    if (Size > 0)
        FCurrentFontSize = Size;
    FCurrentFontColor = Color;
    FCurrentFontStyle = Style;
}

void TPdfVectorialWriter::DrawText(double XMM, double YMM, const QString& Text)
{
    if (!FCurrentPage || Text.isEmpty())
        return;
    // On a 297 mm page a text at YMM 10 in size 10 has its baseline at 841.890 - 28.346 - 8.2 =
    // 805.343 points.
    const double x = MmToPt(XMM);
    // The caller gives the top of the text; the baseline lies 0.82 of the
    // font size below it.
    const double y = FCurrentPage->HeightPt - MmToPt(YMM) - 0.82 * FCurrentFontSize;
    QByteArray line;
    // One character can take four bytes as an octal escape, which is what the factor allows for.
    line.reserve(96 + 4 * Text.size());
    line += "BT /";
    line += FontKeyText();
    line += ' ';
    AppendNumber(line, FCurrentFontSize);
    line += " Tf ";
    // Each text sets its own fill colour, because the operators are not enclosed in q and Q and
    // the colour stays in force after ET.
    AppendColor(line, FCurrentFontColor);
    line += " rg ";
    AppendNumber(line, x);
    line += ' ';
    AppendNumber(line, y);
    line += " Td ";
    AppendString(line, Text);
    line += " Tj ET";
    AddContent(std::move(line));
}

void TPdfVectorialWriter::DrawLine(double X1MM, double Y1MM, double X2MM, double Y2MM, int WidthPx, int DPI,
                                   TColor Color, TPenStyle Style)
{
    if (!FCurrentPage || Style == psClear)
        return;
    const double h = FCurrentPage->HeightPt;
    // Written before the "q", so the pattern outlives the "Q" that restores colour and width.
    // Lines and rectangles therefore each write their own pattern, solid included; otherwise one
    // would inherit the dots of the shape before it.
    AddContent(DashLine(Style));
    QByteArray line = "q ";
    line += PdfColor(Color);
    line += " RG ";
    line += LineWidth(WidthPx, DPI);
    line += " w ";
    line += PdfNumber(MmToPt(X1MM));
    line += ' ';
    // PDF counts y upwards from the bottom edge, so it is subtracted from the page height.
    line += PdfNumber(h - MmToPt(Y1MM));
    line += " m ";
    line += PdfNumber(MmToPt(X2MM));
    line += ' ';
    line += PdfNumber(h - MmToPt(Y2MM));
    line += " l S Q";
    AddContent(std::move(line));
}

void TPdfVectorialWriter::DrawRect(double X1MM, double Y1MM, double X2MM, double Y2MM, double RXMM, double RYMM,
                                   int WidthPx, int DPI, TColor PenColor, TPenStyle PenStyle, TColor BrushColor,
                                   TBrushStyle BrushStyle)
{
    Q_UNUSED(RXMM);
    Q_UNUSED(RYMM);
    if (!FCurrentPage)
        return;
    // The painting operator: "f" fills, "S" strokes, "B" does both. With a clear pen and a brush
    // that is not solid there is nothing to paint and the content stays untouched.
    const char* paint;
    if (PenStyle == psClear)
        paint = BrushStyle == bsSolid ? "f" : nullptr;
    else
        paint = BrushStyle == bsSolid ? "B" : "S";
    if (!paint)
        return;
    const double x = MmToPt(X1MM);
    const double w = MmToPt(X2MM - X1MM);
    const double hh = MmToPt(Y2MM - Y1MM);
    // The "re" operator starts at the lower left corner, so the height is subtracted as well: Y1MM
    // 10 and Y2MM 30 on a 297 mm page give 756.850, which is 267 mm from the bottom.
    const double y = FCurrentPage->HeightPt - MmToPt(Y1MM) - hh;
    AddContent(DashLine(PenStyle));
    QByteArray line = "q ";
    line += PdfColor(PenColor);
    line += " RG ";
    line += PdfColor(BrushColor);
    line += " rg ";
    line += LineWidth(WidthPx, DPI);
    line += " w ";
    line += PdfNumber(x);
    line += ' ';
    line += PdfNumber(y);
    line += ' ';
    line += PdfNumber(w);
    line += ' ';
    line += PdfNumber(hh);
    line += " re ";
    line += paint;
    line += " Q";
    AddContent(std::move(line));
}

void TPdfVectorialWriter::DrawGraphic(double X1MM, double Y1MM, double X2MM, double Y2MM, const QImage& Graphic)
{
    if (!FCurrentPage)
        return;
    auto image = std::make_unique<TPdfVectorialImage>();
    // Names restart at Im1 on every page, which works because each page lists its own pictures in
    // its resources. A picture that cannot be converted returns before it is stored, so its number
    // is used again.
    image->Name = QStringLiteral("Im%1").arg(FCurrentPage->Images.size() + 1);
    if (!GraphicToRGB(Graphic, *image))
        return;
    const double x = MmToPt(X1MM);
    const double w = MmToPt(X2MM - X1MM);
    const double h = MmToPt(Y2MM - Y1MM);
    const double y = FCurrentPage->HeightPt - MmToPt(Y1MM) - h;
    // A PDF picture fills a square of one unit; this matrix stretches the square to w by h and
    // moves its lower left corner to x, y. The q and Q keep the matrix from affecting later
    // content.
    QByteArray line = "q ";
    line += PdfNumber(w);
    line += " 0 0 ";
    line += PdfNumber(h);
    line += ' ';
    line += PdfNumber(x);
    line += ' ';
    line += PdfNumber(y);
    line += " cm /";
    line += image->Name.toLatin1();
    line += " Do Q";
    // Must follow the use of image->Name above, because the move leaves `image` empty.
    FCurrentPage->Images.push_back(std::move(image));
    AddContent(std::move(line));
}

void TPdfVectorialWriter::SaveToFile(const QString& FileName) const
{
    // Tested before the file is opened, so an empty document does not touch an existing file.
    if (FPages.empty())
        throw EPdfSinPaginas(QStringLiteral("¡El documento no tiene páginas: no se ha escrito el archivo PDF \"%1\"!")
                                 .arg(FileName));
    // The old file is replaced only once the new one is complete, so a full
    // disk or a broken path never leaves half a document behind.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    try {
        SaveToDevice(file);
    } catch (const EInOutError& e) {
        // Discards the partial output; the exception is then raised again with the file name
        // added. Other exception types pass through, and the QSaveFile destructor discards the
        // output as long as commit has not been called.
        file.cancelWriting();
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, e.Message));
    }
    // The new content takes the place of the old file here, and this step can fail even when all
    // writes succeeded.
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

QByteArray TPdfVectorialWriter::SaveToBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToDevice(buffer);
    return bytes;
}

void TPdfVectorialWriter::SaveToDevice(QIODevice& device) const
{
    if (FPages.empty())
        throw EPdfSinPaginas(QStringLiteral("¡El documento no tiene páginas: no se ha escrito el archivo PDF!"));

    // Numbering: catalog, page tree, the eight fonts, then page by page its
    // pictures, its content stream and the page object. Object numbers are
    // written into the pages (so the numbering and the byte layout stay fixed),
    // which is bookkeeping of the save, not a change of the document.
    int next = kFirstFreeObject;
    // Numbers must be complete before anything is written, because the page tree near the start
    // already names all page objects. One page with two pictures takes 11 and 12 for these, 13 for
    // its content and 14 for the page, so `size` is 15.
    for (const auto& page : FPages) {
        for (const auto& image : page->Images)
            image->ObjectID = next++;
        page->ContentObjectID = next++;
        page->PageObjectID = next++;
    }
    const int size = next;  // objects 1..next-1 plus the free object 0

    PdfOut out(device);
    std::vector<qint64> offsets(static_cast<size_t>(size), 0);
    // Notes the offset of the object's first byte, so nothing of the object may be written before
    // this call.
    auto beginObject = [&](int n) {
        offsets[static_cast<size_t>(n)] = out.offset();
        out << n << " 0 obj\n";
    };
    auto endObject = [&] { out << "\nendobj\n"; };

    out << "%PDF-1.4\n%VOREZURO vector PDF\n";

    beginObject(kCatalogObject);
    out << "<< /Type /Catalog /Pages " << kPagesObject << " 0 R >>";
    endObject();

    beginObject(kPagesObject);
    out << "<< /Type /Pages /Kids [";
    for (const auto& page : FPages)
        out << page->PageObjectID << " 0 R ";
    out << "] /Count " << static_cast<int>(FPages.size()) << " >>";
    endObject();

    // F1 to F8 become objects 3 to 10. The order has to agree with FontKeyText and BaseFontName,
    // which use the same numbering. WinAnsiEncoding matches the Windows-1252 codes that
    // AppendString writes.
    for (int i = 0; i < kFontCount; ++i) {
        beginObject(kFirstFontObject + i);
        out << "<< /Type /Font /Subtype /Type1 /BaseFont /" << BaseFontName("F" + QByteArray::number(i + 1))
            << " /Encoding /WinAnsiEncoding >>";
        endObject();
    }

    // The same font list serves every page. The outer dictionary stays open here, since a page may
    // add its pictures; the " >>" before /Contents closes it.
    QByteArray fontResources = "<< /Font <<";
    for (int i = 0; i < kFontCount; ++i)
        fontResources += " /F" + QByteArray::number(i + 1) + ' ' + QByteArray::number(kFirstFontObject + i) + " 0 R";
    fontResources += " >>";

    for (const auto& page : FPages) {
        for (const auto& image : page->Images) {
            beginObject(image->ObjectID);
            // The pixels are stored uncompressed, three bytes each, so the length is width x
            // height x 3.
            out << "<< /Type /XObject /Subtype /Image /Width " << image->Width << " /Height " << image->Height
                << " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length "
                << static_cast<qint64>(image->Data.size()) << " >>\nstream\n";
            out << image->Data << "\nendstream";
            endObject();
        }

        QByteArray content;
        qsizetype contentSize = 0;
        // Each line gets two more bytes for its line end, so the reserved size is exact.
        for (const QByteArray& line : page->Content)
            contentSize += line.size() + 2;
        content.reserve(contentSize);
        for (const QByteArray& line : page->Content) {
            content += line;
            content += "\r\n";
        }
        beginObject(page->ContentObjectID);
        // The length includes the line end after the last operator, so "endstream" can follow
        // directly.
        out << "<< /Length " << static_cast<qint64>(content.size()) << " >>\nstream\n" << content << "endstream";
        endObject();

        beginObject(page->PageObjectID);
        out << "<< /Type /Page /Parent " << kPagesObject << " 0 R /MediaBox [0 0 " << PdfNumber(page->WidthPt) << ' '
            << PdfNumber(page->HeightPt) << "] /Resources " << fontResources;
        if (!page->Images.empty()) {
            out << " /XObject << ";
            for (const auto& image : page->Images)
                out << "/" << image->Name.toLatin1() << " " << image->ObjectID << " 0 R ";
            out << " >>";
        }
        out << " >> /Contents " << page->ContentObjectID << " 0 R >>";
        endObject();
    }

    // Taken before the table is written, because startxref must give the position of the word
    // "xref".
    const qint64 xref = out.offset();
    out << "xref\n0 " << size << "\n0000000000 65535 f \n";
    char entry[32];
    // A reader finds entries by multiplying, so each must be exactly 20 bytes: ten digits, a
    // blank, five digits, a blank, "n", a blank and the line feed. The entry for the free object 0
    // has the same length.
    for (int n = 1; n < size; ++n) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets[static_cast<size_t>(n)]));
        out.write(entry, 20);
    }
    out << "trailer << /Size " << size << " /Root " << kCatalogObject << " 0 R >>\nstartxref\n" << xref << "\n%%EOF";
}

double TPdfVectorialWriter::MmToPt(double mm)
{
    // 72 points make 25.4 mm, so 210 mm becomes 595.276.
    return static_cast<double>(static_cast<long double>(mm) * 72.0L / 25.4L);
}

QByteArray TPdfVectorialWriter::PdfNumber(double value)
{
    QByteArray r;
    AppendNumber(r, value);
    return r;
}

void TPdfVectorialWriter::AppendNumber(QByteArray& out, double value)
{
    // Rounded half away from zero on the value's first fifteen significant
    // digits, as the platform's fixed-point formatting does.
    if (!std::isfinite(value) || value == 0) {
        out += "0.000";
        return;
    }
    char buf[48];
    // Fourteen decimals give fifteen digits in a fixed layout: the first at 0, the point at 1, the
    // rest from 2 to 15, "e" at 16 and the signed exponent from 17. The copies below depend on
    // these positions, and atoi needs the closing zero byte.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
    *res.ptr = '\0';  // d.dddddddddddddde+XX
    char digits[16];
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    const int exp10 = std::atoi(buf + 17);
    // 12.3456 has exponent 1, so 5 digits are kept: 12345, followed by a 6, rounds to 12346 and
    // prints as 12.346. A negative count means a value below 0.0001, which rounds to zero.
    const int keep = exp10 + 1 + 3;  // digits of |value| x 1000 before its point
    if (keep < 0) {
        out += "0.000";
        return;
    }
    // n: |value| x 1000 rounded, as decimal digits.
    char n[400];
    int len = 0;
    // Beyond the fifteen known digits the number is filled with zeros and there is nothing to
    // round.
    if (keep >= 15) {
        std::memcpy(n, digits, 15);
        std::memset(n + 15, '0', static_cast<size_t>(keep - 15));
        len = keep;
    } else {
        std::memcpy(n, digits, static_cast<size_t>(keep));
        len = keep;
        // Rounding up carries through trailing nines: 9.9996 keeps 9999, which turns to 0000 and
        // gets a 1 in front, giving 10.000. With keep at 0 the same branch turns 0.0005 into
        // 0.001.
        if (digits[keep] >= '5') {
            int i = keep - 1;
            while (i >= 0 && n[i] == '9')
                n[i--] = '0';
            if (i < 0) {
                std::memmove(n + 1, n, static_cast<size_t>(len));
                n[0] = '1';
                ++len;
            } else {
                ++n[i];
            }
        }
    }
    int lead = 0;
    while (lead < len && n[lead] == '0')
        ++lead;
    // True when no digit is left, as with 0.0004. Testing this before the sign is written prevents
    // "-0.000".
    if (lead == len) {
        out += "0.000";
        return;
    }
    if (value < 0)
        out += '-';
    // The last three digits are the decimals. Shorter numbers are padded on the left: 0.012 leaves
    // "12" and becomes 0.012.
    const int significant = len - lead;
    if (significant <= 3) {
        out += "0.";
        out.append(3 - significant, '0');
        out.append(n + lead, significant);
    } else {
        out.append(n + lead, significant - 3);
        out += '.';
        out.append(n + len - 3, 3);
    }
}

QByteArray TPdfVectorialWriter::PdfColor(TColor color)
{
    QByteArray r;
    AppendColor(r, color);
    return r;
}

void TPdfVectorialWriter::AppendColor(QByteArray& out, TColor color)
{
    // Resolves the colour to plain red, green and blue first; each channel is then scaled from
    // 0..255 to 0..1, so 128 becomes 0.502. The caller adds RG for strokes or rg for fills.
    const TColor rgb = ColorToRGB(color);
    AppendNumber(out, GetRValue(rgb) / 255.0);
    out += ' ';
    AppendNumber(out, GetGValue(rgb) / 255.0);
    out += ' ';
    AppendNumber(out, GetBValue(rgb) / 255.0);
}

QByteArray TPdfVectorialWriter::PdfString(const QString& text)
{
    QByteArray r;
    AppendString(r, text);
    return r;
}

void TPdfVectorialWriter::AppendString(QByteArray& out, const QString& text)
{
    out += '(';
    for (QChar c : text) {
        // A negative code means the character is not in the code page; it prints as "?".
        const int code = Cp1252::encodeChar(c);
        const auto b = static_cast<unsigned char>(code < 0 ? '?' : code);
        // Brackets and the backslash have a meaning inside a PDF string, so they are written with
        // a backslash before them.
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 32 || b > 126) {
            // Control and non-ASCII codes become three octal digits, which keeps the string in
            // plain ASCII: "ñ" is 241 and is written \361.
            const char octal[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                                   static_cast<char>('0' + (b & 7))};
            out.append(octal, 4);
        } else {
            out += static_cast<char>(b);
        }
    }
    out += ')';
}

// Wraps the static key text without copying it; the text lasts as long as the program, so the
// result stays valid.
QByteArray TPdfVectorialWriter::FontKey() const { return QByteArray::fromRawData(FontKeyText(), 2); }

const char* TPdfVectorialWriter::FontKeyText() const
{
    // Every family that is not some Courier prints in Helvetica; underline
    // and strike-out have no place in the standard fonts.
    static const char* const keys[8] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    const bool courier = FCurrentFontName.contains(QLatin1String("COURIER"), Qt::CaseInsensitive);
    const bool bold = FCurrentFontStyle.Contains(fsBold);
    const bool italic = FCurrentFontStyle.Contains(fsItalic);
    // Courier adds 4 to the style index (0 plain, 1 bold, 2 italic, 3 both), so bold italic
    // Courier is index 7, "F8".
    return keys[(courier ? 4 : 0) + (bold && italic ? 3 : italic ? 2 : bold ? 1 : 0)];
}

QByteArray TPdfVectorialWriter::BaseFontName(const QByteArray& key)
{
    static const char* const names[kFontCount] = {"Helvetica",   "Helvetica-Bold",  "Helvetica-Oblique",
                                                  "Helvetica-BoldOblique", "Courier", "Courier-Bold",
                                                  "Courier-Oblique", "Courier-BoldOblique"};
    // Any key outside F1 to F8 falls back to Helvetica.
    if (key.size() == 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '8')
        return names[key[1] - '1'];
    return names[0];
}

void TPdfVectorialWriter::AddContent(QByteArray line)
{
    if (FCurrentPage)
        FCurrentPage->Content.append(std::move(line));
}

QByteArray TPdfVectorialWriter::LineWidth(int widthPx, int dpi)
{
    // Widths and resolutions of 0 or less fall back to 1 pixel and 150 dpi, which avoids a
    // division by zero. One pixel at 150 dpi is 0.48 points.
    if (widthPx <= 0)
        widthPx = 1;
    if (dpi <= 0)
        dpi = 150;
    return PdfNumber(widthPx * 72.0 / dpi);
}

// The dotted pattern is one unit on and two off. The empty array is needed as well, because it
// switches an earlier dotted pattern off.
QByteArray TPdfVectorialWriter::DashLine(TPenStyle style)
{
    // Only the dotted pen has a pattern; the other styles are drawn solid.
    return style == psDot ? QByteArrayLiteral("[1 2] 0 d") : QByteArrayLiteral("[] 0 d");
}

bool TPdfVectorialWriter::GraphicToRGB(const QImage& graphic, TPdfVectorialImage& image)
{
    // On failure `image` keeps its size and data fields as they were, and the caller drops it.
    if (graphic.isNull() || graphic.width() < 1 || graphic.height() < 1)
        return false;
    const int w = graphic.width();
    const int h = graphic.height();
    QImage rgb;
    if (graphic.hasAlphaChannel()) {
        // Drawn onto white, so that transparent parts come out white.
        QImage canvas(w, h, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            // Lives in its own block so that painting has ended before the canvas is converted.
            QPainter painter(&canvas);
            painter.drawImage(0, 0, graphic);
        }
        rgb = canvas.convertToFormat(QImage::Format_RGB888);
    } else {
        rgb = graphic.convertToFormat(QImage::Format_RGB888);
    }
    // A conversion that runs out of memory gives a null image.
    if (rgb.isNull())
        return false;
    // QImage pads its rows to a multiple of four bytes, while the PDF data must be packed, so rows
    // are copied one at a time: a width of 5 uses 15 bytes of each 16. The top row comes first, as
    // PDF expects.
    const qsizetype rowBytes = static_cast<qsizetype>(w) * 3;
    image.Width = w;
    image.Height = h;
    image.Data.resize(rowBytes * h);
    char* out = image.Data.data();
    for (int y = 0; y < h; ++y)
        std::memcpy(out + rowBytes * y, rgb.constScanLine(y), static_cast<size_t>(rowBytes));
    return true;
}
