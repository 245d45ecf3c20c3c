// The main window's "Ventana" menu lists the open windows each time it
// opens: under a painted theme the framework builds the list (the current
// window ticked, a caption's "&" shown as it is), without one the window
// lists them itself.
#include "bonus/TfPRIMMENU.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {


// Separators as "-", ticked items with a leading "*".
QStringList titulos(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : (a->isChecked() ? QStringLiteral("*") : QString()) + a->text());
    return out;
}

class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = StartupSettings();
        StartupSettings().ModalidadInterfazOperativa = "Clasica";  // framed child windows
        servicio = std::make_unique<TfGENEINIC>();
        fGENEINIC = servicio.get();
    }
    void TearDown() override
    {
        SetMainForm(nullptr);
        menu.reset();
        servicio.reset();
        fGENEINIC = nullptr;
        StartupSettings() = saved;
    }
    // The main window configured by the framework under a look, with two
    // child windows, the first one current.
    void abrir(const char* opciones, const char* tema)
    {
        StartupSettings().OpcionesAspecto = opciones;
        StartupSettings().AspectoAplicacion = tema;
        SetMainForm(nullptr);
        menu.reset();
        menu = std::make_unique<TfPRIMMENU>();
        SetMainForm(menu.get());
        servicio->ConfigurarForm(menu.get());
        menu->show();
        QApplication::setActiveWindow(menu.get());
        for (const char* t : {"Introducción de Bonos", "Cálculo & Primas"}) {
            auto* w = new QWidget;
            w->setWindowTitle(QString::fromUtf8(t));
            hijas << menu->mdiArea()->addSubWindow(w);
            hijas.last()->show();
        }
        menu->mdiArea()->setActiveSubWindow(hijas[0]);
        ventana = menu->findChild<QMenu*>("Ventana1");
        ASSERT_NE(ventana, nullptr);
    }
    void desplegar() { emit ventana->aboutToShow(); }

    TStartupSettings saved;
    ScriptedInteraction user;
    ScopedInteraction use{user};
    std::unique_ptr<TfGENEINIC> servicio;
    std::unique_ptr<TfPRIMMENU> menu;
    QList<QMdiSubWindow*> hijas;
    QMenu* ventana = nullptr;
};

// In framed and in tabbed view.
TEST_F(WindowMenuTest, UnderAThemeTheFrameworkListsTheWindowsAndTicksTheCurrentOne)
{
    for (const char* modo : {"Clasica", "Tabulada"}) {
        SCOPED_TRACE(modo);
        StartupSettings().ModalidadInterfazOperativa = modo;
        hijas.clear();
        abrir("ADO,evo,Coat", "VevovuduClaro");
        EXPECT_EQ(menu->mdiArea()->viewMode() == QMdiArea::TabbedView,
                  QLatin1String(modo) == QLatin1String("Tabulada"));
        EXPECT_EQ(menu->property("WindowMenu").value<QObject*>(), nullptr);
        desplegar();
        EXPECT_EQ(titulos(ventana),
                  QStringList({"&Organizar Iconos", "-", "*Introducción de Bonos", "Cálculo && Primas"}));
        // The caption with "&" brings its window forward.
        ventana->actions()[3]->trigger();
        EXPECT_EQ(menu->mdiArea()->currentSubWindow(), hijas[1]);
        // The list is rebuilt, not added to, and the tick follows.
        desplegar();
        EXPECT_EQ(titulos(ventana),
                  QStringList({"&Organizar Iconos", "-", "Introducción de Bonos", "*Cálculo && Primas"}));
        ventana->actions()[2]->trigger();
        EXPECT_EQ(menu->mdiArea()->currentSubWindow(), hijas[0]);
        // A minimised window comes back when chosen.
        hijas[1]->showMinimized();
        desplegar();
        ventana->actions()[3]->trigger();
        EXPECT_FALSE(hijas[1]->isMinimized());
        EXPECT_EQ(menu->mdiArea()->currentSubWindow(), hijas[1]);
    }
}

// Without the styled look, or under the looks that paint no theme, the
// window keeps listing its children itself.
TEST_F(WindowMenuTest, WithoutAPaintedThemeTheWindowListsItsChildren)
{
    const struct {
        const char* opciones;
        const char* tema;
    } cases[] = {{"ADO,evo", "VevovuduClaro"}, {"ADO,evo,Coat", "Windows"}, {"ADO,evo,Coat", "Basic"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opciones) + " " + c.tema);
        hijas.clear();
        abrir(c.opciones, c.tema);
        EXPECT_EQ(menu->property("WindowMenu").value<QObject*>(), ventana);
        desplegar();
        desplegar();
        const QStringList t = titulos(ventana);
        ASSERT_EQ(t.size(), 4) << s(t.join('|'));
        EXPECT_EQ(s(t[0]), "&Organizar Iconos");
        EXPECT_EQ(s(t[1]), "-");
        ventana->actions()[3]->trigger();
        EXPECT_EQ(menu->mdiArea()->currentSubWindow(), hijas[1]);
    }
}

}  // namespace
