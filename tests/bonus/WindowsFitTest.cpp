// Every window of the program fits a screen of 1366×768 in every interface
// mode: the main window within the screen, and each window its menu opens
// within the child area, with its buttons inside it and their texts whole.
// The offscreen platform is given a 1366×768 screen (with window frames) in
// a run of this test program of its own.
#include "attendance/TfPRESIOPE.h"
#include "bonus/TfPRIMLPRI.h"
#include "bonus/TfPRIMMENU.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/dialogs/TfGENEMENS.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/RejillaMantenimiento.h"
#include "genew/framework/TfMantenimientoStd.h"
#include "genew/records/Ventanas.h"
#include "tests/attendance/ParTecleado.h"
#include "tests/genew/dialogs/AsistenteFalso.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/TGroupBar.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QStyle>
#include <QTest>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolBar>
#include <QTimer>
#include <QToolTip>
#include <QScrollBar>
#include <functional>

namespace {

using namespace startuptest;

const QSize kPantalla(1366, 768);
const char* const kMarca = "VOSKELT_PANTALLA_1366";
// The bonos of an operator's working day: a dozen jobs and stops.
const int kBonosDia = 12;

// Runs the current test in a run of this program whose screen is 1366×768
// (`pantallas` of them side by side); false (with the run's output) when it
// fails there.
::testing::AssertionResult EnPantallaDePrueba(int pantallas = 1)
{
    QTemporaryDir carpeta;
    const QString config = carpeta.filePath("pantalla.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "no config file";
    QStringList lista;
    for (int i = 0; i < pantallas; ++i)
        lista << QString(R"({"name": "Pantalla%1", "x": %2, "y": 0, "width": %3, "height": %4, "logicalDpi": 96,
                            "logicalBaseDpi": 96, "dpr": 1})")
                     .arg(i + 1)
                     .arg(i * kPantalla.width())
                     .arg(kPantalla.width())
                     .arg(kPantalla.height());
    f.write(QString(R"({"windowFrameMargins": true, "screens": [%1]})").arg(lista.join(",")).toUtf8());
    f.close();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert(kMarca, "1");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    if (!p.waitForFinished(15 * 60 * 1000))
        return ::testing::AssertionFailure() << "the run on the test screen did not end";
    const QString salida = QString::fromUtf8(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !salida.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << s(salida);
    return ::testing::AssertionSuccess();
}

// The width a button's text takes with the style's margins (a style may want
// a button wider than its text needs).
int AnchoTexto(QAbstractButton* b)
{
    QString texto = b->text();
    texto.remove('&');
    return b->fontMetrics().horizontalAdvance(texto) + 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
           (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
}

// What of a window does not fit, in words; empty when it all fits. `Area` is
// the rectangle it must lie in, in `Referencia`'s coordinates.
QStringList NoCabe(QWidget* Ventana, QWidget* Marco, QWidget* Referencia, const QRect& Area)
{
    QStringList fallos;
    auto enReferencia = [&](QWidget* w) { return QRect(w->mapTo(Referencia, QPoint(0, 0)), w->size()); };
    const QRect marco = Marco->isWindow() ? Marco->frameGeometry() : enReferencia(Marco);
    if (!Area.contains(marco))
        fallos << QString("the window %1,%2 %3×%4 leaves the area %5,%6 %7×%8")
                      .arg(marco.x()).arg(marco.y()).arg(marco.width()).arg(marco.height())
                      .arg(Area.x()).arg(Area.y()).arg(Area.width()).arg(Area.height());
    const QRect ventana = enReferencia(Ventana);
    for (QAbstractButton* b : Ventana->findChildren<QAbstractButton*>()) {
        // A tool bar too narrow hides its last buttons behind its "»", which
        // opens nothing outside a main window.
        for (QWidget* p = b->parentWidget(); p && p != Ventana; p = p->parentWidget())
            if (qobject_cast<QToolBar*>(p) && p->isVisibleTo(Ventana) && !b->isVisibleTo(Ventana) && !b->text().isEmpty())
                fallos << QString("button %1 is hidden at the end of its tool bar")
                              .arg(b->objectName().isEmpty() ? b->text() : b->objectName());
        if (!b->isVisibleTo(Ventana) || b->text().isEmpty())
            continue;
        const QString nombre = b->objectName().isEmpty() ? b->text() : b->objectName();
        const QRect r = enReferencia(b);
        if (!Area.contains(r) || !ventana.contains(r))
            fallos << QString("button %1 at %2,%3 is out of sight").arg(nombre).arg(r.x()).arg(r.y());
        else if (const int necesario = std::min(b->minimumSizeHint().width(), AnchoTexto(b)); b->width() < necesario)
            fallos << QString("button %1 cuts its text (%2 of %3)").arg(nombre).arg(b->width()).arg(necesario);
    }
    return fallos;
}

class WindowsFitTest : public StartupTest {
protected:
    void TearDown() override
    {
        menu.reset();
        SetMainForm(nullptr);
        StartupTest::TearDown();
    }
    // In the run on the test screen: the program installed and started, true.
    // In the outer run the test runs on the test screen instead: false.
    bool programaEnPantalla(int pantallas = 1)
    {
        if (!qEnvironmentVariableIsSet(kMarca)) {
            EXPECT_TRUE(EnPantallaDePrueba(pantallas));
            return false;
        }
        startInstalled({});
        EXPECT_TRUE(form().InicioCorrecto);
        return form().InicioCorrecto;
    }
    void arrancar(const QString& modo)
    {
        TStartupSettings& st = StartupSettings();
        st.OpcionesAspecto = "ADO,evo,Coat";
        st.AspectoAplicacion = "Vevovudu";
        st.Notificaciones = "Tema,";
        st.ModalidadInterfazOperativa = modo;
        // The menu of this mode is put in place at the main window's first
        // activation, as when the program starts in it: the side menu, or
        // the menu bar.
        form().MainFormActivated = false;
        st.DimensionesVentanaPrincipal = "FullScreen";
        // The magnification the program takes on this screen by itself.
        st.AppliedDPI = st.MagnificacionDPI = st.ReferenceDPI = 96;
        CalcularMagnificacion("Auto", "FullScreen");
        st.DirectorioDatosPrograma = testsupport::sourceDir() + "/data/";
        form().CargarTemaVisual();
        form().AplicarTemaAplicacion();
        menu = std::make_unique<TfPRIMMENU>();
        SetMainForm(menu.get());
        menu->show();
        QApplication::setActiveWindow(menu.get());
        user().answer("P", "ADMIN");
        menu->FormShow();
        menu->FormActivate();
        QTest::qWait(20);
    }
    // The window of class W a menu item opens, the only one open; null when
    // it is not so.
    template <class W>
    W* abrir(const char* item)
    {
        menu->ItemMenu(item)->trigger();
        QTest::qWait(20);
        const QList<QMdiSubWindow*> abiertas = menu->mdiArea()->subWindowList();
        EXPECT_EQ(abiertas.size(), 1);
        return abiertas.size() == 1 ? qobject_cast<W*>(abiertas[0]->widget()) : nullptr;
    }
    // The main window as the user keeps it: restored, 800×500 with its frame
    // at `esquina`.
    void restaurada(const QPoint& esquina)
    {
        menu->showNormal();
        QCoreApplication::processEvents();
        menu->resize(800, 500);
        menu->move(esquina);
        QTest::qWait(20);
    }
    // The frame of the modal window `abrir` opens (the program's own message
    // window, dialogs and file dialog, as on the desktop), closed once it
    // has shown, as is any it opens after; an invalid one when none opened.
    QRect marcoDelModal(const std::function<void()>& abrir)
    {
        fGENEMENS = new TfGENEMENS;
        const auto sinVentanaMensajes = qScopeGuard([] {
            delete fGENEMENS;
            fGENEMENS = nullptr;
        });
        TMessageWindowInteraction escritorio;
        ScopedInteraction real(escritorio);
        QRect marco;
        QTimer reloj;
        reloj.setInterval(10);
        QObject::connect(&reloj, &QTimer::timeout, &reloj, [&] {
            QPointer<QWidget> modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            reloj.stop();
            QTest::qWait(20);
            if (!modal)
                return reloj.start();
            if (!marco.isValid())
                marco = modal->frameGeometry();
            if (auto* d = qobject_cast<QDialog*>(modal.data()))
                d->reject();
            reloj.start();
        });
        reloj.start();
        abrir();
        return marco;
    }
    // Closes the windows open and the main window of the mode.
    void terminar()
    {
        EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
        menu->mdiArea()->closeAllSubWindows();
        QCoreApplication::processEvents();
        menu.reset();
        SetMainForm(nullptr);
    }
    std::unique_ptr<TfPRIMMENU> menu;
};

TEST_P(WindowsFitTest, EveryWindowFitsA1366By768ScreenInEveryInterfaceMode)
{
    if (!programaEnPantalla())
        return;
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kPantalla);
    const char* const items[] = {
        "ConsultasSQL1",       "ParametrosGlobales1",  "ParametrosPrimas1",     "MaestroTextos1",
        "MaestroHorarios1",    "MaestroCalendarios1",  "MaestroCategorias1",    "MaestroOperarios1",
        "MaestroIncidencias1", "MaestroTablasPrima1",  "IntroduccionBonos1",    "CalculoPrimas1",
        "ListadoTirasPrima1",  "InformeBonosDia1",     "InformeResumenBonos1",  "BusquedaIrregularidadesGlobales1",
        "AccionesEspecialesBonos1", "IntercambioCodigosOperarios1", "ConfiguracionPersonal",
        // Added to the menus by the framework: the assistant and the custom-report designer.
        "ConsultarIA", "Configuración de Informes Personalizados",
    };
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* modo : {"Tabulada", "Auto", "Lateral", "Clasica"}) {
        SCOPED_TRACE(modo);
        arrancar(modo);
        ASSERT_EQ(form().CodigoEmpresaActual, 1);
        EXPECT_TRUE(pantalla.contains(menu->frameGeometry()))
            << "main window " << menu->frameGeometry().x() << "," << menu->frameGeometry().y() << " "
            << menu->frameGeometry().width() << "×" << menu->frameGeometry().height();
        QWidget* area = menu->mdiArea()->viewport();
        for (const char* item : items) {
            SCOPED_TRACE(item);
            QAction* accion = menu->ItemMenu(item);
            for (QAction* a : menu->findChildren<QAction*>())
                if (!accion && (a->objectName() == item || a->text() == QString::fromUtf8(item)))
                    accion = a;
            ASSERT_NE(accion, nullptr);
            accion->trigger();
            QTest::qWait(20);
            const QList<QMdiSubWindow*> abiertas = menu->mdiArea()->subWindowList();
            ASSERT_EQ(abiertas.size(), 1);
            QMdiSubWindow* sub = abiertas[0];
            const QStringList fallos = NoCabe(sub->widget(), sub, area, area->rect());
            EXPECT_TRUE(fallos.isEmpty()) << s(sub->widget()->objectName()) << ": " << s(fallos.join("; "));
            sub->close();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
        menu.reset();
        SetMainForm(nullptr);
    }
}

// Introducción de Bonos opens, in every mode, at a size whose grid shows an
// operator's working day of bonos without scrolling.
TEST_P(WindowsFitTest, TheBonoEntryOpensShowingAWorkingDaysBonos)
{
    if (!programaEnPantalla())
        return;
    for (const char* modo : {"Lateral", "Clasica", "Tabulada"}) {
        SCOPED_TRACE(modo);
        arrancar(modo);
        menu->ItemMenu("IntroduccionBonos1")->trigger();
        QTest::qWait(20);
        const QList<QMdiSubWindow*> abiertas = menu->mdiArea()->subWindowList();
        ASSERT_EQ(abiertas.size(), 1);
        auto* bonos = qobject_cast<TfMantenimientoStd*>(abiertas[0]->widget());
        ASSERT_NE(bonos, nullptr);
        QTableView* rejilla = bonos->DBGrid1;
        EXPECT_GE(rejilla->viewport()->height() / rejilla->verticalHeader()->defaultSectionSize(), kBonosDia)
            << abiertas[0]->width() << "×" << abiertas[0]->height();
        QWidget* area = menu->mdiArea()->viewport();
        const QStringList fallos = NoCabe(bonos, abiertas[0], area, area->rect());
        EXPECT_TRUE(fallos.isEmpty()) << s(fallos.join("; "));
        abiertas[0]->close();
        QCoreApplication::processEvents();
        menu.reset();
        SetMainForm(nullptr);
    }
}

// What the user types shows whole where the windows have a size of their
// own: "Búsqueda General" on the operators, from Maestro de Operarios's
// "Buscar Registro", opens with its search box as wide as a search of a few
// words (the box takes the room its buttons leave); "Intercambio de Códigos
// de Operarios" opens wide enough that after Insert, "2" Enter "20" Enter
// both codes and their titles show, up to the run.
TEST_P(WindowsFitTest, TheSearchTextAndTheCodePairTypedShowWhole)
{
    if (!programaEnPantalla())
        return;
    for (const char* modo : {"Lateral", "Clasica"}) {
        SCOPED_TRACE(modo);
        arrancar(modo);
        auto* maestro = abrir<TfMantenimientoStd>("MaestroOperarios1");
        ASSERT_NE(maestro, nullptr);
        bool vista = false;
        user().dialog([&](QDialog& d) {
            auto& busqueda = dynamic_cast<TfGENEBUSG&>(d);
            vista = true;
            d.show();
            QTest::qWait(20);
            QLineEdit* caja = busqueda.TextoABuscar;
            const int texto = caja->fontMetrics().horizontalAdvance("Fernández López, María José") + 12;
            EXPECT_GE(caja->width(), texto) << d.width() << " wide";
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
                if (!b->isVisibleTo(&d) || b->text().isEmpty())
                    continue;
                EXPECT_TRUE(d.rect().contains(QRect(b->mapTo(&d, QPoint(0, 0)), b->size()))) << s(b->text());
                EXPECT_GE(b->width(), std::min(b->minimumSizeHint().width(), AnchoTexto(b))) << s(b->text());
            }
            EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(d.frameGeometry()));
            d.hide();
            return int(QDialog::Rejected);
        });
        maestro->Buscar1->trigger();
        EXPECT_TRUE(vista);
        menu->mdiArea()->closeAllSubWindows();
        QCoreApplication::processEvents();

        auto* intercambio = abrir<TfPRESIOPE>("IntercambioCodigosOperarios1");
        ASSERT_NE(intercambio, nullptr);
        intercambio->DBGrid1->setFocus();
        QCoreApplication::processEvents();
        const QStringList fuera = partecleado::TeclearParFueraDeVista(*intercambio);
        EXPECT_TRUE(fuera.isEmpty()) << intercambio->width() << " wide: " << s(fuera.join("; "));
        teclado::tecla(intercambio->DBGrid1, Qt::Key_Escape);
        terminar();
    }
}

// The assistant beside the side menu: however narrow its window is made, its
// exit button stays inside it, with "Salir" whole or, where that no longer
// fits beside the navigation buttons, square with a picture.
TEST_P(WindowsFitTest, TheAssistantsExitButtonIsNeverCut)
{
    if (!programaEnPantalla())
        return;
    arrancar("Lateral");
    QAction* asistente = nullptr;
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->objectName() == "ConsultarIA")
            asistente = a;
    ASSERT_NE(asistente, nullptr);
    asistente->trigger();
    QTest::qWait(20);
    const QList<QMdiSubWindow*> abiertas = menu->mdiArea()->subWindowList();
    ASSERT_EQ(abiertas.size(), 1);
    QMdiSubWindow* sub = abiertas[0];
    QWidget* ventana = sub->widget();
    auto* salir = ventana->findChild<QAbstractButton*>("pbSalir");
    ASSERT_NE(salir, nullptr);
    int cuadrado = 0;
    // From wider than it opens beside the side menu to narrower.
    const int inicial = sub->width() + 60;
    for (int ancho = inicial; ancho >= inicial - 120; ancho -= 5) {
        SCOPED_TRACE(ancho);
        sub->resize(ancho, sub->height());
        QCoreApplication::processEvents();
        const QRect r(salir->mapTo(ventana, QPoint(0, 0)), salir->size());
        EXPECT_TRUE(ventana->rect().contains(r)) << r.x() << "+" << r.width() << " in " << ventana->width();
        if (salir->text().isEmpty()) {
            ++cuadrado;
            EXPECT_FALSE(salir->icon().isNull());
            EXPECT_EQ(salir->width(), salir->height());
        } else {
            EXPECT_EQ(s(salir->text()), "&Salir");
            EXPECT_GE(salir->width(), AnchoTexto(salir));
        }
    }
    EXPECT_GT(cuadrado, 0) << "never narrow enough to drop the caption";
    sub->resize(inicial, sub->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(s(salir->text()), "&Salir");
    EXPECT_TRUE(salir->icon().isNull());
    sub->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The side menu keeps to its panel: every item lies within it and shows its
// caption whole, or cut with "…" and whole as its hint.
TEST_P(WindowsFitTest, TheSideMenuShowsEachCaptionWholeOrEndingInAnEllipsis)
{
    if (!programaEnPantalla())
        return;
    arrancar("Lateral");
    auto* barra = menu->findChild<TGroupBar*>("GroupBarMenu");
    ASSERT_NE(barra, nullptr);
    barra->OpenAll();
    QCoreApplication::processEvents();
    QWidget* vista = barra->viewport();
    QStringList cortados;
    for (int g = 0; g < barra->GroupCount(); ++g) {
        TGroup* grupo = barra->Groups(g);
        for (int i = 0; i < grupo->ItemCount(); ++i) {
            TGroupItem* item = grupo->Items(i);
            if (!item->isVisibleTo(barra) || !item->isEnabled())
                continue;
            SCOPED_TRACE(s(item->text()));
            const QRect r(item->mapTo(vista, QPoint(0, 0)), item->size());
            EXPECT_LE(r.right(), vista->rect().right()) << "the item leaves the side menu";
            const QString visto = item->ShownText();
            EXPECT_LE(item->fontMetrics().horizontalAdvance(visto), r.width());
            if (visto == item->text())
                continue;
            cortados << item->text();
            EXPECT_TRUE(visto.endsWith("…") && item->text().startsWith(visto.chopped(1))) << s(visto);
            QHelpEvent pista(QEvent::ToolTip, QPoint(1, 1), item->mapToGlobal(QPoint(1, 1)));
            QCoreApplication::sendEvent(item, &pista);
            EXPECT_EQ(s(QToolTip::text()), s(item->text()));
            QToolTip::hideText();
        }
    }
    // The longest captions of this menu do not fit at this screen's size.
    EXPECT_TRUE(cortados.contains("Configuración de Informes Personalizados")) << s(cortados.join(", "));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Every window opens with its title bar on the screen. A window system that
// places a window by its inner part before it knows the frame it will give
// it put the strips' preview, centred over the main window with Qt's guess of
// a frame, with its title bar above the top of the screen; the preview is
// put so here, a title bar's height too high, and opens with its title bar
// on the screen all the same, in every mode.
TEST_P(WindowsFitTest, ThePreviewOpensWithItsTitleBarOnTheScreen)
{
    if (!programaEnPantalla())
        return;
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* modo : {"Lateral", "Clasica", "Tabulada"}) {
        SCOPED_TRACE(modo);
        arrancar(modo);
        bd::Ejecutar("DELETE FROM BONO");
        bd::Ejecutar("DELETE FROM OPERARIO");
        bd::Ejecutar("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (6, 'Seis')");
        bd::Ejecutar("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, Cantidad) VALUES (41, 6, "
                     "'2026-03-02', '1899-12-30 08:00:00', 1)");
        menu->ItemMenu("ListadoTirasPrima1")->trigger();
        QTest::qWait(20);
        const QList<QMdiSubWindow*> abiertas = menu->mdiArea()->subWindowList();
        ASSERT_EQ(abiertas.size(), 1);
        auto* tiras = qobject_cast<TfPRIMLPRI*>(abiertas[0]->widget());
        ASSERT_NE(tiras, nullptr);
        tiras->DesdeFecha->setText("01/03/2026");
        tiras->HastaFecha->setText("31/03/2026");
        tiras->VisualizacionPrevia->setChecked(true);
        QRect marco;
        user().dialog([&](QDialog& d) {
            d.setGeometry(QRect(QPoint(d.x(), pantalla.top() - 20), d.size()));
            d.show();
            QTest::qWait(20);
            marco = d.frameGeometry();
            d.hide();
            return int(QDialog::Accepted);
        });
        tiras->pbListar->click();
        ASSERT_TRUE(marco.isValid()) << s(user().unexpected.join("\n"));
        EXPECT_TRUE(pantalla.contains(marco)) << marco.x() << "," << marco.y() << " " << marco.width() << "×"
                                              << marco.height();
        abiertas[0]->close();
        QCoreApplication::processEvents();
        menu.reset();
        SetMainForm(nullptr);
    }
}

// Beside a main window the user keeps restored, not maximised, the menu
// search, the program's questions, the file dialog and the assistant asked
// from a grid, a preview or the SQL console open centred over it, frame over
// frame, where Qt and the message window place them; none is pulled into the
// corner of the screen, nor left where it was centred at a size it had
// before it took its own.
TEST_P(WindowsFitTest, DialogsOpenCentredOverARestoredMainWindow)
{
    if (!programaEnPantalla())
        return;
    arrancar("Clasica");
    restaurada(QPoint(301, 170));
    ASSERT_FALSE(menu->isMaximized());
    QString respuesta;
    AsistenteFalso ia;
    struct Caso {
        const char* nombre;
        std::function<void()> abrir;
    };
    const Caso casos[] = {
        {"the menu search (Alt+F11)", [&] { QTest::keyClick(menu.get(), Qt::Key_F11, Qt::AltModifier); }},
        {"a confirmation", [&] { MensajeConfirmacion("¿Desea continuar?", "NO", respuesta); }},
        {"a question", [&] { MensajePregunta("Código del operario:", respuesta); }},
        {"a file dialog", [&] { Interaction().chooseFile({FileRequest::Open, "Abrir", QDir::tempPath(), ""}); }},
        {"the assistant asked from a grid",
         [&] { AbrirVentanaConsultaIA(ia.trabajo.filePath("datos.csv"), "Origen:TQZLDBGrid", true); }},
        {"the assistant asked from a preview",
         [&] { AbrirVentanaConsultaIA(ia.trabajo.filePath("datos.csv"), "Origen:TfGENEPREV", true); }},
        {"the assistant asked from the SQL console",
         [&] { AbrirVentanaConsultaIA(QString(), "Origen:GetTransactSQL(FullAccess)", true); }},
    };
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QRect principal = menu->frameGeometry();
        const QRect marco = marcoDelModal(c.abrir);
        ASSERT_TRUE(marco.isValid());
        EXPECT_LE((marco.center() - principal.center()).manhattanLength(), 4)
            << marco.x() << "," << marco.y() << " " << marco.width() << "×" << marco.height() << " over "
            << principal.x() << "," << principal.y() << " " << principal.width() << "×" << principal.height();
        EXPECT_TRUE(pantalla.contains(marco));
    }
    terminar();
}

// With two screens, the menu search opens over the main window on the
// second one, not on the first.
TEST_P(WindowsFitTest, TheMenuSearchOpensOnTheMainWindowsScreen)
{
    if (!programaEnPantalla(2))
        return;
    const QList<QScreen*> pantallas = QGuiApplication::screens();
    ASSERT_EQ(pantallas.size(), 2);
    arrancar("Clasica");
    const QRect segunda = pantallas[1]->availableGeometry();
    restaurada(segunda.topLeft() + QPoint(301, 170));
    ASSERT_TRUE(segunda.contains(menu->frameGeometry()));
    const QRect marco = marcoDelModal([&] { QTest::keyClick(menu.get(), Qt::Key_F11, Qt::AltModifier); });
    ASSERT_TRUE(marco.isValid());
    EXPECT_TRUE(segunda.contains(marco)) << marco.x() << "," << marco.y();
    EXPECT_LE((marco.center() - menu->frameGeometry().center()).manhattanLength(), 4);
    terminar();
}

// A main window the user left partly off the screen stays there when it is
// minimised and restored, or hidden and shown again.
TEST_P(WindowsFitTest, AWindowTheUserLeftPartlyOffTheScreenStaysThere)
{
    if (!programaEnPantalla())
        return;
    arrancar("Clasica");
    restaurada(QPoint(301, 170));
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    struct Caso {
        const char* nombre;
        std::function<void()> deNuevo;
    };
    const Caso casos[] = {
        {"minimised and restored",
         [&] {
             menu->showMinimized();
             QTest::qWait(20);
             menu->showNormal();
         }},
        {"hidden and shown",
         [&] {
             menu->hide();
             QTest::qWait(20);
             menu->show();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Dragged past the bottom right corner of the screen.
        menu->move(pantalla.right() - 500, pantalla.bottom() - 300);
        QTest::qWait(20);
        const QRect dejada = menu->frameGeometry();
        ASSERT_FALSE(pantalla.contains(dejada));
        c.deNuevo();
        QTest::qWait(20);
        EXPECT_EQ(menu->frameGeometry().topLeft(), dejada.topLeft())
            << menu->frameGeometry().x() << "," << menu->frameGeometry().y();
    }
    terminar();
}

// Maestro de Horarios maximised, where the screen has room for its columns,
// shows them all from the first without a horizontal scroll bar (its time
// columns as wide as a time, not as a date).
TEST_P(WindowsFitTest, TheScheduleMasterMaximisedShowsEveryColumnWhereThereIsRoom)
{
    if (!programaEnPantalla())
        return;
    for (const char* modo : {"Tabulada", "Auto", "Clasica"}) {
        SCOPED_TRACE(modo);
        arrancar(modo);
        auto* horarios = abrir<TfMantenimientoStd>("MaestroHorarios1");
        ASSERT_NE(horarios, nullptr);
        menu->mdiArea()->subWindowList()[0]->showMaximized();
        QTest::qWait(20);
        QTableView* rejilla = horarios->DBGrid1;
        int columnas = 0;
        for (int c = 0; c < rejilla->model()->columnCount(); ++c)
            columnas += rejilla->columnWidth(c);
        EXPECT_LE(columnas, rejilla->viewport()->width());
        EXPECT_FALSE(rejilla->horizontalScrollBar()->isVisible());
        EXPECT_EQ(rejilla->columnViewportPosition(0), 0);
        terminar();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowsFitTest,
                         ::testing::Values(::startuptest::BackendParam{::startuptest::Backend::SQLite}),
                         ::startuptest::paramName);

}  // namespace
