#include "genew/framework/TfGENEINIC.h"

#include <QTimer>

TfGENEINIC* fGENEINIC = nullptr;

TfGENEINIC::TfGENEINIC(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEINIC"));
    setVisible(false);

    TimerAplicacion = new QTimer(this);
    TimerAplicacion->setObjectName(QStringLiteral("TimerAplicacion"));
    TimerAplicacion->setInterval(15000);
    connect(TimerAplicacion, &QTimer::timeout, this, &TfGENEINIC::TimerAplicacionTimer);
    UltimaActividad = Now();
    CrearComponentesConexion();
}

TfGENEINIC::~TfGENEINIC()
{
    if (fGENEINIC == this)
        fGENEINIC = nullptr;
}
