// The assistant's page in the browser control on Qt WebEngine: served from
// the page folder, its script object defined, a "delete-question" message
// back to the window, and the page saved as a PDF.
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/webengine/WebEngine.h"
#include "platform/widgets/WebView.h"
#include "tests/genew/dialogs/AsistenteFalso.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs while the static objects are set up, so before main and before a test can create a view.
// The true it leaves behind lets each test assert that the preparation has happened.
const bool preparadoAsistente = [] {
    prepareWebEngine();
    return true;
}();

// Waits by running the event loop, because page loads, script results and window messages arrive
// as events that a plain sleep would hold back. The condition is evaluated once more after it has
// held or the time is over, so it must bear being called repeatedly.
bool Esperar(const std::function<bool()>& condicion, int ms = 60000)
{
    QDeadlineTimer fin(ms);
    // The 50 is the most milliseconds one turn may spend on events, so a steady stream of them
    // cannot keep the condition and the deadline from being looked at.
    while (!condicion() && !fin.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condicion();
}

TEST(AssistantPage, ThePageLoadsFromItsFolderTalksBackAndPrintsToPdf)
{
    ASSERT_TRUE(preparadoAsistente);
    installWebEngine();
    {
        std::unique_ptr<WebView> prueba(createWebView());
        prueba->setHtml(QStringLiteral("<p>listo</p>"));
        if (!prueba->waitForLoad(30000) || !prueba->pageText().contains(QLatin1String("listo"))) {
            // GTEST_SKIP leaves the test at once and the line at its end is not reached, so the
            // factory is taken out here first.
            Seam<WebViewFactory>::install(nullptr);
            GTEST_SKIP() << "Qt WebEngine does not start on this display";
        }
    }
    AsistenteFalso ia;
    ia.respuestas = {"Primera respuesta", "Segunda respuesta"};
    ServiciosVentanaIA servicios;
    servicios.ConfiguracionIA = [] { return QStringLiteral("ChatGPTAPIKey=sk-x"); };
    TfGENECIAG w(servicios);
    w.AttachedFile = "datos.csv";
    w.Params = "Origen:TfGENEPREV";
    w.show();
    Preguntar(w, "Primera");
    Preguntar(w, "Segunda");
    ASSERT_TRUE(w.EdgeBrowser->waitForLoad(30000));
    EXPECT_EQ(w.EdgeBrowser->url().scheme().toStdString(), "voskelt-pagina");
    // The text is polled, not read once, so an answer that reaches the page after the load has
    // ended still counts.
    EXPECT_TRUE(Esperar([&] { return w.EdgeBrowser->pageText().contains("Segunda respuesta"); }));

    // A delete button of the last question, as a template would place it.
    w.EdgeBrowser->runScript(QStringLiteral(
        "(function t(){ if (!window.KessarERPGeneciagScripts || !window.voskeltHost) { setTimeout(t, 50); return; }"
        " var q = document.querySelectorAll('.ai-question'); var b = document.createElement('button');"
        " q[q.length - 1].appendChild(b); window.KessarERPGeneciagScripts.deleteQuestion(b); })();"));
    // The script retries every 50 ms until both script objects exist, and the deletion comes back
    // as a message, so the conversation changes some time after runScript. "Segunda" stands in the
    // question and in its answer, so its absence shows that both are gone.
    EXPECT_TRUE(Esperar([&] { return !w.TheConversation().contains("Segunda"); }));
    EXPECT_TRUE(w.TheConversation().contains("Primera respuesta"));

    QTemporaryDir d;
    bool exito = false;
    // The result is checked right after the call, so the test requires the callback to have run
    // before ExportToPdf returns.
    EXPECT_TRUE(w.ExportToPdf(d.filePath("c.pdf"), [&](bool ok) { exito = ok; }));
    EXPECT_TRUE(exito);
    QFile pdf(d.filePath("c.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    w.close();
    Seam<WebViewFactory>::install(nullptr);
}

TEST(AssistantPage, BothPagesShowAtTheMenuFontsSizeOverTen)
{
    ASSERT_TRUE(preparadoAsistente);
    installWebEngine();
    {
        std::unique_ptr<WebView> prueba(createWebView());
        prueba->setHtml(QStringLiteral("<p>listo</p>"));
        if (!prueba->waitForLoad(30000) || !prueba->pageText().contains(QLatin1String("listo"))) {
            Seam<WebViewFactory>::install(nullptr);
            GTEST_SKIP() << "Qt WebEngine does not start on this display";
        }
    }
    // StartupSettings gives a reference to shared settings that each case overwrites; this copy
    // puts them back at the end for the tests that follow.
    const TStartupSettings antes = StartupSettings();
    // Without the framework the menu font has its 8 points; with it, 8
    // points scaled by the magnification (120 dpi over 96 gives 10).
    struct Caso {
        bool marco;
        int dpi;
        // The zoom expected is the font size over ten: 8 points give 0.8, and 8 * 120 / 96 = 10
        // points give 1.0. The first case has 120 dpi but no framework, so its size must stay at
        // 8.
        double zoom;
    } casos[] = {{false, 120, 0.8}, {true, 96, 0.8}, {true, 120, 1.0}};
    for (const Caso& c : casos) {
        StartupSettings().OpcionesAspecto = "ADO,evo,Coat";
        StartupSettings().MagnificacionDPI = c.dpi;
        StartupSettings().ReferenceDPI = 96;
        std::unique_ptr<TfGENEINIC> servicio;
        if (c.marco) {
            servicio = std::make_unique<TfGENEINIC>();
            fGENEINIC = servicio.get();
        }
        AsistenteFalso ia;
        ia.respuestas = {"Una respuesta"};
        ServiciosVentanaIA servicios;
        servicios.ConfiguracionIA = [] { return QStringLiteral("ChatGPTAPIKey=sk-x"); };
        {
            // The inner block destroys the window while the framework object it may use still
            // exists.
            TfGENECIAG w(servicios);
            w.AttachedFile = "datos.csv";
            w.Params = "Origen:TfGENEPREV";
            w.show();
            Preguntar(w, "Primera");
            EXPECT_TRUE(Esperar([&] { return w.EdgeBrowser->pageText().contains("Una respuesta"); }));
            EXPECT_TRUE(Esperar([&] { return qFuzzyCompare(w.EdgeBrowser->zoomFactor(), c.zoom); }))
                << c.dpi << " " << w.EdgeBrowser->zoomFactor();
            EXPECT_TRUE(Esperar([&] { return qFuzzyCompare(w.EdgeBrowserInformacion->zoomFactor(), c.zoom); }))
                << c.dpi << " " << w.EdgeBrowserInformacion->zoomFactor();
            w.close();
        }
        // Cleared before servicio goes out of scope, or the global would point to a destroyed
        // object when the next case starts.
        fGENEINIC = nullptr;
    }
    StartupSettings() = antes;
    Seam<WebViewFactory>::install(nullptr);
}

}  // namespace
