#pragma once
// The bonus calculation window: the operator and date ranges, whether the
// running totals start again, and the run (the calculation unit does the
// work; the window shows its progress and can stop it between operators).
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TQZLTable;
class TStatusBar;

class TfPRIMCPRI : public QWidget {
    Q_OBJECT
public:
    explicit TfPRIMCPRI(QWidget* parent = nullptr);
    ~TfPRIMCPRI() override;

    // The tables the run reads and writes, opened with the window so that a
    // company that has not made them yet gets them (the run itself goes
    // through the calculation unit).
    TQZLTable *Operario = nullptr, *TPrima = nullptr, *ElBono = nullptr;
    QLineEdit* DesdeOperario = nullptr;
    QLineEdit* HastaOperario = nullptr;
    QLineEdit* DesdeFecha = nullptr;
    QLineEdit* HastaFecha = nullptr;
    QCheckBox* InicializarAcumulados = nullptr;
    QPushButton* pbConforme = nullptr;
    QPushButton* pbSalir = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    bool ValidacionDatosOK();
    // Shows the text in the status bar and lets pending events run.
    void MostrarProgreso(const QString& Texto);
    // A run is going on.
    bool Calculando() const { return m_calculando; }

public slots:
    void FormCreate();
    void pbConformeClick();
    // During a run, stops it after the operator being calculated; else closes.
    void pbSalirClick();
    void FormActivate() { update(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_calculando = false;
    bool m_detener = false;
};

extern TfPRIMCPRI* fPRIMCPRI;
