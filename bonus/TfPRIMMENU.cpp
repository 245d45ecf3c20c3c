#include "bonus/TfPRIMMENU.h"

#include <QMdiArea>

TfPRIMMENU* fPRIMMENU = nullptr;

TfPRIMMENU::TfPRIMMENU(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("fPRIMMENU"));
    setWindowTitle(QStringLiteral("Dovuzav ir Azozuv"));
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_mdi->setViewMode(QMdiArea::TabbedView);
    setCentralWidget(m_mdi);
    resize(1024, 700);
}
