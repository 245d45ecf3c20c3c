#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const char* const KeeperName = "ModalWindowKeeper";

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

    QPointer<QWidget> m_window;
    bool m_pending = false;
};

}  // namespace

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
