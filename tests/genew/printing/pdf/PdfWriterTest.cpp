/*
 * Checks a PDF writer that turns text, lines, rectangles and pictures into page operators and lays
 * out the file itself. Positions go in as millimetres from the top left corner and come out as
 * points from the bottom left one. BeginPage opens a page, the drawing calls add to that page's
 * content, and SaveToBytes or SaveToFile number the objects and write the cross-reference table.
 * Two sample documents serve several tests: they are compared with golden files, checked operator
 * by operator and read back with external PDF tools. Smaller tests cover the number, colour and
 * string formats and what happens when there is nothing to write.
 */
#include "genew/printing/pdf/TPdfVectorialWriter.h"
#include "platform/core/Numbers.h"
#include "tests/genew/printing/PdfTools.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Colours hold red in the lowest byte and blue in the highest of the three, so 0x0000FF is red and
// comes out as "1.000 0.000 0.000".
constexpr TColor kRojo = 0x0000FF;
constexpr TColor kAzul = 0xFF0000;
constexpr TColor kVerde = 0x008000;
constexpr TColor kGrisMedio = 0x808080;
// PdfColor has to resolve it to a real colour first; the tests expect a light grey of 0.941 in
// each channel.
constexpr TColor kBtnFace = static_cast<TColor>(0xFF00000F);  // a system colour

// A text as drawn, to find it again with pdftotext.
struct Placed {
    int page;
    double xMM, yMM;
    // The size in points and the font family are kept because the box that pdftotext reports
    // depends on both.
    int size;
    bool courier;
    QString firstWord;
};

// Notes the font that is current at the moment of drawing, so SetFont has to come first. Only the
// first word is kept, since the tool reports a text word by word.
void drawText(TPdfVectorialWriter& w, QList<Placed>& placed, int page, double x, double y, const QString& text)
{
    w.DrawText(x, y, text);
    placed.append({page, x, y, w.CurrentFontSize(), w.CurrentFontName().toUpper().contains(QLatin1String("COURIER")),
                   text.section(QLatin1Char(' '), 0, 0)});
}

// One A4 page of text, as a bonus strip prints.
void textDocument(TPdfVectorialWriter& w, QList<Placed>& placed)
{
    w.BeginPage(210, 297);
    w.SetFont(QStringLiteral("Arial"), 14, 0, {fsBold});
    drawText(w, placed, 1, 20, 15, QStringLiteral("Tira de Prima"));
    // The empty name keeps Arial; size, colour and the bold style change.
    w.SetFont(QString(), 10, 0, {});
    drawText(w, placed, 1, 20, 20, QStringLiteral("Total"));
    // The next lines hold what needs care in a PDF string: brackets and a backslash, letters with
    // accents, the euro sign and curly quotes, then a letter that the font encoding lacks and a
    // tab.
    drawText(w, placed, 1, 20, 30, QStringLiteral("Operario: Peña (Núñez) \\ 100%"));
    drawText(w, placed, 1, 20, 35, QStringLiteral("Importe 1.234,50 € – ‘bono’"));
    drawText(w, placed, 1, 20, 40, QStringLiteral("Ω fuera del código\tcon tabulador"));
    w.SetFont(QStringLiteral("Courier New"), 9, kGrisMedio, {});
    drawText(w, placed, 1, 120, 280.5, QStringLiteral("Página 1 de 1"));
}

QImage smallPicture()
{
    // Four colours and one transparent pixel, which must come out white.
    QImage img(3, 2, QImage::Format_ARGB32);
    // Three pixels make a row of 9 bytes, which is not a multiple of four. Padding at the end of a
    // 24-bit scan line would therefore show up in the stored data.
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(2, 0, qRgb(0, 0, 255));
    img.setPixel(0, 1, qRgba(0, 0, 0, 0));
    img.setPixel(1, 1, qRgb(0x12, 0x34, 0x56));
    img.setPixel(2, 1, qRgb(255, 255, 255));
    return img;
}

// Lines, every pen and brush combination of the rectangles, pictures and
// both font families over two pages.
void drawingDocument(TPdfVectorialWriter& w, QList<Placed>& placed)
{
    // The calls are in the order in which DrawingOperators lists their output, so a change here
    // has to be made there too, and in the golden file.
    w.BeginPage(149, 210);  // A5
    w.DrawLine(10, 10, 139, 10, 2, 150, kRojo, psSolid);
    w.DrawLine(10, 15, 139, 15, 1, 150, kAzul, psDot);
    w.DrawLine(10, 20, 139, 20, 1, 150, kVerde, psDash);     // drawn solid
    w.DrawLine(10, 25, 139, 25, 1, 150, 0, psDashDot);       // drawn solid
    w.DrawLine(10, 30, 139, 30, 1, 150, 0, psClear);         // nothing
    // Neither a width nor a resolution is given, so one pixel at 150 dots per inch is used: 72 /
    // 150 = 0.48 points.
    w.DrawLine(10, 35, 139, 40, 0, 0, 0, psSolid);           // 1 px at 150 dpi

    // The letter after each call is the PDF operator expected: B fills and strokes, S only
    // strokes, f only fills.
    w.DrawRect(10, 45, 40, 60, 0, 0, 1, 150, 0, psSolid, kGrisMedio, bsSolid);    // B
    w.DrawRect(45, 45, 75, 60, 0, 0, 1, 150, kRojo, psSolid, kAzul, bsClear);     // S
    w.DrawRect(80, 45, 110, 60, 0, 0, 1, 150, kRojo, psClear, kVerde, bsSolid);   // f
    w.DrawRect(115, 45, 139, 60, 0, 0, 1, 150, kRojo, psClear, kVerde, bsClear);  // nothing
    w.DrawRect(10, 65, 40, 80, 0, 0, 3, 300, kAzul, psDot, kBtnFace, bsSolid);    // dotted B
    // Only a solid brush fills, so the crossed one leaves just the outline, and the dashed pen is
    // drawn solid.
    w.DrawRect(45, 65, 75, 80, 0, 0, 1, 150, 0, psDash, 0, bsCross);              // S, solid
    w.DrawRect(80, 65, 110, 80, 4, 4, 1, 150, 0, psSolid, 0, bsClear);            // square corners

    w.DrawGraphic(10, 85, 40, 105, smallPicture());  // Im1
    // A rejected picture must not use up a name, so the next one is Im2.
    w.DrawGraphic(45, 85, 75, 105, QImage());        // rejected
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(qRgb(0x80, 0x40, 0x20));
    w.DrawGraphic(80, 85, 139, 95, opaque);          // Im2, stretched

    // The order gives the keys F1 to F8, which DrawingOperators relies on. Arial, Times New Roman
    // and Helvetica all end up in the Helvetica family, and Courier is recognised in capitals or
    // small letters. Underline and strike-out do not change the key.
    const struct {
        const char* name;
        TFontStyles style;
    } fonts[] = {
        {"Arial", {}}, {"Arial", {fsBold}}, {"Times New Roman", {fsItalic}}, {"Helvetica", {fsBold, fsItalic}},
        {"Courier New", {}}, {"Courier", {fsBold, fsUnderline}}, {"courier new", {fsItalic, fsStrikeOut}},
        {"Courier New", {fsBold, fsItalic}},
    };
    double y = 110;
    for (const auto& f : fonts) {
        w.SetFont(QString::fromLatin1(f.name), 11, kAzul, f.style);
        // Puts the key into the first word, as in "FuenteF1", so that each line can be told from
        // the others when the words are searched.
        drawText(w, placed, 1, 10, y, QStringLiteral("Fuente%1 %2").arg(QString::fromLatin1(w.FontKey())).arg(f.name));
        y += 8;
    }

    w.BeginPage(210, 297);
    // Picture names count from Im1 again on each page, and the picture is stored a second time for
    // this page.
    w.DrawGraphic(20, 20, 50, 40, opaque);  // Im1 again on a new page
    w.SetFont(QStringLiteral("Arial"), 10, 0, {});
    drawText(w, placed, 2, 20, 50, QStringLiteral("Segunda página"));
}

// Uses a new writer each time, so nothing is carried over between documents. A caller that does
// not need the positions may leave out placed.
QByteArray build(void (*document)(TPdfVectorialWriter&, QList<Placed>&), QList<Placed>* placed = nullptr)
{
    TPdfVectorialWriter w;
    QList<Placed> scratch;
    document(w, placed ? *placed : scratch);
    return w.SaveToBytes();
}

// Every cross-reference entry points at its object's header and startxref
// at the word xref.
void expectConsistentXref(const QByteArray& pdf)
{
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    ASSERT_GT(start, 0);
    // The offset is the line after the keyword, which with its line break is 10 bytes long.
    const qsizetype xref = pdf.mid(start + 10).split('\n').first().toLongLong();
    ASSERT_EQ(pdf.mid(xref, 5), QByteArray("xref\n"));
    const QList<QByteArray> head = pdf.mid(xref + 5, 40).split('\n');
    // The line after "xref" holds the first object number and the count, as in "0 13", so the
    // second part is the number of entries including entry 0.
    const int size = head.first().split(' ').at(1).toInt();
    const qsizetype entries = xref + 5 + head.first().size() + 1;
    // Entry 0 is the head of the list of free objects and has a fixed form. Each entry takes
    // exactly 20 bytes, which lets the loop find entry n by multiplying.
    ASSERT_EQ(pdf.mid(entries, 20), QByteArray("0000000000 65535 f \n"));
    for (int n = 1; n < size; ++n) {
        const QByteArray entry = pdf.mid(entries + 20 * n, 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n \n")) << entry.constData();
        const qsizetype offset = entry.left(10).toLongLong();
        // Comparing the object's header also catches an offset that points at some other object,
        // not just one that misses.
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(n) + " 0 obj\n")) << "object " << n;
    }
    EXPECT_TRUE(pdf.endsWith("%%EOF"));
}

// A comparison byte for byte works only while the output is the same on each run, so a creation
// time or a random identifier in the file would break it.
TEST(PdfWriter, TextDocumentMatchesGolden)
{
    const QByteArray pdf = build(textDocument);
    EXPECT_EQ(pdf, pdftools::golden(QStringLiteral("texto.pdf"), pdf));
    expectConsistentXref(pdf);
}

TEST(PdfWriter, DrawingDocumentMatchesGolden)
{
    const QByteArray pdf = build(drawingDocument);
    EXPECT_EQ(pdf, pdftools::golden(QStringLiteral("dibujo.pdf"), pdf));
    expectConsistentXref(pdf);
}

// The drawing operators as the golden file holds them, so that a change of
// the golden file cannot hide a change of the rules.
TEST(PdfWriter, DrawingOperators)
{
    TPdfVectorialWriter w;
    QList<Placed> placed;
    // Returns the first page's operators through Content as a list, one entry for each call or
    // dash setting, before the file is put together.
    drawingDocument(w, placed);
    const QList<QByteArray>& c = w.Page(0).Content;
    // Heights are turned over: y = 10 mm on a page of 595.276 points gives 595.276 - 28.346 =
    // 566.929 after rounding. A rectangle is given by its lower edge, so one from 45 to 60 mm
    // starts at 595.276 - 170.079 = 425.197. Lines and rectangles set the dash pattern first, even
    // when it is solid, so a dotted pen cannot carry over to the next shape. The clear line and
    // the rectangle with neither pen nor brush leave no entry at all.
    const QList<QByteArray> expected = {
        "[] 0 d",
        "q 1.000 0.000 0.000 RG 0.960 w 28.346 566.929 m 394.016 566.929 l S Q",
        "[1 2] 0 d",
        "q 0.000 0.000 1.000 RG 0.480 w 28.346 552.756 m 394.016 552.756 l S Q",
        "[] 0 d",
        "q 0.000 0.502 0.000 RG 0.480 w 28.346 538.583 m 394.016 538.583 l S Q",
        "[] 0 d",
        "q 0.000 0.000 0.000 RG 0.480 w 28.346 524.409 m 394.016 524.409 l S Q",
        "[] 0 d",
        "q 0.000 0.000 0.000 RG 0.480 w 28.346 496.063 m 394.016 481.890 l S Q",
        "[] 0 d",
        "q 0.000 0.000 0.000 RG 0.502 0.502 0.502 rg 0.480 w 28.346 425.197 85.039 42.520 re B Q",
        "[] 0 d",
        "q 1.000 0.000 0.000 RG 0.000 0.000 1.000 rg 0.480 w 127.559 425.197 85.039 42.520 re S Q",
        "[] 0 d",
        "q 1.000 0.000 0.000 RG 0.000 0.502 0.000 rg 0.480 w 226.772 425.197 85.039 42.520 re f Q",
        "[1 2] 0 d",
        "q 0.000 0.000 1.000 RG 0.941 0.941 0.941 rg 0.720 w 28.346 368.504 85.039 42.520 re B Q",
        "[] 0 d",
        "q 0.000 0.000 0.000 RG 0.000 0.000 0.000 rg 0.480 w 127.559 368.504 85.039 42.520 re S Q",
        "[] 0 d",
        "q 0.000 0.000 0.000 RG 0.000 0.000 0.000 rg 0.480 w 226.772 368.504 85.039 42.520 re S Q",
        "q 85.039 0 0 56.693 28.346 297.638 cm /Im1 Do Q",
        "q 167.244 0 0 28.346 226.772 325.984 cm /Im2 Do Q",
    };
    // Stops the test before the loop would read past the end of a shorter list.
    ASSERT_GE(c.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(c.at(i).toStdString(), expected.at(i).toStdString()) << "line " << i;
    // Then the eight font lines, F1 to F8 in order.
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(c.at(expected.size() + k).startsWith("BT /F" + QByteArray::number(k + 1) + " 11.000 Tf 0.000 0.000 1.000 rg"))
            << c.at(expected.size() + k).constData();

    // Two, not three: the empty picture was not kept.
    ASSERT_EQ(w.Page(0).Images.size(), 2u);
    EXPECT_EQ(w.Page(0).Images[0]->Name, QStringLiteral("Im1"));
    EXPECT_EQ(w.Page(0).Images[1]->Name, QStringLiteral("Im2"));
    EXPECT_EQ(w.Page(1).Images[0]->Name, QStringLiteral("Im1"));
    // Own pixel size, rows from the top, transparent as white.
    const TPdfVectorialImage& im = *w.Page(0).Images[0];
    EXPECT_EQ(im.Width, 3);
    EXPECT_EQ(im.Height, 2);
    // Three bytes per pixel with no padding, one row after the other. The first pixel of the
    // second row was transparent and black and must have become ffffff.
    EXPECT_EQ(im.Data, QByteArray::fromHex("ff000000ff000000ff" "ffffff123456ffffff"));
    EXPECT_EQ(w.Page(1).Images[0]->Data, QByteArray::fromHex("804020804020804020804020"));

    const QByteArray pdf = w.SaveToBytes();
    // Objects: 11 Im1, 12 Im2, 13 content, 14 page; 15 Im1, 16 content, 17 page.
    EXPECT_TRUE(pdf.contains("<< /Type /Pages /Kids [14 0 R 17 0 R ] /Count 2 >>"));
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 422.362 595.276] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R "
                             "/F4 6 0 R /F5 7 0 R /F6 8 0 R /F7 9 0 R /F8 10 0 R >> /XObject << /Im1 11 0 R /Im2 12 0 R "
                             " >> >> /Contents 13 0 R >>"));
    // The second page lists only its own picture, object 15, although the same picture is already
    // in the file as object 12.
    EXPECT_TRUE(pdf.contains("/XObject << /Im1 15 0 R  >> >> /Contents 16 0 R >>"));
    EXPECT_TRUE(pdf.contains("12 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Length 12 >>\nstream\n"));
    // The size counts entry 0 as well, so 17 objects give 18.
    EXPECT_TRUE(pdf.contains("trailer << /Size 18 /Root 1 0 R >>\nstartxref\n"));
}

TEST(PdfWriter, TextLineAndFileLayout)
{
    TPdfVectorialWriter w;
    w.BeginPage(210, 297);
    // No font has been set, so this also shows the starting values: Helvetica, 10 points, black.
    w.DrawText(20, 20, QStringLiteral("Total"));
    ASSERT_EQ(w.Page(0).Content.size(), 1);
    // The height given is the top of the text, while PDF wants the baseline: 841.890 - 56.693 -
    // 0.82 x 10 = 776.997.
    EXPECT_EQ(w.Page(0).Content[0], QByteArray("BT /F1 10.000 Tf 0.000 0.000 0.000 rg 56.693 776.997 Td (Total) Tj ET"));
    // Operators are joined with CR LF, and the stream length has to count those two bytes.
    const QByteArray content = w.Page(0).Content[0] + "\r\n";
    // The catalogue, the page tree and the eight fonts always take objects 1 to 10, used or not.
    // The content of a page is written before the page itself, so the page is object 12 and the
    // tree near the top has to know that number in advance.
    const QByteArray expected =
        "%PDF-1.4\n%VOREZURO vector PDF\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [12 0 R ] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"
        "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\nendobj\n"
        "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique /Encoding /WinAnsiEncoding >>\nendobj\n"
        "6 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique /Encoding /WinAnsiEncoding >>\nendobj\n"
        "7 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>\nendobj\n"
        "8 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>\nendobj\n"
        "9 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Oblique /Encoding /WinAnsiEncoding >>\nendobj\n"
        "10 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier-BoldOblique /Encoding /WinAnsiEncoding >>\nendobj\n"
        "11 0 obj\n<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n"
        "12 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.890] /Resources << /Font << /F1 3 0 R "
        "/F2 4 0 R /F3 5 0 R /F4 6 0 R /F5 7 0 R /F6 8 0 R /F7 9 0 R /F8 10 0 R >> >> /Contents 11 0 R >>\nendobj\n"
        "xref\n0 13\n0000000000 65535 f \n";
    const QByteArray pdf = w.SaveToBytes();
    ASSERT_TRUE(pdf.startsWith(expected)) << pdf.constData();
    // The offset is where "xref" begins. The expected text ends 30 bytes later: 5 for "xref" and
    // its break, 5 for "0 13" and its break, and 20 for entry 0.
    EXPECT_TRUE(pdf.endsWith("trailer << /Size 13 /Root 1 0 R >>\nstartxref\n" +
                             QByteArray::number(expected.size() - 30) + "\n%%EOF"));
    expectConsistentXref(pdf);
}

TEST(PdfWriter, WrittenFilesPassQpdfAndPlaceEachText)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (auto document : {textDocument, drawingDocument}) {
        TPdfVectorialWriter w;
        QList<Placed> placed;
        document(w, placed);
        const QString path = dir.filePath(testsupport::uniqueName(QStringLiteral("doc")) + QStringLiteral(".pdf"));
        w.SaveToFile(path);
        // An empty result means that qpdf had nothing to report.
        EXPECT_EQ(pdftools::qpdfCheck(path).toStdString(), "");

        const QList<pdftools::Word> words = pdftools::words(path);
        for (const Placed& p : placed) {
            // Poppler places a word box from the font's ascent to its descent
            // around the baseline, which the writer puts 0.82 of the size
            // below the top given.
            const double descent = p.courier ? 0.157 : 0.207;
            const double x = TPdfVectorialWriter::MmToPt(p.xMM);
            // Measured down from the top of the page, as pdftotext does, so the page height is not
            // needed here.
            const double baseline = TPdfVectorialWriter::MmToPt(p.yMM) + 0.82 * p.size;
            // A letter outside the encoding is written as a question mark, and that is what the
            // tool reads back.
            const QString expected = p.firstWord == QStringLiteral("Ω") ? QStringLiteral("?") : p.firstWord;
            // The same word may occur more than once on a page, so the search goes on until one
            // matches in text, page and place, within a hundredth of a point.
            bool found = false;
            for (const auto& word : words)
                if (word.page == p.page && word.text == expected && std::abs(word.xMin - x) < 0.01 &&
                    std::abs(word.yMax - descent * p.size - baseline) < 0.01)
                    found = true;
            EXPECT_TRUE(found) << "\"" << p.firstWord.toStdString() << "\" not at " << x << ", " << baseline
                               << " on page " << p.page;
        }
    }
}

TEST(PdfWriter, WithoutPagesNothingIsWrittenAndTheCallerIsTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vacio.pdf"));
    TPdfVectorialWriter w;
    // The exception has to come before the file is opened, or an empty file would be left behind.
    EXPECT_THROW(w.SaveToFile(path), EPdfSinPaginas);
    EXPECT_FALSE(QFile::exists(path));

    // An earlier file of that name stays as it was.
    {
        // The block closes the file, so its text is on disk before the save is tried.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antes");
    }
    // A page that was begun and then cleared counts as no page, so the writer refuses here just as
    // it did for a new one.
    w.BeginPage(210, 297);
    w.Clear();
    EXPECT_THROW(w.SaveToFile(path), EPdfSinPaginas);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antes"));
}

TEST(PdfWriter, SaveReplacesAFileAndReportsAPathThatCannotBeWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    {
        // Much longer than the new document, so a tail of the old file would make the comparison
        // below fail if the file were not cut.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    TPdfVectorialWriter w;
    w.BeginPage(210, 297);
    w.DrawText(10, 10, QStringLiteral("uno"));
    w.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), w.SaveToBytes());
    // Saving twice writes the same file twice.
    w.SaveToFile(path);
    EXPECT_EQ(QFile(path).size(), w.SaveToBytes().size());

    try {
        // The folder is missing and is not created. The message has to carry the path, so that the
        // user can see which file failed.
        w.SaveToFile(dir.filePath(QStringLiteral("no/existe/doc.pdf")));
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("no/existe/doc.pdf"))) << e.Message.toStdString();
    }
    // A failed save leaves the pages in the writer, so the caller can try again with another path.
    EXPECT_EQ(w.PageCount(), 1);
}

TEST(PdfWriter, DrawingWithoutAPageAndEmptyThingsWriteNothing)
{
    TPdfVectorialWriter w;
    // Drawing before BeginPage is ignored: it neither throws nor opens a page by itself.
    w.DrawText(1, 1, QStringLiteral("x"));
    w.DrawLine(1, 1, 2, 2, 1, 150, 0, psSolid);
    w.DrawRect(1, 1, 2, 2, 0, 0, 1, 150, 0, psSolid, 0, bsSolid);
    w.DrawGraphic(1, 1, 2, 2, smallPicture());
    EXPECT_EQ(w.PageCount(), 0);
    EXPECT_EQ(w.CurrentPage(), nullptr);

    w.BeginPage(210, 297);
    // With a page open, an empty text, a null picture and a picture of width 0 add neither an
    // operator nor an image.
    w.DrawText(1, 1, QString());
    w.DrawGraphic(1, 1, 2, 2, QImage());
    w.DrawGraphic(1, 1, 2, 2, QImage(0, 5, QImage::Format_RGB32));
    EXPECT_TRUE(w.Page(0).Content.isEmpty());
    EXPECT_TRUE(w.Page(0).Images.empty());
}

TEST(PdfWriter, FontSettingsSurviveClearAndChooseTheKey)
{
    TPdfVectorialWriter w;
    EXPECT_EQ(w.CurrentFontName(), QStringLiteral("Helvetica"));
    EXPECT_EQ(w.CurrentFontSize(), 10);
    EXPECT_EQ(w.FontKey(), QByteArray("F1"));

    w.SetFont(QStringLiteral("Courier New"), 12, kRojo, {fsBold, fsItalic});
    EXPECT_EQ(w.FontKey(), QByteArray("F8"));
    // An empty name and size 0 change only colour and style.
    w.SetFont(QString(), 0, kAzul, {fsUnderline});
    EXPECT_EQ(w.CurrentFontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(w.CurrentFontSize(), 12);
    EXPECT_EQ(w.CurrentFontColor(), kAzul);
    EXPECT_EQ(w.FontKey(), QByteArray("F5"));  // underline has no font of its own
    // A negative size is treated like 0 and keeps the 12 set before, while the name and the style
    // are taken over.
    w.SetFont(QStringLiteral("Arial"), -3, 0, {fsBold});
    EXPECT_EQ(w.FontKey(), QByteArray("F2"));
    EXPECT_EQ(w.CurrentFontSize(), 12);

    w.BeginPage(100, 100);
    // Clear drops the pages but not the font, so a writer used for a second document starts with
    // the last font instead of the Helvetica 10 of a new one.
    w.Clear();
    EXPECT_EQ(w.PageCount(), 0);
    EXPECT_EQ(w.CurrentPage(), nullptr);
    EXPECT_EQ(w.CurrentFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(w.FontKey(), QByteArray("F2"));
    // An unknown key falls back to plain Helvetica instead of an empty font name.
    EXPECT_EQ(TPdfVectorialWriter::BaseFontName("F9"), QByteArray("Helvetica"));
}

struct LiteralCase {
    const char16_t* text;
    const char* literal;
};
std::ostream& operator<<(std::ostream& o, const LiteralCase& c) { return o << c.literal; }
class PdfStringCases : public ::testing::TestWithParam<LiteralCase> {};

// The result includes the surrounding brackets, so an empty text still gives a valid string, "()".
TEST_P(PdfStringCases, Windows1252WithEscapes)
{
    EXPECT_EQ(TPdfVectorialWriter::PdfString(QString::fromUtf16(GetParam().text)).toStdString(), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(Texts, PdfStringCases,
                         ::testing::Values(LiteralCase{u"Total", "(Total)"}, LiteralCase{u"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
                                           LiteralCase{u"Peña", "(Pe\\361a)"}, LiteralCase{u"\t~\x7f", "(\\011~\\177)"},
                                           LiteralCase{u"€ ‘x’ …", "(\\200 \\221x\\222 \\205)"},
                                           LiteralCase{u"Ωж", "(?\?)"}, LiteralCase{u"", "()"}));

struct NumberCase {
    double value;
    const char* text;
};
std::ostream& operator<<(std::ostream& o, const NumberCase& c) { return o << c.text; }
class PdfNumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(PdfNumberCases, ThreeDecimalsWithAPoint)
{
    ScopedFormatSettings spanish;  // a comma as the regional separator
    EXPECT_EQ(TPdfVectorialWriter::PdfNumber(GetParam().value).toStdString(), GetParam().text);
}

// An exact half is rounded away from zero: 72 / 128 = 0.5625 gives 0.563. A value that rounds to
// zero loses its minus sign, a carry may add a digit, as in 999.9996, and large values are written
// out in full because PDF has no exponent notation.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PdfNumberCases,
    ::testing::Values(NumberCase{10, "10.000"}, NumberCase{595.2756, "595.276"}, NumberCase{0, "0.000"},
                      NumberCase{-12.3456, "-12.346"}, NumberCase{0.0005, "0.001"}, NumberCase{-0.0004, "0.000"},
                      NumberCase{72.0 / 128, "0.563"}, NumberCase{1234567.8915, "1234567.892"},
                      NumberCase{128 / 255.0, "0.502"}, NumberCase{999.9996, "1000.000"},
                      NumberCase{1e16, "10000000000000000.000"}));

TEST(PdfWriter, NumbersRoundAsThePlatformFormatting)
{
    TFormatSettings point;
    // FormatFloat follows the settings it is given, so the point is fixed here to match what PDF
    // needs.
    point.DecimalSeparator = QLatin1Char('.');
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator rng(20240611);
    for (int i = 0; i < 20000; ++i) {
        // The upper bound is not included, so the scales run from 0.0001 to 100000000. The next
        // line spreads the value to both sides of zero.
        const double scale = std::pow(10.0, rng.bounded(-4, 9));
        const double v = (rng.generateDouble() * 2 - 1) * scale;
        ASSERT_EQ(TPdfVectorialWriter::PdfNumber(v).toStdString(), FormatFloat(QStringLiteral("0.000"), v, point).toStdString())
            << v;
    }
}

TEST(PdfWriter, ColoursAndPenWidths)
{
    EXPECT_EQ(TPdfVectorialWriter::PdfColor(0), QByteArray("0.000 0.000 0.000"));
    // The bytes are blue 80, green FF and red 00, and they are written in the order red, green,
    // blue.
    EXPECT_EQ(TPdfVectorialWriter::PdfColor(0x80FF00), QByteArray("0.000 1.000 0.502"));
    EXPECT_EQ(TPdfVectorialWriter::PdfColor(kBtnFace), QByteArray("0.941 0.941 0.941"));

    TPdfVectorialWriter w;
    w.BeginPage(210, 297);
    // The width is pixels x 72 / dots per inch: 2 x 72 / 150 = 0.96. A width below 1 counts as one
    // pixel, so -5 at 600 gives 72 / 600 = 0.12, and a resolution of 0 counts as 150.
    w.DrawLine(0, 0, 1, 1, 2, 150, 0, psSolid);
    w.DrawLine(0, 0, 1, 1, 0, 0, 0, psSolid);
    w.DrawLine(0, 0, 1, 1, 1, 72, 0, psDashDotDot);
    w.DrawLine(0, 0, 1, 1, -5, 600, 0, psInsideFrame);
    const QList<QByteArray>& c = w.Page(0).Content;
    // Each line adds two entries, the dash pattern and then the stroke, so the widths are at the
    // odd positions and the patterns at the even ones.
    ASSERT_EQ(c.size(), 8);
    EXPECT_TRUE(c[1].contains(" 0.960 w ")) << c[1].constData();
    EXPECT_TRUE(c[3].contains(" 0.480 w ")) << c[3].constData();
    EXPECT_TRUE(c[5].contains(" 1.000 w ")) << c[5].constData();
    EXPECT_TRUE(c[7].contains(" 0.120 w ")) << c[7].constData();
    // Of the pen styles used here none is dotted, so psDashDotDot and psInsideFrame come out solid
    // as well.
    for (int i : {0, 2, 4, 6})
        EXPECT_EQ(c[i], QByteArray("[] 0 d"));
}

}  // namespace
