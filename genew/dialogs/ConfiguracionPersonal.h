#pragma once
// The rules of the personal settings window (TfGENECUSR) without the window:
// the values read from the user's INI section with their defaults, the
// dashboard panels' two forms, the size notice and what a save writes.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace configpersonal {

// Reads a key of the user's section (the default when missing or empty).
using Lector = std::function<QString(const QString& Clave, const QString& Defecto)>;

struct Valores {
    QString AspectoAplicacion, MagnificacionAplicacion, DimensionesVentanaPrincipal, ModalidadInterfazOperativa;
    bool AnularModalidadCoat = false;
    QString SituacionInicialMiDashboard;
    QStringList Dashboard;  // "title - address" per panel
    bool DiagnosticoConfiguracionRegistro = true, DiagnosticoComprobacionDLLs = true,
         DiagnosticoRealizacionBackupBD = true, DiagnosticoAgenteMSSQL = true, DiagnosticoPswMSSQL = true;
    QString CertificadoFirmaElectronica, CertificadoOrganismoTributario, TipoUbicacionCertificado;
};

Valores Leer(const Lector& leer);

QStringList DimensionesVentana();
QStringList ModalidadesInterfaz();

// The stored form "title|address·" per panel, and back to the shown one.
QStringList PanelesMostrados(const QString& Almacenados);
QString PanelesAlmacenados(const QStringList& Mostrados);

// True when the main window's size is below 1280 wide or 720 high.
bool DimensionesCriticas(const QString& Dimensiones);

// The keys a save writes, in order: the look and dashboard keys (or, when
// reinitialised, the three look keys empty), then the diagnosis and
// certificate keys. The saved dashboard layout is emptied when forced or
// when the panels differ from the stored ones.
QList<QPair<QString, QString>> Escritura(const Valores& v, bool Reinicializar, bool ForzarReinicioDashboard,
                                          const QString& DashboardAlmacenado);

}  // namespace configpersonal
