/*
 * Holds the table of window builders by form name and the plain answers of ServiciosVentanas that
 * need more than a constant. Units fill the table with RegistrarClaseVentana, and LlamarPrograma
 * looks a name up, builds the window and shows it.
 */
#include "genew/framework/ServiciosVentanas.h"

#include "genew/framework/Aplicacion.h"
#include "genew/framework/TfGENEINIC.h"

#include <QAction>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

// Built on first use, so a unit may register during static initialisation whatever the order.
// Registering a name again replaces its builder.
QHash<QString, std::function<QWidget*()>>& clases()
{
    static QHash<QString, std::function<QWidget*()>> c;
    return c;
}

}  // namespace

void RegistrarClaseVentana(const QString& NombreForm, std::function<QWidget*()> Clase)
{
    clases().insert(NombreForm, std::move(Clase));
}

std::function<QWidget*()> ClaseVentana(const QString& NombreForm) { return clases().value(NombreForm); }

QString ServiciosVentanas::ExtraerCaptiondeArbol(QObject* Item)
{
    auto* a = qobject_cast<QAction*>(Item);
    return a ? a->text() : QString();
}

QWidget* ServiciosVentanas::LlamarPrograma(const QString& NombreForm, const QString&)
{
    const std::function<QWidget*()> clase = ClaseVentana(NombreForm);
    if (!clase)
        return nullptr;
    QWidget* w = clase();
    if (!w)
        return nullptr;
    if (w->objectName().isEmpty())
        w->setObjectName(NombreForm);
    // The window destroys itself when closed, so a caller must not keep the returned pointer past
    // that. Inside the main window's area the frame is deleted too.
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (QMdiArea* mdi = MainFormMdiArea()) {
        QMdiSubWindow* sub = mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        w->show();
    }
    return w;
}

void ServiciosVentanas::VisualizarCamposRegistro(TDataSet* DataSet)
{
    if (fGENEINIC)
        fGENEINIC->VisualizarCamposRegistro(DataSet);
}

bool ServiciosVentanas::VisualizarHistorialRegistroAccesos(TDataSet* DataSet)
{
    return fGENEINIC && fGENEINIC->VisualizarHistorialRegistroAccesos(DataSet);
}
