// The main window's start-up on a started program: login, company, caption
// and the data modules in their order; the menu's right checks and the
// company change; on both backends.
#include "attendance/TfNOMICALE.h"
#include "bonus/TfPRESINCI.h"
#include "bonus/TfPRESOPER.h"
#include "bonus/TfPRIMBONO.h"
#include "bonus/TfPRIMMENU.h"
#include "genew/framework/TfMantenimientoStd.h"
#include "components/QZLDBGrid.h"
#include "components/QZLTable.h"
#include "genew/consola/ConsolaSQL.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/consola/TfGENECSQL.h"
#include "genew/consultasusuario/TfGENEUSQL.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/dialogs/TfGENEMENS.h"
#include "genew/dialogs/TfGENEPARA.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Textos.h"
#include "genew/informes/TfGENECINF.h"
#include "genew/printing/TfGENEIMPR.h"
#include "genew/records/TfGENEDOCE.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/report/QuickRep.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Ayuda.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/TfGENEWEBB.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBGrid.h"
#include "platform/data/Fields.h"
#include "platform/widgets/WebView.h"
#include "tests/support/TestSupport.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/genew/records/EleccionBusqueda.h"
#include "tests/support/EscritorioPrueba.h"
#include "tests/support/Teclado.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QMenu>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

using namespace startuptest;

// A company search that answers a code the user may not enter.
struct BusquedaEmpresa : ServiciosRegistros {
    QVariant codigo;
    void BuscarDatos(const QString&, const QString&, const QString&, QVariant& Resultado) override
    {
        Resultado = codigo;
    }
};

class MainWindowTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startInstalled({});
        ASSERT_TRUE(form().InicioCorrecto);
    }
    void TearDown() override
    {
        menu.reset();
        SetMainForm(nullptr);
        StartupTest::TearDown();
    }
    // The administrator's row as a new installation makes it, then changed.
    void usuario(const QString& asignacion)
    {
        { TModuloDatos md; }
        const QString r = TModuloDatos::EjecutarSentenciaSQL("UPDATE USUARIO SET " + asignacion + " WHERE Codigo = 'ADMIN'",
                                                             "DatabaseGeneral");
        ASSERT_FALSE(r.startsWith("Error")) << s(r);
    }
    // The user's code typed at the login.
    void arrancar(const QString& usuario = "ADMIN")
    {
        menu = std::make_unique<TfPRIMMENU>();
        SetMainForm(menu.get());
        user().answer("P", usuario);
        menu->FormShow();
    }
    // The main window of an interface mode as at a start, shown at a laptop's
    // size and active, with the program's own folder for its help.
    void mostradoEnModo(const char* modo)
    {
        menu.reset();
        StartupSettings().ModalidadInterfazOperativa = modo;
        form().MainFormActivated = false;
        arrancar();
        StartupSettings().DirectorioPrograma = testsupport::sourceDir() + "/";
        menu->resize(1366, 768);
        menu->show();
        QApplication::setActiveWindow(menu.get());
        menu->FormActivate();
        QCoreApplication::processEvents();
        fx->user.messages.clear();  // the theme's news on the first showing
    }
    // The program started in an interface mode with one bono, of operator 6
    // ("Seis"), and the bono entry open in the main window.
    TfPRIMBONO* bonoAbierto(const char* modo, const QString& usuario = "ADMIN")
    {
        menu.reset();
        StartupSettings().ModalidadInterfazOperativa = modo;
        arrancar(usuario);
        if (form().CodigoEmpresaActual != 1) {
            ADD_FAILURE() << "no company";
            return nullptr;
        }
        bd::Ejecutar("DELETE FROM BONO");
        bd::Ejecutar("DELETE FROM OPERARIO");
        bd::Ejecutar("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (6, 'Seis')");
        bd::Ejecutar("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, Cantidad) VALUES (41, 6, "
                     "'2026-03-02', '1899-12-30 08:00:00', 1)");
        menu->show();
        QApplication::setActiveWindow(menu.get());
        menu->ItemMenu("IntroduccionBonos1")->trigger();
        QCoreApplication::processEvents();
        QMdiSubWindow* activa = menu->mdiArea()->activeSubWindow();
        return activa ? qobject_cast<TfPRIMBONO*>(activa->widget()) : nullptr;
    }
    QStringList modulos() const
    {
        QStringList out;
        for (QObject* o : QCoreApplication::instance()->children())
            if (QString(o->metaObject()->className()).startsWith("TM"))
                out << o->metaObject()->className();
        return out;
    }
    std::unique_ptr<TfPRIMMENU> menu;
};

TEST_P(MainWindowTest, TheAdministratorStartsOnTheFirstCompanyWithEveryDataModule)
{
    arrancar();
    EXPECT_EQ(fx->terminaciones, 0) << s(warnings().join("\n"));
    EXPECT_EQ(s(form().CodigoUsuarioActual), "ADMIN");
    EXPECT_EQ(form().CodigoEmpresaActual, 1);
    const QString abreviatura =
        TModuloDatos::EjecutarSentenciaSQL("SELECT Abreviatura FROM EMPRESA WHERE Codigo = 1", "DatabaseGeneral");
    EXPECT_EQ(s(menu->windowTitle()), s("Kessar ERP - " + abreviatura + ": Dovuzav ir Azozuv"));
    EXPECT_EQ(s(menu->TituloForm), "Dovuzav ir Azozuv");
    EXPECT_EQ(modulos(), QStringList({"TModuloDatos", "TMDPrimas", "TMDProduccion", "TMDAlmacen", "TMDCalidad",
                                      "TMDPresencia", "TMDPresenciaExt", "TMDAlmacenExt", "TMDNominas"}));
    EXPECT_TRUE(menu->ItemMenu("CambioEmpresa1")->isEnabled());
    // The administrator may ask the assistant anything.
    EXPECT_EQ(s(form().NivelAccesoIA), "Total");
    // The menu bar waits for the framework's first activation.
    EXPECT_NE(menu->menuBar(), menu->MainMenu1);

    menu.reset();
    EXPECT_TRUE(modulos().isEmpty());
    EXPECT_EQ(ModuloDatos, nullptr);
}

// A user who is no administrator asks the assistant at the level of the
// user's own configuration.
TEST_P(MainWindowTest, TheAssistantsAccessIsTheUsersOwnLevelBelowAdministrator)
{
    usuario("Categoria = 'Normal', Configuracion = 'NivelAccesoIA=Consultas'");
    arrancar();
    EXPECT_EQ(s(form().CodigoUsuarioActual), "ADMIN");
    EXPECT_EQ(s(form().NivelAccesoIA), "Consultas");
}

// The user's setting runs the database diagnosis when the main window
// starts; a normal installation passes it without a word on either backend,
// and so does one with the diagnosis switched off.
TEST_P(MainWindowTest, TheDatabaseDiagnosisOfTheMainWindowPassesANormalInstallationSilently)
{
    struct Case {
        const char* activado;
        bool desactivado;
    };
    const Case cases[] = {
        {"NO", false},
        {"SI", false},
        {"SI", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.activado) + (c.desactivado ? " desactivado" : ""));
        {
            TModuloDatos md;
            md.GrabarConfiguracionUsuario("ADMIN", "DiagnosticoBaseDatosActivado", c.activado);
        }
        StartupSettings().DesactivarDiagnostico = c.desactivado;
        fx->user.messages.clear();
        arrancar();
        EXPECT_EQ(fx->terminaciones, 0) << s(warnings().join("\n"));
        for (const MessageRequest& m : user().messages)
            EXPECT_EQ(s(m.kind), "P") << s(m.text);
        menu.reset();
        SetMainForm(nullptr);
    }
}

// With the internal messaging switched on, the start opens it in its start
// mode for the user who signed in at the login (no "U=" on this command
// line), and so does Ctrl+M in any window, without the mode (here it is not
// installed beside the program, which is reported with the command line it
// was given); switched off, nothing.
TEST_P(MainWindowTest, TheInternalMessagingOpensForTheUserWhoSignedIn)
{
    ASSERT_TRUE(StartupSettings().CodigoUsuario.isEmpty());
    {
        TModuloDatos md;
        const QString r = TModuloDatos::EjecutarSentenciaSQL(
            "INSERT INTO USUARIO (Codigo, Nombre, Categoria, Empresas) VALUES ('ana', 'Ana', 'Normal', '1')",
            "DatabaseGeneral");
        ASSERT_FALSE(r.startsWith("Error")) << s(r);
    }
    const auto mensajeria = [&] {
        QStringList textos;
        for (const MessageRequest& m : user().messages)
            if (m.text.contains("LORKAST.EXE"))
                textos << m.text;
        return textos;
    };
    // The program's path, quoted when it holds a blank, then its arguments.
    const QRegularExpression inicio("LORKAST\\.EXE\"? ana Indefinida Modo=Inicio no ha sido encontrado\\.$");
    const QRegularExpression ctrlM("LORKAST\\.EXE\"? ana Indefinida no ha sido encontrado\\.$");
    for (const bool activada : {false, true}) {
        SCOPED_TRACE(activada ? "SI" : "NO");
        StartupSettings().MensajeriaInternaActivada = activada;
        fx->user.messages.clear();
        TfPRIMBONO* bono = bonoAbierto("Tabulada", "ana");
        ASSERT_NE(bono, nullptr) << s(warnings().join("\n"));
        EXPECT_EQ(s(form().CodigoUsuarioActual), "ana");
        EXPECT_EQ(fx->terminaciones, 0) << s(warnings().join("\n"));
        if (activada) {
            ASSERT_EQ(mensajeria().size(), 1);
            EXPECT_TRUE(inicio.match(mensajeria()[0]).hasMatch()) << s(mensajeria()[0]);
        } else {
            EXPECT_TRUE(mensajeria().isEmpty()) << s(mensajeria().join("\n"));
        }

        fx->user.messages.clear();
        bono->DBGrid1->setFocus();
        QTest::keyClick(bono->DBGrid1, Qt::Key_M, Qt::ControlModifier);
        QCoreApplication::processEvents();
        if (activada) {
            ASSERT_EQ(mensajeria().size(), 1);
            EXPECT_TRUE(ctrlM.match(mensajeria()[0]).hasMatch()) << s(mensajeria()[0]);
        } else {
            EXPECT_TRUE(mensajeria().isEmpty()) << s(mensajeria().join("\n"));
        }
        for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
            w->close();
        QCoreApplication::processEvents();
        menu.reset();
        SetMainForm(nullptr);
    }
    StartupSettings().MensajeriaInternaActivada = false;
}

TEST_P(MainWindowTest, EveryRefusedStepEndsTheProgram)
{
    struct Case {
        const char* asignacion;
        const char* mensaje;
    };
    const Case cases[] = {
        {"Empresas = ''", "A: ¡Ud. no tiene acceso a ninguna empresa!"},
        {"Empresas = 'uno'", "A: ¡Ud. no tiene acceso a ninguna empresa!"},
        // A first company the user may not use.
        {"Empresas = '7'", "A: ¡Ud. no tiene acceso a ninguna empresa!"},
        {"ProgramasNoAccesibles = 'Dovuzav ir Azozuv'",
         "A: No ha sido posible iniciar la aplicación (4). Póngase en contacto con su distribuidor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asignacion);
        usuario(QString("Empresas = '1', ProgramasNoAccesibles = ''"));
        usuario(c.asignacion);
        fx->user.messages.clear();
        fx->terminaciones = 0;
        arrancar();
        EXPECT_EQ(fx->terminaciones, 1);
        ASSERT_FALSE(warnings().isEmpty());
        EXPECT_EQ(s(warnings().last()), c.mensaje);
        EXPECT_EQ(s(menu->windowTitle()).rfind("Kessar ERP - ", 0) == 0, false);
        menu.reset();
    }
}

TEST_P(MainWindowTest, MenuItemsOpenTheirWindowsAfterTheRightCheck)
{
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    struct Case {
        const char* item;
        const char* caption;
    };
    const Case cases[] = {
        {"Aplicacion1", "&Aplicación"},
        {"CambioEmpresa1", "&Cambio Empresa"},
        {"ParametrosPrimas1", "de &Dovuzav ir Azozuv"},
        {"MaestroTablasPrima1", "Maestro de &Tablas de Prima"},
        {"CalculoPrimas1", "&Cálculo de Primas"},
        {"BusquedaIrregularidadesGlobales1", "Globales"},
        {"Adicional1", "A&dicional"},
        {"AcercadeMenu", "A&cerca de ..."},
    };
    for (const Case& c : cases) {
        QAction* a = menu->ItemMenu(c.item);
        ASSERT_NE(a, nullptr) << c.item;
        EXPECT_EQ(s(a->text()), c.caption);
    }
    EXPECT_EQ(menu->ItemMenu("Ayuda1")->property("GroupIndex").toInt(), 9);
    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(menu->ItemMenu("ParametrosPrimas1"))),
              "&Parámetros de &Dovuzav ir Azozuv");

    menu->ItemMenu("MaestroTablasPrima1")->trigger();
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(s(menu->mdiArea()->subWindowList()[0]->widget()->objectName()), "fPRIMTABL");
    menu->ItemMenu("CalculoPrimas1")->trigger();
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(s(menu->mdiArea()->subWindowList()[1]->widget()->objectName()), "fPRIMCPRI");
    menu->mdiArea()->subWindowList()[1]->close();
    QCoreApplication::processEvents();
    menu->ItemMenu("InformeBonosDia1")->trigger();
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(s(menu->mdiArea()->subWindowList()[1]->widget()->objectName()), "fPRIMLDIA");
    menu->mdiArea()->subWindowList()[1]->close();
    QCoreApplication::processEvents();
    // The SQL console opens as a child window too.
    menu->ItemMenu("ConsultasSQL1")->trigger();
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(s(menu->mdiArea()->subWindowList()[1]->widget()->objectName()), "fGENECSQL");
    menu->mdiArea()->subWindowList()[1]->close();
    QCoreApplication::processEvents();

    // A refused right opens nothing.
    TModuloDatos::EjecutarSentenciaSQL(
        "UPDATE USUARIO SET ProgramasNoAccesibles = 'Maestro de Incidencias' WHERE Codigo = 'ADMIN'",
        "DatabaseGeneral");
    fx->user.messages.clear();
    menu->ItemMenu("MaestroIncidencias1")->trigger();
    EXPECT_EQ(warnings(), QStringList{"I: Vd. no tiene acceso al programa Maestro de Incidencias"});
    EXPECT_EQ(menu->mdiArea()->subWindowList().size(), 1);
}

// The menu search's window, choosing the first path that holds a text.
struct BusquedaMenu : VentanasDialogos {
    QString buscado;
    QStringList lista;
    int BuscarYSeleccionarOpcion(TDialogoBusqueda& d) override
    {
        lista = d.Lista;
        for (const QString& o : d.Lista)
            if (o.contains(buscado)) {
                d.Resultado = o;
                return mrOkDialogo;
            }
        return mrCancelDialogo;
    }
};

// Alt+F11 searches the menu and opens the item chosen.
TEST_P(MainWindowTest, AltF11FindsAMenuItemAndOpensIt)
{
    arrancar();
    BusquedaMenu busqueda;
    busqueda.buscado = "Tablas de Prima";
    ScopedSeam<VentanasDialogos> usar(busqueda);
    QTest::keyClick(menu.get(), Qt::Key_F11, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(busqueda.lista.isEmpty());
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(s(menu->mdiArea()->subWindowList()[0]->widget()->objectName()), "fPRIMTABL");
}

// The menu search as the user works it: typed text narrows the list, and
// Enter opens the first item shown, from the search box as from the list.
TEST_P(MainWindowTest, EnterInTheMenuSearchOpensTheFirstItemShown)
{
    struct Case {
        const char* nombre;
        const char* texto;
        QList<Qt::Key> teclas;  // after the text
        const char* abierta;    // the window opened, if any
    };
    const Case cases[] = {
        {"Enter in the search box", "incid", {Qt::Key_Return}, "fPRESINCI"},
        {"Enter of the keypad", "incid", {Qt::Key_Enter}, "fPRESINCI"},
        {"Down, then Enter", "incid", {Qt::Key_Down, Qt::Key_Return}, "fPRESINCI"},
        {"Enter with nothing shown", "zzz", {Qt::Key_Return, Qt::Key_Escape}, nullptr},
    };
    arrancar();
    menu->show();
    QApplication::setActiveWindow(menu.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        for (QMdiSubWindow* otra : menu->mdiArea()->subWindowList())
            delete otra;
        QStringList mostradas;
        user().dialog([&](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            QCoreApplication::processEvents();
            teclado::teclear(&d, c.texto);
            if (const auto* lista = d.findChild<QListWidget*>())
                for (int i = 0; i < lista->count(); ++i)
                    mostradas << lista->item(i)->text();
            for (Qt::Key k : c.teclas)
                if (d.isVisible())
                    teclado::tecla(&d, k);
            const bool abierta = d.isVisible();
            d.hide();
            return abierta ? int(QDialog::Rejected) : d.result();
        });
        QTest::keyClick(menu.get(), Qt::Key_F11, Qt::AltModifier);
        QCoreApplication::processEvents();
        if (c.abierta) {
            EXPECT_EQ(mostradas, QStringList{"Maestro de Incidencias"});
        }
        const QList<QMdiSubWindow*> abiertas = menu->mdiArea()->subWindowList();
        if (!c.abierta) {
            EXPECT_TRUE(abiertas.isEmpty());
            continue;
        }
        ASSERT_EQ(abiertas.size(), 1);
        EXPECT_EQ(s(abiertas[0]->widget()->objectName()), c.abierta);
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(MainWindowTest, TheCompanyChangeOffersTheUsersCompaniesAndRefusesOthers)
{
    usuario("Empresas = '1' + CHAR(13) + CHAR(10) + '2' + CHAR(13) + CHAR(10) + 'x'");
    for (const char* fila : {"(2, 'Segunda', 'SEG')", "(3, 'Tercera', 'TER')"}) {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(
            QString("INSERT INTO EMPRESA (Codigo, Nombre, Abreviatura) VALUES ") + fila, "DatabaseGeneral");
        ASSERT_FALSE(r.startsWith("Error")) << s(r);
    }
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    const QString titulo = menu->windowTitle();

    // The search lists the user's companies only; the same company again
    // does nothing, and a cancelled search neither.
    for (const char* codigo : {"1", "3"}) {
        BusquedaVista vista;
        user().dialog(ElegirEnBusqueda(codigo, &vista));
        fx->user.messages.clear();
        menu->CambioEmpresa1Click();
        EXPECT_EQ(s(vista.Tabla), "EMPRESA");
        EXPECT_EQ(s(vista.Filtro), "Codigo IN (1, 2)");
        vista.Codigos.sort();
        EXPECT_EQ(vista.Codigos, QStringList({"1", "2"}));
        EXPECT_EQ(form().CodigoEmpresaActual, 1);
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));

    // A company outside the user's list, as no search of the program gives
    // it: told, and nothing changes.
    BusquedaEmpresa busqueda;
    ScopedSeam<ServiciosRegistros> usar(busqueda);
    busqueda.codigo = 5;
    QObject* primas = nullptr;
    for (QObject* o : QCoreApplication::instance()->children())
        if (QString(o->metaObject()->className()) == "TMDPrimas")
            primas = o;
    menu->CambioEmpresa1Click();
    EXPECT_EQ(warnings(), QStringList{"A: ¡Ud. no tiene acceso a esta empresa!"});
    EXPECT_EQ(form().CodigoEmpresaActual, 1);
    EXPECT_EQ(s(menu->windowTitle()), s(titulo));
    bool sigue = false;
    for (QObject* o : QCoreApplication::instance()->children())
        sigue = sigue || o == primas;
    EXPECT_TRUE(sigue);
}

// A company whose database cannot be opened (never made, or gone) is not
// entered: the user is told why and goes on in the company in use, with its
// windows, data modules, title and connection. Once its database is there,
// the change goes through. As the first company at the start, the user is
// told why the program ends.
TEST_P(MainWindowTest, ACompanyWhoseDatabaseCannotBeOpenedLeavesTheCompanyInUse)
{
    const QString r = TModuloDatos::EjecutarSentenciaSQL(
        "INSERT INTO EMPRESA (Codigo, Nombre, Abreviatura) VALUES (2, 'Segunda', 'SEG')", "DatabaseGeneral");
    ASSERT_FALSE(r.startsWith("Error")) << s(r);
    const QString sinBase = "A: ¡No ha sido posible abrir la base de datos de la empresa SEG! Motivo: ";

    usuario("Empresas = '2' + CHAR(13) + CHAR(10) + '1'");
    fx->user.messages.clear();
    arrancar();
    EXPECT_EQ(fx->terminaciones, 1);
    ASSERT_FALSE(warnings().isEmpty());
    EXPECT_TRUE(warnings().last().startsWith(sinBase)) << s(warnings().join("\n"));
    EXPECT_FALSE(warnings().join("\n").contains("ninguna empresa")) << s(warnings().join("\n"));
    menu.reset();
    fx->terminaciones = 0;

    usuario("Empresas = '1' + CHAR(13) + CHAR(10) + '2'");
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    menu->show();
    QApplication::setActiveWindow(menu.get());
    menu->ItemMenu("MaestroOperarios1")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
    QPointer<QWidget> ventana = menu->mdiArea()->subWindowList()[0]->widget();
    const QString titulo = menu->windowTitle();
    QPointer<QObject> primas;
    for (QObject* o : QCoreApplication::instance()->children())
        if (QString(o->metaObject()->className()) == "TMDPrimas")
            primas = o;
    ASSERT_NE(primas, nullptr);

    BusquedaEmpresa busqueda;
    ScopedSeam<ServiciosRegistros> usar(busqueda);
    busqueda.codigo = 2;
    fx->user.messages.clear();
    menu->CambioEmpresa1Click();
    ASSERT_EQ(warnings().size(), 1) << s(warnings().join("\n"));
    EXPECT_TRUE(warnings()[0].startsWith(sinBase)) << s(warnings()[0]);
    EXPECT_EQ(form().CodigoEmpresaActual, 1);
    EXPECT_EQ(s(menu->windowTitle()), s(titulo));
    EXPECT_FALSE(ventana.isNull()) << "the window of the company in use was closed";
    EXPECT_FALSE(primas.isNull()) << "the data modules of the company in use were freed";
    ASSERT_TRUE(form().Database->Connected());
    EXPECT_EQ(s(form().Database->DatabaseName()), s(modelo + "1"));
    EXPECT_TRUE(form().ADOConnection->Connected());
    const QString operarios = TModuloDatos::EjecutarSentenciaSQL("SELECT COUNT(*) FROM OPERARIO", "Database");
    EXPECT_FALSE(operarios.startsWith("Error")) << s(operarios);

    ASSERT_TRUE(form().CreacionBDEmpresaOK(2));
    fx->user.messages.clear();
    menu->CambioEmpresa1Click();
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    EXPECT_EQ(form().CodigoEmpresaActual, 2);
    EXPECT_EQ(s(form().Database->DatabaseName()), s(modelo + "2"));
    EXPECT_TRUE(menu->windowTitle().contains("SEG")) << s(menu->windowTitle());
}

TEST_P(MainWindowTest, StartUpProgramsOpenOnTheFirstActivationOnly)
{
    usuario("ProgramasActivos = 'Maestro de Tablas de Prima' + CHAR(13) + CHAR(10) + 'Maestro de Categorías'");
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    menu->FormActivate();
    QStringList abiertas;
    for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
        abiertas << w->widget()->objectName();
    // In the order of the menu's items.
    EXPECT_EQ(abiertas, QStringList({"fNOMICATE", "fPRIMTABL"}));
    menu->FormActivate();
    EXPECT_EQ(menu->mdiArea()->subWindowList().size(), 2);
}

// A long run's progress window keeps the user out of the open windows while
// it runs and gives back every one it took when it ends, whatever was in
// front when it opened: the window in front comes forward again. A run
// inside another run gives back nothing until the outer run ends.
TEST_P(MainWindowTest, TheProgressWindowGivesBackEveryWindowItTookAway)
{
    arrancar();
    menu->show();
    QApplication::setActiveWindow(menu.get());
    for (const char* item : {"MaestroOperarios1", "MaestroCategorias1", "MaestroIncidencias1"})
        menu->ItemMenu(item)->trigger();
    QCoreApplication::processEvents();
    QMdiArea* mdi = menu->mdiArea();
    ASSERT_EQ(mdi->subWindowList().size(), 3);
    auto estado = [mdi] {
        QString out;
        for (QMdiSubWindow* s : mdi->subWindowList(QMdiArea::CreationOrder))
            out += s->widget()->objectName().mid(5, 4) + (s->isEnabled() ? "+ " : "- ");
        return s(out.trimmed());
    };
    auto ventana = [mdi](const char* nombre) {
        for (QMdiSubWindow* s : mdi->subWindowList())
            if (s->widget()->objectName() == nombre)
                return s;
        return static_cast<QMdiSubWindow*>(nullptr);
    };
    auto progreso = [](const char* funcion) { fGENEINIC->MensajeProgreso(funcion, "Listado", "Leyendo..."); };

    struct Case {
        const char* nombre;
        std::function<void()> antes, durante;
        const char* alFinal;
        const char* delante;  // the window in front at the end, if any
    };
    const Case cases[] = {
        {"a window in front", [&] { mdi->setActiveSubWindow(ventana("fPRESOPER")); }, [] {},
         "OPER+ CATE+ INCI+", "fPRESOPER"},
        // As the window system reports while another program has the keyboard.
        {"no window in front", [&] { mdi->setActiveSubWindow(nullptr); }, [] {}, "OPER+ CATE+ INCI+", nullptr},
        {"the window in front closed meanwhile", [&] { mdi->setActiveSubWindow(ventana("fNOMICATE")); },
         [&] {
             delete ventana("fNOMICATE");
             QCoreApplication::processEvents();
         },
         "OPER+ INCI+", nullptr},
        {"a run inside another run", [&] { mdi->setActiveSubWindow(ventana("fPRESINCI")); },
         [&] {
             progreso("ON");
             progreso("OFF");
             EXPECT_EQ(estado(), "OPER- INCI-") << "the inner run gave the windows back";
         },
         "OPER+ INCI+", "fPRESINCI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        for (QMdiSubWindow* s : mdi->subWindowList())
            s->setEnabled(true);
        c.antes();
        progreso("ON");
        EXPECT_EQ(estado().find('+'), std::string::npos) << estado();
        c.durante();
        progreso("OFF");
        EXPECT_EQ(estado(), c.alFinal);
        EXPECT_EQ(QApplication::activeWindow(), menu.get()) << "the keyboard stayed with the progress window";
        if (c.delante) {
            ASSERT_NE(mdi->activeSubWindow(), nullptr);
            EXPECT_EQ(s(mdi->activeSubWindow()->widget()->objectName()), c.delante);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A window the run did not disable stays as it was.
    ventana("fPRESOPER")->setEnabled(false);
    progreso("ON");
    progreso("OFF");
    EXPECT_EQ(estado(), "OPER- INCI+");
}

// The walk of a user through the menu: every program item opens its window;
// only the windows that are still being built say they are not there yet.
TEST_P(MainWindowTest, EveryProgramItemOpensItsWindowOrSaysItIsNotThereYet)
{
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    struct Case {
        const char* item;
        const char* ventana;  // empty: the item says the window is not there yet
    };
    const Case cases[] = {
        {"ConsultasSQL1", "fGENECSQL"},
        {"ParametrosGlobales1", "fGENEPARA"},
        {"ParametrosPrimas1", "fPRIMPARA"},
        {"MaestroTextos1", "fGENEMTEX"},
        {"MaestroHorarios1", "fPRESHORA"},
        {"MaestroCalendarios1", "fNOMICALE"},
        {"MaestroCategorias1", "fNOMICATE"},
        {"MaestroOperarios1", "fPRESOPER"},
        {"MaestroIncidencias1", "fPRESINCI"},
        {"MaestroTablasPrima1", "fPRIMTABL"},
        {"IntroduccionBonos1", "fPRIMBONO"},
        {"CalculoPrimas1", "fPRIMCPRI"},
        {"ListadoTirasPrima1", "fPRIMLPRI"},
        {"InformeBonosDia1", "fPRIMLDIA"},
        {"InformeResumenBonos1", "fPRIMRPRI"},
        {"BusquedaIrregularidadesGlobales1", "fGENEBIRR"},
        {"AccionesEspecialesBonos1", "fPRIMIPAR"},
        {"IntercambioCodigosOperarios1", "fPRESIOPE"},
    };
    // Every item of the program menus is in the table.
    QStringList recorridos;
    for (const Case& c : cases)
        recorridos << c.item;
    // the print-form window is a window of its own, not a child one: the new
    // installation's test opens it from this item
    recorridos << "ConfiguracionImpresos1";
    for (const char* m : {"Tablas1", "Procesos1", "Informes1", "Utilidades1"}) {
        for (QMenu* sub : menu->findChildren<QMenu*>(m)) {
            for (QAction* a : sub->findChildren<QAction*>()) {
                if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty()) {
                    EXPECT_TRUE(recorridos.contains(a->objectName())) << s(a->objectName());
                }
            }
        }
    }

    // Each window has its place in the help, the Spanish guide.
    QStringList anclas;
    {
        QFile guia(testsupport::sourceDir() + "/docs/" + ArchivoGuiaUsuario);
        ASSERT_TRUE(guia.open(QIODevice::ReadOnly));
        GuiaUsuarioHTML(QString::fromUtf8(guia.readAll()), &anclas);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        fx->user.messages.clear();
        const int antes = warnings().size();
        ASSERT_NE(menu->ItemMenu(c.item), nullptr);
        menu->ItemMenu(c.item)->trigger();
        QCoreApplication::processEvents();
        const QStringList dichos = warnings().mid(antes);
        if (QString(c.ventana).isEmpty()) {
            ASSERT_EQ(dichos.size(), 1);
            EXPECT_TRUE(dichos[0].contains("todavía no está disponible")) << s(dichos[0]);
            EXPECT_TRUE(menu->mdiArea()->subWindowList().isEmpty());
            continue;
        }
        EXPECT_TRUE(dichos.isEmpty()) << s(dichos.join("\n"));
        ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* sub = menu->mdiArea()->subWindowList()[0];
        EXPECT_EQ(s(sub->widget()->objectName().section('_', 0, 0)), c.ventana);
        EXPECT_FALSE(sub->windowTitle().isEmpty());
        EXPECT_FALSE(AnclaVentanaAyuda(sub->windowTitle(), 0, anclas).isEmpty()) << s(sub->windowTitle());
        // VOSKELT_CAPTURAS names a folder for a picture of each window, to look
        // at them as a user would (run under Xvfb for the real fonts)
        if (const QString carpeta = qEnvironmentVariable("VOSKELT_CAPTURAS"); !carpeta.isEmpty()) {
            menu->resize(1280, 720);  // a common laptop screen
            sub->showMaximized();
            QCoreApplication::processEvents();
            menu->grab().save(carpeta + "/" + c.item + ".png");
        }
        sub->close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu->mdiArea()->subWindowList().isEmpty());
    }
    EXPECT_TRUE(fx->user.unexpected.isEmpty()) << s(fx->user.unexpected.join("\n"));
}

// Every data grid of the windows the menus open offers, at a right click,
// "Exportar a Excel" and "Preguntar a la IA" first and the window's own
// items after a separator; the export writes the grid's rows, here from
// Maestro de Categorías, whose grid had no menu at all.
TEST_P(MainWindowTest, EveryGridOffersTheExportAndTheAssistantAboveTheWindowsOwnItems)
{
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    bd::Ejecutar("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (7, 'Oficial; primera')");
    menu->show();
    QApplication::setActiveWindow(menu.get());
    // What a right click on the grid shows: the items' texts, "-" a separator.
    auto menuDe = [](TDBGrid* rejilla) {
        emit rejilla->customContextMenuRequested(QPoint(5, 5));
        QCoreApplication::processEvents();
        QStringList textos;
        auto* mostrado = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!mostrado)
            return textos;
        for (QAction* a : mostrado->actions())
            textos << (a->isSeparator() ? QString("-") : a->text());
        mostrado->close();
        QCoreApplication::processEvents();
        return textos;
    };
    struct Case {
        const char* item;
        const char* rejilla;
        const char* primeroPropio;  // empty: the window has no items of its own
    };
    const Case cases[] = {
        {"MaestroHorarios1", "DBGrid1", ""},
        {"MaestroCategorias1", "DBGrid1", ""},
        {"MaestroOperarios1", "DBGridGA", "&Selección Múltiple de GA (Desactivada)"},
        {"MaestroIncidencias1", "DBGrid1", ""},
        {"MaestroTablasPrima1", "DBGrid1", ""},
        {"IntroduccionBonos1", "DBGrid1", "&Filtrar Registros..."},
        {"IntercambioCodigosOperarios1", "DBGrid1", "I&nicializar tabla de equivalencias"},
        {"ConsultasSQL1", "DBGrid1", "Filtrar Registros por Valor &Igual a..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        menu->ItemMenu(c.item)->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
        QWidget* ventana = menu->mdiArea()->subWindowList()[0]->widget();
        // The grids of the window are those of the table.
        QStringList rejillas;
        for (TDBGrid* g : ventana->findChildren<TDBGrid*>())
            rejillas << g->objectName();
        EXPECT_EQ(rejillas, QStringList{c.rejilla});
        auto* rejilla = ventana->findChild<TDBGrid*>(c.rejilla);
        ASSERT_NE(rejilla, nullptr);
        const QStringList textos = menuDe(rejilla);
        ASSERT_GE(textos.size(), 2) << s(textos.join(", "));
        EXPECT_EQ(s(textos.mid(0, 2).join(", ")), "Exportar a Excel, Preguntar a la IA");
        if (QString(c.primeroPropio).isEmpty()) {
            EXPECT_EQ(textos.size(), 2) << s(textos.join(", "));
        } else {
            ASSERT_GE(textos.size(), 4) << s(textos.join(", "));
            EXPECT_EQ(s(textos[2]), "-");
            EXPECT_EQ(s(textos[3]), c.primeroPropio);
        }
        if (QString(c.item) == "MaestroCategorias1") {
            QTemporaryDir carpeta;
            const QString archivo = carpeta.filePath("categorias.csv");
            fx->user.file(archivo).answer("C", "NO");
            emit rejilla->customContextMenuRequested(QPoint(5, 5));
            QCoreApplication::processEvents();
            auto* mostrado = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(mostrado, nullptr);
            mostrado->actions().first()->trigger();
            mostrado->close();
            QCoreApplication::processEvents();
            QFile f(archivo);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll().toStdString(), "\xEF\xBB\xBF" "Código;Descripción\r\n7;\"Oficial; primera\"\r\n");
        }
        menu->mdiArea()->subWindowList()[0]->close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu->mdiArea()->subWindowList().isEmpty());
    }
    EXPECT_TRUE(fx->user.unexpected.isEmpty()) << s(fx->user.unexpected.join("\n"));
}

// The bono grid's value filters on a date: Ctrl+I asks for the value equal
// to, Ctrl+D from, Ctrl+H up to, and each filters so; a date that does not
// exist is refused as the date boxes refuse it, the bonos left as they were
// shown; a filter that leaves no bono leaves the labels below the grid empty.
TEST_P(MainWindowTest, TheBonosValueFiltersAskTheirOwnValueAndRefuseADateThatDoesNotExist)
{
    TfPRIMBONO* bono = bonoAbierto("Tabulada");
    ASSERT_NE(bono, nullptr);
    bd::Ejecutar("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, Cantidad) VALUES (42, 6, "
                 "'2026-03-04', '1899-12-30 08:00:00', 1)");
    struct Case {
        const char* nombre;
        Qt::Key tecla;
        const char* valor;
        const char* pregunta;
        const char* aviso;  // empty: it filters
        const char* bonos;  // those shown afterwards
    };
    const Case cases[] = {
        {"igual a", Qt::Key_I, "02/03/2026", "Introduzca el valor del campo Fecha", "", "41"},
        {"desde", Qt::Key_D, "03/03/2026", "Introduzca el valor Desde Fecha", "", "42"},
        {"hasta", Qt::Key_H, "03/03/2026", "Introduzca el valor Hasta Fecha", "", "41"},
        {"igual a un dia sin bonos", Qt::Key_I, "03/03/2026", "Introduzca el valor del campo Fecha", "", ""},
        {"igual a un dia que no existe", Qt::Key_I, "31/02/2026", "Introduzca el valor del campo Fecha",
         "¡La fecha (u hora) introducida no es válida! Repita por favor.", "41 42"},
    };
    auto mostrados = [&] {
        QStringList numeros;
        for (int fila = 0; fila < bono->DBGrid1->model()->rowCount(); ++fila)
            numeros << bono->DBGrid1->model()->index(fila, 0).data().toString();
        return numeros.join(' ');
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        bono->CancelarFiltros1Click();
        bono->pbRefrescarClick();
        QCoreApplication::processEvents();
        ASSERT_EQ(s(mostrados()), "41 42");
        bono->DBGrid1->setFocus();
        bono->DBGrid1->SetSelectedIndex(2);  // "Fecha"
        fx->user.messages.clear();
        fx->user.answer("P", c.valor);
        QTest::keyClick(bono->DBGrid1, c.tecla, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QStringList esperados{QString("P: ") + c.pregunta};
        if (QString(c.aviso).size())
            esperados << QString("A: ") + c.aviso;
        EXPECT_EQ(s(fx->user.log.mid(fx->user.log.size() - esperados.size()).join(" | ")), s(esperados.join(" | ")));
        EXPECT_EQ(s(mostrados()), c.bonos);
        EXPECT_EQ(s(bono->LabelNombreOperario->text()), QString(c.bonos).isEmpty() ? "" : "Seis");
    }
    EXPECT_TRUE(fx->user.unexpected.isEmpty()) << s(fx->user.unexpected.join("\n"));
}

// Ctrl+Q on a bono's operator shows that operator's master as a window of
// the main window; the bono entry stays, with its pending change, and the
// program never ends, in either interface mode.
TEST_P(MainWindowTest, CtrlQOpensTheMasterAndNeverEndsTheProgram)
{
    for (const char* modo : {"Tabulada", "Lateral"}) {
        SCOPED_TRACE(modo);
        TfPRIMBONO* bono = bonoAbierto(modo);
        ASSERT_NE(bono, nullptr);
        form().CargarClavesForaneas();
        auto ctrlQ = [&] {
            bono->DBGrid1->setFocus();
            bono->DBGrid1->SetSelectedIndex(1);  // "Operario"
            fx->user.messages.clear();
            QTest::keyClick(bono->DBGrid1, Qt::Key_Q, Qt::ControlModifier);
            QCoreApplication::processEvents();
        };
        auto operario = [&] { return VentanaAbierta<TfPRESOPER>(menu->mdiArea()); };
        ctrlQ();
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(fx->terminaciones, 0);
        ASSERT_NE(operario(), nullptr);
        EXPECT_EQ(operario()->Table1->FieldByName("Codigo")->AsInteger(), 6);
        EXPECT_EQ(menu->mdiArea()->activeSubWindow()->widget(), operario());
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

        // With a change pending in the bono: the same jump, nothing asked,
        // the change still there.
        menu->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(bono->parentWidget()));
        bono->Table1->Edit();
        bono->Table1->FieldByName("Cantidad")->SetAsFloat(3);
        ctrlQ();
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(fx->terminaciones, 0);
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
        EXPECT_EQ(bono->Table1->State(), dsEdit);
        EXPECT_EQ(menu->mdiArea()->subWindowList().size(), 2);
        bono->Table1->Cancel();
        for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
            w->close();
        QCoreApplication::processEvents();
    }
}

// The documents window beside a master follows the record the master
// stands on, however it is reached: a search, "|<" after it (the table's
// first rows read anew), a record beyond the rows the table holds, ">" past
// them.
TEST_P(MainWindowTest, TheDocumentsWindowFollowsTheRecordHoweverItIsReached)
{
    arrancar();
    menu->show();
    QApplication::setActiveWindow(menu.get());
    fx->user.messages.clear();  // the sign-in and the theme's news
    for (int i = 1; i <= 60; ++i)
        bd::Ejecutar("INSERT INTO INCIDENC (Codigo, Descripcion) VALUES (?, ?)", {i, QString("Incidencia %1").arg(i)});
    menu->ItemMenu("MaestroIncidencias1")->trigger();
    QCoreApplication::processEvents();
    auto* v = VentanaAbierta<TfPRESINCI>(menu->mdiArea());
    ASSERT_NE(v, nullptr);
    v->DocumentacionElectronica1->trigger();
    QCoreApplication::processEvents();
    auto* documentos = VentanaAbierta<TfGENEDOCE>(menu->mdiArea());
    ASSERT_NE(documentos, nullptr);
    const auto seguido = [&] { return s(documentos->NombreTabla + " " + documentos->ClaveTabla); };
    EXPECT_EQ(seguido(), "INCIDENC 1");

    const struct {
        const char* nombre;
        std::function<void()> mover;
        const char* clave;
    } pasos[] = {
        {"a search", [&] { fx->user.dialog(ElegirEnBusqueda("3")); v->Buscar1->trigger(); }, "3"},
        {"|< after it", [&] { v->pbPrimero->click(); }, "1"},
        {"a search beyond the rows held", [&] { fx->user.dialog(ElegirEnBusqueda("55")); v->Buscar1->trigger(); }, "55"},
        {"|< after it", [&] { v->pbPrimero->click(); }, "1"},
        {"> past the rows held",
         [&] {
             while (v->Table1->FieldByName("Codigo")->AsInteger() < 51)
                 v->pbSiguiente->click();
         },
         "51"},
    };
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.nombre);
        p.mover();
        QCoreApplication::processEvents();
        ASSERT_EQ(s(v->Table1->FieldByName("Codigo")->AsString()), p.clave);
        EXPECT_EQ(seguido(), "INCIDENC " + std::string(p.clave));
    }
    EXPECT_EQ(fx->user.pending(), 0u);
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// The assistant without a service: its window says why it cannot start and
// refuses the question with an error, and that error is the window's alone:
// the program goes on, in either interface mode, and an unsaved change in
// another window is neither asked about nor lost.
TEST_P(MainWindowTest, TheAssistantsErrorNeverEndsTheProgram)
{
    for (const char* modo : {"Tabulada", "Lateral"}) {
        SCOPED_TRACE(modo);
        TfPRIMBONO* bono = bonoAbierto(modo);
        ASSERT_NE(bono, nullptr);
        bono->DBGrid1->SetSelectedIndex(6);  // "Cantidad"
        bono->Table1->Edit();
        bono->Table1->FieldByName("Cantidad")->SetAsFloat(3);

        // The assistant's files as the program ships them.
        StartupSettings().DirectorioDatosPrograma = testsupport::sourceDir() + "/data/";
        fx->user.messages.clear();
        QAction* asistente = menu->findChild<QAction*>("ConsultarIA");
        ASSERT_NE(asistente, nullptr);
        asistente->trigger();
        QCoreApplication::processEvents();
        TfGENECIAG* ventana = VentanaAbierta<TfGENECIAG>(menu->mdiArea());
        ASSERT_NE(ventana, nullptr) << s(warnings().join("\n"));
        EXPECT_EQ(s(warnings().join("\n")), "A: No hay configurada la dirección del servicio de IA.");

        fx->user.messages.clear();
        ventana->edPrompt->setFocus();
        QTest::keyClicks(ventana->edPrompt, "hola");
        QTest::keyClick(ventana->edPrompt, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(s(warnings().join("\n")), "E: La conversación no ha sido iniciada.");
        EXPECT_EQ(fx->terminaciones, 0);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_TRUE(ventana->isVisible());
        EXPECT_EQ(bono->Table1->State(), dsEdit);
        EXPECT_EQ(bono->Table1->FieldByName("Cantidad")->AsFloat(), 3.0);
        EXPECT_TRUE(fx->user.unexpected.isEmpty()) << s(fx->user.unexpected.join("\n"));
        bono->Table1->Cancel();
        for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
            w->close();
        QCoreApplication::processEvents();
    }
}

// After "Conforme" the bonos, the bonus tables and the incidences open their
// next row by themselves: leaving the program drops those rows without a
// question. A row the user typed into is asked about, by its window's name.
TEST_P(MainWindowTest, LeavingDropsTheRowsTheGridsOpenedAndAsksByWindowAboutTypedOnes)
{
    TfPRIMBONO* bono = bonoAbierto("Tabulada");
    ASSERT_NE(bono, nullptr);
    bd::Ejecutar("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    menu->ItemMenu("MaestroTablasPrima1")->trigger();
    menu->ItemMenu("MaestroIncidencias1")->trigger();
    QCoreApplication::processEvents();
    auto ventana = [&](const char* nombre) -> TfMantenimientoStd* {
        for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
            if (w->widget()->objectName() == nombre)
                return qobject_cast<TfMantenimientoStd*>(w->widget());
        return nullptr;
    };
    TfMantenimientoStd* tablas = ventana("fPRIMTABL");
    TfMantenimientoStd* incidencias = ventana("fPRESINCI");
    ASSERT_NE(tablas, nullptr);
    ASSERT_NE(incidencias, nullptr);
    fx->user.messages.clear();
    struct Fila {
        TfMantenimientoStd* v;
        QList<QPair<const char*, QVariant>> valores;
    };
    const Fila filas[] = {{bono, {{"CodigoOperario", 6}}},
                          {tablas, {{"PorcentajeAhorro", 10}}},
                          {incidencias, {{"Codigo", 4}, {"Descripcion", "Médico"}, {"Tipo", "Presencia"}}}};
    for (const Fila& f : filas) {
        SCOPED_TRACE(s(f.v->windowTitle()));
        f.v->AgregarClick();
        for (const auto& [campo, valor] : f.valores)
            f.v->Table1->FieldByName(campo)->SetAsVariant(valor);
        f.v->pbConformeClick();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.v->Table1->State(), dsInsert);
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    // Typed into the bono's and the bonus table's new rows: asked, by window.
    bono->Table1->FieldByName("Cantidad")->SetAsFloat(3);
    tablas->Table1->FieldByName("PorcentajeAhorro")->SetAsFloat(20);
    user().answer("C", "NO");
    menu->ItemMenu("Salir1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(s(warnings().join("\n")), "C: Hay registros de Introducción de Bonos, Maestro de Tablas de Prima cuya "
                                         "grabación no ha sido confirmada. ¿Desea cancelar la grabación?");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(fx->terminaciones, 0);
    EXPECT_EQ(bono->Table1->State(), dsInsert);
    EXPECT_EQ(bono->Table1->FieldByName("Cantidad")->AsFloat(), 3.0);

    // Those rows given up and new ones opened, nobody types in them: they go
    // without a question.
    bono->pbCancelarClick();
    tablas->pbCancelarClick();
    bono->AgregarClick();
    tablas->AgregarClick();
    fx->user.messages.clear();
    menu->ItemMenu("Salir1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    EXPECT_EQ(fx->terminaciones, 1);
    EXPECT_EQ(s(bd::Valor("SELECT COUNT(*) FROM BONO").toString()), "2");
    EXPECT_EQ(s(bd::Valor("SELECT COUNT(*) FROM TPRIMA").toString()), "1");
    EXPECT_EQ(s(bd::Valor("SELECT COUNT(*) FROM INCIDENC").toString()), "1");
}

// Rows entered with the keyboard in the grid windows of the menu: Enter on
// the last column saves the row and opens the next with the focus in its
// first column, as "Agregar" leaves it, so what is typed next is the new
// row's; a save refused there keeps the focus on the cell to mend. The last
// cell is reached with no editor open: past the bonos' columns that are
// only shown, or by a click.
TEST_P(MainWindowTest, EnterOnTheLastColumnSavesAndTheNextKeysReachTheNewRow)
{
    struct Case {
        const char* item;  // the menu item that opens the window
        // What is typed into the first columns of each of two rows, Enter
        // after each.
        QStringList filas[2];
        bool clic;  // the last cell is reached by a click, else by Enter
        // The refusal of the row as left, and what mends its last column.
        const char* aviso;
        const char* enmienda;
        const char* consulta;  // counts the two rows saved
    };
    const Case cases[] = {
        {"IntroduccionBonos1", {{"", "6"}, {"2", "6"}}, false, nullptr, nullptr,
         "SELECT COUNT(*) FROM BONO WHERE NumeroBono IN (2, 42) AND CodigoOperario = 6"},
        {"MaestroTablasPrima1", {{"10", "80"}, {"20", "100"}}, true, nullptr, nullptr,
         "SELECT COUNT(*) FROM TPRIMA WHERE PorcentajeAhorro IN (10, 20)"},
        {"MaestroIncidencias1", {{"4", "Medico"}, {"5", "Paseo"}}, true,
         "A: ¡ El valor \"\" de la columna \"Tipo\" no es correcto !", "Presencia",
         "SELECT COUNT(*) FROM INCIDENC WHERE Codigo IN (4, 5) AND Tipo = 'Presencia'"},
    };
    ASSERT_NE(bonoAbierto("Tabulada"), nullptr);
    bd::Ejecutar("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    auto teclear = [](const QString& texto) {
        for (QChar c : texto)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCoreApplication::processEvents();
    };
    auto enter = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    auto enRejilla = [](TfMantenimientoStd* v) {
        QWidget* foco = QApplication::focusWidget();
        return foco == v->DBGrid1 || v->DBGrid1->isAncestorOf(foco);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The bono entry is open already.
        if (&c != &cases[0]) {
            for (QMdiSubWindow* otra : menu->mdiArea()->subWindowList())
                otra->close();
            menu->ItemMenu(c.item)->trigger();
            QCoreApplication::processEvents();
        }
        QMdiSubWindow* sub = menu->mdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        auto* v = qobject_cast<TfMantenimientoStd*>(sub->widget());
        ASSERT_NE(v, nullptr);
        fx->user.messages.clear();
        QTest::mouseClick(v->pbAgregar, Qt::LeftButton);
        QCoreApplication::processEvents();
        const int ultima = v->DBGrid1->Columns().Count() - 1;
        for (const QStringList& fila : c.filas) {
            ASSERT_EQ(v->Table1->State(), dsInsert);
            ASSERT_EQ(v->DBGrid1->SelectedIndex(), 0);
            ASSERT_TRUE(enRejilla(v));
            for (const QString& texto : fila) {
                teclear(texto);
                enter();
            }
            if (c.clic) {
                const QModelIndex celda = v->DBGrid1->model()->index(v->DBGrid1->currentIndex().row(), ultima);
                v->DBGrid1->scrollTo(celda);
                QTest::mouseClick(v->DBGrid1->viewport(), Qt::LeftButton, {}, v->DBGrid1->visualRect(celda).center());
                QCoreApplication::processEvents();
            }
            for (int i = 0; i < ultima && v->DBGrid1->SelectedIndex() < ultima; ++i)
                enter();
            ASSERT_EQ(v->DBGrid1->SelectedIndex(), ultima);
            ASSERT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
            enter();
            if (c.aviso) {
                EXPECT_EQ(s(warnings().join("\n")), c.aviso);
                fx->user.messages.clear();
                EXPECT_EQ(v->DBGrid1->SelectedIndex(), ultima);
                ASSERT_TRUE(enRejilla(v));
                teclear(c.enmienda);
                enter();
            }
            ASSERT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
        }
        EXPECT_EQ(s(bd::Valor(c.consulta).toString()), "2");
        EXPECT_EQ(v->Table1->State(), dsInsert);
        EXPECT_EQ(v->DBGrid1->SelectedIndex(), 0);
        EXPECT_TRUE(enRejilla(v));
        v->pbCancelarClick();
    }
    for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
        w->close();
    QCoreApplication::processEvents();
}

// "Cancelar" at the first click gives up a stored row's cell the user has
// just begun to type into, before the row was being edited: letters in a
// number are not refused on the way, and the row stays as stored.
TEST_P(MainWindowTest, CancelGivesUpTheFirstKeysTypedIntoAStoredRow)
{
    ASSERT_NE(bonoAbierto("Tabulada"), nullptr);
    bd::Ejecutar("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
    bd::Ejecutar("INSERT INTO TPRIMA (CodigoCategoria, Linea, PorcentajeAhorro, Actividad, ImporteHora) "
                 "VALUES (1, 1, 10, 70, 1)");
    // The program's handling of a grid's refusals, their texts in Spanish.
    SetApplicationExceptionHandler([](const Exception& e, QObject* sender) { ManejarExcepcion(sender, e); });
    const auto sinManejador = qScopeGuard([] { SetApplicationExceptionHandler(nullptr); });
    for (QMdiSubWindow* otra : menu->mdiArea()->subWindowList())
        otra->close();
    menu->ItemMenu("MaestroTablasPrima1")->trigger();
    QCoreApplication::processEvents();
    auto* v = VentanaAbierta<TfMantenimientoStd>(menu->mdiArea());
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(s(v->objectName()), "fPRIMTABL");
    const QString guardado = bd::Valor("SELECT Actividad FROM TPRIMA").toString();
    for (const char* texto : {"7x5", "77", "x"}) {
        SCOPED_TRACE(texto);
        fx->user.messages.clear();
        ASSERT_TRUE(v->Table1->Locate("Linea", 1));
        const QModelIndex celda = v->DBGrid1->model()->index(v->DBGrid1->currentIndex().row(), 1);
        QTest::mouseClick(v->DBGrid1->viewport(), Qt::LeftButton, {}, v->DBGrid1->visualRect(celda).center());
        QCoreApplication::processEvents();
        for (QChar c : QString(texto))
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCoreApplication::processEvents();
        ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the cell is not being typed in";
        EXPECT_TRUE(v->pbCancelar->isEnabled());
        QTest::mouseClick(v->pbCancelar, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
        EXPECT_EQ(v->Table1->State(), dsBrowse);
        EXPECT_EQ(v->DBGrid1->indexWidget(v->DBGrid1->currentIndex()), nullptr);
        EXPECT_EQ(s(v->DBGrid1->model()->index(0, 1).data().toString()), "70");
        EXPECT_EQ(s(bd::Valor("SELECT Actividad FROM TPRIMA").toString()), s(guardado));
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// "Grabar" in the global parameters, then "SI" to the restart: the program
// starts again in the folder it runs in, on the settings file it read and
// with the user signed in, who is not asked again; this run ends.
TEST_P(MainWindowTest, ARestartRunsInTheSameFolderOnTheSameSettingsAndUser)
{
    struct Reinicio : ServiciosAplicacion {
        QString programa, carpeta;
        QStringList argumentos;
        int fines = 0;
        void LanzarPrograma(const QString& p, const QStringList& a, const QString& c) override
        {
            programa = p;
            argumentos = a;
            carpeta = c;
        }
        void Terminar() override { ++fines; }
    } aplicacion;
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    const QString ini = StartupSettings().PathArchivoINI;
    ASSERT_EQ(s(QFileInfo(ini).absolutePath()), s(QDir(dir.path()).absolutePath()));
    menu->ItemMenu("ParametrosGlobales1")->trigger();
    TfGENEPARA* parametros = VentanaAbierta<TfGENEPARA>(menu->mdiArea());
    ASSERT_NE(parametros, nullptr);
    fx->user.messages.clear();
    fx->user.answer("C", "SI");
    {
        ScopedSeam<ServiciosAplicacion> usar(aplicacion);
        parametros->pbGrabar->click();
    }
    EXPECT_EQ(aplicacion.fines, 1);
    EXPECT_EQ(s(aplicacion.programa), s(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(s(QDir(aplicacion.carpeta).absolutePath()), s(QDir(dir.path()).absolutePath()));
    EXPECT_TRUE(aplicacion.argumentos.contains("I=" + ini)) << s(aplicacion.argumentos.join(' '));
    EXPECT_TRUE(aplicacion.argumentos.contains("U=ADMIN")) << s(aplicacion.argumentos.join(' '));

    // The next run, as the restart starts it: the same file, no question.
    menu.reset();
    SetMainForm(nullptr);
    stop();
    InicializarAplicacion("AnularModalidadCoat=NO", aplicacion.argumentos, aplicacion.carpeta);
    RutasInstalacion().PathBaseDatosGeneral = structures;
    EXPECT_EQ(s(StartupSettings().PathArchivoINI), s(ini));
    fx = std::make_unique<FrameworkFixture>();
    fx->form->FormCreate();
    ASSERT_TRUE(form().InicioCorrecto) << s(warnings().join("\n"));
    menu = std::make_unique<TfPRIMMENU>();
    SetMainForm(menu.get());
    menu->FormShow();
    EXPECT_EQ(s(form().CodigoUsuarioActual), "ADMIN");
    EXPECT_EQ(form().CodigoEmpresaActual, 1);
    for (const MessageRequest& m : user().messages)
        EXPECT_NE(s(m.kind), "P") << s(m.text);
}

// The programs offered for a stored query's or a custom report's menu are
// this program and the program map's; a query put on this program's menu
// is on "Adicional" once the menus are built again.
TEST_P(MainWindowTest, AStoredQueryCanBePutOnThisProgramsMenu)
{
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    struct Selector : VentanasDialogos {
        QStringList ofrecidas;
        int SeleccionOpciones(TDialogoOpciones& d) override
        {
            ofrecidas = d.Opciones;
            d.Seleccionadas = {int(d.Opciones.indexOf("Dovuzav ir Azozuv"))};
            return mrOkDialogo;
        }
    } selector;
    ScopedSeam<VentanasDialogos> usar(selector);

    menu->ItemMenu("ConsultasSQL1")->trigger();
    TfGENECSQL* consola = VentanaAbierta<TfGENECSQL>(menu->mdiArea());
    ASSERT_NE(consola, nullptr) << s(warnings().join("\n"));
    consola->SentenciaSQL->setPlainText("SELECT Codigo, Nombre FROM OPERARIO");
    fx->user.answer("P", "Operarios de la planta");
    consola->pbGuardar2_FiltroComo->click();
    fx->user.answer("I", "").answer("C", "SI");
    consola->pbConfigurar_PersonalizarMenu->click();
    ASSERT_FALSE(selector.ofrecidas.isEmpty());
    EXPECT_EQ(s(selector.ofrecidas[0]), "Dovuzav ir Azozuv");
    EXPECT_TRUE(GetValorTexto("AplicacionesContenedoras", LeerSentenciaConsola("Operarios de la planta")->Instrucciones)
                    .contains("Dovuzav ir Azozuv,"));

    form().PersonalizarMenuUsuario(form().CodigoUsuarioActual, menu->TituloForm, menu->MainMenu1);
    QStringList adicional;
    for (QAction* a : menu->ItemMenu("Adicional1")->menu()->actions())
        adicional << a->text();
    EXPECT_TRUE(adicional.contains("Operarios de la planta")) << s(adicional.join("|"));

    // The custom reports' designer offers the same.
    selector.ofrecidas.clear();
    TfGENECINF disenador;
    fx->user.answer("I", "");
    disenador.pbConfigurar_PersonalizarMenuClick();
    ASSERT_FALSE(selector.ofrecidas.isEmpty());
    EXPECT_EQ(s(selector.ofrecidas[0].remove('*')), "Dovuzav ir Azozuv");
}

// A stored query chosen under "Adicional" opens as any window of the mode:
// in tabs it takes its tab and leaves the other windows in theirs, later
// ones included; framed, it shows at its size, before and after a run. Its
// print and spreadsheet buttons follow its result.
TEST_P(MainWindowTest, AQueryOnTheAdicionalMenuOpensAsAnyWindowOfTheMode)
{
    struct Case {
        const char* modo;
        const char* sentencia;
    };
    const Case cases[] = {
        {"Tabulada", "SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo"},
        {"Tabulada", "SELECT Codigo, Nombre FROM OPERARIO WHERE Codigo >= :#Desde(0) ORDER BY Codigo"},
        {"Clasica", "SELECT Codigo, Nombre FROM OPERARIO ORDER BY Codigo"},
        {"Clasica", "SELECT Codigo, Nombre FROM OPERARIO WHERE Codigo >= :#Desde(0) ORDER BY Codigo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.modo) + ": " + c.sentencia);
        const bool tabulada = std::string(c.modo) == "Tabulada";
        TfPRIMBONO* bonos = bonoAbierto(c.modo);
        ASSERT_NE(bonos, nullptr);
        menu->resize(1366, 768);
        QCoreApplication::processEvents();
        bd::Ejecutar("DELETE FROM FILTRO WHERE NombreTabla = 'SQL'");
        bd::Ejecutar("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro, Instrucciones) VALUES ('SQL', "
                     "'Importe por operario', ?, ?)",
                     {QString(c.sentencia), "AplicacionesContenedoras=" + menu->TituloForm + ",\r\n"});
        form().PersonalizarMenuUsuario(form().CodigoUsuarioActual, menu->TituloForm, menu->MainMenu1);
        QAction* entrada = menu->ItemMenu("Adicional1")->menu()->actions().last();
        ASSERT_EQ(s(entrada->text()), "Importe por operario");
        entrada->trigger();
        QCoreApplication::processEvents();
        TfGENEUSQL* consulta = VentanaAbierta<TfGENEUSQL>(menu->mdiArea());
        ASSERT_NE(consulta, nullptr) << s(warnings().join("\n"));
        auto* marco = qobject_cast<QMdiSubWindow*>(consulta->Ventana());
        ASSERT_NE(marco, nullptr);
        if (!consulta->EsConsultaInteractiva)
            EXPECT_TRUE(consulta->pbImprimir->isEnabled() && consulta->pbExcel_Exportar->isEnabled());
        else
            EXPECT_FALSE(consulta->pbImprimir->isEnabled() || consulta->pbExcel_Exportar->isEnabled());
        consulta->pbEjecutar->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(consulta->ClientDataSet1->RecordCount(), 1);
        EXPECT_TRUE(consulta->pbImprimir->isEnabled());
        EXPECT_TRUE(consulta->pbImprimir2_Apaisado->isEnabled());
        EXPECT_TRUE(consulta->pbExcel_Exportar->isEnabled());

        // A window opened afterwards, as the ones before; each shows as its
        // mode shows windows when the user comes back to it.
        menu->ItemMenu("CalculoPrimas1")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 3);
        EXPECT_EQ(menu->mdiArea()->viewMode(), tabulada ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
        for (QMdiSubWindow* w : menu->mdiArea()->subWindowList()) {
            SCOPED_TRACE(s(w->widget()->objectName()));
            menu->mdiArea()->setActiveSubWindow(w);
            QCoreApplication::processEvents();
            EXPECT_FALSE(w->isMinimized());
            EXPECT_TRUE(w->isEnabled());
            if (tabulada) {
                EXPECT_TRUE(w->isMaximized());
            }
        }
        if (!tabulada) {
            // Its size shows the grid's rows and the buttons above them.
            EXPECT_FALSE(marco->isMaximized());
            EXPECT_GE(marco->height(), 300);
            EXPECT_GE(marco->width(), 600);
            EXPECT_TRUE(consulta->DBGrid1->isVisible());
            EXPECT_GE(consulta->DBGrid1->height(), 100);
        }
        menu->mdiArea()->closeAllSubWindows();
        QCoreApplication::processEvents();
    }
}

// The support items hand their address to the desktop: the support mailbox,
// the remote-support download page (no client beside the program here), the
// release notes of the product. When the desktop has no program for one, or
// the release notes are not there, the user is told, with the address.
TEST_P(MainWindowTest, TheSupportItemsHandTheirAddressesToTheDesktopOrSayWhyNot)
{
    arrancar();
    const QString novedades = CarpetaPrograma() + "Lo Nuevo de Kessar ERP " + EtiquetaVersionPrograma() + ".pdf";
    ASSERT_FALSE(QFile::exists(novedades));
    EscritorioPrueba escritorio;
    fx->user.messages.clear();
    menu->ItemMenu("EnvioEMailASoporte")->trigger();
    menu->ItemMenu("AccesoSoporteRemoto")->trigger();
    ASSERT_EQ(escritorio.abiertas.size(), 2);
    EXPECT_EQ(s(escritorio.abiertas[0].toString()), s("mailto:" + form().DireccionSoporte));
    EXPECT_EQ(s(escritorio.abiertas[1].toString()), s(URLDescargaSoporteRemoto));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    escritorio.programa = false;
    menu->ItemMenu("EnvioEMailASoporte")->trigger();
    menu->ItemMenu("AccesoSoporteRemoto")->trigger();
    menu->ItemMenu("LoNuevoDeMenu")->trigger();
    EXPECT_EQ(escritorio.abiertas.size(), 4) << "the release notes are not there: nothing to hand over";
    EXPECT_EQ(warnings(),
              QStringList({"A: ¡No hay ningún programa de correo que pueda escribir a Soporte! Escriba a " +
                               form().DireccionSoporte + " desde su programa de correo.",
                           "A: ¡No hay ningún navegador que pueda abrir la página del Soporte Remoto! Ábrala en su "
                           "navegador: " + URLDescargaSoporteRemoto,
                           "A: ¡No se encuentra el documento de novedades " + novedades + "!"}));
}

// Every message and dialog opens above the window the user works in and
// takes the keyboard, in every interface mode, also while the print forms'
// window, which stays on top of the others, floats in front: one opened
// behind it can be neither seen nor reached, and the program looks frozen.
// While no window stays on top, neither does a message.
TEST_P(MainWindowTest, MessagesAndDialogsOpenAboveTheWindowInFrontAndTakeTheKeyboard)
{
    struct Vista {
        std::string ventana;
        bool encima = false, teclado = false;
        const QWindow* propietaria = nullptr;
    };
    // The window the program waits on, seen as the user sees it, then closed.
    auto mirar = [](Vista& v) {
        auto* reloj = new QTimer;
        reloj->setInterval(10);
        QObject::connect(reloj, &QTimer::timeout, reloj, [reloj, &v] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible())
                return;
            QTest::qWait(20);
            v.ventana = s(modal->objectName());
            v.encima = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            v.teclado = QApplication::activeWindow() == modal && modal->focusWidget();
            v.propietaria = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
            modal->reject();
            reloj->deleteLater();
        });
        reloj->start();
    };
    fGENEMENS = new TfGENEMENS;
    const auto sinVentanaMensajes = qScopeGuard([] {
        delete fGENEMENS;
        fGENEMENS = nullptr;
    });
    EscritorioPrueba escritorio;
    escritorio.programa = false;  // the remote support item warns

    for (const char* modo : {"Tabulada", "Lateral", "Clasica"}) {
        SCOPED_TRACE(modo);
        menu.reset();
        StartupSettings().ModalidadInterfazOperativa = modo;
        arrancar();
        ASSERT_EQ(form().CodigoEmpresaActual, 1);
        menu->show();
        QApplication::setActiveWindow(menu.get());
        menu->ItemMenu("ConfiguracionImpresos1")->trigger();
        QCoreApplication::processEvents();
        QPointer<TfGENEIMPR> impresos;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "fGENEIMPR" && w->isVisible())
                impresos = qobject_cast<TfGENEIMPR*>(w);
        ASSERT_NE(impresos, nullptr);
        ASSERT_TRUE(impresos->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        TMessageWindowInteraction desktop;
        ScopedInteraction real(desktop);
        struct Case {
            const char* nombre;
            QWidget* delante;  // the window the user works in
            std::function<void()> abrir;
            const char* ventana;
        };
        const Case cases[] = {
            {"a warning from the main window's menu", menu.get(),
             [&] { menu->ItemMenu("AccesoSoporteRemoto")->trigger(); }, "fGENEMENS"},
            {"a dialog from the main window's menu", menu.get(), [&] { menu->ItemMenu("AcercadeMenu")->trigger(); },
             "fGENEACER"},
            {"a file dialog from the floating window", impresos, [&] { impresos->pbExportarClick(); },
             "DialogoArchivo"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.nombre);
            c.delante->activateWindow();
            QApplication::setActiveWindow(c.delante);
            Vista v;
            mirar(v);
            c.abrir();
            EXPECT_EQ(v.ventana, c.ventana);
            EXPECT_TRUE(v.encima) << "opens behind the window that stays on top";
            EXPECT_TRUE(v.teclado) << "the keyboard is not in it";
            EXPECT_EQ(v.propietaria, c.delante->windowHandle());
        }

        // With nothing on top, a message floats over no other program.
        impresos->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setActiveWindow(menu.get());
        Vista v;
        mirar(v);
        menu->ItemMenu("AccesoSoporteRemoto")->trigger();
        EXPECT_EQ(v.ventana, "fGENEMENS");
        EXPECT_FALSE(v.encima);
        EXPECT_TRUE(v.teclado);
        EXPECT_EQ(v.propietaria, menu->windowHandle());
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A message raised right after a progress run (a calendar's copy that
// fails) belongs to the main window, shown, and takes the keyboard: the
// progress window is gone, and a message belonging to no window would go
// behind the main window at its first click, the program looking frozen.
TEST_P(MainWindowTest, AMessageRightAfterAProgressRunBelongsToTheMainWindow)
{
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    menu->show();
    QApplication::setActiveWindow(menu.get());
    menu->ItemMenu("MaestroCalendarios1")->trigger();
    QCoreApplication::processEvents();
    auto* calendarios = VentanaAbierta<TfNOMICALE>(menu->mdiArea());
    ASSERT_NE(calendarios, nullptr);
    // A day of calendar 1, and an index no copy of it onto another calendar
    // can keep.
    bd::Ejecutar("INSERT INTO CALENDAR (Codigo, Fecha, EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPuente, "
                 "NumeroHorario) VALUES (1, '2025-03-03', 'SI', 'NO', 'NO', 'NO', 1)");
    bd::Ejecutar("CREATE UNIQUE INDEX CALENDAR_UNA_FECHA ON CALENDAR (Fecha)");
    calendarios->CodigoCalendario = 1;
    calendarios->EditCalendario->setText("1");
    calendarios->EditEjercicio->setText("2025");

    fGENEMENS = new TfGENEMENS;
    const auto sinVentanaMensajes = qScopeGuard([] {
        delete fGENEMENS;
        fGENEMENS = nullptr;
    });
    TMessageWindowInteraction desktop;
    ScopedInteraction real(desktop);
    struct Vista {
        QString texto;
        QWidget* propietaria = nullptr;
        bool teclado = false;
    };
    // The messages as the user sees them: the question answered with the
    // calendar to copy onto, the others closed.
    QList<Vista> vistas;
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, &reloj, [&] {
        if (!fGENEMENS->isVisible() || QApplication::activeModalWidget() != fGENEMENS)
            return;
        QTest::qWait(20);
        Vista v;
        v.texto = fGENEMENS->TextoMensaje->text();
        const QWindow* duena = fGENEMENS->windowHandle() ? fGENEMENS->windowHandle()->transientParent() : nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (duena && w->windowHandle() == duena && w->isVisible())
                v.propietaria = w;
        v.teclado = QApplication::activeWindow() == fGENEMENS && fGENEMENS->focusWidget();
        vistas << v;
        if (fGENEMENS->EditRespuesta->isVisible()) {
            fGENEMENS->EditRespuesta->setText("4");
            fGENEMENS->pbAceptar->click();
        } else {
            fGENEMENS->reject();
        }
    });
    reloj.start();
    calendarios->pbCopiar2_DuplicarClick();
    reloj.stop();
    ASSERT_EQ(vistas.size(), 2);
    EXPECT_TRUE(vistas[1].texto.startsWith("No se ha podido duplicar el calendario")) << s(vistas[1].texto);
    for (const Vista& v : vistas) {
        SCOPED_TRACE(s(v.texto));
        EXPECT_EQ(v.propietaria, menu.get());
        EXPECT_TRUE(v.teclado);
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// "Ir al Panel de Control" (F3 where its menu gives the key) puts the focus on
// the first button of the window's navigator panel, marked as the keyboard's
// focus so the button shows it: the panel itself draws nothing.
TEST_P(MainWindowTest, GoingToTheControlPanelShowsWhereTheFocusWent)
{
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    menu->resize(1366, 768);
    menu->show();
    QApplication::setActiveWindow(menu.get());
    struct Caso {
        const char* nombre;
        std::function<void()> abrir;
    };
    const Caso casos[] = {
        {"a standard maintenance window", [&] { menu->ItemMenu("IntroduccionBonos1")->trigger(); }},
        {"the calendar master", [&] { menu->ItemMenu("MaestroCalendarios1")->trigger(); }},
        {"the work parts", [] { ServiciosVentanasPrograma().LlamarPrograma("fPRODTRAB", QString()); }},
        {"the print forms, a window of its own", [&] { menu->ItemMenu("ConfiguracionImpresos1")->trigger(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.abrir();
        QCoreApplication::processEvents();
        QWidget* ventana = nullptr;
        if (QMdiSubWindow* sub = menu->mdiArea()->activeSubWindow())
            ventana = sub->widget();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "fGENEIMPR" && w->isVisible())
                ventana = w;
        ASSERT_NE(ventana, nullptr);
        QApplication::setActiveWindow(ventana->window());
        QCoreApplication::processEvents();
        QAction* ir = nullptr;
        for (QAction* a : ventana->findChildren<QAction*>())
            if (a->text() == "&Ir al Panel de Control")
                ir = a;
        ASSERT_NE(ir, nullptr);
        auto* panel = ventana->findChild<QWidget*>("PanelControl");
        ASSERT_NE(panel, nullptr);
        QWidget* desde = ventana->focusWidget() ? ventana->focusWidget() : ventana;
        if (ir->shortcut() == QKeySequence(Qt::Key_F3))
            QTest::keyClick(desde, Qt::Key_F3);
        else
            ir->trigger();
        QCoreApplication::processEvents();
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(foco)) << foco->metaObject()->className();
        EXPECT_TRUE(panel->isAncestorOf(foco));
        EXPECT_TRUE(foco->isEnabled());
        QStyleOption opcion;
        opcion.initFrom(foco);
        EXPECT_TRUE(opcion.state.testFlag(QStyle::State_HasFocus));
        EXPECT_TRUE(opcion.state.testFlag(QStyle::State_KeyboardFocusChange));
        if (ventana->window() == menu.get())
            menu->mdiArea()->closeAllSubWindows();
        else
            ventana->close();
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(menu.get());
    }
}

// The theme's information image stays behind the open windows: a window
// over the top right corner shows its own fields there.
TEST_P(MainWindowTest, TheInformationImageStaysBehindTheWindows)
{
    arrancar();
    const QString pista = fGENEINIC->ThemeHintText;
    fGENEINIC->ThemeHintText = "Tema de prueba·Segunda línea";
    menu->resize(1024, 700);
    menu->show();
    fGENEINIC->AsignarBackgroundTema(menu.get());
    fGENEINIC->ThemeHintText = pista;
    QLabel* info = menu->ImagenQZL;
    ASSERT_TRUE(info->isVisible());
    menu->ItemMenu("MaestroOperarios1")->trigger();
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow* ventana = menu->mdiArea()->subWindowList()[0];
    ventana->showMaximized();
    QCoreApplication::processEvents();
    const QPoint centro = menu->mapFromGlobal(info->mapToGlobal(info->rect().center()));
    QWidget* arriba = menu->childAt(centro);
    ASSERT_NE(arriba, nullptr);
    EXPECT_TRUE(ventana->isAncestorOf(arriba)) << arriba->metaObject()->className();
}

// A click on the theme's information image opens the address its hint names
// in the program's browser window; a theme whose hint names no address (the
// shipped one) gives the image no hand, and a click opens nothing.
TEST_P(MainWindowTest, TheInformationImageOpensTheAddressOfTheThemesHint)
{
    const QString pista = fGENEINIC->ThemeHintText;
    const auto restaurar = qScopeGuard([&] { fGENEINIC->ThemeHintText = pista; });
    struct Caso {
        const char* pista;
        const char* direccion;
    } casos[] = {
        {"Tema Vevovudu·Puede cambiarlo en su Configuración Personal·URL=", nullptr},
        {"Tema de prueba·URL=file:///no/tema.html·Segunda línea", "/no/tema.html"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pista);
        menu.reset();
        arrancar();
        menu->resize(1366, 768);
        menu->show();
        fGENEINIC->ThemeHintText = QString::fromUtf8(c.pista);
        fGENEINIC->AsignarBackgroundTema(menu.get());
        QLabel* info = menu->ImagenQZL;
        ASSERT_TRUE(info->isVisible());
        EXPECT_EQ(info->cursor().shape(), c.direccion ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QStringList abiertas;
        if (c.direccion)
            user().dialog([&](QDialog& d) {
                abiertas << static_cast<TfGENEWEBB&>(d).URL->text();
                return 0;
            });
        QTest::mouseClick(info, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(s(abiertas.join(" | ")), c.direccion ? c.direccion : "");
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The about box closes with Enter or Esc on whichever of its controls has
// the focus, and opens no page on the way.
TEST_P(MainWindowTest, TheAboutBoxClosesWithEnterOrEsc)
{
    arrancar();
    menu->show();
    EscritorioPrueba escritorio;
    for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(tecla);
        bool cerrada = false;
        user().dialog([&](QDialog& d) {
            d.show();
            d.activateWindow();
            QCoreApplication::processEvents();
            QWidget* foco = d.focusWidget() ? d.focusWidget() : &d;
            QTest::keyClick(foco, tecla);
            cerrada = !d.isVisible();
            return d.result();
        });
        menu->ItemMenu("AcercadeMenu")->trigger();
        EXPECT_TRUE(cerrada);
    }
    EXPECT_TRUE(escritorio.abiertas.isEmpty());
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The about box the menu opens shows its caption ("Acerca de Kessar ERP - "
// and the program's name) whole: it is as wide as the caption in the title
// bar's font, with room for the frame's buttons on either side, and its
// labels still show whole at that width.
TEST_P(MainWindowTest, TheAboutBoxShowsItsCaptionWhole)
{
    arrancar();
    menu->resize(1366, 768);
    menu->show();
    QApplication::setActiveWindow(menu.get());
    EscritorioPrueba escritorio;
    bool visto = false;
    user().dialog([&](QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        visto = true;
        EXPECT_EQ(s(d.windowTitle()), "Acerca de Kessar ERP - Dovuzav ir Azozuv");
        QFont fuente = QApplication::font("QMdiSubWindowTitleBar");
        fuente.setBold(true);
        const QFontMetrics medida(fuente);
        // Room for three buttons on either side of a caption centred on its bar.
        EXPECT_GE(d.width(), medida.horizontalAdvance(d.windowTitle()) + 6 * medida.height()) << d.width();
        EXPECT_EQ(d.minimumWidth(), d.maximumWidth());
        for (QLabel* l : d.findChildren<QLabel*>()) {
            if (l->isVisible() && l->wordWrap()) {
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << s(l->objectName());
            }
        }
        return 0;
    });
    menu->ItemMenu("AcercadeMenu")->trigger();
    EXPECT_TRUE(visto);
}

// Help is the Spanish user guide shipped beside the program, made a page
// with an anchor per window and shown in the help window at the active
// window's section, beside the main window's menu and never over it, in
// either interface mode; Esc closes it. "Ayuda de Menu" closes an open help
// window first. The page is written where only this user may write: the
// temporary folder is shared by every user of the machine, and a help folder
// another user left there changes nothing.
TEST_P(MainWindowTest, HelpShowsTheSpanishGuideAtTheWindowsSectionBesideTheMenu)
{
    const QString programa = StartupSettings().DirectorioPrograma;
    QTemporaryDir temporal;
    ASSERT_TRUE(temporal.isValid());
    struct Restaurar {
        QString antes = RutasInstalacion().DirectorioTemporal;
        ~Restaurar() { RutasInstalacion().DirectorioTemporal = antes; }
    } restaurar;
    RutasInstalacion().DirectorioTemporal = temporal.path();
    // another user's page, which this one cannot write over
    ASSERT_TRUE(QDir(temporal.path()).mkpath("Ayuda/guia-usuario.html"));
    for (const char* modo : {"Tabulada", "Lateral"}) {
        SCOPED_TRACE(modo);
        mostradoEnModo(modo);
        // Where the menu is: the menu bar above, or the side menu on the left.
        QWidget* lateral = menu->findChild<QWidget*>("PanelGroupBarMenu");
        QWidget* menuVisible = std::string(modo) == "Lateral" ? lateral : menu->menuBar();
        ASSERT_NE(menuVisible, nullptr);
        ASSERT_TRUE(menuVisible->isVisible());
        const QRect zonaMenu(menuVisible->mapToGlobal(QPoint(0, 0)), menuVisible->size());

        menu->ItemMenu("MaestroOperarios1")->trigger();
        ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
        menu->mdiArea()->setActiveSubWindow(menu->mdiArea()->subWindowList()[0]);
        menu->Ayuda1Click();
        EXPECT_EQ(menu->ItemMenu("Ayudade")->shortcut(), QKeySequence(Qt::Key_F1));
        menu->ItemMenu("Ayudade")->trigger();
        QCoreApplication::processEvents();
        QPointer<TfGENEWEBB> ayuda = VentanaAyuda();
        ASSERT_TRUE(ayuda);
        EXPECT_TRUE(ayuda->isVisible());
        EXPECT_EQ(s(ayuda->windowTitle()), "Ayuda de Kessar ERP");
        const QUrl pagina = ayuda->WebBrowser1->url();
        ASSERT_TRUE(pagina.isLocalFile()) << s(pagina.toString());
        EXPECT_EQ(s(pagina.fragment()), "maestro-de-operarios");
        const QFileInfo carpeta(QFileInfo(pagina.toLocalFile()).absolutePath());
        EXPECT_TRUE(carpeta.absoluteFilePath().startsWith(QFileInfo(temporal.path()).absoluteFilePath() + "/"))
            << s(carpeta.absoluteFilePath());
        EXPECT_TRUE(carpeta.isDir() && carpeta.isWritable());
        const QFileDevice::Permissions ajenos = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_FALSE(carpeta.permissions() & ajenos) << std::hex << int(carpeta.permissions());
        QFile html(pagina.toLocalFile());
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(html.readAll());
        for (const char* ancla : {"maestro-de-operarios", "introduccion-de-bonos", "calculo-de-primas", "tablas",
                                  "ventana", "ayuda", "parametros-globales", "consultar-a-la-ia"})
            EXPECT_TRUE(texto.contains(QString("name=\"") + ancla + "\"")) << ancla;
        EXPECT_TRUE(texto.contains("Guía del usuario"));
        EXPECT_FALSE(texto.contains("User guide"));

        // Beside the menu, inside the main window.
        const QRect marco = ayuda->frameGeometry();
        EXPECT_FALSE(marco.intersects(zonaMenu)) << marco.x() << "," << marco.y() << " " << zonaMenu.x() << ","
                                                 << zonaMenu.y() << " " << zonaMenu.width() << "x" << zonaMenu.height();
        EXPECT_TRUE(menu->frameGeometry().contains(marco));
        EXPECT_GE(marco.width(), 500);

        // Esc closes it, wherever its focus is.
        ayuda->activateWindow();
        QApplication::setActiveWindow(ayuda);
        ayuda->WebBrowser1->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ayuda.data(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ayuda.isNull() || !ayuda->isVisible());
        EXPECT_EQ(menu->mdiArea()->subWindowList().size(), 1);

        // The program's help: an open help window goes, a new one shows the
        // guide from its start.
        menu->ItemMenu("Ayudade")->trigger();
        ayuda = VentanaAyuda();
        menu->ItemMenu("AyudadeMenu")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(ayuda.isNull());
        ASSERT_TRUE(VentanaAyuda());
        EXPECT_TRUE(VentanaAyuda()->isVisible());
        EXPECT_EQ(s(VentanaAyuda()->WebBrowser1->url().fragment()), "");
        menu->ItemMenu("IndicedeAyuda")->trigger();
        EXPECT_EQ(s(VentanaAyuda()->WebBrowser1->url().fragment()), "");
        EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
        CerrarAyudaPrograma();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QMdiSubWindow* w : menu->mdiArea()->subWindowList())
            w->close();
        QCoreApplication::processEvents();
    }

    // Without the guide the user is told so.
    StartupSettings().DirectorioPrograma = QDir::tempPath() + "/no-hay-guia/";
    menu->ItemMenu("IndicedeAyuda")->trigger();
    EXPECT_EQ(warnings(),
              QStringList{"A: ¡No se encuentra la guía del usuario (docs/guia-usuario.md) junto al programa!"});
    StartupSettings().DirectorioPrograma = programa;
}

// F1 on a child window opens the help in the main window's child area: below
// the menu bar and the open windows' tabs, right of the side menu, covering
// none of them, in every interface mode. The help's frame counts, title bar
// included.
TEST_P(MainWindowTest, F1OpensTheHelpBelowTheMenuAndTheTabsInEveryMode)
{
    QTemporaryDir temporal;
    ASSERT_TRUE(temporal.isValid());
    struct Restaurar {
        QString temporal = RutasInstalacion().DirectorioTemporal;
        QString programa = StartupSettings().DirectorioPrograma;
        ~Restaurar()
        {
            RutasInstalacion().DirectorioTemporal = temporal;
            StartupSettings().DirectorioPrograma = programa;
        }
    } restaurar;
    RutasInstalacion().DirectorioTemporal = temporal.path();
    const auto global = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    for (const char* modo : {"Tabulada", "Lateral", "Clasica"}) {
        SCOPED_TRACE(modo);
        mostradoEnModo(modo);
        menu->ItemMenu("MaestroOperarios1")->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* maestro = menu->mdiArea()->subWindowList()[0];
        menu->mdiArea()->setActiveSubWindow(maestro);
        teclado::tecla(maestro->widget(), Qt::Key_F1);
        QPointer<TfGENEWEBB> ayuda = VentanaAyuda();
        ASSERT_TRUE(ayuda);
        EXPECT_EQ(s(ayuda->WebBrowser1->url().fragment()), "maestro-de-operarios");

        // What the help must leave in view: each part of the menu and the
        // tabs this mode shows.
        QList<QWidget*> enVista;
        for (QWidget* w : {static_cast<QWidget*>(menu->menuBar()), menu->findChild<QWidget*>("PanelGroupBarMenu"),
                           static_cast<QWidget*>(menu->mdiArea()->findChild<QTabBar*>("FTabsBarMainForm"))})
            if (w && w->isVisible())
                enVista << w;
        const std::string m = modo;
        ASSERT_EQ(enVista.size(), m == "Lateral" ? 1 : m == "Tabulada" ? 2 : 1);
        const QRect marco = ayuda->frameGeometry();
        for (QWidget* w : enVista)
            EXPECT_FALSE(marco.intersects(global(w)))
                << s(w->objectName()) << " " << marco.x() << "," << marco.y() << " " << global(w).x() << ","
                << global(w).y() << " " << global(w).width() << "x" << global(w).height();
        // The right half of the child area, its full height.
        const QRect zona = global(menu->mdiArea()->viewport());
        EXPECT_TRUE(zona.contains(marco)) << marco.x() << "," << marco.y() << " " << marco.width() << "x"
                                          << marco.height() << " in " << zona.x() << "," << zona.y() << " "
                                          << zona.width() << "x" << zona.height();
        EXPECT_EQ(marco.right(), zona.right());
        EXPECT_EQ(marco.top(), zona.top());
        EXPECT_EQ(marco.bottom(), zona.bottom());
        EXPECT_GE(marco.width(), zona.width() / 2);

        CerrarAyudaPrograma();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        maestro->close();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// The help is a guide for the program's users: every item of the menus has
// its section, headed by the item's caption as the menu shows it (an item of
// a submenu after the submenu's caption: "Parámetros Globales"), and so has
// every menu. What only an administrator sets (arguments of the command line,
// keys of the configuration file, names of tables and settings) is in the
// administrator's section, the last, and nowhere before it.
TEST_P(MainWindowTest, TheGuideHasASectionForEveryMenuItemAndTheSettingsLast)
{
    arrancar();
    menu->Ayuda1Click();  // the help items' captions as the menu shows them
    QFile guia(testsupport::sourceDir() + "/docs/" + ArchivoGuiaUsuario);
    ASSERT_TRUE(guia.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromUtf8(guia.readAll()).split('\n');
    QStringList apartados;
    qsizetype ultimo = -1;
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        if (!lineas[i].startsWith('#'))
            continue;
        const QString titulo = lineas[i].section(' ', 1);
        apartados << AnclaAyuda(titulo);
        // F1 goes to the first place the guide names a window: its section,
        // not a mention before it.
        EXPECT_FALSE(lineas.mid(0, i).join('\n').contains('"' + titulo + '"')) << s(titulo);
        if (lineas[i].startsWith("## "))
            ultimo = i;
    }
    int items = 0;
    std::function<void(QMenu*, const QString&)> recorrer = [&](QMenu* m, const QString& previo) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || a->property("VentanaHija").toBool())
                continue;
            const QString caption = a->text().remove('&');
            if (a->menu()) {
                recorrer(a->menu(), caption);
                continue;
            }
            ++items;
            EXPECT_TRUE(apartados.contains(AnclaAyuda(caption)) ||
                        apartados.contains(AnclaAyuda(previo + " " + caption)))
                << "item " << s(previo + " › " + caption);
        }
    };
    for (QAction* a : menu->MainMenu1->actions()) {
        if (!a->menu())
            continue;
        EXPECT_TRUE(apartados.contains(AnclaAyuda(a->text().remove('&')))) << "menu " << s(a->text());
        recorrer(a->menu(), QString());
    }
    EXPECT_GE(items, 30);

    ASSERT_GT(ultimo, 0);
    EXPECT_TRUE(lineas[ultimo].contains("administrador")) << s(lineas[ultimo]);
    const QString antes = lineas.mid(0, ultimo).join('\n');
    static const QRegularExpression ajustes(
        "`|\\bINI\\b|TELQAR|línea de órdenes|ModalidadInterfazOperativa|GOLMARS|sin ventanas|ninguna opción de menú");
    const QRegularExpressionMatch m = ajustes.match(antes);
    EXPECT_FALSE(m.hasMatch()) << s(antes.mid(std::max<qsizetype>(0, m.capturedStart() - 60), 140));
}

VOSKELT_STARTUP_BACKENDS(MainWindowTest);

}  // namespace


namespace {

// The restrictions a programmable listing prints are those of the window it
// was asked from, never the values of the record that window shows, and they
// print above the column captions. From the operator master on its first
// operator ("Ficha", "Listado Programable", "Conforme") the listing names no
// restriction and lists both operators; asked while the bonos per day
// window is in front (a search of its operator range lists what it found),
// it prints that window's ranges, and the captions below them.
TEST_P(MainWindowTest, AListingsRestrictionsAreTheWindowsRangesAndPrintAboveTheCaptions)
{
    menu.reset();
    arrancar();
    ASSERT_EQ(form().CodigoEmpresaActual, 1);
    bd::Ejecutar("DELETE FROM OPERARIO");
    bd::Ejecutar("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (1, 'Ana Ruiz', 12.5)");
    bd::Ejecutar("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (2, 'Luis Gil', 14)");
    menu->show();
    QApplication::setActiveWindow(menu.get());
    struct Pagina {
        QString restricciones;
        double yRestricciones = 0;
        QFont letraRestricciones;
        QStringList textos;
        QList<double> yCabeceras;
    };
    auto listar = [&](const std::function<void()>& pedir) {
        Pagina p;
        fx->user.dialog([](QDialog& d) {
            d.findChild<QPushButton*>("pbConforme")->click();
            return int(QDialog::Rejected);
        });
        fx->user.dialog([&](QDialog& d) {
            const qr::TQuickRep& r = *dynamic_cast<TfGENEPREV&>(d).QuickReport;
            const int cabecera = r.PageTexts(1).front().fila;
            for (const qr::TQRTextoImpreso& t : r.PageTexts(1)) {
                p.textos << t.texto;
                if (t.texto.startsWith("RESTRICCIONES")) {
                    p.restricciones = t.texto;
                    p.yRestricciones = t.y;
                    p.letraRestricciones = t.letra;
                } else if (t.fila == cabecera && t.letra.bold() && t.letra.pointSizeF() == 8) {
                    p.yCabeceras << t.y;
                }
            }
            return int(QDialog::Rejected);
        });
        pedir();
        QCoreApplication::processEvents();
        return p;
    };

    menu->ItemMenu("MaestroOperarios1")->trigger();
    QCoreApplication::processEvents();
    TfPRESOPER* operarios = VentanaAbierta<TfPRESOPER>(menu->mdiArea());
    ASSERT_NE(operarios, nullptr);
    ASSERT_TRUE(operarios->Table1->Locate("Codigo", 1));
    const Pagina maestro = listar([&] { operarios->ListadoProgramable1->trigger(); });
    EXPECT_EQ(s(maestro.restricciones), "");
    EXPECT_TRUE(maestro.textos.contains("Ana Ruiz") && maestro.textos.contains("Luis Gil"))
        << s(maestro.textos.join("|"));
    EXPECT_FALSE(maestro.yCabeceras.isEmpty());
    operarios->parentWidget()->close();
    QCoreApplication::processEvents();

    menu->ItemMenu("InformeBonosDia1")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(s(menu->mdiArea()->activeSubWindow()->widget()->objectName()), "fPRIMLDIA");
    TClientDataSet encontrados;
    encontrados.MutableFieldDefs() << TFieldDef{"Codigo", ftSmallint} << TFieldDef{"Nombre", ftString, 60};
    encontrados.CreateDataSet();
    encontrados.AppendRecord({1, "Ana Ruiz"});
    encontrados.AppendRecord({2, "Luis Gil"});
    const Pagina informe = listar([&] {
        Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&encontrados, "L.Tabla", "Operarios");
    });
    EXPECT_TRUE(informe.restricciones.contains("Desde Operario: 0, Hasta Operario: 9999,")) << s(informe.restricciones);
    ASSERT_EQ(informe.yCabeceras.size(), 2);
    const double debajo = informe.yRestricciones + QFontMetricsF(informe.letraRestricciones).height();
    for (const double y : informe.yCabeceras)
        EXPECT_GE(y, debajo) << "a caption under the restrictions' line";
    EXPECT_TRUE(fx->user.unexpected.isEmpty()) << s(fx->user.unexpected.join("\n"));
}

}  // namespace
