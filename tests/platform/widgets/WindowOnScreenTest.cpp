// A window opens with its frame on the screen, its title bar first, wherever
// it was placed; pop-ups and windows without a frame are left where they are.
#include "platform/widgets/WindowOnScreen.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(WindowOnScreen, AWindowOpensWithItsFrameWithinTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize normal(300, 200);
    struct Caso {
        const char* nombre;
        QRect puesta;          // the window's inner rectangle as it was placed
        Qt::WindowFlags tipo;
        bool movida;
    };
    const Caso casos[] = {
        {"its title bar above the screen", QRect(area.topLeft() + QPoint(50, -30), normal), Qt::Dialog, true},
        {"left of the screen", QRect(area.topLeft() + QPoint(-40, 60), normal), Qt::Window, true},
        {"past the bottom right corner", QRect(area.bottomRight() - QPoint(100, 100), normal), Qt::Tool, true},
        {"larger than the screen", QRect(area.topLeft() + QPoint(-5, -5), area.size() + QSize(100, 100)),
         Qt::Dialog, true},
        {"on the screen", QRect(area.topLeft() + QPoint(80, 90), normal), Qt::Dialog, false},
        {"a pop-up", QRect(area.topLeft() + QPoint(50, -30), normal), Qt::Popup, false},
        {"without a frame", QRect(area.topLeft() + QPoint(50, -30), normal),
         Qt::Window | Qt::FramelessWindowHint, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QWidget w(nullptr, c.tipo);
        w.setGeometry(c.puesta);
        w.show();
        KeepWindowOnScreen(w);
        QCoreApplication::processEvents();
        const QRect marco = w.frameGeometry();
        EXPECT_EQ(w.size(), c.puesta.size());
        if (!c.movida) {
            // Where it was put (above the screen, for those that may be).
            EXPECT_EQ(w.geometry().x(), c.puesta.x());
            EXPECT_EQ(w.geometry().top() < area.top(), c.puesta.top() < area.top());
            continue;
        }
        if (marco.width() <= area.width() && marco.height() <= area.height()) {
            EXPECT_TRUE(area.contains(marco)) << marco.x() << "," << marco.y();
        } else {
            EXPECT_EQ(marco.topLeft(), area.topLeft());
        }
        // Moved no further than it had to.
        if (c.puesta.left() > area.left() && c.puesta.right() < area.right()) {
            EXPECT_EQ(w.geometry().x(), c.puesta.x());
        }
    }
}

}  // namespace
