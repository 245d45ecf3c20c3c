// A modal window the program waits on: no minimise or maximise button, and
// back on screen when it is minimised on its own, while one minimised with
// the window it belongs to comes back with that window.
#include "platform/core/Interaction.h"
#include "platform/widgets/ModalWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Ventanas {
    QWidget propietaria;
    QDialog modal{&propietaria};
    Ventanas()
    {
        SetModalWindowButtons(modal);
        KeepModalWindowShown(modal);
        propietaria.show();
        modal.show();
        QCoreApplication::processEvents();
    }
    // The window manager's minimising and restoring, and the turn of the
    // event loop that follows.
    static void estado(QWidget& w, Qt::WindowStates s)
    {
        w.setWindowState(s);
        QTest::qWait(20);
    }
};

TEST(ModalWindow, OffersOnlyTheCloseButton)
{
    for (bool herramienta : {false, true}) {
        QDialog d;
        SetModalWindowButtons(d, herramienta);
        const Qt::WindowFlags f = d.windowFlags();
        EXPECT_EQ(d.windowType(), herramienta ? Qt::Tool : Qt::Dialog);
        EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint));
        EXPECT_FALSE(f.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
    }
}

TEST(ModalWindow, MinimisedOnItsOwnItComesBack)
{
    Ventanas v;
    Ventanas::estado(v.modal, Qt::WindowMinimized);
    EXPECT_FALSE(v.modal.isMinimized());
    EXPECT_TRUE(v.modal.isVisible());
    // A second time as well.
    Ventanas::estado(v.modal, Qt::WindowMinimized);
    EXPECT_FALSE(v.modal.isMinimized());
}

TEST(ModalWindow, MinimisedWithItsOwnerItComesBackWithIt)
{
    Ventanas v;
    v.propietaria.setWindowState(Qt::WindowMinimized);
    Ventanas::estado(v.modal, Qt::WindowMinimized);
    EXPECT_TRUE(v.modal.isMinimized()) << "brought back over a minimised program";
    Ventanas::estado(v.propietaria, Qt::WindowNoState);
    EXPECT_FALSE(v.modal.isMinimized());
    EXPECT_TRUE(v.modal.isVisible());
}

TEST(ModalWindow, AHiddenWindowIsLeftHidden)
{
    Ventanas v;
    v.modal.hide();
    Ventanas::estado(v.modal, Qt::WindowMinimized);
    EXPECT_FALSE(v.modal.isVisible());
}

// Any dialog the program runs, also one made without a parent, belongs to
// the window in front and comes back when minimised on its own.
TEST(ModalWindow, ADialogRunWithoutAParentBelongsToTheWindowInFront)
{
    QWidget delante;
    delante.show();
    delante.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&delante));
    QDialog suelto;
    const QWindow* propietaria = nullptr;
    bool vuelve = false;
    QTimer::singleShot(0, &suelto, [&] {
        propietaria = suelto.windowHandle() ? suelto.windowHandle()->transientParent() : nullptr;
        Ventanas::estado(suelto, Qt::WindowMinimized);
        vuelve = suelto.isVisible() && !suelto.isMinimized();
        suelto.accept();
    });
    EXPECT_EQ(WidgetInteraction().execDialog(suelto), QDialog::Accepted);
    EXPECT_EQ(propietaria, delante.windowHandle());
    EXPECT_TRUE(vuelve);
    EXPECT_EQ(suelto.parentWidget(), nullptr) << "who deletes the dialog changed";
}

// A window the program waits on stays on top while another window of the
// program does, else that one hides it; a window used again is an ordinary
// one once nothing stays on top. With no window in front, or one just
// hidden, it belongs to a window the user sees all the same, and to none
// only while no window is shown. A window made to stay on top keeps that.
TEST(ModalWindow, StaysOnTopWhileAnotherWindowOfTheProgramDoes)
{
    QWidget delante;
    delante.show();
    QWidget encima(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    QDialog mensaje;  // made once, used again, as the message window is
    QDialog asistente;
    asistente.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto arriba = [](const QWidget& w) { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    auto propietaria = [](const QWidget& w) { return w.windowHandle() ? w.windowHandle()->transientParent() : nullptr; };

    QWidget oculta;  // a window in front just hidden, as a progress window at its end
    oculta.show();
    oculta.hide();
    enum Delante { LaVista, Ninguna, LaOculta };
    struct Case {
        const char* nombre;
        bool otraEncima;  // another window stays on top
        Delante delanteDada;
        bool mensajeArriba, asistenteArriba;
    };
    const Case cases[] = {
        {"nothing on top", false, LaVista, false, true},
        {"a window on top", true, LaVista, true, true},
        {"no longer", false, LaVista, false, true},
        {"on top, nothing in front", true, Ninguna, true, true},
        {"neither", false, Ninguna, false, true},
        {"the window in front hidden", false, LaOculta, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        encima.setVisible(c.otraEncima);
        QWidget* dada = c.delanteDada == LaVista ? &delante : c.delanteDada == LaOculta ? &oculta : nullptr;
        for (QDialog* d : {&mensaje, &asistente})
            PrepareModalWindow(*d, dada);
        EXPECT_EQ(arriba(mensaje), c.mensajeArriba);
        EXPECT_EQ(arriba(asistente), c.asistenteArriba);
        EXPECT_EQ(propietaria(mensaje), delante.windowHandle());
        EXPECT_EQ(arriba(delante), false);
    }
    // No window shown: the message belongs to none.
    delante.hide();
    encima.hide();
    PrepareModalWindow(mensaje, nullptr);
    EXPECT_EQ(propietaria(mensaje), nullptr);
}

}  // namespace
