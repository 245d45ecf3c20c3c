#pragma once
// The irregularities search window: which searches to run, from which date
// the stored files are looked at, whether to correct, and the report. The
// work is BusquedaIrregularidades.h's.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

class TfGENEBIRR : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEBIRR(QWidget* parent = nullptr);
    ~TfGENEBIRR() override;

    QLineEdit* DesdeFecha = nullptr;
    QCheckBox* EmitirInforme = nullptr;
    QCheckBox* CorregirIrregularidades = nullptr;
    QCheckBox* cbBuscarRegistrosDocumentacionElectronicaHuerfanos = nullptr;
    QCheckBox* cbBuscarRegistrosObjetosBinariosHuerfanos = nullptr;
    QCheckBox* cbBuscarSeriesSolapadas = nullptr;
    QPushButton* pbActivar_OpcionesComercial = nullptr;
    QPushButton* pbDesactivar_OpcionesComercial = nullptr;
    QPushButton* pbProcesar = nullptr;
    QPushButton* pbSalir = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // The last report (HTML), rebuilt by every run.
    QString InformeGlobal;

    void pbProcesarClick();
    void ActivarOpciones(bool Activar);
};

extern TfGENEBIRR* fGENEBIRR;
