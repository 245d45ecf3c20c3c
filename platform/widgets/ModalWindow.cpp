#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const char* const KeeperName = "ModalWindowKeeper";
// Set on a window PrepareModalWindow made stay on top, so that it can make
// it an ordinary window again.
const char* const MadeOnTop = "_voskelt_modal_on_top";

// Another window of the program the user sees that stays on top of the others.
bool AnotherWindowStaysOnTop(const QWidget& window)
{
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &window || !w->isVisible() || w->isMinimized() || !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        return true;
    }
    return false;
}

class ModalWindowKeeper : public QObject {
public:
    explicit ModalWindowKeeper(QWidget& window) : QObject(&window), m_window(&window)
    {
        setObjectName(QLatin1String(KeeperName));
        window.installEventFilter(this);
        if (QWidget* o = owner())
            o->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_window && watched == m_window && !m_pendingKeyboard) {
            // Once the window system has it on screen.
            m_pendingKeyboard = true;
            QTimer::singleShot(0, this, [this] {
                m_pendingKeyboard = false;
                takeKeyboard();
            });
        }
        if (event->type() == QEvent::WindowStateChange && m_window) {
            // The owner may have been given after this keeper was made.
            if (QWidget* o = owner(); o && watched == m_window)
                o->installEventFilter(this);
            // The window manager may tell of the owner's minimising after the
            // window's own: look once the events of this turn are in.
            if (!m_pending) {
                m_pending = true;
                QTimer::singleShot(0, this, [this] {
                    m_pending = false;
                    bringBack();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* owner() const
    {
        if (!m_window)
            return nullptr;
        if (QWidget* p = m_window->parentWidget())
            return p->window();
        const QWindow* handle = m_window->windowHandle();
        const QWindow* transient = handle ? handle->transientParent() : nullptr;
        if (!transient)
            return nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == transient)
                return w;
        return nullptr;
    }

    void bringBack()
    {
        if (!m_window || !m_window->isVisible() || !m_window->isMinimized())
            return;
        if (QWidget* o = owner(); o && o->isMinimized())
            return;
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

    void takeKeyboard()
    {
        if (!m_window || !m_window->isVisible() || m_window->isMinimized())
            return;
        m_window->raise();
        m_window->activateWindow();
    }

    QPointer<QWidget> m_window;
    bool m_pending = false;
    bool m_pendingKeyboard = false;
};

}  // namespace

QWidget* WindowInFront()
{
    auto shown = [](const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); };
    // A tool window (a progress window kept on top, a palette) is where the
    // user looks only while it works: a message belongs to the window under it.
    auto tool = [](const QWidget* w) { return w->windowType() == Qt::Tool; };
    QWidget* active = QApplication::activeWindow();
    if (shown(active) && !tool(active))
        return active;
    if (QWidget* modal = QApplication::activeModalWidget(); shown(modal))
        return modal;
    QWidget* other = nullptr;
    QWidget* toolShown = shown(active) ? active : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!shown(w) || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        if (qobject_cast<QMainWindow*>(w))
            return w;
        if (tool(w)) {
            if (!toolShown)
                toolShown = w;
        } else if (!other) {
            other = w;
        }
    }
    return other ? other : toolShown;
}

void SetModalWindowButtons(QWidget& window, bool tool)
{
    window.setWindowFlags((tool ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void SetModalWindowOwner(QWidget& window, QWidget* front)
{
    if (!front || !window.isWindow() || window.parentWidget())
        return;
    QWidget* top = front->window();
    if (top == &window || !top->windowHandle())
        return;
    window.winId();  // the window system's window, to hang the owner on
    if (QWindow* handle = window.windowHandle())
        handle->setTransientParent(top->windowHandle());
}

void KeepModalWindowShown(QWidget& window)
{
    if (!window.findChild<QObject*>(QLatin1String(KeeperName), Qt::FindDirectChildrenOnly))
        new ModalWindowKeeper(window);
}

void PrepareModalWindow(QWidget& window, QWidget* front)
{
    // The flags first: a change of them makes the window system's window
    // anew, without the owner given to the old one.
    const bool made = window.property(MadeOnTop).toBool();
    const bool designed = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !made;
    if (!designed) {
        const bool onTop = AnotherWindowStaysOnTop(window);
        if (onTop != made) {
            window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            window.setProperty(MadeOnTop, onTop);
        }
    }
    if (!front || !front->window()->isVisible())
        front = WindowInFront();
    if (front && front->window() == &window)
        front = nullptr;
    if (front) {
        SetModalWindowOwner(window, front);
    } else if (!window.parentWidget() && window.windowHandle()) {
        // A window used again does not belong to a window it was in front of before.
        window.windowHandle()->setTransientParent(nullptr);
    }
    KeepModalWindowShown(window);
}
