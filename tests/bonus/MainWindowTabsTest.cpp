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

}  // namespace
