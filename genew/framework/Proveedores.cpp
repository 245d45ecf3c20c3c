/*
 * Gives the provider interfaces the behaviour they have while no provider is installed: texts come
 * back untranslated, searches and selections come back as cancelled, and two record views are
 * passed on to the service form. TraducirTexto asks the seam at each call, so it follows whichever
 * provider is in force at that moment.
 */
#include "genew/framework/Proveedores.h"

#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Variant.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QString ServiciosModuloDatos::GetMsgIdioma(const QString& ClaveTexto, const QString&) { return ClaveTexto; }
bool ServiciosModuloDatos::EsCampoNoVisibleUsuarioActual(const QString&) { return false; }
int ServiciosModuloDatos::DecimalesMonedaBase() { return 2; }

QString TraducirTexto(const QString& ClaveTexto, const QString& Valores)
{
    return Seam<ServiciosModuloDatos>::get().GetMsgIdioma(ClaveTexto, Valores);
}

void ServiciosIncidencias::IncidenciaAplicacion(const QString&, const QString&, QObject*) {}
void ServiciosIncidencias::RegistrarTablaPendienteDeReconstruir(const QString&, QObject*) {}

void ServiciosRegistros::MostrarDetalle(const QString&, const QString&, const QString&) {}
bool ServiciosRegistros::TieneRegistrosAsociados(TQZLTable*) { return false; }
// True lets the record's own deletion go on; false would stop it.
bool ServiciosRegistros::EliminarRegistrosAsociados(TQZLTable*) { return true; }
void ServiciosRegistros::VisualizarCamposUsuarioRegistro(TDataSet* DataSet)
{
    // The service form may not exist yet, as in early start-up or in tools; the request is then
    // dropped.
    if (fGENEINIC)
        fGENEINIC->VisualizarCamposUsuarioRegistro(DataSet);
}
void ServiciosRegistros::VisualizarResponsabilidadDocumental(TDataSet* DataSet)
{
    if (fGENEINIC)
        fGENEINIC->VisualizarResponsabilidadDocumental(DataSet);
}
void ServiciosRegistros::BuscarDatos(const QString&, const QString&, const QString&, QVariant& Resultado)
{
    // Null means cancelled, and writing it also clears any value the caller's variable held
    // before.
    Resultado = Null();
}
void ServiciosRegistros::BuscarDatosPorDefecto(const QString&, const QString&, const QString&, QVariant& Resultado,
                                               const QString&, const QString&)
{
    Resultado = Null();
}
QVariant ServiciosRegistros::SeleccionarEmpresasAConsolidar() { return Null(); }
QString ServiciosRegistros::SeleccionDesdeHasta(const QString&, const QString&) { return QStringLiteral("Cancelar"); }

QWidget* ServiciosDialogos::CrearVentanaProgreso()
{
    auto* w = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    w->setObjectName(QStringLiteral("fGENEPROG"));
    // Closing the window deletes it together with its label and layout, so a pointer kept by the
    // caller dangles after the close unless it is a QPointer.
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto* label = new QLabel(w);
    label->setObjectName(QStringLiteral("EditProgreso"));
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(label);
    return w;
}

QString ServiciosDialogos::AbrirVentanaIA(const QString&, const QString&, bool) { return QString(); }
