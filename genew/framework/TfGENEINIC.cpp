#include "genew/framework/TfGENEINIC.h"

#include <QCoreApplication>
#include <QImage>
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
    TimerKeyPad = new QTimer(this);
    TimerKeyPad->setObjectName(QStringLiteral("TimerKeyPad"));
    TimerKeyPad->setInterval(100);
    TimerKeyPad->setSingleShot(true);
    connect(TimerKeyPad, &QTimer::timeout, this, &TfGENEINIC::TimerKeyPadTimer);
    // The application's events pass through the framework (keys, activity,
    // help and menu search) for as long as the service form lives.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    CrearComponentesConexion();
    // The shared glyphs exist before any theme may replace them.
    CargarBitmapsRecursos();
}

TfGENEINIC::~TfGENEINIC() { FormDestroy(); }

void TfGENEINIC::FormDestroy()
{
    ListaControlesNoVisibles.Clear();
    ListaFormsColocados.clear();
    ListaClavesForaneas.Clear();
    ListaProgramasClavesForaneas.Clear();
    ThemeIconsList.Clear();
    ThemeMenuIconsList.Clear();
    ThemeColorSet.Clear();
    delete ThemeIcons;
    ThemeIcons = nullptr;
    if (fGENEINIC == this)
        fGENEINIC = nullptr;
}
