// The main window's activation in each interface mode, the side menu with
// its favourites and the menu search, the user's menus, the window menu and
// the dashboard entries, the inactivity end and the application's keys.
#include "WindowFixture.h"
#include "platform/core/IniFile.h"
#include "platform/widgets/TGroupBar.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {


// Flattens one level of a menu into its texts, a separator becoming "-", so that a test can
// compare content, order and grouping in a single expectation. Entries of submenus are not
// followed.
QStringList titulos(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? "-" : a->text());
    return out;
}

// The texts of a side menu group in the order shown. Separator lines are ordinary items there, so
// they count towards the positions and the size.
QStringList items(TGroup* g)
{
    QStringList out;
    for (int i = 0; i < g->ItemCount(); ++i)
        out << g->Items(i)->text();
    return out;
}

// The members are destroyed in reverse order: the window goes first, then the seam is released
// before the service object it refers to, and the saved settings come last. Keep that order when
// adding members.
class MainWindowTest : public ::testing::Test {
protected:
    // "Tema," marks the new look notice as already given; without it the first activation would
    // add a message and upset the tests that count them. User and company are set before any
    // window opens because the stored favourites depend on both.
    void SetUp() override
    {
        StartupSettings().Notificaciones = "Tema,";
        StartupSettings().OpcionesAspecto = "ADO,evo";
        f.form->CodigoUsuarioActual = "ANA";
        f.form->CodigoEmpresaActual = 1;
    }
    // Runs before the members are destroyed, so the global main form is cleared while the window
    // still exists.
    void TearDown() override { SetMainForm(nullptr); }
    // Opens a fresh main window in the given mode, replacing the one before. The mode has to be
    // set before the window is configured and activated. A test that opens a second window on the
    // same service form first sets MainFormActivated to false, since the activation would
    // otherwise count as done and set up nothing.
    void abrir(const char* modo)
    {
        StartupSettings().ModalidadInterfazOperativa = modo;
        principal = std::make_unique<TestMainWindow>();
        SetMainForm(principal.get());
        f.form->ConfigurarForm(principal.get());
        principal->show();
        f.form->MainFormActivateStandard(principal.get());
    }
    TGroupBar* barra(const char* nombre) { return principal->findChild<TGroupBar*>(nombre); }
    // The header of the favourites section as it stands in the stored text. It is worked out at
    // each call, so it follows the company current at that moment.
    QString seccion() const { return "[" + f.form->SeccionFavoritos() + "]"; }

    AjustesGuardados ajustes;
    FrameworkFixture f;
    VentanasEnMemoria servicios;
    ScopedSeam<ServiciosVentanas> usar{servicios};
    std::unique_ptr<TestMainWindow> principal;
};

TEST_F(MainWindowTest, TheFirstActivationPutsTheMenuInPlaceForEachMode)
{
    // Each row gives the mode, whether the classic menu bar is in place, whether the side panel
    // exists, and how the child area shows its windows. "Auto" starts out just like "Tabulada";
    // their difference lies in how the assistant's window is treated.
    struct Case {
        const char* modo;
        bool barraMenus;
        bool panelLateral;
        QMdiArea::ViewMode vista;
    } cases[] = {
        {"Tabulada", true, false, QMdiArea::TabbedView},
        {"Auto", true, false, QMdiArea::TabbedView},
        {"Clasica", true, false, QMdiArea::SubWindowView},
        {"Lateral", false, true, QMdiArea::SubWindowView},
    };
    for (const Case& c : cases) {
        abrir(c.modo);
        EXPECT_EQ(principal->menuWidget() == principal->MainMenu1, c.barraMenus) << c.modo;
        EXPECT_EQ(principal->findChild<QWidget*>("PanelGroupBarMenu") != nullptr, c.panelLateral) << c.modo;
        EXPECT_EQ(principal->mdi->viewMode(), c.vista) << c.modo;
        EXPECT_EQ(principal->opcionesMenu, 1) << c.modo;
        // A second activation sets up nothing again.
        f.form->MainFormActivateStandard(principal.get());
        EXPECT_EQ(principal->opcionesMenu, 1) << c.modo;
        // Lets the next mode's window be set up from the start.
        f.form->MainFormActivated = false;
    }
}

TEST_F(MainWindowTest, TheNewLookNoticeIsShownOncePerRelease)
{
    QTemporaryDir dir;
    TStartupSettings& st = StartupSettings();
    // The settings file lies in a temporary folder, so what the notice records can be read back
    // without touching real settings.
    st.PathArchivoINI = dir.path() + "/TELQAR.INI";
    st.NombreClaveNotificaciones = "Notificaciones_v5_1";
    // Another notice is already recorded, but not "Tema,", so this one is due. The expected
    // "Otra,Tema," shows that the new mark is appended and the earlier one kept.
    st.Notificaciones = "Otra,";
    st.AspectoAplicacion = "VevovuduClaro";
    abrir("Tabulada");
    ASSERT_EQ(f.user.messages.size(), 1u) << s(f.user.log.join('\n'));
    // The theme is stored as VevovuduClaro but named to the user as two words.
    EXPECT_EQ(s(f.user.messages[0].text),
              "Kessar ERP tiene ahora un nuevo aspecto (tema Vevovudu Claro). Si desea volver al formato anterior, o "
              "escoger uno nuevo, puede cambiarlo en su Configuración Personal (dentro del menú Aplicación).");
    EXPECT_EQ(s(StartupSettings().Notificaciones), "Otra,Tema,");
    // Recorded for the user, with the forced theme as the user's choice.
    TIniFile ini(st.PathArchivoINI);
    EXPECT_EQ(s(ini.ReadString(st.SeccionUsuario(), "Notificaciones_v5_1")), "Otra,Tema,");
    EXPECT_EQ(s(ini.ReadString(st.SeccionUsuario(), "AspectoAplicacion")), "VevovuduClaro");
    // The mark just recorded and the finished activation both stand by now, so the count of
    // messages stays at one.
    f.form->MainFormActivateStandard(principal.get());
    EXPECT_EQ(f.user.messages.size(), 1u);
}

TEST_F(MainWindowTest, TheAIWarmUpRunsOnlyWithAccessAndAKey)
{
    // The last row has a key made of blanks alone, which counts as having no key.
    struct Case {
        const char* nivel;
        const char* cfg;
        int arranques;
    } cases[] = {
        {"Total", "ChatGPTAPIKey=sk-1\r\nLangModel=m", 1},
        {"Ninguno", "ChatGPTAPIKey=sk-1\r\nLangModel=m", 0},
        {"Total", "ChatGPTAPIKey=  \r\nLangModel=m", 0},
    };
    for (const Case& c : cases) {
        // The counter is cleared for each row, so that a start from the row before cannot satisfy
        // this one.
        servicios.almacenIA = 0;
        f.form->MainFormActivated = false;
        f.form->NivelAccesoIA = c.nivel;
        servicios.configuracionIA = c.cfg;
        abrir("Clasica");
        // The start may come after the activation has returned, so this polls for up to 200 x 10
        // ms, about two seconds, and leaves as soon as the expected count is reached. A row
        // expecting 0 does not wait here at all.
        for (int espera = 0; espera < 200 && servicios.almacenIA.load() < c.arranques; ++espera)
            QTest::qWait(10);
        // A further pause gives an unwanted start time to show itself; without it the rows
        // expecting 0 would be checked at once.
        QTest::qWait(30);
        EXPECT_EQ(servicios.almacenIA.load(), c.arranques) << c.nivel << c.cfg;
    }
}

TEST_F(MainWindowTest, TheSideMenuShowsTheMenuInGroups)
{
    abrir("Lateral");
    TGroupBar* menu = barra("GroupBarMenu");
    ASSERT_NE(menu, nullptr);
    QStringList grupos;
    for (int i = 0; i < menu->GroupCount(); ++i)
        grupos << menu->Groups(i)->Caption();
    EXPECT_EQ(grupos, QStringList({"Aplicación", "Bonos", "Procesos", "Adicional", "Informes"}));
    // "Procesos" opens expanded; the others start collapsed.
    EXPECT_TRUE(menu->Groups(2)->Opened());
    EXPECT_FALSE(menu->Groups(1)->Opened());
    TGroup* bonos = menu->Groups(1);
    // The submenu is laid flat within its group: item 2 is the separator, item 3 the submenu's
    // title "Tablas", and item 4 its first entry, indented by one level.
    const QStringList b = items(bonos);
    ASSERT_EQ(b.size(), 6);
    EXPECT_EQ(s(b[0]), "Introducción de Bonos");
    EXPECT_TRUE(b[2].startsWith(QChar(0x00B7)));  // the separator line
    EXPECT_FALSE(bonos->Items(2)->isEnabled());
    EXPECT_EQ(s(b[3]), "Tablas");
    EXPECT_EQ(bonos->Items(4)->IndentLevel(), 1);
    // Without favourites the menu bar shows and the switch offers them.
    EXPECT_FALSE(menu->isHidden());
    auto* conmutar = principal->findChild<QToolButton*>("pbConmutarMenu");
    ASSERT_NE(conmutar, nullptr);
    // The button names the view it would switch to, not the one on show: "Favoritos" while the
    // menu is visible, "Menú" while the favourites are.
    EXPECT_EQ(s(conmutar->text()), "Favoritos");
    // A click on an item runs its option.
    bonos->Items(0)->click();
    EXPECT_EQ(principal->pulsados, QStringList({"Introducción de Bonos"}));
}

// A child window of the main window, shown.
QMdiSubWindow* hija(TestMainWindow& principal, const char* nombre, const char* titulo)
{
    // The object name matters, because "fGENECIAG" is what sets the assistant's window apart from
    // the others in these tests. The child area takes ownership of the sub-window, and that of the
    // widget. Pending events are handled before returning, so the caller finds the window shown.
    auto* w = new QWidget;
    w->setObjectName(nombre);
    w->setWindowTitle(titulo);
    QMdiSubWindow* s = principal.mdi->addSubWindow(w);
    s->resize(300, 200);
    s->show();
    QApplication::processEvents();
    return s;
}

// Searches group by group and returns the first item with exactly this caption, or null. An entry
// of a submenu is found by its own text, without the submenu's title.
TGroupItem* itemLateral(TGroupBar* bar, const QString& caption)
{
    for (int g = 0; g < bar->GroupCount(); ++g)
        for (int i = 0; i < bar->Groups(g)->ItemCount(); ++i)
            if (bar->Groups(g)->Items(i)->text() == caption)
                return bar->Groups(g)->Items(i);
    return nullptr;
}

TEST_F(MainWindowTest, TheSideMenuLeavesTheAssistantInPlaceAndItsOptionsMinimiseIt)
{
    abrir("Lateral");
    // The side menu was filled when the window opened, so an entry added afterwards appears only
    // once SetOpcionesMenu has rebuilt it.
    principal->item(principal->Adicional1, "Ayuda de Bonos");
    principal->SetOpcionesMenu();
    QMdiArea* mdi = principal->mdi;
    QMdiSubWindow* ia1 = hija(*principal, "fGENECIAG", "IA 1");
    QMdiSubWindow* bonos = hija(*principal, "fPRIMBONO", "Bonos");
    QMdiSubWindow* ia2 = hija(*principal, "fGENECIAG", "IA 2");

    // Placed beside the side menu: a window too wide for the child area is
    // fitted, the assistant's is left where it stands.
    const QRect ancha(40, 10, mdi->viewport()->width() + 100, 200);
    for (QMdiSubWindow* s : {bonos, ia1})
        s->setGeometry(ancha);
    f.form->FormActivateLateral(bonos->widget());
    EXPECT_EQ(bonos->x(), 0);
    f.form->FormActivateLateral(ia1->widget());
    EXPECT_EQ(ia1->geometry(), ancha);
    // Although it was not moved, the assistant's window is noted as placed.
    EXPECT_TRUE(f.form->ListaFormsColocados.contains("fGENECIAG"));
    ia1->resize(300, 200);

    // The walk leaves out the child that has been active least recently.
    TGroupBar* menu = barra("GroupBarMenu");
    TGroupItem* ayuda = itemLateral(menu, "Ayuda de Bonos");
    TGroupItem* opcion = itemLateral(menu, "Introducción de Bonos");
    ASSERT_NE(ayuda, nullptr);
    ASSERT_NE(opcion, nullptr);
    // Activated in the order ia1, bonos, ia2, which makes ia1 the least recent and so the one the
    // walk passes over. The help option minimises neither assistant window; the ordinary option
    // then minimises ia2 alone.
    for (QMdiSubWindow* s : {ia1, bonos, ia2})
        mdi->setActiveSubWindow(s);
    ayuda->click();
    EXPECT_FALSE(ia1->isMinimized() || ia2->isMinimized());
    opcion->click();
    EXPECT_EQ(principal->pulsados, QStringList({"Ayuda de Bonos", "Introducción de Bonos"}));
    EXPECT_FALSE(ia1->isMinimized());
    EXPECT_TRUE(ia2->isMinimized());
    EXPECT_FALSE(bonos->isMinimized());

    ia2->showNormal();
    // Now bonos is the least recent, so the window passed over is not an assistant's and both of
    // those are minimised. The ordinary window stays as it is in either order.
    for (QMdiSubWindow* s : {bonos, ia2, ia1})
        mdi->setActiveSubWindow(s);
    opcion->click();
    EXPECT_TRUE(ia1->isMinimized());
    EXPECT_TRUE(ia2->isMinimized());
    EXPECT_FALSE(bonos->isMinimized());
}

TEST_F(MainWindowTest, InTheAutoModeATabOrANewWindowPutsTheAssistantBehind)
{
    struct Case {
        const char* modo;
        bool detras;
    } cases[] = {{"Auto", true}, {"Tabulada", false}};
    for (const Case& c : cases) {
        abrir(c.modo);
        QMdiArea* mdi = principal->mdi;
        QMdiSubWindow* bonos = hija(*principal, "fPRIMBONO", "Bonos");
        QMdiSubWindow* ia = hija(*principal, "fGENECIAG", "IA");
        // A window opened takes the front; the assistant's stays behind it.
        QMdiSubWindow* nueva = hija(*principal, "fPRIMLIQU", "Liquidación");
        // Gives the event loop a moment to settle which window is in front before it is read.
        QTest::qWait(20);
        EXPECT_EQ(mdi->activeSubWindow(), nueva) << c.modo;

        // The assistant in front and the tab bar pressed: in "Auto" the
        // latest other window comes to the front (the tabbed view cannot
        // minimise a window).
        mdi->setActiveSubWindow(bonos);
        mdi->setActiveSubWindow(ia);
        auto* tabs = mdi->findChild<QTabBar*>("FTabsBarMainForm");
        ASSERT_NE(tabs, nullptr) << c.modo;
        // Qt reports -1 when the click on the bar hits no tab, so the signal itself selects
        // nothing and a change of window comes from the program's own handling.
        emit tabs->tabBarClicked(-1);
        QApplication::processEvents();
        EXPECT_EQ(mdi->activeSubWindow(), c.detras ? bonos : ia) << c.modo;
        EXPECT_EQ(mdi->viewMode(), QMdiArea::TabbedView);
        f.form->MainFormActivated = false;
    }
}

TEST_F(MainWindowTest, OptionsHiddenInTheMenuAreNotOffered)
{
    abrir("Lateral");
    principal->findChild<QAction*>("Categorias")->setVisible(false);
    // Hiding the action does not by itself change the side menu already built, so it is rebuilt
    // before both the collected options and the group are checked.
    principal->SetOpcionesMenu();
    const QStringList opciones = f.form->RecogerOpcionesMenu(principal->MainMenu1);
    // Collected options carry the submenu's title in front, as in "Tablas Tipos de Bono", whereas
    // the side menu item bears the entry's text alone. Hence the two different spellings of the
    // same option below.
    EXPECT_FALSE(opciones.contains("Tablas Categorías de Clientes"));
    EXPECT_TRUE(opciones.contains("Tablas Tipos de Bono"));
    // These are left out of the collection for a reason other than being hidden: "Cascada", for
    // one, is a visible entry of the window menu.
    for (const char* nunca : {"Salir", "Cambio de Empresa", "Configuración Personal", "Cascada"})
        EXPECT_FALSE(opciones.contains(QString::fromUtf8(nunca))) << nunca << " " << s(opciones.join('|'));
    TGroup* bonos = barra("GroupBarMenu")->Groups(1);
    EXPECT_FALSE(items(bonos).contains("Categorías de Clientes"));
}

TEST_F(MainWindowTest, TheMenuSearchIgnoresAccentsAndCase)
{
    abrir("Clasica");
    // The choice differs from the real caption in case and in the accent of "Liquidación", and
    // must still run that option.
    servicios.eleccionBusqueda = "LIQUIDACION de bonos";
    f.form->pbBuscarOpcionMenu();
    EXPECT_EQ(principal->pulsados, QStringList({"Liquidación de Bonos"}));
    EXPECT_TRUE(servicios.listaBusqueda.contains("Tablas Categorías de Clientes"));

    // A path that matches no entry returns false and tells the user, naming the path as it was
    // given.
    EXPECT_FALSE(f.form->EjecutarOpcionMenuPorRuta(principal->MainMenu1, "No existe"));
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].text), "No se ha encontrado la opción de menú No existe");
}

TEST_F(MainWindowTest, AltF11OpensTheMenuSearchInAnyMode)
{
    abrir("Tabulada");
    servicios.eleccionBusqueda = "Cierre Mensual";
    QTest::keyClick(principal.get(), Qt::Key_F11, Qt::AltModifier);
    EXPECT_EQ(principal->pulsados, QStringList({"Cierre Mensual"}));
}

TEST_F(MainWindowTest, F1RunsTheHelpOfTheMainWindowOnlyInTheSideMenuMode)
{
    abrir("Tabulada");
    QTest::keyClick(principal.get(), Qt::Key_F1);
    EXPECT_EQ(principal->ayudas, 0);
    // The next window counts its own help calls from zero, so the 1 expected below comes entirely
    // from the side menu mode.
    f.form->MainFormActivated = false;
    abrir("Lateral");
    QTest::keyClick(principal.get(), Qt::Key_F1);
    EXPECT_EQ(principal->ayudas, 1);
}

TEST_F(MainWindowTest, FavouritesAreChosenKeptPerCompanyAndSurviveARestart)
{
    abrir("Lateral");
    servicios.eleccionFavoritos = {"Cierre Mensual", "Tablas Tipos de Bono"};
    f.form->pbConfigurarFavoritosClick();
    EXPECT_TRUE(servicios.opcionesIntercambio.contains("Titulo=Configuración de Favoritos"));
    EXPECT_FALSE(servicios.disponibles.contains("Salir"));
    const QString guardado = servicios.configuracion->value("ANA/Favoritos");
    // The favourites are kept under the user's name, in a section for the company, one option per
    // line in the order chosen.
    EXPECT_TRUE(guardado.contains(seccion() + "\r\nCierre Mensual\r\nTablas Tipos de Bono")) << s(guardado);
    TGroupBar* favoritos = barra("GroupBarFavoritos");
    ASSERT_NE(favoritos, nullptr);
    EXPECT_FALSE(favoritos->isHidden());
    // The bar does not follow the order chosen: "Cierre Mensual" was picked and stored first but
    // is shown second. Entries of a submenu appear here with their full path.
    EXPECT_EQ(items(favoritos->Groups(0)), QStringList({"Tablas Tipos de Bono", "Cierre Mensual"}));

    // A restart: a new service form and main window read the stored favourites.
    principal.reset();
    SetMainForm(nullptr);
    delete f.form;
    f.form = new TfGENEINIC;
    fGENEINIC = f.form;
    f.form->CodigoUsuarioActual = "ANA";
    f.form->CodigoEmpresaActual = 1;
    // With no choice left to return, the favourites seen after the restart can come only from the
    // stored text.
    servicios.eleccionFavoritos.clear();
    abrir("Lateral");
    favoritos = barra("GroupBarFavoritos");
    EXPECT_FALSE(favoritos->isHidden());
    // With favourites stored, the window opens on them and hides the full menu, the reverse of a
    // user who has none.
    EXPECT_TRUE(barra("GroupBarMenu")->isHidden());
    EXPECT_EQ(s(principal->findChild<QToolButton*>("pbConmutarMenu")->text()), "Menú");
    EXPECT_EQ(items(favoritos->Groups(0)).size(), 2);

    // Another company has favourites of its own.
    f.form->CodigoEmpresaActual = 2;
    // A change of company takes effect when the menu is rebuilt, with the same window still open.
    // Company 2 has nothing stored, so the bar is emptied and hidden.
    principal->SetOpcionesMenu();
    EXPECT_TRUE(favoritos->isHidden());
    EXPECT_EQ(favoritos->Groups(0)->ItemCount(), 0);
}

TEST_F(MainWindowTest, TheSwitchSwapsMenuAndFavourites)
{
    abrir("Lateral");
    TGroupBar* menu = barra("GroupBarMenu");
    TGroupBar* favoritos = barra("GroupBarFavoritos");
    // The switch works even with no favourites chosen: their bar is shown, though empty.
    f.form->pbConmutarMenuClick();
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FALSE(favoritos->isHidden());
    // Expanding acts on the bar in view, so it opens the favourites here and the menu's groups
    // after the next switch.
    f.form->pbExpandirClick();
    EXPECT_TRUE(favoritos->Groups(0)->Opened());
    f.form->pbConmutarMenuClick();
    f.form->pbExpandirClick();
    for (int i = 0; i < menu->GroupCount(); ++i)
        EXPECT_TRUE(menu->Groups(i)->Opened());
    f.form->pbCompactarClick();
    // "Procesos" starts out expanded, so finding it closed shows that compacting reaches that
    // group as well.
    EXPECT_FALSE(menu->Groups(2)->Opened());
}

TEST_F(MainWindowTest, InOtherModesRebuildingTheMenuChangesNothing)
{
    // No side bar may appear when the menu is rebuilt in a mode that keeps the menu bar.
    for (const char* modo : {"Clasica", "Tabulada", "Auto"}) {
        abrir(modo);
        principal->SetOpcionesMenu();
        EXPECT_EQ(barra("GroupBarMenu"), nullptr) << modo;
        f.form->MainFormActivated = false;
    }
}

TEST_F(MainWindowTest, UserMenusAreRebuiltWithoutDuplicates)
{
    abrir("Clasica");
    servicios.formatos["ConsultasSQL"] = "Ventas por Mes\r\nBonos Pendientes";
    f.form->PersonalizarMenuUsuario("ANA", "Control de Bonos", principal->MainMenu1);
    // The same call again must first take away what the earlier one added; otherwise the separator
    // and the two queries would be listed twice.
    f.form->PersonalizarMenuUsuario("ANA", "Control de Bonos", principal->MainMenu1);
    EXPECT_EQ(titulos(principal->Adicional1), QStringList({"Calculadora", "-", "Ventas por Mes", "Bonos Pendientes"}));
    EXPECT_EQ(titulos(principal->Informes1),
              QStringList({"Listado de Bonos", "-", "Configuración de Informes Personalizados"}));
    // Everything after the fixed "Calculadora" carries the tag 100, the separator included.
    for (QAction* a : principal->Adicional1->actions().mid(1))
        EXPECT_EQ(a->property("Tag").toInt(), 100);

    // With no queries left, their separator has to go too. The report is added to the other menu,
    // behind a second separator that follows the fixed configuration entry.
    servicios.formatos["ConsultasSQL"].clear();
    servicios.formatos["GeneradorInformes"] = "Resumen Anual";
    f.form->PersonalizarMenuUsuario("ANA", "Control de Bonos", principal->MainMenu1);
    EXPECT_EQ(titulos(principal->Adicional1), QStringList({"Calculadora"}));
    EXPECT_EQ(titulos(principal->Informes1), QStringList({"Listado de Bonos", "-", "Configuración de Informes Personalizados",
                                                          "-", "Resumen Anual"}));
}

TEST_F(MainWindowTest, AStoredQueryReplacesItsOpenWindow)
{
    abrir("Clasica");
    servicios.formatos["ConsultasSQL"] = "Ventas por Mes";
    f.form->PersonalizarMenuUsuario("ANA", "Control de Bonos", principal->MainMenu1);
    auto* anterior = new QWidget;
    anterior->setWindowTitle("Ventas por Mes");
    QMdiSubWindow* sub = principal->mdi->addSubWindow(anterior);
    // Closing then destroys the sub-window instead of just hiding it, which is what the guarded
    // pointer below detects.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    QPointer<QMdiSubWindow> guardada = sub;
    principal->Adicional1->actions().last()->trigger();
    // Qt puts off such a deletion until control returns to the event loop. The test never returns
    // there, so the deferred deletions are carried out here and the pointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!guardada);
    EXPECT_EQ(servicios.llamadas, QStringList({"Consulta Ventas por Mes"}));
}

TEST_F(MainWindowTest, TheWindowMenuListsTheOpenWindows)
{
    abrir("Clasica");
    for (const char* t : {"Bonos", "Clientes"}) {
        auto* w = new QWidget;
        w->setWindowTitle(t);
        principal->mdi->addSubWindow(w)->show();
    }
    f.form->OnClickWindowMenu(principal->Ventana1);
    EXPECT_EQ(titulos(principal->Ventana1), QStringList({"Cascada", "-", "Bonos", "Clientes"}));
    // Filling the menu again replaces the window entries, so the size stays at 4: "Cascada", the
    // separator and two windows.
    f.form->OnClickWindowMenu(principal->Ventana1);
    EXPECT_EQ(titulos(principal->Ventana1).size(), 4);
    // Index 2 is the first window entry, after "Cascada" and the separator. "Clientes" was opened
    // last, so finding "Bonos" active shows that the entry did switch windows.
    principal->Ventana1->actions()[2]->trigger();
    EXPECT_EQ(s(principal->mdi->activeSubWindow()->windowTitle()), "Bonos");
}

TEST_F(MainWindowTest, TheDashboardEntriesFollowItsState)
{
    abrir("Clasica");
    int abiertos = 0;
    // Registers a window maker that counts how often the dashboard is really created, so adding
    // its menu entries can be told apart from opening it.
    RegistrarClaseVentana("fGENEDASH", [&abiertos] {
        ++abiertos;
        auto* w = new QWidget;
        w->setObjectName("fGENEDASH");
        return w;
    });
    // Switched off, the call adds no menu at all.
    f.form->EstadoMiDashboard = "Desactivado";
    f.form->AbrirMiDashboard();
    EXPECT_EQ(principal->findChild<QMenu*>("MiDashboard"), nullptr);

    // From "Oculto" the first call adds the submenu to the application menu, behind a separator,
    // and sets the state to "Activado" without creating the window.
    f.form->EstadoMiDashboard = "Oculto";
    f.form->AbrirMiDashboard();
    QMenu* dash = principal->findChild<QMenu*>("MiDashboard");
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(titulos(dash), QStringList({"Abrir Mi Dashboard", "Cerrar Mi Dashboard", "-",
                                          "Guardar la Configuración Actual de Mi Dashboard", "-", "Ocultar Mi Dashboard",
                                          "Mostrar Mi Dashboard"}));
    const QList<QAction*> app = principal->Aplicacion->actions();
    EXPECT_TRUE(app[5]->isSeparator());
    EXPECT_EQ(app[6], dash->menuAction());
    EXPECT_EQ(abiertos, 0);
    EXPECT_EQ(s(f.form->EstadoMiDashboard), "Activado");
    // The next call opens it, and adds no entries again.
    f.form->AbrirMiDashboard();
    EXPECT_EQ(abiertos, 1);
    EXPECT_EQ(principal->findChildren<QMenu*>("MiDashboard").size(), 1);
    // The registered maker refers to the local counter, so it is replaced by an empty one before
    // that counter goes out of scope.
    RegistrarClaseVentana("fGENEDASH", {});
}

// The inactivity end, on a clock the test moves.
struct RelojFijo : RelojActividad {
    // Counted in days, as TDateTime is, so one minute is 1.0 / MinsPerDay. It stands still until a
    // test adds to it.
    double ahora = 45000.5;
    double Ahora() override { return ahora; }
};

TEST_F(MainWindowTest, ActivityInAConfiguredWindowPutsOffTheInactivityEnd)
{
    RelojFijo reloj;
    ScopedSeam<RelojActividad> usarReloj(reloj);
    abrir("Clasica");
    // The idle time starts from the test's clock, with a limit of 5 minutes.
    f.form->UltimaActividad = TDateTime(reloj.ahora);
    f.form->TiempoForzarTerminacionAplicacion = "5";
    f.form->TimerAplicacion->start();
    auto* w = new QLineEdit;
    w->setObjectName("fPRUEBA");
    principal->mdi->addSubWindow(w)->show();
    // Configuring the window is what lets its key events count as activity.
    f.form->ConfigurarForm(w);

    reloj.ahora += 4.0 / MinsPerDay;
    QTest::keyClick(w, Qt::Key_A);  // the key-up notes the activity
    reloj.ahora += 4.0 / MinsPerDay;
    // The handler is called directly, so no real time has to pass. The clock is at 8 minutes,
    // beyond the limit since the start, but only 4 after the key, so the application goes on. At
    // 9.1 minutes it is 5.1 after the key, and the end comes once.
    f.form->TimerAplicacionTimer();
    EXPECT_EQ(f.terminaciones, 0);
    reloj.ahora += 1.1 / MinsPerDay;
    f.form->TimerAplicacionTimer();
    EXPECT_EQ(f.terminaciones, 1);
}

}  // namespace
