// The main window shows its child windows as tabs: a program window opened
// through the data module is shown maximized, never restored, and reused by
// name, each action in the per-user program log.
#include "bonus/TfPRIMMENU.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/StringList.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TfPRIMBONO : public QWidget {
public:
    TfPRIMBONO()
    {
        setObjectName("fPRIMBONO");
        setWindowTitle("Introducción de Bonos");
    }
};

// The main window, the data module (for the log) and the per-user program
// log switched on in a folder of its own.
class MainWindowTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = StartupSettings();
        StartupSettings().MonitorizarActividadUsuario = true;
        StartupSettings().DirectorioTrabajo = dir.path() + "/";
        md = std::make_unique<TModuloDatos>();
        ModuloDatos = md.get();
        menu = std::make_unique<TfPRIMMENU>();
        SetMainForm(menu.get());
        menu->show();
    }
    void TearDown() override
    {
        SetMainForm(nullptr);
        menu.reset();
        md.reset();
        ModuloDatos = nullptr;
        StartupSettings() = saved;
    }
    // The actions logged.
    QStringList acciones()
    {
        TStringList log;
        const QString archivo = dir.filePath(GetNombreUsuarioWindows() + ".log");
        if (QFile::exists(archivo))
            log.LoadFromFile(archivo);
        QStringList out;
        for (int i = 0; i < log.Count(); ++i)
            out << log[i].section(", ", 1, 2);
        return out;
    }

    QTemporaryDir dir;
    TStartupSettings saved;
    std::unique_ptr<TModuloDatos> md;
    std::unique_ptr<TfPRIMMENU> menu;
};

TEST_F(MainWindowTabsTest, TabbedWindowsAreShownNotRestored)
{
    TfPRIMBONO* f = nullptr;
    TModuloDatos::LlamarPrograma(f, "fPRIMBONO");
    ASSERT_EQ(menu->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(menu->mdiArea()->subWindowList()[0]->isMaximized());  // as tabs are
    TfPRIMBONO* g = nullptr;
    TModuloDatos::LlamarPrograma(g, "fPRIMBONO");
    EXPECT_EQ(g, f);
    EXPECT_EQ(acciones(), (QStringList{"Create, fPRIMBONO", "Show, fPRIMBONO"}));
}

// "Organizar Iconos" lines the minimised windows up along the bottom of the
// area; no window grows, the main window least of all.
TEST_F(MainWindowTabsTest, ArrangingIconsMovesOnlyTheMinimisedWindows)
{
    for (QMdiArea::ViewMode modo : {QMdiArea::SubWindowView, QMdiArea::TabbedView}) {
        SCOPED_TRACE(modo);
        menu->mdiArea()->setViewMode(modo);
        menu->resize(800, 600);
        const QSize antes = menu->size();
        QList<QMdiSubWindow*> marcos;
        for (int i = 0; i < 4; ++i) {
            auto* w = new QWidget;
            w->setFixedSize(700, 500);
            marcos << menu->mdiArea()->addSubWindow(w);
            marcos.last()->show();
        }
        marcos[1]->showMinimized();
        marcos[3]->showMinimized();
        const QRect abierta = marcos[0]->geometry();
        QCoreApplication::processEvents();
        menu->OrganizarIconos1Click();
        QCoreApplication::processEvents();
        EXPECT_EQ(menu->size(), antes);
        if (modo == QMdiArea::SubWindowView) {
            const QRect area = menu->mdiArea()->viewport()->rect();
            EXPECT_EQ(marcos[0]->geometry(), abierta);
            for (int i : {1, 3}) {
                EXPECT_TRUE(area.contains(marcos[i]->geometry())) << i;
                EXPECT_EQ(marcos[i]->geometry().bottom(), area.bottom()) << i;
            }
            EXPECT_EQ(marcos[1]->x(), 0);
            EXPECT_EQ(marcos[3]->x(), marcos[1]->geometry().right() + 1);
        }
        for (QMdiSubWindow* m : marcos)
            delete m;
    }
}

}  // namespace
