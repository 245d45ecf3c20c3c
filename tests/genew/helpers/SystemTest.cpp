/*
 * Checks the helpers that describe the machine and those that navigate Qt objects by name. The
 * machine tests check the form of a result rather than fixed values, since these differ between
 * computers. The object tests build small widget trees with hijo and control, then search them
 * downwards by name or upwards for the owning form. The handler tests use two QObject classes
 * whose slots record their calls, so a test can tell which slot ran and with which sender.
 */
#include "genew/helpers/Sistema.h"
#include "tests/support/TestSupport.h"

#include <QHostInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {


TEST(System, GuidTexts)
{
    const QRegularExpression forma("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QString a = NuevoGUID(), b = NuevoGUIDTexto();
    EXPECT_TRUE(forma.match(a).hasMatch()) << s(a);
    EXPECT_TRUE(forma.match(b).hasMatch()) << s(b);
    EXPECT_NE(a, b);
}

TEST(System, OperatingSystemDescriptionHasItsFourLines)
{
    // Exactly four parts also means that no line break follows the last line.
    const QStringList l = DescripcionSistemaOperativo().split("\r\n");
    ASSERT_EQ(l.size(), 4);
    // The label alone is 15 characters long, so a longer line proves that a value follows it.
    EXPECT_TRUE(l[0].startsWith("PlataformaBase=") && l[0].size() > 15);
    EXPECT_TRUE(l[1].startsWith("Plataforma="));
    EXPECT_TRUE(l[2].startsWith("Version=") && l[2].contains("(Build "));
    EXPECT_EQ(s(l[3]), "Nivel=");
}

TEST(System, HostNameAndAddress)
{
    QString nombre, ip, error;
    // Both outcomes are accepted, because resolving the name depends on the network setup; the
    // host name must be filled in either way.
    const bool ok = NombreEIPEquipo(nombre, ip, error);
    EXPECT_EQ(s(nombre), s(QHostInfo::localHostName()));
    if (ok) {
        EXPECT_TRUE(error.isEmpty());
        EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(ip).hasMatch()) << s(ip);
    } else {
        EXPECT_EQ(s(ip), "Unknown");
        EXPECT_EQ(s(error), "gethostbyname failed");
    }
}

TEST(System, PrinterMetrics)
{
    EXPECT_GT(ResolucionHImpresora(), 0);
    EXPECT_GT(ResolucionVImpresora(), 0);
    EXPECT_GE(DesplazamientoXImpresora(), 0);
    EXPECT_GE(DesplazamientoYImpresora(), 0);
}

// The parent owns the new object and deletes it, so callers never free it.
QObject* hijo(QObject* parent, const QString& name)
{
    auto* o = new QObject(parent);
    o->setObjectName(name);
    return o;
}

QWidget* control(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

TEST(System, ComponentsByNameBelongToTheirForm)
{
    QWidget form;
    QWidget* panel = control(&form, "PanelControl");
    QWidget* boton = control(panel, "pbAceptar");
    hijo(&form, "Table1");
    // A form placed in this one owns its own controls.
    auto* otro = new QWidget(&form, Qt::Window);
    otro->setObjectName("fOTRO");
    QWidget* interno = control(otro, "Interno");
    QWidget* tambien = control(otro, "pbaceptar");

    EXPECT_EQ(BuscarComponente(&form, "PBACEPTAR", false), boton);
    EXPECT_NE(BuscarComponente(&form, "table1", false), nullptr);
    // The inner form itself belongs to the outer one; only its contents need the deep search,
    // requested with true.
    EXPECT_EQ(BuscarComponente(&form, "fOTRO", false), otro);
    EXPECT_EQ(BuscarComponente(&form, "Interno", false), nullptr);
    EXPECT_EQ(BuscarComponente(&form, "Interno", true), interno);
    // Started from the inner form, the same name finds that form's own button, not the outer one.
    EXPECT_EQ(BuscarComponente(otro, "pbAceptar", false), tambien);
    EXPECT_EQ(BuscarComponente(&form, "NoHay", true), nullptr);
    EXPECT_EQ(BuscarComponente(nullptr, "x", true), nullptr);
    // Depth first: a component's own components right after it.
    const QList<QObject*> todos = ComponentesPropios(&form, true);
    EXPECT_EQ(todos.indexOf(boton), todos.indexOf(panel) + 1);
}

TEST(System, FormOfAControl)
{
    QMainWindow main;
    auto* mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    auto* hija = new QWidget;
    QWidget* panel = control(hija, "Panel");
    QWidget* edit = control(panel, "Edit");
    // The area wraps the widget in a subwindow, which must not be mistaken for the form.
    mdi->addSubWindow(hija);
    EXPECT_EQ(FormularioDeControl(edit), hija);
    // The search starts above the given widget, so a form yields the form that contains it and a
    // top-level window yields null.
    EXPECT_EQ(FormularioDeControl(hija), &main);
    EXPECT_EQ(FormularioDeControl(&main), nullptr);
    EXPECT_EQ(FormularioDeControl(nullptr), nullptr);
}

// Q_OBJECT and the slots section enter these methods in the meta-object, where they can be found
// by name at run time. The .moc include at the end of the file supplies that code.
class Manejadores : public QObject {
    Q_OBJECT
public:
    QObject* recibido = nullptr;
    int llamadas = 0;
public slots:
    void AgregarClick(QObject* Sender)
    {
        recibido = Sender;
        ++llamadas;
    }
    void Refrescar() { ++llamadas; }
    void FallaClick(QObject*) { throw std::runtime_error("fallo"); }
    // An int argument does not fit a handler, so this slot must be reported as missing.
    void ConOtrosArgumentos(int) {}
};

// A window that declares a handler its base class also declares (empty).
class ManejadoresPropios : public Manejadores {
    Q_OBJECT
public:
    int propios = 0;
public slots:
    // Not virtual: it hides the base slot, so both entries exist under one name and the derived
    // one has to win.
    void Refrescar() { ++propios; }
};

TEST(System, AHandlerOfTheWindowHidesItsBaseClasss)
{
    ManejadoresPropios m;
    EXPECT_TRUE(EjecutarMetodoPorNombre(&m, "Refrescar", nullptr));
    EjecutarMetodoPublicado(&m, "refrescar");
    EXPECT_EQ(m.propios, 2);
    EXPECT_EQ(m.llamadas, 0);
}

TEST(System, HandlersByName)
{
    Manejadores m;
    QObject sender;
    EXPECT_TRUE(ExisteMetodoPublicado(&m, "AgregarClick"));
    EXPECT_TRUE(ExisteMetodoPublicado(&m, "agregarclick"));
    EXPECT_FALSE(ExisteMetodoPublicado(&m, "Eliminar1Click"));
    EXPECT_FALSE(ExisteMetodoPublicado(&m, "ConOtrosArgumentos"));
    EXPECT_FALSE(ExisteMetodoPublicado(nullptr, "AgregarClick"));

    EXPECT_TRUE(EjecutarMetodoPorNombre(&m, "AGREGARCLICK", &sender));
    EXPECT_EQ(m.recibido, &sender);
    // A slot without parameters is accepted too, and the sender is simply not passed on.
    EXPECT_TRUE(EjecutarMetodoPorNombre(&m, "Refrescar", &sender));
    EXPECT_EQ(m.llamadas, 2);
    // The exception is caught and reported as false, just like an unknown name.
    EXPECT_FALSE(EjecutarMetodoPorNombre(&m, "FallaClick", &sender));
    EXPECT_FALSE(EjecutarMetodoPorNombre(&m, "NoExiste", &sender));

    EjecutarMetodoPublicado(&m, "AgregarClick");
    // This call passes no sender, so the slot overwrites the earlier one with null.
    EXPECT_EQ(m.recibido, nullptr);
    EXPECT_EQ(m.llamadas, 3);
    EjecutarMetodoPublicado(&m, "NoExiste");
    // Unlike EjecutarMetodoPorNombre, this one ignores a missing name but lets the handler's
    // exception reach the caller.
    EXPECT_THROW(EjecutarMetodoPublicado(&m, "FallaClick"), std::runtime_error);
}

}  // namespace

#include "SystemTest.moc"
