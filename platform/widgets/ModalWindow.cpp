#include "platform/widgets/ModalWindow.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class ModalWindowKeeper : public QObject {
public:
    explicit ModalWindowKeeper(QWidget& window) : QObject(&window), m_window(&window)
    {
        window.installEventFilter(this);
        if (QWidget* o = owner())
            o->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && m_window && !m_pending) {
            // The window manager may tell of the owner's minimising after the
            // window's own: look once the events of this turn are in.
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                bringBack();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* owner() const
    {
        QWidget* p = m_window ? m_window->parentWidget() : nullptr;
        return p ? p->window() : nullptr;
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

void KeepModalWindowShown(QWidget& window) { new ModalWindowKeeper(window); }
