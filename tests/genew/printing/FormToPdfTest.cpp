// A print form driven through the language into the PDF writer, the way the
// engine bridges them: texts land where the coordinate formulas put them.
#include "genew/printing/forms/TLenguajeImpreso.h"
#include "genew/printing/pdf/TPdfVectorialWriter.h"
#include "platform/core/FormatSettings.h"
#include "tests/genew/printing/PdfTools.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The smallest engine: Text and Font to the writer, at the PDF positions.
class PdfBridge : public TEntornoImpreso {
public:
    // Keeps both arguments by reference, so the language and the writer must outlive the bridge;
    // the test declares them before it for that reason.
    PdfBridge(TLenguajeImpreso& l, TPdfVectorialWriter& w) : m_l(l), m_w(w) {}
    void EjecutarElemento(const TInstruccion& i) override
    {
        // Only these two kinds reach the writer; an instruction of another kind passes through and
        // draws nothing.
        if (i.Tipo == TClaveInstruccion::Text) {
            const TElementoTexto t = TElementoTexto::De(i);
            // PdfX and PdfY work from the language's current state, so the same instruction lands
            // lower on the page as NumeroLinea grows.
            m_w.DrawText(m_l.PdfX(t.X), m_l.PdfY(t.Y), t.Texto);
        } else if (i.Tipo == TClaveInstruccion::Font) {
            const TElementoFuente f = TElementoFuente::De(i);
            // The size shrinks with the vertical compression and the cast drops any fraction: 20 x
            // 0.5 gives 10, while 15 x 0.5 would give 7.
            m_w.SetFont(f.Nombre, static_cast<int>(f.Tamano * m_l.CompresionY), 0, {});
        }
    }

private:
    TLenguajeImpreso& m_l;
    TPdfVectorialWriter& m_w;
};

TEST(FormToPdf, TextsLandWhereTheFormulasPutThem)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    VOSKELT_REQUIRE_TOOL("pdftotext");
    TPdfVectorialWriter w;
    TLenguajeImpreso l;
    PdfBridge bridge(l, w);
    // Must be set before the first EjecutarInstruccion, because the writer gets its text and fonts
    // only through this bridge.
    l.SetEntorno(&bridge);
    TRegistroImpreso r;
    r.Formato = QStringLiteral("A4");
    r.Instrucciones = QStringLiteral(
        "[SISTEMA]\r\nMargenes=10;6\r\nCompresion=0,5;0,5\r\nInicioLineas=100\r\nAlturaLinea=8\r\nFinLineas=9999\r\n"
        "[CABECERA]\r\nFont=Arial;20\r\nText=20;20;0;Cabecera\r\n"
        "[LINEAS]\r\nText=30;0;0;Linea\r\n"
        "[PIE]\r\nText=40;4;0;Pie\r\n");
    // The form writes its compression as 0,5 with a decimal comma, so these settings have to be in
    // force before it is loaded; they last until the test ends.
    ScopedFormatSettings spanish;
    l.CargarImpreso(r);
    l.SepararSecciones();

    w.BeginPage(l.PaginaWidth, l.PaginaHeight);
    // The header runs first because it holds the form's only Font; the lines and the footer rely
    // on the writer keeping that font.
    for (const QString& line : l.InstrucCab)
        l.EjecutarInstruccion(line);
    l.EstaProcesandoLineas = true;
    for (l.NumeroLinea = 1; l.NumeroLinea <= 3; ++l.NumeroLinea)
        for (const QString& line : l.InstrucLin)
            l.EjecutarInstruccion(line);
    l.EstaProcesandoLineas = false;
    // With this flag on and the lines flag off, the footer follows the last line: (4 + 12 + 100 +
    // 24) x 0.5 = 70 mm.
    l.EstaProcesandoPie = true;
    for (const QString& line : l.InstrucPie)
        l.EjecutarInstruccion(line);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impreso.pdf"));
    w.SaveToFile(path);
    EXPECT_EQ(pdftools::qpdfCheck(path).toStdString(), "");

    // Millimetres on the page: (x + margin / compression) x compression, and
    // for the body and a flowing footer the line position added before the
    // compression. Font 20 at compression 0.5 is 10 points.
    const struct {
        const char* text;
        double xMM, yMM;
    } expected[] = {
        {"Cabecera", (20 + 20) * 0.5, (20 + 12) * 0.5},
        {"Linea", (30 + 20) * 0.5, (0 + 12 + 100 + 0 * 8) * 0.5},
        {"Linea", (30 + 20) * 0.5, (0 + 12 + 100 + 1 * 8) * 0.5},
        {"Linea", (30 + 20) * 0.5, (0 + 12 + 100 + 2 * 8) * 0.5},
        {"Pie", (40 + 20) * 0.5, (4 + 12 + 100 + 3 * 8) * 0.5},
    };
    const QList<pdftools::Word> words = pdftools::words(path);
    // Fatal on purpose, as the loop below indexes five words. Each text in the form is a single
    // word, so one word stands for one Text instruction.
    ASSERT_EQ(words.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(words[i].text, QString::fromLatin1(expected[i].text));
        EXPECT_NEAR(words[i].xMin, TPdfVectorialWriter::MmToPt(expected[i].xMM), 0.01) << i;
        // Both offsets go with text of 10 points, so another font size in the form needs new ones.
        // For the header, 16 mm is about 45.35 points, which puts the expected yMax near 55.62.
        EXPECT_NEAR(words[i].yMax - 0.207 * 10, TPdfVectorialWriter::MmToPt(expected[i].yMM) + 8.2, 0.01) << i;
    }
}

// Random drawings, odd numbers and any text still make a file qpdf accepts.
TEST(FormToPdf, RandomDrawingsStayValidPdf)
{
    VOSKELT_REQUIRE_TOOL("qpdf");
    // The fixed seed makes the same build draw the same pages on each run, so a failure can be
    // repeated.
    QRandomGenerator rng(77);
    const double odd[] = {0, -0.0, 1e-9, -5, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    // One value in four comes from the odd table, whose eight entries must match the bound of 8;
    // the rest lie from -50 up to 350, so some fall off the page.
    auto value = [&]() { return rng.bounded(4) == 0 ? odd[rng.bounded(8)] : rng.generateDouble() * 400 - 50; };
    TPdfVectorialWriter w;
    for (int page = 0; page < 5; ++page) {
        w.BeginPage(rng.bounded(1, 1000), rng.bounded(1, 1000));
        for (int op = 0; op < 200; ++op) {
            switch (rng.bounded(5)) {
            case 0: {
                QString text;
                // Up to 29 UTF-16 units from the whole range, so control characters and unpaired
                // surrogates turn up too.
                for (int i = rng.bounded(0, 30); i > 0; --i)
                    text.append(QChar(static_cast<char16_t>(rng.bounded(0, 0x10000))));
                w.SetFont(rng.bounded(2) ? QStringLiteral("Courier") : QString(), rng.bounded(-2, 40),
                          static_cast<TColor>(rng.generate()), TFontStyles());
                w.DrawText(value(), value(), text);
                break;
            }
            case 1:
                w.DrawLine(value(), value(), value(), value(), rng.bounded(-3, 10), rng.bounded(-3, 600),
                           static_cast<TColor>(rng.generate()), static_cast<TPenStyle>(rng.bounded(9)));
                break;
            case 2:
                w.DrawRect(value(), value(), value(), value(), value(), value(), rng.bounded(-3, 10),
                           rng.bounded(-3, 600), static_cast<TColor>(rng.generate()),
                           static_cast<TPenStyle>(rng.bounded(9)), static_cast<TColor>(rng.generate()),
                           static_cast<TBrushStyle>(rng.bounded(8)));
                break;
            case 3: {
                // Sides run from 0 to 19; a zero side gives a null image, so DrawGraphic meets
                // that case as well.
                QImage img(rng.bounded(0, 20), rng.bounded(0, 20), QImage::Format_ARGB32);
                img.fill(static_cast<QRgb>(rng.generate()));
                w.DrawGraphic(value(), value(), value(), value(), img);
                break;
            }
            // The fifth outcome draws nothing, so a page holds fewer than 200 operations as a
            // rule.
            default:
                break;
            }
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("azar.pdf"));
    w.SaveToFile(path);
    EXPECT_EQ(pdftools::qpdfCheck(path).toStdString(), "");
}

}  // namespace
