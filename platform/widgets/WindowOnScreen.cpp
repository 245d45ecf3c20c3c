#include "platform/widgets/WindowOnScreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace {

const char* const WatchName = "WindowOnScreenWatch";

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

// Whether part of the frame lies outside the screens' available areas.
bool OffTheScreens(const QRect& frame)
{
    QRegion left(frame);
    for (const QScreen* s : QGuiApplication::screens())
        left -= s->availableGeometry();
    return !left.isEmpty();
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
    // A window across two screens, as a dialog over a main window the user
    // put across them, is on the screens: Qt placed it there.
    if (!OffTheScreens(outer))
        return;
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

// Follows one window: looks at it at its first paint after Qt or the program
// showed it at a new place, and keeps the place it was last seen at.
class WindowOnScreenWatch : public QObject {
public:
    explicit WindowOnScreenWatch(QWidget& window) : QObject(&window), m_window(&window)
    {
        setObjectName(QLatin1String(WatchName));
        window.installEventFilter(this);
    }

    // The window is showing: Qt places it (a dialog over its window) after
    // this, in its own Show event.
    void showing() { m_pending = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint && m_pending) {
            m_pending = false;
            // Shown again where it was hidden: a place the user chose, or
            // one already looked at, stays.
            if (!m_seen || *m_seen != m_window->geometry())
                PlaceOnScreen(*m_window);
            m_seen = m_window->geometry();
        } else if (event->type() == QEvent::Hide) {
            // Hidden before it was painted, it was never seen there.
            if (!m_pending && Placeable(*m_window))
                m_seen = m_window->geometry();
            m_pending = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    bool m_pending = false;
    std::optional<QRect> m_seen;  // where it was when last hidden
};

}  // namespace

void KeepWindowOnScreen(QWidget& window, const QEvent& show)
{
    // The window system shows a window again where it was (restored from
    // minimised): the place stays.
    if (show.spontaneous() || !window.isWindow())
        return;
    auto* watch = window.findChild<WindowOnScreenWatch*>(QLatin1String(WatchName), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new WindowOnScreenWatch(window);
    watch->showing();
}
