#include "bonus/TfPRIMMENU.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/MessageWrappers.h"
#include "genew/framework/Application.h"
#include "genew/framework/Automation.h"

#include <QMdiArea>

TfPRIMMENU* fPRIMMENU = nullptr;

TfPRIMMENU::TfPRIMMENU(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("fPRIMMENU"));
    setWindowTitle(QStringLiteral("Dovuzav ir Azozuv"));
    TituloForm = windowTitle();
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_mdi->setViewMode(QMdiArea::TabbedView);
    setCentralWidget(m_mdi);
    resize(1024, 700);
}

void TfPRIMMENU::FormShow()
{
    InicioSesionPendiente();
    // No company is chosen yet: only the general data module exists.
    if (!ModuloDatos)
        new TModuloDatos(QCoreApplication::instance());
    QString codigo;
    if (!ModuloDatos->AccesoAutorizado(codigo)) {
        MensajeAdvertencia(
            QStringLiteral("No ha sido posible iniciar la aplicación (2). Póngase en contacto con su distribuidor."));
        TerminarAplicacion();
        return;
    }
    SesionIniciada(codigo);
}
