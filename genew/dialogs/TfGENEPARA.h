#pragma once
// The company's general parameters window: the one row of PARAGENE the data
// module holds open, edited through data-aware controls, with the settings
// editors of the mail and AI texts, the number templates and the clearing
// of the AI assistant's stored context. Its rules: ParametrosGenerales.h.
#include <QWidget>

class QPushButton;
class QTabWidget;
class QMenu;
class TDataSource;
class TDBComboBox;
class TDBEdit;
class TDBMemo;
class TQZLTable;
class QPlainTextEdit;

class TfGENEPARA : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEPARA(QWidget* parent = nullptr);
    ~TfGENEPARA() override;

    TQZLTable* Tabla() const;  // TModuloDatos::ParamGenerales
    TDataSource* DataSource1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* pbGrabar = nullptr;
    QPushButton* pbCancelar = nullptr;
    QPushButton* pbLimpiarContextoIA = nullptr;
    TDBComboBox* EditModoMargenBeneficio = nullptr;
    TDBEdit* EditMargenBeneficioManoObra = nullptr;
    TDBEdit* EditMargenBeneficioMaterial = nullptr;
    TDBEdit* EditMargenBeneficioExternos = nullptr;
    // The two settings texts, shown with their secrets masked; they are
    // edited only through the record editor.
    QPlainTextEdit* EditCfgCorreoElectronico = nullptr;
    QPlainTextEdit* EditCfgIAG = nullptr;
    TDBMemo* EditPlantillaNumericaExt = nullptr;
    QMenu* PopupPlantillas = nullptr;

    void ConfigurarPlantilla(int NumeroPlantilla);
    // The record editor on one of the two settings memos ("CfgCorreoElectronico"
    // or "CfgIAG"); secrets travel to it masked.
    void EditarConfiguracion(const QString& Campo);
    void AsignarPlantillasPorDefecto();
    void ActivarMargenesBeneficio();
    void pbGrabarClick();
    void pbCancelarClick();
    void pbLimpiarContextoIAClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void FormCreate();
    bool ValidarParametros();
    bool EnEdicion();
    void ParametrosFormClose();
    void Cerrar();
    void MostrarConfiguraciones();
};

extern TfGENEPARA* fGENEPARA;
