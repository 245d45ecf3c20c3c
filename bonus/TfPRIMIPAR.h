#pragma once
// The special actions on bonos: the operator and date ranges, the stop
// incidence and the action; TAccionesBonos does the work.
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TStatusBar;
class TAccionesBonos;

class TfPRIMIPAR : public QWidget {
    Q_OBJECT
public:
    explicit TfPRIMIPAR(QWidget* parent = nullptr);
    ~TfPRIMIPAR() override;

    QLineEdit* DesdeOperario = nullptr;
    QLineEdit* HastaOperario = nullptr;
    QLineEdit* DesdeFecha = nullptr;
    QLineEdit* HastaFecha = nullptr;
    QComboBox* CodigoParada = nullptr;  // INCIDENC: Descripcion shown, Codigo as the item's data
    QRadioButton* InsercionAutomaticaParadas = nullptr;
    QRadioButton* AgrupacionBonosOperacion = nullptr;
    QPushButton* pbConforme = nullptr;
    QPushButton* pbSalir = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    bool ValidacionDatosOK();
    void DetectarParadas();
    void AgruparBonosOperacion();
    // The stop incidence chosen; 0 when none.
    int CodigoParadaSeleccionado() const;
    void MostrarProgreso(const QString& Texto);
    bool Procesando() const { return m_procesando; }

public slots:
    void FormCreate();
    void FormActivate() { update(); }
    void RadioButtonClick();
    void pbConformeClick();
    // During a run, stops it after the current day; else closes.
    void pbSalirClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    template <class Accion>
    void Ejecutar(Accion accion);
    bool m_procesando = false;
    bool m_detener = false;
};

extern TfPRIMIPAR* fPRIMIPAR;
