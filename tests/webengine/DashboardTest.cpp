// The web panels on the browser control: the dashboard opened from the main
// window's menu by its state, its panels from the user's section of the INI
// file, the stored layout and a title's click; the CRM page's address and
// its empty-address warning.
#include "genew/framework/TfGENEDASH.h"
#include "genew/framework/TfGENEWCRM.h"
#include "genew/helpers/Enmascarado.h"
#include "platform/core/IniFile.h"
#include "platform/webengine/WebEngine.h"
#include "platform/widgets/WebView.h"
#include "genew/framework/AjustesArranque.h"
#include "tests/genew/framework/FrameworkFixture.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const bool preparado = [] {
    prepareWebEngine();
    return true;
}();


// Whether the engine shows a page on this display (else the tests skip).
bool MotorDisponible()
{
    // Besides answering the question, this leaves the factory installed for the test itself;
    // TearDown takes it out whatever the answer was.
    installWebEngine();
    std::unique_ptr<WebView> prueba(createWebView());
    prueba->setHtml(QStringLiteral("<p>listo</p>"));
    return prueba->waitForLoad(30000) && prueba->pageText().contains(QLatin1String("listo"));
}

// A main window with the child area and the "Aplicacion" menu the
// dashboard's entries go into.
class VentanaPrincipal : public QMainWindow {
public:
    VentanaPrincipal()
    {
        setObjectName("fPRIMMENU");
        mdi = new QMdiArea(this);
        mdi->setObjectName("MDIArea");
        setCentralWidget(mdi);
        auto* barra = new QMenuBar(this);
        barra->setObjectName("MainMenu1");
        setMenuBar(barra);
        QMenu* aplicacion = barra->addMenu("&Aplicación");
        aplicacion->setObjectName("Aplicacion");
        // The menu and its action both carry the name, so a search by object name finds it as a
        // QMenu and as a QAction.
        aplicacion->menuAction()->setObjectName("Aplicacion");
        for (const char* c : {"Empresas", "Usuarios", "Parámetros Generales", "Configuración Personal", "Consultas SQL",
                              "Cambio de Empresa", "Salir"})
            aplicacion->addAction(c);
        resize(1200, 800);
    }
    QMdiArea* mdi;
};

// Joins a framework form, a main window, a page server and an INI file in a temporary folder. The
// settings, the main form and the view factory are shared with the whole program, so TearDown has
// to put all three back.
class DashboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(preparado);
        if (!MotorDisponible())
            GTEST_SKIP() << "Qt WebEngine does not start on this display";
        StartupSettings().ModalidadInterfazOperativa = "Clasica";
        // The tests write the user's keys here, so the file lies in the temporary folder and
        // vanishes with it.
        StartupSettings().PathArchivoINI = dir.filePath("suite.ini");
        f.form->CodigoUsuarioActual = "ANA";
        servidor.contentType = "text/html; charset=utf-8";
        servidor.body = "<html><body><p>panel</p></body></html>";
        principal = std::make_unique<VentanaPrincipal>();
        SetMainForm(principal.get());
        principal->show();
    }
    void TearDown() override
    {
        // A skipped SetUp leaves principal null and TearDown still runs, hence the check. The
        // children close while the main form and the framework are still in place, and a dashboard
        // that asks on closing needs its answer queued by then.
        if (principal)
            principal->mdi->closeAllSubWindows();
        SetMainForm(nullptr);
        Seam<WebViewFactory>::install(nullptr);
        StartupSettings() = ajustes;
    }
    // Each call opens the file anew and writes it out with UpdateFile, so that a reader with its
    // own TIniFile, such as leer, finds the value on disk.
    void escribir(const QString& clave, const QString& valor)
    {
        TIniFile ini(StartupSettings().PathArchivoINI);
        ini.WriteString(StartupSettings().SeccionUsuario(), clave, valor);
        ini.UpdateFile();
    }
    QString leer(const QString& clave)
    {
        return TIniFile(StartupSettings().PathArchivoINI).ReadString(StartupSettings().SeccionUsuario(), clave, {});
    }
    // Each panel is a title and an address parted by "|" and closed by "·". The two entries here
    // must become two panels, titled "Ventas" and "Compras" in that order.
    void dosPaneles()
    {
        escribir("CfgMiDashboardDefault",
                 "Ventas|" + servidor.url("/ventas") + "·Compras|" + servidor.url("/compras") + "·");
    }
    // Looked up afresh on each call and null while no dashboard is open, so a test can watch it
    // come and go without keeping a stale pointer.
    TfGENEDASH* dashboard() { return qobject_cast<TfGENEDASH*>(f.form->GetFormByName("fGENEDASH")); }
    // The child area wraps the dashboard in a subwindow, which is its parent; minimizing is a
    // state of that frame, not of the dashboard.
    QMdiSubWindow* marco() { return dashboard() ? qobject_cast<QMdiSubWindow*>(dashboard()->parentWidget()) : nullptr; }
    QMenu* menu() { return principal->findChild<QMenu*>("MiDashboard"); }
    QAction* item(const char* nombre) { return menu() ? menu()->findChild<QAction*>(nombre) : nullptr; }

    QTemporaryDir dir;
    // Taken when the fixture is built, before SetUp changes the settings; being declared ahead of
    // f, it also precedes anything the framework fixture does to them.
    TStartupSettings ajustes = StartupSettings();
    FrameworkFixture f;
    testsupport::FakeHttpServer servidor;
    std::unique_ptr<VentanaPrincipal> principal;
};

TEST_F(DashboardTest, TheStateDecidesTheMenuAndHowTheDashboardOpens)
{
    dosPaneles();
    struct Caso {
        const char* estado;  // nullptr: the key is missing
        bool menu, abierto, minimizado;
    } casos[] = {
        {nullptr, false, false, false},
        {"Desactivado", false, false, false},
        {"Activado", true, true, false},
        {"Minimizado", true, true, true},
        {"Oculto", true, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estado ? c.estado : "missing");
        TIniFile ini(StartupSettings().PathArchivoINI);
        // Removed first in each case, because a key left by the case before would hide the
        // "missing" one; writing an empty value would not be the same test.
        ini.DeleteKey(StartupSettings().SeccionUsuario(), "SituacionInicialMiDashboard");
        if (c.estado)
            ini.WriteString(StartupSettings().SeccionUsuario(), "SituacionInicialMiDashboard", c.estado);
        ini.UpdateFile();
        // The assignment destroys the previous case's window together with its children, dashboard
        // included. SetMainForm must follow at once, as the main form still refers to the old
        // window.
        principal = std::make_unique<VentanaPrincipal>();
        SetMainForm(principal.get());
        principal->show();
        // The form outlives the cases, so the state of the previous one is cleared before the
        // dashboard is opened again.
        f.form->EstadoMiDashboard.clear();
        f.form->AbrirMiDashboard();
        EXPECT_EQ(menu() != nullptr, c.menu);
        // An ASSERT, because marco() is used right after and would be null if the dashboard were
        // missing.
        ASSERT_EQ(dashboard() != nullptr, c.abierto);
        if (c.abierto) {
            EXPECT_EQ(marco()->isMinimized(), c.minimizado);
        }
    }
    // Hidden at start-up: "Abrir Mi Dashboard" opens it, shown normal.
    ASSERT_NE(item("AbrirMiDashboard"), nullptr);
    // The last case, "Oculto", left the menu in place and no dashboard, which is the starting
    // point needed here.
    item("AbrirMiDashboard")->trigger();
    ASSERT_NE(dashboard(), nullptr);
    EXPECT_FALSE(marco()->isMinimized());
    // The open one is brought back, never a second one.
    item("OcultarMiDashboard")->trigger();
    EXPECT_TRUE(marco()->isMinimized());
    item("AbrirMiDashboard")->trigger();
    EXPECT_FALSE(marco()->isMinimized());
    // Opening twice with a hiding in between must still leave one subwindow; a second dashboard
    // would make it two.
    EXPECT_EQ(principal->mdi->subWindowList().size(), 1);
}

TEST_F(DashboardTest, PanelsLoadTheirPagesAndTheLayoutIsStoredAndRestored)
{
    dosPaneles();
    escribir("SituacionInicialMiDashboard", "Activado");
    f.form->AbrirMiDashboard();
    TfGENEDASH* d = dashboard();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->VParts.size(), 2);
    EXPECT_EQ(s(d->VParts[1]->objectName()), "VPart_1");
    EXPECT_EQ(s(d->Labels[0]->text()), "Ventas");
    EXPECT_EQ(s(d->Labels[1]->toolTip()), "Ir a la dirección de la configuración inicial");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(d->WebBrowsers[i]->waitForLoad()) << i;
        EXPECT_EQ(d->WebBrowsers[i]->url(), QUrl(servidor.url(i == 0 ? "/ventas" : "/compras")));
        EXPECT_EQ(d->MainDockSite->dockWidgetArea(d->VParts[i]), Qt::TopDockWidgetArea);
    }
    // Without a stored layout they are docked one after the other.
    EXPECT_TRUE(d->MainDockSite->tabifiedDockWidgets(d->VParts[0]).isEmpty());
    // Dock positions are worked out when layout events are handled, so the geometry is not final
    // until the event loop has run for a moment.
    QTest::qWait(50);
    EXPECT_LT(d->VParts[0]->geometry().left(), d->VParts[1]->geometry().left());

    // The user moves the second panel below and stores the layout.
    d->MainDockSite->addDockWidget(Qt::BottomDockWidgetArea, d->VParts[1]);
    item("GuardarConfiguracionActualMiDashboard")->trigger();
    EXPECT_FALSE(leer("CfgMiDashboard").isEmpty());
    // Closing asks; "NO" keeps what was stored and leaves only "Abrir".
    f.user.answer("C", "NO");
    item("CerrarMiDashboard")->trigger();
    // An object released with deleteLater lives on until its deletion event is delivered.
    // Delivering those events here makes the closed dashboard really go, so that the lookup below
    // can find it missing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dashboard(), nullptr);
    ASSERT_FALSE(f.user.messages.empty());
    EXPECT_EQ(s(f.user.messages.back().text), "¿Desea guardar la configuración actual del dashboard?");
    EXPECT_TRUE(item("AbrirMiDashboard")->isEnabled());
    EXPECT_FALSE(item("CerrarMiDashboard")->isEnabled());
    EXPECT_FALSE(item("MostrarMiDashboard")->isEnabled());

    item("AbrirMiDashboard")->trigger();
    ASSERT_NE(dashboard(), nullptr);
    d = dashboard();
    ASSERT_EQ(d->VParts.size(), 2);
    EXPECT_EQ(d->MainDockSite->dockWidgetArea(d->VParts[0]), Qt::TopDockWidgetArea);
    // The second panel comes back at the bottom, not at the top as in the default arrangement: the
    // layout stored from the menu was used, and the "NO" on closing did not erase it.
    EXPECT_EQ(d->MainDockSite->dockWidgetArea(d->VParts[1]), Qt::BottomDockWidgetArea);
    // Answers the question asked when TearDown closes the dashboard that is still open.
    f.user.answer("C", "NO");
}

TEST_F(DashboardTest, ATitleClickTakesItsPanelBackToTheConfiguredPage)
{
    dosPaneles();
    escribir("SituacionInicialMiDashboard", "Activado");
    f.form->AbrirMiDashboard();
    TfGENEDASH* d = dashboard();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->WebBrowsers.size(), 2);
    // The first load has to end before another page is asked for, or the waits below could take
    // its end for that of "/dentro".
    ASSERT_TRUE(d->WebBrowsers[1]->waitForLoad());
    d->WebBrowsers[1]->load(QUrl(servidor.url("/dentro")));
    ASSERT_TRUE(d->WebBrowsers[1]->waitForLoad());
    EXPECT_EQ(d->WebBrowsers[1]->url(), QUrl(servidor.url("/dentro")));
    QTest::mouseClick(d->Labels[1], Qt::LeftButton);
    ASSERT_TRUE(d->WebBrowsers[1]->waitForLoad());
    EXPECT_EQ(d->WebBrowsers[1]->url(), QUrl(servidor.url("/compras")));
    // the first panel loads on its own time: on a busy machine it may not have begun
    for (int i = 0; i < 200 && d->WebBrowsers[0]->url().isEmpty(); ++i)
        QTest::qWait(50);
    // The loop above allows 200 turns of 50 ms, 10 seconds, for the load to begin; this call then
    // waits for it to end. The first panel must still show its own page, untouched by the click on
    // the second title.
    EXPECT_TRUE(d->WebBrowsers[0]->waitForLoad());
    EXPECT_EQ(d->WebBrowsers[0]->url(), QUrl(servidor.url("/ventas")));
    f.user.answer("C", "NO");
}

TEST_F(DashboardTest, TheCrmPageGetsASchemeAndTheScrambledCode)
{
    const QString sinEsquema = servidor.url("/crm?cliente=1").mid(QString("http://").size());
    struct Visto {
        QUrl direccion;
        bool cargada = false;
    } visto;
    f.user.dialog([&visto](QDialog& d) {
        auto& w = static_cast<TfGENEWCRM&>(d);
        visto.cargada = w.WebBrowser1->waitForLoad();
        visto.direccion = w.WebBrowser1->url();
        // A refresh passes through a blank page and comes back.
        w.pbRefrescar->click();
        w.WebBrowser1->waitForLoad();
        // The wait above may end on the blank page, so the loop goes on until the refresh mark is
        // cleared and nothing is loading, for at most 100 turns of 50 ms, 5 seconds.
        for (int i = 0; i < 100 && (w.EsRefrescarPagina || w.WebBrowser1->isLoading()); ++i)
            QTest::qWait(50);
        EXPECT_EQ(w.WebBrowser1->url(), visto.direccion);
        return 0;
    });
    AbrirURLWebCRM(sinEsquema, "42");
    EXPECT_TRUE(visto.cargada);
    // The address already holds "?cliente=1", so the filter is joined with "&"; its value is the
    // code 42 as EncriptarTextoQZL returns it in "HEX" form.
    EXPECT_EQ(visto.direccion, QUrl("http://" + sinEsquema + "&filtro=" + EncriptarTextoQZL("42", "HEX")));
    EXPECT_TRUE(f.user.unexpected.isEmpty()) << s(f.user.unexpected.join("\n"));

    // An empty address warns and shows no window.
    AbrirURLWebCRM("", "42");
    ASSERT_FALSE(f.user.messages.empty());
    EXPECT_EQ(s(f.user.messages.back().text), "¡ La Url no es correcta !");
    // The one queued dialog was used up by the first call. With nothing pending and nothing
    // unexpected recorded, the empty address led to the warning and to no window.
    EXPECT_EQ(f.user.pending(), 0u);
    EXPECT_TRUE(f.user.unexpected.isEmpty()) << s(f.user.unexpected.join("\n"));
}

}  // namespace
