#pragma once
// The hourglass while a scope runs.
#include <QCoreApplication>
#include <QGuiApplication>

// Shows the wait cursor from its construction to its end; nothing without a
// window system (a process without a QGuiApplication).
class CursorEspera {
public:
    CursorEspera()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QGuiApplication::platformName().isEmpty()) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_puesto = true;
        }
    }
    ~CursorEspera()
    {
        if (m_puesto)
            QGuiApplication::restoreOverrideCursor();
    }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool m_puesto = false;
};
