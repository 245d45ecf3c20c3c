/*
 * Builds and runs the program's main window: the menu, a tabbed area for the child windows, and
 * the session that ties a user and a company to the data modules. The constructor makes the
 * widgets, the menu and the register of form names; FormShow then does its work once, checks the
 * user's access, opens the company table and hands the start company to ActivarEmpresa, which
 * switches database, modules, title and menu. Menu items check the user's right to the program by
 * the caption path of their action before opening its window. The current user and company live in
 * fGENEINIC, so a failed change of company has to put the number back.
 */
#include "bonus/TfPRIMMENU.h"
#include "genew/framework/Ayuda.h"

#include "attendance/TMDPresencia.h"
#include "attendance/TMDPresenciaExt.h"
#include "attendance/TfNOMICALE.h"
#include "attendance/TfPRESIOPE.h"
#include "bonus/TMDPrimas.h"
#include "bonus/TfGENEMTEX.h"
#include "bonus/TfNOMICATE.h"
#include "bonus/TfPRESINCI.h"
#include "bonus/TfPRIMBONO.h"
#include "bonus/TfPRIMCPRI.h"
#include "bonus/TfPRIMIPAR.h"
#include "bonus/TfPRIMLDIA.h"
#include "bonus/TfPRIMLPRI.h"
#include "bonus/TfPRIMRPRI.h"
#include "bonus/TfPRESHORA.h"
#include "bonus/TfPRESOPER.h"
#include "bonus/TfPRIMPARA.h"
#include "genew/dialogs/TfGENEACER.h"
#include "platform/core/Interaction.h"
#include "genew/dialogs/TfGENEBIRR.h"
#include "genew/dialogs/TfGENECUSR.h"
#include "genew/dialogs/ParametrosGenerales.h"
#include "genew/dialogs/TfGENEPARA.h"
#include "bonus/TfPRIMTABL.h"
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresosIniciales.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/datamodule/ProcesosLargos.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Automatizacion.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "payroll/TMDNominas.h"
#include "platform/core/Desktop.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Seam.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "platform/db/NamedLock.h"
#include "production/TMDCalidad.h"
#include "production/TMDProduccion.h"
#include "production/TfPRODTRAB.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>

// The destructor clears this only when it still points at the window being destroyed, so a later
// window keeps its own pointer.
TfPRIMMENU* fPRIMMENU = nullptr;

namespace {

QString translated(const QString& texto) { return TraducirTexto(texto); }


}  // namespace

// The string is a static inside the function, so it exists from the first call, and the reference
// lets ActivarEmpresa assign to it. One value serves the whole process, empty until a company has
// been activated.
QString& TfPRIMMENU::NombreEmpresaActual()
{
    static QString nombre;
    return nombre;
}

// Shared like the company's name. FormActivate reads it to fill ImagenLogotipo, so a change of
// company must set it before FormActivate runs.
QString& TfPRIMMENU::PathLogoEmpresa()
{
    static QString path;
    return path;
}

TfPRIMMENU::TfPRIMMENU(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("fPRIMMENU"));
    setWindowTitle(QStringLiteral("Dovuzav ir Azozuv"));
    setProperty("HelpContext", 1);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    // In this mode OrganizarIconos1Click returns at once, as it arranges windows only in the
    // sub-window view.
    m_mdi->setViewMode(QMdiArea::TabbedView);
    setCentralWidget(m_mdi);

    // The background labels are children of the viewport, so FormResize places them in the
    // viewport's coordinates, and lower() puts this one beneath its siblings.
    Image1 = new QLabel(m_mdi->viewport());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->lower();
    IrAPaginaWeb = new QLabel(m_mdi->viewport());
    IrAPaginaWeb->setObjectName(QStringLiteral("IrAPaginaWeb"));
    IrAPaginaWeb->setAlignment(Qt::AlignCenter);
    IrAPaginaWeb->setCursor(Qt::PointingHandCursor);
    IrAPaginaWeb->setText(QStringLiteral("www.kessarerp.com"));
    IrAPaginaWeb->setStyleSheet(QStringLiteral("color: #1a4f8b; font-size: 16pt; text-decoration: underline;"));
    // Hidden until the first FormActivate. A QLabel has no click signal, so the event filter turns
    // the mouse release into IrAPaginaWebClick.
    IrAPaginaWeb->hide();
    IrAPaginaWeb->installEventFilter(this);
    // The theme's information image stands on the background, behind the
    // open windows: it never covers their fields.
    ImagenQZL = new QLabel(m_mdi->viewport());
    ImagenQZL->setObjectName(QStringLiteral("ImagenQZL"));
    ImagenQZL->hide();
    ImagenLogotipo = new QLabel(this);
    ImagenLogotipo->setObjectName(QStringLiteral("ImagenLogotipo"));
    ImagenLogotipo->setScaledContents(true);
    ImagenLogotipo->hide();

    // Only created here; FormShow gives it database and table name once the user is known.
    Empresa = new TQZLTable(this);
    Empresa->setObjectName(QStringLiteral("Empresa"));

    CrearMenu();
    // Windows that other windows open by form name (the bono and its work part).
    RegistrarClaseVentana(QStringLiteral("fPRIMBONO"), []() -> QWidget* { return new TfPRIMBONO; });
    RegistrarClaseVentana(QStringLiteral("fPRODTRAB"), []() -> QWidget* { return new TfPRODTRAB; });
    // The personal settings, opened by the framework's manager.
    RegistrarClaseVentana(QStringLiteral("fGENECUSR"), []() -> QWidget* { return new TfGENECUSR; });
    RegistrarClaseVentana(QStringLiteral("fPRIMIPAR"), []() -> QWidget* { return new TfPRIMIPAR; });
    resize(1024, 700);
    // Has to come after setWindowTitle above, because FormCreate keeps that title as TituloForm.
    FormCreate();
}

TfPRIMMENU::~TfPRIMMENU()
{
    // The modules are children of the application, not of this window, so Qt would not free them
    // along with it.
    LiberarModulosDatos();
    if (fPRIMMENU == this)
        fPRIMMENU = nullptr;
}

// ------------------------------------------------------------------ menu

void TfPRIMMENU::CrearMenu()
{
    // The bar stays hidden and holds the tree of actions: ItemMenu searches it, FormActivate walks
    // it for the initial programs, and the framework receives it to personalise or rebuild the
    // menu.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->hide();

    // Makes a menu under the bar or under another menu. The name goes on the menu and on its
    // action, because ItemMenu looks at actions only.
    auto menu = [](QWidget* padre, const char* nombre, const QString& caption, int grupo) {
        QMenu* m = new QMenu(caption, padre);
        m->setObjectName(QString::fromLatin1(nombre));
        m->menuAction()->setObjectName(QString::fromLatin1(nombre));
        m->menuAction()->setProperty("GroupIndex", grupo);
        if (auto* barra = qobject_cast<QMenuBar*>(padre))
            barra->addMenu(m);
        else if (auto* superior = qobject_cast<QMenu*>(padre))
            superior->addMenu(m);
        return m;
    };
    // Makes an entry whose parent is its menu, which keeps it within reach of the recursive search
    // in ItemMenu. The action is returned so that a caller can adjust it further, as the company
    // change does next.
    auto item = [this](QMenu* m, const char* nombre, const QString& caption, void (TfPRIMMENU::*slot)()) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(nombre));
        a->setParent(m);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };

    QMenu* aplicacion = menu(MainMenu1, "Aplicacion1", QStringLiteral("&Aplicación"), 0);
    // Stays disabled until FormShow has a working company; before that there is nothing to change
    // from.
    item(aplicacion, "CambioEmpresa1", QStringLiteral("&Cambio Empresa"), &TfPRIMMENU::CambioEmpresa1Click)
        ->setEnabled(false);
    item(aplicacion, "ConfiguracionPersonal", QStringLiteral("Configuración &Personal"),
         &TfPRIMMENU::ConfiguracionPersonalClick);
    item(aplicacion, "ConsultasSQL1", QStringLiteral("Consultas S&QL"), &TfPRIMMENU::ConsultasSQL1Click);
    aplicacion->addSeparator();
    item(aplicacion, "Salir1", QStringLiteral("&Salir"), &TfPRIMMENU::SalirAplicacion);

    QMenu* tablas = menu(MainMenu1, "Tablas1", QStringLiteral("&Tablas"), 1);
    QMenu* parametros = menu(tablas, "Parametros1", QStringLiteral("&Parámetros"), 1);
    item(parametros, "ParametrosGlobales1", QStringLiteral("&Globales"), &TfPRIMMENU::ParametrosGlobales1Click);
    item(parametros, "ParametrosPrimas1", QStringLiteral("de &Dovuzav ir Azozuv"), &TfPRIMMENU::ParametrosPrimas1Click);
    item(tablas, "MaestroTextos1", QStringLiteral("Maestro de Textos"), &TfPRIMMENU::MaestroTextos1Click);
    item(tablas, "MaestroHorarios1", QStringLiteral("Maestro de &Horarios"), &TfPRIMMENU::MaestroHorarios1Click);
    item(tablas, "MaestroCalendarios1", QStringLiteral("Maestro de &Calendarios"), &TfPRIMMENU::MaestroCalendarios1Click);
    item(tablas, "MaestroCategorias1", QStringLiteral("&Maestro de Categorías"), &TfPRIMMENU::MaestroCategorias1Click);
    item(tablas, "MaestroOperarios1", QStringLiteral("Maestro de &Operarios"), &TfPRIMMENU::MaestroOperarios1Click);
    item(tablas, "MaestroIncidencias1", QStringLiteral("Maestro de &Incidencias"), &TfPRIMMENU::MaestroIncidencias1Click);
    item(tablas, "MaestroTablasPrima1", QStringLiteral("Maestro de &Tablas de Prima"),
         &TfPRIMMENU::MaestroTablasPrima1Click);
    item(tablas, "ConfiguracionImpresos1", QStringLiteral("Configuración de Im&presos"),
         &TfPRIMMENU::ConfiguracionImpresos1Click);

    QMenu* procesos = menu(MainMenu1, "Procesos1", QStringLiteral("&Procesos"), 1);
    item(procesos, "IntroduccionBonos1", QStringLiteral("&Introducción de Bonos"), &TfPRIMMENU::IntroduccionBonos1Click);
    item(procesos, "CalculoPrimas1", QStringLiteral("&Cálculo de Primas"), &TfPRIMMENU::CalculoPrimas1Click);
    item(procesos, "ListadoTirasPrima1", QStringLiteral("Listado de &Tiras de Prima"),
         &TfPRIMMENU::ListadoTirasPrima1Click);

    QMenu* informes = menu(MainMenu1, "Informes1", QStringLiteral("&Informes"), 1);
    item(informes, "InformeBonosDia1", QStringLiteral("Informe de Bonos por &Día"), &TfPRIMMENU::InformeBonosDia1Click);
    item(informes, "InformeResumenBonos1", QStringLiteral("Informe &Resumen de Bonos"),
         &TfPRIMMENU::InformeResumenBonos1Click);

    QMenu* utilidades = menu(MainMenu1, "Utilidades1", QStringLiteral("&Utilidades"), 1);
    QMenu* irregularidades = menu(utilidades, "BusquedaIrregularidades1", QStringLiteral("Búsqueda de Irregularidades"), 1);
    item(irregularidades, "BusquedaIrregularidadesGlobales1", QStringLiteral("Globales"),
         &TfPRIMMENU::BusquedaIrregularidadesGlobales1Click);
    item(utilidades, "AccionesEspecialesBonos1", QStringLiteral("&Acciones Especiales en Bonos de Primas"),
         &TfPRIMMENU::AccionesEspecialesBonos1Click);
    item(utilidades, "IntercambioCodigosOperarios1", QStringLiteral("Intercambio de Códigos de Operarios"),
         &TfPRIMMENU::IntercambioCodigosOperarios1Click);

    menu(MainMenu1, "Adicional1", QStringLiteral("A&dicional"), 1);

    QMenu* ventana = menu(MainMenu1, "Ventana1", QStringLiteral("&Ventana"), 1);
    item(ventana, "OrganizarIconos1", QStringLiteral("&Organizar Iconos"), &TfPRIMMENU::OrganizarIconos1Click);
    // The open child windows, listed when the menu opens.
    WindowMenu = ventana;
    // The window list is rebuilt at each opening. The entries of the last opening carry the
    // property VentanaHija and go first, while the fixed item stays. actions() returns a copy of
    // the list, so deleting inside the loop does not disturb it.
    connect(ventana, &QMenu::aboutToShow, this, [this, ventana] {
        if (WindowMenu != ventana)
            return;
        for (QAction* a : ventana->actions())
            if (a->property("VentanaHija").toBool())
                delete a;
        const QList<QMdiSubWindow*> hijas = m_mdi->subWindowList();
        // The separator carries the mark too; without it one more separator would stay behind at
        // each opening.
        if (!hijas.isEmpty())
            ventana->addSeparator()->setProperty("VentanaHija", true);
        for (QMdiSubWindow* s : hijas) {
            QAction* a = ventana->addAction(s->windowTitle());
            a->setProperty("VentanaHija", true);
            connect(a, &QAction::triggered, this, [this, s] { m_mdi->setActiveSubWindow(s); });
        }
    });

    QMenu* ayuda = menu(MainMenu1, "Ayuda1", QStringLiteral("&Ayuda"), 9);
    // Runs just before the menu shows, so its texts and the F1 key fit the child window that is
    // active at that moment.
    connect(ayuda, &QMenu::aboutToShow, this, &TfPRIMMENU::Ayuda1Click);
    item(ayuda, "IndicedeAyuda", QStringLiteral("&Indice de Ayuda"), &TfPRIMMENU::IndicedeAyudaClick);
    item(ayuda, "AyudadeMenu", QStringLiteral("&Ayuda de Menu"), &TfPRIMMENU::AyudadeMenuClick);
    item(ayuda, "Ayudade", QStringLiteral("&Ayuda de ..."), &TfPRIMMENU::AyudadeClick);
    ayuda->addSeparator();
    item(ayuda, "AccesoSoporteRemoto", QStringLiteral("Acceso a Soporte Remoto"), &TfPRIMMENU::AccesoSoporteRemotoClick);
    item(ayuda, "EnvioEMailASoporte", QStringLiteral("Envío de e-Mail a Soporte"), &TfPRIMMENU::EnvioEMailASoporteClick);
    item(ayuda, "LoNuevoDeMenu", QStringLiteral("Lo Nuevo de ..."), &TfPRIMMENU::LoNuevoDeMenuClick);
    ayuda->addSeparator();
    item(ayuda, "AcercadeMenu", QStringLiteral("A&cerca de ..."), &TfPRIMMENU::AcercadeMenuClick);
}

// Searches the whole tree below the bar and returns the first action with that name, or null. The
// click handlers name their items by literal, so a name changed in CrearMenu must be changed there
// too.
QAction* TfPRIMMENU::ItemMenu(const QString& Nombre) const
{
    for (QAction* a : MainMenu1->findChildren<QAction*>())
        if (a->objectName() == Nombre)
            return a;
    return nullptr;
}

// -------------------------------------------------------------- creation

void TfPRIMMENU::FormCreate()
{
    // The operator master is created by name from other windows (the code
    // interchange, the records that name an operator).
    RegistrarClaseVentana(QStringLiteral("fPRESOPER"), []() -> QWidget* { return new TfPRESOPER; });
    // The masters a record's field leads to (Ctrl+Q through the foreign keys).
    RegistrarClaseVentana(QStringLiteral("fNOMICATE"), []() -> QWidget* { return new TfNOMICATE; });
    RegistrarClaseVentana(QStringLiteral("fPRESHORA"), []() -> QWidget* { return new TfPRESHORA; });
    RegistrarClaseVentana(QStringLiteral("fPRESINCI"), []() -> QWidget* { return new TfPRESINCI; });
    // Taken before ActivarEmpresa puts the company into the title. This plain, untranslated text
    // is the key for the program's access check, the menu's personalisation and the help; it is
    // translated only for display.
    TituloForm = windowTitle();
    // The active child window is repainted whenever the active window changes.
    connect(qApp, &QApplication::focusWindowChanged, this, [this] {
        if (QMdiSubWindow* s = m_mdi->activeSubWindow())
            s->update();
    });
    // Makes the next FormActivate open the user's initial programs; a change of company sets it
    // again.
    ActivarProgramasIniciales = true;
    // The framework's application message handler needs no installing here:
    // the service form puts itself on the application when it is created,
    // and a second filter would run every key twice.
}

// Warns and ends the program when fallo is true. The result tells the caller to leave its own
// method as well, hence the pattern "if (TerminarSi(...)) return;". With fallo false nothing is
// shown and the caller goes on.
bool TfPRIMMENU::TerminarSi(bool fallo, const QString& Mensaje)
{
    if (!fallo)
        return false;
    MensajeAdvertencia(Mensaje);
    TerminarAplicacion();
    return true;
}

void TfPRIMMENU::FormShow()
{
    // A window can be shown more than once, but login and start-up must run a single time.
    if (m_iniciado)
        return;
    // Set before the login, so that a second show while it is still running returns above.
    m_iniciado = true;
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
    // No company is chosen yet: only the general data module exists.
    CrearModulosDatos();

    InicioSesionPendiente();
    // AccesoAutorizado supplies the user's code here, and the checks and settings below depend on
    // it.
    QString codigo;
    if (TerminarSi(!ModuloDatos->AccesoAutorizado(codigo),
                   QStringLiteral("No ha sido posible iniciar la aplicación (2). Póngase en contacto con su distribuidor.")))
        return;
    // ActivarEmpresa and AbrirPrograma read the user from here, so it has to be set before either
    // runs.
    fGENEINIC->CodigoUsuarioActual = codigo;
    // The assistant's access: whole for an administrator, otherwise the
    // user's own level.
    fGENEINIC->NivelAccesoIA = ModuloDatos->EsUsuarioAdministrador(codigo, QStringLiteral("Silencio"))
                                   ? QStringLiteral("Total")
                                   : ModuloDatos->LeerConfiguracionUsuario(codigo, QStringLiteral("NivelAccesoIA"),
                                                                           QStringLiteral("Ninguno"));
    if (TerminarSi(!ModuloDatos->AccesoProgramaAutorizado(codigo, TituloForm),
                   QStringLiteral("No ha sido posible iniciar la aplicación (4). Póngase en contacto con su distribuidor.")))
        return;

    // The company table of the general database, created when missing.
    bool abierta = false;
    // Any standard exception while opening leads to the attempt to create the table. If that
    // throws as well, abierta stays false and the check after the block ends the program.
    try {
        // The table is closed first because its database and name are about to be set.
        Empresa->Close();
        Empresa->SetDatabaseName(fGENEINIC->DatabaseGeneral ? fGENEINIC->DatabaseGeneral->DatabaseName() : QString());
        Empresa->SetTableName(QStringLiteral("dbo.EMPRESA"));
        Empresa->Open();
        abierta = true;
    } catch (const std::exception&) {
        try {
            abierta = fGENEINIC->CreacionTablaOK(Empresa);
            if (abierta && !Empresa->Active())
                Empresa->Open();
        } catch (const std::exception&) {
            abierta = false;
        }
    }
    if (TerminarSi(!abierta || !Empresa->Active(), QStringLiteral("No ha sido posible crear la empresa.")))
        return;

    // The start company: the first line of the profile's list.
    fGENEINIC->CodigoEmpresaActual = 0;
    // The companies are read from the record of the user's profile, not of the user. The key is
    // the profile's code followed by a semicolon, so a profile ADM is looked up as "ADM;".
    const QVariant fila = ModuloDatos->MirarRegistroSinTabla(
        QStringLiteral("USUARIO"), ModuloDatos->GetCodigoUsuarioPerfil(codigo) + QLatin1Char(';'),
        QStringLiteral("Empresas"));
    if (!fila.isNull()) {
        // The answer may be a list of fields or a single value; in a list the first one counts.
        const QString empresas = VarToStr(fila.typeId() == QMetaType::QVariantList ? fila.toList().value(0) : fila);
        bool ok = false;
        // Cutting at the first carriage return and then at the first line feed copes with both
        // line endings: "3\r\n7" gives 3. Text that is not a number gives 0, which stands for no
        // company.
        const int c = empresas.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0).trimmed().toInt(&ok);
        fGENEINIC->CodigoEmpresaActual = ok ? c : 0;
        // Only the missing database is handled here. A refusal has already set the number to 0,
        // and the check after this block reports it.
        if (ActivarEmpresa() == TActivacion::SinBaseDatos) {
            // The user was told why; without a company the program cannot go on.
            fGENEINIC->CodigoEmpresaActual = 0;
            TerminarAplicacion();
            return;
        }
    }
    // Reached with 0 when the profile has no record or when the company was refused.
    if (TerminarSi(fGENEINIC->CodigoEmpresaActual == 0, QStringLiteral("¡Ud. no tiene acceso a ninguna empresa!")))
        return;

    // Runs only if the start-up settings do not switch it off and the user's own setting is SI;
    // without a setting it counts as NO. The result is not used, so the start goes on either way.
    if (!StartupSettings().DesactivarDiagnostico
        && ModuloDatos->LeerConfiguracionUsuario(codigo, QStringLiteral("DiagnosticoBaseDatosActivado"),
                                                 QStringLiteral("NO"))
               == QLatin1String("SI"))
        DiagnosticoInstalacionOK(QStringLiteral("MotorBaseDatos"));

    // The internal messaging opens with the program when it is switched on.
    AccesoMensajeriaInterna(QStringLiteral("Modo=Inicio"));
    ModuloDatos->RegistrarAccesoAPrograma(this, QStringLiteral("Start,Show"));
    ModuloDatos->LimpiarHistorialRegistroAccesos();
    // A long run of this machine cut short the last time is told now.
    AvisarProcesosInterrumpidos();
    fGENEINIC->SetFormDimensionStd(this, QStringLiteral("Fit"));
    // The early returns above leave the item disabled; from here a company is active and can be
    // exchanged for another.
    ItemMenu(QStringLiteral("CambioEmpresa1"))->setEnabled(true);
    SesionIniciada(codigo);
}

// ------------------------------------------------------------ data modules

void TfPRIMMENU::CrearModulosDatos()
{
    // The application is the parent, so the modules do not depend on this window's life; m_modulos
    // remembers them in order of creation.
    QObject* app = QCoreApplication::instance();
    m_modulos.append(new TModuloDatos(app));
    // With company 0 the general module is enough for login and access checks. The others are
    // created when ActivarEmpresa calls this again with a company set.
    if (!fGENEINIC || fGENEINIC->CodigoEmpresaActual == 0)
        return;
    // LiberarModulosDatos deletes in reverse, so a module goes before those created ahead of it.
    // Keep that in mind when changing this order.
    m_modulos.append(new TMDPrimas(app));
    m_modulos.append(new TMDProduccion(app));
    m_modulos.append(new TMDAlmacen(app));
    m_modulos.append(new TMDCalidad(app));
    m_modulos.append(new TMDPresencia(app));
    m_modulos.append(new TMDPresenciaExt(app));
    m_modulos.append(new TMDAlmacenExt(app));
    m_modulos.append(new TMDNominas(app));
}

void TfPRIMMENU::LiberarModulosDatos()
{
    // Only those this window created (the framework may have freed some),
    // last created first; each clears its global when it goes.
    while (!m_modulos.isEmpty())
        delete m_modulos.takeLast().data();
}

// ---------------------------------------------------------------- companies

TfPRIMMENU::TActivacion TfPRIMMENU::ActivarEmpresa()
{
    // The order is the point of this method. Right, existence and database are checked first, and
    // until all three pass nothing but the company number changes. Rechazada leaves that number at
    // 0, while SinBaseDatos leaves the one asked for; the callers set it right.
    const QString usuario = fGENEINIC->CodigoUsuarioActual;
    if (!ModuloDatos->AccesoEmpresaAutorizado(usuario, fGENEINIC->CodigoEmpresaActual)) {
        fGENEINIC->CodigoEmpresaActual = 0;
        return TActivacion::Rechazada;
    }
    // A company that does not exist has no database to work on: it is
    // refused like one the user may not use, before anything is closed.
    bool encontrada = false;
    // FindKey also places the table on the company's row, from which the short name, name and logo
    // are read further down. An exception counts as not found.
    try {
        encontrada = Empresa->Active() && Empresa->FindKey({fGENEINIC->CodigoEmpresaActual});
    } catch (const std::exception&) {
        encontrada = false;
    }
    if (!encontrada) {
        fGENEINIC->CodigoEmpresaActual = 0;
        return TActivacion::Rechazada;
    }
    // Its database is opened before anything of the company in use is
    // closed: one that cannot be opened (never made, gone, damaged) leaves
    // the program on the company in use, with its windows.
    try {
        // Reports failure by throwing; the message then takes the company's short name from the
        // row found above.
        fGENEINIC->ComprobarBaseDatosEmpresa(fGENEINIC->CodigoEmpresaActual);
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible abrir la base de datos de la empresa ")
                           + Empresa->FieldByName(QStringLiteral("Abreviatura"))->AsString().trimmed()
                           + QStringLiteral("! Motivo: ") + ExceptionMessage(e));
        return TActivacion::SinBaseDatos;
    }
    // The windows go before the database and the modules are replaced, since they work on both.
    fGENEINIC->CierraFormsAplicacion();
    // Closes the child windows still left in the area. subWindowList returns its own list, so
    // closing inside the loop does not upset it.
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        s->close();
    NombreEmpresaActual() = Empresa->FieldByName(QStringLiteral("Nombre"))->AsString();
    PathLogoEmpresa() = Empresa->FieldByName(QStringLiteral("Logotipo"))->AsString();
    // Only the visible title changes; TituloForm keeps the plain text that serves as a key.
    setWindowTitle(QStringLiteral("Kessar ERP - ") + Empresa->FieldByName(QStringLiteral("Abreviatura"))->AsString()
                   + QStringLiteral(": ") + translated(TituloForm));
    fGENEINIC->ActivarBaseDatosEmpresa(fGENEINIC->CodigoEmpresaActual);
    // The old set must go before the new one is made, or two sets would exist side by side. From
    // here on ModuloDatos is a new object, so no pointer to the former one or its tables may be
    // kept.
    LiberarModulosDatos();
    CrearModulosDatos();
    // Comes after the new modules, because it refreshes tables that belong to ModuloDatos.
    CargarMonedaBaseEmpresa();
    CargarImpresosEmpresa();
    fGENEINIC->PersonalizarMenuUsuario(usuario, TituloForm, MainMenu1);
    return TActivacion::Activada;
}

void TfPRIMMENU::CargarImpresosEmpresa()
{
    // A company without forms gets the ones the installation ships, so that
    // the strips print from its first start. Two copies starting together
    // add them once: the second waits and finds them.
    const QList<ImpresoInicial> impresos = ImpresosIniciales(CarpetaImpresosIniciales());
    // With nothing to add or no open connection it leaves without a message.
    if (impresos.isEmpty() || !fGENEINIC->Database || !fGENEINIC->Database->Connected())
        return;
    try {
        // The lock lasts to the end of the try block and so covers the whole load.
        db::NamedLock bloqueo(*fGENEINIC->Database->Handle(), QStringLiteral("IMPRESOS INICIALES"));
        CargarImpresosIniciales(impresos);
    } catch (const std::exception& e) {
        // A failure here only warns; the company stays active.
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible añadir los impresos de la instalación! Motivo: ") +
                           ExceptionMessage(e));
    }
}

void TfPRIMMENU::CargarMonedaBaseEmpresa()
{
    // Without a currency every amount would be rounded to whole units. Two
    // copies starting together write it once.
    if (!fGENEINIC->Database || !fGENEINIC->Database->Connected())
        return;
    try {
        db::NamedLock bloqueo(*fGENEINIC->Database->Handle(), QStringLiteral("MONEDA BASE"));
        // A false result skips the refresh below.
        if (!parametros::InstalarMonedaBase())
            return;
        ModuloDatos->RefrescarTabla(ModuloDatos->Moneda);
        // This re-reads the table but is not a post, so its after-save handler is called by hand
        // below.
        ModuloDatos->RefrescarTabla(ModuloDatos->ParamGenerales);
        // The parameter row's after-save reads its base currency again.
        if (TQZLTable* p = ModuloDatos->ParamGenerales; p->AfterPost)
            p->AfterPost(p);
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible añadir la moneda base de la empresa! Motivo: ") +
                           ExceptionMessage(e));
    }
}

void TfPRIMMENU::SeleccionarEmpresa()
{
    // The choice is handed back through CodigoEmpresaActual. With no valid codes or no choice the
    // number stays as it was, which CambioEmpresa1Click takes as no change.
    QString lista = ModuloDatos->LeerConfiguracionUsuario(fGENEINIC->CodigoUsuarioActual, QStringLiteral("Empresas"));
    if (lista.endsWith(QLatin1String("\r\n")))
        lista.chop(2);
    else if (lista.endsWith(QLatin1Char('\n')))
        lista.chop(1);
    // Only company codes go into the condition.
    QStringList codigos;
    // Each line is turned into a number and written out again, so no free text reaches the SQL.
    // Lines that are not numbers drop out, empty ones included: "1\r\n 2\r\nx" becomes "1, 2" and
    // the condition Codigo IN (1, 2).
    for (const QString& l : lista.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
        if (bool ok = false; l.trimmed().toInt(&ok), ok)
            codigos << QString::number(l.trimmed().toInt());
    if (codigos.isEmpty())
        return;
    QVariant resultado;
    Seam<ServiciosRegistros>::get().BuscarDatos(
        QStringLiteral("EMPRESA"), QString(),
        QStringLiteral("CondicionSQL=Codigo IN (") + codigos.join(QStringLiteral(", ")) + QLatin1Char(')'), resultado);
    // Null means that no company was chosen.
    if (resultado.isNull())
        return;
    const QVariant primero = resultado.typeId() == QMetaType::QVariantList ? resultado.toList().value(0) : resultado;
    fGENEINIC->CodigoEmpresaActual = primero.toInt();
}

void TfPRIMMENU::CambioEmpresa1Click()
{
    // SeleccionarEmpresa overwrites the number, so the old one is kept for comparing and for going
    // back.
    const int anterior = fGENEINIC->CodigoEmpresaActual;
    SeleccionarEmpresa();
    if (fGENEINIC->CodigoEmpresaActual == anterior)
        return;
    // A company the user may not use (or that does not exist, or whose
    // database cannot be opened) leaves everything as it was.
    const TActivacion activacion = ActivarEmpresa();
    if (activacion != TActivacion::Activada) {
        // For a database that cannot be opened ActivarEmpresa has already given the reason, so
        // only a refusal needs a message here.
        if (activacion == TActivacion::Rechazada)
            MensajeAdvertencia(QStringLiteral("¡Ud. no tiene acceso a esta empresa!"));
        // Enough to go back, because a failed activation has not yet closed windows or replaced
        // modules.
        fGENEINIC->CodigoEmpresaActual = anterior;
        return;
    }
    // Both flags are reset so that the call below acts like a first activation, with the initial
    // programs opened for the new company. It is called directly because the window may already be
    // active and then gets no activation event.
    ActivarProgramasIniciales = true;
    fGENEINIC->MainFormActivated = false;
    FormActivate();
}

// --------------------------------------------------------------- activation

bool TfPRIMMENU::event(QEvent* e)
{
    const bool r = QMainWindow::event(e);
    // During login Qt can activate the window before there is a user, a company or its modules;
    // FormActivate waits for all of them.
    if (e->type() == QEvent::WindowActivate && m_iniciado && fGENEINIC && fGENEINIC->CodigoEmpresaActual != 0)
        FormActivate();
    return r;
}

void TfPRIMMENU::FormActivate()
{
    update();
    // An empty picture marks a window not yet decorated. Once the theme has filled Image1,
    // dashboard and background are not asked for again.
    if (Image1->pixmap().isNull()) {
        fGENEINIC->AbrirMiDashboard();
        fGENEINIC->AsignarBackgroundTema(this);
    }
    if (ActivarProgramasIniciales) {
        // Cleared before the loop: a program opened there can activate this window again, and
        // FormActivate would then start the list a second time.
        ActivarProgramasIniciales = false;
        const QString usuario = fGENEINIC->CodigoUsuarioActual;
        for (QAction* a : MainMenu1->findChildren<QAction*>()) {
            // Submenus and separators cannot start a program, and actions without a name do not
            // come from the item list of CrearMenu.
            if (a->menu() || a->isSeparator() || a->objectName().isEmpty())
                continue;
            // The list names programs as the user reads them, without the
            // accelerator marks of the captions.
            QString titulo = TModuloDatos::ExtraerCaptiondeArbol(a);
            titulo.remove(QLatin1Char('&'));
            // The item is triggered as if clicked, so programs opened through AbrirPrograma still
            // pass its access check.
            if (ModuloDatos && ModuloDatos->EsProgramaDeActivacionInicial(usuario, titulo))
                a->trigger();
        }
    }
    IrAPaginaWeb->show();
    FormResize();
    fGENEINIC->AsignarLogoEmpresa(ImagenLogotipo, PathLogoEmpresa());
    fGENEINIC->MainFormActivateStandard(this);
}

void TfPRIMMENU::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TfPRIMMENU::FormResize()
{
    QWidget* area = m_mdi->viewport();
    Image1->setGeometry(area->rect());
    // Keeps the image 24 pixels from the right edge and leaves its height on the page alone: in an
    // area 1000 wide an image of 200 goes to x = 776.
    ImagenQZL->move(area->width() - ImagenQZL->width() - 24, ImagenQZL->y());
    // The link is at most 500 wide and centred. An area of 1000 by 600 puts it at x = 250, y =
    // 280; an area only 400 wide gives it the full width from x = 0.
    const int ancho = qMin(500, area->width());
    IrAPaginaWeb->setGeometry((area->width() - ancho) / 2, area->height() / 2 - 20, ancho, 40);
}

bool TfPRIMMENU::eventFilter(QObject* o, QEvent* e)
{
    // The event is still passed to the base class, so the label handles it as usual.
    if (o == IrAPaginaWeb && e->type() == QEvent::MouseButtonRelease)
        IrAPaginaWebClick();
    return QMainWindow::eventFilter(o, e);
}

void TfPRIMMENU::IrAPaginaWebClick()
{
    // A label without an address is no link.
    if (IrAPaginaWeb->text().trimmed().isEmpty())
        return;
    const QString direccion = QStringLiteral("http://") + IrAPaginaWeb->text();
    // The function given here shows the message if the page cannot be opened. It holds a copy of
    // the address, so it does not depend on this method's local variable.
    TheDesktop().open(QUrl(direccion), [direccion] {
        MensajeAdvertencia(QStringLiteral("¡No hay ningún navegador que pueda abrir la página ") + direccion +
                           QStringLiteral("!"));
    });
}

void TfPRIMMENU::closeEvent(QCloseEvent* e)
{
    // The framework's closing work comes before the base handler and before the event's final
    // state is read.
    if (fGENEINIC)
        fGENEINIC->FormCloseMenu(this, this);
    QMainWindow::closeEvent(e);
    // A close that was refused leaves the event ignored, and the program keeps running.
    if (e->isAccepted())
        TerminarAplicacion();
}

// Leaves through closeEvent, so the menu item and the window's own close button follow one path.
void TfPRIMMENU::SalirAplicacion() { close(); }

void TfPRIMMENU::SetOpcionesMenu()
{
    if (fGENEINIC)
        fGENEINIC->RebuildMainMenu(MainMenu1);
}

// ------------------------------------------------------------ program items

void TfPRIMMENU::AbrirPrograma(const std::function<QWidget*()>& Clase, QWidget*& Form, QAction* Item,
                               const QString& NombreForm)
{
    // The item's caption path is the name under which the user's right is looked up, so changing a
    // caption or moving an item also changes the name that is checked.
    const QString titulo = TModuloDatos::ExtraerCaptiondeArbol(Item);
    // Without the right the click ends here, with no message from this method.
    if (!ModuloDatos || !ModuloDatos->AccesoProgramaAutorizado(fGENEINIC->CodigoUsuarioActual, titulo))
        return;
    // Form comes in as the program's current window, or null if there is none. The handlers pass a
    // local variable, so a value written to it does not reach the window's global pointer.
    TModuloDatos::LlamarPrograma(Clase, Form, NombreForm);
}

namespace {
// Gives a function that creates a new T each time it is called. The cast to QWidget* lets windows
// of different classes share one function type.
template <class T>
std::function<QWidget*()> clase()
{
    return [] { return static_cast<QWidget*>(new T); };
}
}  // namespace

// A macro and not a function, because QStringLiteral needs the literal itself at compile time.
#define VOSKELT_ITEM(nombre) ItemMenu(QStringLiteral(nombre))

void TfPRIMMENU::ParametrosPrimas1Click()
{
    // The copy is needed because AbrirPrograma takes a QWidget*&, and a pointer to a derived class
    // cannot bind to it. The other program handlers below follow the same pattern: global pointer,
    // class, menu item and form name must all belong to the same window.
    QWidget* w = fPRIMPARA;
    AbrirPrograma(clase<TfPRIMPARA>(), w, VOSKELT_ITEM("ParametrosPrimas1"), QStringLiteral("fPRIMPARA"));
}
void TfPRIMMENU::MaestroTextos1Click()
{
    QWidget* w = fGENEMTEX;
    AbrirPrograma(clase<TfGENEMTEX>(), w, VOSKELT_ITEM("MaestroTextos1"), QStringLiteral("fGENEMTEX"));
}
void TfPRIMMENU::MaestroCategorias1Click()
{
    QWidget* w = fNOMICATE;
    AbrirPrograma(clase<TfNOMICATE>(), w, VOSKELT_ITEM("MaestroCategorias1"), QStringLiteral("fNOMICATE"));
}
void TfPRIMMENU::MaestroIncidencias1Click()
{
    QWidget* w = fPRESINCI;
    AbrirPrograma(clase<TfPRESINCI>(), w, VOSKELT_ITEM("MaestroIncidencias1"), QStringLiteral("fPRESINCI"));
}
void TfPRIMMENU::MaestroTablasPrima1Click()
{
    QWidget* w = fPRIMTABL;
    AbrirPrograma(clase<TfPRIMTABL>(), w, VOSKELT_ITEM("MaestroTablasPrima1"), QStringLiteral("fPRIMTABL"));
}

void TfPRIMMENU::ConsultasSQL1Click()
{
    // The console registers itself by its form name with the program's
    // services, which the program entry installs.
    const std::function<QWidget*()> consola = ClaseVentana(QStringLiteral("fGENECSQL"));
    // If no console has been registered, the click does nothing.
    if (!consola)
        return;
    // There is no global pointer for the console here, so the form name alone identifies it.
    QWidget* w = nullptr;
    AbrirPrograma(consola, w, VOSKELT_ITEM("ConsultasSQL1"), QStringLiteral("fGENECSQL"));
}
void TfPRIMMENU::ParametrosGlobales1Click()
{
    QWidget* w = fGENEPARA;
    AbrirPrograma(clase<TfGENEPARA>(), w, VOSKELT_ITEM("ParametrosGlobales1"), QStringLiteral("fGENEPARA"));
}
void TfPRIMMENU::MaestroHorarios1Click()
{
    QWidget* w = fPRESHORA;
    AbrirPrograma(clase<TfPRESHORA>(), w, VOSKELT_ITEM("MaestroHorarios1"), QStringLiteral("fPRESHORA"));
}
void TfPRIMMENU::MaestroCalendarios1Click()
{
    QWidget* w = fNOMICALE;
    AbrirPrograma(clase<TfNOMICALE>(), w, VOSKELT_ITEM("MaestroCalendarios1"), QStringLiteral("fNOMICALE"));
}
void TfPRIMMENU::MaestroOperarios1Click()
{
    QWidget* w = fPRESOPER;
    AbrirPrograma(clase<TfPRESOPER>(), w, VOSKELT_ITEM("MaestroOperarios1"), QStringLiteral("fPRESOPER"));
}
void TfPRIMMENU::IntroduccionBonos1Click()
{
    QWidget* w = fPRIMBONO;
    AbrirPrograma(clase<TfPRIMBONO>(), w, VOSKELT_ITEM("IntroduccionBonos1"), QStringLiteral("fPRIMBONO"));
}
void TfPRIMMENU::CalculoPrimas1Click()
{
    QWidget* w = fPRIMCPRI;
    AbrirPrograma(clase<TfPRIMCPRI>(), w, VOSKELT_ITEM("CalculoPrimas1"), QStringLiteral("fPRIMCPRI"));
}
void TfPRIMMENU::ConfiguracionImpresos1Click()
{
    // This window is opened by a service and not from a class, so it cannot go through
    // AbrirPrograma; the same access check is repeated here.
    const QString titulo = TModuloDatos::ExtraerCaptiondeArbol(VOSKELT_ITEM("ConfiguracionImpresos1"));
    if (!ModuloDatos || !ModuloDatos->AccesoProgramaAutorizado(fGENEINIC->CodigoUsuarioActual, titulo))
        return;
    AbrirConfiguracionImpresos(this);
}
void TfPRIMMENU::ListadoTirasPrima1Click()
{
    QWidget* w = fPRIMLPRI;
    AbrirPrograma(clase<TfPRIMLPRI>(), w, VOSKELT_ITEM("ListadoTirasPrima1"), QStringLiteral("fPRIMLPRI"));
}
void TfPRIMMENU::InformeBonosDia1Click()
{
    QWidget* w = fPRIMLDIA;
    AbrirPrograma(clase<TfPRIMLDIA>(), w, VOSKELT_ITEM("InformeBonosDia1"), QStringLiteral("fPRIMLDIA"));
}
void TfPRIMMENU::InformeResumenBonos1Click()
{
    QWidget* w = fPRIMRPRI;
    AbrirPrograma(clase<TfPRIMRPRI>(), w, VOSKELT_ITEM("InformeResumenBonos1"), QStringLiteral("fPRIMRPRI"));
}
void TfPRIMMENU::BusquedaIrregularidadesGlobales1Click()
{
    QWidget* w = fGENEBIRR;
    AbrirPrograma(clase<TfGENEBIRR>(), w, VOSKELT_ITEM("BusquedaIrregularidadesGlobales1"), QStringLiteral("fGENEBIRR"));
}
void TfPRIMMENU::AccionesEspecialesBonos1Click()
{
    QWidget* w = fPRIMIPAR;
    AbrirPrograma(clase<TfPRIMIPAR>(), w, VOSKELT_ITEM("AccionesEspecialesBonos1"), QStringLiteral("fPRIMIPAR"));
}
void TfPRIMMENU::IntercambioCodigosOperarios1Click()
{
    QWidget* w = fPRESIOPE;
    AbrirPrograma(clase<TfPRESIOPE>(), w, VOSKELT_ITEM("IntercambioCodigosOperarios1"), QStringLiteral("fPRESIOPE"));
}

void TfPRIMMENU::ConfiguracionPersonalClick() { fGENEINIC->ConfiguracionPersonalManager(); }
void TfPRIMMENU::OrganizarIconos1Click()
{
    // The minimised windows in rows along the bottom of the area, left to
    // right; the other windows, the area and the main window keep their size.
    if (m_mdi->viewMode() != QMdiArea::SubWindowView)
        return;
    const QRect area = m_mdi->viewport()->rect();
    // base is the lower edge of the current row. QRect::bottom() is the last row of pixels inside,
    // so an area 600 high gives 599 and base starts at 600.
    int x = 0, base = area.bottom() + 1, alto = 0;
    // Creation order does not change with the focus, so repeated calls give the same arrangement.
    for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!s->isMinimized())
            continue;
        const QSize t = s->size();
        // Starts a new row above when the window would pass the right edge. In an area 500 wide by
        // 600 high, windows of 160 by 30 stand at x = 0, 160 and 320; the fourth would end at 640,
        // so base drops to 570 and it goes to x = 0, y = 540. The test x > 0 keeps a window wider
        // than the area from opening a row in vain.
        if (x > 0 && x + t.width() > area.width()) {
            x = 0;
            base -= alto;
            alto = 0;
        }
        // Windows in a row share their lower edge; the limit of 0 keeps high rows from leaving the
        // area at the top.
        s->move(x, std::max(0, base - t.height()));
        x += t.width();
        // The tallest window of the row decides how far the next row moves up.
        alto = std::max(alto, t.height());
    }
}

// --------------------------------------------------------------------- help

void TfPRIMMENU::Ayuda1Click()
{
    // Fixed text and title are translated separately and then joined, so the translation needs no
    // entry for each combination.
    const QString titulo = translated(TituloForm);
    VOSKELT_ITEM("AyudadeMenu")->setText(translated(QStringLiteral("&Ayuda de ")) + titulo);
    VOSKELT_ITEM("AcercadeMenu")->setText(translated(QStringLiteral("A&cerca de Kessar ERP - ")) + titulo);
    if (QAction* nuevo = VOSKELT_ITEM("LoNuevoDeMenu"))
        nuevo->setText(translated(QStringLiteral("Lo &Nuevo de ")) + titulo);
    ElegirTeclaAyuda();
}

// F1 belongs to the help of the active child window when there is one.
void TfPRIMMENU::ElegirTeclaAyuda()
{
    QAction* deMenu = VOSKELT_ITEM("AyudadeMenu");
    QAction* de = VOSKELT_ITEM("Ayudade");
    QMdiSubWindow* activa = m_mdi->activeSubWindow();
    if (activa) {
        // One action loses F1 before the other gets it. Qt treats a key held by two active actions
        // as ambiguous and would trigger neither.
        deMenu->setShortcut(QKeySequence());
        de->setShortcut(QKeySequence(Qt::Key_F1));
        de->setText(translated(QStringLiteral("A&yuda de")) + QLatin1Char(' ') + activa->windowTitle());
        de->setVisible(true);
    } else {
        de->setShortcut(QKeySequence());
        de->setVisible(false);
        deMenu->setShortcut(QKeySequence(Qt::Key_F1));
    }
}

void TfPRIMMENU::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        // Handles F1 when it arrives as a plain key, for instance before the help menu has been
        // opened and the shortcuts have been set. The choice matches ElegirTeclaAyuda: the child
        // window's help if one is active, otherwise the program's.
        ElegirTeclaAyuda();
        if (m_mdi->activeSubWindow())
            AyudadeClick();
        else
            AyudadeMenuClick();
        // Accepting the event keeps it from travelling on to a parent.
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

// The user guide at the window's section, in the help window.
void TfPRIMMENU::AyudaPorTitulo(const QString& Titulo) { MostrarAyudaPrograma(Titulo); }

void TfPRIMMENU::IndicedeAyudaClick() { MostrarAyudaPrograma(QString()); }
void TfPRIMMENU::AyudadeMenuClick()
{
    // The help window of another window's help goes first.
    CerrarAyudaPrograma();
    AyudaPorTitulo(TituloForm);
}
void TfPRIMMENU::AyudadeClick()
{
    // Without an active child window this falls back to the program's own help.
    QMdiSubWindow* activa = m_mdi->activeSubWindow();
    AyudaPorTitulo(activa ? activa->windowTitle() : TituloForm);
}

// The leading :: selects the free function; the plain name would find this method, which takes no
// argument.
void TfPRIMMENU::AccesoSoporteRemotoClick() { ::AccesoSoporteRemotoClick(this); }
void TfPRIMMENU::EnvioEMailASoporteClick()
{
    if (fGENEINIC)
        fGENEINIC->EnviarEMailASoporte(this);
}
void TfPRIMMENU::LoNuevoDeMenuClick() { VerLoNuevoDe(QStringLiteral("Titulo=") + TituloForm); }
void TfPRIMMENU::AcercadeMenuClick()
{
    TfGENEACER acerca(this);
    acerca.setWindowTitle(translated(QStringLiteral("Acerca de Kessar ERP - ")) + translated(TituloForm));
    // Takes the title as it stands now, so after activation it shows the company's short name
    // along with the program.
    acerca.NombreProducto->setText(windowTitle());
    Interaction().execDialog(acerca);
}
