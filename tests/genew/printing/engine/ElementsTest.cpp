// What the elements print: expressions, concatenations, copy legends, inline
// marks, and the codes read back from a 300-dpi render of the PDF file.
#define ZX_USE_UTF8 1
#include "tests/genew/printing/engine/EngineFixture.h"
#include "tests/genew/printing/PdfTools.h"
#include "tests/support/TestSupport.h"

#include "platform/core/FormatSettings.h"

#include <ZXing/ReadBarcode.h>

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Each test prints a small form to a PDF file and looks at what arrived there: words, decoded
// symbols or the images held by the engine. Some call a method of the engine directly, without
// printing.
class Elements : public ::testing::Test {
protected:
    void SetUp() override { HandOver(QStringLiteral("F")); }
    // One document run to a PDF file; the words pdftotext finds.
    QList<pdftools::Word> run(const QString& form, std::function<void(Documents&)> fill = {})
    {
        services.form(QStringLiteral("F"), form);
        Documents docs;
        if (fill)
            fill(docs);
        else
            docs.add(1, QStringLiteral("Zubiri"));
        TMotorImpreso m;
        docs.attach(m);
        m.ImpresoraIncondicional = QStringLiteral("PDF:") + path();
        m.ImprimirDocumento();
        EXPECT_EQ(pdftools::qpdfCheck(path()), QString());
        return pdftools::words(path());
    }
    QString path() const { return dir.filePath(QStringLiteral("e.pdf")); }
    // Words are joined by one blank whatever their distance on the page. A page without text gives
    // an empty string.
    static QString textOf(const QList<pdftools::Word>& ws)
    {
        QStringList t;
        for (const auto& w : ws)
            t << w.text;
        return t.join(QLatin1Char(' '));
    }

    ScopedFormatSettings spanish;
    FakeServices services;
    ScopedSeam<ServiciosImpreso> seam{services};
    QTemporaryDir dir;
};

// With Total 2 and Numero 1, the first case is 2 * 3 + 1 = 7. The second is (1 + 2) * 3 = 9, where
// the usual precedence would give 7. The last is (7.5 - 2) * 2 = 11 and shows that "x" multiplies
// like "*".
TEST_F(Elements, ExpressionsRunLeftToRightWithoutPrecedence)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    struct Case {
        const char* expr;
        const char* shown;
    };
    // Total 2, Numero 1 (the document's), literals in the regional format.
    const Case cases[] = {
        {"Total * 3 + Numero", "7,00"},
        {"Numero + Total * 3", "9,00"},
        {"Total*3", "0,00"},  // no blanks around the operator: one operand that reads as 0
        {"10 / 0", "0,00"},   // a division by 0 gives 0
        {"7,5 - Total x 2", "11,00"},
    };
    for (const Case& c : cases) {
        const auto ws = run(QStringLiteral("[CABECERA]\r\nExpr=20;20;0;%1;;0.00\r\n").arg(QLatin1String(c.expr)),
                            [](Documents& d) {
                                d.add(1, QStringLiteral("x"));
                                // The row has to be put in edit mode before the field is changed
                                // and posted before the engine reads it.
                                d.temporal.Edit();
                                d.temporal.FieldByName(QStringLiteral("Total"))->SetAsFloat(2);
                                d.temporal.Post();
                            });
        EXPECT_EQ(textOf(ws), QLatin1String(c.shown)) << c.expr;
    }
}

// The parts are joined by plus signs, and a backslash keeps a plus inside a literal from being
// taken for a joint. CHR codes are turned into characters even within quotes, here a line break.
// An unknown field raises an exception instead of giving an empty text.
TEST_F(Elements, ConcatenationsJoinLiteralsFieldsAndProtectedPlusSigns)
{
    Documents docs;
    docs.add(1, QStringLiteral("Zubiri"));
    TMotorImpreso m;
    EXPECT_EQ(m.EvaluarConcatenacion(QStringLiteral("\"Sr. \" + Cliente + \" 1\\+1\" + \"CHR(13)CHR(10)\""), &docs.temporal),
              QStringLiteral("Sr. Zubiri 1+1\r\n"));
    EXPECT_THROW(m.EvaluarConcatenacion(QStringLiteral("NoExiste"), &docs.temporal), std::exception);
}

// A link names a table and the values for its key fields. These may come from quoted literals,
// from an expression or from a reference in the document's Cliente: "OF:1234/2" is split into
// Numero 1234 and Secuencia 2. Most tables hold two rows with the same first key value, so a
// search that ignored the second would stop at the wrong record.
TEST_F(Elements, LinksFindTheirRecordByFieldsLiteralsAndDocumentReferences)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    // Builds a table of text fields in memory. The caller owns it, and the services are given a
    // bare pointer, so the tables have to stay alive until the last run is over.
    auto table = [](std::initializer_list<const char*> fields, std::initializer_list<QVariantList> rows) {
        auto t = std::make_unique<TClientDataSet>();
        for (const char* f : fields)
            t->MutableFieldDefs() << TFieldDef{f, ftString, 20};
        t->CreateDataSet();
        for (const QVariantList& r : rows)
            t->AppendRecord(r);
        return t;
    };
    auto orden = table({"Numero", "Secuencia", "Texto"}, {{"1234", "1", "Primera"}, {"1234", "2", "Segunda"}});
    auto pedido = table({"Numero", "Linea", "Texto"}, {{"77", "1", "Arandela"}, {"77", "3", "Tornillo"}});
    auto incidencia = table({"Numero", "Texto"}, {{"55", "Incidencia"}});
    auto trabajo = table({"Orden", "Unidad", "Texto"}, {{"9", "C1", "Comprada"}, {"9", "E1", "Externa"}});
    // The two keys begin alike. The document's Serie A and Numero 1 have to be joined to "A|1" to
    // reach "Plano"; the series alone would find "Suelto".
    auto docutron = table({"NombreTabla", "ClaveTabla", "Texto"}, {{"PEDIDO", "A", "Suelto"}, {"PEDIDO", "A|1", "Plano"}});
    services.linked[QStringLiteral("ORDEN")] = {orden.get(), QStringLiteral("Numero;Secuencia")};
    services.linked[QStringLiteral("PEDIDOCLI")] = {pedido.get(), QStringLiteral("Numero;Linea")};
    services.linked[QStringLiteral("INCID")] = {incidencia.get(), QStringLiteral("Numero")};
    services.linked[QStringLiteral("UNIDADOT")] = {trabajo.get(), QStringLiteral("Orden;Unidad")};
    services.linked[QStringLiteral("DOCUTRON")] = {docutron.get(), QStringLiteral("NombreTabla;ClaveTabla")};
    struct Case {
        const char* reference;  // the document's Cliente
        const char* link;
        const char* field;
        const char* shown;
    };
    const Case cases[] = {
        {"OF:1234/2", "ORDEN>Cliente", "ORDEN.Texto", "Segunda"},
        {"PP:77/3", "PEDIDOCLI>Cliente", "PEDIDOCLI.Texto", "Tornillo"},
        {"II:55", "INCID>Cliente", "INCID.Texto", "Incidencia"},
        {"UE:9/E1", "UNIDADOT>Cliente", "UNIDADOT.Texto", "Externa"},
        {"UC:9/C1", "UNIDADOT>Cliente", "UNIDADOT.Texto", "Comprada"},
        {"x", "ORDEN>\"1234\";\"1\"", "ORDEN.Texto", "Primera"},
        {"x", "ORDEN.Fija>\"1234\";\"2\"", "ORDEN.Fija.Texto", "Segunda"},
        // The record key of a stored document: fields joined by a bar.
        {"x", "DOCUTRON>\"PEDIDO\";\"Serie+\"|\"+Numero\"", "DOCUTRON.Texto", "Plano"},
        {"OF:999/1", "ORDEN>Cliente", "ORDEN.Texto", ""},  // no such order: nothing printed
    };
    for (const Case& c : cases) {
        const auto ws = run(QStringLiteral("[SISTEMA]\r\nConexion=%1\r\n[CABECERA]\r\nConc=20;20;0;%2\r\n")
                                .arg(QLatin1String(c.link), QLatin1String(c.field)),
                            [&](Documents& d) { d.add(1, QString::fromLatin1(c.reference)); });
        EXPECT_EQ(textOf(ws), QLatin1String(c.shown)) << c.reference << " " << c.link;
    }
}

// The body has room for one 5 mm line between 60 and 65 mm, so two lines make two pages. A text
// beginning with "QR tributario" is printed on the first one only, and OriginalCopia without texts
// of its own starts with ORIGINAL.
TEST_F(Elements, CopyLegendsAndFirstPageLegends)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    const auto ws = run(QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=65\r\n"
                                       "[CABECERA]\r\nVari=20;20;0;OriginalCopia\r\nText=100;20;0;QR tributario\r\n"
                                       "[LINEAS]\r\nCamp=20;0;0;Descripcion\r\n"),
                        [](Documents& d) { d.add(1, QStringLiteral("x"), 2); });
    // Two pages of one line each: the legend stays on page 1.
    int qr = 0;
    for (const auto& w : ws)
        qr += w.text == QLatin1String("QR") ? 1 : 0;
    EXPECT_EQ(qr, 1);
    EXPECT_TRUE(textOf(ws).startsWith(QStringLiteral("ORIGINAL")));
}

TEST_F(Elements, InlineMarksAreTakenOffTheTextUpToTheFirstOtherCharacter)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<N><R>Aviso", "Aviso"},
        {"  <14>Grande", "  Grande"},   // blanks before the marks are kept
        {"</><N>Igual", "<N>Igual"},    // "</>" ends the reading
        {"<X>Raro", "<X>Raro"},         // an unknown mark stays
        {"<N sin cierre", "<N sin cierre"},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that what one text's marks have set cannot carry over to
        // the next.
        TMotorImpreso e;
        EXPECT_EQ(e.AplicarMarcasTexto(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

struct Decoded {
    bool valid = false;
    std::string text;
};

// Gives a list with exactly one entry, also when nothing was recognised, so callers can look at
// the first element and its valid flag.
QList<Decoded> ReadAll(const QImage& image, ZXing::BarcodeFormats formats)
{
    // The decoder is told to expect one byte of brightness per pixel, so the image has to be in
    // that format first.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // The row length is passed explicitly because QImage pads its rows to multiples of four bytes;
    // for widths that are not such a multiple the rows would otherwise appear shifted.
    const ZXing::Result r = ZXing::ReadBarcode(
        ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
        hints);
    return {Decoded{r.isValid(), r.text()}};
}

// Page 1 of the PDF at 300 dpi, cropped to a box in millimetres.
QImage Render(const QString& pdf, QRectF mm)
{
    QTemporaryDir d;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), pdf, d.filePath(QStringLiteral("p"))});
    p.waitForFinished(60000);
    // pdftoppm adds the page number to the prefix "p". If it failed, the image is null, and so is
    // the cropped copy that the caller receives.
    QImage page(d.filePath(QStringLiteral("p-1.png")));
    // Pixels per millimetre, about 11.8: a margin of 10 mm becomes 118 pixels.
    const double k = 300 / 25.4;
    return page.copy(QRect(int(mm.x() * k), int(mm.y() * k), int(mm.width() * k), int(mm.height() * k)));
}

TEST_F(Elements, CodesDecodeBackFromTheRenderedPdf)
{
    VOSKELT_REQUIRE_TOOL("pdftoppm");
    struct Case {
        const char* name;
        const char* element;
        QRectF crop;  // mm around the symbol with a white margin
        ZXing::BarcodeFormat format;
        const char* expected;
    };
    // The UPC-A case gives 11 digits; the check digit 2 is added, and the reader reports the
    // symbol as EAN-13, which puts a zero in front: 0123456789012.
    const Case cases[] = {
        {"QR", "QRCd=20;20;60;60;\"Factura \" + Cliente", {10, 10, 60, 60}, ZXing::BarcodeFormat::QRCode, "Factura Zubiri"},
        {"DataMatrix", "DMtx=20;20;50;50;Cliente + \"-7\"", {10, 10, 50, 50}, ZXing::BarcodeFormat::DataMatrix, "Zubiri-7"},
        // Code 128 modules are a millimetre at magnification 1: half of that fits the box.
        {"Code128", "CBar=20;20;140;40;Camp:Cliente;Code128;0,5", {10, 10, 140, 40}, ZXing::BarcodeFormat::Code128, "Zubiri"},
        {"Code128 turned", "CBar=20;20;45;120;Conc:\"AB\" + Cliente;Code128;0,5;Girar+90", {10, 10, 45, 120},
         ZXing::BarcodeFormat::Code128, "ABZubiri"},
        {"UPCA", "CBar=20;20;100;50;12345678901;UPCA", {10, 10, 100, 50}, ZXing::BarcodeFormat::EAN13, "0123456789012"},
    };
    for (const Case& c : cases) {
        run(QStringLiteral("[CABECERA]\r\n") + QString::fromUtf8(c.element) + QStringLiteral("\r\n"));
        // The crop begins 10 mm before the symbol on both axes, since readers need blank space
        // around a code to find its edges.
        const QImage img = Render(path(), c.crop);
        ASSERT_FALSE(img.isNull()) << c.name;
        const auto d = ReadAll(img, c.format);
        EXPECT_TRUE(d[0].valid) << c.name;
        EXPECT_EQ(d[0].text, c.expected) << c.name;
    }
}

// The text NULL, an empty text and a field that does not exist all leave the place of the code
// blank, and the run still yields a valid file.
TEST_F(Elements, CodesThatDrawNothing)
{
    VOSKELT_REQUIRE_TOOL("pdftoppm");
    for (const char* element : {"QRCd=20;20;60;60;\"NULL\"", "DMtx=20;20;50;50;\"\"", "QRCd=20;20;60;60;NoExiste"}) {
        // The word stands at 100 mm, outside the cropped square from 10 to 70 mm, so it adds
        // nothing to the count of dark pixels.
        run(QStringLiteral("[CABECERA]\r\nText=100;100;0;sigue\r\n") + QString::fromUtf8(element) + QStringLiteral("\r\n"));
        const QImage img = Render(path(), {10, 10, 60, 60}).convertToFormat(QImage::Format_Grayscale8);
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        EXPECT_EQ(dark, 0) << element;
    }
}

// Three lines at one per page make three pages, each with the header. The code of the QRSDH field
// is drawn on page 1 alone, that of Cliente on all three, hence 2, 1 and 1 images.
TEST_F(Elements, QrsdhOnlyOnTheFirstPageOfADocument)
{
    services.form(QStringLiteral("F"), QStringLiteral("[SISTEMA]\r\nInicioLineas=60\r\nAlturaLinea=5\r\nFinLineas=65\r\n"
                                                      "[CABECERA]\r\nQRCd=20;20;40;40;QRSDH\r\nQRCd=60;20;80;40;Cliente\r\n"
                                                      "[LINEAS]\r\nCamp=20;0;0;Descripcion\r\n"));
    Documents docs(false, false, false);
    // The table built below takes the place of this one; docs supplies just the lines.
    docs.temporal.Close();
    TClientDataSet t;
    t.MutableFieldDefs() << TFieldDef{"CodigoTemporal", ftInteger} << TFieldDef{"Cliente", ftString, 20}
                         << TFieldDef{"QRSDH", ftString, 20};
    t.CreateDataSet();
    t.AppendRecord({1, QStringLiteral("Zubiri"), QStringLiteral("sdh")});
    for (int l = 1; l <= 3; ++l)
        docs.line(1, l, QStringLiteral("l"), 1);
    TMotorImpreso m;
    m.SetTablas(&t, &docs.lineas, QStringLiteral("CodigoTemporal"), QStringLiteral("CodigoTemporal;Linea;LineaMemo"));
    m.ImpresoraIncondicional = QStringLiteral("PDF:") + path();
    m.ImprimirDocumento();
    // Asserted, because the checks that follow reach for pages by index.
    ASSERT_EQ(m.Pdf().PageCount(), 3);
    EXPECT_EQ(m.Pdf().Page(0).Images.size(), 2u);
    EXPECT_EQ(m.Pdf().Page(1).Images.size(), 1u);
    EXPECT_EQ(m.Pdf().Page(2).Images.size(), 1u);
}

// In a simulation the form is shown without data: the field prints its name, shortened from
// CodigoCliente to C.Cliente. Both codes are left out, so the unknown field in the bar code causes
// no error.
TEST_F(Elements, ASimulationPrintsFieldNamesAndSkipsCodes)
{
    VOSKELT_REQUIRE_TOOL("pdftotext");
    HandOver(QStringLiteral("F"), false, QStringLiteral("fGENEIMPR"));
    const auto ws = run(QStringLiteral("[CABECERA]\r\nCamp=20;20;0;CodigoCliente\r\nQRCd=20;40;40;60;Cliente\r\n"
                                       "CBar=20;70;100;90;Camp:NoExiste;Code39\r\n"));
    EXPECT_EQ(textOf(ws), QStringLiteral("C.Cliente"));
    EXPECT_EQ(QFile(path()).size() > 0, true);
}

// The list gives the bytes 27, 64 and 65. The "x" is skipped, and the empty entry ends the
// reading, so 66 is not sent. The text at column 3, row 2 is reached with two line feeds and three
// blanks, and its ñ goes out as a plain n.
TEST_F(Elements, RawCodesGoToThePrinterWithoutAccents)
{
    services.form(QStringLiteral("F"), QStringLiteral("[CABECERA]\r\nAsci=27,64,x,65,,66\r\nText=3;2;0;Año\r\n"));
    TRegistroImpreso& f = services.forms[QStringLiteral("F")];
    f.Modo = QStringLiteral("Texto");
    Documents docs;
    docs.add(1, QStringLiteral("z"));
    TMotorImpreso m;
    m.SinDialogoImpresora = true;
    docs.attach(m);
    m.ImpresoraIncondicional = QStringLiteral("Etiquetas");
    m.ImprimirDocumento();
    ASSERT_TRUE(services.printer);
    EXPECT_EQ(services.printer->raw, QByteArray("\x1b@A\n\n   Ano\r"));
}

}  // namespace
