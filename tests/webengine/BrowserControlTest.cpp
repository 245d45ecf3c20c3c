// The browser control on Qt WebEngine: pages from 127.0.0.1 whose scripts
// write into them, the web-browser window's buttons and panel, and printing.
#include "genew/datamodule/ImpresionQR.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/TfGENEWEBB.h"
#include "platform/webengine/WebEngine.h"
#include "platform/widgets/WebView.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Before the application object exists, as the program does.
const bool preparadoControl = [] {
    prepareWebEngine();
    return true;
}();


// The number is computed by the script, so "42" can be read from the page if the script ran;
// without scripts the paragraph keeps "sin guion".
const QByteArray PaginaConGuion =
    "<html><head><title>Guion</title></head><body><p id=\"x\">sin guion</p>"
    "<script>document.getElementById('x').textContent = 'Escrito por el guion ' + (6 * 7);</script>"
    "</body></html>";

// Gives each test its own page server and temporary folder and an installed engine. The body of a
// test does not run when SetUp skips, but TearDown does, so the factory is taken out in either
// case and the skip needs no cleaning up of its own.
class ControlNavegador : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(preparadoControl);
        installWebEngine();
        // A machine where the engine cannot start skips, saying so.
        std::unique_ptr<WebView> prueba(createWebView());
        prueba->setHtml(QStringLiteral("<p>listo</p>"));
        if (!prueba->waitForLoad(30000) || !prueba->pageText().contains(QLatin1String("listo")))
            GTEST_SKIP() << "Qt WebEngine does not start on this display";
        servidor.contentType = "text/html; charset=utf-8";
        servidor.body = PaginaConGuion;
    }
    void TearDown() override { Seam<WebViewFactory>::install(nullptr); }

    void escribir(const QString& nombre, const QByteArray& datos)
    {
        // The destructor closes the file and writes out what is buffered, so the page is complete
        // on disk once the helper returns. A failed ASSERT leaves just this helper, not the test
        // that called it.
        QFile f(dir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }

    testsupport::FakeHttpServer servidor;
    QTemporaryDir dir;
};

TEST_F(ControlNavegador, TheWindowRunsThePageScriptAndShowsItsPanelOnlyWhenInteractive)
{
    struct Visto {
        bool panel = false, guiones = false;
        QString texto, direccion;
    } visto;
    // Runs in place of the user while the dialog is open and copies what it sees into visto, so
    // that the checks do not touch the window after ShowWebBrowser has returned. The cast holds
    // because both calls below open a TfGENEWEBB.
    auto mirar = [&visto](QDialog& d) {
        auto& w = static_cast<TfGENEWEBB&>(d);
        EXPECT_TRUE(w.WebBrowser1->waitForLoad());
        // isHidden tells whether the panel itself was hidden, whereas isVisible would also depend
        // on its parents being on screen.
        visto = {!w.PanelControl->isHidden(), w.WebBrowser1->runsScripts(), w.WebBrowser1->pageText(), w.URL->text()};
        return 0;
    };
    auto& user = testsupport::defaultUser();
    // Queued twice, one handler for each ShowWebBrowser call below.
    user.dialog(mirar).dialog(mirar);
    ShowWebBrowser(servidor.url("/pagina.html"), QString());
    EXPECT_FALSE(visto.panel);
    EXPECT_TRUE(visto.guiones);
    EXPECT_TRUE(visto.texto.contains("Escrito por el guion 42")) << s(visto.texto);
    EXPECT_FALSE(visto.texto.contains("sin guion"));
    EXPECT_EQ(s(visto.direccion), s(servidor.url("/pagina.html")));
    ShowWebBrowser(servidor.url("/pagina.html"), "Modo=Interactivo");
    EXPECT_TRUE(visto.panel);
}

TEST_F(ControlNavegador, BackAndForwardWalkTheHistory)
{
    escribir("segunda.html", "<p>Segunda página</p>");
    TfGENEWEBB w;
    w.URL->setText(servidor.url("/primera.html"));
    w.pbAplicar->click();
    ASSERT_TRUE(w.WebBrowser1->waitForLoad());
    w.Navegar(dir.filePath("segunda.html"));
    ASSERT_TRUE(w.WebBrowser1->waitForLoad());
    EXPECT_TRUE(w.WebBrowser1->pageText().contains("Segunda página"));
    // The page just loaded is the newest in the history, so there is nothing ahead until the back
    // button is used.
    EXPECT_FALSE(w.WebBrowser1->canGoForward());

    w.pbAnterior->click();
    ASSERT_TRUE(w.WebBrowser1->waitForLoad());
    EXPECT_TRUE(w.WebBrowser1->pageText().contains("Escrito por el guion 42")) << s(w.WebBrowser1->pageText());
    EXPECT_EQ(s(w.URL->text()), s(servidor.url("/primera.html")));

    w.pbSiguiente->click();
    ASSERT_TRUE(w.WebBrowser1->waitForLoad());
    EXPECT_TRUE(w.WebBrowser1->pageText().contains("Segunda página"));
    // The address box shows the plain path that was given to Navegar, not a file URL.
    EXPECT_EQ(s(w.URL->text()), s(dir.filePath("segunda.html")));
}

TEST_F(ControlNavegador, TextsAreShownThroughAFileAndTheBlankPageEmptiesIt)
{
    std::unique_ptr<WebView> control(createWebView());
    // The script joins 'Pedido ' and 25, so the text "Pedido 25" proves that the page was run and
    // not merely shown.
    MostrarTextoEnWebBrowser("<p id=\"p\"></p><script>document.getElementById('p').textContent = 'Pedido ' + 25;</script>",
                             control.get());
    ASSERT_TRUE(control->waitForLoad());
    EXPECT_EQ(s(control->pageText()), "Pedido 25");
    EXPECT_TRUE(control->url().isLocalFile());
    NavegarAPaginaEnBlanco(control.get());
    ASSERT_TRUE(control->waitForLoad());
    EXPECT_EQ(s(control->pageText()), "");
}

// The print dialog accepted and the job written to a PDF file.
class ImpresoraPDF : public DestinoImpresion {
public:
    explicit ImpresoraPDF(const QString& archivo) : archivo(archivo) {}
    void Preparar(QPrinter& p) override
    {
        // Sends the job to a file in place of a printer; the format is set outright, so it does
        // not hang on the file name's extension.
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(archivo);
    }
    QString archivo;
};

TEST_F(ControlNavegador, PrintingThePageGivesAPageWithItsText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        VOSKELT_SKIP_MISSING() << "pdftoppm (poppler-utils) is missing";
    std::unique_ptr<WebView> control(createWebView());
    // The control is never shown in this test, so it gets its size by hand before the page is laid
    // out.
    control->resize(800, 600);
    control->load(QUrl(servidor.url("/pagina.html")));
    ASSERT_TRUE(control->waitForLoad());
    ImpresoraPDF pdf(dir.filePath("pagina.pdf"));
    // Declared after pdf and so destroyed before it: the seam never refers to a destination that
    // is already gone.
    ScopedSeam<DestinoImpresion> destino(pdf);
    testsupport::defaultUser().print(true);
    ImprimirWebBrowser(control.get());
    ASSERT_TRUE(QFile::exists(pdf.archivo));
    // The engine prints the page as a picture: its first page, in grey
    // levels, must hold dark pixels (the text) and only one page is there.
    QProcess p;
    // 50 dots per inch are enough to tell text from blank paper and keep the pixel loop short: an
    // A4 page comes to about 413 by 585 pixels.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"), pdf.archivo,
                                         dir.filePath("pagina")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // pdftoppm writes one image per page, adding the page number and .pgm to the given name, so
    // the number of matches is the number of pages. The PDF itself does not match the pattern.
    const QStringList imagenes = QDir(dir.path()).entryList({QStringLiteral("pagina*.pgm")});
    ASSERT_EQ(imagenes.size(), 1) << s(imagenes.join(' '));
    const QImage img(dir.filePath(imagenes[0]));
    ASSERT_FALSE(img.isNull());
    // Counts the pixels darker than middle grey, each comparison adding 0 or 1. More than 20 are
    // asked for, so that a few specks do not pass for text.
    int oscuros = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            oscuros += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(oscuros, 20) << "a blank page";
}

}  // namespace
