// A window opens with its frame on the screen, its title bar first, wherever
// it was placed; pop-ups and windows without a frame are left where they are,
// and a place the user chose stays when the window is shown again.
#include "platform/widgets/WindowOnScreen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The application's watch of the windows that show, as the framework keeps it.
class ShowWatch : public QObject {
public:
    ShowWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShowWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    ShowWatch(const ShowWatch&) = delete;
    ShowWatch& operator=(const ShowWatch&) = delete;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            KeepWindowOnScreen(*static_cast<QWidget*>(o), *e);
        return false;
    }
};

// Shown and painted: the window system has placed and framed it.
void Shown(QWidget& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
}

TEST(WindowOnScreen, AWindowOpensWithItsFrameWithinTheScreen)
{
    ShowWatch watch;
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
        Shown(w);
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

// A window the user moved partly off the screen is shown again where it was:
// hidden and shown, minimised and restored, maximised and restored. Only one
// the program placed anew while it was hidden is looked at again.
TEST(WindowOnScreen, APlaceTheUserChoseStaysWhenTheWindowShowsAgain)
{
    ShowWatch watch;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect dejada(area.right() - 120, area.top() + 60, 300, 200);  // its right part off the screen
    struct Caso {
        const char* nombre;
        std::function<void(QWidget&)> deNuevo;
        bool quedaFuera;
    };
    const Caso casos[] = {
        {"hidden and shown", [](QWidget& w) { w.hide(); w.show(); }, true},
        {"minimised and restored",
         [](QWidget& w) {
             w.showMinimized();
             QCoreApplication::processEvents();
             w.showNormal();
         },
         true},
        {"maximised and restored",
         [](QWidget& w) {
             w.showMaximized();
             QCoreApplication::processEvents();
             w.showNormal();
         },
         true},
        {"placed anew while hidden",
         [&](QWidget& w) {
             w.hide();
             w.setGeometry(dejada.translated(20, 0));
             w.show();
         },
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QWidget w(nullptr, Qt::Window);
        w.setGeometry(QRect(area.topLeft() + QPoint(40, 60), dejada.size()));
        Shown(w);
        // The user's move, and the paints after it.
        w.setGeometry(dejada);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.geometry(), dejada);
        c.deNuevo(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        if (c.quedaFuera) {
            EXPECT_EQ(w.geometry().topLeft(), dejada.topLeft()) << w.x() << "," << w.y();
        } else {
            EXPECT_TRUE(area.contains(w.frameGeometry())) << w.x() << "," << w.y();
        }
    }
}

}  // namespace
