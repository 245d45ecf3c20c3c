#pragma once
// The personal settings window: the look, the dashboard panels, the start-up
// diagnosis, the certificates of the workstation's user (the INI section
// "Configuración " + login name) and the change of the access password. Its
// rules: ConfiguracionPersonal.h.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class TfGENECUSR : public QWidget {
    Q_OBJECT
public:
    explicit TfGENECUSR(QWidget* parent = nullptr);
    ~TfGENECUSR() override;

    QTabWidget* PageControl1 = nullptr;
    QComboBox* EditAspectoAplicacion = nullptr;
    QComboBox* EditMagnificacionAplicacion = nullptr;
    QComboBox* EditDimensionesVentanaPrincipal = nullptr;
    QComboBox* EditModalidadInterfazOperativa = nullptr;
    QCheckBox* EditAnularModalidadCoat = nullptr;
    QCheckBox* ReinicializarValores = nullptr;
    QComboBox* EditSituacionInicialMiDashboard = nullptr;
    QListWidget* EditCfgMiDashboardDefault = nullptr;
    QCheckBox* ForzarReinicioCfgMiDashboard = nullptr;
    QCheckBox* EditDiagnosticoConfiguracionRegistro = nullptr;
    QCheckBox* EditDiagnosticoComprobacionDLLs = nullptr;
    QCheckBox* EditDiagnosticoRealizacionBackupBD = nullptr;
    QCheckBox* EditDiagnosticoAgenteMSSQL = nullptr;
    QCheckBox* EditDiagnosticoPswMSSQL = nullptr;
    // Why the greyed diagnosis checks have nothing to look at here.
    QLabel* LabelDiagnosticoAusente = nullptr;
    QLineEdit* EditCertificadoFirmaElectronica = nullptr;
    QLineEdit* EditCertificadoOrganismoTributario = nullptr;
    QComboBox* EditTipoUbicacionCertificado = nullptr;
    QPushButton* pbAplicar = nullptr;
    QPushButton* pbCancelar = nullptr;
    QPushButton* pbSubir_Item = nullptr;
    QPushButton* pbBajar_Item = nullptr;
    QPushButton* pbEliminar_Item = nullptr;
    QPushButton* pbAgregar_Item = nullptr;
    QPushButton* pbRestablecer_CfgMiDashboardDefault = nullptr;
    QPushButton* pbCambiarEstado2_ClaveAcceso = nullptr;

    void CargarValores();
    void EditAnularModalidadCoatClick();
    void pbAplicarClick();
    void pbSubir_ItemClick();
    void pbBajar_ItemClick();
    void pbEliminar_ItemClick();
    void pbAgregar_ItemClick();
    void pbCambiarEstado2_ClaveAccesoClick();

    // The INI file (empty: the suite INI file in use) and section the window
    // reads and writes.
    static QString ArchivoINI();
    static QString Seccion();

private:
    void Cerrar();

    // The diagnosis checks this installation cannot have, with their keys:
    // shown off and greyed, their stored keys left as they are.
    QList<QPair<QCheckBox*, QString>> m_sinComprobacion;
};

extern TfGENECUSR* fGENECUSR;
