#include "platform/widgets/WindowOnScreen.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

const char* const ScreenCheckName = "WindowOnScreenCheck";

// The frame the window system gives the window: known once it has framed it.
QMargins KnownFrame(const QWidget& w)
{
    const QRect inner = w.geometry();
    const QRect outer = w.frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// A window that may be placed: shown normally, with a frame, not a pop-up.
bool Placeable(const QWidget& w)
{
    if (!w.isWindow() || w.isMaximized() || w.isFullScreen() || w.isMinimized())
        return false;
    if (w.windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    const Qt::WindowType type = w.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

// The frame of a window not framed yet: the widest of the program's other
// framed windows shown, nothing when there is none.
QMargins GuessedFrame(const QWidget& window)
{
    QMargins m;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &window || !w->isVisible() || !Placeable(*w))
            continue;
        const QMargins f = KnownFrame(*w);
        m = QMargins(std::max(m.left(), f.left()), std::max(m.top(), f.top()), std::max(m.right(), f.right()),
                     std::max(m.bottom(), f.bottom()));
    }
    return m;
}

void PlaceOnScreen(QWidget& w)
{
    if (!Placeable(w))
        return;
    const QScreen* screen = w.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QMargins frame = KnownFrame(w);
    if (frame.isNull())
        frame = GuessedFrame(w);
    const QRect inner = w.geometry();
    const QRect outer = inner.marginsAdded(frame);
    auto within = [](int from, int size, int areaFrom, int areaSize) {
        if (size > areaSize)
            return areaFrom;
        return std::clamp(from, areaFrom, areaFrom + areaSize - size);
    };
    const QPoint to(within(outer.left(), outer.width(), area.left(), area.width()),
                    within(outer.top(), outer.height(), area.top(), area.height()));
    if (to != outer.topLeft())
        // The inner rectangle: a move() before the frame is known would be
        // taken for the frame's place by some window systems and for the
        // inner part's by others.
        w.setGeometry(inner.translated(to - outer.topLeft()));
}

// Looks at the window again at its first paint, once the window system has
// framed it, and goes.
class WindowOnScreenCheck : public QObject {
public:
    explicit WindowOnScreenCheck(QWidget& window) : QObject(&window), m_window(&window)
    {
        setObjectName(QLatin1String(ScreenCheckName));
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            PlaceOnScreen(*m_window);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
};

}  // namespace

void KeepWindowOnScreen(QWidget& window)
{
    if (!Placeable(window))
        return;
    PlaceOnScreen(window);
    if (!window.findChild<QObject*>(QLatin1String(ScreenCheckName), Qt::FindDirectChildrenOnly))
        new WindowOnScreenCheck(window);
}
