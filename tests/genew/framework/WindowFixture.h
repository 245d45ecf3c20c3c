/*
 * Gives tests a main window and a window service to run the framework against, without the real
 * program or its dialogs. The window builds its menus through menu() and item(), and each item
 * that runs adds its caption to pulsados. The service answers from maps and values that a test
 * fills in beforehand, and keeps what it was asked in lists and counters for checking afterwards.
 * AjustesGuardados copies the start-up settings when it is built and puts them back when
 * destroyed, so it has to be created before a test changes them.
 */
#pragma once
// A main window as the framework reads it (child area, the main menu not yet
// attached, logo, background and information images, the web link), a
// window service that keeps the user's configuration in memory, and the
// start-up settings restored after each test.
#include "FrameworkFixture.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/ServiciosVentanas.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <memory>

class TestMainWindow : public QMainWindow {
    Q_OBJECT
public:
    TestMainWindow()
    {
        setObjectName("fPRIMMENU");
        setWindowTitle("Control de Bonos");
        // The child area comes before the labels, which are placed on its viewport.
        mdi = new QMdiArea(this);
        mdi->setObjectName("MDIArea");
        setCentralWidget(mdi);
        MainMenu1 = new QMenuBar(this);
        MainMenu1->setObjectName("MainMenu1");
        MainMenu1->hide();
        Aplicacion = menu("Aplicacion", "&Aplicación");
        for (const char* c : {"Empresas", "Usuarios", "Parámetros Generales", "Configuración Personal", "-"})
            item(Aplicacion, c);
        ConsultasSQL1 = item(Aplicacion, "Consultas SQL", "ConsultasSQL1");
        item(Aplicacion, "-");
        item(Aplicacion, "Cambio de Empresa");
        item(Aplicacion, "Salir");
        QMenu* bonos = menu("Bonos1", "&Bonos");
        item(bonos, "Introducción de Bonos", "IntroduccionBonos");
        item(bonos, "Liquidación de Bonos");
        item(bonos, "-");
        QMenu* tablas = bonos->addMenu("Tablas");
        tablas->setObjectName("Tablas1");
        // A submenu is reachable both as a QMenu and through its action, so the two carry the same
        // name, as menu() does for the top level.
        tablas->menuAction()->setObjectName("Tablas1");
        item(tablas, "Categorías de Clientes", "Categorias");
        item(tablas, "Tipos de Bono");
        QMenu* procesos = menu("Procesos1", "&Procesos");
        item(procesos, "Cierre Mensual");
        item(procesos, "Regeneración de Saldos");
        Adicional1 = menu("Adicional1", "A&dicional");
        item(Adicional1, "Calculadora");
        Informes1 = menu("Informes1", "&Informes");
        item(Informes1, "Listado de Bonos");
        Ventana1 = menu("Ventana1", "&Ventana");
        item(Ventana1, "Cascada");
        ImagenLogotipo = label("ImagenLogotipo");
        Image1 = label("Image1");
        ImagenQZL = label("ImagenQZL");
        IrAPaginaWeb = label("IrAPaginaWeb");
        resize(1000, 700);
    }
    QMenu* menu(const char* nombre, const char* caption)
    {
        QMenu* m = MainMenu1->addMenu(QString::fromUtf8(caption));
        m->setObjectName(nombre);
        m->menuAction()->setObjectName(nombre);
        return m;
    }
    QAction* item(QMenu* m, const char* caption, const char* nombre = nullptr)
    {
        // A separator is returned at once, with no name and no connection, so it never appears in
        // pulsados.
        if (QLatin1String(caption) == QLatin1String("-"))
            return m->addSeparator();
        QAction* a = m->addAction(QString::fromUtf8(caption));
        // Without a given name the caption is used with its spaces removed and its accents kept:
        // "Tipos de Bono" becomes "TiposdeBono".
        a->setObjectName(nombre ? QString::fromLatin1(nombre) : QString::fromUtf8(caption).remove(' '));
        // The caption is read when the item runs, so a text changed later is recorded as it then
        // stands. With the window as context, the connection ends when the window does.
        connect(a, &QAction::triggered, this, [this, a] { pulsados << a->text(); });
        return a;
    }
    QLabel* label(const char* nombre)
    {
        auto* l = new QLabel(mdi->viewport());
        l->setObjectName(nombre);
        return l;
    }

    // These pointers own nothing: the widgets and actions belong to their Qt parents and go with
    // the window.
    QMdiArea* mdi;
    QMenuBar* MainMenu1;
    QMenu* Aplicacion;
    QAction* ConsultasSQL1;
    QMenu* Adicional1;
    QMenu* Informes1;
    QMenu* Ventana1;
    QLabel* ImagenLogotipo;
    QLabel* Image1;
    QLabel* ImagenQZL;
    QLabel* IrAPaginaWeb;
    QStringList pulsados;  // captions of the menu items run
    int opcionesMenu = 0;
    int ayudas = 0;

public slots:
    void SetOpcionesMenu()
    {
        // Counted even when there is no form yet, so a test can see the request although no menu
        // was rebuilt.
        ++opcionesMenu;
        if (fGENEINIC)
            fGENEINIC->RebuildMainMenu(MainMenu1);
    }
    void AyudadeClick(QObject*) { ++ayudas; }
};

// The user's configuration and the dialogs, kept in memory.
struct VentanasEnMemoria : ServiciosVentanas {
    bool ModuloDatosDisponible() override { return modulo; }
    QString TipoAccesoPrograma(const QString&, const QString& titulo, const QString&) override
    {
        // A title the test has not listed gets full access, so only the restricted ones need an
        // entry.
        return accesos.value(titulo, "Total");
    }
    QString LeerConfiguracionUsuario(const QString& u, const QString& n, const QString& d) override
    {
        // Entries are kept under "user/name", the same key the writing call uses; the caller's
        // default comes back when there is none.
        return configuracion->value(u + "/" + n, d);
    }
    void GrabarConfiguracionUsuario(const QString& u, const QString& n, const QString& v) override
    {
        configuracion->insert(u + "/" + n, v);
    }
    QString GetFormatosPersonalizados(const QString&, const QString&, const QString& tipo) override
    {
        return formatos.value(tipo);
    }
    QString ExtraerCaptiondeArbol(QObject* item) override
    {
        // The caption behind its parents' below the top level.
        auto* a = qobject_cast<QAction*>(item);
        if (!a)
            return {};
        QString t = a->text();
        // Climbs one menu at a time. "Tipos de Bono" lies in "Tablas", whose action is in another
        // menu, so the result is "Tablas Tipos de Bono"; the climb ends there because the action
        // of "&Bonos" sits on the menu bar. The comparison with the item's own menu keeps a
        // submenu from calling itself without end.
        for (QObject* o : a->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o); m && m->menuAction() != a) {
                QAction* padre = m->menuAction();
                bool superior = false;
                for (QObject* p : padre->associatedObjects())
                    superior = superior || qobject_cast<QMenuBar*>(p);
                if (!superior)
                    t = ExtraerCaptiondeArbol(padre) + " " + t;
            }
        return t;
    }
    QStringList IntercambiarListas(const QString& opciones, const QStringList& a, const QStringList& b) override
    {
        opcionesIntercambio = opciones;
        disponibles = a;
        // An empty choice stands for a dialog left unchanged and returns the second list, so a
        // test cannot use it to choose nothing.
        return eleccionFavoritos.isEmpty() ? b : eleccionFavoritos;
    }
    QString BuscarYSeleccionarOpcion(const QString&, const QStringList& lista) override
    {
        listaBusqueda = lista;
        return eleccionBusqueda;
    }
    QString GetTextoFromTEXTO(const QString& codigo) override { return textos.value(codigo); }
    void VisualizarCamposRegistro(TDataSet*) override { llamadas << "VisualizarCamposRegistro"; }
    bool VisualizarHistorialRegistroAccesos(TDataSet*) override
    {
        llamadas << "VisualizarHistorialRegistroAccesos";
        return historialMostrado;
    }
    bool historialMostrado = true;  // false: the access log is not kept
    void CopiarRegistroAlBuffer(TDataSet*) override { llamadas << "CopiarRegistroAlBuffer"; }
    void AccesoMensajeriaInterna() override { llamadas << "AccesoMensajeriaInterna"; }
    void EjecutarConsultaSQL(const QString& d) override { llamadas << "Consulta " + d; }
    QString ConfiguracionIA() override { return configuracionIA; }
    void PrepararAlmacenIA(const QString& clave, const QString& modelo, const QStringList& archivos) override
    {
        // Only the number of calls is kept. The counter is atomic, so a call from another thread
        // can be counted while the test reads it.
        almacenIA.fetch_add(1);
        Q_UNUSED(clave);
        Q_UNUSED(modelo);
        Q_UNUSED(archivos);
    }

    bool modulo = true;
    QMap<QString, QString> accesos;
    // Held by a shared pointer, so a second service can be given the same map and read what the
    // first one saved, as after a restart.
    std::shared_ptr<QMap<QString, QString>> configuracion = std::make_shared<QMap<QString, QString>>();
    QMap<QString, QString> formatos;
    QMap<QString, QString> textos;
    QStringList eleccionFavoritos;
    QString eleccionBusqueda;
    QString opcionesIntercambio;
    QStringList disponibles;
    QStringList listaBusqueda;
    QStringList llamadas;
    QString configuracionIA;
    std::atomic<int> almacenIA{0};
};

// The settings of the look and the interface mode a test sets, restored after it.
struct AjustesGuardados {
    // Takes a full copy, so whatever the test changes is restored, even when a failed assertion
    // ends it early.
    AjustesGuardados() : saved(StartupSettings()) {}
    ~AjustesGuardados() { StartupSettings() = saved; }
    TStartupSettings saved;
};
