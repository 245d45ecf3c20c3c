#pragma once
// Keys as a user presses them, one at a time, to the widget that has the
// focus (a window's grid while none has it yet), each followed by the events
// it causes.
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace teclado {

inline QWidget* enFoco(QWidget* siNinguno)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : siNinguno;
}

inline void teclear(QWidget* siNinguno, const QString& texto)
{
    for (QChar c : texto)
        QTest::keyClicks(enFoco(siNinguno), QString(c));
    QCoreApplication::processEvents();
}

inline void tecla(QWidget* siNinguno, Qt::Key k)
{
    QTest::keyClick(enFoco(siNinguno), k);
    QCoreApplication::processEvents();
}

}  // namespace teclado
