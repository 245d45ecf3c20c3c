// Opening program windows as child windows of the main window (offscreen):
// one window per form name brought forward, restored, replaced or tagged,
// each action in the per-user program log; closing, finding by name, and
// program titles from menu items.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/StringList.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {


// Opens, reuses and closes child windows through the static functions of TModuloDatos inside a
// real QMdiArea. After a call a test compares what it left behind: the pointer handed back, the
// object names of the child windows, and the actions added to the log file. Object names tie these
// together, since LlamarPrograma finds windows by them and the log records them. The fixture
// changes process-wide state (startup settings, main form, ModuloDatos), so setup and teardown
// have to mirror each other.
class TfPRIMBONO : public QWidget {
public:
    TfPRIMBONO()
    {
        setObjectName("fPRIMBONO");
        setWindowTitle("Introducción de Bonos");
    }
};

// A main window with its MDI area, the data module (for the log) and the
// per-user program log switched on in a folder of its own.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings are global to the process, so they are copied whole before the first change
        // and put back by TearDown. Otherwise later tests would keep logging into a deleted
        // folder.
        saved = StartupSettings();
        StartupSettings().MonitorizarActividadUsuario = true;
        StartupSettings().DirectorioTrabajo = dir.path() + "/";
        main = std::make_unique<QMainWindow>();
        // The main window owns the area, so this pointer is valid only until main.reset().
        mdi = new QMdiArea(main.get());
        mdi->setViewMode(QMdiArea::SubWindowView);
        main->setCentralWidget(mdi);
        SetMainForm(main.get());
        main->show();
        md = std::make_unique<TModuloDatos>();
        ModuloDatos = md.get();
    }
    void TearDown() override
    {
        // The module goes first, while its main window still exists. Both global pointers are
        // cleared before the window is destroyed, so nothing global is left pointing at it.
        md.reset();
        ModuloDatos = nullptr;
        SetMainForm(nullptr);
        main.reset();
        StartupSettings() = saved;
    }
    // The actions logged since the last call.
    QStringList acciones()
    {
        TStringList log;
        const QString archivo = dir.filePath(GetNombreUsuarioWindows() + ".log");
        if (QFile::exists(archivo))
            log.LoadFromFile(archivo);
        QStringList out;
        // A log line is split at ", ". Fields 1 and 2, counted from 0, are the action and the
        // object name, so "..., Show, fPRIMBONO, Introducción de Bonos, ..." becomes "Show,
        // fPRIMBONO".
        for (int i = leidas; i < log.Count(); ++i)
            out << log[i].section(", ", 1, 2);
        // Lines are told apart by position only. This holds while the log just grows; a log that
        // is full at 101 lines drops its oldest, and the count would stand still.
        leidas = log.Count();
        return out;
    }
    QStringList nombres()
    {
        // Closed windows may still be waiting for their deferred deletion. Delivering those events
        // here keeps them out of the list and clears any QPointer to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder))
            out << w->widget()->objectName();
        return out;
    }

    QTemporaryDir dir;
    TStartupSettings saved;
    std::unique_ptr<QMainWindow> main;
    QMdiArea* mdi = nullptr;
    std::unique_ptr<TModuloDatos> md;
    // Number of log lines that acciones() has already returned.
    int leidas = 0;
};

TEST_F(WindowsTest, OneWindowPerNameShownRestoredOrReplaced)
{
    TfPRIMBONO* f = nullptr;
    TModuloDatos::LlamarPrograma(f, "fPRIMBONO");
    ASSERT_NE(f, nullptr);
    // Becomes null when the window is deleted, which the plain pointer f cannot show.
    QPointer<TfPRIMBONO> primera = f;
    EXPECT_EQ(nombres(), QStringList{"fPRIMBONO"});
    EXPECT_TRUE(TModuloDatos::FormActivado("fPRIMBONO"));
    EXPECT_EQ(acciones(), QStringList{"Create, fPRIMBONO"});

    TfPRIMBONO* g = nullptr;
    TModuloDatos::LlamarPrograma(g, "fPRIMBONO");
    EXPECT_EQ(g, primera.data());
    EXPECT_EQ(nombres().size(), 1);
    EXPECT_EQ(acciones(), QStringList{"Show, fPRIMBONO"});

    // The area wraps the form in a QMdiSubWindow. Minimizing and restoring act on that wrapper,
    // not on the form.
    auto* sub = qobject_cast<QMdiSubWindow*>(primera->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMinimized();
    ASSERT_TRUE(sub->isMinimized());
    TModuloDatos::LlamarPrograma(g, "fPRIMBONO");
    EXPECT_EQ(g, primera.data());
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(mdi->currentSubWindow(), sub);
    EXPECT_EQ(acciones(), QStringList{"Restore, fPRIMBONO"});

    // "Create": a new instance, named after the form with "_1" while the old
    // one was open; the old one is closed.
    TModuloDatos::LlamarPrograma(g, "fPRIMBONO", "Create");
    ASSERT_NE(g, nullptr);
    // Only the address kept in f is compared, never its object. The new window was made while the
    // old one was still open, so the two cannot share an address.
    EXPECT_NE(g, f);
    // This call must come before the isNull() check below, because nombres() carries out the
    // pending deletion.
    EXPECT_EQ(nombres(), QStringList{"fPRIMBONO_1"});
    EXPECT_TRUE(primera.isNull());
    EXPECT_EQ(acciones(), QStringList{"Create, fPRIMBONO_1"});
    // Whole names for FormActivado; the name part for reuse.
    EXPECT_FALSE(TModuloDatos::FormActivado("fPRIMBONO"));
    EXPECT_TRUE(TModuloDatos::FormActivado("fPRIMBONO_1"));
    // Starts as null, so the equality below shows that the pointer was filled in from the window
    // already open.
    TfPRIMBONO* h = nullptr;
    TModuloDatos::LlamarPrograma(h, "fPRIMBONO");
    EXPECT_EQ(h, g);
    EXPECT_EQ(acciones(), QStringList{"Show, fPRIMBONO_1"});
}

TEST_F(WindowsTest, TagsChooseWhichWindowIsReused)
{
    TfPRIMBONO* f = nullptr;
    TModuloDatos::LlamarPrograma(f, "fPRIMBONO");
    TfPRIMBONO* t1 = nullptr;
    TModuloDatos::LlamarPrograma(t1, "fPRIMBONO", "Tag1");
    EXPECT_NE(t1, f);  // an untagged window is not reused
    // The number after "Tag" ends up in the form's "Tag" property. A window opened without one
    // reads as 0.
    EXPECT_EQ(t1->property("Tag").toInt(), 1);
    EXPECT_EQ(f->property("Tag").toInt(), 0);
    TfPRIMBONO* otra = nullptr;
    TModuloDatos::LlamarPrograma(otra, "fPRIMBONO", "Tag1");
    EXPECT_EQ(otra, t1);
    // otra still points to the window tagged 1. The call ignores that and overwrites it with the
    // new window.
    TModuloDatos::LlamarPrograma(otra, "fPRIMBONO", "Tag2");
    EXPECT_NE(otra, t1);
    EXPECT_NE(otra, f);
    EXPECT_EQ(otra->property("Tag").toInt(), 2);
    // "Tag" alone never reuses.
    TModuloDatos::LlamarPrograma(otra, "fPRIMBONO", "Tag");
    // Four of the five calls made a window, each taking the next free suffix while the earlier
    // ones stayed open. The second "Tag1" call only adds a Show line to the log.
    EXPECT_EQ(nombres(), (QStringList{"fPRIMBONO", "fPRIMBONO_1", "fPRIMBONO_2", "fPRIMBONO_3"}));
    EXPECT_EQ(acciones(), (QStringList{"Create, fPRIMBONO", "Create, fPRIMBONO_1", "Show, fPRIMBONO_1",
                                       "Create, fPRIMBONO_2", "Create, fPRIMBONO_3"}));
}

TEST_F(WindowsTest, ClosingWaitsAndOnlyForOpenChildWindows)
{
    TfPRIMBONO* f = nullptr;
    TModuloDatos::LlamarPrograma(f, "fPRIMBONO");
    QPointer<TfPRIMBONO> p = f;
    // It lives on the stack, so a CerrarForm that deleted it would break the test.
    TfPRIMBONO suelta;  // not a child window: nothing happens
    suelta.setObjectName("fSUELTA");
    EXPECT_EQ(s(TModuloDatos::CerrarForm(&suelta, "Delay=0")), "");
    EXPECT_EQ(s(TModuloDatos::CerrarForm(nullptr)), "");
    QElapsedTimer t;
    t.start();
    // The options are separated by commas, and the extra one does not disturb the delay. The call
    // itself blocks for at least 120 ms.
    EXPECT_EQ(s(TModuloDatos::CerrarForm(f, "Delay=120,Otra")), "");
    EXPECT_GE(t.elapsed(), 120);
    EXPECT_TRUE(nombres().isEmpty());
    EXPECT_TRUE(p.isNull());
}

TEST_F(WindowsTest, ProgramTitlesFromMenuItems)
{
    QMenuBar barra;
    QMenu* ficheros = barra.addMenu("&Ficheros");
    QAction* operarios = ficheros->addAction("&Operarios");
    QMenu* primas = ficheros->addMenu("&Primas");
    QAction* bonos = primas->addAction("&Bonos");
    QMenu* grupo = primas->addMenu("Listados");
    // The tag sits on the menu's own action. With 102 the group's title is left out of the result,
    // giving "&Primas Tiras" and not "&Primas Listados Tiras".
    grupo->menuAction()->setProperty("Tag", 102);
    QAction* tiras = grupo->addAction("Tiras");
    QMenu* informes = primas->addMenu("Informes > Bonos");
    // With 101 the title is split at " > ": "Bonos" stays in its place and "Informes" moves to the
    // end in brackets.
    informes->menuAction()->setProperty("Tag", 101);
    QAction* resumen = informes->addAction("Resumen");
    QAction* salir = barra.addAction("&Salir");
    QMenu emergente;
    QAction* copiar = emergente.addAction("Copiar");

    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(salir)), "&Salir");
    // The menu directly on the bar, "&Ficheros", is not part of the title, while "&Primas" one
    // level below is.
    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(operarios)), "&Operarios");
    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(bonos)), "&Primas &Bonos");
    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(tiras)), "&Primas Tiras");
    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(resumen)), "&Primas Bonos Resumen (Informes)");
    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(copiar)), "Copiar");
    EXPECT_EQ(s(TModuloDatos::ExtraerCaptiondeArbol(&barra)), "");
}

}  // namespace
