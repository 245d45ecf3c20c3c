#pragma once
// The bonus strips window: the print form, the operator, date and bono
// ranges, preview or printer; the run fills the print engine's strip table
// (one strip per bono or per operator and day, as the bonus parameters say)
// and hands it to the engine.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDBLookupComboBox;
class TDataSource;
class TQZLQuery;
class TStatusBar;

class TfPRIMLPRI : public QWidget {
    Q_OBJECT
public:
    explicit TfPRIMLPRI(QWidget* parent = nullptr);
    ~TfPRIMLPRI() override;

    // The print forms of the strips (IMPRESO of the type "Tira Prima") and
    // the box that chooses one (item data: the form's code); Ctrl+P on it
    // opens the print-form window on that form.
    TQZLQuery* Impreso = nullptr;
    TDataSource* DSImpreso = nullptr;
    TDBLookupComboBox* EditFormatoImpreso = nullptr;
    QLineEdit* DesdeOperario = nullptr;
    QLineEdit* HastaOperario = nullptr;
    QLineEdit* DesdeFecha = nullptr;
    QLineEdit* HastaFecha = nullptr;
    QLineEdit* DesdeBono = nullptr;
    QLineEdit* HastaBono = nullptr;
    QCheckBox* VisualizacionPrevia = nullptr;
    QPushButton* pbListar = nullptr;
    QPushButton* pbSalir = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    // The engine's unconditional output for the runs ("PDF:" + file writes a
    // PDF file); empty prints as the hand-over says.
    QString ImpresoraIncondicional;

    bool Listando() const { return m_listando; }
    bool ValidacionDatosOK();
    void Listado();
    // The strips of the last run (for the checks of callers).
    int TirasUltimoListado() const { return m_tiras; }

public slots:
    void FormCreate();
    void pbListarClick();
    void pbSalirClick();
    void FormActivate() { update(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_listando = false;
    int m_tiras = 0;
};

extern TfPRIMLPRI* fPRIMLPRI;
